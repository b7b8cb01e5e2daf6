/*
 * Implements a connection to a Firebird or InterBase server on top of the client library's C
 * functions. Parameter lines are turned into a binary attach block, which is kept until a line
 * changes. Opening attaches under a process-wide lock and then reads dialect, version and
 * character set, on which many later answers depend; closing ends the transactions, informs the
 * linked objects and detaches. Attach, detach and info calls pass their status through one method
 * that also restarts the idle timer. Linked objects and transactions are plain pointers, so each
 * must be unregistered before it goes away.
 */
#include "db/client/TRMDatabase.h"

#include <algorithm>
#include <array>
#include <map>

#include "db/client/CacheQueries.h"
#include "db/client/SQLLogger.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMBase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMSQLMonitor.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/SysUtils.h"

// Null until some unit installs a dialog. With UseLoginPrompt set and no hook, opening fails with
// the same error as a cancelled dialog.
TLoginDialogHook LoginDialogHook = nullptr;

namespace {

// The DPB item names; the code of a name is its position (1 to 83).
const std::array<const char*, 83> DPBItemNames = {"cdd_pathname",
                                                  "allocation",
                                                  "journal",
                                                  "page_size",
                                                  "num_buffers",
                                                  "buffer_length",
                                                  "debug",
                                                  "garbage_collect",
                                                  "verify",
                                                  "sweep",
                                                  "enable_journal",
                                                  "disable_journal",
                                                  "dbkey_scope",
                                                  "number_of_users",
                                                  "trace",
                                                  "no_garbage_collect",
                                                  "damaged",
                                                  "license",
                                                  "sys_user_name",
                                                  "encrypt_key",
                                                  "activate_shadow",
                                                  "sweep_interval",
                                                  "delete_shadow",
                                                  "force_write",
                                                  "begin_log",
                                                  "quit_log",
                                                  "no_reserve",
                                                  "user_name",
                                                  "password",
                                                  "password_enc",
                                                  "sys_user_name_enc",
                                                  "interp",
                                                  "online_dump",
                                                  "old_file_size",
                                                  "old_num_files",
                                                  "old_file",
                                                  "old_start_page",
                                                  "old_start_seqno",
                                                  "old_start_file",
                                                  "drop_walfile",
                                                  "old_dump_id",
                                                  "wal_backup_dir",
                                                  "wal_chkptlen",
                                                  "wal_numbufs",
                                                  "wal_bufsize",
                                                  "wal_grp_cmt_wait",
                                                  "lc_messages",
                                                  "lc_ctype",
                                                  "cache_manager",
                                                  "shutdown",
                                                  "online",
                                                  "shutdown_delay",
                                                  "reserved",
                                                  "overwrite",
                                                  "sec_attach",
                                                  "disable_wal",
                                                  "connect_timeout",
                                                  "dummy_packet_interval",
                                                  "gbak_attach",
                                                  "sql_role_name",
                                                  "set_page_buffers",
                                                  "working_directory",
                                                  "sql_dialect",
                                                  "set_db_readonly",
                                                  "set_db_sql_dialect",
                                                  "gfix_attach",
                                                  "gstat_attach",
                                                  "gbak_ods_version",
                                                  "gbak_ods_minor_version",
                                                  "set_group_commit",
                                                  "gbak_validate",
                                                  "client_interbase_var",
                                                  "admin_option",
                                                  "flush_interval",
                                                  "instance_name",
                                                  "old_overwrite",
                                                  "archive_database",
                                                  "archive_journals",
                                                  "archive_sweep",
                                                  "archive_dumps",
                                                  "archive_recover",
                                                  "recover_until",
                                                  "force"};

// Names sorted, each with its code.
const std::map<AnsiString, Integer>& DPBNames() {
  // Built on the first call and then only read; the language makes the initialization of a local
  // static happen once even with several threads.
  static const std::map<AnsiString, Integer> names = [] {
    std::map<AnsiString, Integer> m;
    // Codes start at 1 while array positions start at 0, so "user_name" at position 27 gets code
    // 28. Inserting or dropping a name in the array would shift the code of every name after it.
    for (size_t i = 0; i < DPBItemNames.size(); ++i)
      m[DPBItemNames[i]] = Integer(i) + 1;
    return m;
  }();
  return names;
}

// The ways in which BuildDPB can write an item. Which one applies depends on the code alone, never
// on the text of the parameter line.
enum class TDPBWrite { ByteValue, NoValue, Sweep, Int32Value, Text, Dialect, Unsupported };

// A name can be known and still not be writable: "page_size" has code 4, which is not among the
// cases, so it ends as Unsupported and BuildDPB raises an error for it.
TDPBWrite DPBWriteOf(Integer code) {
  switch (code) {
    case 5:
    case 9:
    case 13:
    case 17:
    case 24:
    case 27:
    case 33:
    case 34:
    case 54:
    case 57:
    case 58:
      return TDPBWrite::ByteValue;
    case 8:
    case 16:
    case 21:
    case 23:
    case 25:
    case 26:
      return TDPBWrite::NoValue;
    case 10:
      return TDPBWrite::Sweep;
    case 22:
      return TDPBWrite::Int32Value;
    case 18:
    case 19:
    case 20:
    case 28:
    case 29:
    case 30:
    case 36:
    case 47:
    case 48:
    case 60:
    case 75:
      return TDPBWrite::Text;
    case 63:
      return TDPBWrite::Dialect;
    default:
      return TDPBWrite::Unsupported;
  }
}

// The login's texts: the attach declares its texts UTF-8 (it sends the file
// name so), and the client then takes these as UTF-8 as well.
bool IsLoginText(Integer code) {
  return code == isc_dpb_user_name || code == isc_dpb_password || code == isc_dpb_sql_role_name;
}

// Lets one thread at a time through the attach, for all connections of the process. It is
// recursive because opening handlers run while it is held and may open another connection on the
// same thread.
std::recursive_mutex& ConnectLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

// The search is case-sensitive and knows only names without the "isc_dpb_" prefix;
// ReadParamBlockLine brings a line into that form first. The result 0 means unknown, which is free
// for this use because codes begin at 1.
Integer DPBCodeOf(const AnsiString& name) {
  auto it = DPBNames().find(name);
  return it == DPBNames().end() ? 0 : it->second;
}

// The reverse of DPBCodeOf. A code outside 1 to 83 gives an empty name, which the parameter
// getters and setters take as a sign to do nothing.
AnsiString DPBNameOf(Integer code) {
  return code >= 1 && code <= Integer(DPBItemNames.size()) ? DPBItemNames[code - 1] : "";
}

// Splits one parameter line into name and value; false means a blank line, which the caller skips.
// The trimmed text is written back to the list, so reading can change the list and set off its
// change events.
bool ReadParamBlockLine(TStrings* params, Integer index, const AnsiString& prefix,
                        TParamBlockLine& line) {
  AnsiString text = Trim(params->Strings(index));
  if (text != params->Strings(index))
    params->SetStrings(index, text);
  if (text.empty())
    return false;
  // Written keeps the user's spelling for error messages, while Name is the form to look up. From
  // "ISC_DPB_User_Name=bob" come Written "ISC_DPB_User_Name", Name "user_name" and Value "bob".
  SplitNameValue(text, line.Written, line.Value);
  line.Name = line.Written;
  AsciiLowerCaseInPlace(line.Name);
  if (HasPrefix(prefix, line.Name))
    line.Name.erase(0, prefix.size());
  return true;
}

void AppendCounted(AnsiString& block, Integer code, const AnsiString& value) {
  // The length has to fit into one byte, so a value of 300 bytes is cut to its first 255. Length
  // byte and appended text use the same number; if they differed, the server would read the
  // following items at the wrong place.
  size_t length = std::min<size_t>(value.size(), 255);
  block += static_cast<char>(code);
  block += static_cast<char>(length);
  block.append(value, 0, length);
}

// The block is a version byte followed by items, each made of a code, a length byte and that many
// data bytes. The line "lc_ctype=UTF8" adds 30 04 and then the four letters in hexadecimal, as its
// code is 48. Lines keep their order.
AnsiString BuildDPB(TStrings* params) {
  AnsiString dpb(1, static_cast<char>(isc_dpb_version1));
  for (Integer i = 0; i < params->Count(); ++i) {
    TParamBlockLine line;
    if (!ReadParamBlockLine(params, i, "isc_dpb_", line))
      continue;
    const AnsiString& name = line.Name;
    const AnsiString& value = line.Value;
    Integer code = DPBCodeOf(name);
    // Two errors are kept apart: a name missing from the table is reported as the user wrote it,
    // and a name that is known but has no way of being written is reported in its cleaned form.
    if (code == 0)
      RaiseClientError(9, {line.Written});
    switch (DPBWriteOf(code)) {
      case TDPBWrite::ByteValue:
        dpb += static_cast<char>(code);
        dpb += '\1';
        // Only the low byte is sent, so 300 would arrive as 44.
        dpb += static_cast<char>(StrToInt(value) & 0xFF);
        break;
      // The value on the line is ignored. The item still carries one data byte of zero, so its
      // length is 1 and not 0.
      case TDPBWrite::NoValue:
        dpb += static_cast<char>(code);
        dpb += '\1';
        dpb += '\0';
        break;
      // The data byte is fixed, whatever the line says after the equal sign.
      case TDPBWrite::Sweep:
        dpb += static_cast<char>(code);
        dpb += '\1';
        dpb += '\2';
        break;
      // Four bytes, lowest first: 20000 is 4E20 in hexadecimal and is sent as 20 4E 00 00.
      case TDPBWrite::Int32Value: {
        Cardinal n = static_cast<Cardinal>(StrToInt(value));
        dpb += static_cast<char>(code);
        dpb += '\4';
        for (int b = 0; b < 4; ++b)
          dpb += static_cast<char>((n >> (8 * b)) & 0xFF);
        break;
      }
      case TDPBWrite::Text:
        AppendCounted(dpb, code, IsLoginText(code) ? AnsiToUtf8(value) : value);
        break;
      case TDPBWrite::Dialect: {
        AnsiString v = value;
        // The dialect travels as a number and not as a digit, so "3" becomes the byte 3 and the
        // item reads 3F 01 03. Only the first character is converted.
        if (!v.empty())
          v[0] = static_cast<char>(v[0] - '0');
        AppendCounted(dpb, code, v);
        break;
      }
      case TDPBWrite::Unsupported:
        RaiseClientError(8, {name});
    }
  }
  return dpb;
}

// --- TConnectParams -------------------------------------------------------------

// Without a database component reads give empty strings and writes do
// nothing.
AnsiString TConnectParams::Param(Integer code) const {
  return FDatabase ? FDatabase->GetDBParamByDPB(code) : AnsiString();
}
// An empty value removes the line instead of storing an empty one, because the call ends in
// SetDBParamValue.
void TConnectParams::SetParam(Integer code, const AnsiString& value) {
  if (FDatabase)
    FDatabase->SetDBParamByDPB(code, value);
}

AnsiString TConnectParams::UserName() const {
  return Param(28);
}
void TConnectParams::SetUserName(const AnsiString& v) {
  SetParam(28, v);
}
AnsiString TConnectParams::Password() const {
  return Param(29);
}
void TConnectParams::SetPassword(const AnsiString& v) {
  SetParam(29, v);
}
AnsiString TConnectParams::RoleName() const {
  return Param(60);
}
void TConnectParams::SetRoleName(const AnsiString& v) {
  SetParam(60, v);
}
AnsiString TConnectParams::CharSet() const {
  return Param(48);
}
void TConnectParams::SetCharSet(const AnsiString& v) {
  // The name is stored in upper case because the checks for a Unicode connection compare it with
  // "UTF8" and "UNICODE_FSS" letter by letter.
  SetParam(48, UpperCase(v));
}

AnsiString TIBConnectParams::InstanceName() const {
  return FDatabase ? FDatabase->GetDBParamByDPB(75) : AnsiString();
}
void TIBConnectParams::SetInstanceName(const AnsiString& v) {
  if (FDatabase)
    FDatabase->SetDBParamByDPB(75, v);
}

// --- TDBParams ------------------------------------------------------------------

void TDBParams::DefineProperties(TFiler* filer) {
  // The lines are written as one string list under the name "Strings", and only when HasLines says
  // there is something to write.
  filer->DefineProperty(
      "Strings", [this](TReader* reader) { ReadLines(reader); },
      [this](TWriter* writer) { WriteLines(writer); }, HasLines(filer));
}

// With an ancestor, as in an inherited form, the lines are written only when they differ from the
// inherited ones. Without one, any line at all is reason enough.
bool TDBParams::HasLines(TFiler* filer) {
  if (filer->Ancestor()) {
    auto* inherited = dynamic_cast<TStrings*>(filer->Ancestor());
    return !inherited || !Equals(inherited);
  }
  return Count() > 0;
}

void TDBParams::ReadLines(TReader* reader) {
  // Clearing and adding line by line happen inside one update. TryFinally ends that update even
  // when the reader throws, since an update left open would keep the change events silent.
  BeginUpdate();
  TryFinally(
      [&] {
        Clear();
        reader->ReadListBegin();
        while (!reader->EndOfList())
          Add(reader->ReadString());
        reader->ReadListEnd();
      },
      [this] { EndUpdate(); });
}

// The password line is skipped rather than taken out and put back: the
// list itself stays as it is.
void TDBParams::WriteLines(TWriter* writer) {
  const bool withoutPassword = FDatabase && FDatabase->DesignDBOptions.Contains(ddoNotSavePassword);
  // The index -1 equals no position in the loop below, so without the option, or without a
  // password line, each line is written.
  const Integer passwordLine = withoutPassword ? FDatabase->IndexOfDBParam("password") : -1;
  writer->WriteListBegin();
  for (Integer i = 0; i < Count(); ++i)
    if (i != passwordLine)
      writer->WriteString(Strings(i));
  writer->WriteListEnd();
}

// --- Process-wide list ------------------------------------------------------------

std::vector<TTRMDatabase*>& DatabaseList() {
  static std::vector<TTRMDatabase*> list;
  return list;
}

std::recursive_mutex& DatabaseListLock() {
  static std::recursive_mutex lock;
  return lock;
}

void CloseAllDatabases() {
  std::lock_guard<std::recursive_mutex> lock(DatabaseListLock());
  // Works on a copy because closing runs event handlers, and one that creates a database would add
  // to the list in the middle of the loop. The lock is recursive, so such a handler does not block
  // itself.
  std::vector<TTRMDatabase*> list = DatabaseList();
  for (TTRMDatabase* database : list)
    database->Close();
}

// --- TTRMDatabase -----------------------------------------------------------------

TTRMDatabase::TTRMDatabase(TComponent* owner)
    : TComponent(owner),
      FDBParams(std::make_unique<TDBParams>(this)),
      FConnectParams(std::make_unique<TConnectParams>(this)),
      FAfterConnectHandlers(std::make_unique<TNotifyEventList>()),
      FBeforeDisconnectHandlers(std::make_unique<TNotifyEventList>()),
      FOnDestroyHandlers(std::make_unique<TNotifyEventList>()) {
  // The first handler refuses a change while connected, before it takes place. The second marks
  // the attach block as outdated, so the next opening builds it again.
  FDBParams->OnChanging = [this](TObject* sender) { DBParamsChanging(sender); };
  FDBParams->OnChange = [this](TObject* sender) { DBParamsChanged(sender); };
  // This transaction serves the component's own queries when the caller brings none. It commits by
  // itself after its timeout, which is set on opening and taken away on closing.
  FInternalTransaction = std::make_unique<TTRMTransaction>();
  FInternalTransaction->TimeoutAction = TACommit;
  FInternalTransaction->TRParams()->SetText("write\nisc_tpb_nowait\nread_committed\nrec_version");
  FInternalTransaction->SetDefaultDatabase(this);
  // The object enters the shared list last, when its members exist, since another thread may close
  // it from there at once.
  std::lock_guard<std::recursive_mutex> lock(DatabaseListLock());
  DatabaseList().push_back(this);
}

// The order matters. The timer goes first so it cannot fire into a half-destroyed object, then the
// object leaves the shared list. The connection is closed while linked objects and transactions
// are still registered and can react, and only afterwards are they cut loose.
TTRMDatabase::~TTRMDatabase() {
  Destroying();
  FIdleTimer.reset();
  {
    std::lock_guard<std::recursive_mutex> lock(DatabaseListLock());
    auto& list = DatabaseList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // An exception leaving a destructor would end the program, so failures of the commit here and of
  // the closing below are dropped.
  try {
    if (FInternalTransaction->Active())
      FInternalTransaction->Commit();
  } catch (...) {
  }
  // From here on the pointer is null. Close tests for that, so a handler that calls it during the
  // rest of the destruction does no harm to this member.
  FInternalTransaction.reset();
  try {
    if (Connected())
      ForceClose();
  } catch (...) {
  }
  FOnDestroyHandlers->CallAll(true, this);
  // The loop ends only because DatabaseFree has to take its object out of this list. An
  // implementation that did not do so would keep it running forever.
  while (!FSQLObjects.empty())
    FSQLObjects.back()->DatabaseFree();
  // The entry is removed before its transaction is told, so the transaction no longer finds itself
  // listed. Slots emptied by RemoveTransaction are null and are passed over.
  while (!FTransactions.empty()) {
    TTRMTransaction* transaction = FTransactions.back();
    FTransactions.pop_back();
    if (transaction)
      transaction->DatabaseGone(this);
  }
}

// Called when another component is freed. It works for the default transactions because
// AdoptDefaultTransaction asked for this notice. Both pointers are compared, since one transaction
// may fill both roles.
void TTRMDatabase::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  if (component == FDefaultTransaction)
    FDefaultTransaction = nullptr;
  if (component == FDefaultUpdateTransaction)
    FDefaultUpdateTransaction = nullptr;
}

// --- Properties

void TTRMDatabase::SetConnected(bool value) {
  // During loading, properties such as the database name may not have been read yet, so the wish
  // is only noted here and Loaded opens the connection later.
  if (IsLoading()) {
    FStreamedConnected = value;
    return;
  }
  if (value)
    OpenConnection(true);
  else
    Close();
}

void TTRMDatabase::SetDBName(const AnsiString& value) {
  // Assigning the current name again is allowed even while connected. A different name raises an
  // error in a running program, but in the designer it closes the connection and is then taken
  // over.
  if (value == FDBName)
    return;
  if (Connected()) {
    if (!InDesigner())
      RaiseClientError(13);
    Close();
  }
  FDBName = value;
}

void TTRMDatabase::SetDBParams(TStrings* value) {
  FDBParams->Assign(value);
}

void TTRMDatabase::DBParamsChanging(TObject*) {
  // Raising here, before the change, keeps the lines equal to those the open connection was made
  // with. In the designer the change goes through and takes effect with the next opening.
  if (Connected() && !InDesigner())
    RaiseClientError(13);
}

void TTRMDatabase::DBParamsChanged(TObject*) {
  FDPBStale = true;
}

void TTRMDatabase::SetLibraryName(const AnsiString& value) {
  // Tested before the comparison, so while connected even the same library name is refused.
  if (Connected())
    RaiseClientError(13);
  if (value == FLibraryName)
    return;
  FLibraryName = value;
  // Dropping the pointer makes EnsureClientLibrary fetch the library of the new name on next use.
  // A pointer kept from before would go on serving calls from the old one.
  FClientLibrary = nullptr;
}

void TTRMDatabase::SetSQLDialect(Integer value) {
  // While connected, the dialect must not exceed that of the database: with a database of dialect
  // 1, a value of 3 is refused. Without a connection only the lower bound is checked, and
  // OpenConnection lowers the value later when needed.
  if (value < 1 || (Connected() && value > GetDatabaseDialect()))
    RaiseClientError(61);
  FSQLDialect = value;
}

void TTRMDatabase::SetDefaultTransaction(TTRMTransaction* value) {
  if (value == FDefaultTransaction)
    return;
  // The pointer is set before the adoption. A null value only clears the default, since
  // AdoptDefaultTransaction returns at once for it.
  FDefaultTransaction = value;
  AdoptDefaultTransaction(value);
}

void TTRMDatabase::SetDefaultUpdateTransaction(TTRMTransaction* value) {
  if (value == FDefaultUpdateTransaction)
    return;
  FDefaultUpdateTransaction = value;
  AdoptDefaultTransaction(value);
}

// A default transaction works with this connection, and takes it as its own
// default when it has none.
void TTRMDatabase::AdoptDefaultTransaction(TTRMTransaction* transaction) {
  if (!transaction)
    return;
  // Without this request Notification would not hear of the transaction's end, and the default
  // would point to a freed object.
  transaction->FreeNotification(this);
  transaction->AddDatabase(this);
  if (!transaction->DefaultDatabase())
    transaction->SetDefaultDatabase(this);
}

Cardinal TTRMDatabase::Timeout() const {
  return FIdleTimer ? FIdleTimer->Interval() : 0;
}

void TTRMDatabase::SetTimeout(Cardinal value) {
  // Passes the timer member along for the helper to set up. A null result means that there is no
  // timer to switch on. In the designer the timer stays off, so a connection is not closed there
  // during work.
  TTRMCustomTimer* timer =
      SetTimerInterval(FIdleTimer, value, [this](TObject* sender) { IdleTimerFired(sender); });
  if (timer && !InDesigner())
    timer->SetEnabled(true);
}

// --- Parameters

Integer TTRMDatabase::IndexOfDBParam(const AnsiString& name) const {
  // Compares in upper case and accepts the name at two places: position 1 for "password=x" and
  // position 9 for "isc_dpb_password=x", since the prefix has eight characters and positions count
  // from 1. A hit elsewhere, such as inside a value, does not count.
  AnsiString key = UpperCase(name);
  for (Integer i = 0; i < FDBParams->Count(); ++i) {
    Integer p = Pos(key, UpperCase(FDBParams->Strings(i)));
    if (p == 1 || p == 9)
      return i;
  }
  return -1;
}

// An unknown code, a missing line and a line without a value all give an empty text; callers
// cannot tell them apart.
AnsiString TTRMDatabase::GetDBParamByDPB(Integer code) const {
  AnsiString name = DPBNameOf(code);
  if (name.empty())
    return "";
  Integer i = IndexOfDBParam(name);
  if (i < 0)
    return "";
  return ValueAfterEqualSign(FDBParams->Strings(i));
}

// Keeps at most one line per setting by replacing the one it finds. The new line has the name as
// passed, so "isc_dpb_password=a" set to "b" becomes "password=b". An empty value deletes the line
// or, if there is none, does nothing.
void TTRMDatabase::SetDBParamValue(const AnsiString& name, const AnsiString& value) {
  Integer i = IndexOfDBParam(name);
  if (value.empty()) {
    if (i >= 0)
      FDBParams->Delete(i);
  } else if (i >= 0) {
    FDBParams->SetStrings(i, name + "=" + value);
  } else {
    FDBParams->Add(name + "=" + value);
  }
}

void TTRMDatabase::SetDBParamByDPB(Integer code, const AnsiString& value) {
  AnsiString name = DPBNameOf(code);
  if (!name.empty())
    SetDBParamValue(name, value);
}

// --- Library and status check

void TTRMDatabase::EnsureClientLibrary() {
  // The library is fetched on first use, not in the constructor, so its name can still be set
  // after the object was made.
  if (!FClientLibrary)
    FClientLibrary = GetClientLibrary(FLibraryName);
}

IIBClientLibrary* TTRMDatabase::ClientLibrary() {
  EnsureClientLibrary();
  return FClientLibrary;
}

// Takes the status a client function returned. Switching the timer off and on makes its interval
// start again, so the idle time counts from the last call. Positive values are errors; with
// raiseError false, the caller gets the number and has to test it.
ISC_STATUS TTRMDatabase::Call(ISC_STATUS status, bool raiseError) {
  if (FIdleTimer && FIdleTimer->Enabled()) {
    FIdleTimer->SetEnabled(false);
    FIdleTimer->SetEnabled(true);
    FLastCallTicks = GetTickCount();
  }
  if (raiseError && status > 0)
    RaiseStatusError(FClientLibrary, this);
  return status;
}

// --- Guards

void TTRMDatabase::CheckActive(bool tryReconnect) {
  // A connection that was only noted during loading is opened now. Loaded clears the note before
  // opening, so this does not go around in a circle.
  if (FStreamedConnected && !Connected())
    Loaded();
  if (Connected())
    return;
  if (!InDesigner() && !AutoReconnect)
    RaiseClientError(12, {DottedComponentName(this)});
  // In a running program without AutoReconnect, the error above has already ended the call. This
  // return is therefore reached only in the designer.
  if (!tryReconnect && !AutoReconnect)
    return;
  bool savedPrompt = UseLoginPrompt;
  // With no password stored, the first attempt already asks for the login. With one stored, it is
  // tried silently first, and the dialog comes only after that failed.
  bool prompted = FConnectParams->Password().empty();
  UseLoginPrompt = prompted;
  // Failures of both attempts are swallowed, so the method can return without a connection. A
  // caller that needs one must look at Connected, as CloseConnection does.
  try {
    OpenConnection(true);
  } catch (...) {
  }
  if (!Connected() && !prompted) {
    UseLoginPrompt = true;
    try {
      OpenConnection(true);
    } catch (...) {
    }
  }
  UseLoginPrompt = savedPrompt;
}

void TTRMDatabase::CheckInactive() {
  if (Connected())
    RaiseClientError(13);
}

void TTRMDatabase::CheckDatabaseName() {
  if (FDBName.empty())
    RaiseClientError(14);
}

// --- Opening

bool TTRMDatabase::ShowLoginPrompt() {
  AnsiString user = GetDBParamByDPB(28);
  AnsiString password = GetDBParamByDPB(29);
  AnsiString role = GetDBParamByDPB(60);
  // The hook gets the current values to show and changes them in place. When it refuses, nothing
  // is written back and the parameter lines stay as they were.
  if (!LoginDialogHook || !LoginDialogHook(FDBName, user, password, role))
    return false;
  SetDBParamValue("user_name", user);
  SetDBParamValue("password", password);
  SetDBParamValue("sql_role_name", role);
  return true;
}

// The flag raiseErrors covers only a failed attach. A wrong state, a missing name or a cancelled
// login raise in any case.
void TTRMDatabase::OpenConnection(bool raiseErrors) {
  // Negative numbers mean that the version is not known. ReadServerVersion asks again only then,
  // so without this a reconnect to another server would show the old version.
  FServerMajor = FServerMinor = FServerRelease = FServerBuild = -1;
  {
    std::lock_guard<std::recursive_mutex> lock(ConnectLock());
    CheckInactive();
    CheckDatabaseName();
    EnsureClientLibrary();
    // A handler may remove objects from the list or add new ones. The loop therefore runs over a
    // copy and looks each pointer up in the live list before using it; the lookup compares
    // addresses and does not touch the object.
    for (TTRMBase* link : std::vector<TTRMBase*>(FSQLObjects))
      if (ListsSQLObject(link) && link->OnConnectionOpening)
        link->OnConnectionOpening(link);
    // The login has to come before the block is built: it changes parameter lines, which marks the
    // block as outdated.
    if (UseLoginPrompt && !ShowLoginPrompt())
      RaiseClientError(7);
    if (FDPBStale) {
      FDPB = BuildDPB(FDBParams.get());
      // Cleared after the build, because BuildDPB may write trimmed lines back and so set the mark
      // itself. If the build throws, the mark stays and the next opening tries again.
      FDPBStale = false;
    }
    // File names on disk are UTF-8, while the engine would read the name in
    // the connection's character set: send it as UTF-8 and say so.
    const UTF8String fileName = AnsiToUtf8(FDBName);
    // The extra item goes into a copy. Added to the kept block, it would pile up by one with each
    // opening.
    AnsiString dpb = FDPB;
    dpb += static_cast<char>(isc_dpb_utf8_filename);
    dpb += '\0';
    ISC_STATUS status = FClientLibrary->isc_attach_database(
        StatusVector(), static_cast<short>(fileName.size()), fileName.c_str(), &FHandle,
        static_cast<short>(dpb.size()), dpb.data());
    if (Call(status, false) > 0) {
      // A zero handle is what marks the component as not connected.
      FHandle = 0;
      if (raiseErrors)
        RaiseStatusError(FClientLibrary, this);
      return;
    }
  }
  // The lock is released by now, so the queries and handlers below do not hold up other
  // connections. The timeout makes an internal transaction left open commit by itself.
  FInternalTransaction->SetTimeout(1000);
  FAttachmentID = -1;
  GetAttachmentID();
  FServerTimeOffset = 0;
  // A dialect of 3 on a database of dialect 1 is lowered to 1. This has to come before the server
  // time is asked, since GetServerTime chooses its statement by the dialect.
  if (GetDatabaseDialect() < FSQLDialect)
    FSQLDialect = GetDatabaseDialect();
  // The offset is the local time minus the server's: 10:05 here and 10:00 there give plus five
  // minutes. Adding it to a server time leads to local time.
  if (SynchronizeTime && !InDesigner())
    FServerTimeOffset = Now() - GetServerTime();
  FRemoteTest = 0;
  // The flags for server and character set are set in this call, so the objects told about the
  // opening below can already rely on them.
  DoAfterConnect();
  for (TTRMBase* link : std::vector<TTRMBase*>(FSQLObjects)) {
    // A handler may close the connection again; the remaining objects are then not told of an
    // opening that no longer holds.
    if (!Connected())
      break;
    if (ListsSQLObject(link) && link->OnConnectionOpened)
      link->OnConnectionOpened(link);
  }
  if (SQLLogger)
    SQLLogger->WriteLogEntry(DottedComponentName(this), "Connect", "", 3);
}

void TTRMDatabase::DoAfterConnect() {
  // This flag comes first because the version and the set of Unicode character sets are worked out
  // with its help.
  FIsFirebird = !GetFirebirdVersion().empty();
  FIsInterBase8 = !FIsFirebird && GetServerMajorVersion() > 7;
  if (FIsFirebird && GetServerMajorVersion() > 1) {
    // From Firebird 2 on, the server itself is asked which character set the connection uses. For
    // other servers the lc_ctype parameter decides, and a missing one counts as NONE.
    Integer id = GetConnectCharsetID();
    FIsUnicodeConnection = id >= 0 && id <= 255 && GetUnicodeCharsets().Contains(Byte(id));
    FIsNoneConnection = id == 0;
    Integer major = GetServerMajorVersion(), minor = GetServerMinorVersion();
    Integer odsMajor = GetODSMajorVersion(), odsMinor = GetODSMinorVersion();
    // Needs server 2.1 or later and also a database file of structure 11.1 or later. A 2.5 server
    // with an 11.0 file fails the second test, while a 3.0 server with structure 12.0 passes both.
    FTextBlobCharsetSupport = (FIsUnicodeConnection || FIsNoneConnection) &&
                              (major > 2 || (major == 2 && minor > 0)) &&
                              (odsMajor > 11 || (odsMajor == 11 && odsMinor > 0));
  } else {
    AnsiString charset = FConnectParams->CharSet();
    FIsUnicodeConnection = charset == "UNICODE_FSS" || charset == "UTF8";
    FIsNoneConnection = charset == "NONE" || charset.empty();
    FTextBlobCharsetSupport = false;
  }
  FIsUnicodeOrNoneConnection = FIsUnicodeConnection || FIsNoneConnection;
  if (FBlobSwapSettings && !InDesigner())
    StartBlobCacheValidation(this, FBlobSwapSettings->SwapPath());
  TraceToMonitor([this](TTRMSQLMonitorHook& hook) { hook.TraceConnect(this); });
  if (OnConnect)
    OnConnect(this);
  // The count is taken once, so handlers added during the loop wait for the next connect.
  // Connected is tested each time because a handler may close the connection.
  Integer count = FAfterConnectHandlers->Count();
  for (Integer i = 0; i < count && Connected(); ++i) {
    TNotifyCallBack handler = FAfterConnectHandlers->GetHandler(i);
    if (handler)
      handler.Call(this);
  }
}

// --- Closing

void TTRMDatabase::Close() {
  if (Connected())
    CloseConnection(false);
  FAttachmentID = -1;
  if (FInternalTransaction)
    FInternalTransaction->SetTimeout(0);
}

void TTRMDatabase::ForceClose() {
  CloseConnection(true);
}

// A failing disconnect event is reported with the connection's and the
// event's names.
void TTRMDatabase::CallDisconnectEvent(const TNotifyEvent& event, const AnsiString& eventName) {
  // Replaces the exception with one that names component and event, because the bare message would
  // not show which handler failed. During destruction the text adds a hint, as handlers then often
  // reach for components already gone.
  try {
    if (event)
      event(this);
  } catch (const Exception& e) {
    bool destroying = ComponentState().Contains(csDestroying);
    throw Exception(Format(destroying ? "Error of %s.%s. Probably you are trying "
                                        "to get access to destroyed components. %s"
                                      : "Error of %s.%s. %s",
                           {DottedComponentName(this), eventName, e.Message()}));
  }
}

// Runs while the connection is still attached, so handlers can use it one last time. An exception
// from the event stops the closing before anything was ended.
void TTRMDatabase::DoBeforeDisconnect() {
  TraceToMonitor([this](TTRMSQLMonitorHook& hook) { hook.TraceDisconnect(this); });
  CallDisconnectEvent(BeforeDisconnect, "BeforeDisconnect");
  FBeforeDisconnectHandlers->CallAll(false, this);
}

void TTRMDatabase::DoAfterDisconnect() {
  CallDisconnectEvent(AfterDisconnect, "AfterDisconnect");
}

// The steps go from the outside in: handlers, transactions, linked objects, and then the detach,
// since transactions cannot be ended once the handle is gone. Without force, the first failing
// transaction or object stops the closing; with force, the rest is carried out all the same.
void TTRMDatabase::CloseConnection(bool force) {
  CheckActive(false);
  if (!Connected())
    return;
  DoBeforeDisconnect();
  // Ending a transaction can change the list, so the loop runs over a copy. Null slots left by
  // RemoveTransaction are skipped.
  for (TTRMTransaction* transaction : std::vector<TTRMTransaction*>(FTransactions)) {
    if (!transaction || !transaction->Active())
      continue;
    try {
      transaction->EndForDisconnect();
    } catch (...) {
      if (!force)
        throw;
    }
  }
  for (TTRMBase* link : std::vector<TTRMBase*>(FSQLObjects)) {
    try {
      if (ListsSQLObject(link) && link->OnConnectionClosing)
        link->OnConnectionClosing(link);
    } catch (...) {
      if (!force)
        throw;
    }
  }
  try {
    Call(FClientLibrary->isc_detach_database(StatusVector(), &FHandle), !force);
  } catch (...) {
  }
  // Whatever the detach reported, the component counts as closed from here on, and the handlers
  // called below see it as not connected.
  FHandle = 0;
  for (TTRMBase* link : std::vector<TTRMBase*>(FSQLObjects))
    if (ListsSQLObject(link) && link->OnConnectionClosed)
      link->OnConnectionClosed(link);
  DoAfterDisconnect();
  if (SQLLogger)
    SQLLogger->WriteLogEntry(DottedComponentName(this), "Disconnect", "", 3);
}

void TTRMDatabase::IdleTimerFired(TObject*) {
  if (!Connected())
    return;
  if (OnIdleConnect) {
    // Closing is the preset answer; a handler has to choose aiKeepLiveConnect to prevent it. It
    // also gets the milliseconds since the last client call.
    TActionOnIdle action = aiCloseConnect;
    OnIdleConnect(this, GetTickCount() - FLastCallTicks, action);
    if (action == aiKeepLiveConnect)
      return;
  }
  // The forced way is used so that one failing transaction does not keep an idle connection open.
  // OnTimeout follows when the connection is already gone.
  ForceClose();
  if (OnTimeout)
    OnTimeout(this);
}

void TTRMDatabase::Loaded() {
  TComponent::Loaded();
  // The component's own name is known only after loading, so the internal transaction is named
  // here and not in the constructor.
  FInternalTransaction->SetName(Name() + "_InternalTransaction");
  if (FStreamedConnected) {
    // Cleared before the opening. CheckActive calls Loaded as long as this is set, so leaving it
    // set would let the two call each other.
    FStreamedConnected = false;
    OpenConnection(true);
    // A default transaction saved as active could not start before there was a connection, so it
    // is started now, unless something has started it already.
    if (Connected() && FDefaultTransaction && FDefaultTransaction->FStreamedActive &&
        !FDefaultTransaction->Active())
      FDefaultTransaction->StartTransaction();
  }
}

// --- Registration

Integer TTRMDatabase::AddSQLObject(TTRMBase* link) {
  FSQLObjects.push_back(link);
  return static_cast<Integer>(FSQLObjects.size()) - 1;
}

// The last entry moves into the freed slot.
void TTRMDatabase::RemoveSQLObject(Integer index) {
  if (index < 0 || index >= SQLObjectCount())
    return;
  // Removing index 0 from A, B, C leaves C, B, and C is told its new index 0. When the last entry
  // itself is removed, the index equals the new count and nothing moves. The order of the list is
  // therefore not fixed.
  FSQLObjects[index]->FDatabase = nullptr;
  FSQLObjects[index]->FDatabaseIndex = -1;
  TTRMBase* last = FSQLObjects.back();
  FSQLObjects.pop_back();
  if (index < SQLObjectCount()) {
    FSQLObjects[index] = last;
    last->FDatabaseIndex = index;
  }
}

bool TTRMDatabase::ListsSQLObject(const TTRMBase* link) const {
  return std::find(FSQLObjects.begin(), FSQLObjects.end(), link) != FSQLObjects.end();
}

TTRMBase* TTRMDatabase::SQLObjects(Integer index) const {
  return index >= 0 && index < SQLObjectCount() ? FSQLObjects[index] : nullptr;
}

// Adding a transaction twice gives the same index again. Otherwise the first emptied slot is used
// before the list grows.
Integer TTRMDatabase::AddTransaction(TTRMTransaction* transaction) {
  Integer index = IndexOfTransaction(transaction);
  if (index >= 0)
    return index;
  for (Integer i = 0; i < TransactionCount(); ++i)
    if (!FTransactions[i]) {
      FTransactions[i] = transaction;
      return i;
    }
  FTransactions.push_back(transaction);
  return TransactionCount() - 1;
}

void TTRMDatabase::RemoveTransaction(Integer index) {
  if (index < 0 || index >= TransactionCount())
    return;
  // Done first, while the slot still holds the pointer to compare with. The slot is then emptied
  // and not erased, so the indexes of the other transactions stay valid; the count includes such
  // empty slots.
  RemoveDefaultTransactions(FTransactions[index]);
  FTransactions[index] = nullptr;
}

void TTRMDatabase::RemoveDefaultTransactions(TTRMTransaction* transaction) {
  if (transaction == FDefaultTransaction)
    FDefaultTransaction = nullptr;
  if (transaction == FDefaultUpdateTransaction)
    FDefaultUpdateTransaction = nullptr;
}

TTRMTransaction* TTRMDatabase::Transactions(Integer index) const {
  return index >= 0 && index < TransactionCount() ? FTransactions[index] : nullptr;
}

Integer TTRMDatabase::IndexOfTransaction(TTRMTransaction* transaction) const {
  auto it = std::find(FTransactions.begin(), FTransactions.end(), transaction);
  // A search for null could hit an emptied slot, so null is answered with -1 whatever was found.
  return it == FTransactions.end() || !transaction ? -1 : Integer(it - FTransactions.begin());
}

Integer TTRMDatabase::GetActiveTransactionCount() const {
  return static_cast<Integer>(std::count_if(FTransactions.begin(), FTransactions.end(),
                                            [](TTRMTransaction* t) { return t && t->Active(); }));
}

TTRMTransaction* TTRMDatabase::FirstActiveTransaction() const {
  for (TTRMTransaction* t : FTransactions)
    if (t && t->Active())
      return t;
  return nullptr;
}

// --- Server facts

void TTRMDatabase::ReadDatabaseInfo(Byte item, char* answer, short size) {
  CheckActive(false);
  char items[1] = {static_cast<char>(item)};
  Call(FClientLibrary->isc_database_info(StatusVector(), &FHandle, 1, items, size, answer), true);
}

Integer TTRMDatabase::GetDatabaseInfoInt(Byte item, bool& answered) {
  std::array<char, 512> answer{};
  ReadDatabaseInfo(item, answer.data(), static_cast<short>(answer.size()));
  // The server repeats the item's code when it knows the item. Otherwise the result is 0 and
  // answered is false, which lets a caller tell a real 0 from no answer.
  answered = static_cast<Byte>(answer[0]) == item;
  return answered ? InfoItemValue(FClientLibrary, answer.data()) : 0;
}

AnsiString TTRMDatabase::GetVersionItem(Byte item) {
  std::array<char, 1024> answer{};
  ReadDatabaseInfo(item, answer.data(), static_cast<short>(answer.size()));
  if (static_cast<Byte>(answer[0]) != item)
    return "";
  // The length of the text is the single byte at position 4. At most 255 characters follow from
  // position 5, which ends well inside the 1024 bytes.
  Byte length = static_cast<Byte>(answer[4]);
  return AnsiString(answer.data() + 5, length);
}

bool TTRMDatabase::IsRemoteConnect() {
  // Zero means not asked yet, so the server is asked once per connection; OpenConnection sets it
  // back.
  if (FRemoteTest == 0) {
    std::array<char, 64> answer{};
    ReadDatabaseInfo(isc_info_db_id, answer.data(), static_cast<short>(answer.size()));
    FRemoteTest = static_cast<Byte>(answer[3]);
  }
  return FRemoteTest == 4;
}

AnsiString TTRMDatabase::GetServerVersion() {
  return GetVersionItem(isc_info_version);
}
AnsiString TTRMDatabase::GetFirebirdVersion() {
  return GetVersionItem(isc_info_firebird_version);
}

Integer TTRMDatabase::GetAttachmentID() {
  if (!Connected())
    return -1;
  // The id is kept after the first answer. If the server gives none, the value stays -1 and each
  // later call asks again.
  if (FAttachmentID == -1) {
    bool answered = false;
    Integer id = GetDatabaseInfoInt(isc_info_attachment_id, answered);
    FAttachmentID = answered ? id : -1;
  }
  return FAttachmentID;
}

Integer TTRMDatabase::GetODSMajorVersion() {
  bool answered = false;
  return GetDatabaseInfoInt(isc_info_ods_version, answered);
}

Integer TTRMDatabase::GetODSMinorVersion() {
  bool answered = false;
  return GetDatabaseInfoInt(isc_info_ods_minor_version, answered);
}

Integer TTRMDatabase::GetDatabaseDialect() {
  bool answered = false;
  Integer dialect = GetDatabaseInfoInt(isc_info_db_sql_dialect, answered);
  // No answer counts as dialect 1, the oldest, so OpenConnection then lowers the component's
  // dialect to 1 as well.
  return answered ? dialect : 1;
}

Integer TTRMDatabase::GetConnectCharsetID() {
  bool answered = false;
  Integer id = GetDatabaseInfoInt(frb_info_att_charset, answered);
  // The result -1 keeps a missing answer apart from character set 0, which DoAfterConnect takes as
  // NONE.
  return answered ? id : -1;
}

void TTRMDatabase::ParseServerVersion(const AnsiString& text, Integer& major, Integer& minor,
                                      Integer& release, Integer& build) {
  // A number that no character ends stays unread (-1).
  Integer parts[4] = {-1, -1, -1, -1};
  int part = 0;
  Integer number = 0;
  // From the fifth character up to the next-to-last.
  for (size_t i = 4; i + 1 < text.size() && part < 4; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
    } else {
      // Any character that is not a digit ends a number. From "WI-V2.5.9.27139 Firebird 2.5" the
      // loop starts at the 2 and gets 2, 5, 9 and, at the blank, 27139; the fourth number ends the
      // loop.
      parts[part++] = number;
      number = 0;
    }
  }
  major = parts[0];
  minor = parts[1];
  release = parts[2];
  build = parts[3];
}

