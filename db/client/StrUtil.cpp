/*
 * Tests, trims, searches and rewrites strings, converts GUID and date texts, matches LIKE
 * patterns, filters string lists and decides whether an SQL name needs double quotes. Text
 * positions given to and returned by the search routines are 1-based with 0 for not found, while
 * the internal helpers use 0-based offsets. Letter case is folded either for ASCII alone or by the
 * locale, depending on the routine or a flag. Date parsing changes the process-wide FormatSettings
 * for a short time behind a guard that restores them. The quoting test looks names up in a sorted
 * word list, built once at first use, through the same binary search that serves other string
 * lists.
 */
#include "db/client/StrUtil.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"

namespace {

// Control characters count as blanks too. The cast matters where char is signed: without it, bytes
// from 128 up would be negative and pass as blanks.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

bool IsAsciiLower(char c) {
  return c >= 'a' && c <= 'z';
}

bool IsAsciiUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

// Only a to z change; bytes above 127 stay as they are, whatever the locale.
char AsciiUpper(char c) {
  return IsAsciiLower(c) ? static_cast<char>(c - 32) : c;
}

char AsciiLower(char c) {
  return IsAsciiUpper(c) ? static_cast<char>(c + 32) : c;
}

// The prefixes in use are four characters long, so the minimum of five asks for at least one
// character after them: "old_x" passes and "OLD_" alone does not. Only the name is folded, so
// prefix must be given in upper case.
bool HasPrefixIgnoringCase(const AnsiString& name, const char* prefix) {
  if (name.size() < 5)
    return false;
  for (std::size_t i = 0; prefix[i]; ++i)
    if (AsciiUpper(name[i]) != prefix[i])
      return false;
  return true;
}

bool InChars(char c, const AnsiString& chars) {
  return chars.find(c) != AnsiString::npos;
}

}  // namespace

// --- Text tests and edits ----------------------------------------------------

bool IsNumericText(const AnsiString& s) {
  // Checks which characters occur, not whether they form a number: any run of leading signs
  // passes, and so does more than one dot. At least one character must follow the signs. The dot
  // is fixed, whatever the locale's separator.
  std::size_t i = 0;
  while (i < s.size() && (s[i] == '+' || s[i] == '-'))
    ++i;
  if (i == s.size())
    return false;
  for (; i < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || s[i] == '.'))
      return false;
  return true;
}

bool HasOnlyBlanks(const AnsiString& s) {
  // An empty text counts as blank.
  return std::all_of(s.begin(), s.end(), IsBlank);
}

bool IsEmptyAfterTrim(const AnsiString& s) {
  // Gives the same answer as HasOnlyBlanks but looks from the end, so it stops early when the last
  // character is not a blank.
  return std::all_of(s.rbegin(), s.rend(), IsBlank);
}

AnsiString TrimBlanks(const AnsiString& s) {
  return Trim(s);
}

void TrimInPlace(AnsiString& s) {
  s = Trim(s);
}

void TrimRightInPlace(AnsiString& s) {
  while (!s.empty() && IsBlank(s.back()))
    s.pop_back();
}

AnsiString TrimWhitespace(const AnsiString& s) {
  // Strips these four characters only, so other control characters at the ends stay, unlike in
  // TrimRightInPlace, which drops everything up to code 32.
  static const AnsiString kWhite = "\t\n\r ";
  const std::size_t first = s.find_first_not_of(kWhite);
  if (first == AnsiString::npos)
    return "";
  return s.substr(first, s.find_last_not_of(kWhite) - first + 1);
}

// Gives the 1-based positions of the first and last character that is not blank: 3 and 4 for "  ab
// ". A text of blanks alone gives first = length + 1 and last = 0, so last below first tells that
// nothing is left.
void BlankBounds(const AnsiString& s, Integer& first, Integer& last) {
  const Integer length = static_cast<Integer>(s.size());
  first = 1;
  while (first <= length && IsBlank(s[first - 1]))
    ++first;
  last = length;
  while (last >= 1 && IsBlank(s[last - 1]))
    --last;
}

AnsiString AsciiUpperCase(const AnsiString& s) {
  return UpperCase(s);
}

void AsciiUpperCaseRange(AnsiString& s, Integer from, Integer to) {
  const Integer length = static_cast<Integer>(s.size());
  // A to of 0 means up to the end, and one beyond the end is cut back to it. A negative to changes
  // nothing, because the loop does not start.
  if (to == 0 || to > length)
    to = length;
  for (Integer i = std::max(from, 1); i <= to; ++i)
    s[i - 1] = AsciiUpper(s[i - 1]);
}

void AsciiLowerCaseInPlace(AnsiString& s) {
  for (char& c : s)
    c = AsciiLower(c);
}

void UpperCaseInPlace(AnsiString& s) {
  // Folds by the locale, so accented letters can change as well, unlike in AsciiUpperCaseRange.
  s = AnsiUpperCase(s);
}

void WideUpperCaseInPlace(WideString& s) {
  s = WideUpperCase(s);
}

