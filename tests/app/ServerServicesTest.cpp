// The backup service of a ledger database that a server keeps for an
// office, against the tests' own server: copies made and restored through
// the server, and a restore that never takes the database away from a
// colleague who is working in it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <map>
#include <memory>

#include "app/Dm.h"
#include "app/QZFiles.h"
#include "app/QZServerRestore.h"
#include "app/RestoreProgress.h"
#include "app/z_Archive.h"
#include "app/z_Backup.h"
#include "app/z_Progr.h"
#include "db/client/pTRMDatabase.h"
#include "db/client/pTRMQuery.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/AppFixture.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/StartedPrograms.h"
#include "tests/app/UserInput.h"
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
    ConnectTo("served/orvek.fdb");
  }
  // Puts a copy of the template ledger at relative (a UTF-8 path) in the
  // program folder, names it in the settings and starts the program on it.
  void ConnectTo(const std::string& relative) {
    database = folder.File(relative);
    ForceDirectories(Utf8ToAnsi(ExtractFileDir(database)));
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(templateFile), QString::fromStdString(database)));
    folder.WriteIni("[db]\r\nmode=\r\nserver=127.0.0.1/" + IntToStr(server->Port()) +
                    "\r\npath=" + Utf8ToAnsi(database) + "\r\n");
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
      UserReplaceText(form->eBackName, name);
      UserClick(form->bSave);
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

