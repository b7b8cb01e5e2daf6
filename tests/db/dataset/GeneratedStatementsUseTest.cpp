// The extended dataset's generated statements, generator keys, new-record
// defaults and conditions used as a programmer of the library uses them:
// posted through the embedded server and read back over a second
// connection.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/StrUtil.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "db/client/pTRMQuery.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/DataSetsContainer.h"
#include "db/dataset/TRMFields.h"
#include "db/dataset/TableInfo.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kUseSchema =
    "create table K (ID integer not null primary key, NAME varchar(20), SUMMA numeric(15,2),\n"
    "  M blob sub_type text);\n"
    "create table NK (X integer, Y varchar(5));\n"
    "create table TRG (ID integer not null primary key, NAME varchar(20));\n"
    "create table BIGK (ID bigint not null primary key, NAME varchar(10));\n"
    "create table NUMK (ID numeric(18,0) not null primary key, NAME varchar(10));\n"
    "create table DEFS (ID integer not null primary key, N numeric(15,2) default 1.5,\n"
    "  DT date default '2024-01-15', BL boolean default true, NN integer not null,\n"
    "  NT integer default 3 not null, S varchar(10) default 'x');\n"
    "create table CMP (ID integer not null primary key, A integer, C computed by (A * 2));\n"
    "insert into CMP values (1, 5);\n"
    "create table DAYS (ID integer not null primary key, D date default current_date);\n"
    "create table UPR (ID integer not null primary key, NAME varchar(20));\n"
    "insert into UPR values (1, 'one');\n"
    "create domain D_BOOLEAN smallint;\n"
    "create domain D_GUID char(16) character set octets;\n"
    "create table FLAGS (ID integer not null primary key, F D_BOOLEAN default 1,\n"
    "  G D_GUID);\n"
    "create generator G_K;\n"
    "set generator G_K to 1000;\n"
    "create sequence \"Gen_Mixed\";\n"
    "set term ^;\n"
    "create trigger TRG_BI for TRG before insert as\n"
    "begin\n"
    "  if (new.ID is null) then new.ID = gen_id(G_K, 1);\n"
    "end^\n"
    "create trigger UPR_BU for UPR before update as\n"
    "begin\n"
    "  new.NAME = upper(new.NAME);\n"
    "end^\n"
    "set term ;^\n"
    "insert into K values (1, 'One', 1.5, null);\n"
    "insert into K values (2, 'Two', 2.5, null);\n"
    "insert into K values (3, 'Three', 3.5, null);\n"
    "insert into NK values (1, null);\n"
    "insert into NK values (2, 'b');\n";

// A connection with a read and a write transaction as the program's are.
struct TUser {
  explicit TUser(const std::string& file, const AnsiString& charset = "WIN1251") {
    OpenTestConnection(database, file, charset);
    StartProgramTransactions(database, reader, writer);
  }
  ~TUser() {
    for (TTRMTransaction* transaction : {&writer, &reader})
      if (transaction->Active())
        transaction->RollBack();
  }
  std::unique_ptr<TpTRMDataSet> DataSet(const AnsiString& select) {
    auto ds = std::make_unique<TpTRMDataSet>();
    ds->SetName("ds");
    ds->SetDatabase(&database);
    ds->SetTransaction(&reader);
    ds->SetUpdateTransaction(&writer);
    ds->AutoCommit = true;
    ds->SelectSQL()->SetText(select);
    return ds;
  }
  // One value as the server holds it now (committed), as text; "<null>".
  AnsiString Value(const AnsiString& sql) {
    TTRMTransaction look;
    look.SetDefaultDatabase(&database);
    look.TRParams()->SetText("read\nread_committed\nrec_version");
    look.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&look);
    query.SetSQLText(sql);
    query.ExecQuery();
    AnsiString value = query.Eof()                 ? AnsiString("<none>")
                       : query.Fields(0)->IsNull() ? AnsiString("<null>")
                                                   : query.Fields(0)->AsString();
    query.Close();
    look.Commit();
    return value;
  }
  void Exec(const AnsiString& sql) {
    TTRMTransaction work;
    work.SetDefaultDatabase(&database);
    work.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&work);
    query.SetSQLText(sql);
    query.ExecQuery();
    work.Commit();
  }

  TpTRMDatabase database;
  TTRMTransaction reader;
  TTRMTransaction writer;
};

