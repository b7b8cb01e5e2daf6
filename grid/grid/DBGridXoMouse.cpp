// The data grid's mouse: presses on titles (title buttons, sort marking,
// column selection, column moving), on the indicator and on data cells
// (current record and column, row and rectangle selection by dragging,
// check boxes), automatic scrolling while a selection is dragged beyond the
// data, and the click events.
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoKeys.h"
#include "grid/grid/DBGridXoSelection.h"

namespace {

// One window timer serves column, row and rectangle selection as well as record and panel cell
// dragging; HandleMouseTimer tells them apart by FMouseState and the tracking flags. Setting it
// again under the same id replaces the running timer rather than adding a second.
constexpr UINT_PTR GestureTimerId = 1;
constexpr Integer FirstGestureInterval = 60;

// Whether a point of a title cell lies on the column's own title, below the
// bands of a multi-line title, which belong to no one column.
bool OnOwnTitlePart(TCustomDBGridXo* grid, Integer gridCol, Integer y) {
  // Without a multi-line title there is no leaf and the whole title cell counts. With one, a cell
  // whose bottom is 60 and a leaf 20 high give the column the points with y above 40; y = 40 still
  // belongs to the band.
  const THeadTreeNode* leaf =
      grid->IsMultiTitleActive() ? grid->LeafOfColumn(grid->RawToDataColumn(gridCol)) : nullptr;
  return !leaf || y > grid->CellRect(gridCol, 0).Bottom - leaf->Height;
}

bool IsCheckOrImageKind(const TColumnXo* column) {
  const TColumnValueKindXo kind = column->GetValueKind();
  return kind == cvkCheckbox || kind == cvkImages;
}

}  // namespace

// ---------------------------------------------------------------------------
// Events

void TCustomDBGridXo::CellClick(TColumnXo* column) {
  if (OnCellClick)
    OnCellClick(column);
}

void TCustomDBGridXo::TitleClick(TColumnXo* column) {
  if (OnTitleClick)
    OnTitleClick(column);
}

void TCustomDBGridXo::TitleBtnClick(Integer aCol, TColumnXo* column) {
  if (OnTitleBtnClick)
    OnTitleBtnClick(this, aCol, column);
}

// The caller passes the column's own setting in enabled and the handler may overrule it either
// way. An index outside the columns turns the button off without asking the handler.
void TCustomDBGridXo::CheckTitleButton(Integer aCol, bool& enabled) {
  if (aCol < 0 || aCol >= FColumns->Count()) {
    enabled = false;
    return;
  }
  if (OnCheckButton)
    OnCheckButton(this, aCol, (*FColumns)[aCol], enabled);
}

// A handler takes the place of the built-in sorting: FCenter sorts only when no handler is set.
void TCustomDBGridXo::SortMarkingChanged() {
  if (!FOptionsXo.Contains(dghAutoSortMarking))
    return;
  if (OnSortMarkingChanged)
    OnSortMarkingChanged(this);
  else if (FCenter)
    FCenter->ApplySorting(this);
}

void TCustomDBGridXo::DefaultCellMouseClick(TGridCoord cell, TMouseButton button, TShiftState shift,
                                            Integer x, Integer y) {
  if (FCenter)
    FCenter->CellClick(this, cell, button, shift, x, y);
}

void TCustomDBGridXo::ColumnMoved(Integer fromIndex, Integer toIndex) {
  const Integer from = RawToDataColumn(fromIndex);
  const Integer to = RawToDataColumn(toIndex);
  // The filter cell being edited belongs to a column, not to a place: the
  // editor goes where its column goes.
  TColumnXo* filtered = FFilterEditMode && FFilterCol >= 0 && FFilterCol < FColumns->Count()
                            ? (*FColumns)[FFilterCol]
                            : nullptr;
  FSTFilter->BeginUpdate();
  TryFinally(
      [&] {
        if (from >= 0 && from < FColumns->Count() && to >= 0 && to < FColumns->Count())
          (*FColumns)[from]->SetIndex(to);
      },
      [&] { FSTFilter->EndUpdate(); });
  if (OnColumnMoved)
    OnColumnMoved(this, from, to);
  // The column was remembered by pointer because its index shifts with the move: with the filter
  // of column 2 being edited, moving column 0 to place 3 makes the edited column number 1. The
  // edit mode is tested again since the move or the event handler may have ended it.
  if (filtered && FFilterEditMode) {
    FFilterCol = filtered->Index();
    RepositionFilterEditor();
  }
}

// ---------------------------------------------------------------------------
// Timer 1 and tracking

void TCustomDBGridXo::StartTimer(Integer elapse) {
  if (!HandleAllocated())
    return;
  // The auto-scroll code asks for its interval on every mouse move. Setting the timer anew would
  // restart its countdown, so a steady stream of moves could keep it from firing; an unchanged
  // interval therefore leaves it running.
  if (FTimerRunning && FTimerInterval == elapse)
    return;
  // Callers pass 0 when the pointer is far outside, which is raised to 1 here. FTimerInterval
  // keeps the value as asked for, so a repeated request for 0 is still recognized as unchanged.
  SetTimer(Handle(), GestureTimerId, static_cast<UINT>(std::max(elapse, 1)));
  FTimerRunning = true;
  FTimerInterval = elapse;
}

void TCustomDBGridXo::StopTimer() {
  if (FTimerRunning && HandleAllocated())
    KillTimer(Handle(), GestureTimerId);
  // The fields are reset even when the window is gone, otherwise StartTimer would take a timer of
  // the old window for a running one and not set a new one.
  FTimerRunning = false;
  FTimerInterval = 0;
}

// Repeats the gesture's last step from FLastMousePos, because a pointer held still outside the
// data sends no moves. False means that no gesture of this code was waiting for the tick.
bool TCustomDBGridXo::HandleMouseTimer() {
  if (!FTimerRunning || !(FIndicatorTracking || FDataTracking || FMouseState != dgsNormalXo))
    return false;
  if (FMouseState == dgsRecordDraggingXo)
    RecordsDragMove(FLastMousePos, CellAtPos(FLastMousePos.X, FLastMousePos.Y).Y);
  else if (FMouseState == dgsPanelCellMovingXo)
    PanelCellMoveTick();
  else
    ColsSelectingAutoScroll();
  return true;
}

