// The fixed and intangible assets section: the expense computation of the
// asset card by its calculation mode, then the section on the fixture
// ledger (new asset, the card over a stored asset, moves without a date
// condition, copy).
#include <cmath>

#include "db/dataset/pTRMDataSet.h"
#include "ledger/OSNMAFrame.h"
#include "ledger/OSNMA_bk.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

// Null becomes NAN, which is near or equal to no number, so an unexpected null fails the check
// instead of passing for 0.
double Number(const Variant& value) {
  return VarIsNull(value) ? NAN : static_cast<double>(value);
}

struct TRecalcCase {
  const char* Name;
  TAssetCalc Calc;
  // The base is STOIM when acquired and OSTAT when before. With 90000, DOL_PER 50 and KVA 3,
  // SUM_PER is 45000, DOL_KVA is 50/3 = 16.67 and SUM_KVA is 15000. SUM_POSL is what remains after
  // SUM_PRED and SUM_PER: 90000 - 10000 - 45000 = 35000.
  TAssetAmounts Given;
  TAssetAmounts Expected;
};

// STOIM, SROK, OSTAT, KVA, DOL_PER, DOL_KVA, SUM_KVA, SUM_PER, SUM_PRED, SUM_POSL
const TRecalcCase kRecalcCases[] = {
    {"acquired: base is the initial cost, the rest is cleared",
     TAssetCalc::Acquired,
     {120000.0, "5", 7000.0, "4", 100.0, 0.0, 0.0, 0.0, 500.0, 900.0},
     {120000.0, "", 0.0, "4", 100.0, 25.0, 30000.0, 120000.0, 0.0, 0.0}},
    {"before: an empty residual value takes the initial cost",
     TAssetCalc::Before,
     {90000.0, "5", 0.0, "3", 50.0, 0.0, 0.0, 0.0, 10000.0, 0.0},
     {0.0, "5", 90000.0, "3", 50.0, 16.67, 15000.0, 45000.0, 10000.0, 35000.0}},
    {"acquired: an empty initial cost takes the residual value",
     TAssetCalc::Acquired,
     {0.0, "", 50000.0, "2", 100.0, 0.0, 0.0, 0.0, 0.0, 0.0},
     {50000.0, "", 0.0, "2", 100.0, 50.0, 25000.0, 50000.0, 0.0, 0.0}},
    {"the quarter's amount uses the unrounded share",
     TAssetCalc::Acquired,
     {10000.0, "", 0.0, "3", 100.0, 0.0, 0.0, 0.0, 0.0, 0.0},
     {10000.0, "", 0.0, "3", 100.0, 33.33, 3333.33, 10000.0, 0.0, 0.0}},
    {"no quarter count: share and quarter amount 0, the period still computed",
     TAssetCalc::Acquired,
     {10000.0, "", 0.0, "", 100.0, 5.0, 5.0, 0.0, 0.0, 0.0},
     {10000.0, "", 0.0, "", 100.0, 0.0, 0.0, 10000.0, 0.0, 0.0}},
    {"no share: every computed amount 0",
     TAssetCalc::Before,
     {0.0, "", 8000.0, "4", Null(), 1.0, 1.0, 1.0, 500.0, 0.0},
     {0.0, "", 8000.0, "4", Null(), 0.0, 0.0, 0.0, 500.0, 7500.0}},
    {"negative amounts round away from zero",
     TAssetCalc::Acquired,
     {-100.01, "", 0.0, "2", 50.0, 0.0, 0.0, 0.0, 0.0, 0.0},
     {-100.01, "", 0.0, "2", 50.0, 25.0, -25.0, -50.01, 0.0, 0.0}},
    {"manual: nothing changes",
     TAssetCalc::Manual,
     {1.0, "7", 2.0, "4", 3.0, 4.0, 5.0, 6.0, 7.0, 8.0},
     {1.0, "7", 2.0, "4", 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}},
    {"unknown mode: nothing changes",
     TAssetCalc::None,
     {1.0, "7", 2.0, "4", 3.0, 4.0, 5.0, 6.0, 7.0, 8.0},
     {1.0, "7", 2.0, "4", 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}},
};

