/*
 * Keeps one hidden form per process as a parent window for controls, and lets a message sent to it
 * create or destroy the window of the control in WParam.
 */
#include "report/engine/ktxHostForm.h"

#include <memory>

namespace {

std::unique_ptr<TParentForm>& HostForm() {
  static std::unique_ptr<TParentForm> form;
  return form;
}

}  // namespace

void TParentForm::WndProc(TMessage& message) {
  auto* control = reinterpret_cast<TWinControl*>(message.WParam);
  if (message.Msg == CM_CREATEHOSTEDWINDOW)
    control->HandleNeeded();
  else if (message.Msg == CM_DESTROYHOSTEDWINDOW)
    control->DestroyHandle();
  else
    TForm::WndProc(message);
}

TParentForm* GetHiddenHostForm() {
  std::unique_ptr<TParentForm>& form = HostForm();
  if (!form) {
    form = std::make_unique<TParentForm>(nullptr);
    form->HandleNeeded();
  }
  return form.get();
}

void ReleaseHostedControls() {
  TParentForm* form = HostForm().get();
  if (!form)
    return;
  // Taking a control off shortens the list, so the last one is removed until none is left.
  while (form->ControlCount() > 0)
    form->Controls(form->ControlCount() - 1)->SetParent(nullptr);
}
