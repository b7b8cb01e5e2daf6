/*
 * Shows a modal gallery of wizards and templates and carries out the choice after the dialog has
 * closed. Showing the form fills both lists, and each list item carries in its data what is needed
 * to find its source again: a registry entry for a wizard, an index into TemplateList for a
 * template. Buttons and double-clicks only set the modal result. Execute then calls FormDestroy,
 * which reads that result, the active page and the selection while the controls still exist, and
 * starts the wizard or loads the template.
 */
#include "report/designer/ktxNewItem.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

// The image of a template in the wizard image list.
constexpr Integer kTemplateImage = 5;

TListView* NewListView(TComponent* owner, TWinControl* parent) {
  auto* list = new TListView(owner);
  list->SetParent(parent);
  list->SetReadOnly(true);
  list->SetViewStyle(vsIcon);
  list->SetLargeImages(GetResources()->GetWizardImages());
  return list;
}

}  // namespace

// An owner that is not a designer leaves FDesigner null, and FormDestroy then does nothing even
// after OK.
TktxNewItemForm::TktxNewItemForm(TComponent* owner)
    : TForm(owner), TemplateList(std::make_unique<TStringList>()) {
  ktxAddToolWindowTexts();
  FDesigner = dynamic_cast<TktxCustomDesigner*>(owner);
  TemplateList->SetSorted(true);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(Left(), Top(), 329, 334);
  SetKeyPreview(true);
  SetCaption(GetResourceString(5300));
  CreateControls();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

TktxNewItemForm::~TktxNewItemForm() = default;

void TktxNewItemForm::CreateControls() {
  Pages = new TPageControl(this);
  Pages->SetParent(this);
  Pages->SetBounds(4, 4, 313, 262);
  ItemsTab = new TTabSheet(this);
  ItemsTab->SetPageControl(Pages);
  ItemsTab->SetCaption(GetResourceString(5301));
  TemplateTab = new TTabSheet(this);
  TemplateTab->SetPageControl(Pages);
  TemplateTab->SetCaption(GetResourceString(5302));
  Pages->SetActivePage(ItemsTab);

  ItemsLV = NewListView(this, ItemsTab);
  ItemsLV->SetAlign(alClient);
  TemplateLV = NewListView(this, TemplateTab);
  TemplateLV->SetBounds(0, 0, 305, 210);
  for (TListView* list : {ItemsLV, TemplateLV})
    list->OnDblClick = [this](TObject* sender) { ItemsLVDblClick(sender); };
  InheritCB = new TCheckBox(this);
  InheritCB->SetParent(TemplateTab);
  InheritCB->SetBounds(4, 214, 297, 17);
  InheritCB->SetCaption(GetResourceString(5303));

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetBounds(160, 274, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetModalResult(mrOk);
  OkB->SetDefault(true);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(242, 274, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
}

// The gallery must outlive FormDestroy, which still reads its lists and check box. If the action
// throws, the unique_ptr frees the gallery while the exception travels on to the caller.
void TktxNewItemForm::Execute(TktxCustomDesigner* designer) {
  std::unique_ptr<TktxNewItemForm> gallery(TCustomForm::Create<TktxNewItemForm>(designer));
  gallery->ShowModal();
  gallery->FormDestroy(gallery.get());
}

void TktxNewItemForm::FormShow(TObject*) {
  FillWizards();
  FillTemplates();
}

void TktxNewItemForm::FillWizards() {
  ItemsLV->Items()->Clear();
  TktxWizardCollection* wizards = ktxGetWizardRegistry();
  TImageList* images = GetResources()->GetWizardImages();
  for (Integer i = 0; i < wizards->Count(); ++i) {
    TktxWizardItem* entry = wizards->GetItems(i);
    // Each bitmap joins the image list once per process.
    if (entry->ButtonBitmap && entry->ButtonImageIndex == -1) {
      // The index is taken as the last one after the add: a list that grows from 6 to 7 images
      // gives 6. It is kept in the registry entry, so the next gallery finds it there and skips
      // this step.
      GetResources()->SetWizardImages(entry->ButtonBitmap, false);
      entry->ButtonImageIndex = images->Count() - 1;
    }
    TListItem* item = ItemsLV->Items()->Add();
    item->SetCaption(entry->Description ? entry->Description() : AnsiString(entry->ClassRef->Name));
    item->SetImageIndex(entry->ButtonImageIndex);
    item->SetData(entry);
  }
}

void TktxNewItemForm::FillTemplates() {
  TemplateLV->Items()->Clear();
  TemplateList->Clear();
  // With any other kind of designer the template page stays empty.
  if (auto* designer = dynamic_cast<TktxDesignerForm*>(FDesigner))
    designer->GetTemplateList(TemplateList.get());
  for (Integer i = 0; i < TemplateList->Count(); ++i) {
    TListItem* item = TemplateLV->Items()->Add();
    item->SetCaption(ExtractFileName(TemplateList->Strings(i)));
    item->SetImageIndex(kTemplateImage);
    // The caption has lost its folder, so the item keeps its index to get back to the full name.
    // The first item stores 0, a null pointer, so test the selection and never the data.
    // TemplateList must not change until FormDestroy has read it.
    item->SetData(reinterpret_cast<void*>(intptr_t(i)));
  }
}

void TktxNewItemForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

void TktxNewItemForm::ItemsLVDblClick(TObject*) {
  SetModalResult(mrOk);
}

void TktxNewItemForm::FormDestroy(TObject*) {
  if (ModalResult() != mrOk || !FDesigner)
    return;
  // Only the visible page counts: a selection left on the other page is ignored, and OK without a
  // selection does nothing.
  if (Pages->ActivePage() == ItemsTab && ItemsLV->Selected())
    RunWizard(static_cast<TktxWizardItem*>(ItemsLV->Selected()->Data()));
  else if (Pages->ActivePage() == TemplateTab && TemplateLV->Selected())
    LoadTemplate(
        TemplateList->Strings(Integer(reinterpret_cast<intptr_t>(TemplateLV->Selected()->Data()))));
}

// The entry's own Make function takes precedence over creating the object from its class. The
// report is marked modified only when the wizard's Execute returns true.
void TktxNewItemForm::RunWizard(TktxWizardItem* entry) {
  std::unique_ptr<TktxCustomWizard> wizard(
      entry->Make ? entry->Make(FDesigner)
                  : dynamic_cast<TktxCustomWizard*>(CreateObject(entry->ClassRef, FDesigner)));
  if (wizard && wizard->Execute())
    FDesigner->SetModified(true);
}

void TktxNewItemForm::LoadTemplate(const AnsiString& fileName) {
  TktxReport* report = FDesigner->Report;
  FDesigner->Lock();
  TryFinally(
      [&] {
        report->Clear();
        if (InheritCB->Checked())
          report->SetParentReport(ExtractRelativePath(report->GetApplicationFolder(), fileName));
        else if (report->OnLoadTemplate)
          report->OnLoadTemplate(report, fileName);
        else
          report->LoadFromFile(fileName);
      },
      [&] {
        // Runs after a failed load too, since the report has already been cleared by then and the
        // designer must show its new state.
        report->FileName = "";
        FDesigner->ReloadReport();
      });
}
