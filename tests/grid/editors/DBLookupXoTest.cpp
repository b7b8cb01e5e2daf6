#include "grid/editors/DBLookupXo.h"

#include <gtest/gtest.h>

#include "platform/data/FieldTypes.h"
#include "platform/runtime/Cp1251Literal.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

// Book entries with a client key, the clients as the list, and a lookup
// field of the client's name.
struct LookupComboTest : FocusedEditFixture<TDBLookupComboboxXo> {
  TComponent Owner{nullptr};
  TMemoryDataSet* Clients = nullptr;
  TMemoryDataSet* Book = nullptr;
  TDataSource* ClientSource = nullptr;
  TDataSource* BookSource = nullptr;

  void SetUp() override {
    FocusedEditFixture::SetUp();
    Clients = new TMemoryDataSet(&Owner);
    Clients->FieldDefs()->Add("ID", ftInteger);
    Clients->FieldDefs()->Add("NAME", ftString, 30);
    Clients->FieldDefs()->Add("INN", ftString, 12);
    Clients->Open();
    Clients->AppendRecord({1, "ООО Ромашка"_a, "7701"});
    Clients->AppendRecord({2, "ИП Петров"_a, "5003"});
    Book = new TMemoryDataSet(&Owner);
    Book->FieldDefs()->Add("DOKU", ftString, 12);
    Book->FieldDefs()->Add("KLIEN_ID", ftInteger);
    for (Integer i = 0; i < 2; ++i)
      Book->FieldDefs()->Items(i)->CreateField(&Owner);
    auto* name = new TStringField(&Owner);
    name->SetFieldName("KLIEN");
    name->SetSize(30);
    name->SetFieldKind(fkLookup);
    name->SetKeyFields("KLIEN_ID");
    name->SetLookupDataSet(Clients);
    name->SetLookupKeyFields("ID");
    name->SetLookupResultField("NAME");
    name->SetDataSet(Book);
    Book->Open();
    Book->AppendRecord({"№1"_a, 2});
    Book->AppendRecord({"№2"_a, 7});
    Book->First();
    ClientSource = new TDataSource(&Owner);
    ClientSource->SetDataSet(Clients);
    BookSource = new TDataSource(&Owner);
    BookSource->SetDataSet(Book);
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    FocusedEditFixture::TearDown();
  }
  void BindToList() {
    Edit->SetDataSource(BookSource);
    Edit->SetDataField("KLIEN_ID");
    Edit->SetListSource(ClientSource);
    Edit->SetKeyField("ID");
    Edit->SetListField("NAME;INN");
  }
};

TEST_F(LookupComboTest, ShowsTheListTextOfTheKeyAndWritesTheKey) {
  EXPECT_TRUE(Edit->PlainMode());
  BindToList();
  EXPECT_FALSE(Edit->PlainMode());
  EXPECT_TRUE(Edit->ListActive());
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  // The index picks the shown list field once the list is resolved again.
  Edit->SetListFieldIndex(1);
  Edit->UpdateListFields();
  Book->Next();  // key 7 is not in the list
  EXPECT_EQ(Edit->Text(), "");
  Book->First();
  EXPECT_EQ(Edit->Text(), "5003");

  // Setting the value writes the key through.
  Edit->SetValue(1);
  EXPECT_EQ(Book->FieldByName("KLIEN_ID")->AsInteger(), 1);
  EXPECT_EQ(Edit->Text(), "7701");
  Book->Post();
  EXPECT_EQ(Book->FieldByName("KLIEN")->AsString(), "ООО Ромашка"_a);
}

TEST_F(LookupComboTest, ALookupFieldDefinesTheList) {
  Edit->SetDataSource(BookSource);
  Edit->SetDataField("KLIEN");
  EXPECT_TRUE(Edit->LookupFieldMode());
  EXPECT_EQ(Edit->KeyField(), "");
  EXPECT_EQ(Edit->ListSource(), nullptr);
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  ASSERT_EQ(Edit->KeyDataFields().size(), 1u);
  EXPECT_EQ(Edit->KeyDataFields().front()->FieldName(), "KLIEN_ID");

  Edit->ApplyKeyValue(1);
  EXPECT_EQ(Book->FieldByName("KLIEN_ID")->AsInteger(), 1);
  try {
    Edit->SetKeyField("ID");
    FAIL() << "a lookup field's list was changed";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Property already defined by lookup field"), AnsiString::npos);
  }
}

TEST_F(LookupComboTest, TheSpecialRowStandsForKeysOutsideTheList) {
  BindToList();
  TSpecRowXo* row = Edit->DropDownBox()->SpecRow();
  row->SetCellsText("(нет)"_a);
  row->SetVisible(true);
  Book->Next();
  EXPECT_EQ(Edit->Text(), "(нет)"_a);
  row->SetShowIfNotInKeyList(false);
  Book->First();
  Book->Next();
  EXPECT_EQ(Edit->Text(), "");
  // A row with a value stands for that key.
  row->SetValue(7);
  Book->First();
  Book->Next();
  EXPECT_EQ(Edit->Text(), "(нет)"_a);
}

