/*
 * Checks Format, which fills "%" directives from a list of typed TVarRec arguments, and the
 * EConvertError texts it raises when the two do not match. The fixture sets the separators and
 * currency fields of the global FormatSettings, which the number directives read unless a call
 * passes its own settings.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"

namespace {

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved whole, so that TearDown undoes whatever the test changes.
    FSaved = FormatSettings;
    FormatSettings.DecimalSeparator = ',';
    FormatSettings.ThousandSeparator = ' ';
    FormatSettings.CurrencyString = "RUB";
    FormatSettings.CurrencyFormat = 3;
    FormatSettings.NegCurrFormat = 8;
    FormatSettings.CurrencyDecimals = 2;
  }
  void TearDown() override { FormatSettings = FSaved; }

 private:
  TFormatSettings FSaved;
};

TEST_F(FormatTest, Directives) {
  const Int64 big = 5000000000LL;
  const Cardinal large = 4000000000U;
  const int value = 42;
  struct Case {
    AnsiString result;
    AnsiString expected;
  };
  // These calls run while the table is being built, so a raise in one ends the test before any
  // comparison. Precision depends on the directive: least digits for "%d" and "%x", decimals for
  // "%f", significant digits for "%e" and a length limit for "%s". An index such as "%0:s" also
  // moves the position: after it prints argument 0, the next plain "%s" takes argument 1. A "*"
  // uses up an integer argument before the value, so {5, 3, 7} means width 5, precision 3, value
  // 7.
  const Case cases[] = {
      {Format("%d", {-42}), "-42"},
      {Format("%5d|%-5d|", {42, 42}), "   42|42   |"},
      {Format("%3d%3d%3d", {1, 22, 333}), "  1 22333"},
      {Format("%4.4d", {7}), "0007"},
      {Format("%.3d", {-5}), "-005"},
      {Format("%d", {big}), "5000000000"},
      {Format("%d", {large}), "4000000000"},
      {Format("%u", {-1}), "4294967295"},
      {Format("%x", {255}), "FF"},
      {Format("%.8X", {0xABCD}), "0000ABCD"},
      {Format("%-8.8x|", {-1}), "FFFFFFFF|"},
      {Format("%.2x%.2x%.2x", {255, 128, 0}), "FF8000"},
      {Format("%f", {1.005}), "1,00"},  // 18 digits: the binary value shows
      {Format("%2.2f", {3.14159}), "3,14"},
      {Format("%9.2f", {12.5}), "    12,50"},
      {Format("%.0f", {2.5}), "3"},
      {Format("%e", {1234.5}), "1,23450000000000E+003"},
      {Format("%.3e", {-0.5}), "-5,00E-001"},
      {Format("%g", {1234.5}), "1234,5"},
      {Format("%n", {1234567.891}), "1 234 567,89"},
      {Format("%2.2n", {1234.5}), "1 234,50"},
      {Format("%m", {-1234.5}), "-1 234,50 RUB"},
      {Format("%.0m", {Currency(2.5)}), "3 RUB"},
      {Format("%f", {Currency(0.125)}), "0,13"},
      {Format("%s", {"abc"}), "abc"},
      {Format("%s", {AnsiString("Доходы"_a)}), "Доходы"_a},
      {Format("%s", {WideString(u"Итог")}), "Итог"_a},
      {Format("%s%s", {'x', 'y'}), "xy"},
      {Format("[%6s][%-6s][%.2s]", {"ab", "ab", "abcdef"}), "[    ab][ab    ][ab]"},
      {Format("%*d", {4, 7}), "   7"},
      {Format("%-*.*d|", {5, 3, 7}), "007  |"},
      {Format("%s and %0:s, %s", {"a", "b"}), "a and a, b"},
      {Format(" %s = :%0:s%1:s", {"NMR", "_1"}), " NMR = :NMR_1"},
      {Format("100%%", {}), "100%"},
      {Format("%d", {value}), "42"},
      {Format("%d x %d", {SmallInt(3), Byte(4)}), "3 x 4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, c.expected) << c.expected;
}

// A width or precision given through "*" stops where a written one does.
TEST_F(FormatTest, WidthsFromArgumentsAreCapped) {
  // Two billion is cut to 999999, which bounds the size of the result.
  EXPECT_EQ(Format("%*d", {2000000000, 1}).size(), 999999u);
  EXPECT_EQ(Format("%.*d", {2000000000, 1}).size(), 999999u);
}

TEST_F(FormatTest, PointerIsHex) {
  int x = 0;
  // The address differs between runs, so only the length, 16 digits for 64 bits, and the
  // upper-case hex alphabet can be checked.
  const AnsiString text = Format("%p", {static_cast<const void*>(&x)});
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), AnsiString::npos);
}

TEST_F(FormatTest, PrivateSettingsAreUsed) {
  TFormatSettings dot = FormatSettings;
  dot.DecimalSeparator = '.';
  EXPECT_EQ(Format("%.2f", {1.5}, dot), "1.50");
  EXPECT_EQ(Format("%.2f", {1.5}), "1,50");
}

TEST_F(FormatTest, MismatchedDirectivesRaise) {
  struct Case {
    const char* format;
    std::initializer_list<TVarRec> args;
  };
  // No conversion is made between kinds: "%d" refuses 1.5 and "%f" refuses the integer 1, while a
  // bool suits neither "%d" nor "%s". "%" and "%5" end before their type letter, and a "*" needs
  // an integer, not "x".
  const Case invalid[] = {
      {"%d", {1.5}},  {"%f", {1}}, {"%s", {1}}, {"%d", {"x"}}, {"%x", {2.0}},     {"%s", {true}},
      {"%d", {true}}, {"%y", {1}}, {"%", {1}},  {"%5", {1}},   {"%*d", {"x", 1}},
  };
  for (const Case& c : invalid) {
    try {
      Format(c.format, c.args);
      ADD_FAILURE() << c.format;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(),
                AnsiString("Format '") + c.format + "' invalid or incompatible with argument");
    }
  }
  try {
    // The first "%d" uses the only argument. Running out has its own message, which quotes the
    // whole format string.
    Format("%d %d", {1});
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "No argument for format '%d %d'");
  }
}

}  // namespace
