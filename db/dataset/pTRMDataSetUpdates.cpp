// The extended dataset's talks with the server outside the plain select,
// post and delete path: the pessimistic lock of the current record, the
// count of the rows the select will return, and the application of cached
// updates, record by record or in EXECUTE BLOCK batches of literal
// statements.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/RecordsCache.h"
#include "db/dataset/TRMFields.h"
#include "db/dataset/TableInfo.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/SysUtils.h"

namespace {

const char* const kLockPrefix = "Error of record updating:";
// The server's lock-conflict error on a no-wait transaction.
const Integer kLockConflict = 335544345;
// An EXECUTE BLOCK holds at most this many statements and stays below this
// length (with the line breaks).
const Integer kMaxBlockStatements = 255;
const Integer kMaxBlockLength = 65532;
// The server allows 256 contexts in one request; an update takes two (the
// old and the new record), an insert or a delete one. Without this limit a
// block of more than 128 updates is refused as a whole.
const Integer kMaxBlockContexts = 256;

Integer ContextsOf(TModifyKind kind) {
  return kind == mkModify ? 2 : 1;
}
const char* const kBlockHead = "EXECUTE BLOCK AS BEGIN";
// The server takes a literal of at most 65535 bytes, which on a UTF8
// connection are 16383 characters; a record with a longer value is written
// on its own, through parameters.
const std::size_t kMaxLiteralLength = 16383;

AnsiString TrimLineBreaks(const AnsiString& text) {
  std::size_t end = text.find_last_not_of("\r\n");
  return end == AnsiString::npos ? AnsiString() : text.substr(0, end + 1);
}

// Replaces the statement's text only when it differs, so that a prepared
// statement is kept.
void SetTextIfChanged(TTRMQuery* query, const AnsiString& text) {
  if (TrimLineBreaks(query->SQL()->Text()) != TrimLineBreaks(text))
    query->SetSQLText(text);
}

AnsiString FirstWord(const AnsiString& text) {
  AnsiString trimmed = TrimBlanks(text);
  std::size_t end = trimmed.find_first_of(" \t\r\n");
  return end == AnsiString::npos ? trimmed : trimmed.substr(0, end);
}

TModifyKind ModifyKindOf(TUpdateKind kind) {
  switch (kind) {
    case ukInsert:
      return mkInsert;
    case ukDelete:
      return mkDelete;
    default:
      return mkModify;
  }
}

TUpdateKind UpdateKindOf(TModifyKind kind) {
  switch (kind) {
    case mkInsert:
      return ukInsert;
    case mkDelete:
      return ukDelete;
    default:
      return ukModify;
  }
}

AnsiString LockStatusText(TLockStatus status) {
  switch (status) {
    case lsDeadLock:
      return "Deadlock detected";
    case lsNotExist:
      return "Record does not exist";
    case lsMultiply:
      return "Attempt to edit multiple records";
    default:
      return AnsiString();
  }
}

}  // namespace

// --- Record locking ---------------------------------------------------------------------------

AnsiString TpTRMDataSet::DeriveLockSQL() {
  TAutoUpdateOptions& options = *AutoUpdateOptions();
  AnsiString table;
  AnsiString condition;
  if (AreAllLinesBlank(UpdateSQL()) ||
      (options.AutoReWriteSqls && options.UpdateOnlyModifiedFields())) {
    if (!options.AutoReWriteSqls || options.KeyFieldNames().empty())
      throw Exception("Unable to lock record. Update query is empty");
    table = options.UpdateTableName();
    for (const AnsiString& key : options.KeyFieldNames())
      condition += (condition.empty() ? "" : " and ") + key + "=?" + key;
  } else {
    AnsiString update = UpdateSQL()->Text();
    table = GetModifiedTableName(update, true);
    Integer start = 0;
    Integer end = 0;
    GetWhereClause(update, 1, start, end, condition);
  }
  if (Options().Contains(poUseSelectForLock))
    return "SELECT 0 FROM " + table + " WHERE " + condition + " FOR UPDATE WITH LOCK";
  AnsiString tableWord = RemoveEnclosingQuotes(FirstWord(table));
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    if (field->FieldKind() != fkData ||
        !AnsiSameText(RemoveEnclosingQuotes(FieldRelationName(field)), tableWord))
      continue;
    auto name = [this](const AnsiString& text) {
      if (Database() && Database()->SQLDialect() == 1)
        return AsciiUpperCase(TrimBlanks(text));
      return IsExactIdentifierQuotingNeeded(text) ? "\"" + text + "\"" : text;
    };
    return "UPDATE " + table + " SET " + name(FieldSQLName(field)) + "= ?" +
           name(field->FieldName()) + " WHERE " + condition;
  }
  return AnsiString();
}

