// A drag in screen points, for drags whose target window moves or grows
// while the pointer moves (a list that opens at the press, a popup resized
// by its grip).
#pragma once

#include <QTest>
#include <QWidget>

#include <functional>

#include "platform/runtime/System.h"
#include "tests/platform/ui/WindowSystemInput.h"

// A drag as a hand makes it, in screen points: pressed at from, moved in
// steps to the point that to() names once the press is settled (a list the
// press opened is up then), released there. Each step goes to the window
// that shows widget, mapped to where that window stands at that moment, as
// the window system maps the pointer of a window that moves or grows.
inline void DragOnScreen(QWidget* widget, const TPoint& from, const std::function<TPoint()>& to,
                         const std::function<void()>& settle, int steps = 12) {
  QWidget* window = widget->window();
  auto at = [window](const TPoint& p) { return window->mapFromGlobal(QPoint(p.X, p.Y)); };
  SystemMouse(window, QEvent::MouseMove, at(from));
  SystemMouse(window, QEvent::MouseButtonPress, at(from));
  settle();
  const TPoint end = to();
  for (int i = 1; i <= steps; ++i) {
    const TPoint p =
        Point(from.X + (end.X - from.X) * i / steps, from.Y + (end.Y - from.Y) * i / steps);
    SystemMouse(window, QEvent::MouseMove, at(p));
    settle();
  }
  SystemMouse(window, QEvent::MouseButtonRelease, at(end));
  settle();
  QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval + 1;
}
