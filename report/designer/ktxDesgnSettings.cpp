// The designer window's stored options and placements.
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Docking.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxReportTree.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxDock.h"

namespace {

const char* const kSection = "Form4.TktxDesignerForm";
const char* const kInspectorSection = "Form4.TktxObjectInspector";

// The system window colour as settings store it.
constexpr Integer kWindowColor = Integer(0xFF000005);

// The built-in layout as one string, in the form of an ini file with semicolons for line breaks,
// so no value may contain one. Keys left out, such as Scale and Units, take the defaults given in
// ApplyState.
const char* const kDefaultState =
    "[Form4.TktxObjectInspector];Width=159;SplitPos=75;Split1Pos=65;Dock4=LeftDockSite2;"
    "[Form4.TktxDesignerForm];EditAfterInsert=1;Maximized=1;"
    "[Form4.TktxDataTreeForm];Width=143;Dock4=RightDockSite;"
    "[Form4.TktxReportTreeForm];Width=159;Dock4=LeftDockSite2;"
    "[Form4.TktxWatchForm];Height=100;Dock4=CodeDockSite;"
    "[ToolBar4.StandardTB];Float=0;Visible=1;Left=0;Top=0;Width=576;Height=27;Dock4=DockTop;"
    "[ToolBar4.TextTB];Float=0;Visible=1;Left=0;Top=27;Width=651;Height=27;Dock4=DockTop;"
    "[ToolBar4.FrameTB];Float=0;Visible=1;Left=651;Top=27;Width=305;Height=27;Dock4=DockTop;"
    "[ToolBar4.AlignTB];Visible=0;"
    "[ToolBar4.ExtraToolsTB];Visible=0;"
    "[Dock4.LeftDockSite2];Width=160;"
    "[Dock4.RightDockSite];Width=160";

// A grid step; exactly 0 stands for the default.
Extended ReadGrid(TCustomIniFile* ini, const char* key, Extended defaultValue) {
  // A missing key and a stored 0 both give the default, so a stored Grid3 of 0 becomes 4 and no
  // grid step is ever 0.
  const Extended value = ini->ReadFloat(kSection, key, defaultValue);
  return value == 0 ? defaultValue : value;
}

}  // namespace

void TktxDesignerForm::CreateDockSites() {
  auto makeSite = [this](const char* name, TWinControl* parent, TAlign align) {
    auto* site = new TktxDockSite(this);
    site->SetName(name);
    site->SetParent(parent);
    site->SetAlign(align);
    // Only this window's tool windows dock here, and no toolbar.
    site->TopParentWindow = this;
    TDockManager* manager = EnableDocking(site);
    // The manager's former handler is captured before it is replaced and still has its say, but
    // just for controls that are no toolbar. It can refuse a window accepted here, not let a
    // toolbar in.
    manager->OnDockOver = [siteCheck = manager->OnDockOver](
                              TObject* sender, TDragDockObject* source, Integer x, Integer y,
                              TDragState state, bool& accept) {
      accept = !dynamic_cast<TToolBar*>(source->Control());
      if (accept && siteCheck)
        siteCheck(sender, source, x, y, state, accept);
    };
    return site;
  };
  RightDockSite = makeSite("RightDockSite", this, alRight);
  LeftDockSite1 = makeSite("LeftDockSite1", this, alLeft);
  LeftDockSite2 = makeSite("LeftDockSite2", this, alLeft);
  // This site sits in the code panel, which SetPage shows only with the code, so windows docked
  // here disappear along with it while a page is shown.
  CodeDockSite = makeSite("CodeDockSite", FCodePanel, alBottom);
  CodeDockSite->Constraints()->SetMaxHeight(350);
}

