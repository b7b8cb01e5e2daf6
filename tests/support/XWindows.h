// What the window manager on the X server knows of the program's top-level
// windows: their titles and their stacking order. Meaningful only when the
// program runs on the X server (XInputActive()).
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class QWindow;

// The title the window shows in its frame (its _NET_WM_NAME).
QString XWindowTitle(QWindow* window);

// The actions the window manager offers the user on the window, as it
// lists them (_NET_WM_ALLOWED_ACTIONS, for example "_NET_WM_ACTION_MINIMIZE"),
// once it manages the window: empty until then.
QStringList XAllowedActions(QWindow* window);

// The hints the program gives the window manager on the window's frame
// (_MOTIF_WM_HINTS: flags, functions, decorations, input mode, status),
// empty when it gives none.
std::vector<quint32> XMotifHints(QWindow* window);
inline constexpr quint32 kMotifFunctionsGiven = 1, kMotifDecorationsGiven = 2;
inline constexpr quint32 kMotifAll = 1, kMotifMinimizeFunction = 8, kMotifMaximizeFunction = 16,
                         kMotifTitleDecoration = 8, kMotifMinimizeDecoration = 32,
                         kMotifMaximizeDecoration = 64;

// The top left corner of the window's client area on the screen, as the X
// server has it once the window manager has placed the window.
QPoint XWindowOrigin(QWindow* window);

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
