// The extended dataset's records as a programmer of the library meets them:
// a record copied while another is being edited or hidden by a filter,
// visible record numbers kept right as the filter and the records change,
// containers hearing every step in order, and cached updates committed at
// each post under AutoCommit.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/TableInfo.h"
#include "db/dataset/pTRMDataSet.h"
#include "tests/db/dataset/RepositoryFixture.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Runs a TpTRMDataSet against a database built once for the suite from this script, with a fresh
// connection, transaction and dataset for each test. A test sets its statements, options and
// handlers, opens through OpenWith, and often walks the result with Ids, which shows what the
// filter lets through. What a test posts is undone by the rollback in TearDown, so later tests
// find the same rows; the AutoCommit test has to delete its committed row itself. R mixes set and
// null values, CHILD refers to record 3 so that the server refuses its delete, and MANY holds 300
// rows for counts taken before everything is fetched.
const char* kRecordsSchema =
    "create table R (ID integer not null primary key, NAME varchar(20), FLAG boolean,\n"
    "  NOTE blob sub_type text, DATA blob sub_type 0, N numeric(15,2));\n"
    "insert into R values (1, 'One', true, 'note 1', 'data 1', 1.5);\n"
    "insert into R values (2, 'Two', false, null, null, null);\n"
    "insert into R values (3, 'Three', null, 'note 3', 'data 3', 3.5);\n"
    "insert into R values (4, 'Four', true, 'note 4', null, 4.5);\n"
    "insert into R values (5, 'Five', false, 'note 5', 'data 5', 5.5);\n"
    "commit;\n"
    "create table CHILD (ID integer not null references R (ID));\n"
    "insert into CHILD values (3);\n"
    "create table MANY (ID integer not null primary key);\n"
    "set term ^;\n"
    "execute block as declare i integer = 1; begin\n"
    "  while (i <= 300) do begin insert into MANY values (:i); i = i + 1; end end^\n"
    "set term ;^\n";

class ExtDataSetRecordsTest : public testing::Test {
 protected:
  // The database is created once because its rows outlast the tests. The returned name is kept in
  // a static so that a test can open a second connection to the same database.
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("records.fdb", kRecordsSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  // The order matters: the transaction starts on a database that is already connected, and the
  // dataset is given both by raw pointer, so they have to outlive it.
  void SetUp() override {
    db = std::make_unique<TpTRMDatabase>();
    db->SetName("db");
    OpenTestConnection(*db, file);
    tr = std::make_unique<TTRMTransaction>();
    tr->SetDefaultDatabase(db.get());
    tr->StartTransaction();
    ds = std::make_unique<TpTRMDataSet>();
    ds->SetName("ds");
    ds->SetDatabase(db.get());
    ds->SetTransaction(tr.get());
  }

  void TearDown() override {
    // The dataset goes first, while the transaction and the database it points to still exist.
    ds.reset();
    if (tr->Active())
      tr->RollBack();
    tr.reset();
    db.reset();
    // The table information collection is not a member of the fixture, so it is emptied here to
    // let the next test start without entries gathered by this one.
    TableInfoCollect().Clear();
  }

  void OpenWith(const AnsiString& sql) {
    ds->SelectSQL()->SetText(sql);
    ds->Open();
  }

  // The ids of the records the dataset shows, in order.
  std::vector<Integer> Ids() {
    // The walk moves the current record and leaves the dataset at its end, so a caller that needs
    // a certain record afterwards has to move to it again.
    std::vector<Integer> ids;
    for (ds->First(); !ds->Eof(); ds->Next())
      ids.push_back(ds->FieldByName("ID")->AsInteger());
    return ids;
  }

  static TestDatabase* files;
  static std::string file;
  std::unique_ptr<TpTRMDatabase> db;
  std::unique_ptr<TTRMTransaction> tr;
  std::unique_ptr<TpTRMDataSet> ds;
};

TestDatabase* ExtDataSetRecordsTest::files = nullptr;
std::string ExtDataSetRecordsTest::file;

// The three records between them give FLAG as true, false and null, and NOTE, DATA and N both set
// and null, so a null carried over as an empty value or as zero is noticed.
TEST_F(ExtDataSetRecordsTest, CopyTakesEveryKindOfValue) {
  ds->InsertSQL()->SetText("insert into R values (:ID, :NAME, :FLAG, :NOTE, :DATA, :N)");
  OpenWith("select * from R order by ID");
  for (Integer id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    ds->Locate("ID", id, {});
    // The values are read before the copy, because afterwards the same field objects show the new
    // record.
    const AnsiString name = ds->FieldByName("NAME")->AsString();
    const Variant flag = ds->FieldByName("FLAG")->AsVariant();
    const AnsiString note = ds->FieldByName("NOTE")->AsString();
    const AnsiString data = ds->FieldByName("DATA")->AsString();
    const Variant n = ds->FieldByName("N")->AsVariant();
    // The list names the fields to leave out: ID comes out null in the new record, which needs a
    // key of its own.
    ds->CopyCurrentRecord({AnsiString("ID")});
    ASSERT_EQ(ds->State(), dsInsert);
    EXPECT_TRUE(ds->FieldByName("ID")->IsNull());
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), name);
    // Nullness is compared apart from the value, so that the false of record 2 and the null of
    // record 3 are told apart. The Boolean itself is read just when there is one.
    EXPECT_EQ(ds->FieldByName("FLAG")->IsNull(), VarIsNull(flag));
    if (!VarIsNull(flag))
      EXPECT_EQ(ds->FieldByName("FLAG")->AsBoolean(), bool(flag));
    EXPECT_EQ(ds->FieldByName("NOTE")->AsString(), note);
    EXPECT_EQ(ds->FieldByName("DATA")->AsString(), data);
    EXPECT_EQ(ds->FieldByName("N")->IsNull(), VarIsNull(n));
    // Dropping the copy puts the dataset back to browsing before the next round moves to another
    // record.
    ds->Cancel();
  }
}

