// The dialog the report's inheritance load shows when the report and its
// base report hold objects of the same name: delete or rename the
// duplicates.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxInheritErrorForm : public TForm {
  RUNTIME_CLASS(TktxInheritErrorForm, TForm)
 public:
  explicit TktxInheritErrorForm(TComponent* owner);

  TImage* Image1;
  TLabel* MessageL;
  TRadioButton* DeleteRB;
  TRadioButton* RenameRB;
  TButton* OkB;
  TButton* CancelB;
};