void TpTRMDataSet::FillLockParams() {
  if (!CachedUpdates()) {
    SetQueryParams(FLockQuery, ActiveBuffer());
    return;
  }
  for (TTRMXSQLVAR* param : QueryParamList(FLockQuery)) {
    // The condition of an update statement names the key by its old value.
    TField* field = FindField(param->Name());
    if (!field && param->Name().rfind("OLD_", 0) == 0)
      field = FindField(param->Name().substr(4));
    if (!field || field->IsBlob())
      continue;
    Variant old = field->OldValue();
    if (VarIsNull(old))
      param->SetIsNull(true);
    else if (field->DataType() == ftDateTime || field->DataType() == ftDate ||
             field->DataType() == ftTime || field->DataType() == ftTimeStamp)
      param->SetAsDateTime(VarToDateTime(old));
    else
      param->SetAsVariant(old);
  }
}

TLockStatus TpTRMDataSet::RunLockStatement(AnsiString& message) {
  TTRMTransaction* transaction = UpdateTransaction();
  if (transaction && !transaction->Active() && Options().Contains(poStartTransaction))
    transaction->StartTransaction();
  try {
    if (!FLockQuery->Prepared())
      FLockQuery->Prepare();
    FLockQuery->ExecQuery();
    Integer rows = 0;
    if (FLockQuery->Open()) {
      // A select locks each row as it is fetched.
      while (FLockQuery->Next())
        ++rows;
      FLockQuery->Close();
    } else {
      rows = FLockQuery->RowsAffected();
    }
    return rows == 1 ? lsSuccess : rows == 0 ? lsNotExist : lsMultiply;
  } catch (const ETRMError& e) {
    if (FLockQuery->Open())
      FLockQuery->Close();
    if (e.SQLCode == -913 || (e.SQLCode == -901 && e.IBErrorCode == kLockConflict))
      return lsDeadLock;
    message = e.Message();
    return lsUnknownError;
  }
}

TLockStatus TpTRMDataSet::LockCurrentRecord(bool raiseErrors) {
  AnsiString sqlText;
  if (OnLockSQLText)
    OnLockSQLText(this, sqlText);
  if (sqlText.empty())
    sqlText = DeriveLockSQL();
  if (!FLockQuery) {
    FLockQuery = CreateInternalQuery("LockQuery");
    FLockQuery->SetParamCheck(true);
  }
  SetTextIfChanged(FLockQuery, sqlText.empty() ? UpdateSQL()->Text() : sqlText);
  FLockQuery->SetDatabase(Database());
  FLockQuery->SetTransaction(UpdateTransaction());
  if (!CachedUpdates() && State() != dsEdit && State() != dsInsert)
    ReadRecordToBuffer(RecordIndexOf(ActiveBuffer()), ActiveBuffer(), false);
  FillLockParams();
  for (;;) {
    AnsiString serverMessage;
    TLockStatus status = RunLockStatement(serverMessage);
    if (status == lsSuccess || !raiseErrors)
      return status;
    AnsiString message =
        kLockPrefix + (status == lsUnknownError ? serverMessage : LockStatusText(status));
    TDataAction action = daFail;
    if (OnLockError)
      OnLockError(this, status, message, action);
    if (action == daFail)
      throw Exception(message);
    if (action == daAbort)
      Abort();
  }
}

