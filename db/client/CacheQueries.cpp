/*
 * Lends out SQL statements and takes them back for reuse by later callers with the same text.
 * TCacheList finds or creates the TCacheQueries of a database, and that pool moves a statement
 * between its in-use list and its idle map. Callers take a statement with Acquire and hand it back
 * with Release, which closes it first; the pool owns it throughout. Both classes ask for free
 * notifications, so a destroyed statement or database drops out of the lists. Calls through the
 * list take its lock first and the pool's second.
 */
#include "db/client/CacheQueries.h"

#include <algorithm>
#include <memory>

#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"

namespace {

// The key of a text: its lines as a statement keeps them (joined by CR LF)
// and trimmed, so that the text given to Acquire and a statement's own SQL
// on release agree whatever line breaks the text was written with.
AnsiString PoolKey(const AnsiString& sql) {
  TStringList lines;
  lines.SetText(sql);
  return TrimBlanks(lines.Text());
}

}  // namespace

// ---------------------------------------------------------------------------
// TCacheQueries

TCacheQueries::TCacheQueries(TTRMDatabase* database) : FDatabase(database) {}

TCacheQueries::~TCacheQueries() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Set before the deletes: each may call Notification on this thread, which the recursive lock
  // lets in, and erasing there would break the loops below.
  FCleaning = true;
  // Statements still lent out are deleted too, so a pointer from Acquire is good no longer than
  // the pool.
  for (TTRMQuery* query : FInUse)
    delete query;
  for (auto& entry : FIdle)
    delete entry.second;
}

Integer TCacheQueries::IdleCount() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return static_cast<Integer>(FIdle.size());
}

Integer TCacheQueries::InUseCount() const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return static_cast<Integer>(FInUse.size());
}

TTRMQuery* TCacheQueries::Acquire(TTRMTransaction* transaction, const AnsiString& sql) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  AnsiString key = PoolKey(sql);
  // The map holds one idle statement per text. While that one is lent out, another Acquire of the
  // same text creates a second.
  if (auto it = FIdle.find(key); it != FIdle.end()) {
    TTRMQuery* query = it->second;
    FIdle.erase(it);
    FInUse.push_back(query);
    if (query->Transaction() != transaction)
      query->SetTransaction(transaction);
    return query;
  }
  // Owned here until the pool holds it: a text that fails to parse leaves
  // nothing behind.
  auto query = std::make_unique<TTRMQuery>();
  // Lets Notification drop the statement if somebody else deletes it.
  query->FreeNotification(this);
  query->SetDatabase(FDatabase);
  query->SetTransaction(transaction);
  query->SetSQLText(sql);
  // Listed before release(), so that a failing push_back still leaves the statement with an owner.
  FInUse.push_back(query.get());
  return query.release();
}

void TCacheQueries::Release(TTRMQuery* query) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  auto it = std::find(FInUse.begin(), FInUse.end(), query);
  // A statement this pool has not lent out, or one given back twice, is ignored.
  if (it == FInUse.end())
    return;
  FInUse.erase(it);
  // The key comes from the statement's present SQL, so one whose text was changed while in use is
  // filed under the new text.
  AnsiString key = PoolKey(query->SQL()->Text());
  if (FIdle.count(key)) {
    // The text is idle already: the second statement is not kept.
    delete query;
    return;
  }
  FIdle[key] = query;
}

void TCacheQueries::Unprepare(const AnsiString& sql) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Only the idle statement loses its handle, and it stays in the pool; those in use are not
  // touched.
  if (auto it = FIdle.find(PoolKey(sql)); it != FIdle.end())
    it->second->FreeHandle();
}

void TCacheQueries::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (FCleaning)
    return;
  // The statement is being destroyed: compare addresses only.
  auto same = [component](TTRMQuery* query) {
    return static_cast<TComponent*>(query) == component;
  };
  std::erase_if(FInUse, same);
  std::erase_if(FIdle, [&](const auto& entry) { return same(entry.second); });
}

// ---------------------------------------------------------------------------
// TCacheList

TCacheList::TCacheList() = default;

TCacheList::~TCacheList() {
  for (TCacheQueries* pool : FPools)
    delete pool;
}

// The caller must hold FLock, since the search and the insertion have to be one step: otherwise
// two threads could each add a pool for the same database.
TCacheQueries* TCacheList::PoolForLocked(TTRMDatabase* database) {
  for (TCacheQueries* pool : FPools)
    if (pool->Database() == database)
      return pool;
  database->FreeNotification(this);
  auto* pool = new TCacheQueries(database);
  FPools.push_back(pool);
  return pool;
}

TCacheQueries* TCacheList::PoolFor(TTRMDatabase* database) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return PoolForLocked(database);
}

TTRMQuery* TCacheList::Acquire(TTRMTransaction* transaction, const AnsiString& sql) {
  if (!transaction || !transaction->DefaultDatabase())
    return nullptr;
  TTRMQuery* query;
  {
    // The lock covers only the lookup; closing the statement below runs without holding up other
    // threads.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    query = PoolForLocked(transaction->DefaultDatabase())->Acquire(transaction, sql);
  }
  // The pool's own Release does not close, so a statement given back there directly can come out
  // of the pool open.
  if (query->Open())
    query->Close();
  return query;
}

void TCacheList::Release(TTRMQuery* query) {
  if (!query)
    return;
  if (query->Open())
    query->Close();
  if (!query->Database())
    return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  PoolForLocked(query->Database())->Release(query);
}

void TCacheList::Unprepare(TTRMDatabase* database, const AnsiString& sql) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  PoolForLocked(database)->Unprepare(sql);
}

void TCacheList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Runs backwards so that an erase does not shift the entries still to be visited.
  for (Integer i = static_cast<Integer>(FPools.size()) - 1; i >= 0; --i)
    if (FPools[static_cast<size_t>(i)]->Database() == component) {
      // Deletes the database's pooled statements along with the pool.
      delete FPools[static_cast<size_t>(i)];
      FPools.erase(FPools.begin() + i);
    }
}

TCacheList& QueryCacheList() {
  // Created on the first call, which C++ makes safe between threads, and destroyed at program
  // exit.
  static TCacheList list;
  return list;
}

TTRMQuery* AcquirePooledQuery(TTRMTransaction* transaction, const AnsiString& sql) {
  return QueryCacheList().Acquire(transaction, sql);
}

void ReleasePooledQuery(TTRMQuery* query) {
  QueryCacheList().Release(query);
}

void UnpreparePooledQuery(TTRMDatabase* database, const AnsiString& sql) {
  QueryCacheList().Unprepare(database, sql);
}
