// The data grid's layout: default columns that follow the dataset's
// fields, fixed and frozen columns, the core widths after hiding, moving
// and sizing columns, automatic fitting, row heights and the locks.
#include "grid/editors/ButtonPainting.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/grid/grid/DBGridTestSupport.h"

namespace {

// Counts the layouts (each one sets the column attributes twice).
class TCountingGrid : public TTestDBGrid {
  RUNTIME_CLASS(TCountingGrid, TTestDBGrid)
 public:
  using TTestDBGrid::TTestDBGrid;
  Integer AttributeRuns = 0;
  void SetColumnAttributes() override {
    ++AttributeRuns;
    TTestDBGrid::SetColumnAttributes();
  }
};

struct GridLayoutTest : DBGridFixture {
  // A second grid over the same data, with default columns.
  TCountingGrid* Plain = nullptr;
  void SetUp() override {
    DBGridFixture::SetUp();
    Plain = new TCountingGrid(Form);
    Plain->SetParent(Form);
    Plain->SetBounds(0, 0, 400, 200);
  }
  std::vector<AnsiString> ColumnFields(const TCustomDBGridXo* grid) const {
    std::vector<AnsiString> names;
    for (Integer i = 0; i < grid->Columns()->Count(); ++i)
      names.push_back((*grid->Columns())[i]->FieldName());
    return names;
  }
};

TEST_F(GridLayoutTest, WithoutDataOneEmptyDefaultColumn) {
  EXPECT_EQ(Plain->Columns()->Count(), 1);
  EXPECT_FALSE(Plain->Columns()->GetState());
  EXPECT_EQ(Plain->ColCount(), 2);
  EXPECT_EQ(Plain->FixedCols(), 1);
  EXPECT_EQ(Plain->RowCount(), 2);  // title and one empty data row
  Plain->SetOptions(Plain->Options() - TDBGridOptions{dgIndicator});
  EXPECT_EQ(Plain->IndicatorOffset(), 0);
  EXPECT_EQ(Plain->DataToRawColumn(0), 0);
  EXPECT_EQ(Plain->FixedCols(), 0);
}

TEST_F(GridLayoutTest, DefaultColumnsFollowTheVisibleFields) {
  Plain->SetDataSource(Source);
  EXPECT_EQ(ColumnFields(Plain), (std::vector<AnsiString>{"NAME", "SUMMA", "NOTE"}));
  TColumnXo* summa = (*Plain->Columns())[1];
  summa->SetColor(clLime);
  Data->FieldByName("NAME")->SetVisible(false);
  EXPECT_EQ(ColumnFields(Plain), (std::vector<AnsiString>{"SUMMA", "NOTE"}));
  EXPECT_EQ((*Plain->Columns())[0], summa);  // kept with its settings
  EXPECT_EQ(summa->Color(), clLime);
  // A stored column makes the default ones go at the next layout.
  TColumnXo* own = Plain->Columns()->Add();
  own->SetFieldName("NAME");
  own->Title()->SetCaption("Контрагент"_a);
  EXPECT_EQ(ColumnFields(Plain), std::vector<AnsiString>{"NAME"});
  EXPECT_TRUE(Plain->Columns()->GetState());
  // Clearing the columns returns to default ones.
  Plain->Columns()->Clear();
  EXPECT_EQ(ColumnFields(Plain), (std::vector<AnsiString>{"SUMMA", "NOTE"}));
  Data->Close();
  EXPECT_EQ(Plain->Columns()->Count(), 1);
  EXPECT_EQ((*Plain->Columns())[0]->Field(), nullptr);
}

TEST_F(GridLayoutTest, HiddenMovedAndSizedColumnsReachTheCore) {
  TDBGridColumnsXo& columns = *Grid->Columns();
  columns[0]->SetWidth(120);
  columns[1]->SetWidth(80);
  columns[2]->SetWidth(60);
  columns[1]->SetVisible(false);
  EXPECT_EQ(Grid->ColWidths(2), -1);
  EXPECT_EQ(Grid->VisibleColumns(), (TColumnsXoList{columns[0], columns[2]}));
  Grid->SetOptions(Grid->Options() - TDBGridOptions{dgColLines});
  EXPECT_EQ(Grid->ColWidths(2), 0);
  columns[1]->SetVisible(true);
  columns[2]->SetIndex(0);
  EXPECT_EQ(Grid->ColWidths(1), 60);
  EXPECT_EQ(Grid->ColWidths(2), 120);
  EXPECT_EQ(Grid->ColWidths(3), 80);
  // The user sizes a column in the core; the column takes the width
  // within its limits.
  columns[1]->SetMaxWidth(100);
  Grid->SetColWidths(2, 150);
  EXPECT_EQ(columns[1]->Width(), 100);
  EXPECT_EQ(Grid->ColWidths(2), 100);
  Grid->SetColWidths(3, 95);
  EXPECT_EQ(columns[2]->Width(), 95);
}

TEST_F(GridLayoutTest, FrozenColumnsStopBeforeTheLastVisibleOne) {
  Grid->SetFrozenCols(1);
  EXPECT_EQ(Grid->FixedCols(), 2);
  EXPECT_EQ(Grid->FrozenColCount(), 1);
  Grid->SetFrozenCols(10);
  EXPECT_EQ(Grid->FixedCols(), 3);
  EXPECT_EQ(Grid->FrozenColCount(), 2);
}

TEST_F(GridLayoutTest, CellTypesSplitTheGrid) {
  Grid->SetFooterRowCount(1);
  struct Case {
    Integer Col, Row;
    TCellAreaKindXo ColKind, RowKind;
    Integer DataCol, DataRow;
  };
  const Integer last = Grid->RowCount() - 1;
  for (const Case& c :
       {Case{0, 0, cakIndicator, cakTitle, 0, 0}, Case{2, 0, cakData, cakTitle, 1, 0},
        Case{1, 1, cakData, cakData, 0, 0}, Case{3, last, cakData, cakData, 2, last - 1},
        Case{1, last + 1, cakData, cakFooter, 0, 0}}) {
    Integer dataCol = -9;
    Integer dataRow = -9;
    const TCellTypeXo type = Grid->GetCellType(c.Col, c.Row, dataCol, dataRow);
    EXPECT_EQ(type.ColKind, c.ColKind) << c.Col << "," << c.Row;
    EXPECT_EQ(type.RowKind, c.RowKind) << c.Col << "," << c.Row;
    EXPECT_EQ(dataCol, c.DataCol);
    EXPECT_EQ(dataRow, c.DataRow);
  }
  EXPECT_EQ(Grid->ContraRowCount(), 1);
}

TEST_F(GridLayoutTest, AutoFitSharesTheClientWidthAndRespectsACap) {
  TDBGridColumnsXo& columns = *Grid->Columns();
  for (Integer i = 0; i < 3; ++i)
    columns[i]->SetWidth(100);
  columns[1]->SetMaxWidth(50);
  Grid->SetAutoFitColWidths(true);
  EXPECT_EQ(columns[1]->Width(), 50);
  const Integer indicator = Grid->ColWidths(0);
  // Lines: one per visible column and one after the indicator.
  const Integer room = Grid->ClientWidth() - indicator - 1 - 3 - 50;
  EXPECT_EQ(columns[0]->Width() + columns[2]->Width(), room);
  EXPECT_LE(std::abs(columns[0]->Width() - columns[2]->Width()), 1);
  Grid->SetAutoFitColWidths(false);
  EXPECT_EQ(columns[0]->Width(), 100);
}

// Fitted columns leave no horizontal bar however the grid is resized; a
// page kept from an older width once showed the bar that the range had
// just hidden, and the resizes that followed never ended.
TEST_F(GridLayoutTest, AutoFitSettlesItsScrollBarsAfterResizing) {
  Grid->VertScrollBar()->SetVisibleMode(sbAlwaysShowXo);
  Grid->SetAutoFitColWidths(true);
  for (const auto& [width, height] : {std::pair{300, 200}, {420, 240}, {380, 120}, {400, 260}}) {
    Grid->SetBounds(0, 0, width, height);
    Application->ProcessMessages();
    EXPECT_FALSE(Grid->WindowHandle()->ScrollBarShown(SB_HORZ)) << width << "x" << height;
    EXPECT_TRUE(Grid->WindowHandle()->ScrollBarShown(SB_VERT)) << width << "x" << height;
    EXPECT_EQ(Grid->HorzPage(), Grid->ClientWidth() - Grid->ColWidths(0) - 1);
  }
}

TEST_F(GridLayoutTest, FitRowHeightToTextRoundsToWholeLines) {
  TCanvas* canvas = Grid->Canvas();
  canvas->Font()->Assign(Grid->Font());
  const Integer text = canvas->TextHeight("Wg");
  const Integer decoration = 3 + Grid->GridLineWidth();
  Grid->BeginUpdate();
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghFitRowHeightToText});
  Grid->SetRowHeight(decoration + text + text / 2 + 1);  // more than half a line over
  Grid->EndUpdate();
  EXPECT_EQ(Grid->DefaultDataRowHeight(), decoration + 2 * text);
  EXPECT_EQ(Grid->RowLines(), 2);
  EXPECT_EQ(Grid->RowHeight(), decoration);
  EXPECT_EQ(Grid->DefaultRowHeight(), Grid->DefaultDataRowHeight());
}

