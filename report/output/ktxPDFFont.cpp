/*
 * Turns lines of text into glyph indices of a font file picked by fontconfig, and gathers what a
 * PDF needs to describe that font. LineGlyphs looks a line up in the store of shaped lines; a new
 * line is mapped directly if it is plain, or else split into runs, put in visual order and shaped
 * run by run. Glyphs met for the first time are then added to parallel lists of indices, advances
 * and characters. Metrics and file data are loaded by separate calls, and LoadMetrics should come
 * before shaping, because recording a glyph may need the default character.
 */
#include "report/output/ktxPDFFont.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/output/ktxPDFPlainShaping.h"

namespace {

constexpr double kScreenPixelsPerInch = 96;
// At this size in points the em is 1000 pixels at the screen resolution.
constexpr double kReferencePoints = 750;
// Shaping never produces more glyphs per character than this.
constexpr Integer kGlyphsPerChar = 3;
// Shaped lines kept per font and direction; beyond, the store starts anew.
constexpr size_t kShapedLines = 16384;

// A font file chosen by fontconfig for a family and style.
struct TFontFileMatch {
  AnsiString File;
  Integer Index = 0;
};

// Returns an empty File when fontconfig cannot start or finds nothing. The match is the nearest
// installed font, so the file may belong to another family than the one asked for.
TFontFileMatch MatchFontFile(const AnsiString& family, bool bold, bool italic) {
  TFontFileMatch match;
  if (!FcInit())
    return match;
  const UTF8String name = AnsiToUtf8(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // FcFontMatch expects a pattern that has already been through both substitutions: the
  // configuration's aliases first, then defaults for properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found)
    return match;
  FcChar8* file = nullptr;
  int index = 0;
  // The file string belongs to the found pattern, so it is converted into the result before that
  // pattern is destroyed.
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    match.File = Utf8ToAnsi(reinterpret_cast<const char*>(file));
    if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
      match.Index = index;
  }
  FcPatternDestroy(found);
  return match;
}

// A FreeType face that frees itself.
class TFreeTypeFace {
 public:
  explicit TFreeTypeFace(const TFontFileMatch& match) {
    if (FT_Init_FreeType(&FLibrary) != 0) {
      FLibrary = nullptr;
      return;
    }
    if (FT_New_Face(FLibrary, ToNativePath(match.File).c_str(), match.Index, &FFace) != 0)
      FFace = nullptr;
  }
  ~TFreeTypeFace() {
    // The face goes first: closing the library also frees its faces, and a later FT_Done_Face
    // would touch freed memory.
    if (FFace)
      FT_Done_Face(FFace);
    if (FLibrary)
      FT_Done_FreeType(FLibrary);
  }
  TFreeTypeFace(const TFreeTypeFace&) = delete;
  TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;

  FT_Face Face() const { return FFace; }
  // A scalable font is not enough: Type 1 faces scale too but have no sfnt tables, which
  // ReadMetrics looks up.
  bool IsOutline() const { return FFace && FT_IS_SFNT(FFace) && FT_IS_SCALABLE(FFace); }

