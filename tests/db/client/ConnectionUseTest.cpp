// A connection as a programmer of the client library uses it: each
// character set, a database of another dialect, the login prompt, a closed
// connection asked a question, one-row queries, closing with work still
// open, two connections in each other's way.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/IBClientLibrary.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMServices.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Strings.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/TestDatabase.h"

namespace {

const char* kUseSchema =
    "create sequence entity_id;\n"
    "create sequence \"MixedGen\";\n"
    "create table t (id integer not null primary key, name varchar(20));\n"
    "create role CLERK;\n"
    "grant CLERK to SYSDBA;\n";

class ConnectionUse : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("use.fdb", kUseSchema);
    // A Russian text put in through the program's own character set.
    TTRMDatabase db;
    OpenTestConnection(db, file);
    Variant none;
    db.QueryValues("insert into t (id, name) values (:id, :name)", 0,
                   {Variant(1), Variant("Привет"_a)}, nullptr, false, none);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    owner = std::make_unique<TComponent>();
    owner->SetName("Dm");
    db = new TTRMDatabase(owner.get());
    db->SetName("db");
    SetTestLogin(*db);
    db->SynchronizeTime = false;
    db->SetDBName(file.c_str());
  }

  static Variant ValueOn(TTRMDatabase& database, const AnsiString& sql) {
    Variant value;
    database.QueryValue(sql, 0, nullptr, false, value);
    return value;
  }

  // What a fresh WIN1251 connection reads.
  static Variant ReadFresh(const AnsiString& sql) {
    TTRMDatabase other;
    OpenTestConnection(other, file);
    return ValueOn(other, sql);
  }

  static TestDatabase* files;
  static std::string file;
  std::unique_ptr<TComponent> owner;
  TTRMDatabase* db = nullptr;
};

TestDatabase* ConnectionUse::files = nullptr;
std::string ConnectionUse::file;

}  // namespace

// One connection reopened in each character set: the facts it learns from
// the server, and a Russian text read and written through it.
TEST_F(ConnectionUse, EachCharacterSetReadsAndWritesRussianText) {
  struct Case {
    const char* charset;
    Integer id;
    bool unicode, none, textBlobs;
  };
  const Case cases[] = {
      {"WIN1251", 52, false, false, false},
      {"UTF8", 4, true, false, true},
      {"NONE", 0, false, true, true},
  };
  Integer key = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    db->ConnectParams()->SetCharSet(c.charset);
    db->Open();
    EXPECT_EQ(db->GetConnectCharsetID(), c.id);
    EXPECT_EQ(db->IsUnicodeConnection(), c.unicode);
    EXPECT_EQ(db->IsNoneConnection(), c.none);
    EXPECT_EQ(db->IsUnicodeOrNoneConnection(), c.unicode || c.none);
    EXPECT_EQ(db->GetTextBlobCharsetSupport(), c.textBlobs);
    EXPECT_FALSE(db->IsUnicodeColumnCharset(52));
    EXPECT_EQ(db->IsUnicodeColumnCharset(4), c.unicode || c.none);

    Variant value;
    db->QueryValues("select name from t where id = :id", 0, {Variant(1)}, nullptr, false, value);
    EXPECT_EQ(VarToStr(value), "Привет"_a);
    if (c.none) {  // written through a NONE connection: see the disabled test below
      db->Close();
      continue;
    }
    ++key;
    db->QueryValues("insert into t (id, name) values (:id, :name)", 0,
                    {Variant(key), Variant("Ёлка"_a)}, nullptr, false, value);
    db->Close();
    EXPECT_EQ(VarToStr(ReadFresh("select name from t where id = " + IntToStr(key))), "Ёлка"_a);
  }
}

// A Russian text parameter through a NONE connection reaches the column as
// its own character set's text.
TEST_F(ConnectionUse, ANoneConnectionWritesARussianParameter) {
  db->ConnectParams()->SetCharSet("NONE");
  db->Open();
  Variant none;
  db->QueryValues("insert into t (id, name) values (:id, :name)", 0,
                  {Variant(150), Variant("Ёлка"_a)}, nullptr, false, none);
  db->Close();
  EXPECT_EQ(VarToStr(ReadFresh("select name from t where id = 150")), "Ёлка"_a);
}

