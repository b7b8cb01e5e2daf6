/*
 * Builds the report designer window and runs its life from creation to closing, and holds the
 * settings component whose published values steer it. The constructor makes commands, controls and
 * menus. The first show adds what needs the report, the settings and the stored layout, and
 * closing undoes this and hands the modified state back to the report. The current settings
 * component is one shared pointer, which restriction checks read afresh at each call. A window
 * editing a prepared page puts a stricter component of its own in that place and restores the
 * host's when it goes. Static initializers register the component's properties and the window
 * class at program start.
 */
#include "report/designer/ktxDesgn.h"

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxCodePage.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgnClipboard.h"
#include "report/designer/ktxDesgnEditors.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditExpr.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxStdWizard.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/designer/ktxUndoBuffer.h"
#include "report/designer/ktxWatchForm.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"

namespace {

// The current settings component, not owned here. The constructor of TktxDesigner sets it, its
// destructor clears it, and a preview window redirects it for as long as its own component lives.
TktxDesigner* gDesignerComp = nullptr;

// Saves as the close question's Yes asks; false when it did not happen. A
// file that cannot be written is told as any other failure, and the window
// stays open with the report unsaved.
bool SaveOnClosing(TktxDesignerForm* form) {
  try {
    // Not as Save As, but with the host's save event allowed to take over.
    return form->SaveFile(false, true);
  } catch (const Exception&) {
    // The exception ends here after being shown, so the close query gets a plain false and can
    // keep the window open.
    Application->HandleException(form);
    return false;
  }
}

// The default font as the settings component starts with it.
void SetDesignerFont(TFont* font) {
  font->SetName("Arial");
  font->SetSize(10);
}

// Compares the attributes one by one; a single difference, even in colour or charset, makes the
// fonts unequal.
bool SameFont(const TFont& a, const TFont& b) {
  return a.Name() == b.Name() && a.Height() == b.Height() && a.Style() == b.Style() &&
         a.Color() == b.Color() && a.Charset() == b.Charset() && a.Pitch() == b.Pitch();
}

// A value the writer would store whatever it is: stored only when it is
// not the one the constructor sets.
template <typename T>
TPropInfo StoredUnless(T TktxDesigner::*field, const AnsiString& name, T byDefault) {
  // byDefault must equal the field's initializer in the class. A skipped value is not in the
  // stream, so a loaded component keeps what its constructor gave it: a left margin of 10 is left
  // out and comes back as 10, while 12 is written.
  TPropInfo info = Property(name, field, field);
  info.StoredProc = [field, byDefault](const TObject* obj) {
    return static_cast<const TktxDesigner*>(obj)->*field != byDefault;
  };
  return info;
}

// The font is an object, so it cannot be compared with a constant as StoredUnless does; its
// attributes are compared with those of a freshly set up font.
TPropInfo DefaultFontProperty() {
  TPropInfo info =
      Property("DefaultFont", &TktxDesigner::DefaultFont, &TktxDesigner::SetDefaultFont);
  info.StoredProc = [](const TObject* obj) {
    // Set up by the same function the constructor uses, so the initial font and the font that
    // counts as unchanged cannot drift apart.
    TFont initial;
    SetDesignerFont(&initial);
    return !SameFont(*static_cast<const TktxDesigner*>(obj)->DefaultFont(), initial);
  };
  return info;
}

using D = TktxDesigner;

// Registration is the side effect of initializing this constant, which nothing else needs to read.
// Each default given here has to match the initializer in the class declaration; change them
// together, or a value left out on writing would load as a different one.
[[maybe_unused]] const bool kTktxDesignerProperties = RegisterProperties<D>(
    Property("CloseQuery", &D::CloseQuery, &D::CloseQuery).Default(true),
    StoredUnless(&D::DefaultScriptLanguage, "DefaultScriptLanguage", AnsiString("PascalScript")),
    DefaultFontProperty(), StoredUnless(&D::DefaultLeftMargin, "DefaultLeftMargin", Extended(10)),
    StoredUnless(&D::DefaultRightMargin, "DefaultRightMargin", Extended(10)),
    StoredUnless(&D::DefaultTopMargin, "DefaultTopMargin", Extended(10)),
    StoredUnless(&D::DefaultBottomMargin, "DefaultBottomMargin", Extended(10)),
    Property("DefaultPaperSize", &D::DefaultPaperSize, &D::DefaultPaperSize).Default(9),
    Property("DefaultOrientation", &D::DefaultOrientation, &D::DefaultOrientation)
        .Default(poPortrait),
    Property("Gradient", &D::Gradient, &D::Gradient).Default(false),
    Property("GradientEnd", &D::GradientEnd, &D::GradientEnd)
        .TypeName("TColor")
        .Default(TColor(11982554)),
    Property("GradientStart", &D::GradientStart, &D::GradientStart)
        .TypeName("TColor")
        .Default(clWindow),
    StoredUnless(&D::OpenDir, "OpenDir", AnsiString()),
    StoredUnless(&D::SaveDir, "SaveDir", AnsiString()),
    StoredUnless(&D::TemplatesExt, "TemplatesExt", AnsiString("kt3")),
    StoredUnless(&D::TemplateDir, "TemplateDir", AnsiString()),
    Property("Standalone", &D::Standalone, &D::Standalone).Default(false),
    Property("Restrictions", &D::Restrictions, &D::Restrictions)
        .Default(TktxDesignerRestrictions{}),
    Property("RTLLanguage", &D::RTLLanguage, &D::RTLLanguage).Default(false),
    Property("MemoParentFont", &D::MemoParentFont, &D::MemoParentFont).Default(false),
    Property("OnLoadReport", &D::OnLoadReport, &D::OnLoadReport),
    Property("OnLoadRecentReport", &D::OnLoadRecentReport, &D::OnLoadRecentReport),
    Property("OnSaveReport", &D::OnSaveReport, &D::OnSaveReport),
    Property("OnShow", &D::OnShow, &D::OnShow),
    Property("OnInsertObject", &D::OnInsertObject, &D::OnInsertObject),
    Property("OnGetTemplateList", &D::OnGetTemplateList, &D::OnGetTemplateList),
    Property("OnShowStartupScreen", &D::OnShowStartupScreen, &D::OnShowStartupScreen));

}  // namespace

