// The dataset over a database that is not the ledger's: quoted mixed-case
// names of the table, its columns and their aliases, Cyrillic aliases,
// texts in UTF8 and WIN1251 columns and every column type of the server
// (BOOLEAN included), read and written over connections in WIN1251, UTF8
// and NONE. Each test runs the same steps over the three connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/TableInfo.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/FloatFormat.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kDocsSchema =
    "create table \"Docs\" (\"Id\" integer not null primary key,\n"
    "  \"Name\" varchar(40) character set UTF8, \"Note\" varchar(30), \"Code\" char(4),\n"
    "  \"Amount\" numeric(9,2), \"Total\" numeric(18,2), \"Count\" bigint, \"Small\" smallint,\n"
    "  \"Rate\" double precision, \"Done\" boolean, \"Day\" date, \"Stamp\" timestamp,\n"
    "  \"Time\" time, \"Memo\" blob sub_type text character set UTF8,\n"
    "  \"Data\" blob sub_type binary);\n"
    "create domain D_GUID as char(16) character set octets;\n"
    "create table \"Tags\" (\"Id\" integer not null primary key,\n"
    "  \"Tag\" varchar(20) character set UTF8 collate UNICODE_CI, \"Key\" D_GUID,\n"
    "  \"Raw\" char(4) character set octets);\n";

// Written through a UTF8 connection.
const char* kDocsRows[] = {
    "insert into \"Docs\" values (10, 'Волков', 'Заметка один', 'K1', 1.25, 100.50,"
    " 1000000000001, 1, 0.125, true, '2024-01-05', '2024-01-05 10:00:00', '10:00:00',"
    " 'Текст один', 'one')",
    "insert into \"Docs\" values (20, 'Агеев', 'Заметка два', 'K2', 2.50, 200.75,"
    " 2000000000002, 2, 0.25, false, '2024-02-05', '2024-02-05 11:30:00', '11:30:00',"
    " 'Текст два', null)",
    "insert into \"Docs\" values (30, 'Ершов', 'Заметка три', 'K3', 3.75, 300.00,"
    " 3000000000003, 3, 0.375, null, '2024-03-05', '2024-03-05 12:45:00', '12:45:00',"
    " null, 'three')",
    "insert into \"Docs\" values (40, 'Борисов', null, 'K4', -4.00, -400.25, 4000000000004, 4,"
    " 0.5, true, '2024-04-05', '2024-04-05 13:00:00', '13:00:00', 'Текст четыре', null)",
};

// Every column, the key and the name under Cyrillic aliases.
const char* kDocsSelect =
    "select \"Id\" as \"Номер\", \"Name\" as \"Имя\", \"Note\", \"Code\", \"Amount\", \"Total\",\n"
    "  \"Count\", \"Small\", \"Rate\", \"Done\", \"Day\", \"Stamp\", \"Time\", \"Memo\", \"Data\"\n"
    "from \"Docs\"\n";

// The window of the limited cache is the record cache's BufferChunks, which
// the options raise to at least 100; a smaller one pages over four rows.
class TDocsDataSet : public TpTRMDataSet {
 public:
  Integer Chunks = 0;
  Integer BufferChunks() const override {
    return Chunks > 0 ? Chunks : TpTRMDataSet::BufferChunks();
  }
};

// A connection of one character set with a read and a write transaction
// (read committed, no wait, as the program's are) and a dataset over "Docs"
// whose statements are generated from the key "Номер".
struct TDocsUser {
  TDocsUser(const std::string& file, const AnsiString& charset) {
    OpenTestConnection(database, file, charset);
    StartProgramTransactions(database, reader, writer);
    docs.SetName("docs");
    docs.SetDatabase(&database);
    docs.SetTransaction(&reader);
    docs.SetUpdateTransaction(&writer);
    docs.AutoUpdateOptions()->SetUpdateTableName("\"Docs\"");
    docs.AutoUpdateOptions()->SetKeyFields("Номер"_a);
    docs.AutoUpdateOptions()->AutoReWriteSqls = true;
    docs.SelectSQL()->SetText(Utf8ToAnsi(kDocsSelect) + "order by \"Id\"");
  }
  ~TDocsUser() {
    docs.Close();
    for (TTRMTransaction* transaction : {&writer, &reader})
      if (transaction->Active())
        transaction->RollBack();
  }

  // The bytes of a text the server holds, as this user's write transaction
  // sees them (whatever the connection's character set).
  AnsiString Octets(const AnsiString& column, Integer id) {
    return Sees("select cast(" + column + " as varchar(200) character set octets) from \"Docs\"" +
                " where \"Id\" = " + IntToStr(id));
  }
  AnsiString Sees(const AnsiString& sql) {
    if (!writer.Active())
      writer.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&writer);
    query.SetSQLText(sql);
    query.ExecQuery();
    AnsiString value = query.Fields(0)->IsNull() ? AnsiString("NULL") : query.Fields(0)->AsString();
    query.Close();
    return value;
  }

  TpTRMDatabase database;
  TTRMTransaction reader, writer;
  TDocsDataSet docs;
};

class AnyDatabaseTest : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("docs.fdb", kDocsSchema);
    TTRMDatabase database;
    OpenTestConnection(database, file, "UTF8");
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    transaction.StartTransaction();
    for (const char* row : kDocsRows)
      transaction.ExecSQLImmediate(Utf8Decode(row));
    transaction.Commit();
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }
  void SetUp() override { user = std::make_unique<TDocsUser>(file, GetParam()); }
  void TearDown() override {
    user.reset();
    TableInfoCollect().Clear();
  }

  TField* Field(const char* utf8Name) const { return docs().FieldByName(Utf8ToAnsi(utf8Name)); }
  TpTRMDataSet& docs() const { return user->docs; }
  // The text of a field as the user reads it.
  static WideString Text(TField* field) { return field->AsWideString(); }

  static TestDatabase* files;
  static std::string file;
  std::unique_ptr<TDocsUser> user;
};

TestDatabase* AnyDatabaseTest::files = nullptr;
std::string AnyDatabaseTest::file;

