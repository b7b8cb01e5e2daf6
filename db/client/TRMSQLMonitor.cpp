/*
 * Passes traces of database activity from this process to monitors, through a block of shared
 * memory and a set of named semaphores. A Trace method builds its text only when the counts in the
 * block show that it is wanted, and PostTrace queues it for a writer thread started at need. The
 * thread takes the block's mutex, cuts the text into chunks and hands them over one at a time by
 * means of four events. With no monitor attached the queue is dropped, and monitors or readers
 * that stay silent are taken off the counts. MonitorHook makes the process's one hook on first
 * use.
 */
#include "db/client/TRMSQLMonitor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/SysUtils.h"

namespace {

const AnsiString CRLF = "\r\n";

// A static inside a function is built at the first call, so the suffix can also be used by code
// that runs while other static objects are still being set up.
AnsiString& NameSuffix() {
  static AnsiString suffix;
  return suffix;
}

// sem_timedwait takes an absolute CLOCK_REALTIME time, not a duration, and rejects a nanosecond
// part of a full second or more. Hence the carry: 1500 ms added to 10 s 700000000 ns first gives
// 11 s 1200000000 ns, then 12 s 200000000 ns.
timespec DeadlineAfter(Cardinal milliseconds) {
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

// sem_timedwait, continued after signals; true when the semaphore was taken.
bool TimedWait(sem_t* semaphore, Cardinal milliseconds) {
  // Worked out once, before the loop: as the deadline is absolute, a wait resumed after a signal
  // runs only for the time that is left.
  const timespec deadline = DeadlineAfter(milliseconds);
  for (;;) {
    if (sem_timedwait(semaphore, &deadline) == 0)
      return true;
    if (errno != EINTR)
      return false;
  }
}

// Objects are created with the process's umask; any user's process may open
// them, so they are made readable and writable for everyone. The C library
// keeps a named semaphore "/NAME" as the file sem.NAME in /dev/shm.
void OpenToEveryone(const AnsiString& semaphoreName) {
  // substr(1) drops the leading slash, so "/NAME" becomes /dev/shm/sem.NAME. With a umask of 022
  // the 0666 given to sem_open ends up as 0644, which would keep other users from opening the
  // semaphore for writing. The result is not checked: if chmod fails, the semaphore just keeps the
  // rights it has.
  chmod(("/dev/shm/sem." + semaphoreName.substr(1)).c_str(), 0666);
}

}  // namespace

// Names are put together when objects are opened or unlinked, so a new suffix does not touch
// objects that are already open. Programs meet in the same block only if they use the same suffix.
void SetSQLMonitorNameSuffix(const AnsiString& suffix) {
  NameSuffix() = suffix;
}

AnsiString SQLMonitorObjectName(const AnsiString& baseName) {
  return "/" + baseName + NameSuffix();
}

// ---------------------------------------------------------------------------
// Shared event

TSharedEvent::~TSharedEvent() {
  if (FSemaphore != SEM_FAILED)
    sem_close(FSemaphore);
}

bool TSharedEvent::Create(const AnsiString& name, bool initiallySet) {
  // With O_CREAT alone, sem_open would open a semaphore left from an earlier run and ignore the
  // initial value given here. Removing the name first gives a new one with the right count; a
  // process that still has the old one open keeps that one.
  sem_unlink(name.c_str());
  FSemaphore = sem_open(name.c_str(), O_CREAT, 0666, initiallySet ? 1 : 0);
  if (FSemaphore == SEM_FAILED)
    return false;
  OpenToEveryone(name);
  return true;
}

bool TSharedEvent::OpenExisting(const AnsiString& name) {
  FSemaphore = sem_open(name.c_str(), 0);
  return FSemaphore != SEM_FAILED;
}

// The event is a semaphore whose count stands for the state: 0 is not set, 1 is set. Set posts
// only at 0, so setting twice in a row still leaves 1.
void TSharedEvent::Set() {
  int value = 0;
  if (sem_getvalue(FSemaphore, &value) == 0 && value <= 0)
    sem_post(FSemaphore);
}

void TSharedEvent::Reset() {
  // Takes the count down until nothing is left, without ever blocking, so the event ends up not
  // set whatever the count was.
  while (sem_trywait(FSemaphore) == 0) {
  }
}

bool TSharedEvent::Wait(Cardinal milliseconds) {
  // A successful wait takes the count from 1 to 0, which would make the event look reset; the post
  // below brings it back to 1. False means that the time ran out or the wait failed.
  if (!TimedWait(FSemaphore, milliseconds))
    return false;
  sem_post(FSemaphore);  // a manual-reset event stays set for the others
  return true;
}

// ---------------------------------------------------------------------------
// Shared block

namespace {

const char* const kSharedMemName = "TRM.SQL.MONITOR.SharedMem";
const char* const kMutexName = "TRM.SQL.MONITOR.Mutex";
const char* const kWriteEventName = "TRM.SQL.MONITOR.WriteEvent";
const char* const kWriteFinishedEventName = "TRM.SQL.MONITOR.WriteFinishedEvent";
const char* const kReadEventName = "TRM.SQL.MONITOR.ReadEvent";
const char* const kReadFinishedEventName = "TRM.SQL.MONITOR.ReadFinishedEvent";

}  // namespace

TSQLMonitorShared::TSQLMonitorShared() {
  using namespace SQLMonitorBlock;
  const AnsiString name = SQLMonitorObjectName(kSharedMemName);
  // O_EXCL lets exactly one process succeed in creating the block, and that one becomes the
  // creator, which makes the semaphores and clears the fields. The others get EEXIST and open what
  // is there. The mode is set again by fchmod because the umask cuts down the one given here.
  FMapping = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  FCreated = FMapping >= 0;
  if (!FCreated && errno == EEXIST)
    FMapping = shm_open(name.c_str(), O_RDWR, 0666);
  if (FMapping < 0)
    RaiseShared(errno);
  if (FCreated)
    fchmod(FMapping, 0666);
  // An opener may come between the creator's shm_open and its ftruncate:
  // both give the block its size, so neither maps an empty object.
  if (ftruncate(FMapping, Size) != 0)
    RaiseShared(errno);
  OpenEvents(FCreated);
  FView = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, FMapping, 0);
  if (FView == MAP_FAILED) {
    FView = nullptr;
    RaiseShared(errno);
  }
  if (FCreated) {
    // The fields in this range are 32-bit integers, hence the step of 4. Only the creator clears
    // them: an opener doing so would wipe out the interests and counts of monitors already
    // attached.
    for (Integer offset = TransactionInterest; offset <= BufferSize; offset += 4)
      SetValue(offset, 0);
    SetValue(ReaderCount, 0);
    SetValue(MonitorCount, 0);
  }
  // A process that died attached may have left the counts below 0.
  if (Value(MonitorCount) < 0)
    SetValue(MonitorCount, 0);
  if (Value(ReaderCount) < 0)
    SetValue(ReaderCount, 0);
}

