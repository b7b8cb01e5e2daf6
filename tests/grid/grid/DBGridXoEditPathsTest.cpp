// The data grid's keys, selection, cell editor and drop-down lists on the
// paths a programmer of the grid takes beyond the ledger's own settings:
// Enter and Tab with and without the editor, right-to-left, a read-only
// dataset, the column's update handler on every write, the edit-mode cell
// parameters, actions, and handlers that throw.
#include "grid/grid/DBGridXoInplaceEdit.h"

#include "DBGridTestSupport.h"
#include "grid/editors/DropDownListsXo.h"
#include "grid/editors/EditButtonsXo.h"
#include "grid/editors/PopupMonthCalendarXo.h"
#include "grid/grid/DBGridXoKeys.h"
#include "grid/grid/DBGridXoSelection.h"
#include "grid/grid/DBLookupGridsXo.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/OnScreen.h"
#include "tests/support/WhenReady.h"

namespace {

struct GridEditPathsTest : DBGridFixture {
  void SetUp() override {
    DBGridFixture::SetUp();
    ResetKeyboardState();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ClearDialogAnswers();
    ResetKeyboardState();
    DBGridFixture::TearDown();
  }
  TDBGridInplaceEdit* Editor() const {
    return dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
  }
  bool EditorOnScreen() const { return Editor() && Editor()->Visible() && !OffScreen(Editor()); }
  void Type(const char* utf8) {
    for (QChar ch : QString::fromUtf8(utf8))
      RealKey(GetFocus(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  }
};

// Enter opens the editor and a second Enter writes its text to the field
// and closes it; with Enter as Tab, Enter in the open editor moves one
// column on, as in the grid.
TEST_F(GridEditPathsTest, EnterOpensWritesAndStepsOnce) {
  Data->SetRecNo(4);
  Grid->SetSelectedIndex(2);
  PressKey(VK_RETURN);
  ASSERT_TRUE(EditorOnScreen()) << "Enter did not open the editor";
  Type("сверка");
  PressKey(VK_RETURN);
  EXPECT_FALSE(EditorOnScreen()) << "the second Enter did not close the editor";
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "сверка"_a);
  PressKey(VK_ESCAPE);

  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghEnterAsTab));
  Grid->SetSelectedIndex(0);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorOnScreen());
  PressKey(VK_RETURN);
  EXPECT_EQ(Grid->SelectedIndex(), 1) << "Enter as Tab from the editor";
  Grid->SetOptions(Grid->Options().Include(dgAlwaysShowEditor));
  Grid->SetSelectedIndex(0);
  PressKey(VK_RETURN);
  EXPECT_EQ(Grid->SelectedIndex(), 1) << "Enter as Tab with the editor always shown";
  EXPECT_EQ(Data->RecNo(), 4);
}

// Right to left, Left goes to the next column and Right to the one before.
TEST_F(GridEditPathsTest, RightToLeftSwapsLeftAndRight) {
  Grid->SetBiDiMode(bdRightToLeft);
  Application->ProcessMessages();
  Grid->SetSelectedIndex(1);
  PressKey(VK_LEFT);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
}

// Tab steps between cells only with dgTabs outside row mode; otherwise the
// form moves the focus on to its next control.
TEST_F(GridEditPathsTest, TabLeavesTheGridWithoutTabsOrInRowMode) {
  auto* button = new TButton(Form);
  button->SetParent(Form);
  button->SetBounds(10, 268, 80, 24);
  struct Case {
    const char* name;
    bool tabs;
    bool rowSelect;
    bool leaves;
  };
  const Case cases[] = {{"tabs", true, false, false},
                        {"no tabs", false, false, true},
                        {"row select", true, true, true}};
  for (const Case& c : cases) {
    TDBGridOptions options = Grid->Options();
    c.tabs ? options.Include(dgTabs) : options.Exclude(dgTabs);
    c.rowSelect ? options.Include(dgRowSelect) : options.Exclude(dgRowSelect);
    Grid->SetOptions(options);
    Grid->SetSelectedIndex(0);
    Grid->SetFocus();
    Application->ProcessMessages();
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus() == button->WindowHandle(), c.leaves) << c.name;
  }
}

