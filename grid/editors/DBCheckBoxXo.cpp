/*
 * Shows a data field, or a value of its own when it is not bound to data, as a three-state check
 * box and writes the user's choice back. Data flows in through the link's data-change event, where
 * GetFieldState turns the field into a state, and out through UpdateData, which lets a handler
 * take over or writes the field itself. Mouse and keyboard go through Toggle, which only marks the
 * link as modified, whereas SetState writes at once. InternalSetState is the one place that
 * changes FState, and it also raises OnClick. Painting draws the box and caption from that state.
 */
#include "grid/editors/DBCheckBoxXo.h"

#include <algorithm>

#include "grid/editors/ButtonPainting.h"
#include "platform/data/FieldTypes.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Themes.h"

namespace {

// The command notification code of a click.
constexpr Word kButtonClicked = 0;

// The first entry of a ";"-separated list, trimmed.
AnsiString FirstEntry(const AnsiString& list) {
  // Without a semicolon find returns npos and substr takes the whole text. "Y; Yes" gives "Y".
  return Trim(list.substr(0, list.find(';')));
}

}  // namespace

// Compares trimmed entries without regard to case. Empty text matches only a list that has an
// empty entry: "Y;Yes;" accepts it, "Y;Yes" does not, and an empty list accepts nothing else.
bool ValueListMatches(const AnsiString& list, const AnsiString& text) {
  bool emptyEntry = list.empty() || list.back() == ';';
  std::size_t start = 0;
  // The bound includes the list's size, so the empty entry after a trailing semicolon is visited
  // too; the next start then lies past the end and stops the loop.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == AnsiString::npos)
      end = list.size();
    const AnsiString entry = Trim(list.substr(start, end - start));
    if (entry.empty())
      emptyEntry = true;
    else if (AnsiCompareText(entry, text) == 0)
      return true;
    start = end + 1;
  }
  return emptyEntry && text.empty();
}

TCustomDBCheckBoxXo::TCustomDBCheckBoxXo(TComponent* owner)
    : TButtonControl(owner),
      FDataLink(std::make_unique<TFieldDataLinkXo>()),
      FValueChecked(DBConsts::STextTrue),
      FValueUnchecked(DBConsts::STextFalse) {
  SetBounds(Left(), Top(), 97, 17);
  SetTabStop(true);
  TControlStyle style = ControlStyle();
  // Without csDoubleClicks the second press of a quick pair counts as an ordinary click, so fast
  // clicking toggles each time.
  SetControlStyle(style.Exclude(csDoubleClicks).Include(csReplicatable));
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
  FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
  // GetFieldState reads a null or empty unbound value as grayed, so an explicit false makes an
  // unbound box start unchecked.
  FDataLink->SetValue(false);
}

TCustomDBCheckBoxXo::~TCustomDBCheckBoxXo() {
  // The handlers capture this object, so they are removed before the link is torn down and could
  // still call them.
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
}

void TCustomDBCheckBoxXo::SetDataSource(TDataSource* value) {
  FDataLink->SetDataSource(value);
  // Asks to be told when the data source is destroyed; Notification then drops the reference,
  // which would otherwise dangle.
  if (value)
    value->FreeNotification(this);
}

void TCustomDBCheckBoxXo::Notification(TComponent* component, TOperation operation) {
  TButtonControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == DataSource())
    SetDataSource(nullptr);
}

void TCustomDBCheckBoxXo::SetValueChecked(const AnsiString& value) {
  FValueChecked = value;
  // The same field text may match differently under the new list, so the state is worked out
  // again.
  DataChange();
}

void TCustomDBCheckBoxXo::SetValueUnchecked(const AnsiString& value) {
  FValueUnchecked = value;
  DataChange();
}

bool TCustomDBCheckBoxXo::IsValueCheckedStored() const {
  return FValueChecked != DBConsts::STextTrue;
}

bool TCustomDBCheckBoxXo::IsValueUncheckedStored() const {
  return FValueUnchecked != DBConsts::STextFalse;
}

