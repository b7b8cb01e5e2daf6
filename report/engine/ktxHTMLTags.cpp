/*
 * Turns tagged text into plain text with one format record per remaining character, and measures
 * character widths by those records. SetDefaults gives the starting format and has to come before
 * the lines of a text are expanded. ExpandTags then walks a source line: TakeTag changes the
 * Current fields and AppendFormats stamps them onto records, while NextSourcePos runs on from line
 * to line. BreakLine splits the records where a line is wrapped, so that the line index given to
 * MeasureWidths finds the records of that line. Cleared lines go to a spare list from which
 * NewLine takes them again.
 */
#include "report/engine/ktxHTMLTags.h"

#include <array>
#include <vector>

#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "report/engine/ktxWideStrings.h"

namespace {

char16_t LowerAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// The keyword (upper-case ASCII) stands at pos of text, letter case ignored.
bool MatchAt(const WideString& text, size_t pos, const char* keyword) {
  for (size_t i = 0; keyword[i]; ++i) {
    if (pos + i >= text.size())
      return false;
    if (LowerAscii(text[pos + i]) != LowerAscii(char16_t(keyword[i])))
      return false;
  }
  return true;
}

// Whether every character of text comes back unchanged from the code page
// of charset, so that the text needs no round trip through it. The code
// pages are stateless, so a text keeps when each of its characters does;
// each character is converted once per thread and charset.
bool KeepsInCharset(const WideString& text, Byte charset) {
  enum class TKeeps : Byte { Unknown, Yes, No };
  // Being per thread, the table needs no lock. A charset's 65536 entries are allocated on its
  // first use and indexed by UTF-16 unit, so the halves of a surrogate pair are tried singly.
  thread_local std::array<std::vector<TKeeps>, 256> known;
  std::vector<TKeeps>& keeps = known[charset];
  if (keeps.empty())
    keeps.assign(0x10000, TKeeps::Unknown);
  for (const char16_t c : text) {
    TKeeps& k = keeps[c];
    if (k == TKeeps::Unknown) {
      const WideString one(1, c);
      try {
        k = AnsiToWideByCharset(WideToAnsiByCharset(one, charset, 0), charset, 0) == one
                ? TKeeps::Yes
                : TKeeps::No;
      } catch (const Exception&) {
        k = TKeeps::No;
      }
    }
    if (k == TKeeps::No)
      return false;
  }
  return true;
}

// The style bit of a one-letter tag ("b", "i", "u"), or false.
bool LetterStyle(char16_t letter, TFontStyle& style) {
  switch (LowerAscii(letter)) {
    case u'b':
      style = fsBold;
      return true;
    case u'i':
      style = fsItalic;
      return true;
    case u'u':
      style = fsUnderline;
      return true;
    default:
      return false;
  }
}

// RRGGBB as a colour of the platform form (red in the low byte).
TColor ColorFromHex(const WideString& hex) {
  const Integer rgb = StrToInt("$" + WideToAnsi(hex));
  // Swaps the outer bytes and leaves green in place: FF8000 gives 0x0080FF, with the red FF now in
  // the low byte.
  return TColor(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

}  // namespace

void TktxHTMLTag::CopyFrom(const TktxHTMLTag& other) {
  SourcePos = other.SourcePos;
  FontSize = other.FontSize;
  Lowered = other.Lowered;
  FontStyle = other.FontStyle;
  FontColor = other.FontColor;
  SameAsPrevious = other.SameAsPrevious;
  Reduced = other.Reduced;
}

void TktxHTMLTagsList::SetDefaults(TColor color, Integer size, TFontStyles style) {
  DefaultColor = CurrentColor = color;
  DefaultSize = CurrentSize = size;
  DefaultStyle = CurrentStyle = style;
  CurrentLowered = 0;
  CurrentNoWrap = false;
  NextSourcePos = 1;
  ClearLines();
}

void TktxHTMLTagsList::ClearLines() {
  for (auto& line : FLines) {
    line->FRecords.clear();
    FSpareLines.push_back(std::move(line));
  }
  FLines.clear();
}

std::unique_ptr<TktxHTMLTags> TktxHTMLTagsList::NewLine() {
  if (FSpareLines.empty())
    return std::make_unique<TktxHTMLTags>();
  std::unique_ptr<TktxHTMLTags> line = std::move(FSpareLines.back());
  FSpareLines.pop_back();
  return line;
}

void TktxHTMLTagsList::StartLine() {
  if (!FLines.empty())
    FLines.push_back(NewLine());
}

TktxHTMLTag* TktxHTMLTagsList::PriorFormat() const {
  if (FLines.empty())
    return nullptr;
  auto& last = FLines.back()->FRecords;
  // The newest record is already in the list, so the one before it is second from the end, or the
  // last of the preceding line when the newest stands alone.
  if (last.size() >= 2)
    return &last[last.size() - 2];
  if (FLines.size() >= 2) {
    auto& before = FLines[FLines.size() - 2]->FRecords;
    return before.empty() ? nullptr : &before.back();
  }
  return nullptr;
}

void TktxHTMLTagsList::AppendFormat() {
  if (FLines.empty())
    FLines.push_back(NewLine());
  TktxHTMLTag& added = FLines.back()->FRecords.emplace_back();
  added.SourcePos = NextSourcePos;
  added.FontSize = CurrentSize;
  added.FontStyle = CurrentStyle;
  added.FontColor = CurrentColor;
  added.Lowered = CurrentLowered;
  added.NoWrap = CurrentNoWrap;
  added.Reduced = CurrentSize != DefaultSize;
  // With tags off even the first record counts as a continuation, so MeasureWidths leaves the font
  // style alone and measures once.
  if (!TagsEnabled) {
    added.SameAsPrevious = true;
  } else if (const TktxHTMLTag* prior = PriorFormat()) {
    added.SameAsPrevious = CurrentStyle == prior->FontStyle && CurrentColor == prior->FontColor &&
                           CurrentSize == prior->FontSize && CurrentLowered == prior->Lowered &&
                           CurrentNoWrap == prior->NoWrap;
  } else {
    added.SameAsPrevious =
        CurrentStyle == DefaultStyle && CurrentColor == DefaultColor && CurrentSize == DefaultSize;
  }
}

void TktxHTMLTagsList::BreakLine(Integer count, bool withHyphen) {
  if (FLines.empty())
    return;
  auto& kept = FLines.back()->FRecords;
  if (Integer(kept.size()) <= count)
    return;
  std::unique_ptr<TktxHTMLTags> next = NewLine();
  next->FRecords.assign(kept.begin() + count, kept.end());
  kept.resize(size_t(count));
  if (!kept.empty() && withHyphen) {
    // The hyphen takes the format and the source position of the character before it, as it has no
    // place of its own in the source text.
    TktxHTMLTag hyphen;
    hyphen.CopyFrom(kept.back());
    kept.push_back(hyphen);
  } else if (!kept.empty() && next->FRecords.front().SameAsPrevious) {
    next->FRecords.front().CopyFrom(kept.back());
    next->FRecords.front().NoWrap = false;
  }
  FLines.push_back(std::move(next));
}

size_t TktxHTMLTagsList::TakeFontColor(const WideString& text, size_t p) {
  // The opening up to COLOR is 11 characters long, so the search for the equals sign starts right
  // behind it.
  size_t at = text.find(u'=', p + 11);
  if (at == WideString::npos)
    return 0;
  ++at;
  while (at < text.size() && text[at] == u' ')
    ++at;
  size_t end = text.find(u'>', at);
  const WideString value = text.substr(at, end == WideString::npos ? WideString::npos : end - at);
  if (value.empty())
    return 0;
  // A quoted value with a number sign is read as hex digits, without its first two characters and
  // the closing quote. Other values are colour names: Red is looked up as clRed, and an unknown
  // name leaves the tag in the text.
  if (value.size() > 3 && value[0] == u'"' && value[1] == u'#' && value.back() == u'"') {
    CurrentColor = ColorFromHex(value.substr(2, value.size() - 3));
  } else {
    TColor color = clNone;
    if (!IdentToColor("cl" + WideToAnsi(value), color))
      return 0;
    CurrentColor = color;
  }
  return end == WideString::npos ? text.size() - p : end - p + 1;
}

size_t TktxHTMLTagsList::TakeTag(const WideString& text, size_t p) {
  auto at = [&text](size_t i) { return i < text.size() ? text[i] : u'\0'; };
  TFontStyle style;
  if (at(p + 2) == u'>' && LetterStyle(at(p + 1), style)) {
    CurrentStyle.Include(style);
    return 3;
  }
  if (at(p + 4) == u'>' && (MatchAt(text, p + 1, "SUB>") || MatchAt(text, p + 1, "SUP>"))) {
    // Worked out from the default size, not the current one, so nested tags do not shrink the text
    // further: a default of 12 gives 8 at each depth.
    CurrentSize = Integer(Round(DefaultSize / 1.5L));
    CurrentLowered = LowerAscii(at(p + 3)) == u'b' ? 1 : 0;
    return 5;
  }
  if (p + 7 < text.size() && MatchAt(text, p + 1, "NOWRAP>")) {
    CurrentNoWrap = true;
    return 8;
  }
  if (MatchAt(text, p + 1, "STRIKE>")) {
    CurrentStyle.Include(fsStrikeOut);
    return 8;
  }
  if (at(p + 1) != u'/') {
    if (MatchAt(text, p + 1, "FONT COLOR"))
      return TakeFontColor(text, p);
    return 0;
  }
  if (at(p + 3) == u'>' && LetterStyle(at(p + 2), style)) {
    CurrentStyle.Exclude(style);
    return 4;
  }
  if (MatchAt(text, p + 2, "STRIKE>")) {
    CurrentStyle.Exclude(fsStrikeOut);
    return 9;
  }
  if (MatchAt(text, p + 2, "NOWRAP>")) {
    CurrentNoWrap = false;
    return 9;
  }
  if (MatchAt(text, p + 2, "FONT>")) {
    // Tags are not stacked. Closing an inner font tag goes back to the default colour, not to that
    // of the outer tag.
    CurrentColor = DefaultColor;
    return 7;
  }
  if (MatchAt(text, p + 2, "SUB>") || MatchAt(text, p + 2, "SUP>")) {
    CurrentSize = DefaultSize;
    CurrentLowered = 0;
    return 6;
  }
  return 0;
}

void TktxHTMLTagsList::AppendFormats(size_t count) {
  if (count == 0)
    return;
  AppendFormat();
  ++NextSourcePos;
  // Taken after AppendFormat, which may have created the first line.
  std::vector<TktxHTMLTag>& records = FLines.back()->FRecords;
  // The records after the first continue its run.
  TktxHTMLTag next = records.back();
  next.SameAsPrevious = true;
  records.reserve(records.size() + count - 1);
  for (size_t i = 1; i < count; ++i) {
    next.SourcePos = NextSourcePos++;
    records.push_back(next);
  }
}

void TktxHTMLTagsList::ExpandTags(WideString& text) {
  const bool wasEmpty = text.empty();
  size_t p = 0;
  while (p < text.size()) {
    // The characters before the next tag all take the current format.
    const size_t stop = TagsEnabled ? std::min(text.find(u'<', p), text.size()) : text.size();
    AppendFormats(stop - p);
    p = stop;
    if (p == text.size())
      break;
    const size_t length = TakeTag(text, p);
    if (length > 0) {
      text.erase(p, length);
      // The tag leaves the text but still counts in the source positions. In "a<b>c</b>" the a is
      // at 1 and the c at 5, though the text becomes "ac". The index p stays put because the rest
      // of the text moves up to it.
      NextSourcePos += Integer(length);
    } else {
      // A '<' that opens no known tag is an ordinary character and has to be stepped over, or the
      // loop would find it again.
      AppendFormats(1);
      ++p;
    }
  }
  if (!wasEmpty && text.empty()) {
    // A line made of tags alone becomes one space, so that it still has a record carrying the
    // format. NextSourcePos does not move, since the space is not in the source.
    AppendFormat();
    text = u" ";
  }
}

Integer TktxHTMLTagsList::MeasureWidths(std::vector<Integer>& widths, const WideString& text,
                                        bool keepDefaultCharset, bool cumulative,
                                        Integer charSpacing, Integer lineIndex, TCanvas* canvas) {
  TFont* font = canvas->Font();
  WideString converted;
  const WideString& measured = TextInFontCharset(text, font, keepDefaultCharset, converted);
  const size_t n = measured.size();
  // The vector only grows, so entries from n on may be left over from a longer line.
  widths.resize(std::max(widths.size(), n));
  const std::vector<TktxHTMLTag>* records =
      lineIndex >= 0 && lineIndex < GetLineCount() ? &FLines[size_t(lineIndex)]->FRecords : nullptr;
  const size_t recordCount = records ? records->size() : 0;
  auto measure = [&] {
    FExtents.assign(n, 0);
    GetTextExtentExPointW(canvas, measured, Integer(n), 0, nullptr, FExtents.data(), nullptr);
  };
  if (recordCount > 0 && !(*records)[0].SameAsPrevious)
    font->SetStyle((*records)[0].FontStyle);
  measure();
  Integer total = 0, before = 0;
  for (size_t i = 0; i < n; ++i) {
    const TktxHTMLTag* r = i < recordCount ? &(*records)[i] : nullptr;
    if (i > 0 && r && !r->SameAsPrevious) {
      // Extents are running sums over the whole text in one style, so a style change measures
      // everything again and takes the previous extent from the new result. With plain extents 10,
      // 20, 30 and bold ones 12, 24, 36, bold from the second character gives widths 10, 12, 12.
      font->SetStyle(r->FontStyle);
      measure();
      before = FExtents[i - 1];
    }
    Integer width = FExtents[i] - before + charSpacing;
    before = FExtents[i];
    // The font keeps its full size while measuring, so the width of a sub- or superscript
    // character is scaled down here, spacing included: 12 becomes 8.
    if (r && r->Reduced)
      width = Integer(Round(width / 1.5L));
    total += width;
    widths[i] = cumulative ? total : width;
  }
  return total;
}

const WideString& TextInFontCharset(const WideString& text, TFont* font, bool keepDefaultCharset,
                                    WideString& converted) {
  const Byte charset = font->Charset();
  // The per-character test comes last, so the cheap conditions can spare it.
  if (charset == DEFAULT_CHARSET || keepDefaultCharset || KeepsInCharset(text, charset))
    return text;
  try {
    converted = AnsiToWideByCharset(WideToAnsiByCharset(text, charset, 0), charset, 0);
    // A double-byte code page changes the length; such text is measured as
    // it stands so that every character keeps its record.
    return converted.size() == text.size() ? converted : text;
  } catch (const Exception&) {
    return text;
  }
}

WideString TextInFontCharset(const WideString& text, TFont* font, bool keepDefaultCharset) {
  WideString converted;
  return TextInFontCharset(text, font, keepDefaultCharset, converted);
}
