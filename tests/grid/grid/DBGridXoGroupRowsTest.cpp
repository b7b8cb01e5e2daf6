// The grid's rows while its records are grouped: one row per shown group or
// record, the keys and the mouse on group rows, the painting of group rows
// and indents, and inserting into the current group.
#include <QImage>

#include "GroupedMemTable.h"
#include "grid/grid/DBGridXoGrouping.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Hints.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/platform/ui/WindowSystemInput.h"

namespace {

// The current row as text: a group by its key text, a record as #index.
std::string RowText(const TGroupDataTreeNodeXo* node) {
  if (!node)
    return "-";
  return node->IsGroup ? std::string(node->KeyText) : "#" + std::to_string(node->RecNo);
}

struct DBGridGroupRowsTest : testing::Test {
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
    Data->FieldDefs()->Add("CITY", ftString, 20);
    Data->FieldDefs()->Add("SUMMA", ftFloat);
    Data->Open();
    Data->AppendRecord({Variant("Иванов"_a), Variant("Москва"_a), Variant(100.5)});
    Data->AppendRecord({Variant("Петров"_a), Variant("Тверь"_a), Variant(200.0)});
    Data->AppendRecord({Variant("Иванов"_a), Variant("Тверь"_a), Variant(300.0)});
    Data->AppendRecord({Variant("Иванов"_a), Variant("Москва"_a), Variant(400.0)});
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 400, 280);
    Grid->SetDataSource(Source);
    Form->Show();
    Grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    ResetKeyboardState();
  }

  TGridDataGroupsXo* Grouping() { return Grid->DataGrouping(); }
  void Group(std::initializer_list<const char*> fields) {
    for (const char* field : fields)
      Grouping()->GroupLevels()->Add()->SetColumnName(Grid->FieldColumns(field)->GetStorageName());
    Grouping()->SetActive(true);
  }
  Integer ShownRows() const { return Grid->RowCount() - Grid->GetTopDataOffset(); }
  std::string Current() const { return RowText(Grid->CurrentNode()); }
  TPoint RowPoint(const TGroupDataTreeNodeXo* node, Integer x) const {
    const TRect r =
        Grid->CellRect(Grid->LeftCol(), Grid->GetTopDataOffset() + Tree()->IndexOfFlatRow(node));
    return {r.Left + x, (r.Top + r.Bottom) / 2};
  }
  TGridGroupDataTreeXo* Tree() const { return Grid->DataGrouping()->Tree(); }
  void Down(TPoint p) {
    SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, p.X, p.Y);
    SystemMouseMessage(Grid->Handle(), WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
  }
  void Move(TPoint p) { SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, p.X, p.Y, MK_LBUTTON); }
  void Up(TPoint p) { SystemMouseMessage(Grid->Handle(), WM_LBUTTONUP, p.X, p.Y); }
  static TPoint Middle(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  std::string Levels() {
    std::string text;
    for (Integer i = 0; i < Grouping()->ActiveLevelCount(); ++i)
      text += Grouping()->GetActiveLevel(i)->Column()->FieldName() + " ";
    return text;
  }
  void Click(TPoint p, TShiftState shift = {}) {
    SystemClientClick(Grid->Handle(), p.X, p.Y, shift.Contains(ssCtrl) ? MK_CONTROL : 0);
  }
  QImage Render() {
    HWND handle = Grid->Handle();
    Grid->Invalidate();
    handle->PaintNow();
    return handle->Backing().copy(handle->ClientRectInWidget());
  }
};

