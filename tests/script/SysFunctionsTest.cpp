// The built-in functions as scripts call them, in the program's Russian
// format settings: every function with its result, and its error on a bad
// argument.
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Variants.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;

// Fixes the clock at 14.03.2024 (a Thursday) 09:30:15.
class SysFunctions : public ::testing::Test {
 protected:
  // Date, Time and Now depend on the clock, so their rows need a fixed one. A date is a whole
  // number of days and a time a fraction of a day, hence the sum.
  void SetUp() override {
    SetNowSource([] { return EncodeDate(2024, 3, 14) + EncodeTime(9, 30, 15, 0); });
  }
  // The source is set outside the fixture and would otherwise stay in force for later tests.
  void TearDown() override { SetNowSource(nullptr); }

  // The value as text, or "!" and the error message.
  static AnsiString Run(const AnsiString& expression) {
    // A new script for every expression, so nothing carries over from one row to the next.
    TmvScript script;
    try {
      const Variant value = script.Evaluate(expression);
      // Errors come in two ways. One found while compiling sets EvaluationFailed and arrives as
      // the returned value, marked here with "compile: "; one raised while running is thrown and
      // marked with "!".
      if (script.EvaluationFailed)
        return "compile: " + VarToStr(value);
      return VarToStr(value);
    } catch (const Exception& e) {
      return "!" + e.Message();
    }
  }
};

// Both texts in UTF-8, so that the table reads as the user types it.
struct Row {
  const char* expression;
  const char* expected;  // "!" then the start of the error message for errors
};