// A ledger in a Russian folder, as an office names its own, is copied and
// restored through the server like any other.
TEST_F(ServerServicesTest, ALedgerInARussianFolderIsCopiedAndRestored) {
  modules.reset();
  ConnectTo("Фирма/orvek.fdb");
  ASSERT_FALSE(HasFatalFailure());
  Exec("update S_OFFIC set NAMEP = 'ООО Ромашка'"_a);
  auto list = List();
  EXPECT_EQ(Backup(list.get(), "good"),
            std::vector<AnsiString>{"Резервная копия данных создана"_a});
  Exec("update S_OFFIC set NAMEP = 'ИП Лютик'"_a);
  const std::vector<AnsiString> lines = Restore(list.get(), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "База данных восстановлена из резервной копии"_a);
  EXPECT_EQ(Organisation(), "ООО Ромашка"_a);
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

// The office's own login instead of the server's administrator, set up as
// the README shows: without rights on the ledger the start says so; given
// the administrator's role in the ledger and on the server, and that role
// named in the settings, the program works, backs up and restores.
TEST_F(ServerServicesTest, AnOfficeLoginWorksThroughTheAdministratorsRole) {
  Exec("create or alter user ORVEK_CLERK password 'clerk-2024'");
  auto dropUser = [] {
    try {
      Exec("drop user ORVEK_CLERK");
    } catch (const Exception&) {
    }
  };
  modules.reset();
  const AnsiString ini = "[db]\r\nmode=\r\nserver=127.0.0.1/" + IntToStr(server->Port()) +
                         "\r\npath=" + database + "\r\nuser=ORVEK_CLERK\r\npassword=clerk-2024\r\n";
  folder.WriteIni(ini);
  auto start = [&](std::vector<AnsiString>& lines) {
    modules = std::make_unique<DataModules>(folder.Path(), true);
    DialogAnswerer answerer;
    const bool connected = QZDm->ConnectDatabase();
    for (const auto& seen : answerer.Seen)
      lines.push_back(seen.Text2);
    return connected;
  };
  std::vector<AnsiString> lines;
  EXPECT_FALSE(start(lines));
  EXPECT_EQ(lines, std::vector<AnsiString>{
                       "У пользователя ORVEK_CLERK нет прав на данные в базе данных. Попросите "
                       "администратора сервера баз данных дать ему роль RDB$ADMIN в этой базе "
                       "данных и на сервере и укажите её в файле orvek.ini (ключ role раздела "
                       "[db])."_a});

  // The README's grants, made by the administrator.
  modules.reset();
  {
    Colleague administrator(DbName());
    administrator.Exec("grant RDB$ADMIN to ORVEK_CLERK");
    administrator.Exec("alter user ORVEK_CLERK grant admin role");
  }
  folder.WriteIni(ini + "role=RDB$ADMIN\r\n");
  lines.clear();
  ASSERT_TRUE(start(lines));
  EXPECT_TRUE(lines.empty());
  Dm->qS_OFFIC->Open();
  ForceDirectories(QZDm->GetBackupDir());
  Exec("update S_OFFIC set NAMEP = 'Касса'"_a);
  auto list = List();
  EXPECT_EQ(Backup(list.get(), "clerk"),
            std::vector<AnsiString>{"Резервная копия данных создана"_a});
  Exec("update S_OFFIC set NAMEP = 'После копии'"_a);
  lines = Restore(list.get(), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "База данных восстановлена из резервной копии"_a);
  EXPECT_EQ(Organisation(), "Касса"_a);
  list.reset();
  // The restored ledger is the restoring login's own (it was SYSDBA's).
  bool ok = false;
  const std::string owner = TestDatabase::RunIsql("connect '" + std::string(DbName()) + "' user " +
                                                      kTestUser + " password '" + kTestPassword +
                                                      "';\nselect MON$OWNER from MON$DATABASE;\n",
                                                  &ok);
  EXPECT_TRUE(ok && owner.find("ORVEK_CLERK") != std::string::npos) << owner;

  // The restored ledger keeps the grant: the login starts on it again.
  modules.reset();
  lines.clear();
  EXPECT_TRUE(start(lines));
  EXPECT_TRUE(lines.empty());
  modules.reset();
  folder.WriteIni("[db]\r\nmode=\r\nserver=127.0.0.1/" + IntToStr(server->Port()) +
                  "\r\npath=" + database + "\r\n");
  modules = std::make_unique<DataModules>(folder.Path(), true);
  DialogAnswerer answerer;
  ASSERT_TRUE(QZDm->ConnectDatabase());
  dropUser();
}

// The archive copies the database file, which the server holds open: the
// refusal says why in Russian, and the program goes on.
TEST_F(ServerServicesTest, AnArchiveOfAServedDatabaseSaysTheFileIsInUse) {
  ForceDirectories(QZDm->GetArchiveDir());
  auto archives = std::make_unique<Tz_Archive_fm>(nullptr);
  archives->AfterConstruction();
  ModalWatcher<Tz_Archive_bk> card([](Tz_Archive_bk* form) {
    UserClick(form->bSave);
    if (form->ModalResult() == mrNone)
      UserClick(form->bCancel);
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

// What the program starts and leaves running (the archived program, the
// browser of a link) holds nothing of the program's: while they run, the
// program backs up, restores and starts again on the served ledger, and
// they hold nothing but their standard input and output.
TEST_F(ServerServicesTest, WhatTheProgramStartsHoldsNothingOfTheProgramsOwn) {
  StandInProgram started;
  started.PutOnPath("xdg-open");
  OpenArchivedProgram(started);
  OpenDocumentationLink();
  ASSERT_TRUE(started.WaitForStarts(2));

  EXPECT_EQ(MakeBackup("running"), std::vector<AnsiString>{"Резервная копия данных создана"_a});
  const std::vector<AnsiString> restored = RestoreOnlyBackup();
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[1], "База данных восстановлена из резервной копии"_a);
  modules.reset();
  modules = std::make_unique<DataModules>(folder.Path(), true);
  DialogAnswerer answerer;
  EXPECT_TRUE(QZDm->ConnectDatabase());
  EXPECT_TRUE(answerer.Seen.empty());

  for (const StandInProgram::TStart& start : started.Starts())
    EXPECT_TRUE(StandInProgram::HoldsOnlyStandardDescriptors(start.Pid)) << start.Arguments;
}

// --- A restore cut off half way -------------------------------------------

namespace {

const char* StepName(TRestoreStep step) {
  switch (step) {
    case TRestoreStep::TrialFed:
      return "the copy begun";
    case TRestoreStep::TrialRestored:
      return "the copy restored, not yet held";
    case TRestoreStep::TrialChecked:
      return "the copy checked";
    case TRestoreStep::OldShutDown:
      return "the old ledger shut down";
    case TRestoreStep::FinalFed:
      return "the ledger being replaced";
    case TRestoreStep::FinalRestored:
      return "the ledger replaced";
    case TRestoreStep::CopyLetGo:
      return "the copy let go, not yet dropped";
    case TRestoreStep::FinishBackedUp:
      return "the copy's backup begun";
    case TRestoreStep::FinishFed:
      return "the copy's backup being fed to the ledger";
  }
  return "?";
}

// The file as the file system knows it: which file, and how large.
std::pair<ino_t, off_t> FileIdentity(const std::string& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? std::pair(info.st_ino, info.st_size)
                                          : std::pair<ino_t, off_t>(0, 0);
}

const char* const kOldKept =
    "Восстановление данных из резервной копии было прервано до замены данных. Данные "
    "остались прежними; если нужны данные из копии, восстановите их ещё раз.";
const char* const kBusy =
    "С другого компьютера сейчас восстанавливают данные из резервной копии. Дождитесь "
    "окончания восстановления и запустите программу снова.";
const char* const kFinished =
    "Восстановление данных из резервной копии было прервано. Оно закончено: база данных "
    "восстановлена из резервной копии.";

// The ledger with some thousand more entries than the fixture has, so that
// the server takes its backup in many pieces, backed up as the only copy;
// then the working ledger changed: another organisation name, the added
// entries gone. The program is not connected at the end, as nobody may be
// while a restore replaces the database.
class InterruptedRestoreTest : public ServerServicesTest {
 protected:
  void SetUp() override {
    ServerServicesTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    Exec(
        "execute block as declare i integer = 0; begin while (i < 5000) do begin "
        "insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, DATA, DOKU, SUMMA, OSNOV, NU, "
        "STS) values (100000 + :i, 1002, '1', 'k', 'БЕТА', 'ЗАКУПКА', '2024-01-15', '2', 1, "
        "'Запись ' || :i, '', 1); i = i + 1; end end"_a);
    Exec("update S_OFFIC set NAMEP = 'Копия'"_a);
    copied = Ledger();
    auto list = List();
    ASSERT_EQ(Backup(list.get(), "copy"),
              std::vector<AnsiString>{"Резервная копия данных создана"_a});
    list.reset();
    Exec("delete from ORVEK where NMR >= 100000");
    Exec("update S_OFFIC set NAMEP = 'После копии'"_a);
    working = Ledger();
    modules.reset();
    pristine = database + ".working";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(database), QString::fromStdString(pristine)));
  }

  // The organisation and the number of entries of the connected ledger.
  static AnsiString Ledger() {
    QZDm->q->Close();
    QZDm->q->SelectSQL()->SetText(
        "select (select NAMEP from S_OFFIC) || ' ' || count(*) from ORVEK");
    QZDm->q->Open();
    const AnsiString value = QZDm->q->Fields()->Fields(0)->AsString();
    QZDm->q->Close();
    return value;
  }

  // Puts the working ledger back, with no attachment left to it.
  void PutWorkingLedgerBack() {
    modules.reset();
    QFile::remove(QString::fromStdString(database));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(pristine), QString::fromStdString(database)));
  }

  // Waits until the server holds no attachment: what a killed program had
  // open and what the server's own restore had open are gone.
  void WaitUntilTheServerIsIdle() {
    int count = -1;
    for (int i = 0; i < 600 && count != 0; ++i) {
      count = server->AttachmentCount();
      if (count != 0)
        usleep(50000);
    }
    ASSERT_EQ(count, 0) << "the server kept attachments of the killed restore";
  }

  // The program started again on the folder: what it said, and the ledger
  // it works in.
  struct TStart {
    std::vector<AnsiString> Lines;
    AnsiString Ledger;
  };
  TStart NextStart() {
    TStart start;
    modules = std::make_unique<DataModules>(folder.Path(), true);
    DialogAnswerer answerer;
    const bool connected = QZDm->ConnectDatabase();
    for (const auto& seen : answerer.Seen)
      start.Lines.push_back(seen.Text2);
    if (connected)
      start.Ledger = Ledger();
    return start;
  }

  // Starts the restore of the only copy in another program, which stops
  // at step stop (none for a step it never reaches) until it is let go on
  // (LetGoOn) or killed.
  QProcess* StartRestoringProgram(TRestoreStep stop) {
    auto* child = new QProcess;
    children.emplace_back(child);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVEK_RESTORE_FOLDER", ToQPath(folder.Path()));
    env.insert("ORVEK_RESTORE_STOP", QString::number(static_cast<int>(stop)));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests",
                  "--gtest_filter=InterruptedRestoreChild.DISABLED_RestoreTheOnlyCopy"});
    return child;
  }
  static void LetGoOn(QProcess* child) { ::kill(pid_t(child->processId()), SIGUSR1); }
  // Reads the program's output until it tells of step; false when it
  // ended or took more than two minutes first.
  static bool WaitForStep(QProcess* child, TRestoreStep step, QString& output) {
    const QString line = "reached " + QString::number(static_cast<int>(step)) + "\n";
    for (int i = 0; i < 1200 && !output.contains(line); ++i) {
      if (!child->waitForReadyRead(100) && child->state() == QProcess::NotRunning)
        break;
      output += QString::fromUtf8(child->readAll());
    }
    return output.contains(line);
  }

  std::string pristine;
  AnsiString copied, working;
  std::vector<std::unique_ptr<QProcess>> children;
};

}  // namespace

