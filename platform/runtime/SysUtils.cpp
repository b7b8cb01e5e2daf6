/*
 * Provides the runtime's general helpers: case mapping and comparison, 1-based string editing,
 * integer and hexadecimal conversion, file names, file operations and searches, and small system
 * queries. AnsiString text is edited byte by byte, and comparisons use either folded bytes or the
 * collation calls. File operations convert names with ToQPath or NativeOf before handing them to
 * Qt or std::filesystem. Dates pass through QDateTime between the day-count and packed forms. A
 * search runs FindFirst, then FindNext until it answers non-zero, then FindClose, over a listing
 * held in the TSearchRec.
 */
#include "platform/runtime/SysUtils.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

Integer Sign(Integer cstr) {
  // CompareString answers 1, 2 or 3 for less, equal and greater, so subtracting CSTR_EQUAL (2)
  // gives the -1, 0 or 1 that callers test.
  return cstr - CSTR_EQUAL;
}

Integer Collate(Cardinal flags, const AnsiString& s1, const AnsiString& s2) {
  return Sign(CompareString(LOCALE_USER_DEFAULT, flags, s1.data(), static_cast<Integer>(s1.size()),
                            s2.data(), static_cast<Integer>(s2.size())));
}

Integer CollateWide(Cardinal flags, const WideString& s1, const WideString& s2) {
  return Sign(CompareStringW(LOCALE_USER_DEFAULT, flags, s1.data(), static_cast<Integer>(s1.size()),
                             s2.data(), static_cast<Integer>(s2.size())));
}

char UpperAsciiChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

AnsiString Mapped(const AnsiString& s, char (*map)(char)) {
  AnsiString out = s;
  std::transform(out.begin(), out.end(), out.begin(), map);
  return out;
}

using TByteMap = std::array<char, 256>;

// Tabulates a character mapping for all 256 byte values, so that a long string costs one lookup
// per character instead of one call. Mapped must index the table through unsigned char, because a
// plain char above 0x7F can be negative.
TByteMap ByteMap(char (*map)(char)) {
  TByteMap table{};
  for (int b = 0; b < 256; ++b)
    table[b] = map(static_cast<char>(b));
  return table;
}

AnsiString Mapped(const AnsiString& s, const TByteMap& table) {
  AnsiString out = s;
  for (char& c : out)
    c = table[static_cast<unsigned char>(c)];
  return out;
}

// The first differing pair of folded bytes decides, taken as unsigned values, so bytes above 0x7F
// sort after ASCII. When one text is a prefix of the other, the shorter sorts first: "ab" against
// "abcd" gives 2 - 4 = -2. Callers may rely on the sign but not on the size.
Integer CompareBytes(const AnsiString& s1, const AnsiString& s2, char (*fold)(char)) {
  const std::size_t common = std::min(s1.size(), s2.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int a = static_cast<unsigned char>(fold(s1[i]));
    const int b = static_cast<unsigned char>(fold(s2[i]));
    if (a != b)
      return a - b;
  }
  return static_cast<Integer>(s1.size()) - static_cast<Integer>(s2.size());
}

// Every byte up to the space counts as blank, including tab, CR, LF and NUL. The unsigned cast
// keeps letters above 0x7F from turning negative and being trimmed.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

bool IsDelim(char c) {
  return c == '\\' || c == '/';
}

// 0-based index of the last separator, npos when none.
std::size_t LastDelimIndex(const AnsiString& s) {
  return s.find_last_of("\\/");
}

// The runtime's integer syntax over the value range [-negLimit, posLimit]
// for decimal text and [0, hexLimit] for hexadecimal text, whose value is
// then taken in two's complement of the target width.
bool ParseInteger(const AnsiString& s, UInt64 posLimit, UInt64 negLimit, UInt64 hexLimit,
                  Int64& value) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n && s[i] == ' ')
    ++i;
  bool negative = false;
  if (i < n && (s[i] == '-' || s[i] == '+'))
    negative = s[i++] == '-';
  unsigned base = 10;
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n)
    return false;
  const UInt64 limit = base == 16 ? hexLimit : (negative ? negLimit : posLimit);
  UInt64 acc = 0;
  for (; i < n; ++i) {
    const char c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    // Tests before multiplying, so acc never passes limit or wraps. With limit 2147483647 and
    // digit 8 the bound is 214748363, so "2147483648" is refused at its last digit, when acc is
    // 214748364.
    if (acc > (limit - digit) / base)
      return false;
    acc = acc * base + digit;
  }
  // Hexadecimal text of a 32-bit value is read in two's complement.
  if (base == 16 && hexLimit == 0xFFFFFFFFull)
    acc = static_cast<UInt64>(static_cast<Int64>(static_cast<Integer>(static_cast<Cardinal>(acc))));
  value = static_cast<Int64>(negative ? 0 - acc : acc);
  return true;
}