INSTANTIATE_TEST_SUITE_P(Charsets, AnyDatabaseTest, testing::Values("WIN1251", "UTF8", "NONE"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(AnyDatabaseTest, FieldsTakeTheNamesAndTypesOfTheColumns) {
  docs().Open();
  struct TColumn {
    const char* name;
    const char* sqlName;
    TFieldType type;
  };
  const TColumn columns[] = {
      {"Номер", "Id", ftInteger},  {"Имя", "Name", ftWideString},  {"Note", "Note", ftString},
      {"Code", "Code", ftString},  {"Amount", "Amount", ftFloat},  {"Total", "Total", ftBCD},
      {"Count", "Count", ftBCD},   {"Small", "Small", ftSmallint}, {"Rate", "Rate", ftFloat},
      {"Done", "Done", ftBoolean}, {"Day", "Day", ftDate},         {"Stamp", "Stamp", ftDateTime},
      {"Time", "Time", ftTime},    {"Memo", "Memo", ftMemo},       {"Data", "Data", ftBlob},
  };
  ASSERT_EQ(docs().FieldCount(), static_cast<Integer>(std::size(columns)));
  for (const TColumn& c : columns) {
    SCOPED_TRACE(c.name);
    TField* field = docs().FindField(Utf8ToAnsi(c.name));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->DataType() == ftWideString ? ftString : field->DataType(),
              c.type == ftWideString ? ftString : c.type);
    EXPECT_EQ(docs().FieldSQLName(field), c.sqlName);
    EXPECT_EQ(docs().FieldRelationName(field), "Docs");
    // The server's exact name is found quoted, and not as an unquoted name
    // (which the server takes in upper case).
    EXPECT_EQ(docs().FindFieldBySQLName("\""_a + c.sqlName + "\""), field);
    EXPECT_EQ(docs().FindFieldByOrigin("\"Docs\".\""_a + c.sqlName + "\""), field);
  }
}

TEST_P(AnyDatabaseTest, ValuesReadAsTheyWereWritten) {
  docs().Open();
  EXPECT_EQ(Field("Номер")->AsInteger(), 10);
  EXPECT_EQ(Text(Field("Имя")), Utf8Decode("Волков"));
  EXPECT_EQ(Text(Field("Note")), Utf8Decode("Заметка один"));
  EXPECT_EQ(TrimRight(Field("Code")->AsString()), "K1");
  EXPECT_DOUBLE_EQ(Field("Amount")->AsFloat(), 1.25);
  EXPECT_EQ(Field("Total")->AsString(), FloatToStr(100.5));
  EXPECT_EQ(Field("Count")->AsString(), "1000000000001");
  EXPECT_EQ(Field("Small")->AsInteger(), 1);
  EXPECT_DOUBLE_EQ(Field("Rate")->AsFloat(), 0.125);
  EXPECT_TRUE(Field("Done")->AsBoolean());
  EXPECT_EQ(Field("Day")->AsDateTime(), EncodeDate(2024, 1, 5));
  EXPECT_EQ(Field("Stamp")->AsDateTime(), EncodeDate(2024, 1, 5) + EncodeTime(10, 0, 0, 0));
  EXPECT_EQ(Field("Time")->AsDateTime(), EncodeTime(10, 0, 0, 0));
  EXPECT_EQ(Text(Field("Memo")), Utf8Decode("Текст один"));
  EXPECT_EQ(Field("Data")->AsString(), "one");
  docs().Next();
  EXPECT_FALSE(Field("Done")->AsBoolean());
  EXPECT_TRUE(Field("Data")->IsNull());
  docs().Next();
  EXPECT_TRUE(Field("Done")->IsNull());
  EXPECT_TRUE(Field("Memo")->IsNull());
  docs().Last();
  EXPECT_EQ(Field("Номер")->AsInteger(), 40);
  EXPECT_TRUE(Field("Note")->IsNull());
}

TEST_P(AnyDatabaseTest, LocateBookmarksSortAndFilterFindTheRecords) {
  docs().Open();
  ASSERT_TRUE(docs().Locate("Имя"_a, Variant(Utf8Decode("Ершов")), {}));
  EXPECT_EQ(Field("Номер")->AsInteger(), 30);
  ASSERT_TRUE(docs().Locate("Note", Variant("заметка ДВА"_a), {loCaseInsensitive}));
  EXPECT_EQ(Field("Номер")->AsInteger(), 20);
  ASSERT_TRUE(docs().Locate("Done;Amount", VarArrayOf({Variant(true), Variant(-4.0)}), {}));
  EXPECT_EQ(Field("Номер")->AsInteger(), 40);

  TBookmark mark = docs().Bookmark();
  docs().First();
  docs().GotoBookmark(mark);
  EXPECT_EQ(Field("Номер")->AsInteger(), 40);

  docs().DoSort({Variant("Имя"_a)}, {true});
  std::vector<Integer> order;
  for (docs().First(); !docs().Eof(); docs().Next())
    order.push_back(Field("Номер")->AsInteger());
  EXPECT_EQ(order, (std::vector<Integer>{20, 40, 10, 30}));

  docs().SetFilter("Done = True");
  docs().SetFiltered(true);
  order.clear();
  for (docs().First(); !docs().Eof(); docs().Next())
    order.push_back(Field("Номер")->AsInteger());
  EXPECT_EQ(order, (std::vector<Integer>{40, 10}));
}

// Sorted locally in the user's order of texts, as the program sorts its
// records: Ё after Е and before Ж, whatever the connection.
TEST_P(AnyDatabaseTest, ALocalSortOrdersTextsAsTheUserReadsThem) {
  docs().OnCompareFieldValues = [this](TField* field, const Variant& a, const Variant& b) {
    return docs().CompareStringFieldValues(field, a, b);
  };
  // The posted names are read back through the transaction that wrote them.
  docs().SetRefreshTransactionKind(tkUpdateTransaction);
  docs().Open();
  const std::pair<Integer, const char*> names[] = {
      {10, "Ежов"}, {20, "Жуков"}, {30, "ёлкин"}, {40, "Елисеев"}};
  for (const auto& [id, name] : names) {
    ASSERT_TRUE(docs().Locate("Номер"_a, id, {}));
    docs().Edit();
    Field("Имя")->SetAsWideString(Utf8Decode(name));
    docs().Post();
  }
  docs().DoSort({Variant("Имя"_a)}, {true});
  std::vector<WideString> order;
  for (docs().First(); !docs().Eof(); docs().Next())
    order.push_back(Text(Field("Имя")));
  EXPECT_EQ(order, (std::vector<WideString>{Utf8Decode("Ежов"), Utf8Decode("Елисеев"),
                                            Utf8Decode("ёлкин"), Utf8Decode("Жуков")}));
  // A search that halves the sorted records takes the same order.
  for (const char* name : {"Ежов", "ёлкин", "Жуков"}) {
    SCOPED_TRACE(name);
    docs().First();
    EXPECT_TRUE(docs().LocateInCache("Имя"_a, Variant(Utf8Decode(name)), {locSortedSearch}));
    EXPECT_EQ(Text(Field("Имя")), Utf8Decode(name));
  }
}

// A select ordered by the aliases of its columns: the order information
// names their fields (the limited cache pages by them below).
TEST_P(AnyDatabaseTest, TheOrderByColumnAliasesNamesTheirFields) {
  docs().SelectSQL()->SetText(Utf8ToAnsi(kDocsSelect) +
                              Utf8ToAnsi("order by \"Имя\" desc, \"Номер\""));
  docs().Open();
  ASSERT_EQ(docs().SortFieldCount(), 2);
  EXPECT_EQ(docs().GetSortFieldInfo(1).FieldName, "Имя"_a);
  EXPECT_FALSE(docs().GetSortFieldInfo(1).Ascending);
  EXPECT_EQ(docs().GetSortFieldInfo(2).FieldName, "Номер"_a);
  EXPECT_TRUE(docs().GetSortFieldInfo(2).Ascending);
}

// What an edit stores, as the server holds it: the texts in their own
// character set, the Boolean, the memo.
TEST_P(AnyDatabaseTest, AnEditIsStoredAndRefreshed) {
  docs().Open();
  ASSERT_TRUE(docs().Locate("Номер"_a, 20, {}));
  docs().Edit();
  Field("Имя")->SetAsWideString(Utf8Decode("Щукин"));
  Field("Note")->SetAsString("Новая заметка"_a);
  Field("Done")->SetAsBoolean(true);
  Field("Memo")->SetAsWideString(Utf8Decode("Новый текст"));
  Field("Amount")->SetAsFloat(7.5);
  docs().Post();
  EXPECT_EQ(user->Octets("\"Name\"", 20), "Щукин");
  EXPECT_EQ(user->Octets("cast(\"Note\" as varchar(30) character set UTF8)", 20), "Новая заметка");
  EXPECT_EQ(user->Octets("cast(\"Memo\" as varchar(100) character set UTF8)", 20), "Новый текст");
  EXPECT_EQ(user->Sees("select iif(\"Done\", 1, 0) from \"Docs\" where \"Id\" = 20"), "1");
  EXPECT_EQ(user->Sees("select \"Amount\" * 100 from \"Docs\" where \"Id\" = 20"), "750");

  docs().RefreshSQL()->SetText(
      "select \"Id\" as \"Номер\", \"Name\" as \"Имя\", \"Memo\", \"Done\""
      " from \"Docs\" where \"Id\" = :\"Номер\""_a);
  // Another record's values, with no literal in the connection's character
  // set.
  user->reader.ExecSQLImmediate(
      AnsiToWide("update \"Docs\" set \"Name\" = (select \"Name\" from \"Docs\" where \"Id\" = 40),"
                 " \"Memo\" = (select \"Memo\" from \"Docs\" where \"Id\" = 40), \"Done\" = false"
                 " where \"Id\" = 10"));
  ASSERT_TRUE(docs().Locate("Номер"_a, 10, {}));
  docs().Refresh();
  EXPECT_EQ(Field("Номер")->AsInteger(), 10);
  EXPECT_EQ(Text(Field("Имя")), Utf8Decode("Борисов"));
  EXPECT_EQ(Text(Field("Memo")), Utf8Decode("Текст четыре"));
  EXPECT_FALSE(Field("Done")->AsBoolean());
}

TEST_P(AnyDatabaseTest, CachedUpdatesApplyInOneBatch) {
  docs().SetCachedUpdates(true);
  docs().AutoUpdateOptions()->UseExecuteBlock = true;
  docs().AutoUpdateOptions()->CanChangeSQLs = true;
  docs().AutoUpdateOptions()->SetUpdateOnlyModifiedFields(true);
  docs().Open();
  ASSERT_TRUE(docs().Locate("Номер"_a, 10, {}));
  docs().Edit();
  Field("Имя")->SetAsWideString(Utf8Decode("О'Нил"));
  docs().Post();
  // Changed and changed back: nothing to write for it.
  ASSERT_TRUE(docs().Locate("Номер"_a, 30, {}));
  docs().Edit();
  Field("Code")->SetAsString("K9");
  docs().Post();
  docs().Edit();
  Field("Code")->SetAsString("K3");
  docs().Post();
  docs().Append();
  Field("Номер")->SetAsInteger(50);
  Field("Имя")->SetAsWideString(Utf8Decode("Юрьев"));
  Field("Done")->SetAsBoolean(false);
  docs().Post();
  docs().ApplyCachedUpdates(false);
  EXPECT_EQ(user->Octets("\"Name\"", 10), "О'Нил");
  EXPECT_EQ(user->Octets("\"Name\"", 50), "Юрьев");
  EXPECT_EQ(user->Sees("select iif(\"Done\", 1, 0) from \"Docs\" where \"Id\" = 50"), "0");
}

TEST_P(AnyDatabaseTest, AProtectedEditInCachedUpdatesLocksTheRecord) {
  TpTRMDsOptions options = docs().Options();
  options.Include(poProtectedEdit);
  docs().SetOptions(options);
  docs().SetCachedUpdates(true);
  docs().Open();
  ASSERT_TRUE(docs().Locate("Номер"_a, 40, {}));
  docs().Edit();
  Field("Code")->SetAsString("K8");
  docs().Post();
  docs().ApplyCachedUpdates(false);
  EXPECT_EQ(TrimRight(user->Sees("select \"Code\" from \"Docs\" where \"Id\" = 40")), "K8");
}

// An edit that leaves the memo alone keeps it, posted twice, in each way of
// posting. On a connection in another character set than the memo's, the
// server hands the memo out as a temporary copy, which only the reading
// transaction could store, and only once.
TEST_P(AnyDatabaseTest, AnEditKeepsTheMemoItLeftAlone) {
  struct TMode {
    const char* name;
    bool cached;
    bool protectedEdit;
  };
  const TMode modes[] = {{"posted", false, false},
                         {"cached", true, false},
                         {"protected", false, true},
                         {"protected and cached", true, true}};
  const AnsiString memo = "cast(\"Memo\" as varchar(100) character set UTF8)";
  for (const TMode& mode : modes) {
    SCOPED_TRACE(mode.name);
    TDocsUser editor(file, GetParam());
    const AnsiString before = editor.Octets(memo, 40);
    ASSERT_NE(before, "NULL");
    TpTRMDsOptions options = editor.docs.Options();
    if (mode.protectedEdit)
      options.Include(poProtectedEdit);
    editor.docs.SetOptions(options);
    editor.docs.SetCachedUpdates(mode.cached);
    editor.docs.Open();
    ASSERT_TRUE(editor.docs.Locate("Номер"_a, 40, {}));
    for (const char* code : {"M1", "M2"}) {
      editor.docs.Edit();
      editor.docs.FieldByName("Code")->SetAsString(code);
      editor.docs.Post();
      if (mode.cached)
        editor.docs.ApplyCachedUpdates(false);
    }
    EXPECT_EQ(TrimRight(editor.Sees("select \"Code\" from \"Docs\" where \"Id\" = 40")), "M2");
    EXPECT_EQ(editor.Octets(memo, 40), before);
  }
}

namespace {

// Posts a new record, edits it under a lock, refreshes it and deletes it,
// each through the statements the dataset builds.
void PostLockRefreshAndDelete(TDocsUser& user, const char*& step) {
  TpTRMDataSet& docs = user.docs;
  auto code = [&user] {
    return TrimRight(user.Sees("select \"Code\" from \"Docs\" where \"Id\" = 60"));
  };
  TpTRMDsOptions options = docs.Options();
  options.Include(poProtectedEdit);
  docs.SetOptions(options);
  docs.Open();
  step = "insert";
  docs.Append();
  docs.FieldByName("Номер"_a)->SetAsInteger(60);
  docs.FieldByName("Имя"_a)->SetAsWideString(Utf8Decode("Тестов"));
  docs.FieldByName("Code")->SetAsString("A1");
  docs.Post();
  EXPECT_EQ(code(), "A1");
  step = "lock";
  ASSERT_TRUE(docs.Locate("Номер"_a, 60, {}));
  docs.Edit();
  step = "update";
  docs.FieldByName("Code")->SetAsString("A2");
  docs.Post();
  EXPECT_EQ(code(), "A2");
  step = "refresh";
  user.writer.ExecSQLImmediate(AnsiToWide("update \"Docs\" set \"Code\" = 'A3' where \"Id\" = 60"));
  docs.Refresh();
  EXPECT_EQ(TrimRight(docs.FieldByName("Code")->AsString()), "A3");
  step = "delete";
  docs.Delete();
  EXPECT_EQ(user.Sees("select count(*) from \"Docs\" where \"Id\" = 60"), "0");
}

// Cached, an update and a delete go in one batch of literal statements.
void ApplyABatch(TDocsUser& user, const char*& step) {
  TpTRMDataSet& docs = user.docs;
  docs.SetCachedUpdates(true);
  docs.AutoUpdateOptions()->UseExecuteBlock = true;
  docs.Open();
  ASSERT_TRUE(docs.Locate("Номер"_a, 30, {}));
  docs.Edit();
  docs.FieldByName("Code")->SetAsString("B2");
  docs.Post();
  ASSERT_TRUE(docs.Locate("Номер"_a, 20, {}));
  docs.Delete();
  step = "batch";
  docs.ApplyCachedUpdates(false);
  EXPECT_EQ(TrimRight(user.Sees("select \"Code\" from \"Docs\" where \"Id\" = 30")), "B2");
  EXPECT_EQ(user.Sees("select count(*) from \"Docs\" where \"Id\" = 20"), "0");
}

}  // namespace

// The statements the dataset builds over a select whose table stands under
// an alias, the alias as the server knows it: unquoted (in upper case to the
// server), quoted mixed-case and quoted Cyrillic, taken from the select or
// written after the update table.
TEST_P(AnyDatabaseTest, StatementsRunOverTheTableAlias) {
  for (const char* utf8Alias : {"d", "\"Dd\"", "\"Док\""})
    for (const bool written : {false, true})
      for (const auto run : {&PostLockRefreshAndDelete, &ApplyABatch}) {
        const AnsiString alias = Utf8ToAnsi(utf8Alias);
        SCOPED_TRACE(AnsiToUtf8("\"Docs\" " + alias +
                                (written ? ", written after the table" : ", from the select")));
        TDocsUser user(file, GetParam());
        user.docs.SelectSQL()->SetText("select " + alias + ".\"Id\" as " + "\"Номер\", "_a + alias +
                                       ".\"Name\" as " + "\"Имя\", "_a + alias +
                                       ".\"Code\" from \"Docs\" " + alias + " order by " + alias +
                                       ".\"Id\"");
        user.docs.AutoUpdateOptions()->SetUpdateTableName(written ? "\"Docs\" " + alias
                                                                  : AnsiString("\"Docs\""));
        user.docs.SetRefreshTransactionKind(tkUpdateTransaction);
        const char* step = "open";
        try {
          run(user, step);
        } catch (const Exception& e) {
          ADD_FAILURE() << step << ": " << AnsiToUtf8(e.Message());
        }
      }
}

// A window over the result ordered by a quoted mixed-case column; bookmarks
// carry the order values, a float over a scaled integer among them.
TEST_P(AnyDatabaseTest, TheLimitedCachePagesByQuotedColumns) {
  for (const char* order :
       {"\"Amount\"", "\"Total\" desc", "\"Docs\".\"Name\"", "\"Номер\" desc", "\"Имя\""}) {
    SCOPED_TRACE(order);
    TDocsUser paged(file, GetParam());
    paged.docs.SelectSQL()->SetText(Utf8ToAnsi(kDocsSelect) + "order by " + Utf8ToAnsi(order));
    paged.docs.Chunks = 2;
    paged.docs.SetUpdateTransaction(&paged.reader);
    // The bookmarks carry the order values rather than the key.
    paged.docs.AutoUpdateOptions()->SetKeyFields("");
    paged.docs.CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
    paged.docs.Open();
    paged.docs.First();
    TBookmark mark = paged.docs.Bookmark();
    Integer first = paged.docs.FieldByName("Номер"_a)->AsInteger();
    paged.docs.Last();
    paged.docs.GotoBookmark(mark);
    EXPECT_EQ(paged.docs.CurrentQuery(), paged.docs.SelectPartQuery());
    EXPECT_EQ(paged.docs.FieldByName("Номер"_a)->AsInteger(), first);
  }
}

// A window of two over a Cyrillic column that holds a NULL, and over a
// BOOLEAN one: the walks both ways list the rows in the server's order, and
// a bookmark of the row whose order value is NULL brings it back.
TEST_P(AnyDatabaseTest, TheLimitedCachePagesAcrossNullTextAndBooleanValues) {
  struct TNullOrder {
    const char* order;
    Integer nullRow;
  };
  for (const TNullOrder& c :
       {TNullOrder{"\"Note\", \"Id\"", 40}, TNullOrder{"\"Note\" desc, \"Id\" desc", 40},
        TNullOrder{"\"Done\", \"Id\"", 30}, TNullOrder{"\"Done\" desc, \"Id\"", 30}}) {
    const char* order = c.order;
    SCOPED_TRACE(order);
    TDocsUser paged(file, GetParam());
    const AnsiString select = Utf8ToAnsi(kDocsSelect) + "order by " + order;
    paged.docs.SelectSQL()->SetText(select);
    paged.docs.Open();
    std::vector<Integer> expected;
    for (; !paged.docs.Eof(); paged.docs.Next())
      expected.push_back(paged.docs.FieldByName("Номер"_a)->AsInteger());
    paged.docs.Close();
    paged.docs.Chunks = 2;
    paged.docs.SetUpdateTransaction(&paged.reader);
    paged.docs.AutoUpdateOptions()->SetKeyFields("");
    paged.docs.CacheModelOptions()->SetCacheModelKind(cmkLimitedBufferSize);
    paged.docs.Open();
    std::vector<Integer> forward, backward;
    for (paged.docs.First(); !paged.docs.Eof(); paged.docs.Next())
      forward.push_back(paged.docs.FieldByName("Номер"_a)->AsInteger());
    for (paged.docs.Last(); !paged.docs.Bof(); paged.docs.Prior())
      backward.insert(backward.begin(), paged.docs.FieldByName("Номер"_a)->AsInteger());
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
    ASSERT_TRUE(paged.docs.Locate("Номер"_a, c.nullRow, {}));
    TBookmark mark = paged.docs.Bookmark();
    for (const bool fromLast : {true, false}) {
      fromLast ? paged.docs.Last() : paged.docs.First();
      paged.docs.GotoBookmark(mark);
      EXPECT_EQ(paged.docs.FieldByName("Номер"_a)->AsInteger(), c.nullRow) << fromLast;
    }
  }
}

namespace {

// A post that wrote nothing, and the message that refuses it.
struct TRefusedPost {
  const char* name;
  const char* keyFields;
  bool inserting;
  bool cached;
  bool batch;
  const char* message;
};

// Opens docs over select with statements generated for keyFields, writing
// only the changed fields, with cached updates (applied in a batch) or
// without.
void OpenForUpdates(TpTRMDataSet& docs, const AnsiString& select, const char* keyFields,
                    bool cached, bool batch) {
  docs.SelectSQL()->SetText(select);
  docs.AutoUpdateOptions()->SetKeyFields(Utf8ToAnsi(keyFields));
  docs.AutoUpdateOptions()->CanChangeSQLs = true;
  docs.AutoUpdateOptions()->SetUpdateOnlyModifiedFields(true);
  docs.AutoUpdateOptions()->UseExecuteBlock = batch;
  docs.SetCachedUpdates(cached);
  docs.Open();
}

}  // namespace

// Only changed fields are written; the name here is an expression of no
// table, so an edit of it alone finds no column to write, and no edit can be
// written when the key field is not in the dataset. Such a post is refused
// rather than reported done, and the record stays as the user left it: still
// being edited, or pending; the server as it was. A record changed and
// changed back has nothing to write and posts quietly.
TEST_P(AnyDatabaseTest, APostThatFindsNoColumnToWriteIsRefused) {
  const char* const noColumn = "Запись не сохранена: ни одно её поле не записывается в таблицу";
  const TRefusedPost cases[] = {
      {"edit", "Номер", false, false, false, noColumn},
      {"edit, cached", "Номер", false, true, false, noColumn},
      {"edit, cached in a batch", "Номер", false, true, true, noColumn},
      {"insert", "Номер", true, false, false, noColumn},
      {"insert, cached in a batch", "Номер", true, true, true, noColumn},
      {"edit without the key", "Нет", false, false, false, "Can't update. (docs)"},
      {"insert without the key", "Нет", true, false, false, "Can't insert into dataset. (docs)"},
      {"edit without the key, cached in a batch", "Нет", false, true, true, "Can't update. (docs)"},
  };
  for (const TRefusedPost& c : cases) {
    SCOPED_TRACE(c.name);
    TDocsUser user(file, GetParam());
    TpTRMDataSet& docs = user.docs;
    OpenForUpdates(docs,
                   "select \"Id\" as \"Номер\", \"Name\" || '' as \"Имя\", \"Code\" from "
                   "\"Docs\" order by \"Id\""_a,
                   c.keyFields, c.cached, c.batch);
    const AnsiString name10 = user.Octets("\"Name\"", 10);
    ASSERT_TRUE(docs.Locate("Номер"_a, 10, {}));
    if (c.inserting)
      docs.Insert();
    else
      docs.Edit();
    docs.FieldByName("Имя"_a)->SetAsWideString(Utf8Decode("Новиков"));
    const TRaised raised = Raised<Exception>([&] {
      docs.Post();
      docs.ApplyCachedUpdates(false);
    });
    EXPECT_EQ(AnsiToUtf8(raised.Message).rfind(c.message, 0), 0u) << AnsiToUtf8(raised.Message);
    if (c.cached) {
      EXPECT_TRUE(docs.UpdatesPending());
      EXPECT_EQ(docs.UpdateStatus(), c.inserting ? usInserted : usModified);
    } else {
      EXPECT_EQ(docs.State(), c.inserting ? dsInsert : dsEdit);
    }
    EXPECT_EQ(Text(docs.FieldByName("Имя"_a)), Utf8Decode("Новиков"));
    EXPECT_EQ(user.Octets("\"Name\"", 10), name10);
    EXPECT_EQ(user.Sees("select count(*) from \"Docs\""), "4");
  }
  // Changed and changed back: nothing to write, and nothing refused.
  TDocsUser user(file, GetParam());
  user.docs.SelectSQL()->SetText(
      "select \"Id\" as \"Номер\", \"Name\" || '' as \"Имя\", \"Code\" from \"Docs\""_a);
  user.docs.AutoUpdateOptions()->CanChangeSQLs = true;
  user.docs.AutoUpdateOptions()->SetUpdateOnlyModifiedFields(true);
  user.docs.Open();
  ASSERT_TRUE(user.docs.Locate("Номер"_a, 10, {}));
  const WideString name = Text(user.docs.FieldByName("Имя"_a));
  user.docs.Edit();
  user.docs.FieldByName("Имя"_a)->SetAsWideString(Utf8Decode("Новиков"));
  user.docs.FieldByName("Имя"_a)->SetAsWideString(name);
  user.docs.Post();
  EXPECT_EQ(user.docs.State(), dsBrowse);
}

// A delete needs its statement: with no key field in the dataset none can
// be built. The delete is refused rather than counted as done, directly and
// when cached updates are applied (one by one or in a batch); the record
// stays, on the server and in the dataset, still to be deleted when cached.
TEST_P(AnyDatabaseTest, ADeleteThatFindsNoStatementIsRefused) {
  struct TRefusedDelete {
    const char* name;
    bool cached;
    bool batch;
  };
  const TRefusedDelete cases[] = {
      {"direct", false, false},
      {"cached", true, false},
      {"cached in a batch", true, true},
  };
  for (const TRefusedDelete& c : cases) {
    SCOPED_TRACE(c.name);
    TDocsUser user(file, GetParam());
    TpTRMDataSet& docs = user.docs;
    OpenForUpdates(
        docs,
        "select \"Id\" as \"Номер\", \"Name\" as \"Имя\", \"Code\" from \"Docs\" order by \"Id\""_a,
        "Нет", c.cached, c.batch);
    ASSERT_TRUE(docs.Locate("Номер"_a, 20, {}));
    const TRaised raised = Raised<Exception>([&] {
      docs.Delete();
      docs.ApplyCachedUpdates(false);
    });
    EXPECT_EQ(AnsiToUtf8(raised.Message), "Can't delete from dataset. (docs)");
    EXPECT_EQ(user.Sees("select count(*) from \"Docs\" where \"Id\" = 20"), "1");
    if (c.cached) {
      EXPECT_TRUE(docs.UpdatesPending());
      docs.CancelUpdates();
    }
    EXPECT_TRUE(docs.Locate("Номер"_a, 20, {}));
  }
}

// Read back through the transaction that writes, a memo in another character
// set than the connection's comes as a copy that only that transaction can
// read: the record holds its text, also after that transaction ends, and an
// edit keeps it.
TEST_P(AnyDatabaseTest, ARefreshThroughTheUpdateTransactionKeepsTheMemo) {
  const AnsiString memo = "cast(\"Memo\" as varchar(100) character set UTF8)";
  const WideString expected = Utf8Decode(user->Octets(memo, 10));
  docs().SetRefreshTransactionKind(tkUpdateTransaction);
  docs().RefreshSQL()->SetText(
      "select \"Id\" as \"Номер\", \"Memo\" from \"Docs\" where \"Id\" = :\"Номер\""_a);
  docs().Open();
  ASSERT_TRUE(docs().Locate("Номер"_a, 40, {}));
  user->writer.ExecSQLImmediate(
      AnsiToWide("update \"Docs\" set \"Memo\" = (select \"Memo\" from \"Docs\" where \"Id\" = 10)"
                 " where \"Id\" = 40"));
  docs().Refresh();
  EXPECT_EQ(Text(Field("Memo")), expected);
  user->writer.Commit();
  EXPECT_EQ(Text(Field("Memo")), expected);
  docs().Edit();
  Field("Code")->SetAsString("R1");
  docs().Post();
  EXPECT_EQ(TrimRight(user->Sees("select \"Code\" from \"Docs\" where \"Id\" = 40")), "R1");
  EXPECT_EQ(Utf8Decode(user->Octets(memo, 40)), expected);
}

// Kept sorted, an edited record moves to its place in the select's order,
// whatever names the order takes, also from the first place while only that
// record is fetched.
TEST_P(AnyDatabaseTest, KeepSortingMovesAnEditedRecordToItsPlace) {
  for (const char* order : {"\"Name\"", "\"Docs\".\"Name\"", "\"Имя\"", "2"}) {
    SCOPED_TRACE(order);
    TDocsUser sorted(file, GetParam());
    TpTRMDataSet& docs = sorted.docs;
    docs.SelectSQL()->SetText(Utf8ToAnsi(kDocsSelect) + "order by " + Utf8ToAnsi(order));
    docs.SetOptions(docs.Options() + TpTRMDsOptions{poKeepSorting});
    // The posted name is read back through the transaction that wrote it.
    docs.SetRefreshTransactionKind(tkUpdateTransaction);
    docs.Open();
    ASSERT_EQ(docs.SortFieldCount(), 1);
    docs.First();
    const Integer moved = docs.FieldByName("Номер"_a)->AsInteger();
    docs.Edit();
    docs.FieldByName("Имя"_a)->SetAsWideString(Utf8Decode("Яковлев"));
    docs.Post();
    EXPECT_EQ(docs.FieldByName("Номер"_a)->AsInteger(), moved);
    EXPECT_EQ(docs.RecNo(), 4);
    std::vector<WideString> names;
    for (docs.First(); !docs.Eof(); docs.Next())
      names.push_back(Text(docs.FieldByName("Имя"_a)));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.back(), Utf8Decode("Яковлев"));
    // A record from the middle moves up to the first place.
    docs.SetRecNo(3);
    const Integer raised = docs.FieldByName("Номер"_a)->AsInteger();
    docs.Edit();
    docs.FieldByName("Имя"_a)->SetAsWideString(Utf8Decode("Абрамов"));
    docs.Post();
    EXPECT_EQ(docs.FieldByName("Номер"_a)->AsInteger(), raised);
    EXPECT_EQ(docs.RecNo(), 1);
  }
}

