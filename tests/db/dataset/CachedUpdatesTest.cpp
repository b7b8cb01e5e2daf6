// Record locking, the server record count and applying cached updates, with
// two real connections to one embedded database: what one connection has
// locked or written is checked from the other.
#include <gtest/gtest.h>

#include <memory>

#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/TableInfo.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/FormatSettings.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Three hundred goods; renaming one to FAIL or deleting the one named KEEP
// (280) is refused by the server.
const char* kItemsSchema =
    "create table ITEMS (ID integer not null primary key, NAME varchar(30),\n"
    "  SUMMA numeric(15,2), D date);\n"
    "create exception E_REFUSED 'refused';\n"
    "set term ^;\n"
    "create trigger ITEMS_BU for ITEMS before update as\n"
    "begin\n"
    "  if (new.NAME = 'FAIL') then exception E_REFUSED;\n"
    "end^\n"
    "create trigger ITEMS_BD for ITEMS before delete as\n"
    "begin\n"
    "  if (old.NAME = 'KEEP') then exception E_REFUSED;\n"
    "end^\n"
    "execute block as\n"
    "  declare n integer = 1;\n"
    "begin\n"
    "  while (n <= 300) do\n"
    "  begin\n"
    "    insert into ITEMS values (:n, 'N' || :n, :n + 0.5, '2024-01-05');\n"
    "    n = n + 1;\n"
    "  end\n"
    "  update ITEMS set NAME = 'KEEP' where ID = 280;\n"
    "end^\n"
    "set term ;^\n";

// One user of the database: a connection with a read and a write
// transaction (read committed, no wait, as the program's are) and a
// dataset over ITEMS whose statements are generated.
struct TUser {
  explicit TUser(const std::string& file) {
    OpenTestConnection(database, file);
    StartProgramTransactions(database, reader, writer);
    items.SetName("items");
    items.SetDatabase(&database);
    items.SetTransaction(&reader);
    items.SetUpdateTransaction(&writer);
    items.AutoUpdateOptions()->SetUpdateTableName("ITEMS");
    items.AutoUpdateOptions()->SetKeyFields("ID");
    items.AutoUpdateOptions()->AutoReWriteSqls = true;
    items.SelectSQL()->SetText("select ID, NAME, SUMMA, D from ITEMS order by ID");
  }
  ~TUser() {
    items.Close();
    for (TTRMTransaction* transaction : {&writer, &reader})
      if (transaction->Active())
        transaction->RollBack();
  }

  // A value read through the write transaction (what this user has written).
  AnsiString Sees(const AnsiString& sql) {
    if (!writer.Active())
      writer.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&writer);
    query.SetSQLText(sql);
    query.ExecQuery();
    AnsiString value = query.Fields(0)->AsString();
    query.Close();
    return value;
  }

  TpTRMDatabase database;
  TTRMTransaction reader, writer;
  TpTRMDataSet items;
};

class CachedUpdatesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("items.fdb", kItemsSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  void SetUp() override {
    first = std::make_unique<TUser>(file);
    second = std::make_unique<TUser>(file);
  }
  void TearDown() override {
    second.reset();
    first.reset();
    TableInfoCollect().Clear();
  }

  static void Rename(TpTRMDataSet& items, Integer id, const AnsiString& name) {
    ASSERT_TRUE(items.Locate("ID", id, {}));
    items.Edit();
    items.FieldByName("NAME")->SetAsString(name);
    items.Post();
  }

  static TestDatabase* files;
  static std::string file;
  std::unique_ptr<TUser> first, second;
};

TestDatabase* CachedUpdatesTest::files = nullptr;
std::string CachedUpdatesTest::file;

