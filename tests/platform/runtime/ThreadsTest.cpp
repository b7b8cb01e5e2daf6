/*
 * Exercises threads that hand calls to the main thread, along with locks, events and interlocked
 * counters. Most thread tests create a TTestThread suspended, attach handlers, start it, and read
 * results back from captured locals. A synchronised call blocks its thread until the main thread
 * has run it, so the main thread has to keep serving such calls through WaitFor, CheckSynchronize
 * or a Qt event loop. The captured locals are shared by reference, so a thread has to be finished
 * with them before the test returns.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/runtime/SyncObjs.h"
#include "platform/runtime/Threads.h"

namespace {

// A thread whose Execute runs the function it was given.
class TTestThread : public TThread {
  RUNTIME_CLASS(TTestThread, TThread)
 public:
  // Passing true creates the thread suspended, so FBody and FDeleted are set before Execute can
  // read them. Nothing runs until Start.
  explicit TTestThread(std::function<void(TTestThread&)> body, std::atomic<bool>* deleted = nullptr)
      : TThread(true), FBody(std::move(body)), FDeleted(deleted) {}
  ~TTestThread() override {
    if (FDeleted)
      *FDeleted = true;
  }
  using TThread::SetReturnValue;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TTestThread&)> FBody;
  // Not owned and may be null. The flag has to outlive the thread object, because the destructor
  // writes through this pointer.
  std::atomic<bool>* FDeleted;
};

// Runs the main thread's event loop until `done` holds or `ms` passed.
void RunEventLoopUntil(const std::function<bool()>& done, int ms = 5000) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done())
      loop.quit();
  });
  poll.start(5);
  // Reaching the time limit returns without an error, so callers check their condition again
  // afterwards.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  // Testing first skips the loop when the condition already holds, rather than waiting for the
  // first poll.
  if (!done())
    loop.exec();
}

TEST(ThreadsTest, SynchronizeAndQueueRunOnTheMainThreadInOrderWhileWaitForWaits) {
  std::vector<int> order;
  std::vector<TThreadID> runners;
  // The vectors have no lock. That works because the recorded steps run on the main thread alone,
  // which the test also checks.
  auto record = [&](int step) {
    order.push_back(step);
    runners.push_back(GetCurrentThreadId());
  };
  TTestThread thread([&](TTestThread& self) {
    // Queue returns at once while Synchronize waits for its call to finish. Step 1 is therefore
    // still pending or done when step 2 is handed over, and has to run before it; the same goes
    // for 3 and 4.
    self.Queue([&] { record(1); });
    self.Synchronize([&] { record(2); });
    self.Queue([&] { record(3); });
    self.Synchronize([&] { record(4); });
    self.SetReturnValue(42);
  });
  bool terminatedOnMain = false;
  // Set before Start, so the thread cannot end before the handler is in place.
  thread.OnTerminate = [&](TObject* sender) {
    terminatedOnMain = sender == &thread && GetCurrentThreadId() == MainThreadID;
  };
  thread.Start();
  // WaitFor has to run handed-over calls while it waits. If it only blocked, the worker would sit
  // in Synchronize and neither thread would go on.
  EXPECT_EQ(thread.WaitFor(), 42);
  CheckSynchronize();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  for (TThreadID runner : runners)
    EXPECT_EQ(runner, MainThreadID);
  EXPECT_TRUE(terminatedOnMain);
  EXPECT_TRUE(thread.Finished());
  EXPECT_NE(thread.ThreadID(), MainThreadID);
}

TEST(ThreadsTest, TheEventLoopRunsHandedOverCalls) {
  std::atomic<int> synchronised = 0;
  std::atomic<bool> queued = false;
  TTestThread thread([&](TTestThread& self) {
    for (int i = 0; i < 3; ++i)
      self.Synchronize([&] { ++synchronised; });
    // Queued after three synchronised calls have returned, so once this flag is true the count is
    // already 3.
    self.Queue([&] { queued = GetCurrentThreadId() == MainThreadID; });
  });
  thread.Start();
  RunEventLoopUntil([&] { return queued.load(); });
  EXPECT_EQ(synchronised, 3);
  EXPECT_TRUE(queued);
  thread.WaitFor();
}

TEST(ThreadsTest, ExceptionsAreKeptForTheirThread) {
  AnsiString synchronisedError;
  TTestThread thread([&](TTestThread& self) {
    try {
      // Thrown on the main thread, but carried back and raised again from Synchronize on the
      // worker, where the catch below sees it.
      self.Synchronize([] { throw EConvertError("bad number"); });
    } catch (const EConvertError& e) {
      synchronisedError = e.Message();
    }
    // Leaves Execute uncaught. The thread keeps it as FatalException, and WaitFor still returns
    // normally.
    throw EInvalidOperation("execute failed");
  });
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(synchronisedError, "bad number");
  // Must stop the test on failure, since std::rethrow_exception requires a non-null pointer.
  ASSERT_TRUE(thread.FatalException());
  try {
    std::rethrow_exception(thread.FatalException());
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "execute failed");
  }
}

TEST(ThreadsTest, AQueuedExceptionGoesToTheApplicationHandler) {
  AnsiString handled;
  ApplicationHandleException = [&](TObject*) {
    try {
      // The handler gets no exception argument, so it rethrows the current one to read it. This
      // works only while an exception is being handled.
      throw;
    } catch (const Exception& e) {
      handled = e.Message();
    }
  };
  TTestThread thread([](TTestThread& self) {
    self.Queue([] { throw EAbort("silent"); });
    self.Queue([] { throw EConvertError("shown"); });
  });
  thread.Start();
  thread.WaitFor();
  RunEventLoopUntil([&] { return !handled.empty(); });
  // The handler is global and captures a local by reference, so it is cleared before that local
  // goes away.
  ApplicationHandleException = nullptr;
  EXPECT_EQ(handled, "shown");
}

TEST(ThreadsTest, LowestPriorityLowersTheThreadsNiceValue) {
  int mainNice = getpriority(PRIO_PROCESS, 0);
  std::atomic<int> threadNice = 0;
  // Read inside the thread, because on Linux the nice value belongs to a thread and 0 means the
  // caller.
  TTestThread thread([&](TTestThread&) { threadNice = getpriority(PRIO_PROCESS, 0); });
  thread.SetPriority(tpLowest);
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(thread.Priority(), tpLowest);
  // 19 is the highest nice value, so from there it could not rise further.
  if (mainNice < 19) {
    EXPECT_GT(threadNice, mainNice);
  }
}

TEST(ThreadsTest, ThreadEndingAndDeletion) {
  // A thread that frees itself.
  std::atomic<bool> deleted = false;
  TSimpleEvent gone;
  auto* selfFreeing = new TTestThread([](TTestThread&) {}, &deleted);
  selfFreeing->SetFreeOnTerminate(true);
  selfFreeing->OnTerminate = [&](TObject*) { gone.SetEvent(); };
  selfFreeing->Start();
  // OnTerminate runs on the main thread, so short waits alternate with CheckSynchronize; one
  // endless wait would never see the event.
  while (gone.WaitFor(10) == wrTimeout)
    CheckSynchronize();
  // The object is deleted some time after OnTerminate, so allow up to 200 x 5 ms, one second.
  for (int i = 0; i < 200 && !deleted; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(deleted);

  // Deleting a running thread terminates it and waits for it.
  static std::atomic<bool> running, ended;
  struct TLooping : TThread {
    TLooping() : TThread(true) {}
    void Execute() override {
      running = true;
      while (!Terminated())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ended = true;
    }
  };
  auto* looping = new TLooping;
  looping->Start();
  // Wait until Execute is really running, so the delete below meets a live thread.
  while (!running)
    std::this_thread::yield();
  delete looping;
  EXPECT_TRUE(ended);

  // A thread cannot be created running: its derived part would not exist yet.
  struct TRunning : TThread {
    TRunning() : TThread(false) {}
    void Execute() override {}
  };
  EXPECT_THROW(TRunning(), EThread);
}

TEST(SyncObjsTest, CriticalSectionIsReentrantAndExcludesOtherThreads) {
  TCriticalSection lock;
  lock.Enter();
  lock.Acquire();
  // Tries from a second thread, since the owning thread could always enter again.
  auto otherTakes = [&] {
    bool taken = false;
    std::thread other([&] {
      taken = lock.TryEnter();
      if (taken)
        lock.Leave();
    });
    other.join();
    return taken;
  };
  EXPECT_FALSE(otherTakes());
  // Two entries need two exits: after this one the count is 1 and others are still shut out.
  lock.Release();
  EXPECT_FALSE(otherTakes());
  lock.Leave();
  EXPECT_TRUE(otherTakes());
}

TEST(SyncObjsTest, ReadersShareTheLockAndAWriterWaitsForThem) {
  TMultiReadExclusiveWriteSynchronizer sync;
  // One SetEvent on readersMayEnd has to release both readers, so these events must stay signalled
  // after a wait.
  TSimpleEvent firstReads, secondReads, readersMayEnd;
  std::atomic<bool> writing = false;
  std::atomic<bool> bothRead = false;

  std::thread first([&] {
    sync.BeginRead();
    firstReads.SetEvent();
    // Only possible when both hold the read side at once.
    bothRead = secondReads.WaitFor(2000) == wrSignaled;
    readersMayEnd.WaitFor(2000);
    EXPECT_FALSE(writing);
    sync.EndRead();
  });
  std::thread second([&] {
    sync.BeginRead();
    secondReads.SetEvent();
    firstReads.WaitFor(2000);
    readersMayEnd.WaitFor(2000);
    EXPECT_FALSE(writing);
    sync.EndRead();
  });
  firstReads.WaitFor(2000);
  secondReads.WaitFor(2000);
  std::thread writer([&] {
    EXPECT_TRUE(sync.BeginWrite());
    writing = true;
    // The writer may write and read again.
    EXPECT_TRUE(sync.BeginWrite());
    sync.BeginRead();
    sync.EndRead();
    sync.EndWrite();
    writing = false;
    sync.EndWrite();
  });
  // Gives the writer time to ask for the lock while both readers still hold it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  readersMayEnd.SetEvent();
  first.join();
  second.join();
  writer.join();
  EXPECT_TRUE(bothRead);
  // Free again for a writer on this thread.
  EXPECT_TRUE(sync.BeginWrite());
  sync.EndWrite();
}

TEST(SyncObjsTest, TwoReadersAskingToWriteAreServedOneAfterTheOther) {
  TMultiReadExclusiveWriteSynchronizer sync;
  std::atomic<int> readers = 0;
  std::atomic<int> inWrite = 0;
  std::atomic<int> overlaps = 0;
  std::atomic<int> firstToWrite = 0;
  auto promote = [&] {
    sync.BeginRead();
    ++readers;
    // Both threads hold the read side before either asks to write. Each would wait for the other
    // forever if a waiting reader kept its share.
    while (readers < 2)
      std::this_thread::yield();
    // False still means the write lock is held; it only reports that another thread wrote in
    // between. EndWrite is therefore needed either way.
    if (sync.BeginWrite())
      ++firstToWrite;
    if (++inWrite > 1)
      ++overlaps;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    --inWrite;
    sync.EndWrite();
    sync.EndRead();
  };
  std::thread a(promote), b(promote);
  a.join();
  b.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(firstToWrite, 1);  // the second learns that the other wrote first
}

TEST(SyncObjsTest, EventsResetManuallyOrByThemselves) {
  struct Case {
    bool manualReset;
    TWaitResult secondWait;
  };
  for (Case c : {Case{true, wrSignaled}, Case{false, wrTimeout}}) {
    TEvent event(c.manualReset, false);
    EXPECT_EQ(event.WaitFor(10), wrTimeout);
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      event.SetEvent();
    });
    EXPECT_EQ(event.WaitFor(INFINITE), wrSignaled);
    setter.join();
    // A manual event stays signalled for this second wait, while the other kind was used up by the
    // first.
    EXPECT_EQ(event.WaitFor(10), c.secondWait) << "manual reset " << c.manualReset;
    event.ResetEvent();
    EXPECT_EQ(event.WaitFor(0), wrTimeout);
  }
}

TEST(SyncObjsTest, InterlockedOperationsAreAtomic) {
  Integer counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each round adds 2 and takes 1, so a thread adds 20000 and four add 80000.
      for (int i = 0; i < 20000; ++i) {
        InterlockedIncrement(counter);
        InterlockedIncrement(counter);
        InterlockedDecrement(counter);
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_EQ(InterlockedDecrement(counter), 79999);
  EXPECT_EQ(InterlockedExchange(counter, 5), 79999);
  // Returns the old value and stores 9 only if that equals the last argument: 5 is not 4, so
  // nothing changes here.
  EXPECT_EQ(InterlockedCompareExchange(counter, 9, 4), 5);
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(InterlockedCompareExchange(counter, 9, 5), 5);
  EXPECT_EQ(counter, 9);
}

}  // namespace
