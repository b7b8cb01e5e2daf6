// The two payment sections, insurance contributions and the trade fee, on
// the fixture ledger: a new payment with its quarter and tax-base markers
// and the required date, moves within one date only, the mark column, and
// the grid's own deletion key switched off.
#include "db/dataset/pTRMDataSet.h"
#include "ledger/OSSDSFrame.h"
#include "ledger/OSSDS_bk.h"
#include "ledger/TORGSFrame.h"
#include "ledger/TORGS_bk.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

struct TPaymentKind {
  const char* Table;
  std::function<TPaymentFrame*()> MakeFrame;
  const char* Caption;
  // Types the card's amounts; the condition the saved row then meets.
  std::function<void(TPaymentCard*)> TypeAmounts;
  const char* AmountCondition;
};

void TypeInsurance(TPaymentCard* card) {
  auto* c = dynamic_cast<TOSSDS_bk*>(card);
  ASSERT_NE(c, nullptr);
  c->eOPS->SetText("1000,50");
  c->eOMS->SetText("200");
  // The total follows the amounts and is never typed.
  EXPECT_DOUBLE_EQ(static_cast<double>(c->eITG->Value()), 1200.5);
  EXPECT_TRUE(c->eITG->ReadOnly());
  EXPECT_FALSE(c->eITG->TabStop());
}

void TypeTradeFee(TPaymentCard* card) {
  auto* c = dynamic_cast<TTORGS_bk*>(card);
  ASSERT_NE(c, nullptr);
  c->eUPL->SetText("6000,25");
}

const TPaymentKind kKinds[] = {
    {"OSSDS", [] { return new TOSSDSFrame(nullptr); }, "  Расходы на страховые взносы и пособия",
     TypeInsurance, "OPS = 1000.5 and OMS = 200 and OVN = 0"},
    {"TORGS", [] { return new TTORGSFrame(nullptr); },
     "  Сумма уплаченного торгового сбора, уменьшающая сумму налога", TypeTradeFee,
     "UPL = 6000.25"},
};

class PaymentsTest : public LedgerTest, public testing::WithParamInterface<TPaymentKind> {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    frame.reset(GetParam().MakeFrame());
    frame->OpenSection();
  }
  void TearDown() override {
    frame->CloseSection();
    frame.reset();
    Execute(AnsiString("delete from ") + GetParam().Table + " where NMR >= 9000");
    FormatSettings = saved;
    LedgerTest::TearDown();
  }

  TpTRMDataSet* Payments() const { return frame->DataSet(); }
  void GoTo(Integer nmr) const { ASSERT_TRUE(Payments()->Locate("NMR", nmr, {})); }
  // The document numbers in list order, separators as "---".
  std::vector<AnsiString> Documents() const {
    std::vector<AnsiString> documents;
    for (Payments()->First(); !Payments()->Eof(); Payments()->Next())
      documents.push_back(frame->IsSeparatorRow() ? AnsiString("---")
                                                  : Payments()->FieldByName("DOK")->AsString());
    return documents;
  }
  void AddPayment(Integer nmr, const char* date, const char* document) {
    Execute(AnsiString("insert into ") + GetParam().Table + " (NMR, NMG, KVA, DAT, DOK, STS) " +
            "values (" + IntToStr(nmr) + ", 1002, '2', '" + date + "', '" + document + "', 0)");
  }

  TFormatSettings saved;
  std::unique_ptr<TPaymentFrame> frame;
};

