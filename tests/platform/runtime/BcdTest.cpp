/*
 * Checks decimal numbers packed two digits to a byte against currency, text, double and variant
 * values. Most tests walk a table of cases: a value is converted, then its precision, scale and
 * text are compared, often after a trip back. The fixture sets a comma as the global decimal
 * separator, which the text conversions read, so the tables are written with commas. Currency
 * cases are given as scaled integers, which keeps binary rounding out of the expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Variants.h"

namespace {

class BcdTest : public testing::Test {
 protected:
  void SetUp() override {
    // The settings are global to the process. TearDown restores them even after a failed assertion
    // or a test that switches the separator itself.
    saved_ = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
  }
  void TearDown() override { FormatSettings = saved_; }

 private:
  TFormatSettings saved_;
};

// The digits of a BCD as text, one character per nibble.
std::string DigitsOf(const TBcd& bcd) {
  std::string digits;
  for (Integer i = 0; i < bcd.Precision; ++i) {
    const Byte b = bcd.Fraction[i / 2];
    // Even digits sit in the high half of a byte, odd ones in the low half: 0x15 reads as "15". A
    // nibble above nine would show as a character past '9', such as ':' for 0x0A.
    digits += static_cast<char>('0' + (i % 2 == 0 ? b >> 4 : b & 0x0F));
  }
  return digits;
}

TEST_F(BcdTest, MoneyRoundTripsThroughCurrency) {
  struct Case {
    Int64 scaled;  // the currency's value × 10,000
    AnsiString text;
  };
  const Case cases[] = {
      {1234500, "123,45"},
      {-1234500, "-123,45"},
      {0, "0"},
      {100, "0,01"},
      {-100, "-0,01"},
      {10000, "1"},
      {12345678901234500, "1234567890123,45"},
      {std::numeric_limits<Int64>::max(), "922337203685477,5807"},
      {std::numeric_limits<Int64>::min(), "-922337203685477,5808"},
  };
  for (const Case& c : cases) {
    TBcd bcd;
    ASSERT_TRUE(CurrToBCD(Currency::FromScaled(c.scaled), bcd)) << c.text;
    // Without explicit arguments the result has 32 digits with 4 places, whatever the value;
    // BcdToStr drops the zeros at both ends, so 1234500 shows as 123,45.
    EXPECT_EQ(bcd.Precision, 32);
    EXPECT_EQ(BcdScale(bcd), 4);
    EXPECT_EQ(BcdToStr(bcd), c.text);
    Currency back;
    ASSERT_TRUE(BCDToCurr(bcd, back)) << c.text;
    EXPECT_EQ(back.Val, c.scaled) << c.text;
    // The parsed text has a tighter layout than the 32-digit form, yet must give the same scaled
    // value. The lowest Int64 matters here because its magnitude does not fit a positive Int64.
    ASSERT_TRUE(BCDToCurr(StrToBcd(c.text), back)) << c.text;
    EXPECT_EQ(back.Val, c.scaled) << c.text;
  }
}

TEST_F(BcdTest, CurrToBcdLaysDigitsRightAlignedInPrecision) {
  TBcd bcd;
  ASSERT_TRUE(CurrToBCD(Currency(-1.5), bcd));
  EXPECT_EQ(bcd.SignSpecialPlaces, 0x80 | 4);
  EXPECT_EQ(DigitsOf(bcd), "00000000000000000000000000015000");
  // The value is 15000 in ten-thousandths, so the 1 is digit 27 of 32: the low half of byte 13.
  // Digits 28 and 29 make up byte 14, and byte 16 lies past the precision.
  EXPECT_EQ(bcd.Fraction[13], 0x01);
  EXPECT_EQ(bcd.Fraction[14], 0x50);
  EXPECT_EQ(bcd.Fraction[16], 0x00);

  ASSERT_TRUE(CurrToBCD(Currency(123.456), bcd, 10, 2));
  EXPECT_EQ(bcd.Precision, 10);
  EXPECT_EQ(DigitsOf(bcd), "0000012346");
  // Six digits with two places leave four for the integer part, and 123456 needs six.
  EXPECT_FALSE(CurrToBCD(Currency(123456.0), bcd, 6, 2));
}

TEST_F(BcdTest, CurrToBcdRoundsHalvesToEvenAndChecksTheIntegerDigits) {
  struct Case {
    Int64 scaled;  // the currency's value × 10,000
    Integer precision;
    Integer decimals;
    bool fits;
    AnsiString digits;
    bool negative;
  };
  // Ties go to the even neighbour: 12.5 gives 12 and 13.5 gives 14, while 1.2351 is past the tie
  // and gives 1.24. The fit is judged after rounding: 9.9995 becomes 10.00 and fills four digits,
  // but 99.995 becomes 100.00 and is refused. A negative value rounded to zero loses its sign. The
  // last four rows have a precision or a number of places that is itself out of range.
  const Case cases[] = {
      {125000, 4, 0, true, "0012", false},
      {135000, 4, 0, true, "0014", false},
      {12345, 6, 3, true, "001234", false},
      {12355, 6, 3, true, "001236", false},
      {12346, 6, 2, true, "000123", false},
      {12350, 6, 2, true, "000124", false},
      {12450, 6, 2, true, "000124", false},
      {12351, 6, 2, true, "000124", false},
      {-4999, 3, 0, true, "000", false},
      {-5000, 3, 0, true, "000", false},
      {-15000, 3, 0, true, "002", true},
      {1, 3, 2, true, "000", false},
      {99995, 4, 2, true, "1000", false},
      {999950, 4, 2, false, "", false},
      {-12345, 12, 8, true, "000123450000", true},
      {12345, 12, 9, true, "001234500000", false},
      {std::numeric_limits<Int64>::min(), 24, 8, true, "92233720368547758080000", true},
      {std::numeric_limits<Int64>::min(), 22, 8, false, "", false},
      {100, 0, 0, false, "", false},
      {100, 4, -1, false, "", false},
      {100, 4, 5, false, "", false},
      {100, 65, 2, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scaled << " in " << c.precision << "," << c.decimals);
    TBcd bcd;
    ASSERT_EQ(CurrToBCD(Currency::FromScaled(c.scaled), bcd, c.precision, c.decimals), c.fits);
    if (!c.fits)
      continue;
    EXPECT_EQ(bcd.Precision, c.precision);
    EXPECT_EQ(BcdScale(bcd), c.decimals);
    // The table leaves out leading zeros in some rows; they are added here up to the full
    // precision.
    EXPECT_EQ(DigitsOf(bcd), std::string(c.precision - c.digits.size(), '0') + c.digits);
    EXPECT_EQ(IsBcdNegative(bcd), c.negative);
    // An odd precision takes up a half-used byte, hence the rounding up: 3 digits occupy two
    // bytes, and the check starts at byte 2.
    for (std::size_t i = (c.precision + 1) / 2; i < sizeof(bcd.Fraction); ++i)
      EXPECT_EQ(bcd.Fraction[i], 0) << "byte " << i;
  }
}

TEST_F(BcdTest, BcdToCurrRoundsPastFourPlacesAndStopsAtTheRange) {
  struct Case {
    AnsiString text;
    bool fits;
    Int64 scaled;
  };
  // The range is also tested after rounding. 58074 at the end rounds down to the largest currency;
  // 58075 is a tie whose even neighbour is 5808, one step too far.
  const Case cases[] = {
      {"12", true, 120000},
      {"-0,5", true, -5000},
      {"1,23456", true, 12346},
      {"1,23455", true, 12346},
      {"1,23445", true, 12344},
      {"-0,00005", true, 0},
      {"922337203685477,5807", true, std::numeric_limits<Int64>::max()},
      {"922337203685477,5808", false, 0},
      {"-922337203685477,5808", true, std::numeric_limits<Int64>::min()},
      {"-922337203685477,5809", false, 0},
      {"922337203685477,58074", true, std::numeric_limits<Int64>::max()},
      {"922337203685477,58075", false, 0},
      {"1000000000000000", false, 0},
  };
  for (const Case& c : cases) {
    Currency value;
    ASSERT_EQ(BCDToCurr(StrToBcd(c.text), value), c.fits) << c.text;
    if (c.fits) {
      EXPECT_EQ(value.Val, c.scaled) << c.text;
    }
  }
  // Nibbles past nine read as zeros; digits past the precision are ignored.
  TBcd odd{};
  odd.Precision = 3;
  odd.SignSpecialPlaces = 1;
  odd.Fraction[0] = 0x1A;
  odd.Fraction[1] = 0x57;
  Currency value;
  ASSERT_TRUE(BCDToCurr(odd, value));
  // The nibbles are 1, A, 5 and 7. A counts as 0 and the 7 lies beyond the three digits, leaving
  // 105 with one place, which is 10.5.
  EXPECT_EQ(value.Val, 105000);
}

TEST_F(BcdTest, ScaledIntegerReinterpretedWithItsOwnPlaces) {
  // A NUMERIC(15,2) column holding -12345: the integer is taken as a
  // currency's scaled value and the places are set to the column's two.
  TBcd bcd;
  ASSERT_TRUE(CurrToBCD(Currency::FromScaled(-12345), bcd));
  // This assignment replaces the sign along with the places, so the sign bit has to be given
  // again. The digits stay as they are: -1.2345 turns into -123.45.
  bcd.SignSpecialPlaces = 0x80 | 2;
  EXPECT_EQ(BcdToStr(bcd), "-123,45");
  Currency value;
  ASSERT_TRUE(BCDToCurr(bcd, value));
  EXPECT_EQ(value, Currency(-123.45));
  EXPECT_DOUBLE_EQ(BcdToDouble(bcd), -123.45);
}

TEST_F(BcdTest, TextConversions) {
  struct Case {
    AnsiString text;
    Byte precision;
    Word scale;
    AnsiString shown;
  };
  // Precision and scale count the fraction digits as typed, trailing zeros included, but no
  // leading zeros of the integer part: "123,450" has 6 and 3, "-0,05" has 2 and 2. Only the shown
  // text is trimmed.
  const Case cases[] = {
      {"123,450", 6, 3, "123,45"},
      {"-0,05", 2, 2, "-0,05"},
      {"0", 1, 0, "0"},
      {"-0", 1, 0, "0"},
      {"007", 1, 0, "7"},
      {"+12", 2, 0, "12"},
      {"12345678901234567890123,45", 25, 2, "12345678901234567890123,45"},
  };
  for (const Case& c : cases) {
    const TBcd bcd = StrToBcd(c.text);
    EXPECT_EQ(bcd.Precision, c.precision) << c.text;
    EXPECT_EQ(BcdScale(bcd), c.scale) << c.text;
    EXPECT_EQ(BcdToStr(bcd), c.shown) << c.text;
  }
  Currency tooLarge;
  EXPECT_FALSE(BCDToCurr(StrToBcd("12345678901234567890123,45"), tooLarge));
  // The point is refused because the comma is the separator in force; exponents and leading blanks
  // are not accepted either.
  for (const char* bad : {"abc", "", "-", "1.5", "1,2,3", "1e5", " 1"}) {
    TBcd bcd;
    EXPECT_FALSE(TryStrToBcd(bad, bcd)) << bad;
  }
  try {
    (void)StrToBcd("abc");
    ADD_FAILURE() << "no exception";
  } catch (const EBcdException& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid BCD value");
  }
  // The separator is read at each conversion, so a change takes effect at once.
  FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(BcdToStr(StrToBcd("1.25")), "1.25");
}

TEST_F(BcdTest, DoubleConversions) {
  struct Case {
    double value;
    AnsiString text;
  };
  // At most 15 significant digits are kept, which is why 0.1 + 0.2 shows as 0,3 and a third ends
  // after fifteen threes.
  const Case cases[] = {
      {0.1, "0,1"},
      {-2.5, "-2,5"},
      {0, "0"},
      {1e20, "100000000000000000000"},
      {1.0 / 3, "0,333333333333333"},
      {123.45, "123,45"},
      {0.1 + 0.2, "0,3"},
      {1e-10, "0,0000000001"},
  };
  for (const Case& c : cases) {
    const TBcd bcd = DoubleToBcd(c.value);
    EXPECT_EQ(BcdToStr(bcd), c.text);
    // The tolerance is relative to the value, so for 0 the result has to be exact.
    EXPECT_NEAR(BcdToDouble(bcd), c.value, std::fabs(c.value) * 1e-14);
  }
  EXPECT_THROW((void)DoubleToBcd(std::nan("")), EBcdException);
  EXPECT_THROW((void)DoubleToBcd(1e300), EBcdOverflowException);
}

TEST_F(BcdTest, CompareIgnoresPlacesAndSignOfZero) {
  struct Case {
    AnsiString a;
    AnsiString b;
    Integer expected;
  };
  const Case cases[] = {
      {"1,50", "1,5", 0}, {"-1", "0,5", -1},   {"-2", "-1", -1},     {"0", "-0", 0},
      {"10", "9,99", 1},  {"0,01", "0,1", -1}, {"-0,01", "-0,1", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BcdCompare(StrToBcd(c.a), StrToBcd(c.b)), c.expected) << c.a << " ? " << c.b;
  // Here 32 digits with 4 places meet 2 digits with 1 place; the numeric value alone decides.
  TBcd fixed;
  ASSERT_TRUE(CurrToBCD(Currency(1.5), fixed));
  EXPECT_EQ(BcdCompare(fixed, StrToBcd("1,5")), 0);
}

TEST_F(BcdTest, NormalizeRoundsHalvesToEven) {
  struct Case {
    AnsiString in;
    Integer precision;
    Integer places;
    AnsiString out;
  };
  const Case cases[] = {
      {"1,235", 10, 2, "1,24"},   {"1,245", 10, 2, "1,24"}, {"1,2451", 10, 2, "1,25"},
      {"-1,235", 10, 2, "-1,24"}, {"9,995", 10, 2, "10"},   {"0,004", 10, 2, "0"},
      {"12", 10, 3, "12"},
  };
  for (const Case& c : cases) {
    TBcd out;
    ASSERT_TRUE(NormalizeBcd(StrToBcd(c.in), out, c.precision, c.places)) << c.in;
    EXPECT_EQ(out.Precision, c.precision);
    EXPECT_EQ(BcdScale(out), c.places);
    EXPECT_EQ(BcdToStr(out), c.out) << c.in;
  }
  TBcd out = StrToBcd("7");
  // On refusal the output keeps its former value, so the 7 must still be there.
  EXPECT_FALSE(NormalizeBcd(StrToBcd("12345"), out, 4, 0));
  EXPECT_EQ(BcdToStr(out), "7");
}

TEST_F(BcdTest, PrecisionAndScale) {
  EXPECT_EQ(BcdPrecision(StrToBcd("123,40")), 3);
  EXPECT_EQ(BcdScale(StrToBcd("123,40")), 2);
  // BcdPrecision counts the integer digits, not the Precision field: 0,5 has none, and 42 has two
  // even among 32 stored digits.
  EXPECT_EQ(BcdPrecision(StrToBcd("0,5")), 0);
  TBcd fixed;
  ASSERT_TRUE(CurrToBCD(Currency(42.0), fixed));
  EXPECT_EQ(BcdPrecision(fixed), 2);
  EXPECT_TRUE(IsBcdNegative(StrToBcd("-0,1")));
  EXPECT_FALSE(IsBcdNegative(StrToBcd("-0")));
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal
  // before the minus is applied.
  EXPECT_EQ(BcdToStr(IntegerToBcd(-9223372036854775807LL - 1)), "-9223372036854775808");
}

TEST_F(BcdTest, FmtBcdVariant) {
  const Variant v = VarFMTBcdCreate(StrToBcd("123,45"));
  EXPECT_EQ(VarType(v), VarFMTBcd());
  EXPECT_TRUE(VarIsFMTBcd(v));
  EXPECT_EQ(VarToStr(v), "123,45");
  EXPECT_DOUBLE_EQ(static_cast<double>(v), 123.45);
  EXPECT_EQ(static_cast<Currency>(v), Currency(123.45));
  EXPECT_EQ(static_cast<Integer>(v), 123);
  EXPECT_TRUE(v == Variant(123.45));
  EXPECT_TRUE(v < Variant(Currency(200.0)));
  EXPECT_DOUBLE_EQ(static_cast<double>(v + Variant(1)), 124.45);
  EXPECT_EQ(VarToStr(-v), "-123,45");
  EXPECT_TRUE(VarIsNull(v + Null()));

  EXPECT_EQ(BcdToStr(VarToBcd(Variant(Currency(-7.5)))), "-7,5");
  EXPECT_EQ(BcdToStr(VarToBcd(Variant(42))), "42");
  EXPECT_EQ(BcdToStr(VarToBcd(Variant("0,25"))), "0,25");
  // Text that cannot be parsed surfaces as a variant cast error here, not as the EBcdException
  // that StrToBcd throws.
  EXPECT_THROW((void)VarToBcd(Variant("x")), EVariantTypeCastError);
  EXPECT_THROW((void)VarToBcd(Null()), EVariantTypeCastError);

  const Variant money = VarFMTBcdCreate(1.005, 18, 2);
  EXPECT_EQ(VarToStr(money), "1");  // the half goes to the even neighbour
  EXPECT_EQ(VarToStr(VarFMTBcdCreate("2,5", 18, 2)), "2,5");
  // The variant keeps the two places it was created with, though its text shows one.
  EXPECT_EQ(BcdScale(VarToBcd(VarFMTBcdCreate("2,5", 18, 2))), 2);
  EXPECT_EQ(VarToStr(VarAsType(Variant(2.25), VarFMTBcd())), "2,25");
}

}  // namespace
