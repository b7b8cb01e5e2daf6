/*
 * Paints what the data grid's cells show: glyphs for the indicator and sort marker columns,
 * horizontal and vertical text, images, check boxes, buttons, frames, pictures from blob fields
 * and the lines of a tree. The free functions work on whatever canvas they get, and the grid's
 * methods add the right-to-left handling around them. When the grid reads right to left its own
 * canvas is mirrored, so text, check boxes and unfaded buttons switch the mirroring off, draw at a
 * mirrored rectangle and switch it on again. The glyph lists are built on first use and then
 * shared by the whole program. The tree methods read the level of the record the memory table
 * stands on, so the right record must be current when they are called.
 */
#include "grid/grid/DBGridXoDrawing.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <memory>

#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/GridsXo.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/GraphUtil.h"

namespace {

// The glyphs of the image lists, drawn once into their bitmaps. Each is a
// polygon (or a few) in the glyph colour on a background that the list
// leaves out.
using TGlyphPainter = std::function<void(QPainter&)>;

// Pixels that the painter leaves alone keep the background colour, which the list then uses as its
// mask. The background must therefore differ from the black glyph brush and from a brush colour
// the painter sets itself.
std::unique_ptr<TBitmap> GlyphBitmap(Integer width, Integer height, TColor background,
                                     const TGlyphPainter& paint) {
  auto bitmap = std::make_unique<TBitmap>(width, height);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(background);
  canvas->FillRect(Rect(0, 0, width, height));
  QPainter* painter = canvas->Painter();
  // The save and restore pair confines the pen and brush changes, including those made inside the
  // painter, to this one glyph.
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(0, 0, 0));
  paint(*painter);
  painter->restore();
  return bitmap;
}

// The current-record arrow: a triangle pointing right.
void PaintArrow(QPainter& p) {
  p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(5, 5), QPoint(1, 9)}));
  p.drawRect(QRect(1, 1, 1, 9));
}

void PaintEdit(QPainter& p) {
  // A pencil slanted from top right to bottom left.
  p.drawPolygon(QPolygon({QPoint(6, 0), QPoint(7, 1), QPoint(2, 8), QPoint(0, 9), QPoint(1, 7)}));
}

void PaintInsert(QPainter& p) {
  p.drawRect(QRect(3, 1, 1, 8));
  p.drawRect(QRect(0, 4, 7, 1));
  p.drawRect(QRect(1, 2, 1, 1));
  p.drawRect(QRect(5, 2, 1, 1));
  p.drawRect(QRect(1, 6, 1, 1));
  p.drawRect(QRect(5, 6, 1, 1));
}

void PaintMultiDot(QPainter& p) {
  p.drawEllipse(QRect(2, 3, 4, 4));
}

// The bar fills columns 6 and 7, the last two of the eight an indicator image has, so a wider bar
// would be cut off.
void PaintMultiArrow(QPainter& p) {
  PaintArrow(p);
  p.drawRect(QRect(6, 3, 2, 4));
}

void PaintSortDown(QPainter& p) {
  p.drawPolygon(QPolygon({QPoint(0, 1), QPoint(8, 1), QPoint(4, 6)}));
}

void PaintSortUp(QPainter& p) {
  p.drawPolygon(QPolygon({QPoint(0, 6), QPoint(8, 6), QPoint(4, 1)}));
}

void PaintDropDown(QPainter& p) {
  p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(7, 3), QPoint(4, 6)}));
}

constexpr Integer IndicatorImageWidth = 8;
constexpr Integer IndicatorImageHeight = 10;
constexpr Integer SortMarkerImageWidth = 9;
constexpr Integer SortMarkerImageHeight = 8;
// Serves as the mask for two images: the plain arrow on this very colour, whose background drops
// out, and the search arrow, whose background is another colour and so remains.
constexpr TColor ArrowOnWindowMask = static_cast<TColor>(0x808000);

void AddGlyph(TCustomImageList* list, TColor background, const TGlyphPainter& paint) {
  auto bitmap = GlyphBitmap(list->Width(), list->Height(), background, paint);
  list->AddMasked(bitmap.get(), background);
}

// The order of the calls fixes the image indexes: 0 arrow, 1 edit, 2 insert, 3 dot, 4 dotted
// arrow, 5 arrow with the other mask. The search arrow follows as index 6, and the counts 6 and 7
// in the functions that maintain it rely on exactly six images being added here.
std::unique_ptr<TCustomImageList> BuildIndicatorImages() {
  auto list = std::make_unique<TImageList>(IndicatorImageWidth, IndicatorImageHeight);
  AddGlyph(list.get(), clWhite, PaintArrow);
  AddGlyph(list.get(), clWhite, PaintEdit);
  AddGlyph(list.get(), clWhite, PaintInsert);
  AddGlyph(list.get(), clWhite, PaintMultiDot);
  AddGlyph(list.get(), clWhite, PaintMultiArrow);
  AddGlyph(list.get(), ArrowOnWindowMask, PaintArrow);
  return list;
}

