#include "grid/editors/DBDateTimeEditXo.h"

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/WindowPos.h"

namespace {

// The locale's date order with a four-digit year when its short format
// has one.
AnsiString DefaultDateEditFormat() {
  const AnsiString shortFormat = UpperCase(FormatSettings.ShortDateFormat);
  const bool fourDigitYear = shortFormat.find("YYY") != AnsiString::npos;
  const std::size_t order = shortFormat.find_first_of("DMY");
  const char first = order == AnsiString::npos ? 'D' : shortFormat[order];
  const AnsiString year = fourDigitYear ? "YYYY" : "YY";
  if (first == 'M')
    return "MM/DD/" + year;
  if (first == 'Y')
    return year + "/MM/DD";
  return "DD/MM/" + year;
}

}  // namespace

TCustomDBDateTimeEditXo::TCustomDBDateTimeEditXo(TComponent* owner) : TCustomDBEditXo(owner) {
  // The base made its own button before this class existed: it gets the
  // settings of a visible drop-down button here.
  EditButton()->SetVisible(true);
  EditButton()->SetShortCut(kDropDownShortCut);
  FValue = Null();
  UpdateFormat();
  DataChanged();
}

void TCustomDBDateTimeEditXo::SetKind(TDateTimeKindXo value) {
  if (value == FKind)
    return;
  FKind = value;
  UpdateFormat();
  DataChanged();
}

void TCustomDBDateTimeEditXo::SetEditFormat(const AnsiString& value) {
  FKind = dtkCustomXo;
  if (value == FEditFormat)
    return;
  FEditFormat = value;
  UpdateFormat();
  DataChanged();
}

void TCustomDBDateTimeEditXo::UpdateFormat() {
  if (FKind == dtkDateXo)
    FEditFormat = DefaultDateEditFormat();
  else if (FKind == dtkTimeXo)
    FEditFormat = "HH:NN:SS";
  else if (FKind == dtkDateTimeXo)
    FEditFormat = DefaultDateEditFormat() + " HH:NN:SS";
  if (FEditFormat.empty()) {
    FDisplayFormat.clear();
    FElements = {};
    TCustomMaskEdit::SetEditMask(AnsiString());
    return;
  }
  AnsiString mask;
  ParseEditFormat(FEditFormat, FElements, mask);
  FDisplayFormat = BuildDisplayFormat(FEditFormat);
  TCustomMaskEdit::SetEditMask(mask);
}

AnsiString TCustomDBDateTimeEditXo::FormatValue() const {
  if (VarIsNull(FValue) || VarIsEmpty(FValue))
    return AnsiString();
  const TDateTime value = VarToDateTime(FValue);
  return IsMasked() ? FormatDateTime(FDisplayFormat, value) : DateTimeToStr(value);
}

void TCustomDBDateTimeEditXo::SetTextGuarded(const AnsiString& text) {
  TFlagSetter setting(FSettingText);
  TCustomDBEditXo::InternalSetText(text);
}

void TCustomDBDateTimeEditXo::InternalSetValue(const Variant& value) {
  FValue = VarIsNull(value) || VarIsEmpty(value) ? Null() : VarFromDateTime(VarToDateTime(value));
  SetTextGuarded(FormatValue());
}

void TCustomDBDateTimeEditXo::InternalSetText(const AnsiString& text) {
  Variant value = FValue;
  if (IsMasked()) {
    TDateTimePartsXo parts;
    ParseElements(FormatMaskText(TCustomMaskEdit::EditMask(), text), FElements, parts);
    if (!ApplyElements(parts, FElements, value, false))
      throw Exception("Invalid datetime: \"" + text + "\"");
  } else {
    value = text.empty() ? Null() : VarFromDateTime(StrToDateTime(text));
  }
  InternalSetValue(value);
}

