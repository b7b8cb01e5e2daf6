/*
 * Implements the database and transaction components on top of their base classes, together with
 * the registry helpers they use. Setting an alias copies its registry values into the connection
 * settings; opening asks BeforeConnect, connects, loads the schema cache file and may write the
 * alias back, while closing saves the cache first. When the server is lost, the chosen action
 * decides whether the dead handles are dropped and whether a timer retries through
 * TryRestoreConnect. Transactions wrap the base start and end in two layers of events, the
 * database's outside and their own inside. Registry access shares one TRegistry object, so one key
 * path is worked on at a time.
 */
#include "db/client/pTRMDatabase.h"

#include "db/client/TRMBase.h"
#include "db/client/TRMQuery.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/TypInfo.h"

namespace {

const std::vector<AnsiString> AliasesKey = {"Software", "ZADU_Dorozuda", "Aliases"};
// The names are looked up exactly as spelled here; changing a spelling makes entries stored under
// the present one unreachable.
const std::vector<AnsiString> TransactionKindsKey = {"Software", "ZADU_Dorozuda",
                                                     "Transation Kinds"};

// Built on first use, so a call during static initialisation also finds it ready. It holds one
// open key, which the next OpenKeyPath replaces.
TRegistry& SharedRegistry() {
  static TRegistry registry;
  return registry;
}

// Opens the key path name by name from the current user's root.
bool OpenKeyPath(TRegistry& registry, const std::vector<AnsiString>& keyPath, bool canCreate) {
  // A helper may have returned with its key still open, so the old key is closed before the root
  // is chosen.
  registry.CloseKey();
  registry.SetRootKey(HKEY_CURRENT_USER);
  AnsiString path;
  // The leading backslash makes the path count from the root key: Software, ZADU_Dorozuda, Aliases
  // becomes \Software\ZADU_Dorozuda\Aliases.
  for (const AnsiString& key : keyPath)
    path += "\\" + key;
  // Readers pass canCreate as false, so asking for an unknown alias leaves no empty key behind.
  if (!canCreate && !registry.KeyExists(path))
    return false;
  return registry.OpenKey(path, canCreate);
}

std::vector<AnsiString> AliasKey(const AnsiString& alias) {
  std::vector<AnsiString> key = AliasesKey;
  key.push_back(alias);
  return key;
}

// Reads row 1 of the array from ReadRegValues. The caller must have tested VarIsArray first,
// because a key that cannot be opened yields a plain false instead of an array.
bool Exists(const Variant& values, Integer column) {
  return static_cast<bool>(VarArrayGet(values, {1, column}));
}

}  // namespace

// The constant exists only so that the registration runs during static initialisation. The
// defaults repeat the field initialisers of the class and have to change together with them.
[[maybe_unused]] const bool kTCacheSchemaOptionsProperties =
    RegisterProperties<TCacheSchemaOptions>(
        Property("LocalCacheFile", &TCacheSchemaOptions::LocalCacheFile,
                 &TCacheSchemaOptions::LocalCacheFile),
        Property("AutoSaveToFile", &TCacheSchemaOptions::AutoSaveToFile,
                 &TCacheSchemaOptions::AutoSaveToFile)
            .Default(false),
        Property("AutoLoadFromFile", &TCacheSchemaOptions::AutoLoadFromFile,
                 &TCacheSchemaOptions::AutoLoadFromFile)
            .Default(false),
        Property("ValidateAfterLoad", &TCacheSchemaOptions::ValidateAfterLoad,
                 &TCacheSchemaOptions::ValidateAfterLoad)
            .Default(true));

// --- Registry utilities -----------------------------------------------------------

