/*
 * Turns the text typed into a column's filter into up to two conditions joined by AND or OR, tests
 * a field against them, and writes them out as a filter string for the dataset. A lexer steps
 * through the trimmed text by a 1-based position, and the two condition parsers pull tokens from
 * it in order, switching its comma handling as they go. Operands stay text until both conditions
 * are read and are then converted to the column's value kind, which the caller must set before
 * parsing. Matching and text output work from the stored expression alone. Syntax errors leave the
 * parser as exceptions, while some unusual texts become one LIKE pattern instead.
 */
#include "grid/grid/DBGridXoFilterParser.h"

#include "grid/editors/DabloVCL.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

namespace {

// The NOT word, between reading it and the operator it negates.
constexpr Byte NotToken = 16;

// Both tables are indexed directly by operator code, so their entries must stay in the order of
// the codes. Here the two null tests share one caption, so a caption does not identify its
// operator.
const char* const DisplayTexts[] = {"",   "=",  "<>",  ">",    "<",    ">=",  "<=", "~",
                                    "!~", "In", "!In", "Null", "Null", "AND", "OR", ""};
const char* const FilterWords[] = {
    "",         "=",  "<>",     ">",       "<",           ">=",  "<=", "LIKE",
    "NOT LIKE", "IN", "NOT IN", "IS NULL", "IS NOT NULL", "AND", "OR", ""};

// The cast to Byte keeps characters above 127, such as Cyrillic letters, as word characters where
// AnsiChar is signed. The '\0' that CharAtPos returns past the end is below 32, so a word also
// ends with the text.
bool IsWordChar(AnsiChar c) {
  static const AnsiString stops = " !\"&'()+,-.<=>|~";
  return static_cast<Byte>(c) >= 32 && stops.find(c) == AnsiString::npos;
}

// A range test: it holds only while the comparisons, null tests, AND and OR have adjacent codes.
bool IsOperatorToken(Byte token) {
  return token >= fopEqualXo && token <= fopOrXo;
}

// A bare list such as "1, 2" gets the code fopInXo, the same as the word IN. IsOperator is what
// tells them apart, so test both fields.
struct TToken {
  Byte Code = fopNoneXo;
  Variant Value;
  // An operator carries the empty string; a value or list does not.
  bool IsOperator = false;
};

// The lexer over one expression text.
class TFilterLexer {
 public:
  TFilterLexer(const AnsiString& text, TSTFilterValueKindXo kind) : FText(text), FKind(kind) {
    ResetListMode();
  }

  Integer Pos = 1;
  // While true, a comma separates values; while false, it belongs to the value.
  bool ListMode = true;

  void ResetListMode() {
    // With a decimal comma, "1,5" in a number column has to stay one value. Inside IN (...) the
    // parsers turn list mode on, so "IN (1,5)" gives 1 and 5, and they call this again after the
    // condition.
    ListMode = !(FKind == fvkNumberXo && FormatSettings.DecimalSeparator == ',');
  }
  AnsiChar Current() const { return CharAtPos(FText, Pos); }
  bool AtEnd() const { return Pos > static_cast<Integer>(FText.size()); }
  void SkipSpaces() {
    Integer p = Pos;
    while (CharAtPos(FText, p) == ' ')
      ++p;
    // If only spaces are left, Pos stays where it is, so AtEnd does not become true through this
    // call.
    if (p <= static_cast<Integer>(FText.size()))
      Pos = p;
  }
  [[noreturn]] void Fail(const AnsiString& message) const { throw Exception(message + FText); }

  TToken ReadToken();
  Variant ReadValueList();

 private:
  TToken ReadOperatorToken();
  TToken FinishOperator(Byte code);
  Variant ReadValue();
  bool SkipSpacesBeforeComma();
  bool ValueStopsAt(Integer p);
  AnsiString ReadWord(Integer p) const {
    AnsiString word;
    while (IsWordChar(CharAtPos(FText, p)))
      word += FText[static_cast<std::size_t>(p++) - 1];
    return word;
  }