void TSQLMonitorShared::OpenEvents(bool create) {
  const AnsiString mutexName = SQLMonitorObjectName(kMutexName);
  // Only the creator may unlink and make the semaphores anew. An opener that did so would end up
  // with a different set from the other processes, and neither side would see the other's signals.
  // The mutex starts at 1, which means free.
  if (create) {
    sem_unlink(mutexName.c_str());
    FMutex = sem_open(mutexName.c_str(), O_CREAT, 0666, 1);
    if (FMutex != SEM_FAILED)
      OpenToEveryone(mutexName);
  } else {
    FMutex = sem_open(mutexName.c_str(), 0);
  }
  if (FMutex == SEM_FAILED)
    RaiseShared(errno);
  struct TEventEntry {
    TSharedEvent& Event;
    const char* Name;
    bool InitiallySet;
  };
  // Only WriteFinishedEvent starts out set, since no write is under way in a new block. The order
  // of the initialisers must follow the fields of TEventEntry, whose first member is a reference
  // to the event itself.
  const TEventEntry events[] = {{WriteEvent, kWriteEventName, false},
                                {WriteFinishedEvent, kWriteFinishedEventName, true},
                                {ReadEvent, kReadEventName, false},
                                {ReadFinishedEvent, kReadFinishedEventName, false}};
  for (const TEventEntry& entry : events) {
    const AnsiString name = SQLMonitorObjectName(entry.Name);
    const bool ok =
        create ? entry.Event.Create(name, entry.InitiallySet) : entry.Event.OpenExisting(name);
    if (!ok)
      RaiseShared(errno);
  }
}

