/*
 * Turns floating-point and currency values into text and reads such text back. Formatting goes
 * through a decimal record: FloatToDecimal fills a TFloatRec with rounded digits, then RecordText
 * lays them out for a fixed format, or FormatPattern for a pattern with up to three sections. In
 * the record the point stands before the first digit, so 12.5 is Digits "125" with Exponent 2.
 * Reading goes the other way: NormalizeNumber rewrites the text as a plain number, std::from_chars
 * parses it, and the double and currency readers check their range on top.
 */
#include "platform/runtime/FloatFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/runtime/Exceptions.h"

namespace {

// The two marker values stand in Exponent in place of a magnitude, so IsSpecial must be asked
// before Exponent is used in arithmetic.
constexpr Integer kInfinityExponent = 32767;
constexpr Integer kNanExponent = -32768;
// The significant digits of a value before a pattern rounds it.
constexpr Integer kPatternPrecision = 15;
// Up to 18 digits, 10^Precision fits UInt64, which ExactRoundedDigits relies on.
constexpr Integer kMaxPrecision = 18;
constexpr Integer kExactDigits = 40;

// Dropping trailing zeros leaves Exponent alone, because it counts from the front: "1200" with
// Exponent 4 becomes "12" with Exponent 4. Zero has one form only, no digits, Exponent 0 and no
// sign, so later code can test Digits.empty() and a value rounded to nothing never prints a minus.
void TrimDigits(TFloatRec& rec) {
  const auto last = rec.Digits.find_last_not_of('0');
  rec.Digits.erase(last == AnsiString::npos ? 0 : last + 1);
  if (rec.Digits.empty()) {
    rec.Exponent = 0;
    rec.Negative = false;
  }
}

// Keeps the first Count digits, rounding half away from zero.
void RoundToDigitCount(TFloatRec& rec, Integer count) {
  if (count >= static_cast<Integer>(rec.Digits.size()))
    return;
  // A negative count means the first digit lies below the place that decides the rounding: 0.004
  // to one decimal has Exponent -2, count -1, and gives zero.
  if (count < 0) {
    rec.Digits.clear();
    TrimDigits(rec);
    return;
  }
  // A count of 0 is valid: 0.06 to one decimal looks at the "6", drops it and carries into a new
  // "1", giving 0.1.
  const bool up = rec.Digits[count] >= '5';
  rec.Digits.erase(count);
  if (up) {
    // The carry runs left through the nines. For 9.96 to two digits, "99" turns to "00", a "1"
    // goes in front and Exponent grows from 1 to 2; trimming then leaves "1", which is 10.
    Integer i = count - 1;
    while (i >= 0 && rec.Digits[i] == '9')
      rec.Digits[i--] = '0';
    if (i >= 0) {
      ++rec.Digits[i];
    } else {
      rec.Digits.insert(rec.Digits.begin(), '1');
      ++rec.Exponent;
    }
  }
  TrimDigits(rec);
}

// Exponent is the number of digits before the point, so Exponent + Decimals is the number to keep:
// 12.345 to two decimals keeps 2 + 2 digits and becomes 12.35. An Exponent below zero lowers the
// count in the same way.
void RoundToDecimals(TFloatRec& rec, Integer decimals) {
  if (!rec.Digits.empty())
    RoundToDigitCount(rec, rec.Exponent + decimals);
}

bool IsSpecial(const TFloatRec& rec) {
  return rec.Exponent == kInfinityExponent || rec.Exponent == kNanExponent;
}

AnsiString SpecialText(const TFloatRec& rec) {
  if (rec.Exponent == kNanExponent)
    return "NAN";
  return rec.Negative ? "-INF" : "INF";
}

// A negative count gives an empty string, so callers pad with "wanted minus present" without
// testing the sign first.
AnsiString Zeros(Integer count) {
  return AnsiString(std::max(count, 0), '0');
}

// The integer digits of a rounded record ("" for a value below one).
AnsiString IntegerDigits(const TFloatRec& rec) {
  if (rec.Exponent <= 0)
    return AnsiString();
  // Digits may end before the units place because trailing zeros were trimmed: 1200 is "12" with
  // Exponent 4, and two zeros are put back.
  AnsiString digits = rec.Digits.substr(0, rec.Exponent);
  return digits + Zeros(rec.Exponent - static_cast<Integer>(digits.size()));
}

// The fraction digits of a rounded record, without trailing zeros.
AnsiString FractionDigits(const TFloatRec& rec) {
  if (rec.Digits.empty())
    return AnsiString();
  if (rec.Exponent >= 0) {
    return static_cast<Integer>(rec.Digits.size()) > rec.Exponent ? rec.Digits.substr(rec.Exponent)
                                                                  : AnsiString();
  }
  // A negative Exponent counts the zeros between the point and the first digit: 0.05 is "5" with
  // Exponent -1 and gives "05".
  return Zeros(-rec.Exponent) + rec.Digits;
}

// Takes bare digits without a sign. A separator follows a digit when a multiple of three digits is
// left after it, so 1234567 is split after the 1 and the 4.
AnsiString GroupThousands(const AnsiString& digits, char separator) {
  AnsiString out;
  const auto n = static_cast<Integer>(digits.size());
  for (Integer i = 0; i < n; ++i) {
    out += digits[i];
    const Integer left = n - 1 - i;
    if (left > 0 && left % 3 == 0)
      out += separator;
  }
  return out;
}

// MinDigits only pads, it never cuts: 5 with a minimum of 3 gives "005", 12 with a minimum of 1
// gives "12". The sign is left to the caller.
AnsiString ExponentDigits(Integer exponent, Integer minDigits) {
  AnsiString digits = std::to_string(std::abs(exponent));
  return Zeros(minDigits - static_cast<Integer>(digits.size())) + digits;
}

// "-d.ddddE+ddd" with Precision digits in the mantissa.
AnsiString ExponentText(const TFloatRec& rec, Integer precision, Integer minExponentDigits,
                        const TFormatSettings& settings) {
  // Zeros fill the mantissa up to Precision, and since Precision is at least 1 there is a first
  // digit to write even for zero. 12.5 with Precision 4 and two exponent digits gives "1.250E+01".
  const AnsiString digits = rec.Digits + Zeros(precision - static_cast<Integer>(rec.Digits.size()));
  // The record has its point before the first digit, the mantissa after it, hence one less.
  const Integer exponent = rec.Digits.empty() ? 0 : rec.Exponent - 1;
  AnsiString out = rec.Negative ? "-" : "";
  out += digits[0];
  if (precision > 1)
    out += settings.DecimalSeparator + digits.substr(1);
  out += exponent < 0 ? "E-" : "E+";
  return out + ExponentDigits(exponent, minExponentDigits);
}

// The shortest form: no padding zeros, and no plus sign in the exponent, unlike ExponentText.
AnsiString GeneralText(const TFloatRec& rec, Integer precision, Integer minExponentDigits,
                       const TFormatSettings& settings) {
  if (rec.Digits.empty())
    return "0";
  AnsiString out = rec.Negative ? "-" : "";
  // Plain notation is kept while the integer digits fit in Precision and at most four zeros follow
  // the point: 0.00001234 has Exponent -4 and stays as it is, 0.000001234 has -5 and becomes
  // "1.234E-6".
  if (rec.Exponent > precision || rec.Exponent < -4) {
    out += rec.Digits[0];
    if (rec.Digits.size() > 1)
      out += settings.DecimalSeparator + rec.Digits.substr(1);
    const Integer exponent = rec.Exponent - 1;
    out += 'E';
    if (exponent < 0)
      out += '-';
    return out + ExponentDigits(exponent, minExponentDigits);
  }
  const AnsiString integer = IntegerDigits(rec);
  const AnsiString fraction = FractionDigits(rec);
  out += integer.empty() ? "0" : integer;
  if (!fraction.empty())
    out += settings.DecimalSeparator + fraction;
  return out;
}

// The unsigned fixed form with exactly Decimals decimals.
AnsiString FixedAmount(const TFloatRec& rec, Integer decimals, bool thousands,
                       const TFormatSettings& settings) {
  // The record must already be rounded to Decimals, since the fraction is only padded here, not
  // cut. With grouping, 1234.5 and two decimals give "1,234.50" under English separators.
  AnsiString integer = IntegerDigits(rec);
  if (integer.empty())
    integer = "0";
  if (thousands)
    integer = GroupThousands(integer, settings.ThousandSeparator);
  if (decimals <= 0)
    return integer;
  AnsiString fraction = FractionDigits(rec);
  fraction += Zeros(decimals - static_cast<Integer>(fraction.size()));
  return integer + settings.DecimalSeparator + fraction;
}

// The layouts of CurrencyFormat (0..3) and NegCurrFormat (0..15): "$" stands
// for the currency string and "1" for the amount; a larger setting takes the
// last layout.
constexpr const char* kCurrencyLayouts[] = {"$1", "1$", "$ 1", "1 $"};
constexpr const char* kNegativeCurrencyLayouts[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                                    "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                                    "$ -1", "1- $", "($ 1)", "(1 $)"};

// Amount comes without a sign; the minus or the parentheses are part of the chosen layout. A
// negative amount that rounded to zero has lost its sign in TrimDigits and so takes the positive
// layout.
AnsiString CurrencyText(const AnsiString& amount, bool negative, const TFormatSettings& settings) {
  const char* layout =
      negative ? kNegativeCurrencyLayouts[std::min<std::size_t>(settings.NegCurrFormat, 15)]
               : kCurrencyLayouts[std::min<std::size_t>(settings.CurrencyFormat, 3)];
  AnsiString text;
  for (; *layout; ++layout) {
    if (*layout == '$')
      text += settings.CurrencyString;
    else if (*layout == '1')
      text += amount;
    else
      text += *layout;
  }
  return text;
}

// The text of a record already rounded for Format.
AnsiString RecordText(const TFloatRec& rec, TFloatFormat format, Integer precision, Integer digits,
                      const TFormatSettings& settings) {
  // This has to come first, as the layouts below would take the marker in Exponent for a count of
  // digits.
  if (IsSpecial(rec))
    return SpecialText(rec);
  switch (format) {
    case ffGeneral:
      // In the general and exponent formats Digits is the least number of exponent digits, while
      // in the others it is the number of decimals.
      return GeneralText(rec, precision, std::clamp(digits, 0, 4), settings);
    case ffExponent:
      return ExponentText(rec, precision, std::clamp(digits, 0, 4), settings);
    case ffFixed:
    case ffNumber: {
      // A value with more integer digits than Precision switches to exponent form, because the
      // places past Precision would be filler zeros: 1E20 with Precision 15 has Exponent 21 and is
      // written with a 15-digit mantissa.
      if (rec.Exponent > precision)
        return ExponentText(rec, precision, 0, settings);
      const AnsiString amount = FixedAmount(rec, digits, format == ffNumber, settings);
      return rec.Negative ? "-" + amount : amount;
    }
    case ffCurrency:
      return CurrencyText(FixedAmount(rec, digits, true, settings), rec.Negative, settings);
  }
  return AnsiString();
}

Integer ClampPrecision(Integer precision) {
  return std::clamp(precision, 1, kMaxPrecision);
}

// ---- Format patterns ----

// The value a pattern formats: a floating-point value or an exact currency.
struct TPatternValue {
  bool IsCurrency = false;
  Extended Float = 0;
  Currency Money;

  bool IsNegative() const { return IsCurrency ? Money.Val < 0 : Float < 0; }
  bool IsZero() const { return IsCurrency ? Money.Val == 0 : Float == 0; }

  // Money goes through the integer overload, so its four decimals reach the pattern exactly. The
  // 9999 for a float means no rounding by decimals; RoundForSection does that once the section is
  // known.
  TFloatRec Digits() const {
    TFloatRec rec;
    if (IsCurrency)
      FloatToDecimal(rec, Money, 4);
    else
      FloatToDecimal(rec, Float, kPatternPrecision, 9999);
    return rec;
  }
};

// What one section of a pattern asks for.
struct TSection {
  AnsiString Text;
  Integer IntPlaces = 0;      // "#" and "0" before the decimal point
  Integer MinIntDigits = 0;   // from the first "0" before the point
  Integer FracPlaces = 0;     // "#" and "0" after the point
  Integer MinFracDigits = 0;  // up to the last "0" after the point
  bool Thousands = false;
  bool Scientific = false;
};

// The result has one to three sections, and text after a third ";" is ignored. A ";" inside quotes
// does not split, and the quotes stay in the section text because ParseSection and TSectionWriter
// read them again.
std::vector<AnsiString> SplitSections(const AnsiString& format) {
  std::vector<AnsiString> sections(1);
  char quote = 0;
  for (char ch : format) {
    if (quote) {
      if (ch == quote)
        quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == ';') {
      if (sections.size() == 3)
        break;
      sections.emplace_back();
      continue;
    }
    sections.back() += ch;
  }
  return sections;
}

// An "E" without a sign after it is ordinary text, so words in a pattern do not switch it to
// scientific form.
bool IsExponentAt(const AnsiString& text, size_t i) {
  return (text[i] == 'E' || text[i] == 'e') && i + 1 < text.size() &&
         (text[i + 1] == '+' || text[i + 1] == '-');
}

// Counts placeholders without writing anything. For "#,##0.00#" it finds four integer places with
// one required, three fraction places with two required, and the thousands flag. The branches must
// recognize the same characters as TSectionWriter::Write, or the counts would not match what is
// written.
TSection ParseSection(const AnsiString& text) {
  TSection s;
  s.Text = text;
  bool afterPoint = false;
  Integer firstZero = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '"' || ch == '\'') {
      // An unclosed quote takes the rest of the section as literal text and ends the loop.
      const auto close = text.find(ch, i + 1);
      i = close == AnsiString::npos ? text.size() : close;
    } else if (IsExponentAt(text, i)) {
      s.Scientific = true;
      break;  // what follows are exponent digits
    } else if (ch == '#' || ch == '0') {
      if (afterPoint) {
        ++s.FracPlaces;
        if (ch == '0')
          s.MinFracDigits = s.FracPlaces;
      } else {
        // The first "0" makes each later integer place required, even a "#": "#0#0" has firstZero
        // 1 and four places, so at least three digits.
        if (ch == '0' && firstZero < 0)
          firstZero = s.IntPlaces;
        ++s.IntPlaces;
      }
    } else if (ch == '.') {
      afterPoint = true;
    } else if (ch == ',') {
      s.Thousands = true;
    }
  }
  if (firstZero >= 0)
    s.MinIntDigits = s.IntPlaces - firstZero;
  return s;
}

