/*
 * Builds the preview window in code, maps its controls to calls on one FPreview, and ends with the
 * function that opens the window for a report. Input from tool buttons, menus, keys and the two
 * boxes ends in FPreview methods; the preview answers through OnPageChanged and WM_KTX_UPDATEZOOM,
 * which rewrite the boxes and the status bar. The report is reached through FPreview->Report, so
 * the preview must be attached to it before ApplyPreviewOptions runs. That method decides what is
 * visible, fills the export menu, copies buttons into the right-button menu and then sets what is
 * enabled, in that order.
 */
#include "report/output/ktxPreviewForm.h"

#include <algorithm>

#include "platform/runtime/Format.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportPDF.h"

// ---------------------------------------------------------------------------
// Toolbar panel

TktxTBPanel::TktxTBPanel(TComponent* owner) : TPanel(owner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 8, 8);
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetParentBackground(false);
}

// The alignment follows the grandparent: inside a panel that sits in something aligned left or
// right the strip runs downwards, so the piece stacks with alTop, otherwise with alLeft. It is
// worked out only here, so the outer control needs its own alignment beforehand. A parent that is
// null or no TPanel leaves the alignment as it was.
void TktxTBPanel::SetParent(TWinControl* parent) {
  TPanel::SetParent(parent);
  if (auto* panel = dynamic_cast<TPanel*>(parent)) {
    TWinControl* outer = panel->Parent();
    const bool side = outer && (outer->Align() == alLeft || outer->Align() == alRight);
    SetAlign(side ? alTop : alLeft);
  }
}

// ---------------------------------------------------------------------------
// Creation

TktxPreviewForm::TktxPreviewForm(TComponent* owner) : TForm(owner) {
  SetClientWidth(803);
  SetClientHeight(584);
  SetPosition(poScreenCenter);
  // The form sees keys before the focused control does, which lets Esc, F11 and Enter work from
  // inside the boxes.
  SetKeyPreview(true);
  SetShowHint(true);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption(GetResourceString(100));

  // The menus come first because CreateToolBar hands ExportPopup to the export button.
  CreateMenus();
  CreateToolBar();
  StatusBar = new TStatusBar(this);
  StatusBar->SetParent(this);
  StatusBar->SetAlign(alBottom);
  // Panel 0 holds the page numbers, panel 1 the main message and panel 2 the secondary one;
  // UpdatePageNumbers, SetStatusMessage and FormResize rely on these indexes.
  for (Integer i = 0; i < 3; ++i)
    StatusBar->Panels()->Add();
  StatusBar->Panels()->Items(0)->SetWidth(200);
  if (Screen && Screen->PixelsPerInch() > 96)
    StatusBar->SetHeight(24);

  FPreview = new TktxPreview(this);
  FPreview->SetParent(this);
  FPreview->SetAlign(alClient);
  FPreview->OnPageChanged = [this](TObject* sender, Integer pageNo) {
    UpdatePageNumbers(sender, pageNo);
  };
  // With the toolbar hidden a double click is a way out of full screen; in the normal window it
  // does nothing here.
  FPreview->OnDblClick = [this](TObject*) {
    if (FFullScreen)
      SwitchToFullScreen();
  };
  SetActiveControl(FPreview);

  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
  OnKeyPress = [this](TObject* sender, char& key) { FormKeyPress(sender, key); };
  OnMouseWheel = [this](TObject*, TShiftState shift, Integer delta, TPoint, bool&) {
    FPreview->MouseWheelScroll(delta, false, shift.Contains(ssCtrl));
  };
  // The window can't close while the preview is running. CancelBClick therefore cancels the run
  // first, and closing takes another command once the run has ended.
  OnCloseQuery = [this](TObject*, bool& canClose) { canClose = !FPreview->Running(); };
  // Setting caFree only requests the deletion, so the form still exists when the report's
  // OnClosePreview receives it.
  OnClose = [this](TObject*, TCloseAction& action) {
    if (FreeOnClose)
      action = caFree;
    TktxReport* report = GetReport();
    if (report && report->OnClosePreview)
      report->OnClosePreview(this);
  };
  OnResize = [this](TObject* sender) { FormResize(sender); };
  SetPopupMenu(RightMenu);
}

TktxPreviewForm::~TktxPreviewForm() {
  // The page box loses the keyboard while the window goes, with the preview
  // gone before it.
  PageE->OnExit = nullptr;
}

