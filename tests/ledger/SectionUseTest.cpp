// The sections of assets and insurance payments worked from the main window
// by keys: Ctrl+Up/Down exchange neighbours (any two assets; payments of one
// date only), Alt+C copies an asset after "Да", Delete asks on "Нет" and
// deletes after "Да"; among the payments the grid's own Ctrl+Delete
// deletes nothing.
#include "ledger/OSNMA_bk.h"
#include "ledger/OSSDS_bk.h"
#include "platform/ui/Dialogs.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class SectionUseTest : public MainWindowTest {
 protected:
  static AnsiString Field(TSectionFrame* section, const char* name) {
    return section->DataSet()->FieldByName(name)->AsString();
  }
};

}  // namespace

TEST_F(SectionUseTest, AssetsMoveCopyAndDeleteByKeys) {
  TSectionFrame* assets = OpenOnRow(mtAssets, 3002);
  UserKey(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(assets->DataSet()->RecNo(), 1);
  EXPECT_EQ(Field(assets, "NAMEP"), "Программа учёта"_a);

  ModalWatcher<TOSNMA_bk> card([](TOSNMA_bk*) { UserKey(Qt::Key_Return, Qt::ControlModifier); });
  {
    KeyAnswers answers({false, true});
    UserKey(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(card.Count(), 0);
    UserKey(Qt::Key_C, Qt::AltModifier);
  }
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("OSNMA",
                  "NMR >= 10000 and NAMEP = 'Программа учёта' and STOIM = 9000 and "
                  "L_SUM = 'u' and KVA = '3' and SUM_PER = 9000"_a),
            1);

  ASSERT_TRUE(assets->DataSet()->Locate("NMR", 3003, {}));
  {
    KeyAnswers answers({false, true});
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Count("OSNMA", "NMR = 3003"), 1);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(answers.Lines, (std::vector<AnsiString>{"Удалить"_a, "Удалить"_a}));
  }
  EXPECT_EQ(Count("OSNMA", "NMR = 3003"), 0);
}

// The grid's own Ctrl+Delete passes the assets' quarter separator by: no
// question comes, the row stays, and the assets on either side of it stay.
TEST_F(SectionUseTest, TheGridsOwnDeletionPassesTheAssetsSeparatorBy) {
  TSectionFrame* assets = OpenOnRow(mtAssets, 3003);
  assets->DataSet()->Prior();
  ASSERT_TRUE(assets->IsSeparatorRow());
  const Integer rows = assets->DataSet()->RecordCount();
  const Integer stored = Count("OSNMA", "GOD_NMR = 1002");
  AnswerNextDialog({mrCancel});
  UserKey(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(PendingDialogAnswers(), 1) << "the grid asked to delete the separator";
  ClearDialogAnswers();
  EXPECT_TRUE(assets->IsSeparatorRow());
  EXPECT_EQ(assets->DataSet()->RecordCount(), rows);
  EXPECT_EQ(Count("OSNMA", "GOD_NMR = 1002"), stored);
}

TEST_F(SectionUseTest, PaymentsMoveOnlyWithinADate) {
  Sql("insert into OSSDS (NMR, NMG, KVA, DAT, DOK, PER, OPS, OVN, OMS, ONS, VVN, ODS, NU, STS) "
      "values (10901, 1002, '1', '2024-03-25', '103', 'март 2024', 10, 0, 0, 0, 0, 0, '', 0)"_a);
  TSectionFrame* payments = OpenOnRow(mtInsurance, 4001);
  const Integer first = payments->DataSet()->RecNo();
  // 4002 is of another date below the two of 25 March.
  ASSERT_TRUE(payments->DataSet()->Locate("NMR", 10901, {}));
  UserKey(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Field(payments, "DOK"), "103");
  UserKey(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Field(payments, "DOK"), "103");
  EXPECT_EQ(payments->DataSet()->RecNo(), first);
  payments->DataSet()->Next();
  EXPECT_EQ(Field(payments, "DOK"), "101");
  UserKey(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Count("OSSDS", "NMR in (4001, 4002, 10901)"), 3);
}
