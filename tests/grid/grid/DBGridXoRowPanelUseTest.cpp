// The row panel and the row detail panel as a programmer of the grid uses
// them beyond the ledger's own settings: several records selected in a
// panel grid, presses on a panel scrolled sideways, the detail panel right
// to left and at design time, and its settings reached by name.
#include <QImage>

#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoSelection.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/grid/grid/RowAccessDataSet.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/OnScreen.h"

namespace {

// A painting grid whose records show as panels: name and sum on the first
// line, the note on the second.
struct DBGridRowPanelUseTest : DBGridFixture {
  TDBGridXo* View = nullptr;
  TColumnXo* Name = nullptr;
  TColumnXo* Sum = nullptr;
  TColumnXo* Note = nullptr;

  void SetUp() override {
    DBGridFixture::SetUp();
    Grid->SetVisible(false);
    View = new TDBGridXo(Form);
    View->SetParent(Form);
    View->SetBounds(0, 0, 420, 290);
    View->SetDataSource(Source);
    Name = AddTo(View, "NAME", 150);
    Sum = AddTo(View, "SUMMA", 90);
    Note = AddTo(View, "NOTE", 200);
    Note->SetPanelLine(1);
    View->RowPanel()->SetActive(true);
    View->SetFocus();
    Application->ProcessMessages();
  }
  static TColumnXo* AddTo(TDBGridXo* grid, const char* field, Integer width) {
    TColumnXo* column = grid->Columns()->Add();
    column->SetFieldName(field);
    column->SetWidth(width);
    return column;
  }
  // A point inside a column's data part of the panel on a grid row.
  TPoint PanelPoint(Integer row, const TColumnXo* column, Integer dx = 5) const {
    const TRect cell = View->CellRect(View->IndicatorOffset(), row);
    return {cell.Left + column->PanelDataLeft() + dx, cell.Top + column->PanelCell().Top + 5};
  }
  void Click(TPoint at, WPARAM keys = 0) {
    SystemClientClick(View->Handle(), at.X, at.Y, keys);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
    Application->ProcessMessages();
  }
};

// With row selection and multi-select, Ctrl with a press on a record
// toggles its mark and a plain press leaves only the pressed record marked,
// with records shown as panels as without them.
TEST_F(DBGridRowPanelUseTest, PressesSelectRecordsInAMultiSelectGrid) {
  View->SetOptions(View->Options() + TDBGridOptions{dgRowSelect, dgMultiSelect});
  for (const bool panels : {false, true}) {
    View->RowPanel()->SetActive(panels);
    View->SelectedRows()->Clear();
    Data->First();
    Application->ProcessMessages();
    const char* mode = panels ? "panels" : "rows";
    const auto at = [&](Integer dataRow, const TColumnXo* column) {
      const Integer row = View->GetTopDataOffset() + dataRow;
      if (panels)
        return PanelPoint(row, column);
      const TRect cell = View->CellRect(View->DataToRawColumn(column->Index()), row);
      return TPoint{cell.Left + 5, cell.Top + 5};
    };
    Click(at(1, Name));
    Click(at(3, Name), MK_CONTROL);
    EXPECT_EQ(Data->RecNo(), 4) << mode;
    EXPECT_EQ(View->SelectedRows()->Count(), 2) << mode << ": records 2 and 4 marked";
    Click(at(3, Sum), MK_CONTROL);
    EXPECT_EQ(View->SelectedRows()->Count(), 1) << mode << ": Ctrl toggles record 4 off";
    Click(at(2, Note));
    EXPECT_EQ(View->SelectedRows()->Count(), 1) << mode;
    EXPECT_TRUE(View->SelectedRows()->CurrentRowSelected()) << mode << ": record 3 alone marked";
  }
}

// A press on the button part of an ellipsis cell of another record opens
// the editor there and presses its button at once, with records shown as
// panels as without them.
TEST_F(DBGridRowPanelUseTest, APressOnACellsEditButtonOpensTheEditorAndPressesTheButton) {
  Sum->SetButtonStyle(cbsEllipsis);
  Sum->SetAlwaysShowEditButton(true);
  Note->SetWidth(100);
  Integer clicks = 0;
  View->OnEditButtonClick = [&](TObject*) { ++clicks; };
  for (const bool panels : {false, true}) {
    View->RowPanel()->SetActive(panels);
    Data->First();
    clicks = 0;
    Application->ProcessMessages();
    const Integer row = View->GetTopDataOffset() + 2;
    const TRect cell = View->CellRect(View->DataToRawColumn(Sum->Index()), row);
    const TPoint at = panels ? PanelPoint(row, Sum, Sum->PanelDataWidth() - 4)
                             : TPoint{cell.Right - 4, (cell.Top + cell.Bottom) / 2};
    Click(at);
    EXPECT_EQ(Data->RecNo(), 3) << (panels ? "panels" : "rows");
    EXPECT_TRUE(View->EditorMode()) << (panels ? "panels" : "rows");
    EXPECT_EQ(clicks, 1) << (panels ? "panels" : "rows");
    PressKey(VK_ESCAPE);
  }
}

// A panel wider than the grid, scrolled sideways to its sum: a press hits
// the cell (and the title part) the screen shows under the pointer.
TEST_F(DBGridRowPanelUseTest, APressOnAPanelScrolledSidewaysHitsTheCellUnderThePointer) {
  View->SetWidth(200);
  Application->ProcessMessages();
  for (Integer i = 0; i < 3 && View->SelectedIndex() != Sum->Index(); ++i)
    PressKey(VK_RIGHT);
  ASSERT_EQ(View->SelectedIndex(), Sum->Index());
  ASSERT_GT(View->LeftColOffset(), 0);
  const Integer row = View->GetTopDataOffset() + 3;
  const TRect cell = View->CellRect(View->IndicatorOffset(), row);
  // The panel lies shifted left by the scroll offset: the sum's left part
  // shows where the unscrolled panel has its name. A press on the sum's
  // title part there clicks the sum's title.
  const Integer shown = cell.Left - View->LeftColOffset();
  ASSERT_LT(shown + Sum->PanelDataLeft() + 5 - cell.Left, Name->PanelDataWidth());
  Sum->Title()->SetTitleButton(true);
  std::vector<TColumnXo*> clicked;
  View->OnTitleBtnClick = [&](TObject*, Integer, TColumnXo* column) { clicked.push_back(column); };
  const TRect titles = View->CellRect(View->IndicatorOffset(), 0);
  Click(TPoint{shown + Sum->PanelCell().Left + 5, titles.Top + 5});
  EXPECT_EQ(clicked, std::vector<TColumnXo*>{Sum});
  // A press on the sum's data part makes it current.
  Click(TPoint{shown + Sum->PanelDataLeft() + 5, cell.Top + 5});
  EXPECT_EQ(Data->RecNo(), 4);
  EXPECT_EQ(View->SelectedIndex(), Sum->Index());
  Click(TPoint{shown + Note->PanelDataLeft() + 190, cell.Top + Note->PanelCell().Top + 5});
  EXPECT_EQ(View->SelectedIndex(), Note->Index());
}

// Sizing a cell with Shift changes that cell alone, and the sizing line the
// screen shows while the pointer moves covers only its title part, not the
// records under it.
TEST_F(DBGridRowPanelUseTest, AShiftSizingLineCoversOnlyTheSizedCellsTitle) {
  View->SetOptions(View->Options() + TDBGridOptions{dgColumnResize});
  Application->ProcessMessages();
  const TRect titles = View->CellRect(View->IndicatorOffset(), 0);
  const TPoint edge{titles.Left + Name->PanelCell().Right, titles.Top + Name->PanelCell().Top + 5};
  ASSERT_TRUE(ShownOnScreen(View, "the grid"));
  const QImage before = OnScreen(View);
  const Integer x = edge.X - 40;
  SystemMouseMessage(View->Handle(), WM_MOUSEMOVE, edge.X, edge.Y, MK_SHIFT);
  SystemMouseMessage(View->Handle(), WM_LBUTTONDOWN, edge.X, edge.Y, MK_SHIFT | MK_LBUTTON);
  for (Integer i = 1; i <= 4; ++i)
    SystemMouseMessage(View->Handle(), WM_MOUSEMOVE, edge.X - 10 * i, edge.Y,
                       MK_SHIFT | MK_LBUTTON);
  Application->ProcessMessages();
  const QImage during = OnScreen(View);
  // Pixels the line changed about its place, in the title part and below it.
  const auto changed = [&](Integer top, Integer bottom) {
    Integer count = 0;
    for (Integer y = top; y < bottom; ++y)
      for (Integer dx = -1; dx <= 1; ++dx)
        count += before.pixel(x + dx, y) != during.pixel(x + dx, y) ? 1 : 0;
    return count;
  };
  const Integer inTitle =
      changed(titles.Top + Name->PanelCell().Top, titles.Top + Name->PanelCell().Bottom);
  const Integer below = changed(titles.Bottom + 2, View->ClientHeight() - 2);
  SystemMouseMessage(View->Handle(), WM_LBUTTONUP, x, edge.Y, MK_SHIFT);
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
  Application->ProcessMessages();
  EXPECT_GT(inTitle, 3) << "the line over the sized title part";
  EXPECT_EQ(below, 0) << "no line through the records";
  EXPECT_EQ(Name->Width(), 110);
  EXPECT_EQ(Note->Width(), 200);
}

// Right to left the detail button stands at the right end of the first
// cell, and the open panel lies left of it, ending where the button starts.
TEST_F(DBGridRowPanelUseTest, RightToLeftTheDetailPanelOpensLeftOfItsButton) {
  View->RowPanel()->SetActive(false);
  View->SetBiDiMode(bdRightToLeft);
  TRowDetailPanelXo* panel = View->RowDetailPanel();
  panel->SetActive(true);
  panel->SetWidth(120);
  Application->ProcessMessages();
  const Integer row = View->GetTopDataOffset() + 1;
  const TRect first = View->CellRect(View->DataToRawColumn(0), row);
  // A press on the button's strip at the first cell's right end opens it.
  Click(TPoint{first.Right - 9, (first.Top + first.Bottom) / 2});
  ASSERT_EQ(Data->RecNo(), 2);
  ASSERT_TRUE(panel->Shown());
  const TRect placed = View->RowDetailPanelControl()->BoundsRect();
  EXPECT_EQ(placed.Right, first.Right - 18) << "placed " << placed.Left << ".." << placed.Right;
  EXPECT_EQ(placed.Width(), 120);
  // Width 0 fills from the button towards the far end of the cells.
  panel->SetWidth(0);
  const TRect filled = View->RowDetailPanelControl()->BoundsRect();
  EXPECT_EQ(filled.Right, first.Right - 18);
  EXPECT_GT(filled.Width(), 120);
  EXPECT_GE(filled.Left, 0);
}

// Data lines 40 pixels tall: the editor opened in the current row beside
// its open detail panel is as tall as the data line, as with the panel
// closed.
TEST_F(DBGridRowPanelUseTest, TheEditorBesideAnOpenPanelFillsATallDataLine) {
  View->RowPanel()->SetActive(false);
  auto* rows = new TRowAccessDataSet(Form);
  rows->FieldDefs()->Add("NAME", ftString, 30);
  rows->FieldDefs()->Add("SUMMA", ftFloat);
  rows->FieldDefs()->Add("NOTE", ftString, 20);
  rows->Open();
  for (Integer i = 1; i <= 5; ++i)
    rows->AppendRecord({"Клиент "_a + std::to_string(i), i * 100.0, Variant()});
  rows->First();
  View->SetOptionsXo(View->OptionsXo() + TDBGridXoOptions{dghAutoFitRowHeight});
  View->OnGetRowHeight = [](TObject*, Integer& height) { height = 40; };
  Source->SetDataSet(rows);
  View->RowDetailPanel()->SetActive(true);
  View->SetSelectedIndex(1);
  View->SetFocus();
  Application->ProcessMessages();
  PressKey(VK_F2);
  ASSERT_TRUE(View->EditorMode());
  const Integer closed = View->InplaceEditor()->Height();
  EXPECT_GT(closed, 30);
  PressKey(VK_ESCAPE);
  PressKey(VK_ADD);
  ASSERT_TRUE(View->RowDetailPanel()->Shown());
  PressKey(VK_F2);
  ASSERT_TRUE(View->EditorMode());
  EXPECT_EQ(View->InplaceEditor()->Height(), closed);
  EXPECT_LE(View->InplaceEditor()->BoundsRect().Bottom, View->RowDetailPanelControl()->Top());
  PressKey(VK_ESCAPE);
  Source->SetDataSet(Data);
}

// At design time switching the detail panel on shows its container under
// the current row (for placing controls on it); switched off, the container
// goes back to an empty rectangle.
TEST_F(DBGridRowPanelUseTest, AtDesignTimeTheDetailPanelShowsWhenSwitchedOn) {
  View->RowPanel()->SetActive(false);
  View->SetDesigning(true);
  TRowDetailPanelXo* panel = View->RowDetailPanel();
  panel->SetActive(true);
  TRowDetailPanelControlXo* container = View->RowDetailPanelControl();
  EXPECT_TRUE(container->Visible());
  EXPECT_FALSE(gridrect::IsEmpty(container->BoundsRect()));
  panel->SetActive(false);
  EXPECT_FALSE(container->Visible());
  EXPECT_EQ(container->BoundsRect(), Rect(0, 0, 0, 0));
}

// The detail panel's frame and menu settings reach its window. A flat bevel
// two pixels wide on the left and top edges, inside the one-pixel border,
// moves the panel's client area five pixels right and down, its shadow line
// drawn inside the border; without the border, four. A right click inside
// the open panel pops the grid's menu up while ParentPopupMenu is on and
// shows nothing with it off.
TEST_F(DBGridRowPanelUseTest, TheDetailPanelsFrameAndMenuSettingsReachItsWindow) {
  View->RowPanel()->SetActive(false);
  TRowDetailPanelXo* panel = View->RowDetailPanel();
  panel->SetActive(true);
  panel->SetWidth(200);
  panel->SetHeight(80);
  Application->ProcessMessages();
  PressKey(VK_ADD);
  ASSERT_TRUE(panel->Shown());
  TRowDetailPanelControlXo* control = View->RowDetailPanelControl();
  auto* edit = new TEdit(Form);
  edit->SetParent(control);
  edit->SetBounds(0, 0, 60, 20);
  panel->SetBevelKind(bkFlat);
  panel->SetBevelWidth(2);
  panel->SetBevelEdges({beLeft, beTop});
  Application->ProcessMessages();
  const auto editOffset = [&] { return edit->Handle()->mapTo(control->Handle(), QPoint(0, 0)); };
  EXPECT_EQ(editOffset(), QPoint(5, 5));
  EXPECT_EQ(control->ClientWidth(), 200 - 5 - 1);
  ASSERT_TRUE(ShownOnScreen(control, "the detail panel"));
  const QImage framed = OnScreen(control);
  EXPECT_EQ(framed.pixelColor(0, 50), ColorToQColor(clWindowFrame)) << "the border";
  EXPECT_EQ(framed.pixelColor(1, 50), ColorToQColor(clBtnShadow)) << "the bevel";
  EXPECT_EQ(framed.pixelColor(198, 50), ColorToQColor(control->Color())) << "no bevel right";
  panel->SetBorderStyle(bsNone);
  Application->ProcessMessages();
  EXPECT_EQ(editOffset(), QPoint(4, 4));

  TPopupMenu menu(Form);
  auto* item = new TMenuItem(&menu);
  item->SetCaption("Открыть"_a);
  menu.Items()->Add(item);
  Integer popups = 0;
  menu.OnPopup = [&](TObject*) {
    ++popups;
    PostMessage(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
  };
  View->SetPopupMenu(&menu);
  Integer asked = 0;
  control->OnContextPopup = [&](TObject*, TPoint, bool&) { ++asked; };
  for (const bool parentMenu : {true, false}) {
    panel->SetParentPopupMenu(parentMenu);
    SystemClick(control->Handle(),
                control->Handle()->ClientRectInWidget().topLeft() + QPoint(120, 40),
                Qt::RightButton);
    const Integer expected = parentMenu ? 1 : 2;
    ASSERT_TRUE(WaitUntil("the right click to reach the panel", [&] { return asked == expected; }));
    Application->ProcessMessages();
    EXPECT_EQ(popups, 1) << "parent menu " << parentMenu;
  }
  View->SetPopupMenu(nullptr);
}

// Every published setting of the detail panel is reachable by name, as the
// form reader, the designer's inspector and the script adapters reach them.
TEST(DBGridRowDetailPanelSettings, EveryPublishedSettingIsRegistered) {
  TForm* form = TCustomForm::Create<TForm>(nullptr);
  auto* grid = new TDBGridXo(form);
  for (const char* name :
       {"Active", "Width", "Height", "ActiveControl", "BevelEdges", "BevelInner", "BevelOuter",
        "BevelKind", "BevelWidth", "BorderStyle", "Color", "ParentColor", "ParentPopupMenu"})
    EXPECT_TRUE(IsPublishedProp(grid->RowDetailPanel(), name)) << name;
  delete form;
}

}  // namespace
