// The limited cache model against the full cache: two copies of a ten-row
// table, one read whole into the cache, the other through a window of a few
// records; the same walk of moves, searches, bookmarks, edits and deletes
// must show the same record at every step.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/LimitedCache.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Setup commits ten rows to each table through a connection of its own. OpenBoth then puts a
// full-cache and a windowed dataset on the fixture's one transaction. The comparison tests
// generate steps with Walk, run each on both datasets with Apply and compare the text Shown makes
// of them. The other tests drive the windowed dataset directly and check its record numbers, the
// statement in use, and where searches, edits and inserts land. The tables serve the whole suite,
// so test bodies never commit, and the loops that change rows roll back before the next pass.
constexpr Integer kRows = 10;

// Two identical tables: FULL_BOOK for the full cache, PAGED for the window.
const char* kSchema =
    "create table FULL_BOOK (NMR integer not null primary key, NAME varchar(40),\n"
    "  SUMMA numeric(15,2));\n"
    "create table PAGED (NMR integer not null primary key, NAME varchar(40),\n"
    "  SUMMA numeric(15,2));\n";

// Edit rewrites NAME and SUMMA and leaves the key alone. EditKey writes the step's value into NMR,
// which moves the row when the order is by NMR. Walk never produces EditKey, so tests that need it
// call Apply themselves.
enum class Op { First, Last, Next, Prior, MoveBy, Locate, Mark, GotoMark, Edit, EditKey, Delete };

struct Step {
  // The value is the offset for MoveBy, the key sought for Locate and the new key for EditKey; the
  // other operations ignore it.
  Op op;
  Integer value = 0;
};

// The window size is the record cache's BufferChunks, which the options
// raise to at least 100 in the limited model; a smaller window shows the
// paging on a small table.
class TWindowDataSet : public TpTRMDataSet {
 public:
  explicit TWindowDataSet(Integer chunks) : FChunks(chunks) {}
  Integer BufferChunks() const override { return FChunks; }

 private:
  Integer FChunks;
};

class LimitedCacheTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() {
    // The rows get the keys 10 to 100 in tens, which leaves gaps for keys such as 55, 75 or 95
    // that tests search for or insert. Row 7, for example, is 70, "Запись 7", 10.50.
    CreateSuiteDatabase("limited.fdb", kSchema);
    // Inserted through a connection in Windows-1251.
    TTRMDatabase database;
    OpenTestConnection(database, file);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    transaction.StartTransaction();
    for (const char* table : {"FULL_BOOK", "PAGED"})
      for (Integer n = 1; n <= kRows; ++n) {
        TTRMQuery insert;
        insert.SetDatabase(&database);
        insert.SetTransaction(&transaction);
        insert.SetSQLText("insert into "_a + table + " values (" + IntToStr(n * 10) + ", '" +
                          "Запись "_a + IntToStr(n) + "', " + IntToStr(n) + " * 1.5)");
        insert.ExecQuery();
      }
    // The fixture's datasets read through another connection and transaction, so the rows must be
    // committed to be visible to them.
    transaction.Commit();
  }

  void TearDown() override {
    // Both datasets were given raw pointers to the fixture's db and tr, so they must be gone
    // before the base class tears the fixture down.
    limited.reset();
    full.reset();
    ConnectedTest::TearDown();
  }

  void Setup(TTRMCustomDataSet* dataSet, const AnsiString& table, const AnsiString& order) {
    dataSet->SetName(table);
    dataSet->SetDatabase(db.get());
    dataSet->SetTransaction(tr.get());
    dataSet->SelectSQL()->SetText("select NMR, NAME, SUMMA from " + table + " order by " + order);
    // The update and the delete look the row up by OLD_NMR, the key before the edit. With :NMR in
    // the condition, an edit from 40 to 95 would search for 95 and miss the row.
    dataSet->UpdateSQL()->SetText("update " + table +
                                  " set NMR = :NMR, NAME = :NAME, SUMMA = :SUMMA"
                                  " where NMR = :OLD_NMR");
    dataSet->DeleteSQL()->SetText("delete from " + table + " where NMR = :OLD_NMR");
    dataSet->InsertSQL()->SetText("insert into " + table +
                                  " (NMR, NAME, SUMMA) values (:NMR, :NAME, :SUMMA)");
    dataSet->RefreshSQL()->SetText("select NMR, NAME, SUMMA from " + table + " where NMR = :NMR");
  }

  // Both datasets share one transaction and differ only in table and cache model. The limited
  // model is chosen before Open, so the first fetch already goes through the window. A second call
  // replaces the datasets of the first.
  void OpenBoth(Integer chunks, const AnsiString& order = "NMR") {
    full = std::make_unique<TpTRMDataSet>();
    Setup(full.get(), "FULL_BOOK", order);
    full->Open();
    limited = std::make_unique<TWindowDataSet>(chunks);
    Setup(limited.get(), "PAGED", order);
    limited->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
    limited->Open();
  }

  // The current record, and the Bof and Eof flags unless a search ran: a
  // search that fails through the full cache re-reads the buffers and clears
  // them, the window leaves them alone.
  static AnsiString Shown(TDataSet* dataSet, const Step& step) {
    AnsiString text;
    if (step.op != Op::Locate)
      text = AnsiString(dataSet->Bof() ? "BOF " : "") + (dataSet->Eof() ? "EOF " : "");
    // An empty dataset has no record to read fields from, so the text ends here, after any flags.
    if (dataSet->IsEmpty())
      return text + "empty";
    return text + dataSet->FieldByName("NMR")->AsString() + " " +
           dataSet->FieldByName("NAME")->AsString() + " " +
           dataSet->FieldByName("SUMMA")->AsString();
  }

  // Dereferences limited, so it may be used only after a dataset has been created there.
  TLimitedCacheWindow& Window() const { return *limited->CacheModelOptions()->Window(); }

  std::unique_ptr<TpTRMDataSet> full;
  std::unique_ptr<TWindowDataSet> limited;
};

