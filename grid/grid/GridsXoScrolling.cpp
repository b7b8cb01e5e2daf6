// The grid core's scrolling: the top-left cell and the pixel offsets of
// smooth axes, moving the window's pixels, bringing a cell into view, the
// scroll-bar messages and the scroll-bar ranges and positions.
//
// Cell scrolling keeps the window scroll bar in 0 .. 127 with the top-left
// cell scaled into it; smooth (pixel) scrolling uses the pixel extent of the
// scrollable cells as the range and the visible pixels as the page.
#include <algorithm>
#include <climits>

#include "grid/grid/DBGridXoSelection.h"
#include "grid/grid/GridsXo.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// Saturates instead of wrapping: a pixel sum beyond the 32-bit range becomes INT_MAX or INT_MIN,
// so its sign survives the narrowing.
Integer ClampToInteger(std::int64_t value) {
  return static_cast<Integer>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

// ---------------------------------------------------------------------------
// Extents of the smooth axes

void TCustomGridXo::UpdateHorzExtent() {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const Integer lineWidth = info.Horz.LineWidth;
  // Only the scrollable columns count, from FFixedCols up to FColCount; the fixed ones never
  // scroll and are left out of the page below as well.
  FHorzExtent = SumExtents(FColWidths, FDefaultColWidth, lineWidth, FFixedCols, FColCount);
  FHorzPage = std::max(0, info.Horz.CellsLimit - info.Horz.FixedEnd);
}

void TCustomGridXo::UpdateVertExtent() {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const Integer lineWidth = info.Vert.LineWidth;
  FVertExtent = SumExtents(FRowHeights, FDefaultRowHeight, lineWidth, FFixedRows, FRowCount);
  // The page is the room left for scrollable rows. It is zero, not negative, when the fixed rows
  // alone fill the client area.
  FVertPage = std::max(0, info.Vert.CellsLimit - info.Vert.FixedEnd);
}

Integer TCustomGridXo::GetHorzScrollStep() {
  // A twentieth of the page, but at least one pixel so that a step always asks for movement: a
  // page of 400 gives 20, a page of 15 gives 1 rather than 0.
  return std::max(1, FHorzPage / 20);
}

Integer TCustomGridXo::GetVertScrollStep() {
  return std::max(1, FVertPage / 20);
}

// Pixels scrolled out of view on one axis: the scrollable cells before the first visible one, plus
// the hidden part of that cell. With one fixed cell, cells of 64 plus a line of 1, first visible
// cell 3 and offset 10, this is 2 * 65 + 10 = 140.
std::int64_t TCustomGridXo::ScrollPosition(const TGridAxisDrawInfoXo& axis) const {
  return SumExtents(*axis.Extents, axis.DefaultExtent, axis.LineWidth, axis.FixedCount,
                    axis.FirstScrollCell) +
         axis.ScrollOffset;
}

std::int64_t TCustomGridXo::HorzScrollPosition() const {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  return ScrollPosition(info.Horz);
}

std::int64_t TCustomGridXo::MaxHorzScrollPosition() const {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfoXo& axis = info.Horz;
  const std::int64_t cells = SumExtents(*axis.Extents, axis.DefaultExtent, axis.LineWidth,
                                        axis.FixedCount, axis.CellCount);
  // At this position the end of the last cell meets the far edge of the view. Contents shorter
  // than the view give a negative difference, which becomes 0.
  return std::max<std::int64_t>(0, cells - (axis.CellsLimit - axis.FixedEnd));
}

// ---------------------------------------------------------------------------
// Moving the top-left cell

void TCustomGridXo::SetLeftCol(Integer value) {
  if (value != FTopLeft.X)
    MoveTopLeft(value, FTopLeft.Y);
}

void TCustomGridXo::SetTopRow(Integer value) {
  if (value != FTopLeft.Y)
    MoveTopLeft(FTopLeft.X, value);
}

void TCustomGridXo::MoveTopLeft(Integer aLeft, Integer aTop) {
  if (aLeft == FTopLeft.X && aTop == FTopLeft.Y)
    return;
  // Pending painting is done while the old position still holds, because the scroll that follows
  // moves the pixels already on the screen.
  Update();
  const TGridCoord oldTopLeft = FTopLeft;
  const TPoint oldOffsets{FLeftColOffset, FTopRowOffset};
  FTopLeft = TGridCoord{aLeft, aTop};
  // An axis that changes its cell starts at that cell's edge. The other axis keeps its offset, so
  // a vertical move does not shift a partly scrolled column.
  if (aLeft != oldTopLeft.X)
    FLeftColOffset = 0;
  if (aTop != oldTopLeft.Y)
    FTopRowOffset = 0;
  TopLeftMoved(oldTopLeft, oldOffsets);
}

// The pixels the contents moved on one axis; false (after repainting the
// whole grid) when the distance exceeds the scrollable area.
bool TCustomGridXo::ScrollAmount(const TGridAxisDrawInfoXo& axis, Integer oldPos, Integer oldOffset,
                                 Integer newPos, Integer newOffset, Integer& amount) {
  // Equal positions count as backward with an empty loop, so the amount is simply oldOffset -
  // newOffset. Moving from cell 2, offset 10 to cell 4, offset 5 with cells of 65 gives -(-10 +
  // 130 + 5) = -125; the way back gives 5 + 130 - 10 = 125.
  const bool forward = oldPos < newPos;
  const Integer limit = axis.CellsEnd - axis.FixedEnd;
  std::int64_t sum = forward ? -oldOffset : oldOffset;
  const Integer from = forward ? oldPos : newPos;
  const Integer to = forward ? newPos : oldPos;
  for (Integer i = from; i < to; ++i) {
    sum += axis.Extent(i) + axis.LineWidth;
    // Beyond this distance none of the old pixels stay in view, so moving them gains nothing.
    // Stopping here also keeps a long jump from walking every cell in between.
    if (sum > limit) {
      InvalidateGrid();
      return false;
    }
  }
  amount = static_cast<Integer>(forward ? -(sum + newOffset) : sum - newOffset);
  return true;
}

// Callers store the new cell and offsets in the fields first and pass the old values here; the
// pixel distance is the difference between the two.
void TCustomGridXo::TopLeftMoved(TGridCoord oldTopLeft, TPoint oldOffsets) {
  UpdateScrollPos();
  if (HandleAllocated()) {
    TGridDrawInfoXo info;
    CalcDrawInfo(info);
    Integer dx = 0;
    Integer dy = 0;
    // A false result means the grid has already been invalidated, so no pixels are moved then,
    // even if the other axis could have scrolled.
    if (ScrollAmount(info.Horz, oldTopLeft.X, oldOffsets.X, FTopLeft.X, FLeftColOffset, dx) &&
        ScrollAmount(info.Vert, oldTopLeft.Y, oldOffsets.Y, FTopLeft.Y, FTopRowOffset, dy) &&
        (dx != 0 || dy != 0))
      ScrollDataByInfo(dx, dy, info);
  }
  TopLeftChanged();
}

void TCustomGridXo::TopLeftChanged() {
  // The open editor has to follow its cell, whose rectangle depends on the new top-left cell and
  // offsets.
  if (FEditorMode && FInplaceEdit) {
    TRect r;
    CalcEditorRect(FCurrent.X, FCurrent.Y, r);
    FInplaceEdit->Move(r);
  }
  if (HandleAllocated()) {
    // The mouse can stay still while the cells move beneath it, so the hot cell is looked up again
    // at the same screen point.
    const TPoint p = ScreenToClient(MousePos());
    UpdateHotTrackInfo(p.X, p.Y);
  }
}

void TCustomGridXo::ScrollData(Integer dx, Integer dy) {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  ScrollDataByInfo(dx, dy, info);
}

void TCustomGridXo::ScrollDataByInfo(Integer dx, Integer dy, const TGridDrawInfoXo& drawInfo) {
  if (!HandleAllocated())
    return;
  // Without default cell drawing the uncovered area is also marked for erasing.
  const UINT flags = SW_INVALIDATE | (FDefaultCellDrawing ? 0 : SW_ERASE);
  const TGridAxisDrawInfoXo& h = drawInfo.Horz;
  const TGridAxisDrawInfoXo& v = drawInfo.Vert;
  // Right to left every band lies mirrored and moves the other way.
  const bool mirrored = IsRightToLeft();
  const Integer width = ClientWidth();
  // The band serves as both scroll and clip rectangle, so its pixels never spill into a
  // neighbouring band. Mirrored in a client width of 400, a band from 50 to 300 becomes 100 to 350
  // and a move of -20 becomes 20.
  auto scroll = [&](TRect r, Integer x, Integer y) {
    if (mirrored) {
      r = Rect(width - r.Right, r.Top, width - r.Left, r.Bottom);
      x = -x;
    }
    ScrollWindowEx(WindowHandle(), x, y, &r, &r, nullptr, nullptr, flags);
  };
  // A diagonal move needs separate bands: fixed rows follow only dx, fixed columns only dy, and
  // the scrollable cells both. The last two bands cover the strips between CellsLimit and
  // FarLimit. The corner where fixed rows and columns meet stays put.
  if (dx != 0 && dy != 0) {
    scroll(Rect(h.FixedEnd, v.NearMargin, h.CellsLimit, v.FixedEnd), dx, 0);
    scroll(Rect(h.NearMargin, v.FixedEnd, h.FixedEnd, v.CellsLimit), 0, dy);
    scroll(Rect(h.FixedEnd, v.FixedEnd, h.CellsLimit, v.CellsLimit), dx, dy);
    scroll(Rect(h.FixedEnd, v.CellsLimit, h.CellsLimit, v.FarLimit), dx, 0);
    scroll(Rect(h.CellsLimit, v.FixedEnd, h.FarLimit, v.CellsLimit), 0, dy);
  } else if (dy != 0) {
    scroll(Rect(h.NearMargin, v.FixedEnd, h.FarLimit, v.CellsLimit), 0, dy);
  } else if (dx != 0) {
    scroll(Rect(h.FixedEnd, v.NearMargin, h.CellsLimit, v.FarLimit), dx, 0);
  }
  // A row selection is repainted after the move rather than relying on its shifted pixels.
  if (FGridOptions.Contains(goRowSelect))
    InvalidateGridRect(Selection());
}

// ---------------------------------------------------------------------------
// Bringing a cell into view

void TCustomGridXo::ClampInView(TGridCoord coord, bool scrollHorz, bool scrollVert) {
  if (!HandleAllocated())
    return;
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfoXo& h = info.Horz;
  const TGridAxisDrawInfoXo& v = info.Vert;
  // In view means wholly visible: the top-left column does not qualify while an offset hides part
  // of it.
  const bool horzInView = coord.X >= h.FirstScrollCell && coord.X <= h.LastFullCell &&
                          !(coord.X == FTopLeft.X && FLeftColOffset > 0);
  const bool vertInView = coord.Y >= v.FirstScrollCell && coord.Y <= v.LastFullCell &&
                          !(coord.Y == FTopLeft.Y && FTopRowOffset > 0);
  if (horzInView && vertInView)
    return;
  const TGridCoord oldTopLeft = FTopLeft;
  const TPoint oldOffsets{FLeftColOffset, FTopRowOffset};
  // Both targets are worked out from the layout before the fields change, since clampAxis
  // overwrites the top-left cell and offset.
  const TGridCoord maxTopLeft = CalcMaxTopLeft(coord, info);
  const TGridCoord maxOffset = CalcMaxTopLeftOffset(coord, info);
  Update();
  // Handles one axis in three cases: a partly hidden top-left cell is uncovered, an earlier cell
  // becomes the top-left one, and a cell past the last full one pulls the view forward. A fixed
  // cell matches none of them and leaves the axis alone, as it is always before the scrollable
  // part.
  auto clampAxis = [&](Integer c, Integer& topLeft, Integer& offset, Integer fixedCount,
                       Integer lastFull, Integer maxTL, Integer maxOff, bool smooth) {
    if (c == topLeft && offset > 0) {
      offset = 0;
    } else if (c < topLeft && c >= fixedCount) {
      topLeft = c;
      offset = 0;
    } else if (c > lastFull) {
      topLeft = maxTL;
      offset = 0;
      // A smooth axis may start inside a cell: with maxTL 5 and maxOff 12 the view begins 12
      // pixels into cell 4 instead of at cell 5. This is skipped when maxTL is the first
      // scrollable cell, as the cell before it is fixed.
      if (smooth && maxTL > fixedCount && maxOff != 0) {
        topLeft = maxTL - 1;
        offset = maxOff;
      }
    }
  };
  if (scrollHorz)
    clampAxis(coord.X, FTopLeft.X, FLeftColOffset, FFixedCols, h.LastFullCell, maxTopLeft.X,
              maxOffset.X, IsSmoothHorzScroll());
  if (scrollVert)
    clampAxis(coord.Y, FTopLeft.Y, FTopRowOffset, FFixedRows, v.LastFullCell, maxTopLeft.Y,
              maxOffset.Y, IsSmoothVertScroll());
  // The axis that needed moving may have been excluded by the flags, or the cell may be a fixed
  // one; then there is nothing to report.
  if (oldTopLeft == FTopLeft && oldOffsets.X == FLeftColOffset && oldOffsets.Y == FTopRowOffset)
    return;
  TopLeftMoved(oldTopLeft, oldOffsets);
}

// ---------------------------------------------------------------------------
// Pixel scrolling

// Clamps an amount so that the view never moves before the first
// scrollable cell or beyond the end of the contents.
Integer TCustomGridXo::ClampPixelAmount(const TGridAxisDrawInfoXo& axis, Integer amount) const {
  const TIntegerArray& extents = *axis.Extents;
  // Zero is included on purpose, since a view already past the end is pulled back even without a
  // requested move. With CellsLimit 400 and the contents ending at 430, an amount of 50 would
  // leave the end at 380 and is cut to 30; if they end at 390, an amount of 5 turns into -10.
  if (amount >= 0) {
    const std::int64_t end = std::int64_t(axis.ScrollStart) - amount +
                             SumExtents(extents, axis.DefaultExtent, axis.LineWidth,
                                        axis.FirstScrollCell, axis.CellCount);
    if (end < axis.CellsLimit)
      amount = ClampToInteger(amount - (axis.CellsLimit - end));
  }
  // Tested again rather than as an else branch, because the step above can turn the amount
  // negative. The cells before the view are summed only when the move goes past the start of the
  // top-left cell. At position 140, an amount of -200 becomes -140.
  if (amount < 0 && axis.ScrollOffset + amount < 0) {
    const std::int64_t available =
        axis.ScrollOffset + SumExtents(extents, axis.DefaultExtent, axis.LineWidth, axis.FixedCount,
                                       axis.FirstScrollCell);
    if (-std::int64_t(amount) > available)
      amount = ClampToInteger(-available);
  }
  return amount;
}

// The amount must already have passed ClampPixelAmount. The backward branch starts at the cell
// before topLeft without checking, which would be a fixed cell if the view already stood at the
// first scrollable one.
void TCustomGridXo::ApplyPixelAmount(const TGridAxisDrawInfoXo& axis, Integer amount,
                                     Integer& topLeft, Integer& offset) const {
  if (amount > 0) {
    std::int64_t remaining = std::int64_t(offset) + amount;
    Integer cell = topLeft;
    const Integer step = axis.DefaultExtent + axis.LineWidth;
    // Without individual extents every cell has the same size, so a division replaces the walk and
    // a long scroll costs no more than a short one. With step 21, offset 5 and amount 110, the
    // remaining 115 pixels give 5 cells and a new offset of 10. The last cell is the furthest
    // top-left cell.
    if (axis.Extents->empty() && step > 0) {
      const std::int64_t cells =
          std::min<std::int64_t>(remaining / step, axis.CellCount - 1 - cell);
      cell += static_cast<Integer>(cells);
      remaining -= cells * step;
    } else {
      // A cell that would be hidden exactly to its end is stepped over too, so the next one starts
      // with offset 0.
      while (cell < axis.CellCount - 1 && axis.Extent(cell) + axis.LineWidth <= remaining) {
        remaining -= axis.Extent(cell) + axis.LineWidth;
        ++cell;
      }
    }
    topLeft = cell;
    offset = static_cast<Integer>(remaining);
  } else if (amount < 0) {
    Integer remaining = -amount;
    // The move fits into the hidden part of the top-left cell, so the cell itself stays.
    if (remaining <= offset) {
      offset -= remaining;
      return;
    }
    // First the hidden part is used up, then whole cells going back. From cell 4, offset 10 with
    // cells of 65, an amount of -100 leaves 90; cell 3 takes 65, and the last 25 put the view at
    // cell 2, offset 65 - 25 = 40.
    remaining -= offset;
    Integer cell = topLeft - 1;
    while (cell > axis.FixedCount && remaining > axis.Extent(cell) + axis.LineWidth) {
      remaining -= axis.Extent(cell) + axis.LineWidth;
      --cell;
    }
    topLeft = cell;
    offset = std::max(0, axis.Extent(cell) + axis.LineWidth - remaining);
  }
}

void TCustomGridXo::ScrollByPixels(Integer dx, Integer dy) {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  // An axis that scrolls by cells ignores pixel amounts. Both amounts are clamped against the same
  // layout before either axis moves.
  dx = IsSmoothHorzScroll() ? ClampPixelAmount(info.Horz, dx) : 0;
  dy = IsSmoothVertScroll() ? ClampPixelAmount(info.Vert, dy) : 0;
  if (dx == 0 && dy == 0)
    return;
  const TGridCoord oldTopLeft = FTopLeft;
  const TPoint oldOffsets{FLeftColOffset, FTopRowOffset};
  ApplyPixelAmount(info.Horz, dx, FTopLeft.X, FLeftColOffset);
  ApplyPixelAmount(info.Vert, dy, FTopLeft.Y, FTopRowOffset);
  TopLeftMoved(oldTopLeft, oldOffsets);
}

// ---------------------------------------------------------------------------
// Scroll-bar actions

Integer TCustomGridXo::CellRuleStep(bool horz, Word scrollCode, Integer pos, Integer direction,
                                    const TGridDrawInfoXo& drawInfo, Integer oldPos) {
  // Returns a wanted top-left cell that can lie outside the valid range; ModifyScrollBar passes
  // over hidden cells and clamps it.
  const TGridAxisDrawInfoXo& axis = horz ? drawInfo.Horz : drawInfo.Vert;
  const Integer minPos = axis.FixedCount;
  const Integer maxPos = MaxTopLeftAxis(axis, axis.CellCount - 1);
  switch (scrollCode) {
    case SB_LINEUP:
      return oldPos - direction;
    case SB_LINEDOWN:
      return oldPos + direction;
    // Paging on makes the last full cell the new first one: from 10 with last full cell 18 the
    // result is 18. Paging back goes to the earliest start given by MaxTopLeftAxis for the old
    // first cell. Either way the view moves at least one cell, even when a single cell is larger
    // than the page.
    case SB_PAGEUP:
    case SB_PAGEDOWN:
      // A right-to-left bar (direction -1) pages on from its left groove:
      // the page is the one the view moves towards.
      if ((scrollCode == SB_PAGEDOWN) == (direction > 0))
        return oldPos + std::max(1, axis.LastFullCell - oldPos);
      return oldPos - std::max(1, oldPos - MaxTopLeftAxis(axis, oldPos));
    case SB_THUMBTRACK:
      // Without thumb tracking the view stays put during the drag and moves only with the final
      // thumb position.
      if (!FGridOptions.Contains(goThumbTracking))
        return oldPos;
      [[fallthrough]];
    case SB_THUMBPOSITION: {
      // Maps the bar's 0 .. 127 back to a cell, the reverse of cellPos in UpdateScrollPos. With
      // cells 1 to 101, position 32 scales to 25, which is cell 26, or cell 76 on a mirrored bar.
      const Integer scaled = MulDiv(pos, maxPos - minPos, 127);
      return horz && IsRightToLeft() ? maxPos - scaled : minPos + scaled;
    }
    case SB_TOP:
      return minPos;
    case SB_BOTTOM:
      return maxPos;
    default:
      return oldPos;
  }
}

// Returns a distance relative to the current position, in contrast to CellRuleStep, which returns
// a target. ScrollByPixels limits it to the contents.
Integer TCustomGridXo::PixelRuleAmount(bool horz, Word scrollCode, Integer pos, Integer direction) {
  const Integer step = horz ? GetHorzScrollStep() : GetVertScrollStep();
  const Integer page = horz ? FHorzPage : FVertPage;
  const std::int64_t extent = horz ? FHorzExtent : FVertExtent;
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const std::int64_t position = ScrollPosition(horz ? info.Horz : info.Vert);
  switch (scrollCode) {
    case SB_LINEUP:
      return -step * direction;
    case SB_LINEDOWN:
      return step * direction;
    case SB_PAGEUP:
      return -page * direction;
    case SB_PAGEDOWN:
      return page * direction;
    case SB_THUMBTRACK:
      if (!FGridOptions.Contains(goThumbTracking))
        return 0;
      [[fallthrough]];
    // The thumb gives an absolute pixel position, so the current one is subtracted. With extent
    // 1000, page 400, thumb at 100 and the view at 250, the amount is -150; mirrored, the target
    // is 500 and the amount 250.
    case SB_THUMBPOSITION:
      // A right-to-left bar shows the mirrored position (UpdateScrollPos).
      return ClampToInteger(horz && IsRightToLeft() ? extent - page - pos - position
                                                    : pos - position);
    case SB_TOP:
      return ClampToInteger(-position);
    case SB_BOTTOM:
      // This is the full distance from the very start, so from any later position it overshoots;
      // ClampPixelAmount cuts the surplus and the view stops at the end.
      return ClampToInteger(extent - page);
    default:
      return 0;
  }
}

void TCustomGridXo::ModifyScrollBar(Integer scrollBar, Word scrollCode, Integer pos,
                                    bool useRightToLeft) {
  const bool horz = scrollBar == SB_HORZ;
  // Only the horizontal bar can reverse, and only if the caller asks for it.
  const Integer direction = horz && IsRightToLeft() && useRightToLeft ? -1 : 1;
  if (Visible() && CanFocus() && TabStop() && !ComponentState().Contains(csDesigning))
    SetFocus();
  if ((horz && (IsSmoothHorzScroll() || FColCount == 1)) || (!horz && IsSmoothVertScroll())) {
    const Integer amount = PixelRuleAmount(horz, scrollCode, pos, direction);
    ScrollByPixels(horz ? amount : 0, horz ? 0 : amount);
    return;
  }
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfoXo& axis = horz ? info.Horz : info.Vert;
  const Integer minPos = axis.FixedCount;
  const Integer maxPos = MaxTopLeftAxis(axis, axis.CellCount - 1);
  const Integer oldPos = horz ? FTopLeft.X : FTopLeft.Y;
  Integer newPos = CellRuleStep(horz, scrollCode, pos, direction, info, oldPos);
  // Hidden cells are passed over.
  Integer previous = oldPos;
  // An extent of zero or less marks a hidden cell, and the same action is repeated from there: a
  // line down from 4 with 5 and 6 hidden ends at 7. Thumb actions return the same cell every time,
  // so the comparison with previous is what ends the loop for them.
  while (newPos > minPos && newPos < maxPos && axis.Extent(newPos) <= 0 && newPos != previous) {
    previous = newPos;
    newPos = CellRuleStep(horz, scrollCode, pos, direction, info, previous);
  }
  // std::clamp requires its lower bound not to exceed the upper one, so the upper bound is raised
  // to minPos when maxPos falls below it.
  newPos = std::clamp(newPos, minPos, std::max(minPos, maxPos));
  if (newPos != oldPos)
    MoveTopLeft(horz ? newPos : FTopLeft.X, horz ? FTopLeft.Y : newPos);
}

// ---------------------------------------------------------------------------
// Scroll-bar positions and ranges

void TCustomGridXo::SetAxisScrollInfo(Integer bar, std::int64_t extent, Integer page,
                                      std::int64_t position) {
  TScrollInfo current;
  // The current values are read first so that the bar is set and redrawn only when something
  // differs.
  current.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  GetScrollInfo(WindowHandle(), bar, current);
  TScrollInfo info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // The range includes its maximum, hence the minus one. With extent 1000 and page 400 the range
  // is 0 .. 999 and the thumb stops at 999 - 400 + 1 = 600, the last valid scroll position. An
  // empty extent gives 0 instead of -1.
  info.nMax = std::max(0, ClampToInteger(extent - 1));
  info.nPage = static_cast<UINT>(std::max(0, page));
  info.nPos = ClampToInteger(position);
  if (current.nMin != info.nMin || current.nMax != info.nMax || current.nPage != info.nPage ||
      current.nPos != info.nPos)
    SetScrollInfo(WindowHandle(), bar, info, true);
}

void TCustomGridXo::UpdateScrollPos() {
  // UpdateScrollRange sets FScrollBars to ssNone while it works, so moves made in between return
  // here without touching the bars.
  if (!HandleAllocated() || FScrollBars == ssNone)
    return;
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  // The pages follow the client size, which changes without the extents;
  // a stale page would show a bar that the range just hid, and the resize
  // that follows would hide it again, for ever.
  FHorzPage = std::max(0, info.Horz.CellsLimit - info.Horz.FixedEnd);
  FVertPage = std::max(0, info.Vert.CellsLimit - info.Vert.FixedEnd);
  const TGridCoord maxTopLeft = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, info);
  // Scales a top-left cell to 0 .. 127: cell 26 between 1 and 101 gives 32. When every cell fits
  // there is no distance to divide by, and the position is 0.
  auto cellPos = [](Integer topLeft, Integer fixed, Integer maxPos) {
    return maxPos > fixed ? MulDiv(topLeft - fixed, 127, maxPos - fixed) : 0;
  };
  auto setPos = [&](Integer bar, Integer pos) {
    if (GetScrollPos(WindowHandle(), bar) != pos)
      SetScrollPos(WindowHandle(), bar, pos, true);
  };
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
    if (IsSmoothHorzScroll()) {
      std::int64_t position = ScrollPosition(info.Horz);
      // Right to left, the bar counts from the other end: extent 1000, page 400 and position 250
      // show as 350. PixelRuleAmount undoes this for thumb messages.
      if (IsRightToLeft())
        position = FHorzExtent - position - FHorzPage;
      SetAxisScrollInfo(SB_HORZ, FHorzExtent, FHorzPage, position);
    } else if (FColCount == 1) {
      setPos(SB_HORZ,
             IsRightToLeft() ? ColWidths(FFixedCols) - (ClientWidth() - info.Horz.FixedEnd) : 0);
    } else {
      const Integer pos = cellPos(FTopLeft.X, FFixedCols, maxTopLeft.X);
      setPos(SB_HORZ, IsRightToLeft() ? 127 - pos : pos);
    }
  }
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    if (IsSmoothVertScroll()) {
      SetAxisScrollInfo(SB_VERT, FVertExtent, FVertPage, ScrollPosition(info.Vert));
    } else {
      setPos(SB_VERT, cellPos(FTopLeft.Y, FFixedRows, maxTopLeft.Y));
    }
  }
}

