// The grid core as a program changes and scrolls it while it is shown:
// counts under a selection, right-to-left views scrolled by their bar and
// clicked, and what the X server then shows.
#include <QScrollBar>

#include "GridTestSupport.h"

namespace {

// 400 x 200 with both bars: 30 columns and 60 rows do not fit.
struct GridRunTimeTest : GridFixture {
  void SetUp() override { MakeGrid(400, 200, ssBoth); }
  void Remake() {
    TearDown();
    SetUp();
  }
  static void Settle() { Application->ProcessMessages(); }
  // Drags the bar's thumb past one end of its groove.
  static void DragThumbTo(QScrollBar* bar, bool towardsLeft) {
    const QPoint from = ScrollThumbCentre(bar);
    const QPoint to(towardsLeft ? -50 : bar->width() + 50, from.y());
    SystemDrag(
        bar, from, to, [] { Settle(); }, 20);
  }
  bool LastColumnShown() const {
    TGridDrawInfoXo info;
    Grid->CalcDrawInfo(info);
    return info.Horz.LastFullCell == Grid->ColCount() - 1;
  }
  // The pixels that differ between the picture left by scrolling and a
  // full repaint of the same state.
  Integer PixelsAfterScrollingWrong(const std::function<void()>& scroll) {
    Render();
    scroll();
    Settle();
    const QImage scrolled = Render();
    Grid->Invalidate();
    const QImage full = Render();
    Integer wrong = 0;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        wrong += scrolled.pixel(x, y) != full.pixel(x, y);
    return wrong;
  }
};

// A right-to-left thumb starts at the right end; dragged to the left end it
// brings the last column in, dragged back the first, by cells and by pixels
// (row select), whose bar shows the mirrored position.
TEST_F(GridRunTimeTest, ARightToLeftThumbDraggedAcrossReachesTheLastColumn) {
  for (const bool rowSelect : {false, true}) {
    SCOPED_TRACE(rowSelect ? "row select, by pixels" : "by cells");
    Remake();
    Grid->SetBiDiMode(bdRightToLeft);
    Grid->SetColCount(30);
    if (rowSelect)
      Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goRowSelect});
    Settle();
    QScrollBar* bar = SystemScrollBarOf(Grid->Handle(), Qt::Horizontal);
    ASSERT_TRUE(bar);
    // The start of a right-to-left view is its right end.
    ASSERT_GT(ScrollThumbCentre(bar).x(), bar->width() / 2);
    DragThumbTo(bar, true);
    EXPECT_TRUE(LastColumnShown()) << "LeftCol " << Grid->LeftCol();
    EXPECT_LT(ScrollThumbCentre(bar).x(), bar->width() / 2);
    DragThumbTo(bar, false);
    EXPECT_EQ(Grid->LeftCol(), 1);
    EXPECT_EQ(Grid->LeftColOffset(), 0);
  }
}

// A grid scrolled on both axes at once, right to left too, shows what a
// full repaint shows (unmirrored bands once left cells of the wrong columns,
// some two thousand pixels). Right to left, one pixel where the lines of the
// fixed and the scrollable cells meet is painted differently by a partial
// repaint: a painting matter that this test leaves aside.
TEST_F(GridRunTimeTest, ScrollingBothWaysAtOnceLeavesWhatAFullPaintShows) {
  constexpr Integer LineJoinPixels = 1;
  struct TCase {
    const char* Name;
    bool RightToLeft;
    Integer Contra;
  };
  for (const TCase& c : {TCase{"left to right", false, 1}, TCase{"right to left", true, 0},
                         TCase{"right to left, contra cells", true, 1}}) {
    SCOPED_TRACE(c.Name);
    Remake();
    Grid->SetBiDiMode(c.RightToLeft ? bdRightToLeft : bdLeftToRight);
    Grid->SetColCount(30);
    Grid->SetRowCount(60);
    Grid->SetContraColCount(c.Contra);
    Grid->SetContraRowCount(c.Contra);
    Settle();
    Scroll(WM_HSCROLL, SB_LINEDOWN);
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    // A few columns and rows on, then back: the contents move on both axes.
    for (const TGridCoord cell : {TGridCoord{8, 12}, TGridCoord{2, 2}})
      EXPECT_LE(PixelsAfterScrollingWrong(
                    [&] { Grid->MoveCurrentCell(cell.X, cell.Y, true, true, true); }),
                LineJoinPixels)
          << "to " << cell.X << ":" << cell.Y;
  }
}

