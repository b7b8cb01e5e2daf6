#include "GridTestSupport.h"

#include "grid/grid/DBGridXo.h"
#include "platform/data/FieldTypes.h"
#include "tests/platform/data/MemoryDataSet.h"

namespace {

// A 400 x 200 client area over 10 columns of 64 and 20 rows of 24 pixels
// with one-pixel lines: column c starts at 65 * c, row r at 25 * r.
struct GridGeometryTest : GridFixture {
  void SetUp() override {
    MakeGrid(400, 200);
    Grid->SetColCount(10);
    Grid->SetRowCount(20);
  }
};

struct PointCase {
  Integer X, Y;
  TGridCoord Cell;
};
struct RectCase {
  TGridRect Cells;
  TRect Pixels;
};
struct GeometryCase {
  const char* Name;
  std::function<void(TTestGrid*)> Setup;
  std::vector<PointCase> Points;
  std::vector<RectCase> Rects;
};

TEST_F(GridGeometryTest, HitTestsAndCellRectangles) {
  const TRect empty{};
  const std::vector<GeometryCase> cases = {
      {"plain",
       [](TTestGrid*) {},
       {{0, 0, {0, 0}},
        {64, 24, {0, 0}},  // the line after a cell belongs to it
        {65, 25, {1, 1}},
        {399, 199, {6, 7}}},
       {{{6, 7, 6, 7}, Rect(390, 175, 400, 199)},  // partial last column, cut
        {{7, 1, 7, 1}, empty},                     // beyond the partial one
        {{1, 1, 9, 19}, Rect(65, 25, 400, 200)},   // cut at the cells' limit
        {{0, 0, 0, 0}, Rect(0, 0, 64, 24)}}},
      {"scrolled",
       [](TTestGrid* g) {
         g->SetLeftCol(3);
         g->SetTopRow(5);
       },
       {{65, 25, {3, 5}}, {10, 30, {0, 5}}, {70, 10, {3, 0}}},
       {{{2, 1, 2, 1}, empty},
        {{3, 5, 3, 5}, Rect(65, 25, 129, 49)},
        {{2, 2, 4, 6}, Rect(65, 25, 194, 74)}}},
      {"hidden column",
       [](TTestGrid* g) { g->SetColWidths(2, 0); },
       {{129, 30, {1, 1}}, {130, 30, {2, 1}}, {131, 30, {3, 1}}},
       {{{2, 1, 2, 1}, Rect(130, 25, 130, 49)}, {{3, 1, 3, 1}, Rect(131, 25, 195, 49)}}},
      {"contra columns",
       [](TTestGrid* g) {
         g->SetContraColCount(2);
         g->SetColWidths(10, 50);
         g->SetColWidths(11, 50);
       },
       {{297, 30, {4, 1}}, {298, 30, {10, 1}}, {348, 30, {10, 1}}, {349, 30, {11, 1}}},
       {{{10, 1, 10, 1}, Rect(298, 25, 348, 49)},
        {{11, 1, 11, 1}, Rect(349, 25, 399, 49)},
        {{4, 1, 4, 1}, Rect(260, 25, 297, 49)},
        {{1, 1, 11, 1}, Rect(65, 25, 399, 49)}}},
      {"top band",
       [](TTestGrid* g) { g->OutBoundaryData()->SetTopIndent(30); },
       {{10, 20, {0, -1}}, {10, 30, {0, 0}}, {10, 55, {0, 1}}},
       {{{1, 1, 1, 1}, Rect(65, 55, 129, 79)}}},
      {"smooth offset",
       [](TTestGrid* g) {
         g->SetGridOptions(g->GridOptions() + TGridOptions{goRowSelect});
         g->ScrollByPixels(10, 0);
       },
       {{60, 30, {0, 1}}, {65, 30, {1, 1}}, {119, 30, {1, 1}}, {120, 30, {2, 1}}},
       {{{1, 1, 1, 1}, Rect(65, 25, 119, 49)}, {{2, 1, 2, 1}, Rect(120, 25, 184, 49)}}},
      {"frozen fixed column",
       [](TTestGrid* g) {
         g->SetFixedCols(2);
         g->SetFrozenColCount(1);
         g->SetLeftCol(4);
       },
       {{70, 30, {1, 1}}, {130, 30, {4, 1}}},
       {{{1, 1, 1, 1}, Rect(65, 25, 129, 49)}, {{3, 1, 3, 1}, empty}}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    c.Setup(Grid);
    for (const PointCase& p : c.Points) {
      TGridDrawInfoXo info;
      Grid->CalcDrawInfo(info);
      EXPECT_EQ(Grid->CalcCoordFromPoint(p.X, p.Y, info), p.Cell) << p.X << "," << p.Y;
    }
    for (const RectCase& r : c.Rects) {
      TRect pixels;
      Grid->CellRangeRect(r.Cells.Left, r.Cells.Top, r.Cells.Right, r.Cells.Bottom, pixels);
      EXPECT_EQ(pixels, r.Pixels) << r.Cells.Left << "," << r.Cells.Top;
    }
  }
}

TEST_F(GridGeometryTest, DrawInfoOfContraCellsAndVisibleCounts) {
  Grid->SetContraColCount(2);
  Grid->SetColWidths(10, 50);
  Grid->SetColWidths(11, 50);
  Grid->SetContraRowCount(1);
  TGridDrawInfoXo info;
  Grid->CalcDrawInfo(info);
  EXPECT_EQ(info.Horz.ContraStart, 297);
  EXPECT_EQ(info.Horz.CellsLimit, 297);
  EXPECT_EQ(info.Horz.LastFullCell, 3);
  EXPECT_EQ(info.Horz.CellsEnd, 297);
  EXPECT_EQ(info.Horz.VisibleEnd, 400);
  EXPECT_EQ(info.Vert.ContraStart, 200 - 25 - 1);
  EXPECT_EQ(Grid->VisibleColCount(), 3);
  EXPECT_EQ(Grid->VisibleRowCount(), 5);
  // The last contra row ends exactly at the client edge.
  EXPECT_EQ(Grid->CellRect(1, 20), Rect(65, 175, 129, 199));
}

TEST_F(GridGeometryTest, LargestTopLeftCellSkipsHiddenCells) {
  Grid->SetRowHeights(19, 0);
  Grid->SetRowHeights(18, 0);
  TGridDrawInfoXo info;
  Grid->CalcDrawInfo(info);
  // Rows 11..17 fill the 175 pixels under the title; the hidden rows take
  // no room.
  EXPECT_EQ(Grid->CalcMaxTopLeft(TGridCoord{9, 19}, info).Y, 11);
  EXPECT_EQ(Grid->CalcMaxTopLeft(TGridCoord{9, 19}, info).X, 5);
  EXPECT_EQ(Grid->CalcMaxTopLeft(TGridCoord{0, 0}, info), (TGridCoord{0, 0}));
}

TEST_F(GridGeometryTest, OutBoundaryBands) {
  TGridOutBoundaryDataXo* bands = Grid->OutBoundaryData();
  TRect r;
  EXPECT_FALSE(bands->SideRect(r, 0));
  bands->SetTopIndent(12);
  ASSERT_TRUE(bands->SideRect(r, 0));
  EXPECT_EQ(r, Rect(0, 0, 400, 12));
  EXPECT_FALSE(bands->SideRect(r, 1));
  // A point in the band lies on no row, so on no cell.
  EXPECT_EQ(Grid->CellAtPos(10, 5), (TGridCoord{-1, -1}));
  // The band is painted in the fixed colour.
  const QImage image = Render();
  EXPECT_EQ(QColor(image.pixel(200, 5)), ColorToQColor(clBtnFace));
}

TEST(GridGeometryNoWindow, InvalidatingBeforeTheWindowExistsDoesNothing) {
  TTestGrid grid(nullptr);
  grid.InvalidateCell(1, 1);
  grid.InvalidateRow(1);
  grid.InvalidateCol(1);
  EXPECT_FALSE(grid.HandleAllocated());
  // Without a window the control's size stands for the client area.
  EXPECT_EQ(grid.CellRect(4, 4), Rect(260, 100, 320, 120));
}

// A negative width or height takes the cell's pixels and, down to minus the
// grid line width, its line; below that it counts as minus the line width,
// so a cell never reaches back over the one before it. The data grid hides
// a column with -1: it takes neither pixels nor a line of its own. The gap
// is what lies between the cell before the changed one and the cell after.
TEST_F(GridGeometryTest, NegativeExtentsNeverOverlapTheirNeighbours) {
  struct Case {
    const char* Name;
    std::function<TCustomGridXo*()> Setup;
    bool Rows;
    Integer Index;
    Integer Gap;
  };
  const auto coreGrid = [this](Integer lineWidth, Integer col, Integer width, Integer row,
                               Integer height) {
    return [=, this]() -> TCustomGridXo* {
      Grid->SetGridLineWidth(lineWidth);
      if (col >= 0)
        Grid->SetColWidths(col, width);
      if (row >= 0)
        Grid->SetRowHeights(row, height);
      return Grid;
    };
  };
  const auto dataGrid = [this]() -> TCustomGridXo* {
    auto* data = new TMemoryDataSet(Form);
    for (const char* name : {"A", "B", "C"})
      data->FieldDefs()->Add(name, ftInteger);
    data->Open();
    data->AppendRecord({Variant(1), Variant(2), Variant(3)});
    auto* source = new TDataSource(Form);
    source->SetDataSet(data);
    auto* grid = new TDBGridXo(Form);
    grid->SetBorderStyle(bsNone);
    grid->SetParent(Form);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetDataSource(source);
    for (const char* name : {"A", "B", "C"})
      grid->Columns()->Add()->SetFieldName(name);
    (*grid->Columns())[1]->SetVisible(false);
    return grid;
  };
  const Case cases[] = {
      {"a column of width 0 keeps its line", coreGrid(1, 2, 0, -1, 0), false, 2, 2},
      {"a column of width -1 takes no line", coreGrid(1, 2, -1, -1, 0), false, 2, 1},
      {"a column of width -10 counts as -1", coreGrid(1, 2, -10, -1, 0), false, 2, 1},
      {"a row of height -5 counts as -1", coreGrid(1, -1, 0, 2, -5), true, 2, 1},
      {"with two-pixel lines -1 keeps a pixel", coreGrid(2, 2, -1, -1, 0), false, 2, 3},
      {"with two-pixel lines -10 counts as -2", coreGrid(2, 2, -10, -1, 0), false, 2, 2},
      {"the data grid's hidden column", dataGrid, false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    TCustomGridXo* grid = c.Setup();
    const Integer before = c.Index - 1;
    const Integer after = c.Index + 1;
    const TRect last = c.Rows ? grid->CellRect(1, before) : grid->CellRect(before, 1);
    const TRect next = c.Rows ? grid->CellRect(1, after) : grid->CellRect(after, 1);
    const Integer gap = c.Rows ? next.Top - last.Bottom : next.Left - last.Right;
    EXPECT_EQ(gap, c.Gap);
    // The point right after the gap is in the next cell.
    TGridDrawInfoXo info;
    grid->CalcDrawInfo(info);
    const TGridCoord hit = c.Rows ? grid->CalcCoordFromPoint(next.Left + 2, next.Top, info)
                                  : grid->CalcCoordFromPoint(next.Left, next.Top + 2, info);
    EXPECT_EQ(c.Rows ? hit.Y : hit.X, after);
  }
}

}  // namespace
