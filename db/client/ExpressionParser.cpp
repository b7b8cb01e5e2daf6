/*
 * Turns the filter text of a data set into a tested condition in three stages. A recursive-descent
 * reader, one token ahead of the grammar, builds a tree whose nodes get their data type, scope and
 * height as they are made. TFilterExpr then flattens the tree into an array of compiled nodes that
 * refer to each other by index, with the root at index 0. TExpressionParser walks that array from
 * index 0 for the current record, keeping resolved fields and converted constants between records
 * but field values only within one evaluation. Reading and compiling run inside the constructors,
 * so a malformed text is reported there as an EDatabaseError.
 */
#include "db/client/ExpressionParser.h"

#include <algorithm>
#include <cmath>

#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

namespace {

using enum TCANOperator;

// Deeper nesting than this is refused before the recursion of reading,
// compiling or evaluating could exhaust the stack.
constexpr Integer MaxExpressionDepth = 1000;

// Being noreturn lets functions with a result end in this call without a return statement.
[[noreturn]] void ExprError(const AnsiString& message) {
  throw EDatabaseError(message);
}

[[noreturn]] void ExprErrorFmt(const AnsiString& format, const AnsiString& arg) {
  throw EDatabaseError(Format(format, {arg}));
}

const char* const SExprIncorrect = "Incorrectly formed filter expression";
const char* const SExprTypeMis = "Type mismatch in expression";
const char* const SExprExpected = "Expression expected but %s found";

// ftGuid counts as text here, so a constant set against such a field is compiled as a string.
bool IsStringType(TFieldType t) {
  return t == ftString || t == ftFixedChar || t == ftWideString || t == ftGuid;
}
bool IsNumericType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency ||
         t == ftBCD || t == ftAutoInc || t == ftLargeint || t == ftFMTBcd;
}
bool IsTemporalType(TFieldType t) {
  return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}
bool IsBinaryType(TFieldType t) {
  return t == ftBytes || t == ftBlob || t == ftMemo || t == ftGraphic || t == ftFmtMemo ||
         t == ftParadoxOle || t == ftDBaseOle || t == ftTypedBinary || t == ftOraBlob ||
         t == ftOraClob;
}
// Relies on the comparison operators standing together in the enumeration from coEQ to coLE; an
// operator inserted between them would be taken for a comparison.
bool IsComparison(TCANOperator op) {
  return op >= coEQ && op <= coLE;
}
bool IsNullValue(const Variant& v) {
  return VarIsNull(v) || VarIsEmpty(v);
}

// Gives the operator that keeps the meaning when the operands change places: 5 < F becomes F > 5.
// Equality and inequality read the same both ways and come back unchanged.
TCANOperator Mirrored(TCANOperator op) {
  switch (op) {
    case coGT:
      return coLT;
    case coLT:
      return coGT;
    case coGE:
      return coLE;
    case coLE:
      return coGE;
    default:
      return op;
  }
}

// COUNT(*) is not a name in the text but the spelling ParseFunction stores for the star form, so
// that it can be told from COUNT with an argument.
bool IsAggregateName(const AnsiString& name) {
  return name == "SUM" || name == "MIN" || name == "MAX" || name == "AVG" || name == "COUNT" ||
         name == "COUNT(*)";
}

// Expects the name in upper case. A match alone does not make a function: ParsePrimary also asks
// for a following parenthesis, so a field called DATE can still be used.
bool IsFunctionName(const AnsiString& name) {
  static const char* const names[] = {"UPPER",     "LOWER",  "SUBSTRING", "TRIM", "TRIMLEFT",
                                      "TRIMRIGHT", "YEAR",   "MONTH",     "DAY",  "HOUR",
                                      "MINUTE",    "SECOND", "GETDATE",   "DATE", "TIME",
                                      "SUM",       "MIN",    "MAX",       "AVG",  "COUNT"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Codes from 128 up count as letters so that names in national alphabets read as one word. The
// unsigned parameter matters, because std::isalpha is undefined for negative values.
bool IsLetter(unsigned char c) {
  return std::isalpha(c) || c == '_' || c >= 128;
}
// Dots and square brackets continue a word, so a qualified name such as T.[F] comes out as a
// single symbol.
bool IsWordChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || c == '[' || c == ']' || c >= 128;
}
// Code 128 also passes IsLetter, which is why NextToken asks both tests before it starts a symbol.
bool IsInvalidChar(unsigned char c) {
  return (c >= 33 && c <= 38) || c == 46 || c == 58 || c == 59 || c == 63 || c == 64 ||
         (c >= 92 && c <= 94) || c == 96 || (c >= 123 && c <= 128);
}

}  // namespace

// Gives the code that PutConstant stores beside a constant and that EvaluateConstant later
// switches on, so the two must change together. Several types share a code, as ftFloat and
// ftCurrency do, and a type that is not set keeps 0 from the value initialisation. The table is
// built once, on the first call.
const TFieldMap& DataSetFieldMap() {
  static const TFieldMap map = [] {
    TFieldMap m{};
    auto set = [&m](TFieldType t, Byte code) { m[static_cast<size_t>(t)] = code; };
    for (TFieldType t : {ftString, ftFixedChar, ftWideString})
      set(t, 1);
    set(ftSmallint, 2);
    set(ftInteger, 3);
    set(ftAutoInc, 3);
    set(ftWord, 4);
    set(ftBoolean, 5);
    set(ftFloat, 6);
    set(ftCurrency, 6);
    set(ftBCD, 8);
    set(ftDate, 9);
    set(ftTime, 10);
    set(ftDateTime, 11);
    set(ftBytes, 12);
    set(ftVarBytes, 13);
    // Goes by enumeration order: whatever stands between ftBlob and ftTypedBinary gets the same
    // code.
    for (auto t = static_cast<Integer>(ftBlob); t <= static_cast<Integer>(ftTypedBinary); ++t)
      set(static_cast<TFieldType>(t), 15);
    set(ftLargeint, 25);
    set(ftADT, 26);
    set(ftArray, 27);
    set(ftGuid, 35);
    return m;
  }();
  return map;
}

// --- Reading ----------------------------------------------------------------------------------

enum class TTokenKind { tkEnd, tkString, tkNumber, tkName, tkSymbol, tkOperator };

// The tokenizer and recursive-descent reader of one filter text.
class TExprParser::TReader {
 public:
  // FText is a reference to the owner's copy, so the owner's text must be set before a reader is
  // made and must outlive it.
  TReader(TExprParser& owner, TFilterExpr& filter)
      : FOwner(owner),
        FFilter(filter),
        FText(owner.FText),
        FDecimal(FormatSettings.DecimalSeparator) {}

  // Reads the whole text once and checks the root. The result must be Boolean: a lone Boolean
  // field passes, while a sum such as A + 1 is refused.
  TExprNode* Read() {
    NextToken();
    TExprNode* root = ParseExpression();
    // The grammar stops at the first token it cannot use, so a leftover token shows here. In A = 1
    // B the relation ends after 1 and B is still waiting.
    if (FToken != TTokenKind::tkEnd)
      ExprError("Filter expression incorrectly terminated");
    if (root->FScope == TExprScope::esAggregate)
      ExprError("Aggregate expressions not allowed in filters");
    if (root->FDataType != ftBoolean)
      ExprError(SExprIncorrect);
    return root;
  }

 private:
  // --- Tokens
  void SkipBlanks() {
    // A zero character is deliberately not a blank, because NextToken takes it as the end of the
    // text.
    while (FPos < FText.size() && FText[FPos] >= 1 && FText[FPos] <= 32)
      ++FPos;
  }

