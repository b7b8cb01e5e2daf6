#include <set>

#include "GridTestSupport.h"

namespace {

// A 400 x 200 client area: a title row and 7 rows of 25 pixels fit.
struct GridScrollingTest : GridFixture {
  void SetUp() override { MakeGrid(400, 200); }
  // The last normal row (or column) is shown whole.
  void ExpectLastRowFullyVisible() {
    const TRect r = Grid->CellRect(Grid->Col(), Grid->RowCount() - 1);
    EXPECT_GT(r.Bottom, r.Top);
    EXPECT_LE(r.Bottom, Grid->ClientHeight());
    EXPECT_EQ(r.Bottom - r.Top, Grid->RowHeights(Grid->RowCount() - 1));
  }
};

TEST_F(GridScrollingTest, KeysReachEveryRowAndColumnOnce) {
  Grid->SetRowCount(1001);
  Grid->SetColCount(30);
  std::vector<int> seen(1001, 0);
  Integer lastTop = Grid->TopRow();
  ++seen[Grid->Row()];
  for (int i = 0; i < 1010; ++i) {
    PressKey(VK_DOWN);
    if (Grid->Row() != 1000 || seen[1000] == 0)
      ++seen[Grid->Row()];
    EXPECT_GE(Grid->TopRow(), lastTop);
    lastTop = Grid->TopRow();
  }
  for (int r = 1; r <= 1000; ++r)
    ASSERT_EQ(seen[r], 1) << r;
  ExpectLastRowFullyVisible();
  EXPECT_EQ(Grid->TopRow(), 1000 - 6);

  std::set<Integer> columns{Grid->Col()};
  for (int i = 0; i < 30; ++i) {
    PressKey(VK_RIGHT);
    columns.insert(Grid->Col());
  }
  EXPECT_EQ(columns.size(), 29u);
  const TRect last = Grid->CellRect(29, Grid->Row());
  EXPECT_EQ(last.Right - last.Left, 64);
  EXPECT_LE(last.Right, Grid->ClientWidth());

  PressKey(VK_PRIOR);
  EXPECT_EQ(Grid->Row(), 1000 - 6);
  PressKey(VK_HOME, {ssCtrl});
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_EQ(Grid->Col(), 1);
  EXPECT_EQ(Grid->TopRow(), 1);
  EXPECT_EQ(Grid->LeftCol(), 1);
  // Ctrl+Down scrolls without moving the current cell.
  PressKey(VK_DOWN, {ssCtrl});
  PressKey(VK_DOWN, {ssCtrl});
  EXPECT_EQ(Grid->TopRow(), 3);
  EXPECT_EQ(Grid->Row(), 1);
  PressKey(VK_NEXT, {ssCtrl});
  EXPECT_EQ(Grid->Row(), 9);
}

TEST_F(GridScrollingTest, WheelMovesTheCurrentRowAndIsAlwaysHandled) {
  Grid->SetRowCount(12);
  auto wheel = [&](int delta) {
    return SendMessage(Grid->Handle(), WM_MOUSEWHEEL, MakeWParam(0, Word(SmallInt(delta))), 0);
  };
  std::set<Integer> rows;
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(wheel(-120), 1);
    rows.insert(Grid->Row());
  }
  EXPECT_EQ(rows.size(), 10u);
  EXPECT_EQ(Grid->Row(), 11);
  ExpectLastRowFullyVisible();
  EXPECT_EQ(wheel(120), 1);
  EXPECT_EQ(Grid->Row(), 10);
}

