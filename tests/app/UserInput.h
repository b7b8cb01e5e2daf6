// Keys and clicks as the user gives them: handed to the window system, which
// decides which window gets them (none that a modal window blocks) before
// the platform layer turns them into messages.
#pragma once

#include <QApplication>

#include "platform/runtime/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"

// The text the window system gives with a key that has no printable one.
inline QString ControlKeyText(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QStringLiteral("\r");
    case Qt::Key_Escape:
      return QStringLiteral("\x1b");
    case Qt::Key_Tab:
      return QStringLiteral("\t");
    case Qt::Key_Backspace:
      return QStringLiteral("\b");
    default:
      return QString();
  }
}

// One key pressed and released on the focused window (Qt key, modifiers,
// the text the keyboard layout gives; by default that of Enter, Esc, Tab
// and Backspace as the window system gives it), through the window system.
inline void UserKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    QString text = QString()) {
  // On a desktop the window manager activates the window that takes the
  // keys (a new one, or the one below a window that closed) a moment after
  // the program asked for it: a user waits for it before typing.
  if (XInputActive()) {
    EXPECT_TRUE(WaitUntil("a window of the program to take the keys",
                          [] { return GetFocus() != nullptr; }));
  }
  HWND window = GetFocus();
  if (!window)
    return;
  if (text.isEmpty())
    text = ControlKeyText(qtKey);
  SystemKeyEvent(window, QTest::Click, qtKey, modifiers, text);
  Application->ProcessMessages();
}

// Types text (Windows-1251) character by character, as a layout without a
// key code of our own for the letters gives it.
inline void UserType(const AnsiString& text) {
  for (char c : text)
    UserKey(Qt::Key_unknown, Qt::NoModifier, ToQString(AnsiString(1, c)));
}

// The window and the point in it of a point of the control (a graphic
// control goes through its parent's window).
inline HWND UserWindowPoint(TControl* control, Integer& x, Integer& y) {
  TWinControl* window = dynamic_cast<TWinControl*>(control);
  if (!window) {
    window = control->Parent();
    x += control->Left();
    y += control->Top();
  }
  return window->Handle();
}

// A mouse event as the window system delivers it, at a point of the control.
inline void UserMouse(TControl* control, QEvent::Type type, Integer x, Integer y) {
  HWND handle = UserWindowPoint(control, x, y);
  SystemMouse(handle, type, handle->ClientRectInWidget().topLeft() + QPoint(x, y));
}

// A left click at a point of the control (its middle by default).
inline void UserClick(TControl* control, Integer x = -1, Integer y = -1) {
  if (x < 0)
    x = control->ClientWidth() / 2;
  if (y < 0)
    y = control->ClientHeight() / 2;
  HWND handle = UserWindowPoint(control, x, y);
  SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y));
  Application->ProcessMessages();
}

// The first three events of a double click at a point of the control: press,
// release, and the press the window system marks as the double click. Its
// release is the caller's: a modal window the double click opens takes it
// away from the control, as the window system does.
// On the X server, which keeps every pointer event of a held button on the
// pressed window, the second press goes with its release: the user lets go
// before working the window it opened (the caller's release then changes
// nothing).
inline void UserDoubleClickPress(TControl* control, Integer x, Integer y) {
  UserMouse(control, QEvent::MouseButtonPress, x, y);
  UserMouse(control, QEvent::MouseButtonRelease, x, y);
  Application->ProcessMessages();
  if (XInputActive()) {
    HWND handle = UserWindowPoint(control, x, y);
    if (XInputWindowShown(SystemWindowOf(handle))) {
      XPointerMoveOnto(
          SystemWindowOf(handle),
          SystemGlobalPoint(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y)));
      XButtonClick(1, XPress::Double);
    }
  } else {
    UserMouse(control, QEvent::MouseButtonDblClick, x, y);
  }
  Application->ProcessMessages();
}

// Replaces the text of an edit box as the user does: a click into it, the
// text selected from its end to its start, the new text typed over it.
inline void UserReplaceText(TControl* edit, const AnsiString& text) {
  UserClick(edit);
  UserKey(Qt::Key_End);
  UserKey(Qt::Key_Home, Qt::ShiftModifier);
  if (text.empty())
    UserKey(Qt::Key_Delete);
  else
    UserType(text);
}

// A whole double click at a point of the control, the pointer moved there
// first: press, release, the press the window system makes the double
// click, and its release.
inline void UserDoubleClick(TControl* control, Integer x, Integer y) {
  UserMouse(control, QEvent::MouseMove, x, y);
  UserDoubleClickPress(control, x, y);
  UserMouse(control, QEvent::MouseButtonRelease, x, y);
  Application->ProcessMessages();
}

// A left click on the menu bar of form, x pixels from its left end.
inline void UserClickMenuBar(TCustomForm* form, Integer x) {
  HWND handle = form->Handle();
  SystemClick(handle, QPoint(x, handle->ClientRectInWidget().top() / 2));
  Application->ProcessMessages();
}
