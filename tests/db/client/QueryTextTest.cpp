// How a statement reads its SQL text: parameters, macros, the NULL rewriting
// and the survival of values, without a connection.
#include <gtest/gtest.h>

#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"

namespace {

// Trailing blanks are cut because the NULL rewriting ends in one: "A = :A" becomes "A  IS NULL "
// before the trim.
AnsiString Executable(TTRMQuery& query) {
  AnsiString text;
  query.BuildExecutableSQL(false, text);
  return TrimRight(text);
}

// Names come back in parameter order with repeats kept, so the tests check positions as well as
// spelling.
std::vector<AnsiString> ParamNames(TTRMQuery& query) {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < query.Params()->Count(); ++i)
    names.push_back(query.Params()->Vars(i)->Name());
  return names;
}

}  // namespace

TEST(QueryText, ParametersAreFoundOutsideQuotesAndComments) {
  struct TCase {
    const char* Sql;
    std::vector<AnsiString> Names;
  };
  // Unquoted names are upper-cased while quoted ones keep their case, so :"Sum" and :sum give two
  // different names. A name used twice gives two entries. In EXECUTE BLOCK only the header's :X
  // counts; the :V and :X of the body belong to the block, just as :A does in the procedure.
  const TCase cases[] = {
      {"select * from T where A = :A and B = ?B", {"A", "B"}},
      {"select ':X', '10:30' from T -- :C\r\nwhere /* :D */ E = :E", {"E"}},
      {"select * from T where \"Sum\" = :\"Sum\" or S = :sum", {"Sum", "SUM"}},
      {"update T set A = :ID where B = :ID", {"ID", "ID"}},
      {"EXECUTE BLOCK (X INTEGER = :X) AS DECLARE V INTEGER; BEGIN V = :X; END", {"X"}},
      {"create procedure P (A integer) as begin insert into T values (:A); end", {}},
  };
  for (const TCase& c : cases) {
    TTRMQuery query;
    query.SetSQLText(c.Sql);
    EXPECT_EQ(ParamNames(query), c.Names) << c.Sql;
  }
}

TEST(QueryText, NullComparisonsAreRewritten) {
  struct TCase {
    const char* Sql;
    const char* Expected;
  };
  // No value is assigned here, so each parameter is null. The blank before the operator stays and
  // the replacement brings its own on both sides, hence the double blank and the one before the
  // bracket. >= and <= contain "=" yet must stay, and so must ":A + 1", where the parameter is
  // only part of the operand.
  const TCase cases[] = {
      {"select * from T where A = :A", "select * from T where A  IS NULL"},
      {"select * from T where A <> :A", "select * from T where A  IS NOT NULL"},
      {"select * from T where A != :A", "select * from T where A  IS NOT NULL"},
      {"select * from T where A ^= :A", "select * from T where A  IS NOT NULL"},
      {"select * from T where A ~= :A", "select * from T where A  IS NOT NULL"},
      {"select * from T where A >= :A", "select * from T where A >= :A"},
      {"select * from T where A <= :A", "select * from T where A <= :A"},
      {"select * from T where A = :A + 1", "select * from T where A = :A + 1"},
      {"select :A from T", "select :A from T"},
      {"select * from T where (A = :A) order by A",
       "select * from T where (A  IS NULL ) order by A"},
  };
  for (const TCase& c : cases) {
    TTRMQuery query;
    query.SetSQLText(c.Sql);
    EXPECT_EQ(Executable(query), c.Expected) << c.Sql;
  }
  TTRMQuery query;
  query.Options.Include(qoNoForceIsNull);
  query.SetSQLText("select * from T where A = :A");
  EXPECT_EQ(Executable(query), "select * from T where A = :A");
  // With the option off again, only the value 1 keeps the comparison from being rewritten; leaving
  // the option on would make this check prove nothing.
  query.Options.Exclude(qoNoForceIsNull);
  query.ParamByName("A")->SetAsInteger(1);
  EXPECT_EQ(Executable(query), "select * from T where A = :A");
}

