// The prompt for a report's password; it answers the report options'
// password check.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxPasswordForm : public TForm {
  RUNTIME_CLASS(TktxPasswordForm, TForm)
 public:
  explicit TktxPasswordForm(TComponent* owner);

  TLabel* PasswordL;
  TEdit* PasswordE;
  TButton* OkB;
  TButton* CancelB;
  TImage* Image1;
};

// Shows the form; true with the typed password when confirmed.
bool AskReportPassword(AnsiString& password);