TEST_F(DBGridGroupRowsTest, RowsFollowTheShownNodes) {
  const Integer plainRows = ShownRows();
  Group({"CLIENT"});
  // Collapsed groups: one row each, the current row on the group of the
  // current record.
  EXPECT_EQ(ShownRows(), 2);
  EXPECT_EQ(Current(), "Иванов"_a);
  EXPECT_EQ(Grid->Row(), Grid->GetTopDataOffset());
  EXPECT_EQ(Grid->GroupIndent(), 18);
  EXPECT_EQ(Data->AttachedGrids(), 1u);

  Tree()->ExpandLevel(1);
  EXPECT_EQ(ShownRows(), 6);
  // Moving the dataset moves the current row to the record.
  Data->SetRecNo(4);
  EXPECT_EQ(Current(), "#3");
  EXPECT_EQ(Grid->Row(), Grid->GetTopDataOffset() + 3);

  // Switching grouping off gives the plain rows back.
  Grouping()->SetActive(false);
  EXPECT_EQ(ShownRows(), plainRows);
  EXPECT_EQ(Grid->GroupIndent(), 0);
  EXPECT_EQ(Data->OpenInstantiations(), 0u);

  // An empty table shows one empty row under the titles.
  Grouping()->SetActive(true);
  while (!Data->IsEmpty())
    Data->Delete();
  EXPECT_EQ(Tree()->FlatRowCount(), 0);
  EXPECT_EQ(ShownRows(), 1);
  Render();
}

TEST_F(DBGridGroupRowsTest, KeysWalkAndFoldTheGroupRows) {
  Group({"CLIENT", "CITY"});
  struct Step {
    const char* name;
    Word key;
    TShiftState shift;
    std::string current;
    Integer recNo;
    Integer rows;
  };
  const Step steps[] = {
      {"Down to the next group", VK_DOWN, {}, "Петров"_a, 2, 2},
      {"Right unfolds it", VK_RIGHT, {}, "Петров"_a, 2, 3},
      {"Down into its city", VK_DOWN, {}, "Тверь"_a, 2, 3},
      {"Up, Up to the first group", VK_UP, {}, "Петров"_a, 2, 3},
      {"", VK_UP, {}, "Иванов"_a, 1, 3},
      {"Left on a folded group changes nothing", VK_LEFT, {}, "Иванов"_a, 1, 3},
      {"Numpad + unfolds", VK_ADD, {}, "Иванов"_a, 1, 5},
      {"Numpad * folds", VK_MULTIPLY, {}, "Иванов"_a, 1, 3},
      {"Ctrl+Numpad + unfolds the level", VK_ADD, {ssCtrl}, "Иванов"_a, 1, 5},
      {"Down to Москва", VK_DOWN, {}, "Москва"_a, 1, 5},
      {"Right unfolds Москва", VK_RIGHT, {}, "Москва"_a, 1, 7},
      {"Down to its first record", VK_DOWN, {}, "#0", 1, 7},
      {"Down to its second record", VK_DOWN, {}, "#3", 4, 7},
      {"Down to Тверь, first record 2", VK_DOWN, {}, "Тверь"_a, 3, 7},
      {"Page Down stops at the last row", VK_NEXT, {}, "Тверь"_a, 2, 7},
      {"Ctrl+Numpad - folds every city", VK_SUBTRACT, {ssCtrl}, "Тверь"_a, 2, 5},
  };
  for (const Step& step : steps) {
    PressKey(step.key, step.shift);
    Application->ProcessMessages();
    EXPECT_EQ(Current(), step.current) << step.name;
    EXPECT_EQ(Data->RecNo(), step.recNo) << step.name;
    EXPECT_EQ(ShownRows(), step.rows) << step.name;
    EXPECT_EQ(Grid->Row() - Grid->GetTopDataOffset(), Tree()->IndexOfFlatRow(Grid->CurrentNode()))
        << step.name;
  }
}