// Indexes follow the order of the calls: 0 down, 1 up, 2 drop-down, 3 and 4 the grey down and up
// markers. The drop-down glyph has white as its mask, the others fuchsia.
std::unique_ptr<TCustomImageList> BuildSortMarkerImages() {
  auto list = std::make_unique<TImageList>(SortMarkerImageWidth, SortMarkerImageHeight);
  AddGlyph(list.get(), clFuchsia, PaintSortDown);
  AddGlyph(list.get(), clFuchsia, PaintSortUp);
  AddGlyph(list.get(), clWhite, PaintDropDown);
  // The secondary markers of a multi-column sort are lighter.
  auto secondary = [](const TGlyphPainter& paint) {
    // The painter is captured by value because the returned function outlives the parameter. Its
    // grey replaces the black brush that GlyphBitmap sets just before calling it.
    return [paint](QPainter& p) {
      p.setBrush(QColor(128, 128, 128));
      paint(p);
    };
  };
  AddGlyph(list.get(), clFuchsia, secondary(PaintSortDown));
  AddGlyph(list.get(), clFuchsia, secondary(PaintSortUp));
  return list;
}

// The static unique_ptr owns the list for the life of the program, and callers must not delete
// what they get. Later changes are made inside this same list, so pointers handed out earlier stay
// valid.
TCustomImageList*& IndicatorList() {
  static std::unique_ptr<TCustomImageList> list = BuildIndicatorImages();
  static TCustomImageList* pointer = list.get();
  return pointer;
}

// The text height the layout of a single line needs.
Integer LineHeight(TCanvas* canvas, const AnsiString& text) {
  return canvas->TextHeight(text.empty() ? AnsiString("W") : text);
}

// Lays text out with DrawTextEx for the cases that a single TextRect call cannot handle: wrapping,
// an ellipsis, extra shifts or very long text. The background is the caller's task.
void DrawTextExPath(TCanvas* canvas, const TRect& rect, bool rightToLeft, Integer shiftRight,
                    Integer shiftLeft, bool endEllipsis, bool wordWrap, TTextLayout layout,
                    TAlignment alignment, const AnsiString& text, Integer marginY,
                    Integer marginX) {
  // DT_NOPREFIX makes an ampersand in the data print as itself instead of underlining the next
  // character.
  Cardinal flags = (wordWrap ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX | DT_EXPANDTABS;
  if (endEllipsis)
    flags |= DT_END_ELLIPSIS;
  if (alignment == taRightJustify)
    flags |= DT_RIGHT;
  else if (alignment == taCenter)
    flags |= DT_CENTER;
  if (rightToLeft)
    flags |= DT_RTLREADING;
  DRAWTEXTPARAMS params;
  params.cbSize = 20;
  params.iLeftMargin = shiftLeft;
  params.iRightMargin = shiftRight;
  const TRect inner =
      Rect(rect.Left + marginX, rect.Top + marginY, rect.Right - marginX, rect.Bottom - marginY);
  TRect r = inner;
  // DrawTextEx places multi-line text only from the top, so the text is measured first on a copy
  // of the rectangle and the top is then moved. With an inner height of 20 and a text height of
  // 12, the centre layout starts at 4 and the bottom layout at 8. With a text height of 30 the
  // centre start is -5, above the room, which leads to the clipped branch below.
  if (layout == tlCenter || layout == tlBottom) {
    TRect measure = r;
    DrawTextEx(canvas->Handle(), text, -1, measure, flags | DT_CALCRECT, &params);
    const Integer h = measure.Bottom - measure.Top;
    r = inner;
    r.Top = layout == tlCenter ? r.Top + (r.Bottom - r.Top) / 2 - h / 2 : r.Bottom - h;
  }
  if (marginX > 0)
    ++r.Bottom;
  if (r.Top < inner.Top) {
    // Taller than the room: kept inside the cell's inner rectangle.
    const Integer saved = canvas->SaveDC();
    TryFinally(
        [&] {
          canvas->IntersectClipRect(inner);
          DrawTextEx(canvas->Handle(), text, -1, r, flags, &params);
        },
        [&] { canvas->RestoreDC(saved); });
    return;
  }
  DrawTextEx(canvas->Handle(), text, -1, r, flags, &params);
}

// Restores the brush style on every path.
class TBrushStyleKeeper {
 public:
  explicit TBrushStyleKeeper(TCanvas* canvas) : FCanvas(canvas), FStyle(canvas->Brush()->Style()) {}
  ~TBrushStyleKeeper() { FCanvas->Brush()->SetStyle(FStyle); }
  // A copy would write the saved style back a second time, at a moment nobody chose, so copying is
  // ruled out.
  TBrushStyleKeeper(const TBrushStyleKeeper&) = delete;
  TBrushStyleKeeper& operator=(const TBrushStyleKeeper&) = delete;

 private:
  TCanvas* FCanvas;
  TBrushStyle FStyle;
};

}  // namespace

