#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/runtime/Timers.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

struct GridMouseTest : DBGridFixture {
  // The grid's timers (the gesture's scrolling, the column move) fire only
  // when a test fires them: a slow machine must not scroll in between.
  void SetUp() override {
    UseManualTimerClock(true);
    DBGridFixture::SetUp();
    ResetKeyboardState();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ResetKeyboardState();
    DBGridFixture::TearDown();
    UseManualTimerClock(false);
  }
  TPoint Middle(Integer col, Integer row) const {
    const TRect r = Grid->CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  static Qt::KeyboardModifiers Modifiers(TShiftState shift) {
    Qt::KeyboardModifiers modifiers;
    if (shift.Contains(ssShift))
      modifiers |= Qt::ShiftModifier;
    if (shift.Contains(ssCtrl))
      modifiers |= Qt::ControlModifier;
    return modifiers;
  }
  // Mouse events as the window system delivers them, at client points.
  void Mouse(QEvent::Type type, TPoint p, TShiftState shift = {}) {
    HWND handle = Grid->Handle();
    SystemMouse(handle, type, handle->ClientRectInWidget().topLeft() + QPoint(p.X, p.Y),
                Qt::LeftButton, Modifiers(shift));
    Application->ProcessMessages();
  }
  void Down(TPoint p, TShiftState shift = {}) {
    Mouse(QEvent::MouseMove, p, shift);
    Mouse(QEvent::MouseButtonPress, p, shift);
  }
  void Move(TPoint p, TShiftState shift = {}) { Mouse(QEvent::MouseMove, p, shift); }
  // The pointer moved from one point to another through the points between,
  // as a hand moves it.
  void MoveThrough(TPoint from, TPoint to, TShiftState shift = {}) {
    for (Integer i = 1; i <= 12; ++i)
      Move({from.X + (to.X - from.X) * i / 12, from.Y + (to.Y - from.Y) * i / 12}, shift);
  }
  void Up(TPoint p, TShiftState shift = {}) {
    Mouse(QEvent::MouseButtonRelease, p, shift);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  }
  // A double click: two quick clicks, the second press a double click.
  void DoubleClick(TPoint p) {
    Down(p);
    Mouse(QEvent::MouseButtonRelease, p);
    Mouse(QEvent::MouseButtonDblClick, p);
    Up(p);
  }
  void Click(TPoint p, TShiftState shift = {}) {
    Down(p, shift);
    Up(p, shift);
  }
  void FireGestureTimer() { SendMessage(Grid->Handle(), WM_TIMER, 1, 0); }
  Integer DataRow(Integer recNoOnScreen) const {
    return Grid->GetTopDataOffset() + recNoOnScreen - 1;
  }
};

TEST_F(GridMouseTest, ClicksMoveTheCurrentCellAndFireTheEvents) {
  std::vector<AnsiString> clicks;
  Grid->OnCellClick = [&](TColumnXo* c) { clicks.push_back("ячейка "_a + c->FieldName()); };
  Grid->OnTitleClick = [&](TColumnXo* c) { clicks.push_back("заголовок "_a + c->FieldName()); };
  Click(Middle(2, DataRow(4)));
  EXPECT_EQ(Data->RecNo(), 4);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
  Click(Middle(3, 0));
  EXPECT_EQ(clicks, (std::vector<AnsiString>{"ячейка "_a + "SUMMA", "заголовок "_a + "NOTE"}));
  // A press in the indicator column moves the record only.
  Click(Middle(0, DataRow(2)));
  EXPECT_EQ(Data->RecNo(), 2);
  EXPECT_EQ(Grid->SelectedIndex(), 1);
}

TEST_F(GridMouseTest, TitleButtonsSortAndMultiSortWaitsForCtrl) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghAutoSortMarking).Include(dghMultiSortMarking));
  for (Integer i = 0; i < 3; ++i)
    (*Grid->Columns())[i]->Title()->SetTitleButton(true);
  Integer sorts = 0;
  std::vector<Integer> buttons;
  Grid->OnSortMarkingChanged = [&](TObject*) { ++sorts; };
  Grid->OnTitleBtnClick = [&](TObject*, Integer col, TColumnXo*) { buttons.push_back(col); };
  Click(Middle(1, 0));
  EXPECT_EQ((*Grid->Columns())[0]->Title()->SortMarker(), smDownXo);
  EXPECT_EQ(sorts, 1);
  // Ctrl+click on two titles keeps both markers; one sort on Ctrl's release.
  SystemKeyEvent(Grid->Handle(), QTest::Press, Qt::Key_Control, Qt::ControlModifier, "");
  Application->ProcessMessages();
  Click(Middle(2, 0), {ssCtrl});
  Click(Middle(3, 0), {ssCtrl});
  EXPECT_EQ(sorts, 1);
  SystemKeyEvent(Grid->Handle(), QTest::Release, Qt::Key_Control, Qt::NoModifier, "");
  Application->ProcessMessages();
  EXPECT_EQ(sorts, 2);
  EXPECT_EQ((*Grid->Columns())[0]->Title()->SortMarker(), smDownXo);
  EXPECT_EQ((*Grid->Columns())[1]->Title()->SortMarker(), smDownXo);
  EXPECT_EQ((*Grid->Columns())[2]->Title()->SortMarker(), smDownXo);
  EXPECT_EQ(buttons, (std::vector<Integer>{0, 1, 2}));
  // A release away from the pressed title is no click.
  Down(Middle(1, 0));
  EXPECT_EQ(Grid->PressedTitleCol(), 1);
  Up(Middle(1, DataRow(3)));
  EXPECT_EQ(buttons.size(), 3u);
  EXPECT_EQ(Grid->PressedTitleCol(), -1);
  EXPECT_FALSE(Grid->MouseCapture());
}

