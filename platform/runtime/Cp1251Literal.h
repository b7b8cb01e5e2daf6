// The Windows-1251 code page as a compile-time table, and the conversion of
// UTF-8 source literals into it. Used by the _a literal operator and by the
// code-page conversions of the runtime.
#pragma once

#include <array>
#include <cstddef>

namespace runtime_detail {

// Unicode code points of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
// 0x98 has no character and maps to U+0098.
inline constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The Unicode code point of one Windows-1251 byte.
constexpr char16_t Cp1251ToUnicode(unsigned char b) {
  if (b < 0x80)
    return b;
  if (b >= 0xC0)
    return static_cast<char16_t>(0x0410 + (b - 0xC0));
  return kCp1251High[b - 0x80];
}

// The Windows-1251 byte of a code point, or -1 when the code page lacks it.
constexpr int UnicodeToCp1251(char32_t cp) {
  if (cp < 0x80)
    return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F)
    return static_cast<int>(0xC0 + (cp - 0x0410));
  for (std::size_t i = 0; i < kCp1251High.size(); ++i)
    if (kCp1251High[i] == cp)
      return static_cast<int>(0x80 + i);
  return -1;
}

template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i)
      text[i] = s[i];
  }
};

// The converted bytes are never more than the UTF-8 ones.
template <std::size_t N>
struct Cp1251Buffer {
  std::array<char, N> bytes{};
  std::size_t size = 0;
};

// Not constexpr on purpose: reaching it during constant evaluation makes the
// build fail, so a literal must be valid UTF-8 and fit the code page.
inline void LiteralError(const char*) {}

template <std::size_t N>
constexpr Cp1251Buffer<N> ConvertLiteral(const Utf8Literal<N>& literal) {
  Cp1251Buffer<N> out;
  std::size_t i = 0;
  const std::size_t length = N - 1;  // without the terminating zero
  while (i < length) {
    const auto c = static_cast<unsigned char>(literal.text[i]);
    char32_t cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      LiteralError("bad UTF-8 lead byte");
    }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
      if (i >= length)
        LiteralError("truncated UTF-8");
      const auto t = static_cast<unsigned char>(literal.text[i]);
      if ((t & 0xC0) != 0x80)
        LiteralError("bad UTF-8 trail byte");
      cp = (cp << 6) | (t & 0x3F);
    }
    const int b = UnicodeToCp1251(cp);
    if (b < 0)
      LiteralError("character outside Windows-1251");
    out.bytes[out.size++] = static_cast<char>(static_cast<unsigned char>(b));
  }
  return out;
}

template <Utf8Literal L>
struct Cp1251Of {
  static constexpr auto converted = ConvertLiteral(L);
  static constexpr std::size_t size = converted.size;
  static constexpr auto bytes = converted.bytes;
};

}  // namespace runtime_detail