namespace {

volatile std::sig_atomic_t letGoOn = 0;

}  // namespace

// The child half of the tests below: the restore of the only copy in the
// backup folder of the program folder ORVEK_RESTORE_FOLDER, telling each
// step on its output; at step ORVEK_RESTORE_STOP it stops until SIGUSR1
// lets it go on, for the test to cut it off there or to start another
// program meanwhile. What it said at the end follows.
TEST(InterruptedRestoreChild, DISABLED_RestoreTheOnlyCopy) {
  const char* folder = std::getenv("ORVEK_RESTORE_FOLDER");
  const char* stop = std::getenv("ORVEK_RESTORE_STOP");
  ASSERT_TRUE(folder && stop);
  std::signal(SIGUSR1, [](int) { letGoOn = 1; });
  SetRestoreStepObserver([stop = std::atoi(stop)](TRestoreStep step) {
    std::printf("reached %d\n", static_cast<int>(step));
    std::fflush(stdout);
    if (static_cast<int>(step) == stop)
      while (!letGoOn)
        usleep(10000);
  });
  DataModules modules(folder, true);
  {
    DialogAnswerer answerer;
    ASSERT_TRUE(QZDm->ConnectDatabase());
  }
  Dm->qS_OFFIC->Open();
  auto list = std::make_unique<Tz_Backup_fm>(nullptr);
  list->AfterConstruction();
  list->g->SetRow(0);
  YesSayer answers;
  list->aOpeExecute(nullptr);
  for (const AnsiString& line : answers.Lines)
    std::printf("said %s\n", AnsiToUtf8(line).c_str());
}

