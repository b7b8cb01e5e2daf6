// The editing keys on every kind of the library's editors, bound to a book
// entry of the ledger and given through the X server as a user gives them:
// Delete and Backspace, Home and End, Shift with the arrows, Ctrl+A/C/X/V,
// Enter and Esc, and Tab to leave. Keys whose text is a control character
// (Delete gives "\x7f", Ctrl+A "\x01") edit the text and are never entered;
// what the editor shows then reaches the field when the user leaves it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "db/dataset/pTRMDataSet.h"
#include "grid/editors/DBComboBoxXo.h"
#include "grid/editors/DBDateTimeEditXo.h"
#include "grid/editors/DBLookupXo.h"
#include "grid/editors/DBNumberEditXo.h"
#include "platform/runtime/Cp1251Literal.h"
#include "tests/app/EditingKeys.h"
#include "tests/platform/ui/ListsTestHelpers.h"
#include "tests/support/LedgerDatabase.h"

namespace {

// Book entry 2001 ("1", 15.01.2024, 10000,00, "Договор поставки", client
// АЛЬФА, operation ПРОДАЖА) on a form with one editor of each kind, in the
// tab order of their creation, and a plain edit after them to leave to.
class EditorKeysTest : public ListFormFixture {
 public:
  // One ledger database serves the whole suite. A test's changes go through the write transaction,
  // which TearDown rolls back, so that the next test finds entry 2001 as it was.
  static void SetUpTestSuite() { Ledger = new LedgerDatabase(); }
  static void TearDownTestSuite() {
    delete Ledger;
    Ledger = nullptr;
  }