// Writes a section with the digits of Rec (unsigned, already rounded).
class TSectionWriter {
 public:
  // Both arguments are kept by reference and must outlive the writer. FOut is never cleared, so
  // one writer serves one Write call.
  TSectionWriter(const TSection& section, const TFormatSettings& settings)
      : FSection(section), FSettings(settings) {}

  AnsiString Write(const TFloatRec& rec) {
    PrepareDigits(rec);
    const AnsiString& text = FSection.Text;
    bool pointDone = false;
    Integer intIndex = 0;
    Integer fracIndex = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char ch = text[i];
      if (ch == '"' || ch == '\'') {
        const auto close = text.find(ch, i + 1);
        const auto end = close == AnsiString::npos ? text.size() : close;
        // Quoted text is copied without its quotes, and placeholders inside it lose their meaning.
        FOut += text.substr(i + 1, end - i - 1);
        i = end;
      } else if (IsExponentAt(text, i)) {
        // WriteExponent returns the last index it used, and the loop's own step moves past it.
        i = WriteExponent(text, i);
      } else if ((ch == '#' || ch == '0') && !pointDone) {
        WriteIntegerPlace(intIndex++);
      } else if (ch == '#' || ch == '0') {
        // PrepareDigits has already padded the fraction for each required "0", so a place without
        // a digit is an optional one and writes nothing: 1.5 with "0.0#" gives "1.5".
        if (fracIndex < static_cast<Integer>(FFraction.size()))
          FOut += FFraction[fracIndex];
        ++fracIndex;
      } else if (ch == '.') {
        if (pointDone)
          continue;
        pointDone = true;
        // With no placeholder before the point there is no place to hang the integer digits on, so
        // they are written here: 12.5 with ".00" gives 12 before the separator instead of losing
        // it.
        if (FSection.IntPlaces == 0)
          WriteIntegerDigits(static_cast<Integer>(FInteger.size()));
        // Without fraction digits the separator is dropped too: 5 with "0.##" gives "5".
        if (!FFraction.empty())
          FOut += FSettings.DecimalSeparator;
      } else if (ch != ',') {
        FOut += ch;
      }
    }
    return FOut;
  }

 private:
  void PrepareDigits(const TFloatRec& rec) {
    if (FSection.Scientific) {
      // The mantissa takes as many integer digits as the section has integer places, and the
      // exponent is lowered to match. 1234.5 with "00.0E+0" is rounded to "123" with Exponent 4,
      // then split into "12" and "3" with exponent 2.
      const Integer places = std::max(FSection.IntPlaces, 1);
      const AnsiString all = rec.Digits + Zeros(places - static_cast<Integer>(rec.Digits.size()));
      FInteger = all.substr(0, places);
      FFraction = all.substr(places);
      FExponent = rec.Digits.empty() ? 0 : rec.Exponent - places;
    } else {
      FInteger = IntegerDigits(rec);
      FFraction = FractionDigits(rec);
    }
    // Padding must precede writing, since WriteIntegerDigits counts positions from the right end
    // of FInteger. 5 with "000" becomes "005", while zero with "#" stays empty.
    FInteger = Zeros(FSection.MinIntDigits - static_cast<Integer>(FInteger.size())) + FInteger;
    if (static_cast<Integer>(FFraction.size()) < FSection.MinFracDigits)
      FFraction += Zeros(FSection.MinFracDigits - static_cast<Integer>(FFraction.size()));
  }

  // Writes the integer digits at positions (counted from the right, 1 for
  // the units) FromPosition down to just above ToPosition, with thousand
  // separators between groups.
  void WriteIntegerDigits(Integer fromPosition, Integer toPosition = 0) {
    const auto length = static_cast<Integer>(FInteger.size());
    // Clipping to the real length makes an unused "#" place write nothing.
    for (Integer p = std::min(fromPosition, length); p > std::max(toPosition, 0); --p) {
      FOut += FInteger[length - p];
      if (FSection.Thousands && !FSection.Scientific && p > 1 && (p - 1) % 3 == 0)
        FOut += FSettings.ThousandSeparator;
    }
  }

  // Placeholders after the exponent were not counted as integer places:
  // they stand for no digit.
  void WriteIntegerPlace(Integer index) {
    if (index >= FSection.IntPlaces)
      return;
    const Integer position = FSection.IntPlaces - index;  // from the right
    // The first placeholder also takes all digits that have no place of their own, so a large
    // number is never cut: 12345 with "0-00" gives "123-45".
    if (index == 0)
      WriteIntegerDigits(static_cast<Integer>(FInteger.size()), position - 1);
    else
      WriteIntegerDigits(position, position - 1);
  }

  size_t WriteExponent(const AnsiString& text, size_t i) {
    FOut += text[i];
    // A minus is always written, a plus only when the pattern has "E+".
    if (FExponent < 0)
      FOut += '-';
    else if (text[i + 1] == '+')
      FOut += '+';
    size_t j = i + 2;
    Integer minDigits = 0;
    while (j < text.size() && (text[j] == '0' || text[j] == '#')) {
      if (text[j] == '0')
        ++minDigits;
      ++j;
    }
    FOut += ExponentDigits(FExponent, std::max(minDigits, 1));
    return j - 1;
  }

  const TSection& FSection;
  const TFormatSettings& FSettings;
  AnsiString FInteger;
  AnsiString FFraction;
  Integer FExponent = 0;
  AnsiString FOut;
};

