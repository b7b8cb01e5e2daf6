// The SQL monitor: statements, connections and transactions report what
// they do through one process-wide hook; a writer thread hands the texts to
// monitoring programs on this machine through a named shared block of 2048
// bytes, a named mutex and four named events (POSIX shared memory and
// named semaphores here).
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Threads.h"

class TTRMQuery;
class TTRMDatabase;
class TTRMTransaction;

enum class TTraceDataType : Byte {
  tdPrepare = 0,
  tdExecute = 1,
  tdFetch = 2,
  tdConnect = 3,
  tdTransaction = 4,
  tdService = 5
};
using enum TTraceDataType;

// The shared block.
namespace SQLMonitorBlock {
inline constexpr Integer Size = 2048;
inline constexpr Integer TextSize = 2002;
inline constexpr Integer TimeStamp = 2004;
inline constexpr Integer TransactionInterest = 2012;
inline constexpr Integer ConnectInterest = 2016;
inline constexpr Integer FetchInterest = 2020;
inline constexpr Integer ExecuteInterest = 2024;
inline constexpr Integer PrepareInterest = 2028;
inline constexpr Integer BufferSize = 2032;
inline constexpr Integer TraceType = 2036;
inline constexpr Integer ReaderCount = 2040;
inline constexpr Integer MonitorCount = 2044;
}  // namespace SQLMonitorBlock

// The shared objects are named "/" + the base name + this suffix (empty by
// default). Set it before the first trace; test runs use it to stay apart.
void SetSQLMonitorNameSuffix(const AnsiString& suffix);
AnsiString SQLMonitorObjectName(const AnsiString& baseName);
// Removes the names of the block, the mutex and the events (of the current
// suffix); processes that have them open keep using them.
void UnlinkSQLMonitorObjects();

// A manual-reset event shared between processes, kept in a named semaphore
// whose value is 0 while reset and positive while set.
class TSharedEvent {
 public:
  TSharedEvent() = default;
  TSharedEvent(const TSharedEvent&) = delete;
  TSharedEvent& operator=(const TSharedEvent&) = delete;
  ~TSharedEvent();

  // Creates it anew (replacing a leftover of that name) or opens it; false
  // on failure, with errno set.
  bool Create(const AnsiString& name, bool initiallySet);
  bool OpenExisting(const AnsiString& name);
  void Set();
  void Reset();
  // True when set within `milliseconds`; the event stays set.
  bool Wait(Cardinal milliseconds);

 private:
  sem_t* FSemaphore = SEM_FAILED;
};

// The block, its mutex and its events, created (open to every user) by the
// first process that needs them and opened by the others. The creator zeroes
// the counters; every opener raises negative counts to 0. The names stay
// when a process closes them: a monitor may hold them without being attached
// at that moment and must still hear the programs that start later.
class TSQLMonitorShared {
 public:
  // Raises client error 54 when the objects cannot be created or opened.
  TSQLMonitorShared();
  ~TSQLMonitorShared();
  TSQLMonitorShared(const TSQLMonitorShared&) = delete;
  TSQLMonitorShared& operator=(const TSQLMonitorShared&) = delete;

  bool Created() const { return FCreated; }

  Integer Value(Integer offset) const;
  void SetValue(Integer offset, Integer value);
  Integer Increment(Integer offset);
  // Interlocked decrement unless the value is 0 or less; the value after.
  Integer DecrementIfPositive(Integer offset);
  double TimeStamp() const;
  void SetTimeStamp(double value);
  char* Text() { return static_cast<char*>(FView); }

  // The mutex that serialises writers of all processes. A writer that died
  // holding it leaves it taken; after MutexAbandonRounds rounds of 1000 ms
  // the waiter takes it over, as an abandoned mutex is handed on.
  void LockMutex();
  void UnlockMutex();
  static constexpr Integer MutexAbandonRounds = 10;

  TSharedEvent WriteEvent;
  TSharedEvent WriteFinishedEvent;
  TSharedEvent ReadEvent;
  TSharedEvent ReadFinishedEvent;

 private:
  void OpenEvents(bool create);
  void RaiseShared(Integer error);
  int32_t* Field(Integer offset) const;

  int FMapping = -1;
  void* FView = nullptr;
  sem_t* FMutex = SEM_FAILED;
  bool FCreated = false;
};

