// The small window that shows the progress of a report run, export or
// print with a Cancel button.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TktxProgress : public TForm {
  RUNTIME_CLASS(TktxProgress, TForm)
 public:
  explicit TktxProgress(TComponent* owner);
  ~TktxProgress() override;

  // Shows the window with a message, the Cancel button when canceled and
  // the bar when progress.
  void Execute(Integer maxValue, const AnsiString& msg, bool canceled, bool progress);
  void Tick();
  void SetPosition(Integer value);
  void SetMessage(const AnsiString& text);
  // The message of one numbered step of a long run (a page prepared or
  // exported). A fast run makes hundreds of steps a second, more than anyone
  // can read, and each shown one costs a paint: it is shown for each of the
  // first steps and then for every tenth; the last one noted in between
  // waits for ShowLastStep.
  void SetStepMessage(const AnsiString& text, Integer step);
  // Shows the last step's message when it is not shown yet; true then.
  bool ShowLastStep();
  // True also closes the window.
  void SetTerminated(bool value);
  void SetShowProgressBar(bool value);

  bool Terminated() const { return FTerminated; }
  Integer Position() const { return FPosition; }
  AnsiString Message() const { return LMessage->Caption(); }

  TPanel* Panel1 = nullptr;
  TLabel* LMessage = nullptr;
  TProgressBar* Bar = nullptr;
  TButton* CancelB = nullptr;

 protected:
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void EnableActiveForm();

  bool FTerminated = false;
  AnsiString FLastStep;  // the last step's message while not shown
  Integer FPosition = 0;
  TCustomForm* FActiveForm = nullptr;
};
