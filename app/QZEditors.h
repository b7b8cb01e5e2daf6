// The captioned editors the cards place: thin descendants of the data-aware
// editors that carry a caption with a switch laid out from their own
// bounds, move between fields on Enter and the vertical arrows like Tab,
// keep the mouse wheel from changing dates and numbers by accident, and,
// for numbers, check typed characters against the field's room.
#pragma once

#include "app/QZCaption.h"
#include "grid/editors/DBCheckBoxXo.h"
#include "grid/editors/DBComboBoxXo.h"
#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DBDateTimeEditXo.h"
#include "grid/editors/DBLookupXo.h"
#include "grid/editors/DBNumberEditXo.h"
#include "platform/ui/Messages.h"

#include <utility>
#include <vector>

// Up asks the control's form for the previous control, Down and Enter for
// the next; the key is cleared either way.
void EnterArrowKeys(TWinControl* control, Word& key, TShiftState shift);

// Enter (a carriage return) after the editor handled it: no character, so
// the card never sees Enter as a default-button key.
inline void SwallowEnter(char& key) {
  if (key == '\r')
    key = 0;
}

// The caption of an editor, created with it and laid out from its bounds;
// the caption's switch decides whether an enabled editor takes input.
template <class TBase>
class TQZCaptioned : public TBase {
 public:
  explicit TQZCaptioned(TComponent* owner) : TBase(owner) {
    FCaption = new TQZCaption(this);
    FCaption->SetName("QZCaption");
    FCaption->FreeNotification(this);
    FCaption->Font()->Assign(this->Font());
  }

  // The caption object (the editor's own text caption is not used).
  TQZCaption* Caption() const { return FCaption; }
  // The caption's switch handler, published by the editor.
  const TNotifyEvent& OnChecked() const { return FCaption->OnChecked; }
  void SetOnChecked(const TNotifyEvent& value) { FCaption->OnChecked = value; }

  void SetParent(TWinControl* value) override {
    TBase::SetParent(value);
    if (FCaption)
      FCaption->SetParent(value);
  }

  void SetBounds(Integer left, Integer top, Integer width, Integer height) override {
    TBase::SetBounds(left, top, width, height);
    if (!FCaption || FCaption->Pinned())
      return;
    if (FCaption->Anchor() == akLeft) {
      FCaption->SetBounds(left - FCaption->CaptionWidth(), top, FCaption->CaptionWidth() - 6,
                          height);
    } else if (FCaption->Anchor() == akTop) {
      const Integer fontHeight = FCaption->Font()->Height();
      FCaption->SetBounds(left, top + fontHeight - 6, width, -fontHeight);
    }
  }

  // Enabling lets the switch decide the editor; disabling disables the
  // editor, its caption and its switch.
  void SetEnabled(bool value) override {
    TBase::SetEnabled(value);
    if (!FCaption || FCaption->Updating() || this->ComponentState().Contains(csDesigning))
      return;
    const bool enabled = this->Enabled();
    FCaption->CheckBox()->SetEnabled(enabled);
    FCaption->SetEnabled(enabled);
    FCaption->CheckBox()->Invalidate();
    FCaption->Invalidate();
    if (enabled)
      FCaption->SwitchChanged();
  }

  void SetDataSource(TDataSource* value) override {
    TBase::SetDataSource(value);
    if (FCaption)
      FCaption->BindToField(value, this->DataField());
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TBase::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FCaption)
      FCaption = nullptr;
  }

  void Dispatch(TMessage& message) override {
    TBase::Dispatch(message);
    if (message.Msg == CM_VISIBLECHANGED && FCaption)
      FCaption->ShowCaption(this->Visible());
  }

 private:
  TQZCaption* FCaption = nullptr;
};

using TQZEditXoBase = TQZCaptioned<TDBEditXo>;
using TQZDateTimeEditXoBase = TQZCaptioned<TDBDateTimeEditXo>;
using TQZNumberEditXoBase = TQZCaptioned<TDBNumberEditXo>;
using TQZComboBoxXoBase = TQZCaptioned<TDBComboBoxXo>;
using TQZLookupComboBoxXoBase = TQZCaptioned<TDBLookupComboboxXo>;

class TQZEditXo : public TQZEditXoBase {
  RUNTIME_CLASS(TQZEditXo, TQZEditXoBase)
 public:
  explicit TQZEditXo(TComponent* owner);

  // The value behind an unbound editor filled through its pick button.
  Variant PickedValue = Null();

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
};

class TQZDateTimeEditXo : public TQZDateTimeEditXoBase {
  RUNTIME_CLASS(TQZDateTimeEditXo, TQZDateTimeEditXoBase)
 public:
  explicit TQZDateTimeEditXo(TComponent* owner);

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  bool DoMouseWheelDown(TShiftState, TPoint) override { return true; }
  bool DoMouseWheelUp(TShiftState, TPoint) override { return true; }
};

class TQZNumberEditXo : public TQZNumberEditXoBase {
  RUNTIME_CLASS(TQZNumberEditXo, TQZNumberEditXoBase)
 public:
  explicit TQZNumberEditXo(TComponent* owner);

  // Quantity mode: six decimals, no room check, nothing cut on exit.
  bool Kolvo = false;

  // The room for integer digits: MaxLength less the decimals and their
  // separator.
  Integer IntegerRoom() const;
  // Whether the text with key typed at the caret is accepted.
  bool IsValidChar(char key) const override;

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Dispatch(TMessage& message) override;
  bool DoMouseWheelDown(TShiftState, TPoint) override { return true; }
  bool DoMouseWheelUp(TShiftState, TPoint) override { return true; }

 private:
  void CutIntegerPart();
  void NumberExit(TObject* sender);
};

// A combo box whose value is a key of KeyItems shown as the item of Items
// at the same index.
class TQZComboBoxXo : public TQZComboBoxXoBase {
  RUNTIME_CLASS(TQZComboBoxXo, TQZComboBoxXoBase)
 public:
  explicit TQZComboBoxXo(TComponent* owner);

  // Fills the key and text lists from pairs of key and text.
  void SetKeysAndItems(const std::vector<std::pair<AnsiString, AnsiString>>& pairs);

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  bool DoMouseWheelDown(TShiftState, TPoint) override { return true; }
  bool DoMouseWheelUp(TShiftState, TPoint) override { return true; }
};

// A lookup combo box that gives a new row its field's key, or for a
// required field the list's current entry.
class TQZLookupComboBoxXo : public TQZLookupComboBoxXoBase {
  RUNTIME_CLASS(TQZLookupComboBoxXo, TQZLookupComboBoxXoBase)
 public:
  explicit TQZLookupComboBoxXo(TComponent* owner);

  // On a row being inserted, the field's value becomes the key before the
  // editor binds.
  void SetDataSource(TDataSource* value) override;
  // A card built in code calls this once the editor is bound: a required
  // field left empty on a new row takes the list's current key.
  void Loaded() override;

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
};

class TQZCheckBoxXo : public TDBCheckBoxXo {
  RUNTIME_CLASS(TQZCheckBoxXo, TDBCheckBoxXo)
 public:
  using TDBCheckBoxXo::TDBCheckBoxXo;

 protected:
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void Dispatch(TMessage& message) override;
};
