// The grid's exchange formats over a table of the database, through
// connections in each character set: every column type the server has in the
// exported texts and files as the office suite reads them, values copied
// from one record into another, files that cannot be written and damaged
// files read back.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "db/client/TRMQuery.h"
#include "db/dataset/pTRMDataSet.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoImpExp.h"
#include "grid/grid/DBGridXoImpExpRTF.h"
#include "grid/grid/DBGridXoImpExpVCLDBIF.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/Forms.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// "Kind" is quoted here, so the server keeps its mixed case and each statement that names the
// column must quote it too.
const char* kPaysSchema =
    "create table PAYS (ID integer not null primary key, NAME varchar(20), SUMMA numeric(15,2),"
    " BIG bigint, RATE double precision, DT date, TS timestamp, PAID boolean,"
    " \"Kind\" smallint);\n";

// The order matters: the expected rows list their texts in it, and the key comes first so that
// comparisons between records can leave it out.
const char* kColumns = "ID, NAME, SUMMA, BIG, RATE, DT, TS, PAID, \"Kind\"";

// The database file is made once and shared by the tests, while each test has its own connection
// and transaction. Rows inserted in SetUp stay uncommitted and vanish with the rollback in
// TearDown, so a test that commits must remove them itself.
class GridExchangeDatabaseTest : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("pays.fdb", kPaysSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  void SetUp() override {
    OpenTestConnection(Database, file, GetParam());
    Transaction.SetDefaultDatabase(&Database);
    Transaction.StartTransaction();
    // The name holds both '"' and ';', the quote and the separator of the CSV file, so it survives
    // only if the exporter quotes it and doubles the inner quotes.
    Run("insert into PAYS values (1, 'Иванов \"И\"; мл.', 1500.5, 123456789012345, 0.125,"
        " '2026-03-01', '2026-03-01 10:20:30', true, 3)"_a);
    // Only the key is given: the other eight columns are null, which makes this record the source
    // of nulls for the copy and footer tests.
    Run("insert into PAYS (ID) values (2)");
    Run("insert into PAYS values (3, 'Ёлкина', -0.05, -1, 2.5, '2026-12-31',"
        " '2026-12-31 23:59:59', false, -2)"_a);
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(700, 200);
    Pays = new TpTRMDataSet(Form);
    Pays->SetName("pays");
    Pays->SetDatabase(&Database);
    Pays->SetTransaction(&Transaction);
    Pays->SelectSQL()->SetText(AnsiString("select ") + kColumns + " from PAYS order by ID");
    Pays->UpdateSQL()->SetText(
        "update PAYS set NAME = :NAME, SUMMA = :SUMMA, BIG = :BIG, RATE = :RATE, DT = :DT,"
        " TS = :TS, PAID = :PAID, \"Kind\" = :\"Kind\" where ID = :ID");
    Pays->RefreshSQL()->SetText(AnsiString("select ") + kColumns + " from PAYS where ID = :ID");
    Pays->Open();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Pays);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 680, 180);
    Grid->SetDataSource(source);
    // A pasted record carries its own ID; read-only, the column keeps the target's key, by which
    // UpdateSQL finds the row.
    Grid->FieldColumns("ID")->SetReadOnly(true);
    Form->Show();
    Application->ProcessMessages();
  }
  // The dataset, source and grid are owned by the form, so deleting it takes them away while the
  // transaction and connection they use are still open.
  void TearDown() override {
    delete Form;
    Transaction.RollBack();
    Database.Close();
  }
  void Run(const AnsiString& sql) {
    TTRMQuery query;
    query.SetDatabase(&Database);
    query.SetTransaction(&Transaction);
    query.SetSQLText(sql);
    query.ExecQuery();
  }
  // The last argument, true, exports the whole grid; the copy tests pass false for the selected
  // records. The size is given explicitly because UTF-16 text contains zero bytes, at which a
  // plain C string would end.
  AnsiString Exported(TDBGridXoExportFactory factory) {
    TMemoryStream stream;
    ExportGridToStream(factory, Grid, &stream, true);
    return AnsiString(static_cast<const char*>(stream.Memory()),
                      static_cast<std::size_t>(stream.Size()));
  }
  // Clears the earlier selection so that one record alone is exported or pasted into. A failed
  // ASSERT leaves only this helper: the calling test goes on.
  void SelectRecord(Integer id) {
    Grid->SelectedRows()->Clear();
    ASSERT_TRUE(Pays->Locate("ID", id, {}));
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }

  static TestDatabase* files;
  static std::string file;
  TTRMDatabase Database;
  TTRMTransaction Transaction;
  TForm* Form = nullptr;
  TpTRMDataSet* Pays = nullptr;
  TDBGridXo* Grid = nullptr;
};

TestDatabase* GridExchangeDatabaseTest::files = nullptr;
std::string GridExchangeDatabaseTest::file;

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty string,
// so the searches in it fail.
std::string FileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  return read.str();
}