// Without case sensitivity, two bytes match when they are equal or exactly 32 apart, the distance
// between 'A' (65) and 'a' (97). Texts of different length do not match in either mode.
bool StringsMatch(const AnsiString& s1, const AnsiString& s2, bool caseSensitive) {
  if (caseSensitive || s1.size() != s2.size())
    return s1 == s2;
  for (std::size_t i = 0; i < s1.size(); ++i) {
    const int a = static_cast<unsigned char>(s1[i]);
    const int b = static_cast<unsigned char>(s2[i]);
    if (a != b && std::abs(a - b) != 32)
      return false;
  }
  return true;
}

bool SameStrings(bool ignoreCase, const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size())
    return false;
  // An exact comparison needs no locale; only the case-blind one goes through the user's locale
  // settings.
  if (!ignoreCase)
    return a == b;
  return CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                       static_cast<Integer>(a.size()), b.data(),
                       static_cast<Integer>(b.size())) == CSTR_EQUAL;
}

bool HasPrefix(const AnsiString& prefix, const AnsiString& s) {
  // The prefix is the first argument. An empty prefix fits every text.
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool WideHasPrefix(const WideString& prefix, const WideString& s) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithOldPrefix(const AnsiString& name) {
  return HasPrefixIgnoringCase(name, "OLD_");
}

bool StartsWithNewPrefix(const AnsiString& name) {
  return HasPrefixIgnoringCase(name, "NEW_");
}

bool StartsWithMasterPrefix(const AnsiString& name) {
  return HasPrefixIgnoringCase(name, "MAS_");
}

AnsiString RepeatChar(AnsiChar ch, Integer count) {
  return count > 0 ? AnsiString(static_cast<std::size_t>(count), ch) : AnsiString();
}

AnsiString ChooseText(bool condition, const AnsiString& a, const AnsiString& b) {
  return condition ? a : b;
}

// high is the index of the last item, not the number of items; an empty array is passed as -1.
bool IsInStringArray(const AnsiString& s, const AnsiString* items, Integer high) {
  for (Integer i = 0; i <= high; ++i)
    if (items[i] == s)
      return true;
  return false;
}

AnsiString ValueAfterEqualSign(const AnsiString& s) {
  // Cuts at the first '=', so "a=b=c" gives "b=c". A text without '=' has no value and gives an
  // empty result.
  const std::size_t eq = s.find('=');
  return eq == AnsiString::npos ? AnsiString() : s.substr(eq + 1);
}

void SplitNameValue(const AnsiString& s, AnsiString& name, AnsiString& value) {
  const std::size_t eq = s.find('=');
  // Without '=' the whole text becomes the name. Since name is written before value is read from
  // s, s must not be the same string as name.
  name = s.substr(0, eq);
  value = eq == AnsiString::npos ? AnsiString() : s.substr(eq + 1);
}

// Takes off one pair of equal quotes, single or double, together with the blanks outside them.
// When there is no such pair the text comes back unchanged, blanks included. Doubled quotes inside
// are not reduced.
AnsiString RemoveEnclosingQuotes(const AnsiString& s) {
  Integer first = 0;
  Integer last = 0;
  BlankBounds(s, first, last);
  // Fewer than two characters between the blanks cannot hold a pair of quotes; this also covers an
  // empty text, where last - first is -1.
  if (last - first < 1)
    return s;
  const char quote = s[first - 1];
  if ((quote != '"' && quote != '\'') || s[last - 1] != quote)
    return s;
  // first is 1-based, so as a 0-based offset it already points behind the opening quote. For the
  // text "ab" with its quotes, first is 1 and last is 4, which copies 2 characters from offset 1.
  return s.substr(first, last - first - 1);
}

Integer PCharLength(const char* text) {
  return text ? static_cast<Integer>(std::char_traits<char>::length(text)) : 0;
}

WideString Utf8TextToWide(const std::string& text) {
  return Utf8Decode(text);
}

WideString VariantUtf8ToWide(const Variant& v) {
  return Utf8Decode(VarToStr(v));
}

// --- Search and replace ------------------------------------------------------------

Integer FirstCharPos(AnsiChar ch, const AnsiString& s) {
  return CharPosFrom(ch, s, 1);
}

Integer CharPosFrom(AnsiChar ch, const AnsiString& s, Integer from) {
  // A start below 1 is taken as 1, and a start beyond the text finds nothing.
  if (from < 1)
    from = 1;
  if (from > static_cast<Integer>(s.size()))
    return 0;
  const std::size_t p = s.find(ch, static_cast<std::size_t>(from - 1));
  return p == AnsiString::npos ? 0 : static_cast<Integer>(p) + 1;
}

Integer PosFrom(const AnsiString& sub, const AnsiString& s, Integer from) {
  return PosEx(sub, s, std::max(from, 1));
}

Integer FirstOfCharsPos(const AnsiString& chars, const AnsiString& s) {
  const std::size_t p = chars.empty() ? AnsiString::npos : s.find_first_of(chars);
  return p == AnsiString::npos ? 0 : static_cast<Integer>(p) + 1;
}

// An occurrence counts as a word when each neighbour is the edge of the text or one of the
// characters in before or after. Looking for "id" in "grid, id" with a blank and a comma in both
// sets skips the hit inside "grid", which follows an "r", and returns 7.
Integer WholeWordPos(const AnsiString& word, const AnsiString& text, const AnsiString& before,
                     bool localeCase, const AnsiString& after) {
  if (word.empty())
    return 0;
  const AnsiString w = localeCase ? AnsiUpperCase(word) : UpperCase(word);
  // The hit's place in the folded text is returned as a place in the original, which relies on
  // folding keeping the length. The neighbours are read from the folded text too, so a lower-case
  // ASCII letter in before or after matches nothing.
  const AnsiString t = localeCase ? AnsiUpperCase(text) : UpperCase(text);
  for (std::size_t p = t.find(w); p != AnsiString::npos; p = t.find(w, p + 1)) {
    const std::size_t end = p + w.size();
    const bool startOk = p == 0 || InChars(t[p - 1], before);
    const bool endOk = end == t.size() || InChars(t[end], after);
    if (startOk && endOk)
      return static_cast<Integer>(p) + 1;
  }
  return 0;
}

AnsiString CopyRange(const AnsiString& s, Integer from, Integer count) {
  // A start below 1 gives an empty text and is not moved to 1, unlike in CharPosFrom. A count that
  // runs past the end is cut off by substr.
  if (from < 1 || from > static_cast<Integer>(s.size()) || count <= 0)
    return "";
  return s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

void CopyRangeTo(const AnsiString& s, AnsiString& dest, Integer index, Integer count) {
  dest = CopyRange(s, index, count);
}

AnsiString NthWord(Integer n, const AnsiString& s, const AnsiString& delimiters) {
  Integer word = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    // A run of delimiters separates only once, so words are never empty: in "a,,b" split at
    // commas, word 2 is "b". A number below 1 or beyond the last word gives an empty text.
    while (i < s.size() && InChars(s[i], delimiters))
      ++i;
    if (i == s.size())
      break;
    std::size_t end = i;
    while (end < s.size() && !InChars(s[end], delimiters))
      ++end;
    if (++word == n)
      return s.substr(i, end - i);
    i = end;
  }
  return "";
}

Integer CountDelimitedWords(const AnsiString& s, const AnsiString& delimiters) {
  Integer count = 0;
  bool inWord = false;
  for (char c : s) {
    const bool delimiter = InChars(c, delimiters);
    // A word is counted at its first character, when the one before was a delimiter or the text
    // has just begun. This agrees with NthWord: "a,,b" has 2 words.
    if (!delimiter && !inWord)
      ++count;
    inWord = !delimiter;
  }
  return count;
}

namespace {

// Replaces every occurrence of oldText that lies wholly within positions
// from..to; upper holds the text to search (the text itself or its upper
// case).
AnsiString ReplaceOccurrences(const AnsiString& s, const AnsiString& upper,
                              const AnsiString& oldUpper, const AnsiString& newText,
                              std::size_t from, std::size_t to) {
  // An empty search text would match at every place without moving on, so it returns the text
  // unchanged.
  if (oldUpper.empty())
    return s;
  AnsiString result;
  result.reserve(s.size());
  std::size_t copied = 0;
  // Matches are found in upper but cut out of s, so both must have the same length and everything
  // not replaced keeps its own case. The range is 0-based with to excluded. Each search goes on
  // behind the last match in the source, so the inserted text is never searched again.
  for (std::size_t p = upper.find(oldUpper, from);
       p != AnsiString::npos && p + oldUpper.size() <= to; p = upper.find(oldUpper, copied)) {
    result.append(s, copied, p - copied);
    result += newText;
    copied = p + oldUpper.size();
  }
  result.append(s, copied, AnsiString::npos);
  return result;
}

}  // namespace

AnsiString ReplaceAllText(const AnsiString& s, const AnsiString& oldText,
                          const AnsiString& newText) {
  return ReplaceOccurrences(s, s, oldText, newText, 0, s.size());
}

AnsiString ReplaceAllIgnoringCase(const AnsiString& s, const AnsiString& oldText,
                                  const AnsiString& newText, bool localeCase) {
  if (localeCase)
    return ReplaceOccurrences(s, AnsiUpperCase(s), AnsiUpperCase(oldText), newText, 0, s.size());
  // Both texts must be folded by the same routine, or letters beyond ASCII would no longer meet.
  return ReplaceOccurrences(s, UpperCase(s), UpperCase(oldText), newText, 0, s.size());
}

// Note the order of the last two arguments: to comes before from. Both are 1-based and inclusive:
// replacing "a" by "b" in "aaaa" with to = 3 and from = 2 gives "abba". A match that reaches
// beyond to is left alone.
AnsiString ReplaceInRange(const AnsiString& s, const AnsiString& oldText, const AnsiString& newText,
                          Integer to, Integer from) {
  if (from < 1)
    from = 1;
  const Integer length = static_cast<Integer>(s.size());
  if (to > length)
    to = length;
  if (from > to)
    return s;
  return ReplaceOccurrences(s, s, oldText, newText, static_cast<std::size_t>(from - 1),
                            static_cast<std::size_t>(to));
}

// --- GUIDs -------------------------------------------------------------------------------

bool GuidsEqual(const TGUID& a, const TGUID& b) {
  return IsEqualGUID(a, b);
}

AnsiString GuidToText(const TGUID& guid) {
  return GUIDToString(guid);
}

void WriteGuidChars(const TGUID& guid, char* buffer) {
  const AnsiString text = GUIDToString(guid);
  // Copies the characters of the GUID text without a closing zero, so the buffer must have room
  // for all of them and the caller must know the length.
  std::copy(text.begin(), text.end(), buffer);
}

TGUID TextToGuid(const AnsiString& text) {
  return StringToGUID(text);
}

Integer CompareTextWithGuid(const AnsiString& text, const TGUID& guid) {
  // The comparison is case-sensitive and against the form GUIDToString writes, so the same GUID
  // spelled in other letter case counts as different.
  return CompareStr(text, GUIDToString(guid));
}

// --- Dates -------------------------------------------------------------------------------

namespace {

// Puts the process-wide date and time settings back when it goes out of
// scope, whichever way the parse ends.
class TDateSettingsGuard {
 public:
  TDateSettingsGuard()
      : FDateSeparator(FormatSettings.DateSeparator),
        FShortDateFormat(FormatSettings.ShortDateFormat),
        FTimeSeparator(FormatSettings.TimeSeparator),
        FShortTimeFormat(FormatSettings.ShortTimeFormat),
        FLongTimeFormat(FormatSettings.LongTimeFormat) {}
  ~TDateSettingsGuard() {
    FormatSettings.DateSeparator = FDateSeparator;
    FormatSettings.ShortDateFormat = FShortDateFormat;
    FormatSettings.TimeSeparator = FTimeSeparator;
    FormatSettings.ShortTimeFormat = FShortTimeFormat;
    FormatSettings.LongTimeFormat = FLongTimeFormat;
  }
  // A copy would restore the settings a second time at the end of its own life, so copying is
  // ruled out.
  TDateSettingsGuard(const TDateSettingsGuard&) = delete;
  TDateSettingsGuard& operator=(const TDateSettingsGuard&) = delete;

 private:
  char FDateSeparator;
  AnsiString FShortDateFormat;
  char FTimeSeparator;
  AnsiString FShortTimeFormat;
  AnsiString FLongTimeFormat;
};

void UseDateFormat(char separator, const char* shortDateFormat) {
  FormatSettings.DateSeparator = separator;
  FormatSettings.ShortDateFormat = shortDateFormat;
}

}  // namespace

AnsiString NormalizeDateTimeText(const AnsiString& s, TDateTimeTextKind kind) {
  // A blank text is handed back before any parsing, so an empty entry stays empty.
  if (HasOnlyBlanks(s))
    return s;
  AnsiString text = s;
  TDateTime value = 0;
  {
    // The settings in force outside this block are the ones the final conversion must use, so the
    // guard's scope ends before the second switch. The early return inside the block restores them
    // as well.
    TDateSettingsGuard guard;
    if (kind != dtkTime) {
      // The separator decides the order of day, month and year: '.' means day first and '/' means
      // month first. A '.' is looked for first, so it wins when both occur.
      if (text.find('.') != AnsiString::npos) {
        UseDateFormat('.', "dd.mm.yyyy");
      } else if (text.find('/') != AnsiString::npos) {
        UseDateFormat('/', "mm/dd/yyyy");
      } else if (text.find('-') == AnsiString::npos) {
        // A text with none of the three separators is not parsed as a date but returned in upper
        // case, so "now" becomes "NOW".
        return UpperCase(text);
      } else {
        // The separator must be set before the call, because MonthNameToNumber writes it in place
        // of each '-'. "15-MAR-2024" becomes "15.03.2024" and is read day first.
        UseDateFormat('.', "dd.mm.yyyy");
        if (!MonthNameToNumber(text)) {
          // Without a month name the order is taken as year, month, day: "2024-03-15" is parsed as
          // "2024/03/15".
          std::replace(text.begin(), text.end(), '-', '/');
          UseDateFormat('/', "yyyy/mm/dd");
        }
      }
    }
    FormatSettings.TimeSeparator = ':';
    FormatSettings.LongTimeFormat = "h:m:s";
    switch (kind) {
      case dtkDateTime:
        value = StrToDateTime(text);
        break;
      case dtkDate:
        value = StrToDate(text);
        break;
      case dtkTime:
        value = StrToTime(text);
        break;
    }
  }
  // The guard is gone here, so the value is written in the formats that were in force before the
  // call.
  switch (kind) {
    case dtkDate:
      return DateToStr(value);
    case dtkTime:
      return TimeToStr(value);
    default:
      return DateTimeToStr(value);
  }
}

// Looks for upper-case names only and replaces one of them, trying the months in calendar order
// rather than in text order. Each '-' then turns into the current date separator. When no name is
// found the text stays as it was.
bool MonthNameToNumber(AnsiString& s) {
  static constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  bool found = false;
  for (Integer m = 0; m < 12 && !found; ++m) {
    const std::size_t p = s.find(kMonths[m]);
    if (p == AnsiString::npos)
      continue;
    // Two digits and a closing zero: March has m = 2, so 3 / 10 and 3 % 10 give "03"; December
    // gives "12".
    const char number[3] = {static_cast<char>('0' + (m + 1) / 10),
                            static_cast<char>('0' + (m + 1) % 10), 0};
    s.replace(p, 3, number);
    found = true;
  }
  if (found)
    std::replace(s.begin(), s.end(), '-', FormatSettings.DateSeparator);
  return found;
}

TDateTime StrToDateTimeWithFormat(const AnsiString& text, const AnsiString& format) {
  TDateSettingsGuard guard;
  // Only the date format is replaced; the date separator and the time settings stay as they are,
  // so the text has to use those.
  FormatSettings.ShortDateFormat = format;
  return StrToDateTime(text);
}

// --- LIKE ----------------------------------------------------------------------------------

bool MatchesLikePattern(const AnsiString& s, const AnsiString& pattern) {
  return LikePatternMatch(s, pattern, '%', '_');
}

bool WideMatchesLikePattern(const WideString& s, const WideString& pattern) {
  // Both texts go through the 8-bit code page first, so the match runs on bytes and '_' stands for
  // one byte.
  return MatchesLikePattern(WideToAnsi(s), WideToAnsi(pattern));
}

namespace {

// A segment up to this long is searched for directly: its cost per text
// character stays bounded, and a Boyer-Moore search would first build its
// tables at every call.
constexpr std::size_t kShortSegment = 16;

// Where `segment` (fixed length, with oneChar matching any character) first
// occurs in text at or after `from`; npos when nowhere. A longer segment
// without wildcards is found with a Boyer-Moore search, linear in the text.
std::size_t FindSegment(std::string_view text, std::size_t from, std::string_view segment,
                        AnsiChar oneChar) {
  // The caller must keep from within the text, since the unsigned subtraction would wrap
  // otherwise. LikePatternMatch does so by moving its position only to the end of a match found in
  // the same text.
  if (segment.size() > text.size() - from)
    return std::string_view::npos;
  if (segment.find(oneChar) == std::string_view::npos) {
    if (segment.size() <= kShortSegment)
      return text.find(segment, from);
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                   std::boyer_moore_searcher(segment.begin(), segment.end()));
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
  }
  auto same = [oneChar](char p, char c) { return p == oneChar || p == c; };
  // std::search hands the text's character to the comparison first and the segment's second; the
  // inner lambda turns them round, because only the segment may hold the wildcard.
  const auto found =
      std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), segment.begin(),
                  segment.end(), [&](char c, char p) { return same(p, c); });
  return found == text.end() ? std::string_view::npos
                             : static_cast<std::size_t>(found - text.begin());
}

