// The import buffer on the fixture ledger: loading the import file from the
// buffer folder into the buffer table, accepting the marked rows into the
// book of the current year, and the buffer's windows that do both.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/Dm.h"
#include "app/QZDm.h"
#include "app/QZPrms.h"
#include "ledger/BUF_ORVEK_bk.h"
#include "ledger/BUF_ORVEK_exp.h"
#include "ledger/BUF_ORVEK_fm.h"
#include "ledger/BUF_ORVEK_imp.h"
#include "ledger/BUF_ORVEK_klien_bk.h"
#include "ledger/LedgerWindows.h"
#include "ledger/ORVEKFrame.h"
#include "ledger/Oper_fm.h"
#include "ledger/ReferenceBooks.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/DbfWriter.h"
#include "tests/ledger/MainWindowFixture.h"
#include "tests/platform/ui/RenderHelper.h"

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
  // A table of the fixtures' DBF folder as the import file.
  static void CopyFixture(const char* name) {
    const QString target = QString::fromStdString(folder->File("buffer/orvek.dbf"));
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(ORVEK_SOURCE_DIR "/tests/fixtures/dbf/" + QString(name), target));
  }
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
  writer.Add({"d", AnsiToOem("БЕТА"_a), "", "13", "-98765.4", ""});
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
  DbfWriter unknownOperation = ImportTable();
  unknownOperation.Add({"K", "", "", "", "1", ""});
  const struct {
    const DbfWriter* file;
    const char* fixture;
    AnsiString message;
  } cases[] = {
      {nullptr, nullptr, "Файл orvek.dbf отсутствует"_a},
      {&memo, nullptr, "Некорректный тип DBF"_a},
      {&unterminated, nullptr, "Нарушена структура заголовка"_a},
      {&unknownOperation, nullptr,
       "Файл не загружен: в записи 4 поле OPER содержит \"K\", а должно содержать \"d\" "
       "(доход) или \"k\" (расход)"_a},
      {nullptr, "libreoffice-text-columns.dbf",
       "Файл не загружен: поле SUMMA имеет тип C, а должно быть числовым (тип N); поле DATA "
       "имеет тип C, а должно быть датой (тип D)"_a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AnsiToUtf8(c.message));
    if (c.file)
      SaveFile(*c.file);
    if (c.fixture)
      CopyFixture(c.fixture);
    DialogAnswerer answerer;
    LoadBufferFile(TDbfCoding::Windows);
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Kind, TQZDlgKind::Error);
    EXPECT_EQ(answerer.Seen[0].Text2, ErrorDialogText(c.message));
    EXPECT_EQ(Count("BUF_ORVEK"), 0);
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
}

// LibreOffice wrote the amounts 2.675, 1.115, 0.005, -2.675 and 1234.565
// into a numeric field of three decimals.
TEST_F(BufferTest, AmountsWithMoreDecimalsRoundHalfAwayFromZero) {
  CopyFixture("libreoffice-three-decimals.dbf");
  LoadBufferFile(TDbfCoding::Windows);
  TpTRMDataSet* q = QZDm->q;
  q->Close();
  q->SelectSQL()->SetText("select cast(SUMMA as varchar(20)) from BUF_ORVEK order by DOKU");
  q->Open();
  std::vector<AnsiString> amounts;
  for (; !q->Eof(); q->Next())
    amounts.push_back(q->Fields()->Fields(0)->AsString());
  q->Close();
  EXPECT_EQ(amounts, (std::vector<AnsiString>{"2.68", "1.12", "0.01", "-2.68", "1234.57"}));
}

