// Sizing and moving rows and columns with the mouse: the sizing hot zones,
// the XOR sizing line, the move markers (an XOR line for rows, the shared
// move-line window for columns), scrolling while a move runs, and
// reordering; and the two feedback windows of the grid unit.
#include <QRegion>

#include <algorithm>
#include <cmath>

#include "grid/grid/GridsXo.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// Both values are shared by row and column moves. Starting a move sets the timer under this id,
// and ending or cancelling one kills it by the same id.
constexpr UINT_PTR MoveTimerId = 1;
constexpr UINT MoveTimerInterval = 60;

}  // namespace

// ---------------------------------------------------------------------------
// Feedback windows

TGridDragWinXo::TGridDragWinXo(TComponent* owner) : TCustomControl(owner) {
  // The window starts hidden; StartShow places it first and then makes it visible, so it does not
  // appear at a stale position.
  SetColor(cl3DDkShadow);
  SetBorderWidth(0);
  SetVisible(false);
}

void TGridDragWinXo::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // This assigns the style instead of adding to it, which drops the style bits the base class set.
  // The result is a bare popup placed in screen coordinates, which is why the positioning methods
  // convert their points with ClientToScreen.
  params.Style = WS_POPUP;
  params.WindowClass.style |= CS_SAVEBITS;
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
}

void TGridDragWinXo::CreateWnd() {
  // The base call has to come first, because the opacity is set on the window it creates. Alpha
  // runs from 0 to 255 and is divided as a floating-point value, so 51 gives 0.2 and 255 gives a
  // fully opaque window.
  TCustomControl::CreateWnd();
  // Translucency stands for the layered window's alpha.
  WindowHandle()->setWindowOpacity(Alpha / 255.0);
}

void TGridDragWinXo::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

void TGridDragWinXo::MoveToPoint(TControl* control, TPoint pt) {
  // The point arrives in the client coordinates of the given control, not of this window. The size
  // is kept here; MoveResize does the same conversion but sets a new size too.
  const TPoint p = control->ClientToScreen(pt);
  SetBounds(p.X, p.Y, Width(), Height());
}

void TGridDragWinXo::MoveResize(TControl* control, TPoint pt, Integer width, Integer height) {
  const TPoint p = control->ClientToScreen(pt);
  SetBounds(p.X, p.Y, width, height);
}

void TGridDragWinXo::StartShow(TControl* control, TPoint pt, Integer width, Integer height) {
  MoveResize(control, pt, width, height);
  SetVisible(true);
}

void TGridDragWinXo::StartShowHeight(TControl* control, TPoint pt, Integer height) {
  StartShow(control, pt, Width(), height);
}

TGridMoveLineXo::TGridMoveLineXo(TComponent* owner) : TGridDragWinXo(owner) {
  Alpha = 255;
  ColorKey = clWhite;
  SetColor(clWhite);
  // This is the design size ShapeRects measures against: at 7 x 7 both growth values are zero and
  // the bars keep their table positions.
  SetBounds(0, 0, 7, 7);
}

// The arrowed line as one-pixel bars of a 7 x 7 design; anchored sides
// follow the window's size.
std::vector<TRect> TGridMoveLineXo::ShapeRects() const {
  // The four flags are anchors. A bar anchored on opposite sides stretches with the window, one
  // anchored on the far side alone shifts with it, and the rest stay put. Vertical tells which of
  // the two arrow shapes the bar belongs to.
  struct TBar {
    TRect Bounds;
    bool Left, Top, Right, Bottom;
    bool Vertical;
  };
  static const TBar bars[] = {
      {{0, 0, 7, 1}, true, true, false, false, true},   // sHigh7
      {{1, 1, 6, 2}, true, true, false, false, true},   // sHigh5
      {{2, 2, 5, 3}, true, true, false, false, true},   // sHigh3
      {{3, 3, 4, 4}, true, true, false, true, true},    // sLine
      {{2, 4, 5, 5}, true, false, false, true, true},   // sLow3
      {{1, 5, 6, 6}, true, false, false, true, true},   // sLow5
      {{0, 6, 7, 7}, true, false, false, true, true},   // sLow7
      {{0, 0, 1, 7}, true, true, false, false, false},  // hLeft7
      {{1, 1, 2, 6}, true, true, false, false, false},  // hLeft5
      {{2, 2, 3, 5}, true, true, false, false, false},  // hLeft3
      {{3, 3, 4, 4}, true, true, true, false, false},   // hLine
      {{4, 2, 5, 5}, false, true, true, false, false},  // hRight3
      {{5, 1, 6, 6}, false, true, true, false, false},  // hRight5
      {{6, 0, 7, 7}, false, true, true, false, false},  // hRight7
  };
  // Growth of the window beyond the design. For a vertical line in a 7 x 27 window dh is 20: the
  // stem 3..4 becomes 3..24, and the lowest bar 6..7 moves to 26..27, so the lower arrowhead still
  // joins the stem.
  const Integer dw = Width() - 7;
  const Integer dh = Height() - 7;
  std::vector<TRect> rects;
  for (const TBar& bar : bars) {
    if (bar.Vertical != Vertical)
      continue;
    TRect r = bar.Bounds;
    if (bar.Right) {
      r.Right += dw;
      // Without a near anchor both edges move by the same amount, which keeps the bar's thickness;
      // with one, only the far edge moves and the bar stretches.
      if (!bar.Left)
        r.Left += dw;
    }
    if (bar.Bottom) {
      r.Bottom += dh;
      if (!bar.Top)
        r.Top += dh;
    }
    rects.push_back(r);
  }
  return rects;
}