// The build step yields six images, so a count below seven means that the search arrow has not
// been added yet. It is added to the same list, and the pointer read before stays good.
TCustomImageList* GridIndicatorImages() {
  TCustomImageList* list = IndicatorList();
  if (list->Count() < 7)
    RebuildSearchArrowImage();
  return list;
}

TCustomImageList* GridSortMarkerImages() {
  static std::unique_ptr<TCustomImageList> list = BuildSortMarkerImages();
  return list.get();
}

// Drops all images from index 6 on before adding the new one, so the search arrow keeps its index
// however often this runs. IncSearchBackColor is read only here: once the image exists, a new
// colour shows only after another call.
void RebuildSearchArrowImage() {
  TCustomImageList* list = IndicatorList();
  while (list->Count() > 6)
    list->Delete(list->Count() - 1);
  // The arrow on the search background; the background stays.
  auto bitmap = GlyphBitmap(list->Width(), list->Height(), IncSearchBackColor, PaintArrow);
  list->AddMasked(bitmap.get(), ArrowOnWindowMask);
}

// Simple single-line text goes straight to TextRect; wrapping, an ellipsis, shifts or text beyond
// 32768 characters take the DrawTextEx path. In both, a text that is not opaque is drawn with a
// clear brush, and the keeper gives the caller's brush style back on return.
void DrawCellText(TCanvas* canvas, const TRect& rect, bool opaque, bool rightToLeft,
                  Integer shiftRight, Integer shiftLeft, bool endEllipsis, bool wordWrap,
                  TTextLayout layout, TAlignment alignment, const AnsiString& text, Integer marginY,
                  Integer marginX) {
  // Every colour shows solid on the canvases here, so no text goes through
  // an intermediate bitmap.
  TBrushStyleKeeper keeper(canvas);
  const bool plain =
      !wordWrap && !endEllipsis && shiftRight == 0 && shiftLeft == 0 && text.size() <= 32768;
  if (plain) {
    const Integer width = canvas->TextWidth(text);
    Integer x = rect.Left + marginX;
    // Right-aligned text stays a fixed 3 pixels from the edge here, whatever marginX is: with a
    // right edge of 100 and a width of 40 it starts at 57.
    if (alignment == taRightJustify)
      x = rect.Right - width - 3;
    else if (alignment == taCenter)
      x = rect.Left >= rect.Right ? 0 : rect.Left + (rect.Right - rect.Left) / 2 - width / 2;
    Integer y = rect.Top;
    const Integer height = LineHeight(canvas, text);
    // Text that does not fit the height stays at the top, so that its beginning is visible. The
    // margin is subtracted here because TextRect below adds it again: for a cell from 0 to 20, a
    // text height of 13 and a margin of 2, y becomes 3 - 2 = 1 and the text is drawn at 3.
    if ((layout == tlCenter || layout == tlBottom) && height < rect.Bottom - rect.Top - marginY) {
      y = layout == tlCenter ? (rect.Bottom + rect.Top - height) / 2 - marginY
                             : rect.Bottom - height - marginY;
    }
    if (!opaque)
      canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(rect, x, y + marginY, text);
    return;
  }
  // The DrawTextEx path draws only the glyphs, so an opaque cell is filled beforehand.
  if (opaque)
    canvas->FillRect(rect);
  else
    canvas->Brush()->SetStyle(bsClear);
  DrawTextExPath(canvas, rect, rightToLeft, shiftRight, shiftLeft, endEllipsis, wordWrap, layout,
                 alignment, text, marginY, marginX);
}

// The orientation is in tenths of a degree, so the text is turned by a quarter and runs upward.
// The source font is left unchanged; the cast is there because Assign takes a non-const pointer.
void MakeVerticalFont(const TFont* font, TFont* result) {
  result->Assign(const_cast<TFont*>(font));
  if (font->Name() == "Default")
    result->SetName("MS Sans Serif");
  result->SetOrientation(900);
}

// Returns the length of the text along the vertical, also when calcOnly asks for the measurement
// alone. The canvas gets its own font back on every path.
Integer WriteVerticalText(TCanvas* canvas, const TRect& rect, bool opaque, bool calcOnly, bool,
                          TTextLayout layout, TAlignment alignment, const AnsiString& text,
                          Integer marginY, Integer marginX) {
  TFont saved;
  saved.Assign(canvas->Font());
  Integer extent = 0;
  TryFinally(
      [&] {
        // Measured before the font is turned, so the height here becomes the width of the column
        // of text, and its width becomes the extent along the cell.
        const Integer textHeight = canvas->TextHeight(text.empty() ? AnsiString("W") : text);
        const Integer overhang = canvas->Font()->TextMetric().tmOverhang;
        extent = canvas->TextWidth(text) + overhang;
        // Leaves only the lambda: the font is still restored and the extent returned.
        if (calcOnly)
          return;
        TFont vertical;
        MakeVerticalFont(canvas->Font(), &vertical);
        canvas->Font()->Assign(&vertical);
        Integer x = rect.Left + marginX;
        if (alignment == taRightJustify)
          x = rect.Right - textHeight;
        else if (alignment == taCenter)
          x = rect.Left + (rect.Right - rect.Left) / 2 - (textHeight + overhang) / 2;
        // The text runs upward from its start at Y.
        Integer y = (rect.Top + rect.Bottom + extent) / 2;
        // Y is the lower end of the text. In a cell from 0 to 100 with an extent of 40, the centre
        // layout starts at 70 and ends at 30, while the top layout starts at 40 and ends at 0.
        if (layout == tlTop)
          y = rect.Top + extent;
        else if (layout == tlBottom)
          y = rect.Bottom - marginY;
        TBrushStyleKeeper keeper(canvas);
        if (!opaque)
          canvas->Brush()->SetStyle(bsClear);
        canvas->TextRect(rect, x, y, text);
      },
      [&] { canvas->Font()->Assign(&saved); });
  return extent;
}

