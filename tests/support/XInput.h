// Input through a real X server, as the user gives it: the pointer, its
// buttons and wheel, and keys are sent with the XTest extension on Qt's own
// xcb connection, so that the server decides, as on a desktop, which window
// gets each event (the one under the pointer, the one with the input focus),
// stamps it with its own time, gives a key the text of the keyboard layout
// (Delete gives "\x7f") and repeats a held key.
//
// Used by the helpers of tests/platform/ui/WindowSystemInput.h when the
// test program runs on Qt's xcb platform; a test binary gets there with the
// X11 option of orvek_tests (cmake/Orvek.cmake), which runs each of its CTest
// entries on an X server of its own (tests/support/run-under-x.sh) with a
// Latin and a Russian keyboard layout.
//
// Every call returns once the events it sent have been delivered to the
// program's widgets: the server is asked to send a marker message back
// after them, and the event loop runs (within a ceiling that fails by name)
// until the marker has come in. A modal window that an event opens runs its
// own loop inside that wait.
#pragma once

#include <QChar>
#include <QPoint>
#include <QString>
#include <Qt>

class QWindow;

// Whether the program runs on the X server (Qt's xcb platform).
bool XInputActive();

// The window made ready for the user's input: shown on screen (exposed) and,
// for keys, holding the input focus, which it is given as a click on it
// would (a test failure names the window when it gets neither within the
// ceiling).
bool XInputWindowShown(QWindow* window);
bool XInputWindowFocused(QWindow* window);

// The wait, after the window was hidden, until the window manager has let go
// of it (a test failure names the window otherwise). A window shown again
// before then may be lost by the manager on a busy server: never placed,
// never focused.
bool XInputWindowWithdrawn(QWindow* window);

// The pointer moved to a point of the screen.
void XPointerMove(const QPoint& global);

// The pointer moved to a point of the screen inside the window, and then
// the wait (within the ceiling, failing by name) until the server shows
// that window there: one the window manager has just shown may still lie
// under another window until it is raised, and a press meant for it would
// go to the other one.
void XPointerMoveOnto(QWindow* window, const QPoint& global);

// A pointer button (1 left, 2 middle, 3 right) pressed or released where
// the pointer is. A press that is no double click waits until the last
// press is older than the double-click interval, as a user's next click is.
enum class XPress { Single, Double };
void XButton(int button, bool press, XPress kind = XPress::Single);

// A click of the button where the pointer is, its press and release sent
// together: a modal window that the press opens (a double click's) runs its
// loop with the button already let go, as after a user's click, instead of
// the held button keeping every pointer event on the pressed window.
void XButtonClick(int button, XPress kind);

// Turns of the wheel where the pointer is (positive away from the user).
void XWheel(int notches);

// A key as the keyboard gives it: Qt's key, or the character of the text
// when it is one printable character (typed in whichever layout has it),
// with the modifier keys (Shift, Ctrl, Alt) held around it.
enum class XKeyAction { Press, Release, Click };
void XKey(XKeyAction action, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// Whether a key of the X server's keyboard (in either layout) types the
// character; one it lacks comes from an input method instead.
bool XKeyboardTypes(QChar character);

// The modifier keys (Shift, Ctrl, Alt) that the test holds down on the
// server with XKey's press.
Qt::KeyboardModifiers XHeldModifiers();

// Runs the event loop until every event sent so far has reached the widgets.
void XInputSettle();
