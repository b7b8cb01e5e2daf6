// The designer window's commands on the report as a document: new report,
// open, save, recent files, caption, new and deleted pages, template list.
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxAbout.h"
#include "report/designer/ktxCodePage.h"
#include "report/designer/ktxCodeUtils.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditOptions.h"
#include "report/designer/ktxEditPage.h"
#include "report/designer/ktxEditReport.h"
#include "report/designer/ktxEditReportData.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxUndoBuffer.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxVariables.h"
#include "report/output/ktxPreviewControls.h"
#include "script/Contents.h"
#include "script/Script.h"

namespace {

// UpdateRecentFiles appends at the end of the list and trims from index 0, so the entries beyond
// this limit that go are the ones used longest ago.
constexpr Integer kMaxRecentFiles = 8;

// Makes one band of the starting layout. The top and height are in the page's own coordinates,
// where 3.77953 units make a millimetre, and the band must have its parent page before it is of
// use to the caller, who may put objects on the returned band.
template <class B>
B* AddBand(TktxReport* report, TktxPage* page, const char* name, Extended top, Extended height) {
  auto* band = new B(report);
  band->SetParent(page);
  band->SetName(name);
  band->SetTop(top);
  band->SetHeight(height);
  return band;
}

}  // namespace

// ---------------------------------------------------------------------------
// New report

void TktxDesignerForm::EmptyReport() {
  // The order matters: the data page is made first and the report page second, and
  // NewReportCmdExecute and ApplyNewReportDefaults both take the report page as Pages(1). The page
  // gets no margins or bands here. LoadFile also falls back on this bare pair when a file throws
  // while loading.
  Report->Clear();
  auto* data = new TktxDataPage(Report);
  data->SetName("Data");
  TktxReportPage* page =
      Report->DotMatrixReport ? new TktxDMPPage(Report) : new TktxReportPage(Report);
  page->SetName("Page1");
}

void TktxDesignerForm::NewReportCmdExecute(TObject*) {
  if (!CheckOp(drDontCreateReport))
    return;
  // Saving goes through SaveReport, so a value still open in the inspector is committed first. If
  // saving is not permitted, a "yes" answer fails and the command stops before anything is
  // cleared.
  if (!SaveCheckPasses([this] { return SaveReport(false, true); }))
    return;
  // c is the room a band caption takes, zero when captions are hidden, and h is one band height in
  // the current unit. The default h is 6 mm, 22.68 units. With c = 0 the bands start at 0, 45.35
  // and 90.71, which leaves one empty band height between neighbours; with captions on, each gap
  // grows by c.
  const Extended c = FWorkspace->ShowBandCaptions ? FWorkspace->BandHeaderHeight : 0;
  Extended h = 3.77953 * 6;
  if (Units == duInches)
    h = 9.6 * 3;
  else if (Units == duPixels)
    h = 20;
  else if (Units == duChars)
    h = 17;

  Lock();
  Report->Clear();
  // An empty name makes the next plain save ask for a file, so the new report cannot overwrite the
  // one that was open before.
  Report->FileName.clear();
  EmptyReport();
  // Must come before the page number memo is placed, because its position is worked out from the
  // margins set here.
  ApplyNewReportDefaults();
  auto* page = static_cast<TktxReportPage*>(Report->Pages(1));
  AddBand<TktxReportTitle>(Report, page, "ReportTitle1", c, h);
  AddBand<TktxMasterData>(Report, page, "MasterData1", 2 * c + 2 * h, h);
  auto* footer = AddBand<TktxPageFooter>(Report, page, "PageFooter1", 3 * c + 4 * h, h);
  auto* memo = new TktxMemoView(Report);
  memo->SetParent(footer);
  memo->SetName("Memo1");
  // Puts a 20 mm wide memo against the right margin; the 20 taken off is its own width. On 210 mm
  // paper with 10 mm margins the left edge is (210 - 10 - 10 - 20) * 3.77953 = 642.52, and adding
  // 75.59 gives 718.11, which is 190 mm, the width between the margins.
  memo->SetBounds((page->PaperWidth - page->LeftMargin - page->RightMargin - 20) * 3.77953, 0,
                  75.5906, 18.89765);
  memo->HAlign = haRight;
  memo->SetText(u"[Page#]");
  ReloadPages(-2);
  UpdateCaption();
  // The report left behind is not one step back from the new one.
  FUndoBuffer->ClearUndo();
  // Comes last, so an untouched new report passes SaveCheckPasses without a question.
  SetModified(false);
}