TEST_F(ExtDataSetRecordsTest, CopyOfTheRecordBeingEditedTakesTheEditedValues) {
  ds->UpdateSQL()->SetText("update R set NAME = :NAME where ID = :OLD_ID");
  ds->InsertSQL()->SetText("insert into R (ID, NAME) values (:ID, :NAME)");
  OpenWith("select ID, NAME from R order by ID");
  ds->Locate("ID", 2, {});
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Changed");
  // The edit has not been posted by the test at this point, so a copy made from the values fetched
  // from the server would give 'Two' here.
  ds->CopyCurrentRecord({AnsiString("ID")});
  ASSERT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Changed");
  ds->Cancel();
}

TEST_F(ExtDataSetRecordsTest, CopyOfTheCurrentRecordUnderAFilter) {
  ds->SetOptions(ds->Options() + TpTRMDsOptions{poVisibleRecno});
  ds->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
    // The odd ids 1, 3 and 5 stay visible. Record 5 then has the visible number 3 but the fifth
    // place among the fetched records, so a copy that mixed up the two numberings would bring
    // 'Three' and not 'Five'.
    accept = dataSet->FieldByName("ID")->AsInteger() % 2 == 1;
  });
  ds->SetFiltered(true);
  ds->InsertSQL()->SetText("insert into R (ID, NAME) values (:ID, :NAME)");
  OpenWith("select ID, NAME from R order by ID");
  ds->Last();
  ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), 5);
  ds->CopyCurrentRecord({AnsiString("ID")});
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Five");
  ds->Cancel();
}

TEST_F(ExtDataSetRecordsTest, VisibleNumbersBeforeEveryRecordWasSeen) {
  ds->SetOptions(ds->Options() + TpTRMDsOptions{poVisibleRecno});
  ds->SetFilterText("ID > 100");
  ds->SetFiltered(true);
  OpenWith("select ID from MANY order by ID");
  // The number is asked for right after the open, without a FetchAll. Ids 101 to 300 pass the
  // filter, so visible number 10 is id 110, and the count is 300 - 100 = 200.
  ds->SetRecNo(10);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 110);
  EXPECT_EQ(ds->RecNo(), 10);
  EXPECT_EQ(ds->RecordCount(), 200);
}

TEST_F(ExtDataSetRecordsTest, VisibleCountFollowsTheFilterAndTheRecords) {
  ds->SetOptions(ds->Options() + TpTRMDsOptions{poVisibleRecno});
  ds->DeleteSQL()->SetText("delete from R where ID = :OLD_ID");
  ds->UpdateSQL()->SetText("update R set NAME = :NAME where ID = :OLD_ID");
  ds->SetFilterText("ID <> 2");
  ds->SetFiltered(true);
  OpenWith("select ID, NAME from R order by ID");
  ds->FetchAll();
  EXPECT_EQ(ds->RecordCount(), 4);
  // The text is replaced while the filter is on. The count of 4, for ids 1, 3, 4 and 5, must not
  // survive the change: ids 3, 4 and 5 now pass and it becomes 3.
  ds->SetFilterText("ID > 2");
  EXPECT_EQ(Ids(), (std::vector<Integer>{3, 4, 5}));
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Last();
  EXPECT_EQ(ds->RecNo(), 3);
  // Removes id 5, the last visible record, which no row of CHILD refers to. The visible numbers
  // close up, so the last record is now id 4 with number 2.
  ds->Delete();
  EXPECT_EQ(Ids(), (std::vector<Integer>{3, 4}));
  EXPECT_EQ(ds->RecordCount(), 2);
  ds->Last();
  EXPECT_EQ(ds->RecNo(), 2);
}

