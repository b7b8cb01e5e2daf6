/*
 * Finds, reads and rewrites clauses of an SQL text by scanning its characters, without building a
 * syntax tree. SetSQLText stores the text, finds the statement's start and decides its kind; the
 * clause methods then call StartOperation and chain runs of Scan, which steps over quotes and
 * comments, counts brackets and hands other characters to a test method. Scan leaves its hit in
 * FResultPos and the depth in FBracketDepth, from which the next run carries on. Positions are
 * 1-based, with 0 for not found. Methods that change a clause return a new text and leave the
 * stored one as it was.
 */
#include "db/client/SqlTxtRtns.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "db/client/StrUtil.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const kCRLF = "\r\n";

// Characters that may stand directly before a keyword. The closing bracket is among them, so the
// ORDER in "(a=1)ORDER BY b" is still seen as a word.
bool IsWordStartChar(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == ')';
}

bool IsWordEndChar(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '(' ||
         c == '-' || c == '/' || c == ';';
}

bool IsStatementLeadChar(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '(' || c == ';';
}

bool IsBlankChar(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// c is NUL or one of chars: the character sets of the scanner all hold NUL.
// True when a "--" comment that text leaves open runs to its end (quotes and
// block comments taken into account), so that text appended on the same
// line would be commented out.
bool EndsInLineComment(const AnsiString& text) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      // An open block comment swallows the rest, including a "--" inside it, so no line comment is
      // left open.
      if (close == AnsiString::npos)
        return false;
      i = close + 1;
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      const std::size_t lineEnd = text.find_first_of("\r\n", i + 2);
      if (lineEnd == AnsiString::npos)
        return true;
      i = lineEnd;
    }
  }
  return false;
}

// NUL counts as a member of each set, and At gives NUL outside the text. A loop that steps while
// this holds must therefore test its position as well, or it would run on past the end.
bool IsOneOf(char c, const char* chars) {
  for (; *chars; ++chars)
    if (c == *chars)
      return true;
  return c == '\0';
}

// Character at a 1-based position; NUL outside the text.
char At(const AnsiString& text, Integer pos) {
  return pos >= 1 && pos <= static_cast<Integer>(text.size()) ? text[pos - 1] : '\0';
}

Integer Length(const AnsiString& text) {
  return static_cast<Integer>(text.size());
}

// Copy of positions from..to (1-based, inclusive).
AnsiString Span(const AnsiString& text, Integer from, Integer to) {
  return Copy(text, from, to - from + 1);
}

AnsiString From(const AnsiString& text, Integer from) {
  return Copy(text, from, Length(text) - from + 1);
}

// The keyword letters of text at pos: equal, or exactly 32 above an upper-case
// ASCII letter; keyword letters outside ASCII never match anything else.
bool KeywordLettersAt(const AnsiString& keyword, const AnsiString& text, Integer pos) {
  // Needs as many characters from pos on as the keyword has: in a text of 5, position 3 leaves 3.
  // The case folding works one way, so keywords have to be passed in upper case; a lower-case
  // keyword letter would match lower-case text alone.
  if (Length(keyword) > Length(text) - pos + 1)
    return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const char k = keyword[i];
    const char t = text[static_cast<std::size_t>(pos - 1) + i];
    if (t != k && !(k >= 'A' && k <= 'Z' && t == k + 32))
      return false;
  }
  return true;
}

bool KeywordEndsAt(const AnsiString& keyword, const AnsiString& text, Integer pos) {
  const Integer after = pos + Length(keyword);
  return after > Length(text) || IsWordEndChar(At(text, after));
}

// IsKeywordAt without the test of the character before: the statement start
// is a word start whatever precedes it ("(select", "/* c */select").
bool KeywordAtStatementStart(const AnsiString& keyword, const AnsiString& text, Integer pos) {
  return pos >= 1 && KeywordLettersAt(keyword, text, pos) && KeywordEndsAt(keyword, text, pos);
}

}  // namespace

// --- Keyword tests ---------------------------------------------------------------

bool IsKeywordAt(const AnsiString& keyword, const AnsiString& text, Integer pos) {
  if (pos < 1)
    return false;
  if (pos > 1 && !IsWordStartChar(At(text, pos - 1)))
    return false;
  return KeywordLettersAt(keyword, text, pos) && KeywordEndsAt(keyword, text, pos);
}

// The five letters fill pos to pos + 4, so the bound demands one more character after them. A
// WHERE that ends the text, or one at position 1, is not reported.
bool IsWhereAt(const AnsiString& text, Integer pos) {
  return pos > 1 && pos + 5 <= Length(text) && IsKeywordAt("WHERE", text, pos);
}

namespace {

// "BY" of ORDER BY: compared on the ASCII upper-cased text.
bool IsByAt(const AnsiString& text, Integer pos) {
  if (pos <= 1 || pos + 2 > Length(text))
    return false;
  if (!IsWordStartChar(At(text, pos - 1)) || !IsWordEndChar(At(text, pos + 2)))
    return false;
  return UpperCase(Copy(text, pos, 2)) == "BY";
}

}  // namespace

// Reports two kinds of position: the last character of the text, whatever it is, and the first
// letter of a word that starts the next clause. FindClause relies on the difference, since the
// former still belongs to the condition and the latter does not.
bool IsEndOfWhereAt(const AnsiString& text, Integer pos) {
  const Integer length = Length(text);
  if (pos == length)
    return true;
  if (pos <= 1 || pos >= length || length - pos < 2)
    return false;
  if (!IsWordStartChar(At(text, pos - 1)))
    return false;
  struct TEndWord {
    const char* Word;
    Integer MinAfter;
  };
  // MinAfter is the number of characters required after the first letter. The 5 of GROUP covers
  // its other four letters and one more character, so a keyword that ends the text does not count;
  // START and UNION ask for one character beyond that.
  static constexpr TEndWord kWords[] = {{"FOR", 3},  {"GROUP", 5}, {"HAVING", 6}, {"ORDER", 5},
                                        {"PLAN", 4}, {"START", 6}, {"UNION", 6}};
  for (const TEndWord& w : kWords) {
    if (length - pos < w.MinAfter)
      continue;
    if (KeywordLettersAt(w.Word, text, pos) && KeywordEndsAt(w.Word, text, pos))
      return true;
  }
  return false;
}

// --- TSQLParser ------------------------------------------------------------------------

TSQLParser::TSQLParser() : FTables(new TStringList) {}

// The delegated constructor creates FTables first, because SetSQLText clears that list. Once it
// has finished the object counts as constructed, so an exception from SetSQLText still runs the
// destructor and the list is freed.
TSQLParser::TSQLParser(const AnsiString& text) : TSQLParser() {
  SetSQLText(text);
}

// The list handed out by GetTables belongs to the parser and dies here; callers that need the
// tables for longer must copy them first, as CopyTables does.
TSQLParser::~TSQLParser() {
  delete FTables;
}

AnsiChar TSQLParser::CharAt(Integer pos) const {
  return At(FText, pos);
}

// The order matters: the start is searched from FFirstPos, and DetectKind reads the keyword at the
// position found. The table list is emptied too, so that GetTables cannot return tables of the
// previous text.
TSQLStatementKind TSQLParser::SetSQLText(const AnsiString& text) {
  FText = text;
  FTextLength = Length(text);
  FTables->Clear();
  FTablesParsed = false;
  FFirstPos = 1;
  SkipToStatementStart();
  FKind = DetectKind();
  FParamsAllowed = FKind != sqlkDDL;
  return FKind;
}

// The statement start is looked for up to the next-to-last character: a text
// of lead characters alone starts at its last one.
void TSQLParser::SkipToStatementStart() {
  FFirstPos = SkipLeadAndComments(FFirstPos, FTextLength - 1);
}