class GeneratedStatementsUse : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("genuse.fdb", kUseSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  void TearDown() override { TableInfoCollect().Clear(); }

  static void Generated(TpTRMDataSet& ds, const AnsiString& table, const AnsiString& keys) {
    TAutoUpdateOptions* options = ds.AutoUpdateOptions();
    options->SetUpdateTableName(table);
    options->SetKeyFields(keys);
    options->AutoReWriteSqls = true;
  }

  static TestDatabase* files;
  static std::string file;
};

TestDatabase* GeneratedStatementsUse::files = nullptr;
std::string GeneratedStatementsUse::file;

}  // namespace

// Two users edit different fields of one row, each posting only the fields
// that changed: neither overwrites the other's change.
TEST_F(GeneratedStatementsUse, OnlyModifiedFieldsKeepAnotherUsersChange) {
  TUser first(file), second(file);
  auto a = first.DataSet("select ID, NAME, SUMMA from K where ID = 1");
  auto b = second.DataSet("select ID, NAME, SUMMA from K where ID = 1");
  for (TpTRMDataSet* ds : {a.get(), b.get()}) {
    Generated(*ds, "K", "ID");
    ds->AutoUpdateOptions()->CanChangeSQLs = true;
    ds->AutoUpdateOptions()->SetUpdateOnlyModifiedFields(true);
    ds->Open();
  }
  a->Edit();
  a->FieldByName("NAME")->SetAsString("Uno");
  a->Post();
  b->Edit();
  b->FieldByName("SUMMA")->SetAsFloat(9.25);
  b->Post();
  EXPECT_EQ(first.Value("select NAME || '/' || SUMMA from K where ID = 1"), "Uno/9.25");
  first.Exec("update K set NAME = 'One', SUMMA = 1.5 where ID = 1");
}

// A table without a key: every plain field is the key, and a row whose
// field is NULL is still written and deleted, exactly once.
TEST_F(GeneratedStatementsUse, ATableWithoutAKeyWritesItsRowWithANull) {
  TUser user(file);
  auto ds = user.DataSet("select X, Y from NK order by X");
  Generated(*ds, "NK", "");
  ds->Open();
  EXPECT_EQ(ds->AutoUpdateOptions()->KeyFields(), "X;Y");
  ASSERT_TRUE(ds->FieldByName("Y")->IsNull());
  ds->Edit();
  ds->FieldByName("Y")->SetAsString("a");
  ds->Post();
  EXPECT_EQ(user.Value("select Y from NK where X = 1"), "a") << ds->UpdateSQL()->Text();
  ds->Edit();
  ds->FieldByName("Y")->Clear();
  ds->Post();
  ds->Delete();
  EXPECT_EQ(user.Value("select count(*) from NK where X = 1"), "0") << ds->DeleteSQL()->Text();
  user.Exec("insert into NK values (1, null)");
}

// A key the server's trigger gives comes back through RETURNING, so the
// record shows it and the refresh after the post finds the row.
TEST_F(GeneratedStatementsUse, AKeyFromATriggerComesBackThroughReturning) {
  TUser user(file);
  auto ds = user.DataSet("select ID, NAME from TRG");
  Generated(*ds, "TRG", "ID");
  ds->AutoUpdateOptions()->UseReturningFields = {rfKeyFields};
  ds->Open();
  EXPECT_NE(ds->InsertSQL()->Text().find("RETURNING ID"), AnsiString::npos)
      << ds->InsertSQL()->Text();
  ds->Insert();
  ds->FieldByName("NAME")->SetAsString("new");
  ds->Post();
  ASSERT_FALSE(ds->FieldByName("ID")->IsNull());
  EXPECT_EQ(user.Value("select NAME from TRG where ID = " + ds->FieldByName("ID")->AsString()),
            "new");
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "new");
}

