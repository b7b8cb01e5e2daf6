/*
 * Keeps one server transaction over the databases in FDatabases and tells the objects that depend
 * on it when it starts and ends. A start turns the text lines of FTRParams into a parameter block
 * and hands it, with the database handles, to the client library, which fills FHandle. Commits,
 * rollbacks, timeouts and destruction meet in EndTransaction. Both paths notify the links in
 * FSQLObjects and the handler lists around the server call, and pass its status through Call,
 * which also resets the idle mark of the timeout. The default database and the parameters can be
 * changed only while no transaction is active.
 */
#include "db/client/TRMTransaction.h"

#include <algorithm>
#include <array>
#include <map>

#include "db/client/SQLLogger.h"
#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/TRMBase.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMSQLMonitor.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/SysUtils.h"

namespace {

// The logger entry of a start or an end: the action, the server's id and
// the parameter lines.
void LogTransaction(TTRMTransaction* transaction, const AnsiString& action,
                    const AnsiString& after) {
  // Checked before the entry is put together, because reading the transaction id can cost a query
  // to the server.
  TTRMDatabase* main = transaction->GetMainDatabase();
  if (!main || !main->SQLLogger)
    return;
  main->SQLLogger->WriteLogEntry(
      DottedComponentName(transaction),
      action + "(TransactionID=" + IntToStr(static_cast<Int64>(transaction->GetTransactionID())) +
          ")" + after,
      "TransactionParams:\r\n" + transaction->TRParams()->Text(), 4);
}

const char* EndActionWord(TTransactionAction action) {
  switch (action) {
    case TARollback:
      return "RollBack";
    case TARollbackRetaining:
      return "RollBackRetaining";
    case TACommit:
      return "Commit";
    case TACommitRetaining:
      return "CommitRetaining";
  }
  return "";
}

// Sent before the end so that the server's transaction id can be read.
void TraceTransactionEnd(TTRMTransaction* transaction, TTransactionAction action) {
  TraceToMonitor([&](TTRMSQLMonitorHook& hook) {
    switch (action) {
      case TACommit:
        hook.TraceCommit(transaction);
        break;
      case TACommitRetaining:
        hook.TraceCommitRetaining(transaction);
        break;
      case TARollback:
        hook.TraceRollback(transaction);
        break;
      case TARollbackRetaining:
        hook.TraceRollbackRetaining(transaction);
        break;
    }
  });
}

// The values are the parameter bytes of the server's interface and go into the block unchanged.
// They start at 1, which leaves 0 free to mean an unknown name in TPBCodeOf.
const std::map<AnsiString, Integer>& TPBNames() {
  static const std::map<AnsiString, Integer> names = {{"consistency", 1},
                                                      {"concurrency", 2},
                                                      {"shared", 3},
                                                      {"protected", 4},
                                                      {"exclusive", 5},
                                                      {"wait", 6},
                                                      {"nowait", 7},
                                                      {"read", 8},
                                                      {"write", 9},
                                                      {"lock_read", 10},
                                                      {"lock_write", 11},
                                                      {"verb_time", 12},
                                                      {"commit_time", 13},
                                                      {"ignore_limbo", 14},
                                                      {"read_committed", 15},
                                                      {"autocommit", 16},
                                                      {"rec_version", 17},
                                                      {"no_rec_version", 18},
                                                      {"restart_requests", 19},
                                                      {"no_auto_undo", 20},
                                                      {"no_savepoint", 21}};
  return names;
}

// For ends that must leave nothing open: a retaining action keeps the transaction running, so it
// becomes its closing counterpart, TACommitRetaining giving TACommit. The other two actions pass
// unchanged.
TTransactionAction HardFormOf(TTransactionAction action) {
  if (action == TACommitRetaining)
    return TACommit;
  if (action == TARollbackRetaining)
    return TARollback;
  return action;
}

// One entry of the transaction-existence block of isc_start_multiple.
struct TTransactionExistence {
  // The client library reads an array of these directly, so the order and types of the fields must
  // stay as they are. Both pointers are borrowed and must hold until isc_start_multiple returns.
  isc_db_handle* Database;
  int TPBLength;
  const char* TPB;
};

}  // namespace

