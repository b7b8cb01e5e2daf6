/*
 * Implements a reader/writer lock, an event and atomic integer helpers on the standard C++
 * primitives. The lock keeps its whole state (read depths, writer, waiting writers) under one
 * mutex held just long enough to change it, so a thread owns a side by being recorded there, not
 * by holding the mutex. Changes that may let another thread proceed signal a condition variable,
 * whose waiters test the state again.
 */
#include "platform/runtime/SyncObjs.h"

#include <atomic>
#include <chrono>

void TMultiReadExclusiveWriteSynchronizer::BeginRead() {
  std::unique_lock lock(FLock);
  std::thread::id self = std::this_thread::get_id();
  // The writer and a thread that already reads never wait.
  if (FWriter != self && !FReaders.contains(self))
    FChanged.wait(lock, [this] { return FWriter == std::thread::id() && FWritersWaiting == 0; });
  ++FReaders[self];
}

void TMultiReadExclusiveWriteSynchronizer::EndRead() {
  std::lock_guard lock(FLock);
  auto reader = FReaders.find(std::this_thread::get_id());
  if (reader == FReaders.end())
    return;
  if (--reader->second == 0)
    FReaders.erase(reader);
  FChanged.notify_all();
}

bool TMultiReadExclusiveWriteSynchronizer::BeginWrite() {
  std::unique_lock lock(FLock);
  std::thread::id self = std::this_thread::get_id();
  if (FWriter == self) {
    ++FWriteDepth;
    return true;
  }
  // Taken before waiting: if another writer gets in first, FWriteCount has risen by at least two
  // when this thread enters, and the answer is false.
  Cardinal writesBefore = FWriteCount;
  // A reader gives up its reads while it waits, so that two readers asking
  // to write at once do not wait for each other.
  Integer ownReads = 0;
  if (auto reader = FReaders.find(self); reader != FReaders.end()) {
    ownReads = reader->second;
    FReaders.erase(reader);
    FChanged.notify_all();
  }
  ++FWritersWaiting;
  FChanged.wait(lock, [this] { return FWriter == std::thread::id() && FReaders.empty(); });
  --FWritersWaiting;
  FWriter = self;
  FWriteDepth = 1;
  ++FWriteCount;
  // The promoted reader gets its read depth back, so its later EndRead calls still match and it
  // stays a reader after EndWrite.
  if (ownReads > 0)
    FReaders[self] = ownReads;
  return FWriteCount == writesBefore + 1;
}

void TMultiReadExclusiveWriteSynchronizer::EndWrite() {
  std::lock_guard lock(FLock);
  if (FWriter != std::this_thread::get_id())
    return;
  if (--FWriteDepth > 0)
    return;
  FWriter = std::thread::id();
  FChanged.notify_all();
}

void TEvent::SetEvent() {
  {
    std::lock_guard lock(FLock);
    FSignaled = true;
  }
  if (FManualReset)
    FChanged.notify_all();
  else
    FChanged.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(FLock);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(Cardinal timeout) {
  std::unique_lock lock(FLock);
  auto signaled = [this] { return FSignaled; };
  if (timeout == INFINITE)
    FChanged.wait(lock, signaled);
  else if (!FChanged.wait_for(lock, std::chrono::milliseconds(timeout), signaled))
    return wrTimeout;
  if (!FManualReset)
    FSignaled = false;
  return wrSignaled;
}

Integer InterlockedIncrement(Integer& target) {
  return ++std::atomic_ref<Integer>(target);
}

Integer InterlockedDecrement(Integer& target) {
  return --std::atomic_ref<Integer>(target);
}

Integer InterlockedExchange(Integer& target, Integer value) {
  return std::atomic_ref<Integer>(target).exchange(value);
}

Integer InterlockedCompareExchange(Integer& target, Integer exchange, Integer comparand) {
  // On a mismatch compare_exchange_strong writes the value it found into comparand; on a match
  // comparand already equals the old value. Either way it holds the previous value.
  std::atomic_ref<Integer>(target).compare_exchange_strong(comparand, exchange);
  return comparand;
}
