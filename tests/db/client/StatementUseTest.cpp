// Statements as a programmer of the library uses them: parameters of every
// type over each connection character set, quoted mixed-case names,
// auto-commit beside another open cursor, and a positioned update.
#include <gtest/gtest.h>

#include <memory>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "tests/support/ConnectedFixture.h"

namespace {

// Runs statements through TTRMQuery against a live database and compares what comes back with what
// was sent. The tests of the StatementUse fixture build their statements with Query on the shared
// db and tr, and many read the resulting keys with Ids. Reconnect replaces the connection and the
// transaction, so a test that loops over character sets builds its statements again after it.
// Where a test must know what was really committed, it opens a second connection to the same file.
// The StatementText test needs no database, since it looks at parsing alone.
const char* kUseSchema =
    "create table T (ID integer not null primary key, NAME varchar(40), FLAG boolean,\n"
    "  TXT blob sub_type text, D date, TS timestamp, M numeric(15,2));\n"
    "create table \"Mixed\" (\"Id\" integer not null primary key, \"Name\" varchar(20));\n"
    "insert into \"Mixed\" values (1, 'one');\n"
    "insert into \"Mixed\" values (2, 'two');\n";

class StatementUse : public ConnectedTest {
 protected:
  static void SetUpTestSuite() { CreateSuiteDatabase("use.fdb", kUseSchema); }

  void SetUp() override {
    ConnectedTest::SetUp();
    // Rows committed by an earlier test stay in the suite's database, so T is emptied here. The
    // two rows of "Mixed" come from the schema script and are left alone.
    Query("delete from T")->ExecQuery();
  }

  // Reconnects with another character set; the transaction started anew.
  void Reconnect(const AnsiString& charset) {
    // Committing first keeps the tables and rows made so far. The new character set is given while
    // the database is closed, because it takes effect when Open connects.
    tr->Commit();
    tr.reset();
    db->Close();
    SetTestLogin(*db, kTestPassword, charset);
    db->Open();
    // Statements made before this point were given the old transaction's pointer, so callers must
    // create new ones after Reconnect.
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

  // The IDs a select returns, in order.
  static std::vector<Integer> Ids(TTRMQuery& select) {
    std::vector<Integer> ids;
    select.ExecQuery();
    // ExecQuery already stands on the first row, so the row is read before Next is called. Closing
    // afterwards lets a caller set other parameters and pass the same statement again.
    for (; !select.Eof(); select.Next())
      ids.push_back(select.Fields(0)->AsInteger());
    select.Close();
    return ids;
  }
};

}  // namespace

TEST_F(StatementUse, ParametersOfEveryTypeInEveryCharacterSet) {
  const AnsiString name = "Щука, ёж и «ель»"_a;
  const AnsiString text = "Длинный текст: Ёё Жж Щщ"_a;
  // 29 February exists only in a leap year, and the moment below lies two seconds before the year
  // ends, so a slip of a day or a second in the conversion would show.
  const TDateTime day = EncodeDate(2024, 2, 29);
  const TDateTime moment = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 58, 0);
  for (const char* charset : {"WIN1251", "UTF8", "NONE"}) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    // Reconnect has committed the rows of the previous character set, and their keys 1 to 3 would
    // collide with the new ones.
    Query("delete from T")->ExecQuery();
    auto insert =
        Query("insert into T (ID, NAME, FLAG, TXT, D, TS, M) values (:ID, :N, :F, :X, :D, :S, :M)");
    insert->ParamByName("ID")->SetAsInteger(1);
    insert->ParamByName("N")->SetAsString(name);
    insert->ParamByName("F")->SetAsBoolean(true);
    insert->ParamByName("X")->SetAsString(text);
    insert->ParamByName("D")->SetAsDate(day);
    insert->ParamByName("S")->SetAsDateTime(moment);
    // The amount is given as text with a decimal comma and must come back as the currency value
    // 12.34.
    insert->ParamByName("M")->SetAsString("12,34");
    insert->ExecQuery();
    // The same statement is executed again after setting just the key, the name and the flag anew.
    insert->ParamByName("ID")->SetAsInteger(2);
    insert->ParamByName("N")->SetAsString("b");
    insert->ParamByName("F")->SetAsBoolean(false);
    insert->ExecQuery();
    // Row 3 is NULL in all columns but its key, which gives the NULL search below something to
    // find.
    insert->ParamByName("ID")->SetAsInteger(3);
    for (const char* param : {"N", "F", "X", "D", "S", "M"})
      insert->ParamByName(param)->SetIsNull(true);
    insert->ExecQuery();