bool SegmentAt(std::string_view text, std::size_t at, std::string_view segment, AnsiChar oneChar) {
  // The length is checked first so that the loop never reads beyond the text.
  if (at + segment.size() > text.size())
    return false;
  for (std::size_t i = 0; i < segment.size(); ++i)
    if (segment[i] != oneChar && segment[i] != text[at + i])
      return false;
  return true;
}

}  // namespace

// The pattern is a row of fixed-length segments between any-runs: the first
// must stand at the start of the text (unless the pattern opens with an
// any-run), the last at its end (unless the pattern closes with one), and
// the ones between are taken where they first occur, left to right. Each
// search goes forward only, so a match costs about one pass over the text.
bool LikePatternMatch(const AnsiString& s, const AnsiString& pattern, AnsiChar anyRun,
                      AnsiChar oneChar) {
  const std::string_view text(s);
  const std::string_view whole(pattern);
  const std::size_t firstRun = whole.find(anyRun);
  // Without an any-run the pattern has a fixed length, so the text must have exactly that length.
  if (firstRun == std::string_view::npos)
    return text.size() == whole.size() && SegmentAt(text, 0, whole, oneChar);
  const std::size_t lastRun = whole.rfind(anyRun);
  const std::string_view first = whole.substr(0, firstRun);
  const std::string_view last = whole.substr(lastRun + 1);
  // The sum of the lengths keeps the two ends from sharing characters: "ab%ba" needs at least four
  // characters, so "aba" does not match.
  if (first.size() + last.size() > text.size() || !SegmentAt(text, 0, first, oneChar) ||
      !SegmentAt(text, text.size() - last.size(), last, oneChar))
    return false;
  std::size_t position = first.size();
  // The part kept for the last segment is cut off, so the segments between cannot use it. For the
  // pattern "a%bc%c" the text "abcc" leaves "abc" and matches, while "abc" leaves "ab", where "bc"
  // is not found.
  const std::string_view inner = text.substr(0, text.size() - last.size());
  for (std::size_t start = firstRun + 1; start < lastRun;) {
    const std::size_t run = whole.find(anyRun, start);
    const std::string_view segment = whole.substr(start, run - start);
    start = run + 1;
    // Two any-runs side by side enclose an empty segment, which demands nothing.
    if (segment.empty())
      continue;
    const std::size_t found = FindSegment(inner, position, segment, oneChar);
    if (found == std::string_view::npos)
      return false;
    // Taking the earliest place is enough: it leaves the most text for the segments that follow,
    // so no earlier choice has to be revised.
    position = found + segment.size();
  }
  return true;
}

