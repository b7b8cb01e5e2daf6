/*
 * Implements the buttons inside an edit control: their settings, their link to an action and the
 * control that draws them and takes the mouse. A button belongs either to one editor or to a
 * collection, and reports a changed setting through its own event or, failing that, through the
 * collection. An attached action supplies enabled state, hint, shortcut and visibility, and the
 * stored-checks keep values that still match it out of the stream. In the control a press picks a
 * half, fires the down event and may start a timer that repeats it; painting reads the same
 * pressed half and state.
 */
#include "grid/editors/EditButtonsXo.h"

#include <algorithm>

#include "grid/editors/DabloVCL.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/GraphUtil.h"

// These two styles have two halves; for them a press picks a half by its row, repeats by default
// and is lifted when the pointer leaves that half.
bool IsUpDownStyle(TEditButtonStyleXo style) {
  return style == ebsUpDownXo || style == ebsAltUpDownXo;
}

// ebsGlyphXo also ends in the default branch, but Paint handles that style before it asks for an
// element kind.
TButtonElementKindXo ButtonElementKindOf(TEditButtonStyleXo style) {
  switch (style) {
    case ebsEllipsisXo:
      return bekEllipsis;
    case ebsUpDownXo:
      return bekUpDown;
    case ebsPlusXo:
      return bekPlus;
    case ebsMinusXo:
      return bekMinus;
    case ebsAltDropDownXo:
      return bekAltDropDown;
    case ebsAltUpDownXo:
      return bekAltUpDown;
    default:
      return bekDropDown;
  }
}

// --- TEditButtonImagesXo -------------------------------------------------------------------

void TEditButtonImagesXo::Assign(TPersistent* source) {
  auto* images = dynamic_cast<TEditButtonImagesXo*>(source);
  if (!images) {
    TPersistent::Assign(source);
    return;
  }
  // The image lists are taken over as pointers, so both objects then refer to the same lists. Each
  // slot that differs notifies the owner on its own; equal ones stay quiet.
  for (Integer slot = 0; slot < 4; ++slot) {
    SetImages(slot, images->FImages[slot]);
    SetIndex(slot, images->FIndices[slot]);
  }
}

// Slots 0 to 3 hold normal, hot, pressed and disabled. A state without its own list borrows the
// normal list but keeps its own index: with only the normal list set and a hot index of 2, a hot
// button shows image 2 of the normal list. An unknown state answers no list and -1, which
// DrawButtonImage takes as nothing to draw.
void TEditButtonImagesXo::GetImage(Integer state, TCustomImageList*& images, Integer& index) const {
  Integer slot = -1;
  switch (state) {
    case kButtonStateNormal:
      slot = 0;
      break;
    case kButtonStateHot:
      slot = 1;
      break;
    case kButtonStatePressed:
      slot = 2;
      break;
    case kButtonStateDisabled:
      slot = 3;
      break;
    default:
      images = nullptr;
      index = -1;
      return;
  }
  images = FImages[slot] ? FImages[slot] : FImages[0];
  index = FIndices[slot];
}

TPersistent* TEditButtonImagesXo::GetOwner() const {
  return FOwner;
}

// The owner is told the new list, which is null when the slot is cleared, so handlers of
// OnImagesChanged must accept null.
void TEditButtonImagesXo::SetImages(Integer slot, TCustomImageList* value) {
  if (FImages[slot] == value)
    return;
  FImages[slot] = value;
  if (FOwner)
    FOwner->ImagesChanged(value);
}

void TEditButtonImagesXo::SetIndex(Integer slot, Integer value) {
  if (FIndices[slot] == value)
    return;
  FIndices[slot] = value;
  if (FOwner)
    FOwner->ButtonChanged();
}

// --- TEditButtonActionLinkXo ---------------------------------------------------------------

TEditButtonActionLinkXo::TEditButtonActionLinkXo(TEditButtonXo* client)
    : TBasicActionLink(client) {}

// Null when the action is a plain basic action; the linked checks below then answer false, so the
// button's own values are stored.
TCustomAction* TEditButtonActionLinkXo::CustomAction() const {
  return dynamic_cast<TCustomAction*>(Action());
}

// The cast is unchecked; it holds because the constructor accepts nothing but a TEditButtonXo as
// client.
TEditButtonXo* TEditButtonActionLinkXo::Button() const {
  return static_cast<TEditButtonXo*>(FClient);
}

