// The designer window's menus and texts: the main menu bound to the
// commands, the recent-file entries of the File menu, the page popup with
// the entries a component editor adds, and the captions taken from the
// designer's string table.
#include <memory>

#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxEditVar.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxView.h"
#include "report/output/ktxPreviewControls.h"

namespace {

// The tag of the File menu's recent-file entries.
constexpr Integer kRecentFileTag = 100;

// The owner frees the item along with the form; the parent only decides where it shows. An item
// made without a caption stays blank until an action or Localize gives it a text.
TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const AnsiString& caption = "") {
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// The item takes its text from the action, so Localize sets captions on the actions and leaves
// these items alone.
TMenuItem* AddAction(TComponent* owner, TMenuItem* parent, TAction* action) {
  TMenuItem* item = AddItem(owner, parent);
  item->SetAction(action);
  return item;
}

TMenuItem* AddLine(TComponent* owner, TMenuItem* parent) {
  return AddItem(owner, parent, "-");
}

}  // namespace

// Builds the structure only. The top-level items stay without text until Localize runs, and
// Localize reaches them through FileMI, EditMI and the rest, so it must come after this. The
// actions must exist already, because their pointers are copied into the lists here; the order in
// a list is the order in the menu.
void TktxDesignerForm::CreateMenus() {
  MainMenu = new TMainMenu(this);
  // Manual hotkeys keep the menu from putting accelerator marks into captions by itself.
  // RecentFileClick and LangSelectClick read a file name and a language name back from a caption,
  // so the text must stay as it was set.
  MainMenu->SetAutoHotkeys(maManual);
  TMenuItem* root = MainMenu->Items();

  FileMI = AddItem(this, root);
  for (TAction* action : {NewItemCmd, NewReportCmd, NewPageCmd, NewDialogCmd, OpenCmd, SaveCmd,
                          SaveAsCmd, PreviewCmd, PageSettingsCmd})
    AddAction(this, FileMI, action);
  // Marks the place of the recent files: UpdateRecentMenu inserts right below this line and shows
  // it once the list has entries. The second separator stays visible above ExitCmd.
  FRecentSeparator = AddLine(this, FileMI);
  FRecentSeparator->SetVisible(false);
  AddLine(this, FileMI);
  AddAction(this, FileMI, ExitCmd);

  EditMI = AddItem(this, root);
  for (TAction* action : {UndoCmd, RedoCmd, CutCmd, CopyCmd, PasteCmd, DeleteCmd, DeletePageCmd,
                          SelectAllCmd, GroupCmd, UngroupCmd, EditCmd, FindCmd, ReplaceCmd,
                          FindNextCmd, BringToFrontCmd, SendToBackCmd})
    AddAction(this, EditMI, action);

  ReportMI = AddItem(this, root);
  for (TAction* action : {ReportDataCmd, VariablesCmd, ReportStylesCmd, ReportOptionsCmd})
    AddAction(this, ReportMI, action);

  ViewMI = AddItem(this, root);
  TMenuItem* toolbars = AddAction(this, ViewMI, ToolbarsCmd);
  for (TAction* action : {StandardTBCmd, TextTBCmd, FrameTBCmd, AlignTBCmd, ExtraTBCmd,
                          InspectorTBCmd, DataTreeTBCmd, ReportTreeTBCmd})
    AddAction(this, toolbars, action);
  for (TAction* action : {ShowRulersCmd, ShowGuidesCmd, DeleteGuidesCmd, OptionsCmd})
    AddAction(this, ViewMI, action);
  ConnectionsMI = AddItem(this, ViewMI);
  ConnectionsMI->OnClick = [this](TObject* sender) { ConnectionsMIClick(sender); };

  HelpMI = AddItem(this, root);
  for (TAction* action : {HelpContentsCmd, AboutCmd})
    AddAction(this, HelpMI, action);
  SetMenu(MainMenu);

  CreatePagePopup();
  CreateTabPopup();
}