void WriteRegValues(const std::vector<AnsiString>& keyPath, const std::vector<AnsiString>& names,
                    const std::vector<Variant>& values) {
  TRegistry& registry = SharedRegistry();
  if (!OpenKeyPath(registry, keyPath, true))
    return;
  // Names and values pair up by position, and the surplus of the longer list is ignored: five
  // names with three values write three entries.
  size_t count = std::min(names.size(), values.size());
  for (size_t i = 0; i < count; ++i) {
    const Variant& v = values[i];
    // The type held in the variant picks the registry type, so a date is stored as a
    // floating-point number.
    switch (VarType(v)) {
      case varSmallint:
      case varInteger:
        registry.WriteInteger(names[i], static_cast<Integer>(v));
        break;
      case varSingle:
      case varDouble:
      case varCurrency:
      case varDate:
        registry.WriteFloat(names[i], static_cast<double>(v));
        break;
      case varBoolean:
        registry.WriteBool(names[i], static_cast<bool>(v));
        break;
      case varString:
      case varOleStr:
        registry.WriteString(names[i], VarToStr(v));
        break;
      // Null, empty and other unlisted types write nothing, and a value already stored under that
      // name stays as it was.
      default:
        break;
    }
  }
  registry.CloseKey();
}

Variant ReadRegValues(const std::vector<AnsiString>& keyPath,
                      const std::vector<AnsiString>& names) {
  TRegistry& registry = SharedRegistry();
  if (!OpenKeyPath(registry, keyPath, false))
    return false;
  Integer n = static_cast<Integer>(names.size());
  // The bounds come in inclusive pairs: five names give rows 0 to 1 and columns 0 to 4.
  Variant result = VarArrayCreate({0, 1, 0, n - 1}, varVariant);
  for (Integer i = 0; i < n; ++i) {
    bool exists = registry.ValueExists(names[i]);
    // A missing value is treated as a string, so its column gets an empty string and false. Types
    // outside the branches below, such as binary data, leave both cells as they were created.
    TRegDataType type = exists ? registry.GetDataType(names[i]) : rdString;
    try {
      if (type == rdString || type == rdExpandString) {
        VarArrayPut(result, exists ? registry.ReadString(names[i]) : AnsiString(), {0, i});
        VarArrayPut(result, exists, {1, i});
      } else if (type == rdInteger) {
        VarArrayPut(result, registry.ReadInteger(names[i]), {0, i});
        VarArrayPut(result, true, {1, i});
      }
    } catch (const Exception&) {
      // A failed read marks only its own column as absent; the remaining names are still read.
      VarArrayPut(result, false, {1, i});
    }
  }
  registry.CloseKey();
  return result;
}

Variant GetRegSubKeyNames(const std::vector<AnsiString>& keyPath) {
  TRegistry& registry = SharedRegistry();
  if (!OpenKeyPath(registry, keyPath, false) || !registry.HasSubKeys())
    return false;
  TStringList names;
  registry.GetKeyNames(&names);
  registry.CloseKey();
  std::vector<Variant> items;
  for (Integer i = 0; i < names.Count(); ++i)
    items.push_back(names.Strings(i));
  return VarArrayOf(items);
}

AnsiString FindSubKeyByValue(const std::vector<AnsiString>& keyPath, const AnsiString& valueName,
                             const AnsiString& value) {
  // The subkey names are collected completely before the loop, because ReadRegValues reopens the
  // shared registry object on another path in each round.
  Variant keys = GetRegSubKeyNames(keyPath);
  if (!VarIsArray(keys))
    return "";
  for (Integer i = VarArrayLowBound(keys, 1); i <= VarArrayHighBound(keys, 1); ++i) {
    AnsiString key = VarToStr(VarArrayGet(keys, {i}));
    std::vector<AnsiString> path = keyPath;
    path.push_back(key);
    Variant found = ReadRegValues(path, {valueName});
    // Subkeys without the value are passed over, and the comparison is exact, including case. The
    // answer is the subkey's name, not its full path; an empty string means no match.
    if (VarIsArray(found) && Exists(found, 0) && VarToStr(VarArrayGet(found, {0, 0})) == value)
      return key;
  }
  return "";
}

// --- TpTRMDatabase -------------------------------------------------------------------

