/*
 * Lays out, measures and draws text from cached whole-pixel character widths. The DrawText
 * functions convert their text to a QString, cut it to the count and go through DrawTextCore,
 * which strips the ampersand prefixes, splits the text into lines and lets TLayout wrap or shorten
 * them. It then either stores the measured size in the rectangle or draws line by line with the
 * advances that measuring produced, so both agree. The ExtTextOut functions hand over to the
 * device context. The extent functions add up widths from the same font cache without any line
 * layout.
 */
#include "platform/ui/DrawText.h"

#include <QPainter>

#include <algorithm>

#include "platform/runtime/CodePages.h"
#include "platform/ui/Fonts.h"

namespace {

const QString Ellipsis = QStringLiteral("...");

// A negative count, or one past the end, gives the whole text. The count is applied after the
// conversion, so it is in UTF-16 units.
QString Prefix(const QString& text, Integer count) {
  return count < 0 || count >= text.size() ? text : text.left(count);
}

// fromUtf16 takes a leading byte-order mark as a sign of the byte order and drops it, so the
// result can be shorter than the input. GetTextExtentExPointW allows for that.
QString FromWide(const WideString& text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

WideString ToWide(const QString& text) {
  return WideString(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// One laid-out line: its characters, which of them is underlined (prefix)
// and the advance of each.
struct TLine {
  QString Text;
  // Index within Text, or -1 for none; a line has room for one underlined character.
  qsizetype Underline = -1;
  // Runs parallel to Text once Measure has run. Whoever changes Text must measure again, because
  // drawing hands this array over by index.
  std::vector<Integer> Advances;
  Integer Width() const {
    Integer w = 0;
    for (Integer a : Advances)
      w += a;
    return w;
  }
};

class TLayout {
 public:
  TLayout(HDC dc, Cardinal format, Integer tabLength)
      : FCache(FontCacheOf(*dc->Font())), FFormat(format), FCharExtra(dc->TextCharacterExtra()) {
    // At least 1, because Advance divides by it.
    FTabWidth = std::max(1, tabLength * FCache.AveCharWidth);
  }

  // The advance of c at x pixels from the line start.
  Integer Advance(QChar c, Integer x) const {
    // A tab runs to the next multiple of FTabWidth: with stops every 48 pixels, a tab at x = 50 is
    // 46 wide and one at x = 48 is a full 48. Without DT_EXPANDTABS it counts as an ordinary
    // character.
    if (c == '\t' && (FFormat & DT_EXPANDTABS))
      return FTabWidth - x % FTabWidth;
    return FCache.CharWidth(c) + FCharExtra;
  }

  // Goes from left to right with a running x, since the width of a tab depends on where it starts.
  void Measure(TLine& line) const {
    line.Advances.clear();
    Integer x = 0;
    for (QChar c : line.Text) {
      line.Advances.push_back(Advance(c, x));
      x += line.Advances.back();
    }
  }

  // Takes the characters from..to-1 with their underline marks, made relative to the line. When
  // several are marked, the last one wins.
  TLine Make(const QString& text, const std::vector<bool>& underline, qsizetype from,
             qsizetype to) const {
    TLine line;
    line.Text = text.mid(from, to - from);
    for (qsizetype i = from; i < to; ++i)
      if (underline[i])
        line.Underline = i - from;
    Measure(line);
    return line;
  }

  // Breaks a paragraph into lines of at most width pixels, between words;
  // a word longer than a line stays whole unless the layout is an edit
  // control's.
  void Wrap(const QString& text, const std::vector<bool>& underline, Integer width,
            std::vector<TLine>& lines) const {
    qsizetype n = text.size(), pos = 0;
    // An empty paragraph still gives a line, so blank lines keep their height.
    if (n == 0) {
      lines.push_back(TLine{});
      return;
    }
    while (pos < n) {
      qsizetype start = pos, i = pos, lastSpace = -1;
      Integer x = 0;
      while (i < n) {
        Integer a = Advance(text[i], x);
        // The test i > start lets a line take at least one character even when width is smaller
        // than it; otherwise the outer loop would not advance.
        if (x + a > width && i > start)
          break;
        if (text[i] == ' ')
          lastSpace = i;
        x += a;
        ++i;
      }
      qsizetype end = i;
      if (i < n) {
        // With 10-pixel characters and width 40, "aa bb" overflows at its last b; the blank at
        // index 2 is the break, and the lines are "aa" and "bb". A blank at the very start is no
        // break, as it would leave an empty line.
        if (text[i] == ' ') {
          end = i;
        } else if (lastSpace > start) {
          end = lastSpace;
        } else if (!(FFormat & DT_EDITCONTROL)) {
          // No blank to break at: the line runs on to the end of the word. With DT_EDITCONTROL end
          // stays at the overflow and the word is cut there.
          while (end < n && text[end] != ' ')
            ++end;
        }
      }
      // The next line starts from the break itself, taken before the blanks in front of it are
      // trimmed from this line. The blanks after it are skipped below, so they show on neither
      // line.
      pos = end;
      while (end > start && text[end - 1] == ' ')
        --end;
      lines.push_back(Make(text, underline, start, end));
      while (pos < n && text[pos] == ' ')
        ++pos;
    }
  }

  // Shortens a line that is wider than width with "..." at its end, or for
  // a path in its middle before the last path element.
  void Shorten(TLine& line, Integer width) const {
    if (line.Width() <= width)
      return;
    if (FFormat & DT_PATH_ELLIPSIS) {
      qsizetype slash = std::max(line.Text.lastIndexOf('\\'), line.Text.lastIndexOf('/'));
      // Without a separator, or with one only at index 0, there is no head to shorten and the text
      // is cut at its end instead.
      if (slash > 0) {
        QString head = line.Text.left(slash), tail = line.Text.mid(slash);
        while (!head.isEmpty()) {
          head.chop(1);
          TLine trial{head + Ellipsis + tail, -1, {}};
          Measure(trial);
          if (trial.Width() <= width) {
            line = trial;
            return;
          }
        }
        // Even an empty head did not fit. The last path element stays whole although the line is
        // still wider than width.
        line.Text = Ellipsis + tail;
        line.Underline = -1;
        Measure(line);
        return;
      }
    }
    QString text = line.Text;
    while (!text.isEmpty()) {
      text.chop(1);
      // The underline survives only while its character does. With 10-pixel characters and width
      // 60, "abcdefgh" is cut step by step to "abc...".
      TLine trial{text + Ellipsis, line.Underline < text.size() ? line.Underline : -1, {}};
      Measure(trial);
      if (trial.Width() <= width) {
        line = trial;
        return;
      }
    }
    line.Text = Ellipsis;
    line.Underline = -1;
    Measure(line);
  }

  const TFontCache& Cache() const { return FCache; }

 private:
  const TFontCache& FCache;
  Cardinal FFormat;
  Integer FCharExtra;
  Integer FTabWidth;
};

// Removes the "&" prefixes: "&x" underlines x, "&&" is one "&".
QString StripPrefixes(const QString& text, std::vector<bool>& underline, bool keepPrefixes) {
  QString result;
  underline.clear();
  if (keepPrefixes) {
    underline.assign(text.size(), false);
    return text;
  }
  bool nextUnderlined = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && !nextUnderlined) {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        result += '&';
        underline.push_back(false);
        ++i;
        continue;
      }
      nextUnderlined = true;
      continue;
    }
    result += text[i];
    underline.push_back(nextUnderlined);
    nextUnderlined = false;
  }
  return result;
}

// The common path of the DrawText functions. params and shortened may be nullptr; shortened is
// written only for a one-line result with DT_MODIFYSTRING and an ellipsis flag.
Integer DrawTextCore(HDC dc, QString text, TRect& rect, Cardinal format, DRAWTEXTPARAMS* params,
                     QString* shortened) {
  Integer tabLength = params ? params->iTabLength : 8;
  // With DT_TABSTOP, bits 8 to 15 are a number and not flags, so they are cleared once read. A tab
  // length of 4 is 0x400 there and would otherwise act as DT_CALCRECT.
  if (format & DT_TABSTOP) {
    tabLength = (format >> 8) & 0xFF;
    format &= ~Cardinal(0xFF00);
  }
  if (tabLength <= 0)
    tabLength = 8;
  Integer leftMargin = params ? params->iLeftMargin : 0;
  Integer rightMargin = params ? params->iRightMargin : 0;
  if (params)
    params->uiLengthDrawn = Cardinal(text.size());
  // Empty text has no height; measuring collapses the rectangle to its top left corner.
  if (text.isEmpty()) {
    if (format & DT_CALCRECT) {
      rect.Right = rect.Left;
      rect.Bottom = rect.Top;
    }
    return 0;
  }

  TLayout layout(dc, format, tabLength);
  const TFontCache& cache = layout.Cache();
  Integer lineHeight = cache.Height() + ((format & DT_EXTERNALLEADING) ? cache.ExternalLeading : 0);
  Integer left = rect.Left + leftMargin, right = rect.Right - rightMargin;
  Integer width = right - left;

  std::vector<bool> underline;
  QString plain = StripPrefixes(text, underline, format & DT_NOPREFIX);

  std::vector<TLine> lines;
  bool single = format & DT_SINGLELINE;
  qsizetype start = 0;
  while (start <= plain.size()) {
    qsizetype end = start;
    if (!single)
      while (end < plain.size() && plain[end] != '\r' && plain[end] != '\n')
        ++end;
    else
      end = plain.size();
    // A single line drops its line breaks, and their marks with them, so the underline stays on
    // its character: "a\nb" is drawn as "ab".
    if (single) {
      QString line;
      std::vector<bool> marks;
      for (qsizetype i = 0; i < plain.size(); ++i)
        if (plain[i] != '\r' && plain[i] != '\n') {
          line += plain[i];
          marks.push_back(underline[i]);
        }
      lines.push_back(layout.Make(line, marks, 0, line.size()));
      break;
    }
    QString paragraph = plain.mid(start, end - start);
    std::vector<bool> marks(underline.begin() + start, underline.begin() + end);
    if (format & DT_WORDBREAK)
      layout.Wrap(paragraph, marks, width, lines);
    else
      lines.push_back(layout.Make(paragraph, marks, 0, paragraph.size()));
    if (end >= plain.size())
      break;
    // CR LF counts as one break, a lone CR or LF too. A break at the very end adds no line:
    // "a\r\n" is one line, "a\n\nb" three.
    start =
        end + ((plain[end] == '\r' && end + 1 < plain.size() && plain[end + 1] == '\n') ? 2 : 1);
    if (start == plain.size())
      break;
  }

  // Comes before the measuring below, so DT_CALCRECT reports the shortened lines.
  if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
    for (TLine& line : lines)
      layout.Shorten(line, width);
    if (shortened && (format & DT_MODIFYSTRING) && lines.size() == 1)
      *shortened = lines[0].Text;
  }