  // A slash without a star is left alone for ReadOperator, which reads it as division. An unclosed
  // comment is reported through its first character.
  void SkipComment() {
    if (FPos + 1 < FText.size() && FText[FPos] == '/' && FText[FPos + 1] == '*') {
      size_t end = FText.find("*/", FPos + 2);
      if (end == AnsiString::npos)
        ExprErrorFmt("Invalid filter expression character: '%s'", AnsiString(1, FText[FPos]));
      FPos = end + 2;
      SkipBlanks();
    }
  }

  // Settles whether a minus is an operator or a sign. In A -1 the symbol before it ends an
  // operand, so it subtracts; in A = -1 the operator before it does not, so it belongs to the
  // number.
  bool PreviousEndsOperand() const {
    return FToken == TTokenKind::tkSymbol || FToken == TTokenKind::tkName ||
           FToken == TTokenKind::tkString || FToken == TTokenKind::tkNumber ||
           (FToken == TTokenKind::tkOperator && FTokenText == ")");
  }

  // Replaces the current token by the next one. The grammar methods rely on FToken being the first
  // token not yet used, both when they start and when they return.
  void NextToken() {
    // Has to be taken before FToken is overwritten below, since it asks about the token just left
    // behind.
    bool afterOperand = FRead > 0 && PreviousEndsOperand();
    ++FRead;
    SkipBlanks();
    SkipComment();
    FTokenText.clear();
    if (FPos >= FText.size() || FText[FPos] == '\0') {
      FToken = TTokenKind::tkEnd;
      return;
    }
    auto c = static_cast<unsigned char>(FText[FPos]);
    if (c == '\'')
      return ReadString();
    // A minus starts a number only where an operand may begin and only with a digit or the decimal
    // separator right behind it; otherwise it goes on to ReadOperator.
    if (std::isdigit(c) || (c == '-' && !afterOperand && FPos + 1 < FText.size() &&
                            (std::isdigit(static_cast<unsigned char>(FText[FPos + 1])) ||
                             FText[FPos + 1] == FDecimal)))
      return ReadNumber();
    if (c == '[')
      return ReadBracketedName();
    if (IsLetter(c) && !IsInvalidChar(c))
      return ReadSymbol();
    if (IsInvalidChar(c))
      ExprErrorFmt("Invalid filter expression character: '%s'", AnsiString(1, FText[FPos]));
    ReadOperator();
  }

  // Whether the quote at Pos (inside a string) is a character of the string:
  // another quote follows later and the first token after it is a plain word.
  bool QuoteBelongsToString(size_t pos) const {
    // With no further quote in the text, this one must be the closing quote.
    if (FText.find('\'', pos + 1) == AnsiString::npos)
      return false;
    size_t p = pos + 1;
    // Closing parentheses are passed over as well as blanks, so that in ('a') AND the word
    // examined is AND.
    while (p < FText.size() && (static_cast<unsigned char>(FText[p]) <= 32 || FText[p] == ')'))
      ++p;
    if (p >= FText.size() || !IsLetter(static_cast<unsigned char>(FText[p])))
      return false;
    size_t start = p;
    while (p < FText.size() && IsWordChar(static_cast<unsigned char>(FText[p])) && FText[p] != '.')
      ++p;
    // A word followed by a dot is a qualified field name and not a piece of text, so the quote
    // closes the string.
    if (p < FText.size() && FText[p] == '.')
      return false;
    AnsiString word = UpperCase(FText.substr(start, p - start));
    // Words that may follow a finished string. Finding one of them means that the quote was the
    // closing one.
    static const char* const keywords[] = {"AND",    "OR",   "LIKE",      "IS",     "NULL",
                                           "SELECT", "FROM", "WHERE",     "HAVING", "UNION",
                                           "PLAN",   "ASC",  "ASCENDING", "DESC",   "DESCENDING"};
    if (std::find(std::begin(keywords), std::end(keywords), word) != std::end(keywords))
      return false;
    // These words are common in plain text and count as keywords only in pairs: GROUP BY, ORDER BY
    // and FOR UPDATE. In 'gift'for you' the word after FOR is YOU, so the quote stays in the
    // string.
    if (word == "GROUP" || word == "ORDER" || word == "FOR") {
      size_t q = p;
      while (q < FText.size() && static_cast<unsigned char>(FText[q]) <= 32)
        ++q;
      size_t w = q;
      while (q < FText.size() && IsWordChar(static_cast<unsigned char>(FText[q])))
        ++q;
      AnsiString next = UpperCase(FText.substr(w, q - w));
      if (next == (word == "FOR" ? "UPDATE" : "BY"))
        return false;
    }
    // For Name = 'O'Neil' the quote after O gets here: another quote follows, and NEIL is neither
    // a keyword nor qualified. The string read is therefore O'Neil.
    return true;
  }

  // Enters with FPos on the opening quote and leaves it just past the closing one. A quote inside
  // the text is kept if it is doubled or if QuoteBelongsToString claims it.
  void ReadString() {
    ++FPos;
    AnsiString value;
    for (;;) {
      if (FPos >= FText.size())
        ExprError("Unterminated string constant");
      char c = FText[FPos++];
      if (c == '\'') {
        // A doubled quote stands for one: the second is skipped here and the first is appended
        // below, so 'It''s' gives It's.
        if (FPos < FText.size() && FText[FPos] == '\'') {
          ++FPos;
        } else if (!QuoteBelongsToString(FPos - 1)) {
          break;
        }
      }
      // Characters beyond the 512th are read but dropped, so the scan still finds the closing
      // quote of an overlong string.
      if (value.size() < 512)
        value += c;
    }
    FToken = TTokenKind::tkString;
    FTokenText = value;
  }