void TktxDesignerForm::CreateViewActions() {
  // Builds one command, owned by this window, whose handler is given as a member pointer and
  // called on this object. An empty shortcut text sets none.
  auto add = [this](const char* name, Integer key, const char* shortCut,
                    void (TktxDesignerForm::*handler)(TObject*)) {
    auto* action = new TAction(this);
    action->SetName(name);
    action->SetCaption(GetResourceString(key));
    if (*shortCut)
      action->SetShortCut(TextToShortCut(shortCut));
    action->SetActionList(FActionList);
    action->OnExecute = [this, handler](TObject* sender) { (this->*handler)(sender); };
    return action;
  };
  using F = TktxDesignerForm;
  ToolbarsCmd = add("ToolbarsCmd", 2388, "", &F::ToolbarsCmdExecute);
  StandardTBCmd = add("StandardTBCmd", 2389, "", &F::StandardTBCmdExecute);
  TextTBCmd = add("TextTBCmd", 2390, "", &F::TextTBCmdExecute);
  FrameTBCmd = add("FrameTBCmd", 2391, "", &F::FrameTBCmdExecute);
  AlignTBCmd = add("AlignTBCmd", 2392, "", &F::AlignTBCmdExecute);
  ExtraTBCmd = add("ExtraTBCmd", 2393, "", &F::ExtraTBCmdExecute);
  InspectorTBCmd = add("InspectorTBCmd", 2394, "F11", &F::InspectorTBCmdExecute);
  DataTreeTBCmd = add("DataTreeTBCmd", 2395, "", &F::DataTreeTBCmdExecute);
  ReportTreeTBCmd = add("ReportTreeTBCmd", 2396, "", &F::ReportTreeTBCmdExecute);
  ShowRulersCmd = add("ShowRulersCmd", 2397, "", &F::ShowRulersCmdExecute);
  ShowGuidesCmd = add("ShowGuidesCmd", 2398, "", &F::ShowGuidesCmdExecute);
}

// Brings the check marks in line with what is really visible. The toggles below flip the check and
// not the visibility, so a stale mark would make the first click do nothing to the bar.
void TktxDesignerForm::ToolbarsCmdExecute(TObject*) {
  StandardTBCmd->SetChecked(StandardTB->Visible());
  TextTBCmd->SetChecked(FTextTB->Visible());
  FrameTBCmd->SetChecked(FFrameTB->Visible());
  AlignTBCmd->SetChecked(AlignTB->Visible());
  ExtraTBCmd->SetChecked(ExtraToolsTB && ExtraToolsTB->Visible());
  InspectorTBCmd->SetChecked(FInspector->Visible());
  DataTreeTBCmd->SetChecked(FDataTree->Visible());
  ReportTreeTBCmd->SetChecked(FReportTree->Visible());
}

// The check mark is the source here: it is flipped first and the bar then follows it. The bars are
// arranged again because one has come or gone.
void TktxDesignerForm::ToggleToolbar(TToolBar* bar, TAction* command) {
  command->SetChecked(!command->Checked());
  bar->SetVisible(command->Checked());
  ArrangeDockBars();
}

void TktxDesignerForm::StandardTBCmdExecute(TObject*) {
  ToggleToolbar(StandardTB, StandardTBCmd);
}

void TktxDesignerForm::TextTBCmdExecute(TObject*) {
  ToggleToolbar(FTextTB, TextTBCmd);
}

void TktxDesignerForm::FrameTBCmdExecute(TObject*) {
  ToggleToolbar(FFrameTB, FrameTBCmd);
}

void TktxDesignerForm::AlignTBCmdExecute(TObject*) {
  ToggleToolbar(AlignTB, AlignTBCmd);
}

void TktxDesignerForm::ExtraTBCmdExecute(TObject*) {
  if (ExtraToolsTB)
    ToggleToolbar(ExtraToolsTB, ExtraTBCmd);
}

void TktxDesignerForm::InspectorTBCmdExecute(TObject*) {
  ToggleToolWindow(FInspector, InspectorTBCmd);
}

void TktxDesignerForm::DataTreeTBCmdExecute(TObject*) {
  ToggleToolWindow(FDataTree, DataTreeTBCmd);
}

void TktxDesignerForm::ReportTreeTBCmdExecute(TObject*) {
  ToggleToolWindow(FReportTree, ReportTreeTBCmd);
}

void TktxDesignerForm::ShowRulersCmdExecute(TObject*) {
  SetShowRulers(!ShowRulersCmd->Checked());
}

void TktxDesignerForm::ShowGuidesCmdExecute(TObject*) {
  SetShowGuides(!ShowGuidesCmd->Checked());
}

