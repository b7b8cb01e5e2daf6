// An editor's button that drops a menu down, clicked as the user clicks it:
// the click that opened the menu must not reach the button again, the next
// click on the button closes the menu instead of opening it once more, and
// a click on an item runs it.
#include <gtest/gtest.h>

#include <QTest>

#include "grid/editors/DBCtrlsXo.h"
#include "platform/ui/Menus.h"
#include "tests/platform/ui/ListsTestHelpers.h"
#include "tests/platform/ui/WindowSystemInput.h"

namespace {

struct EditButtonMenuTest : ListFormFixture {
  TDBEditXo* Edit = nullptr;
  TPopupMenu* Menu = nullptr;
  Integer Popups = 0;
  std::string Chosen;

  void SetUp() override {
    ListFormFixture::SetUp();
    Edit = Add<TDBEditXo>(10, 10, 200, 22);
    Menu = new TPopupMenu(Form);
    Menu->OnPopup = [this](TObject*) { ++Popups; };
    for (const char* caption : {"Первый", "Второй"}) {
      auto* item = new TMenuItem(Menu);
      item->SetCaption(Utf8ToAnsi(caption));
      item->OnClick = [this, caption](TObject*) { Chosen += caption; };
      Menu->Items()->Add(item);
    }
    TEditButtonXo* button = Edit->EditButtons()->Add();
    button->SetStyle(ebsEllipsisXo);
    button->SetDropdownMenu(Menu);
    Form->Show();
    Edit->SetFocus();
    Application->ProcessMessages();
  }

  // The middle of the editor's menu button as a point of the form's
  // window, where the pointer gives its presses.
  QPoint OnButton() const {
    TEditButtonControlXo* button = Edit->ButtonControl(1);
    const TPoint screen = button->ClientToScreen(Point(button->Width() / 2, button->Height() / 2));
    return Form->Handle()->mapFromGlobal(QPoint(screen.X, screen.Y));
  }
  // A press on the button; the menu it opens runs its loop inside it.
  void PressButton() {
    SystemMouse(Form->Handle(), QEvent::MouseMove, OnButton());
    SystemMouse(Form->Handle(), QEvent::MouseButtonPress, OnButton());
  }
  // The release of that press, which the user gives while the menu is up.
  void ReleaseButton() {
    SystemMouse(Form->Handle(), QEvent::MouseButtonRelease, OnButton());
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
    Application->ProcessMessages();
  }
};

}  // namespace

// The menu runs its own loop while it is open: the steps taken while it
// is open (first of them the release of the press that opened it) are
// queued before that press.
TEST_F(EditButtonMenuTest, TheSecondClickOnTheButtonClosesTheMenu) {
  bool openedByTheFirst = false;
  bool openedAgain = false;
  PostInput([&] {
    ReleaseButton();
    openedByTheFirst = MenuTracking();
    // Runs in a menu the second click would open again, or after it.
    PostInput([&] {
      ReleaseButton();
      if (!MenuTracking())
        return;
      openedAgain = true;
      SystemKeyEvent(OpenMenuWindow(0)->Handle(), QTest::Click, Qt::Key_Escape, Qt::NoModifier,
                     "\x1b");
    });
    PressButton();
  });
  PressButton();
  Application->ProcessMessages();
  EXPECT_TRUE(openedByTheFirst) << "the click did not open the menu";
  EXPECT_FALSE(openedAgain) << "the click that closed the menu opened it again";
  EXPECT_FALSE(MenuTracking());
  EXPECT_EQ(Popups, 1);
  EXPECT_EQ(Chosen, "");

  // A third click opens it again, and a click on its second item runs it.
  PostInput([&] {
    ReleaseButton();
    ASSERT_GT(OpenMenuWindowCount(), 0);
    TWinControl* window = OpenMenuWindow(0);
    SystemClick(window->Handle(), QPoint(10, window->Height() * 3 / 4));
  });
  PressButton();
  Application->ProcessMessages();
  EXPECT_FALSE(MenuTracking());
  EXPECT_EQ(Popups, 2);
  EXPECT_EQ(Chosen, "Второй");
  EXPECT_TRUE(Edit->Focused());
}
