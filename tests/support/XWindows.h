// What the window manager on the X server knows of the program's top-level
// windows: their titles and their stacking order. Meaningful only when the
// program runs on the X server (XInputActive()).
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QSize>
#include <QString>

class QWindow;

// The title the window shows in its frame (its _NET_WM_NAME).
QString XWindowTitle(QWindow* window);

// Whether the window manager stacks upper above lower (both managed
// windows; false when either is not in the manager's list).
bool XStackedAbove(QWindow* upper, QWindow* lower);

// The user moves the window by its title bar, or sizes it by the lower right
// corner of its frame, both drawn by the window manager: a press, a hand's
// moves through the points between and a release. Succeeds once the program
// has seen the window's new place, or the size it ends at (the one the user
// gave, unless the program sets one of its own); fails naming what it waited
// for.
testing::AssertionResult XMoveByTitleBar(QWindow* window, const QPoint& by);
testing::AssertionResult XSizeByFrameCorner(QWindow* window, const QSize& by,
                                            const QSize& endsAt = QSize());
