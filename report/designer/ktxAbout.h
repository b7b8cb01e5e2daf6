// The about box of the report engine: its name, version and notice, and the
// links to its site and mail addresses.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxAboutForm : public TForm {
  RUNTIME_CLASS(TktxAboutForm, TForm)
 public:
  explicit TktxAboutForm(TComponent* owner);

  // A link label: tag 1 opens its text, tag 2 writes a mail to it.
  void LabelClick(TObject* sender);

  TBevel* Bevel1;
  TImage* Image1;
  TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;
  TButton* OKB;

 protected:
  void KeyDown(Word& key, TShiftState shift) override;

 private:
  TLabel* AddLabel(Integer left, Integer top, const AnsiString& caption);
  TLabel* AddLink(Integer top, const AnsiString& address, Integer tag);
};
