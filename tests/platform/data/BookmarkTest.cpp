// Bookmarks: round trips across edits, ordering, and rows that are gone.
#include <gtest/gtest.h>

#include "tests/platform/data/DataTestSupport.h"

// The mark is taken on the fiftieth row, then the cursor leaves it, another row is edited, one is
// inserted and one deleted. A bookmark has to follow its row, not its position.
TEST(BookmarkTest, RoundTripsAcrossEdits) {
  auto ds = MakeNumberedDataSet(100);
  ds->MoveBy(49);
  TBookmark mark = ds->Bookmark();
  ASSERT_FALSE(mark.empty());
  ds->First();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("edited");
  ds->Post();
  // Goes in ahead of the first row, so the marked row moves from RecNo 50 to 51; the deletion at
  // the end shifts nothing before it.
  ds->InsertRecord({1000, "inserted", 0.0});
  ds->Last();
  ds->Delete();
  ds->GotoBookmark(mark);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 50);
  EXPECT_EQ(ds->RecNo(), 51);  // one row was inserted before it
  ds->Edit();
  ds->FieldByName("AMOUNT")->SetAsFloat(1);
  ds->Post();
  // Posting new values leaves the row's identity alone, so a mark kept from before the edit still
  // compares equal.
  EXPECT_EQ(ds->Bookmark(), mark);
}

TEST(BookmarkTest, CompareBookmarksFollowsTheRowOrder) {
  auto ds = MakeNumberedDataSet(10);
  std::vector<TBookmark> marks;
  for (; !ds->Eof(); ds->Next())
    marks.push_back(ds->Bookmark());
  for (std::size_t i = 0; i < marks.size(); ++i)
    for (std::size_t j = 0; j < marks.size(); ++j) {
      Integer expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(ds->CompareBookmarks(marks[i], marks[j]), expected) << i << " " << j;
    }
  // An empty bookmark sorts after a real one, and two empty ones are equal.
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), marks[0]), 1);
  EXPECT_EQ(ds->CompareBookmarks(marks[0], TBookmark()), -1);
}

TEST(BookmarkTest, DeletedRowsBookmarkIsInvalid) {
  auto ds = MakeNumberedDataSet(10);
  ds->MoveBy(4);
  TBookmark mark = ds->Bookmark();
  EXPECT_TRUE(ds->BookmarkValid(mark));
  // Deleting ID 5 puts the cursor on ID 6, but the old mark does not pass to that neighbour: going
  // to it throws.
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(mark));
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  EXPECT_THROW(ds->GotoBookmark(mark), EDatabaseError);
  EXPECT_FALSE(ds->BookmarkValid(TBookmark()));
}

TEST(BookmarkTest, NoBookmarkWithoutACurrentRecord) {
  auto ds = MakeNumberedDataSet(0);
  EXPECT_TRUE(ds->Bookmark().empty());
  ds->Append();
  EXPECT_TRUE(ds->Bookmark().empty());
  ds->Cancel();
}
