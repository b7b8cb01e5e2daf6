/*
 * Builds the export options dialog in code, then lets each export add its own rows. The
 * constructor creates the fixed controls and loads the filter's page range and file settings.
 * AddOption, AddChoice and AddOpenOption append controls, and each one calls Layout again so the
 * buttons and the form height follow. After the dialog closes with OK, the caller reads its own
 * boxes, calls ReadPageRange and ends with RunSaveDialog; the last two write into the filter.
 */
#include "report/output/ktxExportDialog.h"

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportSupport.h"

namespace {

// Rows in the options group start at kOptionTop and follow every kOptionStep pixels, so the third
// row sits at 20 + 2 * 20 = 60.
constexpr Integer kOptionTop = 20;
constexpr Integer kOptionStep = 20;

}  // namespace

// The dialog keeps the filter pointer for its whole life, so the filter must outlive it. The
// controls are created with the form as owner, which frees them.
TktxExportDialog::TktxExportDialog(TComponent* owner, TktxCustomExportFilter* filter,
                                   const AnsiString& caption)
    : TForm(owner), FFilter(filter) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // Wide enough for the whole title ("Экспорт в HTML (табличный)") in the
  // desktop's title bar.
  SetClientWidth(300);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  // The form sees keys before the focused control does, so F1 reaches FormKeyDown from any field.
  SetKeyPreview(true);
  SetCaption(caption);
  OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };

  GroupPageRange = new TGroupBox(this);
  GroupPageRange->SetParent(this);
  GroupPageRange->SetBounds(4, 4, 292, 112);
  GroupPageRange->SetCaption(GetResourceString(7));
  AllRB = new TRadioButton(this);
  AllRB->SetParent(GroupPageRange);
  AllRB->SetBounds(8, 20, 77, 17);
  AllRB->SetCaption(GetResourceString(3));
  AllRB->SetChecked(true);
  CurPageRB = new TRadioButton(this);
  CurPageRB->SetParent(GroupPageRange);
  CurPageRB->SetBounds(8, 40, 77, 17);
  CurPageRB->SetCaption(GetResourceString(4));
  PageNumbersRB = new TRadioButton(this);
  PageNumbersRB->SetParent(GroupPageRange);
  PageNumbersRB->SetBounds(8, 60, 77, 17);
  PageNumbersRB->SetCaption(GetResourceString(5));
  PageNumbersE = new TEdit(this);
  PageNumbersE->SetParent(GroupPageRange);
  PageNumbersE->SetBounds(88, 58, 196, 21);
  PageNumbersE->OnChange = [this](TObject* sender) { PageNumbersEChange(sender); };
  PageNumbersE->OnKeyPress = [this](TObject* sender, char& key) {
    PageNumbersEKeyPress(sender, key);
  };
  DescrL = new TLabel(this);
  DescrL->SetParent(GroupPageRange);
  DescrL->SetAutoSize(false);
  DescrL->SetWordWrap(true);
  DescrL->SetBounds(12, 82, 272, 26);
  DescrL->SetCaption(GetResourceString(9));

  GroupQuality = new TGroupBox(this);
  GroupQuality->SetParent(this);
  GroupQuality->SetCaption(GetResourceString(8));

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetOptions(TOpenOptions{ofHideReadOnly, ofNoChangeDir, ofEnableSizing});
  SaveDialog1->SetFilter(filter->FilterDesc);
  SaveDialog1->SetDefaultExt(filter->DefaultExt);
  if (filter->OverwritePrompt)
    SaveDialog1->SetOptions(SaveDialog1->Options() + TOpenOptions{ofOverwritePrompt});
  // A name already in the filter wins, and a nested export takes the filter's name even when
  // empty. Otherwise the report's file name is offered with the export's extension:
  // "work/sales.abc" with DefaultExt ".html" gives "sales.html".
  if (!filter->FileName.empty() || filter->NestedExport) {
    SaveDialog1->SetFileName(filter->FileName);
  } else {
    const AnsiString reportFile = ExportReportFileName(filter->Report);
    if (!reportFile.empty())
      SaveDialog1->SetFileName(
          ChangeFileExt(ExtractFileName(SlashesToBackslashes(reportFile)), filter->DefaultExt));
  }
  // A stored range also selects its radio button; without that, ReadPageRange would drop the range
  // when the user just presses OK.
  if (!filter->PageNumbers.empty()) {
    PageNumbersE->SetText(filter->PageNumbers);
    PageNumbersRB->SetChecked(true);
  }
  Layout();
}

