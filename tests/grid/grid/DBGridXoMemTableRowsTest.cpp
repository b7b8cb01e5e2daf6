// A dataset with the memory-table interface shown ungrouped: one grid row
// per record, rows read through the table without moving its cursor, the
// keys and the vertical bar, the table's notices about its rows, and the
// grid asking for more rows.
#include <QImage>

#include "GroupedMemTable.h"
#include "grid/grid/DBGridXoCenter.h"
#include "grid/grid/DBGridXoGrouping.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

struct DBGridMemTableRowsTest : testing::Test {
  TForm* Form = nullptr;
  TGroupedMemTable* Data = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;

  void SetUp() override {
    ResetKeyboardState();
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(420, 300);
    Data = new TGroupedMemTable(Form);
    Data->FieldDefs()->Add("CLIENT", ftString, 20);
    Data->FieldDefs()->Add("SUMMA", ftFloat);
    Data->Open();
    Fill(40);
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 400, 240);
    Grid->SetDataSource(Source);
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    ResetKeyboardState();
  }
  void Fill(Integer count) {
    for (Integer i = 1; i <= count; ++i)
      Data->AppendRecord({Variant("Клиент "_a + std::to_string(i)), Variant(i * 100.5)});
    Data->First();
  }

  Integer Top() const { return Grid->GetTopDataOffset(); }
  Integer DataRows() const { return Grid->RowCount() - Top(); }
  // The client a data row shows, read as the painting reads it.
  AnsiString RowClient(Integer dataRow) {
    TDataRowAccessXo record(Grid, dataRow);
    return Data->FieldByName("CLIENT")->AsString();
  }
  TScrollInfo VertInfo() {
    TScrollInfo info;
    info.fMask = SIF_ALL;
    GetScrollInfo(Grid->WindowHandle(), SB_VERT, info);
    return info;
  }
  void VScroll(Word code) { SendMessage(Grid->Handle(), WM_VSCROLL, MakeWParam(code, 0), 0); }
  void Render() {
    Grid->Invalidate();
    Grid->Handle()->PaintNow();
  }
  bool CurrentRowShown() const {
    return Grid->Row() >= Grid->TopRow() &&
           Grid->Row() < Grid->TopRow() + Grid->GetVisibleDataRowCount();
  }
};

TEST_F(DBGridMemTableRowsTest, EveryRecordHasItsRowAndPaintingLeavesTheCursor) {
  EXPECT_TRUE(Grid->HasMemTableInterface());
  EXPECT_TRUE(Grid->IsMemTableScrolling());
  EXPECT_EQ(DataRows(), 40);
  EXPECT_EQ(Grid->GetDataRecordCount(), 40);
  EXPECT_EQ(Data->AttachedGrids(), 1u);
  EXPECT_EQ(RowClient(0), "Клиент 1"_a);
  EXPECT_EQ(RowClient(39), "Клиент 40"_a);
  EXPECT_EQ(Grid->GetRecNoOfDataRow(12), 13);

  // Painting a page reads its rows through the table; the cursor stays.
  Data->SetRecNo(3);
  Application->ProcessMessages();
  const Integer before = Data->Instantiations;
  Render();
  EXPECT_GT(Data->Instantiations - before, Grid->GetVisibleDataRowCount() / 2);
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
  EXPECT_EQ(Data->RecNo(), 3);
  EXPECT_EQ(Grid->Row(), Top() + 2);
  EXPECT_TRUE(Grid->IsCurrentDataRow(2));
  EXPECT_FALSE(Grid->IsCurrentDataRow(3));
}

