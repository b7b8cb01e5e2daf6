// The glyphs of a line without shaping, for the lines where shaping is
// provably a plain look-up: every character maps through the font's
// character map to its glyph and every glyph keeps its horizontal advance.
// Most lines of a report (Cyrillic and Latin names, amounts, dates) are such
// lines, and shaping each anew costs far more than the look-ups.
//
// A character qualifies when it needs no normalisation, no bidirectional
// reordering and no script-specific shaping (a letter, digit, punctuation,
// symbol or space of the Latin, Cyrillic or common script, written left to
// right), the font has a glyph for it, and that glyph is a base glyph which
// no substitution and no positioning of the default features touches,
// except pair positioning (kerning). Pair positioning acts on two adjacent
// glyphs alone, so a pair whose first glyph it may move is shaped once on
// its own and the line qualifies only when no pair of it changes.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Strings.h"

struct hb_font_t;
struct hb_buffer_t;
struct hb_set_t;

// Shapes length UTF-16 units of text into buffer (cleared first) with the
// font, in the given direction and, unless it is 0, the given script; the
// other segment properties are guessed as shaping a run of a line does.
void ShapeUtf16(hb_font_t* font, hb_buffer_t* buffer, const char16_t* text, int length, bool rtl,
                unsigned script);

class TktxPDFPlainShaper {
 public:
  // font: the HarfBuzz font at the scale of the advances, which must
  // outlive the shaper.
  explicit TktxPDFPlainShaper(hb_font_t* font);
  ~TktxPDFPlainShaper();
  TktxPDFPlainShaper(const TktxPDFPlainShaper&) = delete;
  TktxPDFPlainShaper& operator=(const TktxPDFPlainShaper&) = delete;

  // Appends the glyphs and advances of a left-to-right line when shaping it
  // would give each character its glyph from the character map with that
  // glyph's advance, and returns true; returns false, appending nothing,
  // when the line must be shaped.
  bool Map(const WideString& text, std::vector<Integer>& advances, std::vector<Word>& glyphs);

 private:
  // The scripts whose runs may be mapped: common (digits, punctuation,
  // spaces), Latin and Cyrillic.
  static constexpr size_t kScripts = 3;
  // What shaping does in a run of one script.
  struct TScriptPlan {
    // False when the font positions the script in ways not followed here.
    bool Usable = false;
    // The glyphs of the substitutions and positionings other than kerning.
    hb_set_t* Touched = nullptr;
    // The glyphs kerning may move: a pair starting with one is tried alone.
    hb_set_t* Kerned = nullptr;
    // Pairs of characters tried, (first << 16 | second): whether the pair
    // keeps its glyphs and advances.
    std::unordered_map<Cardinal, bool> Pairs;
  };
  // A character of the font, filled when first met.
  struct TCharEntry {
    Word Glyph = 0;
    Byte State = 0;      // kUnknown, kPlain or kShaped
    Byte Script = 0;     // index into the plans
    Byte Plain = 0;      // bit s: the glyph stays plain in a run of script s
    Byte PairFirst = 0;  // bit s: pairs starting with it are tried in script s
    Integer Advance = 0;
  };

  void PreparePlans();
  void PreparePlan(size_t script, TScriptPlan& plan);
  const TCharEntry& Entry(char16_t c);
  bool PairKeepsPlain(size_t script, char16_t first, char16_t second);

  hb_font_t* FFont;
  hb_buffer_t* FBuffer = nullptr;
  bool FPrepared = false;
  std::array<TScriptPlan, kScripts> FPlans;
  std::vector<TCharEntry> FChars;  // by UTF-16 code unit
  std::vector<Byte> FRunScripts;   // per character of the line being mapped
};
