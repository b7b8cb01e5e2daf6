// The evaluate window of the script debugger: one expression evaluated in
// the running report script, its value shown below. In watch mode it is the
// prompt in which a watch expression is entered and confirmed with OK.
#pragma once

#include <functional>

#include "platform/runtime/Variants.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TmvScript;

// A value as the debugger shows it: True or False, a string between single
// quotes, Null, or the value's text.
AnsiString ktxDebugValueText(const Variant& value);

// Runs evaluate and then takes out of errors exactly the entries it added,
// so that evaluating leaves the report's error list as it was. errors may
// be nil.
void ktxEvaluateLeavingNoErrors(TStringList* errors, const std::function<void()>& evaluate);

class TktxEvaluateForm : public TForm {
  RUNTIME_CLASS(TktxEvaluateForm, TForm)
 public:
  explicit TktxEvaluateForm(TComponent* owner);

  void FormShow(TObject* sender);
  void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void ExpressionEKeyPress(TObject* sender, char& key);

  // Set by the creator before showing.
  TmvScript* Script = nullptr;
  bool WatchMode = false;

  TLabel* Label1 = nullptr;
  TEdit* ExpressionE = nullptr;
  TLabel* Label2 = nullptr;
  TMemo* ResultM = nullptr;
  TButton* OkB = nullptr;
  TButton* CancelB = nullptr;

 private:
  void CreateControls();
};
