// The services a bookkeeper runs from the "Сервис" menu, on a real ledger
// database in a temporary program folder: backup copies made, listed,
// replaced only on request, restored after the identity check and deleted;
// archives of the whole program; clearing the documents.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QProcess>

#include <sys/stat.h>

#include <memory>

#include "app/Dm.h"
#include "app/QZDbCopy.h"
#include "app/QZFiles.h"
#include "app/z_Archive.h"
#include "app/z_Backup.h"
#include "app/z_Clear.h"
#include "db/client/TRMErrors.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "tests/app/AppFixture.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/StartedPrograms.h"
#include "tests/app/UserInput.h"
#include "tests/app/YesSayer.h"

namespace {

// The permission bits of a file or folder.
unsigned ModeOf(const AnsiString& path) {
  struct stat info {};
  return ::stat(ToNativePath(path).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

qint64 FileSizeOf(const AnsiString& path) {
  return QFileInfo(ToQPath(path)).size();
}

bool WriteText(const AnsiString& path, const char* text) {
  QFile file(ToQPath(path));
  return file.open(QIODevice::WriteOnly) && file.write(text) >= 0;
}

std::string ReadText(const AnsiString& path) {
  QFile file(ToQPath(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
}

class ServicesTest : public testing::Test {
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
    SetNowSource([] { return EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0); });
    ForceDirectories(Path("\\data"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(templateFile),
                            QString::fromStdString(folder.File("data/orvek.fdb"))));
    folder.WriteIni("[db]\r\nmode=fbembed\r\n");
    modules = std::make_unique<DataModules>(folder.Path(), true);
    DialogAnswerer answerer;
    ASSERT_TRUE(QZDm->ConnectDatabase());
    Dm->qS_OFFIC->Open();
  }
  void TearDown() override {
    modules.reset();
    SetNowSource(nullptr);
  }

  AnsiString Path(const AnsiString& relative) const { return folder.Path() + relative; }

  static void Exec(const AnsiString& sql) {
    QZDm->sql->Close();
    QZDm->sql->SQL()->SetText(sql);
    QZDm->sql->ExecQuery();
    QZDm->sql->Close();
  }
  static AnsiString Value(const AnsiString& sql) {
    QZDm->q->Close();
    QZDm->q->SelectSQL()->SetText(sql);
    QZDm->q->Open();
    const AnsiString value = QZDm->q->Fields()->Fields(0)->AsString();
    QZDm->q->Close();
    return value;
  }
  // A backup copy of the database as it stands now.
  void CopyNow(const AnsiString& name) {
    ForceDirectories(QZDm->GetBackupDir());
    ASSERT_TRUE(CopyDatabaseFile(QZDm->GetBackupDir() + "\\" + name));
  }
  template <class TList>
  std::unique_ptr<TList> List() {
    auto list = std::make_unique<TList>(nullptr);
    list->AfterConstruction();
    return list;
  }

  static TempProgramFolder* templateFolder;
  static std::string templateFile;
  TempProgramFolder folder;
  std::unique_ptr<DataModules> modules;
};

TempProgramFolder* ServicesTest::templateFolder = nullptr;
std::string ServicesTest::templateFile;

}  // namespace

TEST_F(ServicesTest, ChoosingBackupMakesACopyAtOnceAndClosesTheList) {
  ForceDirectories(QZDm->GetBackupDir());
  AnsiString proposed;
  bool saveFocused = false;
  ModalWatcher<Tz_Backup_bk> card([&](Tz_Backup_bk* form) {
    proposed = form->eBackName->Text();
    saveFocused = form->ActiveControl() == form->bSave;
    UserClick(form->bSave);
  });
  YesSayer answers;
  auto* list = new Tz_Backup_fm(nullptr);
  list->AfterConstruction();
  list->ShowModal();
  list->Release();
  Application->ProcessMessages();

  EXPECT_EQ(proposed, "orvek2024030509");
  EXPECT_TRUE(saveFocused);
  ASSERT_EQ(answers.Lines.size(), 1u);
  EXPECT_EQ(answers.Lines[0], "Резервная копия данных создана"_a);
  EXPECT_EQ(FileSizeOf(Path("\\backup\\orvek2024030509.fdb")), FileSizeOf(QZDm->GetDatabasePath()));
  // The program goes on with its data.
  EXPECT_TRUE(QZDm->db->Connected());
  EXPECT_TRUE(Dm->qS_OFFIC->Active());
}

// The cards of the backup and archive services have no caption of their
// own: their title bar shows the program's title with the organisation's
// name. A card keeps its size while that fits, grows about its middle to
// show a longer one whole, and never grows past the screen.
TEST_F(ServicesTest, TheCreationCardsShowTheProgramsTitleWhole) {
  ForceDirectories(QZDm->GetBackupDir());
  ForceDirectories(QZDm->GetArchiveDir());
  const AnsiString saved = Application->Title();
  struct TShown {
    Integer ClientWidth = 0;
    Integer Width = 0;
    Integer Middle = 0;
  };
  // The card of list (of kind TCard, given by a pointer of its type) as it
  // shows with the organisation name.
  auto show = [](auto* list, auto* kind, const AnsiString& name) {
    using TCard = std::remove_pointer_t<decltype(kind)>;
    Application->SetTitle("  QZ · Орвек    "_a + name);
    TShown shown;
    ModalWatcher<TCard> card([&](TCard* form) {
      shown = {form->ClientWidth(), form->Width(), form->Left() + form->Width() / 2};
      UserClick(form->bCancel);
    });
    list->aInsExecute(nullptr);
    return shown;
  };
  auto backups = List<Tz_Backup_fm>();
  auto archives = List<Tz_Archive_fm>();
  // The cards show centred on their list, which stands in the middle of the
  // screen: a card that grows has room on both sides, and the window
  // manager need not push it back onto the screen.
  for (TForm* list : std::initializer_list<TForm*>{backups.get(), archives.get()})
    list->SetBounds((Screen->WorkAreaWidth() - list->Width()) / 2,
                    (Screen->WorkAreaHeight() - list->Height()) / 2, list->Width(), list->Height());
  QFont bold = QApplication::font();
  bold.setBold(true);
  const Integer title = QFontMetrics(bold).horizontalAdvance(
      QString::fromUtf8("QZ · Орвек    ИП Иванова Анна Петровна."));
  for (const bool archive : {false, true}) {
    SCOPED_TRACE(archive ? "archive" : "backup");
    auto showWith = [&](const AnsiString& name) {
      return archive ? show(archives.get(), static_cast<Tz_Archive_bk*>(nullptr), name)
                     : show(backups.get(), static_cast<Tz_Backup_bk*>(nullptr), name);
    };
    const TShown brief = showWith("ООО Лес"_a);
    const TShown named = showWith("ИП Иванова Анна Петровна."_a);
    const TShown endless = showWith(AnsiString(300, '\xc6'));
    EXPECT_EQ(brief.ClientWidth, 294);
    EXPECT_GE(named.Width, title + 100);
    EXPECT_NEAR(named.Middle, brief.Middle, 3);
    EXPECT_LE(endless.Width, Screen->WorkAreaWidth());
  }
  Application->SetTitle(saved);
}

// The list becomes active again whenever a card or question over it closes;
// only its first activation brings up the creation card.
TEST_F(ServicesTest, CancellingTheFirstCardLeavesTheListOpenWithoutAskingAgain) {
  ForceDirectories(QZDm->GetBackupDir());
  auto* list = new Tz_Backup_fm(nullptr);
  list->AfterConstruction();
  // The list is activated again as the card closes; it is closed only
  // after that.
  ModalWatcher<Tz_Backup_bk> card([list](Tz_Backup_bk* form) {
    UserClick(form->bCancel);
    QTimer::singleShot(0, [list] { list->Close(); });
  });
  list->ShowModal();
  list->Release();
  Application->ProcessMessages();
  EXPECT_EQ(card.Count(), 1);
  EXPECT_FALSE(FileExists(Path("\\backup\\orvek2024030509.fdb")));
}

TEST_F(ServicesTest, CopiesAreListedReplacedOnlyOnRequestAndDeleted) {
  auto list = List<Tz_Backup_fm>();
  EXPECT_EQ(list->SelectedName(), "");
  list->aOpeExecute(nullptr);  // nothing to restore or delete: no question
  list->aDelExecute(nullptr);

  CopyNow("orvek2024010110.fdb");
  ASSERT_TRUE(WriteText(Path("\\backup\\2023.fdb"), "old"));
  list->FillList();
  EXPECT_EQ(list->g->RowCount(), 2);
  EXPECT_EQ(list->g->Cells(0, 0), "2023.fdb");
  EXPECT_EQ(list->SelectedName(), "orvek2024010110.fdb");

  // Saving under an existing name asks first; "Нет" keeps the card open.
  std::vector<DialogAnswerer::TSeen> seen;
  bool stillOpen = false;
  bool cancelFocused = false;
  ModalWatcher<Tz_Backup_bk> card([&](Tz_Backup_bk* form) {
    cancelFocused = form->ActiveControl() == form->bCancel;
    UserReplaceText(form->eBackName, "2023");
    DialogAnswerer answerer(VK_RETURN);
    UserClick(form->bSave);
    seen = answerer.Seen;
    stillOpen = form->ModalResult() == mrNone;
    UserClick(form->bCancel);
  });
  list->aInsExecute(nullptr);
  EXPECT_TRUE(cancelFocused);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Text2, "Заменить резервную копию данных"_a);
  EXPECT_EQ(seen[0].Focused, "Нет"_a);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(ReadText(Path("\\backup\\2023.fdb")), "old");

  // Deleting: "Нет" keeps the copy, "Да" removes it.
  {
    DialogAnswerer answerer(VK_RETURN);
    list->aDelExecute(nullptr);
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Text2, "Удалить резервную копию данных"_a);
  }
  EXPECT_TRUE(FileExists(Path("\\backup\\orvek2024010110.fdb")));
  YesSayer answers;
  list->aDelExecute(nullptr);
  EXPECT_FALSE(FileExists(Path("\\backup\\orvek2024010110.fdb")));
  EXPECT_EQ(list->g->RowCount(), 1);
  EXPECT_EQ(list->SelectedName(), "2023.fdb");
}

