// Mouse and key input as the window system delivers it.
//
// On an X server (Qt's xcb platform; the X11 option of orvek_tests in
// cmake/Orvek.cmake) each event goes through the server itself
// (tests/support/XInput.h): the pointer moves to the point on the screen
// and its button goes to the window under it, a key goes to the window with
// the input focus and carries the text the keyboard layout gives it. The
// target window must be on screen; a key helper gives its window the focus
// first, as the user's click on it would. Each helper returns once the
// events have reached the widgets.
//
// On Qt's offscreen platform each event enters Qt's window-system interface
// for the top-level window that shows the widget, so that Qt decides, as on
// a desktop, whether a modal window blocks it and which widget gets it.
// Either way only then does the platform layer turn it into messages.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

#include "platform/ui/Messages.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

// The window system's window that shows the widget: its top-level window,
// made native if it is not yet.
inline QWindow* SystemWindowOf(QWidget* widget) {
  QWidget* top = widget->window();
  if (!top->windowHandle())
    top->winId();
  return top->windowHandle();
}

// The point of the widget (widget coordinates) on the screen, where the X
// server shows the widget's window. Qt hears of a move of its window from
// the window manager a moment after the server has made it, and a busy
// machine widens that moment: a point taken from Qt's idea of the window
// would land beside the place the test means.
inline QPoint SystemGlobalPoint(QWidget* widget, const QPoint& at) {
  return XWindowOrigin(SystemWindowOf(widget)) + widget->mapTo(widget->window(), at);
}

// The widget's top-level window is the active one. On a desktop the window
// manager activates a window it has just shown a moment later, as the user
// sees it come up: the event loop runs until then (within the ceiling).
inline testing::AssertionResult SystemWindowActive(QWidget* widget) {
  QWidget* top = widget->window();
  return WaitUntil("the window \"" + top->windowTitle().toStdString() + "\" to be active",
                   [top] { return QApplication::activeWindow() == top; });
}

// The modifier keys held (pressed) or let go around an event of the X server.
inline void SystemModifierKeys(Qt::KeyboardModifiers modifiers, XKeyAction action) {
  for (const auto& [modifier, key] :
       {std::pair{Qt::ShiftModifier, Qt::Key_Shift},
        std::pair{Qt::ControlModifier, Qt::Key_Control}, std::pair{Qt::AltModifier, Qt::Key_Alt}})
    if (modifiers & modifier)
      XKey(action, key, Qt::NoModifier, QString());
}

// The modifier keys of an event that the keyboard does not hold already: a
// key the test pressed itself stays down around the event, as the user's
// hand keeps it, instead of going up and down again (a second press of Alt
// would start working the menu bar when it goes up).
inline Qt::KeyboardModifiers SystemModifiersToPress(Qt::KeyboardModifiers modifiers) {
  return modifiers & ~XHeldModifiers();
}

// The X server's button of a Qt mouse button.
inline int SystemButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return 3;
    case Qt::MiddleButton:
      return 2;
    default:
      return 1;
  }
}

// One mouse event through the X server: the pointer moved to the point on
// the screen, then the button pressed or released there.
inline void SystemMouseThroughServer(QWidget* widget, QEvent::Type type, const QPoint& at,
                                     Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  QWindow* window = SystemWindowOf(widget);
  if (!XInputWindowShown(window))
    return;
  const QPoint global = SystemGlobalPoint(widget, at);
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
    XPointerMoveOnto(window, global);
  else
    XPointerMove(global);
  if (type == QEvent::MouseMove)
    return;
  const Qt::KeyboardModifiers held = SystemModifiersToPress(modifiers);
  SystemModifierKeys(held, XKeyAction::Press);
  XButton(SystemButtonOf(button), type != QEvent::MouseButtonRelease,
          type == QEvent::MouseButtonDblClick ? XPress::Double : XPress::Single);
  SystemModifierKeys(held, XKeyAction::Release);
}

// One mouse event at a point of the widget (widget coordinates), handed to
// the window system as a pointer device reports it. Buttons held are
// remembered between events, as by Qt's test functions.
inline void SystemMouse(QWidget* widget, QEvent::Type type, const QPoint& at,
                        Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  if (XInputActive()) {
    SystemMouseThroughServer(widget, type, at, button, modifiers);
    return;
  }
  QWindow* window = SystemWindowOf(widget);
  const QPoint pos = widget->mapTo(widget->window(), at);
  QTest::lastMouseTimestamp += 1;
  Qt::MouseButtons& held = QTestPrivate::qtestMouseButtons;
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
    held.setFlag(button, true);
  else if (type == QEvent::MouseButtonRelease)
    held.setFlag(button, false);
  else
    button = Qt::NoButton;
  // The window system reports presses; Qt itself makes the second of two
  // quick ones a double click.
  const QEvent::Type reported =
      type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type;
  // Delivered at once; the event loop is the caller's, so that a window the
  // event opens runs it (and a test's timers fire within it).
  qt_handleMouseEvent(window, pos, window->mapToGlobal(QPointF(pos)), held, button, reported,
                      modifiers, QTest::lastMouseTimestamp);
}

