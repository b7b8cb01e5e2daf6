// The data grid's keyboard: navigation between records and columns, Tab
// and Enter, inserting, appending and deleting records, the clipboard and
// select-all commands from keys, actions and the indicator title menu, and
// the routing of typed characters between the grid, its editor and the
// incremental search.
#include "grid/grid/DBGridXoKeys.h"

#include <numeric>

#include "grid/editors/ToolCtrlsXo.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoClipboard.h"
#include "grid/grid/DBGridXoFilterEdit.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace {

constexpr Word VK_QUOTE = 222;
// Frees an indicator title menu that had no owner, once its click ran.
constexpr UINT CM_FREEMENU = WM_USER + 120;

// The result keeps Shift, Ctrl and Alt and drops anything else the shift state holds, so it
// compares equal to the shortcut constants below. Building those constants and the pressed key
// through the same ShortCut function is what makes the plain == tests in ShortcutKeyDown work.
TShortCut KeyShortCut(Word key, TShiftState shift) {
  TShiftState keys;
  for (TShiftStateItem item : {ssShift, ssCtrl, ssAlt})
    if (shift.Contains(item))
      keys.Include(item);
  return ShortCut(key, keys);
}

// This constant and the next are both Ctrl+F. ShortcutKeyDown tests this one first, so with both
// options on, the first press starts the incremental search and a press during the search opens
// the find dialog. With dghDialogFind alone, the first press opens the dialog.
const TShortCut IncSearchShortCut = ShortCut('F', {ssCtrl});
const TShortCut FindDialogShortCut = ShortCut('F', {ssCtrl});
const TShortCut SearchNextShortCut = ShortCut(VK_RETURN, {ssCtrl});
const TShortCut SearchPriorShortCut = ShortCut(VK_RETURN, {ssCtrl, ssShift});
const TShortCut PriorValueShortCut = ShortCut(VK_QUOTE, {ssCtrl});
const TShortCut FilterListShortCut = ShortCut('T', {ssCtrl});

bool NoModifiers(TShiftState shift) {
  return !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
}

bool IsCheckOrImageColumn(const TColumnXo* column) {
  const TColumnValueKindXo kind = column->GetValueKind();
  return kind == cvkCheckbox || kind == cvkImages;
}

// Takes an unsigned char so that characters above 127 count as printable. Backspace (8) passes as
// the one control character, because both a filter cell and a running search need it for deleting.
bool IsPrintableOrBackspace(unsigned char ch) {
  return ch == 8 || ch >= 32;
}

}  // namespace

// ---------------------------------------------------------------------------
// Availability of the commands

bool TCustomDBGridXo::CheckCopyAction() {
  return FDataLink->Active();
}

bool TCustomDBGridXo::CheckPasteAction() {
  if (!FDataLink->Active() || FReadOnly || !FDataLink->DataSet()->CanModify())
    return false;
  // Pasting into a record that is being inserted needs no update permission, since no existing
  // record changes. In every other state the grid must allow updates.
  if (FDataLink->DataSet()->State() != dsInsert && !FAllowedOperations.Contains(alopUpdateXo))
    return false;
  return Clipboard()->HasFormat(RegisterClipboardFormat("VCLDBIF")) ||
         Clipboard()->HasFormat(CF_TEXT);
}

bool TCustomDBGridXo::CheckDeleteAction() {
  if (!FDataLink->Active() || FReadOnly)
    return false;
  const TDataSet* dataSet = FDataLink->DataSet();
  if (dataSet->IsEmpty() || !dataSet->CanModify())
    return false;
  // The kind of selection decides which permission counts. Selected records or a full selection
  // need the delete operation, while a rectangle or columns only have their cells emptied and so
  // need the update operation. Without a selection the command is unavailable; Ctrl+Delete then
  // takes the separate path through DeleteRecordsByKey.
  switch (FSelection->SelectionType()) {
    case gstRecordBookmarks:
    case gstAll:
      return FAllowedOperations.Contains(alopDeleteXo);
    case gstRectangle:
    case gstColumns:
      return FAllowedOperations.Contains(alopUpdateXo);
    case gstNon:
      break;
  }
  return false;
}

bool TCustomDBGridXo::CheckCutAction() {
  return CheckCopyAction() && CheckDeleteAction();
}

bool TCustomDBGridXo::CheckSelectAllAction() {
  return FDataLink->Active() && !FDataLink->DataSet()->IsEmpty() &&
         FAllowedSelections.Contains(gstAll);
}

bool TCustomDBGridXo::ConfirmDelete() {
  if (!FOptions.Contains(dgConfirmDelete))
    return true;
  // A count of 0 means that the current record is to go, so 0 and 1 share the singular question
  // and the plural starts at 2.
  const AnsiString question =
      FSelectedRows->Count() < 2 ? "Delete record?" : "Delete all selected records?";
  // The dialog takes the focus, so the window that had it is remembered and gets it back whatever
  // the answer was. It may be a child such as the editor and not the grid itself, hence the raw
  // handle.
  HWND focused = GetFocus();
  const Integer answer = MessageDlg(question, mtConfirmation, mbOKCancel, 0);
  if (focused)
    ::SetFocus(focused);
  return answer != mrCancel;
}

// The clipboard routines of the grid are not at hand here: the selection
// is copied as the texts of its current cell, and deleting removes the
// selected records (cells of a rectangle or of columns are emptied).
void TCustomDBGridXo::ExecuteClipboardCommand(TDBGridXoEditAction command) {
  // No permission is tested here; callers run the matching Check method first. The Ctrl+C branch
  // tests only FEditActions, which is enough because KeyDown has already returned for an inactive
  // data link, the one thing CheckCopyAction looks at.
  switch (command) {
    case geaCopyXo:
      GridCopyToClipboard(this, false);
      break;
    case geaCutXo:
      GridCutToClipboard(this, false);
      break;
    case geaPasteXo:
      GridPasteFromClipboard(this, false);
      break;
    case geaDeleteXo:
      GridDeleteSelection(this, false);
      break;
    case geaSelectAllXo:
      FSelection->SelectAll();
      break;
  }
}