TEST_F(ServicesTest, RestoreTakesOnlyACopyOfThisProgramAndVersion) {
  Exec("update S_OFFIC set NAMEP = 'ООО Ромашка'"_a);
  CopyNow("good.fdb");
  Exec("update S_OFFIC set PROGR = 'kassa'");
  CopyNow("other-program.fdb");
  Exec("update S_OFFIC set PROGR = 'orvek', VER = '2023-12-01'");
  CopyNow("other-version.fdb");
  Exec("update S_OFFIC set VER = '2024-01-24', NAMEP = 'ИП Лютик'"_a);

  auto list = List<Tz_Backup_fm>();
  const struct {
    Integer row;
    const char* line;
    const char* name;
  } cases[] = {
      {1, "База данных другой программы", "ИП Лютик"},
      {2, "База данных другой версии программы", "ИП Лютик"},
      {0, "База данных восстановлена из резервной копии", "ООО Ромашка"},
  };
  for (const auto& c : cases) {
    if (HasFailure())
      break;  // the rounds after a failure meet only cancelled forms
    list->g->SetRow(c.row);
    YesSayer answers;
    list->aOpeExecute(nullptr);
    ASSERT_EQ(answers.Lines.size(), 2u) << c.row;
    EXPECT_EQ(answers.Lines[0], "Текущие данные будут удалены."_a);
    EXPECT_EQ(answers.Lines[1], Utf8ToAnsi(c.line));
    // The working database is open again, with the data it should have.
    ASSERT_TRUE(Dm->qS_OFFIC->Active());
    EXPECT_EQ(Dm->qS_OFFIC->FieldByName("NAMEP")->AsString(), Utf8ToAnsi(c.name));
    EXPECT_EQ(QZDm->db->DBName(), QZDm->GetDatabasePath());
  }
}

