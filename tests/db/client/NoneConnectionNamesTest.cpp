// Cyrillic quoted names and Russian literals in the statements of a NONE
// connection, on every path a text takes to the server: a prepared
// statement, an immediate one of the transaction, a block, a procedure
// call, and the names and plans the server gives back.
#include <gtest/gtest.h>

#include <memory>

#include "db/client/TRMQuery.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kNamesSchema =
    "create table \"Люди\" (\"Номер\" integer not null primary key, \"Имя\" varchar(20));\n"
    "set term ^;\n"
    "create procedure \"Добавить\" (\"Имя\" varchar(20)) returns (\"Новый\" integer) as\n"
    "begin\n"
    "  \"Новый\" = (select coalesce(max(\"Номер\"), 0) + 1 from \"Люди\");\n"
    "  insert into \"Люди\" values (:\"Новый\", :\"Имя\");\n"
    "end^\n"
    "set term ;^\n";

class NoneConnectionNames : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("nonenames.fdb", kNamesSchema); }

  void SetUp() override {
    ConnectedTest::SetUp();
    tr->RollBack();
    tr.reset();
    db->Close();
    SetTestLogin(*db, kTestPassword, "NONE");
    db->Open();
    tr = std::make_unique<TTRMTransaction>();
    tr->SetDefaultDatabase(db.get());
    tr->StartTransaction();
  }

  std::unique_ptr<TTRMQuery> Query(const AnsiString& sql) {
    auto query = std::make_unique<TTRMQuery>();
    query->SetName("q");
    query->SetDatabase(db.get());
    query->SetTransaction(tr.get());
    query->SetSQLText(sql);
    return query;
  }

  // The name of person n, or "(none)".
  AnsiString NameOf(Integer n) {
    auto select = Query("select \"Имя\" from \"Люди\" where \"Номер\" = "_a + IntToStr(n));
    select->ExecQuery();
    return select->Eof() ? AnsiString("(none)") : select->Fields(0)->AsString();
  }
};

}  // namespace

TEST_F(NoneConnectionNames, AnImmediateStatementOfTheTransactionNamesCyrillicTables) {
  try {
    tr->ExecSQLImmediate(
        AnsiToWide("insert into \"Люди\" (\"Номер\", \"Имя\") values (1, 'Ёж \"Колючий\"')"_a));
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }
  EXPECT_EQ(NameOf(1), "Ёж \"Колючий\""_a);
}

TEST_F(NoneConnectionNames, ABlockAndAProcedureCallWithCyrillicNames) {
  try {
    Query(
        "execute block as declare \"Имя\" varchar(20) = 'Щука'; begin\n"
        "  insert into \"Люди\" (\"Номер\", \"Имя\") values (5, :\"Имя\"); end"_a)
        ->ExecQuery();
    auto call = Query("execute procedure \"Добавить\" (:\"Имя\")"_a);
    call->ParamByName("Имя"_a)->SetAsString("Жёлудь"_a);
    call->ExecQuery();
    EXPECT_EQ(call->FieldByName("Новый"_a)->AsInteger(), 6);
    EXPECT_EQ(call->Fields(0)->Name(), "Новый"_a);
  } catch (const Exception& e) {
    FAIL() << e.Message();
  }
  EXPECT_EQ(NameOf(5), "Щука"_a);
  EXPECT_EQ(NameOf(6), "Жёлудь"_a);
}

// Column aliases, a table alias and the plan come back in the 8-bit code
// page, twice on the same statement.
TEST_F(NoneConnectionNames, NamesTheServerGivesBackAreDecoded) {
  Query("insert into \"Люди\" values (1, 'Ёж')"_a)->ExecQuery();
  auto select = Query(
      "select \"л\".\"Имя\" as \"Кличка\", 'Щука' as \"Рыба\", \"л\".\"Номер\" \"№\"\n"
      "from \"Люди\" \"л\" where \"л\".\"Номер\" = 1"_a);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    try {
      select->ExecQuery();
    } catch (const Exception& e) {
      FAIL() << e.Message();
    }
    ASSERT_FALSE(select->Eof());
    EXPECT_EQ(select->Fields(0)->Name(), "Кличка"_a);
    EXPECT_EQ(select->FieldByName("Рыба"_a)->AsString(), "Щука"_a);
    EXPECT_EQ(select->FieldByName("№"_a)->AsInteger(), 1);
    EXPECT_EQ(select->Fields(0)->SQLName(), "Имя"_a);
    EXPECT_EQ(select->Fields(0)->RelationName(), "Люди"_a);
    EXPECT_EQ(select->TableAliasForField("Кличка"_a), "\"л\""_a);
    EXPECT_NE(select->Plan().find("(л INDEX"_a), AnsiString::npos) << select->Plan();
    select->Close();
  }
}
