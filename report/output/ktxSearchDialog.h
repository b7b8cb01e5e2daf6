// The find-text dialog of the preview (with a hidden replace row for the
// designer). The text last confirmed with OK is kept for the next search.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxSearchDialog : public TForm {
  RUNTIME_CLASS(TktxSearchDialog, TForm)
 public:
  explicit TktxSearchDialog(TComponent* owner);

  TPanel* ReplacePanel;
  TLabel* ReplaceL;
  TEdit* ReplaceE;
  TPanel* Panel2;
  TLabel* TextL;
  TEdit* TextE;
  TPanel* Panel3;
  TButton* OkB;
  TButton* CancelB;
  TGroupBox* SearchL;
  TCheckBox* CaseCB;
  TCheckBox* TopCB;

 private:
  void FormShow(TObject* sender);
  void FormActivate(TObject* sender);
  void FormHide(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
};

// The text last confirmed in the dialog.
AnsiString& LastSearchText();
