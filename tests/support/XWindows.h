// What the window manager on the X server knows of the program's top-level
// windows: their titles and their stacking order. Meaningful only when the
// program runs on the X server (XInputActive()).
#pragma once

#include <QString>

class QWindow;

// The title the window shows in its frame (its _NET_WM_NAME).
QString XWindowTitle(QWindow* window);

// Whether the window manager stacks upper above lower (both managed
// windows; false when either is not in the manager's list).
bool XStackedAbove(QWindow* upper, QWindow* lower);
