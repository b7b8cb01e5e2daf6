#include "grid/grid/DBGridXoFilterEdit.h"

#include "DBGridTestSupport.h"
#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoSimpleFilterDlg.h"
#include "grid/grid/DBGridXoTitleFilter.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/FloatFormat.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/OnScreen.h"

#include <QScrollBar>

namespace {

struct GridFilterEditTest : DBGridFixture {
  TMemoryDataSet* Kinds = nullptr;
  TDataSource* KindsSource = nullptr;
  Integer Applied = 0;
  void SetUp() override {
    DBGridFixture::SetUp();
    ResetKeyboardState();
    Kinds = new TMemoryDataSet(Form);
    Kinds->FieldDefs()->Add("NOTE", ftString, 20);
    Kinds->Open();
    for (const AnsiString& note : {"Связь"_a, "Аренда"_a, "Связь"_a})
      Kinds->AppendRecord({note});
    KindsSource = new TDataSource(Form);
    KindsSource->SetDataSet(Kinds);
    Column(2)->STFilter()->SetListSource(KindsSource);
    Column(2)->STFilter()->SetListField("NOTE");
    Grid->OnApplyFilter = [this](TObject*) { ++Applied; };
    Grid->STFilter()->SetVisible(true);
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ResetKeyboardState();
    DBGridFixture::TearDown();
  }
  TColumnXo* Column(Integer index) const { return (*Grid->Columns())[index]; }
  TPoint FilterCell(Integer dataCol) const {
    const TRect r = Grid->CellRect(dataCol + 1, Grid->GetTopDataOffset() - 1);
    return {r.Left + 5, (r.Top + r.Bottom) / 2};
  }
  void Type(const char* utf8) {
    for (QChar ch : QString::fromUtf8(utf8))
      RealKey(GetFocus(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  }
  // The filter cell's list, opened by a click on the cell's button.
  TPopupListboxXo* OpenFilterList(Integer dataCol) {
    const TRect r = Grid->CellRect(dataCol + 1, Grid->GetTopDataOffset() - 1);
    ClickAt(Grid->Handle(), r.Right - 5, (r.Top + r.Bottom) / 2);
    TInplaceFilterEditXo* editor = Grid->FilterEditor();
    if (!editor || !editor->ListShown()) {
      ADD_FAILURE() << "a click on the button of filter cell " << dataCol << " opened no list";
      return nullptr;
    }
    return editor->PopupList();
  }
  // The list under a title, opened by a click on the title's filter button.
  TPopupListboxXo* OpenTitleList(Integer dataCol) {
    const TRect r = Grid->CellRect(dataCol + 1, 0);
    ClickAt(Grid->Handle(), r.Right - 4, (r.Top + r.Bottom) / 2);
    if (!Grid->TitleFilterListOpen()) {
      ADD_FAILURE() << "a click on the filter button of title " << dataCol << " opened no list";
      return nullptr;
    }
    return Grid->TitleFilterList();
  }
  static std::vector<AnsiString> ItemTexts(TPopupListboxXo* list) {
    std::vector<AnsiString> texts;
    for (Integer i = 0; i < list->Items()->Count(); ++i)
      texts.push_back(list->Items()->Strings(i));
    return texts;
  }
  static Integer ItemOf(TPopupListboxXo* list, const AnsiString& text) {
    const Integer index = list->Items()->IndexOf(text);
    EXPECT_GE(index, 0) << "no item " << AnsiToUtf8(text) << " in the list";
    return index;
  }
  static QPoint OnItem(TPopupListboxXo* list, Integer index, Integer dy = 2) {
    const TRect r = list->ItemRect(index);
    return list->Handle()->ClientRectInWidget().topLeft() + QPoint(r.Left + 30, r.Top + dy);
  }
  static void ClickItem(TPopupListboxXo* list, const AnsiString& text) {
    const Integer index = ItemOf(list, text);
    if (index < 0)
      return;
    SystemClick(list->Handle(), OnItem(list, index));
    Application->ProcessMessages();
  }
  // A press on one item, moved in steps over the list to another, released
  // there.
  static void DragInList(TPopupListboxXo* list, const AnsiString& from, const AnsiString& to) {
    HWND handle = list->Handle();
    const QPoint start = OnItem(list, ItemOf(list, from));
    const QPoint end = OnItem(list, ItemOf(list, to), 5);
    SystemMouse(handle, QEvent::MouseMove, start);
    SystemMouse(handle, QEvent::MouseButtonPress, start);
    const Integer steps = 6;
    for (Integer i = 1; i <= steps; ++i) {
      SystemMouse(handle, QEvent::MouseMove, start + (end - start) * i / steps);
      Application->ProcessMessages();
    }
    SystemMouse(handle, QEvent::MouseButtonRelease, end);
    Application->ProcessMessages();
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  }
  // Up and Down until the item is the list's selected one.
  static void SelectItemByKeys(TPopupListboxXo* list, const AnsiString& text) {
    const Integer index = ItemOf(list, text);
    for (Integer i = 0; i < 20 && list->ItemIndex() != index; ++i)
      PressKey(list->ItemIndex() < index ? VK_DOWN : VK_UP);
    ASSERT_EQ(list->ItemIndex(), index) << "the keys did not reach " << AnsiToUtf8(text);
  }
  static QImage Render(TPopupListboxXo* list) {
    HWND handle = list->Handle();
    list->Invalidate();
    handle->PaintNow();
    return handle->Backing().copy(handle->ClientRectInWidget());
  }
  // Dark pixels in the check-box place of an item.
  static Integer CheckMarkPixels(TPopupListboxXo* list, const AnsiString& text) {
    const QImage image = Render(list);
    const TRect r = list->ItemRect(ItemOf(list, text));
    Integer dark = 0;
    for (Integer x = r.Left + 2; x < r.Left + CheckBoxWidth(); ++x)
      for (Integer y = r.Top + 2; y < r.Bottom - 2; ++y)
        dark += QColor(image.pixel(x, y)).lightness() < 90;
    return dark;
  }
};

TEST_F(GridFilterEditTest, TypingAConditionInTheFilterRowAndApplyingIt) {
  const TPoint p = FilterCell(0);
  ClickAt(Grid->Handle(), p.X, p.Y);
  ASSERT_TRUE(Grid->FilterEditMode());
  TInplaceFilterEditXo* editor = Grid->FilterEditor();
  ASSERT_TRUE(editor && editor->Visible());
  EXPECT_EQ(editor->Column(), Column(0));
  Type("ром");
  PressKey(VK_RETURN);
  EXPECT_EQ(Applied, 1);
  EXPECT_EQ(Column(0)->STFilter()->FilterText(), "ром"_a);
  EXPECT_EQ(Column(0)->STFilter()->Expression.FirstOperator, static_cast<Byte>(fopLikeXo));
  // Tab goes on to the next filter cell, wrapping after the last.
  PressKey(VK_TAB);
  EXPECT_EQ(Grid->FilterCol(), 1);
  PressKey(VK_TAB);
  PressKey(VK_TAB);
  EXPECT_EQ(Grid->FilterCol(), 0);
  EXPECT_EQ(editor->Text(), "ром"_a);
  // Down leaves the filter row for the first row on screen.
  Data->SetRecNo(3);
  PressKey(VK_DOWN);
  EXPECT_FALSE(Grid->FilterEditMode());
  EXPECT_FALSE(editor->Visible());
  EXPECT_EQ(Grid->DataLink()->ActiveRecord(), 0);
  // Up on the first record goes back into it.
  Data->First();
  Grid->SetSelectedIndex(1);
  PressKey(VK_UP);
  EXPECT_TRUE(Grid->FilterEditMode());
  EXPECT_EQ(Grid->FilterCol(), 1);
  // A column that goes ends the editing of its filter.
  delete Column(1);
  EXPECT_FALSE(Grid->FilterEditMode());
  EXPECT_EQ(editor->Column(), nullptr);
}

// Conditions typed into the amount's filter cell as a Russian user types
// them: the decimal comma, a list after "in", and a text the grid cannot
// read, which is reported and leaves the condition before it in force.
TEST_F(GridFilterEditTest, TypedAmountsWithTheDecimalCommaAndAWrongCondition) {
  ASSERT_EQ(FormatSettings.DecimalSeparator, ',');
  const TPoint p = FilterCell(1);
  ClickAt(Grid->Handle(), p.X, p.Y);
  ASSERT_TRUE(Grid->FilterEditMode());
  TSTColumnFilterXo* filter = Column(1)->STFilter();
  std::vector<AnsiString> errors;
  Application->OnException = [&](TObject*, Exception* e) { errors.push_back(e->Message()); };
  // Over the text of the condition before (in an empty cell Home and End
  // go to the first and last filter cells).
  const auto typeCondition = [&](const char* text) {
    if (!Grid->FilterEditor()->Text().empty()) {
      PressKey(VK_HOME);
      PressKey(VK_END, {ssShift});
    }
    Type(text);
    PressKey(VK_RETURN);
  };
  typeCondition(">= 1000,5");
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopGreaterOrEqualXo));
  EXPECT_DOUBLE_EQ(static_cast<double>(filter->Expression.FirstOperand), 1000.5);
  typeCondition("1,5");
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopEqualXo));
  EXPECT_DOUBLE_EQ(static_cast<double>(filter->Expression.FirstOperand), 1.5);
  typeCondition("in (1,5)");
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopInXo));
  const Integer applied = Applied;
  typeCondition("> много");
  Application->OnException = nullptr;
  EXPECT_EQ(errors.size(), 1u) << "a condition that cannot be read is reported once";
  EXPECT_EQ(filter->FilterText(), "in (1,5)");
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopInXo))
      << "the condition in force was spoilt by the text that could not be read";
  EXPECT_EQ(filter->GetExpressionText(), "In (1,5)");
  EXPECT_EQ(Applied, applied) << "nothing is applied for it";
  EXPECT_TRUE(Grid->FilterEditMode());
  PressKey(VK_ESCAPE);
}

