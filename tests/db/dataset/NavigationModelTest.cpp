// Random walks over a book of 100 rows, fetched on demand, with moves,
// inserts, appends, edits, cancels and deletes through hand-written
// statements; after every step the dataset stands on the record a plain
// list of the keys says it should, and at the end it holds that list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "db/client/TRMErrors.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "tests/db/dataset/DataSetFixture.h"
#include "tests/db/dataset/PostingDataSet.h"

namespace {

class NavigationModelTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("walks.fdb", kDataSetSchema); }

  void SetUp() override {
    ConnectedTest::SetUp();
    ds.SetName("book");
    ds.SetDatabase(db.get());
    ds.SetTransaction(tr.get());
    ds.SelectSQL()->SetText("select NMR, NAME from BOOK order by NMR");
    ds.InsertSQL()->SetText("insert into BOOK (NMR, NAME) values (:NMR, :NAME)");
    ds.UpdateSQL()->SetText("update BOOK set NAME = :NAME where NMR = :OLD_NMR");
    ds.DeleteSQL()->SetText("delete from BOOK where NMR = :OLD_NMR");
    ds.RefreshSQL()->SetText("select NMR, NAME from BOOK where NMR = :NMR");
    for (Integer n = 1; n <= 100; ++n)
      keys.push_back(n);
  }
  void TearDown() override {
    ds.Close();
    ConnectedTest::TearDown();
  }

  Integer Current() { return ds.FieldByName("NMR")->AsInteger(); }
  Integer Expected() const { return keys[static_cast<std::size_t>(position)]; }

  void Step(Integer kind, std::mt19937& random) {
    const auto count = static_cast<Integer>(keys.size());
    switch (kind) {
      case 0:
        ds.Next();
        position = std::min(position + 1, count - 1);
        break;
      case 1:
        ds.Prior();
        position = std::max(position - 1, 0);
        break;
      case 2: {
        const Integer by = static_cast<Integer>(random() % 21) - 10;
        ds.MoveBy(by);
        position = std::clamp(position + by, 0, count - 1);
        break;
      }
      case 3:
        ds.First();
        position = 0;
        break;
      case 4:
        ds.Last();
        position = count - 1;
        break;
      case 5: {
        const Integer at = static_cast<Integer>(random() % static_cast<unsigned>(count));
        ASSERT_TRUE(ds.Locate("NMR", keys[static_cast<std::size_t>(at)], {}));
        position = at;
        break;
      }
      case 6:
      case 7: {
        const bool append = kind == 7;
        append ? ds.Append() : ds.Insert();
        ds.FieldByName("NMR")->SetAsInteger(nextKey);
        ds.FieldByName("NAME")->SetAsString("New " + IntToStr(nextKey));
        ds.Post();
        if (append)
          position = count;
        keys.insert(keys.begin() + position, nextKey--);
        break;
      }
      case 8:
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString("Edited");
        ds.Post();
        break;
      case 9:
        ds.Insert();
        ds.FieldByName("NMR")->SetAsInteger(9999);
        ds.Cancel();
        break;
      case 10:
        if (count < 2)
          break;
        ds.Delete();
        if (keys[static_cast<std::size_t>(position)] == markedKey)
          marked.clear();
        keys.erase(keys.begin() + position);
        position = std::min(position, count - 2);
        deleted = true;
        break;
      case 11: {
        // Record numbers count the deleted records too: only before a delete.
        if (deleted)
          break;
        const Integer recNo = static_cast<Integer>(random() % static_cast<unsigned>(count)) + 1;
        ds.SetRecNo(recNo);
        position = recNo - 1;
        ASSERT_EQ(ds.RecNo(), recNo);
        break;
      }
      case 12:
        if (marked.empty() || random() % 2 == 0) {
          marked = ds.Bookmark();
          markedKey = Current();
        } else {
          ds.GotoBookmark(marked);
          position =
              static_cast<Integer>(std::find(keys.begin(), keys.end(), markedKey) - keys.begin());
        }
        break;
      case 13:
        ds.Refresh();
        break;
    }
  }

  TPostingDataSet ds;
  TBookmark marked;
  Integer markedKey = 0;
  bool deleted = false;
  std::vector<Integer> keys;
  Integer position = 0;
  // New keys sort before the rows the cursor has passed.
  Integer nextKey = -1;
};

