// Threads of the runtime: TThread and the hand-over of calls to the main
// thread (Synchronize, Queue, CheckSynchronize).
//
// Calls handed to the main thread wait in one queue, first in first out.
// When a Qt application object exists, each hand-over also posts a wake-up to
// the application's event loop, which runs the queue; CheckSynchronize runs it
// explicitly, and TThread::WaitFor on the main thread keeps running it, so a
// thread that synchronises while the main thread waits for it cannot
// deadlock.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/runtime/Classes.h"

// The operating system's id of a thread.
using TThreadID = Cardinal;

// The thread that started the program.
extern const TThreadID MainThreadID;

TThreadID GetCurrentThreadId();

using TThreadMethod = std::function<void()>;

// Runs the calls other threads handed to the main thread. Must be called on
// the main thread (elsewhere it does nothing and answers false). When no call
// is waiting it waits up to `timeout` milliseconds for one. Answers whether a
// call ran. An exception of a queued call passes to the caller; the calls
// after it stay queued. An exception of a synchronised call goes back to the
// thread that waits for it.
bool CheckSynchronize(Integer timeout = 0);

// Set by the GUI layer to its application's exception handler. It is called
// inside a catch block (so the handler can rethrow the current exception) for
// an exception that escaped a call run by the event loop: a queued call or a
// timer handler. Unset, the message is written to the standard error stream.
extern std::function<void(TObject* sender)> ApplicationHandleException;

// Set by the GUI layer to end its application, as its Terminate does: the
// message loop stops once the current message is handled. Unset (no
// application), nothing ends.
extern std::function<void()> ApplicationTerminate;

// Hands the exception being caught to ApplicationHandleException; the silent
// abort is dropped. Call it only inside a catch block.
void HandleEventLoopException(TObject* sender);

enum class TThreadPriority {
  tpIdle,
  tpLowest,
  tpLower,
  tpNormal,
  tpHigher,
  tpHighest,
  tpTimeCritical
};
using enum TThreadPriority;

// A thread of the program: derive, override Execute and start it. Execute
// should look at Terminated now and then and return when it is set.
//
// Destroying a running thread terminates it and waits for it. The derived
// part is gone by then, so a thread whose Execute uses members of the derived
// class stops itself in its own destructor (Terminate, WaitFor), unless it
// frees itself (FreeOnTerminate).
class TThread : public TObject {
  RUNTIME_CLASS(TThread, TObject)
 public:
  // A base class cannot start a thread whose derived part is not built yet,
  // so a thread is created suspended and started with Start; passing false
  // raises EThread.
  explicit TThread(bool createSuspended);
  ~TThread() override;

  // Starts a thread created suspended; Resume is the older name.
  void Start();
  void Resume() { Start(); }

  // Asks Execute to end (sets Terminated); does not wait.
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // True once Execute has returned and OnTerminate has run.
  bool Finished() const { return FFinished; }
  bool Suspended() const { return !FStarted; }

  // Waits for the thread to end and answers its ReturnValue. On the main
  // thread, calls handed over meanwhile keep running. A thread that never
  // started or has finished answers at once.
  Integer WaitFor();

  // Delete the object itself when the thread ends.
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool value) { FFreeOnTerminate = value; }

  // The operating-system priority; tpLowest and tpIdle really lower it. A
  // raise the system refuses (unprivileged user) keeps the normal priority.
  TThreadPriority Priority() const { return FPriority; }
  void SetPriority(TThreadPriority value);

  // The thread's OS id, 0 until it runs.
  TThreadID ThreadID() const { return FThreadID; }
  Integer ReturnValue() const { return FReturnValue; }

  // The exception that ended Execute, if any.
  std::exception_ptr FatalException() const { return FFatalException; }

  // Runs on the main thread after Execute, with the thread as sender.
  TNotifyEvent OnTerminate;

  // Runs `method` on the main thread and waits for it; an exception of the
  // method is raised again in the calling thread. On the main thread it runs
  // at once.
  void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
  static void Synchronize(TThread* thread, const TThreadMethod& method);
  // Hands `method` to the main thread without waiting; on the main thread it
  // runs at once.
  void Queue(const TThreadMethod& method) { Queue(this, method); }
  static void Queue(TThread* thread, const TThreadMethod& method);

 protected:
  virtual void Execute() = 0;
  // Runs OnTerminate on the main thread.
  virtual void DoTerminate();
  void SetReturnValue(Integer value) { FReturnValue = value; }

 private:
  void Run();
  void ApplyPriority();

  std::thread FHandle;
  std::atomic<bool> FStarted = false;
  std::atomic<bool> FTerminated = false;
  std::atomic<bool> FFinished = false;
  std::atomic<bool> FFreeOnTerminate = false;
  std::atomic<Integer> FReturnValue = 0;
  std::atomic<TThreadID> FThreadID = 0;
  std::mutex FPriorityLock;
  TThreadPriority FPriority = tpNormal;
  int FBaseNice = 0;  // the nice value the thread started with
  std::exception_ptr FFatalException;
};
