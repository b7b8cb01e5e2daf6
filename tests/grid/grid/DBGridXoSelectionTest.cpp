/*
 * Exercises how a grid's selection passes between none, record bookmarks, a cell rectangle, whole
 * columns and everything, and what clears it. The tests move or select through the grid or its
 * selection object, then read back the selection type and its contents. Rows are kept as
 * bookmarks, so expectations written as record numbers are converted by moving the dataset cursor
 * and putting it back. That cursor is shared state: stepping and row selection start from the
 * current record, which is why tests place it first.
 */
#include "grid/grid/DBGridXoSelection.h"

#include "DBGridTestSupport.h"

namespace {

// Multi-select is switched on for each test here; the tests that need row select or toggle mode
// add them on their own.
struct GridSelectionTest : DBGridFixture {
  Integer Changes = 0;
  void SetUp() override {
    DBGridFixture::SetUp();
    Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
    Grid->OnSelectionChanged = [this](TObject*) { ++Changes; };
  }
  // A bookmark is read by visiting the record, so the dataset must be open. The saved bookmark
  // brings the cursor back, and a query between two steps does not shift the next step's start.
  TBookmarkStr BookmarkOf(Integer recNo) {
    const TBookmarkStr saved = Data->Bookmark();
    Data->SetRecNo(recNo);
    TBookmarkStr bookmark = Data->Bookmark();
    Data->GotoBookmark(saved);
    return bookmark;
  }
  bool RecordSelected(Integer recNo) {
    return Grid->SelectedRows()->IndexOf(BookmarkOf(recNo)) >= 0;
  }
  // Numbers come out in ascending record order, whatever order the rows were selected in, so
  // expected lists must be sorted too.
  std::vector<Integer> SelectedRecNos() {
    std::vector<Integer> result;
    for (Integer i = 1; i <= Data->RecordCount(); ++i)
      if (RecordSelected(i))
        result.push_back(i);
    return result;
  }
  TDBGridXoSelectionType Kind() const { return Grid->Selection()->SelectionType(); }
  TColumnXo* Column(Integer index) { return (*Grid->Columns())[index]; }
};

TEST_F(GridSelectionTest, ShiftStepsSelectRowsAndStepsBackUnselect) {
  Grid->SetOptions(Grid->Options().Include(dgRowSelect));
  Data->SetRecNo(5);
  for (int i = 0; i < 3; ++i)
    Grid->MoveBySelecting(true, 1, false, false);
  // Three steps from record 5 end on 8, and the starting record counts as selected: 5 to 8.
  EXPECT_EQ(Kind(), gstRecordBookmarks);
  EXPECT_EQ(SelectedRecNos(), (std::vector<Integer>{5, 6, 7, 8}));
  Grid->MoveBySelecting(true, -1, false, false);
  EXPECT_EQ(SelectedRecNos(), (std::vector<Integer>{5, 6, 7}));
  // Back past the anchor: the anchor stays, the records above join.
  Grid->MoveBySelecting(true, -4, false, false);
  // The step started on 7, so 7 - 4 = 3. Records 6 and 7 drop out, and the range now runs from 3
  // up to the anchor at 5.
  EXPECT_EQ(Data->RecNo(), 3);
  EXPECT_EQ(SelectedRecNos(), (std::vector<Integer>{3, 4, 5}));
  // Only the fact of a notice is checked, not how many one step sends.
  EXPECT_GT(Changes, 0);
  // A plain move ends the selection (dghClearSelection is on).
  Grid->MoveBySelecting(false, 1, true, false);
  EXPECT_TRUE(SelectedRecNos().empty());
  EXPECT_EQ(Kind(), gstNon);
}

TEST_F(GridSelectionTest, ToggleModeFlipsRecordsFromTheAnchorsState) {
  Grid->SetOptionsXo(Grid->OptionsXo().Exclude(dghClearSelection));
  Grid->SetToggleMode(true);
  struct Case {
    bool anchorSelected;
    std::vector<Integer> afterForward;
    std::vector<Integer> afterBack;
  };
  // Records 10..12 start selected in the second case.
  const Case cases[] = {
      {false, {4, 5, 6}, {4, 5}},
      {true, {10, 11, 12}, {10, 11, 12}},
  };
  for (const Case& c : cases) {
    // With dghClearSelection off, the rows left by the first case would otherwise carry over into
    // the second.
    Grid->ClearSelection();
    if (c.anchorSelected) {
      // Records 4 to 6 are selected as well, so the anchor at 4 starts selected. Two steps forward
      // then switch 4, 5 and 6 off and leave 10 to 12.
      for (Integer recNo : {4, 5, 6, 10, 11, 12}) {
        Data->SetRecNo(recNo);
        Grid->SelectedRows()->SetCurrentRowSelected(true);
      }
    }
    Data->SetRecNo(4);
    Grid->MoveBySelecting(true, 2, true, false);
    EXPECT_EQ(SelectedRecNos(), c.afterForward) << c.anchorSelected;
    Grid->MoveBySelecting(true, -1, true, false);
    // Stepping back gives record 6 its former state again.
    std::vector<Integer> expected = c.afterBack;
    // Record 6 was selected before the pass, so stepping back selects it again; it goes to the
    // front because the list is in record order.
    if (c.anchorSelected)
      expected.insert(expected.begin(), 6);
    EXPECT_EQ(SelectedRecNos(), expected) << c.anchorSelected;
  }
}

TEST_F(GridSelectionTest, ShiftStepWithoutRowSelectExtendsARectangle) {
  Data->SetRecNo(3);
  Grid->SetSelectedIndex(1);
  Grid->MoveBySelecting(true, 2, false, false);
  EXPECT_EQ(Kind(), gstRectangle);
  // A rectangle keeps its own bounds and adds nothing to the selected rows.
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  TDBGridXoSelectionRect* rect = Grid->Selection()->Rect();
  EXPECT_EQ(rect->TopRow(), BookmarkOf(3));
  EXPECT_EQ(rect->BottomRow(), BookmarkOf(5));
  EXPECT_TRUE(Grid->IsCellInSelection(1, BookmarkOf(4)));
  EXPECT_FALSE(Grid->IsCellInSelection(0, BookmarkOf(4)));
  EXPECT_FALSE(Grid->IsCellInSelection(1, BookmarkOf(6)));
  // Extending back to the anchor leaves one cell: no selection.
  Grid->MoveBySelecting(true, -2, false, false);
  EXPECT_EQ(Kind(), gstNon);
  // Across columns and rows, upward from the anchor.
  Grid->Selection()->Rect()->Select(2, BookmarkOf(1), true);
  // The anchor column survives the collapse to one cell: extending to column 2 gives columns 1 to
  // 2, not a new start at 2.
  EXPECT_EQ(Kind(), gstRectangle);
  EXPECT_EQ(rect->TopRow(), BookmarkOf(1));
  EXPECT_EQ(rect->LeftCol(), 1);
  EXPECT_EQ(rect->RightCol(), 2);
  TGridRect box;
  Grid->Selection()->GetSelectionRect(box);
  // The box is in grid columns, where the indicator takes column 0, so data columns 1 and 2 become
  // 2 and 3.
  EXPECT_EQ(box.Left, 2);
  EXPECT_EQ(box.Right, 3);
}

TEST_F(GridSelectionTest, RectangleQueriesNeedAnActiveDataset) {
  Grid->Selection()->Rect()->Select(0, BookmarkOf(1), false);
  Data->Close();
  TDBGridXoSelectionRect* rect = Grid->Selection()->Rect();
  try {
    // Without an exception, FAIL() on the next line ends the test.
    rect->CellSelected(0, "");
    FAIL();
  } catch (const EInvalidGridOperationXo& e) {
    EXPECT_EQ(e.Message(), "Error in function TDBGridXoSelectionRect.CellSelected");
  }
  EXPECT_THROW(rect->TopRow(), EInvalidGridOperationXo);
  EXPECT_THROW(rect->RightCol(), EInvalidGridOperationXo);
  // Asking for the type stays legal on a closed dataset, unlike asking for the bounds.
  EXPECT_EQ(Kind(), gstNon);
}

TEST_F(GridSelectionTest, ColumnSelectionByClickCtrlClickAndShiftClick) {
  TDBGridXoSelectionCols* cols = Grid->Selection()->Columns();
  cols->InvertSelect(Column(1));
  EXPECT_EQ(Kind(), gstColumns);
  cols->InvertSelect(Column(1));
  EXPECT_EQ(Kind(), gstNon);
  EXPECT_EQ(cols->Count(), 0);

  // The shift ranges below reach index 3, so a fourth column is needed.
  AddColumn("NAME", "Ещё"_a);
  cols->Select(Column(0), false);
  cols->SelectShift(Column(3));
  EXPECT_EQ(cols->Count(), 4);
  // Back towards the anchor: the columns beyond the new end leave again.
  cols->SelectShift(Column(1));
  EXPECT_EQ(cols->List(), (TColumnsXoList{Column(0), Column(1)}));
  EXPECT_EQ(cols->Anchor(), Column(0));
  // Ctrl-click a new anchor off, then shift: its state spreads.
  cols->Select(Column(0), false);
  // This selects columns 0 to 3. Inverting column 2 switches it off and makes it the anchor, so
  // the shift to column 0 switches off 2, 1 and 0, and only column 3 remains.
  cols->SelectShift(Column(3));
  cols->InvertSelect(Column(2));
  cols->SelectShift(Column(0));
  EXPECT_EQ(cols->List(), (TColumnsXoList{Column(3)}));
  // Removing a column drops it from the selection.
  delete Column(3);
  EXPECT_EQ(cols->Count(), 0);
  // Deleting the column empties the list but leaves the type as it was; it turns to gstNon only
  // once UpdateState runs. InvertSelect above needed no such call.
  EXPECT_EQ(Kind(), gstColumns);
  Grid->Selection()->UpdateState();
  EXPECT_EQ(Kind(), gstNon);
}

TEST_F(GridSelectionTest, AllowedSelectionsAndCanSelectType) {
  Grid->Selection()->Rect()->Select(0, BookmarkOf(1), false);
  Grid->Selection()->Rect()->Select(1, BookmarkOf(2), true);
  ASSERT_EQ(Kind(), gstRectangle);
  // Taking the current type out of the allowed set ends the selection at once.
  Grid->SetAllowedSelections({gstRecordBookmarks, gstColumns, gstAll});
  EXPECT_EQ(Kind(), gstNon);
  EXPECT_FALSE(Grid->CanSelectType(gstRectangle));

  Data->SetRecNo(2);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  ASSERT_EQ(Kind(), gstRecordBookmarks);
  // Columns are no longer allowed, but the current selection is of records, so it is kept.
  Grid->SetAllowedSelections({gstRecordBookmarks, gstAll});
  EXPECT_EQ(Kind(), gstRecordBookmarks);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1);

