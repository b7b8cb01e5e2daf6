/*
 * Parses small RTF texts with TGmlRtf and compares the resulting tree, its font and colour tables
 * and its errors with expected values. Parsing happens in the constructor, so a damaged text shows
 * up as an EGmlError before a node can be asked for. Where the written form matters, the tree goes
 * back to text through Written, which checks the parser and the writer together.
 */
#include <gtest/gtest.h>

#include "report/output/ktxGML.h"

namespace {

AnsiString Written(TGmlRtfNode* node) {
  TStringStream stream;
  node->SaveToStream(&stream);
  return stream.DataString();
}

TEST(RtfTreeTest, TextsAreWrittenBackInTheTreesOwnForm) {
  // The written form can differ from the source: hex digits come out in lower case, CR and LF in
  // the text disappear, and a line feed is put before \par and between two neighbouring groups. An
  // escape without valid hex digits, \'x1, stays as it was.
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"{\\rtf1 Hello}", "{\\rtf1 Hello}"},
      {"\\'e9", "\\'e9"},
      {"\\'E9", "\\'e9"},
      {"\\'x1", "\\'x1"},
      {"\\par text", "\n\\par text"},
      {"a\r\nb\\b c", "ab\\b c"},
      {"\\\\\\{\\}x", "\\\\\\{\\}x"},
      {"{\\b x}{\\i y}", "{\\b x}\n{\\i y}"},
      // An empty group ends the list: what follows it is not in the tree.
      {"{\\b x}{}tail", "{\\b x}"},
  };
  for (const Case& c : cases) {
    TGmlRtf rtf(c.text);
    EXPECT_EQ(c.written, Written(rtf.Root())) << c.text;
  }
}

TEST(RtfTreeTest, ControlWordValues) {
  struct Case {
    const char* text;
    bool hasValue;
    Integer value;
  } cases[] = {{"\\li-24 ", true, -24}, {"\\li+24 ", true, 24}, {"\\li x", false, 0}};
  for (const Case& c : cases) {
    TGmlRtf rtf(c.text);
    auto* word = dynamic_cast<TGmlRtfControl*>(rtf.Root()->SubNode(0));
    ASSERT_TRUE(word) << c.text;
    EXPECT_EQ("li", word->GetName());
    EXPECT_EQ(c.hasValue, word->HasValue) << c.text;
    // A word without a number has no default value: GetValue throws, so callers must look at
    // HasValue first.
    if (c.hasValue)
      EXPECT_EQ(c.value, word->GetValue());
    else
      EXPECT_THROW(word->GetValue(), EGmlError);
  }
}

TEST(RtfTreeTest, NodeKindsOfAGroup) {
  TGmlRtf rtf("{\\rtf1 Hello\\'e9\\~}");
  auto* group = dynamic_cast<TGmlRtfGroup*>(rtf.Root()->SubNode(0));
  ASSERT_TRUE(group);
  // The four nodes are the word \rtf1, the text, the character \'e9 and the symbol \~. The casts
  // below are unchecked and rely on this order.
  ASSERT_EQ(4, group->SubCount());
  EXPECT_EQ(1, static_cast<TGmlRtfControl*>(group->SubNode(0))->GetValue());
  EXPECT_EQ("Hello", group->SubNode(1)->GetBody());
  // Hex e9 is 14 * 16 + 9 = 233.
  EXPECT_EQ(233, static_cast<TGmlRtfNumber*>(group->SubNode(2))->Value);
  EXPECT_EQ('~', static_cast<TGmlRtfSymbol*>(group->SubNode(3))->Symbol);
  EXPECT_EQ(group, group->SubNode(1)->Parent);
  EXPECT_EQ(1, group->SubNode(1)->IndexInParent());
}

