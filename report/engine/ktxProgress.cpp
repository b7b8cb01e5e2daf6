/*
 * A small progress window that stands in for a modal dialog while a long job runs on the same
 * thread. The constructor disables the form active at that moment, and hiding or destroying the
 * window enables it again. Execute starts a run, position and message calls update it, and pumping
 * messages there lets a click on the cancel button set the terminated flag in mid-run.
 */
#include "report/engine/ktxProgress.h"

#include <utility>

#include "platform/ui/Messages.h"
#include "report/engine/ktxRes.h"

namespace {

// Steps up to this one are each shown, later ones at every multiple of it.
constexpr Integer kStepsShownEach = 10;

}  // namespace

TktxProgress::TktxProgress(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  SetClientWidth(271);
  SetClientHeight(101);
  TForm::SetPosition(poScreenCenter);
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelWidth(2);
  LMessage = new TLabel(this);
  LMessage->SetParent(Panel1);
  LMessage->SetBounds(16, 11, 237, 20);
  LMessage->SetAutoSize(false);
  LMessage->SetAlignment(taCenter);
  LMessage->Font()->SetName("Tahoma");
  Bar = new TProgressBar(this);
  Bar->SetParent(Panel1);
  Bar->SetBounds(16, 37, 237, 17);
  Bar->SetStep(1);
  CancelB = new TButton(this);
  CancelB->SetParent(Panel1);
  CancelB->SetBounds(100, 64, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetCaption(GetResources()->Get("2"));
  CancelB->OnClick = [this](TObject*) { SetTerminated(true); };
  OnHide = [this](TObject*) { EnableActiveForm(); };
  FActiveForm = Screen ? Screen->ActiveForm() : nullptr;
  if (FActiveForm) {
    // The form may go before this window does.
    FActiveForm->FreeNotification(this);
    FActiveForm->SetEnabled(false);
  }
  Bar->SetMin(0);
  Bar->SetMax(100);
  Bar->SetPosition(0);
}

TktxProgress::~TktxProgress() {
  // Covers a window destroyed without having been hidden, which would otherwise leave the form
  // disabled.
  EnableActiveForm();
  if (FActiveForm)
    FActiveForm->RemoveFreeNotification(this);
}

// Forgetting the form here keeps later hiding and destruction from touching a freed object.
void TktxProgress::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FActiveForm)
    FActiveForm = nullptr;
}

void TktxProgress::EnableActiveForm() {
  if (FActiveForm)
    FActiveForm->SetEnabled(true);
}

void TktxProgress::Dispatch(TMessage& message) {
  // The inherited handling must run first, since it fills in the hit-test result examined below.
  TForm::Dispatch(message);
  // The window is dragged by its body.
  if (message.Msg == WM_NCHITTEST && message.Result == HTCLIENT)
    message.Result = HTCAPTION;
}

void TktxProgress::Execute(Integer maxValue, const AnsiString& msg, bool canceled, bool progress) {
  FTerminated = false;
  CancelB->SetVisible(canceled);
  SetShowProgressBar(progress);
  Bar->SetMin(0);
  Bar->SetPosition(0);
  Bar->SetMax(maxValue);
  SetMessage(msg);
  Show();
  if (Application)
    Application->ProcessMessages();
}

void TktxProgress::SetShowProgressBar(bool value) {
  Bar->SetVisible(value);
  LMessage->SetTop(value ? 15 : 35);
}

void TktxProgress::SetPosition(Integer value) {
  FPosition = value;
  Bar->SetPosition(value);
  BringToFront();
  if (Application)
    Application->ProcessMessages();
}

// Stops at the maximum: with 100, position 99 moves to 100 and further ticks do nothing.
void TktxProgress::Tick() {
  if (FPosition >= Bar->Min() && FPosition < Bar->Max())
    SetPosition(FPosition + 1);
}

void TktxProgress::SetMessage(const AnsiString& text) {
  FLastStep.clear();
  LMessage->SetCaption(text);
  LMessage->Repaint();
}

// Steps 1 to 10, 20 and 30 are painted at once; step 27 is only remembered, until ShowLastStep or
// a newer message.
void TktxProgress::SetStepMessage(const AnsiString& text, Integer step) {
  if (step <= kStepsShownEach || step % kStepsShownEach == 0)
    SetMessage(text);
  else
    FLastStep = text;
}

bool TktxProgress::ShowLastStep() {
  if (FLastStep.empty())
    return false;
  // Moved to a local because SetMessage clears FLastStep before it uses its argument.
  const AnsiString text = std::move(FLastStep);
  SetMessage(text);
  return true;
}

// Hiding triggers OnHide, so cancelling also gives the disabled form back.
void TktxProgress::SetTerminated(bool value) {
  FTerminated = value;
  if (value)
    Hide();
}
