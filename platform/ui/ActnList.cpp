/*
 * Carries property changes from an action out to the clients linked to it, and clicks and
 * shortcuts back into the action. A changed property ends in Change, which walks the registered
 * links; Execute on a link goes to the action, then to its list's OnExecute, and falls back to the
 * action's own handler. Links and actions point at each other, as do actions and lists, so the
 * destructors here cut both ends. A shared registry of living lists serves the idle update.
 */
#include "platform/ui/ActnList.h"

#include <algorithm>

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

namespace {

std::vector<TCustomActionList*>& LiveActionLists() {
  static std::vector<TCustomActionList*> lists;
  return lists;
}

}  // namespace

// ---------------------------------------------------------------------------
// TBasicActionLink

TBasicActionLink::~TBasicActionLink() {
  if (FAction)
    FAction->UnRegisterChanges(this);
}

// Leaves the old action before joining the new one, so a link is registered with one action at a
// time. Change runs only for a non-null action: unlinking leaves the client with what it last
// took.
void TBasicActionLink::SetAction(TBasicAction* value) {
  if (FAction == value)
    return;
  if (FAction)
    FAction->UnRegisterChanges(this);
  FAction = value;
  if (FAction) {
    FAction->RegisterChanges(this);
    Change();
  }
}

bool TBasicActionLink::Execute(TComponent* target) {
  if (!FAction)
    return false;
  // The local copy keeps the clean-up on the action that was started, even if its handler points
  // this link at another one. The component is cleared on the exception path too, so it does not
  // outlast the call.
  TBasicAction* action = FAction;
  action->SetActionComponent(target);
  try {
    const bool result = action->Execute();
    action->SetActionComponent(nullptr);
    return result;
  } catch (...) {
    action->SetActionComponent(nullptr);
    throw;
  }
}

bool TBasicActionLink::Update() {
  return FAction && FAction->Update();
}

void TBasicActionLink::Change() {
  if (OnChange)
    OnChange(FAction);
}

// ---------------------------------------------------------------------------
// TBasicAction

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
  // The pointer is cleared directly, as SetAction would call back into the action being destroyed.
  // Change then reaches OnChange with a null action.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(FClients)) {
    link->FAction = nullptr;
    link->Change();
  }
}

bool TBasicAction::Execute() {
  if (!OnExecute)
    return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate)
    return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  if (std::find(FClients.begin(), FClients.end(), link) == FClients.end())
    FClients.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), link), FClients.end());
}

void TBasicAction::Change() {
  // Walks a copy, since a client's reaction may add or remove links and so invalidate iterators
  // into FClients.
  for (TBasicActionLink* link : std::vector<TBasicActionLink*>(FClients))
    link->Change();
}

// ---------------------------------------------------------------------------
// TContainedAction

TContainedAction::~TContainedAction() {
  SetActionList(nullptr);
}

