// The formatting tags a text object may carry in its text (bold, italic,
// underline, strike-out, sub- and superscript, font colour, no-wrap) and
// the per-character widths of one line in a canvas. Every visible character
// gets one formatting record with the format in force at it; the records
// are kept line by line in the order of the wrapped lines of the layout.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/ui/Graphics.h"

// The formatting record of one visible character.
struct TktxHTMLTag {
  // 1-based position of the character in the tagged source text (all
  // source lines joined, each followed by CR LF).
  Integer SourcePos = 0;
  Integer FontSize = 0;
  // 1 for a subscript character (drawn lower by one font size).
  Integer Lowered = 0;
  TFontStyles FontStyle;
  TColor FontColor = clBlack;
  // The character continues the run of the one before it. Drawing and the
  // widest-line measure set it once they have applied a run's format.
  bool SameAsPrevious = false;
  // The size differs from the default (sub- or superscript).
  bool Reduced = false;
  bool NoWrap = false;

  // Everything but NoWrap.
  void CopyFrom(const TktxHTMLTag& other);
};

// The records of one wrapped line.
// A record's address holds until the line gets or loses records.
class TktxHTMLTags {
 public:
  TktxHTMLTag* GetTag(Integer index) { return &FRecords.at(size_t(index)); }
  const TktxHTMLTag* GetTag(Integer index) const { return &FRecords.at(size_t(index)); }
  Integer GetTagCount() const { return Integer(FRecords.size()); }
  void Clear() { FRecords.clear(); }

 private:
  friend class TktxHTMLTagsList;
  std::vector<TktxHTMLTag> FRecords;
};

// The tag parser's state and the records of all lines.
class TktxHTMLTagsList {
 public:
  TktxHTMLTagsList() = default;

  bool TagsEnabled = true;
  Integer CurrentLowered = 0;
  TColor CurrentColor = clBlack;
  TColor DefaultColor = clBlack;
  Integer DefaultSize = 0;
  TFontStyles DefaultStyle;
  Integer NextSourcePos = 1;
  Integer CurrentSize = 0;
  TFontStyles CurrentStyle;
  bool CurrentNoWrap = false;

  void SetDefaults(TColor color, Integer size, TFontStyles style);
  void ClearLines();
  // A new empty line, once the first line exists.
  void StartLine();
  Integer GetLineCount() const { return Integer(FLines.size()); }
  TktxHTMLTags* GetLine(Integer index) const { return FLines.at(size_t(index)).get(); }
  // The record before the newest one; nullptr when there is none.
  TktxHTMLTag* PriorFormat() const;
  // Moves the records of the last line from count on into a new line; with
  // a hyphen the kept part gets one more record for it.
  void BreakLine(Integer count, bool withHyphen);
  // Removes the tags from one source line and appends a record for each
  // character that stays.
  void ExpandTags(WideString& text);
  // Per-character widths of line lineIndex of text in canvas's units
  // (cumulative or not, charSpacing added to each); the sum of the widths.
  Integer MeasureWidths(std::vector<Integer>& widths, const WideString& text,
                        bool keepDefaultCharset, bool cumulative, Integer charSpacing,
                        Integer lineIndex, TCanvas* canvas);

 private:
  // A record for the next visible character, in the current format.
  void AppendFormat();
  // Records for the next count visible characters, in the current format,
  // each one source position after the one before.
  void AppendFormats(size_t count);
  // The length of the tag at p (0-based, a '<') that sets the format, 0
  // when the text there is no tag.
  size_t TakeTag(const WideString& text, size_t p);
  size_t TakeFontColor(const WideString& text, size_t p);
  // A line taken from the spare ones of lines cleared before.
  std::unique_ptr<TktxHTMLTags> NewLine();

  std::vector<std::unique_ptr<TktxHTMLTags>> FLines;
  // Every text laid out takes a record per character: the lines of the
  // text before are kept, with room for their records, instead of freed.
  std::vector<std::unique_ptr<TktxHTMLTags>> FSpareLines;
  std::vector<Integer> FExtents;
};

// The text as a canvas measures and draws it: in a font whose charset is
// not the default one (unless the text object keeps the default charset),
// what the charset's code page cannot hold is lost.
WideString TextInFontCharset(const WideString& text, TFont* font, bool keepDefaultCharset);
// The same without a copy: text itself, or converted holding the text as
// the charset keeps it.
const WideString& TextInFontCharset(const WideString& text, TFont* font, bool keepDefaultCharset,
                                    WideString& converted);