  void ReadNumber() {
    // The first character is taken without a test because it may be the minus that NextToken
    // accepted.
    size_t start = FPos++;
    // Only gathers characters that can occur in a number, without checking their order; StrToFloat
    // in ParsePrimary does the conversion.
    while (FPos < FText.size()) {
      char c = FText[FPos];
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != 'E' &&
          c != 'e' && c != FDecimal)
        break;
      ++FPos;
    }
    // With a decimal comma, the list 1, 2 would give the token "1," here. A comma at the end,
    // before a blank or the end of the text, is handed back as the list separator, while 1,2
    // without a blank remains one number.
    if (FDecimal == ',' && FText[FPos - 1] == ',' &&
        (FPos >= FText.size() || static_cast<unsigned char>(FText[FPos]) <= 32))
      --FPos;
    FToken = TTokenKind::tkNumber;
    FTokenText = FText.substr(start, FPos - start);
  }

  // Takes everything up to the first closing bracket, blanks included. The separate token kind
  // keeps such a name out of the keyword and function tests, so [NULL] or [AND] is a field.
  void ReadBracketedName() {
    size_t end = FText.find(']', FPos + 1);
    if (end == AnsiString::npos)
      ExprError("Unterminated field name");
    FToken = TTokenKind::tkName;
    FTokenText = FText.substr(FPos + 1, end - FPos - 1);
    FPos = end + 1;
  }

  // LIKE and IN become operator tokens in upper case, as IsOperator compares exactly. Other
  // keywords such as AND and NULL stay symbols and are recognised by IsKeyword only where the
  // grammar asks for them.
  void ReadSymbol() {
    size_t start = FPos;
    while (FPos < FText.size() && IsWordChar(static_cast<unsigned char>(FText[FPos])))
      ++FPos;
    FToken = TTokenKind::tkSymbol;
    FTokenText = FText.substr(start, FPos - start);
    AnsiString upper = UpperCase(FTokenText);
    if (upper == "LIKE" || upper == "IN") {
      FToken = TTokenKind::tkOperator;
      FTokenText = upper;
    } else if (upper == "IS") {
      ReadIs();
    }
  }

  // Reads straight from the text without touching the current token, and gives an empty string
  // when no word follows.
  AnsiString NextWord() {
    SkipBlanks();
    size_t start = FPos;
    while (FPos < FText.size() && IsWordChar(static_cast<unsigned char>(FText[FPos])))
      ++FPos;
    return UpperCase(FText.substr(start, FPos - start));
  }

  // Folds the words after IS into one operator token, so the grammar sees IS NULL or IS NOT NULL
  // as a single postfix operator. Any other continuation leaves the word empty and is refused.
  void ReadIs() {
    AnsiString word = NextWord();
    if (word == "NOT")
      word = NextWord() == "NULL" ? "IS NOT NULL" : "";
    else
      word = word == "NULL" ? "IS NULL" : "";
    if (word.empty())
      ExprError("Invalid use of keyword");
    FToken = TTokenKind::tkOperator;
    FTokenText = word;
  }

  void ReadOperator() {
    // The longer operators are tried first; otherwise >= would come out as > followed by =.
    static const char* const twoChar[] = {"<>", ">=", "<="};
    for (const char* op : twoChar)
      if (FText.compare(FPos, 2, op) == 0) {
        FToken = TTokenKind::tkOperator;
        FTokenText = op;
        FPos += 2;
        return;
      }
    char c = FText[FPos];
    if (AnsiString("=><+-*/,()").find(c) == AnsiString::npos)
      ExprErrorFmt("Invalid filter expression character: '%s'", AnsiString(1, c));
    FToken = TTokenKind::tkOperator;
    FTokenText = AnsiString(1, c);
    ++FPos;
  }

  // The kind is checked too, so a string constant holding "=" is not mistaken for the operator.
  bool IsOperator(const char* text) const {
    return FToken == TTokenKind::tkOperator && FTokenText == text;
  }
  bool IsKeyword(const char* word) const {
    return FToken == TTokenKind::tkSymbol && UpperCase(FTokenText) == word;
  }
  AnsiString TokenName() const { return FToken == TTokenKind::tkEnd ? "nothing" : FTokenText; }

  // --- Grammar
  struct TDepthGuard {
    // Counts the nested calls of ParseExpression, through which parentheses, function arguments
    // and IN items pass. If the limit throws here the destructor does not run and the count stays
    // raised, which does not matter because the reading is given up.
    explicit TDepthGuard(Integer& depth) : FDepth(depth) {
      if (++FDepth > MaxExpressionDepth)
        ExprError(SExprIncorrect);
    }
    ~TDepthGuard() { --FDepth; }
    Integer& FDepth;
  };

  // The lowest level of precedence. Below it come AND, NOT, one relation, sums, products and
  // primaries, each level calling the next tighter one. The loops make chains lean left: A OR B OR
  // C becomes (A OR B) OR C.
  TExprNode* ParseExpression() {
    TDepthGuard guard(FDepth);
    TExprNode* node = ParseConjunction();
    while (IsKeyword("OR")) {
      NextToken();
      node = MakeLogic(coOR, node, ParseConjunction());
    }
    return node;
  }

  TExprNode* ParseConjunction() {
    TExprNode* node = ParseNegation();
    while (IsKeyword("AND")) {
      NextToken();
      node = MakeLogic(coAND, node, ParseNegation());
    }
    return node;
  }

  // NOT covers one relation only, so NOT A = 1 AND B = 2 means (NOT A = 1) AND B = 2.
  TExprNode* ParseNegation() {
    if (IsKeyword("NOT")) {
      NextToken();
      return MakeLogic(coNOT, ParseRelation(), nullptr);
    }
    return ParseRelation();
  }

  // Takes at most one relation and does not loop. In A = B = C the second equals sign is left over
  // and is refused by the caller.
  TExprNode* ParseRelation() {
    TExprNode* left = ParseSum();
    static const std::pair<const char*, TCANOperator> comparisons[] = {
        {"=", coEQ},  {"<>", coNE}, {">", coGT},     {"<", coLT},
        {">=", coGE}, {"<=", coLE}, {"LIKE", coLIKE}};
    for (auto [text, op] : comparisons)
      if (IsOperator(text)) {
        NextToken();
        return MakeComparison(op, left, ParseSum());
      }
    if (IsOperator("IS NULL") || IsOperator("IS NOT NULL")) {
      TCANOperator op = IsOperator("IS NULL") ? coISBLANK : coNOTBLANK;
      NextToken();
      return MakeOperator(op, left, nullptr, ftBoolean);
    }
    if (IsOperator("IN")) {
      NextToken();
      return ParseInList(left);
    }
    return left;
  }

  // The items go into FArgs of the IN node and its right operand stays null; PutNode depends on
  // this to compile them as a list. An item may be a whole expression, not just a constant.
  TExprNode* ParseInList(TExprNode* left) {
    if (!IsOperator("("))
      ExprErrorFmt("'(' expected but %s found", TokenName());
    NextToken();
    if (IsOperator(")"))
      ExprError("IN predicate list may not be empty");
    TExprNode* node = MakeOperator(coIN, left, nullptr, ftBoolean);
    for (;;) {
      TExprNode* item = ParseExpression();
      CheckBinaryOperand(item);
      // Passing the type on makes a text item compile as a date or time instead of a string, so
      // that it can be compared with the left side.
      if (IsTemporalType(left->FDataType))
        item->FDataType = left->FDataType;
      node->FArgs.push_back(item);
      Grow(node, item);
      if (FToken == TTokenKind::tkEnd)
        ExprErrorFmt("')' expected but %s found", TokenName());
      if (IsOperator(")"))
        break;
      if (!IsOperator(","))
        ExprErrorFmt("')' or ',' expected but %s found", TokenName());
      NextToken();
    }
    NextToken();
    CheckBinaryOperand(left);
    // The scope of the list follows the tested value alone; the scopes of the items are not
    // combined into it.
    node->FScope = left->FScope;
    return node;
  }

  // Leaning left matters for subtraction: 10 - 4 - 3 becomes (10 - 4) - 3 and gives 3.
  TExprNode* ParseSum() {
    TExprNode* node = ParseProduct();
    while (IsOperator("+") || IsOperator("-")) {
      TCANOperator op = IsOperator("+") ? coADD : coSUB;
      NextToken();
      node = MakeArithmetic(op, node, ParseProduct());
    }
    return node;
  }

  TExprNode* ParseProduct() {
    TExprNode* node = ParsePrimary();
    while (IsOperator("*") || IsOperator("/")) {
      TCANOperator op = IsOperator("*") ? coMUL : coDIV;
      NextToken();
      node = MakeArithmetic(op, node, ParsePrimary());
    }
    return node;
  }

  // Looks past the current token without consuming anything, as FPos already stands just behind
  // it.
  bool NextCharIsOpenBracket() const {
    size_t p = FPos;
    while (p < FText.size() && static_cast<unsigned char>(FText[p]) <= 32)
      ++p;
    return p < FText.size() && FText[p] == '(';
  }

  // The order of the tests carries meaning. A function name is tried first, then the keywords
  // NULL, TRUE and FALSE, and only what remains is looked up as a field.
  TExprNode* ParsePrimary() {
    if (FToken == TTokenKind::tkSymbol && IsFunctionName(UpperCase(FTokenText)) &&
        NextCharIsOpenBracket())
      return ParseFunction();
    if (IsKeyword("NULL"))
      return Take(MakeConstant(Null(), ftUnknown));
    if (IsKeyword("TRUE") || IsKeyword("FALSE"))
      return Take(MakeConstant(Variant(IsKeyword("TRUE")), ftBoolean));
    if (FToken == TTokenKind::tkSymbol || FToken == TTokenKind::tkName)
      return Take(MakeField(FTokenText));
    if (FToken == TTokenKind::tkString)
      return Take(MakeConstant(Variant(FTokenText), ftString));
    // A number starts out as ftFloat whatever its form; MakeComparison may later give it the type
    // of the field it is compared with.
    if (FToken == TTokenKind::tkNumber)
      return Take(MakeConstant(Variant(static_cast<Double>(StrToFloat(FTokenText))), ftFloat));
    if (IsOperator("(")) {
      NextToken();
      TExprNode* node = ParseExpression();
      if (!IsOperator(")"))
        ExprErrorFmt("')' expected but %s found", TokenName());
      NextToken();
      return node;
    }
    ExprErrorFmt(SExprExpected, TokenName());
  }

  // The node passed in has been built from the current token by the time this runs, so the token
  // may now be replaced.
  TExprNode* Take(TExprNode* node) {
    NextToken();
    return node;
  }

  // Entered only when an opening parenthesis is known to follow the name, so both can be skipped
  // without a check. The name is kept in FData in upper case.
  TExprNode* ParseFunction() {
    AnsiString name = UpperCase(FTokenText);
    NextToken();  // the name
    NextToken();  // "("
    TExprNode* node =
        FFilter.NewNode(TExprNodeKind::enFunc, coFUNC, Variant(name), nullptr, nullptr);
    // The star form has no arguments; its changed name is what lets TypeFunction accept the empty
    // list.
    if (name == "COUNT" && IsOperator("*")) {
      NextToken();
      node->FData = Variant(AnsiString("COUNT(*)"));
    } else if (!IsOperator(")")) {
      for (;;) {
        TExprNode* arg = ParseExpression();
        node->FArgs.push_back(arg);
        Grow(node, arg);
        if (!IsOperator(","))
          break;
        NextToken();
      }
    }
    if (!IsOperator(")"))
      ExprErrorFmt("')' expected but %s found", TokenName());
    NextToken();
    // Typing comes last because it depends on the arguments and on the final name.
    TypeFunction(node);
    return node;
  }

  // --- Node building and typing
  void Grow(TExprNode* node, const TExprNode* child) {
    node->FHeight = std::max(node->FHeight, child->FHeight + 1);
    if (node->FHeight > MaxExpressionDepth)
      ExprError(SExprIncorrect);
  }

  // The right operand is null for NOT, the blank tests and IN, and the scope then comes from the
  // left one.
  TExprNode* MakeOperator(TCANOperator op, TExprNode* left, TExprNode* right, TFieldType type) {
    TExprNode* node = FFilter.NewNode(TExprNodeKind::enOperator, op, Variant(), left, right);
    node->FDataType = type;
    Grow(node, left);
    if (right)
      Grow(node, right);
    node->FScope = right ? CombinedScope(left, right) : left->FScope;
    return node;
  }

  TExprNode* MakeConstant(const Variant& value, TFieldType type) {
    TExprNode* node = FFilter.NewNode(TExprNodeKind::enConst, coCONST, value, nullptr, nullptr);
    node->FDataType = type;
    node->FScope = TExprScope::esConst;
    return node;
  }

  // Only stored and internally calculated fields may be used. The name is kept and resolved again
  // at evaluation, while type and size are copied now for typing and for converting constants.
  TExprNode* MakeField(const AnsiString& name) {
    TField* field = FOwner.FDataSet->FindField(name);
    if (!field)
      ExprErrorFmt("Field '%s' not found", name);
    if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc)
      ExprErrorFmt("Field '%s' cannot be used in a filter expression", name);
    TExprNode* node =
        FFilter.NewNode(TExprNodeKind::enField, coFIELD, Variant(name), nullptr, nullptr);
    node->FDataType = field->DataType();
    node->FDataSize = field->Size();
    node->FScope = TExprScope::esRecord;
    return node;
  }

  // A constant adapts to the other side, so only two constants stay constant. An aggregate
  // combined with a record value is refused: SUM(A) > 5 is aggregate, but SUM(A) > B has no single
  // answer.
  static TExprScope CombinedScope(const TExprNode* a, const TExprNode* b) {
    auto mix = [](TExprScope x, TExprScope y) {
      return x == TExprScope::esAggregate && y == TExprScope::esRecord;
    };
    if (mix(a->FScope, b->FScope) || mix(b->FScope, a->FScope))
      ExprError("Operation cannot mix aggregate value with record-varying value");
    if (a->FScope == TExprScope::esConst && b->FScope == TExprScope::esConst)
      return TExprScope::esConst;
    if (a->FScope == TExprScope::esAggregate || b->FScope == TExprScope::esAggregate)
      return TExprScope::esAggregate;
    return TExprScope::esRecord;
  }

  static void CheckBinaryOperand(const TExprNode* node) {
    if (IsBinaryType(node->FDataType))
      ExprError(SExprTypeMis);
  }

  TExprNode* MakeLogic(TCANOperator op, TExprNode* left, TExprNode* right) {
    return MakeOperator(op, left, right, ftBoolean);
  }

  // Settles the operand types before the node is made. A constant opposite a field takes the
  // field's type and size, so the 5 in Qty = 5, read as ftFloat, is compiled as ftSmallint if Qty
  // has that type.
  TExprNode* MakeComparison(TCANOperator op, TExprNode* left, TExprNode* right) {
    auto takeFieldType = [](TExprNode* field, TExprNode* constant) {
      if (field->FKind == TExprNodeKind::enField && constant->FKind == TExprNodeKind::enConst) {
        constant->FDataType = field->FDataType;
        constant->FDataSize = field->FDataSize;
      }
    };
    takeFieldType(left, right);
    takeFieldType(right, left);
    // Covers text opposite a date or time that is not a plain field, as in GETDATE() > 'text'; the
    // string is then converted as a date.
    if (IsTemporalType(left->FDataType) && IsStringType(right->FDataType))
      right->FDataType = left->FDataType;
    else if (IsTemporalType(right->FDataType) && IsStringType(left->FDataType))
      left->FDataType = right->FDataType;
    // LIKE may search a blob or memo field. The constant has just taken the field's binary type
    // above and must go back to ftString, or ConvertConstant would refuse it.
    if (op == coLIKE && left->FKind == TExprNodeKind::enField &&
        right->FKind == TExprNodeKind::enConst && IsBinaryType(left->FDataType) &&
        left->FDataType != ftBytes) {
      right->FDataType = ftString;
    } else {
      CheckBinaryOperand(left);
      CheckBinaryOperand(right);
    }
    return MakeOperator(op, left, right, ftBoolean);
  }

  // Finds the result type from the operand types. NULL belongs to none of the type groups, so
  // arithmetic with a literal NULL is refused as a mismatch.
  TExprNode* MakeArithmetic(TCANOperator op, TExprNode* left, TExprNode* right) {
    TFieldType l = left->FDataType, r = right->FDataType, type = ftUnknown;
    if (IsNumericType(l) && IsNumericType(r)) {
      type = ftFloat;
    } else if (IsStringType(l) && IsStringType(r) && op == coADD) {
      type = ftString;
    } else if (IsTemporalType(l) && IsNumericType(r) && (op == coADD || op == coSUB)) {
      // Adding a number to a date may bring in a part of a day: a date plus 0.5 falls at noon,
      // hence ftDateTime. Subtraction keeps the type of the left side.
      type = op == coADD ? ftDateTime : l;
    } else if (IsTemporalType(l) && IsTemporalType(r) && op == coSUB) {
      // The difference of two moments is a number of days, with the time as its fraction.
      type = ftFloat;
    } else if (IsStringType(l) && IsTemporalType(r) && op == coSUB) {
      // Retyping the left side makes a text constant compile as a date, so that the subtraction
      // works on two dates.
      left->FDataType = r;
      type = ftFloat;
    } else if (IsStringType(l) && left->FKind == TExprNodeKind::enConst && IsNumericType(r)) {
      // Limited to constants, because the conversion from text to date happens when the constant
      // is compiled.
      left->FDataType = ftDateTime;
      type = ftDateTime;
    } else {
      ExprError(SExprTypeMis);
    }
    return MakeOperator(op, left, right, type);
  }

  static void TypeFunction(TExprNode* node) {
    AnsiString name = VarToStr(node->FData);
    // Also guards the uses of the first argument further down, which do not test for an empty list
    // again.
    if (node->FArgs.empty() && name != "GETDATE" && name != "COUNT(*)")
      ExprError(SExprTypeMis);
    TFieldType firstType = node->FArgs.empty() ? ftUnknown : node->FArgs[0]->FDataType;
    if (IsAggregateName(name)) {
      node->FScope = TExprScope::esAggregate;
      node->FDataType = name == "SUM" || name == "AVG"   ? ftFloat
                        : name == "MIN" || name == "MAX" ? firstType
                                                         : ftInteger;
      return;
    }
    if (name == "GETDATE") {
      node->FScope = TExprScope::esConst;
      node->FDataType = ftDateTime;
      return;
    }
    // Only the first argument decides the scope, so UPPER('a') is constant while UPPER(Name)
    // varies with the record.
    node->FScope = node->FArgs[0]->FScope;
    if (name == "YEAR" || name == "MONTH" || name == "DAY" || name == "HOUR" || name == "MINUTE" ||
        name == "SECOND")
      node->FDataType = ftInteger;
    else if (name == "DATE")
      node->FDataType = ftDate;
    else if (name == "TIME")
      node->FDataType = ftTime;
    else
      node->FDataType = ftString;
  }

  TExprParser& FOwner;
  TFilterExpr& FFilter;
  const AnsiString& FText;
  char FDecimal;
  size_t FPos = 0;
  Integer FRead = 0;
  Integer FDepth = 0;
  TTokenKind FToken = TTokenKind::tkEnd;
  AnsiString FTokenText;
};

