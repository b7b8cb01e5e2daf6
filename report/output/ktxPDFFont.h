// The PDF export's per-font object: outline metrics and glyph advances in
// 1/1000 em, the raw TrueType data to embed, the font's PDF name, and the
// shaping of a line of text into glyph indices in display order. While
// shaping, the font records every glyph it produced with its advance and the
// character it stands for, for the /W array and the ToUnicode map.
//
// The font file comes from fontconfig, metrics from FreeType, bidirectional
// levels from FriBidi and shaping from HarfBuzz.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/runtime/SyncObjs.h"
#include "platform/ui/Graphics.h"

// The outline metrics the PDF export writes into a font descriptor, all in
// 1/1000 em except Weight (100..900) and ItalicAngle (tenths of a degree,
// counter-clockwise from vertical).
struct TktxPDFFontMetrics {
  Integer FontBoxLeft = 0;
  Integer FontBoxBottom = 0;
  Integer FontBoxRight = 0;
  Integer FontBoxTop = 0;
  Integer ItalicAngle = 0;
  Integer Ascent = 0;
  Integer Descent = 0;  // negative below the base line
  // How far the font's glyphs reach above the base line in a line of text
  // (the top of a line to its base line).
  Integer LineAscent = 0;
  Integer InternalLeading = 0;
  Integer Height = 0;
  Integer Weight = 0;
  Integer AveCharWidth = 0;
  Integer MaxCharWidth = 0;
  Byte DefaultChar = 0;
};

// What the itemizer tells about one run of a line.
struct TktxPDFRunAnalysis {
  Byte BidiLevel = 0;   // odd levels run right to left
  Cardinal Script = 0;  // ISO 15924 tag as HarfBuzz spells it
};

// One item of a line: a piece of text of one script and one bidi level.
class TktxPDFRun : public TObject {
  RUNTIME_CLASS(TktxPDFRun, TObject)
 public:
  TktxPDFRun(const WideString& text, const TktxPDFRunAnalysis& analysis)
      : Text(text), Analysis(analysis) {}
  WideString Text;
  TktxPDFRunAnalysis Analysis;
};

// The runs of a line in logical order; base level 1 when rtl.
std::vector<std::unique_ptr<TktxPDFRun>> ItemizeText(const WideString& text, bool rtl);
// The same runs in visual order (left to right on the page).
std::vector<std::unique_ptr<TktxPDFRun>> ReorderRuns(std::vector<std::unique_ptr<TktxPDFRun>> runs);

class TktxPDFFont : public TObject {
  RUNTIME_CLASS(TktxPDFFont, TObject)
 public:
  explicit TktxPDFFont(TFont* font);
  ~TktxPDFFont() override;

  // Forgets the used glyphs, the shaped lines, the font data and the
  // metrics.
  void Cleanup();
  // Fills Metrics; a font that is not an outline font takes the metrics of
  // "Arial".
  void LoadMetrics();
  // Fills FontData with the whole font file, or the whole collection file
  // for a font of a collection; empty when the file cannot be read.
  void LoadFontData();
  // FontData is an OpenType font of PostScript (compact format) outlines.
  bool HasCompactOutlines() const;
  // The glyph indices of one line in display order; glyphs not met before
  // are recorded. Valid until the next line is shaped.
  const std::vector<Word>& LineGlyphs(const WideString& text, bool rtl);
  // The same glyph indices, one code unit each.
  WideString GetGlyphs(const WideString& text, bool rtl);
  AnsiString GetPDFName() const;

  TFont* Font() const { return FFont.get(); }
  const TktxPDFFontMetrics* Metrics() const { return FMetrics.get(); }
  const std::vector<Byte>& FontData() const { return FFontData; }
  Integer FontDataSize() const { return Integer(FFontData.size()); }
  // The used glyphs in order of first use, with their advances (1/1000 em)
  // and the characters they stand for.
  const std::vector<Word>& UsedGlyphs() const { return FUsedGlyphs; }
  const std::vector<Integer>& Widths() const { return FWidths; }
  const std::vector<Word>& UsedChars() const { return FUsedChars; }
  // The characters each used glyph stands for: one, or those of a glyph
  // that joins several (a ligature), in the order of the used glyphs.
  const std::vector<WideString>& UsedTexts() const { return FUsedTexts; }
  // The file and face index fontconfig chose for the font.
  const AnsiString& FontFile() const { return FFontFile; }

  AnsiString ResourceName;  // "/F<n>", set by the PDF export
  Integer ObjectNumber = 0;
  bool Reserved = false;

 private:
  struct TShaper;
  // A line shaped before: its glyphs in display order with their advances
  // and, when shaped rather than mapped, the characters of each glyph's
  // cluster (empty for a glyph after the first of its cluster); Recorded
  // once they are among the used glyphs.
  struct TShapedLine {
    std::vector<Integer> Advances;
    std::vector<Word> Glyphs;
    std::vector<WideString> Texts;
    bool Recorded = false;
  };
  TShapedLine& Shaped(const WideString& text, bool rtl);
  Integer ShapeText(const WideString& text, bool rtl, std::vector<Integer>& advances,
                    std::vector<Word>& glyphs, std::vector<WideString>& texts);
  Integer ShapeRun(const TktxPDFRun& run, Integer maxGlyphs, std::vector<Integer>& advances,
                   std::vector<Word>& glyphs, std::vector<WideString>& texts);
  TShaper& Shaper();

  std::unique_ptr<TFont> FFont;
  double FDpiFactor = 1;
  AnsiString FFontFile;
  Integer FFaceIndex = 0;
  std::unique_ptr<TShaper> FShaper;  // the shaping cache
  // The lines shaped so far, left-to-right and right-to-left apart: the
  // same texts come back on page after page.
  std::unordered_map<WideString, TShapedLine> FShapedLines[2];
  std::vector<bool> FGlyphUsed;  // by glyph index, for FUsedGlyphs
  std::vector<Integer> FWidths;
  std::vector<Word> FUsedGlyphs;
  std::vector<Word> FUsedChars;
  std::vector<WideString> FUsedTexts;
  std::unique_ptr<TktxPDFFontMetrics> FMetrics;
  std::vector<Byte> FFontData;
};

// The five names whose PDF name carries no style suffix.
const TStringList& PDFSpecialFontNames();
// Held by the PDF export around its text output.
TCriticalSection& PDFExportLock();
// Text with every byte of 128 or more written as "#" and two hex digits.
AnsiString EscapeNameBytes(const AnsiString& text);
