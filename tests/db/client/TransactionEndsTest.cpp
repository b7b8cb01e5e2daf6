// How a transaction ends when nobody ends it cleanly: a commit the server
// refuses, an idle timeout with each of its actions, one transaction over two
// databases, and two writers on one row.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/TRMBase.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMDatabase.h"
#include "platform/runtime/CodePages.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// A commit trigger refuses every commit while REFUSE has a row.
const char* kEndsSchema =
    "create exception REFUSED 'Commit refused';\n"
    "create table T (ID integer not null primary key, NAME varchar(40));\n"
    "create table REFUSE (X integer);\n"
    "set term ^;\n"
    "create trigger REFUSE_COMMIT on transaction commit as\n"
    "begin\n"
    "  if (exists(select * from REFUSE)) then exception REFUSED;\n"
    "end^\n"
    "set term ;^\n";

// The two database files are created once for the suite, while each test gets a new connection and
// a new transaction on the first file. Rows left by an earlier test are deleted in SetUp, so tests
// may reuse the same IDs and run in any order.
class TransactionEnds : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("ends.fdb", kEndsSchema);
    // Has the same schema, but SetUp does not empty it; a test that uses it must call Reset
    // itself.
    second = files->Create("ends2.fdb", kEndsSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    db = Connect(file);
    Reset(*db);
    tr = std::make_unique<TpTRMTransaction>();
    tr->SetName("tr");
    tr->SetDefaultDatabase(db.get());
  }

  static std::unique_ptr<TTRMDatabase> Connect(const std::string& name,
                                               const AnsiString& charset = "WIN1251") {
    auto connection = std::make_unique<TTRMDatabase>();
    connection->SetName("db");
    OpenTestConnection(*connection, name, charset);
    return connection;
  }

  // REFUSE has to be emptied in the same transaction: the commit trigger looks at it during this
  // very Commit, and a leftover row would refuse the cleaning too.
  static void Reset(TTRMDatabase& connection) {
    TTRMTransaction cleaner;
    cleaner.SetDefaultDatabase(&connection);
    cleaner.StartTransaction();
    cleaner.ExecSQLImmediate(u"delete from T");
    cleaner.ExecSQLImmediate(u"delete from REFUSE");
    cleaner.Commit();
  }

  // Neither starts nor ends the transaction; callers start it first. The query is gone on return,
  // so no statement stays open on the transaction.
  static void Exec(TTRMDatabase* connection, TTRMTransaction* transaction, const AnsiString& sql) {
    TTRMQuery query;
    query.SetDatabase(connection);
    query.SetTransaction(transaction);
    query.SetSQLText(sql);
    query.ExecQuery();
  }

  // The rows of T a fresh connection sees.
  static Integer CommittedRows(const std::string& name) {
    // A new connection has no part in the test's transaction, so rows not yet committed there are
    // not counted.
    auto connection = Connect(name);
    Variant value;
    connection->QueryValue("select count(*) from T", 0, nullptr, false, value);
    return static_cast<Integer>(value);
  }

  static TestDatabase* files;
  static std::string file;
  static std::string second;
  // Declared before tr because members are destroyed in reverse order: the transaction goes while
  // its connection still exists.
  std::unique_ptr<TTRMDatabase> db;
  std::unique_ptr<TpTRMTransaction> tr;
};

TestDatabase* TransactionEnds::files = nullptr;
std::string TransactionEnds::file;
std::string TransactionEnds::second;

}  // namespace

