/*
 * Checks conversion of Russian text between Windows-1251, UTF-8, UTF-16, Qt strings and DOS 866,
 * then path forms, case mapping and sort order on top of it. Literals marked _a give Windows-1251
 * strings, the form in which most expectations are stated. The conversion tests go both ways and
 * also feed characters or bytes that have no counterpart. The comparison tests fix the exact
 * results -1, 0 and 1, not merely the sign, and hold the byte and wide versions to the same order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

namespace {

struct RussianText {
  AnsiString ansi;
  std::string utf8;
  WideString wide;
  std::string oem;  // DOS 866 bytes
};

// One text in four encodings per entry. The empty string is among them, so each conversion must
// also cope with no input.
const std::vector<RussianText>& RussianTexts() {
  static const std::vector<RussianText> texts = {
      {"Привет, Ёж!"_a, "Привет, Ёж!", u"Привет, Ёж!", "\x8F\xE0\xA8\xA2\xA5\xE2, \xF0\xA6!"},
      {"ёлка № 5"_a, "ёлка № 5", u"ёлка № 5", "\xF1\xAB\xAA\xA0 \xFC 5"},
      {"Доходы и расходы"_a, "Доходы и расходы", u"Доходы и расходы",
       "\x84\xAE\xE5\xAE\xA4\xEB \xA8 \xE0\xA0\xE1\xE5\xAE\xA4\xEB"},
      {"plain ASCII 0-9"_a, "plain ASCII 0-9", u"plain ASCII 0-9", "plain ASCII 0-9"},
      {""_a, "", u"", ""},
  };
  return texts;
}

TEST(CodePagesTest, RussianTextRoundTripsThroughEveryEncoding) {
  for (const RussianText& t : RussianTexts()) {
    SCOPED_TRACE(t.utf8);
    EXPECT_EQ(AnsiToWide(t.ansi), t.wide);
    EXPECT_EQ(WideToAnsi(t.wide), t.ansi);
    EXPECT_EQ(AnsiToUtf8(t.ansi), t.utf8);
    EXPECT_EQ(Utf8ToAnsi(t.utf8), t.ansi);
    EXPECT_EQ(Utf8Encode(t.wide), t.utf8);
    EXPECT_EQ(Utf8Decode(t.utf8), t.wide);
    EXPECT_EQ(ToQString(t.ansi), QString::fromUtf8(t.utf8.c_str()));
    EXPECT_EQ(FromQString(QString::fromUtf8(t.utf8.c_str())), t.ansi);
    EXPECT_EQ(AnsiToOem(t.ansi), t.oem);
    EXPECT_EQ(OemToAnsi(t.oem), t.ansi);
  }
}

TEST(CodePagesTest, EveryWindows1251ByteSurvivesWideAndUtf8) {
  AnsiString all;
  // The counter is an int because an 8-bit one could never reach 256. Byte 0 is included, so
  // conversions must go by length and not stop at a zero; so is 0x98, which Windows-1251 leaves
  // unassigned.
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(FromQString(ToQString(all)), all);
  EXPECT_EQ(AnsiToWide("\x88\x96\x97\xAB\xBB\xB9"), u"€–—«»№");
}

TEST(CodePagesTest, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  struct Case {
    WideString wide;
    AnsiString ansi;
  };
  const Case cases[] = {
      {u"a中b", "a?b"},
      {u"café", "caf?"},
      {u"x\U0001F600y", "x?y"},  // a surrogate pair is one character
      {u"\xD800z", "?z"},        // a lone surrogate
  };
  for (const Case& c : cases)
    EXPECT_EQ(WideToAnsi(c.wide), c.ansi);
  // One question mark stands for a whole character, however many UTF-8 bytes it took: two for the
  // first letter, three for the last.
  EXPECT_EQ(Utf8ToAnsi("ĉu 中"), "?u ?");
  EXPECT_EQ(FromQString(QString::fromUtf8("Ω=1")), "?=1");
}

TEST(CodePagesTest, MalformedUtf8DecodesToReplacementCharacters) {
  // The literal is split after \xFF because the following b would otherwise be read as another hex
  // digit. The inputs cover sequences cut short, an overlong slash, stray continuation bytes and
  // an encoded surrogate.
  const std::string inputs[] = {
      "a\xFF"
      "b",
      "a\xC3",
      "\xE2\x82",
      "\xC0\xAF!",
      "\x80\x80x",
      "\xED\xA0\x80y",
      std::string("n\0u", 3),
  };
  for (const std::string& in : inputs) {
    const WideString wide = Utf8Decode(in);
    const AnsiString ansi = Utf8ToAnsi(in);
    // Only the kind of output is fixed here, not how many replacements a broken sequence yields.
    // Replacement characters become '?' in the ANSI form, so that must be pure ASCII.
    for (char16_t c : wide)
      EXPECT_TRUE(c < 0x80 || c == 0xFFFD) << in;
    for (char c : ansi)
      EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << in;
  }
  EXPECT_EQ(Utf8Decode("a\xFF"
                       "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToAnsi("a\xFF"
                       "b"),
            "a?b");
  EXPECT_EQ(Utf8ToAnsi(std::string("n\0u", 3)), AnsiString("n\0u", 3));
}

TEST(CodePagesTest, Dos866AndWindows1251MapLetterForLetter) {
  const AnsiString letters =
      "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЄєЇїЎў"_a;
  const AnsiString oem = AnsiToOem(letters);
  ASSERT_EQ(oem.size(), letters.size());
  EXPECT_EQ(OemToAnsi(oem), letters);
  // A letter without a counterpart would turn into '?', which is below 0x80, so this shows that
  // none was lost.
  for (char c : oem)
    EXPECT_GE(static_cast<unsigned char>(c), 0x80);

  // Box drawing has no Windows-1251 counterpart, and « has no DOS one.
  EXPECT_EQ(OemToAnsi("\xC9\xCD\xBB|\xB0"), "???|?");
  EXPECT_EQ(AnsiToOem("«x»"_a), "?x?");
  EXPECT_EQ(OemToAnsi("\xFF\xF8"), "\xA0\xB0");  // no-break space, degree

  // The buffer form converts in place, keeping the length.
  std::string record = "\x8F\xE0\xA8\xA2\xA5\xE2";
  OemToCharBuff(record.data(), record.data(), static_cast<Cardinal>(record.size()));
  EXPECT_EQ(record, "Привет"_a);
}

TEST(CodePagesTest, PathsUseSlashAndUtf8OnDisk) {
  // Backslashes become slashes and the drive letter stays. The way back changes only the encoding:
  // slashes are not turned into backslashes again.
  EXPECT_EQ(ToNativePath("C:\\Учёт\\data/orvek.fdb"_a), "C:/Учёт/data/orvek.fdb");
  EXPECT_EQ(FromNativePath("/tmp/Отчёты/a.kt3"), "/tmp/Отчёты/a.kt3"_a);
  EXPECT_EQ(ToQPath("\\dir\\Файл.txt"_a), QString::fromUtf8("/dir/Файл.txt"));
  EXPECT_EQ(FromQPath(QString::fromUtf8("/dir/Файл.txt")), "/dir/Файл.txt"_a);
}

TEST(CodePagesTest, CaseMappingCoversTheWholeCodePage) {
  struct Case {
    AnsiString lower;
    AnsiString upper;
  };
  const Case cases[] = {
      {"абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_a, "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"_a},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"ђѓљњќћџўјґєїіѕ"_a, "ЂЃЉЊЌЋЏЎЈҐЄЇІЅ"_a},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiUpperCase(c.lower), c.upper);
    EXPECT_EQ(AnsiLowerCase(c.upper), c.lower);
    EXPECT_EQ(AnsiUpperCase(c.upper), c.upper);
    EXPECT_EQ(AnsiLowerCase(c.lower), c.lower);
  }
  // In Windows-1251 a letter is a single byte, so index 0 is the whole letter.
  EXPECT_EQ(AnsiUpperChar("ё"_a[0]), "Ё"_a[0]);
  EXPECT_EQ(AnsiLowerChar("Ё"_a[0]), "ё"_a[0]);
  // Non-letters keep their bytes; µ has no upper case in the code page.
  const AnsiString others = "0123456789 !№«»—µ€§"_a + "\x98";
  EXPECT_EQ(AnsiUpperCase(others), others);
  EXPECT_EQ(AnsiLowerCase(others), others);
  // The ASCII variants leave Cyrillic alone.
  EXPECT_EQ(UpperCase("ёж abc"_a), "ёж ABC"_a);
  EXPECT_EQ(LowerCase("ЁЖ ABC"_a), "ЁЖ abc"_a);
  // Wide case mapping keeps the length, also where Unicode would expand.
  EXPECT_EQ(WideUpperCase(u"straße ёж ω"), u"STRAßE ЁЖ Ω");
  EXPECT_EQ(WideLowerCase(u"ЁЖ Ω"), u"ёж ω");
}

// Every text sorts before every later one, case-sensitively.
TEST(CodePagesTest, CollationOrderTable) {
  // Letters are weighed first and case only breaks ties, lower before upper: "a", "A", "ab", "Ab",
  // "b". Digits compare one by one, so "10" precedes "2". The letter ё has a place of its own
  // after all of е, which puts "ез" before it.
  const std::vector<AnsiString> ordered = {
      ""_a,   " "_a, "!"_a, "-"_a,  "."_a,  "«"_a, "№"_a, "1-"_a, "10"_a, "2"_a,
      "9"_a,  "a"_a, "A"_a, "ab"_a, "Ab"_a, "b"_a, "z"_a, "Z"_a,  "а"_a,  "А"_a,
      "аб"_a, "б"_a, "г"_a, "ґ"_a,  "д"_a,  "е"_a, "Е"_a, "ез"_a, "ё"_a,  "Ё"_a,
      "ёа"_a, "ж"_a, "и"_a, "і"_a,  "й"_a,  "ь"_a, "э"_a, "ю"_a,  "я"_a,  "Я"_a,
  };
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    EXPECT_EQ(AnsiCompareStr(ordered[i], ordered[i]), 0);
    // Comparing each of the 780 pairs, and in both directions, also rules out an order that holds
    // only between neighbours.
    for (std::size_t j = i + 1; j < ordered.size(); ++j) {
      EXPECT_EQ(AnsiCompareStr(ordered[i], ordered[j]), -1)
          << AnsiToUtf8(ordered[i]) << " < " << AnsiToUtf8(ordered[j]);
      EXPECT_EQ(AnsiCompareStr(ordered[j], ordered[i]), 1);
    }
  }
}

TEST(CodePagesTest, CollationFollowsTheRussianAlphabet) {
  const AnsiString lower = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_a;
  const AnsiString upper = AnsiUpperCase(lower);
  // Copy counts from 1, so the loop stops one short of the length to leave room for i + 1.
  for (Integer i = 1; i < static_cast<Integer>(lower.size()); ++i) {
    // A lower-case letter sorts before the next letter in either case.
    EXPECT_LT(AnsiCompareStr(Copy(lower, i, 1), Copy(lower, i + 1, 1)), 0) << i;
    EXPECT_LT(AnsiCompareText(Copy(lower, i, 1), Copy(upper, i + 1, 1)), 0) << i;
    EXPECT_GT(AnsiCompareText(Copy(upper, i + 1, 1), Copy(lower, i, 1)), 0) << i;
  }
}

TEST(CodePagesTest, CaseInsensitiveCollation) {
  struct Case {
    AnsiString a;
    AnsiString b;
    Integer text;  // AnsiCompareText
    Integer str;   // AnsiCompareStr
  };
  const Case cases[] = {
      {"ёлка"_a, "ЁЛКА"_a, 0, -1},
      {"Abc"_a, "aBC"_a, 0, 1},
      {"привет"_a, "ПРИВЕТ"_a, 0, -1},
      {"елка"_a, "ЁЛКА"_a, -1, -1},
      {"ЁЖ"_a, "еж"_a, 1, 1},
      {"a"_a, "B"_a, -1, -1},
      {"a"_a, "A"_a, 0, -1},
      {"Яблоко"_a, "zebra"_a, 1, 1},
      {"Счёт 10"_a, "счёт 9"_a, -1, -1},
  };
  // Case decides only when the texts are otherwise equal. In the last pair the capital alone would
  // sort later, but 1 comes before 9, so even the case-sensitive result is -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiToUtf8(c.a) + " / " + AnsiToUtf8(c.b));
    EXPECT_EQ(AnsiCompareText(c.a, c.b), c.text);
    EXPECT_EQ(AnsiCompareStr(c.a, c.b), c.str);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.text == 0);
    EXPECT_EQ(WideCompareText(AnsiToWide(c.a), AnsiToWide(c.b)), c.text);
    EXPECT_EQ(WideCompareStr(AnsiToWide(c.a), AnsiToWide(c.b)), c.str);
  }
}

TEST(CodePagesTest, CompareStringCallShape) {
  const char* abc = "abcdef";
  // A length of 3 limits the comparison to "abc", while -1 means up to the terminating zero.
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, abc, 3, "abc", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, abc, -1, "abc", -1), CSTR_GREATER_THAN);
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, "ABC", -1, "abc", -1), CSTR_GREATER_THAN);
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "ABC", -1, "abc", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, "", 0, "a", 1), CSTR_LESS_THAN);
  // A null string yields 0, the failure result, which differs from all three CSTR_ values.
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, nullptr, 0, "a", 1), 0);
  // Text outside the code page sorts after everything in it.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"я", -1, u"中", -1), CSTR_LESS_THAN);
  EXPECT_EQ(WideCompareText(u"Ωmega", u"ωMEGA"), 0);
}

TEST(CodePagesTest, ZeroTerminatedComparisons) {
  // The temporary strings live until the end of the full expression, so their c_str pointers stay
  // valid during the call.
  EXPECT_EQ(AnsiStrIComp("ёлка"_a.c_str(), "ЁЛКА"_a.c_str()), 0);
  EXPECT_EQ(AnsiStrComp("b", "a"), 1);
  // Five characters end at the hyphen, so the differing digits are not compared.
  EXPECT_EQ(AnsiStrLIComp("ЁЛКА-1"_a.c_str(), "ёлка-2"_a.c_str(), 5), 0);
  EXPECT_EQ(AnsiStrLComp("abcX", "abcY", 4), -1);
  // A limit beyond both texts does no harm, as the comparison ends at the terminating zero.
  EXPECT_EQ(AnsiStrLIComp("ab", "abc", 10), -1);
}

}  // namespace
