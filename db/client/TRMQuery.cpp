/*
 * Runs one SQL statement from edited text to fetched rows. A change of the text is scanned for
 * parameters and macros into FUserParams; before a run, macros and NULL comparisons are written
 * into the text, and the result is scanned again into FStatementParams, whose entries match the
 * markers the server sees. Prepare obtains the handle and the descriptions, ExecQuery sends the
 * values, Next fetches into FColumns, and Close and FreeHandle give cursor and handle back.
 * FServerText, FPrepared, FMacrosApplied and FTextEncoded tell these steps what is still current.
 * DDL skips preparation and goes through ExecuteImmediate.
 */
#include "db/client/TRMQuery.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>

#include "db/client/Conditions.h"
#include "db/client/SQLLogger.h"
#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMBase.h"
#include "db/client/TRMBlobStream.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMTransaction.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/NestedProperties.h"
#include "platform/runtime/SysUtils.h"

namespace {

// An unquoted parameter name runs as long as these characters last, so ":NEW.ID," is the parameter
// NEW.ID; a comma, blank, bracket or operator ends it.
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c == '%' || c == '.';
}

bool IsQueryBlank(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The characters that end the AS of an EXECUTE BLOCK header.
bool IsBlockDelimiter(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '(' ||
         c == '-' || c == '/' || c == ';';
}

// Characters skipped when looking back from a parameter to its operator.
bool IsOperatorGap(char c) {
  return c == '\0' || IsQueryBlank(c) || c == '"' || c == '(' || c == '-' || c == '/' || c == ';';
}

// Expects the type without its low bit, which in sqltype marks a nullable value: SQL_BLOB + 1
// would not match. Callers mask the bit off first or use SQLType().
bool IsBlobOrArray(Integer type) {
  return type == SQL_BLOB || type == SQL_ARRAY;
}

// Whether a COMMIT or ROLLBACK text holds the word RETAIN.
bool SaysRetain(const AnsiString& text) {
  const AnsiString upper = AsciiUpperCase(text);
  const AnsiString word = "RETAIN";
  // Looks for the whole word. A hit inside a longer name is passed over and the search goes on one
  // character further.
  for (size_t at = upper.find(word); at != AnsiString::npos; at = upper.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !IsNameChar(upper[at - 1])) && (end == upper.size() || !IsNameChar(upper[end])))
      return true;
  }
  return false;
}

// The statement types that read or change data: the server describes their
// parameters and gives their plan.
bool IsDataStatement(Byte type) {
  return type == SQLSelect || type == SQLInsert || type == SQLUpdate || type == SQLDelete ||
         type == SQLExecProcedure || type == SQLSelectForUpdate;
}

// The statement's SQL lines. An edit starts from the text saved before the
// conditions were applied, so it is put back before an edit reads a line
// position: a position taken from the longer text with conditions could lie
// past the end of the saved one.
class TStatementSQL : public TStringList {
 public:
  // The overrides call beforeEdit ahead of the inherited method. An override for a further kind of
  // edit needs the same call in front.
  explicit TStatementSQL(std::function<void()> beforeEdit) : FBeforeEdit(std::move(beforeEdit)) {}

  Integer AddObject(const AnsiString& s, TObject* object) override {
    FBeforeEdit();
    return TStringList::AddObject(s, object);
  }
  void InsertObject(Integer index, const AnsiString& s, TObject* object) override {
    FBeforeEdit();
    TStringList::InsertObject(index, s, object);
  }
  void Delete(Integer index) override {
    FBeforeEdit();
    TStringList::Delete(index);
  }
  void Exchange(Integer index1, Integer index2) override {
    FBeforeEdit();
    TStringList::Exchange(index1, index2);
  }

 protected:
  void Put(Integer index, const AnsiString& s) override {
    FBeforeEdit();
    TStringList::Put(index, s);
  }
  void PutObject(Integer index, TObject* object) override {
    FBeforeEdit();
    TStringList::PutObject(index, object);
  }

