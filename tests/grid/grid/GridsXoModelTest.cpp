/*
 * Tests the grid's stored state: counts, fixed and contra cells, widths and heights, options,
 * scroll extents, and what a changed count does to the current cell and selection. The extent
 * helpers are first tried on bare arrays and then through a grid, which starts without such arrays
 * and gets one when a size is set. Streaming tests copy the sizes from one grid to another through
 * a memory stream. Refused calls are checked for their exact message and mostly also for leaving
 * the state as it was.
 */
#include <climits>

#include "GridTestSupport.h"
#include "platform/runtime/ComponentStreams.h"

namespace {

// Fails when the call returns normally or the message differs. An exception of another type is not
// caught here and fails the test through the framework.
void ExpectGridError(const std::function<void()>& call, const char* message) {
  try {
    call();
    ADD_FAILURE() << "expected \"" << message << "\"";
  } catch (const EInvalidGridOperationXo& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

// Slot 0 of an extent array holds the number of entries and entry i sits in slot i + 1; an empty
// array stands for no stored sizes. So index 2 in ModifyExtents below means slot 3, and MoveExtent
// from 1 to 4 takes the 10 from slot 2 to slot 5, the entries between moving down by one.
TEST(GridExtents, ModifyUpdateMoveAndCompare) {
  TIntegerArray a;
  ModifyExtents(a, 0, 0, 7);
  EXPECT_TRUE(a.empty());
  UpdateExtents(a, 4, 64);
  EXPECT_EQ(a, (TIntegerArray{4, 64, 64, 64, 64}));
  a[2] = 10;
  a[4] = 30;
  // Only the new tail gets the default.
  UpdateExtents(a, 5, 5);
  EXPECT_EQ(a, (TIntegerArray{5, 64, 10, 64, 30, 5}));
  // From the index on every entry is reset, the old values after it lost.
  ModifyExtents(a, 2, 1, 1);
  EXPECT_EQ(a, (TIntegerArray{6, 64, 10, 1, 1, 1, 1}));
  MoveExtent(a, 1, 4);
  EXPECT_EQ(a, (TIntegerArray{6, 64, 1, 1, 1, 10, 1}));
  TIntegerArray none;
  MoveExtent(none, 0, 1);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(CompareExtents(TIntegerArray{}, TIntegerArray{}));
  EXPECT_FALSE(CompareExtents(TIntegerArray{}, TIntegerArray{1, 5}));
  EXPECT_FALSE(CompareExtents(TIntegerArray{1, 5}, TIntegerArray{1, 6}));
  EXPECT_TRUE(CompareExtents(TIntegerArray{1, 5}, TIntegerArray{1, 5}));
}

// The array holds two entries. Index 2, just behind the last, is still a valid place to insert, so
// those calls fail on the size alone.
TEST(GridExtents, ErrorsLeaveTheArrayAlone) {
  TIntegerArray a{2, 3, 4};
  ExpectGridError([&] { ModifyExtents(a, 3, 1, 0); }, "Grid index out of range");
  ExpectGridError([&] { ModifyExtents(a, -1, 1, 0); }, "Grid index out of range");
  ExpectGridError([&] { ModifyExtents(a, 0, -3, 0); }, "Too many rows or columns deleted");
  ExpectGridError([&] { ModifyExtents(a, 2, MaxGridExtentsSize, 0); },
                  "Grid too large for operation");
  // 2 + INT_MAX does not fit an Integer, so the limit has to hold without that sum wrapping round.
  ExpectGridError([&] { ModifyExtents(a, 2, INT_MAX, 0); }, "Grid too large for operation");
  EXPECT_EQ(a, (TIntegerArray{2, 3, 4}));
}

struct GridModelTest : GridFixture {
  void SetUp() override { MakeGrid(400, 200); }
};

TEST_F(GridModelTest, ConstructionDefaults) {
  // A grid of its own, as the fixture's has already been given a size. The form owns it.
  auto* grid = new TTestGrid(Form);
  EXPECT_EQ(grid->Width(), 320);
  EXPECT_EQ(grid->Height(), 120);
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->TopRow(), 1);
  EXPECT_EQ(grid->GridOptionsValue(), 0x1F);
  EXPECT_EQ(grid->HotTrackCell(), (TGridCoord{-1, -1}));
  EXPECT_EQ(grid->MouseDownCell(), (TGridCoord{-1, -1}));
  EXPECT_FALSE(grid->HasColWidths());
}

TEST_F(GridModelTest, CountsAndFixedCounts) {
  // 0 or less gives one column; FixedCols is lowered first.
  Grid->SetColCount(-3);
  EXPECT_EQ(Grid->ColCount(), 1);
  EXPECT_EQ(Grid->FixedCols(), 0);
  Grid->SetColCount(5);
  Grid->SetFixedCols(1);
  // Five fixed columns of five would leave none to scroll; at least one must remain.
  ExpectGridError([&] { Grid->SetFixedCols(5); },
                  "Fixed column count must be less than column count");
  ExpectGridError([&] { Grid->SetFixedRows(5); }, "Fixed row count must be less than row count");
  ExpectGridError([&] { Grid->SetFixedCols(-1); }, "Grid index out of range");
  EXPECT_EQ(Grid->FixedCols(), 1);
  Grid->SetRow(4);
  Grid->SetFixedRows(2);
  // Positions start again at the first scrollable cell.
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_EQ(Grid->TopRow(), 2);
  // Shrinking clamps the current cell.
  Grid->SetCol(4);
  // Column 4 no longer exists among three, so the last one, 2, becomes current.
  Grid->SetColCount(3);
  EXPECT_EQ(Grid->Col(), 2);
  ExpectGridError([&] { Grid->SetContraColCount(-1); }, "FContraColCount can not be negative.");
  ExpectGridError([&] { Grid->SetContraRowCount(-1); }, "FContraRowCount can not be negative.");
  EXPECT_EQ(Grid->ContraColCount(), 0);
}

TEST_F(GridModelTest, WidthsAndHeights) {
  // Reading beyond the last column gives the default width, while writing there is an error. Index
  // 5 is the first one outside a grid of five columns.
  EXPECT_EQ(Grid->ColWidths(1000), 64);
  ExpectGridError([&] { Grid->SetColWidths(5, 10); }, "Grid index out of range");
  EXPECT_EQ(Grid->ColWidths(4), 64);
  Grid->SetColWidths(2, 10);
  EXPECT_EQ(Grid->ColWidths(2), 10);
  EXPECT_EQ(Grid->TabStops(3), 1);
  Grid->SetTabStops(3, 0);
  EXPECT_EQ(Grid->TabStops(3), 0);
  Grid->SetRowHeights(3, 40);
  Grid->SetDefaultRowHeight(18);
  // Every stored height is dropped.
  EXPECT_FALSE(Grid->HasRowHeights());
  EXPECT_EQ(Grid->RowHeights(3), 18);
}

// Contra rows are numbered right after the normal ones: 5 and 6 with five rows, 7 and 8 once there
// are seven. A change of the row count therefore shifts their indexes, and FullRowCount counts
// both kinds.
TEST_F(GridModelTest, ContraRowsStayBehindTheNormalRows) {
  Grid->SetContraRowCount(2);
  Grid->SetRowHeights(5, 30);  // the first contra row
  Grid->SetRowHeights(2, 11);
  Grid->SetRowCount(7);
  EXPECT_EQ(Grid->FullRowCount(), 9);
  // Extents from the insertion point on return to the default.
  EXPECT_EQ(Grid->RowHeights(2), 11);
  EXPECT_EQ(Grid->RowHeights(7), 24);
  EXPECT_EQ(Grid->RowHeights(8), 24);
  Grid->SetRow(6);
  // The current row is clamped to the last normal row, 3, and not to a contra row, though indexes
  // 4 and 5 still exist.
  Grid->SetRowCount(4);
  EXPECT_EQ(Grid->Row(), 3);
  EXPECT_EQ(Grid->FullRowCount(), 6);
}

TEST_F(GridModelTest, DeleteRowMovesTheCurrentRowUpFirst) {
  Grid->SetRowCount(6);
  for (Integer r = 0; r < 6; ++r)
    Grid->SetRowHeights(r, 20 + r);
  Grid->SetRow(3);
  // The current row is the one deleted, so it must step up to row 2.
  Grid->DeleteRow(3);
  EXPECT_EQ(Grid->RowCount(), 5);
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_EQ(Grid->RowHeights(3), 24);
  // Any paint lock taken during the deletion must be released again, or the grid would stay
  // unpainted.
  EXPECT_FALSE(Grid->IsPaintLocked());
}

TEST_F(GridModelTest, OptionsAsANumber) {
  Grid->SetGridOptionsValue(0x1F | (1 << 12) | (1 << 13));
  // Row select drops always-show-editor and spans the anchor over the row.
  EXPECT_TRUE(Grid->GridOptions().Contains(goRowSelect));
  EXPECT_FALSE(Grid->GridOptions().Contains(goAlwaysShowEditor));
  EXPECT_EQ(Grid->Selection(), (TGridRect{1, 1, 4, 1}));
  // The number replaces the whole option set and does not add to it.
  Grid->SetGridOptionsValue(1 << 15);
  EXPECT_TRUE(Grid->GridOptions().Contains(goExtendVertLines));
}

// Row select scrolls columns smoothly: a scrollable column's new width moves
// the total by the difference, a fixed column's leaves it; rows are not smooth.
TEST_F(GridModelTest, SmoothAxisExtentFollowsLineExtents) {
  Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goRowSelect});
  const std::int64_t horz = Grid->HorzExtent();
  const std::int64_t vert = Grid->VertExtent();
  Grid->SetColWidths(2, Grid->ColWidths(2) + 30);
  EXPECT_EQ(Grid->HorzExtent(), horz + 30);
  Grid->SetColWidths(0, Grid->ColWidths(0) + 50);
  EXPECT_EQ(Grid->HorzExtent(), horz + 30);
  const Integer height = Grid->RowHeights(2);
  Grid->SetRowHeights(2, height + 10);
  EXPECT_EQ(Grid->RowHeights(2), height + 10);
  EXPECT_EQ(Grid->VertExtent(), vert);
}

