// Connecting to the ledger database as the program starts: embedded and
// through a server, each failure with its own message and log entry, and the
// exception hook with its Russian texts.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/QZDbCopy.h"
#include "app/QZDm.h"
#include "app/QZLog.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "tests/app/AppFixture.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/StartedPrograms.h"
#include "tests/app/UserInput.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

class ConnectTest : public testing::Test {
 protected:
  void SetUp() override {
    SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0); });
    title = Application->Title();
    Application->SetTitle("  QZ · Орвек    Тест"_a);
  }
  void TearDown() override {
    SetNowSource(nullptr);
    Application->SetTitle(title);
  }

  // Connects with a fresh data module; the dialogs shown are kept.
  bool Connect() {
    modules = std::make_unique<DataModules>(folder.Path());
    DialogAnswerer answerer;
    bool connected = QZDm->ConnectDatabase();
    seen = answerer.Seen;
    EXPECT_EQ(connected, QZDm->Connected);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(QZDm->q->Active());
    return connected;
  }
  AnsiString OnlyMessage() const {
    EXPECT_EQ(seen.size(), 1u);
    return seen.empty() ? AnsiString() : seen[0].Text2;
  }
  std::string Log() const { return folder.ReadFile("orvek.err"); }

  TempProgramFolder folder;
  std::unique_ptr<DataModules> modules;
  std::vector<DialogAnswerer::TSeen> seen;
  AnsiString title;
};

}  // namespace

TEST_F(ConnectTest, EmbeddedModeConnectsToTheShippedDatabase) {
  folder.WriteIni("[db]\nmode=fbembed\n");
  std::string file = folder.CreateDatabase();
  // What a restore killed half way left beside the database goes.
  {
    QFile part(QString::fromStdString(folder.File("data/~orvek.fdb.part")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(Connect());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.File("data/~orvek.fdb.part"))));
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(QZDm->db->Connected());
  EXPECT_EQ(QZDm->db->DBName(), file);
  EXPECT_TRUE(DirectoryExists(folder.Path() + "/temp"));

  Variant first, second;
  QZDm->NewId(first);
  QZDm->NewId(second);
  EXPECT_GT(static_cast<double>(first), 10000);
  EXPECT_GT(static_cast<double>(second), static_cast<double>(first));
  EXPECT_FALSE(QZDm->q->Active());
}

TEST_F(ConnectTest, FilesThatAreMissingStopBeforeOpening) {
  struct TCase {
    const char* Ini;  // nullptr: none; "/": a folder in the file's place
    const char* Message;
  };
  const TCase cases[] = {
      {nullptr, "orvek.ini  не найден"},
      {"/", "orvek.ini  не найден"},
      {"[db]\nmode=fbembed\n", "База данных не найдена"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TempProgramFolder fresh;
    if (c.Ini && std::string(c.Ini) == "/")
      QDir().mkpath(QString::fromStdString(fresh.File("orvek.ini")));
    else if (c.Ini)
      fresh.WriteIni(c.Ini);
    DataModules modules(fresh.Path());
    DialogAnswerer answerer;
    EXPECT_FALSE(QZDm->ConnectDatabase());
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Text2, Utf8ToAnsi(c.Message));
    EXPECT_EQ(answerer.Seen[0].Kind, TQZDlgKind::Error);
    EXPECT_FALSE(QZDm->db->Connected());
    EXPECT_EQ(fresh.ReadFile("orvek.err"), "");
    EXPECT_EQ(Screen->Cursor(), crDefault);
  }
}

