#include "platform/runtime/Timers.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>

#include "platform/runtime/Threads.h"

namespace {

struct TTimerEntry {
  TTimerProc Proc;
  QTimer* Timer = nullptr;  // made on the main thread, owned by the application
  bool Manual = false;      // on the manual clock, due at Due, every Interval
  Cardinal Interval = 0;
  uint64_t Due = 0;
};

// The table is the truth: a timer that left it never calls its handler again.
std::mutex TimersLock;
std::map<TTimerID, TTimerEntry> Timers;
TTimerID LastTimerID = 0;
bool ManualClock = false;
uint64_t ManualNow = 0;

constexpr Cardinal MinimumInterval = 10;

void FireTimer(TTimerID id) {
  TTimerProc proc;
  {
    std::lock_guard lock(TimersLock);
    auto entry = Timers.find(id);
    if (entry == Timers.end())
      return;
    // A copy, so that the handler may kill its own timer.
    proc = entry->second.Proc;
  }
  try {
    proc(id);
  } catch (...) {
    HandleEventLoopException(nullptr);
  }
}

// Runs on the main thread.
void CreateQtTimer(TTimerID id, int interval) {
  std::lock_guard lock(TimersLock);
  auto entry = Timers.find(id);
  if (entry == Timers.end())
    return;  // killed before it was made
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(interval);
  QObject::connect(timer, &QTimer::timeout, [id] { FireTimer(id); });
  timer->start();
  entry->second.Timer = timer;
}

// Runs on the main thread; the timer may be the one whose handler runs now.
void DestroyQtTimer(QTimer* timer) {
  timer->stop();
  timer->deleteLater();
}

bool OnMainThread() {
  return GetCurrentThreadId() == MainThreadID;
}

}  // namespace

TTimerID SetTimer(Cardinal interval, TTimerProc proc) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
    return 0;
  int qtInterval = static_cast<int>(std::clamp<Cardinal>(interval, MinimumInterval, INT_MAX));
  TTimerID id;
  {
    std::lock_guard lock(TimersLock);
    do {
      id = ++LastTimerID;
    } while (id == 0 || Timers.contains(id));
    TTimerEntry& entry = Timers[id];
    entry.Proc = std::move(proc);
    if (ManualClock) {
      entry.Manual = true;
      entry.Interval = Cardinal(qtInterval);
      entry.Due = ManualNow + entry.Interval;
      return id;
    }
  }
  if (OnMainThread())
    CreateQtTimer(id, qtInterval);
  else
    QMetaObject::invokeMethod(
        app, [id, qtInterval] { CreateQtTimer(id, qtInterval); }, Qt::QueuedConnection);
  return id;
}

bool KillTimer(TTimerID id) {
  QTimer* timer;
  {
    std::lock_guard lock(TimersLock);
    auto entry = Timers.find(id);
    if (entry == Timers.end())
      return false;
    timer = entry->second.Timer;
    Timers.erase(entry);
  }
  if (!timer)
    return true;  // on the manual clock, or not made yet: its creation will find no entry
  if (OnMainThread())
    DestroyQtTimer(timer);
  else
    QMetaObject::invokeMethod(
        timer, [timer] { DestroyQtTimer(timer); }, Qt::QueuedConnection);
  return true;
}

void UseManualTimerClock(bool on) {
  std::lock_guard lock(TimersLock);
  ManualClock = on;
}

void AdvanceTimerClock(Cardinal msecs) {
  uint64_t target;
  {
    std::lock_guard lock(TimersLock);
    target = ManualNow + msecs;
  }
  for (;;) {
    TTimerID due = 0;
    {
      std::lock_guard lock(TimersLock);
      TTimerEntry* first = nullptr;
      for (auto& [id, entry] : Timers)
        if (entry.Manual && entry.Due <= target && (!first || entry.Due < first->Due)) {
          first = &entry;
          due = id;
        }
      if (!first)
        break;
      ManualNow = first->Due;
      first->Due += first->Interval;
    }
    FireTimer(due);
  }
  std::lock_guard lock(TimersLock);
  ManualNow = target;
}
