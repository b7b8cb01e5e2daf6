/*
 * Carries out selecting in the data grid and answers which cells are selected. The row list, the
 * rectangle and the column list each change their own contents, clear a selection of another kind
 * through TDBGridXoSelection and set the kind that all of them share. Changes flow out through the
 * selection to the grid's OnSelectionChanged event. Records are held as bookmarks, so finding the
 * grid rows of a selection means walking the records the data link currently shows. The grid's own
 * methods sit on top: they check which kinds are allowed, move the cursor while extending a
 * selection and answer the questions of painting.
 */
#include "grid/grid/DBGridXoSelection.h"

#include <algorithm>

#include "grid/editors/DabloVCL.h"

namespace {

// Marks a box that is unset; readers test for a negative Left or Top before using it.
constexpr TGridRect NoBox{-1, -1, -1, -1};

bool LinkReady(const TCustomDBGridXo* grid) {
  return grid->DataLink()->Active() && grid->DataLink()->DataSet();
}

// The pixel box of grid cells, empty when the box is unset.
TRect PixelBox(const TCustomDBGridXo* grid, const TGridRect& box) {
  TRect rect{0, 0, 0, 0};
  if (box.Left >= 0 && box.Top >= 0)
    grid->BoxRect(box, rect, true);
  return rect;
}

}  // namespace

bool FindShownRecordRows(TCustomDBGridXo* grid,
                         const std::function<bool(const TBookmarkStr&)>& test, Integer& first,
                         Integer& last) {
  first = -1;
  last = -1;
  TGridDataLinkXo* link = grid->DataLink();
  if (!LinkReady(grid))
    return false;
  // The dataset's bookmark is read for the link's active record, so the loop has to move that
  // record. TryFinally puts it back even when the test throws; otherwise the grid would go on with
  // the wrong current row.
  const Integer saved = link->ActiveRecord();
  TryFinally(
      [&] {
        for (Integer i = 0; i < link->RecordCount(); ++i) {
          link->SetActiveRecord(i);
          if (!test(link->DataSet()->Bookmark()))
            continue;
          // Only the outer matches are kept: if records 2 and 5 pass, the result is 2 to 5,
          // although 3 and 4 did not pass.
          if (first < 0)
            first = i;
          last = i;
        }
      },
      [&] { link->SetActiveRecord(saved); });
  return first >= 0;
}

// ---------------------------------------------------------------------------
// Selected records

TDataSet* TBookmarkListXo::GetDataSet() const {
  if (!FGrid || !FGrid->DataSource())
    return nullptr;
  return FGrid->DataSource()->DataSet();
}

void TBookmarkListXo::SetCurrentRowSelected(bool value) {
  const TDataSet* dataSet = GetDataSet();
  if (!dataSet || dataSet->IsEmpty())
    return;
  TBMListXo::SetCurrentRowSelected(value);
  FGrid->InvalidateRow(FGrid->Row());
}

void TBookmarkListXo::Invalidate() {
  FGrid->Invalidate();
}

// Turns a change of the bookmark list into a change of the grid's selection. Without a selection
// object only the base class's work is done.
void TBookmarkListXo::StringsChanged() {
  TBMListXo::StringsChanged();
  TDBGridXoSelection* selection = FGrid->Selection();
  if (!selection)
    return;
  // Rows appeared while another kind, or none, was current: the old selection is cleared and the
  // records take over. An empty list does not switch the kind, so emptying it while clearing
  // cannot turn record selection back on.
  if (selection->SelectionType() != gstRecordBookmarks && Count() > 0) {
    selection->Clear();
    selection->SetSelectionType(gstRecordBookmarks);
  }
  selection->UpdateState();
  selection->SelectionChanged();
}

void TBookmarkListXo::SelectionChanged() {
  if (FGrid->Selection())
    FGrid->Selection()->UpdateState();
}

// ---------------------------------------------------------------------------
// The rectangle

