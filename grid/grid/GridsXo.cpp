// The grid core's model: counts, extents, options and the rules that change
// them.
#include "grid/grid/GridsXo.h"

#include <algorithm>
#include <climits>

#include "platform/runtime/ComponentStreams.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// The rule checks below report through this one exception type, which ChangeContraSize relies on
// when it catches a failed resize. Being noreturn, it lets the callers carry on after their check
// without an else branch.
[[noreturn]] void GridError(const char* message) {
  throw EInvalidGridOperationXo(message);
}

[[noreturn]] void IndexError() {
  GridError("Grid index out of range");
}

}  // namespace

// ---------------------------------------------------------------------------
// Extents arrays

void ModifyExtents(TIntegerArray& extents, Integer index, Integer amount, Integer defaultValue) {
  if (amount == 0)
    return;
  const Integer oldSize = extents.empty() ? 0 : extents[0];
  if (index < 0 || index > oldSize)
    IndexError();
  // The sum is made in 64 bits so that a huge amount reaches the checks below instead of
  // overflowing.
  const std::int64_t newSize = std::int64_t(oldSize) + amount;
  if (newSize < 0)
    GridError("Too many rows or columns deleted");
  if (newSize > MaxGridExtentsSize)
    GridError("Grid too large for operation");
  extents.resize(static_cast<std::size_t>(newSize) + 1);
  // When the tail is removed, index lies beyond the new end; without this limit the fill would
  // start past the end of the array. {3, 10, 20, 30} with index 3 and amount -1 gives from = 2, so
  // nothing is filled and {2, 10, 20} remains.
  const std::int64_t from = std::min<std::int64_t>(index, newSize);
  std::fill(extents.begin() + from + 1, extents.end(), defaultValue);
  extents[0] = static_cast<Integer>(newSize);
}

// Grows or shrinks at the tail only, so the surviving entries keep their values and just the added
// ones get the default. An empty array counts as size 0 and is created by the first growth.
void UpdateExtents(TIntegerArray& extents, Integer newSize, Integer defaultValue) {
  const Integer oldSize = extents.empty() ? 0 : extents[0];
  ModifyExtents(extents, oldSize, newSize - oldSize, defaultValue);
}

// Here toIndex is the final position of the entry, counted after its removal: moving 0 to 2 in {3,
// 10, 20, 30} gives {3, 20, 30, 10}. Indexes out of range are ignored rather than reported, and
// the count in slot 0 does not change.
void MoveExtent(TIntegerArray& extents, Integer fromIndex, Integer toIndex) {
  if (extents.empty())
    return;
  const Integer size = extents[0];
  if (fromIndex < 0 || fromIndex >= size || toIndex < 0 || toIndex >= size)
    return;
  const Integer value = extents[fromIndex + 1];
  extents.erase(extents.begin() + fromIndex + 1);
  extents.insert(extents.begin() + toIndex + 1, value);
}

// An empty array means that no line has an extent of its own. It equals only another empty one,
// even if the other array holds nothing but default values.
bool CompareExtents(const TIntegerArray& a, const TIntegerArray& b) {
  if (a.empty() || b.empty())
    return a.empty() && b.empty();
  return a == b;
}

bool gridrect::Intersect(TRect& result, const TRect& a, const TRect& b) {
  result = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom));
  // Rectangles that do not meet would leave inverted edges; callers get an all-zero rectangle
  // instead.
  if (IsEmpty(result)) {
    result = TRect{};
    return false;
  }
  return true;
}

// An empty rectangle is skipped rather than merged, as its coordinates would otherwise stretch the
// result towards a place that covers nothing.
TRect gridrect::Union(const TRect& a, const TRect& b) {
  if (IsEmpty(a))
    return b;
  if (IsEmpty(b))
    return a;
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}

