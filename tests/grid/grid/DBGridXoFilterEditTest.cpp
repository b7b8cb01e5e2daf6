#include "grid/grid/DBGridXoFilterEdit.h"

#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoSimpleFilterDlg.h"
#include "grid/grid/DBGridXoTitleFilter.h"
#include "tests/platform/ui/UiTestControls.h"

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
};

TEST_F(GridFilterEditTest, TypingAConditionInTheFilterRowAndApplyingIt) {
  const TPoint p = FilterCell(0);
  SendMessage(Grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(p.X, p.Y));
  SendMessage(Grid->Handle(), WM_LBUTTONUP, 0, MakeLParam(p.X, p.Y));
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

TEST_F(GridFilterEditTest, ValueItemsBuildTheConditionFromTheirChecks) {
  TSTColumnFilterXo* filter = Column(2)->STFilter();
  TStringList items;
  Integer width = 0;
  Grid->FillFilterList(filter, &items, width, nullptr);
  std::vector<AnsiString> texts;
  for (Integer i = 0; i < items.Count(); ++i)
    texts.push_back(items.Strings(i));
  EXPECT_EQ(texts, (std::vector<AnsiString>{"(Очистить фильтр)"_a, "(Применить фильтр)"_a,
                                            "(Условие...)"_a, "(Все)"_a, "(Не пустые)"_a,
                                            "(Пустые)"_a, "Аренда"_a, "Связь"_a}));
  TPopupListboxXo list(Grid);
  list.Items()->Assign(&items);
  Grid->StartFilterEdit(2);
  TPopupListboxXo* editorList = Grid->FilterEditor()->PopupList();
  editorList->Items()->Assign(&items);
  // The first pick replaces, later toggles add.
  FilterListDataItem()->Execute(editorList, 7, {}, {});
  EXPECT_EQ(filter->FilterText(), "='Связь'"_a);
  filter->Toggled = true;
  FilterListDataItem()->Execute(editorList, 6, {}, {});
  EXPECT_EQ(filter->FilterText(), "in ('Аренда','Связь')"_a);
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopInXo));
  filter->CheckItemsFromExpression(editorList->Items());
  EXPECT_EQ(filter->CheckStates,
            (std::vector<bool>{false, false, false, false, false, false, true, true}));
  // The special items.
  FilterListSpecItem(2)->Execute(editorList, 5, {}, {});
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopIsNullXo));
  EXPECT_EQ(Applied, 0) << "applied only on request without InstantApply";
  FilterListSpecItem(5)->Execute(editorList, 1, {}, {});
  EXPECT_EQ(Applied, 1);
  FilterListSpecItem(0)->Execute(editorList, 0, {}, {});
  EXPECT_EQ(filter->Expression.FirstOperator, static_cast<Byte>(fopNoneXo));
  EXPECT_EQ(Applied, 2);
}

TEST_F(GridFilterEditTest, TheConditionItemOpensTheTwoConditionDialog) {
  Grid->STFilter()->SetInstantApply(true);
  Grid->StartFilterEdit(0);
  TPopupListboxXo* list = Grid->FilterEditor()->PopupList();
  // The dialog, once shown, is answered "начинается с" "Ром" and OK.
  Integer shown = 0;
  Screen->OnActiveFormChange = [&](TObject*) {
    auto* dialog = dynamic_cast<TDBGridXoSimpleFilterDialog*>(Screen->ActiveForm());
    if (!dialog || dialog->ModalResult() != mrNone)
      return;
    ++shown;
    dialog->SelectItem(dialog->ComboBox1, sfiBeginsWith);
    dialog->DBComboBoxXo1->SetText("Ром"_a);
    dialog->SetModalResult(mrOk);
  };
  FilterListSpecItem(4)->Execute(list, 2, {}, {});
  Screen->OnActiveFormChange = nullptr;
  EXPECT_EQ(shown, 1);
  const TSTFilterExpressionXo& e = Column(0)->STFilter()->Expression;
  EXPECT_EQ(e.FirstOperator, static_cast<Byte>(fopLikeXo));
  EXPECT_EQ(static_cast<AnsiString>(e.FirstOperand), "Ром%"_a);
  EXPECT_EQ(Applied, 1);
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
  Grid->TitleFilterList()->SetItemIndex(5);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Grid->TitleFilterListOpen());
  EXPECT_EQ(Column(2)->STFilter()->Expression.FirstOperator, static_cast<Byte>(fopIsNullXo));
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
