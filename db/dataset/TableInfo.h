// The process-wide cache of table and column descriptions read from the
// server's system tables (columns, defaults, computed and comparable
// columns, character sets, primary keys), and the cache of stored-procedure
// parameter lists that builds EXECUTE PROCEDURE texts.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "db/client/pTRMDatabase.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"

class TTRMDatabase;
class TTRMTransaction;
class TpTRMTableInfoCollect;

// Marks a primary key that has not been read yet.
inline constexpr const char* kDeferredPrimaryKey = "@TRM_DEFERRED";

// One column of a table (or output parameter of a selectable procedure).
class TpTRMFieldInfo : public TObject {
  RUNTIME_CLASS(TpTRMFieldInfo, TObject)
 public:
  TpTRMFieldInfo();
  ~TpTRMFieldInfo() override;

  bool Computed = false;
  // Neither QUAD nor BLOB: the column may stand in a key condition.
  bool Comparable = true;
  bool EmptyStringDefault = false;
  bool HasRepositoryInfo = false;
  bool Visible = false;
  bool Triggered = false;
  Integer DisplayWidth = 0;
  Integer CharSetID = 0;
  // The default without the keyword DEFAULT and without enclosing quotes.
  AnsiString DefaultText;
  AnsiString DomainName;
  AnsiString DisplayLabel;
  AnsiString EditFormat;
  AnsiString DisplayFormat;
  TStringList* ExtraInfo() const { return FExtraInfo.get(); }

  // Decided once from the domain name ("BOOLEAN" / "GUID" in it).
  bool CanBeBoolean();
  bool CanBeGuid();

 private:
  enum class THint { Undecided, No, Yes };
  THint FMayBeBoolean = THint::Undecided;
  THint FMayBeGuid = THint::Undecided;
  std::unique_ptr<TStringList> FExtraInfo;
};

// One table, view or selectable procedure of one database.
class TpTRMTableInfo : public TObject {
  RUNTIME_CLASS(TpTRMTableInfo, TObject)
 public:
  explicit TpTRMTableInfo(TpTRMTableInfoCollect* owner);
  ~TpTRMTableInfo() override;

  TpTRMTableInfoCollect* Owner() const { return FOwner; }
  AnsiString DBName;
  AnsiString TableName;
  AnsiString PrimaryKey = kDeferredPrimaryKey;
  Integer RelationFormat = 0;
  Integer RepositoryVersion = 0;
  bool WithRepositoryInfo = false;
  // Set for an entry read from a file until it is checked against the server.
  bool Unverified = false;
  Integer FormatVersion = 0;

  // Columns in their position order; lookups ignore case.
  Integer ColumnCount() const { return static_cast<Integer>(FColumns.size()); }
  const AnsiString& ColumnName(Integer index) const { return FColumns[index].first; }
  TpTRMFieldInfo* Column(Integer index) const { return FColumns[index].second.get(); }
  TpTRMFieldInfo* FindColumn(const AnsiString& name) const;
  TpTRMFieldInfo* AddColumn(const AnsiString& name);
  void ClearColumns() { FColumns.clear(); }

  // The primary-key columns joined by ";" in key order (empty without a
  // key), read from the server at the first call.
  AnsiString GetPrimaryKey(TTRMDatabase* database);
  // Reads the columns (or a selectable procedure's output parameters) and,
  // with WithRepositoryInfo, their rows of the field repository; for the
  // pseudo-table "ALIAS" the columns are the repository's rows.
  void LoadFromServer(const AnsiString& tableName, TTRMTransaction* transaction);
  // Applies the field repository's rows to the columns read before.
  void LoadRepositoryInfo(const AnsiString& tableName, TTRMTransaction* transaction);
  // True while the server still has the structure this entry was read with.
  bool Validate(TTRMDatabase* database);

 private:
  TpTRMTableInfoCollect* FOwner;
  std::vector<std::pair<AnsiString, std::unique_ptr<TpTRMFieldInfo>>> FColumns;
};

// The single cache of table descriptions: one entry per table name and
// database.
class TpTRMTableInfoCollect : public TComponent {
  RUNTIME_CLASS(TpTRMTableInfoCollect, TComponent)
 public:
  TpTRMTableInfoCollect();
  ~TpTRMTableInfoCollect() override;

  // The entry of the table in the database, read from the server when it is
  // not cached; nullptr without a database or name.
  TpTRMTableInfo* GetTableInfo(TTRMDatabase* database, const AnsiString& tableName,
                               bool withRepository);
  TpTRMFieldInfo* GetFieldInfo(TTRMDatabase* database, const AnsiString& tableName,
                               const AnsiString& columnName, bool withRepository);
  void Clear();
  void ClearDatabase(TTRMDatabase* database);
  // Hears the removal of the connection component, which drops its entries
  // and its answers about the repository tables.
  void WatchDatabase(TTRMDatabase* database);
  void RemoveTable(const AnsiString& tableName);

  // Entries read from a file are checked against the server when met.
  bool ValidateUnverified = false;
  Integer Stamp = 0;
  Integer EntryCount();
  const std::set<AnsiString>& DatabaseNames() const { return FDatabaseNames; }

  // The transaction id of the database now, as the stamp of descriptions
  // taken from it.
  void RenewStamp(TTRMDatabase* database);
  // The local cache file (its format is in SchemaCacheFiles.cpp). Loading
  // answers whether the file existed; a file that cannot be read raises
  // and leaves the cache empty.
  void SaveToFile(const AnsiString& fileName);
  bool LoadFromFile(const AnsiString& fileName, TTRMDatabase* database);
  // Drops the loaded entries that onAccept refuses or, without a handler,
  // that no longer match the server.
  void ValidateSchemaCache(TTRMDatabase* database, const TpTRMAcceptCacheSchema& onAccept);

  // Without double quotes and surrounding blanks.
  static AnsiString NormalizeName(const AnsiString& name);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void ClearDatabaseName(const AnsiString& dbName);

  std::multimap<AnsiString, std::unique_ptr<TpTRMTableInfo>> FTables;
  std::set<AnsiString> FDatabaseNames;
  // The database name of every connection met, for its removal notice.
  std::map<TComponent*, AnsiString> FDatabases;
  std::recursive_mutex FLock;
};

// The cache of this process.
TpTRMTableInfoCollect& TableInfoCollect();

// The cache of stored-procedure parameter texts, keyed by database name and
// procedure name. Used from one thread at a time.
class TpStoredProcCollect : public TObject {
  RUNTIME_CLASS(TpStoredProcCollect, TObject)
 public:
  // "EXECUTE PROCEDURE <procName> (?P1, ?P2 ...)"; reload reads the
  // parameters again even when they are cached.
  void GetExecProcSQL(TTRMDatabase* database, const AnsiString& procName, AnsiString& sql,
                      bool reload);
  Integer Count() const { return static_cast<Integer>(FParams.size()); }

 private:
  std::map<AnsiString, AnsiString> FParams;
};

TpStoredProcCollect& StoredProcCollect();