  Integer textHeight = Integer(lines.size()) * lineHeight;
  Integer maxWidth = 0;
  for (const TLine& line : lines)
    maxWidth = std::max(maxWidth, line.Width());

  if (format & DT_CALCRECT) {
    rect.Right = rect.Left + leftMargin + maxWidth + rightMargin;
    rect.Bottom = rect.Top + textHeight;
    return textHeight;
  }

  Integer top = rect.Top;
  // Vertical alignment applies to single-line text only. In a rectangle 20 high, a line of 13
  // starts at (20 - 13) / 2 = 3, and the function returns 3 + 13 = 16.
  if (single && (format & DT_VCENTER))
    top = rect.Top + (rect.Bottom - rect.Top - lineHeight) / 2;
  else if (single && (format & DT_BOTTOM))
    top = rect.Bottom - lineHeight;

  // The positions below are top left corners, so another alignment set on the device would shift
  // the text; the old one is put back at the end.
  Cardinal oldAlign = dc->SetTextAlign(TA_LEFT | TA_TOP);
  Cardinal options = (format & DT_NOCLIP) ? 0u : Cardinal(ETO_CLIPPED);
  bool drawText = !(format & DT_PREFIXONLY);
  bool drawUnderline = !(format & DT_HIDEPREFIX);
  Integer y = top;
  for (const TLine& line : lines) {
    Integer lineWidth = line.Width();
    Integer x = left;
    if (format & DT_CENTER)
      x = left + (width - lineWidth) / 2;
    else if (format & DT_RIGHT)
      x = right - lineWidth;
    if (drawText && !line.Text.isEmpty()) {
      QString shown = line.Text;
      // One blank for one tab keeps the characters aligned with Advances, which already hold the
      // tab's width.
      shown.replace('\t', ' ');
      dc->ExtTextOutW(x, y, options, &rect, ToWide(shown), line.Advances.data());
    }
    if (drawUnderline && line.Underline >= 0) {
      Integer ux = x;
      for (qsizetype i = 0; i < line.Underline; ++i)
        ux += line.Advances[i];
      QPainter& p = *dc->Painter();
      // The underline goes straight to the painter and not through ExtTextOutW, so the clipping
      // has to be applied here as well.
      if (options & ETO_CLIPPED)
        p.setClipRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                      Qt::IntersectClip);
      p.fillRect(QRect(ux, y + cache.Ascent + 1, line.Advances[line.Underline], 1),
                 ColorToQColor(dc->TextColor()));
    }
    y += lineHeight;
  }
  dc->SetTextAlign(oldAlign);

  if (single && (format & (DT_VCENTER | DT_BOTTOM)))
    return top + lineHeight - rect.Top;
  return textHeight;
}

}  // namespace

