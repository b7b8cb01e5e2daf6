// Text objects of the PDF export: clipped to their frame, with shadow,
// background, frame, rotation and underlines, every wrapped line written as
// one text operator in the object's composite font.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>
#include <optional>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxDrawText.h"
#include "report/engine/ktxMemoView.h"
#include "report/output/ktxExportPDF.h"

namespace {

// Wrapped texts kept; beyond, the store starts anew.
constexpr size_t kWrappedTextsKept = 16384;

Integer RoundInt(Extended value) {
  return Integer(Round(value));
}

// Appends the text operator line of a line's glyph numbers, a literal
// string of two bytes each, high byte first, escaped as every literal string
// of the file; then the line that ends the text object.
void AppendGlyphsOperator(AnsiString& content, const std::vector<Word>& glyphs) {
  static constexpr std::string_view kEnd = ") Tj\r\nET\r\n";
  const size_t start = content.size();
  // At most two characters a byte, four a glyph.
  content.resize(start + 1 + glyphs.size() * 4 + kEnd.size());
  char* at = content.data() + start;
  *at++ = '(';
  for (const Word glyph : glyphs) {
    at = PutPdfStringByte(at, char(glyph >> 8));
    at = PutPdfStringByte(at, char(glyph & 0xFF));
  }
  std::memcpy(at, kEnd.data(), kEnd.size());
  content.resize(size_t(at + kEnd.size() - content.data()));
}

}  // namespace

size_t TktxPDFTextLayoutKeyHash::operator()(const TktxPDFTextLayoutKey& key) const {
  size_t hash = std::hash<AnsiString>()(key.FontName);
  const auto mix = [&hash](size_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  };
  for (const WideString& line : key.Text)
    mix(std::hash<WideString>()(line));
  mix(size_t(key.FontSize));
  mix(size_t(key.Width) << 32 | Cardinal(key.Height));
  mix(std::hash<Extended>()(key.ParagraphGap));
  mix(std::hash<Extended>()(key.CharSpacing));
  return hash;
}

const TktxPDFTextLines& TktxPDFExport::TextLines(TktxCustomMemoView* memo, const TRect& rect,
                                                 TktxDrawText* layout) {
  const TktxWideStrings* source = memo->Memo();
  // A one-line text that needs no wrapping is its own wrapped line; its
  // width is measured while deciding that.
  if (source->Count() == 1) {
    FOneLine.Lines.resize(1);
    WideString& line = FOneLine.Lines[0];
    line = source->Strings(0);
    Extended measured = 0;
    if (line.find(u"\r\n") == WideString::npos && layout->KeepsAsOneLine(line, measured)) {
      FOneLine.OneLineWidth = measured;
      return FOneLine;
    }
  }

  TFont* font = memo->Font();
  TktxPDFTextLayoutKey key;
  key.Text.reserve(size_t(source->Count()));
  for (Integer i = 0; i < source->Count(); ++i)
    key.Text.push_back(source->Strings(i));
  key.FontName = font->Name();
  key.FontSize = font->Size();
  key.FontStyle = font->Style().Bits().to_ulong();
  key.FontCharset = font->Charset();
  key.FontColor = font->Color();
  key.Width = rect.Right - rect.Left;
  key.Height = rect.Bottom - rect.Top;
  key.WordWrap = memo->WordWrap;
  key.AllowTags = memo->AllowHTMLTags;
  key.RTLReading = memo->RTLReading;
  key.WordBreak = memo->WordBreak;
  key.Clipped = memo->Clipped;
  key.Wysiwyg = memo->Wysiwyg;
  key.KeepDefaultCharset = layout->KeepDefaultCharset;
  key.Rotation = memo->Rotation();
  key.ParagraphGap = memo->ParagraphGap;
  key.CharSpacing = memo->CharSpacing;
  if (const auto it = FWrappedTexts.find(key); it != FWrappedTexts.end())
    return it->second;
  TktxPDFTextLines wrapped;
  layout->AssignLines(source);
  const TktxWideStrings* lines = layout->WrappedLines();
  wrapped.Lines.reserve(size_t(lines->Count()));
  for (Integer i = 0; i < lines->Count(); ++i)
    wrapped.Lines.push_back(lines->Strings(i));
  if (FWrappedTexts.size() >= kWrappedTextsKept)
    FWrappedTexts.clear();
  return FWrappedTexts.emplace(std::move(key), std::move(wrapped)).first->second;
}

