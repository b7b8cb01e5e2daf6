/*
 * Rounds floating-point values, converts them to whole units, compares them within a tolerance and
 * draws pseudo-random numbers. Round, Trunc and RoundTo work on the binary value, while
 * SimpleRoundTo and RoundToUnits compute from the decimal digits that FloatToDecimal delivers.
 * RescaleUnits stays in integers throughout. Every Int64 result is range-checked before it is
 * narrowed, and EInvalidOp is raised when it does not fit.
 */
#include "platform/runtime/MathUtils.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace {

// The value of a decimal digit record.
Extended DecimalValue(const TFloatRec& rec) {
  if (rec.Digits.empty())
    return 0;
  // Reading the digits back as text gives the nearest Extended in one step, without the errors of
  // repeated scaling by ten: digits "268" with Exponent 1 become "0.268e1", which is 2.68.
  const AnsiString text =
      (rec.Negative ? "-0." : "0.") + rec.Digits + "e" + std::to_string(rec.Exponent);
  Extended value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

constexpr Extended kExtendedResolution = 1E-19L;

__int128 PowerOfTen(Integer exponent) {
  __int128 power = 1;
  for (Integer i = 0; i < exponent; ++i)
    power *= 10;
  return power;
}

// A whole number held wider than 64 bits, back in 64 bits.
Int64 Narrowed(__int128 value) {
  if (value < std::numeric_limits<Int64>::min() || value > std::numeric_limits<Int64>::max())
    throw EInvalidOp("Invalid floating point operation");
  return static_cast<Int64>(value);
}

void CheckDecimals(Integer decimals) {
  // The limit of 18 also keeps the 128-bit products of RoundToUnits and RescaleUnits from
  // overflowing.
  if (decimals < 0 || decimals > 18)
    throw EInvalidOp("Invalid floating point operation");
}

std::mt19937_64& Generator() {
  static std::mt19937_64 generator;
  return generator;
}

}  // namespace

double SingleToDouble(float value) {
  if (!std::isfinite(value))
    return value;
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  double wide = value;
  // The text holds the fewest digits that identify the float, so reading it as a double drops the
  // noise digits that plain widening would expose.
  std::from_chars(text, written.ptr, wide);
  return wide;
}

Int64 Round(Extended value) {
  // llrint and rint round as nearbyint does (the current mode: to nearest,
  // ties to even) without saving and restoring the floating-point
  // environment, which made rounding cost as much as the text layout
  // around it.
  if (std::fabs(value) < 4e18L)
    return std::llrint(value);
  const Extended rounded = std::rint(value);
  // The test is negated so that "not a number", which fails every comparison, raises as well. The
  // upper bound is exclusive because 2^63 is one more than the largest Int64.
  if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L))
    throw EInvalidOp("Invalid floating point operation");
  return static_cast<Int64>(rounded);
}

Int64 Trunc(Extended value) {
  const Extended truncated = std::trunc(value);
  if (!(truncated >= -9223372036854775808.0L && truncated < 9223372036854775808.0L))
    throw EInvalidOp("Invalid floating point operation");
  return static_cast<Int64>(truncated);
}

Extended Int(Extended value) {
  return std::trunc(value);
}

Extended Frac(Extended value) {
  return value - std::trunc(value);
}

Extended SimpleRoundTo(Extended value, Integer digit) {
  if (std::isnan(value) || std::isinf(value))
    return value;
  TFloatRec rec;
  // The sign flips because FloatToDecimal takes a count of decimals: Digit -2 asks for 2 of them.
  FloatToDecimal(rec, value, 15, -digit);
  return DecimalValue(rec);
}

Int64 RoundToUnits(Extended value, Integer decimals) {
  CheckDecimals(decimals);
  if (std::isnan(value) || std::isinf(value))
    throw EInvalidOp("Invalid floating point operation");
  TFloatRec rec;
  FloatToDecimal(rec, value, 15, decimals);
  // The value is 0.Digits x 10^Exponent; rounded to Decimals places, its
  // digits end at or before the last of those places.
  const Integer shift = rec.Exponent + decimals - static_cast<Integer>(rec.Digits.size());
  if (rec.Digits.empty() || shift < 0)
    return 0;
  // Such a value is at least 10^19, beyond 64 bits in any unit. Stopping here also keeps the
  // product below under 10^37, which fits in 128 bits.
  if (rec.Exponent > 19)
    throw EInvalidOp("Invalid floating point operation");
  __int128 units = 0;
  for (char digit : rec.Digits)
    units = units * 10 + (digit - '0');
  // For 2.5 at two decimals the digits are "25" and Exponent is 1, so shift is 1 + 2 - 2 = 1 and
  // 25 becomes 250.
  units *= PowerOfTen(shift);
  return Narrowed(rec.Negative ? -units : units);
}

Int64 RescaleUnits(Int64 units, Integer from, Integer to) {
  CheckDecimals(from);
  CheckDecimals(to);
  if (to >= from)
    return Narrowed(static_cast<__int128>(units) * PowerOfTen(to - from));
  const __int128 divisor = PowerOfTen(from - to);
  // Widened before negating, since the lowest Int64 has no positive counterpart. Rounding the
  // magnitude sends halves away from zero on both sides: -26750 from four decimals to two leaves
  // 267 remainder 50, hence -268.
  const __int128 magnitude = units < 0 ? -static_cast<__int128>(units) : units;
  __int128 rounded = magnitude / divisor;
  if (2 * (magnitude % divisor) >= divisor)
    ++rounded;
  return Narrowed(units < 0 ? -rounded : rounded);
}

Extended RoundTo(Extended value, Integer digit) {
  const Extended factor = IntPower(10, digit);
  // The 64-bit limit of Round applies to the quotient, not to the value. RoundTo(1250, 2) rounds
  // 12.5 to 12 and gives 1200.
  return static_cast<Extended>(Round(value / factor)) * factor;
}

Extended Power(Extended base, Extended exponent) {
  return std::pow(base, exponent);
}

Extended IntPower(Extended base, Integer exponent) {
  return std::pow(base, static_cast<Extended>(exponent));
}

Integer Floor(Extended value) {
  return static_cast<Integer>(std::floor(value));
}

Integer Ceil(Extended value) {
  return static_cast<Integer>(std::ceil(value));
}

bool IsZero(Extended value, Extended epsilon) {
  if (epsilon == 0)
    epsilon = kExtendedResolution * 1000;
  return std::fabs(value) <= epsilon;
}

bool SameValue(Extended a, Extended b, Extended epsilon) {
  // The tolerance is relative to the smaller magnitude but never below 1E-16, so that values near
  // zero can still match. For two values around 1000 it is about 1E-13.
  if (epsilon == 0)
    epsilon = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * kExtendedResolution * 1000,
                        kExtendedResolution * 1000);
  return std::fabs(a - b) <= epsilon;
}

Extended Random() {
  return std::generate_canonical<Extended, 64>(Generator());
}

Integer Random(Integer range) {
  // An empty range returns before the generator is used, so the sequence does not advance; the
  // distribution also needs a lower bound no greater than the upper.
  if (range <= 0)
    return 0;
  return std::uniform_int_distribution<Integer>(0, range - 1)(Generator());
}

void Randomize() {
  Generator().seed(
      static_cast<UInt64>(std::chrono::steady_clock::now().time_since_epoch().count()));
}