// Skips statement-lead characters and comments from pos, looking at
// characters up to `last`; an unclosed comment runs to last + 1.
Integer TSQLParser::SkipLeadAndComments(Integer pos, Integer last) const {
  while (pos <= last) {
    const char c = CharAt(pos);
    if (IsStatementLeadChar(c)) {
      ++pos;
    } else if (c == '-' && CharAt(pos + 1) == '-') {
      // Stops on the line break itself, which the next round then skips as a lead character.
      while (pos <= last && CharAt(pos) != '\n' && CharAt(pos) != '\r')
        ++pos;
    } else if (c == '/' && CharAt(pos + 1) == '*') {
      const Integer close = PosEx("*/", FText, pos + 2);
      pos = close > 0 ? close + 2 : last + 1;
    } else {
      break;
    }
  }
  return pos;
}

// Decides by the first word alone, and MERGE shares the kind of SELECT. EXECUTE needs a second
// word: without PROCEDURE or BLOCK it falls through to the DDL test, which has no case for it, and
// ends as sqlkUnknown.
TSQLStatementKind TSQLParser::DetectKind() {
  auto at = [this](const char* keyword, Integer pos) {
    return KeywordAtStatementStart(keyword, FText, pos);
  };
  if (at("SELECT", FFirstPos) || at("MERGE", FFirstPos))
    return sqlkSelect;
  if (at("UPDATE", FFirstPos))
    return sqlkUpdate;
  if (at("DELETE", FFirstPos))
    return sqlkDelete;
  if (at("INSERT", FFirstPos))
    return sqlkInsert;
  if (at("EXECUTE", FFirstPos)) {
    const Integer next = SkipLeadAndComments(FFirstPos + 7, FTextLength);
    if (at("PROCEDURE", next))
      return sqlkExecProc;
    if (at("BLOCK", next))
      return sqlkExecBlock;
  }
  return IsDDLStatement() ? sqlkDDL : sqlkUnknown;
}

bool TSQLParser::IsDDLStatement() {
  if (FTextLength == 0)
    return false;
  auto at = [this](const char* keyword) {
    return KeywordAtStatementStart(keyword, FText, FFirstPos);
  };
  // Clearing bit 0x20 folds a lower-case ASCII letter to upper case ('a' 0x61 becomes 'A' 0x41).
  // This merely picks the candidates; the whole word is compared in the case.
  switch (CharAt(FFirstPos) & ~0x20) {
    case 'A':
      return at("ALTER");
    case 'C':
      return at("CREATE") || at("COMMENT");
    case 'D':
      return at("DROP") || at("DECLARE");
    case 'G':
      return at("GRANT");
    case 'R':
      return at("RECREATE") || at("REVOKE");
    case 'S': {
      if (!at("SET"))
        return false;
      // Passes SET and the character after it, then further blanks. Of the SET statements, SET
      // GENERATOR alone counts as DDL.
      Integer pos = FFirstPos + 4;
      while (pos <= FTextLength && IsOneOf(CharAt(pos), "\t\n\r \")") && CharAt(pos) != '\0')
        ++pos;
      return IsKeywordAt("GENERATOR", FText, pos);
    }
    default:
      return false;
  }
}

// Called once per operation and not per scan: Scan keeps FBracketDepth, so that a second scan
// starting at a hit knows how deep in brackets that hit lies.
void TSQLParser::StartOperation() {
  FBracketDepth = 0;
  FStopAtEnclosingBracket = false;
}

// Puts the first position that passes the test into FResultPos, or 0. The test runs in the normal
// state alone, so keywords inside quotes or comments are not seen, and quotes, brackets, '*' and
// '-' are handled here without being offered to it. A start position must itself lie outside
// quotes and comments, because the state begins as normal.
void TSQLParser::Scan(Integer startPos, TScanTest test) {
  FScanState = ssNormal;
  FResultPos = 0;
  FDepthAtScanStart = FBracketDepth;
  for (Integer p = std::max(startPos, 1); p <= FTextLength && FResultPos == 0; ++p) {
    FCurrentPos = p;
    const char c = CharAt(p);
    switch (c) {
      case '"':
        if (FScanState == ssNormal)
          FScanState = ssDoubleQuoted;
        else if (FScanState == ssDoubleQuoted)
          FScanState = ssNormal;
        break;
      case '\'':
        if (FScanState == ssNormal)
          FScanState = ssQuoted;
        else if (FScanState == ssQuoted)
          FScanState = ssNormal;
        break;
      case '(':
        if (FScanState == ssNormal)
          ++FBracketDepth;
        break;
      case ')':
        if (FScanState != ssNormal)
          break;
        // Ends a clause at the bracket that closes its subquery. For a WHERE found at depth 1, the
        // condition "a=(1)" goes to depth 2 and back to 1; the next closing bracket would lead to
        // 0, below the starting depth, and becomes the hit without being counted.
        if (FStopAtEnclosingBracket && FBracketDepth - 1 < FDepthAtScanStart)
          FResultPos = p;
        else
          --FBracketDepth;
        break;
      case '*':
        if (FScanState == ssBlockComment && CharAt(p + 1) == '/')
          FScanState = ssNormal;
        else if (FScanState == ssNormal && CharAt(p - 1) == '/')
          FScanState = ssBlockComment;
        break;
      case '-':
        if (FScanState == ssNormal && CharAt(p + 1) == '-')
          FScanState = ssLineComment;
        break;
      default:
        if (FScanState == ssNormal) {
          if ((this->*test)(p))
            FResultPos = p;
        } else if (FScanState == ssLineComment && (c == '\r' || c == '\n')) {
          FScanState = ssNormal;
        }
        break;
    }
  }
  // The end of the text ends a line comment too.
  const bool atBoundary = FScanState == ssNormal || FScanState == ssLineComment;
  // Gives the test a last chance at the end of the text, where the final character may be a
  // bracket or quote that the loop did not offer to it. Inside an open quote or block comment
  // there is no such chance, so the clause end stays unfound.
  if (FResultPos == 0 && atBoundary && FTextLength > 0 && (this->*test)(FTextLength))
    FResultPos = FTextLength;
  // The wanted occurrence holds for one scan. FindClause sets it for the keyword, and the search
  // for the clause end or a later count must not inherit it.
  FWantedOccurrence = 0;
}

// A wanted occurrence of 0 accepts the first hit; with 3, the first two calls return false and the
// third true. Test methods call this after the keyword has matched, so other words do not raise
// the count.
bool TSQLParser::CountedHit() {
  if (FWantedOccurrence == 0)
    return true;
  return ++FOccurrencesSeen >= FWantedOccurrence;
}

// The depth test passes over the FROM of a subquery in the select list and that of calls such as
// "extract(year from d)".
bool TSQLParser::TestFromAtDepth0(Integer pos) {
  return FBracketDepth == 0 && IsKeywordAt("FROM", FText, pos);
}

bool TSQLParser::TestFromAnywhere(Integer pos) {
  return IsKeywordAt("FROM", FText, pos);
}

// The hit is the blank in front of the next clause's keyword, or the last character of the text.
// Words deeper in brackets than the start of the scan belong to a subquery and are ignored.
bool TSQLParser::TestEndOfFrom(Integer pos) {
  if (FBracketDepth > FDepthAtScanStart)
    return false;
  if (pos == FTextLength)
    return true;
  if (!IsBlankChar(CharAt(pos)) || FTextLength - pos < 2)
    return false;
  for (const char* word : {"FOR", "GROUP", "HAVING", "ORDER", "PLAN", "UNION", "WHERE"})
    if (IsKeywordAt(word, FText, pos + 1))
      return true;
  return false;
}

bool TSQLParser::TestInto(Integer pos) {
  return IsKeywordAt("INTO", FText, pos);
}

bool TSQLParser::TestWhere(Integer pos) {
  return IsWhereAt(FText, pos) && CountedHit();
}

bool TSQLParser::TestEndOfWhere(Integer pos) {
  return FBracketDepth <= FDepthAtScanStart && IsEndOfWhereAt(FText, pos);
}

// Depth 0 leaves out the ORDER BY of a subquery or of a window such as "over (order by x)".
bool TSQLParser::TestOrderAtDepth0(Integer pos) {
  return FBracketDepth == 0 && IsKeywordAt("ORDER", FText, pos);
}

