#include "grid/grid/DBGridXoInplaceEdit.h"

#include "grid/editors/EditButtonsXo.h"

#include "grid/grid/DBLookupGridsXo.h"

#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Clipboard.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/OnScreen.h"

namespace {

struct DataGridEditorTest : DBGridFixture {
  void SetUp() override {
    DBGridFixture::SetUp();
    ResetKeyboardState();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ResetKeyboardState();
    DBGridFixture::TearDown();
  }
  TDBGridInplaceEdit* Editor() const {
    return dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
  }
  // The editor as the user sees it: on screen with its text.
  testing::AssertionResult EditorShown() const {
    if (!Editor() || !Editor()->Visible())
      return testing::AssertionFailure() << "the grid holds no shown editor";
    return ShownOnScreen(Editor(), "the editor");
  }
  void Type(const char* utf8) {
    for (QChar ch : QString::fromUtf8(utf8))
      RealKey(GetFocus(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  }
};

TEST_F(DataGridEditorTest, TypedTextReachesTheFieldWhenTheRecordIsLeft) {
  Data->SetRecNo(4);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(Editor()->MaxLength(), 20);
  Editor()->SelectAll();
  Type("Срочно");
  EXPECT_EQ(Editor()->Text(), "Срочно"_a);
  EXPECT_EQ(Data->State(), dsEdit);
  EXPECT_TRUE(Data->FieldByName("NOTE")->IsNull()) << "nothing is written before the record moves";
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->State(), dsBrowse);
  Data->SetRecNo(4);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "Срочно"_a);
  // Esc drops the editor's text, a second Esc the record's edit.
  PressKey(VK_F2);
  Type("Отмена");
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Grid->EditText(), "Срочно"_a);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "Срочно"_a);
}

// The editor is on screen with its text wherever it opens, and so is the
// drop-down button of a pick-list cell: a click on the text moves the caret,
// a click on the button opens the list.
TEST_F(DataGridEditorTest, TheEditorAndItsButtonShowOnScreenAndTakeTheirClicks) {
  Data->SetRecNo(3);
  Grid->SetSelectedIndex(0);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorShown());
  Editor()->SelectAll();
  SystemClientClick(Editor()->Handle(), Editor()->Width() - 6, Editor()->Height() / 2);
  Application->ProcessMessages();
  EXPECT_EQ(Editor()->SelLength(), 0) << "the click did not reach the editor";
  EXPECT_EQ(Editor()->SelStart(), static_cast<Integer>(Editor()->Text().size()));
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(OffScreen(Editor()));

  Type("я");
  EXPECT_TRUE(EditorShown());
  EXPECT_EQ(Editor()->Text(), "я"_a);
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);

  (*Grid->Columns())[2]->PickList()->SetText("Аренда\r\nСвязь"_a);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorShown());
  TEditButtonControlXo* button = Editor()->ButtonControl(0);
  ASSERT_TRUE(button->Visible());
  auto* panel = dynamic_cast<TWinControl*>(button->Parent());
  ASSERT_TRUE(panel);
  EXPECT_TRUE(ShownOnScreen(panel, "the drop-down button"));
  SystemClientClick(panel->Handle(), button->Left() + button->Width() / 2,
                    button->Top() + button->Height() / 2);
  Application->ProcessMessages();
  EXPECT_TRUE(Editor()->ListVisible()) << "the click on the button did not open the list";
  PressKey(VK_ESCAPE);
}

// The grid that always shows its editor and gets the focus back hands it
// on to its editor, which takes the keys.
TEST_F(DataGridEditorTest, TheFocusComingBackToTheGridGoesOnToItsEditor) {
  auto* button = new TButton(Form);
  button->SetParent(Form);
  button->SetBounds(10, 268, 80, 24);
  Grid->SetOptions(Grid->Options().Include(dgAlwaysShowEditor));
  Data->SetRecNo(3);
  Grid->SetSelectedIndex(2);
  ASSERT_TRUE(EditorShown());
  button->SetFocus();
  ASSERT_EQ(GetFocus(), button->WindowHandle());
  Grid->SetFocus();
  EXPECT_EQ(GetFocus(), Editor()->WindowHandle());
  EXPECT_TRUE(EditorShown());
  Type("ок");
  EXPECT_EQ(Editor()->Text(), "ок"_a);
}

