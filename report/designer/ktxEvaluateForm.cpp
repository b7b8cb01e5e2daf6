/*
 * Evaluates an expression typed by the user in the given script and shows the value as text or, in
 * watch mode, serves as a prompt ended by its OK and Cancel buttons. The creator sets Script and
 * WatchMode before showing the window, since FormShow arranges it by the mode. In evaluate mode
 * Enter reaches ExpressionEKeyPress, which passes the script's result through ktxDebugValueText
 * into the memo. ktxEvaluateLeavingNoErrors stands apart from the window: it wraps an evaluation
 * and restores an error list afterwards.
 */
#include "report/designer/ktxEvaluateForm.h"

#include "platform/ui/Messages.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxRes.h"
#include "script/Script.h"

AnsiString ktxDebugValueText(const Variant& value) {
  // The mask drops the array and by-reference flags, so that just the base type is compared.
  if ((VarType(value) & varTypeMask) == varBoolean)
    return bool(value) ? "True" : "False";
  if (VarIsStr(value))
    return "'" + VarToStr(value) + "'";
  if (VarIsNull(value))
    return "Null";
  return VarToStr(value);
}

void ktxEvaluateLeavingNoErrors(TStringList* errors, const std::function<void()>& evaluate) {
  if (!errors) {
    evaluate();
    return;
  }
  // The report's list is sorted, so what the evaluation adds is not always
  // at its end: take out exactly the entries that were not there before.
  TStringList before;
  before.Assign(errors);
  evaluate();
  // From the end, so that a deletion does not shift the entries still to be looked at.
  for (Integer i = errors->Count() - 1; i >= 0; --i) {
    // One old entry excuses one equal entry: with A before and A, A after, the first match uses up
    // the A in the copy and the other A is deleted.
    const Integer kept = before.IndexOf(errors->Strings(i));
    if (kept >= 0)
      before.Delete(kept);
    else
      errors->Delete(i);
  }
}

TktxEvaluateForm::TktxEvaluateForm(TComponent* owner) : TForm(owner) {
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(281);
  SetClientHeight(157);
  SetKeyPreview(true);
  SetCaption(GetResourceString(5500));
  CreateControls();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

void TktxEvaluateForm::CreateControls() {
  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetBounds(4, 4, 265, 13);
  Label1->SetCaption(GetResourceString(5501));
  ExpressionE = new TEdit(this);
  ExpressionE->SetParent(this);
  ExpressionE->SetBounds(4, 20, 265, 21);
  ExpressionE->OnKeyPress = [this](TObject* s, char& key) { ExpressionEKeyPress(s, key); };
  Label2 = new TLabel(this);
  Label2->SetParent(this);
  Label2->SetBounds(4, 48, 265, 13);
  Label2->SetCaption(GetResourceString(5502));
  ResultM = new TMemo(this);
  ResultM->SetParent(this);
  ResultM->SetBounds(4, 64, 273, 89);
  ResultM->SetReadOnly(true);

  OkB = new TButton(this);
  OkB->SetParent(this);
  OkB->SetBounds(112, 48, 75, 25);
  OkB->SetCaption(GetResourceString(1));
  OkB->SetModalResult(mrOk);
  OkB->SetDefault(true);
  OkB->SetVisible(false);
  CancelB = new TButton(this);
  CancelB->SetParent(this);
  CancelB->SetBounds(194, 48, 75, 25);
  CancelB->SetCaption(GetResourceString(2));
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  CancelB->SetVisible(false);
}

void TktxEvaluateForm::FormShow(TObject*) {
  ExpressionE->SelectAll();
  ResultM->Clear();
  if (!WatchMode)
    return;
  OkB->SetVisible(true);
  CancelB->SetVisible(true);
  ResultM->SetVisible(false);
  Label2->SetVisible(false);
  // In watch mode the window ends just below the buttons: 48 + 25 + 4 = 77.
  SetClientHeight(OkB->Top() + OkB->Height() + 4);
}

void TktxEvaluateForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_ESCAPE)
    SetModalResult(mrCancel);
  else if (key == VK_F1)
    GetResources()->Help(this);
}

void TktxEvaluateForm::ExpressionEKeyPress(TObject*, char& key) {
  // In watch mode the keys are left to the form and its default and cancel buttons.
  if (WatchMode)
    return;
  if (key == '\r') {
    key = 0;
    if (Script)
      ResultM->SetText(ktxDebugValueText(Script->Evaluate(ExpressionE->Text())));
    ExpressionE->SelectAll();
  } else if (key == 27) {
    key = 0;
    Close();
  }
}
