#include "platform/runtime/FmtBcd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/Variants.h"

namespace {

// A decimal number as a digit string: the last Places digits are decimals.
struct Decimal {
  bool Negative = false;
  std::string Digits;
  Integer Places = 0;
};

Byte NibbleAt(const TBcd& bcd, Integer index) {
  const Byte b = bcd.Fraction[index / 2];
  const Byte nibble = (index % 2 == 0) ? (b >> 4) : (b & 0x0F);
  return nibble <= 9 ? nibble : 0;
}

void SetNibble(TBcd& bcd, Integer index, Byte nibble) {
  bcd.Fraction[index / 2] |= (index % 2 == 0) ? static_cast<Byte>(nibble << 4) : nibble;
}

// An empty BCD of the given digits and decimals; a zero has no sign.
void StartBcd(TBcd& bcd, Integer precision, Integer places, bool negative, bool zero) {
  bcd = TBcd{};
  bcd.Precision = static_cast<Byte>(precision);
  bcd.SignSpecialPlaces = static_cast<Byte>(places & BcdPlacesMask);
  if (negative && !zero)
    bcd.SignSpecialPlaces |= BcdSignBit;
}

Decimal Unpack(const TBcd& bcd) {
  Decimal d;
  const Integer precision = std::min<Integer>(bcd.Precision, MaxFMTBcdFractionSize);
  d.Negative = (bcd.SignSpecialPlaces & BcdSignBit) != 0;
  d.Places = bcd.SignSpecialPlaces & BcdPlacesMask;
  for (Integer i = 0; i < precision; ++i)
    d.Digits += static_cast<char>('0' + NibbleAt(bcd, i));
  if (static_cast<Integer>(d.Digits.size()) < d.Places)
    d.Digits.insert(0, d.Places - d.Digits.size(), '0');
  return d;
}

bool IsZero(const Decimal& d) {
  return d.Digits.find_first_not_of('0') == std::string::npos;
}

// Leading zeros of the integer part and trailing zeros of the decimals gone.
Decimal Trimmed(Decimal d) {
  while (d.Places > 0 && !d.Digits.empty() && d.Digits.back() == '0') {
    d.Digits.pop_back();
    --d.Places;
  }
  const size_t integerDigits = d.Digits.size() - d.Places;
  size_t leading = 0;
  while (leading < integerDigits && d.Digits[leading] == '0')
    ++leading;
  d.Digits.erase(0, leading);
  if (IsZero(d))
    d.Negative = false;
  return d;
}

// Adds one unit in the last place of a digit string; true when it carried
// out of the first digit.
bool IncrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// Changes the number of decimals to Places: appends zeros, or drops digits
// rounding to the nearest with halves to the even neighbour.
Decimal WithPlaces(Decimal d, Integer places) {
  if (d.Places <= places) {
    d.Digits.append(places - d.Places, '0');
    d.Places = places;
    return d;
  }
  const size_t keep = d.Digits.size() - (d.Places - places);
  const std::string dropped = d.Digits.substr(keep);
  d.Digits.resize(keep);
  d.Places = places;
  bool up = dropped[0] > '5';
  if (dropped[0] == '5') {
    const bool exactHalf = dropped.find_first_not_of('0', 1) == std::string::npos;
    const bool lastOdd = !d.Digits.empty() && (d.Digits.back() - '0') % 2 == 1;
    up = !exactHalf || lastOdd;
  }
  if (up && IncrementDigits(d.Digits))
    d.Digits.insert(0, 1, '1');
  return d;
}

void StoreDigits(const Decimal& d, TBcd& bcd) {
  StartBcd(bcd, static_cast<Integer>(d.Digits.size()), d.Places, d.Negative, IsZero(d));
  for (size_t i = 0; i < d.Digits.size(); ++i)
    SetNibble(bcd, static_cast<Integer>(i), static_cast<Byte>(d.Digits[i] - '0'));
}

bool FitsPrecision(Integer precision, Integer places) {
  return precision >= 1 && precision <= MaxFMTBcdFractionSize && places >= 0 &&
         places <= precision && places <= BcdPlacesMask;
}

// Lays the value out with exactly Precision digits, Places of them decimals.
bool PackFixed(const Decimal& value, TBcd& bcd, Integer precision, Integer places) {
  if (!FitsPrecision(precision, places))
    return false;
  Decimal d = WithPlaces(value, places);
  const Integer integerDigits = static_cast<Integer>(d.Digits.size()) - places;
  const size_t significant = d.Digits.find_first_not_of('0');
  const Integer usedIntegerDigits =
      (significant == std::string::npos || static_cast<Integer>(significant) >= integerDigits)
          ? 0
          : integerDigits - static_cast<Integer>(significant);
  if (usedIntegerDigits > precision - places)
    return false;
  d.Digits.erase(0, integerDigits - usedIntegerDigits);
  d.Digits.insert(0, precision - d.Digits.size(), '0');
  StoreDigits(d, bcd);
  return true;
}

// Lays the value out with its own decimals and as many integer digits as it
// needs (at least one digit in all).
bool PackNatural(const Decimal& value, TBcd& bcd) {
  Decimal d = value.Places > BcdPlacesMask ? Trimmed(WithPlaces(value, BcdPlacesMask)) : value;
  const size_t integerDigits = d.Digits.size() - d.Places;
  size_t leading = 0;
  while (leading < integerDigits && d.Digits[leading] == '0')
    ++leading;
  d.Digits.erase(0, leading);
  if (d.Digits.empty())
    d.Digits = "0";
  if (static_cast<Integer>(d.Digits.size()) > MaxFMTBcdFractionSize)
    return false;
  StoreDigits(d, bcd);
  return true;
}

Decimal DecimalOfInteger(bool negative, UInt64 magnitude, Integer places) {
  Decimal d;
  d.Negative = negative;
  d.Digits = std::to_string(magnitude);
  d.Places = places;
  if (static_cast<Integer>(d.Digits.size()) < places)
    d.Digits.insert(0, places - d.Digits.size(), '0');
  return d;
}

// The number of decimals up to which CurrToBCD works on the currency's
// integer alone: the digits then stay within 128 bits.
constexpr Integer kMaxDirectCurrencyPlaces = 8;

// One more than the largest magnitude of a currency's scaled value.
constexpr __int128 kCurrencyLimit = static_cast<__int128>(std::numeric_limits<Int64>::max()) + 1;

unsigned __int128 TenToThe(Integer exponent) {
  unsigned __int128 power = 1;
  for (Integer i = 0; i < exponent; ++i)
    power *= 10;
  return power;
}

// The currency's magnitude (four decimals) in units of the given places,
// rounded to the nearest with halves to the even neighbour as WithPlaces does.
unsigned __int128 UnitsWithPlaces(UInt64 magnitude, Integer places) {
  if (places >= 4)
    return magnitude * TenToThe(places - 4);
  const UInt64 divisor = static_cast<UInt64>(TenToThe(4 - places));
  const UInt64 kept = magnitude / divisor;
  const UInt64 dropped = magnitude % divisor;
  const bool up = dropped * 2 > divisor || (dropped * 2 == divisor && kept % 2 == 1);
  return kept + (up ? 1 : 0);
}

// Digits past 64 bits are taken one at a time in 128 bits, the rest in 64.
Integer IntegerDigitCount(unsigned __int128 value) {
  Integer count = 0;
  for (; value > std::numeric_limits<UInt64>::max(); value /= 10)
    ++count;
  for (auto small = static_cast<UInt64>(value); small != 0; small /= 10)
    ++count;
  return count;
}

// StoreDigits for a whole number of units, laid out in exactly Precision
// digits of which Places are decimals.
void StoreUnits(bool negative, unsigned __int128 units, TBcd& bcd, Integer precision,
                Integer places) {
  StartBcd(bcd, precision, places, negative, units == 0);
  Integer i = precision - 1;
  for (; i >= 0 && units > std::numeric_limits<UInt64>::max(); --i, units /= 10)
    SetNibble(bcd, i, static_cast<Byte>(units % 10));
  for (auto small = static_cast<UInt64>(units); i >= 0 && small != 0; --i, small /= 10)
    SetNibble(bcd, i, static_cast<Byte>(small % 10));
}

// A magnitude read with four decimals as a currency; false outside its range.
bool CurrencyOfMagnitude(bool negative, __int128 magnitude, Currency& curr) {
  const __int128 raw = negative ? -magnitude : magnitude;
  if (raw > std::numeric_limits<Int64>::max())
    return false;
  curr = Currency::FromScaled(static_cast<Int64>(raw));
  return true;
}

// A digit string with four decimals as a currency; false outside its range.
bool CurrencyOfDigits(const Decimal& d, Currency& curr) {
  __int128 magnitude = 0;
  for (char c : d.Digits) {
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kCurrencyLimit)
      return false;
  }
  return CurrencyOfMagnitude(d.Negative, magnitude, curr);
}