void TTRMDatabase::ReadServerVersion() {
  // The numbers are read once per connection. If the major number could not be read it stays
  // negative, and the next call asks the server again.
  if (FServerMajor >= 0)
    return;
  // The Firebird text is preferred, since a Firebird server also answers the general version item.
  // Asking directly is needed because DoAfterConnect may not have set the flag yet.
  AnsiString text =
      GetIsFirebird() || !GetFirebirdVersion().empty() ? GetFirebirdVersion() : GetServerVersion();
  ParseServerVersion(text, FServerMajor, FServerMinor, FServerRelease, FServerBuild);
}

Integer TTRMDatabase::GetServerMajorVersion() {
  ReadServerVersion();
  return FServerMajor;
}

Integer TTRMDatabase::GetServerMinorVersion() {
  ReadServerVersion();
  return FServerMinor;
}

Integer TTRMDatabase::GetServerRelease() {
  ReadServerVersion();
  return FServerRelease;
}

Integer TTRMDatabase::GetServerBuild() {
  ReadServerVersion();
  return FServerBuild;
}

// The ids that count as Unicode depend on the server, so without a connection only id 3 is in the
// set. For a connection the result is right only after DoAfterConnect has found out the kind of
// server.
TSet<Byte, 256> TTRMDatabase::GetUnicodeCharsets() {
  TSet<Byte, 256> set{Byte(3)};
  if (!Connected())
    return set;
  if (FIsFirebird) {
    set.Include(4);
  } else if (GetServerMajorVersion() >= 8) {
    set.Include(8);
    set.Include(59);
    set.Include(64);
  }
  return set;
}