// The two corners may come in any order, for example an anchor below or to the right of the
// current cell. Both corner cells belong to the result, so right and bottom are inclusive.
TGridRect GridRect(TGridCoord a, TGridCoord b) {
  return TGridRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// ---------------------------------------------------------------------------
// Construction

TCustomGridXo::TCustomGridXo(TComponent* owner) : TCustomControl(owner) {
  // No click events: the grid reports clicks itself, once the current
  // cell has moved.
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csNeedsBorderPaint});
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(Left(), Top(), FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
  InitPositions();
  FGridLineColors = CreateGridLineColors();
  FOutBoundaryData = std::make_unique<TGridOutBoundaryDataXo>(this);
  UpdateHorzExtent();
  UpdateVertExtent();
}

TCustomGridXo::~TCustomGridXo() {
  // The editor is one of the grid's components; it goes first so that it
  // never reaches a half-destroyed grid.
  delete FInplaceEdit;
  FInplaceEdit = nullptr;
}

// Puts the view and the current cell on the first cell that is not fixed and drops the scroll
// offsets. With row selection the anchor goes to the last column, so the selection spans the row:
// with one fixed column and row and five columns, the current cell is (1, 1) and the anchor (4,
// 1).
void TCustomGridXo::InitPositions() {
  FTopLeft = TGridCoord{FFixedCols, FFixedRows};
  FCurrent = FTopLeft;
  FAnchor = FCurrent;
  FLeftColOffset = 0;
  FTopRowOffset = 0;
  if (FGridOptions.Contains(goRowSelect))
    FAnchor.X = FColCount - 1;
}

void TCustomGridXo::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_TABSTOP;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    params.Style |= WS_HSCROLL;
  // Assigned, not added: this drops the redraw-on-resize class styles the base may have set, so a
  // resize does not by itself repaint the whole window. It has to follow the base call, which
  // fills the structure.
  params.WindowClass.style = CS_DBLCLKS;
  AddBorderStyle(params, FBorderStyle);
}

void TCustomGridXo::CreateWnd() {
  TCustomControl::CreateWnd();
  // The scroll bars belong to the window, so their range has to be set anew each time one is
  // created, including after RecreateWnd.
  UpdateScrollRange();
}

// ---------------------------------------------------------------------------
// Extents of the grid

std::int64_t TCustomGridXo::SumExtents(const TIntegerArray& extents, Integer defaultValue,
                                       Integer lineWidth, Integer from, Integer to) {
  if (to <= from)
    return 0;
  if (extents.empty())
    return std::int64_t(to - from) * (ShownExtent(defaultValue, lineWidth) + lineWidth);
  std::int64_t sum = 0;
  for (Integer i = from; i < to; ++i)
    sum += ShownExtent(ReadExtent(extents, i, defaultValue), lineWidth) + lineWidth;
  return sum;
}

void TCustomGridXo::SetColWidths(Integer index, Integer value) {
  SetLineExtent(index, value, false);
}

void TCustomGridXo::SetRowHeights(Integer index, Integer value) {
  SetLineExtent(index, value, true);
}

// One axis of SetColWidths and SetRowHeights. A smooth-scrolling axis keeps
// its total extent: adjusted for a scrollable line, recomputed for the others.
void TCustomGridXo::DefineProperties(TFiler* filer) {
  TCustomControl::DefineProperties(filer);
  if (!FSaveCellExtents)
    return;
  DefineExtentsProperty(filer, false);
  DefineExtentsProperty(filer, true);
}

