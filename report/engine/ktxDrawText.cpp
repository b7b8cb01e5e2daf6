/*
 * Wraps, measures and draws text, optionally with HTML-like tags. Layout is done on a private
 * canvas at 6.25 units per pixel, and drawing then fits the device's widths and heights to that
 * layout. Callers set font, options, spacing and bounds first, then call AssignLines, and after
 * that measure, split or draw. Wrapped line i belongs to format line i, so both lists must be cut
 * together. The width buffer is scratch space that each measuring call overwrites.
 */
#include "report/engine/ktxDrawText.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/GraphUtil.h"
#include "report/engine/ktxPrintTarget.h"

namespace {

// Turns pixels at 96 dpi into layout units: 100 pixels are 625 units.
constexpr Extended kLayoutFactor = 6.25L;  // 600 / 96

Integer RoundI(Extended value) {
  return Integer(Round(value));
}

// Hyphenation works on the letters of the word in upper case.
const WideString kVowels = u"АЕЁИОУЫЭЮЯ";
const WideString kConsonants = u"БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ";
const WideString kSigns = u"ЬЪ";
constexpr char16_t kShortI = u'Й';

bool IsIn(const WideString& set, char16_t c) {
  return set.find(c) != WideString::npos;
}

bool HasVowel(const WideString& text) {
  for (char16_t c : text)
    if (IsIn(kVowels, c))
      return true;
  return false;
}

// The positions after which the word may be broken (1-based counts of the
// characters before the break).
std::vector<Integer> HyphenPoints(const WideString& word) {
  // For МОСКВА the points are 2, 3 and 4: after a vowel, or between two consonants, with a vowel
  // on either side of the break. Words under four letters cannot leave two on each side and have
  // none.
  std::vector<Integer> points;
  const size_t n = word.size();
  if (n < 4)
    return points;
  for (size_t k = 0; k + 1 < n; ++k) {
    const char16_t c = word[k], d = word[k + 1];
    bool point = false;
    if (IsIn(kConsonants, c)) {
      point = !IsIn(kVowels, d) && !IsIn(kSigns, d);
    } else if (IsIn(kVowels, c)) {
      // Keeps a doubled consonant from moving whole to the next line: КАССА breaks as КАС-СА and
      // not after КА. The length test comes first because word[k + 3] must exist.
      const bool doubledBeforeVowel =
          n - 1 - k >= 3 && IsIn(kConsonants, d) && word[k + 2] == d && IsIn(kVowels, word[k + 3]);
      point = d != kShortI && !doubledBeforeVowel;
    }
    if (!point)
      continue;
    const WideString left = word.substr(0, k + 1), right = word.substr(k + 1);
    // Each part needs at least two letters and a vowel of its own.
    if (left.size() >= 2 && right.size() >= 2 && HasVowel(left) && HasVowel(right))
      points.push_back(Integer(k + 1));
  }
  return points;
}

Integer Sign(Integer value) {
  return value < 0 ? -1 : 1;
}

}  // namespace

// Adds count units evenly over values[lo..hi] by halving the range and the count together. Two
// units over 0..4 land on 0 and 2, and a single unit lands on 1. While count is no larger than the
// range, no element gets more than one unit; callers deal out larger amounts beforehand.
void SpreadUnits(std::vector<Integer>& values, Integer lo, Integer hi, Integer unit,
                 Integer count) {
  if (count <= 0)
    return;
  const Integer half = std::max((hi - lo + 1) / 2, 1);
  const Integer mid = lo + half;
  if (count == 1) {
    values[size_t(mid - 1)] += unit;
    return;
  }
  SpreadUnits(values, lo, mid - 1, unit, count / 2);
  SpreadUnits(values, mid, hi, unit, count - count / 2);
}

// What drawing keeps while it goes through the lines.
struct TktxDrawText::TDrawState {
  bool Printer = false;
  Integer DpiX = 96;
  Integer DpiY = 96;
  Extended Sin = 0;
  Extended Cos = 1;
  // The target font's height for a size in points, by the vertical
  // (start of the text) or the horizontal resolution (runs).
  Integer FontHeight(Integer size, Integer dpi, Extended printerScale, Extended vertScale) const {
    // Negative, as a font height that means the characters without the leading above them. Ten
    // points give -13 on a screen at scale 1 and -83 on a 600 dpi printer.
    return Printer ? -RoundI(dpi * size * printerScale / 72) : -RoundI(size * vertScale * 96 / 72);
  }
};

TktxDrawText::TktxDrawText()
    : FLayoutBitmap(std::make_unique<TBitmap>()),
      FFormats(std::make_unique<TktxHTMLTagsList>()),
      FWrappedLines(std::make_unique<TktxWideStrings>()) {
  // Borrowed from the bitmap, which has to live as long as this pointer is used.
  FLayoutCanvas = FLayoutBitmap->Canvas();
  FWidthBuffer.resize(32768);
}

TktxDrawText::~TktxDrawText() = default;

void TktxDrawText::Acquire() {
  TextLayoutLock().Acquire();
}

void TktxDrawText::Release() {
  TextLayoutLock().Release();
}

TFont* TktxDrawText::LayoutFont() const {
  return FLayoutCanvas->Font();
}

