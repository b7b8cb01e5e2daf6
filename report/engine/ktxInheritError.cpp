/*
 * Builds the dialog in code, with captions from the string resources; it decides nothing itself,
 * so the caller reads the modal result and the checked radio button.
 */
#include "report/engine/ktxInheritError.h"

#include "report/engine/ktxRes.h"

TktxInheritErrorForm::TktxInheritErrorForm(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(256);
  SetClientHeight(152);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption(GetResourceString(6000));

  Image1 = new TImage(this);
  Image1->SetParent(this);
  Image1->SetBounds(12, 16, 32, 32);

  MessageL = new TLabel(this);
  MessageL->SetParent(this);
  // Without automatic sizing the label keeps the bounds set below, and a long message wraps inside
  // them.
  MessageL->SetAutoSize(false);
  MessageL->SetWordWrap(true);
  MessageL->SetBounds(60, 16, 185, 41);
  MessageL->SetCaption(GetResourceString(6001));

  DeleteRB = new TRadioButton(this);
  DeleteRB->SetParent(this);
  DeleteRB->SetBounds(12, 68, 229, 17);
  DeleteRB->SetCaption(GetResourceString(6002));
  // Deleting is the choice when the user just confirms, because OkB is also the default button.
  DeleteRB->SetChecked(true);

  RenameRB = new TRadioButton(this);
  RenameRB->SetParent(this);
  RenameRB->SetBounds(12, 88, 229, 17);
  RenameRB->SetCaption(GetResourceString(6003));

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetBounds(48, 120, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);

  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(128, 120, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
}