// A dataset that cannot be modified takes no insert, delete, append, paste
// or typed text, whatever the grid allows.
TEST_F(GridEditPathsTest, AReadOnlyDatasetTakesNoChangeFromTheKeys) {
  Data->SetReadOnly(true);
  Grid->SetOptions(Grid->Options().Exclude(dgConfirmDelete));
  Grid->SetEditActions({geaPasteXo, geaDeleteXo, geaCutXo, geaCopyXo});
  Clipboard()->SetAsText("Вставка"_a);
  Data->SetRecNo(5);
  PressKey(VK_INSERT);
  PressKey(VK_DELETE, {ssCtrl});
  PressKey('V', {ssCtrl});
  PressKey(VK_INSERT, {ssShift});
  PressKey(VK_DELETE, {ssShift});
  Type("я");
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->RecordCount(), 30);
  Data->Last();
  PressKey(VK_DOWN);
  PressKey(VK_TAB);
  PressKey(VK_TAB);
  PressKey(VK_TAB);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->RecordCount(), 30);
  Data->SetRecNo(5);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Клиент 5"_a);
}

// Insert without the right to insert appends, at the end of the data.
TEST_F(GridEditPathsTest, InsertWithoutInsertRightAppends) {
  Grid->SetAllowedOperations({alopAppendXo, alopUpdateXo});
  Data->SetRecNo(3);
  PressKey(VK_INSERT);
  ASSERT_EQ(Data->State(), dsInsert);
  Type("Новый");
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecordCount(), 31);
  Data->Last();
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Новый"_a);
}

// Every value the editor and its lists write goes through the column's
// update handler, which may change it.
TEST_F(GridEditPathsTest, EveryWriteGoesThroughTheColumnsUpdateHandler) {
  TMemoryDataSet data(Form);
  data.FieldDefs()->Add("PAY", ftString, 1);
  data.FieldDefs()->Add("DAY", ftDate);
  data.FieldDefs()->Add("PAID", ftBoolean);
  data.FieldDefs()->Add("NOTE", ftString, 20);
  data.Open();
  data.AppendRecord({"Н"_a, EncodeDate(2026, 3, 14), true, "старое"_a});
  data.AppendRecord({"Б"_a, EncodeDate(2026, 3, 15), false, "другое"_a});
  data.First();
  Grid->Columns()->Clear();
  Source->SetDataSet(&data);
  TColumnXo* pay = AddColumn("PAY", "Оплата"_a);
  pay->KeyList()->SetText("Н\r\nБ"_a);
  pay->PickList()->SetText("Наличные\r\nБезналичные"_a);
  TColumnXo* day = AddColumn("DAY", "Дата"_a);
  AddColumn("PAID", "Оплачено"_a)->SetCheckboxes(true);
  AddColumn("NOTE", "Примечание"_a);
  std::vector<AnsiString> seen;
  for (Integer i = 0; i < Grid->Columns()->Count(); ++i)
    (*Grid->Columns())[i]->OnUpdateData = [&seen, i](TObject*, AnsiString&, Variant&, bool&,
                                                     bool&) { seen.push_back(std::to_string(i)); };
  const auto wrote = [&](const char* column) {
    const bool found = std::find(seen.begin(), seen.end(), AnsiString(column)) != seen.end();
    seen.clear();
    return found;
  };

  Grid->SetSelectedIndex(3);
  PressKey(VK_F2);
  Editor()->SelectAll();
  Type("новое");
  PressKey(VK_DOWN);
  EXPECT_TRUE(wrote("3")) << "plain text";
  PressKey(VK_UP);

  Grid->SetSelectedIndex(0);
  PressKey(VK_F2);
  Editor()->SelectAll();
  Type("б");
  ASSERT_EQ(Editor()->Text(), "Безналичные"_a);
  PressKey(VK_DOWN);
  EXPECT_TRUE(wrote("0")) << "keyed pick list";
  PressKey(VK_UP);

  Grid->SetSelectedIndex(1);
  ASSERT_EQ(day->ButtonStyle(), cbsAuto);
  PressKey(VK_F2);
  PressKey(VK_DOWN, {ssAlt});
  ASSERT_TRUE(Editor()->ListVisible());
  Editor()->Calendar()->SetDate(EncodeDate(2026, 4, 1));
  PressKey(VK_RETURN);
  EXPECT_TRUE(wrote("1")) << "calendar";
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);

  Grid->SetSelectedIndex(2);
  PressKey(VK_DELETE);
  EXPECT_TRUE(wrote("2")) << "Delete on a check box";
  PressKey(VK_ESCAPE);
  Source->SetDataSet(nullptr);
}