TCheckBox* TktxExportDialog::AddOption(Integer textKey, bool checked) {
  auto* box = new TCheckBox(this);
  box->SetParent(GroupQuality);
  box->SetBounds(8, kOptionTop + FOptionCount * kOptionStep, 276, 17);
  box->SetCaption(GetResourceString(textKey));
  box->SetChecked(checked);
  ++FOptionCount;
  Layout();
  return box;
}

TComboBox* TktxExportDialog::AddChoice(Integer labelKey, const std::vector<AnsiString>& items) {
  auto* label = new TLabel(this);
  label->SetParent(GroupQuality);
  label->SetBounds(8, kOptionTop + FOptionCount * kOptionStep + 3, 120, 17);
  label->SetCaption(GetResourceString(labelKey));
  auto* choice = new TComboBox(this);
  choice->SetParent(GroupQuality);
  choice->SetBounds(132, kOptionTop + FOptionCount * kOptionStep, 152, 21);
  choice->SetStyle(csDropDownList);
  for (const AnsiString& item : items)
    choice->Items()->Add(item);
  choice->SetItemIndex(0);
  // A choice counts as two rows because the 21 pixel combo box is taller than one 20 pixel step.
  FOptionCount += 2;
  Layout();
  return choice;
}

// The reference is written here only for a nested export. Otherwise the caller must copy the box's
// state back after OK.
TCheckBox* TktxExportDialog::AddOpenOption(Integer textKey, bool& openAfterExport) {
  FOpen = new TCheckBox(this);
  FOpen->SetParent(this);
  FOpen->SetCaption(GetResourceString(textKey));
  if (FFilter->NestedExport)
    openAfterExport = false;
  FOpen->SetChecked(openAfterExport);
  FOpen->SetVisible(!FFilter->NestedExport);
  Layout();
  return FOpen;
}

// Recomputes everything below the page range from FOptionCount. Six check boxes and one choice
// count 8, so the group is 20 + 160 + 6 = 186 high and ends at 306. The open box then goes to 312,
// the buttons to 336, and the client height is 369.
void TktxExportDialog::Layout() {
  const Integer groupHeight = kOptionTop + FOptionCount * kOptionStep + 6;
  GroupQuality->SetBounds(4, 120, 292, groupHeight);
  Integer top = 120 + groupHeight + 6;
  if (FOpen) {
    FOpen->SetBounds(12, top, 280, 17);
    top += 24;
  }
  OkB->SetBounds(139, top, 75, 25);
  CancelB->SetBounds(219, top, 75, 25);
  SetClientHeight(top + 33);
}

// Both fields are reset first, so choosing all pages leaves no earlier range behind.
void TktxExportDialog::ReadPageRange() {
  FFilter->PageNumbers.clear();
  FFilter->CurrentPageOnly = false;
  if (CurPageRB->Checked())
    FFilter->CurrentPageOnly = true;
  else if (PageNumbersRB->Checked())
    FFilter->PageNumbers = PageNumbersE->Text();
}

TModalResult TktxExportDialog::RunSaveDialog() {
  if (FFilter->NestedExport)
    return mrOk;
  if (!FFilter->DefaultPath.empty())
    SaveDialog1->SetInitialDir(FFilter->DefaultPath);
  if (!SaveDialog1->Execute())
    return mrCancel;
  FFilter->FileName = SaveDialog1->FileName();
  return mrOk;
}

void TktxExportDialog::PageNumbersEChange(TObject*) {
  PageNumbersRB->SetChecked(true);
}

void TktxExportDialog::PageNumbersEKeyPress(TObject*, char& key) {
  // Ranges look like "1,3-5". Backspace arrives here as a character too and must pass, or the
  // field could not be corrected; setting key to 0 discards the rest.
  const bool allowed = (key >= '0' && key <= '9') || key == ',' || key == '-' || key == '\b';
  if (!allowed)
    key = 0;
}

void TktxExportDialog::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}
