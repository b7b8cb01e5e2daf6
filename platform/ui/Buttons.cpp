/*
 * Turns mouse, keyboard and dialog messages into presses, state changes and clicks for push
 * buttons, check boxes, radio buttons, speed buttons and spin arrows, and paints them. The
 * windowed buttons share FPressed and FHot, which TButtonControl's message handling maintains and
 * ThemedState turns into a look; the derived classes decide when a press counts as a click.
 * Handlers change fields and call Invalidate, and the drawing follows in Paint. TUpDown works
 * differently: it hooks the window procedure of an associated control and exchanges its position
 * with that control's text.
 */
#include "platform/ui/Buttons.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/GraphUtil.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 1;

// The right and bottom edges are outside: in a control 75 wide, x = 74 is in and x = 75 is not.
bool Inside(const TControl* control, Integer x, Integer y) {
  return x >= 0 && y >= 0 && x < control->Width() && y < control->Height();
}

// Image index of a glyph for a button state.
Integer GlyphIndex(TButtonState state, Integer numGlyphs) {
  Integer index = 0;
  switch (state) {
    case bsDisabled:
      index = 1;
      break;
    case bsDown:
      index = 2;
      break;
    case bsExclusive:
      index = 3;
      break;
    default:
      break;
  }
  // A strip with too few images falls back to its first. With numGlyphs 2, bsDown gives 2, which
  // is not below 2, so image 0 is used.
  return index < numGlyphs ? index : 0;
}

// One image of a glyph with its transparent colour cut out; a disabled
// state without an image of its own gets a washed-out copy.
QImage GlyphImage(TBitmap* glyph, Integer numGlyphs, TButtonState state) {
  const QImage& all = glyph->Image();
  const Integer width = all.width() / std::max(1, numGlyphs);
  const Integer index = GlyphIndex(state, numGlyphs);
  QImage image =
      all.copy(index * width, 0, width, all.height()).convertToFormat(QImage::Format_ARGB32);
  // The bottom-left pixel of the whole strip sets the transparent colour for every image in it;
  // the comparison below leaves out the alpha byte.
  const QRgb transparent = all.pixel(0, all.height() - 1);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (transparent & 0xFFFFFF))
        image.setPixel(x, y, 0);
  if (state == bsDisabled && index == 0) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        if (qAlpha(p) == 0)
          continue;
        // Squeezes the greys into the upper half of the range, which pales the picture: black goes
        // from 0 to 128, white stays at 128 + 127 = 255.
        const int g = 128 + qGray(p) / 2;
        image.setPixel(x, y, qRgba(g, g, g, 255));
      }
  }
  return image;
}

// Copies value into glyph, or empties glyph for nullptr. The glyph stays the
// same object, so its OnChange and the pointers Glyph() handed out stay valid.
void AssignGlyph(TBitmap* glyph, TBitmap* value) {
  TBitmap empty;
  glyph->Assign(value ? value : &empty);
}

}  // namespace