    auto byFlag = Query("select ID from T where FLAG = :F order by ID");
    byFlag->ParamByName("F")->SetAsBoolean(true);
    EXPECT_EQ(Ids(*byFlag), std::vector<Integer>{1});
    byFlag->ParamByName("F")->SetAsBoolean(false);
    EXPECT_EQ(Ids(*byFlag), std::vector<Integer>{2});
    // In plain SQL, FLAG = NULL is true for no row. Getting row 3 shows that the library turns an
    // equality with a NULL parameter into a test for NULL.
    byFlag->ParamByName("F")->SetIsNull(true);
    EXPECT_EQ(Ids(*byFlag), std::vector<Integer>{3});

    auto byName = Query("select ID, NAME, FLAG, TXT, D, TS, M from T where NAME = :N");
    // The server does this comparison, so the Russian name must reach it in the right encoding
    // both as a stored value and as a search value. A mistake in either leaves the cursor at Eof.
    byName->ParamByName("N")->SetAsString(name);
    byName->ExecQuery();
    ASSERT_FALSE(byName->Eof());
    EXPECT_EQ(byName->FieldByName("NAME")->AsString(), name);
    EXPECT_TRUE(byName->FieldByName("FLAG")->AsBoolean());
    EXPECT_EQ(byName->FieldByName("TXT")->AsString(), text);
    EXPECT_EQ(byName->FieldByName("D")->AsDateTime(), day);
    EXPECT_EQ(byName->FieldByName("TS")->AsDateTime(), moment);
    EXPECT_EQ(byName->FieldByName("M")->AsCurrency(), Currency(12.34));
    byName->Close();
  }
}

TEST_F(StatementUse, QuotedMixedCaseNames) {
  // The parameter is quoted in the text but is looked up without quotes and in its exact case. The
  // alias comes back with its quotes, ready to be put into SQL, while FindFieldByOrigin takes bare
  // names.
  auto select = Query(
      "select \"m\".\"Id\", \"m\".\"Name\" from \"Mixed\" \"m\" where \"m\".\"Id\" = :\"Id\"");
  select->ParamByName("Id")->SetAsInteger(2);
  select->ExecQuery();
  ASSERT_FALSE(select->Eof());
  EXPECT_EQ(select->FieldByName("Name")->AsString(), "two");
  EXPECT_EQ(select->TableAliasForField("Name"), "\"m\"");
  EXPECT_EQ(select->FindFieldByOrigin("Mixed", "Name"), select->Fields(1));
  select->Close();

  auto update = Query("update \"Mixed\" set \"Name\" = :\"Name\" where \"Id\" = :\"Id\"");
  update->ParamByName("Name")->SetAsString("Два");
  update->ParamByName("Id")->SetAsInteger(2);
  update->ExecQuery();
  EXPECT_EQ(update->RowsAffected(), 1);
}