// For a docked window the width is kept in the site while it is hidden: it is read before hiding
// and set again before showing. A floating window has no site, and its width is left alone.
void TktxDesignerForm::ToggleToolWindow(TForm* window, TAction* command) {
  command->SetChecked(!command->Checked());
  auto* site = dynamic_cast<TktxDockSite*>(HostDockSite(window));
  if (command->Checked()) {
    if (site && site->PanelSize > 0)
      window->SetWidth(site->PanelSize);
    window->SetVisible(true);
  } else {
    if (site && window->Width() > 0)
      site->PanelSize = window->Width();
    window->SetVisible(false);
  }
}

bool TktxDesignerForm::ToolWindowsHaveStandardNames() const {
  return FInspector->Name() == "ktxObjectInspector" && FDataTree->Name() == "ktxDataTreeForm" &&
         FReportTree->Name() == "ktxReportTreeForm" && FWatchForm->Name() == "ktxWatchForm";
}

// Splits the built-in layout into ini lines, which LoadState puts into an ini file held in memory.
void TktxDesignerForm::GetDefaultState(TStrings* lines) {
  SplitByChar(kDefaultState, lines, ';');
}

void TktxDesignerForm::SaveState() {
  // A preview designer leaves the stored layout untouched. A workspace colour of 0 is not written
  // either, because LoadState takes a stored 0 as a sign that nothing usable was saved.
  if (IsPreviewDesigner || WorkspaceColor == 0)
    return;
  std::unique_ptr<TCustomIniFile> ini = Report->GetIniFile();
  // A settings file needs its folder to exist, which the registry does not; if the folder cannot
  // be made, nothing is saved.
  if (!dynamic_cast<TRegistryIniFile*>(ini.get())) {
    const AnsiString folder = ExtractFilePath(ini->FileName());
    if (!folder.empty() && !ForceDirectories(folder))
      return;
  }
  ini->WriteInteger(kInspectorSection, "SplitPos", FInspector->SplitterPos());
  ini->WriteInteger(kInspectorSection, "Split1Pos", FInspector->HintHeight());
  ini->WriteFloat(kSection, "Scale", FScale);
  ini->WriteBool(kSection, "ShowGrid", ShowGrid);
  ini->WriteBool(kSection, "GridAlign", GridAlign);
  ini->WriteBool(kSection, "ShowRulers", ShowRulers);
  ini->WriteBool(kSection, "ShowGuides", ShowGuides);
  // The stored names count from 1 and the array from 0, so Grid4 holds GridSize[3], the step
  // SetPage uses for data and dialog pages.
  for (Integer i = 0; i < 4; ++i)
    ini->WriteFloat(kSection, "Grid" + IntToStr(i + 1), GridSize[i]);
  // SetPage switches the units to pixels or characters for some kinds of page, so the units chosen
  // for report pages are saved instead of those of the page that happens to be open.
  Units = ReportPageUnits;
  ini->WriteInteger(kSection, "Units", Integer(Units));
  ini->WriteString(kSection, "ScriptFontName", FCodeWindow->Font()->Name());
  ini->WriteInteger(kSection, "ScriptFontSize", FCodeWindow->Font()->Size());
  ini->WriteString(kSection, "MemoFontName", MemoFontName);
  ini->WriteInteger(kSection, "MemoFontSize", MemoFontSize);
  ini->WriteBool(kSection, "UseObjectFont", UseObjectFont);
  ini->WriteInteger(kSection, "WorkspaceColor", Integer(WorkspaceColor));
  ini->WriteInteger(kSection, "ToolsColor", Integer(ToolsColor));
  ini->WriteBool(kSection, "GridLCD", FWorkspace->GridLCD);
  ini->WriteBool(kSection, "EditAfterInsert", EditAfterInsert);
  ini->WriteBool(kSection, "LocalizedOI", false);
  TStringList stored;
  // Both lists go into one value; LoadRecentFiles tells them apart again by folder.
  stored.AddStrings(FOtherRecentFiles.get());
  stored.AddStrings(FRecentFiles.get());
  const AnsiString recent = stored.CommaText();
  // Comma text can begin and end with quotes of its own, as in "a b","c d". Windows strips one
  // outer pair when it reads an ini value, so in a file the text gets an extra pair to lose.
  ini->WriteString(kSection, "RecentFiles",
                   dynamic_cast<TRegistryIniFile*>(ini.get()) ? recent : "\"" + recent + "\"");
  ini->WriteBool(kSection, "FreeBands", FreeBands);
  ini->WriteInteger(kSection, "BandsGap", FWorkspace->BandsGap);
  ini->WriteBool(kSection, "ShowBandCaptions", FWorkspace->ShowBandCaptions);
  ini->WriteBool(kSection, "DropFields", DropFields);
  ini->WriteBool(kSection, "ShowStartup", ShowStartup);
  // The watch expressions as comma text (a line break would split the
  // value in an ini file), quoted in an ini file as the recent files are.
  WatchList = FWatchForm->WatchItems->CommaText();
  ini->WriteString(
      kSection, "WatchList",
      dynamic_cast<TRegistryIniFile*>(ini.get()) ? WatchList : "\"" + WatchList + "\"");
  ktxSaveFormState(ini.get(), this);
  for (TForm* window :
       std::initializer_list<TForm*>{FInspector, FDataTree, FReportTree, FWatchForm})
    ktxSaveFormState(ini.get(), window);
  for (TToolBar* bar : {StandardTB, FTextTB, FFrameTB, AlignTB, ExtraToolsTB})
    if (bar)
      ktxSaveToolbarState(ini.get(), bar);
  // The contents of the dock sites are stored just while the four tool windows carry their
  // standard names.
  if (ToolWindowsHaveStandardNames())
    for (TktxDockSite* site : {LeftDockSite1, LeftDockSite2, RightDockSite, CodeDockSite})
      ktxSaveDockSiteState(ini.get(), site);
  ini->UpdateFile();
}

