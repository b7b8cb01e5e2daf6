// The main window as the program starts it: connecting on the first
// activation, the menu with and without a database, the year line, the work
// date, the service folders and the question on closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <memory>

#include "app/Dm.h"
#include "app/MainForm.h"
#include "app/QZDlg.h"
#include "app/QZLog.h"
#include "app/z_Archive.h"
#include "app/z_Progr.h"
#include "app/z_WorkDate.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Messages.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WaitUntil.h"

namespace {

class MainFormTest : public testing::Test {
 protected:
  void SetUp() override {
    SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0); });
    title = Application->Title();
  }
  void TearDown() override {
    delete window;
    SetNowSource(nullptr);
    Application->SetTitle(title);
  }

  // Creates the window over the program folder and shows it, which runs
  // the first activation; the dialogs shown meanwhile are answered with key.
  void Start(Word key = VK_RETURN) {
    window = new TMainForm(nullptr);
    window->AfterConstruction();
    QZDm->ProgramDir = folder.Path();
    QZDm->QZLog->Folder = folder.Path();
    DialogAnswerer answerer(key);
    window->Show();
    ASSERT_TRUE(
        WaitUntil("the main window's first activation", [this] { return window->Activated; }));
    Application->ProcessMessages();
    seen = answerer.Seen;
  }

  bool ItemEnabled(Integer tag) const { return window->MenuItemByTag(tag)->Enabled(); }

  // Clicks a service item with the dialogs answered by key; what they showed.
  std::vector<DialogAnswerer::TSeen> ClickService(Integer tag, Word key) {
    DialogAnswerer answerer(key);
    ChooseMenuItem(tag);
    Application->ProcessMessages();
    return answerer.Seen;
  }

  // Chooses the menu item by keys, as the user does: Alt takes the menu
  // bar, the arrows go to the item's menu and down to the item, and Enter
  // chooses it. The activation (and every handler) leaves the menu bar in
  // its keyboard mode; that is left first.
  void ChooseMenuItem(Integer tag) {
    CancelMenuTracking();
    UserKey(Qt::Key_Alt);
    for (Integer i = 1; i < tag / 10; ++i)
      UserKey(Qt::Key_Right);
    for (Integer i = 0; i < 10 && !(TrackedMenuItem() && TrackedMenuItem()->Tag() == tag); ++i)
      UserKey(Qt::Key_Down);
    ASSERT_TRUE(TrackedMenuItem() && TrackedMenuItem()->Tag() == tag)
        << "the keys never reached menu item " << tag;
    UserKey(Qt::Key_Return);
  }

  TempProgramFolder folder;
  TMainForm* window = nullptr;
  std::vector<DialogAnswerer::TSeen> seen;
  AnsiString title;
};

}  // namespace

TEST_F(MainFormTest, ConnectsOnFirstActivationAndShowsTheCurrentYear) {
  folder.WriteIni("[db]\r\nmode=fbembed\r\n");
  folder.CreateDatabase();
  Start();
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(QZDm->Connected);

  AnsiString caption = "  QZ · Орвек    "_a + Dm->qS_OFFIC->FieldByName("NAMEP")->AsString();
  EXPECT_EQ(window->Caption(), caption);
  EXPECT_EQ(Application->Title(), caption);
  EXPECT_EQ(window->YearNmr, "1002");
  EXPECT_EQ(window->lDV->Caption(), " 2024 : Книга 2024"_a);
  EXPECT_EQ(window->MenuItemByTag(mtYear)->Caption(), "Книга : 2024"_a);
  EXPECT_EQ(VarToStr(Dm->YearNmr), "1002");
  EXPECT_EQ(Dm->YearGod, "2024");
  for (Integer tag : {mtBook, mtAssets, mtYear, mtBackup, mtClear, mtProgram, mtWorkDate})
    EXPECT_TRUE(ItemEnabled(tag)) << tag;

  // The work date is today's, and a new date shows in its item.
  EXPECT_EQ(window->MenuItemByTag(mtWorkDate)->Caption(), "05.03.2024");
  window->SetWorkDate(EncodeDate(2024, 12, 31));
  EXPECT_EQ(window->MenuItemByTag(mtWorkDate)->Caption(), "31.12.2024");
  EXPECT_EQ(window->WorkDate, EncodeDate(2024, 12, 31));
}

