// A data-aware editor focused on a shown form, with a second editor below it
// for the focus to leave to.
#pragma once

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
    PostInput([this, steps, cancel] {
      Edit->SetFocus();
      Application->ProcessMessages();
      steps();
      RealClickAt(cancel->Handle(), 5, 5);
      Application->ProcessMessages();
      if (Form->ModalResult() == mrNone)
        Form->SetModalResult(mrAbort);
    });
    return Form->ShowModal();
  }
};