// Blob values written and read through the dataset's streams: a large
// binary value of every byte, an empty one, NULL, and a memo in Cyrillic.
TEST_P(AnyDatabaseTest, BlobsGoThroughStreams) {
  AnsiString large;
  for (Integer i = 0; i < 1 << 20; ++i)
    large += static_cast<char>((i * 7 + i / 256) & 0xFF);
  // The posted values are read back through the transaction that wrote them.
  docs().SetRefreshTransactionKind(tkUpdateTransaction);
  docs().Open();
  ASSERT_TRUE(docs().Locate("Номер"_a, 20, {}));
  EXPECT_TRUE(Field("Data")->IsNull());
  {
    std::unique_ptr<TStream> stream(
        docs().CreateBlobStream(Field("Data"), TBlobStreamMode::bmRead));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Size(), 0);
  }
  docs().Edit();
  {
    std::unique_ptr<TStream> stream(
        docs().CreateBlobStream(Field("Data"), TBlobStreamMode::bmWrite));
    stream->Write(large.data(), static_cast<Integer>(large.size()));
  }
  {
    std::unique_ptr<TStream> stream(
        docs().CreateBlobStream(Field("Memo"), TBlobStreamMode::bmWrite));
  }
  docs().Post();
  EXPECT_TRUE(Field("Memo")->IsNull()) << "an empty value is NULL";
  EXPECT_EQ(user->Sees("select octet_length(\"Data\") from \"Docs\" where \"Id\" = 20"),
            IntToStr(1 << 20));
  EXPECT_EQ(
      user->Sees("select coalesce(octet_length(\"Memo\"), -1) from \"Docs\" where \"Id\" = 20"),
      "-1");
  EXPECT_EQ(Field("Data")->AsString().size(), large.size());
  EXPECT_TRUE(Field("Data")->AsString() == large);
  {
    std::unique_ptr<TStream> stream(
        docs().CreateBlobStream(Field("Data"), TBlobStreamMode::bmRead));
    stream->SetPosition(1000);
    char part[4] = {};
    EXPECT_EQ(stream->Read(part, 4), 4);
    EXPECT_EQ(AnsiString(part, 4), large.substr(1000, 4));
  }
  docs().Edit();
  Field("Memo")->SetAsWideString(Utf8Decode("Ёжик в тумане"));
  docs().Post();
  EXPECT_EQ(Text(Field("Memo")), Utf8Decode("Ёжик в тумане"));
  EXPECT_EQ(user->Octets("cast(\"Memo\" as varchar(100) character set UTF8)", 20), "Ёжик в тумане");
}