[[noreturn]] void RaiseInvalidInteger(const AnsiString& s) {
  throw EConvertError("'" + s + "' is not a valid integer value");
}

AnsiString HexDigits(UInt64 value, Integer digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
  AnsiString out = buffer;
  if (static_cast<Integer>(out.size()) < digits)
    out.insert(0, digits - out.size(), '0');
  return out;
}

// --- File helpers ---------------------------------------------------------------

fs::path NativeOf(const AnsiString& name) {
  return fs::path(ToNativePath(name));
}

constexpr qint64 kMsecsPerDay = 86400000;
// Day zero of TDateTime: the whole part counts days from here and the fraction is the time of day,
// so 1.5 is noon on 31 December 1899.
const QDate kDayZero(1899, 12, 30);

TDateTime ToDateTime(const QDateTime& t) {
  return static_cast<double>(kDayZero.daysTo(t.date())) +
         static_cast<double>(t.time().msecsSinceStartOfDay()) / kMsecsPerDay;
}

QDateTime FromDateTime(TDateTime value) {
  // Rounding down keeps the time part from going negative: -0.25 becomes day -1 plus 0.75, which
  // is 18:00 on 29 December 1899.
  const auto days = static_cast<qint64>(std::floor(value));
  const auto msecs = static_cast<int>(std::llround((value - days) * kMsecsPerDay));
  // The milliseconds are added to midnight instead of being built into a QTime, so a fraction that
  // rounds up to a full 86400000 moves on to the next day.
  return QDateTime(kDayZero.addDays(days), QTime(0, 0)).addMSecs(msecs);
}

// Packs a date and time in the DOS layout: year since 1980 from bit 25, month from 21, day from
// 16, hour from 11, minute from 5, and seconds in units of two. An odd second is lost, so 12:30:45
// is stored with 22 and reads back as 12:30:44.
Integer DosDateOf(const QDateTime& t) {
  const QDate d = t.date();
  const QTime tm = t.time();
  const auto packed =
      (static_cast<Cardinal>(d.year() - 1980) << 25) | (static_cast<Cardinal>(d.month()) << 21) |
      (static_cast<Cardinal>(d.day()) << 16) | (static_cast<Cardinal>(tm.hour()) << 11) |
      (static_cast<Cardinal>(tm.minute()) << 5) | static_cast<Cardinal>(tm.second() / 2);
  return static_cast<Integer>(packed);
}

bool IsDotEntry(const QString& name) {
  return name == "." || name == "..";
}

// Derives Windows attribute bits from Unix facts: no owner write permission means read-only, and a
// leading dot means hidden. The . and .. entries are left out of the hidden rule, so a search that
// asks for folders but not hidden entries still lists them.
Integer AttributesOf(const QFileInfo& info) {
  Integer attr = info.isDir() ? faDirectory : faArchive;
  if (!(info.permissions() & QFileDevice::WriteOwner))
    attr |= faReadOnly;
  if (info.fileName().startsWith('.') && !IsDotEntry(info.fileName()))
    attr |= faHidden;
  if (info.isSymLink())
    attr |= faSymLink;
  return attr;
}

// Windows-style mask: "*" any run, "?" one character, case ignored; a mask
// ending in ".*" also matches the names without an extension.
bool GlobMatch(const AnsiString& mask, std::size_t m, const AnsiString& name, std::size_t n) {
  while (m < mask.size()) {
    const char c = mask[m];
    if (c == '*') {
      // The star tries each possible length, from the empty run up to the rest of the name, and
      // recurses for the remaining mask. Including k == name.size() lets a trailing star match
      // nothing.
      for (std::size_t k = n; k <= name.size(); ++k)
        if (GlobMatch(mask, m + 1, name, k))
          return true;
      return false;
    }
    if (n >= name.size())
      return false;
    if (c != '?' && AnsiUpperChar(c) != AnsiUpperChar(name[n]))
      return false;
    ++m;
    ++n;
  }
  return n == name.size();
}

bool MatchesMask(const AnsiString& mask, const AnsiString& name) {
  if (GlobMatch(mask, 0, name, 0))
    return true;
  // For "*.*" and the name README the first test fails for lack of a dot; dropping the last two
  // characters leaves "*", which matches.
  return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
         GlobMatch(mask.substr(0, mask.size() - 2), 0, name, 0);
}

constexpr Integer kFileNotFound = 2;
constexpr Integer kPathNotFound = 3;
constexpr Integer kNoMoreFiles = 18;

}  // namespace

