// The import buffer on the fixture ledger: loading the import file from the
// buffer folder into the buffer table, and accepting the marked rows into
// the book of the current year.
#include <gtest/gtest.h>

#include <QDir>

#include <memory>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "ledger/BUF_ORVEK_exp.h"
#include "ledger/BUF_ORVEK_imp.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/AppFixture.h"
#include "tests/ledger/DbfWriter.h"

namespace {

class BufferTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = std::make_unique<TempProgramFolder>();
    folder->WriteIni("[db]\nmode=fbembed\n");
    folder->CreateDatabase();
    QDir().mkpath(QString::fromStdString(folder->File("buffer")));
    modules = std::make_unique<DataModules>(folder->Path(), true);
    DialogAnswerer answerer;
    connected = QZDm->ConnectDatabase();
    // The current year of the fixture ledger.
    Dm->YearNmr = 1002;
    Dm->YearGod = "2024";
  }
  static void TearDownTestSuite() {
    modules.reset();
    folder.reset();
  }
  // Every test starts from an empty buffer and the fixture's book.
  void SetUp() override {
    ASSERT_TRUE(connected);
    Execute("delete from BUF_ORVEK");
    Execute("delete from ORVEK where NMR >= 10000");
    Execute("delete from S_KLIEN where NMR >= 10000");
    std::remove(folder->File("buffer/orvek.dbf").c_str());
    Dm->qBUF_ORVEK->Open();
  }
  void TearDown() override {
    Dm->qBUF_ORVEK->Close();
    Dm->qORVEK->Close();
  }

  static void Execute(const AnsiString& sql) {
    QZDm->sql->SetSQLText(sql);
    QZDm->sql->ExecQuery();
  }
  static Integer ServerInteger(const AnsiString& select) {
    Execute(select);
    const Integer value = QZDm->sql->Fields(0)->AsInteger();
    QZDm->sql->Close();
    return value;
  }
  static Integer Count(const AnsiString& table, const AnsiString& where = "1 = 1") {
    return ServerInteger("select count(*) from " + table + " where " + where);
  }
  static void SaveFile(const DbfWriter& writer) { writer.Save(folder->File("buffer/orvek.dbf")); }
  static void AddBufferRow(Integer nmr, const AnsiString& values) {
    Execute("insert into BUF_ORVEK (NMR, OPER, KLIEN, DATA, DOKU, SUMMA, OSNOV, STS) values (" +
            IntToStr(nmr) + ", " + values + ")");
  }
  static void OpenBook() {
    TpTRMDataSet* book = Dm->qORVEK;
    book->Close();
    for (const char* name : {"DF_", "DT_", "KLIEN_", "OPERA_", "STS_"})
      book->ParamByName(name)->SetAsVariant(Null());
    book->ParamByName("GOD_NMR_")->SetAsVariant(1002);
    book->Open();
  }

  static std::unique_ptr<TempProgramFolder> folder;
  static std::unique_ptr<DataModules> modules;
  static bool connected;
};

std::unique_ptr<TempProgramFolder> BufferTest::folder;
std::unique_ptr<DataModules> BufferTest::modules;
bool BufferTest::connected = false;

DbfWriter ImportTable() {
  DbfWriter writer({{"OPER", 'C', 1},
                    {"KLIEN", 'C', 30},
                    {"DATA", 'D', 8},
                    {"DOKU", 'C', 12},
                    {"SUMMA", 'N', 10},
                    {"OSNOV", 'C', 40}});
  writer.Add({"k", AnsiToOem("ООО \"Ёлочка и берёзка\""_a), "20240131", AnsiToOem("12/А"_a),
              "1234.50", AnsiToOem("Оплата по счёту №7"_a)});
  writer.Add({"d", "", "", "", "", ""}, true);
  writer.Add({"x", AnsiToOem("БЕТА"_a), "", "13", "-98765.4", ""});
  return writer;
}

}  // namespace

