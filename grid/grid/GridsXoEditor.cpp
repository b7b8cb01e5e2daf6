// The grid core's in-place editor: a borderless masked edit that the grid
// lays over the current cell, loads with the cell's text, mask and limit,
// and hands the text back after every change.
#include "grid/grid/GridsXo.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "platform/ui/WindowPos.h"

// ---------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* owner) : TCustomMaskEdit(owner) {
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetBorderStyle(bsNone);
  SetDoubleBuffered(false);
  SetVisible(false);
}

// The raw limit is kept besides being passed on, because -1 has a meaning of its own: UpdateEdit
// treats a cell whose limit is -1 as read-only.
void TInplaceEdit::SetMaxLength(Integer value) {
  FEditLimit = value;
  TCustomMaskEdit::SetMaxLength(value);
}

void TInplaceEdit::BoundsChanged() {
  // The text area is inset by 2 pixels at the left, top and right, so an 80 by 20 editor formats
  // its text in (2, 2) to (78, 20). EM_SETRECTNP leaves the repainting to the caller.
  TRect r = Rect(2, 2, Width() - 2, Height());
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  Perform(EM_SCROLLCARET);
}

void TInplaceEdit::UpdateContents() {
  // The old text goes first, so that the previous cell's text never meets the new cell's mask. The
  // mask is in place before the new text, which is then formatted by it.
  SetText(AnsiString());
  SetEditMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
  SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
  SetMaxLength(FGrid->GetEditLimit());
}

void TInplaceEdit::InternalMove(const TRect& rect, bool redraw) {
  // CellRect yields an empty rectangle for a cell that is scrolled out of view, so an editor moved
  // there is hidden.
  if (gridrect::IsEmpty(rect)) {
    Hide();
    return;
  }
  HandleNeeded();
  // A window that was hidden has nothing valid on screen, and SWP_NOREDRAW below suppresses
  // painting, so it has to be repainted whatever the caller asked.
  if (!Visible())
    redraw = true;
  // Marks the place being left, since Invalidate works from the current bounds. The call after the
  // move marks the new place.
  Invalidate();
  // The window is shown here, not by the showing change the editor ignores.
  SetWindowPos(Handle(), HWND_TOP, rect.Left, rect.Top, rect.Width(), rect.Height(),
               SWP_SHOWWINDOW | SWP_NOREDRAW);
  BoundsChanged();
  if (redraw)
    Invalidate();
  // The focus is taken over from the grid itself but not from another control, so an always shown
  // editor can move without stealing it.
  if (FGrid->Focused())
    ::SetFocus(Handle());
}

void TInplaceEdit::Hide() {
  if (!HandleAllocated() || !Visible())
    return;
  // Done while the bounds still tell which part of the grid must be repainted.
  Invalidate();
  // Noted before the window goes, then used to give the keyboard back to the grid instead of
  // leaving it with a hidden window.
  const bool hadFocus = Focused();
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW);
  if (hadFocus && FGrid->HandleAllocated())
    ::SetFocus(FGrid->WindowHandle());
}

// The window as the screen has it: laid over its cell but on a hidden form
// or grid, it is not visible.
bool TInplaceEdit::IsVisible() const {
  return HandleAllocated() && Visible() && WindowHandle()->isVisible();
}

void TInplaceEdit::SetFocus() {
  if (IsVisible())
    ::SetFocus(WindowHandle());
}

void TInplaceEdit::Deselect() {
  // A start beyond any text is clamped to its end, which leaves the caret there with nothing
  // selected.
  Perform(EM_SETSEL, 0x7FFFFFFF, -1);
}

void TInplaceEdit::Invalidate() {
  TCustomMaskEdit::Invalidate();
  // The grid's area under the editor is marked too. FGrid is tested because the editor exists
  // before CreateEditorIfNeeded links it to the grid.
  if (FGrid && FGrid->HandleAllocated() && HandleAllocated()) {
    const TRect r = BoundsRect();
    InvalidateRect(FGrid->WindowHandle(), &r, false);
  }
}

bool TInplaceEdit::EditCanModify() {
  return FGrid->CanEditModify();
}

// True when a step left has nowhere to go in the text. With 5 characters, a caret at 0 without
// selection qualifies, and so does a full selection with the caret at either end; a selection of
// the first 2 does not.
bool TInplaceEdit::AtLeftSide() const {
  const Integer length = static_cast<Integer>(EditText().size());
  const Integer caret = CaretPos().X;
  const Integer start = SelStart();
  const Integer selected = SelLength();
  return (caret == 0 && start == 0 && (selected == 0 || selected == length)) ||
         (caret == length && start == 0 && selected == length);
}

// With 5 characters, a caret at 5 qualifies without selection or with all 5 selected. A selection
// of the last 2 does not, because start is 3 and the arrow should first collapse it.
bool TInplaceEdit::AtRightSide() const {
  const Integer length = static_cast<Integer>(EditText().size());
  const Integer caret = CaretPos().X;
  const Integer start = SelStart();
  const Integer selected = SelLength();
  return caret == length && (selected == 0 || start == 0) && start + selected == length;
}