// The lock taken before an edit holds against the other connection until
// the editing transaction commits; both statement forms conflict alike.
TEST_F(CachedUpdatesTest, ProtectedEditLocksTheRecordUntilCommit) {
  for (bool selectForLock : {false, true}) {
    SCOPED_TRACE(selectForLock ? "select for lock" : "update for lock");
    TpTRMDsOptions options = first->items.Options();
    options.Include(poProtectedEdit);
    if (selectForLock)
      options.Include(poUseSelectForLock);
    first->items.SetOptions(options);
    first->items.Open();
    second->items.Open();
    Rename(first->items, 7, "Изменён"_a);
    EXPECT_EQ(first->items.UpdateStatus(), usModified);

    ASSERT_TRUE(second->items.Locate("ID", 7, {}));
    EXPECT_EQ(second->items.LockCurrentRecord(false), lsDeadLock);
    EXPECT_EQ(Raised<Exception>([&] { second->items.LockCurrentRecord(true); }).Message,
              "Error of record updating:Deadlock detected");
    // The other user's edit is refused before it starts.
    EXPECT_THROW(
        {
          second->items.SetOptions(first->items.Options());
          second->items.Edit();
        },
        Exception);
    EXPECT_EQ(second->items.State(), dsBrowse);

    first->writer.Commit();
    EXPECT_EQ(first->items.UpdateStatus(), usUnmodified);
    EXPECT_EQ(second->items.LockCurrentRecord(false), lsSuccess);
    second->writer.RollBack();
    // Once the lock is gone the edit starts and reads the committed row.
    second->items.Edit();
    EXPECT_EQ(second->items.FieldByName("NAME")->AsString(), "Изменён"_a);
    second->items.Cancel();
    second->writer.RollBack();
    first->items.Close();
    second->items.Close();
  }
}

TEST_F(CachedUpdatesTest, LockErrorsGoThroughTheHandler) {
  first->items.Open();
  ASSERT_TRUE(first->items.Locate("ID", 9, {}));
  second->Sees("select count(*) from ITEMS");
  TTRMQuery remove;
  remove.SetDatabase(&second->database);
  remove.SetTransaction(&second->writer);
  remove.SetSQLText("delete from ITEMS where ID = 9");
  remove.ExecQuery();
  second->writer.Commit();

  EXPECT_EQ(first->items.LockCurrentRecord(false), lsNotExist);
  struct TCase {
    TDataAction answer;
    const char* raised;
  };
  for (TCase c : {TCase{daFail, "Exception"}, TCase{daAbort, "EAbort"}, TCase{daRetry, "EAbort"}}) {
    Integer calls = 0;
    first->items.OnLockError = [&](TDataSet*, TLockStatus status, AnsiString& message,
                                   TDataAction& action) {
      EXPECT_EQ(status, lsNotExist);
      EXPECT_EQ(message, "Error of record updating:Record does not exist");
      EXPECT_EQ(action, daFail);
      // A retry is answered once, then the lock is given up.
      action = c.answer == daRetry && ++calls > 1 ? daAbort : c.answer;
      message = "Запись удалена"_a;
    };
    try {
      first->items.LockCurrentRecord(true);
      ADD_FAILURE() << "no exception";
    } catch (const EAbort&) {
      EXPECT_STREQ(c.raised, "EAbort");
    } catch (const Exception& e) {
      EXPECT_STREQ(c.raised, "Exception");
      EXPECT_EQ(e.Message(), "Запись удалена"_a);
    }
    EXPECT_EQ(calls, c.answer == daRetry ? 2 : 0);
  }
  // Nothing to lock with: no update text and no key fields.
  first->items.Close();
  first->items.AutoUpdateOptions()->AutoReWriteSqls = false;
  first->items.UpdateSQL()->Clear();
  first->items.Open();
  EXPECT_EQ(Raised<Exception>([&] { first->items.LockCurrentRecord(true); }).Message,
            "Unable to lock record. Update query is empty");
}

TEST_F(CachedUpdatesTest, ServerRecordCountFollowsTheSelectParameters) {
  TpTRMDataSet& items = first->items;
  items.SelectSQL()->SetText("select ID, NAME from ITEMS where ID <= :MAXID order by ID");
  TpPrepareOptions options = items.PrepareOptions();
  options.Include(psAskRecordCount);
  items.SetPrepareOptions(options);
  items.Prepare();
  items.ParamByName("MAXID")->SetAsInteger(120);
  items.Open();
  EXPECT_EQ(IntToStr(items.ServerRecordCount()),
            second->Sees("select count(*) from ITEMS where ID <= 120"));
  items.Close();
  items.ParamByName("MAXID")->SetAsInteger(-1);
  items.Open();
  EXPECT_EQ(items.ServerRecordCount(), 0);
  items.Close();

  // A failure while the count runs is wrapped; one while preparing is not.
  items.OnAskRecordCount = [](TDataSet*, AnsiString& sql) { sql = "select 1/0 from RDB$DATABASE"; };
  AnsiString message = Raised<Exception>([&] { items.Open(); }).Message;
  EXPECT_EQ(message.rfind("items unable to get number of records\r\n", 0), 0u) << message;
  EXPECT_NE(message.find("divide by zero"), AnsiString::npos) << message;
  items.OnAskRecordCount = [](TDataSet*, AnsiString& sql) { sql = "select count(*) from NOWHERE"; };
  EXPECT_EQ(Raised<ETRMError>([&] { items.Open(); }).SQLCode, -204);
}