TEST_F(ConnectTest, IdentityRows) {
  struct TCase {
    const char* Name;
    const char* Update;
    const char* Message;  // nullptr: accepted
    bool Logged;
  };
  const TCase cases[] = {
      {"capitals", "update S_OFFIC set PROGR = 'ORVEK';", nullptr, false},
      {"foreign", "update S_OFFIC set PROGR = 'kassa';", "База данных другой программы", false},
      {"older", "update S_OFFIC set VER = '2024-01-23';", "База данных другой версии программы",
       false},
      {"no version", "update S_OFFIC set VER = null;", "База данных не соответствует", true},
      {"no row", "delete from S_OFFIC;", "База данных не соответствует", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempProgramFolder fresh;
    fresh.WriteIni("[db]\nmode=fbembed\n");
    RunSql(fresh.CreateDatabase(), c.Update);
    DataModules modules(fresh.Path());
    DialogAnswerer answerer;
    EXPECT_EQ(QZDm->ConnectDatabase(), c.Message == nullptr);
    EXPECT_FALSE(QZDm->q->Active());
    std::string log = fresh.ReadFile("orvek.err");
    if (!c.Message) {
      EXPECT_TRUE(answerer.Seen.empty());
      continue;
    }
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Text2, Utf8ToAnsi(c.Message));
    // The connection stays open for the settings card.
    EXPECT_TRUE(QZDm->db->Connected());
    EXPECT_EQ(log.empty(), !c.Logged) << log;
  }
}

TEST_F(ConnectTest, AForeignDatabaseIsNotOurs) {
  std::string foreign = folder.File("foreign.fdb");
  bool created = false;
  std::string out = TestDatabase::RunIsql("create database '" + foreign +
                                              "' user 'SYSDBA' password 'plumbtide';\n"
                                              "create table T (A integer);\ncommit;\n",
                                          &created);
  ASSERT_TRUE(created) << out;
  folder.WriteIni(AnsiString("[db]\nmode=fbembed\npath=") + foreign + "\n");
  EXPECT_FALSE(Connect());
  EXPECT_EQ(OnlyMessage(), "База данных не соответствует"_a);
  std::string log = Log();
  EXPECT_EQ(log.find("\r\n" + AnsiString(50, '=') + "\r\n" +
                     "  QZ · Орвек    Тест (2024-03-05_14-07)\r\n"_a + AnsiString(50, '=') +
                     "\r\nИсключение: \r\n"_a),
            0u)
      << log;
  EXPECT_NE(log.find("S_OFFIC"), std::string::npos) << log;
}

// A file that is no database: the server's code picks the text; nothing is
// left open.
TEST_F(ConnectTest, AFileThatIsNoDatabase) {
  folder.WriteIni("[db]\nmode=fbembed\n");
  QDir().mkpath(QString::fromStdString(folder.File("data")));
  {
    QFile junk(QString::fromStdString(folder.File("data/orvek.fdb")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'z'));
  }
  EXPECT_FALSE(Connect());
  EXPECT_FALSE(QZDm->db->Connected());
  EXPECT_FALSE(OnlyMessage().empty());
  EXPECT_EQ(Log(), "");
}

// Another program's embedded engine holds the database file: the user is
// told that another program works with it, not that its path is wrong.
TEST_F(ConnectTest, ADatabaseHeldByAnotherProgramIsSaidToBeInUse) {
  folder.WriteIni("[db]\nmode=fbembed\n");
  const std::string file = folder.CreateDatabase();
  QProcess other;
  ASSERT_TRUE(HoldDatabase(other, QString::fromStdString(file)));

  EXPECT_FALSE(Connect());
  EXPECT_EQ(OnlyMessage(), DatabaseInUseText());

  other.closeWriteChannel();
  EXPECT_TRUE(other.waitForFinished(30000));
}

TEST_F(ConnectTest, ServerModeConnectsThroughTheServer) {
  TestServer* server = TestServer::Shared();
  ASSERT_NE(server, nullptr) << TestServer::SkipReason();
  std::string file = folder.CreateDatabase();
  folder.WriteIni("[db]\nmode=\nserver=127.0.0.1\nport=" + IntToStr(server->Port()) + "\n");
  ASSERT_TRUE(Connect());
  EXPECT_EQ(QZDm->db->DBName(), "127.0.0.1/" + IntToStr(server->Port()) + ":" + file);
  Variant id;
  QZDm->NewId(id);
  EXPECT_GT(static_cast<double>(id), 10000);
}