// State of one search: the entries that matched the mask when FindFirst ran, and the index of the
// next one to look at. Files created later do not appear.
struct TFindState {
  std::vector<QFileInfo> entries;
  std::size_t next = 0;
};

namespace {

// Fills f from the next entry that passes the attribute filter.
Integer FindMatching(TSearchRec& f) {
  TFindState& state = *f.FindHandle;
  while (state.next < state.entries.size()) {
    const QFileInfo& info = state.entries[state.next++];
    const Integer attr = AttributesOf(info);
    if (attr & f.ExcludeAttr)
      continue;
    f.Attr = attr;
    f.Name = FromQString(info.fileName());
    f.Size = info.isDir() ? 0 : info.size();
    f.Time = DosDateOf(info.lastModified());
    return 0;
  }
  return kNoMoreFiles;
}

}  // namespace

// --- Case mapping and comparison -----------------------------------------------

AnsiString UpperCase(const AnsiString& s) {
  return Mapped(s, UpperAsciiChar);
}
AnsiString LowerCase(const AnsiString& s) {
  return Mapped(s, AsciiLower);
}
AnsiString AnsiUpperCase(const AnsiString& s) {
  static const TByteMap upper = ByteMap(AnsiUpperChar);
  return Mapped(s, upper);
}
AnsiString AnsiLowerCase(const AnsiString& s) {
  static const TByteMap lower = ByteMap(AnsiLowerChar);
  return Mapped(s, lower);
}

Integer CompareStr(const AnsiString& s1, const AnsiString& s2) {
  return CompareBytes(s1, s2, [](char c) { return c; });
}

Integer CompareText(const AnsiString& s1, const AnsiString& s2) {
  return CompareBytes(s1, s2, UpperAsciiChar);
}

bool SameText(const AnsiString& s1, const AnsiString& s2) {
  return s1.size() == s2.size() && CompareText(s1, s2) == 0;
}

Integer AnsiCompareStr(const AnsiString& s1, const AnsiString& s2) {
  return Collate(0, s1, s2);
}

Integer AnsiCompareText(const AnsiString& s1, const AnsiString& s2) {
  return Collate(NORM_IGNORECASE, s1, s2);
}

bool AnsiSameStr(const AnsiString& s1, const AnsiString& s2) {
  return s1 == s2;
}

// Texts of different lengths never collate equal.
bool AnsiSameText(const AnsiString& s1, const AnsiString& s2) {
  return s1.size() == s2.size() && AnsiCompareText(s1, s2) == 0;
}

Integer AnsiStrComp(const char* s1, const char* s2) {
  return Sign(CompareString(LOCALE_USER_DEFAULT, 0, s1, -1, s2, -1));
}

Integer AnsiStrIComp(const char* s1, const char* s2) {
  return Sign(CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, s1, -1, s2, -1));
}

namespace {
Integer BoundedLength(const char* s, Cardinal maxLength) {
  return static_cast<Integer>(strnlen(s, maxLength));
}
}  // namespace

Integer AnsiStrLComp(const char* s1, const char* s2, Cardinal maxLength) {
  return Sign(CompareString(LOCALE_USER_DEFAULT, 0, s1, BoundedLength(s1, maxLength), s2,
                            BoundedLength(s2, maxLength)));
}

Integer AnsiStrLIComp(const char* s1, const char* s2, Cardinal maxLength) {
  return Sign(CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, s1, BoundedLength(s1, maxLength),
                            s2, BoundedLength(s2, maxLength)));
}

WideString WideUpperCase(const WideString& s) {
  WideString out = s;
  for (char16_t& c : out)
    c = QChar(c).toUpper().unicode();
  return out;
}

WideString WideLowerCase(const WideString& s) {
  WideString out = s;
  for (char16_t& c : out)
    c = QChar(c).toLower().unicode();
  return out;
}

Integer WideCompareStr(const WideString& s1, const WideString& s2) {
  return CollateWide(0, s1, s2);
}

Integer WideCompareText(const WideString& s1, const WideString& s2) {
  return CollateWide(NORM_IGNORECASE, s1, s2);
}

bool WideSameText(const WideString& s1, const WideString& s2) {
  return WideCompareText(s1, s2) == 0;
}

// --- Strings -------------------------------------------------------------------

AnsiString Trim(const AnsiString& s) {
  return TrimLeft(TrimRight(s));
}

AnsiString TrimLeft(const AnsiString& s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i]))
    ++i;
  return s.substr(i);
}

AnsiString TrimRight(const AnsiString& s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1]))
    --n;
  return s.substr(0, n);
}

Integer Pos(const AnsiString& sub, const AnsiString& s) {
  return PosEx(sub, s, 1);
}