TSchemaCacheFiles SchemaCacheFiles;

TpTRMDatabase::TpTRMDatabase(TComponent* owner)
    : TTRMDatabase(owner), FCacheSchemaOptions(std::make_unique<TCacheSchemaOptions>()) {}

TpTRMDatabase::~TpTRMDatabase() {
  // The timer goes first, since its callback captures this object and a later tick would start a
  // reconnect in the middle of destruction.
  FRestoreTimer.reset();
  // The connection closes in the base destructor, where this class's close
  // no longer runs: the caches are saved here.
  if (Connected())
    SaveCacheFile();
}

void TpTRMDatabase::DefineProperties(TFiler* filer) {
  TTRMDatabase::DefineProperties(filer);
  // No writer is given, so the old name is accepted on reading but not written again.
  filer->DefineProperty(
      "SaveDBParams",
      [this](TReader* reader) { SaveAliasParamsAfterConnect = reader->ReadBoolean(); }, nullptr,
      false);
}

void TpTRMDatabase::SetAliasName(const AnsiString& value) {
  // An alias overwrites connection settings, so it may not change while connected. The check is
  // skipped while the component is being loaded.
  if (!IsLoading() && Connected())
    RaiseClientError(13);
  FAliasName = value;
  // An empty alias only clears the name; settings taken from the previous alias stay in force.
  if (!value.empty())
    ReadAliasParams();
}

// The interval has no field of its own: it is read from the timer, and zero is the answer when
// there is no timer.
Cardinal TpTRMDatabase::WaitForRestoreConnect() const {
  return FRestoreTimer ? FRestoreTimer->Interval() : 0;
}

void TpTRMDatabase::SetWaitForRestoreConnect(Cardinal value) {
  SetTimerInterval(FRestoreTimer, value, [this](TObject* sender) { RestoreTimerFired(sender); });
}

// Applies whichever alias values exist and leaves the other settings alone. The result tells only
// whether a database name was found, so false can still mean that a user name or dialect was
// applied.
bool TpTRMDatabase::ReadAliasParams() {
  // The column numbers used below follow this order of names: user_name is column 1 and goes to
  // parameter 28, lc_ctype to 48, sql_role_name to 60.
  Variant values = ReadRegValues(AliasKey(FAliasName), {"Database Name", "user_name", "lc_ctype",
                                                        "sql_role_name", "SQL_DIALECT"});
  if (!VarIsArray(values))
    return false;
  auto value = [&](Integer i) { return VarToStr(VarArrayGet(values, {0, i})); };
  if (Exists(values, 0))
    SetDBName(value(0));
  if (Exists(values, 1))
    SetDBParamByDPB(28, value(1));
  if (Exists(values, 2))
    SetDBParamByDPB(48, value(2));
  if (Exists(values, 3))
    SetDBParamByDPB(60, value(3));
  // The dialect is saved as text, and VarToStr lets a stored integer pass as well. Text that is
  // not a number raises here, after the earlier settings have been applied.
  if (Exists(values, 4))
    SetSQLDialect(StrToInt(value(4)));
  return Exists(values, 0);
}

void TpTRMDatabase::SaveAliasParams() {
  // Names and values match by position and use the same names as ReadAliasParams, so both lists
  // and that method change together. No password is among them.
  WriteRegValues(AliasKey(FAliasName),
                 {"Database Name", "user_name", "lc_ctype", "sql_role_name", "SQL_DIALECT"},
                 {DBName(), GetDBParamByDPB(28), GetDBParamByDPB(48), GetDBParamByDPB(60),
                  IntToStr(SQLDialect())});
}