TEST_F(DBGridGroupRowsTest, MouseOnTheExpandBoxAndTheRow) {
  Group({"CLIENT", "CITY"});
  TGroupDataTreeNodeXo* ivanov = Tree()->FlatRow(0);
  TGroupDataTreeNodeXo* petrov = Tree()->FlatRow(1);
  // A click on the box unfolds the group; the current row stays.
  Click(RowPoint(ivanov, 5));
  EXPECT_TRUE(ivanov->Expanded());
  EXPECT_EQ(ShownRows(), 4);
  // A click left of a second-level group's box (its box is one step, 18
  // pixels, further right) selects the row; a click on the box unfolds it.
  TGroupDataTreeNodeXo* moscow = ivanov->Child(0);
  Click(RowPoint(moscow, 5));
  EXPECT_EQ(Current(), "Москва"_a);
  EXPECT_FALSE(moscow->Expanded());
  Click(RowPoint(moscow, 18 + 5));
  EXPECT_TRUE(moscow->Expanded());
  EXPECT_EQ(ShownRows(), 6);
  // A click on the text makes the row current and moves the dataset.
  Click(RowPoint(petrov, 120));
  EXPECT_EQ(Current(), "Петров"_a);
  EXPECT_EQ(Data->RecNo(), 2);
  Click(RowPoint(ivanov->Child(1), 18 + 5));
  Click(RowPoint(moscow->Child(1), 200));
  EXPECT_EQ(Current(), "#3");
  EXPECT_EQ(Data->RecNo(), 4);
  // Ctrl on the box of an unfolded group folds every group of its level;
  // the current record's group becomes the current row.
  Click(RowPoint(moscow, 18 + 5), {ssCtrl});
  EXPECT_FALSE(moscow->Expanded());
  EXPECT_FALSE(ivanov->Child(1)->Expanded());
  EXPECT_EQ(Current(), "Москва"_a);
  EXPECT_EQ(Grid->Row() - Grid->GetTopDataOffset(), 1);
}

TEST_F(DBGridGroupRowsTest, GroupRowsAndIndentsArePainted) {
  const TColor clientColor = RGB(250, 230, 120);
  const TColor cityColor = RGB(150, 220, 250);
  Group({"CLIENT", "CITY"});
  Grouping()->GroupLevels()->operator[](0)->SetColor(clientColor);
  Grouping()->GroupLevels()->operator[](1)->SetColor(cityColor);
  Tree()->ExpandLevel(1);
  Tree()->ExpandLevel(2);
  Data->SetRecNo(2);  // Петров's record: the last row is current
  const QImage image = Render();
  image.save(QString::fromStdString(std::string(ORVEK_BINARY_DIR) + "/dbgrid-group-rows.png"));
  auto pixel = [&](TPoint p) {
    return static_cast<TColor>(RGB(QColor(image.pixel(p.X, p.Y)).red(),
                                   QColor(image.pixel(p.X, p.Y)).green(),
                                   QColor(image.pixel(p.X, p.Y)).blue()));
  };
  auto count = [&](TRect r, TColor color) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        n += pixel({x, y}) == color ? 1 : 0;
    return n;
  };
  const Integer top = Grid->GetTopDataOffset();
  // Row 0 (Иванов) is a first-level group row in its level's colour
  // across the columns, with its text.
  const TRect first = Grid->CellRect(Grid->LeftCol(), top);
  const TRect band =
      Rect(first.Left + 18, first.Top, Grid->CellRect(3, top).Right, first.Bottom - 1);
  EXPECT_GT(count(band, clientColor), band.Width() * band.Height() / 2);
  EXPECT_LT(count(band, clientColor), band.Width() * band.Height());  // the text
  // Row 1 (Москва): the first 18 pixels in the outer level's colour, then
  // its own band.
  const TRect city = Grid->CellRect(Grid->LeftCol(), top + 1);
  EXPECT_EQ(count(Rect(city.Left, city.Top, city.Left + 17, city.Bottom - 1), clientColor),
            17 * (city.Height() - 1));
  EXPECT_GT(count(Rect(city.Left + 40, city.Top, city.Right, city.Bottom - 1), cityColor), 0);
  // Row 2 (record #0): a 36-pixel indent of both levels' strips before the
  // value.
  const TRect record = Grid->CellRect(Grid->LeftCol(), top + 2);
  EXPECT_EQ(count(Rect(record.Left, record.Top, record.Left + 17, record.Bottom - 1), clientColor),
            17 * (record.Height() - 1));
  EXPECT_EQ(
      count(Rect(record.Left + 18, record.Top, record.Left + 35, record.Bottom - 1), cityColor),
      17 * (record.Height() - 1));
  EXPECT_EQ(count(Rect(record.Left + 36, record.Top, record.Right, record.Bottom - 1), clientColor),
            0);
  // The current record's row (Петров's record, the last row) is highlighted
  // across its cells.
  const Integer last = top + Tree()->FlatRowCount() - 1;
  ASSERT_EQ(Grid->Row(), last);
  const TRect current = Grid->CellRect(Grid->Col(), last);
  EXPECT_GT(count(current, static_cast<TColor>(ColorToRGB(clHighlight))), 0);
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
}