bool TSQLParser::TestBy(Integer pos) {
  return IsByAt(FText, pos);
}

bool TSQLParser::TestPlan(Integer pos) {
  return IsKeywordAt("PLAN", FText, pos) && CountedHit();
}

bool TSQLParser::TestEndOfPlan(Integer pos) {
  if (FBracketDepth > FDepthAtScanStart)
    return false;
  if (pos == FTextLength)
    return true;
  return IsBlankChar(CharAt(pos)) && FTextLength - pos >= 2 && IsKeywordAt("ORDER", FText, pos + 1);
}

// --- FROM and the modified table -----------------------------------------------------

void TSQLParser::GetFromBounds(Integer& fromPos, Integer& fromEnd) {
  // In "select * from t where a=1" the F is at 10 and the blank before WHERE at 16, so the bounds
  // are 10 and 16. The second scan starts five characters on, behind the keyword and its
  // separator. If it finds no end, the clause is taken to run to the end of the text.
  StartOperation();
  Scan(FFirstPos, &TSQLParser::TestFromAtDepth0);
  fromPos = FResultPos;
  fromEnd = 0;
  if (fromPos == 0)
    return;
  Scan(fromPos + 5, &TSQLParser::TestEndOfFrom);
  fromEnd = FResultPos != 0 ? FResultPos : FTextLength;
}

// A word of a table reference: a double-quoted part is one piece with its
// quotes; outside quotes a bracket, '-', '/' or a word-end character ends it.
AnsiString TSQLParser::ReadWord(Integer& pos) const {
  // pos comes back just behind the word, so a second call reads the word after it. At the end of
  // the text the result is empty.
  pos = SkipLeadAndComments(pos, FTextLength);
  const Integer start = pos;
  bool quoted = false;
  for (; pos <= FTextLength; ++pos) {
    const char c = CharAt(pos);
    if (c == '"') {
      quoted = !quoted;
      if (!quoted) {
        ++pos;
        break;
      }
    } else if (!quoted && (c == '(' || IsWordEndChar(c))) {
      break;
    }
  }
  return Span(FText, start, pos - 1);
}

// Gives the table as written, followed by its alias if there is one: "update T x set" gives "T x"
// and "update T set" gives "T", because the second word is then the next clause. An INSERT without
// INTO or a DELETE without FROM gives "Unknown", and other kinds give an empty string.
AnsiString TSQLParser::GetModifiedTableText() {
  auto tableAndAlias = [this](Integer pos, const char* nextClause) {
    const AnsiString table = ReadWord(pos);
    const AnsiString second = ReadWord(pos);
    if (second.empty() || UpperCase(second) == nextClause)
      return table;
    return table + " " + second;
  };
  StartOperation();
  switch (FKind) {
    case sqlkUpdate:
      return tableAndAlias(FFirstPos + 6, "SET");
    case sqlkInsert: {
      Scan(FFirstPos + 7, &TSQLParser::TestInto);
      if (FResultPos == 0)
        return "Unknown";
      Integer pos = FResultPos + 5;
      return ReadWord(pos);
    }
    case sqlkDelete:
      Scan(FFirstPos, &TSQLParser::TestFromAnywhere);
      if (FResultPos == 0)
        return "Unknown";
      return tableAndAlias(FResultPos + 4, "WHERE");
    default:
      return "";
  }
}

// --- ORDER BY ---------------------------------------------------------------------------

void TSQLParser::GetOrderBy(Integer& orderPos, Integer& endPos, AnsiString& text) {
  // There are three outcomes. Without ORDER, orderPos is 0; with ORDER but no BY, orderPos is set
  // while endPos stays 0 and the text empty; otherwise the text is what follows BY, with its
  // leading blank, up to the end of the statement.
  StartOperation();
  endPos = 0;
  text.clear();
  Scan(FFirstPos, &TSQLParser::TestOrderAtDepth0);
  orderPos = FResultPos;
  if (orderPos == 0)
    return;
  Scan(orderPos + 5, &TSQLParser::TestBy);
  if (FResultPos == 0)
    return;
  text = From(FText, FResultPos + 2);
  endPos = FTextLength;
}

AnsiString TSQLParser::GetOrderClause() {
  Integer orderPos = 0;
  Integer endPos = 0;
  AnsiString text;
  GetOrderBy(orderPos, endPos, text);
  return text;
}

// A blank newOrder removes the clause. As GetOrderBy takes the clause to run to the end of the
// text, whatever follows ORDER is dropped or replaced.
AnsiString TSQLParser::SetOrderClause(const AnsiString& newOrder) {
  Integer orderPos = 0;
  Integer endPos = 0;
  AnsiString oldText;
  GetOrderBy(orderPos, endPos, oldText);
  const bool blank = Trim(newOrder).empty();
  if (orderPos == 0)
    return blank ? FText : Trim(FText) + kCRLF + "ORDER BY " + newOrder;
  const AnsiString before = Copy(FText, 1, orderPos - 1);
  if (blank)
    return before;
  return before + (CharAt(orderPos - 1) == '\n' ? "" : kCRLF) + "ORDER BY " + newOrder;
}

// --- WHERE (and the clause finder of WHERE and PLAN) --------------------------------------

bool TSQLParser::FindClause(Integer index, const TClauseSyntax& syntax, Integer& keywordPos,
                            Integer& bodyStart, Integer& bodyEnd) {
  // Shared by WHERE and PLAN: one scan finds the wanted keyword, a second one its end. The first
  // leaves FBracketDepth at the keyword's depth, which the second takes as its starting depth, so
  // no StartOperation may come between them.
  StartOperation();
  FWantedOccurrence = index;
  FOccurrencesSeen = 0;
  Scan(FFirstPos, syntax.Keyword);
  if (FResultPos == 0)
    return false;
  keywordPos = FResultPos;
  // A keyword inside brackets belongs to a subquery, whose clause can end at the bracket that
  // closes it.
  FStopAtEnclosingBracket = FBracketDepth > 0;
  // Five characters are the whole of WHERE, or PLAN and the character after it.
  Integer start = keywordPos + 5;
  while (start <= FTextLength && IsOneOf(CharAt(start), syntax.Leading))
    ++start;
  Scan(start, syntax.End);
  FStopAtEnclosingBracket = false;
  if (FResultPos == 0)
    return false;
  // A hit on the last character of the text stays in the body; an earlier hit is one past it. The
  // trailing set is then trimmed, and an empty body ends with bodyEnd one below bodyStart.
  Integer end = FResultPos == FTextLength ? FResultPos : FResultPos - 1;
  while (end >= start && IsOneOf(CharAt(end), syntax.Trailing))
    --end;
  bodyStart = start;
  bodyEnd = end;
  return true;
}

// startPos is the W of the keyword, not the start of the condition, while endPos is the
// condition's last character. In "select * from t where a=1 order by b" they are 17 and 25, and
// the text is "a=1". The index is 1-based, 0 acts like 1, and the -1 that MainWhereIndex returns
// for no WHERE leaves the positions at 0.
void TSQLParser::GetWhereClause(Integer index, Integer& startPos, Integer& endPos,
                                AnsiString& text) {
  startPos = 0;
  endPos = 0;
  text.clear();
  Integer wherePos = 0;
  Integer bodyStart = 0;
  Integer bodyEnd = 0;
  if (index < 0 || !FindClause(index,
                               {.Keyword = &TSQLParser::TestWhere,
                                .End = &TSQLParser::TestEndOfWhere,
                                .Leading = "\t\n\r ;",
                                .Trailing = "\t\n\r -;"},
                               wherePos, bodyStart, bodyEnd))
    return;
  startPos = wherePos;
  endPos = bodyEnd;
  text = Span(FText, bodyStart, bodyEnd);
}

// Counts the WHERE words at every bracket depth, subqueries included, so the result is the highest
// index worth passing to GetWhereClause. Each scan resumes behind the five letters of the previous
// hit.
Integer TSQLParser::WhereCount() {
  StartOperation();
  Integer count = 0;
  FResultPos = 0;
  do {
    Scan(FResultPos + 5, &TSQLParser::TestWhere);
    if (FResultPos != 0)
      ++count;
  } while (FResultPos != 0);
  return count;
}

