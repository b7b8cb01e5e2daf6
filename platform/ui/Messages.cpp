/*
 * Emulates a Windows-style message queue, with key state and system metrics, on top of the Qt
 * event loop. Posted messages and platform input go into one mutex-guarded queue; a wake event, or
 * input arriving directly, then makes the queue be delivered front to back. By default each
 * message updates the key table, may be translated into a character message, and is dispatched to
 * the control owning its window. Sending skips the queue and calls the control at once. While a
 * peek collects pending Qt events, delivery is held back so that input is only queued and handlers
 * do not run inside the caller. The mutex is not recursive, so it has to be released before
 * anything that delivers, posts or peeks.
 */
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QThread>

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Threads.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WidgetBridge.h"

// When set, it replaces the default handling entirely: key state, translation and dispatch then
// happen only if the handler does them itself.
std::function<void(TMsg& msg)> QueuedMessageHandler;

namespace {

// Wakes the main thread's event loop to deliver the queue.
class QueueWaker : public QObject {
 public:
  static constexpr QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x51);
  bool event(QEvent* e) override {
    if (e->type() != WakeEvent)
      return QObject::event(e);
    {
      // Cleared before delivering, so that a message posted by a handler can ask for a new wake.
      // The block ends first because delivery takes the same mutex.
      std::lock_guard lock(Mutex());
      FWakePending = false;
    }
    DeliverQueuedMessages();
    return true;
  }
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  // Guarded by Mutex(). While true a wake event is outstanding, so a burst of posts costs one Qt
  // event.
  bool FWakePending = false;
};

std::deque<TMsg>& Queue() {
  static std::deque<TMsg> q;
  return q;
}

// Created on first use and not deleted. The first post may come from a worker thread, so the
// object is moved to the application's thread, where Qt then runs its event().
QueueWaker* Waker() {
  static QueueWaker* waker = [] {
    auto* w = new QueueWaker;
    if (QCoreApplication::instance())
      w->moveToThread(QCoreApplication::instance()->thread());
    return w;
  }();
  return waker;
}

// Asks the event loop to deliver the queue; the caller holds the mutex.
void WakeLocked() {
  QueueWaker* waker = Waker();
  if (waker->FWakePending || !QCoreApplication::instance())
    return;
  waker->FWakePending = true;
  QCoreApplication::postEvent(waker, new QEvent(QueueWaker::WakeEvent));
}

// True while PeekMessage runs Qt's pending events: QueueInputMessage then only queues, and
// DeliverQueuedMessages stops before its next message.
bool GCollectingInput = false;

QElapsedTimer& Clock() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer;
}

// One byte per virtual key: 0x80 means down, 0x01 is the toggle state.
Byte GKeys[256] = {};
TPoint GLastMessagePos;
// Posting reads it on any thread.
std::atomic<DWORD> GLastMessageTime{0};
// Set once the first message is taken from the queue; from then on GetMessageTime answers that
// message's time instead of the running clock.
std::atomic<bool> GMessageTaken{false};

void DeliverMessage(TMsg& msg) {
  if (QueuedMessageHandler) {
    QueuedMessageHandler(msg);
    return;
  }
  // The key table must be up to date before TranslateMessage, since CharOfKey reads Shift, Ctrl
  // and Alt from it.
  if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
    SetKeyDown(Integer(msg.wParam & 0xFF), msg.message == WM_KEYDOWN);
  TranslateMessage(msg);
  DispatchMessage(msg);
}

// A range of 0 to 0 means no filter, so every message id passes.
bool InRange(UINT id, UINT lo, UINT hi) {
  return (lo == 0 && hi == 0) || (id >= lo && id <= hi);
}

// The character a key press gives without a keyboard layout: letters,
// digits, space and the control characters of Enter, Esc, Tab, Backspace.
// With Ctrl a letter gives its control character; with Alt alone a letter or
// digit gives itself (the character of a system key, for accelerators).
Integer CharOfKey(Word key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // Ctrl is tested first and so wins over Alt and Shift. Ctrl+C gives 'C' - 'A' + 1 = 3; Ctrl with
  // a key that is not a letter gives 0.
  if (GetKeyState(VK_CONTROL) < 0) {
    if (key >= 'A' && key <= 'Z')
      return key - 'A' + 1;
    return 0;
  }
  if (GetKeyState(VK_MENU) < 0 && !((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
    return 0;
  if (key >= 'A' && key <= 'Z')
    return shift ? key : key + ('a' - 'A');
  // A digit with Shift held matches none of the cases below and ends as 0, because its symbol
  // depends on the keyboard layout.
  if (key >= '0' && key <= '9' && !shift)
    return key;
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
    return '0' + (key - VK_NUMPAD0);
  switch (key) {
    case VK_SPACE:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_TAB:
    case VK_BACK:
      return key;
    default:
      return 0;
  }
}

}  // namespace

TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0)
    s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0)
    s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0)
    s.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0)
    s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0)
    s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0)
    s.Include(ssMiddle);
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0)
    s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0)
    s.Include(ssCtrl);
  if (keyData & KF_ALTDOWN)
    s.Include(ssAlt);
  return s;
}

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT)
    s.Include(ssShift);
  if (keys & MK_CONTROL)
    s.Include(ssCtrl);
  if (keys & MK_LBUTTON)
    s.Include(ssLeft);
  if (keys & MK_RBUTTON)
    s.Include(ssRight);
  if (keys & MK_MBUTTON)
    s.Include(ssMiddle);
  // The key flags of a mouse message have no bit for Alt, so it comes from the key table.
  if (GetKeyState(VK_MENU) < 0)
    s.Include(ssAlt);
  return s;
}

