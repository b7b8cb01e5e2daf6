/*
 * Paints a small switch and a caption, and keeps an editor's enabled state in step with the
 * switch. A click flips the switch, whose OnChecked runs SwitchChanged to enable or grey out
 * caption and editor; OnClick then runs SwitchClick, which tries to focus the editor if the switch
 * is now on. Loading ends in SwitchChanged as well, without a click. The caption is owned by the
 * editor, but caption and switch are siblings under one parent, so moves, parent changes and
 * hiding must be passed on to the switch explicitly.
 */
#include "app/QZCaption.h"

#include "platform/data/DataLinks.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Messages.h"

RUNTIME_ENUM_TYPE(TAnchorKind, akLeft, akTop, akRight, akBottom)

[[maybe_unused]] const bool kTQZCheckProperties =
    RegisterProperties<TQZCheck>(Property("Checked", &TQZCheck::Checked, &TQZCheck::SetChecked),
                                 Property("OnChecked", &TQZCheck::OnChecked, &TQZCheck::OnChecked));

// The defaults given here repeat the initial values of the members in the header, such as 150 for
// the caption width; change both together.
[[maybe_unused]] const bool kTQZCaptionProperties = RegisterProperties<TQZCaption>(
    Property("CaptionField", &TQZCaption::CaptionField, &TQZCaption::SetCaptionField).Default(true),
    Property("CaptionWidth", &TQZCaption::CaptionWidth, &TQZCaption::SetCaptionWidth).Default(150),
    Property("Anchor", &TQZCaption::Anchor, &TQZCaption::SetAnchor).Default(akLeft),
    Property("Alignment", &TQZCaption::Alignment, &TQZCaption::SetAlignment).Default(taLeftJustify),
    Property("Caption", &TControl::Caption, &TControl::SetCaption).TypeName("TCaption"),
    Property("Color", &TControl::Color, &TControl::SetColor).TypeName("TColor"),
    Property("Font", &TControl::Font, &TControl::SetFont),
    Property("Checked", &TQZCaption::Checked, &TQZCaption::SetChecked),
    Property("CheckedVisible", &TQZCaption::CheckedVisible, &TQZCaption::SetCheckedVisible)
        .Default(true),
    Property("OnChecked", &TQZCaption::OnChecked, &TQZCaption::OnChecked));

namespace {

bool Designing(const TComponent* component) {
  return component->ComponentState().Contains(csDesigning);
}

// Accepts null, because a caption whose owner is not a window control has no editor. Designing
// does not, so its callers check first.
bool Loading(const TComponent* component) {
  return component && component->ComponentState().Contains(csLoading);
}

}  // namespace

// ---------------------------------------------------------------------------
// TQZCheck

TQZCheck::TQZCheck(TComponent* owner) : TCustomControl(owner) {
  SetCaption("");
  Font()->SetSize(12);
  Font()->SetPitch(fpFixed);
  Font()->SetColor(clBlack);
  SetBounds(Left(), Top(), 12, 12);
  SetParentColor(true);
}

void TQZCheck::Loaded() {
  TCustomControl::Loaded();
  // A streamed state fires the event and paints.
  const bool checked = FChecked;
  // SetChecked fires only on a change, so the field is first set to the opposite. A streamed true
  // becomes false here, and SetChecked(true) then counts as a change.
  FChecked = !checked;
  SetChecked(checked);
}

void TQZCheck::Click() {
  // The state changes before the inherited Click raises OnClick, so click handlers see the new
  // state and run after OnChecked.
  SetChecked(!FChecked);
  TCustomControl::Click();
}

void TQZCheck::SetChecked(bool value) {
  if (value != FChecked) {
    // Stored before the event, so a handler that reads Checked gets the new value.
    FChecked = value;
    if (OnChecked)
      OnChecked(this);
  }
  Invalidate();
}

void TQZCheck::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const TRect client = ClientRect();
  // Right and bottom edges are exclusive: in a 12 x 12 switch, coordinates 0 to 11 count as
  // inside.
  FPressed = x >= client.Left && x < client.Right && y >= client.Top && y < client.Bottom;
  Invalidate();
  TCustomControl::MouseDown(button, shift, x, y);
}