// ---------------------------------------------------------------------------
// The settings component

TktxDesigner::TktxDesigner(TComponent* owner)
    : TComponent(owner), FDefaultFont(std::make_unique<TFont>()) {
  SetDesignerFont(FDefaultFont.get());
  // The newest component takes over without telling the previous one.
  gDesignerComp = this;
}

// Only the current component clears the pointer. With A and then B created, destroying A leaves B
// current, while destroying B leaves none and does not bring A back; code that needs the earlier
// one must keep it and restore it itself.
TktxDesigner::~TktxDesigner() {
  if (gDesignerComp == this)
    gDesignerComp = nullptr;
}

void TktxDesigner::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
}

TktxDesigner* ktxDesignerComp() {
  return gDesignerComp;
}

// ---------------------------------------------------------------------------
// The window's life

TktxDesignerForm::TktxDesignerForm(TComponent* owner, TktxReport* report, bool previewDesigner)
    : TktxCustomDesigner(owner, report, previewDesigner),
      FRecentFiles(std::make_unique<TStringList>()),
      FOtherRecentFiles(std::make_unique<TStringList>()) {
  // A function-local static is initialized once per program run, so later windows do not add the
  // texts again.
  static const bool textsAdded = (ktxAddDesignerTexts(), true);
  (void)textsAdded;
  ktxRegisterStdWizards();
  SetCaption("Ketrel");
  SetBounds(0, 0, 1057, 610);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetHeight(-11);
  // The command pointers have no initializers in the class, so this must run before anything reads
  // or binds a command.
  CreateActions();
  CreateControls();
  CreateDockSites();
  CreateMenus();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
  // Each wheel step is reported as handled, so no default scrolling follows the window's own zoom
  // or scroll.
  OnMouseWheel = [this](TObject*, TShiftState shift, Integer delta, TPoint, bool& handled) {
    FormMouseWheel(shift, delta);
    handled = true;
  };

  // The template extension without a leading dot; "." stays as it is.
  if (TktxDesigner* comp = ktxDesignerComp()) {
    // A preview window swaps in its own component only at its first show, so the extension is
    // still taken from the host's component here. Without a component the class default stays.
    TemplatesExt = comp->TemplatesExt;
    // ".kt3" becomes "kt3". The length test also keeps an empty string from being indexed.
    if (TemplatesExt.size() > 1 && TemplatesExt[0] == '.')
      TemplatesExt.erase(0, 1);
  }
}