AnsiString NormalizeLikePattern(const AnsiString& pattern) {
  if (pattern.size() <= 1)
    return pattern;
  AnsiString result;
  bool afterStar = false;
  for (char c : pattern) {
    // Behind a '*' every further '*' and '?' is dropped until another character comes: "a**?b"
    // becomes "a*b". A '?' in front of the '*' is kept.
    if (afterStar && (c == '*' || c == '?'))
      continue;
    result += c;
    afterStar = c == '*';
  }
  return result;
}

// --- String lists ------------------------------------------------------------------------

bool AreAllLinesBlank(TStrings* list) {
  // An empty list counts as blank, and so does one whose lines hold only blanks.
  for (Integer i = 0; i < list->Count(); ++i)
    if (!Trim(list->Strings(i)).empty())
      return false;
  return true;
}

void DeleteEmptyLines(TStrings* list) {
  // Runs backwards because a deletion moves the later lines down by one. Lines that hold only
  // blanks stay.
  for (Integer i = list->Count() - 1; i >= 0; --i)
    if (list->Strings(i).empty())
      list->Delete(i);
}

namespace {

Integer CompareByListRule(const TStringList* list, const AnsiString& a, const AnsiString& b,
                          bool useLocale) {
  if (useLocale) {
    const Cardinal flags = list->CaseSensitive() ? 0 : NORM_IGNORECASE;
    // CompareString returns 1, 2 or 3, so taking off CSTR_EQUAL, which is 2, gives the usual -1, 0
    // or 1.
    return CompareString(LOCALE_USER_DEFAULT, flags, a.data(), static_cast<Integer>(a.size()),
                         b.data(), static_cast<Integer>(b.size())) -
           CSTR_EQUAL;
  }
  return list->CaseSensitive() ? CompareStr(a, b) : CompareText(a, b);
}

}  // namespace