TEST_F(BufferTest, LoadsTheImportFileIntoTheBufferTable) {
  SaveFile(ImportTable());
  LoadBufferFile(TDbfCoding::Dos);

  ASSERT_EQ(Count("BUF_ORVEK"), 2);
  TpTRMDataSet* q = QZDm->q;
  q->Close();
  q->SelectSQL()->SetText("select * from BUF_ORVEK order by NMR");
  q->Open();
  EXPECT_GT(q->FieldByName("NMR")->AsInteger(), 10000);
  EXPECT_EQ(q->FieldByName("OPER")->AsString(), "k");
  // The client column holds 20 characters.
  EXPECT_EQ(q->FieldByName("KLIEN")->AsString(), ("ООО \"Ёлочка и берёзка\""_a).substr(0, 20));
  EXPECT_EQ(q->FieldByName("DATA")->AsDateTime(), EncodeDate(2024, 1, 31));
  EXPECT_EQ(Trim(q->FieldByName("DOKU")->AsString()), "12/А"_a);
  EXPECT_DOUBLE_EQ(q->FieldByName("SUMMA")->AsFloat(), 1234.50);
  EXPECT_EQ(Trim(q->FieldByName("OSNOV")->AsString()), "Оплата по счёту №7"_a);
  EXPECT_EQ(q->FieldByName("STS")->AsString(), "");
  q->Next();
  EXPECT_EQ(q->FieldByName("OPER")->AsString(), "d");
  EXPECT_TRUE(q->FieldByName("DATA")->IsNull());
  EXPECT_DOUBLE_EQ(q->FieldByName("SUMMA")->AsFloat(), -98765.40);
  q->Close();

  // Every load appends.
  LoadBufferFile(TDbfCoding::Dos);
  EXPECT_EQ(Count("BUF_ORVEK"), 4);
  EXPECT_EQ(Count("BUF_ORVEK", "KLIEN = 'БЕТА'"_a), 2);
}

