// Host functions called from scripts of every language: arguments read by
// position, by-reference parameters written back, defaults, macro functions
// that receive source texts; calling script routines and evaluating
// expressions from the host.
#include <gtest/gtest.h>

#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;

// A script with three host functions.
std::unique_ptr<TmvScript> HostScript(const char* language, const AnsiString& text,
                                      std::vector<AnsiString>& calls) {
  // The declarations come before the text is compiled, because the compiler checks names, argument
  // counts and types of host functions against them.
  auto script = std::make_unique<TmvScript>();
  script->AddRTTI();
  // A default is filled in before the host code runs: for Scale(4) the second argument reads as 10
  // and the result is 40. The lambda keeps a reference to calls, so the caller's vector has to
  // outlive the script's last run.
  script->DeclareFunction(
      "function Scale(x: Integer; factor: Integer = 10): Integer",
      [&calls](TObject* instance, TClass, const AnsiString& name, TmvMethodHelper* caller) {
        // A plain function has no object behind it, unlike a method declared on a class.
        EXPECT_EQ(instance, nullptr);
        calls.push_back(name);
        return Variant(static_cast<Integer>(caller->ArgValue(0)) *
                       static_cast<Integer>(caller->ArgValue(1)));
      },
      "ctMath");
  script->DeclareFunction("procedure Swap(var a, b: Variant)",
                          [](TObject*, TClass, const AnsiString&, TmvMethodHelper* caller) {
                            // The first value is copied before argument 0 is overwritten; without
                            // the copy both variables would end up with b.
                            const Variant a = caller->ArgValue(0);
                            caller->SetArgValue(0, caller->ArgValue(1));
                            caller->SetArgValue(1, a);
                            return Variant();
                          });
  // This way of declaring hands all arguments over as one Variant array. Writing element 0 is what
  // changes the script's variable, and the return value is the new length: "ab" and "cd" give
  // "abcd" and 4.
  script->DeclareFunctionArgs("function Join(var acc: String; part: String): Integer",
                              [](TObject*, TClass, const AnsiString&, Variant& params) {
                                const AnsiString joined =
                                    static_cast<AnsiString>(VarArrayGet(params, {0})) +
                                    static_cast<AnsiString>(VarArrayGet(params, {1}));
                                VarArrayPut(params, joined, {0});
                                return Variant(static_cast<Integer>(joined.size()));
                              });
  // For a macro function the argument is the source text of the expression and not its value, so
  // returning it unchanged shows exactly what the script's author typed.
  script->DeclareFunction("macrofunction Source(e: Variant): String",
                          [](TObject*, TClass, const AnsiString&, TmvMethodHelper* caller) {
                            return caller->ArgValue(0);
                          });
  script->SyntaxType = language;
  script->Lines()->SetText(text);
  // An ASSERT cannot be used in a function that returns a value, so after a failed compile the
  // script is still returned and the test goes on.
  EXPECT_TRUE(script->Compile()) << language << ": " << script->LastError << " "
                                 << script->LastErrorPos;
  return script;
}

// An unknown name gives an empty Variant instead of a null dereference, so a missing variable
// shows up as a failed comparison.
Variant HostValueOf(TmvScript& script, const char* name) {
  TmvCustomVariable* item = script.Find(name);
  return item ? item->GetValue() : Variant();
}

// The four programs do the same steps, so one set of expectations serves them all. For n that is 4
// * 10 + 2 * 3 = 46.
TEST(HostFunctions, EveryLanguageCallsTheSameHostFunctions) {
  const std::pair<const char*, AnsiString> programs[] = {
      {"PascalScript",
       Lines({"var a, b: Variant; s: String; n, m: Integer; t: String;", "begin",
              "  n := Scale(4) + Scale(2, 3);", "  a := 1; b := 'x';", "  Swap(a, b);",
              "  s := 'ab'; m := Join(s, 'cd');", "  t := Source(n  +  1)", "end."})},
      {"C++Script", Lines({"Variant a, b; string s, t; int n, m;", "{",
                           "  n = Scale(4) + Scale(2, 3);", "  a = 1; b = \"x\";", "  Swap(a, b);",
                           "  s = \"ab\"; m = Join(s, \"cd\");", "  t = Source(n  +  1);", "}"})},
      {"BasicScript", Lines({"n = Scale(4) + Scale(2, 3)", "a = 1 : b = \"x\"", "Swap(a, b)",
                             "s = \"ab\" : m = Join(s, \"cd\")", "t = Source(n  +  1)"})},
      {"JScript", Lines({"n = Scale(4) + Scale(2, 3);", "a = 1; b = \"x\";", "Swap(a, b);",
                         "s = \"ab\"; m = Join(s, \"cd\");", "t = Source(n  +  1);"})},
  };
  for (const auto& [language, text] : programs) {
    // Declared before the script, which holds a reference to it, and made anew for each language
    // so that the recorded calls start from none.
    std::vector<AnsiString> calls;
    auto script = HostScript(language, text, calls);
    script->Execute();
    EXPECT_TRUE(VarSameValue(HostValueOf(*script, "n"), 46)) << language;
    EXPECT_TRUE(VarSameValue(HostValueOf(*script, "a"), "x")) << language;
    EXPECT_TRUE(VarSameValue(HostValueOf(*script, "b"), 1)) << language;
    EXPECT_TRUE(VarSameValue(HostValueOf(*script, "s"), "abcd")) << language;
    EXPECT_TRUE(VarSameValue(HostValueOf(*script, "m"), 4)) << language;
    // Both double blanks survive, so the text is taken from the source and not put together again
    // from tokens.
    EXPECT_TRUE(VarSameValue(HostValueOf(*script, "t"), "n  +  1")) << language;
    // The host function receives its name in capitals, however the script or the declaration
    // writes it. The two entries are the two calls in the first statement.
    EXPECT_EQ(calls, (std::vector<AnsiString>{"SCALE", "SCALE"})) << language;
  }
}

