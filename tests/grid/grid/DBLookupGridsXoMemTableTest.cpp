// The lookup grid over a list that offers the memory-table rows, as a
// programmer of the grid library uses it: every record has its row, the
// key's record comes into view, and keys, clicks, the wheel and the bar go
// through those rows.
#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include "grid/grid/DBLookupGridsXo.h"

#include "grid/editors/DBCtrlsXo.h"

#include "GroupedMemTable.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/WindowSystemInput.h"

namespace {

// Thirty clients "Клиент 1".."Клиент 30" (ID 1..30) in a memory table, in a
// lookup grid of nine rows on a shown form.
struct LookupGridMemTableUseTest : testing::Test {
  TForm* Form = nullptr;
  TGroupedMemTable* Clients = nullptr;
  TDBLookupGridXo* Grid = nullptr;

  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(300, 260);
    Clients = new TGroupedMemTable(Form);
    Clients->FieldDefs()->Add("ID", ftInteger);
    Clients->FieldDefs()->Add("NAME", ftString, 20);
    Clients->Open();
    for (Integer i = 1; i <= 30; ++i)
      Clients->AppendRecord({i, "Клиент "_a + IntToStr(i)});
    Clients->First();
    auto* source = new TDataSource(Form);
    source->SetDataSet(Clients);
    Grid = new TDBLookupGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 280, 200);
    Grid->SetListSource(source);
    Grid->SetKeyField("ID");
    Grid->SetListField("NAME");
    Grid->SetHeightForRows(9);
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override { delete Form; }

  // The grid row of the record with that ID.
  Integer RowOf(Integer id) const { return Grid->GetTopDataOffset() + id - 1; }
  bool RowShown(Integer row) const {
    return row >= Grid->TopRow() && row < Grid->TopRow() + Grid->VisibleRowCount();
  }
  void Key(int qtKey) {
    SystemKeyEvent(Grid->Handle(), QTest::Press, qtKey, Qt::NoModifier, "");
    SystemKeyEvent(Grid->Handle(), QTest::Release, qtKey, Qt::NoModifier, "");
    Application->ProcessMessages();
  }
  void ClickRow(Integer row) {
    const TRect cell = Grid->CellRect(Grid->FixedCols(), row);
    ASSERT_GT(cell.Height(), 0) << "row " << row << " is not in view";
    SystemClientClick(Grid->Handle(), cell.Left + 10, (cell.Top + cell.Bottom) / 2);
    Application->ProcessMessages();
  }
  void Wheel(int notches) {
    SystemClientWheel(Grid->Handle(), 20, 20, notches);
    Application->ProcessMessages();
  }
};

// The found record comes to the middle of the rows, as near as the ends of
// the list allow; its row is the grid's current row.
TEST_F(LookupGridMemTableUseTest, TheKeysRecordComesIntoTheMiddleOfTheRows) {
  const Integer half = Grid->VisibleRowCount() / 2;
  const Integer lastTop = Grid->RowCount() - Grid->VisibleRowCount();
  struct Case {
    Integer key;
    Integer top;
  };
  const Case cases[] = {{15, RowOf(15) - half}, {1, Grid->FixedRows()}, {30, lastTop},
                        {20, RowOf(20) - half}, {20, RowOf(20) - half}, {2, Grid->FixedRows()}};
  for (const Case& c : cases) {
    Grid->SetKeyValue(c.key);
    Application->ProcessMessages();
    EXPECT_EQ(Grid->TopRow(), c.top) << "key " << c.key;
    EXPECT_EQ(Grid->Row(), RowOf(c.key)) << "key " << c.key;
    EXPECT_TRUE(Grid->IsRowSelectFocused()) << "key " << c.key;
    EXPECT_EQ(Grid->DisplayText(), "Клиент "_a + IntToStr(c.key));
  }
  // A key the list lacks shows no text and no row cursor.
  Grid->SetKeyValue(99);
  Application->ProcessMessages();
  EXPECT_TRUE(Grid->DisplayText().empty());
  EXPECT_FALSE(Grid->IsRowSelectFocused());
}