Integer TPBCodeOf(const AnsiString& name) {
  auto it = TPBNames().find(name);
  return it == TPBNames().end() ? 0 : it->second;
}

// Builds the block line by line: a version byte, then one byte for each option. The lines
// read_committed, rec_version and nowait give the bytes 3, 15, 17, 7. An empty list gives an empty
// block without the version byte, which leaves the choice of options to the server.
AnsiString BuildTPB(TStrings* params) {
  AnsiString tpb;
  if (params->Count() > 0)
    tpb += static_cast<char>(isc_tpb_version3);
  for (Integer i = 0; i < params->Count(); ++i) {
    TParamBlockLine line;
    if (!ReadParamBlockLine(params, i, "isc_tpb_", line))
      continue;
    Integer code = TPBCodeOf(line.Name);
    if (code == 0)
      RaiseClientError(11, {line.Written});
    // verb_time, commit_time, autocommit and restart_requests are known names but are refused
    // here, with a different error from the one for an unknown name.
    if (code == 12 || code == 13 || code == 16 || code == 19)
      RaiseClientError(10, {line.Name});
    // lock_read and lock_write name their table.
    if (code == 10 || code == 11)
      AppendCounted(tpb, code, line.Value);
    else
      tpb += static_cast<char>(code);
  }
  return tpb;
}

TTRMTransaction::TTRMTransaction(TComponent* owner)
    : TComponent(owner),
      FTRParams(std::make_unique<TStringList>()),
      FOnDestroyHandlers(std::make_unique<TNotifyEventList>()),
      FBeforeStartHandlers(std::make_unique<TNotifyEventList>()),
      FAfterStartHandlers(std::make_unique<TNotifyEventList>()),
      FBeforeEndHandlers(std::make_unique<TEndCallBackList>()),
      FAfterEndHandlers(std::make_unique<TEndCallBackList>()) {
  // The first hook runs before a change and can stop it by raising an error; the second runs after
  // it and marks the built block as out of date.
  FTRParams->OnChanging = [this](TObject* sender) { TRParamsChanging(sender); };
  FTRParams->OnChange = [this](TObject* sender) { TRParamsChanged(sender); };
}

// The order matters: the transaction ends while links and databases are still attached, since
// ending needs both. The timer goes next, so no tick can arrive later, then the destroy handlers
// run from last to first. Links and databases are let go at the end.
TTRMTransaction::~TTRMTransaction() {
  Destroying();
  EndOnDestroy();
  FTimer.reset();
  FOnDestroyHandlers->CallAll(true, this);
  while (!FSQLObjects.empty()) {
    TTRMBase* link = FSQLObjects.back();
    FSQLObjects.pop_back();
    // The link is off the list and has its back pointer cleared before its handler runs, so the
    // handler already sees it as detached.
    link->FTransaction = nullptr;
    link->FTransactionIndex = -1;
    if (link->OnTransactionDestroying)
      link->OnTransactionDestroying(link);
  }
  for (TTRMDatabase* database : FDatabases) {
    Integer index = database->IndexOfTransaction(this);
    if (index >= 0)
      database->RemoveTransaction(index);
  }
}

void TTRMTransaction::EndOnDestroy() {
  if (!Active())
    return;
  // Errors are swallowed because this runs inside the destructor, where an escaping exception
  // would end the process. The forced, closing form of the action is used so that the server isn't
  // left with an open transaction.
  try {
    EndTransaction(HardFormOf(TimeoutAction), true);
  } catch (...) {
  }
}

void TTRMTransaction::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
}

// --- Properties

void TTRMTransaction::SetActive(bool value) {
  // While the component is being loaded the wish is only noted; Loaded, or the first
  // CheckInTransaction, carries it out later. Outside loading, setting false rolls back and does
  // not commit.
  if (ComponentState().Contains(csLoading)) {
    FStreamedActive = value;
    return;
  }
  if (value && !Active())
    StartTransaction();
  else if (!value && Active())
    RollBack();
}

