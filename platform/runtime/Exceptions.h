// The runtime's exception family. Every error of the runtime and of the
// libraries above it is an Exception (or a descendant) carrying a
// Windows-1251 message; EAbort is the silent abort that no dialog shows.
#pragma once

#include <exception>

#include "platform/runtime/System.h"

class Exception : public TObject, public std::exception {
  RUNTIME_CLASS(Exception, TObject)
 public:
  explicit Exception(AnsiString message = AnsiString(), Integer helpContext = 0)
      : FMessage(std::move(message)), FHelpContext(helpContext) {}

  const AnsiString& Message() const { return FMessage; }
  void SetMessage(const AnsiString& value) { FMessage = value; }
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer value) { FHelpContext = value; }

  // The message bytes as they stand (Windows-1251).
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  AnsiString FMessage;
  Integer FHelpContext;
};

// Declares an exception class that adds nothing but its name.
#define RUNTIME_EXCEPTION(ThisClass, ParentClass) \
  class ThisClass : public ParentClass {          \
    RUNTIME_CLASS(ThisClass, ParentClass)         \
   public:                                        \
    using ParentClass::ParentClass;               \
  };

RUNTIME_EXCEPTION(EAbort, Exception)
RUNTIME_EXCEPTION(EConvertError, Exception)
RUNTIME_EXCEPTION(EVariantError, Exception)
RUNTIME_EXCEPTION(EDatabaseError, Exception)
RUNTIME_EXCEPTION(EUpdateError, EDatabaseError)
RUNTIME_EXCEPTION(EListError, Exception)
RUNTIME_EXCEPTION(EStringListError, Exception)
RUNTIME_EXCEPTION(EStreamError, Exception)
RUNTIME_EXCEPTION(EFCreateError, EStreamError)
RUNTIME_EXCEPTION(EFOpenError, EStreamError)
RUNTIME_EXCEPTION(EReadError, EStreamError)
RUNTIME_EXCEPTION(EWriteError, EStreamError)
RUNTIME_EXCEPTION(EFilerError, EStreamError)
RUNTIME_EXCEPTION(EClassNotFound, EFilerError)
RUNTIME_EXCEPTION(EInvalidOperation, Exception)
RUNTIME_EXCEPTION(EComponentError, Exception)
RUNTIME_EXCEPTION(EInvalidCast, Exception)
RUNTIME_EXCEPTION(EOutOfResources, Exception)
RUNTIME_EXCEPTION(EInOutError, Exception)
RUNTIME_EXCEPTION(EIniFileException, Exception)
RUNTIME_EXCEPTION(ERegistryException, Exception)
RUNTIME_EXCEPTION(EThread, Exception)
RUNTIME_EXCEPTION(EAssertionFailed, Exception)
RUNTIME_EXCEPTION(EPropertyError, Exception)
RUNTIME_EXCEPTION(EExternal, Exception)
RUNTIME_EXCEPTION(EIntError, EExternal)
RUNTIME_EXCEPTION(EDivByZero, EIntError)
RUNTIME_EXCEPTION(ERangeError, EIntError)
RUNTIME_EXCEPTION(EIntOverflow, EIntError)
RUNTIME_EXCEPTION(EMathError, EExternal)
RUNTIME_EXCEPTION(EInvalidOp, EMathError)
RUNTIME_EXCEPTION(EZeroDivide, EMathError)
RUNTIME_EXCEPTION(EOverflow, EMathError)
RUNTIME_EXCEPTION(EUnderflow, EMathError)
RUNTIME_EXCEPTION(EAccessViolation, EExternal)

// An operating-system error with its error code (errno on this platform).
class EOSError : public Exception {
  RUNTIME_CLASS(EOSError, Exception)
 public:
  explicit EOSError(AnsiString message = AnsiString(), Integer errorCode = 0)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  Integer ErrorCode;
};

// Raises the silent abort.
[[noreturn]] void Abort();

// Raises EOSError for the calling thread's last system error (errno), with
// the system's description of it.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(Integer errorCode);

// Runs body, then cleanup. When body throws, cleanup runs too and the
// exception goes on.
template <class Body, class Cleanup>
void TryFinally(Body&& body, Cleanup&& cleanup) {
  try {
    body();
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}
