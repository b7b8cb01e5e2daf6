// The "new report" gallery: the registered report wizards on one page, the
// designer's report templates on the other. Confirming runs the wizard, or
// loads the template into the report (or makes the report inherit it).
#pragma once

#include <memory>

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListViews.h"

class TktxCustomDesigner;
struct TktxWizardItem;

class TktxNewItemForm : public TForm {
  RUNTIME_CLASS(TktxNewItemForm, TForm)
 public:
  // owner is the designer form.
  explicit TktxNewItemForm(TComponent* owner);
  ~TktxNewItemForm() override;

  // Shows the gallery modally, runs what was chosen and frees the gallery.
  static void Execute(TktxCustomDesigner* designer);

  void FormShow(TObject* sender);
  // Runs the chosen action when the gallery closed with OK. The owner calls
  // it once the modal run is over, before freeing the gallery, so that an
  // exception of the action reaches the caller rather than a destructor.
  void FormDestroy(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  // A double-click on either list confirms.
  void ItemsLVDblClick(TObject* sender);

  // The full file names of the templates, sorted.
  std::unique_ptr<TStringList> TemplateList;
  TPageControl* Pages = nullptr;
  TTabSheet* ItemsTab = nullptr;
  TTabSheet* TemplateTab = nullptr;
  TListView* ItemsLV = nullptr;
  TListView* TemplateLV = nullptr;
  TCheckBox* InheritCB = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

 private:
  void CreateControls();
  void FillWizards();
  void FillTemplates();
  void RunWizard(TktxWizardItem* entry);
  void LoadTemplate(const AnsiString& fileName);

  TktxCustomDesigner* FDesigner = nullptr;
};
