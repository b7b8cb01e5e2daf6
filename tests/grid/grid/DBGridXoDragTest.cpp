#include "DBGridTestSupport.h"
#include "grid/editors/BMListXo.h"
#include "grid/grid/DBGridXoSelection.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

struct GridDragTest : DBGridFixture {
  struct Call {
    Integer toRecNo;
    Integer count;
    bool checkOnly;
  };
  std::vector<Call> Calls;
  Integer RefusedRecNo = -1;
  void SetUp() override {
    DBGridFixture::SetUp();
    ResetKeyboardState();
    Grid->SetOptionsXo(Grid->OptionsXo().Include(dghRecordMoving));
    Grid->OnMoveRecords = [this](TObject*, TBMListXo* list, Integer toRecNo, Integer,
                                 bool checkOnly) {
      Calls.push_back({toRecNo, list->Count(), checkOnly});
      return toRecNo != RefusedRecNo;
    };
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ResetKeyboardState();
    DBGridFixture::TearDown();
  }
  TPoint Indicator(Integer screenRecNo) const {
    const TRect r = Grid->CellRect(0, Grid->GetTopDataOffset() + screenRecNo - 1);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // Mouse input as the window system delivers it, at a client point.
  void Send(UINT msg, TPoint p, WPARAM keys = 0) {
    const QEvent::Type type = msg == WM_LBUTTONDOWN ? QEvent::MouseButtonPress
                              : msg == WM_LBUTTONUP ? QEvent::MouseButtonRelease
                                                    : QEvent::MouseMove;
    HWND handle = Grid->Handle();
    const QPoint at = handle->ClientRectInWidget().topLeft() + QPoint(p.X, p.Y);
    if (type == QEvent::MouseButtonPress)
      SystemMouse(handle, QEvent::MouseMove, at);
    SystemMouse(handle, type, at, Qt::LeftButton,
                keys & MK_CONTROL ? Qt::ControlModifier : Qt::NoModifier);
    Application->ProcessMessages();
    if (type == QEvent::MouseButtonRelease)
      QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  }
  // The pointer moved with the button held through the points between.
  void MoveThrough(TPoint from, TPoint to) {
    for (Integer i = 1; i <= 12; ++i)
      Send(WM_MOUSEMOVE, {from.X + (to.X - from.X) * i / 12, from.Y + (to.Y - from.Y) * i / 12},
           MK_LBUTTON);
  }
};

TEST_F(GridDragTest, ARecordDraggedInTheIndicatorMovesOnTheDrop) {
  Send(WM_LBUTTONDOWN, Indicator(2), MK_LBUTTON);
  ASSERT_EQ(Grid->MouseState(), dgsRecordDraggingXo);
  EXPECT_TRUE(GridMoveLine()->IsShown());
  MoveThrough(Indicator(2), Indicator(5));
  EXPECT_EQ(Grid->DragTargetRow(), Grid->GetTopDataOffset() + 4);
  Send(WM_LBUTTONUP, Indicator(5));
  // Places passed on the way are only checked (how many depends on the
  // move timer's ticks); the drop moves the record.
  ASSERT_GE(Calls.size(), 2u);
  for (std::size_t i = 0; i + 1 < Calls.size(); ++i)
    EXPECT_TRUE(Calls[i].checkOnly) << i;
  EXPECT_FALSE(Calls.back().checkOnly);
  EXPECT_EQ(Calls.back().toRecNo, 5);
  EXPECT_EQ(Calls.back().count, 1);
  EXPECT_EQ(Grid->MouseState(), dgsNormalXo);
  EXPECT_FALSE(GridMoveLine()->IsShown());
  EXPECT_FALSE(Grid->MouseCapture());
  // A drop where it came from moves nothing.
  Calls.clear();
  Send(WM_LBUTTONDOWN, Indicator(3), MK_LBUTTON);
  Send(WM_LBUTTONUP, Indicator(3));
  EXPECT_TRUE(Calls.empty());
}

TEST_F(GridDragTest, ARefusedPlaceKeepsTheLastTargetAndEscCancels) {
  RefusedRecNo = 6;
  Send(WM_LBUTTONDOWN, Indicator(2), MK_LBUTTON);
  MoveThrough(Indicator(2), Indicator(4));
  MoveThrough(Indicator(4), Indicator(6));
  // The refused sixth record never becomes the target: it stays on the last
  // place accepted on the way.
  EXPECT_GE(Grid->DragTargetRow(), Grid->GetTopDataOffset() + 3);
  EXPECT_LE(Grid->DragTargetRow(), Grid->GetTopDataOffset() + 4);
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Grid->MouseState(), dgsNormalXo);
  // The release after Esc drops nothing.
  Send(WM_LBUTTONUP, Indicator(4));
  for (const Call& call : Calls)
    EXPECT_TRUE(call.checkOnly);
}

TEST_F(GridDragTest, WithMultiSelectOnlySelectedRowsDrag) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Send(WM_LBUTTONDOWN, Indicator(3), MK_LBUTTON);
  EXPECT_NE(Grid->MouseState(), dgsRecordDraggingXo);
  Send(WM_LBUTTONUP, Indicator(3));
  Send(WM_LBUTTONDOWN, Indicator(4), MK_LBUTTON | MK_CONTROL);
  Send(WM_LBUTTONUP, Indicator(4));
  ASSERT_EQ(Grid->SelectedRows()->Count(), 2);
  // Holding the pointer below the rows scrolls one record per tick.
  Send(WM_LBUTTONDOWN, Indicator(3), MK_LBUTTON);
  ASSERT_EQ(Grid->MouseState(), dgsRecordDraggingXo);
  const TRect last = Grid->CellRect(0, Grid->RowCount() - 1);
  const TPoint below{5, last.Bottom + 20};
  MoveThrough(Indicator(3), below);
  const Integer recNo = Data->RecNo();
  SendMessage(Grid->Handle(), WM_TIMER, 1, 0);
  EXPECT_EQ(Data->RecNo(), recNo + 1);
  Send(WM_LBUTTONUP, below);
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ(Calls.back().count, 2);
  EXPECT_FALSE(Calls.back().checkOnly);
}

}  // namespace