// Covers a window that is destroyed without having been closed; after FormClose the preview part
// below finds nothing left to do.
TktxDesignerForm::~TktxDesignerForm() {
  // A hosted dialog window belongs to its page, not to this window.
  AttachDialogForm(false);
  // The workspace and the lists it shares die with the window; the report
  // keeps its objects.
  FObjectsList.Clear();
  // The lists only refer to the objects, so emptying them deletes no report object.
  FSelectedList.Clear();
  if (FPreviewDesigner) {
    // The preview component's destructor leaves no current component, so the host's must be put
    // back explicitly; it may be nullptr when the host had none.
    FPreviewDesigner.reset();
    gDesignerComp = FOldDesignerComp;
  }
}

// True means allowed, although the restriction names read as prohibitions. Without a component
// everything is allowed.
bool TktxDesignerForm::CheckOp(TktxDesignerRestriction op) {
  TktxDesigner* comp = ktxDesignerComp();
  return !comp || !comp->Restrictions.Contains(op);
}

// Creates the fixed parts of the window and connects their events. The parts are owned by the
// window, and the order matters where one part is placed in or uses another.
void TktxDesignerForm::CreateControls() {
  FStatusBar = new TStatusBar(this);
  FStatusBar->SetParent(this);
  FStatusBar->SetAlign(alBottom);
  for (Integer width : {75, 230, 50})
    FStatusBar->Panels()->Add()->SetWidth(width);
  // Only an owner-drawn panel calls OnDrawPanel, which paints the position and size texts.
  FStatusBar->Panels()->Items(1)->SetStyle(psOwnerDraw);
  FStatusBar->OnDrawPanel = [this](TStatusBar* bar, TStatusPanel* panel, const TRect& rect) {
    StatusBarDrawPanel(bar, panel, rect);
  };
  // A double-click event carries no coordinates, so the press before it records whether it fell
  // into panel 0. At the initial width of 75, x = 74 counts and x = 75 does not.
  FStatusBar->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, Integer x, Integer) {
    FStatusUnitsPressed = x < FStatusBar->Panels()->Items(0)->Width();
  };
  FStatusBar->OnDblClick = [this](TObject*) {
    if (FStatusUnitsPressed)
      CycleUnits();
  };

  // The zoom box is filled right below, so it must exist when this call returns.
  CreateDockBars();
  // The order is fixed: ScaleCBClick treats items 6 and 7, counted from 0, as page width and whole
  // page. A new percentage put before them would shift both.
  for (const AnsiString& item : {AnsiString("25%"), AnsiString("50%"), AnsiString("75%"),
                                 AnsiString("100%"), AnsiString("150%"), AnsiString("200%"),
                                 AnsiString("По ширине"_a), AnsiString("Страница целиком"_a)})
    FScaleCB->Items()->Add(item);
  FScaleCB->SetCaption("100%");
  FScaleCB->OnSelect = [this](TObject* sender) { ScaleCBClick(sender); };
  // Text typed into the box picks no item and so raises no OnSelect; Enter applies it.
  FScaleCB->OnKeyDown = [this](TObject* sender, Word& key, TShiftState) {
    if (key == VK_RETURN)
      ScaleCBClick(sender);
  };

  FBackPanel = new TPanel(this);
  FBackPanel->SetParent(this);
  FBackPanel->SetAlign(alClient);
  FBackPanel->SetBevelOuter(bvNone);

  FTabPanel = new TPanel(this);
  FTabPanel->SetParent(FBackPanel);
  FTabPanel->SetAlign(alTop);
  FTabPanel->SetHeight(22);
  FTabPanel->SetBevelOuter(bvNone);
  FTabs = new TTabSet(this);
  FTabs->SetParent(FTabPanel);
  FTabs->SetAlign(alClient);
  // Tab 0 is the code page and tab n shows page n - 1, since GetPageIndex gives -1 for the code
  // page. TabChanging may refuse before anything switches. After the switch the page really shown
  // is compared with the request: if tab 3 was asked for but page 1 is shown, 1 + 1 is not 3 and
  // the strip does not move to tab 3.
  FTabs->OnChange = [this](TObject* sender, Integer newTab, bool& allow) {
    TabChanging(sender, newTab, allow);
    if (!allow)
      return;
    TabChange(newTab);
    // A refused tab shows another page, whose tab the strip then keeps.
    if (GetPageIndex() + 1 != newTab)
      allow = false;
  };

  FScrollBoxPanel = new TPanel(this);
  FScrollBoxPanel->SetParent(FBackPanel);
  FScrollBoxPanel->SetAlign(alClient);
  FScrollBoxPanel->SetBevelOuter(bvNone);
  CreateRulers();
  FScrollBox = new TktxScrollBox(this);
  FScrollBox->SetName("ScrollBox");
  FScrollBox->SetParent(FScrollBoxPanel);
  FScrollBox->SetAlign(alClient);
  FScrollBox->SetColor(clGray);
  FScrollBox->OnResize = [this](TObject* sender) { ScrollBoxResize(sender); };

  FCodePanel = new TPanel(this);
  FCodePanel->SetParent(FBackPanel);
  FCodePanel->SetAlign(alClient);
  FCodePanel->SetBevelOuter(bvNone);
  // The code panel and the scroll box panel both fill the same client area, so only one of them
  // may be visible at a time.
  FCodePanel->SetVisible(false);
  FCodeWindow = new TktxSyntaxMemo(this);
  FCodeWindow->SetParent(FCodePanel);
  FCodeWindow->SetAlign(alClient);
  FCodeWindow->OnChangePos = [this](TObject* sender) { CodePositionChanged(sender); };
  CreateCodeToolbar();

  // The window is passed twice: as the owner that frees the workspace and as the host whose
  // options and services it asks for.
  FWorkspace = new TDesignerWorkspace(this, this);
  // The workspace works on the window's own lists through pointers, so both sides see the same
  // objects and selection without copying. The lists must outlive its use of them.
  FWorkspace->Objects = &FObjectsList;
  FWorkspace->SelectedObjects = &FSelectedList;
  // Changes made on the surface and in the inspector both end in DoModify, so they are recorded
  // the same way.
  FWorkspace->OnModify = [this](TObject* sender) { DoModify(sender); };
  FWorkspace->OnSelectionChanged = [this](TObject* sender) { DoSelectionChanged(sender); };
  FWorkspace->OnEdit = [this](TObject*) { EditSelected(); };
  FWorkspace->OnInsert = [this](TObject* sender) { DoInsert(sender); };
  FWorkspace->OnNotifyPosition = [this](const TExtRect& r) { DoNotifyPosition(r); };
  FWorkspace->SetShowBandCaptions(true);
  FWorkspace->OnTopLeftChanged = [this](TObject* sender) { ScrollBoxResize(sender); };

  FInspector = new TktxObjectInspector(this);
  FInspector->SetName("ktxObjectInspector");
  FInspector->OnPropertyChanged = [this](TObject* sender) { DoModify(sender); };
  FInspector->OnPickObject = [this](TObject* sender) { DoSelectionChanged(sender); };
  // A value still being typed has not changed the report yet, but Save must already be available
  // for it.
  FInspector->Edit1->OnChange = [this](TObject*) { UpdateSaveCommand(); };

  FWatchForm = new TktxWatchForm(this);
  FWatchForm->SetName("ktxWatchForm");
  // The window can be made without a report; the watch window then gets neither script nor error
  // list.
  FWatchForm->Script = Report ? Report->Script() : nullptr;
  FWatchForm->Errors = Report ? Report->Errors.get() : nullptr;
  CreateToolWindows();

  FTimer = new TTimer(this);
  // Stays off until FormShow has built everything; FormClose stops it again. The interval is in
  // milliseconds, so it ticks once a second.
  FTimer->SetEnabled(false);
  FTimer->SetInterval(1000);
  FTimer->SetOnTimer([this](TObject* sender) { TimerTimer(sender); });
}