// Positions are 1-based and 0 means not found, so the offset is lowered by one for find and its
// answer raised by one. PosEx("a", "banana", 3) searches from index 2, finds index 3 and returns
// 4. An empty sub or an offset outside s gives 0.
Integer PosEx(const AnsiString& sub, const AnsiString& s, Integer offset) {
  if (sub.empty() || offset < 1 || offset > static_cast<Integer>(s.size()))
    return 0;
  const std::size_t found = s.find(sub, static_cast<std::size_t>(offset - 1));
  return found == AnsiString::npos ? 0 : static_cast<Integer>(found) + 1;
}

Integer AnsiPos(const AnsiString& sub, const AnsiString& s) {
  return Pos(sub, s);
}

// An index below 1 is raised to 1 without shortening count, and count is capped at the characters
// left, so a very large count asks for the rest of the text. Copy("hello", 3, 100) takes min(100,
// 5 - 3 + 1) = 3 characters, "llo".
AnsiString Copy(const AnsiString& s, Integer index, Integer count) {
  if (index < 1)
    index = 1;
  const auto size = static_cast<Integer>(s.size());
  if (count <= 0 || index > size)
    return AnsiString();
  return s.substr(static_cast<std::size_t>(index - 1),
                  static_cast<std::size_t>(std::min(count, size - index + 1)));
}

// Unlike Copy, an index below 1 changes nothing here; a count past the end removes the tail.
void Delete(AnsiString& s, Integer index, Integer count) {
  const auto size = static_cast<Integer>(s.size());
  if (index < 1 || index > size || count <= 0)
    return;
  s.erase(static_cast<std::size_t>(index - 1),
          static_cast<std::size_t>(std::min(count, size - index + 1)));
}

void Insert(const AnsiString& source, AnsiString& s, Integer index) {
  index = std::clamp(index, 1, static_cast<Integer>(s.size()) + 1);
  s.insert(static_cast<std::size_t>(index - 1), source);
}

AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern,
                         const AnsiString& newPattern, TReplaceFlags flags) {
  if (oldPattern.empty())
    return s;
  const bool ignoreCase = flags.Contains(rfIgnoreCase);
  // The search runs on upper-cased copies while the output is cut from s. This works because
  // AnsiUpperCase maps byte for byte and so keeps every position the same.
  const AnsiString searchIn = ignoreCase ? AnsiUpperCase(s) : s;
  const AnsiString pattern = ignoreCase ? AnsiUpperCase(oldPattern) : oldPattern;
  AnsiString out;
  std::size_t from = 0;
  while (from <= s.size()) {
    const std::size_t found = searchIn.find(pattern, from);
    if (found == AnsiString::npos)
      break;
    out.append(s, from, found - from);
    out += newPattern;
    // Continues behind the match in the source, so newPattern is not searched: replacing each "a"
    // with "aa" in "aba" gives "aabaa" and ends.
    from = found + pattern.size();
    if (!flags.Contains(rfReplaceAll))
      break;
  }
  out.append(s, std::min(from, s.size()));
  return out;
}

AnsiString StringOfChar(AnsiChar ch, Integer count) {
  return count > 0 ? AnsiString(static_cast<std::size_t>(count), ch) : AnsiString();
}

AnsiString QuotedStr(const AnsiString& s) {
  return AnsiQuotedStr(s, '\'');
}

// Doubles each quote inside the text so that AnsiExtractQuotedStr can tell it from the closing
// one: it's, quoted with ', becomes 'it''s'.
AnsiString AnsiQuotedStr(const AnsiString& s, AnsiChar quote) {
  AnsiString out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote)
      out += c;
  }
  out += quote;
  return out;
}

// Reads one quoted item and moves source behind it, so a caller can go on parsing from there. When
// source is null or does not begin with the quote, it is left alone and the result is empty.
// Without a closing quote the text up to the NUL is returned and source points at that NUL.
AnsiString AnsiExtractQuotedStr(const char*& source, AnsiChar quote) {
  if (!source || *source != quote)
    return AnsiString();
  const char* p = source + 1;
  AnsiString out;
  while (*p) {
    if (*p == quote) {
      if (p[1] != quote) {
        ++p;  // the closing quote
        break;
      }
      ++p;  // a doubled quote stands for one
    }
    out += *p++;
  }
  source = p;
  return out;
}

AnsiString AnsiDequotedStr(const AnsiString& s, AnsiChar quote) {
  if (s.empty() || s[0] != quote)
    return s;
  const char* p = s.c_str();
  return AnsiExtractQuotedStr(p, quote);
}

Integer LastDelimiter(const AnsiString& delimiters, const AnsiString& s) {
  const std::size_t found = s.find_last_of(delimiters);
  return found == AnsiString::npos ? 0 : static_cast<Integer>(found) + 1;
}

