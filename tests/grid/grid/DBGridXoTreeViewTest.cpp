// A dataset shown as a tree in the data grid's first column: the tree area
// of each record, its lines and expand boxes, and expanding a record from
// its box.
#include <gtest/gtest.h>

#include <QImage>

#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoInplaceEdit.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/data/MemoryDataSet.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

// Accounts as a tree: each record carries its level, whether it (NEXT) and
// its ancestors (ANC, one character a level) have a following sibling,
// whether it has children and whether they are shown.
class TTreeDataSet : public TMemoryDataSet, public IMemTableXo {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  std::vector<std::pair<Integer, bool>> Toggled;
  Integer GoTo = 0;

  Integer GetRowCount() override { return RecordCount(); }
  Integer GetCurrentRowIndex() override { return RecNo() - 1; }
  // Reads a row by moving the cursor with the controls disabled.
  void BeginRowAccess(Integer index) override {
    FSaved.push_back(RecNo());
    DisableControls();
    SetRecNo(index + 1);
  }
  void EndRowAccess() override {
    SetRecNo(FSaved.back());
    FSaved.pop_back();
    EnableControls();
  }
  void RequestRows(Integer) override {}
  // The tree's records do not change under the grid here.
  void AttachGrid(TCustomDBGridXo*) override {}
  void DetachGrid(TCustomDBGridXo*) override {}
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

 private:
  std::vector<Integer> FSaved;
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
  auto press = [&](Integer x, Integer y) {
    Grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
    Grid->Perform(WM_LBUTTONUP, 0, MakeLParam(x, y));
  };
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

}  // namespace