TSQLMonitorShared::~TSQLMonitorShared() {
  if (FView)
    munmap(FView, SQLMonitorBlock::Size);
  if (FMapping >= 0)
    close(FMapping);
  if (FMutex != SEM_FAILED)
    sem_close(FMutex);
}

// Removes only the names, under the current suffix. Processes that have the objects open go on
// using them, while the next TSQLMonitorShared finds no block and creates a new set.
void UnlinkSQLMonitorObjects() {
  shm_unlink(SQLMonitorObjectName(kSharedMemName).c_str());
  for (const char* name : {kMutexName, kWriteEventName, kWriteFinishedEventName, kReadEventName,
                           kReadFinishedEventName})
    sem_unlink(SQLMonitorObjectName(name).c_str());
}

void TSQLMonitorShared::RaiseShared(Integer error) {
  RaiseClientError(54, {error});
}

int32_t* TSQLMonitorShared::Field(Integer offset) const {
  // The offset counts bytes from the start of the view, not integers, and the view must be mapped.
  return reinterpret_cast<int32_t*>(static_cast<char*>(FView) + offset);
}

Integer TSQLMonitorShared::Value(Integer offset) const {
  return __atomic_load_n(Field(offset), __ATOMIC_SEQ_CST);
}

void TSQLMonitorShared::SetValue(Integer offset, Integer value) {
  __atomic_store_n(Field(offset), value, __ATOMIC_SEQ_CST);
}

Integer TSQLMonitorShared::Increment(Integer offset) {
  return __atomic_add_fetch(Field(offset), 1, __ATOMIC_SEQ_CST);
}

// Returns the new count, or the unchanged count when it was 0 or less: 2 gives 1, 1 gives 0, and 0
// stays 0. When another process changes the field in between, the exchange fails and loads the
// current number into value, so the loop tests it again before the next try and the count is not
// taken below 0.
Integer TSQLMonitorShared::DecrementIfPositive(Integer offset) {
  int32_t value = __atomic_load_n(Field(offset), __ATOMIC_SEQ_CST);
  while (value > 0) {
    if (__atomic_compare_exchange_n(Field(offset), &value, value - 1, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST))
      return value - 1;
  }
  return value;
}

double TSQLMonitorShared::TimeStamp() const {
  double value = 0;
  // memcpy copies the double without asking that its offset in the block be aligned. Unlike the
  // integer fields it is not read or written atomically; the writer sets it while it holds the
  // mutex.
  std::memcpy(&value, static_cast<char*>(FView) + SQLMonitorBlock::TimeStamp, sizeof value);
  return value;
}

void TSQLMonitorShared::SetTimeStamp(double value) {
  std::memcpy(static_cast<char*>(FView) + SQLMonitorBlock::TimeStamp, &value, sizeof value);
}

void TSQLMonitorShared::LockMutex() {
  // Waits in rounds of one second, MutexAbandonRounds at most. The method returns in either case,
  // so a caller cannot tell a mutex taken normally from one taken over.
  for (Integer round = 0; round < MutexAbandonRounds; ++round)
    if (TimedWait(FMutex, 1000))
      return;
  // Abandoned by a writer that died holding it: ownership passes to us.
}

void TSQLMonitorShared::UnlockMutex() {
  int value = 0;
  // Posts only when the count is 0. If a writer that was given up on unlocks after the one that
  // took over, the count stays at 1 and does not let two writers in at once.
  if (sem_getvalue(FMutex, &value) == 0 && value <= 0)
    sem_post(FMutex);
}

// ---------------------------------------------------------------------------
// Trace texts