void TGridMoveLineXo::Paint() {
  Canvas()->Brush()->SetColor(clWhite);
  Canvas()->FillRect(ClientRect());
  // TColor keeps red in the lowest byte, so this value is pure red.
  Canvas()->Brush()->SetColor(static_cast<TColor>(0x0000FF));
  for (const TRect& r : ShapeRects())
    Canvas()->FillRect(r);
}

void TGridMoveLineXo::UpdateShape() {
  // A mask can be set only on an existing window, so StartShowLine calls HandleNeeded before it
  // gets here.
  if (!HandleAllocated())
    return;
  // The colour key: only the bars are part of the window.
  QRegion region;
  for (const TRect& r : ShapeRects())
    region += QRect(r.Left, r.Top, r.Width(), r.Height());
  // The mask is built from the current size and direction and does not follow later changes, so it
  // has to be set again whenever either one changes. Moving the window leaves it valid.
  WindowHandle()->setMask(region);
  Invalidate();
}

void TGridMoveLineXo::MoveToPoint(TControl* control, TPoint pt) {
  // The stem is column 3 of the 7-pixel design, so shifting by 3 puts it exactly on pt.X. The same
  // offsets are used in StartShowLine and must stay equal, or the marker would jump on its first
  // move.
  TGridDragWinXo::MoveToPoint(control, TPoint{pt.X - 3, pt.Y - 4});
}

void TGridMoveLineXo::StartShowLine(TControl* control, TPoint pt, bool vertical, Integer length) {
  // The direction and the final size must both be in place before UpdateShape runs, since
  // ShapeRects reads them.
  Vertical = vertical;
  HandleNeeded();
  // The extra 8 pixels make room for the arrowheads. With length 100 the window is 108 high and
  // starts at pt.Y - 4; its stem spans rows 3 to 104, so it reaches from one pixel above pt.Y to
  // one past the end of the line.
  if (vertical)
    StartShow(control, TPoint{pt.X - 3, pt.Y - 4}, 7, length + 8);
  else
    StartShow(control, TPoint{pt.X - 3, pt.Y - 4}, length + 8, 7);
  UpdateShape();
}

TGridDragBoxXo* GridDragBox() {
  // Created on first use and then shared by every caller. Application owns it, so callers must not
  // delete it.
  static TGridDragBoxXo* box = nullptr;
  if (!box)
    box = new TGridDragBoxXo(Application);
  return box;
}

TGridMoveLineXo* GridMoveLine() {
  static TGridMoveLineXo* line = nullptr;
  // One marker window serves all grids, so a caller has to hide it when its move ends; otherwise
  // it stays on screen and the next move finds it already shown, with the old length.
  if (!line)
    line = new TGridMoveLineXo(Application);
  return line;
}

// ---------------------------------------------------------------------------
// Sizing

TGridOptions TCustomGridXo::EffectiveSizingOptions() const {
  // At design time the boost options are added to the grid's own, so sizing can be possible in the
  // designer even where it is off at run time. FGridOptions itself is not changed.
  TGridOptions options = FGridOptions;
  if (ComponentState().Contains(csDesigning))
    options = options + FDesignOptionsBoost;
  return options;
}