// This and the next three checks compare values instead of keeping a flag. If action and button
// both say "Open" the hint counts as linked and is not stored; once the button says "Browse" it is
// stored as its own.
bool TEditButtonActionLinkXo::IsEnabledLinked() const {
  const TCustomAction* action = CustomAction();
  return action && action->Enabled() == Button()->Enabled();
}

bool TEditButtonActionLinkXo::IsHintLinked() const {
  const TCustomAction* action = CustomAction();
  return action && action->Hint() == Button()->Hint();
}

bool TEditButtonActionLinkXo::IsShortCutLinked() const {
  const TCustomAction* action = CustomAction();
  return action && action->ShortCut() == Button()->ShortCut();
}

bool TEditButtonActionLinkXo::IsVisibleLinked() const {
  const TCustomAction* action = CustomAction();
  return action && action->Visible() == Button()->Visible();
}

// A change of the action overwrites all four button values, without regard to defaults. While
// SetAction is attaching the action this is held back, because SetAction then calls ActionChange
// itself with the right checkDefaults.
void TEditButtonActionLinkXo::Change() {
  TBasicActionLink::Change();
  if (!Button()->FLinkingAction)
    Button()->ActionChange(Action(), false);
}

// --- TEditButtonXo -------------------------------------------------------------------------

TEditButtonXo::TEditButtonXo(TWinControl* editor)
    : TCollectionItem(nullptr),
      FEditor(editor),
      FGlyph(std::make_unique<TBitmap>()),
      FImages(std::make_unique<TEditButtonImagesXo>(this)) {
  FGlyph->SetTransparent(true);
}

TEditButtonXo::TEditButtonXo(TCollection* collection)
    : TCollectionItem(collection),
      FGlyph(std::make_unique<TBitmap>()),
      FImages(std::make_unique<TEditButtonImagesXo>(this)) {
  FGlyph->SetTransparent(true);
}

TEditButtonXo::~TEditButtonXo() = default;

TPersistent* TEditButtonXo::GetOwner() const {
  if (FEditor)
    return FEditor;
  return TCollectionItem::GetOwner();
}

// The action, the drop-down menu and the image lists travel by their
// names; the glyph as its bitmap's data, only when it has one.
void TEditButtonXo::DefineProperties(TFiler* filer) {
  TCollectionItem::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
  filer->DefineBinaryProperty(
      "Glyph.Data",
      [this](TStream* stream) {
        // Reading fills the bitmap in place and bypasses SetGlyph, so the change has to be
        // reported here.
        FGlyph->LoadFromStream(stream);
        ButtonChanged();
      },
      [this](TStream* stream) { FGlyph->SaveToStream(stream); }, !FGlyph->Empty());
}

void TEditButtonXo::Assign(TPersistent* source) {
  auto* button = dynamic_cast<TEditButtonXo*>(source);
  if (!button) {
    TCollectionItem::Assign(source);
    return;
  }
  // The action must come first: attaching it may overwrite Enabled, Hint, ShortCut and Visible,
  // and the setters below then put the source's own values back. Moved to the end, it would
  // replace a hint the source button had set for itself.
  SetAction(button->Action());
  SetDropdownMenu(button->DropdownMenu());
  SetEnabled(button->Enabled());
  SetGlyph(button->Glyph());
  SetHint(button->Hint());
  SetNumGlyphs(button->NumGlyphs());
  SetShortCut(button->ShortCut());
  SetStyle(button->Style());
  SetVisible(button->Visible());
  SetWidth(button->Width());
  OnClick = button->OnClick;
  OnDown = button->OnDown;
  SetImages(button->Images());
}

// An assigned OnButtonChanged takes the notice alone and the collection hears nothing. Otherwise
// Changed(false) names this one item, which reaches TEditButtonsXo::Update and its OnChanged.
void TEditButtonXo::ButtonChanged() {
  if (OnButtonChanged)
    OnButtonChanged(this);
  else if (Collection())
    Changed(false);
}

// The same precedence as in ButtonChanged, but a collection is told through its separate
// OnImagesChanged; without a handler the change of list goes unreported.
void TEditButtonXo::ImagesChanged(TCustomImageList* images) {
  if (OnImagesChanged) {
    OnImagesChanged(this, images);
    return;
  }
  if (auto* buttons = dynamic_cast<TEditButtonsXo*>(Collection()))
    if (buttons->OnImagesChanged)
      buttons->OnImagesChanged(this, images);
}

