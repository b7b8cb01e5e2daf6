/*
 * Edits a number as text while holding it in FValue, which is Null or a double. Typed keys pass
 * KeyPress and IsValidChar; a changed text then reaches Change, which regroups it and parses it
 * into FValue through CheckValue. Stepping and the calculator go the other way, through
 * InternalSetValue, which writes the text from the value. FGuard marks text the editor writes
 * itself, so that Change does not parse it again. DataChanged rebuilds FEditFormat, the layout
 * used while editing. While the calculator shows, Dispatch feeds it keys, and CloseUp fetches its
 * result.
 */
#include "grid/editors/DBNumberEditXo.h"

#include <cctype>
#include <cmath>

#include "platform/data/FieldTypes.h"
#include "platform/runtime/Currency.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/WindowPos.h"

namespace {

// Posted by CloseUp to the editor's own window, with the button's tag as WPARAM.
constexpr UINT WM_EDITBUTTON_CLOSEDUP = WM_USER + 102;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The digits after the decimal separator of a normalised number text, up to
// its exponent.
std::size_t DecimalsOf(const AnsiString& text) {
  const std::size_t point = text.find(FormatSettings.DecimalSeparator);
  if (point == AnsiString::npos)
    return 0;
  // With "." as separator, "12.345E2" has its point at 2 and its "E" at 6, so 6 - 2 - 1 = 3
  // decimals.
  std::size_t end = text.find_first_of("Ee", point);
  if (end == AnsiString::npos)
    end = text.size();
  return end - point - 1;
}

}  // namespace

// --- Number text ---------------------------------------------------------------------------------

// With the no-break space as thousand separator (the Russian one), ordinary
// spaces are dropped too: numbers pasted from other programs carry them.
AnsiString NormalizeNumberText(const AnsiString& text) {
  const char decimal = FormatSettings.DecimalSeparator;
  const char thousand = FormatSettings.ThousandSeparator;
  const bool dropSpaces = thousand == '\xA0';
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32)
    ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
    --last;
  AnsiString result;
  for (std::size_t i = first; i < last; ++i) {
    char c = text[i];
    // Thousand separators go before the mapping below could read them as decimal ones. With ","
    // decimal and "." thousand, "1.234,5" becomes "1234,5"; with a no-break space as thousand, "1
    // 234.5" gives the same. If both separators are one character, it stays as the decimal one.
    if ((decimal != thousand && c == thousand) || (dropSpaces && c == ' '))
      continue;
    if ((c == '.' && decimal != '.' && thousand != '.') ||
        (c == ',' && decimal != ',' && thousand != ','))
      c = decimal;
    result += c;
  }
  return result;
}

bool TryParseNumber(const AnsiString& text, Extended& value) {
  // Checks characters, not their order: "1-2" passes the loop and is left to the conversion.
  for (char c : text)
    if (c != FormatSettings.DecimalSeparator && c != '+' && c != '-' && !IsDigit(c) && c != 'E' &&
        c != 'e')
      return false;
  // A lone sign counts as 0 so that IsValidChar lets the user type it before the digits.
  if (text == "+" || text == "-") {
    value = 0;
    return true;
  }
  return TryStrToFloat(text.substr(0, 63), value);
}

AnsiString InsertThousandSeparators(const AnsiString& text, bool wanted) {
  if (!wanted)
    return text;
  // The text must come without thousand separators, since each character up to the decimal
  // separator or exponent counts as a digit. The sign stays outside, or "-123" would become
  // "-,123".
  const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  std::size_t end = start;
  while (end < text.size() && text[end] != FormatSettings.DecimalSeparator && text[end] != 'E' &&
         text[end] != 'e')
    ++end;
  const AnsiString digits = text.substr(start, end - start);
  AnsiString grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes where the digits still to come are a multiple of three: in 1234567 at i = 1
    // (6 left) and i = 4 (3 left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0)
      grouped += FormatSettings.ThousandSeparator;
    grouped += digits[i];
  }
  return text.substr(0, start) + grouped + text.substr(end);
}