// Ends the gestures that set FTracking and does nothing for the others, whose state CancelMode and
// MouseUp clear themselves. It resets FPressedTitleCol and FMouseState, so a caller that still
// needs them must copy them first, as TitleButtonUp does.
void TCustomDBGridXo::StopTracking() {
  if (!FTracking)
    return;
  if (FMouseState == dgsRecordDraggingXo)
    EndRecordsDrag(FLastMousePos.X, FLastMousePos.Y, false);
  StopTimer();
  FIndicatorTracking = false;
  // The title is marked for repainting while its column is still known; FPressedTitleCol is
  // cleared further down, and the painting that follows finds the button released.
  if (FPressedTitleCol >= 0 && FPressedTitleDown)
    InvalidateCell(FPressedTitleCol, 0);
  FPressedTitleDown = false;
  // Cleared before the capture is given up, so that a cancellation caused by losing the capture
  // finds tracking already off and returns at the top.
  FTracking = false;
  SetMouseCapture(false);
  FPressedTitleCol = -1;
  FDataTracking = false;
  FMouseState = dgsNormalXo;
  FIndicatorTitlePressed = false;
}

void TCustomDBGridXo::CancelMode() {
  FPendingSelectionDrag = false;
  TCustomGridXo::CancelMode();
  StopTracking();
  // StopTracking returns at once when FTracking is off, so a gesture that runs without that flag
  // still has its timer and state to clear here.
  if (FMouseState != dgsNormalXo)
    StopTimer();
  FMouseState = dgsNormalXo;
}

// False means that the grid asked for the focus and did not become the active control, and
// MouseDown then drops the press. A grid that is being designed or cannot take the focus answers
// true, so its press goes on.
bool TCustomDBGridXo::AcquireFocus() {
  if (IsDesigning() || !CanFocus())
    return true;
  if (!IsActiveControl())
    SetFocus();
  return IsActiveControl();
}

bool TCustomDBGridXo::IsColumnSelectZone(Integer x, Integer y) {
  if (!FDataLink->Active() || !FOptions.Contains(dgMultiSelect) || !FOptions.Contains(dgTitles) ||
      FOptions.Contains(dgRowSelect) || !FAllowedSelections.Contains(gstColumns) || IsDesigning())
    return false;
  const TGridCoord cell = CellAtPos(x, y);
  if (cell.Y != 0 || cell.X < FIndicatorOffset || cell.X >= ColCount())
    return false;
  // The filter button wins where it overlaps the strip, so a press there opens the list instead of
  // selecting the column.
  if (IsTitleFilterButtonAt(cell, RawToDataColumn(cell.X), x, y))
    return false;
  const TRect rect = CellRect(cell.X, cell.Y);
  // The strip lies along the bottom edge of the title. In a title row lower than
  // ColumnSelectZoneHeight it is cut to the row's height and the whole cell selects.
  return y >= rect.Bottom - std::min<Integer>(ColumnSelectZoneHeight, rect.Bottom - rect.Top);
}

// The title cell under a point; in the row panel the grid column of the
// panel cell whose title part lies there (-1 when none).
TGridCoord TCustomDBGridXo::TitleCellAt(Integer x, Integer y) const {
  TGridCoord cell = CellAtPos(x, y);
  if (!FRowPanel->Active() || cell.Y != 0 || cell.X != FIndicatorOffset)
    return cell;
  const TRect r = CellRect(cell.X, cell.Y);
  // The panel is scrolled by pixels inside its grid cell.
  const Integer scrolled = IsRightToLeft() ? -LeftColOffset() : LeftColOffset();
  // The point is turned into panel coordinates: with the cell's left edge at 12 and the panel
  // scrolled by 100, x = 52 is looked up at 140. Right to left the scroll offset is subtracted
  // instead.
  const TColumnXo* column = FindPanelColumnAt(TPoint{x - r.Left + scrolled, y - r.Top}, true);
  cell.X = column ? DataToRawColumn(column->Index()) : -1;
  return cell;
}

// True for a data cell of a check-box or image column. The bounds are tested before GetCellType is
// asked, so a cell of {-1, -1} is simply refused; dataCol is meaningful to the caller only when
// the result is true.
bool TCustomDBGridXo::IsCheckCell(TGridCoord cell, Integer& dataCol) {
  Integer dataRow = 0;
  if (cell.X < 0 || cell.Y < 0 || cell.X >= ColCount() || cell.Y >= RowCount())
    return false;
  const TCellTypeXo type = GetCellType(cell.X, cell.Y, dataCol, dataRow);
  return type.ColKind == cakData && type.RowKind == cakData && dataCol >= 0 &&
         dataCol < FColumns->Count() && IsCheckOrImageKind((*FColumns)[dataCol]);
}

// ---------------------------------------------------------------------------
// Press