// Values of every type written, read back from the record, from the cache by
// record number and as old values while the record is edited.
TEST_P(AnyDatabaseTest, EveryTypeWrittenAndReadBack) {
  docs().SetRefreshTransactionKind(tkUpdateTransaction);
  docs().Open();
  ASSERT_TRUE(docs().Locate("Номер"_a, 30, {}));
  std::vector<Variant> before;
  for (Integer i = 0; i < docs().FieldCount(); ++i)
    before.push_back(docs().Fields()->Fields(i)->AsVariant());
  docs().Edit();
  Field("Имя")->SetAsWideString(Utf8Decode("Щёголев"));
  Field("Note")->SetAsString("Ёлки"_a);
  Field("Code")->SetAsString("Ж1"_a);
  Field("Amount")->SetAsFloat(-0.05);
  Field("Total")->SetAsString(FloatToStr(12345678.91));
  Field("Count")->SetAsString("-9000000000000000001");
  Field("Small")->SetAsInteger(-32768);
  Field("Rate")->SetAsFloat(1e-300);
  Field("Done")->SetAsBoolean(false);
  Field("Day")->SetAsDateTime(EncodeDate(1, 1, 1));
  Field("Stamp")->SetAsDateTime(EncodeDate(2099, 12, 31) + EncodeTime(23, 59, 59, 999));
  Field("Time")->SetAsDateTime(EncodeTime(0, 0, 0, 1));
  for (Integer i = 0; i < docs().FieldCount(); ++i) {
    SCOPED_TRACE(AnsiToUtf8(docs().Fields()->Fields(i)->FieldName()));
    if (docs().Fields()->Fields(i)->IsBlob())
      continue;
    EXPECT_EQ(VarToStr(docs().Fields()->Fields(i)->OldValue()), VarToStr(before[i]));
  }
  docs().Post();
  const Integer recNo = docs().RecNo();
  docs().First();
  struct TValue {
    const char* field;
    Variant value;
  };
  const TValue values[] = {
      {"Имя", Variant(Utf8ToAnsi("Щёголев"))},
      {"Note", Variant("Ёлки"_a)},
      {"Amount", Variant(-0.05)},
      {"Small", Variant(-32768)},
      {"Done", Variant(false)},
  };
  for (const TValue& v : values) {
    SCOPED_TRACE(v.field);
    EXPECT_EQ(VarToStr(docs().FieldValueOfRecord(Field(v.field), recNo)), VarToStr(v.value));
  }
  EXPECT_EQ(VarToDateTime(docs().FieldValueOfRecord(Field("Day"), recNo)), EncodeDate(1, 1, 1));
  docs().SetRecNo(recNo);
  EXPECT_EQ(TrimRight(Field("Code")->AsString()), "Ж1"_a);
  EXPECT_EQ(Field("Total")->AsString(), FloatToStr(12345678.91));
  EXPECT_EQ(Field("Count")->AsString(), "-9000000000000000001");
  EXPECT_EQ(Field("Rate")->AsFloat(), 1e-300);
  EXPECT_EQ(Field("Day")->AsDateTime(), EncodeDate(1, 1, 1));
  EXPECT_EQ(Field("Stamp")->AsDateTime(), EncodeDate(2099, 12, 31) + EncodeTime(23, 59, 59, 999));
  EXPECT_EQ(Field("Time")->AsDateTime(), EncodeTime(0, 0, 0, 1));
  EXPECT_EQ(user->Sees("select \"Count\" from \"Docs\" where \"Id\" = 30"), "-9000000000000000001");
  EXPECT_EQ(user->Sees("select iif(\"Done\", 1, 0) from \"Docs\" where \"Id\" = 30"), "0");
  EXPECT_EQ(user->Sees("select datediff(day from date '0001-01-01' to \"Day\") from \"Docs\""
                       " where \"Id\" = 30"),
            "0");
  EXPECT_EQ(TrimRight(user->Octets("\"Code\"", 30)), "Ж1"_a);
  docs().Edit();
  Field("Done")->Clear();
  docs().Post();
  EXPECT_EQ(user->Sees("select iif(\"Done\" is null, -1, 0) from \"Docs\" where \"Id\" = 30"),
            "-1");
}

}  // namespace

