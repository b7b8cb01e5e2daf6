// The hidden form that holds the window controls of dialog objects until
// they are placed on a dialog page, so that they always have a parent
// window.
#pragma once

#include "platform/ui/Forms.h"

// Messages the host form answers: create (WM_USER + 1) or destroy
// (WM_USER + 2) the window of the control passed in WParam.
constexpr Cardinal CM_CREATEHOSTEDWINDOW = 1025;
constexpr Cardinal CM_DESTROYHOSTEDWINDOW = 1026;

class TParentForm : public TForm {
  RUNTIME_CLASS(TParentForm, TForm)
 public:
  using TForm::TForm;

 protected:
  void WndProc(TMessage& message) override;
};

// The process-wide host form, made with its window on first use.
TParentForm* GetHiddenHostForm();
// Takes every control off the host form, one by one.
void ReleaseHostedControls();