void TCustomDBGridXo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // DataMouseDown gives up when the mouse is not captured, so a right press has to take the
  // capture here to get through its selection steps.
  if (button == mbRight)
    SetMouseCapture(true);
  // What the previous press left is cleared before the first return, so a press that is refused or
  // handled elsewhere cannot be paired with an old cell on release.
  FMouseDownCell = {-1, -1};
  FCheckDownCell = {-1, -1};
  FPressedTitleCol = -1;
  FMouseDownShift = shift;
  FMouseDownPos = {x, y};
  if (!AcquireFocus()) {
    SetMouseCapture(false);
    return;
  }
  // The group panel is tested before the point is turned into a cell. The tests after it go from
  // special to general: a double click in the row panel, other double clicks, sizing borders,
  // titles, then data.
  if (InGroupPanel(y)) {
    GroupPanelMouseDown(button, shift, x, y);
    return;
  }
  const TGridCoord cell = CellAtPos(x, y);
  FMouseDownCell = cell;
  if (FRowPanel->Active() && button == mbLeft && shift.Contains(ssDouble) &&
      FitRowPanelCellAt(x, y))
    return;
  if (button == mbLeft && shift.Contains(ssDouble)) {
    DoubleClickDown(shift, x, y);
    return;
  }
  const TSizingHitXo sizing = SizingHitAt(x, y);
  if (sizing.State != gsNormal) {
    FDataLink->UpdateRecord();
    // The core is not told of this press, so its state stays normal; FTraceSizingCol alone makes
    // MouseMove resize the column, and MouseUp sets it back to -1.
    if (FOptionsXo.Contains(dghTraceColSizing) && button == mbLeft && sizing.State == gsColSizing) {
      // The widths follow the pointer; the core draws no sizing line.
      FTraceSizingCol = sizing.Index;
      FTraceSizingOfs = sizing.Ofs;
      return;
    }
    TCustomGridXo::MouseDown(button, shift, x, y);
    return;
  }
  // FullRowCount also takes in the footer rows that lie below RowCount. A press there passes this
  // test but neither the title nor the data branch, and ends in the plain control handling at the
  // bottom.
  const bool validCell =
      cell.X >= 0 && cell.Y >= 0 && cell.X < ColCount() && cell.Y < FullRowCount();
  if (validCell && cell.Y < GetTopDataOffset()) {
    // Remembers which panel title was pressed so that MouseMove can start moving that panel cell
    // once the pointer has gone more than 3 pixels.
    FPanelPressedColumn = nullptr;
    if (FRowPanel->Active() && button == mbLeft) {
      const TGridCoord title = TitleCellAt(x, y);
      if (title.X >= FIndicatorOffset && RawToDataColumn(title.X) < FColumns->Count())
        FPanelPressedColumn = (*FColumns)[RawToDataColumn(title.X)];
    }
    // With the row panel active the press stops here even when TitleMouseDown returns true: the
    // panel's titles share one grid cell, so the core could not move them as grid columns.
    if (!TitleMouseDown(button, shift, x, y) || FRowPanel->Active())
      return;
    // The button passed on below may differ from the one pressed, since TitleMouseDown turns a
    // right press that moves a column into a left one.
    FDataLink->UpdateRecord();
    Canvas()->Pen()->SetColor(clSilver);
    TCustomGridXo::MouseDown(button, shift, x, y);
    return;
  }
  if (validCell && cell.Y < RowCount() && FDataLink->Active()) {
    if (CheckBeginRecordsDrag(x, y, false) ||
        (button == mbLeft && CheckTreeExpandButton(x, y, false)))
      return;
    Integer dataCol = -1;
    Integer dataRow = -1;
    GetCellType(cell.X, cell.Y, dataCol, dataRow);
    TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow);
    // A press on the indicator of a group row is not taken here; it goes on to DataMouseDown like
    // that of other rows.
    if (node && node->IsGroup && cell.X >= FIndicatorOffset) {
      FDataLink->UpdateRecord();
      GroupRowMouseDown(button, shift, node, x, y);
      return;
    }
    if (FRowPanel->Active() && cell.X >= FIndicatorOffset) {
      RowPanelDataMouseDown(button, shift, cell, x, y);
      return;
    }
    DataMouseDown(button, shift, cell, dataCol);
    return;
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomDBGridXo::DoubleClickDown(TShiftState shift, Integer x, Integer y) {
  Integer dataCol = -1;
  // Columns with DblClickNextVal step here on the double click, and the release handlers skip
  // them. For the other columns the first release does the step, and the second press arrives here
  // without marking a check cell, so a double click steps them once.
  if (IsCheckCell(FMouseDownCell, dataCol) && FDataLink->Active()) {
    TColumnXo* column = (*FColumns)[dataCol];
    if (column->DblClickNextVal())
      column->SetNextFieldValue(shift.Contains(ssShift) ? -1 : 1);
  }
  TCustomControl::MouseDown(mbLeft, shift, x, y);
}

// A press in the title rows. False when the grid handled it all; true when
// the core's press handling (column moving and sizing) is to follow.
bool TCustomDBGridXo::TitleMouseDown(TMouseButton& button, TShiftState shift, Integer x,
                                     Integer y) {
  const TGridCoord cell = TitleCellAt(x, y);
  if (cell.X < 0)
    return false;
  Integer dataCol = -1;
  Integer dataRow = -1;
  const TCellTypeXo type = GetCellType(cell.X, cell.Y, dataCol, dataRow);
  const bool dataColumn = type.ColKind == cakData && dataCol >= 0 && dataCol < FColumns->Count();
  if (IsFilterRow(cell.X, cell.Y)) {
    if (dataColumn && !IsDesigning() && (button == mbLeft || button == mbRight))
      FilterCellMouseDown(button, x, y, dataCol);
    return false;
  }
  if (dataColumn && !IsDesigning() && IsTitleFilterButtonAt(cell, dataCol, x, y)) {
    // While a list is open the press closes it, whichever column's button was hit; opening another
    // column's list takes a second press.
    if (FTitleListOpen)
      CloseTitleFilterList(false);
    else
      DropDownColumnTitleFilter((*FColumns)[dataCol]);
    InvalidateTitleRows();
    return false;
  }
  if (dataColumn && IsColumnSelectZone(x, y)) {
    StartColumnSelecting(shift, dataCol);
    return false;
  }
  if (dataColumn && !IsDesigning() && OnOwnTitlePart(this, cell.X, y)) {
    // The core moves columns with the left button. The button is a reference, so the change
    // reaches MouseDown's call of the core, and FRightColumnMove makes MouseUp translate the
    // release in the same way.
    if (button == mbRight && FOptionsXo.Contains(dghColumnMove)) {
      button = mbLeft;
      FRightColumnMove = true;
    } else if (button == mbLeft) {
      bool enabled = (*FColumns)[dataCol]->Title()->TitleButton();
      CheckTitleButton(dataCol, enabled);
      // A title button keeps the press from the core, which would start moving the column at once;
      // TitleButtonMove hands it over later if the pointer is dragged far enough. The pressed look
      // needs the capture, since without it a release outside the grid would go unnoticed.
      if (enabled) {
        if (MouseCapture()) {
          FTracking = true;
          FPressedTitleCol = cell.X;
          FPressedTitleDown = true;
          InvalidateCell(cell.X, cell.Y);
        }
        return false;
      }
    }
  }
  if (cell.X == 0 && cell.Y == 0 && HasIndicatorColumn() && FIndicatorOffset > 0) {
    const TRect rect = CellRect(0, 0);
    if (FCenter)
      FCenter->IndicatorTitleClick(this, cell, button, shift, x - rect.Left, y - rect.Top);
    InvalidateEditor();
  }
  return true;
}

// Shift extends the column selection to this column, Ctrl turns this one column on or off, and a
// plain press replaces the selection. FMouseState routes later moves to ColumnSelectingMove and
// timer ticks to AutoScrollColumns.
void TCustomDBGridXo::StartColumnSelecting(TShiftState shift, Integer dataCol) {
  TColumnXo* column = (*FColumns)[dataCol];
  InvalidateCol(DataToRawColumn(dataCol));
  FMouseState = dgsColSelectingXo;
  FTracking = true;
  StartTimer(FirstGestureInterval);
  TDBGridXoSelectionCols* columns = FSelection->Columns();
  if (shift.Contains(ssShift)) {
    columns->SelectShift(column);
  } else if (shift.Contains(ssCtrl)) {
    columns->InvertSelect(column);
  } else {
    Invalidate();
    columns->Select(column, false);
  }
}

