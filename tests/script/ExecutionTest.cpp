// Whole programs in the four languages: compiled and run, with their
// results read back from the script's variables.
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "script/Statements.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;

// Compiles and runs small programs and compares the variables they leave behind with values worked
// out by hand. Compiled prepares a script and records a compile failure, Execute runs it, and
// ValueOf reads a global variable afterwards, which works after a failed run too. Tests that share
// a rule between languages keep a table of programs, using the same variable names so that one set
// of checks serves them. Tests that need a host function, a unit source or an expected compile
// error set up the script themselves, since such hooks have to be in place before Compile.
std::unique_ptr<TmvScript> Compiled(const char* language, const AnsiString& text) {
  auto script = std::make_unique<TmvScript>();
  script->AddRTTI();
  script->SyntaxType = language;
  script->Lines()->SetText(text);
  EXPECT_TRUE(script->Compile()) << language << ": " << script->LastError << " at "
                                 << script->LastErrorPos;
  return script;
}

// A name the script does not have is recorded as a failure and gives an Empty value, so the
// caller's comparison goes on without touching a null pointer.
Variant ValueOf(TmvScript& script, const char* name) {
  TmvCustomVariable* item = script.Find(name);
  EXPECT_NE(item, nullptr) << name;
  return item ? item->GetValue() : Variant();
}

// One row of a language table: language is the SyntaxType to compile with and also the label
// printed when a check fails.
struct SameProgram {
  const char* language;
  AnsiString text;
};

// Recursion, a counted loop with continue and break, a caught division by
// zero and a text join: the same results in every language.
TEST(Execution, TheSameComputationGivesTheSameResultsInEveryLanguage) {
  // Fib(15) is 610. The loop adds 1, 2, 4, 5, 6 and 7, which makes 25, because 3 is skipped and 8
  // leaves the loop. The division must be the integer one (div, or a backslash in Basic): the /
  // operator raises a different error with another message.
  const SameProgram programs[] = {
      {"PascalScript", Lines({"var i, n, s: Integer; t, e: String;",
                              "function Fib(k: Integer): Integer;",
                              "begin",
                              "  if k < 2 then Result := k else Result := Fib(k - 1) + Fib(k - 2)",
                              "end;",
                              "begin",
                              "  n := Fib(15);",
                              "  s := 0;",
                              "  for i := 1 to 10 do",
                              "  begin",
                              "    if i = 3 then continue;",
                              "    if i = 8 then break;",
                              "    s := s + i",
                              "  end;",
                              "  try",
                              "    s := s div 0",
                              "  except",
                              "    e := ExceptionMessage",
                              "  end;",
                              "  t := 'a' + 'b';",
                              "end."})},
      {"C++Script",
       Lines({"int i, n, s;", "string t, e;",
              "int Fib(int k) { if (k < 2) return k; else return Fib(k - 1) + Fib(k - 2); }", "{",
              "  n = Fib(15);", "  s = 0;", "  for (i = 1; i <= 10; i++) {",
              "    if (i == 3) continue;", "    if (i == 8) break;", "    s += i;", "  }",
              "  try { s = s div 0; } except { e = ExceptionMessage; }", "  t = \"a\" + \"b\";",
              "}"})},
      {"BasicScript", Lines({"function Fib(k)",
                             "  if k < 2 then",
                             "    return k",
                             "  else",
                             "    return Fib(k - 1) + Fib(k - 2)",
                             "  end if",
                             "end function",
                             "n = Fib(15)",
                             "s = 0",
                             "for i = 1 to 10",
                             "  if i = 3 then continue",
                             "  if i = 8 then break",
                             "  s = s + i",
                             "next",
                             "try",
                             "  s = s \\ 0",
                             "catch",
                             "  e = ExceptionMessage",
                             "end try",
                             "t = \"a\" & \"b\""})},
      {"JScript",
       Lines({"function Fib(k) { if (k < 2) return k; else return Fib(k - 1) + Fib(k - 2); }",
              "n = Fib(15);", "s = 0;", "for (i = 1; i <= 10; i++) {", "  if (i == 3) continue;",
              "  if (i == 8) break;", "  s = s + i", "}",
              "try { s = s div 0; } except { e = ExceptionMessage; }", "t = \"a\" + \"b\""})},
  };
  for (const SameProgram& program : programs) {
    auto script = Compiled(program.language, program.text);
    script->Execute();
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 610)) << program.language;
    // The failed division assigns nothing, so s keeps its 25 through the exception.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "s"), 25)) << program.language;
    // break leaves the loop variable at the value it had, 8, rather than moving it on.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "i"), 8)) << program.language;
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "e"), "Division by zero")) << program.language;
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "t"), "ab")) << program.language;
    // The class name of the last exception can still be read after the handler and the statements
    // behind it have run.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "ExceptionClassName"), "EDivByZero"))
        << program.language;
  }
}

// A procedure whose finally part runs also when it exits early, called from
// a while loop, then a loop with its test at the end.
TEST(Execution, FinallyExitAndLoopsAgreeInEveryLanguage) {
  // Track(1) adds "bf", Track(2) leaves before the "b" and adds only "f", and Track(3) adds "bf"
  // again, so log is "bffbf". The early exit is written exit or return, depending on the language.
  const SameProgram programs[] = {
      {"PascalScript",
       Lines({"var log: String; k: Integer;", "procedure Track(n: Integer);", "begin", "  try",
              "    if n = 2 then exit;", "    log := log + 'b'", "  finally",
              "    log := log + 'f'", "  end", "end;", "begin", "  log := ''; k := 0;",
              "  while k < 3 do begin k := k + 1; Track(k) end;", "  repeat k := k - 1 until k = 0",
              "end."})},
      {"C++Script",
       Lines({"string log; int k;",
              "void Track(int n) { try { if (n == 2) exit; log = log + \"b\"; } finally { log = "
              "log + \"f\"; } }",
              "{", "  log = \"\"; k = 0;", "  while (k < 3) { k = k + 1; Track(k); }",
              "  do { k = k - 1; } while (k != 0);", "}"})},
      {"BasicScript",
       Lines({"sub Track(n)", "  try", "    if n = 2 then exit", "    log = log & \"b\"",
              "  finally", "    log = log & \"f\"", "  end try", "end sub", "log = \"\"", "k = 0",
              "while k < 3", "  k = k + 1", "  Track(k)", "wend", "do", "  k = k - 1",
              "loop until k = 0"})},
      {"JScript",
       Lines({"function Track(n) { try { if (n == 2) return; log = log + \"b\"; } finally { log "
              "= log + \"f\"; } }",
              "log = \"\"; k = 0;", "while (k < 3) { k = k + 1; Track(k); }",
              "do { k = k - 1; } while (k != 0);"})},
  };
  for (const SameProgram& program : programs) {
    auto script = Compiled(program.language, program.text);
    script->Execute();
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "log"), "bffbf")) << program.language;
    // The closing loop counts k from 3 down to 0. Pascal and Basic state the condition that ends
    // it, C++Script and JScript the condition that keeps it going.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "k"), 0)) << program.language;
  }
}