// One bar's range for a tentative client size; topLeft receives a top-left
// cell pulled back when the contents no longer reach the far edge.
void TCustomGridXo::UpdateAxisRange(bool horz, Integer clientWidth, Integer clientHeight,
                                    TGridCoord& topLeft) {
  const Integer bar = horz ? SB_HORZ : SB_VERT;
  TGridDrawInfoXo info;
  // The layout uses the size passed in, not the window's current one, since showing or hiding a
  // bar changes the client area.
  CalcDrawInfoXY(info, clientWidth, clientHeight);
  const TGridAxisDrawInfoXo& axis = horz ? info.Horz : info.Vert;
  const Integer client = horz ? clientWidth : clientHeight;
  if (horz ? IsSmoothHorzScroll() : IsSmoothVertScroll()) {
    const std::int64_t extent = SumExtents(*axis.Extents, axis.DefaultExtent, axis.LineWidth,
                                           axis.FixedCount, axis.CellCount);
    // The same as the extent minus the visible pixels: extent 1000, fixed end 50 and client 450
    // give 600. It is negative when the contents fit with room to spare.
    const std::int64_t maxPosition = extent + axis.FixedEnd - client;
    const std::int64_t position = ScrollPosition(axis);
    if (position > maxPosition) {
      // Taking the smaller value stops the move at position 0 when maxPosition is negative.
      const Integer back = ClampToInteger(std::min<std::int64_t>(position - maxPosition, position));
      ScrollByPixels(horz ? -back : 0, horz ? 0 : -back);
    }
    const Integer page = std::max(0, client - axis.FixedEnd);
    // The layout is computed again because ScrollByPixels may have moved the top-left cell, which
    // would leave the position in info stale.
    TGridDrawInfoXo after;
    CalcDrawInfoXY(after, clientWidth, clientHeight);
    SetAxisScrollInfo(bar, extent, page, ScrollPosition(horz ? after.Horz : after.Vert));
  } else if (horz && FColCount == 1) {
    SetScrollRange(WindowHandle(), bar, 0, std::max(0, ColWidths(0) - client), true);
  } else {
    const TGridCoord maxTopLeft = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, info);
    const Integer maxPos = horz ? maxTopLeft.X : maxTopLeft.Y;
    Integer oldMin = 0;
    Integer oldMax = 0;
    GetScrollRange(WindowHandle(), bar, oldMin, oldMax);
    // The range is 0 .. 127 as soon as one cell can be scrolled away; otherwise it is 0 .. 0,
    // which hides the bar.
    const Integer newMax = axis.FixedCount < maxPos ? 127 : 0;
    if (oldMin != 0 || oldMax != newMax)
      SetScrollRange(WindowHandle(), bar, 0, newMax, true);
    Integer& current = horz ? topLeft.X : topLeft.Y;
    // After the window grows or cells go away, the old top-left cell would leave empty space at
    // the far edge, so it is pulled back to the last useful one.
    if (maxPos < current) {
      Update();
      if (horz)
        SetLeftCol(maxPos);
      else
        SetTopRow(maxPos);
      // Keeps the caller's copy in step with the field, as the same variable is passed to the
      // later passes.
      current = maxPos;
    }
  }
}

