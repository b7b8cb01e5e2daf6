// The process-wide pool of prepared statements: one pool per connection,
// keyed by the statement's trimmed SQL text. A statement given back keeps
// its server handle, so the next user of the same text runs it without
// preparing again.
#pragma once

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Classes.h"

class TTRMDatabase;
class TTRMQuery;
class TTRMTransaction;

// The pool of one connection.
class TCacheQueries : public TComponent {
  RUNTIME_CLASS(TCacheQueries, TComponent)
 public:
  explicit TCacheQueries(TTRMDatabase* database);
  ~TCacheQueries() override;

  TTRMDatabase* Database() const { return FDatabase; }
  TTRMQuery* Acquire(TTRMTransaction* transaction, const AnsiString& sql);
  void Release(TTRMQuery* query);
  void Unprepare(const AnsiString& sql);
  Integer IdleCount() const;
  Integer InUseCount() const;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TTRMDatabase* FDatabase;
  std::unordered_map<AnsiString, TTRMQuery*> FIdle;
  std::vector<TTRMQuery*> FInUse;
  bool FCleaning = false;
  // Every path that reads or changes the pool takes it, the destruction of
  // a pooled statement (Notification) included.
  mutable std::recursive_mutex FLock;
};

// Every connection's pool.
class TCacheList : public TComponent {
  RUNTIME_CLASS(TCacheList, TComponent)
 public:
  TCacheList();
  ~TCacheList() override;

  TCacheQueries* PoolFor(TTRMDatabase* database);
  TTRMQuery* Acquire(TTRMTransaction* transaction, const AnsiString& sql);
  void Release(TTRMQuery* query);
  void Unprepare(TTRMDatabase* database, const AnsiString& sql);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TCacheQueries* PoolForLocked(TTRMDatabase* database);

  std::vector<TCacheQueries*> FPools;
  std::recursive_mutex FLock;
};

// A statement for (transaction, sql) from the transaction's connection's
// pool, or nullptr without a transaction or connection. It may already be
// prepared and keeps the parameter values its last user left.
TTRMQuery* AcquirePooledQuery(TTRMTransaction* transaction, const AnsiString& sql);
void ReleasePooledQuery(TTRMQuery* query);
// The idle statement of that text prepares again at its next use.
void UnpreparePooledQuery(TTRMDatabase* database, const AnsiString& sql);
// The pool of this process.
TCacheList& QueryCacheList();