 private:
  std::function<void()> FBeforeEdit;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TTRMQuery::TTRMQuery(TComponent* owner)
    : TComponent(owner),
      FLink(std::make_unique<TTRMBase>(this)),
      FSQL(std::make_unique<TStatementSQL>([this] { RestoreConditionedSQL(); })),
      FStatementParams(std::make_unique<TTRMXSQLDA>(this, true)),
      FColumns(std::make_unique<TTRMXSQLDA>(this, false)),
      FUserParams(std::make_unique<TTRMXSQLDA>(this, true)),
      FParser(std::make_unique<TSQLParser>()),
      FExtraParamNames(std::make_unique<TStringList>()),
      FConditions(std::make_unique<TConditions>(this)) {
  // The handlers are attached once the members exist, because SQLChanging and SQLChanged use the
  // parser, the conditions and the areas without testing them for null.
  FSQL->OnChanging = [this](TObject* sender) { SQLChanging(sender); };
  FSQL->OnChange = [this](TObject* sender) { SQLChanged(sender); };
  // A string list applies its duplicates setting when it is sorted, so both settings are needed
  // for a name added twice to be held once.
  FExtraParamNames->SetSorted(true);
  FExtraParamNames->SetDuplicates(dupIgnore);
  FLink->OnConnectionClosing = [this](TObject* sender) { OnLinkClosing(sender); };
  FLink->OnTransactionFinishing = [this](TObject* sender) { OnTransactionFinishing(sender); };
  // An owner that is a connection or a transaction is at once used as this statement's own; other
  // owners leave the link unset.
  if (auto* db = dynamic_cast<TTRMDatabase*>(owner))
    SetDatabase(db);
  else if (auto* tr = dynamic_cast<TTRMTransaction*>(owner))
    SetTransaction(tr);
}

TTRMQuery::~TTRMQuery() {
  // Cursor and handle are given back while the link still leads to the connection; after the link
  // is gone, Database() answers null and FreeHandle could no longer reach the client library.
  try {
    if (FOpen)
      Close();
    FreeHandle();
  } catch (const Exception&) {
    // A statement that goes away cannot report a failed close.
  }
  FLink.reset();
  FUserParams.reset();
  FStatementParams.reset();
  FColumns.reset();
  FConditions.reset();
  FParser.reset();
  // The handlers capture this and would use the parser and the conditions, which no longer exist,
  // if the lines changed while being destroyed.
  FSQL->OnChanging = nullptr;
  FSQL->OnChange = nullptr;
}

TTRMDatabase* TTRMQuery::Database() const {
  return FLink ? FLink->Database() : nullptr;
}

TTRMTransaction* TTRMQuery::Transaction() const {
  return FLink ? FLink->Transaction() : nullptr;
}

void TTRMQuery::SetDatabase(TTRMDatabase* value) {
  // The handle belongs to the old connection, so it has to be dropped before the link is switched:
  // FreeHandle finds the client library through Database().
  if (value != Database() && FPrepared)
    FreeHandle();
  FLink->SetDatabase(value);
}

void TTRMQuery::SetTransaction(TTRMTransaction* value) {
  FLink->SetTransaction(value);
}

void TTRMQuery::SetParamCheck(bool value) {
  if (value == FParamCheck)
    return;
  FParamCheck = value;
  // Without the check the lines go to the server as written, colons included. Both areas are
  // emptied and the handle of the previous text is dropped; switching the check on again scans the
  // lines afresh.
  if (!value) {
    FUserParams->Resize(0);
    FStatementParams->Resize(0);
    FServerText = FSQL->Text();
    FTextEncoded = false;
    FParamsEnabled = false;
    FreeHandle();
  } else if (FSQL->Count() > 0) {
    ProcessSQLChange();
  }
}

void TTRMQuery::DefineProperties(TFiler* filer) {
  TComponent::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
  struct TStoredOption {
    const char* Name;
    TpTRMQueryOption Option;
  };
  static const TStoredOption kStoredOptions[] = {
      {"qoAutoCommit", qoAutoCommit},
      {"qoStartTransaction", qoStartTransaction},
      {"qoTrimCharFields", qoTrimCharFields},
      {"qoNoForceIsNull", qoNoForceIsNull},
      {"qoFreeHandleAfterExecute", qoFreeHandleAfterExecute},
  };
  // A designer reads these names over the options a new component starts
  // with: the set is emptied once, before the first of them.
  if (InDesigner() && !FStoredOptionsCleared && dynamic_cast<TReader*>(filer)) {
    FStoredOptionsCleared = true;
    Options.Clear();
  }
  auto* ancestor = dynamic_cast<TTRMQuery*>(filer->Ancestor());
  for (const TStoredOption& stored : kStoredOptions) {
    const TpTRMQueryOption option = stored.Option;
    const bool set = Options.Contains(option);
    // An option is written when it differs from the inherited form's value, or, without an
    // ancestor, when it is set. An option the ancestor has and this statement lacks is thus stored
    // as False.
    const bool hasData = ancestor ? set != ancestor->Options.Contains(option) : set;
    filer->DefineProperty(
        stored.Name,
        [this, option](TReader* reader) {
          if (reader->ReadBoolean())
            Options.Include(option);
          else
            Options.Exclude(option);
        },
        [this, option](TWriter* writer) { writer->WriteBoolean(Options.Contains(option)); },
        hasData);
  }
}

isc_db_handle* TTRMQuery::DBHandle() const {
  return FLink->GetDBHandle();
}

isc_tr_handle* TTRMQuery::TRHandle() const {
  return FLink->GetTRHandle();
}

ISC_STATUS TTRMQuery::CheckStatus(ISC_STATUS status, bool raiseOnError) {
  TTRMTransaction* tr = Transaction();
  // The status goes through the transaction first, with raising turned off, so that the error
  // raised below names this statement as its raiser. A positive code can still be returned after
  // that, since the error handler may suppress the exception.
  ISC_STATUS code = tr ? tr->Call(status, false) : status;
  if (code > 0 && raiseOnError) {
    TTRMDatabase* db = Database();
    RaiseStatusError(db ? db->ClientLibrary() : nullptr, this);
  }
  return code;
}

void TTRMQuery::AutoStartTransaction() {
  TTRMTransaction* tr = Transaction();
  // Without the option, or without a transaction, nothing is started; the checks that follow in
  // the callers then report the missing piece.
  if (Options.Contains(qoStartTransaction) && tr && !tr->Active())
    tr->StartTransaction();
}

// ---------------------------------------------------------------------------
// Link events

void TTRMQuery::OnLinkClosing(TObject*) {
  // A statement handle lives within its connection, so it has to be given back before the
  // connection closes.
  if (!FHandle)
    return;
  Close();
  FreeHandle();
}

void TTRMQuery::OnTransactionFinishing(TObject* sender) {
  auto* tr = dynamic_cast<TTRMTransaction*>(sender);
  if (!tr || !CloseOnTransactionEnd || !FOpen)
    return;
  // The cursor is closed in these two states; in other states of the transaction, such as one that
  // keeps its context, it stays open.
  if (tr->State() == trsCommitting || tr->State() == trsRollingBack)
    Close();
}

// ---------------------------------------------------------------------------
// Preparing

void TTRMQuery::Prepare() {
  // BuildExecutableSQL reads this flag together with FInExecute: a Prepare by itself keeps NULL
  // comparisons as parameters, while one made by ExecQuery may turn them into IS NULL.
  TFlagSetter inPrepare(FInPrepare);
  if (FOpen)
    Close();
  // The order matters: the connection is checked before a transaction is started on it, and the
  // transaction is checked after it had its chance to start.
  FLink->CheckDatabase();
  AutoStartTransaction();
  FLink->CheckTransaction();
  PrepareServerText();
  // PrepareServerText drops the handle when the text has to change, and that clears FPrepared. If
  // it is still set here, the present handle serves the current text and no server call is needed.
  if (FPrepared)
    return;

  FTableAliases.clear();
  FAliasesRead = false;
  if (TrimBlanks(FServerText).empty())
    RaiseClientError(37, {"Prepare"});
  TTRMDatabase* db = Database();
  IIBClientLibrary* lib = db->ClientLibrary();
  try {
    CheckStatus(lib->isc_dsql_alloc_statement2(StatusVector(), DBHandle(), &FHandle), true);
    // Room for one column is enough to begin with: the server puts the true number of columns into
    // sqld even when they do not fit.
    FColumns->Resize(1);
    CheckStatus(lib->isc_dsql_prepare(StatusVector(), TRHandle(), &FHandle, 0, FServerText.c_str(),
                                      static_cast<unsigned short>(db->SQLDialect()),
                                      FColumns->RecordArea()),
                true);
    ReadStatementType();
    if (FStatementType == SQLSelectForUpdate) {
      // A cursor name lets another statement address the current row, and it has to be unique
      // among open cursors. Without a name from the caller, ten random digits serve.
      if (FCursorName.empty())
        FCursorName = RandomDigits(10);
      CheckStatus(lib->isc_dsql_set_cursor_name(StatusVector(), &FHandle, FCursorName.c_str(), 0),
                  true);
    }
    if (IsDataStatement(FStatementType)) {
      // From here on the variables see the server's types.
      FPrepared = true;
      DescribeParams();
      if (FStatementType == SQLSelect || FStatementType == SQLExecProcedure ||
          FStatementType == SQLSelectForUpdate) {
        XSQLDA* area = FColumns->RecordArea();
        // sqln is the room, sqld the need. A select of five columns comes back with sqld 5 and
        // sqln 1, so the area grows to five and is described again; a select of one column needs
        // no second call.
        if (area->sqld > area->sqln) {
          FColumns->Resize(area->sqld);
          CheckStatus(lib->isc_dsql_describe(StatusVector(), &FHandle,
                                             static_cast<unsigned short>(db->SQLDialect()),
                                             FColumns->RecordArea()),
                      true);
        } else if (area->sqld == 0) {
          FColumns->Resize(0);
        }
        FColumns->AfterDescribe();
        InitArrayColumns();
      } else {
        FColumns->Resize(0);
      }
      FixParamTypesAfterMacros();
    } else if (FStatementType == SQLGetSegment || FStatementType == SQLPutSegment ||
               FStatementType == SQLStartTransaction) {
      // Blob segment statements and SET TRANSACTION are refused with error 2, "Not permitted.";
      // the handle allocated for them is given back first.
      FreeHandle();
      RaiseClientError(2);
    }
    FPrepared = true;
  } catch (...) {
    // A failure can come after FPrepared was set, for instance while describing, so the flag is
    // cleared here and the handle dropped before the original exception goes on.
    FPrepared = false;
    if (FHandle) {
      try {
        FreeHandle();
      } catch (const Exception&) {
        // The original failure is the one to report.
      }
    }
    ReportPrepareError(this, CaughtExceptionMessage());
    throw;
  }
  ReportPrepared(this);
}

std::vector<char> TTRMQuery::StatementInfo(const char* items, short itemCount, size_t size) {
  // The client takes the buffer size as a short, so size must not exceed 32767.
  std::vector<char> answer(size);
  CheckStatus(
      Database()->ClientLibrary()->isc_dsql_sql_info(StatusVector(), &FHandle, itemCount, items,
                                                     static_cast<short>(size), answer.data()),
      true);
  return answer;
}

void TTRMQuery::ReadStatementType() {
  const char item = isc_info_sql_stmt_type;
  // Eight bytes hold the whole answer: one for the item, two for the length, four for the value
  // and one for the end mark.
  std::vector<char> answer = StatementInfo(&item, 1, 8);
  if (answer[0] != isc_info_sql_stmt_type)
    RaiseClientError(0);
  FStatementType = static_cast<Byte>(InfoItemValue(Database()->ClientLibrary(), answer.data()));
}

void TTRMQuery::PrepareServerText() {
  // With parameters or macros the server's text depends on their values, so it is compared and
  // perhaps rebuilt before each preparation. Without them the text made by ProcessSQLChange is
  // used, and it needs no more than its encoding.
  if (FParamsEnabled && FUserParams->Count() > 0) {
    if (!FSQLProcessed)
      ProcessSQLChange();
    if (NeedsReprepare()) {
      RebuildServerText();
      EncodeServerText();
      FMacrosChanged = false;
      // Dropping the handle also clears FPrepared, which is how Prepare learns that it has to go
      // on.
      FreeHandle();
      return;
    }
  }
  EncodeServerText();
}

void TTRMQuery::EncodeServerText() {
  // Encoding is done once per text: a second pass would take the UTF-8 bytes for characters and
  // encode them again. Whoever puts a new text into FServerText has to clear the flag.
  if (FTextEncoded)
    return;
  if (TTRMDatabase* db = Database()) {
    if (db->IsNoneConnection()) {
      // The server takes a literal's bytes as they are, into a column of any
      // character set, but looks names up and stores them in UTF-8.
      if (db->SQLDialect() >= 3)
        FServerText = QuotedNamesToUtf8(FServerText);
    } else if (FParser->Kind() == sqlkDDL ? db->GetTextBlobCharsetSupport()
                                          : db->IsUnicodeCharset()) {
      FServerText = AnsiToUtf8(FServerText);
    }
  }
  FTextEncoded = true;
}

void TTRMQuery::DescribeParams() {
  // The server describes the parameters of the text it received, which are those in
  // FStatementParams. With macros applied that area is also the one handed over at execution;
  // otherwise FUserParams is, and it has to take over the described types below.
  TTRMXSQLDA* handed = FMacrosApplied ? FStatementParams.get() : FUserParams.get();
  if (!handed->RecordArea() || !FStatementParams->RecordArea())
    return;
  // Describing overwrites types and lengths of the variables, so with macros applied their values
  // are set aside here and put back after AfterDescribe.
  if (FMacrosApplied)
    SaveParamValues(FStatementParams.get());
  TTRMDatabase* db = Database();
  CheckStatus(db->ClientLibrary()->isc_dsql_describe_bind(
                  StatusVector(), &FHandle, static_cast<unsigned short>(db->SQLDialect()),
                  FStatementParams->RecordArea()),
              true);
  // What the server wanted of a parameter holds for one preparation: a run
  // whose NULL comparison became IS NULL left the parameter out of the text.
  for (Integer i = 0; i < FUserParams->Count(); ++i) {
    TTRMXSQLVAR* user = FUserParams->Vars(i);
    user->FDescribedType = user->FDescribedSubType = 0;
    user->FDescribedLength = user->FDescribedScale = 0;
  }
  if (!FMacrosApplied) {
    // Without rewriting, both areas come from the same text, so position i means the same
    // parameter in both.
    Integer count = std::min(FUserParams->Count(), FStatementParams->Count());
    for (Integer i = 0; i < count; ++i) {
      TTRMXSQLVAR* user = FUserParams->Vars(i);
      XSQLVAR* described = FStatementParams->Vars(i)->Data();
      // The low bit of sqltype says that NULL is allowed. It is masked off for comparing types,
      // and takeDescription keeps the user variable's own bit while it replaces the type.
      Integer describedType = described->sqltype & ~1;
      XSQLVAR* rec = user->Data();
      auto takeDescription = [&] {
        rec->sqltype = static_cast<ISC_SHORT>(describedType | (rec->sqltype & 1));
        rec->sqlscale = described->sqlscale;
        rec->sqllen = described->sqllen;
        rec->sqlsubtype = described->sqlsubtype;
        // A VARYING value starts with a two-byte length, so a described length of 10 needs 12
        // bytes. At least one byte is allocated, even for a length of 0.
        Integer bytes = described->sqllen + (describedType == SQL_VARYING ? 2 : 0);
        user->ResizeData(bytes > 0 ? bytes : 1);
      };
      if (user->IsNull()) {
        takeDescription();
        // A parameter without a value takes the description as it is and is marked NULL again over
        // the resized buffer.
        user->DoSetNull(true);
      } else if (IsBlobOrArray(describedType) && !IsBlobOrArray(user->SQLType())) {
        // A value set as text for a blob parameter has to be read before takeDescription changes
        // the type, and is then stored again as blob content. For an array the text stays empty
        // and is not stored.
        AnsiString text;
        WideString wide;
        if (describedType != SQL_ARRAY) {
          text = user->SQLType() == SQL_TEXT ? user->RawText() : user->AsString();
          // A wide text set before preparing was kept as 8-bit bytes; a
          // Unicode text blob must receive it whole.
          if (!user->FWideText.empty() && WideToAnsi(user->FWideText) == text)
            wide = user->FWideText;
        }
        takeDescription();
        user->FDescribedType = describedType;
        FStatementParams->Vars(i)->FDescribedType = describedType;
        user->FDescribedSubType = described->sqlsubtype;
        if (describedType != SQL_ARRAY) {
          user->SetOwnText(
              text, wide,
              wide.empty() ? TTRMXSQLVAR::TextInput::Ansi : TTRMXSQLVAR::TextInput::Wide, false);
          user->AfterChange();
        }
      }
    }
  }
  FStatementParams->AfterDescribe();
  if (FMacrosApplied)
    RestoreParamValues(FStatementParams.get());
}

void TTRMQuery::FixParamTypesAfterMacros() {
  FExtraParamNames->Clear();
  if (!FMacrosApplied)
    return;
  for (Integer i = 0; i < FUserParams->Count(); ++i) {
    TTRMXSQLVAR* user = FUserParams->Vars(i);
    if (user->FMacro)
      continue;
    // The areas differ in count and order once macros are replaced, so parameters are matched by
    // name here and not by position.
    auto it = FStatementParams->FNameIndex.find(user->Name());
    if (it == FStatementParams->FNameIndex.end())
      continue;
    TTRMXSQLVAR* stmt = FStatementParams->Vars(it->second);
    Integer stmtType = stmt->SQLType(), userType = user->SQLType();
    if ((stmtType == SQL_TIMESTAMP || stmtType == SQL_TYPE_DATE) &&
        (userType == SQL_FLOAT || userType == SQL_DOUBLE || userType == SQL_D_FLOAT ||
         userType == SQL_INT64)) {
      // A number set for a date parameter is taken as a date-time value, so the server receives
      // the type it described.
      user->SetAsDateTime(user->AsFloat());
    } else if (IsBlobOrArray(stmtType) && stmtType != userType) {
      bool wasNull = user->IsNull();
      AnsiString text = stmtType == SQL_ARRAY ? AnsiString() : user->AsString();
      user->Data()->sqlsubtype = stmt->Data()->sqlsubtype;
      if (wasNull) {
        user->SetIsNull(true);
        user->SetAsQuad(stmt->AsQuad());
        user->SetIsNull(true);
      } else {
        user->SetAsString(text);
      }
    }
  }
  for (Integer i = 0; i < FStatementParams->Count(); ++i) {
    const AnsiString& name = FStatementParams->Vars(i)->Name();
    // A name the user's text lacks can come from a macro's value: if a macro is replaced by "A =
    // :X", X exists in the statement but not in FUserParams.
    if (!FUserParams->HasName(name))
      FExtraParamNames->Add(name);
  }
}

// ---------------------------------------------------------------------------
// Executing

// What both ways of executing begin with: BeforeExecute, the transaction
// (started when the options say so), cleared columns and the execute notice.
TTRMTransaction* TTRMQuery::BeginExecute() {
  // The event runs before the transaction is read, so a handler can still assign one or set
  // parameters.
  if (BeforeExecute)
    BeforeExecute(this);
  TTRMTransaction* tr = Transaction();
  if (!tr)
    RaiseClientError(22, {DottedComponentName(this)});
  // Values of an earlier run are cleared first, so that they cannot be taken for results if this
  // run fails.
  FColumns->SetAllNull();
  AutoStartTransaction();
  tr->NotifySQLExecute(this, 0);
  return tr;
}

void TTRMQuery::ExecQuery() {
  TFlagSetter inExecute(FInExecute);
  // DDL goes out in a single call without a handle of its own, so none of the steps below apply to
  // it.
  if (FParser->Kind() == sqlkDDL) {
    ExecuteImmediate();
    return;
  }
  TTRMTransaction* tr = BeginExecute();

  // With parameters Prepare is called on every run, even if already prepared: a changed macro or a
  // value turned to or from NULL may need another text. If nothing changed it returns early and
  // the handle is reused.
  if ((FParamsEnabled && FUserParams->Count() > 0) || !FPrepared)
    Prepare();
  // Blobs are written before InputArea copies the values, because what the statement receives is
  // the id of the finished blob.
  WriteBlobParams();
  TTRMXSQLDA* input = InputArea();
  XSQLDA* inputArea = input->RecordArea();
  TTRMDatabase* db = Database();
  IIBClientLibrary* lib = db->ClientLibrary();
  unsigned short dialect = static_cast<unsigned short>(db->SQLDialect());

  ReportBeforeExecute(this);
  // Times are unsigned tick counts, so the difference stays right when the counter wraps: from
  // 0xFFFFFFF0 to 0x10 is 32 ticks.
  Cardinal started = GetTickCount();
  FExecTime = started;
  try {
    switch (FStatementType) {
      case SQLSelect:
      case SQLSelectForUpdate:
        if (FOpen)
          Close();
        // For a select this opens the cursor without fetching. The state flags below are set after
        // the call has succeeded, so a failed execute leaves the query closed.
        CheckStatus(lib->isc_dsql_execute(StatusVector(), TRHandle(), &FHandle, dialect, inputArea),
                    true);
        FOpen = true;
        FAtStart = true;
        FAtEnd = false;
        FRecordCount = 0;
        FColumns->SetAllNull();
        // The execution is reported before the first row is fetched.
        ReportExecuted(this);
        if (GoToFirstRecordOnExecute)
          Next();
        break;
      case SQLExecProcedure: {
        // A procedure returns its single row with the call itself, straight into FColumns; there
        // is no cursor, so FOpen stays as it is and FProcRowReady marks the row.
        ISC_STATUS status = lib->isc_dsql_execute2(StatusVector(), TRHandle(), &FHandle, dialect,
                                                   inputArea, FColumns->RecordArea());
        // A failed procedure is reported as executed before its error; the
        // report may call the client library, which overwrites the status.
        bool failed = CheckStatus(status, false) > 0;
        std::array<ISC_STATUS, StatusVectorLength> failure;
        std::copy_n(StatusVector(), StatusVectorLength, failure.begin());
        ReportExecuted(this);
        if (failed) {
          std::copy(failure.begin(), failure.end(), StatusVector());
          RaiseStatusError(lib, this);
        }
        FProcRowReady = true;
        break;
      }
      // The server reports COMMIT RETAIN and ROLLBACK RETAIN as these too.
      case SQLCommit:
        // The commit is done through the transaction object and not by executing the statement, so
        // that the object's state and its other statements follow.
        if (SaysRetain(FParser->Text()))
          tr->CommitRetaining();
        else
          tr->Commit();
        ReportExecuted(this);
        break;
      case SQLRollback:
        if (SaysRetain(FParser->Text()))
          tr->RollBackRetaining();
        else
          tr->RollBack();
        ReportExecuted(this);
        break;
      default:
        CheckStatus(lib->isc_dsql_execute(StatusVector(), TRHandle(), &FHandle, dialect, inputArea),
                    true);
        ReportExecuted(this);
    }
    FExecTime = GetTickCount() - started;
    // The values sent are remembered, and NeedsReprepare compares the next run's values with them.
    if (FParamsEnabled && FUserParams->Count() > 0)
      SaveParamValues(FUserParams.get());
    AfterExecuteSteps();
    TraceExecuted(this);
  } catch (const Exception& e) {
    FExecTime = GetTickCount() - started;
    ReportExecuteError(this, e.Message());
    throw;
  }
  // An open cursor still needs its handle for fetching. With qoFreeHandleAfterExecute the handle
  // then goes later, in Eof or Close; other statements give it up here.
  if (FOpen)
    return;
  if (Options.Contains(qoFreeHandleAfterExecute))
    FreeHandle();
}

TTRMXSQLDA* TTRMQuery::InputParams() const {
  return UsesStatementParams() ? FStatementParams.get() : FUserParams.get();
}

bool TTRMQuery::UsesStatementParams() const {
  // The second area is used when a macro or a NULL comparison was rewritten, because a rewritten
  // parameter has no marker in the server's text and the two areas no longer line up.
  return FMacrosApplied && FParamsEnabled && FUserParams->Count() > 0;
}

TTRMXSQLDA* TTRMQuery::InputArea() {
  if (UsesStatementParams()) {
    // Values set before the first prepare take the server's types first:
    // a BOOLEAN set then is held as a number, which the server refuses.
    if (FUserParams->HasPending())
      FUserParams->ApplyPendingSettings();
    // Brings the user's values into the statement's area, where a parameter replaced by IS NULL
    // has no entry.
    FStatementParams->AssignValues(FUserParams.get());
    FStatementParams->ConvertNumericTexts();
    return FStatementParams.get();
  }
  if (FUserParams->HasPending())
    FUserParams->ApplyPendingSettings();
  FUserParams->ConvertNumericTexts();
  return FUserParams.get();
}

// Held blob contents become new blobs; the parameters then carry their ids.
void TTRMQuery::WriteBlobParams() {
  // Values set before the first prepare take the server's types first: a
  // long text held for a blob is then in the connection's encoding.
  if (FUserParams->HasPending())
    FUserParams->ApplyPendingSettings();
  // The flag spares the walk over the parameters on runs where no blob content is held.
  if (!FHasBlobData)
    return;
  TTRMTransaction* tr = Transaction();
  for (Integer i = 0; i < FUserParams->Count(); ++i) {
    TTRMXSQLVAR* var = FUserParams->Vars(i);
    TMemoryStream* data = var->BlobData();
    if (!data)
      continue;
    // A blob is created inside a transaction, so one has to be active before the stream starts
    // writing.
    AutoStartTransaction();
    TTRMBlobStream stream;
    stream.SetDatabase(Database());
    stream.SetTransaction(tr);
    stream.SetMode(bmWrite);
    stream.SetSubType(var->ServerSubtype());
    // The position is set back to the start, since filling the content may have left it at the
    // end.
    data->SetPosition(0);
    stream.LoadFromStream(data, false);
    stream.Finalize(false, false);
    // The id is taken after Finalize, when the blob is complete; from here the parameter refers to
    // the stored blob.
    var->SetWrittenBlob(stream.BlobID());
  }
}

void TTRMQuery::AfterExecuteSteps() {
  if (AfterExecute)
    AfterExecute(this);
  TTRMTransaction* tr = Transaction();
  // The second argument tells the two notices apart: 0 before the execution, sent by BeginExecute,
  // and 1 after it.
  if (tr)
    tr->NotifySQLExecute(this, 1);
  FUserParams->ClearModified();
  FMacrosChanged = false;
  // Held contents are dropped after a successful run. After a failed one this step is not reached,
  // so they are still there for another attempt.
  for (Integer i = 0; i < FUserParams->Count(); ++i)
    FUserParams->Vars(i)->FreeBlobData();
  FHasBlobData = false;
  // The commit comes last, after the event and the notice, so a handler of AfterExecute still
  // works inside the statement's transaction.
  if (Options.Contains(qoAutoCommit) && tr) {
    if (tr->TimeoutAction == TACommitRetaining)
      tr->CommitRetaining();
    else
      tr->Commit();
  }
}

void TTRMQuery::ExecuteImmediate() {
  BeginExecute();
  // ProcessSQLChange leaves FServerText empty when the text has parameters or macros. An empty
  // text therefore means that it has yet to be built from the macros' present values.
  if (FServerText.empty() || FMacrosChanged)
    RebuildServerText();
  EncodeServerText();
  WriteBlobParams();
  TTRMXSQLDA* input = InputArea();
  // A handle from an earlier preparation is of no use here and is released. The statement is sent
  // with the connection's and the transaction's handles alone.
  FreeHandle();
  TTRMDatabase* db = Database();
  FLink->CheckDatabase();
  ReportBeforeExecute(this);
  Cardinal started = GetTickCount();
  try {
    CheckStatus(db->ClientLibrary()->isc_dsql_execute_immediate(
                    StatusVector(), DBHandle(), TRHandle(), 0, FServerText.c_str(),
                    static_cast<unsigned short>(db->SQLDialect()), input->RecordArea()),
                true);
  } catch (const Exception& e) {
    FExecTime = GetTickCount() - started;
    ReportExecuteError(this, e.Message());
    throw;
  }
  FExecTime = GetTickCount() - started;
  ReportExecuted(this);
  AfterExecuteSteps();
  TraceExecuted(this);
}

// ---------------------------------------------------------------------------
// Fetching and closing

TTRMXSQLDA* TTRMQuery::Next() {
  // Tested before FOpen, so calling again after the last row answers null instead of raising.
  if (FAtEnd)
    return nullptr;
  if (!FOpen)
    RaiseClientError(29, {"fetch next record", DottedComponentName(this)});
  if (OnFetchRecord) {
    bool stop = false;
    // The handler gets the number of rows fetched so far, 0 before the first. Setting stop raises
    // the silent abort exception, except while the form is loading.
    OnFetchRecord(this, FRecordCount, stop);
    if (stop && !IsLoading())
      Abort();
  }
  TTRMDatabase* db = Database();
  IIBClientLibrary* lib = db->ClientLibrary();
  ISC_STATUS status =
      lib->isc_dsql_fetch(StatusVector(), &FHandle, static_cast<unsigned short>(db->SQLDialect()),
                          FColumns->RecordArea());
  ISC_STATUS code = CheckStatus(status, false);
  // A fetch answers 0 for a row and 100 when no rows are left, so 100 must not be treated as an
  // error here; CheckStatus is called without raising for that reason.
  if (code <= 0) {
    ++FRecordCount;
    FAtStart = false;
    ReportFetch(this);
    return FColumns.get();
  }
  // A cursor error is treated like the end of the rows, so the caller sees Eof and no exception.
  if (code == 100 || CheckStatusVector({isc_dsql_cursor_err})) {
    FAtEnd = true;
    ReportFetch(this);
    return nullptr;
  }
  CloseAndRaiseFetchError();
  // Reached when the error handler suppressed the exception; the caller then sees no row.
  return nullptr;
}

// Closing the cursor is a client call of its own and overwrites the thread's
// status vector: the fetch's error is kept aside and raised afterwards, and a
// failure to close (the connection may be gone) gives way to it.
void TTRMQuery::CloseAndRaiseFetchError() {
  std::array<ISC_STATUS, StatusVectorLength> fetchStatus;
  std::copy_n(StatusVector(), StatusVectorLength, fetchStatus.begin());
  try {
    Close();
  } catch (const Exception&) {
  }
  std::copy(fetchStatus.begin(), fetchStatus.end(), StatusVector());
  RaiseStatusError(Database()->ClientLibrary(), this);
}

bool TTRMQuery::Eof() {
  // With the option set, the handle is dropped as soon as the end is noticed. FreeHandle also
  // empties FColumns, so the last row's values must be read before Eof is asked.
  if (FAtEnd && FOpen && Options.Contains(qoFreeHandleAfterExecute))
    FreeHandle();
  return FAtEnd || !FOpen;
}

void TTRMQuery::Close() {
  // The reset runs on every way out, including an exception from the status check, so the query
  // counts as closed even if the server refused. Errors from FreeHandle are swallowed, because an
  // exception must not leave a destructor.
  struct TReset {
    TTRMQuery* Query;
    ~TReset() {
      Query->FAtEnd = Query->FAtStart = Query->FOpen = Query->FProcRowReady = false;
      if (Query->Options.Contains(qoFreeHandleAfterExecute)) {
        try {
          Query->FreeHandle();
        } catch (const Exception&) {
        }
      }
    }
  } reset{this};
  TTRMDatabase* db = Database();
  // The server holds a cursor for the select kinds alone. Without a live connection there is
  // nothing to tell it, and the flags are just reset.
  if (FHandle && FOpen && db && db->Connected() &&
      (FStatementType == SQLSelect || FStatementType == SQLSelectForUpdate)) {
    ISC_STATUS code = CheckStatus(
        db->ClientLibrary()->isc_dsql_free_statement(StatusVector(), &FHandle, DSQL_close), false);
    // A handle that is no longer valid or a cursor already closed means that the goal is reached,
    // so these two errors are ignored.
    if (code > 0 && !CheckStatusVector({isc_bad_stmt_handle, isc_dsql_cursor_close_err}))
      RaiseStatusError(db->ClientLibrary(), this);
  }
}

void TTRMQuery::FreeHandle() {
  // As in Close, the state is reset even when the drop fails: a handle left behind would be used
  // again by the next call.
  struct TReset {
    TTRMQuery* Query;
    ~TReset() {
      Query->FPrepared = false;
      Query->FHandle = 0;
    }
  } reset{this};
  // The columns describe the result of this handle, so they go with it. Pointers to variables
  // obtained from FColumns must not be used after this.
  FColumns->Resize(0);
  TTRMDatabase* db = Database();
  if (FHandle && db && db->Connected()) {
    ISC_STATUS code = CheckStatus(
        db->ClientLibrary()->isc_dsql_free_statement(StatusVector(), &FHandle, DSQL_drop), false);
    if (code > 0 && !CheckStatusVector({isc_bad_stmt_handle}))
      RaiseStatusError(db->ClientLibrary(), this);
    // Makes Next answer null and Eof answer True, since nothing can be fetched without a handle.
    FAtEnd = true;
  }
}

// ---------------------------------------------------------------------------
// Statement information

Integer TTRMQuery::RowsAffected() {
  if (!FPrepared)
    Prepare();
  IIBClientLibrary* lib = Database()->ClientLibrary();
  const char item = isc_info_sql_records;
  std::vector<char> answer = StatementInfo(&item, 1, 255);
  if (answer[0] == isc_info_end)
    return 0;
  if (answer[0] != isc_info_sql_records)
    RaiseClientError(0);
  Integer length = lib->isc_vax_integer(answer.data() + 1, 2);
  // If the counters do not fit the first buffer, the question is asked again with room for them
  // plus the three bytes of item and length.
  if (length > 255)
    answer = StatementInfo(&item, 1, static_cast<size_t>(length) + 3);
  Integer counts[4] = {};  // selected, inserted, updated, deleted
  // Behind the three-byte head come the counters, each with a kind byte, a two-byte length and the
  // value. With a four-byte value the first one takes bytes 3 to 9 and the next starts at 10.
  size_t pos = 3;
  while (pos < answer.size() && answer[pos] != isc_info_end) {
    char kind = answer[pos];
    if (kind < isc_info_req_select_count || kind > isc_info_req_delete_count)
      RaiseClientError(0);
    short size = static_cast<short>(lib->isc_vax_integer(answer.data() + pos + 1, 2));
    // The four kinds have consecutive codes from select to delete, so the distance from the first
    // is the index into counts.
    counts[kind - isc_info_req_select_count] = lib->isc_vax_integer(answer.data() + pos + 3, size);
    pos += 3 + static_cast<size_t>(size);
  }
  switch (FStatementType) {
    case SQLSelect:
      return counts[0];
    case SQLInsert:
      return counts[1];
    case SQLUpdate:
      return counts[2];
    case SQLDelete:
      return counts[3];
    default:
      // Other statements, such as a procedure call, may have touched rows in several ways, so they
      // report the sum.
      return counts[0] + counts[1] + counts[2] + counts[3];
  }
}

AnsiString TTRMQuery::Plan() {
  if (!FPrepared || !IsDataStatement(FStatementType))
    return AnsiString();
  TTRMDatabase* db = Database();
  const char item = isc_info_sql_get_plan;
  std::vector<char> answer = StatementInfo(&item, 1, 16385);
  if (answer[0] != isc_info_sql_get_plan)
    return AnsiString();
  Integer length = db->ClientLibrary()->isc_vax_integer(answer.data() + 1, 2);
  AnsiString plan(answer.data() + 3, static_cast<size_t>(length));
  // The plan can begin with line breaks. The set of blanks contains a zero byte, so its length of
  // 5 has to be given explicitly.
  size_t first = plan.find_first_not_of(std::string("\0\t\n\r ", 5));
  plan = first == AnsiString::npos ? AnsiString() : plan.substr(first);
  return db->NameFromServer(plan);
}

void TTRMQuery::ReadTableAliases() {
  // The aliases belong to one preparation: Prepare clears FAliasesRead, and a statement that lost
  // its handle is prepared again first.
  if (FAliasesRead && FPrepared)
    return;
  if (!FPrepared)
    Prepare();
  Integer count = FColumns->Count();
  // The list is indexed like FColumns, with an empty text where no alias is known.
  FTableAliases.assign(static_cast<size_t>(count), AnsiString());
  TTRMDatabase* db = Database();
  if (db->GetIsFirebird() && db->GetServerMajorVersion() >= 2) {
    IIBClientLibrary* lib = db->ClientLibrary();
    const char items[] = {isc_info_sql_select, isc_info_sql_describe_vars, isc_info_sql_sqlda_seq,
                          isc_info_sql_relation_alias, isc_info_sql_describe_end};
    std::vector<char> answer = StatementInfo(items, sizeof items, 32767);
    if (answer[0] == isc_info_sql_select && answer[1] == isc_info_sql_describe_vars) {
      size_t pos = 2;
      // Skips the count of columns. With two leading bytes, a two-byte length and a four-byte
      // count, the first item of a column starts at byte 8.
      pos += 2 + static_cast<size_t>(lib->isc_vax_integer(answer.data() + pos, 2));
      Integer column = -1;
      while (pos + 3 <= answer.size() && answer[pos] != isc_info_end) {
        char item = answer[pos];
        // The end mark of a column is a single byte without length or value, so it must not go
        // through the step of 3 + size below.
        if (item == isc_info_sql_describe_end) {
          ++pos;
          continue;
        }
        short size = static_cast<short>(lib->isc_vax_integer(answer.data() + pos + 1, 2));
        const char* value = answer.data() + pos + 3;
        if (item == isc_info_sql_sqlda_seq) {
          // The server numbers columns from 1, the list from 0. The alias items that follow belong
          // to this column until the next number arrives.
          column = lib->isc_vax_integer(value, size) - 1;
        } else if (item == isc_info_sql_relation_alias && column >= 0 && column < count) {
          // In the connection's character set, as the statement's texts.
          AnsiString alias(value, static_cast<size_t>(size));
          FTableAliases[static_cast<size_t>(column)] =
              db->IsUnicodeCharset() ? Utf8ToAnsi(alias) : db->NameFromServer(alias.substr(0, 31));
        } else if (item == isc_info_truncated) {
          break;
        }
        pos += 3 + static_cast<size_t>(size);
      }
    }
    // Columns for which the server gave no alias fall back to the table name, so a table used
    // without an alias can still be addressed.
    for (Integer i = 0; i < count; ++i)
      if (FTableAliases[static_cast<size_t>(i)].empty())
        FTableAliases[static_cast<size_t>(i)] = FColumns->Vars(i)->RelationName();
  } else {
    AnsiString text;
    // Older servers do not report aliases, so they are looked up in the SQL itself, with the
    // macros replaced, as a macro may supply the table. Passing false leaves FMacrosApplied alone.
    BuildExecutableSQL(false, text);
    for (Integer i = 0; i < count; ++i) {
      AnsiString relation = FColumns->Vars(i)->RelationName();
      if (relation.empty())
        continue;
      // A name that needs exact quoting stands in quotes in the SQL, so it is searched for in that
      // form.
      if (IsExactIdentifierQuotingNeeded(relation))
        relation = "\"" + relation + "\"";
      FTableAliases[static_cast<size_t>(i)] = AliasOfTable(text, relation);
    }
  }
  FAliasesRead = true;
}

AnsiString TTRMQuery::TableAliasForField(const AnsiString& fieldName) {
  TTRMXSQLVAR* field = FindField(fieldName);
  if (!field)
    return AnsiString();
  ReadTableAliases();
  AnsiString alias = FTableAliases[static_cast<size_t>(field->Index())];
  // The result is meant to go into an SQL text, so an alias that needs quotes gets them.
  if (IsExactIdentifierQuotingNeeded(alias))
    alias = "\"" + alias + "\"";
  return alias;
}

// ---------------------------------------------------------------------------
// Result columns

Integer TTRMQuery::FieldCount() {
  return FColumns ? FColumns->Count() : 0;
}

TTRMXSQLVAR* TTRMQuery::Fields(Integer index) const {
  if (index < 0 || index >= FColumns->Count())
    RaiseClientError(41, {"Field No: " + IntToStr(index)});
  return FColumns->Vars(index);
}

TTRMXSQLVAR* TTRMQuery::FindField(const AnsiString& name) const {
  return FColumns->FindByName(name);
}

TTRMXSQLVAR* TTRMQuery::FieldByName(const AnsiString& name) const {
  TTRMXSQLVAR* field = FindField(name);
  if (!field)
    RaiseClientError(41, {name});
  return field;
}

Integer TTRMQuery::FieldIndex(const AnsiString& name) const {
  TTRMXSQLVAR* field = FindField(name);
  return field ? field->Index() : -1;
}

TTRMXSQLVAR* TTRMQuery::FindFieldByOrigin(const AnsiString& relationName,
                                          const AnsiString& fieldName) const {
  TTRMDatabase* db = Database();
  // Below dialect 3 names have no quoted form and the server keeps them in upper case, so "id" has
  // to be looked for as "ID". In dialect 3 the names are compared as given, unless UpperOldNames
  // is set.
  bool upper = !db || db->SQLDialect() < 3 || db->UpperOldNames;
  AnsiString relation = upper ? AsciiUpperCase(relationName) : relationName;
  AnsiString field = upper ? AsciiUpperCase(fieldName) : fieldName;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TTRMXSQLVAR* var = FColumns->Vars(i);
    if (var->RelationName() == relation && var->SQLName() == field)
      return var;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Parameters

TTRMXSQLDA* TTRMQuery::Params() {
  // The text may not have been scanned yet when a caller first asks for parameters, so the scan is
  // made up for here.
  if (!FUserParams->RecordArea() && !FSQLProcessed)
    ProcessSQLChange();
  return FUserParams.get();
}

TTRMXSQLVAR* TTRMQuery::FindParam(const AnsiString& name) {
  return Params()->FindByName(name);
}

TTRMXSQLVAR* TTRMQuery::ParamByName(const AnsiString& name) {
  if (TTRMXSQLVAR* param = FindParam(name))
    return param;
  // For an EXECUTE statement a name that is no parameter is looked up among the result columns, so
  // output values can be read the same way. FieldByName raises if it is not there either.
  if (IsExecuteStatement())
    return FieldByName(name);
  throw Exception(
      Format("Parameter \"%s\" does not exist in %s", {name, DottedComponentName(this)}));
}

bool TTRMQuery::IsExecuteStatement() const {
  AnsiString text = TrimLeft(FSQL->Text());
  return AsciiUpperCase(text.substr(0, 8)) == "EXECUTE ";
}

Integer TTRMQuery::ParamCount() {
  return Params()->Count();
}

AnsiString TTRMQuery::ParamName(Integer index) {
  return Params()->Vars(index)->Name();
}

bool TTRMQuery::FieldExist(const AnsiString& name, Integer& index) {
  index = FieldIndex(name);
  return index >= 0;
}

bool TTRMQuery::ParamExist(const AnsiString& name, Integer& index) {
  TTRMXSQLVAR* param = FindParam(name);
  index = param && param->FArea == FUserParams.get() ? param->Index() : -1;
  return index >= 0;
}

Variant TTRMQuery::FieldValue(const AnsiString& name, bool) {
  return FieldByName(name)->AsVariant();
}

Variant TTRMQuery::FieldValueByIndex(Integer index, bool) {
  return Fields(index)->AsVariant();
}

Variant TTRMQuery::ParamValue(const AnsiString& name) {
  return ParamByName(name)->AsVariant();
}

Variant TTRMQuery::ParamValueByIndex(Integer index) {
  return Params()->Vars(index)->AsVariant();
}

void TTRMQuery::SetParamValue(Integer index, const Variant& value) {
  Params()->Vars(index)->SetAsVariant(value);
}

AnsiString TTRMQuery::FieldName(Integer index) {
  return Fields(index)->Name();
}

// ---------------------------------------------------------------------------
// The SQL text

void TTRMQuery::SQLChanging(TObject*) {
  // In the designer an open query is simply closed; in a running program changing the text under
  // an open cursor is an error. The test comes first, so a refused change leaves the conditions
  // and the handle untouched.
  if (InDesigner())
    Close();
  else if (FOpen)
    RaiseClientError(28, {"change sql text", DottedComponentName(this)});
  // A new text starts from the one the conditions were applied to; the
  // saved text then belongs to no text any more.
  if (!FConditions->Busy()) {
    FConditions->RestoreSQL();
    FConditions->ForgetSavedSQL();
  }
  if (OnSQLChanging)
    OnSQLChanging(this);
  // The handle was prepared for the text that is about to change.
  if (FHandle)
    FreeHandle();
  FMacrosChanged = false;
}

void TTRMQuery::RestoreConditionedSQL() {
  // The conditions can be absent, since they are created after the lines and released before them.
  if (FConditions && !FConditions->Busy())
    FConditions->RestoreSQL();
}

void TTRMQuery::SQLChanged(TObject*) {
  ProcessSQLChange();
}

void TTRMQuery::ProcessSQLChange() {
  // The parser is given the new text even inside a BeginModifySQLText block, so that clause edits
  // work on the latest text; the scan for parameters waits until the block ends.
  FParser->SetSQLText(FSQL->Text());
  if (FModifyDepth >= 1)
    return;
  ++FChangeCount;
  // "-1" stands for not yet determined. An empty text could not serve, as it may be the answer for
  // a statement that modifies no table.
  FModifiedTableCache = "-1";
  FParamsEnabled = FParamCheck;
  // The quick look spares the full scan for texts without any marker. A hit there is just a hint;
  // PreprocessSQL decides what really is a parameter.
  bool noParams = !FParamCheck || FSQL->Count() == 0 || TextHasNoParams(FParser->Text());
  if (noParams) {
    FUserParams->Resize(0);
    FStatementParams->Resize(0);
    FServerText = FParser->Text();
  } else {
    PreprocessSQL(FParser->Text(), true);
    // With parameters the server's text depends on their values and is left empty until it is
    // built for a run.
    FServerText = FUserParams->Count() > 0 ? AnsiString() : FParser->Text();
  }
  FreeHandle();
  FSQLProcessed = true;
  // The text is new and in the program's code page, so it has to be encoded again before it is
  // sent.
  FTextEncoded = false;
}

bool TTRMQuery::TextHasNoParams(const AnsiString& text) const {
  size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    char next = i + 1 < n ? text[i + 1] : '\0';
    if (c == ':' || c == '?' || c == FMacroChar)
      return false;
    if (c == '\'' || c == '"') {
      size_t close = text.find(c, i + 1);
      if (close == AnsiString::npos)
        return true;
      // Markers inside quotes do not count. A doubled quote needs no special care: the first one
      // closes the string and the second opens the next.
      i = close;
    } else if (c == '/' && next == '*') {
      size_t close = text.find("*/", i + 2);
      if (close == AnsiString::npos)
        return true;
      i = close + 1;
    } else if (c == '-' && next == '-') {
      size_t close = text.find('\r', i + 2);
      if (close == AnsiString::npos)
        return true;
      i = close;
    }
  }
  return true;
}

namespace {

// Takes a statement text apart: each parameter (":name", "?name" or
// ":"quoted name"") and each macro ("@name", or "@@name@" with blanks
// inside) becomes an entry, and the text for the server gets "?" in place
// of a parameter's marker and blanks for names and macros. Strings and
// comments are copied as they stand. Parameters in the main WHERE clause
// are marked so that a NULL comparison can later be rewritten.
class TParamScanner {
 public:
  using TParseError = std::function<void(const char* detail)>;