// A server on this machine, named by a loopback name, is asked for the
// database, not the local disk: the file the server serves need not be
// there for the user (here the name is the server's alias of the file).
TEST_F(ConnectTest, ALoopbackServerIsAskedForTheDatabase) {
  TestServer* server = TestServer::Shared();
  ASSERT_NE(server, nullptr) << TestServer::SkipReason();
  server->AddAlias("office_ledger", folder.CreateDatabase());
  for (const char* name : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(name);
    folder.WriteIni("[db]\nmode=\nserver="_a + name + "/" + IntToStr(server->Port()) +
                    "\npath=office_ledger\n");
    EXPECT_TRUE(Connect());
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(QZDm->db->DBName(), name + "/"_a + IntToStr(server->Port()) + ":office_ledger");
    modules.reset();
  }
}

// The login the ini file names is the one the server is given.
TEST_F(ConnectTest, TheIniFilesLoginReachesTheServer) {
  TestServer* server = TestServer::Shared();
  ASSERT_NE(server, nullptr) << TestServer::SkipReason();
  folder.CreateDatabase();
  folder.WriteIni("[db]\nmode=\nserver=127.0.0.1/" + IntToStr(server->Port()) +
                  "\nuser=BUH\npassword=s3cret\n");
  EXPECT_FALSE(Connect());
  EXPECT_EQ(QZDm->db->ConnectParams()->UserName(), "BUH");
  EXPECT_EQ(OnlyMessage(), "Неправильное имя пользователя или пароль сервера баз данных"_a);
}

// The child half of the test below: the program's start on the folder
// ORVEK_USER_FOLDER, telling what it said and whether it connected.
TEST(NormalUserChild, DISABLED_StartEmbedded) {
  const char* folder = std::getenv("ORVEK_USER_FOLDER");
  ASSERT_NE(folder, nullptr);
  DataModules modules(folder);
  DialogAnswerer answerer;
  const bool connected = QZDm->ConnectDatabase();
  for (const auto& seen : answerer.Seen)
    std::printf("said %s\n", AnsiToUtf8(seen.Text2).c_str());
  std::printf(connected ? "connected\n" : "not connected\n");
}

// A user other than the administrator creates a ledger with the script and
// works in it embedded, although the engine's default lock folder, which
// the server package gives to its own user, is closed to them.
TEST(NormalUserTest, AnyUserCreatesAndOpensAnEmbeddedLedger) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "running as another user needs the administrator's rights";
  TempProgramFolder folder;
  const std::string root = folder.File("");
  std::filesystem::permissions(root, std::filesystem::perms::all);
  const QString nobody = "65534";
  auto asNobody = [&](const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", QString::fromStdString(root));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ORVEK_USER_FOLDER", QString::fromStdString(root));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("setpriv",
                  QStringList{"--reuid=" + nobody, "--regid=" + nobody, "--clear-groups", program} +
                      arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    return QString::fromUtf8(process.readAll());
  };
  const QString created = asNobody("bash", {QString(ORVEK_SOURCE_DIR) + "/scripts/create-db.sh",
                                            QString::fromStdString(folder.File("data/orvek.fdb"))});
  ASSERT_TRUE(QFile::exists(QString::fromStdString(folder.File("data/orvek.fdb"))))
      << created.toStdString();
  folder.WriteIni("[db]\nmode=fbembed\n");
  ::chown(folder.File("orvek.ini").c_str(), 65534, 65534);
  const QString started = asNobody(
      QCoreApplication::applicationFilePath(),
      {"--gtest_also_run_disabled_tests", "--gtest_filter=NormalUserChild.DISABLED_StartEmbedded"});
  EXPECT_TRUE(started.contains("\nconnected\n")) << started.toStdString();
}

