// The row panel (each record as a panel of cells placed by line and
// position) and the row detail panel that opens below the current row: their
// settings, the panel layout, width fitting, column order and hit tests, and
// opening, closing and placing the detail panel.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"

namespace {

// Width of the strip at the reading start of a row's first column that holds the open/close
// button. The hit test, the editor's rectangle and the detail panel's left edge all count on it,
// so a change here moves the three together.
constexpr Integer DetailButtonWidth = 18;

// Scrolls the panel by pixels so that a column's data area shows whole, or
// from its left edge when it is wider than the scrollable area.
void ScrollPanelColumnIntoView(TCustomDBGridXo& grid, Integer index) {
  // The draw info and the pixel scrolling below need a window, and an index outside the columns
  // has no place to scroll to.
  if (!grid.HandleAllocated() || index < 0 || index >= grid.Columns()->Count())
    return;
  const TColumnXo* column = (*grid.Columns())[index];
  TGridDrawInfoXo info;
  grid.CalcDrawInfo(info);
  const Integer area = info.Horz.CellsLimit - info.Horz.FixedEnd;
  const Integer offset = grid.LeftColOffset();
  const Integer dataLeft = column->PanelDataLeft();
  Integer dataRight = dataLeft + column->PanelDataWidth();
  if (grid.Options().Contains(dgColLines))
    dataRight += grid.GridLineWidth();
  Integer wanted = offset;
  // With a scrollable area of 300 at offset 0, a data part from 250 to 350 gives wanted 50, just
  // enough to show its right end. A part 400 wide cannot fit, so its left edge, 250, becomes the
  // offset.
  if (offset + area < dataRight)
    wanted = dataRight - dataLeft > area ? dataLeft : dataRight - area;
  // Tested last so that the left edge wins: a part that begins before the wanted offset is brought
  // back to its own start, whatever the right side asked for.
  if (dataLeft < wanted)
    wanted = dataLeft;
  if (wanted != offset)
    grid.ScrollByPixels(wanted - offset, 0);
}

// How far a point in the panel's grid cell lies from the panel's own
// origin beyond its distance from the cell's edge: the panel is scrolled by
// pixels (mirrored under right-to-left, where the panel coordinates are
// mirrored after this shift).
Integer PanelScrollShift(const TCustomDBGridXo& grid) {
  return grid.IsRightToLeft() ? -grid.LeftColOffset() : grid.LeftColOffset();
}

// Takes the rectangle by value, so a column's stored panel cell stays in panel coordinates while
// the caller gets a copy in screen places.
TRect Shifted(TRect r, Integer dx, Integer dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Column placement

void TColumnXo::SetPanelLine(Integer value) {
  // The layout uses the line as an index into its per-line positions, so a negative value must not
  // get through.
  FPanelLine = std::max(value, 0);
  Changed(false);
}

void TColumnXo::SetPanelLineCount(Integer value) {
  // A cell takes up at least one line. With a count of 0 the layout would find no line to place it
  // on and would give it a bottom above its top.
  FPanelLineCount = std::max(value, 1);
  Changed(false);
}

// ---------------------------------------------------------------------------
// The row panel

void TGridRowPanelXo::Assign(TPersistent* source) {
  // Only the active switch is copied. It goes through SetActive, so the grid rearranges itself as
  // it does for a direct change.
  if (auto* other = dynamic_cast<TGridRowPanelXo*>(source)) {
    SetActive(other->Active());
    return;
  }
  TPersistent::Assign(source);
}

// The grid keeps its own settings object and copies into it. A null value met while loading is
// read as the panel being switched on.
void TCustomDBGridXo::SetRowPanel(TGridRowPanelXo* value) {
  if (!value && IsLoading())
    FRowPanel->SetActive(true);
  else
    FRowPanel->Assign(value);
}

void TGridRowPanelXo::SetActive(bool value) {
  if (value == FActive)
    return;
  // The flag is set before the column moves and the layout is rebuilt, so both already run in the
  // new mode. In panel mode one grid column, the first after the indicator, holds the whole panel,
  // hence the move to it.
  FActive = value;
  if (value)
    FGrid->SetCol(FGrid->IndicatorOffset());
  FGrid->LayoutChanged();
  // The columns took their panel order in the layout: the first is current.
  if (value)
    FGrid->SetCurrentPanelColumn(0);
}

void TCustomDBGridXo::CalcRowPanelLayout() {
  const Integer lineHeight = CalcDefaultTitleRowHeight();
  const Integer lineWidth = GridLineWidth();
  const Integer step = lineHeight + lineWidth;
  std::vector<Integer> next;
  Integer width = 0;
  Integer height = 0;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumnXo* column = (*FColumns)[i];
    const Integer first = column->PanelLine();
    const Integer count = column->PanelLineCount();
    // The table grows as deeper lines turn up. Lines not used before start at x 0.
    if (static_cast<Integer>(next.size()) < first + count)
      next.resize(first + count, 0);
    Integer x = 0;
    for (Integer line = first; line < first + count; ++line)
      x = std::max(x, next[line]);
    // A hidden column still gets a place, with no width of its own, but below it neither moves
    // next forward nor enlarges the panel. The visible cell after it can therefore start at the
    // same spot.
    Integer cellWidth = column->Visible() ? column->Width() : 0;
    Integer dataLeft = x;
    // A cell at the panel's left edge takes the group indent into itself: with indent 16 and
    // column width 100 the cell runs from 0 to 116 while its data part starts at 16 and stays 100
    // wide.
    if (x == 0) {
      cellWidth += FGroupIndent;
      dataLeft += FGroupIndent;
    }
    column->FPanelCell = Rect(x, first * step, x + cellWidth, first * step + count * step - 1);
    column->FPanelDataLeft = dataLeft;
    column->FPanelDataWidth = cellWidth - (dataLeft - x);
    if (column->Visible()) {
      for (Integer line = first; line < first + count; ++line)
        next[line] = x + cellWidth + lineWidth;
      width = std::max(width, column->FPanelCell.Right);
      height = std::max(height, column->FPanelCell.Bottom);
    }
  }
  FRowPanel->FWidth = width;
  // Without visible columns the panel still keeps the height of one line.
  FRowPanel->FHeight = std::max(height, lineHeight);
}

// Shares the available width out among the auto-fit columns, one panel line at a time and in
// proportion to their present widths. Columns that do not auto-fit keep their width and are taken
// off first. A cell counts on the line where it starts.
void TCustomDBGridXo::FitRowPanelWidths(Integer available) {
  const Integer lineWidth = GridLineWidth();
  Integer lastLine = 0;
  for (Integer i = 0; i < FColumns->Count(); ++i)
    lastLine = std::max(lastLine, (*FColumns)[i]->PanelLine());
  WithUpdate(*FColumns, [&] {
    for (Integer line = 0; line <= lastLine; ++line) {
      Integer fixed = available;
      Integer total = 0;
      for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnXo* column = (*FColumns)[i];
        if (column->PanelLine() != line)
          continue;
        if (column->AutoFitColWidth())
          total += column->Width() + lineWidth;
        else
          fixed -= column->Width() + lineWidth;
      }
      // Nothing on this line can stretch, and total is the divisor below.
      if (total <= 0)
        continue;
      Integer accumulated = 0;
      for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnXo* column = (*FColumns)[i];
        if (column->PanelLine() != line || !column->AutoFitColWidth())
          continue;
        const Integer old = column->Width();
        const Integer newWidth =
            static_cast<Integer>(std::lround(double(fixed) * (accumulated + old) / total)) -
            static_cast<Integer>(std::lround(double(fixed) * accumulated / total));
        accumulated += old;
        // When the fixed columns take more than is available the share turns zero or negative. A
        // width of 1 is the least a column is given.
        column->SetWidth(std::max(newWidth, 1));
      }
    }
  });
  // Places the cells again from the new widths, so that the panel cells and the panel's size agree
  // with them on return.
  CalcRowPanelLayout();
}

