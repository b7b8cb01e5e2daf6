/*
 * Exercises tabbed pages, tool bars, status bars, range controls and tab sets by clicking points
 * computed from the controls' own rectangles and by pressing keys. Drawing is checked by rendering
 * a control to an image and counting or sampling pixels. The fixtures build on one another: the
 * common one adds a click at a client point, and two derived ones prepare a page control or a tool
 * bar on Form before each test. Input is sent after Form->Show(), while layout is often checked
 * before it. The last test lays out a whole dialog and saves its picture in the temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "RenderHelper.h"
#include "UiTestControls.h"
#include "platform/runtime/CodePages.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Gauges.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"

namespace {

// A pop-up menu that records where it was asked to show instead of showing.
class TRecordingMenu : public TPopupMenu {
  RUNTIME_CLASS(TRecordingMenu, TPopupMenu)
 public:
  using TPopupMenu::TPopupMenu;
  // The inherited method is not called, so no menu opens that the test would have to dismiss.
  void Popup(Integer x, Integer y) override { Shown.push_back(Point(x, y)); }
  // One point per request, in the coordinates Popup was given; the size therefore counts the
  // requests.
  std::vector<TPoint> Shown;
};

// Common base of the tests here. It lets them click with a TPoint, such as the middle of a tab,
// instead of a handle and two numbers.
struct ComCtrlsFixture : FormFixture {
  // The leading :: is needed: inside the struct the plain name finds this member first and hides
  // the global function.
  void ClickAt(TWinControl* control, TPoint p) { ::ClickAt(control->Handle(), p.X, p.Y); }
  // Integer division rounds towards zero, which is close enough for a click or a pixel sample. The
  // result is in the same coordinates as the rectangle.
  static TPoint Middle(const TRect& r) {
    return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
};

// --- page control -------------------------------------------------------------

struct PageControlTest : ComCtrlsFixture {
  TPageControl* Pages = nullptr;
  // Sheet[i] holds Button[i]. The indexes follow the order of creation and stop matching the page
  // order once a test deletes or moves a sheet.
  TTabSheet* Sheet[3] = {};
  TTestButton* Button[3] = {};
  // Names of the fired handlers in order, so a test can check both which ones ran and that
  // OnChanging came before OnChange.
  std::vector<std::string> Events;

  void SetUp() override {
    // The base goes first, since the lines below place controls on Form.
    ComCtrlsFixture::SetUp();
    Pages = Add<TPageControl>(Form, 10, 10, 300, 200);
    const char* captions[] = {"Общие", "Суммы", "Печать"};
    for (int i = 0; i < 3; ++i) {
      Sheet[i] = new TTabSheet(Form);
      Sheet[i]->SetCaption(Utf8ToAnsi(captions[i]));
      // This call, not the constructor, adds the sheet to the page control; Form is merely its
      // owner. The order of these calls sets the page indexes.
      Sheet[i]->SetPageControl(Pages);
      Button[i] = Add<TTestButton>(Sheet[i], 10, 10, 75, 25);
    }
    // The handlers are attached after the pages are in place, so nothing that happens while they
    // are added gets into Events.
    Pages->OnChanging = [this](TObject*, bool&) { Events.push_back("changing"); };
    Pages->OnChange = [this](TObject*) { Events.push_back("change"); };
  }
};

TEST_F(PageControlTest, ClickOnATabShowsItsPage) {
  // The first sheet is active although no page was ever chosen.
  EXPECT_EQ(Pages->ActivePage(), Sheet[0]);
  EXPECT_TRUE(Sheet[0]->Visible());
  EXPECT_FALSE(Sheet[1]->Visible());
  // Sheets fill the display area.
  EXPECT_EQ(Sheet[1]->BoundsRect(), Pages->DisplayRect());
  Form->Show();

  ClickAt(Pages, Middle(Pages->TabRect(1)));
  EXPECT_EQ(Pages->ActivePage(), Sheet[1]);
  EXPECT_EQ(Pages->TabIndex(), 1);
  EXPECT_TRUE(Sheet[1]->Visible());
  EXPECT_FALSE(Sheet[0]->Visible());
  EXPECT_EQ(Events, (std::vector<std::string>{"changing", "change"}));

  // OnChanging may keep the page.
  Events.clear();
  // The replacement still records itself, so the test can tell a refused change from one that was
  // never asked about: Events holds "changing" without "change".
  Pages->OnChanging = [this](TObject*, bool& allow) {
    Events.push_back("changing");
    allow = false;
  };
  ClickAt(Pages, Middle(Pages->TabRect(2)));
  EXPECT_EQ(Pages->ActivePage(), Sheet[1]);
  EXPECT_EQ(Events, (std::vector<std::string>{"changing"}));

  // Code changes the page silently.
  Events.clear();
  Pages->SetActivePageIndex(2);
  EXPECT_EQ(Pages->ActivePage(), Sheet[2]);
  EXPECT_TRUE(Events.empty());

  // A click on a tab of the active page or beside the tabs changes nothing.
  ClickAt(Pages, Middle(Pages->TabRect(2)));
  // The point lies in the tab row, to the right of the three tabs. The refusing OnChanging is
  // still attached, so the unchanged page would prove little; the empty Events shows that the
  // handler was not even called.
  ClickAt(Pages, Point(290, 8));
  EXPECT_TRUE(Events.empty());
}

TEST_F(PageControlTest, CtrlTabWalksThePagesAndTakesTheFocusAlong) {
  // Leaves two pages for the walk, 0 and 1. Ctrl+Tab goes from 0 to 1, then past 2 back to 0, and
  // with Shift from 0 backwards past 2 to 1.
  Sheet[2]->SetTabVisible(false);
  auto* outside = Add<TTestButton>(Form, 320, 10, 75, 25);
  Form->Show();
  // The key works while the focus is somewhere inside the page control, so it starts on the first
  // page's button.
  Button[0]->SetFocus();

  PressKey(VK_TAB, {ssCtrl});
  EXPECT_EQ(Pages->ActivePage(), Sheet[1]);
  EXPECT_EQ(Form->ActiveControl(), Button[1]);
  EXPECT_EQ(Events, (std::vector<std::string>{"changing", "change"}));
  // The page with a hidden tab is skipped; the walk wraps around.
  PressKey(VK_TAB, {ssCtrl});
  EXPECT_EQ(Pages->ActivePage(), Sheet[0]);
  PressKey(VK_TAB, {ssCtrl, ssShift});
  EXPECT_EQ(Pages->ActivePage(), Sheet[1]);
  EXPECT_EQ(Form->ActiveControl(), Button[1]);

  // Without the focus inside, Ctrl+Tab is not the page control's.
  outside->SetFocus();
  PressKey(VK_TAB, {ssCtrl});
  EXPECT_EQ(Pages->ActivePage(), Sheet[1]);
  // Plain Tab still moves the focus.
  PressKey(VK_TAB);
  // The target is left open; it is enough that the focus has moved away.
  EXPECT_NE(Form->ActiveControl(), outside);
}

TEST_F(PageControlTest, PagesComeAndGo) {
  Pages->SetActivePage(Sheet[1]);
  // Deleting the active sheet removes its page and makes the following one active. Sheet[1]
  // dangles from here on and must not be used.
  delete Sheet[1];
  EXPECT_EQ(Pages->PageCount(), 2);
  EXPECT_EQ(Pages->ActivePage(), Sheet[2]);
  EXPECT_TRUE(Sheet[2]->Visible());
  // Moves the last sheet to the front, so the order is now Sheet[2], Sheet[0]. That is why
  // activating Sheet[0] below gives tab index 1.
  Sheet[2]->SetPageIndex(0);
  EXPECT_EQ(Pages->Pages(0), Sheet[2]);
  EXPECT_EQ(Sheet[2]->TabIndex(), 0);
  Sheet[0]->SetCaption("Renamed");
  Pages->SetActivePage(Sheet[0]);
  EXPECT_EQ(Pages->TabIndex(), 1);
  // Destroying the page control takes its sheets along without trouble.
  delete Pages;
}

TEST_F(ComCtrlsFixture, TabControlSwitchesTabsAndKeepsChildrenInTheDisplayArea) {
  auto* tabs = Add<TTabControl>(Form, 0, 0, 300, 150);
  tabs->Tabs()->Add("One");
  tabs->Tabs()->Add("Two");
  // Adding the first tab selects it; no index was set.
  EXPECT_EQ(tabs->TabIndex(), 0);
  auto* inner = Add<TTestPanel>(tabs, 0, 0, 10, 10);
  inner->SetAlign(alClient);
  // Client alignment fills the display area below the tabs and not the whole control.
  EXPECT_EQ(inner->BoundsRect(), tabs->DisplayRect());
  int changes = 0;
  tabs->OnChange = [&](TObject*) { ++changes; };
  Form->Show();
  ClickAt(tabs, Middle(tabs->TabRect(1)));
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(changes, 1);
  // Arrow keys walk the tabs while it has the focus.
  tabs->SetFocus();
  PressKey(VK_LEFT);
  EXPECT_EQ(tabs->TabIndex(), 0);
  // A change made by an arrow key fires OnChange just as the click did, which makes two.
  EXPECT_EQ(changes, 2);
  // A tab control without tabs (a plain frame) keeps the whole inner area.
  auto* blank = Add<TTabControl>(Form, 0, 160, 200, 100);
  EXPECT_EQ(blank->TabIndex(), -1);
  // The control is 200 by 100, and a border of 4 on each side leaves 4 to 196 across and 4 to 96
  // down, with no row taken for tabs.
  EXPECT_EQ(blank->DisplayRect(), Rect(4, 4, 196, 96));
}

// --- tool bar ---------------------------------------------------------------------

struct ToolBarTest : ComCtrlsFixture {
  // The bar is made in SetUp and is empty at the start of each test, which fills it through
  // AddButton.
  TToolBar* Bar = nullptr;
  // Appends a button: its place on the bar follows from the order of calls. Form is the owner and
  // the bar the parent.
  TToolButton* AddButton(TToolButtonStyle style, bool grouped = false) {
    auto* b = new TToolButton(Form);
    b->SetParent(Bar);
    b->SetStyle(style);
    b->SetGrouped(grouped);
    return b;
  }
  void SetUp() override {
    ComCtrlsFixture::SetUp();
    Bar = new TToolBar(Form);
    Bar->SetParent(Form);
  }
  // Clicks through the bar's window, 5 pixels in from the button's corner. On a drop-down button
  // that is the button part, not the arrow.
  void Click(TToolButton* b) { ClickAt(Bar, Point(b->Left() + 5, b->Top() + 5)); }
};

TEST_F(ToolBarTest, ButtonsLineUpInTheOrderTheyArePut) {
  auto* a = AddButton(tbsButton);
  auto* sep = AddButton(tbsSeparator);
  auto* b = AddButton(tbsDropDown);
  auto* c = AddButton(tbsButton);
  EXPECT_EQ(a->BoundsRect(), Rect(0, 2, 23, 24));
  EXPECT_EQ(sep->Left(), 23);
  EXPECT_EQ(sep->Width(), 8);
  // The first button takes 23 and the separator 8, so this one starts at 31. The bar places the
  // buttons itself; no position is set here.
  EXPECT_EQ(b->Left(), 31);
  EXPECT_GT(b->Width(), 23);  // room for the arrow
  EXPECT_EQ(c->Left(), b->Left() + b->Width());
  EXPECT_EQ(Bar->ButtonCount(), 4);
  // Separators count as buttons, so the third item has index 2.
  EXPECT_EQ(b->Index(), 2);
  // Hiding a button closes the gap; the bar sizes itself to the buttons.
  sep->SetVisible(false);
  EXPECT_EQ(b->Left(), 23);
  Bar->SetAutoSize(true);
  // The buttons are 22 high and start 2 below the bar's top edge.
  EXPECT_EQ(Bar->Height(), 22 + 2);
  Bar->SetAlign(alLeft);
  // The hidden separator adds no width: two plain buttons of 23 and the drop-down one remain in a
  // single row.
  EXPECT_EQ(Bar->Width(), 23 + b->Width() + 23);
}

TEST_F(ToolBarTest, CheckButtonsAndGroupsKeepTheirStates) {
  // Neighbouring grouped check buttons form one group, with no group number to set. The separator
  // ends it, and the ungrouped button toggles on its own.
  auto* g1 = AddButton(tbsCheck, true);
  auto* g2 = AddButton(tbsCheck, true);
  auto* g3 = AddButton(tbsCheck, true);
  AddButton(tbsSeparator);
  auto* h1 = AddButton(tbsCheck, true);  // another group past the separator
  auto* lone = AddButton(tbsCheck);
  int clicks = 0;
  g2->OnClick = [&](TObject*) { ++clicks; };
  Form->Show();

  // A button to click and the Down state expected of all five afterwards, so a side effect on
  // another group is caught too.
  struct Step {
    TToolButton* clicked;
    bool g1, g2, g3, h1, lone;
  };
  // The steps build on each other: each row starts from the state the row before it left, so their
  // order matters.
  const Step steps[] = {
      {g1, true, false, false, false, false}, {g2, false, true, false, false, false},
      {g2, false, true, false, false, false},  // the last one down stays down
      {h1, false, true, false, true, false},   // other groups are left alone
      {lone, false, true, false, true, true}, {lone, false, true, false, true, false},
  };
  for (const Step& s : steps) {
    Click(s.clicked);
    EXPECT_EQ(g1->Down(), s.g1);
    EXPECT_EQ(g2->Down(), s.g2);
    EXPECT_EQ(g3->Down(), s.g3);
    EXPECT_EQ(h1->Down(), s.h1);
    EXPECT_EQ(lone->Down(), s.lone);
  }
  // Both clicks on g2 count, including the second, which left it down and changed nothing.
  EXPECT_EQ(clicks, 2);
  // With AllowAllUp the group may be all up; Down set in code obeys the group.
  g2->SetAllowAllUp(true);
  // The steps left g2 down, so this click is the one that raises it.
  Click(g2);
  EXPECT_FALSE(g2->Down());
  // Two presses from code in a row: the second must push the first one up.
  g3->SetDown(true);
  g1->SetDown(true);
  EXPECT_FALSE(g3->Down());
  EXPECT_TRUE(g1->Down());
}

TEST_F(ToolBarTest, ButtonsFollowTheirActions) {
  auto* action = new TAction(Form);
  action->SetCaption("Печать"_a);
  action->SetImageIndex(3);
  int runs = 0;
  action->OnExecute = [&](TObject*) { ++runs; };
  auto* b = AddButton(tbsButton);
  // The button copies nothing by hand: image and caption come from the action, and later changes
  // of the action reach the button as well.
  b->SetAction(action);
  EXPECT_EQ(b->ImageIndex(), 3);
  EXPECT_EQ(b->Caption(), "Печать"_a);
  Form->Show();
  // The button has no OnClick of its own, so the run is counted through the action's OnExecute.
  Click(b);
  EXPECT_EQ(runs, 1);
  action->SetEnabled(false);
  EXPECT_FALSE(b->Enabled());
  action->SetImageIndex(5);
  EXPECT_EQ(b->ImageIndex(), 5);
}

TEST_F(ToolBarTest, DropDownMenusPopUpUnderTheButton) {
  auto* menu = new TRecordingMenu(Form);
  auto* split = AddButton(tbsDropDown);
  split->SetDropdownMenu(menu);
  auto* plain = AddButton(tbsButton);
  plain->SetDropdownMenu(menu);
  int splitClicks = 0;
  split->OnClick = [&](TObject*) { ++splitClicks; };
  Form->Show();
  // The button part clicks, the arrow part drops the menu.
  Click(split);
  EXPECT_EQ(splitClicks, 1);
  EXPECT_TRUE(menu->Shown.empty());
  // Four pixels in from the right edge is inside the arrow part. The click count must stay at 1,
  // as this part does not click the button.
  ClickAt(Bar, Point(split->Left() + split->Width() - 4, split->Top() + 5));
  EXPECT_EQ(splitClicks, 1);
  // ASSERT stops the test here if nothing was recorded, since the next line reads element 0.
  ASSERT_EQ(menu->Shown.size(), 1u);
  // The menu is placed at the button's bottom left corner, in screen coordinates.
  EXPECT_EQ(menu->Shown[0], split->ClientToScreen(Point(0, split->Height())));
  // A plain button with a menu and no click handler drops it too.
  Click(plain);
  EXPECT_EQ(menu->Shown.size(), 2u);
  // A freed menu is forgotten.
  delete menu;
  // The button must drop its pointer when the menu is destroyed; otherwise it would hold a
  // dangling one.
  EXPECT_EQ(split->DropdownMenu(), nullptr);
}

TEST_F(ToolBarTest, ButtonsDrawTheirImagesGreyedWhenDisabled) {
  auto* images = new TImageList(Form);
  TBitmap bitmap;
  bitmap.SetSize(16, 16);
  bitmap.Canvas()->Brush()->SetColor(clRed);
  bitmap.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images->AddMasked(&bitmap, clNone);
  Bar->SetImages(images);
  auto* b = AddButton(tbsButton);
  b->SetImageIndex(0);
  // Samples one pixel near the middle of the 23 by 22 button, where the solid red image lies. It
  // uses the button's place on the bar as a place on the form, so the bar has to sit in the form's
  // top left corner. Limits instead of an exact colour leave room for slight shifts.
  auto redAt = [&](const QImage& img) {
    const QRgb p = img.pixel(b->Left() + 11, b->Top() + 11);
    return qRed(p) > 200 && qGreen(p) < 80;
  };
  Form->Show();
  EXPECT_TRUE(redAt(RenderControl(Form)));
  b->SetEnabled(false);
  EXPECT_FALSE(redAt(RenderControl(Form)));
}

// --- status bar --------------------------------------------------------------------

TEST_F(ComCtrlsFixture, StatusBarPanelsAndOwnerDraw) {
  auto* bar = new TStatusBar(Form);
  bar->SetParent(Form);
  // With no bounds set, the bar docks at the bottom: 19 high, from 281 to 300, across the full
  // 400.
  EXPECT_EQ(bar->BoundsRect(), Rect(0, 281, 400, 300));
  for (Integer width : {100, 80, 50}) {
    TStatusPanel* p = bar->Panels()->Add();
    p->SetWidth(width);
  }
  bar->Panels()->Items(0)->SetText("Страница 1 из 3"_a);
  bar->Panels()->Items(1)->SetStyle(psOwnerDraw);
  std::vector<TRect> drawn;
  // Runs while the bar is being rendered. Panel 1 alone is owner-drawn, so a call for another
  // panel fails the test. The red fill can be found again in the image.
  bar->OnDrawPanel = [&](TStatusBar* sb, TStatusPanel* panel, const TRect& rect) {
    EXPECT_EQ(sb, bar);
    EXPECT_EQ(panel->Index(), 1);
    drawn.push_back(rect);
    sb->Canvas()->Brush()->SetColor(clRed);
    sb->Canvas()->FillRect(rect);
  };
  QImage image = RenderControl(bar);
  ASSERT_FALSE(drawn.empty());
  // The bar may be painted more than once, so the latest rectangle is the one compared.
  EXPECT_EQ(drawn.back(), bar->PanelRect(1));
  const TRect r1 = bar->PanelRect(1);
  EXPECT_EQ(image.pixel(Middle(r1).X, Middle(r1).Y), QColor(Qt::red).rgb());
  EXPECT_GT(CountDarkPixels(image, QRect(2, 3, 96, 14)), 10);  // the text of panel 0
  // The last panel takes the rest, short of the size grip.
  EXPECT_GT(bar->PanelRect(2).Right, 300);
  // Its own width of 50 would end the panel near 230 (100 + 80 + 50). An edge past 300 shows that
  // it stretches, and one below 400 that the grip keeps its room.
  EXPECT_LT(bar->PanelRect(2).Right, 400);
  // The bottom right corner of the bar: x 386 to 400 and y 5 to 19.
  const QRect grip(386, 5, 14, 14);
  EXPECT_GT(CountDarkPixels(image, grip, 200), 5);
  bar->SetSizeGrip(false);
  EXPECT_EQ(CountDarkPixels(RenderControl(bar), grip, 200), 0);
  EXPECT_GT(bar->PanelRect(2).Right, 390);

  // The simple panel covers them all.
  drawn.clear();
  bar->SetSimplePanel(true);
  bar->SetSimpleText("Готово"_a);
  image = RenderControl(bar);
  // Panels are not drawn at all in this mode, so the handler is not called and the spot that was
  // red has another colour.
  EXPECT_TRUE(drawn.empty());
  EXPECT_NE(image.pixel(Middle(r1).X, Middle(r1).Y), QColor(Qt::red).rgb());
}

// --- ranges ---------------------------------------------------------------------

TEST_F(ComCtrlsFixture, TrackBarProgressBarAndGaugeKeepTheirRanges) {
  auto* track = Add<TTrackBar>(Form, 10, 10, 200, 40);
  int changes = 0;
  track->OnChange = [&](TObject*) { ++changes; };
  track->SetPosition(20);
  // The range ends at 10 here, so 20 is cut down to it.
  EXPECT_EQ(track->Position(), 10);
  Form->Show();
  track->SetFocus();
  PressKey(VK_HOME);
  EXPECT_EQ(track->Position(), 0);
  PressKey(VK_RIGHT);
  PressKey(VK_NEXT);
  // Home goes to 0, Right adds 1 and Page Down adds 2.
  EXPECT_EQ(track->Position(), 3);
  PressKey(VK_END);
  PressKey(VK_RIGHT);
  // End is already the maximum, so Right has nowhere to go.
  EXPECT_EQ(track->Position(), 10);
  EXPECT_EQ(changes, 5);
  // A press on the channel moves a page towards it.
  track->SetPosition(0);
  ClickAt(track, Point(190, 15));
  // The press near the right end moves one page of 2 from 0; the thumb does not jump to the mouse.
  EXPECT_EQ(track->Position(), 2);

  auto* progress = Add<TProgressBar>(Form, 10, 60, 200, 16);
  progress->SetMax(50);
  progress->StepIt();
  progress->StepBy(15);
  // StepIt adds the default step of 10 and StepBy adds 15. Values outside 0 to 50 are then cut to
  // the nearer end.
  EXPECT_EQ(progress->Position(), 25);
  progress->SetPosition(80);
  EXPECT_EQ(progress->Position(), 50);
  progress->SetPosition(-5);
  EXPECT_EQ(progress->Position(), 0);

  auto* gauge = Add<TGauge>(Form, 10, 90, 200, 20);
  gauge->SetMaxValue(200);
  gauge->AddProgress(50);
  EXPECT_EQ(gauge->PercentDone(), 25);
  // Raising the minimum to the maximum lifts the progress from 50 to 200. With no range left to
  // divide by, the percentage has to come out as 0.
  gauge->SetMinValue(200);
  EXPECT_EQ(gauge->Progress(), 200);
  EXPECT_EQ(gauge->PercentDone(), 0);  // an empty range
}

TEST_F(ComCtrlsFixture, TabSetSelectsByClickUnlessRefused) {
  auto* set = Add<TTabSet>(Form, 0, 0, 300, 21);
  for (const char* t : {"Page1", "Page2", "Code"})
    set->Tabs()->Add(t);
  set->SetTabIndex(0);
  bool refuse = false;
  // Reads the flag by reference at each change, so flipping refuse later switches the answer
  // without a new handler.
  set->OnChange = [&](TObject*, Integer, bool& allow) { allow = !refuse; };
  Form->Show();
  ClickAt(set, Middle(set->ItemRect(2)));
  EXPECT_EQ(set->TabIndex(), 2);
  refuse = true;
  ClickAt(set, Middle(set->ItemRect(1)));
  EXPECT_EQ(set->TabIndex(), 2);
  refuse = false;
  // Index 2 is the last tab, so the next one wraps round to 0.
  set->SelectNext(true);
  EXPECT_EQ(set->TabIndex(), 0);
}

// --- a sample dialog ------------------------------------------------------------

TEST_F(ComCtrlsFixture, SampleDialogRendersEveryControl) {
  Form->SetCaption("Параметры отчёта"_a);
  Form->SetClientSize(520, 380);
  Form->Font()->SetName("Tahoma");
  Form->Font()->SetHeight(-11);

  auto* tools = new TToolBar(Form);
  tools->SetParent(Form);
  tools->SetFlat(true);
  auto* images = new TImageList(Form);
  // Four round icons on a fuchsia ground. Fuchsia is also the mask colour, so the corners outside
  // the circle are transparent.
  for (TColor c : {clNavy, clGreen, clMaroon, clTeal}) {
    TBitmap bitmap;
    bitmap.SetSize(16, 16);
    bitmap.Canvas()->Brush()->SetColor(clFuchsia);
    bitmap.Canvas()->FillRect(Rect(0, 0, 16, 16));
    bitmap.Canvas()->Brush()->SetColor(c);
    bitmap.Canvas()->Ellipse(2, 2, 14, 14);
    images->AddMasked(&bitmap, clFuchsia);
  }
  tools->SetImages(images);
  for (int i = 0; i < 6; ++i) {
    auto* b = new TToolButton(Form);
    b->SetParent(tools);
    // The separator skips the image below. The other buttons take images 0, 1, 3, 0 and 1, as i %
    // 4 wraps past the fourth.
    if (i == 2) {
      b->SetStyle(tbsSeparator);
      continue;
    }
    b->SetImageIndex(i % 4);
    if (i == 3) {
      b->SetStyle(tbsCheck);
      b->SetDown(true);
    }
    if (i == 5)
      b->SetStyle(tbsDropDown);
  }

  auto* status = new TStatusBar(Form);
  status->SetParent(Form);
  for (const char* text : {"Страница 1 из 12", "Готово", ""}) {
    TStatusPanel* p = status->Panels()->Add();
    p->SetText(Utf8ToAnsi(text));
    p->SetWidth(150);
  }
  status->Panels()->Items(2)->SetStyle(psOwnerDraw);
  status->OnDrawPanel = [](TStatusBar* sb, TStatusPanel*, const TRect& rect) {
    sb->Canvas()->Brush()->SetColor(clGreen);
    sb->Canvas()->FillRect(Rect(rect.Left + 2, rect.Top + 2, rect.Left + 12, rect.Bottom - 2));
    // A clear brush keeps the text from painting a background over the panel; the solid one was
    // needed for the green mark just before.
    sb->Canvas()->Brush()->SetStyle(bsClear);
    sb->Canvas()->TextOut(rect.Left + 16, rect.Top + 1, "12,5 x 4,0 см"_a);
  };

  auto* buttons = new TPanel(Form);
  buttons->SetParent(Form);
  buttons->SetAlign(alBottom);
  buttons->SetHeight(40);
  buttons->SetBevelOuter(bvNone);
  auto* hint = new TBevel(Form);
  hint->SetParent(buttons);
  hint->SetShape(bsTopLine);
  hint->SetAlign(alTop);
  hint->SetHeight(2);
  auto* gauge = Add<TGauge>(buttons, 10, 12, 150, 18);
  gauge->SetForeColor(clNavy);
  gauge->SetProgress(64);
  auto* progress = Add<TProgressBar>(buttons, 170, 13, 150, 16);
  progress->SetPosition(40);

  auto* outline = new TPanel(Form);
  outline->SetParent(Form);
  outline->SetAlign(alLeft);
  outline->SetWidth(120);
  outline->SetBevelOuter(bvLowered);
  outline->SetCaption("Дерево"_a);
  auto* splitter = new TSplitter(Form);
  splitter->SetParent(Form);
  // Equal to the width of the outline panel, so the splitter lies along its right edge. The page
  // control then takes whatever space the aligned controls leave.
  splitter->SetLeft(120);
  splitter->SetWidth(4);
  splitter->SetBeveled(true);

  auto* pages = new TPageControl(Form);
  pages->SetParent(Form);
  pages->SetAlign(alClient);
  TTabSheet* sheets[2];
  for (int i = 0; i < 2; ++i) {
    sheets[i] = new TTabSheet(Form);
    sheets[i]->SetCaption(Utf8ToAnsi(i == 0 ? "Общие" : "Поля"));
    sheets[i]->SetPageControl(pages);
  }
  TTabSheet* page = sheets[0];
  auto* group = Add<TGroupBox>(page, 8, 8, 240, 110);
  group->SetCaption("&Период"_a);
  auto* from = Add<TLabel>(group, 12, 24, 10, 10);
  from->SetCaption("&С даты:"_a);
  auto* shape = Add<TShape>(group, 100, 22, 100, 20);
  shape->SetShape(stRoundRect);
  auto* wrapped = Add<TLabel>(group, 12, 50, 210, 10);
  wrapped->SetWordWrap(true);
  wrapped->SetCaption("Длинный текст подписи, который переносится на следующую строку."_a);
  auto* track = Add<TTrackBar>(page, 8, 124, 240, 34);
  track->SetPosition(6);
  auto* tabs = Add<TTabSet>(page, 8, 166, 240, 21);
  for (const char* t : {"Page1", "Page2", "Code"})
    tabs->Tabs()->Add(t);
  tabs->SetTabIndex(1);
  // The picture is 200 high in a box of 120, so part of it lies out of view and the box has
  // something to scroll.
  auto* scroll = Add<TScrollBox>(page, 256, 8, 110, 120);
  auto* picture = Add<TImage>(scroll, 4, 4, 80, 200);
  // The image keeps what is drawn on it here, before the form is shown. The paint box below has to
  // draw in its handler each time it is painted.
  TCanvas* c = picture->Canvas();
  c->Brush()->SetColor(clSkyBlue);
  c->FillRect(Rect(0, 0, 80, 200));
  c->Brush()->SetColor(clYellow);
  c->Ellipse(10, 10, 70, 70);
  auto* paint = Add<TPaintBox>(page, 256, 136, 110, 50);
  // The pointer is captured by value, so the handler does not depend on this local variable.
  paint->OnPaint = [paint](TObject*) {
    paint->Canvas()->Pen()->SetColor(clRed);
    paint->Canvas()->MoveTo(0, 49);
    paint->Canvas()->LineTo(109, 0);
  };

  Form->Show();
  const QImage image = RenderForm(Form);
  // The name is fixed, so repeated runs use the same path and the picture can be looked at after
  // the test.
  const std::string path =
      (std::filesystem::temp_directory_path() / "ui_containers_sample.png").string();
  ASSERT_TRUE(SavePng(image, path));
  // Something was drawn in each region: tool bar, page, status bar.
  EXPECT_GT(CountDarkPixels(image, QRect(0, 20, 200, 40)), 20);
  // Starts right of the outline panel (120) and the splitter (4). These checks ask for a minimum
  // of dark pixels and not an exact picture, so small differences in fonts do not fail them.
  EXPECT_GT(CountDarkPixels(image, QRect(130, 60, 380, 240)), 200);
  // Measured up from the bottom of the image, where the status bar lies.
  EXPECT_GT(CountDarkPixels(image, QRect(0, image.height() - 25, 300, 25)), 30);
}

}  // namespace
