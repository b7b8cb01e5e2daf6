/*
 * Answers whether a database has the three optional repository tables, upgrades older table
 * layouts, and moves dataset descriptions and constraint texts between those tables and two
 * process-wide caches. Existence answers are kept per connection component and gate the dataset
 * and message reads. A dataset description travels from its table row into a cache entry and from
 * there into the dataset; writing goes straight from the dataset to the row. Repository reads and
 * writes of descriptions run in a short transaction of their own, while the upgrades and message
 * lookups work on the transaction passed in. Each piece of shared state has its own lock.
 */
#include "db/dataset/TRMRepositories.h"

#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTrmErrorHandler.h"
#include "db/dataset/PooledStatement.h"
#include "db/dataset/TableInfo.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const kTableExistsSQL =
    "select COUNT(RDB$RELATION_NAME)\r\n"
    "from RDB$RELATIONS where RDB$FLAGS = 1\r\n"
    "and RDB$RELATION_NAME=?RT";

const char* const kBooleanDomainSQL =
    "Select Count(*) FROM RDB$FIELDS FLD\r\n"
    "WHERE FLD.RDB$FIELD_NAME = 'TRM$BOOLEAN'";

// Both description tables take their version numbers from this one generator, so both upgrades try
// to create it; where it already exists, the error is ignored.
const char* const kCreateVersionGenerator = "CREATE GENERATOR TRM$FIELD_INFO_VERSION";

// The order matters: the triggers refer to the generator and to the TRM$VERSION column, so both
// must come before them.
const char* const kFieldsInfoUpgrade[] = {
    kCreateVersionGenerator, "ALTER TABLE TRM$FIELDS_INFO ADD DISPLAY_WIDTH INTEGER DEFAULT 0",
    "ALTER TABLE TRM$FIELDS_INFO ADD TRM$VERSION INTEGER",
    "CREATE TRIGGER TRM$FIELDS_INFO_BI FOR TRM$FIELDS_INFO ACTIVE BEFORE INSERT POSITION 0 as "
    "\r\nbegin \r\nnew.trm$version=gen_id(trm$field_info_version,1);\r\nend",
    "CREATE TRIGGER TRM$FIELDS_INFO_BU FOR TRM$FIELDS_INFO ACTIVE BEFORE UPDATE POSITION 0 as "
    "\r\nbegin \r\nnew.trm$version=gen_id(trm$field_info_version,1);\r\nend"};

const char* const kCreateBooleanDomain =
    "CREATE DOMAIN TRM$BOOLEAN AS SMALLINT DEFAULT 1 NOT NULL CHECK (VALUE IN (0,1))";

// UPDATE_ONLY_MODIFIED_FIELDS is declared with the domain TRM$BOOLEAN, so these statements can
// only succeed once that domain is committed.
const char* const kDataSetsInfoColumns[] = {
    "ALTER TABLE TRM$DATASETS_INFO ADD UPDATE_TABLE_NAME  VARCHAR(68)",
    "ALTER TABLE TRM$DATASETS_INFO ADD UPDATE_ONLY_MODIFIED_FIELDS  TRM$BOOLEAN NOT NULL",
    "ALTER TABLE TRM$DATASETS_INFO ADD CONDITIONS  BLOB sub_type 1 segment size 80"};

const char* const kDataSetsInfoVersioning[] = {
    "ALTER TABLE TRM$DATASETS_INFO ADD trm$version  INTEGER",
    "CREATE TRIGGER TRM$DATASETS_INFO_BI FOR TRM$DATASETS_INFO ACTIVE BEFORE INSERT POSITION 0 "
    "as \r\nbegin\r\nnew.trm$version=gen_id(trm$field_info_version,1);\r\nend",
    "CREATE TRIGGER TRM$DATASETS_INFO_BU FOR TRM$DATASETS_INFO ACTIVE BEFORE UPDATE POSITION 0 "
    "as \r\nbegin\r\nnew.trm$version=gen_id(trm$field_info_version,1);\r\nend"};

// Datasets are identified by DS_ID alone within a database; the cache adds the database name to
// tell equal ids apart.
const char* const kDataSetRowSQL = "SELECT * FROM TRM$DATASETS_INFO WHERE DS_ID=:DS_ID";
const char* const kDataSetVersionSQL =
    "SELECT TRM$VERSION FROM TRM$DATASETS_INFO WHERE DS_ID=:DS_ID";
const char* const kMaxMessageVersionSQL = "SELECT  Max(TRM$VERSION) FROM TRM$ERROR_MESSAGES";
const char* const kMessageSQL =
    "SELECT  MESSAGE_STRING, TRM$VERSION FROM TRM$ERROR_MESSAGES WHERE CONSTRAINT_NAME=?CN";