void TpTRMDatabase::OpenConnection(bool raiseErrors) {
  if (Connected())
    return;
  // A handler that sets this to false cancels the open quietly: no exception follows, even with
  // raiseErrors true.
  bool doConnect = true;
  if (BeforeConnect)
    BeforeConnect(this, DBParams(), doConnect);
  if (!doConnect)
    return;
  TTRMDatabase::OpenConnection(raiseErrors);
  // The base open can return unconnected without raising; then no cache is loaded and no alias
  // saved.
  if (!Connected())
    return;
  // An open that raises leaves no connection behind: a cache file that
  // cannot be read closes it again, without saving the caches over the file.
  try {
    LoadCacheFile();
  } catch (...) {
    // An error from this close is swallowed so that the caller receives the original load error,
    // rethrown below.
    try {
      TTRMDatabase::CloseConnection(true);
    } catch (...) {
    }
    throw;
  }
  // The alias is written only after a successful connect, so settings that failed to connect do
  // not replace the stored ones.
  if (SaveAliasParamsAfterConnect && !FAliasName.empty())
    SaveAliasParams();
}

void TpTRMDatabase::CloseConnection(bool force) {
  SaveCacheFile();
  if (Connected())
    TTRMDatabase::CloseConnection(force);
}

bool TpTRMDatabase::UsesCacheFile() const {
  // Load stands for the whole set: Validate and Save are called without a null test of their own,
  // so whoever fills SchemaCacheFiles must set all three.
  return !InDesigner() && !FCacheSchemaOptions->LocalCacheFile.empty() && SchemaCacheFiles.Load;
}

// With a handler that accepts the loaded tables and validation on, the
// caches are checked against this connection at once and saved back;
// otherwise the loaded entries are checked when first used (when
// ValidateAfterLoad is set).
void TpTRMDatabase::LoadCacheFile() {
  const TCacheSchemaOptions& options = *FCacheSchemaOptions;
  if (!options.AutoLoadFromFile || !UsesCacheFile() || !FileExists(options.LocalCacheFile))
    return;
  if (!OnAcceptCacheSchema || !options.ValidateAfterLoad) {
    SchemaCacheFiles.Load(options.LocalCacheFile, options.ValidateAfterLoad, this);
    return;
  }
  if (!SchemaCacheFiles.Load(options.LocalCacheFile, true, this))
    return;
  SchemaCacheFiles.Validate(this, OnAcceptCacheSchema);
  // Saving after validation removes the rejected tables from the file too. This happens whatever
  // AutoSaveToFile says.
  SchemaCacheFiles.Save(options.LocalCacheFile);
}

// Also while closed: the caches outlive the connection.
void TpTRMDatabase::SaveCacheFile() {
  if (FCacheSchemaOptions->AutoSaveToFile && UsesCacheFile())
    SchemaCacheFiles.Save(FCacheSchemaOptions->LocalCacheFile);
}

void TpTRMDatabase::EndApplication() {
  if (ApplicationTerminate)
    ApplicationTerminate();
}

// The caller's value of actions is the default and stands when no handler is assigned or the
// handler leaves it alone.
void TpTRMDatabase::DoOnLostConnect(ETRMError& e, TOnLostConnectActions& actions) {
  if (OnLostConnect)
    OnLostConnect(this, e, actions);
  switch (actions) {
    case laTerminateApp:
      CloseLostConnection();
      EndApplication();
      break;
    case laCloseConnect:
      CloseLostConnection();
      break;
    // Without a timer EnableRestoreTimer does nothing, so this choice then amounts to
    // laCloseConnect.
    case laWaitRestore:
      CloseLostConnection();
      EnableRestoreTimer();
      break;
    case laIgnore:
      break;
  }
}