// Keeps the digit placeholders and separators of a display format up to
// its first section end; quoted text and other characters are dropped, an
// exponent keeps its "E+" mark.
AnsiString EditFormatOf(const AnsiString& displayFormat, bool currency) {
  // The comma turns on grouping through ThousandsWanted; with two currency decimals the result is
  // ",#.00".
  if (displayFormat.empty() && currency)
    return ",#." + AnsiString(FormatSettings.CurrencyDecimals, '0');
  AnsiString result;
  char quote = 0;
  Integer exponent = 0;  // 0 none, 1 after "E", 2 after "E+"
  Integer droppedZeros = 0;
  for (char c : displayFormat) {
    // A ";" inside quotes is text and does not end the section.
    if (c == ';' && quote == 0)
      break;
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else if (c == '"' || c == '\'')
        quote = c;
      continue;
    }
    if (exponent == 1 && c == '+') {
      exponent = 2;
      continue;
    }
    // The first zero after "E+" is used up by writing the mark and the next ones are copied, so
    // "0.00E+00" gives "0.00E+0".
    if (exponent == 2 && c == '0') {
      result += "E+";
      exponent = 0;
      if (++droppedZeros == 4)
        break;
      continue;
    }
    exponent = 0;
    if (c == '"' || c == '\'')
      quote = c;
    else if (c == 'E' || c == 'e')
      exponent = 1;
    else if (c == '#' || c == ',' || c == '.' || c == '0')
      result += c;
  }
  return result;
}

// --- The editor ----------------------------------------------------------------------------------

TCustomDBNumberEditXo::TCustomDBNumberEditXo(TComponent* owner) : TCustomDBEditXo(owner) {
  // Without csSetCaption the component's name is not put into the text, where it would be no
  // number.
  TControlStyle style = ControlStyle();
  SetControlStyle(style.Exclude(csSetCaption));
  FValue = Null();
  SetMaxLength(0);
  ReplaceEditButton(std::make_unique<TDropDownEditButtonXo>(this));
  DataChanged();
}

TAlignment TCustomDBNumberEditXo::DefaultAlignment() const {
  return Field() ? TCustomDBEditXo::DefaultAlignment() : taRightJustify;
}

void TCustomDBNumberEditXo::SetDecimalPlaces(Cardinal value) {
  if (value == FDecimalPlaces)
    return;
  FDecimalPlaces = value;
  DataChanged();
  Invalidate();
}

// The flag, not the string, tells whether a format was assigned, so an assigned empty string still
// overrides the field's format.
AnsiString TCustomDBNumberEditXo::DisplayFormat() const {
  if (FDisplayFormatAssigned)
    return FDisplayFormat;
  if (auto* numeric = dynamic_cast<TNumericField*>(Field()))
    return numeric->DisplayFormat();
  if (auto* dateTime = dynamic_cast<TDateTimeField*>(Field()))
    return dateTime->DisplayFormat();
  return AnsiString();
}

void TCustomDBNumberEditXo::SetDisplayFormat(const AnsiString& value) {
  FDisplayFormat = value;
  FDisplayFormatAssigned = true;
  Invalidate();
  DataChanged();
}

// An assigned false also wins over a field marked as currency, which is why the flag is kept apart
// from FCurrency.
bool TCustomDBNumberEditXo::IsCurrency() const {
  if (FCurrencyAssigned)
    return FCurrency;
  if (auto* floatField = dynamic_cast<TFloatField*>(Field()))
    return floatField->Currency();
  if (auto* bcd = dynamic_cast<TBCDField*>(Field()))
    return bcd->Currency();
  if (auto* fmtBcd = dynamic_cast<TFMTBCDField*>(Field()))
    return fmtBcd->Currency();
  return false;
}

void TCustomDBNumberEditXo::SetCurrency(bool value) {
  FCurrency = value;
  FCurrencyAssigned = true;
  Invalidate();
  DataChanged();
}

