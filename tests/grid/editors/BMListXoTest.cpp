/*
 * Checks a list that keeps a dataset's selected rows as bookmarks, and a second list that collects
 * a field's distinct values. The selection tests share a fixture of 20 records and pick rows by
 * moving the dataset's cursor, since the list selects and asks about the current record. Small
 * subclasses count bookmark comparisons and change notifications, which makes caching and silent
 * calls visible from outside.
 */
#include "grid/editors/BMListXo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/platform/data/DataTestSupport.h"

namespace {

// Counts the bookmark comparisons the list asks for.
class TCountingDataSet : public TMemoryDataSet {
 public:
  // Mutable because CompareBookmarks is const; tests zero it just before the call they measure.
  mutable Integer Compares = 0;
  Integer CompareBookmarks(const TBookmark& a, const TBookmark& b) const override {
    ++Compares;
    return TMemoryDataSet::CompareBookmarks(a, b);
  }
};

class TTestBMList : public TBMListXo {
 public:
  // The link is activated here because asking about the current row throws without it. The dataset
  // is borrowed, so it must outlive the list.
  explicit TTestBMList(TDataSet* dataSet) : FDataSet(dataSet) { SetLinkActive(true); }
  TDataSet* GetDataSet() const override { return FDataSet; }
  Integer SelectionChanges = 0;
  Integer Invalidates = 0;

 protected:
  void SelectionChanged() override { ++SelectionChanges; }
  void Invalidate() override { ++Invalidates; }

 private:
  TDataSet* FDataSet;
};

class BMListXoTest : public testing::Test {
 protected:
  void SetUp() override {
    FDataSet.FieldDefs()->Add("ID", ftInteger);
    FDataSet.FieldDefs()->Add("NAME", ftString, 20);
    FDataSet.Open();
    for (Integer i = 1; i <= 20; ++i)
      FDataSet.AppendRecord({i, AnsiString("Row ") + IntToStr(i)});
    // Leaves the cursor on ID 1; a test that selects without calling GoToId relies on this.
    FDataSet.First();
  }
  // A failed ASSERT_TRUE returns from this helper only, so the calling test goes on with the
  // cursor unplaced.
  void GoToId(Integer id) { ASSERT_TRUE(FDataSet.Locate("ID", id, {})); }
  // The ids of the selected rows in list order.
  std::vector<Integer> SelectedIds(TBMListXo& list) {
    std::vector<Integer> ids;
    // Reading the ids moves the cursor, so the position is saved here and restored before
    // returning.
    const TBookmarkStr saved = FDataSet.Bookmark();
    for (Integer i = 0; i < list.Count(); ++i) {
      FDataSet.GotoBookmark(list.Items(i));
      ids.push_back(FDataSet.FieldByName("ID")->AsInteger());
    }
    FDataSet.GotoBookmark(saved);
    return ids;
  }

