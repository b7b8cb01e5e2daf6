// The system-text editor: the one-line text of a system text object is a
// system variable, an aggregate function call built from combo boxes, or
// free text. In aggregate-only mode it builds the call the memo editor
// inserts.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "report/designer/ktxUnicodeCtrls.h"

class TktxReport;

// The parts of an aggregate call.
struct TktxAggregateCall {
  AnsiString Function;
  AnsiString Expression;
  AnsiString DataSet;
  AnsiString DataField;
  AnsiString DataBand;
  bool CountInvisible = false;
  bool RunningTotal = false;
};

// "SUM(<Sales."Amount">,MasterData1,2)", "COUNT(MasterData1,1)"; without
// brackets.
AnsiString ktxAggregateCallText(const TktxAggregateCall& call);

class TktxSysMemoEditorForm : public TForm {
  RUNTIME_CLASS(TktxSysMemoEditorForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxSysMemoEditorForm(TComponent* owner);

  void FormShow(TObject* sender);
  void FormHide(TObject* sender);
  void DataBandCBChange(TObject* sender);
  void DataSetCBChange(TObject* sender);
  void DataFieldCBChange(TObject* sender);
  void FunctionCBChange(TObject* sender);
  void ExpressionEButtonClick(TObject* sender);
  // The aggregate call of the controls.
  AnsiString AggregateText() const;

  // In and out: the object's text, every character kept.
  WideString Text;
  bool AggregateOnly = false;

  TRadioButton* SysVariableRB = nullptr;
  TComboBox* SysVariableCB = nullptr;
  TRadioButton* AggregateRB = nullptr;
  TGroupBox* AggregateGB = nullptr;
  TComboBox* DataBandCB = nullptr;
  TComboBox* DataSetCB = nullptr;
  TComboBox* DataFieldCB = nullptr;
  TComboBox* FunctionCB = nullptr;
  TEdit* ExpressionE = nullptr;
  TSpeedButton* ExpressionB = nullptr;
  TCheckBox* CountInvisibleCB = nullptr;
  TCheckBox* RunningTotalCB = nullptr;
  TLabel* SampleL = nullptr;
  TRadioButton* TextRB = nullptr;
  TUnicodeEdit* TextE = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

 private:
  void CreateControls();
  void UpdateSample();

  TktxReport* FReport = nullptr;
};