// Scientific sections round to a count of significant digits, the others to a count of decimals,
// so the writer never finds more fraction digits than places.
TFloatRec RoundForSection(const TPatternValue& value, const TSection& section) {
  TFloatRec rec = value.Digits();
  if (section.Scientific)
    RoundToDigitCount(rec, std::max(section.IntPlaces, 1) + section.FracPlaces);
  else
    RoundToDecimals(rec, section.FracPlaces);
  return rec;
}

// The sections of the pattern last used on this thread: a report formats
// every row of a column with the same pattern.
const std::vector<TSection>& ParsedSections(const AnsiString& format) {
  // The reference returned stays valid until this thread asks for a different pattern, which
  // refills the same vector. Being thread-local, the cache needs no lock.
  thread_local AnsiString parsedFormat;
  thread_local std::vector<TSection> sections;
  if (sections.empty() || format != parsedFormat) {
    sections.clear();
    for (const AnsiString& text : SplitSections(format))
      sections.push_back(ParseSection(text));
    parsedFormat = format;
  }
  return sections;
}

AnsiString FormatPattern(const AnsiString& format, const TPatternValue& value,
                         const TFormatSettings& settings) {
  const std::vector<TSection>& sections = ParsedSections(format);
  // A missing or empty section is not usable, and the value then falls back to the first one.
  auto usable = [&](size_t i) { return i < sections.size() && !sections[i].Text.empty(); };

  size_t chosen = 0;
  if (value.IsZero() && usable(2))
    chosen = 2;
  else if (value.IsNegative() && usable(1))
    chosen = 1;
  TFloatRec rec = RoundForSection(value, sections[chosen]);
  // The section is chosen by the unrounded value, so it may no longer fit. -0.004 with
  // "0.00;(0.00)" first takes the second section, rounds to zero and then goes to the first,
  // giving "0.00" without parentheses. It is rounded again because the new section may have other
  // places.
  if (rec.Digits.empty() && chosen != 2) {
    // Rounded to zero: the zero section, or the first one without a sign.
    chosen = usable(2) ? 2 : 0;
    rec = RoundForSection(value, sections[chosen]);
  }
  const TSection& section = sections[chosen];
  // An empty first section, and a fixed layout for a value whose integer
  // digits go past the significant ones, give the general format.
  if (section.Text.empty() || (!section.Scientific && rec.Exponent > kMaxPrecision))
    return value.IsCurrency ? CurrToStr(value.Money, settings)
                            : FloatToStrF(value.Float, ffGeneral, 15, 0, settings);
  // Only the first section gets an automatic minus; the negative section shows the sign in its own
  // text. -5 gives "-5.00" with "0.00", but "(5.00)" with "0.00;(0.00)".
  const bool minus = rec.Negative && chosen == 0;
  rec.Negative = false;
  const AnsiString text = TSectionWriter(section, settings).Write(rec);
  return minus ? "-" + text : text;
}

