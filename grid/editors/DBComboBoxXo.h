// The data-aware combo edit: an edit with a list of items that drops down
// under it, steps through the items by keys, wheel or an up-down button and
// completes what the user types from the items. With KeyItems empty it edits
// free text and the items are suggestions (text mode); with KeyItems set the
// edit shows Items[i] while its value is KeyItems[i] and only items can be
// picked (key mode).
#pragma once

#include <functional>
#include <memory>

#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DropDownListsXo.h"

// The settings of a combo's drop-down list.
class TDropDownBoxXo : public TPersistent {
  RUNTIME_CLASS(TDropDownBoxXo, TPersistent)
 public:
  TDropDownBoxXo() = default;

  void Assign(TPersistent* source) override;
  // The list's side under the editor; left and right swap under
  // right-to-left reading.
  TDropDownAlign Align() const { return FAlign; }
  void SetAlign(TDropDownAlign value) { FAlign = value; }
  // Typing a printable character opens the list.
  bool AutoDrop() const { return FAutoDrop; }
  void SetAutoDrop(bool value) { FAutoDrop = value; }
  Integer Rows() const { return FRows; }
  void SetRows(Integer value) { FRows = value; }
  bool Sizable() const { return FSizable; }
  void SetSizable(bool value) { FSizable = value; }
  // 0 or less: the editor's width; -1: the widest item.
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value) { FWidth = value; }

 private:
  TDropDownAlign FAlign = daLeft;
  bool FAutoDrop = false;
  Integer FRows = 7;
  bool FSizable = false;
  Integer FWidth = 0;
};

enum class TComboStepXo { csUp, csDown };
using enum TComboStepXo;

using TCloseUpEventXo = std::function<void(TObject* sender, bool accept)>;
using TCloseUpCheckEventXo = std::function<void(TObject* sender, bool& accept)>;
using TNotInListEventXo =
    std::function<void(TObject* sender, const AnsiString& newText, bool& recheckInList)>;
RUNTIME_METHOD_TYPE(TCloseUpEventXo)
RUNTIME_METHOD_TYPE(TNotInListEventXo)

class TCustomDBComboBoxXo : public TCustomDBEditXo {
  RUNTIME_CLASS(TCustomDBComboBoxXo, TCustomDBEditXo)
 public:
  explicit TCustomDBComboBoxXo(TComponent* owner);
  ~TCustomDBComboBoxXo() override;

  // Display texts; looked up ignoring case.
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* value) { FItems->Assign(value); }
  // Key texts parallel to Items; looked up respecting case.
  TStrings* KeyItems() const { return FKeyItems.get(); }
  void SetKeyItems(TStrings* value) { FKeyItems->Assign(value); }
  bool KeyMode() const { return FKeyMode; }
  // Items.Count in text mode, the shorter list's count in key mode.
  Integer ItemCount() const;
  Integer ItemIndex() const { return FItemIndex; }
  // Selects an item: its text and, in key mode, its key as the value.
  virtual void SetItemIndex(Integer index);
  // SetItemIndex as a user's pick: the data set goes into edit state and
  // the field is written.
  void ApplyItemIndex(Integer index);
  const Variant& KeyValue() const { return FKeyValue; }
  Integer ImageIndex() const { return FImageIndex; }

  TDropDownBoxXo* DropDownBox() const { return FDropDownBox.get(); }
  void SetDropDownBox(TDropDownBoxXo* value) { FDropDownBox->Assign(value); }
  // Created on first use.
  TPopupListboxXo* PopupList();
  bool ListShown() const { return FListShown; }

  // Selects the first item whose text (its beginning when partial) is text,
  // ignoring case; answers whether the selection changed.
  virtual bool LocateText(const AnsiString& text, bool partial);
  // Completes the text before the caret followed by keys from the items; a
  // lone Backspace widens the selected tail instead.
  virtual bool IncrementalSearchKey(const AnsiString& keys);
  // Asks the items-needed hook to fill an empty Items.
  virtual void UpdateItems();
  void SelectNextItem(TComboStepXo step);

  void Clear() override;
  void DropDown() override;
  void CloseUp(bool accept) override;

  TCloseUpEventXo OnCloseUp;
  TNotifyEvent OnDropDown;
  TListGetImageIndexEventXo OnGetItemImageIndex;
  TNotInListEventXo OnNotInList;
  // Not published: an owner's last word on a close-up's acceptance, and the
  // filling of Items on demand.
  TCloseUpCheckEventXo OnCloseUpCheck;
  TNotifyEvent OnItemsNeeded;

 protected:
  virtual TDropDownBoxXo* CreateDropDownBox();
  // A descendant may drop down a list of its own class.
  virtual TPopupListboxXo* CreatePopupList();

  TAlignment DefaultAlignment() const override;
  Integer GetDefaultImageIndex() const override { return FImageIndex; }
  AnsiString GetDisplayText() override;
  Variant GetVariantValue() override;
  bool IsValidChar(char key) const override;
  void EditButtonPressed(bool down) override;
  void EditButtonMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y) override;
  void DataChanged() override;
  void InternalSetText(const AnsiString& text) override;
  void InternalSetValue(const Variant& value) override;
  void WriteValueToField() override;
  void ResetMaxLength() override;
  void UpdateEditReadOnly() override;
  void UpdateImageIndex() override;
  void UpdateData() override;
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  void Dispatch(TMessage& message) override;
  void Loaded() override;

 private:
  void ListsChanged();
  void ItemsChanged(TObject* sender);
  void KeyItemsChanged(TObject* sender);
  void SyncItemIndexFromText();
  // Shows the item at index (none when out of range) for the key value.
  void ShowKeyItem(const Variant& value, Integer index);
  void SelectListItem(Integer index);
  void SelectTailFrom(Integer start);
  void CompleteTypedText(char key);
  bool PasteKey();
  bool CanStep();
  bool WheelStep(TComboStepXo step, TShiftState shift);
  bool RouteKeyToList(Word key, TShiftState shift);
  bool ClickOpensList(const TMessage& message);
  void SizeList();
  void ListMouseUp(TMouseButton button, Integer x, Integer y);

  std::unique_ptr<TStringList> FItems;
  std::unique_ptr<TStringList> FKeyItems;
  bool FKeyMode = false;
  Integer FItemIndex = -1;
  Variant FKeyValue;
  Integer FImageIndex = -1;
  std::unique_ptr<TDropDownBoxXo> FDropDownBox;
  TPopupListboxXo* FPopupList = nullptr;
  bool FListShown = false;
  TCursor FTextCursor = crDefault;
  // The text read with the form, before the lists that give it its key.
  AnsiString FLoadedText;
  // The character the inner edit took in the keystroke being handled.
  char FTakenChar = 0;
};

class TDBComboBoxXo : public TCustomDBComboBoxXo {
  RUNTIME_CLASS(TDBComboBoxXo, TCustomDBComboBoxXo)
 public:
  using TCustomDBComboBoxXo::TCustomDBComboBoxXo;
};
