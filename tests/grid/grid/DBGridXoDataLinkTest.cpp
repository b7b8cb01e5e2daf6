// The data grid over a dataset of several thousand records: one data row
// per buffer record, the current row following the current record while
// the dataset scrolls, the view position around a walk, the field map and
// leaving the grid with an untouched new record.
#include "tests/grid/grid/DBGridTestSupport.h"

#include "grid/editors/ButtonPainting.h"
#include "platform/ui/Themes.h"
#include "tests/support/OnScreen.h"

namespace {

struct GridRowsTest : testing::TestWithParam<Integer> {
  static constexpr Integer Records = 5000;
  TForm* Form = nullptr;
  TMemoryDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TTestDBGrid* Grid = nullptr;

  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(500, 900);
    Data = new TMemoryDataSet(Form);
    Data->FieldDefs()->Add("N", ftInteger);
    Data->FieldDefs()->Add("NAME", ftString, 20);
    Data->Open();
    for (Integer i = 1; i <= Records; ++i)
      Data->AppendRecord({i, "Запись "_a + std::to_string(i)});
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TTestDBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 480, GetParam());
    Grid->SetDataSource(Source);
    Form->Show();
    // The client area is final once the form shows; sizes are laid out
    // again from it.
    Grid->LayoutChanged();
  }
  void TearDown() override { delete Form; }

  // The grid shows the buffer: rows, current row and record numbers agree.
  void ExpectRowsMatchTheBuffer(const std::string& step) {
    SCOPED_TRACE(step);
    TDataLink* link = Grid->DataLink();
    const Integer top = Grid->GetTopDataOffset();
    ASSERT_EQ(Grid->RowCount(), link->RecordCount() + top);
    EXPECT_EQ(Grid->Row(), link->ActiveRecord() + top);
    EXPECT_TRUE(Grid->IsCurrentDataRow(link->ActiveRecord()));
    const Integer first = Grid->GetRecNoOfDataRow(0);
    for (Integer row = 0; row < link->RecordCount(); ++row)
      ASSERT_EQ(Grid->GetRecNoOfDataRow(row), first + row);
    EXPECT_EQ(first + link->ActiveRecord(), Data->RecNo());
    EXPECT_EQ(Data->FieldByName("N")->AsInteger(), Data->RecNo());
  }
};

TEST_P(GridRowsTest, TheCurrentRowFollowsTheDatasetThroughAWalk) {
  const Integer top = Grid->GetTopDataOffset();
  const Integer step = Grid->DefaultDataRowHeight() + Grid->GridLineWidth();
  const Integer fixed = Grid->TitleRowHeight() + Grid->GridLineWidth();
  EXPECT_EQ(Grid->DataLink()->BufferCount(), std::max((Grid->ClientHeight() - fixed) / step, 1));
  EXPECT_EQ(Grid->FixedRows(), top);
  ExpectRowsMatchTheBuffer("first");

  struct Move {
    const char* Name;
    std::function<void()> Run;
  };
  const std::vector<Move> walk = {
      {"down 3", [&] { Data->MoveBy(3); }},
      {"down 40", [&] { Data->MoveBy(40); }},
      {"up 1", [&] { Data->MoveBy(-1); }},
      {"up 25", [&] { Data->MoveBy(-25); }},
      {"record 2500", [&] { Data->SetRecNo(2500); }},
      {"last", [&] { Data->Last(); }},
      {"up 7", [&] { Data->MoveBy(-7); }},
      {"down past the end", [&] { Data->MoveBy(100); }},
      {"first", [&] { Data->First(); }},
      {"grid moves", [&] { Grid->MoveBy(12); }},
  };
  for (const Move& move : walk) {
    move.Run();
    ExpectRowsMatchTheBuffer(move.Name);
  }
  EXPECT_EQ(Data->RecNo(), 13);
}

TEST_P(GridRowsTest, ViewPositionSurvivesAWalkThroughTheData) {
  Data->SetRecNo(1234);
  Data->MoveBy(-3);
  Data->MoveBy(3);
  const Integer row = Grid->Row();
  const Integer firstShown = Grid->GetRecNoOfDataRow(0);
  Grid->SaveViewPosition();
  Data->Last();
  Data->First();
  Grid->RestoreViewPosition();
  EXPECT_EQ(Data->RecNo(), 1234);
  EXPECT_EQ(Grid->Row(), row);
  EXPECT_EQ(Grid->GetRecNoOfDataRow(0), firstShown);
}

