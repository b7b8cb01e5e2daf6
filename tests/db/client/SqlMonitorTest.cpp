#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>

#include <memory>
#include <string>
#include <vector>

#include "db/client/TRMSQLMonitor.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/Cp1251Literal.h"
#include "tests/db/client/StatementFixture.h"

namespace {

// Names of this run's shared objects, set before anything can trace.
const AnsiString kSuffix = ".orvek-test." + std::to_string(getpid());
[[maybe_unused]] const bool kSuffixSet = (SetSQLMonitorNameSuffix(kSuffix), true);

// A monitor process that died never closes its objects, so the names would
// outlive the run.
class RemoveMonitorNames : public testing::Environment {
 public:
  void TearDown() override { UnlinkSQLMonitorObjects(); }
};
[[maybe_unused]] testing::Environment* const kRemoveNames =
    testing::AddGlobalTestEnvironment(new RemoveMonitorNames);

struct TChunk {
  Integer Type = 0;
  Integer Size = 0;
  double Stamp = 0;
  AnsiString Text;
};

AnsiString FromHex(const std::string& hex) {
  AnsiString bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The monitoring program in a process of its own. Its waits are ceilings only:
// a sanitizer build on a loaded machine starts the process in seconds.
class MonitorProcess {
 public:
  explicit MonitorProcess(const QStringList& args) {
    QStringList all{QString::fromStdString(kSuffix)};
    all << args;
    process_.start(SQLMONITOR_READER, all);
  }
  ~MonitorProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  bool WaitReady() {
    while (!output_.contains("ready\n")) {
      if (!process_.waitForReadyRead(60000))
        return false;
      output_ += process_.readAllStandardOutput();
    }
    return true;
  }

  // Waits for the end and parses what was printed.
  std::vector<TChunk> Finish(QString* last = nullptr) {
    process_.waitForFinished(30000);
    output_ += process_.readAllStandardOutput();
    std::vector<TChunk> chunks;
    for (const QByteArray& line : output_.split('\n')) {
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() == 5 && parts[0] == "chunk")
        chunks.push_back({parts[1].toInt(), parts[2].toInt(), parts[3].toDouble(),
                          FromHex(parts[4].toStdString())});
      else if (!line.isEmpty() && last)
        *last = QString::fromLatin1(line);
    }
    return chunks;
  }

 private:
  QProcess process_;
  QByteArray output_;
};

// A process of the library that opens the shared objects (as another user
// when a user id is given) and keeps them until Close.
class OpeningProcess {
 public:
  explicit OpeningProcess(const AnsiString& suffix, const QStringList& userId = {}) {
    process_.start(SQLMONITOR_READER,
                   QStringList{QString::fromStdString(suffix), "--open"} << userId);
  }
  ~OpeningProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }

  // "opened <created 0|1> <monitor count>", or what it printed instead.
  std::string Opened() {
    while (!output_.contains('\n') && process_.waitForReadyRead(60000))
      output_ += process_.readAllStandardOutput();
    output_ += process_.readAllStandardOutput();
    return output_.left(output_.indexOf('\n')).toStdString();
  }

  // True when it closed the objects and ended.
  bool Close() {
    process_.write("\n");
    process_.closeWriteChannel();
    process_.waitForFinished(30000);
    output_ += process_.readAllStandardOutput();
    return output_.endsWith("closed\n");
  }

 private:
  QProcess process_;
  QByteArray output_;
};

// The objects of a suffix of their own for one test, removed afterwards.
class OwnObjectNames {
 public:
  explicit OwnObjectNames(const AnsiString& suffix) { SetSQLMonitorNameSuffix(suffix); }
  ~OwnObjectNames() {
    UnlinkSQLMonitorObjects();
    SetSQLMonitorNameSuffix(kSuffix);
  }
};

// Chunks joined into traces: a trace ends with a chunk shorter than the
// text area.
std::vector<TChunk> Traces(const std::vector<TChunk>& chunks) {
  std::vector<TChunk> traces;
  bool open = false;
  for (const TChunk& chunk : chunks) {
    if (!open)
      traces.push_back({chunk.Type, 0, chunk.Stamp, ""});
    traces.back().Text += chunk.Text;
    traces.back().Size += chunk.Size;
    open = chunk.Size == SQLMonitorBlock::TextSize;
  }
  return traces;
}

