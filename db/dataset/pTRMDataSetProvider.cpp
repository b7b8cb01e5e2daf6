/*
 * Lets a provider drive the extended dataset: it reads rows through the select query and writes
 * deltas through the dataset's modify, insert and delete queries and its update objects. Command
 * text arrives first and is either a select text or one of three command words kept in FCommand;
 * execution and the parameter request then branch on that word. Writes and the command words
 * concern the update transaction, while result sets of free statements open on the dataset's own
 * transaction. A delta is applied field by field, matching field names to statement parameters,
 * with the key drawn from a generator where the options ask for it.
 */
#include "db/dataset/pTRMDataSetProvider.h"

#include <ibase.h>

#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/dataset/PooledStatement.h"
#include "db/dataset/pTRMDataSet.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/SysUtils.h"

namespace {

constexpr Integer kDatabaseNotAssigned = 21;
constexpr Integer kTransactionNotAssigned = 22;

// The field type of a parameter of the given SQL type and scale.
TFieldType ParamFieldType(Integer sqlType, Integer scale) {
  // The ibase.h type codes are even, and an odd code marks a nullable column (SQL_TEXT is 452,
  // nullable 453). The type must come without that bit, or it falls through to ftString.
  switch (sqlType) {
    case SQL_VARYING:
    case SQL_TEXT:
      return ftString;
    case SQL_DOUBLE:
    case SQL_FLOAT:
      return ftFloat;
    case SQL_LONG:
      return ftInteger;
    case SQL_SHORT:
      return ftSmallint;
    case SQL_TIMESTAMP:
      return ftDateTime;
    case SQL_BLOB:
    case SQL_ARRAY:
      return ftBlob;
    case SQL_TYPE_TIME:
      return ftTime;
    case SQL_TYPE_DATE:
      return ftDate;
    case SQL_INT64:
      // The scale is zero or negative: minus the number of decimals. A NUMERIC(18,2) has scale -2
      // and becomes ftFloat; a NUMERIC(18,4) has -4, which is below -3, and becomes ftBCD.
      if (scale == 0)
        return ftLargeint;
      return scale < -3 ? ftBCD : ftFloat;
    default:
      return ftString;
  }
}

// The update transaction, or the client error naming the dataset.
TTRMTransaction* RequiredUpdateTransaction(TpTRMDataSet* dataSet) {
  TTRMTransaction* transaction = dataSet->UpdateTransaction();
  if (!transaction)
    RaiseClientError(kTransactionNotAssigned, {DottedComponentName(dataSet)});
  return transaction;
}

// A null transaction is passed over without an error and a running one is left as it is, so this
// can be called before each statement.
void StartIfInactive(TTRMTransaction* transaction) {
  if (transaction && !transaction->Active())
    transaction->StartTransaction();
}

// The value of a delta field for a statement parameter: a BCD goes in as
// its exact decimal (null when it does not fit), a GUID from its text
// (null for an empty text).
void SetDeltaParam(TTRMXSQLVAR* param, TField* field, const Variant& value) {
  // An unassigned value counts as null here. RunOnDelta relies on this when it unassigns the old
  // value of a generated key.
  if (VarIsNull(value) || VarIsEmpty(value)) {
    param->Clear();
    return;
  }
  switch (field->DataType()) {
    case ftBCD:
    case ftFMTBcd:
      try {
        param->SetAsBCD(VarToBcd(value));
      } catch (const Exception&) {
        param->Clear();
      }
      return;
    case ftGuid: {
      const AnsiString text = VarToStr(value);
      if (text.empty())
        param->Clear();
      else
        param->SetAsGUID(StringToGUID(text));
      return;
    }
    default:
      param->SetAsVariant(value);
  }
}

// Gives the values of params to the statement's parameters by position.
void AssignByPosition(TTRMQuery* query, TParams* params) {
  if (!params)
    return;
  TTRMXSQLDA* target = query->Params();
  // The shorter list sets the limit: with three values for two parameters the third is ignored,
  // and with one value the second parameter is not touched.
  for (Integer i = 0; i < params->Count() && i < target->Count(); ++i) {
    const Variant& value = params->Items(i)->Value();
    if (VarIsNull(value) || VarIsEmpty(value))
      target->Vars(i)->Clear();
    else
      target->Vars(i)->SetAsVariant(value);
  }
}

// Rows of an executed statement: all rows fetched for a select, else the
// rows affected.
Integer CountRows(TTRMQuery* query) {
  if (query->StatementType() != SQLSelect)
    return query->RowsAffected();
  // Counting moves the cursor to the end, so the rows can't be read from this query afterwards.
  Integer rows = 0;
  for (; !query->Eof(); query->Next())
    ++rows;
  return rows;
}

}  // namespace

