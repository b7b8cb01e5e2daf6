// The designer window's commands that open the style editor, the new item
// gallery, the connections and tab order editors and the evaluate window.
#include "report/designer/ktxConnEditor.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditStyle.h"
#include "report/designer/ktxEditTabOrder.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxNewItem.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"

void TktxDesignerForm::ReportStylesCmdExecute(TObject*) {
  if (!CheckOp(drDontChangeReportOptions))
    return;
  std::unique_ptr<TktxStyleEditorForm> dialog(TCustomForm::Create<TktxStyleEditorForm>(this));
  if (dialog->ShowModal() != mrOk)
    return;
  SetModified(true);
  UpdateStyleList();
  Report->Styles()->Apply();
}

void TktxDesignerForm::NewItemCmdExecute(TObject*) {
  if (!CheckOp(drDontCreateReport))
    return;
  // Every item of the gallery replaces the report: a modified one is offered
  // for saving first, as New report does.
  if (!SaveCheckPasses([this] { return SaveReport(false, true); }))
    return;
  TktxNewItemForm::Execute(this);
}

void TktxDesignerForm::ConnectionsMIClick(TObject*) {
  std::unique_ptr<TktxConnEditorForm> dialog(TCustomForm::Create<TktxConnEditorForm>(nullptr));
  dialog->Report = Report;
  dialog->ShowModal();
}

void TktxDesignerForm::TabOrderMIClick(TObject*) {
  {
    std::unique_ptr<TktxTabOrderEditorForm> dialog(
        TCustomForm::Create<TktxTabOrderEditorForm>(this));
    if (dialog->ShowModal() == mrOk)
      SetModified(true);
  }
  ReloadObjects();
}

void TktxDesignerForm::EvaluateBClick(TObject*) {
  std::unique_ptr<TktxEvaluateForm> dialog(TCustomForm::Create<TktxEvaluateForm>(this));
  dialog->Script = Report->Script();
  const AnsiString selected = FCodeWindow->GetSelText();
  if (!selected.empty())
    dialog->ExpressionE->SetText(selected);
  dialog->ShowModal();
}