TShortCut ShortCut(Word key, const TShiftState& shift) {
  // The high byte of a shortcut holds the modifier flags, so a key above 0xFF would be mistaken
  // for modifiers; 0x170, for example, is refused.
  if (key & 0xFF00)
    return scNone;
  TShortCut result = key;
  if (shift.Contains(ssShift))
    result |= scShift;
  if (shift.Contains(ssCtrl))
    result |= scCtrl;
  if (shift.Contains(ssAlt))
    result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift.Clear();
  if (shortCut & scShift)
    shift.Include(ssShift);
  if (shortCut & scCtrl)
    shift.Include(ssCtrl);
  if (shortCut & scAlt)
    shift.Include(ssAlt);
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null window is accepted and queues a message for no window; a handle that is no longer a
  // window is refused.
  if (hwnd && !IsWindow(hwnd))
    return false;
  TMsg m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetMessageTime();
  // The cursor position is asked for only on the application's thread; messages posted from other
  // threads keep the default point.
  if (QCoreApplication::instance() && QThread::currentThread() == qApp->thread()) {
    const QPoint p = QCursor::pos();
    m.pt = TPoint{p.x(), p.y()};
  }
  std::lock_guard lock(QueueWaker::Mutex());
  Queue().push_back(m);
  WakeLocked();
  return true;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = FindControl(hwnd);
  if (!control)
    return 0;
  return control->Perform(msg, wParam, lParam);
}

// Input joins the end of the queue, so messages posted earlier are handled before it. Unless a
// peek is collecting, the whole queue is delivered before this returns.
void QueueInputMessage(const TMsg& msg) {
  {
    std::lock_guard lock(QueueWaker::Mutex());
    Queue().push_back(msg);
    if (GCollectingInput)
      return;
  }
  DeliverQueuedMessages();
}

namespace {

// Whether a PeekMessage filter can take keyboard or mouse input: only then
// are the platform's pending events turned into queued input first. Looking
// for a message of the program's own (a deferred layout, say) must not run
// paints and resizes of other windows inside the caller.
bool FilterTakesInput(UINT msgMin, UINT msgMax) {
  if (msgMin == 0 && msgMax == 0)
    return true;
  // Two ranges overlap when each starts no later than the other ends, so a filter that covers just
  // one key or mouse message still counts.
  const auto overlaps = [&](UINT lo, UINT hi) { return msgMin <= hi && msgMax >= lo; };
  return overlaps(WM_KEYFIRST, WM_KEYLAST) || overlaps(WM_MOUSEFIRST, WM_MOUSELAST);
}

}  // namespace

bool PeekMessage(TMsg& msg, HWND hwnd, UINT msgMin, UINT msgMax, UINT removeFlags) {
  // This must run before the lock below is taken, because the events processed here lock the same
  // mutex. The flag test keeps a nested peek from processing events again.
  if (QCoreApplication::instance() && !GCollectingInput && FilterTakesInput(msgMin, msgMax)) {
    TFlagSetter collecting(GCollectingInput);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  std::lock_guard lock(QueueWaker::Mutex());
  auto& q = Queue();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (hwnd && it->hwnd != hwnd)
      continue;
    if (!InRange(it->message, msgMin, msgMax))
      continue;
    msg = *it;
    if (removeFlags & PM_REMOVE)
      q.erase(it);
    // The wake event may have been used up while delivery was held back, so messages left behind
    // need a new one or they would wait for the next post.
    if (!q.empty())
      WakeLocked();
    return true;
  }
  if (!q.empty())
    WakeLocked();
  return false;
}

void PostQuitMessage(Integer exitCode) {
  // DispatchMessage drops messages without a window, so the exit code reaches only
  // QueuedMessageHandler or a peek that does not filter by window.
  PostMessage(nullptr, WM_QUIT, WPARAM(exitCode), 0);
}

namespace {

// The window under the mouse chooses the cursor before it hears of the
// mouse; a window holding the mouse captured keeps the cursor it has.
void ChooseCursorForMouse(const TMsg& msg) {
  // The range stops before the wheel messages, whose lParam holds screen rather than client
  // coordinates.
  if (msg.message < WM_MOUSEFIRST || msg.message > WM_MBUTTONDBLCLK || GetCaptureControl())
    return;
  TWinControl* control = FindControl(msg.hwnd);
  if (!control)
    return;
  const TPoint screen = control->ClientToScreen(PointFromLParam(msg.lParam));
  GLastMessagePos = screen;
  const LRESULT hit = control->Perform(WM_NCHITTEST, 0, MakeLParam(screen.X, screen.Y));
  // The low word carries the hit-test result and the high word the mouse message, as WM_SETCURSOR
  // expects.
  control->Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
                   MakeLParam(Integer(hit), Integer(msg.message)));
}

}  // namespace

