/*
 * Edits a display format: its kind, its format string and its decimal separator. FormShow loads
 * the controls from Format and FormHide writes them back, so Format has to be filled before
 * showing. The same pair serves a second use, in which EmbedInto moves the group boxes onto
 * another control and Collect gathers the result. Choosing a category refills the list of sample
 * formats, and choosing a sample copies its format string into the edit field.
 */
#include "report/designer/ktxEditFormat.h"

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxView.h"

namespace {

// The order must follow TktxFormatKind, since the list index is cast to and from that type. The
// keys also serve as prefixes: "fkNumber" with 3 gives the sample key "fkNumber3".
const char* const kCategoryKeys[] = {"fkText", "fkNumber", "fkDateTime", "fkBoolean"};

AnsiString FormatRes(const AnsiString& name) {
  return GetResources()->Get(name);
}

// An entry is "sample;format". Without a semicolon the whole entry is the sample.
AnsiString SampleOf(const AnsiString& entry) {
  return entry.substr(0, entry.find(';'));
}

// Only the first semicolon separates, so "a;b;c" gives "b;c". Without one the format is empty; at
// most 255 characters are taken.
AnsiString FormatOf(const AnsiString& entry) {
  const size_t semicolon = entry.find(';');
  return semicolon == AnsiString::npos ? AnsiString() : entry.substr(semicolon + 1, 255);
}

}  // namespace

TktxFormatEditorForm::TktxFormatEditorForm(TComponent* owner)
    : TForm(owner), Format(std::make_unique<TktxFormat>()) {
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(374);
  SetClientHeight(293);
  SetCaption(GetResourceString(4500));
  SetKeyPreview(true);
  auto group = [this](Integer left, Integer top, Integer width, Integer height, Integer caption) {
    auto* box = new TGroupBox(this);
    box->SetParent(this);
    box->SetBounds(left, top, width, height);
    box->SetCaption(GetResourceString(caption));
    return box;
  };
  CategoryL = group(8, 8, 130, 180, 4501);
  FormatL = group(146, 8, 220, 180, 4502);
  GroupBox1 = group(8, 190, 358, 60, 0);
  // The helper puts a resource text on every box; this one is to show none.
  GroupBox1->SetCaption("");

  CategoryLB = new TListBox(this);
  CategoryLB->SetParent(CategoryL);
  CategoryLB->SetBounds(8, 18, 114, 154);
  CategoryLB->OnClick = [this](TObject* sender) { CategoryLBClick(sender); };
  FormatLB = new TListBox(this);
  FormatLB->SetParent(FormatL);
  FormatLB->SetBounds(8, 18, 204, 154);
  // Owner drawing lets each row hold the full entry while showing only its sample part.
  FormatLB->SetStyle(lbOwnerDrawFixed);
  if (Screen->PixelsPerInch() == 120)
    FormatLB->SetItemHeight(17);
  FormatLB->OnClick = [this](TObject* sender) { FormatLBClick(sender); };
  FormatLB->OnDrawItem = [this](TWinControl* c, Integer i, const TRect& r, TOwnerDrawState s) {
    FormatLBDrawItem(c, i, r, s);
  };

  FormatStrL = new TLabel(this);
  FormatStrL->SetParent(GroupBox1);
  FormatStrL->SetBounds(8, 10, 150, 16);
  FormatStrL->SetCaption(GetResourceString(4503));
  FormatE = new TEdit(this);
  FormatE->SetParent(GroupBox1);
  FormatE->SetBounds(160, 8, 190, 21);
  SeparatorL = new TLabel(this);
  SeparatorL->SetParent(GroupBox1);
  SeparatorL->SetBounds(8, 36, 150, 16);
  SeparatorL->SetCaption(GetResourceString(4504));
  SeparatorE = new TEdit(this);
  SeparatorE->SetParent(GroupBox1);
  SeparatorE->SetBounds(160, 34, 30, 21);
  SeparatorE->SetText(",");

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetBounds(210, 260, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetModalResult(mrOk);
  OkB->SetDefault(true);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(291, 260, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);

  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F1)
      GetResources()->Help(this);
  };
}

