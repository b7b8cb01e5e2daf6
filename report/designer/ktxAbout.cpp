#include "report/designer/ktxAbout.h"

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/ui/Messages.h"

namespace {

TLabel* AddLabel(TForm* form, Integer top, const AnsiString& caption) {
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetBounds(16, top, 300, 20);
  label->SetCaption(caption);
  return label;
}

}  // namespace

TktxAboutForm::TktxAboutForm(TComponent* owner) : TForm(owner) {
  SetCaption("О Ketrel"_a);
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 340, 200);
  SetColor(clWindow);
  SetKeyPreview(true);
  Label1 = AddLabel(this, 16, "Ketrel");
  Label1->Font()->SetName("Verdana");
  Label1->Font()->SetHeight(-24);
  Label1->Font()->SetStyle(TFontStyles{TFontStyle::fsBold});
  Label2 = AddLabel(this, 56, "Version 4.15");
  Label3 = AddLabel(this, 80, "(c) 1998-" + FormatDateTime("yyyy", Now()));
  OKB = new TButton(this);
  OKB->SetParent(this);
  OKB->SetBounds(130, 140, 75, 25);
  OKB->SetCaption("ОК"_a);
  OKB->SetModalResult(mrOk);
  OKB->SetDefault(true);
}

void TktxAboutForm::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_ESCAPE)
    SetModalResult(mrCancel);
  TForm::KeyDown(key, shift);
}