void TCustomGridXo::DefineExtentsProperty(TFiler* filer, bool isRow) {
  const TIntegerArray& extents = isRow ? FRowHeights : FColWidths;
  bool hasData = !extents.empty();
  // In an inherited form the list is written only when it differs from the ancestor's; without an
  // ancestor, whenever individual extents exist.
  if (const auto* ancestor = dynamic_cast<const TCustomGridXo*>(filer->Ancestor()))
    hasData = !CompareExtents(isRow ? ancestor->FRowHeights : ancestor->FColWidths, extents);
  auto read = [this, isRow](TReader* reader) {
    reader->ReadListBegin();
    // Entries beyond the cells (a stream from a larger grid) are read past.
    for (Integer index = 0; !reader->EndOfList(); ++index) {
      const Integer value = static_cast<Integer>(reader->ReadInteger());
      // SetLineExtent raises an error for an index beyond the cells, which would abort the
      // loading; the surplus values still have to be read so that the list end is found.
      if (index < (isRow ? FullRowCount() : FullColCount()))
        SetLineExtent(index, value, isRow);
    }
    reader->ReadListEnd();
  };
  auto write = [this, isRow](TWriter* writer) {
    writer->WriteListBegin();
    // Contra lines are left out of the stream; only the normal cells are written.
    const Integer count = isRow ? FRowCount : FColCount;
    for (Integer index = 0; index < count; ++index)
      writer->WriteInteger(isRow ? RowHeights(index) : ColWidths(index));
    writer->WriteListEnd();
  };
  filer->DefineProperty(isRow ? "RowHeights" : "ColWidths", read, write, hasData);
}

// Sets one column width or row height. The first call creates the whole array from the default,
// contra lines included. An unchanged value ends here without a repaint or a notification.
void TCustomGridXo::SetLineExtent(Integer index, Integer value, bool isRow) {
  TIntegerArray& extents = isRow ? FRowHeights : FColWidths;
  const Integer fullCount = isRow ? FullRowCount() : FullColCount();
  if (extents.empty())
    UpdateExtents(extents, fullCount, isRow ? FDefaultRowHeight : FDefaultColWidth);
  if (index < 0 || index >= fullCount)
    IndexError();
  const Integer old = extents[index + 1];
  if (old == value)
    return;
  InvalidateGrid();
  extents[index + 1] = value;
  // The total covers the scrollable lines only, so a plain difference is enough for one of them:
  // widening a column from 64 to 100 adds 36. The recomputation handles fixed and contra lines and
  // negative extents.
  if (isRow ? IsSmoothVertScroll() : IsSmoothHorzScroll()) {
    const bool scrollable =
        index >= (isRow ? FFixedRows : FFixedCols) && index < (isRow ? FRowCount : FColCount);
    // A negative extent counts as far as the line width allows.
    if (scrollable && value >= 0 && old >= 0)
      (isRow ? FVertExtent : FHorzExtent) += value - old;
    else if (isRow)
      UpdateVertExtent();
    else
      UpdateHorzExtent();
  }
  // The notification comes last, since it sets the scroll range and the editor position from the
  // stored extent and the updated total.
  if (isRow)
    RowHeightsChanged();
  else
    ColWidthsChanged();
}

// The array is created on first use with 1 for every column, contra columns included, and from
// then on ChangeSizeStep, ChangeContraSize and ChangeAxisCountAt keep its length in step with the
// column count.
void TCustomGridXo::SetTabStops(Integer index, Integer value) {
  if (FTabStops.empty())
    UpdateExtents(FTabStops, FullColCount(), 1);
  if (index < 0 || index >= FullColCount())
    IndexError();
  FTabStops[index + 1] = value;
}

void TCustomGridXo::SetDefaultColWidth(Integer value) {
  if (value == FDefaultColWidth)
    return;
  // Dropping the array makes all columns follow the new default; widths set one by one are lost.
  // It must be gone before the total is recomputed, or the old widths would be summed again.
  FColWidths.clear();
  FDefaultColWidth = value;
  UpdateHorzExtent();
  ColWidthsChanged();
  InvalidateGrid();
}

// Unlike SetDefaultColWidth, this does not stop at an equal value: setting the same height again
// still discards the individual row heights.
void TCustomGridXo::SetDefaultRowHeight(Integer value) {
  FRowHeights.clear();
  FDefaultRowHeight = value;
  UpdateVertExtent();
  RowHeightsChanged();
  InvalidateGrid();
}

void TCustomGridXo::SetGridLineWidth(Integer value) {
  if (value == FGridLineWidth)
    return;
  FGridLineWidth = value;
  // Each line's extent includes its grid line, so both totals change with the width and must be
  // right before the scroll range is set from them.
  UpdateHorzExtent();
  UpdateVertExtent();
  UpdateScrollRange();
  InvalidateGrid();
}

