// The ledger data module on the fixture ledger: every dataset opens, rows go
// to the server through the module's statements, and the calculated fields
// and year totals show what the book forms print.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "app/QZUtils.h"
#include "db/client/TRMErrors.h"
#include "db/dataset/TRMFields.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/AppFixture.h"

namespace {

// Runs the ledger data module against a real database that is created once and shared by the whole
// suite. A test opens one of the module's datasets with its parameters, finds a row by key and
// compares the calculated fields with the printed texts, or changes a row and reads it back
// through a separate query. Since the database and the current year in Dm outlive a test, tests
// that add rows or switch the year put things back themselves, while TearDown only closes the
// datasets.
class DmTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The ini file and the database have to be in the folder before the modules are built on it
    // and the connection is opened.
    folder = new TempProgramFolder;
    folder->WriteIni("[db]\nmode=fbembed\n");
    folder->CreateDatabase();
    modules = new DataModules(folder->Path(), true);
    // Stands ready for a dialog shown while connecting, which would otherwise wait for a user.
    DialogAnswerer answerer;
    connected = QZDm->ConnectDatabase();
    // The current year is a pair, the key and the year's text, and both must name the same year.
    // Tests that switch it set both and put both back to 1002 and "2024".
    Dm->YearNmr = 1002;
    Dm->YearGod = "2024";
  }
  static void TearDownTestSuite() {
    // The modules go first because they hold the connection to the database inside the folder.
    delete modules;
    delete folder;
  }
  // A fatal failure in SetUp keeps the test body from running, so a failed connection is reported
  // by each test instead of being followed by errors from closed datasets.
  void SetUp() override { ASSERT_TRUE(connected); }
  void TearDown() override {
    for (TpTRMDataSet* dataSet : Dm->DataSets())
      dataSet->Close();
  }

  // Sets only the parameters listed and leaves the others as they are: qORVEK takes six, and the
  // tests here give it GOD_NMR_ alone.
  static void Open(TpTRMDataSet* dataSet,
                   std::initializer_list<std::pair<const char*, Variant>> params) {
    for (const auto& [name, value] : params)
      dataSet->ParamByName(name)->SetAsVariant(value);
    dataSet->Open();
  }
  static void Exec(const AnsiString& statement) {
    QZDm->sql->SetSQLText(statement);
    QZDm->sql->ExecQuery();
  }
  // The assertion ends only this helper; after a missing row the calling test goes on from
  // wherever the cursor stands.
  static void Find(TpTRMDataSet* dataSet, Integer nmr) {
    ASSERT_TRUE(dataSet->Locate("NMR", nmr, {})) << nmr;
  }
  static AnsiString Text(TDataSet* dataSet, const char* field) {
    return dataSet->FieldByName(field)->AsString();
  }
  // A value read back through a statement of its own.
  static Variant ServerValue(const AnsiString& select) {
    // The module's own q is borrowed, so it is closed before its text is changed and closed again
    // for the next user. The value is taken out before the closing, while its row is still there.
    TpTRMDataSet* q = QZDm->q;
    q->Close();
    q->SelectSQL()->SetText(select);
    q->Open();
    Variant value = q->Fields()->Fields(0)->Value();
    q->Close();
    return value;
  }

  static TempProgramFolder* folder;
  static DataModules* modules;
  static bool connected;
};

TempProgramFolder* DmTest::folder = nullptr;
DataModules* DmTest::modules = nullptr;
bool DmTest::connected = false;

}  // namespace

TEST_F(DmTest, EveryDatasetOpensWithTheProgramsPrepareOptions) {
  // One list serves all the datasets: it holds more names than a single one declares, and
  // FindParam below picks those that apply.
  const std::pair<const char*, Variant> params[] = {
      {"GOD_NMR_", 1002}, {"NMG_", 1002}, {"NMR_", 1002}, {"T_", "R"}, {"KV_", "1"}, {"KVA_", "2"}};
  for (TpTRMDataSet* dataSet : Dm->DataSets()) {
    SCOPED_TRACE(dataSet->Name());
    EXPECT_EQ(dataSet->PrepareOptions(), ProgramPrepareOptions);
    EXPECT_EQ(dataSet->Database(), QZDm->db);
    for (const auto& [name, value] : params)
      if (dataSet->FindParam(name))
        dataSet->ParamByName(name)->SetAsVariant(value);
    ASSERT_NO_THROW(dataSet->Open());
    // Reads to the last row, so an error raised by a later row shows up too, not just one raised
    // on opening.
    dataSet->FetchAll();
    // False means that the dataset uses the fields defined in the module and did not make its own
    // from the select.
    EXPECT_FALSE(dataSet->DefaultFields());
    dataSet->Close();
  }
  EXPECT_EQ(Dm->ReportLinks.size(), 21u);
}