// The restoring program killed before, during and after each step that
// touches the server's files (and once the server itself killed, as when
// the machine loses power): the next start finds a whole ledger, the old
// one or the restored one, online and in use by others too, says which,
// and leaves no copy beside it.
TEST_F(InterruptedRestoreTest, ACutOffRestoreLeavesTheOldOrTheNewLedgerWholeAndOnline) {
  const struct {
    TRestoreStep Step;
    bool KillServer;
    bool Restored;
  } cases[] = {
      {TRestoreStep::TrialFed, false, false},     {TRestoreStep::TrialRestored, false, false},
      {TRestoreStep::TrialChecked, false, false}, {TRestoreStep::OldShutDown, false, true},
      {TRestoreStep::FinalFed, false, true},      {TRestoreStep::FinalRestored, false, true},
      {TRestoreStep::CopyLetGo, false, true},     {TRestoreStep::FinalFed, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << StepName(c.Step) << (c.KillServer ? ", the server killed" : ""));
    const auto workingFile = FileIdentity(database);
    QProcess* child = StartRestoringProgram(c.KillServer ? TRestoreStep(-1) : c.Step);
    QString output;
    ASSERT_TRUE(WaitForStep(child, c.Step, output)) << output.toStdString();
    if (c.KillServer) {
      // The server goes down once it has begun the new database in the
      // old one's place.
      for (int i = 0; i < 6000 && FileIdentity(database) == workingFile; ++i)
        usleep(10000);
      server->Kill();
      // The program, left without its server, says the restore is not
      // finished and that the next start finishes it.
      ASSERT_TRUE(child->waitForFinished(120000)) << "the restoring program did not end";
      output += QString::fromUtf8(child->readAll());
      EXPECT_TRUE(output.contains(
          QString::fromUtf8("said Восстановление данных из резервной копии не закончено.")))
          << output.toStdString();
      ASSERT_TRUE(server->Start());
    } else {
      child->kill();
      ASSERT_TRUE(child->waitForFinished(30000)) << "the restoring program was not killed";
    }
    WaitUntilTheServerIsIdle();

    const TStart start = NextStart();
    EXPECT_EQ(start.Lines, std::vector<AnsiString>{Utf8ToAnsi(c.Restored ? kFinished : kOldKept)});
    EXPECT_EQ(start.Ledger, c.Restored ? copied : working);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(PartFileOf(database))));
    EXPECT_NO_THROW(Colleague{DbName()});
    PutWorkingLedgerBack();
  }
}