// The memo of a new record goes by a separate update after the insert.
TEST_F(GeneratedStatementsUse, SeparateBlobUpdateWritesTheMemoOfANewRecord) {
  TUser user(file);
  auto ds = user.DataSet("select ID, NAME, M from K order by ID");
  Generated(*ds, "K", "ID");
  ds->AutoUpdateOptions()->SeparateBlobUpdate = true;
  ds->Open();
  EXPECT_EQ(ds->InsertSQL()->Text().find(" M"), AnsiString::npos) << ds->InsertSQL()->Text();
  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(50);
  ds->FieldByName("M")->SetAsString("long memo");
  ds->Post();
  EXPECT_EQ(user.Value("select M from K where ID = 50"), "long memo");
  ds->Edit();
  ds->FieldByName("M")->SetAsString("changed");
  ds->Post();
  EXPECT_EQ(user.Value("select M from K where ID = 50"), "changed");
  ds->Delete();
  EXPECT_EQ(user.Value("select count(*) from K where ID = 50"), "0");
}

// Generator keys of every numeric key type, the generator's name quoted when
// it is written in quotes, the step taken; wgBeforePost fills the key just
// before the insert runs.
TEST_F(GeneratedStatementsUse, GeneratorKeysOfEveryKeyType) {
  TUser user(file);
  struct TCase {
    const char* Table;
    const char* Generator;
    Integer Step;
    TWhenGetGenID When;
  };
  const TCase cases[] = {
      {"K", "g_k", 10, wgOnNewRecord},
      {"BIGK", "\"Gen_Mixed\"", 1, wgBeforePost},
      {"NUMK", "G_K", 1, wgBeforePost},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Table);
    auto ds = user.DataSet(AnsiString("select ID, NAME from ") + c.Table);
    Generated(*ds, c.Table, "ID");
    TAutoUpdateOptions* options = ds->AutoUpdateOptions();
    options->GeneratorName = c.Generator;
    options->GeneratorStep = c.Step;
    options->WhenGetGenID = c.When;
    ds->Open();
    AnsiString before =
        user.Value(AnsiString("select gen_id(") + c.Generator + ", 0) from RDB$DATABASE");
    ds->Insert();
    EXPECT_EQ(ds->FieldByName("ID")->IsNull(), c.When == wgBeforePost);
    ds->FieldByName("NAME")->SetAsString("gen");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("ID")->AsLargeInt(), StrToInt64(before) + c.Step);
    EXPECT_EQ(user.Value(AnsiString("select NAME from ") + c.Table +
                         " where ID = " + ds->FieldByName("ID")->AsString()),
              "gen");
  }
}

// Imported column defaults of several classes reach a new record; NOT NULL
// columns without a default become required.
TEST_F(GeneratedStatementsUse, ImportedDefaultsAndRequiredFields) {
  TUser user(file);
  auto ds = user.DataSet("select * from DEFS");
  ds->SetPrepareOptions(ds->PrepareOptions() + TpPrepareOptions{pfSetRequiredFields});
  Generated(*ds, "DEFS", "ID");
  ds->Open();
  EXPECT_TRUE(ds->FieldByName("NN")->Required());
  EXPECT_FALSE(ds->FieldByName("NT")->Required());
  EXPECT_FALSE(ds->FieldByName("S")->Required());
  ds->Insert();
  EXPECT_EQ(ds->FieldByName("N")->AsFloat(), 1.5);
  EXPECT_EQ(ds->FieldByName("DT")->AsDateTime(), EncodeDate(2024, 1, 15));
  EXPECT_TRUE(ds->FieldByName("BL")->AsBoolean());
  EXPECT_EQ(ds->FieldByName("NT")->AsInteger(), 3);
  EXPECT_EQ(ds->FieldByName("S")->AsString(), "x");
  ds->Cancel();
}