TEST_F(DmTest, StatementsFollowOnePattern) {
  // The texts are compared to the letter, with their runs of blanks and the line end that the
  // string list adds.
  EXPECT_EQ(Dm->qS_KLIEN->InsertSQL()->Text(),
            " insert into S_KLIEN (   NMR, KLIEN, NAMEP, STS) values (   :NMR, :KLIEN, :NAMEP, "
            ":STS)\r\n");
  EXPECT_EQ(Dm->qS_KLIEN->UpdateSQL()->Text(),
            " update S_KLIEN   set KLIEN = :KLIEN,       NAMEP = :NAMEP,       STS = :STS  where "
            "(NMR = :NMR)\r\n");
  EXPECT_EQ(Dm->qS_KLIEN->DeleteSQL()->Text(), " delete from S_KLIEN  where (NMR = :NMR)\r\n");
  // This update has no where clause, so it applies to the whole table, and it leaves out PROGR; an
  // edit of that column therefore stays in the dataset and does not reach the server.
  EXPECT_EQ(Dm->qS_OFFIC->UpdateSQL()->Text().find("where"), std::string::npos);
  EXPECT_EQ(Dm->qS_OFFIC->UpdateSQL()->Text().find("PROGR"), std::string::npos);
  EXPECT_TRUE(Dm->qS_OFFIC->InsertSQL()->Text().empty());
  // DELIT comes out of the select through ORVEK_SEL and must not be written back by the insert.
  EXPECT_EQ(Dm->qORVEK->InsertSQL()->Text().find("DELIT"), std::string::npos);
  EXPECT_EQ(Dm->qOSSDS->UpdateSQL()->Text().find("DLT"), std::string::npos);
  EXPECT_NE(Dm->qS_GOD->UpdateSQL()->Text().find(
                "SRAZN = :SRAZN,       G020 = :G020,       S020 = :S020,       G030 = :G030"),
            std::string::npos);
  EXPECT_NE(Dm->qS_GOD->InsertSQL()->Text().find("S110, DOK_P"), std::string::npos);
  EXPECT_EQ(Dm->qORVEK->SelectSQL()->Text(),
            "SELECT DELIT, NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, STS "
            "FROM ORVEK_SEL(:GOD_NMR_, :DF_, :DT_, :KLIEN_, :OPERA_, :STS_)\r\n");
}

TEST_F(DmTest, AClientGoesToTheServerAndComesBack) {
  TpTRMDataSet* clients = Dm->qS_KLIEN;
  clients->Open();
  clients->Insert();
  Variant id;
  // The key is fetched before Post because the insert statement passes :NMR itself; it also serves
  // to read the row back.
  QZDm->NewId(id);
  clients->FieldByName("NMR")->SetValue(id);
  clients->FieldByName("KLIEN")->SetAsString("ГАММА"_a);
  clients->FieldByName("NAMEP")->SetAsString("ООО \"Гамма\""_a);
  clients->FieldByName("STS")->SetAsString("");
  clients->Post();
  AnsiString key = VarToStr(id);
  // Committed at once: the server has it, with the empty text kept.
  EXPECT_EQ(VarToStr(ServerValue("select NAMEP from S_KLIEN where NMR = " + key)),
            "ООО \"Гамма\""_a);
  EXPECT_EQ(VarToStr(ServerValue("select STS from S_KLIEN where NMR = " + key)), "");

  clients->Edit();
  clients->FieldByName("NAMEP")->SetAsString("Гамма-2"_a);
  clients->Post();
  EXPECT_EQ(VarToStr(ServerValue("select NAMEP from S_KLIEN where NMR = " + key)), "Гамма-2"_a);

  clients->Delete();
  EXPECT_TRUE(
      VarIsNull(ServerValue("select count(*) from S_KLIEN where NMR = " + key)) ||
      static_cast<Integer>(ServerValue("select count(*) from S_KLIEN where NMR = " + key)) == 0);
}