TktxFormatEditorForm::~TktxFormatEditorForm() = default;

// Only the three group boxes move, taking their child controls along; OK and Cancel stay behind.
// The form itself is not shown in this use, so the loading step is called directly.
void TktxFormatEditorForm::EmbedInto(TWinControl* sheet) {
  for (TGroupBox* box : {CategoryL, FormatL, GroupBox1})
    box->SetParent(sheet);
  FormShow(this);
}

// Stands in for the hide event when the boxes are embedded; call it before reading Format.
void TktxFormatEditorForm::Collect() {
  FormHide(this);
}

void TktxFormatEditorForm::FormShow(TObject*) {
  CategoryLB->Items()->Clear();
  for (const char* key : kCategoryKeys)
    CategoryLB->Items()->Add(FormatRes(key));
  CategoryLB->SetItemIndex(Integer(Format->Kind));
  // The handler is called directly to fill FormatLB, which the search below needs. That search
  // leaves nothing selected for a custom format, whose text still appears in FormatE.
  CategoryLBClick(CategoryLB);
  for (Integer i = 0; i < FormatLB->Items()->Count(); ++i)
    if (FormatOf(FormatLB->Items()->Strings(i)) == Format->FormatStr)
      FormatLB->SetItemIndex(i);
  FormatE->SetText(Format->FormatStr);
  SeparatorE->SetText(Format->DecimalSeparator);
}

void TktxFormatEditorForm::CategoryLBClick(TObject*) {
  FormatLB->Items()->Clear();
  const Integer category = CategoryLB->ItemIndex();
  // Only the number category, index 1, lets the user edit the decimal separator.
  SeparatorE->SetEnabled(category == 1);
  SeparatorL->SetEnabled(category == 1);
  // Text (0) and no selection (-1) have no samples, so the list stays empty.
  if (category < 1 || category > 3)
    return;
  for (Integer n = 1; n <= 10; ++n) {
    const AnsiString text = FormatRes(AnsiString(kCategoryKeys[category]) + IntToStr(n));
    // A text containing "fk" is taken for a key rather than a sample and left out. The loop goes
    // on to 10 regardless, so gaps in the numbering do no harm.
    if (text.find("fk") == AnsiString::npos)
      FormatLB->Items()->Add(text);
  }
}

void TktxFormatEditorForm::FormatLBDrawItem(TWinControl*, Integer index, const TRect& rect,
                                            TOwnerDrawState) {
  TCanvas* canvas = FormatLB->Canvas();
  canvas->FillRect(rect);
  canvas->TextOut(rect.Left + 2, rect.Top, SampleOf(FormatLB->Items()->Strings(index)));
}

void TktxFormatEditorForm::FormatLBClick(TObject*) {
  const Integer i = FormatLB->ItemIndex();
  // Without a selected row, what the user typed in FormatE is kept.
  if (i >= 0)
    FormatE->SetText(FormatOf(FormatLB->Items()->Strings(i)));
}

// The modal result is not examined here: Format is overwritten after Cancel too, so a caller has
// to check the result before using it.
void TktxFormatEditorForm::FormHide(TObject*) {
  // No selection (-1) counts as 0, the text kind.
  const Integer category = std::max(0, CategoryLB->ItemIndex());
  Format->Kind = TktxFormatKind(category);
  Format->FormatStr = category == 0 ? AnsiString() : FormatE->Text();
  const AnsiString separator = SeparatorE->Text();
  // Keeps the first character at most: ",." is stored as "," and an empty field stays empty.
  Format->DecimalSeparator = separator.substr(0, 1);
  // Plain text carries no separators. For the other kinds ThousandSeparator keeps its earlier
  // value, as the form has no field for it.
  if (category == 0) {
    Format->DecimalSeparator.clear();
    Format->ThousandSeparator.clear();
  }
}
