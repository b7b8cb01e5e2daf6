// The designer window's find and replace: in the text objects of the page
// shown, or in the code.
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxSearchDialog.h"

namespace {

WideString Folded(const WideString& text, bool caseSensitive) {
  return caseSensitive ? text : WideUpperCase(text);
}

// Every occurrence of what in text replaced by with.
WideString ReplaceAll(const WideString& text, const WideString& what, const WideString& with,
                      bool caseSensitive) {
  // Positions found in the folded text cut the original, so folding must keep the length, and what
  // must not be empty or the loop would not advance. Replacing total by Sum in "Total total"
  // without case finds 0 and 6 and gives "Sum Sum". Inserted text is not searched again.
  const WideString folded = Folded(text, caseSensitive);
  const WideString key = Folded(what, caseSensitive);
  WideString result;
  size_t from = 0;
  for (size_t at; (at = folded.find(key, from)) != WideString::npos; from = at + key.size())
    result += text.substr(from, at - from) + with;
  return result + text.substr(from);
}

}  // namespace

void TktxDesignerForm::FindCmdExecute(TObject*) {
  StartSearch(false);
}

void TktxDesignerForm::ReplaceCmdExecute(TObject*) {
  StartSearch(true);
}

void TktxDesignerForm::StartSearch(bool replace) {
  TktxSearchDialog dialog(Application);
  dialog.ReplacePanel->SetVisible(replace);
  if (Page)
    dialog.TopCB->SetEnabled(false);
  // A cancelled dialog leaves the former search terms and position as they were for Find Next.
  if (dialog.ShowModal() != mrOk)
    return;
  FFindText = dialog.TextE->Text();
  FReplaceText = dialog.ReplaceE->Text();
  FCaseSensitive = dialog.CaseCB->Checked();
  FReplaceMode = replace;
  // In the code the search may start at the cursor; on a page it starts with the first object, so
  // FSearchStart is a text position in one case and a list index in the other.
  FSearchStart = !Page && !dialog.TopCB->Checked() ? FCodeWindow->GetTextPos() : 0;
  FindNextCmd->SetEnabled(true);
  FindNextCmdExecute(FindNextCmd);
}

// Finds the next text object holding the text, from index FSearchStart on, and selects it. The
// index moves past it, so an object is offered once, and ReplaceFound then replaces every
// occurrence in it.
bool TktxDesignerForm::FindOnPage() {
  if (FFindText.empty())
    return false;
  const WideString key = Folded(AnsiToWide(FFindText), FCaseSensitive);
  for (Integer i = std::max<Integer>(FSearchStart, 0); i < FObjectsList.Count(); ++i) {
    auto* memo = dynamic_cast<TktxCustomMemoView*>(static_cast<TObject*>(FObjectsList[i]));
    if (!memo || Folded(memo->Text(), FCaseSensitive).find(key) == WideString::npos)
      continue;
    FFoundMemo = memo;
    FSearchStart = i + 1;
    SelectObjects({memo});
    DoSelectionChanged(this);
    FWorkspace->Repaint();
    return true;
  }
  return false;
}

bool TktxDesignerForm::FindInCode() {
  return FCodeWindow->Find(FFindText, FCaseSensitive, FSearchStart);
}

void TktxDesignerForm::ReplaceFound() {
  if (Page) {
    FFoundMemo->SetText(ReplaceAll(FFoundMemo->Text(), AnsiToWide(FFindText),
                                   AnsiToWide(FReplaceText), FCaseSensitive));
  } else {
    FCodeWindow->SetSelText(FReplaceText);
    // The next search goes on behind the replacement.
    FSearchStart += Integer(FReplaceText.size()) - Integer(FFindText.size());
  }
  SetModified(true);
}

void TktxDesignerForm::FindNextCmdExecute(TObject*) {
  bool found = false;
  bool all = false;
  while (Page ? FindOnPage() : FindInCode()) {
    found = true;
    if (!FReplaceMode)
      break;
    Integer answer = mrAll;
    // Once the answer is All, the remaining finds are replaced without asking. No goes on to the
    // next find, while Cancel stops with the earlier replacements kept.
    if (!all)
      answer = MessageDlgCaption(Format(GetResources()->Get("dsReplace"), {TVarRec(FFindText)}),
                                 GetResources()->Get("mbConfirm"), mtConfirmation,
                                 TMsgDlgButtons{mbYes, mbNo, mbCancel, mbAll});
    if (answer == mrCancel)
      break;
    if (answer == mrYes || answer == mrAll)
      ReplaceFound();
    all = answer == mrAll;
  }
  if (!found)
    ShowInfoBox(Format(GetResources()->Get("dsTextNotFound"), {TVarRec(FFindText)}));
}
