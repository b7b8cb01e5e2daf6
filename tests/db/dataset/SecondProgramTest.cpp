// A served database that a second program (isql-fb, a process of its own)
// changes under an open dataset set up as the program's are: a refresh
// shows its change, a row it deleted goes on refresh or refuses an edit,
// and a row it added comes with the next open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/client/pTRMDatabase.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/pTRMDataSet.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kCardsSchema =
    "create table CARDS (ID integer not null primary key, NAME varchar(30));\n"
    "insert into CARDS values (1, 'first');\n"
    "insert into CARDS values (2, 'second');\n"
    "insert into CARDS values (3, 'third');\n";

class SecondProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartTestServer(server));
    file = server->CreateDatabase("cards.fdb", kCardsSchema);
    SetTestLogin(db);
    db.SynchronizeTime = false;
    db.SetDBName(server->ConnectionString(file));
    db.Open();
    StartProgramTransactions(db, reader, writer);
    ds.SetName("cards");
    ds.SetDatabase(&db);
    ds.SetTransaction(&reader);
    ds.SetUpdateTransaction(&writer);
    ds.AutoCommit = true;
    ds.AutoUpdateOptions()->SetUpdateTableName("CARDS");
    ds.AutoUpdateOptions()->SetKeyFields("ID");
    ds.AutoUpdateOptions()->AutoReWriteSqls = true;
    ds.SelectSQL()->SetText("select ID, NAME from CARDS order by ID");
  }
  void TearDown() override { ds.Close(); }

  // Runs statements as a second program, committed at its end.
  void SecondProgram(const std::string& statements) {
    bool ok = false;
    const std::string out = TestDatabase::RunIsql(
        "connect '" + server->ConnectionString(file) + "' user '" + kTestUser + "' password '" +
            kTestPassword + "';\n" + statements + "\ncommit;\n",
        &ok);
    ASSERT_TRUE(ok) << out;
  }

  std::vector<AnsiString> Names() {
    std::vector<AnsiString> names;
    for (ds.First(); !ds.Eof(); ds.Next())
      names.push_back(ds.FieldByName("NAME")->AsString());
    return names;
  }

  TestServer* server = nullptr;
  std::string file;
  TpTRMDatabase db;
  TTRMTransaction reader, writer;
  TpTRMDataSet ds;
};

TEST_F(SecondProgramTest, ChangesOfAnotherProgramReachTheDataSet) {
  ds.Open();
  SecondProgram(
      "update CARDS set NAME = 'changed' where ID = 2;\n"
      "delete from CARDS where ID = 3;\n"
      "delete from CARDS where ID = 1;\n"
      "insert into CARDS values (4, 'fourth');");
  ASSERT_TRUE(ds.Locate("ID", 2, {}));
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "changed");

  // Gone without the option: the refresh leaves the record, an edit of it
  // is refused and nothing is taken as saved.
  ASSERT_TRUE(ds.Locate("ID", 3, {}));
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "third");
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("lost");
  EXPECT_THROW(ds.Post(), EDatabaseError);
  ds.Cancel();

  // With it, the refresh takes the record away.
  ds.SetOptions(ds.Options() + TpTRMDsOptions{poRefreshDeletedRecord});
  ASSERT_TRUE(ds.Locate("ID", 1, {}));
  ds.Refresh();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"changed", "third"}));

  ds.Close();
  ds.Open();
  EXPECT_EQ(Names(), (std::vector<AnsiString>{"changed", "fourth"}));
}

}  // namespace
