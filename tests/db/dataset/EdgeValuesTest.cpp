// Values at the edges of their column types, read and written back through
// hand-written statements over connections in WIN1251, UTF8 and NONE: the
// server must hold exactly what it held before.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMDatabase.h"
#include "platform/runtime/CodePages.h"
#include "tests/db/dataset/PostingDataSet.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Numeric columns of several precisions and scales, and texts in two character sets, each as
// varchar and as blank-padded char. "Docs" has mixed-case names that can be reached only in
// quotes.
const char* kEdgeSchema =
    "create table EDGE (ID integer not null primary key, TS timestamp, DT date, TM time,\n"
    "  VU varchar(5) character set UTF8, CU char(3) character set UTF8,\n"
    "  VW varchar(5) character set WIN1251, CW char(3) character set WIN1251,\n"
    "  VL varchar(30) character set UTF8, N2 numeric(18,2), N4 numeric(18,4),\n"
    "  N6 numeric(18,6), S2 numeric(4,2), I2 numeric(9,2), BI bigint, BO boolean,\n"
    "  DB double precision, FL float, SM smallint);\n"
    "create table \"Docs\" (\"Id\" integer not null primary key,\n"
    "  \"Name\" varchar(20) character set UTF8, \"Flag\" boolean, \"Sum\" numeric(15,2));\n";

// Written through a UTF8 connection.
const char* kEdgeRows[] = {
    "insert into EDGE values (1, '0001-01-01 00:00:00', '0001-01-01', '00:00:00', 'Щукин', 'Ёж',"
    " 'Юрьев', 'Яя', 'ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ', 9999999999999999.99,"
    " -99999999999999.9999, 1234.567891, -99.99, 9999999.99, 9223372036854775807, true,"
    " 1e300, 0.5, -32768)",
    "insert into EDGE values (2, '1800-01-01 06:00:00.1234', '1800-01-01', '23:59:59.9999', '',"
    " '', 'a', 'abc', '', -0.01, 0.0001, -0.000001, 0.29, -0.29, -9223372036854775808, false,"
    " -2.5e-300, -0.25, 32767)",
    "insert into EDGE values (3, '1899-12-29 18:00:00', '1899-12-30', '12:00:00.5', null, null,"
    " null, null, null, null, null, null, null, null, null, null, null, null, null)",
    "insert into EDGE values (4, '9999-12-31 23:59:59.9999', '9999-12-31', '00:00:00.0001',"
    " 'Ё', 'ЁЁЁ', 'Ё', 'ЁЁЁ', 'Ё', 0, 0, 0, 0, 0, 0, false, 0, 0, 0)",
};

// ID is left out, as it finds the row and is not copied. The order counts: ServerTexts returns its
// texts in this order, and the row key test relies on TS at index 0 and VW at index 5.
const char* kColumns[] = {"TS", "DT", "TM", "VU", "CU", "VW", "CW", "VL", "N2",
                          "N4", "N6", "S2", "I2", "BI", "BO", "DB", "FL", "SM"};

