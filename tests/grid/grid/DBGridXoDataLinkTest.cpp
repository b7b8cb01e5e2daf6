// The data grid over a dataset of several thousand records: one data row
// per buffer record, the current row following the current record while
// the dataset scrolls, the view position around a walk, the field map and
// leaving the grid with an untouched new record.
#include "tests/grid/grid/DBGridTestSupport.h"

#include "grid/editors/ButtonPainting.h"
#include "platform/ui/Themes.h"
#include "tests/platform/ui/UiTestControls.h"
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

namespace {

// A grid of its own columns over one of several datasets of payments that
// the data source is pointed at in turn, or that is reopened with other
// fields.
struct GridDataSetSwitchTest : testing::Test {
  TForm* Form = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;

  void SetUp() override {
    ResetKeyboardState();
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(440, 300);
    Source = new TDataSource(Form);
    Grid = new TDBGridXo(Form);
    Grid->SetBorderStyle(bsNone);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 420, 280);
    Grid->SetOptionsXo(Grid->OptionsXo().Include(dghAutoSortMarking));
    for (const char* name : {"NAME", "SUMMA", "NOTE"}) {
      TColumnXo* column = Grid->Columns()->Add();
      column->SetFieldName(name);
      column->Title()->SetTitleButton(true);
    }
    (*Grid->Columns())[1]->Footer()->SetValueType(fvtSum);
    Grid->SetFooterRowCount(1);
    Grid->SumList()->SetActive(true);
  }
  void TearDown() override {
    delete Form;
    ResetKeyboardState();
  }

  // A dataset of the given fields (name, type) and records, open.
  TMemoryDataSet* Payments(std::vector<std::pair<const char*, TFieldType>> fields,
                           std::vector<std::vector<Variant>> records) {
    auto* data = new TMemoryDataSet(Form);
    Fill(data, fields, records);
    return data;
  }
  static void Fill(TMemoryDataSet* data, std::vector<std::pair<const char*, TFieldType>> fields,
                   std::vector<std::vector<Variant>> records) {
    data->FieldDefs()->Clear();
    for (const auto& [name, type] : fields)
      data->FieldDefs()->Add(name, type, type == ftString ? 30 : 0);
    data->Open();
    for (const std::vector<Variant>& record : records) {
      data->Append();
      for (size_t i = 0; i < record.size(); ++i)
        (*data->Fields())[static_cast<Integer>(i)]->SetValue(record[i]);
      data->Post();
    }
    data->First();
  }
  TColumnXo* Column(Integer i) const { return (*Grid->Columns())[i]; }
  AnsiString Footer() const {
    AnsiString text;
    Grid->GetFooterValue(0, Column(1), text);
    return text;
  }
  // The field each column shows: the dataset's own, found by name, or none.
  void ExpectColumnsOn(TDataSet* data, const std::string& when) {
    for (Integer i = 0; i < Grid->Columns()->Count(); ++i) {
      TField* wanted = data->FindField(Column(i)->FieldName());
      EXPECT_EQ(Column(i)->Field(), wanted) << when << ": column " << Column(i)->FieldName();
    }
  }
  void ClickTitle(Integer dataCol) {
    const TRect r = Grid->CellRect(Grid->DataToRawColumn(dataCol), 0);
    SystemClientClick(Grid->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
};

// The data source pointed at another dataset, then that dataset reopened
// with other fields, under a grid that is open and painted: the columns
// find their fields again by name each time (a column whose field is gone
// shows nothing), and the footer sum, a click on a title and an edit of a
// cell all work on the dataset the grid shows.
TEST_F(GridDataSetSwitchTest, ColumnsFindTheirFieldsAgainInANewDataset) {
  TMemoryDataSet* first = Payments({{"NAME", ftString}, {"SUMMA", ftFloat}, {"NOTE", ftString}},
                                   {{"Аренда"_a, 100.0, "май"_a}, {"Связь"_a, 20.0, Variant()}});
  TMemoryDataSet* second = Payments({{"SUMMA", ftInteger}, {"NAME", ftString}},
                                    {{Variant(7), "Налог"_a}, {Variant(8), "Вода"_a}});
  Source->SetDataSet(first);
  Grid->SetDataSource(Source);
  Form->Show();
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid over the first payments"));
  ExpectColumnsOn(first, "first");
  EXPECT_EQ(Footer(), "120");

  std::vector<AnsiString> sortedBy;
  Grid->OnSortMarkingChanged = [&](TObject*) {
    for (TColumnXo* column : Grid->SortMarkedColumns())
      sortedBy.push_back(column->Field() ? column->Field()->FieldName() + "@" +
                                               column->Field()->DataSet()->Name()
                                         : AnsiString("-"));
  };
  first->SetName("First");
  second->SetName("Second");

  Source->SetDataSet(second);
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid over the second payments"));
  ExpectColumnsOn(second, "switched");
  EXPECT_EQ(Footer(), "15");

  // The second dataset reopened with other fields: NOTE is back, SUMMA
  // is another field; the first dataset is freed meanwhile.
  delete first;
  second->Last();
  while (!second->IsEmpty())
    second->Delete();
  second->Close();
  Fill(second, {{"NOTE", ftString}, {"NAME", ftString}, {"SUMMA", ftFloat}},
       {{"срочно"_a, "Касса"_a, 1.0}, {Variant(), "Банк"_a, 2.0}});
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid over the reopened payments"));
  ExpectColumnsOn(second, "reopened");
  EXPECT_EQ(Footer(), "3");

  ClickTitle(0);
  EXPECT_EQ(sortedBy, std::vector<AnsiString>{"NAME@Second"});

  // An edit of the first record's note goes into the reopened dataset.
  Grid->SetFocus();
  Grid->SetSelectedIndex(2);
  PressKey(VK_F2);
  ASSERT_TRUE(Grid->InplaceEditor() && Grid->InplaceEditor()->Visible());
  Grid->InplaceEditor()->SelectAll();
  TypeOnKeys(QString::fromUtf8("позже"));
  PressKey(VK_DOWN);
  second->First();
  EXPECT_EQ(second->FieldByName("NOTE")->AsString(), "позже"_a);
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid after the edit"));
}

}  // namespace