TEST_F(GridScrollingTest, ScrollBarReachesEveryTopRowOnce) {
  Grid->SetRowCount(41);
  std::vector<Integer> tops{Grid->TopRow()};
  for (int i = 0; i < 50; ++i) {
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    if (Grid->TopRow() != tops.back())
      tops.push_back(Grid->TopRow());
  }
  ASSERT_EQ(tops.size(), 34u);
  for (std::size_t i = 0; i < tops.size(); ++i)
    EXPECT_EQ(tops[i], Integer(i + 1));
  Grid->SetRow(40);
  ExpectLastRowFullyVisible();
  Scroll(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(Grid->TopRow(), 1);
  Scroll(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(Grid->TopRow(), 7);
  // Tracking moves nothing until the thumb is released.
  Scroll(WM_VSCROLL, SB_THUMBTRACK, 127);
  EXPECT_EQ(Grid->TopRow(), 7);
  Scroll(WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(Grid->TopRow(), 34);
}

TEST_F(GridScrollingTest, HiddenColumnsArePassedOver) {
  Grid->SetColCount(20);
  Grid->SetColWidths(2, 0);
  Grid->SetColWidths(3, 0);
  Scroll(WM_HSCROLL, SB_LINEDOWN);
  EXPECT_EQ(Grid->LeftCol(), 4);
  Scroll(WM_HSCROLL, SB_LINEUP);
  EXPECT_EQ(Grid->LeftCol(), 1);
}

TEST_F(GridScrollingTest, OneRowStepRepaintsOnlyTheUncoveredRow) {
  Grid->SetRowCount(100);
  Render();
  Scroll(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(InvalidBounds(), Rect(0, 175, 400, 200));
  const QImage scrolled = Render();
  // Only the new row was drawn, and the shifted pixels match a full paint.
  for (const auto& d : Grid->Drawn)
    EXPECT_EQ(d.Row, 8);
  Grid->Invalidate();
  EXPECT_EQ(Render(), scrolled);
}

TEST_F(GridScrollingTest, ScrollBarRangesFollowTheContents) {
  TearDown();
  MakeGrid(400, 200, ssBoth);
  Grid->SetRowCount(100);
  Grid->SetColCount(4);
  Integer minPos = -1;
  Integer maxPos = -1;
  GetScrollRange(Grid->Handle(), SB_VERT, minPos, maxPos);
  EXPECT_EQ(maxPos, 127);
  // Four columns fit: no horizontal bar.
  GetScrollRange(Grid->Handle(), SB_HORZ, minPos, maxPos);
  EXPECT_EQ(maxPos, 0);
  EXPECT_FALSE(Grid->WindowHandle()->ScrollBarShown(SB_HORZ));
  PressKey(VK_END, {ssCtrl});
  EXPECT_EQ(GetScrollPos(Grid->Handle(), SB_VERT), 127);
  ExpectLastRowFullyVisible();
  Scroll(WM_VSCROLL, SB_THUMBPOSITION, 0);
  EXPECT_EQ(Grid->TopRow(), 1);
  // Growing pulls the top row back so that the last row stays at the end.
  PressKey(VK_HOME, {ssCtrl});
  PressKey(VK_END, {ssCtrl});
  EXPECT_EQ(Grid->TopRow(), 93);
  Grid->SetBounds(0, 0, 400, 300);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->TopRow(), 89);
  ExpectLastRowFullyVisible();
}

TEST_F(GridScrollingTest, SmoothPixelsStopAtBothEnds) {
  // Row select scrolls horizontally by pixels: 9 columns of 65 after the
  // fixed one are 585 + 65 = 650 pixels, 250 more than the 400 shown.
  Grid->SetColCount(10);
  Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goRowSelect});
  Grid->ScrollByPixels(-5, 0);
  EXPECT_EQ(Grid->LeftCol(), 1);
  EXPECT_EQ(Grid->LeftColOffset(), 0);
  Grid->ScrollByPixels(1000, 0);
  EXPECT_EQ(Grid->LeftCol(), 4);
  EXPECT_EQ(Grid->LeftColOffset(), 55);
  TGridDrawInfoXo info;
  Grid->CalcDrawInfo(info);
  EXPECT_EQ(info.Horz.CellsEnd, 400);
  Grid->ScrollByPixels(1000, 0);
  EXPECT_EQ(Grid->LeftCol(), 4);
  Grid->ScrollByPixels(-1000, 0);
  EXPECT_EQ(Grid->LeftCol(), 1);
  EXPECT_EQ(Grid->LeftColOffset(), 0);
  // Left and Right step by a twentieth of the page.
  PressKey(VK_RIGHT);
  EXPECT_EQ(Grid->LeftColOffset(), (400 - 65) / 20);
}

TEST_F(GridScrollingTest, OneColumnAndSingleCellGridsScrollSoundly) {
  TearDown();
  MakeGrid(400, 200, ssBoth);
  Grid->SetFixedCols(0);
  Grid->SetColCount(1);
  Grid->SetColWidths(0, 1000);
  Grid->SetFixedRows(0);
  Grid->SetRowCount(1);
  for (Word code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_THUMBPOSITION, SB_LINEUP, SB_TOP}) {
    Scroll(WM_HSCROLL, code, 50);
    Scroll(WM_VSCROLL, code, 50);
  }
  EXPECT_EQ(Grid->LeftCol(), 0);
  EXPECT_EQ(Grid->TopRow(), 0);
  PressKey(VK_DOWN);
  PressKey(VK_RIGHT);
  PressKey(VK_NEXT);
  EXPECT_EQ(Grid->Row(), 0);
  EXPECT_EQ(Grid->Col(), 0);
  Render();
}

}  // namespace