void TCustomDBGridXo::ReorderColumnsByPanelPosition() {
  // The order is worked out on a separate list, because SetIndex rearranges the collection itself.
  std::vector<TColumnXo*> order;
  for (Integer i = 0; i < FColumns->Count(); ++i)
    order.push_back((*FColumns)[i]);
  std::stable_sort(order.begin(), order.end(), [](const TColumnXo* a, const TColumnXo* b) {
    if (a->PanelCell().Left != b->PanelCell().Left)
      return a->PanelCell().Left < b->PanelCell().Left;
    if (a->PanelCell().Top != b->PanelCell().Top)
      return a->PanelCell().Top < b->PanelCell().Top;
    // A hidden column can share its corner with the visible cell that follows it, so it is put
    // first. Full ties keep their former order through the stable sort.
    return !a->Visible() && b->Visible();
  });
  WithUpdate(*FColumns, [&] {
    // Goes upward: once column i is set, the places before it are final, and later moves only take
    // columns from behind them.
    for (size_t i = 0; i < order.size(); ++i)
      order[i]->SetIndex(static_cast<Integer>(i));
  });
}

// Takes a point in unscrolled panel coordinates. With useCell false only the data parts count, so
// a point in the group indent finds no column.
TColumnXo* TCustomDBGridXo::FindPanelColumnAt(TPoint point, bool useCell) const {
  // Cells are stored left to right, so a right-to-left point is mirrored once here instead of
  // mirroring every cell.
  if (IsRightToLeft())
    point.X = FRowPanel->Width() - point.X;
  const Integer right = FOptions.Contains(dgColLines) ? GridLineWidth() : 0;
  const Integer down = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumnXo* column = (*FColumns)[i];
    TRect r = column->PanelCell();
    if (!useCell) {
      r.Left = column->PanelDataLeft();
      r.Right = r.Left + column->PanelDataWidth();
    }
    // The grid line after a cell belongs to that cell, so a press on a line between two cells
    // finds the one before it.
    r.Right += right;
    r.Bottom += down;
    if (PtInRect(r, point))
      return column;
  }
  return nullptr;
}

// Searches the whole cells, the group indent included, and takes the point as it comes without
// mirroring it. When no cell is hit rect keeps its old value, so callers must look at the result
// first.
TColumnXo* TCustomDBGridXo::FindPanelColumnRectAt(TPoint point, TRect& rect, bool withLines) const {
  const Integer right = FOptions.Contains(dgColLines) ? GridLineWidth() : 0;
  const Integer down = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumnXo* column = (*FColumns)[i];
    TRect r = column->PanelCell();
    r.Right += right;
    r.Bottom += down;
    if (PtInRect(r, point)) {
      // The match always includes the grid lines; withLines only decides whether the rectangle
      // handed back includes them too.
      rect = withLines ? r : column->PanelCell();
      return column;
    }
  }
  return nullptr;
}

void TCustomDBGridXo::SetCurrentPanelColumn(Integer index) {
  if (index == FCurrentPanelColumn)
    return;
  // The index is stored before UpdateEdit, so the editor is updated for the new cell and not for
  // the one being left.
  ScrollPanelColumnIntoView(*this, index);
  FCurrentPanelColumn = index;
  UpdateEdit();
  // The old and the new current cell lie in the same grid row, so repainting that row covers both.
  if (HandleAllocated())
    InvalidateRow(Row());
}

// ---------------------------------------------------------------------------
// The row detail panel

TRowDetailPanelControlXo::TRowDetailPanelControlXo(TComponent* owner)
    : TScrollingWinControl(owner) {
  // Starts without any size; UpdateRowDetailPanel gives it bounds once the panel has a rectangle.
  SetBounds(0, 0, 0, 0);
}

// Ctrl+Up that no control of the panel took leaves the panel for the grid.
void TRowDetailPanelControlXo::Dispatch(TMessage& message) {
  // The product of the two sets keeps only the modifier keys, which must then be exactly Ctrl.
  // Ctrl+Shift+Up, for one, goes on to the base class. In the designer the key is not taken
  // either.
  if (message.Msg == CM_CHILDKEY && message.WParam == VK_UP &&
      KeyboardStateToShiftState() * TShiftState{ssShift, ssAlt, ssCtrl} == TShiftState{ssCtrl}) {
    if (auto* grid = dynamic_cast<TCustomDBGridXo*>(Parent());
        grid && !grid->ComponentState().Contains(csDesigning)) {
      grid->SetFocus();
      // Marks the key as handled, and the return keeps the base class from acting on it as well.
      message.Result = 1;
      return;
    }
  }
  // WParam carries a pointer to the painter to draw with, so whoever sends this message must put a
  // QPainter there. With a zero WParam the message takes the base class's way.
  if (message.Msg == WM_NCPAINT && message.WParam) {
    PaintFrame(*reinterpret_cast<QPainter*>(message.WParam));
    message.Result = 1;
    return;
  }
  TScrollingWinControl::Dispatch(message);
}

void TRowDetailPanelControlXo::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  // The border style is read here, while the window is being made, which is why SetBorderStyle has
  // to recreate the window.
  if (FBorderStyle == bsSingle)
    params.Style |= WS_BORDER;
}

void TRowDetailPanelControlXo::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle)
    return;
  FBorderStyle = value;
  RecreateWnd();
}

// All five bevel settings arrive together, so the frame widths are compared once, before and after
// the whole change, and the window is recreated at most once.
void TRowDetailPanelControlXo::SetBevel(TBevelEdges edges, TBevelCut inner, TBevelCut outer,
                                        TBevelKind kind, Integer width) {
  // UpdateRowDetailPanel passes the settings on at each of its calls, so unchanged values must end
  // here without a repaint.
  if (edges == FBevelEdges && inner == FBevelInner && outer == FBevelOuter && kind == FBevelKind &&
      width == FBevelWidth)
    return;
  const TRect before = OwnFrameWidths();
  FBevelEdges = edges;
  FBevelInner = inner;
  FBevelOuter = outer;
  FBevelKind = kind;
  FBevelWidth = width;
  // The client area moves only when the bevel's widths change; a new look
  // alone is a repaint.
  if (OwnFrameWidths() != before)
    RecreateWnd();
  else if (HandleAllocated())
    Invalidate();
}

