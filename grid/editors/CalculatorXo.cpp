/*
 * Builds a keypad of flat buttons under a one-line display and runs it as a small state machine.
 * Buttons, typed characters and Delete all end in CalcKey, which edits the display text or applies
 * an operator. The display text itself is the current number: DisplayValue parses it back whenever
 * a calculation needs it, while FOperand and FOperator hold the left side and the pending
 * operation. FStatus tells whether the next digit starts a new number, extends the current one or
 * is ignored after an error. The popup variant puts itself in front of CalcKey and the window
 * messages to decide when its owner should close it.
 */
#include "grid/editors/CalculatorXo.h"

#include <cmath>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"

namespace {

// Control characters as a key press delivers them: Ctrl with a letter gives the letter's place in
// the alphabet, so Ctrl+C is 3 and Ctrl+V is 22.
constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kEscape = 27;
constexpr char kCtrlC = 3;
constexpr char kCtrlV = 22;

// The keypad as laid out at 96 pixels per inch with a text height of 13.
struct TKeyDef {
  // Indexes both FButtons and kTagKeys, so a key's tag and its place in kTagKeys must change
  // together.
  Integer Tag;
  const char* Caption;
  Integer Left;
  Integer Top;
  Integer Width;
  Integer Height;
  TColor FontColor;
};

constexpr TKeyDef kKeys[] = {
    {1, "7", 6, 29, 27, 22, clBlue},      {2, "8", 35, 29, 27, 22, clBlue},
    {3, "9", 64, 29, 27, 22, clBlue},     {4, "/", 93, 29, 27, 22, clRed},
    {5, "sqrt", 122, 29, 27, 22, clBlue}, {6, "C", 151, 29, 27, 46, clRed},
    {7, "4", 6, 53, 27, 22, clBlue},      {8, "5", 35, 53, 27, 22, clBlue},
    {9, "6", 64, 53, 27, 22, clBlue},     {10, "*", 93, 53, 27, 22, clRed},
    {11, "%", 122, 53, 27, 22, clBlue},   {12, "Cancel", 151, 52, 27, 23, clRed},
    {13, "1", 6, 77, 27, 22, clBlue},     {14, "2", 35, 77, 27, 22, clBlue},
    {15, "3", 64, 77, 27, 22, clBlue},    {16, "-", 93, 77, 27, 22, clRed},
    {17, "1/x", 122, 77, 27, 22, clBlue}, {18, "<-", 151, 77, 27, 22, clRed},
    {19, "0", 6, 101, 27, 22, clBlue},    {20, "+/-", 35, 101, 27, 22, clBlue},
    {21, ".", 64, 101, 27, 22, clBlue},   {22, "+", 93, 101, 27, 22, clRed},
    {23, "Ok", 122, 101, 56, 22, clRed},
};
// The keypad's outer edges plus a margin: the right column ends at 151 + 27 = 178 and leaves 6
// pixels, the bottom row ends at 101 + 22 = 123 and leaves 4.
constexpr Integer kClientWidth = 184;
constexpr Integer kClientHeight = 127;
constexpr Integer kDesignTextHeight = 13;

// Enter counts as an operator and is stored in FOperator like the others; ApplyOperator finds no
// arithmetic for it, so it acts as "=".
bool IsOperatorKey(char key) {
  return key == kEnter || key == '%' || key == '*' || key == '+' || key == '-' || key == '/' ||
         key == '=';
}

}  // namespace

// Entry 0 belongs to no button. The 'A' of tag 12 matches no branch in CalcKey, so that key
// changes neither the number nor the operator.
const std::array<char, TCalculatorXo::kButtonCount> TCalculatorXo::kTagKeys = {
    '\0', '7', '8', '9', '/', 'S', 'C',  '4', '5', '6', '*', '%',
    'A',  '1', '2', '3', '-', 'R', '\b', '0', 'I', '.', '+', '='};

// The order matters: the buttons copy the font, so its height is set first; scaling needs the
// finished keypad, and the control is fitted around it last.
TCalculatorXo::TCalculatorXo(TComponent* owner) : TCustomControl(owner) {
  FPixelsPerInch = Screen->PixelsPerInch();
  SetColor(clBtnFace);
  Font()->SetHeight(-11);
  BuildKeypad();
  ScaleToFont();
  FitToKeypad();
}

