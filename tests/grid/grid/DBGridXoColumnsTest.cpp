// Columns of the data grid: defaulted settings, width limits, sort markers,
// copying and storage names.
#include "tests/grid/grid/DBGridTestSupport.h"

namespace {

using GridColumnsTest = DBGridFixture;

// The collection is built on a null grid, so the values read here can come neither from a grid nor
// from its ColumnDefValues. Reading a setting must therefore cope with having no grid behind the
// column.
TEST(GridColumnWithoutGrid, ReportsTheFallbackDefaults) {
  TDBGridColumnsXo columns(nullptr);
  TColumnXo* column = columns.Add();
  EXPECT_EQ(column->Color(), clWindow);
  EXPECT_EQ(column->Width(), 64);
  EXPECT_EQ(column->Alignment(), taLeftJustify);
  EXPECT_EQ(column->Title()->Color(), clBtnFace);
  EXPECT_FALSE(column->AlwaysShowEditButton());
  EXPECT_FALSE(column->EndEllipsis());
  EXPECT_FALSE(column->ToolTips());
  EXPECT_FALSE(column->Title()->TitleButton());
  EXPECT_EQ(column->Layout(), tlTop);
}

TEST_F(GridColumnsTest, OwnValuesStayWhileDefaultsFollowTheGrid) {
  TColumnXo* own = (*Grid->Columns())[0];
  TColumnXo* follows = (*Grid->Columns())[1];
  // The colour set equals the one the column already shows, yet it must count as assigned. An
  // implementation that skipped equal values would leave cvColor out, and the column would turn
  // clInfoBk along with the grid below.
  own->SetColor(Grid->Color());
  EXPECT_TRUE(own->AssignedValues().Contains(cvColor));
  Grid->SetColor(clInfoBk);
  EXPECT_EQ(own->Color(), clWindow);
  EXPECT_EQ(follows->Color(), clInfoBk);

  // ColumnDefValues is a further source of defaults: it reaches a column that has no value of its
  // own, with no call on that column.
  Grid->ColumnDefValues()->SetEndEllipsis(true);
  Grid->ColumnDefValues()->Title()->SetColor(clSilver);
  EXPECT_TRUE(follows->EndEllipsis());
  EXPECT_EQ(follows->Title()->Color(), clSilver);
  // Restoring drops the assignments instead of copying the defaults in. That is why own now shows
  // the grid's present clInfoBk, not the clWindow it held, and why its set of assigned values ends
  // up empty.
  follows->RestoreDefaults();
  own->RestoreDefaults();
  EXPECT_EQ(own->Color(), clInfoBk);
  EXPECT_TRUE(own->AssignedValues().Empty());

  // The grid's font reaches a column until the column gets its own.
  Grid->Font()->SetName("Liberation Serif");
  EXPECT_EQ(follows->Font()->Name(), "Liberation Serif");
  // Changing only the size makes the whole font the column's own. The name it had at that moment,
  // Liberation Serif, is kept with it, so the grid's next change of name reaches only the other
  // column.
  own->Font()->SetSize(14);
  Grid->Font()->SetName("DejaVu Sans");
  EXPECT_EQ(own->Font()->Name(), "Liberation Serif");
  EXPECT_EQ(follows->Font()->Name(), "DejaVu Sans");
}

TEST_F(GridColumnsTest, TitleCaptionFollowsTheFieldUntilSet) {
  TColumnXo* column = Grid->Columns()->Add();
  // The field is found whatever the case of the name, and the column then reports the field's
  // spelling instead of the one passed in.
  column->SetFieldName("note");
  EXPECT_EQ(column->FieldName(), "NOTE");  // the field's own spelling
  EXPECT_EQ(column->Title()->Caption(), "NOTE");
  // The caption is looked up when it is read, so a label changed after the binding still shows.
  // Once SetCaption has been called, the column's own text wins over the field's label.
  Data->FieldByName("NOTE")->SetDisplayLabel("Комментарий"_a);
  EXPECT_EQ(column->Title()->Caption(), "Комментарий"_a);
  column->Title()->SetCaption("Заметка"_a);
  EXPECT_EQ(column->Title()->Caption(), "Заметка"_a);

  TColumnXo* unknown = Grid->Columns()->Add();
  // A name with no matching field is no error: the column keeps the name as written, uses it as
  // its caption and shows empty text.
  unknown->SetFieldName("НЕТ_ТАКОГО"_a);
  EXPECT_EQ(unknown->Field(), nullptr);
  EXPECT_EQ(unknown->Title()->Caption(), "НЕТ_ТАКОГО"_a);
  EXPECT_EQ(unknown->GetDisplayText(), "");
}

TEST_F(GridColumnsTest, WidthKeepsWithinItsLimits) {
  TColumnXo* column = (*Grid->Columns())[2];
  column->SetWidth(40);
  // A negative width is ignored, not clamped to zero, so the 40 set before it stays.
  column->SetWidth(-1);
  EXPECT_EQ(column->Width(), 40);
  // A new minimum acts at once on the present width, 40 becoming 50, without another SetWidth.
  column->SetMinWidth(50);
  EXPECT_EQ(column->Width(), 50);
  column->SetMinWidth(0);
  column->SetMaxWidth(200);
  column->SetWidth(300);
  EXPECT_EQ(column->Width(), 200);
  // ClampWidth applies the same maximum to a width passed in, 500 giving 200.
  EXPECT_EQ(column->ClampWidth(500), 200);
}

TEST_F(GridColumnsTest, MultiSortMarkingNumbersTheMarkedColumns) {
  // The option has to be on before the first marker is set. Without it each new marker would clear
  // the one before, as the single marking test shows.
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghMultiSortMarking});
  TDBGridColumnsXo& columns = *Grid->Columns();
  for (Integer i = 0; i < 3; ++i)
    columns[i]->Title()->SetSortMarker(i == 1 ? smUpXo : smDownXo);
  EXPECT_EQ(columns[0]->Title()->SortIndex(), 1);
  EXPECT_EQ(columns[1]->Title()->SortIndex(), 2);
  EXPECT_EQ(columns[2]->Title()->SortIndex(), 3);
  // Index 0 means unmarked. Taking the first marker away closes the gap, so the indexes 1, 2, 3
  // become 0, 1, 2.
  columns[0]->Title()->SetSortMarker(smNoneXo);
  EXPECT_EQ(columns[0]->Title()->SortIndex(), 0);
  EXPECT_EQ(columns[1]->Title()->SortIndex(), 1);
  EXPECT_EQ(columns[2]->Title()->SortIndex(), 2);
  EXPECT_EQ(Grid->SortMarkedColumns(), (TColumnsXoList{columns[1], columns[2]}));
  // Two columns swap their places in the sort order.
  columns[2]->Title()->SetSortIndex(1);
  EXPECT_EQ(Grid->SortMarkedColumns(), (TColumnsXoList{columns[2], columns[1]}));

  // Switching multi-marking off keeps only the first marker.
  Grid->SetOptionsXo(Grid->OptionsXo() - TDBGridXoOptions{dghMultiSortMarking});
  // The marker that survives is the first in the sort order, not the one of the leftmost column:
  // columns[2] was moved to place 1 above, so columns[1] loses its marker.
  EXPECT_EQ(columns[2]->Title()->SortMarker(), smDownXo);
  EXPECT_EQ(columns[1]->Title()->SortMarker(), smNoneXo);
}