Integer TktxDrawText::LineFlags(Integer index) const {
  // The object slot of a wrapped line holds its paragraph flags as a number, not a pointer to
  // anything.
  return Integer(reinterpret_cast<intptr_t>(FWrappedLines->Objects(index)));
}

void TktxDrawText::AssignFont(TFont* font) {
  // The size in points is kept separately because the layout height below is rounded.
  BaseFontSize = font->Size();
  TFont* layout = LayoutFont();
  // Each attribute is set only if it differs, so assigning the same font again leaves the layout
  // font untouched.
  if (layout->Name() != font->Name())
    layout->SetName(font->Name());
  const Integer height = -RoundI(BaseFontSize * Extended(LayoutDPI) / 72);
  if (layout->Height() != height)
    layout->SetHeight(height);
  if (layout->Style() != font->Style())
    layout->SetStyle(font->Style());
  if (layout->Charset() != font->Charset())
    layout->SetCharset(font->Charset());
  if (layout->Color() != font->Color())
    layout->SetColor(font->Color());
}

void TktxDrawText::ConfigureLayout(bool wordWrap, bool allowTags, bool rtlReading, bool wordBreak,
                                   bool clipped, bool wysiwyg, Integer rotation) {
  WrapWords = wordWrap;
  FFormats->TagsEnabled = allowTags;
  RightToLeft = rtlReading;
  OutputFlags =
      (rtlReading ? Cardinal(ETO_RTLREADING) : 0u) | (clipped ? Cardinal(ETO_CLIPPED) : 0u);
  HyphenateWords = wordBreak;
  // The remainder keeps its sign, so -90 stays -90. Code that compares angles first brings them
  // into 0 to 359.
  Angle = rotation % 360;
  ExactLayout = wysiwyg;
}

void TktxDrawText::SetSpacing(Extended paraIndent, Extended charGap, Extended lineGap) {
  ParaIndent = paraIndent;
  CharGap = charGap;
  LineGap = lineGap;
}

void TktxDrawText::SetScaleAndBounds(const TRect& layoutRect, const TRect& deviceRect,
                                     Extended horzScale, Extended vertScale,
                                     Extended printerScale) {
  // The layout rectangle is in 96 dpi pixels and decides wrapping and splitting; the device
  // rectangle is used for placing and clipping the output.
  LayoutRect = layoutRect;
  DeviceRect = deviceRect;
  HorzScale = horzScale;
  VertScale = vertScale;
  PrinterScale = printerScale;
}

// ---------------------------------------------------------------------------
// Loading and wrapping

void TktxDrawText::AssignLines(const TktxWideStrings* lines) {
  SourceText.clear();
  FWrappedLines->Clear();
  if (!lines || lines->Count() == 0)
    return;
  TFont* layout = LayoutFont();
  // Text outside any tag takes its format from these defaults, so AssignFont has to run before the
  // lines are loaded.
  FFormats->SetDefaults(layout->Color(), BaseFontSize, layout->Style());
  const TFontStyles savedStyle = layout->Style();
  TryFinally(
      [&] {
        // A text turned on its side wraps at the rectangle's height.
        const Integer a = (Angle % 360 + 360) % 360;
        Integer w = LayoutRect.Right - LayoutRect.Left;
        if ((a >= 90 && a <= 179) || (a >= 270 && a <= 359))
          w = LayoutRect.Bottom - LayoutRect.Top;
        for (Integer i = 0; i < lines->Count(); ++i) {
          WideString line = lines->Strings(i);
          if (line.empty())
            line = u" ";
          // SourceText keeps the tags and ends each line with two characters. The positions in the
          // format records point into it, and TakeOverflowText cuts it there.
          SourceText += line;
          SourceText += u"\r\n";
          const Integer first = FWrappedLines->Count();
          // With a width of 100 pixels and an indent of 20, the first line gets 500 units and the
          // following ones 625.
          WrapLine(std::move(line), RoundI(w * kLayoutFactor), RoundI(CharGap * kLayoutFactor),
                   RoundI((w - ParaIndent) * kLayoutFactor));
          const Integer last = FWrappedLines->Count() - 1;
          for (Integer k = first; k <= last; ++k) {
            // A paragraph that fits on one line carries both flags.
            const Integer flags = (k == first ? ktxParaFirst : 0) | (k == last ? ktxParaLast : 0);
            FWrappedLines->SetObjects(k, reinterpret_cast<TObject*>(intptr_t(flags)));
          }
        }
      },
      [&] { layout->SetStyle(savedStyle); });
}

void TktxDrawText::AddWrapped(const WideString& text) {
  FWrappedLines->Add(text);
}