TBasicAction* TEditButtonXo::Action() const {
  return FActionLink ? FActionLink->Action() : nullptr;
}

void TEditButtonXo::SetAction(TBasicAction* value) {
  // Detaching drops the link but leaves the values the button took from the action as they are.
  if (!value) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink)
    FActionLink = std::make_unique<TEditButtonActionLinkXo>(this);
  {
    TFlagSetter linking(FLinkingAction);
    FActionLink->SetAction(value);
  }
  // An action still being read from a stream must not replace what the button has already been
  // given. For example, a button hint "Open" stays, while an empty hint takes the action's.
  ActionChange(value, value->ComponentState().Contains(csLoading));
}

// Takes Enabled, Hint, ShortCut and Visible from a custom action; with
// checkDefaults only where the button still has its default.
void TEditButtonXo::ActionChange(TObject* sender, bool checkDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action)
    return;
  if (!checkDefaults || Enabled())
    SetEnabled(action->Enabled());
  if (!checkDefaults || Hint().empty())
    SetHint(action->Hint());
  if (!checkDefaults || ShortCut() == 0)
    SetShortCut(action->ShortCut());
  if (!checkDefaults || Visible())
    SetVisible(action->Visible());
}

void TEditButtonXo::SetEnabled(bool value) {
  if (FEnabled == value)
    return;
  FEnabled = value;
  ButtonChanged();
}

// The contents are copied into the button's own bitmap, so the caller keeps ownership of value.
// There is no comparison with the old glyph, hence a notice on each call.
void TEditButtonXo::SetGlyph(TBitmap* value) {
  FGlyph->Assign(value);
  ButtonChanged();
}

void TEditButtonXo::SetHint(const AnsiString& value) {
  if (FHint == value)
    return;
  FHint = value;
  ButtonChanged();
}

void TEditButtonXo::SetNumGlyphs(Integer value) {
  // Clamping comes before the comparison: 0 becomes 1 and 9 becomes 4, and setting 9 on a button
  // that already has 4 reports no change.
  value = std::clamp<Integer>(value, 1, 4);
  if (FNumGlyphs == value)
    return;
  FNumGlyphs = value;
  ButtonChanged();
}

void TEditButtonXo::SetStyle(TEditButtonStyleXo value) {
  if (FStyle == value)
    return;
  FStyle = value;
  ButtonChanged();
}

void TEditButtonXo::SetVisible(bool value) {
  if (FVisible == value)
    return;
  FVisible = value;
  ButtonChanged();
}

void TEditButtonXo::SetWidth(Integer value) {
  if (FWidth == value)
    return;
  FWidth = value;
  ButtonChanged();
}

// Without an action this answers true and leaves the decision to the Default given at
// registration; with one, the value is stored when it differs from the action's.
bool TEditButtonXo::IsEnabledStored() const {
  return !FActionLink || !FActionLink->IsEnabledLinked();
}

bool TEditButtonXo::IsHintStored() const {
  // Without an action an empty hint is what every button starts with; with
  // one it is kept, so that reading does not take the action's hint instead.
  return FActionLink ? !FActionLink->IsHintLinked() : !FHint.empty();
}

bool TEditButtonXo::IsShortCutStored() const {
  return !FActionLink || !FActionLink->IsShortCutLinked();
}

bool TEditButtonXo::IsVisibleStored() const {
  return !FActionLink || !FActionLink->IsVisibleLinked();
}

// A button in a collection has no editor, so its control is created without owner or parent; the
// caller must then give it a parent and see to its release. The 10 by 17 size is just a starting
// size.
TEditButtonControlXo* TEditButtonXo::CreateEditButtonControl() {
  auto* control = new TEditButtonControlXo(FEditor);
  if (FEditor)
    control->SetParent(FEditor);
  TControlStyle style = control->ControlStyle();
  control->SetControlStyle(style.Include(csReplicatable));
  control->SetBounds(control->Left(), control->Top(), 10, 17);
  control->SetVisible(true);
  control->SetTransparent(false);
  return control;
}