void TCustomGridXo::ColWidthsChanged() {
  UpdateScrollRange();
  UpdateEdit();
}

void TCustomGridXo::RowHeightsChanged() {
  UpdateScrollRange();
  UpdateEdit();
}

// ---------------------------------------------------------------------------
// Counts

void TCustomGridXo::SetColCount(Integer value) {
  if (value == FColCount)
    return;
  if (value <= 0)
    value = 1;
  if (value == FColCount)
    return;
  // At least one column must remain unfixed. With three fixed columns and a new count of 2, one
  // stays fixed. SetFixedCols also moves the current cell and the view back to the start.
  if (FFixedCols >= value)
    SetFixedCols(value - 1);
  // Contra columns follow the normal ones, so the change is made at the border between them: going
  // from 5 to 7 inserts two at 5, going from 7 to 5 removes two at 5. Without contra columns the
  // arrays simply change at their tail.
  if (FContraColCount > 0)
    ChangeCountAt(std::min(FColCount, value), value - FColCount, false);
  else
    ChangeSize(value, FRowCount);
  if (FGridOptions.Contains(goRowSelect)) {
    // ChangeSizeStep may have collapsed the selection to the current cell, and the last column is
    // a different one now.
    FAnchor.X = FColCount - 1;
    InvalidateGrid();
  }
  UpdateHorzExtent();
  UpdateScrollRange();
}

// Follows the same steps as SetColCount on the other axis: a minimum of one row, fixed rows
// reduced first, and the change made in front of any contra rows.
void TCustomGridXo::SetRowCount(Integer value) {
  if (value == FRowCount)
    return;
  if (value <= 0)
    value = 1;
  if (value == FRowCount)
    return;
  if (FFixedRows >= value)
    SetFixedRows(value - 1);
  if (FContraRowCount > 0)
    ChangeCountAt(std::min(FRowCount, value), value - FRowCount, true);
  else
    ChangeSize(FColCount, value);
  UpdateVertExtent();
  UpdateScrollRange();
}

// Accepts 0 up to one less than the column count and raises an error otherwise. The current cell,
// the selection and the scroll position start over, since the old view could begin inside the
// cells that are now fixed.
void TCustomGridXo::SetFixedCols(Integer value) {
  if (value == FFixedCols)
    return;
  if (value < 0)
    IndexError();
  if (value >= FColCount)
    GridError("Fixed column count must be less than column count");
  FFixedCols = value;
  UpdateHorzExtent();
  UpdateScrollRange();
  InitPositions();
  InvalidateGrid();
}

void TCustomGridXo::SetFixedRows(Integer value) {
  if (value == FFixedRows)
    return;
  if (value < 0)
    IndexError();
  if (value >= FRowCount)
    GridError("Fixed row count must be less than row count");
  FFixedRows = value;
  UpdateVertExtent();
  UpdateScrollRange();
  InitPositions();
  InvalidateGrid();
}

void TCustomGridXo::SetFrozenColCount(Integer value) {
  FFrozenColCount = value;
  InvalidateGrid();
}

void TCustomGridXo::SetContraColCount(Integer value) {
  if (value == FContraColCount)
    return;
  if (value < 0)
    GridError("FContraColCount can not be negative.");
  ChangeContraSize(value, FContraRowCount);
  UpdateHorzExtent();
  UpdateScrollRange();
}

void TCustomGridXo::SetContraRowCount(Integer value) {
  if (value == FContraRowCount)
    return;
  if (value < 0)
    GridError("FContraRowCount can not be negative.");
  ChangeContraSize(FContraColCount, value);
  UpdateVertExtent();
  UpdateScrollRange();
}

