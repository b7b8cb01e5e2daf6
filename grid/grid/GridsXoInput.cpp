// The grid core's selection, keyboard, mouse, hot tracking and message
// handling. The current cell and the anchor span the selection; with
// goRowSelect it covers whole rows.
#include <algorithm>

#include "grid/grid/DBGridXoSelection.h"
#include "grid/grid/GridsXo.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// One timer id serves both dragging a selection and moving rows or columns: the WM_TIMER case in
// Dispatch looks at FGridState to choose between TimerScroll and MoveTimer.
constexpr UINT_PTR SelectTimerId = 1;
constexpr UINT SelectTimerInterval = 60;

bool IsDoubleClickMessage(UINT msg) {
  return msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

TMouseButton MessageButton(UINT msg) {
  switch (msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return mbMiddle;
    default:
      return mbLeft;
  }
}

// The press that a refused double click stands for.
UINT PlainPressOf(UINT msg) {
  switch (msg) {
    case WM_RBUTTONDBLCLK:
      return WM_RBUTTONDOWN;
    case WM_MBUTTONDBLCLK:
      return WM_MBUTTONDOWN;
    default:
      return WM_LBUTTONDOWN;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Current cell and anchor

void TCustomGridXo::SetCol(Integer value) {
  // Assigning the current column again does nothing, so FocusCell and its Click run only for a
  // different value. A new column keeps the row and collapses a range, because the anchor moves
  // too.
  if (value != FCurrent.X)
    FocusCell(value, FCurrent.Y, true);
}

void TCustomGridXo::SetRow(Integer value) {
  if (value != FCurrent.Y)
    FocusCell(FCurrent.X, value, true);
}

void TCustomGridXo::FocusCell(Integer aCol, Integer aRow, bool moveAnchor) {
  // The editor is updated after the move so that it works from the new FCurrent. MoveCurrent
  // returns quietly when SelectCell refuses, so UpdateEdit and Click run in that case as well.
  MoveCurrent(aCol, aRow, moveAnchor, true, true);
  UpdateEdit();
  Click();
}

void TCustomGridXo::MoveCurrent(Integer aCol, Integer aRow, bool moveAnchor, bool scrollHorz,
                                bool scrollVert) {
  // The check comes before any field changes, so a throw leaves the selection as it was. Fixed
  // cells pass it, while contra cells, whose indexes start at FColCount and FRowCount, do not.
  if (aCol < 0 || aCol >= FColCount || aRow < 0 || aRow >= FRowCount)
    throw EInvalidGridOperationXo("Grid index out of range");
  if (!SelectCell(aCol, aRow))
    return;
  const bool rowSelect = FGridOptions.Contains(goRowSelect);
  // The selection depends on FCurrent and FAnchor, so the old rectangle has to be taken before
  // either is written; SelectionMoved compares it with the new one.
  const TGridRect oldSelection = Selection();
  const TGridCoord oldCurrent = FCurrent;
  FCurrent = TGridCoord{aCol, aRow};
  if (!FGridOptions.Contains(goAlwaysShowEditor))
    HideEditor();
  // Without goRangeSelect the anchor follows the current cell whatever moveAnchor says, so no
  // range can build up. With goRowSelect the two are set to opposite ends of the row: with
  // FFixedCols 1 and FColCount 5, a move to column 3 of row 7 gives an anchor at (4, 7) and a
  // current cell at (1, 7).
  if (moveAnchor || !FGridOptions.Contains(goRangeSelect)) {
    FAnchor = FCurrent;
    if (rowSelect)
      FAnchor.X = FColCount - 1;
  }
  if (rowSelect)
    FCurrent.X = FFixedCols;
  // Under goRowSelect FCurrent.X is pinned to FFixedCols, so following it sideways would throw a
  // horizontally scrolled view back to the first column. Hence only the vertical scroll is kept.
  if (scrollHorz || scrollVert)
    ClampInView(FCurrent, scrollHorz && !rowSelect, scrollVert);
  SelectionMoved(oldSelection);
  // SelectionMoved skips cells that lie in both selections, yet the old and new current cells look
  // different even there, for example when Shift extends a range past the old current cell. They
  // are invalidated separately.
  InvalidateCell(oldCurrent.X, oldCurrent.Y);
  InvalidateCell(aCol, aRow);
}

void TCustomGridXo::MoveAnchor(TGridCoord newAnchor, bool show) {
  if (!FGridOptions.Contains(goRangeSelect) || FGridOptions.Contains(goEditing)) {
    MoveCurrent(newAnchor.X, newAnchor.Y, true, show, show);
    return;
  }
  const TGridRect oldSelection = Selection();
  FAnchor = newAnchor;
  if (FGridOptions.Contains(goRowSelect))
    FAnchor.X = FColCount - 1;
  // The view follows the cell that was asked for, not FAnchor, which under goRowSelect has just
  // been pushed to the last column.
  ClampInView(newAnchor, true, true);
  SelectionMoved(oldSelection);
}

// Invalidates the symmetric difference of the old and the new selection:
// up to four bands around their union, outside their intersection.
void TCustomGridXo::SelectionMoved(const TGridRect& oldSelection) {
  if (!HandleAllocated())
    return;
  TRect oldRect;
  TRect newRect;
  BoxRect(oldSelection, oldRect, true);
  BoxRect(Selection(), newRect, true);
  TRect common;
  if (!gridrect::Intersect(common, oldRect, newRect)) {
    InvalidateRect(WindowHandle(), &oldRect, false);
    InvalidateRect(WindowHandle(), &newRect, false);
    return;
  }
  const TRect all = gridrect::Union(oldRect, newRect);
  // The bands lie left, top, right and bottom of the common part and may overlap in the corners,
  // which does no harm when invalidating. Example: an old selection of (0, 0, 100, 20) growing to
  // (0, 0, 100, 60) leaves three bands empty, and only (0, 20, 100, 60) is repainted.
  const TRect bands[4] = {Rect(all.Left, all.Top, common.Left, all.Bottom),
                          Rect(all.Left, all.Top, all.Right, common.Top),
                          Rect(common.Right, all.Top, all.Right, all.Bottom),
                          Rect(all.Left, common.Bottom, all.Right, all.Bottom)};
  auto touches = [&](const TRect& band) {
    const TPoint corners[4] = {{band.Left, band.Top},
                               {band.Right - 1, band.Top},
                               {band.Left, band.Bottom - 1},
                               {band.Right - 1, band.Bottom - 1}};
    for (const TPoint& p : corners)
      if (PtInRect(oldRect, p) || PtInRect(newRect, p))
        return true;
    return false;
  };
  for (const TRect& band : bands)
    if (!gridrect::IsEmpty(band) && touches(band))
      InvalidateRect(WindowHandle(), &band, false);
}

void TCustomGridXo::InvalidateSelectionCells() {
  InvalidateGridRect(Selection());
}

// ---------------------------------------------------------------------------
// Keyboard

void TCustomGridXo::TabStep(TGridCoord& cell, bool backward) {
  const Integer start = cell.X;
  do {
    if (!backward) {
      // Running off the last column continues at the first scrolling column of the next row, and
      // off the last row at FFixedRows. With FFixedCols 1 and FColCount 4, a step from (3, 2)
      // leads to (1, 3). Columns whose TabStops is 0 are passed over.
      if (++cell.X >= FColCount) {
        cell.X = FFixedCols;
        if (++cell.Y >= FRowCount)
          cell.Y = FFixedRows;
      }
    } else if (--cell.X < FFixedCols) {
      cell.X = FColCount - 1;
      if (--cell.Y < FFixedRows)
        cell.Y = FRowCount - 1;
    }
  } while (TabStops(cell.X) == 0 && cell.X != start);
}

void TCustomGridXo::KeyNavigate(Word& key, TShiftState shift) {
  const bool rowSelect = FGridOptions.Contains(goRowSelect);
  const Integer direction = IsRightToLeft() ? -1 : 1;
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  // A page is one cell less than the fully visible ones, so that one cell stays in sight as
  // context. With FTopLeft.Y 10 and LastFullCell 19 the page is 9 rows, and Page Down brings row
  // 19 to the top. The minimum of 1 keeps the key working in a very small window.
  const Integer pageWidth = std::max(1, info.Horz.LastFullCell - FTopLeft.X);
  const Integer pageHeight = std::max(1, info.Vert.LastFullCell - FTopLeft.Y);
  TGridCoord cell = FCurrent;
  TGridCoord topLeft = FTopLeft;
  bool moveAnchor = !shift.Contains(ssShift);
  if (shift.Contains(ssCtrl)) {
    switch (key) {
      case VK_PRIOR:
        cell.Y = FTopLeft.Y;
        break;
      case VK_NEXT:
        cell.Y = info.Vert.LastFullCell;
        break;
      case VK_END:
        cell = TGridCoord{FColCount - 1, FRowCount - 1};
        break;
      case VK_HOME:
        cell = TGridCoord{FFixedCols, FFixedRows};
        break;
      case VK_LEFT:
      case VK_RIGHT:
        // The cell and the view shift by the same step, so the current cell keeps its place in the
        // window until a clamp below cuts in. Under right-to-left reading direction is -1, and
        // VK_LEFT leads to higher columns.
        if (!rowSelect) {
          const Integer step = (key == VK_LEFT ? -direction : direction) * pageWidth;
          cell.X += step;
          topLeft.X += step;
        }
        break;
      case VK_UP:
        --topLeft.Y;
        break;
      case VK_DOWN:
        ++topLeft.Y;
        break;
      default:
        return;
    }
  } else {
    switch (key) {
      case VK_TAB:
        if (shift.Contains(ssAlt))
          return;
        TabStep(cell, shift.Contains(ssShift));
        // For Tab, Shift means backwards rather than extending, so the anchor moves in both
        // directions.
        moveAnchor = true;
        break;
      case VK_PRIOR:
        cell.Y -= pageHeight;
        topLeft.Y -= pageHeight;
        break;
      case VK_NEXT:
        cell.Y += pageHeight;
        topLeft.Y += pageHeight;
        break;
      case VK_END:
        (rowSelect ? cell.Y : cell.X) = rowSelect ? FRowCount - 1 : FColCount - 1;
        break;
      case VK_HOME:
        (rowSelect ? cell.Y : cell.X) = rowSelect ? FFixedRows : FFixedCols;
        break;
      case VK_LEFT:
      case VK_RIGHT:
        if (rowSelect) {
          ScrollByPixels(key == VK_LEFT ? -GetHorzScrollStep() : GetHorzScrollStep(), 0);
          return;
        }
        cell.X += key == VK_LEFT ? -direction : direction;
        break;
      case VK_UP:
        --cell.Y;
        break;
      case VK_DOWN:
        ++cell.Y;
        break;
      case VK_F2:
        SetEditorMode(true);
        return;
      default:
        return;
    }
  }
  const TGridCoord maxTopLeft = CalcMaxTopLeft(TGridCoord{FColCount - 1, FRowCount - 1}, info);
  // Should maxTopLeft lie before the first scrolling cell, raising it to FFixedCols keeps the
  // upper bound from falling below the lower one, which std::clamp does not allow.
  topLeft.X = std::clamp(topLeft.X, FFixedCols, std::max(FFixedCols, maxTopLeft.X));
  topLeft.Y = std::clamp(topLeft.Y, FFixedRows, std::max(FFixedRows, maxTopLeft.Y));
  if (!(topLeft == FTopLeft))
    MoveTopLeft(topLeft.X, topLeft.Y);
  // Frozen cells are the last of the fixed ones and can be current, so the lower bound steps back
  // by their count: FFixedCols 3 with FFrozenColCount 2 makes column 1 the first that can be
  // reached.
  cell.X = std::clamp(cell.X, std::max(0, FFixedCols - FFrozenColCount), FColCount - 1);
  cell.Y = std::clamp(cell.Y, std::max(0, FFixedRows - FFrozenRowCount), FRowCount - 1);
  if (!(cell == FCurrent))
    FocusCell(cell.X, cell.Y, moveAnchor);
  if (IsRightToLeft() && shift.Contains(ssCtrl) && (key == VK_HOME || key == VK_END))
    InvalidateGrid();
}

void TCustomGridXo::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // key is passed by reference: the inherited handler can swallow it by setting it to 0, and a
  // refusal by CanGridAcceptKey has the same effect.
  if (!CanGridAcceptKey(key, shift))
    key = 0;
  if (key != 0)
    KeyNavigate(key, shift);
}

void TCustomGridXo::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  // Enter toggles the editor and is then set to 0 so that nothing later treats it as typed text.
  // With goAlwaysShowEditor there is nothing to toggle and the key passes through.
  if (!FGridOptions.Contains(goAlwaysShowEditor) && key == '\r') {
    if (FEditorMode)
      HideEditor();
    else
      ShowEditor();
    key = 0;
  }
}

// ---------------------------------------------------------------------------
// Mouse

void TCustomGridXo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  HideEdit();
  const bool designing = ComponentState().Contains(csDesigning);
  // A drop-down grid is a popup: its owner keeps the focus.
  const bool popup = HandleAllocated() && IsPopupWindow(Handle());
  if (!designing && (CanFocus() || (!GetParentForm(this) && !popup))) {
    SetFocus();
    // When the focus did not arrive, for instance because another control's exit handler kept it,
    // the press is dropped along with the capture; otherwise a drag would start in a grid that is
    // not active.
    if (!IsActiveControl()) {
      SetMouseCapture(false);
      return;
    }
  }
  if (button == mbLeft && shift.Contains(ssDouble)) {
    // The control's message handling has reported the double click.
  } else if (button == mbLeft) {
    TGridDrawInfoXo info;
    CalcDrawInfo(info);
    if (StartSizing(x, y, info))
      return;
    const TGridCoord cell = CalcCoordFromPoint(x, y, info);
    const bool dataCell = cell.X >= FFixedCols - FFrozenColCount && cell.X >= 0 &&
                          cell.X < FColCount && cell.Y >= FFixedRows - FFrozenRowCount &&
                          cell.Y >= 0 && cell.Y < FRowCount;
    if (dataCell) {
      if (FGridOptions.Contains(goEditing)) {
        if (cell == FCurrent) {
          ShowEditor();
        } else {
          MoveCurrent(cell.X, cell.Y, true, true, true);
          UpdateEdit();
        }
        Click();
      } else {
        // The state and the timer are set before the first move; from then on MouseMove and
        // TimerScroll stretch the range until MouseUp or CancelMode stops the timer.
        FGridState = gsSelecting;
        SetTimer(WindowHandle(), SelectTimerId, SelectTimerInterval);
        if (shift.Contains(ssShift))
          MoveAnchor(cell, true);
        else
          MoveCurrent(cell.X, cell.Y, true, true, true);
      }
    } else if (FGridOptions.Contains(goRowMoving) && cell.X >= 0 && cell.X < FFixedCols &&
               cell.Y >= FFixedRows && cell.Y < FRowCount) {
      StartMoving(true, cell.Y, TPoint{x, y});
    } else if (FGridOptions.Contains(goColMoving) && cell.Y >= 0 && cell.Y < FFixedRows &&
               cell.X >= FFixedCols && cell.X < FColCount) {
      StartMoving(false, cell.X, TPoint{x, y});
    }
  }
  // An error of the user's handler does not end the grid's mouse handling;
  // a move that has just started is given up.
  try {
    TCustomControl::MouseDown(button, shift, x, y);
  } catch (const Exception&) {
    if (FGridState == gsRowMoving || FGridState == gsColMoving)
      CancelMode();
  }
}