TEST_F(DmTest, ADuplicateClientCodeIsTheServersUniqueError) {
  TpTRMDataSet* clients = Dm->qS_KLIEN;
  clients->Open();
  clients->Insert();
  Variant id;
  QZDm->NewId(id);
  clients->FieldByName("NMR")->SetValue(id);
  clients->FieldByName("KLIEN")->SetAsString("АЛЬФА"_a);
  try {
    clients->Post();
    FAIL() << "posted a duplicate code";
  } catch (const ETRMError& e) {
    EXPECT_EQ(e.IBErrorCode, 335544665);
    // The constraint's name in the message shows that the client code was refused, not the new
    // key.
    EXPECT_NE(e.Message().find("UNQ$S_KLIEN_KLIEN"), std::string::npos) << e.Message();
    EXPECT_EQ(DatabaseErrorText(e, ""), "Нарушение уникального индекса таблицы базы данных"_a);
  }
  // After the refused Post the dataset is still inserting; Cancel drops the row, and the count
  // below finds only the fixture's own client.
  clients->Cancel();
  EXPECT_EQ(static_cast<Integer>(
                ServerValue("select count(*) from S_KLIEN where KLIEN = '"_a + "АЛЬФА"_a + "'")),
            1);
}

TEST_F(DmTest, TheOrganisationKeepsItsProgramAndVersion) {
  TpTRMDataSet* office = Dm->qS_OFFIC;
  office->Open();
  AnsiString name = Text(office, "NAMEP");
  office->Edit();
  office->FieldByName("NAMEP")->SetAsString("ИП Иванов"_a);
  // Accepted by the dataset but absent from its update statement, so the server still answers
  // "orvek" below.
  office->FieldByName("PROGR")->SetAsString("xxxxx");
  office->Post();
  EXPECT_EQ(VarToStr(ServerValue("select NAMEP from S_OFFIC")), "ИП Иванов"_a);
  EXPECT_EQ(VarToStr(ServerValue("select PROGR from S_OFFIC")), "orvek");
  // Puts the old name back, since later tests use the same database.
  office->Edit();
  office->FieldByName("NAMEP")->SetAsString(name);
  office->Post();
}

TEST_F(DmTest, BookRowsShowTheFormsTexts) {
  TpTRMDataSet* book = Dm->qORVEK;
  Open(book, {{"GOD_NMR_", 1002}});
  Find(book, 2001);
  // The document's number is padded on the left, so short and long numbers end in the same column.
  EXPECT_EQ(Text(book, "DOK_G"), "15.01.24,           1");
  // An income stands under DT and an expense under KT. Amounts print as roubles, a hyphen, two
  // digits of kopecks and a blank; the side without an amount is a single blank and its number
  // field is null.
  EXPECT_EQ(Text(book, "DT_G"), "10000-00 ");
  EXPECT_EQ(Text(book, "KT_G"), " ");
  EXPECT_TRUE(book->FieldByName("KT")->IsNull());
  EXPECT_EQ(Text(book, "KV_G"), "");
  EXPECT_EQ(Text(book, "KLIEN_G"), "АЛЬФА"_a);
  Find(book, 2002);
  EXPECT_EQ(Text(book, "KT_G"), "4000-50 ");
  EXPECT_DOUBLE_EQ(book->FieldByName("KT")->AsFloat(), 4000.5);
  EXPECT_EQ(book->FieldByName("STS_G")->AsInteger(), 1);
  // A row with "*" in DELIT is no entry: it shows dashes for the document, the plain quarter
  // instead of a mark, and empty amounts.
  ASSERT_TRUE(book->Locate("DELIT", "*", {}));
  EXPECT_EQ(Text(book, "DOK_G"), "                ---");
  EXPECT_EQ(Text(book, "KV_G"), Text(book, "KV"));
  EXPECT_EQ(Text(book, "DT_G"), "");
  EXPECT_EQ(book->FieldByName("STS_G")->AsInteger(), 0);

  // Rows whose quarter or year does not fit their date are marked.
  struct TCase {
    TDateTime Date;
    const char* Quarter;
    const char* Mark;
  };
  // 15 April lies in quarter 2, so quarter 1 is marked. In the second case the quarter fits but
  // 2023 is not the book's year 2024. The third fits both and has no mark.
  for (const TCase& c :
       {TCase{EncodeDate(2024, 4, 15), "1", "#"}, TCase{EncodeDate(2023, 4, 15), "2", "#"},
        TCase{EncodeDate(2024, 4, 15), "2", ""}}) {
    book->Insert();
    Variant id;
    QZDm->NewId(id);
    book->FieldByName("NMR")->SetValue(id);
    book->FieldByName("GOD_NMR")->SetAsInteger(1002);
    book->FieldByName("KV")->SetAsString(c.Quarter);
    book->FieldByName("OPER")->SetAsString("d");
    book->FieldByName("DATA")->SetAsDateTime(c.Date);
    book->FieldByName("DOKU")->SetAsString("77");
    book->FieldByName("SUMMA")->SetAsFloat(1234.5);
    book->FieldByName("NU")->SetAsString("*");
    book->Post();
    EXPECT_EQ(Text(book, "KV_G"), c.Mark);
    EXPECT_EQ(Text(book, "DT_G"), "1234-50 ");
    EXPECT_EQ(Text(book, "KT_G"), " ");
    // Each trial row is removed again, so the next case and the later tests find the fixture's
    // rows only.
    book->Delete();
  }
}