TEST_F(MainFormTest, WithoutADatabaseOnlySettingsHelpAndWorkDateStayUsable) {
  Start();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Text2, "orvek.ini  не найден"_a);
  EXPECT_FALSE(QZDm->Connected);
  for (Integer tag : {mtBook, mtAssets, mtInsurance, mtTradeFee, mtReports, mtReferenceBooks,
                      mtYear, mtBackup, mtArchive, mtClear})
    EXPECT_FALSE(ItemEnabled(tag)) << tag;
  for (Integer tag : {mtService, mtProgram, mtHelp, mtWorkDate})
    EXPECT_TRUE(ItemEnabled(tag)) << tag;
  EXPECT_EQ(window->lDV->Caption(), "");

  // A rebuilt menu (as after a successful settings card) is whole again.
  window->BuildMenu();
  EXPECT_TRUE(ItemEnabled(mtBook));
  EXPECT_TRUE(ItemEnabled(mtClear));
}

TEST_F(MainFormTest, ServiceFoldersAreCheckedAndCreatedOnRequest) {
  folder.WriteIni(
      "[db]\r\nmode=fbembed\r\n[backup]\r\ndir=/\r\n[archive]\r\ndir=\\Архивы\\2024\r\n"_a);
  folder.CreateDatabase();
  Start();
  ASSERT_TRUE(QZDm->Connected);

  auto shown = ClickService(mtBackup, VK_RETURN);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text2, "Неправильно указан каталог"_a);

  // Declining leaves the folder missing; agreeing creates it with its parents.
  const AnsiString archive = QZDm->GetArchiveDir();
  shown = ClickService(mtArchive, VK_ESCAPE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text2, "Каталог "_a + archive + " не существует"_a);
  EXPECT_EQ(shown[0].Text3, "Создать"_a);
  EXPECT_EQ(shown[0].Focused, "Да"_a);
  EXPECT_FALSE(DirectoryExists(archive));

  // The new folder's service opens at once.
  ModalWatcher<Tz_Archive_fm> archives([](Tz_Archive_fm* list) { list->Close(); });
  shown = ClickService(mtArchive, VK_RETURN);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].Text2, "Каталог создан"_a);
  EXPECT_TRUE(DirectoryExists(archive));
  EXPECT_EQ(archives.Count(), 1);
}

TEST_F(MainFormTest, EscAsksBeforeClosingAndNoKeepsTheWindow) {
  Start();
  CancelMenuTracking();
  std::vector<DialogAnswerer::TSeen> shown;
  {
    DialogAnswerer answerer(VK_RETURN);  // Enter answers the focused "Нет"
    window->Close();
    Application->ProcessMessages();
    shown = answerer.Seen;
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text2, "Завершить работу"_a);
  EXPECT_EQ(shown[0].Focused, "Нет"_a);
  EXPECT_TRUE(window->Visible());

  // Esc on the window (the menu bar left first) asks the same; closing the
  // question keeps it open.
  CancelMenuTracking();
  {
    DialogAnswerer answerer(VK_ESCAPE);
    PostInput([] { UserKey(Qt::Key_Escape); });
    EXPECT_TRUE(WaitUntil("the question of Esc", [&] { return !answerer.Seen.empty(); }));
    Application->ProcessMessages();
    shown = answerer.Seen;
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text2, "Завершить работу"_a);
  EXPECT_TRUE(window->Visible());
}

