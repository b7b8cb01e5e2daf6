/*
 * Prints strings in failure messages as readable text: the whole string is first judged to be
 * UTF-8 or not, then written byte by byte.
 */
#include "tests/support/Printers.h"

#include <cstdio>

#include "platform/runtime/CodePages.h"

namespace {

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length, 0 meaning it cannot start one. The Windows-1251
    // bytes C4 E0 fail: C4 announces two bytes, but E0 is no continuation byte.
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || i + length > text.size())
      return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return false;
    i += length;
  }
  return true;
}

void PrintEscaped(unsigned char c, std::ostream& os) {
  switch (c) {
    case '\n':
      os << "\\n";
      return;
    case '\r':
      os << "\\r";
      return;
    case '\t':
      os << "\\t";
      return;
    default:
      char hex[8];
      // A byte gives two hex digits, so the text takes at most five chars with its terminator.
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      os << hex;
  }
}

}  // namespace

namespace testing::internal {

void UniversalPrinter<std::string>::Print(const std::string& text, std::ostream* os) {
  const bool utf8 = IsValidUtf8(text);
  *os << '"';
  for (char ch : text) {
    // Where char is signed, a byte such as 0xC4 would be negative and pass for a control character
    // below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\')
      *os << '\\' << ch;
    else if (c < 0x20 || c == 0x7F)
      PrintEscaped(c, *os);
    else if (c < 0x80 || utf8)
      *os << ch;
    else if (const char16_t wide = AnsiToWide(std::string(1, ch)).front(); wide >= 0xA0)
      *os << AnsiToUtf8(std::string(1, ch));
    else
      PrintEscaped(c, *os);  // a byte Windows-1251 has no letter for
  }
  *os << '"';
}

}  // namespace testing::internal