void TDBGridXoSelectionRect::CheckActive(const char* message) const {
  // Corner records can only be ordered by an open dataset, so every question about the rectangle's
  // edges throws when the link is not active.
  if (!FGrid->DataSource() || !FGrid->DataSource()->DataSet() || !FGrid->DataLink()->Active())
    throw EInvalidGridOperationXo(message);
}

void TDBGridXoSelectionRect::Clear() {
  // A default cell has column -1, which the other methods read as no anchor. The next Select then
  // starts a new rectangle even when it is asked to extend.
  FAnchor = {};
  FShiftCell = {};
  FGrid->Invalidate();
  FGrid->Selection()->SelectionChanged();
}

TBookmarkStr TDBGridXoSelectionRect::TopRow() const {
  CheckActive("Error in TDBGridXoSelectionRect.GetBottomRow");
  const TDataSet* dataSet = FGrid->DataLink()->DataSet();
  // The shift cell may lie above or below the anchor, so the order is worked out from the
  // bookmarks at each call and neither corner is ever swapped.
  return DataSetCompareBookmarks(dataSet, FShiftCell.Row, FAnchor.Row) < 0 ? FShiftCell.Row
                                                                           : FAnchor.Row;
}

TBookmarkStr TDBGridXoSelectionRect::BottomRow() const {
  CheckActive("Error in TDBGridXoSelectionRect.GetBottomRow");
  const TDataSet* dataSet = FGrid->DataLink()->DataSet();
  return DataSetCompareBookmarks(dataSet, FShiftCell.Row, FAnchor.Row) < 0 ? FAnchor.Row
                                                                           : FShiftCell.Row;
}

Integer TDBGridXoSelectionRect::LeftCol() const {
  CheckActive("Error in TDBGridXoSelectionRect.GetBottomRow");
  // Extending to the left puts the shift cell first: with the anchor in column 5 and the shift
  // cell in column 2, the rectangle runs from 2 to 5.
  return std::min(FAnchor.Col, FShiftCell.Col);
}

Integer TDBGridXoSelectionRect::RightCol() const {
  CheckActive("Error in TDBGridXoSelectionRect.GetBottomRow");
  return std::max(FAnchor.Col, FShiftCell.Col);
}

// All four edges belong to the rectangle. The record is compared by dataset order, not by its
// place on screen, so this also works for corners scrolled out of view.
bool TDBGridXoSelectionRect::CellSelected(Integer dataCol, const TBookmarkStr& bookmark) const {
  CheckActive("Error in function TDBGridXoSelectionRect.CellSelected");
  const TDataSet* dataSet = FGrid->DataLink()->DataSet();
  if (DataSetCompareBookmarks(dataSet, bookmark, TopRow()) < 0 ||
      DataSetCompareBookmarks(dataSet, bookmark, BottomRow()) > 0)
    return false;
  return dataCol >= LeftCol() && dataCol <= RightCol();
}

void TDBGridXoSelectionRect::GetSelectionBox(TGridRect& rect) const {
  rect = NoBox;
  // The anchor is tested before TopRow and BottomRow are called, because those throw on an
  // inactive link while this method has to answer with an unset box.
  if (FAnchor.Col < 0 || !LinkReady(FGrid))
    return;
  const TDataSet* dataSet = FGrid->DataLink()->DataSet();
  const TBookmarkStr top = TopRow();
  const TBookmarkStr bottom = BottomRow();
  Integer first = -1;
  Integer last = -1;
  const bool found = FindShownRecordRows(
      FGrid,
      [&](const TBookmarkStr& bookmark) {
        return DataSetCompareBookmarks(dataSet, bookmark, top) >= 0 &&
               DataSetCompareBookmarks(dataSet, bookmark, bottom) <= 0;
      },
      first, last);
  if (!found)
    return;
  // Turns record positions into grid rows: with one title row and matching records 2 to 4, the box
  // covers grid rows 3 to 5. Corners outside the shown records are cut off, since only shown ones
  // are searched.
  const Integer titleRows = FGrid->GetTopDataOffset();
  rect = {FGrid->DataToRawColumn(LeftCol()), titleRows + first, FGrid->DataToRawColumn(RightCol()),
          titleRows + last};
}

