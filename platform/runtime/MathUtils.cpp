#include "platform/runtime/MathUtils.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <random>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace {

// The value of a decimal digit record.
Extended DecimalValue(const TFloatRec& rec) {
  if (rec.Digits.empty())
    return 0;
  const AnsiString text =
      (rec.Negative ? "-0." : "0.") + rec.Digits + "e" + std::to_string(rec.Exponent);
  Extended value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

constexpr Extended kExtendedResolution = 1E-19L;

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
  FloatToDecimal(rec, value, 15, -digit);
  return DecimalValue(rec);
}

Extended RoundTo(Extended value, Integer digit) {
  const Extended factor = IntPower(10, digit);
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
  if (epsilon == 0)
    epsilon = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * kExtendedResolution * 1000,
                        kExtendedResolution * 1000);
  return std::fabs(a - b) <= epsilon;
}

Extended Random() {
  return std::generate_canonical<Extended, 64>(Generator());
}

Integer Random(Integer range) {
  if (range <= 0)
    return 0;
  return std::uniform_int_distribution<Integer>(0, range - 1)(Generator());
}

void Randomize() {
  Generator().seed(
      static_cast<UInt64>(std::chrono::steady_clock::now().time_since_epoch().count()));
}