// The start that finishes a cut-off restore from the copy shows what it
// does while it works, with how far it has come, then says what was done.
TEST_F(InterruptedRestoreTest, TheStartFinishingARestoreShowsItsProgress) {
  QProcess* child = StartRestoringProgram(TRestoreStep::OldShutDown);
  QString output;
  ASSERT_TRUE(WaitForStep(child, TRestoreStep::OldShutDown, output)) << output.toStdString();
  child->kill();
  ASSERT_TRUE(child->waitForFinished(30000)) << "the restoring program was not killed";
  WaitUntilTheServerIsIdle();

  struct TShown {
    bool Visible = false;
    AnsiString Caption, Text;
    Integer Done = -1;
  };
  // The progress window as each step of the finish finds it.
  std::map<TRestoreStep, TShown> shown;
  auto progressWindow = [] {
    TRestoreProgress* found = nullptr;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
      if (auto* window = dynamic_cast<TRestoreProgress*>(Screen->Forms(i)))
        found = window;
    return found;
  };
  SetRestoreStepObserver([&](TRestoreStep step) {
    if (TRestoreProgress* window = progressWindow())
      shown[step] = {window->Visible(), window->Caption(), window->lText->Caption(),
                     window->pbDone->Position()};
  });
  const TStart start = NextStart();
  SetRestoreStepObserver(nullptr);

  EXPECT_EQ(start.Lines, std::vector<AnsiString>{Utf8ToAnsi(kFinished)});
  EXPECT_EQ(start.Ledger, copied);
  EXPECT_EQ(progressWindow(), nullptr) << "the progress window stayed";
  const TShown& backingUp = shown[TRestoreStep::FinishBackedUp];
  const TShown& restoring = shown[TRestoreStep::FinishFed];
  EXPECT_TRUE(backingUp.Visible && restoring.Visible) << "no progress window while it worked";
  EXPECT_EQ(backingUp.Caption, "Восстановление данных"_a);
  EXPECT_EQ(backingUp.Text,
            "Восстановление данных из резервной копии было прервано. Сейчас оно заканчивается: "
            "база данных восстанавливается из копии, сохранённой на сервере. Подождите, это "
            "может занять несколько минут."_a);
  EXPECT_LT(backingUp.Done, 50);
  EXPECT_GE(restoring.Done, 50);
  EXPECT_LT(restoring.Done, 100);
}

// A second program started while a restore runs on another desktop (the
// copy being restored, the copy restored but not yet taken by the
// restoring program, the old ledger shut down, the ledger replaced and the
// copy let go but not yet dropped) says that a restore is running and
// connects to nothing; the restore, let go on, ends as if nobody had
// started.
TEST_F(InterruptedRestoreTest, AProgramStartedDuringARestoreSaysOneIsRunning) {
  for (TRestoreStep step : {TRestoreStep::TrialFed, TRestoreStep::TrialRestored,
                            TRestoreStep::OldShutDown, TRestoreStep::CopyLetGo}) {
    SCOPED_TRACE(StepName(step));
    QProcess* child = StartRestoringProgram(step);
    QString output;
    ASSERT_TRUE(WaitForStep(child, step, output)) << output.toStdString();
    TStart start = NextStart();
    EXPECT_EQ(start.Lines, std::vector<AnsiString>{Utf8ToAnsi(kBusy)});
    EXPECT_TRUE(start.Ledger.empty()) << start.Ledger;
    modules.reset();

    LetGoOn(child);
    ASSERT_TRUE(child->waitForFinished(120000)) << "the restoring program did not end";
    output += QString::fromUtf8(child->readAll());
    EXPECT_TRUE(
        output.contains(QString::fromUtf8("said База данных восстановлена из резервной копии")))
        << output.toStdString();
    WaitUntilTheServerIsIdle();
    start = NextStart();
    EXPECT_TRUE(start.Lines.empty());
    EXPECT_EQ(start.Ledger, copied);
    PutWorkingLedgerBack();
  }
}

