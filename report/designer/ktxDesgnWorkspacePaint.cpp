// Painting of the design surface: off-screen, a grid by the page's units,
// each band with its caption strip, every object through its own drawing
// plus the designer's marks, the selection handles on top, and the feedback
// of a drag in progress (rubber band, new object's frame, new line).
#include <algorithm>
#include <cmath>

#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

// Positions in the designer image list. DrawDesignerImage draws nothing when the list is too short
// to hold one.
constexpr Integer kDataSetImage = 53;
constexpr Integer kInheritedImage = 99;

// Callers multiply by Scale first and round once here, so two edges taken from the same page
// coordinate land on the same pixel at every zoom.
Integer PaintPx(Extended value) {
  return static_cast<Integer>(Round(value));
}

// Sets all four pen attributes each time, because the canvas is shared with the objects' own
// drawing and with the XOR passes. The defaults bring back a solid copying pen, so a caller needs
// no restore step afterwards.
void SetPen(TCanvas* canvas, TColor color, TPenStyle style = TPenStyle::psSolid,
            TPenMode mode = pmCopy) {
  canvas->Pen()->SetColor(color);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(style);
  canvas->Pen()->SetMode(mode);
}

void Line(TCanvas* canvas, Integer x1, Integer y1, Integer x2, Integer y2) {
  canvas->MoveTo(x1, y1);
  canvas->LineTo(x2, y2);
}

void DrawDesignerImage(TCanvas* canvas, Integer x, Integer y, Integer index) {
  TImageList* images = GetResources()->GetDesignerImages();
  if (index < images->Count())
    images->Draw(canvas, x, y, index);
}

// A band is tested for its own three events and a view for its four; any other component counts as
// having none, so it gets no marker.
bool HasEvents(TktxReportComponent* obj) {
  if (auto* band = dynamic_cast<TktxBand*>(obj))
    return !band->OnAfterCalcHeight.empty() || !band->OnAfterPrint.empty() ||
           !band->OnBeforePrint.empty();
  if (auto* view = dynamic_cast<TktxView*>(obj))
    return !view->OnAfterData.empty() || !view->OnAfterPrint.empty() ||
           !view->OnBeforePrint.empty() || !view->OnPreviewClick.empty();
  return false;
}

}  // namespace

void TktxDesignerWorkspace::Paint() {
  PaintOn(Canvas());
}

// Builds the whole picture in a bitmap and hands it to the target in one copy, so the steps in
// between are not seen. The drawing helpers take their canvas from the member DrawCanvas, which is
// set only for the length of this call; they must not be called outside it.
void TktxDesignerWorkspace::PaintOn(TCanvas* target) {
  // The bitmap is at least 1 by 1, even when the control has been sized down to nothing.
  TBitmap bitmap(std::max(Width(), 1), std::max(Height(), 1));
  DrawCanvas = bitmap.Canvas();
  try {
    DrawCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    DrawCanvas->Brush()->SetColor(Color);
    DrawCanvas->FillRect(Rect(0, 0, Width(), Height()));
    if (ShowGrid)
      DrawGrid();
    // With the design locked, or without the object lists, the surface shows just its colour and
    // the grid.
    if (!FDesignLocked && Objects && SelectedObjects) {
      // Objects are drawn with offset 0, so the workspace's origin is the corner inside the
      // margins. The background starts further up and left: a left margin of 10 at scale 1.5 gives
      // an offset of -15.
      if (auto* page = dynamic_cast<TktxReportPage*>(Page))
        page->DrawBackground(DrawCanvas, Scale, Scale, -Margins.Left * Scale, -Margins.Top * Scale);
      DrawObjects();
      if (Mode == dmRubberBand && ButtonDown) {
        // XOR keeps the band visible over any content: 192 over white 255 gives 63. Each paint
        // begins with a fresh bitmap, so no second XOR pass is needed to erase the old band.
        SetPen(DrawCanvas, RGB(192, 192, 192), TPenStyle::psDot, pmXor);
        DrawCanvas->Brush()->SetStyle(TBrushStyle::bsClear);
        DrawCanvas->Rectangle(PaintPx(SelectionBand.Left), PaintPx(SelectionBand.Top),
                              PaintPx(SelectionBand.Right), PaintPx(SelectionBand.Bottom));
      }
      if (Mode == dmPlace && InsertionState != isNone)
        DrawInsertionFrame();
      if (Mode == dmDrawLine && InsertionState != isNone) {
        const Extended s = Scale;
        Extended ex = Insertion.Left + Insertion.Width, ey = Insertion.Top + Insertion.Height;
        // Without flags the line is held to its longer axis. A width of 30 and a height of 8 set
        // ey to Top, giving a horizontal line; equal lengths fall to the else branch and give a
        // vertical one.
        if (Insertion.Flags == 0) {
          if (std::fabs(Insertion.Width) > std::fabs(Insertion.Height))
            ey = Insertion.Top;
          else
            ex = Insertion.Left;
        }
        // The cross at the start point shows even before the button goes down; the line and its
        // end cross follow once it is held.
        DrawLineCross(PaintPx(Insertion.Left * s), PaintPx(Insertion.Top * s));
        if (ButtonDown) {
          SetPen(DrawCanvas, clBlack);
          Line(DrawCanvas, PaintPx(Insertion.Left * s), PaintPx(Insertion.Top * s), PaintPx(ex * s),
               PaintPx(ey * s));
          DrawLineCross(PaintPx(ex * s), PaintPx(ey * s));
        }
      }
    }
  } catch (...) {
    // The bitmap is destroyed as the exception leaves this function, so the member must not keep
    // pointing at its canvas.
    DrawCanvas = nullptr;
    throw;
  }
  target->Draw(0, 0, &bitmap);
  DrawCanvas = nullptr;
}