// Does the whole work: FFilter has to exist before the reader, which takes its nodes from it. The
// reader is gone afterwards, but the tree stays with FFilter.
TExprParser::TExprParser(TDataSet* dataSet, const AnsiString& text, TFilterOptions options,
                         const TFieldMap& fieldMap)
    : FDataSet(dataSet),
      FText(text),
      FOptions(options),
      FFilter(std::make_unique<TFilterExpr>(options, fieldMap)) {
  TReader reader(*this, *FFilter);
  FFilter->Compile(reader.Read());
}

TExprParser::~TExprParser() = default;

// --- Compiling --------------------------------------------------------------------------------

TFilterExpr::TFilterExpr(TFilterOptions options, const TFieldMap& fieldMap)
    : FOptions(options), FFieldMap(fieldMap) {}

// FNodes owns the nodes and the tree links them by plain pointers. These stay valid while FNodes
// grows, because only the owning pointers move and not the nodes.
TExprNode* TFilterExpr::NewNode(TExprNodeKind kind, TCANOperator op, const Variant& data,
                                TExprNode* left, TExprNode* right) {
  auto node = std::make_unique<TExprNode>();
  node->FKind = kind;
  node->FOperator = op;
  node->FData = data;
  node->FLeft = left;
  node->FRight = right;
  FNodes.push_back(std::move(node));
  return FNodes.back().get();
}