// The counts are stored first because FullColCount and FullRowCount, which size the arrays,
// include them. A result that is too large raises before the array in question is resized, and
// each caller changes only one axis, so putting the old counts back matches the arrays again. The
// error does not reach the caller; the count just stays as it was.
void TCustomGridXo::ChangeContraSize(Integer newContraCols, Integer newContraRows) {
  const Integer oldCols = FContraColCount;
  const Integer oldRows = FContraRowCount;
  FContraColCount = newContraCols;
  FContraRowCount = newContraRows;
  try {
    if (!FColWidths.empty())
      UpdateExtents(FColWidths, FullColCount(), FDefaultColWidth);
    if (!FTabStops.empty())
      UpdateExtents(FTabStops, FullColCount(), 1);
    if (!FRowHeights.empty())
      UpdateExtents(FRowHeights, FullRowCount(), FDefaultRowHeight);
  } catch (const EInvalidGridOperationXo&) {
    FContraColCount = oldCols;
    FContraRowCount = oldRows;
  }
  InvalidateGrid();
  UpdateScrollRange();
}

// Resizing the arrays, clamping the current cell and repainting what may
// have changed; ChangeSize runs it again for the old counts when it fails.
void TCustomGridXo::ChangeSizeStep(Integer oldColCount, Integer oldRowCount,
                                   const TGridDrawInfoXo* oldInfo) {
  if (!FColWidths.empty())
    UpdateExtents(FColWidths, FullColCount(), FDefaultColWidth);
  if (!FTabStops.empty())
    UpdateExtents(FTabStops, FullColCount(), 1);
  if (!FRowHeights.empty())
    UpdateExtents(FRowHeights, FullRowCount(), FDefaultRowHeight);
  // The scroll bars are set from these totals: stale ones would show a bar
  // that the range hides again, through every resize that follows.
  UpdateHorzExtent();
  UpdateVertExtent();
  const TGridCoord clamped{std::min(FCurrent.X, FColCount - 1),
                           std::min(FCurrent.Y, FRowCount - 1)};
  // The current cell is moved only when it fell off the end: with the current column 6 and a new
  // count of 5 it goes to column 4.
  if (!(clamped == FCurrent))
    MoveCurrent(clamped.X, clamped.Y, true, true, true);
  // A selection over several cells shrinks to the current cell; under row selection SetColCount
  // widens it again afterwards.
  if (!(FAnchor == FCurrent))
    MoveAnchor(FCurrent, false);
  if (oldInfo == nullptr) {
    // No window: nothing to repaint.
  } else if (FLayoutChanging || FTopLeft.X != oldInfo->Horz.FirstScrollCell ||
             FTopLeft.Y != oldInfo->Vert.FirstScrollCell) {
    InvalidateGrid();
  } else {
    // Only from the first cell whose visibility may have changed.
    TGridDrawInfoXo info;
    CalcDrawInfo(info);
    // The smaller of the two last full cells is the first place where old and new view can differ:
    // 6 before and 4 now means repainting from column 4 to the right edge. The rows below get a
    // second strip in the same way.
    const Integer col = std::min(oldInfo->Horz.LastFullCell, info.Horz.LastFullCell);
    const Integer row = std::min(oldInfo->Vert.LastFullCell, info.Vert.LastFullCell);
    TRect r = Rect(CellStartPx(info.Horz, col), 0, ClientWidth(), ClientHeight());
    InvalidateRect(WindowHandle(), &r, false);
    r = Rect(0, CellStartPx(info.Vert, row), ClientWidth(), ClientHeight());
    InvalidateRect(WindowHandle(), &r, false);
  }
  UpdateScrollRange();
  SizeChanged(oldColCount, oldRowCount);
}

