// The accounting years: choosing the year, a new year with its ten previous
// years, the default mark and the years that cannot be deleted.
#include "ledger/ReferenceBooks.h"
#include "ledger/S_GOD.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

class YearsTest : public LedgerTest {
 protected:
  void TearDown() override {
    Execute("delete from S_GOD where NMR >= 10000");
    Execute("update S_GOD set STS = iif(NMR = 1002, '*', '')");
    LedgerTest::TearDown();
  }
  // Shows the list standing on nmr; act runs on it; the bag afterwards.
  std::vector<Variant> RunList(const Variant& nmr, std::function<void(TS_GOD_fm*)> act) {
    ModalWatcher<TS_GOD_fm> watcher(std::move(act));
    TPrms* prms = CreateFormPrms(S_GOD_fm);
    TS_GOD_fm* list = S_GOD_fm;
    prms->SetValue("NMR", nmr);
    list->ShowModal();
    std::vector<Variant> result{prms->GetValue("NMR"), prms->GetValue("GOD"),
                                prms->GetValue("NAMEV")};
    list->Release();
    return result;
  }
};

TEST_F(YearsTest, StandsOnTheGivenYearAndReturnsTheChosenOne) {
  const auto chosen = RunList(1002, [](TS_GOD_fm* list) {
    EXPECT_EQ(list->DataSet()->FieldByName("GOD")->AsString(), "2024");
    list->DataSet()->Prior();
    list->aEnt->Execute();
  });
  EXPECT_EQ(VarToStr(chosen[0]), "1001");
  EXPECT_EQ(VarToStr(chosen[1]), "2023");
  EXPECT_EQ(VarToStr(chosen[2]), "Книга 2023"_a);

  const auto none = RunList(1002, [](TS_GOD_fm* list) { list->aEsc->Execute(); });
  EXPECT_TRUE(VarIsNull(none[0]));
}

TEST_F(YearsTest, NewYearTakesTheWorkDateYearAndItsTenPreviousYears) {
  SetNowSource([] { return EncodeDate(2025, 2, 1); });
  ModalWatcher<TS_GOD_bk> card([](TS_GOD_bk* c) {
    EXPECT_EQ(c->eGOD->Text(), "2025");
    EXPECT_EQ(c->eG[0]->Text(), "2024");
    EXPECT_EQ(c->eG[9]->Text(), "2015");
    c->eNAMEV->SetText("Книга 2026"_a);
    c->eGOD->SetText("2026");
    EXPECT_EQ(c->eG[0]->Text(), "2025");
    EXPECT_EQ(c->eG[9]->Text(), "2016");
    // An incomplete year leaves the lines as they were.
    c->eGOD->SetText("20");
    EXPECT_EQ(c->eG[0]->Text(), "2025");
    c->eGOD->SetText("2026");
    c->aSave->Execute();
  });
  RunList(Null(), [](TS_GOD_fm* list) {
    list->aIns->Execute();
    list->aEsc->Execute();
  });
  EXPECT_EQ(Count("S_GOD",
                  "NMR >= 10000 and GOD = '2026' and G020 = '2025' and "
                  "G070 = '2020' and G110 = '2016' and NAMEV = 'Книга 2026'"_a),
            1);
}

TEST_F(YearsTest, DefaultMarkMovesAndTheDefaultAndCurrentYearsStay) {
  const Integer years = Count("S_GOD");
  std::vector<AnsiString> lines;
  RunList(1001, [&](TS_GOD_fm* list) {
    DialogSayer sayer;
    list->aTab->Execute();
    EXPECT_EQ(list->DataSet()->FieldByName("NMR")->AsInteger(), 1001);
    // 1001 is now the default, 1002 the year worked in: neither goes.
    list->aDel->Execute();
    list->DataSet()->Next();
    list->aDel->Execute();
    lines = sayer.Lines;
    list->aEsc->Execute();
  });
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Value("select list(NMR) from S_GOD where STS = '*'"), "1001");
  EXPECT_EQ(Count("S_GOD"), years);

  // A year with book entries: "Запрет".
  Execute("update S_GOD set STS = iif(NMR = 1002, '*', '')");
  Dm->YearNmr = 1002;
  RunList(1001, [&](TS_GOD_fm* list) {
    DialogSayer sayer;
    list->aDel->Execute();
    lines = sayer.Lines;
    list->aEsc->Execute();
  });
  EXPECT_EQ(lines, (std::vector<AnsiString>{"Удалить"_a, "Запрет"_a}));
  EXPECT_EQ(Count("S_GOD"), years);
}

}  // namespace
