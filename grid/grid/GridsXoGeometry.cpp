// The grid core's geometry: the draw info of both axes, the mapping from a
// point to a cell, cell-range rectangles, repainting by cells and the
// margins around the cells. Nothing is cached: every use computes a fresh
// draw info.
#include <algorithm>

#include "grid/grid/GridsXo.h"
#include "platform/ui/WidgetBridge.h"

// ---------------------------------------------------------------------------
// Draw info

void TCustomGridXo::CalcAxis(TGridAxisDrawInfoXo& axis, bool horz, Integer clientExtent) const {
  // One kind of line is enough to reserve its width for all cells of the axis, fixed and
  // scrollable alike.
  const bool lines =
      horz ? FGridOptions.Contains(goFixedVertLine) || FGridOptions.Contains(goVertLine)
           : FGridOptions.Contains(goFixedHorzLine) || FGridOptions.Contains(goHorzLine);
  axis.LineWidth = lines ? FGridLineWidth : 0;
  // This points at the grid's own sizes, so a draw info must not outlive the grid or be used
  // across a change of its layout.
  axis.Extents = horz ? &FColWidths : &FRowHeights;
  axis.DefaultExtent = horz ? FDefaultColWidth : FDefaultRowHeight;
  axis.CellCount = horz ? FColCount : FRowCount;
  axis.ContraCount = horz ? FContraColCount : FContraRowCount;
  // Indexes run through fixed cells, scrollable cells from FixedCount, and contra cells from
  // CellCount to FullCount - 1.
  axis.FullCount = axis.CellCount + axis.ContraCount;
  axis.FixedCount = horz ? FFixedCols : FFixedRows;
  axis.FrozenCount = horz ? FFrozenColCount : FFrozenRowCount;
  axis.FirstScrollCell = horz ? FTopLeft.X : FTopLeft.Y;
  axis.ScrollOffset = horz ? FLeftColOffset : FTopRowOffset;
  const TGridOutBoundaryDataXo& margins = *FOutBoundaryData;
  axis.NearMargin = horz ? margins.LeftIndent() : margins.TopIndent();
  axis.FarMargin = horz ? margins.RightIndent() : margins.BottomIndent();
  axis.ClientExtent = clientExtent;

  // Contra cells, from the far edge.
  Integer contraStart = clientExtent;
  for (Integer i = axis.CellCount; i < axis.FullCount; ++i)
    contraStart -= axis.Extent(i) + axis.LineWidth;
  // One more line separates the contra cells from the rest, and ContraStart is the position of
  // that line. With an extent of 300, lines of 1 and two contra cells of 40, it is 300 - 82 - 1 =
  // 217, and the first contra cell starts at 218.
  if (axis.ContraCount > 0)
    contraStart -= axis.LineWidth;
  axis.ContraStart = contraStart;

  // Fixed and frozen cells.
  axis.FixedEnd = axis.NearMargin;
  for (Integer i = 0; i < axis.FixedCount; ++i)
    axis.FixedEnd += axis.Extent(i) + axis.LineWidth;
  // Frozen cells are the last ones of the fixed block, so their start is found by walking back
  // from its end. With 3 fixed and 1 frozen, only cell 2 is taken off; the lower bound of 0 covers
  // a frozen count above the fixed count.
  axis.FrozenStart = axis.FixedEnd;
  for (Integer i = axis.FixedCount - 1; i >= std::max(0, axis.FixedCount - axis.FrozenCount); --i)
    axis.FrozenStart -= axis.Extent(i) + axis.LineWidth;

  // Scrollable cells.
  axis.FarLimit = clientExtent - axis.FarMargin;
  axis.CellsLimit = axis.ContraStart;
  // A pixel offset pushes the first scrollable cell partly under the fixed ones: with FixedEnd 41
  // and an offset of 10 it starts at 31.
  axis.ScrollStart = axis.FixedEnd - axis.ScrollOffset;
  axis.CellsEnd = axis.ScrollStart;
  axis.LastFullEnd = axis.FixedEnd;
  // Preset to the first scrollable cell, so that this stays the answer when not even one cell
  // fits.
  axis.LastFullCell = axis.FirstScrollCell;
  for (Integer i = axis.FirstScrollCell; i < axis.CellCount; ++i) {
    axis.CellsEnd += axis.Extent(i) + axis.LineWidth;
    // A cell ending exactly on the limit still counts as full. From 41 with cells of 64, lines of
    // 1 and a limit of 200, the ends are 106, 171 and 236: two cells are full, LastFullEnd is 171
    // and CellsEnd is cut to 200.
    if (axis.CellsEnd > axis.CellsLimit) {
      axis.CellsEnd = axis.CellsLimit;
      break;
    }
    axis.LastFullCell = i;
    axis.LastFullEnd = axis.CellsEnd;
  }
  // Contra cells sit at the far edge, so with them the grid reaches the far limit even if the
  // scrollable cells end earlier.
  axis.VisibleEnd = axis.ContraCount > 0 ? axis.FarLimit : axis.CellsEnd;
}

