#include "report/designer/ktxEditDataBand.h"

#include <algorithm>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

TktxDataBandEditorForm::TktxDataBandEditorForm(TComponent* owner, TktxDataBand* band)
    : TForm(owner), FBand(band) {
  SetCaption("Источник данных"_a);
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 260, 330);
  DatasetsLB = new TListBox(this);
  DatasetsLB->SetParent(this);
  DatasetsLB->SetBounds(8, 8, 236, 220);
  DatasetsLB->OnClick = [this](TObject* sender) { DatasetsLBClick(sender); };
  DatasetsLB->OnDblClick = [this](TObject*) { SetModalResult(mrOk); };
  auto* label = new TLabel(this);
  label->SetParent(this);
  label->SetBounds(8, 240, 140, 16);
  label->SetCaption("Количество записей:"_a);
  RecordsE = new TEdit(this);
  RecordsE->SetParent(this);
  RecordsE->SetBounds(160, 236, 84, 21);
  OKB = new TButton(this);
  OKB->SetParent(this);
  OKB->SetBounds(88, 270, 75, 25);
  OKB->SetCaption("ОК"_a);
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(169, 270, 75, 25);
  CancelB->SetCaption("Отмена"_a);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
}

Integer TktxDataBandEditorForm::Records() const {
  return std::clamp(StrToIntDef(RecordsE->Text(), 0), Integer(0), Integer(32767));
}

void TktxDataBandEditorForm::SetRecords(Integer value) {
  RecordsE->SetText(IntToStr(value));
}

void TktxDataBandEditorForm::FormShow(TObject*) {
  TStrings* items = DatasetsLB->Items();
  items->Clear();
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  TktxReport* report = designer ? designer->Report : nullptr;
  if (report) {
    TStringList list;
    report->GetDataSetList(&list, false);
    list.Sort();
    items->Assign(&list);
  }
  items->InsertObject(0, GetResources()->Get("dbNotAssigned"), nullptr);
  Integer index = 0;
  for (Integer i = 1; i < items->Count(); ++i)
    if (items->Objects(i) == FBand->DataSet())
      index = i;
  DatasetsLB->SetItemIndex(index);
  SetRecords(FBand->RowCount());
}

void TktxDataBandEditorForm::DatasetsLBClick(TObject*) {
  if (DatasetsLB->ItemIndex() > 0)
    SetRecords(0);
}

void TktxDataBandEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk)
    return;
  const Integer index = DatasetsLB->ItemIndex();
  FBand->SetDataSet(index > 0 ? static_cast<TktxDataSet*>(DatasetsLB->Items()->Objects(index))
                              : nullptr);
  FBand->SetRowCount(Records());
}
