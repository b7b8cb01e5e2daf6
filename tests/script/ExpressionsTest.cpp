// Expressions of the four languages, parsed by their grammars and fed into
// the expression tree as the compiler feeds it: priorities, the value model
// of every operator, short-circuit evaluation, sets, typing and rewriting.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/runtime/SysUtils.h"
#include "script/Declarations.h"
#include "script/Expressions.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

// A designator that stands for one variable.
class TVariableDesignator : public TmvCustomVariable {
 public:
  // The base class gets copies of the variable's name and types, so typing an expression sees the
  // same VarTyp as the variable itself, while values go through the pointer.
  explicit TVariableDesignator(TmvCustomVariable* variable)
      : TmvCustomVariable(variable->Name, variable->TypeName, variable->VarTyp),
        FVariable(variable) {}
  Variant GetValue() override { return FVariable->GetValue(); }
  void SetValue(const Variant& value) override { FVariable->SetValue(value); }

 private:
  // Not owned: the variable belongs to TVariables::Items, so an expression may be evaluated only
  // while its TVariables lives.
  TmvCustomVariable* FVariable;
};

// Variables by name, and the reads of each.
struct TVariables {
  // Keyed by the name in upper case, so Feed finds a variable whatever case the script writes it
  // in.
  std::map<AnsiString, std::unique_ptr<TmvVariable>> Items;
  // Keyed by the name as the read handler receives it, not in upper case, unlike Items. Tests
  // clear it after compiling to count the reads of one evaluation.
  std::map<AnsiString, Integer> Reads;

  // Returns a pointer that stays valid while the entry does; adding the same name again destroys
  // the earlier variable and leaves designators bound to it dangling.
  TmvVariable* Add(const AnsiString& name, TmvVarType type, const Variant& value) {
    auto item = std::make_unique<TmvVariable>(name, AnsiString(), type);
    item->SetValue(value);
    // Captures this, so a TVariables must stay where it is once it has variables. The handler
    // counts the read and returns Null, yet the tests still expect the value stored above.
    item->OnGetVarValue = [this](const AnsiString& n, TmvVarType, const Variant&) {
      ++Reads[n];
      return Null();
    };
    // Taken before the move below, which empties item.
    TmvVariable* result = item.get();
    Items[AnsiUpperCase(name)] = std::move(item);
    return result;
  }
};

// Declared ahead because the three builders recurse into each other: Feed builds sets, a set
// builds an expression per element, and BuildExpression calls Feed.
void Feed(TmvExpression& expression, const TmvXMLItem* expr, TVariables& variables);

// Leaves the expression unfinalized; the caller finalizes it once all its items are in, BuildSet
// for an element and Compile for the whole text.
std::unique_ptr<TmvExpression> BuildExpression(const TmvXMLItem* expr, TVariables& variables) {
  auto expression = std::make_unique<TmvExpression>(nullptr);
  Feed(*expression, expr, variables);
  return expression;
}

// Elements and range markers go in as one flat sequence, so order carries the meaning: [1, 3..5,
// 9] becomes 1, 3, marker, 5, 9, and the marker joins the elements on either side of it.
std::unique_ptr<TmvSetExpression> BuildSet(const TmvXMLItem* set, TVariables& variables) {
  auto result = std::make_unique<TmvSetExpression>();
  for (Integer i = 0; i < set->Count(); ++i) {
    if (set->Items(i)->Name == "range") {
      result->AddRangeMarker();
    } else {
      auto element = BuildExpression(set->Items(i), variables);
      AnsiString errorPos;
      // Each element is a complete expression of its own, so it is finalized here, before the set
      // takes ownership; finalizing the outer expression comes later, in Compile.
      element->Finalize(errorPos);
      result->AddElement(std::move(element));
    }
  }
  return result;
}

