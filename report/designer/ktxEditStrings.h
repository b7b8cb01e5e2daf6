// The string list dialog: a plain multi-line editor; the caller fills the
// memo and takes its lines after OK.
#pragma once

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"

class TktxStringsEditorForm : public TForm {
  RUNTIME_CLASS(TktxStringsEditorForm, TForm)
 public:
  explicit TktxStringsEditorForm(TComponent* owner);

  void MemoKeyDown(TObject* sender, Word& key, TShiftState shift);

  TToolBar* ToolBar;
  TToolButton *CancelB, *OkB;
  TMemo* Memo;
};