// A drag to the left or upwards gives a negative Width or Height. The edges are put in order on
// local copies and Insertion stays as it is: Left 100 with Width -40 becomes 60 to 100. The added
// pixel is there because Rectangle leaves out its right and bottom bounds.
void TktxDesignerWorkspace::DrawInsertionFrame() {
  const Extended s = Scale;
  Extended l = Insertion.Left, t = Insertion.Top;
  Extended r = l + Insertion.Width, b = t + Insertion.Height;
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  SetPen(DrawCanvas, clBlack, TPenStyle::psDot);
  DrawCanvas->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawCanvas->Rectangle(PaintPx(l * s), PaintPx(t * s), PaintPx(r * s) + 1, PaintPx(b * s) + 1);
}

// LineTo stops short of its end point, so the arms run from -4 to +4 around the centre, with +5 as
// the bound.
void TktxDesignerWorkspace::DrawLineCross(Integer x, Integer y) {
  SetPen(DrawCanvas, RGB(192, 192, 192), TPenStyle::psSolid, pmXor);
  Line(DrawCanvas, x - 4, y, x + 5, y);
  Line(DrawCanvas, x, y - 4, x, y + 5);
}

void TktxDesignerWorkspace::DrawGrid() {
  switch (GridType) {
    case gtCentimeters:
    case gtInches:
      DrawLineGrid();
      break;
    case gtPixels:
    case gtDialog:
    case gtCharacters:
      DrawDotGrid();
      break;
    case gtData:
      break;
  }
}

// Vertical and horizontal lines come from one loop that runs to the longer side; lines beyond the
// shorter side fall outside the bitmap. Scale must be positive, since the loop ends only when pos
// reaches that extent.
void TktxDesignerWorkspace::DrawLineGrid() {
  const Extended step = (GridType == gtCentimeters ? kt01cm : kt01in) * Scale;
  const Integer extent = std::max(Width(), Height());
  const TColor major = GridLCD ? RGB(226, 226, 226) : RGB(232, 232, 232);
  const TColor minor = GridLCD ? RGB(242, 242, 242) : RGB(248, 248, 248);
  for (Integer i = 0;; ++i) {
    // Each position is computed from i and not added up from the last one, so rounding errors do
    // not pile up across the page.
    const Integer pos = PaintPx(i * step);
    if (pos >= extent)
      break;
    // In centimetres every fifth step is drawn: 5 in the minor colour, 10 in the major one, 1 to 4
    // not at all. In inches every step is drawn.
    if (GridType == gtCentimeters && i % 5 != 0)
      continue;
    SetPen(DrawCanvas, i % 10 == 0 ? major : minor);
    Line(DrawCanvas, pos, 0, pos, Height());
    Line(DrawCanvas, 0, pos, Width(), pos);
  }
}