// An OnClick handler replaces the action entirely and decides about handled itself. With neither
// handler nor action, handled keeps the value the caller passed in.
void TEditButtonXo::Click(TObject* sender, bool& handled) {
  if (OnClick) {
    OnClick(sender, handled);
    return;
  }
  if (!FActionLink || !FActionLink->Action())
    return;
  // The action's target is the editor, or for a collection button the collection's owner if that
  // is a component; otherwise it is null.
  TComponent* target = FEditor;
  if (!target && Collection())
    target = dynamic_cast<TComponent*>(Collection()->Owner());
  FActionLink->Execute(target);
  handled = true;
}

void TEditButtonXo::UpdateAction() {
  if (FActionLink)
    FActionLink->Update();
}

// --- Variants ------------------------------------------------------------------------------

TDropDownEditButtonXo::TDropDownEditButtonXo(TWinControl* editor) : TEditButtonXo(editor) {
  // This starting value has to agree with the Default registered for the class at the end, or the
  // stream would leave out the wrong shortcut.
  SetShortCut(kDropDownShortCut);
}

TDropDownEditButtonXo::TDropDownEditButtonXo(TCollection* collection) : TEditButtonXo(collection) {
  SetShortCut(kDropDownShortCut);
}

TVisibleEditButtonXo::TVisibleEditButtonXo(TWinControl* editor) : TEditButtonXo(editor) {
  SetVisible(true);
  SetShortCut(kDropDownShortCut);
}

TVisibleEditButtonXo::TVisibleEditButtonXo(TCollection* collection) : TEditButtonXo(collection) {
  SetVisible(true);
  SetShortCut(kDropDownShortCut);
}

// --- TEditButtonsXo ------------------------------------------------------------------------

TEditButtonsXo::TEditButtonsXo(TPersistent* owner, TCollectionItemClass itemClass)
    : TCollection(itemClass), FOwner(owner) {}

TEditButtonXo* TEditButtonsXo::Items(Integer index) const {
  // Unchecked cast: the item class handed to the constructor must derive from TEditButtonXo.
  return static_cast<TEditButtonXo*>(TCollection::Items(index));
}

// Item is the one changed button, or null when the collection as a whole changed, so OnChanged
// handlers must cope with null.
void TEditButtonsXo::Update(TCollectionItem* item) {
  TCollection::Update(item);
  if (OnChanged)
    OnChanged(this, item);
}

// --- TEditButtonControlXo ------------------------------------------------------------------

namespace {
// In milliseconds. A held up-down half fires at once, again after 400, then each 100: at 0, 400,
// 500, 600. TimerTick recognises the first tick by comparing intervals, so the two values must
// differ.
constexpr Cardinal kFirstRepeatDelay = 400;
constexpr Cardinal kRepeatInterval = 100;
}  // namespace

TEditButtonControlXo::TEditButtonControlXo(TComponent* owner) : TSpeedButton(owner) {}

TEditButtonControlXo::~TEditButtonControlXo() = default;

void TEditButtonControlXo::SetStyle(TEditButtonStyleXo value) {
  if (FStyle == value)
    return;
  FStyle = value;
  Invalidate();
}

void TEditButtonControlXo::SetActive(bool value) {
  if (FActive == value)
    return;
  FActive = value;
  Invalidate();
}

void TEditButtonControlXo::SetAlwaysDown(bool value) {
  if (FAlwaysDown == value)
    return;
  FAlwaysDown = value;
  if (value) {
    // A speed button stays down only as a member of a group, so the group index is set before
    // SetDown. On the way back all-up must be allowed first, since a group that forbids it refuses
    // to release its pressed button.
    SetGroupIndex(1);
    SetDown(true);
    SetAllowAllUp(false);
    // Set by hand because UpdatePressedPart runs from the mouse handlers alone; without it Paint
    // would draw the held button with no pressed part.
    FPressedPart = kPressedUpper;
  } else {
    SetAllowAllUp(true);
    SetDown(false);
    SetGroupIndex(0);
    FPressedPart = kPressedNone;
  }
  Invalidate();
}

// The order decides: disabled wins over pressed, pressed over hot. A button held down by its group
// counts as pressed even without the mouse on it.
Integer TEditButtonControlXo::GetButtonState() const {
  if (!Enabled())
    return kButtonStateDisabled;
  if (FState == bsDown || Down())
    return kButtonStatePressed;
  if (FState == bsUp && MouseInControl())
    return kButtonStateHot;
  return kButtonStateNormal;
}