 private:
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
};

// The outline metrics of a TrueType face in 1/1000 em, as the platform's
// outline text metrics give them for a font whose em is 1000 pixels.
TktxPDFFontMetrics ReadMetrics(FT_Face face) {
  // Font units become 1/1000 em: with 2048 units per em, 1854 gives 905.27 and is stored as 905.
  const double scale = 1000.0 / face->units_per_EM;
  const auto s = [scale](double fontUnits) { return Integer(Round(fontUnits * scale)); };
  TktxPDFFontMetrics m;
  // The table pointers belong to the face and are null for a missing table, whose fields then keep
  // their defaults or take the fallback below.
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (head) {
    m.FontBoxLeft = s(head->xMin);
    m.FontBoxBottom = s(head->yMin);
    m.FontBoxRight = s(head->xMax);
    m.FontBoxTop = s(head->yMax);
  }
  // The angle is 16.16 fixed point: -12 degrees is stored as -786432, which gives -120 tenths.
  if (post)
    m.ItalicAngle = Integer(Round(post->italicAngle / 65536.0 * 10));
  if (hhea)
    m.MaxCharWidth = s(hhea->advance_Width_Max);
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  if (os2 && os2->version != 0xFFFF) {
    m.Ascent = s(os2->sTypoAscender);
    m.Descent = s(os2->sTypoDescender);
    // usWinDescent counts downwards as a positive number, so it is added; the face's descender
    // used in the other branch is normally negative and is subtracted.
    m.Height = s(os2->usWinAscent + os2->usWinDescent);
    m.LineAscent = s(os2->usWinAscent);
    m.Weight = os2->usWeightClass;
    m.AveCharWidth = s(os2->xAvgCharWidth);
    // The default character exists in the table only from version 2 on; the low byte alone is
    // kept.
    if (os2->version >= 2)
      m.DefaultChar = Byte(os2->usDefaultChar & 0xFF);
  } else {
    m.Ascent = s(face->ascender);
    m.Descent = s(face->descender);
    m.Height = s(face->ascender - face->descender);
    m.LineAscent = s(face->ascender);
    m.Weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  }
  // The part of the height beyond the em of 1000: a height of 1149 leaves 149.
  m.InternalLeading = m.Height - 1000;
  return m;
}

// The code points of a line with the UTF-16 offset each starts at; a final
// entry holds the length.
struct TCodePoints {
  std::vector<FriBidiChar> Chars;
  std::vector<size_t> Offsets;
};

// Joins surrogate pairs and lets an unpaired surrogate through as its own value. The units 0041
// D83D DE00 give the characters 41 and 1F600 with offsets 0, 1 and 3, so Offsets is one longer
// than Chars.
TCodePoints DecodeUtf16(const WideString& text) {
  TCodePoints points;
  points.Chars.reserve(text.size());
  points.Offsets.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size();) {
    points.Offsets.push_back(i);
    char32_t c = text[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    points.Chars.push_back(c);
  }
  points.Offsets.push_back(text.size());
  return points;
}

std::vector<FriBidiLevel> BidiLevels(const TCodePoints& points, bool rtl) {
  const auto n = FriBidiStrIndex(points.Chars.size());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  fribidi_get_bidi_types(points.Chars.data(), n, types.data());
  // The bracket lookup reads the types filled in just before, so the order of the two calls
  // matters.
  fribidi_get_bracket_types(points.Chars.data(), n, types.data(), brackets.data());
  FriBidiParType direction = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // A result of 0 means failure; the whole line then takes the base level, so that itemizing can
  // go on.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                          levels.data()) == 0)
    std::fill(levels.begin(), levels.end(), FriBidiLevel(rtl ? 1 : 0));
  return levels;
}

bool IsNeutralScript(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

}  // namespace

std::vector<std::unique_ptr<TktxPDFRun>> ItemizeText(const WideString& text, bool rtl) {
  std::vector<std::unique_ptr<TktxPDFRun>> runs;
  const TCodePoints points = DecodeUtf16(text);
  // Below the Hebrew block no character is written right to left or is an
  // Arabic number, so a left-to-right line is all at level 0.
  const bool leftToRight = !rtl && std::all_of(points.Chars.begin(), points.Chars.end(),
                                               [](FriBidiChar c) { return c < 0x0590; });
  const std::vector<FriBidiLevel> levels =
      leftToRight ? std::vector<FriBidiLevel>(points.Chars.size(), 0) : BidiLevels(points, rtl);
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  size_t start = 0;
  TktxPDFRunAnalysis current;
  for (size_t i = 0; i < points.Chars.size(); ++i) {
    const hb_script_t script = hb_unicode_script(unicode, points.Chars[i]);
    // A run ends where the level changes or where two real scripts meet. Spaces, digits and
    // punctuation have a neutral script and stay with the run before them, so "abc, где" splits
    // into "abc, " and "где".
    const bool newLevel = i > 0 && levels[i] != current.BidiLevel;
    const bool newScript = i > 0 && !IsNeutralScript(script) &&
                           !IsNeutralScript(hb_script_t(current.Script)) &&
                           script != hb_script_t(current.Script);
    if (newLevel || newScript) {
      // Cutting at the recorded offsets keeps both halves of a surrogate pair in the same run.
      runs.push_back(std::make_unique<TktxPDFRun>(
          text.substr(points.Offsets[start], points.Offsets[i] - points.Offsets[start]), current));
      start = i;
      current = {};
    }
    current.BidiLevel = Byte(levels[i]);
    // A run that opens with neutral characters takes the first real script that follows: "(abc" is
    // one Latin run. A script of 0 marks a run just begun.
    if (IsNeutralScript(hb_script_t(current.Script)) || current.Script == 0)
      current.Script = Cardinal(script);
  }
  if (!points.Chars.empty())
    runs.push_back(std::make_unique<TktxPDFRun>(text.substr(points.Offsets[start]), current));
  return runs;
}

std::vector<std::unique_ptr<TktxPDFRun>> ReorderRuns(
    std::vector<std::unique_ptr<TktxPDFRun>> runs) {
  if (runs.empty())
    return runs;
  // Without an odd level lowestOdd stays at 255, above any level FriBidi assigns, so the loop
  // below does not run and the order is kept.
  Byte highest = 0;
  Byte lowestOdd = 255;
  for (const auto& run : runs) {
    highest = std::max(highest, run->Analysis.BidiLevel);
    if (run->Analysis.BidiLevel % 2)
      lowestOdd = std::min(lowestOdd, run->Analysis.BidiLevel);
  }
  // From the highest level down to the lowest odd one, every maximal
  // sequence of runs at that level or above is reversed.
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    // Runs A B C D at levels 0 1 2 0: level 2 reverses C alone, level 1 reverses B C, giving A C B
    // D. Only whole runs move here; the glyph order inside a run is left to shaping.
    for (auto first = runs.begin(); first != runs.end();) {
      if ((*first)->Analysis.BidiLevel < level) {
        ++first;
        continue;
      }
      auto last = std::find_if(
          first, runs.end(), [level](const auto& run) { return run->Analysis.BidiLevel < level; });
      std::reverse(first, last);
      first = last;
    }
  }
  return runs;
}