// The data source travels by its name.
void TCustomDBCheckBoxXo::DefineProperties(TFiler* filer) {
  TButtonControl::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
}

void TCustomDBCheckBoxXo::SetFlat(bool value) {
  FFlat = value;
  Invalidate();
}

void TCustomDBCheckBoxXo::SetAlwaysShowBorder(bool value) {
  FAlwaysShowBorder = value;
  Invalidate();
}

void TCustomDBCheckBoxXo::SetAlignment(TAlignment value) {
  FAlignment = value;
  Invalidate();
}

// With the lists untouched, a Boolean field is read as a value and not by its text, so the wording
// of its display text does not matter.
bool TCustomDBCheckBoxXo::IsBooleanWithDefaultLists() const {
  return Field() && Field()->DataType() == ftBoolean && FValueChecked == DBConsts::STextTrue &&
         FValueUnchecked == DBConsts::STextFalse;
}

// A missing field gives unchecked, a null value grayed. For other fields the checked list is tried
// first and wins when both lists contain the text; text found in neither gives grayed.
TCheckBoxState TCustomDBCheckBoxXo::GetFieldState() const {
  if (IsDataIndependent()) {
    const Variant& value = FDataLink->UnboundValue();
    if (VarIsNull(value) || VarIsEmpty(value))
      return cbGrayed;
    return static_cast<bool>(value) ? cbChecked : cbUnchecked;
  }
  TField* field = Field();
  if (!field)
    return cbUnchecked;
  if (IsBooleanWithDefaultLists()) {
    if (field->IsNull())
      return cbGrayed;
    return field->AsBoolean() ? cbChecked : cbUnchecked;
  }
  const AnsiString text = field->Text();
  if (ValueListMatches(FValueChecked, text))
    return cbChecked;
  if (ValueListMatches(FValueUnchecked, text))
    return cbUnchecked;
  return cbGrayed;
}

void TCustomDBCheckBoxXo::DataChange() {
  InternalSetState(GetFieldState());
  // InternalSetState marks a changed state as modified, so the flag has to be cleared after it:
  // this change came from the data, not from the user.
  FModifiedSinceData = false;
}

// An unchanged state raises no click and leaves the modified flag alone. The new state is stored
// before OnClick runs, so a handler already sees it.
void TCustomDBCheckBoxXo::InternalSetState(TCheckBoxState value) {
  if (value == FState)
    return;
  FState = value;
  if (!ClicksDisabled() && OnClick)
    OnClick(this);
  Invalidate();
  FModifiedSinceData = true;
}

void TCustomDBCheckBoxXo::SetState(TCheckBoxState value) {
  if (ComponentState().Contains(csDesigning) && !IsDataIndependent())
    return;
  if (!IsDataIndependent() && FDataLink->DataSet())
    FDataLink->DataSet()->Edit();
  InternalSetState(value);
  // An OnUpdateData handler may set the state itself; returning here keeps that from calling the
  // handler again without end.
  if (FInUpdate)
    return;
  try {
    UpdateData();
  } catch (...) {
    // When the write fails, the box goes back to the field's value before the caller sees the
    // error.
    FDataLink->Reset();
    throw;
  }
}