  // The base SetUp runs first, since Form, which it does not make itself, is used on the very next
  // line. The datasets are opened before the editors are bound, and the client list must be open
  // before the loop below can copy it into the combo box.
  void SetUp() override {
    ListFormFixture::SetUp();
    Form->SetClientSize(420, 360);
    Book = std::make_unique<TpTRMDataSet>();
    Book->SetDatabase(Ledger->Database());
    Book->SetTransaction(Ledger->WriteTransaction());
    // Reading and updating share the write transaction, so a posted entry stays inside it and the
    // rollback in TearDown covers it. The clients are only read and use the read transaction.
    Book->SetUpdateTransaction(Ledger->WriteTransaction());
    // NMR has no editor, but it has to be selected: the update below finds its row by :NMR, and
    // each of its parameters bears the name of a selected field.
    Book->SelectSQL()->SetText(
        "select NMR, DOKU, DATA, SUMMA, OSNOV, KLIEN, OPERA from ORVEK where NMR = 2001");
    Book->UpdateSQL()->SetText(
        "update ORVEK set DOKU = :DOKU, DATA = :DATA, SUMMA = :SUMMA, OSNOV = :OSNOV, "
        "KLIEN = :KLIEN, OPERA = :OPERA where NMR = :NMR");
    Book->Open();
    BookSource.SetDataSet(Book.get());
    Clients = std::make_unique<TpTRMDataSet>();
    Clients->SetDatabase(Ledger->Database());
    Clients->SetTransaction(Ledger->ReadTransaction());
    Clients->SelectSQL()->SetText("select KLIEN, NAMEP from S_KLIEN order by NMR");
    Clients->Open();
    ClientSource.SetDataSet(Clients.get());

    Text = Add<TDBEditXo>(10, 10, 180, 22);
    Bind(Text, "DOKU");
    Memo = Add<TDBEditXo>(10, 40, 180, 50);
    // Word wrap is all that sets this editor apart from Text in kind; both are TDBEditXo, the memo
    // only being higher.
    Memo->SetWordWrap(true);
    Bind(Memo, "OSNOV");
    Number = Add<TDBNumberEditXo>(10, 100, 180, 22);
    Bind(Number, "SUMMA");
    Date = Add<TDBDateTimeEditXo>(10, 130, 180, 22);
    Bind(Date, "DATA");
    // An editable combo: any text, completed from its items.
    Operation = Add<TDBComboBoxXo>(10, 160, 180, 22);
    // None of these begins with the text that the combo cases start from, "Бартер 57", so that
    // text is not completed; "аре" in a case of its own is completed to "АРЕНДА".
    for (const AnsiString& item : {"ПРОДАЖА"_a, "ЗАКУПКА"_a, "АРЕНДА"_a})
      Operation->Items()->Add(item);
    Bind(Operation, "OPERA");
    // A list combo: the clients' names shown, their codes stored.
    Client = Add<TDBComboBoxXo>(10, 190, 180, 22);
    // Items and KeyItems are filled in the same pass, so that a name and its code stand at the
    // same index. An entry added to only one of them would pair every later name with another
    // client's code.
    for (Clients->First(); !Clients->Eof(); Clients->Next()) {
      Client->Items()->Add(Clients->FieldByName("NAMEP")->AsString());
      Client->KeyItems()->Add(Clients->FieldByName("KLIEN")->AsString());
    }
    // The loop leaves the dataset at its end, and the two lookups below list from this same
    // dataset through ClientSource, so it is put back on its first record.
    Clients->First();
    Bind(Client, "KLIEN");
    Lookup = Add<TDBLookupComboboxXo>(10, 220, 180, 22);
    Lookup->SetDataSource(&BookSource);
    // KLIEN of the book entry is matched with KLIEN of the client list, and NAMEP of the record
    // found is shown: the code "АЛЬФА" shows as ООО "Альфа".
    Lookup->SetDataField("KLIEN");
    Lookup->SetListSource(&ClientSource);
    Lookup->SetKeyField("KLIEN");
    Lookup->SetListField("NAMEP");
    // An editable lookup: the text typed is looked for in the list.
    TypedLookup = Add<TDBLookupComboboxXo>(10, 250, 180, 22);
    // This style makes the text itself editable. Backspace at the end leaves ООО "Альфа here,
    // which is no client's name, and the field becomes empty; in Lookup the same key changes
    // nothing.
    TypedLookup->SetStyle(csDropDownXo);
    TypedLookup->SetDataSource(&BookSource);
    TypedLookup->SetDataField("KLIEN");
    TypedLookup->SetListSource(&ClientSource);
    TypedLookup->SetKeyField("KLIEN");
    TypedLookup->SetListField("NAMEP");
    // Bound to no field, it is where the focus rests between cases. It is also last in the tab
    // order, so the next Tab goes round to Text.
    Other = Add<TDBEditXo>(10, 290, 180, 22);
    Form->Show();
    Other->SetFocus();
    // Messages still waiting from showing the form and moving the focus are handled before a test
    // gives its first key.
    Application->ProcessMessages();
  }

  // The form goes first, because its editors are bound through the sources to the datasets freed
  // next. The datasets go before the rollback, so that none is still open on the write transaction
  // when it ends.
  void TearDown() override {
    delete Form;
    Form = nullptr;
    Book.reset();
    Clients.reset();
    Ledger->RollBackWrites();
    ListFormFixture::TearDown();
  }

  void Bind(TCustomDBEditXo* editor, const char* field) {
    editor->SetDataSource(&BookSource);
    editor->SetDataField(field);
  }

  // Tab until the editor has the focus, as a user reaches it.
  void TabTo(TCustomDBEditXo* editor) {
    // From Other the farthest editor, TypedLookup, is eight Tabs away, so twelve are enough for
    // one full round. The bound keeps a Tab that gets stuck from looping forever; the caller has
    // to check the focus afterwards.
    for (Integer i = 0; i < 12 && !editor->Focused(); ++i)
      UserKey(Qt::Key_Tab);
  }

  // Reads the row with a query of its own instead of through Book, so it gives what Post has
  // written and not what the dataset holds in its edit buffer. The field must be a plain column
  // name, as it becomes part of the SQL.
  AnsiString Stored(const char* field) {
    auto query = Ledger->Query("select " + AnsiString(field) + " from ORVEK where NMR = 2001");
    query->ExecQuery();
    return query->FieldByName(field)->AsString();
  }