TEST_F(MainFormTest, WorkDateCardRefusesABlankDateAndSetsTheMenuItem) {
  Start();
  bool blankKeptOpen = false;
  AnsiString shownDate;
  std::vector<DialogAnswerer::TSeen> shown;
  ModalWatcher<Tz_WorkDate_bk> card([&](Tz_WorkDate_bk* form) {
    shownDate = form->dWorkDate->Text();
    // The date erased, then Ctrl+Enter, the cards' save key.
    UserKey(Qt::Key_Home);
    UserKey(Qt::Key_End, Qt::ShiftModifier);
    UserKey(Qt::Key_Delete);
    {
      DialogAnswerer answerer(VK_RETURN);
      UserKey(Qt::Key_Return, Qt::ControlModifier);
      shown = answerer.Seen;
    }
    blankKeptOpen = form->ModalResult() == mrNone;
    UserKey(Qt::Key_Home);
    UserType("31.12.2024");
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ChooseMenuItem(mtWorkDate);
  Application->ProcessMessages();

  EXPECT_EQ(shownDate, "05.03.2024");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text2, " \"  .  .  \" ?");
  EXPECT_TRUE(blankKeptOpen);
  EXPECT_EQ(window->WorkDate, EncodeDate(2024, 12, 31));
  EXPECT_EQ(window->MenuItemByTag(mtWorkDate)->Caption(), "31.12.2024");
}

// A date the card cannot take, typed, and the card closed by the window
// manager (Alt+F4): the card closes, the refused date is told, and the
// program goes on with its work date (the refusal came as the card was
// hidden, and ended the program).
TEST_F(MainFormTest, WorkDateCardClosedOverADateItCannotTake) {
  Start();
  std::vector<DialogAnswerer::TSeen> told;
  {
    DialogAnswerer answerer(VK_RETURN);
    ModalWatcher<Tz_WorkDate_bk> card([](Tz_WorkDate_bk*) {
      UserKey(Qt::Key_Home);
      UserType("29.02.2023");
      UserKey(Qt::Key_F4, Qt::AltModifier);
    });
    ChooseMenuItem(mtWorkDate);
    Application->ProcessMessages();
    ASSERT_EQ(card.Count(), 1);
    told = answerer.Seen;
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].Text2.find("29.02.2023"), AnsiString::npos) << told[0].Text2;
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->WorkDate, EncodeDate(2024, 3, 5));
  EXPECT_EQ(window->MenuItemByTag(mtWorkDate)->Caption(), "05.03.2024");
}

