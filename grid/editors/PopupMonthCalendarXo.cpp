/*
 * Turns a month calendar into a top-level popup window and reduces what the user does in it to one
 * call on the owner: CloseUp with true for a chosen date, with false for leaving. Enter, Escape,
 * clicks, lost focus and a cancelled mode all end in the private CloseUp, which does nothing when
 * the owner is not an IDropDownOwnerXo. FitToMonth keeps the size at the month's minimum plus the
 * border, so it runs again when the window is created or the 3-D look changes.
 */
#include "grid/editors/PopupMonthCalendarXo.h"

#include "platform/ui/GraphUtil.h"

TPopupMonthCalendarXo::TPopupMonthCalendarXo(TComponent* owner) : TMonthCalendar(owner) {
  TControlStyle style = ControlStyle();
  SetControlStyle(style.Include(csReplicatable));
  SetParentCtl3D(false);
  SetCtl3D(true);
  SetVisible(false);
  SetAutoSize(true);
  FitToMonth();
}

void TPopupMonthCalendarXo::CreateParams(TCreateParams& params) {
  TMonthCalendar::CreateParams(params);
  // A window cannot be child and popup at once, so WS_CHILD goes as WS_POPUP comes. With the null
  // parent below, the calendar is not clipped to the form it drops from.
  params.Style = (params.Style & ~WS_CHILD) | WS_POPUP;
  if (!Ctl3D())
    params.Style |= WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW;
  params.WindowClass.style |= CS_SAVEBITS;
  params.WndParent = nullptr;
}

void TPopupMonthCalendarXo::FitToMonth() {
  const TRect month = MinReqRect();
  const Integer border = 2 * BorderWidthXo();
  SetBounds(Left(), Top(), month.Width() + border, month.Height() + border);
}

void TPopupMonthCalendarXo::CreateWnd() {
  TMonthCalendar::CreateWnd();
  FitToMonth();
}

bool TPopupMonthCalendarXo::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  const bool result = TMonthCalendar::CanAutoSize(newWidth, newHeight);
  // With the 3-D look each dimension grows by 4, 2 pixels for either side; without it by 0.
  newWidth += 2 * BorderWidthXo();
  newHeight += 2 * BorderWidthXo();
  return result;
}

void TPopupMonthCalendarXo::CloseUp(bool accept) {
  if (auto* owner = dynamic_cast<IDropDownOwnerXo*>(Owner()))
    owner->CloseUp(accept);
}

void TPopupMonthCalendarXo::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      TMonthCalendar::Dispatch(message);
      message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    case CM_WANTSPECIALKEY:
      if (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE) {
        CloseUp(message.WParam == VK_RETURN);
        message.Result = 1;
        return;
      }
      break;
    case WM_KILLFOCUS: {
      TMonthCalendar::Dispatch(message);
      // WParam names the window that gains the focus. A child of the calendar may take it without
      // closing; otherwise the close is posted, so that it runs after this focus change has been
      // handled.
      const auto next = reinterpret_cast<HWND>(message.WParam);
      if (!HandleAllocated() || !IsChild(Handle(), next))
        PostMessage(Handle(), WM_DROPDOWN_CLOSEUP, 0, 0);
      return;
    }
    case WM_DROPDOWN_CLOSEUP:
      CloseUp(false);
      return;
    case WM_CANCELMODE:
      TMonthCalendar::Dispatch(message);
      if (Visible())
        CloseUp(false);
      return;
    case CM_CTL3DCHANGED:
      TMonthCalendar::Dispatch(message);
      // The border width and WS_BORDER both depend on the look. CreateParams sets the style only
      // when a window is made, so an existing window has to be recreated.
      FitToMonth();
      if (HandleAllocated())
        RecreateWnd();
      return;
    default:
      break;
  }
  TMonthCalendar::Dispatch(message);
}

void TPopupMonthCalendarXo::Paint() {
  TMonthCalendar::Paint();
  DrawBorder();
}

// A raised outer edge and, one pixel inside, a raised inner edge.
void TPopupMonthCalendarXo::DrawBorder() {
  if (!Ctl3D())
    return;
  TRect outer = Rect(0, 0, Width(), Height());
  DrawEdge(Canvas(), outer, BDR_RAISEDOUTER, BF_RECT);
  TRect inner = Rect(1, 1, Width() - 1, Height() - 1);
  DrawEdge(Canvas(), inner, BDR_RAISEDINNER, BF_RECT);
}

void TPopupMonthCalendarXo::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_RETURN || key == VK_ESCAPE) {
    CloseUp(key == VK_RETURN);
    // Zero marks the key as used up, so the inherited handling does not see it.
    key = 0;
    return;
  }
  TMonthCalendar::KeyDown(key, shift);
}

// The view is noted before the press can change it: a click that only
// zooms in or out does not close the calendar.
void TPopupMonthCalendarXo::MouseDown(TMouseButton button, TShiftState shift, Integer x,
                                      Integer y) {
  FViewAtMouseDown = View();
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) {
    CloseUp(false);
    return;
  }
  TMonthCalendar::MouseDown(button, shift, x, y);
}

void TPopupMonthCalendarXo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TMonthCalendar::MouseUp(button, shift, x, y);
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight())
    return;
  const UINT hit = HitTest(Point(x, y));
  // The mask test passes on a single shared bit, which the day names and the title arrows also
  // have, so those are ruled out by name.
  if ((hit & MCHT_CALENDARDATE) != 0 && hit != MCHT_CALENDARDAY && hit != MCHT_TITLEBTNNEXT &&
      hit != MCHT_TITLEBTNPREV && FViewAtMouseDown == MCMV_MONTH)
    CloseUp(true);
}

bool TPopupMonthCalendarXo::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  // A wheel step that the base class leaves unhandled moves the date by one day, later for down
  // and earlier for up.
  if (!TMonthCalendar::DoMouseWheelDown(shift, mousePos))
    SetDate(Date() + 1);
  return true;
}

bool TPopupMonthCalendarXo::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!TMonthCalendar::DoMouseWheelUp(shift, mousePos))
    SetDate(Date() - 1);
  return true;
}