TEST_F(GridMouseTest, DraggingATitleButtonMoreThanThreePixelsMovesTheColumn) {
  // Wide enough for every column to be whole: a drop on a partly shown last
  // column stops at the last whole one and waits for the move timer to scroll.
  Grid->SetBounds(0, 0, 520, 260);
  Application->ProcessMessages();
  ASSERT_LE(Grid->CellRect(3, 0).Left + Grid->ColWidths(3), Grid->ClientWidth());
  (*Grid->Columns())[0]->Title()->SetTitleButton(true);
  Integer clicks = 0;
  Grid->OnTitleBtnClick = [&](TObject*, Integer, TColumnXo*) { ++clicks; };
  const TPoint p = Middle(1, 0);
  Down(p);
  Move({p.X + 3, p.Y});
  EXPECT_EQ(Grid->GridState(), gsNormal);
  Up({p.X + 3, p.Y});
  EXPECT_EQ(clicks, 1);
  Down(p);
  Move({p.X + 4, p.Y});
  EXPECT_EQ(Grid->GridState(), gsColMoving);
  const TPoint target = Middle(3, 0);
  MoveThrough({p.X + 4, p.Y}, {target.X + 10, target.Y});
  Up({target.X + 10, target.Y});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ((*Grid->Columns())[2]->FieldName(), "NAME");
}

TEST_F(GridMouseTest, DraggingInTheIndicatorSelectsRowsAndScrollsBelow) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Down(Middle(0, DataRow(3)));
  MoveThrough(Middle(0, DataRow(3)), Middle(0, DataRow(6)));
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstRecordBookmarks);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 4);
  // Below the data area: each tick moves min(distance / 6, 8) records.
  const TRect last = Grid->CellRect(0, Grid->RowCount() - 1);
  Move({5, last.Bottom + 1 + 30});
  Integer before = Data->RecNo();
  FireGestureTimer();
  EXPECT_EQ(Data->RecNo(), before + 5);
  before = Data->RecNo();
  Move({5, last.Bottom + 1 + 200});
  EXPECT_EQ(Data->RecNo(), before + 8);
  FireGestureTimer();
  EXPECT_EQ(Data->RecNo(), std::min(before + 16, 30));
  Up({5, last.Bottom + 200});
  EXPECT_EQ(Grid->SelectedRows()->Count(), Data->RecNo() - 2);
  EXPECT_EQ(Grid->MouseState(), dgsNormalXo);
  // A plain click on another row replaces the selection.
  Click(Middle(0, DataRow(2)));
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1);
  // Ctrl+click toggles rows.
  Click(Middle(0, DataRow(4)), {ssCtrl});
  Click(Middle(0, DataRow(2)), {ssCtrl});
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1);
}