namespace {

// One axis of the hot-zone test; see CalcSizingState.
bool AxisSizingHit(const TGridAxisDrawInfoXo& axis, Integer p, Integer& index, Integer& sizingPos,
                   Integer& sizingOfs) {
  // Thin lines get a wider zone around them so that they can be caught with the mouse. A line
  // width of 1 gives a lead of 3 and a zone of 7; for a cell ending at 100, positions 97 to 104
  // hit, both ends included. Lines wider than 6 use just their own width.
  Integer zone = axis.LineWidth;
  Integer lead = 0;
  if (axis.LineWidth <= 6) {
    zone = 7;
    lead = (7 - axis.LineWidth) / 2;
  }
  auto hit = [&](Integer end, Integer cell) {
    if (p < end - lead || p > end - lead + zone)
      return false;
    index = cell;
    sizingPos = end;
    // The distance from the mouse to the line is kept so the line does not jump when grabbed.
    // Caught at 98 for an end of 100, the offset is 2, and a mouse at 110 later puts the line at
    // 112.
    sizingOfs = end - p;
    return true;
  };
  auto walk = [&](Integer first, Integer last, Integer start) {
    // Cells are tested from the near side, so where zones overlap, as around a very narrow cell,
    // the earlier cell wins. The walk stops at the first cell that ends beyond CellsEnd.
    for (Integer i = first; i <= last; ++i) {
      const Integer end = start + axis.Extent(i);
      if (end > axis.CellsEnd)
        return false;
      if (hit(end, i))
        return true;
      start = end + axis.LineWidth;
    }
    return false;
  };
  // Of the fixed cells, just the last FrozenCount can be sized; the ones before them are skipped.
  // The scrolling cells follow from the first one in view.
  if (walk(std::max(0, axis.FixedCount - axis.FrozenCount), axis.FixedCount - 1, axis.FrozenStart))
    return true;
  if (walk(axis.FirstScrollCell, axis.CellCount - 1, axis.ScrollStart))
    return true;
  // Covers a cell cut off by the edge of the cell area, whose real end the walk rejects. The last
  // few pixels before the edge stand for its end, and the edge itself becomes the line position.
  // When LastFullEnd equals FixedEnd, LastFullCell itself is taken instead of the cell after it.
  if (axis.CellsLimit == axis.CellsEnd && p >= axis.CellsLimit - lead && p <= axis.CellsLimit) {
    index = axis.LastFullEnd == axis.FixedEnd ? axis.LastFullCell : axis.LastFullCell + 1;
    sizingPos = axis.CellsLimit;
    sizingOfs = axis.CellsLimit - p;
    return true;
  }
  if (axis.ContraCount > 0) {
    // The first contra cell is sized by its near edge, next to the ordinary cells.
    if (p >= axis.ContraStart && p <= axis.CellsLimit + lead) {
      index = axis.CellCount;
      sizingPos = axis.CellsLimit;
      sizingOfs = axis.CellsLimit - p;
      return true;
    }
    Integer start = axis.ContraStart + axis.LineWidth;
    // Contra cells are sized by their near edge, so the end of cell i is the handle of cell i + 1.
    // That is why the loop stops at FullCount - 2: the last index it can report is FullCount - 1.
    for (Integer i = axis.CellCount; i <= axis.FullCount - 2; ++i) {
      const Integer end = start + axis.Extent(i);
      if (end > axis.VisibleEnd)
        break;
      if (hit(end, i + 1))
        return true;
      start = end + axis.LineWidth;
    }
  }
  return false;
}

}  // namespace

void TCustomGridXo::CalcSizingState(Integer x, Integer y, TGridStateXo& state, Integer& index,
                                    Integer& sizingPos, Integer& sizingOfs,
                                    const TGridDrawInfoXo& drawInfo) {
  // Without a hit the state stays gsNormal and index stays -1, while sizingPos and sizingOfs are
  // not written, so callers must initialise those and check the state first.
  state = gsNormal;
  index = -1;
  const TGridOptions options = EffectiveSizingOptions();
  if (!options.Contains(goRowSizing) && !options.Contains(goColSizing))
    return;
  const TGridAxisDrawInfoXo& h = drawInfo.Horz;
  const TGridAxisDrawInfoXo& v = drawInfo.Vert;
  const bool rtl = IsRightToLeft();
  const Integer width = ClientWidth();
  // Both forms ask whether the mouse lies past the start of the frozen columns, the right-to-left
  // one measured from the right edge. Past it columns can be sized, before it rows, so the two hot
  // zones do not overlap.
  const bool beyondFrozen = rtl ? x < width - h.FrozenStart : x > h.FrozenStart;
  if (beyondFrozen && options.Contains(goColSizing)) {
    // Column lines react only in the fixed rows ahead of the frozen ones. For right-to-left grids
    // X is mirrored before the test, so sizingPos and sizingOfs come back mirrored as well.
    if (y >= v.NearMargin && y < v.FrozenStart &&
        AxisSizingHit(h, rtl ? width - x : x, index, sizingPos, sizingOfs))
      state = gsColSizing;
  } else if (y > v.FrozenStart && options.Contains(goRowSizing) && !beyondFrozen) {
    if (AxisSizingHit(v, y, index, sizingPos, sizingOfs))
      state = gsRowSizing;
  }
}