// While typing the value follows the text; it is Null while the text is
// incomplete or no date.
void TCustomDBDateTimeEditXo::Change() {
  if (!FSettingText) {
    if (IsMasked()) {
      TDateTimePartsXo parts;
      ParseElements(EditText(), FElements, parts);
      ApplyElements(parts, FElements, FValue, false);
    } else {
      try {
        FValue = Text().empty() ? Null() : VarFromDateTime(StrToDateTime(Text()));
      } catch (const EConvertError&) {
        FValue = Null();
      }
    }
  }
  TCustomDBEditXo::Change();
}

void TCustomDBDateTimeEditXo::ValidateEdit() {
  if (FValidating)
    return;
  TFlagSetter validating(FValidating);
  TCustomDBEditXo::ValidateEdit();
  if (!IsMasked())
    return;
  TDateTimePartsXo parts;
  ParseElements(EditText(), FElements, parts);
  ApplyElements(parts, FElements, FValue, true);
  SetTextGuarded(FormatValue());
}

void TCustomDBDateTimeEditXo::DataChanged() {
  ShowSourceValue();
}

// Components the format does not show keep the field's.
void TCustomDBDateTimeEditXo::WriteValueToField() {
  Variant value = Field() ? Field()->Value() : DataLink()->UnboundValue();
  if (IsMasked()) {
    TDateTimePartsXo parts;
    parts.fill(-1);
    if (!VarIsNull(FValue) && !VarIsEmpty(FValue)) {
      Word y, m, d, h, n, s, ms;
      const TDateTime dateTime = VarToDateTime(FValue);
      DecodeDate(dateTime, y, m, d);
      DecodeTime(dateTime, h, n, s, ms);
      parts = {y, m, d, h, n, s};
    }
    ApplyElements(parts, FElements, value, true);
  } else {
    value = Text().empty() ? Null() : VarFromDateTime(StrToDateTime(Text()));
  }
  DataLink()->SetValue(value);
}

TPopupMonthCalendarXo* TCustomDBDateTimeEditXo::Calendar() {
  if (!FCalendar)
    FCalendar = new TPopupMonthCalendarXo(this);
  return FCalendar;
}

void TCustomDBDateTimeEditXo::DropDown() {
  TCustomDBEditXo::DropDown();
  if (FCalendarShown)
    return;
  TPopupMonthCalendarXo* calendar = Calendar();
  const TDateTime today = Date();
  calendar->SetDate(VarIsNull(FValue)
                        ? today
                        : static_cast<TDateTime>(static_cast<Integer>(VarToDateTime(FValue))));
  const TPoint p = CalcDropDownPositionForControl(this, calendar, daLeft);
  SetWindowPos(calendar->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FCalendarShown = true;
  SetDroppedDown(true);
}

void TCustomDBDateTimeEditXo::CloseUp(bool accept) {
  if (!FCalendarShown)
    return;
  ShowWindow(FCalendar->Handle(), SW_HIDE);
  FCalendarShown = false;
  SetDroppedDown(false);
  TCustomDBEditXo::CloseUp(accept);
  if (!accept || ReadOnly() || !DataLink()->Edit())
    return;
  // The picked day with the time of day the value had.
  Variant value = FValue;
  Word y, m, d, h = 0, n = 0, s = 0, ms = 0;
  DecodeDate(FCalendar->Date(), y, m, d);
  if (!VarIsNull(value))
    DecodeTime(VarToDateTime(value), h, n, s, ms);
  ApplyElements({y, m, d, h, n, s}, FElements, value, false);
  InternalSetValue(value);
  DataLink()->Modified();
  if (Focused())
    SelectAll();
}

// While the calendar shows, the arrows and Enter and Esc work it.
void TCustomDBDateTimeEditXo::KeyDown(Word& key, TShiftState shift) {
  if (FCalendarShown && !shift.Contains(ssAlt) &&
      (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_PRIOR ||
       key == VK_NEXT || key == VK_RETURN || key == VK_ESCAPE)) {
    FCalendar->Perform(WM_KEYDOWN, key, 0);
    key = 0;
    return;
  }
  TCustomDBEditXo::KeyDown(key, shift);
}