// ---- Reading numbers ----

// The text as a plain "C" number ("-12.5e3"), or empty when it is not one.
AnsiString NormalizeNumber(const AnsiString& text, char decimalSeparator) {
  // Only spaces are trimmed, at both ends. A space or a thousands separator between digits stops
  // the scan and makes the whole text invalid.
  size_t i = 0;
  size_t end = text.size();
  while (i < end && text[i] == ' ')
    ++i;
  while (end > i && text[end - 1] == ' ')
    --end;
  AnsiString out;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    // A leading plus is accepted but not copied, because std::from_chars does not take one.
    if (text[i] == '-')
      out += '-';
    ++i;
  }
  bool anyDigit = false;
  bool point = false;
  for (; i < end; ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9') {
      out += ch;
      anyDigit = true;
    } else if (ch == decimalSeparator && !point) {
      out += '.';
      point = true;
    } else {
      break;
    }
  }
  // One digit on either side of the separator is enough, so "5," and ",5" both pass with a decimal
  // comma, but a lone sign or separator does not.
  if (!anyDigit)
    return AnsiString();
  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    out += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-'))
      out += text[i++];
    const size_t digitsStart = i;
    while (i < end && text[i] >= '0' && text[i] <= '9')
      out += text[i++];
    // An exponent letter must be followed by at least one digit: "1E" and "1E+" are rejected.
    if (i == digitsStart)
      return AnsiString();
  }
  return i == end ? out : AnsiString();
}

