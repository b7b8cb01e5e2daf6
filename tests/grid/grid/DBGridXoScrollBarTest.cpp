#include "DBGridTestSupport.h"

#include "platform/ui/ScrollBars.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/ui/WindowSystemInput.h"

namespace {

struct DBGridScrollBarTest : DBGridFixture {
  TScrollInfo VertInfo() {
    TScrollInfo info;
    info.fMask = SIF_ALL;
    GetScrollInfo(Grid->WindowHandle(), SB_VERT, info);
    return info;
  }
  void VScroll(Word code, Word pos = 0) { Grid->Perform(WM_VSCROLL, MakeWParam(code, pos), 0); }
  void Wheel(Integer notches) {
    SystemClientWheel(Grid->Handle(), 10, Grid->ClientHeight() / 2, -notches);
    Application->ProcessMessages();
  }
  // A filter that keeps every record: the dataset can no longer number
  // its records.
  void MakeUnsequenced() {
    Data->SetOnFilterRecord([](TDataSet*, bool& accept) { accept = true; });
    Data->SetFiltered(true);
    Data->First();
  }
};

TEST_F(DBGridScrollBarTest, SequencedDatasetGivesRecordPositions) {
  const Integer page = Grid->GetVisibleDataRowCount();
  ASSERT_GT(page, 3);
  TScrollInfo info = VertInfo();
  EXPECT_EQ(info.nMin, 1);
  EXPECT_EQ(info.nMax, 30 + page - 1);
  EXPECT_EQ(Integer(info.nPage), page);
  EXPECT_EQ(info.nPos, 1);
  EXPECT_TRUE(Grid->VertScrollBar()->IsScrollBarShowing());

  // Line down on the last buffered row fetches the record after the buffer.
  const Integer buffered = Grid->DataLink()->RecordCount();
  Data->MoveBy(buffered - 1);
  const Integer before = Data->RecNo();
  VScroll(SB_LINEDOWN);
  EXPECT_EQ(Data->RecNo(), before + 1);
  EXPECT_EQ(VertInfo().nPos, before + 1);

  // A thumb drag moves by the track position less the record number; the
  // thumb-position notice that ends the drag does nothing more.
  Grid->WindowHandle()->ScrollInfo(SB_VERT).nTrackPos = 20;
  VScroll(SB_THUMBTRACK, 20);
  EXPECT_EQ(Data->RecNo(), 20);
  Grid->WindowHandle()->ScrollInfo(SB_VERT).nTrackPos = 25;
  VScroll(SB_THUMBPOSITION, 25);
  EXPECT_EQ(Data->RecNo(), 20);
  VScroll(SB_THUMBPOSITION, 25);
  EXPECT_EQ(Data->RecNo(), 25);

  VScroll(SB_BOTTOM);
  EXPECT_TRUE(Data->Eof());
  VScroll(SB_PAGEUP);
  EXPECT_EQ(Data->RecNo(), 30 - page);
  VScroll(SB_TOP);
  EXPECT_EQ(Data->RecNo(), 1);

  // The wheel moves one record per notch.
  Wheel(1);
  EXPECT_EQ(Data->RecNo(), 2);
  Wheel(-1);
  EXPECT_EQ(Data->RecNo(), 1);
}

TEST_F(DBGridScrollBarTest, UnsequencedDatasetGetsTheFivePositionBar) {
  MakeUnsequenced();
  TScrollInfo info = VertInfo();
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 4);
  EXPECT_EQ(info.nPos, 0);
  const Integer page = Grid->GetVisibleDataRowCount();
  struct Step {
    Word Pos;
    const char* Expect;  // "first", "last", or the records moved
    Integer Moved;
  };
  const Step steps[] = {
      {4, "last", 0}, {1, "moved", -page}, {2, "moved", 0}, {3, "moved", page}, {0, "first", 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Pos);
    Data->Last();
    Data->MoveBy(-15);
    const Integer before = Data->RecNo();
    VScroll(SB_THUMBPOSITION, step.Pos);
    if (std::string(step.Expect) == "last")
      EXPECT_TRUE(Data->Eof());
    else if (std::string(step.Expect) == "first")
      EXPECT_TRUE(Data->Bof());
    else
      EXPECT_EQ(Data->RecNo(), before + step.Moved);
  }
  Data->MoveBy(3);
  EXPECT_EQ(VertInfo().nPos, 2);
  Data->Last();
  EXPECT_EQ(VertInfo().nPos, 4);
}

