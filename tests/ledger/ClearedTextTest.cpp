// A text the user clears in a card is stored as the empty text, not NULL:
// every card of the ledger, opened from the main window, its texts erased
// by keys and saved with Ctrl+Enter, then read back through a connection of
// its own, as another program reads what the card committed. A required
// short name left empty is refused by the card, which names the field and
// saves nothing.
#include <functional>
#include <tuple>

#include "db/client/TRMQuery.h"
#include "ledger/ORVEK_bk.h"
#include "ledger/OSNMA_bk.h"
#include "ledger/PaymentSection.h"
#include "ledger/ReferenceBooks.h"
#include "ledger/S_OFFIC_bk.h"
#include "tests/app/AppFixture.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"
#include "tests/support/ConnectedFixture.h"

namespace {

class ClearedTextTest : public MainWindowTest {
 protected:
  static constexpr Integer kClientsItem = 61;
  static constexpr Integer kOperationsItem = 62;
  static constexpr Integer kOrganisationItem = 64;

  // Tabs to the editor and erases its text: End, Shift+Home, Delete.
  static void Erase(TQZEditXo* editor) {
    TabTo(editor);
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Home, Qt::ShiftModifier);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Trim(editor->Text()), "") << AnsiToUtf8(editor->Caption()->Caption());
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
  // The rows of table that match where, read through a connection of its
  // own (a comparison with '' never matches NULL).
  static Integer CommittedCount(const AnsiString& table, const AnsiString& where) {
    TTRMDatabase db;
    OpenTestConnection(db, QZDm->db->DBName());
    TTRMTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&db);
    query.SetTransaction(&tr);
    query.SetSQLText("select count(*) from " + table + " where " + where);
    query.ExecQuery();
    const Integer count = query.Fields(0)->AsInteger();
    query.Close();
    tr.Commit();
    db.Close();
    return count;
  }
};

}  // namespace

TEST_F(ClearedTextTest, OrganisationOfASoleTraderKeepsAnEmptyCodeAndAddress) {
  Sql("update S_OFFIC set LICO = 'ul', KPP = '770101001', OKPO = '12345678901', "
      "ADRES = 'Москва', R_SCH = '40702810900000000001'"_a);
  Dm->qS_OFFIC->Close();
  Dm->qS_OFFIC->Open();
  ModalWatcher<TS_OFFIC_bk> card([](TS_OFFIC_bk* c) {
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
  EXPECT_EQ(CommittedCount("S_OFFIC",
                           "LICO = 'ip' and KPP = '' and OKPO = '' and ADRES = '' and R_SCH = ''"),
            1);
}

// The statistics code's mask keeps its unfilled places blank on screen; the
// field stores the digits typed, without the trailing blanks.
TEST_F(ClearedTextTest, APartlyTypedStatisticsCodeIsStoredAsTyped) {
  ModalWatcher<TS_OFFIC_bk> card([](TS_OFFIC_bk* c) {
    Erase(c->eOKPO);
    UserKey(Qt::Key_Home);
    UserType("1234");
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ChooseByKeys(kOrganisationItem);
  ASSERT_EQ(card.Count(), 1);
  EXPECT_EQ(CommittedCount("S_OFFIC", "OKPO = '1234'"), 1);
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
  EXPECT_EQ(CommittedCount("S_KLIEN", "KLIEN = 'БЕТА' and NAMEP = ''"_a), 1);
}

// A client's or an operation's short name erased, or left blank in a new
// entry: the card names the field, stays open and saves nothing.
TEST_F(ClearedTextTest, AnEmptyShortNameIsRefusedByName) {
  struct TCase {
    Integer Item;
    const char* Table;
    bool New;
  };
  for (const TCase& c :
       {TCase{kClientsItem, "S_KLIEN", false}, TCase{kOperationsItem, "S_OPERA", true}}) {
    SCOPED_TRACE(c.Table);
    const Integer rows = CommittedCount(c.Table, "1 = 1");
    const AnsiString shortColumn = AnsiString(c.Table).substr(2);
    const Integer empty =
        CommittedCount(c.Table, shortColumn + " = '' or " + shortColumn + " is null");
    std::vector<DialogAnswerer::TSeen> said;
    bool keptOpen = false;
    AnsiString caption;
    ModalWatcher<TS_Reference_bk> card([&](TS_Reference_bk* form) {
      caption = Trim(form->eShort->Caption()->Caption());
      Erase(form->eShort);
      UserType("   ");
      {
        DialogAnswerer answerer(VK_RETURN);
        UserKey(Qt::Key_Return, Qt::ControlModifier);
        said = answerer.Seen;
      }
      keptOpen = form->ModalResult() == mrNone && form->Visible() && form->eShort->Focused();
      UserKey(Qt::Key_Escape);
    });
    ModalWatcher<TS_Reference_fm> list([&](TS_Reference_fm*) {
      UserKey(c.New ? Qt::Key_Insert : Qt::Key_Backspace);
      UserKey(Qt::Key_Escape);
    });
    ChooseByKeys(c.Item);
    ASSERT_EQ(list.Count(), 1);
    ASSERT_EQ(card.Count(), 1);
    EXPECT_TRUE(keptOpen);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].Text2, "Не заполнено поле \""_a + caption + "\"");
    EXPECT_EQ(CommittedCount(c.Table, "1 = 1"), rows);
    EXPECT_EQ(CommittedCount(c.Table, shortColumn + " = '' or " + shortColumn + " is null"), empty);
  }
}

TEST_F(ClearedTextTest, BookEntrysDocumentAndBasisErased) {
  EraseInRowCard<TORVEK_bk>(mtBook, 2004, [](TORVEK_bk* c) {
    Erase(c->eDOKU);
    Erase(c->eOSNOV);
  });
  EXPECT_EQ(CommittedCount("ORVEK", "NMR = 2004 and DOKU = '' and OSNOV = ''"), 1);
}

TEST_F(ClearedTextTest, AssetsNameAndTermErased) {
  EraseInRowCard<TOSNMA_bk>(mtAssets, 3003, [](TOSNMA_bk* c) {
    Erase(c->eNAMEP);
    Erase(c->eSROK);
  });
  EXPECT_EQ(CommittedCount("OSNMA", "NMR = 3003 and NAMEP = '' and SROK = ''"), 1);
}

TEST_F(ClearedTextTest, PaymentsDocumentAndPeriodErased) {
  for (const auto& [tag, table, nmr] :
       {std::tuple{mtInsurance, "OSSDS", 4001}, std::tuple{mtTradeFee, "TORGS", 5001}}) {
    SCOPED_TRACE(table);
    EraseInRowCard<TPaymentCard>(tag, nmr, [](TPaymentCard* c) {
      Erase(c->eDOK);
      Erase(c->ePER);
    });
    EXPECT_EQ(CommittedCount(table, "NMR = " + IntToStr(nmr) + " and DOK = '' and PER = ''"), 1);
  }
}
