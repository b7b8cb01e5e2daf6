// The statement components of forms: a stored procedure's text built from
// its name under each dialect, name rule and character set, Russian
// parameters and results, a procedure read from a form, and the execution
// error handler that retries, fails or lets other errors pass.
#include <memory>

#include "db/client/pTRMQuery.h"
#include "platform/runtime/SysUtils.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kProcedureSchema =
    "set term ^;\n"
    "create procedure MY_PROC (A integer) returns (B integer) as begin B = A + 1; end^\n"
    "create procedure \"MixedCase\" (\"Low\" integer, UP integer) returns (OUT_V integer) as\n"
    "begin OUT_V = \"Low\" * 2 + UP; end^\n"
    "create procedure \"Итог\" (\"Сумма\" integer, \"Имя\" varchar(20))\n"
    "  returns (\"Результат\" varchar(40)) as\n"
    "begin \"Результат\" = \"Имя\" || ': ' || \"Сумма\"; end^\n"
    "set term ;^\n";

class StoredProcTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("procedures.fdb", kProcedureSchema); }

  std::unique_ptr<TTRMDatabase> Connect(const AnsiString& charset, Integer dialect = 3) {
    auto other = std::make_unique<TTRMDatabase>();
    other->SetName("other");
    SetTestLogin(*other, kTestPassword, charset);
    other->SetSQLDialect(dialect);
    other->SynchronizeTime = false;
    other->SetDBName(file.c_str());
    other->Open();
    return other;
  }
};

TEST_F(StoredProcTest, TextFollowsTheNameRules) {
  const struct {
    const char* Charset;
    Integer Dialect;
    const char* Name;
    const char* Sql;
  } cases[] = {
      // Lower-case letters need quotes under dialect 3: no such procedure.
      {"WIN1251", 3, "my_proc", "EXECUTE PROCEDURE \"my_proc\""},
      {"WIN1251", 1, "my_proc", "EXECUTE PROCEDURE MY_PROC (?A)"},
      {"WIN1251", 3, "MixedCase", "EXECUTE PROCEDURE \"MixedCase\" (?\"Low\", ?UP)"},
      {"WIN1251", 3, "\"MixedCase\"", "EXECUTE PROCEDURE \"MixedCase\" (?\"Low\", ?UP)"},
      {"UTF8", 3, "MixedCase", "EXECUTE PROCEDURE \"MixedCase\" (?\"Low\", ?UP)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AnsiString(c.Charset) + " " + c.Name);
    auto other = Connect(c.Charset, c.Dialect);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(other.get());
    TpTRMStoredProc sp;
    sp.SetTransaction(&transaction);
    sp.SetStoredProcName(c.Name);
    EXPECT_EQ(TrimRight(sp.SQL()->Text()), c.Sql);
  }
}

TEST_F(StoredProcTest, RussianNamesParametersAndResults) {
  for (const char* charset : {"WIN1251", "UTF8"}) {
    SCOPED_TRACE(charset);
    auto other = Connect(charset);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(other.get());
    transaction.StartTransaction();
    TpTRMStoredProc sp;
    sp.SetName("sp");
    sp.SetTransaction(&transaction);
    sp.SetStoredProcName("Итог"_a);
    EXPECT_EQ(TrimRight(sp.SQL()->Text()), "EXECUTE PROCEDURE \"Итог\" (?\"Сумма\", ?\"Имя\")"_a);
    sp.ParamByName("Сумма"_a)->SetAsVariant(Variant(Integer(12)));
    sp.ParamByName("Имя"_a)->SetAsVariant(Variant("Пётр"_a));
    sp.ExecuteProcedure();
    EXPECT_EQ(sp.FieldByName("Результат"_a)->AsString(), "Пётр: 12"_a);
  }
}

// A procedure given its connection while its form is read builds its text
// only when a connection is assigned afterwards.
TEST_F(StoredProcTest, AProcedureReadFromAFormBuildsItsTextAfterwards) {
  TTRMDatabase closed;
  closed.SetName("closed");
  SetTestLogin(closed);
  closed.SetDBName(file.c_str());
  TComponent module;
  auto* sp = new TpTRMStoredProc(&module);
  sp->SetName("sp");
  sp->SetLoading(true);  // as the form's reader does
  sp->SetStoredProcName("MY_PROC");
  EXPECT_NO_THROW(sp->SetDatabase(&closed));
  EXPECT_EQ(sp->SQL()->Text(), "");
  sp->SetLoading(false);
  sp->SetDatabase(nullptr);
  sp->SetDatabase(db.get());
  EXPECT_EQ(TrimRight(sp->SQL()->Text()), "EXECUTE PROCEDURE MY_PROC (?A)");
}

TEST_F(StoredProcTest, TheErrorHandlerRetriesUntilItFails) {
  TpTRMQuery query;
  query.SetDatabase(db.get());
  query.SetTransaction(tr.get());
  query.SetSQLText("select * from NO_SUCH_TABLE");
  int calls = 0;
  query.OnExecuteError = [&](TpTRMQuery* sender, ETRMError&, TDataAction& action) {
    EXPECT_EQ(sender, &query);
    EXPECT_EQ(action, daFail);
    action = ++calls < 3 ? daRetry : daFail;
  };
  EXPECT_THROW(query.ExecQuery(), ETRMInterBaseError);
  EXPECT_EQ(calls, 3);

  // Other errors pass it by.
  calls = 0;
  query.SetSQLText("select 1 from RDB$DATABASE");
  query.BeforeExecute = [](TObject*) { Abort(); };
  EXPECT_THROW(query.ExecQuery(), EAbort);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(query.About(), "1.0.0 Release");
}

}  // namespace