// Adds one paragraph as one or more wrapped lines, with width and firstWidth in layout units.
// ExpandTags takes the tags out of text and leaves the format records behind.
void TktxDrawText::WrapLine(WideString text, Integer width, Integer charSpacing,
                            Integer firstWidth) {
  FFormats->StartLine();
  FFormats->ExpandTags(text);
  // Steps over the two line-end characters that AssignLines put into SourceText, keeping source
  // positions in step.
  FFormats->NextSourcePos += 2;
  const Integer lineIndex = FFormats->GetLineCount() - 1;
  if (text.size() <= 1 || !WrapWords) {
    AddWrapped(text);
    if (lineIndex >= 0 && FFormats->GetLine(lineIndex)->GetTagCount() > 0) {
      const TktxHTMLTag* first = FFormats->GetLine(lineIndex)->GetTag(0);
      // Puts the style of the opening run on the layout font; AssignLines restores the font's own
      // style at the end.
      if (!first->SameAsPrevious)
        LayoutFont()->SetStyle(first->FontStyle);
    }
    return;
  }
  const Integer total = FFormats->MeasureWidths(FWidthBuffer, text, KeepDefaultCharset, true,
                                                charSpacing, lineIndex, FLayoutCanvas);
  // A text exactly as wide as the limit goes on to ScanLine, which accepts an equal width and
  // leaves it whole.
  if (total < firstWidth) {
    AddWrapped(text);
    return;
  }
  ScanLine(text, width, firstWidth);
}

// Breaks text, whose cumulative widths are in the width buffer, into lines.
// The records of the part not yet broken are the last format line, so the
// record of character i is that line's record i - lineStart.
void TktxDrawText::ScanLine(const WideString& text, Integer width, Integer firstWidth) {
  const Integer n = Integer(text.size());
  // breakAt is the last blank where a break is allowed, or lineStart while there is none. base is
  // the cumulative width of all that has been cut off, so the buffer needs no second measuring.
  Integer lineStart = 0, breakAt = 0, avail = firstWidth, base = 0;
  auto recordOf = [&](Integer i) -> const TktxHTMLTag* {
    const TktxHTMLTags* line = FFormats->GetLine(FFormats->GetLineCount() - 1);
    const Integer index = i - lineStart;
    return index < line->GetTagCount() ? line->GetTag(index) : nullptr;
  };
  auto cutLine = [&](Integer from, Integer count, bool hyphen, Integer records) {
    AddWrapped(text.substr(size_t(from), size_t(count)) + (hyphen ? u"-" : u""));
    // Cutting the format line in the same step keeps the two lists parallel. records is the number
    // of characters that leave with the finished line, which can exceed the number shown.
    FFormats->BreakLine(records, hyphen);
  };
  Integer i = 0;
  while (i < n) {
    if (text[size_t(i)] == u' ') {
      const TktxHTMLTag* record = recordOf(i);
      // A blank inside a no-wrap run is not a place to break.
      if (!(FFormats->TagsEnabled && record && record->NoWrap))
        breakAt = i;
    }
    // Blanks are noted before this test, so a blank that itself overflows can still serve as the
    // break.
    if (FWidthBuffer[size_t(i)] - base <= avail) {
      ++i;
      continue;
    }
    Integer next;
    // There is no usable blank after the start of the line, so the word itself has to be split.
    if (breakAt == lineStart) {
      const Integer part = HyphenateWords && i > lineStart ? HyphenPart(text, lineStart, i) : 0;
      if (i == lineStart) {
        // Even a character wider than the whole line is taken, or the loop would not move on.
        cutLine(lineStart, 1, false, 1);
        next = i + 1;
      } else if (part > 0) {
        cutLine(lineStart, part, true, part);
        next = lineStart + part;
      } else {
        // Without a hyphenation point the word is cut right before the character that overflows.
        cutLine(lineStart, i - lineStart, false, i - lineStart);
        next = i;
      }
    } else {
      // The word after the last blank may still give a first part to this line; if not, it moves
      // down whole.
      const Integer part = HyphenateWords ? HyphenPart(text, breakAt + 1, i) : 0;
      if (part > 0) {
        const Integer count = breakAt + 1 + part - lineStart;
        cutLine(lineStart, count, true, count);
        next = breakAt + 1 + part;
      } else {
        // The blank is left out of the text, but its record goes with the line. In AAA BBB with
        // room for five characters the line gets 3 characters and 4 records, and the next one
        // starts at 4.
        cutLine(lineStart, breakAt - lineStart, false, breakAt - lineStart + 1);
        next = breakAt + 1;
      }
    }
    // At 10 units a character and next 4, base becomes 40. Scanning resumes at next, so characters
    // of the moved word are tested again against the new line.
    base = FWidthBuffer[size_t(next - 1)];
    lineStart = breakAt = i = next;
    // The indent narrows only the first line of a paragraph.
    avail = width;
  }
  // The remainder needs no BreakLine, as its records already form the last format line.
  if (lineStart < n)
    AddWrapped(text.substr(size_t(lineStart)));
}

// Returns how many characters of the word stay on the line before a hyphen, or 0 if it cannot be
// broken there. The word ends at the first blank or punctuation mark at or after the overflow.
Integer TktxDrawText::HyphenPart(const WideString& text, Integer wordStart,
                                 Integer overflowAt) const {
  size_t end = text.find_first_of(u" .,-;", size_t(overflowAt));
  if (end == WideString::npos)
    end = text.size();
  if (Integer(end) <= wordStart)
    return 0;
  const WideString word = WideUpperCase(text.substr(size_t(wordStart), end - size_t(wordStart)));
  const Integer fit = overflowAt - wordStart;
  Integer chosen = 0;
  for (Integer point : HyphenPoints(word))
    if (point < fit)
      chosen = point;
  return chosen;
}

