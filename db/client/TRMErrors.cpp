/*
 * Turns failed client library calls and the layer's own checks into exceptions with one readable
 * message. A failed call leaves its error in the thread's status vector; RaiseStatusError renders
 * that vector into text and shows the exception to the installed handler before it goes on, while
 * RaiseClientError takes a code into the table of texts. ETRMError joins the parts into the final
 * message and copies codes out of the vector while it is being built. The next client call of the
 * thread may overwrite the vector, so the error has to be raised, or the vector copied, before
 * that.
 */
#include "db/client/TRMErrors.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "db/client/StdFuncs.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/CodePages.h"

namespace {

// A text's position is its error code, so a new text belongs at the end, together with a larger
// ClientErrorCount. Adjacent literals are joined by the language: a forgotten comma would merge
// two texts and shift the codes behind it. The placeholders must match the arguments of the
// callers, as with code 37 and "Prepare", which gives "Can't Prepare , because  query is empty".
const char* const ClientErrorTexts[ClientErrorCount] = {
    "Unknown error.",
    "Unsupported feature.",
    "Not permitted.",
    "Temporary file access error.",
    "Database connection timed out.",
    "Cannot set database.",
    "Cannot set transaction.",
    "Operation cancelled at user's request.",
    "DPB Constant (isc_dpb_%s) is unsupported.",
    "DPB Constant (%s) is unknown.",
    "TPB Constant (isc_tpb_%s) is unsupported.",
    "TPB Constant (%s) is unknown.",
    "%s: Cannot perform operation -- DB is not open.",
    "Cannot perform operation -- DB is currently open.",
    "Database name is missing.",
    "%s :Transaction is not active.",
    "%s :Transaction is active.",
    "Timeout values cannot be negative.",
    "%s :No databases are listed in transaction component.",
    "%s :Updating wrong database.",
    "%s :Updating wrong transaction.",
    "Database not assigned for %s.",
    "Transaction not assigned for %s.",
    "XSQLDA index out of range.",
    "XSQLDA name does not exist (%s).",
    "End of file.",
    "Beginning of file.",
    "%s:Invalid statement handle.",
    "Can't %s because %s dataset open.",
    "Can't %s because %s dataset closed.",
    "Unknown SQL Data type (%d).",
    "Invalid column index (index exceeds permitted range).",
    "Invalid parameter index (index exceeds permitted range).",
    "Invalid data conversion.",
    "Column cannot be set to null (%s)",
    "Blob stream cannot be read.",
    "Blob stream cannot be written.",
    "Can't %s , because  query is empty",
    "Can't \"open\" a non-select statement. Use ExecQuery.",
    "No access to field \"%s\".",
    "Field \"%s\" is read-only.",
    "Field \"%s\" not found.",
    "DataSet not in Edit or Insert mode.(%s)",
    "Not editing.",
    "Can't insert into dataset. (%s)",
    "Can't post. (%s) ",
    "Can't update. (%s)",
    "Can't delete from dataset. (%s)",
    "Can't refresh row. (%s)",
    "Buffer not set.",
    "Circular references not permitted.(%s)",
    "SQL Parse Error in :%s \r\n\r\n%s",
    "User abort.",
    "Data set is uni-directional.",
    "Cannot create shared resource. (Windows error %d)",
    "Windows API error. (Windows error %d [$%.8x])",
    "Column lists do not match.",
    "Column types don't match. (From index: %d, To index: %d)",
    "Can't end a shared transaction unless it is forced and equal to the transaction's "
    "TimeoutAction.",
    "Column types \"%s\" is not array field",
    "Dimension %d don't exist in \"%s\" ",
    "SQL Dialect invalid",
    "InterBase library gds32.dll not found in the path. Please install InterBase to use this "
    "functionality",
    "%s is an InterBase6 function. Please upgrade to InterBase6 to use this functonality",
    "InterBase Install DLL ibinstall.dll not found in the path. Please install InterBase 6 to "
    "use this functionality",
    "Cannot perform operation -- service is not attached",
    "Cannot perform operation -- service is attached",
    "Server Name Missing",
    "Query Parameters missing or incorrect",
    "Start Parameters missing or incorrect",
    "Unexpected Output buffer value",
    "Generic ServiceStart not applicable: Use Specific Procedures to set configuration params",
    "SPB Constant Not supported",
    "SPB Constant Unknown",
    "Field Size too small. Field %s.%s",
    "%s. Can't use limited cache. \r\nCachedUpdates must be False,\r\nSelect must have \"Order "
    "by\" clause ,\r\nAll order fields must exist in fields section\r\nSelect can't use params "
    "with prefix \"NEW_\"\r\nUpdateTransaction must be equel Transaction or AutoCommit=True ",
    "Error in %s. FieldList is empty.",
    "%s can't use field \"%s\"",
    "%s is an Firebird 2 function. Please upgrade to Firebird 2 to use this functonality",
};

// The three message parts, always all present.
enum class TErrorMessagePart { RaiserName, SQLMessage, IBMessage };
// Has is indexed by the value of TErrorMessagePart, so its order must follow the enum. Lock guards
// the flags, because errors can be built in several threads at once.
struct TErrorMessageParts {
  std::mutex Lock;
  bool Has[3] = {true, true, true};
};

// The local static is built on first use, so an error raised during the static initialisation of
// another unit already finds its flags.
TErrorMessageParts& ErrorMessageParts() {
  static TErrorMessageParts parts;
  return parts;
}

bool HasPart(TErrorMessagePart part) {
  TErrorMessageParts& parts = ErrorMessageParts();
  std::lock_guard<std::mutex> lock(parts.Lock);
  return parts.Has[static_cast<int>(part)];
}

// Also built on first use, so a handler can be installed from static initialisation. An empty
// function stands for no handler.
TStatusErrorHandler& StatusErrorHandler() {
  static TStatusErrorHandler handler;
  return handler;
}

// Changes ASCII letters alone: "table unknown" becomes "Table unknown", while an empty text or one
// that starts with a digit or a letter of another alphabet stays as it is.
void UpperFirstLetter(AnsiString& text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = text[0] - 'a' + 'A';
}

// A line of the server's text in the program's code page. A file name comes
// back in UTF-8, as the attach sent it; a line that is not UTF-8 throughout
// (Windows-1251 Russian text practically never is) stays as it is.
AnsiString ServerLineText(const AnsiString& line) {
  // The test is a round trip. A UTF-8 line whose characters exist in the code page converts back
  // to the same bytes and is taken converted; if anything was lost on the way, the bytes differ
  // and the original line is kept.
  const AnsiString ansi = Utf8ToAnsi(line);
  return AnsiToUtf8(ansi) == line ? ansi : line;
}

// A null raiser, or one that is not a component, fails the cast and gives an empty name, which
// BuildMessage then leaves out.
AnsiString RaiserNameOf(TObject* raiser) {
  auto* component = dynamic_cast<TComponent*>(raiser);
  return component ? DottedComponentName(component) : AnsiString();
}

}  // namespace

