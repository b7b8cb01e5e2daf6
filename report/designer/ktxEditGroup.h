// The group dialog: the break condition of a group header (a dataset field
// or an expression) and its options.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxGroupHeader;
class TktxReport;

class TktxGroupEditorForm : public TForm {
  RUNTIME_CLASS(TktxGroupEditorForm, TForm)
 public:
  // owner is the designer form.
  TktxGroupEditorForm(TComponent* owner, TktxGroupHeader* group);

  void DataSetCBChange(TObject* sender);
  void DataFieldRBClick(TObject* sender);
  void ExpressionEButtonClick(TObject* sender);

  TGroupBox *BreakOnL, *OptionsL;
  TRadioButton *DataFieldRB, *ExpressionRB;
  TComboBox *DataSetCB, *DataFieldCB;
  TEdit* ExpressionE;
  TButton* ExpressionB;
  TCheckBox *KeepGroupTogetherCB, *StartNewPageCB, *OutlineCB, *DrillCB, *ResetCB;
  TButton *OKB, *CancelB;

 private:
  void FormShow(TObject* sender);
  void FormHide(TObject* sender);

  TktxGroupHeader* FGroup;
  TktxReport* FReport;
};
