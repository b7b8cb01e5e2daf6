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
#include <set>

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

  Integer Count() const { return FCount; }

 private:
  void Poll() {
    if (testing::Test::HasFailure()) {
      CancelModalForms();
      return;
    }
    ForgetModalSessionsEnded();
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
      auto* form = dynamic_cast<TWatched*>(Screen->Forms(i));
      if (!form || Seen(form) || !ShownModally(form))
        continue;
      if (FReady && !FReady(form))
        continue;
      FSeen[form] = form->Handle();
      FStillShown.insert(form);
      ++FCount;
      // The act runs from the event queue, not inside this timer's tick, so
      // that the modal forms it opens are seen by the other watchers.
      QMetaObject::invokeMethod(
          &FTimer, [this, form] { FAct(form); }, Qt::QueuedConnection);
    }
  }

  static void CancelModalForms() {
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* form = Screen->Forms(i);
      if (form->FormState().Contains(fsModal) && form->ModalResult() == mrNone)
        form->SetModalResult(mrCancel);
    }
  }

  static bool ShownModally(TCustomForm* form) {
    return form->Visible() && form->FormState().Contains(fsModal);
  }

  // The forms acted on that are no longer shown modally leave FStillShown.
  void ForgetModalSessionsEnded() {
    std::set<TWatched*> shown;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
      if (auto* form = dynamic_cast<TWatched*>(Screen->Forms(i)); form && ShownModally(form))
        shown.insert(form);
    std::erase_if(FStillShown, [&](TWatched* form) { return !shown.count(form); });
  }

  // A form freed after its dialog and a new one at the same address are two
  // forms: the seen one's window is gone by then. A form whose window is
  // made anew while it is still shown modally is the one acted on.
  bool Seen(TWatched* form) const {
    auto it = FSeen.find(form);
    return it != FSeen.end() && (!it->second.isNull() || FStillShown.count(form));
  }

  std::function<void(TWatched*)> FAct;
  std::function<bool(TWatched*)> FReady;
  std::map<TWatched*, QPointer<QWidget>> FSeen;
  std::set<TWatched*> FStillShown;
  Integer FCount = 0;
  QTimer FTimer;
};
