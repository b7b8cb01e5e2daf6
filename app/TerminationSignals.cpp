#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/ui/Forms.h"

namespace {

int GPipe[2] = {-1, -1};
std::function<void()> GOnSignal;

// How long the GUI thread may leave a signal untaken before the watchdog
// ends the program: it is then blocked, in a database call that waits on a
// server that does not answer, for one.
constexpr auto kGrace = std::chrono::milliseconds(500);

// Signals that arrived and signals the GUI thread took, counted; the
// watchdog waits on GArrival for each arrival.
std::atomic<unsigned> GArrived{0};
std::atomic<unsigned> GTaken{0};
std::atomic<int> GLastSignal{0};
sem_t GArrival;

void SignalArrived(int signal) {
  const int saved = errno;
  GLastSignal = signal;
  ++GArrived;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(GPipe[1], &byte, 1);
  sem_post(&GArrival);
  errno = saved;
}

// Ends the program when the GUI thread does not take a signal in time. Ending
// it there is safe for the data: every write of the program is a
// transaction of the server or engine, or a file that replaces another in
// one step, and an interrupted restore is finished at the next start.
void Watch() {
  for (;;) {
    while (sem_wait(&GArrival) != 0) {
    }
    const unsigned arrived = GArrived;
    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    while (GTaken < arrived && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (GTaken < arrived)
      _exit(128 + GLastSignal);
  }
}

void StartWatchdog() {
  static bool started = false;
  if (started || sem_init(&GArrival, 0, 0) != 0)
    return;
  started = true;
  std::thread(Watch).detach();
}

void DrainAndHandle() {
  GTaken = GArrived.load();
  char bytes[16];
  while (read(GPipe[0], bytes, sizeof bytes) > 0) {
  }
  if (!GOnSignal)
    return;
  try {
    GOnSignal();
  } catch (...) {
    Application->HandleException(nullptr);
  }
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = GOnSignal ? SignalArrived : SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signal, &action, nullptr);
}

}  // namespace

void CloseOnTerminationSignals(std::function<void()> onSignal) {
  GOnSignal = std::move(onSignal);
  if (GOnSignal && GPipe[0] < 0) {
    if (pipe2(GPipe, O_NONBLOCK | O_CLOEXEC) != 0)
      return;
    auto* notifier =
        new QSocketNotifier(GPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { DrainAndHandle(); });
    StartWatchdog();
  }
  InstallHandlers();
}

void ReclaimTerminationSignals() {
  if (GOnSignal)
    InstallHandlers();
}