TEST_F(DBGridMemTableRowsTest, KeysMoveTheRecordAndTheGridScrollsItsOwnRows) {
  const Integer page = Grid->GetVisibleDataRowCount();
  ASSERT_GT(page, 4);
  ASSERT_LT(page, 40);
  PressKey(VK_DOWN);
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->RecNo(), 3);
  EXPECT_EQ(Grid->Row(), Top() + 2);
  EXPECT_EQ(Grid->TopRow(), Top());

  PressKey(VK_NEXT);
  EXPECT_EQ(Data->RecNo(), 3 + page);
  EXPECT_EQ(Grid->Row(), Top() + 2 + page);
  EXPECT_TRUE(CurrentRowShown());
  EXPECT_GT(Grid->TopRow(), Top());

  // Ctrl+Up goes to the first record the page shows, Ctrl+Down to the last.
  PressKey(VK_UP, TShiftState{ssCtrl});
  EXPECT_EQ(Grid->Row(), Grid->TopRow());
  EXPECT_EQ(Data->RecNo(), Grid->TopRow() - Top() + 1);
  PressKey(VK_DOWN, TShiftState{ssCtrl});
  EXPECT_EQ(Grid->Row(), Grid->TopRow() + page - 1);

  PressKey(VK_END, TShiftState{ssCtrl});
  EXPECT_EQ(Data->RecNo(), 40);
  EXPECT_EQ(Grid->Row(), Grid->RowCount() - 1);
  EXPECT_TRUE(CurrentRowShown());
  EXPECT_EQ(Grid->TopRow(), Grid->SetTopRowClamped(Grid->RowCount(), true));
  PressKey(VK_HOME, TShiftState{ssCtrl});
  EXPECT_EQ(Data->RecNo(), 1);
  EXPECT_EQ(Grid->TopRow(), Top());

  // A click on a row makes its record current.
  const TRect cell = Grid->CellRect(1, Top() + 4);
  ClickAt(Grid->Handle(), cell.Left + 5, cell.Top + 3);
  EXPECT_EQ(Data->RecNo(), 5);
  EXPECT_EQ(Grid->Row(), Top() + 4);
}

TEST_F(DBGridMemTableRowsTest, TheVerticalBarScrollsRowsAndLeavesTheRecord) {
  const Integer page = Grid->GetVisibleDataRowCount();
  TScrollInfo info = VertInfo();
  EXPECT_EQ(info.nMin, 1);
  EXPECT_EQ(info.nMax, 40);
  EXPECT_EQ(Integer(info.nPage), page);
  EXPECT_EQ(info.nPos, 1);

  VScroll(SB_LINEDOWN);
  EXPECT_EQ(Grid->TopRow(), Top() + 1);
  EXPECT_EQ(VertInfo().nPos, 2);
  // A page keeps the row at its edge in sight.
  VScroll(SB_PAGEDOWN);
  EXPECT_EQ(Grid->TopRow(), Top() + page);
  EXPECT_EQ(VertInfo().nPos, 1 + page);
  VScroll(SB_LINEUP);
  EXPECT_EQ(Grid->TopRow(), Top() + page - 1);
  VScroll(SB_PAGEUP);
  EXPECT_EQ(Grid->TopRow(), Top());
  // The bottom stops at the last full page.
  VScroll(SB_BOTTOM);
  EXPECT_EQ(Grid->TopRow(), Top() + 40 - page);
  EXPECT_EQ(VertInfo().nPos, 41 - page);
  VScroll(SB_LINEDOWN);
  EXPECT_EQ(Grid->TopRow(), Top() + 40 - page);
  // A page up from there keeps the old top row in sight, at the bottom.
  ASSERT_LT(2 * page, 40);
  VScroll(SB_PAGEUP);
  EXPECT_EQ(Grid->TopRow(), Top() + 40 - page - (page - 1));
  VScroll(SB_TOP);
  EXPECT_EQ(Grid->TopRow(), Top());
  VScroll(SB_LINEUP);
  EXPECT_EQ(Grid->TopRow(), Top());
  // None of it moved the record.
  EXPECT_EQ(Data->RecNo(), 1);
  EXPECT_EQ(Grid->Row(), Top());

  // Without the centre's switch the bar follows the record again.
  GridCenter()->MemTableScrolling = false;
  Grid->UpdateVertScrollBar();
  info = VertInfo();
  EXPECT_FALSE(Grid->IsMemTableScrolling());
  GridCenter()->MemTableScrolling = true;
  EXPECT_EQ(info.nMin, 1);
  EXPECT_EQ(info.nMax, 40 + Grid->GetVisibleDataRowCount() - 1);
}