TEST_F(GridModelTest, HugeCountsWithoutOverflow) {
  Grid->SetRowCount(200000000);
  // One title row is left out and each other row takes 24 pixels plus its line. The product,
  // 4,999,999,975, is beyond 32 bits, hence the 64-bit extent.
  EXPECT_EQ(Grid->VertExtent(), std::int64_t(200000000 - 1) * 25);
  PressKey(VK_END, {ssCtrl});
  EXPECT_EQ(Grid->Row(), 200000000 - 1);
  // Seven rows of 25 pixels fill the 175 under the title, so the last seven rows are in view.
  EXPECT_EQ(Grid->TopRow(), 200000000 - 7);
  // A stored height would need an array beyond the limit.
  ExpectGridError([&] { Grid->SetRowHeights(3, 10); }, "Grid too large for operation");
  EXPECT_FALSE(Grid->HasRowHeights());
  PressKey(VK_HOME, {ssCtrl});
  EXPECT_EQ(Grid->TopRow(), 1);
}

// Writes the grid's stored properties and reads them into target.
void StreamGrid(TCustomGridXo& source, TCustomGridXo& target, TCustomGridXo* ancestor = nullptr) {
  TMemoryStream stream;
  TWriter writer(&stream);
  writer.SetAncestor(ancestor);
  writer.WriteProperties(&source);
  // The end mark is what EndOfList looks for; without it the reading loop would not know where to
  // stop.
  writer.WriteListEnd();
  // Back to the start, since writing left the position behind the last byte.
  stream.SetPosition(0);
  TReader reader(&stream);
  while (!reader.EndOfList())
    reader.ReadProperty(&target);
}