// Unchecked, (grayed when allowed,) checked, unchecked; grayed goes to
// checked. Written when the record is updated.
void TCustomDBCheckBoxXo::Toggle() {
  // When the link refuses editing, the box keeps its state and nothing is marked as modified.
  if (!FDataLink->Edit())
    return;
  switch (FState) {
    case cbUnchecked:
      InternalSetState(FAllowGrayed ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      InternalSetState(cbUnchecked);
      break;
    case cbGrayed:
      InternalSetState(cbChecked);
      break;
  }
  FDataLink->Modified();
  Invalidate();
}

void TCustomDBCheckBoxXo::UpdateData() {
  bool handled = false;
  if (OnUpdateData) {
    TFlagSetter inUpdate(FInUpdate);
    OnUpdateData(this, handled);
  }
  if (!handled)
    WriteValueToField();
}

// Mirrors GetFieldState. Grayed clears the field, and text fields get the first entry of the
// matching list: with "Y;Yes" a field that held "Yes" reads "Y" after being unchecked and checked
// again.
void TCustomDBCheckBoxXo::WriteValueToField() {
  if (IsDataIndependent()) {
    FDataLink->SetValue(FState == cbGrayed ? Null() : Variant(FState == cbChecked));
    return;
  }
  TField* field = Field();
  if (!field)
    return;
  if (FState == cbGrayed)
    field->Clear();
  else if (field->DataType() == ftBoolean)
    field->SetAsBoolean(FState == cbChecked);
  else
    field->SetText(FirstEntry(FState == cbChecked ? FValueChecked : FValueUnchecked));
}

// Raises no OnClick itself; InternalSetState does so when the state changes.
void TCustomDBCheckBoxXo::Click() {
  Toggle();
}

void TCustomDBCheckBoxXo::KeyDown(Word& key, TShiftState shift) {
  TButtonControl::KeyDown(key, shift);
  if (key == VK_SPACE) {
    // Space only shows the box pressed here; the toggle follows on release, as with the mouse.
    FSpacePressed = true;
    Invalidate();
    key = 0;
  }
}

void TCustomDBCheckBoxXo::KeyUp(Word& key, TShiftState shift) {
  TButtonControl::KeyUp(key, shift);
  // A release counts only if the press arrived here too, so a space pressed in another control
  // that then passed on the focus toggles nothing.
  if (key == VK_SPACE && FSpacePressed) {
    FSpacePressed = false;
    Toggle();
    key = 0;
  }
}

void TCustomDBCheckBoxXo::KeyPress(char& key) {
  TButtonControl::KeyPress(key);
  if (key == ' ' || key == 8) {
    FDataLink->Edit();
  } else if (key == 27) {
    // Esc discards the pending change and shows the field's value again.
    FDataLink->Reset();
    key = 0;
  }
}

void TCustomDBCheckBoxXo::DoExit() {
  try {
    FDataLink->UpdateRecord();
  } catch (...) {
    // A value that cannot be written keeps the focus here, and the inherited exit handling is
    // skipped because the error goes on to the caller.
    SetFocus();
    throw;
  }
  TButtonControl::DoExit();
}

void TCustomDBCheckBoxXo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_WANTSPECIALKEY:
      // Esc is claimed only while there is a change to undo; otherwise it stays available to the
      // form, for example for its Cancel button.
      if (message.WParam == VK_ESCAPE && FModifiedSinceData) {
        message.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!TakeFocusForPress())
        return;
      break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      // The press ends outside the control: no click follows.
      ControlStateRef().Exclude(csClicked);
      if (FPressed) {
        FPressed = false;
        Invalidate();
      }
      break;
    case CN_COMMAND:
      // The high word of WParam carries the notification code. ClicksDisabled blocks the toggle
      // while TakeFocusForPress is moving the focus.
      if (HiWord(static_cast<std::uintptr_t>(message.WParam)) == kButtonClicked &&
          !ClicksDisabled())
        Toggle();
      return;
    default:
      break;
  }
  TButtonControl::Dispatch(message);
}

// A press on an unfocused check box first takes the focus, without a click
// from the state changes that leaving the other control may cause; a press
// that could not take the focus is swallowed.
bool TCustomDBCheckBoxXo::TakeFocusForPress() {
  // A box that already has the focus, is being designed or cannot take the focus lets the press
  // through unchanged.
  if (Focused() || ComponentState().Contains(csDesigning) || !CanFocus())
    return true;
  SetClicksDisabled(true);
  // The focus also fails to arrive when the control that has it cannot be
  // left (its error is on its way to the user): the press is swallowed then
  // too, so that its release toggles nothing.
  TryFinally([this] { SetFocus(); },
             [this] {
               SetClicksDisabled(false);
               if (Focused())
                 return;
               // Mouse capture and csClicked would each let the coming release count as a click,
               // so both are dropped.
               if (MouseCapture())
                 SetMouseCapture(false);
               ControlStateRef().Exclude(csClicked);
             });
  return Focused();
}

