/*
 * Edits the text of a memo object together with its display format and highlight, each on its own
 * tab. FormShow builds a fresh edit control and two embedded editors, and FormHide collects from
 * them and deletes them, so the two must run in pairs. The text goes to ResultText for the caller,
 * while format and highlight are written to Memo on OK. Three toolbar buttons insert text at the
 * caret: an expression, an aggregate or a format tag. The window state and word wrap are kept in
 * the report's ini file.
 */
#include "report/designer/ktxEditMemo.h"

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/IniFiles.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxEditHighlight.h"
#include "report/designer/ktxEditSysMemo.h"
#include "report/designer/ktxUnicodeCtrls.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxView.h"
#include "report/engine/ktxWideStrings.h"
#include "report/output/ktxDock.h"

// One instance serves the whole program, created on first use. The caller gets a reference, so a
// change made through it applies the next time an editor is shown.
TktxMemoEditorFont& ktxMemoEditorFont() {
  static TktxMemoEditorFont font;
  return font;
}

// Gives the tag that is put inside an expression's brackets, with its leading space. A kind
// without a format gives an empty text, which the caller takes as nothing to insert.
AnsiString ktxFormatTag(const TktxFormat& format) {
  switch (format.Kind) {
    case fkNumeric: {
      const char separator = format.DecimalSeparator.empty() ? FormatSettings.DecimalSeparator
                                                             : format.DecimalSeparator[0];
      AnsiString text = format.FormatStr;
      // The tag has no separate place for the decimal separator, so it is written into the format
      // itself: with a comma as separator, %2.2n becomes #n%2,2n. An empty separator falls back to
      // the one in FormatSettings.
      for (char& c : text)
        if (c == ',' || c == '-' || c == '.')
          c = separator;
      return " #n" + text;
    }
    case fkDateTime:
      return " #d" + format.FormatStr;
    case fkBoolean:
      return " #b" + format.FormatStr;
    default:
      return "";
  }
}

// Splits the delimiters at their first comma, so [,] gives an opening and a closing bracket.
// Without a comma the opening is empty and the whole text is the closing.
AnsiString ktxDelimitExpression(const AnsiString& expr, const AnsiString& delimiters) {
  const size_t comma = delimiters.find(',');
  const AnsiString opening = comma == AnsiString::npos ? AnsiString() : delimiters.substr(0, comma);
  const AnsiString closing =
      comma == AnsiString::npos ? delimiters : delimiters.substr(comma + 1, 255);
  AnsiString body = expr;
  // Outer angle brackets are dropped when they enclose a single name: <Total> becomes [Total]. The
  // count keeps <A> + <B> whole, since stripping its ends would leave A> + <B.
  if (body.size() >= 2 && body.front() == '<' && body.back() == '>' &&
      std::count(body.begin(), body.end(), '<') == 1)
    body = body.substr(1, body.size() - 2);
  return opening + body + closing;
}

TktxMemoEditorForm::TktxMemoEditorForm(TComponent* owner) : TForm(owner) {
  ktxAddToolWindowTexts();
  SetBounds(Left(), Top(), 500, 400);
  SetCaption(GetResourceString(3900));
  SetKeyPreview(true);
  CreateControls();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnResize = [this](TObject*) { LayoutButtons(); };
  OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F1)
      GetResources()->Help(this);
  };
}

TktxMemoEditorForm::~TktxMemoEditorForm() = default;

void TktxMemoEditorForm::CreateControls() {
  PageControl = new TPageControl(this);
  PageControl->SetParent(this);
  auto sheet = [this](Integer caption) {
    auto* ts = new TTabSheet(this);
    ts->SetPageControl(PageControl);
    ts->SetCaption(GetResourceString(caption));
    return ts;
  };
  TextTS = sheet(3905);
  FormatTS = sheet(3906);
  HighlightTS = sheet(3907);

  ToolBar = new TToolBar(this);
  ToolBar->SetParent(TextTS);
  ToolBar->SetAlign(alTop);
  ToolBar->SetFlat(true);
  auto button = [this](Integer hint, Integer image, void (TktxMemoEditorForm::*click)(TObject*)) {
    auto* b = new TToolButton(this);
    b->SetParent(ToolBar);
    b->SetHint(GetResourceString(hint));
    b->SetImageIndex(image);
    b->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
    return b;
  };
  ExprB = button(3901, 70, &TktxMemoEditorForm::ExprBClick);
  AggregateB = button(3902, 85, &TktxMemoEditorForm::AggregateBClick);
  LocalFormatB = button(3903, 86, &TktxMemoEditorForm::LocalFormatBClick);
  WordWrapB = button(3904, 25, &TktxMemoEditorForm::WordWrapBClick);
  // As a check button it holds the wrap choice itself; WordWrapBClick reads its state and not the
  // sender.
  WordWrapB->SetStyle(TToolButtonStyle::tbsCheck);

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetModalResult(mrOk);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  LayoutButtons();
}