// Runs each test once per connection character set. The database file is shared by the whole
// suite, so a test must leave the four rows as it found them.
class EdgeValuesTest : public testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("edge.fdb", kEdgeSchema);
    TTRMDatabase database;
    // The rows go in over UTF8 whatever set the tests use later, so every run starts from the same
    // stored bytes.
    OpenTestConnection(database, file, "UTF8");
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    transaction.StartTransaction();
    for (const char* row : kEdgeRows)
      transaction.ExecSQLImmediate(Utf8Decode(row));
    // Committed, because the tests read the rows over other connections and in other transactions.
    transaction.Commit();
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    OpenTestConnection(database, file, GetParam());
    transaction.SetDefaultDatabase(&database);
    transaction.StartTransaction();
    ds.SetName("edge");
    ds.SetDatabase(&database);
    ds.SetTransaction(&transaction);
    ds.SelectSQL()->SetText("select ID, " + Columns("") + " from EDGE order by ID");
    ds.RefreshSQL()->SetText("select ID, " + Columns("") + " from EDGE where ID = :ID");
    AnsiString sets;
    // Parameters bear the column names, so Post can fill them from the fields; OLD_ID is the key
    // as it was before the edit.
    for (const char* column : kColumns)
      sets += AnsiString(sets.empty() ? "" : ", ") + column + " = :" + column;
    ds.UpdateSQL()->SetText("update EDGE set " + sets + " where ID = :OLD_ID");
  }
  // Rolls back what the test posted, which gives the next one the original rows. The dataset is
  // closed first, while its transaction is still alive.
  void TearDown() override {
    ds.Close();
    if (transaction.Active())
      transaction.RollBack();
  }

  static AnsiString Columns(const AnsiString& prefix) {
    AnsiString list;
    for (const char* column : kColumns)
      list += (list.empty() ? "" : ", ") + prefix + column;
    return list;
  }

  // Each column of a row as the server writes it out: texts as their bytes.
  std::vector<AnsiString> ServerTexts(Integer id) {
    // The cast to octets keeps the connection's character set out of the comparison. Sixty bytes
    // are enough for the longest text: 30 Cyrillic letters of two bytes each in UTF8.
    AnsiString select;
    for (const char* column : kColumns)
      select += AnsiString(select.empty() ? "" : ", ") + "cast(" + column +
                " as varchar(60) character set octets)";
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    query.SetSQLText("select " + select + " from EDGE where ID = " + IntToStr(id));
    query.ExecQuery();
    std::vector<AnsiString> texts;
    // Marks null with a text of its own, since an empty string is a legal value here and must stay
    // distinct.
    for (Integer i = 0; i < query.FieldCount(); ++i)
      texts.push_back(query.Fields(i)->IsNull() ? AnsiString("<null>")
                                                : query.Fields(i)->AsString());
    query.Close();
    return texts;
  }

  TPostingDataSet ds;
  TTRMDatabase database;
  TTRMTransaction transaction;
  static TestDatabase* files;
  static std::string file;
};

TestDatabase* EdgeValuesTest::files = nullptr;
std::string EdgeValuesTest::file;

// The set's name also becomes the suffix of the test name, which googletest limits to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Charsets, EdgeValuesTest, testing::Values("WIN1251", "UTF8", "NONE"),
                         [](const auto& info) { return std::string(info.param); });

// Every value of one row is copied into another row through the update
// statement; the server then holds the same values in both.
TEST_P(EdgeValuesTest, ValuesCopiedBetweenRowsArriveUnchanged) {
  // The pairs form a ring, so each row is once source and once target. Row 3 holds nulls apart
  // from its times, so both filling nulls and clearing values get tested.
  const std::pair<Integer, Integer> copies[] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
  std::vector<std::vector<AnsiString>> before;
  for (Integer id = 1; id <= 4; ++id)
    before.push_back(ServerTexts(id));
  // Empty texts stay empty texts.
  TpPrepareOptions options = ds.PrepareOptions();
  // With the option on, the empty texts of row 2 would reach row 3 as nulls.
  options.Exclude(psSetEmptyStrToNull);
  ds.SetPrepareOptions(options);
  ds.Open();
  // Scaled 64-bit numbers are read as their texts (their variants are
  // floats) and written back as text variants, which keep every digit.
  auto value = [](TField* field) {
    // 9999999999999999.99 has 18 digits, more than a double can hold. A null takes the other
    // branch, where it stays a null and does not turn into an empty text.
    return field->DataType() == ftBCD && !field->IsNull() ? Variant(field->AsString())
                                                          : field->AsVariant();
  };
  // All rows are read before the first update. Otherwise 2 -> 3 would copy what 1 -> 2 had just
  // written, and the comparison with the earlier texts would fail.
  std::vector<std::vector<Variant>> values;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    values.emplace_back();
    for (const char* column : kColumns)
      values.back().push_back(value(ds.FieldByName(column)));
  }
  ASSERT_EQ(values.size(), 4u);
  for (const auto& [from, to] : copies) {
    SCOPED_TRACE(testing::Message() << from << " -> " << to);
    ASSERT_TRUE(ds.Locate("ID", to, {}));
    ds.Edit();
    // Each column has its own try, so a refused value is reported by name and the rest are still
    // copied.
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
      try {
        ds.FieldByName(kColumns[i])->SetAsVariant(values[static_cast<std::size_t>(from - 1)][i]);
      } catch (const Exception& e) {
        ADD_FAILURE() << kColumns[i] << ": " << AnsiToUtf8(e.Message());
      }
    ds.Post();
    // Read in the dataset's own transaction, which can see the posted but uncommitted row.
    const std::vector<AnsiString> now = ServerTexts(to);
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
      EXPECT_EQ(AnsiToUtf8(now[i]), AnsiToUtf8(before[static_cast<std::size_t>(from - 1)][i]))
          << kColumns[i];
  }
}