bool ParseDecimal(const AnsiString& text, char separator, Decimal& d) {
  d = Decimal{};
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    d.Negative = text[i++] == '-';
  bool seenSeparator = false;
  bool seenDigit = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      d.Digits += c;
      seenDigit = true;
      if (seenSeparator)
        ++d.Places;
    } else if (c == separator && !seenSeparator) {
      seenSeparator = true;
    } else {
      return false;
    }
  }
  return seenDigit;
}

[[noreturn]] void RaiseInvalidBcd(const AnsiString& text) {
  throw EBcdException("'" + text + "' is not a valid BCD value");
}

}  // namespace

bool CurrToBCD(const Currency& curr, TBcd& bcd, Integer precision, Integer decimals) {
  const Int64 raw = curr.Val;
  const UInt64 magnitude = raw < 0 ? 0 - static_cast<UInt64>(raw) : static_cast<UInt64>(raw);
  if (decimals > kMaxDirectCurrencyPlaces)
    return PackFixed(DecimalOfInteger(raw < 0, magnitude, 4), bcd, precision, decimals);
  if (!FitsPrecision(precision, decimals))
    return false;
  const unsigned __int128 units = UnitsWithPlaces(magnitude, decimals);
  if (IntegerDigitCount(units / TenToThe(decimals)) > precision - decimals)
    return false;
  StoreUnits(raw < 0, units, bcd, precision, decimals);
  return true;
}