void TCustomGridXo::CalcDrawInfoXY(TGridDrawInfoXo& drawInfo, Integer width, Integer height) const {
  CalcAxis(drawInfo.Horz, true, width);
  CalcAxis(drawInfo.Vert, false, height);
}

void TCustomGridXo::CalcDrawInfo(TGridDrawInfoXo& drawInfo) const {
  // Before the window exists there is no client area to ask for, so the control's outer size
  // stands in.
  if (HandleAllocated())
    CalcDrawInfoXY(drawInfo, ClientWidth(), ClientHeight());
  else
    CalcDrawInfoXY(drawInfo, Width(), Height());
}

// ---------------------------------------------------------------------------
// Point to cell

namespace {

// The first cell from `first` to `last` whose end (line included) lies
// beyond the position, the cells starting at `start`; -1 when none does.
Integer SearchCells(const TGridAxisDrawInfoXo& axis, Integer position, Integer first, Integer last,
                    Integer start) {
  // A line belongs to the cell before it: with cells of 20 and lines of 1 from 0, position 20 is
  // cell 0 and 21 is cell 1. An empty range gives -1.
  Integer x = start;
  for (Integer i = first; i <= last; ++i) {
    x += axis.Extent(i) + axis.LineWidth;
    if (x > position)
      return i;
  }
  return -1;
}

}  // namespace

Integer TGridAxisDrawInfoXo::CellAt(Integer position) const {
  // The scrollable cells are searched last because they can run under the fixed cells and past the
  // contra start; the tests before them decide who owns the pixel. Without contra cells, a
  // position beyond ContraStart searches an empty range and gives -1.
  if (position < NearMargin)
    return -1;
  if (position < FixedEnd)
    return SearchCells(*this, position, 0, FixedCount - 1, NearMargin);
  if (position > ContraStart)
    return SearchCells(*this, position, CellCount, FullCount - 1, ContraStart + LineWidth);
  return SearchCells(*this, position, FirstScrollCell, CellCount - 1, ScrollStart);
}

TGridCoord TCustomGridXo::CalcCoordFromPoint(Integer x, Integer y,
                                             const TGridDrawInfoXo& drawInfo) const {
  TGridCoord result;
  if (IsRightToLeft()) {
    // Mirrored; the left margin is not considered. The contra columns are,
    // so that a click on one never reaches a column hidden under it.
    const TGridAxisDrawInfoXo& h = drawInfo.Horz;
    // Distance from the right edge, so the same left-to-right layout can be searched: in a client
    // width of 300, x = 290 becomes 10.
    const Integer position = ClientWidth() - x;
    if (position < 0)
      result.X = -1;
    else if (position < h.FixedEnd)
      result.X = SearchCells(h, position, 0, h.FixedCount - 1, 0);
    else if (position > h.ContraStart)
      result.X =
          SearchCells(h, position, h.CellCount, h.FullCount - 1, h.ContraStart + h.LineWidth);
    else
      result.X = SearchCells(h, position, h.FirstScrollCell, h.CellCount - 1, h.ScrollStart);
  } else {
    result.X = drawInfo.Horz.CellAt(x);
  }
  result.Y = drawInfo.Vert.CellAt(y);
  return result;
}

TGridCoord TCustomGridXo::CellAtPos(Integer x, Integer y) const {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  TGridCoord result = CalcCoordFromPoint(x, y, info);
  // The axes are searched separately and one can miss alone. Callers get either a whole cell or -1
  // in both.
  if (result.X < 0 || result.Y < 0)
    result = TGridCoord{-1, -1};
  return result;
}

