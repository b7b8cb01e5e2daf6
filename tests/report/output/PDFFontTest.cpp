/*
 * Checks how a font becomes PDF font data: its escaped name, reference size, metrics, file bytes,
 * and the glyphs and widths gathered while lines are shaped. The shaping tests call LoadMetrics,
 * then GetGlyphs, and compare the result with the same font file read directly through FreeType.
 * The last tests exercise the splitting of bidirectional text into runs and their reordering for
 * display. The font tests need DejaVu Sans, regular and bold, to be installed.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <fstream>
#include <iterator>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/MathUtils.h"
#include "report/output/ktxPDFFont.h"

namespace {

// The caller owns the font. Tests keep it in a local declared before the TktxPDFFont built on its
// raw pointer, so the font is destroyed last.
std::unique_ptr<TFont> MakeFont(const AnsiString& name, TFontStyles style = {}) {
  auto font = std::make_unique<TFont>();
  font->SetName(name);
  font->SetSize(10);
  font->SetStyle(style);
  return font;
}

// The font file opened on its own, to check what the shaper says.
class TReferenceFace {
 public:
  explicit TReferenceFace(const AnsiString& file) {
    FT_Init_FreeType(&FLibrary);
    FT_New_Face(FLibrary, ToNativePath(file).c_str(), 0, &FFace);
  }
  ~TReferenceFace() {
    // The face must go first: FT_Done_FreeType also destroys the faces still open in the library.
    FT_Done_Face(FFace);
    FT_Done_FreeType(FLibrary);
  }
  Word Glyph(char32_t c) const { return Word(FT_Get_Char_Index(FFace, c)); }
  Integer Advance(char32_t c) const {
    FT_Fixed advance = 0;
    // FT_LOAD_NO_SCALE yields font units, so no size has to be set on the face. The result is then
    // scaled to a 1000-unit em: 1024 units in an em of 2048 give 500.
    FT_Get_Advance(FFace, Glyph(c), FT_LOAD_NO_SCALE, &advance);
    return Integer(Round(advance * 1000.0 / FFace->units_per_EM));
  }

 private:
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
};

}  // namespace

TEST(PDFFontName, EscapesAndStyleSuffix) {
  struct Case {
    AnsiString name;
    TFontStyles style;
    AnsiString expected;
  };
  // Escaping works on the bytes of the name: a space becomes #20, and the Cyrillic name gives its
  // code page 1251 bytes. Underline adds nothing to the suffix, the names starting with "MS" get
  // no suffix at all, and question marks stay as they are.
  const Case cases[] = {
      {"Times New Roman", {fsBold}, "Times#20New#20Roman,Bold"},
      {"Arial", {fsBold, fsItalic}, "Arial,BoldItalic"},
      {"Arial", {fsItalic, fsUnderline}, "Arial,Italic"},
      {"Arial (Cyr)", {}, "Arial#20#28Cyr#29"},
      {"a%<>[]{}/b", {}, "a#25#3C#3E#5B#5D#7B#7D#2Fb"},
      {"MS UI Gothic", {fsBold}, "MS#20UI#20Gothic"},
      {"MS P????", {fsItalic}, "MS#20P????"},
      {"Шрифт"_a, {fsBold}, "#D8#F0#E8#F4#F2,Bold"},
  };
  for (const Case& c : cases) {
    auto font = MakeFont(c.name, c.style);
    EXPECT_EQ(c.expected, TktxPDFFont(font.get()).GetPDFName()) << c.name;
  }
}

TEST(PDFFont, ReferenceSizeAndFontFile) {
  auto font = MakeFont("DejaVu Sans");
  TktxPDFFont pdf(font.get());
  // The size 10 from MakeFont gives way to the size whose em is 1000 pixels: 750 * 96 / 72 = 1000
  // at 96 dpi.
  EXPECT_EQ(750, pdf.Font()->Size());
  EXPECT_EQ("DejaVu Sans", pdf.Font()->Name());
  ASSERT_FALSE(pdf.FontFile().empty());

  pdf.LoadFontData();
  std::ifstream file(ToNativePath(pdf.FontFile()), std::ios::binary);
  // Stream buffer iterators skip no whitespace, so this is an exact copy of the file; the font
  // data must be the whole file, not a subset.
  const std::vector<Byte> bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes, pdf.FontData());
  EXPECT_EQ(Integer(bytes.size()), pdf.FontDataSize());

  pdf.Cleanup();
  EXPECT_EQ(0, pdf.FontDataSize());

  // At 120 dpi the em is 1000 pixels at 600 points.
  font->SetPixelsPerInch(120);
  EXPECT_EQ(600, TktxPDFFont(font.get()).Font()->Size());
}

TEST(PDFFont, MetricsInThousandthsOfEm) {
  auto regular = MakeFont("DejaVu Sans");
  auto bold = MakeFont("DejaVu Sans", {fsBold});
  TktxPDFFont r(regular.get());
  TktxPDFFont b(bold.get());
  // Metrics stay null until LoadMetrics is called.
  EXPECT_EQ(nullptr, r.Metrics());
  r.LoadMetrics();
  b.LoadMetrics();
  ASSERT_NE(nullptr, r.Metrics());
  ASSERT_NE(nullptr, b.Metrics());
  const TktxPDFFontMetrics& m = *r.Metrics();
  EXPECT_GT(m.Ascent, 600);
  EXPECT_LT(m.Ascent, 1000);
  EXPECT_LT(m.Descent, -100);
  // Height includes the internal leading; without it, exactly the em remains.
  EXPECT_EQ(1000, m.Height - m.InternalLeading);
  EXPECT_LT(m.FontBoxLeft, 0);
  EXPECT_GT(m.FontBoxTop, m.Ascent);
  EXPECT_LT(m.FontBoxBottom, m.Descent);
  EXPECT_GT(m.MaxCharWidth, m.AveCharWidth);
  EXPECT_EQ(0, m.ItalicAngle);
  EXPECT_EQ(400, m.Weight);
  EXPECT_EQ(700, b.Metrics()->Weight);
  // Bold must come from a font file of its own.
  EXPECT_NE(r.FontFile(), b.FontFile());
}

TEST(PDFFont, GlyphsOfACyrillicLine) {
  auto font = MakeFont("DejaVu Sans");
  TktxPDFFont pdf(font.get());
  pdf.LoadMetrics();
  TReferenceFace face(pdf.FontFile());

  EXPECT_TRUE(pdf.GetGlyphs(u"", false).empty());
  EXPECT_TRUE(pdf.UsedGlyphs().empty());

  const WideString line = u"Доход";
  const WideString glyphs = pdf.GetGlyphs(line, false);
  // A fatal check, because the loop below indexes both strings by the same position.
  ASSERT_EQ(line.size(), glyphs.size());
  for (size_t i = 0; i < line.size(); ++i)
    EXPECT_EQ(face.Glyph(line[i]), glyphs[i]) << i;
  // "о" comes twice and is recorded once, with its first advance.
  const std::vector<Word> chars = {u'Д', u'о', u'х', u'д'};
  // UsedChars, UsedGlyphs and Widths run in parallel, in order of first appearance: five
  // characters here leave four entries.
  EXPECT_EQ(chars, pdf.UsedChars());
  ASSERT_EQ(4u, pdf.UsedGlyphs().size());
  for (size_t i = 0; i < chars.size(); ++i) {
    EXPECT_EQ(face.Glyph(chars[i]), pdf.UsedGlyphs()[i]);
    EXPECT_EQ(face.Advance(chars[i]), pdf.Widths()[i]);
  }

  // A second line adds only the glyphs not met before.
  pdf.GetGlyphs(u"ход 1", false);
  EXPECT_EQ((std::vector<Word>{u'Д', u'о', u'х', u'д', u' ', u'1'}), pdf.UsedChars());

  // After a cleanup, lines shaped before record their glyphs anew.
  const std::vector<Word> used = pdf.UsedGlyphs();
  const std::vector<Integer> widths = pdf.Widths();
  pdf.Cleanup();
  EXPECT_TRUE(pdf.UsedGlyphs().empty());
  pdf.LoadMetrics();
  EXPECT_EQ(glyphs, pdf.GetGlyphs(line, false));
  pdf.GetGlyphs(u"ход 1", false);
  EXPECT_EQ(used, pdf.UsedGlyphs());
  EXPECT_EQ(widths, pdf.Widths());
  EXPECT_EQ((std::vector<Word>{u'Д', u'о', u'х', u'д', u' ', u'1'}), pdf.UsedChars());
}

// "е" with a combining diaeresis shapes into the one glyph "ё": the counts
// differ, so the new glyph stands for the characters it was shaped from.
TEST(PDFFont, GlyphCountDifferentFromCharacters) {
  auto font = MakeFont("DejaVu Sans");
  TktxPDFFont pdf(font.get());
  pdf.LoadMetrics();
  TReferenceFace face(pdf.FontFile());
  const WideString glyphs = pdf.GetGlyphs(u"е\u0308", false);
  ASSERT_EQ(1u, glyphs.size());
  EXPECT_EQ(face.Glyph(u'ё'), glyphs[0]);
  // UsedTexts keeps the full source text of a glyph, here two characters for one entry.
  EXPECT_EQ((std::vector<WideString>{u"е\u0308"}), pdf.UsedTexts());
}

// Right-to-left text comes out in display order; in a right-to-left line of
// n glyphs for n characters, glyph 0 stands for the last character.
TEST(PDFFont, RightToLeftAndMixedLines) {
  auto font = MakeFont("DejaVu Sans");
  TktxPDFFont pdf(font.get());
  pdf.LoadMetrics();
  TReferenceFace face(pdf.FontFile());
  // Maps each character straight to its glyph without shaping or reordering, so the argument must
  // already be in display order and free of ligatures.
  const auto glyphsOf = [&](const std::u32string& visual) {
    WideString result;
    for (const char32_t c : visual)
      result += char16_t(face.Glyph(c));
    return result;
  };

  EXPECT_EQ(glyphsOf(U"םולש"), pdf.GetGlyphs(u"שלום", true));
  // Recording follows the glyph order, so the last letter of the word comes first.
  EXPECT_EQ((std::vector<Word>{u'ם', u'ו', u'ל', u'ש'}), pdf.UsedChars());

  // The number after the Hebrew word belongs to its right-to-left run.
  EXPECT_EQ(glyphsOf(U"Итог: 5 םולש"), pdf.GetGlyphs(u"Итог: שלום 5", false));
  // With a right-to-left base the runs change places, while the Cyrillic word still reads left to
  // right inside its own run.
  EXPECT_EQ(glyphsOf(U"5 םולש :Итог"), pdf.GetGlyphs(u"Итог: שלום 5", true));
}

TEST(PDFRuns, ItemizeSplitsOnScriptAndLevel) {
  const auto runs = ItemizeText(u"Итог: שלום abc", false);
  ASSERT_EQ(3u, runs.size());
  EXPECT_EQ(u"Итог: ", runs[0]->Text);
  EXPECT_EQ(0, runs[0]->Analysis.BidiLevel);
  EXPECT_EQ(u"שלום", runs[1]->Text);
  EXPECT_EQ(1, runs[1]->Analysis.BidiLevel);
  // The space between Hebrew and Latin takes the level of the line, 0, and so joins the Latin run.
  EXPECT_EQ(u" abc", runs[2]->Text);
  EXPECT_EQ(0, runs[2]->Analysis.BidiLevel);

  const auto scripts = ItemizeText(u"Итог abc", true);
  ASSERT_EQ(2u, scripts.size());
  EXPECT_EQ(u"Итог ", scripts[0]->Text);
  EXPECT_EQ(u"abc", scripts[1]->Text);
  // Left-to-right text inside a right-to-left line sits at level 2, so here only the change of
  // script splits the runs.
  EXPECT_EQ(2, scripts[0]->Analysis.BidiLevel);
  EXPECT_NE(scripts[0]->Analysis.Script, scripts[1]->Analysis.Script);
  EXPECT_TRUE(ItemizeText(u"", true).empty());
}

TEST(PDFRuns, ReorderByLevels) {
  struct Case {
    std::vector<Byte> levels;
    std::vector<int> visual;  // logical indexes, left to right
  };
  // The expected orders come from reversing, from the highest level down to 1, each stretch at
  // that level or above. For levels 1 2 2 1, level 2 turns 0 1 2 3 into 0 2 1 3, then level 1
  // reverses everything into 3 1 2 0.
  const Case cases[] = {
      {{0, 0, 0}, {0, 1, 2}},
      {{1, 1, 1}, {2, 1, 0}},
      {{0, 1, 1, 0}, {0, 2, 1, 3}},
      {{1, 2, 2, 1}, {3, 1, 2, 0}},
      {{0, 1, 2, 1, 0}, {0, 3, 2, 1, 4}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<TktxPDFRun>> runs;
    // Each run carries its logical index as a one-character text, from which the order is read
    // back after the runs are moved away.
    for (size_t i = 0; i < c.levels.size(); ++i)
      runs.push_back(std::make_unique<TktxPDFRun>(WideString(1, char16_t(u'0' + i)),
                                                  TktxPDFRunAnalysis{c.levels[i], 0}));
    const auto ordered = ReorderRuns(std::move(runs));
    std::vector<int> visual;
    for (const auto& run : ordered)
      visual.push_back(run->Text[0] - u'0');
    EXPECT_EQ(c.visual, visual);
  }
}
