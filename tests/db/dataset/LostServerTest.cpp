// A dataset whose server goes away: fetching and posting through a server
// process that the test kills, with the error handler the program uses.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <functional>

#include "db/client/TRMErrors.h"
#include "db/client/pTRMDatabase.h"
#include "db/client/pTrmErrorHandler.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/data/DataLinks.h"
#include "platform/runtime/CodePages.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

const char* kItemsSchema =
    "create table ITEMS (ID integer not null primary key, NAME varchar(30));\n"
    "insert into ITEMS values (1, 'first');\n"
    "insert into ITEMS values (2, 'second');\n";

// More rows than the client takes from the server in one go.
const char* kManyRows = "select a.RDB$TYPE as T from RDB$TYPES a cross join RDB$TYPES b";

// The program's connection to a served database: read and write
// transactions, the error handler, and a dataset that commits each post.
class LostServerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartTestServer(server));
    if (file.empty())
      file = server->CreateDatabase("lost.fdb", kItemsSchema);
    db.SetName("db");
    db.SetLibraryName("fbclient.dll");
    SetTestLogin(db);
    db.SetDBName(server->ConnectionString(file));
    for (TpTRMTransaction* transaction : {&trRead, &trWrite})
      transaction->SetDefaultDatabase(&db);
    db.SetDefaultTransaction(&trRead);
    db.SetDefaultUpdateTransaction(&trWrite);
    db.Open();
    ds.SetName("ds");
    ds.SetDatabase(&db);
    ds.SetTransaction(&trRead);
    ds.SetUpdateTransaction(&trWrite);
    ds.AutoCommit = true;
  }
  void TearDown() override {
    ds.Close();
    if (server && !server->Running())
      server->Start();
  }

  // The items under the lock of each edit, their statements generated.
  void OpenProtected() {
    ds.SetOptions(ds.Options() + TpTRMDsOptions{poProtectedEdit});
    ds.SelectSQL()->SetText("select ID, NAME from ITEMS order by ID");
    ds.AutoUpdateOptions()->SetUpdateTableName("ITEMS");
    ds.AutoUpdateOptions()->SetKeyFields("ID");
    ds.AutoUpdateOptions()->AutoReWriteSqls = true;
    ds.Open();
  }

  static std::string file;
  TestServer* server = nullptr;
  TpTrmErrorHandler handler;
  TpTRMDatabase db;
  TpTRMTransaction trRead, trWrite;
  TpTRMDataSet ds;
};

std::string LostServerTest::file;

}  // namespace

// Every way of reading to the end: the error says the connection is lost,
// the rows read before stay in the dataset, and it can be browsed.
TEST_F(LostServerTest, ReadingToTheEndKeepsTheRowsFetchedBefore) {
  struct TCase {
    const char* name;
    std::function<void(TpTRMDataSet&)> read;
  };
  const TCase cases[] = {
      {"FetchAll", [](TpTRMDataSet& d) { d.FetchAll(); }},
      {"Last", [](TpTRMDataSet& d) { d.Last(); }},
      {"sort", [](TpTRMDataSet& d) { d.DoSort({Variant("T")}, {false}); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!db.Connected()) {
      ASSERT_TRUE(server->Start());
      db.Open();
    }
    ds.SelectSQL()->SetText(kManyRows);
    ds.Open();
    const Integer fetched = ds.RecordCount();
    ASSERT_GT(fetched, 0);
    server->Kill();
    TRaised error = Raised<ETRMError>([&] { c.read(ds); });
    EXPECT_TRUE(TpTrmErrorHandler::IsLostConnectionCode(error.IBErrorCode))
        << error.IBErrorCode << " " << error.Message;
    ASSERT_TRUE(ds.Active());
    EXPECT_GE(ds.RecordCount(), fetched);
    ds.First();
    EXPECT_FALSE(ds.FieldByName("T")->IsNull());
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    ds.Close();
  }
}

// Cached changes whose applying the server's end cuts off: the error says
// the connection is lost, nothing of them is on the server, and every change
// is still pending in the dataset; once the server is back they are applied
// whole.
TEST_F(LostServerTest, CachedChangesCutOffWhileApplyingStayPending) {
  const std::string cached = server->CreateDatabase("lostcache.fdb", kItemsSchema);
  db.Close();
  db.SetDBName(server->ConnectionString(cached));
  db.Open();
  ds.AutoCommit = false;
  ds.SetCachedUpdates(true);
  ds.SelectSQL()->SetText("select ID, NAME from ITEMS order by ID");
  ds.UpdateSQL()->SetText("update ITEMS set NAME = :NAME where ID = :ID");
  ds.InsertSQL()->SetText("insert into ITEMS (ID, NAME) values (:ID, :NAME)");
  ds.Open();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("первый"_a);
  ds.Post();
  ds.Next();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("второй"_a);
  ds.Post();
  ds.Append();
  ds.FieldByName("ID")->SetAsInteger(3);
  ds.FieldByName("NAME")->SetAsString("третий"_a);
  ds.Post();
  ASSERT_TRUE(ds.UpdatesPending());
  Integer applied = 0;
  ds.AfterUpdateRecord = [&](TDataSet*, TUpdateKind, bool&) {
    if (++applied == 1)
      server->Kill();
  };
  TRaised error = Raised<ETRMError>([&] { ds.ApplyCachedUpdates(true); });
  EXPECT_TRUE(TpTrmErrorHandler::IsLostConnectionCode(error.IBErrorCode))
      << error.IBErrorCode << " " << error.Message;
  EXPECT_EQ(applied, 1);
  ASSERT_TRUE(ds.Active());
  EXPECT_TRUE(ds.UpdatesPending());
  EXPECT_EQ(ds.RecordCount(), 3);
  struct TName {
    AnsiString shown;
    const char* utf8;
  };
  const TName names[] = {{"первый"_a, "первый"}, {"второй"_a, "второй"}, {"третий"_a, "третий"}};
  ds.First();
  for (const TName& name : names) {
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), name.shown) << name.utf8;
    EXPECT_NE(ds.UpdateStatus(), usUnmodified) << name.utf8;
    ds.Next();
  }

  ASSERT_TRUE(server->Start());
  const std::string read = "connect '" + server->ConnectionString(cached) +
                           "' user SYSDBA password '" + kTestPassword +
                           "';\nselect ID, NAME from ITEMS order by ID;\n";
  std::string shown = TestDatabase::RunIsql("set names UTF8;\n" + read);
  EXPECT_NE(shown.find("first"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("первый"), std::string::npos) << shown;
  db.ForceClose();
  db.Open();
  ASSERT_TRUE(ds.Active());
  ds.AfterUpdateRecord = nullptr;
  ds.ApplyCachedUpdates(true);
  trWrite.Commit();
  ds.MarkUpdatesApplied();
  EXPECT_FALSE(ds.UpdatesPending());
  shown = TestDatabase::RunIsql("set names UTF8;\n" + read);
  for (const TName& name : names)
    EXPECT_NE(shown.find(name.utf8), std::string::npos) << name.utf8 << "\n" << shown;
}

