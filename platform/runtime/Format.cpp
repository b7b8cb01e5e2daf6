/*
 * Expands a printf-like format string into text, taking values from an array of tagged arguments.
 * One formatter object serves one call: its main loop copies literal characters and hands each
 * directive to a parser, which reads index, alignment, width and precision, then converts one
 * argument by the type letter and pads the result. Format position, argument cursor and output are
 * shared by these steps, so the order of reading decides which argument goes where. A mismatch or
 * a missing argument raises EConvertError, and the text built so far is lost.
 */
#include "platform/runtime/Format.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace {

// Expands one format string; holds the position in the format and the
// next argument.
class TFormatter {
 public:
  TFormatter(const AnsiString& format, const TVarRec* args, Integer count,
             const TFormatSettings& settings)
      : FFormat(format), FArgs(args), FCount(count), FSettings(settings) {}

  // Good for one call only, since position, cursor and output are not reset. A lone "%" at the end
  // also goes to Directive, which raises.
  AnsiString Run() {
    while (FPos < FFormat.size()) {
      const char ch = FFormat[FPos++];
      if (ch != '%') {
        FOut += ch;
      } else if (FPos < FFormat.size() && FFormat[FPos] == '%') {
        FOut += '%';
        ++FPos;
      } else {
        Directive();
      }
    }
    return FOut;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + FFormat + "' invalid or incompatible with argument");
  }

  // Bounds are checked here and not where an index is set, so an index past the end fails only
  // when an argument is fetched. Surplus arguments are ignored.
  const TVarRec& NextArg() {
    if (FNext >= FCount)
      throw EConvertError("No argument for format '" + FFormat + "'");
    return FArgs[FNext++];
  }

  // A number of the directive, "*" taking it from the arguments; -1 when
  // there is none. Widths and precisions stop at kMaxNumber, written or
  // given, so that no directive can ask for gigabytes of padding.
  Integer Number() {
    constexpr Integer kMaxNumber = 999999;
    if (FPos < FFormat.size() && FFormat[FPos] == '*') {
      ++FPos;
      const TVarRec& arg = NextArg();
      if (arg.Kind() != TVarRec::vtInteger)
        Invalid();
      // Only the upper side is capped, so a negative argument passes through and the caller must
      // deal with it.
      return static_cast<Integer>(std::min<std::int64_t>(arg.AsInteger(), kMaxNumber));
    }
    if (FPos >= FFormat.size() || FFormat[FPos] < '0' || FFormat[FPos] > '9')
      return -1;
    Integer value = 0;
    // Capping at every step keeps the product within Integer, while the remaining digits are still
    // consumed.
    while (FPos < FFormat.size() && FFormat[FPos] >= '0' && FFormat[FPos] <= '9')
      value = std::min(value * 10 + (FFormat[FPos++] - '0'), kMaxNumber);
    return value;
  }

  // The first number may be an index or a width; only a following ":" tells which. Arguments are
  // taken in the order width, precision, value, so "%*.*f" uses three.
  void Directive() {
    Integer number = Number();
    if (FPos < FFormat.size() && FFormat[FPos] == ':') {
      ++FPos;
      if (number < 0)
        number = 0;
      // Later directives go on from here: with arguments a, b, c, "%1:s %s" gives "b c". A bare
      // ":" restarts at the first argument.
      FNext = number;
      number = Number();
    }
    bool left = false;
    if (number < 0 && FPos < FFormat.size() && FFormat[FPos] == '-') {
      ++FPos;
      left = true;
      number = Number();
    }
    const Integer width = number;
    Integer precision = -1;
    if (FPos < FFormat.size() && FFormat[FPos] == '.') {
      ++FPos;
      // A "." without digits means precision 0, not the default that -1 selects.
      precision = std::max(Number(), 0);
    }
    if (FPos >= FFormat.size())
      Invalid();
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(FFormat[FPos++])));
    const AnsiString text = Convert(type, NextArg(), precision);
    // A negative width from "*" pads nothing. Width is a minimum, so longer text is never cut.
    const auto pad = static_cast<size_t>(std::max(width, 0));
    if (text.size() >= pad)
      FOut += text;
    else if (left)
      FOut += text + AnsiString(pad - text.size(), ' ');
    else
      FOut += AnsiString(pad - text.size(), ' ') + text;
  }

  AnsiString Convert(char type, const TVarRec& arg, Integer precision) {
    switch (type) {
      case 'D':
        return Decimal(arg, precision, false);
      case 'U':
        return Decimal(arg, precision, true);
      case 'X':
        return Hex(arg, precision);
      case 'E':
        // Here the precision sets the significant digits and 3 the minimum exponent digits; for F,
        // N and M it sets the decimals instead.
        return Float(arg, ffExponent, precision < 0 ? 15 : precision, 3);
      case 'F':
        return Float(arg, ffFixed, 18, precision < 0 ? 2 : precision);
      case 'G':
        return Float(arg, ffGeneral, precision < 0 ? 15 : precision, 3);
      case 'N':
        return Float(arg, ffNumber, 18, precision < 0 ? 2 : precision);
      case 'M':
        return Float(arg, ffCurrency, 18, precision < 0 ? FSettings.CurrencyDecimals : precision);
      case 'S':
        return String(arg, precision);
      case 'P':
        return Pointer(arg);
      default:
        Invalid();
    }
  }

  bool IsInteger(const TVarRec& arg) const {
    return arg.Kind() == TVarRec::vtInteger || arg.Kind() == TVarRec::vtInt64;
  }

  // Digits padded with zeros to Precision, the sign in front.
  static AnsiString WithPrecision(AnsiString digits, bool negative, Integer precision) {
    // The cast keeps the comparison signed, so that -1 adds no zeros. The sign is not counted: -5
    // with precision 3 gives "-005".
    if (precision > static_cast<Integer>(digits.size()))
      digits.insert(0, precision - digits.size(), '0');
    return negative ? "-" + digits : digits;
  }

  AnsiString Decimal(const TVarRec& arg, Integer precision, bool asUnsigned) {
    if (!IsInteger(arg))
      Invalid();
    const Int64 value = arg.AsInteger();
    if (asUnsigned) {
      // Dropping to 32 bits first removes the sign extension: -1 gives 4294967295 as vtInteger but
      // 18446744073709551615 as vtInt64.
      const UInt64 bits = arg.Kind() == TVarRec::vtInteger
                              ? static_cast<UInt64>(static_cast<std::uint32_t>(value))
                              : static_cast<UInt64>(value);
      return WithPrecision(std::to_string(bits), false, precision);
    }
    // Negating in unsigned arithmetic also holds for the lowest Int64, whose magnitude does not
    // fit the signed type.
    const UInt64 magnitude = value < 0 ? UInt64(0) - static_cast<UInt64>(value) : value;
    return WithPrecision(std::to_string(magnitude), value < 0, precision);
  }

  AnsiString Hex(const TVarRec& arg, Integer precision) {
    if (!IsInteger(arg))
      Invalid();
    const UInt64 bits = arg.Kind() == TVarRec::vtInteger
                            ? static_cast<UInt64>(static_cast<std::uint32_t>(arg.AsInteger()))
                            : static_cast<UInt64>(arg.AsInteger());
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(bits));
    return WithPrecision(buffer, false, precision);
  }

  // Integer arguments are refused, not converted. Currency stays in its own type for fixed, number
  // and currency forms, and goes through Extended only for the general and exponent ones.
  AnsiString Float(const TVarRec& arg, TFloatFormat format, Integer precision, Integer digits) {
    if (arg.Kind() == TVarRec::vtExtended)
      return FloatToStrF(arg.AsExtended(), format, precision, digits, FSettings);
    if (arg.Kind() == TVarRec::vtCurrency) {
      if (format == ffGeneral || format == ffExponent)
        return FloatToStrF(arg.AsCurrency().ToExtended(), format, precision, digits, FSettings);
      return CurrToStrF(arg.AsCurrency(), format, digits, FSettings);
    }
    Invalid();
  }

  AnsiString String(const TVarRec& arg, Integer precision) {
    AnsiString text;
    switch (arg.Kind()) {
      case TVarRec::vtString:
      case TVarRec::vtChar:
        text = arg.AsString();
        break;
      case TVarRec::vtWideString:
        text = WideToAnsi(arg.AsWideString());
        break;
      default:
        Invalid();
    }
    // Precision is a maximum length here, applied after wide text has become ANSI; -1 keeps
    // everything.
    if (precision >= 0 && static_cast<size_t>(precision) < text.size())
      text.resize(precision);
    return text;
  }

  // Always sixteen digits with leading zeros, so a null pointer prints as sixteen zeros; precision
  // has no effect.
  AnsiString Pointer(const TVarRec& arg) {
    if (arg.Kind() != TVarRec::vtPointer)
      Invalid();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(arg.AsPointer())));
    return buffer;
  }

  // Format, arguments and settings are borrowed, not copied, and must outlive Run.
  const AnsiString& FFormat;
  const TVarRec* FArgs;
  Integer FCount;
  const TFormatSettings& FSettings;
  size_t FPos = 0;
  Integer FNext = 0;
  AnsiString FOut;
};

}  // namespace

AnsiString Format(const AnsiString& format, std::initializer_list<TVarRec> args) {
  return Format(format, args.begin(), static_cast<Integer>(args.size()), FormatSettings);
}

AnsiString Format(const AnsiString& format, std::initializer_list<TVarRec> args,
                  const TFormatSettings& settings) {
  return Format(format, args.begin(), static_cast<Integer>(args.size()), settings);
}

AnsiString Format(const AnsiString& format, const TVarRec* args, Integer count,
                  const TFormatSettings& settings) {
  return TFormatter(format, args, count, settings).Run();
}