TEST_F(GridLayoutTest, RecordNumbersWidenTheIndicator) {
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghShowRecNo});
  TCanvas* canvas = Grid->Canvas();
  canvas->Font()->Assign(Grid->Font());
  canvas->Font()->SetSize(Grid->Font()->Size() - 1);
  EXPECT_EQ(Grid->GetIndicatorWidth(), canvas->TextWidth("00") + 11 + 2);  // 30 records
  EXPECT_EQ(Grid->ColWidths(0), Grid->GetIndicatorWidth());
  Grid->SetOptions(Grid->Options() - TDBGridOptions{dgIndicator});
  EXPECT_EQ(Grid->IndicatorOffset(), 1);  // the record numbers keep the column
  EXPECT_EQ(Grid->GetIndicatorWidth(), std::max(canvas->TextWidth("00") + 2 + 2, 11));
}

TEST_F(GridLayoutTest, ChangesInsideAnUpdateCostOneLayout) {
  Plain->SetDataSource(Source);
  Plain->AttributeRuns = 0;
  Plain->BeginUpdate();
  Plain->SetFooterRowCount(1);
  Plain->SetRowLines(2);
  Plain->SetOptions(Plain->Options() - TDBGridOptions{dgIndicator});
  TColumnXo* column = (*Plain->Columns())[0];
  column->SetVisible(false);
  EXPECT_EQ(Plain->AttributeRuns, 0);
  Plain->EndUpdate();
  EXPECT_EQ(Plain->AttributeRuns, 2);
  EXPECT_EQ(Plain->IndicatorOffset(), 0);
  EXPECT_EQ(Plain->ColWidths(0), -1);

  // A layout asked for under a layout lock runs once at its end.
  Plain->AttributeRuns = 0;
  Plain->BeginLayout();
  Plain->BeginLayout();
  Plain->LayoutChanged();
  Plain->LayoutChanged();
  Plain->EndLayout();
  EXPECT_EQ(Plain->AttributeRuns, 0);
  Plain->EndLayout();
  EXPECT_EQ(Plain->AttributeRuns, 2);
  // Unbalanced ends do nothing.
  Plain->EndLayout();
  Plain->EndUpdate();
  Plain->CancelUpdate();
  EXPECT_FALSE(Plain->LayoutLocked());
}