// The rectangle holds four widths, not a place. With bevel width 2, both cuts drawn and only the
// left and top edges chosen, it is (4, 4, 0, 0). The single-line border is not counted in it.
TRect TRowDetailPanelControlXo::OwnFrameWidths() const {
  if (FBevelKind == bkNone)
    return TRect{};
  const Integer size =
      (FBevelInner != bvNone ? FBevelWidth : 0) + (FBevelOuter != bvNone ? FBevelWidth : 0);
  return Rect(FBevelEdges.Contains(beLeft) ? size : 0, FBevelEdges.Contains(beTop) ? size : 0,
              FBevelEdges.Contains(beRight) ? size : 0, FBevelEdges.Contains(beBottom) ? size : 0);
}

// The border outermost, then the bevel's outer and inner cuts, each drawn
// on the chosen edges only: light on the top and left of a raised cut,
// shadow there on a lowered one; a flat bevel is one shadow line.
void TRowDetailPanelControlXo::PaintFrame(QPainter& painter) const {
  QRect r(0, 0, Width(), Height());
  painter.setBrush(Qt::NoBrush);
  if (FBorderStyle == bsSingle) {
    painter.setPen(ColorToQColor(clWindowFrame));
    // A Qt pen outline reaches one pixel beyond the rectangle's width and height, so it is drawn
    // one smaller to stay inside the control.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  if (FBevelKind == bkNone)
    return;
  // Draws one cut as FBevelWidth nested outlines and leaves r shrunk. The next cut therefore lies
  // inside it, and the calls below must go from outer to inner.
  auto ring = [&](TBevelCut cut) {
    if (cut == bvNone)
      return;
    TColor light = clBtnHighlight;
    TColor dark = clBtnShadow;
    // The flat kind is tested before the cut, so a flat bevel looks the same whatever its cuts
    // are, as long as they are not bvNone.
    if (FBevelKind == bkFlat)
      light = dark;
    else if (cut == bvLowered)
      std::swap(light, dark);
    else if (cut == bvSpace)
      light = dark = clBtnFace;
    for (Integer i = 0; i < FBevelWidth; ++i) {
      if (FBevelEdges.Contains(beTop)) {
        painter.setPen(ColorToQColor(light));
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
      }
      if (FBevelEdges.Contains(beLeft)) {
        painter.setPen(ColorToQColor(light));
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
      }
      // Bottom and right are drawn after top and left, so the corners they share take the dark
      // colour.
      if (FBevelEdges.Contains(beBottom)) {
        painter.setPen(ColorToQColor(dark));
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      }
      if (FBevelEdges.Contains(beRight)) {
        painter.setPen(ColorToQColor(dark));
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
      }
      // Moves in only on the edges that are drawn, which keeps the painted frame equal to
      // OwnFrameWidths.
      r.adjust(FBevelEdges.Contains(beLeft) ? 1 : 0, FBevelEdges.Contains(beTop) ? 1 : 0,
               FBevelEdges.Contains(beRight) ? -1 : 0, FBevelEdges.Contains(beBottom) ? -1 : 0);
    }
  };
  ring(FBevelOuter);
  ring(FBevelInner);
}

// The point is relative to the cell's corner, and only the rectangle's width is used. The button
// belongs to the first visible column alone. A handler can deny it for a record that has no
// details; without a handler every record has one.
bool TCustomDBGridXo::IsInRowDetailButton(TPoint point, const TRect& cellRect, TColumnXo* column) {
  if (!FRowDetailPanel->Active() || FVisibleColumns.empty() || FVisibleColumns.front() != column)
    return false;
  bool hasPanel = true;
  if (OnCheckRowHaveDetailPanel)
    OnCheckRowHaveDetailPanel(this, hasPanel);
  if (!hasPanel)
    return false;
  // Under right-to-left the distance is measured from the cell's right edge, so one range serves
  // both directions.
  const Integer x = IsRightToLeft() ? cellRect.Width() - point.X : point.X;
  // The button follows the record's tree area (and the group indent).
  const Integer left = GetTreeAreaWidth() + (FRowPanel->Active() ? 0 : FGroupIndent);
  // With a tree area of 16 and no group indent the button answers from x 16 to 33. In row panel
  // mode the point comes relative to the data part, which already lies past the indent, so the
  // indent is not added again.
  return x >= left && x < left + DetailButtonWidth;
}

bool TCustomDBGridXo::CheckRowDetailButton(Integer x, Integer y) {
  const TGridCoord cell = CellAtPos(x, y);
  // A point outside the cells can give a coordinate out of range, which must be turned away before
  // the cell's type is asked for.
  if (cell.X < 0 || cell.Y < 0 || cell.X >= ColCount() || cell.Y >= RowCount())
    return false;
  Integer dataCol = -1;
  Integer dataRow = -1;
  const TCellTypeXo type = GetCellType(cell.X, cell.Y, dataCol, dataRow);
  if (type.ColKind != cakData || type.RowKind != cakData || dataCol < 0 ||
      dataCol >= FColumns->Count())
    return false;
  const TRect rect = CellRect(cell.X, cell.Y);
  // The tree area is that of the record under the point.
  TDataRowAccessXo record(this, dataRow);
  // Called while record is still alive, so that the tree width and the handler's answer go with
  // the pointed row and not with the current one.
  return IsInRowDetailButton(TPoint{x - rect.Left, y - rect.Top}, rect, (*FColumns)[dataCol]);
}

// An opened panel brings the current row with it into view; a closed one
// gives the rows back that it had pushed out.
void TCustomDBGridXo::FitRowDetailPanelInView() {
  if (!HandleAllocated())
    return;
  if (FRowDetailPanel->Shown()) {
    // The panel's own height (0: whatever is left below) under the data line.
    const Integer needed = GetDataRowHeight(Row() - GetTopDataOffset()) + FRowDetailPanel->Height();
    // Scrolls a row at a time and measures again after each step. With client height 300, a row at
    // 240 needing 120 and rows of 20, it stops after three steps, at 180. It also stops once the
    // current row is the top one, even if the panel does not fit whole.
    while (TopRow() < Row() && CellRect(FIndicatorOffset, Row()).Top + needed > ClientHeight())
      SetTopRow(TopRow() + 1);
  } else if (TopRow() > MaxTopRow()) {
    SetTopRow(MaxTopRow());
  }
  // Scrolling may have moved the current row, so the control is placed again under it.
  UpdateRowDetailPanel();
}

// Brings the control in line with the settings; the setters and SetShown end up here. An empty
// rectangle from PanelRect means closed, switched off or current row out of view, and hides the
// control.
void TCustomDBGridXo::UpdateRowDetailPanel() {
  if (!FRowDetailControl || !HandleAllocated())
    return;
  const TRect r = FRowDetailPanel->PanelRect();
  if (gridrect::IsEmpty(r)) {
    FRowDetailControl->SetVisible(false);
    // In the designer a switched-off panel is also shrunk to nothing, besides being hidden.
    if (IsDesigning() && !FRowDetailPanel->Active())
      FRowDetailControl->SetBounds(0, 0, 0, 0);
  } else {
    FRowDetailControl->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    const TRowDetailPanelXo& panel = *FRowDetailPanel;
    // Place, frame and colour are set before the control is made visible, so it does not appear
    // first with the old ones.
    FRowDetailControl->SetBevel(panel.BevelEdges(), panel.BevelInner(), panel.BevelOuter(),
                                panel.BevelKind(), panel.BevelWidth());
    FRowDetailControl->SetBorderStyle(panel.BorderStyle());
    FRowDetailControl->SetColor(panel.GetColor());
    FRowDetailControl->SetVisible(true);
  }
  // The current row makes room for the panel under its data line (or
  // gives it back).
  const Integer top = GetTopDataOffset();
  // Done for the open and the closed case alike, since closing has to shrink the row again. The
  // row is checked first because it may lie in the titles or past the end.
  if (Row() >= top && Row() < RowCount())
    UpdateDataRowHeight(Row() - top);
}

TRowDetailPanelXo::TRowDetailPanelXo(TCustomDBGridXo* grid)
    : FGrid(grid), FColor(grid->FixedColor()) {}

void TRowDetailPanelXo::Assign(TPersistent* source) {
  // Copies the active switch only; size, colours and bevel stay as they are.
  if (auto* other = dynamic_cast<TRowDetailPanelXo*>(source)) {
    SetActive(other->Active());
    return;
  }
  TPersistent::Assign(source);
}

void TRowDetailPanelXo::SetActive(bool value) {
  if (value == FActive)
    return;
  // Set before SetShown and the update below, because PanelRect reads it.
  FActive = value;
  // Switched on in the designer the panel opens, for controls to be put
  // on it.
  if (value && FGrid->IsDesigning() && !FGrid->IsLoading())
    SetShown(true);
  // FActive is false by now, so PanelRect answers empty and the control is hidden whatever the
  // hide handler decides.
  if (!value)
    SetShown(false);
  FGrid->UpdateRowDetailPanel();
  FGrid->LayoutChanged();
}

void TRowDetailPanelXo::SetWidth(Integer value) {
  // A width of 0 lets the panel reach to the end of the grid's cells; see PanelRect.
  FWidth = value;
  FGrid->UpdateRowDetailPanel();
}

void TRowDetailPanelXo::SetHeight(Integer value) {
  // A height of 0 lets the panel reach down to the bottom of the client area.
  FHeight = value;
  FGrid->UpdateRowDetailPanel();
}

TColor TRowDetailPanelXo::GetColor() const {
  // The panel's own colour is kept while the grid's is in use, and comes back when the parent
  // colour is switched off.
  return FParentColor ? FGrid->Color() : FColor;
}

void TRowDetailPanelXo::SetColor(TColor value) {
  FColor = value;
  // Choosing a colour ends following the grid; otherwise GetColor would go on answering the grid's
  // colour.
  FParentColor = false;
  FGrid->UpdateRowDetailPanel();
}

void TRowDetailPanelXo::SetParentColor(bool value) {
  if (value == FParentColor)
    return;
  FParentColor = value;
  FGrid->UpdateRowDetailPanel();
  FGrid->Invalidate();
}

void TRowDetailPanelXo::SetActiveControl(TWinControl* value) {
  if (value == FActiveControl)
    return;
  FActiveControl = value;
  // The panel does not own the control. The notification lets the grid learn of its destruction,
  // after which the stored pointer would be invalid.
  if (value)
    value->FreeNotification(FGrid);
}

// Each setting is stored when it changed and the open panel takes it.
template <typename T>
static void StoreAndUpdate(T& field, T value, TCustomDBGridXo* grid) {
  if (value == field)
    return;
  field = value;
  grid->UpdateRowDetailPanel();
}

void TRowDetailPanelXo::SetBevelEdges(TBevelEdges value) {
  StoreAndUpdate(FBevelEdges, value, FGrid);
}

void TRowDetailPanelXo::SetBevelInner(TBevelCut value) {
  StoreAndUpdate(FBevelInner, value, FGrid);
}

void TRowDetailPanelXo::SetBevelOuter(TBevelCut value) {
  StoreAndUpdate(FBevelOuter, value, FGrid);
}

void TRowDetailPanelXo::SetBevelKind(TBevelKind value) {
  StoreAndUpdate(FBevelKind, value, FGrid);
}

void TRowDetailPanelXo::SetBevelWidth(Integer value) {
  StoreAndUpdate(FBevelWidth, value, FGrid);
}

void TRowDetailPanelXo::SetBorderStyle(TBorderStyle value) {
  StoreAndUpdate(FBorderStyle, value, FGrid);
}

bool TRowDetailPanelXo::ParentPopupMenu() const {
  // The setting is held by the panel's control and not here, so reading and writing both go
  // through to it.
  return FGrid->RowDetailPanelControl()->ParentPopupMenu();
}

void TRowDetailPanelXo::SetParentPopupMenu(bool value) {
  FGrid->RowDetailPanelControl()->SetParentPopupMenu(value);
}

// Opens or closes the panel if the data and the handler allow it. A refusal leaves the state as it
// was, so callers that need the outcome must read Shown afterwards.
void TRowDetailPanelXo::SetShown(bool value) {
  if (value == FShown)
    return;
  bool canDo = true;
  // Only opening depends on the data: it takes an active link and at least one record. Closing
  // must also work once the data set is gone.
  if (value) {
    const TDataSet* dataSet = FGrid->DataLink()->DataSet();
    canDo = FGrid->DataLink()->Active() && dataSet && !dataSet->IsEmpty();
  }
  // The handler gets the answer so far and has the last word on it. While the grid is being
  // destroyed no handler is called and nothing is scrolled.
  if (!FGrid->IsDestroying()) {
    if (value && FGrid->OnRowDetailPanelShow)
      FGrid->OnRowDetailPanelShow(FGrid, canDo);
    else if (!value && FGrid->OnRowDetailPanelHide)
      FGrid->OnRowDetailPanelHide(FGrid, canDo);
  }
  if (!canDo)
    return;
  // Stored before the update, because PanelRect reads it. The update then gives the row its new
  // height, and only after that can the scrolling measure what fits.
  FShown = value;
  FGrid->UpdateRowDetailPanel();
  if (!FGrid->IsDestroying())
    FGrid->FitRowDetailPanelInView();
  FGrid->Invalidate();
}

// Works out the panel's place in client coordinates from the current row, afresh at each call. In
// the designer an active panel has a place even when it is not shown.
TRect TRowDetailPanelXo::PanelRect() const {
  if (!FActive || !(FShown || FGrid->IsDesigning()) || !FGrid->HandleAllocated())
    return TRect{};
  // Without frozen columns the leftmost scrolled column is used, since the first one may be out of
  // view and have an empty rectangle. With frozen columns the first one stays in place.
  const Integer firstCol = FGrid->FrozenCols() > 0 ? FGrid->IndicatorOffset() : FGrid->LeftCol();
  TRect row = FGrid->CellRect(firstCol, FGrid->Row());
  if (gridrect::IsEmpty(row))
    return TRect{};
  // Measures the data line alone. The grid cell also holds the room made for the panel, and
  // counting that would push the panel down by its own height.
  row.Bottom = row.Top + FGrid->GetDataRowHeight(FGrid->Row() - FGrid->GetTopDataOffset());
  const Integer clientWidth = FGrid->ClientWidth();
  const Integer clientHeight = FGrid->ClientHeight();
  TRect r;
  r.Top = row.Bottom;
  // Worked out left to right; right to left the row's screen rectangle is
  // mirrored first and the panel mirrored back at the end.
  const bool rightToLeft = FGrid->IsRightToLeft();
  const Integer rowLeft = rightToLeft ? clientWidth - row.Right : row.Left;
  // The panel starts after the tree area, the group indent and the button: with the row at 12 and
  // neither tree nor indent it begins at 30, so the button stays free to press.
  r.Left = FGrid->GetTreeAreaWidth() + rowLeft + FGrid->GroupIndent() + DetailButtonWidth;
  Integer width = FWidth;
  if (width != 0) {
    // A set width is cut at the client's right edge, while a width of 0 ends just before the last
    // cell's grid line.
    width = std::min(width, clientWidth - r.Left);
  } else {
    TGridDrawInfoXo info;
    FGrid->CalcDrawInfo(info);
    width = info.Horz.CellsEnd - r.Left - FGrid->GridLineWidth();
  }
  // In a client 400 wide a panel worked out from 30 with width 200 is mirrored to 170 to 370,
  // leaving the same 30 free on the right.
  if (rightToLeft)
    r.Left = clientWidth - (r.Left + width);
  r.Right = r.Left + width;
  // The set height holds only while it fits. With client height 300 and height 100, a top of 150
  // gives bottom 250, but a top of 250 gives 300.
  r.Bottom = FHeight != 0 && r.Top + FHeight <= clientHeight ? r.Top + FHeight : clientHeight;
  return r;
}

// ---------------------------------------------------------------------------
// Painting the panels

// The lines that close a panel cell to its right and below, where other
// cells follow.
void TCustomDBGridXo::PaintRowPanelCellLines(const TRect& cell, const TRect& panelRect,
                                             TColor color) {
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetColor(color);
  canvas->Pen()->SetStyle(psSolid);
  if (cell.Bottom < panelRect.Bottom) {
    canvas->MoveTo(cell.Left, cell.Bottom);
    // One pixel further than the cell's edge, so the line also covers the corner where the
    // right-hand line runs.
    canvas->LineTo(cell.Right + 1, cell.Bottom);
  }
  if (cell.Right < panelRect.Right) {
    const Integer x = IsRightToLeft() ? cell.Right + 1 : cell.Right;
    canvas->MoveTo(x, cell.Top);
    canvas->LineTo(x, cell.Bottom + 1);
  }
}

TGridDrawState TCustomDBGridXo::RowPanelCellState(TGridDrawState state, Integer aRow,
                                                  Integer index) const {
  // The incoming state describes the grid cell that holds the whole panel. These three flags are
  // cleared and worked out again for the single panel cell.
  state.Exclude(gdSelected);
  state.Exclude(gdFocused);
  state.Exclude(gdHotTrack);
  const bool currentRow = aRow == Row();
  // Focus needs the grid to have the focus and, in row mode, spreads to all cells of the current
  // row. The selected flag below marks only the current cell and does not depend on focus.
  if (HasGridFocus() && currentRow &&
      (index == FCurrentPanelColumn || FOptions.Contains(dgRowSelect)))
    state.Include(gdFocused);
  if (currentRow && index == FCurrentPanelColumn)
    state.Include(gdSelected);
  // In panel mode the hot cell's X holds the column's index counted from the indicator offset,
  // although the grid has just one column there.
  if (aRow == HotTrackCell().Y && HotTrackCell().X == FIndicatorOffset + index)
    state.Include(gdHotTrack);
  return state;
}

void TCustomDBGridXo::PaintRowPanelTitleCell(Integer aCol, Integer aRow, TGridDrawState state,
                                             const TRect& rect, Integer dataRow) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(FColumnDefValues->Title()->Color());
  canvas->FillRect(rect);
  const TColor lines = GridLineColors()->GetFixedLinesColor();
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumnXo* column = (*FColumns)[i];
    if (!column->Visible())
      continue;
    // Titles fill the whole panel cell, group indent included, whereas the record's cells below
    // are painted in the data part only.
    const TRect cell = Shifted(column->PanelCell(), rect.Left, rect.Top);
    PaintRowPanelCellLines(cell, rect, lines);
    PaintTitleCell(aCol, aRow, TGridCoord{i, dataRow}, RowPanelCellState(state, aRow, i), cell,
                   dataRow, i);
  }
}