// ---------------------------------------------------------------------------
// Actions

namespace {

TCustomDBGridXo* FocusedDataGrid() {
  // The cast gives nullptr when another kind of control is active, and the edit actions then do
  // nothing. Screen itself is tested because it may not exist.
  return Screen ? dynamic_cast<TCustomDBGridXo*>(Screen->ActiveControl()) : nullptr;
}

}  // namespace

bool TDBGridXoEditActionXo::Execute() {
  // The action's own handling comes first. The focused grid is asked only when that reports the
  // action as not handled, so a handler attached to the action replaces the grid's behaviour.
  if (TAction::Execute())
    return true;
  // A disabled action, or one of a suspended list, runs nowhere.
  if (!Enabled() || (ActionList() && ActionList()->State() != TActionListState::asNormal))
    return false;
  TCustomDBGridXo* grid = FocusedDataGrid();
  return grid && grid->ExecuteAction(this);
}

bool TDBGridXoEditActionXo::Update() {
  if (TAction::Update())
    return true;
  TCustomDBGridXo* grid = FocusedDataGrid();
  return grid && grid->UpdateAction(this);
}

bool TCustomDBGridXo::ExecuteAction(TBasicAction* action) {
  // The data link gets the first chance at the action. The grid goes on only for its own edit
  // actions, while it has the focus, and when the command is among the enabled FEditActions;
  // otherwise it returns false and the action stays open to others.
  if (FDataLink->ExecuteAction(action))
    return true;
  auto* edit = dynamic_cast<TDBGridXoEditActionXo*>(action);
  if (!edit || !Focused() || !FEditActions.Contains(edit->Command))
    return false;
  switch (edit->Command) {
    case geaCopyXo:
      if (CheckCopyAction())
        ExecuteClipboardCommand(geaCopyXo);
      break;
    case geaPasteXo:
      if (CheckPasteAction())
        ExecuteClipboardCommand(geaPasteXo);
      break;
    case geaCutXo:
      if (CheckCutAction())
        ExecuteClipboardCommand(geaCutXo);
      break;
    case geaDeleteXo:
      if (CheckDeleteAction())
        ExecuteClipboardCommand(geaDeleteXo);
      break;
    case geaSelectAllXo:
      if (CheckSelectAllAction())
        FSelection->SelectAll();
      break;
  }
  // An action that belongs to the grid counts as handled even when its Check method refused it, so
  // a refused paste, for example, is not offered to another target.
  return true;
}

bool TCustomDBGridXo::UpdateAction(TBasicAction* action) {
  if (FDataLink->UpdateAction(action))
    return true;
  auto* edit = dynamic_cast<TDBGridXoEditActionXo*>(action);
  if (!edit || !Focused() || !FEditActions.Contains(edit->Command))
    return false;
  bool enabled = false;
  switch (edit->Command) {
    case geaCopyXo:
      enabled = CheckCopyAction();
      break;
    case geaPasteXo:
      enabled = CheckPasteAction();
      break;
    case geaCutXo:
      enabled = CheckCutAction();
      break;
    case geaDeleteXo:
      enabled = CheckDeleteAction();
      break;
    case geaSelectAllXo:
      enabled = CheckSelectAllAction();
      break;
  }
  // The enabled state comes from the same Check methods that ExecuteAction consults. Keep the two
  // switches in step, or an enabled item would do nothing when chosen.
  edit->SetEnabled(enabled);
  return true;
}

// ---------------------------------------------------------------------------
// Columns

void TCustomDBGridXo::ColEnter() {
  if (OnColEnter)
    OnColEnter(this);
}

void TCustomDBGridXo::ColExit() {
  if (OnColExit)
    OnColExit(this);
}

// Moves to a data column and runs the exit and enter events. A direction of 1 or -1 steps over
// hidden columns from the given index, while 0 takes the index as it is after clamping. With
// extend, the rectangle selection grows to the new cell, provided rectangles are allowed and the
// grid does not select whole rows.
void TCustomDBGridXo::SelectDataColumn(Integer index, Integer direction, bool extend) {
  extend = extend && !FOptions.Contains(dgRowSelect) && CanSelectType(gstRectangle) &&
           FDataLink->Active();
  // A new rectangle is anchored at the old cell, so this must run before the column changes. The
  // second Select at the end then stretches it to the new cell.
  if (extend && FSelection->SelectionType() != gstRectangle) {
    FSelection->Rect()->Clear();
    FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), false);
  }
  // Text still pending in the editor is written to the record while its column is still the
  // current one.
  FDataLink->UpdateRecord();
  // The trailing columns counted by ContraColCount cannot be reached. With 10 columns and 2 of
  // those, last is 7, and a caller that passes Count() - 1 = 9 is clamped to 7.
  const Integer last = FColumns->Count() - ContraColCount() - 1;
  if (last < 0)
    return;
  index = std::clamp(index, 0, last);
  // When only hidden columns remain in the direction of travel, the index runs out of range and
  // the cell stays where it is. With last = 4 and column 4 hidden, Right from column 3 asks for 4,
  // steps to 5 and returns.
  if (direction != 0) {
    while (index >= 0 && index <= last && !(*FColumns)[index]->Visible())
      index += direction;
    if (index < 0 || index > last)
      return;
  }
  if (index != SelectedIndex()) {
    // An OnColExit handler may itself change the column. The flag keeps such a nested call from
    // raising the event again, and the comparison afterwards ends the outer move when the handler
    // has already chosen another column.
    if (!FInColExit) {
      const Integer before = SelectedIndex();
      {
        TFlagSetter guard(FInColExit);
        ColExit();
      }
      if (SelectedIndex() != before)
        return;
    }
    if (!FOptions.Contains(dgAlwaysShowEditor))
      HideEditor();
    // With the row panel active the column is set through the panel, because the cells no longer
    // correspond to raw grid columns. In row-select mode without a panel the current column is not
    // moved at all.
    if (FRowPanel->Active())
      SetCurrentPanelColumn(index);
    else if (!FOptions.Contains(dgRowSelect))
      SetCol(DataToRawColumn(index));
    if (GetAlwaysShowEditor() && !IsCheckOrImageColumn((*FColumns)[index]))
      ShowEditor();
    ColEnter();
  }
  if (extend)
    FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), true);
  StopIncSearch();
}