void TTRMTransaction::SetDefaultDatabase(TTRMDatabase* value) {
  if (value == FDefaultDatabase)
    return;
  CheckNotInTransaction();
  if (value)
    value->AddTransaction(this);
  TTRMDatabase* old = FDefaultDatabase;
  FDefaultDatabase = value;
  // An old default is replaced at its own place in the list, so the other databases keep their
  // positions. Without an old one the new database is appended.
  if (old && value)
    ReplaceDatabase(old, value);
  else if (value)
    AddDatabase(value);
}

void TTRMTransaction::SetTRParams(TStrings* value) {
  FTRParams->Assign(value);
}

void TTRMTransaction::TRParamsChanging(TObject*) {
  // Raising here, before the list is altered, keeps the parameters equal to those the running
  // transaction was started with.
  CheckNotInTransaction();
}

void TTRMTransaction::TRParamsChanged(TObject*) {
  FTPBStale = true;
}

// The interval lives in the timer itself, and 0 means there is no timer.
Cardinal TTRMTransaction::Timeout() const {
  return FTimer ? FTimer->Interval() : 0;
}

void TTRMTransaction::SetTimeout(Cardinal value) {
  // A value of 0 frees the timer and returns null. Otherwise the countdown runs only while a
  // transaction is active and never in the designer; StartTransaction switches it on later if
  // needed.
  TTRMCustomTimer* timer =
      SetTimerInterval(FTimer, value, [this](TObject* sender) { TimeoutTimerFired(sender); });
  if (timer)
    timer->SetEnabled(Active() && !InDesigner());
}

// --- Guards and status check

void TTRMTransaction::CheckInTransaction() {
  // A start still pending from loading is made up for here, for callers that arrive before Loaded
  // has run.
  if (FStreamedActive && !Active())
    Loaded();
  if (Active())
    return;
  if (InDesigner()) {
    StartTransaction();
    return;
  }
  // A missing transaction is started silently only if every database reconnects by itself. With no
  // databases this test is true as well, so StartTransaction then raises its own error for the
  // empty list. EndTransaction also passes through here, so a commit without a running transaction
  // can start one first.
  bool allReconnect = std::all_of(FDatabases.begin(), FDatabases.end(),
                                  [](TTRMDatabase* d) { return d->AutoReconnect; });
  if (allReconnect)
    StartTransaction();
  else
    RaiseClientError(15, {DottedComponentName(this)});
}

void TTRMTransaction::CheckNotInTransaction() {
  if (Active())
    RaiseClientError(16, {DottedComponentName(this)});
}

void TTRMTransaction::CheckDatabasesInList() {
  if (FDatabases.empty())
    RaiseClientError(18, {DottedComponentName(this)});
}

// Takes the status of a client library call that has already been made. Clearing the idle mark
// counts the call as activity for the timeout. Each database gets the status without raising, so
// all of them have seen it before the error is raised once, from here.
ISC_STATUS TTRMTransaction::Call(ISC_STATUS status, bool raiseError) {
  FIdleMark = false;
  for (TTRMDatabase* database : FDatabases)
    database->Call(status, false);
  if (raiseError && status > 0 && !FDatabases.empty())
    RaiseStatusError(FDatabases.front()->ClientLibrary(), this);
  return status;
}

// --- Starting