AnsiString EscapeTraceText(const AnsiString& text) {
  AnsiString escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    // Without the cast, bytes from 128 up would be negative where char is signed, pass the test
    // for control characters and be escaped too. As it is, a byte of 7 becomes "#$07", while tabs,
    // line ends and non-ASCII text stay as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 && byte != '\t' && byte != '\n' && byte != '\r')
      escaped += "#$" + IntToHex(static_cast<Integer>(byte), 2);
    else
      escaped += c;
  }
  return escaped;
}

std::vector<AnsiString> SplitTraceText(const AnsiString& text) {
  std::vector<AnsiString> chunks;
  // Each chunk but the last has exactly TextSize bytes, so a text of 2 * TextSize + 1 bytes gives
  // three chunks, the last with one byte. Empty text gives no chunk, and then nothing is sent.
  for (size_t start = 0; start < text.size(); start += SQLMonitorBlock::TextSize)
    chunks.push_back(text.substr(start, SQLMonitorBlock::TextSize));
  return chunks;
}

// ---------------------------------------------------------------------------
// Writer thread

TMonitorWriterThread::TMonitorWriterThread(TSQLMonitorShared* shared)
    : TThread(true), FShared(shared) {}

// The thread is created suspended, and one that was never started has no loop to end, so waiting
// is left out for it. Otherwise the thread must have ended before the queue and its lock are
// destroyed.
TMonitorWriterThread::~TMonitorWriterThread() {
  if (!Suspended()) {
    Stop();
    WaitFor();
  }
}

void TMonitorWriterThread::Enqueue(std::unique_ptr<TTRMTraceObject> trace) {
  std::lock_guard lock(FQueueLock);
  FQueue.push_back(std::move(trace));
}

void TMonitorWriterThread::Stop() {
  // The flag ends the loop even with traces still queued; Terminate alone would let the loop go on
  // until the queue is empty.
  FStopRequested = true;
  Terminate();
}

// Not Terminate: a thread terminated before it got to run would skip its
// loop, and its queue with it.
void TMonitorWriterThread::Finish() {
  FFinishRequested = true;
}

Integer TMonitorWriterThread::QueueCount() {
  std::lock_guard lock(FQueueLock);
  return static_cast<Integer>(FQueue.size());
}

// Ownership passes to the caller, and the lock is released before the trace is sent, so that
// callers of Enqueue are not held up by a slow monitor. Null means that the queue is empty.
std::unique_ptr<TTRMTraceObject> TMonitorWriterThread::Head() {
  std::lock_guard lock(FQueueLock);
  if (FQueue.empty())
    return nullptr;
  std::unique_ptr<TTRMTraceObject> head = std::move(FQueue.front());
  FQueue.pop_front();
  return head;
}

void TMonitorWriterThread::FreeQueue() {
  std::lock_guard lock(FQueueLock);
  FQueue.clear();
}

void TMonitorWriterThread::Execute() {
  // A stop request ends the loop at once; otherwise the queue is emptied
  // before the thread ends (terminated or asked to finish).
  while (!FStopRequested && ((!Terminated() && !FFinishRequested) || QueueCount() > 0)) {
    // Without a monitor nobody would take the traces, so they are dropped here and the queue does
    // not grow. This also lets a thread asked to finish come to its end, as the queue is empty at
    // the next test.
    if (FShared->Value(SQLMonitorBlock::MonitorCount) == 0) {
      FreeQueue();
      Sleep(50);
      continue;
    }
    std::unique_ptr<TTRMTraceObject> trace = Head();
    if (!trace) {
      Sleep(50);
      continue;
    }
    Send(*trace);
  }
  // Drops what a stop request left in the queue, and what was added after the last test of the
  // loop.
  FreeQueue();
}