// Runs a PascalScript main block (with declarations before it) and gives
// the final value of r.
Variant PascalResult(const AnsiString& declarations, const AnsiString& body) {
  // Every call compiles a script of its own, so no value passes from one case to the next. The
  // declarations must include r, or ValueOf reports a failure.
  auto script = Compiled("PascalScript", declarations + "\r\nbegin\r\n" + body + "\r\nend.");
  script->Execute();
  return ValueOf(*script, "r");
}

TEST(Execution, LoopsRunTheirBodiesTheRightNumberOfTimes) {
  // One set of declarations serves all the bodies, so a case may use any of these variables
  // without naming them itself.
  const AnsiString vars = "var i, n, r: Integer; s: String; x: Double;";
  struct Case {
    const char* body;
    Variant expected;
  };
  // What the less plain cases hold: the loop variable ends at the last value (3, not 4); the bound
  // is computed once, so setting n to 10 inside does not prolong the loop; finally also runs on
  // the pass that breaks, which makes 3; in a case statement the first matching label wins, and a
  // matching label with an empty statement goes on to the else part.
  const Case cases[] = {
      {"r := 0; for i := 1 to 0 do r := r + 1", 0},
      {"r := 0; for i := 5 downto 5 do r := r + 1", 1},
      {"for i := 1 to 3 do ; r := i", 3},
      {"n := 3; r := 0; for i := 1 to n do begin n := 10; r := r + 1 end", 3},
      {"r := 0; i := 0; while i < 10 do begin i := i + 1; if i mod 2 = 0 then continue; "
       "r := r + i end",
       25},
      {"r := 0; repeat r := r + 1 until r >= 4", 4},
      {"r := 0; for i := 1 to 3 do for n := 1 to 3 do begin if n = 2 then break; r := r + 1 "
       "end",
       3},
      {"r := 0; for i := 1 to 5 do try if i = 3 then break finally r := r + 1 end", 3},
      {"case 2 of 1..3: r := 1; 2: r := 2; else r := 3 end", 1},
      {"case 2 of 1: r := 1; 2: ; else r := 3 end", 3},
  };
  for (const Case& c : cases) {
    const Variant value = PascalResult(vars, c.body);
    EXPECT_TRUE(VarSameValue(value, c.expected)) << c.body << " gives " << VarToStr(value);
  }

  // A Basic step loop counts in fractions: 1, 1.5, 2.
  auto basic =
      Compiled("BasicScript", Lines({"r = 0", "for x = 1 to 2 step 0.5", "  r = r + 1", "next"}));
  basic->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*basic, "r"), 3));
  // Counting down needs an explicit negative step. Joining with & turns each x into text without
  // decimals, which gives "321".
  auto downward =
      Compiled("BasicScript", Lines({"r = \"\"", "for x = 3 to 1 step -1", "  r = r & x", "next"}));
  downward->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*downward, "r"), "321"));
  // The body runs before the test, so r is raised to 5 and the condition then fails.
  auto doWhile = Compiled("JScript", Lines({"r = 0;", "do { r++; } while (r < 5);"}));
  doWhile->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*doWhile, "r"), 5));
}

// A 64-bit counter runs past the 32-bit range upwards and downwards in a
// Pascal and a Basic loop, and the variable keeps its 64-bit kind.
TEST(Execution, SixtyFourBitVariablesCountLoops) {
  // The sum is 4999999999 + 5000000000 + 5000000001 = 15000000000. The second loop crosses the
  // 32-bit limit on its way down and makes three passes. s is never set in the script, so the sum
  // also relies on an unassigned Int64 counting as zero.
  const SameProgram programs[] = {
      {"PascalScript",
       Lines({"var i, s, d: Int64; n: Integer;", "begin", "  n := 0;",
              "  for i := 4999999999 to 5000000001 do s := s + i;",
              "  for i := 2147483648 downto 2147483646 do n := n + 1;", "  d := n;", "end."})},
      {"BasicScript",
       Lines({"dim i as Int64, s as Int64, d as Int64, n as Integer", "n = 0",
              "for i = 4999999999 to 5000000001", "  s = s + i", "next",
              "for i = 2147483648 to 2147483646 step -1", "  n = n + 1", "next", "d = n"})},
  };
  for (const SameProgram& p : programs) {
    auto script = Compiled(p.language, p.text);
    script->Execute();
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "s"), static_cast<Int64>(15000000000)))
        << p.language << ": " << VarToStr(ValueOf(*script, "s"));
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 3)) << p.language;
    // d was given the value of an Integer variable. The declared type decides the kind, so d holds
    // an Int64 even for a number as small as 3.
    EXPECT_EQ(VarType(ValueOf(*script, "d")), varInt64) << p.language;
  }
}

// A Pascal loop whose bound is the last value of the 64-bit range ends at
// it, upwards and downwards, and leaves the variable of the 64-bit kind; a
// guard in the body stops a loop that would run on.
TEST(Execution, SixtyFourBitLoopsEndAtTheEndsOfTheRange) {
  // The upward loop passes over ...805, ...806 and ...807, the largest Int64. There is no next
  // value, so the loop has to stop on reaching the bound; adding one first and comparing
  // afterwards would overflow. The lowest value is made in two steps, because 9223372036854775808
  // without its sign does not fit in an Int64.
  auto script = Compiled(
      "PascalScript",
      Lines({"var i, lo: Int64; n, k: Integer;", "begin", "  n := 0; k := 0;",
             "  for i := 9223372036854775805 to 9223372036854775807 do",
             "  begin n := n + 1; if n > 5 then break end;", "  lo := -9223372036854775807;",
             "  lo := lo - 1;", "  for i := lo + 2 downto lo do",
             "  begin k := k + 1; if k > 5 then break end", "end."}));
  script->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 3)) << VarToStr(ValueOf(*script, "n"));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "k"), 3)) << VarToStr(ValueOf(*script, "k"));
  // The kind is read after the second loop, which ended at the lowest value: the counter must not
  // have slipped into a floating-point kind on the way.
  EXPECT_EQ(VarType(ValueOf(*script, "i")), varInt64);
}