void TktxMemoEditorForm::CreateEditControl() {
  // Each show starts with a new control, so nothing of the previous text or its settings is left
  // over.
  delete MemoEdit;
  MemoEdit = new TUnicodeMemo(this);
  MemoEdit->SetParent(TextTS);
  MemoEdit->SetAlign(alClient);
  MemoEdit->SetScrollBars(ssBoth);
  MemoEdit->SetTabOrder(1);
  MemoEdit->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) {
    MemoKeyDown(s, key, shift);
  };
  // The character of the key that closes the editor (Ctrl+Enter gives a
  // line break) comes after the key: it types nothing.
  MemoEdit->OnKeyPress = [this](TObject*, char& key) {
    if (ModalResult() != mrNone)
      key = 0;
  };
}

// Reading and writing the wrap choice must use the same section, or the stored value is not found
// again.
AnsiString TktxMemoEditorForm::SectionName() const {
  return "Form4." + ClassName();
}

// Keeps the buttons at the bottom right and gives the pages the rest. In a client area of 500 by
// 400 with buttons of 75 by 25, the pages are 367 high, OK starts at 342 and Cancel at 421, both
// at top 371.
void TktxMemoEditorForm::LayoutButtons() {
  if (!OkB || !CancelB)
    return;
  PageControl->SetBounds(0, 0, ClientWidth(), ClientHeight() - OkB->Height() - 8);
  OkB->SetLeft(ClientWidth() - OkB->Width() - CancelB->Width() - 8);
  CancelB->SetLeft(ClientWidth() - CancelB->Width() - 4);
  OkB->SetTop(ClientHeight() - OkB->Height() - 4);
  CancelB->SetTop(ClientHeight() - CancelB->Height() - 4);
}

void TktxMemoEditorForm::FormShow(TObject*) {
  if (!Memo)
    return;
  // The edit keeps every character whatever the object's character set: no
  // code page of the font stands between the text and the edit here.
  CreateEditControl();

  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  FormatEditor = new TktxFormatEditorForm(designer);
  // The format is copied in before embedding, because EmbedInto shows it; the highlight editor
  // below needs its Memo first for the same reason.
  FormatEditor->Format->Assign(Memo->DisplayFormat());
  FormatEditor->EmbedInto(FormatTS);
  HighlightEditor = new TktxHighlightEditorForm(designer);
  HighlightEditor->Memo = Memo;
  HighlightEditor->EmbedInto(HighlightTS);
  ToolBar->SetImages(GetResources()->GetDesignerImages());

  TktxReport* report = designer ? designer->Report : nullptr;
  if (report) {
    std::unique_ptr<TCustomIniFile> ini = report->GetIniFile();
    ini->WriteBool(SectionName(), "Visible", true);
    WordWrapB->SetDown(ini->ReadBool(SectionName(), "WordWrap", false));
    ktxRestoreFormState(ini.get(), this);
  }
  // Applies the button's state to the new edit control, whether it was just read from the ini file
  // or kept from before.
  WordWrapBClick(WordWrapB);

  const TktxMemoEditorFont& options = ktxMemoEditorFont();
  if (options.UseObjectFont) {
    MemoEdit->Font()->Assign(Memo->Font());
    // The object's colour is not taken over, so the text is black here even if the object prints
    // it in another colour.
    MemoEdit->Font()->SetColor(clBlack);
  } else {
    MemoEdit->Font()->SetName(options.Name);
    MemoEdit->Font()->SetSize(options.Size);
  }

  SetWideText(MemoEdit, Memo->MemoText());
  if (MemoEdit->CanFocus())
    MemoEdit->SetFocus();
  MemoEdit->SetSelStart(0);
  // Runs last because restoring the form state may have changed the size.
  LayoutButtons();
}