TEST_F(LookupComboTest, TwoKeyFieldsNeedAnArrayKey) {
  BindToList();
  Edit->SetKeyField("ID;INN");
  EXPECT_TRUE(Edit->ListActive());
  Edit->SetDataField("KLIEN_ID;DOKU");
  // A scalar key is never found for two key fields.
  Edit->SetKeyValueInternal(2);
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_TRUE(KeyValuesEqual(VarArrayOf({Variant(1), Variant("x")}),
                             VarArrayOf({Variant(1), Variant("x")})));
  EXPECT_FALSE(KeyValuesEqual(VarArrayOf({Variant(1), Variant("x")}), Variant(1)));
  EXPECT_TRUE(KeyValuesEqual(Null(), Null()));
}

// A client typed that is not in the list, left by Tab: the handler adds it
// and the new client's key is written; a name already in the list asks
// nothing.
TEST_F(LookupComboTest, NotInListMayAddTheTypedText) {
  Edit->SetStyle(csDropDownXo);
  BindToList();
  Integer asked = 0;
  Edit->OnNotInList = [&](TObject*, const AnsiString& text, bool& recheck) {
    ++asked;
    Clients->AppendRecord({3, text, ""});
    recheck = true;
  };
  Edit->SetFocus();
  PressKey('A', {ssCtrl});
  TypeText("ЗАО Новый"_a);
  PressKey(VK_TAB);
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Book->FieldByName("KLIEN_ID")->AsInteger(), 3);
  EXPECT_EQ(Edit->Text(), "ЗАО Новый"_a);

  PressKey(VK_TAB, {ssShift});
  PressKey('A', {ssCtrl});
  TypeText("ип петров"_a);
  PressKey(VK_TAB);
  EXPECT_EQ(asked, 1) << "a name of the list was taken for a new one";
  EXPECT_EQ(Book->FieldByName("KLIEN_ID")->AsInteger(), 2);
  Edit->OnNotInList = nullptr;
}

TEST_F(LookupComboTest, AnUnboundTypedTextSurvivesAsTheValue) {
  Edit->SetStyle(csDropDownXo);
  Edit->SetListSource(ClientSource);
  Edit->SetKeyField("ID");
  Edit->SetListField("NAME");
  Edit->SetValue(2);
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  Edit->SetFocus();
  PressKey('A', {ssCtrl});
  TypeText("Неизвестный"_a);
  PressKey(VK_TAB);
  EXPECT_EQ(VarToStr(Edit->DataLink()->UnboundValue()), "Неизвестный"_a);
  Edit->DataLink()->Reset();
  EXPECT_EQ(Edit->Text(), "Неизвестный"_a);
}

TEST_F(LookupComboTest, MissingFieldsAreRefused) {
  Edit->SetDataSource(BookSource);
  EXPECT_THROW(Edit->SetDataField("NOPE"), EDatabaseError);
  Edit->SetDataField("KLIEN_ID");
  Edit->SetListSource(ClientSource);
  EXPECT_THROW(Edit->SetKeyField("NOPE"), EDatabaseError);
}