TEST_F(SysFunctions, EachFunctionGivesItsResultOrItsError) {
  // The VarType rows are sums of type codes: 8204 is varArray (8192) plus varVariant (12), and
  // 28671 is varByRef (16384) plus varArray (8192) plus varTypeMask (4095). Array sizes are
  // limited by the product of the dimensions too: 10000 by 10000 bytes is refused although neither
  // bound is large by itself.
  const Row rows[] = {
      // Value to text.
      {"IntToStr(-42)", "-42"},
      {"IntToStr('x')", "compile: Incompatible types"},
      {"IntToStr(Null)", "!"},
      {"FloatToStr(2.5)", "2,5"},
      {"FloatToStr(1/3)", "0,333333333333333"},
      {"DateToStr(EncodeDate(2024, 3, 5))", "05.03.2024"},
      {"TimeToStr(EncodeTime(7, 5, 9, 0))", "7:05:09"},
      {"DateTimeToStr(EncodeDate(2024, 3, 5))", "05.03.2024"},
      {"DateTimeToStr(EncodeDate(2024, 3, 5) + EncodeTime(7, 5, 9, 0))", "05.03.2024 7:05:09"},
      {"BoolToStr(True)", "-1"},
      {"BoolToStr(False)", "0"},
      {"VarToStr(Null)", ""},
      {"VarToStr(12)", "12"},
      {"DateToStr(Null)", "!"},
      // Text to value.
      {"StrToInt(' 17')", "17"},
      {"StrToInt('12a')", "!'12a' is not a valid integer value"},
      {"StrToInt64('9000000000')", "9000000000"},
      {"StrToInt64('x')", "!"},
      {"StrToFloat('1,25')", "1,25"},
      {"StrToFloat('1.25')", "!"},
      {"DateToStr(StrToDate('01.02.2023'))", "01.02.2023"},
      {"StrToDate('31.02.2024')", "!"},
      // The parsed dates stay dates: shown and added to as dates.
      {"StrToDate('01.02.2023')", "01.02.2023"},
      {"StrToDate('28.02.2023') + 1", "01.03.2023"},
      {"StrToDate('01.02.2023') + StrToTime('10:20:30')", "01.02.2023 10:20:30"},
      {"StrToDateTime('01.02.2023 10:20:30')", "01.02.2023 10:20:30"},
      {"TimeToStr(StrToTime('10:20:30'))", "10:20:30"},
      {"StrToTime('25:00')", "!"},
      {"DateTimeToStr(StrToDateTime('01.02.2023 10:20:30'))", "01.02.2023 10:20:30"},
      {"StrToDateTime('вчера')", "!"},
      {"BoolToStr(StrToBool('true'))", "-1"},
      {"BoolToStr(StrToBool('0'))", "0"},
      {"BoolToStr(StrToBool('2'))", "-1"},
      {"StrToBool('yes')", "!'yes' is not a valid boolean value"},
      // Formatting.
      {"Format('%s-%d', ['a', 7])", "a-7"},
      {"Format('%.2f', [1234.5])", "1234,50"},
      {"Format('%d', ['a'])", "!Format '%d' invalid or incompatible with argument"},
      {"Format('%s %s', ['a'])", "!No argument for format '%s %s'"},
      {"Format('%s', 5)", "compile: Incompatible types"},
      {"FormatFloat('#,##0.00', 1234.5)", "1\u00a0234,50"},
      {"FormatDateTime('dd.mm.yyyy hh:nn', EncodeDate(2024, 1, 9) + EncodeTime(8, 7, 0, 0))",
       "09.01.2024 08:07"},
      {"FormatMaskText('000-000;0;_', '123456')", "123-456"},
      // Dates.
      {"EncodeDate(2024, 2, 30)", "!"},
      {"EncodeTime(24, 0, 0, 0)", "!"},
      {"DateToStr(Date)", "14.03.2024"},
      {"TimeToStr(Time)", "9:30:15"},
      {"DateTimeToStr(Now)", "14.03.2024 9:30:15"},
      {"Trunc(Time)", "0"},
      {"Frac(Date)", "0"},
      {"DayOfWeek(EncodeDate(2024, 3, 10))", "1"},
      {"DayOfWeek(EncodeDate(2024, 3, 16))", "7"},
      {"IsLeapYear(2000)", "True"},
      {"IsLeapYear(1900)", "False"},
      {"DaysInMonth(2024, 2)", "29"},
      {"DaysInMonth(1900, 2)", "28"},
      {"DaysInMonth(2000, 2)", "29"},
      {"DaysInMonth(2023, 4)", "30"},
      {"DaysInMonth(2023, 13)", "0"},
      // Strings.
      {"Length('abc')", "3"},
      {"Length('Счёт')", "4"},
      {"Length(VarArrayCreate([0, 4], varVariant))", "5"},
      {"Length(VarArrayCreate([2, 4], varInteger))", "3"},
      {"Copy('Книга доходов', 7, 6)", "доходо"},
      {"Copy('abcdef', 0, 2)", "ab"},
      {"Copy('abcdef', 5, 10)", "ef"},
      {"Copy('abcdef', 7, 1)", ""},
      {"Copy('abcdef', 2, -1)", ""},
      {"Pos('b', 'abcb')", "2"},
      {"Pos('B', 'abcb')", "0"},
      {"Uppercase('иван ivan')", "ИВАН IVAN"},
      {"Lowercase('ЁЛКА Tree')", "ёлка tree"},
      {"Trim(#9 + ' итого ' + #13)", "итого"},
      {"NameCase('иВАН петров')", "Иван Петров"},
      {"NameCase('')", ""},
      {"NameCase('a b ')", "A B "},
      {"CompareText('abc', 'ABD')", "-1"},
      {"CompareText('Акт', 'акт')", "0"},
      {"CompareText('б', 'А')", "1"},
      {"Chr(65)", "A"},
      {"Chr(321)", "A"},
      {"Ord('A')", "65"},
      {"Ord('я')", "255"},
      {"Ord('')", "0"},
      {"Uppercase(Null)", "!"},
      // Maths.
      {"Round(2.5)", "2"},
      {"Round(3.5)", "4"},
      {"Round(-2.5)", "-2"},
      {"Round(2.6)", "3"},
      {"Trunc(-2.7)", "-2"},
      {"Trunc(1e30)", "!"},
      {"Int(3.7)", "3"},
      {"Int(-3.7)", "-3"},
      {"Frac(-3.25)", "-0,25"},
      {"Sqrt(6.25)", "2,5"},
      {"Sqrt(-1)", "!"},
      {"Abs(-1.5)", "1,5"},
      {"Sin(0)", "0"},
      {"Cos(0)", "1"},
      {"ArcTan(1) * 4 = Pi", "True"},
      {"Round(Tan(Pi / 4) * 1000)", "1000"},
      {"Exp(0)", "1"},
      {"Exp(100000)", "!"},
      {"Ln(Exp(2))", "2"},
      {"Ln(0)", "!"},
      {"Ln(-1)", "!"},
      {"Pi", "3,14159265358979"},
      {"Sqrt('x')", "compile: Incompatible types"},
      {"Sqrt(Null)", "!"},
      // Others.
      {"(Random >= 0) and (Random < 1)", "True"},
      {"ValidInt('12')", "True"},
      {"ValidInt('12a')", "False"},
      {"ValidFloat('1,5')", "True"},
      {"ValidFloat('1.5x')", "False"},
      {"ValidDate('29.02.2024')", "True"},
      {"ValidDate('31.02.2024')", "False"},
      {"ExtractFilePath('C:\\Отчёты\\книга.kt3')", "C:\\Отчёты\\"},
      {"ExtractFilePath('D:книга.kt3')", "D:"},
      {"ExtractFilePath('книга.kt3')", ""},
      {"ExtractFilePath('/home/бухгалтер/отчёты/книга.kt3')", "/home/бухгалтер/отчёты/"},
      {"CreateOleObject('Нет.Такого')", "!Объект автоматизации \"Нет.Такого\" не зарегистрирован"},
      {"VarArrayCreate([0], varVariant)", "!"},
      {"VarArrayCreate([0, 2000000000], varVariant)", "!Слишком большой массив"},
      {"VarArrayCreate([1, 10000, 1, 10000], varByte)", "!Слишком большой массив"},
      {"VarArrayCreate(5, varVariant)", "compile: Incompatible types"},
      {"VarType(Null)", "1"},
      {"VarType('a')", "256"},
      {"VarType(VarArrayCreate([0, 1], varVariant))", "8204"},
      {"varByRef + varArray + varTypeMask", "28671"},
      {"varStrArg", "72"},
  };
  for (const Row& row : rows) {
    // The script works on single-byte text, which is why Length('Счёт') is 4 and Ord('я') is 255.
    // The result is turned back into UTF-8 to compare with the table.
    const AnsiString actual = AnsiToUtf8(Run(Utf8ToAnsi(row.expression)));
    const AnsiString expected = row.expected;
    // Error rows compare just the beginning, so a bare "!" accepts any run-time error and a longer
    // text pins the start of its message. Other rows must match in full; the test for an empty
    // expectation comes first because expected[0] is examined next.
    if (!expected.empty() && (expected[0] == '!' || expected.starts_with("compile: ")))
      EXPECT_EQ(actual.substr(0, expected.size()), expected) << row.expression;
    else
      EXPECT_EQ(actual, expected) << row.expression;
  }
}