// Runs on Cancel as well: window state, wrap choice and ResultText are then stored too, so the
// caller must check the modal result before using the text.
void TktxMemoEditorForm::FormHide(TObject*) {
  if (!Memo || !MemoEdit)
    return;
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  if (TktxReport* report = designer ? designer->Report : nullptr) {
    std::unique_ptr<TCustomIniFile> ini = report->GetIniFile();
    ktxSaveFormState(ini.get(), this);
    ini->WriteBool(SectionName(), "WordWrap", MemoEdit->WordWrap());
  }
  ResultText = GetWideText(MemoEdit);
  if (FormatEditor) {
    // The controls' values reach Format only through this call, so it has to come before Format is
    // given to Memo.
    FormatEditor->Collect();
    if (ModalResult() == mrOk)
      Memo->SetDisplayFormat(FormatEditor->Format.get());
    delete FormatEditor;
    FormatEditor = nullptr;
  }
  if (HighlightEditor) {
    // Gets the result in any case and writes nothing unless it is mrOk.
    HighlightEditor->Apply(ModalResult());
    delete HighlightEditor;
    HighlightEditor = nullptr;
  }
}

void TktxMemoEditorForm::WordWrapBClick(TObject*) {
  if (!MemoEdit)
    return;
  // The text is read before the wrap mode and scroll bars change and put back afterwards, so the
  // switch cannot alter it.
  const WideString text = GetWideText(MemoEdit);
  MemoEdit->SetWordWrap(WordWrapB->Down());
  MemoEdit->SetScrollBars(WordWrapB->Down() ? ssVertical : ssBoth);
  SetWideText(MemoEdit, text);
}

// Plain Enter must remain a line break, so closing by OK takes Ctrl+Enter. Selecting all asks for
// Ctrl alone, while Ctrl+Enter also works with further shift keys held.
void TktxMemoEditorForm::MemoKeyDown(TObject*, Word& key, TShiftState shift) {
  if (key == VK_RETURN && shift.Contains(ssCtrl)) {
    SetModalResult(mrOk);
  } else if (key == VK_ESCAPE) {
    SetModalResult(mrCancel);
  } else if (key == 'A' && shift == TShiftState{ssCtrl}) {
    MemoEdit->SelectAll();
  }
}

void TktxMemoEditorForm::ExprBClick(TObject*) {
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  if (!designer || !Memo || !MemoEdit)
    return;
  const AnsiString expr = designer->EditExpression("");
  if (expr.empty())
    return;
  // Replaces the selection if there is one, and uses the object's own delimiters, so the
  // expression is marked the way this object expects.
  MemoEdit->SetSelText(ktxDelimitExpression(expr, Memo->ExpressionDelimiters));
}

void TktxMemoEditorForm::AggregateBClick(TObject*) {
  TktxSysMemoEditorForm dialog(Owner());
  dialog.AggregateOnly = true;
  // The aggregate call is made of 8-bit texts: it converts back whole.
  if (dialog.ShowModal() == mrOk && MemoEdit)
    MemoEdit->SetSelText(WideToAnsi(dialog.Text));
}

// Starts from a new format rather than the one of the object, since the tag belongs to a single
// expression in the text.
void TktxMemoEditorForm::LocalFormatBClick(TObject*) {
  TktxFormatEditorForm dialog(Owner());
  if (dialog.ShowModal() != mrOk || !MemoEdit)
    return;
  const AnsiString tag = ktxFormatTag(*dialog.Format);
  if (tag.empty())
    return;
  const Integer caret = MemoEdit->SelStart();
  const AnsiString text = MemoEdit->Text();
  // With the caret behind the bracket of [Price], at position 7, it moves to 6 and the tag lands
  // inside: [Price #n%2,2n]. The selection is emptied so that the bracket is not replaced.
  // Anywhere else the tag goes in at the caret or over the selection.
  if (caret > 0 && size_t(caret) <= text.size() && text[size_t(caret) - 1] == ']') {
    MemoEdit->SetSelStart(caret - 1);
    MemoEdit->SetSelLength(0);
  }
  MemoEdit->SetSelText(tag);
}
