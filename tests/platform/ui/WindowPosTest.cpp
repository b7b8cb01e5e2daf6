// Placing, showing and redrawing windows, layered windows and blending.
#include <QApplication>
#include <QCursor>

#include "UiTestControls.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/WindowPos.h"

namespace {

// Counts its paints, so that tests can tell whether a redraw happened, and records the message
// position while it handles the probe message.
class TCountingPanel : public TTestPanel {
  RUNTIME_CLASS(TCountingPanel, TTestPanel)
 public:
  using TTestPanel::TTestPanel;
  int Paints = 0;
  DWORD MessagePos = 0;
  static constexpr UINT WM_PROBE = WM_USER + 40;

 protected:
  void Paint() override {
    ++Paints;
    TTestPanel::Paint();
  }
  void Dispatch(TMessage& m) override {
    // The position is read during dispatch because GetMessagePos answers for the message being
    // handled.
    if (m.Msg == WM_PROBE)
      MessagePos = GetMessagePos();
    TTestPanel::Dispatch(m);
  }
};

// A top-level tool window the way the grid's drag image and move line are.
class TLayeredPopup : public TCustomControl {
  RUNTIME_CLASS(TLayeredPopup, TCustomControl)
 public:
  explicit TLayeredPopup(TComponent* owner) : TCustomControl(owner) {
    SetVisible(false);
    SetBounds(0, 0, 40, 20);
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    // The style is assigned, not added to, so what the base class put there, such as a child
    // style, is dropped and the window is top-level.
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_LAYERED;
  }
  // The left half is red and the right half, from x = 20, is fuchsia, the colour the layered test
  // uses as its key.
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(Rect(0, 0, 20, 20));
    Canvas()->Brush()->SetColor(clFuchsia);
    Canvas()->FillRect(Rect(20, 0, 40, 20));
  }
};

using WindowPosTest = FormFixture;

