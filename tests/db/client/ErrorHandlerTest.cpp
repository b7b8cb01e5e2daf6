// The error handler over a real database: user exceptions of stored
// procedures in every connection character set, unique, foreign-key, check
// and rights violations, a lost server, the handler's event that keeps an
// error from being raised, the one handler of a process, and reading a
// constraint's name out of a server message.
#include <memory>
#include <sstream>

#include "db/client/IBClientLibrary.h"
#include "db/client/TRMQuery.h"
#include "db/client/pTRMDatabase.h"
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
    "create exception E_DEBT 'Долг не погашен'^\n"
    "create procedure LEND (SUMMA integer) as\n"
    "begin\n"
    "  if (SUMMA > 100) then exception E_DEBT;\n"
    "  if (SUMMA < 0) then exception E_DEBT 'Сумма ' || :SUMMA || ' меньше нуля';\n"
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

  void Exec(const AnsiString& sql) { ExecOn(db.get(), tr.get(), sql); }

  static void ExecOn(TTRMDatabase* database, TTRMTransaction* transaction, const AnsiString& sql) {
    TTRMQuery query;
    query.SetName("q");
    query.SetDatabase(database);
    query.SetTransaction(transaction);
    query.SetSQLText(sql);
    query.ExecQuery();
  }

  TRaised Fails(const AnsiString& sql) {
    return Raised<ETRMError>([&] { Exec(sql); });
  }

  // A second connection to the suite's database as `user` (the embedded
  // engine takes any name and checks only its rights).
  std::unique_ptr<TTRMDatabase> ConnectAs(const AnsiString& user, const AnsiString& charset) {
    auto other = std::make_unique<TTRMDatabase>();
    other->SetName("other");
    std::ostringstream params;
    params << "user_name=" << user << "\npassword=" << kTestPassword << "\nlc_ctype=" << charset;
    other->DBParams()->SetText(params.str());
    other->SetSQLDialect(3);
    other->SynchronizeTime = false;
    other->SetDBName(file.c_str());
    other->Open();
    return other;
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

// The exception's own Russian text, also one made up by the procedure, over
// every connection character set.
TEST_F(ErrorHandlerTest, UserExceptionTextsInEveryCharacterSet) {
  for (const char* charset : {"WIN1251", "UTF8", "NONE"}) {
    SCOPED_TRACE(charset);
    auto other = ConnectAs(kTestUser, charset);
    TTRMTransaction transaction;
    transaction.SetDefaultDatabase(other.get());
    transaction.StartTransaction();
    const auto fails = [&](const AnsiString& sql) {
      return Raised<ETRMError>([&] { ExecOn(other.get(), &transaction, sql); });
    };
    EXPECT_EQ(fails("execute procedure LEND(500)").Message, "\r\nДолг не погашен.\r\n"_a);
    EXPECT_EQ(handler->ExceptionName, "E_DEBT");
    EXPECT_GT(handler->ExceptionNumber, 0);
    EXPECT_EQ(fails("execute procedure LEND(-5)").Message, "\r\nСумма -5 меньше нуля.\r\n"_a);
  }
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

// A user without the right to read a table.
TEST_F(ErrorHandlerTest, AMissingRightIsASecurityError) {
  auto clerk = ConnectAs("CLERK", "WIN1251");
  TTRMTransaction transaction;
  transaction.SetDefaultDatabase(clerk.get());
  transaction.StartTransaction();
  TRaised raised =
      Raised<ETRMError>([&] { ExecOn(clerk.get(), &transaction, "select * from CLIENT"); });
  EXPECT_EQ(raised.SQLCode, -551);
  EXPECT_EQ(handler->LastErrorKind, keSecurity);
}

// A number that is no integer ends the rewrite of a user exception quietly;
// a shut-down database closes the sender's connection by force.
TEST_F(ErrorHandlerTest, OddExceptionNumbersAndAShutDownDatabase) {
  ETRMError odd(-836, nullptr, "exception exception abc. text");
  handler->AnalyzeError(nullptr, odd);
  EXPECT_EQ(handler->LastErrorKind, keException);
  EXPECT_EQ(handler->ExceptionNumber, -1);
  EXPECT_EQ(odd.Message(), "abc. text");

  auto other = ConnectAs(kTestUser, "WIN1251");
  TTRMTransaction transaction;
  transaction.SetDefaultDatabase(other.get());
  TTRMQuery query;
  query.SetDatabase(other.get());
  query.SetTransaction(&transaction);
  transaction.StartTransaction();
  StatusVector()[1] = 335544528;  // the database was shut down
  ETRMError shutdown(-902, nullptr, "shutdown");
  StatusVector()[1] = 0;
  handler->AnalyzeError(&query, shutdown);
  EXPECT_EQ(handler->LastErrorKind, keLostConnect);
  EXPECT_FALSE(other->Connected());
}

// Outside a designer a process has one handler; one in a designer sees no
// error.
TEST_F(ErrorHandlerTest, OneHandlerPerProcessOutsideTheDesigner) {
  EXPECT_EQ(GlobalErrorHandler(), handler.get());
  EXPECT_EQ(Raised<Exception>([] { TpTrmErrorHandler second; }).Message,
            "Instance of TpTRMErroHandler already exists");
  EXPECT_EQ(GlobalErrorHandler(), handler.get());
  handler.reset();
  EXPECT_EQ(GlobalErrorHandler(), nullptr);

  TComponent designer;
  designer.SetDesigning(true);
  auto designed = std::make_unique<TpTrmErrorHandler>(&designer);
  EXPECT_EQ(GlobalErrorHandler(), designed.get());
  TRaised raised = Fails("execute procedure PAY(500)");
  EXPECT_EQ(designed->LastErrorKind, keNoError);
  EXPECT_NE(raised.Message.find("E_NO_MONEY"), AnsiString::npos) << raised.Message;
}

// A server that went away: with default options the connection is closed
// and the error raised; an event that keeps it from being raised ends the
// statement with the silent abort instead.
TEST(ErrorHandlerLostServerTest, TheConnectionClosesAndAKeptErrorAbortsSilently) {
  TestServer* server = nullptr;
  ASSERT_TRUE(StartTestServer(server));
  const std::string file =
      server->CreateDatabase("handler-lost.fdb", "create table T (X integer);");
  TpTrmErrorHandler handler;
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "raised");
    if (keep)
      handler.OnTRMErrorEvent = [](TObject*, ETRMError&, TKindIBError, bool& doRaise) {
        doRaise = false;
      };
    TpTRMDatabase database;
    database.SetName("database");
    SetTestLogin(database);
    database.SetDBName(server->ConnectionString(file));
    TpTRMTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    database.Open();
    transaction.StartTransaction();
    TTRMQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    query.SetSQLText("select X from T");
    server->Kill();
    if (keep)
      EXPECT_THROW(query.ExecQuery(), EAbort);
    else
      EXPECT_TRUE(TpTrmErrorHandler::IsLostConnectionCode(
          Raised<ETRMInterBaseError>([&] { query.ExecQuery(); }).IBErrorCode));
    EXPECT_EQ(handler.LastErrorKind, keLostConnect);
    EXPECT_FALSE(database.Connected());
    EXPECT_FALSE(transaction.Active());
    ASSERT_TRUE(server->Start());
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