TEST_F(StatementUse, AutoCommitRetainingKeepsOtherCursorsOpen) {
  for (Integer id = 1; id <= 3; ++id)
    Query("insert into T (ID) values (" + IntToStr(id) + ")")->ExecQuery();
  // With the rows committed beforehand, the update below is the one change that the auto-commit
  // has to save.
  tr->Commit();
  tr->StartTransaction();
  struct TCase {
    TTransactionAction Action;
    bool CursorOpen;
    bool Active;
  };
  // TimeoutAction decides how the auto-commit ends the work. A retaining commit leaves the
  // transaction active and the list open; a plain commit ends the transaction and closes the list
  // with it.
  for (const TCase& c : {TCase{TACommitRetaining, true, true}, TCase{TACommit, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.Action));
    if (!tr->Active())
      tr->StartTransaction();
    tr->TimeoutAction = c.Action;
    // This cursor is opened before the auto-commit statement runs and shares its transaction, so
    // it feels the way that transaction ends.
    auto list = Query("select ID from T order by ID");
    list->ExecQuery();
    auto save = Query("update T set NAME = :N where ID = 1");
    save->Options.Include(qoAutoCommit);
    save->ParamByName("N")->SetAsString("saved");
    save->ExecQuery();
    EXPECT_EQ(list->Open(), c.CursorOpen);
    EXPECT_EQ(tr->Active(), c.Active);
    // An open flag alone could be stale, so one more row is fetched. The list began on ID 1 and
    // has two rows left.
    if (c.CursorOpen) {
      EXPECT_NE(list->Next(), nullptr);
    }
  }
  TTRMDatabase other;
  // A second connection can't see uncommitted changes, so finding "saved" there proves that the
  // update was committed.
  OpenTestConnection(other, file);
  Variant value;
  other.QueryValue("select NAME from T where ID = 1", 0, nullptr, false, value);
  EXPECT_EQ(VarToStr(value), "saved");
}

TEST_F(StatementUse, PositionedUpdateThroughTheCursorName) {
  for (Integer id = 1; id <= 2; ++id)
    Query("insert into T (ID) values (" + IntToStr(id) + ")")->ExecQuery();
  auto cursor = Query("select ID from T order by ID for update");
  cursor->ExecQuery();
  ASSERT_FALSE(cursor->Eof());
  cursor->Next();  // the second row
  // WHERE CURRENT OF changes the row the named cursor stands on. ExecQuery fetched ID 1 and Next
  // moved to ID 2, so ID 2 is changed. The cursor must stay open until the update has run, and its
  // name is quoted to keep its exact case.
  auto update =
      Query("update T set NAME = 'current' where current of \"" + cursor->CursorName() + "\"");
  update->ExecQuery();
  cursor->Close();
  auto check = Query("select ID from T where NAME = 'current'");
  EXPECT_EQ(Ids(*check), std::vector<Integer>{2});
}

TEST_F(StatementUse, NullComparisonsBesideOtherParametersAndMacros) {
  // The four rows cover each combination of NULL and a value: NAME is NULL in 2 and 4, M is NULL
  // in 3 and 4.
  Query("insert into T (ID, NAME, M) values (1, 'a', 1)")->ExecQuery();
  Query("insert into T (ID, NAME, M) values (2, NULL, 2)")->ExecQuery();
  Query("insert into T (ID, NAME, M) values (3, 'a', NULL)")->ExecQuery();
  Query("insert into T (ID, NAME, M) values (4, NULL, NULL)")->ExecQuery();
  // One statement, its values changed step by step: each step may need the
  // text prepared again, or not.
  struct TStep {
    const char* Column;  // the macro's value
    Variant Value;
    Variant Top;
    std::vector<Integer> Ids;
  };
  // NULL for V finds the rows where the column is NULL, but NULL for TOP finds none, since ID <=
  // NULL stays unknown and is not rewritten. The limit also matters with a value: "a" with TOP 2
  // gives row 1 alone, while with TOP 4 it gives 1 and 3. The order of the steps switches between
  // NULL and a value, and between columns, on one statement.
  const TStep steps[] = {
      {"NAME", Null(), 4, {2, 4}}, {"NAME", "a", 2, {1}}, {"NAME", Null(), Null(), {}},
      {"M", Null(), 4, {3, 4}},    {"M", 2, Null(), {}},  {"M", 2, 4, {2}},
      {"NAME", "a", 4, {1, 3}},
  };
  // COL is a macro: its value becomes part of the SQL text as a column name, although it is set
  // through ParamByName just like the bound values V and TOP.
  auto select = Query("select ID from T where @@COL%NAME@ = :V and (ID <= :TOP) order by ID");
  for (const TStep& step : steps) {
    SCOPED_TRACE(AnsiString(step.Column) + " " + VarToStr(step.Value) + " " + VarToStr(step.Top));
    select->ParamByName("COL")->SetAsString(step.Column);
    select->ParamByName("V")->SetAsVariant(step.Value);
    select->ParamByName("TOP")->SetAsVariant(step.Top);
    EXPECT_EQ(Ids(*select), step.Ids);
  }
}

