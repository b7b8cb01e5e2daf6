// The database error family: errors that the server or the client library
// reports through the status vector (ETRMInterBaseError) and errors the
// layer finds itself (ETRMClientError, with a code into ClientErrorTexts).
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "db/client/IBClientLibrary.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"

class ETRMError : public EDatabaseError {
  RUNTIME_CLASS(ETRMError, EDatabaseError)
 public:
  // IBErrorCode is taken from the calling thread's status vector (word 2).
  ETRMError(Integer code, TObject* raiser, const AnsiString& text);

  // Replaces ErrorText and rebuilds the message.
  void SetErrorText(const AnsiString& text);

  Integer SQLCode;
  Integer IBErrorCode;
  AnsiString RaiserName;
  AnsiString SQLMessage;
  AnsiString IBMessage;
  AnsiString CustomMessage;
  AnsiString ErrorText;
  TObject* Raiser;  // not owned

 protected:
  // For the descendants that fill the message parts before the message is built.
  ETRMError(Integer code, TObject* raiser, const AnsiString& text, const AnsiString& ibMessage,
            const AnsiString& sqlMessage, const AnsiString& customMessage);
  void BuildMessage();
};

class ETRMInterBaseError : public ETRMError {
  RUNTIME_CLASS(ETRMInterBaseError, ETRMError)
 public:
  ETRMInterBaseError(Integer sqlCode, const AnsiString& ibMessage, const AnsiString& sqlMessage,
                     const AnsiString& customMessage, TObject* raiser);

  // Every error code of the status vector, in order: the first is
  // IBErrorCode, the others say more (why a write failed, which side of a
  // foreign key was missing).
  std::vector<Integer> StatusCodes;
  bool HasStatusCode(Integer code) const;
};

class ETRMClientError : public ETRMError {
  RUNTIME_CLASS(ETRMClientError, ETRMError)
 public:
  using ETRMError::ETRMError;
};

inline constexpr Integer ClientErrorCount = 79;

// The format text of client error `code` (0 to 78).
const char* ClientErrorText(Integer code);

// Raises the thread's status vector as an ETRMInterBaseError, unless the
// process-wide error handler clears DoRaise: then it returns normally and
// the failed call looks successful to its caller.
void RaiseStatusError(IIBClientLibrary* library, TObject* raiser);

// Raises ETRMClientError with SQLCode `code` and its text formatted with args.
[[noreturn]] void RaiseClientError(Integer code, std::initializer_list<TVarRec> args = {});
// Raises ETRMClientError with SQLCode -1 and the formatted text.
[[noreturn]] void RaiseClientErrorFmt(const AnsiString& format,
                                      std::initializer_list<TVarRec> args = {});

// True when the thread's status vector holds one of the error codes.
bool CheckStatusVector(std::initializer_list<ISC_STATUS> codes);
// The error and number codes of the calling thread's status vector, in order.
std::vector<Integer> StatusVectorCodes();

// The process-wide error handler sees every status error before it is
// raised (the error handler component installs itself here). It may change
// the error, clear doRaise, or raise an exception of its own.
using TStatusErrorHandler =
    std::function<void(TObject* raiser, ETRMInterBaseError& error, bool& doRaise)>;
void SetStatusErrorHandler(TStatusErrorHandler handler);