// PutNode appends a node before its operands, so the root lands at index 0, where the evaluation
// starts. It counts as standing under logic because its value is the condition itself.
void TFilterExpr::Compile(TExprNode* root) {
  FCompiled.clear();
  PutNode(root, true);
}

// Returns an index because growth may move the compiled nodes, which makes a reference kept across
// another call invalid. Callers therefore write FCompiled[index].FLeft = PutNode(...), where the
// right side is evaluated first and the element is looked up only afterwards.
Integer TFilterExpr::Append(TCompiledNode node) {
  FCompiled.push_back(std::move(node));
  return static_cast<Integer>(FCompiled.size()) - 1;
}

namespace {

// A constant converted to the type its node took.
Variant ConvertConstant(const Variant& value, TFieldType type, Integer size) {
  // Null passes through whatever type the node took, so the conversions below need not deal with
  // it.
  if (IsNullValue(value))
    return Null();
  if (IsStringType(type))
    return Variant(AnsiString(VarToStr(value)).substr(0, 255));
  // Text is parsed as a date; any other value is converted as a number of days.
  auto dateTime = [&value] {
    return VarIsStr(value) ? StrToDateTime(VarToStr(value)) : VarToDateTime(value);
  };
  switch (type) {
    case ftSmallint:
    case ftWord: {
      Double d = static_cast<Double>(value);
      // Checked before the cast, which is undefined for a value out of range: 70000 against an
      // ftWord field exceeds 65535 and is refused.
      Double low = type == ftSmallint ? -32768 : 0, high = type == ftSmallint ? 32767 : 65535;
      if (d < low || d > high)
        ExprError("Constant out of range");
      return type == ftSmallint ? Variant(static_cast<SmallInt>(d)) : Variant(static_cast<Word>(d));
    }
    case ftInteger:
    case ftAutoInc:
      return Variant(static_cast<Integer>(value));
    case ftBoolean:
      return Variant(static_cast<bool>(value));
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd:
      return Variant(static_cast<Double>(value));
    // Rounds to the decimals of the field, but to no more than the four that Currency holds. With
    // size 2 the scale is 100, so 1.239 becomes 123.9, rounds to 124 and gives 1.24.
    case ftBCD: {
      Double scale = std::pow(10.0, std::min(size, 4));
      return Variant(Currency(std::round(static_cast<Double>(value) * scale) / scale));
    }
    // A date keeps the whole days and a time keeps the fraction: 2.75 gives 2 as ftDate and 0.75
    // as ftTime.
    case ftDate:
      return VarFromDateTime(std::trunc(dateTime()));
    case ftTime: {
      Double d = dateTime();
      return VarFromDateTime(d - std::trunc(d));
    }
    case ftDateTime:
    case ftTimeStamp:
      return VarFromDateTime(dateTime());
    case ftLargeint:
      return Variant(static_cast<long long>(static_cast<Double>(value)));
    default:
      ExprErrorFmt("Constant is not correct type %s", VarToStr(value));
  }
}

}  // namespace

Integer TFilterExpr::PutConstant(TExprNode* node) {
  TCompiledNode c;
  c.FClass = TNodeClass::ncConst;
  c.FOperator = coCONST;
  c.FValue = ConvertConstant(node->FData, node->FDataType, node->FDataSize);
  c.FValueType = node->FDataType == ftUnknown ? 1 : FFieldMap[static_cast<size_t>(node->FDataType)];
  // Null takes the text code whatever its type; EvaluateConstant tests for Null before it looks at
  // the code.
  if (VarIsNull(c.FValue))
    c.FValueType = 1;
  return Append(std::move(c));
}

// Chains the items: FLeft of an element is its item and FRight the next element. The links are
// needed because the nodes of an item lie between two elements. For A IN (1, 2) the operator is 0,
// A is 1, and the elements are 2 and 4 with their constants at 3 and 5. An empty list gives -1.
Integer TFilterExpr::PutList(const std::vector<TExprNode*>& items) {
  Integer first = -1, previous = -1;
  for (TExprNode* item : items) {
    TCompiledNode element;
    element.FClass = TNodeClass::ncListElem;
    element.FOperator = coLISTELEM;
    Integer index = Append(std::move(element));
    FCompiled[index].FLeft = PutNode(item, false);
    if (previous >= 0)
      FCompiled[previous].FRight = index;
    else
      first = index;
    previous = index;
  }
  return first;
}