// A marked column that goes leaves the sort order without a hole: the
// column left is sorted first, and the next one marked comes second.
TEST_F(GridColumnsTest, AMarkedColumnThatGoesLeavesNoHoleInTheOrder) {
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghMultiSortMarking});
  TDBGridColumnsXo& columns = *Grid->Columns();
  columns[0]->Title()->SetSortMarker(smDownXo);
  columns[1]->Title()->SetSortMarker(smDownXo);
  // Deleting the object also takes it out of the collection, so columns[0] is afterwards the
  // former second column. The pointers below are fetched only after this for that reason.
  delete columns[0];
  TColumnXo* sum = columns[0];
  TColumnXo* note = columns[1];
  EXPECT_EQ(Grid->SortMarkedColumns(), TColumnsXoList{sum});
  EXPECT_EQ(sum->Title()->SortIndex(), 1);
  note->Title()->SetSortMarker(smUpXo);
  EXPECT_EQ(note->Title()->SortIndex(), 2);
  EXPECT_EQ(Grid->SortMarkedColumns(), (TColumnsXoList{sum, note}));
  // Removal through the collection must renumber just as deleting the object does: note moves from
  // place 2 to place 1.
  columns.Delete(0);
  EXPECT_EQ(note->Title()->SortIndex(), 1);
  EXPECT_EQ(Grid->SortMarkedColumns(), TColumnsXoList{note});
}