// Turns of the mouse wheel (positive away from the user) over a point of
// the widget (widget coordinates), with modifier keys held, handed to the
// window that shows it, which passes it on as for a wheel the window
// system reports (a modal window blocks it).
inline void SystemWheel(QWidget* widget, const QPoint& at, int notches,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  if (XInputActive()) {
    QWindow* window = SystemWindowOf(widget);
    if (!XInputWindowShown(window))
      return;
    XPointerMoveOnto(window, SystemGlobalPoint(widget, at));
    const Qt::KeyboardModifiers held = SystemModifiersToPress(modifiers);
    SystemModifierKeys(held, XKeyAction::Press);
    XWheel(notches);
    SystemModifierKeys(held, XKeyAction::Release);
    return;
  }
  QWindow* window = SystemWindowOf(widget);
  const QPointF pos = widget->mapTo(widget->window(), at);
  QWheelEvent event(pos, window->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches),
                    QTestPrivate::qtestMouseButtons, modifiers, Qt::NoScrollPhase, false);
  QGuiApplication::sendEvent(window, &event);
}

// The event of a mouse message (press, release, move or double click of the
// left or right button; Shift and Ctrl from keys, as MK_SHIFT and
// MK_CONTROL) as the window system delivers it at a client point of the
// window: Qt, not the test, decides which window gets it.
inline void SystemMouseMessage(HWND window, UINT msg, int x, int y, WPARAM keys = 0) {
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::LeftButton;
  switch (msg) {
    case WM_LBUTTONDOWN:
      type = QEvent::MouseButtonPress;
      break;
    case WM_LBUTTONUP:
      type = QEvent::MouseButtonRelease;
      break;
    case WM_LBUTTONDBLCLK:
      type = QEvent::MouseButtonDblClick;
      break;
    case WM_RBUTTONDOWN:
      type = QEvent::MouseButtonPress;
      button = Qt::RightButton;
      break;
    case WM_RBUTTONUP:
      type = QEvent::MouseButtonRelease;
      button = Qt::RightButton;
      break;
    default:
      break;
  }
  Qt::KeyboardModifiers modifiers;
  if (keys & MK_SHIFT)
    modifiers |= Qt::ShiftModifier;
  if (keys & MK_CONTROL)
    modifiers |= Qt::ControlModifier;
  SystemMouse(window, type, window->ClientRectInWidget().topLeft() + QPoint(x, y), button,
              modifiers);
}

// A click as the user gives it: the pointer moved to the point, press and
// release, the next press far enough in time not to make a double click.
inline void SystemClick(QWidget* widget, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SystemMouse(widget, QEvent::MouseMove, at);
  SystemMouse(widget, QEvent::MouseButtonPress, at, button, modifiers);
  SystemMouse(widget, QEvent::MouseButtonRelease, at, button, modifiers);
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
}

