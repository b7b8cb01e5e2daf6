/*
 * Turns a non-blocking flock into a one-instance check; the descriptor stays open in the object
 * until destruction, because closing it gives up the lock.
 */
#include "app/ProgramLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "app/QZFiles.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"

TProgramLock::~TProgramLock() {
  if (FHandle >= 0)
    ::close(FHandle);
}

bool TProgramLock::Acquire(const AnsiString& file) {
  const int handle = ::open(ToNativePath(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                            PrivateFileMode(ExtractFileDir(file)));
  if (handle < 0)
    return true;
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may overwrite it.
    const bool taken = errno == EWOULDBLOCK;
    ::close(handle);
    return !taken;
  }
  FHandle = handle;
  return true;
}
