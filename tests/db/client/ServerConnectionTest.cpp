/*
 * Runs a database connection through a real server process and checks how it opens, is refused, is
 * cancelled and is lost. SetUp starts the server, creates the database file on first use and
 * configures db without opening it, so a test can set its handlers before calling Open. The last
 * two tests kill the server, once between statements and once during a fetch, and follow the error
 * from the exception to the handler's LastErrorKind and the connection state.
 */
#include <gtest/gtest.h>

#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "db/client/pTrmErrorHandler.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// Client-server tests run against the fixture's own server process.
class ServerConnection : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartTestServer(server));
    // The path is static, so the first test creates the database and later ones reuse it, along
    // with rows already committed.
    if (file.empty())
      file = server->CreateDatabase("served.fdb", "create table t (x integer);");
    db.SetName("db");
    db.SetLibraryName("fbclient.dll");
    SetTestLogin(db);
    db.SetDBName(server->ConnectionString(file));
    tr.SetDefaultDatabase(&db);
  }

  static std::string file;
  std::vector<AnsiString> calls;  // outlives the connection's handlers
  TestServer* server = nullptr;
  TpTRMDatabase db;
  TpTRMTransaction tr;
};

std::string ServerConnection::file;

}  // namespace

TEST_F(ServerConnection, AttachDetachThroughTheServer) {
  db.Open();
  ASSERT_TRUE(db.Connected());
  EXPECT_TRUE(db.IsRemoteConnect());
  tr.StartTransaction();
  tr.ExecSQLImmediate(u"insert into t (x) values (1)");
  tr.Commit();
  db.Close();
  EXPECT_FALSE(db.Connected());
}

TEST_F(ServerConnection, WrongPasswordAndMissingFileAreServerErrors) {
  struct Case {
    const char* password;
    std::string file;
    Integer code;
  };
  // Each case has one cause: a bad password with the existing file, then the right password with a
  // missing one.
  const Case cases[] = {
      {"wrong", file, 335544472},
      {kTestPassword, file + ".missing", 335544344},
  };
  for (const Case& c : cases) {
    // Password and path are both set again on each pass, so the second case keeps nothing of the
    // first.
    db.ConnectParams()->SetPassword(c.password);
    db.SetDBName(server->ConnectionString(c.file));
    try {
      db.Open();
      ADD_FAILURE() << c.code;
    } catch (const ETRMInterBaseError& e) {
      EXPECT_EQ(e.IBErrorCode, c.code) << e.Message();
      EXPECT_FALSE(e.IBMessage.empty());
    }
  }
}

TEST_F(ServerConnection, BeforeConnectMayCancel) {
  // Open must return quietly here: an exception for the cancelled connect would fail the test.
  db.BeforeConnect = [](TTRMDatabase*, TStrings*, bool& doConnect) { doConnect = false; };
  db.Open();
  EXPECT_FALSE(db.Connected());
}

TEST_F(ServerConnection, KilledServerIsLostAndReconnected) {
  // The handler is not passed to db, yet the lost connection is read back from it below.
  TpTrmErrorHandler handler;
  db.BeforeDisconnect = [&](TObject*) { calls.push_back("before-disconnect"); };
  db.OnLostConnect = [&](TTRMDatabase*, ETRMError&, TOnLostConnectActions& actions) {
    calls.push_back("lost");
    actions = laWaitRestore;
  };
  db.OnErrorRestoreConnect = [&](TTRMDatabase*, ETRMError&, TOnLostConnectActions&) {
    calls.push_back("retry");  // the action stays laWaitRestore
  };
  db.AfterRestoreConnect = [&](TTRMDatabase*) { calls.push_back("restored"); };
  db.SetWaitForRestoreConnect(100);
  db.Open();
  tr.StartTransaction();

  server->Kill();
  try {
    tr.ExecSQLImmediate(u"insert into t (x) values (2)");
    FAIL() << "no error after the server died";
  } catch (const ETRMInterBaseError& e) {
    EXPECT_TRUE(TpTrmErrorHandler::IsLostConnectionCode(e.IBErrorCode)) << e.IBErrorCode;
  }
  EXPECT_EQ(handler.LastErrorKind, keLostConnect);
  // The loss closes the transaction too, which is why a new one is started after the restore.
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(tr.Active());
  // A few attempts fail while the server is down.
  WaitFor([&] { return calls.size() >= 3; }, 3000);

  ASSERT_TRUE(server->Start());
  EXPECT_TRUE(WaitFor([&] { return db.Connected(); }, 10000));
  EXPECT_FALSE(db.IsRestoringConnection());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "lost");
  EXPECT_EQ(calls.back(), "restored");
  // Losing the server is not an ordinary disconnect, so BeforeDisconnect must stay silent.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "before-disconnect"), 0);
  tr.StartTransaction();
  tr.ExecSQLImmediate(u"insert into t (x) values (3)");
  tr.Commit();
}

TEST_F(ServerConnection, ServerGoneDuringAFetchIsALostConnection) {
  TpTrmErrorHandler handler;
  db.OnLostConnect = [](TTRMDatabase*, ETRMError&, TOnLostConnectActions& actions) {
    actions = laCloseConnect;
  };
  db.Open();
  tr.StartTransaction();
  TTRMQuery select;
  select.SetDatabase(&db);
  select.SetTransaction(&tr);
  // More rows than the client takes from the server in one go.
  select.SetSQLText("select a.RDB$TYPE from RDB$TYPES a cross join RDB$TYPES b");
  select.ExecQuery();
  // Rows already at the client can still be returned by Next; the error comes when it has to ask
  // the server for more.
  server->Kill();
  TRaised error = Raised<ETRMInterBaseError>([&] {
    while (select.Next()) {
    }
  });
  EXPECT_TRUE(TpTrmErrorHandler::IsLostConnectionCode(error.IBErrorCode)) << error.Message;
  EXPECT_EQ(handler.LastErrorKind, keLostConnect);
  EXPECT_FALSE(select.Open());
}
