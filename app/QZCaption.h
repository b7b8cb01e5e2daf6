// The label and the tiny switch that every captioned editor of the cards
// carries in front of itself: the caption shows the bound field's display
// label and greys out with its editor; the switch turns the editor off and
// on in place.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

class TDataSource;

// A 12 x 12 painted switch: two chevrons pointing up while checked, down
// while not.
class TQZCheck : public TCustomControl {
  RUNTIME_CLASS(TQZCheck, TCustomControl)
 public:
  explicit TQZCheck(TComponent* owner);

  bool Checked() const { return FChecked; }
  // Fires OnChecked when the state changes; always repaints.
  void SetChecked(bool value);
  bool MouseOver() const { return FMouseOver; }
  bool Pressed() const { return FPressed; }

  TNotifyEvent OnChecked;

  void Loaded() override;
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Dispatch(TMessage& message) override;
  // The pen (and brush) colour for the current state.
  TColor StateColor() const;

 private:
  bool FChecked = true;
  bool FMouseOver = false;
  bool FPressed = false;
};

// The switch a caption owns: a small right-pointing triangle.
class TQZCheckCtrls : public TQZCheck {
  RUNTIME_CLASS(TQZCheckCtrls, TQZCheck)
 public:
  explicit TQZCheckCtrls(TComponent* owner);

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;
};

// The caption of an editor, created by the editor (its owner) and placed by
// it; the switch sits immediately left of it.
class TQZCaption : public TCustomLabel {
  RUNTIME_CLASS(TQZCaption, TCustomLabel)
 public:
  explicit TQZCaption(TComponent* owner);

  TWinControl* Editor() const { return FEditor; }
  TQZCheckCtrls* CheckBox() const { return FCheckBox; }

  bool CaptionField() const { return FCaptionField; }
  void SetCaptionField(bool value) { FCaptionField = value; }
  Integer CaptionWidth() const { return FCaptionWidth; }
  // Lays out caption and switch again from the editor's bounds.
  void SetCaptionWidth(Integer value);
  // A pinned caption keeps its place when its editor moves.
  bool Pinned() const { return FPinned; }
  void SetPinned(bool value) { FPinned = value; }
  TAnchorKind Anchor() const { return FAnchor; }
  void SetAnchor(TAnchorKind value) { FAnchor = value; }
  // The placement of the text (see Paint), not the label's own alignment.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool Checked() const { return FCheckBox->Checked(); }
  void SetChecked(bool value) { FCheckBox->SetChecked(value); }
  bool CheckedVisible() const { return FCheckedVisible; }
  void SetCheckedVisible(bool value);
  // Set while the caption itself changes its editor's enabled state.
  bool Updating() const { return FUpdating; }

  void ShowCaption(bool visible);
  // Caption and hint from the field's display label and constraint
  // message; a missing dataset or field changes nothing.
  void BindToField(TDataSource* dataSource, const AnsiString& fieldName);
  // The switch's reaction: the caption and its editor follow the switch.
  void SwitchChanged();

  TNotifyEvent OnChecked;

  void Loaded() override;
  void SetParent(TWinControl* value) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;

 protected:
  void Paint() override;

 private:
  void SwitchClick();

  TWinControl* FEditor;
  TQZCheckCtrls* FCheckBox;
  Integer FCaptionWidth = 150;
  bool FCaptionField = true;
  bool FCheckedVisible = true;
  TAnchorKind FAnchor = akLeft;
  TAlignment FAlignment = taLeftJustify;
  bool FUpdating = false;
  bool FPinned = false;
};
