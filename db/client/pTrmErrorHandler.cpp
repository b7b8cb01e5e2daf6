/*
 * Sorts server errors into kinds, rewrites some of their messages and lets an event decide whether
 * they are raised. Errors reach the one registered handler through a callback that its constructor
 * installs and its destructor removes. DoOnErrorEvent first runs AnalyzeError, which picks the
 * kind from the error codes, may replace the message and announces a lost connection to the
 * databases concerned; it then calls OnTRMErrorEvent with the result. The outcome stays in public
 * fields until the next error overwrites it.
 */
#include "db/client/pTrmErrorHandler.h"

#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMDatabase.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/SysUtils.h"

namespace {

TpTrmErrorHandler* RegisteredHandler = nullptr;

AnsiString TrimBlanksAndBreaks(const AnsiString& s) {
  size_t first = s.find_first_not_of(" \t\r\n");
  if (first == AnsiString::npos)
    return "";
  size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

// The null is a constant initialiser, applied before any dynamic initialisation, so a lookup that
// another unit installs during static initialisation is not overwritten.
TConstraintMessageLookup ConstraintMessageLookup = nullptr;

TpTrmErrorHandler* GlobalErrorHandler() {
  return RegisteredHandler;
}

void TErrorLexems::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TErrorLexems*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  Constraint = other->Constraint;
  Index = other->Index;
  Exception = other->Exception;
  At = other->At;
}

TpTrmErrorHandler::TpTrmErrorHandler(TComponent* owner) : TComponent(owner) {
  if (RegisteredHandler && !ComponentState().Contains(csDesigning))
    throw ::Exception("Instance of TpTRMErroHandler already exists");
  RegisteredHandler = this;
  // The callback captures nothing and reads RegisteredHandler on each call, so it follows a
  // handler that replaces another one in design mode.
  SetStatusErrorHandler([](TObject* sender, ETRMInterBaseError& error, bool& doRaise) {
    if (RegisteredHandler && !RegisteredHandler->ComponentState().Contains(csDesigning))
      RegisteredHandler->DoOnErrorEvent(sender, error, doRaise);
  });
}

TpTrmErrorHandler::~TpTrmErrorHandler() {
  // In design mode a newer handler may have taken over the registration; destroying the older one
  // must then leave the callback in place.
  if (RegisteredHandler == this) {
    RegisteredHandler = nullptr;
    SetStatusErrorHandler(nullptr);
  }
}

TTRMTransaction* TpTrmErrorHandler::TransactionOf(TObject* sender) {
  if (auto* query = dynamic_cast<TTRMQuery*>(sender))
    return query->Transaction();
  if (auto* database = dynamic_cast<TTRMDatabase*>(sender))
    return database->DefaultTransaction();
  return nullptr;
}

TTRMDatabase* TpTrmErrorHandler::DatabaseOf(TObject* sender) {
  if (auto* database = dynamic_cast<TTRMDatabase*>(sender))
    return database;
  if (auto* query = dynamic_cast<TTRMQuery*>(sender))
    return query->Database();
  if (auto* transaction = dynamic_cast<TTRMTransaction*>(sender))
    return transaction->GetMainDatabase();
  return nullptr;
}

bool TpTrmErrorHandler::IsLostConnectionCode(Integer code) {
  return code == 335544528 || code == 335544721 || (code >= 335544723 && code <= 335544727) ||
         code == 335544741;
}

void TpTrmErrorHandler::DoOnErrorEvent(TObject* sender, ETRMError& e, bool& doRaise) {
  // The analysis must come first: the event receives LastErrorKind and the message that
  // AnalyzeError may have rewritten. Without an event, doRaise stays as it came in.
  AnalyzeError(sender, e);
  if (!OnTRMErrorEvent)
    return;
  OnTRMErrorEvent(sender, e, LastErrorKind, doRaise);
  // When the event suppresses a lost connection, the failed operation must not go on as if it had
  // succeeded, so Abort leaves it by an exception. A database that is restoring its connection is
  // exempt.
  if (LastErrorKind == keLostConnect && !doRaise) {
    auto* database = dynamic_cast<TpTRMDatabase*>(DatabaseOf(sender));
    if (!database || !database->IsRestoringConnection())
      Abort();
  }
}

void TpTrmErrorHandler::ShortenUserException(TObject* sender, AnsiString& message) {
  const AnsiString& word = FErrorLexems.Exception;
  for (int pass = 0; pass < 2; ++pass) {
    Integer p = Pos(word, AnsiLowerCase(message));
    if (p > 0)
      message = Copy(message, p + 10, Integer(message.size()));
  }
  // When the text before the first dot is no number, StrToInt raises; the message then stays as
  // far as it was cut and ExceptionNumber keeps the -1 set by AnalyzeError.
  try {
    Integer c = Pos(".", message);
    if (c > 0) {
      ExceptionNumber = StrToInt(Copy(message, 1, c - 1));
      message = TrimBlanksAndBreaks(Copy(message, c + 1, Integer(message.size())));
      ExceptionName = "Unknown";
    }
    TTRMTransaction* transaction = TransactionOf(sender);
    TTRMDatabase* database = transaction ? transaction->DefaultDatabase() : nullptr;
    if (database && database->GetIsFirebird() && database->GetServerMajorVersion() > 1) {
      Integer d = Pos(".", message);
      if (d > 0) {
        ExceptionName = Copy(message, 1, d - 1);
        message = Copy(message, d + 1, Integer(message.size()));
      }
      Integer i = Pos(FErrorLexems.At, AnsiLowerCase(message));
      if (i >= 1 && i < Integer(message.size()) - 3 && message[i + 1] == ' ')
        message = Copy(message, 1, i - 1);
    }
  } catch (const ::Exception&) {
  }
}

// The lookup runs statements of its own, whose failures pass through this
// handler again: it must not replace the error being analysed, and the
// results of that nested analysis are overwritten by the caller's.
AnsiString TpTrmErrorHandler::RepositoryText(TObject* sender, const AnsiString& constraintName) {
  TTRMTransaction* transaction = TransactionOf(sender);
  if (!ConstraintMessageLookup || !transaction || constraintName.empty())
    return AnsiString();
  try {
    return ConstraintMessageLookup(transaction, constraintName);
  } catch (const ::Exception&) {
    return AnsiString();
  }
}

void TpTrmErrorHandler::AnalyzeError(TObject* sender, ETRMError& e) {
  ConstraintName.clear();
  ExceptionNumber = -1;
  LastErrorKind = keOther;
  // Kind and constraint are held in locals until the end, because a repository lookup can run a
  // nested analysis that overwrites the public fields.
  TKindIBError kind = keOther;
  AnsiString constraint;
  AnsiString message = e.Message();
  // The first matching branch wins. The options govern the message, not the kind: a unique
  // violation is reported as keUniqueViolation even when oeUniqueViolation is off, but its
  // constraint name is then left empty.
  if (e.SQLCode == -836) {
    kind = keException;
    if (Options.Contains(oeException))
      ShortenUserException(sender, message);
  } else if (e.SQLCode == -803 && (e.IBErrorCode == 335544349 || e.IBErrorCode == 335544665)) {
    kind = keUniqueViolation;
    if (Options.Contains(oeUniqueViolation)) {
      constraint = ExtractConstraintName(e.IBMessage);
      AnsiString text = RepositoryText(sender, constraint);
      message = text.empty() ? e.IBMessage : text;
    }
  } else if (e.SQLCode == -551) {
    kind = keSecurity;
  } else if (e.SQLCode == -530 && e.IBErrorCode == 335544466) {
    kind = keForeignKey;
    constraint = ExtractConstraintName(e.IBMessage);
    if (Options.Contains(oeForeignKey)) {
      AnsiString text = RepositoryText(sender, constraint);
      if (!text.empty())
        message = text;
    }
  } else if (e.SQLCode == -297) {
    kind = keCheck;
    if (Options.Contains(oeCheck)) {
      constraint = ExtractConstraintName(e.IBMessage);
      AnsiString text = RepositoryText(sender, constraint);
      message = text.empty() ? e.IBMessage : text;
    }
  } else if (IsLostConnectionCode(e.IBErrorCode) ||
             (e.SQLCode == -902 && e.IBErrorCode == 335544721)) {
    if (e.IBErrorCode == 335544528) {
      if (TTRMDatabase* database = DatabaseOf(sender)) {
        // A failure while closing is swallowed, since it would otherwise replace the error being
        // analysed.
        try {
          database->CloseConnection(true);
        } catch (const ::Exception&) {
        }
      }
    }
    kind = keLostConnect;
    LastErrorKind = kind;  // the lost-connection handlers may read it
    if (Options.Contains(oeLostConnect))
      BroadcastLostConnect(DatabaseOf(sender), e);
  }
  LastErrorKind = kind;
  ConstraintName = constraint;
  e.SetMessage(message);
}

// Splits the text at blanks and line breaks, ignoring double quotes, and stops at the first other
// word after "constraint" or "index". In 'violation of constraint "PK_A" on table "T"' the word
// constraint sets found, and the blank after PK_A ends the loop with that name in word.
AnsiString TpTrmErrorHandler::ExtractConstraintName(const AnsiString& text) const {
  AnsiString word;
  bool found = false;
  for (char c : text) {
    if (c == '"')
      continue;
    if (c == '\n' || c == '\r' || c == ' ') {
      AnsiString lower = AnsiLowerCase(word);
      if (lower == FErrorLexems.Constraint || lower == FErrorLexems.Index) {
        found = true;
      } else if (found && !word.empty()) {
        break;
      }
      word.clear();
      continue;
    }
    word += c;
  }
  if (!word.empty() && word.back() == '.')
    word.pop_back();
  return word;
}

void TpTrmErrorHandler::BroadcastLostConnect(TTRMDatabase* database, ETRMError& e) {
  if (database) {
    auto* db = dynamic_cast<TpTRMDatabase*>(database);
    if (db && db->Connected()) {
      TOnLostConnectActions actions = laCloseConnect;
      db->DoOnLostConnect(e, actions);
    }
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(DatabaseListLock());
  // Walks a copy, since a lost-connection handler may add or remove databases and so invalidate
  // the list's iterators. The mutex is recursive, so a handler on this thread may lock it again.
  for (TTRMDatabase* each : std::vector<TTRMDatabase*>(DatabaseList())) {
    auto* db = dynamic_cast<TpTRMDatabase*>(each);
    if (!db || !db->Connected())
      continue;
    TOnLostConnectActions actions = laCloseConnect;
    db->DoOnLostConnect(e, actions);
  }
}

// --- Published properties

void TpTrmErrorHandler::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
}

// These words are compared with lower-cased server text, so a word set here has to be in lower
// case to match.
[[maybe_unused]] const bool kTErrorLexemsProperties = RegisterProperties<TErrorLexems>(
    Property("Constraint", &TErrorLexems::Constraint, &TErrorLexems::Constraint)
        .Stored(&TErrorLexems::IsConstraintStored),
    Property("Index", &TErrorLexems::Index, &TErrorLexems::Index)
        .Stored(&TErrorLexems::IsIndexStored),
    Property("Exception", &TErrorLexems::Exception, &TErrorLexems::Exception)
        .Stored(&TErrorLexems::IsExceptionStored),
    Property("At", &TErrorLexems::At, &TErrorLexems::At).Stored(&TErrorLexems::IsAtStored));

// The default given for Options must equal the member's initialiser: a value equal to the default
// is not stored, so a loaded handler keeps what construction gave it.
[[maybe_unused]] const bool kTpTrmErrorHandlerProperties = RegisterProperties<TpTrmErrorHandler>(
    Property("Options", &TpTrmErrorHandler::Options, &TpTrmErrorHandler::Options)
        .Default(TOptionsErrorHandler{oeException, oeLostConnect}),
    Property("ErrorLexems", &TpTrmErrorHandler::ErrorLexems),
    Property("OnTRMErrorEvent", &TpTrmErrorHandler::OnTRMErrorEvent,
             &TpTrmErrorHandler::OnTRMErrorEvent));