void DrawButtonGlyph(TCanvas* canvas, const TRect& rect, TBitmap* glyph, Integer numGlyphs,
                     TButtonState state, const AnsiString& caption, TButtonLayout layout,
                     Integer margin, Integer spacing) {
  QImage image;
  if (glyph && !glyph->Empty())
    image = GlyphImage(glyph, numGlyphs, state);
  TRect textRect{0, 0, 0, 0};
  if (!caption.empty()) {
    textRect.Right = rect.Width();
    DrawText(canvas, caption, -1, textRect, DT_CALCRECT | DT_SINGLELINE);
  }
  const Integer gw = image.width();
  const Integer gh = image.height();
  const Integer tw = textRect.Width();
  const Integer th = textRect.Height();
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  // A missing glyph or caption measures 0, and then no spacing is added, so the part that is there
  // gets centred alone.
  const Integer gap = (gw > 0 && tw > 0) ? spacing : 0;
  const Integer total = horizontal ? gw + gap + tw : gh + gap + th;
  const Integer extent = horizontal ? rect.Width() : rect.Height();
  // A negative margin centres glyph and text as one block; otherwise the block starts that far
  // from the left or top edge. In a width of 71, a 16-pixel glyph, spacing 4 and a 30-pixel text
  // make total 50 and start 10: blGlyphLeft puts the glyph at 10 and the text at 30, blGlyphRight
  // the text at 10 and the glyph at 44.
  const Integer start = margin >= 0 ? margin : (extent - total) / 2;
  TPoint glyphAt;
  TRect text;
  if (horizontal) {
    const Integer gx = layout == blGlyphLeft ? start : start + tw + gap;
    const Integer tx = layout == blGlyphLeft ? start + gw + gap : start;
    glyphAt = Point(rect.Left + gx, rect.Top + (rect.Height() - gh) / 2);
    text = Rect(rect.Left + tx, rect.Top + (rect.Height() - th) / 2, rect.Left + tx + tw,
                rect.Top + (rect.Height() - th) / 2 + th);
  } else {
    const Integer gy = layout == blGlyphTop ? start : start + th + gap;
    const Integer ty = layout == blGlyphTop ? start + gh + gap : start;
    glyphAt = Point(rect.Left + (rect.Width() - gw) / 2, rect.Top + gy);
    text = Rect(rect.Left + (rect.Width() - tw) / 2, rect.Top + ty,
                rect.Left + (rect.Width() - tw) / 2 + tw, rect.Top + ty + th);
  }
  if (!image.isNull())
    canvas->Painter()->drawImage(glyphAt.X, glyphAt.Y, image);
  if (!caption.empty()) {
    canvas->Brush()->SetStyle(bsClear);
    // Recolours the canvas font in place, so callers have to assign their own font to the canvas
    // before each call.
    if (state == bsDisabled)
      canvas->Font()->SetColor(clGrayText);
    DrawText(canvas, caption, -1, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

// ---------------------------------------------------------------------------
// TButtonControl

TButtonControl::TButtonControl(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef() = TControlStyle{csSetCaption, csClickEvents, csCaptureMouse, csDoubleClicks};
  SetTabStop(true);
}

void TButtonControl::SetWordWrap(bool value) {
  FWordWrap = value;
  Invalidate();
}

TThemedState TButtonControl::ThemedState() const {
  if (!Enabled())
    return tsDisabled;
  if (FPressed)
    return tsPressed;
  return FHot ? tsHot : tsNormal;
}

TRect TButtonControl::DrawCaption(const TRect& rect, Cardinal format) {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  if (!Enabled())
    canvas->Font()->SetColor(clGrayText);
  canvas->Brush()->SetStyle(bsClear);
  if (FWordWrap)
    format = (format & ~Cardinal(DT_SINGLELINE)) | DT_WORDBREAK;
  // Measured in a copy, because DT_CALCRECT overwrites the rectangle it is given, while the
  // drawing needs the full one.
  TRect measured = rect;
  DrawText(canvas, Caption(), -1, measured, format | DT_CALCRECT);
  TRect r = rect;
  DrawText(canvas, Caption(), -1, r, format);
  // Where the text went, for the focus frame.
  Integer left = r.Left;
  // Applies the alignment to the measured size: a 40-pixel text in a rectangle 100 wide starting
  // at 4 gives left = 4 + 60 / 2 = 34.
  if (format & DT_CENTER)
    left = r.Left + (r.Width() - measured.Width()) / 2;
  Integer top = r.Top;
  if (format & DT_VCENTER)
    top = r.Top + (r.Height() - measured.Height()) / 2;
  return Rect(left, top, left + measured.Width(), top + measured.Height());
}

void TButtonControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && CanFocus() && !Focused())
    SetFocus();
  if (button == mbLeft) {
    FPressed = true;
    Invalidate();
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TButtonControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE: {
      const TPoint p = PointFromLParam(m.LParam);
      // Dragging off the control lifts the button and dragging back presses it again. Capture is
      // required, so a mouse passing over with its button held from elsewhere does not press it.
      const bool pressed = MouseCapture() && (m.WParam & MK_LBUTTON) && Inside(this, p.X, p.Y);
      if (pressed != FPressed) {
        FPressed = pressed;
        Invalidate();
      }
      break;
    }
    case WM_LBUTTONUP:
      // Cleared before the base class sees the message. A derived class that needs to know whether
      // the press still held has to read FPressed before calling this handler.
      FPressed = false;
      Invalidate();
      break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      FHot = m.Msg == CM_MOUSEENTER;
      Invalidate();
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      Invalidate();
      break;
    case CM_DIALOGCHAR:
      // Click runs only if the focus really arrived, but the key counts as used either way.
      if (IsAccel(Word(m.WParam), Caption()) && CanFocus()) {
        SetFocus();
        if (Focused())
          Click();
        m.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

// Puts the mark at the left edge, vertically centred, and the caption 4 pixels to its right;
// drawMark draws just the mark. In a height of 17, a box 13 high gets top = 2.
void TButtonControl::PaintMarkAndCaption(
    const std::function<void(TCanvas*, const TRect&)>& drawMark) {
  TCanvas* canvas = Canvas();
  const TRect r = ClientRect();
  FillSolidRect(canvas, r, Color());
  const TSize box = ThemedCheckBoxSize();
  const Integer top = (r.Height() - box.cy) / 2;
  drawMark(canvas, Rect(0, top, box.cx, top + box.cy));
  const TRect text =
      DrawCaption(Rect(box.cx + 4, 0, r.Right, r.Bottom), DT_VCENTER | DT_SINGLELINE);
  if (Focused() && !Caption().empty()) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->DrawFocusRect(Rect(text.Left - 1, text.Top, text.Right + 1, text.Bottom + 1));
  }
}

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(Left(), Top(), 75, 25);
  SetParentColor(false);
  SetColor(clBtnFace);
}

void TButton::SetDefault(bool value) {
  FDefault = value;
  TCustomForm* form = GetParentForm(this);
  // With a form, FActive follows from the CM_FOCUSCHANGED handling, under the same rule as a focus
  // move. Without one, the value is taken directly.
  if (form)
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
  else
    FActive = value;
  Invalidate();
}

void TButton::Click() {
  // Set before the inherited Click, so code run from there can still replace the result.
  if (TCustomForm* form = GetParentForm(this))
    form->SetModalResult(FModalResult);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGKEY:
      // Enter belongs to the button that is active now, which need not be the one marked FDefault.
      // With a modifier held, either key goes on to the base class.
      if (((m.WParam == VK_RETURN && FActive) || (m.WParam == VK_ESCAPE && FCancel)) &&
          KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
      // A focused button takes over Enter; when the focus is on another kind of control, the
      // FDefault button gets it back. With OK as default, focusing Cancel makes Cancel active, and
      // focusing an edit box makes OK active again.
      const bool active = dynamic_cast<TButton*>(sender) ? sender == this : FDefault;
      if (active != FActive) {
        FActive = active;
        Invalidate();
      }
      break;
    }
    case WM_GETDLGCODE:
      m.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return;
    default:
      break;
  }
  TButtonControl::Dispatch(m);
}

void TButton::KeyDown(Word& key, TShiftState shift) {
  TButtonControl::KeyDown(key, shift);
  // Tested after the inherited call: key is a reference, and a handler may have changed it.
  if (key == VK_SPACE && shift.Empty()) {
    FPressed = true;
    Invalidate();
  }
}

void TButton::KeyUp(Word& key, TShiftState shift) {
  TButtonControl::KeyUp(key, shift);
  // FPressed is required so that a Space pushed down in another control and released here does not
  // click. It is reset before Click, so the button is up when the handlers run.
  if (key == VK_SPACE && FPressed) {
    FPressed = false;
    Invalidate();
    Click();
  }
}

void TButton::PaintFace(TRect& content) {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  FillSolidRect(canvas, r, GetParentForm(this) ? GetParentForm(this)->Color() : Color());
  if (FActive) {
    // The default look: a dark frame around the face.
    canvas->Brush()->SetColor(clWindowFrame);
    canvas->FrameRect(r);
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  DrawThemedButton(canvas, r, ThemedState(), false);
  // Tells the caller where to draw. At 75 by 25 an inactive button leaves (4, 3, 71, 22); an
  // active one, shrunk by its frame, leaves (5, 4, 70, 21). A press then moves the area one pixel
  // right and down.
  content = Rect(r.Left + 4, r.Top + 3, r.Right - 4, r.Bottom - 3);
  if (FPressed)
    content = Rect(content.Left + 1, content.Top + 1, content.Right + 1, content.Bottom + 1);
}

void TButton::Paint() {
  TRect content;
  PaintFace(content);
  const TRect text = DrawCaption(content, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    const TRect focus = Rect(std::max(content.Left, text.Left - 2), text.Top,
                             std::min(content.Right, text.Right + 2), text.Bottom + 1);
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->DrawFocusRect(focus);
  }
}

// ---------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
  // With csClickEvents a mouse release would raise Click by itself. SetState raises it instead, so
  // a click comes with a real change of state, whether mouse, key or code caused it.
  ControlStyleRef().Exclude(csClickEvents);
  SetBounds(Left(), Top(), 97, 17);
}

void TCheckBox::SetState(TCheckBoxState value) {
  if (FState == value)
    return;
  FState = value;
  Invalidate();
  if (!ClicksDisabled())
    Click();
}

// With FAllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it grayed is left
// out, though a box set to grayed by code still moves on to checked.
void TCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked:
      SetState(FAllowGrayed ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetState(cbUnchecked);
      break;
    case cbGrayed:
      SetState(cbChecked);
      break;
  }
}

void TCheckBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_BUTTON;
      return;
    case WM_LBUTTONUP: {
      const TPoint p = PointFromLParam(m.LParam);
      // Has to be read before the base handler runs, because that clears FPressed.
      const bool click = FPressed && Inside(this, p.X, p.Y);
      TButtonControl::Dispatch(m);
      if (click)
        Toggle();
      return;
    }
    case CM_DIALOGCHAR:
      // Handled here rather than in TButtonControl, whose version would call Click without
      // changing the state.
      if (IsAccel(Word(m.WParam), Caption()) && CanFocus()) {
        SetFocus();
        if (Focused())
          Toggle();
        m.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TButtonControl::Dispatch(m);
}

void TCheckBox::KeyUp(Word& key, TShiftState shift) {
  TButtonControl::KeyUp(key, shift);
  if (key == VK_SPACE)
    Toggle();
}

void TCheckBox::Paint() {
  PaintMarkAndCaption([this](TCanvas* canvas, const TRect& box) {
    DrawThemedCheckBox(canvas, box, FState, ThemedState());
  });
}

// ---------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  ControlStyleRef().Exclude(csClickEvents);
  SetBounds(Left(), Top(), 113, 17);
}

void TRadioButton::SetCheckedValue(bool value) {
  if (FChecked == value)
    return;
  FChecked = value;
  // The tab stop follows the check, so Tab enters the group at the checked button.
  SetTabStop(value);
  Invalidate();
  if (!value)
    return;
  // A group is the radio buttons with the same direct parent; those inside another panel are not
  // touched. Unchecking returns above before Click, so a choice raises a click for the chosen
  // button and not for the one it replaces.
  if (TWinControl* parent = Parent()) {
    for (Integer i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
        other->SetChecked(false);
  }
  if (!ClicksDisabled())
    Click();
}

void TRadioButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_BUTTON | DLGC_RADIOBUTTON;
      return;
    case WM_LBUTTONUP: {
      const TPoint p = PointFromLParam(m.LParam);
      const bool click = FPressed && Inside(this, p.X, p.Y);
      TButtonControl::Dispatch(m);
      if (click)
        SetChecked(true);
      return;
    }
    case WM_SETFOCUS:
      TButtonControl::Dispatch(m);
      // Moving onto a radio button with the arrow keys checks it. The focus
      // that comes with showing the form, from a click or from code does
      // not: a dialog would lose the choice it was shown with.
      if (FocusedByArrowKey(reinterpret_cast<HWND>(m.WParam)))
        SetChecked(true);
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(Word(m.WParam), Caption()) && CanFocus()) {
        SetFocus();
        SetChecked(true);
        m.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TButtonControl::Dispatch(m);
}