void TktxDesignerForm::LoadRecentFiles(const AnsiString& commaText) {
  TStringList stored;
  stored.SetCommaText(commaText);
  FRecentFiles->Clear();
  FOtherRecentFiles->Clear();
  for (Integer i = 0; i < stored.Count(); ++i) {
    const AnsiString name = stored.Strings(i);
    // A file outside the other program's folder is listed even if it no longer exists. One inside
    // it is kept apart, and dropped once the file is gone.
    if (!InOtherProgramFolder(name))
      FRecentFiles->Add(name);
    else if (FileExists(name))
      FOtherRecentFiles->Add(name);
  }
}

void TktxDesignerForm::ApplyInspectorSplits(TCustomIniFile* ini) {
  const Integer half = FInspector->Width() / 2;
  Integer split = ini->ReadInteger(kInspectorSection, "SplitPos", half);
  // A splitter within 10 pixels of the right edge, or beyond it, goes to the middle: at a width of
  // 300 a stored 295 is over 290 and becomes 150. A hint area below 10 likewise goes back to 65.
  if (split > FInspector->Width() - 10)
    split = half;
  FInspector->SetSplitterPos(split);
  FInspector->SetHintHeight(ini->ReadInteger(kInspectorSection, "Split1Pos", 65));
  if (FInspector->HintHeight() < 10)
    FInspector->SetHintHeight(65);
}

