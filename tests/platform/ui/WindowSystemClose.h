// The close request the window system sends a top-level window when the user
// presses its title bar's close button, which the offscreen platform draws
// no title bar for.
#pragma once

#include <qpa/qwindowsysteminterface.h>

#include "tests/platform/ui/WindowSystemInput.h"

// Delivered at once, as the window system delivers it: Qt refuses it while a
// modal window blocks the window, then the window's own close handling runs.
inline void SystemCloseRequest(QWidget* widget) {
  QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
      SystemWindowOf(widget));
}