  // Held by reference: the text must outlive the lexer and must not change while it reads.
  const AnsiString& FText;
  TSTFilterValueKindXo FKind;
};

// Compares the whole word, so "ORANGE" is not taken for OR. Words without a code give fopNoneXo
// and are then read as part of a value.
Byte OperatorWordCode(const AnsiString& word) {
  const AnsiString upper = AnsiUpperCase(word);
  if (upper == "NOT")
    return NotToken;
  if (upper == "AND")
    return fopAndXo;
  if (upper == "OR")
    return fopOrXo;
  if (upper == "LIKE")
    return fopLikeXo;
  if (upper == "IN")
    return fopInXo;
  if (upper == "NULL")
    return fopIsNullXo;
  return fopNoneXo;
}

// Tries to read an operator at Pos. If there is none, Pos does not move and the empty token sends
// ReadToken on to read a value from the same character.
TToken TFilterLexer::ReadOperatorToken() {
  const AnsiChar c = Current();
  const AnsiChar next = CharAtPos(FText, Pos + 1);
  // Moves Pos past the sign while the argument is evaluated, so FinishOperator already starts on
  // the text behind it.
  auto take = [&](Integer length, Byte code) {
    Pos += length;
    return code;
  };
  switch (c) {
    case '!':
      return FinishOperator(next == '=' ? take(2, fopNotEqualXo) : take(1, NotToken));
    case '&':
      return FinishOperator(take(1, fopAndXo));
    case '|':
      return FinishOperator(take(1, fopOrXo));
    case '~':
      return FinishOperator(take(1, fopLikeXo));
    case '=':
      return FinishOperator(take(1, fopEqualXo));
    case '<':
      if (next == '=')
        return FinishOperator(take(2, fopLessOrEqualXo));
      if (next == '>')
        return FinishOperator(take(2, fopNotEqualXo));
      return FinishOperator(take(1, fopLessXo));
    case '>':
      return FinishOperator(next == '=' ? take(2, fopGreaterOrEqualXo) : take(1, fopGreaterXo));
    default:
      break;
  }
  const AnsiString word = ReadWord(Pos);
  if (const Byte code = word.empty() ? Byte(fopNoneXo) : OperatorWordCode(word)) {
    Pos += static_cast<Integer>(word.size());
    return FinishOperator(code);
  }
  return TToken{};
}

// Completes an operator whose sign or word is already consumed. NOT reads the following token as
// well and merges with it: "!~" becomes fopNotLikeXo and "NOT IN (" becomes fopNotInXo.
TToken TFilterLexer::FinishOperator(Byte code) {
  SkipSpaces();
  TToken token{code, Variant(AnsiString()), true};
  if (code == NotToken) {
    const TToken negated = ReadToken();
    // NOT before anything but LIKE, IN or NULL gives fopNoneXo with IsOperator set. That pair
    // differs from the token for the end of the text, where IsOperator is false.
    token.Code = negated.Code == fopLikeXo     ? fopNotLikeXo
                 : negated.Code == fopInXo     ? fopNotInXo
                 : negated.Code == fopIsNullXo ? fopIsNotNullXo
                                               : fopNoneXo;
    return token;
  }
  if (code == fopInXo) {
    if (Current() != '(')
      Fail("'(' пропущена: "_a);
    // The opening parenthesis is consumed together with IN, so the next read starts at the first
    // list value. The closing one is left to the condition parsers.
    ++Pos;
  }
  return token;
}

// At the end of the text or at a parenthesis, returns fopNoneXo without moving Pos, so callers
// look at AtEnd or Current to learn which it was.
TToken TFilterLexer::ReadToken() {
  if (AtEnd())
    return TToken{fopNoneXo, Variant(AnsiString()), false};
  const AnsiChar c = Current();
  // A parenthesis is neither a value nor an operator.
  if (c == '(' || c == ')')
    return TToken{fopNoneXo, Variant(AnsiString()), false};
  // A leading quote skips the operator check, so 'AND' in quotes is a plain value.
  if (c != '\'') {
    TToken op = ReadOperatorToken();
    if (op.Code != fopNoneXo || op.IsOperator)
      return op;
  }
  TToken token;
  token.Value = ReadValueList();
  if (VarIsNull(token.Value))
    token.Code = fopNoneXo;
  else
    token.Code = VarIsArray(token.Value) ? fopInXo : fopValueXo;
  return token;
}

// Decides whether an unquoted value ends at p. Spaces may be part of it: "New York" is one value,
// while "New York AND x" ends before AND. An operator is looked for only after a space, so "a=b"
// is one value too.
bool TFilterLexer::ValueStopsAt(Integer p) {
  const AnsiChar c = CharAtPos(FText, p);
  if (c == '(' || c == ')' || (ListMode && c == ','))
    return true;
  if (c != ' ')
    return false;
  Integer q = p;
  while (CharAtPos(FText, q) == ' ')
    ++q;
  if (q > static_cast<Integer>(FText.size()))
    return false;
  // What follows the spaces: an operator (or a list) ends the value.
  TFilterLexer peek(FText, FKind);
  // A second lexer looks ahead so that this one's Pos stays put; it needs the same comma handling
  // to see the same tokens.
  peek.ListMode = ListMode;
  peek.Pos = q;
  const TToken token = peek.ReadToken();
  return IsOperatorToken(token.Code);
}

Variant TFilterLexer::ReadValue() {
  if (AtEnd())
    return Null();
  AnsiString value;
  if (Current() == '\'') {
    ++Pos;
    for (;;) {
      if (AtEnd())
        Fail("Отсутствует кавычка: "_a);
      const AnsiChar c = Current();
      ++Pos;
      if (c == '\'') {
        // A doubled quote inside quotes stands for one quote, so 'it''s' gives it's. A single one
        // closes the value.
        if (Current() != '\'')
          break;
        ++Pos;
      }
      value += c;
    }
    return Variant(value);
  }
  while (!AtEnd() && !ValueStopsAt(Pos)) {
    value += Current();
    ++Pos;
  }
  return Variant(value);
}

// Spaces around the commas of a list only separate its values: "'а', 'б'"
// holds two values, not a second one that starts with a space and a quote.
Variant TFilterLexer::ReadValueList() {
  // A single value is returned as itself and only two or more as an array, so "IN (5)" has a plain
  // operand. Null from ReadValue means the text has ended and stops the loop.
  std::vector<Variant> values{ReadValue()};
  while (ListMode && !VarIsNull(values.back()) && SkipSpacesBeforeComma()) {
    ++Pos;
    SkipSpaces();
    values.push_back(ReadValue());
  }
  return values.size() > 1 ? VarArrayOf(values) : values.front();
}

// An unquoted value already ends at its comma; after a quoted one, spaces
// may come before the comma.
bool TFilterLexer::SkipSpacesBeforeComma() {
  // Pos moves only when a comma is found. Otherwise the spaces stay in place for whatever reads
  // next.
  Integer p = Pos;
  while (CharAtPos(FText, p) == ' ')
    ++p;
  if (CharAtPos(FText, p) != ',')
    return false;
  Pos = p;
  return true;
}

// The operand converted to the value kind.
Variant ConvertOperand(const Variant& operand, TSTFilterValueKindXo kind) {
  auto convert = [kind](const Variant& value) -> Variant {
    if (VarIsNull(value))
      return value;
    const AnsiString text = VarToStr(value);
    if (kind == fvkNumberXo)
      return Variant(static_cast<double>(StrToFloat(text)));
    // NOW stays text instead of becoming a date, so that CompareWithOperand takes the current time
    // at each comparison, not the time of parsing.
    if (kind == fvkDateTimeXo)
      return AnsiUpperCase(text) == "NOW" ? Variant(text) : VarFromDateTime(StrToDateTime(text));
    return value;
  };
  if (!VarIsArray(operand))
    return convert(operand);
  // Lists are converted value by value, and Null entries stay Null.
  Variant result = operand;
  for (Integer i = VarArrayLowBound(operand, 1); i <= VarArrayHighBound(operand, 1); ++i)
    VarArrayPut(result, convert(VarArrayGet(operand, {i})), {i});
  return result;
}

// A bare value under a default operator 11-16, decorated with "%".
Variant DecorateDefault(const Variant& value, Integer defaultOperator) {
  if (VarIsArray(value) || defaultOperator < 11)
    return value;
  AnsiString text = VarToStr(value);
  // With "ab", operators 11 and 12 give "ab%", 13 and 14 give "%ab", 15 and 16 give "%ab%". This
  // step must come before the prefix is added, because it looks at the first character: a text
  // that already starts with "%" is left unchanged.
  if ((defaultOperator == 11 || defaultOperator == 12 || defaultOperator == 15 ||
       defaultOperator == 16) &&
      CharAtPos(text, 1) != '%')
    text += '%';
  if (defaultOperator >= 13 && CharAtPos(text, 1) != '%')
    text = "%" + text;
  return Variant(text);
}

// Values up to 10 are operator codes themselves. Above that, odd numbers mean LIKE and even ones
// NOT LIKE, so 15 is LIKE and 16 is NOT LIKE.
Byte MappedDefaultOperator(Integer defaultOperator) {
  if (defaultOperator <= 10)
    return static_cast<Byte>(defaultOperator);
  return defaultOperator % 2 == 1 ? fopLikeXo : fopNotLikeXo;
}

// The operator for a value typed without one. Text uses LIKE with no "%" added, so "abc" must
// match the whole field value, apart from letter case.
Byte BareValueOperator(const Variant& value, TSTFilterValueKindXo kind) {
  if (VarIsArray(value))
    return fopInXo;
  return kind == fvkTextXo ? fopLikeXo : fopEqualXo;
}

bool IsValueToken(const TToken& token) {
  return !token.IsOperator && (token.Code == fopValueXo || token.Code == fopInXo);
}

// Makes the whole text one LIKE pattern. ParseFilterExpression returns right after this call, so
// the operand skips conversion and stays text even in a number or date column.
void FallBack(TSTFilterExpressionXo& expression, const AnsiString& text) {
  const TSTFilterValueKindXo kind = expression.ValueKind;
  ResetFilterExpression(expression);
  expression.ValueKind = kind;
  expression.FirstOperator = fopLikeXo;
  expression.FirstOperand = Variant(text);
}

// The first condition; false when the text must fall back.
bool ParseFirstCondition(TFilterLexer& lexer, TSTFilterExpressionXo& expression,
                         Integer defaultOperator) {
  lexer.SkipSpaces();
  const TToken first = lexer.ReadToken();
  if (IsValueToken(first)) {
    // A bare list is a list, whatever the default for a single value.
    if (defaultOperator != 0 && !VarIsArray(first.Value)) {
      expression.FirstOperator = MappedDefaultOperator(defaultOperator);
      expression.FirstOperand = DecorateDefault(first.Value, defaultOperator);
    } else {
      expression.FirstOperator = BareValueOperator(first.Value, expression.ValueKind);
      expression.FirstOperand = first.Value;
    }
    return true;
  }
  // An expression cannot begin with AND or OR either.
  if (first.Code == fopNoneXo || first.Code == fopAndXo || first.Code == fopOrXo)
    lexer.Fail("Ошибка в выражении: "_a);
  const bool list = first.Code == fopInXo || first.Code == fopNotInXo;
  // Must precede the read of the operand, or with a decimal comma the list would come back as a
  // single value.
  if (list)
    lexer.ListMode = true;
  lexer.SkipSpaces();
  expression.FirstOperator = first.Code;
  const TToken operand = lexer.ReadToken();
  if (operand.IsOperator && operand.Code == fopIsNullXo) {
    // "= NULL" and "<> NULL" become the null tests, with no operand. Other operators before NULL,
    // as in "> NULL", make the caller fall back to a pattern.
    if (first.Code == fopEqualXo)
      expression.FirstOperator = fopIsNullXo;
    else if (first.Code == fopNotEqualXo)
      expression.FirstOperator = fopIsNotNullXo;
    else
      return false;
  } else if (!IsValueToken(operand)) {
    lexer.Fail("Пропущено выражение после оператора: "_a);
  } else {
    expression.FirstOperand = operand.Value;
  }
  if (list) {
    lexer.SkipSpaces();
    // A first list without its closing parenthesis also falls back to a pattern; the second
    // condition accepts a list without it.
    if (lexer.Current() != ')')
      return false;
    ++lexer.Pos;
  }
  lexer.ResetListMode();
  return true;
}

// The junction and the second condition; true when a second condition
// was read.
bool ParseSecondCondition(TFilterLexer& lexer, TSTFilterExpressionXo& expression,
                          const TToken& junction) {
  if (junction.Code != fopAndXo && junction.Code != fopOrXo)
    lexer.Fail("Пропущен AND или OR: "_a);
  // Stored before the second condition is known. For "x AND" the junction therefore stays set
  // while SecondOperator is fopNoneXo, and readers of the expression must check both.
  expression.Junction = junction.Code;
  lexer.SkipSpaces();
  const TToken third = lexer.ReadToken();
  if (third.Code == fopNoneXo && !third.IsOperator) {
    if (!lexer.AtEnd())
      lexer.Fail("Неверное выражение: "_a);
    return false;
  }
  if (IsValueToken(third)) {
    // The default operator applies to the first condition only; a bare second value gets the
    // operator that suits its kind.
    expression.SecondOperator = BareValueOperator(third.Value, expression.ValueKind);
    expression.SecondOperand = third.Value;
    return true;
  }
  const bool list = third.Code == fopInXo || third.Code == fopNotInXo;
  if (list)
    lexer.ListMode = true;
  lexer.SkipSpaces();
  const TToken fourth = lexer.ReadToken();
  expression.SecondOperator = third.Code;
  if (fourth.IsOperator && fourth.Code == fopIsNullXo) {
    if (third.Code == fopEqualXo)
      expression.SecondOperator = fopIsNullXo;
    else if (third.Code == fopNotEqualXo)
      expression.SecondOperator = fopIsNotNullXo;
    else
      lexer.Fail("Пропущено выражение перед Null: "_a);
  } else if (!IsValueToken(fourth)) {
    lexer.Fail("Пропущено выражение после оператора: "_a);
  } else {
    expression.SecondOperand = fourth.Value;
  }
  if (list) {
    lexer.SkipSpaces();
    if (lexer.Current() == ')')
      ++lexer.Pos;
  }
  lexer.ResetListMode();
  return true;
}

// SQL-style pattern: "%" any run of characters, "_" one character;
// letter case does not matter.
bool LikeMatches(const AnsiString& text, const AnsiString& pattern) {
  // Walks both strings once and remembers the last "%". On a mismatch that "%" takes one more
  // character and matching resumes behind it. For "abcbd" and "a%bd", the "%" first takes nothing,
  // fails at "c" against "d", then grows to "bc", after which "bd" fits.
  const AnsiString t = AnsiUpperCase(text);
  const AnsiString p = AnsiUpperCase(pattern);
  std::size_t ti = 0;
  std::size_t pi = 0;
  std::size_t starP = AnsiString::npos;
  std::size_t starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == '_' || p[pi] == t[ti])) {
      ++ti;
      ++pi;
    } else if (pi < p.size() && p[pi] == '%') {
      starP = pi++;
      starT = ti;
    } else if (starP != AnsiString::npos) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  // The text is used up, so what is left of the pattern may only be "%", each matching nothing:
  // "ab" fits "ab%".
  while (pi < p.size() && p[pi] == '%')
    ++pi;
  return pi == p.size();
}