void TktxDesignerWorkspace::DrawDotGrid() {
  const Extended sx = GridX * Scale, sy = GridY * Scale;
  // At two pixels or less between dots the grid would close up into a tint, so it is left out. The
  // test also keeps both loops below from running on a zero step.
  if (sx <= 2 || sy <= 2)
    return;
  // The dots of one row are set once in a strip one pixel high, which is then copied to each grid
  // row. The strip also carries the background colour, so it overwrites what lies under it and the
  // grid has to come before page and objects.
  TBitmap row(Width(), 1);
  row.Canvas()->Brush()->SetColor(Color);
  row.Canvas()->FillRect(Rect(0, 0, Width(), 1));
  const TColor dot = GridType == gtDialog ? clBlack : RGB(128, 128, 128);
  for (Integer k = 0; PaintPx(k * sx) < Width(); ++k)
    row.Canvas()->SetPixels(PaintPx(k * sx), 0, dot);
  for (Integer k = 0; PaintPx(k * sy) < Height(); ++k)
    DrawCanvas->Draw(0, PaintPx(k * sy), &row);
}

void TktxDesignerWorkspace::DrawObjects() {
  // Painting settles the layout first, so the bands and objects below are drawn at their aligned
  // positions.
  if (auto* page = dynamic_cast<TktxReportPage*>(Page))
    page->AlignChildren();
  for (Integer i = 0; i < Objects->Count(); ++i)
    if (TktxReportComponent* obj = ObjectAt(Objects, i))
      DrawObject(obj);
  // The handles get a second loop so that no object drawn later covers them. They are left out
  // while a mouse button is down.
  if (!ButtonDown)
    for (Integer i = 0; i < SelectedCount(); ++i)
      if (TktxReportComponent* obj = Selected(i))
        DrawSelectionHandles(obj);
}

// IsDesigning is set before Draw so that the object can tell it is being drawn in the designer; it
// is not reset here. The designer's marks come after the object's own drawing and so lie over it.
void TktxDesignerWorkspace::DrawObject(TktxReportComponent* obj) {
  obj->IsDesigning = true;
  obj->Draw(DrawCanvas, Scale, Scale, 0, 0);
  if (auto* band = dynamic_cast<TktxBand*>(obj)) {
    if (band->Vertical)
      DrawVerticalBand(band);
    else
      DrawHorizontalBand(band);
  } else if (auto* view = dynamic_cast<TktxView*>(obj)) {
    // Lines have no corners to mark, and objects on a data page get no marks either.
    if (!dynamic_cast<TktxCustomLineView*>(view) && !dynamic_cast<TktxDataPage*>(Page))
      DrawCornerMarks(view);
  }
  DrawEventMarker(obj);
  if (obj->IsInherited())
    DrawDesignerImage(DrawCanvas, PaintPx((obj->AbsLeft() + 2) * Scale),
                      PaintPx((obj->AbsTop() + 1) * Scale), kInheritedImage);
}