// The settings card writes orvek.ini only for a database it has opened and
// found to be ours. A foreign one is refused with the card left open, the
// working database open again and the file as it was; after a start that
// found no database, a proved one brings back the whole menu with its year,
// and the embedded mode stores no server.
TEST_F(MainFormTest, SettingsCardWritesOnlyAProvedDatabase) {
  const AnsiString ini = "[db]\r\nmode=fbembed\r\nserver=10.0.0.5\r\npath=\\data\\orvek.fdb\r\n"_a;
  folder.WriteIni(ini);
  folder.CreateDatabase();
  RunSql(folder.CreateDatabase("other/orvek.fdb"), "update S_OFFIC set PROGR = 'kassa';");
  Start();
  ASSERT_TRUE(QZDm->Connected);
  const AnsiString working = QZDm->db->DBName();

  // Types the path into the card's database file editor and saves.
  auto saveWithPath = [](Tz_Progr_bk* card, const AnsiString& path) {
    UserClick(card->eDBPath);
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Home, Qt::ShiftModifier);
    UserType(path);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  };
  std::vector<DialogAnswerer::TSeen> shown;
  bool keptOpen = false;
  {
    ModalWatcher<Tz_Progr_bk> foreign([&](Tz_Progr_bk* card) {
      {
        DialogAnswerer answerer(VK_RETURN);
        saveWithPath(card, "\\other\\orvek.fdb");
        shown = answerer.Seen;
      }
      keptOpen = card->ModalResult() == mrNone && card->Visible();
      UserKey(Qt::Key_Escape);
    });
    ChooseMenuItem(mtProgram);
    Application->ProcessMessages();
    EXPECT_EQ(foreign.Count(), 1);
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text2, "База данных другой программы"_a);
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(AnsiString(folder.ReadFile("orvek.ini")), ini);
  EXPECT_EQ(QZDm->db->DBName(), working);
  EXPECT_TRUE(QZDm->db->Connected());
  EXPECT_TRUE(Dm->qS_OFFIC->Active());

  // A start whose database file is missing, mended in the card.
  delete window;
  window = nullptr;
  folder.WriteIni("[db]\r\nmode=fbembed\r\nserver=10.0.0.5\r\npath=\\data\\lost.fdb\r\n"_a);
  Start();
  ASSERT_FALSE(QZDm->Connected);
  ASSERT_FALSE(ItemEnabled(mtBook));
  ModalWatcher<Tz_Progr_bk> mend([&](Tz_Progr_bk* card) {
    EXPECT_FALSE(card->eDBSrvName->Visible());
    DialogAnswerer answerer(VK_RETURN);
    saveWithPath(card, "\\data\\orvek.fdb");
    shown = answerer.Seen;
  });
  ChooseMenuItem(mtProgram);
  Application->ProcessMessages();
  EXPECT_EQ(mend.Count(), 1);
  EXPECT_TRUE(shown.empty()) << (shown.empty() ? std::string() : AnsiToUtf8(shown[0].Text2));
  for (Integer tag : {mtBook, mtReports, mtYear, mtBackup, mtClear})
    EXPECT_TRUE(ItemEnabled(tag)) << tag;
  EXPECT_EQ(window->MenuItemByTag(mtYear)->Caption(), "Книга : "_a + window->YearGod);
  EXPECT_FALSE(window->YearGod.empty());
  EXPECT_EQ(QZDm->DbServer, "127.0.0.1");
  EXPECT_EQ(QZDm->DbPort, "3050");
  const std::string written = folder.ReadFile("orvek.ini");
  EXPECT_NE(written.find("path=\\data\\orvek.fdb"), std::string::npos) << written;
  EXPECT_NE(written.find("server=\r\n"), std::string::npos) << written;
}