bool IsDelimiter(const AnsiString& delimiters, const AnsiString& s, Integer index) {
  if (index < 1 || index > static_cast<Integer>(s.size()))
    return false;
  return delimiters.find(s[static_cast<std::size_t>(index - 1)]) != AnsiString::npos;
}

// Rebuilds the text with one kind of line break. Equal neighbours do not pair up, so "a\n\nb"
// keeps its empty line, while "a\r\nb" has a single break.
AnsiString AdjustLineBreaks(const AnsiString& s, TTextLineBreakStyle style) {
  const char* lineBreak = style == tlbsCRLF ? "\r\n" : "\n";
  AnsiString out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    // CR LF and LF CR are one break each.
    if (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != c)
      ++i;
    out += lineBreak;
  }
  return out;
}

// Breaks after the last character from breakChars once a line grows past maxCol. With maxCol 5,
// "aaa bbb ccc" reaches six characters at index 5, is cut after the blank at index 3, and ends as
// the lines "aaa ", "bbb " and "ccc". Quoted runs offer no break places, and a word with no break
// place before it stays whole even when it is too long.
AnsiString WrapText(const AnsiString& line, const AnsiString& breakStr,
                    const AnsiString& breakChars, Integer maxCol) {
  AnsiString out;
  std::size_t lineStart = 0;
  std::size_t lastBreak = AnsiString::npos;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (!breakStr.empty() && line.compare(i, breakStr.size(), breakStr) == 0) {
      // Copies an existing break as it stands and starts counting anew; i stops on its last
      // character because the loop adds one.
      i += breakStr.size() - 1;
      out.append(line, lineStart, i + 1 - lineStart);
      lineStart = i + 1;
      lastBreak = AnsiString::npos;
      continue;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (breakChars.find(c) != AnsiString::npos) {
      lastBreak = i;
    }
    const bool tooLong = static_cast<Integer>(i + 1 - lineStart) > maxCol;
    if (tooLong && lastBreak != AnsiString::npos && lastBreak + 1 < line.size()) {
      out.append(line, lineStart, lastBreak + 1 - lineStart);
      out += breakStr;
      lineStart = lastBreak + 1;
      lastBreak = AnsiString::npos;
    }
  }
  out.append(line, lineStart);
  return out;
}

AnsiString WrapText(const AnsiString& line, Integer maxCol) {
  return WrapText(line, "\r\n", " -\t", maxCol);
}

// --- Integers ------------------------------------------------------------------

AnsiString IntToStr(Int64 value) {
  return std::to_string(value);
}

AnsiString IntToHex(Integer value, Integer digits) {
  // Casting to Cardinal first keeps a negative number at eight digits: -1 gives FFFFFFFF, not
  // sixteen Fs.
  return HexDigits(static_cast<Cardinal>(value), digits);
}
AnsiString IntToHex(Cardinal value, Integer digits) {
  return HexDigits(value, digits);
}
AnsiString IntToHex(Int64 value, Integer digits) {
  return HexDigits(static_cast<UInt64>(value), digits);
}
AnsiString IntToHex(UInt64 value, Integer digits) {
  return HexDigits(value, digits);
}