  TParamScanner(const AnsiString& text, TSQLStatementKind kind, char macroChar,
                TParseError parseError)
      : FText(text),
        FLength(static_cast<Integer>(text.size())),
        FParamsRecognised(kind != sqlkDDL),
        FExecBlock(kind == sqlkExecBlock),
        FTrackWhere(kind != sqlkExecProc && kind != sqlkExecBlock),
        FMacroChar(macroChar),
        FParseError(std::move(parseError)) {
    // The output has the length of the input, since markers and names are replaced character by
    // character.
    Out.reserve(text.size());
  }

  // False when a name is missing and lenient is set (a form being loaded
  // keeps its text as it is); otherwise such a text raises.
  bool Scan(bool lenient) {
    for (FPos = 0; FPos < FLength; ++FPos) {
      // The WHERE clause is tracked in plain text alone, so brackets and keywords inside strings,
      // comments and names do not disturb it.
      if (FState == TState::Normal && FTrackWhere && TrackWhere())
        continue;
      switch (FState) {
        case TState::Normal:
          NormalChar();
          break;
        case TState::String:
          StringChar();
          break;
        case TState::LineComment:
          LineCommentChar();
          break;
        case TState::BlockComment:
          BlockCommentChar();
          break;
        case TState::ParamName:
        case TState::MacroName:
          if (!NameChar(lenient))
            return false;
          break;
      }
    }
    return CheckEnd(lenient);
  }