// The editor of a second edit sits on its own cell: after the first edit
// was taken, after the rows scrolled, on a row picked with the mouse in the
// middle of the grid, and after the column was widened by a drag.
TEST_F(DataGridEditorTest, ASecondEditSitsOnItsOwnCell) {
  const auto expectOnTheCurrentCell = [&](const char* when) {
    ASSERT_TRUE(EditorShown()) << when;
    const TRect cell = Grid->CellRect(Grid->Col(), Grid->Row());
    const TRect editor = Editor()->BoundsRect();
    EXPECT_TRUE(editor.Left >= cell.Left - 1 && editor.Right <= cell.Right + 1 &&
                editor.Top >= cell.Top - 1 && editor.Bottom <= cell.Bottom + 1)
        << when;
    EXPECT_GE(editor.Right - editor.Left, cell.Right - cell.Left - 4) << when;
    EXPECT_GE(editor.Bottom - editor.Top, cell.Bottom - cell.Top - 4) << when;
  };
  Data->SetRecNo(3);
  Grid->SetSelectedIndex(2);
  // Typing starts the edit.
  Type("п");
  expectOnTheCurrentCell("typed on the grid");
  EXPECT_EQ(Editor()->Text(), "п"_a);
  PressKey(VK_RETURN);
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->State(), dsBrowse);
  Data->SetRecNo(3);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "п"_a);

  // The rows scroll a page down; a click on a row in the middle, then F2.
  PressKey(VK_NEXT);
  PressKey(VK_NEXT);
  const Integer row = Grid->GetTopDataOffset() + 3;
  const TRect target = Grid->CellRect(3, row);
  const TPoint at{(target.Left + target.Right) / 2, (target.Top + target.Bottom) / 2};
  ClickAt(Grid->Handle(), at.X, at.Y);
  const Integer recNo = Data->RecNo();
  EXPECT_EQ(Grid->Row(), row);
  PressKey(VK_F2);
  expectOnTheCurrentCell("second edit after scrolling");
  Type("вторая");
  PressKey(VK_RETURN);
  PressKey(VK_UP);
  Data->SetRecNo(recNo);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "вторая"_a);

  // The column widened by dragging its title's right line, then a third edit.
  const TRect title = Grid->CellRect(3, 0);
  const Integer before = Grid->ColWidths(3);
  const QPoint origin = Grid->Handle()->ClientRectInWidget().topLeft();
  SystemDrag(Grid->Handle(), origin + QPoint(title.Right - 1, title.Top + 5),
             origin + QPoint(title.Right + 29, title.Top + 5),
             [] { Application->ProcessMessages(); });
  EXPECT_GT(Grid->ColWidths(3), before + 20);
  PressKey(VK_F2);
  expectOnTheCurrentCell("third edit after the column was widened");
  PressKey(VK_ESCAPE);
}

// Keys that mean one thing to the grid and another to the text being
// typed: while the editor has the text, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and
// Delete work on the text, not on the grid's records and cells (Ctrl+Delete
// stays the grid's record delete).
TEST_F(DataGridEditorTest, ClipboardAndDeleteKeysWorkOnTheEditedText) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Grid->SetEditActions({geaCopyXo, geaCutXo, geaPasteXo, geaDeleteXo, geaSelectAllXo});
  Data->SetRecNo(5);
  Grid->SetSelectedIndex(2);
  Clipboard()->SetAsText("прежнее"_a);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorShown());
  Type("срочно");
  PressKey('A', {ssCtrl});
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstNon) << "Ctrl+A selected the grid";
  EXPECT_EQ(Editor()->SelText(), "срочно"_a);
  PressKey('C', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), "срочно"_a) << "Ctrl+C copied the grid's cell";
  PressKey(VK_END);
  PressKey(VK_LEFT, {ssShift});
  PressKey('X', {ssCtrl});
  EXPECT_EQ(Editor()->Text(), "срочн"_a);
  EXPECT_EQ(Clipboard()->AsText(), "о"_a);
  PressKey(VK_HOME);
  PressKey('V', {ssCtrl});
  EXPECT_EQ(Editor()->Text(), "осрочн"_a);
  PressKey(VK_DELETE);
  EXPECT_EQ(Editor()->Text(), "орочн"_a) << "Delete took a letter";
  EXPECT_EQ(Data->RecordCount(), 30) << "Delete in the text deleted a record";
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_TRUE(Data->FieldByName("NOTE")->IsNull());
}

