// The window a report dialog page shows while the report runs.
#pragma once

#include "platform/ui/Forms.h"

class TktxDialogForm : public TForm {
  RUNTIME_CLASS(TktxDialogForm, TForm)
 public:
  // The window itself has no owner: the dialog page frees it. An owner
  // whose Tag is 318 (a page made while the report runs thread-safe) makes
  // a bare window without the usual caption, size, font and close guard.
  explicit TktxDialogForm(TComponent* owner);

  bool ThreadSafe() const { return FThreadSafe; }

  // The window refuses to close; the dialog page puts its own handler in
  // place when it shows the window.
  void FormCloseQuery(TObject* sender, bool& canClose);

  // Fires after the user has moved or resized the window.
  TNotifyEvent OnModify;

 protected:
  void Dispatch(TMessage& message) override;
  void WindowResized(Integer width, Integer height) override;
  void WindowMoved(Integer x, Integer y) override;

 private:
  void ApplyDesign();
  // OnModify when the window's bounds differ from the given ones.
  void NotifyIfChanged(const TRect& before);

  bool FThreadSafe = false;
};
