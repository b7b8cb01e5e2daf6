/*
 * Builds the password dialog in code and registers the function that shows it as the handler
 * behind ktxAskPassword().
 */
#include "report/output/ktxPassw.h"

#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxRes.h"

namespace {

// The assignment runs during static initialisation; the comma expression yields true merely to
// give the constant a value.
[[maybe_unused]] const bool kPasswordPromptInstalled = (ktxAskPassword() = AskReportPassword, true);

}  // namespace

TktxPasswordForm::TktxPasswordForm(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(252);
  SetClientHeight(92);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  SetCaption(GetResourceString(5000));
  // Each control is created with the form as owner, which frees it, so the raw pointers need no
  // delete.
  Image1 = new TImage(this);
  Image1->SetParent(this);
  Image1->SetBounds(8, 8, 32, 32);
  PasswordL = new TLabel(this);
  PasswordL->SetParent(this);
  PasswordL->SetBounds(48, 8, 196, 13);
  PasswordL->SetCaption(GetResourceString(5001));
  PasswordE = new TEdit(this);
  PasswordE->SetParent(this);
  PasswordE->SetBounds(48, 26, 196, 21);
  PasswordE->SetPasswordChar('*');
  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetBounds(88, 60, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(169, 60, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
}

bool AskReportPassword(AnsiString& password) {
  std::unique_ptr<TktxPasswordForm> form(new TktxPasswordForm(nullptr));
  // Any result but mrOk leaves the caller's password unchanged.
  if (form->ShowModal() != mrOk)
    return false;
  // The text is taken while the form still exists; an empty entry confirmed with OK also returns
  // true.
  password = form->PasswordE->Text();
  return true;
}
