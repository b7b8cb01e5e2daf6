/*
 * Checks that _a literals become Windows-1251, one byte per character, such as A8 for Ё, while
 * ASCII and empty text stay unchanged.
 */
#include <gtest/gtest.h>

#include "platform/runtime/System.h"

TEST(LiteralTest, RussianTextBecomesWindows1251Bytes) {
  struct Case {
    AnsiString literal;
    std::string bytes;
  };
  const Case cases[] = {
      {"Доходы"_a, "\xC4\xEE\xF5\xEE\xE4\xFB"}, {"Ёё"_a, "\xA8\xB8"}, {"№ 5"_a, "\xB9 5"},
      {"«а—я»"_a, "\xAB\xE0\x97\xFF\xBB"},      {"plain"_a, "plain"}, {""_a, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.literal, c.bytes);
}