Integer CompareListItems(const TStringList* list, Integer index1, Integer index2) {
  return CompareByListRule(list, list->Strings(index1), list->Strings(index2), false);
}

// Binary search between two list positions, both included. The items there must already be sorted
// by the rule that useLocale selects, or the search can miss an item that is present. When nothing
// is found, index is the place in the range where the key would be inserted.
bool FindInSortedRange(const TStringList* list, const AnsiString& key, Integer lo, Integer hi,
                       bool useLocale, Integer& index) {
  bool found = false;
  hi = std::min(hi, list->Count() - 1);
  while (lo <= hi) {
    const Integer middle = (lo + hi) / 2;
    const Integer c = CompareByListRule(list, list->Strings(middle), key, useLocale);
    if (c < 0) {
      lo = middle + 1;
    } else {
      hi = middle - 1;
      if (c == 0) {
        found = true;
        // When duplicates are accepted, the search goes on to the left and ends at the first of
        // the equal items. Otherwise one hit is enough: lo = middle lies above hi, which ends the
        // loop with index at the hit.
        if (list->Duplicates() != dupAccept)
          lo = middle;
      }
    }
  }
  index = lo;
  return found;
}

void ListDifference(TStrings* source, const TStringList* exclude, TStrings* dest) {
  // dest is emptied before source is read, so the two must not be the same list.
  dest->Clear();
  for (Integer i = 0; i < source->Count(); ++i) {
    const AnsiString item = source->Strings(i);
    Integer at = 0;
    // A sorted list can use its binary search; an unsorted one has to be read through from the
    // start.
    const bool excluded = exclude->Sorted() ? exclude->Find(item, at) : exclude->IndexOf(item) >= 0;
    if (!excluded)
      dest->AddObject(item, source->Objects(i));
  }
}