void TTRMTransaction::StartTransaction() {
  CheckNotInTransaction();
  CheckDatabasesInList();
  // The mark is cleared after the build, so a bad parameter line that raises an error is read, and
  // reported, again at the next start.
  if (FTPBStale) {
    FTPB = BuildTPB(FTRParams.get());
    FTPBStale = false;
  }
  std::vector<TTransactionExistence> entries;
  for (TTRMDatabase* database : FDatabases) {
    // While loading in the designer a closed database is not opened; the check below then gives up
    // quietly and the transaction stays closed.
    if (!FDesignLoading)
      database->CheckActive(true);
    if (!database->Connected())
      return;
    // Each entry points into FTPB, so its bytes must not be replaced before the server call.
    // Handlers that run in between can change the parameters, but that only sets FTPBStale and
    // leaves the bytes alone.
    entries.push_back({database->HandleAddress(), static_cast<int>(FTPB.size()), FTPB.data()});
  }
  // The loop runs over a copy because a handler may add or remove links. ListsSQLObject compares
  // pointers only, so a link that has left the list meanwhile is skipped without being touched.
  for (TTRMBase* link : std::vector<TTRMBase*>(FSQLObjects))
    if (ListsSQLObject(link) && link->OnTransactionBeginning)
      link->OnTransactionBeginning(this);
  FBeforeStartHandlers->CallAll(true, this);

  // One library serves the whole call, which is why AddDatabase refuses a database that uses
  // another one.
  IIBClientLibrary* library = GetMainDatabase()->ClientLibrary();
  ISC_STATUS status = library->isc_start_multiple(
      StatusVector(), &FHandle, static_cast<short>(entries.size()), entries.data());
  if (Call(status, false) > 0) {
    // Zeroed so that a failed start leaves no handle behind that a later call could use.
    FHandle = 0;
    if (!FDesignLoading)
      RaiseStatusError(library, this);
    return;
  }
  FAfterStartHandlers->CallAll(true, this);
  for (TTRMBase* link : std::vector<TTRMBase*>(FSQLObjects))
    if (ListsSQLObject(link) && link->OnTransactionBegun)
      link->OnTransactionBegun(this);
  FState = trsActive;
  if (FTimer && FTimer->Interval() > 0)
    FTimer->SetEnabled(true);
  TraceToMonitor([this](TTRMSQLMonitorHook& hook) { hook.TraceStartTransaction(this); });
  LogTransaction(this, "StartTransaction", "");
}

// --- Ending

void TTRMTransaction::Commit() {
  EndTransaction(TACommit, false);
}
void TTRMTransaction::CommitRetaining() {
  EndTransaction(TACommitRetaining, false);
}
void TTRMTransaction::RollBack() {
  EndTransaction(TARollback, false);
}
void TTRMTransaction::RollBackRetaining() {
  EndTransaction(TARollbackRetaining, false);
}

// Forced, so an error from the server does not stop the disconnect, and in closing form, because a
// retained transaction would still hold the attachment.
void TTRMTransaction::EndForDisconnect() {
  if (Active())
    EndTransaction(HardFormOf(TimeoutAction), true);
}

void TTRMTransaction::NotifySQLExecute(TObject*, Integer) {}

void TTRMTransaction::DoBeforeEnd(TTransactionAction action, bool force) {
  // Counting down suits the way RemoveSQLObject fills a gap with the last link. If the handler of
  // link 2 of 0 to 3 removes it, link 3, already told, moves to place 2 and the loop goes on with
  // 1, so nobody is missed or told twice. The null test covers handlers that remove several.
  for (Integer i = SQLObjectCount() - 1; i >= 0; --i) {
    TTRMBase* link = SQLObjects(i);
    if (link && link->OnTransactionFinishing)
      link->OnTransactionFinishing(this);
  }
  FBeforeEndHandlers->CallAll(false, this, action, force);
}

void TTRMTransaction::DoAfterEnd(TTransactionAction action, bool force) {
  for (Integer i = SQLObjectCount() - 1; i >= 0; --i) {
    TTRMBase* link = SQLObjects(i);
    if (link && link->OnTransactionFinished)
      link->OnTransactionFinished(this);
  }
  FAfterEndHandlers->CallAll(false, this, action, force);
}