TEST_F(BufferTest, ARefusedFileShowsItsMessageAndLoadsNothing) {
  DbfWriter memo = ImportTable();
  memo.Version = 0x83;
  DbfWriter unterminated = ImportTable();
  unterminated.Terminator = false;
  const struct {
    const DbfWriter* file;
    AnsiString message;
  } cases[] = {
      {nullptr, "Файл orvek.dbf отсутствует"_a},
      {&memo, "Некорректный тип DBF"_a},
      {&unterminated, "Нарушена структура заголовка"_a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AnsiToUtf8(c.message));
    if (c.file)
      SaveFile(*c.file);
    DialogAnswerer answerer;
    LoadBufferFile(TDbfCoding::Windows);
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Kind, TQZDlgKind::Error);
    EXPECT_EQ(answerer.Seen[0].Text2, ErrorDialogText(c.message));
    EXPECT_EQ(Count("BUF_ORVEK"), 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
}

TEST_F(BufferTest, ARowTheDatabaseRefusesStopsTheLoadAndKeepsTheRowsBefore) {
  // A key generator that gives an existing key makes the second row fail.
  DbfWriter writer({{"DOKU", 'C', 4}});
  writer.Add({"1"}).Add({"2"}).Add({"3"});
  SaveFile(writer);
  const auto next = ServerInteger("select gen_id(entity_id, 0) from rdb$database");
  AddBufferRow(next + 2, "'d', '', null, 'old', 0, '', ''");
  Dm->qBUF_ORVEK->Close();
  Dm->qBUF_ORVEK->Open();

  EXPECT_ANY_THROW(LoadBufferFile(TDbfCoding::Windows));
  EXPECT_EQ(Count("BUF_ORVEK"), 2);
  EXPECT_EQ(Dm->qBUF_ORVEK->State(), dsBrowse);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(BufferTest, AcceptsMarkedDatedRowsAndKeepsTheOthers) {
  AddBufferRow(20001, "'d', 'АЛЬФА', '2024-05-10', '1', 100.50, 'Продажа', '*'"_a);
  AddBufferRow(20002, "'k', 'БЕТА', '2024-05-11', '2', 200, '', ''"_a);
  AddBufferRow(20003, "'k', 'БЕТА', null, '3', 300, '', '*'"_a);
  AddBufferRow(20004, "'k', 'НЕТ ТАКОГО', '2024-05-12', '4', 400, '', '*'"_a);
  AddBufferRow(20005, "'k', '', '2024-05-13', '5', 500, 'Без клиента', '*'"_a);
  Dm->qBUF_ORVEK->Close();
  Dm->qBUF_ORVEK->Open();
  ASSERT_TRUE(Dm->qBUF_ORVEK->Locate("NMR", 20002, {}));
  OpenBook();

  DialogAnswerer answerer;
  EXPECT_TRUE(AcceptMarkedRows("3", "ЗАКУПКА"_a, nullptr));

  ASSERT_EQ(answerer.Seen.size(), 1u);
  EXPECT_EQ(answerer.Seen[0].Kind, TQZDlgKind::Info);
  EXPECT_EQ(answerer.Seen[0].Text1, "Не все отмеченные документы приняты."_a);
  EXPECT_EQ(answerer.Seen[0].Text3, "нет даты документа, нет клиента в справочнике"_a);
  // The undated row and the unknown client stay, marked; the unmarked row
  // stays too.
  EXPECT_EQ(Count("BUF_ORVEK", "NMR in (20002, 20003, 20004)"), 3);
  EXPECT_EQ(Count("BUF_ORVEK", "STS = '*'"), 2);
  EXPECT_EQ(Count("BUF_ORVEK"), 3);
  EXPECT_EQ(Dm->qBUF_ORVEK->FieldByName("NMR")->AsInteger(), 20002);

  const AnsiString accepted =
      "GOD_NMR = 1002 and KV = '3' and OPERA = 'ЗАКУПКА' and NU = '' and "
      "STS = 0 and NMR > 10000"_a;
  EXPECT_EQ(Count("ORVEK", accepted), 2);
  EXPECT_EQ(Count("ORVEK", accepted + " and OPER = 'd' and KLIEN = 'АЛЬФА' and DATA = "
                                      "'2024-05-10' and DOKU = '1' and SUMMA = 100.50 and "
                                      "OSNOV = 'Продажа'"_a),
            1);
  EXPECT_EQ(Count("ORVEK", accepted + " and KLIEN is null and SUMMA = 500"), 1);
  EXPECT_EQ(Dm->qORVEK->State(), dsBrowse);
}

TEST_F(BufferTest, AcceptingNothingMarkedShowsNoMessage) {
  AddBufferRow(20001, "'d', 'АЛЬФА', '2024-05-10', '1', 100, '', ''"_a);
  Dm->qBUF_ORVEK->Close();
  Dm->qBUF_ORVEK->Open();
  OpenBook();
  DialogAnswerer answerer;
  EXPECT_FALSE(AcceptMarkedRows("1", "ПРОДАЖА"_a, nullptr));
  EXPECT_TRUE(answerer.Seen.empty());
  EXPECT_EQ(Count("BUF_ORVEK"), 1);
  EXPECT_EQ(Count("ORVEK", "NMR > 10000"), 0);
}

// The row that was current is accepted: the buffer falls back to its first
// row; the client registered afterwards lets the refused row through.
TEST_F(BufferTest, AcceptingTheCurrentRowFallsBackToTheFirstAndARegisteredClientIsAccepted) {
  AddBufferRow(20001, "'k', 'НОВЫЙ', '2024-05-12', '1', 10, '', '*'"_a);
  AddBufferRow(20002, "'d', 'АЛЬФА', '2024-05-13', '2', 20, '', '*'"_a);
  Dm->qBUF_ORVEK->Close();
  Dm->qBUF_ORVEK->Open();
  ASSERT_TRUE(Dm->qBUF_ORVEK->Locate("NMR", 20002, {}));
  OpenBook();
  {
    DialogAnswerer answerer;
    EXPECT_TRUE(AcceptMarkedRows("2", "ПРОДАЖА"_a, nullptr));
  }
  EXPECT_EQ(Dm->qBUF_ORVEK->RecordCount(), 1);
  EXPECT_EQ(Dm->qBUF_ORVEK->FieldByName("NMR")->AsInteger(), 20001);

  Execute("insert into S_KLIEN (NMR, KLIEN, NAMEP, STS) values (20100, 'НОВЫЙ', 'Новый', '')"_a);
  DialogAnswerer answerer;
  EXPECT_FALSE(AcceptMarkedRows("2", "ПРОДАЖА"_a, nullptr));
  EXPECT_TRUE(answerer.Seen.empty());
  EXPECT_EQ(Count("BUF_ORVEK"), 0);
  EXPECT_TRUE(Dm->qBUF_ORVEK->IsEmpty());
  EXPECT_EQ(Count("ORVEK", "NMR > 10000 and KV = '2'"), 2);
}

TEST_F(BufferTest, AFileHeldOpenByAnotherProgramRaisesTheOpenErrorAndLoadsNothing) {
  SaveFile(ImportTable());
  TFileStream holder(BufferFilePath(), fmOpenReadWrite | fmShareExclusive);
  EXPECT_THROW(LoadBufferFile(TDbfCoding::Dos), EFOpenError);
  EXPECT_EQ(Count("BUF_ORVEK"), 0);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}