// The middle row of an odd height belongs to neither half.
void TEditButtonControlXo::UpdatePressedPart(Integer y) {
  Integer part = kPressedNone;
  if (StateIsDown()) {
    if (IsUpDownStyle(FStyle)) {
      const Integer h = Height();
      if (y < h / 2)
        part = kPressedUpper;
      else if (y > h - h / 2)
        part = kPressedLower;
    } else {
      part = kPressedUpper;
    }
  }
  if (part != FPressedPart) {
    FPressedPart = part;
    Invalidate();
  }
}

// Without a handler autoRepeat keeps its incoming value. The handler may change it either way:
// clear it to stop an up-down button, or set it to make another style repeat. Its handled answer
// is not used.
void TEditButtonControlXo::DoButtonDown(bool topButton, bool& autoRepeat) {
  if (!OnButtonDown)
    return;
  bool handled = false;
  OnButtonDown(this, topButton, autoRepeat, handled);
}

void TEditButtonControlXo::SetTimerInterval(Cardinal interval) {
  if (!FTimer) {
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer([this](TObject*) { TimerTick(); });
  }
  // A timer already running at this interval is left alone, since restarting it would put off the
  // next tick.
  if (FTimer->Enabled() && FTimer->Interval() == interval)
    return;
  FTimer->SetEnabled(false);
  FTimer->SetInterval(interval);
  FTimer->SetEnabled(true);
}

void TEditButtonControlXo::StopTimer() {
  if (FTimer)
    FTimer->SetEnabled(false);
}

void TEditButtonControlXo::TimerTick() {
  // The wish to repeat starts afresh on each tick, so for a style without halves the handler has
  // to set autoRepeat every time to keep going.
  bool autoRepeat = IsUpDownStyle(FStyle);
  // A lifted button skips the tick but leaves the timer running, so the repeat goes on by itself
  // once the button is down again.
  if (FState != bsDown)
    return;
  // The interval is switched before the handler runs. If the handler leads to StopTimer, for
  // instance through a cancel mode message, switching afterwards would start the timer again.
  if (FTimer->Interval() == kFirstRepeatDelay)
    SetTimerInterval(kRepeatInterval);
  DoButtonDown(FPressedPart == kPressedUpper, autoRepeat);
  if (!autoRepeat)
    StopTimer();
}

void TEditButtonControlXo::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TSpeedButton::MouseDown(button, shift, x, y);
  if (button != mbLeft)
    return;
  // Must follow the inherited handler, which puts the button into its down state;
  // UpdatePressedPart finds no part on a button that is not down. A disabled button therefore
  // leaves below without an event.
  UpdatePressedPart(y);
  // Relies on kPressedNone being lower than kPressedUpper and kPressedLower not being lower.
  if (FPressedPart < kPressedUpper)
    return;
  bool autoRepeat = IsUpDownStyle(FStyle);
  DoButtonDown(FPressedPart == kPressedUpper, autoRepeat);
  if (autoRepeat)
    SetTimerInterval(kFirstRepeatDelay);
}

// Leaving the pressed half of an up-down pair lifts the button, which
// pauses the repeat.
void TEditButtonControlXo::MouseMove(TShiftState shift, Integer x, Integer y) {
  TSpeedButton::MouseMove(shift, x, y);
  if (!FDragging || !IsUpDownStyle(FStyle) || FState != bsDown)
    return;
  const Integer h = Height();
  // FPressedPart keeps the half first pressed, so dragging into the other half never reverses the
  // direction; coming back resumes the old one.
  if ((FPressedPart == kPressedLower && y < h / 2) ||
      (FPressedPart == kPressedUpper && y > h - h / 2)) {
    FState = bsUp;
    Invalidate();
  }
}

void TEditButtonControlXo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  {
    TFlagSetter noClick(FNoClick);
    // Worked out before the inherited handler, which changes FState. Releasing an up-down button
    // after the pointer left the pressed half must not count as a click, and Click checks this
    // flag.
    FNoClick = IsUpDownStyle(FStyle) && FState != bsDown;
    TSpeedButton::MouseUp(button, shift, x, y);
  }
  // With the button released this clears the pressed half; one that is still held down by its
  // group keeps a part and goes on being drawn pressed.
  UpdatePressedPart(y);
  StopTimer();
}

