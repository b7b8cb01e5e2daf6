// A detail whose select parameter MAS_NMR follows the master's NMR field,
// reopened once the master has stopped scrolling for 300 ms. The timers run
// on the manual clock, which the tests move on.
#include <memory>

#include "platform/data/DataLinks.h"
#include "platform/runtime/Timers.h"
#include "tests/db/dataset/DataSetFixture.h"

class MasterDetailTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    UseManualTimerClock(true);
    ds->RefreshSQL()->SetText("select NMR from BOOK where NMR = :NMR");
    OpenWith("select NMR from BOOK where NMR <= 10 order by NMR");
    source = std::make_unique<TDataSource>();
    source->SetDataSet(ds.get());
    detail = std::make_unique<TTRMDataSet>();
    detail->SetName("detail");
    detail->SetDatabase(db.get());
    detail->SetTransaction(tr.get());
    detail->SelectSQL()->SetText("select NMR, NAME from BOOK where NMR = :MAS_NMR");
    detail->UpdateSQL()->SetText("update BOOK set NAME = :NAME where NMR = :NMR");
    detail->AfterOpen = [this](TDataSet*) { ++opens; };
  }
  void TearDown() override {
    detail.reset();
    source.reset();
    UseManualTimerClock(false);
    DataSetTest::TearDown();
  }
  void Link(TDetailConditions conditions) {
    detail->SetDetailConditions(conditions);
    detail->SetDataSource(source.get());
    detail->Open();
    opens = 0;
  }
  Integer DetailNmr() { return detail->FieldByName("NMR")->AsInteger(); }

  std::unique_ptr<TDataSource> source;
  std::unique_ptr<TTRMDataSet> detail;
  Integer opens = 0;
};

TEST_F(MasterDetailTest, DetailFollowsTheMasterAtOnceWithoutTheTimer) {
  Link({});
  EXPECT_EQ(DetailNmr(), 1);
  ds->Next();
  EXPECT_EQ(DetailNmr(), 2);
  EXPECT_EQ(opens, 1);
  // The same values again: no reopening.
  ds->Refresh();
  EXPECT_EQ(opens, 1);
}

TEST_F(MasterDetailTest, DetailReopensOnceAfterTheMasterStopsScrolling) {
  Link({dcWaitEndMasterScroll});
  EXPECT_TRUE(detail->DetailConditions().Contains(dcWaitEndMasterScroll));
  // Each move within the delay starts it again.
  for (int i = 0; i < 5; ++i) {
    ds->Next();
    AdvanceTimerClock(299);
  }
  EXPECT_EQ(opens, 0);
  EXPECT_EQ(DetailNmr(), 1) << "still waiting";
  AdvanceTimerClock(1);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(DetailNmr(), 6);
  AdvanceTimerClock(1000);
  EXPECT_EQ(opens, 1);
}

TEST_F(MasterDetailTest, EditingWithinTheDelayFirstFollowsTheMaster) {
  Link({dcWaitEndMasterScroll});
  ds->Next();
  ds->Next();
  detail->Edit();
  EXPECT_EQ(DetailNmr(), 3);
  EXPECT_EQ(opens, 1);
  detail->Cancel();
  AdvanceTimerClock(400);
  EXPECT_EQ(opens, 1) << "the timer was stopped";
}

TEST_F(MasterDetailTest, ClosingTheMasterClosesTheDetailUnlessIgnored) {
  Link({});
  ds->Close();
  EXPECT_FALSE(detail->Active());
  detail->SetDataSource(nullptr);
  ds->Open();
  Link({dcIgnoreMasterClose});
  ds->Close();
  EXPECT_TRUE(detail->Active());
}