  AnsiString Out;
  std::vector<TScannedParam> Entries;

 private:
  enum class TState { Normal, String, LineComment, BlockComment, ParamName, MacroName };

  // Answers a zero byte outside the text, so the code can look ahead at the last character and
  // treat the end like a character that ends a name.
  char At(Integer i) const { return i >= 0 && i < FLength ? FText[static_cast<size_t>(i)] : '\0'; }

  bool CommentStartsAt(Integer i) const {
    return (At(i) == '-' && At(i + 1) == '-') || (At(i) == '/' && At(i + 1) == '*');
  }

  // Notes where the main WHERE clause starts and ends; true when the
  // keyword itself was copied.
  bool TrackWhere() {
    const char c = At(FPos);
    if (!FInWhere) {
      if (!IsWhereAt(FText, FPos + 1))
        return false;
      FInWhere = true;
      FDepth = 0;
      Out += FText.substr(static_cast<size_t>(FPos), 5);
      // The keyword has five characters; the loop in Scan adds the fifth step.
      FPos += 4;
      return true;
    }
    if (c == '(')
      ++FDepth;
    if (c == ')')
      --FDepth;
    // Depth counts brackets opened since WHERE. In "(SELECT A FROM T WHERE B = :B)" the last
    // bracket takes it to -1, which shows that the clause ended with its sub-select.
    if (FDepth < 0 || IsEndOfWhereAt(FText, FPos + 1))
      FInWhere = false;
    return false;
  }

