/*
 * Draws the designer workspace into an image and compares single pixels with expected colours. A
 * test arranges the fixture's band and memos, sets workspace options, calls Render and reads the
 * result through PixelAt or a small pixel count. At scale 1 one unit is one pixel, so probe
 * positions come straight from object bounds. Tests that add objects call Reload before rendering,
 * and an image shows only what was set before it was drawn.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/runtime/MathUtils.h"
#include "platform/ui/WidgetBridge.h"
#include "report/engine/ktxLineView.h"
#include "tests/report/designer/WorkspaceSupport.h"

namespace {

const TRgb kWhite{255, 255, 255};
const TRgb kBlack{0, 0, 0};

// Both memos are unframed and have no text, so dark pixels around them come from the designer and
// not from their content.
class SurfacePaintTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    // Probes use fixed coordinates, so the band has to stay at 40, and no grid line may lie under
    // a pixel expected to be white.
    Workspace->FreeBandsPlacement = true;
    Workspace->SetShowGrid(false);
    Band = AddBand<TktxMasterData>("MasterData1", 40, 300);
    Income = AddMemo(Band, "Income", "", 10, 60);  // (10, 100) to (110, 120) on the page
    Expense = AddMemo(Band, "Expense", "", 150, 60);
    Reload();
  }
  // Dark pixels on the row through (x, y), within 6 pixels of x.
  static int DarkRun(const QImage& image, int x, int y) {
    // Counts dark pixels in a 13-pixel window whether or not they touch. The limit of 100 leaves
    // out the outlines' gray of 128. x must be at least 6 pixels from either side of the image.
    int count = 0;
    for (int i = x - 6; i <= x + 6; ++i)
      if (qGray(image.pixel(i, y)) < 100)
        ++count;
    return count;
  }
  TktxMasterData* Band = nullptr;
  TktxMemoView *Income = nullptr, *Expense = nullptr;
};

TEST_F(SurfacePaintTest, HandleSizeFollowsTheScale) {
  Select({Income});
  const struct {
    Extended Scale;
    int Size;
  } cases[] = {{0.5L, 3}, {1, 5}, {1.7L, 5}, {1.75L, 7}};
  // The handle's centre moves with the scale: 110 * 0.5 = 55 and 110 * 1.7 = 187. At 1.75 it is
  // 192.5, and the window holds the whole 7-pixel handle whichever way that rounds.
  for (const auto& c : cases) {
    Workspace->SetScale(c.Scale);
    const QImage image = Render("handles.png");
    // The right-middle handle at (110, 110) units.
    const int x = int(Round(110 * c.Scale)), y = int(Round(110 * c.Scale));
    EXPECT_EQ(DarkRun(image, x, y), c.Size) << double(c.Scale);
  }
}

TEST_F(SurfacePaintTest, GroupShowsCornerHandlesAndATealScalingHandle) {
  Select({Income, Expense});
  const QImage image = Render("group-handles.png");
  EXPECT_EQ(PixelAt(image, 112, 122), kBlack);                 // Income's bottom right
  // Teal is (0, 128, 128), so inverting white with it gives 255 - 0 = 255 and 255 - 128 = 127.
  EXPECT_EQ(PixelAt(image, 252, 122), (TRgb{255, 127, 127}));  // teal, inverted on white
  EXPECT_EQ(PixelAt(image, 252, 112), kWhite);                 // no side handles
  EXPECT_EQ(PixelAt(image, 12, 102), kBlack);                  // top left
}

TEST_F(SurfacePaintTest, OneSelectedObjectShowsEightHandlesAndALineTwo) {
  Select({Income});
  QImage image = Render("one-selected.png");
  // Probed off the corner marks, which the handles invert.
  for (auto [x, y] : {std::pair{10, 100},
                      {110, 120},
                      {110, 100},
                      {10, 120},
                      {110, 110},
                      {10, 110},
                      {60, 100},
                      {60, 120}})
    EXPECT_EQ(PixelAt(image, x + 2, y + 2), kBlack) << x << "," << y;
  // The gap between two 5-pixel handles: the corner one ends at row 102 and the middle one starts
  // at row 108.
  EXPECT_EQ(PixelAt(image, 112, 106), kWhite);

  auto* line = new TktxLineView(&Report);
  // Bounds are relative to the parent band at 40, so the line runs from (300, 140) to (400, 240)
  // on the page.
  line->SetParent(Band);
  line->Diagonal = true;
  line->SetBounds(300, 100, 100, 100);
  Reload();
  Select({line});
  image = Render("line-selected.png");
  EXPECT_EQ(PixelAt(image, 302, 140), kBlack);
  EXPECT_EQ(PixelAt(image, 398, 240), kBlack);
  EXPECT_EQ(PixelAt(image, 401, 141), kWhite);  // no corner handles on lines
}

// Lines are half a centimetre apart, and at 96 pixels to the inch a centimetre is 37.8 pixels.
// Each position is rounded from the exact multiple: 3 cm is 113.4 and lands on 113, where adding
// up steps of 38 would give 114.
TEST_F(SurfacePaintTest, CentimetreGridLines) {
  Objects.Clear();
  Select({Page});
  Workspace->SetShowGrid(true);
  const QImage image = Render("cm-grid.png");
  const TRgb minor{248, 248, 248}, major{232, 232, 232};
  EXPECT_EQ(PixelAt(image, 0, 10), major);
  EXPECT_EQ(PixelAt(image, 19, 10), minor);
  EXPECT_EQ(PixelAt(image, 38, 10), major);
  EXPECT_EQ(PixelAt(image, 57, 10), minor);
  EXPECT_EQ(PixelAt(image, 76, 10), major);
  EXPECT_EQ(PixelAt(image, 113, 10), major);
  EXPECT_EQ(PixelAt(image, 10, 10), kWhite);  // no millimetre lines
  EXPECT_EQ(PixelAt(image, 10, 19), minor);
}

// The inch grid has a line every tenth of an inch, darker every inch; the
// LCD variant is a shade darker; the dialog grid's dots are black.
TEST_F(SurfacePaintTest, GridKindsAndTheirColours) {
  Objects.Clear();
  Select({Page});
  Workspace->SetShowGrid(true);
  struct TGridCase {
    const char* name;
    TktxGridType type;
    bool lcd;
    int x, y;
    TRgb seen;
  };
  const TRgb minor{248, 248, 248}, major{232, 232, 232};
  const TRgb lcdMinor{242, 242, 242}, lcdMajor{226, 226, 226};
  // An inch is 96 pixels, so the tenths at 9.6, 19.2 and 28.8 are drawn at 10, 19 and 29. Row 5
  // lies between horizontal lines, so it shows the vertical ones alone.
  const TGridCase cases[] = {
      {"inch, major at 1 in", gtInches, false, 96, 5, major},
      {"inch, minor at 0.1 in", gtInches, false, 10, 5, minor},
      {"inch, minor at 0.2 in", gtInches, false, 19, 5, minor},
      {"inch, minor at 0.3 in", gtInches, false, 29, 5, minor},
      {"inch, nothing between", gtInches, false, 5, 5, kWhite},
      {"inch LCD, major", gtInches, true, 96, 5, lcdMajor},
      {"inch LCD, minor", gtInches, true, 10, 5, lcdMinor},
      {"cm LCD, major", gtCentimeters, true, 38, 10, lcdMajor},
      {"cm LCD, minor", gtCentimeters, true, 19, 10, lcdMinor},
      {"dialog dots are black", gtDialog, false, 16, 16, kBlack},
      {"character dots are gray", gtCharacters, false, 16, 16, TRgb{128, 128, 128}},
      {"data grid draws nothing", gtData, false, 16, 16, kWhite},
  };
  Workspace->GridX = Workspace->GridY = 16;
  for (const TGridCase& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace->GridType = c.type;
    Workspace->GridLCD = c.lcd;
    EXPECT_EQ(PixelAt(Render("grid-kind.png"), c.x, c.y), c.seen);
  }
}

TEST_F(SurfacePaintTest, DotGridDisappearsWhenTooDense) {
  Objects.Clear();
  Select({Page});
  Workspace->SetShowGrid(true);
  Workspace->GridType = gtPixels;
  Workspace->GridX = Workspace->GridY = 16;
  QImage image = Render("dot-grid.png");
  EXPECT_EQ(PixelAt(image, 16, 16), (TRgb{128, 128, 128}));
  EXPECT_EQ(PixelAt(image, 8, 16), kWhite);
  // Dots would now be 16 * 0.1 = 1.6 pixels apart. (16, 16) would be the tenth dot, so white there
  // means that the grid was left out, not that the probe missed it.
  Workspace->SetScale(0.1L);
  image = Render("dot-grid-small.png");
  EXPECT_EQ(PixelAt(image, 16, 16), kWhite);
  EXPECT_EQ(PixelAt(image, 0, 0), kWhite);
}

TEST_F(SurfacePaintTest, BandOutlineCaptionStripAndEventMarker) {
  Workspace->SetShowBandCaptions(true);
  // Making room for the caption strips can move the band and its memos, so positions are read
  // after this call instead of taken from SetUp.
  Workspace->AdjustBands(true);
  const Integer top = Integer(Round(Band->Top()));
  Income->OnBeforePrint = "IncomeOnBeforePrint";
  const QImage image = Render("bands.png");
  EXPECT_EQ(PixelAt(image, 0, top + 5), (TRgb{128, 128, 128}));   // outline
  EXPECT_EQ(PixelAt(image, 400, top - 5), (TRgb{224, 167, 48}));  // data band strip
  const int memoLeft = int(Round(Income->AbsLeft())), memoTop = int(Round(Income->AbsTop()));
  EXPECT_EQ(PixelAt(image, memoLeft + 2, memoTop + 4), (TRgb{255, 0, 0}));

  Workspace->SetShowBandCaptions(false);
  EXPECT_EQ(Workspace->BandHeaderHeight, 0);
}

// A data band's caption strip carries its row count on the right and its
// event marker; a group header its condition; a data band in columns a
// dotted frame per column.
TEST_F(SurfacePaintTest, BandCaptionsRightTextMarkerAndColumns) {
  auto* group = AddBand<TktxGroupHeader>("GroupHeader1", 400, 40);
  group->Condition = "Город"_a;
  Band->SetRowCount(5);
  Band->OnBeforePrint = "MasterData1OnBeforePrint";
  // The first column takes 200 and the gap 20, so the second column's frame starts at x = 220.
  Band->Columns = 2;
  Band->ColumnWidth = 200;
  Band->ColumnGap = 20;
  Reload();
  Workspace->SetShowBandCaptions(true);
  Workspace->AdjustBands(true);
  const QImage image = Render("band-texts.png");
  const int header = int(Round(Workspace->BandHeaderHeight));
  // The probes below go up to 6 pixels down from the strip's top; in a lower strip they would land
  // in the band itself.
  ASSERT_GT(header, 8);
  // Text ink right-aligned in the strip, ending 3 pixels before the edge.
  auto inkIn = [&](const TktxBand* band, int from, int to) {
    const int y1 = int(Round(band->Top())) - header;
    int ink = 0;
    for (int y = y1 + 3; y < y1 + header; ++y)
      for (int x = from; x < to; ++x)
        ink += qGray(image.pixel(x, y)) < 100;
    return ink;
  };
  const int right = int(Round(Band->Width()));
  ASSERT_EQ(int(Round(group->Width())), right);
  EXPECT_GT(inkIn(Band, right - 15, right - 3), 5) << "no row count";
  EXPECT_EQ(inkIn(Band, right - 3, right - 1), 0);
  EXPECT_GT(inkIn(group, right - 50, right - 3), 10) << "no condition";
  EXPECT_EQ(inkIn(group, right - 3, right - 1), 0);
  // The band's marker is raised into its strip.
  const int top = int(Round(Band->Top()));
  EXPECT_EQ(PixelAt(image, 2, top - header + 2 + 1 + 3), (TRgb{255, 0, 0}));
  // The second column's dotted frame along its left side.
  int dots = 0;
  for (int y = top + 1; y < top + 299; ++y)
    dots += PixelAt(image, 220, y) == kBlack;
  // The loop reads 298 pixels: over 50 black ones make a frame, and fewer than 298 make it dotted,
  // not solid.
  EXPECT_GT(dots, 50);
  EXPECT_LT(dots, 298);
}

// On a page in columns the bands from Header to ColumnFooter are drawn a
// column wide; a page header keeps the page's width.
TEST_F(SurfacePaintTest, OnAPageInColumnsTheDataBandsAreAColumnWide) {
  auto* header = AddBand<TktxPageHeader>("PageHeader1", 0, 20);
  Reload();
  // The columns are set after Reload, so the bands must have taken on the new width by the end of
  // Render; Width() is therefore read after it.
  Page->SetColumns(2);
  Page->ColumnWidth = 50;
  const QImage image = Render("page-columns.png");
  EXPECT_NEAR(double(Band->Width()), double(50 * kt01cm), 1e-9);
  EXPECT_GT(header->Width(), 500);
  const int right = int(Round(Band->Width()));
  const int middle = int(Round(Band->Top() + Band->Height() / 2));
  EXPECT_EQ(PixelAt(image, right, middle), (TRgb{128, 128, 128}));  // the outline
}

TEST_F(SurfacePaintTest, UnframedObjectShowsCornerMarks) {
  // Nothing is selected here, because a handle centred on (10, 100) would cover both corner
  // probes.
  const QImage image = Render("corner-marks.png");
  EXPECT_EQ(PixelAt(image, 12, 100), kBlack);  // along the top from the left corner
  EXPECT_EQ(PixelAt(image, 10, 102), kBlack);  // down from it
  EXPECT_EQ(PixelAt(image, 60, 100), kWhite);  // nothing in the middle of the side
  Income->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  // Red tells the frame from the black marks; a black frame would look the same at the probed
  // pixel.
  Income->Frame()->SetColor(clRed);
  const QImage framed = Render("framed.png");
  EXPECT_NE(PixelAt(framed, 12, 100), kBlack);
}

TEST_F(SurfacePaintTest, DragFeedbackIsPaintedOverTheObjects) {
  Workspace->GridAlign = false;
  // The object would be 120 by 30, so its top runs from x = 300 to 420, over a blank part of the
  // band.
  Workspace->SetInsertion(TktxMemoView::StaticClass(), 120, 30, 0);
  Move(300, 200);
  QImage image = Render("insertion-frame.png");
  int dark = 0;
  for (int x = 300; x <= 420; ++x)
    dark += PixelAt(image, x, 200) == kBlack;
  EXPECT_GT(dark, 30);  // a dotted line along the new object's top
  // Ends the insertion, so that the next press starts a selection rectangle and does not place a
  // memo.
  Workspace->SetInsertion(nullptr, 0, 0, 0);

  Press(500, 400, MK_CONTROL);
  Move(600, 500, MK_LBUTTON);
  image = Render("rubber-band.png");
  int marked = 0;
  for (int y = 400; y <= 500; ++y)
    marked += PixelAt(image, 500, y) != kWhite;
  EXPECT_GT(marked, 30);
  Release(600, 500);
  EXPECT_EQ(PixelAt(Render("after-band.png"), 500, 450), kWhite);
}

TEST_F(SurfacePaintTest, LockedSurfaceDrawsNoObjectsAndIgnoresTheMouse) {
  Select({Income});
  Workspace->Lock();
  Press(50, 110);
  Release(50, 110);
  EXPECT_FALSE(Workspace->ButtonDown);
  // The same handle pixel is read locked and unlocked. No Select comes between, so the selection
  // has to outlive the lock.
  EXPECT_EQ(PixelAt(Render("locked.png"), 12, 102), kWhite);
  Workspace->Unlock();
  EXPECT_EQ(PixelAt(Render("unlocked.png"), 12, 102), kBlack);
}

TEST_F(SurfacePaintTest, WindowShowsTheSameImage) {
  Select({Income});
  HWND handle = Workspace->Handle();
  QCoreApplication::processEvents();
  handle->PaintNow();
  const QImage shown = handle->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage offscreen = Render("window.png");
  EXPECT_EQ(PixelAt(shown, 112, 112), kBlack);  // the right-middle handle
  EXPECT_EQ(PixelAt(shown, 0, 45), PixelAt(offscreen, 0, 45));
}

TEST_F(SurfacePaintTest, VerticalBandHasItsStripOnTheLeft) {
  auto* column = AddBand<TktxMasterData>("Column1", 50, 300);
  column->Vertical = true;
  // The strip lies left of the band's edge at 300: x = 290 is inside it and 281 on its far side.
  // Row 480 is well below the horizontal band.
  column->SetBounds(300, 50, 100, 500);
  Reload();
  Workspace->SetShowBandCaptions(true);
  const QImage image = Render("vertical-band.png");
  // The top of 50 given above is not kept; a vertical band starts at the top of the page.
  EXPECT_DOUBLE_EQ(double(column->Top()), 0);
  EXPECT_EQ(PixelAt(image, 290, 480), (TRgb{0, 187, 238}));
  EXPECT_EQ(PixelAt(image, 281, 480), (TRgb{128, 128, 128}));  // the outline
}

}  // namespace
