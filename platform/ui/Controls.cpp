/*
 * Builds a message-driven tree of controls on Qt widgets and offers handle-based window functions
 * over it. Perform hands a message to WindowProc, which by default runs WndProc, then Dispatch,
 * then DefaultHandler; property setters report changes the same way, and parents pass inherited
 * properties down to their children. SetBounds is the one path for geometry: it applies
 * constraints, moves the widget and starts alignment in the parent and in the control itself.
 * Focus, mouse capture, open popups, the caret and window timers are process-wide, so tearing down
 * a control or its window must clear its entries there first.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>

#include "platform/runtime/CodePages.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"
#include "platform/ui/InputMethod.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// The window that has the focus as far as the controls are concerned. Qt's own focus follows it
// only while the window is active, see SetFocus below.
HWND GFocus = nullptr;
// Kept as a control and not as a handle, because a graphic control without a window can hold the
// mouse too; GetCapture then reports its parent's window.
TControl* GCaptureControl = nullptr;

// The whole process shares one caret, so a window that creates one takes it from the previous
// owner.
struct TCaretState {
  HWND Owner = nullptr;
  Integer Width = 0;
  Integer Height = 0;
  TPoint Pos;
  // The caret is drawn only at 0. It starts at 1, so a new caret stays hidden until ShowCaret, and
  // two HideCaret calls need two ShowCaret calls to undo.
  Integer HideCount = 1;
  bool BlinkOn = true;
  // Made by the first CreateCaret and then reused; DestroyCaret only stops it.
  QTimer* Blink = nullptr;
};
TCaretState GCaret;

// Calls off a mouse capture held by the control or by a descendant. It climbs from the capturing
// control towards the root: meeting the given control means the capture lies within it, running
// out of parents means it lies elsewhere and is left alone.
void CancelCaptureWithin(TControl* control) {
  TControl* capture = GCaptureControl;
  TControl* holder = capture;
  while (holder && holder != control)
    holder = holder->Parent();
  if (!holder)
    return;
  capture->Perform(WM_CANCELMODE);
  // The message normally makes the control release the mouse itself. The comparison covers a
  // handler that did not, without taking away a capture that the handler gave to some other
  // control.
  if (GCaptureControl == capture)
    GCaptureControl = nullptr;
}

// Maps a window and its timer id to the underlying timer, so two windows can use the same id. The
// static local is built on first use.
std::map<std::pair<HWND, UINT_PTR>, TTimerID>& WindowTimers() {
  static std::map<std::pair<HWND, UINT_PTR>, TTimerID> timers;
  return timers;
}

// Run before a window is destroyed, so that its timers do not outlive it.
void KillWindowTimers(HWND handle) {
  auto& timers = WindowTimers();
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->first.first == handle) {
      ::KillTimer(it->second);
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
      // advances by itself only when nothing was removed.
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
}

// Pushes the caret state to the owner window. Calls that change visibility, position or blink
// phase end here, which keeps the drawing rule in one place.
void UpdateCaret() {
  if (!GCaret.Owner || !IsWindow(GCaret.Owner))
    return;
  // Stays empty when the caret is hidden or in the dark half of a blink, and an empty rectangle
  // takes the caret off the window.
  QRect r;
  if (GCaret.HideCount == 0 && GCaret.BlinkOn)
    r = QRect(GCaret.Pos.X, GCaret.Pos.Y, std::max(1, GCaret.Width), std::max(1, GCaret.Height));
  GCaret.Owner->SetCaretRect(r);
}

// Separates controls that have a window of their own from those a parent draws and sends mouse
// messages to.
bool IsWinControl(const TControl* c) {
  return dynamic_cast<const TWinControl*>(c) != nullptr;
}

// An open popup and the window of its owner.
struct TOpenPopup {
  HWND Window = nullptr;
  // Null when no control had the focus as the popup opened. CancelPopupsOf then treats the popup
  // as belonging to whichever form it is asked about.
  HWND Owner = nullptr;
};

// CMShowingChanged adds a popup when it shows and takes it out when it hides; destroying the
// window takes it out as well.
std::vector<TOpenPopup>& OpenPopups() {
  static std::vector<TOpenPopup> popups;
  return popups;
}

// Does nothing for a window that is not listed, so it can be called before adding one to keep a
// single entry per window.
void ForgetPopup(HWND window) {
  auto& popups = OpenPopups();
  std::erase_if(popups, [window](const TOpenPopup& p) { return p.Window == window; });
}

// The focused control, or the compound control it is part of.
TWinControl* PopupOwnerOf(TWinControl* focused) {
  TWinControl* owner = focused;
  // With an edit inside a combo box on a panel, the edit's parent does not accept controls, so the
  // climb goes to the combo box; the panel does accept them, so it stops there. A direct child of
  // the root is returned as it is.
  while (owner && owner->Parent() && owner->Parent()->Parent() &&
         !owner->Parent()->ControlStyle().Contains(csAcceptsControls))
    owner = owner->Parent();
  return owner;
}

// A popup belongs to the window of its owner, else to the modal window or
// the active form: the window system then counts it as part of that window,
// which a modal window blocks only when it blocks the owner too. Without it,
// a parentless popup over a modal form gets no mouse input at all.
void SetPopupTransientParent(HWND popup, TWinControl* owner) {
  // WindowHandle is asked only after HandleAllocated, so looking for an owner creates no window.
  QWidget* ownerWidget = owner && owner->HandleAllocated() ? owner->WindowHandle() : nullptr;
  if (!ownerWidget)
    ownerWidget = QApplication::activeModalWidget();
  if (!ownerWidget && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated())
    ownerWidget = Screen->ActiveForm()->WindowHandle();
  QWidget* ownerWindow = ownerWidget ? ownerWidget->window() : nullptr;
  // A window cannot be its own transient parent, which would happen when the popup itself is the
  // active widget.
  if (!ownerWindow || ownerWindow == popup)
    return;
  // windowHandle() is null until a widget has a native window, and winId() forces Qt to create
  // one. Both calls must come before the line that links the two.
  popup->winId();
  ownerWindow->winId();
  popup->windowHandle()->setTransientParent(ownerWindow->windowHandle());
}

// A null on either side counts as outside, so callers can pass the result of FindControl
// unchecked.
bool WithinControl(const TWinControl* outer, const TWinControl* control) {
  return outer && control && (outer == control || outer->ContainsControl(control));
}

// Whether the window lies in the popup or in its owner.
bool InsidePopup(const TOpenPopup& popup, HWND window) {
  // Null for no window or a dead one, which makes the answer false: when the focus goes nowhere,
  // SetFocus therefore closes the open popups.
  const TWinControl* control = FindControl(window);
  return WithinControl(FindControl(popup.Window), control) ||
         WithinControl(FindControl(popup.Owner), control);
}

// Sends WM_CANCELMODE to the open popups the predicate picks.
template <typename Pick>
void CancelPopupsWhere(Pick pick) {
  // A copy: a popup that closes leaves the list.
  for (const TOpenPopup& popup : std::vector<TOpenPopup>(OpenPopups()))
    if (IsWindow(popup.Window) && pick(popup))
      SendMessage(popup.Window, WM_CANCELMODE, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// TSizeConstraints

void TSizeConstraints::Assign(TPersistent* source) {
  // The fields are copied directly and not through the setters, which would adjust minimum and
  // maximum against half-copied values and report four changes in place of one.
  if (auto* s = dynamic_cast<TSizeConstraints*>(source)) {
    FMinWidth = s->FMinWidth;
    FMinHeight = s->FMinHeight;
    FMaxWidth = s->FMaxWidth;
    FMaxHeight = s->FMaxHeight;
    Changed();
    return;
  }
  // Sources of another type, and null, are left to the base class.
  inherited::Assign(source);
}

// A limit of 0 means no limit. The value just set wins over its counterpart: with a maximum of
// 100, a minimum of 150 raises the maximum to 150, so the pair stays in order.
void TSizeConstraints::SetMinWidth(Integer value) {
  FMinWidth = value;
  if (FMaxWidth > 0 && FMaxWidth < value)
    FMaxWidth = value;
  Changed();
}
void TSizeConstraints::SetMinHeight(Integer value) {
  FMinHeight = value;
  if (FMaxHeight > 0 && FMaxHeight < value)
    FMaxHeight = value;
  Changed();
}
// The reverse of SetMinWidth: with a minimum of 80, a maximum of 50 lowers the minimum to 50. A
// maximum of 0 lifts the limit and leaves the minimum as it is.
void TSizeConstraints::SetMaxWidth(Integer value) {
  FMaxWidth = value;
  if (value > 0 && FMinWidth > value)
    FMinWidth = value;
  Changed();
}
void TSizeConstraints::SetMaxHeight(Integer value) {
  FMaxHeight = value;
  if (value > 0 && FMinHeight > value)
    FMinHeight = value;
  Changed();
}

// Limits the size in place. The minimum is applied after the maximum and so has the last word;
// limits of 0 or less are skipped. With a minimum of 50 and no maximum, a width of 30 becomes 50.
void TSizeConstraints::Apply(Integer& width, Integer& height) const {
  if (FMaxWidth > 0 && width > FMaxWidth)
    width = FMaxWidth;
  if (FMinWidth > 0 && width < FMinWidth)
    width = FMinWidth;
  if (FMaxHeight > 0 && height > FMaxHeight)
    height = FMaxHeight;
  if (FMinHeight > 0 && height < FMinHeight)
    height = FMinHeight;
}

// The owning control listens here and calls SetBounds with its present bounds, so a new limit
// takes effect at once.
void TSizeConstraints::Changed() {
  if (OnChange)
    OnChange(this);
}

// ---------------------------------------------------------------------------
// TControlCanvas

void TControlCanvas::CreateHandle() {
  // Outside a paint: draw on the backing image of the window that shows the
  // control.
  TWinControl* window = dynamic_cast<TWinControl*>(FControl);
  // Remains zero for a windowed control. A graphic control draws on its parent's window and needs
  // its own position there added.
  TPoint offset;
  if (!window) {
    window = FControl->Parent();
    offset = Point(FControl->Left(), FControl->Top());
  }
  if (!window)
    throw EInvalidOperation("Control '" + FControl->Name() + "' has no parent window");
  // Handle() creates the window if there is none yet, so drawing outside a paint can bring a
  // window into being.
  HWND handle = window->Handle();
  Attach(&handle->Backing());
  FOnBacking = true;
  // The window now knows a canvas that draws on its image. The destructors of TCustomControl and
  // TGraphicControl must undo this before the canvas goes.
  handle->AddBackingUser(this);
  QPainter* p = Painter();
  const QRect client = handle->ClientRectInWidget();
  // Puts the origin at the control's own corner: a client area starting at 2,2 and a graphic
  // control at 10,20 give 12,22. The clip that follows keeps the drawing off the neighbours.
  p->translate(client.left() + offset.X, client.top() + offset.Y);
  p->setClipRect(QRect(0, 0, FControl->Width(), FControl->Height()));
  // Drawing on the backing image shows nothing by itself; this asks Qt for a repaint that brings
  // it to the screen.
  handle->update();
}

void TControlCanvas::FreeHandle() {
  SelectClipRegion(nullptr);
}

// Lets go of the backing image if the canvas is on it, and does nothing otherwise. Painting calls
// it first, because the canvas must be free before it can be bound to the paint's own painter.
void TControlCanvas::FreeBackingHandle() {
  if (!FOnBacking)
    return;
  FOnBacking = false;
  Detach();
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {
  FFont = std::make_unique<TFont>();
  // Changes made to the font object itself also arrive here, so the control notices an edited size
  // or style without its font being assigned anew.
  FFont->OnChange = [this](TObject* sender) { FontChanged(sender); };
  FConstraints = std::make_unique<TSizeConstraints>();
  // Repeating the present bounds sends them through the constraints again; SetBounds drops the
  // call if they still fit.
  FConstraints->OnChange = [this](TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
  // Perform and the broadcasts go through this member and not straight to WndProc, so code that
  // replaces it sees the messages they send.
  WindowProc = [this](TMessage& m) { WndProc(m); };
}

// Clears the places that may still point at the control before its memory goes. A windowed control
// has already left its parent in its own destructor, so the last step serves the controls without
// a window.
TControl::~TControl() {
  ForgetDragControl(this);
  if (GCaptureControl == this)
    GCaptureControl = nullptr;
  if (ControlDestroyingHook)
    ControlDestroyingHook(this);
  if (FParent)
    FParent->RemoveControl(this);
}

// Leaves the old parent completely before joining the new one, so the control is never in two
// child lists. Null just takes it out of its parent.
void TControl::SetParent(TWinControl* value) {
  if (FParent == value)
    return;
  if (value == this)
    throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent)
    FParent->RemoveControl(this);
  if (value) {
    value->InsertControl(this);
    // The distances to the edges now count from the new parent's size; those recorded for the old
    // one mean nothing here.
    UpdateAnchorRules();
  }
}

// Delivers the message at once, without a queue, and returns what the handlers left in Result,
// which is 0 when none set it.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WindowProc(m);
  return m.Result;
}

// Deals with the state around a mouse press before the handlers see it. A drag in progress may
// take the message first.
void TControl::WndProc(TMessage& m) {
  if (DragMouseMessage(this, m))
    return;
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // In automatic mode a press starts a drag and goes no further, so it raises no mouse-down
      // event and arms no click.
      if (FDragMode == dmAutomatic && m.Msg == WM_LBUTTONDOWN) {
        BeginDrag(false);
        return;
      }
      // With the capture the control also gets a release that happens outside it, and can end the
      // press properly.
      if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
      if (FControlStyle.Contains(csClickEvents))
        FControlState.Include(csClicked);
      break;
    case WM_LBUTTONUP:
      FControlState.Exclude(csLButtonDown);
      break;
    default:
      break;
  }
  Dispatch(m);
}

// Sends each known message to its handler and the rest to DefaultHandler. Derived classes handle
// their own messages first and pass the others up to this one.
void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
      WMMouseButton(m, mbLeft, true, false);
      break;
    case WM_LBUTTONDBLCLK:
      WMMouseButton(m, mbLeft, true, true);
      break;
    case WM_LBUTTONUP:
      WMMouseButton(m, mbLeft, false, false);
      break;
    case WM_RBUTTONDOWN:
      WMMouseButton(m, mbRight, true, false);
      break;
    case WM_RBUTTONDBLCLK:
      WMMouseButton(m, mbRight, true, true);
      break;
    case WM_RBUTTONUP:
      WMMouseButton(m, mbRight, false, false);
      break;
    case WM_MBUTTONDOWN:
      WMMouseButton(m, mbMiddle, true, false);
      break;
    case WM_MBUTTONDBLCLK:
      WMMouseButton(m, mbMiddle, true, true);
      break;
    case WM_MBUTTONUP:
      WMMouseButton(m, mbMiddle, false, false);
      break;
    case WM_MOUSEMOVE:
      WMMouseMove(m);
      break;
    case WM_MOUSEWHEEL:
      WMMouseWheel(m);
      break;
    case CM_MOUSEWHEEL:
      CMMouseWheel(m);
      break;
    case CM_VISIBLECHANGED:
      CMVisibleChanged(m);
      break;
    case CM_ENABLEDCHANGED:
      CMEnabledChanged(m);
      break;
    case CM_PARENTFONTCHANGED:
      CMParentFontChanged(m);
      break;
    case CM_PARENTCOLORCHANGED:
      CMParentColorChanged(m);
      break;
    case CM_PARENTCTL3DCHANGED:
      CMParentCtl3DChanged(m);
      break;
    case CM_PARENTSHOWHINTCHANGED:
      CMParentShowHintChanged(m);
      break;
    case CM_MOUSEENTER:
      if (OnMouseEnter)
        OnMouseEnter(this);
      break;
    case WM_CONTEXTMENU:
      WMContextMenu(m);
      break;
    case CM_MOUSELEAVE:
      if (OnMouseLeave)
        OnMouseLeave(this);
      break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      // A control that does not hold the mouse must not release it for the one that does.
      if (GCaptureControl == this)
        SetMouseCapture(false);
      DefaultHandler(m);
      break;
    default:
      DefaultHandler(m);
      break;
  }
}

// The end of the message path, where the text messages work on FText directly. Unlike
// SetTextValue, WM_SETTEXT sends no CM_TEXTCHANGED from here.
void TControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETTEXTLENGTH:
      m.Result = static_cast<LRESULT>(FText.size());
      break;
    case WM_SETTEXT:
      // LParam carries the address of a zero-terminated string; 0 stands for an empty text.
      FText = m.LParam ? AnsiString(reinterpret_cast<const char*>(m.LParam)) : AnsiString();
      m.Result = 1;
      break;
    default:
      break;
  }
}

// Serves the three buttons, pressed and released, with the position in client coordinates. A
// double press calls DblClick and then MouseDown; a left release calls Click and then MouseUp.
void TControl::WMMouseButton(TMessage& m, TMouseButton button, bool down, bool dbl) {
  const TPoint p = PointFromLParam(m.LParam);
  TShiftState shift = KeysToShiftState(m.WParam);
  if (down) {
    if (dbl) {
      shift.Include(ssDouble);
      if (button == mbLeft && FControlStyle.Contains(csDoubleClicks))
        DblClick();
    }
    if (button == mbLeft)
      FControlState.Include(csLButtonDown);
    if (!FControlStyle.Contains(csNoStdEvents))
      MouseDown(button, shift, p.X, p.Y);
    return;
  }
  if (button == mbLeft) {
    // Given up before Click runs, so a handler that opens a window or a menu does not start with
    // the mouse still held here.
    if (FControlStyle.Contains(csCaptureMouse))
      SetMouseCapture(false);
    if (FControlState.Contains(csClicked)) {
      // Cleared before the handler runs, so messages processed during the click cannot fire it a
      // second time.
      FControlState.Exclude(csClicked);
      const TRect r = ClientRect();
      // Letting go outside the control cancels the click. The right and bottom edges are excluded:
      // in a control 75 wide, 74 clicks and 75 does not.
      if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom)
        Click();
    }
  }
  if (!FControlStyle.Contains(csNoStdEvents))
    MouseUp(button, shift, p.X, p.Y);
}

void TControl::WMMouseMove(TMessage& m) {
  const TPoint p = PointFromLParam(m.LParam);
  if (!FControlStyle.Contains(csNoStdEvents))
    MouseMove(KeysToShiftState(m.WParam), p.X, p.Y);
}

void TControl::WMMouseWheel(TMessage& m) {
  // WParam: keys in the low word, the signed delta in the high word.
  m.Result = Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

// Offers the wheel to this control, then to the parents in turn until one handles it. The position
// is in screen coordinates and so can go up the chain unchanged.
void TControl::CMMouseWheel(TMessage& m) {
  const TShiftState shift = KeysToShiftState(LoWord(m.WParam));
  // The cast to a signed 16-bit value keeps the direction: a high word of 0xFF88 is -120, not
  // 65416.
  const Integer delta = static_cast<SmallInt>(HiWord(m.WParam));
  const TPoint screen = PointFromLParam(m.LParam);
  if (DoMouseWheel(shift, delta, screen)) {
    m.Result = 1;
    return;
  }
  if (FParent)
    m.Result = FParent->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

// The general event comes first, and the up or down one follows only when it left the wheel
// unhandled. A delta of 0 raises neither of the two.
bool TControl::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheel)
    OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  if (!handled) {
    if (wheelDelta < 0)
      handled = DoMouseWheelDown(shift, mousePos);
    else if (wheelDelta > 0)
      handled = DoMouseWheelUp(shift, mousePos);
  }
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheelDown)
    OnMouseWheelDown(this, shift, mousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  bool handled = false;
  if (OnMouseWheelUp)
    OnMouseWheelUp(this, shift, mousePos, handled);
  return handled;
}

void TControl::CMVisibleChanged(TMessage&) {
  // Passes true and not the present visibility: a control that was just hidden still has to have
  // its old area repainted.
  InvalidateControl(true, false);
}

// A control disabled while it, or a control on it, holds the mouse: the
// press is called off, so that its release clicks nothing.
void TControl::CMEnabledChanged(TMessage&) {
  if (!FEnabled)
    CancelCaptureWithin(this);
  Invalidate();
}

// With a nonzero WParam the font to copy comes in LParam, otherwise it is the parent's. A control
// with a font of its own ignores the message.
void TControl::CMParentFontChanged(TMessage& m) {
  if (!FParentFont)
    return;
  // Copying triggers the font's change hook. The flag keeps FontChanged from taking this for a
  // choice of the program, which would end the following of the parent and report the change
  // twice.
  FFontChanging = true;
  if (m.WParam)
    FFont->Assign(reinterpret_cast<TFont*>(m.LParam));
  else if (FParent)
    FFont->Assign(FParent->Font());
  FFontChanging = false;
  FParentFont = true;
  Perform(CM_FONTCHANGED);
}

// The colour comes from LParam when WParam is nonzero, else from the parent, and without a parent
// the present one stays.
void TControl::CMParentColorChanged(TMessage& m) {
  if (!FParentColor)
    return;
  const TColor c = m.WParam ? TColor(m.LParam) : (FParent ? FParent->Color() : FColor);
  SetColor(c);
  // SetColor cleared this flag as it does for a colour set by the program. It has to be set again,
  // or the control would follow its parent just once.
  FParentColor = true;
}

void TControl::CMParentCtl3DChanged(TMessage&) {
  if (FParentCtl3D && FParent) {
    SetCtl3D(FParent->Ctl3D());
    // Restored after the setter cleared it, as with the colour above.
    FParentCtl3D = true;
  }
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (FParentShowHint && FParent) {
    SetShowHint(FParent->ShowHint());
    FParentShowHint = true;
  }
}

// Multiplies before dividing to keep precision, and the division drops the fraction: 75 scaled by
// 5/4 gives 93. The divisor must not be 0, which ScaleBy checks before it calls this.
void TControl::ChangeScale(Integer m, Integer d) {
  SetBounds(Left() * m / d, Top() * m / d, Width() * m / d, Height() * m / d);
}

// Applies a new place and size in a fixed order: limits, the test for no change, the resize query,
// the change itself, then repainting and alignment. The order matters because each step works on
// the values the one before left.
void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  FConstraints->Apply(width, height);
  // Ends the chain when nothing changes. Alignment sets bounds again and again, and this is where
  // a settled layout stops.
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
    return;
  // A refused size drops the whole call, a move in it included. The query takes the size by
  // reference, so a handler may also adjust it.
  if ((width != FWidth || height != FHeight) && !CanResize(width, height))
    return;
  // Marks the old area while the fields still describe it; the call after the change marks the new
  // one.
  InvalidateControl(FVisible, false);
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  // A move by the program sets a new base for the anchors. One made by the alignment must not, or
  // each resize of the parent would build on the result of the last.
  if (!FAnchoring)
    UpdateAnchorRules();
  Invalidate();
  RequestAlign();
  // A windowed control learns of its new size through WM_SIZE.
  if (!IsWinControl(this))
    Resize();
}

bool TControl::CanResize(Integer& newWidth, Integer& newHeight) {
  bool result = true;
  if (OnCanResize)
    OnCanResize(this, newWidth, newHeight, result);
  return result;
}

TRect TControl::ClientRect() const {
  return Rect(0, 0, FWidth, FHeight);
}

// Full width minus client width is what the frame takes. At 200 wide with a client width of 196,
// asking for 300 sets 304.
void TControl::SetClientWidth(Integer value) {
  SetWidth(FWidth - ClientWidth() + value);
}

void TControl::SetClientHeight(Integer value) {
  SetHeight(FHeight - ClientHeight() + value);
}

// Sets both sides in one call, so the control is resized and aligned once and not twice.
void TControl::SetClientSize(Integer width, Integer height) {
  SetBounds(FLeft, FTop, FWidth - ClientWidth() + width, FHeight - ClientHeight() + height);
}

// Adds up positions to the root, whose own position counts as a screen position. Windowed controls
// override this to add their frame.
TPoint TControl::ClientOrigin() const {
  if (!FParent)
    return Point(FLeft, FTop);
  const TPoint p = FParent->ClientOrigin();
  return Point(p.X + FLeft, p.Y + FTop);
}

TPoint TControl::ClientToScreen(const TPoint& p) const {
  const TPoint o = ClientOrigin();
  return Point(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
  const TPoint o = ClientOrigin();
  return Point(p.X - o.X, p.Y - o.Y);
}

// Goes by way of the screen, so the given control may be a distant ancestor and not just the
// direct parent, which null stands for.
TPoint TControl::ClientToParent(const TPoint& p, TWinControl* parent) const {
  if (!parent)
    parent = FParent;
  if (!parent)
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  const TPoint screen = ClientToScreen(p);
  return parent->ScreenToClient(screen);
}

void TControl::SetAlign(TAlign value) {
  if (FAlign == value)
    return;
  FAlign = value;
  RequestAlign();
}

// The present bounds become the new base, so changing the anchors moves nothing until the parent
// is resized.
void TControl::SetAnchors(TAnchors value) {
  FAnchors = value;
  UpdateAnchorRules();
}

// Remembers the bounds together with the parent's client size at that moment. ApplyAnchors works
// from this pair and not from the last result, so rounding does not add up over many resizes.
void TControl::UpdateAnchorRules() {
  if (!FParent)
    return;
  FAnchorBounds = BoundsRect();
  FAnchorParentSize = Size(FParent->ClientWidth(), FParent->ClientHeight());
  FAnchorRulesValid = true;
}

// Places the control by how far the parent has grown since the base was taken. If the parent goes
// from 400 to 500 wide, left and right anchors widen the control by 100, right alone moves it by
// 100, neither moves it by 50, and left alone changes nothing. Height works the same way.
void TControl::ApplyAnchors(Integer parentWidth, Integer parentHeight) {
  if (!FAnchorRulesValid)
    return;
  const Integer dx = parentWidth - FAnchorParentSize.cx;
  const Integer dy = parentHeight - FAnchorParentSize.cy;
  Integer left = FAnchorBounds.Left;
  Integer top = FAnchorBounds.Top;
  Integer width = FAnchorBounds.Width();
  Integer height = FAnchorBounds.Height();
  const bool l = FAnchors.Contains(akLeft), r = FAnchors.Contains(akRight);
  const bool t = FAnchors.Contains(akTop), b = FAnchors.Contains(akBottom);
  if (l && r)
    width += dx;
  else if (r)
    left += dx;
  else if (!l)
    left += dx / 2;
  if (t && b)
    height += dy;
  else if (b)
    top += dy;
  else if (!t)
    top += dy / 2;
  // Tells SetBounds to leave the base as it is. A parent that shrinks a lot could give a negative
  // size, which the next line cuts to 0.
  FAnchoring = true;
  SetBounds(left, top, std::max(0, width), std::max(0, height));
  FAnchoring = false;
}

// Names this control to the parent, so that it wins a tie for its place in DoAlign.
void TControl::RequestAlign() {
  if (FParent)
    FParent->AlignControl(this);
}

void TControl::SetAutoSize(bool value) {
  if (FAutoSize == value)
    return;
  FAutoSize = value;
  if (value)
    AdjustSize();
}

// Reports that the control has no natural size, so AdjustSize leaves it alone. Classes that can
// measure their content override this and fill in the size.
bool TControl::CanAutoSize(Integer&, Integer&) {
  return false;
}

// Starts from the present size, so an override may change just one side.
void TControl::AdjustSize() {
  if (!FAutoSize)
    return;
  Integer w = FWidth, h = FHeight;
  if (CanAutoSize(w, h))
    SetBounds(FLeft, FTop, w, h);
}

void TControl::SetVisible(bool value) {
  if (FVisible == value)
    return;
  // Called while FVisible still has the old value, so an override can act before the change.
  VisibleChanging();
  FVisible = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0);
  // Aligned controls that are hidden take no room, so the siblings have to be laid out again.
  RequestAlign();
}

// Shows the parents first, up to the root, because a control inside a hidden parent would not
// appear.
void TControl::Show() {
  if (FParent)
    FParent->Show();
  SetVisible(true);
  BringToFront();
}

void TControl::Hide() {
  SetVisible(false);
}

// A graphic control has no window whose state could be asked, so the answer is worked out from the
// parent.
bool TControl::Showing() const {
  return FVisible && FParent && FParent->Showing();
}

void TControl::SetEnabled(bool value) {
  if (FEnabled == value)
    return;
  FEnabled = value;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor value) {
  if (FColor == value) {
    // Setting a colour ends the following of the parent even when it equals the present one; the
    // next change of the parent must not touch it.
    FParentColor = false;
    return;
  }
  FColor = value;
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

// Switching this on fetches the parent's font at once, while switching it off keeps the font the
// control has.
void TControl::SetParentFont(bool value) {
  if (FParentFont == value)
    return;
  FParentFont = value;
  if (value && FParent)
    Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetParentColor(bool value) {
  if (FParentColor == value)
    return;
  FParentColor = value;
  if (value && FParent)
    Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetCtl3D(bool value) {
  // Cleared before the comparison, so that setting the value it already has still detaches the
  // control from its parent.
  FParentCtl3D = false;
  if (FCtl3D == value)
    return;
  FCtl3D = value;
  Perform(CM_CTL3DCHANGED);
}

void TControl::SetParentCtl3D(bool value) {
  if (FParentCtl3D == value)
    return;
  FParentCtl3D = value;
  if (value)
    Perform(CM_PARENTCTL3DCHANGED);
}

void TControl::SetShowHint(bool value) {
  // As in SetCtl3D, naming a value ends the following even if the value stays the same.
  FParentShowHint = false;
  if (FShowHint == value)
    return;
  FShowHint = value;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetBiDiMode(TBiDiMode value) {
  if (FBiDiMode == value)
    return;
  FBiDiMode = value;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentShowHint(bool value) {
  if (FParentShowHint == value)
    return;
  FParentShowHint = value;
  if (value)
    Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetDragKind(TDragKind value) {
  if (FDragKind == value)
    return;
  auto* window = dynamic_cast<TWinControl*>(this);
  // Measured before and after the change, since the drag kind can decide whether a grabber is
  // there. Just a difference in height is worth a new window.
  const Integer grabber = window ? window->DockGrabberHeight() : 0;
  FDragKind = value;
  // A docking window may show a grabber: its frame changes.
  if (window && window->DockGrabberHeight() != grabber) {
    window->RecreateWnd();
    // The grabber takes its height from the client area, so the children need a new layout.
    window->Realign();
  }
}

void TControl::SetCursor(TCursor value) {
  if (FCursor == value)
    return;
  FCursor = value;
  Perform(CM_CURSORCHANGED);
}

// Runs when the program changes the font, which from then on no longer follows the parent. Changes
// copied from the parent are skipped here, as CMParentFontChanged reports them itself.
void TControl::FontChanged(TObject*) {
  if (FFontChanging)
    return;
  FParentFont = false;
  Perform(CM_FONTCHANGED);
}

AnsiString TControl::GetText() const {
  return FText;
}

// An equal text sends no notice, so handlers that set the text again do not loop.
void TControl::SetText(const AnsiString& value) {
  if (GetText() == value)
    return;
  SetTextValue(value);
}

void TControl::SetTextValue(const AnsiString& value) {
  FText = value;
  Perform(CM_TEXTCHANGED);
  Invalidate();
}

bool TControl::MouseCapture() const {
  return GCaptureControl == this;
}

void TControl::SetMouseCapture(bool value) {
  // Also turns a release into nothing when another control holds the mouse: MouseCapture is false
  // then and equals the value.
  if (MouseCapture() == value)
    return;
  SetCaptureControl(value ? this : nullptr);
}

void TControl::Invalidate() {
  InvalidateControl(FVisible, FControlStyle.Contains(csOpaque));
}

// The area lies in the parent's window, in the parent's client coordinates. Without that window
// there is nothing on the screen to refresh.
void TControl::InvalidateControl(bool isVisible, bool) {
  if (!isVisible || !FParent || !FParent->HandleAllocated())
    return;
  const TRect r = BoundsRect();
  InvalidateRect(FParent->WindowHandle(), &r, true);
}

void TControl::Update() {
  if (FParent)
    FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// The end of the child list is the top: PaintControls draws it last and ControlAtPos tries it
// first.
void TControl::BringToFront() {
  if (!FParent)
    return;
  auto& list = FParent->FControls;
  // Relies on a control with a parent being in that parent's list, which InsertControl and
  // RemoveControl keep true; erasing a failed find would be undefined.
  list.erase(std::find(list.begin(), list.end(), this));
  list.push_back(this);
  // The list orders just the drawing and hit testing done here; a control with a widget of its own
  // has to be raised in Qt too.
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    w->WindowHandle()->raise();
  Invalidate();
}

void TControl::SendToBack() {
  if (!FParent)
    return;
  auto& list = FParent->FControls;
  list.erase(std::find(list.begin(), list.end(), this));
  list.insert(list.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    w->WindowHandle()->lower();
  Invalidate();
}

// A handler of the program takes the place of the action; the action runs only when no handler is
// set.
void TControl::Click() {
  if (OnClick)
    OnClick(this);
  else if (FActionLink)
    FActionLink->Execute(this);
}

TBasicAction* TControl::Action() const {
  return FActionLink ? FActionLink->Action() : nullptr;
}

// Null drops the link, after which Action answers null. The link object is created on the first
// action and reused for later ones.
void TControl::SetAction(TBasicAction* value) {
  if (!value) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink)
    FActionLink = std::make_unique<TControlActionLink>(this);
  FActionLink->SetAction(value);
}

// Copies the action's state into the control. Senders that are not a TCustomAction are ignored, as
// they have none of these properties.
void TControl::ActionChange(TObject* sender, bool) {
  auto* action = dynamic_cast<TCustomAction*>(sender);
  if (!action)
    return;
  SetCaption(action->Caption());
  SetEnabled(action->Enabled());
  SetHint(action->Hint());
  SetVisible(action->Visible());
}

// Looks for someone to answer a menu request: a graphic child under the point, the event handler,
// the control's own menu, then the parent. A nonzero Result means it was answered and stops the
// search.
void TControl::WMContextMenu(TMessage& m) {
  if (m.Result != 0)
    return;
  const TPoint screen = PointFromLParam(m.LParam);
  // The position -1,-1 marks a request made with the keyboard. There is no point to look under
  // then, and the menu opens at the control's upper left corner.
  const bool fromKeyboard = screen.X == -1 && screen.Y == -1;
  if (auto* self = dynamic_cast<TWinControl*>(this); self && !fromKeyboard) {
    // A graphic child under the point answers first.
    TControl* child = self->ControlAtPos(ScreenToClient(screen), false);
    if (child && !dynamic_cast<TWinControl*>(child)) {
      m.Result = child->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
      if (m.Result != 0)
        return;
    }
  }
  bool handled = false;
  if (OnContextPopup)
    OnContextPopup(this, fromKeyboard ? Point(-1, -1) : ScreenToClient(screen), handled);
  if (handled) {
    m.Result = 1;
    return;
  }
  if (FPopupMenu && PopupMenuHook &&
      PopupMenuHook(FPopupMenu, this, fromKeyboard ? ClientToScreen(Point(0, 0)) : screen)) {
    m.Result = 1;
    return;
  }
  // A graphic control is asked by its windowed parent, which goes on by itself when the
  // control leaves the message: passing it back up would ask the same control again.
  if (FParent && dynamic_cast<TWinControl*>(this))
    m.Result = FParent->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
}

void TControl::DblClick() {
  if (OnDblClick)
    OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseDown)
    OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (OnMouseMove)
    OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (OnMouseUp)
    OnMouseUp(this, button, shift, x, y);
}

void TControl::Resize() {
  if (OnResize)
    OnResize(this);
}

void TControl::Changed() {
  Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this));
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  FBrush = std::make_unique<TBrush>();
  // CMColorChanged keeps the brush equal to the colour later on; it fills the background in
  // WM_ERASEBKGND.
  FBrush->SetColor(Color());
}

// Takes the children down first, then leaves the parent, then destroys the window. A parent
// deletes its children here whoever owns them.
TWinControl::~TWinControl() {
  Destroying();
  if (GFocus && GFocus == FHandle)
    GFocus = nullptr;
  while (!FControls.empty()) {
    TControl* child = FControls.back();
    // Taken out before it is deleted, so the child's destructor finds no parent and does not touch
    // the list this loop works on.
    RemoveControl(child);
    delete child;
  }
  // Has to happen here and not in the base destructor: by then the object no longer counts as a
  // TWinControl, the cast in RemoveControl would fail, and the tab list would keep its entry.
  if (FParent)
    FParent->RemoveControl(this);
  // Needed for a control without a parent; otherwise RemoveControl has already destroyed the
  // window.
  DestroyWindowHandle();
}

// Creates the window on demand, and those of the parents with it. Code that just wants to know
// whether there is one asks HandleAllocated.
HWND TWinControl::Handle() {
  HandleNeeded();
  return FHandle;
}

// Parents go first, because CreateParams takes the parent's handle as it is at that moment.
void TWinControl::HandleNeeded() {
  if (FHandle)
    return;
  if (FParent)
    FParent->HandleNeeded();
  CreateHandle();
}

void TWinControl::CreateHandle() {
  // Tested again although HandleNeeded did so: a parent creating its window may show its children,
  // and this one may have received its window on the way.
  if (FHandle)
    return;
  CreateWnd();
  // Children whose windows should show get theirs now.
  UpdateShowing();
}

// Translates the control's state into window styles. Derived classes add to the result, and
// ClientRect and IsTopLevel call this as well to learn the styles before a window exists.
void TWinControl::CreateParams(TCreateParams& params) {
  params = TCreateParams{};
  params.Caption = FText;
  params.X = Left();
  params.Y = Top();
  params.Width = Width();
  params.Height = Height();
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (ControlStyle().Contains(csAcceptsControls))
    params.Style |= WS_CLIPCHILDREN;
  if (!Enabled())
    params.Style |= WS_DISABLED;
  if (FTabStop)
    params.Style |= WS_TABSTOP;
  // The parent's handle, or the foreign window that hosts a control without a parent. It stays
  // null if the parent has no window yet.
  params.WndParent = FParent ? FParent->FHandle : FParentWindow;
  params.WindowClass.style = CS_VREDRAW | CS_HREDRAW;
  if (ControlStyle().Contains(csDoubleClicks))
    params.WindowClass.style |= CS_DBLCLKS;
  params.WinClassName = ClassName();
}

// A 3D border becomes a client edge and a flat one a thin line. ClientRect counts 2 and 1 pixels a
// side for them, so the two must agree.
void TWinControl::AddBorderStyle(TCreateParams& params, TBorderStyle borderStyle) const {
  if (borderStyle != bsSingle)
    return;
  if (Ctl3D())
    params.ExStyle |= WS_EX_CLIENTEDGE;
  else
    params.Style |= WS_BORDER;
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // Refuses a child window whose parent has no handle, as it would otherwise turn up as a loose
  // window. A control with no parent at all may go ahead.
  if (!(params.Style & WS_CHILD) || params.WndParent || !FParent) {
    CreateWindowHandle(params);
  } else {
    throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  }
  FCreateParams = params;
  // Lets the resize handling run once for the new window, so code that lays itself out there
  // starts from the right size.
  Perform(WM_SIZE);
  CreateWindowState();
}

// Turns window styles into Qt window flags, creates the widget and sets it up. The popup, topmost
// and input-transparent flags are used only for controls without a parent.
void TWinControl::CreateWindowHandle(const TCreateParams& params) {
  QWidget* parentWidget = params.WndParent;
  Qt::WindowFlags flags = Qt::Widget;
  const bool popup = !FParent && IsPopupStyle(params.Style, params.ExStyle);
  if (popup) {
    // The window kind that the window system neither activates nor focuses.
    flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
  } else if (!(params.Style & WS_CHILD)) {
    // A window without the child style is a tool window or an ordinary one; a popup style with no
    // caption loses the frame as well.
    flags = (params.ExStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    if (params.Style & WS_POPUP && !(params.Style & WS_CAPTION))
      flags |= Qt::FramelessWindowHint;
  }
  if (!FParent && (params.ExStyle & WS_EX_TOPMOST))
    flags |= Qt::WindowStaysOnTopHint;
  // The pointer passes through the window to the one below, which neither
  // hears it leave nor loses its clicks.
  if (!FParent && (params.ExStyle & WS_EX_TRANSPARENT))
    flags |= Qt::WindowTransparentForInput;
  FHandle = new WidgetBridge(this, parentWidget, flags);
  if (popup) {
    // Together with the focus policy this leaves the keyboard with the control that opened the
    // popup.
    FHandle->setAttribute(Qt::WA_ShowWithoutActivating);
    FHandle->setFocusPolicy(Qt::NoFocus);
  }
  FHandle->SetStyles(params.Style, params.ExStyle);
  FHandle->setWindowTitle(ToQString(params.Caption));
  // The widget starts enabled even for a disabled control; IsWindowEnabled reads the control's own
  // flag.
  FHandle->setEnabled(true);
  FCreateParams = params;
  UpdateBridgeGeometry();
}

void TWinControl::DestroyWnd() {
  DestroyWindowHandle();
}

// Releases whatever refers to the window before deleting it: the children's windows, timers,
// queued messages, the popup entry, the focus and the caret. Calling it without a window does
// nothing.
void TWinControl::DestroyWindowHandle() {
  if (!FHandle)
    return;
  // Qt deletes child widgets together with their parent, so the children give up theirs first and
  // are not left with dead handles.
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c))
      w->DestroyHandle();
  HWND handle = FHandle;
  KillWindowTimers(handle);
  PurgeMessages(handle);
  ForgetPopup(handle);
  if (GFocus == handle)
    GFocus = nullptr;
  if (GCaret.Owner == handle)
    GCaret.Owner = nullptr;
  // Cleared before the delete, so code that runs meanwhile finds a control without a window and
  // not one that is half gone.
  FHandle = nullptr;
  FShowing = false;
  handle->DetachControl();
  delete handle;
}

// Marks the control with csDestroyingHandle while its window goes, so that other code can tell
// this from the end of the control itself.
void TWinControl::DestroyHandle() {
  if (!FHandle)
    return;
  ControlStateRef().Include(csDestroyingHandle);
  // The state item goes again however the window's destruction ends.
  struct TStateReset {
    TControlState& State;
    ~TStateReset() { State.Exclude(csDestroyingHandle); }
  } reset{ControlStateRef()};
  DestroyWnd();
}

// The widget is already on its way out here, so the control just forgets it and must not delete
// it.
void TWinControl::BridgeDestroyed() {
  FHandle = nullptr;
  FShowing = false;
  // Only the destruction of the window hosting a parentless window takes its
  // handle away; that host is going too.
  if (!FParent)
    FParentWindow = nullptr;
}

// The frame outside the widget. The menu bar and the grabber lie inside it and are taken off the
// top: a top of 50 with a menu bar of 20 leaves 30.
TRect TWinControl::WindowManagerFrame() const {
  TRect f = WindowFrame();
  f.Top -= MenuBarHeight() + DockGrabberHeight();
  return f;
}

// Takes over a size that came from outside. The widget's size lacks the frame, so 300 wide with 4
// on each side makes the control 308. Changes made by UpdateBridgeGeometry are skipped, since they
// would come back as requests.
void TWinControl::WindowResized(Integer width, Integer height) {
  if (FSettingGeometry)
    return;
  const TRect f = WindowManagerFrame();
  width += f.Left + f.Right;
  height += f.Top + f.Bottom;
  if (width != Width() || height != Height())
    SetBounds(Left(), Top(), width, height);
}

// The counterpart for the position: the control's corner is that of the frame, so the frame is
// taken off the widget's place.
void TWinControl::WindowMoved(Integer x, Integer y) {
  if (FSettingGeometry)
    return;
  const TRect f = WindowManagerFrame();
  x -= f.Left;
  y -= f.Top;
  if (x != Left() || y != Top())
    SetBounds(x, y, Width(), Height());
}

// For settings a window takes only when it is created. The focus and the scroll state belong to
// the old window, so they are saved before it goes and given to the new one.
void TWinControl::RecreateWnd() {
  if (!FHandle)
    return;
  const bool hadFocus = Focused();
  // These are copies on purpose, since a reference would point into the widget that is about to be
  // deleted.
  TScrollInfo infos[2] = {FHandle->ScrollInfo(SB_HORZ), FHandle->ScrollInfo(SB_VERT)};
  {
    // Set during the destruction alone, so code that runs then can tell a rebuild from a real end.
    TFlagSetter recreating(FRecreating);
    DestroyHandle();
  }
  // Creates the parents' windows too if they are missing, and this one even when the control is
  // hidden.
  HandleNeeded();
  FHandle->ScrollInfo(SB_HORZ) = infos[0];
  FHandle->ScrollInfo(SB_VERT) = infos[1];
  FHandle->UpdateScrollBars();
  // Destroying the old window cleared GFocus, so the focus has to be given anew.
  if (hadFocus)
    ::SetFocus(FHandle);
}

// Puts a control without a parent into a foreign window; with a parent the call is ignored. The
// host is fixed when the window is created, so the old window goes and UpdateShowing makes a new
// one if the control is to show.
void TWinControl::SetParentWindow(HWND value) {
  if (FParent || FParentWindow == value)
    return;
  DestroyHandle();
  FParentWindow = value;
  UpdateShowing();
}

void TWinControl::SetBorderWidth(Integer value) {
  FBorderWidth = value;
  Realign();
}

// Sends styles changed in FCreateParams to the living window, without the cost of creating it
// again.
void TWinControl::ApplyWindowStyle() {
  if (!FHandle)
    return;
  FHandle->SetStyles(FCreateParams.Style, FCreateParams.ExStyle);
}

void TWinControl::UpdateBridgeGeometry() {
  if (!FHandle)
    return;
  // Qt's resize and move notices of our own change are not the window
  // manager's.
  TFlagSetter setting(FSettingGeometry);
  UpdateBridgeGeometryNow();
}

// Inside a parent the place counts from the parent's client area within its widget. At the top
// level the frame is taken off: a Width of 308 with 4 on each side gives a widget 300 wide.
void TWinControl::UpdateBridgeGeometryNow() {
  if (FParent && FParent->FHandle) {
    const QRect client = FParent->FHandle->ClientRectInWidget();
    FHandle->setGeometry(client.left() + Left(), client.top() + Top(), std::max(0, Width()),
                         std::max(0, Height()));
  } else {
    const TRect f = WindowManagerFrame();
    const QSize size(std::max(0, Width() - f.Left - f.Right),
                     std::max(0, Height() - f.Top - f.Bottom));
    // A window of fixed size (a dialog border) keeps it against the user,
    // not against the program.
    if (FHandle->minimumSize() == FHandle->maximumSize())
      FHandle->setFixedSize(size);
    // A window left for the window manager to place (a dialog given no
    // place) keeps to its size until the program moves it.
    const QPoint at(Left() + f.Left, Top() + f.Top);
    if (!FHandle->testAttribute(Qt::WA_Moved) && FHandle->geometry().topLeft() == at) {
      FHandle->resize(size);
      return;
    }
    FHandle->setGeometry(at.x(), at.y(), size.width(), size.height());
  }
}

// Joins a child to the list, hands it the inherited properties, shows it and aligns it. The parent
// pointer is set first, because the messages that follow read the values from it.
void TWinControl::InsertControl(TControl* control) {
  control->SetParentOnly(this);
  FControls.push_back(control);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    FTabList.push_back(w);
    if (w->FHandle)
      w->DestroyHandle();
  }
  if (control->FParentFont)
    control->Perform(CM_PARENTFONTCHANGED);
  if (control->FParentColor)
    control->Perform(CM_PARENTCOLORCHANGED);
  if (control->FParentCtl3D)
    control->Perform(CM_PARENTCTL3DCHANGED);
  if (control->FParentShowHint)
    control->Perform(CM_PARENTSHOWHINTCHANGED);
  // Comes after the inherited properties, so a window made here is created with the right font,
  // colour and border and need not be rebuilt.
  if (auto* w = dynamic_cast<TWinControl*>(control))
    w->UpdateShowing();
  control->Invalidate();
  AlignControl(control);
  // LParam 1 tells of a control added; RemoveControl sends 0 for one taken away.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

// Undoes InsertControl. The focus is moved off and the window destroyed while the child still has
// its parent, since both steps may need the path to the form. A control that is not in the list is
// ignored.
void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(FControls.begin(), FControls.end(), control);
  if (it == FControls.end())
    return;
  // Sent while the child is still in the list. A container that is itself being destroyed skips
  // this notice and the new layout at the end.
  if (!ComponentState().Contains(csDestroying))
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
  control->Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    if (TCustomForm* form = GetParentForm(this))
      form->DefocusControl(w, true);
    w->DestroyHandle();
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
  }
  // The mouse pointers must not survive the child: the next mouse move would send a leave message
  // to an object that may be gone.
  if (FMouseControl == control)
    FMouseControl = nullptr;
  if (GCaptureControl == control)
    GCaptureControl = nullptr;
  // Searched for again, because the messages and the focus change above may have altered the list
  // and made the first iterator invalid.
  FControls.erase(std::find(FControls.begin(), FControls.end(), control));
  control->SetParentOnly(nullptr);
  if (!ComponentState().Contains(csDestroying))
    Realign();
}

// Climbs from the control towards the root. A control contains itself, and null is contained
// nowhere.
bool TWinControl::ContainsControl(const TControl* control) const {
  while (control && control != this)
    control = control->Parent();
  return control != nullptr;
}

// Finds the child at a point in client coordinates. The list is read from its end, where the
// topmost control is, so the first hit is the one the user sees.
TControl* TWinControl::ControlAtPos(const TPoint& pos, bool allowDisabled,
                                    bool allowWinControls) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!allowWinControls && IsWinControl(c))
      continue;
    if (!c->Visible() || (!allowDisabled && !c->Enabled()))
      continue;
    const TRect r = c->BoundsRect();
    if (pos.X >= r.Left && pos.X < r.Right && pos.Y >= r.Top && pos.Y < r.Bottom)
      return c;
  }
  return nullptr;
}

// Goes down level by level to the deepest control at the point, converting the screen position
// afresh for each container. It returns this control if no child is hit, and stops at a graphic
// control, which has no children.
TControl* TWinControl::InnermostControlAt(const TPoint& screen, bool allowDisabled) {
  TControl* found = this;
  while (auto* window = dynamic_cast<TWinControl*>(found)) {
    TControl* child = window->ControlAtPos(window->ScreenToClient(screen), allowDisabled, true);
    if (!child)
      break;
    found = child;
  }
  return found;
}

// Offers the message to the children until one sets a nonzero Result. The list is copied because a
// handler may add or remove controls.
void TWinControl::Broadcast(TMessage& message) {
  const std::vector<TControl*> list = FControls;
  for (TControl* c : list) {
    c->WindowProc(message);
    if (message.Result != 0)
      return;
  }
}

// Unlike Broadcast, this tells the remaining children too, whatever result one of them leaves.
void TWinControl::NotifyControls(UINT msg) {
  TMessage m{msg, 0, 0, 0};
  const std::vector<TControl*> list = FControls;
  for (TControl* c : list)
    c->WindowProc(m);
}

// Calls nest, and alignment stays off until the last EnableAlign. Requests in between are just
// noted.
void TWinControl::DisableAlign() {
  ++FAlignLevel;
}

void TWinControl::EnableAlign() {
  // The new layout happens only if a request came in meanwhile, so a quiet pair of calls costs
  // nothing.
  if (--FAlignLevel == 0 && ControlState().Contains(csAlignmentNeeded))
    Realign();
}

void TWinControl::Realign() {
  AlignControl(nullptr);
}

// Lays out the children, with the given one favoured in a tie; null favours none. Aligning moves
// children, and each move asks for alignment again, so the level is raised meanwhile and such
// requests set a flag.
void TWinControl::AlignControl(TControl* control) {
  if (FAlignLevel > 0) {
    ControlStateRef().Include(csAlignmentNeeded);
    return;
  }
  DisableAlign();
  ControlStateRef().Exclude(csAlignmentNeeded);
  TRect rect = ClientRect();
  AlignControls(control, rect);
  // Lowered by hand, because EnableAlign would start a full new alignment on the noted request.
  --FAlignLevel;
  if (ControlState().Contains(csAlignmentNeeded)) {
    // A child's size changed while aligning (constraints, auto size): once
    // more settles it.
    ControlStateRef().Exclude(csAlignmentNeeded);
    DisableAlign();
    rect = ClientRect();
    AlignControls(control, rect);
    --FAlignLevel;
    // Dropped even if the second pass set it again, so two controls that push each other cannot
    // keep this going forever.
    ControlStateRef().Exclude(csAlignmentNeeded);
  }
  // Placed after the layout, as the automatic size is measured from where the children ended up.
  AdjustSize();
}

void TWinControl::AdjustClientRect(TRect& rect) {
  rect.Left += FBorderWidth;
  rect.Top += FBorderWidth;
  rect.Right -= FBorderWidth;
  rect.Bottom -= FBorderWidth;
}

// Each group takes its strip off the rectangle and leaves the rest to the next, so the order
// decides who gets the corners. In 400 by 300, a top bar 30 high spans the full width, a left one
// 100 wide starts at 30, and the client control gets 300 by 270.
void TWinControl::AlignControls(TControl* control, TRect& rect) {
  AdjustClientRect(rect);
  DoAlign(alTop, control, rect);
  DoAlign(alBottom, control, rect);
  DoAlign(alLeft, control, rect);
  DoAlign(alRight, control, rect);
  DoAlign(alClient, control, rect);
  AlignAnchored();
}

void TWinControl::DoAlign(TAlign align, TControl* control, TRect& rect) {
  std::vector<TControl*> list;
  // Hidden controls take no room, except in the designer, where they stay in view.
  for (TControl* c : FControls)
    if (c->Align() == align && (c->Visible() || ComponentState().Contains(csDesigning)))
      list.push_back(c);
  // Controls keep their order along the side they align to; the control
  // being moved wins a tie, so it lands where it was put.
  auto key = [align](TControl* c) {
    switch (align) {
      case alTop:
        return c->Top();
      case alBottom:
        // The far edge is negated so that the control nearest to the bottom sorts first; the right
        // side does the same.
        return -(c->Top() + c->Height());
      case alLeft:
        return c->Left();
      case alRight:
        return -(c->Left() + c->Width());
      default:
        return 0;
    }
  };
  std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
    const Integer ka = key(a), kb = key(b);
    if (ka != kb)
      return ka < kb;
    return a == control && b != control;
  });
  for (TControl* c : list) {
    const Integer w = rect.Width(), h = rect.Height();
    // Keeps SetBounds from recording a base for the anchors in mid-move; it is recorded below,
    // once the place is final.
    c->FAnchoring = true;
    switch (align) {
      case alTop:
        c->SetBounds(rect.Left, rect.Top, w, c->Height());
        // Read back after SetBounds, because constraints or a handler may have given the control
        // another height than the one asked for.
        rect.Top += c->Height();
        break;
      case alBottom:
        c->SetBounds(rect.Left, rect.Bottom - c->Height(), w, c->Height());
        rect.Bottom -= c->Height();
        break;
      case alLeft:
        c->SetBounds(rect.Left, rect.Top, c->Width(), h);
        rect.Left += c->Width();
        break;
      case alRight:
        c->SetBounds(rect.Right - c->Width(), rect.Top, c->Width(), h);
        rect.Right -= c->Width();
        break;
      case alClient:
        // Takes no strip off the rectangle, so several client controls get the same area and lie
        // on top of each other.
        c->SetBounds(rect.Left, rect.Top, w, h);
        break;
      default:
        break;
    }
    c->FAnchoring = false;
    c->UpdateAnchorRules();
  }
}

// Moves the controls that have no alignment by their anchors. Those anchored left and top stay
// where they are whatever the size, so they are skipped.
void TWinControl::AlignAnchored() {
  const Integer w = ClientWidth(), h = ClientHeight();
  for (TControl* c : FControls) {
    if (c->Align() != alNone)
      continue;
    if (c->Anchors() == TAnchors{akLeft, akTop})
      continue;
    c->ApplyAnchors(w, h);
  }
}

// Alignment is held back while the children are scaled, since siblings would otherwise be laid out
// from a mix of old and new sizes. A divisor of 0 does nothing.
void TWinControl::ScaleBy(Integer m, Integer d) {
  if (d == 0)
    return;
  DisableAlign();
  for (TControl* c : FControls)
    c->ChangeScale(m, d);
  EnableAlign();
}

// Scales its own bounds and then the children, which do the same with theirs, down the whole tree.
void TWinControl::ChangeScale(Integer m, Integer d) {
  TControl::ChangeScale(m, d);
  ScaleBy(m, d);
}

void TWinControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  // Kept for comparison, because the base class may limit or refuse what was asked; just a real
  // change goes on to the children.
  const Integer oldL = Left(), oldT = Top(), oldW = Width(), oldH = Height();
  TControl::SetBounds(left, top, width, height);
  // The widget is moved before the children are aligned, as ClientRect takes its size from the
  // widget.
  UpdateBridgeGeometry();
  if (Width() != oldW || Height() != oldH) {
    if (FHandle)
      FHandle->UpdateScrollBars();
    Realign();
    // Carries the client size and leads through WMSize to Resize, which is where OnResize is
    // raised for a windowed control.
    Perform(WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight()));
  }
  // A window that moved within its parent hears of it (a scrolled child).
  if (FHandle && (Left() != oldL || Top() != oldT))
    Perform(WM_MOVE, 0, MakeLParam(Left(), Top()));
}

void TWinControl::Resize() {
  TControl::Resize();
}

// Asks the window if there is one. Without it the size is worked out in advance, so that children
// can be laid out before the window exists: from the frame for a control without a parent, from
// the border styles for a child.
TRect TWinControl::ClientRect() const {
  if (FHandle) {
    const QRect r = FHandle->ClientRectInWidget();
    return Rect(0, 0, std::max(0, r.width()), std::max(0, r.height()));
  }
  if (!FParent) {
    const TRect f = WindowFrame();
    return Rect(0, 0, std::max(0, Width() - f.Left - f.Right),
                std::max(0, Height() - f.Top - f.Bottom));
  }
  TCreateParams params;
  // CreateParams is not a const method, since overrides may do more than read; here it is used
  // just to learn the styles.
  const_cast<TWinControl*>(this)->CreateParams(params);
  Integer b = 0;
  if (params.Style & WS_BORDER)
    b += 1;
  if (params.ExStyle & WS_EX_CLIENTEDGE)
    b += 2;
  const TRect own = OwnFrameWidths();
  // The border counts twice, once for each side: 100 wide with a client edge leaves 96, less the
  // control's own frame.
  return Rect(0, 0, std::max(0, Width() - 2 * b - own.Left - own.Right),
              std::max(0, Height() - 2 * b - own.Top - own.Bottom - DockGrabberHeight()));
}

// Starts from the outer corner and adds what lies between it and the client area: the window frame
// for a control without a parent, then the client's offset within the widget.
TPoint TWinControl::ClientOrigin() const {
  TPoint origin = TControl::ClientOrigin();
  if (!FParent) {
    // With a window, the client's place inside the widget counts the menu
    // bar.
    const TRect f = FHandle ? WindowManagerFrame() : WindowFrame();
    origin.X += f.Left;
    origin.Y += f.Top;
  }
  if (FHandle) {
    const QRect r = FHandle->ClientRectInWidget();
    origin.X += r.left();
    origin.Y += r.top();
  }
  return origin;
}

// Answers with the state UpdateShowing last stored, not with one worked out from the parents as in
// TControl.
bool TWinControl::Showing() const {
  return FShowing;
}

void TWinControl::SetParent(TWinControl* value) {
  TControl::SetParent(value);
}

void TWinControl::UpdateShowing() {
  // A form or a popup shows by itself; another control only inside a
  // showing parent or a foreign window.
  const bool show =
      Visible() && (FParent ? FParent->FShowing : (FParentWindow != nullptr || IsTopLevel()));
  // Windows are made when they are first needed for showing. Hiding keeps the window, so showing
  // again is cheap.
  if (show && !FHandle) {
    CreateWnd();
  }
  if (show != FShowing) {
    // Set before the message, because its handler reads the flag to show or hide the widget.
    FShowing = show;
    Perform(CM_SHOWINGCHANGED);
  }
  // Runs on hiding too: the children work out their own state from this one and follow it.
  if (FHandle)
    CreateChildHandles();
}

// Forms count by their type, other controls by having the style of a popup.
bool TWinControl::IsTopLevel() {
  if (dynamic_cast<const TCustomForm*>(this))
    return true;
  TCreateParams params;
  CreateParams(params);
  return IsPopupStyle(params.Style, params.ExStyle);
}

void TWinControl::CreateChildHandles() {
  // Copied, since creating a child's window runs code that may change the list.
  const std::vector<TControl*> list = FControls;
  for (TControl* c : list)
    if (auto* w = dynamic_cast<TWinControl*>(c))
      w->UpdateShowing();
}

// Measures the size that just encloses the visible children. If 204 wide leaves a client width of
// 200, the rightmost edge is at 150 and the border is 5, the width becomes 159. Without children
// it declines, so an empty container keeps its size.
bool TWinControl::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  if (FControls.empty())
    return false;
  Integer right = 0, bottom = 0;
  for (TControl* c : FControls) {
    if (!c->Visible())
      continue;
    right = std::max(right, c->Left() + c->Width());
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  newWidth = Width() - ClientWidth() + right + FBorderWidth;
  newHeight = Height() - ClientHeight() + bottom + FBorderWidth;
  return true;
}

void TWinControl::SetTextValue(const AnsiString& value) {
  TControl::SetTextValue(value);
  if (FHandle)
    FHandle->setWindowTitle(ToQString(value));
}

// --- focus and tab order -----------------------------------------------------

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  // Puts each control directly before its own children, so tabbing goes through a panel's content
  // before the panel's next sibling.
  for (TWinControl* c : FTabList) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

// Walks the tab order once around from the current control and returns the first match. The
// current one is tested last, so it is returned when it alone fits; null means that nothing does.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty())
    return nullptr;
  const Integer count = static_cast<Integer>(list.size());
  auto found = std::find(list.begin(), list.end(), current);
  // When the current control is missing or null, the start is set so that the first step lands on
  // the first control going forward, or on the last going back.
  Integer start = found == list.end() ? (goForward ? count - 1 : 0)
                                      : static_cast<Integer>(found - list.begin());
  Integer i = start;
  do {
    if (goForward) {
      if (++i == count)
        i = 0;
    } else {
      if (i == 0)
        i = count;
      --i;
    }
    TWinControl* c = list[i];
    if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this))
      return c;
  } while (i != start);
  return nullptr;
}

// When tab stops are not required, the search is limited to direct children of this container, so
// it stays within one group.
void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
  if (next)
    next->SetFocus();
}

void TWinControl::SelectFirst() {
  TCustomForm* form = GetParentForm(this);
  if (!form)
    return;
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  // With no tab stop to be found, a control that can at least take the focus is accepted.
  if (!c)
    c = FindNextControl(nullptr, true, false, false);
  if (c)
    c->SetFocus();
}

// The position is not stored but read from the parent's tab list; -1 means there is no parent or
// no entry.
Integer TWinControl::TabOrder() const {
  if (!FParent)
    return -1;
  const auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

// The control is taken out before it is put back, so the number is its final index: in A, B, C,
// setting A to 1 gives B, A, C. A number out of range, such as -1, puts it last.
void TWinControl::SetTabOrder(Integer value) {
  if (!FParent)
    return;
  auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end())
    return;
  list.erase(it);
  const Integer count = static_cast<Integer>(list.size());
  if (value < 0 || value > count)
    value = count;
  list.insert(list.begin() + value, this);
}

void TWinControl::SetTabStop(bool value) {
  if (FTabStop == value)
    return;
  FTabStop = value;
  Perform(CM_TABSTOPCHANGED);
}

// The control and its parents below the form must be visible and enabled. The form itself is not
// asked, so a control can be chosen before its form shows.
bool TWinControl::CanFocus() const {
  TCustomForm* form = GetParentForm(this);
  if (!form)
    return false;
  for (const TControl* c = this; c && c != form; c = c->Parent())
    if (!c->Visible() || !c->Enabled())
      return false;
  return true;
}

bool TWinControl::Focused() const {
  // The test for a handle is needed: with no window and no focus both sides would be null and
  // equal.
  return FHandle && GFocus == FHandle;
}

// The form decides about its own controls. A control in a foreign window takes the focus directly.
void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
  } else if (FParentWindow) {
    ::SetFocus(Handle());
  } else {
    // Reached with neither a form nor a host window, so this call throws and names the control.
    ValidParentForm(this);
  }
}

void TWinControl::SetZOrder(bool topMost) {
  if (topMost)
    BringToFront();
  else
    SendToBack();
}

// --- keyboard ------------------------------------------------------------------

bool TWinControl::IsMenuKey(TMessage& message) {
  TCustomForm* form = GetParentForm(this);
  if (form && form->IsShortCut(message))
    return true;
  // The main form's menu and actions serve the program's other non-modal
  // forms too (not while a modal form has disabled it).
  TCustomForm* main = Application->MainForm();
  return main && main != form && main->Showing() && main->Enabled() && main->IsShortCut(message);
}

// Decides whether a key is used up before the control gets it as ordinary input. A Result of 1,
// set at the start, means used up, so the early returns consume the key and the last line lets it
// go on. Menu shortcuts come first, then the containers, then the form's dialog keys.
void TWinControl::CNKeyDown(TMessage& m) {
  m.Result = 1;
  if (IsMenuKey(m))
    return;
  if (ComponentState().Contains(csDesigning)) {
    m.Result = 0;
    return;
  }
  const Word key = Word(m.WParam);
  if (Perform(CM_CHILDKEY, key, reinterpret_cast<LPARAM>(this)) != 0)
    return;
  // Stays 0 for ordinary keys, which therefore are never offered to the form as dialog keys.
  LRESULT mask = 0;
  switch (key) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
    default:
      break;
  }
  // The control keeps a special key if it asks for it in either way. One that answers
  // DLGC_WANTARROWS gets its arrow keys itself; otherwise the form may use them to move the focus.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, key) == 0 && (Perform(WM_GETDLGCODE) & mask) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGKEY, key, m.LParam) != 0)
      return;
  }
  m.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& m) {
  m.Result = 0;
}

// Offers a typed character to the form as an accelerator, unless the control takes characters as
// input. The Result works as in CNKeyDown.
void TWinControl::CNChar(TMessage& m) {
  m.Result = 1;
  if (!ComponentState().Contains(csDesigning) && (Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0)
      return;
  }
  m.Result = 0;
}

// True means that the key was swallowed. A form with KeyPreview gets it first through this same
// method, and the test against this keeps the form from calling itself.
bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyDown(m))
    return true;
  if (!ControlStyle().Contains(csNoStdEvents)) {
    Word key = Word(m.WParam);
    KeyDown(key, KeyDataToShiftState(m.LParam));
    // A handler may exchange the key for another, and the default handling must see the new one; 0
    // means that it took the key.
    m.WParam = key;
    if (key == 0)
      return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyUp(m))
    return true;
  if (!ControlStyle().Contains(csNoStdEvents)) {
    Word key = Word(m.WParam);
    KeyUp(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0)
      return true;
  }
  return false;
}

// Follows DoKeyDown, with a character in place of the key code.
bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && static_cast<TWinControl*>(form)->DoKeyPress(m))
    return true;
  if (!ControlStyle().Contains(csNoStdEvents)) {
    char ch = static_cast<char>(m.WParam & 0xFF);
    KeyPress(ch);
    // Goes through unsigned char, since a character above 127 may be negative as a char and would
    // fill the upper bytes of WParam.
    m.WParam = static_cast<unsigned char>(ch);
    if (ch == 0)
      return true;
  }
  return false;
}

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown)
    OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  if (OnKeyPress)
    OnKeyPress(this, key);
}

void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp)
    OnKeyUp(this, key, shift);
}

// The default handling runs only for keys that neither the form nor the handler swallowed. WMKeyUp
// and WMChar follow the same rule.
void TWinControl::WMKeyDown(TMessage& m) {
  if (!DoKeyDown(m))
    DefaultHandler(m);
}

void TWinControl::WMKeyUp(TMessage& m) {
  if (!DoKeyUp(m))
    DefaultHandler(m);
}

void TWinControl::WMChar(TMessage& m) {
  if (!DoKeyPress(m))
    DefaultHandler(m);
}

void TWinControl::DoEnter() {
  if (OnEnter)
    OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit)
    OnExit(this);
}

void TWinControl::CMEnter(TMessage&) {
  DoEnter();
}
void TWinControl::CMExit(TMessage&) {
  DoExit();
}

// Containers pass the key on in turn, so it travels down the whole tree until a control answers
// it.
void TWinControl::CMDialogKey(TMessage& m) {
  Broadcast(m);
}
void TWinControl::CMDialogChar(TMessage& m) {
  Broadcast(m);
}

void TWinControl::WMSetFocus(TMessage& m) {
  DefaultHandler(m);
}
void TWinControl::WMKillFocus(TMessage& m) {
  DefaultHandler(m);
}

// --- messages --------------------------------------------------------------------

bool TWinControl::IsControlMouseMsg(TMessage& m) {
  // Passes a mouse message on to a child that this window stands in for, and answers true when it
  // did. The child's position is worked out here, as it gets no messages from the window system.
  TControl* control = nullptr;
  TPoint p = PointFromLParam(m.LParam);
  // A graphic child that holds the mouse gets the messages wherever the pointer is; otherwise the
  // child under it does.
  if (GCaptureControl && GCaptureControl->Parent() == this && !IsWinControl(GCaptureControl)) {
    control = GCaptureControl;
  } else if (m.Msg != WM_MOUSEWHEEL) {
    control = ControlAtPos(p, false);
  }
  // Enter and leave are derived from a change of the control under the pointer. The old one hears
  // of it before the new one.
  if (m.Msg == WM_MOUSEMOVE && control != FMouseControl) {
    if (FMouseControl)
      FMouseControl->Perform(CM_MOUSELEAVE);
    FMouseControl = control;
    if (control)
      control->Perform(CM_MOUSEENTER);
  }
  if (!control)
    return false;
  // The child expects its own coordinates: 50,40 over a child at 30,10 becomes 20,30.
  p.X -= control->Left();
  p.Y -= control->Top();
  m.Result = control->Perform(m.Msg, m.WParam, PointToLParam(p));
  return true;
}

void TWinControl::WndProc(TMessage& m) {
  // The dragged window takes its own mouse messages, whatever child lies
  // under the mouse.
  if (DragMouseMessage(this, m))
    return;
  switch (m.Msg) {
    case WM_NCLBUTTONDOWN:
      // A press on the grabber arrives as one on a caption and starts a drag of the whole control.
      if (m.WParam == WPARAM(HTCAPTION) && DockGrabberHeight() > 0) {
        BeginDrag(false);
        return;
      }
      break;
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      // The form may turn the focus down, and the control then does not learn of it at all.
      if (form && !form->SetFocusedControl(this))
        return;
      break;
    }
    case WM_KILLFOCUS:
      // Set while the focus is being moved, when this message is not to be handled as a real loss.
      if (ControlState().Contains(csFocusing))
        return;
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      if (IsControlMouseMsg(m))
        return;
      break;
    default:
      break;
  }
  TControl::WndProc(m);
}

// Adds what just a control with a window gets, such as keys, focus, painting and scrolling, and
// leaves the rest to TControl.
void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      CNKeyDown(m);
      break;
    case CN_KEYUP:
      CNKeyUp(m);
      break;
    case CN_CHAR:
      CNChar(m);
      break;
    case CN_SYSCHAR:
      // Alt with a character: an accelerator of a control on the form, else
      // of its main menu.
      if (TCustomForm* form = GetParentForm(this)) {
        m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
        if (m.Result == 0 && FormMenuAcceleratorHook &&
            FormMenuAcceleratorHook(form, char(m.WParam & 0xFF)))
          m.Result = 1;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      WMKeyDown(m);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      WMKeyUp(m);
      break;
    case WM_CHAR:
      WMChar(m);
      break;
    case WM_SETFOCUS:
      WMSetFocus(m);
      break;
    case WM_KILLFOCUS:
      WMKillFocus(m);
      break;
    case CM_CURSORCHANGED:
      // A new cursor shows at once, not only from the next mouse move on.
      if (HandleAllocated() && !GetCaptureControl())
        Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(FHandle),
                MakeLParam(HTCLIENT, WM_MOUSEMOVE));
      break;
    case WM_PAINT:
      WMPaint(m);
      break;
    case WM_ERASEBKGND:
      if (m.WParam) {
        auto* painter = reinterpret_cast<QPainter*>(m.WParam);
        const TRect r = ClientRect();
        painter->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                          ColorToQColor(FBrush->Color()));
      }
      // Set even without a painter, so the sender takes the background as dealt with.
      m.Result = 1;
      break;
    case WM_SIZE:
      WMSize(m);
      break;
    case WM_SETREDRAW:
      if (FHandle)
        FHandle->SetRedraw(m.WParam != 0);
      break;
    case CM_DIALOGKEY:
      CMDialogKey(m);
      break;
    case CM_DIALOGCHAR:
      CMDialogChar(m);
      break;
    case CM_ENTER:
      CMEnter(m);
      break;
    case CM_EXIT:
      CMExit(m);
      break;
    case CM_SHOWINGCHANGED:
      CMShowingChanged(m);
      break;
    case CM_VISIBLECHANGED:
      CMVisibleChangedWin(m);
      break;
    case CM_ENABLEDCHANGED:
      CMEnabledChangedWin(m);
      break;
    case CM_COLORCHANGED:
      CMColorChanged(m);
      break;
    case CM_FONTCHANGED:
      CMFontChanged(m);
      break;
    case CM_CTL3DCHANGED:
      CMCtl3DChanged(m);
      break;
    case CM_SHOWHINTCHANGED:
      CMShowHintChanged(m);
      break;
    case CM_FOCUSCHANGED:
      // Every control learns where the focus went (a button shows the
      // default-button look by it).
      Broadcast(m);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A scroll-bar control's notice goes back to that control.
      if (m.LParam) {
        // The comparison with this control keeps a bar from sending its own notice back to itself.
        if (TWinControl* bar = FindControl(reinterpret_cast<HWND>(m.LParam)); bar && bar != this) {
          m.Result = bar->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
          break;
        }
      }
      DefaultHandler(m);
      break;
    default:
      TControl::Dispatch(m);
      break;
  }
}

void TWinControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_NCHITTEST:
      // Without a better answer from a derived class, the whole window counts as client area.
      m.Result = HTCLIENT;
      break;
    case WM_SETCURSOR:
      WMSetCursor(m);
      break;
    case WM_GETDLGCODE:
      // Claims no keys, so tab, arrows and Enter stay with the form. Controls that want them
      // answer otherwise.
      m.Result = 0;
      break;
    case WM_SETTEXT:
      // The base class stores the text first, and the title is then set from the stored copy.
      TControl::DefaultHandler(m);
      if (FHandle)
        FHandle->setWindowTitle(ToQString(FText));
      break;
    case WM_IME_COMPOSITION:
      TypeCompositionResult(FHandle, m.LParam);
      break;
    case CM_CHILDKEY:
      // A key no control on the way handled is offered to the containers
      // above, up to the form.
      if (FParent)
        m.Result = FParent->Perform(CM_CHILDKEY, m.WParam, m.LParam);
      break;
    default:
      TControl::DefaultHandler(m);
      break;
  }
}

void TWinControl::WMSetCursor(TMessage& m) {
  if (reinterpret_cast<HWND>(m.WParam) != FHandle)
    return;
  // Over the client area the cursor of an enabled child drawn in this
  // window wins, else this control's own, else its window class's; over the
  // frame, the arrow.
  TCursor cursor = crDefault;
  if (LoWord(m.LParam) == HTCLIENT) {
    // The message carries no position, so the packed one of the last message is used. The casts
    // keep coordinates negative on a screen to the left of or above the main one.
    const DWORD at = GetMessagePos();
    const TPoint p = ScreenToClient(Point(SmallInt(LoWord(at)), SmallInt(HiWord(at))));
    TControl* child = ControlAtPos(p, false);
    cursor = child && child->Cursor() != crDefault ? child->Cursor() : Cursor();
    if (cursor == crDefault)
      cursor = FCreateParams.WindowClass.Cursor;
  }
  ShowWindowCursor(FHandle, cursor);
  // Reports the cursor as set.
  m.Result = 1;
}

// The painter comes in WParam and the region in LParam. Without a painter there is nothing to draw
// on.
void TWinControl::WMPaint(TMessage& m) {
  if (!m.WParam)
    return;
  auto* painter = reinterpret_cast<QPainter*>(m.WParam);
  const QRegion* region = reinterpret_cast<const QRegion*>(m.LParam);
  PaintHandler(painter, region ? *region : QRegion());
}

// Paints the control's own surface first and the graphic children over it. Children with windows
// paint themselves.
void TWinControl::PaintHandler(QPainter* painter, const QRegion&) {
  PaintWindow(painter);
  PaintControls(painter, nullptr);
}

void TWinControl::PaintWindow(QPainter*) {}

// Goes from the bottom of the stack to the top, starting at the given child or, for null, at the
// first.
void TWinControl::PaintControls(QPainter* painter, TControl* first) {
  auto it = FControls.begin();
  if (first)
    it = std::find(FControls.begin(), FControls.end(), first);
  for (; it != FControls.end(); ++it) {
    TControl* c = *it;
    if (IsWinControl(c))
      continue;
    if (!c->Visible() && !ComponentState().Contains(csDesigning))
      continue;
    // Saved and restored around each child, so its origin, clip and pen do not reach the next one.
    // The clip is intersected, which also keeps the child within the area being painted.
    painter->save();
    painter->translate(c->Left(), c->Top());
    painter->setClipRect(QRect(0, 0, c->Width(), c->Height()), Qt::IntersectClip);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(painter), 0);
    painter->restore();
  }
}

void TWinControl::WMSize(TMessage& m) {
  Resize();
  DefaultHandler(m);
}

// Shows or hides the widget to match FShowing, and for a popup keeps the list of open popups up to
// date.
void TWinControl::CMShowingChanged(TMessage&) {
  if (!FHandle)
    return;
  UpdateBridgeGeometry();
  const bool popup = IsPopupWindow(FHandle);
  // Looked up before the popup shows, while the focus is still with the control that opened it.
  TWinControl* owner = popup ? PopupOwnerOf(FindControl(GetFocus())) : nullptr;
  // The window system looks at the transient parent when a window is shown, so it is set before
  // that.
  if (popup && FShowing)
    SetPopupTransientParent(FHandle, owner);
  FHandle->setVisible(FShowing);
  if (!popup)
    return;
  // Taken out in both cases, so a popup shown again is listed once and a hidden one not at all.
  ForgetPopup(FHandle);
  if (FShowing)
    OpenPopups().push_back({FHandle, owner ? owner->WindowHandle() : nullptr});
}

void TWinControl::CMVisibleChangedWin(TMessage& m) {
  TControl::CMVisibleChanged(m);
  // True when the hidden control or a descendant has the focus. It is moved away before
  // UpdateShowing hides the window, so keys do not go to something unseen.
  if (!Visible() && FHandle && GFocus &&
      (GFocus == FHandle || (FindControl(GFocus) && ContainsControl(FindControl(GFocus))))) {
    if (TCustomForm* form = GetParentForm(this))
      form->DefocusControl(this, false);
  }
  UpdateShowing();
}

void TWinControl::CMEnabledChangedWin(TMessage& m) {
  if (!Enabled() && Focused()) {
    if (TCustomForm* form = GetParentForm(this))
      form->DefocusControl(this, false);
  }
  // The window itself hears of it, as the window system tells a window that
  // was enabled or disabled (a form while another one is modal).
  if (HandleAllocated())
    Perform(WM_ENABLE, Enabled() ? 1 : 0);
  TControl::CMEnabledChanged(m);
}

void TWinControl::CMColorChanged(TMessage&) {
  // The brush paints the background, so it has to change before the repaint. Children that follow
  // the parent's colour take it over from the message.
  FBrush->SetColor(Color());
  Invalidate();
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage&) {
  Invalidate();
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) {
  if (FHandle)
    RecreateWnd();
  NotifyControls(CM_PARENTCTL3DCHANGED);
}

void TWinControl::CMShowHintChanged(TMessage&) {
  NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

// --- painting ---------------------------------------------------------------------

void TWinControl::Invalidate() {
  // Overrides the base version: a windowed control marks its own window and not an area of the
  // parent's.
  if (FHandle)
    InvalidateRect(FHandle, nullptr, true);
}

void TWinControl::Update() {
  if (FHandle)
    UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::ScrollBy(Integer dx, Integer dy) {
  if (FHandle) {
    ScrollWindowEx(FHandle, dx, dy, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE | SW_SCROLLCHILDREN);
  } else {
    for (TControl* c : FControls)
      c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
  }
  for (TControl* c : FControls)
    if (!IsWinControl(c))
      c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
}

// ---------------------------------------------------------------------------
// TCustomControl, TGraphicControl

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {
  FCanvas = std::make_unique<TControlCanvas>(this);
}

// The window still lives here, as it goes only in the base destructor. It must forget the canvas
// first, or it would keep a pointer to a deleted one.
TCustomControl::~TCustomControl() {
  if (WindowHandle())
    WindowHandle()->RemoveBackingUser(FCanvas.get());
  FCanvas->FreeBackingHandle();
}

// Lets go of a canvas left on the backing image, then binds it to the painter just for this call,
// so Paint draws into the running paint.
void TCustomControl::PaintWindow(QPainter* painter) {
  FCanvas->FreeBackingHandle();
  TCanvasBinding binding(FCanvas.get(), painter);
  Paint();
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
  FCanvas = std::make_unique<TControlCanvas>(this);
}

// The image the canvas may be on is that of the parent's window, so the canvas is taken off the
// list there.
TGraphicControl::~TGraphicControl() {
  if (Parent() && Parent()->WindowHandle())
    Parent()->WindowHandle()->RemoveBackingUser(FCanvas.get());
  FCanvas->FreeBackingHandle();
}

void TGraphicControl::Dispatch(TMessage& m) {
  // PaintControls has already moved the painter's origin to this control and clipped it, so Paint
  // can draw from 0,0.
  if (m.Msg == WM_PAINT && m.WParam) {
    FCanvas->FreeBackingHandle();
    TCanvasBinding binding(FCanvas.get(), reinterpret_cast<QPainter*>(m.WParam));
    Paint();
    return;
  }
  TControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TScrollingWinControl

void TControlScrollBar::SetPosition(Integer value) {
  // The last position shows the end of the content at the edge: a range of 500 in a client size of
  // 200 allows up to 300. Content that fits leaves just 0.
  const Integer maxPos = std::max(0, FRange - ControlSize());
  value = std::clamp(value, 0, maxPos);
  if (value == FPosition)
    return;
  // The content moves against the position: going from 0 to 50 shifts the children by -50.
  const Integer delta = FPosition - value;
  FPosition = value;
  if (FKind == sbHorizontal)
    FControl->ScrollBy(delta, 0);
  else
    FControl->ScrollBy(0, delta);
  Update();
}

// With automatic scrolling the value is soon replaced, since the update measures the children
// again.
void TControlScrollBar::SetRange(Integer value) {
  FRange = std::max(0, value);
  FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
  FVisible = value;
  FControl->UpdateScrollBars();
}

Integer TControlScrollBar::ControlSize() const {
  return FKind == sbHorizontal ? FControl->ClientWidth() : FControl->ClientHeight();
}

// An enabled bar still appears only when the content is larger than the client area.
bool TControlScrollBar::IsScrollBarVisible() const {
  return FVisible && FRange > ControlSize();
}

// Sends the state to the window's bar. For a range of 500 and a page of 200 the bar runs from 0 to
// 499, and its greatest position, 499 less 199, is the 300 that SetPosition allows. A hidden bar
// gets an empty range.
void TControlScrollBar::Update() {
  if (!FControl->HandleAllocated())
    return;
  const bool visible = IsScrollBarVisible();
  const Integer page = visible ? ControlSize() : 0;
  const Integer bar = FKind == sbHorizontal ? SB_HORZ : SB_VERT;
  ShowScrollBar(FControl->WindowHandle(), bar, visible);
  SetScrollBarState(FControl->WindowHandle(), bar, 0, visible ? FRange - 1 : 0, page, FPosition);
}

// Without tracking, the content stays put while the thumb is dragged and moves when it is let go.
void TControlScrollBar::ScrollMessage(TMessage& m) {
  if (LoWord(m.WParam) == SB_THUMBTRACK && !FTracking)
    return;
  // A page is nine tenths of the visible size, such as 180 of 200, so a strip of the old view
  // stays in sight. It is at least 1, so that a tiny control still moves.
  const Integer page = std::max(1, ControlSize() * 9 / 10);
  if (const auto target = ScrollMessageTarget(m, FPosition, FIncrement, page, FRange))
    SetPosition(*target);
}

TScrollingWinControl::TScrollingWinControl(TComponent* owner) : TWinControl(owner) {
  FHorzScrollBar = std::make_unique<TControlScrollBar>(this, sbHorizontal);
  FVertScrollBar = std::make_unique<TControlScrollBar>(this, sbVertical);
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value) {
  FAutoScroll = value;
  Realign();
}

// Measures how far the children reach. Aligned ones are left out, as they follow the client area
// and would make it scroll for their own sake.
void TScrollingWinControl::CalcAutoRange() {
  if (!FAutoScroll)
    return;
  Integer right = 0, bottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || c->Align() != alNone)
      continue;
    // Scrolling shifts the children, so the position is added back: a child at -50 that is 300
    // wide reaches 300 at position 50, as it does unscrolled.
    right = std::max(right, c->Left() + c->Width() + FHorzScrollBar->Position());
    bottom = std::max(bottom, c->Top() + c->Height() + FVertScrollBar->Position());
  }
  // Written directly, because SetRange would call the update that is running.
  FHorzScrollBar->FRange = right;
  FVertScrollBar->FRange = bottom;
}

void TScrollingWinControl::UpdateScrollBars() {
  // Showing a bar shrinks the client area, which aligns the children and leads back here. The flag
  // ends that circle.
  if (FUpdatingScrollBars)
    return;
  TFlagSetter updating(FUpdatingScrollBars);
  CalcAutoRange();
  FHorzScrollBar->Update();
  FVertScrollBar->Update();
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
  TWinControl::AlignControls(control, rect);
  // The children are in place now, so the range can be measured from them.
  UpdateScrollBars();
}

void TScrollingWinControl::CreateWnd() {
  TWinControl::CreateWnd();
  // Updates made before the window existed had no bar to act on.
  UpdateScrollBars();
}

// Scrolls just far enough to bring a descendant into view, each direction by itself. With a client
// width of 200, a control at 250 that is 50 wide moves the position on by 100. A control already
// in view moves nothing.
void TScrollingWinControl::ScrollInView(TControl* control) {
  if (!control || !ContainsControl(control))
    return;
  const TPoint p = ScreenToClient(control->ClientOrigin());
  if (p.X < 0)
    FHorzScrollBar->SetPosition(FHorzScrollBar->Position() + p.X);
  else if (p.X + control->Width() > ClientWidth())
    FHorzScrollBar->SetPosition(FHorzScrollBar->Position() + p.X + control->Width() -
                                ClientWidth());
  if (p.Y < 0)
    FVertScrollBar->SetPosition(FVertScrollBar->Position() + p.Y);
  else if (p.Y + control->Height() > ClientHeight())
    FVertScrollBar->SetPosition(FVertScrollBar->Position() + p.Y + control->Height() -
                                ClientHeight());
}

// An LParam of 0 means the window's own bar. A message from a separate scroll-bar control goes on
// to the base class, which returns it to that control.
void TScrollingWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_HSCROLL:
      if (!m.LParam) {
        FHorzScrollBar->ScrollMessage(m);
        return;
      }
      break;
    case WM_VSCROLL:
      if (!m.LParam) {
        FVertScrollBar->ScrollMessage(m);
        return;
      }
      break;
    default:
      break;
  }
  TWinControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// Window functions

std::function<bool(TPopupMenu* menu, TControl* control, const TPoint& screenPos)> PopupMenuHook;
// Called from the base destructor, when the derived parts of the control are gone, so the pointer
// serves to recognise the control and not to use it as its real type.
std::function<void(TControl* control)> ControlDestroyingHook;

// Answers null for a null or dead handle, so the window functions below can test the control
// alone.
TWinControl* FindControl(HWND handle) {
  if (!handle || !IsWindow(handle))
    return nullptr;
  return handle->Control();
}

// Climbs to the root and answers null if that is not a form. A form placed inside another one
// therefore yields the outer form, and a form at the root yields itself.
TCustomForm* GetParentForm(const TControl* control) {
  while (control && control->Parent())
    control = control->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

// For callers that cannot go on without a form. The control must not be null, as its name goes
// into the message.
TCustomForm* ValidParentForm(const TControl* control) {
  TCustomForm* form = GetParentForm(control);
  if (!form)
    throw EInvalidOperation("Control '" + control->Name() + "' has no parent form");
  return form;
}

// A window that has been destroyed counts as no focus.
HWND GetFocus() {
  return GFocus && IsWindow(GFocus) ? GFocus : nullptr;
}

// Tells the old window first, then switches, then tells the new one, and returns the previous
// focus. Null takes the focus away, a dead handle changes nothing, and neither does the window
// that already has it.
HWND SetFocus(HWND handle) {
  HWND old = GetFocus();
  if (old == handle)
    return old;
  if (handle && !IsWindow(handle))
    return old;
  if (old)
    SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
  GFocus = handle;
  if (handle) {
    SendMessage(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    // The handlers above may have moved the focus on, in which case the newer choice stands. In an
    // inactive window Qt's focus is left alone.
    if (GFocus == handle && handle->window()->isActiveWindow())
      handle->window()->setFocus();
  }
  // Popups close when the focus goes to something that is neither in them nor in their owner.
  CancelPopupsWhere([handle](const TOpenPopup& p) { return !InsidePopup(p, handle); });
  return old;
}

// Drops the focus without sending WM_KILLFOCUS, for cases where the control should not react.
void ForgetFocusWithin(const TWinControl* control) {
  if (control->ContainsControl(FindControl(GetFocus())))
    GFocus = nullptr;
}

bool IsPopupStyle(DWORD style, DWORD exStyle) {
  // WS_CAPTION consists of two bits, one of them shared with WS_BORDER. Comparing with the full
  // mask lets a popup with just a border still count.
  return (exStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) && (style & WS_CAPTION) != WS_CAPTION;
}

// The style alone is not enough: a control inside a parent may have it and is no popup.
bool IsPopupWindow(HWND handle) {
  const TWinControl* control = FindControl(handle);
  return control && !control->Parent() && IsPopupStyle(handle->Style(), handle->ExStyle());
}

void CancelPopups() {
  CancelPopupsWhere([](const TOpenPopup&) { return true; });
}

// Closes the popups opened from the form, and those whose owner is unknown or gone, as they may
// belong to it.
void CancelPopupsOf(const TCustomForm* form) {
  CancelPopupsWhere([form](const TOpenPopup& p) {
    const TWinControl* owner = FindControl(p.Owner);
    return !owner || GetParentForm(owner) == form;
  });
}

void CancelPopupsOutside(HWND window) {
  CancelPopupsWhere([window](const TOpenPopup& p) {
    // A popup that holds the mouse gets the outside press itself and decides what to do with it.
    return GetCapture() != p.Window && !InsidePopup(p, window);
  });
}

TControl* GetCaptureControl() {
  return GCaptureControl;
}

// The control that loses the mouse is not told; CancelCaptureWithin is there for cases where it
// must react.
void SetCaptureControl(TControl* control) {
  GCaptureControl = control;
}

// A graphic control has no window, so its parent's stands for it.
HWND GetCapture() {
  if (auto* w = dynamic_cast<TWinControl*>(GCaptureControl))
    return w->WindowHandle();
  if (GCaptureControl && GCaptureControl->Parent())
    return GCaptureControl->Parent()->WindowHandle();
  return nullptr;
}

// A null or dead handle clears the capture, since FindControl answers null for it.
HWND SetCapture(HWND handle) {
  HWND old = GetCapture();
  GCaptureControl = FindControl(handle);
  return old;
}

bool ReleaseCapture() {
  GCaptureControl = nullptr;
  return true;
}

// The rectangle is in client coordinates, and null means the whole client area.
bool InvalidateRect(HWND handle, const TRect* rect, bool) {
  if (!IsWindow(handle))
    return false;
  const QRect client = handle->ClientRectInWidget();
  QRegion region(rect ? QRect(rect->Left, rect->Top, rect->Width(), rect->Height())
                      : QRect(0, 0, client.width(), client.height()));
  handle->InvalidateClient(region);
  return true;
}

bool ValidateRect(HWND handle, const TRect* rect) {
  if (!IsWindow(handle))
    return false;
  const QRect client = handle->ClientRectInWidget();
  handle->ValidateClient(rect ? QRegion(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()))
                              : QRegion(QRect(0, 0, client.width(), client.height())));
  return true;
}

bool UpdateWindow(HWND handle) {
  if (!IsWindow(handle))
    return false;
  handle->PaintNow();
  return true;
}

bool IsWindowVisible(HWND handle) {
  TWinControl* c = FindControl(handle);
  return c && c->Showing();
}

bool IsWindowEnabled(HWND handle) {
  TWinControl* c = FindControl(handle);
  return c && c->Enabled();
}

// Returns whether the window was disabled before, not whether the call worked.
bool EnableWindow(HWND handle, bool enable) {
  TWinControl* c = FindControl(handle);
  if (!c)
    return false;
  const bool was = !c->Enabled();
  c->SetEnabled(enable);
  return was;
}

bool GetClientRect(HWND handle, TRect& rect) {
  TWinControl* c = FindControl(handle);
  if (!c)
    return false;
  rect = c->ClientRect();
  return true;
}

bool GetWindowRect(HWND handle, TRect& rect) {
  TWinControl* c = FindControl(handle);
  if (!c)
    return false;
  // Left and Top of a child count within its parent and are converted; those of a control without
  // a parent are screen coordinates already.
  TPoint p = c->Parent() ? c->Parent()->ClientToScreen(Point(c->Left(), c->Top()))
                         : Point(c->Left(), c->Top());
  rect = Rect(p.X, p.Y, p.X + c->Width(), p.Y + c->Height());
  return true;
}

bool ClientToScreen(HWND handle, TPoint& point) {
  TWinControl* c = FindControl(handle);
  if (!c)
    return false;
  point = c->ClientToScreen(point);
  return true;
}

bool ScreenToClient(HWND handle, TPoint& point) {
  TWinControl* c = FindControl(handle);
  if (!c)
    return false;
  point = c->ScreenToClient(point);
  return true;
}

// Qt may report a plain widget inside one of the windows, so the search climbs to the nearest one
// that belongs to a control. Other programs' windows give null.
HWND WindowFromPoint(const TPoint& screenPoint) {
  QWidget* w = QApplication::widgetAt(screenPoint.X, screenPoint.Y);
  while (w) {
    if (auto* bridge = dynamic_cast<WidgetBridge*>(w))
      return bridge;
    w = w->parentWidget();
  }
  return nullptr;
}

HWND GetParent(HWND handle) {
  TWinControl* c = FindControl(handle);
  if (!c)
    return nullptr;
  // A control without a parent reports the foreign window that hosts it, or null.
  return c->Parent() ? c->Parent()->WindowHandle() : c->ParentWindow();
}

bool IsChild(HWND parent, HWND handle) {
  // Starts at the parent, so a window is not its own child; grandchildren count.
  for (HWND h = GetParent(handle); h; h = GetParent(h))
    if (h == parent)
      return true;
  return false;
}

// Knows just the two style values and answers 0 for other indexes as well as for a dead window.
LongInt GetWindowLong(HWND handle, Integer index) {
  if (!IsWindow(handle))
    return 0;
  if (index == GWL_STYLE)
    return static_cast<LongInt>(handle->Style());
  if (index == GWL_EXSTYLE)
    return static_cast<LongInt>(handle->ExStyle());
  return 0;
}

// --- scroll bars -------------------------------------------------------------

namespace {

// Puts the values in order: the range, then a page no larger than the range, then the position.
// For 0 to 499 and a page of 200, positions end at 300; with a page of 0 they go up to 499.
void ClampScrollInfo(TScrollInfo& s) {
  if (s.nMax < s.nMin)
    s.nMax = s.nMin;
  const UINT span = UINT(s.nMax - s.nMin + 1);
  if (s.nPage > span)
    s.nPage = span;
  const Integer maxPos = s.nMax - std::max<Integer>(Integer(s.nPage) - 1, 0);
  s.nPos = std::clamp(s.nPos, s.nMin, std::max(s.nMin, maxPos));
}

}  // namespace

// Merges the fields named in the mask into the bar's state and returns the position after
// limiting. A scroll-bar control keeps its own state and is asked by message.
Integer SetScrollInfo(HWND handle, Integer bar, const TScrollInfo& info, bool redraw) {
  if (bar == SB_CTL && IsWindow(handle))
    return static_cast<Integer>(
        SendMessage(handle, SBM_SETSCROLLINFO, redraw ? 1 : 0, reinterpret_cast<LPARAM>(&info)));
  if (!IsWindow(handle) || (bar != SB_HORZ && bar != SB_VERT))
    return 0;
  TScrollInfo& s = handle->ScrollInfo(bar);
  if (info.fMask & SIF_RANGE) {
    s.nMin = info.nMin;
    s.nMax = info.nMax;
  }
  if (info.fMask & SIF_PAGE)
    s.nPage = info.nPage;
  if (info.fMask & SIF_POS)
    s.nPos = info.nPos;
  // Needed after each change and not just after a new position: a smaller range or a larger page
  // can make the old position too great.
  ClampScrollInfo(s);
  // This option is taken from the present call and does not carry over from earlier ones.
  s.fMask = (s.fMask & ~SIF_DISABLENOSCROLL) | (info.fMask & SIF_DISABLENOSCROLL);
  TWinControl* control = handle->Control();
  // Remembered because a bar that appears or goes changes the client area, and the children must
  // then be laid out anew.
  const TRect before = control ? control->ClientRect() : TRect{};
  if (handle->UpdateScrollBars() && control && !(control->ClientRect() == before)) {
    control->Realign();
    control->Perform(WM_SIZE, 0, MakeLParam(control->ClientWidth(), control->ClientHeight()));
  }
  return s.nPos;
}

// Sets range, page and position together, so the position is limited by the new range and not by
// the old.
void SetScrollBarState(HWND handle, Integer bar, Integer minPos, Integer maxPos, Integer page,
                       Integer pos, UINT extraMask) {
  TScrollInfo info;
  info.fMask = SIF_ALL | extraMask;
  info.nMin = minPos;
  info.nMax = maxPos;
  info.nPage = static_cast<UINT>(page);
  info.nPos = pos;
  SetScrollInfo(handle, bar, info, true);
}

// Works out where a scroll message wants to go. The result is not limited to the range, which is
// left to the caller, and no value means that the message moves nothing.
std::optional<Integer> ScrollMessageTarget(const TMessage& message, Integer pos, Integer line,
                                           Integer page, Integer last) {
  switch (LoWord(message.WParam)) {
    case SB_LINEUP:
      return pos - line;
    case SB_LINEDOWN:
      return pos + line;
    case SB_PAGEUP:
      return pos - page;
    case SB_PAGEDOWN:
      return pos + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The position comes in 16 bits and is read as signed, so a bar with a negative minimum
      // works; larger positions do not fit into the message.
      return static_cast<SmallInt>(HiWord(message.WParam));
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      return last;
    default:
      return std::nullopt;
  }
}

// Fills in just the fields the mask asks for and leaves the others as the caller had them.
bool GetScrollInfo(HWND handle, Integer bar, TScrollInfo& info) {
  if (bar == SB_CTL && IsWindow(handle))
    return SendMessage(handle, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info)) != 0;
  if (!IsWindow(handle) || (bar != SB_HORZ && bar != SB_VERT))
    return false;
  const TScrollInfo& s = handle->ScrollInfo(bar);
  if (info.fMask & SIF_RANGE) {
    info.nMin = s.nMin;
    info.nMax = s.nMax;
  }
  if (info.fMask & SIF_PAGE)
    info.nPage = s.nPage;
  if (info.fMask & SIF_POS)
    info.nPos = s.nPos;
  if (info.fMask & SIF_TRACKPOS)
    info.nTrackPos = s.nTrackPos;
  return true;
}

// Returns the position from before the call, while SetScrollInfo returns the new one.
Integer SetScrollPos(HWND handle, Integer bar, Integer pos, bool redraw) {
  if (bar == SB_CTL && IsWindow(handle))
    return static_cast<Integer>(SendMessage(handle, SBM_SETPOS, pos, redraw ? 1 : 0));
  if (!IsWindow(handle) || (bar != SB_HORZ && bar != SB_VERT))
    return 0;
  const Integer old = handle->ScrollInfo(bar).nPos;
  TScrollInfo info;
  info.fMask = SIF_POS;
  info.nPos = pos;
  SetScrollInfo(handle, bar, info, redraw);
  return old;
}

Integer GetScrollPos(HWND handle, Integer bar) {
  if (bar == SB_CTL && IsWindow(handle))
    return static_cast<Integer>(SendMessage(handle, SBM_GETPOS, 0, 0));
  if (!IsWindow(handle) || (bar != SB_HORZ && bar != SB_VERT))
    return 0;
  return handle->ScrollInfo(bar).nPos;
}

bool SetScrollRange(HWND handle, Integer bar, Integer minPos, Integer maxPos, bool redraw) {
  TScrollInfo info;
  info.fMask = SIF_RANGE;
  info.nMin = minPos;
  info.nMax = maxPos;
  SetScrollInfo(handle, bar, info, redraw);
  // Tells merely whether the window exists.
  return IsWindow(handle);
}

bool GetScrollRange(HWND handle, Integer bar, Integer& minPos, Integer& maxPos) {
  TScrollInfo info;
  info.fMask = SIF_RANGE;
  if (!GetScrollInfo(handle, bar, info))
    return false;
  minPos = info.nMin;
  maxPos = info.nMax;
  return true;
}

bool ShowScrollBar(HWND handle, Integer bar, bool show) {
  if (!IsWindow(handle))
    return false;
  if (bar == SB_HORZ || bar == SB_BOTH)
    handle->SetScrollBarForced(SB_HORZ, show);
  if (bar == SB_VERT || bar == SB_BOTH)
    handle->SetScrollBarForced(SB_VERT, show);
  return true;
}

// Shifts the pixels of the client area and reports the strip laid open. Optional parts follow from
// the flags and pointers: marking the strip for painting, returning it, and moving the child
// windows along.
Integer ScrollWindowEx(HWND handle, Integer dx, Integer dy, const TRect* scrollRect,
                       const TRect* clipRect, HRGN updateRegion, TRect* updateRect, UINT flags) {
  if (!IsWindow(handle))
    return RGN_ERROR;
  const QRect client(QPoint(0, 0), handle->ClientRectInWidget().size());
  // Cut to the client area, as is the clip below, so the scroll cannot reach the frame.
  const QRect scroll = scrollRect ? QRect(scrollRect->Left, scrollRect->Top, scrollRect->Width(),
                                          scrollRect->Height()) &
                                        client
                                  : client;
  const QRect clip =
      clipRect
          ? QRect(clipRect->Left, clipRect->Top, clipRect->Width(), clipRect->Height()) & client
          : client;
  QRegion uncovered;
  handle->ScrollClient(dx, dy, scroll, clip, uncovered);
  if (flags & SW_INVALIDATE)
    handle->InvalidateClient(uncovered);
  if (updateRect) {
    const QRect b = uncovered.boundingRect();
    *updateRect = Rect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
  }
  if (auto* region = dynamic_cast<TRegion*>(updateRegion))
    region->Region = uncovered;
  if ((flags & SW_SCROLLCHILDREN) && handle->Control()) {
    TWinControl* control = handle->Control();
    for (Integer i = 0; i < control->ControlCount(); ++i) {
      TControl* c = control->Controls(i);
      // Graphic children are left to the caller: their pixels have moved with the window, but not
      // their positions.
      if (!IsWinControl(c))
        continue;
      // When just a part is scrolled, children outside it stay where they are.
      if (scrollRect && !scroll.intersects(QRect(c->Left(), c->Top(), c->Width(), c->Height())))
        continue;
      c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
  }
  if (uncovered.isEmpty())
    return NULLREGION;
  // Tells whether the strip is one rectangle or several, as a diagonal scroll leaves it.
  return uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool ScrollWindow(HWND handle, Integer dx, Integer dy, const TRect* scrollRect,
                  const TRect* clipRect) {
  // A scroll of the whole client area takes the children along, one of a part does not.
  return ScrollWindowEx(handle, dx, dy, scrollRect, clipRect, nullptr, nullptr,
                        SW_INVALIDATE | (scrollRect ? 0 : SW_SCROLLCHILDREN)) != RGN_ERROR;
}

// --- caret ---------------------------------------------------------------------

bool CreateCaret(HWND handle, HBITMAP, Integer width, Integer height) {
  // Takes the caret over for the window. The bitmap is not used; a width or height of 0 or less
  // becomes 1 and 16. The caret starts hidden and needs ShowCaret.
  if (!IsWindow(handle))
    return false;
  // Takes the former caret off its window before the owner changes, or its last picture would stay
  // there.
  DestroyCaret();
  GCaret.Owner = handle;
  GCaret.Width = width > 0 ? width : 1;
  GCaret.Height = height > 0 ? height : 16;
  GCaret.HideCount = 1;
  GCaret.BlinkOn = true;
  if (!GCaret.Blink) {
    GCaret.Blink = new QTimer;
    // The handler captures nothing and works on the shared state, so one timer can serve whatever
    // window owns the caret.
    QObject::connect(GCaret.Blink, &QTimer::timeout, [] {
      GCaret.BlinkOn = !GCaret.BlinkOn;
      UpdateCaret();
    });
  }
  GCaret.Blink->start(static_cast<int>(GetCaretBlinkTime()));
  return true;
}

bool DestroyCaret() {
  if (!GCaret.Owner)
    return false;
  // The owner may have been destroyed meanwhile, and a dead window has nothing to clear.
  if (IsWindow(GCaret.Owner))
    GCaret.Owner->SetCaretRect(QRect());
  GCaret.Owner = nullptr;
  if (GCaret.Blink)
    GCaret.Blink->stop();
  return true;
}

// Null stands for whichever window owns the caret; another window cannot change it. Each call
// undoes one HideCaret, and extra calls do not go below 0.
bool ShowCaret(HWND handle) {
  if (!GCaret.Owner || (handle && handle != GCaret.Owner))
    return false;
  if (GCaret.HideCount > 0)
    --GCaret.HideCount;
  // Starts in the bright phase, so the caret is seen at once and not half a blink later.
  GCaret.BlinkOn = true;
  UpdateCaret();
  return true;
}

bool HideCaret(HWND handle) {
  if (!GCaret.Owner || (handle && handle != GCaret.Owner))
    return false;
  ++GCaret.HideCount;
  UpdateCaret();
  return true;
}

bool SetCaretPos(Integer x, Integer y) {
  if (!GCaret.Owner)
    return false;
  GCaret.Pos = Point(x, y);
  // Keeps the caret lit as it moves, so that it can be followed while typing.
  GCaret.BlinkOn = true;
  UpdateCaret();
  return true;
}

bool GetCaretPos(TPoint& point) {
  if (!GCaret.Owner)
    return false;
  point = GCaret.Pos;
  return true;
}

// --- timers --------------------------------------------------------------------

UINT_PTR SetTimer(HWND handle, UINT_PTR id, UINT elapse, void*) {
  // The window must exist. Setting an id that already runs on it replaces that timer, since
  // otherwise the old one would go on with no entry to stop it by.
  if (!IsWindow(handle))
    return 0;
  KillTimer(handle, id);
  // Intervals below 10 milliseconds are raised to 10. The window is tested on each tick, because
  // it may be gone by then.
  const TTimerID timer = ::SetTimer(std::max<UINT>(elapse, 10), [handle, id](TTimerID) {
    if (IsWindow(handle))
      SendMessage(handle, WM_TIMER, id, 0);
  });
  if (!timer)
    return 0;
  WindowTimers()[{handle, id}] = timer;
  // 0 means failure, so a timer with id 0 is reported as 1, though it remains stored under 0.
  return id ? id : 1;
}

// Stops the timer and drops its entry; false means that the window had none with this id.
bool KillTimer(HWND handle, UINT_PTR id) {
  auto& timers = WindowTimers();
  auto it = timers.find({handle, id});
  if (it == timers.end())
    return false;
  ::KillTimer(it->second);
  timers.erase(it);
  return true;
}

TPoint MousePos() {
  const QPoint p = QCursor::pos();
  return Point(p.x(), p.y());
}

bool GetCursorPos(TPoint& point) {
  point = MousePos();
  return true;
}

void ShowWindowCursor(HWND window, TCursor cursor) {
  if (!IsWindow(window))
    return;
  // Without the screen object, which holds the cursor list, the plain arrow is used.
  const QCursor shape = Screen ? Screen->Cursors(cursor) : QCursor(Qt::ArrowCursor);
  window->setCursor(shape);
}
