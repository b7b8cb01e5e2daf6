// The connection component: names a database, turns its parameter lines
// into the attachment parameter block, attaches and detaches through the
// client library, and is the hub its transactions and link objects
// register with.
#pragma once

#include <ibase.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "db/client/IBClientLibrary.h"
#include "db/client/TRMBlobSwap.h"
#include "db/client/TRMTimer.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"
#include "platform/runtime/Variants.h"

class TReader;
class TTRMBase;
class TTRMDatabase;
class TTRMTransaction;
class TWriter;
class ISQLLogger;
class ISQLStatMaker;

enum class TDesignDBOption { ddoIsDefaultDatabase, ddoStoreConnected, ddoNotSavePassword };
using TDesignDBOptions = TSet<TDesignDBOption>;
using enum TDesignDBOption;

enum class TTRMUseRepository { urFieldsInfo, urDataSetInfo, urErrorMessagesInfo };
using TTRMUseRepositories = TSet<TTRMUseRepository>;
using enum TTRMUseRepository;
RUNTIME_ENUM_TYPE(TDesignDBOption, ddoIsDefaultDatabase, ddoStoreConnected, ddoNotSavePassword)
RUNTIME_SET_TYPE(TDesignDBOptions, TDesignDBOption)
RUNTIME_ENUM_TYPE(TTRMUseRepository, urFieldsInfo, urDataSetInfo, urErrorMessagesInfo)
RUNTIME_SET_TYPE(TTRMUseRepositories, TTRMUseRepository)
RUNTIME_METHOD_TYPE(TBeforeSaveBlobToSwap)
RUNTIME_METHOD_TYPE(TBeforeLoadBlobFromSwap)
RUNTIME_METHOD_TYPE(TAfterSaveLoadBlobSwap)

enum class TActionOnIdle { aiCloseConnect, aiKeepLiveConnect };
using enum TActionOnIdle;

using TOnIdleConnect =
    std::function<void(TTRMDatabase* sender, Cardinal idleTicks, TActionOnIdle& action)>;
RUNTIME_METHOD_TYPE(TOnIdleConnect)

// The login prompt: answers True and the changed values when the user
// accepted. Unset, the prompt answers False. A plain function pointer, so
// that a unit may install it during static initialisation.
using TLoginDialogHook = bool (*)(const AnsiString& dbName, AnsiString& userName,
                                  AnsiString& password, AnsiString& role);
extern TLoginDialogHook LoginDialogHook;

// The DPB item codes by their names (1 to 83), and the DPB of parameter
// lines "name=value"; raises client errors 8 and 9 for names that cannot be
// written.
Integer DPBCodeOf(const AnsiString& name);
AnsiString DPBNameOf(Integer code);
AnsiString BuildDPB(TStrings* params);

// One line of a DPB or TPB source: Written is the part before "=" as the
// line has it (errors name it so), Name the same ASCII lower-cased and
// without the prefix ("isc_dpb_", "isc_tpb_"), Value the part after "=".
struct TParamBlockLine {
  AnsiString Written;
  AnsiString Name;
  AnsiString Value;
};
// Reads parameter line `index`, trimmed in place; false for a blank line.
bool ReadParamBlockLine(TStrings* params, Integer index, const AnsiString& prefix,
                        TParamBlockLine& line);
// Appends code, a one-byte length and the value; the length being one byte,
// a longer value is cut at 255 bytes rather than corrupting the block.
void AppendCounted(AnsiString& block, Integer code, const AnsiString& value);

// Named access to the connection's parameter lines user_name, password,
// sql_role_name and lc_ctype.
// The connection parameters of the newer servers, nested in TConnectParams.
class TIBConnectParams : public TPersistent {
  RUNTIME_CLASS(TIBConnectParams, TPersistent)
 public:
  explicit TIBConnectParams(TTRMDatabase* database) : FDatabase(database) {}
  AnsiString InstanceName() const;
  void SetInstanceName(const AnsiString& value);

 private:
  TTRMDatabase* FDatabase;
};

