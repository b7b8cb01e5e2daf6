#include <QDir>

#include "GridTestSupport.h"

namespace {

QColor GridPixel(const QImage& image, int x, int y) {
  return QColor(image.pixel(x, y));
}

// 400 x 200 pixels, columns of 64 and rows of 24 with one-pixel lines.
struct GridPaintTest : GridFixture {
  void SetUp() override {
    MakeGrid(400, 200);
    Grid->SetColCount(8);
    Grid->SetRowCount(12);
  }
};

TEST_F(GridPaintTest, ClassicLookLinesSelectionAndFocus) {
  PressKey(VK_DOWN, {ssShift});
  PressKey(VK_DOWN, {ssShift});
  Grid->Invalidate();
  const QImage image = Render();
  EXPECT_EQ(GridPixel(image, 129, 37), ColorToQColor(clSilver));    // a data line
  EXPECT_EQ(GridPixel(image, 64, 10), ColorToQColor(clGray));       // a fixed line
  EXPECT_EQ(GridPixel(image, 58, 20), ColorToQColor(clBtnFace));    // a fixed cell
  EXPECT_EQ(GridPixel(image, 63, 20), ColorToQColor(clBtnShadow));  // its raised frame
  // The anchor's cell is selected; the focused current cell keeps the
  // window colour.
  EXPECT_EQ(GridPixel(image, 120, 40), ColorToQColor(clHighlight));
  EXPECT_EQ(GridPixel(image, 120, 95), ColorToQColor(clWindow));
  const auto* current = Grid->FindDrawn(1, 3);
  ASSERT_TRUE(current);
  EXPECT_TRUE(current->State.Contains(gdFocused));
  EXPECT_TRUE(current->State.Contains(gdSelected));
  EXPECT_TRUE(current->State.Contains(gdCurrent));
  EXPECT_TRUE(Grid->FindDrawn(0, 2)->State.Contains(gdFixed));
  // The focus rectangle runs along the current cell's edge.
  EXPECT_NE(GridPixel(image, 65, 75 + 12), ColorToQColor(clWindow));
  // With goDrawFocusSelected the focused cell is highlighted too.
  Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goDrawFocusSelected});
  EXPECT_EQ(GridPixel(Render(), 120, 95), ColorToQColor(clHighlight));

  // Right of the last column and below the last row: the grid colour.
  Grid->SetColCount(3);
  Grid->SetRowCount(3);
  const QImage small = Render();
  EXPECT_EQ(GridPixel(small, 300, 30), ColorToQColor(clWindow));
  EXPECT_EQ(GridPixel(small, 30, 150), ColorToQColor(clWindow));
  SavePng(small, "grid-core-small.png");
}

TEST_F(GridPaintTest, LineColoursFollowTheRules) {
  TGridLineColorsXo* colors = Grid->GridLineColors();
  EXPECT_EQ(colors->GetDataLinesColor(), clSilver);
  EXPECT_EQ(colors->GetCellLinesColor(0, 5), clGray);
  EXPECT_EQ(colors->GetCellLinesColor(1, 12), colors->GetContraRowsLinesColor());
  EXPECT_EQ(colors->GetHorzBoundaryLineColor(12), clGray);
  EXPECT_EQ(colors->GetTitleInnerLinesColor(), clGray);
  Grid->SetColor(clSilver);
  EXPECT_EQ(colors->GetDataLinesColor(), clGray);
  EXPECT_EQ(GridPixel(Render(), 129, 37), ColorToQColor(clGray));
  colors->SetStored(TGridLineColorXo::DataLines, clRed);
  EXPECT_EQ(colors->GetSpareLinesColorJ(), clRed);
  EXPECT_EQ(colors->GetFixedLinesColor(), clGray);
}

TEST_F(GridPaintTest, WithoutLinesCellsTouch) {
  Grid->SetGridOptions(TGridOptions{goRangeSelect});
  TGridDrawInfoXo info;
  Grid->CalcDrawInfo(info);
  EXPECT_EQ(info.Horz.LineWidth, 0);
  EXPECT_EQ(info.Vert.LineWidth, 0);
  EXPECT_EQ(Grid->CellRect(2, 1), Rect(128, 24, 192, 48));
  EXPECT_EQ(GridPixel(Render(), 128, 40), ColorToQColor(clWindow));
}

TEST_F(GridPaintTest, FlatFixedCellsHaveNoDarkEdge) {
  Grid->SetFlat(true);
  EXPECT_EQ(Grid->FlatLineColor(), clGray);
  EXPECT_EQ(GridPixel(Render(), 63, 20), ColorToQColor(clBtnFace));
}

TEST_F(GridPaintTest, PaintLockPaintsNothing) {
  Render();
  Grid->BeginUpdate();
  Grid->Invalidate();
  Render();
  EXPECT_TRUE(Grid->Drawn.empty());
  Grid->EndUpdate();
  Grid->EndUpdate();  // never below zero
  EXPECT_EQ(Grid->UpdateCount(), 0);
  Grid->Invalidate();
  Render();
  EXPECT_FALSE(Grid->Drawn.empty());
}

