// Grouping a grid over the deals of a database table (Cyrillic names,
// amounts, dates, empty cities), read into a memory table with random
// access: the groups on screen, the group panel dragged with the mouse, the
// records changed from the grid's keys while grouped, and records dragged
// in the indicator column of a grouped grid.
#include <gtest/gtest.h>

#include "GroupedMemTable.h"
#include "db/client/TRMQuery.h"
#include "db/dataset/pTRMDataSet.h"
#include "grid/editors/BMListXo.h"
#include "grid/grid/DBGridXoGrouping.h"
#include "grid/grid/DBGridXoSelection.h"
#include "grid/grid/DBGridXoTitleFilter.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/ConnectedFixture.h"
#include "tests/support/OnScreen.h"

namespace {

const char* kDealsSchema =
    "create table DEALS (ID integer not null primary key, CLIENT varchar(30), CITY varchar(20),"
    " DT date, SUMMA numeric(15,2));\n";

// The current row as text: a group by its key text, a record as #index.
std::string DealRowText(const TGroupDataTreeNodeXo* node) {
  if (!node)
    return "-";
  return node->IsGroup ? std::string(node->KeyText) : "#" + std::to_string(node->RecNo);
}

class DBGridGroupedDealsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new TestDatabase;
    file = files->Create("deals.fdb", kDealsSchema);
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
  }

  void SetUp() override {
    ResetKeyboardState();
    OpenTestConnection(Database, file, "UTF8");
    Transaction.SetDefaultDatabase(&Database);
    Transaction.StartTransaction();
    const AnsiString rows[] = {
        "1, 'ООО «Ромашка»', 'Москва', '2026-03-14', 1500.50"_a,
        "2, 'ИП Ёлкин', 'Тверь', '2026-03-15', 200.00"_a,
        "3, 'ООО «Ромашка»', null, '2026-03-14', 99.99"_a,
        "4, 'ИП Ёлкин', 'Тверь', null, 300"_a,
        "5, 'Петров П.П.', 'Москва', '2026-03-16', null"_a,
    };
    for (const AnsiString& row : rows)
      Exec("insert into DEALS values (" + row + ")");
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(520, 320);
    Deals = new TpTRMDataSet(Form);
    Deals->SetDatabase(&Database);
    Deals->SetTransaction(&Transaction);
    Deals->SelectSQL()->SetText("select ID, CLIENT, CITY, DT, SUMMA from DEALS order by ID");
    Deals->Open();
    Data = new TGroupedMemTable(Form);
    Data->FieldDefs()->Add("ID", ftInteger);
    Data->FieldDefs()->Add("CLIENT", ftString, 30);
    Data->FieldDefs()->Add("CITY", ftString, 20);
    Data->FieldDefs()->Add("DT", ftDate);
    Data->FieldDefs()->Add("SUMMA", ftFloat);
    Data->Open();
    for (Deals->First(); !Deals->Eof(); Deals->Next()) {
      Data->Append();
      for (const char* name : {"ID", "CLIENT", "CITY", "DT", "SUMMA"})
        Data->FieldByName(name)->SetValue(Deals->FieldByName(name)->Value());
      Data->Post();
    }
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 500, 300);
    Grid->SetDataSource(Source);
    for (const char* name : {"CLIENT", "CITY", "DT", "SUMMA"})
      Grid->Columns()->Add()->SetFieldName(name);
    Grid->FieldColumns("CLIENT")->Title()->SetCaption("Клиент"_a);
    Grid->FieldColumns("CITY")->Title()->SetCaption("Город"_a);
    Grid->FieldColumns("DT")->Title()->SetCaption("Дата"_a);
    Grid->FieldColumns("SUMMA")->Title()->SetCaption("Сумма"_a);
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ResetKeyboardState();
    delete Form;
    Transaction.RollBack();
    Database.Close();
  }

  void Exec(const AnsiString& sql) {
    TTRMQuery query;
    query.SetDatabase(&Database);
    query.SetTransaction(&Transaction);
    query.SetSQLText(sql);
    query.ExecQuery();
  }
  TGridDataGroupsXo* Grouping() { return Grid->DataGrouping(); }
  TGridGroupDataTreeXo* Tree() { return Grouping()->Tree(); }
  void Group(std::initializer_list<const char*> fields) {
    for (const char* field : fields)
      Grouping()->GroupLevels()->Add()->SetColumnName(Grid->FieldColumns(field)->GetStorageName());
    Grouping()->SetActive(true);
  }
  std::string Levels() {
    std::string text;
    for (Integer i = 0; i < Grouping()->ActiveLevelCount(); ++i)
      text += Grouping()->GetActiveLevel(i)->Column()->FieldName() + " ";
    return text;
  }
  std::string Shown() {
    std::string text;
    for (Integer i = 0; i < Tree()->FlatRowCount(); ++i)
      text += DealRowText(Tree()->FlatRow(i)) + " ";
    return text;
  }
  std::string Current() const { return DealRowText(Grid->CurrentNode()); }
  TRect RowRect(Integer flatRow) const {
    const TRect first = Grid->CellRect(Grid->LeftCol(), Grid->GetTopDataOffset() + flatRow);
    return Rect(first.Left, first.Top, Grid->CellRect(Grid->ColCount() - 1, 0).Right, first.Bottom);
  }
  static TPoint Middle(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  void Down(TPoint p) {
    SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, p.X, p.Y);
    SystemMouseMessage(Grid->Handle(), WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
  }
  void Move(TPoint p) { SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, p.X, p.Y, MK_LBUTTON); }
  void Up(TPoint p) { SystemMouseMessage(Grid->Handle(), WM_LBUTTONUP, p.X, p.Y); }
  void Click(TPoint p) { SystemClientClick(Grid->Handle(), p.X, p.Y); }
  // A title dragged far enough along the titles to move its column.
  void StartTitleMove(TColumnXo* column) {
    const TPoint title = Middle(Grid->CellRect(Grid->DataToRawColumn(column->Index()), 0));
    Down(title);
    Move({title.X + 10, title.Y});
    Move({title.X + 20, title.Y});
  }
  // How many pixels of the grid's window on the screen have the colour,
  // within a rectangle of its client area.
  int OnScreenCount(const TRect& r, TColor color) {
    const QImage image = OnScreen(Grid);
    const QPoint origin = Grid->Handle()->ClientRectInWidget().topLeft();
    const QRgb rgb = qRgb(GetRValue(ColorToRGB(color)), GetGValue(ColorToRGB(color)),
                          GetBValue(ColorToRGB(color)));
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        n += (image.pixel(origin.x() + x, origin.y() + y) & 0xffffff) == (rgb & 0xffffff) ? 1 : 0;
    return n;
  }

  static TestDatabase* files;
  static std::string file;
  TTRMDatabase Database;
  TTRMTransaction Transaction;
  TForm* Form = nullptr;
  TpTRMDataSet* Deals = nullptr;
  TGroupedMemTable* Data = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;
};