// No server listens: the network text names the database, and the entry is
// logged once.
TEST_F(ConnectTest, ServerDown) {
  // No file is looked for on this side in server mode; nothing
  // listens on a port held by the test.
  RefusingPort refusing;
  AnsiString port = IntToStr(refusing.Port());
  folder.WriteIni("[db]\nserver=127.0.0.2/" + port + "\n");
  EXPECT_FALSE(Connect());
  AnsiString name = "127.0.0.2/" + port + ":" + folder.Path() + "/data/orvek.fdb";
  EXPECT_EQ(QZDm->db->DBName(), name);
  EXPECT_EQ(OnlyMessage(), "Недоступен сервер Firebird ("_a + name + ")");
  EXPECT_FALSE(QZDm->db->Connected());
  EXPECT_EQ(QZDm->QZLog->Lines()->Count(), 7);
  EXPECT_NE(QZDm->QZLog->Lines()->Strings(5).find("Unable to complete network request"),
            std::string::npos);
}

// The program's connection, told to prompt, asks for its login in the
// dialog of the database layer (the test names none of the dialog's code,
// so it is there only because the program links it).
TEST_F(ConnectTest, APromptingConnectionAsksThroughTheLoginDialog) {
  folder.WriteIni("[db]\nmode=fbembed\n");
  folder.CreateDatabase();
  ASSERT_TRUE(Connect());
  TpTRMDatabase* db = QZDm->db;
  const AnsiString password = db->ConnectParams()->Password();
  db->Close();
  db->UseLoginPrompt = true;
  AnsiString formName;
  ModalWatcher<TForm> watcher([&](TForm* dialog) {
    formName = dialog->Name();
    UserType(password);
    UserKey(Qt::Key_Return);
  });
  db->Open();
  EXPECT_EQ(watcher.Count(), 1);
  EXPECT_EQ(formName, "frmTRMDBLoginDlg");
  EXPECT_TRUE(db->Connected());
}

TEST(LocalServerTest, OnlyEmbeddedModeAndTheLoopbackNamesAreLocal) {
  TQZDm* module = new TQZDm(nullptr);
  std::unique_ptr<TQZDm> owned(module);
  struct TCase {
    const char* Mode;
    const char* Server;
    bool Local;
  };
  for (const TCase& c : {TCase{"fbembed", "10.0.0.5", true}, TCase{"", "127.0.0.1", true},
                         TCase{"", "localhost", true}, TCase{"", "LOCALHOST", false},
                         TCase{"", "127.0.0.2", false}, TCase{"", "10.0.0.5", false}}) {
    module->DbMode = c.Mode;
    module->DbServer = c.Server;
    EXPECT_EQ(module->IsLocalServer(), c.Local) << c.Server;
  }
}

// --- The exception hook and the error texts.