TEST_F(BufferTest, AFileCutOffMidWayLoadsItsWholeRecordsAndSaysHowMany) {
  // A table LibreOffice wrote, cut off in its third record.
  QFile source(ORVEK_SOURCE_DIR "/tests/fixtures/dbf/libreoffice-1251.dbf");
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QFile cut(QString::fromStdString(folder->File("buffer/orvek.dbf")));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(source.read(0xE1 + 2 * 0x34 + 10));
  cut.close();
  DialogAnswerer answerer;
  LoadBufferFile(TDbfCoding::Windows);
  ASSERT_EQ(answerer.Seen.size(), 1u);
  EXPECT_EQ(answerer.Seen[0].Kind, TQZDlgKind::Error);
  EXPECT_EQ(answerer.Seen[0].Text2,
            ErrorDialogText("Файл загружен не полностью: в заголовке файла указано 6 записей, а в "
                            "файле их 2; загружено 2"_a));
  EXPECT_EQ(Count("BUF_ORVEK"), 2);
  EXPECT_EQ(Count("BUF_ORVEK", "KLIEN = 'ИП Сидоров' and SUMMA = 15500.75"_a), 1);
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

// An acceptance whose every row the book refuses, into a book with no
// entries, leaves the book on the cancelled insert's index; the next commit
// of the write transaction the book shares (a new client saved) goes
// through.
TEST_F(BufferTest, AFullyRefusedAcceptanceIntoAnEmptyBookLeavesTheNextSaveWorking) {
  Execute("insert into S_GOD (NMR, NAMEV, GOD, STS) values (10001, 'Пустая', '2030', '')"_a);
  Dm->YearNmr = 10001;
  AddBufferRow(20001, "'d', 'НЕТ ТАКОГО', '2030-01-10', '1', 100, '', '*'"_a);
  Dm->qBUF_ORVEK->Close();
  Dm->qBUF_ORVEK->Open();
  TpTRMDataSet* book = Dm->qORVEK;
  book->Close();
  for (const char* name : {"DF_", "DT_", "KLIEN_", "OPERA_", "STS_"})
    book->ParamByName(name)->SetAsVariant(Null());
  book->ParamByName("GOD_NMR_")->SetAsVariant(10001);
  book->Open();
  {
    DialogAnswerer answerer;
    EXPECT_TRUE(AcceptMarkedRows("1", "ПРОДАЖА"_a, nullptr));
  }
  TpTRMDataSet* clients = Dm->qS_KLIEN;
  clients->Close();
  clients->ParamByName("STS_")->SetAsVariant(Null());
  clients->Open();
  clients->Insert();
  clients->FieldByName("NMR")->SetAsInteger(20009);
  clients->FieldByName("KLIEN")->SetAsString("НЕТ ТАКОГО"_a);
  EXPECT_NO_THROW(clients->Post());
  if (clients->State() != dsBrowse)
    clients->Cancel();
  clients->Close();
  book->Close();
  Dm->YearNmr = 1002;
  Execute("delete from S_GOD where NMR = 10001");
  EXPECT_EQ(Count("S_KLIEN", "NMR = 20009"), 1);
}

// The database refuses to delete one accepted row from the buffer: its book
// row is taken back with it, and accepting again after the refusal is lifted
// books that row once.
TEST_F(BufferTest, ARefusedBufferDeleteTakesItsBookRowBackAndAcceptingAgainBooksItOnce) {
  AddBufferRow(20001, "'d', 'АЛЬФА', '2024-05-10', '1', 100, '', '*'"_a);
  AddBufferRow(20002, "'d', 'АЛЬФА', '2024-05-11', '2', 200, '', '*'"_a);
  Execute("create exception BUF_ORVEK_HELD 'Строка буфера занята'"_a);
  Execute(
      "create trigger BUF_ORVEK_HOLD for BUF_ORVEK before delete as "
      "begin if (old.NMR = 20002) then exception BUF_ORVEK_HELD; end");
  Integer before = 0;
  bool held = true;
  auto release = [&] {
    if (!held)
      return;
    held = false;
    Execute("drop trigger BUF_ORVEK_HOLD");
    Execute("drop exception BUF_ORVEK_HELD");
  };
  TryFinally(
      [&] {
        Dm->qBUF_ORVEK->Close();
        Dm->qBUF_ORVEK->Open();
        OpenBook();
        // Every row of the book, as a grid scrolled to its end shows them.
        Dm->qORVEK->FetchAll();
        before = Dm->qORVEK->RecordCount();
        {
          DialogAnswerer answerer;
          EXPECT_TRUE(AcceptMarkedRows("2", "ПРОДАЖА"_a, nullptr));
          EXPECT_EQ(answerer.Seen.size(), 1u);
        }
        EXPECT_EQ(Count("ORVEK", "NMR > 10000 and DOKU = '1'"), 1);
        EXPECT_EQ(Count("ORVEK", "NMR > 10000 and DOKU = '2'"), 0);
        EXPECT_EQ(Count("BUF_ORVEK", "NMR = 20002 and STS = '*'"), 1);
        EXPECT_EQ(Dm->qORVEK->RecordCount(), before + 1) << "the book shows no row taken back";
        EXPECT_EQ(Dm->qBUF_ORVEK->RecordCount(), 1);

        release();
        DialogAnswerer answerer;
        EXPECT_FALSE(AcceptMarkedRows("2", "ПРОДАЖА"_a, nullptr));
        EXPECT_TRUE(answerer.Seen.empty());
      },
      release);
  EXPECT_EQ(Count("ORVEK", "NMR > 10000 and DOKU = '2'"), 1);
  EXPECT_EQ(Count("BUF_ORVEK"), 0);
  EXPECT_EQ(Dm->qORVEK->RecordCount(), before + 2);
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

// ---------------------------------------------------------------------------
// The buffer's windows

namespace {

// Shows the buffer list as the book's load action does; act runs on it
// once it is up and must close it.
void RunBufferList(std::function<void(TBUF_ORVEK_fm*)> act) {
  ModalWatcher<TBUF_ORVEK_fm> watcher(std::move(act));
  RegisterLedgerWindows();
  TryFinally([] { ShowImportBuffer(); },
             [] {
               ShowImportBuffer = nullptr;
               MainWindowParts = {};
               // The released windows go now: a list left behind would still
               // be linked to the buffer when the next test opens it.
               Application->ProcessMessages();
             });
  ASSERT_EQ(watcher.Count(), 1);
}

// Picks the row of the one-question picker, or leaves it with Esc (-1).
ModalWatcher<TOper_fm> PickRow(Integer row) {
  return ModalWatcher<TOper_fm>([row](TOper_fm* picker) {
    if (row < 0) {
      picker->aEscExecute(nullptr);
      return;
    }
    picker->g->SetRow(row);
    picker->aEntExecute(nullptr);
  });
}

std::vector<AnsiString> BufferMarks(TDataSet* buffer) {
  std::vector<AnsiString> marks;
  for (buffer->First(); !buffer->Eof(); buffer->Next())
    marks.push_back(buffer->FieldByName("STS")->AsString());
  return marks;
}

}  // namespace

TEST_F(BufferTest, TheBookLoadActionOpensTheListWhoseLoadCardReadsADosFile) {
  SaveFile(ImportTable());
  Dm->qBUF_ORVEK->Close();
  AnsiString coding;
  ModalWatcher<TBUF_ORVEK_imp> card([&](TBUF_ORVEK_imp* c) {
    coding = VarToStr(c->cKODIR->Value());
    EXPECT_EQ(c->aSave->Caption(), "Загрузить"_a);
    EXPECT_EQ(c->ActiveControl(), c->bCancel);
    c->cKODIR->SetValue("d");
    c->aSave->Execute();
  });
  Integer rows = 0;
  AnsiString client;
  RunBufferList([&](TBUF_ORVEK_fm* list) {
    EXPECT_EQ(list->Caption(), " Данные для приема в доходы и расходы"_a);
    EXPECT_TRUE(list->g->Options().Contains(dgMultiSelect));
    list->aImp->Execute();
    rows = list->DataSet()->RecordCount();
    list->DataSet()->First();
    client = list->DataSet()->FieldByName("KLIEN")->AsString();
    list->aEsc->Execute();
  });
  EXPECT_EQ(coding, "w");
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(client, ("ООО \"Ёлочка и берёзка\""_a).substr(0, 20));
  // The list closes the buffer behind it.
  EXPECT_FALSE(Dm->qBUF_ORVEK->Active());
}

// A load the database breaks off still closes the card, and the list shows
// the rows posted before the refused one.
TEST_F(BufferTest, TheLoadCardClosesAndTheListReloadsWhenTheDatabaseRefusesARow) {
  DbfWriter writer({{"DOKU", 'C', 4}});
  writer.Add({"1"}).Add({"2"}).Add({"3"});
  SaveFile(writer);
  const auto next = ServerInteger("select gen_id(entity_id, 0) from rdb$database");
  AddBufferRow(next + 2, "'d', '', null, 'old', 0, '', ''");
  DialogAnswerer answerer;
  TModalResult closedWith = mrNone;
  bool refused = false;
  ModalWatcher<TBUF_ORVEK_imp> card([&](TBUF_ORVEK_imp* c) {
    try {
      c->aSave->Execute();
    } catch (const Exception&) {
      refused = true;
    }
    closedWith = c->ModalResult();
  });
  Integer rows = 0;
  RunBufferList([&](TBUF_ORVEK_fm* list) {
    list->aImp->Execute();
    rows = list->DataSet()->RecordCount();
    list->aEsc->Execute();
  });
  EXPECT_TRUE(refused);
  EXPECT_EQ(closedWith, mrOk);
  EXPECT_EQ(rows, 2);
}

TEST_F(BufferTest, MarksToggleOneRowOrAllRows) {
  for (Integer nmr : {20001, 20002, 20003})
    AddBufferRow(nmr, "'d', 'АЛЬФА', '2024-05-10', '1', 100, '', ''"_a);
  std::vector<std::vector<AnsiString>> seen;
  RunBufferList([&](TBUF_ORVEK_fm* list) {
    TDataSet* buffer = list->DataSet();
    ASSERT_TRUE(buffer->Locate("NMR", 20002, {}));
    list->aTab->Execute();
    seen.push_back(BufferMarks(buffer));
    ASSERT_TRUE(buffer->Locate("NMR", 20002, {}));
    {
      auto markAll = PickRow(0);
      list->aSts->Execute();
    }
    // The list keeps its row.
    EXPECT_EQ(buffer->FieldByName("NMR")->AsInteger(), 20002);
    ASSERT_TRUE(buffer->Locate("NMR", 20003, {}));
    list->aTab->Execute();
    seen.push_back(BufferMarks(buffer));
    {
      auto unmarkAll = PickRow(1);
      list->aSts->Execute();
    }
    seen.push_back(BufferMarks(buffer));
    {
      auto leave = PickRow(-1);
      list->aSts->Execute();
    }
    seen.push_back(BufferMarks(buffer));
    list->aEsc->Execute();
  });
  const std::vector<std::vector<AnsiString>> expected = {
      {"", "*", ""}, {"*", "*", ""}, {"", "", ""}, {"", "", ""}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Count("BUF_ORVEK", "STS = '*'"), 0);
}

TEST_F(BufferTest, RowCardEditsTheRowAndItsPickersOfferTheRowsKind) {
  AddBufferRow(20001, "'k', 'БЕТА', '2024-05-10', '1', 100, '', ''"_a);
  AddBufferRow(20002, "'', 'БЕТА', null, '2', 0, '', ''"_a);
  std::vector<Variant> offered;
  ModalWatcher<TS_KLIEN_fm> clients([&](TS_KLIEN_fm* l) {
    offered.push_back(static_cast<TpTRMDataSet*>(l->DataSet())->ParamByName("STS_")->AsVariant());
    ASSERT_TRUE(l->DataSet()->Locate("KLIEN", "ЁЛКА"_a, {}));
    l->aEnt->Execute();
  });
  std::vector<AnsiString> captions;
  ModalWatcher<TBUF_ORVEK_bk> card([&](TBUF_ORVEK_bk* c) {
    captions.push_back(c->Caption());
    bool picked = false;
    c->eKLIENEditButtons0Click(nullptr, picked);
    EXPECT_TRUE(picked);
    c->eSUMMA->SetValue(1234.5);
    c->aSave->Execute();
  });
  RunBufferList([&](TBUF_ORVEK_fm* list) {
    for (Integer nmr : {20001, 20002}) {
      ASSERT_TRUE(list->DataSet()->Locate("NMR", nmr, {}));
      list->aOpe->Execute();
    }
    list->aEsc->Execute();
  });
  EXPECT_EQ(captions, (std::vector<AnsiString>{"  Расход"_a, "  Расход"_a}));
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(VarToStr(offered[0]), "-");
  // A row loaded without an operation offers every client.
  EXPECT_TRUE(VarIsNull(offered[1]));
  EXPECT_EQ(Count("BUF_ORVEK", "KLIEN = 'ЁЛКА' and SUMMA = 1234.5"_a), 2);
}

TEST_F(BufferTest, AcceptanceCardAsksQuarterAndOperationThenAccepts) {
  AddBufferRow(20001, "'d', 'АЛЬФА', '2024-05-10', '1', 100, '', '*'"_a);
  AddBufferRow(20002, "'k', 'БЕТА', null, '2', 200, '', '*'"_a);
  OpenBook();
  DialogAnswerer answerer;
  auto quarter = PickRow(2);
  ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm* l) {
    ASSERT_TRUE(l->DataSet()->Locate("OPERA", "АРЕНДА"_a, {}));
    l->aEnt->Execute();
  });
  AnsiString summary;
  bool buttonsShown = false;
  ModalWatcher<TBUF_ORVEK_exp> card(
      [&](TBUF_ORVEK_exp* c) {
        summary = c->lText->Caption();
        buttonsShown = c->bSave->Visible() && c->bCancel->Visible();
        EXPECT_EQ(c->ActiveControl(), c->bCancel);
        c->aSave->Execute();
      },
      [](TBUF_ORVEK_exp* c) { return c->aSave->Enabled(); });
  Integer left = -1;
  RunBufferList([&](TBUF_ORVEK_fm* list) {
    list->aExp->Execute();
    left = list->DataSet()->RecordCount();
    list->aEsc->Execute();
  });
  EXPECT_EQ(summary, "2024 г., 3 квартал, АРЕНДА"_a);
  EXPECT_TRUE(buttonsShown);
  EXPECT_EQ(left, 1);
  ASSERT_EQ(answerer.Seen.size(), 1u);
  EXPECT_EQ(answerer.Seen[0].Text1, "Не все отмеченные документы приняты."_a);
  EXPECT_EQ(Count("ORVEK", "NMR > 10000 and KV = '3' and OPERA = 'АРЕНДА' and KLIEN = 'АЛЬФА'"_a),
            1);
}

