/*
 * Checks the numeric helpers, above all how they treat ties. Round and RoundTo send a tie to the
 * even neighbour, while SimpleRoundTo, RoundToUnits and RescaleUnits send it away from zero.
 * Functions that return Int64 raise EInvalidOp when the result does not fit, instead of wrapping
 * around.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MathUtils.h"

namespace {

TEST(MathUtilsTest, RoundIsBankers) {
  struct Case {
    Extended value;
    Int64 expected;
  };
  // 1.5 and 2.5 both give 2, the even neighbour. The large values need their L suffix: near 4e18 a
  // double moves in steps of 512 and would lose the half.
  const Case cases[] = {{0.5, 0},
                        {1.5, 2},
                        {2.5, 2},
                        {3.5, 4},
                        {-0.5, 0},
                        {-1.5, -2},
                        {-2.5, -2},
                        {2.4999, 2},
                        {2.5001, 3},
                        {1e15 + 0.5, 1000000000000000},
                        {-7.6, -8},
                        // Either side of the largest values rounded in one step.
                        {3999999999999999999.5L, 4000000000000000000},
                        {4000000000000000001.5L, 4000000000000000002},
                        {-4000000000000000001.5L, -4000000000000000002},
                        {9e18L, 9000000000000000000}};
  for (const Case& c : cases)
    EXPECT_EQ(Round(c.value), c.expected) << static_cast<double>(c.value);
  // Int64 ends near 9.22e18, so 1e30 has no valid result, and neither has a NaN.
  EXPECT_THROW(Round(1e30), EInvalidOp);
  EXPECT_THROW(Round(NAN), EInvalidOp);
  // Trunc and Int cut towards zero and Frac keeps the sign, so -7.25 splits into -7 and -0.25.
  // Floor goes down to -2 where Ceil stops at -1.
  EXPECT_EQ(Trunc(-7.9), -7);
  EXPECT_EQ(Int(-7.9L), -7);
  EXPECT_NEAR(static_cast<double>(Frac(-7.25L)), -0.25, 1e-15);
  EXPECT_EQ(Floor(-1.5), -2);
  EXPECT_EQ(Ceil(-1.5), -1);
}

TEST(MathUtilsTest, SimpleRoundToRoundsTheDecimalValueHalfAwayFromZero) {
  struct Case {
    Extended value;
    Integer digit;
    Extended expected;
  };
  // The digit is a power of ten: -2 means hundredths, 2 means hundreds. The double nearest to
  // 1.005 lies slightly below it, yet the result must be 1.01, as the decimal number reads.
  const Case cases[] = {
      {1.005, -2, 1.01L},   {2.675, -2, 2.68L},
      {-2.675, -2, -2.68L}, {1.004, -2, 1.0L},
      {2.5, 0, 3},          {-2.5, 0, -3},
      {0.5, 0, 1},          {1234.5678, -3, 1234.568L},
      {1250, 2, 1300},      {-1250, 2, -1300},
      {49, 2, 0},           {0.00004, -4, 0},
      {123.456, 37, 0},     {123.456, -37, 123.456L},
  };
  for (const Case& c : cases) {
    const Extended result = SimpleRoundTo(c.value, c.digit);
    // The tolerance grows with the expected value but never falls below 1e-12, so results near
    // zero are still compared sensibly.
    EXPECT_NEAR(static_cast<double>(result), static_cast<double>(c.expected),
                1e-12 * std::max(1.0, std::fabs(static_cast<double>(c.expected))))
        << static_cast<double>(c.value) << " " << c.digit;
  }
  EXPECT_EQ(SimpleRoundTo(1.005), SimpleRoundTo(1.005, -2));
}

TEST(MathUtilsTest, AmountsRoundToUnitsInDecimalHalfAwayFromZero) {
  // Units are the value times ten to the power of decimals: 2.675 at 2 is 267.5 and becomes 268,
  // though the stored double lies just under the tie.
  const struct {
    Extended value;
    Integer decimals;
    Int64 units;
  } values[] = {
      {2.675, 2, 268},
      {1.115, 2, 112},
      {0.005, 2, 1},
      {-2.675, 2, -268},
      {2.665, 2, 267},
      {1.004, 2, 100},
      {0.1 + 0.2, 2, 30},
      {-0.004, 2, 0},
      {2.5, 0, 3},
      {-2.5, 0, -3},
      {1234.5675, 3, 1234568},
      {99999999999.995, 2, 10000000000000},
      {9.2e18L, 0, 9200000000000000000},
  };
  for (const auto& c : values)
    EXPECT_EQ(RoundToUnits(c.value, c.decimals), c.units)
        << static_cast<double>(c.value) << " at " << c.decimals;
  EXPECT_THROW(RoundToUnits(9.3e18L, 0), EInvalidOp);
  // The value itself would fit, but 1e17 with two decimals needs 1e19 units.
  EXPECT_THROW(RoundToUnits(1e17L, 2), EInvalidOp);
  EXPECT_THROW(RoundToUnits(std::nan(""), 2), EInvalidOp);

  // 26750 with four decimals is 2.6750; going to two divides by 100, and 267.5 becomes 268. The
  // extreme Int64 values show that rounding does not overflow on the way.
  const struct {
    Int64 units;
    Integer from, to;
    Int64 result;
  } rescaled[] = {
      {26750, 4, 2, 268},    {26749, 4, 2, 267},
      {-26750, 4, 2, -268},  {26650, 4, 2, 267},
      {50, 4, 2, 1},         {49, 4, 2, 0},
      {268, 2, 4, 26800},    {5, 0, 18, 5000000000000000000},
      {INT64_MAX, 18, 0, 9}, {INT64_MIN, 1, 0, -922337203685477581},
  };
  for (const auto& c : rescaled)
    EXPECT_EQ(RescaleUnits(c.units, c.from, c.to), c.result)
        << c.units << " from " << c.from << " to " << c.to;
  // 10 * 10^18 is too large, while the 5 * 10^18 above still fits.
  EXPECT_THROW(RescaleUnits(10, 0, 18), EInvalidOp);
}

TEST(MathUtilsTest, RoundToIsBankersAtThePowerOfTen) {
  EXPECT_EQ(RoundTo(1234.5, 0), 1234);
  EXPECT_EQ(RoundTo(1235.5, 0), 1236);
  // 1250 is 12.5 hundreds, which goes to the even 12; SimpleRoundTo gives 1300 for the same input.
  EXPECT_EQ(RoundTo(1250, 2), 1200);
  EXPECT_EQ(RoundTo(1350, 2), 1400);
}

TEST(MathUtilsTest, ComparisonsAndPowers) {
  EXPECT_TRUE(IsZero(1e-20L));
  EXPECT_FALSE(IsZero(1e-10L));
  // A tolerance given by the caller replaces the built-in one, under which 1e-10 is not zero.
  EXPECT_TRUE(IsZero(0.001L, 0.01L));
  EXPECT_TRUE(SameValue(0.1L + 0.2L, 0.3L));
  EXPECT_FALSE(SameValue(1.0L, 1.0001L));
  EXPECT_TRUE(SameValue(1.0L, 1.0001L, 0.001L));
  EXPECT_NEAR(static_cast<double>(IntPower(10, -2)), 0.01, 1e-18);
  EXPECT_EQ(IntPower(2, 10), 1024);
  EXPECT_EQ(Power(9, 0.5), 3);
  EXPECT_EQ(Min(3, -4), -4);
  EXPECT_EQ(Max(2.5, 1.0), 2.5);
}

TEST(MathUtilsTest, RandomStaysInRange) {
  for (int i = 0; i < 1000; ++i) {
    const Integer n = Random(10);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 10);
    const Extended x = Random();
    ASSERT_GE(x, 0);
    ASSERT_LT(x, 1);
  }
  // An empty range gives 0 rather than an error.
  EXPECT_EQ(Random(0), 0);
}

}  // namespace