void TInplaceEdit::SendToGrid(Word& key, TShiftState shift) {
  FGrid->KeyDown(key, shift);
  // Zeroing the key marks it as used, so the edit does not act on it as well.
  key = 0;
}

void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  const bool alwaysShow = FGrid->GridOptions().Contains(goAlwaysShowEditor);
  const bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
    case VK_TAB:
      // Alt+Tab is not navigation in the grid and takes the ordinary route below.
      if (!shift.Contains(ssAlt)) {
        SendToGrid(key, shift);
        return;
      }
      break;
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      SendToGrid(key, shift);
      return;
    case VK_HOME:
    case VK_LEFT:
      // The key leaves the cell only in always-show mode, and then with Ctrl or when the caret can
      // go no further. Otherwise it moves the caret within the text.
      if (alwaysShow && (ctrl || AtLeftSide())) {
        SendToGrid(key, shift);
        return;
      }
      break;
    case VK_END:
    case VK_RIGHT:
      if (alwaysShow && (ctrl || AtRightSide())) {
        SendToGrid(key, shift);
        return;
      }
      break;
    case VK_INSERT:
      if (shift.Empty()) {
        SendToGrid(key, shift);
        return;
      }
      // Shift+Insert pastes, so it is dropped for a read-only cell, while Ctrl+Insert passes
      // because it only copies.
      if (shift == TShiftState{ssShift} && !FGrid->CanEditModify()) {
        key = 0;
        return;
      }
      break;
    case VK_DELETE:
      if (ctrl) {
        SendToGrid(key, shift);
        return;
      }
      if (!FGrid->CanEditModify()) {
        key = 0;
        return;
      }
      break;
    case 'A':
      if (ctrl)
        SelectAll();
      break;
    case VK_F2:
      if (FGrid->OnKeyDown)
        FGrid->OnKeyDown(FGrid, key, shift);
      // The handler has seen F2 first and can keep the selection by changing the key.
      if (key == VK_F2) {
        Deselect();
        key = 0;
      }
      return;
    default:
      break;
  }
  if (FGrid->OnKeyDown)
    FGrid->OnKeyDown(FGrid, key, shift);
  if (key != 0)
    TCustomMaskEdit::KeyDown(key, shift);
}

void TInplaceEdit::KeyPress(char& key) {
  FGrid->KeyPress(key);
  // Read after the grid's KeyPress, which may have replaced the key. The unsigned value keeps
  // characters above 127 from looking like negative control codes.
  const auto code = static_cast<unsigned char>(key);
  if (code >= 32 && !FGrid->CanEditAcceptKey(key)) {
    key = 0;
    Beep();
    return;
  }
  switch (code) {
    case 0:
      return;
    // Backspace, Ctrl+V and Ctrl+X lie below 32 but change the text, so they need the same
    // permission as printable characters.
    case 8:
    case 22:
    case 24:
      if (!FGrid->CanEditModify())
        key = 0;
      break;
    case '\r': {
      const Integer length = static_cast<Integer>(EditText().size());
      // Enter toggles between everything selected and a caret at the end.
      if (SelStart() == 0 && SelLength() == length)
        Deselect();
      else
        SelectAll();
      key = 0;
      break;
    }
    case '\t':
    case 27:
      key = 0;
      break;
    default:
      if (code >= 32 && !FGrid->CanEditModify())
        key = 0;
      break;
  }
  if (key != 0)
    TCustomMaskEdit::KeyPress(key);
}

void TInplaceEdit::KeyUp(Word& key, TShiftState shift) {
  FGrid->KeyUp(key, shift);
}

void TInplaceEdit::DblClick() {
  FGrid->DblClick();
}

bool TInplaceEdit::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  return FGrid->DoMouseWheel(shift, wheelDelta, mousePos);
}

void TInplaceEdit::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_LBUTTONDOWN:
      // The click that opened the editor and a quick second click inside it
      // form a double click.
      if (ClickTime != 0 && GetMessageTime() - ClickTime < GetDoubleClickTime()) {
        message.Msg = WM_LBUTTONDBLCLK;
        // Cleared so that a third click starts anew as a single click.
        ClickTime = 0;
      }
      break;
    case WM_SETFOCUS:
      // The form is told that the grid has the focus, not the editor. If the form refuses, the
      // message is dropped.
      if (TCustomForm* form = GetParentForm(this); form && !form->SetFocusedControl(FGrid))
        return;
      Dispatch(message);
      return;
    default:
      break;
  }
  TCustomMaskEdit::WndProc(message);
}

void TInplaceEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    // These can arrive without a keystroke, from a context menu for example, so the checks in
    // KeyDown and KeyPress do not cover them.
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
      if (!EditCanModify())
        return;
      break;
    case CM_SHOWINGCHANGED:
      return;
    case WM_GETDLGCODE:
      // The inherited answer comes first, as the Tab flag is added to its result.
      TCustomMaskEdit::Dispatch(message);
      if (FGrid->GridOptions().Contains(goTabs))
        message.Result |= DLGC_WANTTAB;
      return;
    default:
      break;
  }
  TCustomMaskEdit::Dispatch(message);
}