// Conditions on a select whose own WHERE ORs two tests: a condition narrows
// the whole WHERE, not its last test.
TEST_F(GeneratedStatementsUse, AConditionNarrowsAnOredWhereAsAWhole) {
  TUser user(file);
  auto ds = user.DataSet("select ID from K where ID = 1 or ID = 3 order by ID");
  ds->Conditions()->AddCondition("two", "ID >= 2", true);
  ds->Conditions()->Apply();
  ds->Open();
  std::vector<Integer> ids;
  for (; !ds->Eof(); ds->Next())
    ids.push_back(ds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(ids, std::vector<Integer>{3}) << ds->SelectSQL()->Text();
}

// A row two users post at once: the second post is refused with the server's
// error, stays in edit, and goes through once the first user's is committed.
TEST_F(GeneratedStatementsUse, TheSecondOfTwoUsersEditingARowIsRefusedAndStaysInEdit) {
  TUser first(file), second(file);
  auto a = first.DataSet("select ID, NAME from K where ID = 2");
  auto b = second.DataSet("select ID, NAME from K where ID = 2");
  for (TpTRMDataSet* ds : {a.get(), b.get()}) {
    Generated(*ds, "K", "ID");
    ds->Open();
  }
  a->AutoCommit = false;
  a->Edit();
  a->FieldByName("NAME")->SetAsString("A");
  a->Post();
  b->Edit();
  b->FieldByName("NAME")->SetAsString("B");
  EXPECT_THROW(b->Post(), ETRMError);
  EXPECT_EQ(b->State(), dsEdit);
  first.writer.Commit();
  b->Post();
  EXPECT_EQ(first.Value("select NAME from K where ID = 2"), "B");
  first.Exec("update K set NAME = 'Two' where ID = 2");
}

// Writing a memo reports its progress to the thread's global container and
// to the dataset's own handler, as reading does.
TEST_F(GeneratedStatementsUse, WritingAMemoReportsProgressToTheGlobalContainer) {
  TUser user(file);
  TDataSetsContainer global;
  global.SetIsGlobalContainer(true);
  std::vector<Integer> heard, own;
  global.OnWriteBlobField = [&](TBlobField*, Integer, Integer done, bool&) {
    heard.push_back(done);
  };
  auto ds = user.DataSet("select ID, M from K where ID = 3");
  Generated(*ds, "K", "ID");
  ds->OnWriteBlobField = [&](TBlobField*, Integer, Integer done, bool&) { own.push_back(done); };
  ds->Open();
  ds->Edit();
  const AnsiString memo(200000, 'm');
  ds->FieldByName("M")->SetAsString(memo);
  ds->Post();
  EXPECT_EQ(user.Value("select char_length(M) from K where ID = 3"), "200000");
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), 200000);
  EXPECT_EQ(own, heard);
  global.SetIsGlobalContainer(false);
}

// Under pfSetReadOnlyFields a field of a joined table and a computed column
// become read-only, and the generated update leaves them out.
TEST_F(GeneratedStatementsUse, JoinedAndComputedFieldsBecomeReadOnly) {
  TUser user(file);
  auto ds = user.DataSet("select C.ID, C.A, C.C, K.NAME from CMP C join K on K.ID = C.ID");
  ds->SetPrepareOptions(ds->PrepareOptions() + TpPrepareOptions{pfSetReadOnlyFields});
  Generated(*ds, "CMP C", "ID");
  ds->Open();
  EXPECT_FALSE(ds->FieldByName("A")->ReadOnly());
  EXPECT_TRUE(ds->FieldByName("C")->ReadOnly());
  EXPECT_TRUE(ds->FieldByName("NAME")->ReadOnly());
  EXPECT_EQ(ds->UpdateSQL()->Text(),
            "Update CMP C Set\r\n     ID=?NEW_ID,\r\n     A=?NEW_A\r\nwhere C.ID=?OLD_ID\r\n");
  ds->Edit();
  ds->FieldByName("A")->SetAsInteger(6);
  ds->Post();
  EXPECT_EQ(ds->FieldByName("C")->AsInteger(), 12);
  user.Exec("update CMP set A = 5");
}

