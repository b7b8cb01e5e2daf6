// The optional repository tables of a database (TRM$FIELDS_INFO,
// TRM$DATASETS_INFO, TRM$ERROR_MESSAGES): whether a database has them, the
// upgrade of their older layouts, and the process-wide caches of dataset
// descriptions and of user texts for violated constraints.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/SyncObjs.h"

class TComponent;
class TDataSet;
class TTRMDatabase;
class TTRMTransaction;

// The three repository tables, numbered as the existence list stores them.
enum class TRepositoryTable { rtFieldsInfo = 1, rtDataSetsInfo = 2, rtErrorMessages = 3 };
using enum TRepositoryTable;

// Whether the table exists in the database; asked from the server once per
// connection and table, and only when the connection's UseRepositories
// holds the table (otherwise the answer is False and nothing is stored).
bool RepositoryTableExists(TTRMDatabase* database, TRepositoryTable kind);
bool FieldsInfoTableExists(TTRMDatabase* database);
bool DataSetsInfoTableExists(TTRMDatabase* database);
bool ErrorMessagesTableExists(TTRMDatabase* database);
// Drops the stored answers of a connection that goes away.
void ForgetRepositoryTables(TComponent* database);

// Whether the domain TRM$BOOLEAN exists.
bool BooleanDomainExists(TTRMDatabase* database);
// Add what older layouts of the two description tables lack (columns, the
// version generator and triggers, the Boolean domain), committing with
// retaining at the end.
void UpgradeFieldsInfoTable(TTRMTransaction* transaction);
void UpgradeDataSetsInfoTable(TTRMTransaction* transaction);

// The stored statement set of one dataset id in one database.
class TpDataSetInfo : public TObject {
  RUNTIME_CLASS(TpDataSetInfo, TObject)
 public:
  TpDataSetInfo();
  ~TpDataSetInfo() override;

  AnsiString DBName;
  TStringList* SelectSQL() const { return FSelectSQL.get(); }
  TStringList* InsertSQL() const { return FInsertSQL.get(); }
  TStringList* UpdateSQL() const { return FUpdateSQL.get(); }
  TStringList* DeleteSQL() const { return FDeleteSQL.get(); }
  TStringList* RefreshSQL() const { return FRefreshSQL.get(); }
  AnsiString KeyField;
  AnsiString GeneratorName;
  AnsiString Description;
  AnsiString UpdateTableName;
  bool UpdateOnlyModifiedFields = false;
  AnsiString Conditions;
  Integer Version = 0;
  // Set for an entry read from a file until it is checked against the server.
  bool Unverified = false;

 private:
  std::unique_ptr<TStringList> FSelectSQL, FInsertSQL, FUpdateSQL, FDeleteSQL, FRefreshSQL;
};

// Orders names as the sorted string lists of the caches do: case ignored.
struct TTextLess {
  bool operator()(const AnsiString& a, const AnsiString& b) const;
};

// The cache of dataset descriptions, keyed by the decimal dataset id (one
// entry per database).
class TpDataSetInfoCollect : public TObject {
  RUNTIME_CLASS(TpDataSetInfoCollect, TObject)
 public:
  using TEntries = std::multimap<AnsiString, std::unique_ptr<TpDataSetInfo>, TTextLess>;

  // The description of a TpTRMDataSet with a database and a dataset id,
  // read from TRM$DATASETS_INFO when it is not cached; nullptr otherwise.
  TpDataSetInfo* GetDataSetInfo(TDataSet* dataSet);
  // Puts the stored description into the dataset.
  void ApplyToDataSet(TDataSet* dataSet);
  void ForgetDataSet(TDataSet* dataSet);

  void Clear();
  Integer Count();
  void Add(const AnsiString& key, std::unique_ptr<TpDataSetInfo> info);

  // Entries read from a file are checked against the server when met.
  bool VerifyLoaded = false;

  // The local file of the cache (see SchemaCacheFiles.h).
  void SaveToFile(const AnsiString& fileName);
  bool LoadFromFile(const AnsiString& fileName);

 private:
  TpDataSetInfo* Find(const AnsiString& key, const AnsiString& dbName);
  void Remove(const AnsiString& key, const AnsiString& dbName);
  bool CheckLoadedEntry(TDataSet* dataSet, TpDataSetInfo* info);

  TEntries FEntries;
  std::recursive_mutex FLock;
};

TpDataSetInfoCollect& DataSetInfoCollect();

// One user text of a constraint and the TRM$VERSION of its row (0 for a
// constraint known to have no text).
struct TpErrorMessage {
  AnsiString Message;
  Integer Version = 0;
};

// The cache of user texts for violated constraints, per database name and
// constraint name. Lookups take the read side of the lock, insertions and
// replacements the write side.
class TpErrorMessagesCollect : public TObject {
  RUNTIME_CLASS(TpErrorMessagesCollect, TObject)
 public:
  using TMessages = std::map<AnsiString, TpErrorMessage, TTextLess>;
  using TDatabases = std::map<AnsiString, TMessages, TTextLess>;

  ~TpErrorMessagesCollect() override;

  // The text of the constraint in the transaction's default database; empty
  // when there is none or the connection uses no message repository.
  void GetErrorMessage(TTRMTransaction* transaction, const AnsiString& constraintName,
                       AnsiString& message);

  // Adds an entry; an existing one is replaced only by a higher version.
  void AddMessage(const AnsiString& dbName, const AnsiString& constraintName,
                  const AnsiString& message, Integer version);
  bool FindMessage(const AnsiString& dbName, const AnsiString& constraintName,
                   TpErrorMessage& found);
  void Clear();
  // A copy of every entry.
  TDatabases Snapshot();
  Integer MaxVersion() const { return FMaxVersion; }
  void SetMaxVersion(Integer value) { FMaxVersion = value; }
  // Set once the highest version on the server was compared in this process.
  bool Validated() const { return FValidated; }
  void SetValidated(bool value) { FValidated = value; }

  void SaveToFile(const AnsiString& fileName);
  void LoadFromFile(const AnsiString& fileName);

 private:
  void Validate(TTRMTransaction* transaction);

  TDatabases FDatabases;
  std::atomic<Integer> FMaxVersion = 0;
  std::atomic<bool> FValidated = false;
  TMultiReadExclusiveWriteSynchronizer FLock;
};

TpErrorMessagesCollect& ErrorMessagesCollect();