// A disk that runs out of room while a copy is restored leaves the working
// database byte for byte as it was, and it opens with its data.
TEST_F(ServicesTest, ARestoreThatRunsOutOfRoomLeavesTheDatabaseAsItWas) {
  Exec("update S_OFFIC set NAMEP = 'ООО Ромашка'"_a);
  CopyNow("good.fdb");
  Exec("update S_OFFIC set NAMEP = 'ИП Лютик'"_a);
  const AnsiString database = QZDm->GetDatabasePath();
  const AnsiString backup = Path("\\backup\\good.fdb");
  const rlim_t room = rlim_t(FileSizeOf(backup) / 2);

  // The copy itself, with the database closed as the restore closes it.
  QZDm->db->Close();
  const std::string before = ReadText(database);
  {
    TFileSizeLimit limit(room);
    EXPECT_THROW(CopyFileExclusive(backup, database), EStreamError);
  }
  EXPECT_TRUE(ReadText(database) == before) << "the database file changed";
  ReopenWorkingDatabase();
  EXPECT_EQ(Dm->qS_OFFIC->FieldByName("NAMEP")->AsString(), "ИП Лютик"_a);

  // The restore as the user runs it says it failed and keeps the data.
  auto list = List<Tz_Backup_fm>();
  YesSayer answers;
  {
    TFileSizeLimit limit(room);
    list->aOpeExecute(nullptr);
  }
  ASSERT_EQ(answers.Lines.size(), 2u);
  EXPECT_NE(answers.Lines[1], "База данных восстановлена из резервной копии"_a);
  ASSERT_TRUE(Dm->qS_OFFIC->Active());
  EXPECT_EQ(Dm->qS_OFFIC->FieldByName("NAMEP")->AsString(), "ИП Лютик"_a);
  TStringList files;
  ListFiles(Path("\\data\\"), &files);
  EXPECT_EQ(files.Text(), "orvek.fdb\r\n") << "no half-written copy stays beside it";
}

