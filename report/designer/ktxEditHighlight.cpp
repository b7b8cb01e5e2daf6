/*
 * Edits the highlight of the text object in Memo, either as a dialog or with its group boxes moved
 * onto a sheet of another form. FormShow loads the highlight into the controls and into FontColor
 * and BackColor, which hold the colours because the buttons only picture them. WriteHighlight
 * stores everything when the result is mrOk, reached through FormHide for the dialog and through
 * Apply for the embedded use. Memo must be set before either way of showing.
 */
#include "report/designer/ktxEditHighlight.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxView.h"

TktxHighlightEditorForm::TktxHighlightEditorForm(TComponent* owner) : TForm(owner) {
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBounds(Left(), Top(), 300, 280);
  SetCaption(GetResourceString(4600));
  SetKeyPreview(true);
  auto group = [this](Integer top, Integer height, Integer caption) {
    auto* box = new TGroupBox(this);
    box->SetParent(this);
    box->SetBounds(8, top, 276, height);
    box->SetCaption(GetResourceString(caption));
    return box;
  };
  ConditionL = group(4, 48, 4603);
  FontL = group(56, 88, 4604);
  BackgroundL = group(148, 70, 4605);

  ConditionE = new TEdit(this);
  ConditionE->SetParent(ConditionL);
  ConditionE->SetBounds(8, 18, 236, 21);
  ConditionB = new TSpeedButton(this);
  ConditionB->SetParent(ConditionL);
  ConditionB->SetBounds(246, 18, 21, 21);
  ConditionB->SetCaption("...");
  ConditionB->OnClick = [this](TObject* sender) { ConditionEButtonClick(sender); };

  auto check = [this](Integer top, Integer caption) {
    auto* box = new TCheckBox(this);
    box->SetParent(FontL);
    box->SetBounds(8, top, 150, 17);
    box->SetCaption(GetResourceString(caption));
    return box;
  };
  BoldCB = check(18, 4606);
  ItalicCB = check(40, 4607);
  UnderlineCB = check(62, 4608);
  FontColorB = new TSpeedButton(this);
  FontColorB->SetParent(FontL);
  FontColorB->SetBounds(170, 18, 96, 25);
  FontColorB->SetCaption(GetResourceString(4601));
  FontColorB->OnClick = [this](TObject* sender) { FontColorBClick(sender); };

  TransparentRB = new TRadioButton(this);
  TransparentRB->SetParent(BackgroundL);
  TransparentRB->SetBounds(8, 18, 150, 17);
  TransparentRB->SetCaption(GetResourceString(4609));
  // Matches the initial BackColor, and is set before the click handlers are attached below.
  TransparentRB->SetChecked(true);
  OtherRB = new TRadioButton(this);
  OtherRB->SetParent(BackgroundL);
  OtherRB->SetBounds(8, 42, 150, 17);
  OtherRB->SetCaption(GetResourceString(4610));
  for (TRadioButton* rb : {TransparentRB, OtherRB})
    rb->OnClick = [this](TObject* sender) { TransparentRBClick(sender); };
  BackColorB = new TSpeedButton(this);
  BackColorB->SetParent(BackgroundL);
  BackColorB->SetBounds(170, 38, 96, 25);
  BackColorB->SetCaption(GetResourceString(4602));
  BackColorB->OnClick = [this](TObject* sender) { BackColorBClick(sender); };

  OKB = new TButton(this);
  OKB->SetParent(this);
  OKB->SetBounds(128, 224, 75, 25);
  OKB->SetCaption(GetResourceString(1));
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(209, 224, 75, 25);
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

// Only the three boxes move; the OK and Cancel buttons stay on this form, which is not shown
// itself. FormShow is therefore called by hand, and without Memo it would load nothing. The boxes
// still belong to this form, so it must live as long as the sheet uses them.
void TktxHighlightEditorForm::EmbedInto(TWinControl* sheet) {
  for (TGroupBox* box : {ConditionL, FontL, BackgroundL})
    box->SetParent(sheet);
  FormShow(this);
}

// An embedded form is not closed with a result of its own, so the host passes in the one it closed
// with.
void TktxHighlightEditorForm::Apply(TModalResult result) {
  WriteHighlight(result);
}

void TktxHighlightEditorForm::FormShow(TObject*) {
  if (!Memo)
    return;
  TktxHighlight* highlight = Memo->Highlight();
  BackColor = highlight->Color;
  FontColor = highlight->Font()->Color();
  ConditionE->SetText(highlight->Condition);
  const TFontStyles style = highlight->Font()->Style();
  BoldCB->SetChecked(style.Contains(fsBold));
  ItalicCB->SetChecked(style.Contains(fsItalic));
  UnderlineCB->SetChecked(style.Contains(fsUnderline));
  DrawSwatch(FontColorB, FontColor);
  // The transparent value doubles as the mark for which radio button is on; no separate flag is
  // stored in the highlight.
  if (BackColor == kTransparent)
    TransparentRB->SetChecked(true);
  else
    OtherRB->SetChecked(true);
  DrawSwatch(BackColorB, BackColor);
  // Called directly because setting a radio button that was already checked need not bring a
  // click.
  ApplyRadioRule();
}

void TktxHighlightEditorForm::FormHide(TObject*) {
  WriteHighlight(ModalResult());
}

// Any result but mrOk leaves the highlight untouched, so cancelling needs no undo.
void TktxHighlightEditorForm::WriteHighlight(TModalResult result) {
  if (result != mrOk || !Memo)
    return;
  TktxHighlight* highlight = Memo->Highlight();
  highlight->Condition = ConditionE->Text();
  TFont font;
  // Starts from the object's own font, so the highlight keeps its name and size and differs just
  // in style and colour.
  font.Assign(Memo->Font());
  // Built from an empty set: the three boxes decide the whole style, and other styles of the
  // object's font are not carried over.
  TFontStyles style;
  if (BoldCB->Checked())
    style.Include(fsBold);
  if (ItalicCB->Checked())
    style.Include(fsItalic);
  if (UnderlineCB->Checked())
    style.Include(fsUnderline);
  font.SetStyle(style);
  font.SetColor(FontColor);
  highlight->SetFont(&font);
  highlight->Color = BackColor;
}

// Draws a small framed square in the colour and makes it the button's picture. A transparent
// background is no real colour to paint with, so it is drawn in the button face colour.
void TktxHighlightEditorForm::DrawSwatch(TSpeedButton* button, TColor color) {
  TBitmap swatch(14, 15);
  TCanvas* canvas = swatch.Canvas();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(TRect{0, 0, 14, 15});
  canvas->Pen()->SetColor(TColor(0x808080));
  canvas->Brush()->SetColor(color == kTransparent ? clBtnFace : color);
  // The right and bottom bounds are exclusive, so the square covers rows 0 to 13 and the fifteenth
  // row keeps the button face colour.
  canvas->Rectangle(0, 0, 14, 14);
  button->SetGlyph(&swatch);
}

void TktxHighlightEditorForm::FontColorBClick(TObject*) {
  TColorDialog dialog(this);
  dialog.SetColor(FontColor);
  if (!dialog.Execute())
    return;
  // The choice stays in the form until WriteHighlight stores it; a cancelled colour dialog leaves
  // both the value and the swatch alone.
  FontColor = dialog.Color();
  DrawSwatch(FontColorB, FontColor);
}

void TktxHighlightEditorForm::BackColorBClick(TObject*) {
  TColorDialog dialog(this);
  dialog.SetColor(BackColor);
  if (!dialog.Execute())
    return;
  BackColor = dialog.Color();
  DrawSwatch(BackColorB, BackColor);
}

// A background colour can be picked only while the other radio button is on.
void TktxHighlightEditorForm::ApplyRadioRule() {
  BackColorB->SetEnabled(OtherRB->Checked());
}

// Serves both radio buttons. Choosing transparent sets the colour at once, while the other choice
// just enables the button, and BackColor changes when a colour is accepted.
void TktxHighlightEditorForm::TransparentRBClick(TObject*) {
  if (TransparentRB->Checked())
    BackColor = kTransparent;
  ApplyRadioRule();
}

// Works only when a designer owns the form; an empty answer keeps the current condition.
void TktxHighlightEditorForm::ConditionEButtonClick(TObject*) {
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  if (!designer)
    return;
  const AnsiString result = designer->EditExpression(ConditionE->Text());
  if (!result.empty())
    ConditionE->SetText(result);
}