// -1, 0 or 1: the field's value against one operand value.
Integer CompareWithOperand(const TField* field, const Variant& operand, TSTFilterValueKindXo kind) {
  // Numbers and dates are compared by exact difference, with no tolerance. Kinds other than these
  // two are compared as text.
  auto sign = [](double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
  if (kind == fvkNumberXo)
    return sign(field->AsFloat() - static_cast<double>(operand));
  if (kind == fvkDateTimeXo) {
    // An operand that is neither a date nor a double is the text NOW left by ConvertOperand.
    const double value = VarType(operand) == varDate || VarType(operand) == varDouble
                             ? static_cast<double>(operand)
                             : static_cast<double>(Now());
    return sign(field->AsDateTime() - value);
  }
  return LocaleCompareText(field->AsString(), VarToStr(operand));
}

bool ConditionMatches(Byte op, const Variant& operand, const TField* field,
                      TSTFilterValueKindXo kind) {
  // The null tests come first because the check below rejects null fields. As a result a null
  // field fails "<> 5" and NOT IN as well, as in SQL.
  if (op == fopIsNullXo)
    return field->IsNull();
  if (op == fopIsNotNullXo)
    return !field->IsNull();
  if (field->IsNull() || VarIsNull(operand))
    return false;
  switch (op) {
    case fopEqualXo:
      return CompareWithOperand(field, operand, kind) == 0;
    case fopNotEqualXo:
      return CompareWithOperand(field, operand, kind) != 0;
    case fopGreaterXo:
      return CompareWithOperand(field, operand, kind) > 0;
    case fopLessXo:
      return CompareWithOperand(field, operand, kind) < 0;
    case fopGreaterOrEqualXo:
      return CompareWithOperand(field, operand, kind) >= 0;
    case fopLessOrEqualXo:
      return CompareWithOperand(field, operand, kind) <= 0;
    case fopLikeXo:
      return LikeMatches(field->AsString(), VarToStr(operand));
    case fopNotLikeXo:
      return !LikeMatches(field->AsString(), VarToStr(operand));
    case fopInXo:
    case fopNotInXo: {
      bool found = false;
      if (VarIsArray(operand)) {
        for (Integer i = VarArrayLowBound(operand, 1); i <= VarArrayHighBound(operand, 1); ++i)
          found = found || CompareWithOperand(field, VarArrayGet(operand, {i}), kind) == 0;
      } else {
        found = CompareWithOperand(field, operand, kind) == 0;
      }
      return op == fopInXo ? found : !found;
    }
    default:
      // A code that is not a condition does not restrict anything.
      return true;
  }
}

AnsiString FilterValueText(const Variant& value) {
  const TVarType type = VarType(value);
  if (type == varDouble || type == varSingle || type == varCurrency)
    return FloatToStr(static_cast<Extended>(static_cast<double>(value)));
  if (type == varDate)
    return "'" + DateTimeToStr(static_cast<double>(value)) + "'";
  return "'" + VarToStr(value) + "'";
}

}  // namespace

