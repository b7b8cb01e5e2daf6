// The program's start-up time: from exec to the painted main window,
// connected to a fresh ledger database and showing its book year. The bench
// starts itself as a child process in a program folder of its own (orvek.ini
// for the embedded engine, data/orvek.fdb made by scripts/create-db.sh); the
// child builds the application and the main window as the entry does and
// reports when the first paint after the connection has happened. Printed:
// the best of the runs from exec with the child's processor time, the
// child's steps, the largest first, and, from fresh processes of their own,
// the first attach of a process alone (the embedded engine starting: its
// plugins, character sets and the Unicode library it searches for), against
// which the program's own work is the rest.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "app/QZDm.h"
#include "app/QZLog.h"
#include "ledger/LedgerWindows.h"
#include "platform/ui/WidgetBridge.h"
#include "script/HostModules.h"

namespace {

constexpr int kRuns = 5;

long long MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Waits for the main window's first paint once it is connected and shows
// its year.
class PaintWatch : public QObject {
 public:
  long long PaintedAt = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && MainForm && MainForm->Activated && QZDm &&
        QZDm->Connected && !MainForm->YearGod.empty() && PaintedAt == 0 &&
        watched == MainForm->WindowHandle())
      PaintedAt = MonotonicNs();
    return false;
  }
};

double SecondsOf(const timeval& t) {
  return t.tv_sec + t.tv_usec / 1e6;
}

enum class TChildKind { Startup, FirstAttach };

// The child: the entry's steps, with a clock between them. Prints
// "step nanoseconds" lines, "cpu <user s> <system s>" and "painted
// <monotonic ns>"; the first-attach child stops after the first attach.
int RunChild(int argc, char** argv, const QString& programDir, TChildKind kind) {
  std::vector<std::pair<std::string, long long>> steps;
  long long last = MonotonicNs();
  auto step = [&](const char* name) {
    const long long now = MonotonicNs();
    steps.emplace_back(name, now - last);
    last = now;
  };
  QApplication qtApplication(argc, argv);
  step("application object");
  mvRegisterHostModules();
  RegisterLedgerWindows();
  Application->Initialize();
  step("script modules and ledger windows");
  Application->CreateForm(MainForm);
  QZDm->ProgramDir = FromQString(programDir);
  QZDm->QZLog->Folder = QZDm->ProgramDir;
  step("main window and data modules");
  if (kind == TChildKind::FirstAttach) {
    const bool connected = QZDm->ConnectDatabase();
    step("(the first attach alone)");
    std::printf("step %lld %s\n", steps.back().second, steps.back().first.c_str());
    delete MainForm;
    return connected ? 0 : 1;
  }
  PaintWatch watch;
  qtApplication.installEventFilter(&watch);
  MainForm->Show();
  step("showing the window");
  while (!MainForm->Activated)
    Application->HandleMessage();
  step("activation: connecting, year, menu");
  while (watch.PaintedAt == 0)
    Application->HandleMessage();
  step("first paint after connecting");
  const long long painted = watch.PaintedAt;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (!QZDm->Connected) {
    std::printf("failed not connected\n");
    return 1;
  }
  // The attach alone, measured again on the warm engine.
  QZDm->db->Close();
  const long long attachStart = MonotonicNs();
  QZDm->db->Open();
  steps.emplace_back("(a second attach alone)", MonotonicNs() - attachStart);
  for (const auto& [name, ns] : steps)
    std::printf("step %lld %s\n", ns, name.c_str());
  std::printf("cpu %.3f %.3f\n", SecondsOf(usage.ru_utime), SecondsOf(usage.ru_stime));
  std::printf("painted %lld\n", painted);
  std::fflush(stdout);
  qtApplication.removeEventFilter(&watch);
  delete MainForm;
  return 0;
}

struct TRun {
  double TotalMs = 0;
  double UserS = 0;  // the child's processor time until the paint
  double SystemS = 0;
  double BeforeMainMs = 0;  // exec and loading the libraries
  std::vector<std::pair<std::string, double>> Steps;
};