TestDatabase* DBGridGroupedDealsTest::files = nullptr;
std::string DBGridGroupedDealsTest::file;

// The deals group by city (no city first) and date; the group rows read
// "caption: key (count)" with the date as the column shows it, and show on
// the screen in their level's colour, unfolded by a click on their box.
TEST_F(DBGridGroupedDealsTest, DealsGroupByCityAndDateOnScreen) {
  const TColor cityColor = RGB(250, 230, 120);
  Group({"CITY", "DT"});
  Grouping()->GroupLevels()->operator[](0)->SetColor(cityColor);
  ASSERT_TRUE(Grouping()->IsGroupingWorking());
  EXPECT_EQ(Shown(), " Москва Тверь "_a) << "the deal without a city first";
  AnsiString text;
  Grouping()->GetActiveLevel(0)->GetGroupRowText(Tree()->FlatRow(1), text);
  EXPECT_EQ(text, "Город: Москва (2)"_a);
  // Москва unfolded by a click on its box.
  Click({RowRect(1).Left + 5, Middle(RowRect(1)).Y});
  EXPECT_EQ(Shown(), " Москва 14.03.2026 16.03.2026 Тверь "_a);
  Grouping()->GetActiveLevel(1)->GetGroupRowText(Tree()->FlatRow(2), text);
  EXPECT_EQ(text, "Дата: 14.03.2026 (1)"_a);
  ASSERT_TRUE(ShownOnScreen(Grid, "the grouped grid"));
  // The second-level rows carry the first level's 18-pixel strip.
  const TRect date = RowRect(2);
  EXPECT_EQ(OnScreenCount(Rect(date.Left, date.Top, date.Left + 17, date.Bottom - 1), cityColor),
            17 * (date.Height() - 1));
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
}