void TCustomDBGridXo::PaintRowPanelDataCell(Integer aCol, Integer aRow, TGridDrawState state,
                                            TRect rect, Integer dataRow) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(rect);
  // Kept from before the group indent is painted. The data places already contain the indent, so
  // they must be measured from the panel's full left edge.
  const TRect panelRect = rect;
  if (TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow)) {
    TGroupRecordScopeXo record(FDataGrouping.get(), node->RecNo);
    // A group row has no cells of its own: it is painted across the whole panel, and the columns
    // are skipped.
    if (node->IsGroup) {
      PaintGroupDataRow(node, aCol, aRow, state, rect);
      return;
    }
    PaintGroupIndent(node, dataRow, rect);
  }
  const Integer lineHeight = CalcDefaultTitleRowHeight();
  const TColor bright = GridLineColors()->GetDataLinesColor();
  // With line height 20 a one-line panel is 20 high and gives 1, while two lines with a grid line
  // of 1 are 41 high and give 2. The first test guards the division.
  const bool oneLine = lineHeight <= 0 || FRowPanel->Height() / lineHeight <= 1;
  // In panels of several lines the inner lines are toned toward the window colour, except on the
  // current row, so its cells stand out.
  const TColor lines = aRow == Row() || oneLine ? bright : MixColors(bright, clWindow, 66);
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumnXo* column = (*FColumns)[i];
    if (!column->Visible())
      continue;
    TRect area = column->PanelCell();
    area.Left = column->PanelDataLeft();
    area.Right = area.Left + column->PanelDataWidth();
    const TRect cell = Shifted(area, panelRect.Left, panelRect.Top);
    PaintRowPanelCellLines(cell, panelRect, lines);
    PaintDataCell(aCol, aRow, TGridCoord{i, dataRow}, RowPanelCellState(state, aRow, i), cell,
                  dataRow, i);
  }
}

