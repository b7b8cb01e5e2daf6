/*
 * Plays mouse presses, moves and releases on the designer surface and checks the mode it enters,
 * the selection and the resulting object bounds. Hovering matters: a move without a button arms
 * the mode for what lies under the pointer, such as a handle or a band edge, and the press that
 * follows acts on it, so these tests call Move before Press. Mouse points are page coordinates
 * while a memo's bounds are relative to its parent, so with the band at 40 a memo with top 10
 * starts at 50 on the page. The container tests add a view that can take the mouse for itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "report/engine/ktxLineView.h"
#include "tests/report/designer/WorkspaceSupport.h"

namespace {

constexpr Extended kFiveMm = 5 * kt01cm;

// Two memos of 100 by 20 lie side by side in one band: on the page Income covers (10, 50) to (110,
// 70) and Expense (150, 50) to (250, 70). Grid alignment is off so that drags come out to the
// exact unit.
class SurfaceMouseTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    Workspace->FreeBandsPlacement = true;
    Workspace->GridAlign = false;
    Band = AddBand<TktxMasterData>("MasterData1", 40, 300);
    Income = AddMemo(Band, "Income", "Доходы", 10, 10);
    Expense = AddMemo(Band, "Expense", "Расходы", 150, 10);
    Reload();
  }
  TktxMasterData* Band = nullptr;
  TktxMemoView *Income = nullptr, *Expense = nullptr;
};

TEST_F(SurfaceMouseTest, ClickSelectsTheTopmostObjectAndShiftToggles) {
  // Over covers (50, 60) to (150, 80) on the page, so (60, 65) lies in both it and Income, while
  // (160, 55) hits Expense alone.
  auto* over = AddMemo(Band, "Over", "Поверх", 50, 20);
  Reload();
  Press(60, 65);
  Release(60, 65);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{over});

  Press(160, 55, MK_SHIFT);
  Release(160, 55, MK_SHIFT);
  EXPECT_EQ(Selection(), (std::vector<TktxComponent*>{over, Expense}));
  Press(160, 55, MK_SHIFT);
  Release(160, 55, MK_SHIFT);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{over});
}

TEST_F(SurfaceMouseTest, DraggingASelectedObjectMovesTheWholeSelection) {
  Select({Income, Expense});
  // Moves by 30 and 20, which both memos follow, and OnModify is still raised once for the whole
  // drag.
  Drag(20, 60, 50, 80);
  EXPECT_EQ(Selection(), (std::vector<TktxComponent*>{Income, Expense}));
  EXPECT_DOUBLE_EQ(double(Income->Left()), 40);
  EXPECT_DOUBLE_EQ(double(Expense->Left()), 180);
  EXPECT_DOUBLE_EQ(double(Expense->Top()), 30);
  EXPECT_EQ(ModifyCount, 1);
}

TEST_F(SurfaceMouseTest, CtrlPressOnAnObjectStartsARubberBand) {
  Press(20, 60, MK_CONTROL);
  EXPECT_EQ(Workspace->Mode, dmRubberBand);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Page});
  // The band touches Income's right edge only.
  Move(110, 90, MK_LBUTTON);
  Release(110, 90);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Income});
}

TEST_F(SurfaceMouseTest, RubberBandPassesBesideADiagonalLine) {
  auto* line = new TktxLineView(&Report);
  line->SetParent(Band);
  line->Diagonal = true;
  line->SetBounds(300, 100, 100, 100);  // from (300, 140) to (400, 240) on the page
  Reload();
  // Inside the bounding box, above the stroke (Ctrl: not the band below).
  Press(380, 150, MK_CONTROL);
  // The stroke runs along y = x - 160, so at x = 380 it is at 220, well below this band that ends
  // at 160.
  Move(395, 160, MK_LBUTTON);
  Release(395, 160);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Page});
  // Across the stroke.
  Press(340, 170, MK_CONTROL);
  // The stroke passes through (350, 190), on the edge of this band, so the line is caught.
  Move(360, 190, MK_LBUTTON);
  Release(360, 190);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{line});
}

TEST_F(SurfaceMouseTest, GridSnapWaitsForAWholeStepAndAltInvertsIt) {
  Workspace->GridAlign = true;
  Workspace->GridX = Workspace->GridY = kFiveMm;
  Select({Income});
  Move(40, 55);
  Press(40, 55);
  // Ten units are less than one grid step, so nothing moves yet. At 20 units one whole step is
  // applied, not the pointer's full distance.
  Move(50, 55, MK_LBUTTON);
  EXPECT_DOUBLE_EQ(double(Income->Left()), 10);
  Move(60, 55, MK_LBUTTON);
  Release(60, 55);
  EXPECT_DOUBLE_EQ(double(Income->Left()), double(Round8(10 + kFiveMm)));

  // The memo now stands one step to the right, and (40, 55) is still inside it, so the second drag
  // is measured from here. With alignment on, Alt turns it off and the 3 units count as they are.
  const Extended before = Income->Left();
  // Alt over a memo arms the in-place editor, so it is held only while
  // dragging.
  Move(40, 55);
  Press(40, 55);
  Move(43, 55, MK_LBUTTON, true);
  Release(43, 55);
  EXPECT_DOUBLE_EQ(double(Income->Left()), double(Round8(before + 3)));
}

TEST_F(SurfaceMouseTest, SideHandleDraggedAcrossTheOppositeSideMirrors) {
  Select({Income});
  Move(10, 60);  // left middle handle of Income (10, 10 + 40 .. 100 wide)
  EXPECT_EQ(Workspace->Mode, dmSize);
  EXPECT_EQ(Workspace->ResizeHandle, 6);
  Press(10, 60);
  // The left side is pulled from 10 past the right side at 110. The old right side becomes the
  // left one, giving 110 and a width of 160 - 110 = 50, and the handle changes from 6 to 5, its
  // opposite.
  Move(160, 60, MK_LBUTTON);
  EXPECT_EQ(Workspace->ResizeHandle, 5);
  Release(160, 60);
  EXPECT_DOUBLE_EQ(double(Income->Left()), 110);
  EXPECT_DOUBLE_EQ(double(Income->Width()), 50);
}

TEST_F(SurfaceMouseTest, InheritedMemoStaysInsideItsBand) {
  Income->FromAncestor = true;
  Select({Income});
  // 40 up, past the band's top: the memo follows the pointer while it stays
  // inside the band, and stops there.
  Drag(50, 60, 50, 20);
  // Following the pointer all the way would give 10 - 40 = -30. The exact stopping point is not
  // fixed, only its range, so it is kept for the next check.
  const Extended top = Income->Top();
  EXPECT_GE(double(top), 0.0);
  EXPECT_LT(double(top), 10.0);
  // The second drag starts from where the memo stopped and adds its full 20, so the part refused
  // before is not carried over.
  Drag(50, 60, 50, 80);
  EXPECT_DOUBLE_EQ(double(Income->Top()), double(top + 20));
}

TEST_F(SurfaceMouseTest, PaletteInsertionSizes) {
  // X1, Y1 is the press and X2, Y2 the release; the rest is the rectangle expected in page
  // coordinates. In the third case a height of 0 is kept, because the drag is long enough in one
  // direction not to count as a click.
  struct Case {
    Integer X1, Y1, X2, Y2;
    Extended Left, Top, Width, Height;
  } cases[] = {
      {200, 200, 200, 200, 200, 200, 120, 30},  // a click: the default size
      {200, 200, 203, 202, 200, 200, 120, 30},  // a tiny drag: the default size too
      {200, 200, 250, 200, 200, 200, 50, 0},    // a purely horizontal drag
      {250, 230, 200, 200, 200, 200, 50, 30},   // dragged up and left: normalised
  };
  for (const Case& c : cases) {
    TktxInsertion inserted;
    // The insertion is copied inside the handler, at the moment the surface reports it.
    Workspace->OnInsert = [&](TObject*) { inserted = Workspace->Insertion; };
    Workspace->SetInsertion(TktxMemoView::StaticClass(), 120, 30, 0);
    Move(c.X1, c.Y1);
    Press(c.X1, c.Y1);
    Move(c.X2, c.Y2, MK_LBUTTON);
    Release(c.X2, c.Y2);
    EXPECT_DOUBLE_EQ(double(inserted.Left), double(c.Left)) << c.X2;
    EXPECT_DOUBLE_EQ(double(inserted.Top), double(c.Top)) << c.X2;
    EXPECT_DOUBLE_EQ(double(inserted.Width), double(c.Width)) << c.X2;
    EXPECT_DOUBLE_EQ(double(inserted.Height), double(c.Height)) << c.X2;
  }
}

TEST_F(SurfaceMouseTest, StraightLineDrawnLeftwardsStartsAtItsEnd) {
  TktxInsertion inserted;
  Workspace->OnInsert = [&](TObject*) { inserted = Workspace->Insertion; };
  Workspace->SetInsertion(TktxLineView::StaticClass(), 0, 0, 0);
  Move(300, 200);
  Press(300, 200);
  // The pointer ends 80 to the left and 5 lower. Left is the smaller x, 220, although the drawing
  // began at 300.
  Move(220, 205, MK_LBUTTON);
  Release(220, 205);
  EXPECT_DOUBLE_EQ(double(inserted.Left), 220);
  EXPECT_DOUBLE_EQ(double(inserted.Width), 80);
  // Lines are drawn one after another: the surface stays in line mode.
  EXPECT_EQ(Workspace->Mode, dmDrawLine);
}

TEST_F(SurfaceMouseTest, GroupScaledByItsCornerObject) {
  Select({Income, Expense});  // group from 10 to 250 wide: 240
  Move(250, 70);              // bottom-right corner of Expense
  EXPECT_EQ(Workspace->Mode, dmScaleGroup);
  TExtRect shown;
  Workspace->OnNotifyPosition = [&](const TExtRect& r) { shown = r; };
  Press(250, 70);
  // The corner goes from 250 to 370, so the width grows from 240 to 360, a factor of 1.5. The
  // group's left side stays at 10, and Expense lands at 10 + 140 * 1.5 = 220. The pointer's height
  // does not change, so neither do the tops.
  Move(370, 70, MK_LBUTTON);
  EXPECT_DOUBLE_EQ(double(shown.Left), 360);   // the group's new width
  EXPECT_DOUBLE_EQ(double(shown.Right), 1.5);  // its horizontal factor
  Release(370, 70);
  EXPECT_DOUBLE_EQ(double(Income->Left()), 10);
  EXPECT_DOUBLE_EQ(double(Income->Width()), 150);
  EXPECT_DOUBLE_EQ(double(Expense->Left()), 220);
  EXPECT_DOUBLE_EQ(double(Expense->Width()), 150);
  EXPECT_DOUBLE_EQ(double(Expense->Top()), 10);
}

TEST_F(SurfaceMouseTest, BandEdgeDragGrowsTheBandAndItsObjectsFollowOnRelease) {
  // The band starts at 40 and is 300 high, so its lower edge is at 340. Dragging it to 400 makes
  // it 360 high.
  Move(300, 340);  // the band's bottom edge
  EXPECT_EQ(Workspace->Mode, dmBandEdge);
  EXPECT_EQ(Workspace->Cursor(), crVSplit);
  Press(300, 340);
  Move(300, 400, MK_LBUTTON);
  Release(300, 400);
  EXPECT_DOUBLE_EQ(double(Band->Height()), 360);
  auto* below = AddMemo(Page, "Below", "Ниже", 10, 380);
  Reload();
  // Below is a child of the page at 380, which now falls within the band's 40 to 400. It becomes
  // the band's child, and its top turns into 380 - 40 = 340 so that it stays in place on the page.
  Workspace->AdjustBands(true);
  EXPECT_EQ(below->Parent(), Band);
  EXPECT_DOUBLE_EQ(double(below->Top()), 340);
}

TEST_F(SurfaceMouseTest, HoveringWithOnlyThePageSelectedReportsThePointer) {
  std::vector<TExtRect> shown;
  Workspace->OnNotifyPosition = [&](const TExtRect& r) { shown.push_back(r); };
  // Both points lie below the band, which ends at 340, so the pointer is over bare page.
  Move(400, 500);
  Move(401, 502);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_DOUBLE_EQ(double(shown[1].Left), 401);
  EXPECT_DOUBLE_EQ(double(shown[1].Top), 502);

  Select({Income});
  Move(402, 503);
  EXPECT_EQ(shown.size(), 2u);  // the selection stays on show
}

TEST_F(SurfaceMouseTest, AltClickOpensTheMemoInPlace) {
  // Hovering with Alt arms the in-place editor; the click then selects the memo and opens it with
  // the memo's text.
  Move(40, 60, 0, true);
  EXPECT_EQ(Workspace->Mode, dmAltEdit);
  EXPECT_EQ(Workspace->Cursor(), crIBeam);
  Press(40, 60, 0, true);
  Release(40, 60);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Income});
  EXPECT_TRUE(Workspace->InplaceMemo()->Visible());
  EXPECT_EQ(Workspace->InplaceMemo()->Text(), "Доходы"_a);
}

TEST_F(SurfaceMouseTest, HandleArmedBeforeTheSelectionWentAwayResizesNothing) {
  Select({Income});
  Move(110, 60);  // Income's right-middle handle
  ASSERT_EQ(Workspace->Mode, dmSize);
  // The delete happens between hovering and pressing, so the resize mode was armed for an object
  // that no longer exists. The press and the drag must not reach for it or pick Expense instead.
  Key(VK_DELETE);
  Press(110, 60);
  Move(150, 60, MK_LBUTTON);
  Release(150, 60);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Page});
  EXPECT_DOUBLE_EQ(double(Expense->Width()), 100);
}

TEST_F(SurfaceMouseTest, DeletingTheMemoBeingEditedClosesTheEditor) {
  Select({Income});
  Workspace->InplaceMemo()->Edit(Income);
  Workspace->DeleteObjects();
  EXPECT_FALSE(Workspace->InplaceMemo()->Visible());
  // The editor must also drop its pointer to the deleted memo, not just hide.
  EXPECT_EQ(Workspace->InplaceMemo()->EditedMemo(), nullptr);
}

// A view holding other objects that may take the mouse itself.
class TTestContainer : public TktxShapeView {
 public:
  explicit TTestContainer(TComponent* owner) : TktxShapeView(owner) {
    ObjectStyle.Include(osContainer);
  }
  // Logs the call and lets the test decide the answer: true makes the surface enter dmContainer
  // and pass on the moves and the release that follow, false leaves the press to normal selection.
  bool MouseDownInContainer(TComponent*, Integer x, Integer y) override {
    Calls.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    return TakesMouse;
  }
  void MouseMoveInContainer(TComponent*, Integer x, Integer y) override {
    Calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUpInContainer(TComponent*, Integer x, Integer y) override {
    Calls.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  bool TakesMouse = false;
  std::vector<std::string> Calls;
};

// Adds the container with one child to the two memos. Inner covers (320, 160) to (420, 180) on the
// page.
class ContainerMouseTest : public SurfaceMouseTest {
 protected:
  void SetUp() override {
    SurfaceMouseTest::SetUp();
    Box = new TTestContainer(&Report);
    Box->SetParent(Band);
    Box->SetBounds(300, 100, 200, 100);  // (300, 140) to (500, 240) on the page
    Inner = AddMemo(Box, "Inner", "Внутри", 20, 20);
    Reload();
  }
  TTestContainer* Box = nullptr;
  TktxMemoView* Inner = nullptr;
};

TEST_F(ContainerMouseTest, PressPicksTheChildUnlessTheContainerTakesTheMouse) {
  Press(330, 170);
  Release(330, 170);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Inner});
  // This point is inside the container but beside Inner, so the container itself is selected.
  Press(480, 230);
  Release(480, 230);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Box});

  Box->TakesMouse = true;
  // The container was also asked about the two earlier presses, so the log is emptied before the
  // sequence that is compared.
  Box->Calls.clear();
  Press(330, 170);
  EXPECT_EQ(Workspace->Mode, dmContainer);
  Move(340, 175, MK_LBUTTON);
  Release(340, 175);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Box});
  // The container gets page coordinates, not ones relative to its own corner at (300, 140).
  EXPECT_EQ(Box->Calls, (std::vector<std::string>{"down 330,170", "move 340,175", "up 340,175"}));
  EXPECT_DOUBLE_EQ(double(Box->Left()), 300);  // the container moved nothing itself
}

TEST_F(ContainerMouseTest, RubberBandSelectsTheChildrenNotTheContainer) {
  Press(250, 130, MK_CONTROL);
  // The band encloses the container and Inner completely, yet just the child is selected.
  Move(520, 260, MK_LBUTTON);
  Release(520, 260);
  // Once, though listed twice: a doubled entry would move twice.
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Inner});
}

TEST_F(ContainerMouseTest, HoveringIsPassedToTheContainer) {
  Move(450, 200);
  EXPECT_EQ(Box->Calls, std::vector<std::string>{"move 450,200"});
}

}  // namespace