// --- ETRMError ---------------------------------------------------------------

ETRMError::ETRMError(Integer code, TObject* raiser, const AnsiString& text)
    : ETRMError(code, raiser, text, AnsiString(), AnsiString(), AnsiString()) {}

// The members are filled before the body runs, so BuildMessage sees every part. The vector is read
// right here; for an error the layer raises itself, IBErrorCode is therefore whatever the thread's
// last client call left there.
ETRMError::ETRMError(Integer code, TObject* raiser, const AnsiString& text,
                     const AnsiString& ibMessage, const AnsiString& sqlMessage,
                     const AnsiString& customMessage)
    : SQLCode(code),
      IBErrorCode(static_cast<Integer>(StatusVector()[1])),
      RaiserName(RaiserNameOf(raiser)),
      SQLMessage(sqlMessage),
      IBMessage(ibMessage),
      CustomMessage(customMessage),
      ErrorText(text),
      Raiser(raiser) {
  BuildMessage();
}

// The message is a joined copy of the parts. Assigning ErrorText directly would leave the old
// message in place, so changes have to come through here.
void ETRMError::SetErrorText(const AnsiString& text) {
  ErrorText = text;
  BuildMessage();
}

// The parts are joined in a fixed order: raiser, SQL message, server message, custom text, error
// text. A raiser "Form1.Query1" puts its name, a colon and a line break in front; a name of one
// character is left out.
void ETRMError::BuildMessage() {
  AnsiString message;
  if (HasPart(TErrorMessagePart::RaiserName) && RaiserName.size() > 1)
    message += RaiserName + ":\r\n";
  if (HasPart(TErrorMessagePart::SQLMessage))
    message += SQLMessage;
  if (HasPart(TErrorMessagePart::IBMessage))
    message += IBMessage;
  if (!CustomMessage.empty())
    message += CustomMessage;
  message += ErrorText;
  SetMessage(message);
}

// The error text stays empty, since the server's messages already say it. StatusCodes is a copy,
// so HasStatusCode keeps answering for this error after later client calls have reused the vector.
ETRMInterBaseError::ETRMInterBaseError(Integer sqlCode, const AnsiString& ibMessage,
                                       const AnsiString& sqlMessage,
                                       const AnsiString& customMessage, TObject* raiser)
    : ETRMError(sqlCode, raiser, AnsiString(), ibMessage, sqlMessage, customMessage),
      StatusCodes(StatusVectorCodes()) {}

