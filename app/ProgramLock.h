// One program per program folder: the running program holds an exclusive
// lock on a file of its folder, which the system releases however the
// program ends, so a second program started on the same folder finds it
// taken.
#pragma once

#include "platform/runtime/System.h"

class TProgramLock {
 public:
  TProgramLock() = default;
  ~TProgramLock();
  TProgramLock(const TProgramLock&) = delete;
  TProgramLock& operator=(const TProgramLock&) = delete;

  // Takes the lock on file (created private when missing); false when
  // another program holds it. A file that cannot be opened at all (a folder
  // the user may not write to) locks nothing and is no reason to stop.
  bool Acquire(const AnsiString& file);

 private:
  int FHandle = -1;
};