void TQZCheck::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  FPressed = false;
  Invalidate();
  TCustomControl::MouseUp(button, shift, x, y);
}

void TQZCheck::Dispatch(TMessage& message) {
  TCustomControl::Dispatch(message);
  // The inherited handling comes first; hover is not tracked at design time.
  if ((message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) && !Designing(this)) {
    FMouseOver = message.Msg == CM_MOUSEENTER;
    Invalidate();
  }
}

TColor TQZCheck::StateColor() const {
  // Pressed wins over hover, and hover over the checked state; the two greys appear only when the
  // mouse is neither pressing nor over the switch.
  if (FPressed)
    return clBlack;
  if (FMouseOver)
    return RGB(0, 0, 255);
  return FChecked ? RGB(128, 128, 128) : RGB(170, 170, 170);
}

void TQZCheck::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetColor(StateColor());
  // At 12 x 12 the centre is (6, 6), so the first row of the upward set, {-2, -5, -1}, draws (2,
  // 4) to (5, 1) to (9, 5).
  const Integer cx = Width() / 2;
  const Integer cy = Height() / 2;
  // Two thick chevrons, each drawn as two two-segment lines; the rows are
  // the vertical offsets of the left, middle and right points.
  static constexpr Integer up[4][3] = {{-2, -5, -1}, {-1, -4, 0}, {2, -1, 3}, {3, 0, 4}};
  static constexpr Integer down[4][3] = {{-5, -2, -6}, {-4, -1, -5}, {-1, 2, -2}, {0, 3, -1}};
  const auto& rows = FChecked ? up : down;
  for (const auto& row : rows)
    canvas->Polyline(
        {Point(cx - 4, cy + row[0]), Point(cx - 1, cy + row[1]), Point(cx + 3, cy + row[2])});
}

// ---------------------------------------------------------------------------
// TQZCheckCtrls

TQZCheckCtrls::TQZCheckCtrls(TComponent* owner) : TQZCheck(owner) {
  // Lets the switch receive mouse clicks in the form designer, so it can be flipped there.
  ControlStyleRef().Include(csDesignInteractive);
}

void TQZCheckCtrls::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  // A disabled switch shows only its background, without the triangle.
  if (!Enabled())
    return;
  canvas->Brush()->SetColor(StateColor());
  // A right-pointing triangle as three one-pixel columns.
  static constexpr Integer heights[3] = {5, 3, 1};
  // Each column starts one pixel lower and is two shorter. At 12 x 12 they are x = 5 with rows 5
  // to 9, x = 6 with rows 6 to 8, and x = 7 with row 7 alone.
  for (Integer i = 0; i < 3; ++i) {
    const Integer x = Width() / 2 - 1 + i;
    const Integer y = Height() / 2 - 1 + i;
    canvas->FillRect(Rect(x, y, x + 1, y + heights[i]));
  }
}

void TQZCheckCtrls::Dispatch(TMessage& message) {
  TQZCheck::Dispatch(message);
  // A control normally stays visible in the designer whatever its Visible says. The style flag
  // makes a hidden switch disappear there too, and the window is recreated to apply it.
  if (message.Msg == CM_VISIBLECHANGED && Designing(this)) {
    if (Visible())
      ControlStyleRef().Exclude(csNoDesignVisible);
    else
      ControlStyleRef().Include(csNoDesignVisible);
    RecreateWnd();
  }
}

// ---------------------------------------------------------------------------
// TQZCaption

TQZCaption::TQZCaption(TComponent* owner)
    : TCustomLabel(owner), FEditor(dynamic_cast<TWinControl*>(owner)) {
  FCheckBox = new TQZCheckCtrls(this);
  FCheckBox->SetBounds(0, FCheckBox->Top(), 12, 12);
  FCheckBox->SetTabStop(false);
  FCheckBox->SetShowHint(true);
  FCheckBox->OnChecked = [this](TObject*) { SwitchChanged(); };
  FCheckBox->OnClick = [this](TObject*) { SwitchClick(); };
  SetParentFont(true);
  Canvas()->Font()->SetPitch(fpFixed);
  SetAutoSize(false);
  SetShowHint(true);
}

