// Currency: a fixed-point amount held as a 64-bit integer scaled by 10,000
// (four decimals). Conversions from floating point round half to even, as
// the runtime's do; products and quotients are exact before that rounding.
#pragma once

#include <compare>
#include <concepts>
#include <type_traits>

#include "platform/runtime/System.h"

class Currency {
 public:
  // The scaled value: 1.5 is held as 15000.
  Int64 Val = 0;

  Currency() = default;
  // Whole units; beyond the range (about ±922 trillion) raises EOverflow.
  template <std::integral T>
  requires(!std::is_same_v<T, bool>) Currency(T value)
      : Val(ScaledUnits(static_cast<long double>(value))) {}
  Currency(double value);
  Currency(long double value);

  // The currency whose scaled value is Scaled (FromScaled(15000) is 1.5).
  static Currency FromScaled(Int64 scaled);

  double ToDouble() const { return static_cast<double>(Val) / 10000.0; }
  Extended ToExtended() const { return static_cast<Extended>(Val) / 10000.0L; }
  explicit operator double() const { return ToDouble(); }
  explicit operator long double() const { return ToExtended(); }

  Currency operator-() const { return FromScaled(-Val); }
  Currency& operator+=(const Currency& other);
  Currency& operator-=(const Currency& other);
  Currency& operator*=(const Currency& other);
  Currency& operator/=(const Currency& other);

  friend Currency operator+(Currency a, const Currency& b) { return a += b; }
  friend Currency operator-(Currency a, const Currency& b) { return a -= b; }
  friend Currency operator*(Currency a, const Currency& b) { return a *= b; }
  friend Currency operator/(Currency a, const Currency& b) { return a /= b; }

  friend bool operator==(const Currency&, const Currency&) = default;
  friend auto operator<=>(const Currency&, const Currency&) = default;

 private:
  static Int64 ScaledUnits(long double units);
};