// From -1 (before the first) or past the last column; with the row
// panel's left-to-right Tab order the cells go line by line.
Integer TCustomDBGridXo::NextInputColumn(Integer from, Integer direction) const {
  const Integer count = std::max<Integer>(FColumns->Count() - ContraColCount(), 0);
  std::vector<Integer> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  if (FRowPanel->Active() && FRowPanel->TabNavigationType == rpntLeftToRightPriorityXo)
    std::stable_sort(order.begin(), order.end(), [&](Integer a, Integer b) {
      const TRect& ca = (*FColumns)[a]->PanelCell();
      const TRect& cb = (*FColumns)[b]->PanelCell();
      return ca.Top != cb.Top ? ca.Top < cb.Top : ca.Left < cb.Left;
    });
  // A start outside the range is placed just before or just after the ordered list, so the first
  // step lands on an end. With the order 2, 0, 1, a start of 0 has position 1 and a forward step
  // tries column 1; a start of 3 with direction -1 also tries column 1 first. -1 means that no
  // input column is left.
  Integer position = from < 0 ? -1 : count;
  if (from >= 0 && from < count)
    position = static_cast<Integer>(std::find(order.begin(), order.end(), from) - order.begin());
  for (Integer p = position + direction; p >= 0 && p < count; p += direction)
    if ((*FColumns)[order[p]]->IsInputColumn())
      return order[p];
  return -1;
}

bool TCustomDBGridXo::PanelCellToCell() const {
  return FRowPanel->Active() && FRowPanel->NavKeysNavigationType == rpntCellToCellXo;
}

// Finds the nearest visible cell in one direction of the row panel; one of dx and dy is 1 or -1
// and the other 0. The distance along the direction decides, and the sideways offset breaks ties.
// The result is -1 when nothing lies that way, and callers then stay or change the record.
Integer TCustomDBGridXo::PanelNeighbourColumn(Integer from, Integer dx, Integer dy) const {
  if (from < 0 || from >= FColumns->Count())
    return -1;
  const TRect current = (*FColumns)[from]->PanelCell();
  Integer best = -1;
  Integer bestAway = 0;
  Integer bestAside = 0;
  for (Integer i = 0; i < FColumns->Count() - ContraColCount(); ++i) {
    const TColumnXo* column = (*FColumns)[i];
    const TRect& cell = column->PanelCell();
    if (i == from || !column->Visible())
      continue;
    // Left and right stay on the lines of the cell, up and down in its span.
    const bool inLines = cell.Top <= current.Bottom && cell.Bottom >= current.Top;
    const bool inSpan = cell.Left < current.Right && cell.Right > current.Left;
    // Multiplying by the direction makes distances on the wanted side positive. From Left = 100
    // with dx = -1, a cell at 20 gives 80 and qualifies, while one at 180 gives -80 and is dropped
    // by the away <= 0 test.
    const Integer away = dx != 0 ? dx * (cell.Left - current.Left) : dy * (cell.Top - current.Top);
    const Integer aside =
        dx != 0 ? std::abs(cell.Top - current.Top) : std::abs(cell.Left - current.Left);
    if (away <= 0 || !(dx != 0 ? inLines : inSpan))
      continue;
    if (best < 0 || away < bestAway || (away == bestAway && aside < bestAside)) {
      best = i;
      bestAway = away;
      bestAside = aside;
    }
  }
  return best;
}

// Looks for the lowest or highest visible cell that overlaps the horizontal span of the given one;
// of several on the same line the one with the closest left edge wins. The starting cell takes
// part too, so a panel with a single line gives back the same column.
Integer TCustomDBGridXo::PanelEdgeColumn(Integer from, bool bottom) const {
  if (from < 0 || from >= FColumns->Count())
    return -1;
  const TRect current = (*FColumns)[from]->PanelCell();
  Integer best = -1;
  for (Integer i = 0; i < FColumns->Count() - ContraColCount(); ++i) {
    const TColumnXo* column = (*FColumns)[i];
    const TRect& cell = column->PanelCell();
    if (!column->Visible() || cell.Left >= current.Right || cell.Right <= current.Left)
      continue;
    const TRect* bestCell = best >= 0 ? &(*FColumns)[best]->PanelCell() : nullptr;
    if (!bestCell || (bottom ? cell.Top > bestCell->Top : cell.Top < bestCell->Top) ||
        (cell.Top == bestCell->Top &&
         std::abs(cell.Left - current.Left) < std::abs(bestCell->Left - current.Left)))
      best = i;
  }
  return best;
}

// Up and Down walk the cells of the panel first and change the record only at its edge. Going up
// enters the previous record at its bottom line and going down enters the next one at its top
// line, so the walk stays continuous across records.
void TCustomDBGridXo::PanelVerticalStep(Integer direction) {
  AutoClearSelection();
  const Integer from = SelectedIndex();
  const Integer next = PanelNeighbourColumn(from, 0, direction);
  if (next >= 0) {
    SelectDataColumn(next, 0, false);
    return;
  }
  // Without a neighbouring record the cell stays where it was.
  if (MoveBy(direction) == 0)
    return;
  const Integer edge = PanelEdgeColumn(from, direction < 0);
  if (edge >= 0)
    SelectDataColumn(edge, 0, false);
}

// ---------------------------------------------------------------------------
// Record steps

bool TCustomDBGridXo::InsertUntouched() const {
  // Both the dataset and the data link are asked, because text typed into the editor may not have
  // reached the record yet. Only when neither holds a change can DownStep and UpStep cancel the
  // new record without losing input.
  const TDataSet* dataSet = FDataLink->DataSet();
  return dataSet->State() == dsInsert && !dataSet->Modified() && !FDataLink->IsModified();
}