// The same in Basic: a loop over small bounds and loops that end at the ends
// of the 64-bit range leave an Int64 variable of the 64-bit kind, and those
// at the ends run three times; a step that would leave the range ends the loop.
TEST(Execution, BasicSixtyFourBitLoopsKeepTheKindAndEndAtTheRangesEnds) {
  // small is taken inside the script right after the short loop, because the later loops use i
  // again and the host can only see the kind that the last one left.
  auto script =
      Compiled("BasicScript",
               Lines({"dim i as Int64, lo as Int64, n as Integer, k as Integer, small as Integer",
                      "n = 0",
                      "k = 0",
                      "for i = 1 to 3",
                      "next",
                      "small = VarType(i)",
                      "for i = 9223372036854775805 to 9223372036854775807",
                      "  n = n + 1",
                      "  if n > 5 then break",
                      "next",
                      "lo = -9223372036854775807",
                      "lo = lo - 1",
                      "for i = lo + 2 to lo step -1",
                      "  k = k + 1",
                      "  if k > 5 then break",
                      "next",
                      "dim two as Integer",
                      "two = 0",
                      "for i = 9223372036854775804 to 9223372036854775807 step 2",
                      "  two = two + 1",
                      "  if two > 5 then break",
                      "next"}));
  script->Execute();
  // 9223372036854775804 and ...806: the next step goes past the range.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "two"), 2)) << VarToStr(ValueOf(*script, "two"));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "small"), varInt64))
      << VarToStr(ValueOf(*script, "small"));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 3)) << VarToStr(ValueOf(*script, "n"));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "k"), 3)) << VarToStr(ValueOf(*script, "k"));
  EXPECT_EQ(VarType(ValueOf(*script, "i")), varInt64);
}

// A typed variable converts what it is given: an Int64 takes a number held
// as text or as a float (rounded half to even) and a Variant beyond 32 bits;
// a text that is no number raises the conversion error naming the target and
// leaves the old value, as does a value an Integer cannot hold.
TEST(Execution, TypedVariablesConvertWhatTheyAreGiven) {
  // Each step stores its outcome in the next element of r, so one run shows seven results. The
  // elements are Variants and keep the kind of what was put in them.
  auto script = Compiled(
      "PascalScript",
      Lines({"var i: Int64; n: Integer; v: Variant; r: array[1..7] of Variant;", "begin",
             "  v := '12'; i := v; r[1] := i;",
             "  v := 'abc'; try i := v except r[2] := ExceptionMessage end; r[3] := i;",
             "  v := 5000000000; i := v; r[4] := i;", "  i := 2.5; r[5] := i;",
             "  n := 7; try n := v except r[6] := ExceptionClassName end; r[7] := n;", "end."}));
  script->Execute();
  const Variant r = ValueOf(*script, "r");
  // Element 3 is the old 12, still there after the failed 'abc'. Element 5 is 2, where rounding
  // halves up would give 3. In the last step v still holds 5000000000, too big for an Integer, so
  // n keeps its 7.
  const Variant expected[] = {
      static_cast<Int64>(12),
      "Could not convert variant of type (String) into type (Int64)",
      static_cast<Int64>(12),
      static_cast<Int64>(5000000000),
      static_cast<Int64>(2),
      "ERangeError",
      7,
  };
  for (Integer k = 0; k < 7; ++k) {
    // The script's array starts at 1 and the C++ one at 0, hence the k + 1.
    const Variant value = VarArrayGet(r, {k + 1});
    EXPECT_TRUE(VarSameValue(value, expected[k])) << "r[" << k + 1 << "] = " << VarToStr(value);
    // For r[1] and r[4] the kind is checked as well, since a matching number alone does not show
    // that it went through an Int64 variable.
    if (k == 0 || k == 3) {
      EXPECT_EQ(VarType(value), varInt64) << "r[" << k + 1 << "]";
    }
  }
}

// P(r) appends "p", exits, and its finally part adds "f" and the default "!"; the second call adds
// "pf?". For k, the default factor makes 5 into 10, and the explicit 3 makes it 30. Both routines
// change the caller's variable through a var parameter, which must hold on an early exit too.
TEST(Execution, ExitAndFinallyLeaveRoutinesInOrder) {
  auto script = Compiled("PascalScript", Lines({"var r: String; k: Integer;",
                                                "procedure P(var a: String; b: String = '!');",
                                                "begin",
                                                "  try",
                                                "    a := a + 'p';",
                                                "    exit;",
                                                "    a := a + 'never'",
                                                "  finally",
                                                "    a := a + 'f' + b",
                                                "  end",
                                                "end;",
                                                "procedure Twice(var n: Integer; by: Integer = 2);",
                                                "begin n := n * by end;",
                                                "begin",
                                                "  r := '';",
                                                "  P(r);",
                                                "  P(r, '?');",
                                                "  k := 5;",
                                                "  Twice(k);",
                                                "  Twice(k, 3);",
                                                "  r := r + '.';",
                                                "end."}));
  script->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), "pf!pf?."));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "k"), 30));
}

