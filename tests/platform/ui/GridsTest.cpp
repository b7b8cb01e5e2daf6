/*
 * Drives a TStringGrid with key presses, mouse messages and rendered images, and reads the outcome
 * back from its row, selection, scroll position and pixels. One fixture sets up a single column
 * with whole rows selected and no fixed cells; the last test builds a grid with a fixed row and
 * column on the base fixture. Tests that press keys first show the form and focus the grid.
 * Positions asked of the grid hold only for the current scroll position.
 */
#include "platform/ui/Grids.h"

#include "ListsTestHelpers.h"
#include "RenderHelper.h"

namespace {

// The backup list's grid: one column, no fixed cells, no scroll bars, whole
// rows selected.
struct RowSelectGridTest : ListFormFixture {
  TStringGrid* Grid = nullptr;
  void SetUp() override {
    ListFormFixture::SetUp();
    Grid = Add<TStringGrid>(0, 0, 378, 200);
    Grid->SetColCount(1);
    Grid->SetFixedCols(0);
    Grid->SetFixedRows(0);
    Grid->SetDefaultRowHeight(18);
    Grid->SetColWidths(0, 372);
    Grid->SetScrollBars(ssNone);
    TGridOptions options = Grid->Options();
    options.Include(goRowSelect);
    options.Exclude(goRangeSelect);
    Grid->SetOptions(options);
  }
  // Numbers the rows from 10, so row 0 ends in 10.fdb and row 10 in 20.fdb, then moves to the last
  // row. With a count of 0 no cell is written and no row is set, since count - 1 would be -1.
  void Fill(Integer count) {
    Grid->SetRowCount(count);
    for (Integer i = 0; i < count; ++i)
      Grid->SetCells(0, i, "orvek20240128" + std::to_string(10 + i) + ".fdb");
    if (count > 0)
      Grid->SetRow(count - 1);
  }
};

TEST_F(RowSelectGridTest, RowsAreSelectedWholeAndFollowTheKeys) {
  Fill(20);
  Form->Show();
  Grid->SetFocus();
  EXPECT_EQ(Grid->Row(), 19);
  // The last row is shown: 200 - 4 pixels hold ten rows of 19.
  EXPECT_EQ(Grid->TopRow(), 10);
  // Each row takes its 18 pixels and a grid line of one, and 196 / 19 leaves ten whole rows; with
  // 20 rows the top one is then 20 - 10 = 10.
  EXPECT_EQ(Grid->VisibleRowCount(), 10);
  PressKey(VK_UP);
  EXPECT_EQ(Grid->Row(), 18);
  PressKey(VK_HOME);
  EXPECT_EQ(Grid->Row(), 0);
  EXPECT_EQ(Grid->TopRow(), 0);
  // Page Down moves by the ten visible rows, from 0 to 10.
  PressKey(VK_NEXT);
  EXPECT_EQ(Grid->Row(), 10);
  EXPECT_EQ(Grid->Selection(), (TGridRect{0, 10, 0, 10}));
  EXPECT_EQ(Grid->Cells(0, Grid->Row()), "orvek2024012820.fdb");

  int doubleClicks = 0;
  Grid->OnDblClick = [&](TObject*) { ++doubleClicks; };
  // Asked for after the paging, since scrolling changes where row 8 lies.
  const TRect r = Grid->CellRect(0, 8);
  ClickAt(Grid->Handle(), 30, r.Top + 3);
  // Follows the order of Windows: a full click, then the double-click message in place of a second
  // press, then the release.
  SendMessage(Grid->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(30, r.Top + 3));
  SendMessage(Grid->Handle(), WM_LBUTTONUP, 0, MakeLParam(30, r.Top + 3));
  EXPECT_EQ(Grid->Row(), 8);
  EXPECT_EQ(doubleClicks, 1);

  // The whole row is drawn in the highlight colour.
  const QImage image = RenderControl(Grid);
  const TRect sel = Grid->CellRect(0, 8);
  // The image includes the border of 2 pixels, which cell rectangles leave out. The point is far
  // right of the short text and halfway down the row, so it shows the background.
  EXPECT_EQ(QColor(image.pixel(2 + 300, 2 + sel.Top + 9)), ColorToQColor(clHighlight));
  const TRect other = Grid->CellRect(0, 9);
  EXPECT_EQ(QColor(image.pixel(2 + 300, 2 + other.Top + 9)), ColorToQColor(clWindow));
}

TEST_F(RowSelectGridTest, AnEmptyListKeepsOneEmptyRow) {
  Fill(0);
  EXPECT_EQ(Grid->RowCount(), 1);
  EXPECT_EQ(Grid->Row(), 0);
  EXPECT_EQ(Grid->Cells(0, Grid->Row()), "");
  // Shrinking drops the cells that fell off.
  Fill(3);
  Grid->SetRowCount(1);
  Grid->SetRowCount(3);
  EXPECT_EQ(Grid->Cells(0, 2), "");
  EXPECT_EQ(Grid->Cells(0, 0), "orvek2024012810.fdb");
}

TEST_F(ListFormFixture, FixedCellsRangesAndRefusedCells) {
  auto* grid = Add<TStringGrid>(0, 0, 300, 150);
  grid->SetColCount(6);
  grid->SetRowCount(30);
  grid->SetCells(0, 0, "№");
  grid->SetCells(1, 0, "Сумма"_a);
  std::vector<std::pair<Integer, Integer>> drawn;
  grid->OnDrawCell = [&](TObject*, Integer c, Integer r, const TRect&, TGridDrawState state) {
    if (state.Contains(gdFixed))
      drawn.emplace_back(c, r);
  };
  // Refuses column 3 in every row, which stops the second step to the right at column 2.
  grid->OnSelectCell = [](TObject*, Integer c, Integer, bool& can) { can = c != 3; };
  Form->Show();
  grid->SetFocus();
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);  // column 3 refuses
  EXPECT_EQ(grid->Col(), 2);
  PressKey(VK_DOWN, {ssShift});
  PressKey(VK_DOWN, {ssShift});
  // The selection runs from the row where Shift was first held, 1, to the current row, 3.
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 1, 2, 3}));
  // Column 0 is fixed and cannot become current, and fixing all 30 rows would leave none to
  // scroll.
  EXPECT_THROW(grid->SetCol(0), EInvalidOperation);
  EXPECT_THROW(grid->SetFixedRows(30), EInvalidOperation);
  // Scrolling keeps the fixed row and column in place.
  grid->SetTopRow(10);
  EXPECT_EQ(grid->TopRow(), 10);
  // Row 5 is scrolled out of sight and has an empty rectangle, while row 10 starts right below the
  // fixed row and its line.
  EXPECT_EQ(grid->CellRect(1, 5), TRect{});
  EXPECT_EQ(grid->CellRect(1, 10).Top, grid->RowHeights(0) + 1);
  EXPECT_EQ(grid->MouseCoord(70, grid->RowHeights(0) + 3), (TGridCoord{1, 10}));
  // Drops what earlier paints recorded, so the heading found below was drawn in the scrolled
  // state.
  drawn.clear();
  const QImage image = RenderControl(grid);
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(Integer(1), Integer(0))),
            drawn.end());
  EXPECT_GT(CountDarkPixels(image, QRect(66, 2, 60, 20)), 10);  // "Сумма"
}

}  // namespace
