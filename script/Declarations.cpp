/*
 * Turns source text into script items and values. mvParseDeclaration reads the heading, fetches
 * the result type from the end of the text, then has ReadParameters add one child per parameter;
 * defaults go through ReadDefault, which hands literals to mvParseConstant. Type names are looked
 * up in the script at parse time, so a type has to be registered before a declaration that uses
 * it, or it counts as a class. One parser position is shared by all these steps, and each
 * look-ahead that fails puts it back.
 */
#include "script/Declarations.h"

#include <limits>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "script/Script.h"
#include "script/Tokenizer.h"

void mvParseConstant(const AnsiString& text, Variant& value) {
  if (text.empty()) {
    value = Null();
    return;
  }
  if (text[0] == '\'') {
    // Only the outer quotes go; a lone quote gives an empty text.
    value = text.size() >= 2 ? text.substr(1, text.size() - 2) : AnsiString();
    return;
  }
  Int64 integer;
  if (TryStrToInt64(text, integer)) {
    // With a 32-bit Integer, 2147483647 stays an Integer and 2147483648 becomes a 64-bit value.
    if (integer >= std::numeric_limits<Integer>::min() &&
        integer <= std::numeric_limits<Integer>::max())
      value = static_cast<Integer>(integer);
    else
      value = static_cast<long long>(integer);
    return;
  }
  // StrToFloat expects the separator of the current format settings, while a literal has a point:
  // where that is a comma, "1.5" must become "1,5" first.
  AnsiString number = text;
  const std::size_t point = number.find('.');
  if (point != AnsiString::npos)
    number[point] = FormatSettings.DecimalSeparator;
  value = StrToFloat(number);
}

TmvVarType mvGetTypeCode(const AnsiString& typeName, TmvScript* script) {
  const TmvCustomVariable* item = script ? script->Find(typeName) : nullptr;
  return item ? item->VarTyp : fvtClass;
}

bool mvIsDescendant(const AnsiString& ancestorName, const AnsiString& className,
                    const TmvScript* script) {
  if (!script || !script->FindClass(ancestorName))
    return false;
  // The limit ends the walk even if the ancestor links form a circle; at most 64 classes are
  // compared, className included.
  Integer levels = 0;
  for (const TmvClassVariable* c = script->FindClass(className); c && levels < 64;
       c = c->Ancestor(), ++levels)
    if (AnsiSameText(c->Name, ancestorName))
      return true;
  return false;
}

namespace {

// The default of a parameter group: a number, a text, a negative number, or
// the value of a visible item (Null when there is none).
Variant ReadDefault(TmvParser& parser, TmvScript* script) {
  AnsiString literal = parser.GetNumber();
  if (literal.empty())
    literal = parser.GetString();
  if (literal.empty()) {
    // The minus is consumed before it is known whether a number follows. For "-5" the literal
    // becomes "-5"; otherwise the position goes back so that a name can be read from the same
    // place.
    const Integer position = parser.Position();
    parser.SkipSpaces();
    if (parser.GetPunctuation() == "-") {
      const AnsiString number = parser.GetNumber();
      if (!number.empty())
        literal = "-" + number;
    }
    if (literal.empty())
      parser.SetPosition(position);
  }
  Variant value;
  if (!literal.empty()) {
    mvParseConstant(literal, value);
    return value;
  }
  // The item's value is taken now, so later changes to it do not reach the default. An unknown
  // name gives Null, which ReadParameters treats as no default at all.
  const TmvCustomVariable* item = script ? script->Find(parser.GetWord()) : nullptr;
  return item ? const_cast<TmvCustomVariable*>(item)->GetValue() : Null();
}

AnsiString NextPunctuation(TmvParser& parser) {
  parser.SkipSpaces();
  return parser.GetPunctuation();
}

// The groups "[var|const] a, b: Type [= default]" up to the closing ")".
void ReadParameters(TmvParser& parser, TmvScript* script, TmvCustomVariable& result) {
  for (;;) {
    // Reset for each group: in "var a, b: Integer; c: String" a and b are passed by reference, c
    // is not.
    bool byRef = false;
    std::vector<AnsiString> names;
    AnsiString separator;
    for (;;) {
      const AnsiString word = parser.GetWord();
      if (AnsiSameText(word, "var"))
        byRef = true;
      else if (!AnsiSameText(word, "const") && !word.empty())
        names.push_back(word);
      // No separator stands between the keyword and the first name, so reading one here would be
      // out of step.
      if (AnsiSameText(word, "var") || AnsiSameText(word, "const"))
        continue;
      separator = NextPunctuation(parser);
      if (separator != ",")
        break;
    }
    if (separator != ":")
      return;  // ")" or the end: a trailing name list without a type is dropped
    const AnsiString typeName = parser.GetWord();
    Variant defaultValue = Null();
    // Without "=" the punctuation just read is the ";" or ")" that the end of the loop has to see,
    // so it is given back.
    const Integer position = parser.Position();
    if (NextPunctuation(parser) == "=")
      defaultValue = ReadDefault(parser, script);
    else
      parser.SetPosition(position);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // "a, b: Integer = 5" leaves a required and makes b optional with the default 5.
      const bool last = i + 1 == names.size();
      auto parameter =
          std::make_unique<TmvParamItem>(names[i], byRef, last && !VarIsNull(defaultValue),
                                         typeName, mvGetTypeCode(typeName, script));
      if (last)
        parameter->DefaultValue = defaultValue;
      result.Add(std::move(parameter));
    }
    if (NextPunctuation(parser) != ";")
      return;
  }
}

}  // namespace

std::unique_ptr<TmvCustomVariable> mvParseDeclaration(const AnsiString& text, TmvScript* script) {
  TmvParser parser;
  if (script && script->HighCharIdents)
    parser.AddHighIdentChars();
  parser.SetText(text);
  AnsiString word = parser.GetWord();
  bool macro = false;
  // The prefix is joined to the keyword: "macrofunction" sets the flag and leaves "function".
  if (AnsiSameText(word.substr(0, 5), "macro")) {
    macro = true;
    word = word.substr(5);
  }
  const bool function = AnsiSameText(word, "function");
  const AnsiString name = parser.GetWord();
  AnsiString resultType;
  // The last colon is the one before the result type, since those of the parameters come earlier.
  const std::size_t colon = text.rfind(':');
  if (function && colon != AnsiString::npos) {
    const Integer position = parser.Position();
    // The colon's index counts from 0 and parser positions from 1, so adding 2 lands just behind
    // it. The old position is restored afterwards, because the parameters are still unread.
    parser.SetPosition(static_cast<Integer>(colon) + 2);
    resultType = parser.GetWord();
    parser.SetPosition(position);
  }
  auto result =
      std::make_unique<TmvCustomVariable>(name, resultType, mvGetTypeCode(resultType, script));
  result->MacroArgs = macro;
  if (NextPunctuation(parser) == "(")
    ReadParameters(parser, script, *result);
  return result;
}