// A city typed over a grouped record's cell moves the record into that
// city's group when the row is left; the emptied group goes.
TEST_F(DBGridGroupedDealsTest, ACityTypedInTheGridMovesTheRecordsRow) {
  Grouping()->DefaultStateExpanded = true;
  Group({"CITY"});
  ASSERT_EQ(Shown(), " #2 Москва #0 #4 Тверь #1 #3 "_a);
  // The deal without a city: its CITY cell, typed over.
  Click(Middle(Grid->CellRect(Grid->DataToRawColumn(Grid->FieldColumns("CITY")->Index()),
                              Grid->GetTopDataOffset() + 1)));
  ASSERT_EQ(Current(), "#2");
  TypeOnKeys(QString::fromUtf8("Тверь"));
  ASSERT_EQ(Data->State(), dsEdit);
  PressKey(VK_RETURN);
  PressKey(VK_DOWN);
  EXPECT_EQ(Data->State(), dsBrowse);
  EXPECT_EQ(Data->FieldByName("CITY")->AsString(), "Тверь"_a);
  EXPECT_EQ(Shown(), "Москва #0 #4 Тверь #1 #2 #3 "_a);
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
  EXPECT_EQ(Grid->Row() - Grid->GetTopDataOffset(), Tree()->IndexOfFlatRow(Grid->CurrentNode()));
}

// The Insert key on a record row adds a record to that record's groups.
TEST_F(DBGridGroupedDealsTest, InsertKeyAddsToTheCurrentGroups) {
  Grouping()->DefaultStateExpanded = true;
  Group({"CITY", "DT"});
  Data->Locate("ID", Variant(4), {});  // Тверь, no date
  ASSERT_EQ(Current(), "#3");
  PressKey(VK_INSERT);
  ASSERT_EQ(Data->State(), dsInsert);
  EXPECT_EQ(Data->FieldByName("CITY")->AsString(), "Тверь"_a);
  EXPECT_TRUE(Data->FieldByName("DT")->IsNull());
  Data->FieldByName("ID")->SetAsInteger(6);
  Data->FieldByName("CLIENT")->SetAsString("Сидоров"_a);
  Data->Post();
  EXPECT_EQ(Data->RecordCount(), 6);
  const TGroupDataTreeNodeXo* node = Tree()->FindRecordNode(Data->RecNo() - 1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->ParentNode()->KeyText, ""_a);
  EXPECT_EQ(node->ParentNode()->ParentNode()->KeyText, "Тверь"_a);
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
}

// A level's button dragged from the panel down onto the titles gives its
// column back where it is dropped, as a column moved there.
TEST_F(DBGridGroupedDealsTest, APanelButtonDroppedOnTheTitlesShowsItsColumnThere) {
  Grouping()->SetGroupPanelVisible(true);
  Grouping()->SetActive(true);
  TColumnXo* client = Grid->FieldColumns("CLIENT");
  TColumnXo* summa = Grid->FieldColumns("SUMMA");
  StartTitleMove(summa);
  const Integer panelMiddle = Grid->OutBoundaryData()->TopIndent() / 2;
  Move({20, panelMiddle});
  Up({20, panelMiddle});
  ASSERT_EQ(Levels(), "SUMMA ");
  ASSERT_FALSE(summa->Visible());
  // Dropped on the left part of the first title.
  const TRect button = Grouping()->GetActiveLevel(0)->PanelRect;
  Down(Middle(button));
  const TRect first = Grid->CellRect(Grid->DataToRawColumn(client->Index()), 0);
  Move({first.Left + 30, Middle(first).Y});
  Move({first.Left + 3, Middle(first).Y});
  Up({first.Left + 3, Middle(first).Y});
  EXPECT_EQ(Levels(), "");
  EXPECT_TRUE(summa->Visible());
  EXPECT_LT(summa->Index(), client->Index()) << "the column shows where it was dropped";
}