TEST(RtfTreeTest, FontAndColourTables) {
  TGmlRtf rtf(
      "{\\rtf1{\\fonttbl{\\f1\\fcharset204 Arial;}{\\fcharset0 Times;}{\\f2 Courier;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}}");
  ASSERT_EQ(3, rtf.FontCount());
  EXPECT_EQ(1, RtfFontNumber(rtf.Fonts(0)));
  EXPECT_EQ(204, RtfFontCharset(rtf.Fonts(0)));
  EXPECT_EQ("Arial", RtfFontName(rtf.Fonts(0)));
  // A font entry without \f has the number -1, which keeps it apart from a real font 0.
  EXPECT_EQ(-1, RtfFontNumber(rtf.Fonts(1)));
  EXPECT_EQ(0, RtfFontCharset(rtf.Fonts(2)));
  // An index past the last font gives a null pointer, not an exception.
  EXPECT_EQ(nullptr, rtf.Fonts(3));
  // The semicolon right after \colortbl closes an empty entry that is not counted, so three
  // semicolons make two colours.
  ASSERT_EQ(2, rtf.ColorCount());
  EXPECT_EQ("\\red255\\green0\\blue0", RtfColorText(rtf.Colors(0)));
  EXPECT_EQ("\\red0\\green0\\blue255", RtfColorText(rtf.Colors(1)));
}

TEST(RtfTreeTest, Errors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"x", "Range for parsing [0, 1) is out of bounds [0, 1)"},
      {"{\\colortbl;\\red1\\red2;}", "Invalid RTF color table"},
      {"{\\colortbl;\\red1\\green2;}", "Invalid RTF color table"},
  };
  for (const Case& c : cases) {
    try {
      TGmlRtf rtf(c.text);
      // Reached only when the constructor accepted the text.
      ADD_FAILURE() << c.text;
    } catch (const EGmlError& e) {
      EXPECT_EQ(c.message, e.Message()) << c.text;
    }
  }
  TGmlRtf rtf("{\\b x}");
  EXPECT_THROW(rtf.Root()->SubRange(1, 0), EGmlError);
  // The text has six characters, so 5 is the last valid index and 6 is the first one outside.
  EXPECT_THROW(rtf.CharAt(6), EGmlError);
}

TEST(RtfTreeTest, DetachedWordsAndSubRangesMakeANewGroup) {
  TGmlRtf rtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Text\\par\\pard More}");
  TGmlNode* pard = rtf.Root()->FindFirst("pard");
  // Parent and index are taken before the loop, because pard is itself one of the nodes detached
  // there.
  TGmlNode* parent = pard->Parent;
  const Integer index = pard->IndexInParent();
  for (TGmlNode* word : rtf.Root()->FindAll("pard", 0))
    word->Detach(true);
  auto* group = rtf.NewNode<TGmlRtfGroup>();
  // \pard stood at index 2, after \rtf1 and the font table. With both \pard words gone, that index
  // holds \f0, and -1 takes everything from there to the end.
  group->SubNodes = parent->SubRange(index, -1);
  EXPECT_EQ("{\\f0\\fs20 Text\n\\par More}", Written(group));
  // One \f is in the font table and one in the body: \fs20 does not match, and the body's word is
  // still found from the root after being given to the new group.
  EXPECT_EQ(2u, rtf.Root()->FindAll("f", 0).size());
  EXPECT_EQ(3u, rtf.Root()->FindAll("", 3).size());
}

// Bytes 0x81 and 0x82 of the text are characters, not a backslash or a brace.
TEST(RtfTreeTest, EightBitCharactersOfTheTextAreText) {
  // "‚" (0x82) and "Ѓ" (0x81) in Windows-1251, written without escapes.
  for (const AnsiString text : {"{\\rtf1 \x82\xf6\xe8\xf2\xe0\xf2\xe0\x91}", "{\\rtf1 \x81x}"}) {
    TGmlRtf rtf(text);
    EXPECT_EQ(text, Written(rtf.Root())) << text;
  }
}

// A damaged text of deeply nested groups does not overflow the stack.
TEST(RtfTreeTest, DeeplyNestedGroupsAreRefusedOrParsedWithoutACrash) {
  const size_t depth = 1000000;
  const AnsiString text = AnsiString(depth, '{') + "x" + AnsiString(depth, '}');
  // The tree is also destroyed inside this block, so releasing a million levels is tested along
  // with parsing them.
  try {
    TGmlRtf rtf(text);
    EXPECT_EQ(1, rtf.Root()->SubCount());
  } catch (const EGmlError&) {
  }
}

}  // namespace