void TCustomDBGridXo::DataMouseDown(TMouseButton button, TShiftState shift, TGridCoord cell,
                                    Integer dataCol) {
  const bool indicatorColumn = cell.X < FIndicatorOffset;
  // A left press on the buttons the cell shows (at its left end right to
  // left) opens the editor and presses the editor's button there.
  bool onButtons = false;
  if (button == mbLeft && !indicatorColumn && dataCol >= 0 && dataCol < FColumns->Count()) {
    const TRect rect = CellRect(cell.X, cell.Y);
    const Integer width = ShownCellButtonsWidth((*FColumns)[dataCol], cell);
    const Integer x = FMouseDownPos.X;
    // With a cell from 100 to 200 and buttons 17 wide, the x values 183 to 199 hit the buttons;
    // right to left it is 100 to 116. A width of 0 means that no buttons are shown.
    onButtons = width > 0 && (IsRightToLeft() ? x >= rect.Left && x < rect.Left + width
                                              : x >= rect.Right - width && x < rect.Right);
  }
  // A return inside the lambda leaves only the lambda. This flag carries the decision out, so that
  // EndLayout still runs and the rest of the press is skipped.
  bool endedEarly = false;
  BeginLayout();
  TryFinally(
      [&] {
        // The edit in progress is handed over and the editor hidden before MoveBy changes the
        // current record; in the other order the text would meet the wrong record.
        FDataLink->UpdateRecord();
        HideEditor();
        // The old cell, column and bookmark, and the hit on the detail button, are taken before
        // the move. The move can scroll the rows away from under the pointer, and a Shift press
        // needs the old place as the anchor of its rectangle.
        const TGridCoord before{Col(), Row()};
        const bool onDetailButton =
            FRowDetailPanel->Active() && CheckRowDetailButton(FMouseDownPos.X, FMouseDownPos.Y);
        const Integer oldDataCol = SelectedIndex();
        const TBookmarkStr oldBookmark = FDataLink->DataSet()->Bookmark();
        const bool extendRows = shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect) &&
                                (FOptions.Contains(dgRowSelect) || indicatorColumn);
        // A Shift press that extends a row selection does not move here: RowSelectDown makes the
        // move and selects the rows it passes, and it recognizes the case by the current row still
        // differing from the clicked one.
        if (cell.Y != Row() && !extendRows)
          MoveBy(cell.Y - Row());
        if (onDetailButton) {
          // The panel is switched only if the move really reached the clicked row, so a move that
          // was refused does not open the details of another record.
          if (cell.Y == Row())
            FRowDetailPanel->SetShown(!FRowDetailPanel->Shown());
          endedEarly = true;
          return;
        }
        if (!indicatorColumn && dataCol >= 0)
          SelectDataColumn(dataCol, 0, false);
        // Changing the record or column can run handlers that take the mouse away, such as one
        // showing a dialog. No release would then arrive to end a selection, so none is started.
        if (!MouseCapture()) {
          endedEarly = true;
          return;
        }
        // A press inside the selection may begin a drag of it, so the selection is left as it is.
        // The next MouseMove starts the drag; if MouseUp comes first, the press is treated as a
        // click.
        if (FAutoDragPress && button == mbLeft && !shift.Contains(ssShift) && !indicatorColumn &&
            dataCol >= 0 && IsCellInSelection(dataCol, FDataLink->DataSet()->Bookmark())) {
          FPendingSelectionDrag = true;
          endedEarly = true;
          return;
        }
        const bool rowMode = FOptions.Contains(dgRowSelect) && FOptions.Contains(dgMultiSelect);
        if (!indicatorColumn && !rowMode)
          DataAreaSelectDown(button, shift, dataCol, oldBookmark, oldDataCol);
        const bool checkBoxes = FIndicatorOptions.Contains(gioShowRowselCheckboxesXo);
        const bool rectAllowed = CanSelectType(gstRectangle);
        // Rows are selected by a press on the indicator, by one in row-select mode, or by one on
        // data when rectangles are not allowed. With row check boxes shown the last two do not
        // apply, so a press on a data cell leaves the row selection alone.
        if (CanSelectType(gstRecordBookmarks) && ((FOptions.Contains(dgRowSelect) && !checkBoxes) ||
                                                  indicatorColumn || (!rectAllowed && !checkBoxes)))
          RowSelectDown(button, shift, cell);
        // A first press on a cell only makes it current and a second one opens the editor, unless
        // the editor is to show at all times or the press hit the cell's buttons.
        if (button == mbLeft && !indicatorColumn && FOptions.Contains(dgEditing) &&
            (FOptions.Contains(dgAlwaysShowEditor) || onButtons ||
             (cell.X == before.X && cell.Y == before.Y)))
          ShowEditor();
        else if (button == mbRight || indicatorColumn)
          InvalidateEditor();
        Integer checkCol = -1;
        if (IsCheckCell(cell, checkCol))
          FCheckDownCell = cell;
      },
      [&] { EndLayout(); });
  if (endedEarly)
    return;
  // This waits until EndLayout has run, so the editor is looked up where the finished layout
  // placed it.
  if (onButtons)
    PassPressToEditor(FMouseDownPos.X, FMouseDownPos.Y);
  TCustomControl::MouseDown(button, shift, FMouseDownPos.X, FMouseDownPos.Y);
}

Integer TCustomDBGridXo::ShownCellButtonsWidth(TColumnXo* column, TGridCoord cell) const {
  return IsCellEditButtonShown(column, cell.X, cell.Y) ? GetCellButtonsWidth(column) : 0;
}

void TCustomDBGridXo::PassPressToEditor(Integer x, Integer y) {
  TInplaceEdit* editor = InplaceEditor();
  if (!EditorMode() || !editor || !editor->Visible())
    return;
  // The editor's control receives the rest of the gesture, so the grid's own selection tracking is
  // ended before the press is passed on.
  StopTracking();
  const TPoint screen = ClientToScreen(TPoint{x, y});
  TWinControl* target = this;
  TPoint local{x, y};
  // Goes down to the innermost windowed child under the point, converting the screen point anew
  // for each child. If no child lies there the target is still the grid, and nothing is sent,
  // which would otherwise bring the same press back here.
  while (auto* child = dynamic_cast<TWinControl*>(target->ControlAtPos(local, false, true))) {
    target = child;
    local = child->ScreenToClient(screen);
  }
  if (target != this)
    target->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(local.X, local.Y));
}

