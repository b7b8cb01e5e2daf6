// The designer window's own keys and the window messages it handles.
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/engine/ktxReport.h"

namespace {

constexpr WPARAM kMinimizeCommand = 0xF020;

}  // namespace

void TktxDesignerForm::ShowCodePage() {
  bool allow = true;
  TabChanging(this, 0, allow);
  if (allow)
    TabChange(0);
}

void TktxDesignerForm::FormKeyDown(TObject*, Word& key, TShiftState shift) {
  const bool inInspectorEdit = FInspector->Edit1->Focused();
  const bool typing = TypingEdit() != nullptr;
  // The inspector is a form of its own: the focused control tells whether
  // the key was pressed inside it.
  TWinControl* focused = FindControl(GetFocus());
  if (key == VK_F11 && shift.Empty() && focused && FInspector->ContainsControl(focused)) {
    InspectorTBCmdExecute(this);
    key = 0;
    return;
  }
  if (key == VK_RETURN && ActiveControl() == FontSizeCB) {
    ToolButtonClick(FontSizeCB);
    key = 0;
  } else if (key == VK_RETURN && ActiveControl() == FScaleCB) {
    ScaleCBClick(FScaleCB);
    key = 0;
  }
  const bool ctrl = shift == TShiftState{ssCtrl};
  // Text being typed takes its own clipboard keys.
  const bool onPage = Page && !typing;
  const bool codePage = !Page;
  auto run = [&key](auto&& command) {
    command();
    key = 0;
  };
  if (onPage && key == VK_INSERT && shift == TShiftState{ssShift})
    run([this] { PasteCmdExecute(this); });
  else if (onPage && key == VK_INSERT && ctrl)
    run([this] { CopyCmdExecute(this); });
  else if (onPage && key == VK_DELETE && shift == TShiftState{ssShift})
    run([this] { CutCmdExecute(this); });
  else if (key == 'E' && ctrl)
    run([this] { ShowCodePage(); });
  else if (codePage && key == VK_F4 && shift.Empty())
    run([this] { RunToCursorBClick(this); });
  else if (codePage && key == VK_F5 && shift.Empty())
    run([this] { BreakPointBClick(this); });
  else if (key == VK_F2 && ctrl)
    run([this] { StopScriptBClick(this); });
  else if (codePage && key == VK_F7 && ctrl)
    run([this] { EvaluateBClick(this); });
  else if (key == VK_F9 && shift.Empty())
    run([this] { RunScriptBClick(RunScriptB); });
  else if (codePage && (key == VK_F7 || key == VK_F8) && shift.Empty())
    run([this] { RunScriptBClick(StepScriptB); });
  if (key == 0 || inInspectorEdit)
    return;
  // On a dialog or data page the workspace takes the keys wherever the
  // focus is; a key it took goes nowhere else.
  if (FDialogForm) {
    DialogFormKeyDown(this, key, shift);
    key = 0;
  } else if (dynamic_cast<TktxDataPage*>(Page)) {
    const bool focused = FWorkspace->Focused();
    FWorkspace->KeyDown(key, shift);
    if (focused)
      key = 0;
  }
}

void TktxDesignerForm::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_USER + 1: {
      TktxDesigner* comp = ktxDesignerComp();
      if (ShowStartup && comp && comp->OnShowStartupScreen)
        comp->OnShowStartupScreen(this);
      return;
    }
    // The window does no dialog-key navigation of its own.
    case CM_DIALOGKEY:
      return;
    // Closing is refused while a script runs: a modal window would only note
    // the close and carry it out once the run is over.
    case WM_CLOSE:
      if (FScriptRunning)
        return;
      break;
    case WM_SYSCOMMAND:
      // A modal designer takes the whole program down with it.
      if ((message.WParam & 0xFFF0) == kMinimizeCommand && FormState().Contains(fsModal) &&
          FormStyle() != fsMDIChild) {
        Application->Minimize();
        return;
      }
      break;
    default:
      break;
  }
  TktxCustomDesigner::Dispatch(message);
  if (message.Msg == WM_ENABLE)
    SetToolWindowsOnTop(message.WParam != 0);
  else if (message.Msg == WM_ACTIVATEAPP)
    SetToolWindowsOnTop(message.WParam != 0 && !Report->PreviewForm);
}