void TCustomGridXo::CalcSizingLineExtent(const TGridDrawInfoXo& drawInfo, Integer& lineStart,
                                         Integer& lineEnd) {
  // The direction is read from FGridState, so the state has to be set before the first line is
  // drawn and kept until the last one is erased.
  if (FGridState == gsColSizing) {
    lineStart = drawInfo.Vert.NearMargin;
    lineEnd = drawInfo.Vert.VisibleEnd;
  } else if (IsRightToLeft()) {
    lineStart = drawInfo.Horz.FarLimit;
    lineEnd = drawInfo.Horz.FarLimit - drawInfo.Horz.VisibleEnd;
  } else {
    lineStart = drawInfo.Horz.NearMargin;
    lineEnd = drawInfo.Horz.VisibleEnd;
  }
}

// Draws a dotted XOR line; drawing it twice at the same place erases it.
void TCustomGridXo::DrawXorLine(Integer x1, Integer y1, Integer x2, Integer y2, Integer width,
                                TColor color) {
  TCanvas* canvas = Canvas();
  TPen saved;
  // The canvas pen is shared with other drawing, so a copy is kept and put back even if drawing
  // throws.
  saved.Assign(canvas->Pen());
  canvas->Pen()->SetStyle(psDot);
  canvas->Pen()->SetMode(pmXor);
  canvas->Pen()->SetWidth(width);
  canvas->Pen()->SetColor(color);
  TryFinally(
      [&] {
        canvas->MoveTo(x1, y1);
        canvas->LineTo(x2, y2);
      },
      [&] { canvas->Pen()->Assign(&saved); });
}

void TCustomGridXo::DrawSizingLine(const TGridDrawInfoXo& drawInfo) {
  Integer lineStart = 0;
  Integer lineEnd = 0;
  CalcSizingLineExtent(drawInfo, lineStart, lineEnd);
  // Each call toggles the line. To erase it, FGridState, FSizingPos and the extent must be the
  // same as when it was drawn, so call this before changing any of them.
  if (FGridState == gsRowSizing)
    DrawXorLine(lineStart, FSizingPos, lineEnd, FSizingPos, 1, clWhite);
  else
    DrawXorLine(FSizingPos, lineStart, FSizingPos, lineEnd, 1, clWhite);
}

Integer TCustomGridXo::ResizeLine(const TGridAxisDrawInfoXo& axis) {
  // Turns the line position into a cell size by adding up the cells in front of the sized one. For
  // contra cells the far edge is fixed: with ContraStart 300, line width 1 and extents 40 and 50,
  // the second cell ends at 391, and a line at 341 gives 50.
  if (FSizingIndex >= axis.CellCount) {
    // Contra cells grow towards the near side.
    Integer end = axis.ContraStart - axis.LineWidth;
    for (Integer i = axis.CellCount; i <= FSizingIndex; ++i)
      end += axis.Extent(i) + axis.LineWidth;
    return end - FSizingPos;
  }
  Integer start;
  // The start of the cell is counted from the band it belongs to, frozen or scrolling. With
  // ScrollStart 50, line width 1 and one cell of 30 before it, the cell starts at 81, and a line
  // at 121 gives 40. A line dragged before the start gives a negative size, which EndSizing
  // ignores.
  if (FSizingIndex < axis.FixedCount) {
    start = axis.FrozenStart;
    for (Integer i = std::max(0, axis.FixedCount - axis.FrozenCount); i < FSizingIndex; ++i)
      start += axis.Extent(i) + axis.LineWidth;
  } else {
    start = axis.ScrollStart;
    for (Integer i = axis.FirstScrollCell; i < FSizingIndex; ++i)
      start += axis.Extent(i) + axis.LineWidth;
  }
  return FSizingPos - start;
}