// A caption of 0 leaves the button without text, while the hint is always looked up. A null
// handler leaves OnClick unset, as for the export button, which opens a menu instead. The call
// order matters, because CopyButtonsToMenu walks the toolbar's controls in sequence.
TToolButton* TktxPreviewForm::AddButton(Integer image, Integer caption, Integer hint,
                                        void (TktxPreviewForm::*handler)(TObject*)) {
  auto* button = new TToolButton(this);
  button->SetParent(ToolBar);
  button->SetImageIndex(image);
  if (caption)
    button->SetCaption(GetResourceString(caption));
  button->SetHint(GetResourceString(hint));
  if (handler)
    button->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
  return button;
}

// Separators also steer CopyButtonsToMenu: the first becomes a menu line and the second ends the
// copying.
TToolButton* TktxPreviewForm::AddSeparator() {
  auto* separator = new TToolButton(this);
  separator->SetParent(ToolBar);
  separator->SetStyle(tbsSeparator);
  separator->SetWidth(8);
  return separator;
}

void TktxPreviewForm::CreateToolBar() {
  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetAutoSize(true);
  ToolBar->SetButtonHeight(23);
  ToolBar->SetFlat(true);
  ToolBar->SetImages(GetResources()->GetPreviewImages());

  // The first argument is the index in the preview images; CopyButtonsToMenu reuses it for the
  // menu item.
  PrintB = AddButton(2, 101, 102, &TktxPreviewForm::PrintBClick);
  OpenB = AddButton(0, 103, 104, &TktxPreviewForm::OpenBClick);
  SaveB = AddButton(1, 105, 106, &TktxPreviewForm::SaveBClick);
  ExportB = AddButton(3, 107, 108, nullptr);
  ExportB->SetStyle(tbsDropDown);
  ExportB->SetDropdownMenu(ExportPopup);
  PdfB = AddButton(24, 0, 151, &TktxPreviewForm::PdfBClick);
  PdfB->SetVisible(false);
  EmailB = AddButton(23, 0, 152, &TktxPreviewForm::EmailBClick);
  EmailB->SetVisible(false);
  FindB = AddButton(4, 109, 110, &TktxPreviewForm::FindBClick);
  Sep1 = AddSeparator();
  ZoomPlusB = AddButton(15, 124, 125, &TktxPreviewForm::ZoomPlusBClick);
  Sep3 = new TktxTBPanel(this);
  Sep3->SetParent(ToolBar);
  Sep3->SetWidth(56);
  ZoomCB = new TktxComboBox(this);
  ZoomCB->SetParent(Sep3);
  ZoomCB->SetBounds(2, 1, 49, 21);
  ZoomCB->ListWidth = 100;
  // A typed zoom stays as typed: "10" is ten per cent, not the "100%" item.
  ZoomCB->SetAutoComplete(false);
  ZoomCB->SetHint(GetResourceString(119));
  // The order of the items is fixed: six percentages take 0 to 5, so page width is 6 and whole
  // page is 7, the indexes ZoomCBClick tests.
  for (const char* item : {"25%", "50%", "75%", "100%", "150%", "200%"})
    ZoomCB->Items()->Add(item);
  ZoomCB->Items()->Add(GetResources()->Get("zmPageWidth"));
  ZoomCB->Items()->Add(GetResources()->Get("zmWholePage"));
  ZoomCB->SetText("100%");
  // A zoom of three digits shows whole, also in a font wider than the one
  // the layout was drawn for.
  ZoomCB->SetWidth(std::max<Integer>(ZoomCB->Width(), ZoomCB->WidthToShow("100%")));
  // The panel grows only when the box did: 2 + 49 + 5 is the 56 already set, while a box of 60
  // needs 67.
  Sep3->SetWidth(std::max<Integer>(Sep3->Width(), ZoomCB->Left() + ZoomCB->Width() + 5));
  ZoomCB->OnClick = [this](TObject* sender) { ZoomCBClick(sender); };
  ZoomMinusB = AddButton(16, 126, 127, &TktxPreviewForm::ZoomMinusBClick);
  FullScreenBtn = AddButton(22, 0, 150, &TktxPreviewForm::FullScreenBtnClick);
  Sep2 = AddSeparator();
  OutlineB = AddButton(12, 128, 129, &TktxPreviewForm::OutlineBClick);
  ThumbB = AddButton(5, 130, 131, &TktxPreviewForm::ThumbBClick);
  // Outline and thumbnails form one group: pressing one releases the other, and AllowAllUp lets
  // both be up.
  for (TToolButton* check : {OutlineB, ThumbB}) {
    check->SetStyle(tbsCheck);
    check->SetGrouped(true);
    check->SetAllowAllUp(true);
  }
  PageSettingsB = AddButton(7, 120, 121, &TktxPreviewForm::PageSettingsBClick);
  DesignerB = AddButton(21, 132, 133, &TktxPreviewForm::DesignerBClick);
  // A right click on the designer button opens HiddenMenu at the button's top left corner; the
  // menu's one command edits the template.
  DesignerB->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer, Integer) {
    if (button == mbRight) {
      const TPoint p = DesignerB->ClientToScreen(TPoint{0, 0});
      HiddenMenu->Popup(p.X, p.Y);
    }
  };
  Sep5 = AddSeparator();
  FirstB = AddButton(8, 134, 135, &TktxPreviewForm::FirstBClick);
  PriorB = AddButton(9, 136, 137, &TktxPreviewForm::PriorBClick);
  Sep4 = new TktxTBPanel(this);
  Sep4->SetParent(ToolBar);
  Sep4->SetWidth(47);
  PageE = new TEdit(this);
  PageE->SetParent(Sep4);
  PageE->SetBounds(5, 2, 37, 19);
  PageE->SetBorderStyle(bsNone);
  PageE->SetText("1");
  PageE->SetNumbersOnly(true);
  PageE->SetHint(GetResourceString(142));
  // A number left without Enter goes nowhere: the box shows the page shown.
  PageE->OnExit = [this](TObject*) { PageE->SetText(IntToStr(FPreview->PageNo())); };
  NextB = AddButton(10, 138, 139, &TktxPreviewForm::NextBClick);
  LastB = AddButton(11, 140, 141, &TktxPreviewForm::LastBClick);
  ktTBPanel1 = new TktxTBPanel(this);
  ktTBPanel1->SetParent(ToolBar);
  ktTBPanel1->SetWidth(35);
  CancelB = new TSpeedButton(this);
  CancelB->SetParent(ToolBar);
  CancelB->SetWidth(68);
  CancelB->SetCaption(GetResources()->Get("clClose"));
  CancelB->OnClick = [this](TObject* sender) { CancelBClick(sender); };
}