// Gives the handles back to the client library, drops the attachment's own, then closes the
// queries and ends the active transactions. Errors in the last two steps are swallowed one object
// at a time, so one failure does not keep the rest from being cleaned up.
void TpTRMDatabase::CloseLostConnection() {
  // While this is set HandlingLostConnection answers true, so code reached from the steps below
  // can tell this close from an ordinary one.
  FClosingLostConnection = true;
  ReleaseClientHandles();
  DropHandle();
  // Counting down keeps the remaining indexes valid should a closing query leave the list.
  for (Integer i = SQLObjectCount() - 1; i >= 0; --i) {
    TTRMBase* link = SQLObjects(i);
    auto* query = link ? dynamic_cast<TTRMQuery*>(link->Owner()) : nullptr;
    if (!query)
      continue;
    try {
      query->Close();
      query->FreeHandle();
    } catch (...) {
    }
  }
  for (Integer i = 0; i < TransactionCount(); ++i) {
    TTRMTransaction* transaction = Transactions(i);
    if (!transaction || !transaction->Active())
      continue;
    try {
      // The handle is marked lost before the end is requested. TACommit is the action the end
      // events are given, but nothing is committed: ReleaseClientHandles has already asked for a
      // rollback of this handle.
      transaction->SetHandleIsLost();
      transaction->EndTransaction(TACommit, true);
    } catch (...) {
    }
  }
  FClosingLostConnection = false;
}

// The client library keeps the handles of a lost attachment until they are
// given back through it, and one still registered at exit crashes the
// library's shutdown. The calls fail, the server being gone, but free the
// client's side; their status goes nowhere, so no error handler sees them.
// The objects keep their handles for the steps that follow.
void TpTRMDatabase::ReleaseClientHandles() {
  IIBClientLibrary* library = ClientLibrary();
  ISC_STATUS_ARRAY status{};
  for (Integer i = 0; i < SQLObjectCount(); ++i) {
    TTRMBase* link = SQLObjects(i);
    auto* query = link ? dynamic_cast<TTRMQuery*>(link->Owner()) : nullptr;
    // The library clears the variable it is given, so it gets a local copy and the query's own
    // handle is untouched. Transactions and the attachment are treated the same way.
    isc_stmt_handle statement = query ? query->Handle() : 0;
    if (statement)
      library->isc_dsql_free_statement(status, &statement, DSQL_drop);
  }
  for (Integer i = 0; i < TransactionCount(); ++i) {
    TTRMTransaction* transaction = Transactions(i);
    isc_tr_handle handle = transaction ? transaction->Handle() : 0;
    if (handle)
      library->isc_rollback_transaction(status, &handle);
  }
  // The attachment comes last, because its statements and transactions depend on it and a detach
  // is refused while transactions are open.
  isc_db_handle attachment = Handle();
  if (attachment)
    library->isc_detach_database(status, &attachment);
}

void TpTRMDatabase::EnableRestoreTimer() {
  if (FRestoreTimer)
    FRestoreTimer->SetEnabled(true);
}

void TpTRMDatabase::DoOnErrorRestoreConnect(ETRMError& e, TOnLostConnectActions& actions) {
  if (OnErrorRestoreConnect)
    OnErrorRestoreConnect(this, e, actions);
}

void TpTRMDatabase::DoAfterRestoreConnect() {
  if (AfterRestoreConnect)
    AfterRestoreConnect(this);
}

void TpTRMDatabase::TryRestoreConnect() {
  if (Connected())
    return;
  // The destructor clears the flag on every way out, including exceptions that the catch below
  // does not handle.
  struct TRestoring {
    bool& flag;
    ~TRestoring() { flag = false; }
  } restoring{FRestoringConnection};
  FRestoringConnection = true;
  TOnLostConnectActions actions = laIgnore;
  // The timer rests during the attempt, so a slow connect or a handler showing a dialog is not
  // overtaken by another tick. A timed attempt defaults to trying again; a call without a running
  // timer defaults to laIgnore and fails quietly.
  if (FRestoreTimer && FRestoreTimer->Enabled()) {
    FRestoreTimer->SetEnabled(false);
    actions = laWaitRestore;
  }
  // AfterRestoreConnect runs inside the try, so an ETRMError from its handler is treated like a
  // failed connect.
  try {
    SetConnected(true);
    DoAfterRestoreConnect();
  } catch (ETRMError& e) {
    DoOnErrorRestoreConnect(e, actions);
    // Other actions, laCloseConnect included, leave the timer stopped, which ends the series of
    // attempts.
    if (actions == laWaitRestore) {
      EnableRestoreTimer();
    } else if (actions == laTerminateApp) {
      // The user learns why the program ends: the error goes to the
      // application's handler, which shows its message.
      HandleEventLoopException(this);
      EndApplication();
    }
  }
}