bool BCDToCurr(const TBcd& bcd, Currency& curr) {
  const Integer places = bcd.SignSpecialPlaces & BcdPlacesMask;
  if (places > 4)
    return CurrencyOfDigits(WithPlaces(Unpack(bcd), 4), curr);
  // Up to four decimals need no rounding: the nibbles are read as they are,
  // and the currency's missing decimals are zeros.
  const bool negative = (bcd.SignSpecialPlaces & BcdSignBit) != 0;
  const Integer precision = std::min<Integer>(bcd.Precision, MaxFMTBcdFractionSize);
  // Leading zeros add nothing.
  Integer first = 0;
  while (first < precision && NibbleAt(bcd, first) == 0)
    ++first;
  __int128 raw = 0;
  for (Integer i = first; i < precision + 4 - places; ++i) {
    raw = raw * 10 + (i < precision ? NibbleAt(bcd, i) : 0);
    if (raw > kCurrencyLimit)
      return false;
  }
  return CurrencyOfMagnitude(negative, raw, curr);
}

AnsiString BcdToStr(const TBcd& bcd) {
  const Decimal d = Trimmed(Unpack(bcd));
  const size_t integerDigits = d.Digits.size() - d.Places;
  AnsiString text = d.Negative ? "-" : "";
  text += integerDigits == 0 ? AnsiString("0") : d.Digits.substr(0, integerDigits);
  if (d.Places > 0)
    text += FormatSettings.DecimalSeparator + d.Digits.substr(integerDigits);
  return text;
}

