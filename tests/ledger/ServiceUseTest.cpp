// The service menu worked as the bookkeeper works it in the program's main
// window: the backup list chosen by keys, its cards and questions cancelled
// and then answered by keys, a copy made, restored twice and deleted; the
// documents cleared after a first "Нет"; archives of the program made by
// keys, a card cancelled, the same name refused, a second one under a
// Cyrillic name, each read back from its folder.
#include <sys/stat.h>

#include <fstream>

#include "app/QZDlg.h"
#include "app/QZDm.h"
#include "app/z_Archive.h"
#include "app/z_Backup.h"
#include "app/z_Clear.h"
#include "app/z_Progr.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/SysUtils.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class ServiceUseTest : public MainWindowTest {};

}  // namespace

TEST_F(ServiceUseTest, BackupMadeRestoredTwiceAndDeletedByKeys) {
  ForceDirectories(QZDm->GetBackupDir());
  const AnsiString copy = QZDm->GetBackupDir() + "\\orvek2024030509.fdb";
  Integer cards = 0;
  ModalWatcher<Tz_Backup_bk> card([&](Tz_Backup_bk* c) {
    ++cards;
    if (cards == 1) {
      // The card the list opens with: left with Esc, the list stays.
      EXPECT_EQ(c->ActiveControl(), c->bSave);
      UserKey(Qt::Key_Escape);
      return;
    }
    EXPECT_EQ(c->ActiveControl(), c->bCancel);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
    if (cards == 3) {
      // The copy exists: "Нет" to replacing it keeps the card open.
      EXPECT_EQ(c->ModalResult(), mrNone);
      UserKey(Qt::Key_Escape);
    }
  });
  // The messages in turn: created; replace? no; restore? no; restore? yes,
  // restored; restore? yes, restored; delete? no; delete? yes.
  KeyAnswers answers({false, false, true, true, false, true});
  ModalWatcher<Tz_Backup_fm> list(
      [&](Tz_Backup_fm*) {
        for (int step = 0; step < 2; ++step)  // a copy; the same name again
          UserKey(Qt::Key_Insert);
        ASSERT_TRUE(FileExists(copy));
        // The book loses an entry after the copy; each restore brings it back.
        for (int step = 0; step < 3; ++step) {
          Sql("delete from ORVEK where NMR = 2004");
          UserKey(Qt::Key_Backspace);
          EXPECT_EQ(Count("ORVEK", "NMR = 2004"), step == 0 ? 0 : 1) << "restore " << step;
        }
        UserKey(Qt::Key_Delete);
        EXPECT_TRUE(FileExists(copy));
        UserKey(Qt::Key_Delete);
        EXPECT_FALSE(FileExists(copy));
        UserKey(Qt::Key_Escape);
      },
      // Once the card it opens with is gone.
      [&](Tz_Backup_fm* l) { return cards == 1 && Screen->ActiveForm() == l; });
  ChooseByKeys(mtBackup);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(cards, 3);
  EXPECT_EQ(answers.Lines,
            (std::vector<AnsiString>{
                "Резервная копия данных создана"_a, "Заменить резервную копию данных"_a,
                "Текущие данные будут удалены."_a, "Текущие данные будут удалены."_a,
                "База данных восстановлена из резервной копии"_a, "Текущие данные будут удалены."_a,
                "База данных восстановлена из резервной копии"_a,
                "Удалить резервную копию данных"_a, "Удалить резервную копию данных"_a}));
  EXPECT_TRUE(QZDm->db->Connected());
  // The menu has the keyboard again, on the item.
  EXPECT_EQ(MenuItemOfTheKeyboard(), mtBackup);
}

TEST_F(ServiceUseTest, DocumentsClearedAfterAFirstNo) {
  KeyAnswers answers({false, true});
  ModalWatcher<Tz_Clear_fm> list([&](Tz_Clear_fm*) {
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Count("ORVEK", "1 = 1"), 13);
    UserKey(Qt::Key_Return);
    UserKey(Qt::Key_Escape);
  });
  ChooseByKeys(mtClear);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(answers.Lines,
            (std::vector<AnsiString>{"Все документы будут удалены."_a,
                                     "Все документы будут удалены."_a, "Все документы удалены"_a}));
  EXPECT_EQ(Count("ORVEK", "1 = 1"), 0);
  EXPECT_EQ(Count("S_KLIEN", "1 = 1"), 3);
}