// A field that refuses the typed text: Down reports the refusal once and
// keeps the record, the cell and the typed text, so that the user can mend
// it; a second try with an accepted text goes through.
TEST_F(DataGridEditorTest, ARefusedTextIsReportedAndKeptForMending) {
  Data->FieldByName("NOTE")->OnValidate = [](TField* field) {
    if (field->AsString() == "плохо"_a)
      throw Exception("Недопустимое примечание"_a);
  };
  std::vector<AnsiString> errors;
  Application->OnException = [&](TObject*, Exception* e) { errors.push_back(e->Message()); };
  Data->SetRecNo(6);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  Type("плохо");
  PressKey(VK_DOWN);
  EXPECT_EQ(errors, std::vector<AnsiString>{"Недопустимое примечание"_a});
  EXPECT_EQ(Data->RecNo(), 6) << "the grid left the record with the refused text";
  ASSERT_TRUE(EditorShown()) << "the refused text is no longer shown";
  EXPECT_EQ(Editor()->Text(), "плохо"_a);
  // Mended and taken on the second try.
  PressKey(VK_BACK);
  Type("о!");
  PressKey(VK_DOWN);
  Application->OnException = nullptr;
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(Data->RecNo(), 7);
  Data->SetRecNo(6);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "плохо!"_a);
}

TEST_F(DataGridEditorTest, AKeyedPickListTakesOnlyItsItems) {
  TColumnXo* note = (*Grid->Columns())[2];
  note->KeyList()->SetText("Н\r\nБ"_a);
  note->PickList()->SetText("Наличные\r\nБезналичные"_a);
  Data->SetRecNo(2);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor()->MaxLength(), 0);
  Editor()->SelectAll();
  Type("б");
  EXPECT_EQ(Editor()->Text(), "Безналичные"_a);
  EXPECT_EQ(Editor()->SelText(), "езналичные"_a);
  Type("ж");
  EXPECT_EQ(Editor()->Text(), "Безналичные"_a);
  PressKey(VK_DOWN);
  Data->SetRecNo(2);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "Б"_a);
  EXPECT_EQ(note->GetDisplayText(), "Безналичные"_a);
}

// A keyed pick list takes a text it lacks only through its not-in-list
// handler; the handler that adds the text and its key writes the new key.
TEST_F(DataGridEditorTest, AKeyedPickListTakesANewItemThroughItsHandler) {
  TColumnXo* note = (*Grid->Columns())[2];
  note->KeyList()->SetText("Н\r\nБ"_a);
  note->PickList()->SetText("Наличные\r\nБезналичные"_a);
  note->OnNotInList = [&](TObject*, const AnsiString& text, bool& recheck) {
    note->PickList()->Add(text);
    note->KeyList()->Add("В"_a);
    recheck = true;
  };
  Data->SetRecNo(2);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  Editor()->SelectAll();
  Type("вз");
  EXPECT_EQ(Editor()->Text(), "вз"_a);
  PressKey(VK_DOWN);
  Data->SetRecNo(2);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "В"_a);
  EXPECT_EQ(note->GetDisplayText(), "вз"_a);
}

