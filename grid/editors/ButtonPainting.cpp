/*
 * Paints the small controls of a grid: edit buttons, check boxes, tree lines and boxes, centred
 * images and gradients, themed or classic as ThemesEnabled answers at the time of the call.
 * DrawEditButton lays out the one or two elements of a button and sends them through
 * DrawCachedElement, which has DrawElement paint a bitmap the first time a combination of size and
 * state is asked for and copies that bitmap afterwards. Borders and the band between up-down
 * halves go straight to the target canvas, because their colour is not part of the cache key.
 * Button faces, tree elements, images and gradients bypass the cache. The cache and the flat
 * button width are static state without a lock, so drawing belongs on one thread.
 */
#include "grid/editors/ButtonPainting.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "platform/runtime/MathUtils.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/Messages.h"

namespace {

// --- Geometry and colour helpers ---------------------------------------------------------------

TRect Inflated(const TRect& r, Integer d) {
  // A negative d shrinks the rectangle: -1 turns (0, 0, 13, 13) into (1, 1, 12, 12). Nothing stops
  // a small rectangle from turning inside out, so callers check sizes where that matters.
  return Rect(r.Left - d, r.Top - d, r.Right + d, r.Bottom + d);
}

// Rounds to the nearest whole number before clamping, so a mix that overshoots ends at 0 or 255
// instead of wrapping round in the Byte. The limits are long because lround returns long and
// std::clamp wants a single type.
Byte ClampChannel(double value) {
  return static_cast<Byte>(std::clamp(std::lround(value), 0L, 255L));
}

// Per channel: start - (start - end) * index / steps, rounded.
TColor GradientColor(TColor start, TColor end, Integer index, Integer steps) {
  // System colours such as clBtnFace are resolved first, as the channel arithmetic needs real red,
  // green and blue values.
  const TColor s = ColorToRGB(start);
  const TColor e = ColorToRGB(end);
  auto channel = [&](Byte a, Byte b) {
    // The cast keeps the division out of integer arithmetic, which would truncate. From 200 to 100
    // at index 1 of 4 steps the channel is 200 - 100 * 1 / 4 = 175. Callers keep steps at 1 or
    // more, since it is the divisor.
    return ClampChannel(a - (static_cast<double>(a) - b) * index / steps);
  };
  return RGB(channel(GetRValue(s), GetRValue(e)), channel(GetGValue(s), GetGValue(e)),
             channel(GetBValue(s), GetBValue(e)));
}

// Leaves the canvas brush solid and in the given colour; a caller that needs its own brush
// afterwards has to put it back, as DrawTreeElement does with the colour.
void FillSolid(TCanvas* canvas, const TRect& rect, TColor color) {
  canvas->Brush()->SetColor(color);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(rect);
}

void FrameSolid(TCanvas* canvas, const TRect& rect, TColor color) {
  canvas->Brush()->SetColor(color);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FrameRect(rect);
}

// One state wins where several hold: disabled over pressed, pressed over hot. A disabled button
// under the mouse therefore still looks disabled.
TThemedState ThemedStateOf(bool enabled, bool pressed, bool hot) {
  if (!enabled)
    return tsDisabled;
  if (pressed)
    return tsPressed;
  return hot ? tsHot : tsNormal;
}

// Unlike the themed states these flags add up, so a button both pressed and disabled carries
// DFCS_PUSHED and DFCS_INACTIVE together.
Cardinal FrameControlFlags(bool enabled, bool pressed, bool flat) {
  return (pressed ? Cardinal(DFCS_PUSHED) : 0u) | (flat ? Cardinal(DFCS_FLAT) : 0u) |
         (enabled ? 0u : Cardinal(DFCS_INACTIVE));
}

// Runs body with the canvas clipped to clip; the previous clip comes back.
template <typename Body>
void WithClip(TCanvas* canvas, const TRect& clip, Body body) {
  const Integer saved = SaveDC(canvas);
  // Intersecting can only narrow the clip in force, so body cannot paint outside a clip the caller
  // has already set.
  IntersectClipRect(canvas, clip.Left, clip.Top, clip.Right, clip.Bottom);
  body();
  RestoreDC(canvas, saved);
}

// --- Glyphs ------------------------------------------------------------------------------------

// A glyph as rows of horizontal runs [Left, Right) on row Y, top row first.
struct TGlyphRun {
  Integer Left;
  Integer Right;
  Integer Y;
};
using TGlyphRow = std::vector<TGlyphRun>;
using TGlyph = std::vector<TGlyphRow>;

// Adds the rectangles of the glyph as rows, merging runs of one row.
TGlyph GlyphOfRects(const std::vector<TRect>& rects) {
  // The first rectangle seeds the bounds, so rects must not be empty.
  Integer top = rects.front().Top;
  Integer bottom = rects.front().Bottom;
  for (const TRect& r : rects) {
    top = std::min(top, r.Top);
    bottom = std::max(bottom, r.Bottom);
  }
  TGlyph glyph;
  // Each y between the bounds gets a row, even one that no rectangle touches, so a row's index is
  // its distance from the glyph's top. The gradient in DrawGlyph counts on that.
  for (Integer y = top; y < bottom; ++y) {
    TGlyphRow row;
    for (const TRect& r : rects)
      if (y >= r.Top && y < r.Bottom)
        row.push_back({r.Left, r.Right, y});
    // Merging looks only at the last run kept, which is enough once the runs are ordered by their
    // left edge. Touching runs join as well as overlapping ones: [2, 7) and [4, 5), the two bars
    // of a plus, become [2, 7).
    std::sort(row.begin(), row.end(), [](auto& a, auto& b) { return a.Left < b.Left; });
    TGlyphRow merged;
    for (const TGlyphRun& run : row)
      if (!merged.empty() && run.Left <= merged.back().Right)
        merged.back().Right = std::max(merged.back().Right, run.Right);
      else
        merged.push_back(run);
    glyph.push_back(merged);
  }
  return glyph;
}

// Paints each run as a rectangle one pixel high, moved by dx and dy. colorOf receives the row's
// index within the glyph, not its canvas coordinate.
void FillGlyph(TCanvas* canvas, const TGlyph& glyph, Integer dx, Integer dy,
               const std::function<TColor(Integer row)>& colorOf) {
  for (std::size_t i = 0; i < glyph.size(); ++i)
    for (const TGlyphRun& run : glyph[i])
      FillSolid(canvas, Rect(run.Left + dx, run.Y + dy, run.Right + dx, run.Y + dy + 1),
                colorOf(static_cast<Integer>(i)));
}

enum class TGlyphColors { gcButton, gcArrow };

// Themed: a gradient from the first row to the last (reversed for arrows
// whose base is at the bottom). Classic: the button text colour, embossed
// when disabled; arrows in the window text or grey text colour.
void DrawGlyph(TCanvas* canvas, const TGlyph& glyph, bool enabled, bool themed, TGlyphColors colors,
               bool reversed, Integer shift) {
  if (glyph.empty())
    return;
  if (themed) {
    TColor start = enabled ? MixColors(cl3DDkShadow, clBlack, 30) : clGrayText;
    TColor end = enabled ? cl3DDkShadow : MixColors(clGrayText, clWhite, 30);
    // An up arrow has its base in the last row, so swapping the ends gives its base the colour
    // that a down arrow's base has in the first row.
    if (reversed)
      std::swap(start, end);
    // A glyph of one row, such as a thin minus, would give 0 steps and a division by zero; with 1
    // it simply takes the start colour.
    const Integer steps = std::max<Integer>(1, static_cast<Integer>(glyph.size()) - 1);
    FillGlyph(canvas, glyph, shift, shift,
              [&](Integer row) { return GradientColor(start, end, row, steps); });
    return;
  }
  if (colors == TGlyphColors::gcArrow) {
    const TColor color = enabled ? clWindowText : clGrayText;
    FillGlyph(canvas, glyph, shift, shift, [&](Integer) { return color; });
    return;
  }
  // The highlight copy lies one pixel down and to the right and has to be painted first, so that
  // the shadow-coloured glyph covers it and only its rim shows.
  if (!enabled)
    FillGlyph(canvas, glyph, shift + 1, shift + 1, [](Integer) { return clBtnHighlight; });
  const TColor color = enabled ? clBtnText : clBtnShadow;
  FillGlyph(canvas, glyph, shift, shift, [&](Integer) { return color; });
}

// Three square dots around the middle of the interior, which shrink with its width. At width 12
// side and gap are 2, so the dots start at 1, 5 and 9; at width 7 both are 1 and the dots sit at
// 1, 3 and 5.
TGlyph EllipsisGlyph(const TRect& interior) {
  const Integer w = interior.Width();
  const Integer h = interior.Height();
  const Integer side = w <= 7 ? 1 : 2;
  const Integer gap = w < 12 ? 1 : 2;
  const Integer left = interior.Left + w / 2 - side / 2;
  const Integer top = interior.Top + h / 2 - side / 2;
  std::vector<TRect> dots;
  for (Integer i = -1; i <= 1; ++i) {
    const Integer x = left + i * (gap + side);
    dots.push_back(Rect(x, top, x + side, top + side));
  }
  return GlyphOfRects(dots);
}

TGlyph PlusMinusGlyph(const TRect& interior, bool plus, bool flat) {
  const Integer w = interior.Width();
  const Integer h = interior.Height();
  const Integer m = std::min(w, h);
  // The bar takes about four sevenths of the shorter side and is a third as thick as it is long,
  // neither less than 1. For a 9 x 9 interior that is length 5 and thickness 1.
  Integer length = std::max<Integer>(1, m * 4 / 7);
  const Integer thickness = std::max<Integer>(1, length / 3);
  // A bar whose length has the same parity as the interior's shorter side can be centred along it
  // without a half pixel left over.
  if (length % 2 != m % 2)
    length += flat ? -1 : 1;
  // For a plus, length and thickness must share their parity, or the two bars could not cross in
  // the exact middle. This step comes second and so overrides the one before: a 13 x 13 interior
  // gives length 7 and thickness 2, and the plus ends up with length 6.
  if (plus && length % 2 != thickness % 2)
    length += m < 12 ? 1 : -1;
  // The parity steps can take the length down to 0: a flat minus in a 2 x 2 interior starts at 1
  // and loses 1.
  length = std::max<Integer>(1, length);
  const Integer hx = interior.Left + (w - length) / 2;
  const Integer hy = interior.Top + (h - thickness) / 2;
  std::vector<TRect> bars = {Rect(hx, hy, hx + length, hy + thickness)};
  if (plus) {
    const Integer vx = interior.Left + (w - thickness) / 2;
    const Integer vy = interior.Top + (h - length) / 2;
    bars.push_back(Rect(vx, vy, vx + thickness, vy + length));
  }
  return GlyphOfRects(bars);
}

// An arrow centred in rect: the down arrow's rows are d, d - 2, ... 1
// pixels wide from the top, the up arrow's 1, 3, ... d.
TGlyph ArrowGlyph(const TRect& rect, bool down, bool themed) {
  const Integer size = std::min(rect.Width(), rect.Height());
  // The base width d is odd in each case, so that every row can be centred exactly and the tip is
  // one pixel. A size of 16 gives d = 7 and 4 rows, 7, 5, 3 and 1 pixels wide for a down arrow.
  // Themed arrows never fall below 5.
  const Integer d = size >= 19 ? 9 : size >= 16 ? 7 : (size > 11 || themed) ? 5 : 3;
  const Integer rows = d / 2 + 1;
  const Integer left = (rect.Left + rect.Right - d) / 2;
  const Integer top = (rect.Top + rect.Bottom - rows) / 2;
  TGlyph glyph;
  for (Integer k = 0; k < rows; ++k) {
    const Integer widthRow = down ? d - 2 * k : 1 + 2 * k;
    const Integer x = left + (d - widthRow) / 2;
    glyph.push_back({{x, x + widthRow, top + k}});
  }
  return glyph;
}

// --- Faces and elements ------------------------------------------------------------------------

// Draws a button face and answers its interior.
TRect DrawFace(TCanvas* canvas, const TRect& rect, bool enabled, bool hot, bool flat, bool pressed,
               bool themed) {
  if (themed) {
    if (flat) {
      // A flat themed button is drawn hot whenever it is enabled and not pressed, whatever the
      // caller's hot says.
      const TThemedState state = ThemedStateOf(enabled, pressed, true);
      DrawThemedToolButton(canvas, rect, state);
    } else {
      DrawThemedButton(canvas, rect, ThemedStateOf(enabled, pressed, hot));
    }
    return Inflated(rect, -2);
  }
  // The classic flat face has no edge and looks the same pressed or not; only the shift of the
  // glyph in DrawElement shows the press. Its interior is inset by 1 instead of 2.
  if (flat) {
    FillSolid(canvas, rect, clBtnFace);
    return Inflated(rect, -1);
  }
  TRect r = rect;
  DrawEdge(canvas, r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
  return Inflated(rect, -2);
}

// Everything about an element, apart from size and theming, that can change its pixels. The
// defaulted comparison makes it part of the cache key, so a new property that affects drawing must
// be added here, or elements that differ in it would share one bitmap.
struct TElementState {
  TButtonElementKindXo Kind;
  bool Flat;
  bool Pressed;
  bool Hot;
  bool Enabled;
  Integer Half;  // 0 upper, 1 lower (the up-down elements)
  Integer Check;
  bool operator==(const TElementState&) const = default;
};

// A frame control of the classic look; flat, it is enlarged so that its
// own border falls outside, and when hot it gets a thin edge of its own.
void DrawClassicSystemElement(TCanvas* canvas, const TRect& rect, Cardinal type, Cardinal state,
                              const TElementState& e) {
  if (!e.Flat) {
    TRect r = rect;
    DrawFrameControl(canvas, r, type, state);
    return;
  }
  // When not hot, the control reaches two pixels beyond rect on each side and is not clipped here.
  // DrawCachedElement has it painted on a bitmap of exactly rect's size, whose bounds cut the
  // overhang off.
  TRect enlarged = Inflated(rect, e.Hot ? 1 : 2);
  if (!e.Hot) {
    DrawFrameControl(canvas, enlarged, type, state);
    return;
  }
  // The clip keeps the outermost ring of pixels free for the thin edge drawn next.
  WithClip(canvas, Inflated(rect, -1), [&] { DrawFrameControl(canvas, enlarged, type, state); });
  TRect edge = rect;
  DrawEdge(canvas, edge, e.Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
}

void DrawCheckBoxElement(TCanvas* canvas, const TRect& rect, const TElementState& e, bool themed) {
  if (themed) {
    const auto check = e.Check == kCheckChecked  ? cbChecked
                       : e.Check == kCheckGrayed ? cbGrayed
                                                 : cbUnchecked;
    const TThemedState state = ThemedStateOf(e.Enabled, e.Pressed, e.Hot);
    if (!e.Flat) {
      DrawThemedCheckBox(canvas, rect, check, state);
      return;
    }
    // The theme's own border is clipped away and a shadow frame takes its place one pixel in. The
    // outermost ring stays unpainted here; DrawCheckBoxButton fills it with the border colour.
    WithClip(canvas, Inflated(rect, -2), [&] { DrawThemedCheckBox(canvas, rect, check, state); });
    FrameSolid(canvas, Inflated(rect, -1), clBtnShadow);
    return;
  }
  Cardinal state = DFCS_BUTTONCHECK | (e.Enabled ? 0u : Cardinal(DFCS_INACTIVE)) |
                   (e.Pressed ? Cardinal(DFCS_PUSHED) : 0u);
  // The grayed state needs both flags, the three-state button style and the checked bit.
  if (e.Check == kCheckChecked)
    state |= DFCS_CHECKED;
  else if (e.Check == kCheckGrayed)
    state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
  if (!e.Flat) {
    TRect r = rect;
    DrawFrameControl(canvas, r, DFC_BUTTON, state);
    return;
  }
  // DrawCheckBoxButton has already shrunk a flat classic square by 1, so enlarging it brings the
  // image back to its full size: 13 x 13 becomes 11 x 11 there and 13 x 13 again here, with its
  // border clipped off.
  TRect enlarged = Inflated(rect, 1);
  WithClip(canvas, Inflated(rect, -1),
           [&] { DrawFrameControl(canvas, enlarged, DFC_BUTTON, state); });
  FrameSolid(canvas, rect, e.Hot ? clBtnFace : clBtnShadow);
}

// Draws one (half) element at rect of the canvas.
void DrawElement(TCanvas* canvas, const TRect& rect, const TElementState& e, bool themed) {
  // Kinds that the system or theme draws whole return from this switch. The others go on to the
  // shared path below, a button face with a glyph on top.
  switch (e.Kind) {
    case bekDropDown:
      if (themed)
        DrawThemedComboButton(canvas, rect, ThemedStateOf(e.Enabled, e.Pressed, e.Hot));
      else
        DrawClassicSystemElement(
            canvas, rect, DFC_SCROLL,
            DFCS_SCROLLCOMBOBOX | FrameControlFlags(e.Enabled, e.Pressed, e.Flat), e);
      return;
    case bekUpDown:
      if (themed)
        DrawThemedSpinButton(canvas, rect, e.Half == 0, ThemedStateOf(e.Enabled, e.Pressed, e.Hot));
      else
        DrawClassicSystemElement(canvas, rect, DFC_SCROLL,
                                 (e.Half == 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN) |
                                     FrameControlFlags(e.Enabled, e.Pressed, e.Flat),
                                 e);
      return;
    case bekCheckBox:
      DrawCheckBoxElement(canvas, rect, e, themed);
      return;
    default:
      break;
  }
  const TRect interior = DrawFace(canvas, rect, e.Enabled, e.Hot, e.Flat, e.Pressed, themed);
  // A pressed button moves its glyph one pixel down and to the right.
  const Integer shift = e.Pressed ? 1 : 0;
  switch (e.Kind) {
    case bekEllipsis:
      DrawGlyph(canvas, EllipsisGlyph(interior), e.Enabled, themed, TGlyphColors::gcButton, false,
                shift);
      break;
    case bekPlus:
    case bekMinus:
      DrawGlyph(canvas, PlusMinusGlyph(interior, e.Kind == bekPlus, e.Flat), e.Enabled, themed,
                TGlyphColors::gcButton, false, shift);
      break;
    case bekAltDropDown:
    case bekAltUpDown: {
      // An up-down element is drawn in two calls, and Half tells which way its arrow points; the
      // drop-down kind always points down.
      const bool down = e.Kind == bekAltDropDown || e.Half == 1;
      // The arrow is sized and centred by the whole rect and not by the face's interior, so the
      // size limits in ArrowGlyph refer to the full element.
      DrawGlyph(canvas, ArrowGlyph(rect, down, themed), e.Enabled, themed, TGlyphColors::gcArrow,
                !down, shift);
      break;
    }
    default:
      break;
  }
}

// --- The bitmap cache ----------------------------------------------------------------------------

struct TButtonBitmapKey {
  // Position is left out on purpose: elements are painted at (0, 0) of their bitmap, so equal
  // buttons anywhere on the grid share an entry. Themed is included so that switching the look
  // never brings up a bitmap of the other one.
  Integer Width;
  Integer Height;
  TElementState State;
  bool Themed;
  bool operator==(const TButtonBitmapKey&) const = default;
};

struct TButtonBitmapInfoBitmapXo {
  TButtonBitmapKey Key;
  std::unique_ptr<TBitmap> Bitmap;
};

std::vector<TButtonBitmapInfoBitmapXo>& ButtonsBitmapCache() {
  static std::vector<TButtonBitmapInfoBitmapXo> cache;
  return cache;
}

// Returns the bitmap for key, painting it on the first request. The cache keeps ownership: the
// pointer outlives later additions, as only the unique_ptr moves when the vector grows, but not
// ClearButtonsBitmapCache. The search is linear over all entries.
TBitmap* CachedElementBitmap(const TButtonBitmapKey& key) {
  auto& cache = ButtonsBitmapCache();
  for (auto& entry : cache)
    if (entry.Key == key)
      return entry.Bitmap.get();
  auto bitmap = std::make_unique<TBitmap>(key.Width, key.Height);
  // An empty size is stored as well, but nothing is painted on its bitmap.
  if (key.Width > 0 && key.Height > 0)
    DrawElement(bitmap->Canvas(), Rect(0, 0, key.Width, key.Height), key.State, key.Themed);
  cache.push_back({key, std::move(bitmap)});
  return cache.back().Bitmap.get();
}

// The themed parts take their colours from the application's palette,
// which follows the desktop's: a new palette makes every entry stale, as a
// change of the system colours does.
void ForgetBitmapsOfAnOldPalette() {
  // Set on the first call, which therefore never clears; later calls compare with the palette last
  // seen. Only the palette is watched here, so after a change of the system colours alone
  // ClearButtonsBitmapCache has to be called.
  static qint64 palette = QApplication::palette().cacheKey();
  const qint64 current = QApplication::palette().cacheKey();
  if (current == palette)
    return;
  palette = current;
  ClearButtonsBitmapCache();
}

void DrawCachedElement(TCanvas* canvas, const TRect& rect, const TElementState& state) {
  // Must come before the lookup, since it may empty the cache and destroy the bitmap that the
  // lookup returned.
  ForgetBitmapsOfAnOldPalette();
  // A rectangle turned inside out counts as size 0, for which nothing is copied to the canvas.
  const TButtonBitmapKey key{std::max<Integer>(0, rect.Width()),
                             std::max<Integer>(0, rect.Height()), state, ThemesEnabled()};
  TBitmap* bitmap = CachedElementBitmap(key);
  if (key.Width > 0 && key.Height > 0)
    StretchBlt(canvas, rect.Left, rect.Top, key.Width, key.Height, bitmap->Canvas(), 0, 0,
               key.Width, key.Height, SRCCOPY);
}

void DrawCheckBoxButton(TCanvas* canvas, const TRect& rect, TColor borderColor, Integer pressedPart,
                        bool flat, bool hot, bool enabled, Integer checkState) {
  const bool themed = ThemesEnabled();
  // The box is the largest square that fits, centred along the longer side: in a 20 x 13 rect the
  // side is 13 and the left edge moves in by 3.
  const Integer side = std::min(rect.Width(), rect.Height());
  const Integer left = rect.Left + (rect.Width() - side) / 2;
  const Integer top = rect.Top + (rect.Height() - side) / 2;
  TRect square = Rect(left, top, left + side, top + side);
  // Gives up one pixel all round, which the border or the sunken edge below takes after the square
  // has been inflated again.
  if (flat && !themed)
    square = Inflated(square, -1);
  DrawCachedElement(canvas, square,
                    {bekCheckBox, flat, pressedPart != kPressedNone, hot, enabled, 0, checkState});
  if (!flat)
    return;
  if (!themed) {
    square = Inflated(square, 1);
    if (hot) {
      DrawEdge(canvas, square, BDR_SUNKENOUTER, BF_RECT);
      return;
    }
  }
  FrameSolid(canvas, square, borderColor);
}

void DrawUpDownButton(TCanvas* canvas, const TRect& rect, TColor borderColor,
                      TButtonElementKindXo kind, Integer pressedPart, bool flat, bool hot,
                      bool enabled, bool quiet) {
  const Integer h = rect.Height();
  TRect upper = rect;
  // Both halves are h / 2 high, measured from opposite ends, so an odd height leaves one row
  // between them: with 17 the halves cover rows 0 to 7 and 9 to 16, and row 8 goes to the band.
  upper.Bottom = rect.Top + h / 2;
  TRect lower = rect;
  lower.Top = rect.Bottom - h / 2;
  // The themed halves overlap around the middle, and the lower one, drawn second, wins there. With
  // an odd height the band is still painted over the middle row.
  if (kind == bekAltUpDown && ThemesEnabled()) {
    upper.Bottom += 1;
    lower.Top -= 1;
  }
  if (quiet) {
    upper = Inflated(upper, -1);
    lower = Inflated(lower, -1);
  }
  DrawCachedElement(canvas, upper,
                    {kind, flat, pressedPart == kPressedUpper, hot, enabled, 0, kCheckUnchecked});
  DrawCachedElement(canvas, lower,
                    {kind, flat, pressedPart == kPressedLower, hot, enabled, 1, kCheckUnchecked});
  const Integer extra = quiet ? 1 : 0;
  // Quiet halves are inset by 1, so the band grows by one row on each side to fill the space
  // between them. With height 16 it covers rows 7 and 8; without quiet it would be empty.
  const TRect band =
      Rect(rect.Left, rect.Top + h / 2 - extra, rect.Right, rect.Bottom - h / 2 + extra);
  if (band.Height() > 0)
    FillSolid(canvas, band, borderColor);
}

Integer& FlatButtonWidthValue() {
  static Integer value = 0;
  return value;
}

}  // namespace

// --- Start-up values ---------------------------------------------------------------------------

Integer FlatButtonWidth() {
  Integer& value = FlatButtonWidthValue();
  // 0 means not calculated yet. The result is kept from then on, so a later change of font or
  // theme does not alter it.
  if (value == 0) {
    TFont font;
    value = static_cast<Integer>(std::lround(font.TextMetric().tmHeight * 2.0 / 3.0));
    // Classic widths are rounded up to odd and themed ones to even. A text height of 16 gives
    // 10.67, rounded to 11: classic keeps 11, themed takes 12. The scroll bar's width then caps
    // the result, whatever its parity.
    const bool themed = ThemesEnabled();
    if (!themed && value % 2 == 0)
      ++value;
    else if (themed && value % 2 == 1)
      ++value;
    value = std::min(value, GetSystemMetrics(SM_CXVSCROLL));
  }
  return value;
}

// The system's check-box image holds 4 x 3 cells of 13 x 13 pixels.
Integer CheckBoxWidth() {
  return 52 / 4;
}

Integer CheckBoxHeight() {
  return 39 / 3;
}

// --- Routines ----------------------------------------------------------------------------------

void DrawEditButton(TCanvas* canvas, const TRect& rect, TColor borderColor,
                    TButtonElementKindXo kind, Integer pressedPart, bool flat, bool hot,
                    bool enabled, Integer checkState) {
  if (kind == bekCheckBox) {
    DrawCheckBoxButton(canvas, rect, borderColor, pressedPart, flat, hot, enabled, checkState);
    return;
  }
  // Quiet is the classic flat look away from the mouse: the element is inset by 1 and a frame in
  // borderColor fills the ring. Hot or themed buttons use the whole rect and get no such frame.
  const bool quiet = flat && !hot && !ThemesEnabled();
  if (kind == bekUpDown || kind == bekAltUpDown) {
    DrawUpDownButton(canvas, rect, borderColor, kind, pressedPart, flat, hot, enabled, quiet);
  } else {
    // A button of one part counts as pressed whichever part pressedPart names; only the up-down
    // kinds tell upper from lower.
    DrawCachedElement(canvas, quiet ? Inflated(rect, -1) : rect,
                      {kind, flat, pressedPart != kPressedNone, hot, enabled, 0, kCheckUnchecked});
  }
  if (quiet)
    FrameSolid(canvas, rect, borderColor);
}

void DrawButtonFace(TCanvas* canvas, const TRect& rect, TColor color, bool enabled, bool hot,
                    bool flat, bool pressed) {
  const bool themed = ThemesEnabled();
  // Only the themed look uses color, as a background for whatever the theme's button leaves
  // uncovered. The classic faces fill their whole area themselves.
  if (themed)
    FillSolid(canvas, rect, color);
  DrawFace(canvas, rect, enabled, hot, flat, pressed, themed);
}

namespace {

// Dots one pixel apart on pixels whose x + y parity is parity.
void DrawTreeDottedLine(TCanvas* canvas, Integer x1, Integer y1, Integer x2, Integer y2,
                        bool parity, TColor color) {
  const bool vertical = x1 == x2;
  Integer length = vertical ? y2 - y1 : x2 - x1;
  Integer x = x1;
  Integer y = y1;
  // parity false asks for pixels with an even x + y, true for an odd one. A horizontal line from
  // (3, 0) to x = 8 with parity false starts at 4 and sets 4 and 6; the end is exclusive. Because
  // the test uses canvas coordinates and not the line's start, lines drawn by separate calls with
  // the same parity continue one pattern.
  if (((x + y) % 2 == 0) != !parity) {
    if (vertical)
      ++y;
    else
      ++x;
    --length;
  }
  for (Integer i = 0; i < length; i += 2)
    canvas->SetPixels(vertical ? x : x + i, vertical ? y + i : y, color);
}

// This test and TreeExpanded rely on the order of the enumeration: the expanded box kinds first,
// the collapsed ones next, the lines without a box last. Reordering it would break both, and the
// remainder taken in DrawTreeElement too.
bool TreeHasBox(TTreeElementKindXo kind) {
  return static_cast<Integer>(kind) <= static_cast<Integer>(tekPlusSingle);
}

bool TreeExpanded(TTreeElementKindXo kind) {
  return static_cast<Integer>(kind) <= static_cast<Integer>(tekMinusSingle);
}

}  // namespace

void DrawTreeElement(TCanvas* canvas, const TRect& rect, TTreeElementKindXo kind, bool lineParity,
                     double scaleX, double scaleY, bool shiftBoxLeft, bool useDefaultColors) {
  const Integer cx = (rect.Left + rect.Right) / 2;
  const Integer cy = (rect.Top + rect.Bottom) / 2;
  const Integer rx = static_cast<Integer>(Round(scaleX));
  const Integer ry = static_cast<Integer>(Round(scaleY));
  // The box reaches four scaled pixels from the centre to each side plus the centre pixel, 9 x 9
  // at scale 1. The odd size gives the sign a true middle.
  TRect box = Rect(cx - 4 * rx, cy - 4 * ry, cx + 4 * rx + 1, cy + 4 * ry + 1);
  if (shiftBoxLeft) {
    box.Left -= 1;
    box.Right -= 1;
  }
  const TColor savedBrush = canvas->Brush()->Color();
  const TColor lineColor = useDefaultColors ? clBtnShadow : canvas->Pen()->Color();
  const TColor rgbLine = ColorToRGB(lineColor);

  const Integer k = static_cast<Integer>(kind);
  const bool boxed = TreeHasBox(kind);
  // The expanded and the collapsed kinds list the same four positions in the same order, so the
  // remainder gives the position whichever sign the box shows.
  const Integer boxKind = boxed ? k % 4 : -1;  // 0 middle, 1 last, 2 first, 3 single
  const bool lineUp =
      boxed ? (boxKind == 0 || boxKind == 1)
            : (kind == tekLineMiddle || kind == tekLineLast || kind == tekLineThrough);
  const bool lineDown =
      boxed ? (boxKind == 0 || boxKind == 2)
            : (kind == tekLineMiddle || kind == tekLineFirst || kind == tekLineThrough);
  // A single box has no lines at all, and a line passing through has no branch to the right.
  const bool lineRight = boxed ? boxKind != 3 : kind != tekLineThrough;

  // With a box the lines stop at its edges, so they do not show inside it. Without one they meet
  // at the centre, where the + 1 below includes the centre pixel when the line does not go further
  // down.
  if (boxed) {
    if (lineRight)
      DrawTreeDottedLine(canvas, box.Right + rx, cy, rect.Right, cy, false, rgbLine);
    if (lineUp)
      DrawTreeDottedLine(canvas, cx, rect.Top, cx, box.Top, lineParity, rgbLine);
    if (lineDown)
      DrawTreeDottedLine(canvas, cx, box.Bottom + ry, cx, rect.Bottom, lineParity, rgbLine);
  } else {
    if (lineRight)
      DrawTreeDottedLine(canvas, cx, cy, rect.Right, cy, false, rgbLine);
    const Integer top = lineUp ? rect.Top : cy;
    const Integer bottom = lineDown ? rect.Bottom : cy + 1;
    DrawTreeDottedLine(canvas, cx, top, cx, bottom, lineParity, rgbLine);
  }
  if (!boxed)
    return;
  if (ThemesEnabled()) {
    DrawThemedTreeGlyph(canvas, box, TreeExpanded(kind));
    return;
  }
  if (useDefaultColors) {
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Brush()->SetColor(clWindow);
  }
  canvas->Rectangle(box);
  const TColor sign = useDefaultColors ? clWindowText : canvas->Pen()->Color();
  // The sign keeps two scaled pixels clear of the box's outer edges, so at scale 1 it is 5 pixels
  // long in the 9 pixel box. A collapsed node gets the vertical bar as well, turning minus into
  // plus.
  FillSolid(canvas, Rect(box.Left + 2 * rx, cy, box.Right - 2 * rx, cy + 1), sign);
  if (!TreeExpanded(kind))
    FillSolid(canvas, Rect(cx, box.Top + 2 * ry, cx + 1, box.Bottom - 2 * ry), sign);
  canvas->Brush()->SetColor(savedBrush);
}

namespace {

// The image at (left, top); a selected one is shaded with half the
// highlight colour where it has pixels.
void DrawListImage(TCanvas* canvas, TCustomImageList* images, Integer index, Integer left,
                   Integer top, bool selected) {
  images->Draw(canvas, left, top, index, dsNormal, itImage);
  if (!selected)
    return;
  QImage shade = images->Image(index);
  QPainter painter(&shade);
  // SourceAtop tints only where the image already has pixels and keeps their alpha, so transparent
  // parts stay transparent.
  painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  QColor highlight = ColorToQColor(clHighlight);
  highlight.setAlpha(128);
  painter.fillRect(shade.rect(), highlight);
  // Painting on shade has to be finished before the image is drawn to the canvas.
  painter.end();
  canvas->Painter()->drawImage(QPoint(left, top), shade);
}

}  // namespace

void DrawImageCentered(TCanvas* canvas, const TRect& rect, TCustomImageList* images,
                       Integer imageIndex, bool selected) {
  // A missing image list or an index outside it draws nothing, so callers can pass -1 for no
  // image.
  if (!images || imageIndex < 0 || imageIndex >= images->Count())
    return;
  const Integer left = (rect.Left + rect.Right - images->Width()) / 2;
  const Integer top = (rect.Top + rect.Bottom - images->Height()) / 2;
  const TRect image = Rect(left, top, left + images->Width(), top + images->Height());
  // The clip is set up only for an image that sticks out of rect; one that fits is drawn directly.
  const bool inside = image.Left >= rect.Left && image.Top >= rect.Top &&
                      image.Right <= rect.Right && image.Bottom <= rect.Bottom;
  if (inside)
    DrawListImage(canvas, images, imageIndex, left, top, selected);
  else
    WithClip(canvas, rect, [&] { DrawListImage(canvas, images, imageIndex, left, top, selected); });
}

// The two alignments are numbered differently: horizontally 0 is left, 1 right and 2 centre,
// vertically 0 is top, 1 centre and 2 bottom. In a rect 40 wide at 0, a centred box of 13 starts
// at 20 - 6 = 14. A rect smaller than the box shrinks the box to fit, and alignment then has no
// effect in that direction.
TRect AlignCheckBoxRect(const TRect& rect, Integer horzAlign, Integer vertAlign) {
  const Integer width = std::min(CheckBoxWidth(), rect.Width());
  const Integer height = std::min(CheckBoxHeight(), rect.Height());
  Integer left = rect.Left;
  Integer top = rect.Top;
  if (rect.Width() > width) {
    if (horzAlign == 1)
      left = rect.Right - width;
    else if (horzAlign == 2)
      left = rect.Left + rect.Width() / 2 - width / 2;
  }
  if (rect.Height() > height) {
    if (vertAlign == 1)
      top = rect.Top + rect.Height() / 2 - height / 2;
    else if (vertAlign == 2)
      top = rect.Bottom - height;
  }
  return Rect(left, top, left + width, top + height);
}

// Flat buttons may be half as high again as they are wide, so width 16 allows 24; others stay
// square at most.
Integer EditButtonMaxHeight(Integer width, bool flat) {
  return flat ? static_cast<Integer>(Round(width * 3.0 / 2.0)) : width;
}

void ClearButtonsBitmapCache() {
  ButtonsBitmapCache().clear();
}

Integer ButtonsBitmapCacheCount() {
  return static_cast<Integer>(ButtonsBitmapCache().size());
}

TColor MixColors(TColor color1, TColor color2, Integer percent) {
  const TColor c1 = ColorToRGB(color1);
  const TColor c2 = ColorToRGB(color2);
  auto channel = [&](Byte a, Byte b) {
    // percent is the share of color2: 0 gives color1, 100 gives color2, and 30 between channels 0
    // and 255 gives 76.5, rounded to 77.
    return ClampChannel(a + (static_cast<double>(b) - a) * percent / 100.0);
  };
  return RGB(channel(GetRValue(c1), GetRValue(c2)), channel(GetGValue(c1), GetGValue(c2)),
             channel(GetBValue(c1), GetBValue(c2)));
}

void FillGradientRect(TCanvas* canvas, const TRect& rect, TColor topColor, TColor bottomColor) {
  const Integer rows = rect.Height();
  // One row or none draws nothing, which also keeps the divisor rows - 1 above 0. The first row
  // gets exactly topColor and the last exactly bottomColor.
  if (rows <= 1)
    return;
  for (Integer i = 0; i < rows; ++i) {
    const TColor color = GradientColor(topColor, bottomColor, i, rows - 1);
    const Integer y = rect.Top + i;
    if (rect.Width() == 1) {
      canvas->Pen()->SetColor(color);
      canvas->MoveTo(rect.Left, y);
      canvas->LineTo(rect.Left + 1, y);
    } else {
      FillSolid(canvas, Rect(rect.Left, y, rect.Right, y + 1), color);
    }
  }
}

void DrawGradientLines(TCanvas* canvas, const TPoint& origin, const std::vector<TPoint>& points,
                       TColor startColor, TColor endColor) {
  // Points are taken in pairs, each pair a separate line, and an odd point at the end is ignored.
  // Six points make three lines, the middle one coloured halfway between start and end.
  const Integer segments = static_cast<Integer>(points.size() / 2);
  const Integer steps = std::max<Integer>(1, segments - 1);
  for (Integer i = 0; i < segments; ++i) {
    canvas->Pen()->SetColor(GradientColor(startColor, endColor, i, steps));
    const TPoint& a = points[2 * i];
    const TPoint& b = points[2 * i + 1];
    canvas->MoveTo(origin.X + a.X, origin.Y + a.Y);
    canvas->LineTo(origin.X + b.X, origin.Y + b.Y);
  }
}