TEST_F(DmTest, SectionRowsShowTheFormsTexts) {
  TpTRMDataSet* assets = Dm->qOSNMA;
  Open(assets, {{"GOD_NMR_", 1002}});
  Find(assets, 3001);
  EXPECT_EQ(Text(assets, "NAMEP_G"), "Станок токарный"_a);
  EXPECT_EQ(Text(assets, "DAT_O_G"), "20.01.24");
  EXPECT_EQ(Text(assets, "DAT_B_G"), "01.02.24");
  EXPECT_EQ(Text(assets, "STOIM_G"), "120000-00 ");
  EXPECT_EQ(Text(assets, "OSTAT_G"), " ");
  // Shares print with a comma and amounts with a hyphen. The figures agree with each other: 25 %
  // of 120000 is the 30000 of the quarter.
  EXPECT_EQ(Text(assets, "DOL_KVA_G"), "25,00 ");
  EXPECT_EQ(Text(assets, "SUM_KVA_G"), "30000-00 ");
  EXPECT_EQ(Text(assets, "L_SUM_G"), "a");
  ASSERT_TRUE(assets->Locate("DELIT", "*", {}));
  EXPECT_EQ(Text(assets, "NAMEP_G"), "                ---");
  EXPECT_EQ(Text(assets, "STOIM_G"), "");

  TpTRMDataSet* insurance = Dm->qOSSDS;
  // The insurance and fee datasets select their year by NMG_, where the book and the assets use
  // GOD_NMR_.
  Open(insurance, {{"NMG_", 1002}});
  Find(insurance, 4001);
  EXPECT_EQ(Text(insurance, "KVA_G"), "");
  EXPECT_EQ(Text(insurance, "DOK_G"), "25.03.24,         101");
  EXPECT_EQ(Text(insurance, "OPS_G"), "8000-00 ");
  EXPECT_EQ(Text(insurance, "VVN_G"), " ");
  // The row's total is a number field of its own; the 8000 above is one part of it, and a part
  // without an amount prints as a blank.
  EXPECT_DOUBLE_EQ(insurance->FieldByName("ITG")->AsFloat(), 11100);

  TpTRMDataSet* fee = Dm->qTORGS;
  Open(fee, {{"NMG_", 1002}});
  Find(fee, 5001);
  EXPECT_EQ(Text(fee, "KVA_G"), "");
  EXPECT_EQ(Text(fee, "UPL_G"), "6000-00 ");
  EXPECT_EQ(Text(fee, "PER_G"), "1 квартал 2024"_a);

  TpTRMDataSet* buffer = Dm->qBUF_ORVEK;
  buffer->Open();
  Find(buffer, 6002);
  EXPECT_EQ(Text(buffer, "DOK_G"), "02.06.24,         302");
  EXPECT_EQ(Text(buffer, "KT_G"), "700-00 ");
  EXPECT_EQ(Text(buffer, "DT_G"), " ");
}