// The focus came from another control of the group, moved by an arrow key
// held down now (the form moves it among the group on the key's press).
bool TRadioButton::FocusedByArrowKey(HWND previous) const {
  // Null means the previous window is not a control found here, as when the focus comes from
  // another application; a different parent means a different group.
  const TWinControl* from = FindControl(previous);
  if (!from || from == this || from->Parent() != Parent())
    return false;
  for (const Integer key : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
    if (GetKeyState(key) < 0)
      return true;
  return false;
}

void TRadioButton::KeyUp(Word& key, TShiftState shift) {
  TButtonControl::KeyUp(key, shift);
  if (key == VK_SPACE)
    SetChecked(true);
}

void TRadioButton::Paint() {
  PaintMarkAndCaption([this](TCanvas* canvas, const TRect& box) {
    DrawThemedRadioButton(canvas, box, FChecked, ThemedState());
  });
}

// ---------------------------------------------------------------------------
// TSpeedButton

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  FGlyph = std::make_unique<TBitmap>();
  // The bitmap can be edited in place without SetGlyph being called; its OnChange gets such edits
  // drawn too.
  FGlyph->OnChange = [this](TObject*) { Invalidate(); };
  // csClickEvents is left out because MouseUp calls Click itself.
  ControlStyleRef() = TControlStyle{csCaptureMouse, csDoubleClicks};
  SetBounds(Left(), Top(), 23, 22);
  SetParentColor(true);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGroupIndex(Integer value) {
  if (FGroupIndex == value)
    return;
  FGroupIndex = value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
  if (FGroupIndex == 0)
    value = false;
  if (value == FDown)
    return;
  // Value is false at this point. A button that is down in a group without FAllowAllUp cannot be
  // released this way; it goes up when another member goes down, since UpdateExclusive writes the
  // fields directly and skips this test.
  if (FDown && !FAllowAllUp)
    return;
  FDown = value;
  FState = value ? bsExclusive : bsUp;
  Invalidate();
  if (value)
    UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool value) {
  if (FAllowAllUp == value)
    return;
  FAllowAllUp = value;
  UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent())
    return;
  TWinControl* parent = Parent();
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
    if (!other || other == this || other->FGroupIndex != FGroupIndex)
      continue;
    // The others are released only when this button is down, but FAllowAllUp is copied to them in
    // any case, so the group agrees on it.
    if (FDown && other->FDown) {
      other->FDown = false;
      other->FState = bsUp;
      other->Invalidate();
    }
    other->FAllowAllUp = FAllowAllUp;
  }
}