// ---------------------------------------------------------------------------
// Cells to pixels

// Where a cell starts; 0 when it would start beyond the far limit.
Integer TCustomGridXo::CellStartPx(const TGridAxisDrawInfoXo& axis, Integer cell) const {
  Integer x;
  Integer from;
  // Each block has its own origin, and the sizes are summed from there up to the cell. A
  // scrollable cell before FirstScrollCell gets ScrollStart, so BoxAxis moves a range's start past
  // such cells first.
  if (cell < axis.FixedCount) {
    x = axis.NearMargin;
    from = 0;
  } else if (cell < axis.CellCount) {
    x = axis.ScrollStart;
    from = axis.FirstScrollCell;
  } else {
    x = axis.ContraStart + axis.LineWidth;
    from = axis.CellCount;
  }
  for (Integer i = from; i < cell; ++i) {
    x += axis.Extent(i) + axis.LineWidth;
    if (x > axis.FarLimit)
      return 0;
  }
  return x > axis.FarLimit ? 0 : x;
}

bool TCustomGridXo::BoxAxis(const TGridAxisDrawInfoXo& axis, Integer start, Integer end,
                            Integer& startPx, Integer& endPx, bool includeLine) const {
  if (start > axis.FullCount + 1)
    start = axis.FullCount;
  // The range begins among cells scrolled away. With 1 fixed cell and the first scrollable at 5,
  // the range 2 to 3 has nothing to show, while 2 to 7 becomes 5 to 7.
  if (start >= axis.FixedCount && start < axis.FirstScrollCell) {
    if (end < axis.FirstScrollCell)
      return false;
    start = axis.FirstScrollCell;
  }
  // An end far out of view is pulled back to the cell after the last full one, which may be partly
  // visible, and one further back if that cell starts beyond the far limit. With cell 9 last of
  // 50, an end of 30 becomes 10 or 9. An end at or beyond CellCount is only held to the last
  // existing cell.
  if (end > axis.LastFullCell) {
    if (end < axis.CellCount) {
      end = std::min(axis.LastFullCell + 1, axis.CellCount - 1);
      if (end > start && CellStartPx(axis, end) == 0)
        --end;
    } else {
      end = std::min(end, axis.FullCount - 1);
    }
  }
  startPx = CellStartPx(axis, start);
  const Integer endStart = CellStartPx(axis, end);
  // A start of 0 means either beyond the limit or truly at pixel 0. For a single cell at 0 both
  // branches give the same end.
  endPx = endStart == 0 ? startPx + axis.Extent(start) : endStart + axis.Extent(end);
  // Contra cells may reach the far limit, but other cells must stop where the contra cells begin.
  if (end >= axis.CellCount)
    endPx = std::min(endPx, axis.FarLimit);
  else
    endPx = std::min(endPx, axis.CellsLimit);
  // Cuts off the part hidden under the fixed cells by the scroll offset. It comes after endPx,
  // which may be derived from the uncut start: a cell of 64 starting at 31 with FixedEnd 41 covers
  // 41 to 95, not 41 to 105.
  if (start >= axis.FixedCount && start < axis.CellCount && startPx < axis.FixedEnd)
    startPx = axis.FixedEnd;
  // Added after the limits are applied, so a repaint also covers the line behind the last cell.
  if (includeLine)
    endPx += axis.LineWidth;
  return true;
}

void TCustomGridXo::BoxRect(const TGridRect& gridRect, TRect& screenRect, bool includeLine) const {
  // Each early return below leaves this empty rectangle, which callers take as nothing to show.
  screenRect = TRect{};
  if (gridRect.Right < gridRect.Left || gridRect.Bottom < gridRect.Top)
    return;
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfoXo& h = info.Horz;
  const TGridAxisDrawInfoXo& v = info.Vert;
  // The cell after the last full one may be partly visible, so only a start beyond that is out of
  // view, unless the range reaches into the contra cells.
  if (gridRect.Left > h.LastFullCell + 1 && !(h.ContraCount > 0 && gridRect.Right >= h.CellCount))
    return;
  if (gridRect.Top > v.LastFullCell + 1 && !(v.ContraCount > 0 && gridRect.Bottom >= v.CellCount))
    return;
  TRect r;
  if (!BoxAxis(h, gridRect.Left, gridRect.Right, r.Left, r.Right, includeLine))
    return;
  if (!BoxAxis(v, gridRect.Top, gridRect.Bottom, r.Top, r.Bottom, includeLine))
    return;
  if (IsRightToLeft()) {
    const Integer width = ClientWidth();
    // Left and right swap when mirrored: in a width of 300, 41 to 105 becomes 195 to 259.
    r = Rect(width - r.Right, r.Top, width - r.Left, r.Bottom);
  }
  screenRect = r;
}

