// The statement component: one SQL statement run through the client
// library's dynamic SQL calls, with its named parameters, macros, WHERE
// conditions and result row.
#pragma once

#include <ibase.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "db/client/Conditions.h"
#include "db/client/SQLObject.h"
#include "db/client/TRMXSQLDA.h"
#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/TypInfo.h"

class TTRMBase;
class TTRMDatabase;
class TTRMTransaction;
class TSQLParser;

enum class TpTRMQueryOption {
  qoStartTransaction,
  qoAutoCommit,
  qoTrimCharFields,
  qoNoForceIsNull,
  qoFreeHandleAfterExecute
};
using TpTRMQueryOptions = TSet<TpTRMQueryOption>;
using enum TpTRMQueryOption;
RUNTIME_ENUM_TYPE(TpTRMQueryOption, qoStartTransaction, qoAutoCommit, qoTrimCharFields,
                  qoNoForceIsNull, qoFreeHandleAfterExecute)
RUNTIME_SET_TYPE(TpTRMQueryOptions, TpTRMQueryOption)

// Statement types the server reports (isc_info_sql_stmt_type).
enum : Byte {
  SQLUnknown = 0,
  SQLSelect = 1,
  SQLInsert = 2,
  SQLUpdate = 3,
  SQLDelete = 4,
  SQLDDL = 5,
  SQLGetSegment = 6,
  SQLPutSegment = 7,
  SQLExecProcedure = 8,
  SQLStartTransaction = 9,
  SQLCommit = 10,
  SQLRollback = 11,
  SQLSelectForUpdate = 12,
  SQLSetGenerator = 13,
  SQLSavePoint = 14
};

class TTRMQuery;
using TOnFetchRecord =
    std::function<void(TTRMQuery* fromQuery, Integer recordNumber, bool& stopFetching)>;

// One parameter or macro found in a statement's text: its name, its place
// in the text (1-based, End after its last character), and whether it
// stands in the main WHERE clause where a NULL comparison may be rewritten.
struct TScannedParam {
  AnsiString Name;
  Integer Start = 0;
  Integer End = 0;
  bool Quoted = false;
  bool InWhere = false;
  bool Rewritable = false;
};

class TTRMQuery : public TComponent, public ISQLObject, public IConditionsStatement {
  RUNTIME_CLASS(TTRMQuery, TComponent)
 public:
  explicit TTRMQuery(TComponent* owner = nullptr);
  ~TTRMQuery() override;

  TStringList* SQL() const { return FSQL.get(); }
  void SetSQL(TStrings* value) { FSQL->Assign(value); }
  void SetSQLText(const AnsiString& text) { FSQL->SetText(text); }

  TTRMDatabase* Database() const;
  virtual void SetDatabase(TTRMDatabase* value);
  TTRMTransaction* Transaction() const;
  void SetTransaction(TTRMTransaction* value);
  TTRMBase* Link() const { return FLink.get(); }