TEST_F(GridMouseTest, DraggingInTheDataSelectsARectangle) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Down(Middle(1, DataRow(2)));
  MoveThrough(Middle(1, DataRow(2)), Middle(3, DataRow(5)));
  Up(Middle(3, DataRow(5)));
  ASSERT_EQ(Grid->Selection()->SelectionType(), gstRectangle);
  TDBGridXoSelectionRect* rect = Grid->Selection()->Rect();
  EXPECT_EQ(rect->LeftCol(), 0);
  EXPECT_EQ(rect->RightCol(), 2);
  EXPECT_EQ(Data->RecNo(), 5);
  // Shift+click stretches it; a plain click ends it.
  Click(Middle(2, DataRow(7)), {ssShift});
  EXPECT_EQ(rect->RightCol(), 1);
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstRectangle);
  Click(Middle(2, DataRow(3)));
  EXPECT_EQ(Grid->Selection()->SelectionType(), gstNon);
}

TEST_F(GridMouseTest, TheBottomOfATitleSelectsColumns) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  const TRect title = Grid->CellRect(1, 0);
  EXPECT_FALSE(Grid->IsColumnSelectZone(title.Left + 5, title.Bottom - 8));
  EXPECT_TRUE(Grid->IsColumnSelectZone(title.Left + 5, title.Bottom - 7));
  Click({title.Left + 5, title.Bottom - 2});
  TDBGridXoSelectionCols* columns = Grid->Selection()->Columns();
  EXPECT_EQ(columns->List(), TColumnsXoList{(*Grid->Columns())[0]});
  const TRect third = Grid->CellRect(3, 0);
  Click({third.Left + 5, third.Bottom - 2}, {ssShift});
  EXPECT_EQ(columns->Count(), 3);
  // Dragging back along the titles narrows it again.
  Down({third.Left + 5, third.Bottom - 2}, {ssShift});
  MoveThrough({third.Left + 5, third.Bottom - 2}, Middle(2, 0));
  Up(Middle(2, 0));
  EXPECT_EQ(columns->Count(), 2);
  // Not in row mode.
  Grid->SetOptions(Grid->Options().Include(dgRowSelect));
  EXPECT_FALSE(Grid->IsColumnSelectZone(title.Left + 5, title.Bottom - 2));
}

TEST_F(GridMouseTest, CheckBoxesToggleOnAReleaseOverThePressedCell) {
  TMemoryDataSet flags(Form);
  flags.FieldDefs()->Add("NAME", ftString, 20);
  flags.FieldDefs()->Add("PAID", ftBoolean);
  flags.Open();
  flags.AppendRecord({"Аренда"_a, false});
  flags.AppendRecord({"Связь"_a, false});
  flags.First();
  Grid->Columns()->Clear();
  Source->SetDataSet(&flags);
  AddColumn("NAME", "Статья"_a);
  AddColumn("PAID", "Оплачено"_a)->SetCheckboxes(true);
  TField* paid = flags.FieldByName("PAID");
  const TPoint cell = Middle(2, DataRow(1));
  Click(cell);
  EXPECT_TRUE(paid->AsBoolean());
  // Pressed on another cell: no toggle.
  Down(Middle(1, DataRow(1)));
  MoveThrough(Middle(1, DataRow(1)), cell);
  Up(cell);
  EXPECT_TRUE(paid->AsBoolean());
  // A double click toggles once (its second press is no new toggle).
  DoubleClick(cell);
  EXPECT_FALSE(paid->AsBoolean());
  // With DblClickNextVal only the double click steps.
  (*Grid->Columns())[1]->SetDblClickNextVal(true);
  DoubleClick(cell);
  EXPECT_TRUE(paid->AsBoolean());
  flags.Cancel();
  Source->SetDataSet(nullptr);
}

