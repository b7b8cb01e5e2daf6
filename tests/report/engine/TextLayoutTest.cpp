#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/DrawText.h"
#include "report/engine/ktxDrawText.h"

namespace {

struct TOptions {
  bool WordWrap = true;
  bool Tags = false;
  bool WordBreak = false;
  Integer Rotation = 0;
  Extended LineGap = 2;
  Integer FontSize = 10;
  bool Bold = false;
  Extended ParaIndent = 0;
  Extended CharGap = 0;
  const char* Face = "Arial";
  TFontCharset Charset = DEFAULT_CHARSET;
  bool KeepDefaultCharset = false;
};

// One layout over Arial (its metric-compatible face) unless told another,
// loaded with lines in a rectangle of screen pixels at scale 1.
class TLayout {
 public:
  void Load(const std::vector<WideString>& lines, Integer width, Integer height = 10000,
            TOptions options = {}) {
    Configure(width, height, options);
    TktxWideStrings strings;
    for (const WideString& line : lines)
      strings.Add(line);
    Layout.AssignLines(&strings);
  }
  void Configure(Integer width, Integer height, TOptions options) {
    FFont.SetName(options.Face);
    FFont.SetCharset(options.Charset);
    FFont.SetSize(options.FontSize);
    FFont.SetStyle(options.Bold ? TFontStyles{fsBold} : TFontStyles{});
    Layout.AssignFont(&FFont);
    Layout.KeepDefaultCharset = options.KeepDefaultCharset;
    Layout.ConfigureLayout(options.WordWrap, options.Tags, false, options.WordBreak, true, true,
                           options.Rotation);
    Layout.SetSpacing(options.ParaIndent, options.CharGap, options.LineGap);
    Layout.SetScaleAndBounds(TRect{0, 0, width, height}, TRect{0, 0, width, height}, 1, 1, 1);
  }
  std::vector<WideString> Lines() const {
    std::vector<WideString> lines;
    for (Integer i = 0; i < Layout.WrappedLines()->Count(); ++i)
      lines.push_back(Layout.WrappedLines()->Strings(i));
    return lines;
  }

  TktxDrawText Layout;

 private:
  TFont FFont;
};

// The extent of text in 10-point Arial at 600 dpi.
Integer ExtentAt600(const WideString& text) {
  TBitmap bitmap;
  bitmap.Canvas()->Font()->SetName("Arial");
  bitmap.Canvas()->Font()->SetHeight(-83);
  TSize size{};
  GetTextExtentPoint32W(bitmap.Canvas(), text, Integer(text.size()), &size);
  return size.cx;
}

// The smallest width in screen pixels whose 600-dpi width holds text.
Integer WidthHolding(const WideString& text) {
  return Integer(std::ceil(ExtentAt600(text) / 6.25));
}

WideString Join(const std::vector<WideString>& lines, const WideString& between) {
  WideString text;
  for (size_t i = 0; i < lines.size(); ++i)
    text += (i ? between : u"") + lines[i];
  return text;
}

}  // namespace

TEST(TextLayout, LineStepHeightsAndUnusedHeight) {
  TLayout t;
  t.Load({u"Доходы"}, 100);
  EXPECT_EQ(-83, t.Layout.LayoutFont()->Height());
  EXPECT_NEAR(15.28, double(t.Layout.GetLineStep()), 1e-9);

  TOptions negative;
  negative.LineGap = -2;
  t.Load({u"а", u"б", u"в"}, 100, 10000, negative);
  EXPECT_NEAR(double(3 * t.Layout.GetLineStep() + 2), double(t.Layout.GetTextHeight()), 1e-9);

  // 12 points: 100 layout units, a step of exactly 16 pixels.
  TOptions twelve;
  twelve.LineGap = 0;
  twelve.FontSize = 12;
  struct TCase {
    Integer Bottom;
    double Unused;
  };
  for (const TCase& c : {TCase{47, 0.0001}, TCase{9, 0}, TCase{49, 2}}) {
    t.Load({u"а"}, 100, c.Bottom, twelve);
    EXPECT_NEAR(c.Unused, double(t.Layout.GetUnusedHeight()), 1e-12) << c.Bottom;
  }
  t.Load({}, 100);
  EXPECT_EQ(0, t.Layout.GetTextHeight());
  EXPECT_EQ(0, t.Layout.GetMaxLineWidth());
}

