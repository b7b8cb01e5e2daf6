// Rounding and the small mathematical helpers of the runtime.
#pragma once

#include "platform/runtime/System.h"

// Rounds half to even ("banker's rounding"): Round(2.5) is 2, Round(3.5) 4.
// A value outside the 64-bit range raises EInvalidOp.
Int64 Round(Extended value);
// Toward zero.
Int64 Trunc(Extended value);
Extended Int(Extended value);
Extended Frac(Extended value);

// Rounds half away from zero on the decimal digits of the value (its 15
// significant digits), to the power of ten Digit: -2 keeps two decimals, 2
// rounds to hundreds. SimpleRoundTo(1.005) is 1.01, SimpleRoundTo(-2.5, 0)
// is -3. Digit lies in -37..37.
Extended SimpleRoundTo(Extended value, Integer digit = -2);
// Rounds half to even at the power of ten Digit: RoundTo(1234.5, 0) is 1234.
Extended RoundTo(Extended value, Integer digit);

// Amounts: the value as a whole number of units of 10^-Decimals, rounded in
// decimal, half away from zero. A binary value counts as its decimal digits
// (15 significant), so 2.675 at two decimals gives 268 although its double
// lies just below 2.675. Decimals lies in 0..18; beyond the 64-bit range,
// and for infinities and "not a number", raises EInvalidOp.
Int64 RoundToUnits(Extended value, Integer decimals);
// A count of units of 10^-From as a count of units of 10^-To: exact when To
// is at least From, else rounded half away from zero (26750 at four
// decimals is 268 at two). From and To lie in 0..18; beyond the 64-bit
// range raises EInvalidOp.
Int64 RescaleUnits(Int64 units, Integer from, Integer to);

// The double that a single-precision value's shortest decimal text reads as:
// 0.1f, held as 0.100000001490116..., gives 0.1.
double SingleToDouble(float value);

Extended Power(Extended base, Extended exponent);
Extended IntPower(Extended base, Integer exponent);
Integer Floor(Extended value);
Integer Ceil(Extended value);

inline Integer Min(Integer a, Integer b) {
  return a < b ? a : b;
}
inline Int64 Min(Int64 a, Int64 b) {
  return a < b ? a : b;
}
inline double Min(double a, double b) {
  return a < b ? a : b;
}
inline Extended Min(Extended a, Extended b) {
  return a < b ? a : b;
}
inline Integer Max(Integer a, Integer b) {
  return a > b ? a : b;
}
inline Int64 Max(Int64 a, Int64 b) {
  return a > b ? a : b;
}
inline double Max(double a, double b) {
  return a > b ? a : b;
}
inline Extended Max(Extended a, Extended b) {
  return a > b ? a : b;
}

// An epsilon of 0 takes one fitting the magnitude of the values.
bool IsZero(Extended value, Extended epsilon = 0);
bool SameValue(Extended a, Extended b, Extended epsilon = 0);

// A pseudo-random value in [0, 1), and an integer in [0, Range). The
// sequence is the same in every run until Randomize seeds it from the clock.
Extended Random();
Integer Random(Integer range);
void Randomize();