Integer HexDigitValue(AnsiChar c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

AnsiString BytesToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  AnsiString text;
  text.reserve(bytes.size() * 2);
  for (char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Takes two digits per byte and stops at the first pair that is not hexadecimal, returning the
// bytes before it. A single digit at the end is ignored, so "4A6" yields the one byte 0x4A.
std::string HexToBytes(const AnsiString& text) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const Integer high = HexDigitValue(text[i]);
    const Integer low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0)
      break;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

bool TryStrToInt(const AnsiString& s, Integer& value) {
  Int64 parsed = 0;
  // Decimal text may run from -2147483648 to 2147483647, while hexadecimal text may use all 32
  // bits, so "$FFFFFFFF" yields -1. On failure value is left alone.
  if (!ParseInteger(s, 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull, parsed))
    return false;
  value = static_cast<Integer>(parsed);
  return true;
}

bool TryStrToInt64(const AnsiString& s, Int64& value) {
  return ParseInteger(s, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull,
                      value);
}

Integer StrToInt(const AnsiString& s) {
  Integer value = 0;
  if (!TryStrToInt(s, value))
    RaiseInvalidInteger(s);
  return value;
}

Integer StrToIntDef(const AnsiString& s, Integer defaultValue) {
  Integer value = 0;
  return TryStrToInt(s, value) ? value : defaultValue;
}

Int64 StrToInt64(const AnsiString& s) {
  Int64 value = 0;
  if (!TryStrToInt64(s, value))
    RaiseInvalidInteger(s);
  return value;
}

Int64 StrToInt64Def(const AnsiString& s, Int64 defaultValue) {
  Int64 value = 0;
  return TryStrToInt64(s, value) ? value : defaultValue;
}

// --- File names ------------------------------------------------------------------

bool IsPathDelimiter(const AnsiString& s, Integer index) {
  return index >= 1 && index <= static_cast<Integer>(s.size()) &&
         IsDelim(s[static_cast<std::size_t>(index - 1)]);
}

AnsiString ExtractFilePath(const AnsiString& fileName) {
  const std::size_t last = LastDelimIndex(fileName);
  return last == AnsiString::npos ? AnsiString() : fileName.substr(0, last + 1);
}

// Drops the separator that ExtractFilePath keeps, except when it is the first character: "/etc"
// gives "/" and not an empty name.
AnsiString ExtractFileDir(const AnsiString& fileName) {
  const std::size_t last = LastDelimIndex(fileName);
  if (last == AnsiString::npos)
    return AnsiString();
  return fileName.substr(0, last == 0 ? 1 : last);
}

AnsiString ExtractFileName(const AnsiString& fileName) {
  const std::size_t last = LastDelimIndex(fileName);
  return last == AnsiString::npos ? fileName : fileName.substr(last + 1);
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
  // Searching for separators together with the dot stops a dot in a folder name from counting: for
  // "a.b/c" the last hit is the slash, so there is no extension.
  const std::size_t dot = fileName.find_last_of(".\\/");
  if (dot == AnsiString::npos || fileName[dot] != '.')
    return AnsiString();
  return fileName.substr(dot);
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
  const std::size_t dot = fileName.find_last_of(".\\/");
  if (dot == AnsiString::npos || fileName[dot] != '.')
    return fileName + extension;
  return fileName.substr(0, dot) + extension;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& s) {
  if (!s.empty() && IsDelim(s.back()))
    return s;
  return s + PathDelim;
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s) {
  // The size test keeps a lone separator, which is the root folder, from becoming an empty name.
  if (s.size() > 1 && IsDelim(s.back()))
    return s.substr(0, s.size() - 1);
  return s;
}

AnsiString ExpandFileName(const AnsiString& fileName) {
  if (fileName.empty())
    return AnsiString();
  AnsiString expanded =
      FromQPath(QDir::cleanPath(QDir::current().absoluteFilePath(ToQPath(fileName))));
  // cleanPath strips a trailing separator, so it is put back for a name that had one and still
  // marks a folder.
  if (IsDelim(fileName.back()))
    expanded = IncludeTrailingPathDelimiter(expanded);
  return expanded;
}

namespace {
std::vector<AnsiString> Folders(const AnsiString& path) {
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsDelim(path[i])) {
      if (i > start)
        parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}
}  // namespace

AnsiString ExtractRelativePath(const AnsiString& baseName, const AnsiString& destName) {
  const AnsiString basePath = ExtractFilePath(baseName);
  const AnsiString destPath = ExtractFilePath(destName);
  const bool baseAbsolute = !basePath.empty() && IsDelim(basePath[0]);
  const bool destAbsolute = !destPath.empty() && IsDelim(destPath[0]);
  if (baseAbsolute != destAbsolute)
    return destName;
  const std::vector<AnsiString> base = Folders(basePath);
  const std::vector<AnsiString> dest = Folders(destPath);
  std::size_t common = 0;
  while (common < base.size() && common < dest.size() && base[common] == dest[common])
    ++common;
  AnsiString out;
  for (std::size_t i = common; i < base.size(); ++i)
    out += AnsiString("..") + PathDelim;
  for (std::size_t i = common; i < dest.size(); ++i)
    out += dest[i] + PathDelim;
  return out + ExtractFileName(destName);
}

// --- Files ------------------------------------------------------------------------

bool FileExists(const AnsiString& fileName) {
  const QFileInfo info(ToQPath(fileName));
  return !fileName.empty() && info.exists() && !info.isDir();
}

bool DirectoryExists(const AnsiString& directory) {
  return !directory.empty() && QFileInfo(ToQPath(directory)).isDir();
}

// Creates missing parents as well, and also answers true when the folder already exists. An empty
// name throws instead of returning false.
bool ForceDirectories(const AnsiString& dir) {
  const AnsiString path = ExcludeTrailingPathDelimiter(dir);
  if (path.empty())
    throw EInOutError("Unable to create directory");
  return QDir().mkpath(ToQPath(path));
}

bool CreateDir(const AnsiString& dir) {
  return !dir.empty() && QDir().mkdir(ToQPath(dir));
}

bool RemoveDir(const AnsiString& dir) {
  return !dir.empty() && QDir().rmdir(ToQPath(dir));
}

bool DeleteFile(const AnsiString& fileName) {
  std::error_code error;
  const fs::path path = NativeOf(fileName);
  // fs::remove would also delete an empty folder, so folders are refused here. symlink_status does
  // not follow links, so a link to a folder is removed as a link and its target stays.
  if (fileName.empty() || fs::is_directory(fs::symlink_status(path, error)))
    return false;
  return fs::remove(path, error);
}

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  std::error_code error;
  const fs::path target = NativeOf(newName);
  // fs::rename replaces an existing file on POSIX systems, so an existing target is refused first;
  // symlink_status also notices a link whose target is gone.
  if (oldName.empty() || newName.empty() || fs::exists(fs::symlink_status(target, error)))
    return false;
  fs::rename(NativeOf(oldName), target, error);
  return !error;
}