TEST_F(LookupComboTest, TypingInTheListStyleFindsEntriesByTheirBeginning) {
  Clients->AppendRecord({3, "ООО Ромб"_a, "7702"});
  BindToList();
  Book->Edit();
  Edit->SetSelStart(0);
  TypeText("я"_a);  // begins no entry: nothing changes
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  Edit->SetSelStart(0);
  TypeText("ооо р"_a);
  EXPECT_EQ(Edit->Text(), "ООО Ромашка"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
  EXPECT_EQ(Edit->SelStart(), 5);
  TypeText("омб"_a);
  EXPECT_EQ(Edit->Text(), "ООО Ромб"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "3");
  // Backspace widens the selection and keeps the key.
  TypeText("\b\b");
  EXPECT_EQ(Edit->Text(), "ООО Ромб"_a);
  EXPECT_EQ(Edit->SelLength(), 2);
  EXPECT_EQ(VarToStr(Edit->Value()), "3");
}

TEST_F(LookupComboTest, KeysStepThroughTheListAndClearTheKey) {
  BindToList();
  Book->Next();  // key 7 is not in the list
  Book->Edit();
  PressKey(VK_DOWN);  // not in the list: the first record
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
  EXPECT_EQ(Edit->Text(), "ООО Ромашка"_a);
  PressKey(VK_UP);  // the first record: the key stays
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
  PressKey(VK_DOWN);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  // Delete on a required key field clears only a wholly selected text.
  Book->FieldByName("KLIEN_ID")->SetRequired(true);
  Edit->SetSelStart(0);
  PressKey(VK_DELETE);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
  Edit->SelectWholeText();
  PressKey(VK_DELETE);
  EXPECT_TRUE(VarIsNull(Edit->Value()));
  EXPECT_EQ(Edit->Text(), "");

  // Alt+Del takes the special row's value and text.
  PressKey(VK_DOWN);
  TSpecRowXo* row = Edit->DropDownBox()->SpecRow();
  row->SetCellsText("(не выбран)"_a);
  row->SetVisible(true);
  PressAltKey(VK_DELETE);
  EXPECT_TRUE(VarIsNull(Edit->Value()));
  EXPECT_EQ(Edit->Text(), "(не выбран)"_a);
}

// Clicks on the halves of an up-down button, as the user gives them: the
// upper half steps back, the lower forward, and at either end the key stays.
TEST_F(LookupComboTest, AnUpDownButtonStepsTheKey) {
  BindToList();
  Edit->EditButton()->SetStyle(ebsUpDownXo);
  Application->ProcessMessages();
  Book->Edit();
  TEditButtonControlXo* button = Edit->ButtonControl(0);
  ASSERT_TRUE(button->Visible());
  const Integer upper = 2;
  const Integer lower = button->Height() - 3;
  auto clickAt = [&](Integer y) {
    const TPoint at = button->ClientToScreen(Point(button->Width() / 2, y));
    SystemClick(Form->Handle(), OnForm(at));
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
    Application->ProcessMessages();
  };
  clickAt(upper);
  EXPECT_EQ(VarToStr(Edit->Value()), "1");
  clickAt(upper);
  EXPECT_EQ(VarToStr(Edit->Value()), "1") << "stepped back past the first client";
  clickAt(lower);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
  clickAt(lower);
  EXPECT_EQ(VarToStr(Edit->Value()), "2") << "stepped forward past the last client";
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
}

TEST_F(LookupComboTest, FreeTypingKeepsTheTextAndFollowsWithTheKey) {
  Edit->SetStyle(csDropDownXo);
  BindToList();
  Book->Edit();
  Edit->SelectAll();
  TypeText("ИП"_a);
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
  Edit->SetSelStart(static_cast<Integer>(Edit->Text().size()));
  TypeText("ич"_a);
  EXPECT_EQ(Edit->Text(), "ИП Петрович"_a);
  EXPECT_TRUE(VarIsNull(Edit->Value()));
}

// Delete and a letter typed in the middle of a free text locate the whole
// text again: the key goes when the text matches no client and comes back
// when it matches one.
TEST_F(LookupComboTest, EditsInTheMiddleOfAFreeTextLocateItAgain) {
  Edit->SetStyle(csDropDownXo);
  BindToList();
  Book->Edit();
  Edit->SetFocus();
  ASSERT_EQ(Edit->Text(), "ИП Петров"_a);
  PressKey(VK_HOME);
  PressKey(VK_DELETE);
  EXPECT_EQ(Edit->Text(), "П Петров"_a);
  EXPECT_TRUE(VarIsNull(Edit->Value()));
  TypeText("И"_a);
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");

  // Cut and paste by keys locate the text left and the text pasted.
  PressKey(VK_END);
  PressKey(VK_LEFT, {ssShift});
  PressKey('X', {ssCtrl});
  EXPECT_EQ(Edit->Text(), "ИП Петро"_a);
  EXPECT_TRUE(VarIsNull(Edit->Value())) << "the cut left the key of the whole name";
  PressKey('V', {ssCtrl});
  EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
  EXPECT_EQ(VarToStr(Edit->Value()), "2");
}

// A replace-selection request (as a program or an assistive tool sends it)
// ends as typing does: a text that names an entry takes that entry's key;
// in the list style a text that names none leaves the text and the key.
TEST_F(LookupComboTest, AReplacedSelectionIsLocated) {
  const struct {
    TDBLookupComboboxXoStyle style;
    AnsiString replacement;
    AnsiString text;
    const char* key;
  } cases[] = {
      {csDropDownListXo, "ООО Ромашка"_a, "ООО Ромашка"_a, "1"},
      {csDropDownListXo, "Нет такого"_a, "ИП Петров"_a, "2"},
      {csDropDownXo, "ООО Ромашка"_a, "ООО Ромашка"_a, "1"},
      {csDropDownXo, "Нет такого"_a, "Нет такого"_a, ""},
  };
  for (const auto& c : cases) {
    Edit->SetStyle(c.style);
    BindToList();
    Book->First();
    Book->Edit();
    Edit->SetFocus();
    EXPECT_EQ(Edit->Text(), "ИП Петров"_a);
    Edit->SelectAll();
    Edit->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(c.replacement.c_str()));
    EXPECT_EQ(Edit->Text(), c.text) << c.replacement;
    EXPECT_EQ(VarToStr(Edit->Value()), c.key) << c.replacement;
    Book->Cancel();
    Book->Last();  // another key: the entry's text is shown again
  }
}

}  // namespace