// While its quarter and operation pickers ask, the acceptance card under
// them already shows its texts (dark pixels of its caption line and the
// year), and its own caption is empty.
TEST_F(BufferTest, AcceptanceCardIsDrawnUnderItsPickers) {
  AddBufferRow(20001, "'d', 'АЛЬФА', '2024-05-10', '1', 100, '', '*'"_a);
  OpenBook();
  std::vector<int> darkPixels;
  auto look = [&] {
    TBUF_ORVEK_exp* card = nullptr;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
      if (auto* form = dynamic_cast<TBUF_ORVEK_exp*>(Screen->Forms(i)))
        card = form;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Caption(), "");
    EXPECT_TRUE(card->Handle()->windowTitle().isEmpty());
    const QImage shown = card->Handle()->grab().toImage();
    darkPixels.push_back(CountDarkPixels(shown, shown.rect()));
  };
  ModalWatcher<TOper_fm> quarter([&](TOper_fm*) {
    look();
    UserKey(Qt::Key_Return);
  });
  ModalWatcher<TS_OPERA_fm> operations([&](TS_OPERA_fm*) {
    look();
    UserKey(Qt::Key_Escape);
  });
  RunBufferList([&](TBUF_ORVEK_fm*) {
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    UserKey(Qt::Key_Escape);
  });
  ASSERT_EQ(darkPixels.size(), 2u);
  EXPECT_GT(darkPixels[0], 100) << "an empty box under the quarter picker";
  EXPECT_GT(darkPixels[1], 100) << "an empty box under the operations list";
}