void TCalculatorXo::BuildKeypad() {
  FPanel1 = new TPanel(this);
  FPanel1->SetParent(this);
  FPanel1->SetBounds(6, 4, 171, 19);
  FPanel1->SetBevelOuter(bvNone);
  FPanel1->SetBorderWidth(2);
  FPanel1->SetColor(clWindow);
  FTextBox = new TLabel(this);
  FTextBox->SetParent(FPanel1);
  FTextBox->SetAutoSize(false);
  FTextBox->SetBounds(2, 1, 166, 17);
  FTextBox->SetAlignment(taRightJustify);
  FTextBox->SetLayout(tlCenter);
  FTextBox->SetColor(clWindow);
  FTextBox->SetCaption("0");
  for (const TKeyDef& def : kKeys) {
    auto* button = new TSpeedButtonXo(this);
    button->SetParent(this);
    button->SetBounds(def.Left, def.Top, def.Width, def.Height);
    button->SetFlat(true);
    button->SetLayout(blGlyphRight);
    button->SetTransparent(false);
    button->SetCaption(def.Caption);
    // Each button keeps its own copy of the font, because the parent's would override the key's
    // colour.
    button->SetParentFont(false);
    button->Font()->Assign(Font());
    button->Font()->SetColor(def.FontColor);
    button->SetTag(def.Tag);
    button->SetStyle(ebsGlyphXo);
    button->SetActive(true);
    button->OnClick = [this](TObject* sender) { SpeedButtonClick(sender); };
    FButtons[def.Tag] = button;
  }
  // "Cancel" lies under "C", which covers it whole.
  FButtons[12]->SendToBack();
  FEqual = FButtons[23];
}

// The keypad was laid out for a text height of 13 pixels; another font
// scales it.
void TCalculatorXo::ScaleToFont() {
  Canvas()->Font()->Assign(Font());
  const Integer textHeight = Canvas()->TextHeight("0");
  if (textHeight > 0 && textHeight != kDesignTextHeight)
    ScaleBy(textHeight, kDesignTextHeight);
}

// Works from the design size, not the current one, so calling it again does not add up. With a
// text height of 16 the client area becomes 184 * 16 / 13 = 226 by 127 * 16 / 13 = 156, plus the
// frame.
void TCalculatorXo::FitToKeypad() {
  const Integer extent = GetBorderExtent();
  Integer right = kClientWidth;
  Integer bottom = kClientHeight;
  Canvas()->Font()->Assign(Font());
  const Integer textHeight = Canvas()->TextHeight("0");
  if (textHeight > 0 && textHeight != kDesignTextHeight) {
    right = MulDiv(right, textHeight, kDesignTextHeight);
    bottom = MulDiv(bottom, textHeight, kDesignTextHeight);
  }
  SetBounds(Left(), Top(), right + extent, bottom + extent);
}

void TCalculatorXo::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  AddBorderStyle(params, FBorderStyle);
}

// Asks CreateParams which frame the window would get and adds up its thickness: 1 pixel a side for
// a border, 2 for a client edge, doubled for both sides. A client edge alone gives 4.
Integer TCalculatorXo::GetBorderExtent() const {
  TCreateParams params;
  const_cast<TCalculatorXo*>(this)->CreateParams(params);
  Integer edge = 0;
  if (params.Style & WS_BORDER)
    edge += 1;
  if (params.ExStyle & WS_EX_CLIENTEDGE)
    edge += 2;
  return 2 * edge;
}

void TCalculatorXo::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle)
    return;
  // The keypad keeps its size; the frame around it changes.
  const Integer keypadWidth = Width() - GetBorderExtent();
  const Integer keypadHeight = Height() - GetBorderExtent();
  // GetBorderExtent depends on this field through CreateParams, so the keypad's size has to be
  // taken before the change and the new extent added after it.
  FBorderStyle = value;
  if (HandleAllocated())
    RecreateWnd();
  SetBounds(Left(), Top(), keypadWidth + GetBorderExtent(), keypadHeight + GetBorderExtent());
}

// A stored 0 means that no resolution is kept, and the screen's is reported instead.
Integer TCalculatorXo::PixelsPerInch() const {
  return FPixelsPerInch != 0 ? FPixelsPerInch : Screen->PixelsPerInch();
}

// A stream read in does not clear a resolution with 0 when none is kept.
void TCalculatorXo::SetPixelsPerInch(Integer value) {
  if (value != PixelsPerInch() && (value == 0 || value > 35) &&
      (!ComponentState().Contains(csLoading) || FPixelsPerInch != 0))
    FPixelsPerInch = value;
}