// Every end comes through here. A closing end with force never raises the server's error and drops
// the handle whatever happens; without force the error goes to the caller. A retaining end raises
// its error in both cases.
void TTRMTransaction::EndTransaction(TTransactionAction action, bool force) {
  CheckInTransaction();
  // Logged and traced first, since the transaction id can be read only while the handle is alive.
  LogTransaction(this, EndActionWord(action), " ");
  TraceTransactionEnd(this, action);
  IIBClientLibrary* library = GetMainDatabase()->ClientLibrary();
  if (action == TARollbackRetaining || action == TACommitRetaining) {
    FState = action == TACommitRetaining ? trsCommittingRetaining : trsRollingBackRetaining;
    DoBeforeEnd(action, force);
    Call(action == TACommitRetaining ? library->isc_commit_retaining(StatusVector(), &FHandle)
                                     : library->isc_rollback_retaining(StatusVector(), &FHandle),
         true);
    DoAfterEnd(action, force);
  } else {
    FState = action == TACommit ? trsCommitting : trsRollingBack;
    DoBeforeEnd(action, force);
    // The server is not asked about a lost handle; it is just zeroed. The links and handlers are
    // still told, so they can let go of what belonged to the transaction.
    if (FHandleIsLost) {
      FHandleIsLost = false;
      FHandle = 0;
    } else {
      ISC_STATUS status =
          Call(action == TACommit ? library->isc_commit_transaction(StatusVector(), &FHandle)
                                  : library->isc_rollback_transaction(StatusVector(), &FHandle),
               false);
      // A forced commit can fail and leave the transaction open on the server, so a rollback is
      // tried next. Its status raises nothing either.
      if (force && status > 0)
        Call(library->isc_rollback_transaction(StatusVector(), &FHandle), false);
      if (force)
        FHandle = 0;
      else if (status > 0)
        RaiseStatusError(library, this);
    }
    DoAfterEnd(action, force);
  }
  // After a retaining end the handle lives on and the state returns to active with the timer still
  // running. After a closing end the timer stops.
  if (Active()) {
    FState = trsActive;
  } else {
    FState = trsClosed;
    if (FTimer)
      FTimer->SetEnabled(false);
    if (InDesigner())
      FreeStatementHandles();
  }
  // The cached id is dropped after retaining ends too, because the work may go on under a new id;
  // GetTransactionID asks again when needed.
  FTransactionID = 0;
}

void TTRMTransaction::FreeStatementHandles() {
  // Works on a copy of the list, since freeing a statement may change it. Links whose owner is not
  // a TTRMQuery are passed over.
  for (TTRMBase* link : std::vector<TTRMBase*>(FSQLObjects))
    if (auto* statement = dynamic_cast<TTRMQuery*>(link->Owner()))
      statement->FreeHandle();
}

// A tick ends the transaction only if no Call came since the tick before, so the idle time lies
// between one and two intervals. With a Timeout of 60000 and the last call 10 seconds after the
// start, the tick at 60 seconds sets the mark and the one at 120 ends the transaction, after 110
// idle seconds.
void TTRMTransaction::TimeoutTimerFired(TObject*) {
  if (!Active())
    return;
  if (!FIdleMark) {
    FIdleMark = true;
    return;
  }
  EndTransaction(TimeoutAction, true);
  if (OnTimeout)
    OnTimeout(this);
}

// --- Other

Integer TTRMTransaction::GetTransactionID() {
  if (!Active())
    return 0;
  TTRMDatabase* database = GetMainDatabase();
  // While a lost connection is being handled the server can't be asked, so the id is reported as
  // 0.
  if (database && database->HandlingLostConnection())
    return 0;
  // Asked from the server once and kept until the transaction ends.
  if (FTransactionID == 0) {
    char items[1] = {isc_info_tra_id};
    std::array<char, 32> answer{};
    Call(database->ClientLibrary()->isc_transaction_info(StatusVector(), &FHandle, 1, items,
                                                         answer.size(), answer.data()),
         true);
    FTransactionID = 0;
    // The answer holds one item byte and two length bytes, then the number with its lowest byte
    // first, so the loop reads places 6 down to 3. The bytes 42, 1, 0, 0 give 1 * 256 + 42 = 298.
    for (int b = 3; b >= 0; --b)
      FTransactionID = (FTransactionID << 8) | static_cast<Byte>(answer[3 + b]);
  }
  return FTransactionID;
}

