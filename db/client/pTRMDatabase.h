// The connection and transaction classes that forms use: registry aliases,
// a handler that may cancel a connect, start and end events of the
// transactions, and the handling of a connection the server has lost
// (dropping the dead attachment and reconnecting on a timer).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include "db/client/StdFuncs.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/Variants.h"

class TpTRMDatabase;

enum class TOnLostConnectActions { laTerminateApp, laCloseConnect, laIgnore, laWaitRestore };
using enum TOnLostConnectActions;

using TTRMLoginEvent =
    std::function<void(TTRMDatabase* database, TStrings* loginParams, bool& doConnect)>;
using TTRMLostConnectEvent =
    std::function<void(TTRMDatabase* database, ETRMError& e, TOnLostConnectActions& actions)>;
using TTRMRestoreConnectEvent = std::function<void(TTRMDatabase* database)>;
RUNTIME_METHOD_TYPE(TTRMLoginEvent)
RUNTIME_METHOD_TYPE(TTRMLostConnectEvent)
RUNTIME_METHOD_TYPE(TTRMRestoreConnectEvent)

// Asked for each table description of a loaded schema cache; a name not
// accepted is dropped from the cache.
using TpTRMAcceptCacheSchema = std::function<void(const AnsiString& objName, bool& accept)>;

// Settings of the local files that keep the repository caches between runs.
class TCacheSchemaOptions : public TPersistent {
  RUNTIME_CLASS(TCacheSchemaOptions, TPersistent)
 public:
  AnsiString LocalCacheFile;
  bool AutoSaveToFile = false;
  bool AutoLoadFromFile = false;
  bool ValidateAfterLoad = true;
};

// The repository caches and their local files belong to the dataset
// library, which fills these in while it is part of the program. Plain
// function pointers, so that they may be set during static initialisation.
struct TSchemaCacheFiles {
  // Loads the table description file and its ".dt" and ".err" companions;
  // answers whether the first existed.
  bool (*Load)(const AnsiString& fileName, bool validate, TTRMDatabase* database) = nullptr;
  // Checks the loaded table descriptions against the connection.
  void (*Validate)(TTRMDatabase* database, const TpTRMAcceptCacheSchema& onAccept) = nullptr;
  void (*Save)(const AnsiString& fileName) = nullptr;
};
extern TSchemaCacheFiles SchemaCacheFiles;

class TpTRMDatabase : public TTRMDatabase {
  RUNTIME_CLASS(TpTRMDatabase, TTRMDatabase)
 public:
  explicit TpTRMDatabase(TComponent* owner = nullptr);
  ~TpTRMDatabase() override;

  TCacheSchemaOptions* CacheSchemaOptions() const { return FCacheSchemaOptions.get(); }

  const AnsiString& AliasName() const { return FAliasName; }
  void SetAliasName(const AnsiString& value);
  bool SaveAliasParamsAfterConnect = true;
  Cardinal WaitForRestoreConnect() const;
  void SetWaitForRestoreConnect(Cardinal value);

  TTRMLoginEvent BeforeConnect;
  TTRMLostConnectEvent OnLostConnect;
  TTRMLostConnectEvent OnErrorRestoreConnect;
  TTRMRestoreConnectEvent AfterRestoreConnect;
  TNotifyEvent BeforeStartTransaction;
  TNotifyEvent AfterStartTransaction;
  TEndTrEvent BeforeEndTransaction;
  TEndTrEvent AfterEndTransaction;
  TpTRMAcceptCacheSchema OnAcceptCacheSchema;
  // The library's version (read-only).
  AnsiString About() const { return LibraryVersionText; }
  // The same handlers as OnConnect and BeforeConnect, under their other
  // names.
  TNotifyEvent& AfterConnect = OnConnect;
  TTRMLoginEvent& OnLogin = BeforeConnect;
  // The same, for the property registry.
  TNotifyEvent GetAfterConnect() const { return OnConnect; }
  void SetAfterConnect(TNotifyEvent value) { OnConnect = std::move(value); }
  TTRMLoginEvent GetOnLogin() const { return BeforeConnect; }
  void SetOnLogin(TTRMLoginEvent value) { BeforeConnect = std::move(value); }

