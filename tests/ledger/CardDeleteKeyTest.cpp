// Delete in the combo boxes of the cards, pressed as the bookkeeper presses
// it in the program's main window: the boxes whose value must not be erased
// keep it, and the card stores what they show.
#include <QDir>

#include "app/QZCaption.h"
#include "ledger/BUF_ORVEK_fm.h"
#include "ledger/BUF_ORVEK_imp.h"
#include "ledger/ORVEK_bk.h"
#include "ledger/ORVEK_flt.h"
#include "ledger/OSNMA_bk.h"
#include "ledger/OSSDS_bk.h"
#include "ledger/S_OFFIC_bk.h"
#include "ledger/SectionFrame.h"
#include "ledger/TORGS_bk.h"
#include "platform/runtime/CodePages.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/DbfWriter.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/ledger/MainWindowFixture.h"

namespace {

std::string NameOf(TQZComboBoxXo* box) {
  const AnsiString caption = box->Caption()->Caption();
  if (caption.empty() && box->Items()->Count() > 0)
    return "the uncaptioned box of " + AnsiToUtf8(box->Items()->Strings(0));
  return AnsiToUtf8(caption);
}

// Delete in each box: its text and value stay.
void PressDeleteIn(std::initializer_list<TQZComboBoxXo*> boxes) {
  for (TQZComboBoxXo* box : boxes) {
    TabTo(box);
    if (testing::Test::HasFatalFailure())
      return;
    const AnsiString text = box->Text();
    const AnsiString value = VarToStr(box->Value());
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(box->Text(), text) << "Delete erased " << NameOf(box);
    EXPECT_EQ(VarToStr(box->Value()), value) << "Delete erased " << NameOf(box);
  }
}

class CardDeleteKeyTest : public MainWindowTest {};

}  // namespace

// The book card's period and tax-base boxes: the entry keeps its quarter
// and stays out of the tax base.
TEST_F(CardDeleteKeyTest, BookCardKeepsThePeriodAndTheTaxBase) {
  OpenOnRow(mtBook, 2005);
  ModalWatcher<TORVEK_bk> card([](TORVEK_bk* c) {
    EXPECT_EQ(c->cNU->Text(), "не учитывать"_a);
    PressDeleteIn({c->cKV, c->cNU});
    EXPECT_EQ(c->lNU->Caption(), "[*]");
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  UserKey(Qt::Key_Backspace);
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("ORVEK", "NMR = 2005 and KV = '2' and NU = '*'"), 1);
}

// The filter's mark box: the chosen "с меткой" is applied.
TEST_F(CardDeleteKeyTest, FilterKeepsTheMarkChoice) {
  ChooseByKeys(mtBook);
  ModalWatcher<TORVEK_flt> filter([](TORVEK_flt* f) {
    TabTo(f->cSTS);
    UserType("с"_a);
    EXPECT_EQ(f->cSTS->Text(), "с меткой"_a);
    PressDeleteIn({f->cSTS});
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  UserKey(Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(filter.Count(), 1);
  EXPECT_EQ(Book()->lFlt->Caption(), " [ -,,,с меткой ]"_a);
  std::vector<Integer> shown;
  for (Dm->qORVEK->First(); !Dm->qORVEK->Eof(); Dm->qORVEK->Next())
    if (!Book()->IsSeparatorRow())
      shown.push_back(Dm->qORVEK->FieldByName("NMR")->AsInteger());
  EXPECT_EQ(shown, std::vector<Integer>{2002});
}

// The organisation card's taxpayer kind, after choosing the sole trader.
TEST_F(CardDeleteKeyTest, OrganisationCardKeepsTheTaxpayerKind) {
  ModalWatcher<TS_OFFIC_bk> card([](TS_OFFIC_bk* c) {
    TabTo(c->cLICO);
    UserType("и"_a);
    EXPECT_EQ(VarToStr(c->cLICO->Value()), "ip");
    PressDeleteIn({c->cLICO});
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ChooseByKeys(64);
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("S_OFFIC", "LICO = 'ip'"), 1);
}

// The asset card's four boxes: the quarter count and the shares computed
// from it stay.
TEST_F(CardDeleteKeyTest, AssetCardKeepsItsQuarterModeAndQuarterCount) {
  OpenOnRow(mtAssets, 3003);
  ModalWatcher<TOSNMA_bk> card([](TOSNMA_bk* c) {
    PressDeleteIn({c->cKV, c->cNU, c->cL_SUM, c->cKVA});
    EXPECT_EQ(c->eDOL_KVA->Text(), "25,00");
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  UserKey(Qt::Key_Backspace);
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("OSNMA",
                  "NMR = 3003 and KV = '3' and NU = '' and L_SUM = 'o' and KVA = '2' and "
                  "DOL_KVA = 25 and SUM_KVA = 22500 and SUM_PER = 45000"),
            1);
}

// The insurance and trade-fee cards keep their quarter and tax base.
TEST_F(CardDeleteKeyTest, PaymentCardsKeepTheirQuarterAndTaxBase) {
  const auto press = [](TPaymentCard* c) {
    PressDeleteIn({c->cKVA, c->cNU});
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  };
  ModalWatcher<TOSSDS_bk> insurance(press);
  ModalWatcher<TTORGS_bk> tradeFee(press);
  OpenOnRow(mtInsurance, 4002);
  UserKey(Qt::Key_Backspace);
  EXPECT_EQ(insurance.Count(), 1);
  EXPECT_EQ(Count("OSSDS", "NMR = 4002 and KVA = '3' and NU = ''"), 1);
  OpenOnRow(mtTradeFee, 5002);
  UserKey(Qt::Key_Backspace);
  EXPECT_EQ(tradeFee.Count(), 1);
  EXPECT_EQ(Count("TORGS", "NMR = 5002 and KVA = '4' and NU = ''"), 1);
}

// The load card's coding: a DOS file chosen as DOS is read as DOS.
TEST_F(CardDeleteKeyTest, LoadCardKeepsTheCoding) {
  const QString buffer = QString::fromStdString(folder.File("buffer"));
  ASSERT_TRUE(QDir().mkpath(buffer));
  DbfWriter file({{"OPER", 'C', 1},
                  {"KLIEN", 'C', 30},
                  {"DATA", 'D', 8},
                  {"DOKU", 'C', 12},
                  {"SUMMA", 'N', 10},
                  {"OSNOV", 'C', 40}});
  file.Add({"d", AnsiToOem("ЁЛКА"_a), "20240131", "7", "150.50", AnsiToOem("Счёт"_a)});
  file.Save(folder.File("buffer/orvek.dbf"));

  ChooseByKeys(mtBook);
  ModalWatcher<TBUF_ORVEK_imp> load([](TBUF_ORVEK_imp* c) {
    TabTo(c->cKODIR);
    UserType("D");
    EXPECT_EQ(VarToStr(c->cKODIR->Value()), "d");
    PressDeleteIn({c->cKODIR});
    UserKey(Qt::Key_Return, Qt::ControlModifier);
  });
  ModalWatcher<TBUF_ORVEK_fm> list([](TBUF_ORVEK_fm*) {
    UserKey(Qt::Key_Z, Qt::AltModifier);
    UserKey(Qt::Key_Escape);
  });
  UserKey(Qt::Key_Z, Qt::AltModifier);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(load.Count(), 1);
  EXPECT_EQ(Count("BUF_ORVEK", "KLIEN = 'ЁЛКА' and OSNOV = 'Счёт' and SUMMA = 150.5"_a), 1);
}
