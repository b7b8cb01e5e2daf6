// The editing keys in the data grid's cell editor, on every kind of column
// of the ledger's book, and in the grid's filter row, given through the X
// server as a user gives them: Delete and Backspace, Home and End, Shift
// with the arrows, Ctrl+A/C/X/V, Enter and Esc. Keys whose text is a
// control character (Delete gives "\x7f", Ctrl+A "\x01") edit the text and
// are never entered; what the editor shows is what the record stores.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/dataset/pTRMDataSet.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoFilterEdit.h"
#include "grid/grid/DBGridXoInplaceEdit.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Forms.h"
#include "tests/app/EditingKeys.h"
#include "tests/support/LedgerDatabase.h"
#include "tests/support/OnScreen.h"

namespace {

// The book of 2024 in a grid, one column of each kind: a text, an amount, a
// date, a pick list of free texts, a pick list that shows the clients'
// names and stores their codes, a lookup of the client's name, and the
// entry's basis wrapped over the rows' two lines. Entry 2001 comes first:
// "1", 10000,00, 15.01.2024, "Договор поставки", client АЛЬФА.
class GridEditorKeysTest : public testing::Test {
 protected:
  // The values are the columns' positions in the grid, in the order SetUp adds them. They serve as
  // the selected index and as the index into the list of stored fields, so a new column needs its
  // place in all three.
  enum TColumnKind { ckText, ckNumber, ckDate, ckPickList, ckKeyedPickList, ckLookup, ckWordWrap };

  static void SetUpTestSuite() { Ledger = new LedgerDatabase(); }
  static void TearDownTestSuite() {
    delete Ledger;
    Ledger = nullptr;
  }