// Runs on the main database only, even if the transaction spans several. The text must be in the
// encoding of the connection: UTF-8 for a Unicode character set, otherwise the ANSI code page.
void TTRMTransaction::ExecSQLImmediate(const WideString& sql) {
  CheckInTransaction();
  TTRMDatabase* database = GetMainDatabase();
  AnsiString text = database->IsUnicodeCharset() ? AnsiString(Utf8Encode(sql)) : WideToAnsi(sql);
  // In dialect 3 double quotes enclose names, not strings. On a connection without a character set
  // those names are converted to UTF-8 while the rest of the text stays as it is.
  if (database->IsNoneConnection() && database->SQLDialect() >= 3)
    text = QuotedNamesToUtf8(text);
  isc_db_handle* db = database->HandleAddress();
  // The length 0 tells the library that the text ends at its zero byte.
  Call(database->ClientLibrary()->isc_dsql_execute_immediate(
           StatusVector(), db, &FHandle, 0, text.c_str(),
           static_cast<unsigned short>(database->SQLDialect()), nullptr),
       true);
}

void TTRMTransaction::Loaded() {
  // With this mark StartTransaction neither opens databases nor raises the server's error, so a
  // form can be opened in the designer while the server is away.
  if (InDesigner())
    FDesignLoading = true;
  TComponent::Loaded();
  try {
    if (FStreamedActive && !Active()) {
      // Cleared before the start, so that a handler of this start that reaches CheckInTransaction
      // does not enter Loaded again.
      FStreamedActive = false;
      StartTransaction();
    }
  } catch (...) {
    FStreamedActive = false;
    FDesignLoading = false;
    if (!InDesigner())
      throw;
  }
  FStreamedActive = false;
  FDesignLoading = false;
}

// --- Databases

Integer TTRMTransaction::AddDatabase(TTRMDatabase* database) {
  if (!database)
    return -1;
  Integer index = IndexOfDatabase(database);
  if (index >= 0)
    return index;
  if (!FDatabases.empty() && FDatabases.front()->LibraryName() != database->LibraryName())
    throw Exception(Format("%s.\r\nTransaction can't work with different client library.",
                           {DottedComponentName(this)}));
  database->AddTransaction(this);
  FDatabases.push_back(database);
  return GetDatabaseCount() - 1;
}

void TTRMTransaction::RemoveDatabase(Integer index) {
  if (index < 0 || index >= GetDatabaseCount())
    return;
  TTRMDatabase* database = FDatabases[index];
  FDatabases.erase(FDatabases.begin() + index);
  // Without a default, GetMainDatabase falls back to the first database left in the list.
  if (database == FDefaultDatabase)
    FDefaultDatabase = nullptr;
  Integer slot = database->IndexOfTransaction(this);
  if (slot >= 0)
    database->RemoveTransaction(slot);
}

// Unlike RemoveDatabase this does not call back into the database; it only forgets the pointer,
// and does nothing if the database isn't listed.
void TTRMTransaction::DatabaseGone(TTRMDatabase* database) {
  FDatabases.erase(std::remove(FDatabases.begin(), FDatabases.end(), database), FDatabases.end());
  if (database == FDefaultDatabase)
    FDefaultDatabase = nullptr;
}

void TTRMTransaction::ReplaceDatabase(TTRMDatabase* oldDatabase, TTRMDatabase* newDatabase) {
  Integer index = IndexOfDatabase(oldDatabase);
  if (index < 0) {
    AddDatabase(newDatabase);
    return;
  }
  Integer slot = oldDatabase->IndexOfTransaction(this);
  if (slot >= 0)
    oldDatabase->RemoveTransaction(slot);
  // A database may stand in the list once only. Replacing A by C in A, B gives C, B, while
  // replacing A by B just drops A and leaves B.
  if (IndexOfDatabase(newDatabase) >= 0) {
    FDatabases.erase(FDatabases.begin() + index);
  } else {
    FDatabases[index] = newDatabase;
    newDatabase->AddTransaction(this);
  }
}

Integer TTRMTransaction::IndexOfDatabase(TTRMDatabase* database) const {
  auto it = std::find(FDatabases.begin(), FDatabases.end(), database);
  return it == FDatabases.end() ? -1 : Integer(it - FDatabases.begin());
}

TTRMDatabase* TTRMTransaction::Databases(Integer index) const {
  return index >= 0 && index < GetDatabaseCount() ? FDatabases[index] : nullptr;
}

// The main database supplies the client library, the logger, the transaction id and the target of
// immediate statements. It is null when the list is empty and no default is set.
TTRMDatabase* TTRMTransaction::GetMainDatabase() const {
  if (FDefaultDatabase)
    return FDefaultDatabase;
  return FDatabases.empty() ? nullptr : FDatabases.front();
}

