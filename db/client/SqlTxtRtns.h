// Reading SQL text without the server: the statement parser TSQLParser
// (statement kind, FROM / WHERE / ORDER BY / PLAN clauses and their
// rewriting, the count query, the modified table), the FROM-list tables with
// their aliases, identifier comparison and quoting, the ORDER BY list as
// data, macro texts and the character-set names.
//
// The parser is the only reader of SQL text in the database layer. It never
// validates SQL: what it cannot classify is sqlkUnknown and a clause it cannot
// find is absent (positions 0, empty texts, index -1). Positions are 1-based
// and keywords compare with ASCII case folding.
#pragma once

#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/runtime/System.h"
#include "platform/runtime/Variants.h"

// The numeric values are part of the contract (the statement tests 5 and 7).
enum TSQLStatementKind : Byte {
  sqlkUnknown = 0,
  sqlkSelect = 1,
  sqlkUpdate = 2,
  sqlkInsert = 3,
  sqlkDelete = 4,
  sqlkExecProc = 5,
  sqlkDDL = 6,
  sqlkExecBlock = 7
};

class TSQLParser : public TObject {
  RUNTIME_CLASS(TSQLParser, TObject)
 public:
  TSQLParser();
  explicit TSQLParser(const AnsiString& text);
  ~TSQLParser() override;

  // Stores the text, clears the table list, finds the statement start and
  // the kind.
  TSQLStatementKind SetSQLText(const AnsiString& text);
  const AnsiString& Text() const { return FText; }
  TSQLStatementKind Kind() const { return FKind; }
  // The statement recognises ":name" and "?" parameters only when set.
  bool ParamsAllowed() const { return FParamsAllowed; }
  // Position of the first significant character.
  Integer FirstPos() const { return FFirstPos; }

  // "FROM" at bracket depth 0 and the end of its clause (the blank in front
  // of the next clause keyword); (0, 0) when absent.
  void GetFromBounds(Integer& fromPos, Integer& fromEnd);
  // The table (with its alias) after UPDATE, INSERT INTO or DELETE FROM.
  AnsiString GetModifiedTableText();

  // ORDER BY at depth 0: Text is everything after "BY" and EndPos the text's
  // length. ORDER without BY: OrderPos set, Text empty, EndPos 0.
  void GetOrderBy(Integer& orderPos, Integer& endPos, AnsiString& text);
  AnsiString GetOrderClause();
  AnsiString SetOrderClause(const AnsiString& newOrder);

  // The index-th (1-based, counting every WHERE in text order) WHERE clause.
  void GetWhereClause(Integer index, Integer& startPos, Integer& endPos, AnsiString& text);
  AnsiString SetWhereClause(Integer index, const AnsiString& newText);
  AnsiString SetMainWhereClause(const AnsiString& newText);
  Integer WhereCount();
  // Ordinal of the first WHERE at depth 0; -1 when none.
  Integer MainWhereIndex();
  void GetMainWhere(Integer& startPos, Integer& endPos, AnsiString& text);

  void GetPlanClause(Integer index, Integer& startPos, AnsiString& text, Integer& endPos);
  Integer MainPlanIndex();
  void GetMainPlan(Integer& startPos, Integer& endPos, AnsiString& text);
  AnsiString SetPlanClause(const AnsiString& newPlan);

  // Adds Condition to the main WHERE clause (or adds one); with indent the
  // parts go on lines of their own, indented by four spaces.
  AnsiString AddWhereCondition(const AnsiString& condition, bool indent);
  // "Select Count(*) " over the FROM and main WHERE clauses; empty unless a
  // SELECT with a FROM clause.
  AnsiString MakeCountQuery();

  // The FROM-list items (table or procedure, optional alias), unquoted parts
  // in upper case. Without keepProcedures, items with brackets are dropped.
  void ParseTables(bool keepProcedures);
  // The table list, cached until the next SetSQLText: the FROM list of a
  // SELECT, else the modified table.
  TStringList* GetTables(bool keepProcedures);

 private:
  enum TScanState : Byte { ssNormal, ssDoubleQuoted, ssBlockComment, ssLineComment, ssQuoted };
  using TScanTest = bool (TSQLParser::*)(Integer pos);
  // What the clause finder looks for: the keyword, the end of the clause, and
  // the characters trimmed off the front and the back of the clause's text.
  struct TClauseSyntax {
    TScanTest Keyword;
    TScanTest End;
    const char* Leading;
    const char* Trailing;
  };

  void Scan(Integer startPos, TScanTest test);
  void StartOperation();
  void SkipToStatementStart();
  TSQLStatementKind DetectKind();
  bool IsDDLStatement();
  Integer SkipLeadAndComments(Integer pos, Integer last) const;
  // The index-th clause (1-based): keywordPos is where its keyword stands,
  // its text runs from bodyStart to bodyEnd (from five characters after the
  // keyword). False when the keyword or the clause's end is not found.
  bool FindClause(Integer index, const TClauseSyntax& syntax, Integer& keywordPos,
                  Integer& bodyStart, Integer& bodyEnd);
  AnsiString ReadWord(Integer& pos) const;
  bool CountedHit();
  AnsiChar CharAt(Integer pos) const;

  bool TestFromAtDepth0(Integer pos);
  bool TestFromAnywhere(Integer pos);
  bool TestEndOfFrom(Integer pos);
  bool TestInto(Integer pos);
  bool TestWhere(Integer pos);
  bool TestEndOfWhere(Integer pos);
  bool TestOrderAtDepth0(Integer pos);
  bool TestBy(Integer pos);
  bool TestPlan(Integer pos);
  bool TestEndOfPlan(Integer pos);

