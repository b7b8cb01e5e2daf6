/*
 * Checks how controls are laid out, how focus and keys travel between them, how the mouse reaches
 * them and what survives when a window is recreated. The tests build small trees of panels and
 * buttons on the fixture's form and then resize it, press keys or send window messages to a
 * control's handle. Handlers write into local counters and logs, which are compared with the
 * expected order of events. Layout is checked without showing the form, but focus and mouse tests
 * show it first, and several clear their log afterwards to drop the events that showing or setup
 * caused.
 */
#include <gtest/gtest.h>

#include "UiTestControls.h"

namespace {

using AlignTest = FormFixture;

TEST_F(AlignTest, NestedPanelsAlignInOrderAndFollowResize) {
  auto* top = Add<TTestPanel>(Form, 0, 0, 10, 50);
  auto* bottom = Add<TTestPanel>(Form, 0, 0, 10, 40);
  auto* left = Add<TTestPanel>(Form, 0, 0, 100, 10);
  auto* client = Add<TTestPanel>(Form, 0, 0, 10, 10);
  // The alignments are set in a mixed order on purpose of the result below: top and bottom
  // controls get the full width first, then left ones the height between them, and the client
  // control gets what is left.
  bottom->SetAlign(alBottom);
  client->SetAlign(alClient);
  left->SetAlign(alLeft);
  top->SetAlign(alTop);
  auto* inner = Add<TTestPanel>(client, 0, 0, 60, 10);
  inner->SetAlign(alRight);
  auto* second = Add<TTestPanel>(Form, 0, 0, 10, 30);
  // Controls with the same alignment are ordered by position. At 60 this one lies below the first
  // top panel, which ends at 50, so it is placed second, from 50 to 80.
  second->SetTop(60);
  second->SetAlign(alTop);

  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 50));
  EXPECT_EQ(second->BoundsRect(), Rect(0, 50, 400, 80));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 260, 400, 300));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 80, 100, 260));
  EXPECT_EQ(client->BoundsRect(), Rect(100, 80, 400, 260));
  // Bounds are relative to the parent. The client panel is 300 x 180, so the right-aligned child
  // starts at 300 - 60 = 240.
  EXPECT_EQ(inner->BoundsRect(), Rect(240, 0, 300, 180));

  Form->SetClientSize(600, 400);
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 360, 600, 400));
  EXPECT_EQ(client->BoundsRect(), Rect(100, 80, 600, 360));
  // The client panel is now 500 x 280, so the nested child moves to 500 - 60 = 440 without being
  // touched directly.
  EXPECT_EQ(inner->BoundsRect(), Rect(440, 0, 500, 280));

  // Hiding a control gives its room to the others.
  top->SetVisible(false);
  EXPECT_EQ(second->Top(), 0);
  EXPECT_EQ(client->Top(), 30);
}

TEST_F(AlignTest, AnchorsKeepDistancesOnResize) {
  struct Case {
    TAnchors anchors;
    // The form grows by 100 and 50. The button starts 20 from the right edge and 30 from the
    // bottom, so an anchored right edge goes from 380 to 480 and an anchored bottom from 270 to
    // 320. With opposite sides anchored the button stretches; with one of them it moves.
    TRect expected;
  };
  const Case cases[] = {
      {{akLeft, akTop}, Rect(300, 250, 380, 270)},
      {{akRight, akBottom}, Rect(400, 300, 480, 320)},
      {{akLeft, akTop, akRight}, Rect(300, 250, 480, 270)},
      {{akLeft, akTop, akRight, akBottom}, Rect(300, 250, 480, 320)},
  };
  for (const Case& c : cases) {
    // The form returns to its first size before the button exists, so the distances to its edges
    // are measured from 400 x 300.
    Form->SetClientSize(400, 300);
    auto* button = Add<TTestButton>(Form, 300, 250, 80, 20);
    button->SetAnchors(c.anchors);
    Form->SetClientSize(500, 350);
    EXPECT_EQ(button->BoundsRect(), c.expected);
    delete button;
  }
}

TEST_F(AlignTest, ConstraintsLimitTheSize) {
  auto* panel = Add<TTestPanel>(Form, 0, 0, 100, 100);
  panel->Constraints()->SetMaxWidth(150);
  panel->Constraints()->SetMinHeight(30);
  panel->SetAlign(alClient);
  // The constraint wins over the alignment: filling the form would make the panel 400 wide.
  EXPECT_EQ(panel->Width(), 150);
  // Without alignment the height set next is limited by the constraint alone, 5 becoming 30.
  panel->SetAlign(alNone);
  panel->SetHeight(5);
  EXPECT_EQ(panel->Height(), 30);
}