// A click on a row chooses the record that row shows, wherever the list
// stands, also after the wheel scrolled the rows away from the key.
TEST_F(LookupGridMemTableUseTest, AClickChoosesTheRecordOfTheRowUnderThePointer) {
  Grid->SetKeyValue(20);
  Application->ProcessMessages();
  ClickRow(RowOf(22));
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "22");
  ClickRow(RowOf(18));
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "18");
  Wheel(3);
  const Integer top = Grid->TopRow();
  ASSERT_LT(top, RowOf(18) - Grid->VisibleRowCount() / 2) << "the wheel scrolled nothing";
  ClickRow(top + 1);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), IntToStr(top + 1 - Grid->GetTopDataOffset() + 1));
  EXPECT_EQ(Grid->TopRow(), top) << "the click scrolled the rows";
}

// Page Down, End, Home and Up step the key through the records; the key's
// row stays in view and is the current row.
TEST_F(LookupGridMemTableUseTest, KeysStepTheKeyAndKeepItsRowInView) {
  Grid->SetKeyValue(5);
  Application->ProcessMessages();
  const Integer page = Grid->VisibleRowCount();
  struct Step {
    int key;
    Integer id;
  };
  const Step steps[] = {{Qt::Key_PageDown, 5 + page},
                        {Qt::Key_PageDown, 5 + 2 * page},
                        {Qt::Key_End, 30},
                        {Qt::Key_Up, 29},
                        {Qt::Key_Home, 1},
                        {Qt::Key_Down, 2}};
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(VarToStr(Grid->KeyValue()), IntToStr(s.id)) << "key " << s.key;
    EXPECT_EQ(Grid->Row(), RowOf(s.id)) << "key " << s.key;
    EXPECT_TRUE(RowShown(RowOf(s.id))) << "key " << s.key;
  }
}

// The wheel and the bar scroll the rows and leave the key; the bar shows
// and its thumb dragged to the end brings the last record into view.
TEST_F(LookupGridMemTableUseTest, TheWheelAndTheBarScrollWithoutChoosing) {
  Grid->SetKeyValue(3);
  Application->ProcessMessages();
  ASSERT_TRUE(Grid->WindowHandle()->ScrollBarShown(SB_VERT));
  Wheel(-2);
  EXPECT_GT(Grid->TopRow(), Grid->FixedRows());
  Wheel(-2);
  const Integer top = Grid->TopRow();
  Wheel(2);
  EXPECT_LT(Grid->TopRow(), top);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "3");
  // With Shift held the wheel does nothing here.
  const Integer before = Grid->TopRow();
  SystemWheel(Grid->Handle(), Grid->Handle()->ClientRectInWidget().topLeft() + QPoint(20, 20), -2,
              Qt::ShiftModifier);
  Application->ProcessMessages();
  EXPECT_EQ(Grid->TopRow(), before);

  QScrollBar* bar = SystemScrollBarOf(Grid->Handle(), Qt::Vertical);
  ASSERT_NE(bar, nullptr) << "no vertical bar on screen";
  const QPoint thumb = ScrollThumbCentre(bar);
  SystemDrag(bar, thumb, QPoint(thumb.x(), bar->height() + 40),
             [] { Application->ProcessMessages(); });
  EXPECT_TRUE(RowShown(RowOf(30))) << "the last record is not in view";
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "3");
  EXPECT_EQ(Grid->DisplayText(), "Клиент 3"_a);
}

// The list's cursor moved by its owner, not by the grid, leaves the key:
// the row cursor shows only while the key's record is the current one.
TEST_F(LookupGridMemTableUseTest, TheListMovedByItsOwnerLeavesTheKey) {
  Grid->SetKeyValue(10);
  Application->ProcessMessages();
  ASSERT_TRUE(Grid->IsRowSelectFocused());
  Clients->MoveBy(3);
  Application->ProcessMessages();
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "10");
  EXPECT_EQ(Grid->DisplayText(), "Клиент 10"_a);
  EXPECT_FALSE(Grid->IsRowSelectFocused()) << "row " << Grid->Row() - Grid->GetTopDataOffset() + 1;
  Clients->MoveBy(-3);
  Application->ProcessMessages();
  EXPECT_TRUE(Grid->IsRowSelectFocused());
  EXPECT_EQ(Grid->Row(), RowOf(10));
}

