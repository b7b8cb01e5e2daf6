/*
 * Implements a timer component and a set of drawn controls: panel, bevel, shape, image, paint box
 * and splitter. Their setters store a value and then repaint, realign or recreate the window,
 * while the drawing itself happens later in Paint from the stored state. Bevelled edges go through
 * Frame3D, which shrinks the rectangle it is given so that successive calls nest. A splitter drag
 * carries FControl, FDownPos and the size fields from MouseDown through MouseMove to MouseUp, and
 * FDragging tells the later two whether a drag is under way.
 */
#include "platform/ui/ExtCtrls.h"

#include <QPalette>

#include <cmath>

#include "platform/ui/DrawText.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/WidgetBridge.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

// The timer callback captures this, so a running timer must be stopped before the object goes
// away.
TTimer::~TTimer() {
  if (FTimerID)
    KillTimer(FTimerID);
}

void TTimer::SetEnabled(bool value) {
  if (FEnabled == value)
    return;
  FEnabled = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (FInterval == value)
    return;
  FInterval = value;
  UpdateTimer();
}

// Handlers are not compared, so assigning even the same one again restarts the interval.
void TTimer::SetOnTimer(TNotifyEvent value) {
  FOnTimer = std::move(value);
  UpdateTimer();
}

// Stops the running timer before deciding on a new one, so at most one exists and a changed
// interval counts from now. With a zero interval, no handler or FEnabled false, nothing is started
// and FTimerID stays 0.
void TTimer::UpdateTimer() {
  if (FTimerID) {
    KillTimer(FTimerID);
    FTimerID = 0;
  }
  if (FEnabled && FInterval > 0 && FOnTimer)
    FTimerID = SetTimer(FInterval, [this](TTimerID) { Timer(); });
}

void TTimer::Timer() {
  if (FOnTimer)
    FOnTimer(this);
}

// ---------------------------------------------------------------------------
// Drawing helpers

namespace {

// The two colours of a bevel: light above and left when raised.
void BevelColors(TBevelCut bevel, TColor face, TColor& top, TColor& bottom) {
  switch (bevel) {
    case bvLowered:
      top = clBtnShadow;
      bottom = clBtnHighlight;
      break;
    case bvRaised:
      top = clBtnHighlight;
      bottom = clBtnShadow;
      break;
    default:
      // Both edges take the face colour, so such a bevel keeps its width but cannot be seen.
      top = bottom = face;
      break;
  }
}

}  // namespace

// Draws width nested one-pixel rings and leaves in rect what remains inside them: a 10 by 10
// rectangle at the origin with width 2 comes back as (2, 2, 8, 8). The loop ends early once the
// rectangle has no area left.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width) {
  for (Integer i = 0; i < width && rect.Width() > 0 && rect.Height() > 0; ++i) {
    const TRect& r = rect;
    // The top and left strips stop one pixel short, so the top right and bottom left corners
    // belong to bottomColor.
    FillSolidRect(canvas, Rect(r.Left, r.Top, r.Right - 1, r.Top + 1), topColor);
    FillSolidRect(canvas, Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1), topColor);
    FillSolidRect(canvas, Rect(r.Right - 1, r.Top, r.Right, r.Bottom), bottomColor);
    FillSolidRect(canvas, Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), bottomColor);
    // r refers to rect itself; the new rectangle is complete before it is assigned, so all four
    // sides derive from the old one.
    rect = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
}

// ---------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  ControlStyleRef().Include(csAcceptsControls);
  // csOpaque promises that the control covers its whole client area, which Paint does with its
  // frames and the final fill.
  ControlStyleRef().Include(csOpaque);
  ControlStyleRef().Include(csSetCaption);
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment value) {
  FAlignment = value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel value) {
  FBevelInner = value;
  // The bevels take room from the client area in AdjustClientRect, so aligned children must be
  // laid out again, not just repainted.
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel value) {
  FBevelOuter = value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(Integer value) {
  // The width never drops below 1; a bevel is switched off with bvNone instead.
  FBevelWidth = std::max(1, value);
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  // The border is part of the window's creation parameters, so an existing window has to be
  // recreated. Without one, CreateParams picks up the value when the window is made.
  if (HandleAllocated())
    RecreateWnd();
}

void TCustomPanel::SetParentBackground(bool value) {
  if (value)
    ControlStyleRef().Include(csParentBackground);
  else
    ControlStyleRef().Exclude(csParentBackground);
  Invalidate();
}

void TCustomPanel::SetShowCaption(bool value) {
  FShowCaption = value;
  Invalidate();
}

void TCustomPanel::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  AddBorderStyle(params, FBorderStyle);
}