void TktxPDFExport::WriteTextObject(TktxCustomMemoView* memo) {
  // The layout lock first, the export's own second; both are given back in
  // that order whatever happens.
  TktxDrawText* layout = SharedDrawText();
  layout->Acquire();
  TCriticalSection& lock = PDFExportLock();
  lock.Enter();
  TryFinally([&] { WriteTextBody(memo, layout); },
             [&] {
               layout->Release();
               lock.Leave();
             });
  ContentLine("Q");
}

bool TktxPDFExport::WriteTextClip(TktxCustomMemoView* memo) {
  TktxFrame* frame = memo->Frame();
  const Extended fw = frame->Width(), sw = frame->ShadowWidth;
  const Extended left = memo->AbsLeft(), top = memo->AbsTop();
  const Extended width = memo->Width(), height = memo->Height();
  const Extended w1 = width - sw, h1 = height - sw;

  ContentLine("q");
  if (memo->Clipped) {
    // The clip takes in the whole frame: each side as wide as its own line,
    // which may be wider than the frame's width, and a double one reaches
    // out twice its width.
    Extended reach = fw;
    for (TktxFrameLine* line :
         {frame->LeftLine(), frame->TopLine(), frame->RightLine(), frame->BottomLine()})
      reach = std::max(reach, line->Style == fsDouble ? 2 * line->Width : line->Width);
    ContentNumbers({PdfX(left - reach), PdfY(top + height + reach), (2 * reach + width) * 0.75L,
                    (2 * reach + height) * 0.75L},
                   "re\r\nW\r\nn");
  }
  if (!frame->DropShadow)
    return false;
  FRect.W = FNumbers.Text(w1 * 0.75L);
  FRect.H = FNumbers.Text(h1 * 0.75L);
  FRect.Right = FNumbers.Text(PdfX(left + w1));
  FRect.Bottom = FNumbers.Text(PdfY(top + h1));
  const AnsiString shadow = PdfColorText(frame->ShadowColor);
  ContentLine({shadow, " rg"});
  ContentLine({shadow, " RG"});
  ContentNumbers({PdfX(left + w1), PdfY(top + h1 + sw), sw * 0.75L, h1 * 0.75L}, "re");
  ContentLine("B");
  ContentNumbers({PdfX(left + sw), PdfY(top + h1 + sw), w1 * 0.75L, sw * 0.75L}, "re");
  ContentLine("B");
  return true;
}

void TktxPDFExport::SelectTextState(const AnsiString& fontName, Integer size,
                                    const AnsiString& color) {
  // The font operand "<name> <size>" is compared in its parts and made only
  // when it changes.
  char digits[12];
  const std::string_view sizeText(
      digits, size_t(std::to_chars(digits, std::end(digits), size).ptr - digits));
  const size_t n = fontName.size();
  const bool sameFont = FPageFont.size() == n + 1 + sizeText.size() &&
                        FPageFont.compare(0, n, fontName) == 0 && FPageFont[n] == ' ' &&
                        std::string_view(FPageFont).substr(n + 1) == sizeText;
  if (!sameFont) {
    FPageFont.assign(fontName).append(1, ' ').append(sizeText);
    ContentLine({FPageFont, " Tf"});
  }
  if (color != FPageFillColor) {
    ContentLine({color, " rg"});
    FPageFillColor = color;
  }
}