[[noreturn]] void RaiseInvalidFloat(const AnsiString& text) {
  throw EConvertError("'" + text + "' is not a valid floating point value");
}

// ---- Decimal digits of a binary value ----

// The digits of Magnitude rounded half away from zero to Precision
// significant digits, from its first kExactDigits decimal digits as printed.
void PrintedRoundedDigits(TFloatRec& result, Extended magnitude, Integer precision) {
  // Forty digits with the point, the exponent letter, its sign and its digits stay well within 64
  // characters.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                     std::chars_format::scientific, kExactDigits - 1);
  const AnsiString text(buffer, written.ptr);  // "d.ddde+XX"
  const auto e = text.find('e');
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.')
      result.Digits += text[i];
  // The printed exponent has its point after the first digit, the record before it, hence the
  // added one.
  result.Exponent = std::atoi(text.c_str() + e + 1) + 1;
  TrimDigits(result);
  RoundToDigitCount(result, precision);
}

using UInt128 = unsigned __int128;

// N may be at most 19; a larger power would wrap around in UInt64.
constexpr UInt64 PowerOfTen(Integer n) {
  UInt64 power = 1;
  for (Integer i = 0; i < n; ++i)
    power *= 10;
  return power;
}

// Magnitude × 10^Scale as an integer part and how the dropped fraction
// compares with one half.
struct TScaledValue {
  UInt64 Whole = 0;
  int Half = 0;       // -1 below, 0 exactly, 1 above one half
  bool Near = false;  // within 2^-40 of one half without being it
};