// Each bevel that is present takes FBevelWidth from every side: with both on and a width of 2,
// children lose 4 pixels at each edge.
void TCustomPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  Integer bevel = 0;
  if (FBevelOuter != bvNone)
    bevel += FBevelWidth;
  if (FBevelInner != bvNone)
    bevel += FBevelWidth;
  rect = Rect(rect.Left + bevel, rect.Top + bevel, rect.Right - bevel, rect.Bottom - bevel);
}

// Works from the outside in, each Frame3D call passing on the smaller rectangle. With outer bevel,
// border and inner bevel of 1, 3 and 1 pixels, a client area of 185 by 41 leaves (5, 5, 180, 36)
// for the fill and the caption.
void TCustomPanel::Paint() {
  TCanvas* canvas = Canvas();
  TRect rect = ClientRect();
  TColor top, bottom;
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, Color(), top, bottom);
    Frame3D(canvas, rect, top, bottom, FBevelWidth);
  }
  Frame3D(canvas, rect, Color(), Color(), BorderWidth());
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, Color(), top, bottom);
    Frame3D(canvas, rect, top, bottom, FBevelWidth);
  }
  FillSolidRect(canvas, rect, Color());
  if (!FShowCaption || Caption().empty())
    return;
  // A clear brush keeps the text from painting a background box over the fill.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->Assign(Font());
  if (!Enabled())
    canvas->Font()->SetColor(clGrayText);
  Cardinal flags = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE;
  flags |= DrawTextAlignment(FAlignment);
  rect = Rect(rect.Left + 1, rect.Top, rect.Right - 1, rect.Bottom);
  DrawText(canvas, Caption(), -1, rect, flags);
}