TEST_F(BufferTest, LeavingEitherAcceptancePickerAcceptsNothing) {
  AddBufferRow(20001, "'d', 'АЛЬФА', '2024-05-10', '1', 100, '', '*'"_a);
  OpenBook();
  for (bool inQuarter : {true, false}) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    SCOPED_TRACE(inQuarter);
    auto quarter = PickRow(inQuarter ? -1 : 0);
    ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm* l) { l->aEsc->Execute(); });
    RunBufferList([&](TBUF_ORVEK_fm* list) {
      list->aExp->Execute();
      list->aEsc->Execute();
    });
    EXPECT_EQ(operations.Count(), inQuarter ? 0 : 1);
    EXPECT_EQ(Count("BUF_ORVEK"), 1);
    EXPECT_EQ(Count("ORVEK", "NMR > 10000"), 0);
  }
}

// A new client saved under a shorter name renames the row's client; a name
// already in the clients book says "Повтор" and keeps the card open.
TEST_F(BufferTest, NewClientCardRegistersTheRowsClient) {
  AddBufferRow(20001, "'d', 'ТОРГОВЫЙ ДОМ ВОСТОК', '2024-05-10', '1', 100, '', '*'"_a);
  AddBufferRow(20002, "'d', 'альфа', '2024-05-10', '2', 100, '', '*'"_a);
  std::vector<AnsiString> lines;
  ModalWatcher<TQZDlgForm> dialogs([&](TQZDlgForm* d) {
    lines.push_back(d->Text2);
    d->aReadyExecute(nullptr);
  });
  std::vector<AnsiString> prefilled;
  ModalWatcher<TBUF_ORVEK_klien_bk> card([&](TBUF_ORVEK_klien_bk* c) {
    prefilled.push_back(c->eKLIEN->Text() + "|" + c->eNAMEP->Text() + "|" + c->lSTS->Caption() +
                        "|" + c->aSave->Caption());
    if (c->eKLIEN->Text() == "альфа"_a) {
      UserReplaceText(c->eKLIEN, "");
      UserClick(c->bSave);
      EXPECT_EQ(c->ModalResult(), mrNone);
      UserReplaceText(c->eKLIEN, "АЛЬФА"_a);
      UserClick(c->bSave);
      EXPECT_EQ(c->ModalResult(), mrNone);
      UserKey(Qt::Key_Escape);
      return;
    }
    UserReplaceText(c->eKLIEN, "ВОСТОК"_a);
    UserClick(c->bSave);
  });
  RunBufferList([&](TBUF_ORVEK_fm* list) {
    for (Integer nmr : {20001, 20002}) {
      ASSERT_TRUE(list->DataSet()->Locate("NMR", nmr, {}));
      list->aKlien->Execute();
    }
    list->aEsc->Execute();
  });
  EXPECT_EQ(prefilled, (std::vector<AnsiString>{
                           "ТОРГОВЫЙ ДОМ ВОСТОК|ТОРГОВЫЙ ДОМ ВОСТОК|доход/расход|Создать"_a,
                           "альфа|альфа|доход/расход|Создать"_a}));
  EXPECT_EQ(lines, (std::vector<AnsiString>{"Не заполнено поле \"Клиент\""_a, "Повтор"_a}));
  EXPECT_EQ(Count("S_KLIEN", "KLIEN = 'ВОСТОК' and NAMEP = 'ТОРГОВЫЙ ДОМ ВОСТОК'"_a), 1);
  EXPECT_EQ(Count("BUF_ORVEK", "NMR = 20001 and KLIEN = 'ВОСТОК'"_a), 1);
  EXPECT_EQ(Count("BUF_ORVEK", "NMR = 20002 and KLIEN = 'альфа'"_a), 1);
  EXPECT_FALSE(Dm->qS_KLIEN->Active());
}