TEST_F(TransactionEnds, ARefusedCommitStaysActiveAndAForcedOneRollsBack) {
  std::vector<AnsiString> calls;
  TComponent statement;
  // A bare link with a plain component as owner is enough to hear the transaction's events; no
  // statement is needed.
  TTRMBase link(&statement);
  link.SetTransaction(tr.get());
  link.OnTransactionFinishing = [&](TObject*) { calls.push_back("finishing"); };
  link.OnTransactionFinished = [&](TObject*) { calls.push_back("finished"); };
  tr->AfterEnd = [&](TTRMTransaction*, TTransactionAction, bool) { calls.push_back("after"); };
  tr->StartTransaction();
  Exec(db.get(), tr.get(), "insert into T (ID, NAME) values (1, 'x')");
  // This row arms the trigger, which sees it at commit although it is itself uncommitted.
  Exec(db.get(), tr.get(), "insert into REFUSE (X) values (1)");

  TRaised refused = Raised<ETRMError>([&] { tr->Commit(); });
  EXPECT_NE(refused.Message.find("Commit refused"), AnsiString::npos) << refused.Message;
  EXPECT_TRUE(tr->Active());
  // The refused commit leaves the state at trsCommitting while the transaction is still active, so
  // the state alone does not tell whether it has ended.
  EXPECT_EQ(tr->State(), trsCommitting);
  EXPECT_EQ(calls, std::vector<AnsiString>{"finishing"});  // no after-end step

  calls.clear();
  // The second argument forces the end. The finishing event is sent again for this new attempt,
  // and this time the finished and after steps follow.
  tr->EndTransaction(TACommit, true);  // refused again: rolled back, no exception
  EXPECT_FALSE(tr->Active());
  EXPECT_EQ(tr->State(), trsClosed);
  EXPECT_EQ(calls, (std::vector<AnsiString>{"finishing", "finished", "after"}));
  EXPECT_EQ(CommittedRows(file), 0);
  // The same object can start again after a forced end. The REFUSE row went with the rollback, so
  // later commits are not refused.
  tr->StartTransaction();
  Variant refuse;
  db->QueryValue("select count(*) from REFUSE", 0, nullptr, false, refuse);
  EXPECT_EQ(static_cast<Integer>(refuse), 0);
  // The fixture ends the transaction after calls is gone.
  tr->AfterEnd = nullptr;
}

TEST_F(TransactionEnds, AnIdleTransactionEndsWithItsTimeoutAction) {
  struct TCase {
    TTransactionAction Action;
    bool StillActive;
    Integer Committed;  // rows of T another connection sees after the end
    Integer OwnRows;    // rows of T the transaction sees after a retaining end
  };
  // The retaining actions end the work but keep the transaction active. OwnRows is checked only
  // for those two; for the others its value is not used.
  const TCase cases[] = {
      {TARollback, false, 0, 0},
      {TACommit, false, 1, 0},
      {TARollbackRetaining, true, 0, 0},
      {TACommitRetaining, true, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Action));
    // A committing case leaves the row with ID 1 behind, and the next insert would then violate
    // the primary key.
    Reset(*db);
    tr = std::make_unique<TpTRMTransaction>();
    tr->SetDefaultDatabase(db.get());
    tr->TimeoutAction = c.Action;
    bool timedOut = false;
    bool activeAtTimeout = false;
    // The handler runs after the action, so Active shows its outcome. Only the first call is
    // recorded, since a retained transaction can time out again.
    tr->OnTimeout = [&](TObject*) {
      if (!timedOut)
        activeAtTimeout = tr->Active();
      timedOut = true;
    };
    tr->SetTimeout(100);
    tr->StartTransaction();
    Exec(db.get(), tr.get(), "insert into T (ID, NAME) values (1, 'x')");
    ASSERT_TRUE(WaitFor([&] { return timedOut; }, 10000));
    // Switches the timeout off so that it cannot end a retained transaction during the checks
    // below.
    tr->SetTimeout(0);
    EXPECT_EQ(activeAtTimeout, c.StillActive);
    EXPECT_EQ(CommittedRows(file), c.Committed);
    // True only after a retaining end. The count runs inside the same transaction, which sees its
    // row after a retaining commit and none after a retaining rollback.
    if (tr->Active()) {
      TTRMQuery count;
      count.SetDatabase(db.get());
      count.SetTransaction(tr.get());
      count.SetSQLText("select count(*) from T");
      count.ExecQuery();
      EXPECT_EQ(count.Fields(0)->AsInteger(), c.OwnRows);
      count.Close();
      tr->RollBack();
    }
  }
}