// Field = / <> / LIKE a string constant, case-insensitive or as a prefix;
// -1 when the plain binary form serves.
Integer TFilterExpr::PutCompare(TExprNode* node) {
  TExprNode* constant = node->FRight;
  AnsiString text = VarToStr(constant->FData);
  // Leaves constants of other types, Null and the empty text to the plain form.
  if (!IsStringType(constant->FDataType) || VarIsNull(constant->FData) || text.empty())
    return -1;
  bool caseInsensitive = FOptions.Contains(TFilterOption::foCaseInsensitive);
  // A trailing star asks for a prefix comparison unless the option forbids it. A star alone is an
  // ordinary character, since nothing would be left to compare.
  bool partial = text.size() > 1 && text.back() == '*' &&
                 !FOptions.Contains(TFilterOption::foNoPartialCompare);
  if (!caseInsensitive && !partial)
    return -1;
  if (partial)
    text.pop_back();
  TCompiledNode c;
  c.FClass = TNodeClass::ncCompare;
  c.FOperator = node->FOperator;
  c.FCaseInsensitive = caseInsensitive;
  // For 'Sm*' the star has been removed and the length is 2; 0 means that the whole text is
  // compared.
  c.FPartialLength = partial ? static_cast<Integer>(text.size()) : 0;
  Integer index = Append(std::move(c));
  FCompiled[index].FLeft = PutNode(node->FLeft, false);
  // Built by hand and not by PutConstant, because the text may have lost its star while the tree
  // keeps the original.
  TCompiledNode value;
  value.FClass = TNodeClass::ncConst;
  value.FOperator = coCONST;
  value.FValueType = 1;
  value.FValue = Variant(text);
  FCompiled[index].FRight = Append(std::move(value));
  return index;
}

Integer TFilterExpr::PutNode(TExprNode* node, bool underLogic) {
  switch (node->FKind) {
    case TExprNodeKind::enField: {
      // A Boolean field standing as a condition of its own, as in Active AND A = 1, is compiled as
      // Active <> False. In Active = True it is an ordinary operand and stays a plain field.
      if (underLogic && node->FDataType == ftBoolean) {
        TCompiledNode c;
        c.FClass = TNodeClass::ncBinary;
        c.FOperator = coNE;
        Integer index = Append(std::move(c));
        TCompiledNode field;
        field.FClass = TNodeClass::ncField;
        field.FOperator = coFIELD;
        field.FName = VarToStr(node->FData);
        FCompiled[index].FLeft = Append(std::move(field));
        TCompiledNode falseValue;
        falseValue.FClass = TNodeClass::ncConst;
        falseValue.FOperator = coCONST;
        falseValue.FValueType = FFieldMap[static_cast<size_t>(ftBoolean)];
        falseValue.FValue = Variant(false);
        FCompiled[index].FRight = Append(std::move(falseValue));
        return index;
      }
      TCompiledNode c;
      c.FClass = TNodeClass::ncField;
      c.FOperator = coFIELD;
      c.FName = VarToStr(node->FData);
      return Append(std::move(c));
    }
    case TExprNodeKind::enConst:
      return PutConstant(node);
    case TExprNodeKind::enFunc: {
      TCompiledNode c;
      c.FClass = TNodeClass::ncFunc;
      c.FOperator = coFUNC;
      c.FName = VarToStr(node->FData);
      Integer index = Append(std::move(c));
      // Arguments hang on FRight as a list, which is where EvaluateFunction looks for them.
      FCompiled[index].FRight = PutList(node->FArgs);
      return index;
    }
    case TExprNodeKind::enOperator:
      break;
  }
  TCANOperator op = node->FOperator;
  // Passed down to the operands: only those of NOT, AND and OR are conditions themselves.
  bool logic = op == coNOT || op == coAND || op == coOR;
  if (op == coISBLANK || op == coNOTBLANK || op == coNOT) {
    TCompiledNode c;
    c.FClass = TNodeClass::ncUnary;
    c.FOperator = op;
    Integer index = Append(std::move(c));
    FCompiled[index].FLeft = PutNode(node->FLeft, logic);
    return index;
  }
  // Only comparisons turn round: LIKE keeps its pattern on the right.
  if (IsComparison(op) && node->FRight->FKind == TExprNodeKind::enField &&
      node->FLeft->FKind != TExprNodeKind::enField) {
    // Puts the field on the left, the form the tests below look for. The operator is also changed
    // in the tree, so the swapped operands and their operator stay in agreement.
    std::swap(node->FLeft, node->FRight);
    op = node->FOperator = Mirrored(op);
  }
  if ((op == coEQ || op == coNE || op == coLIKE) && node->FLeft->FKind == TExprNodeKind::enField &&
      node->FRight->FKind == TExprNodeKind::enConst) {
    // Equality with a literal NULL becomes a blank test: F = NULL turns into IS NULL and F <> NULL
    // into IS NOT NULL.
    if (VarIsNull(node->FRight->FData)) {
      if (op == coLIKE)
        ExprError("NULL only allowed with '=' and '<>'");
      TCompiledNode c;
      c.FClass = TNodeClass::ncUnary;
      c.FOperator = op == coEQ ? coISBLANK : coNOTBLANK;
      Integer index = Append(std::move(c));
      FCompiled[index].FLeft = PutNode(node->FLeft, false);
      return index;
    }
    Integer compare = PutCompare(node);
    if (compare >= 0)
      return compare;
  }
  TCompiledNode c;
  c.FClass = TNodeClass::ncBinary;
  c.FOperator = op;
  Integer index = Append(std::move(c));
  FCompiled[index].FLeft = PutNode(node->FLeft, logic);
  // The IN node has no right operand in the tree, so its items are taken from FArgs.
  FCompiled[index].FRight = op == coIN ? PutList(node->FArgs) : PutNode(node->FRight, logic);
  return index;
}

// --- Evaluating -------------------------------------------------------------------------------

TExpressionParser::TExpressionParser(TDataSet* dataSet, const AnsiString& text,
                                     TFilterOptions options, const TFieldMap& fieldMap,
                                     TDateFromText dateFromText, TLikeMatch likeMatch) try
    : TExprParser(dataSet, text, options, fieldMap),
      FDateFromText(std::move(dateFromText)),
      FLikeMatch(std::move(likeMatch)) {
  // RecordValue hands out references into FRecordValues, and a comparison holds the left one while
  // the right is read. Room for one value per field node means that adding a value never moves the
  // others; clearing keeps the capacity.
  const auto& nodes = FFilter->Nodes();
  FRecordValues.reserve(static_cast<std::size_t>(
      std::count_if(nodes.begin(), nodes.end(),
                    [](const TCompiledNode& node) { return node.FClass == TNodeClass::ncField; })));
} catch (Exception& e) {
  // The handler belongs to the whole constructor, so it also catches errors raised while the base
  // class reads and compiles the text. The same exception object goes on with the longer message.
  e.SetMessage("Can't parse Filter for: \r\n" + e.Message());
  throw;
}

// The values of the previous record are dropped first; without this the filter would judge a new
// record by old data. While FEvaluating is set, field values are taken through the cache.
bool TExpressionParser::RecordMatches() {
  FRecordValues.clear();
  TFlagSetter evaluating(FEvaluating);
  return EvaluateCondition(0);
}

// Gives the root's value as it is, without reducing it to a truth value.
Variant TExpressionParser::EvaluateExpression() {
  FRecordValues.clear();
  TFlagSetter evaluating(FEvaluating);
  return EvaluateNode(0);
}

// Forgets the field pointers, so that later evaluations look the fields up by name again. Both
// caches must go together, since FNodeFields holds pointers taken from FFieldCache. Constants
// stay, as they depend only on the compiled filter.
void TExpressionParser::ClearFieldCache() {
  FFieldCache.clear();
  FNodeFields.clear();
  FRecordValues.clear();
}

// Keeps one pointer per compiled node, so the lookup by name happens once for each node; nullptr
// marks a node not yet resolved.
TField* TExpressionParser::NodeField(const TCompiledNode& node, Integer index) {
  if (FNodeFields.size() <= static_cast<std::size_t>(index))
    FNodeFields.resize(FFilter->Nodes().size(), nullptr);
  TField*& field = FNodeFields[static_cast<std::size_t>(index)];
  if (!field)
    field = ResolveField(node.FName);
  return field;
}

