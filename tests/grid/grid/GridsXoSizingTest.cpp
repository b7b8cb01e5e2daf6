/*
 * Checks how the mouse sizes and reorders a grid's columns and rows: which pixels count as a
 * sizing line, what a finished or cancelled drag leaves behind, and which cursor shows. The tests
 * ask the grid for its sizing state through StateAt, send window messages through Drag, or post
 * system mouse events to the widget when the cursor matters. The pixel numbers rest on cells of 64
 * by 24 followed by a one-pixel line, so column 1 fills 65 to 128 and its line is pixel 129.
 * Several steps start where the drag before them left a line, so changing one distance shifts the
 * coordinates after it.
 */
#include "GridTestSupport.h"
#include "tests/platform/ui/WindowSystemInput.h"

namespace {

// 20 columns and 100 rows; sizing and moving switched on.
struct GridSizingTest : GridFixture {
  void SetUp() override {
    MakeGrid(400, 200);
    Grid->SetColCount(20);
    Grid->SetRowCount(100);
    Grid->SetGridOptions(Grid->GridOptions() +
                         TGridOptions{goColSizing, goRowSizing, goColMoving, goRowMoving});
  }
  // The draw info is computed anew on each call, so widths and counts changed between two calls
  // are taken into account. The position and offset that CalcSizingState also returns are dropped.
  TGridStateXo StateAt(Integer x, Integer y, Integer& index) {
    TGridDrawInfoXo info;
    Grid->CalcDrawInfo(info);
    TGridStateXo state = gsNormal;
    Integer pos = 0;
    Integer ofs = 0;
    Grid->CalcSizingState(x, y, state, index, pos, ofs, info);
    return state;
  }
  // A drag in steps; cancelled (as when another window takes the mouse)
  // before the release when asked.
  void Drag(Integer x1, Integer y1, Integer x2, Integer y2, bool cancel = false) {
    if (!cancel)
      return GridFixture::Drag(x1, y1, x2, y2);
    Mouse(WM_MOUSEMOVE, x1, y1);
    Mouse(WM_LBUTTONDOWN, x1, y1, MK_LBUTTON);
    // Multiplying before dividing makes the twelfth step land exactly on the end point. The cancel
    // then comes with the drag fully made but not yet released.
    for (Integer i = 1; i <= 12; ++i)
      Mouse(WM_MOUSEMOVE, x1 + (x2 - x1) * i / 12, y1 + (y2 - y1) * i / 12, MK_LBUTTON);
    SendMessage(Grid->Handle(), WM_CANCELMODE, 0, 0);
    Mouse(WM_LBUTTONUP, x2, y2);
  }
};

TEST_F(GridSizingTest, HotZonesAroundTheLinesOfTitleCells) {
  // Column 1 ends at pixel 129: the zone runs from 3 before to 4 after.
  struct Case {
    Integer X, Y;
    TGridStateXo State;
    Integer Index;
  };
  // Sizing works from the title cells only: 129,40 is on the line of column 1 but below the title
  // row, and 100,49 is on the line of row 1 but right of the fixed column.
  const Case cases[] = {
      {125, 10, gsNormal, -1},   {126, 10, gsColSizing, 1}, {129, 10, gsColSizing, 1},
      {133, 10, gsColSizing, 1}, {134, 10, gsNormal, -1},   {129, 40, gsNormal, -1},
      {10, 49, gsRowSizing, 1},  {100, 49, gsNormal, -1},   {10, 53, gsRowSizing, 1},
  };
  for (const Case& c : cases) {
    // Set again for each case, so that an index found by the case before cannot pass for this
    // one's.
    Integer index = -1;
    EXPECT_EQ(StateAt(c.X, c.Y, index), c.State) << c.X << "," << c.Y;
    EXPECT_EQ(index, c.Index) << c.X << "," << c.Y;
  }
  Grid->SetGridOptions(Grid->GridOptions() - TGridOptions{goColSizing, goRowSizing});
  Integer index = -1;
  EXPECT_EQ(StateAt(129, 10, index), gsNormal);
}

TEST_F(GridSizingTest, SizingColumnsAndRows) {
  Drag(129, 10, 160, 10);
  EXPECT_EQ(Grid->ColWidths(1), 95);
  EXPECT_EQ(Grid->GridState(), gsNormal);
  // One pixel or less leaves the width alone.
  Drag(160, 10, 66, 10);
  // The line went 94 pixels to the left, which would leave a width of 95 - 94 = 1.
  EXPECT_EQ(Grid->ColWidths(1), 95);
  Drag(10, 49, 10, 70);
  EXPECT_EQ(Grid->RowHeights(1), 45);
  // A cancelled drag changes nothing.
  Drag(160, 10, 300, 10, true);
  EXPECT_EQ(Grid->ColWidths(1), 95);
  EXPECT_EQ(Grid->GridState(), gsNormal);
  // The sizing press selects nothing.
  EXPECT_EQ(Grid->Selection(), (TGridRect{1, 1, 1, 1}));
}

TEST_F(GridSizingTest, AColumnGrabbedOffItsLineFollowsTheDragInBothDirections) {
  // Column 2 ends at pixel 194, mirrored to 205 on the screen right to left.
  for (const bool rightToLeft : {false, true}) {
    for (const Integer grab : {-3, 0, 3}) {
      SCOPED_TRACE(std::string(rightToLeft ? "right to left, " : "left to right, ") +
                   std::to_string(grab));
      Grid->SetBiDiMode(rightToLeft ? bdRightToLeft : bdLeftToRight);
      // Undoes the 20 pixels of the pass before, so that the line is back at 194 or 205.
      Grid->SetColWidths(2, 64);
      const Integer line = rightToLeft ? 205 : 194;
      const Integer outwards = rightToLeft ? -20 : 20;
      Drag(line + grab, 10, line + grab + outwards, 10);
      // The width grows by the distance dragged, 64 + 20, whatever the grab: the 3 pixels between
      // pointer and line must not be added.
      EXPECT_EQ(Grid->ColWidths(2), 84);
    }
  }
}

TEST_F(GridSizingTest, ADesignedGridClaimsTheMouseOverItsSizingLines) {
  Grid->SetGridOptions(Grid->GridOptions() - TGridOptions{goColSizing, goRowSizing});
  Grid->SetDesigning(true);
  const auto claims = [&](Integer x, Integer y) {
    return Grid->Perform(CM_DESIGNHITTEST, MK_LBUTTON, MakeLParam(x, y)) != 0;
  };
  EXPECT_TRUE(claims(129, 10));
  EXPECT_FALSE(claims(100, 40));
  // Design time adds sizing to the options.
  Drag(129, 10, 160, 10);
  EXPECT_EQ(Grid->ColWidths(1), 95);
  Grid->SetDesigning(false);
}

TEST_F(GridSizingTest, TheMouseShowsSplitCursorsOverTheLinesItCanDrag) {
  QWidget* widget = Grid->Handle();
  // The calls build on each other: a button pressed in one call is still down in the next, until a
  // release is sent.
  const auto shapeAt = [&](Integer x, Integer y, QEvent::Type type = QEvent::MouseMove) {
    SystemMouse(widget, type, QPoint(x, y));
    return widget->cursor().shape();
  };
  // Column 1 ends at pixel 129 and row 1 at pixel 49.
  struct Case {
    Integer X, Y;
    Qt::CursorShape Shape;
  };
  const Case cases[] = {
      {100, 40, Qt::ArrowCursor}, {129, 10, Qt::SplitHCursor}, {10, 49, Qt::SplitVCursor},
      {129, 40, Qt::ArrowCursor}, {131, 12, Qt::SplitHCursor}, {100, 49, Qt::ArrowCursor},
      {10, 52, Qt::SplitVCursor},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shapeAt(c.X, c.Y), c.Shape) << c.X << "," << c.Y;
  // While a column is sized the split cursor stays wherever the mouse goes.
  EXPECT_EQ(shapeAt(129, 10, QEvent::MouseButtonPress), Qt::SplitHCursor);
  EXPECT_EQ(shapeAt(200, 100), Qt::SplitHCursor);
  EXPECT_EQ(shapeAt(200, 100, QEvent::MouseButtonRelease), Qt::SplitHCursor);
  // Pressed at 129 and released at 200, the line moved 71 pixels: 64 + 71 = 135.
  EXPECT_EQ(Grid->ColWidths(1), 135);
  EXPECT_EQ(shapeAt(300, 100), Qt::ArrowCursor);
  // Without sizing the lines show the plain arrow.
  EXPECT_EQ(shapeAt(10, 49), Qt::SplitVCursor);
  Grid->SetGridOptions(Grid->GridOptions() - TGridOptions{goColSizing, goRowSizing});
  EXPECT_EQ(shapeAt(11, 50), Qt::ArrowCursor);
  EXPECT_EQ(shapeAt(129, 10), Qt::ArrowCursor);
}

TEST_F(GridSizingTest, FrozenAndContraColumnsAreSizedFromTheirLines) {
  Grid->SetFixedCols(2);
  Grid->SetFrozenColCount(1);
  Integer index = -1;
  EXPECT_EQ(StateAt(129, 10, index), gsColSizing);
  EXPECT_EQ(index, 1);
  Grid->SetFixedCols(1);
  Grid->SetFrozenColCount(0);
  Grid->SetContraColCount(2);
  Grid->SetColWidths(20, 50);
  Grid->SetColWidths(21, 50);
  // Contra columns are numbered after the 20 normal ones, as 20 and 21, and sit at the right edge.
  // Each takes 50 pixels and a line, so the first one's leading line is at 400 - 2 * 51 = 298.
  EXPECT_EQ(StateAt(298, 10, index), gsColSizing);
  EXPECT_EQ(index, 20);
  // The leading line of the first contra column dragged left widens it.
  Drag(298, 10, 280, 10);
  EXPECT_EQ(Grid->ColWidths(20), 68);
}

TEST_F(GridSizingTest, MovingColumnsAndRows) {
  // The odd width marks the column, so that its new place can be read from the widths.
  Grid->SetColWidths(2, 70);
  // Column 2 dragged onto column 5 lands there.
  Drag(160, 10, 350, 10);
  EXPECT_EQ(Grid->ColWidths(5), 70);
  EXPECT_EQ(Grid->ColWidths(2), 64);
  EXPECT_FALSE(GridMoveLine()->IsShown());
  EXPECT_EQ(Grid->GridState(), gsNormal);
  // Dropped on itself or cancelled: nothing moves.
  const TRect title5 = Grid->CellRect(5, 0);
  Drag(title5.Left + 10, 10, title5.Left + 20, 10);
  EXPECT_EQ(Grid->ColWidths(5), 70);
  Drag(title5.Left + 10, 10, 100, 10, true);
  EXPECT_EQ(Grid->ColWidths(5), 70);
  EXPECT_FALSE(GridMoveLine()->IsShown());

  Grid->SetRowHeights(3, 30);
  Grid->SetRow(3);
  const TRect row3 = Grid->CellRect(0, 3);
  const TRect row6 = Grid->CellRect(0, 6);
  // Five pixels below the row's top is just past the sizing zone of the line above, which ends 4
  // pixels after that line; closer, the press would size row 2 instead of moving row 3.
  Drag(10, row3.Top + 5, 10, row6.Top + 5);
  EXPECT_EQ(Grid->RowHeights(6), 30);
  EXPECT_EQ(Grid->RowHeights(3), 24);
  // The current row went along with its row.
  EXPECT_EQ(Grid->Row(), 6);
}

TEST_F(GridSizingTest, ReorderingAdjustsPositions) {
  Integer pos = 3;
  // The arguments are a position, then the move's source and target. The moved item takes the
  // target index, those between shift one place towards the source, and those outside the span
  // stay.
  TCustomGridXoAccess::MoveAdjust(pos, 3, 7);
  EXPECT_EQ(pos, 7);
  pos = 5;
  TCustomGridXoAccess::MoveAdjust(pos, 3, 7);
  EXPECT_EQ(pos, 4);
  pos = 5;
  TCustomGridXoAccess::MoveAdjust(pos, 7, 3);
  EXPECT_EQ(pos, 6);
  pos = 9;
  TCustomGridXoAccess::MoveAdjust(pos, 7, 3);
  EXPECT_EQ(pos, 9);
  Grid->SetCol(4);
  Grid->MoveColumn(4, 1);
  EXPECT_EQ(Grid->Col(), 1);
  // With 20 columns the last index is 19, so 20 is no valid target.
  EXPECT_THROW(Grid->MoveColumn(0, 20), EInvalidGridOperationXo);
}

TEST(GridMoveFeedback, IntervalsAndTheArrowedLine) {
  EXPECT_EQ(ColumnMoveInterval(100, 400, 500), 61);
  EXPECT_EQ(ColumnMoveInterval(100, 105, 500), 360);
  EXPECT_EQ(ColumnMoveInterval(100, 120, 500), 90);
  TGridMoveLineXo* line = GridMoveLine();
  EXPECT_EQ(line, GridMoveLine());
  TForm* form = TCustomForm::Create<TForm>(nullptr);
  form->Show();
  line->StartShowLine(form, TPoint{50, 10}, true, 100);
  EXPECT_TRUE(line->IsShown());
  EXPECT_EQ(line->Width(), 7);
  // The length of 100 asked for gains 8 pixels. The line is one pixel wide in the middle of the 7,
  // between two heads of three bars each.
  EXPECT_EQ(line->Height(), 108);
  const std::vector<TRect> bars = line->ShapeRects();
  ASSERT_EQ(bars.size(), 7u);
  EXPECT_EQ(bars[3], Rect(3, 3, 4, 105));    // the line itself
  EXPECT_EQ(bars[6], Rect(0, 107, 7, 108));  // the lower head
  // The line is a single shared object that outlives the form, so it is hidden before the form it
  // was shown on is deleted.
  line->Hide();
  delete form;
}

}  // namespace