  void StartName(TState state) {
    FState = state;
    FCurrent = TScannedParam();
    // Positions are kept 1-based, so a marker at index 11 gets Start 12.
    FCurrent.Start = FPos + 1;
    FQuoted = false;
  }

  void NormalChar() {
    char c = At(FPos);
    const char next = At(FPos + 1);
    if (c == '\'' || c == '"') {
      FState = TState::String;
      FQuote = c;
    } else if (c == '-' && next == '-') {
      Out += c;
      c = At(++FPos);
      FState = TState::LineComment;
    } else if (c == '/' && next == '*') {
      Out += c;
      c = At(++FPos);
      FState = TState::BlockComment;
    } else if ((c == ':' || c == '?') && FParamsRecognised && FParamsAllowed) {
      StartName(TState::ParamName);
      Out += '?';
      return;
    } else if (c == FMacroChar) {
      StartName(TState::MacroName);
      FSingle = next != FMacroChar;
      // The entry's name keeps one macro character in front, which is how BuildParamArea tells
      // macros from parameters. In the "@@" form the second character is added by NameChar as the
      // first one of the name.
      if (FSingle)
        FCurrent.Name = AnsiString(1, FMacroChar);
      Out += ' ';
      return;
    } else if (FExecBlock && (c == 'A' || c == 'a') && FPos + 2 < FLength &&
               (next == 'S' || next == 's') && IsBlockDelimiter(At(FPos + 2))) {
      // Inside an EXECUTE BLOCK's body ":name" is a variable, not a parameter.
      FParamsAllowed = false;
    }
    Out += c;
  }

