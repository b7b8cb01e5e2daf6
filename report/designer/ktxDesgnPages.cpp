// The designer window's pages, object lists, modification tracking and
// undo.
#include <cmath>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnClipboard.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxReportTree.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxUndoBuffer.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDMPClass.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"

namespace {

// The lists hold untyped pointers, so an object must be cast to TObject* before it is added, as
// the Add calls here do; the way back starts from TObject as well. An entry that is no
// TktxComponent comes out as null.
TktxComponent* AsComponent(Pointer p) {
  return dynamic_cast<TktxComponent*>(static_cast<TObject*>(p));
}

// Takes 96 pixels to the inch of 25.4 mm and rounds to the nearest pixel: a sheet 210 mm wide
// gives 210 * 96 / 25.4 = 793.7, so 794.
Integer MmToPixels(Extended mm) {
  return Integer(std::lround(mm * 96 / 25.4));
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared lists

TktxComponent* TktxDesignerForm::FirstSelected() const {
  return FSelectedList.Count() > 0 ? AsComponent(FSelectedList[0]) : nullptr;
}

Integer TktxDesignerForm::SelectedCount() const {
  return FSelectedList.Count();
}

// With no objects passed, the page shown becomes the selection; it stays empty just when the code
// is shown and Page is null. Nothing but the lists changes here: a caller that wants the tool
// windows to follow calls DoSelectionChanged afterwards, as FindOnPage does.
void TktxDesignerForm::SelectObjects(const std::vector<TktxComponent*>& objects) {
  FSelectedList.Clear();
  for (TktxComponent* obj : objects)
    FSelectedList.Add(static_cast<TObject*>(obj));
  if (FSelectedList.Count() == 0 && Page)
    FSelectedList.Add(static_cast<TObject*>(Page));
  SyncBaseLists();
}

// Copies the window's own lists into Objects and SelectionList, which are handed to the inspector.
// The copy goes one way: a change made straight in SelectionList is lost here unless
// DoSelectionChanged has first taken it over into FSelectedList.
void TktxDesignerForm::SyncBaseLists() {
  Objects.clear();
  for (Pointer p : FObjectsList.List())
    Objects.push_back(AsComponent(p));
  SelectionList.clear();
  for (Pointer p : FSelectedList.List())
    SelectionList.push_back(AsComponent(p));
}

// ---------------------------------------------------------------------------
// Pages

Integer TktxDesignerForm::GetPageIndex() const {
  // The result is -1 while the code is shown or when the page is not in the report. SetPage adds 1
  // to it, so the code lands on tab 0 and page 0 on tab 1.
  if (!Page || !Report)
    return -1;
  for (Integer i = 0; i < Report->PagesCount(); ++i)
    if (Report->Pages(i) == Page)
      return i;
  return -1;
}

// Shows a page, or the code when value is null. The old page's window and objects are let go
// first, then the workspace is set up for the kind of page, and ReloadObjects fills the lists
// again.
void TktxDesignerForm::SetPage(TktxPage* value) {
  TktxCustomDesigner::SetPage(value);
  AttachDialogForm(false);
  {
    // Setting the tab index can call back into TabChanging and TabChange; the flag makes both
    // return at once, so the page is not set a second time from within.
    FUpdatingTabs = true;
    TryFinally([&] { FTabs->SetTabIndex(GetPageIndex() + 1); }, [&] { FUpdatingTabs = false; });
  }
  // Remembers the tab now shown, because TabChanging needs to know which tab is being left when it
  // stores the scroll position and looks for edited code.
  FLastTab = FTabs->TabIndex();
  FScrollBoxPanel->SetVisible(value != nullptr);
  FCodePanel->SetVisible(value == nullptr);
  UpdateObjectsToolbar();
  UpdateControls();
  // The new page's settings below lay out the objects the workspace holds:
  // those of the page left must not be laid out by them.
  FObjectsList.Clear();
  FSelectedList.Clear();
  FWorkspace->Page = nullptr;
  SyncBaseLists();
  // With the code shown there is no page to lay out: the workspace leaves its parent, the object
  // lists stay empty, and ReloadObjects is not reached.
  if (!value) {
    FWorkspace->SetParent(nullptr);
    if (Visible() && FCodeWindow->CanFocus())
      FCodeWindow->SetFocus();
    return;
  }
  // A dot-matrix page is a report page too, so it takes this branch and differs just in its units,
  // characters instead of ReportPageUnits. The user's scale applies here, while data and dialog
  // pages are held at 1.
  if (dynamic_cast<TktxReportPage*>(value)) {
    FWorkspace->SetParent(FScrollBox);
    FWorkspace->SetAlign(alNone);
    FWorkspace->SetColor(WorkspaceColor);
    FWorkspace->SetScale(FScale);
    SetUnits(dynamic_cast<TktxDMPPage*>(value) ? duChars : ReportPageUnits);
    UpdatePageDimensions();
  } else if (dynamic_cast<TktxDataPage*>(value)) {
    SetUnits(duPixels);
    FWorkspace->SetParent(FScrollBox);
    FWorkspace->SetAlign(alNone);
    FWorkspace->SetColor(WorkspaceColor);
    FWorkspace->SetScale(1);
    FWorkspace->SetGridType(gtData);
    FWorkspace->GridX = FWorkspace->GridY = GridSize[3];
    UpdatePageDimensions();
  } else if (auto* dialog = dynamic_cast<TktxDialogPage*>(value)) {
    SetUnits(duPixels);
    FDialogForm = dialog->Window();
    FWorkspace->SetParent(FDialogForm);
    FWorkspace->SetAlign(alClient);
    FWorkspace->SetGridType(gtDialog);
    FWorkspace->GridX = FWorkspace->GridY = GridSize[3];
    FWorkspace->SetColor(dialog->Color());
    FWorkspace->SetScale(1);
    // The workspace fills the dialog's window through alClient, so it is given no page size,
    // origin offset or margins of its own.
    FWorkspace->SetPageDimensions(0, 0, Rect(0, 0, 0, 0));
    FDialogForm->SetPosition(poDesigned);
    FDialogForm->SetBorderStyle(bsSizeable);
    // Needs FDialogForm to be set already, since AttachDialogForm returns at once without it. The
    // window gets its new parent and handlers before it is shown.
    AttachDialogForm(true);
    FDialogForm->Show();
  } else {
    Report->Errors->Add("Page object is not page");
    return;
  }
  ReloadObjects();
  // Comes last because UpdatePageDimensions has put both scroll bars back to 0; restoring the
  // position earlier would be undone.
  RestoreScrollPosition(FTabs->TabIndex());
}

// Scrolls back to the top left before passing the size on. SetModified calls PassPageDimensions
// directly instead, so that a page resized in the inspector keeps its scroll position.
void TktxDesignerForm::UpdatePageDimensions() {
  FScrollBox->HorzScrollBar()->SetPosition(0);
  FScrollBox->VertScrollBar()->SetPosition(0);
  PassPageDimensions();
}

void TktxDesignerForm::PassPageDimensions() {
  if (auto* page = dynamic_cast<TktxReportPage*>(Page)) {
    FWorkspace->SetOrigin(Point(10, 10));
    Integer height = MmToPixels(page->PaperHeight);
    // The height is multiplied before it is rounded: 297 mm becomes 1485 mm and 5613 pixels, where
    // five times the rounded 1123 would give 5615.
    if (page->LargeDesignHeight)
      height = MmToPixels(page->PaperHeight * 5);
    FWorkspace->SetPageDimensions(
        MmToPixels(page->PaperWidth), height,
        Rect(MmToPixels(page->LeftMargin), MmToPixels(page->TopMargin),
             MmToPixels(page->RightMargin), MmToPixels(page->BottomMargin)));
  } else if (auto* data = dynamic_cast<TktxDataPage*>(Page)) {
    FWorkspace->SetOrigin(Point(0, 0));
    FWorkspace->SetPageDimensions(Integer(std::lround(data->Width())),
                                  Integer(std::lround(data->Height())), Rect(0, 0, 0, 0));
  }
}

void TktxDesignerForm::ReloadTabTexts() {
  // The flag is simply cleared at the end, not put back to its former value, so this must not be
  // called inside another stretch that relies on FUpdatingTabs.
  FUpdatingTabs = true;
  TryFinally(
      [&] {
        TStrings* tabs = FTabs->Tabs();
        // Clearing the tabs loses the current one, so its index is kept and set again afterwards,
        // provided the new list still reaches that far.
        const Integer current = FTabs->TabIndex();
        tabs->BeginUpdate();
        TryFinally(
            [&] {
              tabs->Clear();
              tabs->Add(GetResources()->Get("dsCode"));
              for (Integer i = 0; i < Report->PagesCount(); ++i) {
                TktxPage* page = Report->Pages(i);
                TktxComponent::MarkForDesigner(page);
                auto* reportPage = dynamic_cast<TktxReportPage*>(page);
                // The first match names the tab: the subreport object's name, the data caption,
                // the page's own name, or a numbered caption. An unnamed page at index 2 gets the
                // number 3.
                if (reportPage && reportPage->Subreport)
                  tabs->Add(reportPage->Subreport->Name());
                else if (dynamic_cast<TktxDataPage*>(page))
                  tabs->Add(GetResources()->Get("dsData"));
                else if (!page->Name().empty())
                  tabs->Add(page->Name());
                else
                  tabs->Add(GetResources()->Get("dsPage") + IntToStr(i + 1));
              }
            },
            [&] { tabs->EndUpdate(); });
        if (current >= 0 && current < tabs->Count())
          FTabs->SetTabIndex(current);
      },
      [&] { FUpdatingTabs = false; });
}

// Besides a page index this takes -1 for the code and -2 for the first page that is not a data
// page. An index beyond the last page, as when an undo has removed pages, falls back to page 0.
void TktxDesignerForm::ReloadPages(Integer index) {
  AttachDialogForm(false);
  ReloadTabTexts();

  if (index == -1) {
    SetPage(nullptr);
  } else if (index == -2) {
    for (Integer i = 0; i < Report->PagesCount(); ++i)
      if (!dynamic_cast<TktxDataPage*>(Report->Pages(i))) {
        SetPage(Report->Pages(i));
        return;
      }
  } else if (index >= 0 && index < Report->PagesCount()) {
    SetPage(Report->Pages(index));
  } else if (Report->PagesCount() > 0) {
    SetPage(Report->Pages(0));
  }
}

// The data page is made ahead of the report page. TabChange and MoveTab count on that order: they
// treat tab 1, which is page index 0, as the data page's.
void TktxDesignerForm::MakeNewPage() {
  auto* data = new TktxDataPage(Report);
  data->SetName("Data");
  TktxReportPage* page =
      Report->DotMatrixReport ? new TktxDMPPage(Report) : new TktxReportPage(Report);
  page->SetDefaults();
  page->SetName("Page1");
}

void TktxDesignerForm::ReloadReport() {
  if (Report->PagesCount() == 0)
    MakeNewPage();
  if (!IsPreviewDesigner)
    Report->EnsureDataPage();
  // The code window must hold the new report's script before SetModified runs below, because
  // StoreCode copies the window's text into the report and would otherwise overwrite the script
  // with the former one.
  FCodeWindow->SetLines(Report->ScriptText());
  UpdateScriptLanguage();
  ReloadPages(-2);
  UpdateRecentFiles(Report->FileName);
  UpdateCaption();
  UpdateStyleList();
  FPictureCache.Clear();
  for (TktxComponent* obj : Report->AllObjects())
    if (auto* picture = dynamic_cast<TktxPictureView*>(obj))
      FPictureCache.AddPicture(picture);
  // The order matters: SetModified adds an undo entry even when passed false, so after the
  // clearing the buffer starts with the loaded state as its first entry. That is why Undo asks for
  // at least two.
  FUndoBuffer->ClearUndo();
  SetModified(false);
}

void TktxDesignerForm::ReloadObjects() {
  FObjectsList.Clear();
  if (Page) {
    for (TktxComponent* obj : Page->AllObjects())
      FObjectsList.Add(static_cast<TObject*>(obj));
    // The report and the page themselves close the list after the page's objects. UpdateCommands
    // relies on these two extra entries when it takes a count of 2 or less as a page with nothing
    // to select.
    FObjectsList.Add(static_cast<TObject*>(Report));
    FObjectsList.Add(static_cast<TObject*>(Page));
  }
  FSelectedList.Clear();
  if (Page)
    FSelectedList.Add(static_cast<TObject*>(Page));
  // Has to run before the inspector calls below, which are given Objects and SelectionList rather
  // than the window's own lists.
  SyncBaseLists();
  FWorkspace->Page = Page;
  FWorkspace->AdjustBands(true);
  FWorkspace->UpdateView();
  FInspector->FillObjectList(Objects);
  FInspector->AssignSelection(&SelectionList);
  FDataTree->UpdateItems();
  FReportTree->Rebuild();
  DoSelectionChanged(this);
}

// Lets go of the object pointers held by the lists, inspector and workspace before undo or redo
// replaces the objects. Page itself stays set, since the callers still need it; ReloadPages
// afterwards fills everything again.
void TktxDesignerForm::Lock() {
  AttachDialogForm(false);
  FObjectsList.Clear();
  FSelectedList.Clear();
  SyncBaseLists();
  FInspector->AssignSelection(nullptr);
  FWorkspace->ForgetObjects();
  FWorkspace->Page = nullptr;
  FWorkspace->Repaint();
}

TStrings* TktxDesignerForm::GetCode() {
  return FCodeWindow->Lines();
}

void TktxDesignerForm::StoreCode() {
  if (Report)
    Report->ScriptText()->Assign(FCodeWindow->Lines());
}

// ---------------------------------------------------------------------------
// Modification and undo

void TktxDesignerForm::DoModify(TObject* sender) {
  // Tells SetModified who made the change, so that it can leave that part of the window alone. It
  // holds for one change: SetModified resets it to null at its end.
  FModifiedBy = sender;
  SetModified(true);
}

void TktxDesignerForm::SetModified(bool value) {
  TktxCustomDesigner::SetModified(value);
  // The code goes into the report before the undo entry is taken, so the entry holds the script as
  // it stands in the code window.
  StoreCode();
  SyncBaseLists();
  // An entry is added whatever value is. In a preview designer it holds the page shown, otherwise
  // the whole report; the redo entries are dropped because they no longer follow from the current
  // state.
  if (FUndoBuffer) {
    if (IsPreviewDesigner && Page)
      FUndoBuffer->AddUndo(Page);
    else
      FUndoBuffer->AddUndo(Report);
    FUndoBuffer->ClearRedo();
  }
  // A change from the formatting toolbars leaves them as the user set them;
  // the commands follow every change all the same (Undo above all).
  if (FModifiedBy != this)
    UpdateControls();
  else
    UpdateCommands();
  // A page changed in the inspector shows its new name on its tab and its
  // new size at once.
  if (FModifiedBy == FInspector && Page && FirstSelected() == Page) {
    ReloadTabTexts();
    PassPageDimensions();
  }
  // The workspace and the inspector are refreshed unless the change came from them. A direct call
  // of SetModified, with no sender noted, refreshes both.
  if (FModifiedBy != FWorkspace) {
    FWorkspace->UpdateView();
    FWorkspace->Repaint();
  }
  if (FModifiedBy != FInspector)
    FInspector->RefreshProperties();
  FReportTree->Rebuild();
  FModifiedBy = nullptr;
}

namespace {

// A new empty page of the kind of page, without an owner.
std::unique_ptr<TktxReportPage> NewPageLike(TktxPage* page) {
  if (dynamic_cast<TktxDMPPage*>(page))
    return std::make_unique<TktxDMPPage>(nullptr);
  return std::make_unique<TktxReportPage>(nullptr);
}

}  // namespace

void TktxDesignerForm::UndoCmdExecute(TObject*) {
  // A toolbar box has no undo; the page's would change what it is typed for.
  if (TypingBox())
    return;
  // The command goes to whatever is being edited: first an edit box, then the code window when no
  // page is shown, and last the page or report through the undo buffer.
  if (TCustomEdit* edit = UndoingEdit()) {
    edit->Undo();
    return;
  }
  if (!Page) {
    FCodeWindow->Undo();
    return;
  }
  // The oldest entry is the state to return to, so a single entry means there is nothing to undo.
  if (FUndoBuffer->UndoCount() < 2)
    return;
  Lock();
  StoreCode();
  // Read before the reload, because showing the page moves the scroll bars; both are set back
  // after ReloadPages.
  Integer h = FScrollBox->HorzScrollBar()->Position();
  Integer v = FScrollBox->VertScrollBar()->Position();
  Integer index = 1;
  if (IsPreviewDesigner) {
    std::unique_ptr<TktxReportPage> page = NewPageLike(Page);
    FUndoBuffer->AddRedo(Page);
    // The position is looked up through Page and so must be read before the page is deleted. Page
    // is then cleared, so that nothing reaches the deleted object while the new one is filled.
    Integer position = GetPageIndex();
    delete Page;
    Page = nullptr;
    FUndoBuffer->GetUndo(page.get());
    page->SetParent(Report);
    Report->SetChildIndex(page.get(), position);
    // The base class method just records the page here; showing it is left to ReloadPages below.
    // The release ends the local ownership, the page having been put under Report.
    TktxCustomDesigner::SetPage(page.release());
    index = position;
  } else {
    index = GetPageIndex();
    FUndoBuffer->AddRedo(Report);
    FUndoBuffer->GetUndo(Report);
    FCodeWindow->SetLines(Report->ScriptText());
  }
  ReloadPages(index);
  FScrollBox->HorzScrollBar()->SetPosition(h);
  FScrollBox->VertScrollBar()->SetPosition(v);
  if (!Modified)
    SaveCmd->SetEnabled(CheckOp(drDontSaveReport));
  UpdateControls();
}

void TktxDesignerForm::RedoCmdExecute(TObject*) {
  // An edit box has no redo; the report's would drop the text being typed.
  if (FUndoBuffer->RedoCount() == 0 || !Page || UndoingEdit() || TypingBox())
    return;
  Lock();
  Integer h = FScrollBox->HorzScrollBar()->Position();
  Integer v = FScrollBox->VertScrollBar()->Position();
  Integer index = 1;
  if (IsPreviewDesigner) {
    std::unique_ptr<TktxReportPage> page = NewPageLike(Page);
    FUndoBuffer->GetRedo(page.get());
    // Redo stores the state after loading it, as it becomes the newest undo entry. Undo works the
    // other way round and stores the state it leaves before loading the older one.
    FUndoBuffer->AddUndo(page.get());
    Integer position = GetPageIndex();
    delete Page;
    Page = nullptr;
    page->SetParent(Report);
    Report->SetChildIndex(page.get(), position);
    TktxCustomDesigner::SetPage(page.release());
    index = position;
  } else {
    index = GetPageIndex();
    Report->Reloading = true;
    TryFinally([&] { FUndoBuffer->GetRedo(Report); }, [&] { Report->Reloading = false; });
    FUndoBuffer->AddUndo(Report);
    FCodeWindow->SetLines(Report->ScriptText());
  }
  ReloadPages(index);
  FScrollBox->HorzScrollBar()->SetPosition(h);
  FScrollBox->VertScrollBar()->SetPosition(v);
  UpdateControls();
}

// ---------------------------------------------------------------------------
// Selection and editing

void TktxDesignerForm::DoSelectionChanged(TObject* sender) {
  if (FUpdatingTabs)
    return;
  const bool fromTree = sender == FReportTree || sender == FReportTree->Tree;
  if (sender == FInspector || fromTree) {
    // The tool window picked an object in the list it shares with the
    // window.
    FSelectedList.Clear();
    for (TktxComponent* obj : SelectionList)
      FSelectedList.Add(static_cast<TObject*>(obj));
  }
  // An object of another page picked in the report tree: its page is shown
  // with the object selected on it.
  TktxComponent* first = FirstSelected();
  // The picked object is kept in first, because SetPage empties the lists and selects the page.
  // That call comes back here with this as sender, so it does not enter this branch again; the
  // object is selected after it.
  if (fromTree && first && first != Report && first->Page() && first->Page() != Page) {
    TktxPage* page = first->Page();
    SetPage(page);
    SelectObjects({first});
    FWorkspace->SelectionChanged();
  }
  SyncBaseLists();
  if (!fromTree)
    FReportTree->SelectCurrent();
  // The workspace's marks and the status texts follow a selection made
  // elsewhere.
  if (sender != FWorkspace) {
    FWorkspace->UpdateView();
    FWorkspace->Repaint();
  }
  if (sender != FInspector)
    FInspector->AssignSelection(&SelectionList);
  FDataTree->SelectDatasetOfSelection();
  UpdateControls();
}

void TktxDesignerForm::EditSelected() {
  TktxComponent* first = FirstSelected();
  if (!first || first->Restrictions.Contains(rfDontEdit))
    return;
  std::unique_ptr<TktxComponentEditor> editor =
      ktxGetComponentEditorRegistry()->CreateEditorFor(first, this, nullptr);
  // An editor that returns false leaves no undo entry. When the page itself was edited its size
  // may have changed, so the dimensions are passed on too.
  if (editor && editor->Edit()) {
    SetModified(true);
    if (first == Page)
      UpdatePageDimensions();
  }
}

void TktxDesignerForm::UpdateControls() {
  if (!UndoCmd)
    return;
  UpdateCommands();
  UpdateFormatControls();
  // The scale can be chosen for report pages alone, as SetPage holds the other kinds at 1.
  if (FScaleCB)
    FScaleCB->SetEnabled(dynamic_cast<TktxReportPage*>(Page) != nullptr);
  if (FStatusBar->Panels()->Count() > 2)
    FStatusBar->Panels()->Items(2)->SetText(SelectionDescription());
}

void TktxDesignerForm::UpdateSaveCommand() {
  // A value typed into the inspector and not yet entered is a change too:
  // Save takes it first.
  const bool typed = FInspector && FInspector->Edit1->Modified();
  SaveCmd->SetEnabled((Modified || typed) && CheckOp(drDontSaveReport));
}

void TktxDesignerForm::UpdateCommands() {
  if (!UndoCmd)
    return;
  TktxComponent* first = FirstSelected();
  const Integer count = SelectedCount();
  const bool hasPage = Page != nullptr;
  UndoCmd->SetEnabled(FUndoBuffer && FUndoBuffer->UndoCount() > 1);
  RedoCmd->SetEnabled(FUndoBuffer && FUndoBuffer->RedoCount() > 0 && hasPage);
  // With the code shown, cut and copy stay enabled whatever the selection. On a page they need a
  // selected object, and the page itself does not count as one.
  const bool copyable = count > 0 ? (first != Page || !hasPage) : !hasPage;
  CutCmd->SetEnabled(copyable);
  CopyCmd->SetEnabled(copyable);
  TimerTimer(this);
  auto* reportPage = dynamic_cast<TktxReportPage*>(Page);
  PageSettingsCmd->SetEnabled(reportPage && CheckOp(drDontChangePageOptions));
  // More than two pages are needed so that the data page and one other remain: a report with just
  // Data and Page1 keeps Page1, and with a third page deleting is possible.
  DeletePageCmd->SetEnabled(Report->PagesCount() > 2 && hasPage &&
                            !dynamic_cast<TktxDataPage*>(Page) && !Page->IsInherited() &&
                            CheckOp(drDontDeletePage));
  UpdateSaveCommand();
  const bool deletable = count > 0 && hasPage && first != Page;
  DeleteCmd->SetEnabled(deletable);
  BringToFrontCmd->SetEnabled(deletable);
  SendToBackCmd->SetEnabled(deletable);
  SelectAllCmd->SetEnabled(!(hasPage && FObjectsList.Count() <= 2));
  EditCmd->SetEnabled(count == 1 && hasPage);
  GroupCmd->SetEnabled(deletable && first != Report);
  UngroupCmd->SetEnabled(deletable && first != Report);
}

// ---------------------------------------------------------------------------
// Page tabs

void TktxDesignerForm::StoreScrollPosition(Integer tab) {
  // Kept as text, horizontal before vertical, such as 120:40. Tab 0 is the code, which does not
  // use this scroll box, and so has no entry.
  if (tab >= 1 && tab <= 254)
    FScrollPositions[tab] = IntToStr(FScrollBox->HorzScrollBar()->Position()) + ":" +
                            IntToStr(FScrollBox->VertScrollBar()->Position());
}

void TktxDesignerForm::RestoreScrollPosition(Integer tab) {
  if (tab < 1 || tab > 254 || FScrollPositions[tab].empty())
    return;
  const AnsiString& s = FScrollPositions[tab];
  size_t colon = s.find(':');
  FScrollBox->HorzScrollBar()->SetPosition(StrToIntDef(s.substr(0, colon), 0));
  FScrollBox->VertScrollBar()->SetPosition(StrToIntDef(s.substr(colon + 1), 0));
}

void TktxDesignerForm::TabChanging(TObject*, Integer, bool& allowChange) {
  if (FUpdatingTabs)
    return;
  // Refusing the change here keeps a preview designer on its page, and keeps the page in place
  // while a script runs.
  if (IsPreviewDesigner || FScriptRunning) {
    allowChange = false;
    return;
  }
  // Typing in the code window is taken up as one change when its tab is left, giving one undo
  // entry for the whole visit.
  if (FLastTab == 0 && FCodeWindow->Modified) {
    SetModified(true);
    FCodeWindow->Modified = false;
  }
  StoreScrollPosition(FLastTab);
}

void TktxDesignerForm::TabChange(Integer newTab) {
  if (FUpdatingTabs)
    return;
  // Restrictions push the choice to the right: tab 0 without the right to edit the script becomes
  // 1, and without the right to edit datasets 2, which shows Pages(1). SetPage then moves the tab
  // control to the page really shown.
  if (newTab == 0) {
    if (CheckOp(drDontEditReportScript)) {
      SetPage(nullptr);
      return;
    }
    newTab = 1;
  }
  if (newTab == 1 && !CheckOp(drDontEditInternalDatasets))
    newTab = 2;
  if (newTab - 1 < Report->PagesCount())
    SetPage(Report->Pages(newTab - 1));
}

// ---------------------------------------------------------------------------
// A dialog page's window hosted in the designer

void TktxDesignerForm::AttachDialogForm(bool attach) {
  if (!FDialogForm)
    return;
  if (attach) {
    // The window sits in the page area, where a report page would be.
    FDialogForm->FreeNotification(this);
    FDialogForm->SetParent(FScrollBox);
    FDialogForm->OnModify = [this](TObject* sender) { DialogFormModify(sender); };
    FDialogForm->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
      DialogFormKeyDown(sender, key, shift);
    };
    FDialogForm->OnKeyUp = [this](TObject*, Word& key, TShiftState shift) {
      FWorkspace->KeyUp(key, shift);
    };
    FDialogForm->OnKeyPress = [this](TObject*, char& key) {
      FWorkspace->Perform(WM_CHAR, static_cast<unsigned char>(key), 0);
    };
    return;
  }
  // The workspace is taken out first, so it does not stay a child of a window the designer no
  // longer holds. Dropping the handlers below matters as well: they capture this designer.
  if (FWorkspace->Parent() == FDialogForm)
    FWorkspace->SetParent(nullptr);
  FDialogForm->SetParent(nullptr);
  FDialogForm->Hide();
  FDialogForm->OnModify = nullptr;
  FDialogForm->OnKeyDown = nullptr;
  FDialogForm->OnKeyUp = nullptr;
  FDialogForm->OnKeyPress = nullptr;
  FDialogForm->RemoveFreeNotification(this);
  FDialogForm = nullptr;
}

void TktxDesignerForm::Notification(TComponent* component, TOperation operation) {
  TktxCustomDesigner::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FDialogForm)
    FDialogForm = nullptr;
}