// Magnitude is Mantissa × 2^Exponent2. False when the exact quotient does
// not fit 128 bits or its integer part 64 bits.
bool ScaleExactly(UInt64 mantissa, int exponent2, Integer scale, TScaledValue& out) {
  constexpr Integer kMaxPower = 19;  // 10^19 < 2^64
  // Down to -38 the denominator still fits, as 10^38 is below 2^128; it is built from two factors
  // because one UInt64 power ends at 10^19.
  if (scale > kMaxPower || scale < -2 * kMaxPower)
    return false;
  UInt128 numerator = mantissa;
  UInt128 denominator = 1;
  if (scale >= 0) {
    numerator *= PowerOfTen(scale);
  } else if (scale >= -kMaxPower) {
    denominator = PowerOfTen(-scale);
  } else {
    denominator = UInt128(PowerOfTen(kMaxPower)) * PowerOfTen(-scale - kMaxPower);
  }
  if (exponent2 > 0) {
    // The shift goes ahead only if no set bit would fall off the top.
    if (exponent2 >= 64 || (numerator >> (128 - exponent2)) != 0)
      return false;
    numerator <<= exponent2;
  } else {
    const int shift = -exponent2;
    // The test for a positive shift keeps a shift by the full 128 bits, which C++ leaves
    // undefined, from being evaluated.
    if (shift >= 128 || (shift > 0 && (denominator >> (128 - shift)) != 0))
      return false;
    denominator <<= shift;
  }
  const UInt128 whole = numerator / denominator;
  if (whole >> 64 != 0)
    return false;
  const UInt128 remainder = numerator % denominator;
  // Comparing the remainder with what is missing to the next whole number avoids doubling it,
  // which could overflow 128 bits.
  const UInt128 toNext = denominator - remainder;
  out.Whole = static_cast<UInt64>(whole);
  out.Half = remainder < toNext ? -1 : remainder > toNext ? 1 : 0;
  const UInt128 gap = remainder < toNext ? toNext - remainder : remainder - toNext;
  out.Near = out.Half != 0 && gap <= (denominator >> 40);
  return true;
}

