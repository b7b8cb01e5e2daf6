// A full disk for the tests of copies: while the object lives, no file this
// process writes may grow past a number of bytes, and a write beyond fails
// with an error as it would on a disk without room.
#pragma once

#include <sys/resource.h>

#include <csignal>

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    // Without this the kernel ends the process instead of failing the write.
    FHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit reduced{bytes, FSaved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &reduced);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FSaved{};
  void (*FHandler)(int) = nullptr;
};