// Takes the language, margins and paper from the designer component, or falls back on PascalScript
// and the page's own defaults when there is none. The language is set before ktxSetEmptyProgram
// reads it. The empty program goes into the code window's lines, so StoreCode has to follow it.
void TktxDesignerForm::ApplyNewReportDefaults() {
  TktxDesigner* comp = ktxDesignerComp();
  Report->ScriptLanguage = comp ? comp->DefaultScriptLanguage : AnsiString("PascalScript");
  ktxSetEmptyProgram(FCodeWindow->Lines(), Report->ScriptLanguage);
  if (Report->PagesCount() > 1)
    if (auto* page = dynamic_cast<TktxReportPage*>(Report->Pages(1))) {
      if (comp) {
        page->LeftMargin = comp->DefaultLeftMargin;
        page->BottomMargin = comp->DefaultBottomMargin;
        page->RightMargin = comp->DefaultRightMargin;
        page->TopMargin = comp->DefaultTopMargin;
        page->SetPaperSize(comp->DefaultPaperSize);
        page->SetOrientation(comp->DefaultOrientation);
      } else {
        page->SetDefaults();
      }
    }
  StoreCode();
}

// ---------------------------------------------------------------------------
// Open and save

void TktxDesignerForm::OpenCmdExecute(TObject*) {
  if (CheckOp(drDontLoadReport))
    LoadFile("", true);
}

// Loads from one of three sources: the given name, the OnLoadReport handler when the name is
// empty, or else the open dialog. With useEvent false the handlers are passed over. Silent mode is
// off for the whole call, and its saved value comes back on the early returns too, since these
// leave only the inner lambda.
void TktxDesignerForm::LoadFile(const AnsiString& fileName, bool useEvent) {
  TktxEngineOptions* options = Report->EngineOptions();
  const TktxSilentMode savedSilent = options->NewSilentMode;
  options->SetSilentMode(false);
  TktxDesigner* comp = ktxDesignerComp();
  auto saveCheckPasses = [&] { return SaveCheckPasses([&] { return SaveFile(false, useEvent); }); };
  // A load that throws leaves the empty report and counts as loaded, so the message box appears
  // only when LoadFromFile returns false. In both cases the caller goes on to ReloadReport.
  auto loadInto = [&](const AnsiString& name) {
    bool loaded = false;
    try {
      loaded = Report->LoadFromFile(name);
    } catch (const Exception&) {
      EmptyReport();
      loaded = true;
    }
    if (!loaded)
      ShowErrorBox(GetResources()->Get("dsCantLoad"));
  };
  // A report the save question keeps stays as it is, still modified and
  // with its undo history: it is not reloaded.
  TryFinally(
      [&] {
        if (!fileName.empty()) {
          if (!saveCheckPasses())
            return;
          Lock();
          if (useEvent && comp && comp->OnLoadRecentReport) {
            if (!comp->OnLoadRecentReport(Report, fileName)) {
              // Lock has already been called, and in this unit a reload follows each Lock, so a
              // handler's refusal must pass through ReloadPages before it returns.
              ReloadPages(-2);
              return;
            }
          } else {
            loadInto(fileName);
          }
        } else if (useEvent && comp && comp->OnLoadReport) {
          Lock();
          if (!comp->OnLoadReport(Report)) {
            ReloadPages(-2);
            return;
          }
        } else {
          TOpenDialog dialog(nullptr);
          dialog.SetFilter(GetResources()->Get("dsRepFilter"));
          dialog.SetDefaultExt(TemplatesExt);
          if (comp)
            dialog.SetInitialDir(comp->OpenDir);
          // The file is chosen before the save question, so cancelling the dialog neither asks
          // about the open report nor saves it.
          if (!dialog.Execute() || !saveCheckPasses())
            return;
          Lock();
          loadInto(dialog.FileName());
        }
        ReloadReport();
      },
      [&] { options->NewSilentMode = savedSilent; });
}

// Tells whether the caller may discard the open report. An unmodified report passes without a
// question, "no" passes without saving, "yes" passes only if the save callback returns true, and
// any other answer stops the caller.
bool TktxDesignerForm::SaveCheckPasses(const std::function<bool()>& save) {
  if (!Modified)
    return true;
  const Integer answer = AskSave();
  // A save the user asked for that did not happen (its dialog cancelled)
  // keeps the report, as closing the window does.
  return answer == mrNo || (answer == mrYes && save());
}

