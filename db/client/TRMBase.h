// The link object of a statement or dataset: holds its owner's connection
// and transaction, keeps the owner registered with both, and carries the
// owner's handlers for what happens to them.
#pragma once

#include <ibase.h>

#include "platform/runtime/Classes.h"

class TTRMDatabase;
class TTRMTransaction;

class TTRMBase : public TObject {
  RUNTIME_CLASS(TTRMBase, TObject)
 public:
  explicit TTRMBase(TComponent* owner);
  ~TTRMBase() override;

  TTRMDatabase* Database() const { return FDatabase; }
  void SetDatabase(TTRMDatabase* value);
  TTRMTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TTRMTransaction* value);
  TComponent* Owner() const { return FOwner; }

  // Client error 21 / 22 naming the owner when none is assigned; otherwise
  // the connection's CheckActive / the transaction's CheckInTransaction.
  virtual void CheckDatabase();
  virtual void CheckTransaction();
  isc_db_handle* GetDBHandle();
  isc_tr_handle* GetTRHandle();

  // A connection that is being destroyed calls it.
  void DatabaseFree();

  // Connection events, called with the link object.
  TNotifyEvent OnConnectionOpening;
  TNotifyEvent OnConnectionOpened;
  TNotifyEvent OnConnectionClosing;
  TNotifyEvent OnConnectionClosed;
  TNotifyEvent OnConnectionDestroying;
  // Transaction events, called with the transaction (OnTransactionDestroying
  // with the link object).
  TNotifyEvent OnTransactionFinishing;
  TNotifyEvent OnTransactionFinished;
  TNotifyEvent OnTransactionBeginning;
  TNotifyEvent OnTransactionBegun;
  TNotifyEvent OnTransactionDestroying;

 private:
  friend class TTRMDatabase;
  friend class TTRMTransaction;

  TTRMDatabase* FDatabase = nullptr;
  Integer FDatabaseIndex = -1;
  TTRMTransaction* FTransaction = nullptr;
  Integer FTransactionIndex = -1;
  TComponent* FOwner;
};