namespace {

// The values of the record's data fields, for telling whether a fresh read
// brought others.
std::vector<Variant> DataFieldValues(TDataSet& dataSet) {
  std::vector<Variant> values;
  for (Integer i = 0; i < dataSet.FieldCount(); ++i) {
    TField* field = dataSet.Fields()->Fields(i);
    if (field->FieldKind() == fkData && !field->IsBlob())
      values.push_back(field->Value());
  }
  return values;
}

bool SameValues(const std::vector<Variant>& a, const std::vector<Variant>& b) {
  return std::ranges::equal(a, b,
                            [](const Variant& x, const Variant& y) { return VarSameValue(x, y); });
}

}  // namespace

void TpTRMDataSet::ProtectRecordBeforeEdit() {
  if (RecordStatus(ActiveBuffer()) != cusUnmodified)
    return;
  LockCurrentRecord(true);
  const std::vector<Variant> shown =
      OnRecordChangedBeforeEdit ? DataFieldValues(*this) : std::vector<Variant>();
  TAutoUpdateOptions& options = *AutoUpdateOptions();
  bool generate = options.AutoReWriteSqls || options.UpdateOnlyModifiedFields();
  if (generate && AreAllLinesBlank(RefreshSQL())) {
    AnsiString sql;
    GenerateUpdateSQL(options.UpdateTableName(), options.KeyFields(), sql, {}, bcAllColumns,
                      mkRefresh);
    RefreshSQL()->SetText(sql);
  }
  InternalRefresh();
  if (generate && AreAllLinesBlank(UpdateSQL())) {
    bool onlyModified = options.UpdateOnlyModifiedFields();
    options.SetUpdateOnlyModifiedFields(false);
    AnsiString sql;
    TryFinally(
        [&] {
          GenerateUpdateSQL(options.UpdateTableName(), options.KeyFields(), sql, {}, bcAllColumns,
                            mkModify);
        },
        [&] { options.SetUpdateOnlyModifiedFields(onlyModified); });
    UpdateSQL()->SetText(sql);
  }
  if (OnRecordChangedBeforeEdit && !SameValues(shown, DataFieldValues(*this))) {
    // The cursor is wherever the buffers were last filled from: the
    // buffers are filled again around the record being edited.
    UpdateCursorPos();
    Resync({});
    OnRecordChangedBeforeEdit(this);
  }
}

void TpTRMDataSet::MarkProtectedEditPosted() {
  if (CachedUpdates() || AutoCommit || !Options().Contains(poProtectedEdit) || !ActiveBuffer())
    return;
  Integer index = RecordIndexOf(ActiveBuffer());
  if (index < 0 || index >= FetchedCount())
    return;
  SetRecordStatus(ActiveBuffer(), cusModified);
  SetCachedStatus(index, cusModified);
}

void TpTRMDataSet::DoAfterEndUpdateTransaction(TTRMTransaction* endingTR, TTransactionAction action,
                                               bool force) {
  TTRMDataSet::DoAfterEndUpdateTransaction(endingTR, action, force);
  if (!CachedUpdates() && Active() && (action == TACommit || action == TACommitRetaining))
    ClearProtectedEditMarks();
}

// --- Statuses of cached records -----------------------------------------------------------------

TCachedUpdateStatus TpTRMDataSet::CachedStatus(Integer index) const {
  // The first byte of a slot is the record's status byte.
  const char* slot = RecordsCache()->RecordSlot(SlotOf(index) + 1);
  return static_cast<TCachedUpdateStatus>(static_cast<Byte>(slot[0]) & 7);
}

void TpTRMDataSet::SetCachedStatus(Integer index, TCachedUpdateStatus status) {
  char* slot = RecordsCache()->RecordSlot(SlotOf(index) + 1);
  slot[0] = static_cast<char>((static_cast<Byte>(slot[0]) & ~7) | static_cast<Byte>(status));
}

void TpTRMDataSet::MarkApplied(Integer index) {
  TCachedUpdateStatus status = CachedStatus(index);
  if (status == cusModified || status == cusInserted)
    SetCachedStatus(index, cusUnmodified);
  else if (status == cusDeleted)
    SetCachedStatus(index, cusDeletedApplied);
}

Integer TpTRMDataSet::PendingRecordCount() const {
  Integer count = 0;
  for (Integer i = 0; i < FetchedCount(); ++i) {
    TCachedUpdateStatus status = CachedStatus(i);
    if (status == cusModified || status == cusInserted || status == cusDeleted)
      ++count;
  }
  return count;
}