TEST_F(DBGridGroupRowsTest, InsertingJoinsTheCurrentRecordsGroup) {
  Group({"CLIENT", "CITY"});
  Data->SetRecNo(3);  // Иванов, Тверь
  Grid->InsertGroupedRecord();
  ASSERT_EQ(Data->State(), dsInsert);
  EXPECT_EQ(Data->FieldByName("CLIENT")->AsString(), "Иванов"_a);
  EXPECT_EQ(Data->FieldByName("CITY")->AsString(), "Тверь"_a);
  EXPECT_EQ(Current(), "#2");
  EXPECT_TRUE(Grid->CurrentNode()->Parent()->Expanded());
  Data->FieldByName("SUMMA")->SetAsFloat(500);
  Data->Post();
  auto shape = [&] {
    std::string text;
    for (Integer i = 0; i < Tree()->FlatRowCount(); ++i)
      text += RowText(Tree()->FlatRow(i)) + " ";
    return text;
  };
  EXPECT_EQ(shape(), "Иванов Москва Тверь #2 #3 Петров "_a);
  EXPECT_EQ(Current(), "#2");
  // A cancelled insert leaves the groups as they were.
  Grid->InsertGroupedRecord();
  Data->Cancel();
  EXPECT_EQ(shape(), "Иванов Москва Тверь #2 #3 Петров "_a);
  EXPECT_EQ(Data->RecordCount(), 5);
}

TEST_F(DBGridGroupRowsTest, AHandlerThatThrowsLeavesNoRecordInstantiated) {
  Group({"CLIENT"});
  bool failed = false;
  Grid->OnDataGroupGetRowParams = [&](TCustomDBGridXo*, TGroupDataTreeNodeXo* node,
                                      TGroupRowParamsXo*) {
    if (node->KeyText == "Петров"_a && !failed) {
      failed = true;
      throw Exception("Ошибка обработчика"_a);
    }
  };
  EXPECT_THROW(Grid->CalcGroupRowHeight(Tree()->FlatRow(1)), Exception);
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
  EXPECT_FALSE(Grouping()->AccessingRecord());
  // The grid still follows the dataset afterwards.
  Data->SetRecNo(2);
  EXPECT_EQ(Current(), "Петров"_a);
}