const TChunk* FindTrace(const std::vector<TChunk>& traces, const AnsiString& part) {
  for (const TChunk& trace : traces)
    if (trace.Text.find(part) != AnsiString::npos)
      return &trace;
  return nullptr;
}

}  // namespace

TEST(SqlMonitorText, EscapesControlBytesAndCutsChunks) {
  struct Case {
    AnsiString text;
    AnsiString escaped;
  };
  const Case cases[] = {
      {AnsiString("a\x07z"), "a#$07z"},
      {"line\r\nnext\tcol", "line\r\nnext\tcol"},
      {AnsiString("\x00\x08\x0B\x0C\x0E\x1F ", 7), "#$00#$08#$0B#$0C#$0E#$1F "},
      {"Доход "_a, "Доход "_a},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EscapeTraceText(c.text), c.escaped);

  const std::vector<AnsiString> chunks = SplitTraceText(AnsiString(4500, 'x'));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 2002u);
  EXPECT_EQ(chunks[1].size(), 2002u);
  EXPECT_EQ(chunks[2].size(), 496u);
  EXPECT_TRUE(SplitTraceText("").empty());
}

// A block left behind by processes that died: the next opener keeps the
// counts of the living, raises negative ones to 0, and takes over a mutex
// that a dead writer still holds.
TEST(SqlMonitorBlockTest, OpenersRecoverABlockLeftByADeadProcess) {
  OwnObjectNames names(kSuffix + ".block");
  using namespace SQLMonitorBlock;
  TSQLMonitorShared first;
  ASSERT_TRUE(first.Created());
  EXPECT_EQ(first.Value(MonitorCount), 0);
  first.SetValue(MonitorCount, 2);
  first.SetValue(ReaderCount, -3);
  first.SetValue(BufferSize, 99999);
  {
    TSQLMonitorShared second;
    EXPECT_FALSE(second.Created());
    EXPECT_EQ(second.Value(MonitorCount), 2);
    EXPECT_EQ(second.Value(ReaderCount), 0);
    EXPECT_EQ(second.DecrementIfPositive(ReaderCount), 0);
  }
  first.SetValue(MonitorCount, -1);
  TSQLMonitorShared third;
  EXPECT_EQ(third.Value(MonitorCount), 0);

  first.LockMutex();  // and never released, as by a writer that died
  third.LockMutex();
  third.UnlockMutex();
}

// The objects are open to every user whatever the creator's umask: a
// process of another user (tried when the tests run as root) opens them.
TEST(SqlMonitorProcesses, AnotherUsersProcessOpensTheObjects) {
  for (mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const AnsiString suffix = kSuffix + ".mode" + std::to_string(mask);
    OwnObjectNames names(suffix);
    std::unique_ptr<TSQLMonitorShared> creator;
    {
      struct TUmask {
        mode_t Old;
        ~TUmask() { umask(Old); }
      } restore{umask(mask)};
      creator = std::make_unique<TSQLMonitorShared>();
    }
    ASSERT_TRUE(creator->Created());
    for (const char* file :
         {"TRM.SQL.MONITOR.SharedMem", "sem.TRM.SQL.MONITOR.Mutex",
          "sem.TRM.SQL.MONITOR.WriteEvent", "sem.TRM.SQL.MONITOR.WriteFinishedEvent",
          "sem.TRM.SQL.MONITOR.ReadEvent", "sem.TRM.SQL.MONITOR.ReadFinishedEvent"}) {
      struct stat status {};
      ASSERT_EQ(stat(("/dev/shm/" + AnsiString(file) + suffix).c_str(), &status), 0) << file;
      EXPECT_EQ(status.st_mode & 0777, 0666u) << file;
    }
    if (geteuid() == 0) {
      OpeningProcess other(suffix, {"65534"});
      EXPECT_EQ(other.Opened(), "opened 0 0");
      EXPECT_TRUE(other.Close());
    }
  }
}