// The same id can mean different things on the two servers: id 4 takes four bytes on Firebird, but
// one on InterBase. Ids not listed count as one byte per character.
Integer TTRMDatabase::GetMaxBytesPerChar(Integer charsetID) {
  if (charsetID == 3)
    return 3;
  if (!Connected())
    return 1;
  if (FIsFirebird)
    return charsetID == 4 ? 4 : 1;
  if (GetServerMajorVersion() >= 8) {
    if (charsetID == 8 || charsetID == 64)
      return 2;
    if (charsetID == 59)
      return 4;
  }
  return 1;
}

bool TTRMDatabase::IsUnicodeCharset() const {
  // While connected, the answer is the one found when the connection opened. Before that, only the
  // lc_ctype parameter can tell.
  if (Connected())
    return FIsUnicodeConnection;
  AnsiString charset = FConnectParams->CharSet();
  return charset == "UNICODE_FSS" || charset == "UTF8";
}

bool TTRMDatabase::IsUnicodeOrNoneCharset() const {
  if (Connected())
    return FIsUnicodeOrNoneConnection;
  AnsiString charset = FConnectParams->CharSet();
  return charset == "UNICODE_FSS" || charset == "NONE" || charset == "UTF8" || charset.empty();
}

AnsiString TTRMDatabase::NameFromServer(const AnsiString& name) const {
  if (IsUnicodeCharset())
    return Utf8ToAnsi(name);
  // On a Unicode connection names have been converted above. On any other except NONE, the name is
  // left as it came; with NONE the server converts nothing, so the encoding has to be guessed from
  // the bytes.
  if (!Connected() || !FIsNoneConnection)
    return name;
  // Windows-1251 text (a name the statement gave in dialect 1) practically
  // never is UTF-8 throughout.
  const AnsiString ansi = Utf8ToAnsi(name);
  // Converts there and back: only a name that comes out with the same bytes was UTF-8. Plain ASCII
  // names look the same in both forms.
  return AnsiToUtf8(ansi) == name ? ansi : name;
}

