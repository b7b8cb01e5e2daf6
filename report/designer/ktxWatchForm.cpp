/*
 * Keeps the watches in WatchItems and treats the check list box as a view rebuilt from it. Adding,
 * deleting, editing or ticking a watch changes WatchItems first and then calls UpdateList, which
 * clears the box, evaluates the enabled expressions through Script and writes one row per watch.
 * Script, Errors and DebugActive are set from outside, and values appear only while a script is
 * set and debugging is active.
 */
#include "report/designer/ktxWatchForm.h"

#include "platform/runtime/Exceptions.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxEvaluateForm.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxRes.h"
#include "script/Script.h"

namespace {

// Only a non-null mark for the object slot of a list entry. It points to no object and must never
// be dereferenced or freed.
TObject* const kEnabled = reinterpret_cast<TObject*>(intptr_t(1));

}  // namespace

TktxWatchForm::TktxWatchForm(TComponent* owner)
    : TForm(owner), WatchItems(std::make_unique<TStringList>()) {
  // Comes first because the caption below and the hints in CreateControls look up their texts by
  // number at once.
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetBounds(Left(), Top(), 411, 158);
  SetKeyPreview(true);
  SetShowHint(true);
  SetCaption(GetResourceString(5900));
  CreateControls();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

TktxWatchForm::~TktxWatchForm() = default;

void TktxWatchForm::CreateControls() {
  ToolBar = new TToolBar(this);
  ToolBar->SetParent(this);
  ToolBar->SetAlign(alTop);
  ToolBar->SetFlat(true);
  auto button = [this](Integer hint, Integer image, void (TktxWatchForm::*click)(TObject*)) {
    auto* b = new TToolButton(this);
    b->SetParent(ToolBar);
    b->SetHint(GetResourceString(hint));
    b->SetImageIndex(image);
    b->OnClick = [this, click](TObject* sender) { (this->*click)(sender); };
    return b;
  };
  AddB = button(5901, 97, &TktxWatchForm::AddBClick);
  DeleteB = button(5902, 98, &TktxWatchForm::DeleteBClick);
  EditB = button(5903, 68, &TktxWatchForm::EditBClick);

  WatchLB = new TCheckListBox(this);
  WatchLB->SetParent(this);
  WatchLB->SetAlign(alClient);
  WatchLB->SetBorderStyle(bsNone);
  WatchLB->OnClickCheck = [this](TObject* sender) { WatchLBClickCheck(sender); };
  WatchLB->OnDblClick = [this](TObject* sender) { EditBClick(sender); };
}

void TktxWatchForm::FormShow(TObject*) {
  ToolBar->SetImages(GetResources()->GetDesignerImages());
}

void TktxWatchForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

void TktxWatchForm::FormCloseQuery(TObject*, bool& canClose) {
  canClose = false;
}

bool TktxWatchForm::WatchEnabled(Integer index) const {
  return WatchItems->Objects(index) != nullptr;
}

void TktxWatchForm::SetWatchEnabled(Integer index, bool value) {
  WatchItems->SetObjects(index, value ? kEnabled : nullptr);
}

AnsiString TktxWatchForm::WatchValue(const AnsiString& expression) const {
  // Covers the time outside a debugging run, when UpdateList may still be called by the buttons.
  if (!Script || !DebugActive)
    return "not accessible";
  // The list is refreshed while the report's script waits at a line: an
  // expression that raises shows its error and leaves the run going on.
  try {
    return ktxDebugValueText(Script->Evaluate(expression));
  } catch (const Exception& e) {
    return e.Message();
  }
}

void TktxWatchForm::UpdateList() {
  WatchLB->Items()->BeginUpdate();
  TryFinally(
      [&] {
        WatchLB->Items()->Clear();
        // Rows are added in WatchItems order, one per watch, so row i is watch i. The click
        // handlers rely on this when they use ItemIndex as an index into WatchItems.
        ktxEvaluateLeavingNoErrors(Errors, [this] {
          for (Integer i = 0; i < WatchItems->Count(); ++i) {
            const AnsiString& expression = WatchItems->Strings(i);
            const bool enabled = WatchEnabled(i);
            // A disabled watch is not evaluated at all. For a + b the row reads "a + b: disabled",
            // or "a + b: 5" when enabled and the result is 5.
            WatchLB->Items()->Add(enabled ? expression + ": " + WatchValue(expression)
                                          : expression + ": disabled");
            WatchLB->SetChecked(i, enabled);
          }
        });
      },
      [&] { WatchLB->Items()->EndUpdate(); });
}

bool TktxWatchForm::AskExpression(AnsiString& expression) {
  // The unique_ptr frees the dialog on both exits. On cancel the caller's expression is left
  // untouched.
  std::unique_ptr<TktxEvaluateForm> prompt(TCustomForm::Create<TktxEvaluateForm>(Owner()));
  prompt->WatchMode = true;
  prompt->ExpressionE->SetText(expression);
  if (prompt->ShowModal() != mrOk)
    return false;
  expression = prompt->ExpressionE->Text();
  return true;
}

void TktxWatchForm::AddBClick(TObject*) {
  AnsiString expression;
  if (!AskExpression(expression))
    return;
  WatchItems->AddObject(expression, kEnabled);
  UpdateList();
}

void TktxWatchForm::DeleteBClick(TObject*) {
  const Integer index = WatchLB->ItemIndex();
  // ItemIndex is -1 when no row is selected, so the click is then ignored.
  if (index < 0 || index >= WatchItems->Count())
    return;
  WatchItems->Delete(index);
  UpdateList();
}

void TktxWatchForm::EditBClick(TObject*) {
  const Integer index = WatchLB->ItemIndex();
  if (index < 0 || index >= WatchItems->Count())
    return;
  AnsiString expression = WatchItems->Strings(index);
  if (!AskExpression(expression))
    return;
  // Replaces only the string. The attached mark stays, so an edited watch keeps its enabled state.
  WatchItems->SetStrings(index, expression);
  UpdateList();
}

void TktxWatchForm::WatchLBClickCheck(TObject*) {
  const Integer index = WatchLB->ItemIndex();
  if (index < 0 || index >= WatchItems->Count())
    return;
  // Flips the stored mark rather than reading the box; UpdateList then sets the tick from the
  // mark.
  SetWatchEnabled(index, !WatchEnabled(index));
  UpdateList();
}
