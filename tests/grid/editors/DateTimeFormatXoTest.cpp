/*
 * Checks the path from an edit format such as dd.mm.yyyy to a stored date value. ParseEditFormat
 * turns the format into an input mask and a table of element places; ParseElements uses that table
 * to cut typed text into parts, and ApplyElements merges the parts into a Variant. Tests whose
 * results depend on the current day hold a FixedToday, which replaces the shared clock source
 * while it lives.
 */
#include "grid/editors/DateTimeFormatXo.h"

#include <gtest/gtest.h>

namespace {

// Today is 10 March 2024 for the lifetime of the guard.
class FixedToday {
 public:
  FixedToday() {
    SetNowSource([] { return EncodeDate(2024, 3, 10) + EncodeTime(9, 30, 0, 0); });
  }
  // Resets the source to null instead of restoring an earlier one, so guards must not be nested.
  ~FixedToday() { SetNowSource(nullptr); }
};

TEST(DateTimeFormatTest, FormatGivesMaskPlacesAndDisplayFormat) {
  TDateTimeElementsXo elements;
  AnsiString mask;
  ParseEditFormat("dd.mm.yyyy", elements, mask);
  EXPECT_EQ(mask, "!99.99.9999;1; ");
  // Positions count from 1 and include the separators: dd takes 1-2, the dot 3, mm 4-5, the dot 6,
  // yyyy 7-10.
  EXPECT_EQ(elements[dteDay].Position, 1);
  EXPECT_EQ(elements[dteMonth].Position, 4);
  EXPECT_EQ(elements[dteYear].Position, 7);
  EXPECT_EQ(elements[dteYear].Length, 4);
  EXPECT_FALSE(elements[dteHour].Present);
  EXPECT_EQ(BuildDisplayFormat("dd.mm.yyyy"), "DD'.'MM'.'YYYY");

  ParseEditFormat("hh:nn \\d\\a\\y dd", elements, mask);
  // Of the literal letters only "a" keeps a backslash, since it is a mask character itself.
  // Escapes take no place in the typed text: "hh:nn day " is 10 characters, so dd starts at 11.
  EXPECT_EQ(mask, "!99:99 d\\ay 99;1; ");
  EXPECT_EQ(elements[dteDay].Position, 11);
  EXPECT_EQ(BuildDisplayFormat("hh:nn \\d\\a\\y dd"), "HH:NN' day 'DD");

  // A literal backslash is escaped in the mask, whose own escape it is.
  ParseEditFormat("dd\\\\mm", elements, mask);
  EXPECT_EQ(mask, "!99\\\\99;1; ");
  EXPECT_EQ(elements[dteMonth].Position, 4);
}

TEST(DateTimeFormatTest, FormatErrors) {
  struct Case {
    const char* format;
    const char* message;
  };
  // The position in the first message is that of the surplus letter: the fifth "y" of
  // "dd.mm.yyyyy" is character 11. The other messages name the element in upper case.
  const Case cases[] = {
      {"dd.mm.yyyyy", "Element in EditFormat: \"dd.mm.yyyyy\" is too long. Pos: 11"},
      {"d.mm.yy", "Invalid datetime format element length: \"D\""},
      {"yyy", "Invalid datetime format element length: \"Y\""},
      {"dd.mm.dd", "Duplicating datetime format element: \"D\""},
  };
  for (const Case& c : cases) {
    TDateTimeElementsXo elements;
    AnsiString mask;
    try {
      ParseEditFormat(c.format, elements, mask);
      ADD_FAILURE() << c.format;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(DateTimeFormatTest, TwoDigitYearsFallIntoTheWindow) {
  FixedToday today;
  // With today in 2024 the window runs from 1964 to 2063, so 64 and 63 land a century apart.
  EXPECT_EQ(ExpandTwoDigitYear(64), 1964);
  EXPECT_EQ(ExpandTwoDigitYear(99), 1999);
  EXPECT_EQ(ExpandTwoDigitYear(0), 2000);
  EXPECT_EQ(ExpandTwoDigitYear(63), 2063);
  EXPECT_EQ(ExpandTwoDigitYear(1812), 1812);
}

TEST(DateTimeFormatTest, TypedTextsBecomeValues) {
  FixedToday today;
  TDateTimeElementsXo date;
  AnsiString mask;
  ParseEditFormat("dd.mm.yyyy", date, mask);
  struct Case {
    const char* text;
    bool fix;
    const char* value;  // dd.mm.yyyy, or "" for Null
    bool ok;
  };
  // With fix set, missing parts come from today ("15" alone gives 15.03.2024) and parts too large
  // drop to the nearest valid one: 31 February becomes 29 in leap year 2024, month 13 becomes 12.
  // Without it such texts fail and the value stays Null. A text with no digits at all succeeds as
  // Null.
  const Case cases[] = {
      {"15.04.2024", false, "15.04.2024", true}, {"15.04.24  ", false, "15.04.2024", true},
      {"15.  .    ", false, "", false},          {"15.  .    ", true, "15.03.2024", true},
      {"31.02.2024", false, "", false},          {"31.02.2024", true, "29.02.2024", true},
      {"  .  .    ", false, "", true},           {"07.13.2024", true, "07.12.2024", true},
      {"1a.03.2024", false, "", false},
  };
  for (const Case& c : cases) {
    TDateTimePartsXo parts;
    // The result is ignored on purpose of the table: a bad text such as "1a.03.2024" must still
    // make ApplyElements fail.
    ParseElements(c.text, date, parts);
    Variant value = Null();
    EXPECT_EQ(ApplyElements(parts, date, value, c.fix), c.ok) << c.text;
    EXPECT_EQ(VarIsNull(value) ? AnsiString() : FormatDateTime("dd.mm.yyyy", VarToDateTime(value)),
              c.value)
        << c.text;
  }
}

TEST(DateTimeFormatTest, ElementsOutsideTheFormatKeepTheOldValue) {
  TDateTimeElementsXo time;
  AnsiString mask;
  ParseEditFormat("hh:nn", time, mask);
  TDateTimePartsXo parts;
  ASSERT_TRUE(ParseElements("14:05", time, parts));
  // The 45 seconds and the date have no place in hh:nn, so they show what is carried over from the
  // old value.
  Variant value = VarFromDateTime(EncodeDate(2024, 5, 9) + EncodeTime(8, 0, 45, 0));
  ASSERT_TRUE(ApplyElements(parts, time, value, false));
  EXPECT_EQ(VarToDateTime(value), EncodeDate(2024, 5, 9) + EncodeTime(14, 5, 45, 0));
  Variant empty = Null();
  ASSERT_TRUE(ApplyElements(parts, time, empty, false));
  // With no old value to draw on, the date falls back to 1 January 1900 and the seconds to 0.
  EXPECT_EQ(VarToDateTime(empty), EncodeDate(1900, 1, 1) + EncodeTime(14, 5, 0, 0));
}

}  // namespace
