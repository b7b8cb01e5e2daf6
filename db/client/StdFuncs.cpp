/*
 * Turns BCD field values, scaled integers and time stamps into texts or other numeric forms, and
 * adds small helpers for streams, component names, random digits and bits. A BCD value is read
 * through its field's dataset and becomes text, or is unpacked digit by digit into a 64-bit
 * integer with a scale, from which the floating-point form is computed. The mask formatter takes
 * number text in the locale's notation, picks a mask section, takes it apart, rounds the decimals
 * as text and joins prefix, digits and suffix again. The locale's separators are read from the
 * process-wide FormatSettings at each call.
 */
#include "db/client/StdFuncs.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

namespace {

// 10^-18 .. 10^18, indexed by the exponent + 18.
const std::array<double, 37>& PowersOfTen() {
  static const std::array<double, 37> table = [] {
    std::array<double, 37> t{};
    for (int e = -18; e <= 18; ++e)
      t[e + 18] = std::pow(10.0, e);
    return t;
  }();
  return table;
}

double PowerOfTen(Integer exponent) {
  // The table covers exponents -18 to 18, so the index runs from 0 to 36; anything outside is
  // computed on the spot.
  if (exponent < -18 || exponent > 18)
    return std::pow(10.0, exponent);
  return PowersOfTen()[exponent + 18];
}

Integer ElementSize(TVarType type) {
  switch (type) {
    case varShortInt:
    case varByte:
      return 1;
    case varSmallint:
    case varWord:
    case varBoolean:
      return 2;
    case varInteger:
    case varLongWord:
    case varSingle:
      return 4;
    case varDouble:
    case varCurrency:
    case varDate:
    case varInt64:
      return 8;
    // A type not listed gives 0, which makes VariantArrayToStream write nothing.
    default:
      return 0;
  }
}

// Two digits share a byte, the earlier one in the high four bits: with a first byte of 0x12, index
// 0 gives 1 and index 1 gives 2.
Integer BcdDigit(const TBcd& bcd, Integer index) {
  const Byte b = bcd.Fraction[index / 2];
  return index % 2 == 0 ? b >> 4 : b & 0x0F;
}

}  // namespace

bool ReadFieldBuffer(TField* field, bool useOldValue, void* buffer) {
  TDataSet* dataSet = field->DataSet();
  return useOldValue ? dataSet->GetStateFieldData(dsOldValue, field, buffer)
                     : dataSet->GetFieldData(field, buffer);
}

Variant GetBcdFieldAsVariant(TField* field, bool useOldValue, bool dotDecimal) {
  TBcd bcd;
  if (!ReadFieldBuffer(field, useOldValue, &bcd))
    return Null();
  // The variant holds text rather than a number, so no digit is lost to floating point.
  return dotDecimal ? BcdToDotText(bcd) : BcdToStr(bcd);
}

Variant BcdFieldToVariant(TField* field, bool useOldValue, bool dotDecimal) {
  return GetBcdFieldAsVariant(field, useOldValue, dotDecimal);
}

Integer VariantArrayToStream(const Variant& v, TStream* stream) {
  if (!stream || !VarIsArray(v) || VarArrayDimCount(v) != 1)
    return 0;
  const Integer count = VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1;
  const Integer size = ElementSize(VarType(v) & varTypeMask);
  // The checks up to here run before the stream is touched, so a call that fails them leaves the
  // stream's old content in place.
  if (count <= 0 || size == 0)
    return 0;
  Variant copy = v;
  stream->SetSize(0);
  stream->SetPosition(0);
  stream->WriteBuffer(VarArrayLock(copy), count * size);
  VarArrayUnlock(copy);
  return static_cast<Integer>(stream->Size());
}

AnsiString BcdToDotText(const TBcd& bcd) {
  AnsiString text = BcdToStr(bcd);
  for (char& c : text)
    if (c == FormatSettings.DecimalSeparator)
      c = '.';
  return text;
}

// The digits 1 2 3 4 5 with two decimal places give value 12345 and scale 2, that is 123.45. When
// the digits do not fit, value stays 0 although scale is already set, so the result must be tested
// first.
bool BcdToUnscaledInt64(const TBcd& bcd, Int64& value, Integer& scale) {
  value = 0;
  scale = bcd.SignSpecialPlaces & BcdPlacesMask;
  if (bcd.Precision == 0) {
    scale = 0;
    return true;
  }
  UInt64 magnitude = 0;
  for (Integer i = 0; i < bcd.Precision; ++i) {
    const UInt64 digit = static_cast<UInt64>(BcdDigit(bcd, i));
    // Tests before multiplying, so that magnitude never passes 9223372036854775807. After
    // 922337203685477580 a digit 7 still fits, while for 8 the limit becomes 922337203685477579
    // and the call fails. The limit is the same for negative numbers.
    if (magnitude > (static_cast<UInt64>(std::numeric_limits<Int64>::max()) - digit) / 10)
      return false;
    magnitude = magnitude * 10 + digit;
  }
  value = static_cast<Int64>(magnitude);
  if (bcd.SignSpecialPlaces & BcdSignBit)
    value = -value;
  return true;
}