bool TCustomDBGridXo::CanAppendByKey() const {
  return FDataLink->DataSet()->CanModify() && !FReadOnly && FOptions.Contains(dgEditing) &&
         FAllowedOperations.Contains(alopAppendXo);
}

// Numpad plus expands, minus collapses and the multiply key toggles, first for a tree node and
// otherwise for the row's detail panel. True means that the key belongs to the grid, even when
// there was nothing to change, such as a node without children.
bool TCustomDBGridXo::NodeKeyDown(Word key) {
  if (key != VK_MULTIPLY && key != VK_ADD && key != VK_SUBTRACT)
    return false;
  if (IsTreeView()) {
    IMemTableXo* table = TreeMemTable();
    if (!table->MemTableHasChildren())
      return true;
    const bool expanded = table->MemTableExpanded();
    const bool expand = key == VK_MULTIPLY ? !expanded : key == VK_ADD;
    if (expand != expanded)
      SetTreeRecordExpanded(FDataLink->DataSet()->RecNo(), expand);
    return true;
  }
  if (!FRowDetailPanel->Active())
    return false;
  // A row counts as having a detail panel unless the event handler says otherwise, so a grid
  // without a handler offers one for every row.
  bool hasPanel = true;
  if (OnCheckRowHaveDetailPanel)
    OnCheckRowHaveDetailPanel(this, hasPanel);
  if (hasPanel)
    FRowDetailPanel->SetShown(key == VK_MULTIPLY ? !FRowDetailPanel->Shown() : key == VK_ADD);
  return true;
}

// The message names the window clicked: inside a detail panel whose parent
// popup flag is off, the grid shows no menu of its own.
bool TCustomDBGridXo::ContextMenuEndsAtDetailPanel(const TMessage& message) const {
  TRowDetailPanelControlXo* panel = FRowDetailControl.get();
  if (!panel || panel->ParentPopupMenu())
    return false;
  TWinControl* source = FindControl(reinterpret_cast<HWND>(message.WParam));
  return source && (source == panel || panel->ContainsControl(source));
}

// The target is chosen in three steps: the panel's configured active control if it can take the
// focus, then the form's active control if it lies inside the panel, then the first focusable tab
// stop in tab order. If none is found the focus stays where it is.
void TCustomDBGridXo::FocusRowDetailPanel() {
  TRowDetailPanelControlXo* panel = FRowDetailControl.get();
  if (!panel || ComponentState().Contains(csLoading) || IsDesigning())
    return;
  TWinControl* target = nullptr;
  if (TWinControl* chosen = FRowDetailPanel->ActiveControl();
      chosen && panel->ContainsControl(chosen) && chosen->CanFocus())
    target = chosen;
  if (TCustomForm* form = GetParentForm(this); form && !target) {
    TWinControl* active = form->ActiveControl();
    if (active && active != panel && panel->ContainsControl(active))
      target = active;
  }
  if (!target) {
    std::vector<TWinControl*> order;
    panel->GetTabOrderList(order);
    for (TWinControl* control : order)
      if (control->CanFocus() && control->TabStop()) {
        target = control;
        break;
      }
  }
  if (target)
    target->SetFocus();
}

void TCustomDBGridXo::DownStep(bool select) {
  TDataSet* dataSet = FDataLink->DataSet();
  // An untouched new record at the end stays as it is, so pressing Down repeatedly does not pile
  // up empty records. An untouched record inserted elsewhere is cancelled, and that cancel stands
  // in for the move down.
  if (InsertUntouched()) {
    if (dataSet->Eof())
      return;
    dataSet->Cancel();
  } else if (select) {
    MoveBySelecting(true, 1, !FAllowedSelections.Contains(gstRectangle), false);
  } else {
    AutoClearSelection();
    MoveBy(1);
  }
  // Moving past the last record sets Eof, and this is what turns Down on the last record into an
  // append. The test comes after the move, since standing on the last record does not by itself
  // mean Eof.
  if (dataSet->Eof() && CanAppendByKey())
    dataSet->Append();
}

void TCustomDBGridXo::UpStep(bool select) {
  TDataSet* dataSet = FDataLink->DataSet();
  // Cancelling an untouched appended record already leads back to the records before it, so no
  // further step up is made. An untouched insert that is not at the end takes the normal move
  // instead.
  if (InsertUntouched() && dataSet->Eof()) {
    dataSet->Cancel();
  } else if (select) {
    MoveBySelecting(true, -1, !FAllowedSelections.Contains(gstRectangle), false);
  } else {
    AutoClearSelection();
    MoveBy(-1);
  }
}

void TCustomDBGridXo::DataTabStep(bool forward) {
  AutoClearSelection();
  // The step may change both the record and the column. Both happen inside one layout bracket, and
  // EndLayout runs even when posting the record throws, so the bracket cannot stay open.
  BeginLayout();
  TryFinally(
      [&] {
        const Integer direction = forward ? 1 : -1;
        const Integer next = NextInputColumn(SelectedIndex(), direction);
        if (next >= 0) {
          SelectDataColumn(next, 0, false);
          return;
        }
        // Used as a start position one past the last reachable column, so the backward search
        // begins with the last one. Where no column accepts input, NextInputColumn gives -1 and
        // std::max turns that into column 0.
        const Integer last = FColumns->Count() - ContraColCount();
        if (forward) {
          DownStep(false);
          SelectDataColumn(std::max(NextInputColumn(-1, 1), 0), 0, false);
        } else {
          UpStep(false);
          SelectDataColumn(std::max(NextInputColumn(last, -1), 0), 0, false);
        }
      },
      [&] { EndLayout(); });
}

void TCustomDBGridXo::DeleteRecordsByKey() {
  TDataSet* dataSet = FDataLink->DataSet();
  // ConfirmDelete stands last in the condition so that the user is asked only when the deletion
  // can really take place.
  if (FReadOnly || dataSet->IsEmpty() || !dataSet->CanModify() ||
      !FAllowedOperations.Contains(alopDeleteXo) || !ConfirmDelete())
    return;
  if (FSelectedRows->Count() == 0)
    dataSet->Delete();
  else
    FSelectedRows->DeleteRecords();
}