void TCustomGridXo::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (FGridState == gsSelecting && !ComponentState().Contains(csDesigning)) {
    TGridDrawInfoXo info;
    CalcDrawInfo(info);
    const TGridCoord cell = CalcCoordFromPoint(x, y, info);
    // One cell beyond the last full one is let in, so dragging onto a partly visible cell scrolls
    // it into view. Positions further out are left to the timer, which sets the pace.
    const Integer lastCol = std::min(info.Horz.LastFullCell + 1, FColCount - 1);
    const Integer lastRow = std::min(info.Vert.LastFullCell + 1, FRowCount - 1);
    if (cell.X >= std::max(0, FFixedCols - FFrozenColCount) && cell.X <= lastCol &&
        cell.Y >= std::max(0, FFixedRows - FFrozenRowCount) && cell.Y <= lastRow &&
        !(cell == FAnchor))
      MoveAnchor(cell, true);
  } else if (FGridState == gsRowMoving || FGridState == gsColMoving) {
    if (!ComponentState().Contains(csDesigning))
      FollowMoving(x, y);
  } else if (FGridState == gsRowSizing || FGridState == gsColSizing) {
    FollowSizing(x, y);
  } else if (FGridState == gsNormal) {
    UpdateHotTrackInfo(x, y);
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGridXo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (FGridState == gsSelecting) {
    // The release point counts as a last move and needs FGridState to be gsSelecting still, so the
    // state is reset only at the end.
    MouseMove(shift, x, y);
    KillTimer(WindowHandle(), SelectTimerId);
    UpdateEdit();
    Click();
  } else if (FGridState == gsRowSizing || FGridState == gsColSizing) {
    EndSizing();
  } else if (FGridState == gsRowMoving || FGridState == gsColMoving) {
    EndMoving(TPoint{x, y});
  } else if (FGridState == gsNormal) {
    UpdateEdit();
  }
  FGridState = gsNormal;
  TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomGridXo::TimerScroll() {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  TPoint p = ScreenToClient(MousePos());
  // The draw info is laid out left to right, so the pointer is mirrored to match: in a client area
  // 400 wide, x 390 becomes 10.
  if (IsRightToLeft())
    p.X = ClientWidth() - p.X;
  TGridScrollDirectionXo direction;
  if (p.X < info.Horz.FixedEnd)
    direction.Include(sdLeft);
  else if (p.X > info.Horz.LastFullEnd)
    direction.Include(sdRight);
  if (p.Y < info.Vert.FixedEnd)
    direction.Include(sdUp);
  else if (p.Y > info.Vert.LastFullEnd)
    direction.Include(sdDown);
  if (!direction.Empty())
    TimedScroll(direction);
}

void TCustomGridXo::TimedScroll(TGridScrollDirectionXo direction) {
  // Each tick moves the anchor by at most one cell per axis and MoveAnchor brings it into view,
  // which is what scrolls the grid. At the first scrolling or the last cell the axis stays put,
  // and without a change there is no call.
  TGridCoord anchor = FAnchor;
  if (direction.Contains(sdLeft) && anchor.X > FFixedCols)
    --anchor.X;
  if (direction.Contains(sdRight) && anchor.X < FColCount - 1)
    ++anchor.X;
  if (direction.Contains(sdUp) && anchor.Y > FFixedRows)
    --anchor.Y;
  if (direction.Contains(sdDown) && anchor.Y < FRowCount - 1)
    ++anchor.Y;
  if (!(anchor == FAnchor))
    MoveAnchor(anchor, true);
}

bool TCustomGridXo::CanCellMouseClick(const TMessage& message) {
  const TPoint p = PointFromLParam(message.LParam);
  return FGridState == gsNormal && p.X >= 0 && p.Y >= 0;
}

bool TCustomGridXo::AllowDblClick(const TMessage& message) {
  const TPoint p = PointFromLParam(message.LParam);
  const TGridCoord cell = CellAtPos(p.X, p.Y);
  if (cell.X < 0)
    return true;
  const TRect r = CellRect(cell.X, cell.Y);
  return CanCellDblClick(cell, MessageButton(message.Msg), KeysToShiftState(message.WParam), p,
                         TPoint{p.X - r.Left, p.Y - r.Top});
}

// Stamps presses and turns a release on the pressed cell into a cell click.
void TCustomGridXo::CellMessage(TMessage& message) {
  const TPoint p = PointFromLParam(message.LParam);
  switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // The press is dispatched first because it can scroll the grid; the pressed cell is then
      // looked up in the layout that the release will be compared against.
      TCustomControl::Dispatch(message);
      if (FInplaceEdit)
        FInplaceEdit->ClickTime = GetMessageTime();
      FMouseDownCell = CellAtPos(p.X, p.Y);
      return;
    default:
      break;
  }
  // Asked before the message is dispatched: MouseUp sets FGridState to gsNormal, and a finished
  // sizing or move would then pass for a click.
  const bool allowed = CanCellMouseClick(message);
  TCustomControl::Dispatch(message);
  if (!allowed)
    return;
  const TGridCoord cell = CellAtPos(p.X, p.Y);
  // A double click message takes the place of the second press, so FMouseDownCell still holds the
  // cell of the first one and a double click on it is reported too.
  if (cell.X < 0 || cell.Y < 0 || !(cell == FMouseDownCell))
    return;
  TShiftState shift = KeysToShiftState(message.WParam);
  if (IsDoubleClickMessage(message.Msg))
    shift.Include(ssDouble);
  const TRect r = CellRect(cell.X, cell.Y);
  CellMouseClick(cell, MessageButton(message.Msg), shift, p.X - r.Left, p.Y - r.Top);
}