// Makes a command owned by the window and puts it into FActionList. An empty shortCut string
// leaves it without a key, and a null handler leaves OnExecute unset for the caller to fill.
TAction* TktxDesignerForm::NewAction(const char* name, const AnsiString& caption,
                                     const char* shortCut,
                                     void (TktxDesignerForm::*handler)(TObject*)) {
  auto* action = new TAction(this);
  action->SetName(name);
  action->SetCaption(caption);
  if (*shortCut)
    action->SetShortCut(TextToShortCut(shortCut));
  action->SetActionList(FActionList);
  // The member pointer is captured by value and called on this window, so the action must not be
  // executed after the window is gone.
  if (handler)
    action->OnExecute = [this, handler](TObject* sender) { (this->*handler)(sender); };
  return action;
}

void TktxDesignerForm::CreateActions() {
  // The list comes first because NewAction puts every command into it.
  FActionList = new TActionList(this);
  using F = TktxDesignerForm;
  NewItemCmd = NewAction("NewItemCmd", "Новый..."_a, "", &F::NewItemCmdExecute);
  NewReportCmd = NewAction("NewReportCmd", "Новый отчет"_a, "", &F::NewReportCmdExecute);
  NewPageCmd = NewAction("NewPageCmd", "Новая страница"_a, "", &F::NewPageCmdExecute);
  NewDialogCmd = NewAction("NewDialogCmd", "Новая форма"_a, "", &F::NewDialogCmdExecute);
  OpenCmd = NewAction("OpenCmd", "Открыть..."_a, "Ctrl+O", &F::OpenCmdExecute);
  SaveCmd = NewAction("SaveCmd", "Сохранить"_a, "Ctrl+S", &F::SaveCmdExecute);
  SaveAsCmd = NewAction("SaveAsCmd", "Сохранить как..."_a, "", &F::SaveAsCmdExecute);
  PreviewCmd = NewAction("PreviewCmd", "Просмотр"_a, "Ctrl+P", &F::PreviewCmdExecute);
  PageSettingsCmd =
      NewAction("PageSettingsCmd", "Настройки страницы..."_a, "", &F::PageSettingsCmdExecute);
  ExitCmd = NewAction("ExitCmd", "Выход"_a, "Alt+X", &F::ExitCmdExecute);
  UndoCmd = NewAction("UndoCmd", "Отменить"_a, "Ctrl+Z", &F::UndoCmdExecute);
  // Ctrl+Y as in other editors; while the code page is shown redo is off and
  // the key stays the code editor's.
  RedoCmd = NewAction("RedoCmd", "Повторить"_a, "Ctrl+Y", &F::RedoCmdExecute);
  CutCmd = NewAction("CutCmd", "Вырезать"_a, "Ctrl+X", &F::CutCmdExecute);
  CopyCmd = NewAction("CopyCmd", "Копировать"_a, "Ctrl+C", &F::CopyCmdExecute);
  PasteCmd = NewAction("PasteCmd", "Вставить"_a, "Ctrl+V", &F::PasteCmdExecute);
  DeleteCmd = NewAction("DeleteCmd", "Удалить"_a, "", &F::DeleteCmdExecute);
  DeletePageCmd = NewAction("DeletePageCmd", "Удалить страницу"_a, "", &F::DeletePageCmdExecute);
  SelectAllCmd = NewAction("SelectAllCmd", "Выбрать все"_a, "Ctrl+A", &F::SelectAllCmdExecute);
  GroupCmd = NewAction("GroupCmd", "Сгруппировать"_a, "", &F::GroupCmdExecute);
  UngroupCmd = NewAction("UngroupCmd", "Разгруппировать"_a, "", &F::UngroupCmdExecute);
  EditCmd = NewAction("EditCmd", "Редактировать..."_a, "", &F::EditCmdExecute);
  FindCmd = NewAction("FindCmd", "Найти..."_a, "Ctrl+F", &F::FindCmdExecute);
  ReplaceCmd = NewAction("ReplaceCmd", "Заменить..."_a, "Ctrl+R", &F::ReplaceCmdExecute);
  FindNextCmd = NewAction("FindNextCmd", "Найти далее"_a, "F3", &F::FindNextCmdExecute);
  // There is no search to continue yet.
  FindNextCmd->SetEnabled(false);
  CreateViewActions();
  HelpContentsCmd = NewAction("HelpContentsCmd", "Справка..."_a, "F1", &F::HelpContentsCmdExecute);
  BringToFrontCmd =
      NewAction("BringToFrontCmd", "На передний план"_a, "", &F::BringToFrontCmdExecute);
  SendToBackCmd = NewAction("SendToBackCmd", "На задний план"_a, "", &F::SendToBackCmdExecute);
  DeleteGuidesCmd =
      NewAction("DeleteGuidesCmd", "Удалить выносные линии"_a, "", &F::DeleteGuidesCmdExecute);
  ReportDataCmd = NewAction("ReportDataCmd", "Данные..."_a, "", &F::ReportDataCmdExecute);
  OptionsCmd = NewAction("OptionsCmd", "Настройки..."_a, "", &F::OptionsCmdExecute);
  AboutCmd = NewAction("AboutCmd", "О Ketrel..."_a, "", &F::AboutCmdExecute);
  VariablesCmd = NewAction("VariablesCmd", "Переменные..."_a, "", &F::VariablesCmdExecute);
  ReportStylesCmd = NewAction("ReportStylesCmd", "Стили..."_a, "", &F::ReportStylesCmdExecute);
  ReportOptionsCmd =
      NewAction("ReportOptionsCmd", "Настройки..."_a, "", &F::ReportOptionsCmdExecute);
}