void TDBGridXoSelection::GetSelectionRect(TGridRect& rect) const {
  rect = NoBox;
  switch (FSelectionType) {
    case gstRecordBookmarks: {
      Integer first = -1;
      Integer last = -1;
      TBookmarkListXo* rows = Rows();
      // The box spans the full grid width and runs from the first to the last selected record
      // shown, so unselected rows between them lie inside it. It is a bounding box for repainting,
      // not a test of membership.
      if (FindShownRecordRows(
              FGrid, [&](const TBookmarkStr& bookmark) { return rows->IndexOf(bookmark) >= 0; },
              first, last))
        rect = {0, FGrid->GetTopDataOffset() + first, FGrid->ColCount() - 1,
                FGrid->GetTopDataOffset() + last};
      break;
    }
    case gstRectangle:
      FRect->GetSelectionBox(rect);
      break;
    case gstColumns:
      FColumns->GetSelectionBox(rect);
      break;
    default:
      break;
  }
}

void TDBGridXoSelectionRect::Select(Integer col, const TBookmarkStr& bookmark, bool extend) {
  TDBGridXoSelection* selection = FGrid->Selection();
  // Clearing is skipped when the kind is already gstRectangle, because Clear would drop the anchor
  // that an extension needs.
  if (selection->SelectionType() != gstRectangle)
    selection->Clear();
  TGridRect oldBox = NoBox;
  if (selection->SelectionType() == gstRectangle)
    GetSelectionBox(oldBox);
  const TDBGridXoSelectionRectCell oldAnchor = FAnchor;
  const TDBGridXoSelectionRectCell oldShift = FShiftCell;
  const TDBGridXoSelectionRectCell cell{col, bookmark};
  // Without extend both corners land on the same cell. With extend only the shift cell moves,
  // unless there is no anchor yet.
  if (FAnchor.Col < 0 || !extend)
    FAnchor = cell;
  FShiftCell = cell;
  // One cell alone is not a rectangle selection. A plain select at column 2 leaves the kind at
  // gstNon but keeps the anchor, and extending to column 4 then makes it gstRectangle. The field
  // is set directly because the change is announced once, at the end of this method.
  if (FAnchor.Col != FShiftCell.Col || FAnchor.Row != FShiftCell.Row)
    selection->FSelectionType = gstRectangle;
  else if (selection->FSelectionType == gstRectangle)
    selection->FSelectionType = gstNon;
  if (!FGrid->HandleAllocated())
    return;
  TGridRect newBox = NoBox;
  if (selection->SelectionType() == gstRectangle)
    GetSelectionBox(newBox);
  InvalidateChange(oldBox, newBox);
  if (oldAnchor != FAnchor || oldShift != FShiftCell)
    selection->SelectionChanged();
}

// Repaints the cells that changed between two boxes. Every cell of either
// box repaints; cells inside both repaint too, which costs a little paint
// and keeps the rule simple.
void TDBGridXoSelectionRect::InvalidateChange(const TGridRect& oldBox, const TGridRect& newBox) {
  for (const TGridRect& box : {oldBox, newBox}) {
    if (box.Left < 0)
      continue;
    const TRect rect = PixelBox(FGrid, box);
    InvalidateRect(FGrid->Handle(), &rect, false);
  }
}

// ---------------------------------------------------------------------------
// The columns

bool TDBGridXoSelectionCols::Contains(const TColumnXo* column) const {
  return std::find(FItems.begin(), FItems.end(), column) != FItems.end();
}