// Linux tells folders apart by case: a backup folder chosen by the browse
// button under "PROG" beside the program folder "prog" is not inside the
// program folder, so the card shows and stores it whole.
TEST_F(MainFormTest, SettingsCardKeepsAFolderThatDiffersFromTheProgramFolderInCase) {
  const AnsiString database = folder.Path() + "/data/orvek.fdb";
  folder.CreateDatabase();
  const AnsiString program = folder.Path() + "/prog";
  const AnsiString copies = folder.Path() + "/PROG/copies";
  ASSERT_TRUE(QDir().mkpath(ToQPath(program)) && QDir().mkpath(ToQPath(copies)));
  folder.WriteIni("[db]\r\nmode=fbembed\r\npath="_a + database + "\r\n");
  Start();
  ASSERT_TRUE(QZDm->Connected);
  QZDm->ProgramDir = program;

  AnsiString shown;
  ModalWatcher<Tz_Progr_bk> card([&](Tz_Progr_bk* c) {
    AnswerNextDialog(TDialogAnswer{mrOk, copies});
    UserClick(c->eBackDir->ButtonControl(c->eBackDir->ButtonControlCount() - 1));
    shown = c->eBackDir->Text();
    DialogAnswerer answerer(VK_RETURN);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ChooseMenuItem(mtProgram);
  Application->ProcessMessages();
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(shown, copies);
  EXPECT_EQ(QZDm->BackupDir, copies);
  const std::string written = folder.ReadFile("prog/orvek.ini");
  EXPECT_NE(written.find("dir=" + std::string(copies) + "\r\n"), std::string::npos) << written;
}

// Delete in the card's database kind, reached by the menu keys, keeps the
// embedded database: the card saves it as it was.
TEST_F(MainFormTest, SettingsCardKeepsTheDatabaseKindOnDelete) {
  folder.WriteIni("[db]\r\nmode=fbembed\r\n");
  folder.CreateDatabase();
  Start();
  ASSERT_TRUE(QZDm->Connected);
  std::vector<DialogAnswerer::TSeen> shown;
  ModalWatcher<Tz_Progr_bk> card([&](Tz_Progr_bk* c) {
    for (Integer i = 0; i < 20 && !c->cDBMode->Focused(); ++i)
      UserKey(Qt::Key_Tab);
    ASSERT_TRUE(c->cDBMode->Focused()) << "Tab never reached the database kind";
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(c->cDBMode->Text(), "Встроена в программу"_a) << "Delete erased the database kind";
    {
      DialogAnswerer answerer(VK_RETURN);
      UserKey(Qt::Key_Return, Qt::ControlModifier);
      shown = answerer.Seen;
    }
    if (c->ModalResult() == mrNone)
      UserKey(Qt::Key_Escape);
  });
  ChooseMenuItem(mtProgram);
  EXPECT_EQ(card.Count(), 1);
  EXPECT_TRUE(shown.empty()) << (shown.empty() ? std::string() : AnsiToUtf8(shown[0].Text2));
  EXPECT_EQ(QZDm->DbMode, "fbembed");
  const std::string written = folder.ReadFile("orvek.ini");
  EXPECT_NE(written.find("mode=fbembed"), std::string::npos) << written;
}

// A termination signal (the desktop's logout) closes the window as the user
// would, but without the question, even while the question is up.
TEST_F(MainFormTest, ATerminationSignalClosesWithoutTheQuestion) {
  folder.WriteIni("[db]\r\nmode=fbembed\r\n");
  folder.CreateDatabase();
  Start();
  ASSERT_TRUE(QZDm->Connected);
  CancelMenuTracking();

  ModalWatcher<TQZDlgForm> question([](TQZDlgForm* dialog) {
    EXPECT_EQ(dialog->Text2, "Завершить работу"_a);
    raise(SIGTERM);
  });
  window->Close();
  ASSERT_TRUE(WaitUntil("the main window closed", [this] { return !window->Visible(); }));
  EXPECT_EQ(question.Count(), 1);

  // A second signal with the window gone changes nothing.
  raise(SIGTERM);
  Application->ProcessMessages();
  EXPECT_FALSE(window->Visible());
}

// A termination signal while a common dialog is up (the folder browser of
// the settings card, opened with Ins on the backup folder) closes it as its
// Cancel would, then the card and the window: the dialog's own loop does not
// keep the program waiting for the user.
TEST_F(MainFormTest, ATerminationSignalClosesACommonDialogToo) {
  folder.WriteIni("[db]\r\nmode=fbembed\r\n");
  folder.CreateDatabase();
  Start();
  ASSERT_TRUE(QZDm->Connected);

  // The signal comes once the dialog is up; a dialog still up well after it
  // is rejected here, so that the test ends.
  bool signalled = false;
  bool outlived = false;
  QElapsedTimer sinceSignal;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
      return;
    if (!signalled) {
      signalled = true;
      sinceSignal.start();
      raise(SIGTERM);
    } else if (sinceSignal.elapsed() > 5000) {
      outlived = true;
      dialog->reject();
    }
  });
  watch.start(10);
  ModalWatcher<Tz_Progr_bk> card([&](Tz_Progr_bk* c) {
    for (Integer i = 0; i < 20 && !c->eBackDir->Focused(); ++i)
      UserKey(Qt::Key_Tab);
    ASSERT_TRUE(c->eBackDir->Focused()) << "Tab never reached the backup folder";
    UserKey(Qt::Key_Insert);
  });
  ChooseMenuItem(mtProgram);
  ASSERT_TRUE(WaitUntil("the main window closed", [this] { return !window->Visible(); }));
  EXPECT_TRUE(signalled) << "the folder dialog never came up";
  EXPECT_FALSE(outlived) << "the folder dialog stayed up after the signal";
  EXPECT_EQ(card.Count(), 1);
}