// An assigned limit wins over the field's, and 0 is the answer when there is neither. CheckValue
// and IsValidChar read FMinValue and FMaxValue directly, so a limit found in the field is reported
// here but not applied by them.
Extended TCustomDBNumberEditXo::MinValue() const {
  if (FMinValueAssigned)
    return FMinValue;
  if (auto* integer = dynamic_cast<TIntegerField*>(Field()))
    return integer->MinValue();
  if (auto* floatField = dynamic_cast<TFloatField*>(Field()))
    return floatField->MinValue();
  if (auto* bcd = dynamic_cast<TBCDField*>(Field()))
    return bcd->MinValue().ToDouble();
  return 0;
}

Extended TCustomDBNumberEditXo::MaxValue() const {
  if (FMaxValueAssigned)
    return FMaxValue;
  if (auto* integer = dynamic_cast<TIntegerField*>(Field()))
    return integer->MaxValue();
  if (auto* floatField = dynamic_cast<TFloatField*>(Field()))
    return floatField->MaxValue();
  if (auto* bcd = dynamic_cast<TBCDField*>(Field()))
    return bcd->MaxValue().ToDouble();
  return 0;
}

void TCustomDBNumberEditXo::SetMinValue(Extended value) {
  // The flag is part of the test because a first assignment of 0 equals the initial FMinValue and
  // must still be recorded as assigned.
  if (FMinValueAssigned && value == FMinValue)
    return;
  FMinValue = value;
  FMinValueAssigned = true;
  if (!ComponentState().Contains(csLoading) && IsDataIndependent())
    UpdateData();
}

void TCustomDBNumberEditXo::SetMaxValue(Extended value) {
  if (FMaxValueAssigned && value == FMaxValue)
    return;
  FMaxValue = value;
  FMaxValueAssigned = true;
  if (!ComponentState().Contains(csLoading) && IsDataIndependent())
    UpdateData();
}

// The stored limits apply (0 when unassigned): an upper limit of 0 with a
// lower one above it means no upper limit, and the other way round.
Extended TCustomDBNumberEditXo::CheckValue(Extended value) const {
  const Extended low = FMinValue;
  const Extended high = FMaxValue;
  // With limits 5 and 0, 3 becomes 5 and 100 stays; with 0 and -5, 3 becomes -5 and -100 stays.
  // Equal limits, such as the initial 0 and 0, restrict nothing, nor do crossed limits that are
  // both non-zero.
  if (low < high) {
    value = std::clamp(value, low, high);
  } else if (low > high) {
    if (high == 0 && value < low)
      value = low;
    else if (low == 0 && value > high)
      value = high;
  }
  // SimpleRoundTo takes at most 37 digits, so a larger count skips the rounding.
  if (FDecimalPlaces > 37)
    return value;
  // Amounts round in decimal, half away from zero: 2,675 is 2,68.
  return SimpleRoundTo(value, -static_cast<Integer>(FDecimalPlaces));
}

void TCustomDBNumberEditXo::UpdateEditFormat() {
  FEditFormat = EditFormatOf(DisplayFormat(), IsCurrency());
}

bool TCustomDBNumberEditXo::ThousandsWanted() const {
  return FEditFormat.find(',') != AnsiString::npos;
}

AnsiString TCustomDBNumberEditXo::GetDisplayValueText() const {
  if (VarIsNull(FValue) || VarIsEmpty(FValue))
    return AnsiString();
  const auto value = static_cast<Double>(FValue);
  const AnsiString format = DisplayFormat();
  if (!format.empty())
    return FormatFloat(format, value);
  // Currency holds four decimals, so the double is rounded to them first: 1.23456 becomes 12346 /
  // 10000 = 1.2346.
  if (IsCurrency())
    return CurrToStrF(Currency(std::round(value * 10000.0) / 10000.0), ffCurrency,
                      FormatSettings.CurrencyDecimals);
  return FloatToStr(value);
}

void TCustomDBNumberEditXo::SetTextGuarded(const AnsiString& text) {
  // The base method is named outright because the override here leads back to this method through
  // InternalSetValue and would recurse without end.
  TFlagSetter guard(FGuard);
  TCustomDBEditXo::InternalSetText(text);
}