// The image list takes precedence over the graphic, and imageIndex matters only for the list.
// clipRect merely decides whether anything is drawn at all; the drawing itself is limited to rect.
void DrawCellImage(TCustomImageList* images, TGraphic* graphic, TCanvas* canvas,
                   const TRect& clipRect, TAlignment alignment, Integer offsetX, Integer imageIndex,
                   const TRect& rect) {
  TRect common;
  if (!gridrect::Intersect(common, clipRect, rect))
    return;
  if (!images && !graphic)
    return;
  const Integer w = images ? images->Width() : graphic->Width();
  const Integer h = images ? images->Height() : graphic->Height();
  Integer x = rect.Left + offsetX;
  if (alignment == taRightJustify)
    x = rect.Right - w + offsetX;
  else if (alignment == taCenter)
    x = (rect.Left + rect.Right - w) / 2 + offsetX;
  const Integer y = (rect.Top + rect.Bottom - h) / 2;
  auto draw = [&] {
    if (images)
      images->Draw(canvas, x, y, imageIndex);
    else
      canvas->Draw(x, y, graphic);
  };
  // An image that lies fully within the cell needs no clip, which spares saving and restoring the
  // canvas state.
  const bool inside =
      x >= rect.Left && y >= rect.Top && x + w <= rect.Right && y + h <= rect.Bottom;
  if (inside) {
    draw();
    return;
  }
  const Integer saved = canvas->SaveDC();
  TryFinally(
      [&] {
        canvas->IntersectClipRect(rect);
        draw();
      },
      [&] { canvas->RestoreDC(saved); });
}

// Shrinks the rectangle in place to the size of a check box, each axis on its own. An axis that is
// too short is left as it is. With a width of 30 and a box of 13, the left edge moves by 8 and the
// right edge ends 13 further on.
void CenterCheckBoxRect(TRect& rect) {
  const Integer w = CheckBoxWidth();
  const Integer h = CheckBoxHeight();
  if (rect.Right - rect.Left >= w) {
    rect.Left += (rect.Right - rect.Left - w) / 2;
    rect.Right = rect.Left + w;
  }
  if (rect.Bottom - rect.Top >= h) {
    rect.Top += (rect.Bottom - rect.Top - h) / 2;
    rect.Bottom = rect.Top + h;
  }
}

// Shrinks a picture to fit the cell with its proportions kept, never enlarges it, and centres the
// result. A 200 by 100 picture in a 50 by 50 cell has ratios 4 and 2; the larger one wins, giving
// 50 by 25 with its top 12 below the cell's. An empty cell skips the scaling, which would divide
// by zero.
TRect FitPictureRect(const TRect& cell, Integer width, Integer height) {
  const Integer cellWidth = cell.Right - cell.Left;
  const Integer cellHeight = cell.Bottom - cell.Top;
  if ((width > cellWidth || height > cellHeight) && cellWidth > 0 && cellHeight > 0) {
    const double rx = double(width) / cellWidth;
    const double ry = double(height) / cellHeight;
    if (rx > ry) {
      width = cellWidth;
      height = static_cast<Integer>(std::lround(height / rx));
    } else {
      height = cellHeight;
      width = static_cast<Integer>(std::lround(width / ry));
    }
  }
  const Integer left = cell.Left + (cellWidth - width) / 2;
  const Integer top = cell.Top + (cellHeight - height) / 2;
  return Rect(left, top, left + width, top + height);
}

// ---------------------------------------------------------------------------
// The grid's drawing methods