// The drop-down list a lookup editor shows over the memory-table rows: the
// pointer resting on a row (hot tracking) chooses the record that row
// shows.
TEST_F(LookupGridMemTableUseTest, TheDropDownTracksTheRowUnderThePointer) {
  auto* host = new TDBEditXo(Form);
  host->SetParent(Form);
  host->SetBounds(10, 210, 200, 21);
  host->SetFocus();
  auto* popup = new TPopupDataGridXo(host);
  popup->SetCtl3D(true);
  TSpecRowXo specRow{nullptr};
  TLookupDropDownRequestXo request;
  request.Host = host;
  request.SpecRow = &specRow;
  request.Rows = 9;
  request.KeyField = "ID";
  request.ListField = "NAME";
  request.ListSource = Grid->ListSource();
  request.KeyValue = 20;
  popup->ShowDropDown(request);
  Application->ProcessMessages();
  ASSERT_EQ(VarToStr(popup->KeyValue()), "20");
  const Integer keyRow = popup->GetTopDataOffset() + 19;
  EXPECT_EQ(popup->Row(), keyRow);
  EXPECT_TRUE(keyRow >= popup->TopRow() && keyRow < popup->TopRow() + popup->VisibleRowCount());
  const TRect cell = popup->CellRect(popup->FixedCols(), keyRow - 2);
  ASSERT_GT(cell.Height(), 0) << "client 18 is not in view";
  HWND window = popup->Handle();
  SystemMouse(window, QEvent::MouseMove,
              window->ClientRectInWidget().topLeft() + QPoint(cell.Left + 10, cell.Top + 3));
  Application->ProcessMessages();
  EXPECT_EQ(VarToStr(popup->KeyValue()), "18");
}

// With the special row shown, Up from the first record chooses it and Down
// comes back; a click on a record's row chooses that record.
TEST_F(LookupGridMemTableUseTest, TheSpecialRowStandsAboveTheRecords) {
  Grid->SpecRow()->SetCellsText("(нет)"_a);
  Grid->SpecRow()->SetValue(0);
  Grid->SpecRow()->SetVisible(true);
  Grid->SetKeyValue(2);
  Application->ProcessMessages();
  Key(Qt::Key_Up);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  Key(Qt::Key_Up);
  EXPECT_TRUE(Grid->SpecRowSelected());
  EXPECT_EQ(Grid->DisplayText(), "(нет)"_a);
  Key(Qt::Key_Down);
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "1");
  Grid->SetKeyValue(25);
  Application->ProcessMessages();
  EXPECT_TRUE(RowShown(RowOf(25)));
  ClickRow(RowOf(24));
  EXPECT_EQ(VarToStr(Grid->KeyValue()), "24");
}

