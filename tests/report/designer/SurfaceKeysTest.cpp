/*
 * Sends key presses to the designer surface and checks what they do to the objects and the
 * selection. Before each test one memo, 100 wide at (10, 10) in a band, is created, loaded by
 * Reload and selected, since the keys act on the selection. The flags after the key code in Key()
 * stand for Ctrl, Shift and Alt in that order. Objects added within a test need another Reload and
 * Select before a key is sent.
 */
#include <gtest/gtest.h>

#include "report/engine/ktxDMPClass.h"
#include "tests/report/designer/WorkspaceSupport.h"

namespace {

class SurfaceKeysTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    Workspace->FreeBandsPlacement = true;
    Band = AddBand<TktxMasterData>("MasterData1", 40, 300);
    Income = AddMemo(Band, "Income", "Доходы", 10, 10);
    Reload();
    Select({Income});
  }
  TktxMasterData* Band = nullptr;
  TktxMemoView* Income = nullptr;
};

// Without Shift the step is 1, with Shift it is kt01cm, but on a character grid both give a whole
// kt1CharX. Left goes back to 10 for each case so that the steps do not add up.
TEST_F(SurfaceKeysTest, CtrlArrowsMoveByAUnitOrAGridStep) {
  struct Case {
    bool Shift;
    TktxGridType Grid;
    Extended Step;
  } cases[] = {
      {false, gtCentimeters, 1},
      {true, gtCentimeters, kt01cm},
      {false, gtCharacters, kt1CharX},
      {true, gtCharacters, kt1CharX},
  };
  for (const Case& c : cases) {
    Workspace->GridType = c.Grid;
    Workspace->GridX = c.Grid == gtCharacters ? kt1CharX : kt01cm;
    Income->SetLeft(10);
    Key(VK_RIGHT, true, c.Shift);
    EXPECT_DOUBLE_EQ(double(Income->Left()), double(10 + c.Step)) << c.Shift << int(c.Grid);
  }
}

TEST_F(SurfaceKeysTest, ShiftArrowsSizeButNeverBelowZero) {
  Key(VK_RIGHT, false, true);
  EXPECT_DOUBLE_EQ(double(Income->Width()), double(100 + kt01cm));
  // One step of kt01cm is more than 2, so the key is ignored: the width stays 2 and is not cut to
  // zero.
  Income->SetWidth(2);
  Key(VK_LEFT, false, true);
  EXPECT_DOUBLE_EQ(double(Income->Width()), 2);
}

TEST_F(SurfaceKeysTest, ArrowSelectsTheObjectInTheLaneOverANearerOneBeside) {
  auto* far = AddMemo(Band, "Far", "Далеко", 500, 10);
  AddMemo(Band, "Near", "Рядом", 150, 60);  // nearer, but below Income's rows
  Reload();
  Select({Income});
  Key(VK_RIGHT);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{far});
  Key(VK_LEFT);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Income});
}

// Income is 100 wide and the neighbour starts at 300, so it lands at 300 - 100 = 200. The two then
// touch, and Alt+Left on the neighbour has nowhere to go.
TEST_F(SurfaceKeysTest, AltArrowButtsAgainstTheNeighbour) {
  auto* other = AddMemo(Band, "Other", "Сосед", 300, 15);
  Reload();
  Select({Income});
  Key(VK_RIGHT, false, false, true);
  EXPECT_DOUBLE_EQ(double(Income->Left()), 200);
  Select({other});
  Key(VK_LEFT, false, false, true);
  EXPECT_DOUBLE_EQ(double(other->Left()), 300);
}

TEST_F(SurfaceKeysTest, FramedDotMatrixMemosKeepACharacterCellApart) {
  auto* a = new TktxDMPMemoView(&Report);
  a->SetParent(Band);
  a->SetBounds(kt1CharX * 2, 170, kt1CharX * 5, 17);
  auto* b = new TktxDMPMemoView(&Report);
  b->SetParent(Band);
  b->SetBounds(kt1CharX * 20, 170, kt1CharX * 5, 17);
  // The left frame takes one character cell: 20 - 5 would let them touch at 15, so the memo stops
  // at 14.
  b->Frame()->Typ.Include(ftLeft);
  Reload();
  Select({a});
  Key(VK_RIGHT, false, false, true);
  EXPECT_DOUBLE_EQ(double(a->Left()), double(kt1CharX * 14));
}

TEST_F(SurfaceKeysTest, TabWalksThroughTheBandsObjects) {
  auto* second = AddMemo(Band, "Second", "Второй", 150, 10);
  Reload();
  Select({Band});
  Key(VK_TAB);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Income});
  Key(VK_TAB);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{second});
  // After the last object Tab wraps round to the first one, not to the band.
  Key(VK_TAB);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Income});
}

TEST_F(SurfaceKeysTest, HeldArrowRaisesOnModifyOnceOnRelease) {
  TShiftState ctrl;
  ctrl.Include(ssCtrl);
  Word key = VK_DOWN;
  // Five repeats without a KeyUp move the memo from 10 to 15, yet the change is reported once, on
  // release.
  for (int i = 0; i < 5; ++i)
    Workspace->KeyDown(key, ctrl);
  EXPECT_EQ(ModifyCount, 0);
  Workspace->KeyUp(key, ctrl);
  EXPECT_EQ(ModifyCount, 1);
  EXPECT_DOUBLE_EQ(double(Income->Top()), 15);
}

TEST_F(SurfaceKeysTest, DeleteAndEnter) {
  int edits = 0;
  Workspace->OnEdit = [&](TObject*) { ++edits; };
  Key(VK_RETURN);
  EXPECT_EQ(edits, 1);
  Key(VK_DELETE);
  // With the memo gone the selection falls back to the page and is never left empty.
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Page});
  EXPECT_TRUE(Band->Objects().empty());
}

TEST_F(SurfaceKeysTest, LockedSurfaceIgnoresKeys) {
  Workspace->Lock();
  Key(VK_RIGHT, true);
  Key(VK_DELETE);
  EXPECT_DOUBLE_EQ(double(Income->Left()), 10);
  EXPECT_EQ(Selection(), std::vector<TktxComponent*>{Income});
}

}  // namespace