// A click at a client point of the window (Shift and Ctrl from keys): the
// pointer moved there, pressed and released.
inline void SystemClientClick(HWND window, int x, int y, WPARAM keys = 0) {
  SystemMouseMessage(window, WM_MOUSEMOVE, x, y, keys);
  SystemMouseMessage(window, WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
  SystemMouseMessage(window, WM_LBUTTONUP, x, y, keys);
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
}

// The first click of a double click at a client point of the window: the
// pointer moved there, pressed and released, the second click to come
// within the double-click time.
inline void SystemClientFirstClick(HWND window, int x, int y) {
  SystemMouseMessage(window, WM_MOUSEMOVE, x, y);
  SystemMouseMessage(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  SystemMouseMessage(window, WM_LBUTTONUP, x, y);
}

// The second click of a double click at a client point of the window (the
// first click's window, or one the first click opened there): the press the
// window system marks as the double click, and its release.
inline void SystemClientSecondClick(HWND window, int x, int y) {
  SystemMouseMessage(window, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  SystemMouseMessage(window, WM_LBUTTONUP, x, y);
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
}

// A double click at a client point of the window: two quick clicks, the
// second press the double click.
inline void SystemClientDoubleClick(HWND window, int x, int y) {
  SystemClientFirstClick(window, x, y);
  SystemClientSecondClick(window, x, y);
}

// Turns of the mouse wheel (positive away from the user) over a client
// point of the window.
inline void SystemClientWheel(HWND window, int x, int y, int notches) {
  SystemWheel(window, window->ClientRectInWidget().topLeft() + QPoint(x, y), notches);
}

// A drag as a hand makes it: pressed at from, moved in steps through the
// points between, released at to (widget coordinates; the points may lie
// outside the widget, the events still go to its window, which took the
// press). settle runs after every event, so that what the press opened
// is up before the pointer moves on.
inline void SystemDrag(QWidget* widget, const QPoint& from, const QPoint& to,
                       const std::function<void()>& settle, int steps = 12) {
  SystemMouse(widget, QEvent::MouseMove, from);
  SystemMouse(widget, QEvent::MouseButtonPress, from);
  settle();
  for (int i = 1; i <= steps; ++i) {
    SystemMouse(widget, QEvent::MouseMove, from + (to - from) * i / steps);
    settle();
  }
  SystemMouse(widget, QEvent::MouseButtonRelease, to);
  settle();
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
}

// The scroll bar of that orientation the window shows, or nullptr.
inline QScrollBar* SystemScrollBarOf(QWidget* window, Qt::Orientation orientation) {
  for (QScrollBar* bar : window->findChildren<QScrollBar*>())
    if (bar->orientation() == orientation && bar->isVisible())
      return bar;
  return nullptr;
}

// The middle of the bar's thumb as its style draws it (bar coordinates).
inline QPoint ScrollThumbCentre(QScrollBar* bar) {
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.singleStep = bar->singleStep();
  option.pageStep = bar->pageStep();
  option.upsideDown = bar->invertedAppearance();
  if (bar->orientation() == Qt::Horizontal)
    option.state |= QStyle::State_Horizontal;
  return bar->style()
      ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar)
      .center();
}

// Counts, while it lives, the keys that reach a window of the program (or
// its input method): a key the window system gives a window that a modal
// window blocks reaches none.
class TKeysReceived : public QObject {
 public:
  TKeysReceived() { qApp->installEventFilter(this); }
  ~TKeysReceived() override { qApp->removeEventFilter(this); }
  int Count() const { return FCount; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if ((event->type() == QEvent::KeyPress && receiver->isWindowType()) ||
        event->type() == QEvent::InputMethod)
      ++FCount;
    return false;
  }

 private:
  int FCount = 0;
};

// A key pressed or released on the window system's window that shows the
// widget: the key goes where Qt sends it (to that window unless a modal
// window blocks it), with the modifier keys' own presses around it. On the X
// server the window takes the focus first, and the key gives the text of
// the keyboard layout (text chooses the character of a key without a Qt key
// of its own, such as a Cyrillic letter).
//
// The window manager can still move the server's focus after the window
// took it (a window shown a moment before the modal window it opened asks
// for the focus late, on a busy machine), and a key pressed then goes to a
// window that the modal window blocks, or to none of the program's: it
// reaches no window. A user who sees nothing happen presses the key again
// once the window has the focus, and so does a whole key press here.
inline void SystemKeyEvent(QWidget* widget, QTest::KeyAction action, int qtKey,
                           Qt::KeyboardModifiers modifiers, const QString& text) {
  if (XInputActive()) {
    const XKeyAction xAction = action == QTest::Press     ? XKeyAction::Press
                               : action == QTest::Release ? XKeyAction::Release
                                                          : XKeyAction::Click;
    const QPointer<QWidget> target = widget;
    constexpr int kPresses = 3;
    for (int press = 0; press < kPresses && target; ++press) {
      if (!XInputWindowFocused(SystemWindowOf(target)))
        return;
      const TKeysReceived received;
      XKey(xAction, qtKey, modifiers, text);
      if (xAction != XKeyAction::Click || received.Count() > 0)
        return;
    }
    ADD_FAILURE() << "Qt key " << qtKey << ", pressed " << kPresses
                  << " times, reached no window of the program";
    return;
  }
  QTest::sendKeyEvent(action, SystemWindowOf(widget), Qt::Key(qtKey), text, modifiers);
}

// A key held down on the window that shows the widget, repeated `repeats`
// times, then let go: each repeat comes as the X server sends one to a
// program, a release and a press, both marked as the key's repeat. Qt marks
// them so only when it finds the press already read behind the release,
// which a pair faked through XTest does not reliably give on a busy
// machine: the events enter Qt's window-system interface, also on the X
// server (where the window takes the focus first).
inline void SystemKeyHeld(QWidget* widget, int qtKey, int repeats, const QString& text) {
  QWindow* window = SystemWindowOf(widget);
  if (XInputActive() && !XInputWindowFocused(window))
    return;
  QTest::simulateEvent(window, true, qtKey, Qt::NoModifier, text, false);
  for (int i = 0; i < repeats; ++i) {
    QTest::simulateEvent(window, false, qtKey, Qt::NoModifier, text, true);
    QTest::simulateEvent(window, true, qtKey, Qt::NoModifier, text, true);
  }
  QTest::simulateEvent(window, false, qtKey, Qt::NoModifier, text, false);
}

// Runs an input step from the event loop: for input that must arrive once a
// modal window's loop runs.
inline void PostInput(std::function<void()> step) {
  QMetaObject::invokeMethod(qApp, std::move(step), Qt::QueuedConnection);
}

// A virtual key as the window system reports it: Qt's key, the keypad
// modifier, and the text the key gives (letters, digits, space and the
// control characters of Enter, Esc, Tab and Backspace; none with Ctrl, which
// the platform layer makes for letters itself).
struct TSystemKey {
  int Key = Qt::Key_unknown;
  Qt::KeyboardModifiers Keypad;
  QString Text;
};

inline TSystemKey SystemKeyOf(Word vk, bool shift, bool ctrl) {
  TSystemKey k;
  if (vk >= 'A' && vk <= 'Z') {
    k.Key = Qt::Key_A + (vk - 'A');
    k.Text = QString(QChar(shift ? vk : vk + ('a' - 'A')));
  } else if (vk >= '0' && vk <= '9') {
    k.Key = Qt::Key_0 + (vk - '0');
    if (!shift)
      k.Text = QString(QChar(vk));
  } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    k.Key = Qt::Key_0 + (vk - VK_NUMPAD0);
    k.Keypad = Qt::KeypadModifier;
    k.Text = QString(QChar('0' + (vk - VK_NUMPAD0)));
  } else if (vk >= VK_F1 && vk <= VK_F12) {
    k.Key = Qt::Key_F1 + (vk - VK_F1);
  } else {
    static const struct {
      Word Vk;
      int Key;
      const char* Text;
      bool Keypad;
    } keys[] = {
        {VK_BACK, Qt::Key_Backspace, "\b", false},
        {VK_TAB, Qt::Key_Tab, "\t", false},
        {VK_RETURN, Qt::Key_Return, "\r", false},
        {VK_ESCAPE, Qt::Key_Escape, "\x1b", false},
        {VK_SPACE, Qt::Key_Space, " ", false},
        {VK_PRIOR, Qt::Key_PageUp, "", false},
        {VK_NEXT, Qt::Key_PageDown, "", false},
        {VK_END, Qt::Key_End, "", false},
        {VK_HOME, Qt::Key_Home, "", false},
        {VK_LEFT, Qt::Key_Left, "", false},
        {VK_UP, Qt::Key_Up, "", false},
        {VK_RIGHT, Qt::Key_Right, "", false},
        {VK_DOWN, Qt::Key_Down, "", false},
        {VK_INSERT, Qt::Key_Insert, "", false},
        {VK_DELETE, Qt::Key_Delete, "", false},
        {VK_SHIFT, Qt::Key_Shift, "", false},
        {VK_CONTROL, Qt::Key_Control, "", false},
        {VK_MENU, Qt::Key_Alt, "", false},
        {VK_APPS, Qt::Key_Menu, "", false},
        {VK_PAUSE, Qt::Key_Pause, "", false},
        {VK_CAPITAL, Qt::Key_CapsLock, "", false},
        {VK_ADD, Qt::Key_Plus, "", true},
        {VK_SUBTRACT, Qt::Key_Minus, "", true},
        {VK_MULTIPLY, Qt::Key_Asterisk, "", true},
        {VK_DIVIDE, Qt::Key_Slash, "", true},
        {VK_DECIMAL, Qt::Key_Period, "", true},
        {VK_OEM_PLUS, Qt::Key_Plus, "", false},
        {VK_OEM_MINUS, Qt::Key_Minus, "", false},
        {VK_OEM_COMMA, Qt::Key_Comma, "", false},
        {VK_OEM_PERIOD, Qt::Key_Period, "", false},
        {VK_OEM_2, Qt::Key_Slash, "", false},
        {VK_OEM_1, Qt::Key_Semicolon, "", false},
        {VK_OEM_3, Qt::Key_QuoteLeft, "", false},
        {VK_OEM_4, Qt::Key_BracketLeft, "", false},
        {VK_OEM_5, Qt::Key_Backslash, "", false},
        {VK_OEM_6, Qt::Key_BracketRight, "", false},
        {VK_OEM_7, Qt::Key_Apostrophe, "", false},
    };
    for (const auto& entry : keys)
      if (entry.Vk == vk) {
        k.Key = entry.Key;
        k.Text = QString::fromLatin1(entry.Text);
        if (entry.Keypad)
          k.Keypad = Qt::KeypadModifier;
      }
    if (shift && k.Key == Qt::Key_Tab)
      k.Key = Qt::Key_Backtab;
  }
  if (k.Key == Qt::Key_unknown)
    ADD_FAILURE() << "no key of the window system for virtual key " << vk;
  if (ctrl)
    k.Text.clear();
  return k;
}