TpTRMProviderSupport::TpTRMProviderSupport() = default;

TpTRMProviderSupport::~TpTRMProviderSupport() = default;

TpTRMDataSet* TpTRMProviderSupport::DataSet() {
  // The cast is unchecked. It holds as long as every object of this class is the base part of a
  // TpTRMDataSet.
  return static_cast<TpTRMDataSet*>(this);
}

// The list is created on first use and stays owned by this object; callers get a plain pointer and
// must not free it.
TParams* TpTRMProviderSupport::CommandParams() {
  if (!FCommandParams)
    FCommandParams = std::make_unique<TParams>();
  return FCommandParams.get();
}

TParams* TpTRMProviderSupport::SelectParams() {
  if (!FSelectParams)
    FSelectParams = std::make_unique<TParams>();
  return FSelectParams.get();
}

AnsiString TpTRMProviderSupport::NumberQuestionMarks(const AnsiString& sql) {
  AnsiString result;
  // The running number gives each mark its own name, which lets AssignByPosition pair value and
  // mark by index. "a = ? and b = ?" becomes "a = :Param0 and b = :Param1".
  Integer counter = 0;
  for (char c : sql) {
    if (c == '?')
      result += ":Param" + IntToStr(counter++);
    else
      result += c;
  }
  return result;
}

// --- Table, key and texts --------------------------------------------------------------------

WideString TpTRMProviderSupport::PSGetQuoteChar() {
  // Double-quoted identifiers exist in SQL dialect 3; in dialect 1 the same quotes enclose a
  // string. Without a database the result is empty too.
  TTRMDatabase* database = DataSet()->Database();
  return database && database->SQLDialect() == 3 ? WideString(u"\"") : WideString();
}

WideString TpTRMProviderSupport::PSGetTableName() {
  TpTRMDataSet* dataSet = DataSet();
  TStringList tables;
  ListStatementTables(dataSet->SelectSQL()->Text(), &tables, true, false);
  if (tables.Count() == 0)
    return WideString();
  // For a select that joins several tables, the update table of the options wins if the select
  // names it, whatever the letter case. Otherwise the first table found is taken.
  const AnsiString& updateTable = dataSet->AutoUpdateOptions()->UpdateTableName();
  for (Integer i = 0; i < tables.Count(); ++i)
    if (!updateTable.empty() && SameText(tables.Strings(i), updateTable))
      return AnsiToWide(updateTable);
  return AnsiToWide(tables.Strings(0));
}

WideString TpTRMProviderSupport::PSGetKeyFields() {
  // The default key search goes first; the key fields of the options serve as a fallback when it
  // finds none.
  WideString keys = DefaultPSGetKeyFields(DataSet());
  return keys.empty() ? AnsiToWide(DataSet()->AutoUpdateOptions()->KeyFields()) : keys;
}

void TpTRMProviderSupport::PSSetCommandText(const WideString& commandText) {
  // Dropping the earlier word first means that a plain select text, or an empty one, ends command
  // mode. An empty text leaves the dataset's select as it was.
  FCommand.clear();
  if (commandText == kProviderCommit || commandText == kProviderRollback ||
      commandText == kProviderGetInTransaction)
    FCommand = commandText;
  else if (!commandText.empty())
    DataSet()->SelectSQL()->SetText(WideToAnsi(commandText));
}

WideString TpTRMProviderSupport::PSGetCommandText() {
  return FCommand.empty() ? AnsiToWide(DataSet()->SelectSQL()->Text()) : FCommand;
}

void TpTRMProviderSupport::PSExecute() {
  TpTRMDataSet* dataSet = DataSet();
  if (FCommand == kProviderCommit) {
    RequiredUpdateTransaction(dataSet)->Commit();
  } else if (FCommand == kProviderRollback) {
    RequiredUpdateTransaction(dataSet)->RollBack();
  } else if (FCommand != kProviderGetInTransaction) {
    TTRMQuery* select = dataSet->SelectQuery();
    StartIfInactive(select->Transaction());
    select->ExecQuery();
  }
}

// --- Parameters -------------------------------------------------------------------------------

TParams* TpTRMProviderSupport::PSGetParams() {
  if (FCommand.empty()) {
    FillSelectParams();
    return SelectParams();
  }
  // The list is reused between calls, so it is emptied first; after a commit or rollback word it
  // goes back empty.
  TParams* params = CommandParams();
  params->Clear();
  if (FCommand == kProviderGetInTransaction)
    params->CreateParam(ftBoolean, "Active", ptOutput)->SetAsBoolean(PSInTransaction());
  // Asking for the parameters ends command mode: from here on PSGetCommandText and PSExecute work
  // with the select again. A commit or rollback word must therefore be executed before this call.
  FCommand.clear();
  return params;
}

