/*
 * Does money arithmetic on integers scaled by ten thousand, so sums are exact and products and
 * quotients are rounded once. Each compound operator works in 128 bits, where two 64-bit operands
 * cannot overflow, and passes the result through CheckedScaled, which raises EOverflow instead of
 * wrapping. Floating-point input enters through ScaledOf, which rejects NaN and out-of-range
 * values.
 */
#include "platform/runtime/Currency.h"

#include <cmath>
#include <limits>

#include "platform/runtime/Exceptions.h"

namespace {

constexpr Int64 kScale = 10000;

Int64 CheckedScaled(__int128 value) {
  if (value > std::numeric_limits<Int64>::max() || value < std::numeric_limits<Int64>::min())
    throw EOverflow("Floating point overflow");
  return static_cast<Int64>(value);
}

// Numerator / Denominator rounded half to even.
__int128 DivideRounded(__int128 numerator, __int128 denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  __int128 quotient = numerator / denominator;
  __int128 remainder = numerator % denominator;
  // Turns truncation into flooring, so the remainder is never negative and one tie test serves
  // both signs. For -25000 / 10000, -2 rest -5000 becomes -3 rest 5000, a tie on an odd quotient,
  // giving -2.
  if (remainder < 0) {
    --quotient;
    remainder += denominator;
  }
  const __int128 twice = 2 * remainder;
  if (twice > denominator || (twice == denominator && quotient % 2 != 0))
    ++quotient;
  return quotient;
}

Int64 ScaledOf(long double value) {
  if (std::isnan(value))
    throw EInvalidOp("Invalid floating point operation");
  const long double scaled = std::nearbyint(value * kScale);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (scaled >= 9223372036854775808.0L || scaled < -9223372036854775808.0L)
    throw EOverflow("Floating point overflow");
  return static_cast<Int64>(scaled);
}

}  // namespace

Int64 Currency::ScaledUnits(long double units) {
  return ScaledOf(units);
}

Currency::Currency(double value) : Val(ScaledOf(value)) {}
Currency::Currency(long double value) : Val(ScaledOf(value)) {}

Currency Currency::FromScaled(Int64 scaled) {
  Currency c;
  c.Val = scaled;
  return c;
}

Currency& Currency::operator+=(const Currency& other) {
  Val = CheckedScaled(static_cast<__int128>(Val) + other.Val);
  return *this;
}

Currency& Currency::operator-=(const Currency& other) {
  Val = CheckedScaled(static_cast<__int128>(Val) - other.Val);
  return *this;
}

Currency& Currency::operator*=(const Currency& other) {
  Val = CheckedScaled(DivideRounded(static_cast<__int128>(Val) * other.Val, kScale));
  return *this;
}

Currency& Currency::operator/=(const Currency& other) {
  if (other.Val == 0) {
    if (Val == 0)
      throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  // Scaling the dividend first keeps four decimals: 1 / 3 is 100000000 / 30000, rounded to 3333,
  // or 0.3333.
  Val = CheckedScaled(DivideRounded(static_cast<__int128>(Val) * kScale, other.Val));
  return *this;
}