// Kept in the server's order of a descending ORDER BY that puts NULLs first.
TEST_P(AnyDatabaseTest, KeepSortingFollowsADescendingOrderWithNullsFirst) {
  docs().SelectSQL()->SetText(Utf8ToAnsi(kDocsSelect) + "order by \"Note\" desc nulls first");
  docs().SetOptions(docs().Options() + TpTRMDsOptions{poKeepSorting});
  docs().SetRefreshTransactionKind(tkUpdateTransaction);
  docs().Open();
  auto ids = [this] {
    std::vector<Integer> order;
    for (docs().First(); !docs().Eof(); docs().Next())
      order.push_back(Field("Номер")->AsInteger());
    return order;
  };
  ASSERT_EQ(ids(), (std::vector<Integer>{40, 30, 10, 20}));
  const std::pair<Integer, const char*> edits[] = {{20, "Заметка четыре"}, {40, "Заметка ноль"}};
  const std::vector<Integer> expected[] = {{40, 20, 30, 10}, {20, 30, 10, 40}};
  for (Integer step = 0; step < 2; ++step) {
    ASSERT_TRUE(docs().Locate("Номер"_a, edits[step].first, {}));
    docs().Edit();
    Field("Note")->SetAsWideString(Utf8Decode(edits[step].second));
    docs().Post();
    EXPECT_EQ(Field("Номер")->AsInteger(), edits[step].first);
    EXPECT_EQ(ids(), expected[step]) << step;
  }
}

