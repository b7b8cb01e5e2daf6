// Events only the window system makes, through its own entry in Qt: the close
// request of a top-level window's title-bar button, which the offscreen
// platform draws no title bar for, and a turn of the wheel by any angle (a
// fast turn of several notches, a smooth wheel's part of a notch).
#pragma once

#include <qpa/qwindowsysteminterface.h>

#include "tests/platform/ui/WindowSystemInput.h"

// Delivered at once, as the window system delivers it: Qt refuses it while a
// modal window blocks the window, then the window's own close handling runs.
inline void SystemCloseRequest(QWidget* widget) {
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
      SystemWindowOf(widget));
}

// The wheel turned by the angle (120 a notch, negative towards the user)
// over a point of the widget (widget coordinates), as one event of the
// window system; Qt sends it to the widget under the point.
inline void SystemWheelAngle(QWidget* widget, const QPoint& at, int angle) {
  QWindow* window = SystemWindowOf(widget);
  const QPointF pos = widget->mapTo(widget->window(), at);
  QWindowSystemInterface::handleWheelEvent(window, pos, window->mapToGlobal(pos), QPoint(),
                                           QPoint(0, angle));
  QWindowSystemInterface::flushWindowSystemEvents();
}