INSTANTIATE_TEST_SUITE_P(GridHeights, GridRowsTest, testing::Values(30, 200, 481, 860));

using GridLinkTest = DBGridFixture;

TEST_F(GridLinkTest, ViewPositionOffsetOfAnEvenBuffer) {
  // Ten records shown, the current one at buffer index 7: the offset is
  // 7 - 5 + 1 = 3, so record 5 of the window is remembered.
  Grid->DataLink()->SetBufferCount(10);
  Data->SetRecNo(18);
  while (Grid->DataLink()->ActiveRecord() != 7)
    Data->MoveBy(Grid->DataLink()->ActiveRecord() < 7 ? 1 : -1);
  const Integer recNo = Data->RecNo();
  Grid->SaveViewPosition();
  EXPECT_EQ(Data->RecNo(), recNo);
  Data->First();
  Grid->RestoreViewPosition();
  EXPECT_EQ(Data->RecNo(), recNo);
}

TEST_F(GridLinkTest, TheFieldMapIsTolerantForOwnColumnsOnly) {
  TGridDataLinkXo* link = Grid->DataLink();
  EXPECT_TRUE(link->Tolerant());
  EXPECT_EQ(link->FieldCount(), 3);
  link->ClearMapping();
  for (Integer i = 0; i < 9; ++i)
    link->AddMapping(i == 4 ? "ОТСУТСТВУЕТ"_a : AnsiString("NOTE"));
  EXPECT_EQ(link->FieldMapCapacity(), 16);
  EXPECT_EQ(link->Fields(4), nullptr);
  EXPECT_EQ(link->Fields(8), Data->FieldByName("NOTE"));
  EXPECT_EQ(link->Fields(9), nullptr);
  EXPECT_FALSE(link->DefaultFields());
  link->SetTolerant(false);
  EXPECT_THROW(link->AddMapping("ОТСУТСТВУЕТ"_a), Exception);
}

TEST_F(GridLinkTest, LeavingTheGridDiscardsAnUntouchedNewRecord) {
  TEdit* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetBounds(0, 270, 100, 24);
  Grid->SetFocus();
  Data->Append();
  const Integer rows = Data->RowCount();
  other->SetFocus();
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->RowCount(), rows);
}

}  // namespace

// A flat grid's buttons in its cells are as wide as a flat button, not as
// the scroll bar: the screen shows the cell's own background left of it.
struct GridCellButtonsTest : DBGridFixture {
  void SetUp() override {
    SetThemesEnabled(false);
    DBGridFixture::SetUp();
  }
  void TearDown() override {
    DBGridFixture::TearDown();
    SetThemesEnabled(true);
  }
};

TEST_F(GridCellButtonsTest, AFlatGridsCellButtonsAreFlatButtonWide) {
  const Integer flat = FlatButtonWidth() + 1;  // its separating strip included
  const Integer wide = GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_LT(flat + 3, wide);
  Grid->SetVisible(false);
  auto* grid = new TDBGridXo(Form);
  grid->SetFlat(true);
  grid->SetBorderStyle(bsNone);  // client and screen pixels alike
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 400, 260);
  grid->SetDataSource(Source);
  TColumnXo* note = grid->Columns()->Add();
  note->SetFieldName("NOTE");
  note->SetWidth(120);
  note->SetButtonStyle(cbsEllipsis);
  note->SetAlwaysShowEditButton(true);
  grid->SetEditButtonsShowOptions({});
  ASSERT_TRUE(ShownOnScreen(grid, "the grid"));
  const QImage seen = OnScreen(grid);
  // The third record has no note: its cell is empty but for the button.
  const TRect cell = grid->CellRect(grid->IndicatorOffset(), grid->GetTopDataOffset() + 2);
  const QRgb background = seen.pixel(cell.Left + 3, (cell.Top + cell.Bottom) / 2);
  const auto marked = [&](Integer from, Integer to) {
    Integer count = 0;
    for (Integer x = from; x < to; ++x)
      for (Integer y = cell.Top + 2; y < cell.Bottom - 2; ++y)
        count += seen.pixel(x, y) != background ? 1 : 0;
    return count;
  };
  EXPECT_GT(marked(cell.Right - flat, cell.Right), 0) << "the button";
  EXPECT_EQ(marked(cell.Right - wide + 1, cell.Right - flat - 1), 0) << "left of the button";
}