void TCustomDBGridXo::PaintRowPanelFooterCell(Integer aCol, Integer aRow, TGridDrawState state,
                                              const TRect& rect, Integer footerIndex) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(rect);
  const TColor lines = GridLineColors()->GetDataLinesColor();
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumnXo* column = (*FColumns)[i];
    if (!column->Visible())
      continue;
    const TRect cell = Shifted(column->PanelCell(), rect.Left, rect.Top);
    PaintRowPanelCellLines(cell, rect, lines);
    // The state goes through as it came: current and hot panel cells are worked out only for
    // titles and records.
    PaintFooterCell(aCol, aRow, TGridCoord{i, footerIndex}, state, cell, footerIndex, i);
  }
}

// ---------------------------------------------------------------------------
// The editor's place

void TCustomDBGridXo::CalcEditorRect(Integer aCol, Integer aRow, TRect& rect) {
  // The base class gives the whole grid cell, which is narrowed below to the part the editor may
  // cover.
  TCustomGridXo::CalcEditorRect(aCol, aRow, rect);
  const Integer index = SelectedIndex();
  TColumnXo* column = index >= 0 && index < FColumns->Count() ? (*FColumns)[index] : nullptr;
  if (!column)
    return;
  if (FRowPanel->Active()) {
    // The panel's places are unscrolled and read left to right: placed the
    // way a press on the panel is read back (RowPanelDataMouseDown).
    const TRect& cell = column->PanelCell();
    const Integer width = column->PanelDataWidth();
    Integer inPanel = column->PanelDataLeft();
    // The data part is mirrored within the panel: in a panel 300 wide a part at 40 with width 100
    // goes to 160.
    if (IsRightToLeft())
      inPanel = FRowPanel->Width() - (inPanel + width);
    // Takes the scroll back out: with the cell at 12, offset 50 and the data part at 40 the editor
    // starts at 2.
    const Integer left = rect.Left - PanelScrollShift(*this) + inPanel;
    rect = Rect(left, rect.Top + cell.Top, left + width, rect.Top + cell.Bottom);
    return;
  }
  const bool first = !FVisibleColumns.empty() && FVisibleColumns.front() == column;
  if (first && FGroupIndent > 0)
    rect.Left += FGroupIndent;
  // The editor leaves the button free. A cell no wider than the button keeps its whole rectangle,
  // which would otherwise turn empty or inside out.
  if (first && FRowDetailPanel->Active() && rect.Width() > DetailButtonWidth) {
    if (IsRightToLeft())
      rect.Right -= DetailButtonWidth;
    else
      rect.Left += DetailButtonWidth;
  }
  // Beside the open panel the editor keeps to the row's own data line.
  if (FRowDetailPanel->Shown() && aRow == Row())
    rect.Bottom = std::min(rect.Bottom, rect.Top + GetDataRowHeight(aRow - GetTopDataOffset()));
}