TEST_F(DBGridGroupRowsTest, PanelButtonsAreDraggedIntoPlace) {
  Grouping()->SetGroupPanelVisible(true);
  Group({"CLIENT", "CITY"});
  const TRect first = Grouping()->GetActiveLevel(0)->PanelRect;
  const TRect second = Grouping()->GetActiveLevel(1)->PanelRect;
  struct Case {
    Integer X;
    Integer Position;
  };
  const Case cases[] = {{0, 0},
                        {Middle(first).X - 1, 0},
                        {Middle(first).X, 1},
                        {Middle(second).X - 1, 1},
                        {Middle(second).X, 2},
                        {Grid->ClientWidth() - 1, 2}};
  for (const Case& c : cases) {
    TPoint marker;
    Integer height = 0;
    EXPECT_EQ(Grid->GetGroupPanelDropPosition(c.X, marker, height), c.Position) << c.X;
    EXPECT_EQ(height, first.Height()) << c.X;
  }
  // The city's button dropped left of the first button's middle goes first.
  Down(Middle(second));
  Move({first.Left + 3, Middle(second).Y});
  Up({first.Left + 3, Middle(first).Y});
  EXPECT_EQ(Levels(), "CITY CLIENT ");
  EXPECT_EQ(RowText(Tree()->FlatRow(0)), "Москва"_a);
  // Dropped where it stands, nothing changes.
  const TRect city = Grouping()->GetActiveLevel(0)->PanelRect;
  Down(Middle(city));
  Up({city.Left + 2, Middle(city).Y});
  EXPECT_EQ(Levels(), "CITY CLIENT ");

  // A panel button dragged down onto the titles gives its column back.
  TColumnXo* cityColumn = Grid->FieldColumns("CITY");
  const TRect client = Grouping()->GetActiveLevel(1)->PanelRect;
  Down(Middle(client));
  const TPoint title = Middle(Grid->CellRect(3, 0));
  Move(title);
  Up(title);
  EXPECT_EQ(Levels(), "CITY ");
  EXPECT_TRUE(cityColumn->Visible());
}

TEST_F(DBGridGroupRowsTest, TitlesDraggedIntoThePanelGroupTheRecords) {
  Grouping()->SetGroupPanelVisible(true);
  Grouping()->SetActive(true);
  TColumnXo* city = Grid->FieldColumns("CITY");
  const TPoint title = Middle(Grid->CellRect(2, 0));
  Down(title);
  Move({title.X + 10, title.Y});
  Move({title.X + 20, title.Y});
  ASSERT_EQ(Grid->GridState(), gsColMoving);
  const Integer panelMiddle = Grid->OutBoundaryData()->TopIndent() / 2;
  Move({20, panelMiddle});
  EXPECT_EQ(Grid->GridState(), gsNormal);
  Up({20, panelMiddle});
  EXPECT_EQ(Levels(), "CITY ");
  EXPECT_FALSE(city->Visible());
  EXPECT_TRUE(Grouping()->IsGroupingWorking());
  EXPECT_EQ(ShownRows(), 2);
  EXPECT_EQ(RowText(Tree()->FlatRow(0)), "Москва"_a);

  // A title button in the panel reverses its level's order when clicked.
  city->Title()->SetTitleButton(true);
  const TRect button = Grouping()->GetActiveLevel(0)->PanelRect;
  Click(Middle(button));
  EXPECT_EQ(Grouping()->GetActiveLevel(0)->SortOrder(), soDescXo);
  EXPECT_EQ(RowText(Tree()->FlatRow(0)), "Тверь"_a);
  EXPECT_EQ(Levels(), "CITY ");
}

TEST_F(DBGridGroupRowsTest, GroupRowsTakeTheirLevelsFont) {
  Group({"CLIENT", "CITY"});
  TGridDataGroupLevelXo* client = Grouping()->GroupLevels()->operator[](0);
  TGridDataGroupLevelXo* city = Grouping()->GroupLevels()->operator[](1);
  const Integer top = Grid->GetTopDataOffset();
  const Integer plain = Grid->RowHeights(top);
  // The levels follow the grouping's font, which follows the grid's.
  Grid->Font()->SetSize(Grid->Font()->Size() + 2);
  Grid->LayoutChanged();
  EXPECT_EQ(city->Font()->Size(), Grid->Font()->Size());
  EXPECT_TRUE(city->ParentFont());
  EXPECT_GT(Grid->RowHeights(top), plain);
  const Integer larger = Grid->RowHeights(top);
  // A level's own font clears ParentFont and sizes its group rows.
  client->Font()->SetSize(20);
  EXPECT_FALSE(client->ParentFont());
  EXPECT_EQ(city->Font()->Size(), Grid->Font()->Size());
  EXPECT_GT(Grid->RowHeights(top), larger);
  EXPECT_EQ(Grid->RowHeights(top), Grid->CalcGroupRowHeight(Tree()->FlatRow(0)));
  client->SetParentFont(true);
  EXPECT_EQ(client->Font()->Size(), Grid->Font()->Size());
}