void TCustomPanel::Dispatch(TMessage& m) {
  // The caption is drawn by Paint, so a new one needs a repaint; the message stops here and does
  // not reach the base class.
  if (m.Msg == CM_TEXTCHANGED) {
    Invalidate();
    return;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  ControlStyleRef().Include(csReplicatable);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
  FShape = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  FStyle = value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* canvas = Canvas();
  // first is the upper or left line of a pair and second the one beside it; swapping shadow and
  // highlight turns a groove into a ridge.
  TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  const Integer w = Width(), h = Height();
  auto hline = [&](TColor c, Integer y) { FillSolidRect(canvas, Rect(0, y, w, y + 1), c); };
  auto vline = [&](TColor c, Integer x) { FillSolidRect(canvas, Rect(x, 0, x + 1, h), c); };
  switch (FShape) {
    case bsBox: {
      TRect r = Rect(0, 0, w, h);
      Frame3D(canvas, r, first, second, 1);
      break;
    }
    case bsFrame: {
      // Two one-pixel frames, shifted by one pixel against each other, form an etched line. They
      // cross at two pixels, (48, 1) and (1, 48) for a 50 by 50 bevel, where the frame drawn last
      // wins.
      TRect outer = Rect(1, 1, w, h);
      Frame3D(canvas, outer, second, second, 1);
      TRect inner = Rect(0, 0, w - 1, h - 1);
      Frame3D(canvas, inner, first, first, 1);
      break;
    }
    case bsTopLine:
      hline(first, 0);
      hline(second, 1);
      break;
    case bsBottomLine:
      // The pair lies against the far edge: with a height of 50 it fills rows 48 and 49.
      hline(first, h - 2);
      hline(second, h - 1);
      break;
    case bsLeftLine:
      vline(first, 0);
      vline(second, 1);
      break;
    case bsRightLine:
      vline(first, w - 2);
      vline(second, w - 1);
      break;
    case bsSpacer:
      break;
  }
}

// ---------------------------------------------------------------------------
// TShape

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
  ControlStyleRef().Include(csReplicatable);
  SetBounds(0, 0, 65, 65);
  FPen = std::make_unique<TPen>();
  FBrush = std::make_unique<TBrush>();
  // Changing the pen or brush directly bypasses the shape's setters, so these handlers are what
  // triggers the repaint.
  FPen->OnChange = [this](TObject*) { Invalidate(); };
  FBrush->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() = default;

void TShape::SetShape(TShapeType value) {
  FShape = value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Pen()->Assign(FPen.get());
  canvas->Brush()->Assign(FBrush.get());
  const Integer pen = FPen->Width();
  // Moves the outline in by half the pen so that a thick stroke stays inside the control: at 65
  // pixels wide, a pen of 3 gives x = 1 and w = 63.
  Integer x = pen / 2, y = x;
  Integer w = Width() - pen + 1, h = Height() - pen + 1;
  // The formula above gives 66 for a width of 65 when the pen is 0; this takes the extra pixel
  // back.
  if (pen == 0) {
    --w;
    --h;
  }
  const Integer s = std::min(w, h);
  // The equal-sided shapes use the shorter side and are centred along the longer one: 100 by 60
  // with a pen of 1 gives a side of 60 starting at x = 20.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare:
      canvas->Rectangle(x, y, x + w, y + h);
      break;
    case stRoundRect:
    case stRoundSquare:
      canvas->RoundRect(x, y, x + w, y + h, s / 4, s / 4);
      break;
    case stEllipse:
    case stCircle:
      canvas->Ellipse(x, y, x + w, y + h);
      break;
  }
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  ControlStyleRef().Include(csReplicatable);
  FPicture = std::make_unique<TPicture>();
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

// Hides the inherited Canvas and gives access to the picture's pixels instead of the screen. An
// empty picture first gets a bitmap of the control's size; a picture holding some other kind of
// graphic raises EInvalidOperation.
TCanvas* TImage::Canvas() {
  if (!FPicture->Graphic() || FPicture->Graphic()->Empty()) {
    TBitmap* bitmap = FPicture->Bitmap();
    bitmap->SetSize(Width(), Height());
  }
  TBitmap* bitmap = dynamic_cast<TBitmap*>(FPicture->Graphic());
  if (!bitmap)
    throw EInvalidOperation("Can only modify an image if it contains a bitmap");
  return bitmap->Canvas();
}

void TImage::SetStretch(bool value) {
  FStretch = value;
  PictureChanged();
}

void TImage::SetCenter(bool value) {
  FCenter = value;
  PictureChanged();
}

void TImage::SetProportional(bool value) {
  FProportional = value;
  PictureChanged();
}

void TImage::SetTransparent(bool value) {
  FTransparent = value;
  PictureChanged();
}

// Works out where the picture lands in client coordinates. FProportional alone only shrinks a
// picture that is too large, while together with FStretch it also enlarges. A 200 by 100 picture
// in a 105 by 105 control becomes 105 by 52, and FCenter then moves it down by 26.
TRect TImage::DestRect() const {
  Integer w = FPicture->Width(), h = FPicture->Height();
  const Integer cw = ClientWidth(), ch = ClientHeight();
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    // The size check keeps the aspect division away from zero; a picture without a size takes the
    // whole client area.
    if (FProportional && w > 0 && h > 0) {
      const double aspect = double(w) / h;
      if (w > h) {
        w = cw;
        h = Integer(cw / aspect);
        // Fitting the longer side can still overflow the other one: 200 by 100 in a 105 by 40
        // control first gives a height of 52, so the height becomes 40 and the width 80.
        if (h > ch) {
          h = ch;
          w = Integer(ch * aspect);
        }
      } else {
        h = ch;
        w = Integer(ch * aspect);
        if (w > cw) {
          w = cw;
          h = Integer(cw / aspect);
        }
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect result = Rect(0, 0, w, h);
  if (FCenter) {
    // The offsets turn negative for a picture larger than the control, which then shows its
    // middle.
    const Integer dx = (cw - w) / 2, dy = (ch - h) / 2;
    result = Rect(dx, dy, dx + w, dy + h);
  }
  return result;
}

void TImage::Paint() {
  TGraphic* graphic = FPicture->Graphic();
  if (!graphic || graphic->Empty())
    return;
  // The call is qualified because this class's own Canvas() would return the picture's bitmap.
  TGraphicControl::Canvas()->StretchDraw(DestRect(), graphic);
}

bool TImage::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  // Without this refusal, auto-sizing to an empty picture would collapse the control to nothing.
  if (FPicture->Width() <= 0 || FPicture->Height() <= 0)
    return false;
  newWidth = FPicture->Width();
  newHeight = FPicture->Height();
  return true;
}

// Runs after the display setters and on the picture's own change event, so a newly assigned
// graphic also receives FTransparent before the control is resized and repainted.
void TImage::PictureChanged() {
  if (TGraphic* graphic = FPicture->Graphic())
    graphic->SetTransparent(FTransparent);
  AdjustSize();
  Invalidate();
}

// ---------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
  ControlStyleRef().Include(csReplicatable);
  SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
  TCanvas* canvas = Canvas();
  // Font and brush colour are set again at each paint, so the handler does not inherit what the
  // previous one left in them.
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetColor(Color());
  if (OnPaint)
    OnPaint(this);
}

// ---------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

TSplitter::~TSplitter() {
  // The preview line is a child of the parent's widget, not of the splitter, so it would otherwise
  // outlive it.
  ReleaseLine();
}

void TSplitter::MoveLine() {
  if (!FControl || !Parent() || !Parent()->WindowHandle())
    return;
  // Where the splitter would lie with the neighbour at FNewSize.
  Integer x = Left(), y = Top();
  // Left and top neighbours keep their near edge, right and bottom ones their far edge. A
  // right-aligned neighbour at 300, 100 wide, with FNewSize 80 and a splitter of 3 puts the line
  // at 317, just before the neighbour's new left edge at 320.
  switch (Align()) {
    case alLeft:
      x = FControl->Left() + FNewSize;
      break;
    case alRight:
      x = FControl->Left() + FControl->Width() - FNewSize - Width();
      break;
    case alTop:
      y = FControl->Top() + FNewSize;
      break;
    default:
      y = FControl->Top() + FControl->Height() - FNewSize - Height();
      break;
  }
  WidgetBridge* window = Parent()->WindowHandle();
  if (!FLine) {
    FLine = new QWidget(window);
    // The line lies under the pointer during the drag and must not take the mouse events meant for
    // the splitter.
    FLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLine->setAutoFillBackground(true);
    QPalette palette = FLine->palette();
    palette.setColor(QPalette::Window, ColorToQColor(clGray));
    FLine->setPalette(palette);
  }
  // Control positions count from the client area, widget geometry from the widget's corner, hence
  // the added origin.
  const QPoint origin = window->ClientRectInWidget().topLeft();
  FLine->setGeometry(origin.x() + x, origin.y() + y, Width(), Height());
  FLine->show();
  FLine->raise();
}

void TSplitter::ReleaseLine() {
  // FLine is a guarded pointer that becomes null when the widget dies, so a repeated call is
  // harmless and the next drag creates a new line.
  delete FLine.data();
}

void TSplitter::SetBeveled(bool value) {
  FBeveled = value;
  Invalidate();
}

TControl* TSplitter::FindControl() const {
  TWinControl* parent = Parent();
  if (!parent)
    return nullptr;
  // Probes a point just outside the splitter, on the side its alignment faces; the neighbour is
  // the visible control with the same alignment that contains it.
  TPoint p = Point(Left(), Top());
  switch (Align()) {
    case alLeft:
      --p.X;
      break;
    case alRight:
      p.X += Width();
      break;
    case alTop:
      --p.Y;
      break;
    case alBottom:
      p.Y += Height();
      break;
    default:
      return nullptr;
  }
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align())
      continue;
    TRect r = c->BoundsRect();
    // A neighbour collapsed to nothing still owns the line beside it.
    if (r.Width() == 0) {
      // With a collapsed left neighbour and the splitter both at 0, the probe is at -1; moving
      // r.Left to -1 makes it match, so the neighbour can be dragged open again.
      if (Align() == alLeft)
        --r.Left;
      else
        ++r.Right;
    }
    if (r.Height() == 0) {
      if (Align() == alTop)
        --r.Top;
      else
        ++r.Bottom;
    }
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom)
      return c;
  }
  return nullptr;
}