// Puts the stored options into the window and its parts. It may throw halfway on a bad value;
// LoadState then calls it again with the built-in layout, which sets the same options from the
// start.
void TktxDesignerForm::ApplyState(TCustomIniFile* ini, bool formOnly) {
  if (formOnly) {
    ktxRestoreFormState(ini, this);
    return;
  }
  ApplyInspectorSplits(ini);
  SetScale(ini->ReadFloat(kSection, "Scale", 1));
  ShowGrid = ini->ReadBool(kSection, "ShowGrid", true);
  FWorkspace->SetShowGrid(ShowGrid);
  GridAlign = ini->ReadBool(kSection, "GridAlign", true);
  FWorkspace->GridAlign = GridAlign;
  SetShowGrid(ShowGrid);
  SetGridAlign(GridAlign);
  SetShowRulers(ini->ReadBool(kSection, "ShowRulers", true));
  SetShowGuides(ini->ReadBool(kSection, "ShowGuides", true));
  GridSize[0] = ReadGrid(ini, "Grid1", 0.1);
  GridSize[1] = ReadGrid(ini, "Grid2", 0.1);
  GridSize[2] = ReadGrid(ini, "Grid3", 4);
  GridSize[3] = ReadGrid(ini, "Grid4", 4);
  const Integer units = ini->ReadInteger(kSection, "Units", 0);
  // A number outside 0 to 3 would be cast to a unit that does not exist, so it is refused, and
  // LoadState answers the exception with the defaults.
  if (units < 0 || units > 3)
    throw EConvertError("Units " + IntToStr(units));
  ReportPageUnits = TktxDesignerUnits(units);
  SetUnits(ReportPageUnits);
  FCodeWindow->Font()->SetName(ini->ReadString(kSection, "ScriptFontName", "Courier New"));
  FCodeWindow->Font()->SetSize(ini->ReadInteger(kSection, "ScriptFontSize", 10));
  MemoFontName = ini->ReadString(kSection, "MemoFontName", "Arial");
  MemoFontSize = ini->ReadInteger(kSection, "MemoFontSize", 10);
  UseObjectFont = ini->ReadBool(kSection, "UseObjectFont", true);
  WorkspaceColor = TColor(ini->ReadInteger(kSection, "WorkspaceColor", kWindowColor));
  // On a dialog page the workspace shows the dialog's own colour, set in SetPage, which the stored
  // colour must not cover.
  if (!dynamic_cast<TktxDialogPage*>(Page))
    FWorkspace->SetColor(WorkspaceColor);
  SetToolsColor(TColor(ini->ReadInteger(kSection, "ToolsColor", kWindowColor)));
  FWorkspace->GridLCD = ini->ReadBool(kSection, "GridLCD", false);
  EditAfterInsert = ini->ReadBool(kSection, "EditAfterInsert", false);
  LoadRecentFiles(ini->ReadString(kSection, "RecentFiles", ""));
  FreeBands = ini->ReadBool(kSection, "FreeBands", false);
  FWorkspace->FreeBandsPlacement = FreeBands;
  FWorkspace->BandsGap = ini->ReadInteger(kSection, "BandsGap", 4);
  FWorkspace->SetShowBandCaptions(ini->ReadBool(kSection, "ShowBandCaptions", true));
  DropFields = ini->ReadBool(kSection, "DropFields", true);
  ShowStartup = ini->ReadBool(kSection, "ShowStartup", true);
  WatchList = ini->ReadString(kSection, "WatchList", "");
  // Restored watches start disabled.
  FWatchForm->WatchItems->SetCommaText(WatchList);
  FWatchForm->UpdateList();
  ktxRestoreFormState(ini, FInspector);
  // A preview designer restores the inspector and the toolbars but not the other tool windows, nor
  // the dock sites below.
  if (!IsPreviewDesigner)
    for (TForm* window : std::initializer_list<TForm*>{FDataTree, FReportTree, FWatchForm})
      ktxRestoreFormState(ini, window);
  for (TToolBar* bar : {StandardTB, FTextTB, FFrameTB, AlignTB, ExtraToolsTB})
    if (bar)
      ktxRestoreToolbarState(ini, bar);
  ArrangeDockBars();
  if (!IsPreviewDesigner)
    for (TktxDockSite* site : {LeftDockSite1, LeftDockSite2, RightDockSite, CodeDockSite})
      ktxRestoreDockSiteState(ini, site);
  FWatchForm->SetVisible(true);
  FWatchForm->SetDragMode(dmManual);
  // A watch window left without a site is put into the one under the code.
  if (Floating(FWatchForm))
    ManualDock(FWatchForm, CodeDockSite, alClient);
  // Comes last, when the bars and windows have their restored visibility, so that the check marks
  // match it.
  ToolbarsCmdExecute(this);
}

void TktxDesignerForm::LoadState(bool useDefaults, bool formOnly) {
  std::unique_ptr<TCustomIniFile> stored = Report->GetIniFile();
  auto defaults = std::make_unique<TMemIniFile>("");
  {
    TStringList lines;
    GetDefaultState(&lines);
    defaults->SetStrings(&lines);
  }
  TCustomIniFile* ini = stored.get();
  // SaveState writes both the scale and the workspace colour, so a missing or zero value in either
  // means no usable settings, and the built-in layout is taken as a whole.
  if (useDefaults || ini->ReadFloat(kSection, "Scale", 0) == 0 ||
      ini->ReadInteger(kSection, "WorkspaceColor", 0) == 0)
    ini = defaults.get();
  try {
    ApplyState(ini, formOnly);
  } catch (const Exception&) {
    // Broken stored values: the built-in layout instead.
    ApplyState(defaults.get(), formOnly);
  }
}
