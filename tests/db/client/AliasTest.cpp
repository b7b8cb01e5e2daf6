/*
 * Checks how a database component remembers its connection settings under an alias, and how it
 * reacts to a refused login or a lost connection. The first test opens one component under an
 * alias so that its settings are stored, then gives a second component the name alone and reads
 * them back. The second reads a property in its older form from a stream and follows the two names
 * of each connect event. The last puts recorders in two global application hooks, so a request to
 * end the program becomes an entry in a list.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "db/client/pTRMDatabase.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Threads.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

// The registry stand-in lives under $XDG_CONFIG_HOME; the test points it at
// its own folder.
TEST(Aliases, ConnectSavesTheAliasAndTheNameReadsIt) {
  TestDatabase files;
  std::string file = files.Create("alias.fdb");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // The text is copied at once because setenv may invalidate the pointer that getenv returned. The
  // pointer itself is used later just to tell an unset variable from an empty one.
  std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", files.Folder().c_str(), 1);

  {
    TpTRMDatabase db;
    EXPECT_EQ(db.WaitForRestoreConnect(), 0u);
    db.SetAliasName("ledger");  // no such key yet: nothing applied
    EXPECT_TRUE(db.DBName().empty());
    db.SetDBName(file);
    SetTestLogin(db);
    db.Open();
    EXPECT_THROW(db.SetAliasName("other"), ETRMClientError);  // error 13 while open
  }
  {
    TpTRMDatabase db;
    db.SetAliasName("ledger");
    EXPECT_EQ(db.DBName(), file);
    EXPECT_EQ(db.SQLDialect(), 3);
    EXPECT_EQ(db.GetDBParamByDPB(28), kTestUser);
    EXPECT_EQ(db.GetDBParamByDPB(48), "WIN1251");
    EXPECT_TRUE(db.GetDBParamByDPB(29).empty());  // the password is never stored
    // The first index of the result picks the requested name, the second picks the value (0) or
    // whether it was found (1), so {1, 1} is false for "absent".
    Variant values = ReadRegValues({"Software", "ZADU_Dorozuda", "Aliases", "ledger"},
                                   {"SQL_DIALECT", "absent"});
    EXPECT_EQ(VarToStr(VarArrayGet(values, {0, 0})), "3");
    EXPECT_FALSE(static_cast<bool>(VarArrayGet(values, {1, 1})));
  }
  if (saved)
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Aliases, OldFormsAndOtherEventNamesReachTheConnection) {
  // An older stored form keeps the setting under "SaveDBParams".
  TpTRMDatabase db;
  TMemoryStream stream;
  TWriter writer(&stream);
  writer.WritePropName("SaveDBParams");
  writer.WriteBoolean(false);
  stream.SetPosition(0);
  TReader reader(&stream);
  reader.ReadProperty(&db);
  EXPECT_FALSE(db.SaveAliasParamsAfterConnect);

  // OnLogin is BeforeConnect and AfterConnect is OnConnect.
  TestDatabase files;
  db.SetDBName(files.Create("events.fdb"));
  SetTestLogin(db);
  int connects = 0;
  db.AfterConnect = [&](TObject* sender) {
    EXPECT_EQ(sender, &db);
    ++connects;
  };
  // The refusal comes first: with doConnect false, Open returns without an exception and the
  // component stays closed, so connects is 1 after two calls of Open.
  bool allow = false;
  db.OnLogin = [&](TTRMDatabase*, TStrings* params, bool& doConnect) {
    EXPECT_EQ(params, db.DBParams());
    doConnect = allow;
  };
  EXPECT_NO_THROW(db.Open());
  EXPECT_FALSE(db.Connected());
  EXPECT_TRUE(db.BeforeConnect);
  allow = true;
  db.Open();
  EXPECT_TRUE(db.Connected());
  EXPECT_EQ(connects, 1);
  EXPECT_TRUE(db.OnConnect);
}

// A handler may give up on a lost connection: the program then ends, and
// when a reconnect attempt is what failed, the user is told why.
TEST(LostConnection, GivingUpEndsTheProgram) {
  TestDatabase files;
  std::string file = files.Create("lost.fdb");
  std::vector<AnsiString> seen;
  struct THooks {
    explicit THooks(std::vector<AnsiString>& seen) {
      ApplicationTerminate = [&seen] { seen.push_back("terminate"); };
      ApplicationHandleException = [&seen](TObject*) {
        try {
          // A bare throw rethrows the exception being handled, so this hook must be called from
          // inside a catch block; elsewhere it would end in std::terminate.
          throw;
        } catch (const Exception& e) {
          seen.push_back(e.Message());
        }
      };
    }
    // The hooks are global and hold a reference to seen, so they are cleared before seen goes out
    // of scope.
    ~THooks() {
      ApplicationTerminate = nullptr;
      ApplicationHandleException = nullptr;
    }
  } hooks(seen);

  TpTRMDatabase db;
  db.SetName("db");
  OpenTestConnection(db, file);
  TpTRMTransaction tr;
  tr.SetDefaultDatabase(&db);
  tr.StartTransaction();
  db.OnLostConnect = [](TTRMDatabase*, ETRMError&, TOnLostConnectActions& actions) {
    actions = laTerminateApp;
  };
  ETRMClientError lost(0, &db, "lost");
  TOnLostConnectActions actions = laCloseConnect;
  db.DoOnLostConnect(lost, actions);
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(tr.Active());
  EXPECT_EQ(seen, std::vector<AnsiString>{"terminate"});

  seen.clear();
  // A file that does not exist makes the reconnect attempt itself fail, which leads to
  // OnErrorRestoreConnect and puts the error text ahead of "terminate".
  db.SetDBName(file + ".missing");
  db.OnErrorRestoreConnect = [](TTRMDatabase*, ETRMError&, TOnLostConnectActions& actions) {
    actions = laTerminateApp;
  };
  db.TryRestoreConnect();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("lost.fdb.missing"), AnsiString::npos) << seen[0];
  EXPECT_EQ(seen[1], "terminate");
  EXPECT_FALSE(db.IsRestoringConnection());
}