void TMonitorWriterThread::Send(const TTRMTraceObject& trace) {
  FShared->LockMutex();
  // Releases the mutex on every way out, including the early return below and an exception thrown
  // while the text is escaped or split.
  struct TUnlock {
    TSQLMonitorShared* Shared;
    ~TUnlock() { Shared->UnlockMutex(); }
  } unlock{FShared};
  // Tested again under the mutex, because waiting for it may have taken long enough for the last
  // monitor to leave.
  if (FShared->Value(SQLMonitorBlock::MonitorCount) == 0)
    return;
  // The mutex is taken once for the whole record: the block's semaphore is
  // not recursive, so the per-chunk re-entry of the handshake is implied.
  for (const AnsiString& chunk : SplitTraceText(EscapeTraceText(trace.Text)))
    SendChunk(trace, chunk);
}

// Must be called with the block's mutex held, and with a chunk of at most TextSize bytes, since it
// is copied without a length check.
void TMonitorWriterThread::SendChunk(const TTRMTraceObject& trace, const AnsiString& chunk) {
  using namespace SQLMonitorBlock;
  FShared->SetValue(TraceType, static_cast<Integer>(trace.DataType));
  FShared->SetTimeStamp(trace.TimeStamp);
  FShared->SetValue(BufferSize, static_cast<Integer>(chunk.size()));
  std::memcpy(FShared->Text(), chunk.data(), chunk.size());
  // The chunk and its fields are complete in the block before the wait, so they are in place when
  // WriteEvent tells the readers to read.
  WaitForReaders();
  FShared->WriteFinishedEvent.Reset();
  // Must be cleared before WriteEvent is set. If it were still set from the chunk before,
  // WaitForReadFinished would return at once, and the next chunk could overwrite this one before
  // it was read.
  FShared->ReadFinishedEvent.Reset();
  FShared->WriteEvent.Set();
  WaitForReadFinished();
  // Taken down before WriteFinishedEvent is set, so that the writer does not leave both events set
  // at the same time.
  FShared->WriteEvent.Reset();
  FShared->WriteFinishedEvent.Set();
}

// A monitor that does not take up the chunk within a round is written off.
// The readers reset the read event once they have read; one the writer set
// itself has no reader to reset it, and left set it would let every later
// hand-over through at once, so that a monitor that died later would never
// be written off.
void TMonitorWriterThread::WaitForReaders() {
  using namespace SQLMonitorBlock;
  bool setHere = false;
  // Each second without ReadEvent takes one monitor off the count. With a single dead monitor the
  // count goes from 1 to 0 after the first round, the writer sets the event itself, and the next
  // Wait succeeds at once and ends the loop.
  while (!FShared->ReadEvent.Wait(1000)) {
    const Integer monitors = FShared->DecrementIfPositive(MonitorCount);
    if (FShared->Value(ReaderCount) == monitors - 1 || monitors <= 0) {
      FShared->ReadEvent.Set();
      setHere = true;
    }
  }
  if (setHere)
    FShared->ReadEvent.Reset();
}

void TMonitorWriterThread::WaitForReadFinished() {
  using namespace SQLMonitorBlock;
  // Each second without an answer takes one reader off the count. With two silent readers it goes
  // from 2 to 1 in the first round and to 0 in the second; the writer then sets the event itself
  // and the next Wait ends the loop. The event stays set until the next SendChunk resets it.
  while (!FShared->ReadFinishedEvent.Wait(1000)) {
    if (FShared->Value(ReaderCount) <= 0 || FShared->DecrementIfPositive(ReaderCount) == 0)
      FShared->ReadFinishedEvent.Set();
  }
}

// ---------------------------------------------------------------------------
// Hook

namespace {

struct TMonitorState {
  std::mutex Lock;
  std::unique_ptr<TTRMSQLMonitorHook> Hook;
  std::atomic<bool> Finalizing = false;
  std::atomic<TTRMSQLMonitorHook*> Current = nullptr;

