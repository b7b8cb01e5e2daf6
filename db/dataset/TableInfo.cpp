/*
 * Reads descriptions of tables, views and procedures from the server's system tables and keeps
 * them in one process-wide cache, found by name and then by database name. GetTableInfo drives the
 * work: it normalizes the name, takes the lock, finds or rechecks an entry, and otherwise loads
 * one with LoadFromServer, which adds the field repository's rows on request. Callers get raw
 * pointers into the cache, so none may be kept across a call that drops entries. Static
 * initialisation also installs the cache-file hooks, and a second collection keeps the parameter
 * part of EXECUTE PROCEDURE texts.
 */
#include "db/dataset/TableInfo.h"

#include <optional>

#include "db/client/CacheQueries.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMQuery.h"
#include "db/dataset/PooledStatement.h"
#include "db/dataset/SchemaCacheFiles.h"
#include "db/dataset/TRMRepositories.h"

namespace {

// One statement covers both kinds of relation: a view has RDB$VIEW_BLR and answers its relation
// id, a table has none and answers RDB$FORMAT, which the server raises when the table's structure
// changes. The two filters exclude each other, so a name gives at most one row.
const char* const kRelationFormatSQL =
    "select a1.RDB$RELATION_ID VER  from RDB$RELATIONS a1\r\n"
    "where a1.RDB$SYSTEM_FLAG = 0  and a1.rdb$relation_name=?TN\r\n"
    "and not  a1.rdb$view_blr is null\r\n"
    "union\r\n"
    "select RDB$FORMAT from RDB$RELATIONS R\r\n"
    "where R.RDB$SYSTEM_FLAG = 0    and R.rdb$relation_name=?TN\r\n"
    "and  R.rdb$view_blr is null";

// The order of the selected columns matters: readRows in LoadFromServer and ReadDefault fetch them
// by index 0 to 6. kProcedureColumnsSQL has to keep the same seven positions.
const char* const kColumnsSQL =
    "Select R.RDB$FIELD_NAME,R.RDB$FIELD_SOURCE,F.RDB$COMPUTED_BLR, \r\n"
    "R.RDB$DEFAULT_SOURCE DS,F.RDB$DEFAULT_SOURCE DS1, \r\n"
    "F.RDB$FIELD_TYPE, \r\n"
    "F.RDB$CHARACTER_SET_ID \r\n"
    "from  RDB$RELATION_FIELDS R \r\n"
    "JOIN RDB$FIELDS F ON (R.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME) \r\n"
    "where  R.RDB$RELATION_NAME=:TN \r\n"
    "order by R.RDB$FIELD_POSITION";

// Zeros stand at positions 2 to 4, where kColumnsSQL has blobs. Because they are not of type
// SQL_BLOB, a parameter reads as not computed and ReadDefault returns at once.
const char* const kProcedureColumnsSQL =
    "Select P.RDB$PARAMETER_NAME,F.RDB$FIELD_NAME,0,0,0,\r\n"
    "P.RDB$PARAMETER_TYPE,\r\n"
    "F.RDB$CHARACTER_SET_ID\r\n"
    "from RDB$PROCEDURE_PARAMETERS P\r\n"
    "JOIN RDB$FIELDS F ON (P.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME)WHERE "
    "P.RDB$PROCEDURE_NAME=:PN\r\n"
    "AND P.RDB$PARAMETER_TYPE=1";

// Ordered by segment position, because GetPrimaryKey joins the names in the order in which the
// rows arrive.
const char* const kPrimaryKeySQL =
    "select i.rdb$field_name\r\n"
    "from    rdb$relation_constraints r, rdb$index_segments i\r\n"
    "where   r.rdb$relation_name=:TN and\r\n"
    "r.rdb$constraint_type='PRIMARY KEY' and\r\n"
    "r.rdb$index_name=i.rdb$index_name\r\n"
    "order by i.rdb$field_position";

const char* const kRepositoryVersionSQL =
    "Select Max(trm$version) From TRM$FIELDS_INFO Where table_name=?TN";

const AnsiString kInfoAliasTable = "ALIAS";

constexpr Integer kQuadType = 9;
constexpr Integer kBlobType = 261;

// Reuses a transaction that is already running and falls back to the database's internal one when
// none is active.
TTRMTransaction* TransactionFor(TTRMDatabase* database) {
  TTRMTransaction* transaction = database->FirstActiveTransaction();
  return transaction ? transaction : database->GetInternalTransaction();
}

// A name that is no user relation, such as a procedure's, gives 0. Validate compares this number
// with the stored one, so a procedure's entry matches with 0 on both sides.
Integer ReadRelationFormat(const AnsiString& tableName, TTRMTransaction* transaction) {
  TPooledStatement statement(transaction, kRelationFormatSQL, false);
  statement->ParamByName("TN")->SetAsString(tableName);
  statement->ExecQuery();
  return statement->Eof() ? 0 : statement->Fields(0)->AsInteger();
}

// One row of the field repository: the field it describes and its other
// columns, each with its value as text.
struct TRepositoryColumn {
  AnsiString Name;
  AnsiString Text;
  bool IsNull = true;
};
struct TRepositoryRow {
  AnsiString FieldName;
  std::vector<TRepositoryColumn> Columns;
};
using TRepositoryRows = std::vector<TRepositoryRow>;

// The repository's version of the table; when the statement fails (a
// repository table of an older layout), the table is upgraded and nothing
// is answered.
std::optional<Integer> ReadRepositoryVersion(const AnsiString& tableName,
                                             TTRMTransaction* transaction) {
  try {
    TPooledStatement statement(transaction, kRepositoryVersionSQL, false);
    statement->ParamByName("TN")->SetAsString(tableName);
    statement->ExecQuery();
    TTRMXSQLVAR* version = statement->Fields(0);
    // Max over no rows is one row holding NULL, so a table without repository rows has version 0.
    return statement->Eof() || version->IsNull() ? 0 : version->AsInteger();
  } catch (const Exception&) {
    UpgradeFieldsInfoTable(transaction);
    return std::nullopt;
  }
}

// The repository rows of the table in the given order; nothing when they
// cannot be read, so the load goes on without the repository.
std::optional<TRepositoryRows> ReadRepositoryRows(const AnsiString& tableName,
                                                  const AnsiString& order,
                                                  TTRMTransaction* transaction) {
  // The name goes in as a literal with its quotes doubled: A'B becomes 'A''B'. The order is pasted
  // in unchanged, so it must be a list of column names fixed in the code, as both callers pass.
  const AnsiString sql = "Select * from TRM$FIELDS_INFO where TABLE_NAME='" +
                         ReplaceAllText(tableName, "'", "''") + "' ORDER BY " + order;
  try {
    TPooledStatement statement(transaction, sql, false);
    TRepositoryRows rows;
    for (statement->ExecQuery(); !statement->Eof(); statement->Next()) {
      TRepositoryRow row;
      for (Integer i = 0; i < statement->FieldCount(); ++i) {
        TTRMXSQLVAR* column = statement->Fields(i);
        // The name is cut on the right here and again in FindRepositoryRow, since padded CHAR
        // values would otherwise fail the comparison for equality.
        if (column->Name() == "FIELD_NAME")
          row.FieldName = TrimRight(column->AsString());
        else
          row.Columns.push_back({column->Name(), column->AsString(), column->IsNull()});
      }
      rows.push_back(std::move(row));
    }
    return rows;
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// Reads the version and the rows of the table when the database has the
// field repository.
std::optional<TRepositoryRows> ReadRepository(TpTRMTableInfo* info, const AnsiString& tableName,
                                              const AnsiString& order,
                                              TTRMTransaction* transaction) {
  TTRMDatabase* database = transaction ? transaction->DefaultDatabase() : nullptr;
  if (!database || !FieldsInfoTableExists(database))
    return std::nullopt;
  // The version goes straight into the entry. When it cannot be read, 0 is stored and the rows are
  // still tried.
  info->RepositoryVersion = ReadRepositoryVersion(tableName, transaction).value_or(0);
  return ReadRepositoryRows(tableName, order, transaction);
}

// Compares with case and answers a pointer into rows, which must therefore outlive the result and
// stay unchanged while it is used.
const TRepositoryRow* FindRepositoryRow(const TRepositoryRows& rows, const AnsiString& name) {
  const AnsiString key = TrimRight(name);
  for (const TRepositoryRow& row : rows)
    if (row.FieldName == key)
      return &row;
  return nullptr;
}

// Columns without a branch of their own are kept in ExtraInfo as "NAME=value", so further
// repository columns reach the application. An exception ends the row quietly: the values set
// before it stay, and so does HasRepositoryInfo.
void ApplyRepositoryRow(const TRepositoryRow& row, TpTRMFieldInfo* info) {
  try {
    info->HasRepositoryInfo = true;
    for (const TRepositoryColumn& column : row.Columns) {
      // NULL and text that is no number both give 0. For TRIGGERED and VISIBLE that means false,
      // because just the value 1 switches them on.
      const Integer number = column.IsNull ? 0 : StrToIntDef(TrimBlanks(column.Text), 0);
      if (column.Name == "TABLE_NAME" || column.Name == "TRM$VERSION")
        continue;
      if (column.Name == "DISPLAY_LABEL")
        info->DisplayLabel = column.Text;
      else if (column.Name == "DISPLAY_WIDTH")
        info->DisplayWidth = number;
      else if (column.Name == "DISPLAY_FORMAT")
        info->DisplayFormat = column.Text;
      else if (column.Name == "EDIT_FORMAT")
        info->EditFormat = column.Text;
      else if (column.Name == "TRIGGERED")
        info->Triggered = number == 1;
      else if (column.Name == "VISIBLE")
        info->Visible = number == 1;
      else
        info->ExtraInfo()->Add(column.Name + "=" + column.Text);
    }
  } catch (const Exception&) {
  }
}

void ApplyRepositoryRowOf(const TRepositoryRows& rows, const AnsiString& name,
                          TpTRMFieldInfo* info) {
  if (const TRepositoryRow* row = FindRepositoryRow(rows, name))
    ApplyRepositoryRow(*row, info);
}

// The pseudo-table "ALIAS": one description per repository row.
void FillAliasTable(TpTRMTableInfo* info, const TRepositoryRows& rows) {
  // An entry may be filled a second time, by LoadRepositoryInfo, and AddColumn does not look for
  // duplicates, so the old descriptions have to go first.
  info->ClearColumns();
  for (const TRepositoryRow& row : rows)
    ApplyRepositoryRow(row, info->AddColumn(TrimBlanks(row.FieldName)));
}

// The default of a column as the system tables give it ("DEFAULT 'x'"),
// without the keyword and without one pair of enclosing quotes.
void ReadDefault(TTRMQuery* query, TpTRMFieldInfo* info) {
  TTRMXSQLVAR* columnDefault = query->Fields(3);
  TTRMXSQLVAR* domainDefault = query->Fields(4);
  if (columnDefault->SQLType() != SQL_BLOB)
    return;
  AnsiString text;
  if (!columnDefault->IsNull())
    text = TrimBlanks(columnDefault->AsString());
  // The default of the domain counts only when the column has none of its own.
  if (text.empty() && !domainDefault->IsNull())
    text = TrimBlanks(domainDefault->AsString());
  if (text.empty())
    return;
  // Positions count from 1, so 8 is the first one after the seven letters of DEFAULT. "DEFAULT
  // 'x'" becomes 'x' and then x; in "DEFAULT _UTF8 'x'" the cut at the first quote also drops the
  // character set prefix.
  text = TrimBlanks(CopyRange(text, 8, static_cast<Integer>(text.size())));
  Integer quote = FirstOfCharsPos("\"'", text);
  if (quote > 0) {
    text = RemoveEnclosingQuotes(
        TrimBlanks(CopyRange(text, quote, static_cast<Integer>(text.size()))));
    // Tells DEFAULT '' from a column without a default, since DefaultText is empty in both cases.
    // PrepareFieldDefault relies on the difference.
    info->EmptyStringDefault = text.empty();
  }
  info->DefaultText = text;
}

}  // namespace

// --- TpTRMFieldInfo --------------------------------------------------------------------------

TpTRMFieldInfo::TpTRMFieldInfo() : FExtraInfo(std::make_unique<TStringList>()) {}

TpTRMFieldInfo::~TpTRMFieldInfo() = default;

// The answer is worked out at the first call and kept, so DomainName must be set before it. A
// domain D_BOOLEAN gives Yes; letter case does not matter.
bool TpTRMFieldInfo::CanBeBoolean() {
  if (FMayBeBoolean == THint::Undecided)
    FMayBeBoolean = Pos("BOOLEAN", UpperCase(DomainName)) > 0 ? THint::Yes : THint::No;
  return FMayBeBoolean == THint::Yes;
}

bool TpTRMFieldInfo::CanBeGuid() {
  if (FMayBeGuid == THint::Undecided)
    FMayBeGuid = Pos("GUID", UpperCase(DomainName)) > 0 ? THint::Yes : THint::No;
  return FMayBeGuid == THint::Yes;
}

// --- TpTRMTableInfo --------------------------------------------------------------------------

TpTRMTableInfo::TpTRMTableInfo(TpTRMTableInfoCollect* owner) : FOwner(owner) {}

TpTRMTableInfo::~TpTRMTableInfo() = default;

// Walks the columns in position order and answers the first match. Two quoted names that differ in
// case alone, such as "Id" and "ID", therefore both lead to the earlier column.
TpTRMFieldInfo* TpTRMTableInfo::FindColumn(const AnsiString& name) const {
  for (const auto& [columnName, info] : FColumns)
    if (SameText(columnName, name))
      return info.get();
  return nullptr;
}

// The description lives behind a unique_ptr, so the returned pointer survives later growth of the
// vector; ClearColumns ends it.
TpTRMFieldInfo* TpTRMTableInfo::AddColumn(const AnsiString& name) {
  FColumns.emplace_back(name, std::make_unique<TpTRMFieldInfo>());
  return FColumns.back().second.get();
}

void TpTRMTableInfo::LoadFromServer(const AnsiString& tableName, TTRMTransaction* transaction) {
  if (tableName.empty())
    return;
  std::optional<TRepositoryRows> repository;
  if (WithRepositoryInfo)
    repository = ReadRepository(this, tableName, "FIELD_NAME", transaction);
  // The pseudo-table has no system-table rows, so the load stops here. Without a repository it
  // stays without columns.
  if (tableName == kInfoAliasTable) {
    if (repository)
      FillAliasTable(this, *repository);
    return;
  }
  RelationFormat = ReadRelationFormat(tableName, transaction);
  ClearColumns();
  // Shared by the column and the parameter statement, which is why both select the same positions.
  // The result tells whether there was a row at all.
  auto readRows = [&](TTRMQuery* query) {
    bool any = false;
    for (query->ExecQuery(); !query->Eof(); query->Next()) {
      any = true;
      const AnsiString name = TrimBlanks(query->Fields(0)->AsString());
      auto info = std::make_unique<TpTRMFieldInfo>();
      info->DomainName = query->Fields(1)->AsString();
      TTRMXSQLVAR* computed = query->Fields(2);
      info->Computed = computed->SQLType() == SQL_BLOB && !computed->IsNull();
      ReadDefault(query, info.get());
      Integer type = query->Fields(5)->AsInteger();
      info->Comparable = type != kQuadType && type != kBlobType;
      info->CharSetID = query->Fields(6)->IsNull() ? 0 : query->Fields(6)->AsInteger();
      if (repository)
        ApplyRepositoryRowOf(*repository, name, info.get());
      FColumns.emplace_back(name, std::move(info));
    }
    return any;
  };
  {
    // A relation comes first; the name is tried as a procedure when no column row was found. The
    // inner scope ends the column statement before the parameter statement begins.
    TPooledStatement columns(transaction, kColumnsSQL, true);
    columns->ParamByName("TN")->SetAsString(tableName);
    if (readRows(columns.Query()))
      return;
  }
  TPooledStatement parameters(transaction, kProcedureColumnsSQL, true);
  parameters->ParamByName("PN")->SetAsString(tableName);
  readRows(parameters.Query());
}

void TpTRMTableInfo::LoadRepositoryInfo(const AnsiString& tableName, TTRMTransaction* transaction) {
  std::optional<TRepositoryRows> repository =
      ReadRepository(this, tableName, "TABLE_NAME,FIELD_NAME", transaction);
  if (!repository)
    return;
  if (tableName == kInfoAliasTable) {
    FillAliasTable(this, *repository);
    return;
  }
  // Columns without a repository row keep the values they have.
  for (const auto& [name, info] : FColumns)
    ApplyRepositoryRowOf(*repository, name, info.get());
}

AnsiString TpTRMTableInfo::GetPrimaryKey(TTRMDatabase* database) {
  // Once read, the key is answered from memory. Without a database or an internal transaction the
  // marker itself comes back, and a later call tries again.
  if (PrimaryKey != kDeferredPrimaryKey || !database || !database->GetInternalTransaction())
    return PrimaryKey;
  // The system tables hold names without quotes, so a quoted TableName is stripped before it is
  // compared.
  AnsiString name = TableName;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  TPooledStatement statement(database->GetInternalTransaction(), kPrimaryKeySQL, false);
  statement->ParamByName("TN")->SetAsString(name);
  AnsiString key;
  // A key on ID and LINE gives "ID;LINE". A table without a key stores the empty text, which
  // replaces the marker, so the server is not asked again.
  for (statement->ExecQuery(); !statement->Eof(); statement->Next())
    key += (key.empty() ? "" : ";") + TrimBlanks(statement->Fields(0)->AsString());
  PrimaryKey = key;
  return PrimaryKey;
}

bool TpTRMTableInfo::Validate(TTRMDatabase* database) {
  // An entry of another database is refused without touching its Unverified mark.
  if (!database || database->DBName() != DBName)
    return false;
  TTRMTransaction* transaction = TransactionFor(database);
  bool valid = true;
  if (TableName != kInfoAliasTable)
    valid = ReadRelationFormat(TableName, transaction) == RelationFormat;
  if (valid && WithRepositoryInfo && FieldsInfoTableExists(database)) {
    std::optional<Integer> version = ReadRepositoryVersion(TableName, transaction);
    // The failed read has already upgraded the repository table, so there is no version to
    // compare. The entry is accepted and its Unverified mark stays as it was.
    if (!version)
      return true;
    valid = *version == RepositoryVersion;
  }
  Unverified = !valid;
  return valid;
}

// --- TpTRMTableInfoCollect -------------------------------------------------------------------

TpTRMTableInfoCollect::TpTRMTableInfoCollect() : TComponent(nullptr) {}

TpTRMTableInfoCollect::~TpTRMTableInfoCollect() {
  std::lock_guard lock(FLock);
  FTables.clear();
}

// Drops the quotes but keeps the case: "My Table" in quotes becomes My Table, while orders and
// ORDERS stay two different keys. Names have to arrive in the case the server stores.
AnsiString TpTRMTableInfoCollect::NormalizeName(const AnsiString& name) {
  AnsiString result;
  for (char c : name)
    if (c != '"')
      result += c;
  return TrimBlanks(result);
}

TpTRMTableInfo* TpTRMTableInfoCollect::GetTableInfo(TTRMDatabase* database,
                                                    const AnsiString& tableName,
                                                    bool withRepository) {
  if (!database)
    return nullptr;
  AnsiString name = NormalizeName(tableName);
  if (name.empty())
    return nullptr;
  // The lock is held through the whole load, so two threads cannot read the same table twice. It
  // has to be recursive, because WatchDatabase, RemoveTable and the repeated call below take it
  // again.
  std::lock_guard lock(FLock);
  WatchDatabase(database);
  auto [first, last] = FTables.equal_range(name);
  for (auto it = first; it != last; ++it) {
    TpTRMTableInfo* info = it->second.get();
    if (info->DBName != database->DBName())
      continue;
    // RemoveTable destroys this entry and with it the iterators of the loop, so the search starts
    // afresh; it then finds no entry and reads the table again.
    if (info->Unverified && ValidateUnverified && !info->Validate(database)) {
      RemoveTable(name);
      return GetTableInfo(database, tableName, withRepository);
    }
    // An entry first read without the repository is completed in place, so pointers to its columns
    // stay valid, except for the pseudo-table, whose columns are rebuilt. The flag is set
    // afterwards, so a load that raises is tried again.
    if (withRepository && !info->WithRepositoryInfo) {
      info->LoadRepositoryInfo(name, TransactionFor(database));
      info->WithRepositoryInfo = true;
    }
    return info;
  }
  auto info = std::make_unique<TpTRMTableInfo>(this);
  info->WithRepositoryInfo = withRepository;
  info->DBName = database->DBName();
  info->TableName = name;
  // The entry joins the cache after the load, so a load that raises leaves nothing behind. A name
  // unknown to the server is cached too, as an entry without columns.
  info->LoadFromServer(name, TransactionFor(database));
  return FTables.emplace(name, std::move(info))->second.get();
}

void TpTRMTableInfoCollect::WatchDatabase(TTRMDatabase* database) {
  std::lock_guard lock(FLock);
  FDatabaseNames.insert(database->DBName());
  // The name is remembered by component address, because Notification gets a plain component and
  // can no longer ask it for its database name.
  FDatabases[database] = database->DBName();
  database->FreeNotification(this);
}

TpTRMFieldInfo* TpTRMTableInfoCollect::GetFieldInfo(TTRMDatabase* database,
                                                    const AnsiString& tableName,
                                                    const AnsiString& columnName,
                                                    bool withRepository) {
  TpTRMTableInfo* table = GetTableInfo(database, tableName, withRepository);
  return table ? table->FindColumn(NormalizeName(columnName)) : nullptr;
}

Integer TpTRMTableInfoCollect::EntryCount() {
  std::lock_guard lock(FLock);
  return static_cast<Integer>(FTables.size());
}

void TpTRMTableInfoCollect::Clear() {
  std::lock_guard lock(FLock);
  FTables.clear();
}

void TpTRMTableInfoCollect::ClearDatabase(TTRMDatabase* database) {
  if (database)
    ClearDatabaseName(database->DBName());
}

// Entries belong to a database name, not to a connection, so two connections with the same name
// share them and lose them together.
void TpTRMTableInfoCollect::ClearDatabaseName(const AnsiString& dbName) {
  std::lock_guard lock(FLock);
  std::erase_if(FTables, [&](const auto& entry) { return entry.second->DBName == dbName; });
}

// Drops the entries of this name in every database; those of the others are read again when next
// asked for.
void TpTRMTableInfoCollect::RemoveTable(const AnsiString& tableName) {
  std::lock_guard lock(FLock);
  FTables.erase(NormalizeName(tableName));
}

void TpTRMTableInfoCollect::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  ForgetRepositoryTables(component);
  std::lock_guard lock(FLock);
  auto found = FDatabases.find(component);
  if (found == FDatabases.end())
    return;
  // Copied before the erase, which destroys the string that found refers to.
  AnsiString dbName = found->second;
  FDatabases.erase(found);
  ClearDatabaseName(dbName);
  FDatabaseNames.erase(dbName);
}

TpTRMTableInfoCollect& TableInfoCollect() {
  // Built at the first call, so it can be used during the static initialisation of another unit.
  static TpTRMTableInfoCollect collect;
  return collect;
}

namespace {

// The connection loads, validates and saves the caches through these; this
// unit is part of every program that has the caches.
[[maybe_unused]] const bool kSchemaCacheFilesInstalled = [] {
  SchemaCacheFiles.Load = &LoadSchemaCache;
  // The collection is reached when the hook is called, so installing the hooks does not build it.
  SchemaCacheFiles.Validate = [](TTRMDatabase* database, const TpTRMAcceptCacheSchema& onAccept) {
    TableInfoCollect().ValidateSchemaCache(database, onAccept);
  };
  SchemaCacheFiles.Save = &SaveSchemaCache;
  return true;
}();

}  // namespace

// --- TpStoredProcCollect ---------------------------------------------------------------------

void TpStoredProcCollect::GetExecProcSQL(TTRMDatabase* database, const AnsiString& procName,
                                         AnsiString& sql, bool reload) {
  // The database must not be null. The key uses the unquoted name, so a quoted and a plain
  // spelling can share one entry.
  AnsiString name = UnquotedProcName(procName);
  AnsiString key = database->DBName() + "||" + name;
  auto it = FParams.find(key);
  if (it == FParams.end() || reload) {
    // The statement builder gives "EXECUTE PROCEDURE <procName> <parameters>".
    AnsiString full = ::GetExecProcSQL(database, procName);
    // For P1 the head "EXECUTE PROCEDURE P1 " has 21 characters and the rest, such as "(?A, ?B)",
    // is kept. The min matters when the builder gives a shorter text, as substr raises for a start
    // beyond the end.
    AnsiString head = "EXECUTE PROCEDURE " + procName + " ";
    FParams[key] = full.substr(std::min(head.size(), full.size()));
    it = FParams.find(key);
  }
  // The head is put back with the caller's own spelling, which is why it is not part of the cached
  // text.
  sql = "EXECUTE PROCEDURE " + procName + " " + it->second;
}

TpStoredProcCollect& StoredProcCollect() {
  static TpStoredProcCollect collect;
  return collect;
}