void TktxDrawText::SetParagraphBreaks(bool firstParaBreak, bool lastParaBreak) {
  const Integer n = FWrappedLines->Count();
  if (n == 0)
    return;
  // Without this flag the first line gets no indent, as fits the continuation of a paragraph begun
  // in an earlier piece.
  if (firstParaBreak)
    FWrappedLines->SetObjects(
        0, reinterpret_cast<TObject*>(intptr_t(LineFlags(0) & ~Integer(ktxParaFirst))));
  // Without this flag a justified last line is stretched like the others, because its paragraph
  // goes on in the next piece.
  if (lastParaBreak)
    FWrappedLines->SetObjects(
        n - 1, reinterpret_cast<TObject*>(intptr_t(LineFlags(n - 1) & ~Integer(ktxParaLast))));
}

WideString TktxDrawText::StripTags(const WideString& text) {
  WideString result = text;
  FFormats->ExpandTags(result);
  return result;
}

WideString TktxDrawText::GetWrappedText() const {
  WideString text;
  // The last line gets its line end too; TakeOverflowText relies on this when it looks for a
  // closing hyphen.
  for (Integer i = 0; i < FWrappedLines->Count(); ++i)
    text += FWrappedLines->Strings(i) + u"\r\n";
  return text;
}

// ---------------------------------------------------------------------------
// Heights, widths and splitting

Extended TktxDrawText::GetLineStep() const {
  // In pixels: a layout height of -100 with a line gap of 2 gives 16 + 2 = 18.
  return -LayoutFont()->Height() / kLayoutFactor + LineGap;
}

Extended TktxDrawText::HeightOfLines(Integer count) const {
  if (count == 0)
    return 0;
  Extended height = GetLineStep() * count;
  // A negative gap lies between lines and must not shorten the last one. Three lines of 16 with a
  // gap of -2 need 3 * 14 + 2 = 44.
  if (LineGap < 0)
    height -= LineGap;
  return height;
}

Extended TktxDrawText::GetTextHeight() const {
  return HeightOfLines(FWrappedLines->Count());
}

// Wraps nothing while each line is sure to stay single. The first line in doubt hands the whole
// text to WrappedLineCount. Neither way promises that the wrapped lines hold this text afterwards,
// so call AssignLines before drawing.
Extended TktxDrawText::TextHeightOf(const TktxWideStrings* lines) {
  const Integer count = lines ? lines->Count() : 0;
  Extended width = 0;
  for (Integer i = 0; i < count; ++i) {
    // An empty line is laid out as one blank.
    const WideString& line = lines->Strings(i);
    if (!line.empty() && !KeepsAsOneLine(line, width))
      return HeightOfLines(WrappedLineCount(lines));
  }
  return HeightOfLines(count);
}

size_t TktxDrawText::TLineCountKeyHash::operator()(const TLineCountKey& key) const {
  size_t hash = std::hash<AnsiString>()(key.FontName);
  const auto mix = [&hash](size_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  };
  for (const WideString& line : key.Lines)
    mix(std::hash<WideString>()(line));
  mix(Cardinal(key.BaseFontSize));
  // Width fills the upper 32 bits and height the lower, so swapping the two changes the mixed
  // value.
  mix(size_t(Cardinal(key.Width)) << 32 | Cardinal(key.Height));
  // Fields left out of the hash, such as Angle, merely let keys collide; telling them apart is
  // left to key equality.
  mix(key.FontStyle);
  return hash;
}

// Remembers line counts by everything that can move a line break. A new setting that affects
// wrapping must join the key, or old counts would be returned for it. Colour is absent because it
// does not change widths.
Integer TktxDrawText::WrappedLineCount(const TktxWideStrings* lines) {
  constexpr size_t kLineCountsKept = 16384;
  TLineCountKey key;
  key.Lines.reserve(size_t(lines->Count()));
  for (Integer i = 0; i < lines->Count(); ++i)
    key.Lines.push_back(lines->Strings(i));
  const TFont* font = LayoutFont();
  key.FontName = font->Name();
  key.FontStyle = font->Style().Bits().to_ulong();
  key.FontCharset = font->Charset();
  key.BaseFontSize = BaseFontSize;
  key.Width = LayoutRect.Right - LayoutRect.Left;
  key.Height = LayoutRect.Bottom - LayoutRect.Top;
  key.Angle = Angle;
  key.WrapWords = WrapWords;
  key.TagsEnabled = FFormats->TagsEnabled;
  key.HyphenateWords = HyphenateWords;
  key.KeepDefaultCharset = KeepDefaultCharset;
  key.CharGap = CharGap;
  key.ParaIndent = ParaIndent;
  // A hit returns without touching the wrapped lines, which may still be those of another text.
  if (const auto found = FLineCounts.find(key); found != FLineCounts.end())
    return found->second;
  AssignLines(lines);
  const Integer count = FWrappedLines->Count();
  // The store is emptied as a whole when full, which bounds its size without tracking which
  // entries are in use.
  if (FLineCounts.size() >= kLineCountsKept)
    FLineCounts.clear();
  FLineCounts.emplace(std::move(key), count);
  return count;
}

