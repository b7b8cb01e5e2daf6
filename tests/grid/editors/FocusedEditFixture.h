// A data-aware editor focused on a shown form, with a second editor below it
// for the focus to leave to.
#pragma once

#include <QTest>
#include <QWindow>

#include <functional>

#include "grid/editors/DBCtrlsXo.h"
#include "tests/platform/ui/ListsTestHelpers.h"

template <typename TEdit>
struct FocusedEditFixture : ListFormFixture {
  TEdit* Edit = nullptr;
  TDBEditXo* Other = nullptr;
  void SetUp() override {
    ListFormFixture::SetUp();
    Edit = Add<TEdit>(10, 10, 160, 22);
    Other = Add<TDBEditXo>(10, 60, 160, 22);
    Form->Show();
    Edit->SetFocus();
    Application->ProcessMessages();
  }

  // The window system's window of the form, and a screen point in its
  // coordinates: mouse input goes to it, as from a pointer device, and Qt
  // and the form decide which control gets it.
  QWindow* FormWindow() const { return SystemWindowOf(Form->Handle()); }
  QPoint OnForm(const TPoint& screen) const {
    return FormWindow()->mapFromGlobal(QPoint(screen.X, screen.Y));
  }
  // Where the user presses to drop the editor's list down: its text, and
  // the middle of its drop-down button (screen points).
  TPoint OnText() const { return Edit->ClientToScreen(Point(5, 5)); }
  TPoint OnButton() const {
    TEditButtonControlXo* button = Edit->ButtonControl(0);
    return button->ClientToScreen(Point(button->Width() / 2, button->Height() / 2));
  }

  // Shows the form modally, as the program shows its cards, with the editor
  // focused and the steps run from the modal loop; the user then closes it
  // with a click on its cancel button (Esc would first undo the editor's
  // change). A step that went wrong and left the form up ends it with
  // mrAbort.
  TModalResult ShowModalWith(std::function<void()> steps) {
    auto* cancel = Add<TTestButton>(10, 280, 75, 25);
    cancel->ModalResult = mrCancel;
    Form->Hide();
    Application->ProcessMessages();
    if (XInputActive())
      XInputWindowWithdrawn(FormWindow());
    PostInput([this, steps, cancel] {
      // The steps take screen points of the form before they act: the user
      // acts once the window manager has put the form where it stays.
      if (XInputActive())
        XInputWindowShown(FormWindow());
      Edit->SetFocus();
      Application->ProcessMessages();
      steps();
      SystemClick(Form->Handle(), OnForm(cancel->ClientToScreen(Point(5, 5))));
      Application->ProcessMessages();
      if (Form->ModalResult() == mrNone)
        Form->SetModalResult(mrAbort);
    });
    return Form->ShowModal();
  }
};