bool TTRMDatabase::IsUnicodeColumnCharset(Integer charsetID) {
  // Here the connection's character set decides, and column ids 0 and 1 are left out. On a UTF8
  // connection to Firebird 2.0 a column of id 52 counts as Unicode; with 2.5 and structure 11.2
  // the column's own id is looked up below and it does not.
  if (!FTextBlobCharsetSupport && !FIsNoneConnection)
    return FIsUnicodeConnection && charsetID > 1;
  return charsetID >= 0 && charsetID <= 255 && GetUnicodeCharsets().Contains(Byte(charsetID));
}

// Without a connection, or with a server that is not Firebird, the answer is also true, so callers
// then take the more cautious way for old servers.
bool TTRMDatabase::IsOlderThanFirebird2() {
  return !(Connected() && FIsFirebird && GetServerMajorVersion() >= 2);
}

bool TTRMDatabase::NeedUpperCaseNames() const {
  return FSQLDialect < 3 || UpperOldNames;
}

// --- One-row queries

void TTRMDatabase::QueryValues(const AnsiString& sql, Integer fieldIndex,
                               const std::vector<Variant>& paramValues,
                               TTRMTransaction* transaction, bool keepPrepared, Variant& value) {
  // This value is what the caller gets when the statement returns no row.
  value = false;
  TTRMTransaction* tr = transaction ? transaction : FInternalTransaction.get();
  TTRMQuery* query = AcquirePooledQuery(tr, sql);
  Integer n = -1;
  try {
    if (!tr->Active())
      tr->StartTransaction();
    query->Prepare();
    // The highest index of a parameter that has both a value and a place in the statement. Two
    // values for one parameter give 0, so the second value is ignored; no parameters give -1 and
    // the loop is skipped. Empty values are not set at all.
    n = std::min(static_cast<Integer>(paramValues.size()) - 1, query->ParamCount() - 1);
    for (Integer i = 0; i <= n; ++i)
      if (!VarIsEmpty(paramValues[i]))
        query->SetParamValue(i, paramValues[i]);
    query->ExecQuery();
    Integer columns = query->Current() ? query->Current()->Count() : 0;
    // A negative field index asks for the whole row as an array, counted from 0. Otherwise only
    // the one column is returned.
    if (columns > 0 && fieldIndex < 0) {
      value = VarArrayCreate({0, columns - 1}, varVariant);
      for (Integer i = 0; i < columns; ++i)
        VarArrayPut(value, query->Fields(i)->AsVariant(), {i});
    } else if (columns > 0) {
      value = query->Fields(fieldIndex)->AsVariant();
    }
    query->Close();
  } catch (...) {
    // The rollback also ends a transaction the caller passed in, along with the caller's earlier
    // work in it. The query is given back before its statement is unprepared, and the exception
    // then goes on.
    if (tr->Active())
      tr->RollBack();
    ReleasePooledQuery(query);
    UnpreparePooledQuery(this, sql);
    throw;
  }
  // Only the internal transaction is committed here. One passed in stays open, even when this call
  // started it, and ending it is up to the caller.
  if (tr->Active() && !transaction)
    tr->Commit();
  // A statement that is not kept prepared gives its server handle up.
  ReleasePooledQuery(query);
  // With n below 0 no parameter took a value, and such a statement is unprepared even if
  // keepPrepared was set.
  if (n < 0 || !keepPrepared)
    UnpreparePooledQuery(this, sql);
}