using FocusTest = FormFixture;

TEST_F(FocusTest, TabAndShiftTabWalkTabOrderSkippingDisabledAndHidden) {
  auto* a = Add<TTestButton>(Form, 0, 0, 75, 25);
  auto* b = Add<TTestButton>(Form, 0, 30, 75, 25);
  auto* panel = Add<TTestPanel>(Form, 100, 0, 200, 100);
  auto* p1 = Add<TTestButton>(panel, 0, 0, 75, 25);
  auto* p2 = Add<TTestButton>(panel, 0, 30, 75, 25);
  auto* disabled = Add<TTestButton>(Form, 0, 60, 75, 25);
  auto* hidden = Add<TTestButton>(Form, 0, 90, 75, 25);
  auto* last = Add<TTestButton>(Form, 0, 120, 75, 25);
  disabled->SetEnabled(false);
  hidden->SetVisible(false);
  b->SetTabOrder(0);  // b, a, panel (p1, p2), disabled, hidden, last

  std::vector<TControl*> entered;
  // The disabled and the hidden button are tracked as well, so that the counts of 0 below can show
  // they were not entered.
  for (TTestButton* c : {a, b, p1, p2, disabled, hidden, last})
    c->OnEnter = [&](TObject* s) { entered.push_back(static_cast<TControl*>(s)); };

  Form->Show();
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(Screen->ActiveForm(), Form);
  std::vector<TWinControl*> forward;
  // Five presses go once round the form and back to b. The panel is no stop itself, but its two
  // buttons take its place in the order.
  for (int i = 0; i < 5; ++i) {
    PressKey(VK_TAB);
    forward.push_back(Form->ActiveControl());
  }
  EXPECT_EQ(forward, (std::vector<TWinControl*>{a, p1, p2, last, b}));
  std::vector<TWinControl*> backward;
  for (int i = 0; i < 3; ++i) {
    PressKey(VK_TAB, {ssShift});
    backward.push_back(Form->ActiveControl());
  }
  EXPECT_EQ(backward, (std::vector<TWinControl*>{last, p2, p1}));
  EXPECT_TRUE(p1->Focused());
  // OnEnter must agree with the focus: the last button entered is the one that has it now.
  EXPECT_EQ(entered.back(), p1);
  EXPECT_EQ(std::count(entered.begin(), entered.end(), disabled), 0);
  EXPECT_EQ(std::count(entered.begin(), entered.end(), hidden), 0);

  // Arrows move within the focused control's parent, ignoring tab stops.
  p2->SetTabStop(false);
  PressKey(VK_DOWN);
  EXPECT_TRUE(p2->Focused());
  // Tab passes no character on.
  char typed = 0;
  // p2 has the focus here, so a Tab turned into a character would arrive in this handler.
  p2->OnKeyPress = [&](TObject*, char& k) { typed = k; };
  PressKey(VK_TAB);
  EXPECT_EQ(typed, 0);
  // Setting the focus to a control that can't take it raises an exception instead of being
  // ignored.
  EXPECT_THROW(disabled->SetFocus(), EInvalidOperation);
}

TEST_F(FocusTest, EnterAndExitFollowTheFocusThroughContainers) {
  auto* a = Add<TTestButton>(Form, 0, 0, 75, 25);
  auto* panel = Add<TTestPanel>(Form, 100, 0, 200, 100);
  auto* p1 = Add<TTestButton>(panel, 0, 0, 75, 25);
  std::vector<std::string> log;
  auto track = [&](TWinControl* c, const std::string& name) {
    c->OnEnter = [&log, name](TObject*) { log.push_back("enter " + name); };
    c->OnExit = [&log, name](TObject*) { log.push_back("exit " + name); };
  };
  track(a, "a");
  track(panel, "panel");
  track(p1, "p1");
  Form->Show();
  // Showing the form has already focused a button and logged it.
  log.clear();
  p1->SetFocus();
  a->SetFocus();
  // Containers count as entered while the focus is inside them. Going in, the outer control is
  // reported before the inner one; going out, the inner one comes first.
  EXPECT_EQ(log, (std::vector<std::string>{"exit a", "enter panel", "enter p1", "exit p1",
                                           "exit panel", "enter a"}));
}