TEST(TextLayout, CyrillicParagraphWrapsAtBlanksWithinTheWidth) {
  const WideString text = u"Оплата по договору поставки товаров за первый квартал 2024 года";
  TLayout t;
  t.Load({text}, 90);
  const std::vector<WideString> lines = t.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(text, Join(lines, u" "));  // the blanks at the breaks are dropped
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(ExtentAt600(lines[i]), Integer(std::lround(90 * 6.25))) << i;
    if (i + 1 < lines.size()) {
      const WideString next = lines[i + 1].substr(0, lines[i + 1].find(u' '));
      EXPECT_GT(ExtentAt600(lines[i] + u" " + next), Integer(std::lround(90 * 6.25))) << i;
    }
    EXPECT_EQ(Integer(i == 0 ? ktxParaFirst : 0) | (i + 1 == lines.size() ? ktxParaLast : 0),
              t.Layout.LineFlags(Integer(i)));
  }
  EXPECT_GT(t.Layout.GetMaxLineWidth(), 60);
  EXPECT_LE(t.Layout.GetMaxLineWidth(), 90);
}

TEST(TextLayout, LongWordsAndWideCharacters) {
  TLayout t;
  const WideString word = u"Сверхпрочностьнеобходима";
  t.Load({word}, 40);
  std::vector<WideString> lines = t.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(word, Join(lines, u""));  // cut at the last character that fits
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_GT(ExtentAt600(lines[i] + lines[i + 1].substr(0, 1)), 250) << i;

  t.Load({u"ЖЖ"}, 3);
  EXPECT_EQ((std::vector<WideString>{u"Ж", u"Ж"}), t.Lines());

  TOptions noWrap;
  noWrap.WordWrap = false;
  t.Load({word, u""}, 40, 10000, noWrap);
  EXPECT_EQ((std::vector<WideString>{word, u" "}), t.Lines());
}

TEST(TextLayout, WordBreakHyphenatesAtRussianSyllables) {
  // Fit 7 ("Бухгалт") leaves the largest point below it: after "Бухгал".
  TOptions hyphenate;
  hyphenate.WordBreak = true;
  TLayout t;
  const Integer width = WidthHolding(u"Бухгалт");
  ASSERT_GT(ExtentAt600(u"Бухгалте"), Integer(std::lround(width * 6.25)));
  t.Load({u"Бухгалтерия"}, width, 10000, hyphenate);
  EXPECT_EQ((std::vector<WideString>{u"Бухгал-", u"терия"}), t.Lines());

  // After a blank the word that overflows is hyphenated on the same line.
  t.Load({u"Книга бухгалтерии"}, WidthHolding(u"Книга бухг"), 10000, hyphenate);
  EXPECT_EQ((std::vector<WideString>{u"Книга бух-", u"галтерии"}), t.Lines());

  // "Ванна": no break between a vowel and a doubled consonant before a
  // vowel, so it splits between the two н.
  t.Load({u"Ванна"}, WidthHolding(u"Ванн"), 10000, hyphenate);
  EXPECT_EQ((std::vector<WideString>{u"Ван-", u"на"}), t.Lines());

  // Without a point (a three-letter word) the word is cut.
  t.Load({u"дом"}, WidthHolding(u"до"), 10000, hyphenate);
  EXPECT_EQ((std::vector<WideString>{u"до", u"м"}), t.Lines());
}

TEST(TextLayout, TextOnItsSideWrapsAtTheHeight) {
  const WideString text = u"Сумма налога к уплате";
  TLayout t;
  for (Integer rotation : {90, 270, -90}) {
    TOptions turned;
    turned.Rotation = rotation;
    t.Load({text}, 30, 200, turned);  // narrow but tall: one line
    EXPECT_EQ(1, t.Layout.WrappedLines()->Count()) << rotation;
  }
  TOptions upright;
  t.Load({text}, 30, 200, upright);
  EXPECT_GT(t.Layout.WrappedLines()->Count(), 1);
}