bool ETRMInterBaseError::HasStatusCode(Integer code) const {
  return std::find(StatusCodes.begin(), StatusCodes.end(), code) != StatusCodes.end();
}

// --- Raising -------------------------------------------------------------------

const char* ClientErrorText(Integer code) {
  // A code outside the table, such as -1 or 79, gets text 0, "Unknown error.", instead of reading
  // past the array.
  if (code < 0 || code >= ClientErrorCount)
    return ClientErrorTexts[0];
  return ClientErrorTexts[code];
}

// No raiser is passed, so the message has no name line; texts that mention a component receive its
// name through args.
void RaiseClientError(Integer code, std::initializer_list<TVarRec> args) {
  throw ETRMClientError(code, nullptr, Format(ClientErrorText(code), args));
}

void RaiseClientErrorFmt(const AnsiString& format, std::initializer_list<TVarRec> args) {
  throw ETRMClientError(-1, nullptr, Format(format, args));
}

// There is one handler for the process, and setting a new one replaces it. Passing an empty
// function turns it off, as RaiseStatusError tests it before the call.
void SetStatusErrorHandler(TStatusErrorHandler handler) {
  StatusErrorHandler() = std::move(handler);
}

void RaiseStatusError(IIBClientLibrary* library, TObject* raiser) {
  ISC_STATUS* status = StatusVector();
  Integer sqlCode = library->isc_sqlcode(status);
  std::vector<char> buffer(20480);

  buffer[0] = 0;
  library->isc_sql_interprete(static_cast<short>(sqlCode), buffer.data(), 1024);
  AnsiString sqlMessage(buffer.data());
  // The search is for the two characters backslash and n, which the client's text may hold
  // literally, and not for a line feed.
  for (auto p = sqlMessage.find("\\n"); p != AnsiString::npos; p = sqlMessage.find("\\n"))
    sqlMessage.erase(p, 2);
  if (!sqlMessage.empty()) {
    UpperFirstLetter(sqlMessage);
    if (sqlMessage.back() != '.')
      sqlMessage += '.';
    sqlMessage += "\r\n";
  }

  AnsiString ibMessage;
  ISC_STATUS* position = status;
  buffer[0] = 0;
  // The client moves position past the message it has just written and returns 0 after the last
  // one. The separate pointer keeps status at the start of the vector.
  while (library->isc_interprete(buffer.data(), &position) > 0) {
    AnsiString line = ServerLineText(buffer.data());
    if (line.empty())
      continue;
    UpperFirstLetter(line);
    ibMessage += line;
    if (ibMessage.back() != '.')
      ibMessage += '.';
    ibMessage += "\r\n";
  }

  auto* component = dynamic_cast<TComponent*>(raiser);
  // In the form designer the handler is skipped, so the error goes straight to the designer.
  bool designing = component && component->ComponentState().Contains(csDesigning);
  TStatusErrorHandler handler = StatusErrorHandler();
  // Exceptions are not copied, so the handler sees the error in flight.
  try {
    throw ETRMInterBaseError(sqlCode, ibMessage, sqlMessage, AnsiString(), raiser);
  } catch (ETRMInterBaseError& error) {
    bool doRaise = true;
    if (handler && !designing)
      handler(raiser, error, doRaise);
    // The bare throw passes on the same object, with whatever the handler changed in it. With
    // doRaise cleared the function returns, so callers must not count on it to leave.
    if (doRaise)
      throw;
  }
}

std::vector<Integer> StatusVectorCodes() {
  std::vector<Integer> codes;
  const ISC_STATUS* p = StatusVector();
  const ISC_STATUS* end = p + StatusVectorLength;
  // The vector is a row of clusters, each a kind followed by its data, and kind 0 ends it. The
  // length limit stops the walk if that end mark is absent.
  while (p < end && *p != 0) {
    ISC_STATUS kind = *p;
    // Error and number clusters take two words and yield their second one. For gds A, string s,
    // number 5, end, the result is A and 5. A vector without an error, gds 0, yields a single 0.
    if (kind == isc_arg_gds || kind == isc_arg_number) {
      if (p + 1 >= end)
        break;
      codes.push_back(static_cast<Integer>(p[1]));
      p += 2;
    } else if (kind == isc_arg_cstring) {
      // A counted string takes three words: kind, length and pointer. Advancing by two would read
      // the pointer as the next kind.
      p += 3;
    } else {
      p += 2;
    }
  }
  return codes;
}

bool CheckStatusVector(std::initializer_list<ISC_STATUS> codes) {
  for (Integer found : StatusVectorCodes())
    for (ISC_STATUS code : codes)
      if (found == code)
        return true;
  return false;
}