// The client's clock runs two days ahead of the server's: CURRENT_DATE of a
// new record is the server's date.
TEST_F(GeneratedStatementsUse, TodayOfANewRecordIsTheServersDate) {
  const TDateTime serverToday = Date();
  const TDateTime ahead = Now() + 2;
  SetNowSource([ahead] { return ahead; });
  struct TReset {
    ~TReset() { SetNowSource(nullptr); }
  } reset;
  TpTRMDatabase database;
  SetTestLogin(database);
  database.SetDBName(file.c_str());
  database.SynchronizeTime = true;
  database.Open();
  TTRMTransaction tr;
  tr.SetDefaultDatabase(&database);
  tr.StartTransaction();
  TpTRMDataSet ds;
  ds.SetDatabase(&database);
  ds.SetTransaction(&tr);
  ds.InsertSQL()->SetText("insert into DAYS (ID, D) values (:ID, :D)");
  ds.SelectSQL()->SetText("select ID, D from DAYS");
  ds.Open();
  ds.Insert();
  EXPECT_EQ(ds.FieldByName("D")->AsDateTime(), serverToday);
  ds.Cancel();
}

// A delete that must not run ("No Action") or a kind the dataset does not
// allow leaves the record in the dataset and on the server.
TEST_F(GeneratedStatementsUse, ADeleteThatMustNotRunKeepsTheRecord) {
  TUser user(file);
  for (bool noAction : {true, false}) {
    SCOPED_TRACE(noAction ? "No Action" : "not allowed");
    auto ds = user.DataSet("select ID, NAME from K where ID = 1");
    Generated(*ds, "K", "ID");
    ds->Open();
    if (noAction)
      ds->DeleteSQL()->SetText("No Action\r\ndelete from K where ID = :OLD_ID");
    else
      ds->AllowedUpdateKinds = {ukModify, ukInsert};
    EXPECT_EQ(ds->CanDelete(), noAction);
    try {
      ds->Delete();
    } catch (const EAbort&) {
      EXPECT_FALSE(noAction);
    }
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(user.Value("select count(*) from K where ID = 1"), "1");
  }
}

// Cached edits of different fields of two records, only modified fields
// written: each record's update writes its own changed field.
TEST_F(GeneratedStatementsUse, CachedEditsWriteEachRecordsOwnChangedFields) {
  TUser user(file);
  auto ds = user.DataSet("select ID, NAME, SUMMA from K where ID <= 2 order by ID");
  Generated(*ds, "K", "ID");
  ds->AutoUpdateOptions()->CanChangeSQLs = true;
  ds->AutoUpdateOptions()->SetUpdateOnlyModifiedFields(true);
  ds->SetCachedUpdates(true);
  ds->Open();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("first");
  ds->Post();
  ds->Next();
  ds->Edit();
  ds->FieldByName("SUMMA")->SetAsFloat(7.75);
  ds->Post();
  user.Exec("update K set SUMMA = 0.25 where ID = 1");
  user.Exec("update K set NAME = 'other' where ID = 2");
  ds->ApplyCachedUpdates(false);
  if (user.writer.Active())
    user.writer.Commit();
  EXPECT_EQ(user.Value("select NAME || '/' || SUMMA from K where ID = 1"), "first/0.25");
  EXPECT_EQ(user.Value("select NAME || '/' || SUMMA from K where ID = 2"), "other/7.75");
  user.Exec("update K set NAME = 'One', SUMMA = 1.5 where ID = 1");
  user.Exec("update K set NAME = 'Two', SUMMA = 2.5 where ID = 2");
}

// With every written column returned, the value a trigger gives reaches the
// record without a refresh.
TEST_F(GeneratedStatementsUse, ReturnedColumnsCarryTheTriggersValue) {
  TUser user(file);
  auto ds = user.DataSet("select ID, NAME from UPR");
  ds->SetOptions(ds->Options() - TpTRMDsOptions{poRefreshAfterPost});
  Generated(*ds, "UPR", "ID");
  ds->AutoUpdateOptions()->UseReturningFields = {rfAll};
  ds->Open();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("two");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "TWO") << ds->UpdateSQL()->Text();
}

