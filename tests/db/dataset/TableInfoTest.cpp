// The table and column description cache over a real embedded database:
// columns with their defaults and kinds, primary keys, selectable
// procedures, Boolean and GUID domains, entries per database, and the
// EXECUTE PROCEDURE texts.
#include <gtest/gtest.h>

#include <memory>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/TableInfo.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// T_INFO has one column for each case of the first test. T_PK2 declares its key as (K2, K1),
// against the order of its columns, so that key order and column order can be told apart. The set
// term lines let the procedure bodies contain semicolons. The quoted "b" of P_EXEC keeps its lower
// case, while unquoted names are stored in upper case.
const char* kInfoSchema =
    "create domain D_BOOLEAN smallint;\n"
    "create domain D_GUID char(16) character set octets;\n"
    "create domain D_CODE varchar(10) default 'X';\n"
    "create table T_INFO (ID integer not null primary key, NAME varchar(20) default '',\n"
    "  TXT varchar(20) default 'It''s', QTY integer default 5, D date default current_date,\n"
    "  FLAG D_BOOLEAN, G D_GUID, B blob sub_type 0, CODE D_CODE, NOTE varchar(10),\n"
    "  TOTAL computed by (QTY * 2));\n"
    "create table T_NOPK (A integer, B varchar(10));\n"
    "create table T_PK2 (K1 integer not null, K2 integer not null, V integer,\n"
    "  primary key (K2, K1));\n"
    "set term ^;\n"
    "create procedure P_SEL returns (X integer, Y varchar(10)) as begin suspend; end^\n"
    "create procedure P_EXEC (A integer, \"b\" integer) returns (R integer) as\n"
    "begin R = A; end^\n"
    "create procedure P_NONE as begin end^\n"
    "set term ;^\n";

// The two database files live for the whole suite, while SetUp gives each test a connection of its
// own to the first. Both files hold a table named T_INFO with different columns, so a test can see
// whether the cache keeps the databases apart.
class TableInfoTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    first = files->Create("info1.fdb", kInfoSchema);
    second = files->Create("info2.fdb", "create table T_INFO (OTHER integer);\n");
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  std::unique_ptr<TTRMDatabase> Connect(const std::string& file) {
    auto db = std::make_unique<TTRMDatabase>();
    OpenTestConnection(*db, file);
    return db;
  }

  void SetUp() override { db = Connect(first); }
  // The cache outlives the connection object and the test, so it is emptied here. Entries left
  // behind would upset the exact counts in EachTableIsReadOncePerDatabase.
  void TearDown() override {
    db.reset();
    TableInfoCollect().Clear();
  }

  static TestDatabase* files;
  static std::string first;
  static std::string second;
  std::unique_ptr<TTRMDatabase> db;
};

TestDatabase* TableInfoTest::files = nullptr;
std::string TableInfoTest::first;
std::string TableInfoTest::second;

}  // namespace