bool TryStrToBcd(const AnsiString& text, TBcd& bcd) {
  Decimal d;
  if (!ParseDecimal(text, FormatSettings.DecimalSeparator, d) || d.Places > BcdPlacesMask)
    return false;
  return PackNatural(d, bcd);
}

TBcd StrToBcd(const AnsiString& text) {
  TBcd bcd;
  if (!TryStrToBcd(text, bcd))
    RaiseInvalidBcd(text);
  return bcd;
}

double BcdToDouble(const TBcd& bcd) {
  const Decimal d = Trimmed(Unpack(bcd));
  if (d.Digits.empty())
    return 0.0;
  const std::string text = d.Digits + "e-" + std::to_string(d.Places);
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return d.Negative ? -value : value;
}

TBcd DoubleToBcd(double value) {
  if (!std::isfinite(value))
    throw EBcdException("Invalid BCD value");
  char buffer[40];
  // d.dddddddddddddde±x: fifteen significant digits and the exponent.
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  const std::string text = buffer;
  const size_t e = text.find('e');
  Decimal d;
  d.Negative = value < 0;
  d.Digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.Places = 14 - std::stoi(text.substr(e + 1));
  if (d.Places < 0) {
    d.Digits.append(-d.Places, '0');
    d.Places = 0;
  }
  if (static_cast<Integer>(d.Digits.size()) < d.Places)
    d.Digits.insert(0, d.Places - d.Digits.size(), '0');
  TBcd bcd;
  if (!PackNatural(Trimmed(d), bcd))
    throw EBcdOverflowException("BCD overflow");
  return bcd;
}

TBcd IntegerToBcd(Int64 value) {
  const UInt64 magnitude = value < 0 ? 0 - static_cast<UInt64>(value) : static_cast<UInt64>(value);
  TBcd bcd;
  PackNatural(DecimalOfInteger(value < 0, magnitude, 0), bcd);
  return bcd;
}

Integer BcdCompare(const TBcd& a, const TBcd& b) {
  Decimal x = Trimmed(Unpack(a));
  Decimal y = Trimmed(Unpack(b));
  if (x.Negative != y.Negative)
    return x.Negative ? -1 : 1;
  const Integer places = std::max(x.Places, y.Places);
  x = WithPlaces(x, places);
  y = WithPlaces(y, places);
  Integer magnitude = 0;
  if (x.Digits.size() != y.Digits.size())
    magnitude = x.Digits.size() < y.Digits.size() ? -1 : 1;
  else if (x.Digits != y.Digits)
    magnitude = x.Digits < y.Digits ? -1 : 1;
  return x.Negative ? -magnitude : magnitude;
}

Word BcdPrecision(const TBcd& bcd) {
  const Decimal d = Trimmed(Unpack(bcd));
  return static_cast<Word>(d.Digits.size() - d.Places);
}

Word BcdScale(const TBcd& bcd) {
  return bcd.SignSpecialPlaces & BcdPlacesMask;
}

bool IsBcdNegative(const TBcd& bcd) {
  const Decimal d = Unpack(bcd);
  return d.Negative && !IsZero(d);
}

bool NormalizeBcd(const TBcd& in, TBcd& out, Integer precision, Integer places) {
  TBcd result;
  if (!PackFixed(Unpack(in), result, precision, places))
    return false;
  out = result;
  return true;
}

Variant VarFMTBcdCreate(const AnsiString& text, Word precision, Word scale) {
  TBcd bcd;
  if (!NormalizeBcd(StrToBcd(text), bcd, precision, scale))
    throw EBcdOverflowException("BCD overflow");
  return VarFMTBcdCreate(bcd);
}

Variant VarFMTBcdCreate(double value, Word precision, Word scale) {
  TBcd bcd;
  if (!NormalizeBcd(DoubleToBcd(value), bcd, precision, scale))
    throw EBcdOverflowException("BCD overflow");
  return VarFMTBcdCreate(bcd);
}