// --- SQL identifiers -----------------------------------------------------------------------

namespace {

// The words that must be quoted to be used as names: function names,
// reserved words and type names, sorted without regard to ASCII case, with
// the first and last position of the words of every two-letter start.
class TReservedWords {
 public:
  TReservedWords() {
    static constexpr const char* kFunctions[] = {"AVG", "CAST", "COUNT", "GEN_ID", "MAX",
                                                 "MIN", "SUM",  "UPPER", "IIF",    "SUBSTRING"};
    static constexpr const char* kReserved[] = {
        "ACTIVE",
        "ADD",
        "AFTER",
        "ALL",
        "ALTER",
        "AND",
        "ANY",
        "AS",
        "ASC",
        "ASCENDING",
        "AT",
        "AUTO",
        "AUTODDL",
        "BASED",
        "BASENAME",
        "BASE_NAME",
        "BEFORE",
        "BEGIN",
        "BETWEEN",
        "BLOBEDIT",
        "BUFFER",
        "BY",
        "CACHE",
        "CASE",
        "CHARACTER_LENGTH",
        "CHAR_LENGTH",
        "CHECK",
        "CHECK_POINT_LEN",
        "CHECK_POINT_LENGTH",
        "CLOSE",
        "COLLATE",
        "COLLATION",
        "COLUMN",
        "COMMIT",
        "COMMITED",
        "COMPILETIME",
        "COMPUTED",
        "CONDITIONAL",
        "CONNECT",
        "CONSTRAINT",
        "CONTAINING",
        "CONTINUE",
        "CREATE",
        "CROSS",
        "CURRENT",
        "CURRENT_CONNECTION",
        "CURRENT_DATE",
        "CURRENT_ROLE",
        "CURRENT_TIME",
        "CURRENT_TIMESTAMP",
        "CURRENT_TRANSACTION",
        "CURRENT_USER",
        "CURSOR",
        "DATABASE",
        "DAY",
        "DB_KEY",
        "DEBUG",
        "DEC",
        "DECLARE",
        "DEFAULT",
        "DELETE",
        "DELETING",
        "DESC",
        "DESCENDING",
        "DESCRIBE",
        "DESCRIPTOR",
        "DISCONNECT",
        "DISTINCT",
        "DO",
        "DOMAIN",
        "DROP",
        "ECHO",
        "EDIT",
        "ELSE",
        "END",
        "ENTRY_POINT",
        "ESCAPE",
        "EVENT",
        "EXCEPTION",
        "EXECUTE",
        "EXISTS",
        "EXIT",
        "EXTERN",
        "EXTERNAL",
        "EXTRACT",
        "FALSE",
        "FETCH",
        "FILE",
        "FILTER",
        "FIRST",
        "FOR",
        "FOREIGN",
        "FOUND",
        "FREE_IT",
        "FROM",
        "FULL",
        "FUNCTION",
        "GDSCODE",
        "GENERATOR",
        "GLOBAL",
        "GOTO",
        "GRANT",
        "GROUP",
        "GROUP_COMMIT_WAIT",
        "GROUP_COMMIT_WAIT_TIME",
        "HAVING",
        "HELP",
        "HOUR",
        "IF",
        "IMMEDIATE",
        "IN",
        "INACTIVE",
        "INDEX",
        "INDICATOR",
        "INIT",
        "INNER",
        "INPUT",
        "INPUT_TYPE",
        "INSERT",
        "INSERTING",
        "INT",
        "INTO",
        "IS",
        "ISOLATION",
        "ISQL",
        "JOIN",
        "KEY",
        "LC_MESSAGES",
        "LC_TYPE",
        "LEFT",
        "LENGTH",
        "LEV",
        "LEVEL",
        "LIKE",
        "LIMIT",
        "LOGFILE",
        "LOG_BUFFER_SIZE",
        "LOG_BUF_SIZE",
        "LONG",
        "MANUAL",
        "MAXIMUM",
        "MAXIMUM_SEGMENT",
        "MAX_SEGMENT",
        "MERGE",
        "MESSAGE",
        "MINIMUM",
        "MINUTE",
        "MODULE_NAME",
        "MONTH",
        "NAMES",
        "NATIONAL",
        "NATURAL",
        "NCHAR",
        "NEW",
        "NO",
        "NOAUTO",
        "NOT",
        "NULL",
        "NUM_LOG_BUFFERS",
        "NUM_LOG_BUFFS",
        "OCTET_LENGTH",
        "OF",
        "OLD",
        "ON",
        "ONLY",
        "OPEN",
        "OPTION",
        "OR",
        "ORDER",
        "OUTER",
        "OUTPUT",
        "OUTPUT_TYPE",
        "OVERFLOW",
        "PAGE",
        "PAGELENGTH",
        "PAGES",
        "PAGE_SIZE",
        "PARAMETER",
        "PASSWORD",
        "PERCENT",
        "PLAN",
        "PLANONLY",
        "POSITION",
        "POST_EVENT",
        "PRECISION",
        "PREPARE",
        "PRIMARY",
        "PRIVILEGES",
        "PROCEDURE",
        "PROTECTED",
        "PUBLIC",
        "QUIT",
        "RAW_PARTITIONS",
        "READ",
        "REAL",
        "RECORD_VERSION",
        "RECREATE",
        "REFERENCES",
        "RELEASE",
        "RESERV",
        "RESERVING",
        "RETAIN",
        "RETURN",
        "RETURNING_VALUES",
        "RETURNS",
        "REVOKE",
        "RIGHT",
        "ROLLBACK",
        "ROWS",
        "ROWS",
        "ROW_COUNT",
        "RUNTIME",
        "SAVEPOINT",
        "SCHEMA",
        "SECOND",
        "SECONDS",
        "SEGMENT",
        "SELECT",
        "SEQUENCE",
        "SET",
        "SHADOW",
        "SHARED",
        "SHELL",
        "SHOW",
        "SINGULAR",
        "SIZE",
        "SKIP",
        "SNAPSHOT",
        "SOME",
        "SORT",
        "SQL",
        "SQLCODE",
        "SQLERROR",
        "SQLWARNING",
        "STABILITY",
        "STARTING",
        "STARTS",
        "STATEMENT",
        "STATIC",
        "STATISTICS",
        "SUB_TYPE",
        "SUSPEND",
        "TABLE",
        "TERMINATOR",
        "THEN",
        "TIES",
        "TO",
        "TRANSACTION",
        "TRANSLATE",
        "TRANSLATION",
        "TRIGGER",
        "TRIM",
        "TRUE",
        "TYPE",
        "UNCOMMITTED",
        "UNION",
        "UNIQUE",
        "UNKNOWN",
        "UPDATE",
        "UPDATING",
        "USER",
        "USING",
        "VALUE",
        "VALUES",
        "VARIABLE",
        "VARYING",
        "VERSION",
        "VIEW",
        "WAIT",
        "WEEKDAY",
        "WHEN",
        "WHENEVER",
        "WHERE",
        "WHILE",
        "WITH",
        "WORK",
        "WRITE",
        "YEAR",
        "YEARDAY",
    };
    static constexpr const char* kTypes[] = {
        "BLOB",    "CHAR",    "CHARACTER", "DATE",     "DECIMAL", "DOUBLE",
        "FLOAT",   "INTEGER", "NUMERIC",   "SMALLINT", "TIME",    "TIMESTAMP",
        "VARCHAR", "INT64",   "BIGINT",    "BOOLEAN",  "CSTRING"};
    // Equal words may stand in the list, as "ROWS" does. The setting also makes FindInSortedRange
    // stop at the first of them.
    FWords.SetDuplicates(dupAccept);
    for (const char* w : kFunctions)
      FWords.Add(w);
    for (const char* w : kReserved)
      FWords.Add(w);
    for (const char* w : kTypes)
      FWords.Add(w);
    // The order must come from the same CompareText that the search in Contains uses, and the sort
    // must come before BuildIndex, which records positions in the sorted list.
    FWords.CustomSort([](TStringList* list, Integer a, Integer b) {
      return CompareText(list->Strings(a), list->Strings(b));
    });
    BuildIndex();
  }