TEST_F(NavigationModelTest, RandomWalksStandOnTheExpectedRecords) {
  const char* names[] = {"Next",   "Prior", "MoveBy", "First",  "Last",  "Locate",   "Insert",
                         "Append", "Edit",  "Cancel", "Delete", "RecNo", "Bookmark", "Refresh"};
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    ds.Open();
    for (Integer step = 0; step < 300; ++step) {
      const auto kind = static_cast<Integer>(random() % 14);
      Step(kind, random);
      ASSERT_EQ(Current(), Expected()) << "step " << step << " " << names[kind];
    }
    std::vector<Integer> forward;
    for (ds.First(); !ds.Eof(); ds.Next())
      forward.push_back(Current());
    EXPECT_EQ(forward, keys);
    std::vector<Integer> backward;
    for (ds.Last(); !ds.Bof(); ds.Prior())
      backward.push_back(Current());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, keys);
    EXPECT_EQ(ds.RecordCount(), static_cast<Integer>(keys.size()));
    ds.Close();
    tr->RollBack();
    tr->StartTransaction();
    keys.clear();
    for (Integer n = 1; n <= 100; ++n)
      keys.push_back(n);
    position = 0;
    nextKey = -1;
    marked.clear();
    deleted = false;
  }
}

// The program's way: a read transaction and a write one, both read
// committed, each post committed at once. The select's cursor, not yet at
// its end, would meet the committed row again when it reached its place.
TEST_F(NavigationModelTest, ARecordInsertedAheadOfTheFetchIsListedOnce) {
  TpTRMDatabase database;
  TTRMTransaction reader, writer;
  OpenTestConnection(database, file, "WIN1251");
  StartProgramTransactions(database, reader, writer);
  TpTRMDataSet book;
  book.SetName("book");
  book.SetDatabase(&database);
  book.SetTransaction(&reader);
  book.SetUpdateTransaction(&writer);
  book.AutoCommit = true;
  book.AutoUpdateOptions()->SetUpdateTableName("BOOK");
  book.AutoUpdateOptions()->SetKeyFields("NMR");
  book.AutoUpdateOptions()->AutoReWriteSqls = true;
  book.SelectSQL()->SetText("select NMR, NAME from BOOK order by NMR");
  book.Open();
  book.MoveBy(9);
  book.Insert();
  book.FieldByName("NMR")->SetAsInteger(500);
  book.FieldByName("NAME")->SetAsString("x");
  book.Post();
  book.FetchAll();
  Integer count = 0;
  for (book.First(); !book.Eof(); book.Next())
    count += book.FieldByName("NMR")->AsInteger() == 500;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(book.RecordCount(), 101);
  book.Close();
  writer.StartTransaction();
  writer.ExecSQLImmediate(u"delete from BOOK where NMR = 500");
  writer.Commit();
}

// The program's way over the book as above: a read and a write transaction,
// read committed, each change committed at once, the select's cursor not yet
// at its end when the change is posted.
struct TCommittingBook {
  TCommittingBook(const std::string& file, const AnsiString& charset, bool cached) {
    OpenTestConnection(database, file, charset);
    StartProgramTransactions(database, reader, writer);
    book.SetName("book");
    book.SetDatabase(&database);
    book.SetTransaction(&reader);
    book.SetUpdateTransaction(&writer);
    book.AutoCommit = true;
    book.SetCachedUpdates(cached);
    book.AutoUpdateOptions()->SetUpdateTableName("BOOK");
    book.AutoUpdateOptions()->SetKeyFields("NMR");
    book.AutoUpdateOptions()->AutoReWriteSqls = true;
    book.SelectSQL()->SetText("select NMR, NAME from BOOK order by NMR");
    book.Open();
  }
  ~TCommittingBook() {
    book.Close();
    if (reader.Active())
      reader.Commit();
    if (!writer.Active())
      writer.StartTransaction();
    writer.ExecSQLImmediate(u"delete from BOOK where NMR > 100 or NMR < 1");
    writer.ExecSQLImmediate(u"update BOOK set NAME = 'Entry ' || NMR");
    writer.Commit();
  }
  // The keys the dataset lists, every row fetched.
  std::vector<Integer> Keys() {
    book.FetchAll();
    std::vector<Integer> keys;
    for (book.First(); !book.Eof(); book.Next())
      keys.push_back(book.FieldByName("NMR")->AsInteger());
    return keys;
  }
  void Add(bool append, Integer key, const char* utf8Name) {
    append ? book.Append() : book.Insert();
    book.FieldByName("NMR")->SetAsInteger(key);
    book.FieldByName("NAME")->SetAsString(Utf8ToAnsi(utf8Name));
    book.Post();
  }

  TpTRMDatabase database;
  TTRMTransaction reader, writer;
  TpTRMDataSet book;
};