void TpTRMDataSet::ApplyAutoCommitted() {
  if (!AutoCommit || !CachedUpdates())
    return;
  // Each change is marked applied as it is written, so that one the handler
  // skips stays pending alone and is not written twice later.
  ApplyCachedUpdates(false);
}

void TpTRMDataSet::MarkUpdatesApplied() {
  for (Integer i = 0; i < FetchedCount(); ++i)
    MarkApplied(i);
  FPendingChangeCount = 0;
  FUpdatesPending = false;
  if (Active())
    Resync({});
}

void TpTRMDataSet::ClearProtectedEditMarks() {
  if (!RecordsCache())
    return;
  for (Integer i = 0; i < FetchedCount(); ++i) {
    TCachedUpdateStatus status = CachedStatus(i);
    if (status != cusUnmodified && status != cusDeletedApplied)
      SetCachedStatus(i, cusUnmodified);
  }
  // An empty dataset's buffer may still hold the index of an insert that
  // was refused and cancelled: it names no cached record.
  const Integer index = ActiveBuffer() ? RecordIndexOf(ActiveBuffer()) : -1;
  if (State() == dsBrowse && index >= 0 && index < FetchedCount())
    SetRecordStatus(ActiveBuffer(), CachedStatus(index));
}

// --- The server record count --------------------------------------------------------------------

Integer TpTRMDataSet::GetServerRecordCount() {
  TTRMQuery* select = SelectQuery();
  if (!select->Transaction() || !select->Transaction()->Active())
    return 0;
  if (!FCountQuery) {
    FCountQuery = CreateInternalQuery("CountQuery");
    FCountQuery->SetParamCheck(true);
  }
  FCountQuery->Close();
  FCountQuery->SetDatabase(select->Database());
  FCountQuery->SetTransaction(select->Transaction());
  AnsiString sqlText;
  if (OnAskRecordCount)
    OnAskRecordCount(this, sqlText);
  if (sqlText.empty()) {
    AnsiString text;
    select->BuildExecutableSQL(false, text);
    TTRMDatabase* database = select->Database();
    if (database->GetIsFirebird() && database->GetServerMajorVersion() > 1)
      sqlText = "Select Count(*) from (" + text + ")";
    else
      sqlText = MakeCountQuery(text);
  }
  SetTextIfChanged(FCountQuery, sqlText);
  auto takeSelectParams = [&] {
    for (TTRMXSQLVAR* param : QueryParamList(FCountQuery))
      if (TTRMXSQLVAR* source = select->FindParam(param->Name()))
        param->AssignValue(source);
  };
  takeSelectParams();
  if (!FCountQuery->Prepared())
    FCountQuery->Prepare();
  takeSelectParams();
  try {
    FCountQuery->ExecQuery();
    Integer count = FCountQuery->Next() ? FCountQuery->Fields(0)->AsInteger() : 0;
    FCountQuery->Close();
    return count;
  } catch (const Exception& e) {
    FCountQuery->Close();
    throw Exception(Format("%s unable to get number of records", {DottedComponentName(this)}) +
                    "\r\n" + e.Message());
  }
}

// --- Literal statements -------------------------------------------------------------------------

namespace {

// A date, a time or a time stamp as the server reads it whatever the locale,
// to the ten-thousandth of a second it keeps.
AnsiString DateTimeLiteral(TDateTime value, TFieldType type) {
  const TFineTimeStamp fine = DateTimeToFineTimeStamp(value);
  TTimeStamp day;
  day.Date = fine.Date;
  const AnsiString date = FormatDateTime("yyyy-mm-dd", TimeStampToDateTime(day));
  if (type == ftDate)
    return date;
  char time[20];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d.%04d", fine.Time / 36000000,
                fine.Time / 600000 % 60, fine.Time / 10000 % 60, fine.Time % 10000);
  return type == ftTime ? AnsiString(time) : date + " " + time;
}

// A binary literal: the bytes in hexadecimal.
AnsiString BinaryLiteral(const AnsiString& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  AnsiString text = "x'";
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text + "'";
}

// The shortest text that reads back as the same double.
AnsiString FloatLiteral(double value) {
  char text[32];
  const auto result = std::to_chars(std::begin(text), std::end(text), value);
  return AnsiString(text, result.ptr);
}

}  // namespace