void TCustomDBGridXo::DataAreaSelectDown(TMouseButton button, TShiftState shift, Integer dataCol,
                                         const TBookmarkStr& oldBookmark, Integer oldDataCol) {
  FTracking = true;
  FDataTracking = true;
  const TDataSet* dataSet = FDataLink->DataSet();
  const TBookmarkStr bookmark = dataSet->Bookmark();
  if (!shift.Contains(ssCtrl) && !shift.Contains(ssShift) &&
      FOptionsXo.Contains(dghClearSelection)) {
    // A right press inside the selection keeps it, so that a pop-up menu can act on it; a right
    // press elsewhere, or any left press, clears it.
    if (button == mbLeft || !IsCellInSelection(dataCol, bookmark))
      AutoClearSelection();
  }
  if (button != mbLeft || dataCol < 0 || !CanSelectType(gstRectangle) || dataSet->IsEmpty())
    return;
  TDBGridXoSelectionRect* rect = FSelection->Rect();
  if (shift.Contains(ssShift)) {
    // False sets the anchor corner and true stretches the rectangle to a cell. Without a rectangle
    // to extend, the cell that was current before the press becomes the anchor: from column 1, a
    // Shift press on column 4 covers columns 1 to 4.
    if (FSelection->SelectionType() != gstRectangle)
      rect->Select(oldDataCol, oldBookmark, false);
    rect->Select(dataCol, bookmark, true);
  } else if (FOptionsXo.Contains(dghClearSelection)) {
    ClearSelection();
    rect->Select(dataCol, bookmark, false);
  } else {
    rect->Select(dataCol, bookmark, false);
  }
  FMouseState = dgsRectSelectingXo;
}

void TCustomDBGridXo::RowSelectDown(TMouseButton button, TShiftState shift, TGridCoord cell) {
  FShiftSelecting = false;
  const bool ctrl = shift.Contains(ssCtrl);
  if (shift.Contains(ssShift) && cell.Y != Row()) {
    FToggleMode = true;
    // The extension goes on from the anchor the earlier press left, with
    // the state that press gave it; started afresh at the current record it
    // would take the clicked row's new state and unselect what it passes.
    const TDataSet* dataSet = FDataLink->DataSet();
    FShiftSelecting =
        !FShiftSelectAnchor.empty() && dataSet->BookmarkValid(TBookmark(FShiftSelectAnchor));
    MoveBySelecting(true, cell.Y - Row(), true, false);
  } else if (button == mbLeft) {
    // Without dghClearSelection a plain press toggles the row just as Ctrl does; with it, the
    // clicked row becomes the whole selection.
    if (ctrl || !FOptionsXo.Contains(dghClearSelection)) {
      FSelectedRows->SetCurrentRowSelected(!FSelectedRows->CurrentRowSelected());
    } else {
      ClearSelection();
      FSelectedRows->SetCurrentRowSelected(true);
    }
  }
  FIndicatorTracking = true;
  FTracking = true;
  // The current row becomes the new anchor, also after a Shift press. The field below stores the
  // opposite of the row's state at this point: a plain click that has just selected the row stores
  // false.
  FShiftSelectAnchor = FDataLink->DataSet()->Bookmark();
  FShiftSelectAnchorSelected = !FSelectedRows->CurrentRowSelected();
  FShiftSelecting = true;
  FToggleMode = ctrl || !FOptionsXo.Contains(dghClearSelection);
  FMouseState = dgsRowSelectingXo;
}

// ---------------------------------------------------------------------------
// Move

void TCustomDBGridXo::MouseMove(TShiftState shift, Integer x, Integer y) {
  // Kept for the timer, which repeats the gesture from this point. The order of the tests below
  // matters: a gesture under way takes the move before a new one can begin.
  FLastMousePos = {x, y};
  if (FPendingSelectionDrag) {
    FPendingSelectionDrag = false;
    BeginDrag(true);
    return;
  }
  if (FMouseState == dgsRecordDraggingXo) {
    RecordsDragMove(TPoint{x, y}, CellAtPos(x, y).Y);
    return;
  }
  if (FMouseState == dgsGroupPanelDraggingXo) {
    GroupPanelDragMove(shift, x, y);
    return;
  }
  if (FMouseState == dgsGroupPanelButtonDownXo) {
    GroupPanelButtonMove(x, y);
    return;
  }
  if (FMouseState == dgsPanelCellMovingXo) {
    PanelCellMoveMouseMove(shift, x, y);
    return;
  }
  // A movement of 3 pixels in either direction still counts as a click; the fourth starts moving
  // the panel cell.
  if (FRowPanel->Active() && FPanelPressedColumn && shift.Contains(ssLeft) &&
      FOptionsXo.Contains(dghColumnMove) && GridState() == gsNormal && FMouseState == dgsNormalXo &&
      (std::abs(x - FMouseDownPos.X) > 3 || std::abs(y - FMouseDownPos.Y) > 3)) {
    StartPanelCellMove(x, y);
    return;
  }
  // A title moved up into the group panel becomes a grouping level there.
  if (GridState() == gsColMoving && InGroupPanel(y) && MoveIndex() >= FIndicatorOffset &&
      RawToDataColumn(MoveIndex()) < FColumns->Count()) {
    // A null level tells MouseUp that a title is being dragged and not a button of the panel, so
    // it takes the column from FPanelDragColumn.
    FPanelLevel = nullptr;
    FPanelDragColumn = (*FColumns)[RawToDataColumn(MoveIndex())];
    BeginGroupPanelDrag(shift, x, y);
    return;
  }
  if (FTraceSizingCol >= 0) {
    TraceSizingMove(x);
    return;
  }
  if (FTracking && FPressedTitleCol >= 0) {
    TitleButtonMove(x, y);
    // TitleButtonMove may have turned the press into a column move. It has then cleared
    // FPressedTitleCol, and this same move goes on to the core.
    if (FPressedTitleCol >= 0)
      return;
  } else if (FTracking && (FIndicatorTracking || FDataTracking)) {
    SelectingMove(shift, x, y);
    return;
  } else if (FMouseState == dgsColSelectingXo) {
    ColumnSelectingMove(x, y);
    return;
  }
  if (!FTracking && GridState() == gsNormal)
    UpdateGestureCursor(x, y);
  TCustomGridXo::MouseMove(shift, x, y);
}

