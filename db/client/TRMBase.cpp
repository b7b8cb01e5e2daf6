/*
 * Each setter takes the link off the old connection or transaction before entering it in the new
 * one, and keeps the returned index for the later removal. Setting one side can fill in the other,
 * so the setters may call each other.
 */
#include "db/client/TRMBase.h"

#include "db/client/StdFuncs.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"

namespace {

// Whether the component or one of its owners is being read from a form.
bool OwnerChainLoading(TComponent* component) {
  for (TComponent* c = component; c; c = c->Owner())
    if (c->ComponentState().Contains(csLoading))
      return true;
  return false;
}

}  // namespace

TTRMBase::TTRMBase(TComponent* owner) : FOwner(owner) {}

TTRMBase::~TTRMBase() {
  // Leaving both lists here keeps them from pointing at a destroyed link.
  SetDatabase(nullptr);
  SetTransaction(nullptr);
}

void TTRMBase::SetDatabase(TTRMDatabase* value) {
  if (value == FDatabase)
    return;
  if (FDatabase)
    FDatabase->RemoveSQLObject(FDatabaseIndex);
  // The field is set before SetTransaction can run, so a nested SetDatabase compares against the
  // new connection.
  FDatabase = value;
  FDatabaseIndex = -1;
  if (value)
    FDatabaseIndex = value->AddSQLObject(this);
  if (!FTransaction && value && !OwnerChainLoading(FOwner))
    SetTransaction(value->DefaultTransaction());
}

void TTRMBase::SetTransaction(TTRMTransaction* value) {
  if (value == FTransaction)
    return;
  if (FTransaction)
    FTransaction->RemoveSQLObject(FTransactionIndex);
  FTransaction = value;
  FTransactionIndex = -1;
  if (!value)
    return;
  FTransactionIndex = value->AddSQLObject(this);
  // A transaction that does not serve the current connection moves the link to its main one; a
  // transaction without databases changes nothing.
  if ((!FDatabase || value->IndexOfDatabase(FDatabase) < 0) && value->GetDatabaseCount() > 0)
    SetDatabase(value->GetMainDatabase());
}

void TTRMBase::CheckDatabase() {
  if (!FDatabase)
    RaiseClientError(21, {DottedComponentName(FOwner)});
  FDatabase->CheckActive(false);
}

void TTRMBase::CheckTransaction() {
  if (!FTransaction)
    RaiseClientError(22, {DottedComponentName(FOwner)});
  FTransaction->CheckInTransaction();
}

isc_db_handle* TTRMBase::GetDBHandle() {
  CheckDatabase();
  return FDatabase->HandleAddress();
}

isc_tr_handle* TTRMBase::GetTRHandle() {
  CheckTransaction();
  return FTransaction->HandleAddress();
}

void TTRMBase::DatabaseFree() {
  // The handler runs while Database() still returns the connection.
  if (OnConnectionDestroying)
    OnConnectionDestroying(this);
  SetDatabase(nullptr);
  SetTransaction(nullptr);
}