// Bytes 0 to 8, 11, 12 and 14 to 31 become "#$" and two upper-case hex digits.
AnsiString EscapeTraceText(const AnsiString& text);
// Pieces of at most SQLMonitorBlock::TextSize bytes.
std::vector<AnsiString> SplitTraceText(const AnsiString& text);

// One queued trace.
class TTRMTraceObject : public TObject {
  RUNTIME_CLASS(TTRMTraceObject, TObject)
 public:
  TTRMTraceObject(TTraceDataType dataType, const AnsiString& text, TDateTime timeStamp)
      : DataType(dataType), Text(text), TimeStamp(timeStamp) {}
  TTraceDataType DataType;
  AnsiString Text;
  TDateTime TimeStamp;
};

class TTRMSQLMonitorHook;

// Sends the queued traces one after another through the shared block.
class TMonitorWriterThread : public TThread {
  RUNTIME_CLASS(TMonitorWriterThread, TThread)
 public:
  explicit TMonitorWriterThread(TSQLMonitorShared* shared);
  ~TMonitorWriterThread() override;

  void Enqueue(std::unique_ptr<TTRMTraceObject> trace);
  // Asks the thread to end at once; queued traces are freed unsent.
  void Stop();
  // Asks the thread to end once it has sent (or, without a monitor, freed)
  // what is queued.
  void Finish();
  Integer QueueCount();

 protected:
  void Execute() override;

 private:
  std::unique_ptr<TTRMTraceObject> Head();
  void FreeQueue();
  void Send(const TTRMTraceObject& trace);
  void SendChunk(const TTRMTraceObject& trace, const AnsiString& chunk);
  void WaitForReaders();
  void WaitForReadFinished();

  TSQLMonitorShared* FShared;
  std::atomic<bool> FStopRequested = false;
  std::atomic<bool> FFinishRequested = false;
  std::mutex FQueueLock;
  std::deque<std::unique_ptr<TTRMTraceObject>> FQueue;
};

// The process-wide hook the components report to.
class TTRMSQLMonitorHook : public TObject {
  RUNTIME_CLASS(TTRMSQLMonitorHook, TObject)
 public:
  TTRMSQLMonitorHook();
  ~TTRMSQLMonitorHook() override;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  bool SharedOpen() const { return FShared != nullptr; }
  // The monitor count of the block; 0 while it is not open.
  Integer MonitorCount() const;

  virtual void TracePrepare(TTRMQuery* query);
  virtual void TraceExecute(TTRMQuery* query);
  virtual void TraceFetch(TTRMQuery* query);
  virtual void TraceConnect(TTRMDatabase* database);
  virtual void TraceDisconnect(TTRMDatabase* database);
  virtual void TraceStartTransaction(TTRMTransaction* transaction);
  virtual void TraceCommit(TTRMTransaction* transaction);
  virtual void TraceSavepoint(TTRMTransaction* transaction, const AnsiString& name, Integer kind);
  virtual void TraceCommitRetaining(TTRMTransaction* transaction);
  virtual void TraceRollback(TTRMTransaction* transaction);
  virtual void TraceRollbackRetaining(TTRMTransaction* transaction);
  virtual void TraceServiceAttach(TComponent* service);
  virtual void TraceServiceDetach(TComponent* service);
  virtual void TraceServiceQuery(TComponent* service);
  virtual void TraceServiceStart(TComponent* service);

  void PostTrace(const AnsiString& text, TTraceDataType dataType);

  // The writer thread, nullptr while none runs (for tests).
  TMonitorWriterThread* WriterThread() const { return FWriter.get(); }

 private:
  bool OpenShared();
  bool Wanted(Integer interestOffset) const;
  void TraceTransaction(TTRMTransaction* transaction, const AnsiString& action);
  void StopWriter(bool dropQueue);

  bool FActive = true;
  std::unique_ptr<TSQLMonitorShared> FShared;
  std::mutex FWriterLock;
  std::unique_ptr<TMonitorWriterThread> FWriter;
};

// The hook, created on first use; nullptr once the library shuts down.
TTRMSQLMonitorHook* MonitorHook();
// True while the block is not open yet or a monitor is attached.
bool TracingWanted();

// Calls trace with the hook when tracing is wanted and the hook exists, so
// that an unmonitored program formats nothing.
template <typename F>
void TraceToMonitor(F trace) {
  if (TracingWanted())
    if (TTRMSQLMonitorHook* hook = MonitorHook())
      trace(*hook);
}
