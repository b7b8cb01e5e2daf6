/*
 * Converts text between Windows-1251, DOS 866, UTF-16 and UTF-8, and maps case and compares text
 * by one fixed collation. Conversions go character by character through Unicode, with
 * runtime_detail supplying the Windows-1251 side and Cp866ToUnicode the DOS side. WideToAnsi is
 * the shared way into 8-bit text for UTF-8, QString and path input, so its handling of unmappable
 * characters applies to them too. The OEM, case and collation tables are built on first use and
 * only read afterwards; the collation keys are derived from the case tables.
 */
#include "platform/runtime/CodePages.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Unicode characters of the DOS 866 bytes 0xB0..0xDF (shades and box
// drawing) and 0xF0..0xFF; 0x80..0xAF are U+0410..U+043F, 0xE0..0xEF are
// U+0440..U+044F.
constexpr std::array<char16_t, 48> kCp866Box = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
};
// Indexed by b - 0xF0, so byte 0xFC takes entry 12, U+2116.
constexpr std::array<char16_t, 16> kCp866Tail = {
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

constexpr char kUnmappable = '?';

// The detour through unsigned char keeps the bit pattern of bytes from 0x80 up, whether or not
// char is signed.
char AnsiByteOf(char32_t cp) {
  const int b = runtime_detail::UnicodeToCp1251(cp);
  return b < 0 ? kUnmappable : static_cast<char>(static_cast<unsigned char>(b));
}

bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Takes one UTF-16 unit, which is enough here because the characters of Windows-1251 lie in the
// basic plane; surrogate pairs are not joined. U+0410 becomes D0 90 (0x410 >> 6 is 0x10, the low
// six bits are 0x10), and U+2116 takes the three-byte branch and becomes E2 84 96.
void AppendUtf8(UTF8String& out, char16_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One byte-to-byte table for each direction between 866 and 1251.
struct OemTables {
  std::array<char, 256> oemToAnsi{};
  std::array<char, 256> ansiToOem{};
};

// Both directions go through Unicode, so a byte whose character the other page lacks, such as the
// box drawing of 866, turns into '?' and cannot be converted back.
const OemTables& Oem() {
  static const OemTables tables = [] {
    OemTables t;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      t.oemToAnsi[b] = AnsiByteOf(Cp866ToUnicode(byte));
      const int oem = UnicodeToCp866(runtime_detail::Cp1251ToUnicode(byte));
      t.ansiToOem[b] = oem < 0 ? kUnmappable : static_cast<char>(static_cast<unsigned char>(oem));
    }
    return t;
  }();
  return tables;
}

// Each byte is read before the same index is written, which is why source and dest may be one
// buffer. The unsigned char cast matters: with a signed char, byte 0xC0 would index the table at
// -64.
void ConvertBuffer(const std::array<char, 256>& table, const char* source, char* dest,
                   Cardinal length) {
  for (Cardinal i = 0; i < length; ++i)
    dest[i] = table[static_cast<unsigned char>(source[i])];
}

// Case tables of Windows-1251 from the Unicode case of each character; a
// character whose other case the code page lacks stays as it is.
struct CaseTables {
  std::array<char, 256> upper{};
  std::array<char, 256> lower{};
};

// The fallback to b covers characters such as the micro sign, whose upper case is the Greek
// capital mu and has no byte in Windows-1251.
const CaseTables& Cases() {
  static const CaseTables tables = [] {
    CaseTables t;
    for (int b = 0; b < 256; ++b) {
      const QChar ch(runtime_detail::Cp1251ToUnicode(static_cast<unsigned char>(b)));
      const int up = runtime_detail::UnicodeToCp1251(ch.toUpper().unicode());
      const int low = runtime_detail::UnicodeToCp1251(ch.toLower().unicode());
      t.upper[b] = static_cast<char>(up < 0 ? b : up);
      t.lower[b] = static_cast<char>(low < 0 ? b : low);
    }
    return t;
  }();
  return tables;
}

// --- Collation --------------------------------------------------------------

// The letters in collation order, by their upper case.
constexpr std::u16string_view kLatinOrder = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The position in this string is the sort order, so moving a letter changes how texts compare.
constexpr std::u16string_view kCyrillicOrder = u"АБВГҐЃДЂЕЁЄЖЗЅИІЇЙЈКЌЛЉМНЊОПРСТЋУЎФХЦЧЏШЩЪЫЬЭЮЯ";

// The bases keep the groups apart: symbols weigh their own code point, at most 0xFFFF, so they
// stay below the digits, and the digits stay below the letters. Foreign characters add a 16-bit
// value to the highest base and so come last.
constexpr int kDigitWeight = 0x10000;
constexpr int kLetterWeight = 0x20000;
constexpr int kForeignWeight = 0x40000;

struct CollationKey {
  // Weight for the first pass of Collate; both cases of a letter share it.
  int primary = 0;
  // Consulted only in the second pass, once the primary weights of the whole texts are equal.
  bool lower = false;
};

// Expects an upper-case character. Cyrillic positions continue after the 26 Latin ones, so Latin B
// gives 1 and Cyrillic Б gives 27; -1 means the character is not a listed letter.
int LetterIndex(char16_t upper) {
  if (auto p = kLatinOrder.find(upper); p != std::u16string_view::npos)
    return static_cast<int>(p);
  if (auto p = kCyrillicOrder.find(upper); p != std::u16string_view::npos)
    return static_cast<int>(kLatinOrder.size() + p);
  return -1;
}

// Letters are looked up by their upper case, so 'a' and 'A' both get 0x20000 and differ only in
// the lower flag. A character that is neither letter nor digit is weighed by its own code point.
const std::array<CollationKey, 256>& AnsiKeys() {
  static const std::array<CollationKey, 256> keys = [] {
    std::array<CollationKey, 256> k{};
    const CaseTables& cases = Cases();
    for (int b = 0; b < 256; ++b) {
      const auto upper = static_cast<unsigned char>(cases.upper[b]);
      const char16_t u = runtime_detail::Cp1251ToUnicode(upper);
      const int letter = LetterIndex(u);
      if (letter >= 0)
        k[b].primary = kLetterWeight + letter;
      else if (u >= '0' && u <= '9')
        k[b].primary = kDigitWeight + (u - '0');
      else
        k[b].primary = runtime_detail::Cp1251ToUnicode(static_cast<unsigned char>(b));
      k[b].lower = upper != b;
    }
    return k;
  }();
  return keys;
}

CollationKey KeyOf(char c) {
  return AnsiKeys()[static_cast<unsigned char>(c)];
}

// Characters that Windows-1251 has share the keys of 8-bit text, so wide and 8-bit comparison
// agree on them. The others are weighed by the upper case of the single UTF-16 unit.
CollationKey KeyOf(char16_t u) {
  const int b = runtime_detail::UnicodeToCp1251(u);
  if (b >= 0)
    return AnsiKeys()[b];
  const QChar ch(u);
  return CollationKey{kForeignWeight + ch.toUpper().unicode(), ch.isLower()};
}

// Compares in two passes: weights first, then case. "ab" against "Abc" is decided by length,
// before case is looked at, and gives CSTR_LESS_THAN; "a" against "A" passes the weights and
// length as equal and is decided by the lower flag. A null text gives 0, which is none of the
// three comparison results.
template <typename Char>
Integer Collate(Cardinal flags, const Char* s1, Integer length1, const Char* s2, Integer length2) {
  if (!s1 || !s2)
    return 0;
  if (length1 < 0)
    length1 = static_cast<Integer>(std::char_traits<Char>::length(s1));
  if (length2 < 0)
    length2 = static_cast<Integer>(std::char_traits<Char>::length(s2));
  const Integer common = std::min(length1, length2);
  for (Integer i = 0; i < common; ++i) {
    const int p1 = KeyOf(s1[i]).primary;
    const int p2 = KeyOf(s2[i]).primary;
    if (p1 != p2)
      return p1 < p2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  if (length1 != length2)
    return length1 < length2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  if (flags & NORM_IGNORECASE)
    return CSTR_EQUAL;
  // The lengths are equal by now, so common covers both texts entirely.
  for (Integer i = 0; i < common; ++i) {
    const bool lower1 = KeyOf(s1[i]).lower;
    const bool lower2 = KeyOf(s2[i]).lower;
    if (lower1 != lower2)
      return lower1 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
  }
  return CSTR_EQUAL;
}

}  // namespace

WideString AnsiToWide(const AnsiString& s) {
  WideString out(s.size(), u'\0');
  for (std::size_t i = 0; i < s.size(); ++i)
    out[i] = runtime_detail::Cp1251ToUnicode(static_cast<unsigned char>(s[i]));
  return out;
}

// The result can be shorter than the input, since a surrogate pair takes two units but yields one
// '?'. An unpaired surrogate is handled as a unit of its own.
AnsiString WideToAnsi(const WideString& s) {
  AnsiString out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      out += kUnmappable;  // one character outside the basic plane
      ++i;
    } else {
      out += AnsiByteOf(s[i]);
    }
  }
  return out;
}

