// The data grid's link to its dataset and the mapping of the dataset's
// buffered records onto the grid's rows: one data row per buffer record,
// the buffer sized to the rows that fit, scrolling by moving the dataset.
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WindowPos.h"

// ---------------------------------------------------------------------------
// The link

bool TGridDataLinkXo::AddMapping(const AnsiString& fieldName) {
  if (FieldCount() >= MaxMapSize)
    RaiseGridError("Grid requested to display more than 256 columns");
  TDataSet* dataSet = DataSet();
  // In tolerant mode a name without a field is still stored, as -1, so that the entries after it
  // keep their positions.
  TField* field = FTolerant ? dataSet->FindField(fieldName) : dataSet->FieldByName(fieldName);
  if (FieldCount() == FCapacity) {
    // Grows to 8 entries first, then doubles, within the map's bound.
    FCapacity =
        std::min(std::max(FCapacity == 0 ? 8 : FCapacity * 2, FieldCount() + 1), MaxMapSize);
    FFieldMap.reserve(FCapacity);
  }
  FFieldMap.push_back(field ? field->Index() : -1);
  // Asks the field to tell the grid when it is freed, since the grid must not go on using it
  // afterwards.
  if (field)
    field->FreeNotification(FGrid);
  return true;
}

// FCapacity goes back to zero together with the map, so the next AddMapping starts its growth at 8
// entries again.
void TGridDataLinkXo::ClearMapping() {
  FFieldMap.clear();
  FFieldMap.shrink_to_fit();
  FCapacity = 0;
}

// The map holds positions in the dataset's field list and resolves them on each call, so it must
// be rebuilt when that order changes. An index out of range, an unresolved entry and a missing
// dataset all give null.
TField* TGridDataLinkXo::Fields(Integer index) const {
  if (index < 0 || index >= FieldCount() || FFieldMap[index] < 0 || !DataSet())
    return nullptr;
  return DataSet()->Fields()->Fields(FFieldMap[index]);
}

// In tolerant mode a single unresolved entry (-1) is enough to make this false, even when the
// dataset itself uses default fields.
bool TGridDataLinkXo::DefaultFields() const {
  const TDataSet* dataSet = DataSet();
  if (!dataSet)
    return true;
  if (!dataSet->DefaultFields())
    return false;
  return !FTolerant || std::find(FFieldMap.begin(), FFieldMap.end(), -1) == FFieldMap.end();
}

// Works in two stages: with a pending change, the grid only shows the record's values again and
// FModified is cleared. A second call then finds nothing pending and cancels the dataset's edit.
void TGridDataLinkXo::Reset() {
  if (FModified)
    RecordChanged(nullptr);
  else
    DataSet()->Cancel();
}

Integer TGridDataLinkXo::MoveBy(Integer distance) {
  return TDataLink::MoveBy(distance);
}

void TGridDataLinkXo::RememberBookmark() {
  if (Active())
    FBookmark = DataSet()->Bookmark();
}

void TGridDataLinkXo::ActiveChanged() {
  FGrid->LinkActive(Active());
  FModified = false;
  RememberBookmark();
}

void TGridDataLinkXo::DataEvent(TDataEvent event, TEventInfo info) {
  TDataLink::DataEvent(event, info);
  if (event != deDisabledStateChange)
    return;
  for (Integer i = 0; i < FGrid->Columns()->Count(); ++i)
    (*FGrid->Columns())[i]->ForgetField();
  // Closed while its controls wait (a reopen): the selected bookmarks would
  // name whatever rows take their places once it is open again.
  if (info == 0)
    FGrid->SelectedRows()->Clear();
}

// The bookmark is renewed last because the grid's DataChanged compares the dataset's bookmark with
// the link's to see whether the record under an open detail panel is still the same one.
void TGridDataLinkXo::DataSetChanged() {
  FGrid->DataChanged();
  FModified = false;
  RememberBookmark();
}

void TGridDataLinkXo::DataSetScrolled(Integer distance) {
  FGrid->Scroll(distance);
  RememberBookmark();
}

void TGridDataLinkXo::EditingChanged() {
  // Only the indicator cell of the current row is repainted. Without an indicator, cell 0 would
  // belong to a data column, so nothing is done.
  if (FGrid->IndicatorOffset() > 0 && FGrid->HandleAllocated())
    FGrid->InvalidateCell(0, FGrid->Row());
}