  // The name must have at least two characters and start with two letters, since they form the
  // array index; IsQuotingNeeded makes sure of that. A pair without words has the range (0, 0), so
  // only the first word is compared, and it cannot be equal because it starts with another pair.
  bool Contains(const AnsiString& name) const {
    const TRange& range = FIndex[PairIndex(AsciiUpper(name[0]), AsciiUpper(name[1]))];
    Integer at = 0;
    return FindInSortedRange(&FWords, name, range.First, range.Last, false, at);
  }

 private:
  // Positions in the sorted list; a pair without words keeps (0, 0).
  struct TRange {
    Word First = 0;
    Word Last = 0;
  };

  // Numbers the pairs from 0 for "AA" to 675 for "ZZ"; "SE" gives 18 * 26 + 4 = 472. Both
  // characters must be upper case.
  static Integer PairIndex(char a, char b) { return (a - 'A') * 26 + (b - 'A'); }

  // Walks the sorted words and closes a pair's range when the next pair begins; the last range is
  // closed after the loop. Words are not folded here, so a word added to the tables must start
  // with two upper-case letters.
  void BuildIndex() {
    Integer current = -1;
    for (Integer i = 0; i < FWords.Count(); ++i) {
      const AnsiString& w = FWords.Strings(i);
      const Integer pair = PairIndex(w[0], w[1]);
      if (pair == current)
        continue;
      if (current >= 0)
        FIndex[current].Last = static_cast<Word>(i - 1);
      FIndex[pair].First = static_cast<Word>(i);
      current = pair;
    }
    if (current >= 0)
      FIndex[current].Last = static_cast<Word>(FWords.Count() - 1);
  }

