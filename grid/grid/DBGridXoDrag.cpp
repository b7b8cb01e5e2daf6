// Reordering records by dragging them in the data grid's indicator column:
// a marker line shows where they land, the view scrolls while the pointer
// is beyond the data rows, and the drop moves them through OnMoveRecords
// or the grid centre.
#include "grid/editors/BMListXo.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoSelection.h"

namespace {

constexpr Integer DragTimerInterval = 60;

// The bookmarks of one record, for a drag without a selection.
class TSingleBookmarkListXo : public TBMListXo {
  RUNTIME_CLASS(TSingleBookmarkListXo, TBMListXo)
 public:
  TSingleBookmarkListXo(TDataSet* dataSet, const TBookmarkStr& bookmark) : FDataSet(dataSet) {
    SetLinkActive(true);
    InsertItem(0, bookmark);
  }
  TDataSet* GetDataSet() const override { return FDataSet; }

 private:
  TDataSet* FDataSet;
};

}  // namespace

bool TCustomDBGridXo::CheckBeginRecordsDrag(Integer x, Integer y, bool checkOnly) {
  if (!FDataLink->Active() || !FOptionsXo.Contains(dghRecordMoving))
    return false;
  const TGridCoord cell = CellAtPos(x, y);
  const Integer top = GetTopDataOffset();
  if (cell.X < 0 || cell.X >= FIndicatorOffset || cell.Y < top || cell.Y >= RowCount() ||
      FDataLink->DataSet()->IsEmpty())
    return false;
  TBookmarkStr bookmark;
  Integer level = -1;
  BeginDataRowAccess(cell.Y - top);
  TryFinally(
      [&] {
        bookmark = FDataLink->DataSet()->Bookmark();
        if (FMemTable && FMemTable->IsTreeView())
          level = FMemTable->MemTableTreeLevel();
      },
      [&] { EndDataRowAccess(); });
  const bool selected = FSelectedRows->IndexOf(bookmark) >= 0;
  if (CanSelectType(gstRecordBookmarks)) {
    const bool modifiers =
        GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    if (!selected || modifiers)
      return false;
  }
  if (checkOnly)
    return true;
  FDragSourceRow = cell.Y;
  FDragTargetRow = cell.Y;
  FDragBookmark = bookmark;
  FDragSourceLevel = level;
  if (!BeginRecordsDrag(FDragSourceRow, FDragTargetRow, TPoint{x, y}))
    return true;
  FMouseState = dgsRecordDraggingXo;
  Update();
  FDragMarkerX = GetRecordsDragTarget(FDragTargetRow, TPoint{x, y}, FDragTargetLevel);
  ShowDragMarker(FDragTargetRow, FDragTargetLevel);
  StartTimer(DragTimerInterval);
  FTracking = true;
  return true;
}

bool TCustomDBGridXo::BeginRecordsDrag(Integer&, Integer&, TPoint) {
  return true;
}

// In the tree view the marker starts where the records' level would put
// their text; the pointer further right drops them deeper, at most one
// level below the deepest the place allows.
Integer TCustomDBGridXo::GetRecordsDragTarget(Integer row, TPoint point, Integer& treeLevel) {
  const Integer top = GetTopDataOffset();
  const Integer left = CellRect(FIndicatorOffset, top).Left;
  treeLevel = -1;
  if (!FMemTable || !FMemTable->IsTreeView())
    return left;
  Integer level = 0;
  Integer maxLevel = 0;
  Integer minLevel = 1;
  BeginDataRowAccess(std::clamp(row, top, RowCount() - 1) - top);
  TryFinally(
      [&] {
        level = FMemTable->MemTableTreeLevel();
        FMemTable->MemTableTreeLevelLimits(maxLevel, minLevel);
      },
      [&] { EndDataRowAccess(); });
  treeLevel = row > FDragSourceRow ? std::max(minLevel, 1) : level;
  if (point.X > left + TreeLevelWidth * treeLevel)
    treeLevel = std::min((point.X - left) / TreeLevelWidth, maxLevel + 1);
  return left + TreeLevelWidth * treeLevel;
}

// The marker lies on the top edge of the target row, on its bottom edge
// below the source row (or on the source row itself, one level deeper).
void TCustomDBGridXo::ShowDragMarker(Integer row, Integer level) {
  const TRect rect = CellRect(FIndicatorOffset, row);
  const bool below = row > FDragSourceRow || (row == FDragSourceRow && level > FDragSourceLevel);
  const Integer y = below ? rect.Bottom : rect.Top;
  const TRect last = CellRect(ColCount() - 1, row);
  const Integer length = std::max(last.Right, ClientWidth()) - FDragMarkerX;
  TGridMoveLineXo* line = GridMoveLine();
  if (line->IsShown())
    line->MoveToPoint(this, TPoint{FDragMarkerX, y});
  else
    line->StartShowLine(this, TPoint{FDragMarkerX, y}, false, length);
}