// Another program (another user's embedded engine, started on the same
// file) holds the database while a restore is asked for: the restore is
// refused with the reason, the database is not replaced under it, and the
// program learns that its database cannot be opened again meanwhile.
TEST_F(ServicesTest, ARestoreWhileAnotherProgramHoldsTheDatabaseIsRefused) {
  Exec("update S_OFFIC set NAMEP = 'ООО Ромашка'"_a);
  CopyNow("good.fdb");
  Exec("update S_OFFIC set NAMEP = 'ИП Лютик'"_a);
  QZDm->db->Close();
  QProcess other;
  ASSERT_TRUE(HoldDatabase(other, ToQPath(QZDm->GetDatabasePath())));

  auto list = List<Tz_Backup_fm>();
  YesSayer answers;
  EXPECT_THROW(list->aOpeExecute(nullptr), ETRMError);
  ASSERT_EQ(answers.Lines.size(), 2u);
  EXPECT_EQ(answers.Lines[1], DatabaseInUseText());

  other.closeWriteChannel();
  ASSERT_TRUE(other.waitForFinished(30000));
  ReopenWorkingDatabase();
  EXPECT_EQ(Dm->qS_OFFIC->FieldByName("NAMEP")->AsString(), "ИП Лютик"_a);
}

// A backup that runs out of room leaves no copy the list would offer.
TEST_F(ServicesTest, ABackupThatRunsOutOfRoomLeavesNoCopy) {
  ForceDirectories(QZDm->GetBackupDir());
  auto list = List<Tz_Backup_fm>();
  ModalWatcher<Tz_Backup_bk> card([&](Tz_Backup_bk* form) {
    UserReplaceText(form->eBackName, "broken");
    UserClick(form->bSave);
    if (form->ModalResult() == mrNone)
      UserClick(form->bCancel);
  });
  YesSayer answers;
  {
    TFileSizeLimit limit(rlim_t(FileSizeOf(QZDm->GetDatabasePath()) / 2));
    list->aInsExecute(nullptr);
  }
  EXPECT_EQ(answers.Lines,
            (std::vector<AnsiString>{"Не удалось записать файл: на диске нет свободного места. "
                                     "Освободите место на диске и повторите действие."_a,
                                     "Резервная копия данных НЕ создана"_a}));
  EXPECT_EQ(list->SelectedName(), "");
  TStringList files;
  ListFiles(IncludeTrailingSlash(QZDm->GetBackupDir()), &files);
  EXPECT_EQ(files.Count(), 0) << files.Text();
  EXPECT_TRUE(Dm->qS_OFFIC->Active());
}

