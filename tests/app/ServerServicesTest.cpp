// The backup service of a ledger database that a server keeps for an
// office, against the tests' own server: copies made and restored through
// the server, and a restore that never takes the database away from a
// colleague who is working in it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <memory>

#include "app/Dm.h"
#include "app/QZFiles.h"
#include "app/z_Archive.h"
#include "app/z_Backup.h"
#include "db/client/pTRMDatabase.h"
#include "db/client/pTRMQuery.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/YesSayer.h"
#include "tests/support/TestDatabase.h"

namespace {

// Another desktop's connection to the same database through the server.
class Colleague {
 public:
  explicit Colleague(const AnsiString& dbName) {
    FTransaction.SetDefaultDatabase(&FDatabase);
    FDatabase.SetDefaultTransaction(&FTransaction);
    FDatabase.SetSQLDialect(3);
    FDatabase.ConnectParams()->SetCharSet("WIN1251");
    FDatabase.ConnectParams()->SetUserName(kTestUser);
    FDatabase.ConnectParams()->SetPassword(kTestPassword);
    FDatabase.SetDBName(dbName);
    FDatabase.Open();
  }
  ~Colleague() { Leave(); }

  // Runs sql and commits it.
  void Exec(const AnsiString& sql) {
    TpTRMQuery query;
    query.SetDatabase(&FDatabase);
    query.SetTransaction(&FTransaction);
    query.SetSQLText(sql);
    FTransaction.StartTransaction();
    query.ExecQuery();
    FTransaction.Commit();
  }
  void Leave() {
    if (FTransaction.Active())
      FTransaction.RollBack();
    if (FDatabase.Connected())
      FDatabase.Close();
  }

 private:
  TpTRMDatabase FDatabase;
  TpTRMTransaction FTransaction;
};

// A program folder whose settings name the database on the tests' server,
// as the office set-up of the README writes them.
class ServerServicesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    templateFolder = new TempProgramFolder;
    templateFile = templateFolder->CreateDatabase();
  }
  static void TearDownTestSuite() {
    delete templateFolder;
    templateFolder = nullptr;
  }

  void SetUp() override {
    server = TestServer::Shared();
    if (!server)
      GTEST_SKIP() << TestServer::SkipReason();
    SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0); });
    database = folder.File("served/orvek.fdb");
    ForceDirectories(ExtractFileDir(database));
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(templateFile), QString::fromStdString(database)));
    folder.WriteIni("[db]\r\nmode=\r\nserver=127.0.0.1/" + IntToStr(server->Port()) +
                    "\r\npath=" + database + "\r\n");
    modules = std::make_unique<DataModules>(folder.Path(), true);
    DialogAnswerer answerer;
    ASSERT_TRUE(QZDm->ConnectDatabase());
    Dm->qS_OFFIC->Open();
    ForceDirectories(QZDm->GetBackupDir());
  }
  void TearDown() override {
    modules.reset();
    SetNowSource(nullptr);
  }

  AnsiString DbName() const { return server->ConnectionString(database); }
  static void Exec(const AnsiString& sql) {
    QZDm->sql->Close();
    QZDm->sql->SQL()->SetText(sql);
    QZDm->sql->ExecQuery();
    QZDm->sql->Close();
  }
  static AnsiString Organisation() {
    Dm->qS_OFFIC->Close();
    Dm->qS_OFFIC->Open();
    return Dm->qS_OFFIC->FieldByName("NAMEP")->AsString();
  }
  // Makes a copy named name through the creation card; the lines shown.
  std::vector<AnsiString> Backup(Tz_Backup_fm* list, const AnsiString& name) {
    ModalWatcher<Tz_Backup_bk> card([&](Tz_Backup_bk* form) {
      form->eBackName->SetText(name);
      form->bSave->Click();
    });
    YesSayer answers;
    list->aInsExecute(nullptr);
    return answers.Lines;
  }
  // Restores the copy in row; the lines shown.
  static std::vector<AnsiString> Restore(Tz_Backup_fm* list, Integer row) {
    list->g->SetRow(row);
    YesSayer answers;
    list->aOpeExecute(nullptr);
    return answers.Lines;
  }
  std::unique_ptr<Tz_Backup_fm> List() {
    auto list = std::make_unique<Tz_Backup_fm>(nullptr);
    list->AfterConstruction();
    return list;
  }

  static TempProgramFolder* templateFolder;
  static std::string templateFile;
  TestServer* server = nullptr;
  TempProgramFolder folder;
  std::string database;
  std::unique_ptr<DataModules> modules;
};

