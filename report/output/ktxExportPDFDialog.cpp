/*
 * Builds the PDF export's options dialog in code and carries settings between it and the exporter.
 * The constructor creates the tabbed pages, takes nearly all captions from numbered resources and
 * wires the events. TktxPDFExport::ShowModal copies the exporter's fields into the controls, runs
 * the form, and on OK copies the controls back and asks for a file name, unless the export is
 * nested. In between, the form's close query keeps the dialog open while a password is refused, so
 * the passwords copied back have passed that check. An export into a stream skips the dialog
 * altogether.
 */
#include "report/output/ktxExportPDFDialog.h"

#include "platform/runtime/SysUtils.h"
#include "platform/ui/ControlPlacing.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportPDF.h"
#include "report/output/ktxPDFSecurity.h"

namespace {

// The first argument is the parent's owner, or the parent itself when it has none. ShowModal
// creates the dialog with a null owner, so for controls put straight on the form this is the form,
// and deeper controls follow it through their parents.
template <class C>
C* Place(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
         const AnsiString& caption = "") {
  return PlaceControl<C>(parent->Owner() ? parent->Owner() : parent, parent, left, top, width,
                         height, caption);
}

TTabSheet* AddSheet(TPageControl* pages, Integer textId) {
  auto* sheet = new TTabSheet(pages->Owner());
  sheet->SetPageControl(pages);
  sheet->SetCaption(GetResourceString(textId));
  return sheet;
}

// A column of labelled edits in a group box.
void LabelledEdits(TGroupBox* box, Integer firstTextId, std::initializer_list<TLabel**> labels,
                   std::initializer_list<TEdit**> edits) {
  // Rows are 28 apart and resource ids run on by one: the two passwords use ids 8964 and 8965 at
  // tops 20 and 48. Both lists must be equally long, because the edit iterator moves on with each
  // label and is not compared with its end.
  Integer top = 20, id = firstTextId;
  auto edit = edits.begin();
  for (TLabel** label : labels) {
    *label = Place<TLabel>(box, 12, top + 4, 120, 13, GetResourceString(id++));
    **edit = Place<TEdit>(box, 136, top, 124, 21);
    ++edit;
    top += 28;
  }
}

}  // namespace

