// The about box of the report engine.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxAboutForm : public TForm {
  RUNTIME_CLASS(TktxAboutForm, TForm)
 public:
  explicit TktxAboutForm(TComponent* owner);

  TLabel *Label1, *Label2, *Label3;
  TButton* OKB;

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
};