void TDBGridXoSelectionCols::Insert(TColumnXo* column) {
  // Finds the first item with a higher index and inserts before it: 3 goes between 1 and 4.
  // GetSelectionBox relies on this order when it takes the first and last items as the edges.
  auto position = std::find_if(FItems.begin(), FItems.end(), [&](const TColumnXo* item) {
    return item->Index() > column->Index();
  });
  FItems.insert(position, column);
}

void TDBGridXoSelectionCols::Remove(TColumnXo* column) {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), column), FItems.end());
}

void TDBGridXoSelectionCols::InvalidateColumn(const TColumnXo* column) {
  // A hidden column has nothing on screen to repaint, and without a window handle there is no
  // screen area at all.
  if (FGrid->HandleAllocated() && column->Visible())
    FGrid->InvalidateCol(FGrid->DataToRawColumn(column->Index()));
}

void TDBGridXoSelectionCols::Add(TColumnXo* column) {
  Insert(column);
  FGrid->Selection()->SelectionChanged();
}

void TDBGridXoSelectionCols::Clear() {
  // The columns must be repainted while the list still holds them; after the clear nothing tells
  // which ones were selected.
  for (const TColumnXo* column : FItems)
    InvalidateColumn(column);
  const bool hadItems = !FItems.empty();
  FItems.clear();
  FAnchor = nullptr;
  TDBGridXoSelection* selection = FGrid->Selection();
  if (!selection)
    return;
  // A direct call finds the kind still set, and SetSelectionType announces the change. When
  // TDBGridXoSelection::Clear calls, the kind is already gstNon, so the change is announced here,
  // and only if something was selected.
  if (selection->SelectionType() != gstNon)
    selection->SetSelectionType(gstNon);
  else if (hadItems)
    selection->SelectionChanged();
}

void TDBGridXoSelectionCols::Select(TColumnXo* column, bool addSel) {
  TDBGridXoSelection* selection = FGrid->Selection();
  if (selection->SelectionType() != gstColumns)
    selection->Clear();
  if (!addSel) {
    for (const TColumnXo* item : FItems)
      InvalidateColumn(item);
    FItems.clear();
  }
  if (!Contains(column)) {
    Insert(column);
    InvalidateColumn(column);
  }
  FAnchor = column;
  FShiftCol = column;
  selection->SetSelectionType(gstColumns);
  FShiftSelectedCols.clear();
  selection->SelectionChanged();
}

void TDBGridXoSelectionCols::InvertSelect(TColumnXo* column) {
  TDBGridXoSelection* selection = FGrid->Selection();
  if (selection->SelectionType() != gstColumns)
    selection->Clear();
  if (Contains(column))
    Remove(column);
  else
    Insert(column);
  InvalidateColumn(column);
  // The clicked column becomes the anchor even if it has just been deselected. A following
  // SelectShift then deselects the columns it passes, because ShiftSelect copies the anchor's
  // state.
  FAnchor = column;
  FShiftCol = column;
  FShiftSelectedCols.clear();
  selection->SetSelectionType(FItems.empty() ? gstNon : gstColumns);
  selection->SelectionChanged();
}

void TDBGridXoSelectionCols::FinishChange(TColumnXo* column) {
  InvalidateColumn(column);
  FGrid->Selection()->SelectionChanged();
}

// One column of a shift-extension in select mode: it takes the anchor's
// state.
void TDBGridXoSelectionCols::ShiftSelect(Integer index) {
  TColumnXo* column = (*FGrid->Columns())[index];
  if (Contains(FAnchor)) {
    if (Contains(column) || !column->Visible())
      return;
    Insert(column);
  } else {
    if (!Contains(column) || column == FAnchor)
      return;
    Remove(column);
  }
  // Only columns that really changed are remembered, so walking back leaves alone those that
  // already had the anchor's state before the extension.
  FShiftSelectedCols.push_back(column);
  FinishChange(column);
}