// The column's edit-mode cell parameters colour the editor and may replace
// its text.
TEST_F(GridEditPathsTest, TheEditorTakesTheEditModeCellParameters) {
  TColumnXo* note = (*Grid->Columns())[2];
  note->SetOnGetCellParams([](TObject*, bool editMode, TColCellParamsXo* params) {
    if (!editMode)
      return;
    params->Background = clYellow;
    if (params->Text.empty())
      params->Text = "нет"_a;
  });
  Data->SetRecNo(2);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorOnScreen());
  EXPECT_EQ(Editor()->Color(), clYellow);
  EXPECT_EQ(Editor()->Text(), "нет"_a);
}

// An edit action of the grid in the form's action list: its shortcut copies
// while the grid has the focus, and its update tells whether it may run.
TEST_F(GridEditPathsTest, TheGridsEditActionsRunFromAnActionList) {
  auto* actions = new TActionList(Form);
  auto* copy = new TDBGridXoEditActionXo(Form, geaCopyXo);
  copy->SetActionList(actions);
  copy->SetShortCut(ShortCut('K', {ssCtrl}));
  Grid->SetEditActions({geaCopyXo});
  Data->SetRecNo(7);
  Clipboard()->SetAsText("прежнее"_a);
  PressKey('K', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), "ООО Ромашка"_a);
  copy->SetEnabled(false);
  copy->Update();
  EXPECT_TRUE(copy->Enabled());
}

// A handler of the selection change that throws leaves the grid working:
// the next keys move and select as before.
TEST_F(GridEditPathsTest, ASelectionHandlerThatThrowsLeavesTheGridWorking) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect).Include(dgRowSelect));
  Integer calls = 0;
  Grid->OnSelectionChanged = [&](TObject*) {
    if (++calls == 1)
      throw Exception("Выбор запрещён"_a);
  };
  Data->SetRecNo(2);
  PressKey(VK_DOWN, {ssShift});
  EXPECT_FALSE(Grid->LayoutLocked());
  PressKey(VK_DOWN, {ssShift});
  PressKey(VK_DOWN, {ssShift});
  EXPECT_EQ(Data->RecNo(), 4) << "the step that threw did not move";
  EXPECT_EQ(Grid->SelectedRows()->Count(), 3);
  PressKey(VK_DOWN);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
}

// A date typed as dd.mm.yyyy reaches the field and the calendar opens on
// it; a Cyrillic text stops at the field's size.
TEST_F(GridEditPathsTest, TypedDateAndSizeLimitedCyrillic) {
  TMemoryDataSet data(Form);
  data.FieldDefs()->Add("DAY", ftDate);
  data.FieldDefs()->Add("CODE", ftString, 10);
  data.Open();
  data.AppendRecord({EncodeDate(2026, 3, 14), Variant()});
  data.AppendRecord({EncodeDate(2026, 3, 15), Variant()});
  data.First();
  Grid->Columns()->Clear();
  Source->SetDataSet(&data);
  AddColumn("DAY", "Дата"_a);
  AddColumn("CODE", "Код"_a);
  Grid->SetSelectedIndex(0);
  PressKey(VK_F2);
  Editor()->SelectAll();
  Type("01.02.2026");
  PressKey(VK_DOWN, {ssAlt});
  ASSERT_TRUE(Editor()->ListVisible());
  EXPECT_EQ(Editor()->Calendar()->Date(), EncodeDate(2026, 2, 1));
  PressKey(VK_ESCAPE);
  PressKey(VK_DOWN);
  data.First();
  EXPECT_EQ(data.FieldByName("DAY")->AsDateTime(), EncodeDate(2026, 2, 1));
  Grid->SetSelectedIndex(1);
  PressKey(VK_F2);
  Type("абвгдеёжзийк");
  EXPECT_EQ(Editor()->Text(), "абвгдеёжзи"_a);
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);
  Source->SetDataSet(nullptr);
}