void TCustomDBGridXo::InsertRecordByKey() {
  TDataSet* dataSet = FDataLink->DataSet();
  if (!dataSet->CanModify() || FReadOnly || !FOptions.Contains(dgEditing))
    return;
  AutoClearSelection();
  // Insertion at the current place is preferred, and appending is the fallback when only that is
  // allowed. With neither operation allowed no record is added, though the selection has been
  // cleared.
  if (FAllowedOperations.Contains(alopInsertXo))
    InsertGroupedRecord();
  else if (FAllowedOperations.Contains(alopAppendXo))
    dataSet->Append();
}

// Ctrl+V and Shift+Insert: a running search takes the clipboard text.
void TCustomDBGridXo::PasteOrAppendSearch() {
  // A running search takes the text before any paste check, so pasting into the search also works
  // in a read-only grid.
  if (FIncSearching)
    IncrementalSearch(Clipboard()->AsText(), FIncSearchTimeout, ltdAllXo);
  else if (CheckPasteAction() && FEditActions.Contains(geaPasteXo))
    ExecuteClipboardCommand(geaPasteXo);
}

// ---------------------------------------------------------------------------
// Key down

void TCustomDBGridXo::KeyDown(Word& key, TShiftState shift) {
  // The inherited call comes first so that an event handler can swallow the key by setting it to
  // 0. The key then passes through the filter row, mirroring, the shortcuts and the group row
  // before it reaches the Ctrl or plain handler; each earlier stage can end the chain.
  TCustomControl::KeyDown(key, shift);
  FToggleMode = shift.Contains(ssCtrl) || !FOptionsXo.Contains(dghClearSelection);
  if (key == 0)
    return;
  // Up leaves the data for the filter row from the first record, or from any record with Ctrl. The
  // search for a filter cell runs from the current column to the right; if there is none, the key
  // keeps its normal meaning.
  if (key == VK_UP && FSTFilter->HasFilterRow() && FDataLink->Active() &&
      (FDataLink->DataSet()->Bof() || FDataLink->DataSet()->RecNo() == 1 ||
       shift.Contains(ssCtrl))) {
    Integer index = std::max(SelectedIndex(), 0);
    while (index < FColumns->Count() && !HasFilterCell(index))
      ++index;
    if (index < FColumns->Count()) {
      StartFilterEdit(index);
      key = 0;
      return;
    }
  }
  // Left and Right are swapped once here for right-to-left layouts. The code below can therefore
  // treat Left as the previous column and Right as the next, and must not mirror again.
  if (IsRightToLeft()) {
    if (key == VK_LEFT)
      key = VK_RIGHT;
    else if (key == VK_RIGHT)
      key = VK_LEFT;
  }
  if (!FDataLink->Active() || !CanGridAcceptKey(key, shift))
    return;
  ShortcutKeyDown(key, shift);
  if (key == 0)
    return;
  if (IsGroupingWorking() && FCurrentNode && FCurrentNode->IsGroup) {
    GroupRowKeyDown(key, shift);
    return;
  }
  if (shift.Contains(ssCtrl))
    CtrlKeyDown(key, shift);
  else
    PlainKeyDown(key, shift);
  ClearCheckCellKeyDown(key, shift);
}

// Only the title filter's drop-down clears the key. After the other shortcuts KeyDown carries on,
// so Esc during a search first stops the search and then also runs EscapeKeyDown.
void TCustomDBGridXo::ShortcutKeyDown(Word& key, TShiftState shift) {
  const TShortCut shortCut = KeyShortCut(key, shift);
  if (shortCut == FilterListShortCut && FSTFilter->Visible() &&
      FSTFilter->Location() == stflInTitleFilterXo && SelectedIndex() >= 0 &&
      SelectedIndex() < FColumns->Count() && (*FColumns)[SelectedIndex()]->STFilter()->Visible()) {
    DropDownColumnTitleFilter((*FColumns)[SelectedIndex()]);
    key = 0;
  } else if (shortCut == PriorValueShortCut) {
    CopyValueFromPriorRow();
  } else if (shortCut == IncSearchShortCut && FOptionsXo.Contains(dghIncSearch)) {
    if (FIncSearching && FOptionsXo.Contains(dghDialogFind)) {
      StopIncSearch();
      if (FCenter)
        FCenter->ShowFind(this, "", true);
    } else {
      IncrementalSearch("", -1, ltdAllXo);
    }
  } else if (shortCut == FindDialogShortCut && FOptionsXo.Contains(dghDialogFind)) {
    if (FCenter)
      FCenter->ShowFind(this, "", true);
  } else if (FIncSearching) {
    const bool plain = NoModifiers(shift);
    if (plain && (key == VK_RETURN || key == VK_ESCAPE || key == VK_F2)) {
      StopIncSearch();
    } else if (plain && key == VK_BACK) {
      if (!FIncSearchText.empty())
        FIncSearchText.pop_back();
      // The typed search text has become shorter, so the current row is redrawn, and the timer
      // starts afresh to give the user the full time for the next key.
      InvalidateRow(Row());
      RestartIncSearchTimer();
    } else if (shortCut == SearchNextShortCut) {
      IncrementalSearch("", FIncSearchTimeout, ltdDownXo);
    } else if (shortCut == SearchPriorShortCut) {
      IncrementalSearch("", FIncSearchTimeout, ltdUpXo);
    }
  }
}