void TSplitter::UpdateCursor() {
  SetCursor(Horizontal() ? crVSplit : crHSplit);
}

void TSplitter::Paint() {
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  FillSolidRect(canvas, r, Color());
  if (!FBeveled)
    return;
  if (Horizontal())
    r = Rect(r.Left, r.Top + 1, r.Right, r.Bottom - 1);
  else
    r = Rect(r.Left + 1, r.Top, r.Right - 1, r.Bottom);
  Frame3D(canvas, r, clBtnHighlight, clBtnShadow, 1);
}

Integer TSplitter::SizeFor(Integer x, Integer y) const {
  // Mouse positions are relative to the splitter. When it follows the drag, its own movement
  // cancels the offset while the neighbour's size has already grown, so the sum holds with or
  // without live resizing. Callers must have checked FControl.
  const Integer split = Horizontal() ? y - FDownPos.Y : x - FDownPos.X;
  switch (Align()) {
    case alLeft:
      return FControl->Width() + split;
    case alRight:
      return FControl->Width() - split;
    case alTop:
      return FControl->Height() + split;
    default:
      return FControl->Height() - split;
  }
}

void TSplitter::ApplySize(Integer size) {
  if (!FControl)
    return;
  if (Horizontal()) {
    if (Align() == alTop)
      FControl->SetHeight(size);
    else
      FControl->SetBounds(FControl->Left(), FControl->Top() + FControl->Height() - size,
                          FControl->Width(), size);
  } else {
    if (Align() == alLeft)
      FControl->SetWidth(size);
    else
      FControl->SetBounds(FControl->Left() + FControl->Width() - size, FControl->Top(), size,
                          FControl->Height());
  }
  if (Parent())
    Parent()->Realign();
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft)
    return;
  UpdateCursor();
  FControl = FindControl();
  // SizeFor measures the drag from this point.
  FDownPos = Point(x, y);
  if (!FControl)
    return;
  TWinControl* parent = Parent();
  // The room left for the neighbour: the parent's client extent less every
  // other control aligned along the same axis, less MinSize for the rest.
  const bool horizontal = Horizontal();
  FMaxSize = (horizontal ? parent->ClientHeight() : parent->ClientWidth()) - FMinSize;
  // The splitter is one of these controls, so its own thickness comes off too: a client width of
  // 400, FMinSize 30, a splitter of 3 and another side panel of 100 leave 267.
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible() || c == FControl)
      continue;
    if (horizontal && (c->Align() == alTop || c->Align() == alBottom))
      FMaxSize -= c->Height();
    if (!horizontal && (c->Align() == alLeft || c->Align() == alRight))
      FMaxSize -= c->Width();
  }
  FStartSize = horizontal ? FControl->Height() : FControl->Width();
  FNewSize = FStartSize;
  FDragging = true;
  if (FResizeStyle == rsLine || FResizeStyle == rsPattern)
    MoveLine();
}

