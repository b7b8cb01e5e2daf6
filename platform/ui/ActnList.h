// Actions and action lists: one command with its caption, state, image,
// hint and shortcut, shared by the menu items and controls linked to it.
// A link copies the action's properties into its client whenever they
// change, and a click of the client executes the action. The shortcuts of
// the action lists a form holds (directly or on its frames) run from the
// form's key handling; actions with an OnUpdate are updated when the
// application goes idle.
#pragma once

#include <functional>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/ui/Messages.h"

class TBasicAction;
class TCustomActionList;
class TCustomImageList;
class TControl;
class TCustomForm;

// Connects a client (a control, a menu item) to an action.
class TBasicActionLink : public TObject {
  RUNTIME_CLASS(TBasicActionLink, TObject)
 public:
  explicit TBasicActionLink(TObject* client) : FClient(client) {}
  ~TBasicActionLink() override;
  TBasicAction* Action() const { return FAction; }
  void SetAction(TBasicAction* value);
  // Executes the action with target as its ActionComponent.
  virtual bool Execute(TComponent* target = nullptr);
  virtual bool Update();
  TNotifyEvent OnChange;

 protected:
  friend class TBasicAction;
  // The action's properties changed: the client takes them.
  virtual void Change();
  TObject* FClient;
  TBasicAction* FAction = nullptr;
};

class TBasicAction : public TComponent {
  RUNTIME_CLASS(TBasicAction, TComponent)
 public:
  explicit TBasicAction(TComponent* owner);
  ~TBasicAction() override;
  // Runs OnExecute; false when nobody handled it.
  virtual bool Execute();
  // Runs OnUpdate; false when nobody handled it.
  virtual bool Update();
  TComponent* ActionComponent() const { return FActionComponent; }
  void SetActionComponent(TComponent* value) { FActionComponent = value; }
  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

 protected:
  // Tells every linked client.
  virtual void Change();
  std::vector<TBasicActionLink*> FClients;

 private:
  TComponent* FActionComponent = nullptr;
};

// An action that lives in an action list.
class TContainedAction : public TBasicAction {
  RUNTIME_CLASS(TContainedAction, TBasicAction)
 public:
  using TBasicAction::TBasicAction;
  ~TContainedAction() override;
  TCustomActionList* ActionList() const { return FActionList; }
  void SetActionList(TCustomActionList* value);
  // The position in the action list (-1 when none).
  Integer Index() const;
  void SetIndex(Integer value);
  const AnsiString& Category() const { return FCategory; }
  void SetCategory(const AnsiString& value) { FCategory = value; }
  // The list's OnExecute first; when it does not handle the action, its own.
  bool Execute() override;
  bool Update() override;

 private:
  TCustomActionList* FActionList = nullptr;
  AnsiString FCategory;
};

using THintEvent = std::function<void(AnsiString& hint, bool& canShow)>;

class TCustomAction : public TContainedAction {
  RUNTIME_CLASS(TCustomAction, TContainedAction)
 public:
  using TContainedAction::TContainedAction;

  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value);
  bool Checked() const { return FChecked; }
  // Checking an action of a group (GroupIndex > 0) unchecks the others of
  // the group in the same list.
  void SetChecked(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  Integer GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Integer value);
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool value);
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer value);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);

  // Updates the action, then executes it when it is enabled (toggling
  // Checked first when AutoCheck); false when disabled or unhandled.
  bool Execute() override;
  // OnHint may change the hint or forbid it.
  virtual bool DoHint(AnsiString& hint);

  THintEvent OnHint;

 private:
  AnsiString FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  Integer FGroupIndex = 0;
  bool FAutoCheck = false;
  Integer FHelpContext = 0;
  AnsiString FHint;
  Integer FImageIndex = -1;
  TShortCut FShortCut = 0;
  bool FVisible = true;
};

class TAction : public TCustomAction {
  RUNTIME_CLASS(TAction, TCustomAction)
 public:
  using TCustomAction::TCustomAction;
};

using TActionEvent = std::function<void(TBasicAction* action, bool& handled)>;

enum class TActionListState { asNormal, asSuspended, asSuspendedEnabled };
using enum TActionListState;

class TCustomActionList : public TComponent {
  RUNTIME_CLASS(TCustomActionList, TComponent)
 public:
  explicit TCustomActionList(TComponent* owner);
  ~TCustomActionList() override;

  Integer ActionCount() const { return static_cast<Integer>(FActions.size()); }
  TContainedAction* Actions(Integer index) const { return FActions.at(index); }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TActionListState State() const { return FState; }
  void SetState(TActionListState value) { FState = value; }

  // Executes the enabled action whose shortcut the key message is; true
  // when one ran.
  bool IsShortCut(TMessage& message);
  // The list's OnExecute / OnUpdate for one of its actions; true when handled.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);
  // Updates every action that has an OnUpdate (the application does this
  // when it goes idle).
  void UpdateActions();

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TContainedAction;
  std::vector<TContainedAction*> FActions;
  TCustomImageList* FImages = nullptr;
  TActionListState FState = asNormal;
};

class TActionList : public TCustomActionList {
  RUNTIME_CLASS(TActionList, TCustomActionList)
 public:
  using TCustomActionList::TCustomActionList;
};

// The link of a control: Caption, Enabled, Hint and Visible (and whatever
// the control's ActionChange takes besides) follow the action.
class TControlActionLink : public TBasicActionLink {
  RUNTIME_CLASS(TControlActionLink, TBasicActionLink)
 public:
  explicit TControlActionLink(TControl* client);

 protected:
  void Change() override;
};

// Runs the shortcut of a key message through the action lists owned by the
// frames shown on the form (a frame's own frames first), then through the
// form's own; true when an action ran.
bool DispatchActionShortCut(TCustomForm* form, TMessage& message);
// Updates the actions of every action list (done when the application goes
// idle).
void UpdateAllActions();