  void StringChar() {
    char c = At(FPos);
    if (c == FQuote) {
      // A doubled quote stands for one quote inside the string. Both are copied and the state
      // stays String, so "it''s :x" holds no parameter.
      if (At(FPos + 1) == FQuote) {
        Out += c;
        c = At(++FPos);
      } else {
        FState = TState::Normal;
      }
    }
    Out += c;
  }

  void LineCommentChar() {
    const char c = At(FPos);
    if (c == '\0' || c == '\n' || c == '\r')
      FState = TState::Normal;
    Out += c;
  }

  void BlockCommentChar() {
    char c = At(FPos);
    if (c == '*' && At(FPos + 1) == '/') {
      Out += c;
      c = At(++FPos);
      FState = TState::Normal;
    }
    Out += c;
  }

  // One character of a parameter's or macro's name; false when a name is
  // missing and lenient is set.
  bool NameChar(bool lenient) {
    const bool isParam = FState == TState::ParamName;
    const char c = At(FPos);
    const char next = At(FPos + 1);
    if (c == '"' && !FQuoted) {
      FQuoted = true;
      Out += ' ';
      if (next == '"')
        FParseError("Parameter name expected");
      return true;
    }
    // Reached with the first character of a name, as later ones are checked by looking ahead. A
    // marker followed by a blank thus has no name: an error, or the end of the scan while a form
    // loads.
    if (!FQuoted && !IsNameChar(c) &&
        (isParam || (FSingle && (c == ' ' || c == '\r' || c == '\n')))) {
      if (lenient)
        return false;
      FParseError("Parameter name expected");
    }
    FCurrent.Name += c;
    Out += ' ';
    // The closing quote is consumed here and belongs to the entry: a quoted parameter of one
    // letter at the start of the text has Start 1 and End 4, with "?" and three blanks in the
    // output.
    if (FQuoted && next == '"') {
      Out += ' ';
      ++FPos;
      Finish(FPos, FPos + 1);
    } else if (!isParam && FSingle && !FQuoted &&
               (next == ' ' || next == '\r' || next == '\n' || next == '\0')) {
      Finish(FPos, FPos + 1);
    } else if (!isParam && !FSingle && !FQuoted && next == FMacroChar) {
      // The closing macro character belongs to the entry as well, so replacing the macro later
      // removes it too.
      Out += ' ';
      ++FPos;
      Finish(FPos, FPos + 1);
    } else if (isParam && !FQuoted && !IsNameChar(next)) {
      Finish(FPos, FPos + 1);
      // A comment that starts right after the name is read as a comment.
      if (FPos + 1 < FLength && !CommentStartsAt(FPos + 1)) {
        // The character after the name is copied here and does not pass through TrackWhere, so a
        // closing bracket has to be counted at this point. Without it, the clause of a sub-select
        // ending in ":B)" would seem to go on.
        if (FInWhere && next == ')' && --FDepth < 0)
          FInWhere = false;
        Out += next;
        ++FPos;
      }
    }
    return true;
  }