  // Finalizing is set before the lock is taken, so a thread that gets the lock in MonitorHook
  // afterwards returns null and does not make a new hook. Current is cleared before the hook goes,
  // as it is read without the lock. Destroying the hook waits for its writer thread.
  ~TMonitorState() {
    Finalizing = true;
    std::lock_guard guard(Lock);
    Current = nullptr;
    Hook.reset();
  }
};

TMonitorState& State() {
  static TMonitorState state;
  return state;
}

// A statement of a buffered dataset is named after the dataset.
AnsiString QueryTraceName(TTRMQuery* query, bool forExecute) {
  // For a query Q owned by a dataset D, this gives "D.Q" when executing and "D" when preparing or
  // fetching. The cast yields null for a missing owner as well, and the query's own name is then
  // used.
  TComponent* owner = query->Owner();
  if (dynamic_cast<TDataSet*>(owner))
    return forExecute ? owner->Name() + "." + query->Name() : owner->Name();
  return query->Name();
}

AnsiString ExecutableSQL(TTRMQuery* query) {
  AnsiString text;
  query->BuildExecutableSQL(false, text);
  return text;
}

// Errors are turned into a text here, so that one value that cannot be converted does not lose the
// rest of the trace. For a BLOB only its id is printed and the contents are not read.
AnsiString ParamTraceValue(TTRMXSQLVAR* var) {
  try {
    if (var->IsNull())
      return "<NULL>";
    switch (var->SQLType()) {
      case SQL_TEXT:
      case SQL_VARYING:
        return "'" + var->AsString() + "'";
      case SQL_BLOB: {
        const ISC_QUAD id = var->AsQuad();
        return "<BLOB> (BLOB_ID=" + IntToStr(id.gds_quad_high) + "," +
               IntToStr(static_cast<Int64>(id.gds_quad_low)) + ")";
      }
      case SQL_ARRAY:
        return "<ARRAY>";
      default:
        return var->AsString();
    }
  } catch (const std::exception&) {
    return "<Can't print value>";
  }
}

}  // namespace

TTRMSQLMonitorHook::TTRMSQLMonitorHook() {
  // A failure to open the block leaves the hook in place but inactive, so database work goes on
  // without tracing.
  FActive = OpenShared();
}

TTRMSQLMonitorHook::~TTRMSQLMonitorHook() {
  StopWriter(true);
}

bool TTRMSQLMonitorHook::OpenShared() {
  try {
    FShared = std::make_unique<TSQLMonitorShared>();
    return true;
  } catch (const Exception&) {
    FShared.reset();
    return false;
  }
}

// Switched off, the hook lets its writer send what is queued before it ends.
void TTRMSQLMonitorHook::SetActive(bool value) {
  // Cleared before the writer is stopped, so that new Trace calls already turn back in Wanted
  // while this thread waits.
  FActive = value;
  if (!value)
    StopWriter(false);
}

// The writer is waited for outside the lock: a call handed to this thread
// meanwhile may post a trace of its own. Without dropQueue the writer ends
// once its queue is sent (or dropped, when no monitor is attached any more).
void TTRMSQLMonitorHook::StopWriter(bool dropQueue) {
  std::unique_ptr<TMonitorWriterThread> writer;
  {
    std::lock_guard lock(FWriterLock);
    // Once the pointer is moved out, FWriter is null, and a trace posted during the wait starts a
    // new writer. If two threads stop at once, only one of them gets the writer to wait for.
    writer = std::move(FWriter);
  }
  if (writer) {
    if (dropQueue)
      writer->Stop();
    else
      writer->Finish();
    writer->WaitFor();
  }
}

Integer TTRMSQLMonitorHook::MonitorCount() const {
  return FShared ? FShared->Value(SQLMonitorBlock::MonitorCount) : 0;
}

// The interest fields are counts, so one interested monitor is enough. A negative offset skips
// that test and asks only whether a monitor is attached.
bool TTRMSQLMonitorHook::Wanted(Integer interestOffset) const {
  if (!FActive || !FShared || FShared->Value(SQLMonitorBlock::MonitorCount) <= 0)
    return false;
  return interestOffset < 0 || FShared->Value(interestOffset) > 0;
}