// FEditorSeparator and FEditorEndSeparator are added side by side, and PagePopupPopup fills the
// gap between them at each opening. Both must stay in the menu, in this order, as that method
// finds its place by them. FWorkspace must exist before this runs, since the popup is attached to
// it at the end.
void TktxDesignerForm::CreatePagePopup() {
  PagePopup = new TPopupMenu(this);
  TMenuItem* root = PagePopup->Items();
  FEditMI = AddAction(this, root, EditCmd);
  AddChildMI = AddItem(this, root);
  AddChildMI->OnClick = [this](TObject* sender) { AddChildMIClick(sender); };
  FEditorSeparator = AddLine(this, root);
  FEditorEndSeparator = AddLine(this, root);
  for (TAction* action : {CutCmd, CopyCmd, PasteCmd, DeleteCmd, SelectAllCmd})
    AddAction(this, root, action);
  AddLine(this, root);
  AddAction(this, root, BringToFrontCmd);
  AddAction(this, root, SendToBackCmd);
  TabOrderMI = AddItem(this, root);
  TabOrderMI->OnClick = [this](TObject* sender) { TabOrderMIClick(sender); };
  PagePopup->OnPopup = [this](TObject* sender) { PagePopupPopup(sender); };
  FWorkspace->SetPopupMenu(PagePopup);
}

// Runs as the popup opens and fits it to the first selected component and the current page. With
// nothing selected, or no editor for the component, the edit entry is greyed and only the fixed
// entries remain.
void TktxDesignerForm::PagePopupPopup(TObject*) {
  TMenuItem* root = PagePopup->Items();
  // The entries of the last opening (separators among them) sit between
  // the two fixed separators.
  const Integer first = root->IndexOf(FEditorSeparator) + 1;
  // Deleting an item takes it out of the menu, so the next one moves up to the same index and
  // first never has to advance. With three old entries the loop deletes at first three times, then
  // meets FEditorEndSeparator there and stops.
  while (root->Items(first) != FEditorEndSeparator)
    delete root->Items(first);

  TktxComponent* selected = FirstSelected();
  auto* band = dynamic_cast<TktxBand*>(selected);
  // AddChildMIClick repeats this test before it acts, so the two must change together. A null
  // selection passes through the casts as null and hides the entry.
  AddChildMI->SetVisible(band && !dynamic_cast<TktxColumnFooter*>(band) &&
                         !dynamic_cast<TktxOverlay*>(band));
  TabOrderMI->SetVisible(dynamic_cast<TktxDialogPage*>(Page) != nullptr);

  // The editor fills this temporary menu; copies go into the popup because scratch and its items
  // are gone when the method returns. It is declared before editor so that it outlives the editor
  // that was given its address.
  TPopupMenu scratch(nullptr);
  std::unique_ptr<TktxComponentEditor> editor =
      selected ? ktxGetComponentEditorRegistry()->CreateEditorFor(selected, this, &scratch)
               : nullptr;
  if (!editor) {
    FEditMI->SetEnabled(false);
    FEditorSeparator->SetVisible(false);
    return;
  }
  const bool canEdit = editor->CanEdit();
  FEditMI->SetEnabled(canEdit);
  FEditMI->SetDefault(canEdit);
  editor->FillMenu();
  TMenuItem* filled = scratch.Items();
  FEditorSeparator->SetVisible(filled->Count() > 0);
  // Going backwards while always inserting at the same index keeps the editor's order: from A, B,
  // C the popup gets C, then B C, then A B C.
  for (Integer i = filled->Count() - 1; i >= 0; --i) {
    TMenuItem* source = filled->Items(i);
    auto* item = new TMenuItem(this);
    item->SetCaption(source->Caption());
    // The tag is what identifies the entry to RunMenuItem later. Besides it only caption, check
    // mark and bitmap are carried over; submenus and click handlers of the source item are not.
    item->SetTag(source->Tag());
    item->SetChecked(source->Checked());
    if (source->HasBitmap())
      item->SetBitmap(source->Bitmap());
    item->OnClick = [this](TObject* sender) { EditorMenuClick(sender); };
    root->Insert(first, item);
  }
}