// One column of a shift-extension walked back: the state it had before
// this extension returns.
void TDBGridXoSelectionCols::ShiftRestore(Integer index) {
  TColumnXo* column = (*FGrid->Columns())[index];
  const auto it = std::find(FShiftSelectedCols.begin(), FShiftSelectedCols.end(), column);
  if (it == FShiftSelectedCols.end())
    return;
  FShiftSelectedCols.erase(it);
  // A remembered column was flipped exactly once, so flipping it again gives back its earlier
  // state, whichever way the extension went.
  if (Contains(column))
    Remove(column);
  else
    Insert(column);
  FinishChange(column);
}

void TDBGridXoSelectionCols::SelectShift(TColumnXo* column) {
  TDBGridXoSelection* selection = FGrid->Selection();
  if (selection->SelectionType() != gstColumns)
    selection->Clear();
  // With no anchor there is nothing to extend from, so this acts as a click that keeps the columns
  // already selected and sets the anchor for the next call.
  if (!FAnchor) {
    Select(column, true);
    return;
  }
  const Integer a = FAnchor->Index();
  // Three indexes steer the walk: a is the anchor, s is where the last extension ended and c is
  // the new target. Without an earlier end the walk starts at the anchor.
  const Integer s = FShiftCol ? FShiftCol->Index() : a;
  const Integer c = column->Index();
  const Integer step = c > s ? 1 : -1;
  // Away means growing on the side of the anchor where the extension already is. With a=2 and s=4,
  // c=6 grows it, while c=3 and c=0 both head back.
  const bool awayFromAnchor = (s == a) || (s > a && c > s) || (s < a && c < s);
  if (c != s) {
    if (awayFromAnchor) {
      for (Integer i = s; i != c + step; i += step)
        ShiftSelect(i);
    } else {
      // Back towards the anchor; past it the walk selects again.
      const bool crosses = (s > a && c < a) || (s < a && c > a);
      // The target stays in the extension when the anchor is not passed. With a=2, s=5 and c=3,
      // end is 4, so columns 5 and 4 are restored and 3 is kept.
      const Integer end = crosses ? c : c - step;
      for (Integer i = s; i != end + step; i += step) {
        // When the walk crosses the anchor, the old side is restored and the new side takes the
        // anchor's state. With a=2, s=5 and c=0, columns 5, 4 and 3 are restored, then 2, 1 and 0
        // are selected; the anchor itself does not change.
        const bool pastAnchor = (step < 0 && i <= a) || (step > 0 && i >= a);
        if (crosses && pastAnchor)
          ShiftSelect(i);
        else
          ShiftRestore(i);
      }
    }
  }
  FShiftCol = column;
  // Extending from a deselected anchor can remove the last selected column, and an empty list must
  // not stay a column selection.
  selection->SetSelectionType(FItems.empty() ? gstNon : gstColumns);
}

void TDBGridXoSelectionCols::Refresh() {
  const TDBGridColumnsXo& columns = *FGrid->Columns();
  auto isGridColumn = [&](const TColumnXo* item) {
    for (Integer i = 0; i < columns.Count(); ++i)
      if (columns[i] == item)
        return true;
    return false;
  };
  // Pointers to columns that have left the grid are only compared here, never followed. They must
  // be gone before the sort below, which reads each item's Index().
  std::erase_if(FItems, [&](const TColumnXo* item) { return !isGridColumn(item); });
  std::erase_if(FShiftSelectedCols, [&](const TColumnXo* item) { return !isGridColumn(item); });
  if (FAnchor && !isGridColumn(FAnchor))
    FAnchor = nullptr;
  // The anchor has been checked by now, so the fallback is either a column of the grid or null,
  // which SelectShift reads as starting from the anchor.
  if (FShiftCol && !isGridColumn(FShiftCol))
    FShiftCol = FAnchor;
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TColumnXo* x, const TColumnXo* y) { return x->Index() < y->Index(); });
}