// The same exception is seen from both sides: inside a try block the script reads its message, and
// without one it leaves the script and reaches the host through Run.
TEST_F(SysFunctions, RaiseExceptionReachesTheScriptsHandler) {
  TmvScript script;
  script.AddRTTI();
  script.Lines()->SetText(
      Utf8ToAnsi(Lines({"var m: String;", "begin", "  try", "    RaiseException('Сбой');",
                        "  except", "    m := ExceptionMessage", "  end", "end."})));
  ASSERT_TRUE(script.Compile()) << script.LastError;
  script.Execute();
  EXPECT_EQ(VarToStr(script.Find("m")->GetValue()), "Сбой"_a);
  EXPECT_EQ(Run("RaiseException('Сбой')"_a), "!Сбой"_a);
}

// Var parameters: written back after the work, left alone when it fails.
TEST_F(SysFunctions, ProceduresStoreIntoTheirVarArguments) {
  // Both programs must end with the same values. Text s goes from abcdef to aef to aXYef. Deleting
  // from position 0 removes nothing from t, or it could not still begin with "Кни" after SetLength
  // cuts it to 3. The number x goes from 1.5 to 2.5, and i from 10 to 7 to 12. BasicScript uses
  // its variables without declaring them and calls DeleteStr where the Pascal text also uses
  // Delete.
  const std::pair<const char*, const char*> programs[] = {
      {"PascalScript",
       "var s, t, a: Variant; y, m, d, h, n, c, ms: Word; x: Variant; i: Integer;\r\n"
       "begin\r\n"
       "  s := 'abcdef'; Delete(s, 2, 3); t := 'Книга'; DeleteStr(t, 0, 2);\r\n"
       "  Insert('XY', s, 2); Insert('-', t, 99);\r\n"
       "  DecodeDate(EncodeDate(2024, 3, 14), y, m, d);\r\n"
       "  DecodeTime(EncodeTime(9, 8, 7, 6), h, n, c, ms);\r\n"
       "  a := VarArrayCreate([0, 4], varVariant); a[1] := 'b'; SetLength(a, 2);\r\n"
       "  x := 1.5; Inc(x); i := 10; Dec(i, 3); Inc(i, 5);\r\n"
       "  SetLength(t, 3)\r\n"
       "end."},
      {"BasicScript",
       "s = \"abcdef\" : DeleteStr(s, 2, 3) : t = \"Книга\" : DeleteStr(t, 0, 2)\r\n"
       "Insert(\"XY\", s, 2) : Insert(\"-\", t, 99)\r\n"
       "DecodeDate(EncodeDate(2024, 3, 14), y, m, d)\r\n"
       "DecodeTime(EncodeTime(9, 8, 7, 6), h, n, c, ms)\r\n"
       "a = VarArrayCreate([0, 4], varVariant) : a[1] = \"b\" : SetLength(a, 2)\r\n"
       "x = 1.5 : Inc(x) : i = 10 : Dec(i, 3) : Inc(i, 5)\r\n"
       "SetLength(t, 3)\r\n"},
  };
  for (const auto& [language, text] : programs) {
    TmvScript script;
    script.AddRTTI();
    script.SyntaxType = language;
    script.Lines()->SetText(Utf8ToAnsi(text));
    ASSERT_TRUE(script.Compile()) << language << ": " << script.LastError << " "
                                  << script.LastErrorPos;
    script.Execute();
    const auto value = [&](const char* name) { return script.Find(name)->GetValue(); };
    EXPECT_EQ(VarToStr(value("s")), "aXYef") << language;
    EXPECT_EQ(VarToStr(value("t")), "Кни"_a) << language;
    EXPECT_EQ(VarToStr(value("y")) + "." + VarToStr(value("m")) + "." + VarToStr(value("d")),
              "2024.3.14")
        << language;
    // Hour 9, minute 8, second 7 and millisecond 6 joined without separators; four different
    // digits reveal any swapped argument.
    EXPECT_EQ(
        VarToStr(value("h")) + VarToStr(value("n")) + VarToStr(value("c")) + VarToStr(value("ms")),
        "9876")
        << language;
    const Variant a = value("a");
    // The array shrank from five elements to two, so its upper bound is 1, and the element stored
    // at 1 before the call has to survive.
    EXPECT_EQ(VarArrayHighBound(a, 1), 1) << language;
    EXPECT_EQ(VarToStr(VarArrayGet(a, {1})), "b") << language;
    EXPECT_EQ(VarToStr(value("x")), "2,5") << language;
    EXPECT_EQ(VarToStr(value("i")), "12") << language;
  }
}