// A name typed for a backup copy or an archive stays inside its folder: one
// that is empty, reaches into another folder or holds a character a file
// name cannot is refused with a message, the card staying open for a
// better one, which then saves. Nothing is written outside the folders.
TEST_F(ServicesTest, ATypedNameCannotLeaveItsFolder) {
  ASSERT_TRUE(WriteText(Path("\\orvek"), "x"));
  ForceDirectories(QZDm->GetBackupDir());
  ForceDirectories(QZDm->GetArchiveDir());
  const std::vector<const char*> refusedNames = {"../вне", "..", "копии/март", "", "март:2024"};
  const AnsiString refused =
      "Недопустимое имя: оно не может быть пустым, «.» или «..» и содержать знаки \\ / : * ? \" < "
      "> |"_a;
  // Types each refused name, then the good one, saving after each; whether
  // the card stayed open after each refused name.
  auto tryNames = [&](TCustomForm* form, TControl* edit, TControl* save) {
    std::vector<bool> stayedOpen;
    for (const char* name : refusedNames) {
      UserReplaceText(edit, Utf8ToAnsi(name));
      UserClick(save);
      stayedOpen.push_back(form->ModalResult() == mrNone);
    }
    UserReplaceText(edit, "март"_a);
    UserClick(save);
    return stayedOpen;
  };
  std::vector<AnsiString> expected(refusedNames.size(), refused);

  std::vector<bool> backupStayed;
  ModalWatcher<Tz_Backup_bk> backupCard(
      [&](Tz_Backup_bk* form) { backupStayed = tryNames(form, form->eBackName, form->bSave); });
  {
    YesSayer answers;
    auto* list = new Tz_Backup_fm(nullptr);
    list->AfterConstruction();
    list->ShowModal();
    list->Release();
    Application->ProcessMessages();
    expected.push_back("Резервная копия данных создана"_a);
    EXPECT_EQ(answers.Lines, expected);
  }
  EXPECT_EQ(backupStayed, std::vector<bool>(refusedNames.size(), true));
  TStringList copies;
  ListFiles(IncludeTrailingSlash(QZDm->GetBackupDir()), &copies);
  EXPECT_EQ(copies.Text(), "март.fdb\r\n"_a);

  std::vector<bool> archiveStayed;
  ModalWatcher<Tz_Archive_bk> archiveCard(
      [&](Tz_Archive_bk* form) { archiveStayed = tryNames(form, form->eArchDir, form->bSave); });
  {
    YesSayer answers;
    // Ins opens the card over the list; Esc closes the list after it.
    ModalWatcher<Tz_Archive_fm> archives([](Tz_Archive_fm*) {
      UserKey(Qt::Key_Insert);
      UserKey(Qt::Key_Escape);
    });
    auto list = List<Tz_Archive_fm>();
    list->ShowModal();
    EXPECT_EQ(archives.Count(), 1);
    expected.back() = "Архивная копия программы создана"_a;
    EXPECT_EQ(answers.Lines, expected);
  }
  EXPECT_EQ(archiveStayed, std::vector<bool>(refusedNames.size(), true));
  EXPECT_TRUE(FileExists(Path("\\archive\\март\\orvek"_a)));
  for (const char* outside : {"\\вне.fdb", "\\вне", "\\archive\\копии", "\\backup\\копии"})
    EXPECT_FALSE(FileExists(Path(Utf8ToAnsi(outside))) ||
                 DirectoryExists(Path(Utf8ToAnsi(outside))))
        << outside;
}