void TpTRMDataSet::FieldValueToSQL(TField* field, bool useOld, AnsiString& text) {
  // Browsing, a modified record has an old image apart from its values, and
  // a deleted one shows its values only there.
  const TCachedUpdateStatus status = RecordStatus(ActiveBuffer());
  bool old = useOld && (State() != dsBrowse || status == cusModified || status == cusDeleted);
  // The field is read in the old-value state for an old value, so that each
  // kind of field gives its value whole, not through a variant.
  TDataSetState saved = State();
  if (old)
    SetTempState(dsOldValue, saved);
  TryFinally([&] { text = FieldLiteral(field); },
             [&] {
               if (old)
                 RestoreState(saved);
             });
}

AnsiString TpTRMDataSet::FieldLiteral(TField* field) {
  if (field->IsNull())
    return "NULL";
  switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo: {
      bool unicode = false;
      if (auto* memo = RuntimeCast<TTRMMemoField>(field)) {
        unicode = memo->StoresUtf8();
      } else {
        TTRMFieldDescr* descr = DescriptionOf(field);
        // Bytes of any value, zero bytes too, go in as they are.
        if (descr && IsBinaryText(*descr))
          return BinaryLiteral(field->AsString());
        // The high byte holds the column's collation.
        unicode = descr && Database() && Database()->IsUnicodeColumnCharset(descr->CharSet & 0xFF);
      }
      const AnsiString chars = unicode ? Utf8Encode(field->AsWideString()) : field->AsString();
      return "'" + StringReplace(chars, "'", "''", {rfReplaceAll}) + "'";
    }
    case ftBlob:
      return BinaryLiteral(field->AsString());
    case ftGuid: {
      // The bytes of the identifier, as a parameter would store them.
      const TGUID guid = StringToGUID(field->AsString());
      return BinaryLiteral(AnsiString(reinterpret_cast<const char*>(&guid), sizeof guid));
    }
    case ftFloat:
      return FloatLiteral(field->AsFloat());
    case ftCurrency:
      return StringReplace(VarToStr(field->AsVariant()),
                           AnsiString(1, FormatSettings.DecimalSeparator), ".", {rfReplaceAll});
    case ftBCD:
    case ftFMTBcd:
      return StringReplace(BcdToStr(field->AsBCD()), AnsiString(1, FormatSettings.DecimalSeparator),
                           ".", {rfReplaceAll});
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return "'" + DateTimeLiteral(field->AsDateTime(), field->DataType()) + "'";
    default:
      return VarToStr(field->AsVariant());
  }
}

namespace {

// Builds a modifying statement with the current record's values written as
// literals.
class TLiteralStatementBuilder {
 public:
  TLiteralStatementBuilder(TpTRMDataSet& dataSet, const AnsiString& tableName)
      : FDataSet(dataSet), FOptions(*dataSet.AutoUpdateOptions()) {
    dataSet.StatementTarget(tableName, FTable, FAlias);
  }

  // Whether the statement could not be built: the table is not in the
  // database, or no key field of it is in the dataset.
  bool Unbuildable() const { return !FInfo || FKeyMissing; }
  // Whether an insert or a modification came out empty although the record
  // had something to write.
  bool NothingToWrite() const { return FNothingToWrite; }
  std::size_t LongestLiteral() const { return FLongestLiteral; }

  AnsiString Build(const AnsiString& keyFields, TModifyKind kind) {
    if (FDataSet.FieldCount() == 0)
      throw Exception(
          Format("%s: unable to generate %s because fields for \"%s\" do not exist in dataset.",
                 {DottedComponentName(&FDataSet), StatementName(kind), FTable}));
    FInfo = TableInfoCollect().GetTableInfo(FDataSet.Database(), FTable, false);
    if (!FInfo)
      return AnsiString();
    if (kind == mkInsert)
      return Insert();
    AnsiString condition = KeyCondition(keyFields);
    if (condition.empty()) {
      FKeyMissing = true;
      return AnsiString();
    }
    if (kind == mkDelete)
      return "Delete from " + FTable + " " + FAlias + " where " + condition;
    if (kind == mkRefresh) {
      AnsiString sql;
      FDataSet.GenerateUpdateSQL(FOptions.UpdateTableName(), keyFields, sql, {}, bcAllColumns,
                                 mkRefresh);
      return sql;
    }
    return Modify(condition);
  }

