// A text the user clears in a card is stored as the empty text, not NULL:
// every card of the ledger, opened from the main window, its texts erased
// by keys and saved with Ctrl+Enter, then read back from the database.
#include <functional>
#include <tuple>

#include "ledger/ORVEK_bk.h"
#include "ledger/OSNMA_bk.h"
#include "ledger/PaymentSection.h"
#include "ledger/ReferenceBooks.h"
#include "ledger/S_OFFIC_bk.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

class ClearedTextTest : public MainWindowTest {
 protected:
  // Tabs to the editor and erases its text: End, Shift+Home, Delete.
  static void Erase(TQZEditXo* editor) {
    TabTo(editor);
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Home, Qt::ShiftModifier);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(editor->Text(), "") << AnsiToUtf8(editor->Caption()->Caption());
  }
  // Opens the section of tag on the row of nmr, opens the row's card with
  // Backspace and runs erase in it before Ctrl+Enter.
  template <class TCard>
  void EraseInRowCard(Integer tag, Integer nmr, std::function<void(TCard*)> erase) {
    OpenOnRow(tag, nmr);
    ModalWatcher<TCard> card([&](TCard* c) {
      erase(c);
      UserKey(Qt::Key_Return, Qt::ControlModifier);
    });
    UserKey(Qt::Key_Backspace);
    ASSERT_EQ(card.Count(), 1);
  }
};

constexpr Integer kClientsItem = 61;
constexpr Integer kOrganisationItem = 64;

}  // namespace

TEST_F(ClearedTextTest, OrganisationOfASoleTraderKeepsAnEmptyCodeAndAddress) {
  Sql("update S_OFFIC set LICO = 'ul', KPP = '770101001', OKPO = '12345678901', "
      "ADRES = 'Москва', R_SCH = '40702810900000000001'"_a);
  Dm->qS_OFFIC->Close();
  Dm->qS_OFFIC->Open();
  ModalWatcher<TS_OFFIC_bk> card([this](TS_OFFIC_bk* c) {
    ASSERT_TRUE(c->cLICO->Focused());
    UserType("И"_a);
    ASSERT_FALSE(c->eKPP->Visible());
    Erase(c->eOKPO);
    Erase(c->eADRES);
    Erase(c->eR_SCH);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ChooseByKeys(kOrganisationItem);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(
      Count("S_OFFIC", "LICO = 'ip' and KPP = '' and OKPO = '' and ADRES = '' and R_SCH = ''"), 1);
}

TEST_F(ClearedTextTest, ClientsFullNameErased) {
  ModalWatcher<TS_KLIEN_bk> card([](TS_KLIEN_bk* c) {
    Erase(c->eNAMEP);
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ModalWatcher<TS_KLIEN_fm> list([](TS_KLIEN_fm* l) {
    ASSERT_TRUE(l->DataSet()->Locate("KLIEN", "БЕТА"_a, {}));
    UserKey(Qt::Key_Backspace);
    UserKey(Qt::Key_Escape);
  });
  ChooseByKeys(kClientsItem);
  ASSERT_EQ(list.Count(), 1);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("S_KLIEN", "KLIEN = 'БЕТА' and NAMEP = ''"_a), 1);
}

TEST_F(ClearedTextTest, BookEntrysDocumentAndBasisErased) {
  EraseInRowCard<TORVEK_bk>(mtBook, 2004, [](TORVEK_bk* c) {
    Erase(c->eDOKU);
    Erase(c->eOSNOV);
  });
  EXPECT_EQ(Count("ORVEK", "NMR = 2004 and DOKU = '' and OSNOV = ''"), 1);
}

TEST_F(ClearedTextTest, AssetsNameAndTermErased) {
  EraseInRowCard<TOSNMA_bk>(mtAssets, 3003, [](TOSNMA_bk* c) {
    Erase(c->eNAMEP);
    Erase(c->eSROK);
  });
  EXPECT_EQ(Count("OSNMA", "NMR = 3003 and NAMEP = '' and SROK = ''"), 1);
}

TEST_F(ClearedTextTest, PaymentsDocumentAndPeriodErased) {
  for (const auto [tag, table, nmr] :
       {std::tuple{mtInsurance, "OSSDS", 4001}, std::tuple{mtTradeFee, "TORGS", 5001}}) {
    SCOPED_TRACE(table);
    EraseInRowCard<TPaymentCard>(tag, nmr, [](TPaymentCard* c) {
      Erase(c->eDOK);
      Erase(c->ePER);
    });
    EXPECT_EQ(Count(table, "NMR = " + IntToStr(nmr) + " and DOK = '' and PER = ''"), 1);
  }
}