// A title moved up into the panel and back down onto the titles, without a
// release in the panel, is still a column move: the column goes where it
// is dropped and no level is made.
TEST_F(DBGridGroupedDealsTest, ATitleMovedThroughThePanelAndBackStillMovesItsColumn) {
  Grouping()->SetGroupPanelVisible(true);
  Grouping()->SetActive(true);
  TColumnXo* client = Grid->FieldColumns("CLIENT");
  TColumnXo* summa = Grid->FieldColumns("SUMMA");
  StartTitleMove(summa);
  ASSERT_EQ(Grid->GridState(), gsColMoving);
  const Integer panelMiddle = Grid->OutBoundaryData()->TopIndent() / 2;
  Move({60, panelMiddle});
  const TRect first = Grid->CellRect(Grid->DataToRawColumn(client->Index()), 0);
  Move({first.Left + 30, Middle(first).Y});
  Move({first.Left + 3, Middle(first).Y});
  Up({first.Left + 3, Middle(first).Y});
  EXPECT_EQ(Levels(), "");
  EXPECT_TRUE(summa->Visible());
  EXPECT_EQ(summa->Index(), 0) << "the column moved to the first place";
}

// A title moved up into the panel and back down onto the titles goes on as
// an ordinary column move: the move is told as the user's own column moves
// are, once, with the two places.
TEST_F(DBGridGroupedDealsTest, ATitleMovedBackOutOfThePanelIsToldAsAColumnMove) {
  Grouping()->SetGroupPanelVisible(true);
  Grouping()->SetActive(true);
  TColumnXo* client = Grid->FieldColumns("CLIENT");
  TColumnXo* summa = Grid->FieldColumns("SUMMA");
  std::vector<std::pair<Integer, Integer>> moves;
  Grid->OnColumnMoved = [&](TObject*, Integer from, Integer to) { moves.emplace_back(from, to); };
  const Integer from = summa->Index();
  StartTitleMove(summa);
  const Integer panelMiddle = Grid->OutBoundaryData()->TopIndent() / 2;
  Move({60, panelMiddle});
  const TRect first = Grid->CellRect(Grid->DataToRawColumn(client->Index()), 0);
  Move({first.Left + 30, Middle(first).Y});
  Move({first.Left + 3, Middle(first).Y});
  EXPECT_EQ(Grid->GridState(), gsColMoving) << "back on the titles the column move goes on";
  Up({first.Left + 3, Middle(first).Y});
  EXPECT_EQ(summa->Index(), 0);
  EXPECT_EQ(moves, (std::vector<std::pair<Integer, Integer>>{{from, 0}}));
}

// With the title filter's buttons in the titles, a level's panel button is
// as much wider as that button, which a press opens as in the title.
TEST_F(DBGridGroupedDealsTest, PanelButtonsCarryTheTitleFilterButton) {
  Grouping()->SetGroupPanelVisible(true);
  Group({"CITY"});
  const Integer plain = Grouping()->GetActiveLevel(0)->PanelRect.Width();
  Grid->STFilter()->SetLocation(stflInTitleFilterXo);
  Grid->STFilter()->SetVisible(true);
  Grid->UpdateGroupPanelHeight();
  const TRect button = Grouping()->GetActiveLevel(0)->PanelRect;
  EXPECT_EQ(button.Width(), plain + GetSystemMetrics(SM_CXVSCROLL));
  Click({button.Right - 4, Middle(button).Y});
  EXPECT_TRUE(Grid->TitleFilterListOpen()) << "the city's filter list";
  EXPECT_EQ(Grouping()->GetActiveLevel(0)->SortOrder(), soAscXo);
  PressKey(VK_ESCAPE);
}