void TDBGridXoSelectionCols::GetSelectionBox(TGridRect& rect) const {
  rect = NoBox;
  if (FItems.empty())
    return;
  rect = {FGrid->DataToRawColumn(FItems.front()->Index()), 0,
          FGrid->DataToRawColumn(FItems.back()->Index()), FGrid->RowCount()};
}

// ---------------------------------------------------------------------------
// The selection

TDBGridXoSelection::TDBGridXoSelection(TCustomDBGridXo* grid)
    : FGrid(grid),
      FRect(std::make_unique<TDBGridXoSelectionRect>(grid)),
      FColumns(std::make_unique<TDBGridXoSelectionCols>(grid)) {}

TDBGridXoSelection::~TDBGridXoSelection() = default;

TBookmarkListXo* TDBGridXoSelection::Rows() const {
  return FGrid->SelectedRows();
}

void TDBGridXoSelection::SelectionChanged() {
  FGrid->SelectionChanged();
}

void TDBGridXoSelection::SetSelectionType(TDBGridXoSelectionType value) {
  if (value == FSelectionType)
    return;
  // Only the kind changes here; the contents of the old kind stay, so callers clear them first.
  FSelectionType = value;
  FGrid->SelectionChanged();
  FGrid->InvalidateEditor();
}

void TDBGridXoSelection::Clear() {
  const TDBGridXoSelectionType old = FSelectionType;
  // The kind is reset before the contents are emptied, so the callbacks that run meanwhile already
  // see no selection and do not try to clear it again.
  FSelectionType = gstNon;
  TryFinally(
      [&] {
        switch (old) {
          case gstRecordBookmarks:
            Rows()->Clear();
            break;
          case gstRectangle:
            FRect->Clear();
            break;
          case gstColumns:
            FColumns->Clear();
            break;
          case gstAll:
            FGrid->SelectionChanged();
            FGrid->Invalidate();
            break;
          case gstNon:
            break;
        }
      },
      [&] {
        // Runs even if clearing throws, so a grid that always shows its editor gets it back as
        // long as the link is active.
        if (FGrid->GetAlwaysShowEditor() && FGrid->DataLink()->Active())
          FGrid->ShowEditor();
      });
}

void TDBGridXoSelection::SelectAll() {
  if (FSelectionType == gstAll)
    return;
  if (FSelectionType != gstNon)
    Clear();
  FSelectionType = gstAll;
  FGrid->Invalidate();
  FGrid->SelectionChanged();
}

void TDBGridXoSelection::UpdateState() {
  // Rectangles and gstAll have no list that could run empty, so they are left alone. No event is
  // raised here; StringsChanged raises it after this call.
  const bool emptyRows = FSelectionType == gstRecordBookmarks && Rows()->Count() == 0;
  const bool emptyColumns = FSelectionType == gstColumns && FColumns->Count() == 0;
  if (!emptyRows && !emptyColumns)
    return;
  FSelectionType = gstNon;
  FGrid->Invalidate();
}

// The selection is dropped both when the link opens and when it closes, so no bookmark or corner
// is carried from one open dataset to the next.
void TDBGridXoSelection::LinkActive(bool value) {
  Rows()->SetLinkActive(value);
  Clear();
}

