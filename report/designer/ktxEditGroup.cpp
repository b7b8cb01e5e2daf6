/*
 * Edits a group header directly, without a working copy: FormShow loads its values into the
 * controls and FormHide writes them back only when the dialog closes with OK. The stored condition
 * is a single text, so FormShow has to find out whether it names a dataset field or is a free
 * expression, and FormHide builds the text again from the side that is selected. The radio buttons
 * decide which side is enabled, and the dataset box decides which fields are listed.
 */
#include "report/designer/ktxEditGroup.h"

#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

template <class C>
C* Place(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
         const AnsiString& caption = "") {
  return PlaceControl<C>(parent->Owner(), parent, left, top, width, height, caption);
}

}  // namespace

// The group must not be null and must outlive the dialog, which keeps only a pointer to it.
// FReport is null when the owner is no TktxReport; the dataset and field lists then stay empty.
TktxGroupEditorForm::TktxGroupEditorForm(TComponent* owner, TktxGroupHeader* group)
    : TForm(owner), FGroup(group), FReport(dynamic_cast<TktxReport*>(group->OwnerReport())) {
  SetCaption(GetResourceString(3200));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(324);
  SetClientHeight(308);
  BreakOnL = Place<TGroupBox>(this, 8, 4, 308, 118, GetResourceString(3201));
  DataFieldRB = Place<TRadioButton>(BreakOnL, 10, 18, 200, 17, GetResourceString(3203));
  DataSetCB = Place<TComboBox>(BreakOnL, 26, 40, 132, 21);
  DataFieldCB = Place<TComboBox>(BreakOnL, 164, 40, 134, 21);
  ExpressionRB = Place<TRadioButton>(BreakOnL, 10, 68, 200, 17, GetResourceString(3204));
  ExpressionE = Place<TEdit>(BreakOnL, 26, 90, 248, 21);
  ExpressionB = Place<TButton>(BreakOnL, 276, 90, 22, 21, "...");
  OptionsL = Place<TGroupBox>(this, 8, 128, 308, 140, GetResourceString(3202));
  // Each entry pairs the address of a member with its caption, so one loop can create the boxes
  // and fill the members. The tops are 20, 43, 66, 89 and 112 inside a box 140 high.
  const struct {
    TCheckBox** Box;
    AnsiString Caption;
  } options[] = {{&KeepGroupTogetherCB, GetResourceString(3205)},
                 {&StartNewPageCB, GetResourceString(3206)},
                 {&OutlineCB, GetResourceString(3207)},
                 {&DrillCB, GetResources()->Get("bvDrillDown")},
                 {&ResetCB, GetResources()->Get("bvResetPageNo")}};
  Integer top = 20;
  for (const auto& option : options) {
    *option.Box = Place<TCheckBox>(OptionsL, 10, top, 288, 17, option.Caption);
    top += 23;
  }
  OKB = Place<TButton>(this, 160, 276, 75, 25, GetResourceString(1));
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = Place<TButton>(this, 241, 276, 75, 25, GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);

  DataSetCB->OnChange = [this](TObject* sender) { DataSetCBChange(sender); };
  // Typing a name and picking one both refill the field list.
  DataSetCB->OnSelect = DataSetCB->OnChange;
  DataFieldRB->OnClick = [this](TObject* sender) { DataFieldRBClick(sender); };
  ExpressionRB->OnClick = DataFieldRB->OnClick;
  ExpressionB->OnClick = [this](TObject* sender) { ExpressionEButtonClick(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OpenHelpOnF1(this);
}

void TktxGroupEditorForm::FormShow(TObject*) {
  if (FReport)
    FReport->GetDataSetList(DataSetCB->Items(), false);
  TktxDataSet* dataSet = nullptr;
  AnsiString field;
  if (FReport)
    FReport->GetDataSetAndField(FGroup->Condition, dataSet, field);
  // A blank condition starts on the field side with the first dataset, if there is one, and its
  // fields already listed.
  if (Trim(FGroup->Condition).empty()) {
    DataFieldRB->SetChecked(true);
    if (DataSetCB->Items()->Count() > 0) {
      DataSetCB->SetItemIndex(0);
      DataSetCBChange(this);
    }
    SetActiveControl(DataFieldCB);
  } else if (dataSet && !field.empty()) {
    // FReport needs no test here: dataSet can only be set by the call above, which is made when
    // FReport exists. Without a report a filled condition is shown as an expression.
    DataFieldRB->SetChecked(true);
    DataSetCB->SetCaption(FReport->GetAlias(dataSet));
    DataSetCBChange(this);
    DataFieldCB->SetCaption(field);
    SetActiveControl(DataFieldCB);
  } else {
    ExpressionRB->SetChecked(true);
    ExpressionE->SetText(FGroup->Condition);
    SetActiveControl(ExpressionE);
  }
  // Called directly so that the enabled controls match the chosen side whatever the radio buttons
  // did before.
  DataFieldRBClick(this);
  KeepGroupTogetherCB->SetChecked(FGroup->KeepTogether);
  StartNewPageCB->SetChecked(FGroup->StartNewPage);
  OutlineCB->SetChecked(!Trim(FGroup->OutlineText).empty());
  DrillCB->SetChecked(FGroup->DrillDown);
  ResetCB->SetChecked(FGroup->ResetPageNumbers);
}

// The list is emptied first, so a name that matches no dataset leaves no fields of the previous
// one behind.
void TktxGroupEditorForm::DataSetCBChange(TObject*) {
  DataFieldCB->Items()->Clear();
  if (!FReport)
    return;
  if (TktxDataSet* dataSet = FReport->GetDataset(DataSetCB->Caption()))
    dataSet->GetFieldList(DataFieldCB->Items());
}

void TktxGroupEditorForm::DataFieldRBClick(TObject*) {
  const bool byField = DataFieldRB->Checked();
  DataSetCB->SetEnabled(byField);
  DataFieldCB->SetEnabled(byField);
  ExpressionE->SetEnabled(!byField);
  ExpressionB->SetEnabled(!byField);
}

// Needs a designer as the owner and otherwise does nothing. An empty answer keeps the expression
// already in the box.
void TktxGroupEditorForm::ExpressionEButtonClick(TObject*) {
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  if (!designer)
    return;
  const AnsiString result = designer->EditExpression(ExpressionE->Text());
  if (!result.empty())
    ExpressionE->SetText(result);
}

void TktxGroupEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk)
    return;
  // Dataset Customers and field Country give Customers."Country", the form that FormShow hands to
  // GetDataSetAndField when the dialog opens again.
  if (DataFieldRB->Checked())
    FGroup->Condition = DataSetCB->Caption() + ".\"" + DataFieldCB->Caption() + "\"";
  else
    FGroup->Condition = ExpressionE->Text();
  FGroup->KeepTogether = KeepGroupTogetherCB->Checked();
  FGroup->StartNewPage = StartNewPageCB->Checked();
  FGroup->DrillDown = DrillCB->Checked();
  FGroup->ResetPageNumbers = ResetCB->Checked();
  // Uses the condition just written, so it must stay below that assignment. An unchecked box
  // clears the outline text, which is how FormShow reads the option back.
  FGroup->OutlineText = OutlineCB->Checked() ? FGroup->Condition : AnsiString();
}
