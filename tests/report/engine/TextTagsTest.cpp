/*
 * Checks how a line with formatting tags turns into visible text plus one record per visible
 * character, holding its format and its place in the source. TExpanded does the expansion in its
 * constructor; the tests then read the shortened text and the records of the first line. Further
 * tests break a line's records in two, as wrapping does, and convert text to the charset of a
 * font, which involves no tags.
 */
#include <gtest/gtest.h>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "report/engine/ktxHTMLTags.h"

namespace {

// Expands one line with a 10-point black regular default.
struct TExpanded {
  // The defaults must be set before expanding, since the records start from them. ExpandTags
  // changes its argument in place, so it works on the copy in Text.
  explicit TExpanded(const WideString& source, bool tags = true) : Text(source) {
    List.TagsEnabled = tags;
    List.SetDefaults(clBlack, 10, TFontStyles{});
    List.ExpandTags(Text);
  }
  const TktxHTMLTag& At(Integer i) const { return *List.GetLine(0)->GetTag(i); }
  Integer Count() const { return List.GetLineCount() ? List.GetLine(0)->GetTagCount() : 0; }
  WideString Text;
  TktxHTMLTagsList List;
};

}  // namespace

// Source positions count from 1 and include the tags: "a" is 1, "<b>" takes 2 to 4, "c" is 5,
// "</b>" takes 6 to 9 and "d" is 10. The first character has the default format and so counts as
// the same as its predecessor.
TEST(TextTags, RecordsFollowTagsWithSourcePositionsAndRuns) {
  TExpanded e(u"a<b>c</b>d");
  EXPECT_EQ(u"acd", e.Text);
  ASSERT_EQ(3, e.Count());
  EXPECT_EQ(1, e.At(0).SourcePos);
  EXPECT_EQ(5, e.At(1).SourcePos);
  EXPECT_EQ(10, e.At(2).SourcePos);
  EXPECT_TRUE(e.At(0).SameAsPrevious);
  EXPECT_TRUE(e.At(1).FontStyle.Contains(fsBold));
  EXPECT_FALSE(e.At(1).SameAsPrevious);
  EXPECT_FALSE(e.At(2).FontStyle.Contains(fsBold));
  EXPECT_FALSE(e.At(2).SameAsPrevious);
}

// Both tags shrink 10 points to 7 and differ in Lowered: 1 for a subscript, 0 for a superscript.
// Tag names are accepted in capitals too.
TEST(TextTags, SubscriptIsSmallerAndLowered) {
  TExpanded e(u"H<sub>2</sub>O");
  EXPECT_EQ(u"H2O", e.Text);
  EXPECT_EQ(7, e.At(1).FontSize);
  EXPECT_EQ(1, e.At(1).Lowered);
  EXPECT_TRUE(e.At(1).Reduced);
  EXPECT_EQ(10, e.At(2).FontSize);
  EXPECT_EQ(0, e.At(2).Lowered);
  TExpanded sup(u"м<SUP>2</SUP>");
  EXPECT_EQ(u"м2", sup.Text);
  EXPECT_EQ(0, sup.At(1).Lowered);
  EXPECT_EQ(7, sup.At(1).FontSize);
}

TEST(TextTags, TagTable) {
  struct TCase {
    const char16_t* Source;
    const char16_t* Visible;
    TColor Color;  // of the last record
    TFontStyles Style;
  };
  // A tag that cannot be read, such as a "#" colour without quotes or an unknown colour name,
  // stays in the text. A closing tag after the last character adds no record, so "к" is still both
  // italic and underlined.
  const TCase cases[] = {
      {u"<FONT COLOR=\"#FF0000\">Итого", u"Итого", clRed, {}},
      {u"<font color=Red>Итого", u"Итого", clRed, {}},
      {u"<font color=\"#00FF00\">a</font>b", u"ab", clBlack, {}},
      {u"<font color=#FF0000>x", u"<font color=#FF0000>x", clBlack, {}},
      {u"<font color=Сиреневый>x", u"<font color=Сиреневый>x", clBlack, {}},
      {u"a < b", u"a < b", clBlack, {}},
      {u"<i><u>к</u>", u"к", clBlack, {fsItalic, fsUnderline}},
      {u"<strike>сумма", u"сумма", clBlack, {fsStrikeOut}},
      {u"<strike>с</strike>д", u"сд", clBlack, {}},
      {u"<x>", u"<x>", clBlack, {}},
      {u"<abcd>", u"<abcd>", clBlack, {}},
      // A keyword shown earlier as text does not hide a later tag.
      {u"STRIKE> <strike>ж", u"STRIKE> ж", clBlack, {fsStrikeOut}},
      {u"FONT> <font color=Red>ж</font>", u"FONT> ж", clRed, {}},
  };
  for (const TCase& c : cases) {
    TExpanded e(c.Source);
    EXPECT_EQ(WideString(c.Visible), e.Text) << WideToAnsi(c.Source);
    // One record per visible character; this also stops the test before the last record is read
    // from a list of another length.
    ASSERT_EQ(Integer(e.Text.size()), e.Count()) << WideToAnsi(c.Source);
    EXPECT_EQ(c.Color, e.At(e.Count() - 1).FontColor) << WideToAnsi(c.Source);
    EXPECT_TRUE(c.Style == e.At(e.Count() - 1).FontStyle) << WideToAnsi(c.Source);
  }
}

