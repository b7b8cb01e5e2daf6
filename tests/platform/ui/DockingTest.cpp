// Docking of tool windows: a designer-like window with two dock sites, an
// inspector form and a toolbar panel moved between the sites and floating.
#include "ListsTestHelpers.h"
#include "RenderHelper.h"
#include "platform/ui/Docking.h"
#include "platform/ui/ExtCtrls.h"

namespace {

struct DockingTest : ListFormFixture {
  TPanel* LeftSite = nullptr;
  TPanel* RightSite = nullptr;
  TForm* Inspector = nullptr;
  std::vector<std::string> Log;

  void SetUp() override {
    ListFormFixture::SetUp();
    LeftSite = MakeSite("LeftDockSite", alLeft);
    RightSite = MakeSite("RightDockSite", alRight);
    Inspector = TCustomForm::Create<TForm>(Form);
    Inspector->SetName("ktxObjectInspector");
    Inspector->SetCaption("Инспектор объектов"_a);
    Inspector->SetBounds(500, 100, 160, 300);
    Form->Show();
    Inspector->Show();
    Application->ProcessMessages();
  }

  TPanel* MakeSite(const AnsiString& name, TAlign align) {
    TPanel* site = Add<TPanel>(0, 0, 150, 320);
    site->SetName(name);
    site->SetAlign(align);
    TDockManager* manager = EnableDocking(site);
    manager->OnDockDrop = [this, name](TObject*, TDragDockObject* source, Integer, Integer) {
      Log.push_back("drop " + source->Control()->Name() + " on " + name);
    };
    manager->OnUnDock = [this, name](TObject*, TControl* client, TWinControl*, bool&) {
      Log.push_back("undock " + client->Name() + " from " + name);
    };
    return site;
  }
};

TEST_F(DockingTest, AFormDocksMovesBetweenSitesAndFloatsAgain) {
  EXPECT_TRUE(Floating(Inspector));
  EXPECT_EQ(HostDockSite(Inspector), nullptr);

  ASSERT_TRUE(ManualDock(Inspector, LeftSite, alClient));
  EXPECT_EQ(Inspector->Parent(), LeftSite);
  EXPECT_EQ(HostDockSite(Inspector), LeftSite);
  EXPECT_FALSE(Floating(Inspector));
  EXPECT_EQ(Inspector->Align(), alClient);
  EXPECT_EQ(DockManagerOf(LeftSite)->DockClientCount(), 1);

  ASSERT_TRUE(ManualDock(Inspector, RightSite));
  EXPECT_EQ(HostDockSite(Inspector), RightSite);
  EXPECT_EQ(DockManagerOf(LeftSite)->DockClientCount(), 0);
  EXPECT_EQ(DockManagerOf(RightSite)->DockClients(0), Inspector);

  ASSERT_TRUE(ManualFloat(Inspector, Rect(300, 200, 460, 500)));
  EXPECT_TRUE(Floating(Inspector));
  EXPECT_EQ(Inspector->Parent(), nullptr);
  EXPECT_EQ(Inspector->Align(), alNone);
  EXPECT_EQ(Inspector->BoundsRect(), Rect(300, 200, 460, 500));
  EXPECT_EQ(DockManagerOf(RightSite)->DockClientCount(), 0);
  // Floating again, it is a window of its own on the screen.
  Application->ProcessMessages();
  ASSERT_TRUE(Inspector->HandleAllocated());
  EXPECT_TRUE(Inspector->Handle()->isWindow());
  EXPECT_TRUE(Inspector->Handle()->isVisible());

  const std::vector<std::string> expected = {
      "drop ktxObjectInspector on LeftDockSite", "undock ktxObjectInspector from LeftDockSite",
      "drop ktxObjectInspector on RightDockSite", "undock ktxObjectInspector from RightDockSite"};
  EXPECT_EQ(Log, expected);
}

// A site that takes only the tool windows of its own top window, the way
// the designer's dock sites do; and a site that keeps what it holds.
TEST_F(DockingTest, RefusalsLeaveTheControlWhereItWas) {
  TForm stranger(nullptr);
  stranger.SetName("OtherDesigner");
  TForm* alien = TCustomForm::Create<TForm>(&stranger);
  DockManagerOf(LeftSite)->OnDockOver = [this](TObject*, TDragDockObject* source, Integer, Integer,
                                               TDragState, bool& accept) {
    accept = source->Control()->Owner() == Form;
  };
  EXPECT_FALSE(ManualDock(alien, LeftSite));
  EXPECT_TRUE(Floating(alien));
  EXPECT_FALSE(ManualDock(Inspector, Form));  // the form is no dock site
  EXPECT_TRUE(Floating(Inspector));

  ASSERT_TRUE(ManualDock(Inspector, LeftSite));
  DockManagerOf(LeftSite)->OnUnDock = [](TObject*, TControl*, TWinControl*, bool& allow) {
    allow = false;
  };
  EXPECT_FALSE(ManualDock(Inspector, RightSite));
  EXPECT_FALSE(ManualFloat(Inspector, Rect(0, 0, 100, 100)));
  EXPECT_EQ(HostDockSite(Inspector), LeftSite);
  EXPECT_EQ(DockManagerOf(LeftSite)->DockClientCount(), 1);
  EXPECT_EQ(DockManagerOf(RightSite)->DockClientCount(), 0);
}

TEST_F(DockingTest, APanelFloatsInAToolWindowThatGoesWhenItDocksAgain) {
  TPanel* toolbar = Add<TPanel>(0, 0, 120, 27, LeftSite);
  toolbar->SetName("StandardTB");
  ASSERT_TRUE(ManualDock(toolbar, LeftSite, alTop));

  ASSERT_TRUE(ManualFloat(toolbar, Rect(600, 50, 760, 90)));
  auto* host = dynamic_cast<TCustomForm*>(toolbar->Parent());
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(Floating(toolbar));
  EXPECT_EQ(HostDockSite(toolbar), nullptr);
  EXPECT_EQ(host->BorderStyle(), bsSizeToolWin);
  // The window stands at the rectangle's corner and holds the panel at the
  // rectangle's size, so that a saved place and size come back as they were.
  EXPECT_EQ(host->Left(), 600);
  EXPECT_EQ(host->Top(), 50);
  EXPECT_EQ(toolbar->Width(), 160);
  EXPECT_EQ(toolbar->Height(), 40);
  EXPECT_TRUE(host->Visible());
  EXPECT_EQ(toolbar->Align(), alClient);
  // Hidden and shown again, the panel takes its window along.
  toolbar->SetVisible(false);
  EXPECT_FALSE(host->Visible());
  toolbar->SetVisible(true);
  EXPECT_TRUE(host->Visible());

  // Floating again reuses the same window.
  ASSERT_TRUE(ManualFloat(toolbar, Rect(10, 10, 170, 50)));
  EXPECT_EQ(toolbar->Parent(), host);

  const Integer owned = Form->ComponentCount();
  ASSERT_TRUE(ManualDock(toolbar, RightSite, alTop));
  EXPECT_EQ(HostDockSite(toolbar), RightSite);
  EXPECT_FALSE(Floating(toolbar));
  EXPECT_EQ(Form->ComponentCount(), owned - 1);  // the floating window is freed
}

TEST_F(DockingTest, TheFloatingWindowOfAFreedControlGoesToo) {
  TPanel* toolbar = Add<TPanel>(0, 0, 120, 27);
  const Integer owned = Form->ComponentCount();
  ASSERT_TRUE(ManualFloat(toolbar, Rect(600, 50, 760, 90)));
  EXPECT_EQ(Form->ComponentCount(), owned + 1);
  delete toolbar;
  Application->ProcessMessages();
  EXPECT_EQ(Form->ComponentCount(), owned - 1);
}

TEST_F(DockingTest, AFreedClientLeavesItsSite) {
  ASSERT_TRUE(ManualDock(Inspector, LeftSite));
  TPanel* panel = Add<TPanel>(0, 0, 50, 50);
  ASSERT_TRUE(ManualDock(panel, LeftSite, alBottom));
  EXPECT_EQ(DockManagerOf(LeftSite)->DockClientCount(), 2);
  delete Inspector;
  ASSERT_EQ(DockManagerOf(LeftSite)->DockClientCount(), 1);
  EXPECT_EQ(DockManagerOf(LeftSite)->DockClients(0), panel);
  EXPECT_EQ(EnableDocking(LeftSite), DockManagerOf(LeftSite));  // one manager per site
}

// The layout of a site goes into a stream and docks the same windows with
// their sizes again; a window that no longer exists is skipped, and a
// damaged stream changes nothing.
TEST_F(DockingTest, ASavedLayoutDocksItsWindowsAgain) {
  TPanel* tree = Add<TPanel>(0, 0, 50, 50);
  tree->SetName("ktxReportTreeForm");
  TPanel* gone = Add<TPanel>(0, 0, 50, 50);
  gone->SetName("ktxWatchForm");
  ASSERT_TRUE(ManualDock(Inspector, LeftSite, alTop));
  Inspector->SetHeight(140);
  ASSERT_TRUE(ManualDock(gone, LeftSite, alBottom));
  ASSERT_TRUE(ManualDock(tree, LeftSite, alClient));
  TMemoryStream layout;
  DockManagerOf(LeftSite)->SaveToStream(layout);

  delete gone;
  ASSERT_TRUE(ManualDock(Inspector, RightSite, alClient));
  ASSERT_TRUE(ManualDock(tree, RightSite, alBottom));
  tree->SetHeight(20);
  std::vector<AnsiString> asked;
  DockManagerOf(LeftSite)->OnReloadDockedControl = [&](const AnsiString& name, TControl*& control) {
    asked.push_back(name);
    control = dynamic_cast<TControl*>(Form->FindComponent(name));
  };
  layout.SetPosition(0);
  ASSERT_TRUE(DockManagerOf(LeftSite)->LoadFromStream(layout));
  const std::vector<AnsiString> names = {"ktxObjectInspector", "ktxWatchForm", "ktxReportTreeForm"};
  EXPECT_EQ(asked, names);
  TDockManager* left = DockManagerOf(LeftSite);
  ASSERT_EQ(left->DockClientCount(), 2);
  EXPECT_EQ(left->DockClients(0), Inspector);
  EXPECT_EQ(Inspector->Align(), alTop);
  EXPECT_EQ(Inspector->Height(), 140);
  EXPECT_EQ(left->DockClients(1), tree);
  EXPECT_EQ(tree->Align(), alClient);
  EXPECT_EQ(DockManagerOf(RightSite)->DockClientCount(), 0);

  using namespace std::string_literals;
  for (const std::string& damaged :
       {""s, "DOCK\x05"s, "KCOD\0\0\0\0"s, "DOCK\x01\0\0\0\xff\xff\0\0ab"s}) {
    TMemoryStream stream;
    stream.WriteBuffer(damaged.data(), static_cast<LongInt>(damaged.size()));
    stream.SetPosition(0);
    EXPECT_FALSE(DockManagerOf(RightSite)->LoadFromStream(stream)) << damaged.size();
  }
  EXPECT_EQ(HostDockSite(Inspector), LeftSite);
}

// Dragging by the mouse as the window system delivers it.
struct DockDragTest : DockingTest {
  void SetUp() override {
    DockingTest::SetUp();
    Inspector->SetDragKind(dkDock);
    Inspector->OnStartDock = [this](TObject*, TDragDockObject*&) { Log.push_back("start"); };
    Inspector->OnEndDock = [this](TObject*, TObject* target, Integer, Integer) {
      auto* site = dynamic_cast<TComponent*>(target);
      Log.push_back("end " + (site ? site->Name() : AnsiString("floating")));
    };
  }
  // A point on the grabber above the inspector's client area.
  TPoint Grabber() const {
    const QPoint p = Inspector->WindowHandle()->mapToGlobal(QPoint(30, 5));
    return Point(p.x(), p.y());
  }
  TPoint Middle(TControl* control) const {
    return control->ClientToScreen(Point(control->Width() / 2, control->Height() / 2));
  }
  void Move(HWND window, const TPoint& to) {
    RealMouse(window, QEvent::MouseMove, to, Qt::LeftButton);
    Application->ProcessMessages();
  }
  // Presses the grabber, moves past the threshold and on to the point.
  void DragTo(const TPoint& to, bool release = true) {
    HWND window = Inspector->Handle();
    const TPoint from = Grabber();
    RealMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Application->ProcessMessages();
    Move(window, Point(from.X + 1, from.Y + 1));
    EXPECT_EQ(DockFrameWindow(), nullptr);  // not yet past the threshold
    Move(window, Point(from.X + 20, from.Y + 20));
    Move(window, to);
    if (release) {
      RealMouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
      Application->ProcessMessages();
    }
  }
};

TEST_F(DockDragTest, AFormDraggedByItsGrabberDocksFloatsAndDocksAgain) {
  ASSERT_TRUE(ManualDock(Inspector, LeftSite, alClient));
  Application->ProcessMessages();
  Log.clear();
  EXPECT_EQ(Inspector->ClientHeight(), Inspector->Height() - 15);  // the grabber's

  DragTo(Middle(RightSite), false);
  ASSERT_NE(DockFrameWindow(), nullptr);
  EXPECT_TRUE(DockFrameWindow()->Visible());
  EXPECT_EQ(DockFrameWindow()->BoundsRect(),
            Rect(RightSite->ClientOrigin().X, RightSite->ClientOrigin().Y,
                 RightSite->ClientOrigin().X + 150, RightSite->ClientOrigin().Y + 320));
  EXPECT_EQ(DragObject()->DragTarget(), RightSite);
  RealMouse(Inspector->Handle(), QEvent::MouseButtonRelease, Middle(RightSite), Qt::NoButton);
  Application->ProcessMessages();
  EXPECT_EQ(HostDockSite(Inspector), RightSite);
  EXPECT_EQ(Inspector->Align(), alClient);
  EXPECT_EQ(DockFrameWindow(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);

  // The grabber shows the caption in dark letters above the client area.
  const QImage image = RenderControl(Form);
  SavePng(image, RenderPath("docked-inspector.png"));
  const QPoint grabber = Inspector->WindowHandle()->mapTo(Form->WindowHandle(), QPoint(0, 0));
  EXPECT_GT(CountDarkPixels(image, QRect(grabber.x() + 4, grabber.y(), 100, 15)), 20);

  // Released away from every site it floats where the frame showed it,
  // held at the same point of its grabber.
  const QPoint grip = Inspector->WindowHandle()->mapFromGlobal(QPoint(Grabber().X, Grabber().Y));
  const TPoint away = Form->ClientToScreen(Point(600, 400));
  const Integer dockedWidth = Inspector->Width();
  DragTo(away);
  EXPECT_TRUE(Floating(Inspector));
  EXPECT_EQ(HostDockSite(Inspector), nullptr);
  EXPECT_EQ(Inspector->Left(), away.X - grip.x());
  EXPECT_EQ(Inspector->Top(), away.Y - grip.y());
  EXPECT_EQ(Inspector->Width(), dockedWidth);

  // The floating window's grabber takes it back.
  Application->ProcessMessages();
  DragTo(Middle(LeftSite));
  EXPECT_EQ(HostDockSite(Inspector), LeftSite);

  const std::vector<std::string> expected = {"start",
                                             "undock ktxObjectInspector from LeftDockSite",
                                             "drop ktxObjectInspector on RightDockSite",
                                             "end RightDockSite",
                                             "start",
                                             "undock ktxObjectInspector from RightDockSite",
                                             "end floating",
                                             "start",
                                             "drop ktxObjectInspector on LeftDockSite",
                                             "end LeftDockSite"};
  EXPECT_EQ(Log, expected);
}

// A site that refuses shows the floating frame and the control floats
// there; Esc leaves everything as it was; an empty site is found a few
// pixels beside it.
TEST_F(DockDragTest, RefusedCancelledAndCollapsedSites) {
  ASSERT_TRUE(ManualDock(Inspector, LeftSite, alClient));
  Application->ProcessMessages();
  std::vector<TDragState> states;
  DockManagerOf(RightSite)->OnDockOver = [&](TObject*, TDragDockObject*, Integer, Integer,
                                             TDragState state, bool& accept) {
    states.push_back(state);
    accept = false;
  };
  DragTo(Middle(RightSite), false);
  ASSERT_NE(DockFrameWindow(), nullptr);
  EXPECT_EQ(DockFrameWindow()->Width(), Inspector->Width());
  EXPECT_NE(DockFrameWindow()->BoundsRect(),
            Rect(RightSite->ClientOrigin().X, RightSite->ClientOrigin().Y,
                 RightSite->ClientOrigin().X + 150, RightSite->ClientOrigin().Y + 320));
  RealKey(Inspector->Handle(), Qt::Key_Escape, Qt::NoModifier);
  Application->ProcessMessages();
  EXPECT_EQ(DockFrameWindow(), nullptr);
  EXPECT_FALSE(Inspector->Dragging());
  // The user lets the button go over the site: the cancelled drag drops
  // nothing.
  RealMouse(Inspector->Handle(), QEvent::MouseButtonRelease, Middle(RightSite), Qt::NoButton);
  Application->ProcessMessages();
  EXPECT_EQ(HostDockSite(Inspector), LeftSite);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(states.front(), dsDragEnter);
  EXPECT_EQ(states.back(), dsDragLeave);

  DragTo(Middle(RightSite));
  EXPECT_TRUE(Floating(Inspector));

  // A collapsed site at the right edge of the window.
  DockManagerOf(RightSite)->OnDockOver = nullptr;
  RightSite->SetWidth(0);
  const TPoint edge = RightSite->ClientToScreen(Point(-5, 100));
  DragTo(edge);
  EXPECT_EQ(HostDockSite(Inspector), RightSite);
}

// A control that is no form docks by pressing on itself when its drag mode
// is automatic; a second client goes below the first.
TEST_F(DockDragTest, AnAutomaticPanelDocksBelowTheClientThere) {
  ASSERT_TRUE(ManualDock(Inspector, RightSite, alClient));
  TPanel* toolbar = Add<TPanel>(170, 10, 80, 27);
  toolbar->SetDragKind(dkDock);
  toolbar->SetDragMode(dmAutomatic);
  Application->ProcessMessages();
  HWND window = toolbar->Handle();
  const TPoint from = toolbar->ClientToScreen(Point(10, 10));
  RealMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
  Application->ProcessMessages();
  EXPECT_TRUE(toolbar->Dragging());
  Move(window, Point(from.X + 20, from.Y + 20));
  Move(window, Middle(RightSite));
  RealMouse(window, QEvent::MouseButtonRelease, Middle(RightSite), Qt::NoButton);
  Application->ProcessMessages();
  EXPECT_EQ(HostDockSite(toolbar), RightSite);
  EXPECT_EQ(toolbar->Align(), alBottom);
  EXPECT_EQ(DockManagerOf(RightSite)->DockClientCount(), 2);

  // Dragged away it floats in a tool window; dragged from there into a
  // site it docks and the tool window goes.
  auto drag = [&](const TPoint& to) {
    HWND handle = toolbar->Handle();
    const TPoint at = toolbar->ClientToScreen(Point(10, 10));
    RealMouse(handle, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Application->ProcessMessages();
    Move(handle, Point(at.X + 20, at.Y + 20));
    Move(handle, to);
    RealMouse(handle, QEvent::MouseButtonRelease, to, Qt::NoButton);
    Application->ProcessMessages();
  };
  const Integer width = toolbar->Width(), height = toolbar->Height();
  drag(Form->ClientToScreen(Point(600, 100)));
  EXPECT_TRUE(Floating(toolbar));
  EXPECT_EQ(toolbar->Width(), width);  // inside its window's frame
  EXPECT_EQ(toolbar->Height(), height);
  const Integer owned = Form->ComponentCount();
  drag(Middle(LeftSite));
  Application->ProcessMessages();
  EXPECT_EQ(HostDockSite(toolbar), LeftSite);
  EXPECT_EQ(toolbar->Align(), alClient);
  EXPECT_EQ(Form->ComponentCount(), owned - 1);
}

}  // namespace