// The editor that filled the menu no longer exists, so a new one is made for the first selected
// component and finds the command by the item's tag. It gets no menu, as nothing is filled here.
void TktxDesignerForm::EditorMenuClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  TktxComponent* selected = FirstSelected();
  if (!item || !selected)
    return;
  std::unique_ptr<TktxComponentEditor> editor =
      ktxGetComponentEditorRegistry()->CreateEditorFor(selected, this, nullptr);
  // The second argument is the opposite of the present check mark: a checked entry passes false,
  // an unchecked one true. The report is marked modified only if RunMenuItem returns true.
  if (editor && editor->RunMenuItem(item->Tag(), !item->Checked()))
    SetModified(true);
}

// ---------------------------------------------------------------------------
// Recent files

void TktxDesignerForm::UpdateRecentMenu() {
  FRecentSeparator->SetVisible(FRecentFiles->Count() > 0);
  // Old entries are recognised by their tag alone, so no other item of the File menu may carry
  // kRecentFileTag. Counting down keeps the indexes still to be visited valid after a deletion.
  for (Integer i = FileMI->Count() - 1; i >= 0; --i)
    if (FileMI->Items(i)->Tag() == kRecentFileTag)
      delete FileMI->Items(i);
  // Tested after the clean-up, so that entries made earlier disappear even when new ones may not
  // be shown.
  if (!CheckOp(drDontShowRecentFiles))
    return;
  for (Integer i = 0; i < FRecentFiles->Count(); ++i) {
    auto* item = new TMenuItem(this);
    item->SetCaption(FRecentFiles->Strings(i));
    item->SetTag(kRecentFileTag);
    item->OnClick = [this](TObject* sender) { RecentFileClick(sender); };
    // Each one goes just above the separator before Exit: the most recent,
    // added last, ends up first.
    FileMI->Insert(FileMI->IndexOf(FRecentSeparator) + 1, item);
  }
}

// The caption is the file name itself, as UpdateRecentMenu set it, so nothing may shorten or
// decorate it.
void TktxDesignerForm::RecentFileClick(TObject* sender) {
  if (!CheckOp(drDontLoadReport))
    return;
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item)
    return;
  // A copy: saving and loading rebuild the recent entries, this one too.
  const AnsiString fileName = item->Caption();
  LoadFile(fileName, true);
}

// ---------------------------------------------------------------------------
// Report menu and help

void TktxDesignerForm::VariablesCmdExecute(TObject*) {
  if (!CheckOp(drDontEditVariables))
    return;
  TktxVarEditorForm dialog(this);
  if (dialog.ShowModal() == mrOk) {
    SetModified(true);
    UpdateDataTree();
  }
}

// The topic follows from the object handed to Help. The order of the tests decides: a dialog page
// wins over whatever is selected on it, and the designer window is the fallback for all other
// pages.
void TktxDesignerForm::HelpContentsCmdExecute(TObject*) {
  if (!Page) {
    GetResources()->Help(FCodeWindow);
  } else if (dynamic_cast<TktxDialogPage*>(Page)) {
    GetResources()->Help(Page);
  } else if (dynamic_cast<TktxDialogComponent*>(FirstSelected())) {
    // The topic belongs to the base class of every dialog component.
    TktxDialogComponent component(nullptr);
    GetResources()->Help(&component);
  } else {
    GetResources()->Help(this);
  }
}

// ---------------------------------------------------------------------------
// Language

namespace {

// The key is put together on the first call and then kept. Reading in BuildLanguageMenu and
// writing in LangSelectClick both go through here, so they meet at the same place.
const AnsiString& LanguageKey() {
  static const AnsiString key = ktxRegistryPath + "\\Resources";
  return key;
}

}  // namespace