// Sets both counts at once, and either completes or restores the old counts and passes the
// exception on.
void TCustomGridXo::ChangeSize(Integer newColCount, Integer newRowCount) {
  TGridDrawInfoXo oldInfo;
  const bool hasWindow = HandleAllocated();
  // The layout must be taken before the counts change, as ChangeSizeStep compares it with the new
  // one to limit the repaint.
  if (hasWindow)
    CalcDrawInfo(oldInfo);
  const Integer oldColCount = FColCount;
  const Integer oldRowCount = FRowCount;
  const std::int64_t oldHorz = FHorzExtent;
  const std::int64_t oldVert = FVertExtent;
  FColCount = newColCount;
  FRowCount = newRowCount;
  if (FFixedCols >= FColCount)
    FFixedCols = FColCount - 1;
  if (FFixedRows >= FRowCount)
    FFixedRows = FRowCount - 1;
  try {
    ChangeSizeStep(oldColCount, oldRowCount, hasWindow ? &oldInfo : nullptr);
  } catch (...) {
    // The old counts have to be back before the second run, because the array sizes and the limits
    // for the current cell are taken from them.
    FHorzExtent = oldHorz;
    FVertExtent = oldVert;
    FColCount = oldColCount;
    FRowCount = oldRowCount;
    ChangeSizeStep(oldColCount, oldRowCount, hasWindow ? &oldInfo : nullptr);
    InvalidateGrid();
    throw;
  }
}

// One axis of ChangeCountAt: the count, the arrays and the current index.
void TCustomGridXo::ChangeAxisCountAt(Integer index, Integer delta, bool isRow) {
  Integer& count = isRow ? FRowCount : FColCount;
  const std::int64_t newCount = std::int64_t(count) + delta;
  // This refuses to delete past the end: with a count of 5 and index 3, removing two leaves 3 and
  // passes, removing three leaves 2 and raises.
  if (newCount < index)
    GridError("Too many rows or columns deleted");
  // Checked even when no array exists yet, so that one created later for all lines, contra ones
  // included, stays within the limit.
  if (newCount + (isRow ? FContraRowCount : FContraColCount) > MaxGridExtentsSize)
    GridError("Grid too large for operation");
  if (isRow) {
    if (!FRowHeights.empty())
      ModifyExtents(FRowHeights, index, delta, FDefaultRowHeight);
  } else {
    if (!FTabStops.empty())
      ModifyExtents(FTabStops, index, delta, 1);
    if (!FColWidths.empty())
      ModifyExtents(FColWidths, index, delta, FDefaultColWidth);
  }
  // Stored last, so an error above leaves the count unchanged.
  count = static_cast<Integer>(newCount);
}

// Shifts the visible picture along by the size of the inserted or removed lines. It runs after the
// count has changed and therefore takes the old one as a parameter.
void TCustomGridXo::ScrollCountChange(Integer index, Integer delta, bool isRow, Integer oldCount) {
  if (!HandleAllocated())
    return;
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfoXo& axis = isRow ? info.Vert : info.Horz;
  Integer first = index;
  // The longer of the two counts, so the area reaches the lines that were there before a deletion
  // as well as those there after an insertion.
  Integer last = std::max(oldCount, isRow ? FRowCount : FColCount) - 1;
  // When the change starts among lines scrolled out of view, the area ends just before the first
  // scrolled line shown.
  if (first >= axis.FixedCount && first < axis.FirstScrollCell)
    last = axis.FirstScrollCell - 1;
  TRect from;
  BoxRect(isRow ? TGridRect{0, first, FullColCount() - 1, last}
                : TGridRect{first, 0, last, FullRowCount() - 1},
          from, true);
  if (!gridrect::IsEmpty(from)) {
    // The distance is an estimate from the default extent, limited to the client size: 1000 rows
    // of 20 with a line of 1 would be 21000 pixels, but in a client area of 400 it becomes 400.
    // The product is made in 64 bits to avoid overflow.
    const Integer pixels = static_cast<Integer>(
        std::clamp<std::int64_t>(std::int64_t(delta) * (axis.DefaultExtent + axis.LineWidth),
                                 -axis.ClientExtent, axis.ClientExtent));
    ScrollWindowEx(WindowHandle(), isRow ? 0 : pixels, isRow ? pixels : 0, &from, &from, nullptr,
                   nullptr, SW_INVALIDATE);
    UpdateWindow(WindowHandle());
  }
  // The contra cells sit behind the normal ones: repaint everything.
  InvalidateGrid();
}