// The wheel scrolls the grid's rows and leaves the record; with Shift it
// moves the record, with Ctrl it scrolls a page, with both it moves the
// record a page. The control's own wheel events come first.
TEST_F(DBGridMemTableRowsTest, TheWheelScrollsRowsAndItsModifiersChooseHow) {
  const Integer page = Grid->GetVisibleDataRowCount();
  const TRect cell = Grid->CellRect(1, Top() + 2);
  const QPoint at =
      Grid->Handle()->ClientRectInWidget().topLeft() + QPoint(cell.Left + 5, cell.Top + 3);
  auto wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
    SystemWheel(Grid->Handle(), at, notches, modifiers);
    Application->ProcessMessages();
  };
  struct Case {
    int notches;
    Qt::KeyboardModifiers modifiers;
    Integer topOffset;
    Integer recNo;
  };
  const Case cases[] = {
      {-1, Qt::NoModifier, 1, 1},
      {-1, Qt::NoModifier, 2, 1},
      {1, Qt::NoModifier, 1, 1},
      {-1, Qt::ControlModifier, 1 + page, 1},
      {1, Qt::ControlModifier, 1, 1},
      {-1, Qt::ShiftModifier, 1, 2},
      {1, Qt::ShiftModifier, 0, 1},
      {-1, Qt::ShiftModifier | Qt::ControlModifier, -1, 1 + page},
      {1, Qt::ShiftModifier | Qt::ControlModifier, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.notches << " " << c.modifiers);
    wheel(c.notches, c.modifiers);
    if (c.topOffset >= 0) {
      EXPECT_EQ(Grid->TopRow(), Top() + c.topOffset);
    }
    EXPECT_EQ(Data->RecNo(), c.recNo);
    EXPECT_TRUE(c.topOffset >= 0 || CurrentRowShown());
  }

  // A page with too few rows below it first asks the table for the rest.
  VScroll(SB_BOTTOM);
  Data->RowRequests.clear();
  wheel(-1, Qt::ControlModifier);
  EXPECT_NE(std::find(Data->RowRequests.begin(), Data->RowRequests.end(), page),
            Data->RowRequests.end());

  // An assigned event of one direction takes that direction's turns only.
  VScroll(SB_TOP);
  Integer ups = 0;
  Grid->OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& handled) {
    ++ups;
    handled = true;
  };
  wheel(-1, Qt::NoModifier);
  EXPECT_EQ(Grid->TopRow(), Top() + 1);
  wheel(1, Qt::NoModifier);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(Grid->TopRow(), Top() + 1);
}

// A record found by typing comes to the middle of the rows on screen.
TEST_F(DBGridMemTableRowsTest, TheIncrementalSearchCentresTheFoundRow) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghPreferIncSearch));
  const Integer page = Grid->GetVisibleDataRowCount();
  for (QChar ch : QString::fromUtf8("клиент 30"))
    RealKey(Grid->Handle(), ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  EXPECT_EQ(Data->RecNo(), 30);
  EXPECT_EQ(Grid->Row(), Top() + 29);
  EXPECT_EQ(Grid->TopRow(), Grid->Row() - page / 2);
}