// Alt+K on a row: the new client's full name, typed long, wraps in its
// three-line editor.
TEST_F(BufferTest, NewClientCardWrapsALongFullName) {
  AddBufferRow(20001, "'d', 'ВОСТОК', '2024-05-10', '1', 100, '', '*'"_a);
  const AnsiString name =
      "Общество с ограниченной ответственностью \"Торговый дом Восток-Запад\""_a;
  ModalWatcher<TBUF_ORVEK_klien_bk> card([&](TBUF_ORVEK_klien_bk* c) {
    TabTo(c->eNAMEP);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType(name);
    EXPECT_EQ(c->eNAMEP->Height(), 52);
    EXPECT_GE(c->eNAMEP->LineCount(), 2);
    EXPECT_GE(c->eNAMEP->CaretPos().Y, 1) << "the name ran on in one line";
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  RunBufferList([&](TBUF_ORVEK_fm*) {
    UserKey(Qt::Key_K, Qt::AltModifier);
    UserKey(Qt::Key_Escape);
  });
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("S_KLIEN", "KLIEN = 'ВОСТОК' and NAMEP = '"_a + name + "'"), 1);
}

// The whole road from the book: load the file, mark every row, accept them
// in the 2nd quarter as sales; the book then shows the new entry and keeps
// the row it stood on.
TEST_F(BufferTest, TheImportRoadFromTheBookSectionEndsWithTheEntryInTheBook) {
  DbfWriter writer({{"OPER", 'C', 1},
                    {"KLIEN", 'C', 20},
                    {"DATA", 'D', 8},
                    {"DOKU", 'C', 12},
                    {"SUMMA", 'N', 12}});
  writer.Add({"d", "АЛЬФА"_a, "20240603", "ИМП-1"_a, "777.70"});
  SaveFile(writer);
  Dm->qBUF_ORVEK->Close();
  auto frame = std::make_unique<TORVEKFrame>(nullptr);
  frame->OpenSection();
  ASSERT_TRUE(frame->DataSet()->Locate("NMR", 2004, {}));

  ModalWatcher<TBUF_ORVEK_imp> load([](TBUF_ORVEK_imp* c) { c->aSave->Execute(); });
  ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm* l) {
    ASSERT_TRUE(l->DataSet()->Locate("OPERA", "ПРОДАЖА"_a, {}));
    l->aEnt->Execute();
  });
  ModalWatcher<TBUF_ORVEK_exp> accept([](TBUF_ORVEK_exp* c) { c->aSave->Execute(); },
                                      [](TBUF_ORVEK_exp* c) { return c->aSave->Enabled(); });
  ModalWatcher<TBUF_ORVEK_fm> list([](TBUF_ORVEK_fm* l) {
    l->aImp->Execute();
    {
      auto markAll = PickRow(0);
      l->aSts->Execute();
    }
    auto secondQuarter = PickRow(1);
    l->aExp->Execute();
    l->aEsc->Execute();
  });
  RegisterLedgerWindows();
  frame->aImp->Execute();
  ShowImportBuffer = nullptr;
  MainWindowParts = {};
  Application->ProcessMessages();

  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Count("BUF_ORVEK"), 0);
  EXPECT_EQ(frame->DataSet()->FieldByName("NMR")->AsInteger(), 2004);
  ASSERT_TRUE(frame->DataSet()->Locate("DOKU", "ИМП-1"_a, {}));
  EXPECT_EQ(frame->DataSet()->FieldByName("KV")->AsString(), "2");
  EXPECT_EQ(frame->DataSet()->FieldByName("OPERA")->AsString(), "ПРОДАЖА"_a);
  EXPECT_DOUBLE_EQ(frame->DataSet()->FieldByName("SUMMA")->AsFloat(), 777.70);
  frame->CloseSection();
}