// Parameters and locals exist once per routine: every call sees its own
// values again after a recursive call returns, also after one that failed,
// and a var parameter carries the caller's variable through every level.
TEST(Execution, RecursiveCallsKeepTheirOwnParametersAndLocals) {
  // The text goes through Utf8ToAnsi so that each Cyrillic letter is a single character to the
  // script. Reversed cuts the text one character at a time with Copy, which would split the
  // letters of a UTF-8 text.
  auto script = Compiled(
      "PascalScript",
      Utf8ToAnsi(Lines({"var total, r: Integer; back: String; d: Double;",
                        "procedure Count(n: Integer; var sum: Integer);",
                        "var local: Integer;",
                        "begin",
                        "  local := n * 10;",
                        "  if n > 0 then Count(n - 1, sum);",
                        "  sum := sum + local + n",
                        "end;",
                        "function Reversed(s: String): String;",
                        "begin",
                        "  if Length(s) <= 1 then Result := s",
                        "  else Result := Reversed(Copy(s, 2, Length(s) - 1)) + Copy(s, 1, 1)",
                        "end;",
                        "function Failing(n: Integer): Integer;",
                        "begin",
                        "  Result := n;",
                        "  if n < 3 then",
                        "    try",
                        "      Result := Failing(n + 1)",
                        "    except",
                        "      Result := n * 100",
                        "    end",
                        "  else RaiseException('стоп')",
                        "end;",
                        "function Half(x: Double; k: Integer): Double;",
                        "begin",
                        "  if k = 0 then Result := x else Result := Half(x / 2, k - 1) + x",
                        "end;",
                        "begin",
                        "  total := 0;",
                        "  Count(4, total);",
                        "  back := Reversed('Привет, мир');",
                        "  r := Failing(1);",
                        "  d := Half(10, 3)",
                        "end."})));
  script->Execute();
  // Each level adds local + n, which is 11 * n, so levels 4 to 0 give 44 + 33 + 22 + 11 + 0 = 110.
  // Both are read after the inner call returns, so sharing them between levels would spoil the
  // sum.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "total"), 110)) << VarToStr(ValueOf(*script, "total"));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "back"), "рим ,тевирП"_a))
      << AnsiToUtf8(VarToStr(ValueOf(*script, "back")));
  // Level 3 raises, level 2 catches it and gives 2 * 100, and level 1 passes the 200 on. Had n not
  // been put back after the failed call, the handler would have computed with 3 instead of 2.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), 200));
  // The halves are added on the way back: 1.25 + 2.5 + 5 + 10 = 18.75.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "d"), 18.75));
}

// Break and continue act on the innermost loop only, in every language.
TEST(Execution, BreakAndContinueLeaveOnlyTheInnermostLoop) {
  // The inner loop adds for j = 1 and j = 3 only, since 2 is skipped and 4 leaves it: 24, 44, 64
  // and 84 for i from 1 to 4, or 216 in all. The outer loop adds 1000 except when i is 3, which
  // makes 3216. An inner break or continue that reached the outer loop would lose some of the
  // thousands.
  const SameProgram programs[] = {
      {"PascalScript",
       Lines({"var i, j, r: Integer;", "begin", "  r := 0;", "  for i := 1 to 4 do", "  begin",
              "    j := 0;", "    while j < 5 do", "    begin", "      j := j + 1;",
              "      if j = 2 then continue;", "      if j = 4 then break;",
              "      r := r + i * 10 + j", "    end;", "    if i = 3 then continue;",
              "    r := r + 1000", "  end", "end."})},
      {"C++Script",
       Lines({"int i, j, r;", "{", "  r = 0;", "  for (i = 1; i <= 4; i++) {", "    j = 0;",
              "    while (j < 5) {", "      j = j + 1;", "      if (j == 2) continue;",
              "      if (j == 4) break;", "      r = r + i * 10 + j;", "    }",
              "    if (i == 3) continue;", "    r = r + 1000;", "  }", "}"})},
      {"BasicScript",
       Lines({"r = 0", "for i = 1 to 4", "  j = 0", "  while j < 5", "    j = j + 1",
              "    if j = 2 then continue", "    if j = 4 then break", "    r = r + i * 10 + j",
              "  wend", "  if i = 3 then continue", "  r = r + 1000", "next"})},
      {"JScript", Lines({"r = 0;", "for (i = 1; i <= 4; i++) {", "  j = 0;", "  while (j < 5) {",
                         "    j = j + 1;", "    if (j == 2) continue;", "    if (j == 4) break;",
                         "    r = r + i * 10 + j;", "  }", "  if (i == 3) continue;",
                         "  r = r + 1000;", "}"})},
  };
  for (const SameProgram& program : programs) {
    auto script = Compiled(program.language, program.text);
    script->Execute();
    // Each inner loop adds i * 10 + 1 and i * 10 + 3.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), 3216)) << program.language;
  }
}

// Texts are indexed from 1, and arrays by the bounds they were declared with. Both can be written
// in place, and a Variant that was given an array takes the same indexes.
TEST(Execution, ArraysAndCharactersOfTexts) {
  auto script = Compiled(
      "PascalScript",
      Lines({"var a: array [1..3, 0..1] of Integer; s: String; r: Integer;", "  v: Variant;",
             "begin", "  a[2, 1] := 7;", "  s := 'abc';", "  s[2] := 'X';", "  r := a[2, 1] + 1;",
             "  v := a;", "  v[3, 0] := 4", "end."}));
  script->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), 8));
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "s"), "aXc"));
  EXPECT_TRUE(VarSameValue(VarArrayGet(ValueOf(*script, "v"), {3, 0}), 4));
  // v holds a copy: the declared array keeps its unassigned element.
  EXPECT_TRUE(VarIsEmpty(VarArrayGet(ValueOf(*script, "a"), {3, 0})));

  auto outside = Compiled(
      "PascalScript", Lines({"var s: String;", "begin", "  s := 'abc';", "  s[4] := 'd'", "end."}));
  // Writing just past the end raises instead of making the text longer, and the text stays "abc".
  EXPECT_THROW(outside->Execute(), ERangeError);
  EXPECT_TRUE(VarSameValue(ValueOf(*outside, "s"), "abc"));
}