// Cancel mode ends a press in progress (its release goes elsewhere, to the
// popup the press was carried into): the button neither stays pressed under
// the pointer nor repeats.
void TEditButtonControlXo::Dispatch(TMessage& message) {
  if ((message.Msg == WM_CANCELMODE || message.Msg == CM_CANCELMODE) && FDragging) {
    FDragging = false;
    // A button held down by its group goes back to its lasting down state instead of being shown
    // released.
    FState = Down() ? bsExclusive : bsUp;
    StopTimer();
    Invalidate();
  }
  TSpeedButton::Dispatch(message);
}

void TEditButtonControlXo::Click() {
  if (FNoClick)
    return;
  TSpeedButton::Click();
}

void TEditButtonControlXo::DrawButtonImage(const TRect& rect) {
  if (!FButtonImages)
    return;
  TCustomImageList* images = nullptr;
  Integer index = -1;
  FButtonImages->GetImage(GetButtonState(), images, index);
  if (!images || index < 0)
    return;
  TRect r = CenteredRect(rect, Rect(0, 0, images->Width(), images->Height()));
  // A pressed image moves one pixel right and down. The second condition matters because a
  // cancelled press leaves FPressedPart set although the button is up.
  if (FPressedPart != kPressedNone && StateIsDown()) {
    r.Left += 1;
    r.Top += 1;
  }
  images->Draw(Canvas(), r.Left, r.Top, index, Enabled());
}

// Hot is the mouse over the button under the themed look, Active under the
// classic one.
bool TEditButtonControlXo::HotLook() const {
  return ThemesEnabled() ? MouseInControl() : FActive;
}

void TEditButtonControlXo::DrawButtonText() {
  const AnsiString caption = Caption();
  TRect bounds = ClientRect();
  TRect measure = bounds;
  Canvas()->Font()->Assign(Font());
  // DT_CALCRECT draws nothing but resizes the rectangle to the text, hence the separate copy.
  DrawText(Canvas(), caption, -1, measure, DT_CALCRECT);
  // The vertical centring is done here, as DT_VCENTER has no effect without DT_SINGLELINE. For a
  // height of 17 and text 13 high, (17 - 13 + 1) / 2 gives top 2 and bottom 15.
  bounds.Top = (bounds.Top + bounds.Bottom - measure.Height() + 1) / 2;
  bounds.Bottom = bounds.Top + measure.Height();
  Canvas()->Brush()->SetStyle(bsClear);
  const Cardinal format =
      DT_CENTER | DT_VCENTER | (BiDiMode() == bdRightToLeft ? DT_RTLREADING : 0u);
  // Disabled text is embossed: a highlight copy one pixel right and down goes first, then the
  // shadow-coloured text over it. In the other order the highlight would cover the text.
  if (!Enabled()) {
    TRect shadow = bounds;
    shadow.Left += 1;
    shadow.Top += 1;
    shadow.Right += 1;
    shadow.Bottom += 1;
    Canvas()->Font()->SetColor(clBtnHighlight);
    DrawText(Canvas(), caption, -1, shadow, format);
    Canvas()->Font()->SetColor(clBtnShadow);
  }
  DrawText(Canvas(), caption, -1, bounds, format);
}