// Inserts in the middle, twice, and an append, with Cyrillic names, over
// connections in WIN1251 and UTF8: each is listed once, where it was put,
// the append last.
TEST_F(NavigationModelTest, InsertsAndAnAppendStandWhereTheyWerePut) {
  for (const char* charset : {"WIN1251", "UTF8"}) {
    SCOPED_TRACE(charset);
    std::vector<Integer> expected;
    {
      TCommittingBook program(file, charset, false);
      program.book.MoveBy(9);
      program.Add(false, 500, "Первая вставка");
      EXPECT_EQ(program.book.RecNo(), 10);
      program.book.MoveBy(30);
      program.Add(false, 501, "Вторая вставка");
      program.Add(true, 502, "Добавлена в конец");
      for (Integer n = 1; n <= 100; ++n)
        expected.push_back(n);
      expected.insert(expected.begin() + 9, 500);
      expected.insert(expected.begin() + 39, 501);
      expected.push_back(502);
      EXPECT_EQ(program.Keys(), expected);
      ASSERT_TRUE(program.book.Locate("NMR", 501, {}));
      EXPECT_EQ(program.book.FieldByName("NAME")->AsString(), Utf8ToAnsi("Вторая вставка"));
    }
  }
}

// An insert ahead of the fetch that the server refuses (its key is taken)
// leaves the list as it was, and the same insert with a free key is listed
// once; also with one transaction for reading and writing, which a post
// commits retaining.
TEST_F(NavigationModelTest, ARefusedInsertAheadOfTheFetchLeavesTheListAsItWas) {
  for (const bool oneTransaction : {false, true}) {
    SCOPED_TRACE(oneTransaction ? "one transaction" : "read and write transactions");
    TCommittingBook program(file, "UTF8", false);
    if (oneTransaction) {
      program.book.Close();
      program.book.SetUpdateTransaction(&program.reader);
      program.book.Open();
    }
    program.book.MoveBy(9);
    program.book.Insert();
    program.book.FieldByName("NMR")->SetAsInteger(50);
    program.book.FieldByName("NAME")->SetAsString(Utf8ToAnsi("Занятый номер"));
    EXPECT_THROW(program.book.Post(), ETRMError);
    program.book.FieldByName("NMR")->SetAsInteger(500);
    program.book.Post();
    std::vector<Integer> expected;
    for (Integer n = 1; n <= 100; ++n)
      expected.push_back(n);
    expected.insert(expected.begin() + 9, 500);
    EXPECT_EQ(program.Keys(), expected);
  }
}

// Under poKeepSorting an insert ahead of the fetch goes to its place in the
// order among all the rows, listed once, and stays current.
TEST_F(NavigationModelTest, AnInsertKeptSortedGoesToItsPlaceAmongAllTheRows) {
  TCommittingBook program(file, "WIN1251", false);
  program.book.Close();
  program.book.SetOptions(program.book.Options() + TpTRMDsOptions{poKeepSorting});
  program.book.Open();
  program.book.MoveBy(9);
  program.Add(false, 150, "Вставка по порядку");
  EXPECT_EQ(program.book.FieldByName("NMR")->AsInteger(), 150);
  EXPECT_EQ(program.book.RecNo(), 101);
  std::vector<Integer> expected;
  for (Integer n = 1; n <= 100; ++n)
    expected.push_back(n);
  expected.push_back(150);
  EXPECT_EQ(program.Keys(), expected);
}

// An edit that moves a row ahead of the fetch (its key grows past the
// cursor's place) is committed at once: the open cursor does not meet it
// again at its new key.
TEST_F(NavigationModelTest, ARecordEditedAheadOfTheFetchIsListedOnce) {
  TCommittingBook program(file, "WIN1251", false);
  program.book.MoveBy(4);
  program.book.Edit();
  program.book.FieldByName("NMR")->SetAsInteger(500);
  program.book.Post();
  const std::vector<Integer> keys = program.Keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 500), 1);
  EXPECT_EQ(keys.size(), 100u);
  program.writer.StartTransaction();
  program.writer.ExecSQLImmediate(u"update BOOK set NMR = 5 where NMR = 500");
  program.writer.Commit();
}

// A cached insert applied and committed while the select's cursor is open,
// at once under AutoCommit or later by ApplyCachedUpdates and a commit: the
// cursor must not list the row again.
TEST_F(NavigationModelTest, ACachedInsertCommittedIsListedOnce) {
  for (const bool autoCommit : {true, false}) {
    SCOPED_TRACE(autoCommit ? "AutoCommit" : "applied later");
    TCommittingBook program(file, "WIN1251", true);
    program.book.AutoCommit = autoCommit;
    program.book.MoveBy(9);
    program.Add(false, 500, "Вставка");
    if (!autoCommit) {
      program.book.ApplyCachedUpdates(false);
      program.writer.Commit();
      program.book.MarkUpdatesApplied();
    }
    EXPECT_FALSE(program.book.UpdatesPending());
    const std::vector<Integer> keys = program.Keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 500), 1);
    EXPECT_EQ(keys.size(), 101u);
  }
}

}  // namespace