// ---------------------------------------------------------------------------
// Hot tracking

void TCustomGridXo::UpdateHotTrackInfo(Integer x, Integer y) {
  if (ComponentState().Contains(csDesigning))
    return;
  const TGridCoord cell = CellAtPos(x, y);
  if (cell.X >= 0 && CanHotTrackCell(cell.X, cell.Y)) {
    // Repainting happens only when the tracked cell changes, old and new both; the position inside
    // the cell is refreshed below on each call.
    if (!(cell == FHotTrackCell)) {
      if (FHotTrackCell.X >= 0)
        InvalidateCell(FHotTrackCell.X, FHotTrackCell.Y);
      InvalidateCell(cell.X, cell.Y);
      FHotTrackCell = cell;
    }
  } else if (FHotTrackCell.X >= 0) {
    InvalidateCell(FHotTrackCell.X, FHotTrackCell.Y);
    FHotTrackCell = TGridCoord{-1, -1};
  }
  if (FHotTrackCell.X >= 0) {
    const TRect r = CellRect(FHotTrackCell.X, FHotTrackCell.Y);
    FHotTrackInCellPos = TPoint{x - r.Left, y - r.Top};
  }
}

// ---------------------------------------------------------------------------
// Focus and cancelling

void TCustomGridXo::DoExit() {
  TCustomControl::DoExit();
  if (!FGridOptions.Contains(goAlwaysShowEditor))
    HideEditor();
}