// A dialect 1 database lowers the dialect asked for; a higher one is then
// refused, and generator names are upper-cased as dialect 1 reads them.
TEST_F(ConnectionUse, ADialectOneDatabaseLowersTheDialect) {
  const std::string old = files->Folder() + "/dialect1.fdb";
  bool ok = false;
  const std::string out = TestDatabase::RunIsql(
      "set sql dialect 1;\ncreate database '" + old + "' user '" + kTestUser + "' password '" +
          kTestPassword + "';\ncreate generator old_id;\ncommit;\n",
      &ok);
  ASSERT_TRUE(ok) << out;
  db->SetDBName(old.c_str());
  ASSERT_EQ(db->SQLDialect(), 3);
  db->Open();
  EXPECT_EQ(db->GetDatabaseDialect(), 1);
  EXPECT_EQ(db->SQLDialect(), 1);
  EXPECT_TRUE(db->NeedUpperCaseNames());
  EXPECT_EQ(Raised<ETRMClientError>([&] { db->SetSQLDialect(3); }).SQLCode, 61);
  EXPECT_EQ(Raised<ETRMClientError>([&] { db->SetSQLDialect(0); }).SQLCode, 61);
  EXPECT_EQ(db->GenId("  old_id ", nullptr, 7), 7);
}

// Each parameter line as a programmer may write it reaches the attachment.
TEST_F(ConnectionUse, ParameterLinesInEachSpellingReachTheServer) {
  const char* variants[] = {
      "user_name=SYSDBA\npassword=plumbtide\nsql_role_name=CLERK",
      "ISC_DPB_USER_NAME=SYSDBA\nIsc_Dpb_Password=plumbtide\nisc_dpb_sql_role_name=CLERK",
      "  user_name=SYSDBA  \npassword=plumbtide\n\nsql_role_name=CLERK\nnum_buffers=300\n"
      "connect_timeout=10\ndummy_packet_interval=60\nlc_messages=WIN1251\nsql_dialect=3",
  };
  for (const char* lines : variants) {
    SCOPED_TRACE(lines);
    db->DBParams()->SetText(lines);
    db->Open();
    EXPECT_EQ(VarToStr(ValueOn(*db, "select current_role from rdb$database")), "CLERK");
    EXPECT_EQ(db->ConnectParams()->RoleName(), "CLERK");
    db->Close();
  }
}

// The login prompt: cancelled it refuses the attach; accepted, its answers
// become the parameter lines the attach uses.
TEST_F(ConnectionUse, LoginPromptCancelsOrSuppliesTheLogin) {
  const TLoginDialogHook saved = LoginDialogHook;
  static AnsiString askedUser;
  static bool accept = false;
  LoginDialogHook = [](const AnsiString&, AnsiString& user, AnsiString& password,
                       AnsiString& role) {
    askedUser = user;
    password = kTestPassword;
    role = "CLERK";
    return accept;
  };
  db->ConnectParams()->SetPassword("wrong");
  db->UseLoginPrompt = true;
  TRaised cancelled = Raised<ETRMClientError>([&] { db->Open(); });
  EXPECT_EQ(cancelled.SQLCode, 7);
  EXPECT_EQ(cancelled.Message, "Operation cancelled at user's request.");
  EXPECT_FALSE(db->Connected());
  EXPECT_EQ(askedUser, kTestUser);

  accept = true;
  db->Open();
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(db->ConnectParams()->Password(), kTestPassword);
  EXPECT_EQ(VarToStr(ValueOn(*db, "select current_role from rdb$database")), "CLERK");
  db->Close();
  LoginDialogHook = saved;
}

// A question to a closed connection: client error 12 with its dotted name,
// or a silent reconnect with AutoReconnect.
TEST_F(ConnectionUse, AClosedConnectionRefusesOrReconnects) {
  TRaised closed = Raised<ETRMClientError>([&] { db->GetServerVersion(); });
  EXPECT_EQ(closed.SQLCode, 12);
  EXPECT_EQ(closed.Message, "Dm.db: Cannot perform operation -- DB is not open.");
  db->AutoReconnect = true;
  EXPECT_FALSE(db->GetServerVersion().empty());
  EXPECT_TRUE(db->Connected());
  db->Close();
  EXPECT_EQ(db->GetAttachmentID(), -1);
}

// One-row queries: a statement without columns leaves False, a select of
// several columns gives them all, and a failure rolls back the transaction
// it ran in, also one the caller gave.
TEST_F(ConnectionUse, OneRowQueries) {
  db->Open();
  Variant value = 5;
  db->QueryValues("update t set name = name where id = :id", 0, {Variant(1)}, nullptr, false,
                  value);
  EXPECT_EQ(VarType(value), varBoolean);
  EXPECT_FALSE(static_cast<bool>(value));
  EXPECT_FALSE(db->GetInternalTransaction()->Active());  // committed after

  db->QueryValues("select id, name from t where id = :id", -1, {Variant(1)}, nullptr, true, value);
  ASSERT_TRUE(VarIsArray(value));
  EXPECT_EQ(static_cast<Integer>(VarArrayGet(value, {0})), 1);
  EXPECT_EQ(VarToStr(VarArrayGet(value, {1})), "Привет"_a);

  TTRMTransaction tr;
  tr.SetDefaultDatabase(db);
  tr.StartTransaction();
  db->QueryValues("insert into t (id, name) values (:id, 'kept')", 0, {Variant(50)}, &tr, false,
                  value);
  EXPECT_TRUE(tr.Active());  // a given transaction stays open
  TRaised duplicate = Raised<ETRMInterBaseError>([&] {
    db->QueryValues("insert into t (id, name) values (:id, 'twice')", 0, {Variant(50)}, &tr, false,
                    value);
  });
  EXPECT_NE(duplicate.IBErrorCode, 0);
  EXPECT_FALSE(tr.Active());
  EXPECT_EQ(static_cast<Integer>(ValueOn(*db, "select count(*) from t where id = 50")), 0);
}