 private:
  static AnsiString StatementName(TModifyKind kind) {
    static const char* const names[] = {"UpdateSQL", "InsertSQL", "DeleteSQL", "RefreshSQL"};
    return names[static_cast<int>(kind)];
  }

  AnsiString Literal(TField* field, bool useOld) {
    AnsiString text;
    FDataSet.FieldValueToSQL(field, useOld, text);
    FLongestLiteral = std::max(FLongestLiteral, text.size());
    return text;
  }

  AnsiString ColumnOf(TField* field) {
    return FDataSet.FormatColumnName(FDataSet.FieldSQLName(field));
  }

  bool BelongsToTable(TField* field) {
    return field->FieldKind() == fkData &&
           FDataSet.FormatTableName(FDataSet.FieldRelationName(field)) == FTable;
  }

  // From the last key field to the first, the old values.
  AnsiString KeyCondition(const AnsiString& keyFields) {
    std::vector<TField*> keys;
    for (const AnsiString& part : SplitKeyNames(keyFields))
      if (TField* field = FDataSet.FindField(RemoveEnclosingQuotes(part)))
        keys.push_back(field);
    AnsiString condition;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      if (!BelongsToTable(*it))
        continue;
      condition += (condition.empty() ? "" : " and ") + FAlias + "." + ColumnOf(*it) + "=" +
                   Literal(*it, true);
    }
    return condition;
  }

  static std::vector<AnsiString> SplitKeyNames(const AnsiString& keyFields) {
    std::vector<AnsiString> names;
    std::size_t start = 0;
    while (start <= keyFields.size()) {
      std::size_t end = keyFields.find(';', start);
      if (end == AnsiString::npos)
        end = keyFields.size();
      AnsiString name = TrimBlanks(keyFields.substr(start, end - start));
      if (!name.empty())
        names.push_back(name);
      start = end + 1;
    }
    return names;
  }

  // The data fields that the statement writes.
  std::vector<TField*> Columns(TModifyKind kind) {
    std::vector<TField*> columns;
    Integer offeredCount = 0;
    for (Integer i = 0; i < FDataSet.FieldCount(); ++i) {
      TField* field = FDataSet.Fields()->Fields(i);
      if (field->FieldKind() != fkData ||
          (FOptions.UpdateOnlyModifiedFields() && !Changed(field, kind)))
        continue;
      ++offeredCount;
      if (!BelongsToTable(field))
        continue;
      TpTRMFieldInfo* info = FInfo->FindColumn(RemoveEnclosingQuotes(ColumnOf(field)));
      if (!info || (info->Computed && !FDataSet.PrepareOptions().Contains(psCanEditComputedFields)))
        continue;
      columns.push_back(field);
    }
    FNothingToWrite = columns.empty() && (kind == mkInsert || offeredCount > 0);
    return columns;
  }

  bool Changed(TField* field, TModifyKind kind) {
    if (kind == mkInsert)
      return !field->IsNull();
    if (field->IsBlob())
      return FDataSet.IsBlobFieldModified(field);
    return VarCompareValue(field->OldValue(), field->AsVariant()) != vrEqual;
  }

  AnsiString Modify(const AnsiString& condition) {
    std::vector<TField*> columns = Columns(mkModify);
    if (columns.empty())
      return AnsiString();
    AnsiString sql = "Update " + FTable + " " + FAlias + " Set";
    for (std::size_t i = 0; i < columns.size(); ++i)
      sql += AnsiString(i > 0 ? "," : "") + " " + ColumnOf(columns[i]) + "=" +
             Literal(columns[i], false);
    return sql + " where " + condition;
  }