// Hand-written statements over a quoted mixed-case table whose columns
// stand under Cyrillic aliases; the parameters are quoted too, the key's old
// value among them.
TEST_P(EdgeValuesTest, QuotedStatementsInsertChangeTheKeyRefreshAndDelete) {
  const char* select =
      "select \"Id\" as \"Номер\", \"Name\" as \"Имя\", \"Flag\", \"Sum\" from \"Docs\"";
  // Fields and parameters go by the select's aliases, not by the column names: "Id" is reached as
  // "Номер".
  ds.SelectSQL()->SetText(Utf8ToAnsi(select) + " order by \"Id\"");
  ds.RefreshSQL()->SetText(Utf8ToAnsi(select) + Utf8ToAnsi(" where \"Id\" = :\"Номер\""));
  ds.InsertSQL()->SetText(
      Utf8ToAnsi("insert into \"Docs\" (\"Id\", \"Name\", \"Flag\", \"Sum\")"
                 " values (:\"Номер\", :\"Имя\", :\"Flag\", :\"Sum\")"));
  // The key itself is among the changed columns, so the row has to be found by its former value:
  // for 5 changed to 6, the condition needs 5.
  ds.UpdateSQL()->SetText(Utf8ToAnsi(
      "update \"Docs\" set \"Id\" = :\"Номер\", \"Name\" = :\"Имя\", \"Flag\" = :\"Flag\","
      " \"Sum\" = :\"Sum\" where \"Id\" = :\"OLD_Номер\""));
  // The prefix is in lower case here, even inside quotes, and must still be taken as the old
  // value.
  ds.DeleteSQL()->SetText(Utf8ToAnsi("delete from \"Docs\" where \"Id\" = :\"old_Номер\""));
  // Returns the first field of the first row as the server sees it within the same transaction,
  // with null marked.
  auto server = [this](const char* what) {
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    query.SetSQLText(AnsiString("select ") + what + " from \"Docs\"");
    query.ExecQuery();
    AnsiString text =
        query.Fields(0)->IsNull() ? AnsiString("<null>") : query.Fields(0)->AsString();
    query.Close();
    return AnsiToUtf8(text);
  };
  // The name as the UTF-8 bytes of the text, whatever the connection.
  auto octets = [](const char* utf8) {
    AnsiString hex;
    // The cast to unsigned char keeps bytes above 127 from turning negative before the hex
    // conversion: "Ж" must give D096.
    for (const char* c = utf8; *c; ++c)
      hex += IntToHex(static_cast<unsigned char>(*c), 2);
    return "x'" + hex + "'";
  };
  // Packs the table into one text, so a single comparison covers all columns and, as "Docs" starts
  // out empty, the number of rows as well. The name is compared by bytes on the server. The flag
  // needs coalesce, because joining a null would make the whole text null.
  auto row = [&](const char* name) {
    return AnsiString(
               "list(\"Id\" || ':' || iif(cast(\"Name\" as varchar(20) character set octets) = ") +
           octets(name) +
           ", 'same', 'diff') || ':' || coalesce(cast(\"Flag\" as varchar(5)), 'null') || ':' || "
           "\"Sum\")";
  };
  ds.Open();
  ds.Append();
  ds.FieldByName(Utf8ToAnsi("Номер"))->SetAsInteger(5);
  ds.FieldByName(Utf8ToAnsi("Имя"))->SetAsWideString(Utf8Decode("Ёлкин"));
  ds.FieldByName("Flag")->SetAsBoolean(true);
  ds.FieldByName("Sum")->SetAsFloat(12.34);
  ds.Post();
  EXPECT_EQ(server(row("Ёлкин").c_str()), "5:same:TRUE:12.34");
  ds.Edit();
  ds.FieldByName(Utf8ToAnsi("Номер"))->SetAsInteger(6);
  ds.FieldByName(Utf8ToAnsi("Имя"))->SetAsWideString(Utf8Decode("Щукин"));
  // Makes the flag null, which the packed text shows as "null", while the untouched sum must come
  // through unchanged.
  ds.FieldByName("Flag")->Clear();
  ds.Post();
  EXPECT_EQ(server(row("Щукин").c_str()), "6:same:null:12.34");
  // Changes the name behind the dataset's back, so that Refresh has something new to fetch.
  transaction.ExecSQLImmediate(AnsiToWide("update \"Docs\" set \"Name\" = cast(" + octets("Жуков") +
                                          " as varchar(20) character set UTF8)"));
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName(Utf8ToAnsi("Имя"))->AsWideString(), Utf8Decode("Жуков"));
  EXPECT_EQ(ds.FieldByName(Utf8ToAnsi("Номер"))->AsInteger(), 6);
  // After the last Post the old key value must be 6; with 5 the statement would match nothing and
  // the count would stay 1.
  ds.Delete();
  EXPECT_EQ(server("count(*)"), "0");
  EXPECT_TRUE(ds.IsEmpty());
}