// Changes both sides of the relation: the action leaves the old list's FActions and is appended to
// the new one's, so a move puts it last. Null just detaches it.
void TContainedAction::SetActionList(TCustomActionList* value) {
  if (FActionList == value)
    return;
  if (FActionList) {
    auto& list = FActionList->FActions;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FActionList = value;
  if (FActionList)
    FActionList->FActions.push_back(this);
}

Integer TContainedAction::Index() const {
  if (!FActionList)
    return -1;
  const auto& list = FActionList->FActions;
  return static_cast<Integer>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TContainedAction::SetIndex(Integer value) {
  if (!FActionList)
    return;
  auto& list = FActionList->FActions;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Clamped after the removal, so the highest position is the end of the shortened list. With A,
  // B, C and A.SetIndex(5), B and C remain, 5 becomes 2 and the result is B, C, A.
  value = std::clamp<Integer>(value, 0, static_cast<Integer>(list.size()));
  list.insert(list.begin() + value, this);
}

bool TContainedAction::Execute() {
  if (FActionList && FActionList->ExecuteAction(this))
    return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  if (FActionList && FActionList->UpdateAction(this))
    return true;
  return TBasicAction::Update();
}

// ---------------------------------------------------------------------------
// TCustomAction

void TCustomAction::SetCaption(const AnsiString& value) {
  if (FCaption == value)
    return;
  FCaption = value;
  Change();
}

void TCustomAction::SetChecked(bool value) {
  if (FChecked == value)
    return;
  FChecked = value;
  // The others are unchecked through SetChecked(false), which skips this loop, so the recursion
  // stops one level down. Each still notifies its own clients, before this action does.
  if (value && FGroupIndex > 0 && ActionList()) {
    for (Integer i = 0; i < ActionList()->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
      if (other && other != this && other->FGroupIndex == FGroupIndex)
        other->SetChecked(false);
    }
  }
  Change();
}

void TCustomAction::SetEnabled(bool value) {
  if (FEnabled == value)
    return;
  FEnabled = value;
  Change();
}

void TCustomAction::SetGroupIndex(Integer value) {
  if (FGroupIndex == value)
    return;
  FGroupIndex = value;
  Change();
}

void TCustomAction::SetAutoCheck(bool value) {
  if (FAutoCheck == value)
    return;
  FAutoCheck = value;
  Change();
}

void TCustomAction::SetHelpContext(Integer value) {
  if (FHelpContext == value)
    return;
  FHelpContext = value;
  Change();
}

void TCustomAction::SetHint(const AnsiString& value) {
  if (FHint == value)
    return;
  FHint = value;
  Change();
}

void TCustomAction::SetImageIndex(Integer value) {
  if (FImageIndex == value)
    return;
  FImageIndex = value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut value) {
  if (FShortCut == value)
    return;
  FShortCut = value;
  Change();
}

void TCustomAction::SetVisible(bool value) {
  if (FVisible == value)
    return;
  FVisible = value;
  Change();
}

bool TCustomAction::Execute() {
  if (ActionList() && ActionList()->State() != asNormal)
    return false;
  // Must come before the test of FEnabled, which an OnUpdate handler may change.
  Update();
  if (!FEnabled)
    return false;
  // A checked member of a group stays checked when executed again: with FGroupIndex 2 and FChecked
  // true nothing changes, with FGroupIndex 0 it becomes false.
  if (FAutoCheck && (!FChecked || FGroupIndex == 0))
    SetChecked(!FChecked);
  return TContainedAction::Execute();
}

bool TCustomAction::DoHint(AnsiString& hint) {
  bool canShow = true;
  if (OnHint)
    OnHint(hint, canShow);
  return canShow;
}

// ---------------------------------------------------------------------------
// TCustomActionList

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {
  LiveActionLists().push_back(this);
  InstallMenuHooks();
}

TCustomActionList::~TCustomActionList() {
  auto& lists = LiveActionLists();
  lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
  // Needs a copy because SetActionList erases from FActions. The actions are detached here, not
  // deleted.
  for (TContainedAction* action : std::vector<TContainedAction*>(FActions))
    action->SetActionList(nullptr);
}

void TCustomActionList::SetImages(TCustomImageList* value) {
  if (FImages == value)
    return;
  if (FImages)
    FImages->RemoveFreeNotification(this);
  FImages = value;
  if (FImages)
    FImages->FreeNotification(this);
  if (OnChange)
    OnChange(this);
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FImages)
    FImages = nullptr;
}

bool TCustomActionList::IsShortCut(TMessage& message) {
  if (FState != asNormal)
    return false;
  const TShortCut shortCut =
      ::ShortCut(Word(message.WParam & 0xFF), KeyDataToShiftState(message.LParam));
  if (shortCut == scNone)
    return false;
  // The first action with this shortcut decides: if it is disabled or unhandled, its false ends
  // the search and later duplicates are not tried.
  for (TContainedAction* action : std::vector<TContainedAction*>(FActions)) {
    auto* custom = dynamic_cast<TCustomAction*>(action);
    if (custom && custom->ShortCut() == shortCut)
      return custom->Execute();
  }
  return false;
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  if (OnExecute)
    OnExecute(action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
  bool handled = false;
  if (OnUpdate)
    OnUpdate(action, handled);
  return handled;
}

void TCustomActionList::UpdateActions() {
  if (FState != asNormal)
    return;
  for (TContainedAction* action : std::vector<TContainedAction*>(FActions))
    action->Update();
}

// ---------------------------------------------------------------------------
// TControlActionLink

TControlActionLink::TControlActionLink(TControl* client) : TBasicActionLink(client) {}

void TControlActionLink::Change() {
  // The constructor takes only a TControl as client, which is what the cast relies on. Without an
  // action there is nothing to copy, but OnChange still runs.
  if (FAction)
    static_cast<TControl*>(FClient)->ActionChange(FAction, false);
  TBasicActionLink::Change();
}

// ---------------------------------------------------------------------------

namespace {

// The shown frames come before the owner's own lists, whatever the order
// they were made in: a frame's key (its Esc, say) is meant for the part of
// the window the user works in, the owner's for the window as a whole.
bool ListsOfOwnerRunShortCut(TComponent* owner, TMessage& message) {
  // Recurses before looking at this owner's lists, so the innermost shown frame gets the key
  // first. A hidden frame shuts off the frames inside it too.
  for (Integer i = 0; i < owner->ComponentCount(); ++i)
    if (auto* frame = dynamic_cast<TCustomFrame*>(owner->Components(i));
        frame && frame->Showing() && ListsOfOwnerRunShortCut(frame, message))
      return true;
  for (Integer i = 0; i < owner->ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TCustomActionList*>(owner->Components(i));
        list && list->IsShortCut(message))
      return true;
  return false;
}

}  // namespace

bool DispatchActionShortCut(TCustomForm* form, TMessage& message) {
  return form && ListsOfOwnerRunShortCut(form, message);
}

void UpdateAllActions() {
  // An update handler may destroy other lists, so each pointer from the copy is looked up in the
  // live registry before it is used.
  for (TCustomActionList* list : std::vector<TCustomActionList*>(LiveActionLists())) {
    auto& lists = LiveActionLists();
    if (std::find(lists.begin(), lists.end(), list) != lists.end())
      list->UpdateActions();
  }
}
