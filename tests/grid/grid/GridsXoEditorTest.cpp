#include "GridTestSupport.h"
#include "platform/ui/Buttons.h"
#include "tests/support/OnScreen.h"

namespace {

struct GridEditorTest : GridFixture {
  void SetUp() override {
    MakeGrid(400, 200);
    Grid->SetRowCount(30);
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goEditing});
    Grid->PlainCells = true;
  }
  TInplaceEdit* Editor() const { return Grid->InplaceEditor(); }
  // The editor as the user sees it: on screen with its text.
  testing::AssertionResult EditorShown() const {
    if (!Editor() || !Editor()->IsVisible())
      return testing::AssertionFailure() << "the grid holds no shown editor";
    return ShownOnScreen(Editor(), "the editor");
  }
  bool EditorHidden() const { return OffScreen(Editor()); }
  void SetAlwaysShowEditor() {
    Grid->SetGridOptions(Grid->GridOptions() + TGridOptions{goAlwaysShowEditor});
  }
};

TEST_F(GridEditorTest, TypingOnTheGridReplacesTheCellText) {
  EXPECT_FALSE(Editor());
  TypeChar("ж"_a[0]);
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(Editor()->Text(), "ж"_a);
  EXPECT_EQ(Grid->CellText(1, 1), "ж"_a);
  // Loading the editor wrote nothing back: only the typed change did.
  EXPECT_EQ(Grid->SetEditTextCalls, 1);
  EXPECT_EQ(Editor()->BoundsRect(), Grid->CellRect(1, 1));
  TypeChar("ы"_a[0]);
  EXPECT_EQ(Grid->CellText(1, 1), "жы"_a);
  // Down hands the key to the grid: the editor follows the current cell
  // only when it is shown again.
  PressKey(VK_DOWN);
  EXPECT_EQ(Grid->Row(), 2);
  EXPECT_TRUE(EditorHidden());
  EXPECT_EQ(Grid->InplaceRow(), -1);
}

TEST_F(GridEditorTest, ALimitOfMinusOneMakesTheEditorReadOnly) {
  Grid->EditLimit = -1;
  PressKey(VK_F2);
  ASSERT_TRUE(EditorShown());
  EXPECT_FALSE(Grid->CanEditModifyFlag());
  const AnsiString before = Editor()->Text();
  TypeChar('x');
  PressKey(VK_BACK);
  PressKey(VK_DELETE);
  PressKey(VK_INSERT, {ssShift});
  SendMessage(Editor()->Handle(), WM_PASTE, 0, 0);
  SendMessage(Editor()->Handle(), WM_CUT, 0, 0);
  SendMessage(Editor()->Handle(), WM_CLEAR, 0, 0);
  EXPECT_EQ(Editor()->Text(), before);
  EXPECT_EQ(Grid->SetEditTextCalls, 0);
}

TEST_F(GridEditorTest, EnterTogglesTheEditorOrItsSelection) {
  // Without always-show-editor the grid takes Enter: show, then hide.
  PressKey(VK_RETURN);
  EXPECT_TRUE(EditorShown());
  PressKey(VK_RETURN);
  EXPECT_TRUE(EditorHidden());
  EXPECT_FALSE(Grid->EditorMode());

  SetAlwaysShowEditor();
  ASSERT_TRUE(EditorShown());
  const Integer length = static_cast<Integer>(Editor()->Text().size());
  EXPECT_EQ(Editor()->SelLength(), length);
  PressKey(VK_RETURN);
  EXPECT_EQ(Editor()->SelLength(), 0);
  EXPECT_EQ(Editor()->SelStart(), length);
  PressKey(VK_RETURN);
  EXPECT_EQ(Editor()->SelLength(), length);
}

TEST_F(GridEditorTest, ArrowsLeaveTheTextOnlyAtItsEdgesWhenTheEditorStays) {
  // Without always-show-editor Left and Right stay inside the text.
  PressKey(VK_F2);
  ASSERT_TRUE(EditorShown());
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  EXPECT_EQ(Grid->Col(), 1);

  SetAlwaysShowEditor();
  Grid->SetCol(2);
  ASSERT_TRUE(EditorShown());
  Editor()->SetSelStart(1);  // in the middle of "2:1"
  PressKey(VK_RIGHT);
  EXPECT_EQ(Grid->Col(), 2);
  EXPECT_EQ(Editor()->SelStart(), 2);
  PressKey(VK_RIGHT);
  PressKey(VK_RIGHT);
  EXPECT_EQ(Grid->Col(), 3);
  // The new cell's text is fully selected: Left at the left side goes back.
  PressKey(VK_LEFT);
  EXPECT_EQ(Grid->Col(), 2);
}

