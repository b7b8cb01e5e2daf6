/*
 * Carries out window calls in the Windows style on the controls behind the handles. ShowWindow and
 * SetWindowPos find the control with FindControl and change its bounds, stacking and visibility,
 * both showing it through SetWindowShown, while styles, layering and painting go straight to the
 * handle. MoveWindow is a SetWindowPos call with fixed flags. GLockedWindow, the window whose
 * painting is held, is the one piece of state kept between calls.
 */
#include "platform/ui/WindowPos.h"

#include <QApplication>

#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// Distinct values that no window has.
WidgetBridge* ZOrderMarker(std::uintptr_t value) {
  // The pointer is only a number to compare with and must not be dereferenced.
  return reinterpret_cast<WidgetBridge*>(value);
}

// The window held by LockWindowUpdate, or null. It may outlive its window, so it is checked with
// IsWindow before it is used.
HWND GLockedWindow = nullptr;

// Puts a top-level window on top of the others for good, or ends that.
void SetStaysOnTop(HWND handle, bool value) {
  // A created window that already has the wanted flag is left alone, which spares it being hidden
  // and shown again.
  if (handle->testAttribute(Qt::WA_WState_Created) &&
      bool(handle->windowFlags() & Qt::WindowStaysOnTopHint) == value)
    return;
  // Qt hides a window whose flags change; it shows again as it was.
  const bool visible = handle->isVisible();
  handle->setWindowFlag(Qt::WindowStaysOnTopHint, value);
  if (visible)
    handle->show();
}

// The markers are compared before insertAfter is treated as a real window, because they point to
// no object. Any other value that is not a window leaves the order unchanged.
void PlaceInZOrder(TWinControl* control, HWND insertAfter) {
  HWND handle = control->WindowHandle();
  if (insertAfter == HWND_TOP) {
    control->BringToFront();
  } else if (insertAfter == HWND_BOTTOM) {
    control->SendToBack();
  } else if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    // Staying on top applies only to a control without a parent. A child given either marker is
    // just raised among its siblings.
    if (!control->Parent())
      SetStaysOnTop(handle, insertAfter == HWND_TOPMOST);
    handle->raise();
  } else if (IsWindow(insertAfter)) {
    // Qt stacks a widget under another only when both have the same parent.
    handle->stackUnder(insertAfter);
  }
}

// Shows or hides the control's window; a form shown this way is shown as
// by Show. Answers whether it was visible.
bool SetWindowShown(TWinControl* control, bool show) {
  // Read before anything changes, since this is the answer on both ways out.
  const bool was = control->Visible();
  // Only showing a form takes this way; hiding one goes through SetVisible below like any other
  // control.
  if (auto* form = dynamic_cast<TCustomForm*>(control); form && show) {
    form->Show();
    return was;
  }
  control->SetVisible(show);
  // The window itself follows, also for a control that leaves its showing
  // to another one (a hosted in-place editor ignores the showing change).
  if (control->HandleAllocated() && control->Showing() == show &&
      control->WindowHandle()->isVisible() != show)
    control->WindowHandle()->setVisible(show);
  return was;
}

}  // namespace

// Null is already HWND_TOP, so the markers take 1 and the two highest pointer values.
const HWND HWND_BOTTOM = ZOrderMarker(1);
const HWND HWND_TOPMOST = ZOrderMarker(~std::uintptr_t(0));
const HWND HWND_NOTOPMOST = ZOrderMarker(~std::uintptr_t(1));

bool ShowWindow(HWND handle, Integer command) {
  TWinControl* control = FindControl(handle);
  if (!control)
    return false;
  auto* form = dynamic_cast<TCustomForm*>(control);
  // The state is set before the window is shown, so a form appears in it at once. Commands without
  // a case, such as SW_SHOW, keep the form's state, and a control that is no form is simply shown.
  switch (command) {
    case SW_HIDE:
      return SetWindowShown(control, false);
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      if (form)
        form->SetWindowState(wsMinimized);
      break;
    case SW_SHOWMAXIMIZED:
      if (form)
        form->SetWindowState(wsMaximized);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      if (form)
        form->SetWindowState(wsNormal);
      break;
    default:
      break;
  }
  return SetWindowShown(control, true);
}

bool SetWindowPos(HWND handle, HWND insertAfter, Integer x, Integer y, Integer width,
                  Integer height, UINT flags) {
  TWinControl* control = FindControl(handle);
  if (!control)
    return false;
  // A part that must stay is filled with the control's present value, so one SetBounds call serves
  // every case. With SWP_NOSIZE, moving an 80 by 25 control to (30, 40) calls SetBounds(30, 40,
  // 80, 25).
  if (flags & SWP_NOMOVE) {
    x = control->Left();
    y = control->Top();
  }
  if (flags & SWP_NOSIZE) {
    width = control->Width();
    height = control->Height();
  }
  control->SetBounds(x, y, width, height);
  if (!(flags & SWP_NOZORDER))
    PlaceInZOrder(control, insertAfter);
  if (flags & SWP_FRAMECHANGED)
    handle->SetStyles(handle->Style(), handle->ExStyle());
  // Showing comes last, so the window appears with its new bounds, order and frame. If both flags
  // are given, SWP_SHOWWINDOW wins.
  if (flags & SWP_SHOWWINDOW)
    SetWindowShown(control, true);
  else if (flags & SWP_HIDEWINDOW)
    SetWindowShown(control, false);
  return true;
}