  // Builds the form, the clients, the book and the grid afresh for each test. The form owns all of
  // them, so deleting it in TearDown frees the rest.
  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(760, 300);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-12);
    Clients = new TpTRMDataSet(Form);
    Clients->SetDatabase(Ledger->Database());
    Clients->SetTransaction(Ledger->ReadTransaction());
    Clients->SelectSQL()->SetText("select KLIEN, NAMEP from S_KLIEN order by NMR");
    Clients->Open();
    Book = new TpTRMDataSet(Form);
    Book->SetDatabase(Ledger->Database());
    // Reads and writes go through one transaction, so the book sees what was posted without a
    // commit, and TearDown can roll it all back.
    Book->SetTransaction(Ledger->WriteTransaction());
    Book->SetUpdateTransaction(Ledger->WriteTransaction());
    Book->SelectSQL()->SetText(
        "select NMR, DOKU, DATA, SUMMA, OSNOV, KLIEN from ORVEK where GOD_NMR = 1002 order by NMR");
    Book->UpdateSQL()->SetText(
        "update ORVEK set DOKU = :DOKU, DATA = :DATA, SUMMA = :SUMMA, OSNOV = :OSNOV, "
        "KLIEN = :KLIEN where NMR = :NMR");
    Book->RefreshSQL()->SetText(
        "select NMR, DOKU, DATA, SUMMA, OSNOV, KLIEN from ORVEK where NMR = :NMR");
    // Preparing the query fills FieldDefs without opening the dataset. The fields are created from
    // them by hand because the lookup field is added as well, and a dataset that already has
    // fields creates none of its own on opening.
    Book->Prepare();
    for (Integer i = 0; i < Book->FieldDefs()->Count(); ++i)
      Book->FieldDefs()->Items(i)->CreateField(Book);
    // The client's name is not selected by the book's query: the field finds the client whose
    // KLIEN equals the entry's and shows its NAMEP. An edit of this column therefore ends up in
    // KLIEN.
    auto* clientName = new TStringField(Book);
    clientName->SetFieldName("CLIENT");
    clientName->SetSize(90);
    clientName->SetFieldKind(fkLookup);
    clientName->SetKeyFields("KLIEN");
    clientName->SetLookupDataSet(Clients);
    clientName->SetLookupKeyFields("KLIEN");
    clientName->SetLookupResultField("NAMEP");
    clientName->SetDataSet(Book);
    Book->Open();
    Source = new TDataSource(Form);
    Source->SetDataSet(Book);

    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 740, 200);
    Grid->SetDataSource(Source);
    Grid->SetRowLines(2);
    // String columns wrap in rows of two lines unless told otherwise.
    AddColumn("DOKU", 70)->SetWordWrap(false);
    AddColumn("SUMMA", 90);
    AddColumn("DATA", 90);
    TColumnXo* basis = AddColumn("OSNOV", 120);
    basis->SetWordWrap(false);
    for (const AnsiString& item : {"Договор поставки"_a, "Акт сверки"_a, "Счёт"_a})
      basis->PickList()->Add(item);
    TColumnXo* client = AddColumn("KLIEN", 110);
    client->SetWordWrap(false);
    // Names and codes are added in pairs, so that item i of the key list is the code of item i of
    // the pick list. One list out of step would store another client's code.
    for (Clients->First(); !Clients->Eof(); Clients->Next()) {
      client->PickList()->Add(Clients->FieldByName("NAMEP")->AsString());
      client->KeyList()->Add(Clients->FieldByName("KLIEN")->AsString());
    }
    Clients->First();
    AddColumn("CLIENT", 110)->SetWordWrap(false);
    AddColumn("OSNOV", 120)->SetWordWrap(true);
    // Errors raised while keys are handled end up here, not in a caught exception, so they are
    // collected for the test to check.
    Application->OnException = [this](TObject*, Exception* e) {
      Errors.push_back(AnsiToUtf8(e->Message()));
    };
    Form->Show();
    Grid->SetFocus();
    // Lets the window appear and take the focus before any key is sent to it.
    Application->ProcessMessages();
  }

  // The handler holds this fixture and is taken off first. The form goes before the rollback, so
  // no dataset is still open on the write transaction when it ends.
  void TearDown() override {
    Application->OnException = nullptr;
    delete Form;
    Ledger->RollBackWrites();
  }

  TColumnXo* AddColumn(const char* field, Integer width) {
    TColumnXo* column = Grid->Columns()->Add();
    column->SetFieldName(field);
    column->SetWidth(width);
    return column;
  }
  // Null while the grid has no cell editor or has one of another class, so the tests assert it
  // before they use it.
  TDBGridInplaceEdit* Editor() const {
    return dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
  }
  // Entry 2001 as the fixture has it, read again, its cell of the column
  // current.
  void StartOnTheFirstEntry(Integer column) {
    // Resets every column that a case may change, so each case starts from the same entry whatever
    // the one before it posted. The datasets know nothing of this update, which is why the book is
    // closed and opened again; opening puts it on entry 2001, the first by NMR.
    Ledger
        ->Query(
            "update ORVEK set DOKU = '1', DATA = '2024-01-15', SUMMA = 10000, "
            "OSNOV = 'Договор поставки', KLIEN = 'АЛЬФА' where NMR = 2001"_a)
        ->ExecQuery();
    Book->Close();
    Book->Open();
    Grid->SetFocus();
    Grid->SetSelectedIndex(column);
    Application->ProcessMessages();
  }
  // Asks the table itself and not the book's buffer, so the answer shows what posting has really
  // written.
  AnsiString Stored(const char* field) {
    auto query = Ledger->Query("select " + AnsiString(field) + " from ORVEK where NMR = 2001");
    query->ExecQuery();
    return query->FieldByName(field)->AsString();
  }

  static LedgerDatabase* Ledger;
  // The form owns the objects below, so none of them is deleted by itself.
  TForm* Form = nullptr;
  TpTRMDataSet* Clients = nullptr;
  TpTRMDataSet* Book = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;
  std::vector<std::string> Errors;
};
LedgerDatabase* GridEditorKeysTest::Ledger = nullptr;

const TKey F2{Qt::Key_F2};
const TKey Enter{Qt::Key_Return};
const TKey Esc{Qt::Key_Escape};
const TKey Down{Qt::Key_Down};
const TKey Tab{Qt::Key_Tab};

