/*
 * Shows the settings of the designer's report on three tabs and writes them back when the dialog
 * closes with OK. The constructor builds the controls and FormCreate gives them their captions;
 * FormShow copies the report into the controls, FormCloseQuery checks the copies count and
 * FormHide copies the controls back. The template list is shared state: rows of the list view hold
 * indexes into FTemplates, which ApplyInheritance uses to find the chosen file. The template
 * folder belongs to the designer and changes at once, without waiting for OK.
 */
#include "report/designer/ktxEditReport.h"

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditPicture.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxPrinter.h"

namespace {

constexpr TColor kGrey = TColor(0x808080);

// Places a control inside parent and hands parent's owner on, so callers name only the parent. The
// caption may stay empty because FormCreate or FormShow sets most texts later.
template <class C>
C* PlaceReportControl(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
                      const AnsiString& caption = "") {
  return PlaceControl<C>(parent->Owner(), parent, left, top, width, height, caption);
}

TTabSheet* NewTab(TPageControl* pages) {
  auto* tab = new TTabSheet(pages->Owner());
  tab->SetPageControl(pages);
  return tab;
}

AnsiString Key(Integer key) {
  return GetResourceString(key);
}

}  // namespace

TktxReportEditorForm::TktxReportEditorForm(TktxDesignerForm* designer)
    : TForm(designer),
      FDesigner(designer),
      FReport(designer->Report),
      FTemplates(std::make_unique<TStringList>()) {
  // Sorting gives the templates a fixed order in the list view. It has to be set before
  // FillTemplatelist stores positions in this list as item data.
  FTemplates->SetSorted(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetKeyPreview(true);
  SetClientWidth(372);
  SetClientHeight(344);
  PageControl = PlaceReportControl<TPageControl>(this, 4, 4, 364, 304);
  PageControl->OnChange = [this](TObject* sender) { PageControlChange(sender); };
  CreateGeneralTab();
  CreateInheritTab();
  CreateDescriptionTab();
  PageControl->SetActivePage(GeneralTS);
  OKB = PlaceReportControl<TButton>(this, 212, 314, 75, 25);
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = PlaceReportControl<TButton>(this, 292, 314, 75, 25);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  // Sets captions through the control pointers, so the three tabs and both buttons must have been
  // created by now.
  FormCreate();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
}

TktxReportEditorForm::~TktxReportEditorForm() = default;

void TktxReportEditorForm::CreateGeneralTab() {
  GeneralTS = NewTab(PageControl);
  ReportSettingsL = PlaceReportControl<TGroupBox>(GeneralTS, 4, 4, 348, 150);
  PrintersLB = PlaceReportControl<TListBox>(ReportSettingsL, 8, 18, 332, 94);
  // Rows are drawn by hand because the shown text may include the port, while the stored item
  // stays the bare printer name that FormShow searches for and FormHide saves.
  PrintersLB->SetStyle(lbOwnerDrawFixed);
  PrintersLB->SetItemHeight(18);
  PrintersLB->OnDrawItem = [this](TWinControl* control, Integer index, const TRect& rect,
                                  TOwnerDrawState state) {
    PrintersLBDrawItem(control, index, rect, state);
  };
  CopiesL = PlaceReportControl<TLabel>(ReportSettingsL, 8, 122, 50, 17);
  CopiesE = PlaceReportControl<TEdit>(ReportSettingsL, 64, 118, 40, 21);
  CopiesE->SetText("1");
  CollateCB = PlaceReportControl<TCheckBox>(ReportSettingsL, 120, 120, 220, 17);
  GeneralL = PlaceReportControl<TGroupBox>(GeneralTS, 4, 160, 348, 110);
  DoublePassCB = PlaceReportControl<TCheckBox>(GeneralL, 8, 20, 300, 17);
  PrintIfEmptyCB = PlaceReportControl<TCheckBox>(GeneralL, 8, 44, 300, 17);
  PasswordL = PlaceReportControl<TLabel>(GeneralL, 8, 74, 60, 17);
  PasswordE = PlaceReportControl<TEdit>(GeneralL, 80, 70, 160, 21);
  PasswordE->SetPasswordChar('*');
}

void TktxReportEditorForm::CreateInheritTab() {
  InheritTS = NewTab(PageControl);
  InheritGB = PlaceReportControl<TGroupBox>(InheritTS, 4, 4, 348, 266);
  InheritStateL = PlaceReportControl<TLabel>(InheritGB, 8, 18, 330, 17);
  SelectL = PlaceReportControl<TLabel>(InheritGB, 8, 40, 330, 17);
  DontChangeRB = PlaceReportControl<TRadioButton>(InheritGB, 8, 60, 330, 17);
  // Makes leaving the inheritance alone the default, so pressing OK without visiting this tab does
  // not touch the parent report.
  DontChangeRB->SetChecked(true);
  DetachRB = PlaceReportControl<TRadioButton>(InheritGB, 8, 80, 330, 17);
  InheritRB = PlaceReportControl<TRadioButton>(InheritGB, 8, 100, 330, 17);
  InheritLV = PlaceReportControl<TListView>(InheritGB, 8, 122, 332, 96);
  InheritLV->SetViewStyle(vsIcon);
  InheritLV->SetLargeImages(GetResources()->GetWizardImages());
  PathLB = PlaceReportControl<TLabel>(InheritGB, 8, 226, 100, 17);
  PathE = PlaceReportControl<TEdit>(InheritGB, 8, 240, 300, 21);
  PathE->OnKeyPress = [this](TObject* sender, char& key) { PathEKeyPress(sender, key); };
  BrowseB = PlaceReportControl<TButton>(InheritGB, 312, 240, 28, 21, "...");
  BrowseB->OnClick = [this](TObject* sender) { BrowseBClick(sender); };
}

void TktxReportEditorForm::CreateDescriptionTab() {
  DescriptionTS = NewTab(PageControl);
  DescriptionL = PlaceReportControl<TGroupBox>(DescriptionTS, 4, 4, 348, 190);
  NameL = PlaceReportControl<TLabel>(DescriptionL, 8, 20, 70, 17);
  NameE = PlaceReportControl<TEdit>(DescriptionL, 84, 16, 256, 21);
  Description1L = PlaceReportControl<TLabel>(DescriptionL, 8, 44, 70, 17);
  DescriptionE = PlaceReportControl<TMemo>(DescriptionL, 84, 42, 256, 60);
  PictureL = PlaceReportControl<TLabel>(DescriptionL, 8, 110, 70, 17);
  PictureImg = PlaceReportControl<TImage>(DescriptionL, 84, 108, 64, 48);
  PictureImg->SetCenter(true);
  PictureB = PlaceReportControl<TButton>(DescriptionL, 156, 120, 90, 25);
  PictureB->OnClick = [this](TObject* sender) { PictureBClick(sender); };
  AuthorL = PlaceReportControl<TLabel>(DescriptionL, 8, 164, 70, 17);
  AuthorE = PlaceReportControl<TEdit>(DescriptionL, 84, 160, 256, 21);
  VersionL = PlaceReportControl<TGroupBox>(DescriptionTS, 4, 198, 348, 72);
  // The two arrays run in parallel, so one index gives a label and the edit below it. For i = 2
  // both the release label and its edit start at 8 + 2 * 84 = 176.
  TLabel** labels[] = {&MajorL, &MinorL, &ReleaseL, &BuildL};
  TEdit** edits[] = {&MajorE, &MinorE, &ReleaseE, &BuildE};
  for (Integer i = 0; i < 4; ++i) {
    *labels[i] = PlaceReportControl<TLabel>(VersionL, 8 + i * 84, 16, 76, 17);
    *edits[i] = PlaceReportControl<TEdit>(VersionL, 8 + i * 84, 32, 60, 21);
  }
  CreatedL = PlaceReportControl<TLabel>(VersionL, 8, 56, 60, 14);
  Created1L = PlaceReportControl<TLabel>(VersionL, 70, 56, 100, 14);
  ModifiedL = PlaceReportControl<TLabel>(VersionL, 176, 56, 60, 14);
  Modified1L = PlaceReportControl<TLabel>(VersionL, 238, 56, 100, 14);
}

// The captions come from numbered resource strings and are kept apart from the layout code. A
// control added to a tab needs its caption here as well, unless FormShow fills it from the report.
void TktxReportEditorForm::FormCreate() {
  SetCaption(Key(4700));
  GeneralTS->SetCaption(Key(4701));
  ReportSettingsL->SetCaption(Key(4702));
  CopiesL->SetCaption(Key(4703));
  GeneralL->SetCaption(Key(4704));
  PasswordL->SetCaption(Key(4705));
  CollateCB->SetCaption(Key(4706));
  DoublePassCB->SetCaption(Key(4707));
  PrintIfEmptyCB->SetCaption(Key(4708));
  DescriptionTS->SetCaption(Key(4709));
  NameL->SetCaption(Key(4710));
  Description1L->SetCaption(Key(4711));
  PictureL->SetCaption(Key(4712));
  AuthorL->SetCaption(Key(4713));
  MajorL->SetCaption(Key(4714));
  MinorL->SetCaption(Key(4715));
  ReleaseL->SetCaption(Key(4716));
  BuildL->SetCaption(Key(4717));
  CreatedL->SetCaption(Key(4718));
  ModifiedL->SetCaption(Key(4719));
  DescriptionL->SetCaption(Key(4720));
  VersionL->SetCaption(Key(4721));
  PictureB->SetCaption(Key(4722));
  InheritGB->SetCaption(Key(4723));
  SelectL->SetCaption(Key(4724));
  DontChangeRB->SetCaption(Key(4725));
  DetachRB->SetCaption(Key(4726));
  InheritRB->SetCaption(Key(4727));
  InheritTS->SetCaption(Key(4728));
  PathLB->SetCaption(Key(4729));
  OKB->SetCaption(Key(1));
  CancelB->SetCaption(Key(2));
}

bool TktxReportEditorForm::HasHiddenPassword() const {
  // FormShow and FormHide both ask this: the first to lock the password box, the second to leave
  // the stored password alone. The two must agree, or the box left unfilled would overwrite the
  // password.
  return !FReport->ReportOptions()->PresetPassword.empty();
}

void TktxReportEditorForm::FormShow(TObject*) {
  // Printing.
  TktxPrinters* printers = ktxGetPrinters();
  TStrings* rows = PrintersLB->Items();
  rows->Clear();
  // The default entry has to be row 0, with the printers after it in the order of the printer
  // list; PrinterRowText relies on that shift by one.
  rows->Add(GetResources()->Get("prDefault"));
  for (Integer i = 0; i < printers->Count(); ++i)
    rows->Add(printers->GetItems(i)->PrinterName);
  TktxPrintOptions* print = FReport->PrintOptions();
  // A printer name that is not in the list gives -1, so no row is selected, and FormHide then
  // keeps the stored name instead of replacing it.
  PrintersLB->SetItemIndex(rows->IndexOf(print->Printer));
  CollateCB->SetChecked(print->Collate);
  CopiesE->SetText(IntToStr(print->Copies));
  DoublePassCB->SetChecked(FReport->EngineOptions()->DoublePass);
  PrintIfEmptyCB->SetChecked(FReport->EngineOptions()->PrintIfEmpty);

  // Password.
  if (HasHiddenPassword()) {
    // With a preset password the box is greyed and stays without the report's password; FormHide
    // skips it for the same reason.
    PasswordE->SetEnabled(false);
    PasswordE->SetColor(kGrey);
  } else {
    PasswordE->SetText(FReport->ReportOptions()->Password);
  }

  // Inheritance.
  if (!Trim(FReport->ParentReport()).empty()) {
    InheritStateL->SetCaption(
        Format(GetResources()->Get("riInherited"), {TVarRec(FReport->ParentReport())}));
  } else {
    InheritStateL->SetCaption(GetResources()->Get("riNotInherited"));
    // A report without a parent has nothing to detach from. A parent name made only of spaces
    // counts as none.
    DetachRB->SetEnabled(false);
  }
  FillTemplatelist();

  // Description.
  TktxReportOptions* options = FReport->ReportOptions();
  NameE->SetText(options->Name);
  AuthorE->SetText(options->Author);
  DescriptionE->Lines()->Assign(options->Description());
  // Copies the picture into the dialog's own image, so what the picture editor changes reaches the
  // report only through FormHide.
  PictureImg->Picture()->Assign(options->Picture());
  ShowPicture();
  MajorE->SetText(options->VersionMajor);
  MinorE->SetText(options->VersionMinor);
  ReleaseE->SetText(options->VersionRelease);
  BuildE->SetText(options->VersionBuild);
  Created1L->SetCaption(DateTimeToStr(options->CreateDate));
  Modified1L->SetCaption(DateTimeToStr(options->LastChange));
}

void TktxReportEditorForm::ShowPicture() {
  TGraphic* graphic = PictureImg->Picture()->Graphic();
  // Shrinks a large picture to the control but does not enlarge a small one. The control is
  // created 64 x 48: a 200 x 40 picture is stretched because of its width, a 32 x 32 one is not.
  // Without a graphic the result is false.
  PictureImg->SetStretch(graphic && (graphic->Width() > PictureImg->Width() ||
                                     graphic->Height() > PictureImg->Height()));
}

AnsiString TktxReportEditorForm::PrinterRowText(Integer index) const {
  AnsiString text = PrintersLB->Items()->Strings(index);
  // Row 0 is the default entry and has no printer object behind it.
  if (index == 0)
    return text;
  // Row n stands for printer n - 1, so row 3 reads the port of GetItems(2).
  TktxCustomPrinter* printer = ktxGetPrinters()->GetItems(index - 1);
  if (printer && !printer->PortName.empty())
    text += " " + GetResources()->Get("rePrnOnPort") + " " + printer->PortName;
  return text;
}

void TktxReportEditorForm::PrintersLBDrawItem(TWinControl*, Integer index, const TRect& rect,
                                              TOwnerDrawState) {
  TCanvas* canvas = PrintersLB->Canvas();
  // Clears the row first, since the image and the text are drawn over whatever was there before.
  // The text starts 24 pixels in to leave room for the image at 2.
  canvas->FillRect(rect);
  GetResources()->GetPreviewImages()->Draw(canvas, rect.Left + 2, rect.Top, 2);
  canvas->TextOut(rect.Left + 24, rect.Top + 1, PrinterRowText(index));
}

void TktxReportEditorForm::FillTemplatelist() {
  // Puts the designer's folder back into the edit, so after a refill the box and the list speak of
  // the same folder, whichever handler asked for it.
  PathE->SetText(FDesigner->TemplateDir);
  FDesigner->GetTemplateList(FTemplates.get());
  InheritLV->Items()->Clear();
  for (Integer i = 0; i < FTemplates->Count(); ++i) {
    TListItem* item = InheritLV->Items()->Add();
    item->SetCaption(ExtractFileName(FTemplates->Strings(i)));
    item->SetImageIndex(5);
    // Stores the position in FTemplates in the pointer-sized data field, as the caption has only
    // the file name without its folder. The list and the items are refilled together here;
    // changing FTemplates elsewhere would make these numbers point at other files.
    item->SetData(reinterpret_cast<void*>(intptr_t(i)));
  }
}

void TktxReportEditorForm::BrowseBClick(TObject*) {
  // The variable carries the starting folder into the dialog and the chosen one out of it.
  // Cancelling leaves the folder and the list as they were.
  AnsiString folder = PathE->Text();
  if (!SelectDirectory("Select folder", "", folder))
    return;
  FDesigner->TemplateDir = folder;
  FillTemplatelist();
}

void TktxReportEditorForm::PathEKeyPress(TObject*, char& key) {
  if (key != '\r')
    return;
  // A folder that does not exist is ignored: the designer keeps its previous folder, the list
  // stays, and the typed text remains for correction.
  if (DirectoryExists(PathE->Text())) {
    FDesigner->TemplateDir = PathE->Text();
    FillTemplatelist();
  }
  // Marks Enter as handled, so the edit does not process the character itself.
  key = 0;
}

void TktxReportEditorForm::PageControlChange(TObject*) {
  // Enter in the folder box refills the list instead of closing.
  OKB->SetDefault(PageControl->ActivePage() != InheritTS);
}

void TktxReportEditorForm::PictureBClick(TObject*) {
  TktxPictureEditorForm editor(FDesigner);
  // The editor gets a copy and the result is copied back only after mrOk, so cancelling it loses
  // its changes and nothing else. The form is a local object, so its picture must be taken before
  // this method returns.
  editor.Image->Picture()->Assign(PictureImg->Picture());
  if (editor.ShowModal() != mrOk)
    return;
  PictureImg->Picture()->Assign(editor.Image->Picture());
  ShowPicture();
}

void TktxReportEditorForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

// ---------------------------------------------------------------------------
// Closing with OK

void TktxReportEditorForm::ApplyInheritance() {
  // Called from FormHide on OK. The default choice leaves early, which spares the designer a lock
  // and a reload when the inheritance stays as it is.
  if (DontChangeRB->Checked())
    return;
  // The report changes underneath the designer, so it is locked first. The reload sits in the
  // final part of TryFinally and runs even if inheriting from the template throws.
  FDesigner->Lock();
  TryFinally(
      [&] {
        if (DetachRB->Checked()) {
          FReport->SetParentReport("");
        } else if (InheritRB->Checked() && InheritLV->Selected()) {
          // Turns the item data back into a position in FTemplates. With sorted files a and b,
          // selecting b gives 1 and so the full name of b. If no template is selected, the parent
          // stays unchanged.
          const auto index = Integer(reinterpret_cast<intptr_t>(InheritLV->Selected()->Data()));
          // The current parent is dropped before the new template is applied, so a report that
          // already inherits starts without its old link.
          FReport->SetParentReport("");
          FReport->InheritFromTemplate(FTemplates->Strings(index), 0);
        }
      },
      [&] { FDesigner->ReloadReport(); });
}

void TktxReportEditorForm::FormCloseQuery(TObject*, bool& canClose) {
  // A copies count that is not a number would stop the settings half
  // applied; the dialog stays open instead.
  Integer copies = 0;
  // Only OK is checked, so Cancel works with a bad count in the box. The text is trimmed as in
  // FormHide: " 2 " passes, while "two" or an empty box keeps the dialog open.
  if (ModalResult() == mrOk && !TryStrToInt(Trim(CopiesE->Text()), copies)) {
    ShowErrorBox(Format(GetResources()->Get("reBadCopies"), {TVarRec(CopiesE->Text())}));
    canClose = false;
  }
}

void TktxReportEditorForm::FormHide(TObject*) {
  // Leaves the report's settings untouched unless the dialog ended with OK.
  if (ModalResult() != mrOk)
    return;
  TktxPrintOptions* print = FReport->PrintOptions();
  if (PrintersLB->ItemIndex() >= 0) {
    // Saves the row's plain text. For row 0 that is the default entry's own text, which FormShow
    // finds again next time.
    print->Printer = PrintersLB->Items()->Strings(PrintersLB->ItemIndex());
    // Comes after the name is stored, since the call takes no argument and the choice is made
    // known only through the print options.
    FReport->SelectPrinter();
  }
  print->Collate = CollateCB->Checked();
  // StrToInt throws on text that is not a number; FormCloseQuery has already refused such text,
  // and an exception here would leave the later settings unwritten.
  print->Copies = StrToInt(Trim(CopiesE->Text()));
  FReport->EngineOptions()->DoublePass = DoublePassCB->Checked();
  FReport->EngineOptions()->PrintIfEmpty = PrintIfEmptyCB->Checked();
  if (!HasHiddenPassword())
    FReport->ReportOptions()->Password = PasswordE->Text();
  ApplyInheritance();

  // The description and version are written after ApplyInheritance, so the values from the dialog
  // are the last ones set, whatever applying a template does to them.
  TktxReportOptions* options = FReport->ReportOptions();
  options->Name = NameE->Text();
  options->Author = AuthorE->Text();
  options->Description()->Assign(DescriptionE->Lines());
  options->Picture()->Assign(PictureImg->Picture());
  options->VersionMajor = MajorE->Text();
  options->VersionMinor = MinorE->Text();
  options->VersionRelease = ReleaseE->Text();
  options->VersionBuild = BuildE->Text();
}