  TStringList FWords;
  std::array<TRange, 26 * 26> FIndex{};
};

const TReservedWords& ReservedWords() {
  // Sorting and indexing happen once, at the first call; later calls share the same unchanging
  // list.
  static const TReservedWords words;
  return words;
}

bool IsIdentifierChar(char c, bool first, bool acceptLower) {
  // A digit passes even in first place; IsQuotingNeeded tests for that case on its own.
  if (IsAsciiUpper(c) || (c >= '0' && c <= '9'))
    return true;
  if (acceptLower && IsAsciiLower(c))
    return true;
  return !first && (c == '#' || c == '$' || c == '%' || c == '_');
}

bool IsQuotingNeeded(const AnsiString& name, bool acceptLower) {
  // A name that starts with a double quote is taken as already quoted; its closing quote is not
  // checked.
  if (name.empty() || name[0] == '"')
    return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (!IsIdentifierChar(name[i], i == 0, acceptLower))
      return true;
  if (name[0] >= '0' && name[0] <= '9')
    return true;
  // No listed word is a single letter, and the next test leaves out names such as "A1" in the same
  // way, so neither needs a lookup.
  if (name.size() == 1)
    return false;
  if (name[1] >= '0' && name[1] <= '9')
    return false;
  // The first character is a letter here; only names that start with two
  // letters can be reserved words.
  const bool twoLetters = IsAsciiUpper(name[1]) || IsAsciiLower(name[1]);
  return twoLetters && ReservedWords().Contains(name);
}

}  // namespace

bool IsExactIdentifierQuotingNeeded(const AnsiString& name) {
  // Takes the name exactly as written, so a lower-case letter is reason enough to quote it:
  // "Name1" needs quotes here and "NAME1" does not.
  return IsQuotingNeeded(name, false);
}

bool IsIdentifierQuotingNeeded(const AnsiString& name) {
  // Lower-case letters are accepted, so "Name1" needs no quotes. "Order" still does, because the
  // reserved words are compared without regard to case.
  return IsQuotingNeeded(name, true);
}
