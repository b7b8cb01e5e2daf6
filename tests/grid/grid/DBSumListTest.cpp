// Footer sums: the engine's values against a fresh walk of the dataset
// after every kind of change, on the ledger's book through the program's
// buffered dataset and on an in-memory table; the handlers it hooks and
// gives back.
#include <gtest/gtest.h>

#include <functional>

#include "db/dataset/pTRMDataSet.h"
#include "grid/editors/MemTableDataSet.h"
#include "grid/grid/DBSumList.h"
#include "platform/data/DataLinks.h"
#include "platform/runtime/SysUtils.h"
#include "tests/support/LedgerDatabase.h"

namespace {

// One footer sum to configure: the operation and the field it works on. An empty FieldName is
// meant for goCount, which then counts rows instead of filled values.
struct TSumCase {
  TGroupOperation Operation;
  const char* FieldName;
};

// The order matters. FreshWalk and EngineValues both return their values in this order, and the
// test of the book reads index 2, the plain row count, to make sure there are rows at all.
const TSumCase kSums[] = {
    {goSum, "SUMMA"}, {goAvg, "SUMMA"}, {goCount, ""}, {goCount, "SUMMA"}, {goSum, "STS"}};

// Adds the sums of kSums in their order, so that item i of the collection can be compared with
// entry i of a fresh walk. The additions and their settings go into one update of the collection.
void AddSums(TDBSumListProducer& engine) {
  engine.SumCollection()->BeginUpdate();
  for (const TSumCase& c : kSums) {
    TDBSum* sum = engine.SumCollection()->Add();
    sum->SetGroupOperation(c.Operation);
    sum->SetFieldName(c.FieldName);
  }
  engine.SumCollection()->EndUpdate();
}

// The sums computed afresh, row by row, in the engine's units.
std::vector<Int64> FreshWalk(TDataSet* ds) {
  std::vector<Int64> values;
  TBookmark mark = ds->Bookmark();
  ds->DisableControls();
  for (const TSumCase& c : kSums) {
    Int64 total = 0;
    Int64 count = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      // Without a field name the pointer stays null and the row counts as not empty, so a count
      // without a field takes in every row.
      TField* field = *c.FieldName ? ds->FieldByName(c.FieldName) : nullptr;
      bool empty = field && field->IsNull();
      Int64 value = field && !empty ? std::llround(field->AsFloat() * 10000) : 0;
      // A counted row adds 10000, which is 1 in Currency units: three rows give 30000. An empty
      // value adds nothing to either kind of total.
      total += c.Operation == goCount ? (empty ? 0 : 10000) : value;
      count += empty ? 0 : 1;
    }
    // The average divides by the filled values only. For 10, empty and 20 the total is 300000 and
    // the count 2, which gives 150000, that is 15. With no filled value it is 0 instead of a
    // division by zero.
    values.push_back(c.Operation != goAvg ? total
                     : count == 0         ? 0
                                          : std::llround(static_cast<double>(total) / count));
  }
  // An empty mark means there was no row to return to, so the jump is skipped.
  if (!mark.empty())
    ds->GotoBookmark(mark);
  ds->EnableControls();
  return values;
}

std::vector<Int64> EngineValues(const TDBSumListProducer& engine) {
  std::vector<Int64> values;
  // Val is the raw integer inside the Currency, so no rounding comes between the engine's value
  // and the fresh one.
  for (Integer i = 0; i < engine.SumCollection()->Count(); ++i)
    values.push_back(engine.SumCollection()->Items(i)->SumValue.Val);
  return values;
}

// One database serves the whole suite, while every test connects anew. TearDown rolls the writes
// back before it disconnects, so a test finds none of the rows an earlier one posted.
class LedgerSumTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ledger = new LedgerDatabase; }
  static void TearDownTestSuite() {
    delete ledger;
    ledger = nullptr;
  }
  void SetUp() override { ledger->Connect(); }
  void TearDown() override {
    ledger->RollBackWrites();
    ledger->Disconnect();
  }

  // Reading and updating share the write transaction, so the dataset sees its own uncommitted
  // posts when it is read again, and RollBackWrites undoes them all.
  std::unique_ptr<TpTRMDataSet> MakeDataSet(const AnsiString& name, const AnsiString& select) {
    auto ds = std::make_unique<TpTRMDataSet>();
    ds->SetName(name);
    ds->SetDatabase(ledger->Database());
    ds->SetTransaction(ledger->WriteTransaction());
    ds->SetUpdateTransaction(ledger->WriteTransaction());
    ds->SelectSQL()->SetText(select);
    return ds;
  }

  static LedgerDatabase* ledger;
};