TEST_F(GridMouseTest, AThrowingTitleHandlerLeavesNoGestureBehind) {
  (*Grid->Columns())[0]->Title()->SetTitleButton(true);
  Grid->OnTitleBtnClick = [](TObject*, Integer, TColumnXo*) {
    throw Exception("Ошибка обработчика"_a);
  };
  std::vector<AnsiString> errors;
  Application->OnException = [&](TObject*, Exception* e) { errors.push_back(e->Message()); };
  Click(Middle(1, 0));
  Application->OnException = nullptr;
  EXPECT_EQ(errors, std::vector<AnsiString>{"Ошибка обработчика"_a});
  EXPECT_EQ(Grid->PressedTitleCol(), -1);
  EXPECT_FALSE(Grid->MouseCapture());
  Click(Middle(2, DataRow(3)));
  EXPECT_EQ(Data->RecNo(), 3);
}

TEST_F(GridMouseTest, TracedSizingFollowsThePointer) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghTraceColSizing));
  const TRect title = Grid->CellRect(1, 0);
  const Integer before = Grid->ColWidths(1);
  const TPoint border{title.Right, (title.Top + title.Bottom) / 2};
  Down(border);
  MoveThrough(border, {border.X + 25, border.Y});
  EXPECT_EQ(Grid->ColWidths(1), before + 25) << "before the release";
  Up({border.X + 25, border.Y});
  EXPECT_EQ((*Grid->Columns())[0]->Width(), before + 25);
  Move({border.X + 60, border.Y});
  EXPECT_EQ(Grid->ColWidths(1), before + 25);
}

// With the widths fitted to the grid, as in the book, a column dragged
// wider by its title's right line takes the width from its neighbour.
TEST_F(GridMouseTest, SizingAFittedColumnTakesWidthFromItsNeighbour) {
  Grid->SetAutoFitColWidths(true);
  Application->ProcessMessages();
  const Integer first = Grid->ColWidths(1);
  const Integer second = Grid->ColWidths(2);
  const Integer third = Grid->ColWidths(3);
  const TRect title = Grid->CellRect(1, 0);
  const TPoint border{title.Right, (title.Top + title.Bottom) / 2};
  Down(border);
  MoveThrough(border, {border.X + 40, border.Y});
  Up({border.X + 40, border.Y});
  Application->ProcessMessages();
  EXPECT_NEAR(Grid->ColWidths(1), first + 40, 2) << "the sized column";
  EXPECT_NEAR(Grid->ColWidths(2), second - 40, 2) << "its neighbour";
  EXPECT_NEAR(Grid->ColWidths(3), third, 1) << "the others keep theirs";
}

TEST_F(GridMouseTest, AColumnsOwnMenuPopsUpOnItsCells) {
  TPopupMenu menu(Form);
  auto* item = new TMenuItem(&menu);
  item->SetCaption("Сумма прописью"_a);
  menu.Items()->Add(item);
  Integer popups = 0;
  menu.OnPopup = [&](TObject*) { ++popups; };
  (*Grid->Columns())[1]->SetPopupMenu(&menu);
  for (Integer col : {2, 1}) {
    const TPoint at = Grid->ClientToScreen(Middle(col, DataRow(2)));
    PostMessage(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
    Grid->Perform(WM_CONTEXTMENU, 0, MakeLParam(at.X, at.Y));
    Application->ProcessMessages();
  }
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(menu.PopupComponent(), Grid);
}

TEST_F(GridMouseTest, TheGridKnowsWhetherItHasTheFocus) {
  EXPECT_TRUE(Grid->HasGridFocus());
  auto* other = new TEdit(Form);
  other->SetParent(Form);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(Grid->HasGridFocus());
}

TEST_F(GridMouseTest, CursorsShowWhereAPressSelects) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  const TRect title = Grid->CellRect(2, 0);
  Move({title.Left + 5, title.Bottom - 3});
  EXPECT_EQ(Grid->Cursor(), crColumnSelectXo);
  EXPECT_FALSE(Screen->Cursors(crColumnSelectXo).pixmap().isNull());
  Move(Middle(2, DataRow(2)));
  EXPECT_EQ(Grid->Cursor(), crDefault);
  Move(Middle(0, DataRow(2)));
  EXPECT_EQ(Grid->Cursor(), crRowSelectXo);
  // Where a record drag would start there is no row-select cursor.
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghRecordMoving));
  Data->SetRecNo(2);
  Grid->SelectedRows()->SetCurrentRowSelected(true);
  Move({Middle(0, DataRow(2)).X + 1, Middle(0, DataRow(2)).Y});
  EXPECT_EQ(Grid->Cursor(), crDefault);
}

