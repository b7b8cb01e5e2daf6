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
  const Integer saved = FDataLink->ActiveRecord();
  TBookmarkStr bookmark;
  bool selected = false;
  TryFinally(
      [&] {
        FDataLink->SetActiveRecord(cell.Y - top);
        bookmark = FDataLink->DataSet()->Bookmark();
        selected = FSelectedRows->IndexOf(bookmark) >= 0;
      },
      [&] { FDataLink->SetActiveRecord(saved); });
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
  FDragSourceLevel = -1;
  if (!BeginRecordsDrag(FDragSourceRow, FDragTargetRow, TPoint{x, y}))
    return true;
  FMouseState = dgsRecordDraggingXo;
  Update();
  FDragMarkerX = GetRecordsDragTarget(FDragTargetRow, TPoint{x, y}, FDragTargetLevel);
  ShowDragMarker(FDragTargetRow);
  StartTimer(DragTimerInterval);
  FTracking = true;
  return true;
}

bool TCustomDBGridXo::BeginRecordsDrag(Integer&, Integer&, TPoint) {
  return true;
}

Integer TCustomDBGridXo::GetRecordsDragTarget(Integer, TPoint, Integer& treeLevel) {
  treeLevel = -1;
  return CellRect(FIndicatorOffset, GetTopDataOffset()).Left;
}

// The marker lies on the top edge of the target row, on its bottom edge
// below the source row.
void TCustomDBGridXo::ShowDragMarker(Integer row) {
  const TRect rect = CellRect(FIndicatorOffset, row);
  const Integer y = row > FDragSourceRow ? rect.Bottom : rect.Top;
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
  const Integer top = GetTopDataOffset();
  const Integer last = RowCount() - 1;
  const TRect lastRect = CellRect(0, last);
  const bool inside = point.Y >= CellRect(0, top).Top && point.Y < lastRect.Bottom;
  Integer target = row;
  if (target == FDragTargetRow && inside)
    return;
  if (target > last || point.Y >= lastRect.Bottom) {
    GridMoveLine()->Hide();
    MoveBy(FDataLink->RecordCount() - 1 - FDataLink->ActiveRecord() + 1);
    target = RowCount() - 1;
    Update();
  } else if (target < top || point.Y < CellRect(0, top).Top) {
    GridMoveLine()->Hide();
    MoveBy(-FDataLink->ActiveRecord() - 1);
    target = top;
    Update();
  }
  Integer level = -1;
  const Integer markerX = GetRecordsDragTarget(target, point, level);
  if (!MoveSelectedRecords(target - top, level, true)) {
    ShowDragMarker(FDragTargetRow);
    return;
  }
  FDragTargetRow = target;
  FDragTargetLevel = level;
  FDragMarkerX = markerX;
  ShowDragMarker(target);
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

// The centre moves them; the view stays on the same records.
bool TCustomDBGridXo::DefaultMoveRecords(TBMListXo* bookmarks, Integer toRecNo, bool checkOnly,
                                         Integer) {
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
