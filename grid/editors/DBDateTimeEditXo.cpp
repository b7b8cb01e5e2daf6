#include "grid/editors/DBDateTimeEditXo.h"

#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/WindowPos.h"

TCustomDBDateTimeEditXo::TCustomDBDateTimeEditXo(TComponent* owner) : TCustomDBEditXo(owner) {
  ReplaceEditButton(std::make_unique<TVisibleEditButtonXo>(this));
  FValue = Null();
  FFourDigitYear = LocaleHasFourDigitYear();
  UpdateFormat();
  DataChanged();
}

void TCustomDBDateTimeEditXo::UpdateFourDigitYear() {
  const bool value = LocaleHasFourDigitYear();
  if (value == FFourDigitYear)
    return;
  FFourDigitYear = value;
  UpdateFormat();
}

void TCustomDBDateTimeEditXo::DoEnter() {
  UpdateFourDigitYear();
  TCustomDBEditXo::DoEnter();
}

// The format is stored only when it is the program's own.
void TCustomDBDateTimeEditXo::DefineProperties(TFiler* filer) {
  TCustomDBEditXo::DefineProperties(filer);
  filer->DefineProperty(
      "EditFormat", [this](TReader* reader) { SetEditFormat(reader->ReadString()); },
      [this](TWriter* writer) { writer->WriteString(FEditFormat); }, FKind == dtkCustomXo);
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
    FEditFormat = DefaultDateEditFormat(FFourDigitYear);
  else if (FKind == dtkTimeXo)
    FEditFormat = DefaultTimeEditFormat();
  else if (FKind == dtkDateTimeXo)
    FEditFormat = DefaultDateEditFormat(FFourDigitYear) + " " + DefaultTimeEditFormat();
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

// A value as text: by the display format with a mask, else the default
// format; empty for Null.
AnsiString TCustomDBDateTimeEditXo::FormatValue(const Variant& value) const {
  if (VarIsNull(value) || VarIsEmpty(value))
    return AnsiString();
  const TDateTime dateTime = VarToDateTime(value);
  return IsMasked() ? FormatDateTime(FDisplayFormat, dateTime) : DateTimeToStr(dateTime);
}

void TCustomDBDateTimeEditXo::SetTextGuarded(const AnsiString& text) {
  TFlagSetter setting(FSettingText);
  TCustomDBEditXo::InternalSetText(text);
}

void TCustomDBDateTimeEditXo::InternalSetValue(const Variant& value) {
  FValue = VarIsNull(value) || VarIsEmpty(value) ? Null() : VarFromDateTime(VarToDateTime(value));
  SetTextGuarded(FormatValue(FValue));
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

namespace {

// A typed day or month that the calendar does not have (31.02, 29.02 of a
// common year, month 13) is refused: completing the date moves it to another
// day than the user meant. Missing parts are completed from today first.
void RefuseImpossibleDate(const TDateTimePartsXo& parts, const AnsiString& text) {
  Word year = 0, month = 0, day = 0;
  DecodeDate(Date(), year, month, day);
  const Integer y = parts[dteYear] > 0 ? parts[dteYear] : year;
  const Integer m = parts[dteMonth] > 0 ? parts[dteMonth] : month;
  const Integer d = parts[dteDay];
  if (m > 12 || (y <= 9999 && d > DaysInAMonth(static_cast<Word>(y), static_cast<Word>(m))))
    throw EDBEditError("Такой даты нет: "_a + text);
}

}  // namespace

void TCustomDBDateTimeEditXo::ValidateEdit() {
  if (FValidating)
    return;
  TFlagSetter validating(FValidating);
  TCustomDBEditXo::ValidateEdit();
  if (!IsMasked())
    return;
  TDateTimePartsXo parts;
  ParseElements(EditText(), FElements, parts);
  RefuseImpossibleDate(parts, EditText());
  ApplyElements(parts, FElements, FValue, true);
  SetTextGuarded(FormatValue(FValue));
}

void TCustomDBDateTimeEditXo::DataChanged() {
  ShowSourceValue();
}

// Components the format does not show keep the field's. A field without a
// value has none to keep: they stay the editor's own, so a value set in
// code (or read before its format while a form loads) is written whole.
void TCustomDBDateTimeEditXo::WriteValueToField() {
  Variant value = Field() ? Field()->Value() : DataLink()->UnboundValue();
  if (IsMasked()) {
    if (VarIsNull(value) || VarIsEmpty(value))
      value = FValue;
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
  if (OnDropDown)
    OnDropDown(this);
  TPopupMonthCalendarXo* calendar = Calendar();
  const TDateTime today = Date();
  calendar->SetDate(VarIsNull(FValue)
                        ? today
                        : static_cast<TDateTime>(static_cast<Integer>(VarToDateTime(FValue))));
  const TPoint p = CalcDropDownPositionForControl(this, calendar,
                                                  BiDiMode() == bdRightToLeft ? daRight : daLeft);
  SetWindowPos(calendar->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FCalendarShown = true;
  SetDroppedDown(true);
}

void TCustomDBDateTimeEditXo::CloseUp(bool accept) {
  if (!FCalendarShown)
    return;
  // The capture may be this editor itself: as the sender it does not close the calendar again.
  if (HWND capture = GetCapture())
    SendMessage(capture, CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
  if (FCalendar->HandleAllocated() && FCalendar->ContainsControl(FindControl(GetFocus())))
    SetFocus();
  ShowWindow(FCalendar->Handle(), SW_HIDE);
  FCalendarShown = false;
  SetDroppedDown(false);
  TCustomDBEditXo::CloseUp(accept);
  PostMessage(Handle(), WM_DATETIMECLOSEUPXO, ButtonControl(0)->Tag(), 0);
  if (accept && !ReadOnly() && DataLink()->Edit()) {
    // The picked day with the time of day the value had.
    Variant value = FValue;
    Word y, m, d, h = 0, n = 0, s = 0, ms = 0;
    DecodeDate(FCalendar->Date(), y, m, d);
    if (!VarIsNull(value))
      DecodeTime(VarToDateTime(value), h, n, s, ms);
    ApplyElements({y, m, d, h, n, s}, FElements, value, true);
    InternalSetValue(value);
    DataLink()->Modified();
    if (Focused())
      SelectAll();
  }
  if (OnCloseUp)
    OnCloseUp(this, accept);
}

// Up and Down go to the handlers and the holder but never step; Left and
// Right over a selection first collapse it to its first or last character.
void TCustomDBDateTimeEditXo::KeyDown(Word& key, TShiftState shift) {
  if (FCalendarShown && !shift.Contains(ssAlt) &&
      (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_PRIOR ||
       key == VK_NEXT || ((key == VK_HOME || key == VK_END) && shift.Contains(ssCtrl)))) {
    FCalendar->Perform(WM_KEYDOWN, key, 0);
    key = 0;
    return;
  }
  if (IsMasked() && shift.Empty() && (key == VK_LEFT || key == VK_RIGHT) && SelLength() > 1) {
    const Integer start = SelStart();
    SetSelStart(key == VK_LEFT ? start : start + SelLength() - 1);
    SetSelLength(1);
  }
  TCustomDBEditXo::KeyDown(key, shift);
}

void TCustomDBDateTimeEditXo::KeyPress(char& key) {
  if (FCalendarShown && (key == '\r' || key == 27)) {
    CloseUp(key == '\r');
    key = 0;
    return;
  }
  if (IsMasked() && (key == FormatSettings.DateSeparator || key == FormatSettings.TimeSeparator) &&
      !ReadOnly()) {
    JumpToNextElement(key);
    FSeparatorJumped = true;
    key = 0;
    return;
  }
  FSeparatorJumped = false;
  TCustomDBEditXo::KeyPress(key);
}

// Selects the element after the next separator, in the editor's own
// layout: the locale's date layout would send the time separator of a date
// and time into the year. Where typing a whole element stepped the caret
// over a separator, the separator typed next only ends that element: the
// element at the caret is selected, so "15.03.2024" types as it reads.
void TCustomDBDateTimeEditXo::JumpToNextElement(char separator) {
  const AnsiString text = EditText();
  const Integer caret = SelStart();
  Integer position = 1;
  if (!FSeparatorJumped && caret > 0 && caret <= static_cast<Integer>(text.size()) &&
      text[caret - 1] == separator) {
    position = caret + 1;
  } else {
    const std::size_t found = text.find(separator, static_cast<std::size_t>(caret));
    if (found != AnsiString::npos)
      position = static_cast<Integer>(found) + 2;
  }
  Integer length = 0;
  FindElementAt(FEditFormat, position, length);
  if (length == 0)
    return;
  SetSelStart(position - 1);
  SetSelLength(length);
}

bool TCustomDBDateTimeEditXo::CanStep() {
  return IsMasked() && !ReadOnly() && DataLink()->Edit();
}

void TCustomDBDateTimeEditXo::StepElement(bool up) {
  const AnsiString map = BuildElementMap(FEditFormat);
  Integer position = SelStart() + 1;
  Integer length = SelLength();
  AnsiString text;
  if (!StepElementAt(EditText(), map, up, text, length, position))
    return;
  SetTextGuarded(text);
  SetSelStart(position - 1);
  SetSelLength(length);
}

void TCustomDBDateTimeEditXo::EditButtonPressed(bool down) {
  if (!IsUpDownStyle(EditButton()->Style())) {
    TCustomDBEditXo::EditButtonPressed(down);
    return;
  }
  if (CanStep())
    StepElement(!down);
}

// Press on the drop-down button, drag into the open calendar, release on a
// day: the calendar takes over the press once the pointer is over it.
void TCustomDBDateTimeEditXo::EditButtonMouseMove(TObject* sender, TShiftState shift, Integer x,
                                                  Integer y) {
  TCustomDBEditXo::EditButtonMouseMove(sender, shift, x, y);
  if (FCalendarShown && sender == ButtonControl(0))
    CarryPressIntoPopup(ButtonControl(0), x, y, FCalendar);
}

bool TCustomDBDateTimeEditXo::WheelStep(bool up, TShiftState shift) {
  if (!shift.Empty() || !CanStep())
    return false;
  StepElement(up);
  return true;
}

bool TCustomDBDateTimeEditXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  return TCustomDBEditXo::DoMouseWheelDown(shift, mousePos) || WheelStep(false, shift);
}

bool TCustomDBDateTimeEditXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  return TCustomDBEditXo::DoMouseWheelUp(shift, mousePos) || WheelStep(true, shift);
}

void TCustomDBDateTimeEditXo::Dispatch(TMessage& message) {
  if (message.Msg == CM_WANTSPECIALKEY && FCalendarShown &&
      (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE)) {
    message.Result = 1;
    return;
  }
  // The open calendar is offered the wheel first: it moves its date a day.
  if (message.Msg == CM_MOUSEWHEEL && FCalendarShown) {
    message.Result = FCalendar->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam);
    if (message.Result != 0)
      return;
  }
  if (message.Msg == WM_PASTE && IsMasked() && PasteWholeDate())
    return;
  // Cancel mode from anything but the editor and its calendar closes the
  // calendar.
  if (message.Msg == CM_CANCELMODE && FCalendarShown) {
    auto* sender = reinterpret_cast<TControl*>(message.LParam);
    if (sender != this && !ContainsControl(sender) && !FCalendar->ContainsControl(sender))
      CloseUp(false);
  }
  TCustomDBEditXo::Dispatch(message);
}

// A date copied from elsewhere comes as the runtime writes it ("1.4.2024")
// or with blanks around it; the mask alone would stop at the first
// character out of its place and keep a part of the date, which leaving
// then completes from today. A text that reads as a whole date is pasted
// in the editor's own layout instead; other texts go to the mask.
bool TCustomDBDateTimeEditXo::PasteWholeDate() {
  if (!Clipboard()->HasFormat(CF_TEXT))
    return false;
  const AnsiString pasted = Trim(Clipboard()->AsText());
  TDateTime dateTime = 0;
  if (pasted.find(FormatSettings.DateSeparator) == AnsiString::npos ||
      !TryStrToDateTime(pasted, dateTime))
    return false;
  SelectAll();
  PasteMaskedText(FormatDateTime(FDisplayFormat, dateTime));
  return true;
}

// The text without trailing blanks and separators against as many leading
// characters of the item, ignoring case.
void TCustomDBDateTimeEditXo::FilterMRUItem(const AnsiString& text, bool& accept) {
  AnsiString typed = Text();
  while (!typed.empty() && (typed.back() == ' ' || typed.back() == FormatSettings.DateSeparator))
    typed.pop_back();
  accept = AnsiCompareText(text.substr(0, typed.size()), typed) == 0;
}

AnsiString TCustomDBDateTimeEditXo::GetDisplayText() {
  if (ComponentState().Contains(csDesigning) && !DataLink()->HasData())
    return Name();
  if (!ControlState().Contains(csPaintCopy))
    return EditText();
  return Field() ? FormatValue(Field()->Value()) : AnsiString();
}

// --- Published properties ------------------------------------------------------------------

[[maybe_unused]] const bool kTDBDateTimeEditXoProperties = RegisterProperties<TDBDateTimeEditXo>(
    Property("Alignment", &TDBDateTimeEditXo::Alignment, &TDBDateTimeEditXo::SetAlignment)
        .Stored(&TDBDateTimeEditXo::IsAlignmentStored),
    Property("AlwaysShowBorder", &TDBDateTimeEditXo::AlwaysShowBorder,
             &TDBDateTimeEditXo::SetAlwaysShowBorder)
        .Default(false),
    Property("DataField", &TDBDateTimeEditXo::DataField, &TDBDateTimeEditXo::SetDataField)
        .Stored(&TDBDateTimeEditXo::IsDataFieldStored),
    Property("Flat", &TDBDateTimeEditXo::Flat, &TDBDateTimeEditXo::SetFlat).Default(false),
    Property("HighlightRequired", &TDBDateTimeEditXo::HighlightRequired,
             &TDBDateTimeEditXo::SetHighlightRequired)
        .Default(false),
    Property("Kind", &TDBDateTimeEditXo::Kind, &TDBDateTimeEditXo::SetKind)
        .Default(dtkDateXo)
        .Stored(&TDBDateTimeEditXo::IsKindStored),
    Property("ReadOnly", &TDBDateTimeEditXo::ReadOnly, &TDBDateTimeEditXo::SetReadOnly)
        .Default(false),
    Property("ShowHint", &TDBDateTimeEditXo::ShowHint, &TDBDateTimeEditXo::SetShowHint)
        .Default(false),
    Property("Tooltips", &TDBDateTimeEditXo::Tooltips, &TDBDateTimeEditXo::SetTooltips)
        .Default(false),
    Property("Value", &TDBDateTimeEditXo::DateTimeValue, &TDBDateTimeEditXo::SetValue)
        .Stored(&TDBDateTimeEditXo::IsValueStored));