// The pick list opened and walked with the mouse: a click on the button
// drops it, a click on an item takes it, a click elsewhere closes it with
// the text it had.
TEST_F(GridEditPathsTest, APickListByTheMouse) {
  TColumnXo* note = (*Grid->Columns())[2];
  note->PickList()->SetText("Аренда\r\nСвязь\r\nТранспорт"_a);
  Data->SetRecNo(5);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorOnScreen());
  const auto clickButton = [&] {
    TEditButtonControlXo* button = Editor()->ButtonControl(0);
    auto* panel = dynamic_cast<TWinControl*>(button->Parent());
    SystemClientClick(panel->Handle(), button->Left() + button->Width() / 2,
                      button->Top() + button->Height() / 2);
    Application->ProcessMessages();
  };
  clickButton();
  ASSERT_TRUE(Editor()->ListVisible());
  TPopupListboxXo* list = Editor()->PickList();
  EXPECT_TRUE(ShownOnScreen(list, "the pick list"));
  const Integer itemHeight = list->ItemHeight();
  SystemClientClick(list->Handle(), 10, itemHeight + itemHeight / 2);
  Application->ProcessMessages();
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_TRUE(OffScreen(list));
  EXPECT_EQ(Editor()->Text(), "Связь"_a);
  EXPECT_EQ(GetFocus(), Editor()->WindowHandle());
  clickButton();
  ASSERT_TRUE(Editor()->ListVisible());
  clickButton();
  EXPECT_FALSE(Editor()->ListVisible()) << "a second click on the button closes the list";
  clickButton();
  ASSERT_TRUE(Editor()->ListVisible());
  PressKey(VK_DOWN);
  // A click on another record of the grid: the editor goes, and its list
  // with it.
  SystemClientClick(Grid->Handle(), 20, Grid->ClientHeight() - 10);
  Application->ProcessMessages();
  EXPECT_NE(Data->RecNo(), 5);
  EXPECT_FALSE(EditorOnScreen());
  EXPECT_FALSE(Editor()->ListVisible()) << "a click on the grid closes the list";
  EXPECT_TRUE(OffScreen(list)) << "the list stays on the screen without its editor";
  // The cell's editor opened again takes Down as the record's key.
  const Integer recNo = Data->RecNo();
  PressKey(VK_F2);
  ASSERT_TRUE(EditorOnScreen());
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), recNo + 1) << "Down went to the list left open";
}

// The calculator of a number cell goes with its editor too.
TEST_F(GridEditPathsTest, TheCalculatorClosesWhenAnotherRecordIsClicked) {
  (*Grid->Columns())[1]->SetButtonStyle(cbsDropDown);
  Data->SetRecNo(2);
  Grid->SetSelectedIndex(1);
  PressKey(VK_F2);
  PressKey(VK_DOWN, {ssAlt});
  ASSERT_TRUE(Editor()->ListVisible());
  SystemClientClick(Grid->Handle(), 20, Grid->ClientHeight() - 10);
  Application->ProcessMessages();
  EXPECT_NE(Data->RecNo(), 2);
  EXPECT_FALSE(Editor()->ListVisible());
}

// The up-down button steps from the number just typed, not from the one
// stored before.
TEST_F(GridEditPathsTest, TheUpDownButtonStepsTheTypedNumber) {
  TColumnXo* sum = (*Grid->Columns())[1];
  sum->SetButtonStyle(cbsUpDown);
  sum->SetIncrement(100);
  Data->SetRecNo(2);
  Grid->SetSelectedIndex(1);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorOnScreen());
  Editor()->SelectAll();
  Type("5");
  TEditButtonControlXo* button = Editor()->ButtonControl(0);
  auto* panel = dynamic_cast<TWinControl*>(button->Parent());
  SystemClientClick(panel->Handle(), button->Left() + button->Width() / 2, button->Top() + 2);
  Application->ProcessMessages();
  EXPECT_DOUBLE_EQ(Data->FieldByName("SUMMA")->AsFloat(), 105);
}