void TSpeedButton::SetFlat(bool value) {
  FFlat = value;
  Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* value) {
  AssignGlyph(FGlyph.get(), value);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(Integer value) {
  // The upper limit matches GlyphIndex, whose highest index is 3.
  FNumGlyphs = std::clamp(value, 1, 4);
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
  FLayout = value;
  Invalidate();
}

void TSpeedButton::SetMargin(Integer value) {
  FMargin = value;
  Invalidate();
}

void TSpeedButton::SetSpacing(Integer value) {
  FSpacing = value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
  FTransparent = value;
  Invalidate();
}

void TSpeedButton::Click() {
  TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled())
    return;
  // A button already down keeps bsExclusive. FDown itself does not change before the release;
  // FDragging tracks the press until then.
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!FDragging)
    return;
  TButtonState state = FDown ? bsExclusive : bsUp;
  if (Inside(this, x, y))
    state = bsDown;
  if (state != FState) {
    FState = state;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!FDragging || button != mbLeft)
    return;
  FDragging = false;
  const bool doClick = Inside(this, x, y);
  if (FGroupIndex == 0) {
    FState = bsUp;
  } else if (doClick) {
    // SetDown may refuse, so FState is taken from FDown afterwards. Clicking the button that is
    // down in a group without FAllowAllUp leaves FDown true and the state bsExclusive, and Click
    // still runs.
    SetDown(!FDown);
    FState = FDown ? bsExclusive : bsUp;
  } else {
    FState = FDown ? bsExclusive : bsUp;
  }
  Invalidate();
  if (doClick)
    Click();
}

void TSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      FMouseInControl = m.Msg == CM_MOUSEENTER && Enabled();
      if (FFlat)
        Invalidate();
      break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    default:
      break;
  }
  TGraphicControl::Dispatch(m);
}

