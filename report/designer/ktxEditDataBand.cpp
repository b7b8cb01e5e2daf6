/*
 * Lets the user pick a data band's dataset from a sorted list and set its record count, then
 * writes both back to the band. The constructor builds the controls and hooks the events; showing
 * the form loads the band's current values, and hiding it stores them, but only after OK. Row 0 of
 * the list is reserved for "not assigned", and the drawing, click and store code all rely on that.
 */
#include "report/designer/ktxEditDataBand.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "platform/ui/ImgList.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

template <class C>
C* PlaceBandControl(TForm* form, Integer left, Integer top, Integer width, Integer height,
                    const AnsiString& caption = "") {
  return PlaceControl<C>(form, form, left, top, width, height, caption);
}

}  // namespace

TktxDataBandEditorForm::TktxDataBandEditorForm(TComponent* owner, TktxDataBand* band)
    : TForm(owner), FBand(band) {
  SetCaption(GetResourceString(3100));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(252);
  SetClientHeight(296);
  DatasetsLB = PlaceBandControl<TListBox>(this, 8, 8, 236, 216);
  DatasetsLB->SetStyle(lbOwnerDrawFixed);
  DatasetsLB->SetItemHeight(18);
  DatasetsLB->OnDrawItem = [this](TWinControl* control, Integer index, const TRect& rect,
                                  TOwnerDrawState state) {
    DatasetsLBDrawItem(control, index, rect, state);
  };
  DatasetsLB->OnClick = [this](TObject* sender) { DatasetsLBClick(sender); };
  // A double-click on a row acts as OK: the modal result closes the dialog and FormHide then
  // stores the row.
  DatasetsLB->OnDblClick = [this](TObject*) { SetModalResult(mrOk); };
  RecordsL = PlaceBandControl<TLabel>(this, 8, 236, 140, 13, GetResourceString(3101));
  RecordsE = PlaceBandControl<TEdit>(this, 160, 232, 84, 21);
  RecordsUD = PlaceBandControl<TUpDown>(this, 227, 232, 17, 21);
  // The same 0 to 32767 range is enforced in SetRecords, so a change to one must be made in the
  // other.
  RecordsUD->SetMin(0);
  RecordsUD->SetMax(32767);
  RecordsUD->SetThousands(false);
  RecordsUD->SetAssociate(RecordsE);
  OKB = PlaceBandControl<TButton>(this, 88, 264, 75, 25, GetResourceString(1));
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = PlaceBandControl<TButton>(this, 169, 264, 75, 25, GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OpenHelpOnF1(this);
}

Integer TktxDataBandEditorForm::Records() const {
  return RecordsUD->Position();
}

void TktxDataBandEditorForm::SetRecords(Integer value) {
  // Clamping comes before the narrowing cast: 40000 becomes 32767 and -5 becomes 0, where a bare
  // cast to a 16-bit value would turn 40000 negative.
  RecordsUD->SetPosition(SmallInt(std::clamp(value, Integer(0), Integer(32767))));
}

void TktxDataBandEditorForm::DatasetsLBDrawItem(TWinControl*, Integer index, const TRect& rect,
                                                TOwnerDrawState) {
  TCanvas* canvas = DatasetsLB->Canvas();
  canvas->FillRect(rect);
  if (index > 0)
    GetResources()->GetDesignerImages()->Draw(canvas, rect.Left + 2, rect.Top + 1, 53);
  canvas->TextOut(rect.Left + 22, rect.Top + 2, DatasetsLB->Items()->Strings(index));
}

void TktxDataBandEditorForm::FormShow(TObject*) {
  TStrings* items = DatasetsLB->Items();
  items->Clear();
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  // With an owner that is not a designer there is no report, and the list holds just the "not
  // assigned" row.
  TktxReport* report = designer ? designer->Report : nullptr;
  if (report) {
    TStringList list;
    report->GetDataSetList(&list, false);
    // Sorting must precede the insertion at 0 below, otherwise "not assigned" could end up among
    // the datasets.
    list.Sort();
    items->Assign(&list);
  }
  items->InsertObject(0, GetResources()->Get("dbNotAssigned"), nullptr);
  // Stays 0 when no listed dataset is the band's own, so "not assigned" is then selected.
  Integer index = 0;
  for (Integer i = 1; i < items->Count(); ++i)
    if (items->Objects(i) == FBand->DataSet())
      index = i;
  DatasetsLB->SetItemIndex(index);
  SetRecords(FBand->RowCount());
}

void TktxDataBandEditorForm::DatasetsLBClick(TObject*) {
  // Picking a dataset zeroes the record count; picking row 0 leaves the count as it was.
  if (DatasetsLB->ItemIndex() > 0)
    SetRecords(0);
}

void TktxDataBandEditorForm::FormHide(TObject*) {
  if (ModalResult() != mrOk)
    return;
  // Both row 0 and no selection (-1) clear the band's dataset. The cast relies on the objects of
  // the later rows being the datasets listed by GetDataSetList.
  const Integer index = DatasetsLB->ItemIndex();
  FBand->SetDataSet(index > 0 ? static_cast<TktxDataSet*>(DatasetsLB->Items()->Objects(index))
                              : nullptr);
  FBand->SetRowCount(Records());
}