void TCustomDBCheckBoxXo::Paint() {
  // A copy painted for another record (grid rows and similar) shows that
  // record's value, plain.
  if (ControlState().Contains(csPaintCopy)) {
    DrawCheckBox(GetFieldState(), false, false, false);
    return;
  }
  // A mouse press looks pressed only while the pointer is over the box; the space bar needs no
  // pointer.
  const bool down = (FHot && FPressed) || FSpacePressed;
  DrawCheckBox(FState, Focused(), down, FHot);
}

// The box on the side the alignment leaves free (mirrored right to left),
// the caption beside it with a 5-pixel gap.
void TCustomDBCheckBoxXo::DrawCheckBox(TCheckBoxState state, bool focused, bool down, bool hot) {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  const bool rightToLeft = BiDiMode() == bdRightToLeft;
  // The alignment names the caption's side: left-justified text puts the box on the right, and in
  // right-to-left mode right-justified text does so.
  const bool boxRight = FAlignment == (rightToLeft ? taRightJustify : taLeftJustify);
  const TRect box = AlignCheckBoxRect(client, boxRight ? 1 : 0, 1);
  TRect caption = client;
  if (boxRight)
    caption.Right = box.Left - 5;
  else
    caption.Left = box.Right + 5;
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  // Measured on a copy, because DT_CALCRECT overwrites the rectangle with the text's size.
  TRect measure = caption;
  DrawText(canvas, Caption(), -1, measure, DT_SINGLELINE | DT_CALCRECT);
  // In right-to-left mode with the box on the right, the text is pushed against the box; otherwise
  // it starts at the left edge of its area.
  const Integer textLeft =
      rightToLeft && FAlignment == taRightJustify ? caption.Right - measure.Width() : caption.Left;
  // Centred vertically: in a client height of 17, text 13 pixels high starts at (0 + 17 - 13) / 2
  // = 2 and ends at 15.
  TRect text = Rect(textLeft, (client.Top + client.Bottom - measure.Height()) / 2,
                    textLeft + measure.Width(), 0);
  text.Bottom = text.Top + measure.Height();
  if (Enabled()) {
    DrawText(canvas, Caption(), -1, text, DT_SINGLELINE);
  } else {
    // Embossed: a highlight one pixel right and down under the gray text.
    TRect shifted = Rect(text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1);
    canvas->Font()->SetColor(clHighlightText);
    DrawText(canvas, Caption(), -1, shifted, DT_SINGLELINE);
    canvas->Font()->SetColor(clGrayText);
    DrawText(canvas, Caption(), -1, text, DT_SINGLELINE);
  }
  canvas->Brush()->SetStyle(bsSolid);
  if (focused) {
    // The frame lies just outside the text but is clipped to the client area, so a long caption
    // does not push it out of sight.
    const TRect frame =
        Rect(std::max(text.Left - 1, client.Left), std::max(text.Top - 1, client.Top),
             std::min(text.Right + 1, client.Right), std::min(text.Bottom + 2, client.Bottom));
    canvas->DrawFocusRect(frame);
  }
  const Integer check = state == cbChecked  ? kCheckChecked
                        : state == cbGrayed ? kCheckGrayed
                                            : kCheckUnchecked;
  // Passed on as the hot state, so a focused box looks the same as one under the pointer. The
  // permanent border applies to the classic look only.
  const bool border = hot || focused || (FAlwaysShowBorder && !ThemesEnabled());
  DrawEditButton(canvas, box, Color(), bekCheckBox, down ? kPressedUpper : kPressedNone, FFlat,
                 border, Enabled(), check);
}