// RightMenu starts with the two drill-down commands and their line; CopyButtonsToMenu appends the
// toolbar's commands after them.
void TktxPreviewForm::CreateMenus() {
  ExportPopup = new TPopupMenu(this);
  HiddenMenu = new TPopupMenu(this);
  auto* showTemplate = new TMenuItem(HiddenMenu);
  showTemplate->SetCaption("Show template");
  showTemplate->OnClick = [this](TObject*) { FPreview->EditTemplate(); };
  HiddenMenu->Items()->Add(showTemplate);
  RightMenu = new TPopupMenu(this);
  RightMenu->SetImages(GetResources()->GetPreviewImages());
  CollapseMI = new TMenuItem(RightMenu);
  CollapseMI->SetCaption(GetResourceString(601));
  CollapseMI->SetImageIndex(13);
  CollapseMI->OnClick = [this](TObject* sender) { CollapseAllClick(sender); };
  ExpandMI = new TMenuItem(RightMenu);
  ExpandMI->SetCaption(GetResourceString(600));
  ExpandMI->SetImageIndex(14);
  ExpandMI->OnClick = [this](TObject* sender) { ExpandAllClick(sender); };
  N1 = new TMenuItem(RightMenu);
  N1->SetCaption(cLineCaption);
  for (TMenuItem* item : {CollapseMI, ExpandMI, N1})
    RightMenu->Items()->Add(item);
}

// ---------------------------------------------------------------------------
// Options and state

TktxReport* TktxPreviewForm::GetReport() const {
  return FPreview->Report;
}