TEST_F(DataGridEditorTest, CtrlQuoteCopiesTheValueOfTheRowAbove) {
  Data->SetRecNo(3);
  Grid->SetSelectedIndex(0);
  ASSERT_GT(Grid->DataLink()->ActiveRecord(), 0);
  PressKey(VK_OEM_7, {ssCtrl});
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Клиент 2"_a);
  EXPECT_TRUE(EditorShown());
  Data->Cancel();
  // Nothing on the first record, or on a read-only column.
  Data->First();
  PressKey(VK_OEM_7, {ssCtrl});
  EXPECT_EQ(Data->State(), dsBrowse);
  Data->SetRecNo(3);
  (*Grid->Columns())[0]->SetReadOnly(true);
  PressKey(VK_OEM_7, {ssCtrl});
  EXPECT_EQ(Data->FieldByName("NAME")->AsString(), "Клиент 3"_a);
}

TEST_F(DataGridEditorTest, NoEditorInRectangleSelectionOrWhileSearching) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Grid->SetSelectedIndex(1);
  PressKey(VK_RIGHT, {ssShift});
  PressKey(VK_F2);
  EXPECT_TRUE(OffScreen(Editor()));
  PressKey(VK_ESCAPE);
  PressKey(VK_F2);
  EXPECT_TRUE(EditorShown());
}

TEST_F(DataGridEditorTest, EditStylesFromTheButtonStyle) {
  TMemoryDataSet data(Form);
  data.FieldDefs()->Add("NAME", ftString, 20);
  data.FieldDefs()->Add("DAY", ftDate);
  data.FieldDefs()->Add("SUMMA", ftFloat);
  data.Open();
  data.AppendRecord({"Аренда"_a, Variant(), 1.5});
  Grid->Columns()->Clear();
  Source->SetDataSet(&data);
  TColumnXo* name = AddColumn("NAME", "Статья"_a);
  TColumnXo* day = AddColumn("DAY", "Дата"_a);
  TColumnXo* sum = AddColumn("SUMMA", "Сумма"_a);
  struct Case {
    const char* name;
    TColumnXo* column;
    TColumnButtonStyleXo style;
    bool readOnly;
    bool withPickList;
    TInplaceEditStyleXo expected;
  };
  const Case cases[] = {
      {"plain text", name, cbsAuto, false, false, iesSimple},
      {"pick list", name, cbsAuto, false, true, iesPickList},
      {"read-only pick list", name, cbsAuto, true, true, iesSimple},
      {"read-only pick list, drop-down", name, cbsDropDown, true, true, iesDropDown},
      {"date", day, cbsAuto, false, false, iesCalendar},
      {"date, alternative drop-down", day, cbsAltDropDown, false, false, iesAltCalendar},
      {"number, alternative drop-down", sum, cbsAltDropDown, false, false, iesAltDropDown},
      {"ellipsis", sum, cbsEllipsis, false, false, iesEllipsis},
      {"up-down", sum, cbsUpDown, false, false, iesUpDown},
  };
  for (const Case& c : cases) {
    c.column->SetButtonStyle(c.style);
    c.column->SetReadOnly(c.readOnly);
    c.column->PickList()->SetText(c.withPickList ? "Аренда\r\nСвязь"_a : ""_a);
    EXPECT_EQ(GetColumnEditStyle(c.column), c.expected) << c.name;
  }
  Source->SetDataSet(nullptr);
}

TEST_F(DataGridEditorTest, CtrlEnterOnAnEllipsisCellClicksTheButton) {
  (*Grid->Columns())[2]->SetButtonStyle(cbsEllipsis);
  Integer clicks = 0;
  Grid->OnEditButtonClick = [&](TObject*) { ++clicks; };
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor()->EditStyle(), iesEllipsis);
  PressKey(VK_RETURN, {ssCtrl});
  EXPECT_EQ(clicks, 1);
}

