#include "report/designer/ktxPopupForm.h"

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"

namespace {
Cardinal gLastCloseTick = 0;
}

Cardinal ktxPopupLastCloseTick() {
  return gLastCloseTick;
}

TktxPopupForm::TktxPopupForm(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(658);
  SetClientHeight(28);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption("");
  OnDeactivate = [this](TObject* sender) { FormDeactivate(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TktxPopupForm::FormDeactivate(TObject*) {
  gLastCloseTick = GetTickCount();
  Close();
}

void TktxPopupForm::FormClose(TObject*, TCloseAction& action) {
  if (ModalResult() == mrNone)
    action = caFree;
}

void TktxPopupForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // A popup of the window layer: shown without taking activation from the
  // designer, closed through WM_CANCELMODE.
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

void TktxPopupForm::Dispatch(TMessage& message) {
  TForm::Dispatch(message);
  // A popup never becomes active, so it never loses activation: the window
  // layer cancels it instead when the user works elsewhere.
  if (message.Msg == WM_CANCELMODE && Visible() && OnDeactivate)
    OnDeactivate(this);
}
