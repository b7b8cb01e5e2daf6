// Menus: menu items with sub-menus, the main menu whose bar the form draws
// at the top of its window, and pop-up menus; shortcut texts.
//
// The keyboard works the menus as users know it: Alt pressed and released
// alone highlights the first item of the active form's menu bar; Left and
// Right walk the bar, Down (or Enter) opens the highlighted item's sub-menu
// with its first item highlighted, Up and Down walk a sub-menu (separators
// and hidden items are skipped, disabled items can be highlighted but not
// chosen), Right opens a nested sub-menu or moves on to the next item of the
// bar, Enter chooses, Esc closes one level, and a letter chooses the item
// whose caption has it as accelerator. Alt with a letter opens the bar item
// of that accelerator. A chosen item's OnClick runs once the menu is closed,
// through the message queue. A pop-up menu shows at a point and Popup
// returns when it closes (its chosen item's OnClick follows in the queue).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ActnList.h"
#include "platform/ui/Controls.h"

class TMenu;
class TCustomImageList;
class TChangeLink;
class TMenuActionLink;

enum class TMenuBreak { mbNone, mbBreak, mbBarBreak };
using enum TMenuBreak;
enum class TMenuAutoFlag { maAutomatic, maManual, maParent };
using enum TMenuAutoFlag;
enum class TPopupAlignment { paLeft, paRight, paCenter };
using enum TPopupAlignment;
enum class TFindItemKind { fkCommand, fkHandle, fkShortCut };
using enum TFindItemKind;

// The caption of a separator item.
inline const AnsiString cLineCaption = "-";

class TMenuItem : public TComponent {
  RUNTIME_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* owner);
  // Deletes the sub-items with it.
  ~TMenuItem() override;

  // --- the tree ---------------------------------------------------------------
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  TMenuItem* Items(Integer index) const;
  TMenuItem* Parent() const { return FParent; }
  // The menu the item belongs to (through its parents), or nullptr.
  TMenu* GetParentMenu() const;
  // Appends an item (taken from its old parent).
  void Add(TMenuItem* item);
  void Insert(Integer index, TMenuItem* item);
  // Takes the item out without deleting it.
  void Remove(TMenuItem* item);
  // Deletes the sub-item at index.
  void Delete(Integer index);
  // Deletes every sub-item.
  void Clear();
  Integer IndexOf(const TMenuItem* item) const;
  // The sub-item whose caption, without its accelerator mark, is caption
  // (compared without regard to case); nullptr when none.
  TMenuItem* Find(const AnsiString& caption) const;
  Integer MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  void SetMenuIndex(Integer value);

  // --- properties ---------------------------------------------------------------
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value);
  bool IsLine() const { return FCaption == cLineCaption; }
  bool Checked() const { return FChecked; }
  // Checking a radio item unchecks the other radio items of its group
  // among its siblings.
  void SetChecked(bool value);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool value);
  Byte GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(Byte value);
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool value) { FAutoCheck = value; }
  // The default item shows in bold.
  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut value);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value) { FHint = value; }
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer value) { FHelpContext = value; }
  // The image of the menu's image list shown before the caption (-1: none).
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  // A picture of its own, used when ImageIndex shows nothing.
  TBitmap* Bitmap();
  bool HasBitmap() const;
  void SetBitmap(TBitmap* value);
  TMenuBreak Break() const { return FBreak; }
  void SetBreak(TMenuBreak value);
  TMenuAutoFlag AutoHotkeys() const { return FAutoHotkeys; }
  void SetAutoHotkeys(TMenuAutoFlag value) { FAutoHotkeys = value; }
  // The item's number in WM_COMMAND-style dispatch (unique per program).
  Word Command() const { return FCommand; }

  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);

  // OnClick, or the linked action when OnClick is empty; a checkable item
  // (AutoCheck) toggles first.
  virtual void Click();
  // Updates the linked action.
  void InitiateAction();

  TNotifyEvent OnClick;

 protected:
  friend class TMenuActionLink;
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TMenu;
  void MenuChanged();
  void UncheckGroupSiblings();

  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  // set on a menu's root item
  std::vector<TMenuItem*> FItems;
  AnsiString FCaption;
  bool FChecked = false;
  bool FRadioItem = false;
  Byte FGroupIndex = 0;
  bool FAutoCheck = false;
  bool FDefault = false;
  bool FEnabled = true;
  bool FVisible = true;
  TShortCut FShortCut = 0;
  AnsiString FHint;
  Integer FHelpContext = 0;
  Integer FImageIndex = -1;
  std::unique_ptr<TBitmap> FBitmap;
  TMenuBreak FBreak = mbNone;
  TMenuAutoFlag FAutoHotkeys = maParent;
  Word FCommand = 0;
  std::unique_ptr<TMenuActionLink> FActionLink;
};