// The index counts the WHEREs of subqueries that come first: "select (select 1 from u where
// u.i=t.i) from t where a=1" gives 2. Each scan resumes one character after the last hit, so the
// brackets in between are counted exactly once and FBracketDepth stays true.
Integer TSQLParser::MainWhereIndex() {
  StartOperation();
  Integer count = 0;
  FResultPos = 0;
  for (;;) {
    Scan(FResultPos + 1, &TSQLParser::TestWhere);
    if (FResultPos == 0)
      return -1;
    ++count;
    if (FBracketDepth == 0)
      return count;
  }
}

void TSQLParser::GetMainWhere(Integer& startPos, Integer& endPos, AnsiString& text) {
  GetWhereClause(MainWhereIndex(), startPos, endPos, text);
}

// A blank newText removes the clause but puts a line break in its place, which keeps the words on
// both sides apart. If the clause is not found, the text comes back unchanged.
AnsiString TSQLParser::SetWhereClause(Integer index, const AnsiString& newText) {
  Integer startPos = 0;
  Integer endPos = 0;
  AnsiString oldText;
  GetWhereClause(index, startPos, endPos, oldText);
  if (startPos == 0)
    return FText;
  const AnsiString before = Copy(FText, 1, startPos - 1);
  const AnsiString after = From(FText, endPos + 1);
  if (HasOnlyBlanks(newText))
    return before + kCRLF + after;
  return before + (CharAt(startPos - 1) == '\n' ? "" : kCRLF) + "WHERE " + newText +
         (CharAt(endPos + 1) == '\r' ? "" : kCRLF) + after;
}

AnsiString TSQLParser::SetMainWhereClause(const AnsiString& newText) {
  const Integer index = MainWhereIndex();
  if (index == -1)
    return AddWhereCondition(newText, false);
  return SetWhereClause(index, newText);
}

// Without a WHERE at depth 0 the condition becomes a new clause behind FROM. Otherwise the old and
// new conditions are each put in brackets and joined by "and".
AnsiString TSQLParser::AddWhereCondition(const AnsiString& condition, bool indent) {
  if (HasOnlyBlanks(condition))
    return FText;
  const AnsiString i = indent ? "\r\n    " : "";
  const Integer index = MainWhereIndex();
  if (index == -1) {
    Integer fromPos = 0;
    Integer fromEnd = 0;
    GetFromBounds(fromPos, fromEnd);
    return Copy(FText, 1, fromEnd) + kCRLF + " WHERE " + i + condition + kCRLF +
           From(FText, fromEnd + 1);
  }
  Integer startPos = 0;
  Integer endPos = 0;
  AnsiString oldText;
  GetWhereClause(index, startPos, endPos, oldText);
  // A clause whose end cannot be found (an unterminated quote) is left alone.
  if (startPos == 0)
    return FText;
  // A condition that ends in a "--" comment gets a line break before the
  // bracket that closes it.
  auto closed = [](AnsiString text) { return EndsInLineComment(text) ? text + kCRLF : text; };
  // startPos + 4 is the last letter of WHERE. Adding "c=3" to "a=1 or b=2" gives, apart from
  // blanks, "( a=1 or b=2 ) and ( c=3 )"; without the brackets the "and" would bind to "b=2"
  // alone.
  return Copy(FText, 1, startPos + 4) + "( " + closed(Span(FText, startPos + 5, endPos)) + i +
         " ) and ( " + closed(condition) + " )" + i + From(FText, endPos + 1);
}

// Copies the FROM part and the main WHERE behind a new select list; what follows the condition,
// such as ORDER BY, is left out. A statement of another kind, or one without FROM at depth 0,
// gives an empty string.
AnsiString TSQLParser::MakeCountQuery() {
  if (FKind != sqlkSelect)
    return "";
  Integer fromPos = 0;
  Integer fromEnd = 0;
  GetFromBounds(fromPos, fromEnd);
  if (fromPos == 0)
    return "";
  AnsiString result = "Select Count(*) " + Span(FText, fromPos, fromEnd);
  Integer startPos = 0;
  Integer endPos = 0;
  AnsiString where;
  GetMainWhere(startPos, endPos, where);
  if (!where.empty())
    result += AnsiString(kCRLF) + " WHERE " + where;
  return result;
}

// --- PLAN --------------------------------------------------------------------------------

void TSQLParser::GetPlanClause(Integer index, Integer& startPos, AnsiString& text,
                               Integer& endPos) {
  // Unlike in GetWhereClause, startPos is the first character of the body and not that of the
  // keyword. SetPlanClause counts back from it.
  startPos = 0;
  endPos = 0;
  text.clear();
  Integer planPos = 0;
  Integer bodyStart = 0;
  Integer bodyEnd = 0;
  if (index < 0 || !FindClause(index,
                               {.Keyword = &TSQLParser::TestPlan,
                                .End = &TSQLParser::TestEndOfPlan,
                                .Leading = "\t\n\r \"-/;",
                                .Trailing = "\t\n\r \"(-/;"},
                               planPos, bodyStart, bodyEnd))
    return;
  startPos = bodyStart;
  endPos = bodyEnd;
  text = Span(FText, bodyStart, bodyEnd);
}

// Gives the 1-based index of the first PLAN outside brackets, counting those of subqueries before
// it, or -1 when there is none.
Integer TSQLParser::MainPlanIndex() {
  StartOperation();
  FWantedOccurrence = 0;
  FOccurrencesSeen = 0;
  FResultPos = FFirstPos;
  Integer count = 0;
  for (;;) {
    Scan(FResultPos + 5, &TSQLParser::TestPlan);
    if (FResultPos == 0)
      return -1;
    ++count;
    if (FBracketDepth == 0)
      return count;
  }
}

void TSQLParser::GetMainPlan(Integer& startPos, Integer& endPos, AnsiString& text) {
  GetPlanClause(MainPlanIndex(), startPos, text, endPos);
}

AnsiString TSQLParser::SetPlanClause(const AnsiString& newPlan) {
  Integer startPos = 0;
  Integer endPos = 0;
  AnsiString oldPlan;
  GetMainPlan(startPos, endPos, oldPlan);
  const bool blank = HasOnlyBlanks(newPlan);
  if (startPos != 0) {
    // With one blank after PLAN, the keyword and that blank are the five characters before the
    // body. For PLAN at 20 the body starts at 25, and the copy keeps the 19 characters in front of
    // the keyword.
    if (blank)
      return Copy(FText, 1, startPos - 6) + From(FText, endPos + 1);
    return Copy(FText, 1, startPos - 1) + newPlan + From(FText, endPos + 1);
  }
  if (blank)
    return FText;
  auto lineBreakAfter = [](const AnsiString& s) {
    return !s.empty() && s.back() == '\n' ? "" : kCRLF;
  };
  Integer orderPos = 0;
  Integer orderEnd = 0;
  AnsiString order;
  // A new PLAN has to stand in front of ORDER BY, so the text is split there; without an ORDER BY
  // it goes to the end.
  GetOrderBy(orderPos, orderEnd, order);
  if (orderPos == 0)
    return FText + lineBreakAfter(FText) + "PLAN " + newPlan;
  const AnsiString before = Copy(FText, 1, orderPos - 1);
  return before + lineBreakAfter(before) + "PLAN " + newPlan + kCRLF + From(FText, orderPos);
}

// --- Table lists -----------------------------------------------------------------------------

