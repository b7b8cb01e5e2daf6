// The row panel's layout, fitting, order and hit tests, and opening and
// placing the row detail panel.
#include "DBGridTestSupport.h"

namespace {

using DBGridRowPanelTest = DBGridFixture;

TEST_F(DBGridRowPanelTest, CellsArePlacedByLineAndPosition) {
  TColumnXo* name = Grid->FieldColumns("NAME");
  TColumnXo* sum = Grid->FieldColumns("SUMMA");
  TColumnXo* note = Grid->FieldColumns("NOTE");
  name->SetWidth(100);
  sum->SetWidth(50);
  note->SetWidth(70);
  note->SetPanelLineCount(2);
  Grid->CalcRowPanelLayout();
  EXPECT_EQ(name->PanelCell().Left, 0);
  EXPECT_EQ(sum->PanelCell().Left, 101);
  EXPECT_EQ(note->PanelCell().Left, 152);
  const Integer step = Grid->CalcDefaultTitleRowHeight() + Grid->GridLineWidth();
  EXPECT_EQ(note->PanelCell().Height(), 2 * step - 1);
  EXPECT_EQ(Grid->RowPanel()->Width(), 222);
  EXPECT_EQ(Grid->RowPanel()->Height(), 2 * step - 1);

  // The name goes to the second line: the sum starts the first, the note
  // spans both and starts after the widest of them.
  name->SetPanelLine(1);
  Grid->CalcRowPanelLayout();
  EXPECT_EQ(sum->PanelCell().Left, 0);
  EXPECT_EQ(name->PanelCell(), Rect(0, step, 100, 2 * step - 1));
  EXPECT_EQ(note->PanelCell().Left, 101);
  // Hit tests: the note on either of its lines, nothing beside the sum.
  EXPECT_EQ(Grid->FindPanelColumnAt(TPoint{120, step + 3}, true), note);
  EXPECT_EQ(Grid->FindPanelColumnAt(TPoint{120, 3}, true), note);
  EXPECT_EQ(Grid->FindPanelColumnAt(TPoint{70, 3}, true), nullptr);
  TRect r;
  EXPECT_EQ(Grid->FindPanelColumnRectAt(TPoint{5, 3}, r, false), sum);
  EXPECT_EQ(r, sum->PanelCell());

  // Columns take the panel's order; a hidden column takes no room and goes
  // before a visible one at the same place.
  name->SetPanelLine(0);
  name->SetVisible(false);
  Grid->CalcRowPanelLayout();
  Grid->ReorderColumnsByPanelPosition();
  EXPECT_EQ(name->PanelCell().Width(), 0);
  EXPECT_EQ(name->Index(), 0);
  EXPECT_EQ(sum->Index(), 1);
  EXPECT_EQ(note->Index(), 2);
}

TEST_F(DBGridRowPanelTest, FittingSharesTheLineByOldWidths) {
  TColumnXo* name = Grid->FieldColumns("NAME");
  TColumnXo* sum = Grid->FieldColumns("SUMMA");
  TColumnXo* note = Grid->FieldColumns("NOTE");
  name->SetWidth(100);
  sum->SetWidth(50);
  note->SetPanelLine(1);
  note->SetWidth(40);
  note->SetAutoFitColWidth(false);
  Grid->FitRowPanelWidths(301);
  // 301 shared as 100 : 50 over widths with their lines (152).
  EXPECT_EQ(name->Width(), 198);
  EXPECT_EQ(sum->Width(), 99);
  EXPECT_EQ(note->Width(), 40);
}

TEST_F(DBGridRowPanelTest, DetailPanelOpensWithConsentAndFitsTheClient) {
  TRowDetailPanelXo* panel = Grid->RowDetailPanel();
  panel->SetActive(true);
  Integer hideRequests = 0;
  bool allowHide = false;
  Grid->OnRowDetailPanelHide = [&](TCustomDBGridXo*, bool& canHide) {
    ++hideRequests;
    canHide = allowHide;
  };
  panel->SetShown(true);
  ASSERT_TRUE(panel->Shown());
  const TRect row = Grid->CellRect(Grid->LeftCol(), Grid->Row());
  panel->SetWidth(5000);
  TRect r = panel->PanelRect();
  EXPECT_EQ(r.Top, row.Top + Grid->DefaultDataRowHeight());
  EXPECT_EQ(r.Left, row.Left + 18);
  EXPECT_EQ(r.Right, Grid->ClientWidth());
  panel->SetHeight(0);
  EXPECT_EQ(panel->PanelRect().Bottom, Grid->ClientHeight());
  TRowDetailPanelControlXo* container = Grid->RowDetailPanelControl();
  EXPECT_EQ(container->Name(), "RowDetailData");
  EXPECT_TRUE(container->Visible());
  EXPECT_EQ(container->BoundsRect(), panel->PanelRect());

  // A refused close keeps it open.
  panel->SetShown(false);
  EXPECT_TRUE(panel->Shown());
  allowHide = true;
  panel->SetShown(false);
  EXPECT_FALSE(panel->Shown());
  EXPECT_EQ(hideRequests, 2);
  EXPECT_TRUE(gridrect::IsEmpty(panel->PanelRect()));
  EXPECT_FALSE(container->Visible());
  // Moving to another record closes an open panel.
  panel->SetShown(true);
  Data->Next();
  EXPECT_FALSE(panel->Shown());
  EXPECT_EQ(hideRequests, 3);

  // An empty dataset opens it only when the handler allows.
  while (!Data->IsEmpty())
    Data->Delete();
  panel->SetShown(true);
  EXPECT_FALSE(panel->Shown());
  Grid->OnRowDetailPanelShow = [](TCustomDBGridXo*, bool& canShow) { canShow = true; };
  panel->SetShown(true);
  EXPECT_TRUE(panel->Shown());
}

}  // namespace