// A BOOLEAN value set before the first execution, beside a rewritten text (a
// macro, a NULL comparison).
TEST_F(StatementUse, ABooleanBesideARewrittenText) {
  Query("insert into T (ID, NAME, FLAG) values (1, NULL, true)")->ExecQuery();
  // The first text leaves N unset, and the NULL name of row 1 must still match. The second leaves
  // the macro C unset, so the ID written after its percent sign is used as the column. In both,
  // the flag set earlier has to survive the change of text.
  for (const char* sql : {"select ID from T where NAME = :N and FLAG = :F",
                          "select ID from T where @@C%ID@ = 1 and FLAG = :F"}) {
    SCOPED_TRACE(sql);
    auto select = Query(sql);
    select->ParamByName("F")->SetAsBoolean(true);
    EXPECT_EQ(Ids(*select), std::vector<Integer>{1});
  }
}

TEST_F(StatementUse, DefinitionsWithRussianTextInEveryCharacterSet) {
  const AnsiString word = "Ёж и щука"_a;
  Integer n = 0;
  for (const char* charset : {"WIN1251", "UTF8"}) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    // Each pass commits its table, so a second pass with the same name would fail; the counter
    // gives D1 and then D2.
    AnsiString table = "D" + IntToStr(++n);
    Query("create table " + table + " (ID integer, NAME varchar(20) default '" + word + "')")
        ->ExecQuery();
    Query("comment on table " + table + " is '" + word + "'")->ExecQuery();
    // The new table can be used by other statements once its definition is committed.
    tr->Commit();
    tr->StartTransaction();
    // NAME is left out so that the server fills it from the stored default, the text under test.
    Query("insert into " + table + " (ID) values (1)")->ExecQuery();
    // Reading back over one fixed character set keeps a wrong conversion on the way in from being
    // undone by the same mistake on the way out.
    Reconnect("WIN1251");
    auto read = Query("select NAME from " + table);
    read->ExecQuery();
    EXPECT_EQ(read->Fields(0)->AsString(), word);
    read->Close();
    // The name was created without quotes, so the system table holds it in upper case. D1 and D2
    // are spelled that way already.
    auto comment = Query("select rdb$description from rdb$relations where rdb$relation_name = '" +
                         table + "'");
    comment->ExecQuery();
    EXPECT_EQ(comment->Fields(0)->AsString(), word);
    comment->Close();
  }
}

// Over a NONE connection the Russian literals of a DEFAULT and of a
// procedure's body went to the server in UTF-8 with the rest of the
// definition, and were stored as UTF-8 bytes in WIN1251 columns.
TEST_F(StatementUse, RussianLiteralsOfDefinitionsOverANoneConnection) {
  const AnsiString word = "Ёж и щука"_a;
  Reconnect("NONE");
  Query("create table N1 (ID integer, NAME varchar(20) default '" + word + "')")->ExecQuery();
  Query("create procedure N1_ADD as begin insert into T (ID, NAME) values (100, '" + word +
        "'); end")
      ->ExecQuery();
  // The table and the procedure must be committed before the statements below can use them.
  tr->Commit();
  tr->StartTransaction();
  Query("insert into N1 (ID) values (1)")->ExecQuery();
  Query("execute procedure N1_ADD")->ExecQuery();
  Reconnect("WIN1251");
  // The first select reads the literal that came through the DEFAULT, the second the one that the
  // procedure's body inserted.
  for (const char* sql : {"select NAME from N1", "select NAME from T where ID = 100"}) {
    SCOPED_TRACE(sql);
    auto read = Query(sql);
    read->ExecQuery();
    EXPECT_EQ(read->Fields(0)->AsString(), word);
    read->Close();
  }
}