// Inserts or deletes lines in the middle of an axis and lets the current cell follow its content.
// The new index is worked out in a local variable, and FCurrent changes only through MoveCurrent,
// once counts, extents and totals are all up to date.
void TCustomGridXo::ChangeCountAt(Integer index, Integer delta, bool isRow) {
  if (delta == 0)
    return;
  const Integer oldColCount = FColCount;
  const Integer oldRowCount = FRowCount;
  Integer current = isRow ? FCurrent.Y : FCurrent.X;
  ChangeAxisCountAt(index, delta, isRow);
  // Lines before index keep their place. After deleting two rows at 3, current row 7 becomes 5,
  // while row 4, itself deleted, becomes 3.
  if (current >= index) {
    if (delta < 0 && current < index - delta)
      current = index;
    else
      current += delta;
  }
  // Needed when the tail was deleted: with five rows and rows 3 and 4 removed, the step above
  // gives 3, but the last row is now 2.
  current = std::clamp(current, 0, (isRow ? FRowCount : FColCount) - 1);
  if (isRow)
    UpdateVertExtent();
  else
    UpdateHorzExtent();
  ScrollCountChange(index, delta, isRow, isRow ? oldRowCount : oldColCount);
  SizeChanged(oldColCount, oldRowCount);
  TGridCoord newCurrent = FCurrent;
  (isRow ? newCurrent.Y : newCurrent.X) = current;
  if (!(newCurrent == FCurrent) || FCurrent.X >= FColCount || FCurrent.Y >= FRowCount)
    MoveCurrent(newCurrent.X, newCurrent.Y, true, true, true);
  // The selection keeps within the cells; the grid has been repainted.
  FAnchor.X = std::min(FAnchor.X, FColCount - 1);
  FAnchor.Y = std::min(FAnchor.Y, FRowCount - 1);
  UpdateScrollRange();
}

// The column is first moved to the end, so cutting the count by one removes exactly this column
// and the others keep their order. A single remaining column stays, as SetColCount turns 0 back
// into 1.
void TCustomGridXo::DeleteColumn(Integer aCol) {
  MoveColumn(aCol, FColCount - 1);
  SetColCount(FColCount - 1);
}

void TCustomGridXo::DeleteRow(Integer aRow) {
  // Painting is held back while the row travels to the end and is cut off, and is released even if
  // a step raises.
  LockPaint();
  TryFinally(
      [&] {
        // The current cell steps to the row above first, so that the row being moved away is no
        // longer the current one. Row 0 has no row above and is left as it is.
        if (aRow == FCurrent.Y && aRow > 0)
          SetRow(FCurrent.Y - 1);
        MoveRow(aRow, FRowCount - 1);
        SetRowCount(FRowCount - 1);
      },
      [&] { UnlockPaint(); });
}

// ---------------------------------------------------------------------------
// Options and looks

void TCustomGridXo::SetGridOptions(TGridOptions value) {
  // Row selection and a permanently shown editor exclude each other, and row selection wins. This
  // precedes the comparison, so asking for both on a grid that already selects rows changes
  // nothing.
  if (value.Contains(goRowSelect))
    value.Exclude(goAlwaysShowEditor);
  if (value == FGridOptions)
    return;
  FGridOptions = value;
  if (!FEditorMode) {
    if (FGridOptions.Contains(goAlwaysShowEditor))
      ShowEditor();
    else
      HideEditor();
  }
  if (FGridOptions.Contains(goRowSelect)) {
    MoveCurrent(FCurrent.X, FCurrent.Y, true, false, false);
    // Row selection switches on smooth horizontal scrolling in IsSmoothHorzScroll, which depends
    // on a correct total extent.
    UpdateHorzExtent();
    UpdateVertExtent();
  }
  UpdateScrollRange();
  InvalidateGrid();
}

// Takes the options as a bit mask; a Word supplies the low 16 bits and the rest of the set is
// cleared.
void TCustomGridXo::SetGridOptionsValue(Word value) {
  SetGridOptions(TGridOptions::FromBits(std::bitset<64>(value)));
}