// Applies the report's options to the window. Without a report the preview is still initialised,
// but the controls stay as they were created.
void TktxPreviewForm::ApplyPreviewOptions() {
  TktxReport* report = GetReport();
  FPreview->Init();
  if (!report)
    return;
  TktxPreviewOptions* options = report->PreviewOptions();
  const TktxPreviewButtons buttons = options->Buttons;
  const auto has = [&](TktxPreviewButton b) { return buttons.Contains(b); };
  if (options->Maximized)
    SetWindowState(wsMaximized);
  // The mode is set after the factor, so it is the last zoom setting applied.
  FPreview->SetZoom(options->Zoom);
  FPreview->SetZoomMode(options->ZoomMode);
  DesignerB->SetEnabled(options->AllowEdit);
  FPreview->Workspace()->RightToLeft = options->RightToLeftPreview;

  PrintB->SetVisible(has(pbPrint));
  OpenB->SetVisible(has(pbLoad));
  SaveB->SetVisible(has(pbSave));
  ExportB->SetVisible(has(pbExport));
  FindB->SetVisible(has(pbFind));
  // Both quick buttons start hidden. BuildExportMenu may show the mail button, and the PDF button
  // appears below once a PDF filter has been found.
  PdfB->SetVisible(false);
  EmailB->SetVisible(false);
  for (TControl* zoom : std::initializer_list<TControl*>{ZoomPlusB, ZoomMinusB, Sep3})
    zoom->SetVisible(has(pbZoom));
  FullScreenBtn->SetVisible(has(pbZoom) && !has(pbNoFullScreen));
  Sep1->SetVisible(has(pbZoom));
  OutlineB->SetVisible(has(pbOutline));
  ThumbB->SetVisible(has(pbOutline));
  PageSettingsB->SetVisible(has(pbPageSetup));
  DesignerB->SetVisible(has(pbEdit));
  // The buttons' own visibility is read here, so this must follow the two lines that set it.
  Sep2->SetVisible(PageSettingsB->Visible() || DesignerB->Visible());
  for (TControl* navigator : std::initializer_list<TControl*>{FirstB, PriorB, NextB, LastB, Sep4})
    navigator->SetVisible(has(pbNavigator));
  Sep5->SetVisible(has(pbNavigator));
  CancelB->SetVisible(!has(pbNoClose));
  ToolBar->SetShowCaptions(options->ShowCaptions);
  // Without a registered filter the menu would be empty, so the button goes even if pbExport is
  // set.
  if (ktxExportFilters().Items().empty())
    ExportB->SetVisible(false);
  BuildExportMenu(has(pbExportQuick) && !has(pbNoEmail));
  if (has(pbExportQuick) && FPdfFilter)
    PdfB->SetVisible(true);
  if (!report->ReportOptions()->Name.empty())
    SetCaption(report->ReportOptions()->Name);
  // The copying needs the final visibility and the filled export menu, and UpdateControls needs
  // the tags that the copying stores in the buttons.
  CopyButtonsToMenu();
  UpdateControls();
}

// Adds a menu item for each registered filter and remembers the PDF and mail filters for the quick
// buttons. If several filters match, the last one is kept.
void TktxPreviewForm::BuildExportMenu(bool emailQuick) {
  const auto& filters = ktxExportFilters().Items();
  for (size_t i = 0; i < filters.size(); ++i) {
    auto* item = new TMenuItem(ExportPopup);
    item->SetCaption(filters[i]->GetDescription() + "...");
    // The tag is the filter's index, which ExportMIClick uses to find it again: the third filter
    // gets 2.
    item->SetTag(intptr_t(i));
    item->OnClick = [this](TObject* sender) { ExportMIClick(sender); };
    ExportPopup->Items()->Add(item);
    if (dynamic_cast<TktxPDFExport*>(filters[i]))
      FPdfFilter = filters[i];
    else if (filters[i]->ClassName() == "TktxMailExport") {
      FEmailFilter = filters[i];
      EmailB->SetVisible(emailQuick);
    }
  }
}