// The dataset is told to sort again whenever the levels it must sort by
// first change: a level added or removed, or its order reversed.
TEST_F(DBGridGroupedDealsTest, ChangedLevelsAskTheDataSetToSortAgain) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghAutoSortMarking));
  Group({"CITY"});
  Integer sorts = 0;
  Grid->OnSortMarkingChanged = [&](TObject*) { ++sorts; };
  Grouping()->GroupLevels()->Add()->SetColumnName(Grid->FieldColumns("DT")->GetStorageName());
  EXPECT_EQ(Levels(), "CITY DT ");
  EXPECT_GE(sorts, 1) << "a level added";
  sorts = 0;
  Grouping()->GroupLevels()->operator[](0)->SetSortOrder(soDescXo);
  EXPECT_GE(sorts, 1) << "a level reversed";
  sorts = 0;
  delete Grouping()->GroupLevels()->operator[](1);
  EXPECT_GE(sorts, 1) << "a level removed";
}

// Records dragged in the indicator column of a grouped grid: the handler is
// told the record the rows stand for, not the number of the shown row.
TEST_F(DBGridGroupedDealsTest, ARecordDraggedInAGroupedGridNamesItsPlaceByRecord) {
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghRecordMoving));
  Grouping()->DefaultStateExpanded = true;
  Group({"CITY"});
  ASSERT_EQ(Shown(), " #2 Москва #0 #4 Тверь #1 #3 "_a);
  std::vector<Integer> toRecNos;
  TBookmarkStr dragged;
  Grid->OnMoveRecords = [&](TObject*, TBMListXo* list, Integer toRecNo, Integer, bool checkOnly) {
    if (!checkOnly) {
      toRecNos.push_back(toRecNo);
      dragged = list->Items(0);
    }
    return true;
  };
  auto indicator = [&](Integer flatRow) {
    const TRect r = Grid->CellRect(0, Grid->GetTopDataOffset() + flatRow);
    return Middle(r);
  };
  // Record #4 (the fifth deal) dragged up onto record #0's row.
  Down(indicator(4));
  ASSERT_EQ(Grid->MouseState(), dgsRecordDraggingXo);
  Move(indicator(3));
  Up(indicator(3));
  ASSERT_EQ(toRecNos.size(), 1u);
  EXPECT_EQ(toRecNos[0], 1) << "record #0 is the first record";
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
  Data->SetRecNo(5);
  EXPECT_EQ(dragged, Data->Bookmark()) << "the fifth deal was dragged";
}

// The footer sums every deal under the groups, follows a changed amount,
// and stays below the group rows.
TEST_F(DBGridGroupedDealsTest, TheFooterSumsAllDealsUnderTheGroups) {
  TColumnXo* summa = Grid->FieldColumns("SUMMA");
  summa->Footer()->SetValueType(fvtSum);
  summa->Footer()->SetDisplayFormat("0.00");
  Grid->SetFooterRowCount(1);
  Grid->SumList()->SetActive(true);
  const AnsiString sep(1, FormatSettings.DecimalSeparator);
  auto footer = [&] {
    AnsiString text;
    Grid->GetFooterValue(0, summa, text);
    return text;
  };
  ASSERT_EQ(footer(), "2100" + sep + "49");
  Group({"CITY"});
  EXPECT_EQ(footer(), "2100" + sep + "49");
  Data->Locate("ID", Variant(5), {});
  Data->Edit();
  Data->FieldByName("SUMMA")->SetAsFloat(10);
  Data->Post();
  EXPECT_EQ(footer(), "2110" + sep + "49");
  const Integer lastShown = Grid->GetTopDataOffset() + Tree()->FlatRowCount() - 1;
  EXPECT_GE(Grid->CellRect(1, Grid->RowCount()).Top, Grid->CellRect(1, lastShown).Bottom);
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
}