// Appends to ViewMI, so it has to run after CreateMenus, and only once: each call adds another
// separator and submenu.
void TktxDesignerForm::BuildLanguageMenu() {
  TStrings* languages = &GetResources()->LanguageNames;
  if (languages->Count() == 0)
    return;
  AnsiString stored;
  {
    // The block ends the registry object's life as soon as the name is read. Opening with false
    // does not create a missing key; stored then stays empty and no language gets the check mark.
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (registry.OpenKey(LanguageKey(), false))
      stored = registry.ReadString("Language");
  }
  AddLine(this, ViewMI);
  LanguageMI = AddItem(this, ViewMI, GetResourceString(2475));
  for (Integer i = 0; i < languages->Count(); ++i) {
    TMenuItem* entry = AddItem(this, LanguageMI, languages->Strings(i));
    // As radio items of one submenu the entries exclude each other, so LangSelectClick only has to
    // check the new one. The comparison with the stored name ignores case.
    entry->SetRadioItem(true);
    entry->SetChecked(AnsiSameText(entry->Caption(), stored));
    entry->OnClick = [this](TObject* sender) { LangSelectClick(sender); };
  }
}

// The new string table is loaded first because Localize takes its texts from it. The caption
// serves as the displayed name, as the key for LanguageFile and as the stored value that
// BuildLanguageMenu compares with later.
void TktxDesignerForm::LangSelectClick(TObject* sender) {
  auto* entry = dynamic_cast<TMenuItem*>(sender);
  if (!entry)
    return;
  entry->SetChecked(true);
  GetResources()->LoadFromFile(GetResources()->LanguageFile(entry->Caption()));
  Localize();
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (registry.OpenKey(LanguageKey(), false))
    registry.WriteString("Language", entry->Caption());
}

// ---------------------------------------------------------------------------
// Texts

void TktxDesignerForm::LocalizeToolbars() {
  // Ties each control to its string-table key, so a new control needs only another row. The
  // pointers are read when the method runs; the controls must have been created before.
  struct THint {
    TControl* Control;
    Integer Key;
  };
  const THint hints[] = {{NewB, 2350},
                         {OpenB, 2351},
                         {SaveB, 2352},
                         {PreviewB, 2353},
                         {NewPageB, 2354},
                         {NewDialogB, 2355},
                         {DeletePageB, 2356},
                         {PageSettingsB, 2357},
                         {VariablesB, 2358},
                         {CutB, 2359},
                         {CopyB, 2360},
                         {PasteB, 2361},
                         {UndoB, 2363},
                         {RedoB, 2364},
                         {GroupB, 2365},
                         {UngroupB, 2366},
                         {ShowGridB, 2367},
                         {AlignToGridB, 2368},
                         {SetToGridB, 2369},
                         {FScaleCB, 2370},
                         {AlignLeftsB, 2308},
                         {AlignHorzCentersB, 2309},
                         {AlignRightsB, 2310},
                         {AlignTopsB, 2311},
                         {AlignVertCentersB, 2312},
                         {AlignBottomsB, 2313},
                         {SpaceHorzB, 2314},
                         {SpaceVertB, 2315},
                         {CenterHorzB, 2316},
                         {CenterVertB, 2317},
                         {SameWidthB, 2318},
                         {SameHeightB, 2319},
                         {StyleCB, 2321},
                         {FontNameCB, 2322},
                         {FontSizeCB, 2323},
                         {BoldB, 2324},
                         {ItalicB, 2325},
                         {UnderlineB, 2326},
                         {FontColorB, 2327},
                         {HighlightB, 2328},
                         {RotateB, 2329},
                         {TextAlignLeftB, 2330},
                         {TextAlignCenterB, 2331},
                         {TextAlignRightB, 2332},
                         {TextAlignBlockB, 2333},
                         {TextAlignTopB, 2334},
                         {TextAlignMiddleB, 2335},
                         {TextAlignBottomB, 2336},
                         {FrameTopB, 2338},
                         {FrameBottomB, 2339},
                         {FrameLeftB, 2340},
                         {FrameRightB, 2341},
                         {FrameAllB, 2342},
                         {FrameNoB, 2343},
                         {ShadowB, 2344},
                         {FillColorB, 2345},
                         {FrameColorB, 2346},
                         {FrameStyleB, 2347},
                         {FrameWidthCB, 2348},
                         {FontB, 2461},
                         {OpenScriptB, 2300},
                         {SaveScriptB, 2301},
                         {RunScriptB, 2302},
                         {StepScriptB, 2303},
                         {StopScriptB, 2304},
                         {EvaluateB, 2305},
                         {BreakPointB, 2476},
                         {RunToCursorB, 2477}};
  for (const THint& h : hints) {
    h.Control->SetHint(GetResourceString(h.Key));
    h.Control->SetShowHint(true);
  }
  StandardTB->SetCaption(GetResourceString(2349));
  AlignTB->SetCaption(GetResourceString(2307));
  FTextTB->SetCaption(GetResourceString(2320));
  FFrameTB->SetCaption(GetResourceString(2337));
  if (ExtraToolsTB)
    ExtraToolsTB->SetCaption(GetResourceString(2371));
  LangL->SetCaption(GetResourceString(2306));
  // Item i takes key 2456 + i, so the order of the popup's items must match the string table. Key
  // 2461 is already the hint of FontB, which leaves room for five items, 2456 to 2460.
  for (Integer i = 0; i < RotationPopup->Items()->Count(); ++i)
    RotationPopup->Items()->Items(i)->SetCaption(GetResourceString(2456 + i));
  // The same scheme from 2462 on; 2472 is the filter of OpenScriptDialog, so ten items fit, 2462
  // to 2471.
  for (Integer i = 0; i < DMPPopup->Items()->Count(); ++i)
    DMPPopup->Items()->Items(i)->SetCaption(GetResourceString(2462 + i));
  OpenScriptDialog->SetFilter(GetResourceString(2472));
  SaveScriptDialog->SetFilter(GetResourceString(2473));
}