void TEditButtonControlXo::PaintGlyphStyle(bool hot) {
  const bool themed = ThemesEnabled();
  const TRect client = ClientRect();
  const bool pressed = StateIsDown();
  // The normal list decides for the image path as a whole: if it is missing, the glyph is drawn
  // even when a hot or pressed list is set.
  if (FButtonImages && FButtonImages->NormalImages()) {
    DrawButtonFace(Canvas(), client, clWindow, Enabled(), hot, Flat(), pressed);
    if (!themed && Flat() && hot) {
      TRect edge = client;
      DrawEdge(Canvas(), edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    DrawButtonImage(client);
    return;
  }
  // An idle flat button under themes blends into its parent: just the parent's colour and the
  // caption. Being hot, down or disabled, or having a glyph, sends it to the inherited painting
  // instead.
  if (themed && Flat() && !hot && Enabled() && !Down() && Glyph()->Empty()) {
    Canvas()->Brush()->SetColor(Parent() ? Parent()->Color() : clBtnFace);
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->FillRect(client);
    DrawButtonText();
    return;
  }
  TSpeedButton::Paint();
  // What follows is the edge of the classic flat look: raised or sunken while active, otherwise a
  // frame in the parent's colour that hides the border.
  if (themed || !Flat())
    return;
  TRect frame = client;
  if (FActive) {
    DrawEdge(Canvas(), frame, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  } else {
    Canvas()->Brush()->SetColor(Parent() ? Parent()->Color() : clBtnFace);
    Canvas()->FrameRect(frame);
  }
}

void TEditButtonControlXo::Paint() {
  const bool hot = HotLook();
  if (FStyle == ebsGlyphXo) {
    PaintGlyphStyle(hot);
    return;
  }
  // FPressedPart counts only while the button is down; after a cancelled or lifted press it may
  // still name a half.
  const Integer part = StateIsDown() ? FPressedPart : kPressedNone;
  DrawEditButton(Canvas(), ClientRect(), clWindow, ButtonElementKindOf(FStyle), part, Flat(), hot,
                 Enabled(), kCheckUnchecked);
}

// --- Published properties ------------------------------------------------------------------

[[maybe_unused]] const bool kTEditButtonImagesXoProperties =
    RegisterProperties<TEditButtonImagesXo>(
        Property("NormalIndex", &TEditButtonImagesXo::NormalIndex,
                 &TEditButtonImagesXo::SetNormalIndex)
            .Default(0),
        Property("HotIndex", &TEditButtonImagesXo::HotIndex, &TEditButtonImagesXo::SetHotIndex)
            .Default(0),
        Property("PressedIndex", &TEditButtonImagesXo::PressedIndex,
                 &TEditButtonImagesXo::SetPressedIndex)
            .Default(0),
        Property("DisabledIndex", &TEditButtonImagesXo::DisabledIndex,
                 &TEditButtonImagesXo::SetDisabledIndex)
            .Default(0));

// Each Default must equal what a new button starts with, because an equal value is not written and
// comes back as the starting one. Hint has no Default, so IsHintStored itself filters out the
// empty text.
[[maybe_unused]] const bool kTEditButtonXoProperties = RegisterProperties<TEditButtonXo>(
    Property("Enabled", &TEditButtonXo::Enabled, &TEditButtonXo::SetEnabled)
        .Default(true)
        .Stored(&TEditButtonXo::IsEnabledStored),
    Property("Hint", &TEditButtonXo::Hint, &TEditButtonXo::SetHint)
        .Stored(&TEditButtonXo::IsHintStored),
    Property("NumGlyphs", &TEditButtonXo::NumGlyphs, &TEditButtonXo::SetNumGlyphs).Default(1),
    Property("ShortCut", &TEditButtonXo::ShortCut, &TEditButtonXo::SetShortCut)
        .Default(TShortCut(0))
        .Stored(&TEditButtonXo::IsShortCutStored),
    Property("Style", &TEditButtonXo::Style, &TEditButtonXo::SetStyle).Default(ebsDropDownXo),
    Property("Visible", &TEditButtonXo::Visible, &TEditButtonXo::SetVisible)
        .Default(false)
        .Stored(&TEditButtonXo::IsVisibleStored),
    Property("Width", &TEditButtonXo::Width, &TEditButtonXo::SetWidth).Default(0),
    Property("OnClick", &TEditButtonXo::OnClick, &TEditButtonXo::OnClick),
    Property("OnDown", &TEditButtonXo::OnDown, &TEditButtonXo::OnDown));

// The variants start with Alt+Down, the visible one shown as well: the
// stream leaves out what a new button of the class starts with.
[[maybe_unused]] const bool kTDropDownEditButtonXoProperties =
    RegisterProperties<TDropDownEditButtonXo>(
        Property("ShortCut", &TEditButtonXo::ShortCut, &TEditButtonXo::SetShortCut)
            .Default(kDropDownShortCut)
            .Stored(&TEditButtonXo::IsShortCutStored));

// Visible is registered again because this class starts visible. Under the inherited default of
// false, a hidden button would not be written and would come back shown.
[[maybe_unused]] const bool kTVisibleEditButtonXoProperties =
    RegisterProperties<TVisibleEditButtonXo>(
        Property("ShortCut", &TEditButtonXo::ShortCut, &TEditButtonXo::SetShortCut)
            .Default(kDropDownShortCut)
            .Stored(&TEditButtonXo::IsShortCutStored),
        Property("Visible", &TEditButtonXo::Visible, &TEditButtonXo::SetVisible)
            .Default(true)
            .Stored(&TEditButtonXo::IsVisibleStored));
