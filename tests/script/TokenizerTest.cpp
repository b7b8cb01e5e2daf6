// The tokenizer: comments under each syntax setting, line continuation,
// numbers, strings in both quoting styles, bracket texts, positions.
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/CodePages.h"
#include "script/Script.h"
#include "script/Tokenizer.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

using script_test::Lines;

TEST(Tokenizer, SkipsBothCommentKindsAndStopsAtAnUnclosedOne) {
  TmvParser p;
  p.SetText("{ a } (* b *) // c\r\nx");
  EXPECT_EQ(p.GetIdentifier(), "x");

  p.SetText("{ never closed");
  p.SkipSpaces();
  EXPECT_EQ(p.Position(), p.Size() + 1);
  EXPECT_EQ(p.GetWord(), "");
}

TEST(Tokenizer, SignificantLineEndsSurviveTrailingCommentsOnly) {
  TmvParser p;
  p.SkipEOL = false;
  p.CommentLine1 = "'";
  p.CommentLine2 = "rem";
  p.SetText("a ' note\r\nb");
  EXPECT_EQ(p.GetWord(), "a");
  EXPECT_TRUE(p.GetLineEnd());
  EXPECT_EQ(p.GetWord(), "b");

  p.SetText("' note\r\nb");
  EXPECT_EQ(p.GetWord(), "b");

  // The second marker is compared case-sensitively and is a plain prefix.
  p.SetText("rem x\r\nb");
  EXPECT_EQ(p.GetWord(), "b");
  p.SetText("REM x");
  EXPECT_EQ(p.GetWord(), "REM");
  p.SetText("remainder\r\nb");
  EXPECT_EQ(p.GetWord(), "b");
}

TEST(Tokenizer, SkipCharacterJoinsLines) {
  TmvParser p;
  p.SkipEOL = false;
  p.SkipChar = '_';
  p.SetText("a _\r\nb");
  EXPECT_EQ(p.GetWord(), "a");
  EXPECT_FALSE(p.GetLineEnd());
  EXPECT_EQ(p.GetWord(), "b");

  // A long run of skip characters is no deeper than a short one.
  p.SetText(AnsiString(1000000, '_') + "x");
  EXPECT_EQ(p.GetWord(), "x");
}

TEST(Tokenizer, NumbersStopWhereTheirFormEnds) {
  struct Case {
    const char* hex;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"$", "1..5", "1"},    {"$", "1.5e", "1.5"},
      {"$", "2E+3", "2E+3"}, {"$", "1.25E-2x", "1.25E-2"},
      {"$", "$1F", "$1F"},   {"$", "$", ""},
      {"$", "12ab", "12"},   {"0x", "0xFF", "$FF"},
      {"0x", "0x", ""},      {"$", "x1", ""},
      {"$", "  7", "7"},
  };
  for (const Case& c : cases) {
    TmvParser p;
    p.HexSequence = c.hex;
    p.SetText(c.text);
    EXPECT_EQ(p.GetNumber(), c.expected) << c.text;
  }
}

TEST(Tokenizer, StringsAreNormalisedToSingleQuotes) {
  TmvParser p;
  p.SetText("'a''b'#65#$42'c'");
  EXPECT_EQ(p.GetString(), "'a'bABc'");

  p.SetText("'it''s'");
  EXPECT_EQ(p.GetString(), "'it's'");

  p.SetText("'open\r\n'");
  EXPECT_EQ(p.GetString(), "");
  EXPECT_EQ(p.Position(), 1);

  p.SetText("#");
  EXPECT_EQ(p.GetString(), "");
  EXPECT_EQ(p.Position(), 1);

  p.StringQuote = '"';
  p.SpecStrChar = true;
  p.SetText(R"("a\"b\n\x41\x\\")");
  EXPECT_EQ(p.GetString(), "'a\"b\nA\\'");

  p.SetText("\"Сумма\"#9"_a);
  EXPECT_EQ(p.GetString(), "'Сумма\t'"_a);
}

TEST(Tokenizer, KeywordsFollowTheCaseSetting) {
  TmvParser p;
  p.AddKeyword("begin");
  p.SetText("BEGIN x");
  EXPECT_EQ(p.GetIdentifier(), "");
  EXPECT_EQ(p.GetIdentifier(), "x");
  p.CaseSensitive = true;
  p.SetText("BEGIN");
  EXPECT_EQ(p.GetIdentifier(), "BEGIN");

  p.SetText("Имя"_a);
  EXPECT_EQ(p.GetIdentifier(), "");
  p.AddHighIdentChars();
  p.SetText("Имя"_a);
  EXPECT_EQ(p.GetIdentifier(), "Имя"_a);
}

TEST(Tokenizer, PunctuationAndBracketText) {
  TmvParser p;
  p.SetText("_a");
  EXPECT_EQ(p.GetPunctuation(), "_");
  p.SetText(" ;");
  EXPECT_EQ(p.GetPunctuation(), "");

  p.SetText("<a.\"b>c\"[1]>");
  EXPECT_EQ(p.GetPunctuation(), "<");
  EXPECT_EQ(p.GetBracketText(), "a.\"b>c\"[1]");
  EXPECT_EQ(p.GetPunctuation(), ">");

  p.SetText("<never closed");
  p.GetPunctuation();
  EXPECT_EQ(p.GetBracketText(), "never closed");
}