// Each case opens the editor with F2, gives its keys, compares the text shown, then leaves the
// entry with Down and compares what the table holds. The two expected texts can differ: an amount
// restored by Esc shows as "10000,00" and is stored as "10000", a client shows a name and stores a
// code.
TEST_F(GridEditorKeysTest, EditingKeysInTheCellEditorOfEveryKindOfColumn) {
  struct TCase {
    std::string Name;
    TColumnKind Column;
    std::vector<TKey> Keys;  // after F2 on the cell
    const char* Shown;       // UTF-8
    // The column's field as stored once Down has posted the entry (UTF-8);
    // nullptr for a text the field refuses, which Esc then drops.
    const char* Stored;
  };
  // Every start selects the whole text and types over it, so the result does not depend on what
  // the cell held or on where F2 put the caret.
  const std::vector<TKey> textStart{CtrlA, Typed("12345")};
  const std::vector<TKey> numberStart{CtrlA, Typed("1234,56")};
  const std::vector<TKey> dateStart{CtrlA, Typed("10.05.2024")};
  const std::vector<TKey> basisStart{CtrlA, Typed("Бартер 57")};
  const std::vector<TKey> wrapStart{CtrlA, Typed("Акт приёма")};
  // The keys after the start are what each case is about. From "12345", Home and two Shift+Right
  // select "12", and Delete leaves "345"; two Shift+Left at the end select "45", and typing 9
  // gives "1239". Cut dates such as "10.05.202" are refused by the field and so have no stored
  // text.
  std::vector<TCase> cases = {
      {"text: End, Backspace", ckText, textStart + std::vector{End, Back}, "1234", "1234"},
      {"text: Home, Delete", ckText, textStart + std::vector{Home, Del}, "2345", "2345"},
      {"text: Shift+Right twice, Delete", ckText,
       textStart + std::vector{Home} + Times(2, ShiftRight) + std::vector{Del}, "345", "345"},
      {"text: Shift+Left twice, typed over", ckText,
       textStart + Times(2, ShiftLeft) + std::vector{Typed("9")}, "1239", "1239"},
      {"text: Shift+Home, Delete", ckText, textStart + std::vector{ShiftHome, Del}, "", ""},
      {"text: Ctrl+A, Ctrl+C, End, Ctrl+V", ckText,
       textStart + std::vector{CtrlA, CtrlC, End, CtrlV}, "1234512345", "1234512345"},
      {"text: Ctrl+A, Ctrl+X", ckText, textStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"text: Ctrl+A, Ctrl+X, Ctrl+V", ckText, textStart + std::vector{CtrlA, CtrlX, CtrlV},
       "12345", "12345"},
      {"text: Enter", ckText, textStart + std::vector{Enter}, "12345", "12345"},
      {"text: Esc restores the cell", ckText, textStart + std::vector{Esc}, "1", "1"},
      {"text: Esc twice drops the edit", ckText, textStart + std::vector{Esc, Esc}, "1", "1"},

      {"number: End, Backspace", ckNumber, numberStart + std::vector{End, Back}, "1234,5",
       "1234,5"},
      {"number: Home, Delete", ckNumber, numberStart + std::vector{Home, Del}, "234,56", "234,56"},
      {"number: Shift+Left twice, typed over", ckNumber,
       numberStart + Times(2, ShiftLeft) + std::vector{Typed("78")}, "1234,78", "1234,78"},
      {"number: Ctrl+A, Ctrl+C, Ctrl+A, Delete, Ctrl+V", ckNumber,
       numberStart + std::vector{CtrlA, CtrlC, CtrlA, Del, CtrlV}, "1234,56", "1234,56"},
      {"number: Ctrl+A, Ctrl+X", ckNumber, numberStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"number: Enter", ckNumber, numberStart + std::vector{Enter}, "1234,56", "1234,56"},
      {"number: Esc restores the cell", ckNumber, numberStart + std::vector{Esc}, "10000,00",
       "10000"},

      {"date: typed", ckDate, dateStart, "10.05.2024", "10.05.2024"},
      {"date: End, Backspace", ckDate, dateStart + std::vector{End, Back}, "10.05.202", nullptr},
      {"date: Home, Delete", ckDate, dateStart + std::vector{Home, Del}, "0.05.2024", nullptr},
      {"date: Shift+Right twice, typed over", ckDate,
       dateStart + std::vector{Home} + Times(2, ShiftRight) + std::vector{Typed("21")},
       "21.05.2024", "21.05.2024"},
      {"date: Ctrl+A, Ctrl+C, Ctrl+A, Delete, Ctrl+V", ckDate,
       dateStart + std::vector{CtrlA, CtrlC, CtrlA, Del, CtrlV}, "10.05.2024", "10.05.2024"},
      {"date: Ctrl+A, Ctrl+X", ckDate, dateStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"date: Enter", ckDate, dateStart + std::vector{Enter}, "10.05.2024", "10.05.2024"},
      {"date: Esc restores the cell", ckDate, dateStart + std::vector{Esc}, "15.01.2024",
       "15.01.2024"},

      {"pick list: End, Backspace", ckPickList, basisStart + std::vector{End, Back}, "Бартер 5",
       "Бартер 5"},
      {"pick list: Home, Delete", ckPickList, basisStart + std::vector{Home, Del}, "артер 57",
       "артер 57"},
      {"pick list: Shift+Left, typed over", ckPickList,
       basisStart + std::vector{ShiftLeft, Typed("8")}, "Бартер 58", "Бартер 58"},
      {"pick list: Ctrl+A, Ctrl+X", ckPickList, basisStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"pick list: typed beginning of an item",
       ckPickList,
       {CtrlA, Typed("акт")},
       "Акт сверки",
       "Акт сверки"},
      {"pick list: Esc restores the cell", ckPickList, basisStart + std::vector{Esc},
       "Договор поставки", "Договор поставки"},

      {"word wrap: End, Backspace", ckWordWrap, wrapStart + std::vector{End, Back}, "Акт приём",
       "Акт приём"},
      {"word wrap: Home, Delete", ckWordWrap, wrapStart + std::vector{Home, Del}, "кт приёма",
       "кт приёма"},
      {"word wrap: Shift+Left, typed over", ckWordWrap,
       wrapStart + Times(6, ShiftLeft) + std::vector{Typed("сверки")}, "Акт сверки", "Акт сверки"},
      {"word wrap: Ctrl+A, Ctrl+C, End, Ctrl+V", ckWordWrap,
       wrapStart + std::vector{CtrlA, CtrlC, End, Typed(" "), CtrlV}, "Акт приёма Акт приёма",
       "Акт приёма Акт приёма"},
      {"word wrap: Ctrl+A, Ctrl+X", ckWordWrap, wrapStart + std::vector{CtrlA, CtrlX}, "", ""},
      {"word wrap: Enter", ckWordWrap, wrapStart + std::vector{Enter}, "Акт приёма", "Акт приёма"},
      {"word wrap: Esc restores the cell", ckWordWrap, wrapStart + std::vector{Esc},
       "Договор поставки", "Договор поставки"},
  };
  // The client's name shown, its key stored: the same in a keyed pick list
  // and a lookup column.
  struct TClientCase {
    const char* Name;
    std::vector<TKey> Keys;
    const char* Shown;
    const char* Stored;
  };
  // The text in these columns has to name a client. A typed beginning is completed regardless of
  // case, "и" giving "ИП Бетов Б.Б." and the code БЕТА, while Backspace or cutting a part leaves
  // the client as it was. Only removing the whole text clears it, and pasting the full name back
  // finds the client again.
  const TClientCase clientCases[] = {
      {"Home and End keep the client", {Home, End}, "ООО \"Альфа\"", "АЛЬФА"},
      {"Backspace keeps the client", {End, Back}, "ООО \"Альфа\"", "АЛЬФА"},
      {"Delete clears the client", {CtrlA, Del}, "", ""},
      {"typed beginning of a client", {CtrlA, Typed("и")}, "ИП Бетов Б.Б.", "БЕТА"},
      {"Ctrl+A, Ctrl+C, Delete, Ctrl+V", {CtrlA, CtrlC, Del, CtrlV}, "ООО \"Альфа\"", "АЛЬФА"},
      {"Home, Shift+End, typed over", {Home, ShiftEnd, Typed("а")}, "АО \"Ёлка\"", "ЁЛКА"},
      {"Ctrl+X of a part keeps the client",
       {End, ShiftLeft, ShiftLeft, CtrlX},
       "ООО \"Альфа\"",
       "АЛЬФА"},
      {"Ctrl+A, Ctrl+X clears the client", {CtrlA, CtrlX}, "", ""},
      {"Enter", {CtrlA, Typed("а"), Enter}, "АО \"Ёлка\"", "ЁЛКА"},
      {"Esc restores the cell", {CtrlA, Typed("и"), Esc}, "ООО \"Альфа\"", "АЛЬФА"},
  };
  // Runs every client case twice, once for the keyed pick list and once for the lookup, since both
  // must behave alike; the label tells them apart in a failure.
  for (const auto& [kind, label] :
       {std::pair{ckKeyedPickList, "keyed pick list: "}, std::pair{ckLookup, "lookup: "}})
    for (const TClientCase& c : clientCases)
      cases.push_back({label + std::string(c.Name), kind, c.Keys, c.Shown, c.Stored});
  // The table's field behind each column, indexed by TColumnKind. KLIEN stands twice because the
  // lookup column stores the client's code as well, and OSNOV twice because the pick list and the
  // wrapped column edit the same text.
  const char* fields[] = {"DOKU", "SUMMA", "DATA", "OSNOV", "KLIEN", "KLIEN", "OSNOV"};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    StartOnTheFirstEntry(test.Column);
    Give({F2});
    ASSERT_TRUE(Editor());
    // An editor that exists but is not visible would still take the keys, so its presence on the
    // screen is checked separately.
    ASSERT_TRUE(ShownOnScreen(Editor(), "the editor F2 opened"));
    Give(test.Keys);
    // Taken before Down, which leaves the cell and ends this editing.
    const AnsiString shown = Editor()->Text();
    EXPECT_EQ(AnsiToUtf8(shown), test.Shown);
    EXPECT_FALSE(HoldsControlCharacter(shown));
    if (!test.Stored) {
      // The first Esc restores the cell's text, the second drops the edit of the entry. Without
      // them the refused date would still be pending when the next case closes the book.
      Give({Esc, Esc});
      continue;
    }
    // Up and Down move the caret in a wrapped text: Tab leaves it first.
    if (test.Column == ckWordWrap)
      Give({Tab});
    // Moving to the next entry posts the current one. If the post failed, the book would stay in
    // its editing state and the check below would say so.
    Give({Down});
    EXPECT_EQ(Book->State(), dsBrowse) << "Down did not post the entry";
    EXPECT_EQ(AnsiToUtf8(Stored(fields[test.Column])), test.Stored);
    // The message after the check is built only when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    // Emptied so that one case's error does not fail all the cases after it.
    Errors.clear();
  }
}

