// Small controls the window-system tests build forms from: a self-painted
// panel, a button that answers the dialog keys, a graphic control, a fixture
// with a form to put them on, and helpers that click a window and press keys
// as the user does, through the window system.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/Hints.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/platform/ui/WindowSystemInput.h"

class TTestPanel : public TCustomControl {
  RUNTIME_CLASS(TTestPanel, TCustomControl)
 public:
  explicit TTestPanel(TComponent* owner) : TCustomControl(owner) {
    ControlStyleRef().Include(csAcceptsControls);
    SetBounds(0, 0, 100, 40);
  }
  AnsiString PaintText;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    if (!PaintText.empty()) {
      Canvas()->Font()->Assign(Font());
      Canvas()->TextOut(4, 4, PaintText);
    }
  }
};

// Enter clicks it when Default, Esc when Cancel; a click sets the form's
// ModalResult to the button's.
class TTestButton : public TWinControl {
  RUNTIME_CLASS(TTestButton, TWinControl)
 public:
  explicit TTestButton(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
  }
  bool Default = false;
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  int Clicks = 0;

  void Click() override {
    ++Clicks;
    if (ModalResult != mrNone)
      if (TCustomForm* form = GetParentForm(this))
        form->SetModalResult(ModalResult);
    TWinControl::Click();
  }

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_DIALOGKEY &&
        ((m.WParam == VK_RETURN && Default) || (m.WParam == VK_ESCAPE && Cancel))) {
      if (CanFocus()) {
        Click();
        m.Result = 1;
      }
      return;
    }
    TWinControl::Dispatch(m);
  }
};

class TTestGraphic : public TGraphicControl {
  RUNTIME_CLASS(TTestGraphic, TGraphicControl)
 public:
  explicit TTestGraphic(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 20, 20); }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(ClientRect());
  }
};

// A 400x300 form, deleted after the test, and a way to put controls on it.
struct FormFixture : testing::Test {
  TForm* Form = nullptr;
  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(400, 300);
  }
  void TearDown() override { delete Form; }
  template <typename T>
  T* Add(TWinControl* parent, Integer l, Integer t, Integer w, Integer h) {
    T* c = new T(Form);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
  }
};

// A left click (press and release) at a client point of the window, as the
// user clicks it: through the window system.
inline void ClickAt(HWND window, Integer x, Integer y) {
  SystemClick(window, window->ClientRectInWidget().topLeft() + QPoint(x, y));
  Application->ProcessMessages();
}

// A key pressed and released (with Shift/Ctrl around it) as the user types
// it: the window system hands it to the window that has the focus, and the
// application handles it.
inline void PressKey(Word key, TShiftState shift = {}) {
  HWND target = GetFocus();
  if (!target)
    return;
  const TSystemKey k = SystemKeyOf(key, shift.Contains(ssShift), shift.Contains(ssCtrl));
  Qt::KeyboardModifiers modifiers = k.Keypad;
  if (shift.Contains(ssShift))
    modifiers |= Qt::ShiftModifier;
  if (shift.Contains(ssCtrl))
    modifiers |= Qt::ControlModifier;
  if (shift.Contains(ssAlt))
    modifiers |= Qt::AltModifier;
  SystemKeyEvent(target, QTest::Click, k.Key, modifiers, k.Text);
  Application->ProcessMessages();
}

// A mouse event with the left button as the window system delivers it to a
// window, at a screen point; handed over at once or from the event loop. The
// buttons held are those the window system knows from the events before.
inline void RealMouse(HWND window, QEvent::Type type, const TPoint& screen,
                      Qt::MouseButtons /*held*/, bool post = false) {
  const QPoint at = window->mapFromGlobal(QPoint(screen.X, screen.Y));
  QPointer<QWidget> target(window);
  auto step = [target, type, at] {
    if (target)
      SystemMouse(target, type, at, Qt::LeftButton);
  };
  if (post)
    PostInput(step);
  else
    step();
}

// A left click as the window system delivers it: press and release at a
// client point of the window, at once or from the event loop.
inline void RealClickAt(HWND window, Integer x, Integer y, bool post = false) {
  const QPoint at = window->ClientRectInWidget().topLeft() + QPoint(x, y);
  QPointer<QWidget> target(window);
  auto step = [target, at] {
    if (target)
      SystemClick(target, at);
  };
  if (post)
    PostInput(step);
  else
    step();
}

// A key press and release as the window system delivers them to the window
// (the Qt key, the modifiers and the text the layout gives).
inline void RealKey(HWND window, int qtKey, Qt::KeyboardModifiers modifiers,
                    const QString& text = QString()) {
  SystemKeyEvent(window, QTest::Click, qtKey, modifiers, text);
  Application->ProcessMessages();
}

// Types the text into the focused window key by key, each character in the
// keyboard layout that has it, as the user types it.
inline void TypeOnKeys(const QString& text) {
  for (const QChar c : text) {
    HWND target = GetFocus();
    if (!target)
      return;
    SystemKeyEvent(target, QTest::Click, Qt::Key_unknown, Qt::NoModifier, QString(c));
    Application->ProcessMessages();
  }
}

// The hint the control gives at a client point, asked as the application's
// hint machinery asks it once the pointer rests there.
inline THintInfo HintInfoAt(TControl* control, const TPoint& p) {
  THintInfo info;
  info.HintControl = control;
  info.CursorPos = p;
  info.HintPos = control->ClientToScreen(p);
  control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}