// The list of a filter cell, opened by a click on the cell's button: a
// click on a value checks it and keeps the list open, so that further
// clicks add values; Enter closes it keeping what is checked.
TEST_F(GridFilterEditTest, ClicksOnValuesInTheFilterRowListCheckSeveralOfThem) {
  TPopupListboxXo* list = OpenFilterList(2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ItemTexts(list), (std::vector<AnsiString>{"(Очистить фильтр)"_a, "(Применить фильтр)"_a,
                                                      "(Условие...)"_a, "(Все)"_a, "(Не пустые)"_a,
                                                      "(Пустые)"_a, "Аренда"_a, "Связь"_a}));
  TSTColumnFilterXo* filter = Column(2)->STFilter();
  TInplaceFilterEditXo* editor = Grid->FilterEditor();
  ClickItem(list, "Связь"_a);
  ASSERT_TRUE(editor->ListShown()) << "a click on a value keeps the list open";
  EXPECT_EQ(filter->FilterText(), "='Связь'"_a);
  EXPECT_EQ(editor->Text(), "='Связь'"_a);
  EXPECT_GT(CheckMarkPixels(list, "Связь"_a), CheckMarkPixels(list, "Аренда"_a) + 4)
      << "the checked value shows its check mark";
  ClickItem(list, "Аренда"_a);
  ASSERT_TRUE(editor->ListShown());
  EXPECT_EQ(filter->FilterText(), "in ('Аренда','Связь')"_a);
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopInXo));
  ClickItem(list, "Связь"_a);
  EXPECT_EQ(filter->FilterText(), "='Аренда'"_a);
  EXPECT_EQ(Applied, 0) << "values clicked are not applied without InstantApply";
  // Enter keeps the checked values, whichever item the mouse is over.
  PressKey(VK_RETURN);
  EXPECT_FALSE(editor->ListShown());
  EXPECT_EQ(filter->FilterText(), "='Аренда'"_a);
  EXPECT_EQ(Applied, 0) << "the chosen values wait for the filter to be applied";
  EXPECT_TRUE(Grid->FilterEditMode());

  // Opened again, the list shows the condition's value checked.
  list = OpenFilterList(2);
  ASSERT_NE(list, nullptr);
  EXPECT_GT(CheckMarkPixels(list, "Аренда"_a), CheckMarkPixels(list, "Связь"_a) + 4);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(editor->ListShown());
}