bool MoveWindow(HWND handle, Integer x, Integer y, Integer width, Integer height, bool repaint) {
  // SWP_NOZORDER makes the HWND_TOP argument a mere placeholder.
  return SetWindowPos(handle, HWND_TOP, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

LongInt SetWindowLong(HWND handle, Integer index, LongInt value) {
  // The 0 for a refused call can also be a genuine old value, so the answer alone does not tell
  // failure.
  if (!IsWindow(handle) || (index != GWL_STYLE && index != GWL_EXSTYLE))
    return 0;
  const LongInt old = GetWindowLong(handle, index);
  // SetStyles takes both words, so the one not being set is read back from the handle.
  const DWORD style = index == GWL_STYLE ? DWORD(value) : handle->Style();
  const DWORD exStyle = index == GWL_EXSTYLE ? DWORD(value) : handle->ExStyle();
  handle->SetStyles(style, exStyle);
  if (handle->isWindow()) {
    // The exclusive or finds whether the topmost bit changed. It means something only for
    // GWL_EXSTYLE, as otherwise old holds the plain style.
    if ((exStyle ^ DWORD(old)) & WS_EX_TOPMOST && index == GWL_EXSTYLE)
      SetStaysOnTop(handle, exStyle & WS_EX_TOPMOST);
    // Without WS_EX_LAYERED the window goes back to no colour key and full opacity (255), so no
    // earlier translucency lingers.
    if (!(exStyle & WS_EX_LAYERED))
      handle->SetLayered(clNone, 255, 0);
  }
  return old;
}

bool AdjustWindowRectEx(TRect& rect, DWORD style, bool menu, DWORD exStyle) {
  // Only the first matching border counts, while the two edges below are added to it. A border of
  // 4 and a client edge of 2 make 6: without caption or menu, (0, 0, 100, 50) becomes (-6, -6,
  // 106, 56).
  Integer edge = 0;
  if (style & WS_THICKFRAME)
    edge = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    edge = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    edge = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE)
    edge += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE)
    edge += GetSystemMetrics(SM_CXBORDER);
  Integer top = edge;
  // WS_CAPTION consists of several bits, some shared with the border styles, so all of them must
  // be present.
  if ((style & WS_CAPTION) == WS_CAPTION)
    top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (menu)
    top += GetSystemMetrics(SM_CYMENU);
  rect = Rect(rect.Left - edge, rect.Top - top, rect.Right + edge, rect.Bottom + edge);
  return true;
}

bool RedrawWindow(HWND handle, const TRect* rect, HRGN, UINT flags) {
  TWinControl* control = FindControl(handle);
  if (!control)
    return false;
  if (flags & RDW_INVALIDATE)
    InvalidateRect(handle, rect, flags & RDW_ERASE);
  if (flags & RDW_VALIDATE)
    ValidateRect(handle, rect);
  if (flags & RDW_FRAME)
    handle->InvalidateNonClient();
  // Each child window is redrawn whole, as rect is in this window's coordinates. RDW_ALLCHILDREN
  // is passed on to reach deeper levels, but RDW_UPDATENOW is dropped, so PaintNow is called only
  // for the outermost window, after all the invalidating.
  if (flags & RDW_ALLCHILDREN) {
    for (Integer i = 0; i < control->ControlCount(); ++i)
      if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i));
          child && child->HandleAllocated())
        RedrawWindow(child->WindowHandle(), nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_UPDATENOW) {
    handle->PaintNow();
    handle->update();
  }
  return true;
}

bool GetUpdateRect(HWND handle, TRect* rect, bool) {
  if (!IsWindow(handle))
    return false;
  const QRect r = handle->InvalidRegion().boundingRect();
  // QRect's right and bottom are the last pixels inside, while TRect's lie one past them: a region
  // 10 wide from 0 has right() 9 and gives Right 10.
  if (rect)
    *rect = r.isEmpty() ? TRect{} : Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  return !r.isEmpty();
}

bool LockWindowUpdate(HWND handle) {
  // Locking the same window again is allowed, and a lock whose window no longer exists does not
  // block a new one.
  if (handle && GLockedWindow && GLockedWindow != handle && IsWindow(GLockedWindow))
    return false;
  // Letting go succeeds even when nothing is locked. Redrawing is switched on before the
  // invalidation that repaints what was held back.
  if (!handle) {
    HWND locked = GLockedWindow;
    GLockedWindow = nullptr;
    if (IsWindow(locked)) {
      locked->SetRedraw(true);
      InvalidateRect(locked, nullptr, true);
    }
    return true;
  }
  if (!IsWindow(handle))
    return false;
  GLockedWindow = handle;
  handle->SetRedraw(false);
  return true;
}

bool MessageBeep(UINT) {
  QApplication::beep();
  return true;
}

bool LayeredWindowsAvailable() {
  return true;
}

bool SetLayeredWindowAttributes(HWND handle, TColor key, Byte alpha, DWORD flags) {
  if (!IsWindow(handle) || !(handle->ExStyle() & WS_EX_LAYERED))
    return false;
  // A part whose flag is missing gets its neutral value: LWA_ALPHA alone with alpha 128 passes
  // clNone and 128, LWA_COLORKEY alone passes the key and 255.
  handle->SetLayered((flags & LWA_COLORKEY) ? key : clNone, (flags & LWA_ALPHA) ? alpha : 255,
                     flags);
  return true;
}

bool GetLayeredWindowAttributes(HWND handle, TColor* key, Byte* alpha, DWORD* flags) {
  // On failure the caller's variables stay untouched; on success each null pointer is skipped.
  if (!IsWindow(handle) || !(handle->ExStyle() & WS_EX_LAYERED))
    return false;
  if (key)
    *key = handle->LayeredKey();
  if (alpha)
    *alpha = handle->LayeredAlpha();
  if (flags)
    *flags = handle->LayeredFlags();
  return true;
}