bool TktxDesignerForm::SaveReport(bool saveAs, bool useEvent) {
  // Commits the value being edited in the inspector before the report is written; otherwise the
  // file would miss it.
  EndInspectorEdit();
  return CheckOp(drDontSaveReport) && SaveFile(saveAs, useEvent);
}

void TktxDesignerForm::SaveCmdExecute(TObject* sender) {
  // The OnSaveReport handler is used only when the command object itself is the sender. A call
  // with another sender writes straight to a file.
  SaveReport(false, sender == SaveCmd);
}

void TktxDesignerForm::SaveAsCmdExecute(TObject* sender) {
  SaveReport(true, sender == SaveAsCmd);
}

bool TktxDesignerForm::SaveFile(bool saveAs, bool useEvent) {
  // The code and the change time are put into the report before either way of saving, so that what
  // is written carries both.
  StoreCode();
  Report->ReportOptions()->LastChange = Now();
  TktxDesigner* comp = ktxDesignerComp();
  if (useEvent && comp && comp->OnSaveReport) {
    if (comp->OnSaveReport(Report, saveAs)) {
      UpdateRecentFiles(Report->FileName);
      UpdateCaption();
      SetModified(false);
    }
    return true;
  }
  bool result = true;
  if (saveAs || Report->FileName.empty()) {
    TSaveDialog dialog(nullptr);
    dialog.SetDefaultExt(TemplatesExt);
    dialog.SetFilter(GetResources()->Get("dsRepFilter"));
    dialog.SetFilterIndex(1);
    if (comp)
      dialog.SetInitialDir(comp->SaveDir);
    result = dialog.Execute();
    if (result) {
      // Switched off only for a name chosen in the dialog; a plain save over the same file keeps
      // the option as it is.
      Report->ReportOptions()->Compressed = false;
      const AnsiString previous = Report->FileName;
      Report->FileName = dialog.FileName();
      try {
        Report->SaveToFile(Report->FileName);
      } catch (const Exception&) {
        // The report keeps the name of the file that holds it.
        Report->FileName = previous;
        // Throwing again skips the end of the method, so the report stays modified and the failed
        // name does not enter the recent files.
        throw;
      }
    }
  } else {
    result = MayWriteOverFile();
    if (result)
      Report->SaveToFile(Report->FileName);
  }
  UpdateRecentFiles(Report->FileName);
  UpdateCaption();
  if (result)
    SetModified(false);
  return result;
}

// Asks only when the report still has the name of the file that was read damaged. Once it is saved
// under another name the two names differ, and later saves go ahead without the question.
bool TktxDesignerForm::MayWriteOverFile() {
  if (Report->DamagedFile.empty() || Report->DamagedFile != Report->FileName)
    return true;
  return ShowConfirmBox("Файл \""_a + Report->FileName +
                            "\" был прочитан повреждённым, и часть шаблона в нём не "
                            "прочитана. Записать открытый шаблон поверх этого файла? Тогда "
                            "непрочитанная часть будет потеряна; сохранить шаблон в другой файл "
                            "можно командой \"Сохранить как...\""_a,
                        MB_YESNO) == mrYes;
}

AnsiString TktxDesignerForm::GetReportName() const {
  if (Report->FileName.empty())
    return "Untitled." + TemplatesExt;
  return ExtractFileName(Report->FileName);
}

void TktxDesignerForm::UpdateCaption() {
  SetCaption("Ketrel - " + GetReportName());
}

bool TktxDesignerForm::InOtherProgramFolder(const AnsiString& fileName) {
  const AnsiString path = ExpandFileName(fileName);
  // A search from the right limited to position 0 is a test for a prefix: a file in or below this
  // program's own folder is accepted at once.
  if (path.rfind(ProgramFolder(), 0) == 0)
    return false;
  // Another installation's folder holds the program file; the template
  // lies in it or below it.
  const AnsiString program = ExtractFileName(ModuleFileName());
  AnsiString folder = ExtractFilePath(path);
  // Walks up from the template's folder. For b/templates/x it looks for the program file in
  // b/templates, then in b, and so on.
  while (!folder.empty()) {
    if (FileExists(IncludeTrailingPathDelimiter(folder) + program))
      return true;
    const AnsiString parent = ExtractFilePath(ExcludeTrailingPathDelimiter(folder));
    // At the root the parent can equal the folder itself, and without this check the loop would
    // not end.
    if (parent == folder)
      break;
    folder = parent;
  }
  return false;
}