  AnsiString Insert() {
    std::vector<TField*> columns = Columns(mkInsert);
    if (columns.empty())
      return AnsiString();
    AnsiString names;
    AnsiString values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      AnsiString separator = i > 0 ? "," : "";
      names += separator + " " + ColumnOf(columns[i]);
      values += separator + " " + Literal(columns[i], false);
    }
    return "Insert into " + FTable + "(" + names + "\r\n" + ")" + "values (" + values + ")";
  }

  TpTRMDataSet& FDataSet;
  TAutoUpdateOptions& FOptions;
  AnsiString FTable;
  AnsiString FAlias;
  TpTRMTableInfo* FInfo = nullptr;
  bool FKeyMissing = false;
  bool FNothingToWrite = false;
  std::size_t FLongestLiteral = 0;
};

}  // namespace

void TpTRMDataSet::GenerateSQLFromFields(const AnsiString& tableName, const AnsiString& keyFields,
                                         AnsiString& sql, TModifyKind kind) {
  sql = TLiteralStatementBuilder(*this, tableName).Build(keyFields, kind);
}

// --- The batch ----------------------------------------------------------------------------------

bool TpTRMDataSet::AddToExecuteBlock(TModifyKind kind) {
  if (!FExecuteBlock)
    FExecuteBlock = std::make_unique<TStringList>();
  if (FBlockStatementCount >= kMaxBlockStatements ||
      FBlockContexts + ContextsOf(kind) > kMaxBlockContexts) {
    FExecuteBlock->Add("END");
    return false;
  }
  if (FExecuteBlock->Count() == 0) {
    FExecuteBlock->Add(kBlockHead);
    FBlockStatementCount = 0;
    FBlockContexts = 0;
    FBlockLength = static_cast<Integer>(std::strlen(kBlockHead)) + 2;
  }
  TLiteralStatementBuilder builder(*this, AutoUpdateOptions()->UpdateTableName());
  AnsiString line = builder.Build(AutoUpdateOptions()->KeyFields(), kind);
  if (line.empty()) {
    // A record changed and changed back has nothing to write; one whose
    // changes no column takes, or that no statement can reach, stays
    // pending.
    if (builder.Unbuildable())
      RaiseNoStatement(UpdateKindOf(kind));
    if ((kind == mkModify || kind == mkInsert) && builder.NothingToWrite())
      RaiseNothingToWrite();
    return true;
  }
  line += ";";
  Integer length = static_cast<Integer>(line.size()) + 2;
  if (FBlockLength + length >= kMaxBlockLength || builder.LongestLiteral() > kMaxLiteralLength) {
    FExecuteBlock->Add("END");
    return false;
  }
  FExecuteBlock->Add(line);
  FBlockLength += length;
  ++FBlockStatementCount;
  FBlockContexts += ContextsOf(kind);
  return true;
}

void TpTRMDataSet::ClearExecuteBlock() {
  if (FExecuteBlock)
    FExecuteBlock->Clear();
  FBlockStatementCount = 0;
  FBlockContexts = 0;
  FBlockLength = 0;
  FBlockRecords.clear();
}

bool TpTRMDataSet::RunExecuteBlock(TUpdateKind kind, bool keepStatuses) {
  AnsiString text;
  for (Integer i = 0; i < FExecuteBlock->Count(); ++i)
    text += (i > 0 ? "\r\n" : "") + FExecuteBlock->Strings(i);
  WideString wide = Database()->IsUnicodeConnection() ? Utf8Decode(text) : AnsiToWide(text);
  for (;;) {
    try {
      UpdateTransaction()->ExecSQLImmediate(wide);
      break;
    } catch (ETRMError& e) {
      if (UpdateErrorAction(e, kind) == uaSkip) {
        // The records of the batch stay pending.
        ClearExecuteBlock();
        return false;
      }
    }
  }
  if (!keepStatuses)
    for (Integer index : FBlockRecords)
      MarkApplied(index);
  ClearExecuteBlock();
  return true;
}

// --- Applying cached updates --------------------------------------------------------------------

TTRMUpdateAction TpTRMDataSet::UpdateErrorAction(ETRMError& e, TUpdateKind kind) {
  TTRMUpdateAction action = uaFail;
  if (OnUpdateError)
    OnUpdateError(this, &e, kind, action);
  if (action == uaFail)
    throw;
  if (action == uaAbort)
    throw EAbort(e.Message());
  return action;
}