// The HarfBuzz font at 1000 units per em over the font's file.
struct TktxPDFFont::TShaper {
  explicit TShaper(const AnsiString& file, Integer index) {
    // An unreadable file gives HarfBuzz's empty blob rather than null, so the calls that follow
    // still have an object to work on.
    hb_blob_t* blob = hb_blob_create_from_file(ToNativePath(file).c_str());
    hb_face_t* face = hb_face_create(blob, unsigned(index));
    Font = hb_font_create(face);
    // With this scale the advances come out in 1/1000 em and can go into the widths unconverted.
    hb_font_set_scale(Font, 1000, 1000);
    // The font holds its own reference to the face and the face one to the blob, so the references
    // taken here can be dropped.
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    Buffer = hb_buffer_create();
    Plain = std::make_unique<TktxPDFPlainShaper>(Font);
  }
  ~TShaper() {
    // Plain was built over Font. Left to the member destructors it would go only after Font has
    // been released.
    Plain.reset();
    hb_buffer_destroy(Buffer);
    hb_font_destroy(Font);
  }
  TShaper(const TShaper&) = delete;
  TShaper& operator=(const TShaper&) = delete;

  hb_font_t* Font;
  // Emptied before each run: as a new buffer.
  hb_buffer_t* Buffer;
  // The lines that need no shaping.
  std::unique_ptr<TktxPDFPlainShaper> Plain;
};

TktxPDFFont::TktxPDFFont(TFont* font) : FFont(std::make_unique<TFont>()) {
  FFont->Assign(font);
  // A font without a resolution is taken at the screen's.
  if (FFont->PixelsPerInch() > 0)
    FDpiFactor = kScreenPixelsPerInch / FFont->PixelsPerInch();
  // The size is set on the font's own copy, so the caller's font stays as it was. 750 points at 96
  // pixels per inch are 1000 pixels; at 192 the factor is 0.5, and 375 points give 1000 again.
  FFont->SetSize(Integer(Round(kReferencePoints * FDpiFactor)));
  const TFontFileMatch match = MatchFontFile(FFont->Name(), FFont->Style().Contains(fsBold),
                                             FFont->Style().Contains(fsItalic));
  FFontFile = match.File;
  FFaceIndex = match.Index;
}

TktxPDFFont::~TktxPDFFont() {
  Cleanup();
}

void TktxPDFFont::Cleanup() {
  // The shaped lines go with the used glyphs they are recorded among.
  for (auto& lines : FShapedLines)
    lines.clear();
  // The chosen file and the shaper are kept, so lines can be shaped again at once, while metrics
  // and font data have to be loaded anew.
  FWidths.clear();
  FUsedGlyphs.clear();
  FGlyphUsed.clear();
  FUsedChars.clear();
  FUsedTexts.clear();
  FFontData.clear();
  FMetrics.reset();
}

void TktxPDFFont::LoadMetrics() {
  TFreeTypeFace face({FFontFile, FFaceIndex});
  if (face.IsOutline()) {
    FMetrics = std::make_unique<TktxPDFFontMetrics>(ReadMetrics(face.Face()));
    return;
  }
  const bool bold = FFont->Style().Contains(fsBold);
  const bool italic = FFont->Style().Contains(fsItalic);
  // Only the metrics come from the fallback; FFontFile still names the font first matched. If the
  // fallback is no outline font either, FMetrics stays as it was, so callers must expect null.
  TFreeTypeFace fallback(MatchFontFile("Arial", bold, italic));
  if (fallback.IsOutline())
    FMetrics = std::make_unique<TktxPDFFontMetrics>(ReadMetrics(fallback.Face()));
}