// Only modified fields with a key from the generator before the post: the
// insert carries the key.
TEST_F(GeneratedStatementsUse, OnlyModifiedFieldsInsertTakesTheKeyFromTheGenerator) {
  TUser user(file);
  auto ds = user.DataSet("select ID, NAME, SUMMA from K");
  Generated(*ds, "K", "ID");
  TAutoUpdateOptions* options = ds->AutoUpdateOptions();
  options->CanChangeSQLs = true;
  options->SetUpdateOnlyModifiedFields(true);
  options->GeneratorName = "G_K";
  options->WhenGetGenID = wgBeforePost;
  ds->Open();
  ds->Insert();
  ds->FieldByName("NAME")->SetAsString("only");
  ds->Post();
  ASSERT_FALSE(ds->FieldByName("ID")->IsNull()) << ds->InsertSQL()->Text();
  EXPECT_EQ(user.Value("select NAME from K where ID = " + ds->FieldByName("ID")->AsString()),
            "only");
}

// Conditions over selects whose other parts hold WHERE words of their own.
TEST_F(GeneratedStatementsUse, ConditionsLandInTheMainWhere) {
  TUser user(file);
  struct TCase {
    const char* Select;
    const char* Expected;
  };
  const TCase cases[] = {
      {"select ID from K order by ID", "2,3"},
      {"select ID, (select count(*) from NK where NK.X = K.ID) C from K order by ID", "2,3"},
      {"select ID from K where ID in (select X from NK where Y is null) order by ID", ""},
      {"select ID from K where ID in (select X from NK where X > 0) order by ID", "2"},
      {"select ID from K where ID < 3 -- first two\norder by ID", "2"},
      {"select ID from K where (ID = 1 or ID = 2) group by ID having count(*) = 1 order by ID",
       "2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Select);
    auto ds = user.DataSet(c.Select);
    ds->Conditions()->AddCondition("two", "K.ID between 2 and 999", true);
    ds->Conditions()->Apply();
    ds->Open();
    AnsiString ids;
    for (; !ds->Eof(); ds->Next())
      ids += (ids.empty() ? "" : ",") + ds->FieldByName("ID")->AsString();
    EXPECT_EQ(ids, c.Expected) << ds->SelectSQL()->Text();
  }
}

// A quoted Cyrillic table whose columns are written only when they change,
// its Cyrillic default taken by a new record, over a WIN1251 and a UTF8
// connection.
TEST_F(GeneratedStatementsUse, ACyrillicTableThroughEveryCharacterSet) {
  {
    TUser owner(file);
    owner.Exec(
        "create table \"Касса\" (\"Номер\" integer not null primary key,\n"
        "  \"Сумма\" numeric(15,2), \"Имя\" varchar(20) default 'Приход №1')"_a);
  }
  Integer key = 0;
  for (const char* charset : {"WIN1251", "UTF8"}) {
    SCOPED_TRACE(charset);
    TableInfoCollect().Clear();
    TUser user(file, charset);
    auto ds = user.DataSet("select \"Номер\", \"Сумма\", \"Имя\" from \"Касса\""_a);
    Generated(*ds, "\"Касса\""_a, "Номер"_a);
    ds->AutoUpdateOptions()->CanChangeSQLs = true;
    ds->AutoUpdateOptions()->SetUpdateOnlyModifiedFields(true);
    ds->Open();
    ds->Insert();
    EXPECT_EQ(ds->FieldByName("Имя"_a)->AsString(), "Приход №1"_a);
    ds->FieldByName("Номер"_a)->SetAsInteger(++key);
    ds->FieldByName("Сумма"_a)->SetAsFloat(1.5);
    ds->Post();
    ds->Edit();
    ds->FieldByName("Сумма"_a)->SetAsFloat(2.25);
    ds->Post();
    EXPECT_NE(ds->UpdateSQL()->Text().find("\"Сумма\"=?\"NEW_Сумма\""_a), AnsiString::npos)
        << ds->UpdateSQL()->Text();
    TUser reader(file);
    EXPECT_EQ(
        reader.Value("select \"Имя\" || '/' || \"Сумма\" from \"Касса\" where \"Номер\" = "_a +
                     IntToStr(key)),
        "Приход №1/2.25"_a);
  }
}

// A Boolean column of the domain kind starts from its default 1, and each new
// record gets a GUID of its own.
TEST_F(GeneratedStatementsUse, BooleanDefaultAndFreshGuids) {
  TUser user(file);
  auto ds = user.DataSet("select ID, F, G from FLAGS");
  ds->SetPrepareOptions(ds->PrepareOptions() + TpPrepareOptions{psUseGuidField});
  ds->InsertSQL()->SetText("insert into FLAGS (ID, F, G) values (:ID, :F, :G)");
  ds->Open();
  ASSERT_NE(dynamic_cast<TTRMBooleanField*>(ds->FieldByName("F")), nullptr);
  ASSERT_NE(dynamic_cast<TTRMGuidField*>(ds->FieldByName("G")), nullptr);
  AnsiString guids[2];
  for (AnsiString& guid : guids) {
    ds->Insert();
    EXPECT_TRUE(ds->FieldByName("F")->AsBoolean());
    EXPECT_FALSE(ds->FieldByName("G")->IsNull());
    guid = ds->FieldByName("G")->AsString();
    ds->Cancel();
  }
  EXPECT_NE(guids[0], guids[1]);
}

// Applying conditions to an open dataset is refused by the statement; the
// text stays, and once closed the conditions apply.
TEST_F(GeneratedStatementsUse, ConditionsOfAnOpenDataSetWaitForItsClose) {
  TUser user(file);
  const AnsiString select = "select ID from K where ID < 3 order by ID";
  auto ds = user.DataSet(select);
  ds->Open();
  ds->Conditions()->AddCondition("two", "ID = 2", true);
  EXPECT_THROW(ds->Conditions()->Apply(), Exception);
  EXPECT_FALSE(ds->Conditions()->Busy());
  EXPECT_EQ(ds->SelectSQL()->Text(), select + "\r\n");
  ds->Close();
  ds->Conditions()->Apply();
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  ds->Close();
  ds->Conditions()->CancelApply();
  EXPECT_EQ(ds->SelectSQL()->Text(), select + "\r\n");
}

// Update objects keep the place asked of them in their kind's list; an
// unchanged record's update is "No Action" and only the objects run, in
// their order before and after the (skipped) statement.
TEST_F(GeneratedStatementsUse, UpdateObjectsRunInTheirPlacesAroundANoActionUpdate) {
  TUser user(file);
  auto ds = user.DataSet("select ID, NAME from K where ID = 3");
  Generated(*ds, "K", "ID");
  ds->AutoUpdateOptions()->CanChangeSQLs = true;
  ds->AutoUpdateOptions()->SetUpdateOnlyModifiedFields(true);
  std::vector<AnsiString> ran;
  auto object = [&](const char* name, TTRMOrderExecUO order, Integer place) {
    auto* o = new TpTRMUpdateObject(ds.get());
    o->SetName(name);
    o->SetDatabase(&user.database);
    o->SetTransaction(&user.writer);
    o->ExecuteOrder = order;
    o->SetOrderInList(place);
    o->SetDataSet(ds.get());
    o->SQL()->SetText("update K set SUMMA = SUMMA + 1 where ID = :OLD_ID");
    o->AfterExecute = [&ran, name](TObject*) { ran.push_back(name); };
    return o;
  };
  object("a", oeAfterDefault, 0);
  object("b", oeBeforeDefault, 0);
  object("c", oeBeforeDefault, 1);
  std::vector<AnsiString> names;
  for (TpTRMUpdateObject* o : ds->UpdateObjects(ukModify))
    names.push_back(o->Name() + IntToStr(o->OrderInList()));
  EXPECT_EQ(names, (std::vector<AnsiString>{"b0", "c1", "a2"}));
  ds->Open();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString(ds->FieldByName("NAME")->AsString());
  ds->Post();
  EXPECT_EQ(ds->UpdateSQL()->Text(), "No Action\r\n");
  EXPECT_EQ(ran, (std::vector<AnsiString>{"b", "c", "a"}));
  EXPECT_EQ(user.Value("select cast(SUMMA * 100 as integer) from K where ID = 3"), "650");
  user.Exec("update K set SUMMA = 3.5 where ID = 3");
}

// The generated refresh of a select with a parameter re-reads the posted row
// (the trigger's value comes back).
TEST_F(GeneratedStatementsUse, TheRefreshOfASelectWithAParameterFindsTheRow) {
  TUser user(file);
  auto ds = user.DataSet("select ID, NAME from UPR where ID >= :FROM_ID order by ID");
  Generated(*ds, "UPR", "ID");
  ds->Prepare();
  ds->ParamByName("FROM_ID")->SetAsInteger(1);
  ds->Open();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("three");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "THREE") << ds->RefreshSQL()->Text();
}