// Texts quoted, numbers with the point and dates in the server's own form,
// whatever the locale.
TEST_F(CachedUpdatesTest, LiteralStatementsQuoteTextsAndUseThePoint) {
  TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = ',';
  FormatSettings.DateSeparator = '.';
  FormatSettings.ShortDateFormat = "dd.mm.yyyy";
  TpTRMDataSet& items = first->items;
  items.SetCachedUpdates(true);
  items.Open();
  Rename(items, 2, "O'Neil и Ко"_a);
  AnsiString sql;
  items.GenerateSQLFromFields("ITEMS", "ID", sql, mkModify);
  EXPECT_EQ(sql,
            "Update ITEMS ITEMS Set ID=2, NAME='O''Neil и Ко', SUMMA=2.5, D='2024-01-05' where "
            "ITEMS.ID=2"_a);
  items.GenerateSQLFromFields("ITEMS", "ID", sql, mkInsert);
  EXPECT_EQ(sql,
            "Insert into ITEMS( ID, NAME, SUMMA, D\r\n)values ( 2, 'O''Neil и Ко', 2.5,"
            " '2024-01-05')"_a);
  items.GenerateSQLFromFields("ITEMS", "ID", sql, mkDelete);
  EXPECT_EQ(sql, "Delete from ITEMS ITEMS where ITEMS.ID=2");
  items.Edit();
  items.FieldByName("SUMMA")->Clear();
  items.GenerateSQLFromFields("ITEMS", "ID", sql, mkModify);
  EXPECT_NE(sql.find("SUMMA=NULL"), AnsiString::npos) << sql;
  items.Cancel();
  FormatSettings = saved;
}

// The 290 goods from 11 on, changed, go as blocks of 128 updates (the
// server's limit of contexts), deleted as blocks of 255 deletions; the last
// block fails on the server (280 is refused): the blocks before it stay
// applied, the failed one leaves the database and its records as they were,
// pending and not committed.
TEST_F(CachedUpdatesTest, BatchesApplyWholeOrNotAtAll) {
  struct TCase {
    TUpdateKind kind;
    const char* rowsLeft;
    const char* unchangedLeft;  // rows left named N...
  };
  for (TCase c : {TCase{ukModify, "290", "33"}, TCase{ukDelete, "35", "34"}}) {
    SCOPED_TRACE(c.kind == ukModify ? "modify" : "delete");
    TUser user(file);
    TpTRMDataSet& items = user.items;
    items.SelectSQL()->SetText("select ID, NAME, SUMMA, D from ITEMS where ID > 10 order by ID");
    items.SetCachedUpdates(true);
    items.AutoUpdateOptions()->UseExecuteBlock = true;
    items.Open();
    for (Integer id = 11; id <= 300; ++id) {
      ASSERT_TRUE(items.Locate("ID", id, {}));
      if (c.kind == ukDelete) {
        items.Delete();
        continue;
      }
      items.Edit();
      items.FieldByName("NAME")->SetAsString(id == 280 ? AnsiString("FAIL")
                                                       : "O'Neil " + IntToStr(id));
      items.Post();
    }
    Integer errors = 0;
    items.OnUpdateError = [&](TDataSet*, ETRMError*, TUpdateKind kind, TTRMUpdateAction& action) {
      EXPECT_EQ(kind, c.kind);
      ++errors;
      action = uaSkip;
    };
    items.ApplyCachedUpdates(false);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(items.UpdatesPending());
    EXPECT_EQ(user.Sees("select count(*) from ITEMS where ID > 10"), c.rowsLeft);
    EXPECT_EQ(user.Sees("select count(*) from ITEMS where ID > 10 and NAME starting with 'N'"),
              c.unchangedLeft);
    EXPECT_EQ(second->Sees("select count(*) from ITEMS where ID > 10 and NAME starting with 'N'"),
              "289");
    if (c.kind == ukModify) {
      ASSERT_TRUE(items.Locate("ID", 266, {}));
      EXPECT_EQ(items.UpdateStatus(), usUnmodified);
      ASSERT_TRUE(items.Locate("ID", 267, {}));
      EXPECT_EQ(items.UpdateStatus(), usModified);
    }
    user.writer.RollBack();
  }
}