void TktxPDFFont::LoadFontData() {
  FFontData.clear();
  if (FFontFile.empty())
    return;
  std::FILE* file = std::fopen(ToNativePath(FFontFile).c_str(), "rb");
  if (!file)
    return;
  // Bytes are gathered in a local vector and moved over only after a read without error, so
  // FFontData never holds part of a file.
  std::vector<Byte> data;
  Byte buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    data.insert(data.end(), buffer, buffer + n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (!failed)
    FFontData = std::move(data);
}

// Looks at the four-byte tag that opens the file, so LoadFontData must have run; without data the
// answer is false. A collection file opens with another tag and gives false too.
bool TktxPDFFont::HasCompactOutlines() const {
  static constexpr Byte kTag[] = {'O', 'T', 'T', 'O'};
  return FFontData.size() >= sizeof kTag && std::equal(kTag, kTag + sizeof kTag, FFontData.begin());
}

// Created on first use, so a font whose text is never shaped does not open its file here. The file
// and index are fixed by the constructor, so the shaper never goes stale.
TktxPDFFont::TShaper& TktxPDFFont::Shaper() {
  if (!FShaper)
    FShaper = std::make_unique<TShaper>(FFontFile, FFaceIndex);
  return *FShaper;
}

// Appends the run's glyphs to the three vectors, which stay equal in length, and returns how many
// were added.
Integer TktxPDFFont::ShapeRun(const TktxPDFRun& run, Integer maxGlyphs,
                              std::vector<Integer>& advances, std::vector<Word>& glyphs,
                              std::vector<WideString>& texts) {
  hb_buffer_t* buffer = Shaper().Buffer;
  ShapeUtf16(Shaper().Font, buffer, run.Text.data(), int(run.Text.size()),
             run.Analysis.BidiLevel % 2 != 0, unsigned(run.Analysis.Script));
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  // A run that does not fit contributes no glyphs.
  if (Integer(count) > maxGlyphs)
    count = 0;
  glyphs.reserve(glyphs.size() + count);
  advances.reserve(advances.size() + count);
  // A cluster's characters run from its start to the next cluster's start;
  // the first glyph of a cluster stands for them all.
  std::vector<unsigned> starts;
  for (unsigned i = 0; i < count; ++i)
    starts.push_back(infos[i].cluster);
  // Right-to-left runs deliver clusters in falling order, and several glyphs may share one. Sorted
  // and unique starts let each cluster's end be read from its neighbour.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<bool> given(starts.size(), false);
  for (unsigned i = 0; i < count; ++i) {
    // After shaping, codepoint holds a glyph index, no longer a character.
    glyphs.push_back(Word(infos[i].codepoint));
    advances.push_back(positions[i].x_advance);
    const size_t k =
        size_t(std::lower_bound(starts.begin(), starts.end(), infos[i].cluster) - starts.begin());
    // If "office" is shaped with an ffi ligature, the starts are 0, 1, 4, 5; the glyph at 1 gets
    // the three characters from 1 up to 4. The last cluster ends with the run.
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : run.Text.size();
    texts.push_back(given[k] ? WideString() : run.Text.substr(starts[k], end - starts[k]));
    given[k] = true;
  }
  return Integer(count);
}

Integer TktxPDFFont::ShapeText(const WideString& text, bool rtl, std::vector<Integer>& advances,
                               std::vector<Word>& glyphs, std::vector<WideString>& texts) {
  if (text.empty())
    return 0;
  // The direct mapping is tried for left-to-right lines only. It leaves texts empty and reports
  // one glyph per code unit, the case LineGlyphs resolves by position. When it declines, the runs
  // append to the same vectors, so it must not leave partial output there.
  if (!rtl && Shaper().Plain->Map(text, advances, glyphs))
    return Integer(text.size());
  // The limit comes from the whole line but is applied to each run separately: in a line of 10
  // units, any one run may give up to 30 glyphs.
  const Integer maxGlyphs = kGlyphsPerChar * Integer(text.size());
  Integer total = 0;
  for (const auto& run : ReorderRuns(ItemizeText(text, rtl)))
    total += ShapeRun(*run, maxGlyphs, advances, glyphs, texts);
  return total;
}

TktxPDFFont::TShapedLine& TktxPDFFont::Shaped(const WideString& text, bool rtl) {
  auto& lines = FShapedLines[rtl ? 1 : 0];
  if (auto it = lines.find(text); it != lines.end())
    return it->second;
  // Emptying the store invalidates references returned earlier, though adding a line does not. The
  // used glyphs are kept, so a line shaped again finds its glyphs already marked and records none
  // twice.
  if (lines.size() >= kShapedLines)
    lines.clear();
  TShapedLine line;
  ShapeText(text, rtl, line.Advances, line.Glyphs, line.Texts);
  return lines.emplace(text, std::move(line)).first->second;
}

const std::vector<Word>& TktxPDFFont::LineGlyphs(const WideString& text, bool rtl) {
  TShapedLine& shaped = Shaped(text, rtl);
  // A recorded line has nothing new to add, so a repeated text costs one lookup.
  if (shaped.Recorded)
    return shaped.Glyphs;
  const size_t n = shaped.Glyphs.size();
  const size_t length = text.size();
  // One flag for every value a Word can hold, so no glyph index falls outside. Cleanup empties the
  // vector, hence the check here.
  if (FGlyphUsed.empty())
    FGlyphUsed.resize(65536);
  for (size_t i = 0; i < n; ++i) {
    const Word g = shaped.Glyphs[i];
    if (FGlyphUsed[g])
      continue;
    // The four lists grow together, one entry per new glyph, so an index into one fits the others.
    // The characters are those of the first line that used the glyph; later lines do not change
    // them.
    FGlyphUsed[g] = true;
    FUsedGlyphs.push_back(g);
    FWidths.push_back(shaped.Advances[i]);
    // A glyph for each character stands for the character in its place; in
    // a line where glyphs join or split characters, each glyph stands for
    // the characters of its cluster, and a further glyph of a cluster for
    // the font's default character.
    WideString chars;
    if (n == length)
      chars.assign(1, text[rtl ? length - 1 - i : i]);
    else if (i < shaped.Texts.size() && !shaped.Texts[i].empty())
      chars = shaped.Texts[i];
    else
      chars.assign(1, char16_t(FMetrics ? FMetrics->DefaultChar : 0));
    // chars holds at least one unit on every path above, so chars[0] exists. Without loaded
    // metrics the default character is 0.
    FUsedChars.push_back(Word(chars[0]));
    FUsedTexts.push_back(std::move(chars));
  }
  shaped.Recorded = true;
  return shaped.Glyphs;
}

WideString TktxPDFFont::GetGlyphs(const WideString& text, bool rtl) {
  const std::vector<Word>& glyphs = LineGlyphs(text, rtl);
  return WideString(glyphs.begin(), glyphs.end());
}

AnsiString TktxPDFFont::GetPDFName() const {
  static const std::pair<const char*, const char*> kEscapes[] = {
      {" ", "#20"}, {"(", "#28"}, {")", "#29"}, {"%", "#25"}, {"<", "#3C"}, {">", "#3E"},
      {"[", "#5B"}, {"]", "#5D"}, {"{", "#7B"}, {"}", "#7D"}, {"/", "#2F"}};
  // "Arial Narrow" in bold italic becomes "Arial#20Narrow,BoldItalic". The special names are
  // compared with the unescaped family name, since their spaces would no longer match after
  // escaping.
  AnsiString name = FFont->Name();
  for (const auto& [from, to] : kEscapes)
    name = StringReplace(name, from, to, TReplaceFlags{rfReplaceAll});
  if (PDFSpecialFontNames().IndexOf(FFont->Name()) < 0) {
    AnsiString suffix;
    if (FFont->Style().Contains(fsBold))
      suffix += "Bold";
    if (FFont->Style().Contains(fsItalic))
      suffix += "Italic";
    if (!suffix.empty())
      name += "," + suffix;
  }
  // Runs last and changes only bytes from 128 up, so the escapes already written stay intact.
  return EscapeNameBytes(name);
}

AnsiString EscapeNameBytes(const AnsiString& text) {
  AnsiString result;
  for (const char c : text) {
    // The cast matters where char is signed: byte E9 would be negative and pass as below 128. It
    // is written as "#E9", which with the closing zero fills the four bytes of hex.
    if (Byte(c) < 128) {
      result += c;
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "#%02X", unsigned(Byte(c)));
    result += hex;
  }
  return result;
}

const TStringList& PDFSpecialFontNames() {
  // Built on the first call and shared by later ones.
  static const std::unique_ptr<TStringList> names = [] {
    auto list = std::make_unique<TStringList>();
    for (const char* name : {"MS ????", "MS P????", "MS ??", "MS P??", "MS UI Gothic"})
      list->Add(name);
    return list;
  }();
  return *names;
}

TCriticalSection& PDFExportLock() {
  // One lock for the whole process, constructed on the first call.
  static TCriticalSection lock;
  return lock;
}
