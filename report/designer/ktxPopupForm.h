// The borderless window the designer's drop-downs live in (the colour and
// line pickers, the code completion list, the field list and the object
// inspector's lists). It frees itself once it closes and records when the
// last one lost activation, so that the click that closed a drop-down does
// not open it again. It never takes the focus; while it shows, the keys a
// popup answers come to it all the same: Esc closes it, and the keys that
// move in a list and Enter go to its list when it has one. A mouse press
// in any other window of the program closes it as a lost activation would,
// and goes on to that window.
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"

class TktxPopupForm : public TForm {
  RUNTIME_CLASS(TktxPopupForm, TForm)
 public:
  explicit TktxPopupForm(TComponent* owner);

  // Records the time and closes the form.
  void FormDeactivate(TObject* sender);
  // Without a modal result the form frees itself.
  void FormClose(TObject* sender, TCloseAction& action);

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;

 private:
  // Closes on a press elsewhere; takes the popup's keys pressed in the form
  // it opened over.
  void WatchInput(TMsg& message, bool& handled);
  void TakeKey(TMsg& message, bool& handled);
  TCustomListBox* List() const;

  TCustomForm* FHost = nullptr;
  bool FFreeing = false;
};

// The tick count (milliseconds) at which any popup form last lost
// activation.
Cardinal ktxPopupLastCloseTick();