TEST(ErrorTextTest, ServerCodesHaveRussianTexts) {
  struct TCase {
    Integer Code;
    const char* Text;
  };
  const TCase cases[] = {
      {335544333,
       "Невозможно продолжать работу, так как обнаружена ошибка в структуре базы данных"},
      {335544335,
       "Невозможно продолжать работу, так как обнаружена ошибка в структуре базы данных"},
      {335544343, "Обращение к несуществующей функции базы данных"},
      {335544344, "Неправильно указан путь к базе данных"},
      {335544345, "Редактируемая запись заблокирована другим пользователем"},
      {335544349, "Ошибка уникальности"},
      {335544375, "Сервер базы данных недоступен"},
      {335544466, "Нельзя удалить запись, т.к. на нее ссылаются другие записи"},
      {335544472, "Неправильное имя пользователя или пароль сервера баз данных"},
      {335544528, "Другой пользователь перевёл базу данных в однопользовательский режим работы"},
      {335544558, "Наименование не может быть пустым"},
      {335544652, "Запрос,расчитаннный на возврат одной строки, вернул несколько строк"},
      {335544653, "Невозможно подключиться к базе данных паролей"},
      {335544665, "Нарушение уникального индекса таблицы базы данных"},
      {335544721, "Недоступен сервер Firebird (srv/3050:/d/x.fdb)"},
      {335544999, "server says no"},
  };
  for (const TCase& c : cases) {
    ETRMInterBaseError error(-901, "server says no", "SQL text", "", nullptr);
    error.IBErrorCode = c.Code;
    EXPECT_EQ(DatabaseErrorText(error, "srv/3050:/d/x.fdb"), Utf8ToAnsi(c.Text)) << c.Code;
  }
  // A client-side error is never an empty box.
  ETRMClientError client(-1, nullptr, "client side");
  client.IBErrorCode = 0;
  EXPECT_EQ(DatabaseErrorText(client, ""), "client side");
  EXPECT_EQ(DatabaseErrorText(Exception("plain"), ""), "plain");
  EXPECT_EQ(DatabaseErrorText(Exception(""), ""), "Ошибка базы данных"_a);

  // A connection that has gone (the server stopped, the engine shut it
  // down, the client closed it after the loss) says so and what to do.
  const AnsiString lostServer =
      "Недоступен сервер Firebird (srv/3050:/d/x.fdb): связь с базой данных потеряна. "
      "Проверьте, что сервер работает, затем закройте программу и запустите её снова."_a;
  for (Integer code : {335544726, 335544727, 335544741, 335544856, 335544648}) {
    ETRMInterBaseError error(-902, "connection shutdown", "", "", nullptr);
    error.IBErrorCode = code;
    EXPECT_EQ(DatabaseErrorText(error, "srv/3050:/d/x.fdb"), lostServer) << code;
  }
  ETRMClientError closed(12, nullptr,
                         "MainForm.QZDm.db: Cannot perform operation -- DB is not open.");
  EXPECT_EQ(DatabaseErrorText(closed, "srv/3050:/d/x.fdb"), lostServer);
  EXPECT_EQ(DatabaseErrorText(closed, "/data/orvek.fdb"),
            "Связь с базой данных потеряна (/data/orvek.fdb). Закройте программу и запустите её "
            "снова."_a);

  // A required column left empty: the column named by the server when no
  // card's editor shows it.
  ETRMInterBaseError required(
      -625, "validation error for column \"S_KLIEN\".\"KLIEN\", value \"*** null ***\"", "", "",
      nullptr);
  required.IBErrorCode = 335544347;
  EXPECT_EQ(DatabaseErrorText(required, ""), "Не заполнено поле \"KLIEN\""_a);
}

// A connection the server drops while it is being made was never there to
// be lost: the start says it could not connect, and the server's reason.
TEST(ErrorTextTest, AConnectionThatCouldNotBeMadeIsNoLostConnection) {
  for (Integer code : {335544726, 335544856, 335544648}) {
    ETRMInterBaseError error(-902, "Connection shutdown", "", "", nullptr);
    error.IBErrorCode = code;
    EXPECT_EQ(ConnectFailureText(error, "/d/x.fdb"),
              "Не удалось подключиться к базе данных (/d/x.fdb): Connection shutdown"_a)
        << code;
  }
  // Every other failure keeps the text it has at any time.
  ETRMInterBaseError network(-902, "Unable to complete network request", "", "", nullptr);
  network.IBErrorCode = 335544721;
  EXPECT_EQ(ConnectFailureText(network, "srv/3050:/d/x.fdb"),
            "Недоступен сервер Firebird (srv/3050:/d/x.fdb)"_a);
}

