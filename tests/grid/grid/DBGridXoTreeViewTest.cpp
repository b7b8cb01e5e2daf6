// A dataset shown as a tree in the data grid's first column: the tree area
// of each record, its lines and expand boxes, and expanding a record from
// its box.
#include <gtest/gtest.h>

#include <QImage>

#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoInplaceEdit.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/Timers.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/grid/grid/RowAccessDataSet.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/platform/ui/WindowSystemInput.h"

namespace {

// Accounts as a tree: each record carries its level, whether it (NEXT) and
// its ancestors (ANC, one character a level) have a following sibling,
// whether it has children and whether they are shown.
class TTreeDataSet : public TRowAccessDataSet {
 public:
  using TRowAccessDataSet::TRowAccessDataSet;
  std::vector<std::pair<Integer, bool>> Toggled;
  Integer GoTo = 0;

  bool IsTreeView() override { return true; }
  Integer MemTableTreeLevel() override { return FieldByName("LVL")->AsInteger(); }
  bool MemTableHasNextSibling(Integer level) override {
    if (level == MemTableTreeLevel())
      return FieldByName("NEXT")->AsBoolean();
    return FieldByName("ANC")->AsString()[static_cast<std::size_t>(level) - 1] == '1';
  }
  bool MemTableHasChildren() override { return FieldByName("CHILD")->AsBoolean(); }
  bool MemTableExpanded() override { return FieldByName("EXP")->AsBoolean(); }
  Integer MemTableSetExpanded(Integer recNo, bool expand) override {
    Toggled.emplace_back(recNo, expand);
    return GoTo;
  }
  // A record dropped at another may become its first child, and goes no
  // higher than MinLevel after it.
  Integer MinLevel = 1;
  void MemTableTreeLevelLimits(Integer& maxLevel, Integer& minLevel) override {
    maxLevel = MemTableTreeLevel();
    minLevel = MinLevel;
  }
  // The moves the grid asked for; the table agrees to every one.
  struct Move {
    AnsiString first;
    Integer count;
    Integer toRecNo;
    Integer level;
    bool checkOnly;
  };
  std::vector<Move> Moves;
  bool MemTableMoveRecords(TBMListXo* bookmarks, Integer toRecNo, Integer level,
                           bool checkOnly) override {
    const TBookmarkStr saved = Bookmark();
    DisableControls();
    GotoBookmark(bookmarks->Items(0));
    Moves.push_back(
        {FieldByName("NAME")->AsString(), bookmarks->Count(), toRecNo, level, checkOnly});
    GotoBookmark(saved);
    EnableControls();
    return true;
  }
};

struct DBGridTreeViewTest : testing::Test {
  TForm* Form = nullptr;
  TTreeDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;
  std::vector<TRect> TextRects;

  void SetUp() override {
    SetThemesEnabled(false);
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(420, 240);
    Data = new TTreeDataSet(Form);
    Data->FieldDefs()->Add("NAME", ftString, 30);
    Data->FieldDefs()->Add("LVL", ftInteger);
    Data->FieldDefs()->Add("ANC", ftString, 8);
    Data->FieldDefs()->Add("NEXT", ftBoolean);
    Data->FieldDefs()->Add("CHILD", ftBoolean);
    Data->FieldDefs()->Add("EXP", ftBoolean);
    Data->Open();
    // Доходы (open) > Выручка, Проценты (open) > По вкладам; Расходы (closed).
    Data->AppendRecord({"Доходы"_a, 1, "", true, true, true});
    Data->AppendRecord({"Выручка"_a, 2, "1", true, false, false});
    Data->AppendRecord({"Проценты"_a, 2, "1", false, true, true});
    Data->AppendRecord({"По вкладам"_a, 3, "10", false, false, false});
    Data->AppendRecord({"Расходы"_a, 1, "", false, true, false});
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 400, 220);
    Grid->SetDataSource(Source);
    Grid->Columns()->Add()->SetFieldName("NAME");
    (*Grid->Columns())[0]->SetWidth(200);
    Grid->Columns()->Add()->SetFieldName("LVL");
    Grid->OnAdvDrawDataCell = [this](TCustomDBGridXo*, TGridCoord, TGridCoord area, TColumnXo*,
                                     const TRect& rect, TColCellParamsXo*, bool&) {
      if (area.X == 0)
        TextRects.at(static_cast<std::size_t>(area.Y)) = rect;
    };
    TextRects.resize(5);
    Form->Show();
    Grid->SetFocus();
  }
  void TearDown() override {
    delete Form;
    SetThemesEnabled(true);
  }
  QImage Render() {
    HWND handle = Grid->Handle();
    Grid->Invalidate();
    handle->PaintNow();
    return handle->Backing().copy(handle->ClientRectInWidget());
  }
  TRect Cell(Integer dataCol, Integer dataRow) {
    return Grid->CellRect(Grid->DataToRawColumn(dataCol), Grid->GetTopDataOffset() + dataRow);
  }
  // Pixels of the tree lines' colour in a rectangle.
  static int LinePixels(const QImage& image, const TRect& rect) {
    const QRgb line = ColorToQColor(clBtnShadow).rgb() & 0xFFFFFF;
    int count = 0;
    for (int y = rect.Top; y < rect.Bottom; ++y)
      for (int x = rect.Left; x < rect.Right; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == line)
          ++count;
    return count;
  }
};