// The children of an expr element in source order; a nested expr (the inside
// of brackets) is fed inline between its "(" and ")".
void Feed(TmvExpression& expression, const TmvXMLItem* expr, TVariables& variables) {
  for (Integer i = 0; i < expr->Count(); ++i) {
    const TmvXMLItem* item = expr->Items(i);
    // Set before the item is added, so that an error found by Finalize can name the place of the
    // operator concerned.
    expression.SourcePos = item->Prop("pos");
    if (item->Name == "op") {
      expression.AddOperator(item->Prop("text"));
    } else if (item->Name == "number" || item->Name == "string") {
      Variant value;
      // The text is the constant as the source spells it, quotes or hexadecimal prefix included;
      // the parser of constants decides the type of the value.
      mvParseConstant(item->Prop("text"), value);
      expression.AddConst(value);
    } else if (item->Name == "expr") {
      // The same expression is passed on, not a new one: the brackets around the nested items are
      // operators to it, and they alone group what lies between.
      Feed(expression, item, variables);
    } else if (item->Name == "set") {
      expression.AddSet(BuildSet(item, variables));
    } else if (item->Name == "dsgn") {
      // The name is the text of the designator's first child. A name that was not added makes at()
      // throw, so a misspelt variable fails the test instead of reading as empty.
      TmvVariable* variable = variables.Items.at(AnsiUpperCase(item->Items(0)->Prop("text"))).get();
      // The expression owns the designator but gets the variable as a bare pointer too; SingleItem
      // later returns that variable, not the wrapper.
      expression.AddDesignator(std::make_unique<TVariableDesignator>(variable), variable);
    }
  }
}

// "x := text" in the language, compiled into an expression.
struct TCompiled {
  std::unique_ptr<TmvExpression> Expression;
  // Where typing failed, as "line:column"; empty when the expression passed.
  AnsiString ErrorPos;
};

// Parses a whole program, because the grammars accept no bare expression, then builds only the
// right side of its assignment. The target x therefore needs no entry in variables. A syntax error
// throws; a typing error does not, and comes back in ErrorPos.
TCompiled Compile(const char* language, const AnsiString& text, TVariables& variables) {
  AnsiString program;
  // Made an AnsiString to compare the text; two const char pointers would compare as addresses.
  // BasicScript and JScript share the last branch, a plain assignment ended by a line break.
  if (AnsiString(language) == "PascalScript")
    program = "begin x := " + text + " end.";
  else if (AnsiString(language) == "C++Script")
    program = "{ x = " + text + "; }";
  else
    program = "x = " + text + "\r\n";
  TmvScript script;
  TmvILParser parser(&script);
  parser.UseLanguage(language);
  if (!parser.TextToIntermediate(program))
    throw Exception(text + ": " + script.LastError + " " + script.LastErrorPos);
  // Down the tree: the root's first item holds the statements, its first item is the assignment,
  // and item 1 of that is the right side. The tree belongs to the local parser, so the expression
  // must be built before this function returns.
  const TmvXMLItem* assign = parser.Intermediate()->Root()->Items(0)->Items(0);
  TCompiled result{BuildExpression(assign->Items(1), variables), AnsiString()};
  result.Expression->Finalize(result.ErrorPos);
  return result;
}

// For texts of constants only, as no variable is declared. The compiled expression is a temporary
// and is destroyed before variables.
Variant Evaluate(const char* language, const AnsiString& text) {
  TVariables variables;
  return Compile(language, text, variables).Expression->GetValue();
}

// The tests index this array and their texts arrays with the same i, so the order must match:
// Pascal, C++, Basic, then the C++ text again for JScript.
const char* const kLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};

struct ValueCase {
  const char* pascal;
  const char* cpp;  // also JScript
  const char* basic;
  // Checked apart from the value, since VarSameValue takes an Integer 3 and a Double 3 as the
  // same: "'1' + 2" must be a Double, though its row expects a plain 3.
  TVarType type;
  Variant expected;
};