namespace {

// Outside double quotes every run of blanks, '-', '/' and ';' becomes one
// space; no space is left at either end.
AnsiString CollapseBlanks(const AnsiString& text) {
  // A blank run sets a flag, and the space is written when a further character arrives. This is
  // what leaves no space at the end; the test for an empty result does the same for the start.
  AnsiString result;
  bool quoted = false;
  bool pendingSpace = false;
  for (char c : text) {
    if (!quoted && IsOneOf(c, "\t\n\r -/;")) {
      pendingSpace = !result.empty();
      continue;
    }
    if (pendingSpace)
      result += ' ';
    pendingSpace = false;
    if (c == '"')
      quoted = !quoted;
    result += c;
  }
  return result;
}

Integer FindWholeWord(const AnsiString& word, const AnsiString& text) {
  for (Integer p = 1; p <= Length(text); ++p)
    if (IsKeywordAt(word, text, p))
      return p;
  return 0;
}

// Join keywords become list separators and ON conditions disappear.
AnsiString JoinsToCommas(AnsiString text) {
  // Expects single spaces, as CollapseBlanks leaves them, because the words are replaced with
  // their surrounding spaces. "T1 A LEFT JOIN T2 B ON A.I=B.I" becomes, apart from blanks, "T1 A ,
  // T2 B".
  const Integer join = FindWholeWord("JOIN", text);
  if (join > 0)
    text = Copy(text, 1, join - 1) + ", " + From(text, join + 4);
  for (const char* word : {" LEFT ", " RIGHT ", " FULL ", " INNER ", " OUTER "})
    text = ReplaceAllIgnoringCase(text, word, " ", false);
  text = ReplaceAllIgnoringCase(text, " JOIN ", " , ", false);
  // An ON condition is cut up to the next comma or the end. The JOINs must have become commas
  // before this, or the cut would take the following tables as well. Each round removes one ON, so
  // the loop ends.
  for (Integer on = FindWholeWord("ON", text); on > 0; on = FindWholeWord("ON", text)) {
    const Integer comma = PosEx(",", text, on);
    text = Copy(text, 1, on - 1) + (comma > 0 ? From(text, comma) : "");
  }
  return text;
}

// Position of the bracket that closes the one at open; 0 when it never closes.
Integer MatchingBracket(const AnsiString& text, Integer open) {
  Integer depth = 0;
  for (Integer p = open; p <= Length(text); ++p) {
    if (text[p - 1] == '(')
      ++depth;
    if (text[p - 1] == ')' && --depth == 0)
      return p;
  }
  return 0;
}

// With keepProcedures just the brackets go, so "PROC(1,2) P" becomes "PROC P". Otherwise the whole
// list item goes: "T1,PROC(1,2) P,T2" becomes "T1,T2". A cut first item leaves a leading comma,
// whose empty item ParseTables skips. An unclosed bracket ends the loop with the rest left in
// place.
AnsiString RemoveBracketGroups(AnsiString text, bool keepProcedures) {
  for (Integer open = Pos("(", text); open > 0; open = Pos("(", text)) {
    const Integer close = MatchingBracket(text, open);
    if (close == 0)
      break;
    if (keepProcedures) {
      text = Copy(text, 1, open - 1) + From(text, close + 1);
      continue;
    }
    const Integer commaBefore = LastDelimiter(",", Copy(text, 1, open - 1));
    const Integer commaAfter = PosEx(",", text, close + 1);
    const Integer cutFrom = commaBefore > 0 ? commaBefore : 1;
    text = Copy(text, 1, cutFrom - 1) + (commaAfter > 0 ? From(text, commaAfter) : "");
  }
  return text;
}

// The text with its parts outside double quotes in upper case.
AnsiString UpperCaseOutsideQuotes(const AnsiString& text) {
  AnsiString result;
  Integer start = 1;
  for (Integer open = PosEx("\"", text, start); open > 0; open = PosEx("\"", text, start)) {
    const Integer close = PosEx("\"", text, open + 1);
    // An unclosed quote reaches to the end of the text, so that rest keeps its case.
    const Integer end = close > 0 ? close : static_cast<Integer>(text.size());
    result += UpperCase(Copy(text, start, open - start)) + Copy(text, open, end - open + 1);
    start = end + 1;
  }
  return result + UpperCase(From(text, start));
}

// Unquoted parts of a FROM item in upper case; quoted names stay as written.
AnsiString NormalizeTableItem(const AnsiString& item) {
  // The search starts at 2 to pass over a quote that opens the item. The hit is then the closing
  // quote of a quoted table, or the opening quote of a quoted alias: the item emp "e" becomes EMP
  // "e". Item must not be empty, since its first character is read.
  const Integer quote = PosEx("\"", item, 2);
  if (quote == 0)
    return UpperCase(item);
  // A quoted table: its alias, quoted, is a name as exact as the table's.
  if (item[0] == '"')
    return Copy(item, 1, quote) + UpperCaseOutsideQuotes(From(item, quote + 1));
  const Integer close = PosEx("\"", item, quote + 1);
  const AnsiString head = UpperCase(Copy(item, 1, quote - 1));
  if (close == 0)
    return head + UpperCase(From(item, quote));
  return head + From(item, quote);
}

// Each double-quoted name replaced by a placeholder without blanks,
// brackets, commas or letters, so that the words of a quoted name are never
// taken for JOIN, ON and the like; Unmask puts the names back.
AnsiString MaskQuotedNames(const AnsiString& text, std::vector<AnsiString>& names) {
  AnsiString masked;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') {
      masked += text[i];
      continue;
    }
    const std::size_t close = text.find('"', i + 1);
    const std::size_t end = close == AnsiString::npos ? text.size() : close + 1;
    // The number is the name's index in the vector, which UnmaskQuotedNames needs unchanged to put
    // the right name back. Digits also survive any change of case.
    masked += "\x01" + std::to_string(names.size()) + "\x02";
    names.push_back(text.substr(i, end - i));
    i = end - 1;
  }
  return masked;
}

AnsiString UnmaskQuotedNames(const AnsiString& text, const std::vector<AnsiString>& names) {
  AnsiString result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t close = text[i] == '\x01' ? text.find('\x02', i) : AnsiString::npos;
    if (close == AnsiString::npos) {
      result += text[i];
      continue;
    }
    result += names[std::stoul(text.substr(i + 1, close - i - 1))];
    i = close;
  }
  return result;
}

}  // namespace

// The steps depend on their order. Comments go first, because CollapseBlanks turns their '-' and
// '/' marks into spaces. Quoted names are masked before joins and brackets are treated, and
// unmasked after the split, so a comma or a word like ON inside a name does no harm. The items are
// added as table and alias in one string.
void TSQLParser::ParseTables(bool keepProcedures) {
  FTables->Clear();
  FTablesParsed = true;
  Integer fromPos = 0;
  Integer fromEnd = 0;
  GetFromBounds(fromPos, fromEnd);
  if (fromPos == 0)
    return;
  // GetFromBounds returns either the last character, which is part of the list, or the blank
  // before the next clause, which is not.
  const Integer bodyEnd = fromEnd == FTextLength ? FTextLength : fromEnd - 1;
  AnsiString body = Span(FText, fromPos + 5, bodyEnd);
  body = CollapseBlanks(StripSQLComments(body));
  if (body.empty())
    return;
  std::vector<AnsiString> names;
  body = RemoveBracketGroups(JoinsToCommas(MaskQuotedNames(body, names)), keepProcedures);
  std::size_t start = 0;
  while (start <= body.size()) {
    std::size_t comma = body.find(',', start);
    if (comma == AnsiString::npos)
      comma = body.size();
    const AnsiString item = Trim(UnmaskQuotedNames(body.substr(start, comma - start), names));
    if (!item.empty())
      FTables->Add(NormalizeTableItem(item));
    start = comma + 1;
  }
}

// A list that is already filled is returned as it is, whatever keepProcedures says, so the flag
// counts for the parse that fills it. An empty list is built again on the next call. For kinds
// other than sqlkSelect the list comes from the one modified table.
TStringList* TSQLParser::GetTables(bool keepProcedures) {
  if (FTablesParsed && FTables->Count() > 0)
    return FTables;
  if (FKind == sqlkSelect) {
    ParseTables(keepProcedures);
  } else {
    FTables->SetText(GetModifiedTableText());
    FTablesParsed = true;
  }
  return FTables;
}

// --- One-operation routines -----------------------------------------------------------------