  // gstNon is accepted although the set does not list it.
  EXPECT_TRUE(Grid->CanSelectType(gstNon));
  Grid->SetAllowedSelections({gstRecordBookmarks, gstRectangle, gstColumns, gstAll});
  Grid->SetOptions(Grid->Options().Include(dgRowSelect));
  EXPECT_TRUE(Grid->CanSelectType(gstRecordBookmarks));
  // The allowed set still lists columns; row select alone rules them out.
  EXPECT_FALSE(Grid->CanSelectType(gstColumns));
  Grid->SetOptions(Grid->Options().Exclude(dgMultiSelect));
  EXPECT_FALSE(Grid->CanSelectType(gstRecordBookmarks));
}

TEST_F(GridSelectionTest, IsDataCellSelectedByArea) {
  Grid->SetFooterRowCount(1);
  // The queries below take a grid column, a grid row, a bookmark and a data column index. The
  // indicator is grid column 0 with index -1, and data column 1 sits in grid column 2. Footer rows
  // are numbered on from RowCount().
  const Integer top = Grid->GetTopDataOffset();
  const Integer footerRow = Grid->RowCount();
  const TBookmarkStr first = BookmarkOf(1);
  // Everything: titles, indicator and footers too.
  Grid->Selection()->SelectAll();
  EXPECT_EQ(Kind(), gstAll);
  EXPECT_TRUE(Grid->IsDataCellSelected(0, 0, first, -1));
  EXPECT_TRUE(Grid->IsDataCellSelected(2, footerRow, first, 1));
  Grid->ClearSelection();
  EXPECT_EQ(Kind(), gstNon);
  // A footer cell only for a column selection with its column.
  Grid->Selection()->Columns()->Select(Column(1), false);
  EXPECT_TRUE(Grid->IsDataCellSelected(2, footerRow, first, 1));
  // Record 1 is in the first data row, so record 4 is three rows below it.
  EXPECT_TRUE(Grid->IsDataCellSelected(2, top + 3, BookmarkOf(4), 1));
  EXPECT_FALSE(Grid->IsDataCellSelected(1, footerRow, first, 0));
  EXPECT_FALSE(Grid->IsDataCellSelected(0, top, first, -1));
  // The indicator cell of a selected record.
  Data->SetRecNo(1);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  // Selecting a record replaces the column selection, so the footer cell that was selected above
  // no longer is.
  EXPECT_EQ(Kind(), gstRecordBookmarks);
  EXPECT_TRUE(Grid->IsDataCellSelected(0, top, first, -1));
  EXPECT_FALSE(Grid->IsDataCellSelected(2, footerRow, first, 1));
  TGridRect box;
  Grid->Selection()->GetSelectionRect(box);
  EXPECT_EQ(box.Top, top);
  EXPECT_EQ(box.Bottom, top);
}