TEST(TextLayout, SplitAfterAHyphenKeepsTheHyphen) {
  TOptions hyphenate;
  hyphenate.WordBreak = true;
  TLayout t;
  t.Load({u"Бухгалтерия"}, WidthHolding(u"Бухгалт"), 15, hyphenate);
  ASSERT_EQ((std::vector<WideString>{u"Бухгал-", u"терия"}), t.Lines());
  bool paraBreak = false;
  WideString rest;
  t.Layout.TakeOverflowText(paraBreak, rest);
  EXPECT_TRUE(paraBreak);
  EXPECT_EQ(u"Бухгал-", t.Layout.GetFittedText());
  EXPECT_EQ(u"терия\r\n", rest);
}

TEST(TextLayout, BlanksInsideNoWrapSpansNeverBreak) {
  TOptions tags;
  tags.Tags = true;
  TLayout t;
  t.Load({u"Подпись <nowrap>Иванов И. И.</nowrap> и печать"}, WidthHolding(u"Подпись Иванов"),
         10000, tags);
  const std::vector<WideString> lines = t.Lines();
  bool whole = false;
  for (const WideString& line : lines) {
    EXPECT_NE(u"Иванов", line);
    whole = whole || line.find(u"Иванов И. И.") != WideString::npos;
  }
  EXPECT_TRUE(whole);
}

TEST(TextLayout, SplitInsideBoldRedParagraphRestoresItsFormat) {
  TOptions tags;
  tags.Tags = true;
  TLayout t;
  const WideString source = u"<font color=\"#FF0000\"><b>один два три четыре пять шесть</b></font>";
  // One line high: 15.28 pixels.
  t.Load({source}, WidthHolding(u"один два"), 15, tags);
  ASSERT_GE(t.Lines().size(), 2u);
  const WideString first = t.Lines()[0], second = t.Lines()[1];
  bool paraBreak = false;
  WideString rest;
  t.Layout.TakeOverflowText(paraBreak, rest);
  EXPECT_TRUE(paraBreak);
  const WideString prefix = u"<font color=\"#FF0000\"><b>";
  ASSERT_EQ(prefix, rest.substr(0, prefix.size()));
  EXPECT_EQ(second, rest.substr(prefix.size(), second.size()));  // no leading blank
  EXPECT_EQ(1, t.Layout.WrappedLines()->Count());
  EXPECT_EQ(prefix + first, t.Layout.GetFittedText().substr(0, prefix.size() + first.size()));

  // A cut between paragraphs is no paragraph break; nothing to cut keeps
  // everything.
  t.Load({u"первый", u"второй"}, 100, 15, tags);
  t.Layout.TakeOverflowText(paraBreak, rest);
  EXPECT_FALSE(paraBreak);
  EXPECT_EQ(u"<font color=\"#000000\">второй\r\n", rest);
  t.Load({u"первый"}, 100, 100, tags);
  t.Layout.TakeOverflowText(paraBreak, rest);
  EXPECT_EQ(u"", rest);
  EXPECT_EQ(u"первый\r\n", t.Layout.GetFittedText());
}

TEST(TextLayout, SpreadUnitsFromTheMiddle) {
  struct TCase {
    Integer Count;
    std::vector<Integer> Expected;
  };
  const TCase cases[] = {
      {0, {0, 0, 0, 0, 0}}, {1, {0, 1, 0, 0, 0}}, {2, {1, 0, 1, 0, 0}},
      {3, {1, 0, 1, 1, 0}}, {5, {1, 1, 1, 1, 1}},
  };
  for (const TCase& c : cases) {
    std::vector<Integer> values(5, 0);
    SpreadUnits(values, 0, 4, 1, c.Count);
    EXPECT_EQ(c.Expected, values) << c.Count;
    Integer sum = 0;
    for (Integer v : values)
      sum += v;
    EXPECT_EQ(c.Count, sum);
  }
}