TEST_F(DmTest, ReportRowsShowTheFormsTexts) {
  TpTRMDataSet* book = Dm->qPR_ORVEK_1;
  Open(book, {{"T_", "R"}, {"GOD_NMR_", 1002}, {"KV_", "1"}});
  ASSERT_TRUE(book->Locate("DOKU", "1", {}));
  EXPECT_EQ(Text(book, "DATA_G"), "15.01.24");
  // The content column joins the operation, its basis and the client's name with " / ".
  EXPECT_EQ(Text(book, "SODER_G"), "Выручка от продажи / Договор поставки / ООО \"Альфа\""_a);
  EXPECT_DOUBLE_EQ(book->FieldByName("DT")->AsFloat(), 10000);
  EXPECT_TRUE(book->FieldByName("KT")->IsNull());
  // The row with OPER "o" has a fixed text instead of the joined one, and its amount stands on the
  // expense side.
  ASSERT_TRUE(book->Locate("OPER", "o", {}));
  EXPECT_EQ(Text(book, "SODER_G"), "Расходы на ОС и НМА"_a);
  EXPECT_FALSE(book->FieldByName("KT")->IsNull());

  TpTRMDataSet* assets = Dm->qPR_OSNMA_1;
  Open(assets, {{"GOD_NMR_", 1002}, {"KV_", "1"}});
  ASSERT_TRUE(assets->Locate("NAMEP", "Станок токарный"_a, {}));
  EXPECT_EQ(Text(assets, "DAT_O_G"), "20.01.24");
  EXPECT_EQ(Text(assets, "DAT_G_G"), "");
  EXPECT_EQ(Text(assets, "DOL_PER_G"), "100,00 ");
  EXPECT_EQ(Text(assets, "SUM_POSL_G"), " ");

  TpTRMDataSet* insurance = Dm->qPR_OSSDS_1;
  Open(insurance, {{"NMG_", 1002}, {"KVA_", "1"}});
  ASSERT_FALSE(insurance->IsEmpty());
  // The insurance and fee reports print the year with four digits, where the data forms print two.
  EXPECT_EQ(Text(insurance, "DOK_G"), "25.03.2024,         101");
  EXPECT_DOUBLE_EQ(insurance->FieldByName("ITG")->AsFloat(), 11100);

  TpTRMDataSet* fee = Dm->qPR_TORGS_2;
  Open(fee, {{"NMG_", 1002}, {"KVA_", "2"}});
  ASSERT_FALSE(fee->IsEmpty());
  EXPECT_EQ(Text(fee, "DOK_G"), "25.04.2024,         201");
}

// 2024 of the fixture: income 102 500,25 and expenses 25 000,50 + assets
// 55 500 counted; losses 10 000 (2023) and 50 000 (2022) carried in.
TEST_F(DmTest, YearTotalsOfTheFixtureYear) {
  TpTRMDataSet* year = Dm->qGOD;
  Open(year, {{"NMR_", 1002}});
  // The losses carried in: 10000 + 50000.
  EXPECT_EQ(Text(year, "S010_G"), "60000-00 ");
  // The base is 102500.25 - (25000.50 + 55500) = 21999.75. It is smaller than the 60000 of losses,
  // so the next line uses up all of it.
  EXPECT_EQ(Text(year, "S120_G"), "21999-75 ");
  EXPECT_EQ(Text(year, "S130_G"), "21999-75 ");
  EXPECT_EQ(Text(year, "S140_G"), " -     ");
  // What is left of the losses: 60000 - 21999.75 = 38000.25.
  EXPECT_EQ(Text(year, "S150_G"), "38000-25 ");
  EXPECT_EQ(Text(year, "G160"), "2023");
  EXPECT_DOUBLE_EQ(year->FieldByName("S160")->AsFloat(), 10000);
  EXPECT_EQ(Text(year, "G170"), "2022");
  // The loss in the last filled slot is used first: 50000 - 21999.75 = 28000.25, while the 10000
  // in the slot before it stays whole.
  EXPECT_DOUBLE_EQ(year->FieldByName("S170")->AsFloat(), 28000.25);
  EXPECT_TRUE(year->FieldByName("S180")->IsNull());
  EXPECT_EQ(Text(year, "G020_G"), " за 2023 год"_a);
  EXPECT_EQ(Text(year, "S030_G"), "50000-00 ");
  // A slot without a year prints the blank form text with "20__" for filling in by hand.
  EXPECT_EQ(Text(year, "G040_G"), " за 20__ год"_a);
  EXPECT_EQ(Text(year, "S170_G"), "28000-25 ");
  EXPECT_EQ(Text(year, "G180_G"), " за 20__ год"_a);
  // Working out the totals must leave the shared query closed for its next user.
  EXPECT_FALSE(QZDm->q->Active());
}

