#include <gtest/gtest.h>

#include <hb.h>

#include <set>

#include "platform/runtime/CodePages.h"
#include "report/output/ktxPDFFont.h"
#include "report/output/ktxPDFPlainShaping.h"

namespace {

// A HarfBuzz font at 1000 units per em over a font file, as the PDF export
// opens it.
class THarfBuzzFont {
 public:
  explicit THarfBuzzFont(const AnsiString& file) {
    hb_blob_t* blob = hb_blob_create_from_file(ToNativePath(file).c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    FFont = hb_font_create(face);
    hb_font_set_scale(FFont, 1000, 1000);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  ~THarfBuzzFont() { hb_font_destroy(FFont); }
  THarfBuzzFont(const THarfBuzzFont&) = delete;
  THarfBuzzFont& operator=(const THarfBuzzFont&) = delete;
  hb_font_t* Font() const { return FFont; }

 private:
  hb_font_t* FFont;
};

struct TShapedLine {
  std::vector<Integer> Advances;
  std::vector<Word> Glyphs;
};

// A left-to-right line shaped run by run as the PDF export shapes it.
TShapedLine ShapeWithHarfBuzz(hb_font_t* font, const WideString& text) {
  TShapedLine line;
  hb_buffer_t* buffer = hb_buffer_create();
  for (const auto& run : ReorderRuns(ItemizeText(text, false))) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(run->Text.data()),
                        int(run->Text.size()), 0, int(run->Text.size()));
    hb_buffer_set_direction(buffer,
                            run->Analysis.BidiLevel % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, hb_script_t(run->Analysis.Script));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
      line.Glyphs.push_back(Word(infos[i].codepoint));
      line.Advances.push_back(positions[i].x_advance);
    }
  }
  hb_buffer_destroy(buffer);
  return line;
}

// The font files fontconfig gives for the families the setup installs, in
// every style.
std::set<AnsiString> InstalledFontFiles() {
  std::set<AnsiString> files;
  for (const char* family : {"Arial", "Liberation Sans", "Liberation Serif", "Liberation Mono",
                             "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "OpenSymbol"}) {
    for (const TFontStyles style : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic},
                                    TFontStyles{fsBold, fsItalic}}) {
      TFont font;
      font.SetName(family);
      font.SetStyle(style);
      files.insert(TktxPDFFont(&font).FontFile());
    }
  }
  return files;
}

// Maps a line without shaping where the shaper can; then the glyphs and
// advances must be those of shaping. Tells whether the line was mapped.
bool MapsAsShaping(TktxPDFPlainShaper& shaper, hb_font_t* font, const WideString& text,
                   const AnsiString& file) {
  TShapedLine mapped;
  if (!shaper.Map(text, mapped.Advances, mapped.Glyphs)) {
    EXPECT_TRUE(mapped.Glyphs.empty() && mapped.Advances.empty());
    return false;
  }
  const TShapedLine shaped = ShapeWithHarfBuzz(font, text);
  EXPECT_EQ(shaped.Glyphs, mapped.Glyphs) << file << " " << Utf8Encode(text);
  EXPECT_EQ(shaped.Advances, mapped.Advances) << file << " " << Utf8Encode(text);
  return true;
}

}  // namespace

// Every character of every installed font alone, and lines with kerning
// pairs, ligature candidates and a letter with a combining mark.
TEST(PDFPlainShaping, GlyphsAndAdvancesAsShapingGivesThem) {
  const WideString lines[] = {
      u"AV",
      u"fi ffi fl",
      u"Т.",
      u"ёлка",
      u"е\u0308лка",
      u"Доход за 1 квартал 2024 г.: 1 234 567,89 руб.",
      u"12.01.2024",
      u"ООО «Ромашка» (Romashka LLC) — № 17/4",
      u"Yes, Tomorrow. AWAY Ту-154 Уфа Г.Т.",
      u"1\u20442 ½ x\u00ADy",
      u"a\u200Db",
  };
  size_t mappedCharacters = 0;
  for (const AnsiString& file : InstalledFontFiles()) {
    SCOPED_TRACE(file);
    THarfBuzzFont font(file);
    TktxPDFPlainShaper shaper(font.Font());
    hb_set_t* unicodes = hb_set_create();
    hb_face_collect_unicodes(hb_font_get_face(font.Font()), unicodes);
    for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(unicodes, &c) && c < 0x10000;)
      mappedCharacters += MapsAsShaping(shaper, font.Font(), WideString(1, char16_t(c)), file);
    hb_set_destroy(unicodes);
    for (const WideString& line : lines)
      MapsAsShaping(shaper, font.Font(), line, file);
  }
  EXPECT_GT(mappedCharacters, 1000u);
}

// In the report's font every pair of Russian and Latin letters, digits and
// punctuation comes out as shaping gives it, kerned pairs by shaping.
TEST(PDFPlainShaping, PairsOfTheReportFont) {
  WideString characters = u" .,:;-()\"'«»№/%—";
  for (char16_t c = u'0'; c <= u'9'; ++c)
    characters += c;
  for (char16_t c = u'A'; c <= u'Z'; ++c)
    characters += {c, char16_t(c + 32)};
  for (char16_t c = u'А'; c <= u'я'; ++c)
    characters += c;
  characters += u"Ёё";
  TFont arial;
  arial.SetName("Arial");
  const AnsiString file = TktxPDFFont(&arial).FontFile();
  THarfBuzzFont font(file);
  TktxPDFPlainShaper shaper(font.Font());
  size_t mapped = 0;
  for (const char16_t first : characters)
    for (const char16_t second : characters)
      mapped += MapsAsShaping(shaper, font.Font(), {first, second}, file);
  // Kerned pairs are shaped; most pairs need no shaping.
  EXPECT_FALSE(MapsAsShaping(shaper, font.Font(), u"AV", file));
  EXPECT_FALSE(MapsAsShaping(shaper, font.Font(), u"Г.", file));
  EXPECT_TRUE(MapsAsShaping(shaper, font.Font(), u"12.01.2024", file));
  EXPECT_GT(mapped, characters.size() * characters.size() / 2);
}