TEST_F(WindowPosTest, SetWindowPosMovesShowsAndOrdersWindows) {
  auto* a = Add<TCountingPanel>(Form, 0, 0, 30, 30);
  auto* b = Add<TCountingPanel>(Form, 0, 0, 30, 30);
  Form->Show();
  // The form must be active from the start, or the later check that the popup leaves it active
  // would prove nothing.
  ASSERT_TRUE(SystemWindowActive(Form->Handle()));
  // The in-place editor's way: placed, shown and on top without a redraw.
  b->SetVisible(false);
  ASSERT_TRUE(SetWindowPos(b->Handle(), HWND_TOP, 10, 20, 50, 30, SWP_SHOWWINDOW | SWP_NOREDRAW));
  // SetWindowPos takes a width and a height while the bounds hold right and bottom edges: 10 + 50
  // = 60 and 20 + 30 = 50.
  EXPECT_EQ(b->BoundsRect(), Rect(10, 20, 60, 50));
  EXPECT_TRUE(b->Visible());
  EXPECT_TRUE(IsWindowVisible(b->Handle()));
  // The order of the controls is the z-order: the last is on top and index 0 is at the bottom.
  EXPECT_EQ(Form->Controls(Form->ControlCount() - 1), b);
  // Only the z-order and the visibility change with NOMOVE and NOSIZE.
  SetWindowPos(b->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  EXPECT_EQ(b->BoundsRect(), Rect(10, 20, 60, 50));
  EXPECT_FALSE(b->Visible());
  EXPECT_EQ(Form->Controls(0), b);
  EXPECT_TRUE(MoveWindow(a->Handle(), 5, 6, 70, 80, true));
  EXPECT_EQ(a->BoundsRect(), Rect(5, 6, 75, 86));
  // ShowWindow answers the visibility before.
  EXPECT_FALSE(ShowWindow(b->Handle(), SW_SHOWNA));
  EXPECT_TRUE(b->Visible());
  EXPECT_TRUE(ShowWindow(b->Handle(), SW_HIDE));
  EXPECT_FALSE(b->Visible());
  // A null window is refused with false.
  EXPECT_FALSE(SetWindowPos(nullptr, HWND_TOP, 0, 0, 0, 0, 0));

  // A popup put top-most without activation: the form stays active.
  auto* popup = new TLayeredPopup(Form);
  // The popup is tied to the form by window handle and not through SetParent, so it is not among
  // the form's controls.
  popup->SetParentWindow(Form->Handle());
  ASSERT_TRUE(SetWindowPos(popup->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW));
  Application->ProcessMessages();
  EXPECT_TRUE(popup->WindowHandle()->isVisible());
  EXPECT_TRUE(popup->WindowHandle()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Screen->ActiveForm(), Form);
  EXPECT_EQ(QApplication::activeWindow(), Form->Handle());
  SetWindowPos(popup->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Changing the flags of a shown Qt widget hides it, so the popup's visibility is checked again
  // after the top-most flag is gone.
  EXPECT_FALSE(popup->WindowHandle()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(popup->WindowHandle()->isVisible());
}

TEST(WindowPos, AdjustWindowRectExAddsTheFrameOfTheStyles) {
  struct Case {
    DWORD Style, ExStyle;
    bool Menu;
    TRect Expected;  // around the client rectangle (0, 0, 100, 50)
  };
  // The widths add up: a border of 1 and a client edge of 2 move each side by 3. For a popup with
  // a caption and dialog frame, the top is 3 + 19 = 22; a tool window's lower caption gives 3 + 15
  // = 18. The overlapped window has a frame of 4, a caption of 19 and a menu row of 19, hence 42.
  const Case cases[] = {
      {WS_CHILD, 0, false, Rect(0, 0, 100, 50)},
      {WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, false, Rect(-1, -1, 101, 51)},
      {WS_CHILD, WS_EX_CLIENTEDGE, false, Rect(-2, -2, 102, 52)},
      {WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE, false, Rect(-3, -3, 103, 53)},
      {WS_OVERLAPPEDWINDOW, 0, true, Rect(-4, -42, 104, 54)},
      {WS_POPUP | WS_CAPTION, WS_EX_DLGMODALFRAME, false, Rect(-3, -22, 103, 53)},
      {WS_CAPTION, WS_EX_TOOLWINDOW, false, Rect(-3, -18, 103, 53)},
  };
  for (const Case& c : cases) {
    TRect r = Rect(0, 0, 100, 50);
    AdjustWindowRectEx(r, c.Style, c.Menu, c.ExStyle);
    // The styles are printed in hex to tell which case failed.
    EXPECT_EQ(r, c.Expected) << std::hex << c.Style << " " << c.ExStyle;
  }
}

TEST_F(WindowPosTest, RedrawWindowUpdateRectAndLockedUpdates) {
  auto* panel = Add<TCountingPanel>(Form, 0, 0, 100, 60);
  auto* other = Add<TCountingPanel>(Form, 0, 100, 100, 60);
  Form->Show();
  HWND h = panel->Handle();
  // Painting what showing the form left pending gives a clean start, with no update rectangle.
  UpdateWindow(h);
  TRect update;
  EXPECT_FALSE(GetUpdateRect(h, &update, false));

  const TRect part = Rect(10, 10, 30, 20);
  // Invalidating alone only records the area; the paint waits for an update.
  RedrawWindow(h, &part, nullptr, RDW_INVALIDATE);
  ASSERT_TRUE(GetUpdateRect(h, &update, false));
  EXPECT_EQ(update, part);
  const int before = panel->Paints;
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // The part already pending and the whole window are painted together, so the count rises by one,
  // not two.
  EXPECT_EQ(panel->Paints, before + 1);
  EXPECT_FALSE(GetUpdateRect(h, nullptr, false));
  // With both flags given, validation wins and nothing is left to paint.
  RedrawWindow(h, &part, nullptr, RDW_INVALIDATE | RDW_VALIDATE);
  EXPECT_FALSE(GetUpdateRect(h, nullptr, false));

  // A locked window paints nothing until it is let go; one lock at a time.
  ASSERT_TRUE(LockWindowUpdate(h));
  EXPECT_FALSE(LockWindowUpdate(other->Handle()));
  const int locked = panel->Paints;
  // The invalidation made under the lock is kept, not lost: the update after the release paints
  // it, exactly once.
  panel->Invalidate();
  UpdateWindow(h);
  EXPECT_EQ(panel->Paints, locked);
  EXPECT_TRUE(LockWindowUpdate(nullptr));
  UpdateWindow(h);
  EXPECT_EQ(panel->Paints, locked + 1);
  // Once the first lock is released, another window can take it.
  EXPECT_TRUE(LockWindowUpdate(other->Handle()));
  EXPECT_TRUE(LockWindowUpdate(nullptr));
}

TEST_F(WindowPosTest, MessagePosIsTheMousePositionAtPosting) {
  auto* panel = Add<TCountingPanel>(Form, 0, 0, 100, 60);
  Form->Show();
  QCursor::setPos(123, 45);
  if (QCursor::pos() != QPoint(123, 45))
    GTEST_SKIP() << "the platform does not move the cursor";
  PostMessage(panel->Handle(), TCountingPanel::WM_PROBE, 0, 0);
  // The cursor moves on between posting and handling, so a position read only at dispatch would be
  // (300, 200) and fail the check.
  QCursor::setPos(300, 200);
  Application->ProcessMessages();
  // The position is packed like a mouse message's, with x in the low word and y in the high word.
  EXPECT_EQ(panel->MessagePos, DWORD(MakeLParam(123, 45)));
}

TEST_F(WindowPosTest, LayeredWindowsShowWithAlphaAndWithoutTheColourKey) {
  ASSERT_TRUE(LayeredWindowsAvailable());
  Form->Show();
  auto* popup = new TLayeredPopup(Form);
  popup->SetParentWindow(Form->Handle());
  HWND h = popup->Handle();
  ASSERT_TRUE(SetLayeredWindowAttributes(h, clFuchsia, 200, LWA_ALPHA | LWA_COLORKEY));
  ShowWindow(h, SW_SHOWNA);
  UpdateWindow(h);
  TColor key = clNone;
  Byte alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(h, &key, &alpha, &flags));
  EXPECT_EQ(key, clFuchsia);
  EXPECT_EQ(alpha, 200);
  EXPECT_EQ(flags, LWA_ALPHA | LWA_COLORKEY);
  // An alpha of 200 out of 255 is an opacity of about 0.784; the tolerance allows for rounding in
  // the window system.
  EXPECT_NEAR(h->windowOpacity(), 200 / 255.0, 0.01);
  // The red half shows, the key-coloured half is cut out.
  EXPECT_TRUE(h->mask().contains(QPoint(5, 5)));
  EXPECT_FALSE(h->mask().contains(QPoint(30, 5)));

  // Without WS_EX_LAYERED the window is opaque and whole again.
  SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) & ~WS_EX_LAYERED);
  EXPECT_NEAR(h->windowOpacity(), 1.0, 0.01);
  // In Qt an empty mask means that no part of the window is cut away.
  EXPECT_TRUE(h->mask().isEmpty());
  // Once the layered style is gone, setting the attributes is refused.
  EXPECT_FALSE(SetLayeredWindowAttributes(h, clNone, 100, LWA_ALPHA));
}