namespace {

// The bitmap that faded buttons are drawn into before they are blended
// onto the grid; it only grows.
TBitmap* FadeBitmap(Integer width, Integer height) {
  static std::unique_ptr<TBitmap> bitmap;
  if (!bitmap)
    bitmap = std::make_unique<TBitmap>(std::max(width, 1), std::max(height, 1));
  // Each side takes the larger of its old and new size, so a request that is wide but low cannot
  // cut the height. A call with 0 and 0 thus returns the existing bitmap unchanged.
  if (bitmap->Width() < width || bitmap->Height() < height)
    bitmap->SetSize(std::max(bitmap->Width(), width), std::max(bitmap->Height(), height));
  return bitmap.get();
}

// Button styles without an element of their own fall back to the ellipsis. Glyph buttons do not
// come here, because DrawCellButton paints them itself.
TButtonElementKindXo ButtonElementOf(TEditButtonStyleXo style) {
  switch (style) {
    case ebsDropDownXo:
      return bekDropDown;
    case ebsEllipsisXo:
      return bekEllipsis;
    case ebsUpDownXo:
      return bekUpDown;
    case ebsPlusXo:
      return bekPlus;
    case ebsMinusXo:
      return bekMinus;
    case ebsAltDropDownXo:
      return bekAltDropDown;
    case ebsAltUpDownXo:
      return bekAltUpDown;
    default:
      return bekEllipsis;
  }
}

}  // namespace

// Swaps the sides within the client width: with a width of 200, a rectangle from 10 to 50 becomes
// 150 to 190. Applied twice it gives the original back.
TRect TCustomDBGridXo::MirroredRect(const TRect& rect) const {
  const Integer width = ClientWidth();
  return Rect(width - rect.Right, rect.Top, width - rect.Left, rect.Bottom);
}

void TCustomDBGridXo::ChangeCanvasOrientation(bool mirrored) {
  ChangeGridOrientation(mirrored);
}

// Only the grid's own canvas is mirrored; other canvases take the plain path even when the grid
// reads right to left. The mirrored path expects the mirroring to be on at entry and leaves it on,
// also after an exception.
void TCustomDBGridXo::WriteCellText(TColumnXo*, TCanvas* canvas, Integer shiftRight,
                                    Integer shiftLeft, bool endEllipsis, bool wordWrap,
                                    TTextLayout layout, TAlignment alignment,
                                    const AnsiString& text, Integer marginY, Integer marginX,
                                    bool opaque, const TRect& rect) {
  const bool rightToLeft = IsRightToLeft();
  if (!rightToLeft || canvas != Canvas()) {
    DrawCellText(canvas, rect, opaque, false, shiftRight, shiftLeft, endEllipsis, wordWrap, layout,
                 alignment, text, marginY, marginX);
    return;
  }
  // Text reads right to left unmirrored: the rectangle is taken to plain
  // coordinates and the alignment and shifts swap sides.
  if (alignment == taLeftJustify)
    alignment = taRightJustify;
  else if (alignment == taRightJustify)
    alignment = taLeftJustify;
  ChangeCanvasOrientation(false);
  TryFinally(
      [&] {
        DrawCellText(canvas, MirroredRect(rect), opaque, true, shiftLeft, shiftRight, endEllipsis,
                     wordWrap, layout, alignment, text, marginY, marginX);
      },
      [&] { ChangeCanvasOrientation(true); });
}

void TCustomDBGridXo::DrawCellCheckBox(TCanvas* canvas, const TRect& rect, Integer state,
                                       bool enabled, bool hot, bool flat, bool pressed,
                                       TButtonElementKindXo kind, TColor color) {
  auto draw = [&](const TRect& r) {
    DrawEditButton(canvas, r, color, kind, pressed ? kPressedUpper : kPressedNone, flat, hot,
                   enabled, state);
  };
  if (!IsRightToLeft() || canvas != Canvas()) {
    draw(rect);
    return;
  }
  ChangeCanvasOrientation(false);
  TryFinally([&] { draw(MirroredRect(rect)); }, [&] { ChangeCanvasOrientation(true); });
}