// Applies a step to a dataset; the bookmark is the dataset's own.
void Apply(TDataSet* dataSet, const Step& step, TBookmark& mark, Integer number) {
  switch (step.op) {
    case Op::First:
      dataSet->First();
      break;
    case Op::Last:
      dataSet->Last();
      break;
    case Op::Next:
      dataSet->Next();
      break;
    case Op::Prior:
      dataSet->Prior();
      break;
    case Op::MoveBy:
      dataSet->MoveBy(step.value);
      break;
    case Op::Locate:
      dataSet->Locate("NMR", step.value, {});
      break;
    case Op::Mark:
      mark = dataSet->Bookmark();
      break;
    case Op::GotoMark:
      // The mark stays empty until the first Mark step, and a GotoMark before that does nothing.
      if (!mark.empty())
        dataSet->GotoBookmark(mark);
      break;
    case Op::Edit:
    case Op::EditKey:
      if (dataSet->IsEmpty())
        break;
      dataSet->Edit();
      if (step.op == Op::Edit)
        dataSet->FieldByName("NAME")->SetAsString("Правка "_a + IntToStr(number));
      else
        dataSet->FieldByName("NMR")->SetAsInteger(step.value);
      // Multiples of a quarter fit the column's two decimals exactly, so no rounding can make the
      // copies differ. Step 28, the walk's first edit, writes "Правка 28" and 7.00.
      dataSet->FieldByName("SUMMA")->SetAsFloat(number * 0.25);
      dataSet->Post();
      break;
    case Op::Delete:
      if (!dataSet->IsEmpty())
        dataSet->Delete();
      break;
  }
}