// What the program writes is its user's alone (or, in a folder that passes
// its group on, that group's too); a restored database keeps the
// permissions the database file had.
TEST_F(ServicesTest, FilesTheProgramWritesAreNotForEveryUser) {
  const mode_t saved = ::umask(022);
  CopyNow("private.fdb");
  EXPECT_EQ(ModeOf(Path("\\backup\\private.fdb")), 0600u);
  ForceDirectories(Path("\\shared"));
  ::chmod(ToNativePath(Path("/shared")).c_str(), 02770);
  ASSERT_TRUE(CopyDatabaseFile(Path("\\shared\\office.fdb")));
  EXPECT_EQ(ModeOf(Path("\\shared\\office.fdb")), 0660u);

  ::chmod(ToNativePath(QZDm->GetDatabasePath()).c_str(), 0640);
  auto list = List<Tz_Backup_fm>();
  {
    YesSayer answers;
    list->aOpeExecute(nullptr);
    ASSERT_EQ(answers.Lines.size(), 2u);
    EXPECT_EQ(answers.Lines[1], "База данных восстановлена из резервной копии"_a);
  }
  EXPECT_EQ(ModeOf(QZDm->GetDatabasePath()), 0640u);

  AddLogEntry(QZDm->QZLog, "x");
  EXPECT_EQ(ModeOf(Path("\\orvek.err")), 0600u);
  QZDm->ProgramDir = Path("\\shared");
  QZDm->WriteSettings();
  EXPECT_EQ(ModeOf(Path("\\shared\\orvek.ini")), 0660u);
  ::umask(saved);
}

TEST_F(ServicesTest, ClearingDocumentsKeepsTheReferenceBooks) {
  const char* counts =
      "select (select count(*) from ORVEK) || '/' || (select count(*) from S_KLIEN) "
      "from RDB$DATABASE";
  const AnsiString before = Value(counts);
  auto list = List<Tz_Clear_fm>();
  EXPECT_EQ(list->g->Cells(0, 1), "   Полностью"_a);

  // "Нет" is focused: Enter deletes nothing.
  list->g->SetRow(1);
  {
    DialogAnswerer answerer(VK_RETURN);
    list->gDblClick(nullptr);
    ASSERT_EQ(answerer.Seen.size(), 1u);
    EXPECT_EQ(answerer.Seen[0].Text3, "Удалить полностью"_a);
    EXPECT_EQ(answerer.Seen[0].Focused, "Нет"_a);
  }
  EXPECT_EQ(Value(counts), before);

  list->g->SetRow(0);
  YesSayer answers;
  list->aEntExecute(nullptr);
  ASSERT_EQ(answers.Lines.size(), 2u);
  EXPECT_EQ(answers.Lines[1], "Все документы удалены"_a);
  EXPECT_EQ(Value(counts), "0/3");
  EXPECT_TRUE(list->aEnt->Enabled());
}