// A value that is neither text nor array, or an array grown past what a
// script may hold: the error reaches the script and the variable stays.
TEST_F(SysFunctions, AFailedCallLeavesItsVarArgumentAlone) {
  struct Case {
    const char* body;
    // An expression evaluated after the handler has run, so it sees what the failed call left in
    // the variable.
    const char* check;
    const char* expected;
  };
  const Case cases[] = {
      {"s := 7; SetLength(s, 2)", "s", "7"},
      {"s := VarArrayCreate([0, 1], varVariant); SetLength(s, 2000000000)", "Length(s)", "2"},
  };
  for (const Case& c : cases) {
    TmvScript script;
    script.AddRTTI();
    // The body runs inside try, and r is assigned after the handler. The script therefore finishes
    // normally in spite of the error, and both r and m can be read.
    script.Lines()->SetText(Lines({"var s, r: Variant; m: String;", "begin", "  try", c.body,
                                   "  except", "    m := ExceptionMessage", "  end;",
                                   (AnsiString("  r := ") + c.check).c_str(), "end."}));
    ASSERT_TRUE(script.Compile()) << script.LastError;
    script.Execute();
    EXPECT_EQ(VarToStr(script.Find("r")->GetValue()), c.expected) << c.body;
    // Without this, a SetLength that silently did nothing would pass as well, since the variable
    // would be unchanged in that case too.
    EXPECT_FALSE(VarToStr(script.Find("m")->GetValue()).empty()) << c.body;
  }
}

// SetLength on a two-dimensional array resizes its first dimension, the one
// Length counts, and keeps the elements inside the new bounds; a table of a
// million rows resized to a million rows stays as it is.
TEST_F(SysFunctions, SetLengthResizesTheFirstDimensionOfATable) {
  struct Case {
    const char* body;
    const char* check;
    const char* expected;
  };
  // The first array has rows 0 to 2 and columns 0 to 1. Cut to two rows it keeps a[1, 1], giving
  // "2" and "k" as "2k". In the second case row 2 is gone, so storing into it raises the bounds
  // error, which the script puts into m. In the third the rows 0 to 999999 already number a
  // million, and the call must leave that length as it was.
  const Case cases[] = {
      {"a := VarArrayCreate([0, 2, 0, 1], varVariant); a[1, 1] := 'k'; SetLength(a, 2)",
       "IntToStr(Length(a)) + a[1, 1]", "2k"},
      {"a := VarArrayCreate([0, 2, 0, 1], varVariant); SetLength(a, 2); a[2, 0] := 1", "m",
       "Variant array index out of bounds."},
      {"a := VarArrayCreate([0, 999999, 0, 0], varByte); SetLength(a, 1000000)", "Length(a)",
       "1000000"},
  };
  for (const Case& c : cases) {
    TmvScript script;
    script.AddRTTI();
    // The handler lets the script go on after an error, so a case can check either the array or,
    // through m, the message.
    script.Lines()->SetText(Lines({"var a, r: Variant; m: String;", "begin", "  try", c.body,
                                   "  except", "    m := ExceptionMessage", "  end;",
                                   (AnsiString("  r := ") + c.check).c_str(), "end."}));
    ASSERT_TRUE(script.Compile()) << script.LastError;
    script.Execute();
    EXPECT_EQ(VarToStr(script.Find("r")->GetValue()), c.expected) << c.body;
  }
}

}  // namespace