TEST(Tokenizer, LineColumnConversionsBothWays) {
  TmvParser p;
  p.SetText("ab\r\ncd");
  const char* expected[] = {"1:1", "1:2", "1:3", "1:4", "2:1", "2:2"};
  for (Integer position = 1; position <= 6; ++position)
    EXPECT_EQ(p.PositionToLineColumn(position), expected[position - 1]) << position;
  EXPECT_EQ(p.LineColumnToPosition({1, 2}), 5);
  EXPECT_EQ(p.LineColumnToPosition({1, 3}), -1);
}

TEST(Tokenizer, BinaryBytesNeverReadPastTheText) {
  const AnsiString text("\0\x98\xFF'\xFF\0\xFF{\0", 9);
  TmvParser p;
  p.AddHighIdentChars();
  p.SetText(text);
  for (int i = 0; i < 20; ++i) {
    p.GetWord();
    p.GetNumber();
    p.GetString();
    p.GetPunctuation();
    p.SkipSpaces();
    EXPECT_LE(p.Position(), p.Size() + 1);
  }
}

// Mistakes that the reader of characters meets, in each language, as the
// report compiles its script (Cyrillic names allowed): the message names the
// line and column where the reading stopped.
TEST(Tokenizer, ScriptMistakesArePlacedAtTheirLineAndColumn) {
  struct Case {
    const char* language;
    std::vector<const char*> lines;
    const char* error;
    const char* position;
  };
  const Case cases[] = {
      // A string not closed on its line is no string: the expression
      // fails at its opening quote.
      {"PascalScript",
       {"var Сумма: String;", "begin", "  Сумма := 'Итого;", "end."},
       "Expression expected",
       "3:12"},
      {"C++Script",
       {"string Сумма;", "{", "  Сумма = \"Итого;", "}"},
       "Expression expected",
       "3:11"},
      {"BasicScript", {"Сумма = \"Итого", "x = 1"}, "Expression expected", "1:9"},
      {"JScript", {"var Сумма = \"Итого;", "x = 1;"}, "Expression expected", "1:13"},
      // A block comment never closed runs to the end of the text.
      {"PascalScript",
       {"var Сумма: String;", "begin", "  { не закрыт", "  Сумма := 'а'", "end."},
       "';' expected",
       "6:1"},
      {"C++Script",
       {"string Сумма;", "{", "  /* не закрыт", "  Сумма = \"а\";", "}"},
       "'}' expected",
       "6:1"},
      // "1,5" is no number: the comma ends the number 1.
      {"PascalScript",
       {"var Сумма: Extended;", "begin", "  Сумма := 1,5;", "end."},
       "';' expected",
       "3:13"},
  };
  for (const Case& c : cases) {
    TmvScript script;
    script.AddRTTI();
    script.HighCharIdents = true;
    script.SyntaxType = c.language;
    AnsiString text;
    for (const char* line : c.lines)
      text += Utf8ToAnsi(line) + "\r\n";
    script.Lines()->SetText(text);
    EXPECT_FALSE(script.Compile()) << c.language << ": " << c.lines.front();
    EXPECT_EQ(script.LastError, c.error) << c.language << ": " << c.lines.front();
    EXPECT_EQ(script.LastErrorPos, c.position) << c.language << ": " << c.lines.front();
  }
}

// A second hexadecimal prefix (Basic's "&H") is read in either case beside
// the first, and comes back as "$"; without a hexadecimal digit behind it
// there is no number.
TEST(Tokenizer, ASecondHexPrefixReadsInEitherCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"&HFF", "$FF"}, {"&hff", "$ff"},   {"0x1F", "$1F"}, {"&H", ""},
      {"&Hx", ""},     {"&H1F+1", "$1F"}, {"12&H3", "12"}, {"& H1", ""},
  };
  for (const auto& [text, expected] : cases) {
    TmvParser p;
    p.HexSequence = "0x";
    p.HexSequence2 = "&H";
    p.SetText(text);
    EXPECT_EQ(p.GetNumber(), expected) << text;
  }
}

// ResetSyntax brings back every default, the second hexadecimal prefix
// (none) with the rest: a Basic script whose text asks for Pascal reads no
// "&H" number, as a Pascal script does not.
TEST(Tokenizer, ResettingTheSyntaxForgetsTheSecondHexPrefix) {
  TmvParser p;
  p.HexSequence2 = "&H";
  p.ResetSyntax();
  p.SetText("&H1F");
  EXPECT_EQ(p.GetNumber(), "");

  for (const char* language : {"PascalScript", "BasicScript"}) {
    TmvScript script;
    script.AddRTTI();
    script.SyntaxType = language;
    script.Lines()->SetText(
        Lines({"#language PascalScript", "var x: Integer;", "begin", "  x := &H1F", "end."}));
    EXPECT_FALSE(script.Compile()) << language << ": &H1F read as a Pascal number";
  }
}

}  // namespace