  TScanState FScanState = ssNormal;
  Integer FCurrentPos = 0;
  Integer FResultPos = 0;
  Integer FBracketDepth = 0;
  AnsiString FText;
  Integer FTextLength = 0;
  Integer FWantedOccurrence = 0;
  Integer FOccurrencesSeen = 0;
  bool FStopAtEnclosingBracket = false;
  Integer FFirstPos = 1;
  TSQLStatementKind FKind = sqlkUnknown;
  bool FParamsAllowed = true;
  TStringList* FTables;
  bool FTablesParsed = false;
  Integer FDepthAtScanStart = 0;
};

// --- Keyword tests (the statement's parameter scan uses the last two) --------------

// Keyword (upper case) stands at pos as a whole word, ignoring ASCII case.
bool IsKeywordAt(const AnsiString& keyword, const AnsiString& text, Integer pos);
bool IsWhereAt(const AnsiString& text, Integer pos);
// A word that ends a WHERE clause (FOR, GROUP, HAVING, ORDER, PLAN, START,
// UNION) starts at pos, or pos is the last position.
bool IsEndOfWhereAt(const AnsiString& text, Integer pos);

// --- One-operation routines over a text ------------------------------------------------

AnsiString AddWhereCondition(const AnsiString& sql, const AnsiString& condition, bool indent);
AnsiString MakeCountQuery(const AnsiString& sql);
void GetOrderBy(const AnsiString& sql, Integer& orderPos, Integer& endPos, AnsiString& text);
void GetWhereClause(const AnsiString& sql, Integer index, Integer& startPos, Integer& endPos,
                    AnsiString& text);
Integer MainWhereIndex(const AnsiString& sql);
Integer WhereCount(const AnsiString& sql);
// The table that an UPDATE, INSERT or DELETE modifies. Unless raw: a quoted
// name without its quotes, else the name alone in upper case.
AnsiString GetModifiedTableName(const AnsiString& sql, bool raw);
// Replaces, adds or (empty orderBy) removes the ORDER BY clause.
AnsiString ReplaceOrderBy(const AnsiString& sql, const AnsiString& orderBy);

// --- Tables, aliases and identifiers -------------------------------------------------------

// list := the FROM-list items of sql; without withAliases each item is cut
// to its table name.
void ListSelectTables(const AnsiString& sql, TStrings* list, bool keepProcedures, bool withAliases);
// The same over GetTables (the modified table of INSERT, UPDATE, DELETE).
void ListStatementTables(const AnsiString& sql, TStrings* list, bool keepProcedures,
                         bool withAliases);
// Where the alias of a FROM item starts; 0 when it has none.
Integer AliasStartPos(const AnsiString& tableRef);
// aliasPos 0: computed.
AnsiString TableNameOfRef(const AnsiString& tableRef, Integer aliasPos = 0);
// Without a leading "AS".
AnsiString AliasOfRef(const AnsiString& tableRef, Integer aliasPos = 0);
// The alias under which the table is listed; tableName when not listed.
AnsiString AliasOfTable(const AnsiString& sql, const AnsiString& tableName);
// The table behind an alias; empty when no item has it.
AnsiString TableOfAlias(const AnsiString& sql, const AnsiString& alias);
// "alias.field" as "TABLE.FIELD" (quotes dropped, unquoted parts upper-cased).
AnsiString ResolveAliasedField(const AnsiString& sql, const AnsiString& name);
// Whether the server takes both names as the same identifier; true when
// either is empty. An unquoted A also matches a quoted B that holds A
// exactly, so that a name as the server gives it (exact case, no quotes)
// matches the quoted SQL name.
bool SameSQLIdentifiers(const AnsiString& a, const AnsiString& b);
// relation.field, each part double-quoted only where needed.
AnsiString QualifiedFieldName(const AnsiString& relation, const AnsiString& field);

// --- ORDER BY lists ---------------------------------------------------------------------

// n rows x 3 columns ([0..n-1, 0..2]): column name, ascending, nulls first.
// Null when the statement has no ORDER BY items.
Variant ParseOrderBy(const AnsiString& sql);
// Whether each ORDER BY item of sql says where its nulls go (NULLS FIRST or
// NULLS LAST); ParseOrderBy's "nulls first" is false for both an item that
// says NULLS LAST and one that says nothing.
std::vector<bool> OrderItemsPlacingNulls(const AnsiString& sql);
// The ORDER BY list text with every direction reversed.
AnsiString InvertOrderBy(const AnsiString& orderList);

// The column compared with the parameter in a WHERE clause; empty when none.
AnsiString FieldComparedWithParam(const AnsiString& sql, const AnsiString& paramName);
// A macro text "name%default": name (with macroChar in front) and default.
// Without '%' defaultValue is left unchanged.
void SplitMacroText(const AnsiString& text, AnsiChar macroChar, AnsiString& defaultValue,
                    AnsiString& name);
AnsiString StripSQLComments(const AnsiString& text);
// The text with each double-quoted name encoded as UTF-8 and everything else
// (string literals, comments, the rest) left in the 8-bit code page.
AnsiString QuotedNamesToUtf8(const AnsiString& text);

// The server's character-set name of a number 0..60; "UNKNOWN" otherwise.
AnsiString CharacterSetName(Integer number);