TEST(GridStreaming, WidthsAndHeightsOfTheNormalCellsGoWithTheForm) {
  TTestGrid source(nullptr);
  source.SetColCount(4);
  source.SetRowCount(3);
  source.SetContraColCount(1);
  TTestGrid untouched(nullptr);
  untouched.SetColCount(4);
  // Nothing was sized in the source, so reading must not create size arrays in the target.
  StreamGrid(source, untouched);
  EXPECT_FALSE(untouched.HasColWidths());
  EXPECT_FALSE(untouched.HasRowHeights());

  source.SetColWidths(2, 120);
  source.SetColWidths(4, 33);  // a contra column: not stored
  source.SetRowHeights(1, 40);
  TTestGrid target(nullptr);
  target.SetColCount(4);
  target.SetRowCount(3);
  target.SetContraColCount(1);
  StreamGrid(source, target);
  for (Integer i = 0; i < 4; ++i)
    EXPECT_EQ(target.ColWidths(i), source.ColWidths(i)) << i;
  // The contra column's 33 stayed behind, so the target keeps its default there.
  EXPECT_EQ(target.ColWidths(4), 64);
  EXPECT_EQ(target.RowHeights(1), 40);
  EXPECT_EQ(target.RowHeights(2), 24);

  // A smaller grid takes what fits; without SaveCellExtents nothing goes.
  TTestGrid smaller(nullptr);
  // Columns 0 to 2 exist here; the width sent for column 3 has no place and is dropped without an
  // error.
  smaller.SetColCount(3);
  StreamGrid(source, smaller);
  EXPECT_EQ(smaller.ColWidths(2), 120);
  source.SetSaveCellExtents(false);
  TTestGrid none(nullptr);
  none.SetColCount(4);
  StreamGrid(source, none);
  EXPECT_FALSE(none.HasColWidths());
  // Against an equal ancestor nothing is written either.
  source.SetSaveCellExtents(true);
  TTestGrid same(nullptr);
  same.SetColCount(4);
  // The source serves as its own ancestor, so no property differs and the target keeps its
  // defaults.
  StreamGrid(source, same, &source);
  EXPECT_FALSE(same.HasColWidths());
}

// A new column or row count ends a range selection: the selection is the
// current cell again.
TEST_F(GridModelTest, ACountChangeEndsTheRangeSelection) {
  Grid->SetRowCount(10);
  Grid->SetColCount(6);
  const struct {
    const char* Name;
    std::function<void()> Change;
  } cases[] = {
      {"RowCount", [&] { Grid->SetRowCount(12); }},
      {"ColCount", [&] { Grid->SetColCount(7); }},
  };
  // Both cases run on the same grid, so each starts by putting the current cell back to (1, 1).
  // Both counts grow, which keeps (2, 2) a valid cell: the range ends because of the change
  // itself, not through clamping.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Grid->SetCol(1);
    Grid->SetRow(1);
    PressKey(VK_DOWN, {ssShift});
    PressKey(VK_RIGHT, {ssShift});
    // Makes sure there is a range to lose; otherwise the check after the change would prove
    // nothing.
    ASSERT_EQ(Grid->Selection(), (TGridRect{1, 1, 2, 2}));
    c.Change();
    const TGridCoord current{Grid->Col(), Grid->Row()};
    EXPECT_EQ(Grid->Selection(), (TGridRect{current.X, current.Y, current.X, current.Y}));
  }
}

}  // namespace