TEST_F(DBGridTreeViewTest, EachLevelTakesEighteenPixelsOfTheFirstColumn) {
  EXPECT_TRUE(Grid->IsTreeView());
  Data->SetRecNo(4);
  EXPECT_EQ(Grid->GetTreeAreaWidth(), 54);
  const QImage image = Render();
  image.save(QString::fromStdString(std::string(ORVEK_BINARY_DIR) + "/dbgrid-tree.png"));
  for (Integer row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const Integer level = row == 3 ? 3 : (row == 1 || row == 2) ? 2 : 1;
    EXPECT_EQ(TextRects[row].Left, Cell(0, row).Left + 18 * level);
  }
  // The second column has no tree area.
  EXPECT_EQ(LinePixels(image, Cell(1, 0)), 0);
  // The record of level 3 shows its grandparent's line going on below
  // (Доходы has a sibling), an empty place for its parent's level
  // (Проценты is the last), and its own branch.
  const TRect deep = Cell(0, 3);
  EXPECT_GT(LinePixels(image, Rect(deep.Left, deep.Top, deep.Left + 18, deep.Bottom)), 0);
  EXPECT_EQ(LinePixels(image, Rect(deep.Left + 18, deep.Top, deep.Left + 36, deep.Bottom)), 0);
  EXPECT_GT(LinePixels(image, Rect(deep.Left + 36, deep.Top, deep.Left + 54, deep.Bottom)), 0);
}

TEST_F(DBGridTreeViewTest, APressOnTheOwnBoxExpandsOrCollapsesTheRecord) {
  Integer clicks = 0;
  Grid->OnCellClick = [&](TColumnXo*) { ++clicks; };
  auto press = [&](Integer x, Integer y) { SystemClientClick(Grid->Handle(), x, y); };
  // Проценты (row 2, level 2, open): its box is the second 18 pixels.
  const TRect cell = Cell(0, 2);
  press(cell.Left + 27, cell.Top + 3);
  ASSERT_EQ(Data->Toggled.size(), 1u);
  EXPECT_EQ(Data->Toggled[0], std::make_pair(Integer(3), false));
  EXPECT_EQ(clicks, 0);
  // The parent's line is part of the tree area, but no box.
  press(cell.Left + 9, cell.Top + 3);
  EXPECT_EQ(Data->Toggled.size(), 1u);
  EXPECT_EQ(clicks, 0);
  // The text is an ordinary click.
  press(cell.Left + 60, cell.Top + 3);
  EXPECT_EQ(Data->Toggled.size(), 1u);
  EXPECT_EQ(clicks, 1);
  // The dataset may name the record to go to: expanding Расходы shows it.
  Data->GoTo = 5;
  Data->First();
  const TRect last = Cell(0, 4);
  press(last.Left + 9, last.Top + 3);
  EXPECT_EQ(Data->Toggled.back(), std::make_pair(Integer(5), true));
  EXPECT_EQ(Data->RecNo(), 5);
}