// With a fade above 0 the button is drawn into the shared fade bitmap and then blended onto the
// canvas; otherwise it goes to the canvas directly. The bitmap uses the grid's client coordinates,
// so the same rectangles serve both targets.
void TCustomDBGridXo::DrawCellButton(TColumnXo*, TCanvas* canvas, Integer imageIndex,
                                     TCustomImageList* images, Integer fade, TGraphic* graphic,
                                     TColor color, bool enabled, bool flat, bool hot, bool pressed,
                                     const TRect& clipRect, const TRect& buttonRect,
                                     TEditButtonStyleXo kind) {
  TCanvas* target = canvas;
  TRect faded;
  // Only the visible part of the button is prepared. The canvas and the bitmap both get the cell
  // colour there, which covers what earlier buttons left in the shared bitmap and makes the button
  // fade towards that colour.
  if (fade > 0) {
    target = FadeBitmap(ClientWidth(), ClientHeight())->Canvas();
    gridrect::Intersect(faded, buttonRect, clipRect);
    canvas->Brush()->SetColor(color);
    canvas->FillRect(faded);
    target->Brush()->SetColor(color);
    target->FillRect(faded);
  }
  // False while fading, because the target is then the bitmap and not the grid's mirrored canvas.
  const bool mirrored = IsRightToLeft() && target == canvas && canvas == Canvas();
  const Integer saved = target->SaveDC();
  TryFinally(
      [&] {
        if (mirrored)
          ChangeCanvasOrientation(false);
        TRect button = mirrored ? MirroredRect(buttonRect) : buttonRect;
        const TRect clip = mirrored ? MirroredRect(clipRect) : clipRect;
        // The clip is set only when the button sticks out of it, and it lasts until RestoreDC in
        // the final step.
        if (button.Left < clip.Left || button.Top < clip.Top || button.Right > clip.Right ||
            button.Bottom > clip.Bottom)
          target->IntersectClipRect(clip);
        if (flat && !ThemesEnabled()) {
          // A one-pixel strip separates the button from the text.
          TRect strip = button;
          strip.Right = strip.Left + 1;
          button.Left += 1;
          if (hot) {
            target->Brush()->SetColor(clBtnFace);
            target->FrameRect(strip);
          } else {
            target->Brush()->SetColor(color);
            target->FillRect(strip);
          }
        }
        // A glyph button gets a face first, then its image centred in what is left: 2 pixels in
        // from each side on a raised or themed face, 1 pixel in on a flat one, where the outer
        // pixel keeps the cell colour.
        if (kind == ebsGlyphXo) {
          if (!flat || ThemesEnabled()) {
            DrawButtonFace(target, button, clWindow, enabled, hot, flat, pressed);
            button = Rect(button.Left + 2, button.Top + 2, button.Right - 2, button.Bottom - 2);
          } else {
            target->Brush()->SetColor(color);
            target->FillRect(button);
            button = Rect(button.Left + 1, button.Top + 1, button.Right - 1, button.Bottom - 1);
            target->Brush()->SetColor(clBtnFace);
            target->FillRect(button);
          }
          DrawCellImage(images, images ? nullptr : graphic, target, button, taCenter, 0, imageIndex,
                        button);
        } else {
          DrawEditButton(target, button, color, ButtonElementOf(kind),
                         pressed ? kPressedUpper : kPressedNone, flat, hot, enabled, 0);
        }
      },
      [&] {
        target->RestoreDC(saved);
        if (mirrored)
          ChangeCanvasOrientation(true);
      });
  if (fade > 0 && !gridrect::IsEmpty(faded)) {
    // Constant alpha: Fade 30 leaves the button 70 percent opaque.
    QImage* source = FadeBitmap(0, 0)->Canvas()->DeviceImage();
    QPainter* painter = canvas->Painter();
    painter->save();
    // The opacity is rounded to a whole step of 255: a fade of 40 gives 60 * 2.55 = 153, so 153 /
    // 255 = 0.6.
    painter->setOpacity(std::round((100 - fade) * 2.55) / 255.0);
    const QRect r(faded.Left, faded.Top, faded.Width(), faded.Height());
    painter->drawImage(r, *source, r);
    painter->restore();
  }
}

// The top and bottom edges are drawn in any case; b adds the side where the cell begins and a the
// side where it ends. These are left and right normally, and right and left when the grid reads
// right to left. A flat grid replaces the bottom and the right-hand edge by plain lines in the
// brush colour.
void TCustomDBGridXo::DrawCellFrame(TCanvas* canvas, const TRect& rect, bool a, bool b,
                                    bool pressed, bool down) {
  const Cardinal edge = pressed || down ? BDR_SUNKENINNER : BDR_RAISEDINNER;
  const bool rightToLeft = IsRightToLeft();
  TRect r = rect;
  const Cardinal p1 = rightToLeft ? BF_TOP | BF_RIGHT : BF_LEFT | BF_TOP;
  const Cardinal p2 = rightToLeft ? BF_LEFT | BF_BOTTOM : BF_RIGHT | BF_BOTTOM;
  if (!Flat()) {
    if (a && b) {
      DrawEdge(canvas->Handle(), r, edge, BF_RECT);
    } else {
      DrawEdge(canvas->Handle(), r, edge, b ? p1 : BF_TOP);
      r = rect;
      DrawEdge(canvas->Handle(), r, edge, a ? p2 : BF_BOTTOM);
    }
    return;
  }
  canvas->Pen()->SetColor(canvas->Brush()->Color());
  if (!rightToLeft) {
    // A line leaves out its end point, so the polyline runs on to Top - 1 to paint the pixel at
    // Top, and the plain line runs to Right to paint the one at Right - 1.
    if (a) {
      canvas->Polyline({TPoint{rect.Left, rect.Bottom - 1}, TPoint{rect.Right - 1, rect.Bottom - 1},
                        TPoint{rect.Right - 1, rect.Top - 1}});
    } else {
      canvas->MoveTo(rect.Left, rect.Bottom - 1);
      canvas->LineTo(rect.Right, rect.Bottom - 1);
    }
    DrawEdge(canvas->Handle(), r, edge, b ? p1 : BF_TOP);
    return;
  }
  canvas->MoveTo(rect.Left, rect.Bottom - 1);
  canvas->LineTo(rect.Right, rect.Bottom - 1);
  if (a) {
    r = rect;
    DrawEdge(canvas->Handle(), r, edge, BF_LEFT);
  }
  r = rect;
  DrawEdge(canvas->Handle(), r, edge, BF_TOP);
  if (b) {
    canvas->MoveTo(rect.Right - 1, rect.Bottom - 1);
    canvas->LineTo(rect.Right - 1, rect.Top - 1);
  }
}