// A dataset that took keys from the generator is freed after its connection
// closed, and a second dataset on the same generator goes on after the first
// is freed.
TEST_F(GeneratedStatementsUse, DatasetsOfOneGeneratorOutliveEachOther) {
  TUser user(file);
  auto keyed = [&] {
    auto ds = user.DataSet("select ID, NAME from K");
    ds->InsertSQL()->SetText("insert into K (ID, NAME) values (:ID, :NAME)");
    ds->AutoUpdateOptions()->SetKeyFields("ID");
    ds->AutoUpdateOptions()->GeneratorName = "G_K";
    ds->AutoUpdateOptions()->WhenGetGenID = wgOnNewRecord;
    ds->Open();
    ds->Insert();
    EXPECT_FALSE(ds->FieldByName("ID")->IsNull());
    ds->Cancel();
    return ds;
  };
  auto first = keyed();
  auto second = keyed();
  first.reset();
  second->Insert();
  EXPECT_FALSE(second->FieldByName("ID")->IsNull());
  second->Cancel();
  second->Close();
  user.reader.Commit();
  user.database.Close();
  EXPECT_NO_THROW(second.reset());
}

// The thread's global container hears a dataset before the dataset's own
// container, and only once when it is that container; of two comparisons the
// own container's answer counts.
TEST_F(GeneratedStatementsUse, TheGlobalContainerHearsFirstAndOnce) {
  TUser user(file);
  TDataSetsContainer global, own;
  global.SetIsGlobalContainer(true);
  std::vector<AnsiString> heard;
  global.OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent event) {
    if (event == deAfterOpen)
      heard.push_back("global");
  };
  own.OnDataSetEvent = [&](TDataSet*, TKindDataSetEvent event) {
    if (event == deAfterOpen)
      heard.push_back("own");
  };
  global.OnCompareFieldValues = [](TField*, const Variant&, const Variant&, bool& compared) {
    compared = true;
    return 5;
  };
  own.OnCompareFieldValues = [](TField*, const Variant&, const Variant&, bool& compared) {
    compared = true;
    return -5;
  };
  auto ds = user.DataSet("select ID from K where ID = 1");
  ds->SetContainer(&own);
  ds->Open();
  EXPECT_EQ(ds->CompareFieldValues(ds->FieldByName("ID"), 1, 2), -5);
  ds->Close();
  ds->SetContainer(&global);
  ds->Open();
  EXPECT_EQ(heard, (std::vector<AnsiString>{"global", "own", "global"}));
  EXPECT_EQ(ds->CompareFieldValues(ds->FieldByName("ID"), 1, 2), 5);
  ds.reset();
  EXPECT_TRUE(global.DataSets().empty());
  global.SetIsGlobalContainer(false);
}
