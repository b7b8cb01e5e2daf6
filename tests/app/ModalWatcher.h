// Acts on the modal forms of one class that come up while the watcher
// lives: once per form, as soon as the form is shown modally.
#pragma once

#include <QTimer>

#include <functional>
#include <set>

#include "platform/ui/Forms.h"

template <class TWatched>
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(TWatched*)> act) : FAct(std::move(act)) {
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
      FSeen.insert(form);
      ++FCount;
      FAct(form);
    }
  }

  std::function<void(TWatched*)> FAct;
  std::set<TWatched*> FSeen;
  Integer FCount = 0;
  QTimer FTimer;
};