TEST(Expressions, OperatorsBindByPriorityInEveryLanguage) {
  // Rows are chosen so that another grouping gives another result. 20 div 3 mod 4 is 6 mod 4 = 2,
  // but 20 div (3 mod 4) would be 6. The logical words work on bits with integers: 12 and 10 is 8,
  // or 1 makes 9; not 0 is -1.
  const ValueCase cases[] = {
      {"1 + 2 * 3", "1 + 2 * 3", "1 + 2 * 3", varInteger, 7},
      {"(1 + 2) * 3", "(1 + 2) * 3", "(1 + 2) * 3", varInteger, 9},
      {"2 - 3 - 4", "2 - 3 - 4", "2 - 3 - 4", varInteger, -5},
      {"-2 * 3 + 1", "-2 * 3 + 1", "-2 * 3 + 1", varInteger, -5},
      {"20 div 3 mod 4", "20 div 3 % 4", "20 \\ 3 mod 4", varInteger, 2},
      {"1 shl 4 shr 2", "1 << 4 >> 2", "(1 * 16) \\ 4", varInteger, 4},
      {"12 and 10 or 1", "12 && 10 || 1", "12 and 10 or 1", varInteger, 9},
      {"6 xor 3", "6 ^ 3", "6 xor 3", varInteger, 5},
      // Comparisons bind loosest: 1 = (0 or 1).
      {"1 = 0 or 1", "1 == 0 || 1", "1 = 0 or 1", varBoolean, true},
      {"not 0 = -1", "!0 == -1", "not 0 = -1", varBoolean, true},
      // (1 < (2 and 3)) < 4: False < 4 compares False as 0.
      {"1 < 2 and 3 < 4", "1 < 2 && 3 < 4", "1 < 2 and 3 < 4", varBoolean, true},
      {"3 >= 3", "3 >= 3", "3 >= 3", varBoolean, true},
      {"3 <= 2", "3 <= 2", "3 <= 2", varBoolean, false},
      {"3 <> 2", "3 != 2", "3 <> 2", varBoolean, true},
      {"$10 + 1", "0x10 + 1", "0x10 + 1", varInteger, 17},
      {"$FF - $f", "0xFF - 0xf", "&HFF - &hf", varInteger, 240},
  };
  for (const ValueCase& c : cases) {
    const char* texts[] = {c.pascal, c.cpp, c.basic, c.cpp};
    for (Integer i = 0; i < 4; ++i) {
      const Variant value = Evaluate(kLanguages[i], texts[i]);
      EXPECT_EQ(VarType(value), c.type) << kLanguages[i] << ": " << texts[i];
      EXPECT_TRUE(VarSameValue(value, c.expected))
          << kLanguages[i] << ": " << texts[i] << " = " << VarToStr(value);
    }
  }
}

TEST(Expressions, ValuesFollowTheVariantModel) {
  // Integer division cuts toward zero, so -7 div 2 is -3 and the remainder -1 keeps the sign of
  // the left operand. A sum past 2147483647 widens to Double instead of wrapping. Texts compare by
  // character code: 'B' comes before 'a'.
  const ValueCase cases[] = {
      {"7 / 2", "7 / 2", "7 / 2", varDouble, 3.5},
      {"7 div 2", "7 div 2", "7 \\ 2", varInteger, 3},
      {"-7 div 2", "-7 div 2", "-7 \\ 2", varInteger, -3},
      {"-7 mod 2", "-7 % 2", "-7 mod 2", varInteger, -1},
      {"2147483647 + 1", "2147483647 + 1", "2147483647 + 1", varDouble, 2147483648.0},
      {"'1' + 2", "\"1\" + 2", "\"1\" + 2", varDouble, 3},
      {"'a' + 'b'", "\"a\" + \"b\"", "\"a\" + \"b\"", varString, "ab"},
      {"'B' < 'a'", "\"B\" < \"a\"", "\"B\" < \"a\"", varBoolean, true},
      {"'Я' < 'а'", "\"Я\" < \"а\"", "\"Я\" < \"а\"", varBoolean, true},
      {"1.5 * 2", "1.5 * 2", "1.5 * 2", varDouble, 3.0},
      {"4 in [1, 3..5, 9]", "4 in [1, 3..5, 9]", "4 in [1, 3..5, 9]", varBoolean, true},
      {"9 in [1, 3..5, 9]", "9 in [1, 3..5, 9]", "9 in [1, 3..5, 9]", varBoolean, true},
      {"2 in [1, 3..5, 9]", "2 in [1, 3..5, 9]", "2 in [1, 3..5, 9]", varBoolean, false},
      {"'b' in ['a'..'c']", "\"b\" in [\"a\"..\"c\"]", "\"b\" in [\"a\"..\"c\"]", varBoolean, true},
  };
  for (const ValueCase& c : cases) {
    const char* texts[] = {c.pascal, c.cpp, c.basic, c.cpp};
    for (Integer i = 0; i < 4; ++i) {
      const AnsiString text = AnsiString(texts[i]);
      // The row with Cyrillic letters is replaced by _a literals, in the quotes of the language:
      // single for Pascal at index 0, double for the rest.
      const Variant value = Evaluate(
          kLanguages[i],
          text.find("Я") != AnsiString::npos ? (i == 0 ? "'Я' < 'а'"_a : "\"Я\" < \"а\""_a) : text);
      EXPECT_EQ(VarType(value), c.type) << kLanguages[i] << ": " << texts[i];
      EXPECT_TRUE(VarSameValue(value, c.expected))
          << kLanguages[i] << ": " << texts[i] << " = " << VarToStr(value);
    }
  }
}

