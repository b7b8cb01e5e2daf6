// The error handler over a real database: user exceptions of stored
// procedures, unique, foreign-key and check violations, the handler's event
// that keeps an error from being raised, and reading a constraint's name
// out of a server message.
#include <memory>

#include "db/client/TRMQuery.h"
#include "db/client/pTrmErrorHandler.h"
#include "tests/support/ConnectedFixture.h"

namespace {

const char* kErrorSchema =
    "create exception E_NO_MONEY 'Not enough money';\n"
    "create table CLIENT (NMR integer not null primary key, NAME varchar(40),\n"
    "  SUMMA numeric(15,2), constraint UNQ$CLIENT unique (NAME),\n"
    "  constraint CHK_SUMMA check (SUMMA >= 0));\n"
    "create table ENTRY (NMR integer not null primary key, CLIENT integer,\n"
    "  constraint FK_ENTRY_CLIENT foreign key (CLIENT) references CLIENT (NMR));\n"
    "set term ^;\n"
    "create procedure PAY (SUMMA integer) as\n"
    "begin\n"
    "  if (SUMMA > 100) then exception E_NO_MONEY;\n"
    "end^\n"
    "set term ;^\n";

class ErrorHandlerTest : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("errors.fdb", kErrorSchema); }

  void SetUp() override {
    ConnectedTest::SetUp();
    handler = std::make_unique<TpTrmErrorHandler>();
    Exec("insert into CLIENT (NMR, NAME, SUMMA) values (1, 'Ivanov', 10)");
  }
  void TearDown() override {
    handler.reset();
    ConnectedTest::TearDown();
  }

  void Exec(const AnsiString& sql) {
    TTRMQuery query;
    query.SetName("q");
    query.SetDatabase(db.get());
    query.SetTransaction(tr.get());
    query.SetSQLText(sql);
    query.ExecQuery();
  }

  TRaised Fails(const AnsiString& sql) {
    return Raised<ETRMError>([&] { Exec(sql); });
  }

  std::unique_ptr<TpTrmErrorHandler> handler;
};

}  // namespace

TEST_F(ErrorHandlerTest, UserExceptionKeepsItsOwnText) {
  TRaised raised = Fails("execute procedure PAY(500)");
  EXPECT_EQ(handler->LastErrorKind, keException);
  EXPECT_EQ(handler->ExceptionName, "E_NO_MONEY");
  EXPECT_GT(handler->ExceptionNumber, 0);
  // The text keeps the line breaks around it; the closing line that names
  // the procedure and its line is cut off.
  EXPECT_EQ(raised.Message, "\r\nNot enough money.\r\n");

  // Without oeException the server's whole message stays.
  handler->Options.Exclude(oeException);
  raised = Fails("execute procedure PAY(500)");
  EXPECT_EQ(handler->LastErrorKind, keException);
  EXPECT_NE(raised.Message.find("PAY"), AnsiString::npos) << raised.Message;
}

TEST_F(ErrorHandlerTest, ConstraintViolationsAreClassified) {
  struct TCase {
    const char* Sql;
    TOptionErrorHandler Option;
    TKindIBError Kind;
    const char* Constraint;
  };
  const TCase cases[] = {
      {"insert into CLIENT (NMR, NAME) values (2, 'Ivanov')", oeUniqueViolation, keUniqueViolation,
       "unq$client"},
      {"insert into ENTRY (NMR, CLIENT) values (1, 99)", oeForeignKey, keForeignKey,
       "fk_entry_client"},
      {"update CLIENT set SUMMA = -1", oeCheck, keCheck, "chk_summa"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    // Default options: the kind is known and the message is the server's.
    handler->Options = {oeException, oeLostConnect};
    TRaised raised = Fails(AnsiString(c.Sql));
    EXPECT_EQ(handler->LastErrorKind, c.Kind);
    EXPECT_NE(raised.Message.find("\r\n"), AnsiString::npos);
    // A foreign key names its constraint even without its option.
    if (c.Kind == keForeignKey) {
      EXPECT_TRUE(SameText(handler->ConstraintName, c.Constraint)) << handler->ConstraintName;
    }

    handler->Options.Include(c.Option);
    raised = Fails(AnsiString(c.Sql));
    EXPECT_TRUE(SameText(handler->ConstraintName, c.Constraint)) << handler->ConstraintName;
    if (c.Kind != keForeignKey) {
      EXPECT_EQ(raised.Message.find("SQL error code"), AnsiString::npos) << raised.Message;
    }
  }
}

TEST_F(ErrorHandlerTest, EventThatClearsDoRaiseLetsTheStatementReturn) {
  TKindIBError seen = keNoError;
  handler->OnTRMErrorEvent = [&](TObject*, ETRMError&, TKindIBError kind, bool& doRaise) {
    seen = kind;
    doRaise = kind != keUniqueViolation;
  };
  EXPECT_NO_THROW(Exec("insert into CLIENT (NMR, NAME) values (3, 'Ivanov')"));
  EXPECT_EQ(seen, keUniqueViolation);
  EXPECT_THROW(Exec("execute procedure PAY(500)"), ETRMError);
  EXPECT_EQ(seen, keException);
}

TEST_F(ErrorHandlerTest, ConstraintNameFollowsItsWord) {
  struct TCase {
    const char* Text;
    const char* Name;
  };
  const TCase cases[] = {
      {"violation of PRIMARY or UNIQUE KEY constraint \"UNQ$CLIENT\" on table \"CLIENT\"",
       "UNQ$CLIENT"},
      {"attempt to store duplicate value (visible to active transactions) in unique index "
       "\"RDB$4\"",
       "RDB$4"},
      {"Operation violates CHECK constraint CHK_SUMMA on view or table CLIENT", "CHK_SUMMA"},
      {"violation of FOREIGN KEY constraint \"FK_E\".\r\nmore", "FK_E"},
      {"nothing to see here", "here"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(handler->ExtractConstraintName(c.Text), c.Name) << c.Text;

  handler->ErrorLexems()->Constraint = "ограничение"_a;
  EXPECT_EQ(handler->ExtractConstraintName("нарушено ограничение \"ЛИМИТ\" таблицы"_a), "ЛИМИТ"_a);
}