bool TCustomGridXo::StartSizing(Integer x, Integer y, const TGridDrawInfoXo& drawInfo) {
  TGridStateXo state = gsNormal;
  Integer index = -1;
  Integer sizingPos = 0;
  Integer sizingOfs = 0;
  CalcSizingState(x, y, state, index, sizingPos, sizingOfs, drawInfo);
  if (state == gsNormal)
    return false;
  // The state is set before DrawSizingLine, which needs it to choose direction and extent. On a
  // miss nothing in the grid has been changed.
  FGridState = state;
  FSizingIndex = index;
  // FSizingPos is kept in real client coordinates for drawing. In a grid 200 wide, a mirrored line
  // at 150 is stored as 50; with the mouse at 52 the offset becomes -2.
  FSizingPos = state == gsColSizing && IsRightToLeft() ? ClientWidth() - sizingPos : sizingPos;
  // The offset from the mouse to the line as it is stored: the hot-zone
  // test measured it on the mirrored X, where it has the other sign.
  FSizingOfs = state == gsColSizing && IsRightToLeft() ? FSizingPos - x : sizingOfs;
  DrawSizingLine(drawInfo);
  return true;
}

TCustomGridXo::TSizingHitXo TCustomGridXo::SizingHitAt(Integer x, Integer y) {
  // Tests a point without touching the sizing state, so it can be used while the mouse merely
  // hovers.
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  TSizingHitXo hit;
  CalcSizingState(x, y, hit.State, hit.Index, hit.Pos, hit.Ofs, info);
  return hit;
}

bool TCustomGridXo::ShowSizingCursor() {
  // While sizing or moving runs, the current state decides instead of the hot zones, so the sizing
  // cursor stays when the mouse leaves the zone. False means no cursor was set here.
  TGridStateXo state = FGridState;
  if (state == gsNormal)
    state = SizingHitAt(FHitPoint.X, FHitPoint.Y).State;
  if (state != gsRowSizing && state != gsColSizing)
    return false;
  ShowWindowCursor(WindowHandle(), state == gsRowSizing ? crVSplit : crHSplit);
  return true;
}

void TCustomGridXo::FollowSizing(Integer x, Integer y) {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  // The first call erases the line at the old position and the second draws it at the new one;
  // FSizingPos must change between them.
  DrawSizingLine(info);
  FSizingPos = (FGridState == gsRowSizing ? y : x) + FSizingOfs;
  DrawSizingLine(info);
}

void TCustomGridXo::EndSizing() {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  // Erases the line while FSizingPos and FGridState still have the values it was drawn with.
  DrawSizingLine(info);
  const bool columns = FGridState == gsColSizing;
  // ResizeLine works with distances from the near side, so the stored position is mirrored back
  // first.
  if (columns && IsRightToLeft())
    FSizingPos = ClientWidth() - FSizingPos;
  const Integer size = ResizeLine(columns ? info.Horz : info.Vert);
  FGridState = gsNormal;
  // Sizes of 1 or less, including negative ones, leave the cell as it was, so a column cannot be
  // hidden by dragging.
  if (size > 1) {
    if (columns)
      SetColWidths(FSizingIndex, size);
    else
      SetRowHeights(FSizingIndex, size);
  }
}

// ---------------------------------------------------------------------------
// Moving

void TCustomGridXo::HideMoveLine() {
  GridMoveLine()->Hide();
}

bool TCustomGridXo::ComputeMoveAfter(Integer target, Integer mouseX) const {
  // A hidden column dragged onto its next visible neighbour may land on either side of it, so the
  // mouse decides. If column 2 is hidden and column 3 starts at 100 with width 80, a mouse at 130
  // means before and one at 150 means after. In the other cases the direction of the move decides.
  if (FGridState == gsColMoving && ColWidths(FMoveIndex) < 1) {
    Integer next = FMoveIndex + 1;
    while (next < FColCount && ColWidths(next) < 1)
      ++next;
    if (target == next) {
      // With fixed rows, row 0 supplies the rectangle; without them, the top visible row does.
      const TRect r = CellRect(target, FFixedRows > 0 ? 0 : FTopLeft.Y);
      if (mouseX < r.Left + ColWidths(target) / 2)
        return false;
    }
  }
  return FMoveIndex < target;
}