// Numpad * toggles, + expands and - collapses the current record's node;
// a record without children ignores them, and none of them types into the
// cell.
// With the row detail panel the button stands right of the record's tree
// area: a press there opens the panel of that record.
TEST_F(DBGridTreeViewTest, TheDetailButtonStandsAfterTheTreeArea) {
  Grid->RowDetailPanel()->SetActive(true);
  Application->ProcessMessages();
  const TRect cell = Cell(0, 1);  // "Выручка", on the second level
  SystemClientClick(Grid->Handle(), cell.Left + 2 * 18 + 5, (cell.Top + cell.Bottom) / 2);
  Application->ProcessMessages();
  EXPECT_EQ(Data->RecNo(), 2);
  EXPECT_TRUE(Grid->RowDetailPanel()->Shown());
}

TEST_F(DBGridTreeViewTest, NumpadKeysFoldTheCurrentNode) {
  Grid->SetFocus();
  Application->ProcessMessages();
  struct Case {
    Integer recNo;
    Word key;
    std::vector<std::pair<Integer, bool>> toggled;
  };
  const Case cases[] = {
      {3, VK_SUBTRACT, {{3, false}}}, {3, VK_ADD, {}},      {3, VK_MULTIPLY, {{3, false}}},
      {5, VK_ADD, {{5, true}}},       {5, VK_SUBTRACT, {}}, {5, VK_MULTIPLY, {{5, true}}},
      {2, VK_MULTIPLY, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.recNo << " " << c.key);
    Data->SetRecNo(c.recNo);
    Data->Toggled.clear();
    PressKey(c.key);
    EXPECT_EQ(Data->Toggled, c.toggled);
    EXPECT_FALSE(Grid->EditorMode());
    EXPECT_EQ(Data->State(), dsBrowse);
  }
}

TEST_F(DBGridTreeViewTest, TheEditorOfTheFirstColumnLeavesTheTreeAreaFree) {
  Grid->SetOptions(Grid->Options().Include(dgEditing));
  Data->SetRecNo(2);
  Grid->SetSelectedIndex(0);
  Grid->SetEditorMode(true);
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
  ASSERT_TRUE(editor && editor->Visible());
  TRect rect;
  editor->GetEditRect(rect);
  EXPECT_EQ(rect.Left, 2 + 36 + 1);
  // Выручка: the lines of both levels go on through the editor.
  HWND handle = editor->Handle();
  editor->Invalidate();
  handle->PaintNow();
  const QImage image = handle->Backing().copy(handle->ClientRectInWidget());
  const Integer h = editor->ClientHeight();
  EXPECT_GT(LinePixels(image, Rect(0, 0, 18, h)), 0);
  EXPECT_GT(LinePixels(image, Rect(18, 0, 36, h)), 0);
}