// A protected edit whose lock meets a lost connection is refused with the
// connection's error, which the error handler knows; the dataset stays
// browsing.
TEST_F(LostServerTest, AProtectedEditOnALostConnectionIsRefused) {
  OpenProtected();
  server->Kill();
  TRaised error = Raised<ETRMError>([&] { ds.Edit(); });
  EXPECT_TRUE(TpTrmErrorHandler::IsLostConnectionCode(error.IBErrorCode))
      << error.IBErrorCode << " " << error.Message;
  EXPECT_EQ(ds.State(), dsBrowse);
}

// Once the connection is back, the dataset left open takes edits: the first
// one learns a text field's character set from the statement prepared again.
TEST_F(LostServerTest, AnOpenDataSetTakesEditsOnceTheConnectionIsBack) {
  OpenProtected();
  server->Kill();
  EXPECT_THROW(ds.Edit(), ETRMError);
  ASSERT_TRUE(server->Start());
  db.ForceClose();
  db.Open();
  ASSERT_TRUE(ds.Active());
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("снова"_a);
  ds.Post();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("first");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "first");
}

// Once the connection is back, the dataset left open (its cursor not at the
// end) takes an insert, an edit, a refresh and a delete, each on the server.
TEST_F(LostServerTest, AnOpenDataSetTakesEveryChangeOnceTheConnectionIsBack) {
  const std::string back = server->CreateDatabase("lostback.fdb", kItemsSchema);
  db.Close();
  db.SetDBName(server->ConnectionString(back));
  db.Open();
  OpenProtected();
  server->Kill();
  EXPECT_THROW(ds.Edit(), ETRMError);
  ASSERT_TRUE(server->Start());
  db.ForceClose();
  db.Open();
  ASSERT_TRUE(ds.Active());
  ds.Insert();
  ds.FieldByName("ID")->SetAsInteger(3);
  ds.FieldByName("NAME")->SetAsString("третий"_a);
  ds.Post();
  ASSERT_TRUE(ds.Locate("ID", 1, {}));
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("первый"_a);
  ds.Post();
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "первый"_a);
  ASSERT_TRUE(ds.Locate("ID", 3, {}));
  ds.Delete();
  // The search reaches the rows not read before the loss, which it cannot
  // tell about.
  EXPECT_THROW(ds.Locate("ID", 3, {}), ETRMError);
  const std::string shown = TestDatabase::RunIsql(
      "set names UTF8;\nconnect '" + server->ConnectionString(back) + "' user SYSDBA password '" +
      kTestPassword + "';\nselect list(NAME, '|') from (select NAME from ITEMS order by ID);\n");
  EXPECT_NE(shown.find("первый|second"), std::string::npos) << shown;
}