// A failed batch without a handler raises and leaves everything pending;
// corrected, the whole lot applies and can be committed.
TEST_F(CachedUpdatesTest, FailedBatchLeavesTheCacheAsItWas) {
  TpTRMDataSet& items = first->items;
  items.SetCachedUpdates(true);
  items.AutoUpdateOptions()->UseExecuteBlock = true;
  items.Open();
  Rename(items, 1, "O'Neil 1");
  Rename(items, 2, "FAIL");
  Rename(items, 3, "Третий"_a);
  EXPECT_THROW(items.ApplyCachedUpdates(false), ETRMError);
  EXPECT_EQ(first->Sees("select count(*) from ITEMS where ID <= 3 and NAME starting with 'N'"),
            "3");
  EXPECT_TRUE(items.UpdatesPending());
  ASSERT_TRUE(items.Locate("ID", 1, {}));
  EXPECT_EQ(items.UpdateStatus(), usModified);
  Rename(items, 2, "O'Neil 2");
  items.ApplyCachedUpdates(false);
  EXPECT_FALSE(items.UpdatesPending());
  EXPECT_EQ(items.UpdateStatus(), usUnmodified);
  first->writer.Commit();
  EXPECT_EQ(second->Sees("select list(NAME, '|') from ITEMS where ID <= 3"),
            "O'Neil 1|O'Neil 2|Третий"_a);
}

// Record by record, inserts and deletes too; KeepStatuses leaves the
// statuses for MarkUpdatesApplied, a handler may apply a record itself.
TEST_F(CachedUpdatesTest, RecordByRecordWithHandlers) {
  TpTRMDataSet& items = first->items;
  items.SetCachedUpdates(true);
  items.Open();
  Rename(items, 1, "Первый"_a);
  ASSERT_TRUE(items.Locate("ID", 2, {}));
  items.Delete();
  items.Append();
  items.FieldByName("ID")->SetAsInteger(1000);
  items.FieldByName("NAME")->SetAsString("Новый"_a);
  items.Post();
  Rename(items, 4, "Свой"_a);
  std::vector<TUpdateKind> after;
  items.OnUpdateRecord = [&](TDataSet* dataSet, TUpdateKind, TTRMUpdateAction& action) {
    action = dataSet->FieldByName("ID")->AsInteger() == 4 ? uaApplied : uaApply;
  };
  items.AfterUpdateRecord = [&](TDataSet*, TUpdateKind kind, bool&) { after.push_back(kind); };
  items.ApplyCachedUpdates(true);
  EXPECT_EQ(after, (std::vector<TUpdateKind>{ukModify, ukDelete, ukInsert}));
  EXPECT_EQ(first->Sees("select NAME from ITEMS where ID = 1"), "Первый"_a);
  EXPECT_EQ(first->Sees("select count(*) from ITEMS where ID in (2, 1000)"), "1");
  EXPECT_EQ(first->Sees("select NAME from ITEMS where ID = 4"), "N4");
  ASSERT_TRUE(items.Locate("ID", 1, {}));
  EXPECT_EQ(items.UpdateStatus(), usModified);
  items.MarkUpdatesApplied();
  EXPECT_EQ(items.UpdateStatus(), usUnmodified);
  EXPECT_FALSE(items.UpdatesPending());
  EXPECT_FALSE(items.Locate("ID", 2, {}));
}