// Records of the database table itself dragged in the indicator column:
// the handler gets the record number of the row dropped on, also with the
// view scrolled; without a handler nothing moves and nothing breaks.
TEST_F(DBGridGroupedDealsTest, DatabaseRecordsDraggedInTheIndicator) {
  for (Integer id = 6; id <= 30; ++id)
    Exec("insert into DEALS values (" + IntToStr(id) + ", 'Клиент " + IntToStr(id) +
         "', 'Тула', '2026-04-01', " + IntToStr(id) + ")");
  Deals->Close();
  Deals->Open();
  Source->SetDataSet(Deals);
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghRecordMoving));
  Deals->Last();
  Application->ProcessMessages();
  const Integer top = Grid->GetTopDataOffset();
  auto indicator = [&](Integer dataRow) { return Middle(Grid->CellRect(0, top + dataRow)); };
  auto recNoAt = [&](Integer dataRow) {
    const Integer saved = Grid->DataLink()->ActiveRecord();
    Grid->DataLink()->SetActiveRecord(dataRow);
    const Integer recNo = Deals->RecNo();
    Grid->DataLink()->SetActiveRecord(saved);
    return recNo;
  };
  const Integer expected = recNoAt(3);
  ASSERT_GT(expected, 10) << "the view shows the last records";
  // Without a handler the places are refused: the marker stays, the drop
  // moves nothing.
  Down(indicator(1));
  ASSERT_EQ(Grid->MouseState(), dgsRecordDraggingXo);
  Move(indicator(2));
  Move(indicator(3));
  EXPECT_EQ(Grid->DragTargetRow(), top + 1);
  Up(indicator(3));
  EXPECT_EQ(Grid->MouseState(), dgsNormalXo);
  std::vector<Integer> toRecNos;
  Grid->OnMoveRecords = [&](TObject*, TBMListXo* list, Integer toRecNo, Integer, bool checkOnly) {
    EXPECT_EQ(list->Count(), 1);
    if (!checkOnly)
      toRecNos.push_back(toRecNo);
    return true;
  };
  Down(indicator(1));
  Move(indicator(2));
  Move(indicator(3));
  EXPECT_EQ(Grid->DragTargetRow(), top + 3);
  Up(indicator(3));
  ASSERT_EQ(toRecNos.size(), 1u);
  EXPECT_EQ(toRecNos[0], expected);
  EXPECT_FALSE(Grid->MouseCapture());
}

// With several records selectable, a press on an unselected indicator row
// selects it instead of dragging; a press on a selected one drags unless
// Ctrl is held.
TEST_F(DBGridGroupedDealsTest, OnlySelectedRowsDragWithMultiSelect) {
  Source->SetDataSet(Deals);
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghRecordMoving));
  Grid->OnMoveRecords = [](TObject*, TBMListXo*, Integer, Integer, bool) { return true; };
  const Integer top = Grid->GetTopDataOffset();
  auto indicator = [&](Integer dataRow) { return Middle(Grid->CellRect(0, top + dataRow)); };
  Down(indicator(2));
  EXPECT_NE(Grid->MouseState(), dgsRecordDraggingXo);
  Up(indicator(2));
  SystemMouseMessage(Grid->Handle(), WM_LBUTTONDOWN, indicator(3).X, indicator(3).Y,
                     MK_LBUTTON | MK_CONTROL);
  SystemMouseMessage(Grid->Handle(), WM_LBUTTONUP, indicator(3).X, indicator(3).Y, MK_CONTROL);
  ASSERT_EQ(Grid->SelectedRows()->Count(), 2);
  SystemMouseMessage(Grid->Handle(), WM_LBUTTONDOWN, indicator(3).X, indicator(3).Y,
                     MK_LBUTTON | MK_CONTROL);
  EXPECT_NE(Grid->MouseState(), dgsRecordDraggingXo) << "Ctrl held";
  SystemMouseMessage(Grid->Handle(), WM_LBUTTONUP, indicator(3).X, indicator(3).Y, MK_CONTROL);
  ResetKeyboardState();
  Down(indicator(2));
  EXPECT_EQ(Grid->MouseState(), dgsRecordDraggingXo);
  Up(indicator(2));
}