// A termination signal while the start shows why it could not connect ends
// the program too (the database engine, attached by then, must not keep the
// signal for itself).
TEST_F(MainFormTest, ATerminationSignalEndsAStartThatCouldNotConnect) {
  folder.WriteIni("[db]\r\nmode=fbembed\r\n");
  bool ok = false;
  const std::string out = TestDatabase::RunIsql(
      "connect '" + folder.CreateDatabase() +
          "' user 'SYSDBA' password 'plumbtide';\nupdate S_OFFIC set PROGR = 'kassa';\ncommit;\n",
      &ok);
  ASSERT_TRUE(ok) << out;
  AnsiString shown;
  ModalWatcher<TQZDlgForm> error([&](TQZDlgForm* dialog) {
    shown = dialog->Text2;
    raise(SIGTERM);
  });
  window = new TMainForm(nullptr);
  window->AfterConstruction();
  QZDm->ProgramDir = folder.Path();
  QZDm->QZLog->Folder = folder.Path();
  window->Show();
  ASSERT_TRUE(WaitUntil("the main window activated and closed",
                        [this] { return window->Activated && !window->Visible(); }));
  EXPECT_EQ(shown, "База данных другой программы"_a);
  EXPECT_EQ(error.Count(), 1);
}

// The child half of the test below: the program started on the folder
// ORVEK_SIGNAL_FOLDER, whose server accepts the connection and never
// answers.
TEST(TerminationWhileConnecting, DISABLED_StartOnASilentServer) {
  const char* folder = std::getenv("ORVEK_SIGNAL_FOLDER");
  ASSERT_NE(folder, nullptr);
  auto* window = new TMainForm(nullptr);
  window->AfterConstruction();
  QZDm->ProgramDir = folder;
  QZDm->QZLog->Folder = folder;
  window->Show();
  for (;;)
    Application->ProcessMessages();
}

// A termination signal while the start-up connection waits on a server
// that does not answer ends the program at once: it does not wait for the
// server.
TEST(TerminationWhileConnectingTest, ASignalEndsAStartWaitingOnASilentServer) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  TempProgramFolder folder;
  folder.WriteIni("[db]\nmode=\nserver=127.0.0.1/" + IntToStr(silent.serverPort()) + "\n");
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORVEK_SIGNAL_FOLDER", ToQPath(folder.Path()));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=TerminationWhileConnecting.DISABLED_StartOnASilentServer"});
  ASSERT_TRUE(program.waitForStarted(30000));
  ASSERT_TRUE(silent.waitForNewConnection(120000)) << "the program never connected";
  // The connection is made and the program waits for the server's answer.
  kill(static_cast<pid_t>(program.processId()), SIGTERM);
  const bool ended = program.waitForFinished(5000);
  if (!ended) {
    program.kill();
    program.waitForFinished(30000);
  }
  EXPECT_TRUE(ended) << "the program went on waiting for the server";
}

// A second program started on the folder of a running one says so and
// closes; the running one keeps the database.
TEST_F(MainFormTest, ASecondProgramOnTheSameFolderSaysSoAndCloses) {
  folder.WriteIni("[db]\r\nmode=fbembed\r\n");
  folder.CreateDatabase();
  // The first program: another process that holds the folder's lock until
  // its input ends.
  QProcess first;
  first.start("sh", {"-c", "exec 9>\"$0\" && flock -n 9 && echo held && read line",
                     QString::fromStdString(folder.File("orvek.lock"))});
  ASSERT_TRUE(first.waitForReadyRead(10000));
  ASSERT_EQ(first.readAll(), "held\n");

  Start();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Text2,
            "Программа уже запущена из папки "_a + folder.Path() + ". Перейдите в её окно."_a);
  EXPECT_FALSE(window->Visible());
  EXPECT_FALSE(QZDm->db->Connected());
  first.closeWriteChannel();
  ASSERT_TRUE(first.waitForFinished(10000));

  // Once the first program has ended, the folder is free again.
  delete window;
  window = nullptr;
  Start();
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(QZDm->Connected);
}