TSpeedButtonXo* TCalculatorXo::Button(Integer tag) const {
  return tag > 0 && tag < kButtonCount ? FButtons[tag] : nullptr;
}

void TCalculatorXo::SetFlat(bool value) {
  FFlat = value;
  // Slot 0 is empty because the tags start at 1, hence the null test.
  for (TSpeedButtonXo* button : FButtons)
    if (button)
      button->SetFlat(value);
}

// The value comes from the rounded text, not from a hidden full-precision result: 3 followed by
// 1/x shows 0.333333333333333, and multiplying that by 3 gives 0.999999999999999. The error text
// is no number, so it is never parsed.
Extended TCalculatorXo::DisplayValue() const {
  if (FStatus == csError)
    return 0;
  return StrToFloat(Trim(DisplayText()));
}

// The keypad computes in Extended, but hands its value on as a double: a
// value beyond a double's range is an error, as a division by zero.
void TCalculatorXo::ShowValue(Extended value) {
  if (!std::isfinite(static_cast<double>(value))) {
    ShowError();
    return;
  }
  // FStatus stays as it is here, so a caller that ends an entry or leaves the error state must set
  // it beforehand.
  FTextBox->SetCaption(FloatToStrF(value, ffGeneral, 15, 0));
}

void TCalculatorXo::ShowError() {
  FStatus = csError;
  FTextBox->SetCaption("Error");
}

void TCalculatorXo::Clear() {
  FStatus = csValid;
  ShowValue(0);
  // "=" stands for no pending operation.
  FOperator = '=';
  FOperand = 0;
}

// The first key after a result starts a fresh number at "0"; during an entry or an error nothing
// changes.
void TCalculatorXo::BeginEntry() {
  if (FStatus != csValid)
    return;
  FStatus = csEntering;
  FTextBox->SetCaption("0");
}

void TCalculatorXo::TypeDigit(char digit) {
  BeginEntry();
  AnsiString text = DisplayText();
  if (text == "0")
    text.clear();
  // A number shown with an exponent takes no more digits, since they would extend the exponent.
  if (text.find('E') != AnsiString::npos)
    return;
  // Pos gives 1 for a leading minus and 0 without one, so the sign does not use up any of the 15
  // characters; a decimal separator does.
  const Integer signPosition = static_cast<Integer>(Pos("-", text));
  if (static_cast<Integer>(text.size()) < 15 + signPosition)
    text += digit;
  FTextBox->SetCaption(text);
}

void TCalculatorXo::TypeDecimalPoint() {
  BeginEntry();
  const AnsiString text = DisplayText();
  if (text.find(FormatSettings.DecimalSeparator) == AnsiString::npos)
    FTextBox->SetCaption(text + FormatSettings.DecimalSeparator);
}

// On a finished result BeginEntry has already put "0" there, so Backspace clears it whole. During
// an entry the last character goes, and a lone digit, signed or not, becomes "0": "-5" gives "0",
// "-52" gives "-5".
void TCalculatorXo::TypeBackspace() {
  BeginEntry();
  AnsiString text = DisplayText();
  if (text.size() == 1 || (text.size() == 2 && text[0] == '-'))
    text = "0";
  else
    text.pop_back();
  FTextBox->SetCaption(text);
}

// Completes a pending operation when an entry was made; in any case the
// key becomes the pending operator and the shown value its left operand.
void TCalculatorXo::ApplyOperator(char key) {
  // Without a new entry the operator is only replaced: 5 + * 3 = gives 15, because "*" finds the
  // status csValid and computes nothing.
  if (FStatus == csEntering) {
    FStatus = csValid;
    Extended x = DisplayValue();
    // Percent turns the entry into a share before the pending operation runs. 200 + 10 % makes x =
    // 200 * 10 / 100 = 20 and shows 220; 200 * 10 % makes x = 0.1 and shows 20.
    if (key == '%') {
      if (FOperator == '*' || FOperator == '/')
        x = x / 100;
      else if (FOperator == '+' || FOperator == '-')
        x = FOperand * x / 100;
    }
    switch (FOperator) {
      case '*':
        ShowValue(FOperand * x);
        break;
      case '+':
        ShowValue(FOperand + x);
        break;
      case '-':
        ShowValue(FOperand - x);
        break;
      case '/':
        if (x == 0)
          ShowError();
        else
          ShowValue(FOperand / x);
        break;
      // With "=", Enter or "%" stored, nothing is pending and the entry itself is the result.
      default:
        ShowValue(x);
        break;
    }
  }
  // Read after the calculation, so that chained operations go on from the shown result: 2 + 3 * 4
  // = gives 20, strictly from left to right. After an error the operand becomes 0.
  FOperator = key;
  FOperand = DisplayValue();
}