// A double click on the line right of a title fits the width to the texts:
// of the column and of the columns selected with it. It is no double click
// on the grid.
TEST_F(GridMouseTest, ADoubleClickOnATitlesRightLineFitsItsWidth) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghDblClickOptimizeColWidth));
  Integer doubleClicks = 0;
  Grid->OnDblClick = [&](TObject*) { ++doubleClicks; };
  TDBGridColumnsXo& columns = *Grid->Columns();
  for (bool selectAll : {false, true}) {
    SCOPED_TRACE(selectAll);
    for (Integer i = 0; i < 3; ++i)
      columns[i]->SetWidth(20);
    Grid->ClearSelection();
    if (selectAll)
      for (Integer i = 0; i < 3; ++i)
        Grid->Selection()->Columns()->Select(columns[i], true);
    Application->ProcessMessages();
    const TRect title = Grid->CellRect(1, 0);
    DoubleClick({title.Right, (title.Top + title.Bottom) / 2});
    EXPECT_GT(columns[0]->Width(), 60) << "the column under the line";
    EXPECT_EQ(columns[1]->Width() > 40, selectAll) << "a column selected with it";
  }
  EXPECT_EQ(doubleClicks, 0);
}

// The line right of a frozen column sizes it in the data too: a double
// click there fits its width, a drag sizes it.
TEST_F(GridMouseTest, AFrozenColumnsLineInTheDataSizesIt) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghDblClickOptimizeColWidth));
  Grid->SetFrozenCols(1);
  (*Grid->Columns())[0]->SetWidth(20);
  Application->ProcessMessages();
  const TRect cell = Grid->CellRect(1, DataRow(2));
  const TPoint line{cell.Right, (cell.Top + cell.Bottom) / 2};
  Down(line);
  MoveThrough(line, {line.X + 15, line.Y});
  Up({line.X + 15, line.Y});
  EXPECT_EQ((*Grid->Columns())[0]->Width(), 35);
  const TPoint moved{line.X + 15, line.Y};
  DoubleClick(moved);
  EXPECT_GT((*Grid->Columns())[0]->Width(), 60);
}

// The band over two titles is no part of either title: a click on it is no
// click on the title button below it, nor is a press there released on it.
TEST_F(GridMouseTest, TheBandAboveATitleButtonIsNoButton) {
  Grid->SetUseMultiTitle(true);
  (*Grid->Columns())[0]->Title()->SetCaption("Клиент|Наименование"_a);
  (*Grid->Columns())[1]->Title()->SetCaption("Клиент|Сумма"_a);
  (*Grid->Columns())[0]->Title()->SetTitleButton(true);
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghAutoSortMarking));
  Integer clicks = 0;
  Grid->OnTitleBtnClick = [&](TObject*, Integer, TColumnXo*) { ++clicks; };
  Application->ProcessMessages();
  const TRect title = Grid->CellRect(1, 0);
  ASSERT_GT(title.Height(), Grid->HeadTree()->Child->Height + 10);
  Click({title.Left + 10, title.Top + 4});
  EXPECT_EQ(clicks, 0) << "a click on the band";
  EXPECT_EQ((*Grid->Columns())[0]->Title()->SortMarker(), smNoneXo);
  Click({title.Left + 10, title.Bottom - 5});
  EXPECT_EQ(clicks, 1) << "a click on the title itself";
  Grid->SetOptionsXo(Grid->OptionsXo() - TDBGridXoOptions{dghColumnMove});
  Down({title.Left + 10, title.Bottom - 5});
  MoveThrough({title.Left + 10, title.Bottom - 5}, {title.Left + 11, title.Top + 4});
  Up({title.Left + 11, title.Top + 4});
  EXPECT_EQ(clicks, 1) << "a press on the title released on the band";
}