// A press and release on a thumb, without moving it, leaves the view where
// it is, also after an earlier drag of that thumb ended elsewhere.
TEST_F(GridScrollingTest, AClickOnAThumbLeavesTheViewWhereItIs) {
  TearDown();
  MakeGrid(400, 200, ssBoth);
  Grid->SetRowCount(100);
  Grid->SetColCount(30);
  Application->ProcessMessages();
  QScrollBar* vert = SystemScrollBarOf(Grid->Handle(), Qt::Vertical);
  QScrollBar* horz = SystemScrollBarOf(Grid->Handle(), Qt::Horizontal);
  ASSERT_TRUE(vert && horz);
  const auto settle = [] { Application->ProcessMessages(); };
  SystemDrag(vert, ScrollThumbCentre(vert), ScrollThumbCentre(vert) + QPoint(0, 40), settle);
  SystemDrag(horz, ScrollThumbCentre(horz), ScrollThumbCentre(horz) + QPoint(40, 0), settle);
  ASSERT_GT(Grid->TopRow(), 1) << "the drag did not move the rows";
  ASSERT_GT(Grid->LeftCol(), 1) << "the drag did not move the columns";

  PressKey(VK_END, {ssCtrl});
  const Integer top = Grid->TopRow();
  const Integer left = Grid->LeftCol();
  for (QScrollBar* bar : {vert, horz}) {
    SCOPED_TRACE(bar == vert ? "vertical thumb" : "horizontal thumb");
    SystemClick(bar, ScrollThumbCentre(bar));
    settle();
    EXPECT_EQ(Grid->TopRow(), top);
    EXPECT_EQ(Grid->LeftCol(), left);
  }
}

// A row-select grid with its bars: columns added beyond its width bring the
// horizontal bar, which stays and reaches the last column; fewer columns
// take it away again.
TEST_F(GridScrollingTest, ARowSelectGridKeepsTheBarThatItsColumnsNeed) {
  TearDown();
  MakeGrid(400, 200, ssBoth);
  Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goRowSelect});
  Grid->SetColCount(12);
  Application->ProcessMessages();
  EXPECT_TRUE(Grid->WindowHandle()->ScrollBarShown(SB_HORZ));
  QScrollBar* bar = SystemScrollBarOf(Grid->Handle(), Qt::Horizontal);
  ASSERT_TRUE(bar);
  Grid->ScrollByPixels(10000, 0);
  TGridDrawInfoXo info;
  Grid->CalcDrawInfo(info);
  EXPECT_EQ(info.Horz.CellsEnd, Grid->ClientWidth()) << "the last column is not reached";
  Grid->SetColCount(3);
  Application->ProcessMessages();
  EXPECT_FALSE(Grid->WindowHandle()->ScrollBarShown(SB_HORZ));
}