// The visible buttons with hints as commands of the right-button menu, up
// to the second separator.
void TktxPreviewForm::CopyButtonsToMenu() {
  // Separators are counted whether visible or not, so Sep1 and Sep2 mark the same places whatever
  // the options hide. The page and zoom panels are no tool buttons and are passed over.
  Integer separators = 0;
  for (Integer i = 0; i < ToolBar->ControlCount(); ++i) {
    auto* button = dynamic_cast<TToolButton*>(ToolBar->Controls(i));
    if (!button)
      continue;
    if (button->Style() == tbsSeparator) {
      if (++separators == 2)
        break;
      auto* line = new TMenuItem(RightMenu);
      line->SetCaption(cLineCaption);
      RightMenu->Items()->Add(line);
      continue;
    }
    if (button->Style() == tbsCheck || !button->Visible() || button->Hint().empty())
      continue;
    auto* item = new TMenuItem(RightMenu);
    item->SetCaption(button->Hint());
    item->SetImageIndex(button->ImageIndex());
    item->OnClick = button->OnClick;
    // The button's tag keeps its menu item, so that UpdateControls can enable or disable both
    // together.
    button->SetTag(reinterpret_cast<intptr_t>(item));
    if (TPopupMenu* menu = button->DropdownMenu())
      for (Integer k = 0; k < menu->Items()->Count(); ++k) {
        TMenuItem* source = menu->Items()->Items(k);
        auto* copy = new TMenuItem(item);
        copy->SetCaption(source->Caption());
        // ExportMIClick picks the filter by the sender's tag, so a copy without it would run the
        // wrong export.
        copy->SetTag(source->Tag());
        copy->OnClick = source->OnClick;
        item->Add(copy);
      }
    RightMenu->Items()->Add(item);
  }
}

// Sets what can be used now: page commands need a finished run with at least one page, the
// designer needs a report that allows editing, and the expand and collapse items show only if some
// group header has DrillDown set.
void TktxPreviewForm::UpdateControls() {
  TktxReport* report = GetReport();
  const bool running = FPreview->Running();
  const bool a = !running && FPreview->GetPageCount() > 0;
  const bool b = !running && report && report->PreviewOptions()->AllowEdit;
  bool drillDown = false;
  if (report)
    for (TktxComponent* obj : report->AllObjects())
      if (auto* header = dynamic_cast<TktxGroupHeader*>(obj); header && header->DrillDown)
        drillDown = true;
  const bool c = !running && drillDown;
  const auto apply = [](TToolButton* button, bool value) {
    button->SetEnabled(value);
    button->SetDown(false);
    // The tag is 0 for a button that has no menu item, such as a hidden one or one beyond the
    // second separator.
    if (auto* item = reinterpret_cast<TMenuItem*>(button->Tag()))
      item->SetEnabled(value);
  };
  for (TToolButton* button : {PrintB, OpenB, SaveB, ExportB, PdfB, EmailB, FindB, PageSettingsB})
    apply(button, a);
  apply(DesignerB, b);
  for (TMenuItem* item : {ExpandMI, CollapseMI, N1})
    item->SetVisible(c);
}

// During the first of several passes the total isn't final, so the panel shows the first-pass
// label and the pages so far; otherwise it shows page and count. The page box is overwritten too,
// including a number being typed.
void TktxPreviewForm::UpdatePageNumbers(TObject*, Integer pageNo) {
  TktxCustomPreviewPages* pages = FPreview->PreviewPages;
  const Integer count = FPreview->GetPageCount();
  const bool firstPass = FPreview->Running() && pages && pages->Engine && !pages->Engine->FinalPass;
  StatusBar->Panels()->Items(0)->SetText(
      firstPass ? GetResources()->Get("clFirstPass") + " " + IntToStr(count)
                : Format(GetResources()->Get("clPageOf"), {pageNo, count}));
  PageE->SetText(IntToStr(pageNo));
}

// Reads the zoom back from the preview rather than from the box, so a factor of 1.25 shows as
// "125%" however it was set.
void TktxPreviewForm::UpdateZoom() {
  ZoomCB->SetText(IntToStr(Round(FPreview->Zoom() * 100)) + "%");
}

void TktxPreviewForm::SetStatusMessage(const AnsiString& text, bool secondary) {
  TStatusPanel* panel = StatusBar->Panels()->Items(secondary ? 2 : 1);
  // An empty secondary text is not written over an already empty panel, which spares a pointless
  // repaint.
  if (!secondary || !(text.empty() && panel->Text().empty()))
    panel->SetText(text);
  // Lets the text appear during long work. Pending input is handled here as well, so other
  // handlers of this form can run before the call returns.
  Application->ProcessMessages();
}

