/*
 * Checks an amount kept in Val as a 64-bit whole number of ten-thousandths. Conversions, products
 * and quotients round to that step, with ties going to the even neighbour, and results out of
 * range raise instead of wrapping.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Currency.h"
#include "platform/runtime/Exceptions.h"

namespace {

TEST(CurrencyTest, FloatingPointConversionsRoundHalfToEven) {
  struct Case {
    double value;
    Int64 scaled;
  };
  // The ties are exact in binary, so they test the rule itself: 0.03125 gives 312.5 and goes down
  // to 312, 0.09375 gives 937.5 and goes up to 938.
  const Case cases[] = {
      {1.5, 15000},
      {-1.5, -15000},
      {0.03125, 312},  // 312.5 ten-thousandths: to even
      {0.09375, 938},
      {-0.03125, -312},
      {0.000149, 1},
      {123456.789, 1234567890},
      {922337203685477.0, 9223372036854770000LL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Currency(c.value).Val, c.scaled) << c.value;
  EXPECT_EQ(Currency(2.5L).Val, 25000);
  EXPECT_EQ(Currency(7).Val, 70000);
  EXPECT_EQ(Currency(4000000000U).Val, 40000000000000LL);
  // Fits in 64 bits as a number, but not after scaling by 10000.
  EXPECT_THROW(Currency(INT64_MAX), EOverflow);
  EXPECT_DOUBLE_EQ(Currency::FromScaled(12345).ToDouble(), 1.2345);
  EXPECT_EQ(Currency::FromScaled(-5).ToExtended(), -0.0005L);
  EXPECT_THROW(Currency(1e19), EOverflow);
}

TEST(CurrencyTest, ArithmeticIsExactThenRounded) {
  const Currency a = Currency::FromScaled(10001);  // 1.0001
  EXPECT_EQ((a + Currency(2)).Val, 30001);
  EXPECT_EQ((a - Currency(2)).Val, -9999);
  EXPECT_EQ((a * a).Val, 10002);                                 // 1.00020001 to four places
  // 5 times 5000 over 10000 is 2.5, which goes to 2; below, 15 gives 7.5 and goes to 8.
  EXPECT_EQ((Currency::FromScaled(5) * Currency(0.5)).Val, 2);   // 0.00025 -> even
  EXPECT_EQ((Currency::FromScaled(15) * Currency(0.5)).Val, 8);  // 0.00075 -> even
  EXPECT_EQ((Currency(1) / Currency(3)).Val, 3333);
  EXPECT_EQ((Currency(2) / Currency(3)).Val, 6667);
  EXPECT_EQ((-Currency(2) / Currency(3)).Val, -6667);
  // A product beyond 64 bits in between still comes out right.
  EXPECT_EQ((Currency(100000000000000LL) * Currency(0.5)).Val, 500000000000000000LL);
  EXPECT_THROW(Currency(1) / Currency(0), EZeroDivide);
  EXPECT_THROW(Currency::FromScaled(INT64_MAX) + Currency::FromScaled(1), EOverflow);
}

TEST(CurrencyTest, Comparison) {
  EXPECT_LT(Currency(-1), Currency(0.5));
  // Holds because 1000 + 2000 is 3000; the same sum in double does not equal 0.3.
  EXPECT_EQ(Currency(0.1) + Currency(0.2), Currency(0.3));
  EXPECT_GE(Currency(3), 3);
  EXPECT_NE(Currency(3), Currency::FromScaled(30001));
}

}  // namespace