// A click on the groove away from the thumb pages a whole view on, and one
// on the other side pages back, left to right and right to left alike.
TEST_F(GridRunTimeTest, TheGrooveAwayFromTheThumbPagesAWholeViewOn) {
  for (const bool rightToLeft : {false, true}) {
    SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
    Remake();
    Grid->SetBiDiMode(rightToLeft ? bdRightToLeft : bdLeftToRight);
    Grid->SetColCount(30);
    Settle();
    QScrollBar* bar = SystemScrollBarOf(Grid->Handle(), Qt::Horizontal);
    ASSERT_TRUE(bar);
    TGridDrawInfoXo info;
    Grid->CalcDrawInfo(info);
    const Integer lastShown = info.Horz.LastFullCell;
    ASSERT_GT(lastShown, 3);
    const QPoint farGroove(rightToLeft ? bar->width() / 3 : bar->width() * 2 / 3,
                           bar->height() / 2);
    const QPoint nearGroove(rightToLeft ? bar->width() - 30 : 30, bar->height() / 2);
    SystemClick(bar, farGroove);
    Settle();
    EXPECT_EQ(Grid->LeftCol(), lastShown);
    SystemClick(bar, nearGroove);
    Settle();
    EXPECT_EQ(Grid->LeftCol(), 1);
  }
}

// A smaller count keeps the selection within the cells, also with contra
// cells behind the normal ones, and the current cell where it was.
TEST_F(GridRunTimeTest, ASmallerCountKeepsTheSelectionWithinTheCells) {
  for (const bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "rows" : "columns");
    Remake();
    Grid->SetRowCount(100);
    Grid->SetColCount(100);
    (rows ? Grid->SetContraRowCount(1) : Grid->SetContraColCount(1));
    Grid->MoveCurrentCell(2, 2, true, true, true);
    Grid->MoveAnchor(TGridCoord{90, 90}, false);
    (rows ? Grid->SetRowCount(10) : Grid->SetColCount(10));
    const TGridRect s = Grid->Selection();
    EXPECT_LT(s.Bottom, Grid->RowCount());
    EXPECT_LT(s.Right, Grid->ColCount());
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Grid->Row(), 2);
  }
}

// A click on a cell of a right-to-left grid, scrolled on both axes, makes
// that cell current; a click on a contra column, which cannot be current,
// leaves the current column alone.
TEST_F(GridRunTimeTest, RightToLeftClicksReachTheCellUnderThePointer) {
  Grid->SetBiDiMode(bdRightToLeft);
  Grid->SetColCount(30);
  Grid->SetRowCount(30);
  Grid->SetLeftCol(5);
  Grid->SetTopRow(4);
  Settle();
  TGridDrawInfoXo info;
  Grid->CalcDrawInfo(info);
  for (Integer col = 5; col <= info.Horz.LastFullCell; ++col) {
    for (const Integer row : {4, 7}) {
      const TRect r = Grid->CellRect(col, row);
      ASSERT_LT(r.Left, r.Right);
      Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      EXPECT_EQ(Grid->Col(), col) << "clicked at " << (r.Left + r.Right) / 2;
      EXPECT_EQ(Grid->Row(), row);
    }
  }
}

// Right to left, a point on a contra column gives that column, and a click
// there leaves the current column alone (it never reaches the scrollable
// column hidden under the contra one).
TEST_F(GridRunTimeTest, ARightToLeftClickOnAContraColumnLeavesTheCurrentColumn) {
  Grid->SetBiDiMode(bdRightToLeft);
  Grid->SetColCount(30);
  Grid->SetContraColCount(1);
  Settle();
  const TRect contra = Grid->CellRect(30, 2);
  ASSERT_LT(contra.Left, contra.Right);
  EXPECT_EQ(Grid->CellAtPos(contra.Left + 5, contra.Top + 5).X, 30);
  Click(contra.Left + 5, contra.Top + 5);
  EXPECT_EQ(Grid->Col(), 1);
}

}  // namespace