  static LedgerDatabase* Ledger;
  std::unique_ptr<TpTRMDataSet> Book;
  std::unique_ptr<TpTRMDataSet> Clients;
  // Both sources are members of the fixture, so they outlive the form, which TearDown deletes
  // while they still exist.
  TDataSource BookSource;
  TDataSource ClientSource;
  TDBEditXo* Text = nullptr;
  TDBEditXo* Memo = nullptr;
  TDBNumberEditXo* Number = nullptr;
  TDBDateTimeEditXo* Date = nullptr;
  TDBComboBoxXo* Operation = nullptr;
  TDBComboBoxXo* Client = nullptr;
  TDBLookupComboboxXo* Lookup = nullptr;
  TDBLookupComboboxXo* TypedLookup = nullptr;
  TDBEditXo* Other = nullptr;
};
LedgerDatabase* EditorKeysTest::Ledger = nullptr;

TEST_F(EditorKeysTest, EditingKeysOnEveryKindOfEditor) {
  using TEditorOf = std::function<TCustomDBEditXo*(EditorKeysTest*)>;
  struct TCase {
    const char* Name;
    // Called with the fixture when the case runs, so it gives the editor that SetUp made for this
    // test.
    TEditorOf Editor;
    const char* Field;
    std::vector<TKey> Keys;
    // Read while the editor still has the focus, so it may differ from InField: the amount shown
    // with a no-break space as "1 234,5" is "1234,5" in the field.
    const char* Shown;  // UTF-8
    // What the field holds once Tab has left the editor (UTF-8); nullptr for
    // a text the editor would refuse, which Esc then drops.
    const char* InField;
  };
  const TEditorOf text = [](EditorKeysTest* t) { return t->Text; };
  const TEditorOf memo = [](EditorKeysTest* t) { return t->Memo; };
  const TEditorOf number = [](EditorKeysTest* t) { return t->Number; };
  const TEditorOf date = [](EditorKeysTest* t) { return t->Date; };
  const TEditorOf operation = [](EditorKeysTest* t) { return t->Operation; };
  const TEditorOf client = [](EditorKeysTest* t) { return t->Client; };
  const TEditorOf lookup = [](EditorKeysTest* t) { return t->Lookup; };
  const TEditorOf typedLookup = [](EditorKeysTest* t) { return t->TypedLookup; };
  // Each case of a free text starts from the editor's text replaced. The
  // amount shows its thousands apart (a no-break space) while typed.
  const std::vector<TKey> textStart{CtrlA, Typed("12345")};
  const std::vector<TKey> memoStart{CtrlA, Typed("Акт сверки")};
  const std::vector<TKey> numberStart{CtrlA, Typed("1234,56")};
  // Only digits are typed, since the dots of the mask stay in place: over 15.01.2024, "10052024"
  // gives "10.05.2024". Deleting a digit leaves a blank in its place, so the other digits do not
  // move.
  const std::vector<TKey> dateStart{Home, Typed("10052024")};
  const std::vector<TKey> operationStart{CtrlA, Typed("Бартер 57")};
  const TKey enter{Qt::Key_Return};
  // Esc brings back the stored value, so the Esc cases expect the values of entry 2001 and not the
  // text typed before it.
  const TKey esc{Qt::Key_Escape};
  // The lists of keys are joined with + and given in order. In "Shift+Right twice, Delete",
  // "12345" is typed, Home and two Shift+Right select "12", and Delete leaves "345". In the memo
  // six Shift+Left select "сверки", which "приёма" replaces. For the pasted third decimal, "1" is
  // copied from the front of the amount and pasted at the end, where two decimals already stand,
  // so nothing changes. In the list combo and the lookup, cutting never clears the client, while
  // Delete does.
  const TCase cases[] = {
      {"text: End, Backspace", text, "DOKU", textStart + std::vector{End, Back}, "1234", "1234"},
      {"text: Home, Delete", text, "DOKU", textStart + std::vector{Home, Del}, "2345", "2345"},
      {"text: Shift+Right twice, Delete", text, "DOKU",
       textStart + std::vector{Home} + Times(2, ShiftRight) + std::vector{Del}, "345", "345"},
      {"text: Shift+Left twice, typed over", text, "DOKU",
       textStart + Times(2, ShiftLeft) + std::vector{Typed("9")}, "1239", "1239"},
      {"text: Shift+Home, Delete", text, "DOKU", textStart + std::vector{ShiftHome, Del}, "", ""},
      {"text: Ctrl+A, Ctrl+C, End, Ctrl+V", text, "DOKU",
       textStart + std::vector{CtrlA, CtrlC, End, CtrlV}, "1234512345", "1234512345"},
      {"text: Ctrl+A, Ctrl+X", text, "DOKU", textStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"text: Ctrl+A, Ctrl+X, Ctrl+V", text, "DOKU", textStart + std::vector{CtrlA, CtrlX, CtrlV},
       "12345", "12345"},
      {"text: Enter", text, "DOKU", textStart + std::vector{enter}, "12345", "12345"},
      {"text: Esc", text, "DOKU", textStart + std::vector{esc}, "1", "1"},

      {"memo: End, Backspace", memo, "OSNOV", memoStart + std::vector{End, Back}, "Акт сверк",
       "Акт сверк"},
      {"memo: Home, Delete", memo, "OSNOV", memoStart + std::vector{Home, Del}, "кт сверки",
       "кт сверки"},
      {"memo: Shift+Left, typed over", memo, "OSNOV",
       memoStart + Times(6, ShiftLeft) + std::vector{Typed("приёма")}, "Акт приёма", "Акт приёма"},
      {"memo: Ctrl+A, Ctrl+C, End, Ctrl+V", memo, "OSNOV",
       memoStart + std::vector{CtrlA, CtrlC, End, Typed(" "), CtrlV}, "Акт сверки Акт сверки",
       "Акт сверки Акт сверки"},
      {"memo: Ctrl+A, Ctrl+X", memo, "OSNOV", memoStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"memo: Esc", memo, "OSNOV", memoStart + std::vector{esc}, "Договор поставки",
       "Договор поставки"},

      {"number: End, Backspace", number, "SUMMA", numberStart + std::vector{End, Back},
       "1\u00a0234,5", "1234,5"},
      {"number: Home, Delete", number, "SUMMA", numberStart + std::vector{Home, Del}, "234,56",
       "234,56"},
      {"number: Shift+Left twice, typed over", number, "SUMMA",
       numberStart + Times(2, ShiftLeft) + std::vector{Typed("78")}, "1\u00a0234,78", "1234,78"},
      {"number: Shift+End, Delete", number, "SUMMA",
       numberStart + std::vector{Home, Right, ShiftEnd, Del}, "1", "1"},
      {"number: Ctrl+A, Ctrl+C, Ctrl+A, Delete, Ctrl+V", number, "SUMMA",
       numberStart + std::vector{CtrlA, CtrlC, CtrlA, Del, CtrlV}, "1\u00a0234,56", "1234,56"},
      {"number: a third decimal typed", number, "SUMMA", numberStart + std::vector{Typed("7")},
       "1\u00a0234,56", "1234,56"},
      {"number: a third decimal pasted", number, "SUMMA",
       numberStart + std::vector{Home, ShiftRight, CtrlC, End, CtrlV}, "1\u00a0234,56", "1234,56"},
      {"number: Ctrl+A, Ctrl+X", number, "SUMMA", numberStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"number: Enter", number, "SUMMA", numberStart + std::vector{enter}, "1\u00a0234,56",
       "1234,56"},
      {"number: Esc", number, "SUMMA", numberStart + std::vector{esc}, "10\u00a0000,00", "10000"},

      {"date: typed", date, "DATA", dateStart, "10.05.2024", "10.05.2024"},
      {"date: End, Backspace", date, "DATA", dateStart + std::vector{End, Back}, "10.05.202 ",
       nullptr},
      {"date: Home, Delete", date, "DATA", dateStart + std::vector{Home, Del}, " 0.05.2024",
       nullptr},
      {"date: Shift+Right, typed over", date, "DATA",
       dateStart + std::vector{Home} + Times(2, ShiftRight) + std::vector{Typed("21")},
       "21.05.2024", "21.05.2024"},
      {"date: Ctrl+A, Ctrl+C, Ctrl+A, Delete, Ctrl+V", date, "DATA",
       dateStart + std::vector{CtrlA, CtrlC, CtrlA, Del, CtrlV}, "10.05.2024", "10.05.2024"},
      {"date: Ctrl+A, Ctrl+X", date, "DATA", dateStart + std::vector{CtrlA, CtrlX}, "  .  .    ",
       ""},
      {"date: Enter", date, "DATA", dateStart + std::vector{enter}, "10.05.2024", "10.05.2024"},
      {"date: Esc", date, "DATA", dateStart + std::vector{esc}, "15.01.2024", "15.01.2024"},

      {"editable combo: End, Backspace", operation, "OPERA",
       operationStart + std::vector{End, Back}, "Бартер 5", "Бартер 5"},
      {"editable combo: Home, Delete", operation, "OPERA", operationStart + std::vector{Home, Del},
       "артер 57", "артер 57"},
      {"editable combo: Shift+Left, typed over", operation, "OPERA",
       operationStart + std::vector{ShiftLeft, Typed("8")}, "Бартер 58", "Бартер 58"},
      {"editable combo: Ctrl+A, Ctrl+C, End, Ctrl+V", operation, "OPERA",
       operationStart + std::vector{CtrlA, CtrlC, End, CtrlV}, "Бартер 57Бартер 57",
       "Бартер 57Бартер 57"},
      {"editable combo: Ctrl+A, Ctrl+X", operation, "OPERA",
       operationStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"editable combo: typed beginning of an item",
       operation,
       "OPERA",
       {CtrlA, Typed("аре")},
       "АРЕНДА",
       "АРЕНДА"},
      {"editable combo: Esc", operation, "OPERA", operationStart + std::vector{esc}, "ПРОДАЖА",
       "ПРОДАЖА"},

      {"list combo: Home and End keep the client",
       client,
       "KLIEN",
       {Home, End},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"list combo: Backspace keeps the client",
       client,
       "KLIEN",
       {End, Back},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"list combo: Delete clears the client", client, "KLIEN", {Del}, "", ""},
      {"list combo: typed beginning of a client",
       client,
       "KLIEN",
       {Home, Typed("и")},
       "ИП Бетов Б.Б.",
       "БЕТА"},
      {"list combo: Ctrl+A, Ctrl+C, Delete, Ctrl+V",
       client,
       "KLIEN",
       {CtrlA, CtrlC, Del, CtrlV},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"list combo: Ctrl+X of a part keeps the client",
       client,
       "KLIEN",
       {End, ShiftLeft, ShiftLeft, CtrlX},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"list combo: Ctrl+A, Ctrl+X copies, keeps the client",
       client,
       "KLIEN",
       {CtrlA, CtrlX},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"list combo: Esc", client, "KLIEN", {Home, Typed("и"), esc}, "ООО \"Альфа\"", "АЛЬФА"},

      {"lookup: Home and End keep the client",
       lookup,
       "KLIEN",
       {Home, End},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"lookup: Backspace keeps the client",
       lookup,
       "KLIEN",
       {End, Back},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"lookup: Delete clears the client", lookup, "KLIEN", {CtrlA, Del}, "", ""},
      {"lookup: typed beginning of a client",
       lookup,
       "KLIEN",
       {Home, Typed("и")},
       "ИП Бетов Б.Б.",
       "БЕТА"},
      {"lookup: Ctrl+A, Ctrl+C, Delete, Ctrl+V",
       lookup,
       "KLIEN",
       {CtrlA, CtrlC, Del, CtrlV},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"lookup: Ctrl+X of a part keeps the client",
       lookup,
       "KLIEN",
       {End, ShiftLeft, ShiftLeft, CtrlX},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"lookup: Ctrl+A, Ctrl+X copies, keeps the client",
       lookup,
       "KLIEN",
       {CtrlA, CtrlX},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"lookup: Esc", lookup, "KLIEN", {Home, Typed("и"), esc}, "ООО \"Альфа\"", "АЛЬФА"},

      {"editable lookup: typed beginning of a client",
       typedLookup,
       "KLIEN",
       {CtrlA, Typed("ип")},
       "ИП Бетов Б.Б.",
       "БЕТА"},
      {"editable lookup: End, Backspace", typedLookup, "KLIEN", {End, Back}, "ООО \"Альфа", ""},
      {"editable lookup: Home, Delete", typedLookup, "KLIEN", {Home, Del}, "ОО \"Альфа\"", ""},
      {"editable lookup: Ctrl+A, Ctrl+C, Delete, Ctrl+V",
       typedLookup,
       "KLIEN",
       {CtrlA, CtrlC, Del, CtrlV},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"editable lookup: Ctrl+A, Ctrl+X", typedLookup, "KLIEN", {CtrlA, CtrlX}, "", ""},
      {"editable lookup: Esc",
       typedLookup,
       "KLIEN",
       {CtrlA, Typed("ип"), esc},
       "ООО \"Альфа\"",
       "АЛЬФА"},
  };
  // All cases run on one form and one open dataset, so each has to undo what the one before it
  // left behind.
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // Every case starts from the entry as it is stored.
    Other->SetFocus();
    // The focus is moved away before this, because leaving an editor puts its text into the field.
    // Cancelled first, the entry could take the old text again when the focus moved.
    Book->Cancel();
    Application->ProcessMessages();
    TCustomDBEditXo* editor = test.Editor(this);
    TabTo(editor);
    // Without the focus the keys would go to some other control and change it, so the whole test
    // stops here instead of going on to the next case.
    ASSERT_TRUE(editor->Focused());
    Give(test.Keys);
    // Taken before the Tab below, since leaving the editor hands the text over to the field.
    const AnsiString shown = editor->Text();
    EXPECT_EQ(AnsiToUtf8(shown), test.Shown);
    EXPECT_FALSE(HoldsControlCharacter(shown));
    // These are the dates with a blank left in them. Esc drops the text, so that the next case can
    // move the focus away, and the Tab and the field checks are skipped.
    if (!test.InField) {
      Give({esc, esc});
      continue;
    }
    UserKey(Qt::Key_Tab);
    EXPECT_FALSE(editor->Focused()) << "Tab did not leave the editor";
    // Nothing is posted in this loop: the value comes from the dataset's edit buffer, and the next
    // case cancels it.
    const AnsiString inField = Book->FieldByName(test.Field)->AsString();
    EXPECT_EQ(AnsiToUtf8(inField), test.InField);
    EXPECT_FALSE(HoldsControlCharacter(inField));
  }

