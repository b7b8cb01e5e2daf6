/*
 * Reorders the window controls of one parent directly in its child list, while the dialog is open.
 * FormShow remembers the whole child order and lists the children that wrap a window control; the
 * Up and Down buttons go through Exchange, which changes the child list and the list box together
 * and then renumbers the controls. OK therefore has nothing left to apply, and it is any other
 * result that makes FormHide put the remembered order back.
 */
#include "report/designer/ktxEditTabOrder.h"

#include <algorithm>

#include "platform/ui/Messages.h"
#include "report/designer/ktxrcDesgnTools.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"

namespace {

// The window control a child wraps, or nullptr when it wraps none.
TWinControl* WindowControlOf(TktxComponent* child) {
  // Either cast may yield null, and a null child gives null as well, so callers can use this as a
  // plain test.
  auto* control = dynamic_cast<TktxDialogControl*>(child);
  return control ? dynamic_cast<TWinControl*>(control->Control()) : nullptr;
}

// Gives the number of children when the child is not among them.
Integer ChildPosition(TktxComponent* parent, TktxComponent* child) {
  const auto& children = parent->Objects();
  return Integer(std::find(children.begin(), children.end(), child) - children.begin());
}

}  // namespace

TktxTabOrderEditorForm::TktxTabOrderEditorForm(TComponent* owner) : TForm(owner) {
  ktxAddToolWindowTexts();
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(299);
  SetClientHeight(205);
  SetKeyPreview(true);
  SetCaption(GetResourceString(5400));
  CreateControls();
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnHide = [this](TObject* sender) { FormHide(sender); };
  OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { FormKeyDown(s, key, shift); };
}

void TktxTabOrderEditorForm::CreateControls() {
  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetBounds(8, 4, 201, 13);
  Label1->SetCaption(GetResourceString(5401));
  ControlsLB = new TListBox(this);
  ControlsLB->SetParent(this);
  ControlsLB->SetBounds(8, 20, 201, 177);
  auto button = [this](Integer caption, Integer top) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetBounds(216, top, 75, 25);
    b->SetCaption(GetResourceString(caption));
    return b;
  };
  OkB = button(1, 20);
  OkB->SetModalResult(mrOk);
  OkB->SetDefault(true);
  CancelB = button(2, 50);
  CancelB->SetModalResult(mrCancel);
  CancelB->SetCancel(true);
  UpB = button(5402, 110);
  UpB->OnClick = [this](TObject* sender) { UpBClick(sender); };
  DownB = button(5403, 140);
  DownB->OnClick = [this](TObject* sender) { DownBClick(sender); };
}

void TktxTabOrderEditorForm::FormShow(TObject*) {
  auto* designer = dynamic_cast<TktxCustomDesigner*>(Owner());
  FParent = nullptr;
  if (designer)
    FParent = designer->SelectionList.empty() ? static_cast<TktxComponent*>(designer->Page)
                                              : designer->SelectionList.front();
  FSavedOrder.clear();
  ControlsLB->Items()->Clear();
  if (!FParent)
    return;
  // All children are remembered, since the order can be restored only with the unlisted ones in
  // it. Each list entry carries its child as its object, which Exchange and Renumber read back.
  for (TktxComponent* child : FParent->Objects()) {
    FSavedOrder.push_back(child);
    if (WindowControlOf(child))
      ControlsLB->Items()->AddObject(child->Name() + ": " + child->GetDescription(), child);
  }
}

void TktxTabOrderEditorForm::FormHide(TObject*) {
  if (ModalResult() == mrOk || !FParent)
    return;
  // Goes upwards from 0, so each child placed stays in front of those still to come.
  for (size_t i = 0; i < FSavedOrder.size(); ++i)
    FParent->SetChildIndex(FSavedOrder[i], Integer(i));
}

void TktxTabOrderEditorForm::FormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1)
    GetResources()->Help(this);
}

void TktxTabOrderEditorForm::UpBClick(TObject*) {
  const Integer index = ControlsLB->ItemIndex();
  // Leaves out the first entry and also -1, the index when nothing is selected.
  if (index > 0)
    Exchange(index, index - 1);
}

void TktxTabOrderEditorForm::DownBClick(TObject*) {
  const Integer index = ControlsLB->ItemIndex();
  // The lower bound matters: with nothing selected, -1 would pass the upper test.
  if (index >= 0 && index < ControlsLB->Items()->Count() - 1)
    Exchange(index, index + 1);
}

void TktxTabOrderEditorForm::Exchange(Integer from, Integer to) {
  TStrings* items = ControlsLB->Items();
  auto* moved = static_cast<TktxComponent*>(items->Objects(from));
  auto* other = static_cast<TktxComponent*>(items->Objects(to));
  // The earlier of the two takes the later one's place and the other way
  // round; the children between them keep their places.
  TktxComponent* first = from < to ? moved : other;
  TktxComponent* second = from < to ? other : moved;
  // List box positions are not child positions, because unlisted children may lie between. Both
  // are read before the first move, which shifts the children. For A, x, B with x unlisted, the
  // positions are 0 and 2: B moves to 0, giving B, A, x, then A moves to 2, giving B, x, A.
  const Integer firstPos = ChildPosition(FParent, first);
  const Integer secondPos = ChildPosition(FParent, second);
  FParent->SetChildIndex(second, firstPos);
  FParent->SetChildIndex(first, secondPos);
  items->Exchange(from, to);
  ControlsLB->SetItemIndex(to);
  Renumber();
}

// Numbers in two passes, so that no listed control still holds a low number about to go to
// another. Three entries get 1000, 1001 and 1002, then 0, 1 and 2. The control is used without a
// null test because FormShow lists no child without one.
void TktxTabOrderEditorForm::Renumber() {
  TStrings* items = ControlsLB->Items();
  for (Integer i = 0; i < items->Count(); ++i)
    WindowControlOf(static_cast<TktxComponent*>(items->Objects(i)))->SetTabOrder(i + 1000);
  for (Integer i = 0; i < items->Count(); ++i)
    WindowControlOf(static_cast<TktxComponent*>(items->Objects(i)))->SetTabOrder(i);
}