Integer DrawText(HDC dc, const AnsiString& text, Integer count, TRect& rect, Cardinal format) {
  return DrawTextCore(dc, Prefix(ToQString(text), count), rect, format, nullptr, nullptr);
}

Cardinal DrawTextAlignment(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return DT_RIGHT;
    case taCenter:
      return DT_CENTER;
    default:
      return DT_LEFT;
  }
}

// The shadow copy is drawn second so that it lies over the highlight. The device's font keeps
// clBtnShadow afterwards.
void DrawEngravedText(HDC dc, const AnsiString& text, TRect rect, Cardinal format) {
  TRect shifted = rect;
  shifted.Left += 1;
  shifted.Top += 1;
  shifted.Right += 1;
  shifted.Bottom += 1;
  dc->Font()->SetColor(clBtnHighlight);
  DrawText(dc, text, -1, shifted, format);
  dc->Font()->SetColor(clBtnShadow);
  DrawText(dc, text, -1, rect, format);
}

Integer DrawTextW(HDC dc, const WideString& text, Integer count, TRect& rect, Cardinal format) {
  return DrawTextCore(dc, Prefix(FromWide(text), count), rect, format, nullptr, nullptr);
}

Integer DrawTextEx(HDC dc, const AnsiString& text, Integer count, TRect& rect, Cardinal format,
                   DRAWTEXTPARAMS* params) {
  return DrawTextCore(dc, Prefix(ToQString(text), count), rect, format, params, nullptr);
}