// With automatic dragging the grid still takes its presses: a click moves
// the record; a press on a selected row drags once the pointer moves.
TEST_F(GridMouseTest, AutomaticDraggingStartsFromTheSelectedRows) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect).Include(dgRowSelect));
  Grid->SetDragMode(dmAutomatic);
  Click(Middle(1, DataRow(4)));
  EXPECT_EQ(Data->RecNo(), 4);
  EXPECT_FALSE(Grid->Dragging());
  ASSERT_TRUE(Grid->SelectedRows()->CurrentRowSelected());
  Down(Middle(1, DataRow(4)));
  MoveThrough(Middle(1, DataRow(4)), Middle(1, DataRow(7)));
  EXPECT_TRUE(Grid->Dragging());
  Up(Middle(1, DataRow(7)));
  EXPECT_FALSE(Grid->Dragging());
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1) << "the drag selected nothing more";
}

// A title dragged with the right button moves its column as with the left.
TEST_F(GridMouseTest, ATitleDraggedWithTheRightButtonMovesItsColumn) {
  Grid->SetBounds(0, 0, 520, 260);
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghColumnMove));
  Application->ProcessMessages();
  HWND handle = Grid->Handle();
  auto right = [&](QEvent::Type type, TPoint p) {
    SystemMouse(handle, type, handle->ClientRectInWidget().topLeft() + QPoint(p.X, p.Y),
                Qt::RightButton, Qt::NoModifier);
    Application->ProcessMessages();
  };
  const TPoint from = Middle(1, 0);
  const TPoint to = Middle(3, 0);
  right(QEvent::MouseMove, from);
  right(QEvent::MouseButtonPress, from);
  for (Integer i = 1; i <= 12; ++i)
    right(QEvent::MouseMove, {from.X + (to.X + 10 - from.X) * i / 12, from.Y});
  right(QEvent::MouseButtonRelease, {to.X + 10, to.Y});
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  EXPECT_EQ((*Grid->Columns())[2]->FieldName(), "NAME");
  EXPECT_FALSE(Grid->MouseCapture());
}

// Titles selected by a drag beyond the right edge: the grid scrolls a column
// a tick and the selection reaches the columns that come into view.
TEST_F(GridMouseTest, SelectingTitlesBeyondTheRightEdgeScrollsThemIn) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  for (Integer i = 0; i < 3; ++i)
    (*Grid->Columns())[i]->SetWidth(180);
  Application->ProcessMessages();
  const TRect title = Grid->CellRect(1, 0);
  const TPoint start{title.Left + 5, title.Bottom - 2};
  Down(start);
  const TPoint beyond{Grid->ClientWidth() + 15, start.Y};
  MoveThrough(start, beyond);
  for (Integer i = 0; i < 4; ++i)
    FireGestureTimer();
  EXPECT_EQ(Grid->Selection()->Columns()->Count(), 3);
  EXPECT_GT(Grid->LeftCol(), 1);
  Up(beyond);
}

}  // namespace

// A grid of whole rows, as the book's: a click picks a row alone, a Shift
// click on a row further down picks every row from the first to it, also
// on a row in the middle of the book, and a plain click starts again.
TEST_F(GridMouseTest, AShiftClickAfterAClickPicksTheRowsBetween) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect).Include(dgRowSelect));
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghClearSelection));
  for (Integer first : {2, 6}) {
    SCOPED_TRACE(first);
    Click(Middle(1, DataRow(first)));
    EXPECT_EQ(Grid->SelectedRows()->Count(), 1);
    Click(Middle(1, DataRow(first + 3)), {ssShift});
    EXPECT_EQ(Grid->SelectedRows()->Count(), 4) << "the row clicked first and the three below";
    EXPECT_TRUE(Grid->SelectedRows()->CurrentRowSelected());
  }
  Click(Middle(1, DataRow(6)));
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1) << "a plain click starts again";
}
