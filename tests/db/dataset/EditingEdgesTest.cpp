// Editing, deleting and refreshing as a programmer of the library meets
// them: the select text changed through its lines, the options that decide
// what a delete and a refresh leave, and the errors on the way.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/data/DataLinks.h"
#include "tests/db/dataset/DataSetFixture.h"
#include "tests/db/dataset/PostingDataSet.h"

namespace {

class EditingEdgesTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("edits.fdb", kDataSetSchema); }

  void SetUp() override {
    ConnectedTest::SetUp();
    ds.SetName("book");
    ds.SetDatabase(db.get());
    ds.SetTransaction(tr.get());
    ds.SelectSQL()->SetText("select NMR, NAME from BOOK where NMR <= 5 order by NMR");
    ds.InsertSQL()->SetText("insert into BOOK (NMR, NAME) values (:NMR, :NAME)");
    ds.UpdateSQL()->SetText("update BOOK set NAME = :NAME where NMR = :OLD_NMR");
    ds.DeleteSQL()->SetText("delete from BOOK where NMR = :OLD_NMR");
    ds.RefreshSQL()->SetText("select NMR, NAME from BOOK where NMR = :NMR");
  }
  void TearDown() override {
    ds.Close();
    ConnectedTest::TearDown();
  }

  std::vector<Integer> Keys() {
    std::vector<Integer> keys;
    for (ds.First(); !ds.Eof(); ds.Next())
      keys.push_back(ds.FieldByName("NMR")->AsInteger());
    return keys;
  }

  TPostingDataSet ds;
};

// However the lines of the select text are changed, an open dataset refuses
// the change and keeps its text and its records.
TEST_F(EditingEdgesTest, SelectLinesOfAnOpenDataSetStayAsTheyWere) {
  ds.Open();
  const AnsiString text = ds.SelectSQL()->Text();
  struct TChange {
    const char* name;
    std::function<void()> change;
  };
  const TChange changes[] = {
      {"SetText", [&] { ds.SelectSQL()->SetText("select NAME from BOOK"); }},
      {"Add", [&] { ds.SelectSQL()->Add("rows 1"); }},
      {"Clear", [&] { ds.SelectSQL()->Clear(); }},
      {"Strings", [&] { ds.SelectSQL()->SetStrings(0, "select NAME from BOOK"); }},
  };
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Raised<ETRMClientError>(c.change).SQLCode, 28);
    EXPECT_EQ(ds.SelectSQL()->Text(), text);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(Keys(), (std::vector<Integer>{1, 2, 3, 4, 5}));
  }
}

// A delete that the server did not carry out: looked up again afterwards,
// the record stays; without the look-up it is taken as gone.
TEST_F(EditingEdgesTest, RefreshAfterDeleteKeepsARecordTheServerKept) {
  for (const bool lookUp : {false, true}) {
    SCOPED_TRACE(lookUp ? "looked up" : "not looked up");
    ds.DeleteSQL()->SetText("delete from BOOK where NMR = :OLD_NMR and NMR = 3");
    TpTRMDsOptions options = ds.Options();
    if (lookUp)
      options.Include(poRefreshAfterDelete);
    else
      options.Exclude(poRefreshAfterDelete);
    ds.SetOptions(options);
    ds.Open();
    ASSERT_TRUE(ds.Locate("NMR", 2, {}));
    ds.Delete();
    EXPECT_EQ(Keys(),
              lookUp ? (std::vector<Integer>{1, 2, 3, 4, 5}) : (std::vector<Integer>{1, 3, 4, 5}));
    EXPECT_EQ(ds.RecordCount(), lookUp ? 5 : 4);
    ds.Close();
  }
}