// Hiding or disabling the focused control gives the focus to its parent
// window (an in-place editor's grid), never to the next control in the tab
// order, and nothing but the control itself is left.
TEST_F(FocusTest, HidingTheFocusedControlGivesTheFocusToItsParent) {
  auto* before = Add<TTestButton>(Form, 0, 0, 75, 25);
  auto* grid = Add<TTestPanel>(Form, 100, 0, 200, 100);
  grid->SetTabStop(true);
  auto* editor = Add<TTestButton>(grid, 10, 10, 75, 25);
  auto* after = Add<TTestButton>(Form, 0, 120, 75, 25);
  std::vector<std::string> log;
  auto track = [&](TWinControl* c, const std::string& name) {
    c->OnEnter = [&log, name](TObject*) { log.push_back("enter " + name); };
    c->OnExit = [&log, name](TObject*) { log.push_back("exit " + name); };
  };
  track(before, "before");
  track(grid, "grid");
  track(editor, "editor");
  track(after, "after");
  Form->Show();
  for (const bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hidden" : "disabled");
    // The first pass leaves the editor hidden, so both states are restored before it can take the
    // focus again.
    editor->SetVisible(true);
    editor->SetEnabled(true);
    editor->SetFocus();
    // Cleared after the editor has the focus, so the entries from getting there are dropped.
    log.clear();
    if (hide)
      editor->Hide();
    else
      editor->SetEnabled(false);
    EXPECT_TRUE(grid->Focused());
    EXPECT_EQ(Form->ActiveControl(), grid);
    // The grid logs no enter, because it already counted as entered while its child had the focus.
    EXPECT_EQ(log, std::vector<std::string>{"exit editor"});
  }
}

TEST_F(FocusTest, WantedKeysReachTheControl) {
  // A control that asks for arrows through WM_GETDLGCODE gets them as keys.
  class TArrowControl : public TTestButton {
   public:
    using TTestButton::TTestButton;
    std::vector<Word> Keys;

   protected:
    void Dispatch(TMessage& m) override {
      // The answer to WM_GETDLGCODE decides who gets the arrows. Without it Down would move the
      // focus to the next button, as in the Tab test.
      if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_WANTARROWS;
        return;
      }
      if (m.Msg == WM_KEYDOWN)
        Keys.push_back(Word(m.WParam));
      // Other messages, key presses included, still go to the base class, so the control keeps its
      // normal behaviour.
      TTestButton::Dispatch(m);
    }
  };
  auto* a = Add<TArrowControl>(Form, 0, 0, 75, 25);
  auto* b = Add<TTestButton>(Form, 0, 30, 75, 25);
  Form->Show();
  PressKey(VK_DOWN);
  EXPECT_TRUE(a->Focused());
  EXPECT_EQ(a->Keys, std::vector<Word>{VK_DOWN});
  // WM_NEXTDLGCTL moves the focus like Tab.
  Form->Perform(WM_NEXTDLGCTL, 0, 0);
  EXPECT_TRUE(b->Focused());
}

using MouseTest = FormFixture;

TEST_F(MouseTest, ClicksCaptureAndGraphicChildren) {
  auto* panel = Add<TTestPanel>(Form, 10, 10, 200, 100);
  auto* graphic = new TTestGraphic(Form);
  graphic->SetParent(panel);
  graphic->SetBounds(50, 50, 20, 20);
  int panelClicks = 0, graphicClicks = 0, dbl = 0;
  TPoint graphicDown;
  panel->OnClick = [&](TObject*) { ++panelClicks; };
  panel->OnDblClick = [&](TObject*) { ++dbl; };
  graphic->OnClick = [&](TObject*) { ++graphicClicks; };
  graphic->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer x, Integer y) {
    graphicDown = Point(x, y);
  };
  Form->Show();
  // The graphic control is reached through the panel's window, so the points for both are in the
  // panel's client coordinates.
  HWND h = panel->Handle();
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_TRUE(panel->MouseCapture());
  SendMessage(h, WM_LBUTTONUP, 0, MakeLParam(5, 5));
  EXPECT_FALSE(panel->MouseCapture());
  EXPECT_EQ(panelClicks, 1);
  // Released outside: no click.
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  // The panel is 200 wide, so x 500 is outside it. Because of the capture it still gets the
  // release, but makes no click of it.
  SendMessage(h, WM_LBUTTONUP, 0, MakeLParam(500, 5));
  EXPECT_EQ(panelClicks, 1);
  SendMessage(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_EQ(dbl, 1);
  SendMessage(h, WM_LBUTTONUP, 0, MakeLParam(5, 5));

  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(55, 57));
  // Handlers get points relative to their own control: (55, 57) less the corner at (50, 50) is (5,
  // 7).
  EXPECT_EQ(graphicDown, Point(5, 7));
  EXPECT_TRUE(graphic->MouseCapture());
  // Captured: a release far away still reaches the graphic control.
  SendMessage(h, WM_LBUTTONUP, 0, MakeLParam(58, 58));
  EXPECT_EQ(graphicClicks, 1);
  EXPECT_EQ(panelClicks, 2);  // the double click's release
}