// Does the part of the setup that waits for the first show; FShown makes later shows return at
// once. The undo buffer and the clipboard do not exist before this, so code that may run earlier
// must expect nullptr from their accessors.
void TktxDesignerForm::FormShow(TObject*) {
  if (FShown)
    return;
  FShown = true;
  // The support objects.
  FUndoBuffer = std::make_unique<TktxUndoBuffer>();
  // The undo buffer and the clipboard share one picture cache, which belongs to the window.
  FUndoBuffer->PictureCache = &FPictureCache;
  FClipboard = std::make_unique<TktxClipboard>(this);
  FClipboard->PictureCache = &FPictureCache;
  // The palette must come before the preview setup, which disables its band button.
  CreateObjectsToolbar();
  // Must precede ApplyRestrictions: it replaces the current settings component, and CheckOp would
  // otherwise apply only the host's restrictions.
  if (IsPreviewDesigner)
    SetupPreviewMode();
  ApplyRestrictions();
  CreateExtraToolsToolbar();
  MakeDockable();
  AssignImages();
  Localize();
  BuildLanguageMenu();
  // Restores the full stored state first; the second call below, with formOnly set, applies just
  // the window's placement again after the report has been loaded into the window.
  LoadState(false, false);
  // The wizards toolbar shows exactly when it has wizards.
  ExtraToolsTB->SetVisible(ExtraToolsTB->ButtonCount() > 0);
  ArrangeDockBars();
  ReloadReport();
  LoadState(false, true);
  FTimer->SetEnabled(true);
  // In a preview window this is the window's own component with default values: not standalone, no
  // template folder and no OnShow handler. The connections entry is therefore hidden and the
  // host's OnShow is not called.
  TktxDesigner* comp = ktxDesignerComp();
  ConnectionsMI->SetVisible(comp && comp->Standalone);
  if (comp)
    TemplateDir = comp->TemplateDir;
  if (comp && comp->OnShow)
    comp->OnShow(this);
  // Tested after OnShow, so a folder set by that handler is kept. Otherwise the program's own
  // folder is used.
  if (TemplateDir.empty() && Report)
    TemplateDir = ExtractFilePath(ParamStr(0));
}

