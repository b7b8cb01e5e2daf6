/*
 * Checks the runtime's Variant against fixed tables of expected results: type codes, conversions,
 * arithmetic, comparisons, by-reference values, arrays and SQL timestamps. The fixture pins the
 * global FormatSettings before a test and puts it back after, because text conversion reads that
 * global. Larger tests build a local table of cases first, so the operators run while the table is
 * being built, and then loop over it checking type and value. Error tests pass a lambda to
 * VariantMessageOf, which turns the raised exception into its message, or use EXPECT_THROW where
 * the exception class is enough. Expected values are written in terms of the pinned settings, so
 * "1,5" is a number here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Variants.h"

namespace {

// The program's settings: "," as the decimal separator, "dd.mm.yyyy" dates.
class VariantTest : public testing::Test {
 protected:
  // The whole record is saved before the first change, since FormatSettings is shared by the
  // process and a test may alter it further. Starting from Create() instead of the current global
  // keeps the expected texts independent of what ran earlier.
  void SetUp() override {
    saved_ = FormatSettings;
    FormatSettings = TFormatSettings::Create();
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.DateSeparator = '.';
    FormatSettings.ShortDateFormat = "dd.mm.yyyy";
  }
  // Googletest calls this after a failed assertion as well, so a failing test does not leave its
  // separators behind for the next one.
  void TearDown() override { FormatSettings = saved_; }

 private:
  // The settings as they stood before SetUp; valid from SetUp to TearDown.
  TFormatSettings saved_;
};

// Runs Action and returns the message of the exception of type E it raises.
template <class E>
AnsiString VariantMessageOf(const std::function<void()>& action) {
  // Exceptions derived from E are caught too. One of an unrelated class passes through and is
  // reported by googletest as a failure of the test.
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  // This text matches none of the expected messages, so an action that raises nothing fails the
  // comparison with a readable reason.
  return "(nothing raised)";
}

// The C++ type of the argument picks the code, which is why the literals carry casts: 1.5f stays
// varSingle, while 1.5 and 1.5L both end as varDouble. Narrow text gives varString and char16_t
// text gives varOleStr, whether passed as a literal or as a string object.
TEST_F(VariantTest, ConstructionGivesTheTypeCode) {
  struct Case {
    Variant value;
    TVarType type;
  };
  const Case cases[] = {
      {Variant(), varEmpty},
      {Null(), varNull},
      {Variant(true), varBoolean},
      {Variant(ShortInt(-1)), varShortInt},
      {Variant(Byte(1)), varByte},
      {Variant(SmallInt(1)), varSmallint},
      {Variant(Word(1)), varWord},
      {Variant(1), varInteger},
      {Variant(LongWord(1)), varLongWord},
      {Variant(Int64(1)), varInt64},
      {Variant(1.5f), varSingle},
      {Variant(1.5), varDouble},
      {Variant(1.5L), varDouble},
      {Variant(Currency(1.5)), varCurrency},
      {VarFromDateTime(45000), varDate},
      {Variant("text"), varString},
      {Variant(AnsiString("text")), varString},
      {Variant(u"text"), varOleStr},
      {Variant(WideString(u"text")), varOleStr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VarType(c.value), c.type) << VarTypeAsText(c.type);
}

// A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.6 simply rounds up to
// 3. Text is first read as a number and then rounded the same way: "1,5" becomes 1.5 and then 2.
// Surrounding blanks are accepted, and "$FF" is hexadecimal, 15 * 16 + 15 = 255. A Boolean True
// converts to -1, but the text "True" converts to 1.
TEST_F(VariantTest, ConversionToIntegerRoundsHalvesToEvenAndReadsText) {
  struct Case {
    Variant value;
    Integer expected;
  };
  const Case cases[] = {
      {Variant(2.5), 2},
      {Variant(3.5), 4},
      {Variant(-2.5), -2},
      {Variant(2.6), 3},
      {Variant(Currency(2.5)), 2},
      {Variant(Currency(3.5)), 4},
      {Variant(true), -1},
      {Variant(false), 0},
      {Variant(), 0},
      {Variant("42"), 42},
      {Variant(" 42 "), 42},
      {Variant("1,5"), 2},
      {Variant("$FF"), 255},
      {Variant("True"), 1},
      {Variant("false"), 0},
      {Variant(u"-7"), -7},
      {Variant(Int64(2147483647)), 2147483647},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<Integer>(c.value), c.expected) << VarToStr(c.value);
}

// The message names the source type and the requested type, so both parts are compared. A value of
// a convertible kind that does not fit the target raises ERangeError instead of the cast error.
TEST_F(VariantTest, FailedConversionsRaiseTheRuntimeMessages) {
  EXPECT_EQ(VariantMessageOf<EVariantTypeCastError>([] { (void)static_cast<Integer>(Null()); }),
            "Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(
      VariantMessageOf<EVariantTypeCastError>([] { (void)static_cast<Integer>(Variant("abc")); }),
      "Could not convert variant of type (String) into type (Integer)");
  EXPECT_EQ(
      VariantMessageOf<EVariantTypeCastError>([] { (void)static_cast<double>(Variant("abc")); }),
      "Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(VariantMessageOf<EVariantTypeCastError>([] { (void)static_cast<bool>(Null()); }),
            "Could not convert variant of type (Null) into type (Boolean)");
  EXPECT_EQ(VariantMessageOf<EVariantTypeCastError>([] { (void)static_cast<AnsiString>(Null()); }),
            "Could not convert variant of type (Null) into type (String)");
  EXPECT_EQ(VariantMessageOf<EVariantTypeCastError>([] { (void)VarAsType(Null(), varDate); }),
            "Could not convert variant of type (Null) into type (Date)");
  // 3e9 is above 2147483647, the largest Integer, so it must raise and not wrap.
  EXPECT_THROW((void)static_cast<Integer>(Variant(3e9)), ERangeError);
  EXPECT_THROW((void)static_cast<Integer>(Variant(Int64(1) << 40)), ERangeError);
  // 300 fits an Integer but not the 0..255 of a Byte: the range that counts is the one of the
  // requested type.
  EXPECT_THROW((void)VarAsType(Variant(300), varByte), ERangeError);
  EXPECT_THROW((void)VarAsType(Variant(-1), varWord), ERangeError);
  // The largest single is about 3.4e38, so 1e39 has to raise instead of turning into infinity.
  EXPECT_THROW((void)VarAsType(Variant(1e39), varSingle), ERangeError);
  // Every variant error is an EVariantError, so callers can catch them as one.
  EXPECT_THROW((void)static_cast<double>(Variant("1.2.3")), EVariantError);
}

// Two formats are tried, so what a text means depends on the regional separator as well as on
// FormatSettings.
TEST_F(VariantTest, TextReadsInTheRegionalFormatThenInTheProgramsOne) {
  EXPECT_DOUBLE_EQ(static_cast<double>(Variant("1,5")), 1.5);
  // Here both formats use ",", so no attempt can read the point and the cast fails.
  EXPECT_THROW((void)static_cast<double>(Variant("1.5")), EVariantTypeCastError);
  // While the program uses "." the regional "," still reads.
  FormatSettings.DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(static_cast<double>(Variant("1.5")), 1.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(Variant("1,5")), 1.5);
  // Currency keeps four decimals, so 12.34 is held exactly and plain equality is enough, unlike
  // the doubles above.
  EXPECT_EQ(static_cast<Currency>(Variant("12.34")), Currency(12.34));
}

TEST_F(VariantTest, ConversionToText) {
  struct Case {
    Variant value;
    AnsiString expected;
  };
  const Case cases[] = {
      {Variant(), ""},
      {Variant(-12), "-12"},
      {Variant(Int64(9223372036854775807LL)), "9223372036854775807"},
      {Variant(1.5), "1,5"},
      {Variant(0.1 + 0.2), "0,3"},
      {Variant(1.0 / 3), "0,333333333333333"},
      {Variant(Currency(12.3)), "12,3"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(u"Wide"), "Wide"},
      {VarFromDateTime(EncodeDate(2024, 1, 24)), "24.01.2024"},
      {Variant("Доходы"_a), "Доходы"_a},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VarToStr(c.value), c.expected);
  // VarToStr gives empty text for Null, whereas a cast of Null to AnsiString raises. Code that
  // must tell the two apart cannot use VarToStr.
  EXPECT_EQ(VarToStr(Null()), "");
  // The default stands in for Null; a real value such as 5 keeps its own text.
  EXPECT_EQ(VarToStrDef(Null(), "нет"_a), "нет"_a);
  EXPECT_EQ(VarToStrDef(Variant(5), "нет"_a), "5");
  EXPECT_EQ(VarToWideStr(Variant("Я"_a)), u"Я");
}

// A number is true when it differs from zero, with no rounding first: 0.5 is true although it
// would round to the Integer 0, and so is 0.0001, the smallest Currency step. Text may be one of
// the words True and False in any letter case, or a number, so "0" is false and "-1" is true.
TEST_F(VariantTest, ConversionToBoolean) {
  struct Case {
    Variant value;
    bool expected;
  };
  const Case cases[] = {
      {Variant(), false},    {Variant(0), false},     {Variant(2), true},
      {Variant(0.5), true},  {Variant("TRUE"), true}, {Variant("false"), false},
      {Variant("0"), false}, {Variant("-1"), true},   {Variant(Currency(0.0001)), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<bool>(c.value), c.expected) << VarToStr(c.value);
  // "yes" is neither of the two words nor a number, so it raises instead of counting as false.
  EXPECT_THROW((void)static_cast<bool>(Variant("yes")), EVariantTypeCastError);
}

// VarAsType returns a new Variant whose code is the requested one, so the checks look at the code
// as well as the value.
TEST_F(VariantTest, VarAsTypeConvertsBetweenKinds) {
  EXPECT_EQ(VarType(VarAsType(Variant("12"), varInteger)), varInteger);
  EXPECT_EQ(static_cast<Integer>(VarAsType(Variant("12"), varInteger)), 12);
  EXPECT_EQ(VarAsType(Variant(1.5), varString), Variant("1,5"));
  EXPECT_EQ(VarType(VarAsType(Variant(1.5), varOleStr)), varOleStr);
  // Currency has four decimals, so 1.23456 is rounded to 1.2346, not cut to 1.2345.
  EXPECT_EQ(VarAsType(Variant(1.23456), varCurrency), Variant(Currency(1.2346)));
  EXPECT_EQ(VarType(VarAsType(Variant("24.01.2024"), varDate)), varDate);
  // A date is a count of days held as a double, so the parsed text can be compared with EncodeDate
  // as a number.
  EXPECT_DOUBLE_EQ(static_cast<double>(VarAsType(Variant("24.01.2024"), varDate)),
                   EncodeDate(2024, 1, 24));
  // Asking for varNull or varEmpty drops the value and does not raise. Null can therefore become
  // Empty, though its conversions to Integer, Date or String fail.
  EXPECT_TRUE(VarIsNull(VarAsType(Variant(5), varNull)));
  EXPECT_TRUE(VarIsEmpty(VarAsType(Null(), varEmpty)));
  EXPECT_EQ(VarType(VarAsType(Variant(5), varInt64)), varInt64);
}

// The kinds of both operands decide the result's type, and an integer result that does not fit is
// widened instead of wrapping. Both the type and the value matter to callers, so each row states
// both.
TEST_F(VariantTest, ArithmeticFollowsTheClassesOfBothOperands) {
  struct Case {
    // The expression in Pascal notation; it labels a failed row.
    const char* what;
    Variant result;
    TVarType type;
    // May be of another kind than the result, since VarSameValue compares across kinds.
    Variant expected;
  };
  // A whole day number with no time part, so adding or subtracting whole days stays exact in a
  // double.
  const TDateTime day = EncodeDate(2024, 1, 24);
  // Integers widen on overflow: 65536 * 65536 is 2^32 and becomes a double. Division by "/" gives
  // a double even for 7 / 2, while div rounds its operands first, so 7.6 div 2 is 8 div 2 = 4.
  // True counts as -1, so True + True is -2 and True and 5 keeps all bits of 5. Shifts work on 32
  // bits with the count taken modulo 32: 1 shl 33 is 1 shl 1 = 2, and -1 shr 28 brings in zeros
  // and leaves 15.
  const Case cases[] = {
      {"7 / 2", Variant(7) / Variant(2), varDouble, 3.5},
      {"7 div 2", VarIntDiv(7, 2), varInteger, 3},
      {"-7 div 2", VarIntDiv(-7, 2), varInteger, -3},
      {"-7 mod 2", Variant(-7) % Variant(2), varInteger, -1},
      {"2147483647 + 1", Variant(2147483647) + Variant(1), varDouble, 2147483648.0},
      {"-2147483648 - 1", Variant(INT_MIN) - Variant(1), varDouble, -2147483649.0},
      {"65536 * 65536", Variant(65536) * Variant(65536), varDouble, 4294967296.0},
      {"int64 overflow", Variant(Int64(LLONG_MAX)) + Variant(1), varDouble, 9223372036854775808.0},
      {"int64 sum", Variant(Int64(1) << 40) + Variant(1), varInt64, Variant((Int64(1) << 40) + 1)},
      {"smallint sum", Variant(SmallInt(30000)) + Variant(SmallInt(30000)), varInteger, 60000},
      {"'1' + 2", Variant("1") + Variant(2), varDouble, 3},
      {"'a' + 'b'", Variant("a") + Variant("b"), varString, "ab"},
      {"wide + text", Variant(u"a") + Variant("b"), varOleStr, u"ab"},
      {"1.5 + 1", Variant(1.5) + Variant(1), varDouble, 2.5},
      {"curr * 2", Variant(Currency(1.5)) * Variant(2), varCurrency, Currency(3.0)},
      {"curr / curr", Variant(Currency(10.0)) / Variant(Currency(4.0)), varCurrency, Currency(2.5)},
      {"1 / curr", Variant(1) / Variant(Currency(4.0)), varDouble, 0.25},
      {"curr + 0.25", Variant(Currency(1.0)) + Variant(0.25), varCurrency, Currency(1.25)},
      {"date + 1", VarFromDateTime(day) + Variant(1), varDate, VarFromDateTime(day + 1)},
      {"date - 1", VarFromDateTime(day) - Variant(1), varDate, VarFromDateTime(day - 1)},
      {"date - date", VarFromDateTime(day) - VarFromDateTime(day - 3), varDouble, 3},
      {"True + True", Variant(true) + Variant(true), varDouble, -2},
      {"True and False", Variant(true) & Variant(false), varBoolean, false},
      {"True xor True", Variant(true) ^ Variant(true), varBoolean, false},
      {"'True' or False", Variant("True") | Variant(false), varBoolean, true},
      {"True and 5", Variant(true) & Variant(5), varInteger, 5},
      {"12 and 10", Variant(12) & Variant(10), varInteger, 8},
      {"1 shl 33", Variant(1) << Variant(33), varInteger, 2},
      {"-1 shr 28", Variant(-1) >> Variant(28), varInteger, 15},
      {"7.6 div 2", VarIntDiv(7.6, 2), varInteger, 4},
      {"Empty + 1", Variant() + Variant(1), varInteger, 1},
      {"Empty + Empty", Variant() + Variant(), varEmpty, Variant()},
  };
  for (const Case& c : cases) {
    // VarSameValue finds 1 and 1.0 the same, so a right value in a wrong type would pass without
    // this check.
    EXPECT_EQ(VarType(c.result), c.type) << c.what;
    EXPECT_TRUE(VarSameValue(c.result, c.expected)) << c.what << ": " << VarToStr(c.result);
  }
}

// The class of the error depends on the operator: div and mod raise the integer EDivByZero, and
// "/" raises the floating-point EZeroDivide, even with an integer divisor.
TEST_F(VariantTest, ArithmeticErrors) {
  EXPECT_EQ(VariantMessageOf<EDivByZero>([] { (void)VarIntDiv(1, 0); }), "Division by zero");
  EXPECT_EQ(VariantMessageOf<EDivByZero>([] { (void)(Variant(1) % Variant(0)); }),
            "Division by zero");
  EXPECT_EQ(VariantMessageOf<EZeroDivide>([] { (void)(Variant(1.0) / Variant(0)); }),
            "Floating point division by zero");
  EXPECT_EQ(VariantMessageOf<EZeroDivide>([] { (void)(Variant() / Variant()); }),
            "Floating point division by zero");
  // Empty counts as 0 here, so this is 0 div 0 and the integer error applies.
  EXPECT_THROW((void)VarIntDiv(Variant(), Variant()), EDivByZero);
  // A floating zero divided by zero is an invalid operation, not a division by zero, hence the
  // different class. Empty / Empty above still raises EZeroDivide.
  EXPECT_THROW((void)(Variant(0.0) / Variant(0)), EInvalidOp);
  // The product, 1e309, is beyond the double's limit of about 1.8e308 and must raise instead of
  // giving infinity.
  EXPECT_THROW((void)(Variant(1e308) * Variant(10)), EOverflow);
  // An extended value beyond the double's range (StrToFloat reads 1e400).
  EXPECT_EQ(VariantMessageOf<EOverflow>([] { (void)Variant(StrToFloat("1e400")); }),
            "Floating point overflow");
  // Text added to a number is read as a number, so the failed conversion names Double as its
  // target.
  EXPECT_EQ(VariantMessageOf<EVariantTypeCastError>([] { (void)(Variant("a") + Variant(2)); }),
            "Could not convert variant of type (String) into type (Double)");
  // An interface has no arithmetic, and the error is about the operation, not about a conversion.
  EXPECT_EQ(VariantMessageOf<EVariantInvalidOpError>(
                [] { (void)(Variant::MakeInterface(varDispatch, nullptr) + Variant(1)); }),
            "Invalid variant operation");
  EXPECT_THROW((void)(VarArrayOf({1, 2}) + Variant(1)), EVariantInvalidOpError);
  // Arrays are refused by comparison too, so comparing one never quietly yields false.
  EXPECT_THROW((void)(VarArrayOf({1}) == Variant(1)), EVariantInvalidOpError);
}

// Null stands for an unknown value: arithmetic with it gives Null and raises nothing. And/or give
// a definite answer when the known operand alone settles it.
TEST_F(VariantTest, NullPropagatesExceptThreeValuedAndOr) {
  EXPECT_TRUE(VarIsNull(Null() + Variant(1)));
  EXPECT_TRUE(VarIsNull(Variant(1) * Null()));
  EXPECT_TRUE(VarIsNull(Variant("a") + Null()));
  // Null wins over the zero divisor, so no EDivByZero is raised.
  EXPECT_TRUE(VarIsNull(VarIntDiv(Null(), Variant(0))));
  EXPECT_TRUE(VarIsNull(Null() + Null()));
  EXPECT_TRUE(VarIsNull(-Null()));
  EXPECT_TRUE(VarIsNull(!Null()));
  // True or Null is True, False and Null is False, from either side.
  EXPECT_TRUE(VarSameValue(Variant(true) | Null(), Variant(true)));
  EXPECT_TRUE(VarSameValue(Null() | Variant(true), Variant(true)));
  EXPECT_TRUE(VarSameValue(Variant(false) & Null(), Variant(false)));
  // The rule holds for integers as well: 0 and anything is 0, and the result is that 0, not Null.
  EXPECT_TRUE(VarSameValue(Null() & Variant(0), Variant(0)));
  // True does not settle "and": the answer would depend on the unknown side, so it stays Null.
  EXPECT_TRUE(VarIsNull(Variant(true) & Null()));
  EXPECT_TRUE(VarIsNull(Null() | Variant(false)));
  EXPECT_TRUE(VarIsNull(Null() & Null()));
  // The text "abc" is neither a Boolean nor a number, yet with Null on the other side the result
  // is Null and no cast error is raised.
  EXPECT_TRUE(VarIsNull(Null() & Variant("abc")));
}

// Negation moves to a signed type wide enough for the result, while "not" keeps the type of a Byte
// or a Boolean.
TEST_F(VariantTest, UnaryOperators) {
  struct Case {
    const char* what;
    Variant result;
    TVarType type;
    Variant expected;
  };
  // On numbers "not" flips the bits, and ~n equals -n - 1: 2.4 rounds to 2 and gives -3, and "5"
  // gives -6. The text "false" is taken as a Boolean, so its result is True and not a number.
  // Negating a Byte gives a SmallInt, and a LongWord goes to Int64. The lowest Integer has no
  // positive counterpart in 32 bits, so its negation also comes back as Int64.
  const Case cases[] = {
      {"not Empty", !Variant(), varInteger, -1},
      {"not 0", !Variant(0), varInteger, -1},
      {"not byte", !Variant(Byte(0)), varByte, Byte(255)},
      {"not True", !Variant(true), varBoolean, false},
      {"not 2.4", !Variant(2.4), varInteger, -3},
      {"not '5'", !Variant("5"), varInteger, -6},
      {"not 'false'", !Variant("false"), varBoolean, true},
      {"-Empty", -Variant(), varInteger, 0},
      {"-byte", -Variant(Byte(5)), varSmallint, SmallInt(-5)},
      {"-word", -Variant(Word(5)), varInteger, -5},
      {"-longword", -Variant(LongWord(5)), varInt64, Int64(-5)},
      {"-minint", -Variant(INT_MIN), varInt64, Int64(2147483648LL)},
      {"-1.5", -Variant(1.5), varDouble, -1.5},
      {"-curr", -Variant(Currency(2.5)), varCurrency, Currency(-2.5)},
      {"-'2,5'", -Variant("2,5"), varDouble, -2.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarType(c.result), c.type) << c.what;
    EXPECT_TRUE(VarSameValue(c.result, c.expected)) << c.what << ": " << VarToStr(c.result);
  }
}

// Unlike arithmetic, comparing with Null yields a plain bool. Null equals Null and is below the
// other values tried, so the ordering operators stay usable for sorting.
TEST_F(VariantTest, ComparisonsWithNullSortNullFirst) {
  EXPECT_TRUE(Null() == Null());
  EXPECT_FALSE(Null() == Variant(0));
  EXPECT_TRUE(Null() != Variant(0));
  EXPECT_FALSE(Null() != Null());
  EXPECT_TRUE(Null() < Variant(0));
  EXPECT_TRUE(Null() < Variant(""));
  // Empty is not Null: it sorts after it, although Empty compares equal to 0 and to empty text.
  EXPECT_TRUE(Null() < Variant());
  EXPECT_TRUE(Null() <= Null());
  EXPECT_FALSE(Null() < Null());
  EXPECT_TRUE(Variant(-100) > Null());
  EXPECT_FALSE(Variant(-100) <= Null());
}

// What is compared depends on both operands: two texts as text, a text and a number as numbers.
// "10" is thus above 9, though as text it would come before "9".
TEST_F(VariantTest, ComparisonsByClass) {
  struct Case {
    Variant a;
    Variant b;
    // The sign of a compared with b; the five operators are derived from it below.
    int expected;  // -1, 0, 1
  };
  // Two Booleans order True above False, although True equals the number -1. Unsigned values keep
  // their size: LongWord 4294967295 is above -1 and not equal to it through having the same bits.
  // Empty takes the blank value of the other side, be it 0, empty text or False.
  const Case cases[] = {
      {Variant(1), Variant(1.0), 0},
      {Variant(2), Variant(10), -1},
      {Variant("B"), Variant("a"), -1},      // ordinal: capitals first
      {Variant("Я"_a), Variant("а"_a), -1},  // Windows-1251 codes 0xDF < 0xE0
      {Variant("Ё"_a), Variant("А"_a), -1},  // 0xA8 < 0xC0
      {Variant("abc"), Variant("abd"), -1},
      {Variant("ab"), Variant("abc"), -1},
      {Variant(u"b"), Variant("a"), 1},
      // Wide texts keep the code page's order; letters it lacks tell apart
      // texts it would make one.
      {Variant(u"ёж"), Variant(u"яма"), -1},
      {Variant(u"Ёлка"), Variant("Ёлка"_a), 0},
      {Variant(u"Möller"), Variant(u"Müller"), -1},
      {Variant(u"Möller"), Variant("M?ller"), 1},
      {Variant("10"), Variant(9), 1},  // text against a number compares numbers
      {Variant(true), Variant(false), 1},
      {Variant("true"), Variant(true), 0},
      {Variant(true), Variant(-1), 0},
      {Variant(Currency(1.5)), Variant(1), 1},
      {Variant(Currency(1.5)), Variant(1.5), 0},
      {Variant(Int64(1) << 40), Variant(1), 1},
      {Variant(LongWord(4294967295u)), Variant(-1), 1},
      {Variant(), Variant(0), 0},
      {Variant(), Variant(""), 0},
      {Variant(), Variant(false), 0},
      {Variant(), Variant(), 0},
      {VarFromDateTime(2), Variant(1), 1},
  };
  for (const Case& c : cases) {
    const AnsiString what = VarToStr(c.a) + " ? " + VarToStr(c.b);
    // Testing all five operators against one sign also proves that they agree with each other.
    EXPECT_EQ(c.a == c.b, c.expected == 0) << what;
    EXPECT_EQ(c.a < c.b, c.expected < 0) << what;
    EXPECT_EQ(c.a > c.b, c.expected > 0) << what;
    EXPECT_EQ(c.a <= c.b, c.expected <= 0) << what;
    EXPECT_EQ(c.a >= c.b, c.expected >= 0) << what;
  }
  // Text that is no number cannot be compared with one; it raises instead of being merely unequal.
  EXPECT_THROW((void)(Variant("abc") == Variant(1)), EVariantTypeCastError);
}

// These functions treat blanks more strictly than the operators. Null against a value gives
// vrNotEqual, with no order, whereas the "<" operator puts Null first.
TEST_F(VariantTest, CompareValueAndSameValue) {
  EXPECT_EQ(VarCompareValue(Null(), Null()), vrEqual);
  EXPECT_EQ(VarCompareValue(Null(), 1), vrNotEqual);
  EXPECT_EQ(VarCompareValue(1, Null()), vrNotEqual);
  EXPECT_EQ(VarCompareValue(1, 2), vrLessThan);
  EXPECT_EQ(VarCompareValue("b", "a"), vrGreaterThan);
  EXPECT_EQ(VarCompareValue(5, 5.0f), vrEqual);
  EXPECT_FALSE(VarSameValue(Variant(), Null()));
  EXPECT_FALSE(VarSameValue(Null(), Variant()));
  // With == Empty equals 0, but VarSameValue keeps them apart, so a change from Empty to 0 is
  // noticed.
  EXPECT_FALSE(VarSameValue(Variant(0), Variant()));
  EXPECT_TRUE(VarSameValue(Variant(), Variant()));
  EXPECT_TRUE(VarSameValue(Variant(1), Variant(1.0)));
}

// The groups are not obvious: Boolean is ordinal, Currency counts as a float, and a date is not
// numeric although it is held as a number of days.
TEST_F(VariantTest, TypeTests) {
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_TRUE(VarIsEmpty(Variant()));
  EXPECT_TRUE(VarIsClear(Variant()));
  // A null interface counts as clear just as Empty does, while Null does not.
  EXPECT_TRUE(VarIsClear(Variant::MakeInterface(varUnknown, nullptr)));
  EXPECT_FALSE(VarIsClear(Null()));
  EXPECT_TRUE(VarIsStr(Variant(u"x")));
  EXPECT_TRUE(VarIsOrdinal(Variant(true)));
  EXPECT_TRUE(VarIsFloat(Variant(Currency(1.0))));
  EXPECT_FALSE(VarIsNumeric(VarFromDateTime(1)));
  EXPECT_TRUE(VarIsType(Variant(1), varInteger));
  EXPECT_EQ(VarTypeAsText(varString), "String");
  // An array's code is the element's code with the varArray bit added, and the text is built from
  // both parts.
  EXPECT_EQ(VarTypeAsText(varArray | varVariant), "Array Variant");
}

// A by-reference Variant holds an address, not a copy, so the variable it names has to outlive it.
TEST_F(VariantTest, ByReferenceValuesReadTheReferencedValue) {
  Integer number = 5;
  const Variant byRef = Variant::MakeByRef(varInteger, &number);
  EXPECT_EQ(VarType(byRef), varInteger | varByRef);
  EXPECT_EQ(byRef.ValuePtr(), &number);
  EXPECT_TRUE(byRef + Variant(1) == Variant(6));
  // The change is made after byRef was created; reading 7 next proves that the value is fetched at
  // the time of use.
  number = 7;
  EXPECT_EQ(static_cast<Integer>(byRef), 7);
  EXPECT_EQ(VarToStr(byRef), "7");

  AnsiString text = "abc";
  EXPECT_EQ(VarToStr(Variant::MakeByRef(varString, &text)), "abc");

  Variant target = Null();
  const Variant toVariant = Variant::MakeByRef(varVariant, &target);
  EXPECT_TRUE(VarIsNull(toVariant));
  EXPECT_TRUE(VarIsNull(toVariant + Variant(1)));
  // Reassigning the target changes what the reference is seen as: it was Null a moment ago and now
  // answers as an array with bounds 0..2.
  target = VarArrayOf({1, 2, 3});
  EXPECT_TRUE(VarIsArray(toVariant));
  EXPECT_EQ(VarArrayHighBound(toVariant, 1), 2);
  // Dereferencing gives the target's value without the varByRef flag.
  EXPECT_FALSE(VarIsByRef(VarDereference(toVariant)));
}

// What the pointer leads to depends on the kind: the number itself for an Int64, the first
// character for text, and null for Empty, which has no payload.
TEST_F(VariantTest, ValuePtrPointsAtThePayload) {
  Variant number(Int64(42));
  EXPECT_EQ(*static_cast<const Int64*>(number.ValuePtr()), 42);
  Variant text("abc");
  EXPECT_EQ(std::strcmp(static_cast<const char*>(text.ValuePtr()), "abc"), 0);
  EXPECT_EQ(Variant().ValuePtr(), nullptr);
}

TEST_F(VariantTest, ArraysHaveBoundsAndConvertStoredElements) {
  // Bounds come in pairs of low and high, one pair for each dimension: 1..2 by 0..2, six elements.
  // The functions below number dimensions from 1, whatever the bounds are.
  Variant a = VarArrayCreate({1, 2, 0, 2}, varInteger);
  EXPECT_EQ(VarType(a), varArray | varInteger);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 2);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_EQ(VarArrayLowBound(a, 2), 0);
  EXPECT_EQ(VarArrayHighBound(a, 2), 2);
  EXPECT_EQ(VarType(VarArrayGet(a, {1, 0})), varInteger);
  // Elements of a new Integer array start at 0, so reading before writing is allowed.
  EXPECT_EQ(static_cast<Integer>(VarArrayGet(a, {1, 0})), 0);

  // The value is converted to the array's element type when stored, so the text "5" comes back as
  // the Integer 5.
  VarArrayPut(a, Variant("5"), {2, 1});
  const Variant element = VarArrayGet(a, {2, 1});
  EXPECT_EQ(VarType(element), varInteger);
  EXPECT_EQ(static_cast<Integer>(element), 5);
  EXPECT_THROW(VarArrayPut(a, Variant("x"), {1, 1}), EVariantTypeCastError);

  EXPECT_EQ(VariantMessageOf<EVariantBadIndexError>([&] {
              (void)VarArrayGet(a, {3, 0});
            }),
            "Variant array index out of bounds.");
  // The number of indices has to equal the number of dimensions; one index on a two-dimensional
  // array is a bad index.
  EXPECT_THROW((void)VarArrayGet(a, {1}), EVariantBadIndexError);
  EXPECT_THROW((void)VarArrayHighBound(a, 3), EVariantBadIndexError);
  EXPECT_EQ(VariantMessageOf<EVariantNotAnArrayError>([] { (void)VarArrayGet(Variant(1), {0}); }),
            "Variant is not an array.");
  // Asking for the dimension count is allowed on any of these values: 0 means it is no array, with
  // no exception.
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
  // Three bounds leave the last pair without its high bound, so the array cannot be made.
  EXPECT_EQ(VariantMessageOf<EVariantArrayCreateError>([] {
              (void)VarArrayCreate({0, 1, 2}, varVariant);
            }),
            "Unable to create variant array.");
  EXPECT_THROW((void)VarArrayCreate({0, -5}, varVariant), EVariantArrayCreateError);
  // Text elements need varVariant; varString itself is refused as an element type, with an error
  // class of its own.
  EXPECT_THROW((void)VarArrayCreate({0, 1}, varString), EVariantBadVarTypeError);
}

// A locked array is one block in row order. With three columns, element {r, c} is at r * 3 + c, so
// {0, 1} is at 1 and {1, 2} is at 5.
TEST_F(VariantTest, LockedDataHasTheLastDimensionFastest) {
  Variant a = VarArrayCreate({0, 1, 0, 2}, varInteger);
  VarArrayPut(a, 7, {1, 2});
  VarArrayPut(a, 3, {0, 1});
  const Integer* data = static_cast<const Integer*>(VarArrayLock(a));
  EXPECT_EQ(data[1], 3);
  EXPECT_EQ(data[5], 7);
  // Resizing is refused while the array is locked, as it could move the block that data points to.
  EXPECT_THROW(VarArrayRedim(a, 5), EVariantArrayLockedError);
  VarArrayUnlock(a);
  // Locks are counted in pairs: an unlock with no lock outstanding raises.
  EXPECT_THROW(VarArrayUnlock(a), EVariantError);

  Variant bytes = VarArrayCreate({0, 3}, varByte);
  // Bounds 0..3 give four one-byte elements, exactly the four bytes copied. The last one reads
  // back as 255 because Byte is unsigned.
  std::memcpy(VarArrayLock(bytes), "\x01\x02\x03\xFF", 4);
  VarArrayUnlock(bytes);
  EXPECT_EQ(static_cast<Integer>(VarArrayGet(bytes, {3})), 255);

  Variant variants = VarArrayOf({1, "a"});
  // In a varVariant array the block consists of Variant objects, so they can be read in place
  // without VarArrayGet.
  const Variant* elements = static_cast<const Variant*>(VarArrayLock(variants));
  EXPECT_EQ(VarToStr(elements[1]), "a");
  VarArrayUnlock(variants);
}

TEST_F(VariantTest, RedimKeepsElementsWithinTheNewBounds) {
  Variant list = VarArrayOf({1, "two", Null()});
  EXPECT_EQ(VarType(VarArrayGet(list, {1})), varString);
  // The argument is the new high bound, not a count: 4 makes five elements, and the two added ones
  // are Empty.
  VarArrayRedim(list, 4);
  EXPECT_EQ(VarArrayHighBound(list, 1), 4);
  EXPECT_EQ(VarToStr(VarArrayGet(list, {1})), "two");
  EXPECT_TRUE(VarIsNull(VarArrayGet(list, {2})));
  EXPECT_TRUE(VarIsEmpty(VarArrayGet(list, {4})));
  // High bound 0 leaves one element, the first; the others are dropped.
  VarArrayRedim(list, 0);
  EXPECT_EQ(VarArrayHighBound(list, 1), 0);
  EXPECT_EQ(static_cast<Integer>(VarArrayGet(list, {0})), 1);

  Variant grid = VarArrayCreate({0, 1, 0, 1}, varVariant);
  VarArrayPut(grid, "r0c1", {0, 1});
  VarArrayPut(grid, "r1c0", {1, 0});
  VarArrayPut(grid, "r1c1", {1, 1});
  // Only the last dimension is resized, so the rows move in the block: {1, 0} was at 1 * 2 + 0 = 2
  // and is now at 1 * 3 + 0 = 3. Copying the block as it stands would mix up the rows.
  VarArrayRedim(grid, 2);
  EXPECT_EQ(VarToStr(VarArrayGet(grid, {0, 1})), "r0c1");
  EXPECT_EQ(VarToStr(VarArrayGet(grid, {1, 0})), "r1c0");
  EXPECT_EQ(VarToStr(VarArrayGet(grid, {1, 1})), "r1c1");
  EXPECT_TRUE(VarIsEmpty(VarArrayGet(grid, {1, 2})));
}

// Assigning an array copies its elements, so a write through one Variant does not show in the
// other.
TEST_F(VariantTest, CopiesOfArraysAreIndependent) {
  Variant original = VarArrayOf({1, 2});
  Variant copy = original;
  VarArrayPut(copy, 10, {0});
  EXPECT_EQ(static_cast<Integer>(VarArrayGet(original, {0})), 1);
  EXPECT_EQ(static_cast<Integer>(VarArrayGet(copy, {0})), 10);

  // An element may itself be an array; it is read by taking it out first and then indexing it.
  Variant nested = VarArrayOf({VarArrayOf({"a", "b"}), 3});
  const Variant inner = VarArrayGet(nested, {0});
  EXPECT_TRUE(VarIsArray(inner));
  EXPECT_EQ(VarToStr(VarArrayGet(inner, {1})), "b");
  copy = nested;
  copy = copy;  // self-assignment keeps the value
  EXPECT_EQ(VarArrayHighBound(copy, 1), 1);
}

TEST_F(VariantTest, SqlTimeStampConvertsToAndFromDateTime) {
  // The date is a whole number of days and the time a fraction of one, so their sum is one moment.
  const TDateTime moment = EncodeDate(2024, 1, 24) + EncodeTime(13, 45, 30, 250);
  const TSQLTimeStamp ts = DateTimeToSQLTimeStamp(moment);
  EXPECT_EQ(ts.Year, 2024);
  EXPECT_EQ(ts.Month, 1);
  EXPECT_EQ(ts.Day, 24);
  EXPECT_EQ(ts.Hour, 13);
  EXPECT_EQ(ts.Minute, 45);
  EXPECT_EQ(ts.Second, 30);
  // Fractions holds milliseconds, as the 250 passed to EncodeTime shows.
  EXPECT_EQ(ts.Fractions, 250u);
  // Going through calendar fields and back may cost the last bits of the double; 1e-9 of a day is
  // under a tenth of a millisecond.
  EXPECT_NEAR(SQLTimeStampToDateTime(ts), moment, 1e-9);

  // Before 30.12.1899 the time still counts forward within the day.
  const TSQLTimeStamp old{1899, 12, 29, 6, 0, 0, 0};
  // 29.12.1899 is day -1 and 6:00 is 0.25 of a day. The fraction is added to the size of the
  // number, giving -1.25 and not -1 + 0.25 = -0.75.
  const TDateTime oldMoment = SQLTimeStampToDateTime(old);
  EXPECT_NEAR(oldMoment, -1.25, 1e-9);
  const TSQLTimeStamp back = DateTimeToSQLTimeStamp(oldMoment);
  EXPECT_EQ(back.Day, 29);
  EXPECT_EQ(back.Hour, 6);

  // A timestamp with no date set has month 0 and day 0, yet it is taken as 0 and not refused like
  // month 13 below.
  EXPECT_EQ(SQLTimeStampToDateTime(TSQLTimeStamp{}), 0);
  EXPECT_THROW((void)SQLTimeStampToDateTime(TSQLTimeStamp{2024, 13, 1, 0, 0, 0, 0}), EConvertError);
  // Milliseconds run to 999, so 1000 is refused instead of being carried into the seconds.
  EXPECT_THROW((void)SQLTimeStampToDateTime(TSQLTimeStamp{2024, 1, 1, 0, 0, 0, 1000}),
               EConvertError);
}

// The timestamp Variant mixes with dates: it compares with them directly, and arithmetic on it
// yields a plain varDate.
TEST_F(VariantTest, SqlTimeStampVariant) {
  const TDateTime moment = EncodeDate(2024, 1, 24) + EncodeTime(13, 45, 0, 0);
  const Variant v = VarSQLTimeStampCreate(moment);
  // The type code comes from a function call, not from a constant like the built-in codes.
  EXPECT_EQ(VarType(v), VarSQLTimeStamp());
  EXPECT_TRUE(VarIsSQLTimeStamp(v));
  EXPECT_NEAR(VarToDateTime(v), moment, 1e-9);
  EXPECT_TRUE(v == VarFromDateTime(moment));
  EXPECT_TRUE(v > VarFromDateTime(moment - 1));
  EXPECT_EQ(VarType(v + Variant(1)), varDate);
  EXPECT_EQ(VarToSQLTimeStamp(VarFromDateTime(moment)).Hour, 13);
  EXPECT_EQ(VarToStr(v), DateTimeToStr(moment));
  EXPECT_THROW((void)VarToSQLTimeStamp(Null()), EVariantTypeCastError);
  // In the format "mm" is the month and "nn" the minutes.
  EXPECT_EQ(SQLTimeStampToStr("dd.mm.yyyy hh:nn", VarToSQLTimeStamp(v)), "24.01.2024 13:45");
}

}  // namespace