TEST_P(PaymentsTest, NewPaymentTakesTheWorkDateAndIsNotSavedWithoutADate) {
  std::vector<AnsiString> lines;
  ModalWatcher<TPaymentCard> card([&](TPaymentCard* c) {
    EXPECT_EQ(c->Caption(), Utf8ToAnsi(GetParam().Caption));
    EXPECT_EQ(VarToStr(c->cKVA->Value()), "1");
    EXPECT_EQ(c->lKVA->Caption(), "");
    c->dDAT->SetValue(VarFromDateTime(EncodeDate(2024, 5, 10)));
    EXPECT_EQ(c->lKVA->Caption(), "[#]");
    c->cKVA->SetValue("2");
    EXPECT_EQ(c->lKVA->Caption(), "");
    c->dDAT->SetValue(VarFromDateTime(EncodeDate(2023, 5, 10)));
    EXPECT_EQ(c->lKVA->Caption(), "[#]");
    c->cNU->SetValue("*");
    EXPECT_EQ(c->lNU->Caption(), "[*]");

    c->dDAT->SetValue(Null());
    {
      DialogSayer sayer;
      c->aSave->Execute();
      lines = sayer.Lines;
    }
    EXPECT_EQ(c->ModalResult(), mrNone);
    EXPECT_EQ(c->DataSet->State(), dsInsert);
    EXPECT_EQ(c->ActiveControl(), c->dDAT);

    c->dDAT->SetValue(VarFromDateTime(EncodeDate(2024, 5, 10)));
    c->eDOK->SetText("П-1/Ё"_a);
    c->ePER->SetText("апрель 2024"_a);
    GetParam().TypeAmounts(c);
    c->aSave->Execute();
    EXPECT_EQ(c->ModalResult(), mrOk);
  });
  frame->aIns->Execute();
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(lines, std::vector<AnsiString>{"Документ от \"  .  .  \" ?"_a});
  EXPECT_EQ(Count(GetParam().Table,
                  "NMR >= 10000 and NMG = 1002 and KVA = '2' and DAT = '2024-05-10' and "
                  "DOK = 'П-1/Ё' and PER = 'апрель 2024' and NU = '*' and STS = 0 and "_a +
                      GetParam().AmountCondition),
            1);
  // The list comes back on the new payment.
  EXPECT_EQ(Payments()->FieldByName("DOK")->AsString(), "П-1/Ё"_a);
  EXPECT_TRUE(frame->aIns->Enabled());
}

TEST_P(PaymentsTest, MovesStayWithinADateAndTheMarkColumnTogglesTheMark) {
  AddPayment(9001, "2024-06-10", "A");
  AddPayment(9002, "2024-06-10", "B");
  AddPayment(9003, "2024-06-11", "C");
  Payments()->Reload();
  auto quarter = [&] {
    std::vector<AnsiString> documents = Documents();
    auto a = std::find_if(documents.begin(), documents.end(),
                          [](const AnsiString& d) { return d.size() == 1 && d != "-"; });
    return std::vector<AnsiString>(a, a + 3);
  };
  ASSERT_EQ(quarter(), (std::vector<AnsiString>{"A", "B", "C"}));

  // C is dated apart from B; after C comes the next quarter's separator.
  GoTo(9003);
  frame->aUp->Execute();
  frame->aDown->Execute();
  EXPECT_EQ(quarter(), (std::vector<AnsiString>{"A", "B", "C"}));

  // B shares its date with A: the two change places, the cursor follows B.
  GoTo(9002);
  frame->aUp->Execute();
  EXPECT_EQ(Payments()->FieldByName("DOK")->AsString(), "B");
  EXPECT_EQ(quarter(), (std::vector<AnsiString>{"B", "A", "C"}));

  // A click in the mark column marks the payment; the grid's own deletion
  // key is off.
  GoTo(9003);
  frame->g->OnCellClick(frame->g->FindFieldColumn("STS_G"));
  EXPECT_EQ(Value(AnsiString("select STS from ") + GetParam().Table + " where NMR = 9003"), "1");
  EXPECT_FALSE(frame->g->CanDelete());
}

INSTANTIATE_TEST_SUITE_P(Sections, PaymentsTest, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<TPaymentKind>& info) {
                           return std::string(info.param.Table);
                         });

class TradeFeeColumnsTest : public LedgerTest {};

TEST_F(TradeFeeColumnsTest, AnEmptyFixedColumnStandsBeforeTheQuarterCheck) {
  TTORGSFrame frame(nullptr);
  frame.OpenSection();
  TDBGridColumnsXo* columns = frame.g->Columns();
  ASSERT_EQ(columns->Count(), 7);
  TColumnXo* filler = (*columns)[5];
  EXPECT_EQ(filler->FieldName(), "");
  EXPECT_EQ(filler->Title()->Caption(), "");
  EXPECT_EQ(filler->MinWidth(), 395);
  EXPECT_EQ(filler->MaxWidth(), 395);
  EXPECT_EQ((*columns)[6]->FieldName(), "KVA_G");
  frame.CloseSection();
}

}  // namespace