void TCustomDBGridXo::CtrlKeyDown(Word& key, TShiftState shift) {
  TDataSet* dataSet = FDataLink->DataSet();
  const bool extend = shift.Contains(ssShift) && FOptions.Contains(dgMultiSelect);
  // The selection is dropped only for keys that change the record, and not when Shift extends it.
  // Ctrl+C, Ctrl+X and Ctrl+Delete need the selection intact and so are not in this list.
  if (!extend && (key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME ||
                  key == VK_UP || key == VK_DOWN))
    AutoClearSelection();
  auto moveOrSelect = [&](Integer distance) {
    if (extend)
      MoveBySelecting(true, distance, false, false);
    else
      MoveBy(distance);
  };
  switch (key) {
    case VK_PRIOR:
    case VK_UP:
      moveOrSelect(PageTopDistance());
      break;
    case VK_DOWN:
      // With detail panels in use, Ctrl+Down opens the panel of the row and enters it instead of
      // moving down a page. Shown is read back after setting it, so the focus moves only if the
      // panel really opened.
      if (FRowDetailPanel->Active()) {
        bool hasPanel = true;
        if (OnCheckRowHaveDetailPanel)
          OnCheckRowHaveDetailPanel(this, hasPanel);
        if (hasPanel) {
          FRowDetailPanel->SetShown(true);
          if (FRowDetailPanel->Shown())
            FocusRowDetailPanel();
        }
        break;
      }
      moveOrSelect(PageBottomDistance());
      break;
    case VK_NEXT:
      moveOrSelect(PageBottomDistance());
      break;
    case VK_END:
      if (extend)
        MoveBySelecting(true, 1, false, true);
      else
        dataSet->Last();
      break;
    case VK_HOME:
      if (extend)
        MoveBySelecting(true, -1, false, true);
      else
        dataSet->First();
      break;
    case VK_LEFT:
      SelectDataColumn(0, 1, false);
      break;
    case VK_RIGHT:
      SelectDataColumn(FColumns->Count() - 1, -1, false);
      break;
    case VK_INSERT:
    case 'C':
      if (FEditActions.Contains(geaCopyXo))
        ExecuteClipboardCommand(geaCopyXo);
      break;
    case VK_DELETE:
      // Without a selection, or when the delete command is not enabled, the key deletes whole
      // records after confirmation. Otherwise the selection decides what is deleted, through the
      // same command as the action.
      if (!FEditActions.Contains(geaDeleteXo) || FSelection->SelectionType() == gstNon)
        DeleteRecordsByKey();
      else if (CheckDeleteAction())
        ExecuteClipboardCommand(geaDeleteXo);
      break;
    case 'A':
      if (CheckSelectAllAction() && FEditActions.Contains(geaSelectAllXo))
        FSelection->SelectAll();
      break;
    case 'V':
      PasteOrAppendSearch();
      break;
    case 'X':
      if (CheckCutAction() && FEditActions.Contains(geaCutXo))
        ExecuteClipboardCommand(geaCutXo);
      break;
    default:
      break;
  }
}

void TCustomDBGridXo::PlainKeyDown(Word& key, TShiftState shift) {
  TDataSet* dataSet = FDataLink->DataSet();
  const bool shifted = shift.Contains(ssShift);
  const bool extend = shifted && FOptions.Contains(dgMultiSelect);
  const bool asRows = !FAllowedSelections.Contains(gstRectangle);
  // With a single column or whole-row selection there is no column to travel to, so Home and End
  // go to the first and last record. In all other cases they go to the first and last visible
  // column.
  const bool rowMode = FColumns->Count() <= 1 || FOptions.Contains(dgRowSelect);
  switch (key) {
    case VK_TAB:
      if (!shift.Contains(ssAlt))
        DataTabStep(!shifted);
      break;
    case VK_RETURN:
      if (FOptionsXo.Contains(dghEnterAsTab))
        DataTabStep(!shifted);
      break;
    case VK_ESCAPE:
      EscapeKeyDown();
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      // The sign carries the direction: with 20 visible rows, Page Up moves by -20 and Page Down
      // by 20.
      const Integer rows = GetVisibleDataRowCount() * (key == VK_PRIOR ? -1 : 1);
      if (extend) {
        MoveBySelecting(true, rows, asRows, false);
      } else {
        AutoClearSelection();
        MoveBy(rows);
      }
      break;
    }
    case VK_END:
    case VK_HOME: {
      const bool end = key == VK_END;
      if (!rowMode) {
        SelectDataColumn(end ? FColumns->Count() - 1 : 0, end ? -1 : 1, extend);
      } else if (extend) {
        MoveBySelecting(true, end ? 1 : -1, false, true);
      } else {
        AutoClearSelection();
        if (end)
          dataSet->Last();
        else
          dataSet->First();
      }
      break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
      const Integer step = key == VK_LEFT ? -1 : 1;
      // In row-select mode there is no current cell to move, so Left and Right scroll the view
      // sideways instead.
      if (FOptions.Contains(dgRowSelect)) {
        ScrollByPixels(step * GetHorzScrollStep(), 0);
      } else if (extend) {
        SelectDataColumn(SelectedIndex() + step, step, true);
      } else if (PanelCellToCell()) {
        AutoClearSelection();
        const Integer next = PanelNeighbourColumn(SelectedIndex(), step, 0);
        if (next >= 0)
          SelectDataColumn(next, 0, false);
      } else {
        AutoClearSelection();
        SelectDataColumn(SelectedIndex() + step, step, false);
      }
      break;
    }
    case VK_UP:
      if (PanelCellToCell() && !shifted)
        PanelVerticalStep(-1);
      else
        UpStep(shifted);
      break;
    case VK_DOWN:
      // A detail panel that is already open lies below the row, so Down enters it before it would
      // go to the next record.
      if (FRowDetailPanel->Shown())
        FocusRowDetailPanel();
      else if (PanelCellToCell() && !shifted)
        PanelVerticalStep(1);
      else
        DownStep(shifted);
      break;
    case VK_MULTIPLY:
    case VK_ADD:
    case VK_SUBTRACT:
      NodeKeyDown(key);
      break;
    case VK_INSERT:
      if (shifted)
        PasteOrAppendSearch();
      else
        InsertRecordByKey();
      break;
    case VK_DELETE:
      if (shifted && CheckCutAction() && FEditActions.Contains(geaCutXo))
        ExecuteClipboardCommand(geaCutXo);
      break;
    case VK_F2:
      SetEditorMode(true);
      break;
    default:
      break;
  }
}

