#include "DBGridTestSupport.h"
#include "platform/ui/Hints.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/UiTestControls.h"
#include "tests/support/WaitUntil.h"

namespace {

struct GridHintsTest : DBGridFixture {
  void SetUp() override {
    DBGridFixture::SetUp();
    ResetKeyboardState();
  }
  TColumnXo* Column(Integer index) const { return (*Grid->Columns())[index]; }
  TPoint Middle(Integer col, Integer row) const {
    const TRect r = Grid->CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  THintInfo HintAt(TPoint p) { return HintInfoAt(Grid, p); }
  Integer PauseAt(TPoint p) {
    for (Integer step = 3; step >= 0; --step)
      SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, p.X - step, p.Y);
    Application->ProcessMessages();
    Integer pause = 12345;
    Grid->Perform(CM_HINTSHOWPAUSE, 0, reinterpret_cast<LPARAM>(&pause));
    return pause;
  }
};

TEST_F(GridHintsTest, TitlesShowTheirHintOrATooltipAtOnce) {
  TColumnTitleXo* title = Column(0)->Title();
  title->SetHint("Наименование клиента|Полное наименование"_a);
  title->SetToolTips(true);
  const TPoint p = Middle(1, 0);
  EXPECT_EQ(PauseAt(p), Application->HintPause());
  EXPECT_EQ(HintAt(p).HintStr, "Наименование клиента"_a);
  title->SetHint("");
  EXPECT_EQ(PauseAt(p), 0);
  // A caption that fits gets no tool tip; a long one does.
  EXPECT_TRUE(HintAt(p).HintStr.empty());
  title->SetCaption("Наименование клиента или организации полностью"_a);
  const THintInfo info = HintAt(p);
  EXPECT_EQ(info.HintStr, "Наименование клиента или организации полностью"_a);
  EXPECT_TRUE(static_cast<bool>(info.HintWindowClass));
  // Not while Ctrl is held.
  SetKeyDown(VK_CONTROL, true);
  EXPECT_TRUE(HintAt(p).HintStr.empty());
  SetKeyDown(VK_CONTROL, false);
}

TEST_F(GridHintsTest, DataCellsTooltipTruncatedOrCutTexts) {
  Column(0)->SetToolTips(true);
  Column(1)->SetToolTips(true);
  Column(0)->SetWidth(40);
  const Integer row = Grid->GetTopDataOffset();
  EXPECT_EQ(PauseAt(Middle(1, row)), 0);
  EXPECT_EQ(HintAt(Middle(1, row)).HintStr, "Клиент 1"_a);
  Column(0)->SetWidth(200);
  EXPECT_TRUE(HintAt(Middle(1, row)).HintStr.empty());
  // A right-aligned number whose cell the grid's edge cuts, though the
  // visible part is wide enough for it.
  ASSERT_EQ(Column(1)->Alignment(), taRightJustify);
  Column(1)->SetWidth(160);
  const Integer left = Grid->CellRect(2, row).Left;
  Grid->SetWidth(Grid->Width() - Grid->ClientWidth() + left + 120);
  const TPoint inCut{left + 5, Middle(2, row).Y};
  EXPECT_EQ(HintAt(inCut).HintStr, AnsiString("1\xA0"
                                              "234,50"));
  Grid->SetWidth(Grid->Width() + 100);
  EXPECT_TRUE(HintAt(inCut).HintStr.empty());
  // The event may replace the hint.
  Grid->OnDataHintShow = [](TCustomDBGridXo*, TPoint, TGridCoord, TPoint, TColumnXo*,
                            TDBGridXoDataHintParams& params, bool& processed) {
    params.HintStr = "Своя подсказка"_a;
    processed = true;
  };
  EXPECT_EQ(HintAt(Middle(1, row + 1)).HintStr, "Своя подсказка"_a);
}

// On a form as the user meets it: a grid that shows hints but has no hint
// text of its own shows a cut name as a tool tip once the mouse rests on
// the cell, also when it rested on a cell that fits before, and none over a
// name that fits.
TEST_F(GridHintsTest, TheMouseRestingOnACutNameShowsItWhole) {
  InstallMenuHooks();  // as the program does at its start: hints follow the mouse
  Application->SetHintPause(10);
  Grid->SetShowHint(true);
  Column(0)->SetToolTips(true);
  Column(0)->SetWidth(40);
  Application->ProcessMessages();
  // The user moves the pointer over a window he sees.
  if (XInputActive()) {
    ASSERT_TRUE(XInputWindowShown(SystemWindowOf(Grid->Handle())));
  }
  const auto restAt = [&](TPoint p, std::chrono::milliseconds ceiling) {
    // The pointer comes in from the left, as a hand moves it.
    for (Integer step = 3; step >= 0; --step)
      SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, p.X - step, p.Y);
    (void)WaitUntil(
        "a tool tip", [] { return ActiveHintWindow() != nullptr; }, ceiling);
    return ActiveHintWindow() ? ActiveHintWindow()->Caption() : AnsiString();
  };
  const Integer row = Grid->GetTopDataOffset();
  // Many times the hint pause.
  EXPECT_EQ(restAt(Middle(2, row), std::chrono::milliseconds(300)), "")
      << "a tool tip for a number that fits";
  EXPECT_EQ(restAt(Middle(1, row), kWaitCeiling), "Клиент 1"_a) << "no tool tip for the cut name";
  // The hand on the mouse moves a little, under the tip now: the tip stays.
  const TPoint under = Middle(1, row);
  SystemMouseMessage(Grid->Handle(), WM_MOUSEMOVE, under.X + 1, under.Y);
  Application->ProcessMessages();
  EXPECT_EQ(ActiveHintWindow() ? ActiveHintWindow()->Caption() : AnsiString(), "Клиент 1"_a)
      << "the tip went when the pointer moved under it";
  CancelHint();
  Column(0)->SetWidth(200);
  Application->ProcessMessages();
  EXPECT_EQ(restAt(Middle(1, row + 1), std::chrono::milliseconds(300)), "")
      << "a tool tip for a name that fits";
  CancelHint();
}