AnsiString AddWhereCondition(const AnsiString& sql, const AnsiString& condition, bool indent) {
  return TSQLParser(sql).AddWhereCondition(condition, indent);
}

AnsiString MakeCountQuery(const AnsiString& sql) {
  return TSQLParser(sql).MakeCountQuery();
}

void GetOrderBy(const AnsiString& sql, Integer& orderPos, Integer& endPos, AnsiString& text) {
  TSQLParser(sql).GetOrderBy(orderPos, endPos, text);
}

void GetWhereClause(const AnsiString& sql, Integer index, Integer& startPos, Integer& endPos,
                    AnsiString& text) {
  TSQLParser(sql).GetWhereClause(index, startPos, endPos, text);
}

Integer MainWhereIndex(const AnsiString& sql) {
  return TSQLParser(sql).MainWhereIndex();
}

Integer WhereCount(const AnsiString& sql) {
  return TSQLParser(sql).WhereCount();
}

// With raw the alias stays in the result. Otherwise a quoted name loses its quotes and keeps its
// case, while an unquoted one is cut at the first blank, bracket or mark and put in upper case:
// "emp e" gives "EMP".
AnsiString GetModifiedTableName(const AnsiString& sql, bool raw) {
  const AnsiString text = Trim(TSQLParser(sql).GetModifiedTableText());
  if (raw)
    return text;
  if (!text.empty() && text[0] == '"') {
    const Integer close = PosEx("\"", text, 3);
    return close > 0 ? Span(text, 2, close - 1) : From(text, 2);
  }
  Integer cut = 2;
  while (cut <= Length(text) && !IsOneOf(text[cut - 1], "\t\n\r (-/;"))
    ++cut;
  return UpperCase(Copy(text, 1, cut - 1));
}

AnsiString ReplaceOrderBy(const AnsiString& sql, const AnsiString& orderBy) {
  TSQLParser parser(sql);
  Integer orderPos = 0;
  Integer endPos = 0;
  AnsiString oldOrder;
  parser.GetOrderBy(orderPos, endPos, oldOrder);
  if (orderPos == 0)
    return orderBy.empty() ? sql : sql + " ORDER BY " + orderBy;
  // ORDER without BY leaves endPos at 0, so the range is stretched to the end of the text.
  if (endPos == 0)
    endPos = Length(sql);
  if (orderBy.empty())
    return Copy(sql, 1, orderPos - 1) + " " + From(sql, endPos + 1);
  // The old list starts directly behind BY, its leading blank included, so the new one brings its
  // own blank; without it the first name would be glued to BY.
  return ReplaceInRange(sql, oldOrder, " " + orderBy + " ", endPos, orderPos);
}

// --- Tables, aliases and identifiers ----------------------------------------------------------

namespace {

void CopyTables(TStringList* tables, TStrings* list, bool withAliases) {
  list->Clear();
  for (Integer i = 0; i < tables->Count(); ++i)
    list->Add(withAliases ? tables->Strings(i) : TableNameOfRef(tables->Strings(i)));
}

bool IsQuotedName(const AnsiString& name) {
  return !name.empty() && name[0] == '"';
}

AnsiString Unquoted(const AnsiString& name) {
  if (!IsQuotedName(name))
    return name;
  const Integer close = PosEx("\"", name, 2);
  return close > 0 ? Span(name, 2, close - 1) : From(name, 2);
}

}  // namespace

void ListSelectTables(const AnsiString& sql, TStrings* list, bool keepProcedures,
                      bool withAliases) {
  // ParseTables is called directly so that the FROM list is read whatever the statement's kind.
  // GetTables then returns that list, or falls back to its own choice by kind when it came out
  // empty.
  TSQLParser parser(sql);
  parser.ParseTables(keepProcedures);
  CopyTables(parser.GetTables(keepProcedures), list, withAliases);
}

void ListStatementTables(const AnsiString& sql, TStrings* list, bool keepProcedures,
                         bool withAliases) {
  TSQLParser parser(sql);
  CopyTables(parser.GetTables(keepProcedures), list, withAliases);
}

// Blanks inside quotes do not end the table name: for "My Table" A, written with the quotes, the
// name fills positions 1 to 10 and the result is 12. A reference without an alias gives 0.
Integer AliasStartPos(const AnsiString& tableRef) {
  char quote = 0;
  Integer p = 1;
  for (; p <= Length(tableRef); ++p) {
    const char c = tableRef[p - 1];
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (IsBlankChar(c)) {
      break;
    }
  }
  if (p > Length(tableRef))
    return 0;
  while (p <= Length(tableRef) && IsOneOf(tableRef[p - 1], "\t\n\r (-/;"))
    ++p;
  return p <= Length(tableRef) ? p : 0;
}

// An aliasPos of 0 means not known yet and is looked up here; a caller that already has the
// position can pass it to save the search.
AnsiString TableNameOfRef(const AnsiString& tableRef, Integer aliasPos) {
  if (aliasPos == 0)
    aliasPos = AliasStartPos(tableRef);
  return Trim(aliasPos == 0 ? tableRef : Copy(tableRef, 1, aliasPos - 1));
}

AnsiString AliasOfRef(const AnsiString& tableRef, Integer aliasPos) {
  if (aliasPos == 0)
    aliasPos = AliasStartPos(tableRef);
  if (aliasPos == 0)
    return "";
  AnsiString alias = From(tableRef, aliasPos);
  // Drops a leading AS when a separator follows it: "EMP AS E" gives "E", while an alias such as
  // "ASX" is kept whole because its third character is a letter.
  if (alias.size() > 2 && UpperCase(alias.substr(0, 2)) == "AS" && IsOneOf(alias[2], "\t\n\r (-/;"))
    alias.erase(0, 2);
  return Trim(alias);
}

// The first matching table decides. If it has no alias, its name as it stands in the list is
// returned; if no table matches, tableName comes back. An empty tableName matches the first table,
// because SameSQLIdentifiers accepts an empty name.
AnsiString AliasOfTable(const AnsiString& sql, const AnsiString& tableName) {
  TStringList list;
  ListSelectTables(sql, &list, true, true);
  for (Integer i = 0; i < list.Count(); ++i) {
    const AnsiString item = list.Strings(i);
    if (!SameSQLIdentifiers(TableNameOfRef(item), tableName))
      continue;
    const AnsiString alias = AliasOfRef(item);
    return alias.empty() ? TableNameOfRef(item) : alias;
  }
  return tableName;
}

// Aliases are searched through the whole list before table names. In "from A B, B C" the name B is
// the alias of A, and a single mixed pass could return table B instead in another order of the
// list.
AnsiString TableOfAlias(const AnsiString& sql, const AnsiString& alias) {
  TStringList list;
  ListSelectTables(sql, &list, true, true);
  // Items without an alias are skipped here: an empty name would match any.
  for (Integer i = 0; i < list.Count(); ++i) {
    const AnsiString itemAlias = AliasOfRef(list.Strings(i));
    if (!itemAlias.empty() && SameSQLIdentifiers(itemAlias, alias))
      return TableNameOfRef(list.Strings(i));
  }
  for (Integer i = 0; i < list.Count(); ++i) {
    const AnsiString table = TableNameOfRef(list.Strings(i));
    if (SameSQLIdentifiers(table, alias))
      return table;
  }
  return "";
}

// With "from EMP e", the name "e.name" becomes "EMP.NAME". A quoted part loses its quotes but
// keeps its case. A name without a dot, or with a prefix that fits no table, is returned
// unchanged.
AnsiString ResolveAliasedField(const AnsiString& sql, const AnsiString& name) {
  const Integer dot = Pos(".", name);
  if (dot == 0)
    return name;
  const AnsiString table = TableOfAlias(sql, Copy(name, 1, dot - 1));
  if (table.empty())
    return name;
  const AnsiString field = Trim(From(name, dot + 1));
  auto plain = [](const AnsiString& part) {
    return IsQuotedName(part) ? Unquoted(part) : UpperCase(part);
  };
  return plain(table) + "." + plain(field);
}

