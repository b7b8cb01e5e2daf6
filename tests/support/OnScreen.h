// What the screen shows of a control, asked of the window system. A
// control's window is drawn into its form's window, so on the X server a
// control is on screen when the server holds the control's own picture at
// its place in the form's window: the picture the user sees, and the place
// where the server sends the user's clicks to it.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QWidget>

#include <string>
#include <utility>

#include "platform/ui/Controls.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/support/WaitUntil.h"

// The pixels at the control's place in its top-level window, as the window
// system holds them (on the X server: that window's contents there).
inline QImage OnScreen(TWinControl* control) {
  QWidget* widget = control->Handle();
  QWidget* top = widget->window();
  const QPoint at = widget->mapTo(top, QPoint(0, 0));
  return top->screen()
      ->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The picture the control paints of itself, its child windows and its
// caret included, whether or not it is on screen.
inline QImage OwnPicture(TWinControl* control) {
  return control->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The wait (within the ceiling, failing with what) until the window system
// shows the control's own picture at its place.
inline testing::AssertionResult ShownOnScreen(TWinControl* control, const std::string& what) {
  return WaitUntil(what + " to show on screen", [control] {
    return control && control->HandleAllocated() && OnScreen(control) == OwnPicture(control);
  });
}

// The left and right edges of the control's window on the screen.
inline std::pair<int, int> ScreenEdges(TWinControl* control) {
  QWidget* widget = control->Handle();
  const int left = widget->mapToGlobal(QPoint(0, 0)).x();
  return {left, left + widget->width()};
}

// The control's window is not among the windows the form shows.
inline bool OffScreen(TWinControl* control) {
  return !control || !control->HandleAllocated() || !control->WindowHandle()->isVisible();
}
