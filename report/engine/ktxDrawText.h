// Text layout of text objects: wraps the lines at a fixed 600 dots per inch
// whatever the target, so that a text breaks into the same lines on the
// screen, on paper and in every export; gives heights and the widest line;
// splits a text at a height; and draws the lines with alignment,
// justification, rotation, spacing, indent and sub- and superscripts, the
// characters placed as the 600-dpi layout places them.
//
// Every use, of any instance, happens between Acquire and Release (one
// process-wide lock); the calling order is AssignFont, ConfigureLayout,
// SetSpacing, SetScaleAndBounds, AssignLines and then the queries or
// DrawLines. Drawing and the widest-line measure consume the run marks of
// the formatting records, so each of them follows its own AssignLines.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/runtime/SyncObjs.h"
#include "report/engine/ktxHTMLTags.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxWideStrings.h"

// Paragraph flags of a wrapped line (kept in the line's object slot).
enum : Integer { ktxParaFirst = 1, ktxParaLast = 2 };

class TktxDrawText {
 public:
  TktxDrawText();
  ~TktxDrawText();
  TktxDrawText(const TktxDrawText&) = delete;
  TktxDrawText& operator=(const TktxDrawText&) = delete;

  static constexpr Integer LayoutDPI = 600;
  static constexpr Integer ScreenDPI = 96;

  // The process-wide layout lock, whichever instance it is called on.
  void Acquire();
  void Release();

  void AssignFont(TFont* font);
  void ConfigureLayout(bool wordWrap, bool allowTags, bool rtlReading, bool wordBreak, bool clipped,
                       bool wysiwyg, Integer rotation);
  void SetSpacing(Extended paraIndent, Extended charGap, Extended lineGap);
  // layoutRect: the text rectangle at 100 percent in screen pixels;
  // deviceRect: the text rectangle on the target, also the clip.
  void SetScaleAndBounds(const TRect& layoutRect, const TRect& deviceRect, Extended horzScale,
                         Extended vertScale, Extended printerScale);
  void AssignLines(const TktxWideStrings* lines);
  // A text continued from (first) or onto (last) another part: the first
  // line does not start a paragraph, the last one does not end one.
  void SetParagraphBreaks(bool firstParaBreak, bool lastParaBreak);

  WideString StripTags(const WideString& text);
  WideString GetWrappedText() const;
  // Height of one line in screen pixels.
  Extended GetLineStep() const;
  Extended GetTextHeight() const;
  // The height that AssignLines of lines and GetTextHeight give. The lines
  // may be counted without being laid out (when every line is empty or kept
  // as it stands, see KeepsAsOneLine, or when the same text was laid out
  // alike before), and the wrapped lines are then left as they were:
  // AssignLines comes before any other query.
  Extended TextHeightOf(const TktxWideStrings* lines);
  Extended GetMaxLineWidth();
  // The width in screen pixels of one line laid out alone, as AssignLines
  // of that line and GetMaxLineWidth give it; a line without tags that
  // needs no wrapping is measured as it stands. Replaces the wrapped lines.
  Extended SingleLineWidth(const WideString& line);
  // True when AssignLines would keep line, a text's only line, as it
  // stands: it has no tags and needs no wrapping. width is then the line's
  // width without the paragraph indent, as SingleLineWidth gives it with no
  // indent.
  bool KeepsAsOneLine(const WideString& line, Extended& width);
  // The height left below the whole lines that fit the layout rectangle.
  Extended GetUnusedHeight() const;
  // Cuts the wrapped lines that do not fit the layout rectangle; rest is
  // their source text, starting in the format of the cut, and paraBreak
  // tells that the cut falls inside a paragraph.
  void TakeOverflowText(bool& paraBreak, WideString& rest);
  // The source text (of the lines that stay, after TakeOverflowText).
  WideString GetFittedText() const { return SourceText; }
  void DrawLines(TCanvas* canvas, TktxHAlign hAlign, TktxVAlign vAlign);
  static bool IsPrinterCanvas(TCanvas* canvas);

  const TktxWideStrings* WrappedLines() const { return FWrappedLines.get(); }
  Integer LineFlags(Integer index) const;
  TktxHTMLTagsList* Formats() const { return FFormats.get(); }
  TFont* LayoutFont() const;