TEST_F(TransactionEnds, OneTransactionOverTwoDatabases) {
  auto other = Connect(second);
  // SetUp has emptied only the first database.
  Reset(*other);
  // The default database holds index 0, so the new one gets 1. Adding it again returns the same
  // index and makes no second entry.
  EXPECT_EQ(tr->AddDatabase(other.get()), 1);
  EXPECT_EQ(tr->AddDatabase(other.get()), 1);
  tr->StartTransaction();
  Exec(db.get(), tr.get(), "insert into T (ID, NAME) values (1, 'first')");
  Exec(other.get(), tr.get(), "insert into T (ID, NAME) values (1, 'second')");
  EXPECT_GT(tr->GetTransactionID(), 0);
  // One commit ends the work in both databases; each is then counted over a connection of its own.
  tr->Commit();
  EXPECT_EQ(CommittedRows(file), 1);
  EXPECT_EQ(CommittedRows(second), 1);

  // A database that went away leaves the transaction's list.
  other.reset();
  EXPECT_EQ(tr->GetDatabaseCount(), 1);
  // Starting again shows that the transaction works with the remaining database alone and no
  // longer touches the freed one.
  tr->StartTransaction();
  tr->RollBack();
}

TEST_F(TransactionEnds, TheTransactionIdIsTheServers) {
  tr->StartTransaction();
  TTRMQuery query;
  query.SetDatabase(db.get());
  query.SetTransaction(tr.get());
  query.SetSQLText("select current_transaction from rdb$database");
  query.ExecQuery();
  // The server's own number is read inside the same transaction, the only place where the two can
  // be compared. Once the transaction has ended the ID is 0.
  EXPECT_EQ(tr->GetTransactionID(), query.Fields(0)->AsInteger());
  query.Close();
  tr->Commit();
  EXPECT_EQ(tr->GetTransactionID(), 0);
}

TEST_F(TransactionEnds, ImmediateTextInEveryCharacterSet) {
  const AnsiString name = "Ёж и щука"_a;
  // Counts up with each character set, giving rows 1, 2 and 3, because all three go into the same
  // table and ID is its primary key.
  Integer id = 0;
  for (const char* charset : {"WIN1251", "UTF8", "NONE"}) {
    SCOPED_TRACE(charset);
    auto connection = Connect(file, charset);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(connection.get());
    transaction.StartTransaction();
    ++id;
    transaction.ExecSQLImmediate(u"insert into T (ID, NAME) values (" + AnsiToWide(IntToStr(id)) +
                                 u", 'Ёж и щука')");
    transaction.Commit();
    Variant value;
    // Read back through the fixture's WIN1251 connection, not the one that wrote it, so a wrong
    // conversion on the way in cannot be undone by the same one on the way out.
    db->QueryValue("select NAME from T where ID = " + IntToStr(id), 0, nullptr, false, value);
    EXPECT_EQ(VarToStr(value), name);
  }
}

TEST_F(TransactionEnds, TwoWritersOnOneRow) {
  // The row is committed first so that both later transactions can see and update it.
  tr->StartTransaction();
  Exec(db.get(), tr.get(), "insert into T (ID, NAME) values (1, 'x')");
  tr->Commit();

  auto otherDb = Connect(file);
  TpTRMTransaction other;
  other.SetName("other");
  other.SetDefaultDatabase(otherDb.get());
  tr->StartTransaction();
  other.StartTransaction();
  Exec(db.get(), tr.get(), "update T set NAME = 'mine' where ID = 1");
  // Both writers run on this one thread, so the second update must fail while the first is
  // uncommitted; waiting for the row would never end.
  TRaised conflict = Raised<ETRMError>(
      [&] { Exec(otherDb.get(), &other, "update T set NAME = 'theirs' where ID = 1"); });
  EXPECT_EQ(conflict.IBErrorCode, 335544336) << conflict.Message;
  EXPECT_TRUE(other.Active());  // the loser keeps its transaction
  tr->Commit();
  // After the winner's commit the same statement succeeds in the loser's still active transaction,
  // without a restart.
  Exec(otherDb.get(), &other, "update T set NAME = 'theirs' where ID = 1");
  other.Commit();
  EXPECT_EQ(CommittedRows(file), 1);
}