// A full disk: the engine that cannot write its database file and the
// runtime's file streams each get a Russian sentence that says what to do.
TEST(ErrorTextTest, AFullDiskSaysWhatToDo) {
  TestDatabase files;
  const std::string file = files.Create("full.fdb", "create table T (S blob sub_type text);");
  TTRMDatabase db;
  OpenTestConnection(db, file);
  TTRMTransaction tr;
  tr.SetDefaultDatabase(&db);
  tr.StartTransaction();
  TTRMQuery insert;
  insert.SetDatabase(&db);
  insert.SetTransaction(&tr);
  // Random text: the engine would compress a repeated one.
  insert.SetSQLText("insert into T select list(uuid_to_char(gen_uuid()), '') from RDB$TYPES");
  AnsiString engineText;
  {
    TFileSizeLimit limit(QFileInfo(QString::fromStdString(file)).size());
    try {
      for (int i = 0; i < 1000; ++i) {
        insert.ExecQuery();
        tr.CommitRetaining();
      }
      ADD_FAILURE() << "the database grew past the limit";
    } catch (const ETRMError& e) {
      engineText = DatabaseErrorText(e, "srv/3050:/d/x.fdb");
    }
  }
  tr.RollBack();
  EXPECT_EQ(engineText,
            "Не удалось записать данные в базу данных (srv/3050:/d/x.fdb): на диске нет "
            "свободного места. Освободите место на диске, где лежит база данных, и повторите "
            "действие."_a);

  const AnsiString folder = files.Folder().c_str();
  AnsiString streamText;
  {
    TFileStream stream(folder + "/report.pdf", fmCreate);
    TFileSizeLimit limit(16);
    try {
      stream.WriteBuffer(std::string(64, 'x').data(), 64);
      ADD_FAILURE() << "the file grew past the limit";
    } catch (const Exception& e) {
      streamText = DatabaseErrorText(e, "");
    }
  }
  EXPECT_EQ(streamText,
            "Не удалось записать файл: на диске нет свободного места. Освободите место на "
            "диске и повторите действие."_a);
  try {
    TFileStream stream(folder + "/missing/report.pdf", fmCreate);
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const Exception& e) {
    EXPECT_EQ(DatabaseErrorText(e, ""),
              "Не удалось создать файл \""_a + folder +
                  "/missing/report.pdf\". Проверьте, что на диске есть свободное место и "
                  "папка доступна для записи."_a);
  }
}

namespace {

// The server's network error, as the client raises it.
class TLostServer : public ETRMInterBaseError {
 public:
  TLostServer() : ETRMInterBaseError(-902, "Unable to complete network request", "", "", nullptr) {
    IBErrorCode = 335544721;
  }
};

}  // namespace