Variant TExpressionParser::FieldValue(const TCompiledNode& node, Integer index) {
  TField* field = NodeField(node, index);
  // Outside an evaluation nothing has cleared the cache, so the field is read directly.
  if (FEvaluating)
    return RecordValue(field);
  return field->AsVariant();
}

// Values are found by field, so several nodes naming the same field share one read. The reference
// holds until FRecordValues is next cleared.
const Variant& TExpressionParser::RecordValue(TField* field) {
  for (const auto& [known, value] : FRecordValues)
    if (known == field)
      return value;
  // AsVariant gives Null for a null field; asking IsNull first would read the
  // record twice.
  FRecordValues.emplace_back(field, field->AsVariant());
  return FRecordValues.back().second;
}

// Converts a constant on first use and keeps it. The optional tells "not converted yet" from a
// constant that is Null. The vector gets its full size at once, so returned references are not
// moved by later calls.
const Variant& TExpressionParser::ConstantValue(const TCompiledNode& node, Integer index) {
  if (FConstants.size() <= static_cast<std::size_t>(index))
    FConstants.resize(FFilter->Nodes().size());
  std::optional<Variant>& constant = FConstants[static_cast<std::size_t>(index)];
  if (!constant)
    constant = EvaluateConstant(node);
  return *constant;
}

const AnsiString& TExpressionParser::ConstantText(const TCompiledNode& node, Integer index) {
  if (FConstantTexts.size() <= static_cast<std::size_t>(index))
    FConstantTexts.resize(FFilter->Nodes().size());
  std::optional<AnsiString>& text = FConstantTexts[static_cast<std::size_t>(index)];
  if (!text)
    text = VarToStr(ConstantValue(node, index));
  return *text;
}

// The key is in upper case, so different spellings of one name share an entry.
TField* TExpressionParser::ResolveField(const AnsiString& name) {
  AnsiString key = UpperCase(name);
  auto found = FFieldCache.find(key);
  if (found != FFieldCache.end())
    return found->second;
  TField* field = FDataSet->FieldByName(name);
  FFieldCache.emplace(key, field);
  return field;
}

// Switches on the codes that the field map gave when the constant was compiled; a code without a
// branch is refused. Null is answered first, because it carries the text code and would otherwise
// be turned into a string.
Variant TExpressionParser::EvaluateConstant(const TCompiledNode& node) {
  if (VarIsNull(node.FValue))
    return Null();
  switch (node.FValueType) {
    case 1:
      return Variant(VarToStr(node.FValue));
    case 2:
      return Variant(static_cast<SmallInt>(node.FValue));
    case 4:
      return Variant(static_cast<Word>(node.FValue));
    case 3:
      return Variant(static_cast<Integer>(node.FValue));
    case 5:
      return Variant(static_cast<bool>(node.FValue));
    case 6:
      return Variant(static_cast<Double>(node.FValue));
    case 8:
      return Variant(static_cast<Currency>(node.FValue));
    case 9:
    case 10:
    case 11:
      return VarFromDateTime(VarToDateTime(node.FValue));
    case 25:
      return node.FValue;
    default:
      ExprError(SExprIncorrect);
  }
}

Variant TExpressionParser::EvaluateNode(Integer index) {
  const TCompiledNode& node = FFilter->Nodes()[index];
  switch (node.FClass) {
    case TNodeClass::ncField:
      return FieldValue(node, index);
    case TNodeClass::ncConst:
      return ConstantValue(node, index);
    case TNodeClass::ncUnary: {
      Variant operand = EvaluateNode(node.FLeft);
      if (node.FOperator == coNOT)
        return Variant(!static_cast<bool>(operand));
      // Both blank tests in one: for a Null operand the left side is true, which gives true for IS
      // NULL and false for IS NOT NULL.
      return Variant(IsNullValue(operand) == (node.FOperator == coISBLANK));
    }
    case TNodeClass::ncBinary:
      return EvaluateBinary(node);
    case TNodeClass::ncCompare:
      return EvaluateCompare(node);
    case TNodeClass::ncFunc:
      return EvaluateFunction(node);
    case TNodeClass::ncListElem: {
      std::vector<Variant> values = EvaluateList(index);
      // A single item stands for itself, while several become an array.
      return values.size() == 1 ? values[0] : VarArrayOf(values);
    }
  }
  ExprError(SExprIncorrect);
}

// Follows the FRight links built by PutList until a negative index, so the -1 of an empty list
// gives no values.
std::vector<Variant> TExpressionParser::EvaluateList(Integer first) {
  std::vector<Variant> values;
  for (Integer i = first; i >= 0; i = FFilter->Nodes()[i].FRight)
    values.push_back(EvaluateNode(FFilter->Nodes()[i].FLeft));
  return values;
}

namespace {

// The comparison of two values with the Null rules of the language: = holds
// for two Nulls only, and a Null orders below every other value.
bool CompareValues(TCANOperator op, const Variant& a, const Variant& b) {
  bool aNull = IsNullValue(a), bNull = IsNullValue(b);
  Integer order;
  // Null never reaches VarCompareValue. With a Null and b 5 the order is -1, so < and <> hold and
  // > does not. A relation that is neither equal nor less counts as greater.
  if (aNull || bNull)
    order = aNull && bNull ? 0 : (aNull ? -1 : 1);
  else if (TVariantRelationship relation = VarCompareValue(a, b); relation == vrEqual)
    order = 0;
  else
    order = relation == vrLessThan ? -1 : 1;
  switch (op) {
    case coEQ:
      return order == 0;
    case coNE:
      return order != 0;
    case coGT:
      return order > 0;
    case coLT:
      return order < 0;
    case coGE:
      return order >= 0;
    case coLE:
      return order <= 0;
    default:
      ExprError(SExprIncorrect);
  }
}

}  // namespace

// The matcher is supplied from outside; without one a LIKE filter can be read but fails on
// evaluation.
bool TExpressionParser::Like(const Variant& value, const Variant& pattern) {
  if (!FLikeMatch)
    ExprError(SExprIncorrect);
  return FLikeMatch(VarToStr(value), VarToStr(pattern));
}

Variant TExpressionParser::EvaluateBinary(const TCompiledNode& node) {
  TCANOperator op = node.FOperator;
  if (op == coAND || op == coOR) {
    bool left = static_cast<bool>(EvaluateNode(node.FLeft));
    // Stops once the left side decides: true for OR, false for AND. The right side is then not
    // evaluated.
    if (left == (op == coOR))
      return Variant(left);
    return Variant(static_cast<bool>(EvaluateNode(node.FRight)));
  }
  Variant left = EvaluateNode(node.FLeft);
  if (op == coIN) {
    // Uses the Null rules of CompareValues, so a Null in the list matches a Null value.
    for (const Variant& item : EvaluateList(node.FRight))
      if (CompareValues(coEQ, left, item))
        return Variant(true);
    return Variant(false);
  }
  Variant right = EvaluateNode(node.FRight);
  switch (op) {
    case coADD:
      return left + right;
    case coSUB:
      return left - right;
    case coMUL:
      return left * right;
    case coDIV:
      return left / right;
    case coLIKE:
      return Variant(Like(left, right));
    default:
      return Variant(CompareValues(op, left, right));
  }
}