// A character of a text read and written through a parameter, an element of
// an array of texts and a Variant holding text, not only through a plain
// text variable. C++Script reads a[0][2] as two indexes of the array, so it
// has no element case.
TEST(Execution, CharactersOfTextsInParametersElementsAndVariants) {
  struct Case {
    const char* language;
    AnsiString text;
    bool hasElement;
  };
  // The results follow step by step. F takes "b" from its parameter, changes that to "Zbc" and
  // returns "bZbc". The element becomes "aYc" and its third character is added, giving "aYcc". The
  // Variant becomes "abW" with its first character put in front, giving "aabW".
  const Case cases[] = {
      {"PascalScript",
       Lines({"var a: array [0..1] of String; v: Variant; x, y, w: String;",
              "function F(p: String): String;", "begin", "  Result := p[2];", "  p[1] := 'Z';",
              "  Result := Result + p", "end;", "begin", "  x := F('abc');", "  a[0] := 'abc';",
              "  a[0][2] := 'Y';", "  y := a[0] + a[0][3];", "  v := 'abc';", "  v[3] := 'W';",
              "  w := v[1] + v", "end."}),
       true},
      {"C++Script",
       Lines({"variant v;", "string x, w;",
              "string F(string p) { string r; r = p[2]; p[1] = \"Z\"; return r + p; }", "{",
              "  x = F(\"abc\");", "  v = \"abc\";", "  v[3] = \"W\";", "  w = v[1] + v;", "}"}),
       false},
      {"BasicScript",
       Lines({"dim a[2] as string", "function F(p as string) as string", "  dim r as string",
              "  r = p[2]", "  p[1] = \"Z\"", "  return r & p", "end function", "x = F(\"abc\")",
              "a[0] = \"abc\"", "a[0][2] = \"Y\"", "y = a[0] & a[0][3]", "v = \"abc\"",
              "v[3] = \"W\"", "w = v[1] & v"}),
       true},
      {"JScript",
       Lines({"var a[2];", "function F(p) { var r; r = p[2]; p[1] = \"Z\"; return r + p; }",
              "x = F(\"abc\");", "a[0] = \"abc\";", "a[0][2] = \"Y\";", "y = a[0] + a[0][3];",
              "v = \"abc\";", "v[3] = \"W\";", "w = v[1] + v;"}),
       true},
  };
  for (const Case& c : cases) {
    auto script = Compiled(c.language, c.text);
    // An error in one language is reported with its position, and the loop goes on to the others,
    // so a single run shows which languages are affected.
    try {
      script->Execute();
    } catch (const Exception& e) {
      ADD_FAILURE() << c.language << ": " << e.Message() << " at " << script->LastErrorPos;
      continue;
    }
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "x"), "bZbc")) << c.language;
    if (c.hasElement) {
      EXPECT_TRUE(VarSameValue(ValueOf(*script, "y"), "aYcc")) << c.language;
    }
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "w"), "aabW")) << c.language;
  }

  // Outside the text or with nothing to put, the text is left as it was.
  auto outside = Compiled(
      "PascalScript", Lines({"var v: Variant; r: String;", "procedure P(p: String);", "begin",
                             "  r := p[4]", "end;", "begin", "  v := 'abc';", "  P(v)", "end."}));
  // The parameter is declared String and receives a Variant that holds text. Reading its fourth
  // character raises just as it does for a plain text variable.
  EXPECT_THROW(outside->Execute(), ERangeError);
  auto empty = Compiled(
      "PascalScript", Lines({"var v: Variant;", "begin", "  v := 'abc';", "  v[1] := ''", "end."}));
  // One character has to be replaced by something, so an empty text raises a range error instead
  // of deleting the character.
  EXPECT_THROW(empty->Execute(), ERangeError);
  EXPECT_TRUE(VarSameValue(ValueOf(*empty, "v"), "abc"));
}

// An error that the script does not catch reaches the host twice: as the exception that Execute
// throws and as LastError with LastErrorPos. Both have to carry the same message.
TEST(Execution, RunTimeErrorsReachTheHostWithTheirPosition) {
  struct Case {
    const char* language;
    AnsiString text;
    const char* message;
    const char* position;
  };
  const Case cases[] = {
      {"PascalScript", Lines({"var i: Integer;", "begin", "  i := 1;", "  i := i div 0", "end."}),
       "Division by zero", "4:3"},
      {"BasicScript", Lines({"s = \"abc\"", "i = 1", "i = i + s"}),
       "Could not convert variant of type (String) into type (Double)", "3:1"},
      {"PascalScript",
       Lines({"var i: Integer; v: Variant;", "begin", "  v := 'abc';", "  i := v", "end."}),
       "Could not convert variant of type (String) into type (Integer)", "4:3"},
      {"JScript", Lines({"function F(a) { return a / 0; }", "x = 1;", "y = F(x);"}),
       "Floating point division by zero", "1:17"},
  };
  for (const Case& c : cases) {
    auto script = Compiled(c.language, c.text);
    // Caught by hand because the message has to be compared; EXPECT_THROW checks only the type.
    // Reaching the line after Execute means that no error came, which is a failure too.
    try {
      script->Execute();
      ADD_FAILURE() << c.language << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.language;
    }
    EXPECT_EQ(script->LastError, c.message) << c.language;
    EXPECT_EQ(script->LastErrorPos, c.position) << c.language;
    // A failed run must also leave the script marked as not running.
    EXPECT_FALSE(script->Active);
  }
}

// Two endless programs, one looping in the main block and one inside a procedure, since Terminate
// has to unwind a routine as well as a loop.
TEST(Execution, TheHostCanStopARunawayScript) {
  for (const AnsiString& text :
       {Lines({"var i: Integer;", "begin", "  while True do i := i + 1", "end."}),
        Lines({"var i: Integer;", "procedure Spin;", "begin", "  repeat i := i + 1 until False",
               "end;", "begin", "  Spin;", "  i := -1", "end."})}) {
    auto script = Compiled("PascalScript", text);
    Integer lines = 0;
    // The line event is the host's chance to step in during a run. Comparing with exactly 1000
    // makes it call Terminate once, even though a few more events may follow.
    script->OnRunLine = [&lines, &script](TmvScript*, const AnsiString&, const AnsiString&) {
      if (++lines == 1000)
        script->Terminate();
    };
    // Execute returns normally after Terminate: being stopped by the host is not an error and
    // throws nothing.
    script->Execute();
    EXPECT_GE(lines, 1000);
    // A small margin is allowed, as some statements may still be reported while the run winds
    // down, but fewer than ten events from the stopping one on.
    EXPECT_LT(lines, 1010);
    // In the second program this also shows that the statement after Spin did not run, as it would
    // have left -1 in i.
    EXPECT_GT(static_cast<Integer>(ValueOf(*script, "i")), 0);
    EXPECT_FALSE(script->Active);
  }
}

// A line event that the host sets or clears while the script runs (as the
// debugger does when it stops at a line or runs on) takes effect from the
// next statement, in the main program and in a routine alike.
TEST(Execution, ALineEventSetDuringARunSeesTheFollowingLines) {
  // Made by hand because Watch has to be declared before the text is compiled.
  auto script = std::make_unique<TmvScript>();
  script->AddRTTI();
  std::vector<AnsiString> lines;
  // Positions arrive as line:column, and only the part before the colon is kept. Watch holds a
  // reference to this object, so it has to outlive the run.
  const TmvRunLineEvent record = [&lines](TmvScript*, const AnsiString&, const AnsiString& pos) {
    lines.push_back(pos.substr(0, pos.find(':')));
  };
  // The callback is stored in the script itself, so it gets a plain pointer and no share in the
  // ownership.
  TmvScript* host = script.get();
  script->DeclareFunction(
      "procedure Watch(on: Boolean)",
      [host, &record](TObject*, TClass, const AnsiString&, TmvMethodHelper* caller) {
        if (static_cast<bool>(caller->ArgValue(0)))
          host->OnRunLine = record;
        else
          host->OnRunLine = nullptr;
        return Variant();
      });
  script->Lines()->SetText(
      Lines({"var r: Integer;", "function Twice(n: Integer): Integer;", "begin",
             "  Result := n * 2", "end;", "begin", "  r := Twice(1);", "  Watch(True);",
             "  r := Twice(r);", "  Watch(False);", "  r := Twice(r)", "end."}));
  ASSERT_TRUE(script->Compile()) << script->LastError;
  script->Execute();
  EXPECT_EQ(lines, (std::vector<AnsiString>{"9", "4", "10"}));
  // r goes 2, 4, 8: the calls compute the same whether or not the event is set.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), 8));
}