// A line measured alone gives the width a layout of that single line gives,
// whether it is measured directly (no tags, no wrap) or laid out.
TEST(TextLayout, SingleLineWidthIsTheWidestLineOfThatLineAlone) {
  struct Case {
    const char* Line;
    Integer Width;
    TOptions Options;
    Extended CharGap;
  } cases[] = {
      {"Оплата по договору поставки / ООО \"Ромашка\"", 400, {}, 0},
      {"25 626,00", 60, {}, 0},
      {"Ж", 2, {}, 0},
      {"Закупка материалов по договору", 40, {}, 0},  // wraps: laid out
      {"Закупка материалов", 40, {.WordWrap = false}, 0},
      {"Итого <b>за квартал</b>", 400, {.Tags = true}, 0},
      {"a < b и c > d", 400, {.Tags = true}, 0},
      {"a < b и c > d", 400, {}, 0},
      {"Разрядка букв", 400, {}, 1.5},
      {"Повёрнутый текст", 30, {.Rotation = 90}, 0},
  };
  for (const Case& c : cases) {
    const WideString line = Utf8Decode(c.Line);
    TLayout alone, direct;
    alone.Load({}, c.Width, 10000, c.Options);
    alone.Layout.SetSpacing(0, c.CharGap, 2);
    TktxWideStrings single;
    single.Add(line);
    alone.Layout.AssignLines(&single);
    const bool keptAsItStands = alone.Lines() == std::vector<WideString>{line};
    const Extended expected = alone.Layout.GetMaxLineWidth();
    direct.Load({u"первая строка"}, c.Width, 10000, c.Options);
    direct.Layout.SetSpacing(0, c.CharGap, 2);
    EXPECT_EQ(direct.Layout.SingleLineWidth(line), expected) << c.Line;
    // Tags aside, a line is kept as one exactly when laying it out keeps it.
    if (!c.Options.Tags) {
      Extended width = -1;
      EXPECT_EQ(direct.Layout.KeepsAsOneLine(line, width), keptAsItStands) << c.Line;
      if (keptAsItStands) {
        EXPECT_EQ(width, expected) << c.Line;
      }
    }
  }
}

// The height of a text counted without a layout is the height its layout
// gives, for texts that are counted and texts that must be laid out.
TEST(TextLayout, TextHeightOfIsTheHeightOfTheLaidOutLines) {
  struct Case {
    std::vector<const char*> Lines;
    Integer Width;
    TOptions Options;
  } cases[] = {
      {{}, 100, {}},
      {{""}, 100, {}},
      {{"", "", ""}, 100, {}},
      {{"25 626,00"}, 100, {}},
      {{"Ж"}, 2, {}},
      {{"Оплата по договору", "", "поставки / ООО \"Ромашка\""}, 400, {}},
      {{"Закупка материалов по договору"}, 40, {}},  // wraps
      {{"01.02.2024", "Закупка материалов по договору"}, 60, {}},
      {{"Закупка материалов по договору"}, 40, {.WordWrap = false}},
      {{"Итого <b>за квартал</b>"}, 400, {.Tags = true}},
      {{"a < b и c > d"}, 400, {}},
      {{"Повёрнутый текст"}, 30, {.Rotation = 90}},
      {{"Две строки", "с отрицательным зазором"}, 400, {.LineGap = -3}},
  };
  for (const Case& c : cases) {
    std::vector<WideString> lines;
    TktxWideStrings strings;
    for (const char* line : c.Lines) {
      lines.push_back(Utf8Decode(line));
      strings.Add(lines.back());
    }
    TLayout laidOut, counted;
    laidOut.Load(lines, c.Width, 10000, c.Options);
    // Loaded with another text first: nothing of it may count.
    counted.Load({u"первая строка", u"вторая строка"}, c.Width, 10000, c.Options);
    EXPECT_EQ(counted.Layout.TextHeightOf(&strings), laidOut.Layout.GetTextHeight())
        << (c.Lines.empty() ? "" : c.Lines[0]);
  }
}

// One layout counts texts of the same settings in turn, twice round: each
// text's count is its own, texts of the same words broken into other lines
// too.
TEST(TextLayout, TextHeightOfCountsEachTextAsItsOwn) {
  const std::vector<std::vector<WideString>> texts = {
      {u"Закупка материалов по договору"},
      {u"Закупка материалов по договору поставки № 7"},
      {u"Закупка материалов", u"по договору"},
      {u"Закупка", u"материалов по договору"},
  };
  TLayout counted;
  counted.Configure(60, 10000, {});
  for (int round = 0; round < 2; ++round)
    for (const std::vector<WideString>& lines : texts) {
      TktxWideStrings strings;
      for (const WideString& line : lines)
        strings.Add(line);
      TLayout laidOut;
      laidOut.Load(lines, 60);
      EXPECT_EQ(counted.Layout.TextHeightOf(&strings), laidOut.Layout.GetTextHeight())
          << Utf8Encode(Join(lines, u" / ")) << ", counted after the other texts";
    }
}