// Applied one by one, the third change refused by the server: the two before
// it are written (not committed) and no longer pending, the refused one and
// the one after it stay pending; corrected, the rest applies.
TEST_F(CachedUpdatesTest, RefusedThirdRecordStopsTheApplyingThere) {
  TpTRMDataSet& items = first->items;
  const AnsiString third = first->Sees("select NAME from ITEMS where ID = 3");
  const AnsiString fourth = first->Sees("select NAME from ITEMS where ID = 4");
  items.SetCachedUpdates(true);
  items.Open();
  Rename(items, 1, "Один"_a);
  Rename(items, 2, "Два"_a);
  Rename(items, 3, "FAIL");
  Rename(items, 4, "Четыре"_a);
  EXPECT_THROW(items.ApplyCachedUpdates(false), ETRMError);
  EXPECT_TRUE(items.UpdatesPending());
  EXPECT_EQ(first->Sees("select NAME from ITEMS where ID = 2"), "Два"_a);
  EXPECT_EQ(first->Sees("select NAME from ITEMS where ID = 3"), third);
  EXPECT_EQ(first->Sees("select NAME from ITEMS where ID = 4"), fourth);
  const std::pair<Integer, TUpdateStatus> statuses[] = {
      {1, usUnmodified}, {2, usUnmodified}, {3, usModified}, {4, usModified}};
  for (const auto& [id, status] : statuses) {
    ASSERT_TRUE(items.Locate("ID", id, {}));
    EXPECT_EQ(items.UpdateStatus(), status) << id;
  }
  Rename(items, 3, "Три"_a);
  items.ApplyCachedUpdates(false);
  EXPECT_FALSE(items.UpdatesPending());
  first->writer.Commit();
  EXPECT_EQ(second->Sees("select list(NAME, '|') from ITEMS where ID <= 4"),
            "Один|Два|Три|Четыре"_a);
}

// With AutoCommit, every post and every delete of a cached record is applied
// and committed at once: the other user sees it and nothing stays pending. A
// change the server refuses and the handler skips stays pending, and nothing
// is committed.
TEST_F(CachedUpdatesTest, AutoCommitAppliesAndCommitsEachCachedChange) {
  TpTRMDataSet& items = first->items;
  items.SetCachedUpdates(true);
  items.AutoCommit = true;
  items.Open();
  items.Append();
  items.FieldByName("ID")->SetAsInteger(500);
  items.FieldByName("NAME")->SetAsString("Новый"_a);
  items.Post();
  EXPECT_FALSE(items.UpdatesPending());
  EXPECT_EQ(items.UpdateStatus(), usUnmodified);
  EXPECT_EQ(second->Sees("select NAME from ITEMS where ID = 500"), "Новый"_a);

  Rename(items, 500, "Другой"_a);
  EXPECT_FALSE(items.UpdatesPending());
  EXPECT_EQ(second->Sees("select NAME from ITEMS where ID = 500"), "Другой"_a);

  items.OnUpdateError = [](TDataSet*, ETRMError*, TUpdateKind, TTRMUpdateAction& action) {
    action = uaSkip;
  };
  Rename(items, 500, "FAIL");
  EXPECT_TRUE(items.UpdatesPending());
  EXPECT_EQ(items.UpdateStatus(), usModified);
  EXPECT_EQ(second->Sees("select NAME from ITEMS where ID = 500"), "Другой"_a);
  Rename(items, 500, "Третий"_a);
  EXPECT_FALSE(items.UpdatesPending());

  items.Delete();
  EXPECT_FALSE(items.UpdatesPending());
  EXPECT_EQ(second->Sees("select count(*) from ITEMS where ID = 500"), "0");
}

// Without generated statements the lock goes by the table, alias and
// condition of the written update statement, its old-value parameter filled
// from the record, posting or caching the changes alike.
TEST_F(CachedUpdatesTest, TheLockFollowsAWrittenUpdateStatement) {
  auto otherUserUpdates = [this](Integer id) {
    TTRMQuery update;
    update.SetDatabase(&second->database);
    update.SetTransaction(&second->writer);
    if (!second->writer.Active())
      second->writer.StartTransaction();
    update.SetSQLText("update ITEMS set SUMMA = SUMMA where ID = " + IntToStr(id));
    update.ExecQuery();
  };
  for (bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "posted");
    TpTRMDataSet& items = first->items;
    items.AutoUpdateOptions()->AutoReWriteSqls = false;
    items.UpdateSQL()->SetText("update ITEMS i set i.NAME = ?NAME where i.ID = ?OLD_ID");
    items.SetCachedUpdates(cached);
    items.Open();
    otherUserUpdates(12);
    ASSERT_TRUE(items.Locate("ID", 12, {}));
    EXPECT_EQ(items.LockCurrentRecord(false), lsDeadLock);
    ASSERT_TRUE(items.Locate("ID", 13, {}));
    EXPECT_EQ(items.LockCurrentRecord(false), lsSuccess);
    // The lock holds: the other user cannot change the record now.
    EXPECT_THROW(otherUserUpdates(13), ETRMError);
    first->writer.RollBack();
    second->writer.RollBack();
    items.Close();
  }
}

