// The designer window's code page: the code toolbar with the script
// language, script files and the debugger's commands, the editor's link to
// the data tree and code completion.
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxCodePage.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "script/Languages.h"

void TktxDesignerForm::CreateCodeToolbar() {
  CodeTB = new TToolBar(this);
  CodeTB->SetName("CodeTB");
  CodeTB->SetParent(FCodePanel);
  CodeTB->SetAlign(alTop);
  CodeTB->SetFlat(true);
  CodeTB->SetHeight(27);
  LangL = new TLabel(this);
  LangL->SetParent(CodeTB);
  LangL->SetAutoSize(true);
  LangCB = new TComboBox(this);
  LangCB->SetName("LangCB");
  LangCB->SetParent(CodeTB);
  LangCB->SetWidth(100);
  LangCB->SetStyle(csDropDownList);
  mvGetLanguageNames(LangCB->Items());
  LangCB->OnSelect = [this](TObject* sender) { LangCBClick(sender); };
  using F = TktxDesignerForm;
  OpenScriptB = ClickButton(CodeTB, "OpenScriptB", 1, &F::OpenScriptBClick);
  SaveScriptB = ClickButton(CodeTB, "SaveScriptB", 2, &F::SaveScriptBClick);
  RunScriptB = ClickButton(CodeTB, "RunScriptB", -1, &F::RunScriptBClick);
  RunToCursorB = ClickButton(CodeTB, "RunToCursorB", -1, &F::RunToCursorBClick);
  // Step and Run share one handler, which tells them apart by the sender; StepScriptB must
  // therefore stay a separate member that RunScriptBClick can compare with.
  StepScriptB = ClickButton(CodeTB, "StepScriptB", -1, &F::RunScriptBClick);
  StopScriptB = ClickButton(CodeTB, "StopScriptB", -1, &F::StopScriptBClick);
  EvaluateB = ClickButton(CodeTB, "EvaluateB", -1, &F::EvaluateBClick);
  BreakPointB = ClickButton(CodeTB, "BreakPointB", -1, &F::BreakPointBClick);

  OpenScriptDialog = new TOpenDialog(this);
  SaveScriptDialog = new TSaveDialog(this);
  // ofNoChangeDir keeps the process's current directory as it was, so that relative paths still
  // resolve after a script has been picked elsewhere.
  SaveScriptDialog->SetOptions(TOpenOptions{ofOverwritePrompt, ofNoChangeDir});
  OpenScriptDialog->SetOptions(TOpenOptions{ofNoChangeDir});

  FDebugger = std::make_unique<TktxScriptDebugger>(Report, FCodeWindow);
  FDebugger->Preview = [this] { PreviewCmdExecute(this); };
  // Page is null while the code is shown, so the pages are reloaded here only when another page is
  // in front. CanFocus is tested first because a hidden or disabled control cannot take the focus.
  FDebugger->ShowCodePage = [this] {
    SetEnabled(true);
    if (Page)
      ReloadPages(-1);
    if (FCodeWindow->CanFocus())
      FCodeWindow->SetFocus();
  };
  FDebugger->EvaluateWatches = [this] { FWatchForm->UpdateList(); };

  FCodeWindow->OnChange = [this](TObject* sender) { CodeChanged(sender); };
  FCodeWindow->OnCodeCompletion = [this](TObject*, const AnsiString& text, TStrings* list) {
    ktxGetCodeCompletionList(Report, text, list);
  };
  // The editor takes a drag only from the data tree and only when the tree has text to insert; the
  // drop handler asks the tree again, so the text is the one current at the drop.
  FCodeWindow->OnDragOver = [this](TObject*, TObject* source, Integer, Integer, TDragState,
                                   bool& accept) {
    TDataTreeDrag drag;
    accept = DataTreeDrag(source, drag) && !drag.InsertText.empty();
  };
  FCodeWindow->OnDragDrop = [this](TObject*, TObject* source, Integer, Integer) {
    TDataTreeDrag drag;
    if (DataTreeDrag(source, drag))
      InsertIntoCode(drag.InsertText);
  };
}

// Fills drag from the tree's present state and its two check boxes. For a foreign source it
// returns false and leaves drag untouched, so callers must test the result before they read it.
bool TktxDesignerForm::DataTreeDrag(TObject* source, TDataTreeDrag& drag) {
  if (!FDataTree->IsOwnTree(source))
    return false;
  drag.InsertText = FDataTree->GetInsertText();
  drag.InsertField = FDataTree->InsFieldCB->Checked();
  drag.InsertCaption = FDataTree->InsCaptionCB->Checked();
  drag.DataTabShown = FDataTree->IsDataTabActive();
  return true;
}

