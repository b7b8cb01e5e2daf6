#include "platform/runtime/Threads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <system_error>

TThreadID GetCurrentThreadId() {
  return static_cast<TThreadID>(gettid());
}

// Initialised before main runs, so on the thread that started the program.
const TThreadID MainThreadID = GetCurrentThreadId();

std::function<void(TObject* sender)> ApplicationHandleException;
std::function<void()> ApplicationTerminate;

namespace {

// A call handed to the main thread.
struct TSyncCall {
  TThreadMethod Method;
  bool Waited = false;  // Synchronize: the caller waits for Done
  bool Done = false;
  std::exception_ptr Error;
};

// One lock and one signal for the queue of calls and for the end of threads:
// the main thread waiting in WaitFor must wake for both.
std::mutex SyncLock;
std::condition_variable SyncSignal;
std::deque<std::shared_ptr<TSyncCall>> SyncQueue;

bool IsMainThread() {
  return GetCurrentThreadId() == MainThreadID;
}

// Runs every waiting call; exceptions of queued calls go to the
// application's handler.
void RunHandedOverCalls() {
  for (;;) {
    try {
      CheckSynchronize();
      return;
    } catch (...) {
      HandleEventLoopException(nullptr);
    }
  }
}

void HandOver(const std::shared_ptr<TSyncCall>& call) {
  {
    std::lock_guard lock(SyncLock);
    SyncQueue.push_back(call);
  }
  SyncSignal.notify_all();
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &RunHandedOverCalls, Qt::QueuedConnection);
}

std::shared_ptr<TSyncCall> TakeNextCall() {
  std::lock_guard lock(SyncLock);
  if (SyncQueue.empty())
    return nullptr;
  std::shared_ptr<TSyncCall> call = SyncQueue.front();
  SyncQueue.pop_front();
  return call;
}

// Nice values per priority, added to the nice value the thread started with.
int NiceOffset(TThreadPriority priority) {
  switch (priority) {
    case tpIdle:
      return 19;
    case tpLowest:
      return 10;
    case tpLower:
      return 5;
    case tpNormal:
      return 0;
    case tpHigher:
      return -5;
    case tpHighest:
      return -10;
    case tpTimeCritical:
      return -20;
  }
  return 0;
}

// The nice value of the calling thread (Linux keeps one per thread).
int CurrentThreadNice() {
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, 0);
  return errno == 0 ? nice : 0;
}

}  // namespace

bool CheckSynchronize(Integer timeout) {
  if (!IsMainThread())
    return false;
  if (timeout > 0) {
    std::unique_lock lock(SyncLock);
    SyncSignal.wait_for(lock, std::chrono::milliseconds(timeout),
                        [] { return !SyncQueue.empty(); });
  }
  bool ran = false;
  // One call at a time, so that a call that itself runs the queue (a nested
  // event loop) keeps the order.
  while (std::shared_ptr<TSyncCall> call = TakeNextCall()) {
    ran = true;
    if (!call->Waited) {
      call->Method();
      continue;
    }
    try {
      call->Method();
    } catch (...) {
      call->Error = std::current_exception();
    }
    {
      std::lock_guard lock(SyncLock);
      call->Done = true;
    }
    SyncSignal.notify_all();
  }
  return ran;
}

void HandleEventLoopException(TObject* sender) {
  try {
    throw;
  } catch (const EAbort&) {
    return;
  } catch (...) {
  }
  try {
    if (ApplicationHandleException) {
      ApplicationHandleException(sender);
      return;
    }
    throw;
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  } catch (...) {
    std::cerr << "Unknown exception\n";
  }
}

TThread::TThread(bool createSuspended) {
  if (!createSuspended)
    throw EThread("A thread must be created suspended and started with Start");
}

TThread::~TThread() {
  if (!FHandle.joinable())
    return;
  if (FHandle.get_id() == std::this_thread::get_id()) {
    // FreeOnTerminate: the thread deletes its own object as its last step.
    FHandle.detach();
    return;
  }
  Terminate();
  WaitFor();
  FHandle.join();
}

void TThread::Start() {
  if (FStarted.exchange(true))
    throw EThread("Cannot call Start on a running or finished thread");
  try {
    FHandle = std::thread(&TThread::Run, this);
  } catch (const std::system_error& e) {
    FStarted = false;
    throw EThread(AnsiString("Cannot start a thread: ") + e.what());
  }
}

void TThread::Run() {
  {
    std::lock_guard lock(FPriorityLock);
    FThreadID = GetCurrentThreadId();
    FBaseNice = CurrentThreadNice();
    ApplyPriority();
  }
  try {
    if (!FTerminated)
      Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    if (!FFatalException)
      FFatalException = std::current_exception();
  }
  bool freeSelf = FFreeOnTerminate;
  {
    std::lock_guard lock(SyncLock);
    FFinished = true;
  }
  SyncSignal.notify_all();
  // From here on the object may be gone unless it is ours to delete.
  if (freeSelf)
    delete this;
}

void TThread::DoTerminate() {
  if (OnTerminate)
    Synchronize([this] { OnTerminate(this); });
}

Integer TThread::WaitFor() {
  if (!FStarted)
    throw EThread("Cannot wait for a thread that was not started");
  if (GetCurrentThreadId() == FThreadID)
    throw EThread("A thread cannot wait for itself");
  std::unique_lock lock(SyncLock);
  if (IsMainThread()) {
    while (!FFinished) {
      lock.unlock();
      RunHandedOverCalls();
      lock.lock();
      SyncSignal.wait(lock, [this] { return FFinished || !SyncQueue.empty(); });
    }
  } else {
    SyncSignal.wait(lock, [this] { return FFinished.load(); });
  }
  return FReturnValue;
}

void TThread::SetPriority(TThreadPriority value) {
  std::lock_guard lock(FPriorityLock);
  FPriority = value;
  if (FThreadID != 0)
    ApplyPriority();
}

// Called under FPriorityLock once the thread runs. A refusal (raising the
// priority needs a privilege) leaves the thread as it is.
void TThread::ApplyPriority() {
  int savedErrno = errno;
  int nice = std::clamp(FBaseNice + NiceOffset(FPriority), -20, 19);
  setpriority(PRIO_PROCESS, FThreadID, nice);
  errno = savedErrno;
}

void TThread::Synchronize(TThread*, const TThreadMethod& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  auto call = std::make_shared<TSyncCall>();
  call->Method = method;
  call->Waited = true;
  HandOver(call);
  {
    std::unique_lock lock(SyncLock);
    SyncSignal.wait(lock, [&] { return call->Done; });
  }
  if (call->Error)
    std::rethrow_exception(call->Error);
}

void TThread::Queue(TThread*, const TThreadMethod& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  auto call = std::make_shared<TSyncCall>();
  call->Method = method;
  HandOver(call);
}
