// A press on the buttons a cell shows without its editor, as a user gives
// it: the editor opens on that cell and the button under the pointer reacts
// at once, in rows and in row panels, right to left, with several buttons
// and where the cell shows no button.
#include "DBGridTestSupport.h"
#include "grid/grid/DBGridXoInplaceEdit.h"
#include "tests/platform/ui/UiTestControls.h"

namespace {

// A painting grid over the thirty clients: name, sum (with buttons shown in
// its cells) and note.
struct CellButtonPressTest : DBGridFixture {
  TDBGridXo* View = nullptr;
  TColumnXo* Name = nullptr;
  TColumnXo* Sum = nullptr;
  TColumnXo* Note = nullptr;
  Integer DefaultClicks = 0;

  void SetUp() override {
    DBGridFixture::SetUp();
    Grid->SetVisible(false);
    View = new TDBGridXo(Form);
    View->SetParent(Form);
    View->SetBounds(0, 0, 420, 290);
    View->SetDataSource(Source);
    Name = AddTo("NAME", 150);
    Sum = AddTo("SUMMA", 110);
    Note = AddTo("NOTE", 100);
    Sum->SetButtonStyle(cbsEllipsis);
    Sum->SetAlwaysShowEditButton(true);
    View->OnEditButtonClick = [this](TObject*) { ++DefaultClicks; };
    View->SetFocus();
    Application->ProcessMessages();
  }
  TColumnXo* AddTo(const char* field, Integer width) {
    TColumnXo* column = View->Columns()->Add();
    column->SetFieldName(field);
    column->SetWidth(width);
    return column;
  }
  TDBGridInplaceEdit* Editor() const {
    return dynamic_cast<TDBGridInplaceEdit*>(View->InplaceEditor());
  }
  // A point dx pixels in from the end of the sum cell of data row dataRow
  // where its buttons lie (the right end, the left one right to left), in
  // rows or in the row panel.
  TPoint ButtonEnd(Integer dataRow, Integer dx, bool panels) const {
    const Integer row = View->GetTopDataOffset() + dataRow;
    const bool rtl = View->IsRightToLeft();
    if (panels) {
      const TRect cell = View->CellRect(View->IndicatorOffset(), row);
      const Integer inPanel = Sum->PanelDataLeft() + Sum->PanelDataWidth() - dx;
      const Integer x = rtl ? cell.Right - 1 - inPanel : cell.Left + inPanel;
      return {x, cell.Top + Sum->PanelCell().Top + 5};
    }
    const TRect cell = View->CellRect(View->DataToRawColumn(Sum->Index()), row);
    return {rtl ? cell.Left + dx - 1 : cell.Right - dx, (cell.Top + cell.Bottom) / 2};
  }
  void Click(TPoint at) {
    SystemClientClick(View->Handle(), at.X, at.Y);
    Application->ProcessMessages();
  }
  void CloseEditor() {
    PressKey(VK_ESCAPE);
    View->SetFocus();
    Application->ProcessMessages();
  }
};

// Right to left the buttons lie at the cell's left end: a press there opens
// the editor on the pressed record and clicks the button, twice over, in
// rows and in panels.
TEST_F(CellButtonPressTest, RightToLeftThePressOnTheLeftEndPressesTheButton) {
  View->SetBiDiMode(bdRightToLeft);
  Application->ProcessMessages();
  ASSERT_TRUE(View->IsRightToLeft());
  for (const bool panels : {false, true}) {
    const char* mode = panels ? "panels" : "rows";
    View->RowPanel()->SetActive(panels);
    Data->First();
    Application->ProcessMessages();
    for (const Integer dataRow : {2, 5}) {
      DefaultClicks = 0;
      Click(ButtonEnd(dataRow, 4, panels));
      EXPECT_EQ(Data->RecNo(), dataRow + 1) << mode;
      EXPECT_TRUE(View->EditorMode()) << mode << " row " << dataRow;
      EXPECT_EQ(DefaultClicks, 1) << mode << " row " << dataRow;
      CloseEditor();
    }
    // The cell's other end is no button: the record moves, nothing opens.
    DefaultClicks = 0;
    const Integer width = panels ? Sum->PanelDataWidth() : Sum->Width();
    Click(ButtonEnd(7, width - 6, panels));
    EXPECT_EQ(Data->RecNo(), 8) << mode;
    EXPECT_FALSE(View->EditorMode()) << mode;
    EXPECT_EQ(DefaultClicks, 0) << mode;
  }
}

// With an extra button after the default one, the press reaches the button
// under the pointer: the extra one at the cell's end, the default one
// before it.
TEST_F(CellButtonPressTest, ThePressReachesTheButtonUnderThePointer) {
  TEditButtonXo* extra = Sum->EditButtons()->Add();
  extra->SetVisible(true);
  extra->SetStyle(ebsEllipsisXo);
  extra->SetWidth(20);
  Integer extraClicks = 0;
  extra->OnClick = [&](TObject*, bool& handled) {
    ++extraClicks;
    handled = true;
  };
  for (const bool panels : {false, true}) {
    const char* mode = panels ? "panels" : "rows";
    View->RowPanel()->SetActive(panels);
    Data->First();
    Application->ProcessMessages();
    DefaultClicks = 0;
    extraClicks = 0;
    Click(ButtonEnd(3, 5, panels));
    EXPECT_TRUE(View->EditorMode()) << mode;
    EXPECT_EQ(extraClicks, 1) << mode << ": the extra button at the end";
    EXPECT_EQ(DefaultClicks, 0) << mode;
    CloseEditor();
    Click(ButtonEnd(4, 20 + 6, panels));
    EXPECT_TRUE(View->EditorMode()) << mode;
    EXPECT_EQ(DefaultClicks, 1) << mode << ": the default button before it";
    EXPECT_EQ(extraClicks, 1) << mode;
    CloseEditor();
  }
}

// With the editor open on another record and a new note typed, a press on
// a sum cell's button keeps the typed note, opens the editor there and
// presses the button.
TEST_F(CellButtonPressTest, APressOnAButtonWhileAnotherCellIsEditedKeepsItsText) {
  View->SetSelectedIndex(Note->Index());
  Data->SetRecNo(2);
  Application->ProcessMessages();
  PressKey(VK_F2);
  ASSERT_TRUE(View->EditorMode());
  TypeOnKeys(QString::fromUtf8("Связь"));
  DefaultClicks = 0;
  Click(ButtonEnd(5, 4, false));
  EXPECT_EQ(Data->RecNo(), 6);
  EXPECT_TRUE(View->EditorMode());
  EXPECT_EQ(View->SelectedIndex(), Sum->Index());
  EXPECT_EQ(DefaultClicks, 1);
  Data->SetRecNo(2);
  EXPECT_EQ(Data->FieldByName("NOTE")->AsString(), "Связь"_a);
}

// A row panel wider than the grid, scrolled sideways to the sum: a press on
// the sum's button where the screen shows it presses it; a press just left
// of the buttons only moves the record.
TEST_F(CellButtonPressTest, APanelScrolledSidewaysHasItsButtonsUnderThePointer) {
  View->RowPanel()->SetActive(true);
  View->SetWidth(200);
  Application->ProcessMessages();
  for (Integer i = 0; i < 3 && View->SelectedIndex() != Sum->Index(); ++i)
    PressKey(VK_RIGHT);
  ASSERT_EQ(View->SelectedIndex(), Sum->Index());
  ASSERT_GT(View->LeftColOffset(), 0);
  const auto at = [&](Integer dataRow, Integer dx) {
    const TPoint p = ButtonEnd(dataRow, dx, true);
    return TPoint{p.X - View->LeftColOffset(), p.Y};
  };
  ASSERT_LT(at(4, 4).X, View->ClientWidth()) << "the sum's end is not in view";
  DefaultClicks = 0;
  Click(at(4, GetSystemMetrics(SM_CXVSCROLL) + 6));
  EXPECT_EQ(Data->RecNo(), 5);
  EXPECT_FALSE(View->EditorMode());
  EXPECT_EQ(DefaultClicks, 0);
  Click(at(6, 4));
  EXPECT_EQ(Data->RecNo(), 7);
  ASSERT_TRUE(View->EditorMode() && Editor());
  EXPECT_EQ(DefaultClicks, 1);
  const TPoint editor = View->ScreenToClient(Editor()->ClientToScreen(TPoint{0, 0}));
  EXPECT_NEAR(editor.X, at(6, Sum->PanelDataWidth()).X, 3) << "the editor is not over the cell";
}

// Buttons shown only in the current row: on another row the cell's end is
// no button, and the press only moves the record there.
TEST_F(CellButtonPressTest, AButtonTheCellDoesNotShowIsNotPressed) {
  View->SetEditButtonsShowOptions({sebShowOnlyForCurRowXo});
  for (const bool panels : {false, true}) {
    const char* mode = panels ? "panels" : "rows";
    View->RowPanel()->SetActive(panels);
    Data->First();
    Application->ProcessMessages();
    DefaultClicks = 0;
    Click(ButtonEnd(4, 4, panels));
    EXPECT_EQ(Data->RecNo(), 5) << mode;
    EXPECT_FALSE(View->EditorMode()) << mode;
    EXPECT_EQ(DefaultClicks, 0) << mode;
    // Now the row is current and shows the button.
    Click(ButtonEnd(4, 4, panels));
    EXPECT_TRUE(View->EditorMode()) << mode;
    EXPECT_EQ(DefaultClicks, 1) << mode;
    CloseEditor();
  }
}

// The button of a pick-list cell pressed on another record drops the list
// down at once and keeps it open once released; the next press on the
// button closes it.
TEST_F(CellButtonPressTest, APickListButtonPressedInACellDropsItsList) {
  Note->PickList()->SetText("Аренда\r\nСвязь\r\nТранспорт"_a);
  Note->SetAlwaysShowEditButton(true);
  Application->ProcessMessages();
  const Integer row = View->GetTopDataOffset() + 3;
  const TRect cell = View->CellRect(View->DataToRawColumn(Note->Index()), row);
  Click(TPoint{cell.Right - 4, (cell.Top + cell.Bottom) / 2});
  EXPECT_EQ(Data->RecNo(), 4);
  TDBGridInplaceEdit* editor = Editor();
  ASSERT_TRUE(editor && View->EditorMode());
  EXPECT_TRUE(editor->ListVisible()) << "the list did not drop down";
  Click(TPoint{cell.Right - 4, (cell.Top + cell.Bottom) / 2});
  EXPECT_FALSE(editor->ListVisible()) << "the second press left the list open";
  EXPECT_EQ(Data->RecNo(), 4);
}

}  // namespace