// The recursion error is an ordinary exception to the script: its own except part catches it and
// the program finishes. Execute therefore does not throw here, and the message is read from
// ExceptionMessage.
TEST(Execution, UnboundedRecursionEndsInAnError) {
  auto script = Compiled("PascalScript",
                         Lines({"var r: Integer;", "function Down(n: Integer): Integer;",
                                "begin Result := Down(n + 1) end;", "begin", "  try",
                                "    r := Down(0)", "  except", "    r := -1", "  end", "end."}));
  script->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), -1));
  EXPECT_NE(static_cast<AnsiString>(ValueOf(*script, "ExceptionMessage"))
                .find("Слишком глубокая рекурсия"_a),
            AnsiString::npos);
}

// A routine the host calls by name (as a report calls its event handlers)
// is guarded as a run is: an endless recursion whose call sits under a
// chain of sums ends in the recursion error before the stack runs out.
TEST(Execution, UnboundedRecursionFromAHostCallEndsInAnError) {
  // The sixty added terms put the recursive call at the bottom of a deep expression, so each level
  // of Down needs much more stack than in the test above. A guard that only suits short statements
  // would come too late.
  AnsiString sum = "Down(n + 1)";
  for (int i = 0; i < 60; ++i)
    sum += " + 1";
  auto script =
      Compiled("PascalScript", Lines({"function Down(n: Integer): Integer;",
                                      ("begin Result := " + sum + " end;").c_str(), "begin end."}));
  try {
    // Execute is never called: the routine is entered straight from the host, with its arguments
    // in an array, and the guard has to work on that path as well. The error comes out as an
    // exception because nothing in the script catches it.
    script->CallFunction("Down", VarArrayOf({0}));
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Слишком глубокая рекурсия"_a), AnsiString::npos) << e.Message();
  }
}

// Compile returns false and throws nothing; the message and position are left in LastError and
// LastErrorPos. The helper Compiled is no use here, as it treats a failed compile as a test
// failure.
TEST(Execution, BuildErrorsNameTheProblemAndItsPosition) {
  struct Case {
    const char* language;
    AnsiString text;
    const char* message;
    const char* position;
  };
  // A position is often the column just past the text at fault: in "var x: TFoo;" column 12 is the
  // semicolon after the name. A wrong argument count points at the closing bracket, while the loop
  // variable error points at the word for. The last case asks for 100000001 * 2 elements, far over
  // the limit, and is refused while compiling, before any run could try to reserve them.
  const Case cases[] = {
      {"PascalScript", Lines({"var x: TFoo;", "begin end."}), "Unknown type: 'TFoo'", "1:12"},
      {"PascalScript", Lines({"var i: Integer;", "begin", "  i := 'a'", "end."}),
       "Incompatible types: 'Integer', 'String'", "3:11"},
      {"PascalScript", Lines({"begin", "  x := 1", "end."}), "Undeclared identifier: 'x'", "2:4"},
      {"PascalScript", Lines({"var i, i: Integer;", "begin end."}), "Identifier redeclared: 'i'",
       "1:9"},
      {"PascalScript",
       Lines({"procedure P(a, b: Integer);", "begin end;", "begin", "  P(1)", "end."}),
       "Not enough actual parameters", "4:6"},
      {"PascalScript",
       Lines({"procedure P(a: Integer);", "begin end;", "begin", "  P(1, 2)", "end."}),
       "Too many actual parameters", "4:9"},
      {"PascalScript", Lines({"var s: String;", "begin", "  for s := 1 to 2 do", "end."}),
       "For loop variable must be numeric variable", "3:3"},
      {"PascalScript", Lines({"const C = 1;", "begin", "  C := 2", "end."}),
       "Left side cannot be assigned to", "3:4"},
      {"PascalScript", Lines({"const S = 'abc';", "begin", "  S[1] := 'x'", "end."}),
       "Left side cannot be assigned to", "3:6"},
      {"PascalScript", Lines({"var i: Integer;", "begin", "  i := 1 + 'a'", "end."}),
       "Incompatible types", "3:11"},
      {"PascalScript", Lines({"var a: array [0..100000000, 1..2] of Integer;", "begin end."}),
       "Слишком большой массив: больше 16777216 элементов", "1:33"},
  };
  for (const Case& c : cases) {
    TmvScript script;
    script.AddRTTI();
    script.SyntaxType = c.language;
    script.Lines()->SetText(c.text);
    EXPECT_FALSE(script.Compile()) << c.text;
    // Some expected messages are in Cyrillic and written here as UTF-8, while the script keeps its
    // texts in the single-byte code page, so they are converted before comparing.
    EXPECT_EQ(script.LastError, Utf8ToAnsi(c.message)) << c.text;
    EXPECT_EQ(script.LastErrorPos, c.position) << c.text;
  }

  // Without declarations required, a name used in a routine becomes a
  // variable of the whole script.
  auto basic = Compiled("BasicScript", Lines({"sub P", "  x = 1", "end sub", "P"}));
  basic->Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(*basic, "x"), 1));
}