// Remembers the host's component and puts one with the preview restrictions in its place. From
// here until the window closes, each CheckOp call reads the new one.
void TktxDesignerForm::SetupPreviewMode() {
  FOldDesignerComp = ktxDesignerComp();
  // The constructor makes the new component current, so no further assignment is needed. It has no
  // owner; the unique_ptr frees it.
  FPreviewDesigner = std::make_unique<TktxDesigner>(nullptr);
  // 950 is 512 + 256 + 128 + 32 + 16 + 4 + 2, that is bits 9, 8, 7, 5, 4, 2 and 1, each bit number
  // being the position in the restriction enumeration. Inserting an enumerator in the middle would
  // silently change what the mask forbids.
  FPreviewDesigner->Restrictions =
      TktxDesignerRestrictions::FromBits(std::bitset<16>(ktxPreviewDesignerRestrictions));
  // The union can only add prohibitions: a host that forbids inserting objects, bit 0, turns 950
  // into 951.
  if (FOldDesignerComp)
    FPreviewDesigner->Restrictions = TktxDesignerRestrictions::FromBits(
        FPreviewDesigner->Restrictions.Bits() | FOldDesignerComp->Restrictions.Bits());
  // A prepared page takes no new bands.
  FBandButton->SetEnabled(false);
}