bool CopyFile(const AnsiString& existingFileName, const AnsiString& newFileName,
              bool failIfExists) {
  if (!FileExists(existingFileName) || newFileName.empty())
    return false;
  const fs::path source = NativeOf(existingFileName);
  const fs::path target = NativeOf(newFileName);
  std::error_code error;
  const bool existed = fs::exists(target, error);
  if (existed && (failIfExists || fs::is_directory(target, error)))
    return false;
  // copy_file refuses to copy a file onto itself, so the source is never lost.
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  if (error) {
    // Removes a partly written target only if nothing was there before the copy.
    if (!existed)
      fs::remove(target, error);
    return false;
  }
  // The copy takes over the source's modification time; a failure here still counts as a copied
  // file.
  fs::last_write_time(target, fs::last_write_time(source, error), error);
  return true;
}

// A missing file or a folder gives -1. The result is the packed form with its two-second steps;
// the other overload keeps milliseconds.
Integer FileAge(const AnsiString& fileName) {
  const QFileInfo info(ToQPath(fileName));
  if (fileName.empty() || !info.exists() || info.isDir())
    return -1;
  return DosDateOf(info.lastModified());
}

bool FileAge(const AnsiString& fileName, TDateTime& fileDateTime) {
  const QFileInfo info(ToQPath(fileName));
  if (fileName.empty() || !info.exists() || info.isDir())
    return false;
  fileDateTime = ToDateTime(info.lastModified());
  return true;
}

TDateTime FileDateToDateTime(Integer fileDate) {
  const auto packed = static_cast<Cardinal>(fileDate);
  const QDate date(static_cast<int>((packed >> 25) + 1980), static_cast<int>((packed >> 21) & 0xF),
                   static_cast<int>((packed >> 16) & 0x1F));
  const QTime time(static_cast<int>((packed >> 11) & 0x1F), static_cast<int>((packed >> 5) & 0x3F),
                   static_cast<int>((packed & 0x1F) * 2));
  // The bit fields can hold impossible dates, such as month 0 in a packed value of 0, and QDate
  // and QTime mark those as invalid.
  if (!date.isValid() || !time.isValid())
    throw EConvertError("Invalid argument to date encode");
  return ToDateTime(QDateTime(date, time));
}

Integer DateTimeToFileDate(TDateTime dateTime) {
  return DosDateOf(FromDateTime(dateTime));
}

Integer FileGetAttr(const AnsiString& fileName) {
  const QFileInfo info(ToQPath(fileName));
  if (fileName.empty() || !info.exists())
    return -1;
  return AttributesOf(info);
}

// Only faReadOnly has an effect; other bits are ignored. Setting it removes write permission for
// owner, group and others, while clearing it gives it back to the owner alone, so the two are not
// exact opposites. Returns 0 or a system error code.
Integer FileSetAttr(const AnsiString& fileName, Integer attr) {
  const fs::path path = NativeOf(fileName);
  std::error_code error;
  if (fileName.empty() || !fs::exists(path, error))
    return ENOENT;
  constexpr auto kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (attr & faReadOnly)
    fs::permissions(path, kWrite, fs::perm_options::remove, error);
  else
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
  return error ? error.value() : 0;
}

// Lists the folder once, keeps the entries that match the mask, and reports the first that passes
// the attribute filter. Returns 0 on success, kPathNotFound for a missing folder and kFileNotFound
// when nothing fits. A search still open in f is released first, and f is closed again when
// nothing is found.
Integer FindFirst(const AnsiString& path, Integer attr, TSearchRec& f) {
  FindClose(f);
  const AnsiString folder = ExtractFilePath(path);
  const AnsiString mask = ExtractFileName(path);
  const QDir dir(folder.empty() ? QString(".") : ToQPath(folder));
  if (!dir.exists())
    return kPathNotFound;
  auto state = std::make_shared<TFindState>();
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& info : entries)
    if (MatchesMask(mask, FromQString(info.fileName())))
      state->entries.push_back(info);
  // attr adds kinds of entries to the plain files: with 0, hidden entries and folders are skipped;
  // with faDirectory, folders come too. Read-only and archive entries are outside this mask and
  // are not filtered by those bits.
  f.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  f.FindHandle = std::move(state);
  if (FindMatching(f) == 0)
    return 0;
  FindClose(f);
  return kFileNotFound;
}

