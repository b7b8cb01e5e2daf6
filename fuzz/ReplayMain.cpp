// The replay program of a fuzz target in the normal build: feeds each file
// named on the command line, and each file of each folder named there, once
// to the target's entry point. An input that crashes the target, hangs it,
// trips a sanitizer or runs past its time limit fails the run; so does
// finding no input at all.
//
// The time limit is libFuzzer's option -timeout=SECONDS: 3 by default, where
// the corpora's inputs take hundredths of a second. It counts the processor
// time of the thread that replays, so that a machine busy with other work
// does not fail a quick input; an input still running after it is named and
// the run ends.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultTimeoutSeconds = 3;

// The files named, and those of the folders named in name order.
std::vector<fs::path> Inputs(const std::vector<std::string>& names) {
  std::vector<fs::path> inputs;
  for (const std::string& name : names) {
    const fs::path path(name);
    if (!fs::is_directory(path)) {
      inputs.push_back(path);
      continue;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(path))
      if (entry.is_regular_file())
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
  }
  return inputs;
}

// The processor time a thread's clock has counted, in nanoseconds.
std::int64_t ProcessorTime(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Watches the replaying thread: ends the program, naming the input, when
// one input has used more processor time than the limit.
class TWatchdog {
 public:
  explicit TWatchdog(int seconds) : FLimit(std::int64_t(seconds) * 1000000000) {
    pthread_getcpuclockid(pthread_self(), &FClock);
    FThread = std::thread([this] { Watch(); });
  }
  ~TWatchdog() {
    {
      std::lock_guard lock(FMutex);
      FStopping = true;
    }
    FWake.notify_one();
    FThread.join();
  }
  void Start(const fs::path& input) {
    std::lock_guard lock(FMutex);
    FInput = input.string();
    FStart = ProcessorTime(FClock);
    FRunning = true;
  }
  void Finish() {
    std::lock_guard lock(FMutex);
    FRunning = false;
  }

 private:
  void Watch() {
    std::unique_lock lock(FMutex);
    while (!FWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return FStopping; })) {
      if (FRunning && ProcessorTime(FClock) - FStart > FLimit) {
        std::fprintf(stderr, "%s ran longer than %lld s: too slow\n", FInput.c_str(),
                     static_cast<long long>(FLimit / 1000000000));
        std::fflush(stderr);
        std::_Exit(1);
      }
    }
  }

  const std::int64_t FLimit;
  clockid_t FClock{};
  std::mutex FMutex;
  std::condition_variable FWake;
  std::string FInput;
  std::int64_t FStart = 0;
  bool FRunning = false;
  bool FStopping = false;
  std::thread FThread;
};

}  // namespace

int main(int argc, char** argv) {
  int timeout = kDefaultTimeoutSeconds;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (argument.starts_with("-timeout="))
      timeout = std::max(1, std::atoi(argv[i] + 9));
    else
      names.emplace_back(argument);
  }
  const std::vector<fs::path> inputs = Inputs(names);
  if (inputs.empty()) {
    std::fprintf(stderr, "%s: no input files (usage: %s [-timeout=SECONDS] FILE-OR-FOLDER...)\n",
                 argv[0], argv[0]);
    return 2;
  }
  TWatchdog watchdog(timeout);
  for (const fs::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
      return 2;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Named before it runs, so that a crash's report says which input it was.
    std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
    std::fflush(stdout);
    watchdog.Start(path);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    watchdog.Finish();
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