void TSpeedButton::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  // The enabled state is taken over while painting: a disabled button drops a drag in progress, so
  // the later release does not click, and once enabled again it gets its resting state from FDown.
  if (!Enabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = FDown ? bsExclusive : bsUp;
  }
  if (!FTransparent || !FFlat) {
    FillSolidRect(canvas, r, Color());
  }
  const bool pushed = FState == bsDown || FState == bsExclusive;
  if (FFlat) {
    if (pushed || FMouseInControl) {
      TRect edge = r;
      DrawEdge(canvas, edge, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
  } else {
    TThemedState state = tsNormal;
    if (FState == bsDisabled)
      state = tsDisabled;
    else if (pushed)
      state = tsPressed;
    else if (FMouseInControl)
      state = tsHot;
    DrawThemedButton(canvas, r, state, false);
  }
  r = Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  if (pushed)
    r = Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
  canvas->Font()->Assign(Font());
  DrawButtonGlyph(canvas, r, FGlyph.get(), FNumGlyphs, FState, Caption(), FLayout, FMargin,
                  FSpacing);
}

// ---------------------------------------------------------------------------
// TBitBtn

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {
  FGlyph = std::make_unique<TBitmap>();
  FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(TBitmap* value) {
  AssignGlyph(FGlyph.get(), value);
  Invalidate();
}

void TBitBtn::SetNumGlyphs(Integer value) {
  FNumGlyphs = std::clamp(value, 1, 4);
  Invalidate();
}

void TBitBtn::SetKind(TBitBtnKind value) {
  FKind = value;
  struct TKindInfo {
    AnsiString caption;
    TModalResult result;
  };
  // Indexed by the numeric value of the kind, so the rows must stay in the order of TBitBtnKind,
  // and a new kind needs its row at the matching place. An & marks the accelerator letter.
  static const TKindInfo kinds[] = {{"", mrNone},           {"OK", mrOk},
                                    {"Отмена"_a, mrCancel}, {"&Справка"_a, mrNone},
                                    {"&Да"_a, mrYes},       {"&Нет"_a, mrNo},
                                    {"&Закрыть"_a, mrNone}, {"Прервать"_a, mrAbort},
                                    {"&Повтор"_a, mrRetry}, {"&Пропустить"_a, mrIgnore},
                                    {"&Все"_a, mrAll}};
  if (value == bkCustom)
    return;
  const TKindInfo& info = kinds[static_cast<Integer>(value)];
  SetCaption(info.caption);
  SetModalResult(info.result);
  if (value == bkOK || value == bkYes)
    SetDefault(true);
  if (value == bkCancel || value == bkNo)
    SetCancel(true);
}

void TBitBtn::SetLayout(TButtonLayout value) {
  FLayout = value;
  Invalidate();
}

void TBitBtn::SetMargin(Integer value) {
  FMargin = value;
  Invalidate();
}

void TBitBtn::SetSpacing(Integer value) {
  FSpacing = value;
  Invalidate();
}

void TBitBtn::Paint() {
  TRect content;
  PaintFace(content);
  Canvas()->Font()->Assign(Font());
  // A pressed button takes the third image if FNumGlyphs provides one. bsExclusive does not occur,
  // as this button has no lasting down state.
  const TButtonState state = !Enabled() ? bsDisabled : (FPressed ? bsDown : bsUp);
  DrawButtonGlyph(Canvas(), content, FGlyph.get(), FNumGlyphs, state, Caption(), FLayout, FMargin,
                  FSpacing);
  if (Focused()) {
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->DrawFocusRect(Rect(content.Left, content.Top, content.Right, content.Bottom));
  }
}

// ---------------------------------------------------------------------------
// TUpDown

TUpDown::TUpDown(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef() = TControlStyle{csCaptureMouse, csDoubleClicks};
  SetBounds(Left(), Top(), 17, 25);
  SetParentColor(true);
}

TUpDown::~TUpDown() {
  // Gives the associate its own window procedure back: the one installed captures this and must
  // not outlive the object.
  SetAssociate(nullptr);
}

void TUpDown::SetMin(SmallInt value) {
  FMin = value;
  SetPosition(FPosition);
}

void TUpDown::SetMax(SmallInt value) {
  FMax = value;
  SetPosition(FPosition);
}

SmallInt TUpDown::Position() const {
  // Takes in what has been typed into the associate. The cast is needed because this getter may
  // change FPosition.
  const_cast<TUpDown*>(this)->ReadAssociate();
  return FPosition;
}

void TUpDown::SetPosition(SmallInt value) {
  // FMin may be larger than FMax, which reverses the direction of Step. std::clamp needs ordered
  // bounds, hence min and max.
  FPosition = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
  UpdateAssociate();
}

void TUpDown::SetThousands(bool value) {
  FThousands = value;
  UpdateAssociate();
}

void TUpDown::SetOrientation(TUDOrientation value) {
  FOrientation = value;
  Invalidate();
}

void TUpDown::SetAlignButton(TUDAlignButton value) {
  FAlignButton = value;
  PlaceBesideAssociate();
}

void TUpDown::SetAssociate(TWinControl* value) {
  if (FAssociate == value)
    return;
  if (FAssociate) {
    // Must happen while FAssociate still points at the old control, which would otherwise go on
    // calling into this object.
    FAssociate->WindowProc = FAssociateProc;
    FAssociate->RemoveFreeNotification(this);
    FAssociateProc = nullptr;
  }
  FAssociate = value;
  if (!value)
    return;
  value->FreeNotification(this);
  FAssociateProc = value->WindowProc;
  value->WindowProc = [this](TMessage& m) { AssociateWndProc(m); };
  PlaceBesideAssociate();
  UpdateAssociate();
}

void TUpDown::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FAssociate) {
    // The associate is going away, so its window procedure is not restored, just forgotten; the
    // destructor then finds nothing to undo.
    FAssociate = nullptr;
    FAssociateProc = nullptr;
  }
}