// Rows selected in a grouped grid with several records selectable: a Ctrl
// click in the indicator column selects the record of that row.
TEST_F(DBGridGroupedDealsTest, CtrlClickInAGroupedGridSelectsThatRowsRecord) {
  Grid->SetOptions(Grid->Options().Include(dgMultiSelect));
  Grouping()->DefaultStateExpanded = true;
  Group({"CITY"});
  ASSERT_EQ(Shown(), " #2 Москва #0 #4 Тверь #1 #3 "_a);
  const Integer top = Grid->GetTopDataOffset();
  const TPoint p = Middle(Grid->CellRect(0, top + 4));  // record #4
  SystemMouseMessage(Grid->Handle(), WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON | MK_CONTROL);
  SystemMouseMessage(Grid->Handle(), WM_LBUTTONUP, p.X, p.Y, MK_CONTROL);
  ResetKeyboardState();
  ASSERT_EQ(Grid->SelectedRows()->Count(), 1);
  const TBookmarkStr selected = Grid->SelectedRows()->Items(0);
  Data->SetRecNo(5);
  EXPECT_EQ(Data->Bookmark(), selected) << "the fifth deal";
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
}

// Right to left the expand box of a group row stands at the row's start on
// the right: a click there unfolds the group, a click on its text makes
// the row current.
TEST_F(DBGridGroupedDealsTest, RightToLeftTheBoxIsAtTheRowsRightEnd) {
  Grid->SetBiDiMode(bdRightToLeft);
  Group({"CITY"});
  Application->ProcessMessages();
  ASSERT_EQ(Shown(), " Москва Тверь "_a);
  // Right to left the first column's cell ends where the row starts.
  auto firstCell = [&](Integer flatRow) {
    return Grid->CellRect(Grid->LeftCol(), Grid->GetTopDataOffset() + flatRow);
  };
  const TRect tver = firstCell(2);
  Click({tver.Right - 120, Middle(tver).Y});
  EXPECT_EQ(Current(), "Тверь"_a) << "a click on the text";
  EXPECT_EQ(Shown(), " Москва Тверь "_a) << "a click on the text";
  // The box, painted in the row's last 18 pixels on the right.
  const TRect moscow = firstCell(1);
  Click({moscow.Right - 9, Middle(moscow).Y});
  EXPECT_EQ(Shown(), " Москва #0 #4 Тверь "_a) << "a click on the box";
  EXPECT_EQ(Current(), "Тверь"_a);
}

// A click on a level's panel button (its title being a button) reverses the
// order of its groups, the records keeping theirs; a second click restores it, and a record that
// gets a new key meanwhile finds its place in the order shown.
TEST_F(DBGridGroupedDealsTest, PanelButtonClicksReverseTheGroupsAndBack) {
  Grid->FieldColumns("CITY")->Title()->SetTitleButton(true);
  Grouping()->SetGroupPanelVisible(true);
  Grouping()->DefaultStateExpanded = true;
  Group({"CITY"});
  ASSERT_EQ(Shown(), " #2 Москва #0 #4 Тверь #1 #3 "_a);
  auto clickButton = [&] {
    Click(Middle(Grouping()->GetActiveLevel(0)->PanelRect));
    Application->ProcessMessages();
  };
  clickButton();
  EXPECT_EQ(Grouping()->GetActiveLevel(0)->SortOrder(), soDescXo);
  EXPECT_EQ(Shown(), "Тверь #1 #3 Москва #0 #4  #2 "_a);
  // The deal without a city gets one between the two shown.
  Click(Middle(Grid->CellRect(Grid->DataToRawColumn(Grid->FieldColumns("CITY")->Index()),
                              Grid->GetTopDataOffset() + 7)));
  ASSERT_EQ(Current(), "#2");
  TypeOnKeys(QString::fromUtf8("Омск"));
  PressKey(VK_RETURN);
  PressKey(VK_UP);
  EXPECT_EQ(Shown(), "Тверь #1 #3 Омск #2 Москва #0 #4 "_a);
  clickButton();
  EXPECT_EQ(Grouping()->GetActiveLevel(0)->SortOrder(), soAscXo);
  EXPECT_EQ(Shown(), "Москва #0 #4 Омск #2 Тверь #1 #3 "_a);
  EXPECT_EQ(Grid->Row() - Grid->GetTopDataOffset(), Tree()->IndexOfFlatRow(Grid->CurrentNode()));
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid sorted back"));
}