// Fifty chosen steps come first: running past both ends, returning to a lost bookmark, a search
// for the absent 75, an edit on the last row, and deletes of 50, 10 and 100. Then 250 generated
// steps follow, without deletes, so seven rows remain for them.
std::vector<Step> Walk() {
  std::vector<Step> steps = {
      {Op::First},       {Op::Mark},       {Op::Next},   {Op::Next},       {Op::Next},
      {Op::Next},        {Op::Next},       {Op::Last},   {Op::Prior},      {Op::Prior},
      {Op::Prior},       {Op::Prior},      {Op::Prior},  {Op::GotoMark},   {Op::Prior},
      {Op::MoveBy, 6},   {Op::Mark},       {Op::Last},   {Op::GotoMark},   {Op::MoveBy, -3},
      {Op::Locate, 70},  {Op::Prior},      {Op::Prior},  {Op::Prior},      {Op::Locate, 75},
      {Op::Locate, 100}, {Op::Next},       {Op::Edit},   {Op::MoveBy, -4}, {Op::Edit},
      {Op::First},       {Op::Locate, 50}, {Op::Delete}, {Op::Prior},      {Op::Next},
      {Op::Locate, 10},  {Op::Delete},     {Op::Last},   {Op::Delete},     {Op::Prior},
      {Op::Locate, 40},  {Op::Edit},       {Op::Next},   {Op::Prior},      {Op::First},
      {Op::Locate, 60},  {Op::Edit},       {Op::Prior},  {Op::Next},       {Op::Last}};
  // A long deterministic walk over what is left.
  unsigned seed = 2024;
  for (int i = 0; i < 250; ++i) {
    // The seed is fixed and unsigned arithmetic wraps, so each run repeats the same steps and a
    // reported step number can be reproduced.
    seed = seed * 1103515245u + 12345u;
    unsigned r = (seed >> 16) % 100;
    // Keys run from 0 to 100 in tens. There is no row 0, and 10, 50 and 100 are already deleted
    // when the walk's deletes are applied, so some searches miss as intended. MoveBy offsets below
    // run from -6 to 6.
    Integer key = static_cast<Integer>((seed >> 8) % 11) * 10;
    if (r < 5)
      steps.push_back({Op::First});
    else if (r < 10)
      steps.push_back({Op::Last});
    else if (r < 35)
      steps.push_back({Op::Next});
    else if (r < 60)
      steps.push_back({Op::Prior});
    else if (r < 72)
      steps.push_back({Op::MoveBy, static_cast<Integer>((seed >> 4) % 13) - 6});
    else if (r < 80)
      steps.push_back({Op::Locate, key});
    else if (r < 85)
      steps.push_back({Op::Mark});
    else if (r < 92)
      steps.push_back({Op::GotoMark});
    else
      steps.push_back({Op::Edit});
  }
  return steps;
}

TEST_F(LimitedCacheTest, WalksEditsAndDeletesAsTheFullCacheDoes) {
  // Three to nine records force paging over ten rows, while twelve hold the whole table.
  for (Integer chunks : {3, 4, 5, 9, 12}) {
    SCOPED_TRACE(chunks);
    OpenBoth(chunks);
    TBookmark fullMark;
    TBookmark limitedMark;
    Integer number = 0;
    for (const Step& step : Walk()) {
      ++number;
      Apply(full.get(), step, fullMark, number);
      Apply(limited.get(), step, limitedMark, number);
      ASSERT_EQ(Shown(limited.get(), step), Shown(full.get(), step))
          << "step " << number << " op " << static_cast<int>(step.op) << " " << step.value;
      // Equal records alone would not show that paging happens; this checks that the window never
      // holds more than its size.
      ASSERT_LE(limited->FetchedCount(), chunks) << "step " << number;
    }
    limited.reset();
    full.reset();
    // Undoes the edits and deletes so the next size starts from ten rows. The retaining form
    // leaves the transaction active for the next OpenBoth.
    tr->RollBackRetaining();
  }
}

TEST_F(LimitedCacheTest, WindowNumbersAndStatementsFollowThePaging) {
  OpenBoth(4);
  // Record numbers count from 0 here, so nine moves reach number 9, key 100, with the window at 6
  // to 9.
  for (Integer i = 0; i < 9; ++i)
    limited->Next();
  EXPECT_EQ(Window().Last, 9);
  EXPECT_EQ(Window().First, Window().Last - 3);

  limited->Last();
  // After Last the numbers run down from 1073741822 for key 100, because the rows are read
  // backwards from the end. Three Prior moves reach 70 at 1073741819, still inside the window; the
  // fourth needs 60 and shifts both bounds down by one.
  EXPECT_EQ(Window().First, 1073741819);
  EXPECT_EQ(Window().Last, 1073741822);
  EXPECT_EQ(limited->CurrentQuery(), limited->SelectDescQuery());
  for (Integer i = 0; i < 3; ++i)
    limited->Prior();
  EXPECT_EQ(Window().First, 1073741819);
  limited->Prior();
  EXPECT_EQ(Window().First, 1073741818);
  EXPECT_EQ(Window().Last, 1073741821);
  EXPECT_EQ(limited->CurrentQuery(), limited->SelectDescQuery());
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 60);
}