// --- TpTRMTransaction ---------------------------------------------------------------

// The end on destruction runs here, while this class's EndTransaction with
// its events is still the one called.
TpTRMTransaction::~TpTRMTransaction() {
  Destroying();
  EndOnDestroy();
}

void TpTRMTransaction::SetUserKindTransaction(const AnsiString& value) {
  FUserKindTransaction = value;
  // A kind is turned into parameters only when it is chosen in the designer. At run time and
  // during loading just the name is kept.
  if (!InDesigner() || ComponentState().Contains(csLoading) || value == "NoUserKind")
    return;
  // The kind is found by its Name value, whatever its subkey is called.
  AnsiString key = FindSubKeyByValue(TransactionKindsKey, "Name", value);
  if (key.empty())
    return;
  std::vector<AnsiString> path = TransactionKindsKey;
  path.push_back(key);
  Variant params = ReadRegValues(path, {"Params"});
  if (!VarIsArray(params))
    return;
  // The mode must leave its preset: otherwise StartTransaction would overwrite the text set below,
  // and IsTRParamsStored would keep it out of the form.
  TPBMode = tpbDefault;
  TRParams()->SetText(VarToStr(VarArrayGet(params, {0, 0})));
}

void TpTRMTransaction::StartTransaction() {
  // A start on an active transaction does nothing and fires no events.
  if (Active())
    return;
  // The presets are written again at each start, so edits to TRParams last only with tpbDefault.
  // Both use nowait, which makes a lock conflict fail at once; read_committed sees later commits
  // of others, concurrency keeps one snapshot.
  if (TPBMode == tpbReadCommitted)
    TRParams()->SetText("write\nisc_tpb_nowait\nread_committed\nrec_version");
  else if (TPBMode == tpbRepeatableRead)
    TRParams()->SetText("write\nisc_tpb_nowait\nconcurrency");
  auto* database = dynamic_cast<TpTRMDatabase*>(DefaultDatabase());
  // The handlers run after the preset is in place, so they can still adjust TRParams for this
  // start. The order is database, transaction, base start, transaction, database; if the base
  // start raises, neither after-event fires.
  if (database && database->BeforeStartTransaction)
    database->BeforeStartTransaction(this);
  if (BeforeStart)
    BeforeStart(this);
  TTRMTransaction::StartTransaction();
  if (AfterStart)
    AfterStart(this);
  if (database && database->AfterStartTransaction)
    database->AfterStartTransaction(this);
}

void TpTRMTransaction::EndTransaction(TTransactionAction action, bool force) {
  // The database is fetched once, so both of its events go to the same object even if a handler
  // changes DefaultDatabase. A database of another class gets no events.
  auto* database = dynamic_cast<TpTRMDatabase*>(DefaultDatabase());
  if (database && database->BeforeEndTransaction)
    database->BeforeEndTransaction(this, action, force);
  if (BeforeEnd)
    BeforeEnd(this, action, force);
  TTRMTransaction::EndTransaction(action, force);
  if (AfterEnd)
    AfterEnd(this, action, force);
  if (database && database->AfterEndTransaction)
    database->AfterEndTransaction(this, action, force);
}

// Stage 0 is before execution and 1 after it; other stages are ignored. The type passed on is 0
// when the object is not a TTRMQuery.
void TpTRMTransaction::NotifySQLExecute(TObject* query, Integer stage) {
  auto* statement = dynamic_cast<TTRMQuery*>(query);
  Integer type = statement ? statement->StatementType() : 0;
  if (stage == 0 && BeforeSQLExecute)
    BeforeSQLExecute(query, type);
  if (stage == 1 && AfterSQLExecute)
    AfterSQLExecute(query, type);
}

