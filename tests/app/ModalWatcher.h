// Acts on the modal forms of one class that come up while the watcher
// lives: once per form, as soon as the form is shown modally.
#pragma once

#include <QMetaObject>
#include <QTimer>

#include <functional>
#include <set>

#include "platform/ui/Forms.h"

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

  Integer Count() const { return FCount; }

 private:
  void Poll() {
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
      auto* form = dynamic_cast<TWatched*>(Screen->Forms(i));
      if (!form || FSeen.count(form) || !form->Visible() || !form->FormState().Contains(fsModal))
        continue;
      if (FReady && !FReady(form))
        continue;
      FSeen.insert(form);
      ++FCount;
      // The act runs from the event queue, not inside this timer's tick, so
      // that the modal forms it opens are seen by the other watchers.
      QMetaObject::invokeMethod(
          &FTimer, [this, form] { FAct(form); }, Qt::QueuedConnection);
    }
  }

  std::function<void(TWatched*)> FAct;
  std::function<bool(TWatched*)> FReady;
  std::set<TWatched*> FSeen;
  Integer FCount = 0;
  QTimer FTimer;
};