class TConnectParams : public TPersistent {
  RUNTIME_CLASS(TConnectParams, TPersistent)
 public:
  explicit TConnectParams(TTRMDatabase* database) : FDatabase(database), FIB2007(database) {}
  TIBConnectParams* IB2007() const { return &FIB2007; }
  AnsiString UserName() const;
  void SetUserName(const AnsiString& value);
  AnsiString Password() const;
  void SetPassword(const AnsiString& value);
  AnsiString RoleName() const;
  void SetRoleName(const AnsiString& value);
  AnsiString CharSet() const;
  void SetCharSet(const AnsiString& value);

 private:
  AnsiString Param(Integer code) const;
  void SetParam(Integer code, const AnsiString& value);

  TTRMDatabase* FDatabase;
  // Handed out by the const accessor the property registry reads.
  mutable TIBConnectParams FIB2007;
};

// The connection's parameter lines, one "name=value" line per DPB item.
// Streamed as the list "Strings"; under the connection's
// ddoNotSavePassword the password line stays out of the stream.
class TDBParams : public TStringList {
  RUNTIME_CLASS(TDBParams, TStringList)
 public:
  explicit TDBParams(TTRMDatabase* database) : FDatabase(database) {}

 protected:
  void DefineProperties(TFiler* filer) override;

 private:
  bool HasLines(TFiler* filer);
  void ReadLines(TReader* reader);
  void WriteLines(TWriter* writer);

  TTRMDatabase* FDatabase;
};

class TTRMDatabase : public TComponent {
  RUNTIME_CLASS(TTRMDatabase, TComponent)
 public:
  explicit TTRMDatabase(TComponent* owner = nullptr);
  ~TTRMDatabase() override;

  // --- Properties
  bool Connected() const { return FHandle != 0; }
  void SetConnected(bool value);
  const AnsiString& DBName() const { return FDBName; }
  void SetDBName(const AnsiString& value);
  TDBParams* DBParams() const { return FDBParams.get(); }
  void SetDBParams(TStrings* value);
  TConnectParams* ConnectParams() const { return FConnectParams.get(); }
  const AnsiString& LibraryName() const { return FLibraryName; }
  void SetLibraryName(const AnsiString& value);
  Integer SQLDialect() const { return FSQLDialect; }
  void SetSQLDialect(Integer value);
  TTRMTransaction* DefaultTransaction() const { return FDefaultTransaction; }
  void SetDefaultTransaction(TTRMTransaction* value);
  TTRMTransaction* DefaultUpdateTransaction() const { return FDefaultUpdateTransaction; }
  void SetDefaultUpdateTransaction(TTRMTransaction* value);
  Cardinal Timeout() const;
  void SetTimeout(Cardinal value);
  bool AutoReconnect = false;
  bool UseLoginPrompt = false;
  bool UpperOldNames = false;
  bool SynchronizeTime = true;
  TDesignDBOptions DesignDBOptions{ddoStoreConnected};
  TTRMUseRepositories UseRepositories{urFieldsInfo, urDataSetInfo, urErrorMessagesInfo};
  bool UseBlrToTextFilter = false;
  // What the statements report to, besides the SQL monitor (not owned).
  ISQLLogger* SQLLogger = nullptr;
  ISQLStatMaker* SQLStatMaker = nullptr;

  TNotifyEvent OnConnect;
  TNotifyEvent BeforeDisconnect;
  TNotifyEvent AfterDisconnect;
  TNotifyEvent OnTimeout;
  TOnIdleConnect OnIdleConnect;
  TBeforeSaveBlobToSwap BeforeSaveBlobToSwap;
  TAfterSaveLoadBlobSwap AfterSaveBlobToSwap;
  TBeforeLoadBlobFromSwap BeforeLoadBlobFromSwap;
  TAfterSaveLoadBlobSwap AfterLoadBlobFromSwap;

  // Local blob swap settings, owned; none means no swapping.
  IBlobSwapSettings* BlobSwapSettings() const { return FBlobSwapSettings.get(); }
  void SetBlobSwapSettings(std::unique_ptr<IBlobSwapSettings> value) {
    FBlobSwapSettings = std::move(value);
  }