void TCustomDBGridXo::EscapeKeyDown() {
  // Pending editor text is discarded first. The editor is hidden afterwards, so that the abandoned
  // text is not there to be kept.
  FDataLink->Reset();
  ClearSelection();
  if (!FOptions.Contains(dgAlwaysShowEditor))
    HideEditor();
  const TGridStateXo state = GridState();
  // Esc also breaks off a sizing, moving or record drag in progress. WM_CANCELMODE is sent for
  // that, so the drag ends the same way as when the system cancels it.
  if (state == gsRowSizing || state == gsColSizing || state == gsColMoving ||
      state == gsRowMoving || FMouseState == dgsRecordDraggingXo)
    Perform(WM_CANCELMODE, 0, 0);
}

// Delete empties a check-box or image cell whose field may be empty.
void TCustomDBGridXo::ClearCheckCellKeyDown(Word key, TShiftState shift) {
  if (key != VK_DELETE || shift.Contains(ssCtrl) || FOptions.Contains(dgRowSelect))
    return;
  const Integer index = SelectedIndex();
  if (index < 0 || index >= FColumns->Count())
    return;
  TColumnXo* column = (*FColumns)[index];
  TField* field = column->Field();
  if (!IsCheckOrImageColumn(column) || !field || field->Required() || !column->CanModify(true))
    return;
  column->UpdateDataValues(AnsiString(), Null(), false);
}

void TCustomDBGridXo::KeyUp(Word& key, TShiftState shift) {
  // Sorting marks changed while Ctrl was held are applied once on its release, not after each
  // click. The flag is cleared before the call, so a nested key message cannot apply them twice.
  if (key == VK_CONTROL && FMultiSortPending) {
    FMultiSortPending = false;
    SortMarkingChanged();
  }
  TCustomGridXo::KeyUp(key, shift);
}

// ---------------------------------------------------------------------------
// Characters

void TCustomDBGridXo::KeyPress(char& key) {
  // Enter is turned into Tab before the inherited handler sees it. In that mode the following test
  // for Enter no longer matches, and the record update is left to the column step made in KeyDown.
  if (FOptionsXo.Contains(dghEnterAsTab) && key == '\r')
    key = '\t';
  if (!FOptions.Contains(dgAlwaysShowEditor) && key == '\r')
    FDataLink->UpdateRecord();
  TCustomGridXo::KeyPress(key);
  const bool preferSearch = FOptionsXo.Contains(dghPreferIncSearch) &&
                            !FOptions.Contains(dgAlwaysShowEditor) && !EditorMode();
  // The cast matters where char is signed: a letter with code 233 would read as -23 and be dropped
  // as a control character. Codes up to 31, such as Tab and Backspace, do not feed the search.
  if (!(FIncSearching || preferSearch) || static_cast<unsigned char>(key) <= 31 ||
      !FDataLink->Active())
    return;
  const TDataSetState state = FDataLink->DataSet()->State();
  if (state == dsEdit || state == dsInsert || state == dsSetKey)
    return;
  // WMChar stores the typed character here for the length of its call. The key itself is used when
  // KeyPress is reached without it.
  const AnsiString typed = FTypedChars.empty() ? AnsiString(1, key) : FTypedChars;
  IncrementalSearch(typed, FIncSearching ? FIncSearchTimeout : GridIncrementalSearchTimeout,
                    ltdAllXo);
  key = 0;
}

bool TCustomDBGridXo::DispatchKeyPress(TMessage& message) {
  return DoKeyPress(message);
}

// True tells the caller that the message is finished. Cases that still need the default behaviour
// therefore call TCustomGridXo::WndProc themselves, and must do so before adjusting the result, as
// the base call would overwrite it.
bool TCustomDBGridXo::HandleInputMessage(TMessage& message) {
  if (TitleListMessage(message))
    return true;
  switch (message.Msg) {
    case WM_CHAR:
      WMChar(message);
      return true;
    case CM_FREEMENU:
      delete reinterpret_cast<TPopupMenu*>(message.LParam);
      return true;
    case WM_TIMER:
      if (message.WParam == IncSearchTimerId) {
        StopIncSearch();
        return true;
      }
      return HandleMouseTimer();
    case CM_WANTSPECIALKEY:
      TCustomGridXo::WndProc(message);
      // While the record holds changes, the grid claims Esc for itself. Otherwise a dialog's
      // Cancel button could take the key and close the form before the grid has undone the edit.
      if (message.WParam == VK_ESCAPE && FDataLink->DataSet() && FDataLink->DataSet()->Modified())
        message.Result = 1;
      return true;
    case WM_CONTEXTMENU:
      if (ContextMenuEndsAtDetailPanel(message)) {
        message.Result = 1;
        return true;
      }
      return ColumnPopupMenu(message);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The window that gets the focus, while the grid still seems to have it.
      const auto next = reinterpret_cast<HWND>(message.WParam);
      const bool setting = message.Msg == WM_SETFOCUS;
      const bool hadFocus = FHasGridFocus;
      TCustomGridXo::WndProc(message);
      SelectionFocusChanged();
      // Focus that goes to the grid's own in-place editor still counts as grid focus, so starting
      // to edit does not make the grid look inactive. A null window, as when focus leaves the
      // application, counts as a loss.
      if (!setting)
        FHasGridFocus =
            next && (next == Handle() || (InplaceEditor() && InplaceEditor()->HandleAllocated() &&
                                          next == InplaceEditor()->Handle()));
      // Buttons shown only in an active grid come and go in every row.
      if (FHasGridFocus != hadFocus &&
          FEditButtonsShowOptions.Contains(sebShowOnlyWhenGridActiveXo) &&
          !FEditButtonsShowOptions.Contains(sebShowOnlyForCurCellXo) &&
          !FEditButtonsShowOptions.Contains(sebShowOnlyForCurRowXo))
        Invalidate();
      return true;
    }
    case CM_HINTSHOWPAUSE:
      if (message.LParam)
        HintShowPause(*reinterpret_cast<Integer*>(message.LParam));
      return true;
    case CM_HINTSHOW:
      TCustomGridXo::WndProc(message);
      if (message.Result == 0 && message.LParam)
        HintShow(*reinterpret_cast<THintInfo*>(message.LParam));
      return true;
    case WM_GETDLGCODE:
      TCustomGridXo::WndProc(message);
      if (FOptionsXo.Contains(dghPreferIncSearch))
        message.Result |= DLGC_WANTCHARS;
      // Tab goes from filter cell to filter cell, also where the grid
      // selects whole rows (its filter editor asks the grid).
      if (FOptions.Contains(dgTabs) && FFilterEditMode && FFilterEditor && FFilterEditor->Visible())
        message.Result |= DLGC_WANTTAB;
      return true;
    default:
      return false;
  }
}