// Values that scripts receive from the host (money, dates, arrays) combine
// by the same rules inside expressions.
TEST(Expressions, HostValuesCombineByTheVariantModel) {
  TVariables variables;
  variables.Add("c", fvtVariant, Currency(1.25));
  variables.Add("d", fvtVariant, VarFromDateTime(45000));
  variables.Add("e", fvtVariant, VarFromDateTime(44990));
  variables.Add("a", fvtVariant, VarArrayOf({1, 2}));
  variables.Add("n", fvtVariant, Null());
  // A text with a decimal comma, which arithmetic converts to 2.5, so t * 2 gives 5.
  variables.Add("t", fvtVariant, "2,5");
  struct Case {
    const char* text;
    TVarType type;
    Variant expected;
  };
  // The left operand's kind survives where it makes sense: money stays Currency, a date plus a
  // number stays a date, but the difference of two dates is a plain Double of days, 45000 - 44990
  // = 10. div rounds its operands first, halves to even: 7.5 becomes 8 and 8 div 2 is 4, while 2.5
  // becomes 2.
  const Case cases[] = {
      {"c * 2", varCurrency, Currency(2.5)},
      {"c + 0.5", varCurrency, Currency(1.75)},
      {"c / 5", varCurrency, Currency(0.25)},
      {"c > 1", varBoolean, true},
      {"d + 1", varDate, VarFromDateTime(45001)},
      {"d - e", varDouble, 10.0},
      {"d - 1", varDate, VarFromDateTime(44999)},
      {"d > e", varBoolean, true},
      {"t * 2", varDouble, 5.0},
      {"n * 2", varNull, Null()},
      {"2 in a", varBoolean, true},
      {"3 in a", varBoolean, false},
      {"7.5 div 2", varInteger, 4},
      {"2.5 div 1", varInteger, 2},
  };
  for (const Case& c : cases) {
    const Variant value = Compile("PascalScript", c.text, variables).Expression->GetValue();
    EXPECT_EQ(VarType(value), c.type) << c.text;
    EXPECT_TRUE(VarSameValue(value, c.expected)) << c.text << " = " << VarToStr(value);
  }
  // The variable is a Variant, so typing lets the sum through and the error comes only from
  // GetValue.
  EXPECT_THROW(Compile("PascalScript", "a + 1", variables).Expression->GetValue(),
               EVariantInvalidOpError);
}

// Integers and Doubles, the values of most script arithmetic, give exactly
// what the Variant operations give: the same type and value, or the same
// error.
TEST(Expressions, NumbersCombineExactlyAsTheVariantOperationsDo) {
  using Operation = Variant (*)(const Variant&, const Variant&);
  struct Operator {
    const char* text;
    Operation operation;
  };
  // Lambdas without captures, which convert to the plain function pointers of Operation. Each is
  // the reference its script operator is compared with.
  const Operator operators[] = {
      {"+", [](const Variant& a, const Variant& b) { return a + b; }},
      {"-", [](const Variant& a, const Variant& b) { return a - b; }},
      {"*", [](const Variant& a, const Variant& b) { return a * b; }},
      {"/", [](const Variant& a, const Variant& b) { return a / b; }},
      {"div", [](const Variant& a, const Variant& b) { return VarIntDiv(a, b); }},
      {"mod", [](const Variant& a, const Variant& b) { return a % b; }},
      {"<", [](const Variant& a, const Variant& b) { return Variant(a < b); }},
      {"<=", [](const Variant& a, const Variant& b) { return Variant(a <= b); }},
      {">", [](const Variant& a, const Variant& b) { return Variant(a > b); }},
      {">=", [](const Variant& a, const Variant& b) { return Variant(a >= b); }},
      {"=", [](const Variant& a, const Variant& b) { return Variant(a == b); }},
      {"<>", [](const Variant& a, const Variant& b) { return Variant(a != b); }},
  };
  // Chosen for the edges: both zeros for division, 2147483647 for Integer overflow, 1e308 for
  // Double overflow, halves for rounding, and a text and Null for operands that are not numbers.
  // All pairs under all 12 operators make 1452 cases.
  const Variant values[] = {0, 7, -7, 2147483647, 0.0, 2.5, -0.5, 3.0, 1e308, "2,5", Null()};
  // The result's type and text, or the error's class and message.
  const auto outcome = [](const std::function<Variant()>& compute) {
    try {
      const Variant value = compute();
      return VarTypeAsText(VarType(value)) + " " + VarToStr(value);
    } catch (const Exception& e) {
      return AnsiString(e.ClassName()) + ": " + e.Message();
    }
  };
  for (const Operator& op : operators) {
    for (const Variant& x : values) {
      for (const Variant& y : values) {
        TVariables variables;
        variables.Add("x", fvtVariant, x);
        variables.Add("y", fvtVariant, y);
        // Compiled outside outcome, so an expression that does not parse stops the test and is not
        // mistaken for an evaluation error.
        TCompiled compiled = Compile("PascalScript", AnsiString("x ") + op.text + " y", variables);
        const AnsiString expected = outcome([&] { return op.operation(x, y); });
        EXPECT_EQ(outcome([&] { return compiled.Expression->GetValue(); }), expected)
            << VarToStr(x) << " " << op.text << " " << VarToStr(y);
      }
    }
  }
}