// ---------------------------------------------------------------------------
// A press on a record's panel

// The press selects the cell under the point and shows the editor when the
// cell was current already. Answers false when no panel cell lies there.
bool TCustomDBGridXo::RowPanelDataMouseDown(TMouseButton button, TShiftState shift, TGridCoord cell,
                                            Integer x, Integer y) {
  // The cell's place and the scroll shift are read once, up front. Moving to another record or
  // column may scroll the grid, and the press must still be judged by what was on screen.
  const TRect cellRect = CellRect(cell.X, cell.Y);
  const Integer scrolled = PanelScrollShift(*this);
  TColumnXo* column =
      FindPanelColumnAt(TPoint{x - cellRect.Left + scrolled, y - cellRect.Top}, false);
  if (!column)
    return false;
  // Has to be read before the selection changes below, after which the pressed cell would seem to
  // have been current before.
  const bool wasCurrent = cell.Y == Row() && column->Index() == FCurrentPanelColumn;
  // The press in the data part, in the panel's unmirrored places: the
  // buttons the cell shows lie at the part's right end there.
  const Integer inPanel = x - cellRect.Left + scrolled;
  const Integer inData =
      (IsRightToLeft() ? FRowPanel->Width() - inPanel : inPanel) - column->PanelDataLeft();
  const Integer buttonsWidth = ShownCellButtonsWidth(column, cell);
  // For a data part 100 wide with 18 pixels of buttons, presses from 82 to 99 count as on the
  // buttons.
  const bool onButtons = button == mbLeft && buttonsWidth > 0 &&
                         inData >= column->PanelDataWidth() - buttonsWidth &&
                         inData < column->PanelDataWidth();
  bool passPress = false;
  BeginLayout();
  // EndLayout runs however the first part ends, by its early return or by an exception, so the
  // layout is not left held.
  TryFinally(
      [&] {
        // Pending input is handed to the record first; after the move it would belong to a
        // different one.
        FDataLink->UpdateRecord();
        HideEditor();
        if (cell.Y != Row())
          MoveBy(cell.Y - Row());
        SetCurrentPanelColumn(column->Index());
        // In row mode Ctrl toggles the record's mark; a plain press marks it
        // alone.
        if (button == mbLeft && FOptions.Contains(dgRowSelect) &&
            FOptions.Contains(dgMultiSelect)) {
          if (shift.Contains(ssCtrl)) {
            FSelectedRows->SetCurrentRowSelected(!FSelectedRows->CurrentRowSelected());
          } else {
            FSelectedRows->Clear();
            FSelectedRows->SetCurrentRowSelected(true);
          }
        }
        const TPoint inData{x - cellRect.Left + scrolled - column->PanelDataLeft(),
                            y - cellRect.Top - column->PanelCell().Top};
        // The row is compared again because the move may not have reached the pressed record, and
        // the detail panel opens only under the current row.
        if (button == mbLeft && cell.Y == Row() &&
            IsInRowDetailButton(inData, Rect(0, 0, column->PanelDataWidth(), 0), column)) {
          FRowDetailPanel->SetShown(!FRowDetailPanel->Shown());
          // Leaves only this inner function. EndLayout still follows, passPress stays false, and
          // no editor opens for a press on the detail button.
          return;
        }
        // A first press on a cell just selects it; the editor comes with the next one. A press on
        // the cell's buttons, or dgAlwaysShowEditor, opens it at once.
        if (button == mbLeft && FOptions.Contains(dgEditing) &&
            (wasCurrent || onButtons || FOptions.Contains(dgAlwaysShowEditor)))
          ShowEditor();
        else
          InvalidateEditor();
        passPress = onButtons;
        const TColumnValueKindXo kind = column->GetValueKind();
        // Cleared first, so a press on any other kind of column does not leave an earlier check
        // cell remembered. The column and its cell are stored as a pair.
        FPanelCheckColumn = nullptr;
        if (kind == cvkCheckbox || kind == cvkImages) {
          FPanelCheckColumn = column;
          FCheckDownCell = cell;
        }
      },
      [&] { EndLayout(); });
  // Waits for EndLayout, so the press reaches the editor after the changes above have been laid
  // out.
  if (passPress)
    PassPressToEditor(x, y);
  return true;
}

// ---------------------------------------------------------------------------
// Sizing panel cells by the borders of their title parts

namespace {

// Reach in pixels on both sides of a title part's border. It is also the snapping distance when a
// width is dropped.
constexpr Integer SizingZone = 3;

}  // namespace