void TGridDataLinkXo::FocusControl(TField*& field) {
  if (!field)
    return;
  // The loop does not stop at a match: if several columns show the field, the last of them ends up
  // selected.
  for (Integer i = 0; i < FGrid->Columns()->Count(); ++i)
    if ((*FGrid->Columns())[i]->Field() == field)
      FGrid->SetSelectedIndex(i);
  if (FGrid->SelectedField() == field && FGrid->CanFocus()) {
    FGrid->SetFocus();
    // The argument is a reference, so clearing it tells the caller that the request has been met.
    field = nullptr;
    FGrid->ShowEditor();
  }
}

void TGridDataLinkXo::LayoutChanged() {
  {
    // The flag covers only the grid's own layout; the block ends before the inherited call.
    TFlagSetter inLayout(FInLayoutChange);
    FGrid->LayoutChanged();
  }
  TDataLink::LayoutChanged();
}

void TGridDataLinkXo::RecordChanged(TField* field) {
  FGrid->RecordChanged(field);
  FModified = false;
}

// Writing the pending change can lead back here, which FInUpdateData stops. FModified is cleared
// only after the grid's update returns, so an exception leaves the change pending for another try.
void TGridDataLinkXo::UpdateData() {
  if (FInUpdateData || !FModified)
    return;
  TFlagSetter guard(FInUpdateData);
  FGrid->UpdateData();
  FModified = false;
}

// ---------------------------------------------------------------------------
// The grid side

void TCustomDBGridXo::SetDataSource(TDataSource* value) {
  if (value == DataSource())
    return;
  FDataLink->SetDataSource(value);
  if (value)
    value->FreeNotification(this);
  FSumList->BindDataSet(value ? value->DataSet() : nullptr);
  LinkActive(FDataLink->Active());
}

void TCustomDBGridXo::LinkActive(bool value) {
  if (!value && FRowDetailPanel->Shown())
    FRowDetailPanel->SetShown(false);
  UpdateMemTableInterface();
  if (!value && EditorMode())
    HideEditor();
  FSumList->BindDataSet(DataSource() ? DataSource()->DataSet() : nullptr);
  // A grid being destroyed only closes its panel and editor and rebinds its sums; sorting, layout
  // and scroll bar work is skipped.
  if (IsDestroying())
    return;
  if (FMemTable) {
    // The reopened table is sorted again as the grouping's markers say.
    if (IsGroupingWorking())
      SortMarkingChanged();
    MemTableDataChanged(-1, mtcResetXo, -1);
    UpdateRowCount();
  }
  if (FSelection)
    FSelection->LinkActive(value);
  LayoutChanged();
  if (value && GetAlwaysShowEditor())
    ShowEditor();
  UpdateVertScrollBar();
  for (Integer i = 0; i < FColumns->Count(); ++i)
    (*FColumns)[i]->ForgetField();
}

void TCustomDBGridXo::DataChanged() {
  // Reading a record for the grouped rows is no change of the data.
  if (!HandleAllocated() || AccessingRowRecord())
    return;
  // The detail panel belongs to the record it was opened on.
  if (FRowDetailPanel->Shown() && FDataLink->Active() &&
      FDataLink->DataSet()->Bookmark() != FDataLink->CurrentBookmark())
    FRowDetailPanel->SetShown(false);
  // A new indicator width shifts the columns and needs a full layout; otherwise counting the rows
  // again is enough.
  const Integer indicatorWidth = GetIndicatorWidth();
  if (indicatorWidth == FIndicatorWidth) {
    UpdateRowCount();
  } else {
    FIndicatorWidth = indicatorWidth;
    FDeferredResize = true;
    LayoutChanged();
  }
  const bool barShown = FVertScrollBar->IsScrollBarShowing();
  UpdateVertScrollBar();
  // A scroll bar that appears or goes changes the width left for auto-fitted columns, so they have
  // to be laid out once more.
  if (barShown != FVertScrollBar->IsScrollBarShowing() && FAutoFitColWidths && !IsDesigning())
    DeferLayout();
  UpdateActive();
  // Records gone from the dataset leave the selection.
  if (FSelectedRows->Count() > 0 && FDataLink->Active()) {
    const TDataSetState state = FDataLink->DataSet()->State();
    // While a record is being edited, inserted or used as a search key the selection stays
    // untouched; stale bookmarks are dropped at a later change outside these states.
    if (state != dsEdit && state != dsInsert && state != dsSetKey)
      FSelectedRows->RemoveInvalid();
  }
  InvalidateEditor();
  UpdateRowDetailPanel();
  ValidateRect(Handle(), nullptr);
  Invalidate();
}