// The built-in step for the record at index, which is in the active buffer;
// false when the batch it ran was skipped.
bool TpTRMDataSet::ApplyBuiltIn(Integer index, TUpdateKind kind, bool keepStatuses) {
  bool allowed = kind == ukModify ? CanEdit() : kind == ukInsert ? CanInsert() : CanDelete();
  if (!allowed)
    return true;
  TRecordBuffer buffer = ActiveBuffer();
  bool ranBatch = true;
  if (AutoUpdateOptions()->UseExecuteBlock) {
    // The record is read by its index: a deleted record is hidden from the
    // active buffer, and every record may be deleted.
    auto add = [&] {
      bool result = false;
      ReadOtherRecord(index, [&] { result = AddToExecuteBlock(ModifyKindOf(kind)); });
      return result;
    };
    bool added = add();
    if (!added) {
      ranBatch = RunExecuteBlock(kind, keepStatuses);
      ReadRecordToBuffer(index, buffer, false);
      added = add();
    }
    if (added) {
      FBlockRecords.push_back(index);
      return ranBatch;
    }
    // A statement too long for an empty batch runs on its own below.
    ClearExecuteBlock();
  }
  TCachedUpdateStatus before = RecordStatus(buffer);
  if (kind == ukDelete) {
    InternalDeleteRecord(DeleteQuery(), buffer);
  } else {
    PrepareModifySQL(kind == ukInsert ? dsInsert : dsEdit);
    InternalPostRecord(kind == ukInsert ? InsertQuery() : UpdateQuery(), buffer);
  }
  if (keepStatuses) {
    SetRecordStatus(buffer, before);
    WriteBufferToCache(index, buffer);
  }
  return ranBatch;
}

// False when the record (or the batch it completed) was skipped.
bool TpTRMDataSet::ApplyRecord(Integer index, TUpdateKind kind, bool keepStatuses) {
  TTRMUpdateAction action = uaApply;
  if (OnUpdateRecord) {
    try {
      do {
        action = uaFail;
        OnUpdateRecord(this, kind, action);
      } while (action == uaRetry);
    } catch (ETRMError& e) {
      action = UpdateErrorAction(e, kind);
      if (action == uaSkip)
        return false;
    }
    if (action != uaRetry && action != uaApply)
      return true;
  }
  bool applied = true;
  while (action == uaRetry || action == uaApply) {
    try {
      applied = ApplyBuiltIn(index, kind, keepStatuses);
      action = uaApplied;
    } catch (ETRMError& e) {
      action = UpdateErrorAction(e, kind);
      if (action == uaSkip)
        return false;
    }
  }
  bool resume = true;
  if (AfterUpdateRecord)
    AfterUpdateRecord(this, kind, resume);
  if (!resume)
    Abort();
  return applied;
}

void TpTRMDataSet::ApplyCachedUpdates(bool keepStatuses) {
  if (State() == dsEdit || State() == dsInsert)
    Post();
  if (FetchedCount() == 0)
    return;
  StartUpdateTransaction();
  Integer position = CurrentRecordIndex();
  bool skipped = false;
  DisableControls();
  TryFinally(
      [&] {
        TUpdateKind lastKind = ukModify;
        for (Integer i = 0; i < FetchedCount(); ++i) {
          TCachedUpdateStatus status = CachedStatus(i);
          if (status != cusModified && status != cusInserted && status != cusDeleted)
            continue;
          lastKind = status == cusModified ? ukModify : status == cusInserted ? ukInsert : ukDelete;
          ReadRecordToBuffer(i, ActiveBuffer(), false);
          FCurrentRecord = i;
          FUpdatesPending = true;
          if (!ApplyRecord(i, lastKind, keepStatuses))
            skipped = true;
        }
        if (AutoUpdateOptions()->UseExecuteBlock && FBlockStatementCount > 0) {
          FExecuteBlock->Add("END");
          if (!RunExecuteBlock(lastKind, keepStatuses))
            skipped = true;
        }
        FUpdatesPending = skipped;
        FPendingChangeCount = PendingRecordCount();
        if (!skipped)
          AutoCommitUpdate();
      },
      [&] {
        ClearExecuteBlock();
        FCurrentRecord = position;
        if (Active())
          Resync({});
        EnableControls();
      });
}