TEST_F(GridPaintTest, ContraRowsArePaintedLastAtTheBottom) {
  Grid->SetContraRowCount(1);
  Grid->Texts[{1, 12}] = "Итого"_a;
  Grid->Invalidate();
  const QImage image = Render();
  const auto* footer = Grid->FindDrawn(1, 12);
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->Rect, Rect(65, 175, 129, 199));
  EXPECT_TRUE(footer->State.Empty());
  EXPECT_TRUE(Grid->FindDrawn(0, 12)->State.Contains(gdFixed));
  // The separator above the footer in the fixed-lines colour.
  EXPECT_EQ(GridPixel(image, 100, 174), ColorToQColor(clGray));
  // Scrolling leaves the footer where it is.
  PressKey(VK_END, {ssCtrl});
  EXPECT_EQ(Grid->TopRow(), 6);
  Render();
  EXPECT_EQ(Grid->CellRect(7, 12).Top, 175);
  EXPECT_EQ(Grid->CellRect(7, 11).Bottom, 174);
}

TEST_F(GridPaintTest, ExtendedVerticalLinesFadeBelowTheLastRow) {
  Grid->SetRowCount(4);
  Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goExtendVertLines});
  const QImage image = Render();
  // Rows end at 100; the line after column 1 (x = 129) runs on, fading.
  const QColor top = GridPixel(image, 129, 101);
  const QColor bottom = GridPixel(image, 129, 199);
  EXPECT_LT(top.red(), 200);
  EXPECT_GT(bottom.red(), top.red());
  EXPECT_EQ(GridPixel(image, 120, 150), ColorToQColor(clWindow));
  Grid->SetGridOptions(Grid->GridOptions() - TGridOptions{goExtendVertLines});
  EXPECT_EQ(GridPixel(Render(), 129, 150), ColorToQColor(clWindow));
}

TEST_F(GridPaintTest, RightToLeftPaintsTheMirrorImage) {
  Grid->SetFixedRows(2);
  Grid->SetColWidths(2, 90);
  Grid->SetContraColCount(1);
  PressKey(VK_DOWN, {ssShift});
  Grid->Invalidate();
  const QImage ltr = Render();
  const TRect cellLtr = Grid->FindDrawn(2, 3)->Rect;
  Grid->SetBiDiMode(bdRightToLeft);
  Grid->Invalidate();
  const QImage rtl = Render();
  const int right = ltr.width() - 1;
  // Lines, fixed cells, selection and the sized column sit mirrored.
  const QPoint probes[] = {{129, 37}, {64, 10},  {58, 20}, {220, 10},
                           {120, 60}, {159, 60}, {30, 80}, {160, 100}};
  for (const QPoint& p : probes)
    EXPECT_EQ(GridPixel(rtl, right - p.x(), p.y()), GridPixel(ltr, p.x(), p.y()))
        << p.x() << "," << p.y();
  EXPECT_EQ(GridPixel(rtl, right - 120, 60), ColorToQColor(clHighlight));
  // The raised frame of a fixed cell keeps its light side at the left.
  EXPECT_EQ(GridPixel(rtl, right, 20), ColorToQColor(clBtnShadow));
  EXPECT_EQ(GridPixel(rtl, right - 63, 20), ColorToQColor(clBtnHighlight));
  // Cells are drawn in the grid's own coordinates; the client rectangle is
  // the mirror image.
  EXPECT_EQ(Grid->FindDrawn(2, 3)->Rect, cellLtr);
  EXPECT_EQ(Grid->CellRect(2, 3).Right, ltr.width() - cellLtr.Left);
  // The canvas is back to plain left-to-right mapping after the paint.
  EXPECT_EQ(Grid->Canvas()->WindowExt().cx, Grid->ClientWidth());
  SavePng(rtl, "grid-core-right-to-left.png");
}

TEST_F(GridPaintTest, SampleOfAClassicGrid) {
  TearDown();
  MakeGrid(520, 260, ssBoth);
  Grid->SetColCount(12);
  Grid->SetRowCount(40);
  Grid->SetFixedCols(1);
  Grid->SetColWidths(0, 40);
  Grid->SetColWidths(2, 140);
  Grid->Texts[{2, 0}] = "Наименование"_a;
  Grid->Texts[{2, 3}] = "Поставщик ООО \"Ромашка\""_a;
  PressKey(VK_RIGHT);
  PressKey(VK_DOWN, {ssShift});
  PressKey(VK_DOWN, {ssShift});
  PressKey(VK_RIGHT, {ssShift});
  Grid->Invalidate();
  const QImage image = Render();
  EXPECT_EQ(GridPixel(image, 300, 40), ColorToQColor(clHighlight));
  SavePng(image, "grid-core-sample.png");
}

}  // namespace