bool BcdToExtended(const TBcd& bcd, Extended& value) {
  Int64 unscaled = 0;
  Integer scale = 0;
  // On failure the caller's value is left untouched.
  if (!BcdToUnscaledInt64(bcd, unscaled, scale))
    return false;
  value = static_cast<Extended>(unscaled) * PowerOfTen(-scale);
  return true;
}

// With scale 3, -5 is padded to "0005" and becomes "-0.005", 1500 becomes "1.5" and 2000 becomes
// "2". A scale of 0 or less adds no decimals.
AnsiString ScaledInt64ToText(Integer scale, AnsiChar separator, Int64 value) {
  if (value == 0)
    return "0";
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also works for the lowest Int64, whose magnitude has no
  // positive Int64.
  const UInt64 magnitude = negative ? 0 - static_cast<UInt64>(value) : static_cast<UInt64>(value);
  AnsiString digits = std::to_string(magnitude);
  if (scale > 0) {
    // Padding to scale + 1 digits leaves at least one digit in front of the separator.
    if (static_cast<Integer>(digits.size()) <= scale)
      digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, separator);
    while (digits.back() == '0')
      digits.pop_back();
    if (digits.back() == separator)
      digits.pop_back();
  }
  return negative ? "-" + digits : digits;
}

// Only the fraction is scaled, so a large integer part is not multiplied. For -1.75 and one digit,
// -0.75 * 10 = -7.5 rounds away from zero to -8, giving -1.8.
double RoundToDecimals(Integer digits, double value) {
  const double integerPart = std::trunc(value);
  const double factor = PowerOfTen(digits);
  return integerPart + std::round((value - integerPart) * factor) / factor;
}

TTimeStamp MakeTimeStamp(Integer date, Integer time) {
  TTimeStamp stamp;
  stamp.Date = date;
  stamp.Time = time;
  return stamp;
}

TDateTime TimeStampToDateTimeSafe(const TTimeStamp& timeStamp) {
  // Time counts milliseconds, so 43200000 gives 0.5, which is noon.
  if (timeStamp.Date == 0)
    return static_cast<TDateTime>(timeStamp.Time) / MSecsPerDay;
  return TimeStampToDateTime(timeStamp);
}

TDateTime DayNumberToDateTime(Integer dayNumber) {
  return TimeStampToDateTime(MakeTimeStamp(dayNumber, 0));
}

// Walks from the component outwards and puts each owner's name in front. A null component gives an
// empty text.
AnsiString DottedComponentName(const TComponent* component) {
  AnsiString result;
  for (const TComponent* c = component; c; c = c->Owner()) {
    if (c->Name().empty())
      continue;
    result = result.empty() ? c->Name() : c->Name() + "." + result;
  }
  return result;
}

// A sign is not accepted, so "-0" is not zero text here, while "0" and "000" are.
bool IsZeroText(const AnsiString& s) {
  if (s.empty())
    return false;
  for (char c : s)
    if (c != '0' && c != FormatSettings.DecimalSeparator)
      return false;
  return true;
}

// --- The number mask ------------------------------------------------------------