// A change of one column, applied by literal statements in a batch or
// record by record, leaves every other column of the record as the server
// held it: fractions of seconds, a midnight time, a double's last digits, a
// large decimal, texts and bytes.
TEST_P(AnyDatabaseTest, AnAppliedChangeLeavesTheOtherColumnsAsTheyWere) {
  const char* const columns[] = {"\"Name\"",  "\"Note\"", "\"Amount\"", "\"Total\"", "\"Count\"",
                                 "\"Small\"", "\"Rate\"", "\"Done\"",   "\"Day\"",   "\"Stamp\"",
                                 "\"Time\"",  "\"Memo\"", "\"Data\""};
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "record by record");
    TDocsUser editor(file, GetParam());
    editor.writer.StartTransaction();
    editor.writer.ExecSQLImmediate(AnsiToWide(
        "insert into \"Docs\" select 70, \"Name\", \"Note\", 'K7', 0.01, 1234567890123456.78,"
        " 9000000000000000001, -1, 1e0 / 3, true, '0001-01-01', '2024-01-05 10:00:00.1234',"
        " '00:00:00', \"Memo\", x'00FF27' from \"Docs\" where \"Id\" = 10"));
    std::vector<AnsiString> before;
    for (const char* column : columns)
      before.push_back(editor.Octets(column, 70));
    TpTRMDataSet& docs = editor.docs;
    docs.SetTransaction(&editor.writer);
    docs.SetCachedUpdates(true);
    docs.AutoUpdateOptions()->UseExecuteBlock = batch;
    docs.AutoUpdateOptions()->SetUpdateOnlyModifiedFields(false);
    docs.Open();
    ASSERT_TRUE(docs.Locate("Номер"_a, 70, {}));
    docs.Edit();
    docs.FieldByName("Code")->SetAsString("K8");
    docs.Post();
    docs.ApplyCachedUpdates(false);
    EXPECT_EQ(TrimRight(editor.Sees("select \"Code\" from \"Docs\" where \"Id\" = 70")), "K8");
    for (std::size_t i = 0; i < std::size(columns); ++i)
      EXPECT_EQ(editor.Octets(columns[i], 70), before[i]) << columns[i];
    editor.docs.Close();
    editor.writer.RollBack();
  }
}