// Toggles the mode. The border and window state are saved before they change and restored on the
// way back. Esc does not lead back: it cancels or closes as it does in the normal window.
void TktxPreviewForm::SwitchToFullScreen() {
  FFullScreen = !FFullScreen;
  if (FFullScreen) {
    StatusBar->SetVisible(false);
    ToolBar->SetVisible(false);
    FOldBorderStyle = BorderStyle();
    FOldWindowState = WindowState();
    SetBorderStyle(bsNone);
    SetWindowState(wsMaximized);
  } else {
    SetWindowState(FOldWindowState);
    SetBorderStyle(FOldBorderStyle);
    StatusBar->SetVisible(true);
    ToolBar->SetVisible(true);
  }
  // The window made anew for its new border takes the keyboard back: F11
  // and Esc must reach it again.
  if (FPreview->CanFocus())
    FPreview->SetFocus();
}

// Handles the message that ZoomCBClick posts to its own window; everything else goes to the base
// class.
void TktxPreviewForm::WndProc(TMessage& message) {
  if (message.Msg == WM_KTX_UPDATEZOOM) {
    UpdateZoom();
    return;
  }
  TForm::WndProc(message);
}

// ---------------------------------------------------------------------------
// Commands

void TktxPreviewForm::PrintBClick(TObject*) {
  FPreview->Print();
  // The window is usable again whatever state printing left it in.
  SetEnabled(true);
}

void TktxPreviewForm::OpenBClick(TObject*) {
  FPreview->LoadFromFile();
  TktxReport* report = GetReport();
  // The name is read after loading, and an empty one gives the standard caption.
  const AnsiString name = report ? report->ReportOptions()->Name : AnsiString();
  SetCaption(name.empty() ? GetResourceString(100) : name);
}

void TktxPreviewForm::SaveBClick(TObject*) {
  FPreview->SaveToFile();
}

void TktxPreviewForm::FindBClick(TObject*) {
  FPreview->Find();
}

void TktxPreviewForm::ZoomPlusBClick(TObject*) {
  FPreview->SetZoom(FPreview->Zoom() + 0.25L);
  UpdateZoom();
}

void TktxPreviewForm::ZoomMinusBClick(TObject*) {
  FPreview->SetZoom(FPreview->Zoom() - 0.25L);
  UpdateZoom();
}

// Runs for a choice from the list and, through FormKeyPress, for Enter. Items 6 and 7 select a
// mode; anything else is read as a percentage.
void TktxPreviewForm::ZoomCBClick(TObject*) {
  if (FPreview->CanFocus())
    FPreview->SetFocus();
  if (ZoomCB->ItemIndex() == 6) {
    FPreview->SetZoomMode(zmPageWidth);
  } else if (ZoomCB->ItemIndex() == 7) {
    FPreview->SetZoomMode(zmWholePage);
  } else {
    // "150 %" loses its sign and blanks, becomes "150" and sets 1.5. A lone "%" leaves nothing, so
    // the zoom stays and the posted message restores the box.
    AnsiString text = ZoomCB->Text();
    const size_t percent = text.find('%');
    if (percent != AnsiString::npos)
      text[percent] = ' ';
    std::erase(text, ' ');
    if (!text.empty())
      FPreview->SetZoom(TextToFloat(text) / 100);
  }
  // Posted, not called, so the box gets its final text only after this handler has returned; set
  // directly, the text could still be replaced by the combo box's own handling of the choice.
  PostMessage(Handle(), WM_KTX_UPDATEZOOM, 0, 0);
}

void TktxPreviewForm::FirstBClick(TObject*) {
  FPreview->First();
}

void TktxPreviewForm::PriorBClick(TObject*) {
  FPreview->Prior();
}

void TktxPreviewForm::NextBClick(TObject*) {
  FPreview->Next();
}

void TktxPreviewForm::LastBClick(TObject*) {
  FPreview->Last();
}