// Normalises and groups the text being edited; the caret keeps its
// distance from the end.
void TCustomDBNumberEditXo::FormatEditText(const AnsiString& text) {
  const Integer oldLength = static_cast<Integer>(text.size());
  // Read before the text is replaced. With the caret at the end of "1234", regrouping to "1,234"
  // puts it at 4 + 5 - 4 = 5, again the end.
  const Integer caret = SelStart();
  AnsiString formatted = text;
  if (!formatted.empty() && formatted != "-")
    formatted = NormalizeNumberText(formatted);
  formatted = InsertThousandSeparators(formatted, ThousandsWanted());
  if (formatted == Text())
    return;
  SetTextGuarded(formatted);
  if (Focused() && !ComponentState().Contains(csDesigning))
    SetSelStart(std::max<Integer>(0, caret + static_cast<Integer>(formatted.size()) - oldLength));
}

void TCustomDBNumberEditXo::UpdateValueFromText() {
  // A failed conversion throws before FValue is assigned, so Change can restore the last value
  // from it. The text is not rewritten when CheckValue moves the number: with a range of 10 to
  // 100, a typed "1" stores 10 while the text still reads "1", and the user can go on to "15".
  const AnsiString text = NormalizeNumberText(EditText());
  if (text.empty())
    FValue = Null();
  else if (text == "+" || text == "-")
    FValue = static_cast<Double>(CheckValue(0));
  else {
    // A number beyond a double is no number the editor can hold: it is
    // refused as a text that makes no number.
    Double number = 0;
    if (!TryStrToFloat(text, number))
      throw EConvertError("'" + text + "' is not a valid floating point value");
    FValue = static_cast<Double>(CheckValue(number));
  }
}

void TCustomDBNumberEditXo::InternalSetValue(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    SetTextGuarded(AnsiString());
    FValue = Null();
    return;
  }
  // Stored as given, without range or rounding; StepValue and CloseUp apply CheckValue before they
  // call.
  FValue = static_cast<Double>(value);
  DataLink()->Modified();
  // The display format may hold literal text that could not be parsed back, so an editor in use
  // shows the edit format instead.
  if (Focused() && DataLink()->CanModify()) {
    const auto number = static_cast<Double>(FValue);
    FormatEditText(FEditFormat.empty() ? FloatToStr(number) : FormatFloat(FEditFormat, number));
  } else {
    SetTextGuarded(GetDisplayValueText());
  }
}

void TCustomDBNumberEditXo::InternalSetText(const AnsiString& text) {
  // StrToFloat raises EConvertError on a text that is no number, and it passes on to the caller.
  if (text.empty())
    InternalSetValue(Null());
  else
    InternalSetValue(static_cast<Double>(StrToFloat(NormalizeNumberText(text))));
}

void TCustomDBNumberEditXo::WriteValueToField() {
  DataLink()->SetValue(FValue);
}

void TCustomDBNumberEditXo::DataChanged() {
  // The format is rebuilt first, so that text laid out while the source value is shown uses the
  // current one.
  UpdateEditFormat();
  ShowSourceValue();
}

// A text that does not make a number (a paste, say) is rolled back to the
// last value. A pasted number with more decimals than the editor keeps (a
// typed one is refused) shows as the value kept, rounded.
void TCustomDBNumberEditXo::Change() {
  if (!FGuard) {
    try {
      FormatEditText(Text());
      UpdateValueFromText();
      // With two places, a pasted "1.239" has already set FValue to 1.24; its three decimals
      // exceed two, so the text is written again from FValue.
      if (DecimalsOf(NormalizeNumberText(EditText())) > FDecimalPlaces)
        InternalSetValue(FValue);
    } catch (const EConvertError&) {
      InternalSetValue(FValue);
      SelectAll();
    }
  }
  TCustomDBEditXo::Change();
}