Extended TktxDrawText::GetMaxLineWidth() {
  TFont* layout = LayoutFont();
  const TFontStyles savedStyle = layout->Style();
  Integer widest = 0;
  TryFinally(
      [&] {
        for (Integer i = 0; i < FWrappedLines->Count(); ++i) {
          const WideString text =
              TextInFontCharset(FWrappedLines->Strings(i), layout, KeepDefaultCharset);
          const Integer n = Integer(text.size());
          TktxHTMLTags* records = i < FFormats->GetLineCount() ? FFormats->GetLine(i) : nullptr;
          Integer width = 0;
          if (FFormats->TagsEnabled && records && records->GetTagCount() > 0) {
            Integer start = 0;
            while (start < n) {
              Integer stop = start + 1;
              // A run goes on over characters whose records repeat the format before them, and
              // over characters without a record.
              while (stop < n &&
                     (stop >= records->GetTagCount() || records->GetTag(stop)->SameAsPrevious))
                ++stop;
              if (stop < n)
                records->GetTag(stop)->SameAsPrevious = true;
              if (start < records->GetTagCount())
                layout->SetStyle(records->GetTag(start)->FontStyle);
              TSize size{};
              GetTextExtentPoint32W(FLayoutCanvas, text.substr(size_t(start), size_t(stop - start)),
                                    stop - start, &size);
              width += size.cx;
              start = stop;
            }
            layout->SetStyle(savedStyle);
          } else {
            TSize size{};
            GetTextExtentPoint32W(FLayoutCanvas, text, n, &size);
            width = size.cx;
          }
          // Counts the gap after the last character as well.
          width += RoundI(n * CharGap * kLayoutFactor);
          if (LineFlags(i) & ktxParaFirst)
            width += RoundI(ParaIndent * kLayoutFactor);
          widest = std::max(widest, width);
        }
      },
      [&] { layout->SetStyle(savedStyle); });
  // Back from layout units to pixels.
  return widest / kLayoutFactor;
}

// Tells whether a line without tags surely stays on one line, and returns its extent in layout
// units and its length. False means that the full layout must decide, as for an empty line or one
// that may hold a tag.
bool TktxDrawText::PlainLineFits(const WideString& line, Integer& extent, Integer& length) {
  if (line.empty() || (FFormats->TagsEnabled && line.find(u'<') != WideString::npos))
    return false;
  // Without tags every character keeps the layout font's style, so the
  // wrapping measure and the widest-line measure are one extent.
  WideString converted;
  const WideString& text = TextInFontCharset(line, LayoutFont(), KeepDefaultCharset, converted);
  length = Integer(text.size());
  TSize size{};
  GetTextExtentPoint32W(FLayoutCanvas, text, length, &size);
  extent = size.cx;
  const Integer a = (Angle % 360 + 360) % 360;
  Integer w = LayoutRect.Right - LayoutRect.Left;
  if ((a >= 90 && a <= 179) || (a >= 270 && a <= 359))
    w = LayoutRect.Bottom - LayoutRect.Top;
  // The gap is rounded per character here, as in wrapping, but once for the line when widths are
  // reported. Ten characters with a gap of 0.1 add 10 units here and 6 there.
  const Integer wrapped = extent + length * RoundI(CharGap * kLayoutFactor);
  // Mirrors the conditions in WrapLine; a change to either has to be made in both.
  return line.size() <= 1 || !WrapWords || wrapped < RoundI((w - ParaIndent) * kLayoutFactor);
}

Extended TktxDrawText::SingleLineWidth(const WideString& line) {
  Integer extent = 0, n = 0;
  // The same sum GetMaxLineWidth reaches for a lone paragraph, indent included, but without
  // building any lines.
  if (PlainLineFits(line, extent, n))
    return (extent + RoundI(n * CharGap * kLayoutFactor) + RoundI(ParaIndent * kLayoutFactor)) /
           kLayoutFactor;
  TktxWideStrings single;
  single.Add(line);
  // This path replaces the lines laid out before.
  AssignLines(&single);
  return GetMaxLineWidth();
}

bool TktxDrawText::KeepsAsOneLine(const WideString& line, Extended& width) {
  Integer extent = 0, n = 0;
  if (!PlainLineFits(line, extent, n))
    return false;
  width = (extent + RoundI(n * CharGap * kLayoutFactor)) / kLayoutFactor;
  return true;
}

Extended TktxDrawText::GetUnusedHeight() const {
  const Extended h = LayoutRect.Bottom - LayoutRect.Top + 1;
  const Extended step = GetLineStep();
  const Int64 k = step > 0 ? Trunc(h / step) : 0;
  if (k <= 0)
    return 0;
  const Extended rest = h - k * step;
  // Zero already means that not even one line fits, so an exact fit returns a tiny remainder. A
  // height of 100 with a step of 16 leaves 4, and a height of 96 gives 0.0001.
  return rest == 0 ? 0.0001L : rest;
}