// A press on one value dragged onto another toggles neither; a press and
// release on the same value toggles it.
TEST_F(GridFilterEditTest, APressDraggedOffAValueDoesNotToggleIt) {
  TPopupListboxXo* list = OpenFilterList(2);
  ASSERT_NE(list, nullptr);
  DragInList(list, "Аренда"_a, "Связь"_a);
  EXPECT_TRUE(Grid->FilterEditor()->ListShown());
  EXPECT_EQ(Column(2)->STFilter()->FilterText(), ""_a);
  DragInList(list, "Связь"_a, "Связь"_a);
  EXPECT_EQ(Column(2)->STFilter()->FilterText(), "='Связь'"_a);
  PressKey(VK_ESCAPE);
}

// Ctrl+Space in the open list: the first on a value picks only that value,
// the next adds to it; on a special item it closes the list and runs it.
TEST_F(GridFilterEditTest, CtrlSpaceInTheOpenListPicksThenAddsValues) {
  ClickAt(Grid->Handle(), FilterCell(2).X, FilterCell(2).Y);
  Type("=Аренда");
  PressKey(VK_RETURN);
  TSTColumnFilterXo* filter = Column(2)->STFilter();
  ASSERT_EQ(filter->FilterText(), "=Аренда"_a);
  TPopupListboxXo* list = OpenFilterList(2);
  ASSERT_NE(list, nullptr);
  SelectItemByKeys(list, "Связь"_a);
  PressKey(VK_SPACE, {ssCtrl});
  ASSERT_TRUE(Grid->FilterEditor()->ListShown());
  EXPECT_EQ(filter->FilterText(), "='Связь'"_a) << "the first Ctrl+Space replaces";
  SelectItemByKeys(list, "Аренда"_a);
  PressKey(VK_SPACE, {ssCtrl});
  EXPECT_EQ(filter->FilterText(), "in ('Аренда','Связь')"_a) << "the next one adds";
  SelectItemByKeys(list, "(Пустые)"_a);
  PressKey(VK_SPACE, {ssCtrl});
  EXPECT_FALSE(Grid->FilterEditor()->ListShown());
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopIsNullXo));
  EXPECT_EQ(Grid->FilterEditor()->Text(), "=Null"_a);
}

// The special items, each picked with the mouse from the list. As the
// grids start, a condition picked from the list waits for "(Применить
// фильтр)"; with InstantApply it applies at once.
TEST_F(GridFilterEditTest, SpecialItemsOfTheFilterRowList) {
  ASSERT_FALSE(Grid->STFilter()->InstantApply());
  TSTColumnFilterXo* filter = Column(2)->STFilter();
  struct Case {
    const char* item;
    TSTFilterOperatorXo op;
    Integer applied;
  };
  const Case cases[] = {
      {"(Пустые)", fopIsNullXo, 0},
      {"(Не пустые)", fopIsNotNullXo, 0},
      {"(Применить фильтр)", fopIsNotNullXo, 1},
      {"(Все)", fopNoneXo, 1},
      {"(Пустые)", fopIsNullXo, 1},
      {"(Очистить фильтр)", fopNoneXo, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TPopupListboxXo* list = OpenFilterList(2);
    ASSERT_NE(list, nullptr);
    ClickItem(list, Utf8ToAnsi(c.item));
    EXPECT_FALSE(Grid->FilterEditor()->ListShown());
    EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(c.op));
    EXPECT_EQ(Applied, c.applied);
  }
  Grid->STFilter()->SetInstantApply(true);
  TPopupListboxXo* list = OpenFilterList(2);
  ASSERT_NE(list, nullptr);
  ClickItem(list, "(Пустые)"_a);
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopIsNullXo));
  EXPECT_EQ(Applied, 3) << "InstantApply applies the picked condition at once";
}

// When the centre applies the filter on a choice in a list, one pick in
// either list, title or filter row, applies it once, whatever the item.
TEST_F(GridFilterEditTest, OnePickAppliesTheFilterOnceWhenTheCentreAppliesOnChoice) {
  TDBGridXoCenter* center = Grid->Center();
  ASSERT_NE(center, nullptr);
  center->FilterApplyOnListChoice = true;
  struct Restore {
    TDBGridXoCenter* center;
    ~Restore() { center->FilterApplyOnListChoice = false; }
  } restore{center};
  struct Case {
    const char* item;
    bool inTitle;
    bool instant;
    bool byEnter;  // chosen with the keys and Enter instead of a click
  };
  const Case cases[] = {
      {"(Пустые)", false, false, false},
      {"(Очистить фильтр)", false, false, false},
      {"(Применить фильтр)", false, false, false},
      {"Аренда", false, false, true},
      {"Аренда", false, true, true},
      {"(Не пустые)", false, true, false},
      {"(Применить фильтр)", true, false, false},
      {"(Пустые)", true, false, false},
      {"(Пустые)", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + (c.inTitle ? " in the title list" : " in the filter row") +
                 (c.instant ? ", applied at once" : ""));
    Grid->STFilter()->SetInstantApply(c.instant);
    Grid->STFilter()->SetLocation(c.inTitle ? stflInTitleFilterXo : stflUnderTitleFilterXo);
    Application->ProcessMessages();
    TPopupListboxXo* list = c.inTitle ? OpenTitleList(2) : OpenFilterList(2);
    ASSERT_NE(list, nullptr);
    Applied = 0;
    if (c.byEnter) {
      SelectItemByKeys(list, Utf8ToAnsi(c.item));
      PressKey(VK_RETURN);
    } else {
      ClickItem(list, Utf8ToAnsi(c.item));
    }
    EXPECT_FALSE(c.inTitle ? Grid->TitleFilterListOpen() : Grid->FilterEditor()->ListShown());
    EXPECT_EQ(Applied, 1);
    if (!c.inTitle)
      PressKey(VK_DOWN);  // out of the filter row
  }
}

