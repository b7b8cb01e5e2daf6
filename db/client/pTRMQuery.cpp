/*
 * Implements queries with a retry handler, stored procedure calls that write their own SQL, and
 * update objects attached to a data set. A new procedure name or database leads through BuildSQL
 * to GetExecProcSQL, which reads the input parameters from the system tables and returns an
 * EXECUTE PROCEDURE text. Update objects keep themselves registered with their host, so a change
 * of data set or kind means leaving and rejoining it. A separate function fills the parameters of
 * one SQL object from the fields and parameters of others.
 */
#include "db/client/pTRMQuery.h"

#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/SysUtils.h"

// ---------------------------------------------------------------------------
// TpTRMQuery

void TpTRMQuery::ExecQuery() {
  // Repeats until the statement succeeds or the handler ends it; there is no limit on the number
  // of retries.
  for (;;) {
    // Reset in each round, so a handler that sets nothing lets the error through.
    TDataAction action = daFail;
    try {
      TTRMQuery::ExecQuery();
      return;
    } catch (ETRMError& error) {
      if (!OnExecuteError)
        throw;
      OnExecuteError(this, error, action);
      if (action == daFail)
        throw;
      // Abort raises the silent exception, which leaves the loop without an error message. What
      // remains after daFail and daAbort is a retry.
      if (action == daAbort)
        Abort();
    }
  }
}

void TpTRMQuery::ExecuteProcedure() {
  // Any other kind of statement is left unexecuted, without an error.
  if (IsExecuteStatement())
    ExecQuery();
}

// ---------------------------------------------------------------------------
// TpTRMStoredProc

void TpTRMStoredProc::SetStoredProcName(const AnsiString& value) {
  // Setting the same name again keeps the present SQL, including text edited by hand.
  if (value == FStoredProcName)
    return;
  FStoredProcName = value;
  if (!IsLoading() && Database())
    BuildSQL();
}

// The name is set again, as its setter does: nothing is built while the
// component is read from a form.
void TpTRMStoredProc::SetDatabase(TTRMDatabase* value) {
  TpTRMQuery::SetDatabase(value);
  // Only blank SQL is filled in, so changing the database does not replace existing text.
  if (!IsLoading() && Database() && TrimBlanks(SQL()->Text()).empty() && !FStoredProcName.empty())
    BuildSQL();
}

void TpTRMStoredProc::BuildSQL() {
  if (TrimBlanks(FStoredProcName).empty()) {
    SQL()->Clear();
    return;
  }
  TTRMDatabase* db = Database();
  AnsiString name = FStoredProcName;
  // Dialect 1 has no quoted identifiers, so the name is simply trimmed and put in upper case.
  if (db->SQLDialect() == 1) {
    name = AsciiUpperCase(TrimBlanks(name));
  } else {
    // The blank test above guarantees a first character. A name already in quotes stays as it is;
    // My Proc gains quotes, and get_user becomes GET_USER if the chosen test finds it needs none.
    bool quoted = name[0] == '"';
    bool needsQuotes = db->NeedUpperCaseNames() ? IsIdentifierQuotingNeeded(name)
                                                : IsExactIdentifierQuotingNeeded(name);
    if (needsQuotes && !quoted)
      name = "\"" + name + "\"";
    else if (!needsQuotes && !quoted)
      name = AsciiUpperCase(name);
  }
  SetSQLText(GetExecProcSQL(db, name));
}

AnsiString UnquotedProcName(const AnsiString& procName) {
  // Both ends must carry the same quote and be two separate characters, so a lone or unclosed
  // quote is returned unchanged. A quoted "Proc" has six characters and yields the four from index
  // 1.
  const bool quoted = procName.size() >= 2 && (procName[0] == '"' || procName[0] == '\'') &&
                      procName.back() == procName[0];
  return quoted ? procName.substr(1, procName.size() - 2) : procName;
}

AnsiString GetExecProcSQL(TTRMDatabase* database, const AnsiString& procName) {
  // The system table holds names without quotes, so the lookup uses the bare name, while the
  // statement returned uses procName as it was passed.
  AnsiString name = UnquotedProcName(procName);
  bool dialect1 = database->SQLDialect() == 1;
  if (dialect1)
    name = AsciiUpperCase(TrimBlanks(name));

  // The lookup has its own transaction, leaving the caller's alone. It is declared before the
  // query so that the query is destroyed first.
  TTRMTransaction transaction;
  transaction.SetDefaultDatabase(database);
  TpTRMQuery query;
  query.SetDatabase(database);
  query.SetTransaction(&transaction);
  query.SetSQLText(
      "SELECT RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE FROM\r\nRDB$PROCEDURE_PARAMETERS WHERE "
      "RDB$PROCEDURE_NAME=\r\n" +
      QuotedStr(name) + "\r\nORDER BY RDB$PARAMETER_NUMBER");
  transaction.StartTransaction();
  AnsiString params;
  for (query.ExecQuery(); !query.Eof(); query.Next()) {
    // Type 0 marks an input parameter; outputs have no place in the call.
    if (query.Fields(1)->AsInteger() != 0)
      continue;
    // The system tables pad names with blanks, which would otherwise end up inside the parameter
    // name.
    AnsiString param = TrimBlanks(query.Fields(0)->AsString());
    if (dialect1)
      param = AsciiUpperCase(param);
    if (IsExactIdentifierQuotingNeeded(param))
      param = "\"" + param + "\"";
    // Inputs ID and NAME build up "?ID, ?NAME", which is put in parentheses below.
    params += (params.empty() ? "?" : ", ?") + param;
  }
  query.Close();
  transaction.Commit();
  if (!params.empty())
    params = "(" + params + ")";
  // A procedure without inputs gets no parentheses. An unknown name finds no rows and gives the
  // same form, so the error appears only on execution.
  return "EXECUTE PROCEDURE " + procName + " " + params;
}

