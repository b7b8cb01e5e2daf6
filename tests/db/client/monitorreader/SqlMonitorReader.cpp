// A monitoring program for the tests: attaches to the SQL monitor's shared
// block as a second process and prints every chunk it takes up, one line
// each: "chunk <type> <size> <time stamp> <text as hex>".
//
//   sqlmonitor_reader <name suffix> <marker> <timeout ms>
//     reads until a chunk contains <marker> or the time runs out.
//   sqlmonitor_reader <name suffix> --attach-and-die
//     attaches and ends without reading or detaching (a monitor that died).
//   sqlmonitor_reader <name suffix> --open [uid]
//     opens the objects as every process of the library does (as user uid,
//     when given, dropping root's rights first), prints "opened <created
//     0|1> <monitor count>", closes them once a line (or the end) comes on
//     its input and prints "closed".
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "db/client/TRMSQLMonitor.h"
#include "platform/runtime/SysUtils.h"

namespace {

using namespace SQLMonitorBlock;

const Integer kInterests[] = {TransactionInterest, ConnectInterest, FetchInterest, ExecuteInterest,
                              PrepareInterest};

void Attach(TSQLMonitorShared& shared) {
  for (Integer offset : kInterests)
    shared.Increment(offset);
  shared.Increment(MonitorCount);
}

void Detach(TSQLMonitorShared& shared) {
  for (Integer offset : kInterests)
    shared.DecrementIfPositive(offset);
  shared.DecrementIfPositive(MonitorCount);
}

std::string Hex(const char* bytes, Integer size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (Integer i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// One round of the handshake: announce readiness, wait for the writer, take
// up the chunk. False when no chunk came within the wait.
bool ReadChunk(TSQLMonitorShared& shared, Cardinal waitMs, std::string& text) {
  if (shared.Increment(ReaderCount) >= shared.Value(MonitorCount))
    shared.ReadEvent.Set();
  if (!shared.WriteEvent.Wait(waitMs)) {
    shared.DecrementIfPositive(ReaderCount);
    return false;
  }
  // A block left by a writer that died may hold any size: never read beyond
  // the text area.
  Integer size = shared.Value(BufferSize);
  if (size < 0 || size > TextSize)
    size = 0;
  text.assign(shared.Text(), static_cast<size_t>(size));
  std::printf("chunk %d %d %.10f %s\n", shared.Value(TraceType), size, shared.TimeStamp(),
              Hex(text.data(), size).c_str());
  std::fflush(stdout);
  if (shared.DecrementIfPositive(ReaderCount) <= 0) {
    shared.ReadEvent.Reset();
    shared.ReadFinishedEvent.Set();
  }
  shared.WriteFinishedEvent.Wait(waitMs);
  return true;
}

// Another user's process: no supplementary groups, that user's group and id.
bool BecomeUser(uid_t uid) {
  return setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0;
}

int OpenAndClose() {
  {
    TSQLMonitorShared shared;
    std::printf("opened %d %d\n", shared.Created() ? 1 : 0, shared.Value(MonitorCount));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
  }
  std::printf("closed\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  SetSQLMonitorNameSuffix(argv[1]);
  try {
    if (std::strcmp(argv[2], "--open") == 0) {
      if (argc > 3 && !BecomeUser(static_cast<uid_t>(std::stoul(argv[3])))) {
        std::printf("error cannot become user %s\n", argv[3]);
        return 4;
      }
      return OpenAndClose();
    }
    TSQLMonitorShared shared;
    Attach(shared);
    std::printf("ready\n");
    std::fflush(stdout);
    if (std::strcmp(argv[2], "--attach-and-die") == 0)
      std::_Exit(0);
    const std::string marker = argv[2];
    const Cardinal timeout = argc > 3 ? static_cast<Cardinal>(std::stoul(argv[3])) : 20000;
    const Cardinal started = GetTickCount();
    std::string text;
    bool seen = false;
    while (!seen && GetTickCount() - started < timeout)
      if (ReadChunk(shared, 200, text))
        seen = text.find(marker) != std::string::npos;
    Detach(shared);
    std::printf(seen ? "done\n" : "timeout\n");
    return seen ? 0 : 1;
  } catch (const Exception& e) {
    std::printf("error %s\n", e.Message().c_str());
    return 3;
  }
}