// An operand read before a call that changes it keeps the value it had,
// in an expression and in an assignment to itself; a text joined to a
// Variant holding a number adds numbers; many arguments, one of them a
// call of the same routine, are all computed before the call starts.
TEST(Execution, OperandsAndArgumentsKeepTheValuesTheyHadBeforeACall) {
  // Bump changes x and Grow changes s while the expression that reads them is still being
  // computed, so the order of reading shows in the result.
  auto script = Compiled("PascalScript",
                         Lines({"var x, y, r: Integer; s, t: String; v: Variant;",
                                "function Bump: Integer;",
                                "begin",
                                "  x := x + 10;",
                                "  Result := 5",
                                "end;",
                                "function Grow: String;",
                                "begin",
                                "  s := s + 'zz';",
                                "  Result := 'b'",
                                "end;",
                                "function Sum7(a, b, c, d, e, f, g: Integer): Integer;",
                                "begin",
                                "  Result := a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + g * 7",
                                "end;",
                                "begin",
                                "  x := 1;",
                                "  y := x + Bump;",
                                "  x := 1;",
                                "  x := x + Bump;",
                                "  s := 'a';",
                                "  s := s + Grow;",
                                "  t := '1';",
                                "  v := 2;",
                                "  t := t + v;",
                                "  r := Sum7(Sum7(1, 1, 1, 1, 1, 1, 1), 2, 3, 4, 5, 6, 7)",
                                "end."}));
  script->Execute();
  // x is read as 1 before Bump raises it to 11, so y is 1 + 5 = 6. Reading it afterwards would
  // give 16.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "y"), 6)) << VarToStr(ValueOf(*script, "y"));
  // The assignment comes last and replaces the 11 that Bump left in x with 1 + 5.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "x"), 6)) << VarToStr(ValueOf(*script, "x"));
  // Grow turned s into "azz" in the meantime, but the sum had already taken "a", and its result
  // replaces the longer text.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "s"), "ab")) << VarToStr(ValueOf(*script, "s"));
  // Joining as text would give "12". The number in the Variant makes it an addition, and the
  // declared String type turns the 3 back into text.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "t"), "3")) << VarToStr(ValueOf(*script, "t"));
  // The weights give each parameter its own share, so swapped arguments would show. The inner call
  // gives 28, and the outer one 28 + 4 + 9 + 16 + 25 + 36 + 49 = 167. The inner call uses the same
  // seven parameters, so the outer values must not be placed there before it has finished.
  EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), 167)) << VarToStr(ValueOf(*script, "r"));
}

// Each level of a recursion gets its argument and its own result back
// after the deeper calls: a result read after a recursive call and passed
// on as an argument, a text result built on the way back, a local read
// after the call, and an early return from the middle of the recursion.
TEST(Execution, RecursiveCallsGiveEachLevelItsOwnValuesInEveryLanguage) {
  // In the Pascal Sum the name Result serves as a variable: it is read, passed on as Result - 1
  // and added to after the call. Depth calls itself as a statement and drops the inner result,
  // which must not leak into its own.
  const SameProgram programs[] = {
      {"PascalScript", Lines({"var a, b, c, d: Variant;",
                              "function Sum(n: Integer): Integer;",
                              "begin",
                              "  Result := n;",
                              "  if n > 0 then Result := Result + Sum(Result - 1);",
                              "  Result := Result * 1",
                              "end;",
                              "function Stars(n: Integer): String;",
                              "begin",
                              "  if n = 0 then Result := '' else Result := Stars(n - 1) + '*' + "
                              "IntToStr(n)",
                              "end;",
                              "function Depth(n: Integer): Integer;",
                              "var seen: Integer;",
                              "begin",
                              "  seen := n;",
                              "  if n > 0 then Depth(n - 1);",
                              "  Result := seen * 10 + n",
                              "end;",
                              "function FirstOver(n, limit: Integer): Integer;",
                              "begin",
                              "  Result := n;",
                              "  if n > limit then exit;",
                              "  Result := FirstOver(n * 2, limit) + 1",
                              "end;",
                              "begin",
                              "  a := Sum(4); b := Stars(3); c := Depth(3); d := FirstOver(1, 20)",
                              "end."})},
      {"C++Script",
       Lines({"Variant a, b, c, d;",
              "int Sum(int n) { int r; r = n; if (n > 0) r = r + Sum(r - 1); return r; }",
              "string Stars(int n) { if (n == 0) return \"\"; return Stars(n - 1) + \"*\" + "
              "IntToStr(n); }",
              "int Depth(int n) { int seen; seen = n; if (n > 0) Depth(n - 1); return seen * 10 + "
              "n; }",
              "int FirstOver(int n, int limit) { if (n > limit) return n; return FirstOver(n * 2, "
              "limit) + 1; }",
              "{ a = Sum(4); b = Stars(3); c = Depth(3); d = FirstOver(1, 20); }"})},
      {"BasicScript", Lines({"function Sum(n)",
                             "  dim r",
                             "  r = n",
                             "  if n > 0 then r = r + Sum(r - 1)",
                             "  return r",
                             "end function",
                             "function Stars(n)",
                             "  if n = 0 then return \"\"",
                             "  return Stars(n - 1) & \"*\" & IntToStr(n)",
                             "end function",
                             "function Depth(n)",
                             "  dim seen",
                             "  seen = n",
                             "  if n > 0 then Depth(n - 1)",
                             "  return seen * 10 + n",
                             "end function",
                             "function FirstOver(n, limit)",
                             "  if n > limit then return n",
                             "  return FirstOver(n * 2, limit) + 1",
                             "end function",
                             "a = Sum(4)",
                             "b = Stars(3)",
                             "c = Depth(3)",
                             "d = FirstOver(1, 20)"})},
      {"JScript",
       Lines({"function Sum(n) { var r; r = n; if (n > 0) r = r + Sum(r - 1); return r; }",
              "function Stars(n) { if (n == 0) return \"\"; return Stars(n - 1) + \"*\" + "
              "IntToStr(n); }",
              "function Depth(n) { var seen; seen = n; if (n > 0) Depth(n - 1); return seen * 10 "
              "+ n; }",
              "function FirstOver(n, limit) { if (n > limit) return n; return FirstOver(n * 2, "
              "limit) + 1; }",
              "a = Sum(4);", "b = Stars(3);", "c = Depth(3);", "d = FirstOver(1, 20);"})},
  };
  for (const SameProgram& program : programs) {
    auto script = Compiled(program.language, program.text);
    script->Execute();
    // 4 + 3 + 2 + 1 + 0, each term being the value that its level held before going deeper.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "a"), 10))
        << program.language << ": " << VarToStr(ValueOf(*script, "a"));
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "b"), "*1*2*3"))
        << program.language << ": " << VarToStr(ValueOf(*script, "b"));
    // seen and n must both be 3 again at the top level, which gives 3 * 10 + 3. Values left over
    // from the deepest call would give 0.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "c"), 33))
        << program.language << ": " << VarToStr(ValueOf(*script, "c"));
    // n doubles from 1 to 32, the first value over 20, and each of the five levels above adds 1 on
    // the way back, which makes 37. The deepest level leaves early, and that must not end the
    // levels above it.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "d"), 37))
        << program.language << ": " << VarToStr(ValueOf(*script, "d"));
  }
}

