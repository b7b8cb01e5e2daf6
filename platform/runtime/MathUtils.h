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