// Painting also corrects the band: Left goes to 0, and some kinds take the column width on a page
// with several columns. The caption strip lies above Top, so with a header of 20 a band at 100 has
// its outline start at 80.
void TktxDesignerWorkspace::DrawHorizontalBand(TktxBand* band) {
  TCanvas* c = DrawCanvas;
  const Extended s = Scale;
  band->SetLeft(0);
  auto* page = dynamic_cast<TktxReportPage*>(band->Page());
  const Integer kind = band->GetKindIndex();
  if (page && page->Columns() > 1 && kind >= 4 && kind <= 16)
    band->SetWidth(page->ColumnWidth * kt01cm);
  const Integer y1 = PaintPx((band->Top() - BandHeaderHeight) * s);
  const Integer right = PaintPx(band->Width() * s);
  SetPen(c, RGB(128, 128, 128));
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Rectangle(0, y1, right + 1, PaintPx((band->Top() + band->Height()) * s) + 1);
  auto* dataBand = dynamic_cast<TktxDataBand*>(band);
  if (ShowBandCaptions) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(dataBand ? RGB(224, 167, 48) : clBtnFace);
    // The fill starts one pixel inside the outline and FillRect leaves out its right bound, so the
    // grey frame stays intact.
    c->FillRect(Rect(1, y1 + 1, right, PaintPx(band->Top() * s)));
  }
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Font()->SetName("Tahoma");
  c->Font()->SetSize(PaintPx(8 * s));
  c->Font()->SetColor(clBlack);
  c->Font()->SetOrientation(0);
  c->Font()->SetStyle(TFontStyles{fsBold});
  const AnsiString kindText = GetResources()->Get(band->GetKindName());
  c->TextOut(6, y1 + 2, kindText);
  // Must be measured while the bold style is still set; otherwise the name would start at the
  // wrong distance from the kind text.
  const Integer x = 6 + c->TextWidth(kindText);
  c->Font()->SetStyle(TFontStyles());
  c->TextOut(x, y1 + 2, ": " + band->Name());

  AnsiString rightText;
  // A data band shows the alias of its data set or, without one, its row count; a count of 0
  // leaves the text empty. A group header shows its condition instead.
  if (dataBand && ShowBandCaptions) {
    TktxReport* report = dynamic_cast<TktxReport*>(band->OwnerReport());
    if (dataBand->DataSet() && report)
      rightText = report->GetAlias(dataBand->DataSet());
    else if (dataBand->RowCount() != 0)
      rightText = IntToStr(dataBand->RowCount());
  }
  auto* group = dynamic_cast<TktxGroupHeader*>(band);
  if (group && ShowBandCaptions)
    rightText = group->Condition;
  if (!rightText.empty()) {
    // Right-aligned, three pixels from the edge: with right at 700 and a text 60 wide, tx is 637
    // and the picture goes to 613. The picture is not scaled, so it is dropped at zooms of 0.7 and
    // below.
    const Integer tx = right - 3 - c->TextWidth(rightText);
    c->TextOut(tx, y1 + 3, rightText);
    if (dataBand && s > 0.7L)
      DrawDesignerImage(c, tx - 24, y1 + PaintPx(2 * s), kDataSetImage);
  }
  // One dotted frame for each column. With a width of 200 and a gap of 10 the third runs from 420
  // to 620. The clear brush set above keeps the frames from painting over the objects.
  if (dataBand && dataBand->Columns > 1) {
    SetPen(c, clBlack, TPenStyle::psDot);
    const Extended step = dataBand->ColumnWidth + dataBand->ColumnGap;
    for (Integer i = 1; i <= dataBand->Columns; ++i)
      c->Rectangle(PaintPx((i - 1) * step * s), PaintPx(band->Top() * s),
                   PaintPx(((i - 1) * step + dataBand->ColumnWidth) * s),
                   PaintPx((band->Top() + band->Height()) * s));
  }
}

// The counterpart for bands that run down the page: Top is forced to 0 and the caption strip lies
// to the left of the band.
void TktxDesignerWorkspace::DrawVerticalBand(TktxBand* band) {
  TCanvas* c = DrawCanvas;
  const Extended s = Scale;
  band->SetTop(0);
  const Integer x1 = PaintPx((band->Left() - BandHeaderHeight) * s);
  const Integer bottom = PaintPx(band->Height() * s);
  SetPen(c, RGB(128, 128, 128));
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Rectangle(x1, 0, PaintPx((band->Left() + band->Width()) * s) + 1, bottom);
  if (ShowBandCaptions) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(dynamic_cast<TktxDataBand*>(band) ? RGB(0, 187, 238) : clBtnFace);
    c->FillRect(Rect(x1 + 1, 1, PaintPx(band->Left() * s), bottom));
  }
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Font()->SetName("Tahoma");
  c->Font()->SetSize(PaintPx(8 * s));
  c->Font()->SetColor(clBlack);
  // Orientation counts tenths of a degree, so 900 makes the text run upwards from its starting
  // point. With widths of 50 and 30 the name runs from 54 up to 4 and the kind from 86 up to 56,
  // so the kind is read first. Each width is measured in the style its text is drawn in.
  c->Font()->SetOrientation(900);
  const AnsiString name = band->Name();
  const AnsiString kindText = GetResources()->Get(band->GetKindName()) + ": ";
  c->Font()->SetStyle(TFontStyles());
  const Integer wN = c->TextWidth(name);
  c->TextOut(x1 + 2, wN + 4, name);
  c->Font()->SetStyle(TFontStyles{fsBold});
  const Integer wK = c->TextWidth(kindText);
  c->TextOut(x1 + 2, wN + wK + 6, kindText);
  // Text drawn later on this canvas would otherwise come out turned as well.
  c->Font()->SetOrientation(0);
}

