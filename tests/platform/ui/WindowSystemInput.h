// Mouse and key input as the window system delivers it: each event enters
// Qt's window-system interface for the top-level window that shows the
// widget, so that Qt decides, as on a desktop, whether a modal window blocks
// it and which widget gets it. Only then does the platform layer turn it
// into messages.
#pragma once

#include <QGuiApplication>
#include <QMetaObject>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>

// The window system's window that shows the widget: its top-level window,
// made native if it is not yet.
inline QWindow* SystemWindowOf(QWidget* widget) {
  QWidget* top = widget->window();
  if (!top->windowHandle())
    top->winId();
  return top->windowHandle();
}

// One mouse event at a point of the widget (widget coordinates), handed to
// the window system as a pointer device reports it. Buttons held are
// remembered between events, as by Qt's test functions.
inline void SystemMouse(QWidget* widget, QEvent::Type type, const QPoint& at,
                        Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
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
  qt_handleMouseEvent(window, pos, window->mapToGlobal(QPointF(pos)), held, button, reported,
                      modifiers, QTest::lastMouseTimestamp);
  QCoreApplication::processEvents();
}

// A click: press and release, the next press far enough in time not to make
// a double click with it.
inline void SystemClick(QWidget* widget, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SystemMouse(widget, QEvent::MouseButtonPress, at, button, modifiers);
  SystemMouse(widget, QEvent::MouseButtonRelease, at, button, modifiers);
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
}

// A key pressed or released on the window system's window that shows the
// widget: the key goes where Qt sends it (to that window unless a modal
// window blocks it), with the modifier keys' own presses around it.
inline void SystemKeyEvent(QWidget* widget, QTest::KeyAction action, int qtKey,
                           Qt::KeyboardModifiers modifiers, const QString& text) {
  QTest::sendKeyEvent(action, SystemWindowOf(widget), Qt::Key(qtKey), text, modifiers);
}

// Runs an input step from the event loop: for input that must arrive once a
// modal window's loop runs.
inline void PostInput(std::function<void()> step) {
  QMetaObject::invokeMethod(qApp, std::move(step), Qt::QueuedConnection);
}
