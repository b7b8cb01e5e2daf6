// The scroll box that hosts the design surface: it hands every key it gets
// on to its windowed children and keeps arrow keys and Tab for itself.
#pragma once

#include "platform/ui/StdCtrls.h"

class TktxScrollBox : public TScrollBox {
  RUNTIME_CLASS(TktxScrollBox, TScrollBox)
 public:
  using TScrollBox::TScrollBox;

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void Dispatch(TMessage& message) override;
};
