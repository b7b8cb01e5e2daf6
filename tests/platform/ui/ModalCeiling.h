// A ceiling on every modal window of a test program: a modal form or dialog
// still up after kModalCeiling (nobody answered it, or the answer went
// elsewhere) fails the running test with what it waited in and is
// cancelled, an open menu in it first, so that the test ends instead of
// waiting for ever. The test
// programs whose tests show windows keep one while their tests run.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include "platform/runtime/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/support/TimeFactor.h"

// Far above the longest time a test keeps a modal window up, also on a
// machine three times slower.
inline constexpr std::chrono::seconds kModalCeiling{60};

class ModalCeiling {
 public:
  ModalCeiling() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Check(); });
    FTimer.start(250);
  }

 private:
  void Check() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != FWindow) {
      FWindow = modal;
      FSince.start();
      return;
    }
    const std::chrono::seconds ceiling = Stretched(kModalCeiling);
    if (!modal || FSince.elapsed() < std::chrono::milliseconds(ceiling).count())
      return;
    ADD_FAILURE() << "waited " << ceiling.count() << " s in " << Describe(modal) << ": cancelled";
    FSince.start();
    // An open menu runs its own loop inside the window's: it goes first.
    if (MenuTracking())
      CancelMenuTracking();
    if (TCustomForm* form = FormOf(modal))
      form->SetModalResult(mrCancel);
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
  }

  // The modal window, the control with the focus and an open menu, which
  // takes the keys meant for the window.
  static std::string Describe(QWidget* modal) {
    std::string text = "the modal window \"" + modal->windowTitle().toStdString() + "\"";
    if (TCustomForm* form = FormOf(modal))
      text += " (" + form->ClassName() + ")";
    if (TWinControl* focused = Screen->ActiveControl())
      text +=
          ", the focus on " + focused->ClassName() + " \"" + AnsiToUtf8(focused->Caption()) + "\"";
    if (MenuTracking())
      text += ", a menu open";
    return text;
  }

  static TCustomForm* FormOf(QWidget* window) {
    auto* bridge = dynamic_cast<WidgetBridge*>(window);
    return bridge ? dynamic_cast<TCustomForm*>(bridge->Control()) : nullptr;
  }

  QTimer FTimer;
  QPointer<QWidget> FWindow;
  QElapsedTimer FSince;
};