void TktxDesignerForm::Localize() {
  // Can run again whenever the string table changes, as LangSelectClick does to switch a running
  // designer. A caption set on an action reaches all the items bound to it: EditCmd changes in the
  // Edit menu and in the page popup at once. Items without an action get their captions separately
  // at the end.
  struct TCaption {
    TAction* Action;
    Integer Key;
  };
  const TCaption captions[] = {
      {NewItemCmd, 2418},      {NewReportCmd, 2419},     {NewPageCmd, 2420},
      {NewDialogCmd, 2421},    {OpenCmd, 2422},          {SaveCmd, 2423},
      {SaveAsCmd, 2424},       {VariablesCmd, 2425},     {PageSettingsCmd, 2426},
      {PreviewCmd, 2427},      {ExitCmd, 2428},          {UndoCmd, 2405},
      {RedoCmd, 2406},         {CutCmd, 2407},           {CopyCmd, 2408},
      {PasteCmd, 2409},        {GroupCmd, 2410},         {UngroupCmd, 2411},
      {DeleteCmd, 2412},       {DeletePageCmd, 2413},    {SelectAllCmd, 2414},
      {EditCmd, 2415},         {BringToFrontCmd, 2416},  {SendToBackCmd, 2417},
      {FindCmd, 2380},         {FindNextCmd, 2381},      {ReplaceCmd, 2382},
      {ReportDataCmd, 2384},   {ReportOptionsCmd, 2385}, {ReportStylesCmd, 2386},
      {DeleteGuidesCmd, 2399}, {OptionsCmd, 2400},       {HelpContentsCmd, 2402},
      {AboutCmd, 2403},        {ToolbarsCmd, 2388},      {TextTBCmd, 2390},
      {FrameTBCmd, 2391},      {InspectorTBCmd, 2394},   {StandardTBCmd, 2389},
      {AlignTBCmd, 2392},      {ExtraTBCmd, 2393},       {DataTreeTBCmd, 2395},
      {ReportTreeTBCmd, 2396}, {ShowRulersCmd, 2397},    {ShowGuidesCmd, 2398}};
  for (const TCaption& c : captions)
    c.Action->SetCaption(GetResourceString(c.Key));
  LocalizeToolbars();
  FileMI->SetCaption(GetResourceString(2378));
  EditMI->SetCaption(GetResourceString(2379));
  ReportMI->SetCaption(GetResourceString(2383));
  ViewMI->SetCaption(GetResourceString(2387));
  ConnectionsMI->SetCaption(GetResourceString(2474));
  HelpMI->SetCaption(GetResourceString(2401));
  AddChildMI->SetCaption(GetResourceString(2478));
  TabOrderMI->SetCaption(GetResourceString(2404));
}