TEST_F(ExtDataSetRecordsTest, ContainersHearEveryStepInOrder) {
  TDataSetsContainer container;
  std::vector<AnsiString> heard;
  // The names are looked up by the numeric value of the event, so their order has to follow that
  // of TKindDataSetEvent.
  const char* names[] = {"BeforeOpen",   "AfterOpen",   "BeforeClose",   "AfterClose",
                         "BeforeInsert", "AfterInsert", "BeforeEdit",    "AfterEdit",
                         "BeforePost",   "AfterPost",   "BeforeCancel",  "AfterCancel",
                         "BeforeDelete", "AfterDelete", "BeforeScroll",  "AfterScroll",
                         "NewRecord",    "CalcFields",  "BeforeRefresh", "AfterRefresh"};
  container.OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent event) {
    // The prefix tells what the container heard from what the dataset's own handlers heard, as
    // both write to one list to show their order.
    heard.push_back(AnsiString("c:") + names[static_cast<int>(event)]);
  };
  container.OnDataSetError = [&](TDataSet*, TKindDataSetError event, EDatabaseError*,
                                 TDataAction&) {
    heard.push_back("c:error" + IntToStr(static_cast<int>(event)));
  };
  ds->SetContainer(&container);
  ds->BeforeOpen = [&](TDataSet*) { heard.push_back("BeforeOpen"); };
  ds->AfterOpen = [&](TDataSet*) { heard.push_back("AfterOpen"); };
  ds->BeforePost = [&](TDataSet*) { heard.push_back("BeforePost"); };
  ds->AfterPost = [&](TDataSet*) { heard.push_back("AfterPost"); };
  ds->BeforeDelete = [&](TDataSet*) { heard.push_back("BeforeDelete"); };
  ds->AfterDelete = [&](TDataSet*) { heard.push_back("AfterDelete"); };
  ds->BeforeClose = [&](TDataSet*) { heard.push_back("BeforeClose"); };
  ds->AfterClose = [&](TDataSet*) { heard.push_back("AfterClose"); };
  // The answer daAbort makes the failed post end in EAbort, which the test expects below, and not
  // in the server's error.
  ds->OnPostError = [&](TDataSet*, EDatabaseError*, TDataAction& action) {
    heard.push_back("PostError");
    action = daAbort;
  };
  ds->InsertSQL()->SetText("insert into R (ID, NAME) values (:ID, :NAME)");
  ds->DeleteSQL()->SetText("delete from R where ID = :OLD_ID");
  OpenWith("select ID, NAME from R order by ID");
  // For each step the container is told before the dataset's own handler. The scroll shows up from
  // the container alone, because the dataset has no scroll handler here.
  EXPECT_EQ(heard, (std::vector<AnsiString>{"c:BeforeOpen", "BeforeOpen", "c:AfterOpen",
                                            "AfterOpen", "c:AfterScroll"}));
  heard.clear();
  // A refused post: the key is taken.
  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(1);
  EXPECT_THROW(ds->Post(), EAbort);
  // The list ends with the error: neither the container nor the dataset is told AfterPost for a
  // post that failed. Again the container hears of the error before OnPostError does.
  EXPECT_EQ(heard, (std::vector<AnsiString>{"c:BeforeInsert", "c:BeforeScroll", "c:NewRecord",
                                            "c:AfterInsert", "c:AfterScroll", "c:BeforePost",
                                            "BeforePost", "c:error1", "PostError"}));
  heard.clear();
  ds->Cancel();
  // A refused delete: another table refers to the record.
  ds->OnDeleteError = [&](TDataSet*, EDatabaseError*, TDataAction& action) {
    heard.push_back("DeleteError");
    action = daAbort;
  };
  // CHILD holds a row with ID 3, so the foreign key makes the server refuse this delete. The list
  // is cleared after the move, since Cancel and Locate may add events of their own.
  ds->Locate("ID", 3, {});
  heard.clear();
  EXPECT_THROW(ds->Delete(), EAbort);
  // The scroll is announced before the server is asked, so it is heard even though the record
  // stays; AfterDelete is missing.
  EXPECT_EQ(heard, (std::vector<AnsiString>{"c:BeforeDelete", "BeforeDelete", "c:BeforeScroll",
                                            "c:error2", "DeleteError"}));
  // A dataset that goes while open tells its container nothing more.
  heard.clear();
  // The dataset is still open and has handlers for BeforeClose and AfterClose, yet the list stays
  // empty. It also takes itself out of the container, and TearDown then resets a pointer that is
  // already null.
  ds.reset();
  EXPECT_EQ(heard, std::vector<AnsiString>{});
  EXPECT_TRUE(container.DataSets().empty());
}