TEST_F(ServicesTest, ArchiveHoldsTheWholeProgramAndEmptiesTheBackups) {
  for (const char* file : {"\\fb\\plugins\\engine.so", "\\reports\\book.kt3", "\\orvek"})
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(Path(file))) && WriteText(Path(file), "x"));
  ::chmod(ToNativePath(Path("\\orvek")).c_str(), 0755);
  CopyNow("orvek2024030109.fdb");
  const AnsiString archive = Path("\\archive\\orvek_20240305");
  ForceDirectories(Path("\\archive"));

  auto list = List<Tz_Archive_fm>();
  AnsiString backupsLine;
  auto create = [&](const AnsiString& name) {
    ModalWatcher<Tz_Archive_bk> card([&](Tz_Archive_bk* form) {
      backupsLine = form->lBackups->Caption();
      if (!name.empty())
        UserReplaceText(form->eArchDir, name);
      UserClick(form->bSave);
      if (form->ModalResult() == mrNone)
        UserClick(form->bCancel);
    });
    YesSayer answers;
    list->aInsExecute(nullptr);
    return answers.Lines;
  };

  auto lines = create("");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Архивная копия программы создана"_a);
  // The card said where the backup copies go; the program stays runnable.
  EXPECT_EQ(backupsLine, "Резервные копии данных (1) будут перенесены в архивную копию"_a);
  EXPECT_EQ(ModeOf(archive + "\\orvek"), 0755u);
  for (const char* file : {"\\data\\orvek.fdb", "\\fb\\plugins\\engine.so", "\\reports\\book.kt3",
                           "\\orvek", "\\backup\\orvek2024030109.fdb", "\\orvek.ini"})
    EXPECT_TRUE(FileExists(archive + file)) << file;
  for (const char* dir : {"\\archive", "\\buffer"})
    EXPECT_TRUE(DirectoryExists(archive + dir)) << dir;
  EXPECT_FALSE(FileExists(Path("\\backup\\orvek2024030109.fdb")));
  TIniFile ini(archive + "\\orvek.ini");
  EXPECT_EQ(ini.ReadString("db", "mode", ""), "fbembed");
  EXPECT_EQ(ini.ReadString("db", "path", ""), "\\data\\orvek.fdb");
  EXPECT_EQ(ini.ReadString("backup", "dir", ""), "\\backup");
  EXPECT_EQ(ini.ReadString("backup", "name", ""), "yyyymmddhh");
  EXPECT_EQ(list->SelectedName(), "orvek_20240305");

  // The same name again is refused; a program file that cannot be copied
  // fails the archive, which then leaves nothing behind.
  lines = create("");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Повтор"_a);
  ASSERT_TRUE(DeleteFile(Path("\\orvek")));
  lines = create("orvek_second");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Архивная копия программы НЕ создана"_a);
  EXPECT_FALSE(DirectoryExists(Path("\\archive\\orvek_second")));
  EXPECT_TRUE(QZDm->db->Connected());
}

// Archives kept inside the backup folder (or in the backup folder itself)
// survive a new archive: only the backup copies move into it.
TEST_F(ServicesTest, ArchivesInsideTheBackupFolderSurviveANewArchive) {
  ASSERT_TRUE(WriteText(Path("\\orvek"), "x"));
  for (const char* archiveDir : {"\\backup\\arch", "\\backup"}) {
    SCOPED_TRACE(archiveDir);
    QZDm->ArchiveDir = archiveDir;
    const AnsiString archives = QZDm->GetArchiveDir();
    const AnsiString old = archives + "\\orvek_20240101\\data\\orvek.fdb";
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(old)) && WriteText(old, "old"));
    CopyNow("orvek2024030109.fdb");

    auto list = List<Tz_Archive_fm>();
    ModalWatcher<Tz_Archive_bk> card([&](Tz_Archive_bk* form) { UserClick(form->bSave); });
    YesSayer answers;
    list->aInsExecute(nullptr);
    ASSERT_EQ(answers.Lines, std::vector<AnsiString>{"Архивная копия программы создана"_a});

    const AnsiString made = archives + "\\orvek_20240305";
    EXPECT_EQ(ReadText(old), "old");
    for (const char* file :
         {"\\data\\orvek.fdb", "\\orvek", "\\orvek.ini", "\\backup\\orvek2024030109.fdb"})
      EXPECT_TRUE(FileExists(made + file)) << file;
    // The new archive holds no copy of itself.
    const AnsiString inside = AnsiString(archiveDir).substr(std::string("\\backup").size());
    EXPECT_FALSE(DirectoryExists(made + "\\backup" + inside + "\\orvek_20240305"));
    EXPECT_FALSE(FileExists(Path("\\backup\\orvek2024030109.fdb")));
    DeleteTreeFully(Path("\\backup"));
  }
}