// "(Условие...)" shows the two-condition dialog modally; what the user picks
// and types there becomes the column's filter on OK, and Esc leaves the
// filter as it was, also the second time.
TEST_F(GridFilterEditTest, TheConditionItemOpensTheTwoConditionDialog) {
  Grid->STFilter()->SetInstantApply(true);
  const auto condition = [&](std::function<void(TDBGridXoSimpleFilterDialog*)> steps) {
    TPopupListboxXo* list = OpenFilterList(0);
    ASSERT_NE(list, nullptr);
    ModalWatcher<TDBGridXoSimpleFilterDialog> watcher([&](TDBGridXoSimpleFilterDialog* dialog) {
      EXPECT_EQ(Screen->ActiveForm(), dialog);
      steps(dialog);
      if (dialog->Visible() && dialog->ModalResult() == mrNone) {
        ADD_FAILURE() << "the condition dialog stayed open";
        dialog->SetModalResult(mrCancel);
      }
    });
    ClickItem(list, "(Условие...)"_a);
    EXPECT_EQ(watcher.Count(), 1) << "no condition dialog was shown";
  };
  // The operator picked from its list with the keys, the value typed.
  condition([&](TDBGridXoSimpleFilterDialog* dialog) {
    const Integer start = dialog->ComboBox1->ItemIndex();
    dialog->SelectItem(dialog->ComboBox1, sfiBeginsWith);
    const Integer target = dialog->ComboBox1->ItemIndex();
    dialog->ComboBox1->SetItemIndex(start);
    UserClick(dialog->ComboBox1);
    for (Integer i = start; i < target; ++i)
      PressKey(VK_DOWN);
    for (Integer i = start; i > target; --i)
      PressKey(VK_UP);
    PressKey(VK_RETURN);
    EXPECT_EQ(dialog->SelectedItem(dialog->ComboBox1), sfiBeginsWith);
    UserClick(dialog->DBComboBoxXo1);
    Type("Ром");
    UserClick(dialog->bOk);
  });
  const TSTFilterExpressionXo& e = Column(0)->STFilter()->Expression;
  EXPECT_EQ(e.FirstOperator, static_cast<Byte>(fopLikeXo));
  EXPECT_EQ(static_cast<AnsiString>(e.FirstOperand), "Ром%"_a);
  EXPECT_GE(Applied, 1);
  const AnsiString kept = Column(0)->STFilter()->FilterText();
  for (Integer round = 0; round < 2 && !HasFailure(); ++round) {
    condition([&](TDBGridXoSimpleFilterDialog* dialog) {
      UserClick(dialog->DBComboBoxXo1);
      const AnsiString shown = dialog->DBComboBoxXo1->Text();
      Type("другое");
      // The first Esc undoes the typing in the value box, the second
      // cancels the dialog.
      PressKey(VK_ESCAPE);
      EXPECT_EQ(dialog->DBComboBoxXo1->Text(), shown);
      PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Column(0)->STFilter()->FilterText(), kept) << "round " << round;
    PressKey(VK_ESCAPE);
  }
}

TEST_F(GridFilterEditTest, CtrlTOpensTheTitleListOfTheColumn) {
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->SetSelectedIndex(2);
  PressKey('T', {ssCtrl});
  ASSERT_TRUE(Grid->TitleFilterListOpen());
  EXPECT_EQ(Grid->TitleFilterListColumn(), Column(2));
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(Grid->TitleFilterListOpen());
  // Enter runs the chosen item: "(Пустые)".
  PressKey('T', {ssCtrl});
  SelectItemByKeys(Grid->TitleFilterList(), "(Пустые)"_a);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Grid->TitleFilterListOpen());
  EXPECT_EQ(Column(2)->STFilter()->Expression.FirstOperator, static_cast<Byte>(fopIsNullXo));
}

