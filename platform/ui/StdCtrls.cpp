/*
 * Implements labels, group boxes and scroll boxes on top of the general control classes. A label
 * measures and paints through the same DoDrawText, so its automatic size and its drawing agree on
 * text and font. Text and font changes arrive as messages in Dispatch, which refits, realigns or
 * repaints as the control needs. Measuring goes through one shared canvas, so it works outside
 * painting.
 */
#include "platform/ui/StdCtrls.h"

#include "platform/ui/DrawText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"

// The bitmap is created on first use and kept for the rest of the run. Its canvas is shared and
// keeps the font of the last caller, so assign a font before each measurement.
TCanvas* MeasureCanvas() {
  static TBitmap* bitmap = [] {
    auto* b = new TBitmap();
    b->SetSize(1, 1);
    return b;
  }();
  return bitmap->Canvas();
}

// ---------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  ControlStyleRef().Include(csOpaque);
  ControlStyleRef().Include(csReplicatable);
  SetBounds(0, 0, 65, 17);
  // Comes after SetBounds because it fits the label to its text at once, replacing the starting
  // size.
  SetAutoSize(true);
}

void TCustomLabel::SetAlignment(TAlignment value) {
  if (FAlignment == value)
    return;
  FAlignment = value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
  if (FLayout == value)
    return;
  FLayout = value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (FWordWrap == value)
    return;
  FWordWrap = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  if (Transparent() == value)
    return;
  // The csOpaque style flag is the only record of transparency; Transparent() reads it back.
  if (value)
    ControlStyleRef().Exclude(csOpaque);
  else
    ControlStyleRef().Include(csOpaque);
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (FShowAccelChar == value)
    return;
  FShowAccelChar = value;
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
  // The label asks each focus control to report its destruction, so Notification can clear the
  // pointer before it dangles. The old control's request has to be withdrawn before the pointer is
  // replaced.
  if (FFocusControl)
    FFocusControl->RemoveFreeNotification(this);
  FFocusControl = value;
  if (value)
    value->FreeNotification(this);
}

void TCustomLabel::SetAutoSize(bool value) {
  TGraphicControl::SetAutoSize(value);
  AdjustBounds();
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FFocusControl)
    FFocusControl = nullptr;
}

void TCustomLabel::DoDrawText(TRect& rect, Cardinal flags) {
  AnsiString text = GetLabelText();
  const bool calc = (flags & DT_CALCRECT) != 0;
  // An empty caption, or a lone "&" that would vanish as a prefix, is measured as a space so that
  // the label keeps the height of one line.
  if (calc && (text.empty() || (FShowAccelChar && text == "&")))
    text += ' ';
  if (!FShowAccelChar)
    flags |= DT_NOPREFIX;
  TCanvas* canvas = calc ? MeasureCanvas() : Canvas();
  canvas->Font()->Assign(Font());
  if (calc || Enabled()) {
    DrawText(canvas, text, -1, rect, flags);
    return;
  }
  DrawEngravedText(canvas, text, rect, flags);
}

void TCustomLabel::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  if (!Transparent()) {
    FillSolidRect(canvas, client, Color());
  }
  canvas->Brush()->SetStyle(bsClear);
  const Cardinal flags =
      DT_EXPANDTABS | (FWordWrap ? Cardinal(DT_WORDBREAK) : 0u) | DrawTextAlignment(FAlignment);
  TRect rect = client;
  // The text is measured first and the rectangle shifted down by the spare height: client height
  // 40 and text height 13 give 13 for tlCenter and 27 for tlBottom. Text taller than the client
  // gives a negative shift, so tlBottom still shows its end.
  if (FLayout != tlTop) {
    TRect calc = client;
    DoDrawText(calc, flags | DT_CALCRECT);
    const Integer textHeight = calc.Bottom - calc.Top;
    const Integer offset =
        FLayout == tlBottom ? client.Height() - textHeight : (client.Height() - textHeight) / 2;
    rect.Top += offset;
    rect.Bottom += offset;
  }
  DoDrawText(rect, flags);
}