// Indexed by the TRepositoryTable value minus one, the same position used in the state string, so
// the order here must follow the enum. The names are in upper case because the server stores
// unquoted identifiers that way and the existence query compares them exactly.
const char* const kRepositoryTableNames[] = {"TRM$FIELDS_INFO", "TRM$DATASETS_INFO",
                                             "TRM$ERROR_MESSAGES"};

const char kAbsent = '0';
const char kPresent = '1';
// Any character other than kAbsent and kPresent counts as not asked yet. The length must cover all
// three tables, since positions are written in place.
const char* const kUntested = "222";

// The existence list: per connection component, one state character per
// repository table.
struct TExistenceList {
  std::recursive_mutex Lock;
  std::map<TComponent*, AnsiString> States;
};

TExistenceList& ExistenceList() {
  static TExistenceList list;
  return list;
}

// Maps a table to the UseRepositories member that enables it. The last case leaves the switch so
// that every path ends in a return.
TTRMUseRepository MemberOf(TRepositoryTable kind) {
  switch (kind) {
    case rtFieldsInfo:
      return urFieldsInfo;
    case rtDataSetsInfo:
      return urDataSetInfo;
    case rtErrorMessages:
      break;
  }
  return urErrorMessagesInfo;
}

bool Designing(const TComponent* component) {
  return component->ComponentState().Contains(csDesigning);
}

// Rows written before versioning existed hold null, and Max over an empty table is null too; both
// are treated as version 0.
Integer NullAsZero(TTRMXSQLVAR* value) {
  return value->IsNull() ? 0 : value->AsInteger();
}

// A transaction of its own on the database, started, for one repository
// operation; one that is still active at the end is rolled back.
class TTemporaryTransaction {
 public:
  explicit TTemporaryTransaction(TTRMDatabase* database) {
    FTransaction.SetDefaultDatabase(database);
    FTransaction.TimeoutAction = TACommit;
    FTransaction.StartTransaction();
  }
  ~TTemporaryTransaction() {
    // After a successful operation the transaction has been committed and is no longer active, so
    // only a path that left early through an exception reaches the rollback.
    if (!FTransaction.Active())
      return;
    // An exception must not leave a destructor: during the unwinding of another one it would end
    // the program.
    try {
      FTransaction.RollBack();
    } catch (const Exception&) {
      // The operation already failed; its own error is the one to report.
    }
  }
  TTemporaryTransaction(const TTemporaryTransaction&) = delete;
  TTemporaryTransaction& operator=(const TTemporaryTransaction&) = delete;

  TTRMTransaction* operator->() { return &FTransaction; }
  TTRMTransaction* Get() { return &FTransaction; }

 private:
  TTRMTransaction FTransaction;
};

// A statement on the transaction's database that runs texts as they stand.
std::unique_ptr<TTRMQuery> DDLStatement(TTRMTransaction* transaction) {
  auto query = std::make_unique<TTRMQuery>();
  query->SetParamCheck(false);
  query->SetDatabase(transaction->DefaultDatabase());
  query->SetTransaction(transaction);
  return query;
}

void Execute(TTRMQuery& query, const AnsiString& sql) {
  // The same query object runs a whole series of statements, so the previous one is closed before
  // its text is replaced.
  query.Close();
  query.SetSQLText(sql);
  query.ExecQuery();
}