TEST(TextTags, NoWrapSpanMarksItsCharacters) {
  TExpanded e(u"a<nowrap>b c</nowrap>d");
  EXPECT_EQ(u"ab cd", e.Text);
  EXPECT_FALSE(e.At(0).NoWrap);
  // Record 2 is the blank between "b" and "c", the place where a line could otherwise be broken.
  EXPECT_TRUE(e.At(2).NoWrap);
  EXPECT_FALSE(e.At(4).NoWrap);
}

TEST(TextTags, TagOnlyAndEmptyLines) {
  TExpanded onlyTags(u"<b></b>");
  // A line of nothing but tags becomes one blank, so there is a character to carry a record; a
  // truly empty line gets none.
  EXPECT_EQ(u" ", onlyTags.Text);
  EXPECT_EQ(1, onlyTags.Count());
  TExpanded empty(u"");
  EXPECT_EQ(u"", empty.Text);
  EXPECT_EQ(0, empty.Count());
}

TEST(TextTags, DisabledTagsAreText) {
  TExpanded e(u"<b>Ж</b>", false);
  EXPECT_EQ(u"<b>Ж</b>", e.Text);
  // Three characters for "<b>", one for "Ж" and four for "</b>".
  ASSERT_EQ(8, e.Count());
  for (Integer i = 0; i < e.Count(); ++i)
    EXPECT_TRUE(e.At(i).SameAsPrevious);
}

TEST(TextTags, NonHexColourRaises) {
  // A quoted value starting with "#" is taken as a hex number, so a wrong digit raises from the
  // constructor instead of leaving the tag as text.
  EXPECT_THROW(TExpanded(u"<font color=\"#GG0000\">x"), EConvertError);
}

TEST(TextTags, BreakLineCarriesFormatIntoTheNextLine) {
  TExpanded e(u"<b>аб вг</b>");
  e.List.BreakLine(3, false);  // after the blank's record
  ASSERT_EQ(2, e.List.GetLineCount());
  EXPECT_EQ(3, e.List.GetLine(0)->GetTagCount());
  const TktxHTMLTag* next = e.List.GetLine(1)->GetTag(0);
  EXPECT_TRUE(next->FontStyle.Contains(fsBold));
  EXPECT_EQ(e.List.GetLine(0)->GetTag(2)->SourcePos, next->SourcePos);  // the blank's
  // A break acts on the last line, here the one just made: one record stays, and the hyphen gets a
  // second.
  e.List.BreakLine(1, true);
  ASSERT_EQ(3, e.List.GetLineCount());
  EXPECT_EQ(2, e.List.GetLine(1)->GetTagCount());  // the hyphen's record added
  e.List.BreakLine(5, false);                      // no more records than that: no change
  EXPECT_EQ(3, e.List.GetLineCount());
}

// A text is measured as its font's code page holds it; a character that
// comes back unchanged from one code page may be lost in another, and one
// lost character loses only itself.
TEST(TextTags, TextInFontCharsetLosesWhatTheCodePageCannotHold) {
  struct TCase {
    Byte Charset;
    WideString Text, Expected;
  };
  // The Cyrillic code page holds the euro sign but not ü, the western one ü but no Cyrillic. Each
  // lost character becomes a single "?", so the five letters of "Итого" give five. With the
  // default charset nothing is lost.
  const TCase cases[] = {
      {RUSSIAN_CHARSET, u"Итого: 12,50 €", u"Итого: 12,50 €"},
      {RUSSIAN_CHARSET, u"Итого: ü", u"Итого: ?"},
      {ANSI_CHARSET, u"Итого", u"?????"},
      {ANSI_CHARSET, u"Total ü", u"Total ü"},
      {RUSSIAN_CHARSET, u"Итого", u"Итого"},
      {DEFAULT_CHARSET, u"ü Ω", u"ü Ω"},
  };
  TFont font;
  for (const TCase& c : cases) {
    font.SetCharset(c.Charset);
    EXPECT_EQ(c.Expected, TextInFontCharset(c.Text, &font, false)) << int(c.Charset);
    // With the last argument true the text comes back unchanged, whatever the charset.
    EXPECT_EQ(c.Text, TextInFontCharset(c.Text, &font, true)) << int(c.Charset);
  }
}

// Characters between tags take their records a run at a time: each keeps
// its own source position, and only the first of a run starts it.
TEST(TextTags, RunsBetweenTagsKeepPositionsAndFormat) {
  TExpanded e(u"аб<b>вгд</b>е");
  ASSERT_EQ(u"абвгде", e.Text);
  struct TCase {
    Integer SourcePos;
    bool Bold, SameAsPrevious;
  };
  // "<b>" takes positions 3 to 5 and "</b>" 9 to 12, so the bold run covers 6 to 8 and "е" is at
  // 13. SameAsPrevious is false just where the format changes, at "в" and at "е".
  const TCase expected[] = {{1, false, true}, {2, false, true}, {6, true, false},
                            {7, true, true},  {8, true, true},  {13, false, false}};
  ASSERT_EQ(6, e.Count());
  for (Integer i = 0; i < 6; ++i) {
    EXPECT_EQ(expected[i].SourcePos, e.At(i).SourcePos) << i;
    EXPECT_EQ(expected[i].Bold, e.At(i).FontStyle.Contains(fsBold)) << i;
    EXPECT_EQ(expected[i].SameAsPrevious, e.At(i).SameAsPrevious) << i;
  }
}