void TCustomLabel::AdjustBounds() {
  if (!AutoSize())
    return;
  // Starts from the client area because wrapping needs the present width. Its origin is 0, so
  // Right and Bottom come back as the text's width and height.
  TRect rect = ClientRect();
  DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? Cardinal(DT_WORDBREAK) : 0u));
  // A wrapping label keeps its width and fits its height to the lines.
  if (FWordWrap) {
    SetBounds(Left(), Top(), Width(), rect.Bottom);
    return;
  }
  Integer x = Left();
  // A right-aligned label keeps its right edge.
  if (FAlignment == taRightJustify)
    x += Width() - rect.Right;
  SetBounds(x, Top(), rect.Right, rect.Bottom);
}

void TCustomLabel::CMDialogChar(TMessage& m) {
  if (FFocusControl && Enabled() && FShowAccelChar && IsAccel(Word(m.WParam), Caption()) &&
      FFocusControl->CanFocus()) {
    FFocusControl->SetFocus();
    // A result of 1 marks the character as handled.
    m.Result = 1;
  }
}

void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR:
      CMDialogChar(m);
      break;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      AdjustBounds();
      Invalidate();
      break;
    default:
      TGraphicControl::Dispatch(m);
      break;
  }
}

// ---------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csAcceptsControls);
  ControlStyleRef().Include(csOpaque);
  SetBounds(0, 0, 185, 105);
}

// Takes one text line plus 2 pixels off the top and 2 off the other sides, so a text height of 13
// moves the top down by 15 and aligned children stay clear of the caption.
void TCustomGroupBox::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  MeasureCanvas()->Font()->Assign(Font());
  rect.Top += MeasureCanvas()->TextHeight("0");
  rect.Left += 2;
  rect.Top += 2;
  rect.Right -= 2;
  rect.Bottom -= 2;
}

void TCustomGroupBox::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  FillSolidRect(canvas, ClientRect(), Color());
  const Integer textHeight = canvas->TextHeight("0");
  TRect frame = ClientRect();
  // Lowers the frame's top line to about the middle of the caption: a text height of 13 gives 5.
  frame.Top += textHeight / 2 - 1;
  DrawEdge(canvas, frame, EDGE_ETCHED, BF_RECT);
  const AnsiString text = Caption();
  if (text.empty())
    return;
  TRect textRect = Rect(0, 0, 0, 0);
  AnsiString measured = text;
  DrawText(canvas, measured, -1, textRect, DT_CALCRECT | DT_SINGLELINE);
  // Leaves one pixel on either side of the text: a measured width of 40 gives a box from 8 to 50
  // with the text starting at 9. Filling it interrupts the frame line behind the caption.
  textRect = Rect(8, 0, 8 + textRect.Width() + 2, textHeight);
  canvas->FillRect(textRect);
  textRect.Left += 1;
  canvas->Brush()->SetStyle(bsClear);
  if (!Enabled())
    canvas->Font()->SetColor(clGrayText);
  DrawText(canvas, text, -1, textRect, DT_SINGLELINE | DT_LEFT);
}

void TCustomGroupBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR:
      // The accelerator of the caption moves into the group.
      if (IsAccel(Word(m.WParam), Caption()) && CanFocus()) {
        SelectFirst();
        m.Result = 1;
        return;
      }
      TCustomControl::Dispatch(m);
      break;
    case CM_TEXTCHANGED:
      // The space for the caption depends on the font and not on the text, so a repaint is enough
      // here, while a font change must also realign the children.
      Invalidate();
      break;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(m);
      Realign();
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

// ---------------------------------------------------------------------------
// TScrollBox

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
  ControlStyleRef().Include(csAcceptsControls);
  SetBounds(0, 0, 185, 41);
  SetAutoScroll(true);
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  // The border is a window style applied in CreateParams, so an existing window must be recreated;
  // without a handle the new value is picked up at creation.
  if (HandleAllocated())
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  params.Style |= WS_HSCROLL | WS_VSCROLL;
  if (FBorderStyle == bsSingle)
    params.ExStyle |= WS_EX_CLIENTEDGE;
}