// An archive folder set above the program's own folders (the program folder
// itself, or its parent) lists the archives in it, never a folder the
// running program works in, which a delete there would take with it.
TEST_F(ServicesTest, TheArchiveListLeavesOutTheProgramsOwnFolders) {
  for (const char* folder : {"\\fb", "\\reports", "\\buffer", "\\orvek_20240101"})
    ASSERT_TRUE(ForceDirectories(Path(folder))) << folder;
  CopyNow("orvek2024030109.fdb");
  const auto listed = [this](const AnsiString& archiveDir) {
    QZDm->ArchiveDir = archiveDir;
    auto list = List<Tz_Archive_fm>();
    std::vector<AnsiString> names;
    for (Integer row = 0; row < list->g->RowCount(); ++row)
      names.push_back(list->g->Cells(0, row));
    return names;
  };
  EXPECT_EQ(listed("\\"), std::vector<AnsiString>{"orvek_20240101"});
  const AnsiString program = ExcludeTrailingPathDelimiter(folder.Path());
  const std::vector<AnsiString> inParent = listed(ExtractFileDir(program));
  EXPECT_EQ(std::count(inParent.begin(), inParent.end(), ExtractFileName(program)), 0)
      << "the program folder is listed as an archive";
}

// "Открыть" starts the archived program in its folder, or says why it could
// not.
TEST_F(ServicesTest, OpeningAnArchiveStartsItsProgramOrSaysWhyNot) {
  const AnsiString program = Path("\\archive\\orvek_20240101\\orvek");
  ASSERT_TRUE(ForceDirectories(ExtractFileDir(program)));
  ASSERT_TRUE(WriteText(program, "#!/bin/sh\nexit 0\n"));
  ::chmod(ToNativePath(program).c_str(), 0755);
  auto list = List<Tz_Archive_fm>();
  ASSERT_EQ(list->SelectedName(), "orvek_20240101");
  {
    YesSayer answers;
    list->aEntExecute(nullptr);
    ASSERT_EQ(answers.Lines.size(), 1u);
    EXPECT_EQ(answers.Lines[0], "Открыть архивную копию программы"_a);
  }
  ::chmod(ToNativePath(program).c_str(), 0644);
  YesSayer answers;
  list->aEntExecute(nullptr);
  ASSERT_EQ(answers.Lines.size(), 2u);
  EXPECT_EQ(answers.Lines[1].find("Не удалось запустить архивную копию программы "_a), 0u);
  EXPECT_NE(answers.Lines[1].find("/archive/orvek_20240101/orvek: "), AnsiString::npos);
}

// What the program starts and leaves running (the archived program, the
// browser of a link) holds none of the ledger's files: while they run, the
// program backs up, archives, restores and starts again on its ledger, and
// they hold nothing but their standard input and output.
TEST_F(ServicesTest, WhatTheProgramStartsHoldsNoneOfTheLedgersFiles) {
  ASSERT_TRUE(WriteText(Path("\\orvek"), "x"));
  StandInProgram started;
  started.PutOnPath("xdg-open");
  OpenArchivedProgram(started);
  OpenDocumentationLink();
  ASSERT_TRUE(started.WaitForStarts(2));

  EXPECT_EQ(MakeBackup("running"), std::vector<AnsiString>{"Резервная копия данных создана"_a});
  const std::vector<AnsiString> restored = RestoreOnlyBackup();
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(restored[1], "База данных восстановлена из резервной копии"_a);
  EXPECT_EQ(MakeArchive("orvek_running"),
            std::vector<AnsiString>{"Архивная копия программы создана"_a});
  modules.reset();
  modules = std::make_unique<DataModules>(folder.Path(), true);
  DialogAnswerer answerer;
  EXPECT_TRUE(QZDm->ConnectDatabase());
  EXPECT_TRUE(answerer.Seen.empty());

  for (const StandInProgram::TStart& start : started.Starts())
    EXPECT_TRUE(StandInProgram::HoldsOnlyStandardDescriptors(start.Pid)) << start.Arguments;
}