// Keeps the lines that fit the layout rectangle and returns the source text of the others in rest,
// ready to be laid out elsewhere. paraBreak tells that the cut falls inside a paragraph;
// SetParagraphBreaks can then be used on both pieces.
void TktxDrawText::TakeOverflowText(bool& paraBreak, WideString& rest) {
  paraBreak = false;
  rest.clear();
  const Integer lines = FWrappedLines->Count();
  if (lines == 0)
    return;
  const Extended h = LayoutRect.Bottom - LayoutRect.Top + 1;
  const Extended step = GetLineStep();
  const Integer k = step > 0 ? Integer(std::max<Int64>(Trunc(h / step), 0)) : 0;
  const Integer m = std::min(k, lines);
  // All lines fit, so there is nothing to hand over.
  if (m >= FFormats->GetLineCount())
    return;
  while (FWrappedLines->Count() > m)
    FWrappedLines->Delete(FWrappedLines->Count() - 1);
  if (m >= 1 && !(LineFlags(m - 1) & ktxParaLast))
    paraBreak = true;
  const TktxHTMLTags* cut = FFormats->GetLine(m);
  const TktxHTMLTag* at = cut->GetTagCount() > 0 ? cut->GetTag(0) : nullptr;
  // Record positions count from 1. The first record of the first dropped line shows where the rest
  // begins in the source, tags included.
  const size_t p = at ? size_t(std::max(at->SourcePos, 1) - 1) : SourceText.size();
  rest = p < SourceText.size() ? SourceText.substr(p) : WideString();
  // The blank at which a paragraph was wrapped must not indent its continuation.
  if (paraBreak && !rest.empty() && rest[0] == u' ')
    rest.erase(0, 1);
  SourceText.resize(std::min(p, SourceText.size()));
  if (HyphenateWords) {
    const WideString kept = GetWrappedText();
    // The hyphen added by wrapping is not part of the source. The kept text ends with two line-end
    // characters, so its last visible character is the third from the end.
    if (kept.size() >= 3 && kept[kept.size() - 3] == u'-')
      SourceText += u"-";
  }
  // The opening tags stay behind in the kept part, so the format in force at the cut is opened
  // again in front of the rest.
  if (FFormats->TagsEnabled && at) {
    WideString prefix;
    if (at->FontStyle.Contains(fsBold))
      prefix = u"<b>" + prefix;
    if (at->FontStyle.Contains(fsItalic))
      prefix = u"<i>" + prefix;
    if (at->FontStyle.Contains(fsUnderline))
      prefix = u"<u>" + prefix;
    const Integer rgb = Integer(ColorToRGB(at->FontColor));
    // TColor has red in its lowest byte while HTML writes it first, so the two ends are swapped:
    // $0000FF becomes FF0000.
    const Integer html = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    prefix = u"<font color=\"#" + AnsiToWide(IntToHex(html, 6)) + u"\">" + prefix;
    rest = prefix + rest;
  }
}

// ---------------------------------------------------------------------------
// Drawing

bool TktxDrawText::IsPrinterCanvas(TCanvas* canvas) {
  TktxPrinterLayer* layer = KtxPrinterLayer();
  return layer && layer->IsPrinterCanvas(canvas);
}

void TktxDrawText::ApplyRecordFont(TCanvas* canvas, const TktxHTMLTag& record,
                                   const TDrawState& state) {
  TFont* font = canvas->Font();
  font->SetHeight(state.FontHeight(record.FontSize, state.DpiX, PrinterScale, VertScale));
  font->SetStyle(record.FontStyle);
  font->SetColor(record.FontColor);
}

void TktxDrawText::DrawLines(TCanvas* canvas, TktxHAlign hAlign, TktxVAlign vAlign) {
  const Integer n = FWrappedLines->Count();
  if (n == 0 || FFormats->GetLineCount() == 0)
    return;
  TDrawState state;
  state.Printer = IsPrinterCanvas(canvas);
  state.DpiX = GetDeviceCaps(canvas, LOGPIXELSX);
  state.DpiY = GetDeviceCaps(canvas, LOGPIXELSY);
  // A device that reports no resolution is treated as a 96 dpi screen.
  if (state.DpiX == 0)
    state.DpiX = 96;
  if (state.DpiY == 0)
    state.DpiY = 96;
  const Extended radians = Angle * M_PI / 180;
  state.Sin = std::sin(radians);
  state.Cos = std::cos(radians);

  TFont saved;
  saved.Assign(canvas->Font());
  TryFinally(
      [&] {
        TFont* font = canvas->Font();
        font->Assign(LayoutFont());
        // The layout font's height is in layout units and would be far too large here, so the
        // device height replaces it at once.
        font->SetHeight(state.FontHeight(BaseFontSize, state.DpiY, PrinterScale, VertScale));
        if (FFormats->GetLine(0)->GetTagCount() > 0) {
          TktxHTMLTag* first = FFormats->GetLine(0)->GetTag(0);
          if (!first->SameAsPrevious) {
            // The first run's font must be in place before the line step is taken from the font
            // height below.
            font->SetHeight(state.FontHeight(first->FontSize, state.DpiY, PrinterScale, VertScale));
            font->SetStyle(first->FontStyle);
            font->SetColor(first->FontColor);
            first->SameAsPrevious = true;
          }
        }
        // Orientation is given in tenths of a degree.
        if (Angle != 0)
          font->SetOrientation(Angle * 10);

        // The ideal block height, the target's line step and what the
        // device's rounding loses against the layout, spread over the gaps.
        const Integer layoutHeight = -LayoutFont()->Height();
        const Integer targetHeight = std::abs(font->Height());
        const Integer h0 =
            state.Printer
                ? RoundI(LineGap * VertScale * n +
                         Extended(layoutHeight) * n * state.DpiY * PrinterScale / LayoutDPI)
                : RoundI((LineGap * n + layoutHeight * n / kLayoutFactor) * VertScale);
        const Integer step = RoundI(LineGap * VertScale) + targetHeight;
        // Three lines of 83 units need 40 pixels at scale 1, but a font height of 13 gives 39. The
        // missing pixel goes to one gap, making the steps 14 and 13.
        const Integer d = ExactLayout ? h0 - n * step : 0;
        std::vector<Integer> gaps(size_t(std::max(n - 1, 1)), step);
        if (n >= 2 && d != 0) {
          const Integer count = std::abs(d);
          if (count < n) {
            SpreadUnits(gaps, 0, n - 2, Sign(d), count);
          } else {
            // With d = 5 and three lines, both gaps grow by 2 and the remaining pixel is spread.
            for (Integer& gap : gaps)
              gap += Sign(d) * (count / (n - 1));
            SpreadUnits(gaps, 0, n - 2, Sign(d), count % (n - 1));
          }
        }

        Integer x = 0, y = 0, width = 0;
        PlaceBlock(h0, vAlign, state, x, y, width);

        canvas->SetBkMode(TRANSPARENT);
        for (Integer i = 0; i < n; ++i) {
          const Integer flags = LineFlags(i);
          const Integer indent = (flags & ktxParaFirst) && (hAlign == haLeft || hAlign == haBlock)
                                     ? RoundI(ParaIndent * HorzScale)
                                     : 0;
          TktxHAlign align = hAlign;
          // The last line of a justified paragraph is not stretched but set at the side where
          // reading starts.
          if ((flags & ktxParaLast) && hAlign == haBlock)
            align = RightToLeft ? haRight : haLeft;
          DrawOneLine(canvas, i, align, width - indent, x + indent, y, state);
          if (i < n - 1) {
            // Steps at a right angle to the baseline: at 90 degrees the lines move to the right
            // and y stays.
            y += RoundI(gaps[size_t(i)] * state.Cos);
            x += RoundI(gaps[size_t(i)] * state.Sin);
          }
        }
      },
      [&] { canvas->Font()->Assign(&saved); });
}