// A monitor keeps the objects open, attached or not: the program that closes
// them last leaves their names, so that a program started later finds the
// same objects and the monitor in them.
TEST(SqlMonitorProcesses, TheLastProgramToCloseLeavesTheNamesToTheMonitor) {
  using namespace SQLMonitorBlock;
  const AnsiString suffix = kSuffix + ".names";
  OwnObjectNames names(suffix);
  OpeningProcess first(suffix);
  ASSERT_EQ(first.Opened(), "opened 1 0");
  // The monitor opens the block by name, as a monitoring program does.
  const int mapping = shm_open(("/TRM.SQL.MONITOR.SharedMem" + suffix).c_str(), O_RDWR, 0);
  ASSERT_GE(mapping, 0);
  void* view = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, mapping, 0);
  close(mapping);
  ASSERT_NE(view, MAP_FAILED);
  struct TUnmap {
    void* View;
    ~TUnmap() { munmap(View, Size); }
  } unmap{view};
  ASSERT_TRUE(first.Close());

  // It attaches after the last program closed the objects.
  __atomic_add_fetch(reinterpret_cast<int32_t*>(static_cast<char*>(view) + MonitorCount), 1,
                     __ATOMIC_SEQ_CST);
  OpeningProcess later(suffix);
  EXPECT_EQ(later.Opened(), "opened 0 1");
  EXPECT_TRUE(later.Close());
}

// The hook lives as long as the program. A writer thread left by an earlier
// test may still be in a handshake with a monitor that is gone; when its
// round runs out it would write off this test's monitor, or pass for the
// writer this test starts. Each test therefore starts with none.
class SqlMonitorTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    StopWriter();
  }

  // Returns once the writer thread, if any, has ended.
  static void StopWriter() {
    MonitorHook()->SetActive(false);
    MonitorHook()->SetActive(true);
  }
};

TEST_F(SqlMonitorTest, UnmonitoredStatementsStartNoWriter) {
  auto query = Query("select NMR from CLIENT");
  query->ExecQuery();
  while (query->Next()) {
  }
  TTRMSQLMonitorHook* hook = MonitorHook();
  ASSERT_NE(hook, nullptr);
  EXPECT_TRUE(hook->SharedOpen());
  EXPECT_EQ(hook->MonitorCount(), 0);
  EXPECT_FALSE(TracingWanted());
  EXPECT_EQ(hook->WriterThread(), nullptr);
}

TEST_F(SqlMonitorTest, AMonitorInAnotherProcessReceivesTheTrace) {
  const TDateTime stamp = EncodeDate(2024, 3, 15) + 0.5;
  SetNowSource([stamp] { return stamp; });
  struct TRestoreClock {
    ~TRestoreClock() { SetNowSource({}); }
  } restoreClock;
  MonitorProcess monitor({"END-OF-TRACE", "30000"});
  ASSERT_TRUE(monitor.WaitReady());

  Exec("insert into CLIENT (NMR, NAME) values (5, '"_a + "ООО Ромашка"_a + "')");
  auto query = Query("select NMR, NAME from CLIENT where NMR = :N");
  query->SetName("qClients");
  query->ParamByName("N")->SetAsInteger(5);
  query->ExecQuery();
  while (query->Next()) {
  }
  Exec(AnsiString("select 'bell\x07' from RDB$DATABASE"));
  Exec("select '" + AnsiString(4400, 'x') + "' from RDB$DATABASE");
  tr->Commit();
  tr->StartTransaction();
  Exec("select 'END-OF-TRACE' from RDB$DATABASE");

  QString last;
  const std::vector<TChunk> chunks = monitor.Finish(&last);
  EXPECT_EQ(last, "done");
  const std::vector<TChunk> traces = Traces(chunks);
  ASSERT_FALSE(traces.empty());
  for (const TChunk& trace : traces) {
    EXPECT_EQ(trace.Text.find("\r\n[Application: dbclient_tests]\r\n"), 0u);
    EXPECT_DOUBLE_EQ(trace.Stamp, stamp);
  }

  const TChunk* prepare = FindTrace(traces, "qClients: [Prepare] select NMR, NAME from CLIENT");
  ASSERT_NE(prepare, nullptr);
  EXPECT_EQ(prepare->Type, 0);
  EXPECT_NE(prepare->Text.find("\r\n  Plan: PLAN (CLIENT INDEX ("), AnsiString::npos);

  const TChunk* execute = FindTrace(traces, "qClients: [Execute] select NMR");
  ASSERT_NE(execute, nullptr);
  EXPECT_EQ(execute->Type, 1);
  EXPECT_NE(execute->Text.find("\r\n  N = 5\r\nExecute tick count "), AnsiString::npos);

  const TChunk* fetch = FindTrace(traces, "NAME = "_a + "ООО Ромашка"_a);
  ASSERT_NE(fetch, nullptr);
  EXPECT_EQ(fetch->Type, 2);
  EXPECT_NE(
      fetch->Text.find("]\r\n\r\nqClients: [Fetch] select NMR, NAME from CLIENT where NMR = "),
      AnsiString::npos);
  EXPECT_NE(fetch->Text.find("NMR = 5\r\nNAME = "), AnsiString::npos);
  EXPECT_NE(FindTrace(traces, "  End of file reached"), nullptr);

  const TChunk* insert = FindTrace(traces, ": [Execute] insert into CLIENT");
  ASSERT_NE(insert, nullptr);
  EXPECT_NE(insert->Text.find("\r\nRows Affected:  1\r\n"), AnsiString::npos);

  EXPECT_NE(FindTrace(traces, "bell#$07'"), nullptr);
  const TChunk* commit = FindTrace(traces, ": [Commit (Hard commit)](");
  ASSERT_NE(commit, nullptr);
  EXPECT_EQ(commit->Type, 4);
  EXPECT_NE(FindTrace(traces, ": [Start transaction]("), nullptr);

  // The long statement's prepare trace went in pieces of the text area.
  bool split = false;
  for (size_t i = 0; i + 2 < chunks.size(); ++i) {
    if (chunks[i].Size == 2002 && chunks[i + 1].Size == 2002 && chunks[i + 2].Size < 2002) {
      split = true;
      EXPECT_EQ(chunks[i].Type, chunks[i + 2].Type);
    }
  }
  EXPECT_TRUE(split);
}

