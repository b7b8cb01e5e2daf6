/*
 * Implements a scrollable cell grid with fixed leading columns and rows, and a variant that stores
 * text and an object pointer per cell. Layout comes from two vectors of column widths and row
 * heights, with FTopLeft naming the first non-fixed cell on show. When input moves the current
 * cell, the change goes through MoveCurrent, which updates FCurrent and FAnchor, scrolls and
 * invalidates; Paint then redraws from that state. Size changes must be followed by clamping
 * FTopLeft and refreshing the scroll bars, because both depend on how many cells fit the client
 * area.
 */
#include "platform/ui/Grids.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"

namespace {

// CellRect returns an empty rectangle for a cell that is not on show, so this test doubles as a
// visibility check. A column of zero width counts as empty too.
bool IsEmptyRect(const TRect& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

// Being noreturn, it lets the range checks fall straight through to the indexing code without an
// else.
[[noreturn]] void GridIndexError() {
  throw EInvalidOperation("Grid index out of range");
}

}  // namespace

TCustomGrid::TCustomGrid(TComponent* owner)
    : TCustomControl(owner), FColWidths(5, 64), FRowHeights(5, 24) {
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetBounds(Left(), Top(), 320, 120);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
}

// --- size --------------------------------------------------------------------------

void TCustomGrid::SetColCount(Integer value) {
  // A grid never has fewer than one column, so ColCount() - 1 is a valid index everywhere below.
  value = std::max(1, value);
  if (value == ColCount())
    return;
  // At least one column stays scrollable: shrinking to 3 columns with 4 fixed leaves 2 fixed. The
  // std::clamp calls also need FFixedCols <= ColCount() - 1.
  if (FFixedCols >= value)
    FFixedCols = value - 1;
  FColWidths.resize(value, FDefaultColWidth);
  // Must follow the resize, since the TStringGrid override compares its stored cells with the new
  // counts.
  SizeChanged();
  MoveCurrent({std::min(FCurrent.X, value - 1), FCurrent.Y}, false);
  FAnchor.X = std::min(FAnchor.X, value - 1);
  ClampTopLeft();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetRowCount(Integer value) {
  value = std::max(1, value);
  if (value == RowCount())
    return;
  if (FFixedRows >= value)
    FFixedRows = value - 1;
  FRowHeights.resize(value, FDefaultRowHeight);
  SizeChanged();
  // The bounds are in order because FFixedRows was cut to value - 1 at most above. The cell is
  // clamped without asking SelectCell, so a handler cannot hold on to a row that no longer exists.
  FCurrent.Y = std::clamp(FCurrent.Y, FFixedRows, value - 1);
  FAnchor.Y = std::clamp(FAnchor.Y, FFixedRows, value - 1);
  ClampTopLeft();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedCols(Integer value) {
  if (value < 0)
    GridIndexError();
  if (value >= ColCount())
    throw EInvalidOperation("Fixed column count must be less than column count");
  FFixedCols = value;
  // The current cell, the anchor and the scroll position all restart at the first non-fixed
  // column, so none is left inside the fixed area. SelectCell is not consulted.
  FCurrent.X = FAnchor.X = FTopLeft.X = value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedRows(Integer value) {
  if (value < 0)
    GridIndexError();
  if (value >= RowCount())
    throw EInvalidOperation("Fixed row count must be less than row count");
  FFixedRows = value;
  FCurrent.Y = FAnchor.Y = FTopLeft.Y = value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultColWidth(Integer value) {
  FDefaultColWidth = value;
  // Overwrites widths set one by one through SetColWidths; columns added later start at the new
  // default.
  std::fill(FColWidths.begin(), FColWidths.end(), value);
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(Integer value) {
  FDefaultRowHeight = value;
  std::fill(FRowHeights.begin(), FRowHeights.end(), value);
  UpdateScrollBars();
  Invalidate();
}

Integer TCustomGrid::ColWidths(Integer index) const {
  if (index < 0 || index >= ColCount())
    GridIndexError();
  return FColWidths[index];
}

void TCustomGrid::SetColWidths(Integer index, Integer value) {
  if (index < 0 || index >= ColCount())
    GridIndexError();
  FColWidths[index] = value;
  UpdateScrollBars();
  Invalidate();
}

Integer TCustomGrid::RowHeights(Integer index) const {
  if (index < 0 || index >= RowCount())
    GridIndexError();
  return FRowHeights[index];
}

void TCustomGrid::SetRowHeights(Integer index, Integer value) {
  if (index < 0 || index >= RowCount())
    GridIndexError();
  FRowHeights[index] = value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(Integer value) {
  FGridLineWidth = std::max(0, value);
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions value) {
  FOptions = value;
  // Row select keeps the anchor in the last column. Taking the current row as well collapses a
  // selection of several rows to one.
  if (FOptions.Contains(goRowSelect))
    FAnchor = {ColCount() - 1, FCurrent.Y};
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
  if (FScrollBars == value)
    return;
  FScrollBars = value;
  // The scroll bar styles are applied in CreateParams, so the window has to be built again to pick
  // them up.
  RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  RecreateWnd();
}

void TCustomGrid::SetFixedColor(TColor value) {
  FFixedColor = value;
  Invalidate();
}

// --- geometry ------------------------------------------------------------------------

Integer TCustomGrid::FixedWidth() const {
  Integer w = 0;
  for (Integer c = 0; c < FFixedCols; ++c)
    w += FColWidths[c] + FGridLineWidth;
  return w;
}

Integer TCustomGrid::FixedHeight() const {
  Integer h = 0;
  for (Integer r = 0; r < FFixedRows; ++r)
    h += FRowHeights[r] + FGridLineWidth;
  return h;
}

Integer TCustomGrid::VisibleRowCount() const {
  Integer y = FixedHeight(), count = 0;
  for (Integer r = FTopLeft.Y; r < RowCount(); ++r) {
    y += FRowHeights[r] + FGridLineWidth;
    // The line below the last row may fall outside the client area, hence the extra line width.
    // With no fixed rows, rows of 24, a line of 1 and a client height of 99, y runs 25, 50, 75,
    // 100 and then 125, which gives 4 rows. A partly visible row is not counted.
    if (y > ClientHeight() + FGridLineWidth)
      break;
    ++count;
  }
  return count;
}

Integer TCustomGrid::VisibleColCount() const {
  Integer x = FixedWidth(), count = 0;
  for (Integer c = FTopLeft.X; c < ColCount(); ++c) {
    x += FColWidths[c] + FGridLineWidth;
    if (x > ClientWidth() + FGridLineWidth)
      break;
    ++count;
  }
  return count;
}

// Finds the furthest useful scroll position by walking up from the last row while the row above
// still fits whole. With 10 rows of 24, a line of 1, no fixed rows and a client height of 99, it
// stops at row 6, so rows 6 to 9 fill the view. If not even two rows fit, the last row itself is
// returned and can still be reached.
Integer TCustomGrid::MaxTopRow() const {
  Integer y = ClientHeight() - FixedHeight();
  Integer row = RowCount() - 1;
  while (row > FFixedRows && y - (FRowHeights[row] + FGridLineWidth) - FRowHeights[row - 1] >= 0) {
    y -= FRowHeights[row] + FGridLineWidth;
    --row;
  }
  return std::max(FFixedRows, row);
}

Integer TCustomGrid::MaxLeftCol() const {
  Integer x = ClientWidth() - FixedWidth();
  Integer col = ColCount() - 1;
  while (col > FFixedCols && x - (FColWidths[col] + FGridLineWidth) - FColWidths[col - 1] >= 0) {
    x -= FColWidths[col] + FGridLineWidth;
    --col;
  }
  return std::max(FFixedCols, col);
}

// The result excludes the grid lines and is not clipped, so a cell cut off by the client edge
// keeps its full size. An index out of range, a cell scrolled out of view or one starting beyond
// the client area gives an empty rectangle.
TRect TCustomGrid::CellRect(Integer aCol, Integer aRow) const {
  if (aCol < 0 || aRow < 0 || aCol >= ColCount() || aRow >= RowCount())
    return TRect{};
  // Computes the offset of one cell along one axis, and returns false for a cell scrolled away
  // behind the fixed area. With 1 fixed column, first column 3, widths of 64 and a line of 1,
  // column 4 starts at 65 + 65 = 130.
  auto start = [&](Integer index, Integer fixed, Integer first, const std::vector<Integer>& sizes,
                   Integer& pos) {
    pos = 0;
    if (index < fixed) {
      for (Integer i = 0; i < index; ++i)
        pos += sizes[i] + FGridLineWidth;
      return true;
    }
    if (index < first)
      return false;
    for (Integer i = 0; i < fixed; ++i)
      pos += sizes[i] + FGridLineWidth;
    for (Integer i = first; i < index; ++i)
      pos += sizes[i] + FGridLineWidth;
    return true;
  };
  Integer x = 0, y = 0;
  if (!start(aCol, FFixedCols, FTopLeft.X, FColWidths, x) ||
      !start(aRow, FFixedRows, FTopLeft.Y, FRowHeights, y))
    return TRect{};
  if (x >= ClientWidth() || y >= ClientHeight())
    return TRect{};
  return Rect(x, y, x + FColWidths[aCol], y + FRowHeights[aRow]);
}

// Inverse of CellRect, except that a point on a grid line belongs to the cell before it. A miss on
// either axis makes both coordinates -1.
TGridCoord TCustomGrid::MouseCoord(Integer x, Integer y) const {
  auto find = [&](Integer pos, Integer fixed, Integer first, const std::vector<Integer>& sizes) {
    Integer edge = 0;
    const auto count = static_cast<Integer>(sizes.size());
    for (Integer i = 0; i < count; ++i) {
      // Jumps from the last fixed cell to the first scrolled one, skipping those hidden between.
      // With 1 fixed column, first column 3, widths of 64 and a line of 1, x = 100 passes edge 65,
      // then meets edge 130 and yields column 3.
      if (i == fixed)
        i = first;
      if (i >= count)
        break;
      edge += sizes[i] + FGridLineWidth;
      if (pos < edge)
        return i;
    }
    return -1;
  };
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight())
    return {-1, -1};
  const Integer col = find(x, FFixedCols, FTopLeft.X, FColWidths);
  const Integer row = find(y, FFixedRows, FTopLeft.Y, FRowHeights);
  if (col < 0 || row < 0)
    return {-1, -1};
  return {col, row};
}

void TCustomGrid::MouseToCell(Integer x, Integer y, Integer& aCol, Integer& aRow) const {
  const TGridCoord c = MouseCoord(x, y);
  aCol = c.X;
  aRow = c.Y;
}

// --- current cell and scrolling ------------------------------------------------------------

TGridRect TCustomGrid::Selection() const {
  TGridRect r{std::min(FCurrent.X, FAnchor.X), std::min(FCurrent.Y, FAnchor.Y),
              std::max(FCurrent.X, FAnchor.X), std::max(FCurrent.Y, FAnchor.Y)};
  if (FOptions.Contains(goRowSelect)) {
    r.Left = FFixedCols;
    r.Right = ColCount() - 1;
  }
  return r;
}

void TCustomGrid::SetSelection(const TGridRect& value) {
  // The anchor takes the bottom right corner and the current cell the top left. Without
  // goRangeSelect, MoveCurrent resets the anchor and only the top left cell stays selected.
  FAnchor = {value.Right, value.Bottom};
  MoveCurrent({value.Left, value.Top}, false);
}

// The move is allowed unless the OnSelectCell handler clears the flag. Callers ask before
// MoveCurrent, which does not ask itself.
bool TCustomGrid::SelectCell(Integer aCol, Integer aRow) {
  bool can = true;
  if (OnSelectCell)
    OnSelectCell(this, aCol, aRow, can);
  return can;
}

void TCustomGrid::FocusCell(Integer aCol, Integer aRow, bool moveAnchor) {
  // Fixed cells can never become current, so they raise the same error as indexes outside the
  // grid.
  if (aCol < FFixedCols || aRow < FFixedRows || aCol >= ColCount() || aRow >= RowCount())
    GridIndexError();
  if (!SelectCell(aCol, aRow))
    return;
  MoveCurrent({aCol, aRow}, moveAnchor);
}

void TCustomGrid::MoveCurrent(TGridCoord cell, bool moveAnchor) {
  cell.X = std::clamp(cell.X, FFixedCols, ColCount() - 1);
  cell.Y = std::clamp(cell.Y, FFixedRows, RowCount() - 1);
  FCurrent = cell;
  // The anchor stays behind only when the caller wants to extend the selection and goRangeSelect
  // permits it; otherwise the selection shrinks to the new cell.
  if (moveAnchor || !FOptions.Contains(goRangeSelect))
    FAnchor = cell;
  if (FOptions.Contains(goRowSelect))
    FAnchor.X = ColCount() - 1;
  ScrollToCurrent();
  Invalidate();
}

void TCustomGrid::ScrollToCurrent() {
  const TGridCoord old = FTopLeft;
  if (FCurrent.Y < FTopLeft.Y)
    FTopLeft.Y = FCurrent.Y;
  // Advances one row at a time because row heights can differ, so the visible count has to be
  // worked out again for each candidate top row. The minimum of 1 lets a row taller than the view
  // end up as the top row. With 4 equal rows visible and row 9 current, scrolling from 0 stops at
  // 6.
  while (FTopLeft.Y < FCurrent.Y &&
         FCurrent.Y >= FTopLeft.Y + std::max<Integer>(1, VisibleRowCount()))
    ++FTopLeft.Y;
  // With row select the whole row is current, so moving between rows leaves the horizontal
  // position alone.
  if (!FOptions.Contains(goRowSelect)) {
    if (FCurrent.X < FTopLeft.X)
      FTopLeft.X = FCurrent.X;
    while (FTopLeft.X < FCurrent.X &&
           FCurrent.X >= FTopLeft.X + std::max<Integer>(1, VisibleColCount()))
      ++FTopLeft.X;
  }
  ClampTopLeft();
  UpdateScrollBars();
  // The event is raised after clamping and only for a real change, so handlers see the final
  // position.
  if (!(old == FTopLeft))
    TopLeftChanged();
}

// Holds the scroll position between the first non-fixed cell and the last position that still
// fills the view. The upper bound is never below the lower one, as std::clamp requires.
void TCustomGrid::ClampTopLeft() {
  FTopLeft.X = std::clamp(FTopLeft.X, FFixedCols, std::max(FFixedCols, MaxLeftCol()));
  FTopLeft.Y = std::clamp(FTopLeft.Y, FFixedRows, std::max(FFixedRows, MaxTopRow()));
}

// Accepts any value and clamps it, which lets scroll code pass positions past either end. Nothing
// is redrawn or reported if the clamped row is unchanged.
void TCustomGrid::SetTopRow(Integer value) {
  const Integer old = FTopLeft.Y;
  FTopLeft.Y = value;
  ClampTopLeft();
  if (FTopLeft.Y != old) {
    UpdateScrollBars();
    Invalidate();
    TopLeftChanged();
  }
}

void TCustomGrid::SetLeftCol(Integer value) {
  const Integer old = FTopLeft.X;
  FTopLeft.X = value;
  ClampTopLeft();
  if (FTopLeft.X != old) {
    UpdateScrollBars();
    Invalidate();
    TopLeftChanged();
  }
}

void TCustomGrid::TopLeftChanged() {
  if (OnTopLeftChanged)
    OnTopLeftChanged(this);
}

void TCustomGrid::UpdateScrollBars() {
  // Setters may run before the window exists; CreateWnd calls this again once there is a handle.
  if (!HandleAllocated())
    return;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    SetScrollBarState(WindowHandle(), SB_VERT, FFixedRows, RowCount() - 1,
                      std::max(1, VisibleRowCount()), FTopLeft.Y);
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    SetScrollBarState(WindowHandle(), SB_HORZ, FFixedCols, ColCount() - 1,
                      std::max(1, VisibleColCount()), FTopLeft.X);
}

void TCustomGrid::InvalidateCell(Integer aCol, Integer aRow) {
  const TRect r = CellRect(aCol, aRow);
  if (HandleAllocated() && !IsEmptyRect(r))
    InvalidateRect(WindowHandle(), &r, false);
}

// Cells scrolled out of view yield empty rectangles and drop out in InvalidateCell.
void TCustomGrid::InvalidateRow(Integer aRow) {
  for (Integer c = 0; c < ColCount(); ++c)
    InvalidateCell(c, aRow);
}

// --- window ---------------------------------------------------------------------------------

void TCustomGrid::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    params.Style |= WS_HSCROLL;
  AddBorderStyle(params, FBorderStyle);
  // Windows sends WM_LBUTTONDBLCLK only to window classes with this style.
  params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBars();
}

void TCustomGrid::Resize() {
  TCustomControl::Resize();
  // A larger client area lowers the furthest scroll position, so the old top left cell may now lie
  // too far along.
  ClampTopLeft();
  UpdateScrollBars();
}

// The wheel moves the current cell rather than just the view, so OnSelectCell can refuse the step.
// The result is true even on the last row or after a refusal.
bool TCustomGrid::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  if (!TCustomControl::DoMouseWheelDown(shift, mousePos) && FCurrent.Y < RowCount() - 1)
    FocusCell(FCurrent.X, FCurrent.Y + 1);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!TCustomControl::DoMouseWheelUp(shift, mousePos) && FCurrent.Y > FFixedRows)
    FocusCell(FCurrent.X, FCurrent.Y - 1);
  return true;
}

// --- painting ---------------------------------------------------------------------------------

void TCustomGrid::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  FillSolidRect(canvas, client, Color());
  const TGridRect sel = Selection();
  const bool focused = Focused();
  for (Integer r = 0; r < RowCount(); ++r) {
    // Rows between the fixed ones and the top row are scrolled out of sight.
    if (r >= FFixedRows && r < FTopLeft.Y)
      continue;
    for (Integer c = 0; c < ColCount(); ++c) {
      if (c >= FFixedCols && c < FTopLeft.X)
        continue;
      const TRect rect = CellRect(c, r);
      if (IsEmptyRect(rect))
        continue;
      TGridDrawState state;
      const bool fixed = c < FFixedCols || r < FFixedRows;
      if (fixed) {
        state.Include(gdFixed);
      } else {
        if (c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom)
          state.Include(gdSelected);
        if (c == FCurrent.X && r == FCurrent.Y && focused)
          state.Include(gdFocused);
      }
      // Grid lines run right of and below the cell.
      const bool vert = FOptions.Contains(fixed ? goFixedVertLine : goVertLine);
      const bool horz = FOptions.Contains(fixed ? goFixedHorzLine : goHorzLine);
      canvas->Brush()->SetColor(fixed ? clBtnShadow : clSilver);
      if (vert && FGridLineWidth > 0)
        canvas->FillRect(
            Rect(rect.Right, rect.Top, rect.Right + FGridLineWidth, rect.Bottom + FGridLineWidth));
      if (horz && FGridLineWidth > 0)
        canvas->FillRect(Rect(rect.Left, rect.Bottom, rect.Right + FGridLineWidth,
                              rect.Bottom + FGridLineWidth));
      // Resets the font for each cell, since a highlighted cell before it may have left its text
      // colour behind. The brush is reset next, as it still holds the grid line colour.
      canvas->Font()->Assign(Font());
      canvas->Brush()->SetColor(fixed ? FFixedColor : Color());
      // Selected cells show the highlight; the focused cell alone keeps
      // the window colour unless goDrawFocusSelected or row select.
      const bool highlight =
          state.Contains(gdSelected) &&
          (!state.Contains(gdFocused) || FOptions.Contains(goDrawFocusSelected) ||
           FOptions.Contains(goRowSelect));
      // Without focus, only row select still shows its selection, in the button face colour and
      // with normal text.
      if (highlight && (focused || FOptions.Contains(goRowSelect))) {
        canvas->Brush()->SetColor(focused ? clHighlight : clBtnFace);
        if (focused)
          canvas->Font()->SetColor(clHighlightText);
      }
      // With default drawing off, the background is left to the handler, but the brush and font
      // are already set for the cell's state.
      if (FDefaultDrawing)
        canvas->FillRect(rect);
      DrawCell(c, r, rect, state);
      if (fixed && FDefaultDrawing) {
        TRect edge = rect;
        DrawEdge(canvas->Handle(), edge, BDR_RAISEDINNER, BF_RECT);
      }
      if (state.Contains(gdFocused) && FDefaultDrawing && !FOptions.Contains(goRowSelect))
        canvas->DrawFocusRect(rect);
    }
  }
  // Row select gets one focus frame around all visible cells of the row, drawn after the loop so
  // that later cell fills cannot cover it. The right end is found by stepping back from the last
  // column to one that is on show. If the row is scrolled out of view, nothing is drawn.
  if (focused && FOptions.Contains(goRowSelect) && FDefaultDrawing) {
    const TRect first = CellRect(sel.Left < FTopLeft.X ? FTopLeft.X : sel.Left, FCurrent.Y);
    TRect last;
    for (Integer c = ColCount() - 1; c >= FFixedCols && IsEmptyRect(last); --c)
      last = CellRect(c, FCurrent.Y);
    if (!IsEmptyRect(first))
      canvas->DrawFocusRect(Rect(first.Left, first.Top, last.Right, last.Bottom));
  }
}

void TCustomGrid::DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) {
  if (OnDrawCell)
    OnDrawCell(this, aCol, aRow, rect, state);
}

// --- input ---------------------------------------------------------------------------------------

void TCustomGrid::NativeKeyDown(Word key, TShiftState shift) {
  const bool rowSelect = FOptions.Contains(goRowSelect);
  const bool ctrl = shift.Contains(ssCtrl);
  TGridCoord target = FCurrent;
  const Integer page = std::max<Integer>(1, VisibleRowCount());
  switch (key) {
    case VK_UP:
      --target.Y;
      break;
    case VK_DOWN:
      ++target.Y;
      break;
    case VK_PRIOR:
      target.Y -= page;
      break;
    case VK_NEXT:
      target.Y += page;
      break;
    case VK_LEFT:
      if (rowSelect)
        return SetLeftCol(FTopLeft.X - 1);
      --target.X;
      break;
    case VK_RIGHT:
      if (rowSelect)
        return SetLeftCol(FTopLeft.X + 1);
      ++target.X;
      break;
    case VK_HOME:
      if (ctrl || rowSelect)
        target.Y = FFixedRows;
      else
        target.X = FFixedCols;
      break;
    case VK_END:
      if (ctrl || rowSelect)
        target.Y = RowCount() - 1;
      else
        target.X = ColCount() - 1;
      break;
    default:
      return;
  }
  // Clamping comes before the comparison, so a key pressed at the edge neither asks SelectCell nor
  // repaints. Page up by 4 from row 2 gives -2, which becomes the first non-fixed row.
  target.X = std::clamp(target.X, FFixedCols, ColCount() - 1);
  target.Y = std::clamp(target.Y, FFixedRows, RowCount() - 1);
  if (target == FCurrent)
    return;
  const bool extend = shift.Contains(ssShift) && FOptions.Contains(goRangeSelect);
  if (SelectCell(target.X, target.Y))
    MoveCurrent(target, !extend);
}

void TCustomGrid::ScrollMessage(TMessage& m, bool vertical) {
  const Integer current = vertical ? FTopLeft.Y : FTopLeft.X;
  const Integer page = std::max<Integer>(1, vertical ? VisibleRowCount() : VisibleColCount());
  const auto target = ScrollMessageTarget(m, current, 1, page, vertical ? RowCount() : ColCount());
  if (!target)
    return;
  // The target may lie past the last useful position, as the limit passed above is the full count;
  // the setters clamp it.
  if (vertical)
    SetTopRow(*target);
  else
    SetLeftCol(*target);
}

void TCustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (CanFocus() && !Focused())
        SetFocus();
      const TPoint p = PointFromLParam(m.LParam);
      const TGridCoord cell = MouseCoord(p.X, p.Y);
      // Comparing with the fixed counts also rejects the -1 that MouseCoord returns for a miss.
      // Holding Shift leaves the anchor in place, which extends the selection under goRangeSelect.
      if (cell.X >= FFixedCols && cell.Y >= FFixedRows && !(cell == FCurrent) &&
          SelectCell(cell.X, cell.Y))
        MoveCurrent(cell, !KeysToShiftState(m.WParam).Contains(ssShift));
      TCustomControl::Dispatch(m);
      break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(m);
      // Highlight colours and the focus frame depend on focus, so the whole grid is redrawn when
      // it changes.
      Invalidate();
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Windows sets LParam to zero for the window's own scroll bars; a message from a separate
      // scroll bar control carries its handle and is passed on.
      if (m.LParam == 0) {
        ScrollMessage(m, m.Msg == WM_VSCROLL);
        break;
      }
      TCustomControl::Dispatch(m);
      break;
    case WM_SIZE:
      TCustomControl::Dispatch(m);
      ClampTopLeft();
      UpdateScrollBars();
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

void TCustomGrid::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Asks Windows to deliver arrow keys to the grid instead of using them for dialog
      // navigation; Tab is requested only with goTabs.
      m.Result = DLGC_WANTARROWS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0);
      break;
    case WM_KEYDOWN:
      NativeKeyDown(Word(m.WParam), KeyDataToShiftState(m.LParam) + KeyboardStateToShiftState());
      break;
    default:
      TCustomControl::DefaultHandler(m);
      break;
  }
}