// A Unicode column under a collation of its own takes Russian text from
// every way of writing: posted, applied record by record and in a batch.
TEST_P(AnyDatabaseTest, ACollatedUnicodeColumnTakesRussianText) {
  struct TMode {
    const char* name;
    bool cached;
    bool batch;
  };
  const TMode modes[] = {{"posted", false, false}, {"cached", true, false}, {"batch", true, true}};
  for (const TMode& mode : modes) {
    SCOPED_TRACE(mode.name);
    TDocsUser editor(file, GetParam());
    editor.writer.StartTransaction();
    editor.writer.ExecSQLImmediate(
        AnsiToWide("insert into \"Tags\" (\"Id\", \"Tag\") select \"Id\", \"Name\" from \"Docs\""
                   " where \"Id\" = 10"));
    TpTRMDataSet& tags = editor.docs;
    tags.SetTransaction(&editor.writer);
    tags.SelectSQL()->SetText("select \"Id\", \"Tag\" from \"Tags\"");
    tags.AutoUpdateOptions()->SetUpdateTableName("\"Tags\"");
    tags.AutoUpdateOptions()->SetKeyFields("Id");
    tags.SetCachedUpdates(mode.cached);
    tags.AutoUpdateOptions()->UseExecuteBlock = mode.batch;
    tags.Open();
    tags.Edit();
    tags.FieldByName("Tag")->SetAsWideString(Utf8Decode("Ёжик"));
    tags.Post();
    if (mode.cached)
      tags.ApplyCachedUpdates(false);
    EXPECT_EQ(editor.Sees("select cast(\"Tag\" as varchar(80) character set octets) from \"Tags\""),
              "Ёжик");
    tags.Close();
    editor.writer.RollBack();
  }
}