void TktxPreviewForm::PageEClick(TObject*) {
  // An emptied box keeps the page shown and shows its number again; a
  // number too long for any page goes to the last one, as one beyond it does.
  const AnsiString text = PageE->Text();
  Integer pageNo = 0;
  if (TryStrToInt(text, pageNo))
    FPreview->SetPageNo(pageNo);
  else if (!text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    FPreview->Last();
  else
    PageE->SetText(IntToStr(FPreview->PageNo()));
  // Moving the focus fires the page box's OnExit, which writes the number of the page now shown.
  if (FPreview->CanFocus())
    FPreview->SetFocus();
}

void TktxPreviewForm::OutlineBClick(TObject*) {
  FPreview->SetOutlineVisible(OutlineB->Down());
}

void TktxPreviewForm::ThumbBClick(TObject*) {
  FPreview->SetThumbnailVisible(ThumbB->Down());
}

void TktxPreviewForm::PageSettingsBClick(TObject*) {
  FPreview->PageSetupDialog();
}

void TktxPreviewForm::DesignerBClick(TObject*) {
  FPreview->EditPage();
}

void TktxPreviewForm::FullScreenBtnClick(TObject*) {
  SwitchToFullScreen();
}

void TktxPreviewForm::PdfBClick(TObject*) {
  if (FPdfFilter)
    FPreview->Export(FPdfFilter);
}

void TktxPreviewForm::EmailBClick(TObject*) {
  if (FEmailFilter)
    FPreview->Export(FEmailFilter);
}

void TktxPreviewForm::ExportMIClick(TObject* sender) {
  const auto& filters = ktxExportFilters().Items();
  const auto index = size_t(static_cast<TMenuItem*>(sender)->Tag());
  // The index is checked against the current list, so a tag beyond its end exports nothing.
  if (index < filters.size())
    FPreview->Export(filters[index]);
  SetEnabled(true);
}

// Serves the close button and Esc. While a run is active it only cancels, since OnCloseQuery would
// refuse to close anyway.
void TktxPreviewForm::CancelBClick(TObject*) {
  if (FPreview->Running())
    FPreview->Cancel();
  else
    Close();
}

// Gives every drill-down header the same start state and rebuilds the report.
void TktxPreviewForm::SetDrillDown(bool expand) {
  TktxReport* report = GetReport();
  if (!report)
    return;
  FPreview->Lock();
  for (TktxComponent* obj : report->AllObjects())
    if (auto* header = dynamic_cast<TktxGroupHeader*>(obj); header && header->DrillDown)
      header->ExpandDrillDown = expand;
  // Emptied before the refresh, so that no earlier entries compete with the ExpandDrillDown values
  // just set.
  report->DrillState->Clear();
  FPreview->RefreshReport();
  // Collapsing can shorten the report, so the view returns to the top instead of keeping a
  // position that may be gone.
  if (!expand)
    FPreview->SetPosition(0, 0);
}

void TktxPreviewForm::CollapseAllClick(TObject*) {
  SetDrillDown(false);
}

void TktxPreviewForm::ExpandAllClick(TObject*) {
  SetDrillDown(true);
}

// ---------------------------------------------------------------------------
// Keys and size

void TktxPreviewForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_ESCAPE)
    CancelBClick(this);
  else if (key == VK_F11)
    SwitchToFullScreen();
  else if (key == VK_F1)
    GetResources()->Help(this);
}

// Enter acts on whichever box has the focus; in other controls it passes through untouched.
void TktxPreviewForm::FormKeyPress(TObject*, char& key) {
  if (key != '\r')
    return;
  if (ActiveControl() == ZoomCB)
    ZoomCBClick(this);
  else if (ActiveControl() == PageE)
    PageEClick(this);
}

// The space beside the first panel is halved between the two message panels: a client width of 800
// and a first panel of 200 give 300 each.
void TktxPreviewForm::FormResize(TObject*) {
  const Integer rest = ClientWidth() - StatusBar->Panels()->Items(0)->Width();
  const Integer half = Integer(Round(rest / 2.0L));
  StatusBar->Panels()->Items(1)->SetWidth(half);
  StatusBar->Panels()->Items(2)->SetWidth(half);
}

void ShowReportPreviewWindow(TktxReport* report) {
  std::unique_ptr<TktxPreviewForm> form(new TktxPreviewForm(Application));
  // Must precede ApplyPreviewOptions, which finds the options through the preview's report.
  report->SetPreview(form->Preview());
  form->ApplyPreviewOptions();
  if (report->OnPreview)
    report->OnPreview(report);
  TktxPreviewOptions* options = report->PreviewOptions();
  // A maximized window drops the centring set in the constructor.
  if (options->Maximized)
    form->SetPosition(poDesigned);
  if (options->Modal) {
    // ShowModal returns once the window is closed, and the unique_ptr then deletes the form.
    form->ShowModal();
    return;
  }
  // A window that isn't modal outlives this function: FreeOnClose makes it delete itself on
  // closing, and release() gives up ownership so that it isn't deleted here.
  form->FreeOnClose = true;
  form.release()->Show();
}