// --- Published properties

[[maybe_unused]] const bool kTpTRMDatabaseProperties = RegisterProperties<TpTRMDatabase>(
    Property("AliasName", &TpTRMDatabase::AliasName, &TpTRMDatabase::SetAliasName),
    Property("SaveAliasParamsAfterConnect", &TpTRMDatabase::SaveAliasParamsAfterConnect,
             &TpTRMDatabase::SaveAliasParamsAfterConnect)
        .Default(true),
    Property("WaitForRestoreConnect", &TpTRMDatabase::WaitForRestoreConnect,
             &TpTRMDatabase::SetWaitForRestoreConnect)
        .Default(30000),
    Property("CacheSchemaOptions", &TpTRMDatabase::CacheSchemaOptions),
    Property("BeforeConnect", &TpTRMDatabase::BeforeConnect, &TpTRMDatabase::BeforeConnect),
    Property("OnLogin", &TpTRMDatabase::GetOnLogin, &TpTRMDatabase::SetOnLogin),
    Property("AfterConnect", &TpTRMDatabase::GetAfterConnect, &TpTRMDatabase::SetAfterConnect),
    Property("OnLostConnect", &TpTRMDatabase::OnLostConnect, &TpTRMDatabase::OnLostConnect),
    Property("OnErrorRestoreConnect", &TpTRMDatabase::OnErrorRestoreConnect,
             &TpTRMDatabase::OnErrorRestoreConnect),
    Property("AfterRestoreConnect", &TpTRMDatabase::AfterRestoreConnect,
             &TpTRMDatabase::AfterRestoreConnect),
    Property("BeforeStartTransaction", &TpTRMDatabase::BeforeStartTransaction,
             &TpTRMDatabase::BeforeStartTransaction),
    Property("AfterStartTransaction", &TpTRMDatabase::AfterStartTransaction,
             &TpTRMDatabase::AfterStartTransaction),
    Property("BeforeEndTransaction", &TpTRMDatabase::BeforeEndTransaction,
             &TpTRMDatabase::BeforeEndTransaction),
    Property("AfterEndTransaction", &TpTRMDatabase::AfterEndTransaction,
             &TpTRMDatabase::AfterEndTransaction),
    Property("About", &TpTRMDatabase::About));

// With a preset TPBMode the TRParams text is not stored, because StartTransaction rebuilds it from
// the mode.
[[maybe_unused]] const bool kTpTRMTransactionProperties = RegisterProperties<TpTRMTransaction>(
    Property("TRParams", &TpTRMTransaction::TRParams, &TpTRMTransaction::SetTRParams)
        .Stored(&TpTRMTransaction::IsTRParamsStored),
    Property("TPBMode", &TpTRMTransaction::TPBMode, &TpTRMTransaction::TPBMode)
        .Default(tpbReadCommitted),
    Property("UserKindTransaction", &TpTRMTransaction::UserKindTransaction,
             &TpTRMTransaction::SetUserKindTransaction)
        .Stored(&TpTRMTransaction::IsUserKindTransactionStored),
    Property("BeforeStart", &TpTRMTransaction::BeforeStart, &TpTRMTransaction::BeforeStart),
    Property("AfterStart", &TpTRMTransaction::AfterStart, &TpTRMTransaction::AfterStart),
    Property("BeforeEnd", &TpTRMTransaction::BeforeEnd, &TpTRMTransaction::BeforeEnd),
    Property("AfterEnd", &TpTRMTransaction::AfterEnd, &TpTRMTransaction::AfterEnd),
    Property("BeforeSQLExecute", &TpTRMTransaction::BeforeSQLExecute,
             &TpTRMTransaction::BeforeSQLExecute),
    Property("AfterSQLExecute", &TpTRMTransaction::AfterSQLExecute,
             &TpTRMTransaction::AfterSQLExecute));