// A server whose disk is full (here: that may not write a file as large as
// the restored ledger) refuses the restore in Russian and keeps the old
// ledger in use, with nothing left beside it.
TEST_F(InterruptedRestoreTest, ARestoreOnAFullServerDiskKeepsTheOldLedger) {
  // The working ledger is the small one again, the copy holds thousands of
  // entries more.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(database)));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(templateFile), QString::fromStdString(database)));
  server->Kill();
  server->LimitFileSize(rlim_t(QFileInfo(QString::fromStdString(database)).size()) + 64 * 1024);
  const bool started = server->Start();
  server->LimitFileSize(RLIM_INFINITY);
  ASSERT_TRUE(started);

  TStart start = NextStart();
  ASSERT_TRUE(start.Lines.empty());
  const AnsiString before = start.Ledger;
  Dm->qS_OFFIC->Open();
  auto list = List();
  const std::vector<AnsiString> lines = Restore(list.get(), 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "Данные не восстановлены из резервной копии, текущие данные не изменились. На диске "
            "сервера не хватило места для базы данных. Освободите место на диске сервера."_a);
  EXPECT_EQ(Ledger(), before);
  EXPECT_TRUE(Dm->qS_OFFIC->Active());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(PartFileOf(database))));
  EXPECT_NO_THROW(Colleague{DbName()});
  list.reset();
  modules.reset();
  server->Kill();
  ASSERT_TRUE(server->Start());
}

// A backup whose disk fills says so in Russian, and what to do, before
// saying that no copy was made.
TEST_F(ServerServicesTest, ABackupOnAFullDiskSaysSoInRussian) {
  auto list = List();
  std::vector<AnsiString> lines;
  {
    TFileSizeLimit limit(16 * 1024);
    lines = Backup(list.get(), "full");
  }
  EXPECT_EQ(lines, (std::vector<AnsiString>{
                       "Не удалось записать файл: на диске нет свободного места. Освободите "
                       "место на диске и повторите действие."_a,
                       "Резервная копия данных НЕ создана"_a}));
  EXPECT_FALSE(FileExists(QZDm->GetBackupDir() + "/full.fbk"));
}

// The settings card of a desktop whose database the server keeps: it shows
// the server, its port and the file; saved as it stands it proves them and
// writes them; an emptied port is tried as typed (no port), which this
// server, on a port of its own, does not answer: the settings stay.
TEST_F(ServerServicesTest, TheSettingsCardProvesAndWritesTheServersSettings) {
  const AnsiString port = IntToStr(server->Port());
  const struct {
    const char* name;
    const char* port;  // typed over the port; nullptr: kept
    bool saved;
  } cases[] = {{"as it stands", nullptr, true}, {"port emptied", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.WriteIni("[db]\r\nmode=\r\nserver=127.0.0.1/" + port + "\r\npath=" + database + "\r\n");
    std::vector<AnsiString> shown{"?"};
    ModalWatcher<Tz_Progr_bk> card([&](Tz_Progr_bk* form) {
      EXPECT_TRUE(form->eDBSrvName->Visible());
      EXPECT_EQ(form->eDBSrvName->Text(), "127.0.0.1");
      EXPECT_EQ(form->eDBSrvPort->Text(), port);
      EXPECT_EQ(form->eDBPath->Text(), AnsiString(database));
      if (c.port)
        UserReplaceText(form->eDBSrvPort, c.port);
      {
        DialogAnswerer answerer(VK_RETURN);
        UserKey(Qt::Key_Return, Qt::ControlModifier);
        shown.clear();
        for (const auto& seen : answerer.Seen)
          shown.push_back(seen.Text2.empty() ? seen.Text1 : seen.Text2);
      }
      if (form->ModalResult() == mrNone)
        UserKey(Qt::Key_Escape);
    });
    ShowFormNearControl(z_Progr_bk, TPlacement::Centre, nullptr, nullptr);
    ASSERT_EQ(card.Count(), 1);
    EXPECT_EQ(shown.empty(), c.saved) << (shown.empty() ? std::string() : AnsiToUtf8(shown[0]));
    const std::string written = folder.ReadFile("orvek.ini");
    EXPECT_EQ(written.find("port=" + std::string(port) + "\r\n") != std::string::npos, c.saved)
        << written;
    EXPECT_TRUE(QZDm->db->Connected());
    EXPECT_EQ(QZDm->db->DBName(), DbName());
    EXPECT_TRUE(Dm->qS_OFFIC->Active());
  }
}