// --- Link objects

Integer TTRMTransaction::AddSQLObject(TTRMBase* link) {
  FSQLObjects.push_back(link);
  return SQLObjectCount() - 1;
}

void TTRMTransaction::RemoveSQLObject(Integer index) {
  if (index < 0 || index >= SQLObjectCount())
    return;
  FSQLObjects[index]->FTransaction = nullptr;
  FSQLObjects[index]->FTransactionIndex = -1;
  // The last link fills the gap, so removal needs no shifting but does not keep the order.
  // Removing place 1 from A, B, C, D leaves A, D, C, and D's stored index becomes 1. When the last
  // link itself is removed, nothing moves.
  TTRMBase* last = FSQLObjects.back();
  FSQLObjects.pop_back();
  if (index < SQLObjectCount()) {
    FSQLObjects[index] = last;
    last->FTransactionIndex = index;
  }
}

bool TTRMTransaction::ListsSQLObject(const TTRMBase* link) const {
  return std::find(FSQLObjects.begin(), FSQLObjects.end(), link) != FSQLObjects.end();
}

TTRMBase* TTRMTransaction::SQLObjects(Integer index) const {
  return index >= 0 && index < SQLObjectCount() ? FSQLObjects[index] : nullptr;
}

// --- Handler lists

TNotifyEventList* TTRMTransaction::EventList(Integer kind) const {
  switch (kind) {
    case 0:
      return FBeforeStartHandlers.get();
    case 1:
      return FAfterStartHandlers.get();
    case 4:
      return FOnDestroyHandlers.get();
    default:
      return nullptr;
  }
}

TEndCallBackList* TTRMTransaction::EndEventList(Integer kind) const {
  switch (kind) {
    case 2:
      return FBeforeEndHandlers.get();
    case 3:
      return FAfterEndHandlers.get();
    default:
      return nullptr;
  }
}

void TTRMTransaction::AddEvent(Integer kind, const TNotifyCallBack& handler) {
  if (TNotifyEventList* list = EventList(kind))
    list->Add(handler);
}

void TTRMTransaction::RemoveEvent(Integer kind, const TNotifyCallBack& handler) {
  if (TNotifyEventList* list = EventList(kind))
    list->Remove(handler);
}

void TTRMTransaction::AddEndEvent(Integer kind, const TEndCallBack& handler) {
  if (TEndCallBackList* list = EndEventList(kind))
    list->Add(handler);
}

void TTRMTransaction::RemoveEndEvent(Integer kind, const TEndCallBack& handler) {
  if (TEndCallBackList* list = EndEventList(kind))
    list->Remove(handler);
}

// --- Published properties

bool TTRMTransaction::IsActiveStored() const {
  const TTRMDatabase* database = GetMainDatabase();
  // An active transaction is saved as such only if its main database saves its connection too,
  // since starting it on load needs that database open.
  return Active() && database && database->IsConnectedStored();
}

void TTRMTransaction::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
}

// Initializing this constant registers the properties at program start. Active can stand before
// DefaultDatabase because SetActive only notes the value during loading.
[[maybe_unused]] const bool kTTRMTransactionProperties = RegisterProperties<TTRMTransaction>(
    Property("Active", &TTRMTransaction::Active, &TTRMTransaction::SetActive)
        .Default(false)
        .Stored(&TTRMTransaction::IsActiveStored),
    Property("DefaultDatabase", &TTRMTransaction::DefaultDatabase,
             &TTRMTransaction::SetDefaultDatabase),
    Property("TRParams", &TTRMTransaction::TRParams, &TTRMTransaction::SetTRParams),
    Property("Timeout", &TTRMTransaction::Timeout, &TTRMTransaction::SetTimeout).Default(0),
    Property("TimeoutAction", &TTRMTransaction::TimeoutAction, &TTRMTransaction::TimeoutAction)
        .Default(TARollback),
    Property("OnTimeout", &TTRMTransaction::OnTimeout, &TTRMTransaction::OnTimeout));