void TCustomDBGridXo::TitleButtonMove(Integer x, Integer y) {
  const TGridCoord cell = TitleCellAt(x, y);
  const bool over =
      cell.X == FPressedTitleCol && cell.Y == 0 && OnOwnTitlePart(this, FPressedTitleCol, y);
  if (over != FPressedTitleDown) {
    FPressedTitleDown = over;
    // Panel titles are all drawn inside the single grid column at FIndicatorOffset, so that cell
    // is repainted and not the one numbered after the pressed column.
    InvalidateCell(FRowPanel->Active() ? FIndicatorOffset : FPressedTitleCol, 0);
  }
  // Panel cells are not moved as grid columns.
  if (FRowPanel->Active())
    return;
  const bool dragged = std::abs(x - FMouseDownPos.X) > TitleDragThreshold ||
                       std::abs(y - FMouseDownPos.Y) > TitleDragThreshold;
  if (FMouseState == dgsIndicatorTitleTrackingXo || !dragged || !FOptionsXo.Contains(dghColumnMove))
    return;
  // The title button is given up and the core receives the original press late, with its first
  // position and shift state, so the column move starts from where the button went down.
  // StopTracking released the capture, which the move needs again.
  StopTracking();
  SetMouseCapture(true);
  Canvas()->Pen()->SetColor(clSilver);
  TCustomGridXo::MouseDown(mbLeft, FMouseDownShift, FMouseDownPos.X, FMouseDownPos.Y);
}

void TCustomDBGridXo::SelectingMove(TShiftState shift, Integer x, Integer y) {
  const TGridRect box = GetDataBox();
  const TRect area =
      CellBoxRect(box.Left, box.Top, std::min(box.Right, ColCount() - 1), box.Bottom);
  // The point is pulled into the data area so that it meets a cell even when the pointer is
  // outside. The tests below use the real x and y, leaving what lies beyond the edge to the
  // automatic scrolling.
  const Integer cx = std::clamp(x, 0, std::max(0, area.Right - 1));
  const Integer cy = std::clamp(y, 0, std::max(0, area.Bottom - 1));
  const TGridCoord cell = CellAtPos(cx, cy);
  // A move message can arrive without the pointer having moved. Comparing with the press position
  // keeps such a message from extending the selection.
  const bool moved = x != FMouseDownPos.X || y != FMouseDownPos.Y;
  const bool selecting = moved && shift.Contains(ssLeft);
  if (y >= area.Top && y < area.Bottom && cell.Y >= box.Top && cell.Y < RowCount() &&
      cell.Y != Row())
    MoveBySelecting(selecting, cell.Y - Row(), FMouseState != dgsRectSelectingXo, false);
  if (FDataTracking && x >= area.Left && x < area.Right && cell.X >= FIndicatorOffset &&
      cell.X != Col()) {
    const Integer dataCol = RawToDataColumn(cell.X);
    SelectDataColumn(dataCol, dataCol > SelectedIndex() ? 1 : -1, false);
  }
  if (FMouseState == dgsRectSelectingXo)
    FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), moved);
  FLastMousePos = {x, y};
  ColsSelectingAutoScroll();
}

void TCustomDBGridXo::ColumnSelectingMove(Integer x, Integer y) {
  const TGridRect box = GetDataBox();
  // The area reaches from the title row to the last row and only x is tested against it, so the
  // pointer may wander down over the data while columns are being selected.
  const TRect area = CellBoxRect(box.Left, 0, std::min(box.Right, ColCount() - 1), RowCount() - 1);
  const TGridCoord cell = CellAtPos(std::clamp(x, area.Left, std::max(area.Left, area.Right - 1)),
                                    std::max(0, std::min(y, area.Bottom - 1)));
  if (x >= area.Left && x < area.Right && cell.X >= FIndicatorOffset && cell.X < ColCount()) {
    const Integer dataCol = RawToDataColumn(cell.X);
    if (dataCol < FColumns->Count())
      FSelection->Columns()->SelectShift((*FColumns)[dataCol]);
    StopTimer();
  } else {
    ColsSelectingAutoScroll();
  }
}

// ---------------------------------------------------------------------------
// Automatic scrolling

void TCustomDBGridXo::ColsSelectingAutoScroll() {
  // Called from mouse moves as well as from the timer: the scrolling routine it picks starts the
  // timer while the pointer is outside the area and stops it once the pointer is back.
  if (FMouseState == dgsColSelectingXo)
    AutoScrollColumns(FLastMousePos.X);
  else if (FIndicatorTracking || FDataTracking)
    AutoScrollRows(FLastMousePos.X, FLastMousePos.Y);
}

void TCustomDBGridXo::AutoScrollColumns(Integer x) {
  const TGridRect box = GetDataBox();
  const TRect area = CellBoxRect(box.Left, 0, std::min(box.Right, ColCount() - 1), 0);
  Integer distance = 0;
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  if (x >= area.Right) {
    distance = x - area.Right + 1;
    if (info.Horz.LastFullCell < ColCount() - 1)
      SetLeftCol(LeftCol() + 1);
    // The scroll has changed which columns fit, so the layout is computed again before the last
    // fully visible column is taken as the end of the selection.
    CalcDrawInfo(info);
    const Integer last = RawToDataColumn(std::min(info.Horz.LastFullCell, ColCount() - 1));
    if (last >= 0 && last < FColumns->Count())
      FSelection->Columns()->SelectShift((*FColumns)[last]);
  } else if (x < area.Left) {
    distance = area.Left - x;
    if (LeftCol() > FixedCols())
      SetLeftCol(LeftCol() - 1);
    const Integer first = RawToDataColumn(LeftCol());
    if (first >= 0 && first < FColumns->Count())
      FSelection->Columns()->SelectShift((*FColumns)[first]);
  }
  if (distance == 0) {
    StopTimer();
    return;
  }
  // The farther out, the faster: 5 pixels give a tick every 150 ms, and from 20 pixels on the
  // result is 0, which StartTimer raises to 1.
  StartTimer(std::max(0, 200 - 10 * distance));
}

