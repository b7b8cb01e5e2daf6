// A four-function calculator keypad with a one-line display, and its
// drop-down variant that editors open under themselves: it never takes the
// focus, is fed keystrokes by its owner and hands its value back through
// ICalculatorValueXo, closing itself through the owner's IDropDownOwnerXo.
#pragma once

#include <array>

#include "grid/editors/DropDownOwnerXo.h"
#include "grid/editors/EditButtonsXo.h"
#include "platform/runtime/Variants.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

// The calculator's state: showing a result, entering a number, error.
enum class TCalculatorStatusXo { csValid, csEntering, csError };
using enum TCalculatorStatusXo;

// The value of a drop-down calculator, as its owner reads and sets it.
class ICalculatorValueXo {
 public:
  virtual ~ICalculatorValueXo() = default;
  // No operation is pending: the equals button reads "Ok".
  virtual bool IsOkShown() = 0;
  virtual bool GetFlat() = 0;
  // The shown value as a double; an error Variant (code -1) in the error
  // state.
  virtual Variant GetValue() = 0;
  virtual void SetFlat(bool value) = 0;
  // Clears the calculator and shows value.
  virtual void SetValue(const Variant& value) = 0;
};

class TCalculatorXo : public TCustomControl {
  RUNTIME_CLASS(TCalculatorXo, TCustomControl)
 public:
  // The button tags and the key each one sends.
  static constexpr Integer kButtonCount = 24;
  static const std::array<char, kButtonCount> kTagKeys;

  explicit TCalculatorXo(TComponent* owner);

  // The keypad's state machine: digits, the decimal point, Backspace, the
  // operators (Enter, "%", "*", "+", "-", "/", "="), Esc and "C" (clear),
  // "I" (negate), "R" (1/x), "S" (square root), Ctrl+C and Ctrl+V.
  virtual void CalcKey(char key);
  void SpeedButtonClick(TObject* sender);

  TCalculatorStatusXo Status() const { return FStatus; }
  char Operator() const { return FOperator; }
  Extended Operand() const { return FOperand; }
  // The display's text and value (0 in the error state).
  AnsiString DisplayText() const { return FTextBox->Caption(); }
  Extended DisplayValue() const;
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  // Older streams carry it; it changes nothing.
  bool OldCreateOrder() const { return false; }
  void SetOldCreateOrder(bool) {}
  // The resolution the keypad's stored sizes are meant for: the screen's
  // unless another was stored.
  Integer PixelsPerInch() const;
  void SetPixelsPerInch(Integer value);
  TPanel* Panel1() const { return FPanel1; }
  TLabel* TextBox() const { return FTextBox; }
  TSpeedButtonXo* spEqual() const { return FEqual; }
  // The button of a tag (1 to 23).
  TSpeedButtonXo* Button(Integer tag) const;

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyPress(char& key) override;
  void KeyDown(Word& key, TShiftState shift) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  // The extra size the window's frame adds to the client area.
  virtual Integer GetBorderExtent() const;
  void Clear();
  void ShowValue(Extended value);
  void ShowError();
  // Fits the control around its keypad.
  void FitToKeypad();

 private:
  void BuildKeypad();
  void ScaleToFont();
  void BeginEntry();
  void TypeDigit(char digit);
  void TypeDecimalPoint();
  void TypeBackspace();
  void ApplyOperator(char key);
  void PasteValue();
  void UpdateEqualCaption();

  TPanel* FPanel1 = nullptr;
  TLabel* FTextBox = nullptr;
  TSpeedButtonXo* FEqual = nullptr;
  std::array<TSpeedButtonXo*, kButtonCount> FButtons{};
  TCalculatorStatusXo FStatus = csValid;
  char FOperator = '=';
  Extended FOperand = 0;
  bool FFlat = true;
  TBorderStyle FBorderStyle = bsNone;
  Integer FPixelsPerInch = 0;
};

// The drop-down calculator: a borderless popup that never takes the focus.
// "=" or Enter with no pending operation, and Esc, close it through the
// owner.
class TPopupCalculatorXo : public TCalculatorXo, public ICalculatorValueXo {
  RUNTIME_CLASS(TPopupCalculatorXo, TCalculatorXo)
 public:
  explicit TPopupCalculatorXo(TComponent* owner);

  void CalcKey(char key) override;

  bool IsOkShown() override;
  bool GetFlat() override { return Flat(); }
  Variant GetValue() override;
  void SetFlat(bool value) override { TCalculatorXo::SetFlat(value); }
  void SetValue(const Variant& value) override;

  // 2 while Ctl3D, else 0.
  Integer BorderWidthXo() const { return Ctl3D() ? 2 : 0; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void Paint() override;
  Integer GetBorderExtent() const override { return 2 * BorderWidthXo(); }
  virtual void DrawBorder();

 private:
  void CloseUpOwner(bool accept);
};