// Returns a bitmap in every case, never null: it is empty for a field that is missing, null or not
// a blob, and for data that does not load as a bitmap.
std::unique_ptr<TBitmap> TCustomDBGridXo::LoadFieldPicture(TField* field) {
  auto picture = std::make_unique<TBitmap>();
  if (auto* blob = dynamic_cast<TBlobField*>(field); blob && !blob->IsNull()) {
    TMemoryStream stream;
    blob->SaveToStream(&stream);
    // Saving leaves the stream at its end, so loading must start from the beginning again.
    stream.SetPosition(0);
    try {
      picture->LoadFromStream(&stream);
    } catch (const Exception&) {
      // Not a picture: shown as an empty cell.
      picture = std::make_unique<TBitmap>();
    }
  }
  return picture;
}

// With FDrawGraphicData off, the field's display text is centred in the cell instead of the
// picture. A missing column or field counts as empty text or an empty picture.
void TCustomDBGridXo::DrawBlobData(TColumnXo* column, const TRect& rect) {
  TField* field = column ? column->Field() : nullptr;
  TCanvas* canvas = Canvas();
  if (!FDrawGraphicData) {
    canvas->Font()->Assign(Font());
    const AnsiString text = field ? field->DisplayText() : AnsiString();
    const TSize size = canvas->TextExtent(text);
    canvas->TextRect(rect, rect.Left + (rect.Width() - size.cx) / 2,
                     rect.Top + (rect.Height() - size.cy) / 2, text);
    return;
  }
  const std::unique_ptr<TBitmap> picture = LoadFieldPicture(field);
  // Filled before the check for an empty picture, so that a cell without one is cleared as well,
  // and the margins around a smaller picture too.
  canvas->FillRect(rect);
  if (picture->Empty())
    return;
  canvas->StretchDraw(FitPictureRect(rect, picture->Width(), picture->Height()), picture.get());
}

// ---------------------------------------------------------------------------
// The tree area of a dataset shown as a tree

namespace {

TTreeElementKindXo OwnTreeElement(IMemTableXo* table, Integer level) {
  const bool hasNext = table->MemTableHasNextSibling(level);
  if (!table->MemTableHasChildren())
    return hasNext ? tekLineMiddle : tekLineLast;
  // The sum must match the order of TTreeElementKindXo: 0 for an expanded record with a next
  // sibling, 1 for an expanded last one, 4 and 5 for the same two when collapsed. Reordering that
  // enumeration would draw the wrong boxes.
  const Integer kind = (hasNext ? 0 : 1) + (table->MemTableExpanded() ? 0 : 4);
  return static_cast<TTreeElementKindXo>(kind);
}

}  // namespace

// Null while the link is inactive or when the dataset is no memory table. Once IsTreeView has
// returned true, the result can be used without a further check.
IMemTableXo* TCustomDBGridXo::TreeMemTable() const {
  return FDataLink->Active() ? dynamic_cast<IMemTableXo*>(FDataLink->DataSet()) : nullptr;
}

bool TCustomDBGridXo::IsTreeView() const {
  IMemTableXo* table = TreeMemTable();
  return table && table->IsTreeView();
}

// Depends on the record the table stands on, so the width differs from row to row. A caller asking
// about another row must make that record current first.
Integer TCustomDBGridXo::GetTreeAreaWidth() const {
  if (!IsTreeView())
    return 0;
  return TreeLevelWidth * std::max<Integer>(TreeMemTable()->MemTableTreeLevel(), 0);
}

// One element a level: a line where the ancestor goes on below, then the
// record's own line or expand box. With lines only, the boxes and the
// branches give way to plain lines (the editor's view).
void TCustomDBGridXo::DrawTreeLines(TCanvas* canvas, TRect& rect, bool linesOnly,
                                    bool rowLineMode) {
  IMemTableXo* table = TreeMemTable();
  const Integer level = table ? table->MemTableTreeLevel() : 0;
  if (level <= 0)
    return;
  const bool rowLines = FOptions.Contains(dgRowLines) && rowLineMode;
  const bool parity = DefaultRowHeight() % 2 == 1 && TopRow() % 2 == 1;
  // With row lines the area reaches one pixel lower, over the line between the rows, so that the
  // tree lines join up from one row to the next.
  TRect r = Rect(rect.Left, rect.Top, rect.Left + TreeLevelWidth, rect.Bottom + (rowLines ? 1 : 0));
  auto draw = [&](TTreeElementKindXo kind) {
    canvas->FillRect(r);
    DrawTreeElement(canvas, r, kind, parity, 1.0, 1.0, IsRightToLeft(), true);
  };
  // At level 3 the loop covers the cells of levels 1 and 2, and the record's own element goes into
  // the third. An ancestor without a next sibling leaves its cell blank.
  for (Integer i = 1; i < level; ++i) {
    if (table->MemTableHasNextSibling(i))
      draw(tekLineThrough);
    else
      canvas->FillRect(r);
    r.Left += TreeLevelWidth;
    r.Right += TreeLevelWidth;
  }
  const TTreeElementKindXo own = OwnTreeElement(table, level);
  if (!linesOnly)
    draw(own);
  else if (own == tekMinusMiddle || own == tekPlusMiddle || own == tekLineMiddle)
    draw(tekLineThrough);
  else
    canvas->FillRect(r);
  if (rowLines) {
    const TColor saved = canvas->Pen()->Color();
    canvas->Pen()->SetColor(TColor(0xC0C0C0));
    canvas->MoveTo(r.Right - 1, r.Bottom - 1);
    canvas->LineTo(r.Right - 1, r.Top - 2);
    canvas->Pen()->SetColor(saved);
  }
  // The caller's rectangle now begins after the tree, three TreeLevelWidth further right at level
  // 3. A record at level 0 or below returns early and keeps its rectangle whole.
  rect.Left = r.Right;
}