namespace {

bool IsMaskChar(char c) {
  return c == '#' || c == '0' || c == ',' || c == '.';
}

bool IsDigitPosition(char c) {
  return c == '#' || c == '0';
}

// One section of a display mask taken apart.
struct TMaskParts {
  AnsiString Prefix;
  AnsiString Suffix;
  AnsiString BeforeDot;  // literal text right before '.'
  AnsiString AfterDot;   // literal text right after '.'
  bool Literal = false;  // no mask character at all: the text alone is shown
  bool HasDot = false;
  bool HasThousands = false;
  bool DigitBeforeDot = false;
  // For the mask "#.0#" this is 2 and RequiredDecimals is 1. RequiredDecimals is the place of the
  // last '0', so "#.#0" requires both places.
  Integer MaxDecimals = 0;
  Integer RequiredDecimals = 0;
};

// The mask "$#,##0.00 kg" gives the prefix "$", the suffix " kg", thousands grouping and two
// required decimals. Without a '.', both decimal counts stay 0 and the number is rounded to an
// integer.
TMaskParts ParseMask(AnsiString mask) {
  while (!mask.empty() && (static_cast<unsigned char>(mask.back()) <= ' ' || mask.back() == ';'))
    mask.pop_back();
  TMaskParts parts;
  const std::size_t first = mask.find_first_of("#0,.");
  if (first == AnsiString::npos) {
    parts.Prefix = mask;
    parts.Literal = true;
    return parts;
  }
  const std::size_t last = mask.find_last_of("#0,.");
  parts.Prefix = mask.substr(0, first);
  parts.Suffix = mask.substr(last + 1);
  // A character that is not found gives npos, the largest value, so the comparison with last is
  // then false.
  parts.HasThousands = mask.find(',', first) <= last;
  const std::size_t dot = mask.find('.', first);
  parts.HasDot = dot <= last;
  const std::size_t digitsEnd = parts.HasDot ? dot : last + 1;
  for (std::size_t i = first; i < digitsEnd; ++i)
    if (IsDigitPosition(mask[i]))
      parts.DigitBeforeDot = true;
  if (!parts.HasDot)
    return parts;
  // Literal text that touches the dot is kept apart on each side: "0x.y0" gives BeforeDot "x" and
  // AfterDot "y".
  std::size_t start = dot;
  while (start > first && !IsMaskChar(mask[start - 1]))
    --start;
  parts.BeforeDot = mask.substr(start, dot - start);
  std::size_t end = dot + 1;
  while (end <= last && !IsMaskChar(mask[end]))
    ++end;
  parts.AfterDot = mask.substr(dot + 1, end - dot - 1);
  Integer position = 0;
  for (std::size_t i = dot + 1; i <= last; ++i) {
    if (!IsDigitPosition(mask[i]))
      continue;
    ++position;
    if (mask[i] == '0')
      parts.RequiredDecimals = position;
  }
  parts.MaxDecimals = position;
  return parts;
}

// Adds one to the unsigned digit string, carrying to the left.
void IncrementDigits(AnsiString& digits) {
  // "199" becomes "200"; "99" runs out of digits and grows to "100".
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(0, 1, '1');
}

// The number text with its decimals rounded (half away from zero) to at most
// maxDecimals and padded to at least required ones.
AnsiString AdjustDecimals(const AnsiString& number, char separator, Integer maxDecimals,
                          Integer required) {
  AnsiString sign;
  AnsiString body = number;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    sign = body.substr(0, 1);
    body.erase(0, 1);
  }
  const std::size_t sep = body.find(separator);
  AnsiString integerPart = body.substr(0, sep);
  AnsiString fraction = sep == AnsiString::npos ? AnsiString() : body.substr(sep + 1);
  if (static_cast<Integer>(fraction.size()) > maxDecimals) {
    const bool roundUp = fraction[static_cast<std::size_t>(maxDecimals)] >= '5';
    fraction.resize(static_cast<std::size_t>(maxDecimals));
    if (roundUp) {
      // Rounding treats both parts as one digit string so that a carry can cross the separator.
      // "9.996" with two places gives "999", then "1000", which splits from the right into "10"
      // and "00".
      AnsiString all = integerPart + fraction;
      IncrementDigits(all);
      integerPart = all.substr(0, all.size() - fraction.size());
      fraction = all.substr(all.size() - fraction.size());
    }
  }
  // Optional places ('#') show no trailing zeros.
  while (static_cast<Integer>(fraction.size()) > required && fraction.back() == '0')
    fraction.pop_back();
  const Integer padTo = std::min(required, 18);
  if (static_cast<Integer>(fraction.size()) < padTo)
    fraction.append(static_cast<std::size_t>(padTo) - fraction.size(), '0');
  // A separator may stay here with no decimals behind it; FormatSection removes it.
  const bool withSeparator = sep != AnsiString::npos || required > 0;
  return sign + integerPart + (withSeparator ? AnsiString(1, separator) + fraction : "");
}

AnsiString GroupThousands(const AnsiString& integerPart, char thousandSeparator) {
  std::size_t digitsStart = 0;
  while (digitsStart < integerPart.size() &&
         (integerPart[digitsStart] == '-' || integerPart[digitsStart] == '+'))
    ++digitsStart;
  AnsiString result = integerPart;
  // Works from the right, so an insertion does not move the places still to come: "-1234567"
  // becomes "-1234,567", then "-1,234,567".
  for (std::size_t p = result.size(); p > digitsStart + 3; p -= 3)
    result.insert(p - 3, 1, thousandSeparator);
  return result;
}