// Over NONE the server refused the Cyrillic names ("malformed string").
TEST_F(StatementUse, RussianQuotedNamesInEveryCharacterSet) {
  Query("create table \"Касса\" (\"Номер\" integer, \"Сумма\" numeric(15,2))"_a)->ExecQuery();
  tr->Commit();
  tr->StartTransaction();
  for (const char* charset : {"WIN1251", "UTF8", "NONE"}) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    // The row of the previous pass was committed by Reconnect; without this the select could find
    // that older row.
    Query("delete from \"Касса\""_a)->ExecQuery();
    // Table, column and parameter names are all Cyrillic here, so both the text sent to the server
    // and the library's own lookup of parameters are put to the test.
    auto insert = Query("insert into \"Касса\" values (:\"Номер\", :\"Сумма\")"_a);
    insert->ParamByName("Номер"_a)->SetAsInteger(7);
    insert->ParamByName("Сумма"_a)->SetAsString("1,5");
    insert->ExecQuery();
    auto select = Query("select \"к\".\"Номер\", \"к\".\"Сумма\" from \"Касса\" \"к\""_a);
    select->ExecQuery();
    ASSERT_FALSE(select->Eof());
    EXPECT_EQ(select->FieldByName("Номер"_a)->AsInteger(), 7);
    EXPECT_EQ(select->FieldByName("Сумма"_a)->AsCurrency(), Currency(1.5));
    EXPECT_EQ(select->TableAliasForField("Сумма"_a), "\"к\""_a);
    // The plan is text made by the server, so the alias inside it has to be converted back to the
    // program's encoding before the search can match.
    EXPECT_NE(select->Plan().find("(к NATURAL)"_a), AnsiString::npos) << select->Plan();
    select->Close();
  }
}

// A column's origin, and its table when it has no alias, in the statement's
// own text also over UTF8 and NONE connections; the table made over NONE.
TEST_F(StatementUse, RussianColumnOriginsInEveryCharacterSet) {
  Reconnect("NONE");
  Query("create table \"Склад\" (\"Остаток\" integer)"_a)->ExecQuery();
  tr->Commit();
  tr->StartTransaction();
  for (const char* charset : {"WIN1251", "UTF8", "NONE"}) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    auto select = Query("select \"Остаток\" from \"Склад\""_a);
    // Preparing is enough: the columns and their origins are described without running the select.
    select->Prepare();
    EXPECT_EQ(select->FindFieldByOrigin("Склад"_a, "Остаток"_a), select->Fields(0));
    EXPECT_EQ(select->TableAliasForField("Остаток"_a), "\"Склад\""_a);
  }
}

TEST_F(StatementUse, ACursorKeptOverAHardCommitEndsQuietly) {
  // Joining rdb$types with itself supplies enough rows for the 2000 asked for, and row_number()
  // gives them distinct keys.
  Query(
      "insert into T (ID) select first 2000 row_number() over () from rdb$types a cross join "
      "rdb$types b")
      ->ExecQuery();
  auto select = Query("select ID from T");
  // With this switched off, the commit leaves the statement open on the client, although a hard
  // commit ends the cursor on the server.
  select->CloseOnTransactionEnd = false;
  select->ExecQuery();
  tr->Commit();
  EXPECT_TRUE(select->Open());
  // How many rows still arrive is left open. What counts is that Next ends with null instead of an
  // exception, and that Eof is then true.
  EXPECT_NO_THROW({
    while (select->Next()) {
    }
  });
  EXPECT_TRUE(select->Eof());
  tr->StartTransaction();
}