// The main text names only the unit, yet it can call Tax, whose body in turn uses the unit's own
// constant Rate: 1000 * 6 / 100 = 60.
TEST(Execution, UnitsJoinTheScriptsNames) {
  TmvScript script;
  script.AddRTTI();
  // Called while compiling, so it has to be set before Compile. The name comes without its quotes,
  // and the handler answers by filling in text; a unit is a complete program with its own closing
  // "begin end.".
  script.OnGetUnit = [](TmvScript*, const AnsiString& name, AnsiString& text) {
    if (name == "rates")
      text = Lines({"const Rate = 6;", "function Tax(sum: Double): Double;",
                    "begin Result := sum * Rate / 100 end;", "begin end."});
  };
  script.Lines()->SetText(
      Lines({"uses 'rates';", "var t: Double;", "begin", "  t := Tax(1000)", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError << " " << script.LastErrorPos;
  script.Execute();
  EXPECT_TRUE(VarSameValue(ValueOf(script, "t"), 60.0));
}

// A function that takes its arguments as written receives the text of the
// argument from the unit that holds the call, not from the script at the
// same line and column.
TEST(Execution, AMacroCalledInAUnitReceivesTheTextWrittenThere) {
  TmvScript script;
  script.AddRTTI();
  // Because of macrofunction, ArgValue(0) is the source text of the argument and not its value:
  // for 2 * 3 the callback gets those characters, not 6.
  script.DeclareFunction(
      "macrofunction Written(e: Variant): Variant",
      [](TObject*, TClass, const AnsiString&, TmvMethodHelper* call) { return call->ArgValue(0); });
  script.OnGetUnit = [](TmvScript*, const AnsiString& name, AnsiString& text) {
    if (name == "inner")
      text = Lines({"function Inner: Variant;", "begin", "  Result := Written(2 * 3)", "end;",
                    "begin end."});
    else
      text = Lines({"uses 'inner';", "function Outer: Variant;", "begin",
                    "  Result := Written(1 +  2)", "end;", "begin end."});
  };
  script.Lines()->SetText(Lines({"uses 'outer';", "var a, b, c: Variant;", "begin",
                                 "  a := Outer; b := Inner;", "  c := Written(a + b)", "end."}));
  ASSERT_TRUE(script.Compile()) << script.LastError << " " << script.LastErrorPos;
  script.Execute();
  // The two blanks after the plus sign show that the text is passed on exactly as written, not put
  // together again from its tokens.
  EXPECT_TRUE(VarSameValue(ValueOf(script, "a"), "1 +  2"));
  EXPECT_TRUE(VarSameValue(ValueOf(script, "b"), "2 * 3"));
  EXPECT_TRUE(VarSameValue(ValueOf(script, "c"), "a + b"));
}

// A Pascal program is complete at its "end.": notes written after it, even
// ones that would not parse, are not read. Text left after a program of a
// language without an end mark is still a statement that did not parse.
TEST(Execution, APascalProgramEndsAtItsEndMark) {
  // The empty text is the plain case for comparison. The others hold an unclosed comment, a broken
  // statement and an open bracket, which would stop the compile if anything read them.
  const AnsiString notes[] = {
      "",
      "\r\nЗаметки к отчету: { не закрыто"_a,
      Lines({"{", "**********Script from parent report**********", "begin", "  { old note }",
             "  a := ;", "end.", "}"}),
      "end. end. ( x := 1",
  };
  for (const AnsiString& after : notes) {
    auto script =
        Compiled("PascalScript", Lines({"var a: Integer;", "begin", "  a := 7", "end."}) + after);
    script->Execute();
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "a"), 7)) << AnsiToUtf8(after);
  }
  TmvScript script;
  script.AddRTTI();
  script.SyntaxType = "C++Script";
  // The block is a complete program, so the fifth line is left over. The error is placed at its
  // first column, where the unread text begins, and not at the semicolon where the expression is
  // lacking.
  script.Lines()->SetText(Lines({"int a;", "{", "  a = 7;", "}", "a = ;"}));
  EXPECT_FALSE(script.Compile());
  EXPECT_EQ("5:1", script.LastErrorPos);
}

// A var argument is written back into what the caller named, a plain
// variable, an element of an array or a text, before the rest of the
// expression reads it.
TEST(Execution, VarArgumentsReachTheirTargetsBeforeTheNextOperand) {
  // Bump(n) sets n to 1 and returns 100, and the n that follows is read as 1, so r is 101.
  // Bump(a[2]) turns 5 into 6 and returns 600, so r grows by 606 to 707. Writing the arguments
  // back only after the whole expression would give 705.
  const SameProgram programs[] = {
      {"PascalScript",
       Utf8ToAnsi(Lines({"var n, r: Integer; a: array [1..2] of Integer; s, t: String;",
                         "function Bump(var x: Integer): Integer;", "begin", "  x := x + 1;",
                         "  Result := x * 100", "end;", "procedure Mark(var p: String);", "begin",
                         "  p[2] := 'Ю'", "end;", "begin", "  n := 0;", "  r := Bump(n) + n;",
                         "  a[2] := 5;", "  r := r + Bump(a[2]) + a[2];", "  s := 'абв';",
                         "  t := s;", "  Mark(s)", "end."}))},
      {"BasicScript",
       Utf8ToAnsi(Lines({"dim a[3] as Integer", "function Bump(byref x)", "  x = x + 1",
                         "  return x * 100", "end function", "sub Mark(byref p)", "  p[2] = \"Ю\"",
                         "end sub", "n = 0", "r = Bump(n) + n", "a[2] = 5",
                         "r = r + Bump(a[2]) + a[2]", "s = \"абв\"", "t = s", "Mark(s)"}))},
  };
  for (const SameProgram& program : programs) {
    auto script = Compiled(program.language, program.text);
    script->Execute();
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "n"), 1)) << program.language;
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "r"), 707)) << program.language;
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "s"), "аЮв"_a)) << program.language;
    // t was assigned from s before Mark changed its second letter. A changed t would mean that the
    // two variables shared one text.
    EXPECT_TRUE(VarSameValue(ValueOf(*script, "t"), "абв"_a)) << program.language;
  }
}

}  // namespace