AnsiString FilterOperatorDisplayText(Byte op) {
  return op <= fopValueXo ? AnsiString(DisplayTexts[op]) : AnsiString();
}

AnsiString FilterOperatorWord(Byte op) {
  return op <= fopValueXo ? AnsiString(FilterWords[op]) : AnsiString();
}

// Types not listed here get fvkUnknownXo, and GridFilterText leaves out columns of that kind.
TSTFilterValueKindXo FilterValueKindOfType(TFieldType type) {
  switch (type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftFixedWideChar:
    case ftWideMemo:
    case ftOraInterval:
      return fvkTextXo;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return fvkNumberXo;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return fvkDateTimeXo;
    case ftBoolean:
      return fvkBooleanXo;
    default:
      return fvkUnknownXo;
  }
}

// ValueKind is not touched: ParseFilterExpression resets first and then reads the kind from the
// same expression.
void ResetFilterExpression(TSTFilterExpressionXo& expression) {
  expression.FirstOperator = fopNoneXo;
  expression.FirstOperand = Null();
  expression.Junction = fopNoneXo;
  expression.SecondOperator = fopNoneXo;
  expression.SecondOperand = Null();
}

// Positions count from 1. Returning '\0' outside the text lets the scanning loops and the look at
// Pos + 1 do without bounds checks of their own.
AnsiChar CharAtPos(const AnsiString& text, Integer position) {
  if (position < 1 || position > static_cast<Integer>(text.size()))
    return '\0';
  return text[static_cast<std::size_t>(position) - 1];
}