// Moving or sizing the hosted window by hand writes its bounds back to the dialog page and records
// a change.
void TktxDesignerForm::DialogFormModify(TObject*) {
  auto* dialog = dynamic_cast<TktxDialogPage*>(Page);
  if (!dialog || !FDialogForm)
    return;
  dialog->SetLeft(FDialogForm->Left());
  dialog->SetTop(FDialogForm->Top());
  dialog->SetWidth(FDialogForm->Width());
  dialog->SetHeight(FDialogForm->Height());
  SetModified(true);
}

void TktxDesignerForm::DialogFormKeyDown(TObject*, Word& key, TShiftState shift) {
  // The sets are compared whole, so Ctrl with Shift or Alt does not match. Letter keys arrive as
  // their capital letters' codes, which is why a char can be compared. The key goes on to the
  // workspace afterwards in either case.
  if (shift == TShiftState{ssCtrl}) {
    struct TCommandKey {
      char Key;
      TAction* Command;
    };
    const TCommandKey commands[] = {{'C', CopyCmd}, {'V', PasteCmd}, {'X', CutCmd},
                                    {'Z', UndoCmd}, {'Y', RedoCmd},  {'A', SelectAllCmd},
                                    {'S', SaveCmd}};
    for (const TCommandKey& c : commands)
      if (key == Word(c.Key) && c.Command->Enabled())
        c.Command->Execute();
  }
  FWorkspace->KeyDown(key, shift);
}

