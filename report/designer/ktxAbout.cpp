/*
 * Builds a borderless about window of fixed size entirely in its constructor, then answers clicks
 * on its links and the Escape key. AddLink extends AddLabel and stores in the tag how LabelClick
 * is to open the caption. The OK button and Escape both end the form through its modal result.
 */
#include "report/designer/ktxAbout.h"

#include "platform/runtime/DateTime.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ShellApi.h"
#include "report/engine/ktxRes.h"

TktxAboutForm::TktxAboutForm(TComponent* owner) : TForm(owner) {
  SetCaption(GetResourceString(2600));
  SetBorderStyle(bsNone);
  SetPosition(poScreenCenter);
  SetClientWidth(340);
  SetClientHeight(236);
  SetColor(clWindow);
  // Lets the form's KeyDown see Escape while the OK button has the focus.
  SetKeyPreview(true);
  Bevel1 = new TBevel(this);
  Bevel1->SetParent(this);
  Bevel1->SetBounds(0, 0, 340, 236);
  Image1 = new TImage(this);
  Image1->SetParent(this);
  Image1->SetBounds(16, 16, 32, 32);
  Image1->SetTransparent(true);
  GetResources()->GetWizardImages()->GetBitmap(0, Image1->Picture()->Bitmap());
  Label1 = AddLabel(60, 14, "Ketrel");
  Label1->Font()->SetName("Verdana");
  Label1->Font()->SetHeight(-24);
  Label1->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  // Placed by Label1's width, so it must come after Label1's font is set.
  Label10 = AddLabel(Label1->Left() + Label1->Width() + 2, 14, "\xAE");
  Label2 = AddLabel(60, 48, "Version 4.15");
  Label3 = AddLabel(16, 72, "(c) 1998-" + FormatDateTime("yyyy", Now()) + " Ketrel");
  Label4 = AddLabel(16, 100, GetResourceString(2601));
  Label5 = AddLink(116, "https://ketrel.example", 1);
  Label6 = AddLabel(16, 136, GetResourceString(2602));
  Label7 = AddLink(152, "sales@ketrel.example", 2);
  Label8 = AddLabel(180, 136, GetResourceString(2603));
  Label9 = AddLink(152, "support@ketrel.example", 2);
  // AddLink puts every link at 16; this one moves to the second column, under Label8.
  Label9->SetLeft(180);
  OKB = new TButton(this);
  OKB->SetParent(this);
  OKB->SetBounds(132, 196, 75, 25);
  OKB->SetCaption(GetResourceString(1));
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
}

TLabel* TktxAboutForm::AddLabel(Integer left, Integer top, const AnsiString& caption) {
  auto* label = new TLabel(this);
  label->SetParent(this);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetCaption(caption);
  return label;
}

TLabel* TktxAboutForm::AddLink(Integer top, const AnsiString& address, Integer tag) {
  TLabel* label = AddLabel(16, top, address);
  label->SetTag(tag);
  label->Font()->SetColor(clNavy);
  label->Font()->SetStyle(TFontStyles{TFontStyle::fsUnderline});
  label->SetCursor(crHandPoint);
  label->OnClick = [this](TObject* sender) { LabelClick(sender); };
  return label;
}

void TktxAboutForm::LabelClick(TObject* sender) {
  auto* label = static_cast<TLabel*>(sender);
  // The caption doubles as the link's target, so changing the text shown changes what is opened.
  const AnsiString target = label->Tag() == 2 ? "mailto:" + label->Caption() : label->Caption();
  ShellExecute(nullptr, "open", target, "", "", SW_SHOWNORMAL);
}

void TktxAboutForm::KeyDown(Word& key, TShiftState shift) {
  // The key is not consumed: the inherited handler still receives it.
  if (key == VK_ESCAPE)
    SetModalResult(mrCancel);
  TForm::KeyDown(key, shift);
}