TEST_F(DataGridEditorTest, PastedTextKeepsWhatTheFieldAccepts) {
  Data->SetRecNo(3);
  Grid->SetSelectedIndex(1);
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  Editor()->SelectAll();
  Clipboard()->SetAsText(
      AnsiString("1\xA0"
                 "234,50 руб."));
  Editor()->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Editor()->Text(), "1234,50");
  EXPECT_EQ(Grid->EditText(), "1234,50");
  PressKey(VK_DOWN);
  Data->SetRecNo(3);
  EXPECT_DOUBLE_EQ(Data->FieldByName("SUMMA")->AsFloat(), 1234.5);
  // Into a keyed pick list only as the start of an item.
  TColumnXo* note = (*Grid->Columns())[2];
  note->KeyList()->SetText("Н\r\nБ"_a);
  note->PickList()->SetText("Наличные\r\nБезналичные"_a);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  Editor()->SelectAll();
  Clipboard()->SetAsText("без"_a);
  Editor()->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Editor()->Text(), "Безналичные"_a);
  Editor()->SelectAll();
  Clipboard()->SetAsText("чек"_a);
  Editor()->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(Editor()->Text(), "Безналичные"_a);
}

TEST_F(DataGridEditorTest, AnEmptyRequiredFieldIsMarkedWhileEdited) {
  Data->FieldByName("NOTE")->SetRequired(true);
  (*Grid->Columns())[2]->SetHighlightRequired(true);
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  EXPECT_FALSE(Editor()->DrawsRequiredState()) << "not while only browsing";
  Data->Edit();
  EXPECT_TRUE(Editor()->DrawsRequiredState());
  Data->FieldByName("NOTE")->SetAsString("есть"_a);
  EXPECT_FALSE(Editor()->DrawsRequiredState());
  Data->Cancel();
  (*Grid->Columns())[2]->SetHighlightRequired(false);
  Data->Edit();
  EXPECT_FALSE(Editor()->DrawsRequiredState());
  Data->Cancel();
}

struct DataGridLookupEditorTest : DataGridEditorTest {
  TMemoryDataSet* Kinds = nullptr;
  TMemoryDataSet* Book = nullptr;
  void SetUp() override {
    DataGridEditorTest::SetUp();
    Kinds = new TMemoryDataSet(Form);
    Kinds->FieldDefs()->Add("ID", ftInteger);
    Kinds->FieldDefs()->Add("TITLE", ftString, 30);
    Kinds->Open();
    Kinds->AppendRecord({1, "Аренда"_a});
    Kinds->AppendRecord({2, "Связь"_a});
    Kinds->AppendRecord({3, "Транспорт"_a});
    Book = new TMemoryDataSet(Form);
    Book->FieldDefs()->Add("NAME", ftString, 20);
    Book->FieldDefs()->Add("KIND_ID", ftInteger);
    for (Integer i = 0; i < 2; ++i)
      Book->FieldDefs()->Items(i)->CreateField(Book);
    auto* kind = new TStringField(Book);
    kind->SetFieldName("KIND");
    kind->SetSize(30);
    kind->SetFieldKind(fkLookup);
    kind->SetKeyFields("KIND_ID");
    kind->SetLookupDataSet(Kinds);
    kind->SetLookupKeyFields("ID");
    kind->SetLookupResultField("TITLE");
    kind->SetDataSet(Book);
    Book->Open();
    Book->AppendRecord({"Счёт 1"_a, 1});
    Book->AppendRecord({"Счёт 2"_a, 3});
    Book->First();
    Grid->Columns()->Clear();
    Source->SetDataSet(Book);
    AddColumn("NAME", "Документ"_a);
    AddColumn("KIND", "Вид"_a);
    Grid->SetSelectedIndex(1);
  }
  void TearDown() override {
    Source->SetDataSet(nullptr);
    DataGridEditorTest::TearDown();
  }
};

TEST_F(DataGridLookupEditorTest, TypingPicksAListValueAndDeleteEmptiesTheKey) {
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  EXPECT_EQ(Editor()->EditStyle(), iesLookupList);
  EXPECT_EQ(Editor()->Text(), "Аренда"_a);
  Editor()->SelectAll();
  Type("св");
  EXPECT_EQ(Editor()->Text(), "Связь"_a);
  Type("ж");
  EXPECT_EQ(Editor()->Text(), "Связь"_a) << "a lookup cell takes only list values";
  PressKey(VK_DOWN);
  Book->First();
  EXPECT_EQ(Book->FieldByName("KIND_ID")->AsInteger(), 2);
  // Delete with part of the text selected does nothing; with all of it
  // the key goes.
  PressKey(VK_F2);
  Editor()->SetSelStart(1);
  Editor()->SetSelLength(2);
  PressKey(VK_DELETE);
  EXPECT_EQ(Editor()->Text(), "Связь"_a);
  Editor()->SelectAll();
  PressKey(VK_DELETE);
  EXPECT_TRUE(Editor()->Text().empty());
  PressKey(VK_DOWN);
  Book->First();
  EXPECT_TRUE(Book->FieldByName("KIND_ID")->IsNull());
}