TEST(Expressions, BasicConcatenationJoinsTextsButAddsNumbers) {
  EXPECT_TRUE(VarSameValue(Evaluate("BasicScript", "\"1\" & 2"), "12"));
  TVariables typed;
  // Typing accepts a text and a number under &, a pair that "s - 1" in the typing test is refused
  // for.
  EXPECT_EQ(Compile("BasicScript", "\"1\" & 2", typed).ErrorPos, "");
  EXPECT_TRUE(VarSameValue(Evaluate("BasicScript", "1 & 2"), 3));
  TVariables variables;
  variables.Add("n", fvtVariant, Null());
  // Null is not symmetrical here: on the right it joins as an empty text, on the left it makes the
  // whole result Null.
  EXPECT_TRUE(
      VarSameValue(Compile("BasicScript", "\"a\" & n", variables).Expression->GetValue(), "a"));
  EXPECT_TRUE(VarIsNull(Compile("BasicScript", "n & \"a\"", variables).Expression->GetValue()));
}

TEST(Expressions, RunTimeErrorsAreTheRuntimes) {
  // div and / raise different classes for a zero divisor: the integer error here, the
  // floating-point one below.
  EXPECT_THROW(Evaluate("PascalScript", "1 div 0"), EDivByZero);
  EXPECT_THROW(Evaluate("PascalScript", "1 / 0"), EZeroDivide);
  EXPECT_THROW(Evaluate("C++Script", "\"a\" + 2"), EVariantTypeCastError);
  TVariables variables;
  variables.Add("a", fvtVariant, VarArrayOf({1, 2}));
  // in binds looser than +, so a + 1 is computed first and adding to an array raises the error.
  EXPECT_THROW(Compile("PascalScript", "1 in a + 1", variables).Expression->GetValue(),
               EVariantInvalidOpError);
}

TEST(Expressions, NullFollowsThreeValuedLogic) {
  TVariables variables;
  variables.Add("n", fvtVariant, Null());
  variables.Add("t", fvtVariant, true);
  variables.Add("f", fvtVariant, false);
  struct Case {
    const char* text;
    Variant expected;
  };
  // Null spreads through arithmetic but not through comparisons: it equals itself and sorts below
  // 0. In logic a known operand decides when it can: True or Null is True, False and Null is
  // False.
  const Case cases[] = {
      {"n + 1", Null()}, {"n = n", true},    {"n < 0", true},
      {"t or n", true},  {"f and n", false}, {"n <> 0", true},
  };
  for (const Case& c : cases) {
    const Variant value = Compile("PascalScript", c.text, variables).Expression->GetValue();
    EXPECT_TRUE(VarSameValue(value, c.expected)) << c.text << " = " << VarToStr(value);
  }
  // True leaves the result to the unknown operand, so this one is Null.
  EXPECT_TRUE(VarIsNull(Compile("PascalScript", "t and n", variables).Expression->GetValue()));
}