// Finds the start of the first line, the length open to a line and the room across the lines, then
// shifts the block for vertical alignment. At 90 degrees the text starts at the bottom left and
// runs upwards, so the rectangle's height limits its length.
void TktxDrawText::PlaceBlock(Integer h0, TktxVAlign vAlign, const TDrawState& state, Integer& x,
                              Integer& y, Integer& width) const {
  const Integer a = (Angle % 360 + 360) % 360;
  const Integer l = DeviceRect.Left, t = DeviceRect.Top, r = DeviceRect.Right,
                b = DeviceRect.Bottom;
  const Extended s = std::fabs(state.Sin), c = std::fabs(state.Cos);
  Integer avail = 0;
  Extended dirX = state.Sin, dirY = state.Cos;
  if (a == 0 || a == 180) {
    x = a == 0 ? l : r;
    y = a == 0 ? t : b;
    width = r - l;
    avail = b - t;
  } else if (a == 90 || a == 270) {
    x = a == 90 ? l : r;
    y = a == 90 ? b : t;
    width = b - t;
    avail = r - l;
  } else {
    // Solves for the line length whose horizontal share, together with that of the block's height,
    // fills the rectangle's width.
    width = RoundI((r - l - s * h0) / c);
    if (a < 90) {
      x = l;
      y = t + RoundI(s * width);
      // Written as h0 plus the vertical space left over, so that avail - h0 below yields just that
      // space.
      avail = h0 + (b - y) - RoundI(c * h0);
    } else if (a < 180) {
      x = l + RoundI(c * width);
      y = b;
      avail = h0 + (b - t) - RoundI(c * h0 + s * width);
    } else if (a < 270) {
      x = r;
      y = b - RoundI(s * width);
      avail = h0 + (y - t) - RoundI(c * h0);
    } else {
      x = l + RoundI(s * h0);
      y = t;
      avail = h0 + (b - t) - RoundI(s * width + c * h0);
    }
    // At slanted angles the block is shifted straight up or down, not along its line step.
    dirX = 0;
    dirY = a < 90 || a > 270 ? 1 : -1;
  }
  Extended shift = 0;
  // With 100 available and a block of 40, the bottom alignment moves it by 60 and the centre by
  // 30.
  if (vAlign == vaBottom)
    shift = avail - h0;
  else if (vAlign == vaCenter)
    shift = (avail - h0) / 2.0L;
  x += RoundI(shift * dirX);
  y += RoundI(shift * dirY);
}