// Returns true only when a second condition was read; false also covers empty text, a single
// condition and the fallback pattern. The expression is reset before parsing, so after an
// exception its former conditions are gone.
bool ParseFilterExpression(const AnsiString& text, TSTFilterExpressionXo& expression,
                           Integer defaultOperator) {
  ResetFilterExpression(expression);
  const AnsiString trimmed = Trim(text);
  if (trimmed.empty())
    return false;
  TFilterLexer lexer(trimmed, expression.ValueKind);
  if (!ParseFirstCondition(lexer, expression, defaultOperator)) {
    FallBack(expression, trimmed);
    return false;
  }
  lexer.SkipSpaces();
  bool second = false;
  const TToken junction = lexer.ReadToken();
  if (junction.Code == fopNoneXo && !junction.IsOperator) {
    // A "(" makes the whole text one pattern; anything else there wants
    // AND or OR.
    if (lexer.Current() == '(') {
      FallBack(expression, trimmed);
      return false;
    }
    if (!lexer.AtEnd())
      lexer.Fail("Пропущен AND или OR: "_a);
  } else {
    second = ParseSecondCondition(lexer, expression, junction);
  }
  // Operators from "=" to NOT IN have their operand converted; null tests and an unused second
  // condition get Null.
  auto converted = [&](Byte op, const Variant& operand) {
    return op >= fopEqualXo && op <= fopNotInXo ? ConvertOperand(operand, expression.ValueKind)
                                                : Null();
  };
  expression.FirstOperand = converted(expression.FirstOperator, expression.FirstOperand);
  expression.SecondOperand = converted(expression.SecondOperator, expression.SecondOperand);
  return second;
}