void TCustomDBGridXo::CalcSizingState(Integer x, Integer y, TGridStateXo& state, Integer& index,
                                      Integer& sizingPos, Integer& sizingOfs,
                                      const TGridDrawInfoXo& drawInfo) {
  if (!FRowPanel->Active()) {
    TCustomGridXo::CalcSizingState(x, y, state, index, sizingPos, sizingOfs, drawInfo);
    // Whatever the base class has found stands; the search below only adds places it does not
    // cover.
    if (state != gsNormal || !SizingOptions().Contains(goColSizing) || IsRightToLeft() ||
        y < drawInfo.Vert.FrozenStart)
      return;
    // Below the titles the lines right of the frozen columns size them too:
    // the line, widened to 7 pixels about it when it is thinner.
    const Integer line = GridLineWidth();
    const Integer zone = line <= 6 ? 7 : line;
    const Integer lead = line <= 6 ? (7 - line) / 2 : 0;
    for (Integer col = FIndicatorOffset; col < FixedCols(); ++col) {
      const Integer end = CellRect(col, 0).Right;
      if (x < end - lead || x > end - lead + zone)
        continue;
      state = gsColSizing;
      index = col;
      sizingPos = end;
      // Distance from the pointer to the true line, so that a line gripped a little beside its
      // place does not jump to the pointer.
      sizingOfs = end - x;
      return;
    }
    return;
  }
  state = gsNormal;
  // In row panel mode index is a column's index in Columns, not a grid column, and -1 means no
  // border was hit.
  index = -1;
  if (!FOptions.Contains(dgTitles))
    return;
  const TGridOptions options = SizingOptions();
  // The title row's panel as the screen shows it, scrolled by pixels.
  TRect title = CellRect(FIndicatorOffset, 0);
  title.Left -= LeftColOffset();
  const TPoint p{x - title.Left, y - title.Top};
  // Points a little below the titles still count, so the bottom border of the lowest cells can be
  // gripped from both sides.
  if (p.Y < 0 || y > title.Bottom + SizingZone)
    return;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    const TColumnXo* column = (*FColumns)[i];
    if (!column->Visible())
      continue;
    const TRect& r = column->PanelCell();
    // The right border is tested before the bottom one, so near a cell's lower right corner the
    // width wins if column sizing is allowed. With a right edge at 100, panel x from 97 to 103
    // grips it.
    if (options.Contains(goColSizing) && p.Y >= r.Top && p.Y < r.Bottom &&
        std::abs(p.X - r.Right) <= SizingZone) {
      state = gsColSizing;
      sizingPos = title.Left + r.Right;
      sizingOfs = sizingPos - x;
    } else if (options.Contains(goRowSizing) && p.X >= r.Left && p.X < r.Right &&
               std::abs(p.Y - r.Bottom) <= SizingZone) {
      state = gsRowSizing;
      sizingPos = title.Top + r.Bottom;
      sizingOfs = sizingPos - y;
    } else {
      continue;
    }
    index = i;
    return;
  }
}

void TCustomDBGridXo::CalcSizingLineExtent(const TGridDrawInfoXo& drawInfo, Integer& lineStart,
                                           Integer& lineEnd) {
  const Integer index = SizingIndex();
  // With Shift only the pressed cell will be sized, so the line spans just that cell's title part.
  // Without it aligned cells follow, and the base class's full line is drawn.
  if (!FRowPanel->Active() || !FMouseDownShift.Contains(ssShift) || index < 0 ||
      index >= FColumns->Count()) {
    TCustomGridXo::CalcSizingLineExtent(drawInfo, lineStart, lineEnd);
    return;
  }
  const TRect titles = CellRect(FIndicatorOffset, 0);
  const TRect& part = (*FColumns)[index]->PanelCell();
  if (GridState() == gsColSizing) {
    lineStart = titles.Top + part.Top;
    lineEnd = titles.Top + part.Bottom;
  } else {
    const Integer left = titles.Left - LeftColOffset();
    lineStart = left + part.Left;
    lineEnd = left + part.Right;
  }
}

// A cell's height goes in whole lines: the dragged distance in line heights,
// a half going to the even neighbour. Without Shift the cells that end on
// the same line follow.
void TCustomDBGridXo::EndRowPanelLineSizing(TColumnXo* column, Integer distance,
                                            TShiftState shift) {
  const Integer lineHeight = CalcDefaultTitleRowHeight();
  if (lineHeight <= 0)
    return;
  const Integer count = column->PanelLineCount();
  // With line height 20 and two lines, a drag of 13 gives 53 / 20 = 2.65 and so three lines. A
  // drag of 10 gives 2.5, which goes to the even 2 and changes nothing.
  const Integer newCount = static_cast<Integer>(
      std::nearbyint(double(lineHeight * count + distance) / double(lineHeight)));
  if (newCount <= 0 || newCount == count)
    return;
  const Integer change = newCount - count;
  // Taken from the old count, before any cell changes, as the mark the followers are compared
  // with.
  const Integer lastLine = column->PanelLine() + count - 1;
  WithUpdate(*FColumns, [&] {
    if (!shift.Contains(ssShift))
      for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnXo* other = (*FColumns)[i];
        // Followers get the same change, not the same count, so their ends stay level. If cells of
        // two lines and of one line end together, growing by one gives three and two; shrinking by
        // one leaves the second alone, as it would have no line left.
        if (other != column && other->PanelLine() + other->PanelLineCount() - 1 == lastLine &&
            other->PanelLineCount() + change > 0)
          other->SetPanelLineCount(other->PanelLineCount() + change);
      }
    column->SetPanelLineCount(newCount);
  });
  if (IsGroupingWorking())
    UpdateRowHeights();
}

// A cell's width follows the sizing line, snapping to another cell's right
// edge within 3 pixels unless Ctrl is held. Without Shift the cells whose
// right edge stood at the same place follow.
void TCustomDBGridXo::EndRowPanelWidthSizing(TColumnXo* column, Integer right, TShiftState shift) {
  // A copy, because setting widths can place the cells again, and the followers are found by the
  // old right edge.
  const TRect cell = column->PanelCell();
  if (!shift.Contains(ssCtrl))
    for (Integer i = 0; i < FColumns->Count(); ++i) {
      const TColumnXo* other = (*FColumns)[i];
      // Cells on all panel lines are tried, and the first one in column order within reach is
      // taken, even if a later one is nearer.
      if (other != column && other->Visible() &&
          std::abs(other->PanelCell().Right - right) <= SizingZone) {
        right = other->PanelCell().Right;
        break;
      }
    }
  // The first cell of a line also holds the group indent.
  const Integer indent = cell.Width() - column->Width();
  // With indent 16 and column width 100 the cell runs from 0 to 116; dropped at 150 the column
  // becomes 134 wide, not 150.
  const Integer width = right - cell.Left - indent;
  if (width <= 1)
    return;
  const Integer change = width - column->Width();
  WithUpdate(*FColumns, [&] {
    if (!shift.Contains(ssShift))
      for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnXo* other = (*FColumns)[i];
        // Followers change by the same amount, so their right edges stay lined up. One that would
        // shrink to 1 or less is left as it is.
        if (other != column && other->Visible() && other->PanelCell().Right == cell.Right &&
            other->Width() + change > 1)
          other->SetWidth(other->Width() + change);
      }
    column->SetWidth(width);
  });
}

// Widens the cell whose right border is hit up to the next cell on any line it covers, or to the
// panel's edge. The answer is true whenever a border was hit, even if there was no room to gain.
bool TCustomDBGridXo::FitRowPanelCellAt(Integer x, Integer y) {
  const TSizingHitXo hit = SizingHitAt(x, y);
  if (hit.State != gsColSizing || hit.Index < 0 || hit.Index >= FColumns->Count())
    return false;
  TColumnXo* column = (*FColumns)[hit.Index];
  const TRect cell = column->PanelCell();
  const Integer right = cell.Right + (FOptions.Contains(dgColLines) ? GridLineWidth() : 0);
  const Integer firstLine = column->PanelLine();
  const Integer lastLine = firstLine + column->PanelLineCount() - 1;
  Integer edge = FRowPanel->Width();
  bool panelEdge = true;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    const TColumnXo* other = (*FColumns)[i];
    const bool sharesLine = other->PanelLine() <= lastLine &&
                            other->PanelLine() + other->PanelLineCount() - 1 >= firstLine;
    // Keeps the nearest start to the right. The extra 1 also admits a cell that starts exactly at
    // the panel's edge, as long as no other has been found.
    if (other != column && other->Visible() && sharesLine && other->PanelCell().Left >= right &&
        other->PanelCell().Left < edge + (panelEdge ? 1 : 0)) {
      edge = other->PanelCell().Left;
      panelEdge = false;
    }
  }
  // With column lines of 1 on, a cell ending at the panel's edge of 200 has right 201, so there is
  // nothing to fill.
  if (edge < right)
    return true;
  // With lines of 1, a cell ending at 100 has right 101. A neighbour at 151 adds 50, so the cell
  // ends at 150 and its line still fits before the neighbour. At the panel's edge no line follows,
  // hence the extra pixel.
  column->SetWidth(edge + column->Width() - right + (panelEdge ? 1 : 0));
  return true;
}

