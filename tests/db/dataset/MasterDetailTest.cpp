// A detail whose select parameter MAS_NMR follows the master's NMR field,
// reopened once the master has stopped scrolling for 300 ms. The timers run
// on the manual clock, which the tests move on.
#include <memory>

#include "db/dataset/pTRMDataSet.h"
#include "platform/data/DataLinks.h"
#include "platform/runtime/Timers.h"
#include "tests/db/dataset/DataSetFixture.h"
#include "tests/db/dataset/PostingDataSet.h"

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

// The master inserts, posts, cancels and deletes: the detail follows its
// current record each time, and is empty for a new record without a key.
TEST_F(MasterDetailTest, DetailFollowsTheMasterThroughItsChanges) {
  TPostingDataSet master;
  master.SetName("master");
  master.SetDatabase(db.get());
  master.SetTransaction(tr.get());
  master.InsertSQL()->SetText("insert into BOOK (NMR, NAME) values (:NMR, 'Новая')");
  master.DeleteSQL()->SetText("delete from BOOK where NMR = :OLD_NMR");
  master.SelectSQL()->SetText("select NMR from BOOK where NMR <= 10 order by NMR");
  master.Open();
  source->SetDataSet(&master);
  Link({});
  master.Next();
  ASSERT_EQ(DetailNmr(), 2);
  master.Insert();
  EXPECT_TRUE(detail->IsEmpty());
  master.Cancel();
  EXPECT_EQ(DetailNmr(), 2);
  master.Append();
  master.FieldByName("NMR")->SetAsInteger(500);
  EXPECT_TRUE(detail->IsEmpty()) << "not before the post";
  master.Post();
  EXPECT_EQ(DetailNmr(), 500);
  master.Delete();
  EXPECT_EQ(DetailNmr(), master.FieldByName("NMR")->AsInteger());
  source->SetDataSet(nullptr);
}

// Records of the master with the same value of the linked field do not
// reopen the detail; NULL against NULL is no change either.
TEST_F(MasterDetailTest, SameValuesKeepTheDetail) {
  ds->Close();
  ds->SelectSQL()->SetText(
      "select NMR, iif(NMR < 3, null, (NMR + 1) / 2) as PAIR from BOOK where NMR <= 6"
      " order by NMR");
  ds->Open();
  detail->SelectSQL()->SetText("select NMR, NAME from BOOK where NMR = :MAS_PAIR");
  Link({});
  EXPECT_TRUE(detail->IsEmpty());
  ds->Next();
  EXPECT_EQ(opens, 0);
  ds->Next();
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(DetailNmr(), 2);
  ds->Next();
  EXPECT_EQ(opens, 1);
  ds->Next();
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(DetailNmr(), 3);
}

TEST_F(MasterDetailTest, AClosedDetailOpensOnlyWhenForced) {
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced);
    detail->SetDataSource(nullptr);
    detail->Close();
    detail->SetDetailConditions(forced ? TDetailConditions{dcForceOpen} : TDetailConditions{});
    detail->SetDataSource(source.get());
    ds->First();
    ds->Next();
    EXPECT_EQ(detail->Active(), forced);
    if (forced) {
      EXPECT_EQ(DetailNmr(), 2);
    }
  }
}

// A detail of a detail follows the first master's move at once, when its
// own master reopens after the pause.
TEST_F(MasterDetailTest, AChainFollowsOneMove) {
  Link({dcWaitEndMasterScroll});
  TDataSource detailSource;
  detailSource.SetDataSet(detail.get());
  TTRMDataSet second;
  second.SetName("second");
  second.SetDatabase(db.get());
  second.SetTransaction(tr.get());
  second.SelectSQL()->SetText("select NMR, SUMMA from BOOK where NMR = :NMR");
  second.SetDetailConditions({dcWaitEndMasterScroll});
  second.SetDataSource(&detailSource);
  second.Open();
  ds->Next();
  ds->Next();
  AdvanceTimerClock(300);
  EXPECT_EQ(DetailNmr(), 3);
  EXPECT_EQ(second.FieldByName("NMR")->AsInteger(), 3);
}

// Every kind of master field passes its value to the detail's parameter.
TEST_F(MasterDetailTest, ParametersOfEveryType) {
  Exec(
      "insert into ALLTYPES (NMR, I, S, B, M, M4, D, F, DT, TS, TM, V, C) values (701, 7, 3,"
      " 9000000000, 12.34, 1.2345, 0.5, 0.25, '2024-03-05', '2024-03-05 10:11:12.345',"
      " '10:11:12.345', 'Вася', 'Ёж')"_a);
  ds->Close();
  ds->SelectSQL()->SetText(
      "select NMR, I, S, B, M, M4, D, F, DT, TS, TM, V, C from ALLTYPES where NMR = 701");
  ds->Open();
  const char* conditions[] = {"I = :I", "S = :S",   "B = :B",   "M = :M",   "M4 = :M4", "D = :D",
                              "F = :F", "DT = :DT", "TS = :TS", "TM = :TM", "V = :V",   "C = :C"};
  for (const char* condition : conditions) {
    SCOPED_TRACE(condition);
    detail->Close();
    detail->SetDataSource(nullptr);
    detail->SelectSQL()->SetText("select NMR from ALLTYPES where "_a + condition);
    detail->SetDataSource(source.get());
    detail->Open();
    EXPECT_FALSE(detail->IsEmpty());
    // The same values: nothing changed.
    EXPECT_FALSE(detail->MasterParamsChanged());
  }
}

// A master's BOOLEAN field feeds a BOOLEAN parameter.
TEST_F(MasterDetailTest, ABooleanFieldOfTheMaster) {
  ds->Close();
  ds->SelectSQL()->SetText(
      "select NMR, NMR > 5 as FLAG from BOOK where NMR in (3, 7, 8) order by NMR");
  ds->Open();
  detail->SelectSQL()->SetText(
      "select NMR, NAME from BOOK where NMR <= 10 and (NMR > 5) = :MAS_FLAG order by NMR");
  Link({});
  EXPECT_EQ(DetailNmr(), 1);
  ds->Next();
  EXPECT_EQ(DetailNmr(), 6);
  ds->Next();
  EXPECT_EQ(opens, 1);
}

// An extended detail inserted into within the delay first follows the
// master, so that the new record belongs to the master the user sees.
TEST_F(MasterDetailTest, InsertingWithinTheDelayFirstFollowsTheMaster) {
  TpTRMDataSet extended;
  extended.SetName("extended");
  extended.SetDatabase(db.get());
  extended.SetTransaction(tr.get());
  extended.SelectSQL()->SetText("select NMR, NAME from BOOK where NMR = :MAS_NMR");
  extended.InsertSQL()->SetText("insert into BOOK (NMR, NAME) values (:NMR, :NAME)");
  extended.SetDetailConditions({dcWaitEndMasterScroll});
  extended.SetDataSource(source.get());
  extended.Open();
  ds->Next();
  ds->Next();
  extended.Insert();
  extended.Cancel();
  EXPECT_EQ(extended.FieldByName("NMR")->AsInteger(), 3);
  EXPECT_EQ(extended.ParamByName("MAS_NMR")->AsInteger(), 3);
}
