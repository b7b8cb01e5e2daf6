// Amounts with kopecks typed key by key into the asset card, in each
// calculation mode, as the bookkeeper types them in the program's main
// window: the box keeps what is typed while the card computes the rest.
#include "ledger/OSNMA_bk.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class AssetTypingTest : public MainWindowTest {
 protected:
  void SetUp() override {
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    FormatSettings = saved;
  }
  TFormatSettings saved;
};

struct TTypingCase {
  const char* What;
  Integer Nmr;
  // Typed into the mode box first when not empty.
  const char* Mode;
  TQZNumberEditXo* TOSNMA_bk::*Box;
  const char* Typed;
  // The stored asset after the save.
  const char* Stored;
};

}  // namespace

TEST_F(AssetTypingTest, AmountsWithKopecksTypedKeyByKey) {
  const TTypingCase cases[] = {
      {"initial cost under the regime", 3001, "", &TOSNMA_bk::eSTOIM, "120000,40",
       "L_SUM = 'u' and STOIM = 120000.40 and OSTAT = 0 and SUM_KVA = 30000.10 and "
       "SUM_PER = 120000.40"},
      {"earlier periods from before", 3003, "", &TOSNMA_bk::eSUM_PRED, "10000,50",
       "L_SUM = 'o' and OSTAT = 90000 and SUM_PER = 45000 and SUM_PRED = 10000.50 and "
       "SUM_POSL = 34999.50"},
      {"residual value from before", 3003, "", &TOSNMA_bk::eOSTAT, "100000,40",
       "L_SUM = 'o' and STOIM = 0 and OSTAT = 100000.40 and SUM_KVA = 25000.10 and "
       "SUM_PER = 50000.20 and SUM_PRED = 10000.50 and SUM_POSL = 39999.70"},
      {"initial cost by hand", 3002, "в", &TOSNMA_bk::eSTOIM, "9500,75",
       "L_SUM = 'r' and STOIM = 9500.75 and SUM_PER = 9000"},
  };
  for (const TTypingCase& c : cases) {
    SCOPED_TRACE(c.What);
    OpenOnRow(mtAssets, c.Nmr);
    ModalWatcher<TOSNMA_bk> card([&](TOSNMA_bk* bk) {
      if (*c.Mode) {
        TabTo(bk->cL_SUM);
        UserType(Utf8ToAnsi(c.Mode));
      }
      TQZNumberEditXo* box = bk->*c.Box;
      TabTo(box);
      UserKey(Qt::Key_End);
      UserKey(Qt::Key_Home, Qt::ShiftModifier);
      const AnsiString typed = c.Typed;
      for (std::size_t n = 1; n <= typed.size(); ++n) {
        UserType(typed.substr(n - 1, 1));
        EXPECT_EQ(box->Text(), typed.substr(0, n)) << "after typing " << typed.substr(0, n);
      }
      UserKey(Qt::Key_Tab);
      UserKey(Qt::Key_Return, Qt::ControlModifier);
    });
    UserKey(Qt::Key_Backspace);
    EXPECT_EQ(card.Count(), 1);
    EXPECT_EQ(Count("OSNMA", "NMR = " + IntToStr(c.Nmr) + " and " + c.Stored), 1);
    if (HasFailure())
      break;
  }
}