// The link of a menu item: Caption, Checked, Enabled, Hint, ImageIndex,
// ShortCut, Visible, GroupIndex and AutoCheck follow the action.
class TMenuActionLink : public TBasicActionLink {
  RUNTIME_CLASS(TMenuActionLink, TBasicActionLink)
 public:
  explicit TMenuActionLink(TMenuItem* client) : TBasicActionLink(client) {}

 protected:
  void Change() override;
};

class TMenu : public TComponent {
  RUNTIME_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;

  // The invisible root whose sub-items are the menu's items.
  TMenuItem* Items() const { return FItems; }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TMenuAutoFlag AutoHotkeys() const { return FAutoHotkeys; }
  void SetAutoHotkeys(TMenuAutoFlag value) { FAutoHotkeys = value; }
  bool OwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool value) { FOwnerDraw = value; }

  // Clicks the enabled, visible item whose shortcut the key message is;
  // true when one ran.
  bool IsShortCut(TMessage& message);
  TMenuItem* FindItem(Integer value, TFindItemKind kind) const;
  // Clicks the item with that command number; false when there is none.
  bool DispatchCommand(Word command);

 protected:
  friend class TMenuItem;
  // An item changed: the menu shows it anew.
  virtual void MenuChanged(TMenuItem* item);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TMenuItem* FItems;
  TCustomImageList* FImages = nullptr;
  std::unique_ptr<TChangeLink> FImageChangeLink;
  TMenuAutoFlag FAutoHotkeys = maAutomatic;
  bool FOwnerDraw = false;
};

class TMainMenu : public TMenu {
  RUNTIME_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* owner);
  ~TMainMenu() override;
  bool AutoMerge() const { return FAutoMerge; }
  void SetAutoMerge(bool value) { FAutoMerge = value; }

 protected:
  void MenuChanged(TMenuItem* item) override;

 private:
  bool FAutoMerge = false;
};

class TPopupMenu : public TMenu {
  RUNTIME_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  // Shows the menu with its top left (by Alignment) at the screen point and
  // returns when it closes. OnPopup runs first.
  virtual void Popup(Integer x, Integer y);
  // The control whose right click popped the menu up.
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* value);
  TPoint PopupPoint() const { return FPopupPoint; }
  // Pops up on a right click of the controls that have it as PopupMenu.
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool value) { FAutoPopup = value; }
  TPopupAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment value) { FAlignment = value; }

  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TComponent* FPopupComponent = nullptr;
  TPoint FPopupPoint;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
};

// Shortcut texts as the menus show them: "Ctrl+P", "Shift+Ctrl+F1",
// "Alt+Z", "Ins", "Del", "Esc", "Enter"...; TextToShortCut reads them back
// (without regard to case) and answers 0 for an unknown text.
AnsiString ShortCutToText(TShortCut shortCut);
TShortCut TextToShortCut(const AnsiString& text);
// The accelerator character of a caption (after a single "&"; 0 when none)
// and the caption without its accelerator marks.
char GetHotkey(const AnsiString& caption);
AnsiString StripHotkey(const AnsiString& caption);

// Whether a menu is being worked with the keyboard or the mouse now, and
// the item highlighted in it (the deepest one: an item of an open sub-menu,
// else the item of the bar); nullptr when none.
bool MenuTracking();
TMenuItem* TrackedMenuItem();
// Closes the menu being worked, choosing nothing.
void CancelMenuTracking();
// The open sub-menu windows, outermost first (for tests and pictures).
Integer OpenMenuWindowCount();
TWinControl* OpenMenuWindow(Integer index);
// Connects the menus and action lists to the form's key handling, the
// menu bar painting and the pop-up menus of controls (done when the first
// menu or action list is created).
void InstallMenuHooks();
