// The transaction component: parameter lines turned into the transaction
// parameter block, one server transaction over one or more connections,
// hard and retaining ends, an idle timeout, and notifications to the link
// objects of its statements and datasets.
#pragma once

#include <ibase.h>

#include <functional>
#include <memory>
#include <vector>

#include "db/client/TRMTimer.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"

class TTRMBase;
class TTRMDatabase;
class TTRMTransaction;

enum class TTransactionAction { TARollback, TARollbackRetaining, TACommit, TACommitRetaining };
using enum TTransactionAction;
RUNTIME_ENUM_TYPE(TTransactionAction, TARollback, TARollbackRetaining, TACommit, TACommitRetaining)

enum class TTransactionState {
  trsActive,
  trsClosed,
  trsRollingBack,
  trsRollingBackRetaining,
  trsCommitting,
  trsCommittingRetaining
};
using enum TTransactionState;

// Handlers of the end of a transaction: (transaction, action, force).
using TEndTrEvent =
    std::function<void(TTRMTransaction* endingTR, TTransactionAction action, bool force)>;
RUNTIME_METHOD_TYPE(TEndTrEvent)
using TEndCallBackList = TCallBackList<TTRMTransaction*, TTransactionAction, bool>;
using TEndCallBack = TCallBack<TTRMTransaction*, TTransactionAction, bool>;

// The TPB item codes by their names (1 to 21), and the TPB of parameter
// lines; raises client errors 10 and 11 for names that cannot be written.
Integer TPBCodeOf(const AnsiString& name);
AnsiString BuildTPB(TStrings* params);

class TTRMTransaction : public TComponent {
  RUNTIME_CLASS(TTRMTransaction, TComponent)
 public:
  explicit TTRMTransaction(TComponent* owner = nullptr);
  ~TTRMTransaction() override;

  // --- Properties
  bool Active() const { return FHandle != 0; }
  void SetActive(bool value);
  TTRMDatabase* DefaultDatabase() const { return FDefaultDatabase; }
  void SetDefaultDatabase(TTRMDatabase* value);
  TStrings* TRParams() const { return FTRParams.get(); }
  void SetTRParams(TStrings* value);
  Cardinal Timeout() const;
  void SetTimeout(Cardinal value);
  TTransactionAction TimeoutAction = TARollback;
  TNotifyEvent OnTimeout;

  // --- Starting and ending
  virtual void EndTransaction(TTransactionAction action, bool force);
  // Statements call it before (stage 0) and after (stage 1) they execute.
  virtual void NotifySQLExecute(TObject* query, Integer stage);
  virtual void StartTransaction();
  virtual void Commit();
  virtual void CommitRetaining();
  virtual void RollBack();
  virtual void RollBackRetaining();
  // Ends an active transaction with the hard form of TimeoutAction, forced
  // (its connection closes).
  void EndForDisconnect();
  TTransactionState State() const { return FState; }

  void CheckInTransaction();
  void CheckNotInTransaction();
  void CheckDatabasesInList();
  // The status check of every client call made in this transaction.
  ISC_STATUS Call(ISC_STATUS status, bool raiseError);
  isc_tr_handle Handle() const { return FHandle; }
  isc_tr_handle* HandleAddress() { return &FHandle; }
  Integer GetTransactionID();
  // Runs the statement text directly (wide text, converted to the
  // connection's character set).
  void ExecSQLImmediate(const WideString& sql);

  // The lost-connection handling ends the transaction without a server call.
  void SetHandleIsLost() { FHandleIsLost = true; }

  // --- Databases
  Integer AddDatabase(TTRMDatabase* database);
  void RemoveDatabase(Integer index);
  void ReplaceDatabase(TTRMDatabase* oldDatabase, TTRMDatabase* newDatabase);
  Integer IndexOfDatabase(TTRMDatabase* database) const;
  TTRMDatabase* Databases(Integer index) const;
  Integer GetDatabaseCount() const { return static_cast<Integer>(FDatabases.size()); }
  TTRMDatabase* GetMainDatabase() const;

  // --- Link objects
  Integer AddSQLObject(TTRMBase* link);
  void RemoveSQLObject(Integer index);
  TTRMBase* SQLObjects(Integer index) const;
  Integer SQLObjectCount() const { return static_cast<Integer>(FSQLObjects.size()); }

  // --- Handler lists: kinds 0 before start, 1 after start, 4 on destroy
  // (called with the transaction); kinds 2 before end and 3 after end.
  void AddEvent(Integer kind, const TNotifyCallBack& handler);
  void RemoveEvent(Integer kind, const TNotifyCallBack& handler);
  void AddEndEvent(Integer kind, const TEndCallBack& handler);
  void RemoveEndEvent(Integer kind, const TEndCallBack& handler);

  void Loaded() override;

  // --- Streaming: Active is stored only while active and when the
  // database's Connected is stored.
  bool IsActiveStored() const;

 protected:
  // Stores the parameter lines and the default database.
  void DefineProperties(TFiler* filer) override;
  void Notification(TComponent* component, TOperation operation) override;
  bool InDesigner() const { return ComponentState().Contains(csDesigning); }
  void DoBeforeEnd(TTransactionAction action, bool force);
  void DoAfterEnd(TTransactionAction action, bool force);
  // Ends an active transaction as its destruction does: the hard form of
  // TimeoutAction, forced, an exception swallowed.
  void EndOnDestroy();

 private:
  friend class TTRMDatabase;

  void TRParamsChanging(TObject* sender);
  void TRParamsChanged(TObject* sender);
  void TimeoutTimerFired(TObject* sender);
  TNotifyEventList* EventList(Integer kind) const;
  TEndCallBackList* EndEventList(Integer kind) const;
  // Leaves the list of `database` (called by a connection that goes away).
  void DatabaseGone(TTRMDatabase* database);
  // After a hard end in a designer the linked statements drop their handles.
  void FreeStatementHandles();
  // Whether the link object is still listed: the events walk a copy of the
  // list, and a handler may free statements that come later in it.
  bool ListsSQLObject(const TTRMBase* link) const;

  isc_tr_handle FHandle = 0;
  TTRMDatabase* FDefaultDatabase = nullptr;
  std::vector<TTRMDatabase*> FDatabases;
  std::vector<TTRMBase*> FSQLObjects;
  std::unique_ptr<TStringList> FTRParams;
  AnsiString FTPB;
  bool FTPBStale = true;
  bool FHandleIsLost = false;
  bool FStreamedActive = false;
  bool FDesignLoading = false;
  std::unique_ptr<TTRMCustomTimer> FTimer;
  bool FIdleMark = false;
  TTransactionState FState = trsClosed;
  Integer FTransactionID = 0;
  std::unique_ptr<TNotifyEventList> FOnDestroyHandlers;
  std::unique_ptr<TNotifyEventList> FBeforeStartHandlers;
  std::unique_ptr<TNotifyEventList> FAfterStartHandlers;
  std::unique_ptr<TEndCallBackList> FBeforeEndHandlers;
  std::unique_ptr<TEndCallBackList> FAfterEndHandlers;
};
