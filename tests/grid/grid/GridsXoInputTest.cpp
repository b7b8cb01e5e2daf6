/*
 * Drives a grid with key presses and mouse messages and checks what they change: the current cell,
 * the selection, the grid state, the hot cell and the events raised. The fixture gives each test a
 * fresh grid and turns cells into client points, so the tests think in cells while the messages
 * carry pixels. Drawn cell states are checked by rendering and then looking up the recorded cell.
 * The long script keeps its state from step to step, so its order matters.
 */
#include "GridTestSupport.h"

namespace {

// 20 columns and 100 rows, a title row and column.
struct GridInputTest : GridFixture {
  void SetUp() override {
    MakeGrid(400, 200);
    Grid->SetColCount(20);
    Grid->SetRowCount(100);
  }
  // The point lies 5 pixels inside the cell's corner, measured where the grid is scrolled at that
  // moment. The cell has to be in view, and a point must be taken again after a scroll.
  TPoint CellPoint(Integer col, Integer row) const {
    const TRect r = Grid->CellRect(col, row);
    return TPoint{r.Left + 5, r.Top + 5};
  }
  void ClickCell(Integer col, Integer row, WPARAM keys = 0) {
    const TPoint p = CellPoint(col, row);
    Click(p.X, p.Y, keys);
  }
};

// One step of a script: Do runs on the state the step before left behind, and Current and
// Selection are what must hold after it. Do takes the fixture so that cell points are worked out
// when the step runs, not when the table is built.
struct ScriptStep {
  const char* What;
  std::function<void(GridInputTest&)> Do;
  TGridCoord Current;
  TGridRect Selection;
};

// Shift+arrow moves the current cell and leaves the other corner of the range, while Shift+click
// and a drag keep the current cell and move that other corner. Hence Shift+click on (4, 2) leaves
// (5, 6) current. Seven rows of 25 pixels fit under the title, so after Ctrl+End rows 93 to 99
// show and PgUp goes from 99 to 93.
TEST_F(GridInputTest, KeyboardAndMouseScript) {
  Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goTabs});
  int clicks = 0;
  Grid->OnClick = [&](TObject*) { ++clicks; };
  const std::vector<ScriptStep> script = {
      {"start", [](GridInputTest&) {}, {1, 1}, {1, 1, 1, 1}},
      {"Shift+Down twice",
       [](GridInputTest&) {
         PressKey(VK_DOWN, {ssShift});
         PressKey(VK_DOWN, {ssShift});
       },
       {1, 3},
       {1, 1, 1, 3}},
      {"Shift+Right", [](GridInputTest&) { PressKey(VK_RIGHT, {ssShift}); }, {2, 3}, {1, 1, 2, 3}},
      {"Right", [](GridInputTest&) { PressKey(VK_RIGHT); }, {3, 3}, {3, 3, 3, 3}},
      {"click", [](GridInputTest& t) { t.ClickCell(5, 6); }, {5, 6}, {5, 6, 5, 6}},
      {"Shift+click", [](GridInputTest& t) { t.ClickCell(4, 2, MK_SHIFT); }, {5, 6}, {4, 2, 5, 6}},
      {"Tab", [](GridInputTest&) { PressKey(VK_TAB); }, {6, 6}, {6, 6, 6, 6}},
      {"drag",
       [](GridInputTest& t) {
         const TPoint from = t.CellPoint(2, 2);
         const TPoint to = t.CellPoint(4, 4);
         t.Drag(from.X, from.Y, to.X, to.Y);
       },
       {2, 2},
       {2, 2, 4, 4}},
      {"Ctrl+End", [](GridInputTest&) { PressKey(VK_END, {ssCtrl}); }, {19, 99}, {19, 99, 19, 99}},
      {"Tab wraps to the start", [](GridInputTest&) { PressKey(VK_TAB); }, {1, 1}, {1, 1, 1, 1}},
      {"Shift+Tab wraps to the end",
       [](GridInputTest&) { PressKey(VK_TAB, {ssShift}); },
       {19, 99},
       {19, 99, 19, 99}},
      {"PgUp", [](GridInputTest&) { PressKey(VK_PRIOR); }, {19, 93}, {19, 93, 19, 93}},
      {"Home", [](GridInputTest&) { PressKey(VK_HOME); }, {1, 93}, {1, 93, 1, 93}},
  };
  int clicksBefore = 0;
  for (const ScriptStep& step : script) {
    SCOPED_TRACE(step.What);
    clicksBefore = clicks;
    step.Do(*this);
    EXPECT_EQ((TGridCoord{Grid->Col(), Grid->Row()}), step.Current);
    EXPECT_EQ(Grid->Selection(), step.Selection);
    EXPECT_EQ(Grid->GridState(), gsNormal);
    // A press, the moves and the release together make one click. Only this step has its count
    // checked.
    if (std::string(step.What) == "drag") {
      EXPECT_EQ(clicks - clicksBefore, 1);
    }
  }
}

TEST_F(GridInputTest, RowSelectSelectsWholeRows) {
  Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goRowSelect});
  // The click lands in column 4, but with row select the current cell goes to the first scrollable
  // column and the selection runs to the last one, 19.
  ClickCell(4, 3);
  EXPECT_EQ(Grid->Col(), 1);
  EXPECT_EQ(Grid->Row(), 3);
  EXPECT_EQ(Grid->Selection(), (TGridRect{1, 3, 19, 3}));
  // Every cell of the row is current and focused; no cell frame.
  Render();
  Grid->Invalidate();
  Render();
  const auto* cell = Grid->FindDrawn(3, 3);
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->State.Contains(gdCurrent));
  EXPECT_TRUE(cell->State.Contains(gdFocused));
  EXPECT_TRUE(cell->State.Contains(gdSelected));
}

