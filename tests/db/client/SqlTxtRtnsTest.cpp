/*
 * Checks SQL text helpers by comparing their results exactly, blanks and line breaks included, so
 * a change of layout fails as surely as a change of meaning. The first tests classify a statement,
 * find its WHERE, ORDER BY and PLAN clauses and build new text from them; the later ones work on
 * table lists, aliases, identifiers, sort lists, parameters and comments. Many tests loop over a
 * local table of inputs and expected results. Positions are 1-based, and a clause that is not
 * found shows up as position 0, index -1 or empty text, depending on the call.
 */
#include "db/client/SqlTxtRtns.h"

#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"

namespace {

// Breaks that the helpers insert are CR LF, even into text that uses a bare LF. Breaks already in
// the statement are kept as they are, which is why some expected strings mix both.
const AnsiString LineBreak = "\r\n";

TEST(SqlParser, StatementKind) {
  struct Case {
    const char* Text;
    TSQLStatementKind Kind;
  };
  // Leading blanks, comments, opening brackets and semicolons are skipped before the first word is
  // read, but a lone minus is not, so "-select" stays unknown. The word must match as a whole:
  // "selectx" is no SELECT. Some kinds need a second word: SET GENERATOR is DDL while SET
  // TRANSACTION is unknown, and EXECUTE splits into procedure and block even with a comment
  // between the words. MERGE is reported as sqlkSelect.
  const Case cases[] = {
      {"select * from t", sqlkSelect},
      {"  -- note\r\n/* block */ ((select 1 from t))", sqlkSelect},
      {";\r\n\tSeLeCt a from t", sqlkSelect},
      {"MERGE INTO t USING s ON 1=1", sqlkSelect},
      {"update t set a = 1", sqlkUpdate},
      {"insert into t values (1)", sqlkInsert},
      {"delete from t", sqlkDelete},
      {"execute procedure p(1)", sqlkExecProc},
      {"EXECUTE /* x */\r\n BLOCK AS BEGIN END", sqlkExecBlock},
      {"SET GENERATOR g TO 5", sqlkDDL},
      {"create table t (a integer)", sqlkDDL},
      {"recreate view v as select 1 from t", sqlkDDL},
      {"comment on table t is 'x'", sqlkDDL},
      {"SET TRANSACTION", sqlkUnknown},
      {"SAVEPOINT s", sqlkUnknown},
      {"-select 1 from t", sqlkUnknown},
      {"selectx from t", sqlkUnknown},
      {"commit", sqlkUnknown},
      {"", sqlkUnknown},
  };
  for (const Case& c : cases) {
    TSQLParser parser(c.Text);
    EXPECT_EQ(parser.Kind(), c.Kind) << c.Text;
    // DDL is the one kind here that refuses parameters; an unknown statement such as "commit"
    // still allows them.
    EXPECT_EQ(parser.ParamsAllowed(), c.Kind != sqlkDDL) << c.Text;
  }
}

TEST(SqlParser, KeywordTests) {
  EXPECT_TRUE(IsKeywordAt("FROM", "select a from t", 10));
  // A quote before the keyword and a bracket after it are word boundaries just like blanks. A
  // letter on either side, as in the next two checks, makes it part of a longer word.
  EXPECT_TRUE(IsKeywordAt("FROM", "select \"a\"from(t)", 11));
  EXPECT_FALSE(IsKeywordAt("FROM", "select afrom t", 9));
  EXPECT_FALSE(IsKeywordAt("FROM", "select a fromt", 10));
  EXPECT_FALSE(IsKeywordAt("FROM", "a fro", 3));
  // Only ASCII letters fold: 'ò' is no lower-case 'R'.
  EXPECT_FALSE(IsKeywordAt("OR", "a \xF2r b", 3));
  // WHERE counts only with text after it, so the same position fails in "t where".
  EXPECT_TRUE(IsWhereAt("t where a", 3));
  EXPECT_FALSE(IsWhereAt("t where", 3));
  EXPECT_TRUE(IsEndOfWhereAt("a=1 order by b", 5));
  // Position 3 is the last character of "a=1": running out of text ends a WHERE clause just as a
  // following keyword does.
  EXPECT_TRUE(IsEndOfWhereAt("a=1", 3));
  EXPECT_FALSE(IsEndOfWhereAt("a=1 orders", 5));
  EXPECT_FALSE(IsEndOfWhereAt("a=1 union", 5));  // UNION needs more text after it
}

TEST(SqlParser, AddWhereConditionLayout) {
  struct Case {
    AnsiString Text;
    bool Indent;
    AnsiString Expected;
  };
  // An existing condition is put in brackets before AND is added. Without them "b=1 or b=2" joined
  // to a=1 would change meaning, since AND binds tighter than OR. Only a WHERE outside brackets is
  // extended; the one in the subselect stays untouched. With no WHERE, a new one goes in front of
  // ORDER BY or at the end, and for a text with no FROM, such as "delete", at the very start. The
  // closing bracket moves to a new line only after a real line comment, because it would otherwise
  // be commented out; "--" inside a literal or block comment does not count.
  const Case cases[] = {
      {"select * from t", false, "select * from t" + LineBreak + " WHERE a=1" + LineBreak},
      {"select * from t", true,
       "select * from t" + LineBreak + " WHERE " + LineBreak + "    a=1" + LineBreak},
      {"select * from t where b=2", true,
       "select * from t where(  b=2" + LineBreak + "     ) and ( a=1 )" + LineBreak + "    "},
      {"select * from t where b=2 order by c", false,
       "select * from t where(  b=2 ) and ( a=1 ) order by c"},
      {"select * from t order by c", false,
       "select * from t " + LineBreak + " WHERE a=1" + LineBreak + "order by c"},
      {"select * from t where x in (select y from u where z=1) and w=2", false,
       "select * from t where(  x in (select y from u where z=1) and w=2 ) and ( a=1 )"},
      {"delete", false, LineBreak + " WHERE a=1" + LineBreak + "delete"},
      // A condition ending in a line comment is closed on the next line.
      {"select * from t where b=2 -- note", false,
       "select * from t where(  b=2 -- note" + LineBreak + " ) and ( a=1 )"},
      {"select * from t where b='--' -- sorted\norder by c", false,
       "select * from t where(  b='--' -- sorted" + LineBreak + " ) and ( a=1 )\norder by c"},
      {"select * from t where b=2 /* -- */", false,
       "select * from t where(  b=2 /* -- */ ) and ( a=1 )"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddWhereCondition(c.Text, "a=1", c.Indent), c.Expected);
  // A condition of blanks only returns the statement unchanged, with no empty WHERE and no indent.
  EXPECT_EQ(AddWhereCondition("select * from t", " \r\n", true), "select * from t");
}

TEST(SqlParser, WhereClauses) {
  struct Case {
    const char* Text;
    Integer MainIndex;
    Integer Count;
    const char* MainText;
  };
  // Count takes in WHERE words at any bracket depth but skips those in literals, quoted names and
  // comments. MainIndex is the 1-based number, within that count, of the first one outside
  // brackets. In the last case the subselect in the field list holds number 1, so the main clause
  // is number 2. A statement wholly in brackets has a WHERE but no main one. The text ends before
  // GROUP BY, PLAN, UNION, ORDER BY or a semicolon and is trimmed.
  const Case cases[] = {
      {"select * from t where x in (select y from u where z=1) and w=2", 1, 2,
       "x in (select y from u where z=1) and w=2"},
      {"select * from (select * from u where z=1) v", -1, 1, ""},
      {"(select * from t where a=1)", -1, 1, ""},
      {"select 'where' from t", -1, 0, ""},
      {"select \"where\" from t /* where */ -- where\r\n", -1, 0, ""},
      {"select * from t -- where x\r\nwhere a = 1 ;", 1, 1, "a = 1"},
      {"select * from t where a=1 group by a", 1, 1, "a=1"},
      {"select * from t WHERE\r\n  a=1\r\n  PLAN (t natural)", 1, 1, "a=1"},
      {"select * from t where a=1 union select * from u where b=2", 1, 2, "a=1"},
      {"select * from t where a = 'x'' or (' order by 1", 1, 1, "a = 'x'' or ('"},
      {"select (select max(x) from u where u.id = t.id) m from t where a = 1", 2, 2, "a = 1"},
  };
  for (const Case& c : cases) {
    TSQLParser parser(c.Text);
    EXPECT_EQ(parser.MainWhereIndex(), c.MainIndex) << c.Text;
    EXPECT_EQ(parser.WhereCount(), c.Count) << c.Text;
    Integer start = 0;
    Integer end = 0;
    AnsiString text;
    parser.GetMainWhere(start, end, text);
    EXPECT_EQ(text, c.MainText) << c.Text;
  }
  // The second WHERE lies in brackets and ends at its closing bracket.
  const AnsiString nested = "select * from t where x in (select y from u where z=1) and w=2";
  Integer start = 0;
  Integer end = 0;
  AnsiString text;
  // The start is the W of the keyword and the end is the last character of the condition. Here
  // WHERE begins at 45, z=1 covers 51 to 53, and the bracket at 54 is left out, although the
  // returned text holds only the condition.
  GetWhereClause(nested, 2, start, end, text);
  EXPECT_EQ(text, "z=1");
  EXPECT_EQ(start, 45);
  EXPECT_EQ(end, 53);
  // The variables still hold 45 and "z=1" from the call above, so this shows that an index of -1
  // resets them.
  GetWhereClause(nested, -1, start, end, text);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(text, "");
}

TEST(SqlParser, SetWhereClause) {
  TSQLParser parser("select * from t where a=1 order by b");
  EXPECT_EQ(parser.SetMainWhereClause("x=2"),
            "select * from t " + LineBreak + "WHERE x=2" + LineBreak + " order by b");
  // The setters return new text and leave the parser's own statement alone: this call starts again
  // from a=1, not from the x=2 result. An empty condition removes the keyword too.
  EXPECT_EQ(parser.SetMainWhereClause(""), "select * from t " + LineBreak + " order by b");
  TSQLParser noWhere("select * from t");
  EXPECT_EQ(noWhere.SetMainWhereClause("x=2"),
            "select * from t" + LineBreak + " WHERE x=2" + LineBreak);
  // Line breaks already around the clause are reused, so none is doubled.
  TSQLParser lineBreaks("select * from t\r\nwhere a=1\r\n");
  EXPECT_EQ(lineBreaks.SetWhereClause(1, "b=2"), "select * from t\r\nWHERE b=2\r\n");
}

TEST(SqlParser, OrderBy) {
  TSQLParser parser("select a from t order by a desc");
  Integer orderPos = 0;
  Integer endPos = 0;
  AnsiString text;
  // The position is that of the word ORDER, the end is the last character of the clause, and the
  // text starts right after BY, so its leading blank is kept.
  parser.GetOrderBy(orderPos, endPos, text);
  EXPECT_EQ(orderPos, 17);
  EXPECT_EQ(endPos, 31);
  EXPECT_EQ(text, " a desc");
  EXPECT_EQ(parser.SetOrderClause(""), "select a from t ");
  EXPECT_EQ(parser.SetOrderClause("b"), "select a from t " + LineBreak + "ORDER BY b");

  // Adding a clause trims the outer blanks of the statement first. A blank clause with nothing to
  // remove returns the text with those blanks intact.
  TSQLParser noOrder(" select a from t \r\n");
  EXPECT_EQ(noOrder.GetOrderClause(), "");
  EXPECT_EQ(noOrder.SetOrderClause("b"), "select a from t" + LineBreak + "ORDER BY b");
  EXPECT_EQ(noOrder.SetOrderClause(" "), noOrder.Text());

  // An ORDER BY inside a bracketed subselect does not belong to the main statement.
  GetOrderBy("select * from (select a from t order by a) v", orderPos, endPos, text);
  EXPECT_EQ(orderPos, 0);
  // ORDER without BY still reports where the word stands, but end and text stay empty. A caller
  // can't take a non-zero position alone as proof of a clause.
  GetOrderBy("select a from t order a", orderPos, endPos, text);
  EXPECT_EQ(orderPos, 17);
  EXPECT_EQ(endPos, 0);
  EXPECT_EQ(text, "");

  // Unlike SetOrderClause, this form stays on one line and puts a blank after the clause. Removing
  // the clause therefore leaves two blanks: the one before ORDER and the added one.
  EXPECT_EQ(ReplaceOrderBy("select * from t order by a", "b desc"),
            "select * from t order by b desc ");
  EXPECT_EQ(ReplaceOrderBy("select * from t order by a", ""), "select * from t  ");
  EXPECT_EQ(ReplaceOrderBy("select * from t", "a"), "select * from t ORDER BY a");
  EXPECT_EQ(ReplaceOrderBy("select * from t", ""), "select * from t");
}

TEST(SqlParser, CountQuery) {
  // The field list gives way to Count(*), the main WHERE is written anew on its own line, and
  // GROUP BY and ORDER BY are dropped.
  EXPECT_EQ(MakeCountQuery("select a, b from t where c = 1 group by a order by b"),
            "Select Count(*) from t " + LineBreak + " WHERE c = 1");
  EXPECT_EQ(MakeCountQuery("select a from t union select b from u"), "Select Count(*) from t ");
  EXPECT_EQ(MakeCountQuery("select * from t"), "Select Count(*) from t");
  // The FROM and WHERE of the subselect in the field list must be passed over, or the count would
  // run on u instead of t.
  EXPECT_EQ(MakeCountQuery("select (select max(x) from u where u.id = t.id) m from t where a = 1"),
            "Select Count(*) from t " + LineBreak + " WHERE a = 1");
  // Empty text means no count query could be built, either because the statement is no SELECT or
  // because it has no FROM.
  EXPECT_EQ(MakeCountQuery("update t set a = 1"), "");
  EXPECT_EQ(MakeCountQuery("select 1"), "");
}

TEST(SqlParser, PlanClauses) {
  TSQLParser parser("select * from t plan (t natural)");
  Integer start = 0;
  Integer end = 0;
  AnsiString text;
  parser.GetMainPlan(start, end, text);
  EXPECT_EQ(text, "(t natural)");  // the closing bracket at the end stays
  EXPECT_EQ(parser.SetPlanClause(""), "select * from t ");
  EXPECT_EQ(parser.SetPlanClause("(t index (pk))"), "select * from t plan (t index (pk))");

  TSQLParser withOrder("select * from t plan (t natural) order by a");
  withOrder.GetMainPlan(start, end, text);
  EXPECT_EQ(text, "(t natural)");
  // Replacing a plan keeps the keyword as the statement spelled it; only a newly added one is
  // written as PLAN in capitals.
  EXPECT_EQ(withOrder.SetPlanClause("x"), "select * from t plan x order by a");

  // A new plan goes before ORDER BY, with a break on each side.
  TSQLParser noPlan("select * from t order by a");
  EXPECT_EQ(noPlan.MainPlanIndex(), -1);
  EXPECT_EQ(noPlan.SetPlanClause("(t natural)"),
            "select * from t " + LineBreak + "PLAN (t natural)" + LineBreak + "order by a");
  // The text already ends in a line break, so no second one is put before PLAN.
  TSQLParser bare("select * from t\n");
  EXPECT_EQ(bare.SetPlanClause("(t natural)"), "select * from t\nPLAN (t natural)");
  EXPECT_EQ(bare.SetPlanClause(""), "select * from t\n");
}

TEST(SqlParser, ModifiedTable) {
  struct Case {
    const char* Text;
    const char* Raw;
    const char* Name;
  };
  // The raw form is the text as written, with the alias for UPDATE and DELETE. The other form
  // drops the alias and gives the stored name: unquoted names in upper case, quoted ones without
  // quotes and with their case kept. For INSERT the name ends at a blank or an opening bracket. A
  // missing INTO gives "Unknown", a SELECT gives empty text.
  const Case cases[] = {
      {"update t a set x=1", "t a", "T"},
      {"update t set x=1", "t", "T"},
      {"insert into \"My Table\" (a) values (1)", "\"My Table\"", "My Table"},
      {"insert into s_klien(a) values (1)", "s_klien", "S_KLIEN"},
      {"insert t values (1)", "Unknown", "UNKNOWN"},
      {"delete from t where a=1", "t", "T"},
      {"delete from t d where d.a=1", "t d", "T"},
      {"select * from t", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetModifiedTableName(c.Text, true), c.Raw) << c.Text;
    EXPECT_EQ(GetModifiedTableName(c.Text, false), c.Name) << c.Text;
  }
}

TEST(SqlTables, FromListItems) {
  struct Case {
    const char* Text;
    bool KeepProcedures;
    const char* Expected;  // items joined by "|"
  };
  // Join conditions and comments are cut away, unquoted names are raised to upper case and quoted
  // ones keep quotes and case. An item with an argument list is a procedure: it is left out unless
  // asked for, and then listed without its arguments.
  const Case cases[] = {
      {"select * from t1 a left join t2 b on a.id = b.id, proc(:x) p where a.x = 1", false,
       "T1 A|T2 B"},
      {"select * from t1 a left join t2 b on a.id = b.id, proc(:x) p where a.x = 1", true,
       "T1 A|T2 B|PROC P"},
      {"select * from \"Mixed\" m", false, "\"Mixed\" M"},
      {"select * from t1 /* c */ , t2 -- x\r\n where a=1", false, "T1|T2"},
      {"select * from a inner join b on a.i=b.i join c on c.j=b.j order by 1", false, "A|B|C"},
      {"select * from s \"Al\"", false, "S \"Al\""},
      {"select 1 from rdb$database", false, "RDB$DATABASE"},
      {"select 1", false, ""},
  };
  for (const Case& c : cases) {
    TStringList list;
    ListSelectTables(c.Text, &list, c.KeepProcedures, true);
    AnsiString joined;
    for (Integer i = 0; i < list.Count(); ++i)
      joined += (i ? "|" : "") + list.Strings(i);
    EXPECT_EQ(joined, c.Expected) << c.Text;
  }
  TStringList names;
  // With the last argument false the aliases go, including one introduced by AS.
  ListSelectTables("select * from t1 a, t2 as b", &names, false, false);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Strings(1), "T2");
  // The list still holds two names, so a count of 1 shows that it is cleared before being filled.
  // For an UPDATE the item is the raw text "t x", not raised to upper case.
  ListStatementTables("update t x set a = 1", &names, false, true);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Strings(0), "t x");
}