void TTRMDatabase::QueryValue(const AnsiString& sql, Integer fieldIndex,
                              TTRMTransaction* transaction, bool keepPrepared, Variant& value) {
  // The single 0 fills the first parameter if the statement has one. With no parameters it is
  // simply not used.
  QueryValues(sql, fieldIndex, {Variant(0)}, transaction, keepPrepared, value);
}

TDateTime TTRMDatabase::GetServerTime() {
  Variant value;
  // RDB$DATABASE has exactly one row, so the query returns one value. In dialect 1 there is no
  // TIMESTAMP type, and DATE holds the time of day too.
  QueryValue(FSQLDialect > 1 ? "SELECT CAST('NOW' AS TIMESTAMP) from RDB$DATABASE"
                             : "SELECT CAST('NOW' AS DATE) from RDB$DATABASE",
             0, nullptr, true, value);
  return static_cast<TDateTime>(value);
}

Int64 TTRMDatabase::GenId(const AnsiString& generatorName, TTRMTransaction* transaction,
                          Int64 step) {
  AnsiString name;
  // Quoted names do not exist in dialect 1, so the name is always upper-cased there. In dialect 3,
  // gen_orders becomes GEN_ORDERS, while a name that already begins with a quote is used as given.
  if (FSQLDialect == 1) {
    name = UpperCase(Trim(generatorName));
  } else if (!generatorName.empty() && generatorName[0] == '"') {
    name = generatorName;
  } else {
    // A plain name is meant as the server reads an unquoted name: upper-cased.
    // Only a name that cannot stand unquoted (blanks, reserved words) is quoted.
    name = IsIdentifierQuotingNeeded(generatorName) ? "\"" + generatorName + "\""
                                                    : UpperCase(generatorName);
  }
  // An active transaction of this connection goes before the one passed in, which saves starting
  // another. Generators work outside transaction control, so the choice does not change the
  // number, and a rollback does not take it back.
  TTRMTransaction* tr = FirstActiveTransaction();
  if (!tr)
    tr = transaction;
  if (!tr)
    tr = FInternalTransaction.get();

  TTRMQuery* query = AcquirePooledQuery(
      tr, "select gen_id(" + name + ", " + IntToStr(step) + ") from RDB$DATABASE");
  // Gives the query back when the method ends, also when an exception ends it. On the normal way
  // this comes after the commit.
  struct TGiveBack {
    TTRMQuery* Query;
    ~TGiveBack() { ReleasePooledQuery(Query); }
  } giveBack{query};
  // Remembers whether the transaction was begun here, because only then may it be committed below;
  // one already running belongs to somebody else.
  bool started = !tr->Active();
  if (started)
    tr->StartTransaction();
  query->ExecQuery();
  Int64 result = query->Fields(0)->AsInt64();
  query->Close();
  if (started)
    tr->Commit();
  return result;
}

