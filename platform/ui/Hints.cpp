#include "platform/ui/Hints.h"

#include <QTimer>

#include <memory>

#include "platform/ui/ComboBoxes.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WidgetBridge.h"

// ---------------------------------------------------------------------------
// THintWindow

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  SetColor(clInfoBk);
  Font()->Assign(Screen->HintFont());
  SetVisible(false);
}

void THintWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style = (params.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
  // A hint often comes up under the pointer resting on the text it shows
  // whole: the control below keeps the pointer, rather than hearing it leave
  // and hiding the hint again.
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_TRANSPARENT;
}

TRect THintWindow::CalcHintRect(Integer maxWidth, const AnsiString& hint, void*) {
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(Font());
  TRect r = Rect(0, 0, maxWidth, 0);
  DrawText(measure.Canvas(), hint, -1, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

void THintWindow::ActivateHint(TRect rect, const AnsiString& hint) {
  SetCaption(hint);
  const TRect work = Screen->WorkAreaRect();
  if (rect.Right > work.Right) {
    rect.Left -= rect.Right - work.Right;
    rect.Right = work.Right;
  }
  if (rect.Bottom > work.Bottom) {
    rect.Top -= rect.Bottom - work.Bottom;
    rect.Bottom = work.Bottom;
  }
  rect.Left = std::max(rect.Left, work.Left);
  rect.Top = std::max(rect.Top, work.Top);
  SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  // The form that hosted the last hint may have gone since.
  if (ParentWindow() && !IsWindow(ParentWindow()))
    SetParentWindow(nullptr);
  if (!ParentWindow()) {
    TCustomForm* host = Screen->ActiveForm() ? Screen->ActiveForm() : Application->MainForm();
    if (!host)
      return;
    SetParentWindow(host->Handle());
  }
  SetVisible(true);
  Invalidate();
}

void THintWindow::ReleaseHandle() {
  SetVisible(false);
}

void THintWindow::Paint() {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(ClientRect());
  canvas->Font()->Assign(Font());
  canvas->Font()->SetColor(clInfoText);
  canvas->Brush()->SetStyle(bsClear);
  TRect r = ClientRect();
  r.Left += 2;
  r.Top += 1;
  DrawText(canvas, Caption(), -1, r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

// ---------------------------------------------------------------------------
// The application's hint

AnsiString GetShortHint(const AnsiString& hint) {
  const auto bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(0, bar);
}

AnsiString GetLongHint(const AnsiString& hint) {
  const auto bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(bar + 1);
}

namespace {

struct THintState {
  TControl* Control = nullptr;  // the control under the mouse
  TPoint CursorPos;             // screen
  // Where the mouse may move without asking the control again (screen): the
  // control's answer to CM_HINTSHOW gives it, a grid's cell for instance;
  // the control's whole client area until it answered.
  TRect CursorRect;
  std::unique_ptr<THintWindow> Window;
  // The window was made by a control's HintWindowClass.
  bool CustomWindow = false;
  bool Shown = false;
  QTimer* ShowTimer = nullptr;
  QTimer* HideTimer = nullptr;
};

THintState& Hint() {
  static THintState state;
  return state;
}

// A control that shows hints may have no hint text of its own and give one
// for the place under the mouse in answer to CM_HINTSHOW (a grid's tool tips
// for cut texts); an empty answer shows nothing.
bool HintsOn(TControl* control) {
  return control && Application->ShowHint() && control->ShowHint();
}

void HideHint() {
  THintState& s = Hint();
  if (s.HideTimer)
    s.HideTimer->stop();
  if (s.Window && s.Shown)
    s.Window->ReleaseHandle();
  s.Shown = false;
}

TRect ScreenRectOf(TControl* control, const TRect& client) {
  const TPoint topLeft = control->ClientToScreen(Point(client.Left, client.Top));
  return Rect(topLeft.X, topLeft.Y, topLeft.X + client.Width(), topLeft.Y + client.Height());
}

void ShowHintNow() {
  THintState& s = Hint();
  TControl* control = s.Control;
  if (!HintsOn(control) || MenuTracking())
    return;
  THintInfo info;
  info.HintControl = control;
  info.HintPos = Point(s.CursorPos.X, s.CursorPos.Y + 20);
  info.HintMaxWidth = Screen->Width();
  info.CursorPos = control->ScreenToClient(s.CursorPos);
  info.CursorRect = control->ClientRect();
  info.HideTimeout = Application->HintHidePause();
  info.HintStr = GetShortHint(control->Hint());
  const bool refused = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
  s.CursorRect = ScreenRectOf(control, info.CursorRect);
  if (refused || info.HintStr.empty())
    return;
  if (info.HintWindowClass) {
    s.Window = info.HintWindowClass();
    s.CustomWindow = true;
  } else if (!s.Window || s.CustomWindow) {
    s.Window = std::make_unique<THintWindow>(nullptr);
    s.CustomWindow = false;
  }
  s.Window->SetColor(info.HintColor);
  TRect r = s.Window->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  r = Rect(info.HintPos.X, info.HintPos.Y, info.HintPos.X + r.Width(), info.HintPos.Y + r.Height());
  s.Window->ActivateHint(r, info.HintStr);
  s.Shown = s.Window->Visible();
  if (s.Shown && info.HideTimeout > 0) {
    if (!s.HideTimer) {
      s.HideTimer = new QTimer();
      s.HideTimer->setSingleShot(true);
      QObject::connect(s.HideTimer, &QTimer::timeout, [] { HideHint(); });
    }
    s.HideTimer->start(info.HideTimeout);
  }
}

// The control under the mouse is forgotten when it goes: another made later
// at its address is another control, which the mouse has yet to enter.
void NoteControlUnderMouse(TControl* control) {
  if (!ControlDestroyingHook) {
    ControlDestroyingHook = [](TControl* dying) {
      if (Hint().Control == dying)
        CancelHint();
    };
  }
  Hint().Control = control;
  if (control)
    Hint().CursorRect = ScreenRectOf(control, control->ClientRect());
}

void StartHintPause(TControl* control) {
  THintState& s = Hint();
  Integer pause = Application->HintPause();
  control->Perform(CM_HINTSHOWPAUSE, s.Shown ? 1 : 0, reinterpret_cast<LPARAM>(&pause));
  if (!s.ShowTimer) {
    s.ShowTimer = new QTimer();
    s.ShowTimer->setSingleShot(true);
    QObject::connect(s.ShowTimer, &QTimer::timeout, [] { ShowHintNow(); });
  }
  s.ShowTimer->start(std::max<Integer>(0, pause));
}

// The control under a mouse message: the innermost control shown at its
// point, found from the window the message came to. The window system may
// hand a move to a window around the one under the pointer (a tool tip
// appearing over the pointer sends the next move to the form), and the
// control under the pointer is still the one the user sees there. The edit
// part of a combo box (or of a tree's node in editing) is part of its
// control, whose hint it shows.
TControl* ControlUnderMouse(const TMsg& msg) {
  TWinControl* window = FindControl(msg.hwnd);
  if (!window)
    return nullptr;
  TControl* control =
      window->InnermostControlAt(window->ClientToScreen(PointFromLParam(msg.lParam)), false);
  if (dynamic_cast<TInnerEdit*>(control))
    return control->Parent();
  return control;
}

}  // namespace

THintWindow* ActiveHintWindow() {
  THintState& s = Hint();
  return s.Shown ? s.Window.get() : nullptr;
}

void CancelHint() {
  THintState& s = Hint();
  if (s.ShowTimer)
    s.ShowTimer->stop();
  HideHint();
  s.Control = nullptr;
}

void HandleHintMessage(const TMsg& msg) {
  THintState& s = Hint();
  switch (msg.message) {
    case WM_MOUSEMOVE: {
      if (s.Window && msg.hwnd == s.Window->WindowHandle())
        return;
      TControl* control = ControlUnderMouse(msg);
      const TPoint client = PointFromLParam(msg.lParam);
      if (TWinControl* window = FindControl(msg.hwnd))
        s.CursorPos = window->ClientToScreen(client);
      // Within the same control the hint is asked for again once the mouse
      // leaves the place the last answer was for (a grid's cut cell after
      // one whose text fits).
      if (control == s.Control && PtInRect(s.CursorRect, s.CursorPos))
        return;
      CancelHint();
      NoteControlUnderMouse(control);
      if (!control)
        return;
      Application->SetHint(GetLongHint(control->Hint()));
      if (HintsOn(control))
        StartHintPause(control);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_NCLBUTTONDOWN:
      if (s.ShowTimer)
        s.ShowTimer->stop();
      HideHint();
      return;
    default:
      return;
  }
}