// Events closing the dataset stop the operation with the error that names
// the step.
TEST_F(EditingEdgesTest, AHandlerThatClosesTheDataSetStopsTheStep) {
  struct TCase {
    const char* step;
    std::function<void()> prepare;
    std::function<void()> run;
  };
  auto closeIt = [this](TDataSet*) { ds.Close(); };
  const TCase cases[] = {
      {"BeforeEdit", [&] { ds.BeforeEdit = closeIt; }, [&] { ds.Edit(); }},
      {"BeforeDelete", [&] { ds.BeforeDelete = closeIt; }, [&] { ds.Delete(); }},
      {"BeforePost", [&] { ds.BeforePost = closeIt; },
       [&] {
         ds.Edit();
         ds.FieldByName("NAME")->SetAsString("x");
         ds.Post();
       }},
      {"BeforeCancel", [&] { ds.BeforeCancel = closeIt; },
       [&] {
         ds.Edit();
         ds.Cancel();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.step);
    ds.Open();
    c.prepare();
    TRaised e = Raised<ETRMClientError>(c.run);
    EXPECT_EQ(e.SQLCode, 29);
    EXPECT_EQ(e.Message, "Can't continue after "_a + c.step + " because book dataset closed.");
    ds.BeforeEdit = nullptr;
    ds.BeforeDelete = nullptr;
    ds.BeforePost = nullptr;
    ds.BeforeCancel = nullptr;
    ds.Close();
  }
}

// Refreshing without a refresh statement.
TEST_F(EditingEdgesTest, RefreshWithoutAStatement) {
  ds.RefreshSQL()->Clear();
  ds.Open();
  TRaised e = Raised<ETRMClientError>([&] { ds.Refresh(); });
  EXPECT_EQ(e.SQLCode, 48);
  EXPECT_EQ(e.Message, "Can't refresh row. (book)");
  ds.Close();
  ds.SelectSQL()->SetText("select NMR, NAME from BOOK where NMR < 0");
  ds.Open();
  ds.Refresh();
  EXPECT_TRUE(ds.IsEmpty());
}

// A read error met while scrolling: retried, aborted silently or raised.
TEST_F(EditingEdgesTest, ReadErrorsReachOnGetRecordError) {
  for (TDataAction action : {daFail, daAbort}) {
    SCOPED_TRACE(static_cast<int>(action));
    ds.SelectSQL()->SetText(
        "select NMR, 100 / (NMR - 4) as Q from BOOK where NMR <= 6 order by NMR");
    Integer calls = 0;
    ds.OnGetRecordError = [&](TDataSet*, EDatabaseError*, TDataAction& a) {
      ++calls;
      a = action;
    };
    ds.Open();
    ds.Next();
    ds.Next();
    if (action == daAbort)
      EXPECT_THROW(ds.Next(), EAbort);
    else
      EXPECT_THROW(ds.Next(), ETRMInterBaseError);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ds.FieldByName("NMR")->AsInteger(), 3);
    ds.OnGetRecordError = nullptr;
    ds.Close();
  }
}

// A uni-directional dataset keeps the last rows only: going back to a row
// that has left them is refused or lands on that row, never on another.
TEST_F(EditingEdgesTest, AUniDirectionalDataSetNeverShowsAnotherRow) {
  ds.SetUniDirectional(true);
  ds.SelectSQL()->SetText("select NMR, NAME from BOOK order by NMR");
  ds.Open();
  ds.MoveBy(60);
  ASSERT_EQ(ds.FieldByName("NMR")->AsInteger(), 61);
  struct TMove {
    const char* name;
    std::function<void()> move;
    Integer row;
    bool mayRefuse;
  };
  const TMove moves[] = {
      {"MoveBy(-50)", [&] { ds.MoveBy(-50); }, 11, true}, {"First", [&] { ds.First(); }, 1, true},
      {"RecNo 5", [&] { ds.SetRecNo(5); }, 5, true},      {"Last", [&] { ds.Last(); }, 100, false},
      {"Prior", [&] { ds.Prior(); }, 99, false},
  };
  for (const TMove& m : moves) {
    SCOPED_TRACE(m.name);
    try {
      m.move();
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(m.mayRefuse) << AnsiToUtf8(e.Message());
      continue;
    }
    EXPECT_EQ(ds.FieldByName("NMR")->AsInteger(), m.row);
  }
}

// Records inserted, appended, cancelled and deleted on an empty dataset.
TEST_F(EditingEdgesTest, InsertsAndCancelsOnAnEmptyDataSet) {
  ds.SelectSQL()->SetText("select NMR, NAME from BOOK where NMR > 1000 order by NMR");
  ds.Open();
  ASSERT_TRUE(ds.IsEmpty());
  ds.Insert();
  ds.FieldByName("NMR")->SetAsInteger(2001);
  ds.Cancel();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.RecordCount(), 0);
  ds.Append();
  ds.FieldByName("NMR")->SetAsInteger(2002);
  ds.Cancel();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.RecordCount(), 0);
  ds.Insert();
  ds.FieldByName("NMR")->SetAsInteger(2003);
  ds.Post();
  EXPECT_EQ(Keys(), (std::vector<Integer>{2003}));
  ds.Delete();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.RecordCount(), 0);
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  ds.Insert();
  ds.FieldByName("NMR")->SetAsInteger(2004);
  ds.Cancel();
  EXPECT_TRUE(ds.IsEmpty());
  ds.Append();
  ds.FieldByName("NMR")->SetAsInteger(2005);
  ds.Post();
  ds.Insert();
  ds.FieldByName("NMR")->SetAsInteger(2006);
  ds.Post();
  EXPECT_EQ(Keys(), (std::vector<Integer>{2006, 2005}));
  EXPECT_EQ(ds.RecordCount(), 2);
}