  // --- Opening and closing
  virtual void CloseConnection(bool force);
  virtual void OpenConnection(bool raiseErrors);
  void Open() { SetConnected(true); }
  void Close();
  void ForceClose();
  void CheckActive(bool tryReconnect);
  void CheckInactive();
  void CheckDatabaseName();
  // The status check of every client call made for this connection.
  ISC_STATUS Call(ISC_STATUS status, bool raiseError);
  IIBClientLibrary* ClientLibrary();
  isc_db_handle Handle() const { return FHandle; }
  isc_db_handle* HandleAddress() { return &FHandle; }

  // --- Parameters
  Integer IndexOfDBParam(const AnsiString& name) const;
  AnsiString GetDBParamByDPB(Integer code) const;
  void SetDBParamValue(const AnsiString& name, const AnsiString& value);
  void SetDBParamByDPB(Integer code, const AnsiString& value);

  // --- Registration of link objects and transactions
  Integer AddSQLObject(TTRMBase* link);
  void RemoveSQLObject(Integer index);
  TTRMBase* SQLObjects(Integer index) const;
  Integer SQLObjectCount() const { return static_cast<Integer>(FSQLObjects.size()); }
  Integer AddTransaction(TTRMTransaction* transaction);
  void RemoveTransaction(Integer index);
  TTRMTransaction* Transactions(Integer index) const;
  Integer TransactionCount() const { return static_cast<Integer>(FTransactions.size()); }
  Integer IndexOfTransaction(TTRMTransaction* transaction) const;
  Integer GetActiveTransactionCount() const;
  TTRMTransaction* FirstActiveTransaction() const;
  TTRMTransaction* GetInternalTransaction() const { return FInternalTransaction.get(); }

  // Handlers called with the connection.
  TNotifyEventList* AfterConnectHandlers() const { return FAfterConnectHandlers.get(); }
  TNotifyEventList* BeforeDisconnectHandlers() const { return FBeforeDisconnectHandlers.get(); }
  TNotifyEventList* OnDestroyHandlers() const { return FOnDestroyHandlers.get(); }

  // --- Server facts and queries
  // isc_database_info for one item; answered when the answer repeats it.
  Integer GetDatabaseInfoInt(Byte item, bool& answered);
  bool IsRemoteConnect();
  AnsiString GetServerVersion();
  AnsiString GetFirebirdVersion();
  Integer GetAttachmentID();
  Integer GetODSMajorVersion();
  Integer GetODSMinorVersion();
  Integer GetDatabaseDialect();
  Integer GetConnectCharsetID();
  Integer GetServerMajorVersion();
  Integer GetServerMinorVersion();
  Integer GetServerRelease();
  Integer GetServerBuild();
  bool GetIsFirebird() const { return FIsFirebird; }
  bool IsInterBase8() const { return FIsInterBase8; }
  bool IsUnicodeConnection() const { return FIsUnicodeConnection; }
  bool IsNoneConnection() const { return FIsNoneConnection; }
  bool IsUnicodeOrNoneConnection() const { return FIsUnicodeOrNoneConnection; }
  bool GetTextBlobCharsetSupport() const { return FTextBlobCharsetSupport; }
  bool IsUnicodeCharset() const;
  bool IsUnicodeOrNoneCharset() const;
  // A name the server gave (of a column, a table, an alias, a plan) in the
  // 8-bit code page: the server gives names in UTF-8 over a Unicode
  // connection, and over NONE those that came from the metadata.
  AnsiString NameFromServer(const AnsiString& name) const;
  bool IsUnicodeColumnCharset(Integer charsetID);
  TSet<Byte, 256> GetUnicodeCharsets();
  Integer GetMaxBytesPerChar(Integer charsetID);
  bool IsOlderThanFirebird2();
  bool NeedUpperCaseNames() const;

  // One-row queries. With fieldIndex below 0, value is a variant array of
  // every column; a statement without columns leaves value False.
  void QueryValues(const AnsiString& sql, Integer fieldIndex,
                   const std::vector<Variant>& paramValues, TTRMTransaction* transaction,
                   bool keepPrepared, Variant& value);
  void QueryValue(const AnsiString& sql, Integer fieldIndex, TTRMTransaction* transaction,
                  bool keepPrepared, Variant& value);
  Int64 GenId(const AnsiString& generatorName, TTRMTransaction* transaction, Int64 step);
  TDateTime GetServerTime();
  double ServerTimeOffset() const { return FServerTimeOffset; }