// The list under a title's filter button: sort items with their markers,
// a rule, and values that clicks check one after another.
TEST_F(GridFilterEditTest, TheTitleListChecksTheValuesClickedInIt) {
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghAutoSortMarking));
  Column(2)->Title()->SetTitleButton(true);
  Application->ProcessMessages();
  TPopupListboxXo* list = OpenTitleList(2);
  ASSERT_NE(list, nullptr);
  const std::vector<AnsiString> texts = ItemTexts(list);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "(Сортировка по убыванию)"_a);
  EXPECT_EQ(texts[2], "-"_a);
  const QImage image = Render(list);
  const TRect rule = list->ItemRect(2);
  Integer silver = 0;
  for (Integer x = rule.Left + 2; x < rule.Right - 2; ++x)
    silver += QColor(image.pixel(x, (rule.Top + rule.Bottom) / 2)) == QColor(0xC0, 0xC0, 0xC0);
  EXPECT_GT(silver, rule.Width() / 2) << "the rule is a silver line, not a \"-\"";
  const TRect sort = list->ItemRect(1);
  const QColor background(image.pixel(sort.Right - 3, sort.Top + 1));
  Integer marker = 0;
  for (Integer x = sort.Left; x < sort.Left + CheckBoxWidth(); ++x)
    for (Integer y = sort.Top; y < sort.Bottom; ++y)
      marker += QColor(image.pixel(x, y)) != background;
  EXPECT_GT(marker, 4) << "the sort item shows its marker";

  ClickItem(list, "Связь"_a);
  ASSERT_TRUE(Grid->TitleFilterListOpen()) << "a click on a value keeps the list open";
  EXPECT_EQ(Column(2)->STFilter()->FilterText(), "='Связь'"_a);
  ClickItem(list, "Аренда"_a);
  ASSERT_TRUE(Grid->TitleFilterListOpen());
  EXPECT_EQ(Column(2)->STFilter()->FilterText(), "in ('Аренда','Связь')"_a);
  EXPECT_EQ(Applied, 0);
  ClickItem(list, "(Применить фильтр)"_a);
  EXPECT_FALSE(Grid->TitleFilterListOpen());
  EXPECT_GE(Applied, 1);

  // Space runs the selected item as Ctrl+Space does in the filter row.
  list = OpenTitleList(2);
  ASSERT_NE(list, nullptr);
  EXPECT_GT(CheckMarkPixels(list, "Аренда"_a), 4);
  EXPECT_GT(CheckMarkPixels(list, "Связь"_a), 4);
  SelectItemByKeys(list, "Аренда"_a);
  PressKey(VK_SPACE);
  EXPECT_EQ(Column(2)->STFilter()->FilterText(), "='Аренда'"_a);
  // A second click on the button closes the list.
  const TRect title = Grid->CellRect(3, 0);
  ClickAt(Grid->Handle(), title.Right - 4, (title.Top + title.Bottom) / 2);
  EXPECT_FALSE(Grid->TitleFilterListOpen());

  list = OpenTitleList(2);
  ASSERT_NE(list, nullptr);
  ClickItem(list, "(Сортировка по возрастанию)"_a);
  EXPECT_FALSE(Grid->TitleFilterListOpen());
  EXPECT_EQ(Column(2)->Title()->SortMarker(), smUpXo);
}

// Filtering the records through the grid's apply event, as a program does:
// the records are read again through a filter that asks the grid.
void FilterByTheGridsConditions(TCustomDBGridXo* grid, TDataSet* data) {
  data->SetOnFilterRecord(
      [grid](TDataSet*, bool& accept) { accept = PassesOtherFilters(grid, nullptr); });
  data->SetFiltered(true);
}

// After a condition typed in the filter row is applied, the footer shows
// the sum of the records left.
TEST_F(GridFilterEditTest, TheFooterSumFollowsTheAppliedFilter) {
  FilterByTheGridsConditions(Grid, Data);
  Grid->SetFooterRowCount(1);
  Column(1)->Footer()->SetValueType(fvtSum);
  Grid->SumList()->SetActive(true);
  Grid->OnApplyFilter = [this](TObject*) { FilterByTheGridsConditions(Grid, Data); };
  auto footer = [&] {
    AnsiString text;
    Grid->GetFooterValue(0, Column(1), text);
    return text;
  };
  ASSERT_EQ(footer(), FormatFloat("#,##0.00", 472035.0));
  ClickAt(Grid->Handle(), FilterCell(1).X, FilterCell(1).Y);
  Type(">= 28000");
  PressKey(VK_RETURN);
  ASSERT_EQ(Data->RecordCount(), 3);
  EXPECT_EQ(footer(), FormatFloat("#,##0.00", 28234.5 + 29234.5 + 30234.5));
  TPopupListboxXo* list = OpenFilterList(1);
  ASSERT_NE(list, nullptr);
  ClickItem(list, "(Все)"_a);
  list = OpenFilterList(1);
  ASSERT_NE(list, nullptr);
  ClickItem(list, "(Применить фильтр)"_a);
  EXPECT_EQ(footer(), FormatFloat("#,##0.00", 472035.0));
}

