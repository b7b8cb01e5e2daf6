/*
 * Ties a pooled query to the lifetime of one object: the constructor acquires it and makes sure a
 * transaction runs, and the destructor closes and returns it before ending a transaction.
 */
#include "db/dataset/PooledStatement.h"

#include "db/client/CacheQueries.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"

TPooledStatement::TPooledStatement(TTRMTransaction* transaction, const AnsiString& sql,
                                   bool trimChars, bool readOnly)
    : FTransaction(transaction), FQuery(AcquirePooledQuery(transaction, sql)) {
  FQuery->Options.Include(qoStartTransaction);
  if (trimChars)
    FQuery->Options.Include(qoTrimCharFields);
  // Taken before StartTransaction below, since afterwards Active would no longer tell who started
  // it.
  FStarted = readOnly && !transaction->Active();
  if (!transaction->Active())
    transaction->StartTransaction();
}

TPooledStatement::~TPooledStatement() {
  FQuery->Close();
  ReleasePooledQuery(FQuery);
  if (FStarted && FTransaction->Active()) {
    try {
      FTransaction->Commit();
    } catch (const Exception&) {
      // Nothing was written; a failing end of a read-only use changes nothing.
    }
  }
}