TEST_F(DmTest, ShowReportGivesTheGridItsRowBack) {
  TpTRMDataSet* book = Dm->qORVEK;
  Open(book, {{"GOD_NMR_", 1002}});
  Find(book, 2004);
  ReportPreview = [&](const AnsiString&, Integer) -> Integer {
    EXPECT_TRUE(book->ControlsDisabled());
    // Moves the cursor and then throws, so the row and the enabled controls checked below can only
    // come from what ShowReport restores on its way out.
    book->First();
    throw Exception("preview failed");
  };
  EXPECT_THROW(ShowReport("orvek_r24", 0, book), Exception);
  // The hook refers to this test's local dataset pointer and must not outlive it.
  ReportPreview = nullptr;
  EXPECT_FALSE(book->ControlsDisabled());
  EXPECT_EQ(book->FieldByName("NMR")->AsInteger(), 2004);
}

// The worked examples of Section III, kept in 2023 of the fixture: a year
// with a base, then the same year with a loss.
TEST_F(DmTest, WorkedExamplesOfTheYearTotals) {
  TpTRMDataSet* years = Dm->qS_GOD;
  years->Open();
  Find(years, 1001);
  years->Edit();
  // The carried losses are 10000 for 2021 and 50000 for 2022, with the later year in the second
  // slot this time.
  years->FieldByName("G020")->SetAsString("2021");
  years->FieldByName("S020")->SetAsFloat(10000);
  years->FieldByName("G030")->SetAsString("2022");
  years->FieldByName("S030")->SetAsFloat(50000);
  years->Post();
  years->Close();

  // 2023 holds income 4 000 and expenses 1 300 already.
  auto addEntries = [](double income, double expenses) {
    Variant id;
    QZDm->NewId(id);
    AnsiString first = VarToStr(id);
    // One new key serves both rows: the offset is pasted into the statement, so the server works
    // out first + 1 for the expense row. Amounts go in as whole numbers; a fraction would be cut
    // off.
    for (const auto& [offset, oper, amount] :
         {std::tuple{"", "d", income}, std::tuple{" + 1", "k", expenses}}) {
      Exec("insert into ORVEK (NMR, GOD_NMR, KV, OPER, DATA, SUMMA, NU) values (" + first + offset +
           ", 1001, '1', '" + oper + "', '2023-01-10', " + IntToStr(static_cast<Int64>(amount)) +
           ", '')");
    }
    return first;
  };
  auto removeEntries = [](const AnsiString& first) {
    Exec("delete from ORVEK where NMR in (" + first + ", " + first + " + 1)");
  };
  // The module's current year is switched together with the NMR_ parameter given to qGOD, so both
  // speak of 2023.
  Dm->YearNmr = 1001;
  Dm->YearGod = "2023";
  TpTRMDataSet* year = Dm->qGOD;

  // Income becomes 4000 + 96000 = 100000 and expenses 1300 + 58700 = 60000, so the base is 40000
  // and 60000 - 40000 = 20000 of losses remain.
  AnsiString added = addEntries(96000, 58700);
  Open(year, {{"NMR_", 1001}});
  EXPECT_EQ(Text(year, "S120_G"), "40000-00 ");
  EXPECT_EQ(Text(year, "S130_G"), "40000-00 ");
  EXPECT_EQ(Text(year, "S150_G"), "20000-00 ");
  EXPECT_EQ(Text(year, "G160"), "2021");
  EXPECT_DOUBLE_EQ(year->FieldByName("S160")->AsFloat(), 10000);
  EXPECT_EQ(Text(year, "G170"), "2022");
  // The last filled slot pays again: 50000 - 40000 = 10000 is left of 2022, and the 10000 of 2021
  // is untouched.
  EXPECT_DOUBLE_EQ(year->FieldByName("S170")->AsFloat(), 10000);
  EXPECT_TRUE(year->FieldByName("G180")->IsNull());
  EXPECT_EQ(Text(year, "G170_G"), " за 2022 год"_a);
  for (const char* slot : {"G180_G", "G190_G", "G200_G", "G250_G"})
    EXPECT_EQ(Text(year, slot), " за 20__ год"_a) << slot;
  year->Close();
  removeEntries(added);

  // Now income is 4000 + 46000 = 50000 and expenses are 1300 + 78700 = 80000, a loss of 30000.
  added = addEntries(46000, 78700);
  Open(year, {{"NMR_", 1001}});
  EXPECT_EQ(Text(year, "S120_G"), " -     ");
  EXPECT_EQ(Text(year, "S130_G"), " -     ");
  EXPECT_EQ(Text(year, "S140_G"), "30000-00 ");
  // The year's own loss takes the first slot and moves the stored ones down by one, each with its
  // full amount.
  EXPECT_EQ(Text(year, "G160"), "2023");
  EXPECT_DOUBLE_EQ(year->FieldByName("S160")->AsFloat(), 30000);
  EXPECT_EQ(Text(year, "G170"), "2021");
  EXPECT_EQ(Text(year, "G180"), "2022");
  EXPECT_DOUBLE_EQ(year->FieldByName("S180")->AsFloat(), 50000);
  year->Close();
  removeEntries(added);
  Dm->YearNmr = 1002;
  Dm->YearGod = "2024";
}

