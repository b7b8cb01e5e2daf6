/*
 * Drives a designer workspace with simulated mouse input and direct calls, then checks its
 * selection, its object lists and its geometry. Each test starts from a master data band holding
 * three memos, so the expected numbers follow from the positions given in SetUp. Selection changes
 * go in through Select or a press and release pair, and come out through Selection(). The last
 * test covers lifetime instead: the workspace and its margins panel may be deleted in either
 * order.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Exceptions.h"
#include "report/engine/ktxLineView.h"
#include "tests/report/designer/WorkspaceSupport.h"

namespace {

class DesignSurfaceTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    Workspace->FreeBandsPlacement = true;
    // The band's top of 40 enters the expected positions: a memo at 10 inside it lies at 50 on the
    // page.
    Band = AddBand<TktxMasterData>("MasterData1", 40, 200);
    Income = AddMemo(Band, "Income", "Доходы", 10, 10);
    Expense = AddMemo(Band, "Expense", "Расходы", 150, 10);
    Total = AddMemo(Band, "Total", "Итого", 10, 60);
    Reload();
  }
  TktxMasterData* Band = nullptr;
  TktxMemoView *Income = nullptr, *Expense = nullptr, *Total = nullptr;
};

TEST_F(DesignSurfaceTest, OnlyThePageSelectedCountsAsNothingSelected) {
  EXPECT_EQ(Selected.Count(), 1);
  // The selection list is never empty here: it holds the page itself, which SelectedCount leaves
  // out.
  EXPECT_EQ(Workspace->SelectedCount(), 0);
  Select({Income});
  EXPECT_EQ(Workspace->SelectedCount(), 1);
}

TEST_F(DesignSurfaceTest, DeletionSkipsProtectedObjectsAndFallsBackToThePage) {
  Income->Restrictions.Include(rfDontDelete);
  Select({Income, Expense});
  Workspace->DeleteObjects();
  // The protected memo stays selected, while its unprotected neighbour leaves the object list and
  // the band.
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Income});
  EXPECT_EQ(Objects.IndexOf(Expense), -1);
  EXPECT_EQ(Band->Objects().size(), 2u);
  // The whole deletion counts as one modification.
  EXPECT_EQ(ModifyCount, 1);

  Select({Total});
  Workspace->DeleteObjects();
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Page});
}

TEST_F(DesignSurfaceTest, DeletingABandTakesItsObjectsOutOfTheLists) {
  Select({Band});
  Workspace->DeleteObjects();
  EXPECT_EQ(Objects.Count(), 2);  // the report and the page
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Page});
}

TEST_F(DesignSurfaceTest, InheritedObjectStopsTheDeletion) {
  Expense->FromAncestor = true;
  Select({Income, Expense, Total});
  try {
    Workspace->DeleteObjects();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Could not delete Expense, it was introduced in the ancestor report");
  }
  // Objects go in selection order and nothing is rolled back: Income is already gone when Expense
  // throws, and Total is not reached.
  EXPECT_EQ(Objects.IndexOf(Income), -1);
  EXPECT_GE(Objects.IndexOf(Total), 0);
}

TEST_F(DesignSurfaceTest, GroupTakesTheSmallestFreeNumberAndSelectsTogether) {
  // Numbers 1 and 3 are taken, so the new group must fill the gap with 2 rather than continue with
  // 4.
  Total->SetGroupIndex(1);
  auto* other = AddMemo(Band, "Other", "Прочее", 300, 100);
  other->SetGroupIndex(3);
  Reload();
  Select({Income, Expense});
  Workspace->GroupSelection();
  EXPECT_EQ(Income->GroupIndex(), 2);
  EXPECT_EQ(Expense->GroupIndex(), 2);

  Select({Page});
  // Income covers 10 to 110 across and 50 to 70 down, so a click at (20, 60) hits it and brings in
  // Expense through the group.
  Move(20, 60);
  Press(20, 60);
  Release(20, 60);
  EXPECT_EQ(Selection(), (std::vector<TktxComponent*>{Income, Expense}));

  Workspace->UngroupSelection();
  EXPECT_EQ(Income->GroupIndex(), 0);
}

TEST_F(DesignSurfaceTest, InsertionShowsItsCursorAndParksOffThePage) {
  Workspace->SetInsertion(TktxLineView::StaticClass(), 0, 0, 0);
  EXPECT_EQ(Workspace->Cursor(), 11);
  EXPECT_EQ(Workspace->Mode, dmDrawLine);
  // A line waits just outside the page edge, while the memo below, which has a size of its own,
  // waits a thousand units out.
  EXPECT_DOUBLE_EQ(double(Workspace->Insertion.Left), double(-kt01cm));

  Workspace->SetInsertion(TktxMemoView::StaticClass(), 100, 20, 0);
  EXPECT_EQ(Workspace->Cursor(), crCross);
  EXPECT_EQ(Workspace->Mode, dmPlace);
  EXPECT_DOUBLE_EQ(double(Workspace->Insertion.Left), double(-1000 * kt01cm));

  Workspace->SetInsertion(nullptr, 0, 0, 0);
  EXPECT_EQ(Workspace->InsertionState, isNone);
  EXPECT_EQ(Workspace->Mode, dmIdle);
}

TEST_F(DesignSurfaceTest, ScaleSizesThePaperAndPlacesTheSurfaceInsideTheMargins) {
  Workspace->SetPageDimensions(794, 1123, Rect(38, 38, 38, 38));
  Workspace->SetScale(2);
  TMarginsPanel* paper = Workspace->MarginsPanel();
  EXPECT_EQ(paper->Width(), 1588);
  EXPECT_EQ(paper->Height(), 2246);
  EXPECT_EQ(Workspace->Left() - paper->Left(), 76);
  // Both margins at scale 2 take 2 * 76 = 152 pixels; the surface is two pixels wider than the
  // space left between them.
  EXPECT_EQ(Workspace->Width(), 1588 - 150);
  EXPECT_EQ(paper->Parent(), Workspace->Parent());
}

TEST_F(DesignSurfaceTest, CornerObjectHasTheRightmostThenLowestEdge) {
  Select({Income, Total, Expense});
  EXPECT_EQ(Workspace->GetCornerObject(), Expense);
  Expense->SetLeft(10);
  // With Expense moved to 10, the three right edges tie at 110, so the bottom decides: Total ends
  // at 120, the others at 70.
  EXPECT_EQ(Workspace->GetCornerObject(), Total);
  TExtRect r;
  // Right and Bottom come back as sizes, not edges: 110 - 10 = 100 and 120 - 50 = 70.
  Workspace->GetSelectionBounds(r);
  EXPECT_DOUBLE_EQ(double(r.Left), 10);
  EXPECT_DOUBLE_EQ(double(r.Top), 50);
  EXPECT_DOUBLE_EQ(double(r.Right), 100);  // width
  EXPECT_DOUBLE_EQ(double(r.Bottom), 70);  // height
}

TEST_F(DesignSurfaceTest, DoubleClickEditsAndSwallowsItsSecondPress) {
  int edits = 0;
  Workspace->OnEdit = [&](TObject*) { ++edits; };
  Press(20, 60);
  Release(20, 60);
  // The second press arrives as the double-click: it edits and starts no drag.
  Workspace->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(20, 60));
  EXPECT_EQ(edits, 1);
  EXPECT_FALSE(Workspace->ButtonDown);
  Release(20, 60);
  // An ordinary press after the double-click must work again; (170, 60) lies in Expense, which
  // starts at 150.
  Press(170, 60);
  Release(170, 60);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Expense});
}

TEST_F(DesignSurfaceTest, PaperAndSurfaceOutliveEachOther) {
  delete Workspace->MarginsPanel();
  EXPECT_EQ(Workspace->MarginsPanel(), nullptr);
  // Scale and colour must still be accepted once the paper is gone.
  Workspace->SetScale(2);
  Workspace->SetColor(clCream);
  EXPECT_EQ(Workspace->Color, clCream);

  auto* other = new TktxDesignerWorkspace(Form.get());
  TMarginsPanel* paper = other->MarginsPanel();
  delete other;
  // Deleting the workspace leaves the paper alive and has to clear its pointer back, since the
  // paper still receives messages.
  EXPECT_EQ(paper->Workspace, nullptr);
  paper->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));  // nothing to hand on to
}

}  // namespace
