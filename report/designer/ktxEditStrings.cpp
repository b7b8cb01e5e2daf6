/*
 * Wraps a memo in a dialog with Cancel and OK on a toolbar. The form neither loads nor stores
 * text: the caller fills Memo beforehand and reads it when the modal result is mrOk. The keyboard
 * handler sets the same two results as the buttons.
 */
#include "report/designer/ktxEditStrings.h"

#include "platform/ui/Messages.h"
#include "report/engine/ktxRes.h"

TktxStringsEditorForm::TktxStringsEditorForm(TComponent* owner) : TForm(owner) {
  SetCaption(GetResourceString(4800));
  SetBounds(0, 0, 400, 300);
  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetImages(GetResources()->GetDesignerImages());
  CancelB = new TToolButton(this);
  CancelB->SetParent(ToolBar);
  CancelB->SetImageIndex(55);
  CancelB->SetHint(GetResourceString(2));
  CancelB->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
  OkB = new TToolButton(this);
  OkB->SetParent(ToolBar);
  OkB->SetImageIndex(56);
  OkB->SetHint(GetResourceString(1));
  OkB->OnClick = [this](TObject*) { SetModalResult(mrOk); };
  Memo = new TMemo(this);
  Memo->SetParent(this);
  Memo->SetAlign(alClient);
  // Without wrapping, a line on screen is one string of the list, however long it is; the
  // horizontal scroll bar reaches the rest.
  Memo->SetWordWrap(false);
  Memo->SetScrollBars(ssBoth);
  Memo->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    MemoKeyDown(sender, key, shift);
  };
  OpenHelpOnF1(this);
}

void TktxStringsEditorForm::MemoKeyDown(TObject*, Word& key, TShiftState shift) {
  // Plain Enter is left to the memo, where it starts a new string, so accepting needs Ctrl as
  // well. Setting the key to 0 marks it as handled before the dialog closes.
  if (key == VK_RETURN && shift.Contains(ssCtrl)) {
    key = 0;
    SetModalResult(mrOk);
  } else if (key == VK_ESCAPE) {
    key = 0;
    SetModalResult(mrCancel);
  }
}