// Records marked with the mouse (Ctrl toggles one, Shift extends from the
// last one clicked) and a rectangle marked with Shift and the arrows copy
// as the user marked them.
TEST_F(GridEditPathsTest, MarkedRecordsAndARectangleCopyWhatWasMarked) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect).Include(dgRowSelect));
  Grid->SetEditActions({geaCopyXo});
  const auto rowMiddle = [&](Integer recNo) {
    const TRect cell = Grid->CellRect(1, Grid->GetTopDataOffset() + recNo - 1);
    return (cell.Top + cell.Bottom) / 2;
  };
  SystemClientClick(Grid->Handle(), 30, rowMiddle(2));
  SystemClientClick(Grid->Handle(), 30, rowMiddle(4), MK_CONTROL);
  SystemClientClick(Grid->Handle(), 30, rowMiddle(6), MK_SHIFT);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstRecordBookmarks);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 4) << "records 2, 4, 5 and 6";
  PressKey('C', {ssCtrl});
  const AnsiString rows = Clipboard()->AsText();
  for (const AnsiString& name : {"Клиент 2"_a, "Клиент 4"_a, "Клиент 5"_a, "Клиент 6"_a})
    EXPECT_NE(rows.find(name), AnsiString::npos) << name;
  EXPECT_EQ(rows.find("Клиент 3"_a), AnsiString::npos);

  Grid->SetOptions(Grid->Options().Exclude(dgRowSelect));
  Data->SetRecNo(2);
  Grid->SetSelectedIndex(0);
  PressKey(VK_RIGHT, {ssShift});
  PressKey(VK_DOWN, {ssShift});
  ASSERT_EQ(Grid->Selection()->SelectionType(), gstRectangle);
  PressKey('C', {ssCtrl});
  const AnsiString cells = Clipboard()->AsText();
  EXPECT_NE(cells.find("Клиент 2"_a), AnsiString::npos);
  EXPECT_NE(cells.find("Клиент 3"_a), AnsiString::npos);
  EXPECT_EQ(cells.find("Клиент 4"_a), AnsiString::npos);
  EXPECT_EQ(cells.find("Примечание"_a), AnsiString::npos);
}

// A lookup cell's list dropped by a click on its button: as many rows as
// the list dataset has when that is fewer than the drop-down rows, no
// narrower than the editor, and a click on a row writes that row's key.
TEST_F(GridEditPathsTest, ALookupListByTheMouse) {
  auto* kinds = new TMemoryDataSet(Form);
  kinds->FieldDefs()->Add("ID", ftInteger);
  kinds->FieldDefs()->Add("TITLE", ftString, 30);
  kinds->Open();
  kinds->AppendRecord({1, "Аренда"_a});
  kinds->AppendRecord({2, "Связь"_a});
  kinds->AppendRecord({3, "Транспорт"_a});
  auto* book = new TMemoryDataSet(Form);
  book->FieldDefs()->Add("NAME", ftString, 20);
  book->FieldDefs()->Add("KIND_ID", ftInteger);
  for (Integer i = 0; i < 2; ++i)
    book->FieldDefs()->Items(i)->CreateField(book);
  auto* kind = new TStringField(book);
  kind->SetFieldName("KIND");
  kind->SetSize(30);
  kind->SetFieldKind(fkLookup);
  kind->SetKeyFields("KIND_ID");
  kind->SetLookupDataSet(kinds);
  kind->SetLookupKeyFields("ID");
  kind->SetLookupResultField("TITLE");
  kind->SetDataSet(book);
  book->Open();
  book->AppendRecord({"Счёт 1"_a, 1});
  book->First();
  Grid->Columns()->Clear();
  Source->SetDataSet(book);
  AddColumn("NAME", "Документ"_a);
  TColumnXo* column = AddColumn("KIND", "Вид"_a);
  column->SetDropDownWidth(10);
  Grid->SetSelectedIndex(1);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorOnScreen());
  ASSERT_EQ(Editor()->EditStyle(), iesLookupList);
  TEditButtonControlXo* button = Editor()->ButtonControl(0);
  auto* panel = dynamic_cast<TWinControl*>(button->Parent());
  SystemClientClick(panel->Handle(), button->Left() + button->Width() / 2,
                    button->Top() + button->Height() / 2);
  Application->ProcessMessages();
  ASSERT_TRUE(Editor()->ListVisible());
  TPopupDataGridXo* list = Editor()->DataList();
  EXPECT_TRUE(ShownOnScreen(list, "the lookup list"));
  EXPECT_GE(list->Width(), Editor()->Width());
  const TRect third = list->CellRect(list->IndicatorOffset(), list->GetTopDataOffset() + 2);
  ASSERT_GT(third.Bottom, third.Top);
  EXPECT_LE(third.Bottom, list->ClientHeight()) << "the third row shows";
  EXPECT_LT(list->ClientHeight() - third.Bottom, third.Bottom - third.Top)
      << "no empty rows below the three records";
  SystemClientClick(list->Handle(), third.Left + 5, (third.Top + third.Bottom) / 2);
  Application->ProcessMessages();
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_EQ(Editor()->Text(), "Транспорт"_a);
  PressKey(VK_DOWN);
  book->First();
  EXPECT_EQ(book->FieldByName("KIND_ID")->AsInteger(), 3);
  Source->SetDataSet(nullptr);
}