void TktxDesignerForm::UpdateRecentFiles(const AnsiString& fileName) {
  // Another installation's templates are its own: they are not listed here.
  // Templates anywhere else (a home folder, a removable disk) are.
  if (!fileName.empty() && !InOtherProgramFolder(fileName)) {
    // Removing the name before adding it moves a reopened file to the end without a duplicate.
    // With eight files listed, a ninth name makes the count nine and index 0 is dropped, while
    // reopening a listed one leaves the count at eight.
    Integer i = FRecentFiles->IndexOf(fileName);
    if (i >= 0)
      FRecentFiles->Delete(i);
    FRecentFiles->Add(fileName);
  }
  while (FRecentFiles->Count() > kMaxRecentFiles)
    FRecentFiles->Delete(0);
  UpdateRecentMenu();
}

// ---------------------------------------------------------------------------
// Pages

void TktxDesignerForm::NewPageCmdExecute(TObject*) {
  if (!CheckOp(drDontCreatePage))
    return;
  Lock();
  TktxReportPage* page =
      Report->DotMatrixReport ? new TktxDMPPage(Report) : new TktxReportPage(Report);
  page->CreateUniqueName();
  page->SetDefaults();
  ReloadPages(Report->PagesCount() - 1);
  SetModified(true);
}

void TktxDesignerForm::NewDialogCmdExecute(TObject*) {
  if (!CheckOp(drDontCreatePage))
    return;
  Lock();
  auto* page = new TktxDialogPage(Report);
  page->CreateUniqueName();
  page->SetBounds(265, 150, 300, 200);
  if (TktxDesigner* comp = ktxDesignerComp())
    page->SetFont(comp->DefaultFont());
  ReloadPages(Report->PagesCount() - 1);
  SetModified(true);
}

void TktxDesignerForm::DeletePageCmdExecute(TObject*) {
  // Page is null while the code page is shown. The data page counts in PagesCount, so three is the
  // least that allows a deletion: with the data page and Page1 alone the command does nothing.
  if (!CheckOp(drDontDeletePage) || !Page || dynamic_cast<TktxDataPage*>(Page) ||
      Report->PagesCount() < 3)
    return;
  // The pointer is copied because SetPage(nullptr) lets go of Page, and the window must let go of
  // it before the object is freed.
  TktxPage* page = Page;
  Lock();
  SetPage(nullptr);
  auto* reportPage = dynamic_cast<TktxReportPage*>(page);
  // Subreport is read from the page, so it has to be deleted before the page is.
  if (reportPage && reportPage->Subreport)
    delete reportPage->Subreport;
  delete page;
  ReloadPages(-2);
  SetModified(true);
}

// ---------------------------------------------------------------------------
// Templates

void TktxDesignerForm::GetTemplateList(TStrings* list) {
  list->Clear();
  TktxDesigner* comp = ktxDesignerComp();
  // A handler replaces the folder search entirely; whatever it puts in the list is the result.
  if (comp && comp->OnGetTemplateList) {
    comp->OnGetTemplateList(list);
    return;
  }
  AnsiString folder = TemplateDir;
  // An empty or "." folder means the folder of the running program, not the current directory.
  if (Trim(folder).empty() || Trim(folder) == ".")
    folder = ExtractFilePath(ParamStr(0));
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\' && folder.back() != ':')
    folder += "/";
  TSearchRec rec;
  // FindFirst returns 0 on a match, and only then is there a search to close. Entries carry the
  // folder, so they can be opened as they are.
  if (FindFirst(folder + "*." + TemplatesExt, faAnyFile, rec) == 0) {
    do
      list->Add(folder + rec.Name);
    while (FindNext(rec) == 0);
    FindClose(rec);
  }
}

// ---------------------------------------------------------------------------
// Preview and page settings