void TktxDrawText::DrawOneLine(TCanvas* canvas, Integer index, TktxHAlign align, Integer width,
                               Integer x, Integer y, TDrawState& state) {
  TFont* font = canvas->Font();
  const WideString text =
      TextInFontCharset(FWrappedLines->Strings(index), font, KeepDefaultCharset);
  const Integer length = Integer(text.size());
  if (length == 0)
    return;
  TktxHTMLTags* records = index < FFormats->GetLineCount() ? FFormats->GetLine(index) : nullptr;
  auto record = [records](Integer i) -> TktxHTMLTag* {
    return records && i < records->GetTagCount() ? records->GetTag(i) : nullptr;
  };
  // A line whose first character starts a run begins in that run's format,
  // not in the one the line before it ended in.
  if (TktxHTMLTag* first = record(0); first && !first->SameAsPrevious) {
    ApplyRecordFont(canvas, *first, state);
    first->SameAsPrevious = true;
  }

  // Widths of the layout and of the target; the buffer keeps the target's.
  const TFontStyles lineStyle = font->Style();
  LayoutFont()->SetStyle(lineStyle);
  const Integer layoutGap = RoundI(CharGap * kLayoutFactor);
  const Integer targetGap = RoundI(CharGap * HorzScale);
  // The gap behind the last character does not count towards the line's width.
  const Integer m = FFormats->MeasureWidths(FWidthBuffer, text, KeepDefaultCharset, false,
                                            layoutGap, index, FLayoutCanvas) -
                    layoutGap;
  // Measured second on purpose: the buffer then holds the target's width of each single character,
  // which the code below adjusts and passes on.
  const Integer u = FFormats->MeasureWidths(FWidthBuffer, text, KeepDefaultCharset, false,
                                            targetGap, index, canvas) -
                    targetGap;
  // Output has to start in the style the line began with, whatever style measuring ended in.
  font->SetStyle(lineStyle);

  Integer ideal = state.Printer ? RoundI(m * PrinterScale / (Extended(LayoutDPI) / state.DpiX))
                                : RoundI(m / kLayoutFactor * HorzScale);
  // Without exact layout the device's own width is taken as it is, leaving nothing to correct.
  if (!ExactLayout)
    ideal = u;
  Integer extra = ideal - u;

  Integer blanks = 0;
  if (align == haBlock) {
    for (char16_t c : text)
      if (c == u' ' || c == u'\u00A0')
        ++blanks;
    // Blanks must fill the line up to its full width. A line without blanks cannot be stretched
    // and is set to the left.
    if (blanks > 0)
      extra = std::abs(width) - u;
    else
      align = haLeft;
  }
  if (align == haRight) {
    // With width 200 and ideal 150, g is 51 and the line moves by 50. Bold or italic text that is
    // not turned moves by 49, one pixel further from the edge.
    const Integer g = width - ideal + 1;
    Integer back = 1;
    if (Angle == 0 && (lineStyle.Contains(fsBold) || lineStyle.Contains(fsItalic)))
      back = 2;
    x += RoundI(g * state.Cos) - back;
    // Device y grows downwards, so moving along a rising baseline subtracts.
    y -= RoundI(g * state.Sin);
  } else if (align == haCenter) {
    x += RoundI((width - ideal) / 2.0L * state.Cos);
    y -= RoundI((width - ideal) / 2.0L * state.Sin);
  }

  const Integer count = std::abs(extra), unit = Sign(extra);
  if (align == haBlock) {
    Integer seen = 0;
    for (Integer i = 0; i < length; ++i)
      if (text[size_t(i)] == u' ' || text[size_t(i)] == u'\u00A0') {
        // Ten pixels over three blanks are dealt out as 4, 3 and 3.
        FWidthBuffer[size_t(i)] += unit * (count / blanks + (seen < count % blanks ? 1 : 0));
        ++seen;
      }
  } else if (count > 0) {
    if (count < length) {
      SpreadUnits(FWidthBuffer, 0, length - 1, unit, count);
    } else {
      // A difference of 25 over 10 characters gives each 2, and the remaining 5 are spread.
      for (Integer i = 0; i < length; ++i)
        FWidthBuffer[size_t(i)] += unit * (count / length);
      SpreadUnits(FWidthBuffer, 0, length - 1, unit, count % length);
    }
  }

  const TktxHTMLTag* first = record(0);
  // Moves a run off the baseline in proportion to its font size; positive values go towards the
  // next line.
  Integer lowered = first ? RoundI(first->Lowered * first->FontSize * VertScale) : 0;
  Integer start = 0;
  while (start < length) {
    Integer stop = start + 1;
    while (stop < length && !(record(stop) && !record(stop)->SameAsPrevious))
      ++stop;
    const WideString run = text.substr(size_t(start), size_t(stop - start));
    // The widths start at the run's first character, so each one stays with its own character.
    canvas->ExtTextOutW(x + RoundI(lowered * state.Sin), y + RoundI(lowered * state.Cos),
                        OutputFlags, &DeviceRect, run,
                        ExactLayout ? FWidthBuffer.data() + start : nullptr);
    if (stop >= length)
      break;
    TktxHTMLTag* next = record(stop);
    next->SameAsPrevious = true;
    // The font changes only after the previous run has been written.
    ApplyRecordFont(canvas, *next, state);
    lowered = RoundI(next->Lowered * next->FontSize * VertScale);
    Integer w = 0;
    // The pen advances by the corrected widths, so rounding does not add up from run to run.
    for (Integer i = start; i < stop; ++i)
      w += FWidthBuffer[size_t(i)];
    if (Angle != 0) {
      x += RoundI(w * state.Cos);
      y -= RoundI(w * state.Sin);
    } else {
      x += w;
    }
    start = stop;
  }
}

// ---------------------------------------------------------------------------

TCriticalSection& TextLayoutLock() {
  static TCriticalSection lock;
  return lock;
}

// One instance for the whole process, holding changeable layout state. Its methods take no lock
// themselves; callers put Acquire and Release around the entire sequence from setting the font to
// drawing.
TktxDrawText* SharedDrawText() {
  static TktxDrawText shared;
  return &shared;
}