void TCustomDBGridXo::SetRowCountKeepRow(Integer count) {
  // The current row moves inside the new range before the grid shrinks: with Row() 9 and a count
  // of 6 it first goes to row 5.
  if (Row() >= count && count > 0)
    MoveCurrent(Col(), count - 1, true, false, false);
  SetRowCount(count);
}

void TCustomDBGridXo::UpdateRowCount() {
  if (IsGroupingWorking()) {
    UpdateGroupRowCount();
    return;
  }
  if (FMemTable) {
    UpdateMemTableRowCount();
    return;
  }
  const Integer oldRowCount = RowCount();
  const Integer top = GetTopDataOffset();
  // At least one row must remain below the fixed ones, so the grid grows before SetFixedRows: with
  // top 2 and two rows it gets a third.
  if (top >= RowCount())
    SetRowCountKeepRow(top + 1);
  SetFixedRows(top);
  const Integer lineWidth = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
  const Integer step = FDefaultDataRowHeight + lineWidth;
  Integer fixedHeight = 0;
  if (FOptions.Contains(dgTitles))
    fixedHeight = FTitleRowHeight + lineWidth;
  fixedHeight += GetSubTitleRows() * step;
  fixedHeight += FFooterRowCount * step + (FFooterRowCount > 0 ? lineWidth : 0);
  SetDefaultRowHeight(FDefaultDataRowHeight);
  // Setting the default height resets the rows, so the title gets its own height only afterwards.
  if (FOptions.Contains(dgTitles))
    SetRowHeights(0, FTitleRowHeight);
  SetTopRow(FixedRows());
  if (FDataLink->Active() && FDataLink->RecordCount() > 0 && HandleAllocated()) {
    // Whole rows only, and at least one: a client height of 200 less 21 fixed, at 18 a row, gives
    // 179 / 18 = 9 records. The row count then follows the records really buffered, so 4 records
    // under one title row make 5 rows.
    FDataLink->SetBufferCount(std::max((ClientHeight() - fixedHeight) / step, 1));
    SetRowCountKeepRow(FDataLink->RecordCount() + top);
    SetContraRowCount(FFooterRowCount);
    UpdateActive();
  } else {
    // Without records or a window one empty data row is kept.
    SetRowCountKeepRow(top + 1);
    SetContraRowCount(FFooterRowCount);
  }
  // The row heights were reset: the open detail panel's row grows again.
  if (FRowDetailPanel->Shown() && Row() >= top && Row() < RowCount())
    UpdateDataRowHeight(Row() - top);
  if (RowCount() != oldRowCount)
    Invalidate();
}

void TCustomDBGridXo::UpdateActive() {
  // Any move of the record ends an incremental search, except a move made by the search itself.
  if (!FIncSearchMoving)
    StopIncSearch();
  if (!FDataLink->Active() || !HandleAllocated() || IsLoading())
    return;
  if (FMemTable) {
    MemTableScroll(0);
    return;
  }
  const Integer row = FDataLink->ActiveRecord() + GetTopDataOffset();
  // An active record beyond the present rows is ignored here; Scroll counts the rows again before
  // it calls this method.
  if (row != Row() && row < RowCount()) {
    if (!FOptions.Contains(dgAlwaysShowEditor))
      HideEditor();
    MoveCurrent(Col(), row, false, false, false);
    InvalidateEditor();
  }
  // The editor shows the field again when the field changed, but not in
  // place of the user's typing, which the field does not hold yet.
  if (FieldDiffersFromEditText() && !EditorHoldsChange())
    InvalidateEditor();
}

TRect TCustomDBGridXo::CurrentRowRect() const {
  TRect rect = CellRect(0, Row());
  const TRect last = CellRect(ColCount() - 1, Row());
  // The rectangle reaches the window's right edge, so the space beyond the last column repaints
  // with the row.
  rect.Right = std::max(last.Right, ClientWidth());
  rect.Left = 0;
  return rect;
}