// Records dragged in the indicator column of the tree: the pointer's
// place right of the marker chooses the level the records land at.
struct DBGridTreeDragTest : DBGridTreeViewTest {
  void SetUp() override {
    DBGridTreeViewTest::SetUp();
    Grid->SetOptionsXo(Grid->OptionsXo().Include(dghRecordMoving));
    Application->ProcessMessages();
  }
  void Mouse(QEvent::Type type, TPoint at) {
    HWND handle = Grid->Handle();
    SystemMouse(handle, type, handle->ClientRectInWidget().topLeft() + QPoint(at.X, at.Y));
    Application->ProcessMessages();
  }
  TPoint Indicator(Integer dataRow) {
    const TRect r = Grid->CellRect(0, Grid->GetTopDataOffset() + dataRow);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // The point where the marker line starts, in the grid's client area.
  TPoint Marker() const {
    const TRect bounds = GridMoveLine()->BoundsRect();
    return Grid->ScreenToClient(TPoint{bounds.Left + 3, bounds.Top + 4});
  }
};

TEST_F(DBGridTreeDragTest, ThePointerChoosesTheLevelWithinTheTablesLimits) {
  // Выручка (level 2) is dragged.
  Mouse(QEvent::MouseButtonPress, Indicator(1));
  ASSERT_EQ(Grid->MouseState(), dgsRecordDraggingXo);
  EXPECT_EQ(Grid->DragSourceLevel(), 2);
  const Integer left = Cell(0, 0).Left;
  struct Case {
    Integer dataRow;
    Integer x;
    Integer minLevel;
    Integer level;
    bool bottomEdge;
  };
  const Case cases[] = {
      // Below the source the records go after По вкладам (level 3): from
      // the table's lowest level on, at most one deeper than it.
      {3, 5, 1, 1, true},
      {3, 7, 2, 2, true},
      {3, left + 18 * 2 + 5, 1, 2, true},
      {3, left + 18 * 4 + 5, 1, 4, true},
      {3, left + 18 * 6 + 5, 1, 4, true},
      // Above it they go before Доходы (level 1), at most as its child.
      {0, 5, 1, 1, false},
      {0, left + 18 * 3 + 5, 1, 2, false},
      // On their own row one level deeper: the marker takes the bottom edge.
      {1, left + 18 * 3 + 5, 1, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataRow << " " << c.x);
    Data->MinLevel = c.minLevel;
    const TRect row = Cell(0, c.dataRow);
    Mouse(QEvent::MouseMove, TPoint{c.x, row.Top + 3});
    EXPECT_EQ(Grid->DragTargetLevel(), c.level);
    EXPECT_EQ(Marker(), (TPoint{left + 18 * c.level, c.bottomEdge ? row.Bottom : row.Top}));
    ASSERT_FALSE(Data->Moves.empty());
    const TTreeDataSet::Move& asked = Data->Moves.back();
    EXPECT_TRUE(asked.checkOnly);
    EXPECT_EQ(asked.level, c.level);
    EXPECT_EQ(asked.toRecNo, c.dataRow + 1);
  }
  // The drop leaves the moving to the table.
  Mouse(QEvent::MouseButtonRelease, TPoint{left + 18 * 3 + 5, Cell(0, 1).Top + 3});
  EXPECT_EQ(Grid->MouseState(), dgsNormalXo);
  const TTreeDataSet::Move& moved = Data->Moves.back();
  EXPECT_FALSE(moved.checkOnly);
  EXPECT_EQ(moved.first, "Выручка"_a);
  EXPECT_EQ(moved.count, 1);
  EXPECT_EQ(moved.toRecNo, 2);
  EXPECT_EQ(moved.level, 3);
  // Dropped where it came from, at its own level, it does not move.
  Data->Moves.clear();
  Mouse(QEvent::MouseButtonPress, Indicator(2));
  Mouse(QEvent::MouseButtonRelease, Indicator(2));
  for (const TTreeDataSet::Move& move : Data->Moves)
    EXPECT_TRUE(move.checkOnly);
}

// Beyond the drawn rows the grid scrolls its own rows by one every 60 ms;
// the current record stays where it is.
TEST_F(DBGridTreeDragTest, ThePointerBeyondTheRowsScrollsThemEveryTick) {
  Grid->SetHeight(Cell(0, 3).Top);
  Application->ProcessMessages();
  const Integer top = Grid->GetTopDataOffset();
  ASSERT_EQ(Grid->TopRow(), top);
  UseManualTimerClock(true);
  struct TRestore {
    ~TRestore() { UseManualTimerClock(false); }
  } restore;
  Mouse(QEvent::MouseButtonPress, Indicator(0));
  ASSERT_EQ(Grid->MouseState(), dgsRecordDraggingXo);
  Mouse(QEvent::MouseMove, TPoint{5, Grid->Height() + 10});
  EXPECT_EQ(Grid->TopRow(), top + 1);
  AdvanceTimerClock(59);
  EXPECT_EQ(Grid->TopRow(), top + 1);
  AdvanceTimerClock(1);
  EXPECT_EQ(Grid->TopRow(), top + 2);
  const Integer lastRow = Grid->DragTargetRow();
  EXPECT_EQ(Cell(0, lastRow - top).Bottom <= Grid->ClientHeight(), true);
  EXPECT_EQ(Data->RecNo(), 1);
  // Over the titles they scroll back.
  Mouse(QEvent::MouseMove, TPoint{5, 2});
  EXPECT_EQ(Grid->TopRow(), top + 1);
  AdvanceTimerClock(60);
  EXPECT_EQ(Grid->TopRow(), top);
  EXPECT_EQ(Grid->DragTargetRow(), top);
  EXPECT_EQ(Data->RecNo(), 1);
  Mouse(QEvent::MouseButtonRelease, TPoint{5, 2});
  EXPECT_EQ(Grid->MouseState(), dgsNormalXo);
}

}  // namespace
