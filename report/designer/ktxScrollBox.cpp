/*
 * Forwards keyboard input from the scroll box to its direct windowed children, after the box's own
 * handling. The key travels by reference, so each child sees what the box and the children before
 * it left in it.
 */
#include "report/designer/ktxScrollBox.h"

#include "platform/ui/Messages.h"

namespace {

// Gives the protected key handlers of a child to its scroll box.
class TKeyTarget : public TWinControl {
 public:
  // A member pointer named through this derived class gets past the protected access, and the call
  // still reaches the child's own override.
  static void SendKeyDown(TWinControl* c, Word& key, TShiftState shift) {
    (c->*&TKeyTarget::KeyDown)(key, shift);
  }
  static void SendKeyPress(TWinControl* c, char& key) { (c->*&TKeyTarget::KeyPress)(key); }
  static void SendKeyUp(TWinControl* c, Word& key, TShiftState shift) {
    (c->*&TKeyTarget::KeyUp)(key, shift);
  }
};

template <typename F>
void ForEachWindowedChild(TWinControl* box, F f) {
  for (Integer i = 0; i < box->ControlCount(); ++i)
    if (auto* child = dynamic_cast<TWinControl*>(box->Controls(i)))
      f(child);
}

}  // namespace

void TktxScrollBox::KeyDown(Word& key, TShiftState shift) {
  TScrollBox::KeyDown(key, shift);
  ForEachWindowedChild(this, [&](TWinControl* c) { TKeyTarget::SendKeyDown(c, key, shift); });
}

void TktxScrollBox::KeyPress(char& key) {
  TScrollBox::KeyPress(key);
  ForEachWindowedChild(this, [&](TWinControl* c) { TKeyTarget::SendKeyPress(c, key); });
}

void TktxScrollBox::KeyUp(Word& key, TShiftState shift) {
  TScrollBox::KeyUp(key, shift);
  ForEachWindowedChild(this, [&](TWinControl* c) { TKeyTarget::SendKeyUp(c, key, shift); });
}

void TktxScrollBox::Dispatch(TMessage& message) {
  // Without this answer, dialog-style navigation could take these keys to move the focus before
  // KeyDown sees them.
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = DLGC_WANTARROWS | DLGC_WANTTAB;
    return;
  }
  TScrollBox::Dispatch(message);
}