// A record's value by number comes from the window alone; one outside it
// is not read from the server.
TEST_F(LimitedCacheTest, ValuesByRecordNumberComeFromTheWindow) {
  OpenBoth(4);
  for (Integer i = 0; i < 9; ++i)
    limited->Next();
  TField* nmr = limited->FieldByName("NMR");
  // The argument counts from 1 while the window counts from 0: window 6 to 9 holds records 7 to
  // 10, keys 70 to 100. Record 6 lies just outside and raises, and the window's unchanged start
  // shows that nothing was paged in.
  EXPECT_EQ(limited->FieldValueOfRecord(nmr, 10), Variant(100));
  EXPECT_EQ(limited->FieldValueOfRecord(nmr, 7), Variant(70));
  EXPECT_EQ(Raised<Exception>([&] { limited->FieldValueOfRecord(nmr, 6); }).Message,
            "PAGED.Can't read record 6");
  EXPECT_EQ(Window().First, 6);
}

TEST_F(LimitedCacheTest, ABookmarkOfALostRecordFindsItThroughItsKey) {
  OpenBoth(4);
  TBookmark first = limited->Bookmark();
  // The window now holds the last four rows, so the bookmarked first row has left it and has to be
  // fetched again by its key.
  limited->Last();
  ASSERT_LT(Window().First, 1073741823);
  limited->GotoBookmark(first);
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 10);
  EXPECT_EQ(limited->CurrentQuery(), limited->SelectPartQuery());
  EXPECT_TRUE(Window().BeginningReached);
  limited->Next();
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 20);

  // The record is gone: the dataset stays where it is.
  limited->Last();
  limited->Delete();
  limited->Last();
  // With 100 deleted, the last row is 90, and that is what the bookmark holds. The steps below
  // delete 80, so the bookmark leads from 30 back to 90, which is still in the table.
  TBookmark last = limited->Bookmark();
  limited->Prior();
  limited->Delete();
  limited->Locate("NMR", 30, {});
  limited->GotoBookmark(last);
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 90);
}

TEST_F(LimitedCacheTest, DescendingOrderAndTextKeysPage) {
  // Bookmarks carry the order field (a VARCHAR(40) of the string store), or
  // the key fields named for the generated statements.
  for (const char* keyFields : {"", "NMR"}) {
    SCOPED_TRACE(keyFields);
    full = std::make_unique<TpTRMDataSet>();
    // By name, "Запись 10" falls between "Запись 1" and "Запись 2", so the descending walk shows
    // the keys 90 down to 20, then 100, then 10.
    Setup(full.get(), "FULL_BOOK", "NAME desc");
    full->Open();
    limited = std::make_unique<TWindowDataSet>(4);
    Setup(limited.get(), "PAGED", "NAME desc");
    limited->AutoUpdateOptions()->SetKeyFields(keyFields);
    limited->CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
    limited->Open();
    // In descending order the rows that follow have smaller names, so the forward statement
    // compares with < and the backward one with >.
    EXPECT_NE(limited->SelectPartQuery()->SQL()->Text().find("NAME<?NEW_NAME"), AnsiString::npos);
    EXPECT_NE(limited->SelectPartDescQuery()->SQL()->Text().find("NAME>?NEW_NAME"),
              AnsiString::npos);
    TBookmark fullMark;
    TBookmark limitedMark;
    Integer number = 0;
    for (const Step& step : Walk()) {
      // An edit would rewrite NAME, the order field here, and move the row. Leaving out edits and
      // deletes also lets the second pass start from the same rows without a rollback.
      if (step.op == Op::EditKey || step.op == Op::Edit || step.op == Op::Delete)
        continue;
      ++number;
      Apply(full.get(), step, fullMark, number);
      Apply(limited.get(), step, limitedMark, number);
      ASSERT_EQ(Shown(limited.get(), step), Shown(full.get(), step)) << "step " << number;
    }
  }
}