void TSplitter::MouseMove(TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!FDragging || !FControl)
    return;
  Integer size = SizeFor(x, y);
  // With FMinSize 30 and FAutoSnap on, a size of 14 collapses to 0, while 15 to 29 become 30. In a
  // cramped parent FMaxSize can fall below FMinSize, and then the minimum wins.
  if (size < FMinSize)
    size = FAutoSnap && size < FMinSize / 2 ? 0 : FMinSize;
  else if (size > FMaxSize)
    size = std::max(FMinSize, FMaxSize);
  bool accept = true;
  if (OnCanResize)
    OnCanResize(this, size, accept);
  // A refused size leaves FNewSize at the last accepted one, which is what releasing the button
  // applies.
  if (!accept)
    return;
  FNewSize = size;
  if (FResizeStyle == rsUpdate)
    ApplySize(FNewSize);
  else
    MoveLine();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!FDragging)
    return;
  FDragging = false;
  ReleaseLine();
  if (!FControl)
    return;
  // Dragging away and back to the starting size counts as no change, so OnMoved stays silent.
  const bool changed = FNewSize != FStartSize;
  if (FResizeStyle != rsUpdate)
    ApplySize(FNewSize);
  // Cleared before OnMoved runs, so a handler that frees the neighbour leaves no stale pointer
  // here.
  FControl = nullptr;
  if (changed && OnMoved)
    OnMoved(this);
}

void TSplitter::Dispatch(TMessage& m) {
  // The alignment may have changed since the cursor was last set, so it is chosen again when the
  // pointer enters.
  if (m.Msg == CM_MOUSEENTER)
    UpdateCursor();
  TGraphicControl::Dispatch(m);
}