void TTRMSQLMonitorHook::PostTrace(const AnsiString& text, TTraceDataType dataType) {
  if (!FShared && !OpenShared()) {
    SetActive(false);
    return;
  }
  AnsiString fullText = CRLF + "[Application: " + ExtractFileName(ParamStr(0)) + "]" + CRLF + text;
  // The last monitor may have gone since Wanted was asked. The writer is then stopped and its
  // queue dropped; a later trace starts another one.
  if (FShared->Value(SQLMonitorBlock::MonitorCount) == 0) {
    StopWriter(true);
    return;
  }
  // Held from the test of FWriter to Enqueue, so that StopWriter cannot take the writer away in
  // between.
  std::lock_guard lock(FWriterLock);
  if (!FWriter) {
    FWriter = std::make_unique<TMonitorWriterThread>(FShared.get());
    FWriter->Start();
  }
  // The time is taken here, when the event happens, and not when the writer gets round to sending
  // the trace.
  FWriter->Enqueue(std::make_unique<TTRMTraceObject>(dataType, std::move(fullText), Now()));
}

void TTRMSQLMonitorHook::TracePrepare(TTRMQuery* query) {
  if (!Wanted(SQLMonitorBlock::PrepareInterest))
    return;
  AnsiString text = QueryTraceName(query, false) + ": [Prepare] " + ExecutableSQL(query) + CRLF;
  // Reading the plan may fail; the trace is then still sent, with a note in its place.
  try {
    text += "  Plan: " + query->Plan();
  } catch (const std::exception&) {
    text += "  Plan: Can't retrieve plan ";
  }
  PostTrace(text, tdPrepare);
}

// Belongs after the execution, because it reports the affected rows and the execution time. The
// interest is tested before any text is built, so an unwatched statement costs little.
void TTRMSQLMonitorHook::TraceExecute(TTRMQuery* query) {
  if (!Wanted(SQLMonitorBlock::ExecuteInterest))
    return;
  AnsiString text = QueryTraceName(query, true) + ": [Execute] " + ExecutableSQL(query);
  // These are the values as the server receives them, which may differ from the user's parameters
  // when macros or NULL comparisons were substituted.
  TTRMXSQLDA* params = query->InputParams();
  for (Integer i = 0; i < params->Count(); ++i) {
    TTRMXSQLVAR* var = params->Vars(i);
    text += CRLF + "  " + var->Name() + " = " + ParamTraceValue(var);
  }
  const Byte type = query->StatementType();
  if (type == SQLInsert || type == SQLUpdate || type == SQLDelete) {
    try {
      text += CRLF + "Rows Affected:  " + IntToStr(query->RowsAffected());
    } catch (const std::exception&) {
      text += CRLF + "Rows Affected:  <Can't print value>";
    }
  }
  text += CRLF + "Execute tick count " + IntToStr(static_cast<Int64>(query->ExecTime()));
  PostTrace(text, tdExecute);
}

void TTRMSQLMonitorHook::TraceFetch(TTRMQuery* query) {
  if (!Wanted(SQLMonitorBlock::FetchInterest))
    return;
  AnsiString text = CRLF + QueryTraceName(query, false) + ": [Fetch] " + ExecutableSQL(query);
  TTRMXSQLDA* columns = query->Current();
  // The test of columns covers a query without a result row; the trace then has just the statement
  // and, if reached, the end of file.
  for (Integer i = 0; columns && i < columns->Count(); ++i) {
    TTRMXSQLVAR* var = columns->Vars(i);
    AnsiString value;
    try {
      value = var->IsNull() ? AnsiString("NULL") : var->AsString();
    } catch (const std::exception&) {
      value = "<Can't print value>";
    }
    text += var->Name() + " = " + value + CRLF;
  }
  if (query->Eof())
    text += CRLF + "  End of file reached";
  PostTrace(text, tdFetch);
}

void TTRMSQLMonitorHook::TraceConnect(TTRMDatabase* database) {
  if (Wanted(SQLMonitorBlock::ConnectInterest))
    PostTrace(database->Name() + ": [Connect]", tdConnect);
}

void TTRMSQLMonitorHook::TraceDisconnect(TTRMDatabase* database) {
  if (Wanted(SQLMonitorBlock::ConnectInterest))
    PostTrace(database->Name() + ": [Disconnect]", tdConnect);
}