// A year whose income equals its expenses to the kopeck has a base of
// nothing, not a loss: its stored losses all carry on, line 110 included.
// Income 1 000,30 against book expenses 1 000,10 and asset expenses 0,20.
TEST_F(DmTest, AYearThatBreaksEvenToTheKopeckIsNoLoss) {
  // All ten stored slots are filled, 2024 down to 2015 with 100 each. If the year were taken for a
  // loss, it would need a slot of its own and 2015 would have no place left.
  Exec(
      "insert into S_GOD (NMR, NAMEV, GOD, SRAZN, G020, S020, G030, S030, G040, S040, G050, "
      "S050, G060, S060, G070, S070, G080, S080, G090, S090, G100, S100, G110, S110) values "
      "(1900, 'Book 2025', '2025', 0, '2024', 100, '2023', 100, '2022', 100, '2021', 100, "
      "'2020', 100, '2019', 100, '2018', 100, '2017', 100, '2016', 100, '2015', 100)");
  // These amounts are chosen for their rounding: in doubles 1000.30 - 1000.10 - 0.20 comes out a
  // tiny bit below zero, so a plain test for a negative result would see a loss.
  Exec(
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, DATA, SUMMA, NU) values "
      "(1901, 1900, '1', 'd', '2025-01-10', 1000.30, '')");
  Exec(
      "insert into ORVEK (NMR, GOD_NMR, KV, OPER, DATA, SUMMA, NU) values "
      "(1902, 1900, '1', 'k', '2025-01-11', 1000.10, '')");
  Exec(
      "insert into OSNMA (NMR, GOD_NMR, KV, NAMEP, SUM_KVA, NU) values "
      "(1903, 1900, '1', 'Lathe', 0.20, '')");
  Dm->YearNmr = 1900;
  Dm->YearGod = "2025";
  TpTRMDataSet* year = Dm->qGOD;
  Open(year, {{"NMR_", 1900}});
  EXPECT_EQ(Text(year, "S120_G"), " -     ");
  EXPECT_EQ(Text(year, "S140_G"), " -     ");
  // Ten losses of 100 each, none of them used, because the base is nothing.
  EXPECT_EQ(Text(year, "S150_G"), "1000-00 ");
  EXPECT_EQ(Text(year, "G160"), "2024");
  EXPECT_EQ(Text(year, "G250"), "2015");
  EXPECT_EQ(Text(year, "G160_G"), " за 2024 год"_a);
  EXPECT_EQ(Text(year, "S250_G"), "100-00 ");
  year->Close();
  // The rows that point to year 1900 go before the year itself.
  Exec("delete from OSNMA where NMR = 1903");
  Exec("delete from ORVEK where NMR in (1901, 1902)");
  Exec("delete from S_GOD where NMR = 1900");
  Dm->YearNmr = 1002;
  Dm->YearGod = "2024";
}