// An insert the server refuses, in the middle and at the end: the values
// stay for another try, and a cancel leaves the records as they were.
TEST_F(EditingEdgesTest, AFailedInsertLeavesNoRecordBehind) {
  ds.Open();
  ds.SetRecNo(3);
  ds.Insert();
  ds.FieldByName("NMR")->SetAsInteger(4);
  ds.FieldByName("NAME")->SetAsString("dup");
  EXPECT_THROW(ds.Post(), ETRMInterBaseError);
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "dup");
  ds.FieldByName("NMR")->SetAsInteger(3000);
  ds.Post();
  EXPECT_EQ(Keys(), (std::vector<Integer>{1, 2, 3000, 3, 4, 5}));
  ds.SetRecNo(2);
  ds.Insert();
  ds.FieldByName("NMR")->SetAsInteger(4);
  EXPECT_THROW(ds.Post(), ETRMInterBaseError);
  ds.Cancel();
  EXPECT_EQ(Keys(), (std::vector<Integer>{1, 2, 3000, 3, 4, 5}));
  EXPECT_EQ(ds.RecordCount(), 6);
  ds.Append();
  ds.FieldByName("NMR")->SetAsInteger(4);
  EXPECT_THROW(ds.Post(), ETRMInterBaseError);
  ds.Cancel();
  EXPECT_EQ(Keys(), (std::vector<Integer>{1, 2, 3000, 3, 4, 5}));
  ds.Last();
  EXPECT_EQ(ds.FieldByName("NMR")->AsInteger(), 5);
}
// The end of a scroll is told once, after the moves pause; every row the
// select fetches is announced before it comes.
TEST_F(EditingEdgesTest, ScrollPauseAndFetchEvents) {
  ds.SelectSQL()->SetText("select NMR, NAME from BOOK order by NMR");
  Integer ends = 0;
  ds.SetOnEndScroll([&](TDataSet*) { ++ends; });
  std::vector<Integer> announced;
  ds.SetBeforeFetchRecord([&](TTRMQuery* query, Integer rows, bool&) {
    EXPECT_EQ(query, ds.SelectQuery());
    announced.push_back(rows);
  });
  ds.Open();
  for (Integer i = 0; i < 5; ++i)
    ds.Next();
  EXPECT_EQ(announced, (std::vector<Integer>{0, 1, 2, 3, 4, 5}));
  ASSERT_TRUE(WaitFor([&] { return ends > 0; }, 2000));
  WaitFor([] { return false; }, 400);
  EXPECT_EQ(ends, 1);
  ds.SetOnEndScroll(nullptr);
  ds.Next();
  WaitFor([] { return false; }, 400);
  EXPECT_EQ(ends, 1);
}

// Cached changes, then only the records of the chosen kinds, walked
// forward and back across the hidden ones.
TEST_F(EditingEdgesTest, UpdateRecordTypesShowOnlyTheirRecordsBothWays) {
  ds.SelectSQL()->SetText("select NMR, NAME from BOOK order by NMR");
  ds.SetOptions(ds.Options() - TpTRMDsOptions{poRefreshAfterPost});
  ds.SetCachedUpdates(true);
  ds.Open();
  for (Integer k : {3, 7, 50}) {
    ASSERT_TRUE(ds.Locate("NMR", k, {}));
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("m");
    ds.Post();
  }
  ASSERT_TRUE(ds.Locate("NMR", 9, {}));
  ds.Delete();
  ds.First();
  ds.SetUpdateRecordTypes({cusModified});
  std::vector<Integer> f, b;
  for (ds.First(); !ds.Eof(); ds.Next())
    f.push_back(ds.FieldByName("NMR")->AsInteger());
  for (ds.Last(); !ds.Bof(); ds.Prior())
    b.push_back(ds.FieldByName("NMR")->AsInteger());
  EXPECT_EQ(f, (std::vector<Integer>{3, 7, 50}));
  EXPECT_EQ(b, (std::vector<Integer>{50, 7, 3}));
  ds.SetUpdateRecordTypes({cusDeleted});
  f.clear();
  for (ds.First(); !ds.Eof(); ds.Next())
    f.push_back(ds.FieldByName("NMR")->AsInteger());
  EXPECT_EQ(f, (std::vector<Integer>{9}));
  ds.SetUpdateRecordTypes({cusUnmodified, cusModified, cusInserted});
  f.clear();
  for (ds.First(); !ds.Eof(); ds.Next())
    f.push_back(ds.FieldByName("NMR")->AsInteger());
  EXPECT_EQ(f.size(), 99u);
  ds.CancelUpdates();
}
// A record number of a row on the screen moves the current row to it: the
// rows above stay where they are.
TEST_F(EditingEdgesTest, ARecordNumberOnTheScreenLeavesTheRowsInPlace) {
  ds.SelectSQL()->SetText("select NMR, NAME from BOOK order by NMR");
  TDataSource source;
  source.SetDataSet(&ds);
  TDataLink grid;
  grid.SetBufferCount(20);
  grid.SetDataSource(&source);
  ds.Open();
  ds.SetRecNo(5);
  EXPECT_EQ(ds.FieldByName("NMR")->AsInteger(), 5);
  EXPECT_EQ(grid.ActiveRecord(), 4);
  grid.SetActiveRecord(0);
  EXPECT_EQ(ds.FieldByName("NMR")->AsInteger(), 1);
  grid.SetDataSource(nullptr);
}

}  // namespace