// The titles' default alignment is centred under multi-line titles; a
// title image, its alignment and its orientation lay the titles out anew.
TEST_F(GridColumnsTest, TitleDefaultsFollowTheMultiLineTitles) {
  TColumnTitleXo* title = (*Grid->Columns())[0]->Title();
  EXPECT_EQ(title->Alignment(), taLeftJustify);
  Grid->SetUseMultiTitle(true);
  EXPECT_EQ(title->Alignment(), taCenter);
  title->SetAlignment(taRightJustify);
  EXPECT_EQ(title->Alignment(), taRightJustify);
  // The second title has no alignment of its own, so it takes this default although multi-line
  // titles are still on. The order of choice is the title's own value, then ColumnDefValues, then
  // the centring of multi-line titles.
  Grid->ColumnDefValues()->Title()->SetAlignment(taLeftJustify);
  EXPECT_EQ((*Grid->Columns())[1]->Title()->Alignment(), taLeftJustify);
  // A vertical title is as tall as its caption written upwards.
  const Integer flat = Grid->RowHeights(0);
  Grid->ColumnDefValues()->Title()->SetOrientation(tohVertical);
  EXPECT_GT(Grid->RowHeights(0), flat);
}

TEST_F(GridColumnsTest, SingleSortMarkingAndToggling) {
  TColumnTitleXo* first = (*Grid->Columns())[0]->Title();
  TColumnTitleXo* second = (*Grid->Columns())[1]->Title();
  first->SetSortMarker(smUpXo);
  // With multi-marking off, marking the second column clears the first, whose index falls back to
  // 0.
  second->SetSortMarker(smDownXo);
  EXPECT_EQ(first->SortMarker(), smNoneXo);
  EXPECT_EQ(first->SortIndex(), 0);
  EXPECT_EQ(second->SortIndex(), 1);

  struct Step {
    TSortMarkerXo From;
    bool KeepOthers;
    TSortMarkerXo To;
  };
  // Each step sets its own starting marker, so the cases don't depend on one another. KeepOthers
  // changes what follows smUpXo: without it the marker goes back to smDownXo, with it the column
  // drops out of the order.
  for (const Step& step : {Step{smNoneXo, false, smDownXo}, Step{smDownXo, false, smUpXo},
                           Step{smUpXo, false, smDownXo}, Step{smUpXo, true, smNoneXo}}) {
    first->SetSortMarker(step.From);
    first->ToggleSortMarker(step.KeepOthers);
    EXPECT_EQ(first->SortMarker(), step.To);
  }
  EXPECT_EQ(second->SortMarker(), smNoneXo);  // cleared by the toggles without Ctrl
}

TEST_F(GridColumnsTest, SortMarkerWidthShrinksWithTheColumn) {
  TColumnXo* column = (*Grid->Columns())[0];
  column->Title()->SetSortMarker(smDownXo);
  // The pairs sit on both sides of the steps: at 20 the marker has its full 16, at 19 and still at
  // 6 it has 2, and at 5 nothing is left.
  for (const auto& [width, marker] : {std::pair{20, 16}, {40, 16}, {19, 2}, {6, 2}, {5, 0}}) {
    column->SetWidth(width);
    EXPECT_EQ(column->Title()->GetSortMarkerWidth(), marker) << width;
  }
  column->Title()->SetSortMarker(smNoneXo);
  EXPECT_EQ(column->Title()->GetSortMarkerWidth(), 0);
}