void TCustomDBGridXo::AutoScrollRows(Integer x, Integer y) {
  const TGridRect box = GetDataBox();
  const TRect area =
      CellBoxRect(box.Left, box.Top, std::min(box.Right, ColCount() - 1), box.Bottom);
  Integer vertical = 0;
  Integer dy = 0;
  if (y < area.Top) {
    vertical = -1;
    dy = area.Top - y;
  } else if (y > area.Bottom + 1) {
    vertical = 1;
    dy = y - area.Bottom - 1;
  }
  Integer horizontal = 0;
  Integer dx = 0;
  if (x < area.Left) {
    horizontal = -1;
    dx = area.Left - x;
  } else if (x > area.Right) {
    horizontal = 1;
    dx = x - area.Right;
  }
  // The larger distance sets the pace for both directions, so a pointer far out to the side also
  // speeds up the vertical scrolling.
  const Integer d = std::max(dx, dy);
  if (d == 0) {
    StopTimer();
    return;
  }
  // Up to 5 pixels outside no record is passed although the timer runs; 30 pixels pass 5 records a
  // tick, and from 48 on it stays at 8.
  const Integer records = std::min(d / 6, 8);
  BeginLayout();
  TryFinally(
      [&] {
        if (vertical != 0 && records > 0) {
          // A rectangle needs just the new current record, as its corner is set after both moves;
          // row selection has to mark the records on the way.
          if (FMouseState == dgsRectSelectingXo)
            MoveBy(vertical * records);
          else
            MoveBySelecting(true, vertical * records, true, false);
        }
        if (horizontal != 0 && FDataTracking && FMouseState != dgsRowSelectingXo) {
          const Integer next = SelectedIndex() + horizontal;
          if (next >= 0 && next < FColumns->Count())
            SelectDataColumn(next, horizontal, false);
        }
        if (FMouseState == dgsRectSelectingXo)
          FSelection->Rect()->Select(std::max(SelectedIndex(), 0), FDataLink->DataSet()->Bookmark(),
                                     true);
      },
      [&] { EndLayout(); });
  // Paints now, so the scrolled rows are seen before the next tick; the interval falls to 0 from
  // 14 pixels on.
  Update();
  StartTimer(std::max(0, 200 - 15 * d));
}

// ---------------------------------------------------------------------------
// Release

// The sized column's width follows the pointer; with AutoFitColWidths only
// while every column right of it keeps a pixel.
void TCustomDBGridXo::TraceSizingMove(Integer x) {
  Integer pos = x + FTraceSizingOfs;
  if (IsRightToLeft())
    pos = ClientWidth() - pos;
  const Integer left = CellRect(FTraceSizingCol, 0).Left;
  const Integer width = std::max(pos - left, 1);
  if (FAutoFitColWidths && !IsDesigning()) {
    const Integer room = (ColCount() - FTraceSizingCol) * (1 + GridLineWidth());
    if (pos > ClientWidth() - room)
      return;
  }
  SetColWidths(FTraceSizingCol, width);
  Update();
}

void TCustomDBGridXo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (FMouseState == dgsPanelCellMovingXo) {
    // The final position is processed first, since it can turn the panel cell move into a group
    // panel drag; the state is therefore read again to choose how to end it.
    PanelCellMoveMouseMove(shift, x, y);
    if (FMouseState == dgsPanelCellMovingXo)
      EndPanelCellMove(true);
    else if (FMouseState == dgsGroupPanelDraggingXo)
      EndGroupPanelDrag(InGroupPanel(y), x);
    FPanelPressedColumn = nullptr;
    TCustomControl::MouseUp(button, shift, x, y);
    return;
  }
  FPanelPressedColumn = nullptr;
  if (FRowPanel->Active() && (GridState() == gsRowSizing || GridState() == gsColSizing)) {
    const bool lines = GridState() == gsRowSizing;
    const Integer index = SizingIndex();
    const Integer position = SizingPosition();
    // The core's sizing is cancelled so that it does not size the grid column that holds the whole
    // panel. State, index and position are read beforehand because cancelling resets them; the
    // result is then applied to the panel's column.
    TCustomGridXo::CancelMode();
    if (index >= 0 && index < FColumns->Count()) {
      TColumnXo* column = (*FColumns)[index];
      if (lines)
        EndRowPanelLineSizing(column, y - FMouseDownPos.Y, shift);
      else
        EndRowPanelWidthSizing(
            column, position - CellRect(FIndicatorOffset, 0).Left + LeftColOffset(), shift);
    }
    TCustomControl::MouseUp(button, shift, x, y);
    return;
  }
  if (FMouseState == dgsGroupPanelDraggingXo) {
    // Level and column are copied before EndGroupPanelDrag ends the drag they belong to.
    TGridDataGroupLevelXo* level = FPanelLevel;
    // A panel button's column, or a title that passed through the panel.
    TColumnXo* column = level ? level->Column() : FPanelDragColumn;
    const bool inPanel = InGroupPanel(y);
    EndGroupPanelDrag(inPanel, x);
    if (column && !inPanel && y < CellRect(0, GetTopDataOffset()).Top) {
      // The column shows where it is dropped, as a column moved there.
      const TGridCoord cell = CellAtPos(x, y);
      const Integer dataCol = RawToDataColumn(cell.X);
      TColumnXo* target =
          dataCol >= 0 && dataCol < FColumns->Count() ? (*FColumns)[dataCol] : nullptr;
      // The target was looked up first, while the titles still stood where the user dropped the
      // column.
      if (level)
        RemoveGroupLevel(level);
      if (target && target != column)
        column->SetIndex(target->Index());
    }
    TCustomControl::MouseUp(button, shift, x, y);
    return;
  }
  if (FMouseState == dgsGroupPanelButtonDownXo) {
    GroupPanelButtonClick();
    TCustomControl::MouseUp(button, shift, x, y);
    return;
  }
  if (FTraceSizingCol >= 0) {
    FTraceSizingCol = -1;
    TCustomControl::MouseUp(button, shift, x, y);
    return;
  }
  if (FMouseState == dgsRecordDraggingXo) {
    FLastMousePos = {x, y};
    TryFinally([&] { EndRecordsDrag(x, y, true); }, [&] { StopTracking(); });
    TCustomControl::MouseUp(button, shift, x, y);
    return;
  }
  if (FPendingSelectionDrag) {
    // No drag came of the press on the selection: it was a click there.
    FPendingSelectionDrag = false;
    if (shift.Contains(ssCtrl) && FOptions.Contains(dgRowSelect))
      FSelectedRows->SetCurrentRowSelected(!FSelectedRows->CurrentRowSelected());
    else
      AutoClearSelection();
  }
  FMouseState = dgsNormalXo;
  FShiftSelecting = false;
  if (FTracking && FPressedTitleCol >= 0) {
    // The core did not see the press of a title button, so it is not given the release either.
    if (TitleButtonUp(x, y))
      return;
  } else if (FRightColumnMove) {
    FRightColumnMove = false;
    SetMouseCapture(false);
    button = mbLeft;
  }
  if (FIndicatorTracking || FDataTracking)
    StopTracking();
  StopTimer();
  // Read before the core handles the release, which ends its sizing state. A release that ends a
  // sizing is no click, so the click events and the check-box step below are skipped.
  const TGridStateXo coreState = GridState();
  FUserSizedRow = coreState == gsRowSizing;
  TryFinally([&] { TCustomGridXo::MouseUp(button, shift, x, y); }, [&] { FUserSizedRow = false; });
  if (coreState == gsRowSizing || coreState == gsColSizing)
    return;
  const TGridCoord cell = CellAtPos(x, y);
  if (button == mbLeft && cell.X >= FIndicatorOffset && cell.X < ColCount() && cell.Y >= 0) {
    const Integer dataCol = RawToDataColumn(cell.X);
    TColumnXo* column = dataCol < FColumns->Count() ? (*FColumns)[dataCol] : nullptr;
    if (FRowPanel->Active())
      column = PanelColumnAt(x, y);
    if (column && cell.Y < GetTopDataOffset() && !IsFilterRow(cell.X, cell.Y))
      TitleClick(column);
    else if (column && cell.Y < RowCount() && FDataLink->Active() &&
             !CheckTreeExpandButton(x, y, true))
      CellClick(column);
  }
  if (FRowPanel->Active())
    PanelCheckCellUp(shift, cell, PanelColumnAt(x, y));
  else
    CheckCellUp(shift, cell);
}