TktxPDFExportDialog::TktxPDFExportDialog(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(294);
  SetClientHeight(351);
  // Lets the form see keys before the focused control does, so F1 reaches FormKeyDown from any
  // page.
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption(GetResourceString(8700));
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };

  PageControl1 = Place<TPageControl>(this, 4, 4, 286, 310);
  ExportPage = AddSheet(PageControl1, 107);
  GroupPageRange = Place<TGroupBox>(ExportPage, 4, 4, 270, 120, GetResourceString(7));
  AllRB = Place<TRadioButton>(GroupPageRange, 12, 20, 150, 17, GetResourceString(3));
  AllRB->SetChecked(true);
  CurPageRB = Place<TRadioButton>(GroupPageRange, 12, 40, 150, 17, GetResourceString(4));
  PageNumbersRB = Place<TRadioButton>(GroupPageRange, 12, 60, 80, 17, GetResourceString(5));
  PageNumbersE = Place<TEdit>(GroupPageRange, 96, 58, 160, 21);
  PageNumbersE->OnChange = [this](TObject* sender) { PageNumbersEChange(sender); };
  PageNumbersE->OnKeyPress = [this](TObject* sender, char& key) {
    PageNumbersEKeyPress(sender, key);
  };
  // The hint wraps within its own box (sized to its text in one line it
  // would run out of the group).
  DescrL = Place<TLabel>(GroupPageRange, 12, 84, 250, 30);
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  DescrL->SetCaption(GetResourceString(9));

  GroupQuality = Place<TGroupBox>(ExportPage, 4, 128, 270, 150, GetResourceString(8));
  CompressedCB = Place<TCheckBox>(GroupQuality, 12, 20, 132, 17, GetResourceString(8701));
  EmbeddedCB = Place<TCheckBox>(GroupQuality, 12, 40, 132, 17, GetResourceString(8702));
  PrintOptCB = Place<TCheckBox>(GroupQuality, 12, 60, 132, 17, GetResourceString(8703));
  OutlineCB = Place<TCheckBox>(GroupQuality, 148, 20, 112, 17, GetResourceString(8704));
  BackgrCB = Place<TCheckBox>(GroupQuality, 148, 40, 112, 17, GetResourceString(8705));
  OpenCB = Place<TCheckBox>(GroupQuality, 12, 120, 240, 17, GetResourceString(8706));
  QualityL = Place<TLabel>(GroupQuality, 12, 94, 80, 13, "JPEG Quality");
  Quality = Place<TEdit>(GroupQuality, 96, 90, 40, 21);
  Quality->SetText("100");

  InfoPage = AddSheet(PageControl1, 8972);
  DocInfoGB = Place<TGroupBox>(InfoPage, 4, 4, 270, 190, GetResourceString(8971));
  LabelledEdits(DocInfoGB, 8973, {&TitleL, &AuthorL, &SubjectL, &KeywordsL, &CreatorL, &ProducerL},
                {&TitleE, &AuthorE, &SubjectE, &KeywordsE, &CreatorE, &ProducerE});

  SecurityPage = AddSheet(PageControl1, 8962);
  SecGB = Place<TGroupBox>(SecurityPage, 4, 4, 270, 112, GetResourceString(8979));
  LabelledEdits(SecGB, 8964, {&OwnPassL, &UserPassL}, {&OwnPassE, &UserPassE});
  OwnPassE->SetPasswordChar('*');
  UserPassE->SetPasswordChar('*');
  // What a password may hold is told before it is typed.
  PassHintL = Place<TLabel>(SecGB, 12, 76, 248, 30);
  PassHintL->SetAutoSize(false);
  PassHintL->SetWordWrap(true);
  PassHintL->SetCaption(GetResources()->Get("pdfPasswordChars"));
  PermGB = Place<TGroupBox>(SecurityPage, 4, 120, 270, 110, GetResourceString(8980));
  PrintCB = Place<TCheckBox>(PermGB, 12, 20, 250, 17, GetResourceString(8966));
  ModCB = Place<TCheckBox>(PermGB, 12, 40, 250, 17, GetResourceString(8967));
  CopyCB = Place<TCheckBox>(PermGB, 12, 60, 250, 17, GetResourceString(8968));
  AnnotCB = Place<TCheckBox>(PermGB, 12, 80, 250, 17, GetResourceString(8969));

  ViewerPage = AddSheet(PageControl1, 8981);
  ViewerGB = Place<TGroupBox>(ViewerPage, 4, 4, 270, 150, GetResourceString(8982));
  // The order must match the run of resource ids: HideToolbarCB takes 8983 at top 20,
  // PrintScalingCB 8988 at top 120. A box inserted in the middle would shift the captions after
  // it, and the loop's limit has to follow the array's length.
  TCheckBox** viewer[] = {&HideToolbarCB, &HideMenubarCB,  &HideWindowUICB,
                          &FitWindowCB,   &CenterWindowCB, &PrintScalingCB};
  for (Integer i = 0; i < 6; ++i)
    *viewer[i] = Place<TCheckBox>(ViewerGB, 12, 20 + 20 * i, 250, 17, GetResourceString(8983 + i));
  PageControl1->SetActivePage(ExportPage);

  OkB = Place<TButton>(this, 132, 320, 75, 25, GetResourceString(1));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = Place<TButton>(this, 212, 320, 75, 25, GetResourceString(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetFilter(GetResourceString(8707));
  // The extension text is ".pdf"; the save dialog adds the dot itself.
  AnsiString extension = GetResourceString(8708);
  if (!extension.empty() && extension[0] == '.')
    extension.erase(0, 1);
  // Stored without the dot; ShowModal puts one back when it builds the suggested file name.
  SaveDialog1->SetDefaultExt(extension);
}

// Typing a page list selects its radio button, since ShowModal reads the list only while that
// button is checked.
void TktxPDFExportDialog::PageNumbersEChange(TObject*) {
  PageNumbersRB->SetChecked(true);
}

void TktxPDFExportDialog::PageNumbersEKeyPress(TObject*, char& key) {
  // A list such as 1,3-5 needs only these characters; backspace arrives here as a character too
  // and must pass for editing to work. Setting the key to 0 drops the keystroke.
  const bool allowed = (key >= '0' && key <= '9') || key == ',' || key == '-' || key == '\b';
  if (!allowed)
    key = 0;
}

// A password the file could not be opened with is refused while it can
// still be typed again: the dialog stays, on the password.
void TktxPDFExportDialog::FormCloseQuery(TObject*, bool& canClose) {
  // Leaving by anything but OK needs no check, so a refused password cannot trap the user.
  if (ModalResult() != mrOk)
    return;
  for (TEdit* edit : {OwnPassE, UserPassE}) {
    try {
      CheckPdfPassword(edit->Text());
    } catch (const EktxPDFPasswordError& e) {
      canClose = false;
      ShowErrorBox(e.Message());
      // The page has to be shown before the focus moves, as a control on a hidden page cannot take
      // it.
      PageControl1->SetActivePage(SecurityPage);
      edit->SetFocus();
      return;
    }
  }
}

void TktxPDFExportDialog::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

// ---------------------------------------------------------------------------
// The export's options dialog

TModalResult TktxPDFExport::ShowModal() {
  // Done before the stream test, so an export into a stream gets the default title as well. A
  // title already set is kept.
  if (Title.empty() && Report)
    Title = AnsiToWide(Report->ReportOptions()->Name);
  if (Stream)
    return mrOk;
  // The report's preview option decides this anew, whatever Outline held. The check box is enabled
  // only when it is true, so the user can turn the outline off but not on.
  Outline = Report ? Report->PreviewOptions()->OutlineVisible : true;

  std::unique_ptr<TktxPDFExportDialog> dialog(new TktxPDFExportDialog(nullptr));
  // A nested export does not open its result: the flag is cleared before the hidden box is loaded
  // from it, so reading the box back after OK gives false again.
  if (NestedExport) {
    dialog->OpenCB->SetVisible(false);
    OpenAfterExport = false;
  }
  if (OverwritePrompt)
    dialog->SaveDialog1->SetOptions(dialog->SaveDialog1->Options() +
                                    TOpenOptions{ofOverwritePrompt});
  // Without a given name one is made from the report's: C:/work/sales.ext becomes sales.pdf when
  // the default extension is pdf. Slashes are turned first so that ExtractFileName finds the last
  // separator. A nested export keeps its name, even an empty one.
  if (!FileName.empty() || NestedExport)
    dialog->SaveDialog1->SetFileName(FileName);
  else
    dialog->SaveDialog1->SetFileName(
        ChangeFileExt(ExtractFileName(SlashesToBackslashes(Report ? Report->FileName : "")),
                      "." + dialog->SaveDialog1->DefaultExt()));

  dialog->OpenCB->SetChecked(OpenAfterExport);
  dialog->CompressedCB->SetChecked(Compressed);
  dialog->EmbeddedCB->SetChecked(EmbeddedFonts);
  dialog->PrintOptCB->SetChecked(PrintOptimized);
  dialog->OutlineCB->SetChecked(Outline);
  dialog->OutlineCB->SetEnabled(Outline);
  dialog->BackgrCB->SetChecked(Background);
  if (!PageNumbers.empty()) {
    dialog->PageNumbersE->SetText(PageNumbers);
    dialog->PageNumbersRB->SetChecked(true);
  }
  dialog->OwnPassE->SetText(OwnerPassword);
  dialog->UserPassE->SetText(UserPassword);
  const TktxPDFEncBits flags = ProtectionFlags();
  dialog->PrintCB->SetChecked(flags.Contains(TktxPDFProtection::ePrint));
  dialog->CopyCB->SetChecked(flags.Contains(TktxPDFProtection::eCopy));
  dialog->ModCB->SetChecked(flags.Contains(TktxPDFProtection::eModify));
  dialog->AnnotCB->SetChecked(flags.Contains(TktxPDFProtection::eAnnot));
  dialog->TitleE->SetText(WideToAnsi(Title));
  dialog->AuthorE->SetText(WideToAnsi(Author));
  dialog->SubjectE->SetText(WideToAnsi(Subject));
  dialog->KeywordsE->SetText(WideToAnsi(Keywords));
  dialog->CreatorE->SetText(WideToAnsi(Creator));
  dialog->ProducerE->SetText(WideToAnsi(Producer));
  dialog->PrintScalingCB->SetChecked(PrintScaling);
  dialog->FitWindowCB->SetChecked(FitWindow);
  dialog->HideMenubarCB->SetChecked(HideMenubar);
  dialog->CenterWindowCB->SetChecked(CenterWindow);
  dialog->HideWindowUICB->SetChecked(HideWindowUI);
  dialog->HideToolbarCB->SetChecked(HideToolbar);

  TModalResult result = dialog->ShowModal();
  // On cancel the other fields keep their values, though Title, Outline and, for a nested export,
  // OpenAfterExport may already have been set above.
  if (result != mrOk)
    return result;
  OwnerPassword = dialog->OwnPassE->Text();
  UserPassword = dialog->UserPassE->Text();
  // Built up from an empty set, so a permission whose box was unticked is dropped rather than
  // carried over from the old flags.
  TktxPDFEncBits newFlags;
  if (dialog->PrintCB->Checked())
    newFlags = newFlags + TktxPDFEncBits{TktxPDFProtection::ePrint};
  if (dialog->ModCB->Checked())
    newFlags = newFlags + TktxPDFEncBits{TktxPDFProtection::eModify};
  if (dialog->CopyCB->Checked())
    newFlags = newFlags + TktxPDFEncBits{TktxPDFProtection::eCopy};
  if (dialog->AnnotCB->Checked())
    newFlags = newFlags + TktxPDFEncBits{TktxPDFProtection::eAnnot};
  SetProtectionFlags(newFlags);
  // Both are reset first, which is how all pages is expressed: no list and no current-page flag.
  // The branches below then set at most one of them.
  PageNumbers.clear();
  CurrentPageOnly = false;
  if (dialog->CurPageRB->Checked())
    CurrentPageOnly = true;
  else if (dialog->PageNumbersRB->Checked())
    PageNumbers = dialog->PageNumbersE->Text();
  OpenAfterExport = dialog->OpenCB->Checked();
  Compressed = dialog->CompressedCB->Checked();
  EmbeddedFonts = dialog->EmbeddedCB->Checked();
  PrintOptimized = dialog->PrintOptCB->Checked();
  Outline = dialog->OutlineCB->Checked();
  Background = dialog->BackgrCB->Checked();
  Quality = StrToInt(dialog->Quality->Text());
  Title = AnsiToWide(dialog->TitleE->Text());
  Author = AnsiToWide(dialog->AuthorE->Text());
  Subject = AnsiToWide(dialog->SubjectE->Text());
  Keywords = AnsiToWide(dialog->KeywordsE->Text());
  Creator = AnsiToWide(dialog->CreatorE->Text());
  Producer = AnsiToWide(dialog->ProducerE->Text());
  PrintScaling = dialog->PrintScalingCB->Checked();
  FitWindow = dialog->FitWindowCB->Checked();
  HideMenubar = dialog->HideMenubarCB->Checked();
  CenterWindow = dialog->CenterWindowCB->Checked();
  HideWindowUI = dialog->HideWindowUICB->Checked();
  HideToolbar = dialog->HideToolbarCB->Checked();
  // By now the settings are stored, so cancelling the save dialog turns the result into mrCancel
  // and leaves FileName alone but does not undo them. A nested export asks for no file.
  if (!NestedExport) {
    if (!DefaultPath.empty())
      dialog->SaveDialog1->SetInitialDir(DefaultPath);
    if (dialog->SaveDialog1->Execute())
      FileName = dialog->SaveDialog1->FileName();
    else
      result = mrCancel;
  }
  return result;
}
