/*
 * Exercises connections and transactions of the client library against a real Firebird database
 * file. The fixture's tests share one database per suite, while each test gets its own connection
 * db and transaction tr, so counts and generator values are compared with a starting value read in
 * the test. Event handlers append words to calls, and the finished list is compared as a whole to
 * prove the order of notifications. What a commit or rollback really did is read back through
 * CountRows, which attaches separately. The last test builds its own database under a Cyrillic
 * path.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <memory>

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

// The generator name is unquoted, so the server stores it as ENTITY_ID; GenIdIncreases depends on
// that when it asks for the quoted upper-case name.
const char* kSchema =
    "create generator entity_id;\n"
    "create table t (id integer not null primary key, name varchar(20));\n";

// Counts rows of t seen through a fresh connection and transaction.
Integer CountRows(const AnsiString& dbName) {
  // Being a separate attachment, this one can't see rows that tr has written but not committed, so
  // a changed count proves a commit. The connection is local and goes away on return.
  TTRMDatabase db;
  SetTestLogin(db);
  db.SetDBName(dbName);
  db.SynchronizeTime = false;
  db.Open();
  Variant value;
  db.QueryValue("select count(*) from t", 0, nullptr, false, value);
  return static_cast<Integer>(value);
}

class EmbeddedConnection : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("embedded.fdb", kSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    // The owner's name is the first half of the dotted name "Dm.db" that
    // ServerErrorsCarryCodeAndText expects at the head of a message.
    owner = std::make_unique<TComponent>();
    owner->SetName("Dm");
    db = new TTRMDatabase(owner.get());
    db->SetName("db");
    SetTestLogin(*db);
    db->SetDBName(file);
    tr = new TTRMTransaction(owner.get());
    tr->SetName("tr");
    // With nowait a lock conflict fails at once instead of hanging the test.
    tr->TRParams()->SetText("write\nnowait\nread_committed\nrec_version");
    db->SetDefaultTransaction(tr);
  }

  // Runs one statement inside tr and neither commits nor rolls back, so the calling test decides
  // when, and whether, the row becomes visible to CountRows.
  void Exec(const AnsiString& sql) {
    TTRMQuery q;
    q.SetDatabase(db);
    q.SetTransaction(tr);
    q.SetSQLText(sql);
    q.ExecQuery();
  }

  static TestDatabase* files;
  static std::string file;
  std::vector<AnsiString> calls;  // outlives the components' handlers
  // Declared after calls because members are destroyed in reverse order: the components go first,
  // while the vector their handlers write to still exists.
  std::unique_ptr<TComponent> owner;
  // Both components belong to owner, so tests don't free them; the exception is
  // DestroyingTheConnectionUnlinksEverything, which deletes db early on purpose.
  TTRMDatabase* db = nullptr;
  TTRMTransaction* tr = nullptr;
};

TestDatabase* EmbeddedConnection::files = nullptr;
std::string EmbeddedConnection::file;

}  // namespace

TEST_F(EmbeddedConnection, AttachDetachWithEventsInOrder) {
  TComponent statement;
  statement.SetName("q");
  TTRMBase link(&statement);
  link.OnConnectionOpening = [&](TObject*) { calls.push_back("opening"); };
  link.OnConnectionOpened = [&](TObject*) { calls.push_back("opened"); };
  link.OnConnectionClosing = [&](TObject*) { calls.push_back("closing"); };
  link.OnConnectionClosed = [&](TObject*) { calls.push_back("closed"); };
  link.SetDatabase(db);
  EXPECT_EQ(link.Transaction(), tr);  // the default transaction is taken
  db->OnConnect = [&](TObject*) { calls.push_back("connect"); };
  db->BeforeDisconnect = [&](TObject*) { calls.push_back("before"); };
  db->AfterDisconnect = [&](TObject*) { calls.push_back("after"); };

  db->Open();
  ASSERT_TRUE(db->Connected());
  EXPECT_EQ(db->GetDatabaseDialect(), 3);
  EXPECT_TRUE(db->GetIsFirebird());
  EXPECT_GE(db->GetServerMajorVersion(), 3);
  EXPECT_GE(db->GetODSMajorVersion(), 12);
  EXPECT_GT(db->GetAttachmentID(), 0);
  EXPECT_EQ(db->GetConnectCharsetID(), 52);  // WIN1251
  EXPECT_FALSE(db->IsUnicodeCharset());
  EXPECT_FALSE(db->IsRemoteConnect());
  // Measured in days, 1.0 / 24 is one hour.
  EXPECT_LT(std::abs(db->ServerTimeOffset()), 1.0 / 24);
  // Parameter lines can't be changed while the connection is open, so this check has to come
  // before Close.
  EXPECT_THROW(db->DBParams()->Add("sql_role_name=x"), ETRMClientError);  // error 13
  tr->StartTransaction();
  db->Close();
  EXPECT_FALSE(db->Connected());
  EXPECT_FALSE(tr->Active());  // ended for the disconnect
  // The link's events enclose the connection's own on opening, and the nesting is reversed on
  // closing: BeforeDisconnect comes first and AfterDisconnect last.
  EXPECT_EQ(calls, (std::vector<AnsiString>{"opening", "connect", "opened", "before", "closing",
                                            "closed", "after"}));
}

TEST_F(EmbeddedConnection, ServerErrorsCarryCodeAndText) {
  struct Case {
    std::string dbName;
    Integer code;
  };
  const Case cases[] = {
      {files->Folder() + "/missing/nowhere.fdb", 335544344},
      {"127.0.0.1/1:" + file, 335544721},  // no server listens on port 1
  };
  for (const Case& c : cases) {
    db->SetDBName(c.dbName);
    // A plain try block is used because the fields of the exception are examined; ADD_FAILURE,
    // unlike FAIL, lets the loop go on to the next case.
    try {
      db->Open();
      ADD_FAILURE() << c.dbName;
    } catch (const ETRMInterBaseError& e) {
      EXPECT_EQ(e.IBErrorCode, c.code) << c.dbName;
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test.
      EXPECT_EQ(e.Message().rfind("Dm.db:\r\n", 0), 0u) << e.Message();
      EXPECT_FALSE(e.IBMessage.empty());
      EXPECT_NE(e.SQLCode, 0);
    }
    EXPECT_FALSE(db->Connected());
  }
  // Without raising, a failed open stays closed and quiet.
  db->OpenConnection(false);
  // db still holds the name from the last case, so this attempt had to fail too.
  EXPECT_FALSE(db->Connected());
}

TEST_F(EmbeddedConnection, GenIdIncreases) {
  db->Open();
  // Each call returns the value after its step. If first is 10, the following calls give 11, then
  // 16 after a step of 5, then 17.
  Int64 first = db->GenId("ENTITY_ID", nullptr, 1);
  EXPECT_EQ(db->GenId("ENTITY_ID", nullptr, 1), first + 1);
  EXPECT_EQ(db->GenId("\"ENTITY_ID\"", nullptr, 5), first + 6);
  // A lower-case name is read as an unquoted name is: upper-cased.
  EXPECT_EQ(db->GenId("entity_id", nullptr, 1), first + 7);
  EXPECT_THROW(db->GenId("no_such_generator", nullptr, 1), ETRMInterBaseError);
}

TEST_F(EmbeddedConnection, CommitAndRollbackSeenFromSecondConnection) {
  db->Open();
  Integer before = CountRows(file);
  tr->StartTransaction();
  // Generator steps are not undone by a rollback, so the later inserts get new keys and can't
  // collide with this one.
  Exec("insert into t (id, name) values (gen_id(entity_id, 1), 'a')");
  tr->RollBack();
  EXPECT_EQ(CountRows(file), before);

  tr->StartTransaction();
  Exec("insert into t (id, name) values (gen_id(entity_id, 1), 'b')");
  // The retaining commit publishes row 'b' yet leaves tr active, which is why row 'c' can follow
  // without another StartTransaction.
  tr->CommitRetaining();
  EXPECT_TRUE(tr->Active());
  EXPECT_EQ(tr->State(), trsActive);
  EXPECT_EQ(CountRows(file), before + 1);
  Exec("insert into t (id, name) values (gen_id(entity_id, 1), 'c')");
  tr->Commit();
  EXPECT_FALSE(tr->Active());
  EXPECT_EQ(tr->State(), trsClosed);
  EXPECT_EQ(CountRows(file), before + 2);

  tr->SetActive(true);
  Exec("insert into t (id, name) values (gen_id(entity_id, 1), 'd')");
  tr->SetActive(false);  // rolls back
  EXPECT_EQ(CountRows(file), before + 2);
}

TEST_F(EmbeddedConnection, TransactionNotifiesLinksAndHandlers) {
  db->Open();
  TComponent statement;
  TTRMBase link(&statement);
  link.SetTransaction(tr);
  EXPECT_EQ(link.Database(), db);  // the main database is taken
  link.OnTransactionBeginning = [&](TObject*) { calls.push_back("beginning"); };
  link.OnTransactionBegun = [&](TObject*) { calls.push_back("begun"); };
  link.OnTransactionFinishing = [&](TObject* s) {
    // The state tells the two ends apart while they are still under way: only a full commit shows
    // trsCommitting here.
    calls.push_back(static_cast<TTRMTransaction*>(s)->State() == trsCommitting ? "hard"
                                                                               : "retaining");
  };
  link.OnTransactionFinished = [&](TObject*) { calls.push_back("finished"); };
  struct Listener : TComponent {
    std::vector<AnsiString>* calls;
    void AfterEnd(TTRMTransaction*, TTransactionAction action, bool force) {
      // A retaining commit arrives with another action than TACommit and is therefore logged as
      // "after-other".
      calls->push_back(action == TACommit && !force ? "after-commit" : "after-other");
    }
  };
  auto* listener = new Listener;
  listener->calls = &calls;
  tr->AddEndEvent(3, MethodCallBack(listener, &Listener::AfterEnd));
  tr->AddEndEvent(3, MethodCallBack(listener, &Listener::AfterEnd));  // listed once

  tr->StartTransaction();
  EXPECT_GT(tr->GetTransactionID(), 0);
  tr->CommitRetaining();
  tr->Commit();
  delete listener;  // its handler leaves the list
  tr->StartTransaction();
  tr->Commit();
  // Commit follows CommitRetaining with no new "beginning", since the transaction never stopped.
  // The last round has no "after-" entry because the listener was deleted before it.
  EXPECT_EQ(calls, (std::vector<AnsiString>{"beginning", "begun", "retaining", "finished",
                                            "after-other", "hard", "finished", "after-commit",
                                            "beginning", "begun", "hard", "finished"}));
}

// Destroyed while active, a transaction ends as an explicit end does: its
// own end events and those of its connection come around the commit.
TEST_F(EmbeddedConnection, DestroyingAnActiveTransactionSendsItsEndEvents) {
  // Declared before the transaction, so it is still open when the transaction is destroyed.
  TpTRMDatabase connection;
  SetTestLogin(connection);
  connection.SetDBName(file);
  connection.SynchronizeTime = false;
  connection.Open();
  auto transaction = std::make_unique<TpTRMTransaction>();
  transaction->SetDefaultDatabase(&connection);
  transaction->TimeoutAction = TACommitRetaining;  // destruction takes the hard form
  // Builds a handler that logs its label. The word "commit" is added only for TACommit with force
  // set, so a retaining or unforced end would show up as "other".
  auto record = [this](const char* what) {
    return [this, what](TTRMTransaction*, TTransactionAction action, bool force) {
      calls.push_back(AnsiString(what) + (action == TACommit && force ? " commit" : " other"));
    };
  };
  connection.BeforeEndTransaction = record("connection before");
  transaction->BeforeEnd = record("before");
  transaction->AfterEnd = record("after");
  connection.AfterEndTransaction = record("connection after");
  Integer before = CountRows(file);
  transaction->StartTransaction();
  transaction->ExecSQLImmediate(u"insert into t (id, name) values (gen_id(entity_id, 1), 'x')");

  transaction.reset();
  EXPECT_EQ(calls, (std::vector<AnsiString>{"connection before commit", "before commit",
                                            "after commit", "connection after commit"}));
  // The events alone would not prove that the row was kept; the separate connection does.
  EXPECT_EQ(CountRows(file), before + 1);
}

// In a designer a hard end leaves no statement prepared on the server; a
// retaining end keeps them.
TEST_F(EmbeddedConnection, AHardEndInADesignerFreesTheStatementHandles) {
  db->Open();
  tr->SetDesigning(true);
  TTRMQuery statement;
  statement.SetDatabase(db);
  statement.SetTransaction(tr);
  statement.SetSQLText("select id from t");
  tr->StartTransaction();
  statement.Prepare();
  tr->CommitRetaining();
  // The retaining commit comes first to show that the handle survives it; only the hard commit
  // after it resets the handle to 0.
  EXPECT_NE(statement.Handle(), 0u);
  EXPECT_TRUE(statement.Prepared());
  tr->Commit();
  EXPECT_EQ(statement.Handle(), 0u);
  EXPECT_FALSE(statement.Prepared());
}

TEST_F(EmbeddedConnection, IdleTimeoutsEndTransactionAndConnection) {
  db->Open();
  tr->TimeoutAction = TACommit;
  tr->SetTimeout(100);
  bool trTimedOut = false;
  // Stores the inverse of Active, so the wait succeeds only if the transaction has already ended
  // when the event arrives.
  tr->OnTimeout = [&](TObject*) { trTimedOut = !tr->Active(); };
  tr->StartTransaction();
  EXPECT_TRUE(WaitFor([&] { return trTimedOut; }, 10000));

  bool dbTimedOut = false;
  Integer asked = 0;
  // The first question is answered with keeping the connection, so the idle time must run out
  // again. The second leaves the action as proposed and the connection closes, hence exactly two
  // questions.
  db->OnIdleConnect = [&](TTRMDatabase*, Cardinal, TActionOnIdle& action) {
    if (++asked == 1)
      action = aiKeepLiveConnect;
  };
  db->OnTimeout = [&](TObject*) { dbTimedOut = true; };
  db->SetTimeout(100);
  EXPECT_TRUE(WaitFor([&] { return dbTimedOut; }, 10000));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(db->Connected());
}

TEST_F(EmbeddedConnection, DestroyingTheConnectionUnlinksEverything) {
  TComponent statement;
  TTRMBase first(&statement), second(&statement);
  std::vector<TTRMBase*> destroyed;
  for (TTRMBase* link : {&first, &second}) {
    link->SetDatabase(db);
    // The sender is the link itself, not the connection, so the list records which link was told
    // and when.
    link->OnConnectionDestroying = [&destroyed](TObject* s) {
      destroyed.push_back(static_cast<TTRMBase*>(s));
    };
  }
  db->Open();
  delete db;
  // Links are told in the reverse of the order in which they were attached.
  EXPECT_EQ(destroyed, (std::vector<TTRMBase*>{&second, &first}));
  EXPECT_EQ(first.Database(), nullptr);
  // The link never set a transaction itself; the one it took from the connection is dropped
  // together with it.
  EXPECT_EQ(second.Transaction(), nullptr);
  EXPECT_EQ(tr->GetDatabaseCount(), 0);
}

// A program folder with a Russian name: the file name reaches the engine as
// the UTF-8 name it has on disk.
TEST(CyrillicFolderConnection, OpensDatabaseUnderRussianFolderName) {
  TestDatabase files;
  const std::string folder = files.Folder() + "/Орвек бухгалтерия";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  // The name is relative to the folder of files, so it lands in the directory just made.
  const std::string file = files.Create("Орвек бухгалтерия/книга.fdb", kSchema);
  // Connections take names in the program's ANSI character set, hence the conversion. The schema
  // inserts nothing, so 0 rows means the new database was opened and its table found.
  EXPECT_EQ(CountRows(Utf8ToAnsi(file)), 0);
}