// An empty name matches everything, so callers that do not want this must test first. The order of
// the arguments counts: an unquoted Emp as a matches a quoted "Emp" as b, but with the two swapped
// the unquoted one is compared in upper case alone and they differ.
bool SameSQLIdentifiers(const AnsiString& a, const AnsiString& b) {
  if (a.empty() || b.empty())
    return true;
  const bool quotedA = IsQuotedName(a);
  const bool quotedB = IsQuotedName(b);
  if (quotedA && quotedB)
    return a == b;
  if (quotedA)
    return Unquoted(a) == UpperCase(b);
  // An unquoted A may be a name as the server gives it (exact case): the
  // quoted B names it when it holds A as it is or in upper case.
  if (quotedB)
    return Unquoted(b) == a || Unquoted(b) == UpperCase(a);
  return UpperCase(a) == UpperCase(b);
}

AnsiString QualifiedFieldName(const AnsiString& relation, const AnsiString& field) {
  auto quoted = [](const AnsiString& name) {
    return IsExactIdentifierQuotingNeeded(name) ? "\"" + name + "\"" : name;
  };
  return relation.empty() ? quoted(field) : quoted(relation) + "." + quoted(field);
}

// --- ORDER BY lists ------------------------------------------------------------------------------

namespace {

const char* const kBlanks = "\t\n\r \"";

// Position of a whole word (ASCII case ignored) delimited by blanks, outside
// double-quoted names.
Integer WordPos(const AnsiString& word, const AnsiString& text) {
  // The letters inside quotes are overwritten one for one, so the copy keeps its length and the
  // position found holds for the original text. The name "desc" in quotes is thus not taken for a
  // sort direction.
  AnsiString masked = text;
  bool quoted = false;
  for (char& c : masked) {
    if (c == '"')
      quoted = !quoted;
    else if (quoted)
      c = '_';
  }
  return WholeWordPos(word, masked, kBlanks, false, kBlanks);
}

AnsiString UpperUnlessQuoted(const AnsiString& part) {
  const AnsiString trimmed = TrimLeft(part);
  return !trimmed.empty() && trimmed[0] == '"' ? part : UpperCase(part);
}

// Splits at commas outside quotes and brackets.
std::vector<AnsiString> SplitList(const AnsiString& text) {
  // "f(a,b),c" gives "f(a,b)" and "c". The last piece is added unconditionally, so an empty text
  // still gives one empty item.
  std::vector<AnsiString> items;
  AnsiString current;
  char quote = 0;
  Integer depth = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      items.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  items.push_back(current);
  return items;
}

}  // namespace

// Returns Null without an ORDER BY, else a two-dimensional array with one row per item: column 0
// the expression, 1 whether it ascends, 2 whether NULLS FIRST was written. "t.name desc nulls
// last" gives "T.NAME", false, false. An item without a dot keeps its case.
Variant ParseOrderBy(const AnsiString& sql) {
  const AnsiString order = Trim(StripSQLComments(TSQLParser(sql).GetOrderClause()));
  if (order.empty())
    return Null();
  const std::vector<AnsiString> items = SplitList(order);
  Variant result = VarArrayCreate({0, static_cast<Integer>(items.size()) - 1, 0, 2}, varVariant);
  for (std::size_t row = 0; row < items.size(); ++row) {
    AnsiString item = items[row];
    const Integer dot = Pos(".", item);
    if (dot > 0)
      item =
          UpperUnlessQuoted(Copy(item, 1, dot - 1)) + "." + UpperUnlessQuoted(From(item, dot + 1));
    bool nullsFirst = false;
    // The modifiers are cut from the back of the item: NULLS, then the direction, then COLLATE.
    // Each cut drops everything behind its word, so cutting an earlier word first would lose the
    // later ones unread. Both NULLS LAST and a missing NULLS give false.
    if (const Integer nulls = WordPos("NULLS", item); nulls > 0) {
      const AnsiString rest = TrimLeft(From(item, nulls + 5));
      nullsFirst = !rest.empty() && (rest[0] == 'F' || rest[0] == 'f');
      item = Copy(item, 1, nulls - 1);
    }
    bool ascending = true;
    for (const char* word : {"DESCENDING", "DESC"}) {
      if (const Integer p = WordPos(word, item); p > 0) {
        ascending = false;
        item = Copy(item, 1, p - 1);
      }
    }
    for (const char* word : {"ASCENDING", "ASC", "COLLATE"})
      if (const Integer p = WordPos(word, item); p > 0)
        item = Copy(item, 1, p - 1);
    const Integer r = static_cast<Integer>(row);
    VarArrayPut(result, Trim(item), {r, 0});
    VarArrayPut(result, ascending, {r, 1});
    VarArrayPut(result, nullsFirst, {r, 2});
  }
  return result;
}

// Tells whether each item has a NULLS word, which the third column of ParseOrderBy cannot show for
// NULLS LAST. Commas are split by the same rules as in SplitList, so the indexes agree with its
// rows. Without an ORDER BY the result is a single false.
std::vector<bool> OrderItemsPlacingNulls(const AnsiString& sql) {
  const AnsiString order = StripSQLComments(TSQLParser(sql).GetOrderClause());
  std::vector<bool> result;
  std::size_t start = 0;
  auto addItem = [&](std::size_t end) {
    const AnsiString item = order.substr(start, end - start);
    result.push_back(WholeWordPos("NULLS", item, " \t\r\n", false, " \t\r\n") > 0);
    start = end + 1;
  };
  Integer depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    char c = order[i];
    if (quote != 0)
      quote = c == quote ? 0 : quote;
    else if (c == '"' || c == '\'')
      quote = c;
    else if (c == '(' || c == ')')
      depth += c == '(' ? 1 : -1;
    else if (c == ',' && depth == 0)
      addItem(i);
  }
  addItem(order.size());
  return result;
}