// With the cell editor always shown, applying a filter (which may reopen
// the records) leaves the user typing in the filter row.
TEST_F(GridFilterEditTest, ApplyingKeepsTheFilterRowWithTheEditorAlwaysShown) {
  Grid->SetOptions(
      Grid->Options().Include(dgEditing).Include(dgAlwaysShowEditor).Include(dgMultiSelect));
  struct Case {
    const char* how;
    std::function<void()> apply;
  };
  const Case cases[] = {
      {"filtered", [this] { FilterByTheGridsConditions(Grid, Data); }},
      {"reopened",
       [this] {
         Data->Close();
         Data->Open();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Grid->OnApplyFilter = [&](TObject*) { c.apply(); };
    ClickAt(Grid->Handle(), FilterCell(0).X, FilterCell(0).Y);
    ASSERT_TRUE(Grid->FilterEditMode());
    TInplaceFilterEditXo* editor = Grid->FilterEditor();
    ASSERT_EQ(FindControl(GetFocus()), editor);
    Type("Кл");
    PressKey(VK_RETURN);
    EXPECT_TRUE(Grid->FilterEditMode());
    EXPECT_TRUE(editor->Visible());
    EXPECT_EQ(FindControl(GetFocus()), editor) << "the filter editor keeps the focus";
    Type("Кли%");
    EXPECT_EQ(editor->Text(), "Кли%"_a) << "typing goes on in the filter editor";
    PressKey(VK_RETURN);
    EXPECT_EQ(Column(0)->STFilter()->FilterText(), "Кли%"_a);
    PressKey(VK_DOWN);
    EXPECT_FALSE(Grid->FilterEditMode());
    EXPECT_TRUE(Grid->EditorMode()) << "the cell editor shows again below";
  }
}

// With a key field, every operand of a condition is turned into its key,
// and the list shows them checked by their names again.
TEST_F(GridFilterEditTest, BothOperandsOfAConditionBecomeKeys) {
  auto* keyed = new TMemoryDataSet(Form);
  keyed->FieldDefs()->Add("ID", ftInteger);
  keyed->FieldDefs()->Add("NOTE", ftString, 20);
  keyed->Open();
  keyed->AppendRecord({1, "Аренда"_a});
  keyed->AppendRecord({2, "Связь"_a});
  auto* keyedSource = new TDataSource(Form);
  keyedSource->SetDataSet(keyed);
  TSTColumnFilterXo* filter = Column(2)->STFilter();
  filter->SetListSource(keyedSource);
  filter->SetKeyField("ID");
  filter->SetListField("NOTE");
  ClickAt(Grid->Handle(), FilterCell(2).X, FilterCell(2).Y);
  Type("=Связь OR =Аренда");
  PressKey(VK_RETURN);
  EXPECT_TRUE(VarSameValue(filter->Expression.FirstOperand, Variant(2)));
  EXPECT_TRUE(VarSameValue(filter->Expression.SecondOperand, Variant(1)));
  TPopupListboxXo* list = OpenFilterList(2);
  ASSERT_NE(list, nullptr);
  EXPECT_GT(CheckMarkPixels(list, "Аренда"_a), 4);
  EXPECT_GT(CheckMarkPixels(list, "Связь"_a), 4);
  PressKey(VK_ESCAPE);
}

// The title list reads a column's values once; another column's condition
// or a change of the data has them read again.
TEST_F(GridFilterEditTest, TheTitleListKeepsTheValuesItRead) {
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->SetSelectedIndex(0);
  auto shownValues = [&] {
    PressKey('T', {ssCtrl});
    std::vector<AnsiString> values;
    EXPECT_TRUE(Grid->TitleFilterListOpen());
    const TStrings* items = Grid->TitleFilterList()->Items();
    for (Integer i = 0; i < items->Count(); ++i)
      if (dynamic_cast<TPopupListboxItemXoData*>(items->Objects(i)))
        values.push_back(items->Strings(i));
    PressKey(VK_ESCAPE);
    return values;
  };
  EXPECT_EQ(shownValues().size(), 30u);
  const Integer reads = Data->GetRecordCalls();
  EXPECT_EQ(shownValues().size(), 30u);
  EXPECT_EQ(Data->GetRecordCalls(), reads);

  Column(1)->STFilter()->SetFilterText(">= 28000");
  EXPECT_EQ(shownValues(), (std::vector<AnsiString>{"Клиент 28"_a, "Клиент 29"_a, "Последний"_a}));

  Data->SetRecNo(29);
  Data->Edit();
  Data->FieldByName("NAME")->SetAsString("Клиент 290"_a);
  Data->Post();
  EXPECT_EQ(shownValues(), (std::vector<AnsiString>{"Клиент 28"_a, "Клиент 290"_a, "Последний"_a}));
}

// The filter editor stays on its cell when the grid scrolls sideways.
TEST_F(GridFilterEditTest, TheFilterEditorFollowsItsCellWhenTheGridScrolls) {
  for (Integer i = 0; i < 3; ++i)
    Column(i)->SetWidth(180);
  Application->ProcessMessages();
  const TPoint p = FilterCell(1);
  ClickAt(Grid->Handle(), p.X, p.Y);
  ASSERT_TRUE(Grid->FilterEditMode());
  TInplaceFilterEditXo* editor = Grid->FilterEditor();
  ASSERT_EQ(editor->Column(), Column(1));
  const Integer filterRow = Grid->GetTopDataOffset() - 1;
  const Integer before = Grid->CellRect(2, filterRow).Left;
  ASSERT_EQ(editor->Left(), before + 1);
  // A click on the right arrow of the grid's horizontal scroll bar.
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : Grid->Handle()->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Horizontal && b->isVisible())
      bar = b;
  ASSERT_NE(bar, nullptr);
  SystemClick(bar, QPoint(bar->width() - 4, bar->height() / 2));
  Application->ProcessMessages();
  const Integer after = Grid->CellRect(2, filterRow).Left;
  ASSERT_LT(after, before);
  EXPECT_EQ(editor->Left(), after + 1);
}

// A column moved by its title while its filter is edited keeps the editor:
// it stands on the column's filter cell at its new place, and the text
// typed there is the moved column's condition.
TEST_F(GridFilterEditTest, TheFilterEditorGoesWithItsColumnMovedByTheTitle) {
  Grid->SetBounds(0, 0, 430, 260);
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghColumnMove));
  Application->ProcessMessages();
  const TPoint p = FilterCell(0);
  ClickAt(Grid->Handle(), p.X, p.Y);
  ASSERT_TRUE(Grid->FilterEditMode());
  TInplaceFilterEditXo* editor = Grid->FilterEditor();
  TColumnXo* name = Column(0);
  HWND handle = Grid->Handle();
  auto mouse = [&](QEvent::Type type, TPoint at) {
    SystemMouse(handle, type, handle->ClientRectInWidget().topLeft() + QPoint(at.X, at.Y));
    Application->ProcessMessages();
  };
  const TRect from = Grid->CellRect(1, 0);
  const TRect to = Grid->CellRect(3, 0);
  const TPoint start{(from.Left + from.Right) / 2, (from.Top + from.Bottom) / 2};
  const TPoint end{(to.Left + to.Right) / 2 + 10, start.Y};
  mouse(QEvent::MouseMove, start);
  mouse(QEvent::MouseButtonPress, start);
  for (Integer i = 1; i <= 12; ++i)
    mouse(QEvent::MouseMove, {start.X + (end.X - start.X) * i / 12, start.Y});
  mouse(QEvent::MouseButtonRelease, end);
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  ASSERT_EQ(name->Index(), 2);
  ASSERT_TRUE(Grid->FilterEditMode());
  EXPECT_EQ(editor->Column(), name);
  EXPECT_EQ(Grid->FilterCol(), 2);
  EXPECT_EQ(editor->Left(), Grid->CellRect(3, Grid->GetTopDataOffset() - 1).Left + 1);
  Type("ром");
  PressKey(VK_RETURN);
  EXPECT_EQ(name->STFilter()->FilterText(), "ром"_a);
  EXPECT_EQ(Column(0)->STFilter()->FilterText(), "");
}