// Long memos go whole, whether their statement fits a batch or not.
TEST_P(AnyDatabaseTest, LongMemosGoWholeInABatch) {
  for (const Integer length : {20000, 40000, 70000}) {
    SCOPED_TRACE(length);
    TDocsUser editor(file, GetParam());
    TpTRMDataSet& docs = editor.docs;
    docs.SetCachedUpdates(true);
    docs.AutoUpdateOptions()->UseExecuteBlock = true;
    docs.Open();
    WideString text;
    for (Integer i = 0; i < length; ++i)
      text += static_cast<char16_t>(i % 2 == 0 ? u'Ж' : u'\'');
    ASSERT_TRUE(docs.Locate("Номер"_a, 40, {}));
    docs.Edit();
    docs.FieldByName("Memo")->SetAsWideString(text);
    docs.Post();
    ASSERT_TRUE(docs.Locate("Номер"_a, 30, {}));
    docs.Edit();
    docs.FieldByName("Code")->SetAsString("L1");
    docs.Post();
    docs.ApplyCachedUpdates(false);
    EXPECT_EQ(editor.Sees("select char_length(\"Memo\") from \"Docs\" where \"Id\" = 40"),
              IntToStr(length));
    EXPECT_EQ(TrimRight(editor.Sees("select \"Code\" from \"Docs\" where \"Id\" = 30")), "L1");
    docs.Close();
    editor.writer.RollBack();
  }
}

// Identifiers and raw bytes written back by a batch stay as they were.
TEST_P(AnyDatabaseTest, ABatchWritesGuidsAndBytesBackUnchanged) {
  TDocsUser editor(file, GetParam());
  editor.writer.StartTransaction();
  editor.writer.ExecSQLImmediate(
      AnsiToWide("insert into \"Tags\" values (1, 'a', gen_uuid(), x'41275C00')"));
  const AnsiString key = editor.Sees("select uuid_to_char(\"Key\") from \"Tags\"");
  TpTRMDataSet& tags = editor.docs;
  tags.SetTransaction(&editor.writer);
  tags.SetPrepareOptions(tags.PrepareOptions() + TpPrepareOptions{psUseGuidField});
  tags.SelectSQL()->SetText("select \"Id\", \"Tag\", \"Key\", \"Raw\" from \"Tags\"");
  tags.AutoUpdateOptions()->SetUpdateTableName("\"Tags\"");
  tags.AutoUpdateOptions()->SetKeyFields("Id");
  tags.SetCachedUpdates(true);
  tags.AutoUpdateOptions()->UseExecuteBlock = true;
  tags.Open();
  EXPECT_EQ(tags.FieldByName("Key")->DataType(), ftGuid);
  tags.Edit();
  tags.FieldByName("Tag")->SetAsString("b");
  tags.Post();
  tags.ApplyCachedUpdates(false);
  EXPECT_EQ(editor.Sees("select \"Tag\" from \"Tags\""), "b");
  EXPECT_EQ(editor.Sees("select uuid_to_char(\"Key\") from \"Tags\""), key);
  EXPECT_EQ(editor.Sees("select count(*) from \"Tags\" where \"Raw\" = x'41275C00'"), "1");
  tags.Close();
  editor.writer.RollBack();
}

// A binary text column whose value starts with a zero byte is read whole,
// and an edit of another column writes it back unchanged, posted at once or
// in a batch.
TEST_P(AnyDatabaseTest, BinaryTextStartingWithAZeroByteSurvivesAnEdit) {
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "post");
    TDocsUser editor(file, GetParam());
    editor.writer.StartTransaction();
    editor.writer.ExecSQLImmediate(
        AnsiToWide("insert into \"Tags\" (\"Id\", \"Tag\", \"Raw\") values (1, 'a', x'00275C01')"));
    TpTRMDataSet& tags = editor.docs;
    tags.SetTransaction(&editor.writer);
    tags.SelectSQL()->SetText("select \"Id\", \"Tag\", \"Raw\" from \"Tags\"");
    tags.AutoUpdateOptions()->SetUpdateTableName("\"Tags\"");
    tags.AutoUpdateOptions()->SetKeyFields("Id");
    tags.SetCachedUpdates(batch);
    tags.AutoUpdateOptions()->UseExecuteBlock = batch;
    tags.Open();
    EXPECT_EQ(tags.FieldByName("Raw")->AsString(), AnsiString("\0'\\\x01", 4));
    tags.Edit();
    tags.FieldByName("Tag")->SetAsString("b");
    tags.Post();
    if (batch)
      tags.ApplyCachedUpdates(false);
    EXPECT_EQ(editor.Sees("select \"Tag\" from \"Tags\""), "b");
    EXPECT_EQ(editor.Sees("select count(*) from \"Tags\" where \"Raw\" = x'00275C01'"), "1");
    tags.Close();
    editor.writer.RollBack();
  }
}