TEST(AssetRecalcTest, ComputesTheAmountsOfEachMode) {
  for (const TRecalcCase& c : kRecalcCases) {
    SCOPED_TRACE(c.Name);
    // The computation changes the amounts in place, so it gets a copy and the table stays as it
    // is.
    TAssetAmounts a = c.Given;
    RecalcAssetAmounts(c.Calc, a);
    const TAssetAmounts& e = c.Expected;
    // Pointers pair each computed amount with the expected one, so one loop can check them all,
    // including DOL_PER, which the computation must leave alone.
    const std::pair<const Variant*, const Variant*> numbers[] = {
        {&a.STOIM, &e.STOIM},       {&a.OSTAT, &e.OSTAT},     {&a.DOL_KVA, &e.DOL_KVA},
        {&a.SUM_KVA, &e.SUM_KVA},   {&a.SUM_PER, &e.SUM_PER}, {&a.SUM_PRED, &e.SUM_PRED},
        {&a.SUM_POSL, &e.SUM_POSL}, {&a.DOL_PER, &e.DOL_PER}};
    for (const auto& [actual, expected] : numbers) {
      // A null share has to stay null and not turn into 0. The tolerance below is finer than a
      // kopeck: 10000 by the rounded 33.33 percent would give 3333.00 and fail against 3333.33.
      if (VarIsNull(*expected))
        EXPECT_TRUE(VarIsNull(*actual));
      else
        EXPECT_NEAR(Number(*actual), Number(*expected), 0.001);
    }
    // These two may be empty strings, which are not numbers, so they are compared as text.
    EXPECT_EQ(VarToStr(a.SROK), VarToStr(e.SROK));
    EXPECT_EQ(VarToStr(a.KVA), VarToStr(e.KVA));
  }
}

TEST(AssetRecalcTest, SwitchingTheModeThereAndBackKeepsTheCost) {
  // The cost stands in STOIM alone. Each switch finds the base of its own mode empty, takes the
  // other amount and clears it, so 50000 moves to OSTAT and back.
  TAssetAmounts a{50000.0, "", 0.0, "4", 100.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  RecalcAssetAmounts(TAssetCalc::Before, a);
  EXPECT_DOUBLE_EQ(Number(a.OSTAT), 50000);
  EXPECT_DOUBLE_EQ(Number(a.STOIM), 0);
  RecalcAssetAmounts(TAssetCalc::Acquired, a);
  EXPECT_DOUBLE_EQ(Number(a.STOIM), 50000);
  EXPECT_DOUBLE_EQ(Number(a.OSTAT), 0);
  EXPECT_EQ(AssetCalcOf("o"), TAssetCalc::Before);
  EXPECT_EQ(AssetCalcOf(Null()), TAssetCalc::None);
}

class AssetsTest : public LedgerTest {
 protected:
  // The settings are global to the program: they are saved before the change, and the comma is in
  // force before the section opens, because the tests type amounts such as 1234,5.
  void SetUp() override {
    LedgerTest::SetUp();
    saved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    frame = std::make_unique<TOSNMAFrame>(nullptr);
    frame->OpenSection();
  }
  void TearDown() override {
    frame->CloseSection();
    frame.reset();
    // This removes the rows the tests add, which are numbered from 10000. Changes to the stored
    // assets 3001 to 3003 are not undone here.
    Execute("delete from OSNMA where NMR >= 10000");
    FormatSettings = saved;
    LedgerTest::TearDown();
  }

  TpTRMDataSet* Assets() const { return frame->DataSet(); }
  // A failed assertion leaves this helper only, not the test that called it; the test would go on
  // at whatever row the cursor is on.
  void GoTo(Integer nmr) const { ASSERT_TRUE(Assets()->Locate("NMR", nmr, {})); }
  // The names of the rows in list order, separators as "---".
  std::vector<AnsiString> Names() const {
    std::vector<AnsiString> names;
    // The walk leaves the cursor at the end of the list, so a test has to go to its row again
    // after asking for the names.
    for (Assets()->First(); !Assets()->Eof(); Assets()->Next())
      names.push_back(frame->IsSeparatorRow() ? AnsiString("---")
                                              : Assets()->FieldByName("NAMEP")->AsString());
    return names;
  }
  // A control counts as editable if Tab reaches it and it is a data edit that is not read-only. A
  // control of another class gives false; a null pointer must not be passed.
  static bool Editable(TWinControl* edit) {
    auto* data = dynamic_cast<TCustomDBEditXo*>(edit);
    return edit->TabStop() && data && !data->ReadOnly();
  }

  TFormatSettings saved;
  std::unique_ptr<TOSNMAFrame> frame;
};

TEST_F(AssetsTest, NewAssetStartsByHandInTheWorkDatesQuarter) {
  // The watcher has to exist before the action runs: the card is modal, so Execute returns only
  // after the card is closed, and the checks run while it is open.
  ModalWatcher<TOSNMA_bk> card([](TOSNMA_bk* c) {
    EXPECT_EQ(c->Caption(), " Расход на ОС и НМА"_a);
    EXPECT_EQ(VarToStr(c->cL_SUM->Value()), "r");
    EXPECT_EQ(VarToStr(c->cKV->Value()), "1");
    EXPECT_EQ(c->lL_SUM->Caption(), "");
    // The casts give the list one element type, since the boxes are of different classes. In the
    // mode by hand all eight can be typed into.
    for (TWinControl* edit :
         {static_cast<TWinControl*>(c->eSTOIM), static_cast<TWinControl*>(c->eSROK),
          static_cast<TWinControl*>(c->eOSTAT), static_cast<TWinControl*>(c->eDOL_KVA),
          static_cast<TWinControl*>(c->eSUM_KVA), static_cast<TWinControl*>(c->eSUM_PER),
          static_cast<TWinControl*>(c->eSUM_PRED), static_cast<TWinControl*>(c->eSUM_POSL)})
      EXPECT_TRUE(Editable(edit)) << edit->Name();
    c->eNAMEP->SetText("Ноутбук «Ёж»"_a);
    c->eSUM_KVA->SetText("1234,5");
    c->aSave->Execute();
  });
  frame->aIns->Execute();
  // Without this count a card that did not open would leave the checks above unrun and unnoticed.
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Count("OSNMA",
                  "NMR >= 10000 and GOD_NMR = 1002 and KV = '1' and L_SUM = 'r' and STS = 0 and "
                  "NAMEP = 'Ноутбук «Ёж»' and SUM_KVA = 1234.5"_a),
            1);
  // The list comes back on the new asset.
  EXPECT_EQ(Assets()->FieldByName("NAMEP")->AsString(), "Ноутбук «Ёж»"_a);
  EXPECT_TRUE(frame->aIns->Enabled());
}