  bool GoToFirstRecordOnExecute = true;
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool value);
  TpTRMQueryOptions Options;
  TConditions* Conditions() const { return FConditions.get(); }
  TNotifyEvent OnSQLChanging;
  TNotifyEvent BeforeExecute;
  TNotifyEvent AfterExecute;
  TOnFetchRecord OnFetchRecord;
  bool CloseOnTransactionEnd = true;

  // Life cycle.
  void Prepare();
  virtual void ExecQuery();
  TTRMXSQLDA* Next();
  void Close();
  void FreeHandle();

  bool Prepared() const { return FPrepared; }
  bool Open() const { return FOpen; }
  bool Eof() override;
  bool Bof() const { return FAtStart; }
  Integer RecordCount() const { return FRecordCount; }
  Integer RowsAffected();
  Byte StatementType() const { return FStatementType; }
  AnsiString Plan();
  AnsiString ModifiedTable();
  Cardinal ExecTime() const { return FExecTime; }
  isc_stmt_handle Handle() const { return FHandle; }
  const AnsiString& ServerText() const { return FServerText; }
  const AnsiString& CursorName() const { return FCursorName; }
  void SetCursorName(const AnsiString& value) { FCursorName = value; }

  // Result row.
  TTRMXSQLDA* Current() const { return FColumns.get(); }
  Integer FieldCount() override;
  TTRMXSQLVAR* Fields(Integer index) const;
  TTRMXSQLVAR* FieldByName(const AnsiString& name) const;
  TTRMXSQLVAR* FindField(const AnsiString& name) const;
  Integer FieldIndex(const AnsiString& name) const;
  TTRMXSQLVAR* FindFieldByOrigin(const AnsiString& relationName, const AnsiString& fieldName) const;
  AnsiString TableAliasForField(const AnsiString& fieldName);

  // Parameters.
  TTRMXSQLDA* Params();
  TTRMXSQLVAR* ParamByName(const AnsiString& name);
  TTRMXSQLVAR* FindParam(const AnsiString& name);
  TTRMXSQLDA* StatementParams() const { return FStatementParams.get(); }
  // The area the server receives at execution: the statement parameters
  // when macros or NULL comparisons were substituted, else the user's.
  TTRMXSQLDA* InputParams() const;
  const TStringList& ExtraParamNames() const { return *FExtraParamNames; }

  // ISQLObject.
  Integer ParamCount() override;
  AnsiString ParamName(Integer index) override;
  bool FieldExist(const AnsiString& name, Integer& index) override;
  bool ParamExist(const AnsiString& name, Integer& index) override;
  Variant FieldValue(const AnsiString& name, bool old) override;
  Variant FieldValueByIndex(Integer index, bool old) override;
  Variant ParamValue(const AnsiString& name) override;
  Variant ParamValueByIndex(Integer index) override;
  void SetParamValue(Integer index, const Variant& value) override;
  AnsiString FieldName(Integer index) override;
  void MoveNext() override { Next(); }

  // IConditionsStatement.
  AnsiString StatementSQLText() const override { return FSQL->Text(); }
  void SetStatementSQLText(const AnsiString& text) override { FSQL->SetText(text); }

  // SQL text editing.
  void BeginModifySQLText() override;
  void EndModifySQLText() override;
  AnsiString MainWhereClause() override;
  void SetMainWhereClause(const AnsiString& value) override;
  AnsiString WhereClause(Integer index);
  AnsiString OrderClause();
  void SetOrderClause(const AnsiString& value);
  void SetPlanClause(const AnsiString& value);
  bool IsExecuteStatement() const;

  // Macros and the text sent to the server.
  void BuildExecutableSQL(bool remember, AnsiString& text);
  void ApplyMacroChanges();
  bool NeedsReprepare();
  bool MacrosChanged() const { return FMacrosChanged; }
  void SetMacrosChanged() { FMacrosChanged = true; }
  void MarkHasBlobData() { FHasBlobData = true; }

  // Descriptions of the ARRAY columns of the result; InitArrayColumn builds
  // one for a variable that has none and, unless noAlloc, gives it a data
  // buffer of a whole slice.
  void InitArrayColumns();
  void InitArrayColumn(TTRMXSQLVAR* var, const AnsiString& relName, const AnsiString& sqlName,
                       bool noAlloc);

  // Status test of the statement's client calls.
  ISC_STATUS CheckStatus(ISC_STATUS status, bool raiseOnError);
  isc_db_handle* DBHandle() const;
  isc_tr_handle* TRHandle() const;
  bool InDesigner() const { return ComponentState().Contains(csDesigning); }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }

 protected:
  // Stored forms keep each option as a Boolean of its own ("qoAutoCommit"
  // True); one is written when it differs from the ancestor's, or, without
  // an ancestor, when it is set.
  void DefineProperties(TFiler* filer) override;

 private:
  friend class TTRMXSQLVAR;
  friend class TTRMXSQLDA;

  void SQLChanging(TObject* sender);
  void SQLChanged(TObject* sender);
  // Puts back the text saved before the conditions were applied (unless
  // the conditions themselves are changing the text).
  void RestoreConditionedSQL();
  void ProcessSQLChange();
  bool TextHasNoParams(const AnsiString& text) const;
  void PreprocessSQL(const AnsiString& text, bool userPass);
  std::unique_ptr<TTRMXSQLDA> BuildParamArea(const std::vector<TScannedParam>& entries,
                                             bool userPass);
  void KeepSameNamedParams(TTRMXSQLDA& newArea, TTRMXSQLDA& oldArea, bool userPass);
  void GiveKeptValueToNamesakes(const std::vector<TTRMXSQLVAR*>& unmatched,
                                const std::map<AnsiString, TTRMXSQLVAR*>& kept);
  void EncodeServerText();
  void SaveParamValues(TTRMXSQLDA* area);
  void RestoreParamValues(TTRMXSQLDA* area);
  void FixParamTypesAfterMacros();
  void DescribeParams();
  void PrepareServerText();
  // The server text built anew: macros and null comparisons applied.
  void RebuildServerText();
  // isc_dsql_sql_info on the statement: the answer to `items` in `size` bytes.
  std::vector<char> StatementInfo(const char* items, short itemCount, size_t size);
  void ReadStatementType();
  void WriteBlobParams();
  TTRMXSQLDA* InputArea();
  bool UsesStatementParams() const;
  // Starts the transaction when the options ask for it (qoStartTransaction).
  void AutoStartTransaction();
  TTRMTransaction* BeginExecute();
  void ExecuteImmediate();
  void AfterExecuteSteps();
  void CloseAndRaiseFetchError();
  void ReadTableAliases();
  // An ARRAY column's element texts: their length in characters of the
  // column, and whether the server takes and gives them in UTF-8.
  void TakeArrayTextEncoding(TpTRMArray& info, const AnsiString& relName,
                             const AnsiString& sqlName);
  void OnLinkClosing(TObject* sender);
  void OnTransactionFinishing(TObject* sender);

  std::unique_ptr<TTRMBase> FLink;
  std::unique_ptr<TStringList> FSQL;
  bool FParamCheck = true;
  isc_stmt_handle FHandle = 0;
  bool FPrepared = false;
  bool FOpen = false;
  bool FAtEnd = false;
  bool FAtStart = false;
  bool FProcRowReady = false;
  Byte FStatementType = 0;
  Integer FRecordCount = 0;
  AnsiString FServerText;
  std::unique_ptr<TTRMXSQLDA> FStatementParams;
  std::unique_ptr<TTRMXSQLDA> FColumns;
  std::unique_ptr<TTRMXSQLDA> FUserParams;
  std::unique_ptr<TSQLParser> FParser;
  bool FParamsEnabled = true;
  char FMacroChar = '@';
  bool FSQLProcessed = false;
  bool FTextEncoded = false;
  bool FMacrosApplied = false;
  bool FMacrosChanged = false;
  bool FHasBlobData = false;
  Integer FModifyDepth = 0;
  Integer FChangeCount = 0;
  AnsiString FModifiedTableCache = "-1";
  std::unique_ptr<TStringList> FExtraParamNames;
  Cardinal FExecTime = 0;
  bool FInPrepare = false;
  bool FInExecute = false;
  std::vector<AnsiString> FTableAliases;
  bool FAliasesRead = false;
  bool FStoredOptionsCleared = false;
  AnsiString FCursorName;
  std::unique_ptr<TConditions> FConditions;
};