TEST_F(GridSelectionTest, EmptyDatasetAndClosingClearEverything) {
  Data->SetRecNo(3);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Data->Close();
  EXPECT_EQ(Kind(), gstNon);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  TMemoryDataSet empty(Form);
  empty.FieldDefs()->Add("NAME", ftString, 30);
  empty.Open();
  Source->SetDataSet(&empty);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  // With no current record there is nothing to select, and the call leaves the list empty.
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  // The source lets go of the local dataset before it is destroyed at the end of the test.
  Source->SetDataSet(nullptr);
}

// A selected record deleted by the program leaves the selection.
TEST_F(GridSelectionTest, DeletedRecordsLeaveTheSelection) {
  for (Integer recNo : {3, 5}) {
    Data->SetRecNo(recNo);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  ASSERT_EQ(Grid->SelectedRows()->Count(), 2);
  Data->SetRecNo(3);
  Data->Delete();
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1);
  // Once record 3 is gone, the former record 5 is number 4; its bookmark still finds it.
  EXPECT_TRUE(RecordSelected(4));
}

// Multi-select switched off takes the selected rows with it: none stays
// selected unseen, for the program to act on later.
TEST_F(GridSelectionTest, SwitchingMultiSelectOffClearsTheSelectedRows) {
  for (Integer recNo : {3, 5, 8}) {
    Data->SetRecNo(recNo);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  ASSERT_EQ(Grid->SelectedRows()->Count(), 3);
  Grid->SetOptions(Grid->Options().Exclude(dgMultiSelect));
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(Kind(), gstNon);
  // Switching the option on again shows that the rows were really dropped, not just hidden while
  // it was off.
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  EXPECT_TRUE(SelectedRecNos().empty());
}

// A grid freed with rows selected tells no handler of the selection's end:
// its parts are going, and the handler would meet a grid half gone.
TEST_F(GridSelectionTest, AGridFreedWithASelectionFiresNoSelectionChange) {
  for (Integer recNo : {2, 4}) {
    Data->SetRecNo(recNo);
    Grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  bool reachedWhileFreed = false;
  // Set after the rows are selected, so their own notices cannot raise the flag. The flag is a
  // local that outlives the grid, so a late call could still be recorded.
  Grid->OnSelectionChanged = [&](TObject*) { reachedWhileFreed = true; };
  delete Grid;
  // The fixture's pointer must not go on naming the freed grid.
  Grid = nullptr;
  EXPECT_FALSE(reachedWhileFreed);
}

}  // namespace