TEST(WindowPos, AlphaBlendWeighsTheSourceAndStretchesIt) {
  TBitmap target(20, 10);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 20, 10));
  TBitmap source(2, 1);
  source.Canvas()->SetPixels(0, 0, clRed);
  source.Canvas()->SetPixels(1, 0, clBlue);
  TBlendFunction blend;
  // 128 of 255 is about half. Red over white keeps its red at 255, while green falls to 255 * 127
  // / 255 = 127; blue over white does the same with its red.
  blend.SourceConstantAlpha = 128;
  ASSERT_TRUE(AlphaBlend(target.Canvas()->Handle(), 0, 0, 20, 10, source.Canvas()->Handle(), 0, 0,
                         2, 1, blend));
  // Each source pixel is stretched over ten columns, so x = 3 and x = 17 lie well away from the
  // seam at 10, where the colours could mix.
  const TColor left = target.Canvas()->Pixels(3, 5);
  const TColor right = target.Canvas()->Pixels(17, 5);
  EXPECT_EQ(GetRValue(left), 255);
  EXPECT_NEAR(GetGValue(left), 127, 2);
  EXPECT_NEAR(GetBValue(right), 255, 1);
  EXPECT_NEAR(GetRValue(right), 127, 2);
  // Without a source the call fails instead of drawing.
  EXPECT_FALSE(AlphaBlend(target.Canvas()->Handle(), 0, 0, 20, 10, nullptr, 0, 0, 2, 1, blend));
}

}  // namespace