void TCustomDBGridXo::Scroll(Integer distance) {
  if (AccessingRowRecord())
    return;
  if (FRowDetailPanel->Shown())
    FRowDetailPanel->SetShown(false);
  if (FMemTable) {
    MemTableScroll(distance);
    return;
  }
  if (!HandleAllocated())
    return;
  // Has to be taken before UpdateActive moves the current row, as it marks where that row's pixels
  // still are.
  const TRect oldRect = CurrentRowRect();
  if (FDataLink->ActiveRecord() >= RowCount() - GetTopDataOffset())
    UpdateRowCount();
  const bool barShown = FVertScrollBar->IsScrollBarShowing();
  UpdateVertScrollBar();
  if (barShown != FVertScrollBar->IsScrollBarShowing() && FAutoFitColWidths && !IsDesigning())
    DeferLayout();
  UpdateActive();
  const TRect newRect = CurrentRowRect();
  // The window still shows the records as they were: their pixels move
  // first, then the old current row (where it moved to) and the new one
  // repaint.
  TRect movedOldRect = oldRect;
  if (distance != 0) {
    ScrollRows(distance, oldRect);
    const Integer step =
        FDefaultDataRowHeight + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
    // A positive distance moves the pixels up: with 18 a row and a distance of 2, a row at 90 is
    // now found at 54.
    movedOldRect.Top -= step * distance;
    movedOldRect.Bottom -= step * distance;
  }
  InvalidateRect(Handle(), &movedOldRect, false);
  InvalidateRect(Handle(), &newRect, false);
  // The rows after RowCount() lie outside the area ScrollRows moves, so they are repainted
  // separately.
  for (Integer row = RowCount(); row < RowCount() + ContraRowCount(); ++row)
    InvalidateRow(row);
  if (FLayoutLock == 0)
    Update();
}

// The records moved by distance buffer rows: the window's pixels move with
// them and only the uncovered rows repaint.
void TCustomDBGridXo::ScrollRows(Integer distance, const TRect&) {
  const bool showEditorAfter = FOptions.Contains(dgAlwaysShowEditor);
  // The editor must not stand over the pixels while they move. The closing step shows it again if
  // it is meant to stay open, even after the early return.
  HideEditor();
  TryFinally(
      [&] {
        // Parts waiting for a repaint would be painted with the records
        // as they are now before they move: the whole grid repaints instead.
        TRect pending;
        if (std::abs(distance) > VisibleRowCount() || GetUpdateRect(Handle(), &pending, false)) {
          Invalidate();
          return;
        }
        const Integer step =
            FDefaultDataRowHeight + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
        TRect area = CellRect(0, GetTopDataOffset());
        const TRect bottom = CellRect(0, RowCount() - 1);
        area.Left = 0;
        area.Right = ClientWidth();
        area.Bottom = bottom.Bottom;
        // The same area serves as clip, so titles and footers are not overwritten, and
        // SW_INVALIDATE marks the uncovered strip for painting.
        ScrollWindowEx(Handle(), 0, -step * distance, &area, &area, nullptr, nullptr,
                       SW_INVALIDATE);
        if (FIndicatorOffset > 0)
          InvalidateCell(0, Row());
        InvalidateIndicatorRow();
        // The first shown record may now repeat the one above it.
        if (AnyColumnHidesDuplicates())
          InvalidateRow(GetTopDataOffset());
      },
      [&] {
        if (showEditorAfter && FDataLink->Active())
          ShowEditor();
      });
}

void TCustomDBGridXo::RecordChanged(TField* field) {
  if (!HandleAllocated() || AccessingRowRecord())
    return;
  // A named field repaints the current row, and only if a column shows it; null stands for the
  // whole record and repaints the grid.
  if (field) {
    for (Integer i = 0; i < FColumns->Count(); ++i)
      if ((*FColumns)[i]->Field() == field)
        InvalidateRow(Row());
  } else {
    Invalidate();
  }
  const TField* selected = SelectedField();
  if ((!field || field == selected) && selected && FieldDiffersFromEditText())
    InvalidateEditor();
}

Integer TCustomDBGridXo::GetRecNoOfDataRow(Integer dataRow) const {
  if (!FDataLink->Active())
    return 0;
  // A grouped row stands for its node's record (a group's first record).
  if (IsGroupingWorking()) {
    const TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow);
    // Nodes count records from 0 and record numbers start at 1, which leaves 0 to mean no record.
    return node ? node->RecNo + 1 : 0;
  }
  if (FMemTable)
    return dataRow + 1;
  const Integer saved = FDataLink->ActiveRecord();
  Integer recNo = 0;
  TryFinally(
      [&] {
        // The link's active record is switched only to read the number, and is put back even if
        // reading throws.
        FDataLink->SetActiveRecord(dataRow);
        recNo = FDataLink->DataSet()->RecNo();
      },
      [&] { FDataLink->SetActiveRecord(saved); });
  return recNo;
}