TEST_F(ConnectionUse, GeneratorNamesPlainOrQuoted) {
  db->Open();
  const Int64 first = db->GenId("entity_id", nullptr, 1);
  EXPECT_EQ(db->GenId("ENTITY_ID", nullptr, 1), first + 1);
  EXPECT_EQ(db->GenId("\"MixedGen\"", nullptr, 5), 5);
  EXPECT_EQ(db->GenId("\"MixedGen\"", nullptr, 0), 5);
}

// Closing ends an open transaction by its TimeoutAction, a retaining one
// in its hard form: what it wrote is kept or gone for everyone.
TEST_F(ConnectionUse, ClosingEndsOpenWorkByItsTimeoutAction) {
  struct Case {
    TTransactionAction action;
    bool kept;
  };
  const Case cases[] = {{TACommit, true},
                        {TACommitRetaining, true},
                        {TARollback, false},
                        {TARollbackRetaining, false}};
  Integer key = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    TTRMTransaction tr;
    tr.SetDefaultDatabase(db);
    tr.TimeoutAction = c.action;
    db->Open();
    tr.StartTransaction();
    ++key;
    Variant none;
    db->QueryValues("insert into t (id, name) values (:id, 'open')", 0, {Variant(key)}, &tr, false,
                    none);
    db->Close();
    EXPECT_FALSE(tr.Active());
    EXPECT_EQ(static_cast<Integer>(ReadFresh("select count(*) from t where id = " + IntToStr(key))),
              c.kept ? 1 : 0);
  }
}

// A failing disconnect event is named with the connection; before the
// detach it keeps the connection open, after it the connection is closed.
TEST_F(ConnectionUse, FailingDisconnectEventsAreNamed) {
  db->Open();
  db->BeforeDisconnect = [](TObject*) { throw Exception("boom"); };
  EXPECT_EQ(Raised<Exception>([&] { db->Close(); }).Message,
            "Error of Dm.db.BeforeDisconnect. boom");
  EXPECT_TRUE(db->Connected());
  db->BeforeDisconnect = nullptr;
  db->AfterDisconnect = [](TObject*) { throw Exception("late"); };
  EXPECT_EQ(Raised<Exception>([&] { db->Close(); }).Message,
            "Error of Dm.db.AfterDisconnect. late");
  EXPECT_FALSE(db->Connected());
  db->AfterDisconnect = nullptr;
}

// Two connections changing one row: the second, without waiting, gets the
// server's lock conflict, its codes and its text in the family's form.
TEST_F(ConnectionUse, TwoConnectionsChangingOneRow) {
  db->Open();
  TTRMDatabase second;
  second.SetName("db2");
  OpenTestConnection(second, file);
  TTRMTransaction first, other;
  for (auto [tr, database] : {std::pair{&first, db}, std::pair{&other, &second}}) {
    tr->SetDefaultDatabase(database);
    tr->TRParams()->SetText("write\nnowait\nread_committed\nrec_version");
    tr->StartTransaction();
  }
  Variant none;
  db->QueryValues("update t set name = 'first' where id = 1", 0, {}, &first, false, none);
  try {
    second.QueryValues("update t set name = 'second' where id = 1", 0, {}, &other, false, none);
    FAIL() << "no conflict";
  } catch (const ETRMInterBaseError& e) {
    EXPECT_EQ(e.IBErrorCode, isc_deadlock);
    EXPECT_TRUE(e.HasStatusCode(isc_update_conflict)) << e.Message();
    EXPECT_TRUE(e.SQLMessage.ends_with(".\r\n")) << e.SQLMessage;
    EXPECT_TRUE(e.IBMessage.ends_with(".\r\n")) << e.IBMessage;
    EXPECT_NE(e.IBMessage.find("Update conflicts with concurrent update.\r\n"), AnsiString::npos)
        << e.IBMessage;
  }
  EXPECT_FALSE(other.Active());
  first.Commit();
  EXPECT_EQ(VarToStr(ReadFresh("select name from t where id = 1")), "first");
  first.StartTransaction();
  db->QueryValues("update t set name = :name where id = 1", 0, {Variant("Привет"_a)}, &first, false,
                  none);
  first.Commit();
}