  // Ends the entry at endPos; a parameter in the WHERE clause followed by
  // an arithmetic operator is never rewritten to IS NULL.
  void Finish(Integer endPos, Integer after) {
    FCurrent.End = endPos + 1;
    FCurrent.Quoted = FQuoted;
    FCurrent.InWhere = FInWhere;
    Integer p = after;
    while (p < FLength && IsQueryBlank(At(p)))
      ++p;
    const char c = At(p);
    const char c2 = At(p + 1);
    const bool operatorFollows =
        c == '*' || c == '+' || c == '|' || (c == '-' && c2 != '-') || (c == '/' && c2 != '*');
    // In "A = :A + 1" the comparison is with the sum, and "A IS NULL + 1" would be no SQL, so an
    // operator after the parameter forbids the rewrite. The second characters tested above keep a
    // comment from counting as minus or divide.
    FCurrent.Rewritable = FInWhere && (p >= FLength || !operatorFollows);
    Entries.push_back(FCurrent);
    FState = TState::Normal;
  }

  bool CheckEnd(bool lenient) {
    if (FState == TState::String)
      FParseError("EOF in string detected");
    if (FState == TState::BlockComment)
      FParseError("EOF in comment detected");
    // The text ended within a name: the marker was the last character, or the closing quote or
    // macro character is missing.
    if (FState == TState::ParamName || FState == TState::MacroName) {
      if (lenient)
        return false;
      FParseError("Parameter name expected");
    }
    return true;
  }