TEST_F(GridColumnsTest, AssignCopiesOnlyWhatTheSourceAssigned) {
  TColumnXo* source = (*Grid->Columns())[1];
  source->SetColor(clLime);
  source->Title()->SetCaption("Итого, руб."_a);
  source->SetMaxWidth(90);
  source->EditButtons()->Add()->SetHint("Калькулятор"_a);
  Integer clicks = 0;
  source->OnEditButtonClick = [&](TObject*, bool&) { ++clicks; };
  TColumnXo* target = Grid->Columns()->Add();
  // The source has no width assigned. Assign must therefore also take away the target's own 33, so
  // that its width falls back to the default instead of staying.
  target->SetWidth(33);
  target->Assign(source);
  ASSERT_EQ(target->EditButtons()->Count(), 1);
  EXPECT_EQ(target->EditButtons()->Items(0)->Hint(), "Калькулятор"_a);
  bool handled = false;
  // The handler is called directly on the next line, so the test stops here if it was not copied.
  ASSERT_TRUE(target->OnEditButtonClick);
  target->OnEditButtonClick(target, handled);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(target->FieldName(), "SUMMA");
  EXPECT_EQ(target->Color(), clLime);
  EXPECT_EQ(target->Title()->Caption(), "Итого, руб."_a);
  EXPECT_EQ(target->MaxWidth(), 90);
  EXPECT_FALSE(target->AssignedValues().Contains(cvWidth));
  EXPECT_EQ(target->Width(), target->DefaultWidth());
}

TEST_F(GridColumnsTest, StorageNamesFindColumns) {
  // The storage name joins the column's index and its field name. Both must match in a search:
  // NOTE stands at index 2, so Column_0_NOTE finds nothing.
  EXPECT_EQ((*Grid->Columns())[1]->GetStorageName(), "Column_1_SUMMA");
  EXPECT_EQ(Grid->Columns()->FindByStorageName("Column_2_NOTE"), (*Grid->Columns())[2]);
  EXPECT_EQ(Grid->Columns()->FindByStorageName("Column_0_NOTE"), nullptr);
  EXPECT_TRUE(Grid->Columns()->GetState());
}

TEST_F(GridColumnsTest, ValueKindFollowsTheListsAndTheField) {
  TColumnXo* column = (*Grid->Columns())[2];
  EXPECT_EQ(column->GetValueKind(), cvkPlain);
  // Every setting is added on top of the earlier ones, which shows their precedence: a key list
  // turns a pick list into a keyed one, and check boxes win over both lists.
  column->PickList()->Add("Да"_a);
  EXPECT_EQ(column->GetValueKind(), cvkPickList);
  column->KeyList()->Add("1");
  EXPECT_EQ(column->GetValueKind(), cvkKeyedPickList);
  column->SetCheckboxes(true);
  EXPECT_EQ(column->GetValueKind(), cvkCheckbox);
  EXPECT_FALSE(column->TextEditing());
}

// Five columns on three lines of the row panel:
//   line 0: A (0..100)  B (101..151)
//   line 1: C (0..60)   D (61..141)
//   line 2: E (0..150)
struct GridPanelColumnsTest : DBGridFixture {
  TColumnXo *A, *B, *C, *D, *E;
  void SetUp() override {
    DBGridFixture::SetUp();
    A = Grid->FieldColumns("NAME");
    B = Grid->FieldColumns("SUMMA");
    C = Grid->FieldColumns("NOTE");
    D = AddColumn("NAME", "Ещё имя"_a);
    E = AddColumn("SUMMA", "Ещё сумма"_a);
    // Each cell starts one past the end of its left neighbour: A of width 100 takes 0..100, so B
    // of width 50 takes 101..151.
    const struct {
      TColumnXo* column;
      Integer line;
      Integer width;
    } places[] = {{A, 0, 100}, {B, 0, 50}, {C, 1, 60}, {D, 1, 80}, {E, 2, 150}};
    for (const auto& place : places) {
      place.column->SetPanelLine(place.line);
      place.column->SetWidth(place.width);
      place.column->SetAutoFitColWidth(false);
    }
    Grid->RowPanel()->SetActive(true);
    // The layout is computed after the lines and widths are set, since the tests rely on the cell
    // positions that result from them.
    Grid->CalcRowPanelLayout();
  }
  // Columns are told apart by pointer because A and D show the same field, as do B and E. A null
  // or unknown pointer gives "?", so a failed check prints something readable.
  const char* Name(const TColumnXo* column) const {
    const TColumnXo* all[] = {A, B, C, D, E};
    const char* const names[] = {"A", "B", "C", "D", "E"};
    for (Integer i = 0; i < 5; ++i)
      if (all[i] == column)
        return names[i];
    return "?";
  }
};