// A missing database under a Russian folder name: the message names the
// file as the user wrote it.
TEST_F(ConnectionUse, AMissingFileIsNamedInRussian) {
  const AnsiString missing = Utf8ToAnsi(files->Folder() + "/Нет такой/книга.fdb");
  db->SetDBName(missing);
  TRaised error = Raised<ETRMInterBaseError>([&] { db->Open(); });
  EXPECT_NE(error.Message.find("книга.fdb"_a), AnsiString::npos) << AnsiToUtf8(error.Message);
  EXPECT_FALSE(db->Connected());
}

// A client names at most fifteen events in one event block; more names
// than that are not passed on.
TEST_F(ConnectionUse, AnEventBlockNamesAtMostFifteenEvents) {
  IIBClientLibrary* library = GetClientLibrary("fbclient.dll");
  std::vector<AnsiString> texts;
  for (int i = 0; i < 16; ++i)
    texts.push_back("event_" + IntToStr(i));
  std::vector<const char*> names;
  for (const AnsiString& text : texts)
    names.push_back(text.c_str());
  ISC_UCHAR* events15 = nullptr;
  ISC_UCHAR* results15 = nullptr;
  ISC_UCHAR* events16 = nullptr;
  ISC_UCHAR* results16 = nullptr;
  const ISC_LONG length15 = library->isc_event_block(&events15, &results15, 15, names.data());
  const ISC_LONG length16 = library->isc_event_block(&events16, &results16, 16, names.data());
  EXPECT_EQ(length16, length15);
  for (ISC_UCHAR* buffer : {events15, results15, events16, results16})
    library->isc_free(reinterpret_cast<ISC_SCHAR*>(buffer));
}

namespace {

// The fixture's own server, with a database of its own for these tests.
class ServedConnectionUse : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartTestServer(server));
    if (file.empty())
      file = server->CreateDatabase("use.fdb", kUseSchema);
    db.SetName("db");
    db.SetLibraryName("fbclient.dll");
    SetTestLogin(db);
    db.SynchronizeTime = false;
    db.SetDBName(server->ConnectionString(file).c_str());
  }

  static std::string file;
  TestServer* server = nullptr;
  TTRMDatabase db;
};

std::string ServedConnectionUse::file;

}  // namespace

// A login whose password is Russian, as an office administrator may give
// it, is accepted with that password, by the database and by the server's
// service manager (the office's backups).
TEST_F(ServedConnectionUse, ARussianPasswordLogsIn) {
  bool ok = false;
  const std::string out = TestDatabase::RunIsql(
      "set names utf8;\nconnect '" + server->ConnectionString(file) + "' user '" + kTestUser +
          "' password '" + kTestPassword +
          "';\ncreate or alter user BOOKKEEPER password 'Пароль1';\ncommit;\n",
      &ok);
  ASSERT_TRUE(ok) << out;
  db.DBParams()->SetText("user_name=BOOKKEEPER\npassword=" + "Пароль1"_a + "\nlc_ctype=WIN1251");
  try {
    db.Open();
  } catch (const ETRMError& e) {
    ADD_FAILURE() << AnsiToUtf8(e.Message());
  }
  EXPECT_TRUE(db.Connected());
  if (db.Connected())
    db.ForceClose();
  try {
    TTRMServices services("fbclient.dll", "127.0.0.1/" + IntToStr(server->Port()), "BOOKKEEPER",
                          "Пароль1"_a);
  } catch (const Exception& e) {
    ADD_FAILURE() << "the service manager: " << AnsiToUtf8(e.Message());
  }
}

// The server dies under an open transaction of a plain connection: the
// next statement fails as a lost connection, the connection closes by
// force, and opens again once the server is back.
TEST_F(ServedConnectionUse, AConnectionLostWithTheServerClosesAndReopens) {
  TTRMTransaction tr;
  tr.SetDefaultDatabase(&db);
  db.Open();
  tr.StartTransaction();
  server->Kill();
  Variant none;
  TRaised lost = Raised<ETRMInterBaseError>(
      [&] { db.QueryValues("update t set name = 'x'", 0, {}, &tr, false, none); });
  EXPECT_NE(lost.IBErrorCode, 0);
  db.ForceClose();
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(tr.Active());
  ASSERT_TRUE(server->Start());
  db.Open();
  EXPECT_TRUE(db.Connected());
  EXPECT_FALSE(db.GetServerVersion().empty());
  db.Close();
}