void TCustomDBGridXo::WMChar(TMessage& message) {
  auto ch = static_cast<unsigned char>(message.WParam);
  TColumnXo* column = SelectedIndex() >= 0 && SelectedIndex() < FColumns->Count()
                          ? (*FColumns)[SelectedIndex()]
                          : nullptr;
  const TField* field = column ? column->Field() : nullptr;
  if (ch == '.' && field && dynamic_cast<const TNumericField*>(field) &&
      FormatSettings.DecimalSeparator != '.') {
    // The decimal key of the numpad sends a point in many layouts. In a numeric column it becomes
    // the local separator, for example a comma, and the message is rewritten too so that the
    // editor receives the same character.
    ch = static_cast<unsigned char>(FormatSettings.DecimalSeparator);
    message.WParam = ch;
  }
  FTypedChars = AnsiString(1, static_cast<char>(ch));
  // Typing in the filter row is forwarded to the filter editor, which is first brought up to date
  // for its cell. This path returns before TryFinally begins, so it has to clear FTypedChars on
  // its own.
  if (FFilterEditMode && IsPrintableOrBackspace(ch)) {
    UpdateFilterEditor(true);
    if (FFilterEditor && FFilterEditor->HandleAllocated())
      PostMessage(FFilterEditor->Handle(), WM_CHAR, ch, message.LParam);
    FTypedChars.clear();
    return;
  }
  TryFinally(
      [&] {
        if (ch == ' ' && column && IsCheckOrImageColumn(column) &&
            !FOptions.Contains(dgRowSelect)) {
          const bool shifted = GetKeyState(VK_SHIFT) < 0;
          // Space steps the value only if the key handlers neither consumed the character nor
          // replaced it with another. Shift steps backwards.
          if (!DispatchKeyPress(message) && message.WParam == ' ')
            column->SetNextFieldValue(shifted ? -1 : 1);
          return;
        }
        const bool cannotEdit =
            !column || !FOptions.Contains(dgEditing) || !column->CanModify(false);
        const bool searchWanted = FIncSearching ||
                                  (FOptionsXo.Contains(dghIncSearch) && cannotEdit) ||
                                  (FOptionsXo.Contains(dghPreferIncSearch) &&
                                   !FOptions.Contains(dgAlwaysShowEditor) && !EditorMode());
        const TDataSet* dataSet = FDataLink->DataSet();
        // A search moves the current record, so it must not begin while a record is being edited
        // or inserted or a search key is being entered. In those states the character goes on
        // towards the editor.
        const bool browsing = FDataLink->Active() && dataSet->State() != dsEdit &&
                              dataSet->State() != dsInsert && dataSet->State() != dsSetKey;
        if (searchWanted && IsPrintableOrBackspace(ch) && browsing) {
          DispatchKeyPress(message);
          return;
        }
        // The numpad's node keys type no character into the editor.
        if ((ch == '*' || ch == '+' || ch == '-') && (IsTreeView() || FRowDetailPanel->Active())) {
          DispatchKeyPress(message);
          return;
        }
        TCustomGridXo::WndProc(message);
      },
      [&] { FTypedChars.clear(); });
}

// ---------------------------------------------------------------------------
// The indicator title

void TCustomDBGridXo::DefaultBuildIndicatorTitleMenu(TPopupMenu*& menu) {
  if (FCenter)
    FCenter->BuildIndicatorTitleMenu(this, menu);
}

void TCustomDBGridXo::IndicatorTitleMouseDown(TGridCoord cell, TMouseButton, TShiftState, Integer,
                                              Integer) {
  // A title that acts as a button opens the menu. Otherwise a click toggles between selecting
  // everything and clearing whatever is selected, given multi-selection and permission to select
  // all.
  if (FIndicatorTitle->TitleButton) {
    ShowIndicatorTitleMenu(cell);
    return;
  }
  if (!FOptions.Contains(dgMultiSelect) || !FDataLink->Active() ||
      !FAllowedSelections.Contains(gstAll))
    return;
  if (FSelection->SelectionType() == gstNon)
    FSelection->SelectAll();
  else
    ClearSelection();
}

void TCustomDBGridXo::ShowIndicatorTitleMenu(TGridCoord cell) {
  TPopupMenu* menu = nullptr;
  // The flag holds until the method returns, so the cell is painted pressed while the menu is
  // open. The repaint requested at the end is carried out after the flag has been reset and shows
  // the normal state.
  TFlagSetter pressed(FIndicatorTitlePressed);
  InvalidateCell(cell.X, cell.Y);
  if (OnBuildIndicatorTitleMenu)
    OnBuildIndicatorTitleMenu(this, menu);
  else
    DefaultBuildIndicatorTitleMenu(menu);
  if (!menu || menu->Items()->Count() == 0)
    return;
  const TRect rect = CellRect(cell.X, cell.Y);
  const TPoint at = ClientToScreen(TPoint{rect.Left, rect.Bottom});
  menu->Popup(at.X, at.Y);
  // The chosen item's click waits in the queue; a menu without an owner
  // goes after it.
  if (!menu->Owner())
    PostMessage(Handle(), CM_FREEMENU, 0, reinterpret_cast<LPARAM>(menu));
  InvalidateCell(cell.X, cell.Y);
  RemovePendingClickInClient(this);
}