void TpTRMProviderSupport::FillSelectParams() {
  TParams* mirror = SelectParams();
  // The mirror is rebuilt on each request, so TParam pointers taken from an earlier one must not
  // be kept.
  mirror->Clear();
  TTRMXSQLDA* params = DataSet()->SelectQuery()->Params();
  for (Integer i = 0; i < params->Count(); ++i) {
    TTRMXSQLVAR* source = params->Vars(i);
    TParam* param = mirror->CreateParam(ParamFieldType(source->SQLType(), source->Scale()),
                                        source->Name(), ptInput);
    // A null parameter still appears in the list with its name and type, but gets no value.
    if (!source->IsNull())
      param->SetValue(source->AsVariant());
  }
}

void TpTRMProviderSupport::PSSetParams(TParams* params) {
  if (!params)
    return;
  for (Integer i = 0; i < params->Count(); ++i) {
    TParam* given = params->Items(i);
    // Matching is by name, unlike in AssignByPosition. Names the select doesn't have are skipped,
    // and select parameters that aren't given keep their values.
    if (TTRMXSQLVAR* param = DataSet()->SelectQuery()->FindParam(given->Name())) {
      if (given->IsNull())
        param->Clear();
      else
        param->SetAsVariant(given->Value());
    }
  }
}

// --- Transactions -----------------------------------------------------------------------------

void TpTRMProviderSupport::PSStartTransaction() {
  TpTRMDataSet* dataSet = DataSet();
  if (!dataSet->Database())
    RaiseClientError(kDatabaseNotAssigned, {DottedComponentName(dataSet)});
  // Both components are checked before the connection is opened, so a missing transaction raises
  // its error without connecting. The connection must be open before the transaction can start.
  TTRMTransaction* transaction = RequiredUpdateTransaction(dataSet);
  if (!dataSet->Database()->Connected())
    dataSet->Database()->Open();
  StartIfInactive(transaction);
}

void TpTRMProviderSupport::PSEndTransaction(bool commit) {
  TTRMTransaction* transaction = DataSet()->UpdateTransaction();
  // Having nothing to end is no error here, while the commit and rollback words in PSExecute raise
  // one when no update transaction is assigned.
  if (!transaction || !transaction->Active())
    return;
  if (commit)
    transaction->Commit();
  else
    transaction->RollBack();
}

bool TpTRMProviderSupport::PSInTransaction() {
  TTRMTransaction* transaction = DataSet()->UpdateTransaction();
  return transaction && transaction->Active();
}

void TpTRMProviderSupport::PSReset() {
  if (DataSet()->Active())
    DataSet()->Reopen(false);
}

std::unique_ptr<EProviderUpdateError> TpTRMProviderSupport::PSGetUpdateException(
    std::exception_ptr e, EProviderUpdateError* prev) {
  try {
    // Rethrowing is how the type behind an exception_ptr is found; the pointer must not be null. A
    // server error keeps its SQL code, and the previous error's code is passed on, or 0 if there
    // is none.
    std::rethrow_exception(e);
  } catch (const ETRMError& error) {
    return std::make_unique<EProviderUpdateError>(error.Message(), AnsiString(), error.SQLCode,
                                                  prev ? prev->ErrorCode : 0, e);
  } catch (...) {
    return DefaultPSGetUpdateException(e, prev);
  }
}

// --- Free statements ----------------------------------------------------------------------------

Integer TpTRMProviderSupport::PSExecuteStatement(const WideString& sql, TParams* params,
                                                 std::unique_ptr<TDataSet>* resultSet) {
  TpTRMDataSet* dataSet = DataSet();
  const AnsiString text = NumberQuestionMarks(WideToAnsi(sql));
  if (resultSet) {
    // The new dataset is held locally until it has been opened and counted, so an exception frees
    // it and leaves the caller's pointer unchanged.
    auto result = std::make_unique<TpTRMDataSet>();
    result->SetDatabase(dataSet->Database());
    result->SetTransaction(dataSet->Transaction());
    StartIfInactive(dataSet->Transaction());
    result->SelectSQL()->SetText(text);
    // The parameters belong to the statement text, so the text is set first, then the values, and
    // then the dataset is opened.
    AssignByPosition(result->SelectQuery(), params);
    result->Open();
    Integer rows = 0;
    if (result->SelectQuery()->StatementType() == SQLSelect) {
      // All rows are fetched before counting, so a large result is read in full here.
      result->FetchAll();
      rows = result->RecordCount();
    } else {
      rows = result->SelectQuery()->RowsAffected();
    }
    *resultSet = std::move(result);
    return rows;
  }
  TPooledStatement statement(RequiredUpdateTransaction(dataSet), text, false, false);
  AssignByPosition(statement.Query(), params);
  statement->ExecQuery();
  return CountRows(statement.Query());
}