TEST_F(LimitedCacheTest, AnEditThatMovesTheRecordPagesAroundItsNewPlace) {
  OpenBoth(4);
  TBookmark mark;
  auto current = [&] { return limited->FieldByName("NMR")->AsInteger(); };
  limited->Locate("NMR", 40, {});
  // 40 becomes 95, between 90 and 100. Next reaches 100, the following Next only sets Eof, and two
  // steps back pass 95 to 90.
  Apply(limited.get(), {Op::EditKey, 95}, mark, 1);
  EXPECT_EQ(current(), 95);
  limited->Next();
  EXPECT_EQ(current(), 100);
  limited->Next();
  EXPECT_TRUE(limited->Eof());
  limited->MoveBy(-2);
  EXPECT_EQ(current(), 90);

  limited->Locate("NMR", 60, {});
  Apply(limited.get(), {Op::EditKey, 5}, mark, 2);
  EXPECT_EQ(current(), 5);
  limited->Prior();
  EXPECT_TRUE(limited->Bof());
  // A full walk shows that each row appears once: 95 and 5 stand in their new places, and 40 and
  // 60 are gone.
  std::vector<Integer> order;
  for (limited->First(); !limited->Eof(); limited->Next())
    order.push_back(current());
  EXPECT_EQ(order, (std::vector<Integer>{5, 10, 20, 30, 50, 70, 80, 90, 95, 100}));
}

TEST_F(LimitedCacheTest, AnInsertedRecordTakesItsPlaceInTheOrder) {
  OpenBoth(4);
  limited->Last();
  limited->Append();
  // Appended at the end, the row belongs between 50 and 60 by its key. After Post, Prior must give
  // 50, and two steps forward pass 55 itself to 60.
  limited->FieldByName("NMR")->SetAsInteger(55);
  limited->FieldByName("NAME")->SetAsString("Новая"_a);
  limited->Post();
  EXPECT_EQ(limited->FieldByName("NAME")->AsString(), "Новая"_a);
  limited->Prior();
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 50);
  limited->MoveBy(2);
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 60);
  EXPECT_LE(limited->FetchedCount(), 4);
}

// A record whose order value is emptied takes the place the server gives
// a NULL, first going up and last going down, and the window pages across
// it both ways as the full cache lists the rows.
TEST_F(LimitedCacheTest, ARecordPostedWithANullOrderValueTakesItsPlace) {
  for (const char* order : {"NAME, NMR", "NAME desc, NMR"}) {
    SCOPED_TRACE(order);
    OpenBoth(4, order);
    // The cast gives both elements one pointer type, which the braced list needs to be deduced.
    for (TpTRMDataSet* dataSet : {full.get(), static_cast<TpTRMDataSet*>(limited.get())}) {
      ASSERT_TRUE(dataSet->Locate("NMR", 60, {}));
      dataSet->Edit();
      dataSet->FieldByName("NAME")->Clear();
      dataSet->Post();
      EXPECT_EQ(dataSet->FieldByName("NMR")->AsInteger(), 60);
    }
    // Reopening makes the server sort the rows again, so the expected list takes the place of the
    // NULL from the server instead of assuming it.
    full->Close();
    full->Open();
    std::vector<Integer> expected, forward, backward;
    for (full->First(); !full->Eof(); full->Next())
      expected.push_back(full->FieldByName("NMR")->AsInteger());
    for (limited->First(); !limited->Eof(); limited->Next())
      forward.push_back(limited->FieldByName("NMR")->AsInteger());
    // Each key goes in at the front, so the backward walk yields a list in the same direction as
    // the other two.
    for (limited->Last(); !limited->Bof(); limited->Prior())
      backward.insert(backward.begin(), limited->FieldByName("NMR")->AsInteger());
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
    // Restores the emptied name for the second order. This rollback ends the transaction, so a new
    // one is started.
    tr->RollBack();
    tr->StartTransaction();
  }
}