// Scale accepts one or two arguments, and the cases try none, three, and one of the wrong type.
// The host lambda is a dummy, since nothing is executed.
TEST(HostFunctions, CallsAreCheckedWhenCompiling) {
  std::vector<AnsiString> calls;
  struct Case {
    AnsiString text;
    const char* message;
  };
  const Case cases[] = {
      {Lines({"var n: Integer;", "begin n := Scale() end."}), "Not enough actual parameters"},
      {Lines({"var n: Integer;", "begin n := Scale(1, 2, 3) end."}), "Too many actual parameters"},
      {Lines({"var n: Integer;", "begin n := Scale('a') end."}),
       "Incompatible types: 'Integer', 'String'"},
  };
  for (const Case& c : cases) {
    // Each case gets its own script, so neither names nor the error of one case can reach the
    // next.
    TmvScript script;
    script.AddRTTI();
    script.DeclareFunction(
        "function Scale(x: Integer; factor: Integer = 10): Integer",
        [](TObject*, TClass, const AnsiString&, TmvMethodHelper*) { return Variant(0); });
    script.Lines()->SetText(c.text);
    EXPECT_FALSE(script.Compile());
    EXPECT_EQ(script.LastError, c.message);
  }
}

TEST(HostFunctions, TheHostCallsRoutinesAndEvaluatesExpressions) {
  std::vector<AnsiString> calls;
  // The function changes its var parameter and leaves its result in total, which lets the host
  // check the return value, the write-back and the global separately.
  auto script = HostScript(
      "PascalScript",
      Lines({"var total: Integer;", "function Add(a: Integer; var b: Integer): Integer;",
             "begin b := b + 1; Result := a + b; total := Result end;", "begin total := 0 end."}),
      calls);
  script->Execute();
  // Kept in a variable because CallFunction1 writes var parameters back into it: b goes from 5 to
  // 6, and 2 + 6 returns 8. The lower-case "add" finds Add.
  Variant params = VarArrayOf({2, 5});
  EXPECT_TRUE(VarSameValue(script->CallFunction1("add", params), 8));
  EXPECT_TRUE(VarSameValue(VarArrayGet(params, {1}), 6));
  // Here b becomes 2, the result is 3, and total is left at 3 for the expressions below.
  EXPECT_TRUE(VarSameValue(script->CallFunction("Add", VarArrayOf({1, 1})), 3));
  // An unknown name gives Null without an exception, and so does the name of a variable, which is
  // no routine.
  EXPECT_TRUE(VarIsNull(script->CallFunction("Missing", Null())));
  EXPECT_TRUE(VarIsNull(script->CallFunction("total", Null())));

  // The expression sees the script's global and the host function together: 3 * 2 + 10 = 16.
  EXPECT_TRUE(VarSameValue(script->Evaluate("total * 2 + Scale(1)"), 16));
  EXPECT_FALSE(script->EvaluationFailed);
  // A failed evaluation returns the error message as its value. EvaluationFailed is what tells it
  // from an expression that yields a string.
  EXPECT_TRUE(VarSameValue(script->Evaluate("1 +"), "';' expected"));
  EXPECT_TRUE(script->EvaluationFailed);

  // Evaluate follows the current SyntaxType and not the language the script was compiled in: "&"
  // joins texts in Basic, and total is still 3.
  script->SyntaxType = "BasicScript";
  EXPECT_TRUE(VarSameValue(script->Evaluate("\"a\" & total"), "a3"));
}

}  // namespace