void TCustomDBGridXo::PaintTreeNodeArea(Integer, Integer, bool, const TRect& rect, TGridDrawState) {
  if (!IsTreeView())
    return;
  TCanvas* canvas = Canvas();
  const TColor saved = canvas->Brush()->Color();
  // DrawTreeLines fills its cells with the current brush, so the grid's colour is set for it and
  // the old one put back. It moves the left edge of its rectangle, hence the copy below.
  canvas->Brush()->SetColor(Color());
  TRect area = rect;
  DrawTreeLines(canvas, area, false, true);
  canvas->Brush()->SetColor(saved);
}

// Returns true for the whole tree area of the first visible column, but expands or collapses only
// from its last level cell, where the box is drawn. At level 3, a click in the first two cells is
// taken without effect. With checkOnly nothing changes.
bool TCustomDBGridXo::CheckTreeExpandButton(Integer x, Integer y, bool checkOnly) {
  if (!IsTreeView() || FVisibleColumns.empty())
    return false;
  const TGridCoord cell = CellAtPos(x, y);
  const Integer dataRow = cell.Y - GetTopDataOffset();
  // The order matters: the indicator columns are ruled out before the column is converted, and the
  // converted index is checked against the count before it is used.
  if (cell.X < FIndicatorOffset || RawToDataColumn(cell.X) >= FColumns->Count() ||
      (*FColumns)[RawToDataColumn(cell.X)] != FVisibleColumns.front() || dataRow < 0 ||
      dataRow >= GetDataRecordCount())
    return false;
  const TRect cellRect = CellRect(cell.X, cell.Y);
  // In the mirrored layout the tree starts at the right, so the position is reflected within the
  // cell: for a cell from 100 to 200, x = 190 becomes 110, which is 10 from the start.
  const Integer px = IsRightToLeft() ? cellRect.Right - (x - cellRect.Left) : x;
  Integer width = 0;
  const Integer recNo = GetRecNoOfDataRow(dataRow);
  bool expanded = false;
  {
    // The width and the expanded state belong to the clicked row and are read while this object
    // lives. The block ends it before SetTreeRecordExpanded moves the dataset.
    TDataRowAccessXo record(this, dataRow);
    width = GetTreeAreaWidth();
    expanded = TreeMemTable()->MemTableExpanded();
  }
  if (px < cellRect.Left || px >= cellRect.Left + width)
    return false;
  if (checkOnly || px < cellRect.Left + width - TreeLevelWidth)
    return true;
  SetTreeRecordExpanded(recNo, !expanded);
  return true;
}

// A pending edit is written and posted first. If that fails, the exception leaves before the
// controls are disabled and before the tree has changed.
void TCustomDBGridXo::SetTreeRecordExpanded(Integer recNo, bool expand) {
  FDataLink->UpdateRecord();
  TDataSet* dataSet = FDataLink->DataSet();
  dataSet->CheckBrowseMode();
  IMemTableXo* table = TreeMemTable();
  const Integer top = TopRow();
  dataSet->DisableControls();
  TryFinally(
      [&] {
        const TBookmarkStr current = dataSet->Bookmark();
        const Integer currentRecNo = dataSet->RecNo();
        const Integer target = table->MemTableSetExpanded(recNo, expand);
        // A positive result other than the old record number becomes the current record. Otherwise
        // the bookmark taken before the call brings the user's record back, wherever the call left
        // the dataset.
        if (target > 0 && target != currentRecNo)
          dataSet->SetRecNo(target);
        else
          dataSet->SetBookmark(current);
      },
      [&] { dataSet->EnableControls(); });
  // Collapsing can leave fewer rows than the old top row: with a top of 40, 25 rows and 1 fixed
  // row, the new top is 24. The inner maximum keeps it from falling into the fixed rows when no
  // other rows remain.
  SetTopRow(std::min(top, std::max(RowCount() - 1, FixedRows())));
  Invalidate();
  UpdateVertScrollBar();
}