// The result starts with a space, which GridFilterText relies on when it puts a condition right
// after AND or OR. IN is spelled out: Qty with 1 and 2 gives " ([Qty] = 1 OR [Qty] = 2)".
AnsiString FormatFilterCondition(Byte op, const Variant& operand, const AnsiString& fieldName,
                                 bool useLike) {
  const AnsiString field = "[" + fieldName + "]";
  if (op == fopInXo || op == fopNotInXo) {
    AnsiString text = op == fopInXo ? " (" : " NOT (";
    std::vector<Variant> values;
    if (VarIsArray(operand)) {
      for (Integer i = VarArrayLowBound(operand, 1); i <= VarArrayHighBound(operand, 1); ++i)
        values.push_back(VarArrayGet(operand, {i}));
    } else {
      values.push_back(operand);
    }
    for (std::size_t i = 0; i < values.size(); ++i)
      text += (i > 0 ? " OR " : "") + field + " = " + FilterValueText(values[i]);
    return text + ")";
  }
  if (op == fopLikeXo || op == fopNotLikeXo) {
    const AnsiString value = FilterValueText(operand);
    // Without useLike the pattern goes behind "=" or "<>" with its "%" kept, as in " [Name] =
    // 'ab%'".
    if (!useLike)
      return " " + field + (op == fopLikeXo ? " = " : " <> ") + value;
    const AnsiString like = " " + field + " Like " + value;
    return op == fopLikeXo ? like : " Not (" + like + ")";
  }
  AnsiString text = " " + field + " " + FilterOperatorWord(op);
  if (op != fopIsNullXo && op != fopIsNotNullXo)
    text += " " + FilterValueText(operand);
  return text;
}