  // What the editors took is what the entry stores once posted.
  Other->SetFocus();
  Book->Cancel();
  TabTo(Text);
  // "Д-7" loses its first letter to Home and Delete, "Н" typed there makes "Н-7", and Backspace at
  // the end followed by "8" makes "Н-8".
  Give({CtrlA, Typed("Д-7"), Home, Del, Typed("Н"), End, Back, Typed("8")});
  TabTo(Number);
  // Backspace takes the second decimal, so "15,55" is stored as 15,5.
  Give({CtrlA, Typed("15,55"), Back});
  TabTo(Date);
  Give({Home, Typed("03042024")});
  // On the way from Date this passes through Operation, which is left without a key given to it.
  TabTo(Client);
  // The letter is looked for among the names shown, not the codes. The code stored for the client
  // found is "ЁЛКА", which does not begin with the letter typed.
  Give({Home, Typed("а")});
  // The client reaches its field only when the combo box is left, so this Tab has to come before
  // Post.
  UserKey(Qt::Key_Tab);
  Book->Post();
  EXPECT_EQ(Stored("DOKU"), "Н-8"_a);
  EXPECT_EQ(Stored("SUMMA"), "15,5");
  EXPECT_EQ(Stored("DATA"), "03.04.2024");
  EXPECT_EQ(Stored("KLIEN"), "ЁЛКА"_a);
}

}  // namespace
