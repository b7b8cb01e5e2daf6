// The data grid's rows for a dataset that offers the memory-table
// interface: every record has its own grid row, the grid scrolls its own
// rows and reads a record by asking the table to make it current for a
// moment; the table tells the grid about inserted, changed, deleted and
// moved rows and resets.
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoCenter.h"

// ---------------------------------------------------------------------------
// Reading the record of a row

Integer TCustomDBGridXo::GetDataRecordCount() const {
  if (IsGroupingWorking())
    return FDataGrouping->Tree()->FlatRowCount();
  if (FMemTable)
    return FMemTable->GetRowCount();
  return FDataLink->RecordCount();
}

namespace {

// What EndDataRowAccess undoes besides a link record (saved >= 0).
constexpr Integer MemTableRowAccessed = -1;
constexpr Integer GroupRecordAccessed = -2;
constexpr Integer NothingAccessed = -3;

}  // namespace

void TCustomDBGridXo::BeginDataRowAccess(Integer dataRow) {
  // A grouped row stands for its node's record (a group's first record),
  // which the memory table makes current; the link's buffer does not hold
  // the shown rows.
  if (IsGroupingWorking()) {
    const TGroupDataTreeNodeXo* node = NodeOfDataRow(dataRow);
    const Integer recNo = node ? node->RecNo : -1;
    if (recNo >= 0)
      FDataGrouping->InstantiateRecord(recNo);
    FSavedActiveRecords.push_back(recNo >= 0 ? GroupRecordAccessed : NothingAccessed);
    return;
  }
  if (!UsesMemTableRows()) {
    FSavedActiveRecords.push_back(FDataLink->ActiveRecord());
    FDataLink->SetActiveRecord(dataRow);
    return;
  }
  ++FMemTableRowAccess;
  try {
    FMemTable->BeginRowAccess(dataRow);
  } catch (...) {
    --FMemTableRowAccess;
    throw;
  }
  FSavedActiveRecords.push_back(MemTableRowAccessed);
}

void TCustomDBGridXo::EndDataRowAccess() {
  const Integer saved = FSavedActiveRecords.back();
  FSavedActiveRecords.pop_back();
  if (saved >= 0) {
    FDataLink->SetActiveRecord(saved);
    return;
  }
  if (saved == GroupRecordAccessed) {
    FDataGrouping->ReleaseInstantiatedRecord();
    return;
  }
  if (saved == NothingAccessed)
    return;
  TryFinally(
      [&] {
        if (FMemTable)
          FMemTable->EndRowAccess();
      },
      [&] { --FMemTableRowAccess; });
}

bool TCustomDBGridXo::IsMemTableScrolling() const {
  return FMemTable && FCenter && FCenter->MemTableScrolling;
}

// ---------------------------------------------------------------------------
// The rows

Integer TCustomDBGridXo::MemTableCurrentGridRow() const {
  const Integer top = GetTopDataOffset();
  const Integer index = FMemTable->GetCurrentRowIndex();
  return index < 0 || index >= RowCount() - top ? FixedRows() : index + top;
}

bool TCustomDBGridXo::FollowMemTableCurrentRow() {
  const Integer target = MemTableCurrentGridRow();
  if (target == Row())
    return false;
  if (Col() < FixedCols() && FixedCols() < ColCount())
    MoveCurrent(FixedCols(), Row(), true, false, false);
  MoveCurrent(Col(), target, true, false, true);
  return true;
}

void TCustomDBGridXo::UpdateMemTableRowCount() {
  const Integer top = GetTopDataOffset();
  if (top >= RowCount())
    SetRowCountKeepRow(top + 1);
  // The fixed rows change without disturbing the data rows below them.
  const Integer surplus = FixedRows() - top;
  if (surplus > 0) {
    SetFixedRows(top);
    for (Integer i = 0; i < surplus; ++i)
      DeleteGridRow(top);
  }
  while (FixedRows() < top) {
    SetRowCount(RowCount() + 1);
    MoveRow(RowCount() - 1, FixedRows());
    SetFixedRows(FixedRows() + 1);
  }
  SetFixedRows(top);
  const bool treeView = FMemTable->IsTreeView();
  // A new data row height resets every row's height: they are measured
  // again below.
  if (treeView || DefaultRowHeight() != FDefaultDataRowHeight) {
    SetDefaultRowHeight(FDefaultDataRowHeight);
    FRowHeightsDirty = true;
  }
  if (treeView)
    SetRowCountKeepRow(std::max(FDataLink->Active() ? FMemTable->GetRowCount() : 0, 1) + top);
  const Integer titles = FOptions.Contains(dgTitles) ? 1 : 0;
  if (titles > 0)
    SetRowHeights(0, FTitleRowHeight);
  for (Integer row = titles; row < top; ++row)
    SetRowHeights(row, FDefaultDataRowHeight);
  SetContraRowCount(FFooterRowCount);
  for (Integer i = 0; i < FFooterRowCount; ++i)
    SetRowHeights(RowCount() + i, FDefaultDataRowHeight);
  if (!HandleAllocated())
    return;
  SetTopRowClamped(TopRow(), false);
  if (FRowHeightsDirty && !treeView && RowCount() - top == FMemTable->GetRowCount()) {
    UpdateRowHeights();
    FRowHeightsDirty = false;
  }
  FollowMemTableCurrentRow();
  CheckRequestRows();
  Invalidate();
}