// Two bytes per character is only the first reservation; three-byte characters such as U+2116 make
// the string grow.
UTF8String AnsiToUtf8(const AnsiString& s) {
  UTF8String out;
  out.reserve(s.size() * 2);
  for (char c : s)
    AppendUtf8(out, runtime_detail::Cp1251ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

AnsiString Utf8ToAnsi(const UTF8String& s) {
  return WideToAnsi(Utf8Decode(s));
}

UTF8String Utf8Encode(const WideString& s) {
  const QByteArray bytes = QStringView(s.data(), static_cast<qsizetype>(s.size())).toUtf8();
  return UTF8String(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Works by size, not by a terminating zero, so embedded zeros are kept.
WideString Utf8Decode(const UTF8String& s) {
  // Qt replaces every malformed sequence by U+FFFD.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdU16String();
}

// The two Cyrillic runs are computed and the rest looked up: 0x85 gives 0x0410 + 5 = U+0415, and
// 0xE1 gives 0x0440 + 1 = U+0441.
char16_t Cp866ToUnicode(unsigned char b) {
  if (b < 0x80)
    return b;
  if (b < 0xB0)
    return static_cast<char16_t>(0x0410 + (b - 0x80));
  if (b < 0xE0)
    return kCp866Box[b - 0xB0];
  if (b < 0xF0)
    return static_cast<char16_t>(0x0440 + (b - 0xE0));
  return kCp866Tail[b - 0xF0];
}

// Searches the upper half by running Cp866ToUnicode over it, so the two functions cannot disagree.
// Up to 128 steps per character; whole buffers go through the table of Oem instead.
int UnicodeToCp866(char32_t cp) {
  if (cp < 0x80)
    return static_cast<int>(cp);
  for (int b = 0x80; b < 0x100; ++b)
    if (Cp866ToUnicode(static_cast<unsigned char>(b)) == cp)
      return b;
  return -1;
}

AnsiString OemToAnsi(const AnsiString& s) {
  AnsiString out(s.size(), '\0');
  OemToCharBuff(s.data(), out.data(), static_cast<Cardinal>(s.size()));
  return out;
}

AnsiString AnsiToOem(const AnsiString& s) {
  AnsiString out(s.size(), '\0');
  CharToOemBuff(s.data(), out.data(), static_cast<Cardinal>(s.size()));
  return out;
}

void OemToCharBuff(const char* source, char* dest, Cardinal length) {
  ConvertBuffer(Oem().oemToAnsi, source, dest, length);
}

void CharToOemBuff(const char* source, char* dest, Cardinal length) {
  ConvertBuffer(Oem().ansiToOem, source, dest, length);
}

// The string starts uninitialized because the loop writes every position, one UTF-16 unit per
// byte.
QString ToQString(const AnsiString& s) {
  QString out(static_cast<qsizetype>(s.size()), Qt::Uninitialized);
  for (std::size_t i = 0; i < s.size(); ++i)
    out[static_cast<qsizetype>(i)] =
        QChar(runtime_detail::Cp1251ToUnicode(static_cast<unsigned char>(s[i])));
  return out;
}

AnsiString FromQString(const QString& s) {
  return WideToAnsi(s.toStdU16String());
}

// Separators can be replaced bytewise because Windows-1251 has one byte per character, so a
// backslash byte is never part of another character.
std::string ToNativePath(const AnsiString& path) {
  AnsiString slashed = path;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return AnsiToUtf8(slashed);
}

AnsiString FromNativePath(const std::string& path) {
  return Utf8ToAnsi(path);
}

// Stays in UTF-16 and leaves the on-disk encoding to Qt, unlike ToNativePath.
QString ToQPath(const AnsiString& path) {
  QString out = ToQString(path);
  out.replace(QChar('\\'), QChar('/'));
  return out;
}

AnsiString FromQPath(const QString& path) {
  return FromQString(path);
}

AnsiChar AnsiUpperChar(AnsiChar c) {
  return Cases().upper[static_cast<unsigned char>(c)];
}

AnsiChar AnsiLowerChar(AnsiChar c) {
  return Cases().lower[static_cast<unsigned char>(c)];
}

// The type of the text pointers picks the Collate instance and with it the matching KeyOf.
Integer CompareString(Cardinal, Cardinal flags, const char* s1, Integer length1, const char* s2,
                      Integer length2) {
  return Collate(flags, s1, length1, s2, length2);
}

Integer CompareStringW(Cardinal, Cardinal flags, const char16_t* s1, Integer length1,
                       const char16_t* s2, Integer length2) {
  return Collate(flags, s1, length1, s2, length2);
}
