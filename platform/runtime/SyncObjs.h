// Synchronisation objects: critical sections, the multi-read exclusive-write
// lock, events and the interlocked operations.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/runtime/System.h"

// A wait without a time limit.
inline constexpr Cardinal INFINITE = 0xFFFFFFFF;

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };
using enum TWaitResult;

class TSynchroObject : public TObject {
  RUNTIME_CLASS(TSynchroObject, TObject)
 public:
  virtual void Acquire() {}
  virtual void Release() {}
};

// A lock that the thread holding it may take again; each Acquire needs its
// Release.
class TCriticalSection : public TSynchroObject {
  RUNTIME_CLASS(TCriticalSection, TSynchroObject)
 public:
  void Acquire() override { FMutex.lock(); }
  void Release() override { FMutex.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  // Takes the lock when it is free (or already ours); never waits.
  bool TryEnter() { return FMutex.try_lock(); }

 private:
  std::recursive_mutex FMutex;
};

// Many readers or one writer. The writer may take the write side again and
// read as well; a reader that asks to write is promoted once the other
// readers are gone.
class TMultiReadExclusiveWriteSynchronizer : public TObject {
  RUNTIME_CLASS(TMultiReadExclusiveWriteSynchronizer, TObject)
 public:
  void BeginRead();
  void EndRead();
  // Answers false when another thread wrote while this one waited (a
  // promoted reader must then look at the data again).
  bool BeginWrite();
  void EndWrite();

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::map<std::thread::id, Integer> FReaders;  // read depth per thread
  std::thread::id FWriter;
  Integer FWriteDepth = 0;
  Integer FWritersWaiting = 0;  // new readers wait behind them
  Cardinal FWriteCount = 0;     // write sections entered so far
};
using TMREWSync = TMultiReadExclusiveWriteSynchronizer;

// An event threads wait for. A manual-reset event stays signalled until
// ResetEvent; an automatic one lets one waiter through and resets itself.
class TEvent : public TSynchroObject {
  RUNTIME_CLASS(TEvent, TSynchroObject)
 public:
  explicit TEvent(bool manualReset = true, bool initialState = false)
      : FManualReset(manualReset), FSignaled(initialState) {}

  void SetEvent();
  void ResetEvent();
  // Waits up to `timeout` milliseconds (INFINITE: without limit).
  TWaitResult WaitFor(Cardinal timeout = INFINITE);

  void Acquire() override { WaitFor(INFINITE); }
  void Release() override { SetEvent(); }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FManualReset;
  bool FSignaled;
};

// A manual-reset event that starts unsignalled.
class TSimpleEvent : public TEvent {
  RUNTIME_CLASS(TSimpleEvent, TEvent)
 public:
  TSimpleEvent() : TEvent(true, false) {}
};

// Atomic operations on a shared integer. Increment and Decrement answer the
// new value; Exchange and CompareExchange the previous one.
Integer InterlockedIncrement(Integer& target);
Integer InterlockedDecrement(Integer& target);
Integer InterlockedExchange(Integer& target, Integer value);
// Stores `exchange` when the target equals `comparand`.
Integer InterlockedCompareExchange(Integer& target, Integer exchange, Integer comparand);