LRESULT DispatchMessage(const TMsg& msg) {
  if (!msg.hwnd)
    return 0;
  ChooseCursorForMouse(msg);
  return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

bool TranslateMessage(const TMsg& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
    return false;
  // A negative keyChar means the platform gave no character and one is derived from the key; 0
  // means the key has none.
  Integer ch = msg.keyChar;
  if (ch < 0) {
    // GetKeyState must see the key itself down while deriving the char.
    ch = CharOfKey(Word(msg.wParam & 0xFF));
  }
  if (ch <= 0)
    return false;
  TMsg charMsg = msg;
  charMsg.message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  charMsg.wParam = WPARAM(ch & 0xFF);
  charMsg.keyChar = -1;
  std::lock_guard lock(QueueWaker::Mutex());
  // Put at the front so that the character follows its key press directly, ahead of input already
  // waiting.
  Queue().push_front(charMsg);
  WakeLocked();
  return true;
}

void DeliverQueuedMessages() {
  while (!GCollectingInput) {
    TMsg msg;
    {
      std::lock_guard lock(QueueWaker::Mutex());
      if (Queue().empty())
        return;
      // Taken out before it is handled, with the lock released, so a handler can post, peek or
      // deliver recursively without meeting the same message again.
      msg = Queue().front();
      Queue().pop_front();
    }
    GLastMessagePos = msg.pt;
    GLastMessageTime = msg.time;
    GMessageTaken = true;
    // A handler's exception ends that message only; the rest of the queue
    // is delivered.
    try {
      DeliverMessage(msg);
    } catch (...) {
      HandleEventLoopException(FindControl(msg.hwnd));
    }
  }
}

void PurgeMessages(HWND hwnd) {
  std::lock_guard lock(QueueWaker::Mutex());
  auto& q = Queue();
  for (auto it = q.begin(); it != q.end();)
    it = it->hwnd == hwnd ? q.erase(it) : it + 1;
}

Integer QueuedMessageCount() {
  std::lock_guard lock(QueueWaker::Mutex());
  return static_cast<Integer>(Queue().size());
}

SmallInt GetKeyState(Integer virtKey) {
  if (virtKey < 0 || virtKey > 255)
    return 0;
  const Byte b = GKeys[virtKey];
  // The sign bit marks a key that is down, which is why callers test for < 0; down and toggled
  // together give -32767.
  SmallInt result = (b & 0x80) ? SmallInt(-32768) : SmallInt(0);
  if (b & 0x01)
    result |= 1;
  return result;
}

SmallInt GetAsyncKeyState(Integer virtKey) {
  return GetKeyState(virtKey);
}

void SetKeyDown(Integer virtKey, bool down) {
  if (virtKey < 0 || virtKey > 255)
    return;
  Byte& b = GKeys[virtKey];
  // The toggle flips only on the change from up to down, so auto-repeated presses leave it alone.
  if (down && !(b & 0x80))
    b ^= 0x01;
  b = down ? Byte(b | 0x80) : Byte(b & ~0x80);
  // The left and right variants move the common key too.
  switch (virtKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      SetKeyDown(VK_SHIFT, down);
      break;
    case VK_LCONTROL:
    case VK_RCONTROL:
      SetKeyDown(VK_CONTROL, down);
      break;
    case VK_LMENU:
    case VK_RMENU:
      SetKeyDown(VK_MENU, down);
      break;
    default:
      break;
  }
}

void ResetKeyboardState() {
  for (Byte& b : GKeys)
    b = 0;
}

Integer GetSystemMetrics(Integer index) {
  // Stands in when there is no primary screen, as before the application object exists.
  QRect screen(0, 0, 1024, 768);
  if (QGuiApplication::primaryScreen())
    screen = QGuiApplication::primaryScreen()->geometry();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return screen.width();
    case SM_CYSCREEN:
      return screen.height();
    case SM_CYFULLSCREEN:
      // With the fallback screen this is 768 - 19 = 749; the 19 matches the SM_CYCAPTION answer
      // below.
      return screen.height() - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 17;
    case SM_CYCAPTION:
      return 19;
    case SM_CYSMCAPTION:
      return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 19;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
      return 1;
    case SM_SWAPBUTTON:
    default:
      return 0;
  }
}

// The window system's own: two clicks it reports as single ones are no
// double click of ours either.
UINT GetDoubleClickTime() {
  return static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}
UINT GetCaretBlinkTime() {
  return 530;
}
DWORD GetMessageTime() {
  // Before the first message is taken, this is the milliseconds since the clock was first asked.
  return GMessageTaken ? GLastMessageTime.load() : static_cast<DWORD>(Clock().elapsed());
}

DWORD GetMessagePos() {
  return static_cast<DWORD>(MakeLParam(GLastMessagePos.X, GLastMessagePos.Y));
}