void TktxDesignerForm::PreviewCmdExecute(TObject*) {
  EndInspectorEdit();
  if (!CheckOp(drDontPreviewReport))
    return;
  // While the script waits on a line, Preview lets it go on: a second run
  // inside the paused one would run the report again from the start.
  if (FDebugger->Paused()) {
    FDebugger->Run(dcRun);
    return;
  }
  StoreScrollPosition(FTabs->TabIndex());
  StoreCode();
  // A script that does not compile ends the command before any report state is changed; the code
  // window then shows the message at the error's position.
  if (!Report->PrepareScript()) {
    const TPoint pos = mvPosToPoint(Report->Script()->ErrorPos());
    const AnsiString message = Report->Script()->ErrorMsg();
    ReloadPages(-1);
    FCodeWindow->SetPos(pos.X, pos.Y);
    FCodeWindow->SetErrorText(message);
    return;
  }
  // The run shows a dialog page's window as a dialog of its own.
  AttachDialogForm(false);
  const bool codePage = Page == nullptr;
  // The page is remembered by index because restoring the snapshot may replace the page objects,
  // which would leave a kept pointer invalid.
  const Integer index = GetPageIndex();
  TktxPreviewOptions* preview = Report->PreviewOptions();
  TktxEngineOptions* engine = Report->EngineOptions();
  const bool modal = preview->Modal, mdiChild = preview->MDIChild;
  const bool destroyForms = engine->DestroyForms;
  TktxVariables variables;
  variables.Assign(&Report->Variables);
  // This snapshot is what GetUndo reads back after the run, so the two calls must stay paired with
  // no other undo step between them.
  FUndoBuffer->AddUndo(Report);
  TktxCustomPreview* previewControl = Report->Preview();
  Report->SetPreview(nullptr);
  // The preview has to be modal: ShowReport then returns only after it is closed, and the report
  // is not restored underneath an open preview.
  preview->Modal = true;
  preview->MDIChild = false;
  engine->DestroyForms = false;
  FScriptRunning = true;
  FWatchForm->DebugActive = true;
  try {
    Report->ShowReport(true);
  } catch (...) {
    // Whatever the run did, the report comes back from its snapshot.
  }
  FScriptRunning = false;
  FWatchForm->DebugActive = false;
  Lock();
  FUndoBuffer->GetUndo(Report);
  Report->Script()->ClearItems(Report);
  // These settings and the variables are put back after GetUndo, so that nothing the snapshot
  // brings in can overwrite them.
  Report->SetPreview(previewControl);
  preview->Modal = modal;
  preview->MDIChild = mdiChild;
  engine->DestroyForms = destroyForms;
  Report->Variables.Assign(&variables);
  if (codePage) {
    ReloadPages(-2);
    SetPage(nullptr);
  } else {
    ReloadPages(index);
  }
  FWatchForm->UpdateList();
}

void TktxDesignerForm::PageSettingsCmdExecute(TObject*) {
  auto* page = dynamic_cast<TktxReportPage*>(Page);
  // A page that belongs to a subreport has no settings dialog of its own.
  if (!CheckOp(drDontChangePageOptions) || !page || page->Subreport)
    return;
  TktxPageEditorForm dialog(this);
  if (dialog.ShowModal() == mrOk) {
    SetModified(true);
    UpdatePageDimensions();
  }
}

// ---------------------------------------------------------------------------
// Report menu and options dialogs

void TktxDesignerForm::ReportDataCmdExecute(TObject*) {
  if (!CheckOp(drDontEditReportData))
    return;
  TktxReportDataForm dialog(this, Report);
  if (dialog.ShowModal() == mrOk) {
    SetModified(true);
    UpdateDataTree();
  }
}

void TktxDesignerForm::ReportOptionsCmdExecute(TObject*) {
  if (!CheckOp(drDontChangeReportOptions))
    return;
  TktxReportEditorForm dialog(this);
  if (dialog.ShowModal() == mrOk) {
    FontNameCB->RebuildList();
    SetModified(true);
  }
}

void TktxDesignerForm::OptionsCmdExecute(TObject*) {
  const TktxDesignerUnits units = Units;
  {
    TktxOptionsEditor dialog(this);
    dialog.ShowModal();
  }
  // ReportPageUnits follows only a real change of unit; closing the dialog with the same unit
  // leaves it alone.
  if (Units != units)
    ReportPageUnits = Units;
  if (dynamic_cast<TktxDialogPage*>(Page))
    FWorkspace->GridX = FWorkspace->GridY = GridSize[3];
  FWorkspace->Repaint();
  FCodeWindow->Repaint();
}

void TktxDesignerForm::AboutCmdExecute(TObject*) {
  TktxAboutForm dialog(this);
  dialog.ShowModal();
}