// The truth of a node as the filter takes it, without building a Variant for
// each logical step: AND, OR and NOT of conditions, comparisons of operands
// read in place, and LIKE; any other node through its value.
bool TExpressionParser::EvaluateCondition(Integer index) {
  const TCompiledNode& node = FFilter->Nodes()[index];
  if (node.FClass == TNodeClass::ncUnary && node.FOperator == coNOT)
    return !EvaluateCondition(node.FLeft);
  if (node.FClass != TNodeClass::ncBinary)
    return static_cast<bool>(EvaluateNode(index));
  if (node.FOperator == coAND)
    return EvaluateCondition(node.FLeft) && EvaluateCondition(node.FRight);
  if (node.FOperator == coOR)
    return EvaluateCondition(node.FLeft) || EvaluateCondition(node.FRight);
  if (node.FOperator == coLIKE)
    return LikeCondition(node);
  if (!IsComparison(node.FOperator))
    return static_cast<bool>(EvaluateNode(index));
  // Each side needs its own holder: the references may point into them, and a shared one would be
  // overwritten by the second operand before the comparison.
  Variant leftHolder, rightHolder;
  const Variant& left = Operand(node.FLeft, leftHolder);
  const Variant& right = Operand(node.FRight, rightHolder);
  return CompareValues(node.FOperator, left, right);
}

// A text field's characters are taken as text at once, and a constant
// pattern's text is kept: a record costs one copy of the field's text.
bool TExpressionParser::LikeCondition(const TCompiledNode& node) {
  if (!FLikeMatch)
    ExprError(SExprIncorrect);
  const TCompiledNode& left = FFilter->Nodes()[node.FLeft];
  const TCompiledNode& right = FFilter->Nodes()[node.FRight];
  // One holder is enough here, because the left value has been copied into text before the right
  // one is fetched.
  Variant holder;
  AnsiString text;
  TField* field = left.FClass == TNodeClass::ncField ? NodeField(left, node.FLeft) : nullptr;
  if (field && field->DataType() == ftString)
    text = field->AsString();
  else
    text = VarToStr(Operand(node.FLeft, holder));
  if (right.FClass == TNodeClass::ncConst)
    return FLikeMatch(text, ConstantText(right, node.FRight));
  return FLikeMatch(text, VarToStr(Operand(node.FRight, holder)));
}

// The value of an operand node: a field's value read once per record and a
// constant are referred to where they are kept; other nodes are evaluated
// into holder.
const Variant& TExpressionParser::Operand(Integer index, Variant& holder) {
  const TCompiledNode& node = FFilter->Nodes()[index];
  if (node.FClass == TNodeClass::ncConst)
    return ConstantValue(node, index);
  // Valid only during an evaluation, when the cache belongs to the current record; otherwise the
  // field is read into holder below.
  if (node.FClass == TNodeClass::ncField && FEvaluating)
    return RecordValue(NodeField(node, index));
  holder = EvaluateNode(index);
  return holder;
}

Variant TExpressionParser::EvaluateCompare(const TCompiledNode& node) {
  Variant left = EvaluateNode(node.FLeft);
  Variant right = EvaluateNode(node.FRight);
  bool leftNull = IsNullValue(left), rightNull = IsNullValue(right);
  // Two Nulls are equal and one Null differs from text. With a single Null, <> gives true, while =
  // and LIKE give false.
  if (leftNull || rightNull)
    return Variant((leftNull && rightNull) != (node.FOperator == coNE));
  AnsiString a = VarToStr(left), b = VarToStr(right);
  if (node.FCaseInsensitive) {
    a = AnsiUpperCase(a);
    b = AnsiUpperCase(b);
  }
  // Cuts both sides to the prefix: Smith against 'Sm*' compares Sm with Sm. A shorter value such
  // as S stays whole and does not match.
  if (node.FPartialLength > 0 && node.FOperator != coLIKE) {
    a = a.substr(0, node.FPartialLength);
    b = b.substr(0, node.FPartialLength);
  }
  if (node.FOperator == coLIKE)
    return Variant(Like(Variant(a), Variant(b)));
  // One expression for both operators: equal texts give true for = and false for <>.
  return Variant((a == b) == (node.FOperator == coEQ));
}

namespace {

bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// Accepts the range as numbers, SUBSTRING(F, 2, 3), or as one text, SUBSTRING(F, '2,3'). Positions
// count from 1, so both give "mit" for Smith. With a numeric start and no count, the rest of the
// text is taken.
AnsiString Substring(const std::vector<Variant>& args) {
  AnsiString text = VarToStr(args[0]);
  Integer from = 0, count = 0;
  auto isNumber = [](const Variant& v) {
    TVarType t = VarType(v);
    return t == varSmallint || t == varInteger || t == varDouble;
  };
  if (args.size() > 1 && isNumber(args[1])) {
    from = static_cast<Integer>(args[1]);
    count = args.size() > 2 ? static_cast<Integer>(args[2]) : Integer(text.size());
  } else {
    AnsiString spec = args.size() > 1 ? VarToStr(args[1]) : AnsiString();
    size_t comma = spec.find(',');
    if (comma == AnsiString::npos)
      ExprErrorFmt(SExprExpected, spec);
    from = StrToInt(Trim(spec.substr(0, comma)));
    count = StrToInt(Trim(spec.substr(comma + 1)));
  }
  // Tested before the cut, as a start beyond the text has no valid position. A count that is too
  // long needs no test, because substr stops at the end.
  if (from < 1 || count <= 0 || size_t(from) > text.size())
    return AnsiString();
  return text.substr(from - 1, count);
}

}  // namespace

Variant TExpressionParser::EvaluateFunction(const TCompiledNode& node) {
  AnsiString name = UpperCase(node.FName);
  // All arguments are evaluated before the function is chosen, so the branches below work on
  // values only.
  std::vector<Variant> args = EvaluateList(node.FRight);
  // A function of a Null value is Null, as in SQL (the first argument of the
  // two-argument DATE is its format).
  if (name != "GETDATE" && (name != "DATE" || args.size() == 1) && !args.empty() &&
      IsNullValue(args[0]))
    return Null();
  auto text = [&args] { return VarToStr(args.at(0)); };
  // Parts 0 to 2 come from the date and 3 to 5 from the time, each group filling p from its start.
  // MINUTE is part 4, so it is found at p[1]; the fourth place only receives the milliseconds.
  auto datePart = [&args](Integer part) {
    Word p[4];
    TDateTime value = VarToDateTime(args.at(0));
    if (part < 3)
      DecodeDate(value, p[0], p[1], p[2]);
    else
      DecodeTime(value, p[0], p[1], p[2], p[3]);
    return Variant(p[part % 3]);
  };
  if (name == "UPPER")
    return Variant(AnsiUpperCase(text()));
  if (name == "LOWER")
    return Variant(AnsiLowerCase(text()));
  if (name == "TRIM") {
    AnsiString s = text();
    size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b]))
      ++b;
    while (e > b && IsBlankOrControl(s[e - 1]))
      --e;
    return Variant(s.substr(b, e - b));
  }
  if (name == "TRIMLEFT")
    return Variant(TrimLeft(text()));
  if (name == "TRIMRIGHT")
    return Variant(TrimRight(text()));
  if (name == "SUBSTRING")
    return Variant(Substring(args));
  static const char* const parts[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
  for (Integer i = 0; i < 6; ++i)
    if (name == parts[i])
      return datePart(i);
  // Reads the clock on each evaluation, so the value can move on between two records of one pass.
  if (name == "GETDATE")
    return VarFromDateTime(Now());
  if (name == "DATE") {
    // With one argument the result is the whole number of days, without the time of day.
    if (args.size() == 1)
      return Variant(static_cast<Integer>(std::trunc(VarToDateTime(args[0]))));
    if (!FDateFromText)
      ExprError(SExprIncorrect);
    // The filter gives the format first and the text second, whereas the supplied converter takes
    // the text first.
    return VarFromDateTime(FDateFromText(VarToStr(args[1]), VarToStr(args[0])));
  }
  // The reader knows the aggregate names, but they have no branch here, so one that gets this far
  // ends in this error.
  ExprErrorFmt(SExprExpected, name);
}