TempProgramFolder* ServerServicesTest::templateFolder = nullptr;
std::string ServerServicesTest::templateFile;

}  // namespace

TEST_F(ServerServicesTest, CopiesComeFromTheServerAndRestoreOnlyThisProgramsData) {
  auto list = List();
  Exec("update S_OFFIC set NAMEP = 'ООО Ромашка'"_a);
  std::vector<AnsiString> lines = Backup(list.get(), "good");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Резервная копия данных создана"_a);
  Exec("update S_OFFIC set PROGR = 'kassa'");
  lines = Backup(list.get(), "other-program");
  ASSERT_EQ(lines.size(), 1u);
  Exec("update S_OFFIC set PROGR = 'orvek', NAMEP = 'ИП Лютик'"_a);

  // The copies are the server's backups, written on this side and only
  // for this user.
  EXPECT_EQ(list->g->Cells(0, 0), "good.fbk");
  EXPECT_EQ(list->g->Cells(0, 1), "other-program.fbk");
  const QFileInfo copy(ToQPath(folder.Path() + "/backup/good.fbk"));
  EXPECT_GT(copy.size(), 0);
  EXPECT_EQ(copy.permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

  lines = Restore(list.get(), 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "База данных другой программы"_a);
  EXPECT_EQ(Organisation(), "ИП Лютик"_a);

  lines = Restore(list.get(), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "База данных восстановлена из резервной копии"_a);
  EXPECT_EQ(Organisation(), "ООО Ромашка"_a);
  EXPECT_EQ(QZDm->db->DBName(), DbName());
  // The trial restore beside the database is gone.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(PartFileOf(database))));
}

// A colleague works in the database while the restore is asked for: the
// restore is refused with the reason, and nothing either of them entered is
// lost. Once the colleague has left, the same restore goes through.
TEST_F(ServerServicesTest, ARestoreWhileAColleagueIsConnectedIsRefusedAndLosesNothing) {
  auto list = List();
  ASSERT_EQ(Backup(list.get(), "morning").size(), 1u);
  Exec("update S_OFFIC set NAMEP = 'После копии'"_a);
  auto colleague = std::make_unique<Colleague>(DbName());
  colleague->Exec("update S_KLIEN set KLIEN = 'Новый клиент' where NMR = 1101"_a);

  std::vector<AnsiString> lines = Restore(list.get(), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "Восстановление невозможно: с базой данных работают другие пользователи. Попросите их "
            "закрыть программу и повторите восстановление."_a);
  colleague->Exec("update S_KLIEN set NAMEP = 'ул. Садовая' where NMR = 1101"_a);
  colleague->Leave();

  // Reconnected, the program sees both its own and the colleague's work.
  QZDm->db->Close();
  QZDm->db->Open();
  EXPECT_EQ(Organisation(), "После копии"_a);
  QZDm->q->Close();
  QZDm->q->SelectSQL()->SetText("select KLIEN || ', ' || NAMEP from S_KLIEN where NMR = 1101");
  QZDm->q->Open();
  EXPECT_EQ(QZDm->q->Fields()->Fields(0)->AsString(), "Новый клиент, ул. Садовая"_a);
  QZDm->q->Close();

  lines = Restore(list.get(), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "База данных восстановлена из резервной копии"_a);
  EXPECT_NE(Organisation(), "После копии"_a);
  // The database is in use again: a colleague connects as before.
  EXPECT_NO_THROW(Colleague{DbName()});
}

// The archive copies the database file, which the server holds open: the
// refusal says why in Russian, and the program goes on.
TEST_F(ServerServicesTest, AnArchiveOfAServedDatabaseSaysTheFileIsInUse) {
  ForceDirectories(QZDm->GetArchiveDir());
  auto archives = std::make_unique<Tz_Archive_fm>(nullptr);
  archives->AfterConstruction();
  ModalWatcher<Tz_Archive_bk> card([](Tz_Archive_bk* form) {
    form->bSave->Click();
    if (form->ModalResult() == mrNone)
      form->bCancel->Click();
  });
  // The colleague keeps the served database open (the server holds the
  // file while anybody is attached).
  Colleague colleague(DbName());
  YesSayer answers;
  archives->aInsExecute(nullptr);
  ASSERT_EQ(answers.Lines.size(), 2u);
  EXPECT_EQ(answers.Lines[0],
            "С базой данных сейчас работает другая программа: программа другого пользователя или "
            "сервер баз данных. Закройте её и повторите."_a);
  EXPECT_EQ(answers.Lines[1], "Архивная копия программы НЕ создана"_a);
  EXPECT_TRUE(Dm->qS_OFFIC->Active());
}