// ---------------------------------------------------------------------------
// Moving panel cells by their title parts

void TCustomDBGridXo::StartPanelCellMove(Integer x, Integer y) {
  // The pressed column must be set before this call, as it is used without a check.
  TColumnXo* column = FPanelPressedColumn;
  StopTracking();
  SetMouseCapture(true);
  const TRect titles = CellRect(FIndicatorOffset, 0);
  const TRect title = Shifted(column->PanelCell(), titles.Left, titles.Top);
  FPanelMoveTarget = column;
  FPanelMoveLine = column->PanelLine();
  // Keeps the box gripped where the title was pressed: pressed 10 pixels inside the title, the box
  // stays 10 pixels left of the pointer.
  FPanelDragOffset = TPoint{title.Left - FMouseDownPos.X, title.Top - FMouseDownPos.Y};
  FPanelMoveLastX = x;
  FMouseState = dgsPanelCellMovingXo;
  GridDragBox()->StartShow(this, TPoint{x + FPanelDragOffset.X, y + FPanelDragOffset.Y},
                           title.Width(), title.Height());
  // Run once at once, so the target and the marker line are right before the pointer moves again.
  PanelCellMoveMouseMove({}, x, y);
}

void TCustomDBGridXo::PanelCellMoveMouseMove(TShiftState shift, Integer x, Integer y) {
  TColumnXo* moved = FPanelPressedColumn ? FPanelPressedColumn : FPanelMoveTarget;
  if (InGroupPanel(y) && moved) {
    // Into the group panel: the cell's column becomes a grouping level.
    GridDragBox()->Hide();
    GridMoveLine()->Hide();
    // The drag carries on as that of a column, not of an existing level, so the level is cleared
    // and the column is set before handing over.
    FPanelLevel = nullptr;
    FPanelDragColumn = moved;
    BeginGroupPanelDrag(shift, x, y);
    return;
  }
  const Integer lineHeight = CalcDefaultTitleRowHeight();
  const Integer step = lineHeight + GridLineWidth();
  const TRect titles = CellRect(FIndicatorOffset, 0);
  // A pointer above the titles counts as on the first line.
  const Integer py = std::max(y - titles.Top, 0);
  const Integer px = x - titles.Left;
  FPanelMoveLine = std::clamp(py / std::max(step, 1), 0,
                              std::max(FRowPanel->Height() / std::max(step, 1) - 1, 0));
  FPanelMoveTarget = nullptr;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumnXo* column = (*FColumns)[i];
    const TRect& r = column->PanelCell();
    // The target is the last cell on the pointer's line that ends at or before the pointer. With
    // cells ending at 100 and 200 and the pointer at 150 it is the first, and the marker stands at
    // 100. No target means the front of the line.
    if (column->Visible() && py >= r.Top && py < r.Bottom && r.Right <= px &&
        (!FPanelMoveTarget || r.Right > FPanelMoveTarget->PanelCell().Right))
      FPanelMoveTarget = column;
  }
  // While the grid scrolls under it the box stays where it is; only the marker is placed again.
  if (!PanelCellMoveScrolls(moved, x))
    GridDragBox()->MoveToPoint(this, TPoint{x + FPanelDragOffset.X, y + FPanelDragOffset.Y});
  const Integer markerX =
      titles.Left + (FPanelMoveTarget ? FPanelMoveTarget->PanelCell().Right : 0);
  const TPoint marker{markerX, titles.Top + FPanelMoveLine * step};
  if (GridMoveLine()->IsShown())
    GridMoveLine()->MoveToPoint(this, marker);
  else if (moved)
    GridMoveLine()->StartShowLine(this, marker, true, moved->PanelCell().Height());
}

// A box out of the client area on the side the pointer moves to keeps the
// grid scrolling under it every 60 ms, by half a scroll step a tick.
bool TCustomDBGridXo::PanelCellMoveScrolls(const TColumnXo* moved, Integer x) {
  const Integer boxLeft = x + FPanelDragOffset.X;
  const Integer boxRight = boxLeft + (moved ? moved->PanelCell().Width() : 0);
  // A pointer at rest gives 0, which both tests below accept. The timer repeats the move with the
  // last position, so scrolling goes on while the mouse is held still.
  const Integer dx = x - FPanelMoveLastX;
  FPanelMoveLastX = x;
  if (boxRight > ClientWidth() && dx >= 0)
    FPanelScrollDirection = 1;
  else if (boxLeft < 0 && dx <= 0)
    FPanelScrollDirection = -1;
  else
    FPanelScrollDirection = 0;
  if (FPanelScrollDirection == 0) {
    // Stops as soon as the box is back inside or the pointer turns away from the edge.
    StopTimer();
    return false;
  }
  StartTimer(PanelScrollInterval);
  return true;
}

void TCustomDBGridXo::PanelCellMoveTick() {
  // At least one pixel, since half of a step of 1 would be 0 and the scrolling would stand still.
  ScrollByPixels(FPanelScrollDirection * std::max(GetHorzScrollStep() / 2, 1), 0);
  // The titles have moved under a resting pointer, so the target, line and marker are worked out
  // again.
  PanelCellMoveMouseMove({}, FLastMousePos.X, FLastMousePos.Y);
}

void TCustomDBGridXo::EndPanelCellMove(bool drop) {
  StopTimer();
  GridDragBox()->Hide();
  GridMoveLine()->Hide();
  FMouseState = dgsNormalXo;
  // The fields are read and cleared before the early return, so a cancelled move leaves no column
  // behind for the next press.
  TColumnXo* moved = FPanelPressedColumn;
  TColumnXo* target = FPanelMoveTarget;
  FPanelPressedColumn = nullptr;
  FPanelMoveTarget = nullptr;
  if (!drop || !moved || (target == moved && FPanelMoveLine == moved->PanelLine()))
    return;
  // The cell goes after the cells that end at or before the target's
  // right edge.
  Integer last = -1;
  if (target)
    for (Integer i = 0; i < FColumns->Count(); ++i)
      if ((*FColumns)[i]->Visible() &&
          (*FColumns)[i]->PanelCell().Right <= target->PanelCell().Right)
        last = i;
  // Moving a column up from before last shifts the ones between down by one, so last itself is the
  // place behind them; from further back it is last + 1. With last 2, column 0 goes to 2 and
  // column 4 goes to 3. Without a target last is -1 and the column goes to the front.
  const Integer index = moved->Index() <= last ? last : std::min(last + 1, FColumns->Count() - 1);
  WithUpdate(*FColumns, [&] {
    // Line and index together settle the cell's place, because the layout packs each line in
    // column order. Both change within one update.
    moved->SetPanelLine(FPanelMoveLine);
    moved->SetIndex(index);
  });
}