LedgerDatabase* LedgerSumTest::ledger = nullptr;

}  // namespace

// A master and detail pair: the book's :NMR parameter comes from the current year, so scrolling
// the years replaces the book's rows. The steps run in order on one dataset, each starting from
// the state the last one left, and after each the engine must equal a fresh walk.
TEST_F(LedgerSumTest, SumsFollowTheBookThroughEveryChange) {
  auto years = MakeDataSet("years", "select NMR, GOD from S_GOD order by NMR");
  years->Open();
  years->Locate("NMR", 1002, {});
  TDataSource yearSource;
  yearSource.SetDataSet(years.get());
  auto book = MakeDataSet(
      "book",
      "select NMR, GOD_NMR, KLIEN, SUMMA, STS from ORVEK where GOD_NMR = :NMR order by NMR");
  book->InsertSQL()->SetText(
      "insert into ORVEK (NMR, GOD_NMR, KLIEN, SUMMA, STS) values (:NMR, :GOD_NMR, :KLIEN, "
      ":SUMMA, :STS)");
  book->UpdateSQL()->SetText(
      "update ORVEK set KLIEN = :KLIEN, SUMMA = :SUMMA, STS = :STS where NMR = :NMR");
  book->DeleteSQL()->SetText("delete from ORVEK where NMR = :NMR");
  book->RefreshSQL()->SetText("select NMR, GOD_NMR, KLIEN, SUMMA, STS from ORVEK where NMR = :NMR");
  book->SetDataSource(&yearSource);
  book->Open();

  std::vector<std::string> applicationEvents;
  // Set before the engine is bound, so the engine has to call this handler on from its own hook.
  book->AfterPost = [&](TDataSet*) { applicationEvents.push_back("post"); };

  TDBSumListProducer engine;
  AddSums(engine);
  engine.BindDataSet(book.get());
  ASSERT_TRUE(engine.Hooked());
  Integer nextNmr = 9000;
  // Appends an entry to the year the master is on, since the detail query would not show it under
  // another. The number goes up for a cancelled entry as well, so no later insert meets a number
  // already used.
  auto insert = [&](const Variant& summa, bool cancel) {
    book->Append();
    book->FieldByName("NMR")->SetAsInteger(nextNmr++);
    book->FieldByName("GOD_NMR")->SetAsInteger(years->FieldByName("NMR")->AsInteger());
    book->FieldByName("KLIEN")->SetAsString("АЛЬФА"_a);
    book->FieldByName("SUMMA")->SetValue(summa);
    book->FieldByName("STS")->SetAsInteger(1);
    if (cancel)
      book->Cancel();
    else
      book->Post();
  };
  auto edit = [&](const Variant& summa, bool cancel) {
    book->Edit();
    book->FieldByName("SUMMA")->SetValue(summa);
    if (cancel)
      book->Cancel();
    else
      book->Post();
  };
  struct TStep {
    const char* Name;
    std::function<void()> Action;
  };
  const TStep steps[] = {
      {"open", [] {}},
      {"insert", [&] { insert(Variant(1234.56), false); }},
      {"insert empty", [&] { insert(Null(), false); }},
      {"cancel insert", [&] { insert(Variant(99999.0), true); }},
      {"edit empty to value", [&] { edit(Variant(0.01), false); }},
      {"first", [&] { book->First(); }},
      {"edit value to empty", [&] { edit(Null(), false); }},
      {"cancel edit", [&] { edit(Variant(5.0), true); }},
      {"next", [&] { book->Next(); }},
      {"delete", [&] { book->Delete(); }},
      {"filter and scroll",
       [&] {
         // The filter keeps amounts above 3000, and the later edit to 3500.5 therefore leaves its
         // row inside the filter. The scroll in this step and in the one that switches the filter
         // off gives the engine its chance to notice the change.
         book->SetOnFilterRecord([](TDataSet* ds, bool& accept) {
           accept = ds->FieldByName("SUMMA")->AsFloat() > 3000;
         });
         book->SetFiltered(true);
         book->Last();
       }},
      {"edit while filtered", [&] { edit(Variant(3500.5), false); }},
      {"filter off and scroll",
       [&] {
         book->SetFiltered(false);
         book->First();
       }},
      {"master scroll", [&] { years->Locate("NMR", 1001, {}); }},
      {"insert in the other year", [&] { insert(Variant(100.0), false); }},
      {"master scroll back", [&] { years->Locate("NMR", 1002, {}); }},
      {"delete again", [&] { book->Delete(); }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Action();
    std::vector<Int64> expected = FreshWalk(book.get());
    // Guards against an empty comparison: with no rows both sides would be zeros and would agree
    // whatever the engine does.
    EXPECT_GT(expected[2], 0);  // rows to sum over
    EXPECT_EQ(EngineValues(engine), expected);
  }
  // Six steps post: two inserts, the edits to a value and to empty, the edit under the filter, and
  // the insert in the other year. The two cancelled steps must not reach the handler.
  EXPECT_EQ(applicationEvents.size(), 6u);

  book->Close();
  // Closing the dataset sets every sum to zero; the sums themselves stay in the collection.
  EXPECT_EQ(EngineValues(engine), std::vector<Int64>(std::size(kSums), 0));
  engine.BindDataSet(nullptr);
  EXPECT_FALSE(engine.Hooked());
  // Called directly once the engine has let go: the application's own handler must be back in
  // place and run exactly once, which makes seven.
  book->AfterPost(book.get());
  EXPECT_EQ(applicationEvents.size(), 7u);
}

namespace {

// AMOUNT (currency) and NOTE on an in-memory table.
std::unique_ptr<TMemTableXo> MakeAmounts(std::initializer_list<Variant> amounts) {
  auto table = std::make_unique<TMemTableXo>();
  table->SetName("amounts");
  table->FieldDefs()->Add("AMOUNT", ftCurrency);
  table->FieldDefs()->Add("NOTE", ftString, 10);
  table->Open();
  for (const Variant& amount : amounts)
    table->AppendRecord({amount, "x"});
  table->First();
  return table;
}

Currency Curr(double value) {
  return Currency(value);
}

}  // namespace

// The average moves with each change: (10 + 20) / 2 = 15, then 30 in the empty row gives 60 / 3 =
// 20, and deleting that row gives 15 again. A posted empty row raises the row count alone. The
// field is found although its name is given in lower case.
TEST(DBSumListTest, AverageOverEmptyValues) {
  auto table = MakeAmounts({10.0, Null(), 20.0});
  TDBSumListProducer engine;
  TDBSum* avg = engine.SumCollection()->Add();
  avg->SetGroupOperation(goAvg);
  avg->SetFieldName("amount");
  TDBSum* rows = engine.SumCollection()->Add();
  rows->SetGroupOperation(goCount);
  engine.BindDataSet(table.get());
  EXPECT_EQ(avg->SumValue, Curr(15));
  EXPECT_EQ(avg->AvgCount, 2);
  EXPECT_EQ(rows->SumValue, Curr(3));

  table->Next();
  table->Edit();
  table->FieldByName("AMOUNT")->SetAsFloat(30);
  table->Post();
  EXPECT_EQ(avg->SumValue, Curr(20));
  EXPECT_EQ(avg->AvgCount, 3);
  EXPECT_EQ(rows->SumValue, Curr(3));
  table->Delete();
  EXPECT_EQ(avg->SumValue, Curr(15));
  EXPECT_EQ(rows->SumValue, Curr(2));
  table->Append();
  table->Post();
  EXPECT_EQ(avg->SumValue, Curr(15));
  EXPECT_EQ(avg->AvgCount, 2);
  EXPECT_EQ(rows->SumValue, Curr(3));
}

// A value given to a new record before it is posted (a default) is counted
// once the record is posted, as it is for the average.
TEST(DBSumListTest, NewRecordWithValueFromTheStartIsCounted) {
  auto table = MakeAmounts({10.0, Null()});
  TDBSumListProducer engine;
  TDBSum* filled = engine.SumCollection()->Add();
  filled->SetGroupOperation(goCount);
  filled->SetFieldName("AMOUNT");
  TDBSum* avg = engine.SumCollection()->Add();
  avg->SetGroupOperation(goAvg);
  avg->SetFieldName("AMOUNT");
  engine.BindDataSet(table.get());
  EXPECT_EQ(filled->SumValue, Curr(1));
  // The value is there before the user's part of the insert begins, so the engine cannot rely on
  // seeing it change from empty to filled. With 10 already counted, the average becomes (10 + 20)
  // / 2 = 15 over two values.
  table->OnNewRecord = [](TDataSet* dataSet) { dataSet->FieldByName("AMOUNT")->SetAsFloat(20); };
  table->Append();
  table->Post();
  EXPECT_EQ(avg->AvgCount, 2);
  EXPECT_EQ(avg->SumValue, Curr(15));
  EXPECT_EQ(filled->SumValue, Curr(2));
}

TEST(DBSumListTest, FilterChangeIsCaughtAtTheNextScroll) {
  auto table = MakeAmounts({1.0, 2.0, 3.0, 4.0});
  TDBSumListProducer engine;
  TDBSum* sum = engine.SumCollection()->Add();
  sum->SetFieldName("AMOUNT");
  std::vector<std::string> events;
  engine.OnRecalcAll = [&](TObject*) { events.push_back("recalc"); };
  engine.OnAfterRecalcAll = [&](TObject*) { events.push_back("after"); };
  engine.BindDataSet(table.get());
  EXPECT_EQ(sum->SumValue, Curr(10));
  table->SetFiltered(true);  // goes to the first row: a scroll
  // The first pair comes from binding the dataset, the second from the scroll that SetFiltered
  // causes.
  EXPECT_EQ(events, (std::vector<std::string>{"recalc", "after", "recalc", "after"}));
  events.clear();
  table->SetFilter("AMOUNT > 2");
  // Changing the filter's text alone recalculates nothing. The next scroll finds it changed and
  // recalculates once, and the scroll after that finds nothing new.
  EXPECT_TRUE(events.empty());
  table->Next();
  EXPECT_EQ(events, (std::vector<std::string>{"recalc", "after"}));
  table->Next();
  EXPECT_EQ(events.size(), 2u);

  // With ExternalRecalc the application computes; no "after".
  events.clear();
  engine.OnRecalcAll = [&](TObject*) {
    events.push_back("recalc");
    sum->SumValue = Curr(42);
  };
  // Switching the option on recalculates at once, through the handler just set; the 42 it stores
  // must not be overwritten by the engine's own sum.
  engine.SetExternalRecalc(true);
  EXPECT_EQ(sum->SumValue, Curr(42));
  EXPECT_EQ(events, std::vector<std::string>{"recalc"});
}

TEST(DBSumListTest, MissingFieldRaisesAndStillReportsTheChange) {
  auto table = MakeAmounts({1.0});
  TDBSumListProducer engine;
  engine.BindDataSet(table.get());
  Integer changes = 0;
  engine.SumListChanged = [&](TObject*) { ++changes; };
  try {
    // The dataset is already bound, so naming the field recalculates immediately and the error
    // leaves through SetFieldName.
    engine.SumCollection()->Add()->SetFieldName("NOPE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "amounts: Field 'NOPE' not found");
  }
  // At least one, since adding the item may report a change of its own. The next check makes sure
  // the exception did not leave the dataset's controls disabled.
  EXPECT_GE(changes, 1);
  EXPECT_FALSE(table->ControlsDisabled());
}

// Two engines hook the same dataset, one on top of the other, and are destroyed in both orders.
// The one that stays must go on counting, and the application's handler must run once per event
// throughout.
TEST(DBSumListTest, EnginesGiveHandlersBackInAnyOrder) {
  auto table = MakeAmounts({1.0, 2.0});
  for (bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst);
    std::vector<std::string> calls;
    table->AfterEdit = [&](TDataSet*) { calls.push_back("application"); };
    auto first = std::make_unique<TDBSumListProducer>();
    auto second = std::make_unique<TDBSumListProducer>();
    for (auto* engine : {first.get(), second.get()}) {
      engine->SumCollection()->Add()->SetFieldName("AMOUNT");
      engine->BindDataSet(table.get());
    }
    table->Edit();
    table->Cancel();
    EXPECT_EQ(calls, std::vector<std::string>{"application"});
    (firstGoesFirst ? first : second).reset();
    table->Edit();
    table->FieldByName("AMOUNT")->SetAsFloat(5);
    table->Post();
    TDBSumListProducer* left = first ? first.get() : second.get();
    // The edit turned 1 and 2 into 5 and 2, so the remaining engine must show 7 even though its
    // neighbour in the chain is gone.
    EXPECT_EQ(left->SumCollection()->Items(0)->SumValue, Curr(7));
    (firstGoesFirst ? second : first).reset();
    // Nothing of the engines is left on the dataset.
    calls.clear();
    table->Edit();
    table->Cancel();
    EXPECT_EQ(calls, std::vector<std::string>{"application"});
    // The application never set these two, so they must be empty again.
    EXPECT_FALSE(table->AfterPost);
    EXPECT_FALSE(table->BeforeDelete);
    // Puts the first amount back to 1, since the second round uses the same table and expects 7
    // again.
    table->Edit();
    table->FieldByName("AMOUNT")->SetAsFloat(1);
    table->Post();
  }
}

TEST(DBSumListTest, VirtualRecordNumbersFollowInsertsAndDeletes) {
  auto table = MakeAmounts({1.0, 2.0, 3.0});
  table->SetCachedUpdates(true);  // not sequenced
  TDBSumListProducer engine;
  engine.BindDataSet(table.get());
  engine.SetVirtualRecords(true);
  EXPECT_FALSE(table->IsSequenced());
  EXPECT_EQ(engine.GetVirtualRecordCount(), 3);
  table->Next();
  EXPECT_EQ(engine.GetVirtualRecNo(), 2);
  // Inserts before row 2, giving 1, 1.5, 2, 3: the new row takes number 2 and the last one becomes
  // number 4.
  table->Insert();
  table->FieldByName("AMOUNT")->SetAsFloat(1.5);
  table->Post();
  EXPECT_EQ(engine.GetVirtualRecordCount(), 4);
  EXPECT_EQ(engine.GetVirtualRecNo(), 2);
  table->Last();
  EXPECT_EQ(engine.GetVirtualRecNo(), 4);
  table->Delete();
  EXPECT_EQ(engine.GetVirtualRecordCount(), 3);
  engine.SetVirtualRecNo(1);
  EXPECT_EQ(table->FieldByName("AMOUNT")->AsFloat(), 1.0);
  EXPECT_TRUE(engine.IsVirtualSequenced());
}

// A row deleted in the middle of its edit takes out what the sums held for it,
// not its unposted values.
TEST(DBSumListTest, ARowDeletedWhileEditedTakesOutWhatTheSumsHeld) {
  auto table = MakeAmounts({10.0, 20.0, Null()});
  TDBSumListProducer engine;
  TDBSum* sum = engine.SumCollection()->Add();
  sum->SetFieldName("AMOUNT");
  TDBSum* avg = engine.SumCollection()->Add();
  avg->SetGroupOperation(goAvg);
  avg->SetFieldName("AMOUNT");
  TDBSum* filled = engine.SumCollection()->Add();
  filled->SetGroupOperation(goCount);
  filled->SetFieldName("AMOUNT");
  engine.BindDataSet(table.get());
  ASSERT_EQ(sum->SumValue, Curr(30));

  table->Next();
  table->Edit();
  table->FieldByName("AMOUNT")->SetAsFloat(100);
  table->Delete();
  // What goes out is the 20 the sums held: 30 - 20 = 10. Taking out the unposted 100 would give
  // -70.
  EXPECT_EQ(sum->SumValue, Curr(10));
  EXPECT_EQ(avg->SumValue, Curr(10));
  EXPECT_EQ(avg->AvgCount, 1);
  EXPECT_EQ(filled->SumValue, Curr(1));

  // The empty row, given a value and deleted unposted, counted nowhere.
  table->Last();
  table->Edit();
  table->FieldByName("AMOUNT")->SetAsFloat(5);
  table->Delete();
  // Nothing was held for this row, so nothing may go out. Using the unposted 5 would leave a sum
  // of 5 and a count of 0.
  EXPECT_EQ(sum->SumValue, Curr(10));
  EXPECT_EQ(avg->AvgCount, 1);
  EXPECT_EQ(filled->SumValue, Curr(1));
}