// A lock statement of the handler: each outcome and its message.
TEST_F(CachedUpdatesTest, TheHandlersLockStatementGivesEachOutcome) {
  struct TCase {
    const char* sql;
    TLockStatus status;
    const char* message;
  };
  const TCase cases[] = {
      {"update ITEMS set NAME = NAME where ID between ?ID and ?ID + 1", lsMultiply,
       "Error of record updating:Attempt to edit multiple records"},
      {"update ITEMS set NAME = NAME where ID = -?ID", lsNotExist,
       "Error of record updating:Record does not exist"},
      {"update ITEMS set NAME = NAME where ID = ?ID and 1 / (ID - ?ID) = 0", lsUnknownError,
       "Error of record updating:"},
      {"select ID from ITEMS where ID = ?ID for update with lock", lsSuccess, ""},
  };
  TpTRMDataSet& items = first->items;
  items.Open();
  ASSERT_TRUE(items.Locate("ID", 20, {}));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    items.OnLockSQLText = [&c](TDataSet*, AnsiString& sql) { sql = c.sql; };
    EXPECT_EQ(items.LockCurrentRecord(false), c.status);
    if (c.status == lsSuccess)
      continue;
    AnsiString message = Raised<Exception>([&] { items.LockCurrentRecord(true); }).Message;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    if (c.status == lsUnknownError) {
      EXPECT_NE(message.find("divi"), AnsiString::npos) << message;
    }
  }
  first->writer.RollBack();
}

// The count goes over the select as it runs, conditions included, and is
// the record count before anything more is fetched.
TEST_F(CachedUpdatesTest, ServerRecordCountCountsWithTheConditions) {
  TpTRMDataSet& items = first->items;
  items.SetPrepareOptions(items.PrepareOptions() + TpPrepareOptions{psAskRecordCount});
  items.Conditions()->AddCondition("Few", "ID <= 250", true);
  items.Conditions()->Apply();
  items.Open();
  const AnsiString expected = second->Sees("select count(*) from ITEMS where ID <= 250");
  EXPECT_EQ(IntToStr(items.ServerRecordCount()), expected);
  EXPECT_EQ(IntToStr(items.RecordCount()), expected);
  items.FetchAll();
  EXPECT_EQ(IntToStr(items.RecordCount()), expected);
}