// The texts of each column type as the grid shows them, and the CSV file of
// them as the spreadsheet reads it with its Cyrillic and ';' settings.
TEST_P(GridExchangeDatabaseTest, TextsOfEveryColumnTypeReadInTheSpreadsheet) {
  // The thousands are parted by a no-break space, the record of nulls is its key and eight tabs,
  // and no line break follows the last record.
  const AnsiString text =
      "ID\tNAME\tSUMMA\tBIG\tRATE\tDT\tTS\tPAID\tKind\r\n"
      "1\tИванов \"И\"; мл.\t1\u00A0500,50\t123456789012345\t0,125\t01.03.2026\t01.03.2026 10:20 "
      "AM\tTrue\t3\r\n"
      "2\t\t\t\t\t\t\t\t\r\n"
      "3\tЁлкина\t-0,05\t-1\t2,5\t31.12.2026\t31.12.2026 11:59 PM\tFalse\t-2"_a;
  EXPECT_EQ(Exported(&MakeGridExporter<TDBGridXoExportAsText>), text);
  const WideString wide = AnsiToWide(text);
  EXPECT_EQ(Exported(&MakeGridExporter<TDBGridXoExportAsUnicodeText>),
            AnsiString(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));

  REQUIRE_TOOLS("soffice");
  QTemporaryDir folder;
  const std::string path = folder.path().toStdString();
  TDBGridXoExportAsCSV exporter;
  exporter.Grid = Grid;
  exporter.WriteGridToFile(path + "/pays.csv", true);
  const std::string csv =
      OfficeConvert(path, "pays.csv",
                    "'tsv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true' "
                    "--infilter=CSV:59,34,34,1,,1049",
                    "tsv");
  // Written back in the suite's own settings: numbers with '.', dates
  // month first; a text that did not read as a number or date stays text.
  const std::string sheet = FileText(csv);
  // The line breaks at both ends pin the whole row. 1500,50 coming back as 1500.5 shows that it
  // was read as a number, not as text.
  EXPECT_NE(sheet.find("\n1\t\"Иванов \"\"И\"\"; мл.\"\t1500.5\t123456789012345\t0.125\t03/01/26\t"
                       "03/01/26 10:20 AM\tTrue\t3\n"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("\n3\tЁлкина\t-0.05\t-1\t2.5\t12/31/26\t12/31/26 11:59 PM\tFalse\t-2"),
            std::string::npos)
      << sheet;
}

// A record of nulls copied in the binary format over a full one, and a full
// one over the nulls, as the table stores them.
TEST_P(GridExchangeDatabaseTest, BinaryCopyCarriesEveryTypeAndTheNulls) {
  // The stream stands at its end after the export, so it is rewound before the import.
  // CheckBrowseMode then posts the pending edit, without which the table would still hold the old
  // values.
  const auto copy = [&](Integer from, Integer to) {
    SelectRecord(from);
    TMemoryStream block;
    ExportGridToStream(&MakeGridExporter<TDBGridXoExportAsVCLDBIF>, Grid, &block, false);
    SelectRecord(to);
    block.SetPosition(0);
    ImportGridFromStream(&MakeGridImporter<TDBGridXoImportAsVCLDBIF>, Grid, &block, false);
    Pays->CheckBrowseMode();
  };
  // Reads the table by a query of its own, not the dataset's buffer, in the same transaction so
  // that uncommitted changes are seen. Starting at field 1 skips the key, so records with
  // different keys can compare equal.
  const auto stored = [&](Integer id) {
    TTRMQuery query;
    query.SetDatabase(&Database);
    query.SetTransaction(&Transaction);
    query.SetSQLText(AnsiString("select ") + kColumns + " from PAYS where ID = " + IntToStr(id));
    query.ExecQuery();
    AnsiString row;
    for (Integer i = 1; i < 9; ++i)
      row += (query.Fields(i)->IsNull() ? AnsiString("<null>") : query.Fields(i)->AsString()) + "|";
    return row;
  };
  const AnsiString nulls = stored(2);
  ASSERT_EQ(nulls, "<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|");
  // Record 2 must give its nulls away before the second copy fills it.
  copy(2, 3);
  EXPECT_EQ(stored(3), nulls);
  const AnsiString first = stored(1);
  copy(1, 2);
  EXPECT_EQ(stored(2), first);
}

// A record copied as text over another: the shown texts go back into each
// type.
TEST_P(GridExchangeDatabaseTest, TextCopyGoesBackIntoEveryType) {
  // Without titles the block starts with the record itself, not with a line of column names.
  Grid->SetOptions(Grid->Options() - TDBGridOptions{dgTitles});
  for (const auto& make : {&MakeGridExporter<TDBGridXoExportAsText>,
                           &MakeGridExporter<TDBGridXoExportAsUnicodeText>}) {
    SelectRecord(1);
    TMemoryStream block;
    ExportGridToStream(make, Grid, &block, false);
    // Two zero bytes end the text in either format.
    WriteZeroWideChar(&block);
    SelectRecord(3);
    block.SetPosition(0);
    if (make == &MakeGridExporter<TDBGridXoExportAsText>)
      ImportGridFromStream(&MakeGridImporter<TDBGridXoImportAsText>, Grid, &block, false);
    else
      ImportGridFromStream(&MakeGridImporter<TDBGridXoImportAsUnicodeText>, Grid, &block, false);
    Pays->CheckBrowseMode();
    const auto shown = [&](Integer id) {
      Pays->Locate("ID", id, {});
      AnsiString texts;
      for (TColumnXo* column : Grid->VisibleColumns())
        texts += column->GetDisplayText() + "|";
      return texts;
    };
    // Drops the one-digit key and its bar: "1|" and "3|" are two characters each.
    const AnsiString first = shown(1).substr(2);
    const AnsiString third = shown(3).substr(2);
    EXPECT_EQ(third, first);
    EXPECT_EQ(Pays->FieldByName("ID")->AsInteger(), 3) << "the key is read-only";
  }
}

// The footer totals of each numeric type the server has, the bigint's
// fifteen digits whole; over nulls alone each gives its zero.
TEST_P(GridExchangeDatabaseTest, FooterTotalsOfEveryNumericType) {
  // The footer is the last line of the exported text, so what follows the last line break is
  // taken.
  const auto footers = [&] {
    Grid->SetFooterRowCount(1);
    Grid->FieldColumns("ID")->GetUsedFooter(0)->SetValueType(fvtCount);
    for (const char* name : {"SUMMA", "BIG", "RATE", "DT", "Kind"})
      Grid->FieldColumns(name)->GetUsedFooter(0)->SetValueType(fvtSum);
    const AnsiString text = Exported(&MakeGridExporter<TDBGridXoExportAsText>);
    return text.substr(text.rfind("\r\n") + 2);
  };
  // The null record counts but adds nothing: 1500.5 - 0.05 = 1500.45, 0.125 + 2.5 = 2.625 and 3 -
  // 2 = 1. The date column stays blank although a sum is asked of it.
  EXPECT_EQ(footers(), "3\t\t1\u00A0500,45\t123456789012344\t2,625\t\t\t\t1"_a);
  Pays->Close();
  Pays->SelectSQL()->SetText(AnsiString("select ") + kColumns + " from PAYS where ID = 2");
  Pays->Open();
  EXPECT_EQ(footers(), "1\t\t0,00\t0\t0\t\t\t\t0");
}

// Another user holds the record the paste goes into: the refused write
// reaches the user as an error and the grid goes on showing its data.
TEST_P(GridExchangeDatabaseTest, APasteOnARecordAnotherUserHoldsLeavesTheGridWorking) {
  Pays->Close();
  // Another connection cannot see uncommitted rows, so its update would find no record 3 to hold.
  Transaction.Commit();
  // With nowait the conflict is reported at once; a waiting transaction would hang, since the
  // holder is released later in this same thread.
  Transaction.TRParams()->SetText("write\nnowait\nread_committed\nrec_version");
  Transaction.StartTransaction();
  Pays->Open();
  TTRMDatabase other;
  OpenTestConnection(other, file, GetParam());
  TTRMTransaction holder;
  holder.SetDefaultDatabase(&other);
  holder.StartTransaction();
  TTRMQuery hold;
  hold.SetDatabase(&other);
  hold.SetTransaction(&holder);
  hold.SetSQLText("update PAYS set NAME = 'held' where ID = 3");
  hold.ExecQuery();

  SelectRecord(3);
  Grid->SetSelectedIndex(Grid->FieldColumns("NAME")->Index());
  // With no record selected, the paste goes to the current cell, NAME of record 3.
  Grid->SelectedRows()->Clear();
  TMemoryStream block;
  WriteAnsiToStream(&block, "Новое"_a);
  WriteZeroByte(&block);
  block.SetPosition(0);
  bool refused = false;
  try {
    ImportGridFromStream(&MakeGridImporter<TDBGridXoImportAsText>, Grid, &block, false);
    // The write may be refused during the import or only when the edit is posted, so both calls
    // stand inside the try.
    Pays->CheckBrowseMode();
  } catch (const Exception& e) {
    refused = e.Message().find("Update conflicts with concurrent update") != AnsiString::npos;
  }
  EXPECT_TRUE(refused);
  EXPECT_FALSE(Pays->ControlsDisabled());
  if (Pays->State() != dsBrowse)
    Pays->Cancel();
  // The holder lets go first, or the delete below would meet the same conflict on record 3.
  holder.RollBack();
  other.Close();
  Pays->Close();
  // These rows were committed, so the rollback in TearDown cannot remove them, and the next SetUp
  // would insert the same keys again. The transaction started last is the one TearDown rolls back.
  Run("delete from PAYS");
  Transaction.Commit();
  Transaction.StartTransaction();
}

INSTANTIATE_TEST_SUITE_P(CharacterSets, GridExchangeDatabaseTest,
                         testing::Values("WIN1251", "UTF8", "NONE"));

}  // namespace