TEST_F(ExtDataSetRecordsTest, AContainerThatGoesFirstIsForgotten) {
  auto container = std::make_unique<TDataSetsContainer>();
  Integer heard = 0;
  container->OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent) { ++heard; };
  ds->SetContainer(container.get());
  OpenWith("select ID from R order by ID");
  EXPECT_GT(heard, 0);
  // The container dies while attached to an open dataset, which must drop its pointer. Next and
  // Close below would otherwise report their events to an object that no longer exists.
  container.reset();
  EXPECT_EQ(ds->Container(), nullptr);
  ds->Next();
  ds->Close();
}

TEST_F(ExtDataSetRecordsTest, CachedUpdatesAreCommittedAtEachPostUnderAutoCommit) {
  ds->SetCachedUpdates(true);
  ds->AutoCommit = true;
  ds->InsertSQL()->SetText("insert into R (ID, NAME) values (:ID, :NAME)");
  OpenWith("select ID, NAME from R order by ID");
  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(50);
  ds->FieldByName("NAME")->SetAsString("Fifty");
  ds->Post();
  // A second connection sees nothing uncommitted, so a count of 1 proves that Post also committed.
  // Its transaction starts after the post, because a snapshot taken earlier would miss the row.
  // The locals are destroyed in reverse order: query, transaction, database.
  TpTRMDatabase other;
  OpenTestConnection(other, file);
  TTRMTransaction otherTr;
  otherTr.SetDefaultDatabase(&other);
  otherTr.StartTransaction();
  TTRMQuery query;
  query.SetDatabase(&other);
  query.SetTransaction(&otherTr);
  query.SetSQLText("select count(*) from R where ID = 50");
  query.ExecQuery();
  EXPECT_EQ(query.Fields(0)->AsInteger(), 1);
  query.Close();
  otherTr.Commit();
  // The row is committed, so the rollback in TearDown cannot remove it. It is deleted for good
  // here to leave R with its five rows.
  RunCommitted(db.get(), {"delete from R where ID = 50"});
}

}  // namespace

namespace {

// The comparisons of names ascending and descending, as a container gives
// them; "none" leaves the comparison to others.
TOnCompareFieldValues NameOrder(int direction) {
  // The sign of the usual comparison is turned by the direction: for 'Five' and 'Four' it is -1,
  // and direction -1 makes it 1, which puts 'Five' after 'Four'. With direction 0 the result is 0
  // and compared is false.
  return [direction](TField*, const Variant& a, const Variant& b, bool& compared) {
    compared = direction != 0;
    const AnsiString x = static_cast<AnsiString>(a);
    const AnsiString y = static_cast<AnsiString>(b);
    return direction * (x < y ? -1 : x > y ? 1 : 0);
  };
}

TEST_F(ExtDataSetRecordsTest, ContainersCompareValuesTheOwnOneLast) {
  TDataSetsContainer global;
  TDataSetsContainer own;
  global.SetIsGlobalContainer(true);
  // Takes the global mark off again however the test is left. It is declared after the container
  // and so is destroyed before it.
  struct TGlobalOff {
    TDataSetsContainer& Global;
    ~TGlobalOff() { Global.SetIsGlobalContainer(false); }
  } off{global};
  global.OnCompareFieldValues = NameOrder(-1);
  ds->SetContainer(&own);
  OpenWith("select ID, NAME from R order by ID");
  auto sortedNames = [&] {
    // The sort is asked for ascending each time, so a descending result can come only from a
    // handler that turned the comparison round.
    ds->SortCachedRecords({"NAME"}, {true});
    std::vector<AnsiString> names;
    for (ds->First(); !ds->Eof(); ds->Next())
      names.push_back(ds->FieldByName("NAME")->AsString());
    return names;
  };
  const std::vector<AnsiString> ascending{"Five", "Four", "One", "Three", "Two"};
  const std::vector<AnsiString> descending(ascending.rbegin(), ascending.rend());
  EXPECT_EQ(sortedNames(), descending);
  // The dataset's own container now overrules the global one. With direction 0 below it leaves the
  // values uncompared, and the descending order of the global container holds again.
  own.OnCompareFieldValues = NameOrder(1);
  EXPECT_EQ(sortedNames(), ascending);
  own.OnCompareFieldValues = NameOrder(0);
  EXPECT_EQ(sortedNames(), descending);
}

TEST_F(ExtDataSetRecordsTest, VisibleNumbersAfterAnInsertedRecord) {
  ds->SetOptions(ds->Options() + TpTRMDsOptions{poVisibleRecno});
  ds->SetOnFilterRecord([](TDataSet* dataSet, bool& accept) {
    Integer id = dataSet->FieldByName("ID")->AsInteger();
    accept = id != 2 && id != 4;
  });
  ds->SetFiltered(true);
  ds->InsertSQL()->SetText("insert into R (ID, NAME) values (:ID, :NAME)");
  OpenWith("select ID, NAME from R order by ID");
  ds->FetchAll();
  ds->First();
  // The new record goes in before id 1, the current one, and passes the filter. With ids 2 and 4
  // hidden the visible order is 60, 1, 3, 5, so id 3 moves from number 2 to number 3.
  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(60);
  ds->Post();
  EXPECT_EQ(Ids(), (std::vector<Integer>{60, 1, 3, 5}));
  EXPECT_EQ(ds->RecordCount(), 4);
  ds->Last();
  EXPECT_EQ(ds->RecNo(), 4);
  ds->SetRecNo(3);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
}

}  // namespace