// The answers to an error of the handler that applies a record: a retry or
// an apply hands the record to the built-in step, an abort raises a silent
// error with the server's message; a record the step after it refuses to
// resume stops the applying there.
TEST_F(CachedUpdatesTest, TheAnswersToAnErrorOfTheUpdateHandler) {
  struct TCase {
    TTRMUpdateAction answer;
    const char* raised;
    AnsiString nameAfter;
  };
  const TCase cases[] = {{uaRetry, "", "Тридцать"_a},
                         {uaApply, "", "Тридцать"_a},
                         {uaAbort, "EAbort", "N30"},
                         {uaSkip, "", "N30"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    TUser user(file);
    TpTRMDataSet& items = user.items;
    items.SetCachedUpdates(true);
    items.Open();
    Rename(items, 30, "Тридцать"_a);
    items.OnUpdateRecord = [](TDataSet*, TUpdateKind, TTRMUpdateAction&) {
      throw ETRMError(-836, nullptr, "refused by the handler");
    };
    AnsiString seen;
    items.OnUpdateError = [&](TDataSet*, ETRMError* e, TUpdateKind kind, TTRMUpdateAction& action) {
      seen = e->Message();
      EXPECT_NE(seen.find("refused by the handler"), AnsiString::npos) << seen;
      EXPECT_EQ(kind, ukModify);
      EXPECT_EQ(action, uaFail);
      action = c.answer;
    };
    try {
      items.ApplyCachedUpdates(false);
      EXPECT_STREQ(c.raised, "");
    } catch (const EAbort& e) {
      EXPECT_STREQ(c.raised, "EAbort");
      EXPECT_EQ(e.Message(), seen);
    }
    EXPECT_EQ(user.Sees("select NAME from ITEMS where ID = 30"), c.nameAfter);
    EXPECT_EQ(items.UpdatesPending(), c.nameAfter == "N30");
  }

  TUser user(file);
  TpTRMDataSet& items = user.items;
  items.SetCachedUpdates(true);
  items.Open();
  Rename(items, 31, "Первый"_a);
  Rename(items, 32, "Второй"_a);
  items.AfterUpdateRecord = [](TDataSet*, TUpdateKind, bool& resume) { resume = false; };
  EXPECT_THROW(items.ApplyCachedUpdates(false), EAbort);
  EXPECT_EQ(user.Sees("select list(NAME, '|') from ITEMS where ID in (31, 32)"), "Первый|N32"_a);
  EXPECT_TRUE(items.UpdatesPending());
  ASSERT_TRUE(items.Locate("ID", 32, {}));
  EXPECT_EQ(items.UpdateStatus(), usModified);
}

// A select that ends in a line comment is counted all the same.
TEST_F(CachedUpdatesTest, ServerRecordCountOfASelectEndingInAComment) {
  TpTRMDataSet& items = first->items;
  items.SetPrepareOptions(items.PrepareOptions() + TpPrepareOptions{psAskRecordCount});
  items.SelectSQL()->SetText("select ID from ITEMS where ID < 100 -- the first ones");
  items.Open();
  EXPECT_EQ(IntToStr(items.ServerRecordCount()),
            second->Sees("select count(*) from ITEMS where ID < 100"));
}

// Kept statuses in a batch: the records are written and stay modified, not
// pending, until they are marked applied; a record inserted and deleted
// again in the cache is not written at all.
TEST_F(CachedUpdatesTest, ABatchKeepsTheStatusesWhenAsked) {
  TpTRMDataSet& items = first->items;
  items.SetCachedUpdates(true);
  items.AutoUpdateOptions()->UseExecuteBlock = true;
  items.Open();
  Rename(items, 40, "Сороковой"_a);
  // A changed key: the record is found by its old value.
  ASSERT_TRUE(items.Locate("ID", 41, {}));
  items.Edit();
  items.FieldByName("ID")->SetAsInteger(641);
  items.Post();
  items.Append();
  items.FieldByName("ID")->SetAsInteger(600);
  items.Post();
  items.Delete();
  items.ApplyCachedUpdates(true);
  EXPECT_EQ(first->Sees("select NAME from ITEMS where ID = 40"), "Сороковой"_a);
  EXPECT_EQ(first->Sees("select count(*) from ITEMS where ID = 600"), "0");
  EXPECT_EQ(first->Sees("select list(ID) from ITEMS where ID in (41, 641)"), "641");
  EXPECT_FALSE(items.UpdatesPending());
  ASSERT_TRUE(items.Locate("ID", 40, {}));
  EXPECT_EQ(items.UpdateStatus(), usModified);
  items.MarkUpdatesApplied();
  EXPECT_EQ(items.UpdateStatus(), usUnmodified);
}

// A retry asked by the lock's handler runs the lock again: once the other
// user's transaction has ended, it succeeds.
TEST_F(CachedUpdatesTest, ARetriedLockSucceedsOnceTheOtherUserCommits) {
  TTRMQuery update;
  update.SetDatabase(&second->database);
  update.SetTransaction(&second->writer);
  second->writer.StartTransaction();
  update.SetSQLText("update ITEMS set SUMMA = SUMMA where ID = 14");
  update.ExecQuery();
  TpTRMDataSet& items = first->items;
  items.Open();
  ASSERT_TRUE(items.Locate("ID", 14, {}));
  Integer calls = 0;
  items.OnLockError = [&](TDataSet*, TLockStatus status, AnsiString& message, TDataAction& action) {
    ++calls;
    EXPECT_EQ(status, lsDeadLock);
    EXPECT_EQ(message, "Error of record updating:Deadlock detected");
    second->writer.Commit();
    action = daRetry;
  };
  EXPECT_EQ(items.LockCurrentRecord(true), lsSuccess);
  EXPECT_EQ(calls, 1);
  first->writer.RollBack();
}

}  // namespace
