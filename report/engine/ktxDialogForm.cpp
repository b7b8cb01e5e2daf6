/*
 * Sets up the dialog page's window and reports changes of its bounds. WindowResized and
 * WindowMoved take the bounds before the base class handles the event and compare them afterwards,
 * so OnModify fires only on a real change.
 */
#include "report/engine/ktxDialogForm.h"

#include "platform/ui/Messages.h"

TktxDialogForm::TktxDialogForm(TComponent* owner) : TForm(nullptr) {
  FThreadSafe = owner && owner->Tag() == 318;
  if (!FThreadSafe)
    ApplyDesign();
}

void TktxDialogForm::ApplyDesign() {
  SetCaption(" ");
  SetClientWidth(115);
  SetClientHeight(59);
  SetKeyPreview(true);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
}

void TktxDialogForm::FormCloseQuery(TObject*, bool& canClose) {
  // Refuses every close for as long as this handler is the one installed.
  canClose = false;
}

void TktxDialogForm::Dispatch(TMessage& message) {
  TForm::Dispatch(message);
  // The page's controls move between each other with the arrows and Tab.
  if (message.Msg == WM_GETDLGCODE)
    message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB;
}

void TktxDialogForm::WindowResized(Integer width, Integer height) {
  const TRect before = BoundsRect();
  TForm::WindowResized(width, height);
  NotifyIfChanged(before);
}

void TktxDialogForm::WindowMoved(Integer x, Integer y) {
  const TRect before = BoundsRect();
  TForm::WindowMoved(x, y);
  NotifyIfChanged(before);
}

void TktxDialogForm::NotifyIfChanged(const TRect& before) {
  if (OnModify && BoundsRect() != before)
    OnModify(this);
}