// --- Applying a delta ---------------------------------------------------------------------------

bool TpTRMProviderSupport::PSUpdateRecord(TUpdateKind updateKind, TDataSet* delta) {
  TpTRMDataSet* dataSet = DataSet();
  bool applied = false;
  if (dataSet->OnUpdateRecord) {
    // Starting from uaFail means that a handler which sets no action reports the record as not
    // applied. With a handler assigned, the built-in statements don't run.
    TTRMUpdateAction action = uaFail;
    dataSet->OnUpdateRecord(delta, updateKind, action);
    applied = action == uaApplied;
  } else {
    applied = RunDeltaStatements(updateKind, delta);
  }
  if (applied && dataSet->AutoCommit)
    dataSet->AutoCommitUpdate();
  return applied;
}

bool TpTRMProviderSupport::RunDeltaStatements(TUpdateKind updateKind, TDataSet* delta) {
  TpTRMDataSet* dataSet = DataSet();
  bool objectRan = false;
  // Called twice, once for each side of the dataset's own statement. Objects that are inactive,
  // set for the other side or without SQL text are passed over.
  auto runObjects = [&](TTRMOrderExecUO order) {
    for (TpTRMUpdateObject* object : dataSet->UpdateObjects(updateKind)) {
      if (!object->Active || object->ExecuteOrder != order || AreAllLinesBlank(object->SQL()))
        continue;
      RunOnDelta(object, updateKind, delta);
      objectRan = true;
    }
  };
  TTRMQuery* own = updateKind == ukModify   ? dataSet->UpdateQuery()
                   : updateKind == ukInsert ? dataSet->InsertQuery()
                                            : dataSet->DeleteQuery();
  runObjects(oeBeforeDefault);
  if (!AreAllLinesBlank(own->SQL()))
    RunOnDelta(own, updateKind, delta);
  runObjects(oeAfterDefault);
  return objectRan || own->SQL()->Count() > 0;
}

bool TpTRMProviderSupport::TakesGeneratedKey(TField* field, TUpdateKind updateKind) {
  TAutoUpdateOptions* options = DataSet()->AutoUpdateOptions();
  // The field name is compared with the whole key text, so a key of several fields such as "A;B"
  // matches no field and gets no generated value.
  return updateKind == ukInsert && field->ProviderFlags().Contains(pfInKey) &&
         SameText(field->FieldName(), options->KeyFields()) && !options->GeneratorName.empty() &&
         options->WhenGetGenID != wgNever;
}

void TpTRMProviderSupport::RunOnDelta(TTRMQuery* query, TUpdateKind updateKind, TDataSet* delta) {
  TpTRMDataSet* dataSet = DataSet();
  StartIfInactive(query->Transaction());
  for (Integer i = 0; i < delta->FieldCount(); ++i) {
    TField* field = delta->Fields()->Fields(i);
    Variant newValue = field->NewValue();
    Variant oldValue = field->OldValue();
    if (TakesGeneratedKey(field, updateKind)) {
      TAutoUpdateOptions* options = dataSet->AutoUpdateOptions();
      // The generated number replaces whatever key value the delta carries.
      newValue = static_cast<long long>(dataSet->Database()->GenId(
          options->GeneratorName, dataSet->UpdateTransaction(), options->GeneratorStep));
      oldValue = Unassigned();
    }
    // An unassigned new value means the field was not changed, so the old value stands in: old 5
    // and no new value gives 5. A field changed to null has a null new value, which is kept as
    // null.
    const Variant& current = VarIsEmpty(newValue) ? oldValue : newValue;
    const AnsiString& name = field->FieldName();
    // A field ID feeds the parameters ID and NEW_ID with the current value and OLD_ID with the old
    // one. The old value lets a where clause find the row even when the key itself was changed.
    for (const AnsiString& paramName : {name, "NEW_" + name})
      if (TTRMXSQLVAR* param = query->FindParam(paramName))
        SetDeltaParam(param, field, current);
    if (TTRMXSQLVAR* param = query->FindParam("OLD_" + name))
      SetDeltaParam(param, field, oldValue);
  }
  query->ExecQuery();
}
