// Typing into the data grid's cells over a table of the database, through
// connections in each character set: a Cyrillic text stops at the column's
// size, a number takes '.' as the decimal comma, a date is typed as
// dd.mm.yyyy and a BOOLEAN column is a check box that Space flips.
#include <gtest/gtest.h>

#include "db/client/TRMQuery.h"
#include "db/dataset/pTRMDataSet.h"
#include "grid/grid/DBGridXo.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// MARK is char(3), so the one-letter marks are stored padded with spaces. Record 1 starts with
// PAID false, which lets a single flip show up as true.
const char* kItemsSchema =
    "create table ITEMS (ID integer not null primary key, NAME varchar(10), DT date,"
    " SUMMA numeric(15,2), PAID boolean);\n"
    "insert into ITEMS values (1, 'Rent', '2026-03-14', 10, false);\n"
    "insert into ITEMS values (2, 'Phone', '2026-03-15', 20, true);\n"
    "create table MARKS (ID integer not null primary key, MARK char(3));\n"
    "insert into MARKS values (1, 'Y');\n"
    "insert into MARKS values (2, 'B');\n";

// The database file is created once for the suite, while each test opens its own connection in the
// character set GetParam() names. Edits and the checks on them share one transaction that TearDown
// rolls back, so the next run finds the rows as kItemsSchema left them.
class DBGridDatabaseEditTest : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("items.fdb", kItemsSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  void SetUp() override {
    OpenTestConnection(Database, file, GetParam());
    Transaction.SetDefaultDatabase(&Database);
    Transaction.StartTransaction();
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(460, 200);
    Items = new TpTRMDataSet(Form);
    Items->SetName("items");
    Items->SetDatabase(&Database);
    Items->SetTransaction(&Transaction);
    Items->SelectSQL()->SetText("select ID, NAME, DT, SUMMA, PAID from ITEMS order by ID");
    // The parameters carry the field names, and ID in the where clause confines the update to the
    // edited record.
    Items->UpdateSQL()->SetText(
        "update ITEMS set NAME = :NAME, DT = :DT, SUMMA = :SUMMA, PAID = :PAID where ID = :ID");
    Items->RefreshSQL()->SetText("select ID, NAME, DT, SUMMA, PAID from ITEMS where ID = :ID");
    Items->Open();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Items);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 440, 180);
    Grid->SetDataSource(source);
    Grid->FieldColumns("PAID")->SetCheckboxes(true);
    Form->Show();
    // Keys are sent to whatever GetFocus() returns, so the grid must hold the focus before a test
    // types anything.
    Grid->SetFocus();
    Application->ProcessMessages();
    ResetKeyboardState();
  }
  void TearDown() override {
    ResetKeyboardState();
    // The form owns the datasets, so they go while the transaction and connection they use still
    // exist; only then is the work rolled back and the connection closed.
    delete Form;
    Transaction.RollBack();
    Database.Close();
  }
  // GetFocus() is asked again for each character, so once the editor opens and takes the focus,
  // the rest of the text goes to it. The key code comes from the upper-case letter, the text from
  // the letter as typed.
  void Type(const char* utf8) {
    for (QChar ch : QString::fromUtf8(utf8))
      RealKey(GetFocus(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  }
  // Runs in the dataset's own transaction and therefore sees posted changes that are not
  // committed. The result is the shared Query member: another call replaces it, and the caller
  // closes it.
  TTRMQuery* Stored(const char* sql) {
    Query.SetDatabase(&Database);
    Query.SetTransaction(&Transaction);
    Query.SetSQLText(sql);
    Query.ExecQuery();
    return &Query;
  }

  static TestDatabase* files;
  static std::string file;
  TTRMDatabase Database;
  TTRMTransaction Transaction;
  TTRMQuery Query;
  TForm* Form = nullptr;
  TpTRMDataSet* Items = nullptr;
  TDBGridXo* Grid = nullptr;
};

TestDatabase* DBGridDatabaseEditTest::files = nullptr;
std::string DBGridDatabaseEditTest::file;

TEST_P(DBGridDatabaseEditTest, TypedValuesReachTheTable) {
  // Typed over each cell in turn, Tab to the next: NAME, DT, SUMMA, PAID.
  Grid->SetSelectedIndex(Grid->FieldColumns("NAME")->Index());
  // Twelve letters are typed and ten stay. In UTF-8 those ten take 20 bytes, so the limit has to
  // count characters, not bytes.
  Type("абвгдеёжзийк");
  ASSERT_TRUE(Grid->InplaceEditor());
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "абвгдеёжзи"_a) << "ten letters of varchar(10)";
  PressKey(VK_TAB);
  Type("01.02.2026");
  PressKey(VK_TAB);
  Type("12.5");
  EXPECT_EQ(Grid->InplaceEditor()->Text(), "12,5");
  PressKey(VK_TAB);
  ASSERT_EQ(Grid->SelectedIndex(), Grid->FieldColumns("PAID")->Index());
  RealKey(GetFocus(), Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_FALSE(Grid->EditorMode()) << "Space flips the box without the editor";
  // Leaving the record posts it; the state is checked first because the query below can only find
  // values that were posted.
  PressKey(VK_DOWN);
  ASSERT_EQ(Items->State(), dsBrowse);
  TTRMQuery* row = Stored("select NAME, DT, SUMMA, PAID from ITEMS where ID = 1");
  EXPECT_EQ(row->Fields(0)->AsString(), "абвгдеёжзи"_a);
  EXPECT_EQ(row->Fields(1)->AsDateTime(), EncodeDate(2026, 2, 1));
  EXPECT_DOUBLE_EQ(row->Fields(2)->AsFloat(), 12.5);
  EXPECT_TRUE(row->Fields(3)->AsBoolean());
  Query.Close();
}

// Over a fixed-width CHAR column the pick and key lists find the stored
// value, for the shown text and for stepping to the next value.
TEST_P(DBGridDatabaseEditTest, StepsThroughListsOverAFixedWidthColumn) {
  auto* marks = new TpTRMDataSet(Form);
  marks->SetDatabase(&Database);
  marks->SetTransaction(&Transaction);
  marks->SelectSQL()->SetText("select ID, MARK from MARKS order by ID");
  marks->UpdateSQL()->SetText("update MARKS set MARK = :MARK where ID = :ID");
  marks->Open();
  // The grid has no columns of its own, so they follow the dataset's fields; the MARK column can
  // be looked up only after this switch.
  Grid->DataSource()->SetDataSet(marks);
  TColumnXo* mark = Grid->FieldColumns("MARK");
  ASSERT_NE(mark, nullptr);
  TField* field = marks->FieldByName("MARK");
  struct Case {
    const char* Name;
    Integer Id;
    std::vector<AnsiString> Keys, Picks;
    long double Increment;
    AnsiString Stored, Shown;
  };
  // Without keys the picks are the stored values: from Y in U, Y, N a step of -1 gives U. With
  // keys the stored value is the key and the pick at the same index is shown: B is index 1, a step
  // of 1 gives C and shows the third pick.
  const Case cases[] = {
      {"pick list forward", 1, {}, {"Y", "N", "U"}, 1, "N", "N"},
      {"pick list backward", 1, {}, {"U", "Y", "N"}, -1, "U", "U"},
      {"keyed forward", 2, {"A", "B", "C"}, {"Альфа"_a, "Бета"_a, "Гамма"_a}, 1, "C", "Гамма"_a},
      {"keyed backward", 2, {"A", "B", "C"}, {"Альфа"_a, "Бета"_a, "Гамма"_a}, -1, "A", "Альфа"_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The column is reused by each case, and keys left from an earlier one would change how the
    // picks are read.
    mark->KeyList()->Clear();
    mark->PickList()->Clear();
    for (const AnsiString& key : c.Keys)
      mark->KeyList()->Add(key);
    for (const AnsiString& pick : c.Picks)
      mark->PickList()->Add(pick);
    ASSERT_TRUE(marks->Locate("ID", Variant(c.Id), {}));
    mark->SetNextFieldValue(c.Increment);
    // Trimmed because a char(3) value may come back padded to three characters.
    EXPECT_EQ(TrimRight(field->AsString()), c.Stored);
    EXPECT_EQ(mark->GetDisplayText(), c.Shown);
    // Drops the step so that the next case starts from the stored value. If N were kept from the
    // first case, stepping back in U, Y, N would give Y instead of U.
    marks->Cancel();
  }
}

INSTANTIATE_TEST_SUITE_P(CharacterSets, DBGridDatabaseEditTest,
                         testing::Values("WIN1251", "UTF8", "NONE"));

}  // namespace
