// Registry aliases and transaction kinds read back, and statements that
// outlive a lost connection.
#include <gtest/gtest.h>

#include <cstdlib>

#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "db/client/pTrmErrorHandler.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

// Points the registry stand-in (under $XDG_CONFIG_HOME) at a folder of the
// test's own while it lives.
class TOwnRegistry {
 public:
  // The old value is copied into a string because setenv may invalidate the pointer getenv
  // returned. The last argument, 1, makes setenv replace an existing value.
  explicit TOwnRegistry(const std::string& folder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    FHadValue = saved != nullptr;
    FSaved = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~TOwnRegistry() {
    if (FHadValue)
      setenv("XDG_CONFIG_HOME", FSaved.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

 private:
  // Tells an unset variable from an empty one, since FSaved is empty in both cases and the
  // destructor must restore the right state.
  bool FHadValue = false;
  std::string FSaved;
};

const std::vector<AnsiString> kAliases = {"Software", "ZADU_Dorozuda", "Aliases"};
const std::vector<AnsiString> kKinds = {"Software", "ZADU_Dorozuda", "Transation Kinds"};

// The path is taken by value, so the shared constants stay unchanged.
std::vector<AnsiString> Under(std::vector<AnsiString> path, const AnsiString& key) {
  path.push_back(key);
  return path;
}

}  // namespace

TEST(RegistrySettings, AliasesAndTransactionKindsAreRead) {
  TestDatabase files;
  // Declared after files, so it is destroyed first and the variable is restored while files still
  // exists.
  TOwnRegistry registry(files.Folder());

  WriteRegValues(Under(kAliases, "old"), {"Database Name", "SQL_DIALECT", "lc_ctype"},
                 {Variant(AnsiString("/data/old.fdb")), Variant(AnsiString("1")),
                  Variant(AnsiString("NONE"))});
  WriteRegValues(Under(kAliases, "nameless"), {"user_name", "SQL_DIALECT"},
                 {Variant(AnsiString("CLERK")), Variant(AnsiString("1"))});
  TpTRMDatabase db;
  // Setting the alias name is enough to load the stored values; no separate read is called.
  db.SetAliasName("old");
  EXPECT_EQ(db.DBName(), "/data/old.fdb");
  EXPECT_EQ(db.SQLDialect(), 1);
  EXPECT_EQ(db.GetDBParamByDPB(48), "NONE");
  TpTRMDatabase nameless;
  nameless.SetAliasName("nameless");
  // Without a "Database Name" the read reports false, yet the user name and dialect that were
  // found are still applied.
  EXPECT_FALSE(nameless.ReadAliasParams());
  EXPECT_EQ(nameless.GetDBParamByDPB(28), "CLERK");
  EXPECT_EQ(nameless.SQLDialect(), 1);

  WriteRegValues(Under(kKinds, "1"), {"Name", "Params"},
                 {Variant(AnsiString("Reader")), Variant(AnsiString("read\r\nconcurrency"))});
  WriteRegValues(Under(kKinds, "2"), {"Name", "Params"},
                 {Variant(AnsiString("Writer")), Variant(AnsiString("write\r\nnowait"))});
  TpTRMTransaction atRunTime;
  // A kind is found by its "Name" value, not its key: "Writer" is stored under "2". Outside design
  // mode its stored params are not copied into TRParams.
  atRunTime.SetUserKindTransaction("Writer");
  EXPECT_EQ(atRunTime.TPBMode, tpbReadCommitted);
  EXPECT_EQ(atRunTime.TRParams()->Count(), 0);
  TpTRMTransaction designed;
  designed.SetDesigning(true);
  designed.SetUserKindTransaction("Writer");
  EXPECT_EQ(designed.TPBMode, tpbDefault);
  EXPECT_EQ(designed.TRParams()->Text(), "write\r\nnowait\r\n");
  // An unknown kind leaves the params of the previous one in place.
  designed.SetUserKindTransaction("Nobody");
  EXPECT_EQ(designed.TRParams()->Text(), "write\r\nnowait\r\n");
}

TEST(LostStatements, APreparedStatementRunsAgainAfterTheServerCameBack) {
  TestServer* server = nullptr;
  ASSERT_TRUE(StartTestServer(server));
  std::string file = server->CreateDatabase("lost-statements.fdb", "create table t (x integer);");
  // Declared before the database and transaction because their handlers hold a reference to it;
  // locals die in reverse order, so it outlives both.
  std::vector<AnsiString> calls;
  TpTrmErrorHandler handler;
  TpTRMDatabase db;
  db.SetName("db");
  db.SetLibraryName("fbclient.dll");
  SetTestLogin(db);
  db.SetDBName(server->ConnectionString(file));
  TpTRMTransaction tr;
  tr.SetName("tr");
  tr.SetDefaultDatabase(&db);
  tr.AfterEnd = [&](TTRMTransaction*, TTransactionAction action, bool force) {
    calls.push_back(action == TACommit && force ? "forced commit" : "other end");
  };
  db.BeforeDisconnect = [&](TObject*) { calls.push_back("before-disconnect"); };
  db.OnLostConnect = [&](TTRMDatabase*, ETRMError&, TOnLostConnectActions& actions) {
    calls.push_back("lost");
    // This choice makes the client close the connection after the loss, which the checks below
    // rely on.
    actions = laCloseConnect;
  };
  db.Open();

  TTRMQuery insert;
  insert.SetDatabase(&db);
  insert.SetTransaction(&tr);
  // Lets ExecQuery start the transaction itself. The list query lacks this option and has to run
  // after the insert or after an explicit start.
  insert.Options.Include(qoStartTransaction);
  insert.SetSQLText("insert into t (x) values (:X)");
  TTRMQuery list;
  list.SetDatabase(&db);
  list.SetTransaction(&tr);
  list.SetSQLText("select x from t");
  insert.ParamByName("X")->SetAsInteger(1);
  insert.ExecQuery();
  list.ExecQuery();
  ASSERT_TRUE(insert.Prepared());

  server->Kill();
  insert.ParamByName("X")->SetAsInteger(2);
  // The client learns of the dead server only through this call, so the states checked next are
  // the result of its error handling.
  EXPECT_THROW(insert.ExecQuery(), ETRMInterBaseError);
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(tr.Active());
  EXPECT_FALSE(insert.Prepared());
  // The list query took no part in the failing call but is closed as well.
  EXPECT_FALSE(list.Open());
  // The loss is reported before the transaction is ended by force, and BeforeDisconnect does not
  // run on this path.
  EXPECT_EQ(calls, (std::vector<AnsiString>{"lost", "forced commit"}));

  ASSERT_TRUE(server->Start());
  db.Open();
  insert.ParamByName("X")->SetAsInteger(3);
  // Neither the text nor the handles are set again here: the statement prepares itself anew and
  // starts a new transaction.
  insert.ExecQuery();
  tr.Commit();
  // The commit ended the transaction the insert had started, and the list query does not start
  // one.
  tr.StartTransaction();
  list.ExecQuery();
  std::vector<Integer> values;
  for (; !list.Eof(); list.Next())
    values.push_back(list.Fields(0)->AsInteger());
  list.Close();
  tr.Commit();
  // Row 1 was never committed before the server died and the insert of 2 failed, so only 3
  // remains.
  EXPECT_EQ(values, std::vector<Integer>{3});
}