// A not-in-list handler that throws while the record is left: the record stays where it is in its
// edit with the typed text, and the grid keeps the focus.
TEST_F(GridEditPathsTest, ANotInListHandlerThatThrowsKeepsTheEdit) {
  TColumnXo* note = (*Grid->Columns())[2];
  note->KeyList()->SetText("Н\r\nБ"_a);
  note->PickList()->SetText("Наличные\r\nБезналичные"_a);
  note->OnNotInList = [](TObject*, const AnsiString&, bool&) {
    throw Exception("Нет такого вида оплаты"_a);
  };
  Data->SetRecNo(3);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorOnScreen());
  Type("чек");
  ASSERT_EQ(Editor()->Text(), "чек"_a);
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 3);
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_EQ(Editor()->Text(), "чек"_a);
  const HWND focus = GetFocus();
  EXPECT_TRUE(focus == Grid->WindowHandle() || focus == Editor()->WindowHandle());
}

// The indicator title's menu of visible columns, as the user works it in a
// window shown modally: a click on the title button opens the menu, the
// arrow keys go into the columns' entries and Enter hides or shows one; the
// last column shown is never hidden.
TEST_F(GridEditPathsTest, TheVisibleColumnsMenuKeepsTheLastColumn) {
  auto* grid = new TDBGridXo(Form);
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 400, 260);
  grid->SetDataSource(Source);
  grid->SetOptions(grid->Options().Include(dgIndicator));
  grid->IndicatorTitle()->TitleButton = true;
  for (const char* field : {"NAME", "SUMMA", "NOTE"})
    grid->Columns()->Add()->SetFieldName(field);
  Grid->SetVisible(false);
  const auto chooseColumn = [&](const AnsiString& title) {
    bool chosen = false;
    WhenReady choose(MenuTracking, [&] {
      chosen = true;
      const auto goTo = [](const AnsiString& caption) {
        for (Integer i = 0;
             i < 8 && (!TrackedMenuItem() || TrackedMenuItem()->Caption() != caption); ++i)
          RealKey(GetFocus(), Qt::Key_Down, Qt::NoModifier);
        return TrackedMenuItem() && TrackedMenuItem()->Caption() == caption;
      };
      const bool found = goTo("Видимые столбцы"_a) &&
                         (RealKey(GetFocus(), Qt::Key_Right, Qt::NoModifier), goTo(title));
      EXPECT_TRUE(found) << title;
      for (Integer i = 0; i < (found ? 1 : 2); ++i)
        RealKey(GetFocus(), found ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
    });
    const TRect title00 = grid->CellRect(0, 0);
    RealClickAt(grid->Handle(), (title00.Left + title00.Right) / 2,
                (title00.Top + title00.Bottom) / 2);
    EXPECT_TRUE(WaitUntil("the indicator title's menu", [&] { return chosen && !MenuTracking(); }))
        << "the indicator title's menu never opened";
  };
  struct TSeen {
    bool NameShown = true, SummaShown = true, NoteShown = false;
    bool NameChecked = true, NoteChecked = false;
  } seen;
  Form->Hide();
  Application->ProcessMessages();
  PostInput([&] {
    grid->SetFocus();
    Application->ProcessMessages();
    for (const char* title : {"NAME", "SUMMA", "NOTE"})
      chooseColumn(title);
    seen.NameShown = (*grid->Columns())[0]->Visible();
    seen.SummaShown = (*grid->Columns())[1]->Visible();
    seen.NoteShown = (*grid->Columns())[2]->Visible();
    TPopupMenu* menu = nullptr;
    grid->DefaultBuildIndicatorTitleMenu(menu);
    TMenuItem* columns = menu->Items()->Items(0);
    seen.NameChecked = columns->Items(0)->Checked();
    seen.NoteChecked = columns->Items(2)->Checked();
    chooseColumn("NAME");
    Form->SetModalResult(mrOk);
  });
  EXPECT_EQ(Form->ShowModal(), mrOk);
  EXPECT_FALSE(seen.NameShown);
  EXPECT_FALSE(seen.SummaShown);
  EXPECT_TRUE(seen.NoteShown) << "the last visible column stays";
  EXPECT_FALSE(seen.NameChecked);
  EXPECT_TRUE(seen.NoteChecked);
  EXPECT_TRUE((*grid->Columns())[0]->Visible());
}

