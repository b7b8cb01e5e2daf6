// The data-aware number editor: its value is Null or a double. It reads "."
// and "," alike as the decimal separator (the process-wide one is read at
// every use), ignores thousand separators, refuses characters that would
// make the text an invalid number, groups thousands while editing, shows a
// display format otherwise, keeps the value within a range, rounds to
// DecimalPlaces, steps by Increment and drops the calculator down.
#pragma once

#include "grid/editors/CalculatorXo.h"
#include "grid/editors/DBCtrlsXo.h"

// The text with "." and "," read as the decimal separator and the thousand
// separators dropped, trimmed.
AnsiString NormalizeNumberText(const AnsiString& text);
// Whether a normalised text is a number ("+" and "-" alone count as 0).
bool TryParseNumber(const AnsiString& text, Extended& value);
// The integer part of text grouped by three with the thousand separator.
AnsiString InsertThousandSeparators(const AnsiString& text, bool wanted);
// The format of the text while editing, derived from a display format.
AnsiString EditFormatOf(const AnsiString& displayFormat, bool currency);

class TCustomDBNumberEditXo : public TCustomDBEditXo {
  RUNTIME_CLASS(TCustomDBNumberEditXo, TCustomDBEditXo)
 public:
  explicit TCustomDBNumberEditXo(TComponent* owner);

  Cardinal DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(Cardinal value);
  // The assigned format, else the bound field's.
  AnsiString DisplayFormat() const;
  void SetDisplayFormat(const AnsiString& value);
  bool IsCurrency() const;
  void SetCurrency(bool value);
  Extended Increment() const { return FIncrement; }
  void SetIncrement(Extended value) { FIncrement = value; }
  Extended MinValue() const;
  void SetMinValue(Extended value);
  Extended MaxValue() const;
  void SetMaxValue(Extended value);
  const AnsiString& EditFormat() const { return FEditFormat; }
  const Variant& NumberValue() const { return FValue; }

  // What is stored with the form: the values the program assigned, a step
  // other than 1 and the value of an unbound editor.
  bool IsDisplayFormatStored() const { return FDisplayFormatAssigned; }
  bool IsCurrencyStored() const { return FCurrencyAssigned; }
  bool IsIncrementStored() const { return FIncrement != 1.0; }
  bool IsMinValueStored() const { return FMinValueAssigned; }
  bool IsMaxValueStored() const { return FMaxValueAssigned; }
  bool IsValueStored() const { return IsDataIndependent() && !VarIsNull(FValue); }
  TPopupCalculatorXo* PopupCalculator();
  bool CalculatorShown() const { return FCalculatorShown; }

  // Clamps to the range and rounds to DecimalPlaces.
  Extended CheckValue(Extended value) const;
  void StepValue(bool up);
  virtual AnsiString GetDisplayValueText() const;

  void DropDown() override;
  void CloseUp(bool accept) override;

  TNotifyEvent OnDropDown;
  std::function<void(TObject* sender, bool accept)> OnCloseUp;

 protected:
  TAlignment DefaultAlignment() const override;
  Variant GetVariantValue() override { return FValue; }
  bool IsValidChar(char key) const override;
  void EditButtonPressed(bool down) override;
  void DataChanged() override;
  void InternalSetText(const AnsiString& text) override;
  void InternalSetValue(const Variant& value) override;
  void WriteValueToField() override;
  void Change() override;
  void KeyPress(char& key) override;
  void Dispatch(TMessage& message) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  virtual void FormatEditText(const AnsiString& text);

 private:
  void SetTextGuarded(const AnsiString& text);
  void UpdateValueFromText();
  void UpdateEditFormat();
  bool ThousandsWanted() const;
  bool WheelStep(bool up, TShiftState shift);
  void PasteText();

  Variant FValue;
  Cardinal FDecimalPlaces = 2;
  Extended FIncrement = 1.0;
  Extended FMinValue = 0;
  Extended FMaxValue = 0;
  bool FMinValueAssigned = false;
  bool FMaxValueAssigned = false;
  AnsiString FDisplayFormat;
  bool FDisplayFormatAssigned = false;
  bool FCurrency = false;
  bool FCurrencyAssigned = false;
  AnsiString FEditFormat;
  TPopupCalculatorXo* FCalculator = nullptr;
  bool FCalculatorShown = false;
  bool FGuard = false;
};

class TDBNumberEditXo : public TCustomDBNumberEditXo {
  RUNTIME_CLASS(TDBNumberEditXo, TCustomDBNumberEditXo)
 public:
  using TCustomDBNumberEditXo::TCustomDBNumberEditXo;
};