// Statements that find their row by its row key, whose bytes may hold
// zeros, on every connection.
TEST_P(EdgeValuesTest, RowKeyStatementsFindTheirRows) {
  // The key comes back under the alias DBK, so the statements name it DBK or OLD_DBK; the dataset
  // must still recognise the field as a row key.
  ds.SelectSQL()->SetText("select rdb$db_key as DBK, ID, VW from EDGE order by ID");
  ds.UpdateSQL()->SetText("update EDGE set VW = :VW where rdb$db_key = :OLD_DBK");
  ds.RefreshSQL()->SetText("select rdb$db_key as DBK, ID, VW from EDGE where rdb$db_key = :DBK");
  ds.DeleteSQL()->SetText("delete from EDGE where rdb$db_key = :OLD_DBK");
  ds.Open();
  EXPECT_TRUE(ds.IsDBKeyField(ds.FieldByName("DBK")));
  for (ds.First(); !ds.Eof(); ds.Next()) {
    ds.Edit();
    // A different text for each row, so a statement that hit the wrong row or several rows would
    // show up in the check below.
    ds.FieldByName("VW")->SetAsString("k" + IntToStr(ds.FieldByName("ID")->AsInteger()));
    ds.Post();
    ds.Refresh();
    EXPECT_EQ(ds.FieldByName("VW")->AsString(), "k" + IntToStr(ds.FieldByName("ID")->AsInteger()));
  }
  for (Integer id = 1; id <= 4; ++id)
    EXPECT_EQ(ServerTexts(id)[5], "k" + IntToStr(id));
  ds.First();
  ds.Delete();
  // The query now finds no row and its fields read as null. Row 1 had a timestamp, so "<null>"
  // here means that the row is gone.
  EXPECT_EQ(ServerTexts(1)[0], "<null>");
}
}  // namespace