// ---------------------------------------------------------------------------
// The buffer list as the user reaches it in the program's main window: Alt+Z
// in the book opens it, Alt+Z there the load card, and Ctrl+Enter in the
// card loads the import file.

namespace {

// A table LibreOffice Calc saved as dBase (Windows-1251) from a CSV file:
// OPER C(1), KLIEN C(20), DATA D, DOKU C(12), SUMMA N(15,2), OSNOV C(240),
// six records of bases up to 105 characters long.
AnsiString LongBasisTable() {
  std::ifstream file(ORVEK_SOURCE_DIR "/tests/fixtures/dbf/libreoffice-long-basis.dbf",
                     std::ios::binary);
  return AnsiString(std::istreambuf_iterator<char>(file), {});
}

// The table with the amount of its record (from 0) replaced by amount as
// another program writes it, right-aligned in the 15 characters of SUMMA.
AnsiString WithAmount(AnsiString table, std::size_t record, const AnsiString& amount) {
  const std::size_t at = 0xE1 + record * 0x129 + 42;
  table.replace(at, 15, AnsiString(15 - amount.size(), ' ') + amount);
  return table;
}

class BufferListTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    QDir().mkpath(QString::fromStdString(folder.File("buffer")));
    Click(mtBook);
    Application->ProcessMessages();
    CancelMenuTracking();
    Book()->g->SetFocus();
    Application->ProcessMessages();
  }

  void PutImportFile(const AnsiString& bytes) {
    std::ofstream file(folder.File("buffer/orvek.dbf"), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Opens the list from the book and loads the import file through its load
  // card, then runs look on the list and closes it with Esc. The messages
  // of the load are closed with Enter; their main lines are kept.
  void LoadThroughTheList(const std::function<void(TBUF_ORVEK_fm*)>& look) {
    ModalWatcher<TBUF_ORVEK_imp> card(
        [](TBUF_ORVEK_imp*) { UserKey(Qt::Key_Return, Qt::ControlModifier); });
    ModalWatcher<TQZDlgForm> dialogs([this](TQZDlgForm* d) {
      Messages.push_back(d->Text2);
      UserKey(Qt::Key_Return);
    });
    ModalWatcher<TBUF_ORVEK_fm> list([&](TBUF_ORVEK_fm* l) {
      UserKey(Qt::Key_Z, Qt::AltModifier);
      look(l);
      UserKey(Qt::Key_Escape);
    });
    UserKey(Qt::Key_Z, Qt::AltModifier);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(card.Count(), 1);
  }

  static Integer Count(const AnsiString& where) {
    QZDm->sql->SetSQLText("select count(*) from BUF_ORVEK where " + where);
    QZDm->sql->ExecQuery();
    const Integer value = QZDm->sql->Fields(0)->AsInteger();
    QZDm->sql->Close();
    return value;
  }

  std::vector<AnsiString> Messages;
};

// The grid's visible columns side by side, from its left edge.
Integer ColumnsWidth(TDBGridXo* g) {
  Integer width = 0;
  for (Integer i = 0; i < g->Columns()->Count(); ++i)
    if ((*g->Columns())[i]->Visible())
      width += (*g->Columns())[i]->Width() + 1;
  return width;
}

}  // namespace