TEST(ExceptionHookTest, UnhandledErrorsAreLoggedAndShown) {
  SetNowSource([] { return EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 0, 0); });
  AnsiString title = Application->Title();
  Application->SetTitle("  QZ · Орвек    ООО Тест"_a);
  TempProgramFolder folder;
  folder.WriteIni("");
  // An earlier run's log is replaced by this run's first entry.
  {
    QFile old(QString::fromStdString(folder.File("orvek.err")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier run\r\n");
  }
  DataModules modules(folder.Path());
  DialogAnswerer answerer;
  try {
    throw Exception("x");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  ASSERT_EQ(answerer.Seen.size(), 1u);
  EXPECT_EQ(answerer.Seen[0].Text2, "x");
  const AnsiString rule(50, '=');
  AnsiString expected = "\r\n" + rule + "\r\n  QZ · Орвек    ООО Тест (2024-12-31_23-59)\r\n"_a +
                        rule + "\r\nИсключение: \r\nx\r\n"_a + rule + "\r\n";
  EXPECT_EQ(folder.ReadFile("orvek.err"), expected);

  // A lost server is logged twice: by the hook and by the dialog.
  try {
    throw TLostServer();
  } catch (...) {
    Application->HandleException(nullptr);
  }
  EXPECT_EQ(QZDm->QZLog->Lines()->Count(), 3 * 7);
  EXPECT_EQ(answerer.Seen.back().Text2, "Недоступен сервер Firebird ()"_a);
  SetNowSource(nullptr);
  Application->SetTitle(title);
}

// A log that cannot be written leaves the dialog and the program running.
TEST(ExceptionHookTest, UnwritableLogDoesNotStopTheDialog) {
  TempProgramFolder folder;
  DataModules modules(folder.Path());
  QZDm->QZLog->Folder = "/nonexistent/folder";
  DialogAnswerer answerer;
  try {
    throw TLostServer();
  } catch (...) {
    EXPECT_NO_THROW(Application->HandleException(nullptr));
  }
  EXPECT_EQ(answerer.Seen.size(), 1u);
}

TEST(LogTest, LoadsOrCreatesItsFileAndFiresItsEvents) {
  TempProgramFolder folder;
  TQZLog log(nullptr);
  log.Folder = folder.Path();
  log.FileName = "own.log";
  log.Load();  // no file: saved instead
  EXPECT_TRUE(FileExists(folder.Path() + "/own.log"));
  std::vector<Integer> before, after;
  log.OnBeforeAdd = [&](TObject*) { before.push_back(log.Lines()->Count()); };
  log.OnAfterAdd = [&](TObject*) { after.push_back(log.Lines()->Count()); };
  log.Add("one");
  log.Add("two");
  EXPECT_EQ(before, (std::vector<Integer>{0, 1}));
  EXPECT_EQ(after, (std::vector<Integer>{1, 2}));
  EXPECT_EQ(folder.ReadFile("own.log"), "one\r\ntwo\r\n");

  TQZLog reread(nullptr);
  reread.Folder = folder.Path();
  reread.FileName = "own.log";
  reread.Load();
  EXPECT_EQ(reread.Lines()->Count(), 2);
}

// The log's properties are published for the designer and the reports'
// scripts; placed in a designer it names its file, at run time it has none.
TEST(LogTest, PublishesItsPropertiesAndNamesItsFileInADesigner) {
  TQZLog running(nullptr);
  for (const char* name : {"FileName", "AddLog", "OnBeforeAdd", "OnAfterAdd"})
    EXPECT_TRUE(IsPublishedProp(&running, name)) << name;
  EXPECT_EQ(running.FileName, "");
  EXPECT_TRUE(running.AddLog);
  // Written out only when it differs from its default, True.
  ASSERT_NE(GetPropInfo(&running, "AddLog"), nullptr);
  EXPECT_TRUE(GetPropInfo(&running, "AddLog")->HasDefault);
  EXPECT_EQ(GetPropInfo(&running, "AddLog")->DefaultValue, 1);

  TComponent designer(nullptr);
  designer.SetDesigning(true);
  TQZLog placed(&designer);
  EXPECT_EQ(placed.FileName, "QZLog.log");
  EXPECT_EQ(placed.Lines()->Count(), 0);
}

// A ledger the server's administrator took out of use is refused at start
// with the mode it is in, whether the server lets the program attach to it
// (maintenance, to the administrator) or not (a full shutdown).
TEST_F(ConnectTest, AShutDownLedgerIsRefusedByItsMode) {
  TestServer* server = TestServer::Shared();
  ASSERT_NE(server, nullptr) << TestServer::SkipReason();
  const struct {
    const char* Mode;
    const char* Text;
  } cases[] = {
      {"multi",
       "С базой данных работать нельзя: администратор сервера баз данных перевёл её в режим "
       "обслуживания, в котором с ней работает только он. Обратитесь к администратору сервера "
       "баз данных."},
      {"single",
       "С базой данных работать нельзя: она в однопользовательском режиме обслуживания. Так её "
       "оставляет, например, прерванное восстановление из резервной копии. Обратитесь к "
       "администратору сервера баз данных."},
      {"full",
       "С базой данных работать нельзя: она полностью остановлена на сервере, и подключиться к "
       "ней не может никто. Так её оставляет, например, прерванное восстановление из резервной "
       "копии. Обратитесь к администратору сервера баз данных."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    TempProgramFolder fresh;
    const std::string file = fresh.CreateDatabase();
    fresh.WriteIni("[db]\nmode=\nserver=127.0.0.1\nport=" + IntToStr(server->Port()) + "\n");
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start("gfix", {"-shut", c.Mode, "-force", "0", "-user", kTestUser, "-password",
                        kTestPassword, QString::fromStdString(server->ConnectionString(file))});
    ASSERT_TRUE(gfix.waitForFinished(60000) && gfix.exitCode() == 0)
        << gfix.readAll().toStdString();
    modules = std::make_unique<DataModules>(fresh.Path());
    DialogAnswerer answerer;
    EXPECT_FALSE(QZDm->ConnectDatabase());
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Text2, Utf8ToAnsi(c.Text));
    modules.reset();
  }
}
