// The table description cache as a dataset meets it over connections in
// WIN1251, UTF8 and NONE: quoted Cyrillic names of tables and columns,
// their defaults, their primary key, and the descriptions kept in a local
// cache file and read back.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/SchemaCacheFiles.h"
#include "db/dataset/TableInfo.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Written through a UTF8 connection.
const char* kPeopleSchema[] = {
    "create domain \"Флаг\" as boolean default true",
    "create table \"Люди\" (\"Номер\" integer not null, \"Фамилия\" varchar(20) default "
    "'Иванов',\n  \"Примечание\" varchar(20) character set UTF8 default 'Ёлка',\n"
    "  \"Пусто\" varchar(5) default '', \"Активен\" \"Флаг\",\n"
    "  constraint \"Ключ\" primary key (\"Номер\"))",
};

// The whole test runs once for each connection character set, which it gets as its parameter. The
// database is filled just once, through UTF8, so the runs read the same stored names, each through
// its own character set.
class TableInfoUseTest : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("people.fdb");
    TTRMDatabase database;
    OpenTestConnection(database, file, "UTF8");
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    // Each statement is committed by itself, because the table uses the domain that the statement
    // before it creates.
    for (const char* ddl : kPeopleSchema) {
      transaction.StartTransaction();
      transaction.ExecSQLImmediate(Utf8Decode(ddl));
      transaction.Commit();
    }
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  void SetUp() override {
    db = std::make_unique<TpTRMDatabase>();
    OpenTestConnection(*db, file, GetParam());
  }
  // The runs use the same file, so a description read over one character set must not be left to
  // answer the run over the next.
  void TearDown() override {
    db.reset();
    TableInfoCollect().Clear();
  }

  // Turns the UTF-8 literals of this source into the program's string form, so the same expected
  // values serve for the three character sets.
  static AnsiString A(const char* utf8) { return Utf8ToAnsi(utf8); }

  void ExpectNewRecordTakesTheDefaults() {
    TTRMTransaction tr;
    tr.SetDefaultDatabase(db.get());
    TpTRMDataSet ds;
    ds.SetDatabase(db.get());
    ds.SetTransaction(&tr);
    ds.SetPrepareOptions(TpPrepareOptions{pfImportDefaultValues, psUseBooleanField});
    ds.InsertSQL()->SetText(A("insert into \"Люди\" (\"Номер\") values (:\"Номер\")"));
    ds.SelectSQL()->SetText(A("select * from \"Люди\""));
    ds.Open();
    ds.Insert();
    EXPECT_EQ(ds.FieldByName(A("Фамилия"))->AsString(), A("Иванов"));
    EXPECT_EQ(ds.FieldByName(A("Примечание"))->AsString(), A("Ёлка"));
    EXPECT_TRUE(ds.FieldByName(A("Активен"))->AsBoolean());
    // The record is dropped without a post, so the insert statement is not run and the table stays
    // empty for the other runs.
    ds.Cancel();
    ds.Close();
  }

  static TestDatabase* files;
  static std::string file;
  std::unique_ptr<TpTRMDatabase> db;
};

TestDatabase* TableInfoUseTest::files = nullptr;
std::string TableInfoUseTest::file;

TEST_P(TableInfoUseTest, CyrillicNamesAndDefaults) {
  TpTRMTableInfo* table = TableInfoCollect().GetTableInfo(db.get(), A("\"Люди\""), false);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->ColumnCount(), 5);
  EXPECT_EQ(table->ColumnName(1), A("Фамилия"));
  TpTRMFieldInfo* surname = table->FindColumn(A("Фамилия"));
  ASSERT_NE(surname, nullptr);
  EXPECT_EQ(surname->DefaultText, A("Иванов"));
  // This column declares UTF8 for itself, unlike its neighbours, and the letter Ё lies outside the
  // unbroken range from А to я in WIN1251.
  TpTRMFieldInfo* note = table->FindColumn(A("Примечание"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->DefaultText, A("Ёлка"));
  EXPECT_TRUE(table->FindColumn(A("Пусто"))->EmptyStringDefault);
  EXPECT_EQ(table->FindColumn(A("Активен"))->DomainName, A("Флаг"));
  // The column has no default of its own; this text comes from its domain.
  EXPECT_EQ(table->FindColumn(A("Активен"))->DefaultText, "true");
  // This call also fills the key into the cached entry, so it has to come before the save for the
  // file to hold the key.
  EXPECT_EQ(table->GetPrimaryKey(db.get()), A("Номер"));

  // A new record of a dataset takes the defaults (over NONE the server
  // refused the select naming the Cyrillic table: "malformed string").
  ExpectNewRecordTakesTheDefaults();

  // Kept in a cache file and read back, the description is the same.
  QTemporaryDir folder;
  const AnsiString cache = (folder.path() + "/schema.cache").toStdString();
  TableInfoCollect().RenewStamp(db.get());
  SaveSchemaCache(cache);
  // The cache is emptied between saving and loading, so that the entry already in memory cannot
  // answer the checks below.
  TableInfoCollect().Clear();
  ASSERT_TRUE(LoadSchemaCache(cache, true, db.get()));
  TpTRMTableInfo* loaded = TableInfoCollect().GetTableInfo(db.get(), A("\"Люди\""), false);
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->Unverified);
  ASSERT_NE(loaded->FindColumn(A("Фамилия")), nullptr);
  EXPECT_EQ(loaded->FindColumn(A("Фамилия"))->DefaultText, A("Иванов"));
  // GetPrimaryKey has not been called since the cache was emptied, so an entry read anew from the
  // database would hold the deferred marker here. The real key shows that the description came
  // from the file.
  EXPECT_EQ(loaded->PrimaryKey, A("Номер"));
  TableInfoCollect().ValidateUnverified = false;
}

INSTANTIATE_TEST_SUITE_P(Charsets, TableInfoUseTest, testing::Values("WIN1251", "UTF8", "NONE"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // The character set becomes the end of the test's name, where gtest
                           // accepts just letters, digits and underscores.
                           return std::string(info.param);
                         });

}  // namespace