void TktxPDFExport::WriteTextBody(TktxCustomMemoView* memo, TktxDrawText* layout) {
  TktxFrame* frame = memo->Frame();
  const Extended fw = frame->Width();
  const Extended left = memo->AbsLeft(), top = memo->AbsTop();
  const Extended width = memo->Width(), height = memo->Height();

  // The exported object is a copy of the prepared page's, so it may take the
  // highlight's font and colour for good.
  TktxHighlight* highlight = memo->Highlight();
  if (highlight->Active && highlight->Font()) {
    memo->Font()->Assign(highlight->Font());
    memo->Color = highlight->Color;
  }
  TFont* font = memo->Font();

  // The layout rectangle in whole pixels, inside the frame and the gaps.
  Integer l = RoundInt(left), t = RoundInt(top);
  Integer r = RoundInt(left + width), b = RoundInt(top + height);
  if (frame->Typ.Contains(ftLeft))
    l += RoundInt((fw - 1) / 2);
  if (frame->Typ.Contains(ftRight))
    r -= RoundInt(fw / 2);
  if (frame->Typ.Contains(ftTop))
    t += RoundInt((fw - 1) / 2);
  if (frame->Typ.Contains(ftBottom))
    b -= RoundInt(fw / 2);
  const Integer gapX = RoundInt(memo->GapX), gapY = RoundInt(memo->GapY);
  const TRect rect{l + gapX, t + gapY, r - gapX + 1, b - gapY + 1};
  layout->AssignFont(font);
  layout->ConfigureLayout(memo->WordWrap, memo->AllowHTMLTags, memo->RTLReading, memo->WordBreak,
                          memo->Clipped, memo->Wysiwyg, memo->Rotation());
  layout->SetSpacing(memo->ParagraphGap, memo->CharSpacing, memo->LineSpacing);
  layout->SetScaleAndBounds(rect, rect, 1, 1, 1);
  const TktxPDFTextLines& laidOut = TextLines(memo, rect, layout);
  const std::vector<WideString>& lines = laidOut.Lines;
  const std::optional<Extended>& oneLineWidth = laidOut.OneLineWidth;
  const Extended lh = layout->GetLineStep();
  const Integer count = Integer(lines.size());

  // The font and the text colour are set outside the object's saved state,
  // where they hold for the objects after it until they change.
  TktxPDFFont* pdfFont = nullptr;
  const Integer size = font->Size();
  const TColor fontColor = font->Color() == clNone ? 0 : font->Color();
  const AnsiString textColor = PdfColorText(fontColor);
  if (count > 0) {
    pdfFont = FPageFonts[size_t(GetPageFontIndex(font))];
    SelectTextState(pdfFont->ResourceName, size, textColor);
  }
  const bool simulated = count > 0 && IsStyleSimulatedFont(font);
  const bool boldSimulated = font->Style().Contains(fsBold) && simulated;
  const bool italicSimulated = font->Style().Contains(fsItalic) && simulated;
  const bool ruled = font->Style().Contains(fsUnderline) || font->Style().Contains(fsStrikeOut);
  // A frame drawn alike on every side takes its stroke from the frame run,
  // unless the object strokes something else that must find the page's own
  // dash and width.
  const bool strokesMore =
      frame->DropShadow || (memo->Underlines && lh > 0) || (count > 0 && (ruled || boldSimulated));
  TktxFrameLine* frameStroke = nullptr;
  if (strokesMore)
    CloseFrameRun();
  else if (!frame->Typ.Empty() && frame->Color() != clNone)
    frameStroke = UniformFrameLine(frame);
  if (frameStroke)
    SelectFrameStroke(frameStroke);
  bool filled = WriteTextClip(memo);

  if (memo->Color != clNone) {
    filled = true;
    // The shadow, when there is one, has taken its part of the size.
    if (!frame->DropShadow) {
      FRect.W = FNumbers.Text(width * 0.75L);
      FRect.H = FNumbers.Text(height * 0.75L);
    }
    ContentLine({PdfColorText(memo->Color), " rg"});
    ContentLine({FRect.Left, " ", FRect.Bottom, " ", FRect.W, " ", FRect.H, " re"});
    ContentLine("f");
  }
  if (frameStroke)
    WriteFramePath(memo);
  else
    WriteFrameLines(memo);

  const Integer rotation = memo->Rotation();
  const Extended angle = rotation * std::numbers::pi_v<long double> / 180;
  const Extended c = std::cos(angle), s = std::sin(angle);
  const bool across = (rotation >= 45 && rotation <= 135) || (rotation >= 225 && rotation <= 315);
  if (rotation > 0) {
    Extended cx, cy;
    if (rotation == 90 || rotation == 180 || rotation == 270) {
      cx = PdfX(left + width / 2);
      cy = PdfY(top + height / 2);
    } else {
      const Extended a = across ? height : width, bb = across ? width : height;
      cx = PdfX(left + (a * c + bb * s) / 2);
      cy = PdfY(top + (a * s + bb * c) / 2);
    }
    ContentNumbers({c, s, -s, c, cx, cy}, "cm");
  }

  if (memo->Underlines && lh > 0) {
    const Integer n = Integer(std::trunc(height / lh));
    for (Integer i = 1; i <= n; ++i) {
      const AnsiString y = PdfNumber(PdfY(top + memo->GapY + 1 + i * lh));
      ContentLine(PdfColorText(frame->Color()) + " RG");
      ContentNumbers({fw * 0.75L}, "w");
      ContentLine(FRect.Left + " " + y + " m");
      ContentLine(FRect.Right + " " + y + " l");
      ContentLine("S");
    }
  }

  if (count == 0)
    return;
  // The shadow or the background took the fill colour.
  if (filled)
    ContentLine({textColor, " rg"});
  const Extended cs = memo->CharSpacing * 0.75L;
  if (cs != 0)
    ContentNumbers({cs}, "Tc");
  const Extended underlineOffset = size * 0.12L, strikeOffset = size * 0.28L;
  // The part of a line's height above its base line.
  const Extended lineAscent = pdfFont->Metrics() && pdfFont->Metrics()->LineAscent > 0
                                  ? pdfFont->Metrics()->LineAscent / 1000.0L
                                  : 0.9L;
  // Lines are measured without the paragraph gap.
  layout->SetSpacing(0, memo->CharSpacing, memo->LineSpacing);

  for (Integer i = 0; i < count; ++i) {
    const WideString& line = lines[size_t(i)];
    if (line.empty())
      continue;
    const Extended pg = i == 0 ? memo->ParagraphGap : 0;
    const Extended shiftRight = memo->HAlign == haRight ? cs : 0;
    // A line's width places it only when it is not aligned left, and
    // measures its rules.
    Extended w = 0;
    if (memo->HAlign == haRight || memo->HAlign == haCenter || ruled)
      w = oneLineWidth ? *oneLineWidth : layout->SingleLineWidth(line);
    Extended x, y;
    if (rotation <= 0) {
      // Lines are placed in the rectangle they were laid out in, as the
      // screen draws them: their box between the gaps, each line's top a
      // line step below the one before and its base line the font's ascent
      // below that, so that neither the first letters nor the last line's
      // descenders reach the frame.
      const Extended textLeft = rect.Left, textRight = rect.Right - 1;
      Extended x0 = textLeft + pg;
      if (memo->HAlign == haRight)
        x0 = textRight - w;
      else if (memo->HAlign == haCenter)
        x0 = textLeft + (textRight - textLeft - w) / 2;
      x = PdfX(x0) + shiftRight;
      const Extended ascent = (lh - memo->LineSpacing) * lineAscent;
      const Extended p = rect.Top - lh + ascent, q = rect.Bottom - 1 - rect.Top;
      Extended y0 = p + (i + 1) * lh;
      if (memo->VAlign == vaBottom)
        y0 = p + q - (count - i - 1) * lh;
      else if (memo->VAlign == vaCenter)
        y0 = p + (q - count * lh) / 2 + (i + 1) * lh;
      y = PdfY(y0);
    } else {
      // Turned lines take the same rectangle about the object's centre,
      // as the screen turns them: no room is kept for an absent shadow.
      const Extended areaW = rect.Right - 1 - rect.Left, areaH = rect.Bottom - 1 - rect.Top;
      const Extended a = across ? areaH : areaW, bb = across ? areaW : areaH;
      Extended xr = -a / 2;
      if (memo->HAlign == haRight)
        xr = a / 2 - w;
      else if (memo->HAlign == haCenter)
        xr = -w / 2;
      x = xr * 0.75L + shiftRight;
      Extended v = (i + 1) * lh - bb / 2;
      if (memo->VAlign == vaBottom)
        v = bb / 2 - (count - i - 1) * lh;
      else if (memo->VAlign == vaCenter)
        v = (i + 1) * lh - count * lh / 2;
      y = -v * 0.75L + size * 0.4L;
    }
    ContentLine("BT");
    ContentNumbers({x, y}, "Td");
    if (italicSimulated)
      ContentLine("1 0 0.3333 1 " + PdfNumber(x) + " " + PdfNumber(y) + " Tm");
    if (boldSimulated)
      ContentLine("2 Tr " + PdfNumber(size / 35.0L) + " w " + textColor + " RG");
    AppendGlyphsOperator(FContent, pdfFont->LineGlyphs(line, memo->RTLReading));
    if (boldSimulated)
      ContentLine("0 Tr");
    const auto rule = [&](Extended ry) {
      ContentLine(PdfColorText(font->Color()) + " RG");
      ContentNumbers({size * 0.08L}, "w");
      ContentNumbers({x, ry}, "m");
      ContentNumbers({x + w * 0.75L, ry}, "l");
      ContentLine("S");
    };
    if (font->Style().Contains(fsUnderline))
      rule(y - underlineOffset);
    if (font->Style().Contains(fsStrikeOut))
      rule(y + strikeOffset);
  }
}