TEST(Expressions, BooleanOperandsShortCircuitVariantOnesDoNot) {
  TVariables variables;
  variables.Add("a", fvtBool, true);
  variables.Add("b", fvtBool, false);
  variables.Add("va", fvtVariant, true);
  variables.Add("vb", fvtVariant, false);
  struct Case {
    const char* text;
    bool expected;
    // Name of the right operand, the one a short circuit leaves unread; it must be spelt as it was
    // added to be found in Reads.
    const char* right;
    Integer rightReads;
  };
  // With Boolean types "a or b" is settled by a = True and b is read 0 times, while "a and b"
  // still needs b. The Variant pairs read the right side even when the left already decides.
  const Case cases[] = {
      {"a or b", true, "b", 0}, {"b and a", false, "a", 0},  {"a and b", false, "b", 1},
      {"b or a", true, "a", 1}, {"va or vb", true, "vb", 1}, {"vb and va", false, "va", 1},
  };
  for (const Case& c : cases) {
    auto compiled = Compile("PascalScript", c.text, variables);
    // Counts start after compiling, so only reads made by GetValue below are checked.
    variables.Reads.clear();
    EXPECT_TRUE(VarSameValue(compiled.Expression->GetValue(), c.expected)) << c.text;
    EXPECT_EQ(variables.Reads[c.right], c.rightReads) << c.text;
  }
}

TEST(Expressions, RangesEvaluateTheirUpperBoundOnlyWhenNeeded) {
  TVariables variables;
  variables.Add("lo", fvtInt, 3);
  variables.Add("hi", fvtInt, 5);
  // With lo = 3 the value 1 already fails the lower bound, so hi need not be read.
  auto compiled = Compile("C++Script", "1 in [lo..hi]", variables);
  variables.Reads.clear();
  EXPECT_TRUE(VarSameValue(compiled.Expression->GetValue(), false));
  EXPECT_EQ(variables.Reads["hi"], 0);

  // A Variant array on the right is read as a set with Null marking ranges.
  variables.Add("s", fvtVariant, VarArrayOf({1, 3, Null(), 5, 9}));
  EXPECT_TRUE(
      VarSameValue(Compile("PascalScript", "4 in s", variables).Expression->GetValue(), true));
  EXPECT_TRUE(
      VarSameValue(Compile("PascalScript", "2 in s", variables).Expression->GetValue(), false));
  EXPECT_TRUE(
      VarSameValue(Compile("PascalScript", "9 in s", variables).Expression->GetValue(), true));
}

TEST(Expressions, TypingRejectsMismatchesAtTheFirstFailingOperator) {
  TVariables variables;
  variables.Add("s", fvtString, "x");
  variables.Add("b", fvtBool, true);
  variables.Add("i", fvtInt, 1);
  variables.Add("f", fvtFloat, 1.5);
  struct Case {
    const char* text;
    const char* errorPos;  // of the operator, just behind it
    // Type of the whole expression, checked after a failure too: there the rows expect the type of
    // the left operand, such as fvtString for "s - 1".
    TmvVarType type;
  };
  // Columns count from the start of the wrapped program: "begin x := " fills 11, so in "s - 1" the
  // s is at 12, the minus at 14 and the position behind it is 15. In "i * (s - i)" the inner minus
  // at 19 fails first, giving 20. An empty position means the row types correctly.
  const Case cases[] = {
      {"s - 1", "1:15", fvtString},     {"b + 1", "1:15", fvtBool}, {"i + s", "1:15", fvtInt},
      {"i * (s - i)", "1:20", fvtInt},  {"i + f", "", fvtFloat},    {"i / i", "", fvtFloat},
      {"i < f", "", fvtBool},           {"s + 'a'", "", fvtString}, {"b and (i > 0)", "", fvtBool},
      {"s in ['a', 'b']", "", fvtBool},
  };
  for (const Case& c : cases) {
    auto compiled = Compile("PascalScript", c.text, variables);
    EXPECT_EQ(compiled.ErrorPos, c.errorPos) << c.text;
    EXPECT_EQ(compiled.Expression->VarTyp, c.type) << c.text;
  }
}