// The list's grid looks as the book's: after a real load its columns fit
// the window, the basis with its title whole, and only the vertical scroll
// bar shows.
TEST_F(BufferListTest, ALoadedListFitsItsColumnsWithTheBasisWhole) {
  PutImportFile(LongBasisTable());
  const Integer before = Count("1 = 1");
  LoadThroughTheList([&](TBUF_ORVEK_fm* list) {
    TDBGridXo* g = list->g;
    EXPECT_EQ(list->DataSet()->RecordCount(), before + 6);
    EXPECT_EQ(g->OptionsXo(), Book()->g->OptionsXo());
    EXPECT_TRUE(g->AutoFitColWidths());
    EXPECT_FALSE(g->HorzScrollBar()->IsScrollBarShowing()) << "a horizontal scroll bar shows";
    EXPECT_TRUE(g->VertScrollBar()->IsScrollBarShowing());
    EXPECT_LE(ColumnsWidth(g), g->ClientWidth());
    TColumnXo* basis = (*g->Columns())[5];
    ASSERT_EQ(basis->Title()->Caption(), "Основание"_a);
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(g->TitleFont());
    EXPECT_GT(basis->Width(), measure.Canvas()->TextWidth("Основание"_a) + 4)
        << "the basis title is cut";
  });
  EXPECT_TRUE(Messages.empty());
}

// Every record the header counts loads, whatever its first byte, and the
// load says nothing. The buffer keeps the texts without the blanks that pad
// them in the file.
TEST_F(BufferListTest, EveryCountedRecordLoadsWhateverItsFirstByte) {
  AnsiString table = LongBasisTable();
  table[0xE1 + 2 * 0x129] = '\0';
  PutImportFile(table);
  const Integer before = Count("1 = 1");
  Integer rows = 0;
  LoadThroughTheList([&](TBUF_ORVEK_fm* list) { rows = list->DataSet()->RecordCount(); });
  EXPECT_EQ(rows, before + 6);
  EXPECT_TRUE(Messages.empty()) << AnsiToUtf8(Messages.front());
  EXPECT_EQ(Count("KLIEN = 'Ёлка' and char_length(KLIEN) = 4 and DOKU = '45' and "
                  "char_length(DOKU) = 2 and SUMMA = 250.75"_a),
            1);
}

// A loaded row is unmarked with the empty text, as is a row marked and
// unmarked again with Tab: the buffer never holds a NULL mark.
TEST_F(BufferListTest, LoadedAndUnmarkedRowsHoldTheEmptyMark) {
  PutImportFile(LongBasisTable());
  const Integer marked = Count("STS = '*'");
  LoadThroughTheList([&](TBUF_ORVEK_fm*) {
    UserKey(Qt::Key_Tab);
    EXPECT_EQ(Count("STS = '*'"), marked + 1);
    UserKey(Qt::Key_Tab);
  });
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Count("STS is null"), 0);
  EXPECT_GE(Count("STS = ''"), 6);
}

// Amounts written as other programs write them load as the numbers they are;
// one that is no number refuses the file, naming its record and text, and
// the buffer stays as it was.
TEST_F(BufferListTest, AmountsLoadInALocalesFormAndOneThatIsNoNumberRefusesTheFile) {
  PutImportFile(WithAmount(WithAmount(LongBasisTable(), 0, "1234567,89"), 1, "1 250,75"));
  const Integer before = Count("1 = 1");
  LoadThroughTheList([](TBUF_ORVEK_fm*) {});
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Count("1 = 1"), before + 6);
  EXPECT_EQ(Count("KLIEN = 'ООО Ромашка' and SUMMA = 1234567.89"_a), 1);
  EXPECT_EQ(Count("KLIEN = 'ИП Сидоров' and SUMMA = 1250.75"_a), 1);

  PutImportFile(WithAmount(LongBasisTable(), 2, "*************"));
  Integer rows = 0;
  LoadThroughTheList([&](TBUF_ORVEK_fm* list) { rows = list->DataSet()->RecordCount(); });
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0],
            "Файл не загружен: в записи 3 поле SUMMA содержит \"*************\", а должно "
            "содержать число"_a);
  EXPECT_EQ(Count("1 = 1"), before + 6);
  EXPECT_EQ(rows, before + 6);
}