void TCustomGridXo::CancelMode() {
  if (FGridState == gsSelecting && HandleAllocated())
    KillTimer(WindowHandle(), SelectTimerId);
  CancelMoveOrSize();
  FGridState = gsNormal;
}

// ---------------------------------------------------------------------------
// Messages

void TCustomGridXo::WndProc(TMessage& message) {
  if (IsDoubleClickMessage(message.Msg) && !AllowDblClick(message)) {
    // Refused: handled as the plain press it also is.
    const UINT original = message.Msg;
    message.Msg = PlainPressOf(original);
    // The record is passed by reference, so the caller must get its own Msg back, even when the
    // handling throws.
    TryFinally([&] { TCustomControl::WndProc(message); }, [&] { message.Msg = original; });
    return;
  }
  TCustomControl::WndProc(message);
}

void TCustomGridXo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      message.Result = DLGC_WANTARROWS;
      if (!FGridOptions.Contains(goRowSelect)) {
        if (FGridOptions.Contains(goTabs))
          message.Result |= DLGC_WANTTAB;
        if (FGridOptions.Contains(goEditing))
          message.Result |= DLGC_WANTCHARS;
      }
      return;
    case CM_WANTSPECIALKEY:
      // Claiming Enter keeps it from the form's default button, so that it reaches KeyPress and
      // can toggle the editor.
      if (message.WParam == VK_RETURN && FGridOptions.Contains(goEditing)) {
        message.Result = 1;
        return;
      }
      break;
    case WM_CHAR: {
      const auto ch = static_cast<unsigned char>(message.WParam);
      // Backspace (8) and characters from 32 up start editing; other control characters such as
      // Enter (13) go on to KeyPress.
      if (FGridOptions.Contains(goEditing) && (ch == 8 || ch >= 32)) {
        ShowEditorChar(static_cast<char>(ch));
        return;
      }
      break;
    }
    case WM_COMMAND:
      if (FInplaceEdit && HiWord(message.WParam) == EN_CHANGE &&
          reinterpret_cast<HWND>(message.LParam) == FInplaceEdit->WindowHandle()) {
        UpdateText();
        return;
      }
      break;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(message);
      // Focus passing between the grid and its own editor does not count as a change; without the
      // matching test in WM_KILLFOCUS, the editor would be hidden as soon as it took the focus.
      if (!FInplaceEdit || reinterpret_cast<HWND>(message.WParam) != FInplaceEdit->WindowHandle()) {
        InvalidateSelectionCells();
        UpdateEdit();
      }
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(message);
      InvalidateSelectionCells();
      if (FInplaceEdit && reinterpret_cast<HWND>(message.WParam) != FInplaceEdit->WindowHandle())
        HideEdit();
      return;
    case WM_SIZE:
      TCustomControl::Dispatch(message);
      UpdateScrollRange();
      // These layouts are measured from the far edge of the client area, so a new size shifts what
      // is already on screen and not just the uncovered strip.
      if (IsRightToLeft() || FContraColCount > 0 || FContraRowCount > 0)
        InvalidateGrid();
      return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const Integer bar = message.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
      const Word code = LoWord(message.WParam);
      Integer pos = HiWord(message.WParam);
      if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) {
        // The 32-bit position: smooth ranges exceed the message's 16 bits.
        TScrollInfo info;
        info.fMask = SIF_ALL;
        if (GetScrollInfo(WindowHandle(), bar, info))
          pos = info.nTrackPos;
      }
      ModifyScrollBar(bar, code, pos, true);
      return;
    }
    case WM_TIMER:
      if (message.WParam == SelectTimerId) {
        if (FGridState == gsSelecting)
          TimerScroll();
        else if (FGridState == gsRowMoving || FGridState == gsColMoving)
          MoveTimer();
        return;
      }
      break;
    case WM_CANCELMODE:
      TCustomControl::Dispatch(message);
      CancelMode();
      return;
    case CM_CANCELMODE:
      if (FInplaceEdit)
        FInplaceEdit->WindowProc(message);
      TCustomControl::Dispatch(message);
      CancelMode();
      return;
    case WM_NCHITTEST:
      TCustomControl::Dispatch(message);
      FHitPoint = ScreenToClient(PointFromLParam(message.LParam));
      return;
    case CM_DESIGNHITTEST: {
      // The form designer leaves the mouse to the grid while it sizes or
      // moves, and over the lines it can size.
      message.Result = 1;
      if (FGridState != gsNormal)
        return;
      const TPoint p = PointFromLParam(message.LParam);
      message.Result = SizingHitAt(p.X, p.Y).State != gsNormal ? 1 : 0;
      return;
    }
    case WM_SETCURSOR:
      if (LoWord(message.LParam) == HTCLIENT && ShowSizingCursor()) {
        message.Result = 1;
        return;
      }
      break;
    case CM_MOUSELEAVE:
      TCustomControl::Dispatch(message);
      if (HandleAllocated()) {
        // The position is read afresh: once the pointer is off the cells, UpdateHotTrackInfo finds
        // none and clears the tracked cell.
        const TPoint p = ScreenToClient(MousePos());
        UpdateHotTrackInfo(p.X, p.Y);
      }
      return;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(message);
      if (FInplaceEdit)
        FInplaceEdit->Font()->Assign(Font());
      return;
    case CM_SHOWINGCHANGED:
      TCustomControl::Dispatch(message);
      if (Showing())
        UpdateScrollRange();
      return;
    case CM_CTL3DCHANGED:
      TCustomControl::Dispatch(message);
      if (HandleAllocated())
        RecreateWnd();
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      CellMessage(message);
      return;
    default:
      break;
  }
  TCustomControl::Dispatch(message);
}