void TCustomGridXo::DrawMove(const TGridDrawInfoXo& drawInfo) {
  // For rows each call toggles an XOR line, so calls must come in pairs with the same FMovePos.
  // For columns a call just places the marker window, and repeating it does no harm.
  if (FGridState == gsRowMoving) {
    const TRect r = CellRect(0, FMovePos);
    const Integer y = FMoveIndex < FMovePos ? r.Bottom : r.Top;
    DrawXorLine(0, y, ClientWidth(), y, 5, clWhite);
    return;
  }
  const TRect r = CellRect(FMovePos, FFixedRows > 0 ? 0 : FTopLeft.Y);
  const bool rtl = IsRightToLeft();
  // The marker goes to the far side of the target column when dropping after it and to the near
  // side otherwise; right-to-left grids swap left and right.
  const Integer x = FMoveAfter ? (rtl ? r.Left : r.Right) : (rtl ? r.Right : r.Left - 1);
  const TPoint at{x, drawInfo.Vert.NearMargin};
  TGridMoveLineXo* line = GridMoveLine();
  // A marker already shown is only moved, and keeps the length from the start of the move.
  if (line->IsShown())
    line->MoveToPoint(this, at);
  else
    line->StartShowLine(this, at, true, drawInfo.Vert.VisibleEnd - drawInfo.Vert.NearMargin);
}

void TCustomGridXo::StartMoving(bool isRow, Integer index, TPoint mousePt) {
  FMoveIndex = index;
  FMovePos = index;
  FMoveAfter = false;
  // The drag can be refused here; then FGridState is unchanged, no marker appears and no timer
  // runs.
  const bool agreed = isRow ? BeginRowDrag(FMoveIndex, FMovePos, mousePt)
                            : BeginColumnDrag(FMoveIndex, FMovePos, mousePt);
  if (!agreed)
    return;
  FGridState = isRow ? gsRowMoving : gsColMoving;
  // Pending painting is finished first. Done later, it would paint over the XOR line, and the next
  // toggle would draw a line instead of erasing one.
  Update();
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  DrawMove(info);
  SetTimer(WindowHandle(), MoveTimerId, MoveTimerInterval);
}

void TCustomGridXo::StartColumnMoving(Integer index, Integer x, Integer y,
                                      const TGridDrawInfoXo& drawInfo) {
  FMoveIndex = index;
  // The position is raised to at least the first scrolling column, which also covers a negative
  // hit.
  FMovePos = std::max(CalcCoordFromPoint(x, y, drawInfo).X, drawInfo.Horz.FirstScrollCell);
  // ComputeMoveAfter treats hidden columns specially only in the gsColMoving state, so the state
  // is set for this one call and taken back until the drag is agreed to.
  FGridState = gsColMoving;
  FMoveAfter = ComputeMoveAfter(FMovePos, x);
  FGridState = gsNormal;
  if (!BeginColumnDrag(FMoveIndex, FMovePos, TPoint{x, y}))
    return;
  FGridState = gsColMoving;
  Update();
  DrawMove(drawInfo);
  SetTimer(WindowHandle(), MoveTimerId, MoveTimerInterval);
}

void TCustomGridXo::MoveAndScroll(Integer mousePos, Integer cellHit, TPoint mousePt, bool isRow,
                                  TGridDrawInfoXo& drawInfo) {
  // This points into drawInfo, so after a scroll the CalcDrawInfo calls below refresh the values
  // read through it.
  const TGridAxisDrawInfoXo* axis = isRow ? &drawInfo.Vert : &drawInfo.Horz;
  const bool moveAfter = ComputeMoveAfter(cellHit < 0 ? FMovePos : cellHit, mousePt.X);
  // Neither the target nor its side has changed. The next two tests stop at the ends: an
  // unscrolled grid with the marker on the first scrolling cell, and the marker on the last cell.
  if (cellHit == FMovePos && moveAfter == FMoveAfter)
    return;
  if (axis->ScrollOffset == 0 && FMovePos == axis->FixedCount && mousePos < axis->FixedEnd)
    return;
  if (FMovePos == axis->CellCount - 1 && mousePos > axis->CellsEnd)
    return;
  // For rows this erases the line before scrolling shifts the pixels under it. From here on the
  // code has to reach the DrawMove at the end, or the toggling gets out of step.
  DrawMove(drawInfo);
  Integer target = cellHit;
  const Integer bar = isRow ? SB_VERT : SB_HORZ;
  if (mousePos < axis->FixedEnd) {
    if (axis->FixedCount < FMovePos || axis->ScrollOffset > 0) {
      ModifyScrollBar(bar, SB_LINEUP, 0, false);
      Update();
      CalcDrawInfo(drawInfo);
    }
    target = axis->FirstScrollCell;
  } else if (mousePos >= axis->LastFullEnd) {
    // Scrolling starts only once the marker is on the last full cell. The first call past the edge
    // just moves it there, and later ones scroll by one line each.
    if (FMovePos == axis->LastFullCell && FMovePos < axis->CellCount - 1) {
      ModifyScrollBar(bar, SB_LINEDOWN, 0, false);
      Update();
      CalcDrawInfo(drawInfo);
    }
    target = axis->LastFullCell;
  }
  if (target < 0)
    target = FMovePos;
  const bool agreed = isRow ? CheckRowDrag(FMoveIndex, target, mousePt)
                            : CheckColumnDrag(FMoveIndex, target, mousePt);
  // If the new position is refused, the marker is drawn again at the old one.
  if (agreed) {
    FMovePos = target;
    FMoveAfter = ComputeMoveAfter(target, mousePt.X);
  }
  DrawMove(drawInfo);
}