  const AnsiString& FText;
  const Integer FLength;
  const bool FParamsRecognised;
  const bool FExecBlock;
  const bool FTrackWhere;
  const char FMacroChar;
  TParseError FParseError;
  Integer FPos = 0;
  TState FState = TState::Normal;
  char FQuote = 0;
  bool FParamsAllowed = true;
  bool FInWhere = false;
  bool FQuoted = false;
  bool FSingle = false;
  Integer FDepth = 0;
  TScannedParam FCurrent;
};

}  // namespace

void TTRMQuery::PreprocessSQL(const AnsiString& text, bool userPass) {
  if (!userPass)
    FTextEncoded = false;
  // Runs in one of two passes: over the user's text, which yields FUserParams, or over the text
  // with macros replaced, which yields FStatementParams and the server's text. The scanner keeps a
  // reference to text, which therefore has to outlive it.
  TParamScanner scanner(text, FParser->Kind(), FMacroChar, [this](const char* detail) {
    RaiseClientError(51, {DottedComponentName(this), detail});
  });
  if (!scanner.Scan(IsLoading()))
    return;
  if (!userPass)
    FServerText = scanner.Out;
  std::unique_ptr<TTRMXSQLDA> area = BuildParamArea(scanner.Entries, userPass);
  // The old values are moved before the old area is replaced, as the assignment below destroys it.
  KeepSameNamedParams(*area, userPass ? *FUserParams : *FStatementParams, userPass);
  if (userPass)
    FUserParams = std::move(area);
  else
    FStatementParams = std::move(area);
}

// The new area: one variable per entry (macros only in the user pass).
std::unique_ptr<TTRMXSQLDA> TTRMQuery::BuildParamArea(const std::vector<TScannedParam>& entries,
                                                      bool userPass) {
  auto area = std::make_unique<TTRMXSQLDA>(this, true);
  std::vector<const TScannedParam*> kept;
  // In the second pass macros are already replaced by their values, so an entry that looks like
  // one gets no variable.
  for (const TScannedParam& entry : entries)
    if (userPass || entry.Name.empty() || entry.Name[0] != FMacroChar)
      kept.push_back(&entry);
  area->Resize(static_cast<Integer>(kept.size()));
  TTRMXSQLDA* old = userPass ? FUserParams.get() : FStatementParams.get();
  area->FHasPending = old->FHasPending;
  for (size_t i = 0; i < kept.size(); ++i) {
    const TScannedParam& entry = *kept[i];
    TTRMXSQLVAR* var = area->FVars[i].get();
    Integer index = static_cast<Integer>(i);
    if (!entry.Name.empty() && entry.Name[0] == FMacroChar) {
      AnsiString body = entry.Name.substr(1);
      // A macro may carry its default after a percent sign. For "@tab%#X" the name is "tab" and
      // the default text "#X"; the "#" asks for quotes, so FMacroDefault is "X". Without a percent
      // sign the name is the whole body, cut at 255 characters.
      size_t percent = body.find('%');
      AnsiString name = body.substr(0, std::min<size_t>(percent, 255));
      AnsiString def = percent == AnsiString::npos ? AnsiString() : body.substr(percent + 1);
      area->RegisterName(name, index, false);
      var->FMacro = true;
      var->FQuotedMacro = !def.empty() && def[0] == '#';
      var->FMacroDefault = var->FQuotedMacro ? def.substr(1) : def;
      // The default is stored with its "#" still in front; BuildExecutableSQL takes it off when it
      // adds the quotes, so this macro becomes 'X' in the text.
      var->DoStore(SQL_TEXT, static_cast<Integer>(def.size()), def.data());
    } else {
      area->RegisterName(entry.Name, index, entry.Quoted);
      var->FMacro = false;
      var->DoSetNull(true);
      // Only the NULL bit is kept: the type stays 0, unknown, until a value is set or the server
      // describes the parameter.
      if (userPass)
        var->Data()->sqltype = static_cast<ISC_SHORT>(var->Data()->sqltype & 1);
      var->FValueSet = false;
      var->FWhereParam = entry.InWhere;
      var->FNullRewritable = entry.Rewritable;
    }
    // The positions refer to the text just scanned. For the user pass this is the parser's text,
    // in which BuildExecutableSQL makes its replacements.
    var->FTextStart = entry.Start;
    var->FTextEnd = entry.End;
    var->FChanged = false;
  }
  return area;
}

// Values of same-named parameters survive a change of the text: each one
// moves from the old area into the new one, taking the new position.
void TTRMQuery::KeepSameNamedParams(TTRMXSQLDA& newArea, TTRMXSQLDA& oldArea, bool userPass) {
  TTRMXSQLDA* area = &newArea;
  TTRMXSQLDA* old = &oldArea;
  bool macrosChanged = FMacrosChanged;
  FMacrosChanged = false;
  old->FLookupCache.clear();
  std::map<AnsiString, TTRMXSQLVAR*> keptByName;
  std::vector<TTRMXSQLVAR*> unmatched;
  for (Integer i = 0; i < area->FVarCount; ++i) {
    TTRMXSQLVAR* fresh = area->FVars[static_cast<size_t>(i)].get();
    auto it = old->FNameIndex.find(fresh->Name());
    if (it == old->FNameIndex.end() || it->second >= old->FVarCount) {
      unmatched.push_back(fresh);
      continue;
    }
    Integer k = it->second;
    TTRMXSQLVAR* kept = old->FVars[static_cast<size_t>(k)].get();
    // A value held as a blob is not carried over, so the new parameter stays NULL.
    if (kept->SQLType() == SQL_BLOB)
      continue;
    keptByName.emplace(fresh->Name(), kept);
    // The name is taken out of the old index, so a second parameter of the same name does not find
    // the variable that has just moved.
    old->ForgetName(fresh->Name(), k);
    // Record and variable object are exchanged together, and afterwards each object is pointed at
    // its new record, area and position. Leaving one of these out would let a variable write into
    // the area that is about to be destroyed.
    std::swap(area->FRecordArea->sqlvar[i], old->FRecordArea->sqlvar[k]);
    std::swap(area->FVars[static_cast<size_t>(i)], old->FVars[static_cast<size_t>(k)]);
    kept->FRecord = &area->FRecordArea->sqlvar[i];
    fresh->FRecord = &old->FRecordArea->sqlvar[k];
    kept->FArea = area;
    fresh->FArea = old;
    kept->FPosition = i;
    fresh->FPosition = k;
    // The value comes from the old variable, but everything that depends on the place in the text
    // comes from the new one, or the replacements would cut at old positions.
    kept->FWhereParam = fresh->FWhereParam;
    kept->FNullRewritable = fresh->FNullRewritable;
    kept->FMacro = fresh->FMacro;
    kept->FQuotedMacro = fresh->FQuotedMacro;
    kept->FMacroDefault = fresh->FMacroDefault;
    kept->FTextStart = fresh->FTextStart;
    kept->FTextEnd = fresh->FTextEnd;
    // What the server described belonged to the old statement and is forgotten.
    kept->FDescribedType = kept->FDescribedSubType = 0;
    kept->FDescribedLength = kept->FDescribedScale = 0;
    kept->FVarName = fresh->FVarName;
    // A text kept in 8-bit bytes was encoded for its old column: it is
    // encoded again for the new one once the server has described it.
    const Integer keptType = kept->SQLType();
    if (userPass && !kept->FMacro && !kept->IsNull() &&
        (keptType == SQL_TEXT || keptType == SQL_VARYING) && !kept->ColumnIsUnicode()) {
      kept->FSetBeforePrepare = true;
      area->FHasPending = true;
    }
  }
  GiveKeptValueToNamesakes(unmatched, keptByName);
  FMacrosChanged = macrosChanged;
}

// A name written more often in the new text than in the old one: its
// further parameters take the kept value too, as setting one sets them all.
void TTRMQuery::GiveKeptValueToNamesakes(const std::vector<TTRMXSQLVAR*>& unmatched,
                                         const std::map<AnsiString, TTRMXSQLVAR*>& kept) {
  // If "A = :X" becomes "A = :X OR B = :X", the first X takes over the old variable and the second
  // finds none left; it gets a copy of the value here. Names that are new altogether stay NULL.
  for (TTRMXSQLVAR* var : unmatched) {
    auto it = kept.find(var->Name());
    if (it == kept.end())
      continue;
    const TTRMXSQLVAR* source = it->second;
    var->DoCopyRecord(*source->Data());
    var->FChanged = source->FChanged;
    var->FValueSet = source->FValueSet;
    var->FSetBeforePrepare = source->FSetBeforePrepare;
    var->FWideText = source->FWideText;
  }
}

void TTRMQuery::BuildExecutableSQL(bool remember, AnsiString& text) {
  text = FParser->Text();
  if (remember)
    FMacrosApplied = false;
  // NULL comparisons are rewritten for a run, but not when Prepare is called alone, where a value
  // may still follow. An execution that then finds a NULL makes NeedsReprepare answer true.
  bool rewriteNulls = !Options.Contains(qoNoForceIsNull) && !(FInPrepare && !FInExecute);
  Integer shift = 0;
  // Positions refer to the unchanged source, while text grows and shrinks. Shift carries the
  // difference, which works because the entries are handled from left to right.
  auto replace = [&](Integer from, Integer to, const AnsiString& with) {
    text.replace(static_cast<size_t>(from - 1 + shift), static_cast<size_t>(to - from + 1), with);
    shift += static_cast<Integer>(with.size()) - (to - from + 1);
  };
  for (Integer i = 0; i < FUserParams->Count(); ++i) {
    TTRMXSQLVAR* var = FUserParams->Vars(i);
    if (var->FMacro) {
      AnsiString value = var->AsString();
      AnsiString replacement = value;
      // A quoted macro has to end up as one string literal. An empty value gives '', a value that
      // already starts with a quote is taken as it is, "#abc" gives 'abc', and any other value is
      // put between quotes.
      if (var->FQuotedMacro) {
        if (value.empty())
          replacement = "''";
        else if (value[0] == '\'')
          replacement = value;
        else if (value[0] == '#')
          replacement = "'" + value.substr(1) + "'";
        else
          replacement = "'" + value + "'";
      }
      replace(var->FTextStart, var->FTextEnd, replacement);
      var->FLastValue = Variant(value);
      if (remember)
        FMacrosApplied = true;
      continue;
    }
    // Outside a WHERE clause "=" may be an assignment, as in SET A = :A, where IS NULL would be
    // wrong; such parameters are sent as NULL.
    if (!rewriteNulls || !var->FWhereParam || !var->FNullRewritable || !var->IsNull())
      continue;
    const AnsiString& source = FParser->Text();
    Integer p = var->FTextStart - 1;  // 1-based position before the parameter
    // Steps back over blanks and an opening bracket to the last character of the operator.
    while (p >= 1 && IsOperatorGap(source[static_cast<size_t>(p - 1)]))
      --p;
    if (p < 1)
      continue;
    char op = source[static_cast<size_t>(p - 1)];
    char before = p >= 2 ? source[static_cast<size_t>(p - 2)] : '\0';
    Integer opStart;
    bool notEqual;
    // "!=", "^=", "~=" and "<>" have two characters, so the replacement starts one position
    // earlier and becomes IS NOT NULL. "<=" and ">=" have no NULL form and keep their parameter.
    if (op == '=' && (before == '!' || before == '^' || before == '~')) {
      opStart = p - 1;
      notEqual = true;
    } else if (op == '=' && (before == '<' || before == '>')) {
      continue;
    } else if (op == '=') {
      opStart = p;
      notEqual = false;
    } else if (op == '>' && before == '<') {
      opStart = p - 1;
      notEqual = true;
    } else {
      continue;
    }
    // In "WHERE ID = :ID" the operator is at 10 and the parameter at 12 to 14. Positions 10 to 14
    // are replaced by the nine characters of " IS NULL ", and shift grows by 4.
    replace(opStart, var->FTextEnd, notEqual ? " IS NOT NULL " : " IS NULL ");
    if (remember) {
      var->FLastValue = Null();
      FMacrosApplied = true;
    }
  }
}

void TTRMQuery::ApplyMacroChanges() {
  if (InDesigner())
    return;
  // Cursor and handle belong to the text with the old macro values, so both go before the new text
  // is built.
  Close();
  FreeHandle();
  RebuildServerText();
  FMacrosChanged = false;
}

void TTRMQuery::RebuildServerText() {
  AnsiString text;
  // The first step puts macros and NULL comparisons into the text, the second scans the result for
  // the parameters that remain and fills FServerText and FStatementParams.
  BuildExecutableSQL(true, text);
  PreprocessSQL(text, false);
}

bool TTRMQuery::NeedsReprepare() {
  if (!FPrepared || FMacrosChanged)
    return true;
  for (Integer i = 0; i < FUserParams->Count(); ++i) {
    TTRMXSQLVAR* var = FUserParams->Vars(i);
    if (var->FMacro) {
      // Macro values are compared as texts with what the current statement was built from, since a
      // macro is part of the text.
      if (VarToStr(var->AsVariant()) != VarToStr(var->FLastValue))
        return true;
    } else if (var->FNullRewritable && var->FWhereParam &&
               var->IsNull() != VarIsNull(var->FLastValue)) {
      return true;
    }
  }
  // A changed value that is not NULL on either side needs no new text; it just travels in the
  // input area with the same handle.
  return false;
}

void TTRMQuery::SaveParamValues(TTRMXSQLDA* area) {
  for (Integer i = 0; i < area->Count(); ++i) {
    TTRMXSQLVAR* var = area->Vars(i);
    // A variable without a value set keeps its earlier remembered one.
    if (!var->FValueSet)
      continue;
    try {
      var->FLastValue = var->AsVariant();
    } catch (const Exception&) {
      // A value that cannot be read as a variant is remembered as empty, and RestoreParamValues
      // then leaves it alone instead of writing a wrong one back.
      var->FLastValue = Variant();
    }
  }
}

void TTRMQuery::RestoreParamValues(TTRMXSQLDA* area) {
  for (Integer i = 0; i < area->Count(); ++i) {
    TTRMXSQLVAR* var = area->Vars(i);
    // Blob and array variables hold the id of stored content, which is not put back through a
    // variant.
    if (IsBlobOrArray(var->SQLType()))
      continue;
    if (VarIsEmpty(var->FLastValue)) {
      if (var->SQLType() == SQL_VARYING)
        var->Data()->sqltype = SQL_TEXT;
    } else {
      var->SetAsVariant(var->FLastValue);
    }
  }
}

void TTRMQuery::BeginModifySQLText() {
  // Calls may be nested. Several edits between the outermost pair cost one scan for parameters,
  // made when the depth is back at 0.
  ++FModifyDepth;
}

void TTRMQuery::EndModifySQLText() {
  // A surplus call is ignored, so the depth cannot go negative and hide a later block.
  if (FModifyDepth <= 0)
    return;
  if (--FModifyDepth == 0)
    ProcessSQLChange();
}

AnsiString TTRMQuery::MainWhereClause() {
  Integer start = 0, end = 0;
  AnsiString text;
  FParser->GetMainWhere(start, end, text);
  // The parser reports positions from 1, so a start of 0 means that the statement has no main
  // WHERE clause.
  return start > 0 ? text : AnsiString();
}

void TTRMQuery::SetMainWhereClause(const AnsiString& value) {
  // The parser returns the whole statement with the new clause. Setting it as the text runs the
  // same path as an edit by hand, including the error for an open query.
  FSQL->SetText(FParser->SetMainWhereClause(value));
}

AnsiString TTRMQuery::WhereClause(Integer index) {
  Integer start = 0, end = 0;
  AnsiString text;
  FParser->GetWhereClause(index, start, end, text);
  return text;
}

AnsiString TTRMQuery::OrderClause() {
  return FParser->GetOrderClause();
}

void TTRMQuery::SetOrderClause(const AnsiString& value) {
  // Applied conditions are taken off first, so that the new order goes into the plain text, and
  // they are put back afterwards; otherwise the added conditions would become part of the
  // statement's own text.
  bool applied = FConditions->Applied();
  if (applied)
    FConditions->CancelApply();
  FSQL->SetText(FParser->SetOrderClause(value));
  if (applied)
    FConditions->Apply();
}

void TTRMQuery::SetPlanClause(const AnsiString& value) {
  FSQL->SetText(FParser->SetPlanClause(value));
}

AnsiString TTRMQuery::ModifiedTable() {
  // Worked out on the first question after a change of the text and kept until ProcessSQLChange
  // marks it as unknown again.
  if (FModifiedTableCache == "-1")
    FModifiedTableCache = GetModifiedTableName(FParser->Text(), false);
  return FModifiedTableCache;
}

// --- Published properties

[[maybe_unused]] const bool kTTRMQueryProperties = RegisterProperties<TTRMQuery>(
    Property("SQL", &TTRMQuery::SQL, &TTRMQuery::SetSQL),
    Property("Database", &TTRMQuery::Database, &TTRMQuery::SetDatabase),
    Property("Transaction", &TTRMQuery::Transaction, &TTRMQuery::SetTransaction),
    Property("GoToFirstRecordOnExecute", &TTRMQuery::GoToFirstRecordOnExecute,
             &TTRMQuery::GoToFirstRecordOnExecute)
        .Default(true),
    Property("ParamCheck", &TTRMQuery::ParamCheck, &TTRMQuery::SetParamCheck).Default(true),
    // Stored one option at a time (DefineProperties).
    Property("Options", &TTRMQuery::Options, &TTRMQuery::Options).Stored(false),
    Property("Conditions", &TTRMQuery::Conditions),
    Property("OnSQLChanging", &TTRMQuery::OnSQLChanging, &TTRMQuery::OnSQLChanging));