TEST_F(GridInputTest, CellClicksNeedPressAndReleaseOnTheSameCell) {
  std::vector<std::pair<TGridCoord, TMouseButton>> clicks;
  TPoint inCell;
  Grid->OnCellMouseClick = [&](TCustomGridXo*, TGridCoord cell, TMouseButton button, TShiftState,
                               Integer x, Integer y) {
    clicks.push_back({cell, button});
    inCell = TPoint{x, y};
  };
  const TPoint a = CellPoint(2, 2);
  const TPoint b = CellPoint(3, 4);
  // Pressed in one cell and released in another: no click for either.
  Mouse(WM_RBUTTONDOWN, a.X, a.Y, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, b.X, b.Y);
  EXPECT_TRUE(clicks.empty());
  Mouse(WM_RBUTTONDOWN, b.X + 3, b.Y + 1, MK_RBUTTON);
  Mouse(WM_RBUTTONUP, b.X + 3, b.Y + 1);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].first, (TGridCoord{3, 4}));
  EXPECT_EQ(clicks[0].second, mbRight);
  // CellPoint is 5 pixels in and the press adds 3 and 1, so the handler gets (8, 6), counted from
  // the cell's corner.
  EXPECT_EQ(inCell, (TPoint{8, 6}));
  EXPECT_EQ(Grid->MouseDownCell(), (TGridCoord{3, 4}));
}

TEST_F(GridInputTest, ARefusedDoubleClickIsAPlainPress) {
  int doubleClicks = 0;
  Grid->OnDblClick = [&](TObject*) { ++doubleClicks; };
  Grid->OnCanDblClick = [](TGridCoord cell) { return cell.X != 2; };
  const TPoint refused = CellPoint(2, 2);
  DoubleClick(refused.X, refused.Y);
  EXPECT_EQ(doubleClicks, 0);
  const TPoint allowed = CellPoint(3, 2);
  DoubleClick(allowed.X, allowed.Y);
  EXPECT_EQ(doubleClicks, 1);
}

TEST_F(GridInputTest, InvalidAndVetoedMovesChangeNothing) {
  try {
    Grid->MoveCurrentCell(-1, 0, true, true, true);
    ADD_FAILURE();
  } catch (const EInvalidGridOperationXo& e) {
    EXPECT_EQ(e.Message(), "Grid index out of range");
  }
  Grid->OnSelectCell = [](Integer col, Integer) { return col != 5; };
  Grid->SetCol(5);
  EXPECT_EQ(Grid->Col(), 1);
  // The veto covers the whole move: row 3 is not taken either, and the refused press leaves no
  // selecting state behind.
  ClickCell(5, 3);
  EXPECT_EQ(Grid->Row(), 1);
  EXPECT_EQ(Grid->GridState(), gsNormal);
}

TEST_F(GridInputTest, HotTrackingFollowsTheMouse) {
  Grid->HotTracking = true;
  const TPoint p = CellPoint(2, 3);
  Mouse(WM_MOUSEMOVE, p.X + 2, p.Y);
  EXPECT_EQ(Grid->HotTrackCell(), (TGridCoord{2, 3}));
  EXPECT_EQ(Grid->HotTrackInCellPos(), (TPoint{7, 5}));
  Render();
  Grid->Invalidate();
  Render();
  ASSERT_TRUE(Grid->FindDrawn(2, 3));
  EXPECT_TRUE(Grid->FindDrawn(2, 3)->State.Contains(gdHotTrack));
  EXPECT_FALSE(Grid->FindDrawn(2, 4)->State.Contains(gdHotTrack));
  // The mouse goes to another cell first, column 6 and row 7, so that its return to p would set
  // the hot cell if tracking were still on.
  Mouse(WM_MOUSEMOVE, 399, 199);
  Grid->HotTracking = false;
  Mouse(WM_MOUSEMOVE, p.X, p.Y);
  EXPECT_EQ(Grid->HotTrackCell(), (TGridCoord{-1, -1}));
}

TEST_F(GridInputTest, SelectingEndsOnCancelAndAutoScrollMovesTheAnchor) {
  const TPoint p = CellPoint(2, 6);
  Mouse(WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
  EXPECT_EQ(Grid->GridState(), gsSelecting);
  // The first call moves the anchor from (2, 6) to (3, 7), the second to (3, 8). Rows 1 to 7 fit,
  // so only row 8 makes the grid scroll, by one row.
  Grid->TimedScroll(TGridScrollDirectionXo{sdDown, sdRight});
  Grid->TimedScroll(TGridScrollDirectionXo{sdDown});
  EXPECT_EQ(Grid->Anchor(), (TGridCoord{3, 8}));
  EXPECT_EQ(Grid->TopRow(), 2);
  // Cancelling ends the selecting state but keeps the range reached so far.
  SendMessage(Grid->Handle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(Grid->GridState(), gsNormal);
  EXPECT_EQ(Grid->Selection(), (TGridRect{2, 6, 3, 8}));
  // The button let go afterwards changes nothing.
  Mouse(WM_LBUTTONUP, p.X, p.Y);
  EXPECT_EQ(Grid->Selection(), (TGridRect{2, 6, 3, 8}));
}

}  // namespace
