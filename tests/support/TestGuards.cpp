#include "tests/support/TestGuards.h"

#include "tests/support/Printers.h"

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The running test's full name, empty between tests. A fixed buffer, so that
// the signal handler reads it without allocating; the watchdog reads it
// under the lock, the handler without (a fault stops the main thread, which
// alone writes it).
char RunningTest[512];
std::mutex RunningLock;

void Write(const char* text) {
  const size_t length = std::strlen(text);
  for (size_t done = 0; done < length;) {
    const ssize_t n = write(STDERR_FILENO, text + done, length - done);
    if (n <= 0)
      return;
    done += size_t(n);
  }
}

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction PreviousActions[NSIG];

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV, a bad memory access";
    case SIGBUS:
      return "SIGBUS, a bad memory access";
    case SIGFPE:
      return "SIGFPE, an arithmetic fault";
    case SIGILL:
      return "SIGILL, an illegal instruction";
    case SIGABRT:
      return "SIGABRT, an abort or an uncaught exception";
    default:
      return "a fatal signal";
  }
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  Write("\n[  CRASHED ] ");
  Write(RunningTest[0] ? RunningTest : "(between tests)");
  Write(" died of ");
  Write(SignalName(signal));
  Write("\n");
  // The action in place before ours (a sanitizer's report, or the default)
  // takes the signal next: a fault of the running code comes again when
  // the handler returns, a signal sent to the process is sent again.
  sigaction(signal, &PreviousActions[signal], nullptr);
  if (info->si_code <= 0)
    raise(signal);
}

void InstallSignalHandlers() {
  // A stack of its own, so that a stack overflow still names the test
  // (unless a sanitizer has set one already).
  static char alternateStack[64 * 1024];
  stack_t stack{};
  if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE)) {
    stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals)
    sigaction(signal, &action, &PreviousActions[signal]);
}

// Records the running test and watches its time from a thread of its own: a
// test past kTestCeiling is named and the program ends, since a hung test
// never returns to the test runner.
class TTestGuard : public testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const testing::UnitTest&) override {
    FWatchdog = std::thread([this] { Watch(); });
  }
  void OnTestProgramEnd(const testing::UnitTest&) override {
    {
      std::lock_guard lock(RunningLock);
      FEnded = true;
    }
    FWake.notify_all();
    FWatchdog.join();
  }
  void OnTestStart(const testing::TestInfo& test) override {
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    std::lock_guard lock(RunningLock);
    std::snprintf(RunningTest, sizeof RunningTest, "%s", name.c_str());
    FStarted = std::chrono::steady_clock::now();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard lock(RunningLock);
    RunningTest[0] = '\0';
  }

 private:
  void Watch() {
    std::unique_lock lock(RunningLock);
    while (!FEnded) {
      FWake.wait_for(lock, std::chrono::seconds(1));
      if (!RunningTest[0] || std::chrono::steady_clock::now() - FStarted < Stretched(kTestCeiling))
        continue;
      std::fflush(stdout);
      const std::string line = "\n[  TIMEOUT ] " + std::string(RunningTest) +
                               " still running after " +
                               std::to_string(Stretched(kTestCeiling).count()) + " s: stopped\n";
      Write(line.c_str());
      _exit(EXIT_FAILURE);
    }
  }

  std::thread FWatchdog;
  std::condition_variable FWake;
  bool FEnded = false;
  std::chrono::steady_clock::time_point FStarted;
};

}  // namespace

void InstallTestGuards() {
  // What a test printed before a crash is not lost in the output's buffer.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  InstallSignalHandlers();
  testing::UnitTest::GetInstance()->listeners().Append(new TTestGuard);
}
