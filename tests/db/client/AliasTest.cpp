#include <gtest/gtest.h>

#include <cstdlib>

#include "db/client/pTRMDatabase.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

// The registry stand-in lives under $XDG_CONFIG_HOME; the test points it at
// its own folder.
TEST(Aliases, ConnectSavesTheAliasAndTheNameReadsIt) {
  TestDatabase files;
  std::string file = files.Create("alias.fdb");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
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