TEST(Expressions, OnlyASingleDesignatorCanBeWritten) {
  TVariables variables;
  TmvVariable* a = variables.Add("a", fvtInt, 1);
  variables.Add("b", fvtInt, 2);
  auto single = Compile("PascalScript", "a", variables);
  EXPECT_FALSE(single.Expression->ReadOnly);
  // The variable itself, not the TVariableDesignator that wraps it.
  EXPECT_EQ(single.Expression->SingleItem(), a);
  // Goes through the designator into the variable, so the change shows in a.
  single.Expression->SetValue(5);
  EXPECT_TRUE(VarSameValue(a->Value, 5));

  auto sum = Compile("PascalScript", "a + b", variables);
  EXPECT_TRUE(sum.Expression->ReadOnly);
  EXPECT_EQ(sum.Expression->SingleItem(), nullptr);
  // Writing to a read-only expression does nothing and raises nothing; a keeps the 5 from above.
  sum.Expression->SetValue(9);
  EXPECT_TRUE(VarSameValue(a->Value, 5));

  auto constant = Compile("PascalScript", "7", variables);
  // A lone constant is a single item too, but it has no variable, so the tree's own root node is
  // returned.
  EXPECT_EQ(constant.Expression->SingleItem(), constant.Expression->TreeRoot());
}

TEST(Expressions, AssignmentsOfTheTargetPlusSomethingBecomeCompound) {
  TVariables variables;
  TmvVariable* x = variables.Add("x", fvtInt, 1);
  TmvVariable* s = variables.Add("s", fvtString, "a");
  struct Case {
    const char* language;
    const char* text;
    TmvVariable* target;
    // The operator of the compound assignment, or a single space when the expression is left as it
    // was.
    const char* opText;
    // What remains for the right side once the target is taken out; not checked in rows whose
    // opText is a space.
    Variant rest;
  };
  // The target may stand on the right only where order does not matter: 1 + x turns into += 1, but
  // 2 - x does not, nor does 'b' + s, since joining texts depends on order. Without a target
  // nothing is rewritten.
  const Case cases[] = {
      {"PascalScript", "x + 1", x, "+", 1},
      {"PascalScript", "1 + x", x, "+", 1},
      {"PascalScript", "x - 2", x, "-", 2},
      {"PascalScript", "2 - x", x, " ", Variant()},
      {"PascalScript", "x * 3", x, "*", 3},
      {"PascalScript", "x / 4", x, "/", 4},
      {"PascalScript", "s + 'b'", s, "+", "b"},
      {"PascalScript", "'b' + s", s, " ", Variant()},
      {"BasicScript", "s & \"b\"", s, " ", Variant()},
      {"PascalScript", "x + 1", nullptr, " ", Variant()},
  };
  for (const Case& c : cases) {
    auto compiled = Compile(c.language, c.text, variables);
    AnsiString opText;
    // Changes the expression in place: with x = 1, "x + 1" would evaluate to 2, but afterwards
    // GetValue gives the remaining 1. That is why each row compiles its own.
    compiled.Expression->Optimize(c.target, opText);
    EXPECT_EQ(opText, c.opText) << c.text;
    if (opText != " ") {
      EXPECT_TRUE(VarSameValue(compiled.Expression->GetValue(), c.rest)) << c.text;
    }
  }
}

// A chain of operators of one priority is as deep a tree as it is long:
// past the limit it is refused when compiling instead of exhausting the
// stack when it runs (or when it is freed).
TEST(Expressions, ChainsTooDeepToEvaluateAreRefusedWhenCompiling) {
  // Gives n one-letter texts joined by n - 1 pluses inside Length, so a correct evaluation returns
  // the number of operands.
  const auto chain = [](Integer operands) {
    AnsiString text = "'ж'"_a;
    for (Integer i = 1; i < operands; ++i)
      text += " + 'ж'"_a;
    return "Length(" + text + ")";
  };
  TmvScript script;
  // Run by the script itself, not by Compile, because Feed has no branch for a function call. 2000
  // operands, that is 1999 pluses, are the longest chain accepted.
  const Variant longest = script.Evaluate(chain(2000));
  ASSERT_FALSE(script.EvaluationFailed) << VarToStr(longest);
  EXPECT_TRUE(VarSameValue(longest, 2000));
  // The first length past the limit, and one far beyond it, which must be refused without deep
  // recursion on the way.
  for (const Integer operands : {2001, 100000}) {
    // A refused expression does not throw: Evaluate sets EvaluationFailed and returns the message
    // as its value.
    const Variant refused = script.Evaluate(chain(operands));
    EXPECT_TRUE(script.EvaluationFailed) << operands;
    EXPECT_EQ(VarToStr(refused), "Слишком длинное выражение: больше 2000 операций подряд"_a)
        << operands;
  }
}

}  // namespace
