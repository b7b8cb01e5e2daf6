// Small controls the window-system tests build forms from: a self-painted
// panel, a button that answers the dialog keys, a graphic control, a fixture
// with a form to put them on, and helpers that click a window and press keys
// through the message queue.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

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

// A left click (press and release) at a client point of the window.
inline void ClickAt(HWND window, Integer x, Integer y) {
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
  SendMessage(window, WM_LBUTTONUP, 0, MakeLParam(x, y));
}

// Posts the key's down and up messages (with Shift/Ctrl around it) to the
// focused window and lets the application handle them.
inline void PressKey(Word key, TShiftState shift = {}) {
  HWND target = GetFocus();
  auto post = [&](UINT msg, Word vk) {
    PostMessage(target, msg, vk, msg == WM_KEYUP ? KF_UP | 1 : 1);
  };
  if (shift.Contains(ssShift))
    post(WM_KEYDOWN, VK_SHIFT);
  if (shift.Contains(ssCtrl))
    post(WM_KEYDOWN, VK_CONTROL);
  post(WM_KEYDOWN, key);
  post(WM_KEYUP, key);
  if (shift.Contains(ssCtrl))
    post(WM_KEYUP, VK_CONTROL);
  if (shift.Contains(ssShift))
    post(WM_KEYUP, VK_SHIFT);
  Application->ProcessMessages();
}

// A mouse event with the left button as the window system delivers it to a
// window, at a screen point; sent at once or posted to the event loop.
inline void RealMouse(HWND window, QEvent::Type type, const TPoint& screen,
                      Qt::MouseButtons buttons, bool post = false) {
  const QPoint global(screen.X, screen.Y);
  auto* event = new QMouseEvent(type, QPointF(window->mapFromGlobal(global)), QPointF(global),
                                Qt::LeftButton, buttons, Qt::NoModifier);
  if (post) {
    QApplication::postEvent(window, event);
    return;
  }
  QApplication::sendEvent(window, event);
  delete event;
}

// A left click as the window system delivers it: press and release events
// for the window's widget at a client point, sent at once or posted to the
// event loop.
inline void RealClickAt(HWND window, Integer x, Integer y, bool post = false) {
  const QPoint global = window->mapToGlobal(window->ClientRectInWidget().topLeft() + QPoint(x, y));
  const TPoint screen{global.x(), global.y()};
  RealMouse(window, QEvent::MouseButtonPress, screen, Qt::LeftButton, post);
  RealMouse(window, QEvent::MouseButtonRelease, screen, Qt::NoButton, post);
}

// A key press and release as the window system delivers them to a window
// (the Qt key, the modifiers and the text the layout gives).
inline void RealKey(HWND window, int qtKey, Qt::KeyboardModifiers modifiers,
                    const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
  QApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
  QApplication::sendEvent(window, &release);
  Application->ProcessMessages();
}
