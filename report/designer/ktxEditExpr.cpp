/*
 * Edits one expression in a modal form whose upper part is an embedded data tree. Execute creates
 * the form and Edit runs it, while double-clicks and drops from the tree both end in
 * InsertFromDataTree. The form's own state goes through the report's ini file, whereas the tree's
 * position is kept in memory and shared by successive forms.
 */
#include "report/designer/ktxEditExpr.h"

#include "platform/runtime/IniFiles.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxDock.h"

namespace {

// Where the data tree of the expression editor was when it last closed.
TktxDataTreePosition& LastPosition() {
  // Created on the first call and kept until the program ends, so each new form starts from the
  // position the previous one saved.
  static TktxDataTreePosition position;
  return position;
}

}  // namespace

TktxExprEditorForm::TktxExprEditorForm(TComponent* owner) : TForm(owner) {
  ktxAddToolWindowTexts();
  // With any other owner FReport stays null, and FormShow and FormHide then skip the ini file.
  if (auto* designer = dynamic_cast<TktxCustomDesigner*>(owner))
    FReport = designer->Report;
  SetBounds(Left(), Top(), 640, 546);
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetKeyPreview(true);
  SetShowHint(true);
  SetCaption(GetResourceString(4400));
  // The controls must exist before the tree is embedded into Panel and before ExprMemo is made the
  // active control.
  CreateControls();

  DataTree = new TktxDataTreeForm(this);
  DataTree->Report = FReport;
  DataTree->OnNodeDblClick = [this](TObject*) { InsertFromDataTree(); };
  DataTree->EmbedInto(Panel);
  DataTree->HintPanel->SetHeight(60);
  DataTree->UpdateItems();

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
  SetActiveControl(ExprMemo);
}

void TktxExprEditorForm::CreateControls() {
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alBottom);
  Panel1->SetHeight(38);
  Panel1->SetBevelOuter(bvNone);
  OkB = new TButton(this);
  OkB->SetParent(Panel1);
  OkB->SetBounds(ClientWidth() - 170, 6, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetModalResult(mrOk);
  OkB->SetDefault(true);
  CancelB = new TButton(this);
  CancelB->SetParent(Panel1);
  CancelB->SetBounds(ClientWidth() - 85, 6, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);

  Panel2 = new TPanel(this);
  Panel2->SetParent(this);
  Panel2->SetAlign(alBottom);
  Panel2->SetHeight(80);
  Panel2->SetBevelOuter(bvNone);
  ExprL = new TLabel(this);
  ExprL->SetParent(Panel2);
  ExprL->SetAlign(alTop);
  ExprL->SetCaption(GetResourceString(4401));
  ExprMemo = new TMemo(this);
  ExprMemo->SetParent(Panel2);
  ExprMemo->SetAlign(alClient);
  // Enter is left to the form, where it presses the default OK button instead of breaking the
  // line.
  ExprMemo->SetWantReturns(false);
  ExprMemo->Font()->SetName("Courier New");
  ExprMemo->Font()->SetHeight(-13);
  ExprMemo->OnDragOver = [this](TObject* s, TObject* src, Integer x, Integer y, TDragState st,
                                bool& accept) { ExprMemoDragOver(s, src, x, y, st, accept); };
  ExprMemo->OnDragDrop = [this](TObject* s, TObject* src, Integer x, Integer y) {
    ExprMemoDragDrop(s, src, x, y);
  };

  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(this);
  Splitter1->SetAlign(alBottom);
  Splitter1->SetHeight(3);

  Panel = new TPanel(this);
  Panel->SetParent(this);
  Panel->SetAlign(alClient);
  Panel->SetBevelOuter(bvNone);
}

AnsiString TktxExprEditorForm::Execute(TComponent* owner, const AnsiString& expr) {
  // The form lives on the stack and is destroyed on return, so the text has to be returned by
  // value.
  TktxExprEditorForm form(owner);
  return form.Edit(expr);
}

AnsiString TktxExprEditorForm::Edit(const AnsiString& expr) {
  ExprMemo->SetText(expr);
  // An empty result means either Cancel or an emptied memo; the original expr is not handed back.
  if (ShowModal() != mrOk)
    return "";
  return ExprMemo->Text();
}

void TktxExprEditorForm::FormShow(TObject*) {
  if (FReport) {
    // The ini object is held until the end of the block because ktxRestoreFormState receives a
    // bare pointer to it. The Visible flag is written before that call.
    std::unique_ptr<TCustomIniFile> ini = FReport->GetIniFile();
    ini->WriteBool("Form4." + ClassName(), "Visible", true);
    ktxRestoreFormState(ini.get(), this);
  }
  DataTree->RestorePosition(LastPosition());
}

void TktxExprEditorForm::FormHide(TObject*) {
  // The temporary ini object lasts until the end of this statement, which covers the call. State
  // is saved after OK and Cancel alike.
  if (FReport)
    ktxSaveFormState(FReport->GetIniFile().get(), this);
  DataTree->SavePosition(LastPosition());
}

void TktxExprEditorForm::FormResize(TObject*) {
  DataTree->LayoutPanels();
}

// Key preview is on, so F1 arrives here even while the memo has the focus.
void TktxExprEditorForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

void TktxExprEditorForm::ExprMemoDragOver(TObject*, TObject* source, Integer, Integer, TDragState,
                                          bool& accept) {
  accept = DataTree->CanDropFrom(source);
}

void TktxExprEditorForm::ExprMemoDragDrop(TObject*, TObject* source, Integer, Integer) {
  // The drop point is ignored: the text goes in through the same path as a double-click.
  if (DataTree->IsOwnTree(source))
    InsertFromDataTree();
}

void TktxExprEditorForm::InsertFromDataTree() {
  DataTree->InsertInto(ExprMemo);
  // Focus returns to the memo so that typing can go on after the insertion. CanFocus is asked
  // first because SetFocus raises an exception on a control that cannot take the focus.
  if (ExprMemo->CanFocus())
    ExprMemo->SetFocus();
}