void TQZCaption::Loaded() {
  TCustomLabel::Loaded();
  SwitchChanged();
}

void TQZCaption::SetParent(TWinControl* value) {
  TCustomLabel::SetParent(value);
  // A label has no window of its own to hold children, so the switch goes into the caption's
  // parent.
  FCheckBox->SetParent(value);
}

void TQZCaption::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TCustomLabel::SetBounds(left, top, width, height);
  // The switch ends where the caption begins and takes its height: a caption at left 100 with a
  // switch 12 wide puts the switch at 88.
  if (FCheckBox)
    FCheckBox->SetBounds(left - FCheckBox->Width(), top, FCheckBox->Width(), height);
}

void TQZCaption::SetCaptionWidth(Integer value) {
  FCaptionWidth = value;
  // Setting the editor's bounds to their present values changes nothing in its position; it makes
  // the editor repeat its layout with the new width.
  if (FEditor)
    FEditor->SetBounds(FEditor->Left(), FEditor->Top(), FEditor->Width(), FEditor->Height());
}

void TQZCaption::SetAlignment(TAlignment value) {
  FAlignment = value;
  Invalidate();
}

void TQZCaption::ShowCaption(bool visible) {
  SetVisible(visible);
  // The caption can be shown without its switch, but the switch is not shown here when the caption
  // is hidden.
  FCheckBox->SetVisible(visible && FCheckedVisible);
}

void TQZCaption::SetCheckedVisible(bool value) {
  FCheckedVisible = value;
  FCheckBox->SetVisible(value);
}

void TQZCaption::BindToField(TDataSource* dataSource, const AnsiString& fieldName) {
  if (!dataSource || !FCaptionField || !dataSource->DataSet())
    return;
  TField* field = dataSource->DataSet()->FindField(fieldName);
  if (!field)
    return;
  SetCaption(field->DisplayName());
  SetHint(field->ConstraintErrorMessage());
}

void TQZCaption::SwitchChanged() {
  // A disabled switch has no say over the editor, except while the editor is loading, when the
  // stored state must still be applied.
  if (FCheckBox->Enabled() || Loading(FEditor)) {
    if (OnChecked)
      OnChecked(FCheckBox);
    const bool checked = FCheckBox->Checked();
    {
      // The flag covers just the two SetEnabled calls, so the editor can tell this change from one
      // made by other code.
      TFlagSetter updating(FUpdating);
      SetEnabled(checked);
      // In the designer the editor stays enabled, and only the caption greys out.
      if (FEditor && !Designing(FEditor))
        FEditor->SetEnabled(checked);
    }
    // The hint names what the next click will do, not the present state.
    FCheckBox->SetHint(checked ? "Отключить"_a : "Включить"_a);
  }
  Invalidate();
}

void TQZCaption::SwitchClick() {
  // Focus moves only on a click that turned the switch on, so SetChecked called from code leaves
  // the focus alone.
  if (!FCheckBox->Checked() || !FEditor)
    return;
  try {
    FEditor->SetFocus();
  } catch (const Exception&) {
    // A hidden or disabled editor cannot take the focus; the switch stays.
  }
}

void TQZCaption::Paint() {
  TCanvas* canvas = Canvas();
  TRect rect = ClientRect();
  if (!Transparent()) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(rect);
  }
  // A clear brush keeps the text output from painting a background behind the letters.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->Assign(Font());
  canvas->Font()->SetColor(Enabled() ? clBlack : clBtnShadow);
  Cardinal flags = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
  // With a left anchor the text is right-aligned against the editor, and FAlignment picks the
  // vertical place instead: left means top, one pixel down, right means bottom, centre means
  // middle. With a top anchor it keeps its horizontal meaning. Other anchors draw no text.
  if (FAnchor == akLeft) {
    flags |= DT_RIGHT;
    if (FAlignment == taLeftJustify)
      rect.Top += 1;
    else if (FAlignment == taRightJustify)
      flags |= DT_BOTTOM;
    else
      flags |= DT_VCENTER;
  } else if (FAnchor == akTop) {
    flags |= FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
  } else {
    return;
  }
  DrawText(canvas, Caption(), -1, rect, flags);
}