// The rows the dataset had not yet read when the connection was lost are
// never taken for the end of the list: every way of reading on says the list
// is incomplete, the rows read stay, and the list opened again is whole.
TEST_F(LostServerTest, RowsNotReadBeforeTheLossAreMissedAloud) {
  OpenProtected();
  ASSERT_EQ(ds.RecordCount(), 1);
  server->Kill();
  EXPECT_THROW(ds.Edit(), ETRMError);
  ASSERT_TRUE(server->Start());
  db.ForceClose();
  db.Open();
  ASSERT_TRUE(ds.Active());
  // A grid showing more rows than are cached fills its rows up to them
  // quietly, and a post is not failed for the rows missing.
  TDataSource source;
  source.SetDataSet(&ds);
  TDataLink grid;
  grid.SetBufferCount(20);
  grid.SetDataSource(&source);
  bool posted = false;
  ds.AfterPost = [&](TDataSet*) { posted = true; };
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("first");
  ds.Post();
  EXPECT_TRUE(posted);
  struct TCase {
    const char* name;
    std::function<void(TpTRMDataSet&)> read;
  };
  const TCase cases[] = {
      {"FetchAll", [](TpTRMDataSet& d) { d.FetchAll(); }},
      {"Last", [](TpTRMDataSet& d) { d.Last(); }},
      {"Next", [](TpTRMDataSet& d) { d.Next(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ds.First();
    TRaised error = Raised<ETRMError>([&] { c.read(ds); });
    EXPECT_NE(error.Message.find("список неполон"_a), std::string::npos) << error.Message;
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 1);
  }
  ds.Close();
  ds.Open();
  ds.FetchAll();
  EXPECT_EQ(ds.RecordCount(), 2);
  grid.SetDataSource(nullptr);
}

// A list with cached updates missing the rows lost with the connection:
// the end of its transaction does not fail for them (it reads no rows
// ahead), and a later read past the rows cached still says so.
TEST_F(LostServerTest, ACachedListMissingRowsLetsItsTransactionEnd) {
  ds.AutoCommit = false;
  ds.SetCachedUpdates(true);
  OpenProtected();
  ASSERT_EQ(ds.RecordCount(), 1);
  server->Kill();
  EXPECT_THROW(ds.Edit(), ETRMError);
  ASSERT_TRUE(server->Start());
  db.ForceClose();
  db.Open();
  ASSERT_TRUE(ds.Active());
  trRead.StartTransaction();
  EXPECT_NO_THROW(trRead.Commit());
  ASSERT_TRUE(ds.Active());
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_THROW(ds.FetchAll(), ETRMError);
}

// A batch cut off by the lost connection leaves every change pending.
TEST_F(LostServerTest, ABatchCutOffStaysPending) {
  const std::string cached = server->CreateDatabase("lostbatch.fdb", kItemsSchema);
  db.Close();
  db.SetDBName(server->ConnectionString(cached));
  db.Open();
  ds.AutoCommit = false;
  ds.SetCachedUpdates(true);
  ds.AutoUpdateOptions()->UseExecuteBlock = true;
  OpenProtected();
  for (const char* name : {"первый", "второй"}) {
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString(Utf8ToAnsi(name));
    ds.Post();
    ds.Next();
  }
  ds.AfterUpdateRecord = [&](TDataSet*, TUpdateKind, bool&) { server->Kill(); };
  TRaised error = Raised<ETRMError>([&] { ds.ApplyCachedUpdates(false); });
  EXPECT_TRUE(TpTrmErrorHandler::IsLostConnectionCode(error.IBErrorCode))
      << error.IBErrorCode << " " << error.Message;
  EXPECT_TRUE(ds.UpdatesPending());
  ds.First();
  EXPECT_EQ(ds.UpdateStatus(), usModified);
  ds.Next();
  EXPECT_EQ(ds.UpdateStatus(), usModified);
}

// The child half of the test below: a post that fails on a lost connection,
// then an ordinary exit.
TEST_F(LostServerTest, DISABLED_PostOnALostConnectionThenExit) {
  ds.SelectSQL()->SetText("select ID, NAME from ITEMS order by ID");
  ds.UpdateSQL()->SetText("update ITEMS set NAME = :NAME where ID = :ID");
  ds.Open();
  ds.Edit();
  ds.FieldByName("NAME")->SetAsString("changed");
  server->Kill();
  EXPECT_THROW(ds.Post(), Exception);
  ds.Cancel();
}

// The client library shuts down cleanly at exit after a post failed on a
// lost connection: nothing of the post stays registered with it.
TEST(LostServerExitTest, ProcessExitsCleanlyAfterAFailedPost) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=LostServerTest.DISABLED_PostOnALostConnectionThenExit"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
