#include "report/designer/ktxEditGroup.h"

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

template <class C>
C* Place(TForm* form, Integer left, Integer top, Integer width, const AnsiString& caption = "") {
  return PlaceControl<C>(form, form, left, top, width, 21, caption);
}

}  // namespace

TktxGroupEditorForm::TktxGroupEditorForm(TComponent* owner, TktxGroupHeader* group)
    : TForm(owner), FGroup(group), FReport(dynamic_cast<TktxReport*>(group->OwnerReport())) {
  SetCaption("Группа"_a);
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 330, 300);
  DataFieldRB = Place<TRadioButton>(this, 8, 8, 200, "Поле БД"_a);
  DataSetCB = Place<TComboBox>(this, 24, 32, 140);
  DataFieldCB = Place<TComboBox>(this, 170, 32, 140);
  ExpressionRB = Place<TRadioButton>(this, 8, 60, 200, "Выражение"_a);
  ExpressionE = Place<TEdit>(this, 24, 84, 262);
  ExpressionB = Place<TButton>(this, 288, 84, 22, "...");
  KeepGroupTogetherCB = Place<TCheckBox>(this, 8, 120, 300, "Выводить группу на одной странице"_a);
  StartNewPageCB = Place<TCheckBox>(this, 8, 144, 300, "Формировать новую страницу"_a);
  OutlineCB = Place<TCheckBox>(this, 8, 168, 300, "Показывать в дереве отчета"_a);
  DrillCB = Place<TCheckBox>(this, 8, 192, 300, GetResources()->Get("bvDrillDown"));
  ResetCB = Place<TCheckBox>(this, 8, 216, 300, GetResources()->Get("bvResetPageNo"));
  OKB = Place<TButton>(this, 150, 250, 75, "ОК"_a);
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = Place<TButton>(this, 235, 250, 75, "Отмена"_a);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);

  DataSetCB->OnChange = [this](TObject* sender) { DataSetCBChange(sender); };
  DataSetCB->OnSelect = DataSetCB->OnChange;
  DataFieldRB->OnClick = [this](TObject* sender) { DataFieldRBClick(sender); };
  ExpressionRB->OnClick = DataFieldRB->OnClick;
  ExpressionB->OnClick = [this](TObject* sender) { ExpressionEButtonClick(sender); };
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
}

void TktxGroupEditorForm::FormShow(TObject*) {
  if (FReport)
    FReport->GetDataSetList(DataSetCB->Items(), false);
  TktxDataSet* dataSet = nullptr;
  AnsiString field;
  if (FReport)
    FReport->GetDataSetAndField(FGroup->Condition, dataSet, field);
  if (Trim(FGroup->Condition).empty()) {
    DataFieldRB->SetChecked(true);
    if (DataSetCB->Items()->Count() > 0) {
      DataSetCB->SetItemIndex(0);
      DataSetCBChange(this);
    }
    SetActiveControl(DataFieldCB);
  } else if (dataSet && !field.empty()) {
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
  DataFieldRBClick(this);
  KeepGroupTogetherCB->SetChecked(FGroup->KeepTogether);
  StartNewPageCB->SetChecked(FGroup->StartNewPage);
  OutlineCB->SetChecked(!Trim(FGroup->OutlineText).empty());
  DrillCB->SetChecked(FGroup->DrillDown);
  ResetCB->SetChecked(FGroup->ResetPageNumbers);
}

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
  if (DataFieldRB->Checked())
    FGroup->Condition = DataSetCB->Caption() + ".\"" + DataFieldCB->Caption() + "\"";
  else
    FGroup->Condition = ExpressionE->Text();
  FGroup->KeepTogether = KeepGroupTogetherCB->Checked();
  FGroup->StartNewPage = StartNewPageCB->Checked();
  FGroup->DrillDown = DrillCB->Checked();
  FGroup->ResetPageNumbers = ResetCB->Checked();
  FGroup->OutlineText = OutlineCB->Checked() ? FGroup->Condition : AnsiString();
}