TEST_F(GridEditorTest, TheEditorFollowsScrollingAndHidesWhenItsCellLeaves) {
  SetAlwaysShowEditor();
  ASSERT_TRUE(EditorShown());
  Grid->SetRow(5);
  EXPECT_EQ(Editor()->BoundsRect(), Grid->CellRect(1, 5));
  Scroll(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(Editor()->BoundsRect(), Grid->CellRect(1, 5));
  EXPECT_TRUE(EditorShown());
  for (int i = 0; i < 5; ++i)
    Scroll(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_TRUE(gridrect::IsEmpty(Grid->CellRect(1, 5)));
  EXPECT_TRUE(EditorHidden());
}

TEST_F(GridEditorTest, AnEditorOnAHiddenFormIsNotVisibleUntilTheFormShows) {
  Form->Hide();
  SetAlwaysShowEditor();
  ASSERT_TRUE(Editor());
  EXPECT_TRUE(EditorHidden());
  EXPECT_FALSE(Editor()->IsVisible());
  Form->Show();
  ASSERT_TRUE(SystemWindowActive(Form->Handle()));
  EXPECT_TRUE(EditorShown());
}

// A grid whose cells refuse some texts.
class TRefusingGrid : public TTestGrid {
 public:
  using TTestGrid::TTestGrid;

 protected:
  void SetEditText(Integer col, Integer row, const AnsiString& value) override {
    if (value == "нельзя"_a)
      throw Exception("Недопустимое значение"_a);
    TTestGrid::SetEditText(col, row, value);
  }
};

TEST_F(GridEditorTest, HidingTheEditorHidesItEvenWhenTheCellRefusesTheText) {
  auto* grid = new TRefusingGrid(Form);
  grid->SetParent(Form);
  grid->SetBounds(0, 0, 300, 150);
  grid->SetGridOptions(grid->GridOptions() + TGridOptions{goEditing});
  grid->SetFocus();
  grid->Texts[{1, 1}] = "нельзя"_a;
  grid->ShowEditor();
  ASSERT_TRUE(grid->InplaceEditor());
  EXPECT_THROW(grid->HideEditor(), Exception);
  EXPECT_TRUE(OffScreen(grid->InplaceEditor()));
  EXPECT_EQ(grid->InplaceCol(), -1);
}

TEST_F(GridEditorTest, AClickOnTheCurrentCellOpensTheEditorAndAQuickSecondClickIsADoubleClick) {
  int doubleClicks = 0;
  Grid->OnDblClick = [&](TObject*) { ++doubleClicks; };
  const TRect r = Grid->CellRect(1, 1);
  SystemClientFirstClick(Grid->Handle(), r.Left + 5, r.Top + 5);
  Application->ProcessMessages();
  ASSERT_TRUE(EditorShown());
  // The second press comes within the double-click time of the first, on
  // the editor that the first one opened.
  SystemClientSecondClick(Editor()->Handle(), 5, 5);
  Application->ProcessMessages();
  EXPECT_EQ(doubleClicks, 1);
  // A click on another cell moves the current cell and closes the editor.
  const TRect other = Grid->CellRect(2, 3);
  Click(other.Left + 5, other.Top + 5);
  EXPECT_EQ(Grid->Col(), 2);
  EXPECT_EQ(Grid->Row(), 3);
  EXPECT_TRUE(EditorHidden());
}

// The editor that F2 or a typed character opens is on screen with its
// text, and a click on it reaches it rather than the grid beneath.
TEST_F(GridEditorTest, TheEditorShowsOnScreenAndTakesTheClicksOnIt) {
  PressKey(VK_F2);
  ASSERT_TRUE(EditorShown());
  PressKey('A', {ssCtrl});
  ASSERT_EQ(Editor()->SelLength(), 3);
  SystemClientClick(Editor()->Handle(), Editor()->Width() - 6, Editor()->Height() / 2);
  Application->ProcessMessages();
  EXPECT_EQ(Editor()->SelLength(), 0) << "the click did not reach the editor";
  EXPECT_EQ(Editor()->SelStart(), 3) << "the caret is not where the click was";
  PressKey(VK_ESCAPE);
  PressKey(VK_DOWN);
  EXPECT_TRUE(EditorHidden());

  TypeChar('q');
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(Editor()->Text(), "q");
}

// The grid that always shows its editor and gets the focus back, from the
// focus being set on it or from Tab, hands it on to its editor.
TEST_F(GridEditorTest, TheFocusComingBackToTheGridGoesOnToItsEditor) {
  auto* button = new TButton(Form);
  button->SetParent(Form);
  button->SetBounds(10, 205, 80, 24);
  SetAlwaysShowEditor();
  ASSERT_TRUE(EditorShown());
  // The editor keeps its text and caret meanwhile: each "w" goes after the
  // last.
  const auto expectBackInTheEditor = [&](const char* how, const char* typed) {
    SCOPED_TRACE(how);
    EXPECT_EQ(GetFocus(), Editor()->WindowHandle());
    EXPECT_TRUE(EditorShown());
    TypeChar('w');
    EXPECT_EQ(Grid->CellText(1, 1), typed);
  };
  button->SetFocus();
  ASSERT_EQ(GetFocus(), button->WindowHandle());
  Grid->SetFocus();
  expectBackInTheEditor("the focus set on the grid", "w");
  button->SetFocus();
  PressKey(VK_TAB);
  expectBackInTheEditor("Tab from the button", "ww");
}

}  // namespace