void TktxDesignerForm::ApplyRestrictions() {
  NewReportCmd->SetEnabled(CheckOp(drDontCreateReport));
  NewItemCmd->SetEnabled(CheckOp(drDontCreateReport));
  NewPageCmd->SetEnabled(CheckOp(drDontCreatePage));
  // Keeps the command disabled if it already was; the other commands here are set by the
  // restrictions alone.
  NewDialogCmd->SetEnabled(NewDialogCmd->Enabled() && CheckOp(drDontCreatePage));
  SaveAsCmd->SetEnabled(CheckOp(drDontSaveReport));
  OpenCmd->SetEnabled(CheckOp(drDontLoadReport));
  ReportOptionsCmd->SetEnabled(CheckOp(drDontChangeReportOptions));
  ReportStylesCmd->SetEnabled(CheckOp(drDontChangeReportOptions));
  ReportDataCmd->SetEnabled(CheckOp(drDontEditReportData));
  VariablesCmd->SetEnabled(CheckOp(drDontEditVariables));
  PreviewCmd->SetEnabled(CheckOp(drDontPreviewReport));
}

// Only asks and returns the answer; saving and the modified flag are left to the caller.
Integer TktxDesignerForm::AskSave() {
  if (IsPreviewDesigner)
    return ShowConfirmBox(GetResources()->Get("dsSavePreviewChanges"), MB_YESNOCANCEL);
  // The text ends with its blank already; a second one would show.
  AnsiString text = TrimRight(GetResources()->Get("dsSaveChangesTo"));
  return ShowConfirmBox(text + " " + GetReportName() + "?", MB_YESNOCANCEL);
}

// Selecting the row that is already selected makes the inspector take over the typed value without
// moving the selection.
void TktxDesignerForm::EndInspectorEdit() {
  FInspector->SelectRow(FInspector->SelectedRow());
}