void TUpDown::PlaceBesideAssociate() {
  if (!FAssociate)
    return;
  if (FAssociate->Parent() && Parent() != FAssociate->Parent())
    SetParent(FAssociate->Parent());
  // Read before either control moves, so that the pair fills the space the associate had. An
  // associate at left 10, 100 wide, with buttons 17 wide on its right, becomes 83 wide, and the
  // buttons run from 93 to 110.
  const TRect r = FAssociate->BoundsRect();
  const Integer width = Width();
  if (FAlignButton == udRight) {
    FAssociate->SetWidth(r.Width() - width);
    SetBounds(r.Right - width, r.Top, width, r.Height());
  } else {
    FAssociate->SetBounds(r.Left + width, r.Top, r.Width() - width, r.Height());
    SetBounds(r.Left, r.Top, width, r.Height());
  }
}

void TUpDown::UpdateAssociate() {
  if (!FAssociate)
    return;
  AnsiString text = IntToStr(FPosition);
  if (FThousands) {
    // Thousand separators between groups of three digits.
    const bool negative = FPosition < 0;
    // The sign is taken off first because it would be counted as a digit: -123 would get a
    // separator right behind the minus. For -12345 a separator goes in at i = 2, where three
    // digits remain, and the minus is put back in front.
    AnsiString digits = negative ? text.substr(1) : text;
    AnsiString grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0)
        grouped += FormatSettings.ThousandSeparator;
      grouped += digits[i];
    }
    text = (negative ? "-" : "") + grouped;
  }
  FAssociate->SetText(text);
}

void TUpDown::ReadAssociate() {
  if (!FAssociate)
    return;
  AnsiString text;
  for (const char c : FAssociate->Text())
    if (c != FormatSettings.ThousandSeparator && c != ' ')
      text += c;
  Integer value = 0;
  // Text that is not a number leaves FPosition as it was. The clamp works on Integer before the
  // cast to SmallInt: with limits 0 and 100, 70000 becomes 100, while casting first would give
  // 4464.
  if (TryStrToInt(text, value))
    FPosition =
        SmallInt(std::clamp(value, Integer(std::min(FMin, FMax)), Integer(std::max(FMin, FMax))));
}