// With grouping on, the indicator numbers the record rows and leaves the
// group rows blank, as without grouping.
TEST_F(DBGridGroupRowsTest, TheIndicatorNumbersTheRecordRowsBetweenGroups) {
  Grid->SetOptions(Grid->Options() + TDBGridOptions{dgIndicator});
  Grid->SetOptionsXo(Grid->OptionsXo() + TDBGridXoOptions{dghShowRecNo});
  Data->SetRecNo(2);  // Петров's record: the current row is elsewhere
  QImage image = Render();
  const auto dark = [&](Integer row) {
    const TRect r = Grid->CellRect(0, Grid->GetTopDataOffset() + row);
    int n = 0;
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 11; ++x)
        n += QColor(image.pixel(x, y)).lightness() < 110 ? 1 : 0;
    return n;
  };
  ASSERT_GT(dark(0), 5) << "ungrouped, the first record's number";
  Group({"CLIENT"});
  Tree()->ExpandLevel(1);
  Data->SetRecNo(2);
  image = Render();
  ASSERT_TRUE(Tree()->FlatRow(0)->IsGroup);
  ASSERT_FALSE(Tree()->FlatRow(1)->IsGroup);
  EXPECT_EQ(dark(0), 0) << "a number on the group row";
  EXPECT_GT(dark(1), 5) << "no number on the record row";
}

// A group row gets no tool tip of a record's value; the record rows do.
TEST_F(DBGridGroupRowsTest, GroupRowsGetNoDataTooltip) {
  Group({"CLIENT"});
  Tree()->ExpandLevel(1);
  TColumnXo* city = Grid->FieldColumns("CITY");
  city->SetToolTips(true);
  city->SetWidth(12);
  const auto hintAt = [&](Integer row) {
    const TRect r =
        Grid->CellRect(Grid->DataToRawColumn(city->Index()), Grid->GetTopDataOffset() + row);
    return HintInfoAt(Grid, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}).HintStr;
  };
  ASSERT_TRUE(Tree()->FlatRow(0)->IsGroup);
  ASSERT_FALSE(Tree()->FlatRow(1)->IsGroup);
  // The record row's value, as the row paints it.
  Data->SetRecNo(Tree()->FlatRow(1)->RecNo + 1);
  const AnsiString shown = Data->FieldByName("CITY")->AsString();
  Data->First();
  EXPECT_EQ(hintAt(0), "") << "a group row";
  EXPECT_EQ(hintAt(1), shown) << "Иванов's first record";
  EXPECT_EQ(Data->OpenInstantiations(), 0u);
}

// A group row is one band across its cells, closed by the grid line right
// of the last column, as the record rows are.
TEST_F(DBGridGroupRowsTest, GroupRowsEndWithTheLastColumnsLine) {
  Group({"CLIENT"});
  Tree()->ExpandLevel(1);
  const QImage image = Render();
  const Integer top = Grid->GetTopDataOffset();
  const Integer last = Grid->ColCount() - 1;
  const auto rightLine = [&](Integer row) {
    const TRect r = Grid->CellRect(last, top + row);
    return QColor(image.pixel(r.Right, (r.Top + r.Bottom) / 2)).rgb();
  };
  const auto inside = [&](Integer row) {
    const TRect r = Grid->CellRect(last, top + row);
    return QColor(image.pixel(r.Right - 3, (r.Top + r.Bottom) / 2)).rgb();
  };
  // Петров's group row, not the current row.
  Integer group = 1;
  while (!Tree()->FlatRow(group)->IsGroup)
    ++group;
  ASSERT_FALSE(Tree()->FlatRow(1)->IsGroup);
  ASSERT_NE(rightLine(1), inside(1)) << "the record row's line";
  EXPECT_EQ(rightLine(group), rightLine(1)) << "the group row's line";
}

}  // namespace
