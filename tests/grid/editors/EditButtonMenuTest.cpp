// An editor's button that drops a menu down, clicked as the user clicks it:
// the click that opened the menu must not reach the button again, the next
// click on the button closes the menu instead of opening it once more, and
// a click on an item runs it.
#include <gtest/gtest.h>

#include <QTest>

#include <deque>
#include <functional>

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
  // The steps the user takes while the menu is open, one for each time it
  // opens: each runs inside the menu's own loop, whenever the window system
  // delivers the press that opened it.
  std::deque<std::function<void()>> WhileOpen;

  void SetUp() override {
    ListFormFixture::SetUp();
    Edit = Add<TDBEditXo>(10, 10, 200, 22);
    Menu = new TPopupMenu(Form);
    Menu->OnPopup = [this](TObject*) {
      ++Popups;
      if (WhileOpen.empty())
        return;
      PostInput(std::move(WhileOpen.front()));
      WhileOpen.pop_front();
    };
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
    EXPECT_TRUE(SystemWindowActive(Form->Handle()));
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

TEST_F(EditButtonMenuTest, TheSecondClickOnTheButtonClosesTheMenu) {
  bool openedByTheFirst = false;
  bool openedAgain = false;
  WhileOpen.push_back([&] {
    ReleaseButton();
    openedByTheFirst = MenuTracking();
    // The second click: a menu it opened again would be closed by Esc.
    WhileOpen.push_front([&] {
      openedAgain = true;
      PressKey(VK_ESCAPE);
    });
    PressButton();
    ReleaseButton();
    if (!openedAgain)
      WhileOpen.pop_front();
  });
  PressButton();
  Application->ProcessMessages();
  EXPECT_TRUE(openedByTheFirst) << "the click did not open the menu";
  EXPECT_FALSE(openedAgain) << "the click that closed the menu opened it again";
  EXPECT_FALSE(MenuTracking());
  EXPECT_EQ(Popups, 1);
  EXPECT_EQ(Chosen, "");

  // A third click opens it again, and a click on its second item runs it.
  WhileOpen.push_back([&] {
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