// The execute trace lists the values the server received: a macro is
// already in the text and is no parameter.
TEST_F(SqlMonitorTest, TheExecuteTraceListsTheValuesTheServerReceived) {
  MonitorProcess monitor({"END-OF-TRACE", "30000"});
  ASSERT_TRUE(monitor.WaitReady());
  auto query = Query("select NMR from CLIENT where NMR = :N order by @@ORD%NMR@");
  query->SetName("qOrdered");
  query->ParamByName("N")->SetAsInteger(6);
  query->ExecQuery();
  query->Close();
  Exec("select 'END-OF-TRACE' from RDB$DATABASE");

  const std::vector<TChunk> traces = Traces(monitor.Finish());
  const TChunk* execute = FindTrace(traces, "qOrdered: [Execute] ");
  ASSERT_NE(execute, nullptr);
  const AnsiString& text = execute->Text;
  const size_t params = text.find("\r\n  ");
  ASSERT_NE(params, AnsiString::npos) << text;
  EXPECT_EQ(text.substr(params, text.find("Execute tick count ") - params), "\r\n  N = 6\r\n")
      << text;
}

// One monitor after another dies attached, each written off by a writer of
// its own: the first write-off must leave the hand-over waiting for the
// monitors counted after it.
TEST_F(SqlMonitorTest, AMonitorThatDiedIsWrittenOff) {
  TTRMSQLMonitorHook* hook = MonitorHook();
  for (int death = 1; death <= 2; ++death) {
    SCOPED_TRACE(death);
    StopWriter();
    {
      MonitorProcess dead({"--attach-and-die"});
      ASSERT_TRUE(dead.WaitReady());
      dead.Finish();
    }
    ASSERT_EQ(hook->MonitorCount(), 1);
    EXPECT_TRUE(TracingWanted());
    Exec("select 1 from RDB$DATABASE");
    // Only a writer counts monitors down. Once the monitor is written off, a
    // trace of the same statement may already have stopped the writer; a
    // writer that is left drops what is queued.
    EXPECT_TRUE(WaitFor([&] { return hook->MonitorCount() == 0; }, 60000));
    EXPECT_FALSE(TracingWanted());
    EXPECT_TRUE(WaitFor(
        [&] { return !hook->WriterThread() || hook->WriterThread()->QueueCount() == 0; }, 60000));
  }
}