AnsiString FormatSection(const AnsiString& mask, const AnsiString& numberText, bool removeSign) {
  const TMaskParts parts = ParseMask(mask);
  if (parts.Literal)
    return parts.Prefix.empty() ? numberText : parts.Prefix;
  const char separator = FormatSettings.DecimalSeparator;
  AnsiString text =
      AdjustDecimals(numberText, separator, parts.MaxDecimals, parts.RequiredDecimals);
  const std::size_t sep = text.find(separator);
  AnsiString integerPart = text.substr(0, sep);
  AnsiString rest = sep == AnsiString::npos ? AnsiString() : text.substr(sep);
  // Grouping must follow rounding, which can add a digit: 999.9 becomes 1000.
  if (parts.HasThousands)
    integerPart = GroupThousands(integerPart, FormatSettings.ThousandSeparator);
  // A mask that starts at the dot shows no lone zero before it: "0.5" with ".00" gives ".50".
  if (parts.HasDot && !parts.DigitBeforeDot) {
    const std::size_t zero = !integerPart.empty() && integerPart[0] == '-' ? 1 : 0;
    if (!rest.empty() && integerPart.size() == zero + 1 && integerPart[zero] == '0')
      integerPart.erase(zero, 1);
  }
  if (!rest.empty())
    rest = parts.BeforeDot + separator + parts.AfterDot + rest.substr(1);
  text = integerPart + rest;
  if (!text.empty() && text.back() == separator)
    text.pop_back();
  if (removeSign && !text.empty() && text[0] == '-')
    text.erase(0, 1);
  return parts.Prefix + text + parts.Suffix;
}

// The n-th (0-based) ';'-separated section of mask.
AnsiString MaskSection(const AnsiString& mask, Integer n) {
  std::size_t start = 0;
  for (Integer i = 0; i < n; ++i) {
    start = mask.find(';', start);
    if (start == AnsiString::npos)
      return "";
    ++start;
  }
  return mask.substr(start, mask.find(';', start) - start);
}

}  // namespace

// With "0.00;(0.00)" the text "-5.5" takes the second section and gives "(5.50)". With
// sectionChosen the whole mask counts as the chosen section and a leading '-' is dropped.
AnsiString FormatNumberByMask(const AnsiString& mask, const AnsiString& numberText,
                              bool sectionChosen) {
  if (sectionChosen || mask.find(';') == AnsiString::npos)
    return FormatSection(mask, numberText, sectionChosen);
  const char lead = numberText.empty() ? ' ' : numberText[0];
  Integer section = 1;
  if (lead == '+' || (lead >= '1' && lead <= '9')) {
    section = 0;
  } else if (lead == '0') {
    // The third section needs two semicolons and a text of zeros only; "0.5" stays with the first
    // section.
    const bool hasThird = std::count(mask.begin(), mask.end(), ';') >= 2;
    section = hasThird && IsZeroText(numberText) ? 2 : 0;
  }
  const AnsiString chosen = MaskSection(mask, section);
  // A negative number without a section of its own keeps its sign in the
  // first section.
  if (Trim(chosen).empty())
    return FormatSection(MaskSection(mask, 0), numberText, false);
  return FormatSection(chosen, numberText, true);
}

// --- Random numbers and bits --------------------------------------------------------

namespace {

std::mt19937& Generator() {
  // Created and seeded from the clock at first use, then shared by the random helpers.
  static std::mt19937 generator(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return generator;
}

Integer RandomBelow(Integer range) {
  if (range <= 0)
    return 0;
  return std::uniform_int_distribution<Integer>(0, range - 1)(Generator());
}

}  // namespace

Integer RandomInRange(Integer a, Integer b) {
  // The upper bound is excluded: 5 and 8 give 5, 6 or 7. When b is not above a, the result is a.
  return a + RandomBelow(b - a);
}

AnsiString RandomDigits(Integer n) {
  AnsiString result;
  // Joins random numbers of varying length until there are enough digits, then cuts the surplus. A
  // count of 0 or less gives an empty text.
  while (static_cast<Integer>(result.size()) < n)
    result += IntToStr(RandomBelow(std::numeric_limits<Integer>::max()));
  return result.substr(0, static_cast<std::size_t>(std::max(n, 0)));
}

Byte SetByteBit(Byte value, Integer bit, bool state) {
  // Bits count from 0, the lowest: setting bit 3 of 0x05 gives 0x0D.
  const Byte mask = static_cast<Byte>(1u << bit);
  return state ? static_cast<Byte>(value | mask) : static_cast<Byte>(value & ~mask);
}
