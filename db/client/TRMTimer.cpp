#include "db/client/TRMTimer.h"

#include <algorithm>

namespace {

// Every timer of the process; the runtime's timer service calls TimerProc
// with the id, which is looked up here (a timer may be gone meanwhile).
struct TTimerList {
  std::recursive_mutex Lock;
  std::vector<TTRMCustomTimer*> Items;
};

TTimerList& TimerList() {
  static TTimerList list;
  return list;
}

}  // namespace

TTRMCustomTimer::TTRMCustomTimer(TComponent* owner) : TComponent(owner) {
  TTimerList& list = TimerList();
  std::lock_guard<std::recursive_mutex> lock(list.Lock);
  list.Items.push_back(this);
}

TTRMCustomTimer::~TTRMCustomTimer() {
  SetEnabled(false);
  TTimerList& list = TimerList();
  std::lock_guard<std::recursive_mutex> lock(list.Lock);
  list.Items.erase(std::remove(list.Items.begin(), list.Items.end(), this), list.Items.end());
}

void TTRMCustomTimer::SetEnabled(bool value) {
  if (value == FEnabled)
    return;
  FEnabled = value;
  if (value) {
    FTimerID = SetTimer(FInterval, &TTRMCustomTimer::TimerProc);
  } else {
    KillTimer(FTimerID);
    FTimerID = 0;
  }
}

void TTRMCustomTimer::SetInterval(Cardinal value) {
  bool wasEnabled = FEnabled;
  SetEnabled(false);
  FInterval = value;
  SetEnabled(wasEnabled);
}

TTRMCustomTimer* SetTimerInterval(std::unique_ptr<TTRMCustomTimer>& timer, Cardinal interval,
                                  const TNotifyEvent& onTimer) {
  if (interval == 0) {
    timer.reset();
    return nullptr;
  }
  if (!timer) {
    timer = std::make_unique<TTRMCustomTimer>();
    timer->OnTimer = onTimer;
  }
  timer->SetInterval(interval);
  return timer.get();
}

// The runtime runs timer handlers on the main thread already.
void TTRMCustomTimer::TimerProc(TTimerID id) {
  TTimerList& list = TimerList();
  std::lock_guard<std::recursive_mutex> lock(list.Lock);
  for (TTRMCustomTimer* timer : list.Items)
    if (timer->FTimerID == id && timer->OnTimer) {
      TNotifyEvent handler = timer->OnTimer;
      handler(timer);
      return;
    }
}