TEST_F(ServiceUseTest, ArchivesMadeByKeysAfterACancelAndReadBack) {
  for (const char* file : {"\\fb\\plugins\\engine.so", "\\reports\\book.kt3", "\\orvek"}) {
    const AnsiString path = QZDm->ProgramPath(file);
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(path)));
    std::ofstream(ToNativePath(path)) << "x";
  }
  ::chmod(ToNativePath(QZDm->ProgramPath("\\orvek")).c_str(), 0755);
  ForceDirectories(QZDm->GetArchiveDir());
  const AnsiString first = QZDm->GetArchiveDir() + "\\orvek_20240305";
  const AnsiString second = QZDm->GetArchiveDir() + "\\"_a + "архив 2"_a;

  Integer cards = 0;
  ModalWatcher<Tz_Archive_bk> card([&](Tz_Archive_bk* c) {
    ++cards;
    EXPECT_EQ(c->ActiveControl(), c->bCancel) << "card " << cards;
    switch (cards) {
      case 1:  // cancelled: no archive
        UserKey(Qt::Key_Escape);
        break;
      case 3:  // the same name again: refused, the card stays until Esc
        UserKey(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(c->ModalResult(), mrNone) << "a refused name closed the card";
        UserKey(Qt::Key_Escape);
        break;
      case 4:  // a name of the user's own
        UserClick(c->eArchDir);
        UserKey(Qt::Key_A, Qt::ControlModifier);
        UserType("архив 2"_a);
        UserKey(Qt::Key_Return, Qt::ControlModifier);
        break;
      default:
        UserKey(Qt::Key_Return, Qt::ControlModifier);
        break;
    }
  });
  KeyAnswers answers({});
  ModalWatcher<Tz_Archive_fm> list([&](Tz_Archive_fm*) {
    UserKey(Qt::Key_Insert);
    EXPECT_FALSE(DirectoryExists(first)) << "a cancelled card made an archive";
    for (int step = 0; step < 3; ++step)
      UserKey(Qt::Key_Insert);
    UserKey(Qt::Key_Escape);
  });
  ChooseByKeys(mtArchive);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(cards, 4);
  EXPECT_EQ(answers.Lines,
            (std::vector<AnsiString>{"Архивная копия программы создана"_a, "Повтор"_a,
                                     "Архивная копия программы создана"_a}));
  for (const AnsiString& archive : {first, second}) {
    for (const char* file : {"\\data\\orvek.fdb", "\\fb\\plugins\\engine.so", "\\reports\\book.kt3",
                             "\\orvek", "\\orvek.ini"})
      EXPECT_TRUE(FileExists(archive + file)) << archive << file;
    TIniFile ini(archive + "\\orvek.ini");
    EXPECT_EQ(ini.ReadString("db", "path", ""), "\\data\\orvek.fdb") << archive;
  }
  EXPECT_TRUE(QZDm->db->Connected());
  EXPECT_EQ(MenuItemOfTheKeyboard(), mtArchive);
}

// The settings card reconnects while the book is on screen: a failed try of
// another file and the card cancelled, or saved as it stands, the book is
// then either gone or still shows its entries, never left on screen on a
// closed dataset that refuses every key.
TEST_F(ServiceUseTest, TheSettingsCardLeavesNoSectionOnAClosedDataset) {
  const struct {
    const char* name;
    const char* path;  // typed into the database file editor; nullptr: kept
  } cases[] = {{"a missing file tried", "\\data\\lost.fdb"}, {"saved as it stands", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenOnRow(mtBook, 2004);
    ASSERT_TRUE(Book()->DataSet()->Active());
    KeyAnswers answers({});
    ModalWatcher<Tz_Progr_bk> card([&](Tz_Progr_bk* form) {
      if (c.path)
        UserReplaceText(form->eDBPath, c.path);
      UserKey(Qt::Key_Return, Qt::ControlModifier);
      if (form->ModalResult() == mrNone)
        UserKey(Qt::Key_Escape);
    });
    ChooseByKeys(mtProgram);
    Application->ProcessMessages();
    ASSERT_EQ(card.Count(), 1);
    EXPECT_EQ(answers.Lines.size(), c.path ? 1u : 0u);
    EXPECT_TRUE(QZDm->db->Connected());
    EXPECT_TRUE(!Book()->Visible() || Book()->DataSet()->Active())
        << "the book is on screen on a closed dataset";
    CancelMenuTracking();
  }
}