void TCalculatorXo::PasteValue() {
  TClipboard* clipboard = Clipboard();
  if (!clipboard->HasFormat(CF_TEXT))
    return;
  ShowValue(StrToFloat(Trim(clipboard->AsText())));
}

// The caption doubles as state: the popup takes "Ok" as permission to close. After 5 + it still
// reads "Ok", the digit 3 turns it to "=", and pressing that shows 8 and brings "Ok" back.
void TCalculatorXo::UpdateEqualCaption() {
  const bool pending =
      FOperand != 0 && FStatus == csEntering &&
      (FOperator == '*' || FOperator == '+' || FOperator == '-' || FOperator == '/');
  FEqual->SetCaption(pending ? "=" : "Ok");
}

void TCalculatorXo::CalcKey(char key) {
  // The cast to unsigned char matters because toupper is undefined for negative values other than
  // EOF. Upper-casing lets c, i, r and s work as typed.
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  // In the error state every key but "C" is turned into a null character that matches no branch,
  // so Esc does not clear an error here.
  if (FStatus == csError && key != 'C')
    key = '\0';
  // Point and comma both type the separator of the current format settings, so the numeric keypad
  // works in any locale.
  if (key == FormatSettings.DecimalSeparator || key == '.' || key == ',') {
    TypeDecimalPoint();
    return;
  }
  if (key >= '0' && key <= '9') {
    TypeDigit(key);
  } else if (key == kBackspace) {
    TypeBackspace();
  } else if (IsOperatorKey(key)) {
    ApplyOperator(key);
  } else if (key == kEscape || key == 'C') {
    Clear();
  } else if (key == 'I') {
    // The status is kept, so the sign can change in the middle of an entry: 1, 2, negate, 3 gives
    // -123.
    ShowValue(-DisplayValue());
  } else if (key == 'R') {
    if (FStatus != csError) {
      // Ends the entry first, so that the next digit starts a new number and ShowError can still
      // set the error state afterwards.
      FStatus = csValid;
      const Extended value = DisplayValue();
      if (value == 0)
        ShowError();
      else
        ShowValue(1 / value);
    }
  } else if (key == 'S') {
    if (FStatus != csError) {
      FStatus = csValid;
      const Extended value = DisplayValue();
      if (value < 0)
        ShowError();
      else
        ShowValue(std::sqrt(value));
    }
  } else if (key == kCtrlC) {
    Clipboard()->SetAsText(DisplayText());
  } else if (key == kCtrlV) {
    PasteValue();
  }
  UpdateEqualCaption();
}

void TCalculatorXo::SpeedButtonClick(TObject* sender) {
  auto* control = dynamic_cast<TComponent*>(sender);
  if (!control)
    return;
  // The tag picks the key, so any component with a tag from 0 to 23 can send one; other tags would
  // read outside the table and raise an error.
  const intptr_t tag = control->Tag();
  if (tag < 0 || tag >= kButtonCount)
    throw ERangeError("Range check error");
  CalcKey(kTagKeys[static_cast<std::size_t>(tag)]);
}

void TCalculatorXo::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  CalcKey(key);
}

void TCalculatorXo::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  // Delete produces no character message, so it is caught here and handled as "C".
  if (key == VK_DELETE)
    CalcKey('C');
}

// Steps the shown value by one unless the inherited handling used the wheel. FStatus is kept, so
// an entry stays an entry. The result is true in every case, which keeps the wheel from going
// further.
bool TCalculatorXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  if (!TCustomControl::DoMouseWheelDown(shift, mousePos) && FStatus != csError)
    ShowValue(DisplayValue() - 1);
  return true;
}

bool TCalculatorXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!TCustomControl::DoMouseWheelUp(shift, mousePos) && FStatus != csError)
    ShowValue(DisplayValue() + 1);
  return true;
}

// --- TPopupCalculatorXo ----------------------------------------------------------------------