TEST_F(GridEditorKeysTest, EditingKeysInTheFilterRow) {
  Integer applied = 0;
  // The handler only counts, which lets each case check that Enter applied the filter exactly
  // once.
  Grid->OnApplyFilter = [&](TObject*) { ++applied; };
  Grid->STFilter()->SetVisible(true);
  Application->ProcessMessages();
  struct TCase {
    const char* Name;
    TColumnKind Column;
    std::vector<TKey> Keys;  // after a click on the filter cell
    const char* Shown;       // UTF-8
  };
  // Home and End at the ends of the text go to the first and the last
  // filter cell: the cases reach the ends from inside.
  const std::vector<TKey> start{CtrlA, Del, Typed("12345")};
  const std::vector<TKey> amountStart{CtrlA, Del, Typed(">= 1000,5")};
  const std::vector<TKey> dateStart{CtrlA, Del, Typed("15.01.2024")};
  // The caret starts behind the typed text. Left puts it between 4 and 5 of "12345", from where
  // Shift+Home and Delete leave "5", and Shift+End and Delete leave "1234". After Ctrl+A, Right
  // drops the selection and puts the caret at the end, so the paste doubles the text instead of
  // replacing it.
  const TCase cases[] = {
      {"text: Backspace", ckText, start + std::vector{Back}, "1234"},
      {"text: Left, Home, Delete", ckText, start + std::vector{Left, Home, Del}, "2345"},
      {"text: Shift+Left twice, Delete", ckText, start + Times(2, ShiftLeft) + std::vector{Del},
       "123"},
      {"text: Shift+Left twice, typed over", ckText,
       start + Times(2, ShiftLeft) + std::vector{Typed("9")}, "1239"},
      {"text: Left, Shift+Home, Delete", ckText, start + std::vector{Left, ShiftHome, Del}, "5"},
      {"text: Left, Shift+End, Delete", ckText, start + std::vector{Left, ShiftEnd, Del}, "1234"},
      {"text: Ctrl+A, Ctrl+C, Right, Ctrl+V", ckText,
       start + std::vector{CtrlA, CtrlC, Right, CtrlV}, "1234512345"},
      {"text: Ctrl+A, Ctrl+X", ckText, start + std::vector{CtrlA, CtrlX}, ""},
      {"text: Ctrl+A, Ctrl+X, Ctrl+V", ckText, start + std::vector{CtrlA, CtrlX, CtrlV}, "12345"},
      {"text: Cyrillic typed over", ckText, start + std::vector{CtrlA, Typed("Счёт")}, "Счёт"},
      {"amount: Backspace", ckNumber, amountStart + std::vector{Back}, ">= 1000,"},
      {"amount: Left, Home, Delete", ckNumber, amountStart + std::vector{Left, Home, Del},
       "= 1000,5"},
      {"amount: Shift+Left, typed over", ckNumber,
       amountStart + std::vector{ShiftLeft, Typed("25")}, ">= 1000,25"},
      {"date: Backspace", ckDate, dateStart + std::vector{Back}, "15.01.202"},
      {"date: Left, Home, Delete", ckDate, dateStart + std::vector{Left, Home, Del}, "5.01.2024"},
      {"date: Shift+Left twice, typed over", ckDate,
       dateStart + Times(2, ShiftLeft) + std::vector{Typed("23")}, "15.01.2023"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // The grid's cells count the indicator column, hence the 1 added to the column's index. The
    // filter row lies directly above the first row of data.
    const TRect cell = Grid->CellRect(test.Column + 1, Grid->GetTopDataOffset() - 1);
    UserClick(Grid, cell.Left + 5, (cell.Top + cell.Bottom) / 2);
    ASSERT_TRUE(Grid->FilterEditMode()) << "the click did not start the filter's editing";
    // Makes sure the click reached the intended cell; it is checked again after the keys, because
    // arrows, Home and End can move to another filter cell.
    ASSERT_EQ(Grid->FilterCol(), test.Column);
    TInplaceFilterEditXo* editor = Grid->FilterEditor();
    Give(test.Keys);
    ASSERT_EQ(Grid->FilterCol(), test.Column) << "the keys left the filter cell";
    const AnsiString shown = editor->Text();
    EXPECT_EQ(AnsiToUtf8(shown), test.Shown);
    EXPECT_FALSE(HoldsControlCharacter(shown));
    // Enter applies the condition as shown.
    const Integer before = applied;
    Give({Enter});
    EXPECT_EQ(applied, before + 1);
    // Read from the column and not from the editor: it is the condition the filter keeps, and it
    // must match the text that was shown.
    const AnsiString condition = (*Grid->Columns())[test.Column]->STFilter()->FilterText();
    EXPECT_EQ(AnsiToUtf8(condition), test.Shown);
    EXPECT_FALSE(HoldsControlCharacter(condition));
  }
  // Esc leaves the filter row; the conditions in force stay.
  Give({Esc});
  EXPECT_EQ(AnsiToUtf8((*Grid->Columns())[ckNumber]->STFilter()->FilterText()), ">= 1000,25");
  EXPECT_EQ(AnsiToUtf8((*Grid->Columns())[ckDate]->STFilter()->FilterText()), "15.01.2023");
}

// The user types into a cell and the grid is laid out anew before the entry
// is posted: its form resized (the window manager maximising it, or its size
// set by the program), or the cell's column widened by a drag of its
// title's border. The editor follows the cell and keeps what was typed,
// which posting then stores.
TEST_F(GridEditorKeysTest, TypingInACellOutlivesAResizeOfTheForm) {
  // The grid fills the form, so each change of the form's size also lays out the grid anew.
  Grid->SetAlign(alClient);
  enum TChange { chFormSize, chMaximised, chColumnDragged };
  // Width and Height matter only for chFormSize; the other changes leave them at 0 and do not read
  // them.
  const struct {
    const char* Name;
    bool AutoFit;
    TChange Change;
    Integer Width = 0;
    Integer Height = 0;
  } cases[] = {
      {"wider", false, chFormSize, 900, 300},
      {"lower, fewer rows", false, chFormSize, 760, 120},
      {"the column widened", false, chColumnDragged},
      {"wider, the columns fitted to the width", true, chFormSize, 900, 300},
      {"narrower, the columns fitted to the width", true, chFormSize, 600, 260},
      {"the column widened, the columns fitted to the width", true, chColumnDragged},
      // Last: openbox on the test server at times keeps the input focus
      // from a form maximised a second time after it was restored.
      {"maximised, the columns fitted to the width", true, chMaximised},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    // Each case begins from the same window, whatever size the last one left. The window manager
    // may answer later, so the test waits until the grid really has 760 by 300 before it types.
    Form->SetWindowState(wsNormal);
    Form->SetClientSize(760, 300);
    Grid->SetAutoFitColWidths(test.AutoFit);
    ASSERT_TRUE(WaitUntil("the form at its first size",
                          [&] { return Grid->Width() == 760 && Grid->Height() == 300; }));
    StartOnTheFirstEntry(ckText);
    // The text is left unposted on purpose: at this moment it exists only in the editor, and a
    // layout that rebuilt the editor from the record would lose it.
    Give({F2, CtrlA, Typed("Н-8")});
    ASSERT_TRUE(Editor());
    ASSERT_TRUE(ShownOnScreen(Editor(), "the editor with the typed text"));
    switch (test.Change) {
      case chFormSize:
        Form->SetClientSize(test.Width, test.Height);
        ASSERT_TRUE(WaitUntil("the grid to take the form's new size", [&] {
          return Grid->Width() == test.Width && Grid->Height() == test.Height;
        }));
        break;
      case chMaximised:
        Form->SetWindowState(wsMaximized);
        // Both limits lie above every size the cases set themselves, 900 by 300 being the largest,
        // so passing them shows that the form was really maximised.
        ASSERT_TRUE(WaitUntil("the window manager to maximise the form",
                              [&] { return Grid->Width() > 1000 && Grid->Height() > 600; }));
        break;
      case chColumnDragged: {
        const Integer col = Grid->Col();
        const TRect title = Grid->CellRect(col, 0);
        const Integer before = Grid->ColWidths(col);
        // Cell rectangles are relative to the grid's client area, while the drag takes positions
        // in the widget, so the client area's origin is added.
        const QPoint origin = Grid->Handle()->ClientRectInWidget().topLeft();
        // Presses one pixel inside the title's right border and moves 40 pixels to the right. The
        // check asks for more than 20 pixels of growth, so the width need not follow the drag
        // exactly.
        SystemDrag(Grid->Handle(), origin + QPoint(title.Right - 1, title.Top + 5),
                   origin + QPoint(title.Right + 39, title.Top + 5),
                   [] { Application->ProcessMessages(); });
        ASSERT_GT(Grid->ColWidths(col), before + 20) << "the drag did not widen the column";
        break;
      }
    }
    Application->ProcessMessages();
    ASSERT_TRUE(Editor());
    ASSERT_TRUE(ShownOnScreen(Editor(), "the editor in the new layout"));
    EXPECT_EQ(AnsiToUtf8(Editor()->Text()), "Н-8") << "the typed text was lost";
    // Both rectangles are read after the layout has settled. The editor may stand out of its cell
    // by one pixel on each side.
    const TRect cellRect = Grid->CellRect(Grid->Col(), Grid->Row());
    const TRect editorRect = Editor()->BoundsRect();
    EXPECT_TRUE(editorRect.Left >= cellRect.Left - 1 && editorRect.Right <= cellRect.Right + 1 &&
                editorRect.Top >= cellRect.Top - 1 && editorRect.Bottom <= cellRect.Bottom + 1)
        << "the editor is off its cell";
    // An editor that stayed narrow would still lie inside a widened cell and pass the check above.
    // With this one a cell 110 wide needs an editor of at least 106, so one left at 70 fails.
    EXPECT_GE(editorRect.Right - editorRect.Left, cellRect.Right - cellRect.Left - 4)
        << "the editor kept the width of the cell before";
    // Shows that the editor still takes keys in the new layout: the 9 goes behind the "Н-8" typed
    // before the change, and Down posts both parts as "Н-89".
    Give({End, Typed("9"), Down});
    EXPECT_EQ(Book->State(), dsBrowse);
    EXPECT_EQ(AnsiToUtf8(Stored("DOKU")), "Н-89");
  }
  Form->SetWindowState(wsNormal);
}

}  // namespace
