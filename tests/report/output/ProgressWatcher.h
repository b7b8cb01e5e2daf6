// Watches the progress windows an export shows. Each time the export lets
// window messages through, what every visible progress window shows is
// noted (once while it stays the same), and Cancel is clicked in the first
// window that shows the text given. Nothing depends on time: the watch runs
// exactly where the export hands control to the message loop.
#pragma once

#include <memory>
#include <vector>

#include <QApplication>
#include <QMetaObject>

#include "platform/ui/Forms.h"
#include "report/engine/ktxProgress.h"
#include "tests/app/UserInput.h"

class TProgressWatcher {
 public:
  struct TSeen {
    AnsiString Message;
    bool CancelVisible = false;
    bool BarVisible = false;
    bool Same(const TSeen& other) const {
      return Message == other.Message && CancelVisible == other.CancelVisible &&
             BarVisible == other.BarVisible;
    }
  };

  explicit TProgressWatcher(const AnsiString& cancelAt = "") : FState(std::make_shared<TState>()) {
    FState->CancelAt = cancelAt;
    Watch(FState);
  }
  ~TProgressWatcher() { FState->Stopped = true; }
  TProgressWatcher(const TProgressWatcher&) = delete;
  TProgressWatcher& operator=(const TProgressWatcher&) = delete;

  const std::vector<TSeen>& Seen() const { return FState->Seen; }
  bool Cancelled() const { return FState->Cancelled; }
  bool Saw(const AnsiString& message) const {
    for (const TSeen& seen : FState->Seen)
      if (seen.Message == message)
        return true;
    return false;
  }
  // Progress windows that exist now.
  static Integer Windows() {
    Integer n = 0;
    for (Integer i = 0; i < Screen->FormCount(); ++i)
      if (dynamic_cast<TktxProgress*>(Screen->Forms(i)))
        ++n;
    return n;
  }

 private:
  struct TState {
    AnsiString CancelAt;
    std::vector<TSeen> Seen;
    bool Cancelled = false;
    bool Stopped = false;
  };

  static void Watch(const std::shared_ptr<TState>& state) {
    if (state->Stopped)
      return;
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
      auto* progress = dynamic_cast<TktxProgress*>(Screen->Forms(i));
      if (!progress || !progress->Visible())
        continue;
      const TSeen seen{progress->Message(), progress->CancelB->Visible(), progress->Bar->Visible()};
      if (state->Seen.empty() || !state->Seen.back().Same(seen))
        state->Seen.push_back(seen);
      if (!state->Cancelled && !state->CancelAt.empty() && seen.Message == state->CancelAt &&
          seen.CancelVisible) {
        state->Cancelled = true;
        UserClick(progress->CancelB);
      }
    }
    // Again at the next round of messages.
    QMetaObject::invokeMethod(
        qApp, [state] { Watch(state); }, Qt::QueuedConnection);
  }

  std::shared_ptr<TState> FState;
};