// The server reports COMMIT RETAIN and ROLLBACK RETAIN as a commit and a
// rollback.
TEST_F(StatementUse, CommitAndRollbackRetainKeepTheTransaction) {
  struct TCase {
    const char* Sql;
    Integer Committed;  // rows of T another connection sees afterwards
  };
  const TCase cases[] = {{"commit retain", 1}, {"rollback work retain", 0}};
  Integer id = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    // Deleting and committing first makes the other connection count from zero, so the count below
    // comes from this pass's insert alone.
    Query("delete from T")->ExecQuery();
    tr->Commit();
    tr->StartTransaction();
    Query("insert into T (ID) values (" + IntToStr(++id) + ")")->ExecQuery();
    auto list = Query("select ID from T");
    list->ExecQuery();
    // The transaction is ended by SQL text and not by a method of tr, so the library has to tell
    // from the statement that the transaction and the open list live on.
    Query(c.Sql)->ExecQuery();
    EXPECT_TRUE(tr->Active());
    EXPECT_TRUE(list->Open());
    // The new connection counts committed rows: 1 after COMMIT RETAIN, and 0 after ROLLBACK
    // RETAIN, which undid the insert.
    TTRMDatabase other;
    OpenTestConnection(other, file);
    Variant count;
    other.QueryValue("select count(*) from T", 0, nullptr, false, count);
    EXPECT_EQ(static_cast<Integer>(count), c.Committed);
    if (!tr->Active())
      tr->StartTransaction();
  }
}

// An apostrophe or a colon in a comment that starts right after a
// parameter's name belongs to the comment.
TEST(StatementText, ACommentRightAfterAParameterName) {
  struct TCase {
    const char* Text;
    const char* Comment;
  };
  // If the parameter's name did not end at the comment, the apostrophe in "it's" would open a
  // string that swallows :B, and :X would be taken for a third parameter.
  const TCase cases[] = {
      {"select * from T where A = :A--it's\r\nand B = :B", "--it's\r\n"},
      {"select * from T where A = :A/* it's */ and B = :B", "/* it's */"},
      {"select * from T where A = :A/* :X */ and B = :B", "/* :X */"},
  };
  for (const TCase& c : cases) {
    const char* text = c.Text;
    SCOPED_TRACE(text);
    // No database is set: splitting the text into parameters and building the executable text work
    // without a connection.
    TTRMQuery query;
    EXPECT_NO_THROW(query.SetSQLText(text));
    std::vector<AnsiString> names;
    for (Integer i = 0; i < query.Params()->Count(); ++i)
      names.push_back(query.Params()->Vars(i)->Name());
    EXPECT_EQ(names, (std::vector<AnsiString>{"A", "B"}));
    AnsiString executable;
    // The comment must stay in the text for the server, line break included. Without the break,
    // the "--" comment would run on over the rest of the statement.
    query.BuildExecutableSQL(false, executable);
    EXPECT_NE(executable.find(c.Comment), AnsiString::npos) << executable;
  }
}

// A Russian text longer than a string parameter can hold, set before the
// statement is prepared, goes into a text blob as it goes after: over a UTF8
// connection as UTF-8, for a WIN1251 and for a UTF8 column alike.
TEST_F(StatementUse, ALongRussianTextSetBeforePreparingReachesTextBlobs) {
  Query(
      "create table L (ID integer, W blob sub_type text character set WIN1251, "
      "U blob sub_type text character set UTF8)")
      ->ExecQuery();
  tr->Commit();
  tr->StartTransaction();
  for (const char* charset : {"WIN1251", "UTF8"}) {
    SCOPED_TRACE(charset);
    Reconnect(charset);
    Query("delete from L")->ExecQuery();
    // Each of these letters takes two bytes in UTF-8, so 32767 of them become 65534 bytes and
    // 40000 become 80000.
    for (const std::size_t length : {std::size_t(32767), std::size_t(40000)}) {
      SCOPED_TRACE(length);
      const AnsiString text(length, "ж"_a[0]);
      // A new statement for each length ensures that both values are set while it is still
      // unprepared and the column types are unknown.
      auto insert = Query("insert into L values (1, :W, :U)");
      insert->ParamByName("W")->SetAsString(text);
      insert->ParamByName("U")->SetAsString(text);
      EXPECT_NO_THROW(insert->ExecQuery());
      auto select = Query("select W, U from L");
      select->ExecQuery();
      ASSERT_FALSE(select->Eof());
      EXPECT_EQ(select->FieldByName("W")->AsString(), text);
      EXPECT_EQ(select->FieldByName("U")->AsString(), text);
      select->Close();
      Query("delete from L")->ExecQuery();
    }
  }
}
