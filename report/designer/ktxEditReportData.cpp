/*
 * Offers a checklist of the datasets a report may use or, when the designer component is
 * stand-alone, of named connections from the registry. The constructor settles Standalone, and
 * showing, clicking and hiding branch on it. In the dataset case the rows carry the dataset
 * pointers as their objects from FormShow to FormHide, which rebuilds the report's dataset list
 * from the checked rows after OK.
 */
#include "report/designer/ktxEditReportData.h"

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"

namespace {

// The dialog's size, kept while the program runs once it was closed.
Integer gLastWidth = 0, gLastHeight = 0;

// The value names of the engine's named connections under one root.
void AddConnectionNames(HKEY root, TStrings* list) {
  // Appends to list instead of replacing it, so the two roots can be read one after the other. A
  // root without the key adds nothing.
  TRegistry registry;
  registry.SetRootKey(root);
  if (!registry.OpenKeyReadOnly(ktxRegistryPath + "\\Connections"))
    return;
  TStringList names;
  registry.GetValueNames(&names);
  list->AddStrings(&names);
}

}  // namespace

TktxReportDataForm::TktxReportDataForm(TComponent* owner, TktxReport* report)
    : TForm(owner), FReport(report) {
  TktxDesigner* comp = ktxDesignerComp();
  // Without a designer component the dialog falls back to the dataset list.
  Standalone = comp && comp->Standalone;
  SetCaption(Standalone ? "Соединения"_a : "Данные отчета"_a);
  SetBorderStyle(bsSizeable);
  SetBounds(0, 0, 300, 350);
  SetKeyPreview(true);
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F1)
      GetResources()->Help(this);
  };
  DatasetsLB = new TCheckListBox(this);
  DatasetsLB->SetParent(this);
  DatasetsLB->OnClickCheck = [this](TObject* sender) { DatasetsLBClickCheck(sender); };
  OKB = new TButton(this);
  OKB->SetParent(this);
  OKB->SetCaption("ОК"_a);
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetCaption("Отмена"_a);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
}

void TktxReportDataForm::FormShow(TObject*) {
  // Zero means that the dialog has not been closed yet, so the constructor's size stays.
  if (gLastWidth > 0)
    SetBounds(Left(), Top(), gLastWidth, gLastHeight);
  const Integer w = ClientWidth(), h = ClientHeight();
  // Laid out after the size is restored. For a client width of 300, OK takes 142 to 217 and Cancel
  // starts at 221, leaving 4 pixels between them and at the right edge.
  OKB->SetBounds(w - 75 - 75 - 8, h - 25 - 4, 75, 25);
  CancelB->SetBounds(w - 75 - 4, h - 25 - 4, 75, 25);
  DatasetsLB->SetBounds(4, 4, w - 8, h - 25 - 12);

  TStrings* items = DatasetsLB->Items();
  items->Clear();
  if (Standalone) {
    AddConnectionNames(HKEY_LOCAL_MACHINE, items);
    AddConnectionNames(HKEY_CURRENT_USER, items);
    for (Integer i = 0; i < items->Count(); ++i)
      DatasetsLB->SetChecked(
          i, SameText(items->Strings(i), FReport->ReportOptions()->ConnectionName()));
    return;
  }
  // A report that enables some datasets offers only those.
  TStringList available;
  // If the report has no enabled datasets, the available ones are fetched and the loop below does
  // nothing; otherwise only the loop fills the list. Entries without a dataset are skipped.
  TktxReportDataSets* enabled = FReport->DesignerDataSets.get();
  if (enabled->Count() == 0)
    FReport->GetAvailableDataSetList(&available);
  for (Integer i = 0; i < enabled->Count(); ++i)
    if (TktxDataSet* dataSet = enabled->Items(i)->DataSet())
      available.AddObject(dataSet->UserName(), dataSet);
  TStringList listed;
  for (Integer i = 0; i < available.Count(); ++i) {
    auto* dataSet = static_cast<TktxDataSet*>(available.Objects(i));
    // Datasets of other reports are theirs alone.
    if (dynamic_cast<TktxReport*>(dataSet->Owner()) && dataSet->Owner() != FReport)
      continue;
    listed.AddObject(dataSet->UserName(), dataSet);
  }
  // Sorts by user name before the copy; the objects move with their names, so rows still lead to
  // the right dataset.
  listed.Sort();
  items->Assign(&listed);
  for (Integer i = 0; i < items->Count(); ++i)
    DatasetsLB->SetChecked(
        i, FReport->DataSets->Find(static_cast<TktxDataSet*>(items->Objects(i))) != nullptr);
}

void TktxReportDataForm::DatasetsLBClickCheck(TObject*) {
  if (!Standalone)
    return;
  const Integer current = DatasetsLB->ItemIndex();
  // Unchecking a row needs no more work, so having no connection is a valid choice. Checking one
  // clears the others: with row 0 set, checking row 2 leaves just row 2.
  if (current < 0 || !DatasetsLB->Checked(current))
    return;
  for (Integer i = 0; i < DatasetsLB->Items()->Count(); ++i)
    if (i != current)
      DatasetsLB->SetChecked(i, false);
}

void TktxReportDataForm::FormHide(TObject*) {
  // The size is kept before the result is tested, so a cancelled dialog is remembered too.
  gLastWidth = Width();
  gLastHeight = Height();
  if (ModalResult() != mrOk)
    return;
  TStrings* items = DatasetsLB->Items();
  if (Standalone) {
    // Cleared first, so with no row checked the report ends up without a connection name.
    FReport->ReportOptions()->SetConnectionName("");
    for (Integer i = 0; i < items->Count(); ++i)
      if (DatasetsLB->Checked(i))
        FReport->ReportOptions()->SetConnectionName(items->Strings(i));
    return;
  }
  // The list is rebuilt from the rows, so a dataset that was not offered in FormShow drops out
  // after OK.
  FReport->DataSets->Clear();
  for (Integer i = 0; i < items->Count(); ++i)
    if (DatasetsLB->Checked(i))
      FReport->DataSets->Add(static_cast<TktxDataSet*>(items->Objects(i)));
}