bool TCustomDBNumberEditXo::IsValidChar(char key) const {
  const auto code = static_cast<unsigned char>(key);
  if (code < 32)
    return true;
  const char decimal = FormatSettings.DecimalSeparator;
  const AnsiString text = EditText();
  const Integer selStart = SelStart();
  const Integer selLength = SelLength();
  // Integer digits and decimals share 17 places: with 2 decimals a 16th integer digit is refused.
  // With a selection the key replaces text, so the count is skipped.
  if (selLength == 0 && IsDigit(key)) {
    Integer digits = 0;
    for (char c : text) {
      if (c == decimal)
        break;
      if (IsDigit(c))
        ++digits;
    }
    if (digits >= 17 - static_cast<Integer>(FDecimalPlaces))
      return false;
  }
  // Needs its own test, because "12." has no decimals yet and would pass the count below.
  if (key == decimal && FDecimalPlaces == 0)
    return false;
  // Judges the text as it would stand after the key: with 2 places, a "7" at the end of "1.25"
  // would make three decimals and is refused.
  AnsiString candidate = text.substr(0, selStart) + key + text.substr(selStart + selLength);
  candidate = NormalizeNumberText(candidate);
  if (DecimalsOf(candidate) > FDecimalPlaces)
    return false;
  if (candidate.empty())
    return true;
  Extended value = 0;
  if (!TryParseNumber(candidate, value))
    return false;
  // A number outside the range is left to CheckValue, except a negative one where the range has
  // none. There "-" alone passes as 0, but a "5" after it makes -5 and is refused.
  return !(FMinValue >= 0 && FMaxValue > 0 && value < 0);
}

void TCustomDBNumberEditXo::KeyPress(char& key) {
  if (FCalculatorShown && (key == '\r' || key == 27)) {
    CloseUp(key == '\r');
    key = 0;
    return;
  }
  const Integer caret = SelStart();
  // Regrouping would put a deleted separator straight back, so Backspace behind one just moves the
  // caret before it; the next Backspace removes the digit.
  if (key == 8 && SelLength() == 0 && caret > 0 &&
      Text()[static_cast<std::size_t>(caret) - 1] == FormatSettings.ThousandSeparator) {
    SetSelStart(caret - 1);
    key = 0;
    return;
  }
  TCustomDBEditXo::KeyPress(key);
  // Mapped before the check, since IsValidChar would drop a thousand separator from its candidate
  // instead of reading it as the decimal one.
  if (key == ',' || key == '.')
    key = FormatSettings.DecimalSeparator;
  if (static_cast<unsigned char>(key) >= 32 && !IsValidChar(key))
    key = 0;
}

void TCustomDBNumberEditXo::StepValue(bool up) {
  if (FIncrement == 0 || !EditCanModify())
    return;
  // An empty editor starts at FIncrement in both directions. From 9.5 with a step of 1 and a range
  // of 0 to 10, up gives 10.5, which CheckValue cuts to 10.
  Extended value = FIncrement;
  if (!VarIsNull(FValue) && !VarIsEmpty(FValue))
    value = static_cast<Double>(FValue) + (up ? FIncrement : -FIncrement);
  InternalSetValue(static_cast<Double>(CheckValue(value)));
  DataLink()->Modified();
  if (Focused())
    SelectAll();
}

void TCustomDBNumberEditXo::EditButtonPressed(bool down) {
  if (IsUpDownStyle(EditButton()->Style())) {
    if (!ReadOnly())
      StepValue(!down);
    return;
  }
  TCustomDBEditXo::EditButtonPressed(down);
}

bool TCustomDBNumberEditXo::WheelStep(bool up, TShiftState shift) {
  // Edit() is asked last, so a wheel turn with a modifier key or in a read-only editor does not
  // start an edit.
  if (!shift.Empty() || ReadOnly() || !DataLink()->Edit())
    return false;
  StepValue(up);
  return true;
}

bool TCustomDBNumberEditXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  if (FCalculatorShown) {
    // The delta travels in the high word of WPARAM; the cast to Word turns -120 into 0xFF88.
    FCalculator->Perform(WM_MOUSEWHEEL, MakeWParam(0, static_cast<Word>(-WHEEL_DELTA)), 0);
    return true;
  }
  if (TCustomDBEditXo::DoMouseWheelDown(shift, mousePos))
    return true;
  return WheelStep(false, shift);
}