// --- TStringGrid --------------------------------------------------------------------------------

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) {}

// Only cells that have been set have an entry in the map, which is keyed by column, then row.
// Reading an unset or out of range cell returns an empty string and adds nothing.
AnsiString TStringGrid::Cells(Integer aCol, Integer aRow) const {
  const auto it = FCells.find({aCol, aRow});
  return it == FCells.end() ? AnsiString() : it->second.Text;
}

void TStringGrid::SetCells(Integer aCol, Integer aRow, const AnsiString& value) {
  if (aCol < 0 || aRow < 0 || aCol >= ColCount() || aRow >= RowCount())
    GridIndexError();
  // Creates the entry on first use and leaves an object already stored for the cell untouched.
  FCells[{aCol, aRow}].Text = value;
  InvalidateCell(aCol, aRow);
}

TObject* TStringGrid::Objects(Integer aCol, Integer aRow) const {
  const auto it = FCells.find({aCol, aRow});
  return it == FCells.end() ? nullptr : it->second.Object;
}

void TStringGrid::SetObjects(Integer aCol, Integer aRow, TObject* value) {
  if (aCol < 0 || aRow < 0 || aCol >= ColCount() || aRow >= RowCount())
    GridIndexError();
  // Only the pointer is stored. No repaint follows, since the drawing code here uses the text
  // alone.
  FCells[{aCol, aRow}].Object = value;
}

// Runs after the size vectors have changed. Object pointers in dropped entries are forgotten, not
// deleted, and growing the grid again does not bring the cells back.
void TStringGrid::SizeChanged() {
  // Cells that fell outside the grid are gone.
  std::erase_if(FCells, [&](const auto& cell) {
    return cell.first.first >= ColCount() || cell.first.second >= RowCount();
  });
}

void TStringGrid::DrawCell(Integer aCol, Integer aRow, const TRect& rect, TGridDrawState state) {
  // The text uses the font and brush that Paint prepared for this cell. The inherited call comes
  // last, so an OnDrawCell handler paints over the text.
  if (DefaultDrawing()) {
    TCanvas* canvas = Canvas();
    TRect r = rect;
    canvas->TextRect(r, rect.Left + 2, rect.Top + 2, Cells(aCol, aRow));
  }
  TDrawGrid::DrawCell(aCol, aRow, rect, state);
}