void TktxDesignerForm::InsertIntoCode(const AnsiString& text) {
  if (text.empty())
    return;
  FCodeWindow->SetSelText(text);
  CodeChanged(FCodeWindow);
  if (FCodeWindow->CanFocus())
    FCodeWindow->SetFocus();
}

// On the code page a double click inserts the tree's text; on other pages it runs the report data
// command, and that only while the no-data panel is visible and the report has no datasets.
void TktxDesignerForm::DataTreeDblClick(TObject*) {
  if (!Page) {
    InsertIntoCode(FDataTree->GetInsertText());
    return;
  }
  if (FDataTree->NoDataPn->Visible() && Report->DataSets->Count() == 0)
    ReportDataCmdExecute(this);
}

// Runs for changes in the editor and is also called by InsertIntoCode. Changes that arrive while a
// page is shown are ignored, so filling the editor behind a page does not mark the report as
// modified.
void TktxDesignerForm::CodeChanged(TObject*) {
  if (Page)
    return;
  Modified = true;
  Report->Modified = true;
  SaveCmd->SetEnabled(CheckOp(drDontSaveReport));
  UndoCmd->SetEnabled(true);
}

// ---------------------------------------------------------------------------
// Language and script files

void TktxDesignerForm::LangCBClick(TObject*) {
  if (AnsiSameText(LangCB->Caption(), Report->ScriptLanguage))
    return;
  if (ShowConfirmBox(GetResources()->Get("dsClearScript"), MB_YESNO) != mrYes) {
    // The box already shows the refused language, so it is set back to the report's own.
    LangCB->SetItemIndex(LangCB->Items()->IndexOf(Report->ScriptLanguage));
    return;
  }
  // The language goes into the report first: the empty program and UpdateScriptLanguage both read
  // it from there.
  Report->ScriptLanguage = LangCB->Caption();
  TStringList program;
  ktxSetEmptyProgram(&program, Report->ScriptLanguage);
  FCodeWindow->SetLines(&program);
  UpdateScriptLanguage();
  SetModified(true);
  if (FCodeWindow->CanFocus())
    FCodeWindow->SetFocus();
}

void TktxDesignerForm::UpdateScriptLanguage() {
  LangCB->SetItemIndex(LangCB->Items()->IndexOf(Report->ScriptLanguage));
  FCodeWindow->SetSyntax(Report->ScriptLanguage);
  const TktxScriptFileSettings settings = ktxScriptFileSettings(Report->ScriptLanguage);
  for (TOpenDialog* dialog :
       std::initializer_list<TOpenDialog*>{OpenScriptDialog, SaveScriptDialog}) {
    dialog->SetFilterIndex(settings.FilterIndex);
    dialog->SetDefaultExt(settings.DefaultExt);
  }
}

void TktxDesignerForm::OpenScriptBClick(TObject*) {
  if (!OpenScriptDialog->Execute())
    return;
  TStringList script;
  // The loaded text replaces the whole script, while the report's language stays as it is,
  // whatever the file's extension.
  script.LoadFromFile(OpenScriptDialog->FileName());
  FCodeWindow->SetLines(&script);
  SetModified(true);
}

void TktxDesignerForm::SaveScriptBClick(TObject*) {
  if (SaveScriptDialog->Execute())
    FCodeWindow->Lines()->SaveToFile(SaveScriptDialog->FileName());
}

// ---------------------------------------------------------------------------
// Debugging

void TktxDesignerForm::RunScriptBClick(TObject* sender) {
  // Step gives dcStep and Run gives dcRun; a call with another sender ends as dcRunToCursor.
  FDebugger->Run(sender == StepScriptB ? dcStep : sender == RunScriptB ? dcRun : dcRunToCursor);
}

void TktxDesignerForm::RunToCursorBClick(TObject*) {
  FDebugger->RunToCursor();
}

void TktxDesignerForm::StopScriptBClick(TObject*) {
  FDebugger->Stop();
}

void TktxDesignerForm::BreakPointBClick(TObject*) {
  FDebugger->ToggleBreakpoint();
}

void TktxDesignerForm::UpdateWatches() {
  FDebugger->UpdateWatches();
}