TPopupCalculatorXo::TPopupCalculatorXo(TComponent* owner) : TCalculatorXo(owner) {
  TControlStyle style = ControlStyle();
  SetControlStyle(style.Include(csReplicatable));
  SetParentCtl3D(false);
  SetCtl3D(true);
  SetTabStop(false);
  TCalculatorXo::SetFlat(true);
  Panel1()->SetParentBackground(false);
  // The keypad moves inside the 3-D frame.
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* child = Controls(i);
    child->SetBounds(child->Left() + BorderWidthXo(), child->Top() + BorderWidthXo(),
                     child->Width(), child->Height());
  }
  // The base constructor fitted the control with its own GetBorderExtent, since overrides do not
  // apply yet during base construction. Fitting again here adds the popup's frame, 2 pixels a side
  // while Ctl3D.
  FitToKeypad();
}

void TPopupCalculatorXo::CreateParams(TCreateParams& params) {
  TCalculatorXo::CreateParams(params);
  // Assigned, not combined, to drop the child style of an ordinary control: the calculator is a
  // top-level popup that can reach beyond its owner's window. WS_EX_NOACTIVATE keeps a click on it
  // from activating it.
  params.Style = WS_POPUP | (Ctl3D() ? 0 : WS_BORDER);
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WindowClass.style |= CS_SAVEBITS;
  params.WndParent = nullptr;
}

// accept tells the owner whether to take the value. An owner without the drop-down interface is
// left alone.
void TPopupCalculatorXo::CloseUpOwner(bool accept) {
  if (auto* owner = dynamic_cast<IDropDownOwnerXo*>(Owner()))
    owner->CloseUp(accept);
}

void TPopupCalculatorXo::CalcKey(char key) {
  // Tests the caption before the base class can change it, so the press that completes 5 + 3 only
  // shows 8, and the next one closes with it.
  if ((key == '=' || key == kEnter) && spEqual()->Caption() == "Ok") {
    CloseUpOwner(true);
    return;
  }
  TCalculatorXo::CalcKey(key);
}

void TPopupCalculatorXo::KeyDown(Word& key, TShiftState shift) {
  TCalculatorXo::KeyDown(key, shift);
  if (key == VK_ESCAPE) {
    CloseUpOwner(false);
    key = 0;
  }
}

void TPopupCalculatorXo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      // The inherited handler sets the result first; the flags are then added, so that arrows, Tab
      // and characters reach the calculator instead of moving the focus in a dialog.
      TCalculatorXo::Dispatch(message);
      message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    case CM_WANTSPECIALKEY:
      if (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE) {
        CloseUpOwner(message.WParam == VK_RETURN);
        message.Result = 1;
        return;
      }
      break;
    case WM_DROPDOWN_CLOSEUP:
      CloseUpOwner(false);
      return;
    case WM_CANCELMODE:
      TCalculatorXo::Dispatch(message);
      // A popup that is already hidden must not ask its owner to close a second time.
      if (Visible())
        CloseUpOwner(false);
      return;
    default:
      break;
  }
  TCalculatorXo::Dispatch(message);
}

void TPopupCalculatorXo::Paint() {
  TCalculatorXo::Paint();
  DrawBorder();
}

// A frame in the 3-D dark-shadow colour with a raised inner edge inside.
void TPopupCalculatorXo::DrawBorder() {
  if (!Ctl3D())
    return;
  // Two frames of one pixel each fill the 2 pixels that the constructor kept free by moving the
  // keypad.
  TRect r = Rect(0, 0, Width(), Height());
  Canvas()->Brush()->SetColor(cl3DDkShadow);
  Canvas()->FrameRect(r);
  r = Rect(1, 1, Width() - 1, Height() - 1);
  DrawEdge(Canvas(), r, BDR_RAISEDINNER, BF_RECT);
}

bool TPopupCalculatorXo::IsOkShown() {
  return spEqual()->Caption() == "Ok";
}

Variant TPopupCalculatorXo::GetValue() {
  if (Status() == csError)
    return Variant::MakeError(-1);
  return static_cast<double>(DisplayValue());
}

void TPopupCalculatorXo::SetValue(const Variant& value) {
  // Clearing first drops a pending operation and the error state, which ShowValue alone would
  // leave in place. Null and empty values show 0.
  Clear();
  ShowValue(VarIsNull(value) || VarIsEmpty(value) ? 0 : static_cast<Double>(value));
}