void TCustomGridXo::FollowMoving(Integer x, Integer y) {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const TGridCoord cell = CalcCoordFromPoint(x, y, info);
  if (FGridState == gsRowMoving) {
    MoveAndScroll(y, cell.Y, TPoint{x, y}, true, info);
  } else {
    // Columns are compared with axis values measured from the near side, so X is mirrored for
    // right-to-left grids; mousePt keeps the real position.
    const Integer position = IsRightToLeft() ? ClientWidth() - x : x;
    MoveAndScroll(position, cell.X, TPoint{x, y}, false, info);
  }
}

Integer ColumnMoveInterval(Integer edgeScreenX, Integer mouseScreenX, Integer room) {
  // The farther the mouse is past the edge, the shorter the interval. With 200 or more pixels of
  // room, 5 pixels give 200 / 1 * 1.5 + 60 = 360 ms, 30 pixels give 75 and 110 give 63. The floor
  // of 1 in the divisor avoids dividing by zero within the first 10 pixels.
  const Integer range = std::min(room, 200);
  const Integer distance = std::min(std::abs(mouseScreenX - edgeScreenX), range);
  return static_cast<Integer>(
             std::trunc(double(range) / (distance > 10 ? distance - 10 : 1) * 1.5)) +
         60;
}

void TCustomGridXo::MoveTimer() {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  // The mouse position is read afresh on every tick, so scrolling goes on while the mouse rests
  // outside the cells.
  const TPoint screen = MousePos();
  const TPoint p = ScreenToClient(screen);
  const Integer oldLeft = FTopLeft.X;
  const Integer oldOffset = FLeftColOffset;
  FollowMoving(p.X, p.Y);
  // Row moves keep the fixed interval they started with; the rest adjusts the pace for columns.
  if (FGridState != gsColMoving)
    return;
  // FollowMoving may have scrolled the grid, so the limits are computed again.
  CalcDrawInfo(info);
  UINT interval = MoveTimerInterval;
  const Integer fixedEnd = ClientToScreen(TPoint{info.Horz.FixedEnd, 0}).X;
  const Integer cellsLimit = ClientToScreen(TPoint{info.Horz.CellsLimit, 0}).X;
  if (FMovePos < FFixedCols) {
    interval = MoveTimerInterval;
  } else if (p.X < info.Horz.FixedEnd) {
    interval = ColumnMoveInterval(fixedEnd, screen.X, fixedEnd);
  } else if (p.X > info.Horz.CellsLimit) {
    interval = ColumnMoveInterval(cellsLimit, screen.X, Screen->Width() - cellsLimit);
  } else if (p.X < info.Horz.CellsLimit &&
             (FTopLeft.X > oldLeft || (FTopLeft.X == oldLeft && FLeftColOffset > oldOffset))) {
    interval = 360;
  }
  // Setting a timer with the same id replaces the running one, so just one tick is pending per
  // grid.
  SetTimer(WindowHandle(), MoveTimerId, interval);
}

void TCustomGridXo::EndMoving(TPoint mousePt) {
  // Remembered now because FGridState is reset before the drag events and the reordering run.
  const bool rows = FGridState == gsRowMoving;
  if (rows) {
    TGridDrawInfoXo info;
    CalcDrawInfo(info);
    DrawMove(info);
  } else {
    HideMoveLine();
  }
  // The timer is stopped and the state reset before the drag event, so code run from there finds
  // the move finished and gets no further ticks from it.
  KillTimer(WindowHandle(), MoveTimerId);
  FGridState = gsNormal;
  const bool agreed = rows ? EndRowDrag(FMoveIndex, FMovePos, mousePt)
                           : EndColumnDrag(FMoveIndex, FMovePos, mousePt);
  if (agreed && FMoveIndex != FMovePos) {
    if (rows)
      MoveRow(FMoveIndex, FMovePos);
    else
      MoveColumn(FMoveIndex, FMovePos);
  }
  UpdateEdit();
}