  TCountingDataSet FDataSet;
};

TEST_F(BMListXoTest, SelectionInRandomOrderKeepsDataSetOrder) {
  TTestBMList list(&FDataSet);
  // 3 and 9 occur twice, so nine selections must leave seven rows.
  std::vector<Integer> ids = {17, 3, 9, 1, 20, 12, 5, 3, 9};
  for (Integer id : ids) {
    GoToId(id);
    list.SetCurrentRowSelected(true);
  }
  EXPECT_EQ(SelectedIds(list), (std::vector<Integer>{1, 3, 5, 9, 12, 17, 20}));
  GoToId(9);
  EXPECT_TRUE(list.CurrentRowSelected());
  list.SetCurrentRowSelected(false);
  // Deselecting a row that is no longer selected must change nothing.
  list.SetCurrentRowSelected(false);
  GoToId(10);
  EXPECT_FALSE(list.CurrentRowSelected());
  EXPECT_EQ(SelectedIds(list), (std::vector<Integer>{1, 3, 5, 12, 17, 20}));
}

TEST_F(BMListXoTest, RepeatedAskUsesTheCacheUntilTheListChanges) {
  TTestBMList list(&FDataSet);
  for (Integer id : {2, 4, 6, 8, 10, 12}) {
    GoToId(id);
    list.SetCurrentRowSelected(true);
  }
  GoToId(8);
  FDataSet.Compares = 0;
  EXPECT_TRUE(list.CurrentRowSelected());
  EXPECT_GT(FDataSet.Compares, 0);
  FDataSet.Compares = 0;
  EXPECT_TRUE(list.CurrentRowSelected());
  EXPECT_EQ(FDataSet.Compares, 0);
  // Inserting 3 moves 8 from index 3 to index 4, so a remembered position would be stale and the
  // next ask must compare again.
  GoToId(3);
  list.SetCurrentRowSelected(true);
  GoToId(8);
  FDataSet.Compares = 0;
  EXPECT_TRUE(list.CurrentRowSelected());
  EXPECT_GT(FDataSet.Compares, 0);
}

TEST_F(BMListXoTest, ClearNotifiesOnlyWhenSomethingWasSelected) {
  TTestBMList list(&FDataSet);
  list.SelectionChanges = 0;
  list.Clear();
  EXPECT_EQ(list.SelectionChanges, 0);
  EXPECT_EQ(list.Invalidates, 0);
  list.SetCurrentRowSelected(true);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // The counters are not reset after the selection, so the one notification covers selecting and
  // clearing together.
  EXPECT_EQ(list.SelectionChanges, 1);
  EXPECT_EQ(list.Invalidates, 1);
}

TEST_F(BMListXoTest, RemoveInvalidDropsRecordsDeletedElsewhere) {
  TTestBMList list(&FDataSet);
  for (Integer id : {4, 7, 11}) {
    GoToId(id);
    list.SetCurrentRowSelected(true);
  }
  GoToId(7);
  FDataSet.Delete();
  list.SelectionChanges = 0;
  EXPECT_TRUE(list.RemoveInvalid());
  EXPECT_EQ(SelectedIds(list), (std::vector<Integer>{4, 11}));
  EXPECT_EQ(list.Invalidates, 1);
  EXPECT_FALSE(list.RemoveInvalid());
  // The count spans both RemoveInvalid calls, though the second removed nothing; Invalidates stays
  // at 1.
  EXPECT_EQ(list.SelectionChanges, 2);
  EXPECT_EQ(list.Invalidates, 1);
}

TEST_F(BMListXoTest, SelectAllKeepsTheCurrentRecordAndNeedsAnActiveLink) {
  TTestBMList list(&FDataSet);
  list.SetLinkActive(false);
  list.SelectAll();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW(
      {
        try {
          list.CurrentRowSelected();
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed dataset");
          // Rethrown so that EXPECT_THROW still sees the exception after its message is checked.
          throw;
        }
      },
      Exception);

  list.SetLinkActive(true);
  // A middle record shows whether SelectAll restores the cursor, which the first or last might
  // hide.
  GoToId(13);
  list.SelectAll();
  EXPECT_EQ(list.Count(), 20);
  EXPECT_EQ(FDataSet.FieldByName("ID")->AsInteger(), 13);
  EXPECT_FALSE(FDataSet.ControlsDisabled());
}

TEST_F(BMListXoTest, DeleteRecordsRemovesTheSelectedRowsOnly) {
  TTestBMList list(&FDataSet);
  // Covers the last, first and a middle record; 20 - 3 leaves 17.
  for (Integer id : {20, 1, 10}) {
    GoToId(id);
    list.SetCurrentRowSelected(true);
  }
  list.DeleteRecords();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(FDataSet.RowCount(), 17);
  for (Integer id : {1, 10, 20})
    EXPECT_FALSE(FDataSet.Locate("ID", id, {}));
  EXPECT_FALSE(FDataSet.ControlsDisabled());
}

TEST_F(BMListXoTest, CustomSortOrdersByTheGivenComparison) {
  TTestBMList list(&FDataSet);
  std::vector<Integer> ids(20);
  for (Integer i = 0; i < 20; ++i)
    ids[i] = i + 1;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  for (Integer id : ids) {
    GoToId(id);
    list.SetCurrentRowSelected(true);
  }
  // Descending by the record's name, which is not the dataset's order.
  auto nameOf = [&](TBMListXo* l, Integer index) {
    // Each comparison moves the dataset's cursor, so the sort must not depend on the current
    // record.
    FDataSet.GotoBookmark(l->Items(index));
    return FDataSet.FieldByName("NAME")->AsString();
  };
  list.CustomSort(nullptr, [&](TBMListXo* l, Pointer, Integer a, Integer b) {
    // Swapping b and a gives descending order. It is textual: "Row 3" comes before "Row 20", which
    // comes before "Row 2".
    return CompareStr(nameOf(l, b), nameOf(l, a));
  });
  std::vector<AnsiString> names;
  for (Integer i = 0; i < list.Count(); ++i)
    names.push_back(nameOf(&list, i));
  // Ascending when read backwards means descending from the front.
  EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
  EXPECT_EQ(names.size(), 20u);
}

TEST(DatasetFieldValueListXoTest, DistinctValuesIgnoreCaseAndFollowDataChanges) {
  TMemoryDataSet dataSet;
  dataSet.FieldDefs()->Add("NAME", ftString, 20);
  dataSet.Open();
  for (const char* name : {"b", "A", "a", "b"})
    dataSet.AppendRecord({AnsiString(name)});
  // Parks the cursor on record 4, so the later RecNo check proves that collecting values put it
  // back.
  dataSet.Last();
  TDataSource source;
  source.SetDataSet(&dataSet);

  auto list = std::make_shared<TDatasetFieldValueListXo>();
  list->SetFieldName("NAME");
  list->SetDataSource(&source);
  std::shared_ptr<IMemTableDataFieldValueListXo> values = list;
  TStrings* strings = values->GetValues();
  ASSERT_EQ(strings->Count(), 2);
  // Upper-cased because either "A" or "a" may stand for the pair.
  EXPECT_EQ(AnsiUpperCase(strings->Strings(0)), "A");
  EXPECT_EQ(strings->Strings(1), "b");
  EXPECT_FALSE(list->DataObsoleted());
  EXPECT_EQ(dataSet.RecNo(), 4);

  dataSet.AppendRecord({"Яблоко"_a});
  dataSet.Refresh();
  EXPECT_TRUE(list->DataObsoleted());
  EXPECT_EQ(values->GetValues()->Count(), 3);

  // An unknown field yields an empty list instead of an exception, and the data stays marked
  // obsolete even after GetValues.
  list->SetFieldName("NONE");
  EXPECT_EQ(values->GetValues()->Count(), 0);
  EXPECT_TRUE(list->DataObsoleted());
}

}  // namespace