Integer FindNext(TSearchRec& f) {
  if (!f.FindHandle)
    return kNoMoreFiles;
  return FindMatching(f);
}

void FindClose(TSearchRec& f) {
  f.FindHandle.reset();
}

AnsiString GetCurrentDir() {
  return FromQPath(QDir::currentPath());
}

bool SetCurrentDir(const AnsiString& dir) {
  return !dir.empty() && QDir::setCurrent(ToQPath(dir));
}

// --- System ------------------------------------------------------------------------

namespace {
// The kernel ends each argument with a NUL, so reading up to NUL keeps blanks and empty arguments
// intact. An unreadable file gives an empty list.
std::vector<std::string> CommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0'))
    args.push_back(arg);
  return args;
}
}  // namespace

AnsiString ParamStr(Integer index) {
  if (index == 0) {
    std::error_code error;
    // Argument 0 is resolved from the link to the running program, not from the command line,
    // where the caller may have put another name.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? AnsiString() : FromNativePath(exe.string());
  }
  const std::vector<std::string> args = CommandLine();
  if (index < 0 || index >= static_cast<Integer>(args.size()))
    return AnsiString();
  return FromNativePath(args[static_cast<std::size_t>(index)]);
}

Integer ParamCount() {
  // The program name is not counted; max keeps the answer at 0 if the command line could not be
  // read.
  return std::max(0, static_cast<Integer>(CommandLine().size()) - 1);
}

AnsiString GetEnvironmentVariable(const AnsiString& name) {
  const char* value = std::getenv(AnsiToUtf8(name).c_str());
  return value ? Utf8ToAnsi(value) : AnsiString();
}

Cardinal GetTickCount() {
  // The steady clock does not jump when the system time is set. The cast wraps the count after
  // 2^32 ms, about 49.7 days, so subtract two readings as Cardinal instead of comparing them.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<Cardinal>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Sleep(Cardinal milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Computes number * numerator / denominator in 64 bits, rounding halves away from zero: MulDiv(7,
// 3, 2) has p = 21 and d = 2, so (21 + 1) / 2 = 11, and MulDiv(-7, 3, 2) gives -11. A zero
// denominator or a result outside Integer returns -1, which cannot be told from a true -1.
Integer MulDiv(Integer number, Integer numerator, Integer denominator) {
  if (denominator == 0)
    return -1;
  const Int64 product = static_cast<Int64>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const UInt64 p = product < 0 ? static_cast<UInt64>(-product) : static_cast<UInt64>(product);
  const UInt64 d = denominator < 0 ? static_cast<UInt64>(-static_cast<Int64>(denominator))
                                   : static_cast<UInt64>(denominator);
  const UInt64 rounded = (p + d / 2) / d;
  if (rounded > (negative ? 0x80000000ull : 0x7FFFFFFFull))
    return -1;
  return static_cast<Integer>(negative ? -static_cast<Int64>(rounded)
                                       : static_cast<Int64>(rounded));
}

Integer CreateGUID(TGUID& guid) {
  const QUuid uuid = QUuid::createUuid();
  guid.D1 = uuid.data1;
  guid.D2 = uuid.data2;
  guid.D3 = uuid.data3;
  std::copy(std::begin(uuid.data4), std::end(uuid.data4), std::begin(guid.D4));
  return 0;
}

AnsiString GUIDToString(const TGUID& g) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1,
                g.D2, g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buffer;
}

TGUID StringToGUID(const AnsiString& s) {
  // Qt accepts other spellings too, so the exact form is checked here.
  static constexpr char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  bool valid = s.size() == sizeof kShape - 1;
  // An X in kShape accepts a hexadecimal digit of either case; the other positions must match
  // exactly, so the braces and hyphens are required.
  for (std::size_t i = 0; valid && i < s.size(); ++i)
    valid =
        kShape[i] == 'X' ? std::isxdigit(static_cast<unsigned char>(s[i])) != 0 : s[i] == kShape[i];
  if (!valid)
    throw EConvertError("'" + s + "' is not a valid GUID value");
  const QUuid uuid(QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())));
  TGUID g;
  g.D1 = uuid.data1;
  g.D2 = uuid.data2;
  g.D3 = uuid.data3;
  std::copy(std::begin(uuid.data4), std::end(uuid.data4), std::begin(g.D4));
  return g;
}

bool IsEqualGUID(const TGUID& a, const TGUID& b) {
  return a == b;
}