namespace {

// A filter handler that raises leaves the dataset browsing, its records
// as they were.
TEST_F(ExtDataSetRecordsTest, ARaisingFilterLeavesTheStateAsItWas) {
  ds->SetOptions(ds->Options() + TpTRMDsOptions{poVisibleRecno});
  bool raise = false;
  ds->SetOnFilterRecord([&](TDataSet* dataSet, bool& accept) {
    if (raise && dataSet->FieldByName("ID")->AsInteger() == 3)
      throw Exception("filter refused");
    accept = true;
  });
  ds->SetFiltered(true);
  OpenWith("select ID, NAME from R order by ID");
  // The handler is harmless during the open and raises from here on. The walk gets past ids 1 and
  // 2 and fails on reaching 3, so the current record must still be 2.
  raise = true;
  EXPECT_THROW(Ids(), Exception);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  raise = false;
  // Record 3 has to come back once the handler accepts it: the failed walk must not have marked it
  // as hidden.
  EXPECT_EQ(Ids(), (std::vector<Integer>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ds->RecordCount(), 5);
}

}  // namespace

namespace {

// With the server's count asked at the open, the record count is the
// server's before the rows are fetched, less the records deleted since.
TEST_F(ExtDataSetRecordsTest, RecordCountFromTheServerLessTheDeleted) {
  TpPrepareOptions options = ds->PrepareOptions();
  options.Include(psAskRecordCount);
  ds->SetPrepareOptions(options);
  ds->DeleteSQL()->SetText("delete from MANY where ID = :OLD_ID");
  OpenWith("select ID from MANY order by ID");
  EXPECT_EQ(ds->RecordCount(), 300);
  EXPECT_TRUE(ds->IsSequenced());
  // Deletes the first record, where the open left the dataset. The rest has not been fetched by
  // the test, so 299 is the server's 300 less one.
  ds->Delete();
  EXPECT_EQ(ds->RecordCount(), 299);
}

}  // namespace

namespace {

// While inserting, the current record and the number after the cached
// ones are the record being inserted: copying them keeps what was typed;
// a cached record's values are copied into it.
TEST_F(ExtDataSetRecordsTest, CopyWhileInsertingKeepsWhatWasTyped) {
  ds->InsertSQL()->SetText("insert into R (ID, NAME) values (:ID, :NAME)");
  OpenWith("select ID, NAME from R order by ID");
  // With all five records cached, number 6 below is the one after the last and means the record
  // being inserted.
  ds->FetchAll();
  ds->Last();
  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(70);
  ds->FieldByName("NAME")->SetAsString("Typed");
  ds->CopyCurrentRecord({AnsiString("ID")});
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Typed");
  ds->CopyRecord(6, {AnsiString("ID")});
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Typed");
  // Takes NAME from the second cached record, while ID, being on the list, keeps the typed 70. The
  // list protects a field here; in a copy made while browsing it leaves the field null.
  ds->CopyRecord(2, {AnsiString("ID")});
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Two");
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 70);
  ds->Cancel();
}

}  // namespace
