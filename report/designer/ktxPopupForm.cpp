#include "report/designer/ktxPopupForm.h"

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"

namespace {
Cardinal gLastCloseTick = 0;
}

Cardinal ktxPopupLastCloseTick() {
  return gLastCloseTick;
}

TktxPopupForm::TktxPopupForm(TComponent* owner) : TForm(owner), FHost(Screen->ActiveForm()) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(658);
  SetClientHeight(28);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption("");
  OnDeactivate = [this](TObject* sender) { FormDeactivate(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  auto* input = new TApplicationEvents(this);
  input->OnMessage = [this](TMsg& message, bool& handled) { WatchInput(message, handled); };
}

void TktxPopupForm::FormDeactivate(TObject*) {
  gLastCloseTick = GetTickCount();
  Close();
}

void TktxPopupForm::FormClose(TObject*, TCloseAction& action) {
  // Freed once only, however many ways its closing comes.
  if (FFreeing) {
    action = caNone;
    return;
  }
  if (ModalResult() == mrNone) {
    action = caFree;
    FFreeing = true;
  }
}

void TktxPopupForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // A popup of the window layer: shown without taking activation from the
  // designer, closed through WM_CANCELMODE.
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

void TktxPopupForm::Dispatch(TMessage& message) {
  // A click in a control that takes the focus would activate the popup and
  // so cancel it: its controls never take the focus.
  if (message.Msg == CM_SHOWINGCHANGED)
    for (Integer i = 0; i < ControlCount(); ++i)
      if (auto* control = dynamic_cast<TWinControl*>(Controls(i)))
        control->SetTabStop(false);
  TForm::Dispatch(message);
  // A popup never becomes active, so it never loses activation: the window
  // layer cancels it instead when the user works elsewhere.
  if (message.Msg == WM_CANCELMODE && Visible() && OnDeactivate)
    OnDeactivate(this);
}

TCustomListBox* TktxPopupForm::List() const {
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* list = dynamic_cast<TCustomListBox*>(Controls(i)))
      return list;
  return nullptr;
}

namespace {

bool IsMousePress(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TktxPopupForm::WatchInput(TMsg& message, bool& handled) {
  if (!Visible())
    return;
  if (IsMousePress(message.message)) {
    TWinControl* pressed = FindControl(message.hwnd);
    if (pressed != this && !ContainsControl(pressed) && OnDeactivate)
      OnDeactivate(this);
    return;
  }
  TakeKey(message, handled);
}

void TktxPopupForm::TakeKey(TMsg& message, bool& handled) {
  if (message.message != WM_KEYDOWN || !FHost || GetParentForm(FindControl(message.hwnd)) != FHost)
    return;
  const Word key = Word(message.wParam);
  if (key == VK_ESCAPE) {
    // Hidden at once, so that a second Esc already on its way goes on to
    // the form.
    Hide();
    Close();
    handled = true;
    return;
  }
  TCustomListBox* list = List();
  if (!list)
    return;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_RETURN:
      // As to the focused list: its own key handler runs first.
      list->Perform(WM_KEYDOWN, key, message.lParam);
      handled = true;
      break;
    default:
      break;
  }
}