// ---------------------------------------------------------------------------
// The grid's side of the editor's life cycle

TInplaceEdit* TCustomGridXo::CreateEditor() {
  return new TInplaceEdit(this);
}

bool TCustomGridXo::CreateEditorIfNeeded() {
  if (FInplaceEdit)
    return false;
  FInplaceEdit = CreateEditor();
  // The link is set before the parent, because many of the editor's handlers use FGrid untested.
  FInplaceEdit->SetGrid(this);
  FInplaceEdit->SetParent(this);
  // True tells UpdateEdit that the new editor has no cell yet and must be loaded.
  return true;
}

bool TCustomGridXo::CanEditShow() {
  return FGridOptions.Contains(goEditing) && !FGridOptions.Contains(goRowSelect) && FEditorMode &&
         !ComponentState().Contains(csDesigning) && HandleAllocated() &&
         (FGridOptions.Contains(goAlwaysShowEditor) || IsActiveControl());
}

bool TCustomGridXo::CanEditModify() {
  // Set by UpdateEdit when a cell is loaded, and valid for that cell until the next load.
  return FCanEditModifyFlag;
}

bool TCustomGridXo::CanEditAcceptKey(char) {
  return true;
}

Integer TCustomGridXo::GetEditLimit() {
  return 0;
}

AnsiString TCustomGridXo::GetEditMask(Integer, Integer) {
  return AnsiString();
}

AnsiString TCustomGridXo::GetEditText(Integer, Integer) {
  return AnsiString();
}

void TCustomGridXo::CalcEditorRect(Integer aCol, Integer aRow, TRect& rect) {
  rect = CellRect(aCol, aRow);
}

void TCustomGridXo::ShowEditor() {
  // Must precede UpdateEdit, which does nothing while CanEditShow sees the mode off.
  FEditorMode = true;
  UpdateEdit();
}

void TCustomGridXo::HideEditor() {
  FEditorMode = false;
  HideEdit();
}

void TCustomGridXo::HideEdit() {
  if (!FInplaceEdit)
    return;
  // The text is stored while the cell's coordinates are still known, since UpdateText skips a
  // coordinate of -1. The clean-up runs even if storing throws. FEditorMode stays as it is, so
  // UpdateEdit can use this to move between cells.
  TryFinally([&] { UpdateText(); },
             [&] {
               FInplaceCol = -1;
               FInplaceRow = -1;
               FInplaceEdit->Hide();
             });
}

void TCustomGridXo::UpdateEdit() {
  if (!CanEditShow())
    return;
  bool load = CreateEditorIfNeeded();
  // With the editor on (2, 3) and the current cell now (2, 4), HideEdit stores the text in (2, 3)
  // before (2, 4) is loaded. An editor already on the current cell keeps its text and is just
  // repositioned.
  if (!load && (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow)) {
    HideEdit();
    load = true;
  }
  if (load) {
    FInplaceCol = FCurrent.X;
    FInplaceRow = FCurrent.Y;
    {
      // Loading changes the editor's text; that is not an edit of the cell.
      TFlagSetter loading(FLoadingEditor);
      FInplaceEdit->UpdateContents();
    }
    // Must follow UpdateContents, which fetches the limit for this cell.
    FCanEditModifyFlag = FInplaceEdit->EditLimit() != -1;
    FInplaceEdit->SelectAll();
  }
  // Asked again because storing and loading call out to the cell's data and may have changed the
  // conditions.
  if (CanEditShow()) {
    TRect r;
    CalcEditorRect(FCurrent.X, FCurrent.Y, r);
    FInplaceEdit->UpdateLoc(r);
  }
}

void TCustomGridXo::UpdateText() {
  if (FInplaceEdit && FInplaceCol != -1 && FInplaceRow != -1 && !FLoadingEditor)
    SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
}

void TCustomGridXo::SetEditorMode(bool value) {
  if (value) {
    ShowEditor();
    // Undoes the selection UpdateEdit makes on loading, so typing appends instead of replacing the
    // text.
    if (FInplaceEdit)
      FInplaceEdit->Deselect();
  } else {
    HideEditor();
  }
}

void TCustomGridXo::InvalidateEditor() {
  // With the coordinates forgotten, UpdateEdit takes the cell as changed and reloads it, while
  // HideEdit stores nothing: text not yet handed to the grid is discarded.
  FInplaceCol = -1;
  FInplaceRow = -1;
  UpdateEdit();
}

void TCustomGridXo::ShowEditorChar(char ch) {
  ShowEditor();
  // Posted, so the character arrives after the current message is finished. In a freshly loaded
  // cell the whole text is selected and the character replaces it.
  if (FInplaceEdit && FInplaceEdit->HandleAllocated())
    PostMessage(FInplaceEdit->WindowHandle(), WM_CHAR, static_cast<unsigned char>(ch), 0);
}