// The column's own event fills its list after the grid's, which may leave
// it to the column.
TEST_F(GridFilterEditTest, TheColumnsEventFillsItsTitleList) {
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->SetSelectedIndex(0);
  std::vector<std::string> calls;
  Grid->OnFillSTFilterListValues = [&](TCustomDBGridXo*, TColumnXo*, TStrings*, bool&) {
    calls.push_back("grid");
  };
  Column(0)->OnFillSTFilterListValues = [&](TCustomDBGridXo*, TColumnXo* column, TStrings* items,
                                            bool& processed) {
    calls.push_back("column");
    EXPECT_EQ(column, Column(0));
    items->Add("Постоянные клиенты"_a);
    processed = true;
  };
  PressKey('T', {ssCtrl});
  ASSERT_TRUE(Grid->TitleFilterListOpen());
  EXPECT_EQ(calls, (std::vector<std::string>{"grid", "column"}));
  EXPECT_EQ(Grid->TitleFilterList()->Items()->Text(), "Постоянные клиенты\r\n"_a);
  PressKey(VK_ESCAPE);
}

// The wheel over the grid scrolls an open title list, not the records.
TEST_F(GridFilterEditTest, TheWheelScrollsAnOpenTitleList) {
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->SetSelectedIndex(0);
  PressKey('T', {ssCtrl});
  ASSERT_TRUE(Grid->TitleFilterListOpen());
  TPopupListboxXo* list = Grid->TitleFilterList();
  ASSERT_EQ(list->TopIndex(), 0);
  const TRect cell = Grid->CellRect(2, Grid->GetTopDataOffset() + 2);
  SystemWheel(Grid->Handle(),
              Grid->Handle()->ClientRectInWidget().topLeft() + QPoint(cell.Left + 5, cell.Top + 3),
              -1);
  Application->ProcessMessages();
  EXPECT_GT(list->TopIndex(), 0);
  EXPECT_EQ(Data->RecNo(), 1);
  EXPECT_TRUE(Grid->TitleFilterListOpen());
  PressKey(VK_ESCAPE);
}

// A list source that goes away leaves the column to its own values.
TEST_F(GridFilterEditTest, AFreedListSourceLeavesTheColumnItsOwnValues) {
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->SetSelectedIndex(2);
  delete KindsSource;
  EXPECT_EQ(Column(2)->STFilter()->ListSource(), nullptr);
  PressKey('T', {ssCtrl});
  ASSERT_TRUE(Grid->TitleFilterListOpen());
  const TStrings* items = Grid->TitleFilterList()->Items();
  EXPECT_EQ(items->Strings(items->Count() - 1), "ромашка"_a);
  PressKey(VK_ESCAPE);
}

// Without a list source, a key shows as its pick-list text once, even when
// that text is itself another key.
TEST_F(GridFilterEditTest, KeysInTheTitleListShowTheirPickTexts) {
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Column(2)->STFilter()->SetListSource(nullptr);
  Column(2)->KeyList()->SetText("ромашка\r\nЦветок"_a);
  Column(2)->PickList()->SetText("Цветок\r\nРастение"_a);
  Grid->SetSelectedIndex(2);
  PressKey('T', {ssCtrl});
  ASSERT_TRUE(Grid->TitleFilterListOpen());
  const TStrings* items = Grid->TitleFilterList()->Items();
  EXPECT_EQ(items->Strings(items->Count() - 1), "Цветок"_a);
  PressKey(VK_ESCAPE);
}

QImage PaintedGrid(TCustomDBGridXo* grid) {
  HWND handle = grid->Handle();
  grid->Invalidate();
  handle->PaintNow();
  return handle->Backing().copy(handle->ClientRectInWidget());
}

TEST_F(GridFilterEditTest, FilterCellsShowTheirTextAndButton) {
  auto* grid = new TDBGridXo(Form);
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 400, 200);
  grid->SetDataSource(Source);
  for (const char* name : {"NAME", "SUMMA"})
    grid->Columns()->Add()->SetFieldName(name);
  grid->STFilter()->SetVisible(true);
  (*grid->Columns())[0]->STFilter()->SetExpressionText("ром"_a);
  Application->ProcessMessages();
  QImage image = PaintedGrid(grid);
  const TRect cell = grid->CellRect(1, grid->GetTopDataOffset() - 1);
  bool blueText = false;
  for (Integer x = cell.Left; x < cell.Left + 40; ++x)
    for (Integer y = cell.Top; y < cell.Bottom; ++y)
      blueText = blueText ||
                 (QColor(image.pixel(x, y)).blue() > 160 && QColor(image.pixel(x, y)).red() < 100);
  EXPECT_TRUE(blueText) << "the condition in blue";
  const QColor background(image.pixel(cell.Left + 60, cell.Top + 3));
  bool button = false;
  for (Integer x = cell.Right - 10; x < cell.Right - 2; ++x)
    button = button || QColor(image.pixel(x, (cell.Top + cell.Bottom) / 2)) != background;
  EXPECT_TRUE(button) << "the drop-down button at the right";
  // In the title, a column with a condition shows the funnel beside its button.
  grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Application->ProcessMessages();
  auto darkInTitleCorner = [&] {
    image = PaintedGrid(grid);
    const TRect title = grid->CellRect(1, 0);
    Integer dark = 0;
    for (Integer x = (title.Left + title.Right) / 2; x < title.Right - 1; ++x)
      for (Integer y = title.Top + 1; y < title.Top + 7; ++y)
        dark += QColor(image.pixel(x, y)).lightness() < 100 ? 1 : 0;
    return dark;
  };
  const Integer withCondition = darkInTitleCorner();
  (*grid->Columns())[0]->STFilter()->SetExpressionText("");
  EXPECT_GT(withCondition, darkInTitleCorner()) << "the funnel of the filter marker";
}

}  // namespace