void TCustomGridXo::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars)
    return;
  FScrollBars = value;
  // The scroll bar styles are applied in CreateParams, so an existing window has to be recreated;
  // without one the stored value is picked up at creation.
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomGridXo::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle)
    return;
  FBorderStyle = value;
  // As with the scroll bars, the border is a creation style, hence the new window.
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomGridXo::SetFixedColor(TColor value) {
  if (value == FFixedColor)
    return;
  FFixedColor = value;
  InvalidateGrid();
}

void TCustomGridXo::SetFlat(bool value) {
  if (value == FFlat)
    return;
  FFlat = value;
  // The line colour is renewed before FlatChanged, so that code run by it already sees the
  // matching colour.
  UpdateFlatLineColor();
  FlatChanged();
  InvalidateGrid();
}

void TCustomGridXo::UpdateFlatLineColor() {
  FFlatLineColor = FFlat ? clGray : clBlack;
}

std::unique_ptr<TGridLineColorsXo> TCustomGridXo::CreateGridLineColors() {
  return std::make_unique<TGridLineColorsXo>(this);
}

// Inside a form the form's active control decides, and it must be the grid itself. Without a form
// the Windows focus decides, and there a focused child window, such as an editor, counts as the
// grid too.
bool TCustomGridXo::IsActiveControl() const {
  if (TCustomForm* form = GetParentForm(this))
    return form->ActiveControl() == this;
  const HWND focus = GetFocus();
  return WindowHandle() && focus && (focus == WindowHandle() || IsChild(WindowHandle(), focus));
}

// ---------------------------------------------------------------------------
// The virtual operations whose base answer is a constant or a plain rule.

bool TCustomGridXo::BeginColumnDrag(Integer&, Integer&, TPoint) {
  // The base grid agrees to every drag step. The indexes come by reference, so an override can
  // redirect the drag as well as refuse it.
  return true;
}
bool TCustomGridXo::BeginRowDrag(Integer&, Integer&, TPoint) {
  return true;
}
bool TCustomGridXo::CheckColumnDrag(Integer&, Integer&, TPoint) {
  return true;
}
bool TCustomGridXo::CheckRowDrag(Integer&, Integer&, TPoint) {
  return true;
}
bool TCustomGridXo::EndColumnDrag(Integer& origin, Integer& destination, TPoint) {
  // Taking the column out shifts those to its right one place left, so a drop in front of a later
  // column needs a smaller final index: from 2 to 5 becomes 4, just before the former column 5.
  // With FMoveAfter the destination is kept.
  if (origin < destination && !FMoveAfter)
    --destination;
  return true;
}
bool TCustomGridXo::EndRowDrag(Integer&, Integer&, TPoint) {
  return true;
}
bool TCustomGridXo::CanGridAcceptKey(Word, TShiftState) {
  return true;
}
bool TCustomGridXo::CanHotTrackCell(Integer, Integer) {
  return false;
}
bool TCustomGridXo::SelectCell(Integer, Integer) {
  return true;
}
bool TCustomGridXo::CanCellDblClick(TGridCoord, TMouseButton, TShiftState, TPoint, TPoint) {
  return true;
}
// The answer decides whether SetLineExtent keeps FHorzExtent current, so whatever changes it has
// to recompute the total, as SetGridOptions does.
bool TCustomGridXo::IsSmoothHorzScroll() {
  return FGridOptions.Contains(goRowSelect);
}
bool TCustomGridXo::IsSmoothVertScroll() {
  return false;
}
void TCustomGridXo::CellMouseClick(TGridCoord cell, TMouseButton button, TShiftState shift,
                                   Integer x, Integer y) {
  // An assigned handler replaces the default action; it does not run in addition to it.
  if (OnCellMouseClick)
    OnCellMouseClick(this, cell, button, shift, x, y);
  else
    DefaultCellMouseClick(cell, button, shift, x, y);
}
