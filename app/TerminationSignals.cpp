#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "platform/ui/Forms.h"

namespace {

int GPipe[2] = {-1, -1};
std::function<void()> GOnSignal;

void SignalArrived(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(GPipe[1], &byte, 1);
  errno = saved;
}

void DrainAndHandle() {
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
  }
  InstallHandlers();
}

void ReclaimTerminationSignals() {
  if (GOnSignal)
    InstallHandlers();
}