bool TCustomDBNumberEditXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (FCalculatorShown) {
    FCalculator->Perform(WM_MOUSEWHEEL, MakeWParam(0, WHEEL_DELTA), 0);
    return true;
  }
  if (TCustomDBEditXo::DoMouseWheelUp(shift, mousePos))
    return true;
  return WheelStep(true, shift);
}

// --- The calculator ------------------------------------------------------------------------------

TPopupCalculatorXo* TCustomDBNumberEditXo::PopupCalculator() {
  // Created on first use, with the editor as the component owner that frees it.
  if (!FCalculator) {
    FCalculator = new TPopupCalculatorXo(this);
    FCalculator->SetVisible(false);
  }
  return FCalculator;
}

void TCustomDBNumberEditXo::DropDown() {
  TCustomDBEditXo::DropDown();
  if (FCalculatorShown)
    return;
  // The handler runs before FValue is read, so a value it sets is the one the calculator opens
  // with.
  if (OnDropDown)
    OnDropDown(this);
  TPopupCalculatorXo* calculator = PopupCalculator();
  ICalculatorValueXo* value = calculator;
  value->SetValue(VarIsNull(FValue) || VarIsEmpty(FValue) ? Variant(0.0) : FValue);
  value->SetFlat(Flat());
  const TPoint p = CalcDropDownPositionForControl(this, calculator,
                                                  BiDiMode() == bdRightToLeft ? daRight : daLeft);
  // SWP_NOACTIVATE leaves the focus in the editor, which is why Dispatch has to pass keys on.
  SetWindowPos(calculator->Handle(), HWND_TOPMOST, p.X, p.Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FCalculatorShown = true;
  SetDroppedDown(true);
  SetSelLength(0);
}

void TCustomDBNumberEditXo::CloseUp(bool accept) {
  if (!FCalculatorShown)
    return;
  ShowWindow(FCalculator->Handle(), SW_HIDE);
  // Cleared before the base call and OnCloseUp, so that a CloseUp made from either returns at
  // once.
  FCalculatorShown = false;
  SetDroppedDown(false);
  TCustomDBEditXo::CloseUp(accept);
  if (HandleAllocated())
    PostMessage(Handle(), WM_EDITBUTTON_CLOSEDUP, ButtonControl(0)->Tag(), 0);
  if (accept && !ReadOnly() && DataLink()->Edit()) {
    const Variant value = static_cast<ICalculatorValueXo*>(FCalculator)->GetValue();
    const TVarType type = VarType(value);
    // A result of another type leaves FValue as it was, though OnCloseUp still receives accept as
    // passed in.
    if (type == varSmallint || type == varInteger || type == varSingle || type == varDouble ||
        type == varCurrency) {
      // A result has as many decimals as the editor keeps, as a typed one.
      InternalSetValue(static_cast<Double>(CheckValue(static_cast<Double>(value))));
      DataLink()->Modified();
      if (Focused())
        SelectAll();
    }
  }
  if (OnCloseUp)
    OnCloseUp(this, accept);
}

// While the calculator shows, the keys it works with go to it.
void TCustomDBNumberEditXo::Dispatch(TMessage& message) {
  if (FCalculatorShown) {
    const bool keyMessage =
        message.Msg == WM_KEYDOWN || message.Msg == WM_CHAR || message.Msg == WM_SYSKEYDOWN;
    const WPARAM code = message.WParam;
    // Escape (27) is not among these codes and takes the normal path to KeyPress, which closes
    // without accepting.
    if (keyMessage && (code == 8 || code == 13 || (code >= 32 && code <= 126))) {
      message.Result = FCalculator->Perform(message.Msg, message.WParam, message.LParam);
      return;
    }
    // Claiming Enter and Escape keeps the form from using them for its default and cancel buttons.
    if (message.Msg == CM_WANTSPECIALKEY && (code == VK_RETURN || code == VK_ESCAPE)) {
      message.Result = 1;
      return;
    }
  }
  TCustomDBEditXo::Dispatch(message);
}