TRect TCustomGridXo::CellRect(Integer aCol, Integer aRow) const {
  TRect r;
  BoxRect(TGridRect{aCol, aRow, aCol, aRow}, r, false);
  return r;
}

void TCustomGridXo::CellRangeRect(Integer aLeft, Integer aTop, Integer aRight, Integer aBottom,
                                  TRect& rect) const {
  BoxRect(TGridRect{aLeft, aTop, aRight, aBottom}, rect, false);
}

TRect TCustomGridXo::CellBoxRect(Integer aLeft, Integer aTop, Integer aRight,
                                 Integer aBottom) const {
  TRect r;
  CellRangeRect(aLeft, aTop, aRight, aBottom, r);
  return r;
}

// ---------------------------------------------------------------------------
// The largest top-left cell

Integer TCustomGridXo::MaxTopLeftAxis(const TGridAxisDrawInfoXo& axis, Integer start) const {
  // Walks back from `start` to find the earliest first cell that still leaves `start` fully
  // visible. A fixed cell does not scroll and is returned as it is.
  if (start < axis.FixedCount)
    return start;
  // The last cell's own line may fall beyond the limit, hence the extra width. With FixedEnd 41, a
  // limit of 200, cells of 64 and start 9, the edge goes from 201 to 136 and 71; the next step
  // gives 6, which is under the fixed cells, so the result is 8.
  Integer edge = axis.CellsLimit + axis.LineWidth;
  Integer fitted = -1;
  Integer misfit = start;
  for (Integer i = start; i >= axis.FixedCount; --i) {
    const Integer extent = axis.Extent(i);
    // Cells without size take no room and are never chosen as the first cell.
    if (extent <= 0)
      continue;
    const Integer nearEdge = edge - extent - axis.LineWidth;
    if (nearEdge < axis.FixedEnd) {
      misfit = i;
      break;
    }
    edge = nearEdge;
    fitted = i;
  }
  if (fitted >= 0)
    return fitted;
  // Nothing fitted: a `start` too large for the area becomes the first cell itself, while one
  // without size gives way to the nearest sized cell before it.
  return axis.Extent(start) > 0 ? start : misfit;
}

// Gives how many pixels of the first cell must be hidden for `coord` to end exactly at the limit.
Integer TCustomGridXo::MaxTopLeftOffsetAxis(const TGridAxisDrawInfoXo& axis, Integer coord) const {
  if (coord < axis.FixedCount)
    return 0;
  Integer edge = axis.CellsLimit;
  for (Integer i = coord; i >= axis.FixedCount; --i) {
    const Integer extent = axis.Extent(i);
    if (extent <= 0)
      continue;
    edge -= extent + axis.LineWidth;
    // With FixedEnd 41, a limit of 200, cells of 64, lines of 1 and coord 9, the edge goes 135,
    // 70, 5, so cell 7 needs an offset of 36. If `coord` alone fills the area, 0 shows it from its
    // beginning.
    if (edge <= axis.FixedEnd)
      return i == coord ? 0 : axis.FixedEnd - edge;
  }
  return 0;
}

TGridCoord TCustomGridXo::CalcMaxTopLeft(TGridCoord coord, const TGridDrawInfoXo& drawInfo) const {
  return TGridCoord{MaxTopLeftAxis(drawInfo.Horz, coord.X), MaxTopLeftAxis(drawInfo.Vert, coord.Y)};
}

TGridCoord TCustomGridXo::CalcMaxTopLeftOffset(TGridCoord coord,
                                               const TGridDrawInfoXo& drawInfo) const {
  return TGridCoord{MaxTopLeftOffsetAxis(drawInfo.Horz, coord.X),
                    MaxTopLeftOffsetAxis(drawInfo.Vert, coord.Y)};
}

Integer TCustomGridXo::VisibleColCount() const {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  // Counts scrollable cells that fit whole. It is 1 even when the first one does not fit, because
  // LastFullCell starts there.
  return info.Horz.LastFullCell - FTopLeft.X + 1;
}

