#include "platform/runtime/Exceptions.h"

#include <cerrno>
#include <cstring>

void Abort() {
  throw EAbort("Operation aborted");
}

void RaiseLastOSError() {
  RaiseLastOSError(errno);
}

void RaiseLastOSError(Integer errorCode) {
  // The system's text is ASCII in the C locale, so it is valid Windows-1251.
  AnsiString text =
      "System Error.  Code: " + std::to_string(errorCode) + ".\r\n" + std::strerror(errorCode);
  throw EOSError(text, errorCode);
}