bool TDBGridXoSelection::DataCellSelected(Integer index, const TBookmarkStr& bookmark) const {
  switch (FSelectionType) {
    case gstRecordBookmarks:
      return Rows()->IndexOf(bookmark) >= 0;
    case gstRectangle:
      return index >= 0 && FRect->CellSelected(index, bookmark);
    case gstColumns:
      return index >= 0 && index < FGrid->Columns()->Count() &&
             FColumns->Contains((*FGrid->Columns())[index]);
    case gstAll:
      return true;
    case gstNon:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The grid side

void TCustomDBGridXo::SetAllowedSelections(TDBGridXoAllowedSelections value) {
  FAllowedSelections = value;
  const TDBGridXoSelectionType kind = FSelection->SelectionType();
  // A selection already made may be of a kind that is now forbidden, and it does not outlive the
  // change.
  if (kind != gstNon && !value.Contains(kind))
    ClearSelection();
}

void TCustomDBGridXo::SelectionChanged() {
  if (!IsDestroying() && OnSelectionChanged)
    OnSelectionChanged(this);
}

void TCustomDBGridXo::SelectionFocusChanged() {
  const TDBGridXoSelectionType kind = FSelection->SelectionType();
  // GetSelectionRect gives no box for gstAll, so the whole grid is repainted. For the other kinds
  // the box is enough.
  if (kind == gstAll) {
    Invalidate();
  } else if (kind != gstNon && HandleAllocated()) {
    TGridRect box;
    FSelection->GetSelectionRect(box);
    const TRect rect = PixelBox(this, box);
    InvalidateRect(Handle(), &rect, false);
  }
  InvalidateRow(Row());
  // Focus in the grid's own in-place editor counts as focus in the grid, so starting to edit a
  // cell does not make the grid look unfocused.
  FHasGridFocus = Focused() || (InplaceEditor() && InplaceEditor()->Focused());
}

bool TCustomDBGridXo::IsCellInSelection(Integer dataCol, const TBookmarkStr& bookmark) const {
  return FSelection->DataCellSelected(dataCol, bookmark);
}

bool TCustomDBGridXo::IsDataCellSelected(Integer aCol, Integer aRow, const TBookmarkStr& bookmark,
                                         Integer dataCol) const {
  const TDBGridXoSelectionType kind = FSelection->SelectionType();
  if (kind == gstAll)
    return true;
  const TGridRect box = GetDataBox();
  // Cells left of the data box count as selected only when their whole record is selected by
  // bookmark.
  if (aCol < box.Left) {
    return aRow >= box.Top && aRow <= box.Bottom && kind == gstRecordBookmarks &&
           FSelectedRows->IndexOf(bookmark) >= 0;
  }
  // Cells above or below the data rows belong to a column, not to a record, so only a column
  // selection marks them.
  if (aRow < box.Top || aRow > box.Bottom) {
    return kind == gstColumns && dataCol >= 0 && dataCol < FColumns->Count() &&
           FSelection->Columns()->Contains((*FColumns)[dataCol]);
  }
  return FSelection->DataCellSelected(dataCol, bookmark);
}

bool TCustomDBGridXo::CanSelectType(TDBGridXoSelectionType type) const {
  if (type == gstNon)
    return true;
  if (!FOptions.Contains(dgMultiSelect) || !FAllowedSelections.Contains(type))
    return false;
  // Rectangles and columns cut through rows, which does not fit a grid that selects whole rows;
  // records and gstAll remain possible.
  if ((type == gstRectangle || type == gstColumns) && FOptions.Contains(dgRowSelect))
    return false;
  return true;
}

void TCustomDBGridXo::ClearSelection() {
  if (FOptions.Contains(dgMultiSelect))
    FSelectedRows->Clear();
  FShiftSelecting = false;
  if (FSelection->SelectionType() != gstNon) {
    FSelection->Clear();
    Invalidate();
    InvalidateEditor();
  }
}

void TCustomDBGridXo::AutoClearSelection() {
  if (FOptionsXo.Contains(dghClearSelection))
    ClearSelection();
  FShiftSelecting = false;
}

// Marking gives the record the opposite of the anchor's former state in
// toggle mode, selected otherwise; unmarking gives it the anchor's former
// state in toggle mode, unselected otherwise.
void TCustomDBGridXo::MarkCurrentRow(bool mark) {
  bool value = mark;
  // If the anchor was selected before the extension began, mark yields false, so in toggle mode
  // the extension deselects the rows it passes.
  if (FToggleMode)
    value = mark ? !FShiftSelectAnchorSelected : FShiftSelectAnchorSelected;
  FSelectedRows->SetCurrentRowSelected(value);
}

void TCustomDBGridXo::MoveBySelecting(bool select, Integer distance, bool asRows, bool toEnd) {
  if (asRows || FOptions.Contains(dgRowSelect))
    MoveBySelectingRows(select, distance, toEnd);
  else
    MoveBySelectingRect(select, distance, toEnd);
  if (!LayoutLocked())
    Update();
}

void TCustomDBGridXo::MoveBySelectingRows(bool select, Integer distance, bool toEnd) {
  select = select && CanSelectType(gstRecordBookmarks);
  BeginLayout();
  TryFinally(
      [&] {
        // Moves one record at a time so that every record passed gets its mark. With toEnd the
        // distance is never reduced, and the loop ends when MoveBy can go no further.
        while (distance != 0) {
          const Integer step = distance > 0 ? 1 : -1;
          bool markLanding = false;
          if (FOptions.Contains(dgMultiSelect) && FDataLink->Active()) {
            if (!select) {
              AutoClearSelection();
            } else if (!FShiftSelecting) {
              FShiftSelectAnchor = FDataLink->DataSet()->Bookmark();
              // The anchor's state has to be read before MarkCurrentRow changes it, because toggle
              // mode works from the former state for the whole extension.
              FShiftSelectAnchorSelected = FSelectedRows->CurrentRowSelected();
              MarkCurrentRow(true);
              FShiftSelecting = true;
              markLanding = true;
            } else {
              // Moving towards the anchor shrinks the selection. If records 5 to 7 were marked
              // from anchor 5, one step up unmarks 7 before leaving it, and 6 keeps its mark. On
              // the anchor itself order is 0, so a step either way extends.
              const Integer order = DataSetCompareBookmarks(
                  FDataLink->DataSet(), FDataLink->DataSet()->Bookmark(), FShiftSelectAnchor);
              const bool backToAnchor = (order < 0 && step > 0) || (order > 0 && step < 0);
              if (backToAnchor)
                MarkCurrentRow(false);
              markLanding = !backToAnchor;
            }
          }
          if (MoveBy(step) == 0)
            break;
          if (markLanding)
            MarkCurrentRow(true);
          if (!toEnd)
            distance -= step;
        }
      },
      [&] { EndLayout(); });
}

void TCustomDBGridXo::MoveBySelectingRect(bool select, Integer distance, bool toEnd) {
  select = select && CanSelectType(gstRectangle);
  if (!select) {
    if (toEnd)
      distance = distance > 0 ? 1 : -1;
    MoveBy(distance);
    return;
  }
  BeginLayout();
  TryFinally(
      [&] {
        if (FSelection->SelectionType() != gstRectangle) {
          // An anchor may remain from an earlier single-cell select. Clearing it makes the current
          // cell the anchor, although Select is called with extend.
          FSelection->Rect()->Clear();
          FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), true);
        }
        if (!toEnd)
          MoveBy(distance);
        else if (distance == 1)
          FDataLink->DataSet()->Last();
        else
          FDataLink->DataSet()->First();
        // The second Select reads the column and bookmark after the move, which puts the shift
        // cell where the cursor landed. If the cursor could not move, both corners stay equal and
        // no rectangle arises.
        FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), true);
      },
      [&] { EndLayout(); });
}

// ---------------------------------------------------------------------------
// What painting and width fitting ask of the selection

bool TCustomDBGridXo::SelectionIsEmpty() const {
  return FSelection->SelectionType() == gstNon;
}

bool TCustomDBGridXo::SelectionIsAll() const {
  return FSelection->SelectionType() == gstAll;
}

void TCustomDBGridXo::GetSelectedColumns(TColumnsXoList& columns) const {
  columns.clear();
  // Record and rectangle selections leave the list empty, as no whole column is selected. For
  // gstAll the visible columns stand in, because the column list itself holds nothing then.
  if (FSelection->SelectionType() == gstColumns)
    columns = FSelection->Columns()->List();
  else if (FSelection->SelectionType() == gstAll)
    columns = VisibleColumns();
}