// A statement that fails names its owner before its own name; one of a
// dataset is traced under the dataset's name (its execution under both);
// a trace kind no monitor is interested in is not sent.
TEST_F(SqlMonitorTest, TracesNameTheOwnersAndFollowTheInterests) {
  MonitorProcess monitor({"END-OF-TRACE", "30000"});
  ASSERT_TRUE(monitor.WaitReady());
  Exec("insert into CLIENT (NMR, NAME) values (1, 'A')");
  {
    TComponent form;
    form.SetName("Form1");
    auto* broken = new TTRMQuery(&form);
    broken->SetName("qBroken");
    broken->SetDatabase(db.get());
    broken->SetTransaction(tr.get());
    broken->SetSQLText("select NOSUCH from CLIENT");
    EXPECT_THROW(broken->Prepare(), ETRMError);

    TDataSet dataset;
    dataset.SetName("dsClients");
    auto* select = new TTRMQuery(&dataset);
    select->SetName("SelectSQL");
    select->SetDatabase(db.get());
    select->SetTransaction(tr.get());
    select->SetSQLText("select NMR from CLIENT");
    select->ExecQuery();
    while (select->Next()) {
    }
    select->Close();
    select->SetSQLText("insert into CLIENT (NMR, NAME) values (1, 'A')");
    EXPECT_THROW(select->ExecQuery(), ETRMError);
  }
  {
    TSQLMonitorShared shared;
    // Monitors that died attached in earlier tests left their interests.
    const Integer interest = shared.Value(SQLMonitorBlock::FetchInterest);
    shared.SetValue(SQLMonitorBlock::FetchInterest, 0);
    Exec("select 'NO-FETCH-TRACE' from RDB$DATABASE");
    shared.SetValue(SQLMonitorBlock::FetchInterest, interest);
  }
  Exec("select 'END-OF-TRACE' from RDB$DATABASE");

  const std::vector<TChunk> traces = Traces(monitor.Finish());
  const TChunk* prepareError = FindTrace(traces, "Form1.qBroken: [Prepare] ");
  ASSERT_NE(prepareError, nullptr);
  EXPECT_EQ(prepareError->Type, 0);
  EXPECT_NE(prepareError->Text.find("NOSUCH"), AnsiString::npos);
  EXPECT_NE(FindTrace(traces, "dsClients: [Prepare] select NMR from CLIENT"), nullptr);
  EXPECT_NE(FindTrace(traces, "dsClients.SelectSQL: [Execute] select NMR from CLIENT"), nullptr);
  const TChunk* fetch = FindTrace(traces, "\r\ndsClients: [Fetch] select NMR from CLIENT");
  ASSERT_NE(fetch, nullptr);
  EXPECT_EQ(fetch->Type, 2);
  const TChunk* executeError = FindTrace(traces, "dsClients.SelectSQL: [Execute] dsClients");
  ASSERT_NE(executeError, nullptr);
  EXPECT_EQ(executeError->Type, 1);
  EXPECT_NE(executeError->Text.find("INTEG_"), AnsiString::npos);
  EXPECT_NE(FindTrace(traces, "q: [Execute] select 'NO-FETCH-TRACE'"), nullptr);
  EXPECT_EQ(FindTrace(traces, "q: [Fetch] select 'NO-FETCH-TRACE'"), nullptr);
}

// Traces posted before the hook is switched off are still sent.
TEST_F(SqlMonitorTest, SwitchingTheHookOffSendsWhatIsQueued) {
  MonitorProcess monitor({"END-OF-TRACE", "30000"});
  ASSERT_TRUE(monitor.WaitReady());
  for (int i = 0; i < 5; ++i)
    Exec("select 'QUEUED-" + std::to_string(i) + "' from RDB$DATABASE");
  MonitorHook()->SetActive(false);
  Exec("select 'WHILE-OFF' from RDB$DATABASE");
  MonitorHook()->SetActive(true);
  Exec("select 'END-OF-TRACE' from RDB$DATABASE");

  const std::vector<TChunk> traces = Traces(monitor.Finish());
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(FindTrace(traces, "q: [Execute] select 'QUEUED-" + std::to_string(i) + "'"), nullptr)
        << i;
  EXPECT_EQ(FindTrace(traces, "WHILE-OFF"), nullptr);
}