void TCustomDBGridXo::RecordsDragMove(TPoint point, Integer row) {
  if (IsRightToLeft())
    point.X = ClientWidth() - point.X;
  const Integer target = FMemTable ? MemTableDragTarget(point, row) : BufferDragTarget(point, row);
  if (target < 0)
    return;
  Integer level = -1;
  const Integer markerX = GetRecordsDragTarget(target, point, level);
  if (FMemTable && target == FDragTargetRow && level == FDragTargetLevel)
    return;
  if (!MoveSelectedRecords(target - GetTopDataOffset(), level, true)) {
    ShowDragMarker(FDragTargetRow, FDragTargetLevel);
    return;
  }
  FDragTargetRow = target;
  FDragTargetLevel = level;
  FDragMarkerX = markerX;
  ShowDragMarker(target, level);
}

// Beyond the drawn rows the records scroll by one: the buffer moves to the
// record after its last (or before its first) one.
Integer TCustomDBGridXo::BufferDragTarget(TPoint point, Integer row) {
  const Integer top = GetTopDataOffset();
  const Integer last = RowCount() - 1;
  const TRect lastRect = CellRect(0, last);
  const bool inside = point.Y >= CellRect(0, top).Top && point.Y < lastRect.Bottom;
  if (row == FDragTargetRow && inside)
    return -1;
  if (row > last || point.Y >= lastRect.Bottom) {
    GridMoveLine()->Hide();
    MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    Update();
    return RowCount() - 1;
  }
  if (row < top || point.Y < CellRect(0, top).Top) {
    GridMoveLine()->Hide();
    MoveBy(-FDataLink->ActiveRecord() - 1);
    Update();
    return top;
  }
  return row;
}

// The grid's own rows scroll by one beyond the drawn rows; the current
// record stays where it is.
Integer TCustomDBGridXo::MemTableDragTarget(TPoint point, Integer row) {
  TGridDrawInfoXo info;
  CalcDrawInfo(info);
  const Integer lastFull = std::max(info.Vert.LastFullCell, TopRow());
  if (point.Y < CellRect(0, TopRow()).Top) {
    SetTopRowClamped(TopRow() - 1, false);
    Update();
    return TopRow();
  }
  if (row < 0 || row > lastFull || point.Y >= CellRect(0, lastFull).Bottom) {
    SetTopRowClamped(TopRow() + 1, false);
    Update();
    CalcDrawInfo(info);
    return std::max(info.Vert.LastFullCell, TopRow());
  }
  return row;
}

void TCustomDBGridXo::EndRecordsDrag(Integer x, Integer y, bool drop) {
  StopTimer();
  GridMoveLine()->Hide();
  FMouseState = dgsNormalXo;
  Integer source = FDragSourceRow;
  Integer target = FDragTargetRow;
  const bool moved = target != source || FDragTargetLevel != FDragSourceLevel;
  if (drop && moved && EndRowDrag(source, target, TPoint{x, y}))
    MoveSelectedRecords(FDragTargetRow - GetTopDataOffset(), FDragTargetLevel, false);
  FDragSourceRow = -1;
  FDragTargetRow = -1;
  FDragBookmark.clear();
}

bool TCustomDBGridXo::MoveSelectedRecords(Integer toDataRow, Integer treeLevel, bool checkOnly) {
  if (FSelectedRows->Count() > 0)
    return MoveRecords(FSelectedRows.get(), toDataRow, checkOnly, treeLevel);
  TSingleBookmarkListXo single(FDataLink->DataSet(), FDragBookmark);
  return MoveRecords(&single, toDataRow, checkOnly, treeLevel);
}

bool TCustomDBGridXo::MoveRecords(TBMListXo* bookmarks, Integer toDataRow, bool checkOnly,
                                  Integer treeLevel) {
  const Integer toRecNo = GetRecNoOfDataRow(toDataRow);
  if (OnMoveRecords)
    return OnMoveRecords(this, bookmarks, toRecNo, treeLevel, checkOnly);
  return DefaultMoveRecords(bookmarks, toRecNo, checkOnly, treeLevel);
}

// A memory table moves them itself; otherwise the centre moves them and
// the view stays on the same records.
bool TCustomDBGridXo::DefaultMoveRecords(TBMListXo* bookmarks, Integer toRecNo, bool checkOnly,
                                         Integer treeLevel) {
  if (FMemTable)
    return FMemTable->MemTableMoveRecords(bookmarks, toRecNo, treeLevel, checkOnly);
  TDataSet* dataSet = FDataLink->DataSet();
  if (!dataSet || !FCenter)
    return false;
  const Integer records = FDataLink->RecordCount();
  const Integer offset = FDataLink->ActiveRecord() - records / 2;
  const Integer firstRecNo = GetRecNoOfDataRow(0);
  std::vector<TBookmark> list;
  for (Integer i = 0; i < bookmarks->Count(); ++i)
    list.push_back(bookmarks->Items(i));
  const bool result = FCenter->MoveRecords(this, list, toRecNo, checkOnly);
  if (result && !checkOnly) {
    dataSet->SetRecNo(firstRecNo);
    MoveBy(records / 2 + offset);
  }
  return result;
}
