/*
 * Checks number formatting, BCD and time conversions, component names, random digits and variant
 * streams against fixed results. Several functions read the process-wide FormatSettings, so those
 * tests first create a SeparatorsGuard, which sets known separators and restores the former ones
 * when the test ends. Tables of cases carry the edge values, and their failure messages name the
 * input.
 */
#include "db/client/StdFuncs.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/runtime/FormatSettings.h"

namespace {

// Puts the process-wide separators back after a test that changes them.
class SeparatorsGuard {
 public:
  // The members take the current separators before the body overwrites them; the destructor relies
  // on that order.
  SeparatorsGuard(char decimal, char thousand)
      : FDecimal(FormatSettings.DecimalSeparator), FThousand(FormatSettings.ThousandSeparator) {
    FormatSettings.DecimalSeparator = decimal;
    FormatSettings.ThousandSeparator = thousand;
  }
  ~SeparatorsGuard() {
    FormatSettings.DecimalSeparator = FDecimal;
    FormatSettings.ThousandSeparator = FThousand;
  }

 private:
  char FDecimal;
  char FThousand;
};

TEST(StdFuncs, FormatNumberByMask) {
  SeparatorsGuard separators('.', ',');
  struct Case {
    const char* Mask;
    const char* Number;
    const char* Expected;
  };
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A "0" forces a digit while "#"
  // drops it, so 2.10000 under "0.00##" becomes 2.10. Sections after semicolons serve negative
  // numbers and zero; an empty negative section falls back to the first one with a minus sign.
  // Literals keep their place among the digits, as in "1 x. y23".
  const Case cases[] = {
      {"#,##0.00", "1234.5", "1,234.50"},
      {"0.00;(0.00)", "-3", "(3.00)"},
      {".##", "0.5", ".5"},
      {".##", "-0.5", "-.5"},
      {"0", "2.5", "3"},
      {"0", "-2.5", "-3"},
      {"#,##0", "-1234567", "-1,234,567"},
      {"#,##0", "123", "123"},
      {"#,##0.00", "999.999", "1,000.00"},
      {"0.##", "1.999", "2"},
      {"0.0#", "1", "1.0"},
      {"0.0#", "1.50", "1.5"},
      {"0.00##", "2.10000", "2.10"},
      {"#.##", "3", "3"},
      {"$#,##0.00 net", "1000", "$1,000.00 net"},
      {"0.00;-0.00;zero", "0", "zero"},
      {"0.00;-0.00;zero", "0.5", "0.50"},
      {"0.00;", "-5", "-5.00"},
      {"0.00 ;\t", "7", "7.00"},
      {"0 x. y00", "1.234", "1 x. y23"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatNumberByMask(c.Mask, c.Number, false), c.Expected) << c.Mask << " " << c.Number;
  // With the last argument true, the sign is dropped.
  EXPECT_EQ(FormatNumberByMask("0.00", "-3", true), "3.00");
}

TEST(StdFuncs, FormatNumberByMaskUsesLocaleSeparators) {
  SeparatorsGuard separators(',', '\xA0');
  // The expected text is split in two because a hex escape takes in all hex digits that follow it,
  // and would swallow the 234.
  EXPECT_EQ(FormatNumberByMask("#,##0.00", "1234,5", false),
            "1\xA0"
            "234,50");
  // Zero is recognised by the current decimal separator, here a comma, so "0.00" doesn't count as
  // zero.
  EXPECT_TRUE(IsZeroText("0,00"));
  EXPECT_FALSE(IsZeroText("0.00"));
  EXPECT_FALSE(IsZeroText(""));
}

TEST(StdFuncs, ScaledInt64ToText) {
  struct Case {
    Integer Scale;
    char Separator;
    Int64 Value;
    const char* Expected;
  };
  // Trailing zeros of the fraction go, so 1500 at scale 2 is "15", while -5 is padded to "-0.05".
  // The smallest Int64 has no positive counterpart, so simply negating it would overflow.
  const Case cases[] = {
      {2, '.', 1500, "15"},
      {2, '.', 0, "0"},
      {2, '.', -5, "-0.05"},
      {4, ',', 123456, "12,3456"},
      {2, '.', 1510, "15.1"},
      {0, '.', 42, "42"},
      {2, '.', std::numeric_limits<Int64>::min(), "-92233720368547758.08"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaledInt64ToText(c.Scale, c.Separator, c.Value), c.Expected) << c.Value;
}

TEST(StdFuncs, BcdConversions) {
  SeparatorsGuard separators(',', ' ');
  const TBcd bcd = StrToBcd("-1234,56");
  EXPECT_EQ(BcdToDotText(bcd), "-1234.56");
  Int64 value = 0;
  Integer scale = 0;
  // The digits become a whole number and the scale tells where the point stood: -1234.56 is
  // -123456 with scale 2.
  ASSERT_TRUE(BcdToUnscaledInt64(bcd, value, scale));
  EXPECT_EQ(value, -123456);
  EXPECT_EQ(scale, 2);
  Extended e = 0;
  ASSERT_TRUE(BcdToExtended(bcd, e));
  EXPECT_NEAR(static_cast<double>(e), -1234.56, 1e-9);
  EXPECT_TRUE(BcdToUnscaledInt64(TBcd{}, value, scale));
  EXPECT_EQ(value, 0);
  // Twenty digits exceed the Int64 maximum of 9223372036854775807, so the conversion reports
  // false.
  EXPECT_FALSE(BcdToUnscaledInt64(StrToBcd("12345678901234567890"), value, scale));
}

TEST(StdFuncs, TimeStamps) {
  // A date part of 0 means a time alone: half a day of milliseconds gives 0.5. Otherwise DateDelta
  // is taken off, so DateDelta + 1 becomes day 1.
  EXPECT_DOUBLE_EQ(TimeStampToDateTimeSafe(MakeTimeStamp(0, MSecsPerDay / 2)), 0.5);
  EXPECT_DOUBLE_EQ(TimeStampToDateTimeSafe(MakeTimeStamp(DateDelta + 1, 0)), 1.0);
  EXPECT_DOUBLE_EQ(DayNumberToDateTime(DateDelta + 2), 2.0);
  EXPECT_NEAR(RoundToDecimals(2, 1.23456), 1.23, 1e-12);
  EXPECT_NEAR(RoundToDecimals(0, -7.6), -8.0, 1e-12);
}

TEST(StdFuncs, DottedComponentName) {
  TComponent form;
  form.SetName("Dm");
  // The holder has no name and is skipped in the dotted path. Each component is owned by the one
  // passed to it, so the form on the stack frees them all.
  auto* holder = new TComponent(&form);
  auto* query = new TComponent(holder);
  query->SetName("qBook");
  EXPECT_EQ(DottedComponentName(query), "Dm.qBook");
  EXPECT_EQ(DottedComponentName(&form), "Dm");
  EXPECT_EQ(DottedComponentName(nullptr), "");
}

TEST(StdFuncs, RandomAndBits) {
  const AnsiString digits = RandomDigits(25);
  ASSERT_EQ(digits.size(), 25u);
  EXPECT_EQ(digits.find_first_not_of("0123456789"), AnsiString::npos);
  EXPECT_EQ(RandomDigits(0), "");
  for (int i = 0; i < 50; ++i) {
    const Integer r = RandomInRange(10, 13);
    // The lower bound is included and the upper one is not.
    EXPECT_GE(r, 10);
    EXPECT_LT(r, 13);
  }
  EXPECT_EQ(SetByteBit(0x01, 3, true), 0x09);
  EXPECT_EQ(SetByteBit(0xFF, 0, false), 0xFE);
}

TEST(StdFuncs, VariantArrayToStream) {
  Variant bytes = VarArrayCreate({0, 2}, varByte);
  for (Integer i = 0; i < 3; ++i)
    VarArrayPut(bytes, Variant(static_cast<Byte>(i + 7)), {i});
  TMemoryStream stream;
  // Nineteen bytes are written first, so a final size of 3 shows that the old content was cut off
  // and not just overwritten at its start.
  stream.Write("old content, longer", 19);
  EXPECT_EQ(VariantArrayToStream(bytes, &stream), 3);
  EXPECT_EQ(stream.Size(), 3);
  const Byte* data = static_cast<const Byte*>(stream.Memory());
  EXPECT_EQ(data[0], 7);
  EXPECT_EQ(data[2], 9);
  // A variant that is no array and a null stream both give 0 instead of an exception.
  EXPECT_EQ(VariantArrayToStream(Variant(5), &stream), 0);
  EXPECT_EQ(VariantArrayToStream(bytes, nullptr), 0);
}

}  // namespace