Integer DrawTextExW(HDC dc, const WideString& text, Integer count, TRect& rect, Cardinal format,
                    DRAWTEXTPARAMS* params) {
  return DrawTextCore(dc, Prefix(FromWide(text), count), rect, format, params, nullptr);
}

Integer DrawTextModify(HDC dc, AnsiString& text, TRect& rect, Cardinal format,
                       DRAWTEXTPARAMS* params) {
  QString shortened;
  // shortened stays empty unless the flags ask for the change, and then text is left as it was.
  Integer result = DrawTextCore(dc, ToQString(text), rect, format, params, &shortened);
  if (!shortened.isEmpty())
    text = FromQString(shortened);
  return result;
}

bool TextOut(HDC dc, Integer x, Integer y, const AnsiString& text, Integer count) {
  return ExtTextOut(dc, x, y, 0, nullptr, text, count, nullptr);
}

bool ExtTextOut(HDC dc, Integer x, Integer y, Cardinal options, const TRect* rect,
                const AnsiString& text, Integer count, const Integer* dx) {
  AnsiString part = count < 0 || count >= Integer(text.size()) ? text : text.substr(0, count);
  return dc->ExtTextOut(x, y, options, rect, part, dx);
}

bool ExtTextOutW(HDC dc, Integer x, Integer y, Cardinal options, const TRect* rect,
                 const WideString& text, Integer count, const Integer* dx) {
  WideString part = count < 0 || count >= Integer(text.size()) ? text : text.substr(0, count);
  return dc->ExtTextOutW(x, y, options, rect, part, dx);
}

bool GetTextExtentExPointW(HDC dc, const WideString& text, Integer count, Integer maxExtent,
                           Integer* fit, Integer* dx, TSize* size) {
  const TFontCache& cache = FontCacheOf(*dc->Font());
  const Integer extra = dc->TextCharacterExtra();
  Integer extent = 0, fitted = 0;
  auto measure = [&](const auto& units, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // extent is a running sum, so dx holds prefix widths and not single advances: widths 5, 7
      // and 6 give 5, 12 and 18, and maxExtent 12 gives a fit of 2. The loop goes on past
      // maxExtent because size wants the whole text.
      extent += cache.CharWidth(QChar(units[i])) + extra;
      if (dx)
        dx[i] = extent;
      if (extent <= maxExtent)
        fitted = Integer(i + 1);
    }
  };
  if (text.empty() || (text[0] != 0xFEFF && text[0] != 0xFFFE)) {
    // The units as they stand: only a leading byte-order mark changes them
    // on the way into a QString.
    measure(text, count < 0 ? text.size() : std::min(text.size(), size_t(count)));
  } else {
    const QString q = Prefix(FromWide(text), count);
    measure(q, size_t(q.size()));
  }
  if (fit)
    *fit = fitted;
  if (size)
    *size = TSize{extent, cache.Height()};
  return true;
}

bool GetTextExtentExPoint(HDC dc, const AnsiString& text, Integer count, Integer maxExtent,
                          Integer* fit, Integer* dx, TSize* size) {
  return GetTextExtentExPointW(dc, ToWide(ToQString(text)), count, maxExtent, fit, dx, size);
}

bool GetTextExtentPoint32(HDC dc, const AnsiString& text, Integer count, TSize* size) {
  // The limit of 0 has no effect on the result, as no fit is asked for.
  return GetTextExtentExPoint(dc, text, count, 0, nullptr, nullptr, size);
}

bool GetTextExtentPoint32W(HDC dc, const WideString& text, Integer count, TSize* size) {
  return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

bool GetTextMetrics(HDC dc, TTextMetric* metric) {
  *metric = dc->Font()->TextMetric();
  return true;
}
