// The error handler component: sees every server error before it is
// raised, classifies it, may shorten its message, reacts to a lost
// connection, and lets an event decide whether the error is raised at all.
#pragma once

#include <functional>

#include "db/client/TRMErrors.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/TypInfo.h"

class TTRMDatabase;
class TTRMTransaction;

enum class TOptionErrorHandler {
  oeException,
  oeForeignKey,
  oeLostConnect,
  oeCheck,
  oeUniqueViolation
};
using TOptionsErrorHandler = TSet<TOptionErrorHandler>;
using enum TOptionErrorHandler;
RUNTIME_ENUM_TYPE(TOptionErrorHandler, oeException, oeForeignKey, oeLostConnect, oeCheck,
                  oeUniqueViolation)
RUNTIME_SET_TYPE(TOptionsErrorHandler, TOptionErrorHandler)

enum class TKindIBError {
  keNoError,
  keException,
  keForeignKey,
  keLostConnect,
  keSecurity,
  keCheck,
  keUniqueViolation,
  keOther
};
using enum TKindIBError;

using TOnTRMErrorEvent = std::function<void(TObject* sender, ETRMError& errorValue,
                                            TKindIBError kindIBError, bool& doRaise)>;
RUNTIME_METHOD_TYPE(TOnTRMErrorEvent)

// The words the handler looks for in server messages.
class TErrorLexems : public TPersistent {
  RUNTIME_CLASS(TErrorLexems, TPersistent)
 public:
  AnsiString Constraint = "constraint";
  AnsiString Index = "index";
  AnsiString Exception = "exception";
  AnsiString At = "at";
  void Assign(TPersistent* source) override;

  // Each word is stored only when it differs from its default.
  bool IsConstraintStored() const { return Constraint != "constraint"; }
  bool IsIndexStored() const { return Index != "index"; }
  bool IsExceptionStored() const { return Exception != "exception"; }
  bool IsAtStored() const { return At != "at"; }
};

class TpTrmErrorHandler : public TComponent {
  RUNTIME_CLASS(TpTrmErrorHandler, TComponent)
 public:
  // A second handler outside design mode raises "Instance of
  // TpTRMErroHandler already exists".
  explicit TpTrmErrorHandler(TComponent* owner = nullptr);
  ~TpTrmErrorHandler() override;

  TOptionsErrorHandler Options{oeException, oeLostConnect};
  TErrorLexems* ErrorLexems() const { return &FErrorLexems; }
  TOnTRMErrorEvent OnTRMErrorEvent;

  TKindIBError LastErrorKind = keNoError;
  AnsiString ConstraintName;
  Integer ExceptionNumber = -1;
  AnsiString ExceptionName;

  virtual void DoOnErrorEvent(TObject* sender, ETRMError& e, bool& doRaise);
  void AnalyzeError(TObject* sender, ETRMError& e);
  AnsiString ExtractConstraintName(const AnsiString& text) const;
  void BroadcastLostConnect(TTRMDatabase* database, ETRMError& e);

  static TTRMTransaction* TransactionOf(TObject* sender);
  static TTRMDatabase* DatabaseOf(TObject* sender);
  static bool IsLostConnectionCode(Integer code);

 protected:
  // Stores ErrorLexems.
  void DefineProperties(TFiler* filer) override;

 private:
  void ShortenUserException(TObject* sender, AnsiString& message);
  AnsiString RepositoryText(TObject* sender, const AnsiString& constraintName);
  // Handed out by the const accessor the property registry reads.
  mutable TErrorLexems FErrorLexems;
};

// The registered handler, or none.
TpTrmErrorHandler* GlobalErrorHandler();

// The user text of a constraint in the error-message repository of the
// transaction's database; empty when there is none. The dataset library,
// which keeps the repository's cache, installs it while it is part of the
// program; unset, no constraint has a text. A plain function pointer, so
// that a unit may set it during static initialisation.
using TConstraintMessageLookup = AnsiString (*)(TTRMTransaction* transaction,
                                                const AnsiString& constraintName);
extern TConstraintMessageLookup ConstraintMessageLookup;