// A list of twelve clients with long names over a buffered dataset, sized
// for a number of rows with titles, the special row and row lines: the
// rows fill the client area whole above the horizontal bar, the vertical
// bar shows, and the height is set once more as the settings change.
TEST(LookupGridRowsTest, TheHeightHoldsWholeRowsBesideBothBars) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetClientSize(300, 400);
  auto* clients = new TMemoryDataSet(form.get());
  clients->FieldDefs()->Add("ID", ftInteger);
  clients->FieldDefs()->Add("NAME", ftString, 60);
  clients->Open();
  for (Integer i = 1; i <= 12; ++i)
    clients->AppendRecord(
        {i, "Общество с ограниченной ответственностью «Клиент "_a + IntToStr(i) + "»"_a});
  clients->First();
  auto* source = new TDataSource(form.get());
  source->SetDataSet(clients);
  auto* grid = new TDBLookupGridXo(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, 200, 150);
  grid->SetListSource(source);
  grid->SetKeyField("ID");
  grid->SetListField("NAME;ID");
  form->Show();
  grid->SetKeyValue(3);
  Application->ProcessMessages();
  struct Case {
    Integer rows;
    bool titles, specRow, rowLines;
    Integer shown;
  };
  const Case cases[] = {{5, false, false, false, 5},    {5, true, false, false, 5},
                        {4, true, true, false, 4},      {6, true, true, true, 6},
                        {6, true, true, true, 6},       {0, false, false, true, 1},
                        {500, false, false, false, 100}};
  for (const Case& c : cases) {
    grid->SetShowTitles(c.titles);
    grid->SpecRow()->SetVisible(c.specRow);
    grid->SetLookupOptions(c.rowLines ? TDBLookupGridXoOptions{dlgColLinesXo, dlgRowLinesXo}
                                      : TDBLookupGridXoOptions{dlgColLinesXo});
    grid->SetHeightForRows(c.rows);
    Application->ProcessMessages();
    const std::string what = std::to_string(c.rows) + (c.titles ? " titles" : "") +
                             (c.specRow ? " special row" : "") + (c.rowLines ? " lines" : "");
    EXPECT_EQ(grid->Rows(), c.shown) << what;
    if (c.shown > 12)
      continue;
    TRect data;
    grid->GetDataRect(data);
    const Integer rowHeight = grid->GetLookupRowHeight();
    const Integer line = c.rowLines ? grid->GridLineWidth() : 0;
    EXPECT_NEAR(data.Height(), (c.shown + (c.specRow ? 1 : 0)) * rowHeight, line) << what;
    const Integer below = grid->ClientHeight() - data.Bottom;
    EXPECT_GE(below, 0) << what << ": the last row is cut";
    // The rows' lines: the last row's own and the one the height adds.
    EXPECT_LE(below, 2 * line) << what << ": a part row shows";
    EXPECT_TRUE(grid->WindowHandle()->ScrollBarShown(SB_HORZ)) << what;
    EXPECT_EQ(grid->WindowHandle()->ScrollBarShown(SB_VERT), c.shown < 12) << what;
  }
  // The grid's own bar settings: a hidden vertical bar shows no more, the
  // fitted columns need no horizontal bar; the rows stay whole.
  grid->SetHeightForRows(5);
  grid->VertScrollBar()->SetVisible(false);
  Application->ProcessMessages();
  EXPECT_FALSE(grid->WindowHandle()->ScrollBarShown(SB_VERT));
  grid->SetAutoFitColWidths(true);
  Application->ProcessMessages();
  EXPECT_FALSE(grid->WindowHandle()->ScrollBarShown(SB_HORZ));
  EXPECT_EQ(grid->Rows(), 5);
  TRect data;
  grid->GetDataRect(data);
  EXPECT_EQ(grid->ClientHeight(), data.Bottom) << "the rows are not whole";
  grid->VertScrollBar()->SetVisible(true);
  Application->ProcessMessages();
  EXPECT_TRUE(grid->WindowHandle()->ScrollBarShown(SB_VERT));
  EXPECT_EQ(grid->Rows(), 5);
}

// A key chosen before the list has its window is in view once it shows.
TEST(LookupGridMemTableShowTest, AKeyChosenBeforeTheWindowIsInViewOnceShown) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetClientSize(300, 260);
  auto* clients = new TGroupedMemTable(form.get());
  clients->FieldDefs()->Add("ID", ftInteger);
  clients->FieldDefs()->Add("NAME", ftString, 20);
  clients->Open();
  for (Integer i = 1; i <= 30; ++i)
    clients->AppendRecord({i, "Клиент "_a + IntToStr(i)});
  auto* source = new TDataSource(form.get());
  source->SetDataSet(clients);
  auto* grid = new TDBLookupGridXo(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, 280, 200);
  grid->SetListSource(source);
  grid->SetKeyField("ID");
  grid->SetListField("NAME");
  grid->SetKeyValue(25);
  form->Show();
  Application->ProcessMessages();
  const Integer row = grid->GetTopDataOffset() + 24;
  EXPECT_EQ(grid->Row(), row);
  EXPECT_TRUE(row >= grid->TopRow() && row < grid->TopRow() + grid->VisibleRowCount())
      << "the key's row is out of view";
  EXPECT_TRUE(grid->IsRowSelectFocused());
}

}  // namespace