TEST_F(TableInfoTest, ColumnsCarryDefaultsKindsAndDomains) {
  // The name is passed in quotes and with a trailing blank, yet the entry must carry the bare name
  // T_INFO.
  TpTRMTableInfo* table = TableInfoCollect().GetTableInfo(db.get(), "\"T_INFO\" ", false);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->TableName, "T_INFO");
  EXPECT_EQ(table->DBName, db->DBName());
  // The key is not read together with the columns: the entry holds this marker until GetPrimaryKey
  // is called with a database.
  EXPECT_EQ(table->PrimaryKey, kDeferredPrimaryKey);
  EXPECT_GT(table->RelationFormat, 0);
  ASSERT_EQ(table->ColumnCount(), 11);
  EXPECT_EQ(table->ColumnName(0), "ID");
  EXPECT_EQ(table->ColumnName(10), "TOTAL");

  struct TCase {
    const char* Column;
    const char* Default;
    bool EmptyDefault, Computed, Comparable, Boolean, Guid;
  };
  // Default is the text without its outer quotes but with inner quotes still doubled, so 'It''s'
  // is expected as It''s. EmptyDefault separates a default of '' from no default at all, since
  // both give an empty text: it is true for NAME and false for NOTE.
  const TCase cases[] = {
      {"ID", "", false, false, true, false, false},
      {"NAME", "", true, false, true, false, false},
      {"TXT", "It''s", false, false, true, false, false},
      {"QTY", "5", false, false, true, false, false},
      {"D", "current_date", false, false, true, false, false},
      {"FLAG", "", false, false, true, true, false},
      {"G", "", false, false, true, false, true},
      {"B", "", false, false, false, false, false},
      {"CODE", "X", false, false, true, false, false},  // the domain's default
      {"NOTE", "", false, false, true, false, false},
      {"TOTAL", "", false, true, true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Column);
    TpTRMFieldInfo* info = table->FindColumn(AnsiString(c.Column));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->DefaultText, c.Default);
    EXPECT_EQ(info->EmptyStringDefault, c.EmptyDefault);
    EXPECT_EQ(info->Computed, c.Computed);
    EXPECT_EQ(info->Comparable, c.Comparable);
    EXPECT_EQ(info->CanBeBoolean(), c.Boolean);
    EXPECT_EQ(info->CanBeGuid(), c.Guid);
  }
  // Lookups ignore case; unknown columns and tables answer nothing.
  EXPECT_EQ(TableInfoCollect().GetFieldInfo(db.get(), "T_INFO", "qty", false),
            table->FindColumn("QTY"));
  EXPECT_EQ(table->FindColumn("MISSING"), nullptr);
  // An unknown table still gives an entry, not a null pointer; a caller can tell it by its column
  // count of zero.
  TpTRMTableInfo* unknown = TableInfoCollect().GetTableInfo(db.get(), "NO_SUCH_TABLE", false);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->ColumnCount(), 0);
}

TEST_F(TableInfoTest, EachTableIsReadOncePerDatabase) {
  TpTRMTableInfo* one = TableInfoCollect().GetTableInfo(db.get(), "T_INFO", false);
  // The same pointer shows that the second call was answered from the cache.
  EXPECT_EQ(TableInfoCollect().GetTableInfo(db.get(), "T_INFO", false), one);
  auto other = Connect(second);
  TpTRMTableInfo* two = TableInfoCollect().GetTableInfo(other.get(), "T_INFO", false);
  // The table name is the same but the database is not, so a shared entry would describe the wrong
  // columns to one of them.
  ASSERT_NE(two, one);
  EXPECT_EQ(two->ColumnCount(), 1);
  EXPECT_NE(two->FindColumn("OTHER"), nullptr);
  EXPECT_EQ(one->ColumnCount(), 11);
  // A connection that goes takes its entries with it.
  other.reset();
  // Two entries were held, one for each connection, and closing the second connection leaves one.
  // RemoveTable is then given just a name, here in quotes, and takes the count to zero.
  EXPECT_EQ(TableInfoCollect().EntryCount(), 1);
  TableInfoCollect().RemoveTable("\"T_INFO\"");
  EXPECT_EQ(TableInfoCollect().EntryCount(), 0);
}

TEST_F(TableInfoTest, PrimaryKeyIsReadInKeyOrderWhenFirstAsked) {
  struct TCase {
    const char* Table;
    const char* Key;
  };
  // The columns of T_PK2 stand as K1, K2 but its key as K2, K1, and the expected text follows the
  // key. A table without a key gives an empty text, which differs from the marker, so "no key" is
  // not mistaken for "not read yet".
  for (const TCase& c : {TCase{"T_INFO", "ID"}, TCase{"T_PK2", "K2;K1"}, TCase{"T_NOPK", ""}}) {
    SCOPED_TRACE(c.Table);
    TpTRMTableInfo* table = TableInfoCollect().GetTableInfo(db.get(), c.Table, false);
    EXPECT_EQ(table->GetPrimaryKey(db.get()), c.Key);
    // GetPrimaryKey also stores its answer in the entry, where it replaces the marker.
    EXPECT_EQ(table->PrimaryKey, c.Key);
  }
  // Without a database the marker stays.
  TpTRMTableInfo loose(&TableInfoCollect());
  loose.TableName = "T_INFO";
  EXPECT_EQ(loose.GetPrimaryKey(nullptr), kDeferredPrimaryKey);
}

