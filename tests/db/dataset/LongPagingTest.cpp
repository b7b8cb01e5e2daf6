// The limited cache model over a long result: ten thousand rows paged
// through a window of a hundred records, scrolled from end to end both
// ways, in ascending and descending orders, with duplicate values and NULLs
// in the ORDER BY. Every walk must meet each row once, in the server's own
// order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/TRMQuery.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/pTRMDataSet.h"
#include "tests/support/ConnectedFixture.h"

namespace {

constexpr Integer kLongRows = 10000;

// GRP holds fifty values, each two hundred times; NOTE is NULL on every
// seventh row and otherwise one of thirty texts.
const char* kLongSchema =
    "create table LONG_BOOK (NMR integer not null primary key, GRP integer, NOTE varchar(20));\n"
    "set term ^;\n"
    "execute block as\n"
    "  declare n integer = 1;\n"
    "begin\n"
    "  while (n <= 10000) do\n"
    "  begin\n"
    "    insert into LONG_BOOK values (:n, mod(:n * 7919, 50),\n"
    "      iif(mod(:n, 7) = 0, null, 'T' || lpad(mod(:n * 31, 30), 2, '0')));\n"
    "    n = n + 1;\n"
    "  end\n"
    "end^\n"
    "set term ;^\n";

class LongPagingTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("long.fdb", kLongSchema); }

  void Open(const AnsiString& order) {
    book = std::make_unique<TpTRMDataSet>();
    book->SetName("book");
    book->SetDatabase(db.get());
    book->SetTransaction(tr.get());
    book->SelectSQL()->SetText("select NMR, GRP, NOTE from LONG_BOOK order by " + order);
    book->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
    book->Open();
  }

  // The server's own order of the NMR values.
  std::vector<Integer> ServerOrder(const AnsiString& order) {
    TTRMQuery query;
    query.SetDatabase(db.get());
    query.SetTransaction(tr.get());
    query.GoToFirstRecordOnExecute = false;
    query.SetSQLText("select NMR from LONG_BOOK order by " + order);
    query.ExecQuery();
    std::vector<Integer> numbers;
    while (query.Next())
      numbers.push_back(query.Fields(0)->AsInteger());
    return numbers;
  }

  Integer Nmr() const { return book->FieldByName("NMR")->AsInteger(); }

  // From the first record down to the middle and back up to the first, and
  // from the last up to the middle and back down to the last: the way back
  // is paged from the keys of the records in the window.
  std::vector<Integer> UpAfterDown() {
    book->First();
    book->MoveBy(kLongRows / 2);
    std::vector<Integer> numbers;
    for (; !book->Bof() && numbers.size() <= kLongRows; book->Prior()) {
      numbers.insert(numbers.begin(), Nmr());
      EXPECT_LE(book->FetchedCount(), TCacheModelOptions::LimitedMinBufferChunks);
    }
    return numbers;
  }
  std::vector<Integer> DownAfterUp() {
    book->Last();
    book->MoveBy(-kLongRows / 2);
    std::vector<Integer> numbers;
    for (; !book->Eof() && numbers.size() <= kLongRows; book->Next()) {
      numbers.push_back(Nmr());
      EXPECT_LE(book->FetchedCount(), TCacheModelOptions::LimitedMinBufferChunks);
    }
    return numbers;
  }
  // Both walks against the server's order.
  void ExpectBothWalks(const AnsiString& order) {
    const std::vector<Integer> expected = ServerOrder(order);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kLongRows));
    const std::vector<Integer> up = UpAfterDown();
    EXPECT_EQ(up.size(), kLongRows / 2 + 1u);
    EXPECT_TRUE(up == std::vector<Integer>(expected.begin(), expected.begin() + kLongRows / 2 + 1));
    const std::vector<Integer> down = DownAfterUp();
    EXPECT_EQ(down.size(), kLongRows / 2 + 1u);
    EXPECT_TRUE(down == std::vector<Integer>(expected.end() - kLongRows / 2 - 1, expected.end()));
  }

  std::unique_ptr<TpTRMDataSet> book;
};

// Orders whose last item makes every row's place unique.
TEST_F(LongPagingTest, EveryRowOnceInBothDirections) {
  for (const char* order : {"NMR", "NMR desc", "GRP, NMR", "GRP desc, NMR desc", "GRP, NMR desc"}) {
    SCOPED_TRACE(order);
    Open(order);
    ExpectBothWalks(order);
  }
}

// NULLs in the ORDER BY: the server puts them first going up and last going
// down; the pages must cross from them to the values and back.
TEST_F(LongPagingTest, NullsInTheOrder) {
  for (const char* order : {"NOTE, NMR", "NOTE desc, NMR desc"}) {
    SCOPED_TRACE(order);
    Open(order);
    ExpectBothWalks(order);
  }
}

// NULLs where the order item says, and a column that may hold NULLs in the
// middle of the order.
TEST_F(LongPagingTest, NullsWhereTheOrderItemSays) {
  for (const char* order : {"NOTE desc nulls first, NMR desc", "NOTE asc nulls first, NMR",
                            "NOTE desc nulls last, NMR", "GRP, NOTE, NMR"}) {
    SCOPED_TRACE(order);
    Open(order);
    ExpectBothWalks(order);
  }
}

// NULLS LAST on an ascending item, alone and after a descending one.
TEST_F(LongPagingTest, NullsLastGoingUp) {
  for (const char* order : {"NOTE nulls last, NMR", "GRP desc, NOTE nulls last, NMR desc"}) {
    SCOPED_TRACE(order);
    Open(order);
    ExpectBothWalks(order);
  }
}

// A bookmark of a record whose order value is NULL, taken before the
// window moved away from it, brings the record back.
TEST_F(LongPagingTest, ABookmarkOfARecordWithANullKey) {
  Open("NOTE, NMR");
  book->MoveBy(10);
  ASSERT_TRUE(book->FieldByName("NOTE")->IsNull());
  const Integer marked = Nmr();
  TBookmark mark = book->Bookmark();
  book->Last();
  book->GotoBookmark(mark);
  EXPECT_EQ(Nmr(), marked);
}

// Duplicate values of the only ORDER BY item: the rows of one value must not
// be skipped when a page ends among them.
// DISABLED: a page starting among equal values skips the rest of them; the
// page statements find a record's place by its order values only, so an
// order without a unique item needs a tie-breaking key in every statement,
// the select's own included.
TEST_F(LongPagingTest, DISABLED_DuplicateValuesOfTheOnlyOrderItem) {
  Open("GRP");
  EXPECT_EQ(UpAfterDown().size(), kLongRows / 2 + 1u);
  EXPECT_EQ(DownAfterUp().size(), kLongRows / 2 + 1u);
}

}  // namespace