TEST_F(MouseTest, TheMouseShowsTheCursorOfTheControlUnderIt) {
  auto* panel = Add<TTestPanel>(Form, 10, 10, 200, 100);
  auto* graphic = new TTestGraphic(Form);
  graphic->SetParent(panel);
  graphic->SetBounds(50, 50, 20, 20);
  graphic->SetCursor(crHSplit);
  panel->SetCursor(crHandPoint);
  Form->Show();
  HWND window = panel->Handle();
  // Moves the mouse to a client point and returns the cursor the panel's window then shows. The
  // offset of the client area is added because the event takes widget coordinates. The graphic
  // child's cursor also appears on this window, which must switch back once the mouse leaves the
  // child.
  const auto shapeAt = [&](Integer x, Integer y) {
    SystemMouse(window, QEvent::MouseMove, window->ClientRectInWidget().topLeft() + QPoint(x, y));
    return window->cursor().shape();
  };
  EXPECT_EQ(shapeAt(5, 5), Qt::PointingHandCursor);
  EXPECT_EQ(shapeAt(55, 55), Qt::SplitHCursor);
  EXPECT_EQ(shapeAt(5, 5), Qt::PointingHandCursor);
  // A new cursor shows at once, before the mouse moves again.
  panel->SetCursor(crDefault);
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MouseTest, WheelGoesUpToTheParentUntilHandled) {
  auto* panel = Add<TTestPanel>(Form, 0, 0, 200, 100);
  auto* inner = Add<TTestPanel>(panel, 0, 0, 50, 50);
  int formDelta = 0;
  Form->OnMouseWheel = [&](TObject*, TShiftState, Integer delta, TPoint, bool& handled) {
    formDelta = delta;
    handled = true;
  };
  Form->Show();
  // The wheel delta is the signed high word of WPARAM, so -120 passes through SmallInt and Word to
  // keep its bits. Neither panel has a wheel handler, so the message climbs two levels to the
  // form.
  SendMessage(inner->Handle(), WM_MOUSEWHEEL, MakeWParam(0, Word(SmallInt(-120))), 0);
  EXPECT_EQ(formDelta, -120);
}

TEST_F(AlignTest, RecreateWndAppliesNewStylesAndKeepsScrollState) {
  class TStyled : public TTestPanel {
   public:
    using TTestPanel::TTestPanel;
    DWORD ExtraStyle = 0;

   protected:
    void CreateParams(TCreateParams& p) override {
      TTestPanel::CreateParams(p);
      // CreateParams runs when a window is created, so a change to ExtraStyle has no effect until
      // RecreateWnd builds a new one.
      p.Style |= ExtraStyle | WS_VSCROLL;
    }
  };
  auto* c = Add<TStyled>(Form, 0, 0, 100, 100);
  Form->Show();
  // A new window with WS_VSCROLL shows its bar (range 0..100).
  EXPECT_EQ(c->ClientWidth(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  TScrollInfo si;
  si.fMask = SIF_ALL;
  si.nMax = 199;
  si.nPage = 50;
  // With a range up to 199 and a page of 50 the largest position is 199 - 50 + 1 = 150, so 30 is
  // kept as given.
  si.nPos = 30;
  SetScrollInfo(c->Handle(), SB_VERT, si, true);
  EXPECT_EQ(c->ClientWidth(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  c->ExtraStyle = WS_BORDER;
  c->RecreateWnd();
  EXPECT_TRUE(GetWindowLong(c->Handle(), GWL_STYLE) & WS_BORDER);
  // The new border takes one pixel on each side, 2 in all, in addition to the scroll bar.
  EXPECT_EQ(c->ClientWidth(), 100 - 2 - GetSystemMetrics(SM_CXVSCROLL));
  // Scroll state belongs to the window, so the position has to be carried over from the old window
  // to the new one. The handle is asked for again rather than kept from before.
  EXPECT_EQ(GetScrollPos(c->Handle(), SB_VERT), 30);
}

}  // namespace