void TCustomDBGridXo::MemTableScroll(Integer) {
  if (!FIncSearchMoving)
    StopIncSearch();
  if (IsGroupingWorking()) {
    GroupedMemTableScroll();
    return;
  }
  if (!FMemTable || !FDataLink->Active() || !HandleAllocated())
    return;
  InvalidateRow(Row());
  if (!IsLoading()) {
    const Integer oldTop = TopRow();
    if (MemTableCurrentGridRow() != Row()) {
      if (!FOptions.Contains(dgAlwaysShowEditor))
        HideEditor();
      FollowMemTableCurrentRow();
      InvalidateEditor();
      InvalidateRow(Row());
    }
    const TField* field = SelectedField();
    if (field && field->Text() != FEditText)
      InvalidateEditor();
    if (AnyColumnHidesDuplicates() && TopRow() != oldTop) {
      InvalidateRow(TopRow());
      InvalidateRow(oldTop);
    }
  }
  InvalidateFooterRows();
  UpdateVertScrollBar();
}

void TCustomDBGridXo::MemTableRowsChanged(Integer index, TMemTableChangeKindXo kind,
                                          Integer otherIndex) {
  if (!FMemTable || FMemTable->IsTreeView())
    return;
  const Integer top = GetTopDataOffset();
  switch (kind) {
    case mtcInsertedXo:
      if (FMemTable->GetRowCount() > 1)
        SetRowCountKeepRow(RowCount() + 1);
      MoveRow(RowCount() - 1, index + top);
      UpdateDataRowHeight(index);
      break;
    case mtcChangedXo:
      UpdateDataRowHeight(index);
      break;
    case mtcDeletedXo:
      if (FMemTable->GetRowCount() > 0)
        DeleteGridRow(index + top);
      break;
    case mtcMovedXo:
      MoveRow(otherIndex + top, index + top);
      break;
    case mtcResetXo: {
      const Integer rows = FMemTable->GetRowCount();
      SetRowCountKeepRow(rows + top + (rows == 0 ? 1 : 0));
      UpdateRowHeights();
      break;
    }
  }
  // The dataset may have told its links before the table told the rows:
  // the current row follows the table now.
  MemTableScroll(0);
  if (HandleAllocated())
    Invalidate();
}

// The current cell stays on a data row (the core's own deletion would
// step up into the titles from the first one).
void TCustomDBGridXo::DeleteGridRow(Integer aRow) {
  MoveRow(aRow, RowCount() - 1);
  SetRowCountKeepRow(RowCount() - 1);
}

void TCustomDBGridXo::CheckRequestRows() {
  if (FRequestingRows || !HandleAllocated() || !FMemTable)
    return;
  TFlagSetter guard(FRequestingRows);
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  if (info.Vert.LastFullCell != RowCount() - 1)
    return;
  if (info.Vert.CellsEnd < info.Vert.CellsLimit)
    FMemTable->RequestRows((info.Vert.CellsLimit - info.Vert.CellsEnd) / FDefaultDataRowHeight + 1);
  else
    FMemTable->RequestRows(1);
}

Integer TCustomDBGridXo::PageTopDistance() const {
  if (UsesMemTableRows())
    return TopRow() - Row();
  return -FDataLink->ActiveRecord();
}

Integer TCustomDBGridXo::PageBottomDistance() const {
  if (UsesMemTableRows())
    return std::min(TopRow() + GetVisibleDataRowCount(), RowCount()) - 1 - Row();
  return FDataLink->RecordCount() - FDataLink->ActiveRecord() - 1;
}

// ---------------------------------------------------------------------------
// Scrolling the rows

Integer TCustomDBGridXo::MaxTopRow() const {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  return std::max(CalcMaxTopLeft(TGridCoord{ColCount() - 1, RowCount() - 1}, info).Y, FixedRows());
}

Integer TCustomDBGridXo::SetTopRowClamped(Integer aRow, bool checkOnly) {
  Integer row = std::clamp(aRow, FixedRows(), std::max(RowCount() - 1, FixedRows()));
  row = std::min(row, MaxTopRow());
  if (checkOnly || row == TopRow())
    return row;
  const Integer oldTop = TopRow();
  SetTopRow(row);
  UpdateVertScrollBar();
  if (AnyColumnHidesDuplicates()) {
    InvalidateRow(row);
    InvalidateRow(oldTop);
  }
  return row;
}

void TCustomDBGridXo::ReadMemTableVertScrollValues(Integer& minPos, Integer& maxPos, Integer& page,
                                                   Integer& pos) {
  minPos = 1;
  pos = TopRow() - FixedRows() + 1;
  if (FOptionsXo.Contains(dghAutoFitRowHeight)) {
    page = 0;
    maxPos = MaxTopRow() - FixedRows() + 1;
  } else {
    page = GetVisibleDataRowCount();
    maxPos = RowCount() - FixedRows();
  }
}

void TCustomDBGridXo::MemTableVScroll(Word code) {
  Integer target = TopRow();
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  switch (code) {
    case SB_LINEUP:
      target = TopRow() - 1;
      break;
    case SB_LINEDOWN:
      target = TopRow() + 1;
      break;
    // A page keeps one row of the old view in sight: the top row of the page
    // that ends at the old top row, or the last fully visible row, comes to
    // the top.
    case SB_PAGEUP:
      target = TopRow() - std::max(TopRow() - CalcMaxTopLeft(TGridCoord{0, TopRow()}, info).Y, 1);
      break;
    case SB_PAGEDOWN:
      target = TopRow() + std::max(info.Vert.LastFullCell - TopRow(), 1);
      break;
    case SB_TOP:
      target = FixedRows();
      break;
    case SB_BOTTOM:
      target = RowCount();
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      if (code == SB_THUMBPOSITION || FVertScrollBar->Tracking) {
        TScrollInfo info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(WindowHandle(), SB_VERT, info);
        target = FixedRows() + info.nTrackPos - 1;
      }
      break;
    default:
      break;
  }
  SetTopRowClamped(target, false);
  UpdateVertScrollBar();
}
