// The service menu worked as the bookkeeper works it in the program's main
// window: the backup list chosen by keys, its cards and questions cancelled
// and then answered by keys, a copy made, restored twice and deleted; the
// documents cleared after a first "Нет".
#include "app/QZDlg.h"
#include "app/QZDm.h"
#include "app/z_Backup.h"
#include "app/z_Clear.h"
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