// What the server refuses reaches the caller with the code the Russian
// text is chosen by.
TEST_F(DmTest, RefusedChangesCarryTheServersCode) {
  TpTRMDataSet* clients = Dm->qS_KLIEN;
  clients->Open();
  ASSERT_TRUE(clients->Locate("KLIEN", "АЛЬФА"_a, {}));
  try {
    clients->Delete();
    ADD_FAILURE() << "deleted a client the book points to";
  } catch (const ETRMError& e) {
    EXPECT_EQ(DatabaseErrorText(e, ""),
              "Нельзя удалить запись, т.к. на нее ссылаются другие записи"_a);
  }

  // Another user's unfinished edit of the same row.
  TpTRMDatabase other;
  other.DBParams()->Assign(QZDm->db->DBParams());
  other.SetSQLDialect(3);
  other.SetDBName(QZDm->db->DBName());
  other.Open();
  TpTRMTransaction otherTr;
  otherTr.SetDefaultDatabase(&other);
  otherTr.StartTransaction();
  TpTRMQuery edit;
  edit.SetDatabase(&other);
  edit.SetTransaction(&otherTr);
  edit.SetSQLText("update S_KLIEN set NAMEP = 'busy' where NMR = 1103");
  // The update is left uncommitted, which keeps the row locked until the rollback at the end of
  // the test.
  edit.ExecQuery();

  // An edit of the row is refused before it starts, a delete by the server.
  ASSERT_TRUE(clients->Locate("NMR", 1103, {}));
  try {
    clients->Edit();
    ADD_FAILURE() << "edited a row another user is changing";
  } catch (const Exception& e) {
    EXPECT_EQ(DatabaseErrorText(e, ""),
              "Эту запись сейчас изменяет другой пользователь. Дождитесь, когда он сохранит её "
              "или откажется от изменений, и повторите."_a);
  }
  // The refused Edit leaves the dataset browsing, so the delete can follow without a Cancel.
  EXPECT_EQ(clients->State(), dsBrowse);
  try {
    clients->Delete();
    ADD_FAILURE() << "deleted a row another user is changing";
  } catch (const ETRMError& e) {
    EXPECT_EQ(DatabaseErrorText(e, ""),
              "Редактируемая запись заблокирована другим пользователем"_a);
  }
  // Frees the row and drops the 'busy' name, so the shared database keeps the client as it was.
  otherTr.RollBack();
}

// The tool bars' pictures: one drawn picture for every index the lists,
// sections and the preview use, none of them blank, and the disabled look
// made from each.
TEST_F(DmTest, TheImageListHoldsAPictureForEveryToolBarIndex) {
  TImageList* images = QZDm->ilEnableQZ;
  ASSERT_EQ(images->Count(), 23);
  for (Integer i = 0; i < images->Count(); ++i) {
    const QImage picture = images->Image(i);
    ASSERT_EQ(picture.size(), QSize(16, 16)) << i;
    // Counts only fully opaque pixels. The bounds below refuse a nearly blank picture as well as
    // one that fills all 16 x 16 = 256 pixels.
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        opaque += qAlpha(picture.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 12) << i;
    EXPECT_LT(opaque, 256) << i;
    EXPECT_FALSE(images->DisabledImage(i).isNull()) << i;
  }
}

// A new book row cleared for the card: its texts empty, its amounts and
// numbers 0, its dates and other columns left empty.
TEST_F(DmTest, ANewRowStartsWithEmptyTextsAndZeroNumbers) {
  TpTRMDataSet* book = Dm->qORVEK;
  Open(book, {{"GOD_NMR_", 1002}});
  book->Insert();
  ClearDataFields(book);
  int texts = 0, numbers = 0;
  for (Integer i = 0; i < book->FieldCount(); ++i) {
    TField* field = book->Fields()->Fields(i);
    SCOPED_TRACE(field->FieldName());
    // Calculated and other fields that are not stored in the row are passed over.
    if (field->FieldKind() != fkData)
      continue;
    if (dynamic_cast<TTRMStringField*>(field)) {
      ++texts;
      EXPECT_EQ(field->AsString(), "");
    } else if (dynamic_cast<TTRMFloatField*>(field) || dynamic_cast<TTRMBCDField*>(field) ||
               dynamic_cast<TTRMSmallIntField*>(field) || dynamic_cast<TTRMIntegerField*>(field)) {
      ++numbers;
      EXPECT_FALSE(field->IsNull());
      EXPECT_EQ(field->AsFloat(), 0.0);
    } else {
      // Dates and the remaining kinds have no neutral value here and must stay null.
      EXPECT_TRUE(field->IsNull());
    }
  }
  // The loop would also pass with no field of a kind at all, so both kinds must have been met.
  EXPECT_GT(texts, 0);
  EXPECT_GT(numbers, 0);
  // The amount of a new entry is 0 for the card to show.
  EXPECT_FALSE(book->FieldByName("SUMMA")->IsNull())
      << book->FieldByName("SUMMA")->ClassType()->Name;
  // The row was only prepared for the card; cancelling drops it before anything reaches the
  // server.
  book->Cancel();
}