// A click on a filter cell that holds a condition opens the filter editor
// with the caret where the click was; a second click, quick and close, is
// the editor's double click and picks the word under the pointer; one that
// comes late only places the caret.
TEST_F(GridFilterEditTest, ADoubleClickOnAFilterCellPicksTheWord) {
  const TPoint p = FilterCell(0);
  SystemClientClick(Grid->Handle(), p.X, p.Y);
  Application->ProcessMessages();
  Type("ромашка луг");
  PressKey(VK_RETURN);
  ASSERT_EQ(Column(0)->STFilter()->FilterText(), "ромашка луг"_a);
  struct Case {
    const char* what;
    bool quick;  // the second press within the double-click time of the first
    AnsiString picked;
  };
  const Case cases[] = {{"quick", true, "ромашка"_a}, {"late", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Data->First();
    PressKey(VK_DOWN);  // out of the filter row: its editor goes
    ASSERT_FALSE(Grid->FilterEditMode());
    if (c.quick)
      SystemClientFirstClick(Grid->Handle(), p.X + 10, p.Y);
    else
      SystemClientClick(Grid->Handle(), p.X + 10, p.Y);
    Application->ProcessMessages();
    TInplaceFilterEditXo* editor = Grid->FilterEditor();
    ASSERT_TRUE(editor && editor->Visible());
    EXPECT_EQ("", editor->SelText()) << "the first click alone picked the word";
    const TPoint at = editor->ScreenToClient(Grid->ClientToScreen({p.X + 10, p.Y}));
    if (c.quick)
      SystemClientSecondClick(editor->Handle(), at.X, at.Y);
    else
      SystemClientClick(editor->Handle(), at.X, at.Y);
    Application->ProcessMessages();
    EXPECT_EQ(c.picked, editor->SelText());
  }
}

// The filter editor stays on its cell when a column left of it is widened
// by a drag of its title's line and narrowed in code.
TEST_F(GridFilterEditTest, TheFilterEditorFollowsItsCellWhenAColumnIsSized) {
  const TPoint p = FilterCell(1);
  ClickAt(Grid->Handle(), p.X, p.Y);
  TInplaceFilterEditXo* editor = Grid->FilterEditor();
  ASSERT_TRUE(editor && editor->Visible());
  const auto expectOnItsCell = [&](const char* when) {
    const TRect cell = Grid->CellRect(2, Grid->GetTopDataOffset() - 1);
    EXPECT_EQ(editor->BoundsRect().Left, cell.Left + 1) << when;
    EXPECT_EQ(editor->BoundsRect().Right, cell.Right) << when;
  };
  expectOnItsCell("opened");
  const TRect title = Grid->CellRect(1, 0);
  const QPoint origin = Grid->Handle()->ClientRectInWidget().topLeft();
  SystemDrag(Grid->Handle(), origin + QPoint(title.Right - 1, title.Top + 5),
             origin + QPoint(title.Right + 39, title.Top + 5),
             [] { Application->ProcessMessages(); });
  ASSERT_EQ(Grid->ColWidths(1), title.Width() + 40);
  expectOnItsCell("after the user widened the column on its left");
  Column(0)->SetWidth(Column(0)->Width() - 30);
  Application->ProcessMessages();
  expectOnItsCell("after the column on its left was narrowed in code");
}

// In a grid that selects whole rows, Ctrl+End in the filter editor brings
// the last filter cell, out of sight on the right, into view with its
// editor, which keeps the focus.
TEST_F(GridFilterEditTest, TheLastFilterCellOfARowSelectGridComesIntoView) {
  for (Integer i = 0; i < 3; ++i)
    Column(i)->SetWidth(220);
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect});
  Application->ProcessMessages();
  const TPoint p = FilterCell(0);
  ClickAt(Grid->Handle(), p.X, p.Y);
  TInplaceFilterEditXo* editor = Grid->FilterEditor();
  ASSERT_TRUE(editor && editor->Visible());
  PressKey(VK_END, {ssCtrl});
  ASSERT_EQ(Grid->FilterCol(), 2);
  EXPECT_TRUE(editor->Visible());
  EXPECT_EQ(GetFocus(), editor->Handle());
  const TRect cell = Grid->CellRect(3, Grid->GetTopDataOffset() - 1);
  EXPECT_GT(cell.Width(), 100) << "the last column is out of sight";
  EXPECT_EQ(editor->BoundsRect().Left, cell.Left + 1);
  EXPECT_TRUE(ShownOnScreen(editor, "the filter editor of the last column"));
}

// With dgTabs, Tab and Shift+Tab go from filter cell to filter cell also
// in a grid that selects whole rows.
TEST_F(GridFilterEditTest, TabMovesBetweenFilterCellsOfARowSelectGrid) {
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgRowSelect, dgTabs});
  Application->ProcessMessages();
  const TPoint p = FilterCell(0);
  ClickAt(Grid->Handle(), p.X, p.Y);
  ASSERT_TRUE(Grid->FilterEditor() && Grid->FilterEditor()->Visible());
  PressKey(VK_TAB);
  EXPECT_EQ(Grid->FilterCol(), 1);
  PressKey(VK_TAB, {ssShift});
  EXPECT_EQ(Grid->FilterCol(), 0);
}

// Tab in the last filter cell wraps to the first also when a hidden column
// follows it.
TEST_F(GridFilterEditTest, TabWrapsPastAHiddenLastColumn) {
  Column(2)->SetVisible(false);
  Application->ProcessMessages();
  const TPoint p = FilterCell(1);
  ClickAt(Grid->Handle(), p.X, p.Y);
  ASSERT_EQ(Grid->FilterCol(), 1);
  PressKey(VK_TAB);
  EXPECT_EQ(Grid->FilterCol(), 0);
}