TEST_F(DBGridScrollBarTest, AlwaysShownBarStaysWithNothingToScroll) {
  while (!Data->IsEmpty())
    Data->Delete();
  TScrollInfo info = VertInfo();
  EXPECT_EQ(info.nMin, 1);
  EXPECT_EQ(Integer(info.nPage), Grid->GetVisibleDataRowCount());
  EXPECT_LE(info.nMax, info.nMin + Integer(info.nPage));
  EXPECT_FALSE(Grid->VertScrollBar()->IsScrollBarShowing());

  Grid->VertScrollBar()->SetVisibleMode(sbAlwaysShowXo);
  EXPECT_TRUE(Grid->VertScrollBar()->IsScrollBarShowing());
  EXPECT_TRUE(Grid->VertScrollBar()->IsScrollNeeded());
  Grid->VertScrollBar()->SetVisibleMode(sbAutoShowXo);
  EXPECT_FALSE(Grid->VertScrollBar()->IsScrollBarShowing());
  Grid->VertScrollBar()->SetVisible(false);
  EXPECT_EQ(Grid->VertScrollBar()->VisibleMode(), sbNeverShowXo);
  EXPECT_FALSE(Grid->VertScrollBar()->IsScrollNeeded());
}

TEST_F(DBGridScrollBarTest, ResizeUnderALayoutLockWaitsForItsEnd) {
  const Integer buffer = Grid->DataLink()->BufferCount();
  Grid->BeginLayout();
  Grid->SetBounds(0, 0, 400, 120);
  EXPECT_TRUE(Grid->DeferredResizePending());
  EXPECT_EQ(Grid->DataLink()->BufferCount(), buffer);
  Grid->EndLayout();
  EXPECT_FALSE(Grid->DeferredResizePending());
  EXPECT_LT(Grid->DataLink()->BufferCount(), buffer);
}

TEST_F(DBGridScrollBarTest, ExternalBarServesOneGrid) {
  auto* bar = new TScrollBar(Form);
  bar->SetName("ExtBar");
  bar->SetParent(Form);
  bar->SetKind(sbVertical);
  bar->SetBounds(410, 0, 17, 260);
  Grid->VertScrollBar()->SetExtScrollBar(bar);
  // The window's own bar steps back; the external one takes the range.
  EXPECT_FALSE(Grid->WindowHandle()->ScrollBarShown(SB_VERT));
  EXPECT_EQ(bar->Min(), 1);
  EXPECT_EQ(bar->Max(), 30 + Grid->GetVisibleDataRowCount() - 1);
  EXPECT_EQ(bar->Position(), 1);

  // Its notices reach the grid.
  bar->Perform(CN_VSCROLL, MakeWParam(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(Data->RecNo(), Grid->DataLink()->RecordCount() + 1);

  auto* other = new TTestDBGrid(Form);
  other->SetParent(Form);
  try {
    other->VertScrollBar()->SetExtScrollBar(bar);
    FAIL() << "a bar attached to two grids";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Possible "_a + bar->Name() + " already attached to the other control.");
  }
  EXPECT_EQ(other->VertScrollBar()->ExtScrollBar(), nullptr);

  // A destroyed bar is dropped; the grid's own bar comes back.
  delete bar;
  EXPECT_EQ(Grid->VertScrollBar()->ExtScrollBar(), nullptr);
  Grid->UpdateVertScrollBar();
  EXPECT_TRUE(Grid->WindowHandle()->ScrollBarShown(SB_VERT));
}

// The user drags the thumb of an external bar: the records follow it as
// they follow the grid's own thumb.
TEST_F(DBGridScrollBarTest, DraggingAnExternalBarsThumbMovesTheRecords) {
  auto* bar = new TScrollBar(Form);
  bar->SetParent(Form);
  bar->SetKind(sbVertical);
  bar->SetBounds(410, 0, 17, 260);
  Grid->VertScrollBar()->SetExtScrollBar(bar);
  Grid->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(bar->Position(), 1);
  // The thumb stands right below the top arrow (as long as the bar is wide).
  SystemDrag(bar->Handle(), QPoint(8, 17 + 3), QPoint(8, bar->Height() + 20),
             [] { Application->ProcessMessages(); });
  EXPECT_EQ(Data->RecNo(), 30) << "the thumb at the bottom did not reach the last record";
  EXPECT_EQ(bar->Position(), Data->RecNo());
}

// The same with an external horizontal bar: its thumb dragged to the right
// end brings the last column into view, whole.
TEST_F(DBGridScrollBarTest, DraggingAnExternalHorizontalThumbReachesTheLastColumn) {
  for (Integer i = 0; i < Grid->Columns()->Count(); ++i)
    (*Grid->Columns())[i]->SetWidth(300);
  auto* bar = new TScrollBar(Form);
  bar->SetParent(Form);
  bar->SetKind(sbHorizontal);
  bar->SetBounds(0, 265, 400, 17);
  Grid->HorzScrollBar()->SetExtScrollBar(bar);
  Grid->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(bar->Position(), 0);
  SystemDrag(bar->Handle(), QPoint(17 + 3, 8), QPoint(bar->Width() + 20, 8),
             [] { Application->ProcessMessages(); });
  const TRect last = Grid->CellRect(Grid->ColCount() - 1, 0);
  EXPECT_GT(last.Width(), 0) << "the last column is not in view";
  EXPECT_LE(last.Right, Grid->ClientWidth()) << "the last column is cut";
  EXPECT_EQ(bar->Position(), bar->Max() - std::max(bar->PageSize(), 1) + 1)
      << "the thumb at the bar's end";
}

}  // namespace