// Returns whether the statement ran. The upgrades use this because a column, trigger or generator
// that already exists makes its statement fail, and that must not stop the rest.
bool ExecuteIgnoringError(TTRMQuery& query, const AnsiString& sql) {
  try {
    Execute(query, sql);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// Retaining keeps the transaction active after the commit, so the caller can go on using it or end
// it itself.
void CommitRetainingAtEnd(TTRMTransaction* transaction) {
  if (transaction->Active())
    transaction->CommitRetaining();
}

// Both sides of the message cache's lock, held for a scope.
class TReadLock {
 public:
  explicit TReadLock(TMultiReadExclusiveWriteSynchronizer& lock) : FLock(lock) {
    FLock.BeginRead();
  }
  ~TReadLock() { FLock.EndRead(); }
  TReadLock(const TReadLock&) = delete;
  TReadLock& operator=(const TReadLock&) = delete;

 private:
  TMultiReadExclusiveWriteSynchronizer& FLock;
};

class TWriteLock {
 public:
  explicit TWriteLock(TMultiReadExclusiveWriteSynchronizer& lock) : FLock(lock) {
    FLock.BeginWrite();
  }
  ~TWriteLock() { FLock.EndWrite(); }
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;

 private:
  TMultiReadExclusiveWriteSynchronizer& FLock;
};

AnsiString DataSetKey(TpTRMDataSet* dataSet) {
  return IntToStr(dataSet->DataSet_ID());
}

}  // namespace

// --- Existence of the repository tables ------------------------------------------------------

namespace {

// Asks in a separate transaction, so the caller's own transaction is neither needed nor changed.
// An error from the server leaves as an exception rather than as False, and the caller then stores
// no answer.
bool AskTableExists(TTRMDatabase* database, const char* tableName) {
  TTemporaryTransaction transaction(database);
  // Declared after the transaction, so it is destroyed first, before a possible rollback in the
  // transaction's destructor.
  TTRMQuery query;
  query.SetDatabase(database);
  query.SetTransaction(transaction.Get());
  query.SetSQLText(kTableExistsSQL);
  query.ParamByName("RT")->SetAsString(tableName);
  query.ExecQuery();
  const bool exists = !query.Eof() && query.Fields(0)->AsInteger() > 0;
  query.Close();
  transaction->Commit();
  return exists;
}

}  // namespace

// Looks up the stored state character first and asks the server only when there is none. For
// rtDataSetsInfo the position is 2 - 1 = 1, so a found table turns "222" into "212" and leaves the
// other two tables unasked. A null database gives False.
bool RepositoryTableExists(TTRMDatabase* database, TRepositoryTable kind) {
  if (!database)
    return false;
  const auto position = static_cast<size_t>(kind) - 1;
  bool exists = false;
  {
    TExistenceList& list = ExistenceList();
    std::lock_guard lock(list.Lock);
    // At design time tables can come and go while the connection lives, so nothing is remembered:
    // the answers of all connections are dropped, not just this one's.
    if (Designing(database))
      list.States.clear();
    auto found = list.States.find(database);
    if (found != list.States.end() &&
        (found->second[position] == kAbsent || found->second[position] == kPresent))
      return found->second[position] == kPresent;
    if (!database->UseRepositories.Contains(MemberOf(kind)))
      return false;
    exists = AskTableExists(database, kRepositoryTableNames[position]);
    // try_emplace creates the string only for a connection met for the first time; otherwise the
    // existing string is returned, so answers for the other tables survive.
    AnsiString& states = list.States.try_emplace(database, kUntested).first->second;
    states[position] = exists ? kPresent : kAbsent;
  }
  // The answers go with the connection component (ForgetRepositoryTables);
  // watched outside the list's lock, which the description cache's
  // removal notice takes.
  TableInfoCollect().WatchDatabase(database);
  return exists;
}

bool FieldsInfoTableExists(TTRMDatabase* database) {
  return RepositoryTableExists(database, rtFieldsInfo);
}

bool DataSetsInfoTableExists(TTRMDatabase* database) {
  return RepositoryTableExists(database, rtDataSetsInfo);
}

bool ErrorMessagesTableExists(TTRMDatabase* database) {
  return RepositoryTableExists(database, rtErrorMessages);
}

// The list is keyed by the component's address. Without this call a later component created at the
// same address would inherit the answers of the old one.
void ForgetRepositoryTables(TComponent* database) {
  TExistenceList& list = ExistenceList();
  std::lock_guard lock(list.Lock);
  list.States.erase(database);
}

// Runs in its own transaction, so it sees the domain only once it is committed, which is also the
// condition for using it in a column. The database must not be null.
bool BooleanDomainExists(TTRMDatabase* database) {
  TTemporaryTransaction transaction(database);
  Variant count;
  database->QueryValue(kBooleanDomainSQL, 0, transaction.Get(), false, count);
  transaction->Commit();
  return !VarIsNull(count) && static_cast<Integer>(count) != 0;
}

// --- Upgrades ----------------------------------------------------------------------------------

void UpgradeFieldsInfoTable(TTRMTransaction* transaction) {
  auto query = DDLStatement(transaction);
  if (!transaction->Active())
    transaction->StartTransaction();
  // The commit stands in the finally part, so whatever succeeded is kept even if an error leaves
  // the loop.
  TryFinally(
      [&] {
        // Each statement stands alone: on a table that already has DISPLAY_WIDTH, that ALTER fails
        // and the remaining ones still run.
        for (const char* sql : kFieldsInfoUpgrade)
          ExecuteIgnoringError(*query, sql);
      },
      [&] { CommitRetainingAtEnd(transaction); });
}

namespace {

// The version column and its two triggers as one group: the first error
// ends it. A column added without both triggers would carry versions that
// no change stamps, and a loaded description would pass for current
// forever; so a group that fails after the column was added is undone,
// and the next upgrade tries it again.
void AddDataSetsInfoVersioning(TTRMQuery& query) {
  // Unlike the other upgrade steps, these must succeed or vanish together; the savepoint lets them
  // be undone without losing earlier work in the same transaction.
  Execute(query, "SAVEPOINT TRM$VERSIONING");
  bool columnAdded = false;
  bool complete = true;
  for (const char* sql : kDataSetsInfoVersioning) {
    if (!ExecuteIgnoringError(query, sql)) {
      complete = false;
      break;
    }
    columnAdded = true;
  }
  // If the column already exists, the first statement fails with columnAdded still false, and the
  // savepoint is simply released because there is nothing to undo. If the column was added but a
  // trigger failed, complete is false and columnAdded true, so the rollback takes the column away
  // again.
  Execute(query, complete || !columnAdded ? "RELEASE SAVEPOINT TRM$VERSIONING"
                                          : "ROLLBACK TO SAVEPOINT TRM$VERSIONING");
}

}  // namespace

void UpgradeDataSetsInfoTable(TTRMTransaction* transaction) {
  auto query = DDLStatement(transaction);
  TryFinally(
      [&] {
        if (!BooleanDomainExists(transaction->DefaultDatabase())) {
          if (!transaction->Active())
            transaction->StartTransaction();
          // Errors are not ignored here: without the domain the new columns could not be declared,
          // so a failure ends the upgrade and reaches the caller.
          Execute(*query, kCreateBooleanDomain);
          // The columns below are declared with the domain: it must be
          // committed before they can use it.
          transaction->CommitRetaining();
        }
        for (const char* sql : kDataSetsInfoColumns)
          ExecuteIgnoringError(*query, sql);
        if (!transaction->Active())
          transaction->StartTransaction();
        // Created before the savepoint, so undoing the versioning group does not remove the
        // generator, which the other description table also uses.
        ExecuteIgnoringError(*query, kCreateVersionGenerator);
        AddDataSetsInfoVersioning(*query);
      },
      [&] { CommitRetainingAtEnd(transaction); });
}

// --- Reading and storing a dataset's description ------------------------------------------------

namespace {

// The order of the checks decides which message the user sees. The existence test returns False
// for a table that UseRepositories does not hold, so that setting is tested first; otherwise a
// mere setting would be reported as a missing table.
void CheckRepositoryUse(TpTRMDataSet* dataSet) {
  if (dataSet->DataSet_ID() == 0)
    throw Exception(dataSet->Name() + ".DataSet_ID should be greater than 0");
  TTRMDatabase* database = dataSet->Database();
  if (!database)
    throw Exception("Database is not assigned");
  if (!database->UseRepositories.Contains(urDataSetInfo))
    throw Exception(
        "Can't use TRM$DATASETS_INFO.\r\nurDataSetInfo not included into "
        "Database.UseRepositories.");
  if (!DataSetsInfoTableExists(database))
    throw Exception("Table TRM$DATASETS_INFO does not exist.");
}

// Without a row for the id, info keeps its defaults: empty texts and version 0. That is no error,
// and GetDataSetInfo caches such an empty description like any other.
void ReadDataSetRow(TpTRMDataSet* dataSet, TTRMTransaction* transaction, TpDataSetInfo* info) {
  TPooledStatement statement(transaction, kDataSetRowSQL, false);
  statement->ParamByName("DS_ID")->SetAsInteger(dataSet->DataSet_ID());
  statement->ExecQuery();
  if (!statement->Eof()) {
    auto text = [&](const char* column) { return statement->FieldByName(column)->AsString(); };
    info->SelectSQL()->SetText(text("SELECT_SQL"));
    info->UpdateSQL()->SetText(text("UPDATE_SQL"));
    info->InsertSQL()->SetText(text("INSERT_SQL"));
    info->DeleteSQL()->SetText(text("DELETE_SQL"));
    info->RefreshSQL()->SetText(text("REFRESH_SQL"));
    info->KeyField = text("KEY_FIELD");
    info->GeneratorName = text("NAME_GENERATOR");
    info->Description = text("DESCRIPTION");
    // Older layouts lack these columns.
    if (TTRMXSQLVAR* version = statement->FindField("TRM$VERSION"))
      info->Version = NullAsZero(version);
    if (statement->FindField("UPDATE_TABLE_NAME"))
      info->UpdateTableName = text("UPDATE_TABLE_NAME");
    if (TTRMXSQLVAR* onlyModified = statement->FindField("UPDATE_ONLY_MODIFIED_FIELDS"))
      info->UpdateOnlyModifiedFields = NullAsZero(onlyModified) == 1;
    if (statement->FindField("CONDITIONS"))
      info->Conditions = text("CONDITIONS");
  }
  statement->Close();
  transaction->Commit();
}

// Names every column that the upgrade adds except TRM$VERSION, which the triggers fill. An older
// layout therefore makes the prepare fail, and that failure is what PrepareRowUpdate takes as the
// sign to upgrade.
const char* const kUpdateColumns =
    "SELECT_SQL=?SELECT_SQL,DESCRIPTION=?DESCRIPTION,UPDATE_SQL=?UPDATE_SQL,"
    "INSERT_SQL=?INSERT_SQL,DELETE_SQL=?DELETE_SQL,REFRESH_SQL=?REFRESH_SQL,"
    "NAME_GENERATOR=?NAME_GENERATOR,KEY_FIELD=?KEY_FIELD, UPDATE_TABLE_NAME=?UPDATE_TABLE_NAME, "
    "UPDATE_ONLY_MODIFIED_FIELDS=?UPDATE_ONLY_MODIFIED_FIELDS, CONDITIONS=?CONDITIONS";

// The update statement of the writing dataset prepares only against the
// current layout of the table; an older layout is upgraded first. When the
// upgrade did not bring the table up to date, the second failure is
// reported, so nothing is written into a half-upgraded table.
void PrepareRowUpdate(TpTRMDataSet& writer, TTRMTransaction* transaction) {
  auto prepare = [&] {
    TTRMQuery* update = writer.UpdateQuery();
    update->SetDatabase(writer.Database());
    update->SetTransaction(transaction);
    update->Prepare();
  };
  try {
    prepare();
  } catch (const Exception&) {
    UpgradeDataSetsInfoTable(transaction);
    // The upgrade ends with a retaining commit, which keeps the old transaction context. A full
    // commit and a new start let the second prepare run in a transaction that began after the
    // layout changed.
    transaction->Commit();
    transaction->StartTransaction();
    prepare();
  }
}

// Makes sure the layout is current and a row exists, then edits that row and posts it. If anything
// throws, the caller's temporary transaction rolls back the row changes; a layout upgrade has been
// committed by then and stays.
void WriteDataSetRow(TpTRMDataSet* dataSet, TTRMTransaction* transaction,
                     const AnsiString& description) {
  const AnsiString id = IntToStr(dataSet->DataSet_ID());
  TpTRMDataSet writer;
  writer.SetDatabase(dataSet->Database());
  // Reading and updating share one transaction, so the row inserted below is visible when the
  // dataset is opened again.
  writer.SetTransaction(transaction);
  writer.SetUpdateTransaction(transaction);
  writer.SetPrepareOptions({});
  writer.SetOptions({poTrimCharFields, poStartTransaction});
  writer.SelectSQL()->SetText("SELECT * FROM TRM$DATASETS_INFO WHERE DS_ID=" + id);
  // Inserts little more than the key; the remaining columns are filled by the edit that follows,
  // so new and existing rows take the same path.
  const AnsiString insertSQL =
      "INSERT INTO TRM$DATASETS_INFO (DS_ID,UPDATE_ONLY_MODIFIED_FIELDS) VALUES(" + id + ",1)";
  writer.InsertSQL()->SetText(insertSQL);
  writer.UpdateSQL()->SetText(AnsiString("UPDATE TRM$DATASETS_INFO SET ") + kUpdateColumns +
                              " WHERE DS_ID=" + id);
  PrepareRowUpdate(writer, transaction);
  writer.Open();
  if (writer.IsEmpty()) {
    auto insert = DDLStatement(transaction);
    Execute(*insert, insertSQL);
    writer.Close();
    writer.Open();
    if (writer.IsEmpty())
      throw Exception("Error of inserting new information record");
  }
  writer.Edit();
  auto set = [&](const char* column, const AnsiString& value) {
    writer.FieldByName(column)->SetAsString(value);
  };
  set("SELECT_SQL", dataSet->SelectSQL()->Text());
  set("INSERT_SQL", dataSet->InsertSQL()->Text());
  set("DELETE_SQL", dataSet->DeleteSQL()->Text());
  set("UPDATE_SQL", dataSet->UpdateSQL()->Text());
  set("REFRESH_SQL", dataSet->RefreshSQL()->Text());
  TAutoUpdateOptions* options = dataSet->AutoUpdateOptions();
  set("KEY_FIELD", options->KeyFields());
  set("NAME_GENERATOR", options->GeneratorName);
  // An empty description leaves the stored one as it is, so saving the statements alone does not
  // erase it.
  if (!description.empty())
    set("DESCRIPTION", description);
  set("UPDATE_TABLE_NAME", options->UpdateTableName());
  // Stored as 1 or 0, matching ReadDataSetRow, which takes only 1 as true and null as false.
  writer.FieldByName("UPDATE_ONLY_MODIFIED_FIELDS")
      ->SetAsInteger(options->UpdateOnlyModifiedFields() ? 1 : 0);
  set("CONDITIONS", dataSet->Conditions()->ToText());
  writer.Post();
  writer.Close();
  transaction->Commit();
}

}  // namespace

// A non-null info means reading into it, and description is then ignored; a null info means
// writing the dataset's current settings. The result is always true, as failures are reported by
// exceptions.
bool TpTRMDataSet::ExchangeRepositoryInfo(TpDataSetInfo* info, const AnsiString& description) {
  CheckRepositoryUse(this);
  TTemporaryTransaction transaction(Database());
  if (info)
    ReadDataSetRow(this, transaction.Get(), info);
  else
    WriteDataSetRow(this, transaction.Get(), description);
  return true;
}

// --- Dataset description cache -------------------------------------------------------------------

TpDataSetInfo::TpDataSetInfo()
    : FSelectSQL(std::make_unique<TStringList>()),
      FInsertSQL(std::make_unique<TStringList>()),
      FUpdateSQL(std::make_unique<TStringList>()),
      FDeleteSQL(std::make_unique<TStringList>()),
      FRefreshSQL(std::make_unique<TStringList>()) {}

TpDataSetInfo::~TpDataSetInfo() = default;

// Names that differ only in case are equal here, so they share one key in the caches.
bool TTextLess::operator()(const AnsiString& a, const AnsiString& b) const {
  return CompareText(a, b) < 0;
}

// Several databases can use the same dataset id: dataset 7 in two databases gives two entries
// under "7", told apart by DBName, which is compared with case. The caller must hold FLock, and
// the entry keeps ownership of the result.
TpDataSetInfo* TpDataSetInfoCollect::Find(const AnsiString& key, const AnsiString& dbName) {
  auto [first, last] = FEntries.equal_range(key);
  for (auto it = first; it != last; ++it)
    if (it->second->DBName == dbName)
      return it->second.get();
  return nullptr;
}

// Destroys the description, so pointers handed out for it earlier become invalid. The loop must
// stop after the erase, because the iterator is no longer usable.
void TpDataSetInfoCollect::Remove(const AnsiString& key, const AnsiString& dbName) {
  auto [first, last] = FEntries.equal_range(key);
  for (auto it = first; it != last; ++it)
    if (it->second->DBName == dbName) {
      FEntries.erase(it);
      return;
    }
}

// Compares only the version on the server with the entry's, which avoids reading the whole row. A
// row that is gone counts as version 0. The static cast relies on GetDataSetInfo having checked
// the dataset's type.
bool TpDataSetInfoCollect::CheckLoadedEntry(TDataSet* dataSet, TpDataSetInfo* info) {
  auto* owner = static_cast<TpTRMDataSet*>(dataSet);
  TTRMTransaction* transaction = owner->Transaction();
  TPooledStatement statement(
      transaction ? transaction : owner->Database()->GetInternalTransaction(), kDataSetVersionSQL,
      false);
  statement->ParamByName("DS_ID")->SetAsInteger(owner->DataSet_ID());
  statement->ExecQuery();
  const Integer version = statement->Eof() ? 0 : NullAsZero(statement->Fields(0));
  if (version != info->Version)
    return false;
  // Clearing the mark means an entry is compared with the server only until it first matches.
  info->Unverified = false;
  return true;
}

// Serves a cached entry unless it came from a file, VerifyLoaded is set and its version no longer
// matches; such an entry is removed and read again. The cache owns the result, which is valid
// until the entry is forgotten or the cache is cleared.
TpDataSetInfo* TpDataSetInfoCollect::GetDataSetInfo(TDataSet* dataSet) {
  auto* owner = dynamic_cast<TpTRMDataSet*>(dataSet);
  if (!owner || !owner->Database() || owner->DataSet_ID() == 0)
    return nullptr;
  std::lock_guard lock(FLock);
  const AnsiString key = DataSetKey(owner);
  const AnsiString& dbName = owner->Database()->DBName();
  if (TpDataSetInfo* info = Find(key, dbName)) {
    if (!info->Unverified || !VerifyLoaded || CheckLoadedEntry(owner, info))
      return info;
    Remove(key, dbName);
  }
  if (dbName.empty())
    throw Exception("Can't get info for " + key + "\r\nDatabase is not assigned");
  auto info = std::make_unique<TpDataSetInfo>();
  info->DBName = dbName;
  // The entry is added only after the read succeeded, so an exception here leaves nothing
  // half-filled in the cache.
  owner->ExchangeRepositoryInfo(info.get(), AnsiString());
  return FEntries.emplace(key, std::move(info))->second.get();
}

namespace {

// Replaces the dataset's statement with a stored non-empty one that differs
// from `current`.
void TakeStatement(TStrings* stored, const AnsiString& current,
                   const std::function<void(TStrings*)>& assign) {
  if (!TrimBlanks(stored->Text()).empty() && stored->Text() != current)
    assign(stored);
}

}  // namespace

void TpDataSetInfoCollect::ApplyToDataSet(TDataSet* dataSet) {
  auto* target = dynamic_cast<TpTRMDataSet*>(dataSet);
  if (!target)
    return;
  // Held for the whole method so that no other thread can remove the entry while its fields are
  // copied. The mutex is recursive because ForgetDataSet and GetDataSetInfo lock it again.
  std::lock_guard lock(FLock);
  // At design time the stored row may have just been edited, so the cached copy is dropped and the
  // row read anew.
  if (Designing(target))
    ForgetDataSet(target);
  TpDataSetInfo* info = GetDataSetInfo(target);
  if (!info)
    return;
  TConditions* conditions = target->Conditions();
  // While conditions are applied, the stored select is compared with SavedSQL rather than with the
  // statement currently in SelectSQL.
  const AnsiString currentSelect =
      conditions->Applied() ? conditions->SavedSQL() : target->SelectSQL()->Text();
  TakeStatement(info->SelectSQL(), currentSelect, [&](TStrings* s) { target->SetSelectSQL(s); });
  TakeStatement(info->InsertSQL(), target->InsertSQL()->Text(),
                [&](TStrings* s) { target->SetInsertSQL(s); });
  TakeStatement(info->UpdateSQL(), target->UpdateSQL()->Text(),
                [&](TStrings* s) { target->SetUpdateSQL(s); });
  TakeStatement(info->DeleteSQL(), target->DeleteSQL()->Text(),
                [&](TStrings* s) { target->SetDeleteSQL(s); });
  TakeStatement(info->RefreshSQL(), target->RefreshSQL()->Text(),
                [&](TStrings* s) { target->SetRefreshSQL(s); });
  TAutoUpdateOptions* options = target->AutoUpdateOptions();
  // Generating a key needs both a field and a generator; if either is missing it is switched off.
  // With both present, wgNever becomes wgBeforePost, while any other choice already made on the
  // dataset is kept.
  if (info->KeyField.empty() || info->GeneratorName.empty())
    options->WhenGetGenID = wgNever;
  else if (options->WhenGetGenID == wgNever)
    options->WhenGetGenID = wgBeforePost;
  // Unlike the statements, these settings are taken over even when empty, so a dataset without a
  // stored row loses its own key field, generator and update table name.
  options->SetKeyFields(info->KeyField);
  options->GeneratorName = info->GeneratorName;
  options->SetUpdateOnlyModifiedFields(info->UpdateOnlyModifiedFields);
  options->SetUpdateTableName(info->UpdateTableName);
  conditions->FromText(info->Conditions);
  target->Description = info->Description;
}

void TpDataSetInfoCollect::ForgetDataSet(TDataSet* dataSet) {
  auto* owner = dynamic_cast<TpTRMDataSet*>(dataSet);
  if (!owner || !owner->Database())
    return;
  std::lock_guard lock(FLock);
  Remove(DataSetKey(owner), owner->Database()->DBName());
}

void TpDataSetInfoCollect::Clear() {
  std::lock_guard lock(FLock);
  FEntries.clear();
}

Integer TpDataSetInfoCollect::Count() {
  std::lock_guard lock(FLock);
  return static_cast<Integer>(FEntries.size());
}

// Does not look for an existing entry: a second one for the same id and database would be kept,
// but Find would go on returning the first. DBName must be set beforehand, or the entry cannot be
// found.
void TpDataSetInfoCollect::Add(const AnsiString& key, std::unique_ptr<TpDataSetInfo> info) {
  std::lock_guard lock(FLock);
  FEntries.emplace(key, std::move(info));
}

TpDataSetInfoCollect& DataSetInfoCollect() {
  static TpDataSetInfoCollect collect;
  return collect;
}

// --- User error messages
// ---------------------------------------------------------------------------

TpErrorMessagesCollect::~TpErrorMessagesCollect() {
  TWriteLock lock(FLock);
  FDatabases.clear();
}

void TpErrorMessagesCollect::GetErrorMessage(TTRMTransaction* transaction,
                                             const AnsiString& constraintName,
                                             AnsiString& message) {
  // Cleared first, so every early return means that there is no user text.
  message.clear();
  TTRMDatabase* database = transaction ? transaction->DefaultDatabase() : nullptr;
  if (!database || !database->UseRepositories.Contains(urErrorMessagesInfo) ||
      !ErrorMessagesTableExists(database))
    return;
  // Must come before the lookup, since validation may discard outdated entries loaded from a file.
  if (!FValidated)
    Validate(transaction);
  TpErrorMessage found;
  if (FindMessage(database->DBName(), constraintName, found)) {
    message = found.Message;
    return;
  }
  Integer version = 0;
  {
    TPooledStatement statement(transaction, kMessageSQL, true);
    statement->ParamByName("CN")->SetAsString(constraintName);
    statement->ExecQuery();
    if (!statement->Eof()) {
      message = statement->Fields(0)->AsString();
      version = NullAsZero(statement->Fields(1));
    }
  }
  // A constraint without a row is stored too, as an empty text with version 0, so its next
  // violation is answered from the cache without a query.
  AddMessage(database->DBName(), constraintName, message, version);
}

void TpErrorMessagesCollect::Validate(TTRMTransaction* transaction) {
  TWriteLock lock(FLock);
  // Another thread may have finished the validation while this one waited for the lock.
  if (FValidated)
    return;
  Integer highest = 0;
  {
    TPooledStatement statement(transaction, kMaxMessageVersionSQL, false);
    statement->ExecQuery();
    if (!statement->Eof())
      highest = NullAsZero(statement->Fields(0));
  }
  // With a cached maximum of 12, a server maximum of 15 means texts have changed and everything is
  // dropped; 12 keeps the entries. A maximum of 0 gives no versions to compare, so the cache is
  // dropped as well.
  if (highest == 0 || highest > FMaxVersion)
    FDatabases.clear();
  FMaxVersion = highest;
  // Set last, because GetErrorMessage reads the flag without the lock. If the query throws, the
  // flag stays false and the next lookup tries again.
  FValidated = true;
}

void TpErrorMessagesCollect::AddMessage(const AnsiString& dbName, const AnsiString& constraintName,
                                        const AnsiString& message, Integer version) {
  // Two threads can miss the same constraint and both arrive here; the second finds the entry
  // present. Over an entry of version 3, another 3 changes nothing and a 4 replaces it.
  TWriteLock lock(FLock);
  auto [entry, added] =
      FDatabases[dbName].try_emplace(constraintName, TpErrorMessage{message, version});
  if (!added && version > entry->second.Version)
    entry->second = TpErrorMessage{message, version};
}

bool TpErrorMessagesCollect::FindMessage(const AnsiString& dbName, const AnsiString& constraintName,
                                         TpErrorMessage& found) {
  TReadLock lock(FLock);
  auto database = FDatabases.find(dbName);
  if (database == FDatabases.end())
    return false;
  auto entry = database->second.find(constraintName);
  if (entry == database->second.end())
    return false;
  // Copied while the read lock is held, since a writer may replace or clear the entry as soon as
  // it is released.
  found = entry->second;
  return true;
}

// Only the texts go; the highest version and the validated flag stay, so later lookups query the
// server without validating again.
void TpErrorMessagesCollect::Clear() {
  TWriteLock lock(FLock);
  FDatabases.clear();
}

// Returning a copy lets the caller walk through the entries without holding the lock.
TpErrorMessagesCollect::TDatabases TpErrorMessagesCollect::Snapshot() {
  TReadLock lock(FLock);
  return FDatabases;
}

TpErrorMessagesCollect& ErrorMessagesCollect() {
  static TpErrorMessagesCollect collect;
  return collect;
}

namespace {

// The error handler finds the user texts of violated constraints here; this
// unit is part of every program that has the message cache.
[[maybe_unused]] const bool kConstraintMessagesInstalled = [] {
  // Installed during static initialization, before main runs. The cache itself is created only at
  // the first lookup, so it does not depend on the initialization order. An empty result means
  // that no user text exists.
  ConstraintMessageLookup = [](TTRMTransaction* transaction, const AnsiString& constraintName) {
    AnsiString message;
    ErrorMessagesCollect().GetErrorMessage(transaction, constraintName, message);
    return message;
  };
  return true;
}();

}  // namespace
