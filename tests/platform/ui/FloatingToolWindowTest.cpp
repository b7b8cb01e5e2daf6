// Tool bars floating in tool windows of their own on a desktop with a window
// manager: the window's title, its place among the other windows, typing
// into a box on the bar, and docking it again by dragging.
#include <QApplication>

#include "ListsTestHelpers.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Docking.h"
#include "platform/ui/ExtCtrls.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XWindows.h"

namespace {

// A designer-like window with a dock site at its top holding a tool bar
// with a zoom box.
struct FloatingToolWindowTest : ListFormFixture {
  TPanel* Site = nullptr;
  TToolBar* Bar = nullptr;
  TComboBox* Zoom = nullptr;
  TButton* Close = nullptr;

  void SetUp() override {
    ListFormFixture::SetUp();
    if (!XInputActive())
      GTEST_SKIP() << "needs the X server with its window manager";
    Form->SetCaption("Конструктор отчётов"_a);
    Form->SetClientSize(640, 400);
    Form->SetBounds(40, 40, 660, 440);
    Site = Add<TPanel>(0, 0, 640, 30);
    Site->SetAlign(alTop);
    Site->SetName("DockTop");
    EnableDocking(Site);
    Bar = new TToolBar(Form);
    Bar->SetName("StandardTB");
    Bar->SetCaption("Стандартная"_a);
    Bar->SetParent(Site);
    Bar->SetBounds(0, 0, 300, 27);
    Bar->SetDragKind(dkDock);
    Bar->SetDragMode(dmAutomatic);
    Zoom = new TComboBox(Form);
    Zoom->SetParent(Bar);
    Zoom->SetWidth(80);
    for (const AnsiString& zoom : {"50%"_a, "100%"_a, "200%"_a})
      Zoom->Items()->Add(zoom);
    Close = Add<TButton>(540, 360, 90, 25);
    Close->SetCaption("Закрыть"_a);
    Close->SetModalResult(mrCancel);
    ASSERT_TRUE(ManualDock(Bar, Site, alClient));
  }

  // The designer shown modally, as the program shows it, while the steps
  // run; closed by its button afterwards.
  void InModalDesigner(std::function<void()> steps) {
    PostInput([this, steps] {
      ASSERT_TRUE(XInputWindowShown(SystemWindowOf(Form->Handle())));
      steps();
      ClickAt(Close->Handle(), 10, 10);
    });
    EXPECT_EQ(Form->ShowModal(), mrCancel);
  }

  // The bar floating in its tool window beside the designer, on screen.
  QWindow* FloatBar() {
    const TPoint at = Form->ClientToScreen(Point(700, 120));
    EXPECT_TRUE(ManualFloat(Bar, Rect(at.X, at.Y, at.X + 300, at.Y + 27)));
    EXPECT_TRUE(Floating(Bar));
    QWindow* window = SystemWindowOf(Bar->Handle());
    EXPECT_TRUE(XInputWindowShown(window));
    return window;
  }
};

TEST_F(FloatingToolWindowTest, TheWindowIsTitledWithTheBarsCaption) {
  Form->Show();
  QWindow* window = FloatBar();
  EXPECT_TRUE(WaitUntil("the title Стандартная", [&] {
    return XWindowTitle(window) == QString("Стандартная");
  })) << XWindowTitle(window).toStdString();
  Bar->SetCaption("Выравнивание"_a);
  EXPECT_TRUE(WaitUntil("the title Выравнивание", [&] {
    return XWindowTitle(window) == QString("Выравнивание");
  })) << XWindowTitle(window).toStdString();
}

// Above its designer, also after a click on the designer, but below a
// message box shown later.
TEST_F(FloatingToolWindowTest, TheWindowStaysAboveItsOwnerButBelowALaterMessageBox) {
  Form->Show();
  QWindow* bar = FloatBar();
  QWindow* designer = SystemWindowOf(Form->Handle());
  ClickAt(Form->Handle(), 300, 200);
  EXPECT_TRUE(
      WaitUntil("the bar above the designer", [&] { return XStackedAbove(bar, designer); }));

  bool boxAbove = false;
  PostInput([&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QWindow* boxWindow = SystemWindowOf(box);
    EXPECT_TRUE(XInputWindowShown(boxWindow));
    boxAbove =
        WaitUntil("the message box above the bar", [&] { return XStackedAbove(boxWindow, bar); });
    SystemKeyEvent(box, QTest::Click, Qt::Key_Escape, Qt::NoModifier, QString("\x1b"));
  });
  MessageDlg("Сохранить изменения в отчёте?"_a, mtConfirmation, {mbYes, mbNo, mbCancel}, 0);
  EXPECT_TRUE(boxAbove);
}

// The zoom box on the floating bar takes a click and typed text, and its
// list opens under the pointer's click on its button.
TEST_F(FloatingToolWindowTest, TheZoomBoxOnTheFloatingBarTakesTypingAndOpensItsList) {
  InModalDesigner([this] {
    FloatBar();
    ClickAt(Zoom->Handle(), 10, Zoom->Height() / 2);
    EXPECT_TRUE(Zoom->Focused());
    Zoom->SelectAll();
    TypeOnKeys("150,5");
    EXPECT_EQ(Zoom->Text(), "150,5"_a);

    ClickAt(Zoom->Handle(), Zoom->Width() - 6, Zoom->Height() / 2);
    EXPECT_TRUE(WaitUntil("the zoom list open", [&] { return Zoom->DroppedDown(); }));
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(Zoom->DroppedDown());
  });
}

// Dragged off its site and back, pressed on the bar beside its box and
// moved in steps, the bar floats and docks again, its tool window gone.
TEST_F(FloatingToolWindowTest, TheBarDraggedOffAndBackOverItsSiteDocksThere) {
  InModalDesigner([this] {
    const auto drag = [this](const QPoint& global) {
      QWidget* bar = Bar->Handle();
      const QPoint from(Bar->Width() - 20, Bar->Height() / 2);
      SystemDrag(bar, from, bar->mapFromGlobal(global), [] { Application->ProcessMessages(); });
    };
    drag(Form->Handle()->mapToGlobal(QPoint(400, 250)));
    EXPECT_TRUE(Floating(Bar));
    EXPECT_TRUE(XInputWindowShown(SystemWindowOf(Bar->Handle())));
    ClickAt(Zoom->Handle(), 10, Zoom->Height() / 2);
    EXPECT_TRUE(Zoom->Focused());

    drag(Site->Handle()->mapToGlobal(QPoint(200, 15)));
    EXPECT_TRUE(WaitUntil("the bar docked", [&] { return HostDockSite(Bar) == Site; }));
    EXPECT_FALSE(Floating(Bar));
    EXPECT_EQ(DockFrameWindow(), nullptr);
  });
}

}  // namespace
