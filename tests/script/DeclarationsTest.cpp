// Literal values and source positions.
#include <gtest/gtest.h>

#include "platform/runtime/FormatSettings.h"
#include "script/Contents.h"
#include "script/Declarations.h"

namespace {

TEST(Declarations, LiteralsTakeTheNarrowestKind) {
  struct Case {
    const char* text;
    TVarType type;
    const char* asText;
  };
  const Case cases[] = {
      {"2147483647", varInteger, "2147483647"},
      {"2147483648", varInt64, "2147483648"},
      {"-2147483648", varInteger, "-2147483648"},
      {"$FF", varInteger, "255"},
      {"$FFFFFFFFFF", varInt64, "1099511627775"},
      {"'abc'", varString, "abc"},
      {"''", varString, ""},
  };
  for (const Case& c : cases) {
    Variant value;
    mvParseConstant(c.text, value);
    EXPECT_EQ(VarType(value), c.type) << c.text;
    EXPECT_EQ(VarToStr(value), c.asText) << c.text;
  }
  Variant value = 1;
  mvParseConstant("", value);
  EXPECT_TRUE(VarIsNull(value));
  EXPECT_THROW(mvParseConstant("abc", value), EConvertError);
}

TEST(Declarations, DecimalPointReadsWhateverTheRegionalSeparator) {
  const char saved = FormatSettings.DecimalSeparator;
  for (char separator : {',', '.'}) {
    FormatSettings.DecimalSeparator = separator;
    Variant value;
    mvParseConstant("1.5", value);
    EXPECT_EQ(static_cast<Double>(value), 1.5);
    mvParseConstant("2.5E3", value);
    EXPECT_EQ(static_cast<Double>(value), 2500.0);
  }
  FormatSettings.DecimalSeparator = saved;
}

TEST(Contents, PositionTextsBecomePoints) {
  EXPECT_EQ(mvPosToPoint("12:5"), (TPoint{5, 12}));
  EXPECT_EQ(mvPosToPoint(""), (TPoint{0, 0}));
  EXPECT_THROW(mvPosToPoint("12"), EConvertError);
  EXPECT_THROW(mvPosToPoint("a:1"), EConvertError);
}

}  // namespace