// A footer with tool tips shows its value at once when it does not fit;
// the column's own hint events follow the grid's.
TEST_F(GridHintsTest, FootersAndTheColumnsOwnHintEvents) {
  Grid->SetFooterRowCount(1);
  TColumnXo* name = Column(0);
  name->Footer()->SetValueType(fvtStaticText);
  name->Footer()->SetValue("Итого по всем клиентам за отчётный период"_a);
  name->Footer()->SetToolTips(true);
  const TPoint footer = Middle(1, Grid->RowCount());
  EXPECT_EQ(PauseAt(footer), 0);
  EXPECT_EQ(HintAt(footer).HintStr, "Итого по всем клиентам за отчётный период"_a);
  name->Footer()->SetValue("Итого"_a);
  EXPECT_TRUE(HintAt(footer).HintStr.empty());

  const TPoint cell = Middle(1, Grid->GetTopDataOffset());
  Integer gridPauses = 0;
  Grid->OnHintShowPause = [&](TCustomDBGridXo*, TPoint, TGridCoord, TPoint, TColumnXo*, Integer&,
                              bool&) { ++gridPauses; };
  name->OnHintShowPause = [](TCustomDBGridXo*, TPoint, TGridCoord, TPoint, TColumnXo*,
                             Integer& pause, bool& processed) {
    pause = 777;
    processed = true;
  };
  EXPECT_EQ(PauseAt(cell), 777);
  EXPECT_EQ(gridPauses, 1);
  name->OnDataHintShow = [](TCustomDBGridXo*, TPoint, TGridCoord, TPoint, TColumnXo*,
                            TDBGridXoDataHintParams& params, bool& processed) {
    params.HintStr = "Карточка клиента"_a;
    processed = true;
  };
  EXPECT_EQ(HintAt(cell).HintStr, "Карточка клиента"_a);
  // The grid's event that handles it leaves the column's out.
  Grid->OnDataHintShow = [](TCustomDBGridXo*, TPoint, TGridCoord, TPoint, TColumnXo*,
                            TDBGridXoDataHintParams& params, bool& processed) {
    params.HintStr = "Сетка"_a;
    processed = true;
  };
  EXPECT_EQ(HintAt(cell).HintStr, "Сетка"_a);
}

// The default data hint measures the cell's text where and as the cell
// paints it: an image column's pick-list text, the text right of a shown
// image, the font the cell-parameter event gives.
TEST_F(GridHintsTest, DataTooltipsMeasureTheTextAsTheCellPaintsIt) {
  auto* images = new TImageList(Form);
  TBitmap bitmap;
  bitmap.SetSize(16, 16);
  images->AddMasked(&bitmap, clNone);
  images->AddMasked(&bitmap, clNone);
  TColumnXo* name = Column(0);
  name->SetToolTips(true);
  Grid->Canvas()->Font()->Assign(name->Font());
  const Integer textWidth = Grid->Canvas()->TextWidth("Клиент 1"_a);
  name->SetWidth(textWidth + 12);
  const TPoint cell = Middle(1, Grid->GetTopDataOffset());
  ASSERT_TRUE(HintAt(cell).HintStr.empty()) << "the name fits its cell";

  // An image column's hint is the pick-list text at the value's key.
  name->KeyList()->Add("Клиент 1"_a);
  name->PickList()->Add("Первый клиент, оплачено полностью"_a);
  name->SetImageList(images);
  ASSERT_EQ(name->GetValueKind(), cvkImages);
  EXPECT_EQ(HintAt(cell).HintStr, "Первый клиент, оплачено полностью"_a);
  name->KeyList()->Clear();
  name->PickList()->Clear();

  // The text starts right of the image: it no longer fits.
  name->SetShowImageAndText(true);
  EXPECT_EQ(HintAt(cell).HintStr, "Клиент 1"_a) << "the image beside the text";
  name->SetImageList(nullptr);
  name->SetShowImageAndText(false);
  ASSERT_TRUE(HintAt(cell).HintStr.empty());

  // The cell-parameter event paints the text three times as large.
  Grid->OnGetCellParams = [](TObject*, TColumnXo*, TFont* font, TColor&, TGridDrawState) {
    font->SetSize(font->Size() * 3);
  };
  EXPECT_EQ(HintAt(cell).HintStr, "Клиент 1"_a) << "the event's font";
}

// Over multi-line titles the tool tip shows the column's own (lowest)
// caption, not the whole caption path.
TEST_F(GridHintsTest, MultiLineTitlesShowTheLeafCaption) {
  Grid->SetUseMultiTitle(true);
  TColumnXo* name = Column(0);
  name->Title()->SetToolTips(true);
  name->Title()->SetCaption("Клиенты|Наименование клиента или организации полностью"_a);
  name->SetWidth(60);
  const TRect title = Grid->CellRect(1, 0);
  const TPoint nearBottom{(title.Left + title.Right) / 2, title.Bottom - 3};
  EXPECT_EQ(HintAt(nearBottom).HintStr, "Наименование клиента или организации полностью"_a);
}

}  // namespace