TEST_F(AssetsTest, CardComputesAsTheModeAndTheAmountsChange) {
  GoTo(3003);
  ModalWatcher<TOSNMA_bk> card([](TOSNMA_bk* c) {
    // Before the simplified regime: the residual value is the base.
    EXPECT_EQ(c->lL_SUM->Caption(), "[a]");
    EXPECT_EQ(c->lSUM_KVA->Caption(), "[8]*[11]/100");
    EXPECT_FALSE(Editable(c->eSTOIM));
    EXPECT_TRUE(Editable(c->eOSTAT));
    EXPECT_TRUE(Editable(c->eSUM_PRED));
    EXPECT_FALSE(Editable(c->eSUM_POSL));
    c->eSUM_PRED->SetText("10000");
    // Setting the text is enough to recompute: 90000 less the period's 45000 less 10000 leaves
    // 35000.
    EXPECT_DOUBLE_EQ(Number(c->eSUM_POSL->Value()), 35000);
    c->cKVA->SetValue("3");
    EXPECT_NEAR(Number(c->eDOL_KVA->Value()), 16.67, 1e-9);
    // Half of 90000 over three quarters is 15000; the rounded 16.67 percent would give 15003.
    EXPECT_DOUBLE_EQ(Number(c->eSUM_KVA->Value()), 15000);

    // Under the regime: the cost moves to the initial cost.
    c->cL_SUM->SetValue("u");
    EXPECT_EQ(c->lSUM_KVA->Caption(), "[6]*[11]/100");
    EXPECT_EQ(c->lSUM_POSL->Caption(), "");
    EXPECT_TRUE(Editable(c->eSTOIM));
    EXPECT_FALSE(Editable(c->eSROK));
    EXPECT_FALSE(Editable(c->eSUM_PRED));
    EXPECT_DOUBLE_EQ(Number(c->eSTOIM->Value()), 90000);
    EXPECT_DOUBLE_EQ(Number(c->eOSTAT->Value()), 0);
    EXPECT_EQ(c->DataSet->FieldByName("SROK")->AsString(), "");

    // By hand: nothing moves, everything can be typed.
    c->cL_SUM->SetValue("r");
    EXPECT_EQ(c->lL_SUM->Caption(), "");
    EXPECT_TRUE(Editable(c->eSUM_POSL));
    EXPECT_TRUE(Editable(c->eSROK));
    c->eSTOIM->SetText("91000");
    // Computed from the new cost, the amount would be 45500; it stays at 45000 because this mode
    // computes nothing.
    EXPECT_DOUBLE_EQ(Number(c->eSUM_PER->Value()), 45000);
    c->aSave->Execute();
  });
  frame->aOpe->Execute();
  EXPECT_EQ(card.Count(), 1);
  // The empty SROK and the zeros in OSTAT, SUM_PRED and SUM_POSL are left from the step under the
  // regime; switching to the mode by hand does not bring the earlier values back.
  EXPECT_EQ(Count("OSNMA",
                  "NMR = 3003 and L_SUM = 'r' and STOIM = 91000 and OSTAT = 0 and SROK = '' and "
                  "KVA = '3' and SUM_KVA = 15000 and SUM_PER = 45000 and SUM_PRED = 0 and "
                  "SUM_POSL = 0"),
            1);
}

