/*
 * Checks the string helpers: identifier quoting, LIKE matching, trimming and searching, GUID and
 * date texts, and string lists. Most tests walk a table of cases or compare single calls with
 * literal results. The LIKE matcher is also compared with a simple model over a full set of short
 * inputs. Positions in strings count from 1, with 0 for not found, while positions in lists count
 * from 0.
 */
#include "db/client/StrUtil.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"

namespace {

TEST(StrUtil, IdentifierQuoting) {
  struct Case {
    const char* Name;
    bool Exact;
    bool IgnoringCase;
  };
  // The two answers part on "Name": it needs quotes to keep its exact case, but not when case is
  // ignored. Reserved words, a leading digit or underscore, and blanks call for quotes either way,
  // whereas "ACTIVITY" merely resembles a reserved word. An empty name and one already in quotes
  // are left as they are.
  const Case cases[] = {
      {"NAME", false, false},    {"Name", true, false},      {"ORDER", true, true},
      {"order", true, true},     {"MY_TABLE", false, false}, {"1ST", true, true},
      {"A1", false, false},      {"X", false, false},        {"_NAME", true, true},
      {"A#", false, false},      {"ACTIVE", true, true},     {"YEARDAY", true, true},
      {"BASE_NAME", true, true}, {"SUBSTRING", true, true},  {"BOOLEAN", true, true},
      {"ROWS", true, true},      {"ACTIVITY", false, false}, {"MY TABLE", true, true},
      {"\"x y\"", false, false}, {"", false, false},         {"gen_id", true, true},
      {"A$B", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsExactIdentifierQuotingNeeded(c.Name), c.Exact) << c.Name;
    EXPECT_EQ(IsIdentifierQuotingNeeded(c.Name), c.IgnoringCase) << c.Name;
  }
  EXPECT_TRUE(IsIdentifierQuotingNeeded("Имя"_a));
}

TEST(StrUtil, LikeMatching) {
  struct Case {
    const char* Text;
    const char* Pattern;
    bool Matches;
  };
  // "%" stands for any run of characters, the empty one included, and "_" for exactly one. An
  // asterisk is an ordinary character here, so "a*b" doesn't match "a**b". Patterns such as
  // "m%iss%pi" require the matcher to go back and try a later place.
  const Case cases[] = {
      {"abc", "a%", true},    {"abc", "a_c", true},  {"abc", "A%", false},
      {"abc", "ab", false},   {"abc", "abc", true},  {"", "%", true},
      {"", "", true},         {"a", "", false},      {"abc", "%c", true},
      {"abc", "%b", false},   {"abc", "%_c", true},  {"c", "%_c", false},
      {"aXbXc", "a%c", true}, {"abc", "a%%", true},  {"", "%%", true},
      {"ab", "a_%", true},    {"a", "a_%", false},   {"a**", "a**", true},
      {"a*b", "a**b", false}, {"abab", "%ab", true}, {"mississippi", "m%iss%pi", true},
      {"aab", "%a_b", true},  {"ab", "%a_b", false}, {"ab", "a%%b", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesLikePattern(c.Text, c.Pattern), c.Matches) << c.Text << " LIKE " << c.Pattern;
  EXPECT_TRUE(WideMatchesLikePattern(u"Приход", u"При%"));
  // The text has 98304 letters, and nearly every start matches 500 of them before failing at "b".
  // Trying each start means about 49 million comparisons, and a matcher that recursed for each
  // character could run out of stack.
  AnsiString longText(96 * 1024, 'a');
  EXPECT_FALSE(MatchesLikePattern(longText, "%" + AnsiString(500, 'a') + "b%"));
  EXPECT_TRUE(MatchesLikePattern(longText + "b", "%" + AnsiString(500, 'a') + "b"));
  // A run of "*" and "?" that holds an asterisk shrinks to a single "*", so "**?" becomes "*".
  EXPECT_EQ(NormalizeLikePattern("a**?b*"), "a*b*");
}

// Every text and pattern over a small alphabet, against the matcher's
// definition written as a table of prefixes.
TEST(StrUtil, LikeMatchingAgreesWithItsDefinition) {
  auto model = [](const AnsiString& t, const AnsiString& p) {
    // m[i][j] tells whether the first i characters of the pattern match the first j of the text. A
    // "%" either takes nothing, the cell above, or one character more, the cell to the left. For
    // "%" and "ab", m[1][0] comes from m[0][0], and m[1][1] and m[1][2] follow from their left
    // neighbours.
    std::vector<std::vector<bool>> m(p.size() + 1, std::vector<bool>(t.size() + 1, false));
    m[0][0] = true;
    for (size_t i = 1; i <= p.size(); ++i)
      for (size_t j = 0; j <= t.size(); ++j)
        m[i][j] = p[i - 1] == '%'
                      ? m[i - 1][j] || (j > 0 && m[i][j - 1])
                      : j > 0 && m[i - 1][j - 1] && (p[i - 1] == '_' || p[i - 1] == t[j - 1]);
    return static_cast<bool>(m[p.size()][t.size()]);
  };
  auto all = [](const char* alphabet, size_t maxLength) {
    // Starts from the empty word and lengthens the words of the previous round by each letter;
    // from marks where that round began, so shorter words aren't extended twice.
    std::vector<AnsiString> words{""};
    for (size_t from = 0; words.back().size() < maxLength;) {
      size_t to = words.size();
      for (size_t i = from; i < to; ++i)
        for (const char* c = alphabet; *c; ++c)
          words.push_back(words[i] + *c);
      from = to;
    }
    return words;
  };
  // That makes 127 texts of up to 6 letters and 341 patterns of up to 4, or 43307 pairs. ASSERT
  // stops at the first difference, which keeps the output short.
  for (const AnsiString& text : all("ab", 6))
    for (const AnsiString& pattern : all("ab_%", 4))
      ASSERT_EQ(MatchesLikePattern(text, pattern), model(text, pattern))
          << text << " LIKE " << pattern;
}

TEST(StrUtil, TextTestsAndEdits) {
  EXPECT_TRUE(IsNumericText("+-12.5"));
  EXPECT_FALSE(IsNumericText("-"));
  EXPECT_FALSE(IsNumericText("1e5"));
  // TrimWhitespace stops at the \x01, while TrimBlanks below also strips control characters.
  EXPECT_EQ(TrimWhitespace("\t\x01 a \r\n"), "\x01 a");
  EXPECT_EQ(TrimBlanks("\x01 a \x1f"), "a");
  Integer first = 0;
  Integer last = 0;
  BlankBounds("  ab ", first, last);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 4);
  AnsiString s = "abcdef";
  // The two numbers are the first and last positions, not a start and a length: 2 and 3 change
  // "bc". In the next call a last position of 0 means up to the end.
  AsciiUpperCaseRange(s, 2, 3);
  EXPECT_EQ(s, "aBCdef");
  AsciiUpperCaseRange(s, 5, 0);
  EXPECT_EQ(s, "aBCdEF");
  EXPECT_TRUE(StringsMatch("Ab_", "aB_", false));
  EXPECT_FALSE(StringsMatch("Ab", "aB", true));
  EXPECT_FALSE(StringsMatch("@", "`", true));
  // The flag here means ignoring case, the opposite of the one in StringsMatch, where true makes
  // case count.
  EXPECT_TRUE(SameStrings(true, "Счёт"_a, "СЧЁТ"_a));
  EXPECT_FALSE(SameStrings(false, "a", "A"));
  // A bare prefix isn't enough: something must follow it. The case of the prefix doesn't matter.
  EXPECT_FALSE(StartsWithOldPrefix("OLD_"));
  EXPECT_TRUE(StartsWithOldPrefix("old_X"));
  EXPECT_TRUE(StartsWithMasterPrefix("Mas_ID"));
  EXPECT_FALSE(StartsWithNewPrefix("NEWID"));
  // Outer blanks go before the quotes. A lone quote or a pair of different quotes is returned
  // unchanged.
  EXPECT_EQ(RemoveEnclosingQuotes("  'it' "), "it");
  EXPECT_EQ(RemoveEnclosingQuotes("\"a'"), "\"a'");
  EXPECT_EQ(RemoveEnclosingQuotes("'"), "'");
  AnsiString name;
  AnsiString value;
  // The split is at the first equal sign, so the value may contain others.
  SplitNameValue("A=b=c", name, value);
  EXPECT_EQ(name, "A");
  EXPECT_EQ(value, "b=c");
  EXPECT_EQ(ValueAfterEqualSign("no sign"), "");
  EXPECT_EQ(RepeatChar('x', -1), "");
  EXPECT_EQ(PCharLength(nullptr), 0);
}

TEST(StrUtil, SearchAndReplace) {
  EXPECT_EQ(CharPosFrom('a', "abca", 2), 4);
  EXPECT_EQ(CharPosFrom('a', "abc", 9), 0);
  EXPECT_EQ(PosFrom("b", "abab", 3), 4);
  // The result is the earliest place in the text, not the first listed character: "c" at 3 comes
  // before "x" at 4.
  EXPECT_EQ(FirstOfCharsPos("xc", "abcx"), 3);
  EXPECT_EQ(FirstOfCharsPos("z", "abc"), 0);
  // The first "id" is part of a longer word; the second stands alone.
  EXPECT_EQ(WholeWordPos("id", "ident = ID + 1", " ", false, " "), 9);
  // The flag extends the ignoring of case to Cyrillic letters; Latin ones were matched above
  // without it. "НОМЕР" takes five characters and the blank one, so the word begins at 7.
  EXPECT_EQ(WholeWordPos("счёт"_a, "НОМЕР СЧЁТ"_a, " ", true, " "), 7);
  EXPECT_EQ(WholeWordPos("счёт"_a, "НОМЕР СЧЁТ"_a, " ", false, " "), 0);
  EXPECT_EQ(CopyRange("abc", 2, 5), "bc");
  EXPECT_EQ(CopyRange("abc", 4, 1), "");
  // Repeated delimiters count as one and leading ones are skipped, so the words here are a, b and
  // c.
  EXPECT_EQ(NthWord(2, ",,a,,b,c", ","), "b");
  EXPECT_EQ(NthWord(4, "a,b,c", ","), "");
  EXPECT_EQ(CountDelimitedWords(" a  b c ", " "), 3);
  // The search runs from the left and goes on behind each replacement, so the first two letters
  // become "b" and the last "a" stays.
  EXPECT_EQ(ReplaceAllText("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAllIgnoringCase("Where WHERE", "where", "w", false), "w w");
  // "ab" stands at 1, 4 and 7, and only the one at 4 lies wholly inside the range.
  EXPECT_EQ(ReplaceInRange("ab ab ab", "ab", "X", 5, 3), "ab X ab");
}

TEST(StrUtil, GuidText) {
  TGUID guid;
  guid.D1 = 0x18B37713;
  guid.D2 = 0x1A2B;
  guid.D3 = 0x3C4D;
  for (Byte i = 0; i < 8; ++i)
    guid.D4[i] = static_cast<Byte>(0xA0 + i);
  const AnsiString text = "{18B37713-1A2B-3C4D-A0A1-A2A3A4A5A6A7}";
  EXPECT_EQ(GuidToText(guid), text);
  // Exactly 38 characters are written with no terminating zero, so the length must be given when a
  // string is made from the buffer.
  char buffer[38];
  WriteGuidChars(guid, buffer);
  EXPECT_EQ(AnsiString(buffer, 38), text);
  EXPECT_TRUE(GuidsEqual(TextToGuid(text), guid));
  EXPECT_EQ(CompareTextWithGuid(text, guid), 0);
  EXPECT_THROW(TextToGuid("{18B37713-1A2B-3C4D-A0A1-A2A3A4A5A6AZ}"), EConvertError);
  EXPECT_THROW(TextToGuid("18B37713"), EConvertError);
}

TEST(StrUtil, NormalizeDateTimeText) {
  const TFormatSettings before = FormatSettings;
  const AnsiString expected = DateToStr(EncodeDate(2024, 3, 12));
  // Dots mean the day comes first and slashes the month, so 12.03 and 03/12 are both 12 March.
  for (const char* text : {"12.03.2024", "03/12/2024", "12-MAR-2024", "2024-03-12"})
    EXPECT_EQ(NormalizeDateTimeText(text, dtkDate), expected) << text;
  EXPECT_EQ(NormalizeDateTimeText("today", dtkDate), "TODAY");
  EXPECT_EQ(NormalizeDateTimeText("  ", dtkDate), "  ");
  EXPECT_EQ(NormalizeDateTimeText("7:05:09", dtkTime), TimeToStr(EncodeTime(7, 5, 9, 0)));
  // The text has a valid form, but February has no 31st. The parser has to restore the settings on
  // this path as well.
  EXPECT_THROW(NormalizeDateTimeText("31.02.2024", dtkDate), EConvertError);
  // The process-wide settings are back after every parse, failed ones too.
  EXPECT_EQ(FormatSettings.DateSeparator, before.DateSeparator);
  EXPECT_EQ(FormatSettings.ShortDateFormat, before.ShortDateFormat);
  EXPECT_EQ(FormatSettings.LongTimeFormat, before.LongTimeFormat);
  AnsiString month = "1-DEC-2020";
  // The text is changed in place: DEC becomes 12 and the dashes become the current date separator.
  EXPECT_TRUE(MonthNameToNumber(month));
  EXPECT_EQ(month, AnsiString("1") + FormatSettings.DateSeparator + "12" +
                       FormatSettings.DateSeparator + "2020");
  const AnsiString yearFirst = AnsiString("2020") + FormatSettings.DateSeparator + "12" +
                               FormatSettings.DateSeparator + "01";
  // The slashes of the format stand for the current separator, which is why yearFirst is put
  // together with it.
  EXPECT_EQ(StrToDateTimeWithFormat(yearFirst, "yyyy/mm/dd"), EncodeDate(2020, 12, 1));
  EXPECT_EQ(FormatSettings.ShortDateFormat, before.ShortDateFormat);
}

TEST(StrUtil, StringLists) {
  TStringList list;
  list.SetDuplicates(dupAccept);
  // The items are added in ascending order ignoring case, because the list itself isn't set to
  // sort and the binary search depends on that order.
  for (const char* s : {"A", "B", "B", "b", "D"})
    list.Add(s);
  Integer index = -1;
  // An upper bound of 99 lies past the last item and must be cut to the list's size.
  EXPECT_TRUE(FindInSortedRange(&list, "b", 0, 99, false, index));
  EXPECT_EQ(index, 1);  // the first of the equal items
  // When nothing is found, index is the place where the item would go: "C" belongs before "D" at
  // 4. In the next search "D" exists, but outside the range 0 to 3.
  EXPECT_FALSE(FindInSortedRange(&list, "C", 0, 4, false, index));
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(FindInSortedRange(&list, "D", 0, 3, false, index));
  EXPECT_LT(CompareListItems(&list, 0, 1), 0);
  EXPECT_EQ(CompareListItems(&list, 2, 3), 0);
  // CompareListItems follows the list's own case setting, so "B" and "b" stop being equal.
  list.SetCaseSensitive(true);
  EXPECT_NE(CompareListItems(&list, 2, 3), 0);

  TStringList source;
  TStringList exclude;
  TStringList dest;
  for (const char* s : {"x", "y", "z"})
    source.AddObject(s, &source);
  exclude.Add("y");
  exclude.SetSorted(true);
  dest.Add("old");
  // The former content of dest is dropped, and the objects of the items that remain are copied
  // along: x and z are left.
  ListDifference(&source, &exclude, &dest);
  ASSERT_EQ(dest.Count(), 2);
  EXPECT_EQ(dest.Strings(1), "z");
  EXPECT_EQ(dest.Objects(1), &source);

  TStringList lines;
  // Only the empty line is deleted; " b" keeps its leading blank. A list of nothing but blanks and
  // tabs counts as blank, although its lines aren't empty.
  lines.SetText("a\r\n\r\n b\r\n");
  EXPECT_FALSE(AreAllLinesBlank(&lines));
  DeleteEmptyLines(&lines);
  EXPECT_EQ(lines.Count(), 2);
  lines.SetText(" \r\n\t");
  EXPECT_TRUE(AreAllLinesBlank(&lines));
}

}  // namespace