  // The text of the version items (12, 103): the counted string behind the
  // answer's 5-byte head.
  static void ParseServerVersion(const AnsiString& text, Integer& major, Integer& minor,
                                 Integer& release, Integer& build);

  // True while a lost connection is being dropped or restored; the
  // transactions then report no server transaction id.
  virtual bool HandlingLostConnection() const { return false; }

  void Loaded() override;

  // --- Streaming: Connected is stored only while open and with
  // ddoStoreConnected, LibraryName only when it is not "gds32.dll".
  bool IsConnectedStored() const;
  bool IsLibraryNameStored() const;

 protected:
  // Stores the parameter lines, ConnectParams and the default transactions.
  void DefineProperties(TFiler* filer) override;
  void Notification(TComponent* component, TOperation operation) override;
  bool ShowLoginPrompt();
  bool InDesigner() const { return ComponentState().Contains(csDesigning); }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  // Drops the attachment without detaching (a connection the server lost).
  void DropHandle() { FHandle = 0; }

 private:
  friend class TConnectParams;
  friend class TIBConnectParams;

  void DBParamsChanging(TObject* sender);
  void DBParamsChanged(TObject* sender);
  // Whether the link object is still listed: the events walk a copy of the
  // list, and a handler may free statements that come later in it.
  bool ListsSQLObject(const TTRMBase* link) const;
  void EnsureClientLibrary();
  void DoAfterConnect();
  void CallDisconnectEvent(const TNotifyEvent& event, const AnsiString& eventName);
  void DoBeforeDisconnect();
  void DoAfterDisconnect();
  void IdleTimerFired(TObject* sender);
  void ReadServerVersion();
  // isc_database_info for one item into answer.
  void ReadDatabaseInfo(Byte item, char* answer, short size);
  AnsiString GetVersionItem(Byte item);
  void AdoptDefaultTransaction(TTRMTransaction* transaction);
  void RemoveDefaultTransactions(TTRMTransaction* transaction);

  isc_db_handle FHandle = 0;
  AnsiString FDBName;
  std::unique_ptr<TDBParams> FDBParams;
  std::unique_ptr<TConnectParams> FConnectParams;
  AnsiString FLibraryName = "gds32.dll";
  IIBClientLibrary* FClientLibrary = nullptr;
  Integer FSQLDialect = 1;
  AnsiString FDPB;
  bool FDPBStale = true;
  bool FStreamedConnected = false;
  TTRMTransaction* FDefaultTransaction = nullptr;
  TTRMTransaction* FDefaultUpdateTransaction = nullptr;
  std::vector<TTRMBase*> FSQLObjects;
  std::vector<TTRMTransaction*> FTransactions;
  std::unique_ptr<TTRMTransaction> FInternalTransaction;
  std::unique_ptr<TNotifyEventList> FAfterConnectHandlers;
  std::unique_ptr<TNotifyEventList> FBeforeDisconnectHandlers;
  std::unique_ptr<TNotifyEventList> FOnDestroyHandlers;
  std::unique_ptr<TTRMCustomTimer> FIdleTimer;
  Cardinal FLastCallTicks = 0;
  double FServerTimeOffset = 0;
  Integer FAttachmentID = -1;
  Integer FServerMajor = -1, FServerMinor = -1, FServerRelease = -1, FServerBuild = -1;
  Byte FRemoteTest = 0;
  bool FIsFirebird = false;
  bool FIsInterBase8 = false;
  bool FIsUnicodeConnection = false;
  bool FIsNoneConnection = false;
  bool FIsUnicodeOrNoneConnection = false;
  bool FTextBlobCharsetSupport = false;
  std::unique_ptr<IBlobSwapSettings> FBlobSwapSettings;
};

// Every connection in existence, for the lost-connection broadcast and the
// close at program end. Lock it while walking it.
std::vector<TTRMDatabase*>& DatabaseList();
std::recursive_mutex& DatabaseListLock();
// Closes every connection (program end).
void CloseAllDatabases();