// Marks the corners so that a view without a full frame can still be made out. With all four frame
// sides on, the frame does that already. The stroke lengths are in page units and grow with the
// zoom.
void TktxDesignerWorkspace::DrawCornerMarks(TktxView* view) {
  const TktxFrameTypes& typ = view->Frame()->Typ;
  if (typ.Contains(ftLeft) && typ.Contains(ftRight) && typ.Contains(ftTop) &&
      typ.Contains(ftBottom))
    return;
  TCanvas* c = DrawCanvas;
  const Extended s = Scale;
  const Extended l = view->AbsLeft(), t = view->AbsTop();
  const Extended r = l + view->Width(), b = t + view->Height();
  SetPen(c, clBlack);
  auto stroke = [&](Extended x1, Extended y1, Extended x2, Extended y2) {
    Line(c, PaintPx(x1 * s), PaintPx(y1 * s), PaintPx(x2 * s), PaintPx(y2 * s));
  };
  stroke(l, t, l + 4, t);
  stroke(l, t, l, t + 3);
  stroke(l, b, l + 4, b);
  stroke(l, b, l, b - 3);
  stroke(r, t, r - 3, t);
  stroke(r, t, r, t + 4);
  stroke(r, b, r - 3, b);
  stroke(r, b, r, b - 4);
}

void TktxDesignerWorkspace::DrawEventMarker(TktxReportComponent* obj) {
  if (!HasEvents(obj))
    return;
  const Extended s = Scale;
  Extended top = obj->AbsTop();
  auto* band = dynamic_cast<TktxBand*>(obj);
  // For a horizontal band the marker moves up into the caption strip. A vertical band has its
  // strip at the left, so its top stays.
  if (band && !band->Vertical)
    top -= BandHeaderHeight - 2;
  SetPen(DrawCanvas, RGB(255, 0, 0));
  // Four upright strokes, each one unit further right and one lower, form a triangle pointing
  // right. They cover rows 1 to 7, 2 to 6, 3 to 5 and 4, all centred on row 4.
  const Integer lengths[4] = {7, 5, 3, 1};
  for (Integer i = 0; i < 4; ++i) {
    const Extended x = obj->AbsLeft() + 2 + i, y = top + 1 + i;
    Line(DrawCanvas, PaintPx(x * s), PaintPx(y * s), PaintPx(x * s), PaintPx((y + lengths[i]) * s));
  }
}

void TktxDesignerWorkspace::DrawSelectionHandles(TktxReportComponent* obj) {
  TCanvas* c = DrawCanvas;
  const Extended s = Scale;
  // The size changes in steps and stays odd, so a handle has a middle pixel: size 5 at 100 covers
  // 98 to 102.
  const Integer size = s > 1.7L ? 7 : s < 0.7L ? 3 : 5;
  const bool isLine = dynamic_cast<TktxCustomLineView*>(obj) != nullptr;
  const bool corner = SelectedCount() > 1 && obj == GetCornerObject();
  auto handle = [&](Extended x, Extended y, TColor color) {
    // XOR with white inverts what lies below, so a handle shows on light and dark objects alike.
    SetPen(c, color, TPenStyle::psSolid, pmXor);
    const Integer cx = PaintPx(x * s) - size / 2, cy = PaintPx(y * s) - size / 2;
    for (Integer row = 0; row < size; ++row)
      Line(c, cx, cy + row, cx + size, cy + row);
  };
  const Extended l = obj->AbsLeft(), t = obj->AbsTop();
  const Extended r = l + obj->Width(), b = t + obj->Height();
  handle(l, t, clWhite);
  // In a selection of several, the corner object is told apart by this handle alone: XORed over
  // white, the colour gives (255, 127, 127), a light red.
  handle(r, b, corner ? RGB(0, 128, 128) : clWhite);
  // A line has just its two ends to drag, and both are drawn by now.
  if (isLine)
    return;
  handle(r, t, clWhite);
  handle(l, b, clWhite);
  // The handles in the middle of the sides appear for a single selected object; in a group each
  // object keeps its four corners.
  if (SelectedCount() != 1)
    return;
  handle(r, (t + b) / 2, clWhite);
  handle(l, (t + b) / 2, clWhite);
  handle((l + r) / 2, t, clWhite);
  handle((l + r) / 2, b, clWhite);
}