// Shift with the long moves: to the end of the data, a page, a column edge;
// rows where rectangles are not allowed or in row mode.
TEST_F(GridEditPathsTest, LongShiftMovesExtendTheSelection) {
  const Integer page = Grid->GetVisibleDataRowCount();
  struct Case {
    const char* name;
    bool rowSelect;
    bool rectangles;
    Word key;
    TShiftState shift;
    TDBGridXoSelectionType kind;
    Integer rows;
    Integer recNo;
  };
  const Case cases[] = {
      {"Ctrl+Shift+End, rows", true, true, VK_END, {ssCtrl, ssShift}, gstRecordBookmarks, 6, 30},
      {"Ctrl+Shift+Home, rows", true, true, VK_HOME, {ssCtrl, ssShift}, gstRecordBookmarks, 25, 1},
      {"Shift+End, row mode", true, true, VK_END, {ssShift}, gstRecordBookmarks, 6, 30},
      {"Shift+PgDn, no rectangles",
       false,
       false,
       VK_NEXT,
       {ssShift},
       gstRecordBookmarks,
       page + 1,
       2 + page},
      {"Shift+PgUp, rectangle", false, true, VK_PRIOR, {ssShift}, gstRectangle, 0, 25 - page},
      {"Ctrl+Shift+End, rectangle", false, true, VK_END, {ssCtrl, ssShift}, gstRectangle, 0, 30},
  };
  for (const Case& c : cases) {
    TDBGridOptions options = Grid->Options().Include(dgMultiSelect);
    c.rowSelect ? options.Include(dgRowSelect) : options.Exclude(dgRowSelect);
    Grid->SetOptions(options);
    Grid->SetAllowedSelections(
        c.rectangles
            ? TDBGridXoAllowedSelections{gstRecordBookmarks, gstRectangle, gstColumns, gstAll}
            : TDBGridXoAllowedSelections{gstRecordBookmarks});
    Grid->ClearSelection();
    Data->SetRecNo(c.key == VK_NEXT ? 2 : 25);
    Grid->SetSelectedIndex(0);
    PressKey(c.key, c.shift);
    EXPECT_EQ(Grid->Selection()->SelectionType(), c.kind) << c.name;
    EXPECT_EQ(Grid->SelectedRows()->Count(), c.rows) << c.name;
    EXPECT_EQ(Data->RecNo(), c.recNo) << c.name;
  }
}

// Tab passes over the columns that take no input.
TEST_F(GridEditPathsTest, TabSkipsColumnsThatTakeNoInput) {
  (*Grid->Columns())[1]->SetReadOnly(true);
  Data->SetRecNo(3);
  Grid->SetSelectedIndex(0);
  PressKey(VK_TAB);
  EXPECT_EQ(Grid->SelectedIndex(), 2);
  PressKey(VK_TAB, {ssShift});
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  (*Grid->Columns())[2]->SetVisible(false);
  PressKey(VK_TAB);
  EXPECT_EQ(Grid->SelectedIndex(), 0);
  EXPECT_EQ(Data->RecNo(), 4) << "past the last input column to the next record";
}

// The column changed by the program while the editor holds a typed text:
// the text goes to its own field, and no other.
TEST_F(GridEditPathsTest, AColumnChangedInCodeKeepsTheTypedTextInItsField) {
  Data->SetRecNo(4);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorOnScreen());
  Type("сверка");
  Grid->SetSelectedIndex(0);
  PressKey(VK_DOWN);
  Data->SetRecNo(4);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "сверка"_a);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Клиент 4"_a);
  // The same by a click on another cell of the row.
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  Editor()->SelectAll();
  Type("звонок");
  const TRect name = Grid->CellRect(Grid->DataToRawColumn(0), Grid->Row());
  SystemClientClick(Grid->Handle(), name.Left + 5, (name.Top + name.Bottom) / 2);
  Application->ProcessMessages();
  ASSERT_EQ(Grid->SelectedIndex(), 0);
  PressKey(VK_DOWN);
  Data->SetRecNo(4);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "звонок"_a);
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Клиент 4"_a);
}

}  // namespace