// ---------------------------------------------------------------------------
// Dragging page tabs

void TktxDesignerForm::CreateTabPopup() {
  TabPopup = new TPopupMenu(this);
  for (TAction* action : {NewPageCmd, NewDialogCmd, DeletePageCmd, PageSettingsCmd}) {
    auto* item = new TMenuItem(this);
    item->SetAction(action);
    TabPopup->Items()->Add(item);
  }
  FTabs->SetPopupMenu(TabPopup);
  // A drag needs the left button pressed on the tabs first; a button already held when the mouse
  // comes in from elsewhere does not start one.
  FTabs->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, Integer, Integer) {
    FTabDragArmed = button == mbLeft;
  };
  FTabs->OnMouseMove = [this](TObject*, TShiftState shift, Integer, Integer) {
    if (FTabDragArmed && shift.Contains(ssLeft) && !FTabs->Dragging())
      FTabs->BeginDrag(false);
  };
  FTabs->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) {
    FTabDragArmed = false;
  };
  FTabs->OnDragOver = [](TObject*, TObject* source, Integer, Integer, TDragState, bool& accept) {
    accept = dynamic_cast<TTabSet*>(source) != nullptr;
  };
  FTabs->OnDragDrop = [this](TObject*, TObject*, Integer x, Integer y) {
    FTabDragArmed = false;
    MoveTab(FTabs->TabIndex(), FTabs->ItemAtPos(Point(x, y)));
  };
}

void TktxDesignerForm::MoveTab(Integer fromTab, Integer toTab) {
  // Tabs 0 and 1, the code and the data page, stay where they are, and a drop outside the page
  // tabs is ignored.
  if (fromTab <= 1 || toTab <= 1 || fromTab == toTab || toTab - 1 >= Report->PagesCount())
    return;
  // Tab numbers are one above page indexes. Dragging tab 3 onto tab 2 takes Pages(2) to index 1,
  // so Data, Page1, Page2 becomes Data, Page2, Page1, and page 1 is shown.
  TktxPage* page = Report->Pages(fromTab - 1);
  Report->SetChildIndex(page, toTab - 1);
  ReloadPages(toTab - 1);
  SetModified(true);
}
