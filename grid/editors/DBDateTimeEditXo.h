// The data-aware date-time editor: a masked text built from an edit format
// ("dd.mm.yyyy" in the program's cards), a value that is Null while the
// text is incomplete, completion from today on leaving, and the month
// calendar on its drop-down button.
#pragma once

#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DateTimeFormatXo.h"
#include "grid/editors/PopupMonthCalendarXo.h"

// Posted to the editor's own window when its calendar closes (WParam: the
// main button control's Tag); a hosting grid removes it from its queue.
constexpr UINT WM_DATETIMECLOSEUPXO = WM_USER + 102;

enum class TDateTimeKindXo { dtkDateXo, dtkTimeXo, dtkDateTimeXo, dtkCustomXo };
using enum TDateTimeKindXo;
RUNTIME_ENUM_TYPE(TDateTimeKindXo, dtkDateXo, dtkTimeXo, dtkDateTimeXo, dtkCustomXo)

class TCustomDBDateTimeEditXo : public TCustomDBEditXo {
  RUNTIME_CLASS(TCustomDBDateTimeEditXo, TCustomDBEditXo)
 public:
  explicit TCustomDBDateTimeEditXo(TComponent* owner);

  TDateTimeKindXo Kind() const { return FKind; }
  void SetKind(TDateTimeKindXo value);
  const AnsiString& EditFormat() const { return FEditFormat; }
  // Makes the kind custom.
  void SetEditFormat(const AnsiString& value);
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  TPopupMonthCalendarXo* Calendar();
  bool CalendarShown() const { return FCalendarShown; }
  // The editor's value, whatever the text shows.
  const Variant& DateTimeValue() const { return FValue; }
  // What a form stores: a kind of its own (a custom one stores its format),
  // and the value of an editor that keeps its own.
  bool IsKindStored() const { return FKind != dtkCustomXo; }
  bool IsValueStored() const { return IsDataIndependent() && !VarIsNull(FValue); }

  // Completes the typed parts (from today) and shows the result.
  void ValidateEdit() override;
  void DropDown() override;
  void CloseUp(bool accept) override;
  // Steps the element under the caret; the value follows at the next
  // validation.
  void StepElement(bool up);

  TNotifyEvent OnDropDown;
  std::function<void(TObject* sender, bool accept)> OnCloseUp;

 protected:
  Variant GetVariantValue() override { return FValue; }
  void DataChanged() override;
  void InternalSetText(const AnsiString& text) override;
  void InternalSetValue(const Variant& value) override;
  void WriteValueToField() override;
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoEnter() override;
  void Dispatch(TMessage& message) override;
  // A whole date on the clipboard replaces the editor's in its layout.
  bool PasteWholeDate();
  void DefineProperties(TFiler* filer) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  void EditButtonPressed(bool down) override;
  void EditButtonMouseMove(TObject* sender, TShiftState shift, Integer x, Integer y) override;
  void FilterMRUItem(const AnsiString& text, bool& accept) override;
  AnsiString GetDisplayText() override;
  virtual void UpdateFourDigitYear();
  virtual void UpdateFormat();

 private:
  void SetTextGuarded(const AnsiString& text);
  AnsiString FormatValue(const Variant& value) const;
  bool CanStep();
  bool WheelStep(bool up, TShiftState shift);
  void JumpToNextElement(char separator);

  TDateTimeKindXo FKind = dtkDateXo;
  AnsiString FEditFormat;
  AnsiString FDisplayFormat;
  TDateTimeElementsXo FElements{};
  Variant FValue;
  bool FFourDigitYear = false;
  // The last character typed was a separator that jumped.
  bool FSeparatorJumped = false;
  TPopupMonthCalendarXo* FCalendar = nullptr;
  bool FCalendarShown = false;
  bool FValidating = false;
  bool FSettingText = false;
};

class TDBDateTimeEditXo : public TCustomDBDateTimeEditXo {
  RUNTIME_CLASS(TDBDateTimeEditXo, TCustomDBDateTimeEditXo)
 public:
  using TCustomDBDateTimeEditXo::TCustomDBDateTimeEditXo;
};
