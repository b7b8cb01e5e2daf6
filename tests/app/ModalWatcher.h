// Acts on the modal forms of one class that come up while the watcher
// lives: once per form, as soon as the form is shown modally. Once the
// running test has failed, every modal form still up is cancelled instead,
// so that a failed step inside a form ends the test rather than leaving the
// form waiting for keys that never come. A table of cases whose rounds show
// forms therefore stops at its first failing round ("if (HasFailure())
// break;"): the rounds after it would meet only cancelled forms.
#pragma once

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>

#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

template <class TWatched>
class ModalWatcher {
 public:
  // With ready given, a form is acted on once ready answers true for it.
  explicit ModalWatcher(std::function<void(TWatched*)> act,
                        std::function<bool(TWatched*)> ready = nullptr)
      : FAct(std::move(act)), FReady(std::move(ready)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start(5);
  }
  ~ModalWatcher() { FTimer.stop(); }

  // The forms acted on so far.
  Integer Count() const { return FCount; }

 private:
  void Poll() {
    if (testing::Test::HasFailure()) {
      CancelModalForms();
      return;
    }
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
      auto* form = dynamic_cast<TWatched*>(Screen->Forms(i));
      if (!form || Seen(form) || !ShownModally(form))
        continue;
      if (FReady && !FReady(form))
        continue;
      const QPointer<QWidget> window = form->Handle();
      FSeen[form] = window;
      // The act runs from the event queue, not inside this timer's tick, so
      // that the modal forms it opens are seen by the other watchers. By
      // then the form may have been closed in the same turn of the loop (by
      // another watcher's act) and freed with its window: it gets no act,
      // and a form kept for a later showing is acted on then.
      QMetaObject::invokeMethod(
          &FTimer,
          [this, form, window] {
            if (!window || !ShownModally(form)) {
              if (FSeen[form] == window)
                FSeen.erase(form);
              return;
            }
            ++FCount;
            FAct(form);
          },
          Qt::QueuedConnection);
    }
  }

  static bool ShownModally(TCustomForm* form) {
    return form->Visible() && form->FormState().Contains(fsModal);
  }

  static void CancelModalForms() {
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* form = Screen->Forms(i);
      if (form->FormState().Contains(fsModal) && form->ModalResult() == mrNone)
        form->SetModalResult(mrCancel);
    }
  }

  // A form freed after its dialog and a new one at the same address are two
  // forms: the seen one's window is gone by then.
  bool Seen(TWatched* form) const {
    auto it = FSeen.find(form);
    return it != FSeen.end() && !it->second.isNull();
  }

  std::function<void(TWatched*)> FAct;
  std::function<bool(TWatched*)> FReady;
  std::map<TWatched*, QPointer<QWidget>> FSeen;
  Integer FCount = 0;
  QTimer FTimer;
};