// ---------------------------------------------------------------------------
// TpTRMUpdateObject

TpTRMUpdateObject::~TpTRMUpdateObject() {
  if (IUpdateObjectHost* host = Host())
    host->RemoveUpdateObject(this);
}

void TpTRMUpdateObject::SetDataSet(TComponent* value) {
  // Tested before anything changes, so a rejected component leaves the old link intact. Null is
  // allowed and detaches.
  if (value && !dynamic_cast<IUpdateObjectHost*>(value))
    throw Exception(Format("%s is not TpTRMDataSet", {value->Name()}));
  if (value == FDataSet)
    return;
  if (IUpdateObjectHost* old = Host())
    old->RemoveUpdateObject(this);
  FDataSet = value;
  if (IUpdateObjectHost* host = Host()) {
    host->AddUpdateObject(this);
    // Lets Notification clear the pointer if the data set is destroyed first.
    value->FreeNotification(this);
    // The host's database and transaction are only fallbacks; ones already set are kept.
    if (!Database())
      SetDatabase(host->GetDatabase());
    if (!Transaction())
      SetTransaction(host->GetTransaction());
  }
}

void TpTRMUpdateObject::SetOrderInList(Integer value) {
  FOrderInList = value;
  if (IUpdateObjectHost* host = Host())
    host->AddUpdateObject(this);
}

void TpTRMUpdateObject::SetKindUpdate(TUpdateKind value) {
  if (value == FKindUpdate)
    return;
  IUpdateObjectHost* host = Host();
  // Removal happens while the old kind is still set, so the host can look the object up under it;
  // the new kind is in place before it is added again.
  if (host)
    host->RemoveUpdateObject(this);
  FKindUpdate = value;
  if (host)
    host->AddUpdateObject(this);
}

void TpTRMUpdateObject::Notification(TComponent* component, TOperation operation) {
  TpTRMQuery::Notification(component, operation);
  // Only the pointer is dropped: the host is going away, so its list is not touched.
  if (operation == TOperation::opRemove && component == FDataSet)
    FDataSet = nullptr;
}

// ---------------------------------------------------------------------------

void AssignParamsFromSQLObjects(ISQLObject* target, const std::vector<ISQLObject*>& sources) {
  for (Integer i = 0; i < target->ParamCount(); ++i) {
    AnsiString fullName = target->ParamName(i);
    AnsiString name = fullName;
    bool old = false;
    AnsiString prefix = AsciiUpperCase(fullName.substr(0, 4));
    // Prefixes match in either case and need at least one character after them. OLD_ID reads the
    // old value of field ID, while NEW_ID and plain ID read the current one.
    if (fullName.size() >= 5 && prefix == "NEW_") {
      name = fullName.substr(4);
    } else if (fullName.size() >= 5 && prefix == "OLD_") {
      name = fullName.substr(4);
      old = true;
    }
    // The search does not stop at a match, so the last source that knows the name wins. A
    // parameter found nowhere keeps its value.
    for (ISQLObject* source : sources) {
      if (!source)
        continue;
      Integer index;
      // Fields come before parameters, and a parameter is looked up by its full name, prefix
      // included.
      if (source->FieldExist(name, index))
        target->SetParamValue(i, source->FieldValueByIndex(index, old));
      else if (source->ParamExist(fullName, index))
        target->SetParamValue(i, source->ParamValueByIndex(index));
    }
  }
}

// --- Published properties

[[maybe_unused]] const bool kTpTRMQueryProperties = RegisterProperties<TpTRMQuery>(
    Property("Description", &TpTRMQuery::Description, &TpTRMQuery::Description),
    Property("OnExecuteError", &TpTRMQuery::OnExecuteError, &TpTRMQuery::OnExecuteError),
    Property("About", &TpTRMQuery::About, &TpTRMQuery::SetAbout).Stored(false),
    Property("BeforeExecute", &TpTRMQuery::BeforeExecute, &TpTRMQuery::BeforeExecute),
    Property("AfterExecute", &TpTRMQuery::AfterExecute, &TpTRMQuery::AfterExecute));

[[maybe_unused]] const bool kTpTRMStoredProcProperties =
    RegisterProperties<TpTRMStoredProc>(Property("StoredProcName", &TpTRMStoredProc::StoredProcName,
                                                 &TpTRMStoredProc::SetStoredProcName));

// Active and ExecuteOrder are plain fields; the other three go through setters because the host
// must learn of the change.
[[maybe_unused]] const bool kTpTRMUpdateObjectProperties = RegisterProperties<TpTRMUpdateObject>(
    Property("DataSet", &TpTRMUpdateObject::DataSet, &TpTRMUpdateObject::SetDataSet),
    Property("OrderInList", &TpTRMUpdateObject::OrderInList, &TpTRMUpdateObject::SetOrderInList),
    Property("KindUpdate", &TpTRMUpdateObject::KindUpdate, &TpTRMUpdateObject::SetKindUpdate)
        .Default(ukModify),
    Property("Active", &TpTRMUpdateObject::Active, &TpTRMUpdateObject::Active).Default(true),
    Property("ExecuteOrder", &TpTRMUpdateObject::ExecuteOrder, &TpTRMUpdateObject::ExecuteOrder)
        .Default(oeBeforeDefault));