bool RunOnce(const QString& self, const QString& programDir, const QString& mode, TRun& run) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const long long started = MonotonicNs();
  child.start(self, {mode, programDir});
  if (!child.waitForFinished(60000) || child.exitCode() != 0) {
    std::fprintf(stderr, "the child failed: %s\n", child.readAllStandardOutput().constData());
    return false;
  }
  long long stepsNs = 0;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    if (line.startsWith("painted ")) {
      run.TotalMs = (line.mid(8).toLongLong() - started) / 1e6;
    } else if (line.startsWith("cpu ")) {
      const QList<QByteArray> times = line.mid(4).split(' ');
      run.UserS = times.value(0).toDouble();
      run.SystemS = times.value(1).toDouble();
    } else if (line.startsWith("step ")) {
      const QByteArray rest = line.mid(5);
      const int space = rest.indexOf(' ');
      const long long ns = rest.left(space).toLongLong();
      const std::string name = rest.mid(space + 1).toStdString();
      run.Steps.emplace_back(name, ns / 1e6);
      if (name[0] != '(')
        stepsNs += ns;
    }
  }
  run.BeforeMainMs = run.TotalMs - stepsNs / 1e6;
  return mode != "--child" || run.TotalMs > 0;
}

// The step of a run by its name; 0 when absent.
double StepMs(const TRun& run, const std::string& name) {
  for (const auto& [stepName, ms] : run.Steps)
    if (stepName == name)
      return ms;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child")
    return RunChild(argc, argv, QString::fromLocal8Bit(argv[2]), TChildKind::Startup);
  if (argc == 3 && std::string(argv[1]) == "--first-attach")
    return RunChild(argc, argv, QString::fromLocal8Bit(argv[2]), TChildKind::FirstAttach);

  QCoreApplication application(argc, argv);
  QTemporaryDir folder;
  const QString programDir = folder.path();
  QDir(programDir).mkpath("data");
  {
    QFile ini(programDir + "/orvek.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write("[db]\r\nmode=fbembed\r\n");
  }
  QProcess create;
  create.start(ORVEK_SOURCE_DIR "/scripts/create-db.sh", {programDir + "/data/orvek.fdb"});
  if (!create.waitForFinished(120000) || create.exitCode() != 0) {
    std::fprintf(stderr, "cannot create the database: %s\n",
                 create.readAllStandardError().constData());
    return 1;
  }

  std::vector<TRun> runs;
  for (int i = 0; i < kRuns; ++i) {
    TRun run;
    if (!RunOnce(QCoreApplication::applicationFilePath(), programDir, "--child", run))
      return 1;
    runs.push_back(run);
  }
  double firstAttachMs = 0;
  for (int i = 0; i < kRuns; ++i) {
    TRun run;
    if (!RunOnce(QCoreApplication::applicationFilePath(), programDir, "--first-attach", run))
      return 1;
    const double ms = StepMs(run, "(the first attach alone)");
    firstAttachMs = i == 0 ? ms : std::min(firstAttachMs, ms);
  }
  const TRun& best = *std::min_element(
      runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.TotalMs < b.TotalMs; });
  std::printf(
      "start-up, exec to the painted connected main window: %.0f ms (best of %d; target 300 ms); "
      "processor time %.0f ms user, %.0f ms system\n",
      best.TotalMs, kRuns, best.UserS * 1000, best.SystemS * 1000);
  std::vector<std::pair<std::string, double>> steps = best.Steps;
  steps.emplace_back("exec and loading the libraries", best.BeforeMainMs);
  std::sort(steps.begin(), steps.end(),
            [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [name, ms] : steps)
    std::printf("  %7.1f ms  %s\n", ms, name.c_str());
  std::printf("  %7.1f ms  (the first attach of a fresh process alone, best of %d)\n",
              firstAttachMs, kRuns);
  return 0;
}