TEST(QueryText, MacrosAreSubstituted) {
  TTRMQuery query;
  // The text after % is the default: with nothing assigned, ORD yields NAME and N yields 10.
  query.SetSQLText("select * from T order by @@ORD%NAME@ rows @N%10 ");
  EXPECT_EQ(Executable(query), "select * from T order by NAME rows 10");
  // Assigning a macro marks the text as changed before it is built again. N was not touched and
  // keeps its default 10.
  query.ParamByName("ORD")->SetAsString("CODE DESC");
  EXPECT_TRUE(query.MacrosChanged());
  EXPECT_EQ(Executable(query), "select * from T order by CODE DESC rows 10");

  TTRMQuery quoted;
  // The # asks for a quoted result, for the default X as for an assigned abc. A value that already
  // carries its quotes is not quoted twice.
  quoted.SetSQLText("select * from T where A = @Q%#X ");
  EXPECT_EQ(Executable(quoted), "select * from T where A = 'X'");
  quoted.ParamByName("Q")->SetAsString("abc");
  EXPECT_EQ(Executable(quoted), "select * from T where A = 'abc'");
  quoted.ParamByName("Q")->SetAsString("'as is'");
  EXPECT_EQ(Executable(quoted), "select * from T where A = 'as is'");
}

TEST(QueryText, MalformedTextRaisesParseErrors) {
  struct TCase {
    const char* Sql;
    const char* Detail;
  };
  // Each text has a valid :A or a lone colon before the point of failure. The three share one
  // code, so only the detail text tells them apart.
  const TCase cases[] = {
      {"select * from T where A = :A and B = 'abc", "EOF in string detected"},
      {"select * from T where A = :A /* B = :B", "EOF in comment detected"},
      {"select * from T where A = : A", "Parameter name expected"},
  };
  for (const TCase& c : cases) {
    TTRMQuery query;
    query.SetName("q");
    try {
      query.SetSQLText(c.Sql);
      // Reached only when no exception came; FAIL records the failure and returns from the test.
      FAIL() << c.Sql;
    } catch (const ETRMClientError& e) {
      EXPECT_EQ(e.SQLCode, 51);
      EXPECT_NE(e.Message().find(c.Detail), AnsiString::npos) << e.Message();
    }
  }
}

TEST(QueryText, ValuesSurviveATextChange) {
  TTRMQuery query;
  query.SetSQLText("select * from T where P = :P and B = :B");
  query.ParamByName("P")->SetAsInteger(5);
  // The temporary stream lives until the end of this statement, so the parameter must have
  // finished reading by then.
  query.ParamByName("B")->LoadFromStream(std::make_unique<TStringStream>("blob").get());
  // Values are matched by name, not position: P moves from index 0 to 2 and keeps its 5. X is new
  // and starts null, and B reads null although both texts contain it.
  query.SetSQLText("select * from U where B = :B and X = :X and P = :P");
  EXPECT_EQ(query.ParamByName("P")->AsInteger(), 5);
  EXPECT_EQ(query.ParamByName("P")->Index(), 2);
  EXPECT_TRUE(query.ParamByName("B")->IsNull());
  EXPECT_TRUE(query.ParamByName("X")->IsNull());
}

TEST(QueryText, UnknownParameterNamesTheStatement) {
  TComponent owner;
  owner.SetName("QZDm");
  // The owner's name becomes the prefix in the expected message, "QZDm.q".
  auto* query = new TTRMQuery(&owner);
  query->SetName("q");
  query->SetSQLText("select * from T where A = :A");
  try {
    query->ParamByName("NOPE");
    FAIL();
  } catch (const ETRMError&) {
    // This handler has to come before the one for Exception, which would otherwise take the
    // library's own errors too and hide the difference being tested.
    FAIL() << "expected the plain exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Parameter \"NOPE\" does not exist in QZDm.q");
  }
  // An EXECUTE statement looks among its result columns instead.
  query->SetSQLText("EXECUTE PROCEDURE P");
  try {
    query->ParamByName("OUT");
    FAIL();
  } catch (const ETRMClientError& e) {
    // The same kind of lookup now ends in a client error with a code, not in the plain exception
    // above.
    EXPECT_EQ(e.SQLCode, 41);
  }
}

TEST(QueryText, StatementErrorsBeforeTheServer) {
  TTRMQuery query;
  query.SetName("q");
  // The query was never executed, so there is no open result to step through, and the message
  // carries the query's name.
  try {
    query.Next();
    FAIL();
  } catch (const ETRMClientError& e) {
    EXPECT_EQ(e.SQLCode, 29);
    EXPECT_EQ(e.Message(), "Can't fetch next record because q dataset closed.");
  }
  // The text is valid this time, but no database was assigned, so execution stops with a client
  // error.
  query.SetSQLText("select 1 from RDB$DATABASE");
  try {
    query.ExecQuery();
    FAIL();
  } catch (const ETRMClientError& e) {
    EXPECT_EQ(e.SQLCode, 22);
  }
}