bool TCustomDBGridXo::IsCurrentDataRow(Integer dataRow) const {
  if (IsGroupingWorking()) {
    const TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow);
    // A group row is never current, although it carries the number of its first record.
    return node && !node->IsGroup && node->RecNo == FMemTable->GetCurrentRowIndex();
  }
  if (FMemTable)
    return dataRow == FMemTable->GetCurrentRowIndex();
  return FDataLink->Active() && dataRow == FDataLink->ActiveRecord();
}

// An open detail panel closes before the record moves; a panel that
// refuses to close keeps its record.
Integer TCustomDBGridXo::MoveBy(Integer distance) {
  if (distance != 0 && FRowDetailPanel->Shown()) {
    FRowDetailPanel->SetShown(false);
    if (FRowDetailPanel->Shown())
      return 0;
  }
  if (IsGroupingWorking())
    return MoveGroupRow(distance);
  return FDataLink->MoveBy(distance);
}

void TCustomDBGridXo::SetCol(Integer aCol) {
  if (aCol == Col())
    return;
  // Fixed data columns are entered directly: with an offset of 1 and 3 fixed columns, columns 1
  // and 2 take this way.
  if (aCol >= FIndicatorOffset && aCol < FixedCols())
    MoveCurrent(aCol, Row(), true, false, false);
  else
    TCustomGridXo::SetCol(aCol);
}

void TCustomDBGridXo::SaveViewPosition() {
  if (FMemTable) {
    FViewOffset = 0;
    FViewBookmark = FDataLink->DataSet()->Bookmark();
    return;
  }
  const Integer records = FDataLink->RecordCount();
  // The offset leads from the middle buffered record to the active one. With 10 records and active
  // record 7 it is 7 - 5 + 1 = 3, so record 4 is bookmarked; with 9 records it is 7 - 4 + 0 = 3,
  // again record 4.
  FViewOffset = FDataLink->ActiveRecord() - records / 2 + (records + 1) % 2;
  MoveBy(-FViewOffset);
  FViewBookmark = FDataLink->DataSet()->Bookmark();
  MoveBy(FViewOffset);
}

// Needs a preceding SaveViewPosition and reverses it: first the bookmarked record, then the
// offset. The bookmark serves once.
void TCustomDBGridXo::RestoreViewPosition() {
  FDataLink->DataSet()->GotoBookmark(FViewBookmark);
  MoveBy(FViewOffset);
  FViewBookmark.clear();
}

void TCustomDBGridXo::CreateWnd() {
  BeginLayout();
  TryFinally(
      [&] {
        TCustomGridXo::CreateWnd();
        FEditButtonWidth = Flat() ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
      },
      [&] { EndLayout(); });
  // Auto-fitted columns need the full layout; otherwise attributes, rows and current row suffice,
  // and they wait while updates are locked or the form is loading.
  if (FAutoFitColWidths) {
    LayoutChanged();
  } else if (FUpdateLock == 0 && !IsLoading()) {
    SetColumnAttributes();
    UpdateRowCount();
    UpdateActive();
  }
  UpdateVertScrollBar();
  UpdateGroupPanelHeight();
}

void TCustomDBGridXo::DoExit() {
  if (FMultiSortPending) {
    // Cleared before sorting, so the pending sort is applied once.
    FMultiSortPending = false;
    SortMarkingChanged();
  }
  TDataSet* dataSet = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
  if (dataSet) {
    try {
      // Only an insert in which nothing was entered is dropped; in all other cases the pending
      // input is written to the record.
      if (FOptions.Contains(dgCancelOnExit) && dataSet->State() == dsInsert &&
          !dataSet->Modified() && !FDataLink->IsModified())
        dataSet->Cancel();
      else
        FDataLink->UpdateRecord();
    } catch (...) {
      // If the record refuses the input, focus returns to the grid and the error goes on to the
      // caller, so the inherited exit does not run.
      SetFocus();
      throw;
    }
  }
  TCustomGridXo::DoExit();
}