// --- Published properties

bool TTRMDatabase::IsConnectedStored() const {
  // The connected state is saved only when the design option allows it, so a form can be saved
  // while connected without connecting again on loading.
  return Connected() && DesignDBOptions.Contains(ddoStoreConnected);
}

bool TTRMDatabase::IsLibraryNameStored() const {
  return FLibraryName != "gds32.dll";
}

void TTRMDatabase::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
}

// The constant itself is not used. Its initialization registers the property when the program
// starts, and the same holds for the two below.
[[maybe_unused]] const bool kTIBConnectParamsProperties = RegisterProperties<TIBConnectParams>(
    Property("InstanceName", &TIBConnectParams::InstanceName, &TIBConnectParams::SetInstanceName));

[[maybe_unused]] const bool kTConnectParamsProperties = RegisterProperties<TConnectParams>(
    Property("UserName", &TConnectParams::UserName, &TConnectParams::SetUserName),
    Property("RoleName", &TConnectParams::RoleName, &TConnectParams::SetRoleName),
    Property("Password", &TConnectParams::Password, &TConnectParams::SetPassword),
    Property("CharSet", &TConnectParams::CharSet, &TConnectParams::SetCharSet),
    Property("IB2007", &TConnectParams::IB2007));

// A property equal to its Default is left out when the component is saved, and on loading it keeps
// the value the constructor gave it. A default changed here must therefore be changed in the
// member's initial value too, or saved components would load with a different setting.
[[maybe_unused]] const bool kTTRMDatabaseProperties = RegisterProperties<TTRMDatabase>(
    Property("Connected", &TTRMDatabase::Connected, &TTRMDatabase::SetConnected)
        .Default(false)
        .Stored(&TTRMDatabase::IsConnectedStored),
    Property("DBName", &TTRMDatabase::DBName, &TTRMDatabase::SetDBName),
    Property("DBParams", &TTRMDatabase::DBParams, &TTRMDatabase::SetDBParams),
    // Its values are the parameter lines', stored with them.
    Property("ConnectParams", &TTRMDatabase::ConnectParams).Stored(false),
    Property("LibraryName", &TTRMDatabase::LibraryName, &TTRMDatabase::SetLibraryName)
        .Stored(&TTRMDatabase::IsLibraryNameStored),
    Property("SQLDialect", &TTRMDatabase::SQLDialect, &TTRMDatabase::SetSQLDialect).Default(1),
    Property("DefaultTransaction", &TTRMDatabase::DefaultTransaction,
             &TTRMDatabase::SetDefaultTransaction),
    Property("DefaultUpdateTransaction", &TTRMDatabase::DefaultUpdateTransaction,
             &TTRMDatabase::SetDefaultUpdateTransaction),
    Property("Timeout", &TTRMDatabase::Timeout, &TTRMDatabase::SetTimeout).Default(0),
    Property("AutoReconnect", &TTRMDatabase::AutoReconnect, &TTRMDatabase::AutoReconnect)
        .Default(false),
    Property("UseLoginPrompt", &TTRMDatabase::UseLoginPrompt, &TTRMDatabase::UseLoginPrompt)
        .Default(false),
    Property("UpperOldNames", &TTRMDatabase::UpperOldNames, &TTRMDatabase::UpperOldNames)
        .Default(false),
    Property("SynchronizeTime", &TTRMDatabase::SynchronizeTime, &TTRMDatabase::SynchronizeTime)
        .Default(true),
    Property("DesignDBOptions", &TTRMDatabase::DesignDBOptions, &TTRMDatabase::DesignDBOptions)
        .Default(TDesignDBOptions{ddoStoreConnected}),
    Property("UseRepositories", &TTRMDatabase::UseRepositories, &TTRMDatabase::UseRepositories)
        .Default(TTRMUseRepositories{urFieldsInfo, urDataSetInfo, urErrorMessagesInfo}),
    Property("UseBlrToTextFilter", &TTRMDatabase::UseBlrToTextFilter,
             &TTRMDatabase::UseBlrToTextFilter)
        .Default(false),
    Property("OnConnect", &TTRMDatabase::OnConnect, &TTRMDatabase::OnConnect),
    Property("BeforeDisconnect", &TTRMDatabase::BeforeDisconnect, &TTRMDatabase::BeforeDisconnect),
    Property("AfterDisconnect", &TTRMDatabase::AfterDisconnect, &TTRMDatabase::AfterDisconnect),
    Property("OnTimeout", &TTRMDatabase::OnTimeout, &TTRMDatabase::OnTimeout),
    Property("OnIdleConnect", &TTRMDatabase::OnIdleConnect, &TTRMDatabase::OnIdleConnect),
    Property("BeforeSaveBlobToSwap", &TTRMDatabase::BeforeSaveBlobToSwap,
             &TTRMDatabase::BeforeSaveBlobToSwap),
    Property("AfterSaveBlobToSwap", &TTRMDatabase::AfterSaveBlobToSwap,
             &TTRMDatabase::AfterSaveBlobToSwap),
    Property("BeforeLoadBlobFromSwap", &TTRMDatabase::BeforeLoadBlobFromSwap,
             &TTRMDatabase::BeforeLoadBlobFromSwap),
    Property("AfterLoadBlobFromSwap", &TTRMDatabase::AfterLoadBlobFromSwap,
             &TTRMDatabase::AfterLoadBlobFromSwap));