// A kind the list lacks goes in through the not-in-list handler, which
// adds it to the list: typed, edited with Backspace, kept by Enter in the
// open list, and written once with its new key.
TEST_F(DataGridLookupEditorTest, TheNotInListHandlerLetsANewKindIn) {
  TColumnXo* kind = (*Grid->Columns())[1];
  std::vector<AnsiString> asked;
  kind->OnNotInList = [&](TObject* sender, const AnsiString& text, bool& recheck) {
    EXPECT_EQ(sender, kind);
    asked.push_back(text);
    Kinds->AppendRecord({4, text});
    recheck = true;
  };
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  Editor()->SelectAll();
  Type("налогии");
  EXPECT_EQ(Editor()->Text(), "налогии"_a);
  PressKey(VK_BACK);
  EXPECT_EQ(Editor()->Text(), "налоги"_a);
  RealKey(GetFocus(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Editor()->ListVisible());
  PressKey(VK_RETURN);
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_EQ(Editor()->Text(), "налоги"_a);
  PressKey(VK_DOWN);
  EXPECT_EQ(asked, std::vector<AnsiString>{"налоги"_a});
  Book->First();
  EXPECT_EQ(Book->FieldByName("KIND_ID")->AsInteger(), 4);
  EXPECT_EQ(Book->FieldByName("KIND")->AsString(), "налоги"_a);
}

// Alt+Down drops the lookup list, the arrows walk it and Enter writes the
// chosen key. The special row "Без вида" stands for no kind: above the first
// value in the list, and Alt+Del writes it without the list.
TEST_F(DataGridLookupEditorTest, TheLookupListAndItsSpecialRowWriteTheKey) {
  TColumnXo* kind = (*Grid->Columns())[1];
  TSpecRowXo* none = kind->DropDownSpecRow();
  none->SetCellsText("Без вида"_a);
  none->SetVisible(true);
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  RealKey(GetFocus(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Editor()->ListVisible());
  TPopupDataGridXo* list = Editor()->DataList();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(VarToStr(list->KeyValue()), "1");
  PressKey(VK_DOWN);
  EXPECT_EQ(Editor()->Text(), "Связь"_a);
  PressKey(VK_RETURN);
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_FALSE(list->Visible());
  PressKey(VK_DOWN);
  Book->First();
  EXPECT_EQ(Book->FieldByName("KIND_ID")->AsInteger(), 2);

  // Up from the first value reaches the special row.
  Book->First();
  PressKey(VK_F2);
  RealKey(GetFocus(), Qt::Key_Down, Qt::AltModifier);
  PressKey(VK_UP);
  PressKey(VK_UP);
  EXPECT_EQ(Editor()->Text(), "Без вида"_a);
  PressKey(VK_RETURN);
  PressKey(VK_DOWN);
  Book->First();
  EXPECT_TRUE(Book->FieldByName("KIND_ID")->IsNull());
  EXPECT_EQ(kind->GetDisplayText(), "Без вида"_a);

  // Alt+Del on the second record, the list shut.
  Book->Last();
  PressKey(VK_F2);
  RealKey(GetFocus(), Qt::Key_Delete, Qt::AltModifier);
  EXPECT_FALSE(Editor()->ListVisible());
  EXPECT_EQ(Editor()->Text(), "Без вида"_a);
  PressKey(VK_UP);
  Book->Last();
  EXPECT_TRUE(Book->FieldByName("KIND_ID")->IsNull());
}

// The column's drop-down box gives the list a source of its own (here the
// kinds still in use) and its grid settings; a freed source leaves it.
TEST_F(DataGridLookupEditorTest, TheDropDownBoxListsItsOwnSourceWithItsSettings) {
  auto* inUse = new TMemoryDataSet(Form);
  inUse->FieldDefs()->Add("ID", ftInteger);
  inUse->FieldDefs()->Add("TITLE", ftString, 30);
  inUse->Open();
  inUse->AppendRecord({2, "Связь"_a});
  inUse->AppendRecord({3, "Транспорт"_a});
  auto* inUseSource = new TDataSource(Form);
  inUseSource->SetDataSet(inUse);
  TColumnXo* kind = (*Grid->Columns())[1];
  TColumnDropDownBoxXo* box = kind->DropDownBox();
  EXPECT_EQ(box->Options(), TDBLookupGridXoOptions{dlgColLinesXo});
  box->SetListSource(inUseSource);
  box->UseMultiTitle = true;
  box->SetOptions({dlgRowLinesXo});
  EXPECT_EQ(kind->ListDataSet(), inUse);

  TColumnXo* copy = Grid->Columns()->Add();
  copy->Assign(kind);
  EXPECT_EQ(copy->DropDownBox()->ListSource(), inUseSource);
  EXPECT_TRUE(copy->DropDownBox()->UseMultiTitle);
  EXPECT_EQ(copy->DropDownBox()->Options(), TDBLookupGridXoOptions{dlgRowLinesXo});
  delete copy;

  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  RealKey(GetFocus(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Editor()->ListVisible());
  TPopupDataGridXo* list = Editor()->DataList();
  EXPECT_EQ(list->ListSource()->DataSet(), inUse);
  EXPECT_TRUE(list->UseMultiTitle());
  EXPECT_TRUE(list->Options().Contains(dgRowLines));
  PressKey(VK_END, {ssCtrl});
  EXPECT_EQ(Editor()->Text(), "Транспорт"_a);
  PressKey(VK_RETURN);
  PressKey(VK_DOWN);
  Book->First();
  EXPECT_EQ(Book->FieldByName("KIND_ID")->AsInteger(), 3);

  delete inUseSource;
  EXPECT_EQ(box->ListSource(), nullptr);
  EXPECT_EQ(kind->ListDataSet(), Kinds);
}

TEST_F(DataGridLookupEditorTest, TheSpecialRowShowsForItsValueAndForKeysNotInTheList) {
  TColumnXo* kind = (*Grid->Columns())[1];
  TSpecRowXo* none = kind->DropDownSpecRow();
  none->SetCellsText("Прочее"_a);
  none->SetValue(0);
  struct Case {
    Variant key;
    bool visible;
    bool showIfNotInKeyList;
    const char* shown;
  };
  const Case cases[] = {
      {0, true, false, "Прочее"}, {0, false, false, ""},          {99, true, false, ""},
      {99, true, true, "Прочее"}, {Null(), true, true, "Прочее"}, {3, true, true, "Транспорт"},
  };
  Book->First();
  for (const Case& c : cases) {
    SCOPED_TRACE(VarToStr(c.key));
    none->SetVisible(c.visible);
    none->SetShowIfNotInKeyList(c.showIfNotInKeyList);
    Book->Edit();
    Book->FieldByName("KIND_ID")->SetValue(c.key);
    EXPECT_EQ(kind->GetDisplayText(), AnsiString(Utf8ToAnsi(c.shown)));
    Book->Cancel();
  }
}

TEST_F(DataGridLookupEditorTest, AReadOnlyGridHasNoLookupList) {
  Grid->SetReadOnly(true);
  EXPECT_EQ(GetColumnEditStyle((*Grid->Columns())[1]), iesSimple);
}

// A lookup cell whose key field is read-only takes no typed value; once the
// key may change again, the same keys write it.
TEST_F(DataGridLookupEditorTest, AReadOnlyKeyTakesNoTypedKind) {
  TField* key = Book->FieldByName("KIND_ID");
  for (bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    key->SetReadOnly(readOnly);
    Book->First();
    PressKey(VK_F2);
    ASSERT_TRUE(Editor());
    Editor()->SelectAll();
    Type("св");
    PressKey(VK_DOWN);
    Book->First();
    EXPECT_EQ(Book->State(), dsBrowse);
    EXPECT_EQ(key->AsInteger(), readOnly ? 1 : 2);
  }
}

// Enter on the list of an empty cell, with nothing chosen in it, leaves the
// cell empty: it shows no kind that is not written.
TEST_F(DataGridLookupEditorTest, EnterWithNothingChosenShowsNoKind) {
  Book->AppendRecord({"Счёт 3"_a, Null()});
  Book->Last();
  PressKey(VK_F2);
  ASSERT_TRUE(Editor());
  RealKey(GetFocus(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(Editor()->ListVisible());
  EXPECT_EQ(Editor()->DataList()->DisplayText(), "");
  PressKey(VK_RETURN);
  EXPECT_EQ(Editor()->Text(), "");
  PressKey(VK_UP);
  Book->Last();
  EXPECT_TRUE(Book->FieldByName("KIND_ID")->IsNull());
}

}  // namespace

namespace {

struct WordWrapEditorTest : DataGridEditorTest {
  // Rows of three lines and a wrapping note column; the editor on record 4.
  void OpenNoteEditor(bool alwaysShowEditor) {
    Grid->SetRowLines(3);
    (*Grid->Columns())[2]->SetWordWrap(true);
    if (alwaysShowEditor)
      Grid->SetOptions(Grid->Options().Include(dgAlwaysShowEditor));
    Data->SetRecNo(4);
    Grid->SetSelectedIndex(2);
    PressKey(VK_F2);
    ASSERT_TRUE(EditorShown());
    // Laying out its buttons does not shrink the editor off the cell.
    EXPECT_EQ(Editor()->BoundsRect(), Grid->CellRect(Grid->Col(), Grid->Row()));
    Editor()->SelectAll();
  }
  void CtrlEnter() { RealKey(GetFocus(), Qt::Key_Return, Qt::ControlModifier, "\n"); }
};

TEST_F(WordWrapEditorTest, CtrlEnterBreaksTheLineOnlyInAWrappingEditor) {
  OpenNoteEditor(false);
  EXPECT_TRUE(Editor()->WordWrap());
  Type("Первая");
  CtrlEnter();
  Type("Вторая");
  EXPECT_EQ(Editor()->Text(), "Первая\r\nВторая"_a);
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);

  // One-line rows: the column's WordWrap does not make a multi-line editor.
  Grid->SetRowLines(0);
  Grid->SetRowHeight(0);
  PressKey(VK_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_FALSE(Editor()->WordWrap());
  Editor()->SelectAll();
  Type("Одна");
  CtrlEnter();
  Type("строка");
  EXPECT_EQ(Editor()->Text(), "Однастрока"_a);
}

TEST_F(WordWrapEditorTest, UpAndDownLeaveTheTextOnlyAtItsEdgesWhenTheEditorStays) {
  // Without dgAlwaysShowEditor the arrows always stay in the text.
  OpenNoteEditor(false);
  Type("Первая");
  CtrlEnter();
  Type("Вторая");
  PressKey(VK_UP);
  PressKey(VK_UP);
  EXPECT_EQ(Data->RecNo(), 4);
  EXPECT_EQ(Editor()->CaretPos().Y, 0);
  PressKey(VK_ESCAPE);
  PressKey(VK_ESCAPE);

  // With it, Up moves from the second line to the first, then to the row
  // above; a wholly selected text leaves at once.
  Grid->SetOptions(Grid->Options().Include(dgAlwaysShowEditor));
  Data->SetRecNo(4);
  PressKey(VK_F2);
  Editor()->SelectAll();
  Type("Первая");
  CtrlEnter();
  Type("Вторая");
  PressKey(VK_UP);
  EXPECT_EQ(Data->RecNo(), 4);
  EXPECT_EQ(Editor()->CaretPos().Y, 0);
  PressKey(VK_UP);
  EXPECT_EQ(Data->RecNo(), 3);
  Data->SetRecNo(4);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "Первая\r\nВторая"_a);
  Editor()->SelectAll();
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 5);
}

}  // namespace