TEST_F(GridLayoutTest, AFailingLayoutReleasesTheLocks) {
  Plain->SetDataSource(Source);
  // Default columns map fields strictly: a name the dataset lacks raises.
  class TStrictGrid : public TTestDBGrid {
   public:
    using TTestDBGrid::TTestDBGrid;
    bool Broken = false;
    void DefineFieldMap() override {
      TTestDBGrid::DefineFieldMap();
      if (Broken)
        DataLink()->AddMapping("НЕТ_ПОЛЯ"_a);
    }
  };
  auto* strict = new TStrictGrid(Form);
  strict->SetParent(Form);
  strict->SetDataSource(Source);
  strict->Broken = true;
  EXPECT_THROW(strict->LayoutChanged(), Exception);
  EXPECT_FALSE(strict->LayoutLocked());
  EXPECT_FALSE(strict->Updating());
  EXPECT_EQ(strict->Columns()->UpdateCount(), 0);
  strict->Broken = false;
  strict->LayoutChanged();
  EXPECT_EQ(strict->Columns()->Count(), 3);
}

// A width the core gives a right-anchored (contra) column is the column's
// Width, and the next layout keeps it.
TEST_F(GridLayoutTest, AContraColumnSizedInTheCoreKeepsItsWidth) {
  Grid->SetStoredContraColCount(1);
  ASSERT_EQ(Grid->ContraColCount(), 1);
  const Integer raw = Grid->ColCount();  // the last column, anchored right
  Grid->SetColWidths(raw, 150);
  EXPECT_EQ((*Grid->Columns())[2]->Width(), 150);
  Grid->LayoutChanged();
  EXPECT_EQ(Grid->ColWidths(raw), 150);
}