// Stepping to the next column and finding the last one follow the panel's
// lines, not the column order.
TEST_F(GridPanelColumnsTest, NextAndLastColumnsFollowThePanel) {
  TDBGridColumnsXo* columns = Grid->Columns();
  ASSERT_EQ(E->PanelCell().Top, 2 * (C->PanelCell().Top));
  Grid->RowPanel()->NavKeysNavigationType = rpntCellToCellXo;
  C->SetIndex(0);  // C first in the order, still on line 1
  EXPECT_STREQ(Name(columns->NextVisibleColumn(A, true)), "B");
  EXPECT_STREQ(Name(columns->NextVisibleColumn(B, true)), "C");
  EXPECT_STREQ(Name(columns->NextVisibleColumn(C, false)), "B");
  EXPECT_STREQ(Name(columns->NextVisibleColumn(A, false)), "A");
  EXPECT_STREQ(Name(columns->LastFocusableColumn()), "E");
  E->SetIndex(0);
  EXPECT_STREQ(Name(columns->LastFocusableColumn()), "E") << "the lowest, whatever its index";
  E->SetReadOnly(true);
  EXPECT_STREQ(Name(columns->LastFocusableColumn()), "D") << "the rightmost of the line above";
}

// The neighbours beside, below and above a panel cell, and the ends of the
// walks up and down.
TEST_F(GridPanelColumnsTest, NeighboursBesideBelowAndAbove) {
  TDBGridColumnsXo* columns = Grid->Columns();
  // B is made read-only so that walks over focusable columns differ from walks over all of them:
  // from A forward the former gives C, the latter B.
  B->SetReadOnly(true);
  struct Side {
    TColumnXo* from;
    bool forward;
    bool focusableOnly;
    bool wrap;
    const char* found;
  };
  // Wrapping lets a walk leave its line: from B forward it gives C, without it B itself. At either
  // end of the panel, A backward or E forward, the start column comes back instead of null.
  const Side sides[] = {
      {A, true, false, true, "B"},  {B, true, false, true, "C"},  {B, true, false, false, "B"},
      {C, false, false, true, "B"}, {A, false, false, true, "A"}, {D, true, false, true, "E"},
      {E, true, false, true, "E"},  {A, true, true, true, "C"},   {C, false, true, true, "A"},
  };
  for (const Side& c : sides)
    EXPECT_STREQ(Name(columns->RowPanelSideNeighbour(c.from, c.forward, c.focusableOnly, c.wrap)),
                 c.found)
        << Name(c.from) << (c.forward ? " forward" : " back")
        << (c.focusableOnly ? ", focusable only" : "") << (c.wrap ? ", wrapping" : "");
  struct Vertical {
    TColumnXo* from;
    bool down;
    const char* found;
  };
  // In each case with a line to move to, the column found is the one whose left edge is nearest. D
  // starts at 61, which is 40 from B and 61 from A, so up gives B, read-only or not. E starts at
  // 0, so up gives C, although D shares more of its width.
  const Vertical verticals[] = {{B, true, "D"},  {A, true, "C"},  {D, true, "E"},
                                {E, false, "C"}, {D, false, "B"}, {A, false, "A"}};
  for (const Vertical& c : verticals)
    EXPECT_STREQ(Name(columns->RowPanelVerticalNeighbour(c.from, c.down)), c.found)
        << Name(c.from) << (c.down ? " down" : " up");
  // The ends agree with repeated single steps: B, D, E downwards and E, C, A upwards. A column
  // already on the top line is its own top.
  EXPECT_STREQ(Name(columns->RowPanelBottomColumn(B)), "E");
  EXPECT_STREQ(Name(columns->RowPanelTopColumn(E)), "A");
  EXPECT_STREQ(Name(columns->RowPanelTopColumn(A)), "A");
}

}  // namespace