// The first Esc only closes the open list; the card then still computes.
// The second Esc throws the computed amounts away with the row's edit.
TEST_F(AssetsTest, EscThrowsAwayTheComputedAmounts) {
  GoTo(3002);
  ModalWatcher<TOSNMA_bk> card([](TOSNMA_bk* c) {
    c->cKVA->SetFocus();
    // The messages are processed after the focus and again after the drop-down, so that the list
    // is really open before the cancel.
    Application->ProcessMessages();
    c->cKVA->DropDown();
    Application->ProcessMessages();
    ASSERT_TRUE(c->cKVA->ListShown());
    c->aCancel->Execute();
    EXPECT_FALSE(c->cKVA->ListShown());
    // With no modal result the card stays open, so the same cancel action can be run a second
    // time.
    EXPECT_EQ(c->ModalResult(), mrNone);
    c->eDOL_PER->SetText("50");
    // Half of the base of 9000, against the stored 9000 that must still be there after the second
    // cancel.
    EXPECT_DOUBLE_EQ(Number(c->eSUM_PER->Value()), 4500);
    c->aCancel->Execute();
  });
  frame->aOpe->Execute();
  EXPECT_EQ(card.Count(), 1);
  EXPECT_EQ(Assets()->State(), dsBrowse);
  // Read from the table by a query and not from the list, so it shows what is stored.
  EXPECT_EQ(Value("select SUM_PER from OSNMA where NMR = 3002"), "9000");
}

// A separate ledger: the card test above changes an asset, the moves the
// fixture's order.
class AssetListTest : public AssetsTest {};

TEST_F(AssetListTest, CopyKeepsTheModeNameAndAmounts) {
  GoTo(3003);
  // Copying asks for confirmation before the card opens, so both watchers must be in place before
  // the action runs.
  ModalWatcher<TQZDlgForm> yes([](TQZDlgForm* d) { d->aYesExecute(nullptr); });
  ModalWatcher<TOSNMA_bk> card([](TOSNMA_bk* c) { c->aSave->Execute(); });
  frame->aCpy->Execute();
  EXPECT_EQ(card.Count(), 1);
  // The amounts are those of 3003: half of 90000 over two quarters is 22500, and 45000 remains.
  // The copy gets quarter 1 although its source stands beyond the separator, apart from the assets
  // of the first quarter.
  EXPECT_EQ(Count("OSNMA",
                  "NMR >= 10000 and KV = '1' and STS = 0 and L_SUM = 'o' and "
                  "NAMEP = 'Автомобиль' and DAT_O = '2024-07-01' and OSTAT = 90000 and "
                  "SROK = '5' and KVA = '2' and SUM_KVA = 22500 and SUM_POSL = 45000"_a),
            1);
}

TEST_F(AssetListTest, AnyTwoNeighboursChangePlacesButNotOverASeparator) {
  const std::vector<AnsiString> fixture{"Станок токарный"_a, "Программа учёта"_a, "---",
                                        "Автомобиль"_a};
  // The later steps rely on this order, so the test stops here if the ledger does not start with
  // it.
  ASSERT_EQ(Names(), fixture);
  // On the first row and next to the separator nothing moves.
  Assets()->First();
  frame->aUp->Execute();
  GoTo(3003);
  // The separator stands directly above 3003 and directly below 3002, so this move and the next
  // one would each have to cross it.
  frame->aUp->Execute();
  GoTo(3002);
  frame->aDown->Execute();
  EXPECT_EQ(Names(), fixture);

  // The two assets of the first quarter, paid on different dates, change
  // places; the cursor follows the moved asset.
  GoTo(3002);
  frame->aUp->Execute();
  // The asset went from row 2 to row 1. The position is checked before Names is called, because
  // that walk moves the cursor.
  EXPECT_EQ(Assets()->RecNo(), 1);
  EXPECT_EQ(Assets()->FieldByName("NAMEP")->AsString(), "Программа учёта"_a);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"Программа учёта"_a, "Станок токарный"_a, "---",
                                              "Автомобиль"_a}));

  // The separator is blue in the grid and no row action touches it.
  ASSERT_TRUE(Assets()->Locate("DELIT", "*", {}));
  TFont font;
  TColor background = clWindow;
  // The handler is called directly while the cursor is on the separator row; it gives its answer
  // through the font passed in.
  frame->g->OnGetCellParams(frame->g, nullptr, &font, background, {});
  EXPECT_EQ(font.Color(), clBlue);
  // Should an action open the card after all, it is cancelled and counted, and the test does not
  // hang on a modal window.
  ModalWatcher<TOSNMA_bk> card([](TOSNMA_bk* c) { c->aCancel->Execute(); });
  for (TAction* action : {frame->aOpe, frame->aTab, frame->aCpy, frame->aDel})
    action->Execute();
  EXPECT_EQ(card.Count(), 0);
  // The list has four rows but the table three assets: the separator is not counted among them.
  // Three also shows that the copy added nothing and the deletion removed nothing.
  EXPECT_EQ(Count("OSNMA", "GOD_NMR = 1002"), 3);
}

}  // namespace