// Decides whether the window may close and what the modified flag says afterwards. Pending edits
// are taken first, because a value or code not yet applied would be missing from the saved report.
void TktxDesignerForm::FormCloseQuery(TObject*, bool& canClose) {
  // A value typed into the inspector is taken before anything else.
  EndInspectorEdit();
  // A running script still uses the window, so closing is refused without a question.
  if (FScriptRunning) {
    canClose = false;
    return;
  }
  canClose = true;
  // Before the question, so that answering Yes saves the code as it stands in the editor.
  StoreCode();
  TktxDesigner* comp = ktxDesignerComp();
  // Closes without a question when the host turned it off, nothing has changed, or saving is
  // forbidden. Modified keeps its value in these cases.
  if ((comp && !comp->CloseQuery) || !Modified || !CheckOp(drDontSaveReport))
    return;
  Integer answer = AskSave();
  // Nothing is written to a file here. Yes leaves Modified set, which FormClose passes on to the
  // report; No clears it.
  if (IsPreviewDesigner) {
    if (answer == mrNo)
      Modified = false;
  } else {
    if (answer == mrYes && !SaveOnClosing(this)) {
      canClose = false;
      return;
    }
    // No gives false, Yes and Cancel give true. After a successful Yes the flag is thus set again
    // although the report was saved, and FormClose hands that value to the report.
    Modified = answer != mrNo;
  }
  if (answer == mrCancel)
    canClose = false;
}

// Takes the window apart in order: the hosted dialog is let go, the timer stops, and the settings
// are saved while the parts they describe still exist. Only then is the report released.
void TktxDesignerForm::FormClose(TObject*, TCloseAction& action) {
  AttachDialogForm(false);
  FTimer->SetEnabled(false);
  SaveState();
  Lock();
  // The host's component becomes current again already at closing, since a modal window is only
  // hidden and may live on for a while.
  if (FPreviewDesigner) {
    FPreviewDesigner.reset();
    gDesignerComp = FOldDesignerComp;
  }
  if (Report) {
    Report->Modified = Modified;
    // The report must not keep pointing to a window that is about to be freed.
    Report->Designer = nullptr;
  }
  // A modal window is only hidden, because the code that showed it still uses it after the modal
  // loop ends and has to free it. A non-modal one has no such caller and frees itself.
  action = FormState().Contains(fsModal) ? caHide : caFree;
}

void TktxDesignerForm::DoClose(TCloseAction& action) {
  TktxCustomDesigner::DoClose(action);
}

void TktxDesignerForm::ExitCmdExecute(TObject*) {
  // As the close button: refused while a script runs.
  if (!FScriptRunning)
    Close();
}

AnsiString TktxDesignerForm::EditExpression(const AnsiString& expr) {
  return TktxExprEditorForm::Execute(this, expr);
}

void TktxDesignerForm::UpdateDataTree() {
  FDataTree->UpdateItems();
}

void TktxDesignerForm::UpdatePage() {
  FWorkspace->Repaint();
}

// Sets two hooks through which other code opens this window and moves its code caret without
// knowing its class. Calling it again only stores the same functions anew.
void ktxRegisterDesigner() {
  // The window is created without an owner, so no other component frees it.
  ktxDesignerFormClass() = [](TktxReport* report, bool previewDesigner) -> TktxCustomDesigner* {
    return TCustomForm::Create<TktxDesignerForm>(nullptr, report, previewDesigner);
  };
  // The editors of events and dialog controls show the code page with the
  // caret on the handler they went to or wrote.
  ktxShowCodeHandler() = [](TktxCustomDesigner* designer, Integer column, Integer line) {
    // A designer of another class is ignored, as is nullptr.
    if (auto* form = dynamic_cast<TktxDesignerForm*>(designer))
      form->CodeWindow()->SetPos(column, line);
  };
}

namespace {
// Runs the registration during static initialization, which requires this object file to be linked
// into the program.
[[maybe_unused]] const bool kDesignerRegistered = (ktxRegisterDesigner(), true);
}  // namespace