void TTRMSQLMonitorHook::TraceTransaction(TTRMTransaction* transaction, const AnsiString& action) {
  // A transaction without a default database is not traced, and its id is not asked for.
  if (!transaction->DefaultDatabase() || !Wanted(SQLMonitorBlock::TransactionInterest))
    return;
  PostTrace(transaction->Name() + ": [" + action + "](" +
                IntToStr(static_cast<Int64>(transaction->GetTransactionID())) + ")",
            tdTransaction);
}

void TTRMSQLMonitorHook::TraceStartTransaction(TTRMTransaction* transaction) {
  TraceTransaction(transaction, "Start transaction");
}

void TTRMSQLMonitorHook::TraceCommit(TTRMTransaction* transaction) {
  TraceTransaction(transaction, "Commit (Hard commit)");
}

void TTRMSQLMonitorHook::TraceCommitRetaining(TTRMTransaction* transaction) {
  TraceTransaction(transaction, "Commit retaining (Soft commit)");
}

void TTRMSQLMonitorHook::TraceRollback(TTRMTransaction* transaction) {
  TraceTransaction(transaction, "Rollback");
}

void TTRMSQLMonitorHook::TraceRollbackRetaining(TTRMTransaction* transaction) {
  TraceTransaction(transaction, "Rollback retaining (Soft rollback)");
}

void TTRMSQLMonitorHook::TraceSavepoint(TTRMTransaction* transaction, const AnsiString& name,
                                        Integer kind) {
  if (!transaction->DefaultDatabase() || !Wanted(SQLMonitorBlock::TransactionInterest))
    return;
  static const char* const actions[] = {" [SetSavePoint(", " [RollBackToSavePoint(",
                                        " [ReleaseSavePoint("};
  // Kind 0 sets, 1 rolls back to and 2 releases a savepoint; any other number takes entry 0, which
  // keeps the index inside the table. Kind 1 with transaction T, id 5 and name S gives: T:
  // Transaction(5) - [RollBackToSavePoint("S")]
  const char* action = actions[kind >= 0 && kind <= 2 ? kind : 0];
  PostTrace(transaction->Name() + ": Transaction(" +
                IntToStr(static_cast<Int64>(transaction->GetTransactionID())) + ") -" + action +
                "\"" + name + "\")]",
            tdTransaction);
}

void TTRMSQLMonitorHook::TraceServiceAttach(TComponent* service) {
  // Service traces pass -1 as they are not tied to an interest count: one attached monitor is
  // enough for them to be sent.
  if (Wanted(-1))
    PostTrace(service->Name() + ": [Attach]", tdService);
}

void TTRMSQLMonitorHook::TraceServiceDetach(TComponent* service) {
  if (Wanted(-1))
    PostTrace(service->Name() + ": [Detach]", tdService);
}

void TTRMSQLMonitorHook::TraceServiceQuery(TComponent* service) {
  if (Wanted(-1))
    PostTrace(service->Name() + ": [Query]", tdService);
}

void TTRMSQLMonitorHook::TraceServiceStart(TComponent* service) {
  if (Wanted(-1))
    PostTrace(service->Name() + ": [Start]", tdService);
}

TTRMSQLMonitorHook* MonitorHook() {
  TMonitorState& state = State();
  // Once the hook exists it is returned without taking the lock. The lock serves the first call,
  // where two threads could otherwise each make a hook. Callers must expect null, which is
  // returned once the program is shutting down.
  if (TTRMSQLMonitorHook* hook = state.Current)
    return hook;
  std::lock_guard guard(state.Lock);
  if (state.Finalizing)
    return nullptr;
  if (!state.Hook) {
    state.Hook = std::make_unique<TTRMSQLMonitorHook>();
    state.Current = state.Hook.get();
  }
  return state.Hook.get();
}

bool TracingWanted() {
  TTRMSQLMonitorHook* hook = State().Current;
  // A quick test that neither creates the hook nor takes a lock. It answers true while there is no
  // hook yet, since the number of monitors is not known until one has opened the block.
  return !hook || !hook->SharedOpen() || hook->MonitorCount() > 0;
}