// Turns each item's direction and NULLS placement round: "a desc nulls first, b" becomes "a NULLS
// LAST,b desc". An item without a direction counts as ascending. Other words, COLLATE among them,
// are kept in order with single blanks between them, and empty items are dropped.
AnsiString InvertOrderBy(const AnsiString& orderList) {
  AnsiString result;
  for (const AnsiString& rawItem : SplitList(StripSQLComments(orderList))) {
    // The item's words, a double-quoted name or a bracketed part being one.
    std::vector<AnsiString> words;
    const AnsiString item = Trim(rawItem);
    for (std::size_t i = 0; i < item.size();) {
      if (IsBlankChar(item[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      char quote = 0;
      Integer depth = 0;
      for (; end < item.size(); ++end) {
        const char c = item[end];
        if (quote) {
          if (c == quote)
            quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')') {
          --depth;
        } else if (depth == 0 && IsBlankChar(c)) {
          break;
        }
      }
      words.push_back(item.substr(i, end - i));
      i = end;
    }
    if (words.empty())
      continue;
    bool descending = false;
    AnsiString nulls;
    AnsiString text;
    for (std::size_t w = 0; w < words.size(); ++w) {
      const AnsiString upper = UpperCase(words[w]);
      if (upper == "DESC" || upper == "DESCENDING") {
        descending = true;
      } else if (upper == "ASC" || upper == "ASCENDING") {
        continue;
      } else if (upper == "NULLS" && w + 1 < words.size()) {
        // Takes the word after NULLS along with it, so that FIRST or LAST is not added to the
        // item's text.
        nulls = UpperCase(words[++w]) == "FIRST" ? " NULLS LAST" : " NULLS FIRST";
      } else {
        text += (text.empty() ? "" : " ") + words[w];
      }
    }
    if (!result.empty())
      result += ",";
    result += text + (descending ? "" : " desc") + nulls;
  }
  return result;
}

// --- Parameters, macros, comments, character sets ------------------------------------------------

namespace {

const AnsiString kOperatorChars = AnsiString("\t\n\r !\"()*+,-/;<=>^|~");

// A whole-word search with the operator characters as neighbours; the end of
// the text or a NUL may follow too.
Integer ParamPos(const AnsiString& word, const AnsiString& text, bool ignoreCase) {
  // The NUL is added as a counted one-character string, since a plain literal would end in front
  // of it. Requiring a set character on both sides keeps ":ID" from being found inside ":ID2".
  const AnsiString after = kOperatorChars + AnsiString(1, '\0');
  if (ignoreCase)
    return WholeWordPos(word, text, kOperatorChars, true, after);
  for (std::size_t p = text.find(word); p != AnsiString::npos; p = text.find(word, p + 1)) {
    const std::size_t end = p + word.size();
    const bool startOk = p == 0 || kOperatorChars.find(text[p - 1]) != AnsiString::npos;
    const bool endOk = end == text.size() || after.find(text[end]) != AnsiString::npos;
    if (startOk && endOk)
      return static_cast<Integer>(p) + 1;
  }
  return 0;
}

// The name written before the comparison that precedes pos: operator
// characters and marks are stepped over, then the name runs back to the
// first stop character.
AnsiString NameBefore(const AnsiString& text, Integer pos, const AnsiString& marks,
                      const AnsiString& stops) {
  // Walks backwards in two steps. For ":p" in "t.name >= :p" the first passes the blanks and ">="
  // and stops on the last letter of the name; the second runs back to the dot, a stop character
  // here, which gives "name".
  Integer p = pos - 1;
  while (p >= 1 && (kOperatorChars.find(text[p - 1]) != AnsiString::npos ||
                    marks.find(text[p - 1]) != AnsiString::npos))
    --p;
  const Integer end = p;
  while (p >= 1 && stops.find(text[p - 1]) == AnsiString::npos)
    --p;
  return Span(text, p + 1, end);
}

}  // namespace

// Goes through the WHERE clauses in text order and returns at the first hit, or an empty string.
// The forms tried are ":name" in either case, the quoted form in exact case, then "?name". The dot
// is a stop character for the colon forms alone, so "t.id=:ID" gives "id" but "t.id=?ID" gives
// "t.id".
AnsiString FieldComparedWithParam(const AnsiString& sql, const AnsiString& paramName) {
  TSQLParser parser(sql);
  const Integer count = parser.WhereCount();
  for (Integer i = 1; i <= count; ++i) {
    Integer startPos = 0;
    Integer endPos = 0;
    AnsiString clause;
    parser.GetWhereClause(i, startPos, endPos, clause);
    Integer p = ParamPos(":" + paramName, clause, true);
    if (p == 0)
      p = ParamPos(":\"" + paramName + "\"", clause, false);
    if (p > 0)
      return NameBefore(clause, p, ":", kOperatorChars + ":.");
    p = ParamPos("?" + paramName, clause, true);
    if (p > 0)
      return NameBefore(clause, p, "?", kOperatorChars + "?");
  }
  return "";
}

// With '@' as macroChar, "cond%a=1" gives the name "@cond" and the default "a=1". The first '%'
// splits, and later ones stay in the default. Without a '%' defaultValue is not touched, so the
// caller has to initialise it.
void SplitMacroText(const AnsiString& text, AnsiChar macroChar, AnsiString& defaultValue,
                    AnsiString& name) {
  const Integer percent = Pos("%", text);
  if (percent > 0) {
    name = Copy(text, 1, percent - 1);
    defaultValue = From(text, percent + 1);
  } else {
    name = text;
  }
  if (name.empty() || name[0] != macroChar)
    name.insert(0, 1, macroChar);
}

AnsiString StripSQLComments(const AnsiString& text) {
  AnsiString result;
  result.reserve(text.size());
  const std::size_t n = text.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // A comment separates the words around it: "a/*x*/b" reads "a b", not "ab".
  auto separate = [&](std::size_t next) {
    if (!result.empty() && !isBlank(result.back()) && next < n && !isBlank(text[next]))
      result += ' ';
  };
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = text.find(c, i + 1);
      const std::size_t end = close == AnsiString::npos ? n : close + 1;
      result.append(text, i, end - i);
      i = end - 1;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      // The line comment goes with its line break (CR, CR LF or LF).
      std::size_t end = text.find_first_of("\r\n", i);
      if (end != AnsiString::npos && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
        ++end;
      i = end == AnsiString::npos ? n : end;
      separate(i + 1);
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      // Set to the '/' of the closing mark, which the loop's own step then passes; an unclosed
      // comment drops the rest.
      i = close == AnsiString::npos ? n : close + 1;
      separate(i + 1);
    } else {
      result += c;
    }
  }
  return result;
}

// Converts the double-quoted names and copies everything else byte for byte. Literals and comments
// are recognised just to be stepped over, as a double quote inside one of them would otherwise
// open a name and shift the pairing of those that follow.
AnsiString QuotedNamesToUtf8(const AnsiString& text) {
  AnsiString result;
  result.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Copies the text up to `end` (exclusive) unchanged and moves past it.
  auto copyTo = [&](std::size_t end) {
    // The clamp also takes in the npos of a line comment that runs to the end of the text.
    end = std::min(end, n);
    result.append(text, i, end - i);
    i = end;
  };
  while (i < n) {
    const char c = text[i];
    // A q directly behind a letter, digit, '_' or '$' is the end of a longer word and does not
    // open a q literal.
    const bool wordBefore = i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) ||
                                      text[i - 1] == '_' || text[i - 1] == '$');
    if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      const std::size_t end = close == AnsiString::npos ? n : close + 1;
      result += AnsiToUtf8(text.substr(i, end - i));
      i = end;
    } else if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      copyTo(close == AnsiString::npos ? n : close + 1);
    } else if ((c == 'q' || c == 'Q') && !wordBefore && i + 2 < n && text[i + 1] == '\'') {
      // q'<delimiter>...<delimiter>': quotes inside are part of the literal.
      const char open = text[i + 2];
      // An opening bracket is closed by its partner at the same index of the second string;
      // another delimiter closes itself. In q'[it's]' the search is for "]'", so the inner quote
      // does not end the literal.
      const std::size_t brackets = std::string("([{<").find(open);
      const char closeChar = brackets == std::string::npos ? open : ")]}>"[brackets];
      const std::size_t close = text.find(std::string{closeChar, '\''}, i + 3);
      copyTo(close == AnsiString::npos ? n : close + 2);
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      copyTo(text.find_first_of("\r\n", i));
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      copyTo(close == AnsiString::npos ? n : close + 2);
    } else {
      result += c;
      ++i;
    }
  }
  return result;
}

// The number is the index into the table, so entries must keep their places and gaps are filled
// with "UNKNOWN". Numbers outside 0 to 60 give the same word; the bound has to follow if the table
// grows.
AnsiString CharacterSetName(Integer number) {
  static const std::array<const char*, 61> kNames = {
      "NONE",      "OCTETS",    "ASCII",     "UNICODE_FSS", "UTF8",      "SJIS_0208",  "EUCJ_0208",
      "UNKNOWN",   "UNKNOWN",   "DOS737",    "DOS437",      "DOS850",    "DOS865",     "DOS860",
      "DOS863",    "DOS775",    "DOS858",    "DOS862",      "DOS864",    "NEXT",       "UNKNOWN",
      "ISO8859_1", "ISO8859_2", "ISO8859_3", "UNKNOWN",     "UNKNOWN",   "UNKNOWN",    "UNKNOWN",
      "UNKNOWN",   "UNKNOWN",   "UNKNOWN",   "UNKNOWN",     "UNKNOWN",   "UNKNOWN",    "ISO8859_4",
      "ISO8859_5", "ISO8859_6", "ISO8859_7", "ISO8859_8",   "ISO8859_9", "ISO8859_13", "UNKNOWN",
      "UNKNOWN",   "UNKNOWN",   "KSC_5601",  "DOS852",      "DOS857",    "DOS861",     "DOS866",
      "DOS869",    "CYRL",      "WIN1250",   "WIN1251",     "WIN1252",   "WIN1253",    "WIN1254",
      "BIG_5",     "GB_2312",   "WIN1255",   "WIN1256",     "WIN1257"};
  return number >= 0 && number <= 60 ? kNames[static_cast<std::size_t>(number)] : "UNKNOWN";
}