  void OpenConnection(bool raiseErrors) override;
  void CloseConnection(bool force) override;

  virtual void DoOnLostConnect(ETRMError& e, TOnLostConnectActions& actions);
  virtual void DoOnErrorRestoreConnect(ETRMError& e, TOnLostConnectActions& actions);
  virtual void DoAfterRestoreConnect();
  virtual bool ReadAliasParams();
  virtual void SaveAliasParams();

  // Drops the attachment: statements lose their handles and active
  // transactions end; the client library is only told to forget them.
  void CloseLostConnection();
  void TryRestoreConnect();
  void EnableRestoreTimer();
  bool IsRestoringConnection() const { return FRestoringConnection; }
  bool HandlingLostConnection() const override {
    return FClosingLostConnection || FRestoringConnection;
  }

 protected:
  // Reads "SaveDBParams" of older stored forms into
  // SaveAliasParamsAfterConnect.
  void DefineProperties(TFiler* filer) override;

 private:
  void RestoreTimerFired(TObject*) { TryRestoreConnect(); }
  void ReleaseClientHandles();
  void EndApplication();
  bool UsesCacheFile() const;
  void LoadCacheFile();
  void SaveCacheFile();

  AnsiString FAliasName;
  std::unique_ptr<TCacheSchemaOptions> FCacheSchemaOptions;
  std::unique_ptr<TTRMCustomTimer> FRestoreTimer;
  bool FClosingLostConnection = false;
  bool FRestoringConnection = false;
};

enum class TTPBMode { tpbDefault, tpbReadCommitted, tpbRepeatableRead };
using enum TTPBMode;
RUNTIME_ENUM_TYPE(TTPBMode, tpbDefault, tpbReadCommitted, tpbRepeatableRead)

using TOnSQLExecute = std::function<void(TObject* query, Integer sqlType)>;
RUNTIME_METHOD_TYPE(TOnSQLExecute)

class TpTRMTransaction : public TTRMTransaction {
  RUNTIME_CLASS(TpTRMTransaction, TTRMTransaction)
 public:
  explicit TpTRMTransaction(TComponent* owner = nullptr) : TTRMTransaction(owner) {}
  ~TpTRMTransaction() override;

  TTPBMode TPBMode = tpbReadCommitted;
  const AnsiString& UserKindTransaction() const { return FUserKindTransaction; }
  void SetUserKindTransaction(const AnsiString& value);
  TNotifyEvent BeforeStart;
  TNotifyEvent AfterStart;
  TEndTrEvent BeforeEnd;
  TEndTrEvent AfterEnd;
  TOnSQLExecute BeforeSQLExecute;
  TOnSQLExecute AfterSQLExecute;

  void StartTransaction() override;
  void EndTransaction(TTransactionAction action, bool force) override;
  void NotifySQLExecute(TObject* query, Integer stage) override;

  // TRParams is stored only with tpbDefault, UserKindTransaction only when
  // it is not "NoUserKind".
  bool IsTRParamsStored() const { return TPBMode == tpbDefault; }
  bool IsUserKindTransactionStored() const { return FUserKindTransaction != "NoUserKind"; }

 private:
  AnsiString FUserKindTransaction = "NoUserKind";
};

// Registry utilities on the current user's root. A key path is a list of
// key names, opened one after the other.
void WriteRegValues(const std::vector<AnsiString>& keyPath, const std::vector<AnsiString>& names,
                    const std::vector<Variant>& values);
// False when a key of the path is missing; else a 2 x n array: row 0 the
// values, row 1 whether each exists.
Variant ReadRegValues(const std::vector<AnsiString>& keyPath, const std::vector<AnsiString>& names);
// False when the key is missing or has no subkeys; else an array of names.
Variant GetRegSubKeyNames(const std::vector<AnsiString>& keyPath);
// The first subkey whose string value `valueName` equals `value`.
AnsiString FindSubKeyByValue(const std::vector<AnsiString>& keyPath, const AnsiString& valueName,
                             const AnsiString& value);