// Ctrl+Delete on a grouped record deletes it; its group goes with its last
// record and the current row stays on a shown row.
TEST_F(DBGridGroupedDealsTest, CtrlDeleteTakesTheLastRecordOfAGroupWithIt) {
  Grid->SetOptions(Grid->Options().Exclude(dgConfirmDelete));
  Grouping()->DefaultStateExpanded = true;
  Group({"CITY"});
  Data->Locate("ID", Variant(3), {});  // the deal without a city
  ASSERT_EQ(Current(), "#2");
  PressKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(Data->RecordCount(), 4);
  EXPECT_EQ(Shown(), "Москва #0 #3 Тверь #1 #2 "_a);
  ASSERT_NE(Grid->CurrentNode(), nullptr);
  EXPECT_EQ(Grid->Row() - Grid->GetTopDataOffset(), Tree()->IndexOfFlatRow(Grid->CurrentNode()));
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
  ASSERT_TRUE(ShownOnScreen(Grid, "the grid after the delete"));
}

// With the editor always shown, stepping from a record row onto a group
// row leaves no editor over the group row: typing there changes no record.
TEST_F(DBGridGroupedDealsTest, NoEditorStaysOverAGroupRow) {
  Grid->SetOptions(Grid->Options().Include(dgAlwaysShowEditor));
  Grouping()->DefaultStateExpanded = true;
  Group({"CITY"});
  Data->Locate("ID", Variant(1), {});
  ASSERT_EQ(Current(), "#0");
  Grid->SetSelectedIndex(Grid->FieldColumns("CLIENT")->Index());
  Application->ProcessMessages();
  PressKey(VK_UP);
  ASSERT_EQ(Current(), "Москва"_a);
  const bool editorShown = Grid->InplaceEditor() && Grid->InplaceEditor()->HandleAllocated() &&
                           Grid->InplaceEditor()->Handle()->isVisible();
  EXPECT_FALSE(editorShown) << "an editor over the group row";
  TypeOnKeys(QString::fromUtf8("Х"));
  PressKey(VK_DOWN);
  Data->Locate("ID", Variant(1), {});
  EXPECT_EQ(Data->FieldByName("CLIENT")->AsString(), "ООО «Ромашка»"_a);
  EXPECT_EQ(Data->State(), dsBrowse);
}

// A grid straight over the database table is not grouped: the rows are the
// records, and a visible panel shows its hint.
TEST_F(DBGridGroupedDealsTest, ADatabaseTableItselfStaysUngrouped) {
  Source->SetDataSet(Deals);
  Grouping()->SetGroupPanelVisible(true);
  Group({"CITY"});
  EXPECT_FALSE(Grouping()->IsGroupingWorking());
  EXPECT_EQ(Grid->GroupIndent(), 0);
  EXPECT_EQ(Grid->RowCount() - Grid->GetTopDataOffset(), 5);
  Deals->Last();
  EXPECT_EQ(Grid->DataLink()->DataSet()->FieldByName("ID")->AsInteger(), 5);
  ASSERT_TRUE(ShownOnScreen(Grid, "the ungrouped grid"));
}

}  // namespace