// A data row sized by the user with the mouse gives every data row its
// height (RowHeight, RowLines 0), also after the next layout.
TEST_F(GridLayoutTest, ARowSizedByTheUserSizesEveryRow) {
  Plain->SetVisible(false);  // it lies over Grid
  Grid->SetRowSizingAllowed(true);
  Application->ProcessMessages();
  const Integer top = Grid->GetTopDataOffset();
  const Integer before = Grid->RowHeights(top);
  const TRect indicator = Grid->CellRect(0, top);
  const QPoint origin = Grid->Handle()->ClientRectInWidget().topLeft();
  SystemDrag(Grid->Handle(), origin + QPoint(5, indicator.Bottom - 1),
             origin + QPoint(5, indicator.Bottom + 11), [] { Application->ProcessMessages(); });
  const Integer sized = Grid->RowHeights(top);
  ASSERT_GT(sized, before + 6);
  EXPECT_EQ(Grid->RowHeight(), sized);
  EXPECT_EQ(Grid->RowLines(), 0);
  EXPECT_EQ(Grid->RowHeights(top + 3), sized);
  Grid->LayoutChanged();
  EXPECT_EQ(Grid->RowHeights(top), sized);
}

// The indicator makes room for the row-select check boxes: the text width
// of "0" and a check box more.
TEST_F(GridLayoutTest, RowSelectCheckBoxesWidenTheIndicator) {
  const Integer plain = Grid->GetIndicatorWidth();
  Grid->SetIndicatorOptions(Grid->IndicatorOptions() +
                            TDBGridXoIndicatorOptions{gioShowRowselCheckboxesXo});
  TCanvas* canvas = Grid->Canvas();
  canvas->Font()->Assign(Grid->Font());
  canvas->Font()->SetSize(Grid->Font()->Size() - 1);
  const Integer boxes = canvas->TextWidth("0") + CheckBoxWidth();
  EXPECT_EQ(Grid->GetIndicatorWidth(), plain + boxes);
  EXPECT_EQ(Grid->ColWidths(0), plain + boxes);
}

// With auto-fit and dghResizeWholeRightPart, a column widened by a drag of
// its title's line takes the room from every fitted column on its right,
// by their widths.
TEST_F(GridLayoutTest, WideningAColumnTakesFromTheWholeRightPart) {
  TDBGridColumnsXo& columns = *Grid->Columns();
  for (Integer i = 0; i < 3; ++i)
    columns[i]->SetWidth(100);
  Plain->SetVisible(false);  // it lies over Grid
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghResizeWholeRightPart});
  Grid->SetAutoFitColWidths(true);
  Application->ProcessMessages();
  const Integer right1 = columns[1]->Width();
  const Integer right2 = columns[2]->Width();
  const TRect title = Grid->CellRect(1, 0);
  const QPoint origin = Grid->Handle()->ClientRectInWidget().topLeft();
  SystemDrag(Grid->Handle(), origin + QPoint(title.Right - 1, title.Top + 5),
             origin + QPoint(title.Right + 39, title.Top + 5),
             [] { Application->ProcessMessages(); });
  ASSERT_GT(columns[0]->Width(), title.Width() + 30);
  EXPECT_NEAR(columns[1]->Width(), right1 - 20, 2);
  EXPECT_NEAR(columns[2]->Width(), right2 - 20, 2);
}

}  // namespace