TEST_F(DBGridMemTableRowsTest, TheTablesNoticesInsertDeleteAndResetRows) {
  Data->SetRecNo(5);
  Data->Insert();
  EXPECT_EQ(DataRows(), 41);
  EXPECT_EQ(Grid->Row(), Top() + 4);
  Data->FieldByName("CLIENT")->SetAsString("Новый"_a);
  Data->Post();
  Application->ProcessMessages();
  EXPECT_EQ(DataRows(), 41);
  EXPECT_EQ(Data->GetCurrentRowIndex(), Grid->Row() - Top());

  Data->Last();
  Data->Delete();
  Application->ProcessMessages();
  EXPECT_EQ(DataRows(), 40);
  EXPECT_EQ(Grid->Row(), Top() + Data->GetCurrentRowIndex());

  // An insert that is cancelled leaves no row behind.
  Data->First();
  Data->Insert();
  EXPECT_EQ(DataRows(), 41);
  Data->Cancel();
  EXPECT_EQ(DataRows(), 40);
  EXPECT_EQ(Grid->Row(), Top());

  // Emptied, the grid keeps one empty row; appended records come back.
  while (!Data->IsEmpty())
    Data->Delete();
  EXPECT_EQ(DataRows(), 1);
  Render();
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
  Fill(3);
  EXPECT_EQ(DataRows(), 3);
  EXPECT_EQ(RowClient(2), "Клиент 3"_a);
  // A reset takes the table's rows as they are.
  Grid->MemTableDataChanged(-1, mtcResetXo, -1);
  EXPECT_EQ(DataRows(), 3);
}

TEST_F(DBGridMemTableRowsTest, TheGridAsksForRowsItCouldShow) {
  const Integer page = Grid->GetVisibleDataRowCount();
  Data->RowRequests.clear();
  PressKey(VK_END, TShiftState{ssCtrl});
  // The last row came into view: one more row would be welcome.
  ASSERT_FALSE(Data->RowRequests.empty());
  EXPECT_EQ(Data->RowRequests.back(), 1);

  // A short table leaves room for rows below its last one.
  while (!Data->IsEmpty())
    Data->Delete();
  Data->RowRequests.clear();
  Fill(2);
  ASSERT_FALSE(Data->RowRequests.empty());
  EXPECT_GE(Data->RowRequests.back(), page - 2);
  EXPECT_LE(Data->RowRequests.back(), page);
}

TEST_F(DBGridMemTableRowsTest, GroupedRowsGiveTheBarItsRange) {
  Grid->DataGrouping()->GroupLevels()->Add()->SetColumnName(
      Grid->FieldColumns("SUMMA")->GetStorageName());
  Grid->DataGrouping()->SetActive(true);
  ASSERT_TRUE(Grid->IsGroupingWorking());
  // Forty groups of one record each, all collapsed.
  const TScrollInfo info = VertInfo();
  EXPECT_EQ(info.nMin, 1);
  EXPECT_EQ(info.nMax, DataRows());
  EXPECT_EQ(Integer(info.nPage), Grid->GetVisibleDataRowCount());
  VScroll(SB_PAGEDOWN);
  EXPECT_EQ(Grid->TopRow(), Top() + Grid->GetVisibleDataRowCount() - 1);
  EXPECT_EQ(VertInfo().nPos, Grid->GetVisibleDataRowCount());
}

// With dghAutoFitRowHeight a row is as tall as the word-wrapped text of
// its record needs; a short text keeps the default height.
TEST_F(DBGridMemTableRowsTest, AutoFitRowHeightFitsTheWrappedText) {
  Data->First();
  Data->Edit();
  Data->FieldByName("CLIENT")->SetAsString("Аб"_a);
  Data->Post();
  TColumnXo* client = (*Grid->Columns())[0];
  // A pixel too narrow for "Клиент 2" beside the cell's margins.
  Grid->Canvas()->Font()->Assign(Grid->Font());
  client->SetWidth(Grid->Canvas()->TextWidth("Клиент 2"_a) + 3);
  client->SetWordWrap(true);
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghAutoFitRowHeight});
  Application->ProcessMessages();
  const Integer line = Grid->Canvas()->TextHeight("Wg");
  EXPECT_EQ(Grid->RowHeights(Top()), Grid->DefaultDataRowHeight());
  // "Клиент 2" takes two lines.
  EXPECT_GE(Grid->RowHeights(Top() + 1), 2 * line);
  EXPECT_GT(Grid->RowHeights(Top() + 1), Grid->DefaultDataRowHeight());
}

}  // namespace