TEST_F(LimitedCacheTest, LocateAsksTheServerWithTheOptions) {
  OpenBoth(4);
  struct Case {
    const char* Key;
    TLocateOptions Options;
    bool Found;
    Integer Number;
  };
  // The cases run in sequence on one dataset, and a failed search leaves the record of the case
  // before: 70 after "запись 7", 30 after "Запись 77". The partial "Запись 1" fits both 10 and
  // 100, and the first in order, 10, is taken although the search starts from 80.
  const Case cases[] = {
      {"Запись 7", {}, true, 70},
      {"запись 7", {}, false, 70},
      {"запись 8", {loCaseInsensitive}, true, 80},
      {"Запись 1", {loPartialKey}, true, 10},
      {"ЗАПИСЬ 3", {loCaseInsensitive, loPartialKey}, true, 30},
      {"Запись 77", {}, false, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(limited->Locate("NAME", Utf8ToAnsi(c.Key), c.Options), c.Found) << c.Key;
    EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), c.Number) << c.Key;
  }
  EXPECT_TRUE(limited->Locate("NMR;NAME", VarArrayOf({90, "Запись 9"_a}), {}));
  limited->Next();
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 100);
}

// A search in the cache looks at the window and moves to the record found
// there; a record outside the window is not found.
TEST_F(LimitedCacheTest, LocateInCacheMovesWithinTheWindow) {
  OpenBoth(4);
  // Five moves put the window on 30 to 60. 40 is found inside it; 10 exists in the table but has
  // left the window, so the search fails and the cursor stays on 50.
  for (Integer i = 0; i < 5; ++i)
    limited->Next();
  ASSERT_EQ(limited->FieldByName("NMR")->AsInteger(), 60);
  EXPECT_TRUE(limited->LocateInCache("NMR", 40, {}));
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 40);
  limited->Next();
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 50);
  EXPECT_FALSE(limited->LocateInCache("NMR", 10, {}));
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 50);
}

TEST_F(LimitedCacheTest, LookupReadsTheWindowOrTheServer) {
  OpenBoth(4);
  EXPECT_EQ(VarToStr(limited->Lookup("NMR", 20, "NAME")), "Запись 2"_a);
  // 90 lies beyond a four-record window at the start of the table, so its value has to come from
  // the server. Neither this nor the miss on 95, which gives Null, moves the current record or the
  // window.
  EXPECT_EQ(VarToStr(limited->Lookup("NMR", 90, "NAME")), "Запись 9"_a);
  EXPECT_TRUE(VarIsNull(limited->Lookup("NMR", 95, "NAME")));
  EXPECT_EQ(limited->FieldByName("NMR")->AsInteger(), 10);
  EXPECT_EQ(Window().First, 0);
}

TEST_F(LimitedCacheTest, LocateNeedsDataFields) {
  OpenBoth(4);
  EXPECT_NE(
      Raised<ETRMError>([&] { limited->Locate("", 1, {}); }).Message.find("FieldList is empty"),
      AnsiString::npos);
}

TEST(PageConditions, FollowTheOrderItems) {
  // The later order item counts only where the earlier ones are equal. After name B with ID 5 come
  // B with 6 and C with 1, but not B with 4.
  TPageConditions two =
      BuildPageConditions({{"A.NAME", "NEW_NAME", true}, {"A.ID", "NEW_ID", true}});
  EXPECT_EQ(two.After, "(((A.ID>?NEW_ID) and (A.NAME=?NEW_NAME)) or (A.NAME>?NEW_NAME))");
  EXPECT_EQ(two.Before, "(((A.ID<?NEW_ID) and (A.NAME=?NEW_NAME)) or (A.NAME<?NEW_NAME))");
  TPageConditions desc = BuildPageConditions({{"NMR", "NEW_NMR", false}});
  EXPECT_EQ(desc.After, "(NMR<?NEW_NMR)");
  EXPECT_EQ(desc.Before, "(NMR>?NEW_NMR)");
  // A name with lower-case letters must be quoted to keep its case, and the prefix goes inside the
  // quotes.
  EXPECT_EQ(PageParamName("NEW_", "Name"), "\"NEW_Name\"");
}

}  // namespace