// The digits of Magnitude rounded half away from zero to Precision
// significant digits, from its exact value in 128-bit integers. The printed
// route rounds to kExactDigits digits first: a value that lies within a
// hair of a half is left to it (false), as is one out of this range.
bool ExactRoundedDigits(TFloatRec& result, Extended magnitude, Integer precision) {
  int exponent2 = 0;
  const Extended fraction = std::frexp(magnitude, &exponent2);  // [0.5, 1)
  // The fraction is below 1, so times 2^64 it fits UInt64; lowering exponent2 by 64 keeps the
  // value the same.
  const auto mantissa = static_cast<UInt64>(std::ldexp(fraction, 64));
  exponent2 -= 64;
  const UInt64 lowest = PowerOfTen(precision - 1);
  const UInt64 limit = PowerOfTen(precision);
  // 10^(Exponent-1) <= Magnitude < 10^Exponent, estimated and then checked.
  Integer exponent = static_cast<Integer>(std::floor((exponent2 + 63) * 0.30102999566398120)) + 1;
  TScaledValue scaled;
  // The scaled value must have exactly Precision digits; if not, the estimate moves by one. For
  // 12.5 with Precision 3 it starts at 1, scales to 1250, which is not below 1000, moves to 2 and
  // gets 125. After three misses the printed route takes over.
  for (int attempt = 0;; ++attempt) {
    if (attempt == 3 || !ScaleExactly(mantissa, exponent2, precision - exponent, scaled))
      return false;
    if (scaled.Whole >= limit)
      ++exponent;
    else if (scaled.Whole < lowest)
      --exponent;
    else
      break;
  }
  if (scaled.Near)
    return false;
  UInt64 digits = scaled.Whole;
  // Rounding up can add a digit: 999.6 with Precision 3 goes from 999 to 1000, which is stored as
  // 100 with the exponent one higher.
  if (scaled.Half >= 0 && ++digits == limit) {
    digits = lowest;
    ++exponent;
  }
  char text[20];
  Integer length = precision;
  for (Integer i = length - 1; i >= 0; --i, digits /= 10)
    text[i] = static_cast<char>('0' + digits % 10);
  // This stops in time because Digits is at least 10^(Precision-1), so its first digit is not
  // zero.
  while (text[length - 1] == '0')
    --length;
  // Result is written only on success. PrintedRoundedDigits appends to Digits, so it needs them
  // still empty after a false return.
  result.Digits.assign(text, static_cast<size_t>(length));
  result.Exponent = exponent;
  return true;
}

}  // namespace

// Rounds twice, first to Precision significant digits and then to Decimals. The first step hides
// the binary error: the double nearest to 1.005 lies slightly below it, but 15 digits give "1005",
// and two decimals then give 1.01.
void FloatToDecimal(TFloatRec& result, Extended value, Integer precision, Integer decimals) {
  result = TFloatRec();
  if (std::isnan(value)) {
    result.Exponent = kNanExponent;
    return;
  }
  result.Negative = std::signbit(value);
  if (std::isinf(value)) {
    result.Exponent = kInfinityExponent;
    return;
  }
  if (value == 0) {
    // Negative zero loses its sign here, so it prints like plain zero.
    result.Negative = false;
    return;
  }
  if (!ExactRoundedDigits(result, std::fabs(value), ClampPrecision(precision)))
    PrintedRoundedDigits(result, std::fabs(value), ClampPrecision(precision));
  RoundToDecimals(result, decimals);
}

// Works on the integer Val, which counts ten-thousandths, so no floating-point step can disturb
// the amount. 0.05 is Val 500: three digits less four gives Exponent -1, and trimming leaves "5".
void FloatToDecimal(TFloatRec& result, const Currency& value, Integer decimals) {
  result = TFloatRec();
  result.Negative = value.Val < 0;
  // Negating in unsigned arithmetic also works for the lowest Val, whose positive counterpart does
  // not fit the signed type.
  const UInt64 magnitude =
      value.Val < 0 ? UInt64(0) - static_cast<UInt64>(value.Val) : static_cast<UInt64>(value.Val);
  result.Digits = std::to_string(magnitude);
  result.Exponent = static_cast<Integer>(result.Digits.size()) - 4;
  TrimDigits(result);
  RoundToDecimals(result, std::min(decimals, 4));
}

// The overloads without a settings argument, here and below, pass FormatSettings on and do nothing
// else.
AnsiString FloatToStr(Extended value) {
  return FloatToStr(value, FormatSettings);
}

AnsiString FloatToStr(Extended value, const TFormatSettings& settings) {
  // Fifteen digits hide the usual binary noise: the double sum of 0.1 and 0.2 prints as 0.3.
  return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

AnsiString FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits) {
  return FloatToStrF(value, format, precision, digits, FormatSettings);
}

AnsiString FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits,
                       const TFormatSettings& settings) {
  precision = ClampPrecision(precision);
  const bool fixed = format == ffFixed || format == ffNumber || format == ffCurrency;
  // Only the fixed formats read Digits as decimals; for the others RecordText limits it as an
  // exponent width, and 9999 switches off rounding by decimals.
  if (fixed)
    digits = std::clamp(digits, 0, kMaxPrecision);
  TFloatRec rec;
  FloatToDecimal(rec, value, precision, fixed ? digits : 9999);
  return RecordText(rec, format, precision, digits, settings);
}

AnsiString FormatFloat(const AnsiString& format, Extended value) {
  return FormatFloat(format, value, FormatSettings);
}

AnsiString FormatFloat(const AnsiString& format, Extended value, const TFormatSettings& settings) {
  // NaN and infinity must not reach the pattern code, which would read their marker Exponent as a
  // magnitude.
  if (format.empty() || std::isnan(value) || std::isinf(value))
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
  TPatternValue v;
  v.Float = value;
  return FormatPattern(format, v, settings);
}