bool FilterExpressionMatches(const TSTFilterExpressionXo& expression, const TField* field) {
  if (expression.FirstOperator == fopNoneXo)
    return true;
  const bool first = ConditionMatches(expression.FirstOperator, expression.FirstOperand, field,
                                      expression.ValueKind);
  // A junction without a second condition counts as a single condition.
  if (expression.Junction == fopNoneXo || expression.SecondOperator == fopNoneXo)
    return first;
  const bool second = ConditionMatches(expression.SecondOperator, expression.SecondOperand, field,
                                       expression.ValueKind);
  return expression.Junction == fopOrXo ? first || second : first && second;
}

namespace {

// The filter's DataField; else the field's Origin when asked for; else the
// lookup field's keys or the column's field.
AnsiString FilterFieldName(const TColumnXo* column, bool useOrigin) {
  // Reads column->Field() without a null check when useOrigin is set; GridFilterText has already
  // skipped columns without a field.
  const TSTColumnFilterXo* filter = column->STFilter();
  if (filter->DataField().empty() && useOrigin && !column->Field()->Origin().empty())
    return column->Field()->Origin();
  return filter->GetDataFieldName();
}

}  // namespace

// Joins the conditions of the columns with AND. Returns an empty string when there is no dataset
// or no column has a usable condition.
AnsiString GridFilterText(TCustomDBGridXo* grid, const TFormatFilterConditionXo& formatCondition,
                          bool useLike, bool useOrigin) {
  AnsiString text;
  if (!grid->DataSource() || !grid->DataSource()->DataSet())
    return text;
  const TDBGridColumnsXo& columns = *grid->Columns();
  for (Integer i = 0; i < columns.Count(); ++i) {
    const TColumnXo* column = columns[i];
    const TSTFilterExpressionXo& expression = column->STFilter()->Expression;
    if (expression.ValueKind == fvkUnknownXo || !column->Field() ||
        expression.FirstOperator == fopNoneXo || column->FieldName().empty())
      continue;
    const AnsiString fieldName = FilterFieldName(column, useOrigin);
    AnsiString condition =
        formatCondition(expression.FirstOperator, expression.FirstOperand, fieldName, useLike);
    // "x AND" parses to a junction without a second condition: nothing to join.
    if (expression.Junction != fopNoneXo && expression.SecondOperator != fopNoneXo) {
      condition +=
          " " + FilterOperatorWord(expression.Junction) +
          formatCondition(expression.SecondOperator, expression.SecondOperand, fieldName, useLike);
      // The columns are joined with AND, which binds tighter than OR, so an OR pair needs
      // parentheses to stay one condition.
      if (expression.Junction == fopOrXo)
        condition = "(" + condition + ")";
    }
    if (!condition.empty())
      text += condition + " AND ";
  }
  // Cuts the four characters "AND " after the last condition; the space before them stays.
  if (!text.empty())
    text.erase(text.size() - 4);
  return text;
}