// Settles both ranges together, because each bar takes room from the other axis. Nothing happens
// while the grid is hidden, paint-locked or already inside this method.
void TCustomGridXo::UpdateScrollRange() {
  if (!HandleAllocated() || FScrollBars == ssNone || !Showing() || IsPaintLocked() ||
      FScrollRangeLock > 0)
    return;
  const TScrollStyle scrollBars = FScrollBars;
  const bool hasHorz = scrollBars == ssHorizontal || scrollBars == ssBoth;
  const bool hasVert = scrollBars == ssVertical || scrollBars == ssBoth;
  Integer minPos = 0;
  Integer maxPos = 0;
  Integer width = ClientWidth();
  Integer height = ClientHeight();
  // The thickness of a visible bar is added back, so the first pass starts from the client size
  // without bars. The horizontal bar costs height, the vertical one width.
  if (hasHorz && GetScrollRange(WindowHandle(), SB_HORZ, minPos, maxPos) && minPos != maxPos &&
      WindowHandle()->ScrollBarShown(SB_HORZ))
    height += GetSystemMetrics(SM_CYHSCROLL);
  if (hasVert && GetScrollRange(WindowHandle(), SB_VERT, minPos, maxPos) && minPos != maxPos &&
      WindowHandle()->ScrollBarShown(SB_VERT))
    width += GetSystemMetrics(SM_CXVSCROLL);
  const TGridCoord oldTopLeft = FTopLeft;
  TGridCoord topLeft = FTopLeft;
  // Changing a range can show or hide a bar and so resize the client area; the lock turns a nested
  // call into a no-op.
  ++FScrollRangeLock;
  FScrollBars = ssNone;
  TryFinally(
      [&] {
        if (hasHorz)
          UpdateAxisRange(true, width, height, topLeft);
        // Read again because the horizontal pass may just have shown or hidden its bar.
        height = ClientHeight();
        if (hasVert)
          UpdateAxisRange(false, width, height, topLeft);
        // If the vertical bar changed the width, the first horizontal result no longer fits and is
        // redone with the actual client size.
        if (hasHorz && ClientWidth() != width)
          UpdateAxisRange(true, ClientWidth(), ClientHeight(), topLeft);
      },
      [&] {
        // Restored even when a pass throws; otherwise the grid would be left without scroll bars
        // and with the lock held. UpdateScrollPos below needs the real value as well.
        FScrollBars = scrollBars;
        --FScrollRangeLock;
      });
  UpdateScrollPos();
  if (IsSmoothHorzScroll() && FTopLeft.Y == oldTopLeft.Y)
    return;
  if (!(FTopLeft == oldTopLeft))
    TopLeftMoved(oldTopLeft, TPoint{FLeftColOffset, FTopRowOffset});
}

// ---------------------------------------------------------------------------
// Mouse wheel

bool TCustomGridXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  // The inherited handling goes first, and the grid scrolls only if that declines. The result is
  // true in either case, so the wheel counts as handled even at the last row.
  if (!TCustomControl::DoMouseWheelDown(shift, mousePos))
    WheelScroll(true);
  return true;
}

bool TCustomGridXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!TCustomControl::DoMouseWheelUp(shift, mousePos))
    WheelScroll(false);
  return true;
}

void TCustomGridXo::WheelScroll(bool down) {
  // Smooth scrolling moves the view and leaves the current cell alone. Otherwise the wheel moves
  // the current row by one, stopping at the last row and at the first one below the fixed rows.
  if (IsSmoothVertScroll())
    ScrollByPixels(0, down ? GetVertScrollStep() : -GetVertScrollStep());
  else if (down && FCurrent.Y < FRowCount - 1)
    SetRow(FCurrent.Y + 1);
  else if (!down && FCurrent.Y > FFixedRows)
    SetRow(FCurrent.Y - 1);
}