Integer TCustomGridXo::VisibleRowCount() const {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  return info.Vert.LastFullCell - FTopLeft.Y + 1;
}

Integer TCustomGridXo::GridWidth() const {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  return info.Horz.VisibleEnd;
}

Integer TCustomGridXo::GridHeight() const {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  return info.Vert.VisibleEnd;
}

// ---------------------------------------------------------------------------
// Repainting by cells

void TCustomGridXo::InvalidateGridRect(const TGridRect& rect) {
  if (!HandleAllocated())
    return;
  TRect r;
  BoxRect(rect, r, true);
  // An empty rectangle means the cells are out of view, so no repaint is requested.
  if (!gridrect::IsEmpty(r))
    InvalidateRect(WindowHandle(), &r, false);
}

void TCustomGridXo::InvalidateCell(Integer aCol, Integer aRow) {
  InvalidateGridRect(TGridRect{aCol, aRow, aCol, aRow});
}

void TCustomGridXo::InvalidateCol(Integer aCol) {
  if (!HandleAllocated())
    return;
  // The range deliberately ends past the last full row to take in a partly visible one; BoxAxis
  // trims the excess. Contra rows may lie far beyond that end and need a range of their own.
  InvalidateGridRect(TGridRect{aCol, 0, aCol, FTopLeft.Y + VisibleRowCount() + 1});
  if (FContraRowCount > 0)
    InvalidateGridRect(TGridRect{aCol, FRowCount, aCol, FullRowCount() - 1});
}

void TCustomGridXo::InvalidateRow(Integer aRow) {
  if (!HandleAllocated())
    return;
  // As for a column, the range runs past the last full cell, and contra columns are handled
  // separately.
  InvalidateGridRect(TGridRect{0, aRow, FTopLeft.X + VisibleColCount() + 1, aRow});
  if (FContraColCount > 0)
    InvalidateGridRect(TGridRect{FColCount, aRow, FullColCount() - 1, aRow});
}

void TCustomGridXo::InvalidateGrid() {
  Invalidate();
}

// ---------------------------------------------------------------------------
// Out-boundary bands

void TGridOutBoundaryDataXo::SetTopIndent(Integer value) {
  if (value == FTopIndent)
    return;
  FTopIndent = value;
  FGrid->InvalidateGrid();
}

// Sides are 0 top, 1 left, 2 bottom and 3 right. Each corner goes to one band, so neighbours do
// not overlap: with a top indent of 20 and a left one of 30, the top band starts at x = 30 if the
// left owns the corner; otherwise it starts at 0 and the left band at y = 20.
bool TGridOutBoundaryDataXo::SideRect(TRect& rect, Integer side) const {
  const Integer w = FGrid->ClientWidth();
  const Integer h = FGrid->ClientHeight();
  switch (side) {
    case 0:
      if (FTopIndent < 1)
        return false;
      rect = Rect(LeftOwnsTopCorner ? FLeftIndent : 0, 0, RightOwnsTopCorner ? w - FRightIndent : w,
                  FTopIndent);
      return true;
    case 1:
      if (FLeftIndent <= 0)
        return false;
      rect = Rect(0, LeftOwnsTopCorner ? 0 : FTopIndent, FLeftIndent,
                  LeftOwnsBottomCorner ? h : h - FBottomIndent);
      return true;
    case 2:
      if (FBottomIndent <= 0)
        return false;
      rect = Rect(LeftOwnsBottomCorner ? FLeftIndent : 0, h - FBottomIndent,
                  RightOwnsBottomCorner ? w - FRightIndent : w, h);
      return true;
    case 3:
      if (FRightIndent < 1)
        return false;
      rect = Rect(w - FRightIndent, RightOwnsTopCorner ? 0 : FTopIndent, w,
                  RightOwnsBottomCorner ? h : h - FBottomIndent);
      return true;
    default:
      return false;
  }
}

void TGridOutBoundaryDataXo::InvalidateSide(Integer side) const {
  TRect r;
  // SideRect fails for a band without width and for an unknown side, and then nothing is
  // repainted.
  if (FGrid->HandleAllocated() && SideRect(r, side))
    InvalidateRect(FGrid->WindowHandle(), &r, false);
}
