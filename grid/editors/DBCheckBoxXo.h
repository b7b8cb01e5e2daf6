// The data-aware check box: three states, bound to a field through the
// field data link or holding an unbound Boolean. Which field texts mean
// checked and unchecked are ";"-separated lists; any other text shows the
// grayed state. The user's toggles are written when the record is updated.
#pragma once

#include <memory>

#include "grid/editors/DBCtrlsXo.h"
#include "platform/ui/Buttons.h"

// Whether text is one of the ";"-separated entries of list (trimmed, case
// ignored); an empty list, an empty entry or a list ending in ";" matches
// an empty text.
bool ValueListMatches(const AnsiString& list, const AnsiString& text);

RUNTIME_ENUM_TYPE(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)

class TCustomDBCheckBoxXo : public TButtonControl {
  RUNTIME_CLASS(TCustomDBCheckBoxXo, TButtonControl)
 public:
  explicit TCustomDBCheckBoxXo(TComponent* owner);
  ~TCustomDBCheckBoxXo() override;

  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* value);
  const AnsiString& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const AnsiString& value) { FDataLink->SetFieldName(value); }
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLinkXo* DataLink() const { return FDataLink.get(); }
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }

  TCheckBoxState State() const { return FState; }
  // Sets the state from code and writes it through at once.
  void SetState(TCheckBoxState value);
  void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
  const AnsiString& ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const AnsiString& value);
  const AnsiString& ValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const AnsiString& value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool value) { FAllowGrayed = value; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  // The box keeps its border while neither focused nor hot (classic look).
  bool AlwaysShowBorder() const { return FAlwaysShowBorder; }
  void SetAlwaysShowBorder(bool value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);

  // What is stored with the form: a field name, the state of an unbound
  // box when it is not unchecked, and value lists other than the standard
  // texts.
  bool IsDataFieldStored() const { return !DataField().empty(); }
  bool IsStateStored() const { return IsDataIndependent() && FState != cbUnchecked; }
  bool IsValueCheckedStored() const;
  bool IsValueUncheckedStored() const;

  // The state the data stands for.
  TCheckBoxState GetFieldState() const;
  virtual void Toggle();

  TButtonClickEventXo OnUpdateData;

 protected:
  bool GetChecked() const override { return FState == cbChecked; }
  void SetCheckedValue(bool value) override { SetChecked(value); }
  virtual bool IsDataIndependent() const { return FDataLink->DataIndependent(); }
  virtual void InternalSetState(TCheckBoxState value);
  virtual void WriteValueToField();
  virtual void UpdateData();
  virtual void DrawCheckBox(TCheckBoxState state, bool focused, bool down, bool hot);
  void Click() override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  void DefineProperties(TFiler* filer) override;

 private:
  void DataChange();
  bool IsBooleanWithDefaultLists() const;
  bool TakeFocusForPress();

  std::unique_ptr<TFieldDataLinkXo> FDataLink;
  TCheckBoxState FState = cbUnchecked;
  AnsiString FValueChecked;
  AnsiString FValueUnchecked;
  TAlignment FAlignment = taRightJustify;
  bool FAllowGrayed = false;
  bool FFlat = false;
  bool FAlwaysShowBorder = false;
  bool FModifiedSinceData = false;
  bool FSpacePressed = false;
  bool FInUpdate = false;
};

class TDBCheckBoxXo : public TCustomDBCheckBoxXo {
  RUNTIME_CLASS(TDBCheckBoxXo, TCustomDBCheckBoxXo)
 public:
  using TCustomDBCheckBoxXo::TCustomDBCheckBoxXo;
};