TEST(SqlTables, AliasesAndIdentifiers) {
  EXPECT_EQ(AliasOfRef("T AS X"), "X");
  EXPECT_EQ(AliasOfRef("T X"), "X");
  EXPECT_EQ(AliasOfRef("T"), "");
  // AS must stand as its own word; the letters at the start of ASSETS are no alias marker.
  EXPECT_EQ(AliasOfRef("ASSETS"), "");
  EXPECT_EQ(TableNameOfRef("T"), "T");
  EXPECT_EQ(TableNameOfRef("\"A B\" C"), "\"A B\"");
  // The blank inside the quotes does not end the name, so the alias C is found at 7. Trailing
  // blanks alone give 0.
  EXPECT_EQ(AliasStartPos("\"A B\" C"), 7);
  EXPECT_EQ(AliasStartPos("T  "), 0);

  const AnsiString sql = "select * from orders o, s_klien, \"Mixed\" m";
  EXPECT_EQ(AliasOfTable(sql, "ORDERS"), "O");
  EXPECT_EQ(AliasOfTable(sql, "s_klien"), "S_KLIEN");
  // The two lookups fail differently: an unlisted table gets its own name back as alias, while an
  // unknown alias gives empty text.
  EXPECT_EQ(AliasOfTable(sql, "other"), "other");
  EXPECT_EQ(TableOfAlias(sql, "o"), "ORDERS");
  EXPECT_EQ(TableOfAlias(sql, "M"), "\"Mixed\"");
  EXPECT_EQ(TableOfAlias(sql, "S_KLIEN"), "S_KLIEN");
  EXPECT_EQ(TableOfAlias(sql, "x"), "");
  // An item without alias must not answer for any alias.
  EXPECT_EQ(TableOfAlias("select * from t1, t2 b", "B"), "T2");
  EXPECT_EQ(ResolveAliasedField(sql, "o.id"), "ORDERS.ID");
  // Quotes are removed and the case is kept. A field whose prefix is unknown, or that has no
  // prefix, comes back unchanged.
  EXPECT_EQ(ResolveAliasedField(sql, "m.\"Val\""), "Mixed.Val");
  EXPECT_EQ(ResolveAliasedField(sql, "z.id"), "z.id");
  EXPECT_EQ(ResolveAliasedField(sql, "id"), "id");

  struct Case {
    const char* A;
    const char* B;
    bool Same;
  };
  // The order of the arguments matters. A quoted first name must equal the second raised to upper
  // case if that is unquoted, so "t" in quotes does not match a plain t. An unquoted first name
  // matches a quoted second one either as written or in upper case: Name fits "Name" and "NAME"
  // but not "name". An empty first name matches x.
  const Case cases[] = {
      {"abc", "ABC", true},
      {"\"A\"", "\"A\"", true},
      {"\"A\"", "\"a\"", false},
      {"\"T\"", "t", true},
      {"\"t\"", "t", false},
      {"t", "\"T\"", true},
      {"t", "\"t\"", true},
      {"Name", "\"Name\"", true},
      {"Name", "\"NAME\"", true},
      {"Name", "\"name\"", false},
      {"", "x", true},
      {"x", "y", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameSQLIdentifiers(c.A, c.B), c.Same) << c.A << " " << c.B;

  // A part is quoted when it is a reserved word or has lower-case letters that would otherwise be
  // folded. An empty table leaves out the dot as well.
  EXPECT_EQ(QualifiedFieldName("T", "ORDER"), "T.\"ORDER\"");
  EXPECT_EQ(QualifiedFieldName("orders", "ID"), "\"orders\".ID");
  EXPECT_EQ(QualifiedFieldName("", "A"), "A");
}

TEST(SqlTables, OrderByLists) {
  // The result is a two-dimensional array counted from 0, one row per sort item. Column 0 is the
  // field, column 1 is true for ascending and column 2 is true for NULLS FIRST. High bounds of 1
  // and 2 thus mean two items with three columns.
  const Variant order = ParseOrderBy("select * from t a order by a.name desc nulls last, 2");
  ASSERT_TRUE(VarIsArray(order));
  EXPECT_EQ(VarArrayHighBound(order, 1), 1);
  EXPECT_EQ(VarArrayHighBound(order, 2), 2);
  EXPECT_EQ(VarToStr(VarArrayGet(order, {0, 0})), "A.NAME");
  EXPECT_FALSE(static_cast<bool>(VarArrayGet(order, {0, 1})));
  EXPECT_FALSE(static_cast<bool>(VarArrayGet(order, {0, 2})));
  EXPECT_EQ(VarToStr(VarArrayGet(order, {1, 0})), "2");
  // An item with no direction counts as ascending.
  EXPECT_TRUE(static_cast<bool>(VarArrayGet(order, {1, 1})));

  const Variant more = ParseOrderBy(
      "select * from t order by x nulls first, t.\"Col\" asc, y collate win1251 descending");
  // A field without a prefix keeps its case, while the unquoted parts of a prefixed one are raised
  // to upper case. COLLATE is dropped from the name, and DESCENDING is read like DESC.
  EXPECT_EQ(VarToStr(VarArrayGet(more, {0, 0})), "x");
  EXPECT_TRUE(static_cast<bool>(VarArrayGet(more, {0, 2})));
  EXPECT_EQ(VarToStr(VarArrayGet(more, {1, 0})), "T.\"Col\"");
  EXPECT_TRUE(static_cast<bool>(VarArrayGet(more, {1, 1})));
  EXPECT_EQ(VarToStr(VarArrayGet(more, {2, 0})), "y");
  EXPECT_FALSE(static_cast<bool>(VarArrayGet(more, {2, 1})));
  // Without an ORDER BY the result is Null rather than an empty array, so callers must test it
  // before reading bounds.
  EXPECT_TRUE(VarIsNull(ParseOrderBy("select * from t")));

  struct Case {
    const char* List;
    const char* Inverted;
  };
  // Each item is turned round by itself: no direction or ASC becomes desc, and DESC is simply
  // dropped. NULLS FIRST and LAST swap as well, or nulls would stay at the same end. The comma
  // inside upper(b, c) does not split the item, COLLATE is kept and comments are removed.
  const Case cases[] = {
      {"a, b desc", "a desc,b"},
      {"a nulls first", "a desc NULLS LAST"},
      {"\"Col\" desc nulls last", "\"Col\" NULLS FIRST"},
      {"name collate win1251 asc", "name collate win1251 desc"},
      {"a /* c */, upper(b, c) -- x\r\n", "a desc,upper(b, c) desc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InvertOrderBy(c.List), c.Inverted) << c.List;
}

// A double-quoted name is one name whatever words it holds.
TEST(SqlTables, QuotedNamesHoldingKeywordsStayWhole) {
  // ON, LEFT and similar words normally end a table item, so a search that looked inside the
  // quotes would cut these names short.
  const struct {
    const char* Text;
    const char* Expected;  // items joined by "|"
  } lists[] = {
      {"select * from \"On Hold\" h join T2 b on h.ID = b.ID", "\"On Hold\" H|T2 B"},
      {"select * from T1 a left join \"Joined On\" j on j.ID = a.ID", "T1 A|\"Joined On\" J"},
      {"select * from \"Items Left Over\" i", "\"Items Left Over\" I"},
  };
  for (const auto& c : lists) {
    TStringList list;
    ListSelectTables(c.Text, &list, false, true);
    AnsiString joined;
    for (Integer i = 0; i < list.Count(); ++i)
      joined += (i ? "|" : "") + list.Strings(i);
    EXPECT_EQ(joined, c.Expected) << c.Text;
  }

  const Variant order = ParseOrderBy("select * from T x order by x.\"Desc\" asc, \"Nulls First\"");
  ASSERT_TRUE(VarIsArray(order));
  EXPECT_EQ(VarToStr(VarArrayGet(order, {0, 0})), "X.\"Desc\"");
  // The direction comes from the asc after the name, not from the word inside the quotes. Likewise
  // "Nulls First" sets no flag below.
  EXPECT_TRUE(static_cast<bool>(VarArrayGet(order, {0, 1})));
  EXPECT_EQ(VarToStr(VarArrayGet(order, {1, 0})), "\"Nulls First\"");
  EXPECT_FALSE(static_cast<bool>(VarArrayGet(order, {1, 2})));
}

TEST(SqlTables, ParamsMacrosCommentsCharsets) {
  // With a colon the table prefix is taken off the field; with a question mark, as in the next
  // check, it stays.
  EXPECT_EQ(FieldComparedWithParam("select * from t where t.code = :code", "code"), "code");
  EXPECT_EQ(FieldComparedWithParam("select * from t where t.code = ?code", "code"), "t.code");
  EXPECT_EQ(FieldComparedWithParam("select * from t where a>=:CODE", "code"), "a");
  EXPECT_EQ(FieldComparedWithParam("select * from t where a=:\"Code\"", "Code"), "a");
  // The parameter name must match to its end, so :codex does not answer for code.
  EXPECT_EQ(FieldComparedWithParam("select * from t where a=:codex", "code"), "");
  EXPECT_EQ(
      FieldComparedWithParam("select * from t where a=1 union select * from u where u.b = :p", "p"),
      "b");

  AnsiString defaultValue = "keep";
  AnsiString name;
  // The part before the percent sign is the name and the rest the default. The marker is put in
  // front unless already there, and without a percent sign the caller's default is left alone.
  SplitMacroText("X%1=1", '@', defaultValue, name);
  EXPECT_EQ(name, "@X");
  EXPECT_EQ(defaultValue, "1=1");
  defaultValue = "keep";
  SplitMacroText("@Y", '@', defaultValue, name);
  EXPECT_EQ(name, "@Y");
  EXPECT_EQ(defaultValue, "keep");

  // A line comment goes together with its line break and leaves one blank; a break outside
  // comments stays. Comment signs inside literals and quoted names are plain text.
  EXPECT_EQ(StripSQLComments("a -- c\r\nb /* x */c 'it''s -- no' \"/*q*/\"\nd--e\nf"),
            "a b c 'it''s -- no' \"/*q*/\"\nd f");
  // A comment with no blank around it still separates the words.
  EXPECT_EQ(StripSQLComments("select a/*x*/from T--y\nwhere"), "select a from T where");

  // Names go in UTF-8; literals (also those quoted as q'{...}') and comments
  // keep the 8-bit bytes, whatever quotes they hold.
  const char* const keptUtf8[] = {"where A = 'Ёж \"Ёж\"' -- don't \"Ёж\"\n",
                                  " and B = q'{\"Ёж'}' /* \"Ёж\" */ and ", " = 'Ёж'"};
  const char* const namesUtf8[] = {"select \"Имя\" from \"Люди\" ", "\"Ё\"\"ж\""};
  const AnsiString text = Utf8ToAnsi(namesUtf8[0]) + Utf8ToAnsi(keptUtf8[0]) +
                          Utf8ToAnsi(keptUtf8[1]) + Utf8ToAnsi(namesUtf8[1]) +
                          Utf8ToAnsi(keptUtf8[2]);
  // The input is 8-bit throughout, and only the quoted names are expected as UTF-8. The apostrophe
  // in "don't" must not open a literal, the one inside q'{...}' must not close it, and a doubled
  // quote must not end a name; any of these slips would convert the wrong pieces after it.
  EXPECT_EQ(QuotedNamesToUtf8(text), AnsiString(namesUtf8[0]) + Utf8ToAnsi(keptUtf8[0]) +
                                         Utf8ToAnsi(keptUtf8[1]) + namesUtf8[1] +
                                         Utf8ToAnsi(keptUtf8[2]));

  EXPECT_EQ(CharacterSetName(52), "WIN1251");
  EXPECT_EQ(CharacterSetName(0), "NONE");
  EXPECT_EQ(CharacterSetName(60), "WIN1257");
  // Numbers without a known character set, negative ones included, give UNKNOWN instead of
  // failing.
  EXPECT_EQ(CharacterSetName(61), "UNKNOWN");
  EXPECT_EQ(CharacterSetName(-1), "UNKNOWN");
}

}  // namespace