// The column of the panel cell under a point (its title part in the title
// row), or nullptr.
TColumnXo* TCustomDBGridXo::PanelColumnAt(Integer x, Integer y) const {
  const TGridCoord cell = CellAtPos(x, y);
  if (cell.X != FIndicatorOffset || cell.Y < 0 || cell.Y >= RowCount())
    return nullptr;
  const TRect r = CellRect(cell.X, cell.Y);
  const Integer scrolled = IsRightToLeft() ? -LeftColOffset() : LeftColOffset();
  return FindPanelColumnAt(TPoint{x - r.Left + scrolled, y - r.Top}, cell.Y < GetTopDataOffset());
}

// A check-box or image cell of a panel steps its value when pressed and
// released on the same cell.
void TCustomDBGridXo::PanelCheckCellUp(TShiftState shift, TGridCoord cell, TColumnXo* column) {
  // Both remembered values are cleared before any test, so one press can step a value at most
  // once. A pressed column that equals the released one also proves that column is not null.
  TColumnXo* pressed = FPanelCheckColumn;
  const TGridCoord down = FCheckDownCell;
  FPanelCheckColumn = nullptr;
  FCheckDownCell = {-1, -1};
  if (!pressed || pressed != column || !(cell == down) || shift.Contains(ssDouble) ||
      !FDataLink->Active() || column->DblClickNextVal())
    return;
  column->SetNextFieldValue(shift.Contains(ssShift) ? -1 : 1);
}

// The release of a title button: a click when it ends over the pressed
// title. True when nothing else is to happen.
bool TCustomDBGridXo::TitleButtonUp(Integer x, Integer y) {
  // Copied before StopTracking sets the field to -1.
  const Integer pressed = FPressedTitleCol;
  const TGridCoord cell = TitleCellAt(x, y);
  // With the mouse captured, releases outside the window arrive here too, so the client area is
  // tested as well as the title.
  const bool click = x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight() &&
                     cell.X == pressed && cell.Y == 0 && OnOwnTitlePart(this, pressed, y);
  StopTracking();
  if (!click)
    return true;
  const Integer dataCol = HasIndicatorColumn() ? pressed - 1 : pressed;
  if (dataCol < 0 || dataCol >= FColumns->Count())
    return true;
  TColumnXo* column = (*FColumns)[dataCol];
  TitleBtnClick(dataCol, column);
  // A negative key state means the key is down. With Ctrl the marker changes but the sort is not
  // applied here, so several columns can be marked first; FMultiSortPending records that.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  FMultiSortPending = ctrl;
  if (FOptionsXo.Contains(dghAutoSortMarking))
    column->Title()->ToggleSortMarker(ctrl && FOptionsXo.Contains(dghMultiSortMarking));
  if (!ctrl)
    SortMarkingChanged();
  return true;
}

// A right click on a column with its own pop-up menu shows that menu
// instead of the grid's.
bool TCustomDBGridXo::ColumnPopupMenu(TMessage& message) {
  // A position of -1 means the menu was asked for by keyboard, so there is no point from which to
  // pick a column.
  if (message.LParam == -1)
    return false;
  const TPoint screen = PointFromLParam(message.LParam);
  const TPoint at = ScreenToClient(screen);
  const TGridCoord cell = CellAtPos(at.X, at.Y);
  const Integer dataCol = RawToDataColumn(cell.X);
  if (cell.X < FIndicatorOffset || cell.X >= ColCount() || cell.Y < 0 ||
      dataCol >= FColumns->Count())
    return false;
  TPopupMenu* menu = (*FColumns)[dataCol]->PopupMenu();
  if (!menu || !menu->AutoPopup())
    return false;
  // The menu runs its own mouse handling, so the capture and tracking begun by the right press are
  // ended first.
  Perform(WM_CANCELMODE, 0, 0);
  menu->SetPopupComponent(this);
  menu->Popup(screen.X, screen.Y);
  message.Result = 1;
  return true;
}

void TCustomDBGridXo::CheckCellUp(TShiftState shift, TGridCoord cell) {
  const TGridCoord down = FCheckDownCell;
  FCheckDownCell = {-1, -1};
  Integer dataCol = -1;
  // A release outside the grid can give the same {-1, -1} as a press that marked no cell;
  // IsCheckCell refuses it, so equal cells alone do not step a value.
  if (!(cell == down) || shift.Contains(ssDouble) || !FDataLink->Active() ||
      !IsCheckCell(cell, dataCol))
    return;
  TColumnXo* column = (*FColumns)[dataCol];
  if (column->DblClickNextVal())
    return;
  column->SetNextFieldValue(shift.Contains(ssShift) ? -1 : 1);
}