AnsiString FormatCurr(const AnsiString& format, const Currency& value) {
  return FormatCurr(format, value, FormatSettings);
}

AnsiString FormatCurr(const AnsiString& format, const Currency& value,
                      const TFormatSettings& settings) {
  if (format.empty())
    return CurrToStr(value, settings);
  TPatternValue v;
  v.IsCurrency = true;
  v.Money = value;
  return FormatPattern(format, v, settings);
}

AnsiString CurrToStr(const Currency& value) {
  return CurrToStr(value, FormatSettings);
}

// The result is always in plain notation: a nonzero amount has an Exponent from -3 to 15, inside
// the limits GeneralText sets for Precision 19.
AnsiString CurrToStr(const Currency& value, const TFormatSettings& settings) {
  return CurrToStrF(value, ffGeneral, 0, settings);
}

AnsiString CurrToStrF(const Currency& value, TFloatFormat format, Integer digits) {
  return CurrToStrF(value, format, digits, FormatSettings);
}

AnsiString CurrToStrF(const Currency& value, TFloatFormat format, Integer digits,
                      const TFormatSettings& settings) {
  const bool fixed = format == ffFixed || format == ffNumber || format == ffCurrency;
  if (fixed)
    digits = std::clamp(digits, 0, 4);
  TFloatRec rec;
  FloatToDecimal(rec, value, fixed ? digits : 4);
  constexpr Integer kCurrencyPrecision = 19;
  // Val can have 19 digits, but ExponentText only pads, so the record is cut to the 18-digit
  // mantissa beforehand.
  if (format == ffExponent)
    RoundToDigitCount(rec, kMaxPrecision);
  return RecordText(rec, format, format == ffExponent ? kMaxPrecision : kCurrencyPrecision, digits,
                    settings);
}

Extended StrToFloat(const AnsiString& text) {
  return StrToFloat(text, FormatSettings);
}

// Throws EConvertError for text that TryStrToFloat refuses; the message quotes the text as it was
// passed, spaces included.
Extended StrToFloat(const AnsiString& text, const TFormatSettings& settings) {
  Extended value = 0;
  if (!TryStrToFloat(text, value, settings))
    RaiseInvalidFloat(text);
  return value;
}

Extended StrToFloatDef(const AnsiString& text, Extended defaultValue) {
  return StrToFloatDef(text, defaultValue, FormatSettings);
}

Extended StrToFloatDef(const AnsiString& text, Extended defaultValue,
                       const TFormatSettings& settings) {
  Extended value = 0;
  return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

bool TryStrToFloat(const AnsiString& text, Extended& value) {
  return TryStrToFloat(text, value, FormatSettings);
}

// Value is assigned only on success, so a caller's earlier value survives a failed read.
bool TryStrToFloat(const AnsiString& text, Extended& value, const TFormatSettings& settings) {
  const AnsiString plain = NormalizeNumber(text, settings.DecimalSeparator);
  if (plain.empty())
    return false;
  Extended parsed = 0;
  const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
  // A number out of range for Extended is reported as an error by std::from_chars and counts as
  // not readable.
  if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
    return false;
  value = parsed;
  return true;
}

bool TryStrToFloat(const AnsiString& text, double& value) {
  return TryStrToFloat(text, value, FormatSettings);
}

bool TryStrToFloat(const AnsiString& text, double& value, const TFormatSettings& settings) {
  Extended parsed = 0;
  // A number too large for a double is refused here, before the cast; one too small is not checked
  // and may become zero.
  if (!TryStrToFloat(text, parsed, settings) || std::fabs(parsed) > 1.7976931348623157e308L)
    return false;
  value = static_cast<double>(parsed);
  return true;
}

Currency StrToCurr(const AnsiString& text) {
  return StrToCurr(text, FormatSettings);
}

Currency StrToCurr(const AnsiString& text, const TFormatSettings& settings) {
  Currency value;
  if (!TryStrToCurr(text, value, settings))
    RaiseInvalidFloat(text);
  return value;
}

Currency StrToCurrDef(const AnsiString& text, const Currency& defaultValue) {
  Currency value;
  return TryStrToCurr(text, value) ? value : defaultValue;
}

bool TryStrToCurr(const AnsiString& text, Currency& value) {
  return TryStrToCurr(text, value, FormatSettings);
}

bool TryStrToCurr(const AnsiString& text, Currency& value, const TFormatSettings& settings) {
  Extended parsed = 0;
  if (!TryStrToFloat(text, parsed, settings))
    return false;
  // Val ends at 2^63 - 1 ten-thousandths, which is 922337203685477.5807, so the first amount past
  // it is the limit. The test must precede the conversion to Currency, and being on the absolute
  // value it applies equally to negative amounts.
  if (std::fabs(parsed) >= 922337203685477.5808L)
    return false;
  value = Currency(parsed);
  return true;
}
