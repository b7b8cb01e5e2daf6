// The data-aware date-time editor: a masked text built from an edit format
// ("dd.mm.yyyy" in the program's cards), a value that is Null while the
// text is incomplete, completion from today on leaving, and the month
// calendar on its drop-down button.
#pragma once

#include "grid/editors/DBCtrlsXo.h"
#include "grid/editors/DateTimeFormatXo.h"
#include "grid/editors/PopupMonthCalendarXo.h"

enum class TDateTimeKindXo { dtkDateXo, dtkTimeXo, dtkDateTimeXo, dtkCustomXo };
using enum TDateTimeKindXo;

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

  // Completes the typed parts (from today) and shows the result.
  void ValidateEdit() override;
  void DropDown() override;
  void CloseUp(bool accept) override;

 protected:
  Variant GetVariantValue() override { return FValue; }
  void DataChanged() override;
  void InternalSetText(const AnsiString& text) override;
  void InternalSetValue(const Variant& value) override;
  void WriteValueToField() override;
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  virtual void UpdateFormat();

 private:
  void SetTextGuarded(const AnsiString& text);
  AnsiString FormatValue() const;

  TDateTimeKindXo FKind = dtkDateXo;
  AnsiString FEditFormat;
  AnsiString FDisplayFormat;
  TDateTimeElementsXo FElements{};
  Variant FValue;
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
