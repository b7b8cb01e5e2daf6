/*
 * Builds report pages in the designer's workspace and checks where AdjustBands puts the bands,
 * which parent the objects end up with, and how FitBandToObjects resizes a band. Where AdjustBands
 * is tested, bands and memos are added first, then Reload runs, then AdjustBands.
 */
#include <gtest/gtest.h>

#include "platform/runtime/MathUtils.h"
#include "tests/report/designer/WorkspaceSupport.h"

namespace {

class BandStackingTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    Workspace->SetShowBandCaptions(true);  // caption strip 5 mm
  }
  // Rounds to the nearest multiple of kt01cm. The gap between groups is added after this rounding
  // and Round8 comes last, so expected values must keep that order.
  static Extended Snap(Extended v) { return Round(v / kt01cm) * kt01cm; }
};

// The starting tops contradict the expected order, so the bands' kinds must decide it. Title and
// header share a group; data and footer each follow a kt1cm gap.
TEST_F(BandStackingTest, BandsStackInPrintingOrderWithGroupGaps) {
  auto* footer = AddBand<TktxPageFooter>("PageFooter1", 10, 30);
  auto* data = AddBand<TktxMasterData>("MasterData1", 20, 40);
  auto* title = AddBand<TktxReportTitle>("ReportTitle1", 300, 50);
  auto* header = AddBand<TktxPageHeader>("PageHeader1", 500, 20);
  Page->TitleBeforeHeader = false;
  Reload();
  Workspace->AdjustBands(true);
  const Extended strip = 5 * kt01cm;
  EXPECT_DOUBLE_EQ(double(header->Top()), double(Round8(strip)));
  const Extended titleTop = Round8(Snap(header->Top() + 20 + strip));
  EXPECT_DOUBLE_EQ(double(title->Top()), double(titleTop));
  const Extended dataTop = Round8(Snap(titleTop + 50 + strip) + kt1cm);
  EXPECT_DOUBLE_EQ(double(data->Top()), double(dataTop));
  EXPECT_DOUBLE_EQ(double(footer->Top()), double(Round8(Snap(dataTop + 40 + strip) + kt1cm)));

  Page->TitleBeforeHeader = true;
  Workspace->AdjustBands(true);
  EXPECT_DOUBLE_EQ(double(title->Top()), double(Round8(strip)));
}

// The child starts at 900, below the data band at 100, so sorting by top alone would put it last.
TEST_F(BandStackingTest, ChildBandFollowsItsParentAndSharesItsGroup) {
  auto* title = AddBand<TktxReportTitle>("ReportTitle1", 0, 40);
  auto* data = AddBand<TktxMasterData>("MasterData1", 100, 40);
  auto* child = AddBand<TktxChild>("Child1", 900, 20);
  title->SetChild(child);
  Reload();
  Workspace->AdjustBands(true);
  const Extended strip = 5 * kt01cm;
  // Directly below the title without the gap between the groups.
  EXPECT_DOUBLE_EQ(double(child->Top()), double(Round8(Snap(title->Top() + 40 + strip))));
  EXPECT_DOUBLE_EQ(double(data->Top()), double(Round8(Snap(child->Top() + 20 + strip) + kt1cm)));
}

TEST_F(BandStackingTest, ObjectsGoIntoTheBandTheirTopLiesIn) {
  Workspace->FreeBandsPlacement = true;
  // Lies 0.00005 above the band's top and still counts as inside it.
  auto* edge = AddMemo(Page, "Edge", "Край", 10, 100 - 0.00005L);
  auto* data = AddBand<TktxMasterData>("MasterData1", 100, 40);
  auto* locked = AddMemo(Page, "Locked", "Закреплён", 10, 120);
  locked->Restrictions.Include(rfDontMove);
  auto* outside = AddMemo(Page, "Outside", "Вне", 10, 300);
  Reload();
  Workspace->AdjustBands(true);
  EXPECT_DOUBLE_EQ(double(data->Top()), 100);  // free placement keeps the tops
  EXPECT_EQ(edge->Parent(), data);
  EXPECT_EQ(locked->Parent(), data);
  // The place on the page is kept despite rfDontMove: 120 - 100 = 20.
  EXPECT_DOUBLE_EQ(double(locked->Top()), 20);
  EXPECT_EQ(outside->Parent(), Page);
  // Bands lead the drawing order, so objects are drawn over them.
  EXPECT_EQ(Objects.Items(0), data);
}

TEST_F(BandStackingTest, AltDraggedBandLeavesItsObjectsBehind) {
  Workspace->FreeBandsPlacement = true;
  Workspace->GridAlign = false;
  auto* first = AddBand<TktxMasterData>("MasterData1", 100, 60);
  auto* second = AddBand<TktxMasterData>("MasterData2", 300, 60);
  auto* memo = AddMemo(first, "Sum", "Сумма", 10, 10);
  Reload();
  Select({first});
  // Drags the band down by 200; the memo stays at 100 + 10 = 110 and passes to the page.
  Press(300, 130, 0, true);
  Move(300, 330, MK_LBUTTON, true);
  Release(300, 330);
  EXPECT_DOUBLE_EQ(double(memo->AbsTop()), 110);
  EXPECT_EQ(memo->Parent(), Page);
  (void)second;
}

TEST_F(BandStackingTest, FittingABandGrowsItAndPullsObjectsIntoIt) {
  auto* data = AddBand<TktxMasterData>("MasterData1", 100, 20);
  auto* memo = AddMemo(data, "Sum", "Сумма", 10, -5, 100, 40);
  // The memo spans -5 to 35, so it moves down to 0 and the band grows from 20 to its height of 40.
  Workspace->FitBandToObjects(data);
  EXPECT_DOUBLE_EQ(double(data->Height()), 40);
  EXPECT_DOUBLE_EQ(double(memo->Top()), 0);
}

}  // namespace