void TUpDown::AssociateWndProc(TMessage& m) {
  if (m.Msg == WM_KEYDOWN && FArrowKeys && (m.WParam == VK_UP || m.WParam == VK_DOWN) &&
      FAssociate && FAssociate->Enabled()) {
    // The arrow key is used up here and does not reach the associate's own procedure.
    Step(m.WParam == VK_UP ? btNext : btPrev);
    return;
  }
  if (m.Msg == WM_GETDLGCODE && FArrowKeys) {
    // The associate answers first and the flag is added to its reply. DLGC_WANTARROWS keeps dialog
    // navigation from taking the arrow keys.
    FAssociateProc(m);
    m.Result |= DLGC_WANTARROWS;
    return;
  }
  FAssociateProc(m);
}

bool TUpDown::CanChange() {
  bool allow = true;
  if (OnChanging)
    OnChanging(this, allow);
  return allow;
}

void TUpDown::Step(TUDBtnType button) {
  // Makes the step start from a value typed by hand, not from the older position.
  ReadAssociate();
  const Integer low = std::min(FMin, FMax);
  const Integer high = std::max(FMin, FMax);
  // btNext moves towards FMax. With 0 to 100 it adds; with FMin 100 and FMax 0 the comparison is
  // true == false, so it subtracts.
  const Integer direction = (button == btNext) == (FMax >= FMin) ? 1 : -1;
  Integer value = FPosition + direction * FIncrement;
  // Wrapping lands on the opposite limit and drops the excess: with 0 to 10, position 9 and
  // increment 3, 12 becomes 0 with FWrap and 10 without.
  if (value > high)
    value = FWrap ? low : high;
  else if (value < low)
    value = FWrap ? high : low;
  // CanChange is asked only about a real change, before it is stored. OnClick below runs even when
  // the position stayed the same.
  if (value != FPosition && CanChange()) {
    FPosition = SmallInt(value);
    UpdateAssociate();
  }
  if (OnClick)
    OnClick(this, button);
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled())
    return;
  // Part 1 is the upper half, or the right half when horizontal, and steps with btNext; part 2 is
  // the other half.
  const bool first = FOrientation == udVertical ? y < Height() / 2 : x >= Width() / 2;
  FPressedPart = first ? 1 : 2;
  Invalidate();
  if (FAssociate && FAssociate->CanFocus())
    FAssociate->SetFocus();
  Step(first ? btNext : btPrev);
  // The first step has been made already; this is the pause of 400 ms before repeating starts.
  if (HandleAllocated())
    SetTimer(WindowHandle(), kRepeatTimer, 400);
}

void TUpDown::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (HandleAllocated())
    KillTimer(WindowHandle(), kRepeatTimer);
  FPressedPart = 0;
  Invalidate();
}

void TUpDown::Dispatch(TMessage& m) {
  if (m.Msg == WM_TIMER && m.WParam == kRepeatTimer) {
    // The mouse button is checked as well, so that stepping ends even if its release did not
    // arrive here.
    if (FPressedPart == 0 || GetKeyState(VK_LBUTTON) >= 0) {
      KillTimer(WindowHandle(), kRepeatTimer);
      return;
    }
    // Setting a timer with the same id replaces it, so repeats after the first come every 100 ms.
    SetTimer(WindowHandle(), kRepeatTimer, 100);
    Step(FPressedPart == 1 ? btNext : btPrev);
    return;
  }
  TCustomControl::Dispatch(m);
}

void TUpDown::Paint() {
  TCanvas* canvas = Canvas();
  const TRect r = ClientRect();
  auto state = [&](Integer part) {
    if (!Enabled())
      return tsDisabled;
    return FPressedPart == part ? tsPressed : tsNormal;
  };
  if (FOrientation == udVertical) {
    // Split as in MouseDown, so the half drawn pressed is the one that was hit. A horizontal
    // control 17 wide has its middle at 8, and part 1 starts at x = 8 in both places.
    const Integer middle = r.Height() / 2;
    DrawThemedSpinButton(canvas, Rect(r.Left, r.Top, r.Right, middle), true, state(1));
    DrawThemedSpinButton(canvas, Rect(r.Left, middle, r.Right, r.Bottom), false, state(2));
  } else {
    const Integer middle = r.Width() / 2;
    DrawThemedSpinButton(canvas, Rect(middle, r.Top, r.Right, r.Bottom), true, state(1));
    DrawThemedSpinButton(canvas, Rect(r.Left, r.Top, middle, r.Bottom), false, state(2));
  }
}