// A text counted once is counted anew whenever anything its wrapping
// depends on changes: one layout goes through every setting in turn.
TEST(TextLayout, TextHeightOfFollowsEverySettingOfTheSameText) {
  struct Case {
    const char* Name;
    Integer Width;
    Integer Height;
    TOptions Options;
  } cases[] = {
      {"plain", 120, 10000, {}},
      {"again", 120, 10000, {}},
      {"narrower", 70, 10000, {}},
      {"larger font", 120, 10000, {.FontSize = 14}},
      {"bold", 120, 10000, {.Bold = true}},
      {"no wrap", 120, 10000, {.WordWrap = false}},
      {"tags", 120, 10000, {.Tags = true}},
      {"tags, no wrap", 120, 10000, {.WordWrap = false, .Tags = true}},
      {"word break", 70, 10000, {.WordBreak = true}},
      {"turned", 120, 60, {.Rotation = 90}},
      {"turned, taller", 120, 90, {.Rotation = 90}},
      {"level in the same box", 120, 90, {}},
      {"indent", 120, 10000, {.ParaIndent = 60}},
      {"char gap", 120, 10000, {.CharGap = 2}},
      {"plain last", 120, 10000, {}},
  };
  TktxWideStrings text;
  text.Add(u"Оплата по договору поставки <b>ООО \"Ромашка\"</b> по счёту № 12");
  text.Add(u"Договор № 7 от 01.02.2024");
  TLayout counted;
  for (const Case& c : cases) {
    TLayout laidOut;
    laidOut.Configure(c.Width, c.Height, c.Options);
    laidOut.Layout.AssignLines(&text);
    counted.Configure(c.Width, c.Height, c.Options);
    EXPECT_EQ(counted.Layout.TextHeightOf(&text), laidOut.Layout.GetTextHeight()) << c.Name;
  }
}

// A kept count must not answer for a setting that changes it: for each
// setting, at a width where the setting changes the laid-out height, the
// text is counted first without the setting, then with it.
TEST(TextLayout, TextHeightOfKeepsNoCountForAnotherSetting) {
  const struct {
    const char* Name;
    TOptions Without, With;
  } settings[] = {
      {"bold", {}, {.Bold = true}},
      {"word break", {}, {.WordBreak = true}},
      {"indent", {}, {.ParaIndent = 30}},
      {"char gap", {}, {.CharGap = 1}},
      {"word wrap off, tags on", {.Tags = true}, {.WordWrap = false, .Tags = true}},
      {"another face", {}, {.Face = "Times New Roman"}},
      {"a western charset", {}, {.Charset = ANSI_CHARSET}},
      {"the default charset kept",
       {.Charset = ANSI_CHARSET},
       {.Charset = ANSI_CHARSET, .KeepDefaultCharset = true}},
  };
  TktxWideStrings text;
  text.Add(u"Оплата <b>сельскохозяйственнопроизводственного</b> кооператива по счёту № 12");
  for (const auto& setting : settings) {
    SCOPED_TRACE(setting.Name);
    Integer width = 0;
    Extended heightWithout = 0, heightWith = 0;
    for (Integer w = 40; w <= 400 && heightWithout == heightWith; w += 5) {
      TLayout without, with;
      without.Configure(w, 10000, setting.Without);
      without.Layout.AssignLines(&text);
      with.Configure(w, 10000, setting.With);
      with.Layout.AssignLines(&text);
      width = w;
      heightWithout = without.Layout.GetTextHeight();
      heightWith = with.Layout.GetTextHeight();
    }
    ASSERT_NE(heightWithout, heightWith) << "no width where the setting changes the height";
    TLayout counted;
    counted.Configure(width, 10000, setting.Without);
    EXPECT_EQ(counted.Layout.TextHeightOf(&text), heightWithout) << "without the setting";
    counted.Configure(width, 10000, setting.With);
    EXPECT_EQ(counted.Layout.TextHeightOf(&text), heightWith)
        << "with the setting, counted after the text without it at width " << width;
  }
}