void TCustomGridXo::CancelMoveOrSize() {
  TGridDrawInfoXo info;
  // Removes the feedback for the running action without applying it. FGridState is left unchanged,
  // and since XOR lines toggle, a second call in the same state would draw the line again.
  switch (FGridState) {
    case gsRowSizing:
    case gsColSizing:
      CalcDrawInfo(info);
      DrawSizingLine(info);
      break;
    case gsRowMoving:
      CalcDrawInfo(info);
      DrawMove(info);
      KillTimer(WindowHandle(), MoveTimerId);
      break;
    case gsColMoving:
      HideMoveLine();
      KillTimer(WindowHandle(), MoveTimerId);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Reordering

void TCustomGridXo::MoveAdjust(Integer& cellPos, Integer fromIndex, Integer toIndex) {
  // Keeps an index on the same row or column after a move. Moving 2 to 5 turns 2 into 5, 3 into 2
  // and 5 into 4, while 6 stays; moving 5 to 2 turns 5 into 2 and 4 into 5.
  if (cellPos == fromIndex)
    cellPos = toIndex;
  else if (fromIndex < toIndex && cellPos > fromIndex && cellPos <= toIndex)
    --cellPos;
  else if (toIndex < fromIndex && cellPos >= toIndex && cellPos < fromIndex)
    ++cellPos;
}

void TCustomGridXo::MoveColumn(Integer fromIndex, Integer toIndex) {
  if (fromIndex == toIndex)
    return;
  // Checked before anything is reordered, so a bad index leaves the grid as it was.
  if (fromIndex < 0 || fromIndex >= FColCount || toIndex < 0 || toIndex >= FColCount)
    throw EInvalidGridOperationXo("Grid index out of range");
  const bool widths = !FColWidths.empty();
  MoveExtent(FColWidths, fromIndex, toIndex);
  MoveExtent(FTabStops, fromIndex, toIndex);
  // The current cell, the selection anchor and the inplace editor's column follow their data
  // instead of staying at the old index.
  MoveAdjust(FCurrent.X, fromIndex, toIndex);
  MoveAdjust(FAnchor.X, fromIndex, toIndex);
  MoveAdjust(FInplaceCol, fromIndex, toIndex);
  if (HandleAllocated()) {
    TGridDrawInfoXo info;
    CalcDrawInfo(info);
    TRect r;
    // Only the columns between the two indexes shift, so the box is taken from row 0 across that
    // span and then stretched over the full height.
    BoxRect(TGridRect{std::min(fromIndex, toIndex), 0, std::max(fromIndex, toIndex), 0}, r, true);
    r.Top = 0;
    r.Bottom = info.Vert.FarLimit;
    if (!gridrect::IsEmpty(r))
      InvalidateRect(WindowHandle(), &r, false);
  }
  // Called once widths, tab stops and positions are all in the new order, so a handler sees a
  // consistent grid.
  ColumnMoved(fromIndex, toIndex);
  if (widths)
    ColWidthsChanged();
  UpdateEdit();
}

void TCustomGridXo::MoveRow(Integer fromIndex, Integer toIndex) {
  if (fromIndex == toIndex)
    return;
  if (fromIndex < 0 || fromIndex >= FRowCount || toIndex < 0 || toIndex >= FRowCount)
    throw EInvalidGridOperationXo("Grid index out of range");
  const bool heights = !FRowHeights.empty();
  MoveExtent(FRowHeights, fromIndex, toIndex);
  // The same steps as in MoveColumn, on the vertical axis and without tab stops; a change to one
  // usually belongs in the other too.
  MoveAdjust(FCurrent.Y, fromIndex, toIndex);
  MoveAdjust(FAnchor.Y, fromIndex, toIndex);
  MoveAdjust(FInplaceRow, fromIndex, toIndex);
  if (HandleAllocated()) {
    TGridDrawInfoXo info;
    CalcDrawInfo(info);
    TRect r;
    BoxRect(TGridRect{0, std::min(fromIndex, toIndex), 0, std::max(fromIndex, toIndex)}, r, true);
    r.Left = 0;
    r.Right = info.Horz.FarLimit;
    if (!gridrect::IsEmpty(r))
      InvalidateRect(WindowHandle(), &r, false);
  }
  RowMoved(fromIndex, toIndex);
  if (heights)
    RowHeightsChanged();
  UpdateEdit();
}