TEST_F(TableInfoTest, SelectableProcedureGivesItsOutputParameters) {
  TpTRMTableInfo* table = TableInfoCollect().GetTableInfo(db.get(), "P_SEL", false);
  ASSERT_EQ(table->ColumnCount(), 2);
  EXPECT_EQ(table->ColumnName(0), "X");
  EXPECT_EQ(table->ColumnName(1), "Y");
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_TRUE(table->Column(i)->Comparable);
    EXPECT_TRUE(table->Column(i)->DefaultText.empty());
    EXPECT_FALSE(table->Column(i)->Computed);
  }
  // A procedure has no record format, so its entry holds 0, where the first test expects a number
  // above 0 for a table.
  EXPECT_EQ(table->RelationFormat, 0);
}

TEST_F(TableInfoTest, ValidateComparesTheRelationFormat) {
  TpTRMTableInfo* table = TableInfoCollect().GetTableInfo(db.get(), "T_NOPK", false);
  EXPECT_TRUE(table->Validate(db.get()));
  // Raising the stored number makes the entry look as if the table had been altered since it was
  // read. Validate then answers false and also marks the entry as unverified.
  table->RelationFormat += 1;
  EXPECT_FALSE(table->Validate(db.get()));
  EXPECT_TRUE(table->Unverified);
  // An unverified entry that fails validation is read anew when met.
  TableInfoCollect().ValidateUnverified = true;
  TpTRMTableInfo* again = TableInfoCollect().GetTableInfo(db.get(), "T_NOPK", false);
  // The switch belongs to the shared cache, so it is put back at once and later tests find it off.
  TableInfoCollect().ValidateUnverified = false;
  EXPECT_FALSE(again->Unverified);
  EXPECT_TRUE(again->Validate(db.get()));
  auto other = Connect(second);
  // The second database has no T_NOPK, so the entry cannot match there.
  EXPECT_FALSE(again->Validate(other.get()));
}

TEST_F(TableInfoTest, ExecProcSQLListsInputParametersAndIsCached) {
  struct TCase {
    const char* Name;
    const char* SQL;
  };
  // The procedure name appears in the text as the caller spelled it, quotes included. Parameters
  // follow as ?name, with quotes where the stored name needs them. Without input parameters there
  // are no brackets, and the text ends in a blank.
  const TCase cases[] = {
      {"P_EXEC", "EXECUTE PROCEDURE P_EXEC (?A, ?\"b\")"},
      {"\"P_EXEC\"", "EXECUTE PROCEDURE \"P_EXEC\" (?A, ?\"b\")"},
      {"P_NONE", "EXECUTE PROCEDURE P_NONE "},
  };
  // TearDown does not clear this collection, so the test compares with the count found at its
  // start.
  Integer before = StoredProcCollect().Count();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    AnsiString sql;
    StoredProcCollect().GetExecProcSQL(db.get(), c.Name, sql, false);
    EXPECT_EQ(sql, c.SQL);
  }
  // P_EXEC and "P_EXEC" share one entry.
  EXPECT_EQ(StoredProcCollect().Count(), before + 2);
  AnsiString sql;
  StoredProcCollect().GetExecProcSQL(db.get(), "P_EXEC", sql, true);
  EXPECT_EQ(sql, "EXECUTE PROCEDURE P_EXEC (?A, ?\"b\")");
  EXPECT_EQ(StoredProcCollect().Count(), before + 2);
}

// In dialect 1 names are upper-cased, so a lower-case name finds the
// procedure and its parameters are named as the dialect reads them.
TEST_F(TableInfoTest, ExecProcSQLInDialectOne) {
  TTRMDatabase dialect1;
  SetTestLogin(dialect1);
  dialect1.SetSQLDialect(1);
  dialect1.SynchronizeTime = false;
  dialect1.SetDBName(first.c_str());
  dialect1.Open();
  AnsiString sql;
  StoredProcCollect().GetExecProcSQL(&dialect1, "p_exec", sql, true);
  // The procedure name stays as it was passed, while the parameter declared as "b" becomes a bare
  // ?B.
  EXPECT_EQ(sql, "EXECUTE PROCEDURE p_exec (?A, ?B)");
}