  bool KeepDefaultCharset = false;

 private:
  struct TDrawState;
  // Everything the number of wrapped lines of a text depends on. The
  // layout font's height follows from BaseFontSize (AssignFont), and the
  // layout font takes no pitch from the text's font.
  struct TLineCountKey {
    std::vector<WideString> Lines;
    AnsiString FontName;
    unsigned long FontStyle = 0;
    Integer FontCharset = 0;
    Integer BaseFontSize = 0;
    Integer Width = 0;
    Integer Height = 0;
    Integer Angle = 0;
    bool WrapWords = false;
    bool TagsEnabled = false;
    bool HyphenateWords = false;
    bool KeepDefaultCharset = false;
    Extended CharGap = 0;
    Extended ParaIndent = 0;
    bool operator==(const TLineCountKey& other) const = default;
  };
  struct TLineCountKeyHash {
    size_t operator()(const TLineCountKey& key) const;
  };
  // The number of lines AssignLines wraps lines into, laid out once per
  // text and settings.
  Integer WrappedLineCount(const TktxWideStrings* lines);
  // Lays out one source line, text, which the tags are taken from.
  void WrapLine(WideString text, Integer width, Integer charSpacing, Integer firstWidth);
  void ScanLine(const WideString& text, Integer width, Integer firstWidth);
  void AddWrapped(const WideString& text);
  Extended HeightOfLines(Integer count) const;
  // A line without tags measured alone: its extent at the layout's
  // resolution, its length, and whether it needs no wrapping.
  bool PlainLineFits(const WideString& line, Integer& extent, Integer& length);
  // The length of the hyphenable part of the word that starts at wordStart
  // (0-based) and overflows at overflowAt; 0 when it has none.
  Integer HyphenPart(const WideString& text, Integer wordStart, Integer overflowAt) const;
  void ApplyRecordFont(TCanvas* canvas, const TktxHTMLTag& record, const TDrawState& state);
  // Start point, line width of the block on the device rectangle.
  void PlaceBlock(Integer h0, TktxVAlign vAlign, const TDrawState& state, Integer& x, Integer& y,
                  Integer& width) const;
  void DrawOneLine(TCanvas* canvas, Integer index, TktxHAlign align, Integer width, Integer x,
                   Integer y, TDrawState& state);

  std::unique_ptr<TBitmap> FLayoutBitmap;
  TCanvas* FLayoutCanvas = nullptr;
  std::vector<Integer> FWidthBuffer;
  Integer BaseFontSize = 0;
  std::unique_ptr<TktxHTMLTagsList> FFormats;
  Extended CharGap = 0;
  Extended LineGap = 0;
  Cardinal OutputFlags = 0;
  TRect LayoutRect{};
  Extended ParaIndent = 0;
  WideString SourceText;
  Extended PrinterScale = 1;
  Integer Angle = 0;
  bool RightToLeft = false;
  TRect DeviceRect{};
  Extended HorzScale = 1;
  Extended VertScale = 1;
  std::unique_ptr<TktxWideStrings> FWrappedLines;
  bool HyphenateWords = false;
  bool WrapWords = false;
  bool ExactLayout = true;
  // The line counts of texts laid out by TextHeightOf. The count is a
  // function of the key alone: the widths come from the face's fixed
  // metrics and the wrapping reads nothing else.
  std::unordered_map<TLineCountKey, Integer, TLineCountKeyHash> FLineCounts;
};

// Serves text objects without a report and the PDF text export.
TktxDrawText* SharedDrawText();
TCriticalSection& TextLayoutLock();

// Holds the layout lock for a scope.
class TktxTextLayoutGuard {
 public:
  explicit TktxTextLayoutGuard(TktxDrawText* layout) : FLayout(layout) { FLayout->Acquire(); }
  ~TktxTextLayoutGuard() { FLayout->Release(); }
  TktxTextLayoutGuard(const TktxTextLayoutGuard&) = delete;
  TktxTextLayoutGuard& operator=(const TktxTextLayoutGuard&) = delete;

 private:
  TktxDrawText* FLayout;
};

// Spreads count units of unit over values[lo..hi] evenly from the middle.
void SpreadUnits(std::vector<Integer>& values, Integer lo, Integer hi, Integer unit, Integer count);
