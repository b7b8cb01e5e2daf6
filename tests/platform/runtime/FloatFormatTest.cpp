/*
 * Pins down the text that FormatFloat, FloatToStr, FloatToStrF and the Currency functions produce,
 * and what StrToFloat and StrToCurr accept. Most tests are tables of a pattern or form, a value
 * and the exact expected text, run in one loop. Calls without a settings argument read the global
 * FormatSettings, which the fixture sets before a test and puts back after it. The last test
 * instead fills a private TFormatSettings with the locale defaults and passes it along.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace {

// The program's process-wide settings: "," as the decimal separator; the
// thousand separator is a plain blank here so that expectations read easily.
class FloatFormatTest : public ::testing::Test {
 protected:
  // The copy must be taken before the separators are changed, or TearDown would restore the
  // changed ones.
  void SetUp() override {
    FSaved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = ' ';
  }
  // Restoring the whole structure lets a test change any setting, such as the currency string,
  // without affecting the tests that run after it.
  void TearDown() override { FormatSettings = FSaved; }

 private:
  TFormatSettings FSaved;
};

TEST_F(FloatFormatTest, FormatFloatPatterns) {
  struct Case {
    AnsiString format;
    Extended value;
    AnsiString expected;
  };
  // A "0" prints a digit even where the number has none, so 7 under "000" gives "007"; a "#"
  // prints only digits that are there, so 0.5 under ".##" gives ",5". Digits left of the point are
  // never cut: 12345 under "####" stays whole. "E+" writes the sign of a positive exponent and
  // "E-" leaves it out, hence "1,23E+03" against "1,235E3".
  const Case cases[] = {
      {"#0.00", 1234.5, "1234,50"},
      {"#0.00", -7, "-7,00"},
      {"#0.00", 0.005, "0,01"},  // half away from zero on the decimal digits
      {"0.00", 1.005, "1,01"},
      {"0.00", 2.675, "2,68"},
      {"0.00", -0.001, "0,00"},  // rounded to zero: no minus sign
      {"#,##0.00", 1234567.891, "1 234 567,89"},
      {"#,##0.00", 0.5, "0,50"},
      {"#,##0", 999.6, "1 000"},
      {"#", 0, ""},
      {"#", 42, "42"},
      {"####", 12345, "12345"},
      {".##", 0.5, ",5"},
      {".##", 12.5, "12,5"},
      {"#.##", 3, "3"},
      {"#0.##", 5.5, "5,5"},
      {"#######0.00", 99999999.99, "99999999,99"},
      {"##0.00", 5, "5,00"},
      {"###0.000", 1.0005, "1,001"},
      {"000", 7, "007"},
      {"### ### ##0.00", 1234567.5, "1 234 567,50"},
      {"### ### ##0.00", 5, "  5,00"},  // the blanks are literal characters
      {"0.00E+00", 1234.5, "1,23E+03"},
      {"0.00E+00", 0.000123, "1,23E-04"},
      {"0.###E-0", 1234.5, "1,235E3"},
      {"\"Total: \"#0.00", 3, "Total: 3,00"},
      {"'#'0", 3, "#3"},
      {"0.00 \"р.\""_a, 12.3, "12,30 р."_a},
      {"", 1.5, "1,5"},
      // Placeholders after the exponent's digits stand for nothing.
      {"0E+0 00", 1, "1E+0 "},
      {"0E+0 #0.0#0", 25, "3E+1 "},
      // From 1E18 on a fixed layout would invent digits: the general format.
      {"#,##0.00", 1e18, "1E18"},
      {"0", 123456789012345678901.0, "1,23456789012346E20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format;
}

// The digits of the binary value decide every rounding: ties that a double
// cannot hold exactly (662.745 is 662.74499...), values beyond 15 digits,
// the smallest subnormal, a long double a hair above one half. Each row is
// one pattern or conversion over the same values, its texts joined by " | ".
TEST_F(FloatFormatTest, RoundsTheExactBinaryValue) {
  // The order matters, since position n here is text n in each expected string below. Sums and
  // quotients are written as expressions to keep their binary error: 4.35 * 100 falls just under
  // 435. Near 1e15 a double moves in steps of 0.125, so 1e15 + 0.3 is really 1e15 + 0.25, which
  // the 18-digit row shows as ",2500".
  const Extended values[] = {0.005L,
                             0.015,
                             1.005,
                             2.675,
                             662.745,
                             662.755,
                             -1234.565,
                             999999.995,
                             0.1 + 0.2,
                             1e15 + 0.3,
                             123456789.125,
                             1e-5,
                             4.35 * 100,
                             1.0 / 3,
                             -2.0 / 3,
                             5e-324,
                             1e300,
                             0.5L + 0x1p-60L,
                             12345678901234567.0L,
                             0.0049999999999999999L};
  struct Row {
    const char* what;
    std::function<AnsiString(Extended)> text;
    AnsiString expected;
  };
  // FormatFloat rounds to 15 significant digits first and then to the places of the pattern, half
  // away from zero. So 662.745, held as 662.74499..., becomes 662.745 again and prints "662,75",
  // and 12345678901234567 ends in "600". The ffFixed row asks for 18 digits and therefore keeps
  // "567". In the row with three sections, 0.3333 rounds to 0 and takes the "-" section.
  const Row rows[] = {
      {"#,##0.00", [](Extended v) { return FormatFloat("#,##0.00", v); },
       "0,01 | 0,02 | 1,01 | 2,68 | 662,75 | 662,76 | -1 234,57 | 1 000 000,00 | 0,30 | 1 000 000 "
       "000 000 000,00 | 123 456 789,13 | 0,00 | 435,00 | 0,33 | -0,67 | 0,00 | 1E300 | 0,50 | 12 "
       "345 678 901 234 600,00 | 0,01"},
      {"0.##", [](Extended v) { return FormatFloat("0.##", v); },
       "0,01 | 0,02 | 1,01 | 2,68 | 662,75 | 662,76 | -1234,57 | 1000000 | 0,3 | 1000000000000000 "
       "| 123456789,13 | 0 | 435 | 0,33 | -0,67 | 0 | 1E300 | 0,5 | 12345678901234600 | 0,01"},
      {"0.0000E+00", [](Extended v) { return FormatFloat("0.0000E+00", v); },
       "5,0000E-03 | 1,5000E-02 | 1,0050E+00 | 2,6750E+00 | 6,6275E+02 | 6,6276E+02 | -1,2346E+03 "
       "| 1,0000E+06 | 3,0000E-01 | 1,0000E+15 | 1,2346E+08 | 1,0000E-05 | 4,3500E+02 | 3,3333E-01 "
       "| -6,6667E-01 | 4,9407E-324 | 1,0000E+300 | 5,0000E-01 | 1,2346E+16 | 5,0000E-03"},
      {"#,##0;(#,##0);-", [](Extended v) { return FormatFloat("#,##0;(#,##0);-", v); },
       "- | - | 1 | 3 | 663 | 663 | (1 235) | 1 000 000 | - | 1 000 000 000 000 000 | 123 456 789 "
       "| - | 435 | - | (1) | - | 1E300 | 1 | 12 345 678 901 234 600 | -"},
      {"000.000000000000000000",
       [](Extended v) { return FormatFloat("000.000000000000000000", v); },
       "000,005000000000000000 | 000,015000000000000000 | 001,005000000000000000 | "
       "002,675000000000000000 | 662,745000000000000000 | 662,755000000000000000 | "
       "-1234,565000000000000000 | 999999,995000000000000000 | 000,300000000000000000 | "
       "1000000000000000,000000000000000000 | 123456789,125000000000000000 | "
       "000,000010000000000000 | 435,000000000000000000 | 000,333333333333333000 | "
       "-000,666666666666667000 | 000,000000000000000000 | 1E300 | 000,500000000000000000 | "
       "12345678901234600,000000000000000000 | 000,005000000000000000"},
      {"FloatToStr", [](Extended v) { return FloatToStr(v); },
       "0,005 | 0,015 | 1,005 | 2,675 | 662,745 | 662,755 | -1234,565 | 999999,995 | 0,3 | 1E15 | "
       "123456789,125 | 0,00001 | 435 | 0,333333333333333 | -0,666666666666667 | "
       "4,94065645841247E-324 | 1E300 | 0,5 | 1,23456789012346E16 | 0,005"},
      {"ffFixed 18 4", [](Extended v) { return FloatToStrF(v, ffFixed, 18, 4); },
       "0,0050 | 0,0150 | 1,0050 | 2,6750 | 662,7450 | 662,7550 | -1234,5650 | 999999,9950 | "
       "0,3000 | 1000000000000000,2500 | 123456789,1250 | 0,0000 | 435,0000 | 0,3333 | -0,6667 | "
       "0,0000 | 1,00000000000000005E+300 | 0,5000 | 12345678901234567,0000 | 0,0050"},
  };
  // One comparison per row: a failure prints the whole joined string, so the differing value is
  // found by its position between the bars.
  for (const Row& row : rows) {
    AnsiString texts;
    for (Extended value : values)
      texts += (texts.empty() ? "" : " | ") + row.text(value);
    EXPECT_EQ(texts, row.expected) << row.what;
  }
}

TEST_F(FloatFormatTest, FormatFloatSections) {
  struct Case {
    const char* format;
    Extended value;
    const char* expected;
  };
  // The sections are positive, negative and zero, in that order. A negative section gets no
  // automatic minus, so -3 under "(0.00)" prints "(3,00)", while the first section used as a
  // fallback does get one. The zero section is chosen after rounding, as 0.001 shows. For 0 under
  // ";x;" both the zero section and the first are empty, which leads on to the general format.
  const Case cases[] = {
      {"0.00;(0.00)", -3, "(3,00)"},
      {"0.00;(0.00)", 3, "3,00"},
      {"0.00;(0.00);zero", 0, "zero"},
      {"0.00;(0.00);zero", 0.001, "zero"},  // rounds to zero
      {"0.00;;zero", -2, "-2,00"},          // empty negative section: the first one with a sign
      {"0.00;-0.00;", 0, "0,00"},           // empty zero section: the first one
      {"#0.00;-#0.00; ", 0, " "},
      {"#0.00;-#0.00; ", -7, "-7,00"},
      {";;", 7, "7"},  // an empty first section: the general format
      {";;", -7.5, "-7,5"},
      {";x;", 0, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format;
}

// Display formats come from forms and templates: any pattern must give a
// text of plain characters, never read or write past its buffers.
TEST_F(FloatFormatTest, AnyPatternGivesPlainText) {
  const char* pieces[] = {"0", "#", ".", ",", "E+", "e-", "E", ";", "\"q\"", "'", " ", "%"};
  // Starts with the empty pattern and grows by one piece per round. Since the shorter patterns
  // stay in the list and are extended again, it holds 13, then 169, then 2197 entries, some of
  // them repeated.
  std::vector<AnsiString> patterns{""};
  for (int length = 0; length < 3; ++length) {
    std::vector<AnsiString> longer;
    for (const AnsiString& p : patterns)
      for (const char* piece : pieces)
        longer.push_back(p + piece);
    // The new patterns are gathered in a separate vector because inserting into the one being
    // looped over would invalidate its iterators.
    patterns.insert(patterns.end(), longer.begin(), longer.end());
  }
  for (const AnsiString& pattern : patterns)
    for (Extended value : {0.0L, 1.0L, -25.5L, 1234567.891L, 1e-7L, 3e20L}) {
      // The added "00" means that even the empty pattern has digits to lay out, and it puts text
      // after an open quote, a lone "E" or a last ";".
      const AnsiString text = FormatFloat(pattern + "00", value);
      ASSERT_EQ(text.find('\0'), AnsiString::npos) << pattern;
      ASSERT_LE(text.size(), 64u) << pattern;
      // Only has to return, as its text is not compared. Currency holds ten-thousandths in 64
      // bits, up to about 9.2E14, so 3e20 is scaled down to 3e10 to fit.
      FormatCurr(pattern + "00", Currency(static_cast<double>(value) / 1e10));
    }
}

TEST_F(FloatFormatTest, DecimalSeparatorIsReadOnEveryCall) {
  FormatSettings.DecimalSeparator = '-';
  EXPECT_EQ(FormatFloat("#0.00;-#0.00; ", 1234.5), "1234-50");
  // The first "-" is the literal in the negative section and the second is the decimal separator.
  EXPECT_EQ(FormatFloat("#0.00;-#0.00; ", -7), "-7-00");
  EXPECT_EQ(FloatToStr(2.5), "2-5");
  FormatSettings.DecimalSeparator = '.';
  EXPECT_EQ(FormatFloat("#0.00", 1234.5), "1234.50");
  // Parsing follows the same setting as formatting, so the point is accepted here although it is
  // refused under ",".
  EXPECT_EQ(StrToFloat("1.5"), 1.5L);
  FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(FormatFloat("#0.00", 1234.5), "1234,50");

  // A settings argument replaces the global one for that call only; the next call without it uses
  // "," again.
  TFormatSettings dot = FormatSettings;
  dot.DecimalSeparator = '.';
  EXPECT_EQ(FloatToStr(0.25, dot), "0.25");
  EXPECT_EQ(FloatToStr(0.25), "0,25");
}

TEST_F(FloatFormatTest, FloatToStrUsesFifteenDigits) {
  struct Case {
    Extended value;
    const char* expected;
  };
  // Fifteen significant digits count both sides of the separator: 190/3 gets 13 decimals and 380/3
  // gets 12. A whole part of more than 15 digits switches to exponent form, as with
  // 1234567890123456. Small values stay in plain form down to 0.00001, and 0.000001 becomes
  // "1E-6".
  const Case cases[] = {
      {0, "0"},
      {12, "12"},
      {-1.5, "-1,5"},
      {0.1, "0,1"},
      {190.0 / 3, "63,3333333333333"},
      {380.0 / 3, "126,666666666667"},
      {1.0 / 3, "0,333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1,23456789012346E15"},
      {1E20, "1E20"},
      {0.00001, "0,00001"},
      {0.000001, "1E-6"},
      {-1.5E-7, "-1,5E-7"},
      {NAN, "NAN"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStr(c.value), c.expected) << c.expected;
}

TEST_F(FloatFormatTest, FloatToStrFForms) {
  struct Case {
    Extended value;
    TFloatFormat format;
    Integer precision;
    Integer digits;
    AnsiString expected;
  };
  // Format 3 puts the symbol after the amount with a blank between, and negative format 8 does the
  // same with a leading minus.
  FormatSettings.CurrencyString = "р."_a;
  FormatSettings.CurrencyFormat = 3;
  FormatSettings.NegCurrFormat = 8;
  // The meaning of digits depends on the form: decimals for ffFixed, ffNumber and ffCurrency, but
  // the least number of exponent digits for ffExponent, so 2 gives "E+03" and 0 gives "E-4".
  // Precision counts significant digits; ffGeneral with 3 cannot hold the four whole digits of
  // 1234.5 and gives "1,23E3".
  const Case cases[] = {
      {1234.5678, ffFixed, 15, 2, "1234,57"},
      {-0.5, ffFixed, 15, 0, "-1"},  // half away from zero
      {1.005, ffFixed, 15, 2, "1,01"},
      {1234567.5, ffNumber, 15, 2, "1 234 567,50"},
      {1234.5, ffExponent, 4, 2, "1,235E+03"},
      {-0.00012, ffExponent, 3, 0, "-1,20E-4"},
      {1234.5, ffGeneral, 3, 0, "1,23E3"},
      {1234.5, ffGeneral, 15, 0, "1234,5"},
      {1234.5, ffCurrency, 15, 2, "1 234,50 р."_a},
      {-1234.5, ffCurrency, 15, 2, "-1 234,50 р."_a},
      {1E20, ffFixed, 15, 2, "1,00000000000000E+20"},  // too many digits: exponent form
      {1.005, ffFixed, 32, 2, "1,00"},  // precision capped at 18: the binary value shows
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected) << c.expected;
}

TEST_F(FloatFormatTest, StrToFloatAcceptsTheDecimalSeparatorOnly) {
  struct Case {
    const char* text;
    Extended expected;
  };
  // Blanks around the number are ignored, and digits may be absent on one side of the separator,
  // but not on both.
  const Case good[] = {
      {"1,5", 1.5L},   {" -12,25 ", -12.25L}, {"+3", 3}, {",5", 0.5L},
      {"1,5E3", 1500}, {"2e-2", 0.02L},       {"7,", 7},
  };
  for (const Case& c : good)
    EXPECT_EQ(StrToFloat(c.text), c.expected) << c.text;

  // Here " " is the thousand separator, yet "1 234,5" is refused: grouped output cannot be read
  // back as it stands. An exponent needs digits both before and after its letter.
  for (const char* bad :
       {"", " ", "1.5", "1 234,5", "abc", "1,5x", "1,2,3", "E5", "1e", "-", "1e+"}) {
    try {
      StrToFloat(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& e) {
      // The message quotes the text exactly as it was passed in.
      EXPECT_EQ(e.Message(), AnsiString("'") + bad + "' is not a valid floating point value");
    }
  }
  // A failed try must leave the variable as it was, hence a start value that no parse of "1.5"
  // could give.
  Extended value = 9;
  EXPECT_FALSE(TryStrToFloat("1.5", value));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(StrToFloatDef("x", -1), -1);
  double d = 0;
  EXPECT_FALSE(TryStrToFloat("1e400", d));  // beyond a double
}

TEST_F(FloatFormatTest, CurrencyTextIsExact) {
  // FromScaled takes ten-thousandths, so the last four digits are the decimals. This amount has 17
  // digits, more than the 15 that FloatToStr keeps, and must lose none of them.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(12345678901234567LL)), "1234567890123,4567");
  EXPECT_EQ(CurrToStr(Currency(-0.5)), "-0,5");
  EXPECT_EQ(CurrToStr(Currency(3)), "3");
  EXPECT_EQ(CurrToStrF(Currency(1234.5), ffNumber, 2), "1 234,50");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(50), ffFixed, 2), "0,01");  // 0.005 away from zero
  // The largest amount, 922337203685477.5807, is rounded to two decimals with its whole part
  // intact.
  EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromScaled(9223372036854775807LL)),
            "922 337 203 685 477,58");
  EXPECT_EQ(FormatCurr("0.00;(0.00)", Currency(-3)), "(3,00)");
  EXPECT_EQ(StrToCurr("1234,5678"), Currency::FromScaled(12345678));
  EXPECT_THROW(StrToCurr("1e20"), EConvertError);
}

}  // namespace

namespace {

TEST(FormatSettingsTest, RussianDefaults) {
  TFormatSettings s;
  GetLocaleFormatSettings(0, s);
  EXPECT_EQ(s.DecimalSeparator, ',');
  // The no-break space of code page 1251, which is not equal to the plain blank used by the tests
  // above.
  EXPECT_EQ(s.ThousandSeparator, '\xA0');
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(s.LongTimeFormat, "H:mm:ss");
  // Name arrays are read from index 1, and the week starts with Sunday.
  EXPECT_EQ(s.LongMonthNames[1], "Январь"_a);
  EXPECT_EQ(s.ShortMonthNames[12], "дек"_a);
  EXPECT_EQ(s.LongDayNames[1], "воскресенье"_a);
  // The literals are split after \xA0 because a hex escape takes in every hex digit that follows,
  // so "\xA0234" would be read as one oversized character.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5, s),
            "1\xA0"
            "234\xA0"
            "567,50");
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, s),
            "-1\xA0"
            "234,50 " +
                "р."_a);
}

}  // namespace