namespace {

// One income row of the client "Ромашка", its name padded to the field's
// 20 characters as DBF files keep texts.
DbfWriter OneRowTable() {
  DbfWriter writer({{"OPER", 'C', 1}, {"KLIEN", 'C', 20}, {"DATA", 'D', 8}, {"SUMMA", 'N', 10}});
  writer.Add({"d", "Ромашка"_a, "20240131", "10.00"});
  return writer;
}

}  // namespace

// A file a DOS program wrote under the capital name ORVEK.DBF loads as the
// file of the buffer folder.
TEST_F(BufferListTest, AnImportFileNamedInCapitalsLoads) {
  OneRowTable().Save(folder.File("buffer/ORVEK.DBF"));
  LoadThroughTheList([](TBUF_ORVEK_fm*) {});
  EXPECT_TRUE(Messages.empty()) << AnsiToUtf8(Messages.front());
  EXPECT_EQ(Count("KLIEN = 'Ромашка'"_a), 1);
}

// The road of a loaded row whose client is missing, by keys: the acceptance
// refuses it; Alt+K and Save on the new-client card register the client as
// the file gave it, the card closes without a message, and the next
// acceptance books the row and takes it out of the buffer.
TEST_F(BufferListTest, ARefusedRowsClientIsRegisteredByAltKAndTheRowIsAcceptedAfter) {
  for (const char* table : {"BUF_ORVEK", "ORVEK", "S_KLIEN", "S_OPERA"})
    Sql(AnsiString("delete from ") + table);
  PutImportFile(OneRowTable().Bytes());
  ModalWatcher<TOper_fm> pickers([](TOper_fm*) { UserKey(Qt::Key_Return); });
  ModalWatcher<TS_OPERA_bk> newOperation([](TS_OPERA_bk*) {
    UserType("ПРОДАЖА"_a);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ModalWatcher<TS_OPERA_fm> operations([](TS_OPERA_fm* list) {
    if (list->DataSet()->IsEmpty())
      UserKey(Qt::Key_Insert);
    UserKey(Qt::Key_Return);
  });
  ModalWatcher<TBUF_ORVEK_exp> acceptance(
      [](TBUF_ORVEK_exp*) { UserKey(Qt::Key_Return, Qt::ControlModifier); },
      [](TBUF_ORVEK_exp* c) { return c->bSave->Visible(); });
  std::vector<TModalResult> closedWith;
  ModalWatcher<TBUF_ORVEK_klien_bk> card([&](TBUF_ORVEK_klien_bk* c) {
    UserKey(Qt::Key_Return, Qt::ControlModifier);
    closedWith.push_back(c->ModalResult());
    if (c->ModalResult() == mrNone)
      UserKey(Qt::Key_Escape);
  });
  LoadThroughTheList([](TBUF_ORVEK_fm* list) {
    UserKey(Qt::Key_A, Qt::AltModifier);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    UserKey(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(Pos("Ромашка"_a, list->DataSet()->FieldByName("KLIEN")->AsString()), 1);
    UserKey(Qt::Key_K, Qt::AltModifier);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
  });
  EXPECT_EQ(acceptance.Count(), 2);
  EXPECT_EQ(closedWith, std::vector<TModalResult>{mrOk});
  for (const AnsiString& message : Messages)
    EXPECT_EQ(Pos("Incorrect", message), 0) << AnsiToUtf8(message);
  EXPECT_EQ(MainWindowTest::Count("S_KLIEN", "KLIEN = 'Ромашка'"_a), 1);
  EXPECT_EQ(MainWindowTest::Count("ORVEK", "KLIEN = 'Ромашка'"_a), 1);
  EXPECT_EQ(Count("KLIEN = 'Ромашка'"_a), 0);
}

// An unmarked row, loaded or unticked by a click, shows an empty box, not
// the grey third state of the mark's check box.
TEST_F(BufferListTest, AnUnmarkedRowShowsAnEmptyBoxAndAClickTicksAndUnticksIt) {
  PutImportFile(OneRowTable().Bytes());
  std::vector<Integer> states;
  LoadThroughTheList([&](TBUF_ORVEK_fm* list) {
    TDBGridXo* g = list->g;
    TColumnXo* mark = g->FindFieldColumn("STS");
    ASSERT_NE(mark, nullptr);
    states.push_back(mark->GetCheckboxState());
    const TRect cell = g->CellRect(g->DataToRawColumn(mark->Index()), g->Row());
    for (int click = 0; click < 2; ++click) {
      UserClick(g, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
      states.push_back(mark->GetCheckboxState());
    }
  });
  EXPECT_EQ(states, (std::vector<Integer>{0, 1, 0}));
}
