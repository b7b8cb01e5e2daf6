// The dataset's structure, properties and their guards, the transaction
// and connection notifications, opening, closing and reopening.
#include "db/dataset/TRMDataSet.h"

#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/RecordsCache.h"
#include "db/dataset/TRMFields.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/NestedProperties.h"

// The access to the screen cursor, installed from outside. Unless both Get and Set are present,
// the guard below does nothing.
TScreenCursorHooks ScreenCursorHooks;

// Shows the given cursor for the guard's lifetime; 0 means leave the cursor alone. A guard that
// finds its cursor already shown does not restore it. So when Reopen's guard has set the cursor,
// the one in InternalOpen leaves it in place, and it stays until Reopen itself is done.
TScreenCursorGuard::TScreenCursorGuard(SmallInt cursor) {
  if (cursor == 0 || !ScreenCursorHooks.Get || !ScreenCursorHooks.Set)
    return;
  FPrevious = ScreenCursorHooks.Get();
  if (FPrevious == cursor)
    return;
  ScreenCursorHooks.Set(cursor);
  FRestore = true;
}

TScreenCursorGuard::~TScreenCursorGuard() {
  if (FRestore && ScreenCursorHooks.Set)
    ScreenCursorHooks.Set(FPrevious);
}

TDataSet* TTRMDataLink::GetDetailDataSet() const {
  return FDataSet;
}

// --- Creation ------------------------------------------------------------------------------

TTRMCustomDataSet::TTRMCustomDataSet(TComponent* owner)
    : TDataSet(owner),
      FBase(std::make_unique<TTRMBase>(this)),
      FDataLink(std::make_unique<TTRMDataLink>(this)) {
  // The five queries come first because the calls below need them: SetOptions copies option bits
  // into four of them, and SetDatabase and SetTransaction at the end hand their value to all or
  // some of them.
  FDeleteQuery = CreateInternalQuery("DeleteQuery");
  FInsertQuery = CreateInternalQuery("InsertQuery");
  FRefreshQuery = CreateInternalQuery("RefreshQuery");
  FUpdateQuery = CreateInternalQuery("UpdateQuery");
  FSelectQuery = CreateInternalQuery("SelectQuery");
  FCurrentQuery = FSelectQuery;
  SetOptions(DefaultDataSetOptions);
  SetBookmarkSize(8);
  // Sorted because CachedFindField searches it with Find, which relies on the order. The entries
  // carry plain TField pointers, so the list has to be cleared whenever a field may have been
  // freed or renamed; DataEvent, DoBeforeClose and InternalClose do that.
  FFieldNameCache = std::make_unique<TStringList>();
  FFieldNameCache->SetSorted(true);
  FFieldNameCache->SetDuplicates(dupIgnore);
  // Filled again by DoAfterOpen with the table of each data field; with dupIgnore a table that
  // supplies ten fields is listed once.
  FRelationNames = std::make_unique<TStringList>();
  FRelationNames->SetSorted(true);
  FRelationNames->SetDuplicates(dupIgnore);
  FFieldDescr = std::make_unique<TTRMFieldDescrList>();
  FSQLs = std::make_unique<TSQLs>(this);
  FAutoUpdateOptions = std::make_unique<TAutoUpdateOptions>(this);
  FCacheModelOptions = std::make_unique<TCacheModelOptions>(this);
  FHiddenPositions = std::make_unique<TSortedList>();
  FBeforeCloseHandlers = std::make_unique<TNotifyEventList>();

  // FBase reports what happens to the connection and the transaction of the dataset as a whole.
  // The separate events of the read and the update transaction are hung on by
  // HookTransactionEvents instead.
  FBase->OnConnectionClosing = [this](TObject*) { DoDatabaseDisconnecting(); };
  FBase->OnConnectionClosed = [this](TObject*) { DoDatabaseDisconnected(); };
  FBase->OnConnectionDestroying = [this](TObject*) { DoDatabaseFree(); };
  FBase->OnTransactionFinishing = [this](TObject* sender) { DoTransactionEnding(sender); };
  FBase->OnTransactionFinished = [this](TObject* sender) { DoTransactionEnded(sender); };
  FBase->OnTransactionDestroying = [this](TObject*) { DoTransactionFree(); };

  // An owner that is a database or a transaction also becomes the dataset's connection. This
  // stands last, since both setters use the queries and FBase with its handlers.
  if (auto* database = dynamic_cast<TTRMDatabase*>(owner))
    SetDatabase(database);
  else if (auto* transaction = dynamic_cast<TTRMTransaction*>(owner))
    SetTransaction(transaction);
}

TTRMCustomDataSet::~TTRMCustomDataSet() {
  // The buffer protocol and the field classes need this object: close and
  // drop the fields before the members go.
  Destroying();
  // Closing runs before the hooks are removed, while the queries, the records cache and the field
  // objects still exist for InternalClose to work on.
  SetActive(false);
  DestroyFields();
  // Dropping the handler also frees the scroll timer, whose callback holds a pointer to this
  // object. The two unhook calls that follow do nothing when no transaction was hooked or when it
  // has been freed, as the pointer is then null.
  SetOnEndScroll(nullptr);
  HookReadTransactionEvents(FHookedReadTransaction, false);
  HookUpdateTransactionEvents(FHookedUpdateTransaction, false);
  FreeBlobStreams();
  FRecordsCache.reset();
}

TTRMQuery* TTRMCustomDataSet::CreateInternalQuery(const AnsiString& name) {
  auto* query = new TTRMQuery(this);
  // Each change of one of the five texts arrives at QuerySQLChanging with the query as sender, so
  // one handler can serve them all.
  query->OnSQLChanging = [this](TObject* sender) { QuerySQLChanging(sender); };
  query->GoToFirstRecordOnExecute = false;
  query->SetParamCheck(true);
  // Starts from an empty option set; the constructor's SetOptions call adds the bits that follow
  // from the dataset's own options.
  query->Options = TpTRMQueryOptions();
  query->SetName(name);
  return query;
}

void TTRMCustomDataSet::Loaded() {
  // Marks the time in which the base class finishes loading a form in the designer. SetActive
  // tests this flag beside IsLoading(), so a dataset stored as open stays closed without an error
  // when its database cannot be reached. The flag is reset on the error path as well, or later
  // opens would hide their connection errors too.
  FDesignLoading = InDesigner();
  try {
    TDataSet::Loaded();
  } catch (...) {
    FDesignLoading = false;
    throw;
  }
  FDesignLoading = false;
}

// --- Checks ----------------------------------------------------------------------------------

void TTRMCustomDataSet::CheckDataSetClosed(const AnsiString& operation) const {
  // Looks at the cursor and not at State(): FCursorOpen turns true in InternalOpen only after the
  // select has run, so the steps that prepare an open still pass this check.
  if (FCursorOpen)
    RaiseClientError(28, {operation, DottedComponentName(this)});
}

void TTRMCustomDataSet::CheckDataSetOpen(const AnsiString& operation) const {
  // The counterpart tests State() and not the cursor, so it refuses only a dataset that is fully
  // inactive.
  if (State() == dsInactive)
    RaiseClientError(29, {operation, DottedComponentName(this)});
}

void TTRMCustomDataSet::CheckNotUniDirectional() const {
  if (FUniDirectional)
    RaiseClientError(53);
}

void TTRMCustomDataSet::CheckUpdateTransaction() const {
  TTRMTransaction* transaction = UpdateTransaction();
  if (!transaction)
    RaiseClientError(22, {DottedComponentName(Owner())});
  transaction->CheckInTransaction();
}

TField* TTRMCustomDataSet::CachedFindField(const AnsiString& name) {
  // The name is cached just as the caller wrote it, so ID and "ID" in quotes become two entries
  // for one field. A name that is not found is not cached, so a field added later can still be
  // found.
  Integer index;
  if (FFieldNameCache->Find(name, index))
    return static_cast<TField*>(FFieldNameCache->Objects(index));
  AnsiString bare = name;
  // The length test keeps out a single quote character, which is both front and back of its text
  // and would make the length 1 - 2 wrap around. A quoted "ID" of four characters becomes the two
  // characters from position 1.
  if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"')
    bare = bare.substr(1, bare.size() - 2);
  TField* field = FindField(bare);
  if (field)
    FFieldNameCache->AddObject(name, field);
  return field;
}

TField* TTRMCustomDataSet::CachedFieldByName(const AnsiString& name) {
  TField* field = CachedFindField(name);
  if (!field)
    DatabaseErrorFmt(DBConsts::SFieldNotFound, {name}, this);
  return field;
}

// --- Connection and transactions -------------------------------------------------------------

TTRMDatabase* TTRMCustomDataSet::Database() const {
  return FBase->Database();
}

TTRMTransaction* TTRMCustomDataSet::Transaction() const {
  return FBase->Transaction();
}

TTRMTransaction* TTRMCustomDataSet::UpdateTransaction() const {
  // The dataset keeps no update transaction of its own; the one of the update query is the answer.
  // Setting that query's transaction therefore changes what this method returns, which matters for
  // the order of steps in SetTransaction.
  return FUpdateQuery->Transaction();
}

void TTRMCustomDataSet::SetDatabase(TTRMDatabase* value) {
  CheckDataSetClosed(" change database ");
  for (TTRMQuery* query : {FSelectQuery, FInsertQuery, FUpdateQuery, FDeleteQuery, FRefreshQuery})
    query->SetDatabase(value);
  if (value != FBase->Database())
    FBase->SetDatabase(value);
  // The database's default update transaction is taken over only if the dataset has none or shares
  // the read transaction, so a separate one already chosen is kept. While the dataset or the
  // database is loading nothing is adopted, because the stored UpdateTransaction may still be to
  // come.
  if (value && value->DefaultUpdateTransaction() &&
      (!UpdateTransaction() || UpdateTransaction() == Transaction()) && !IsLoading() &&
      !value->ComponentState().Contains(csLoading))
    SetUpdateTransaction(value->DefaultUpdateTransaction());
}

void TTRMCustomDataSet::SetTransaction(TTRMTransaction* value) {
  CheckDataSetClosed(" change transaction ");
  // Both values are read before anything is changed, since the comparison needs the old state. Two
  // null transactions also compare equal, so the first transaction given to a new dataset goes to
  // all five queries and serves for reading and updating until SetUpdateTransaction separates
  // them.
  TTRMTransaction* old = Transaction();
  bool updateWasRead = UpdateTransaction() == old;
  FBase->SetTransaction(value);
  // The old transaction is released through the remembered pointer before the new one is hooked.
  // With a null value the second call returns at once and FHookedReadTransaction stays null.
  HookReadTransactionEvents(FHookedReadTransaction, false);
  HookReadTransactionEvents(value, true);
  FSelectQuery->SetTransaction(value);
  if (updateWasRead) {
    HookUpdateTransactionEvents(FHookedUpdateTransaction, false);
    for (TTRMQuery* query : {FDeleteQuery, FInsertQuery, FUpdateQuery, FRefreshQuery})
      query->SetTransaction(value);
    HookUpdateTransactionEvents(value, true);
  } else if (FRefreshTransactionKind == tkReadTransaction) {
    // The update transaction is a separate one and stays as it is; only a refresh query that is
    // bound to the read transaction moves along.
    FRefreshQuery->SetTransaction(value);
  }
}

void TTRMCustomDataSet::SetUpdateTransaction(TTRMTransaction* value) {
  // The refresh query follows only when its kind ties it to the update transaction; otherwise it
  // stays with the read transaction.
  if (FRefreshTransactionKind == tkUpdateTransaction)
    FRefreshQuery->SetTransaction(value);
  HookUpdateTransactionEvents(FHookedUpdateTransaction, false);
  HookUpdateTransactionEvents(value, true);
  for (TTRMQuery* query : {FDeleteQuery, FInsertQuery, FUpdateQuery})
    query->SetTransaction(value);
}

void TTRMCustomDataSet::SetRefreshTransactionKind(TTransactionKind value) {
  FRefreshTransactionKind = value;
  FRefreshQuery->SetTransaction(value == tkReadTransaction ? Transaction() : UpdateTransaction());
}

// The four handlers a dataset hangs on one of its transactions.
struct TTRMCustomDataSet::TTransactionHandlers {
  // These two are registered under the event numbers 0 and 1 and get just the sender.
  void (TTRMCustomDataSet::*Starting)(TObject*);
  void (TTRMCustomDataSet::*Started)(TObject*);
  // These two are registered as end events 2 and 3 and also learn the action and whether it was
  // forced.
  void (TTRMCustomDataSet::*Ending)(TTRMTransaction*, TTransactionAction, bool);
  void (TTRMCustomDataSet::*Ended)(TTRMTransaction*, TTransactionAction, bool);
};

void TTRMCustomDataSet::HookReadTransactionEvents(TTRMTransaction* transaction, bool hook) {
  static const TTransactionHandlers handlers{
      &TTRMCustomDataSet::ReadTransactionStarting, &TTRMCustomDataSet::ReadTransactionStarted,
      &TTRMCustomDataSet::ReadTransactionEnding, &TTRMCustomDataSet::ReadTransactionEnded};
  HookTransactionEvents(transaction, hook, handlers, FHookedReadTransaction);
}

void TTRMCustomDataSet::HookUpdateTransactionEvents(TTRMTransaction* transaction, bool hook) {
  static const TTransactionHandlers handlers{
      &TTRMCustomDataSet::UpdateTransactionStarting, &TTRMCustomDataSet::UpdateTransactionStarted,
      &TTRMCustomDataSet::UpdateTransactionEnding, &TTRMCustomDataSet::UpdateTransactionEnded};
  HookTransactionEvents(transaction, hook, handlers, FHookedUpdateTransaction);
}

// Adds or removes one set of four handlers and keeps hooked in step, which refers to the pointer
// field for the read or the update side. Removal builds its callbacks from the same object and
// methods as adding did, so they have to match. When one transaction plays both roles, it carries
// both sets, told apart by their methods.
void TTRMCustomDataSet::HookTransactionEvents(TTRMTransaction* transaction, bool hook,
                                              const TTransactionHandlers& handlers,
                                              TTRMTransaction*& hooked) {
  // A null transaction leaves hooked untouched, so a caller that replaces a transaction has to
  // unhook the old one first.
  if (!transaction)
    return;
  auto before = MethodCallBack(this, handlers.Starting);
  auto after = MethodCallBack(this, handlers.Started);
  auto ending = MethodCallBack(this, handlers.Ending);
  auto ended = MethodCallBack(this, handlers.Ended);
  if (hook) {
    transaction->AddEvent(0, before);
    transaction->AddEvent(1, after);
    transaction->AddEndEvent(2, ending);
    transaction->AddEndEvent(3, ended);
    // Asks to be told when the transaction is freed; Notification then clears the stored pointer.
    transaction->FreeNotification(this);
    hooked = transaction;
  } else {
    transaction->RemoveEvent(0, before);
    transaction->RemoveEvent(1, after);
    transaction->RemoveEndEvent(2, ending);
    transaction->RemoveEndEvent(3, ended);
    hooked = nullptr;
  }
}

void TTRMCustomDataSet::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  // The transaction is being destroyed, so its handlers are not removed one by one; forgetting the
  // pointer is enough and keeps a later unhook from touching a freed object. One transaction can
  // stand in both fields, hence two separate tests.
  if (component == FHookedReadTransaction)
    FHookedReadTransaction = nullptr;
  if (component == FHookedUpdateTransaction)
    FHookedUpdateTransaction = nullptr;
}

// This and the next seven methods pass a transaction's events on to the dataset's public handlers,
// one group for the read and one for the update transaction. A transaction that serves as both
// calls both groups.
void TTRMCustomDataSet::ReadTransactionStarting(TObject* sender) {
  if (BeforeStartTransaction)
    BeforeStartTransaction(sender);
}
void TTRMCustomDataSet::ReadTransactionStarted(TObject* sender) {
  if (AfterStartTransaction)
    AfterStartTransaction(sender);
}
void TTRMCustomDataSet::ReadTransactionEnding(TTRMTransaction* tr, TTransactionAction action,
                                              bool force) {
  if (BeforeEndTransaction)
    BeforeEndTransaction(tr, action, force);
}
void TTRMCustomDataSet::ReadTransactionEnded(TTRMTransaction* tr, TTransactionAction action,
                                             bool force) {
  if (AfterEndTransaction)
    AfterEndTransaction(tr, action, force);
}
void TTRMCustomDataSet::UpdateTransactionStarting(TObject* sender) {
  if (BeforeStartUpdateTransaction)
    BeforeStartUpdateTransaction(sender);
}
void TTRMCustomDataSet::UpdateTransactionStarted(TObject* sender) {
  if (AfterStartUpdateTransaction)
    AfterStartUpdateTransaction(sender);
}
void TTRMCustomDataSet::UpdateTransactionEnding(TTRMTransaction* tr, TTransactionAction action,
                                                bool force) {
  if (BeforeEndUpdateTransaction)
    BeforeEndUpdateTransaction(tr, action, force);
}
void TTRMCustomDataSet::UpdateTransactionEnded(TTRMTransaction* tr, TTransactionAction action,
                                               bool force) {
  DoAfterEndUpdateTransaction(tr, action, force);
}

void TTRMCustomDataSet::DoAfterEndUpdateTransaction(TTRMTransaction* endingTR,
                                                    TTransactionAction action, bool force) {
  if (AfterEndUpdateTransaction)
    AfterEndUpdateTransaction(endingTR, action, force);
}

void TTRMCustomDataSet::DoTransactionEnding(TObject* sender) {
  // The user's handler runs first and may close the dataset, so Active() is tested only
  // afterwards.
  if (TransactionEnding)
    TransactionEnding(sender);
  auto* transaction = dynamic_cast<TTRMTransaction*>(sender);
  if (!Active() || !transaction || transaction != Transaction())
    return;
  // Only a full commit or rollback takes the cursor away. In any other state, and for any
  // transaction but the read one, the dataset stays as it is.
  bool hardEnd = transaction->State() == trsCommitting || transaction->State() == trsRollingBack;
  if (!hardEnd)
    return;
  // A lost connection ends the transaction under a running fetch or an open
  // edit: the rows read so far and the edited record stay, only the cursor
  // is gone.
  TTRMDatabase* database = transaction->GetMainDatabase();
  if (database && database->HandlingLostConnection()) {
    // Remembers that rows are still missing: a dataset that had read 50 of 200 rows sets the flag,
    // one that had reached the end does not. With a limited cache it stays false. The next open
    // resets it.
    FRowsLost = !FSelectEndReached && !LimitedCache();
    FSelectQuery->Close();
    return;
  }
  // Without cached updates the rows do not outlive their transaction and the dataset closes. With
  // them the remaining rows are read first, while the cursor still exists, and then only the
  // cursor is closed, so the dataset stays open with its pending changes.
  if (!FCachedUpdates || ComponentState().Contains(csDestroying) || InDesigner()) {
    Close();
    return;
  }
  // Rows lost with an earlier connection cannot be read now; a later read
  // past the cached ones says so, the transaction's end must not fail.
  if (!FRowsLost)
    FetchAll();
  FSelectQuery->Close();
}

void TTRMCustomDataSet::DoTransactionEnded(TObject* sender) {
  if (TransactionEnded)
    TransactionEnded(sender);
}

void TTRMCustomDataSet::DoTransactionFree() {
  if (TransactionFree)
    TransactionFree(this);
}

void TTRMCustomDataSet::DoDatabaseDisconnecting() {
  // The same choice as at a transaction's end: with cached updates the rest of the rows is read
  // while the connection is still there, otherwise the dataset closes.
  if (Active()) {
    if (FCachedUpdates)
      FetchAll();
    else
      Close();
  }
  // The prepared statement belongs to the connection that is going away, so the next open has to
  // call Prepare again.
  FPrepared = false;
  if (DatabaseDisconnecting)
    DatabaseDisconnecting(this);
}

void TTRMCustomDataSet::DoDatabaseDisconnected() {
  if (DatabaseDisconnected)
    DatabaseDisconnected(this);
}

void TTRMCustomDataSet::DoDatabaseFree() {
  if (DatabaseFree)
    DatabaseFree(this);
}

// --- SQL texts -------------------------------------------------------------------------------

TStrings* TTRMCustomDataSet::SelectSQL() const {
  return FSelectQuery->SQL();
}
TStrings* TTRMCustomDataSet::InsertSQL() const {
  return FInsertQuery->SQL();
}
TStrings* TTRMCustomDataSet::UpdateSQL() const {
  return FUpdateQuery->SQL();
}
TStrings* TTRMCustomDataSet::DeleteSQL() const {
  return FDeleteQuery->SQL();
}
TStrings* TTRMCustomDataSet::RefreshSQL() const {
  return FRefreshQuery->SQL();
}

void TTRMCustomDataSet::SetSelectSQL(TStrings* value) {
  // In the designer a changed text closes the dataset; at run time it is refused while the cursor
  // is open. The other four texts have no such check, as the open cursor does not depend on them.
  if (InDesigner())
    Close();
  else
    CheckDataSetClosed(" change SelectSQL ");
  FSelectQuery->SetSQL(value);
}
void TTRMCustomDataSet::SetInsertSQL(TStrings* value) {
  FInsertQuery->SetSQL(value);
}
void TTRMCustomDataSet::SetUpdateSQL(TStrings* value) {
  FUpdateQuery->SetSQL(value);
}
void TTRMCustomDataSet::SetDeleteSQL(TStrings* value) {
  FDeleteQuery->SetSQL(value);
}
void TTRMCustomDataSet::SetRefreshSQL(TStrings* value) {
  FRefreshQuery->SetSQL(value);
}

TConditions* TTRMCustomDataSet::Conditions() const {
  return FSelectQuery->Conditions();
}

// --- Options ---------------------------------------------------------------------------------

void TTRMCustomDataSet::SetQueryOption(TpTRMQueryOption option, bool on) {
  // Switches one option on or off in four of the five queries; the refresh query is not among
  // them.
  for (TTRMQuery* query : {FSelectQuery, FUpdateQuery, FDeleteQuery, FInsertQuery}) {
    if (on)
      query->Options.Include(option);
    else
      query->Options.Exclude(option);
  }
}

void TTRMCustomDataSet::SetOptions(TpTRMDsOptions value) {
  // The whole set is kept in FOptions, where later steps look up most options. Just two of them
  // concern the queries themselves and are copied down, so a change of options has to go through
  // this setter to reach them.
  FOptions = value;
  SetQueryOption(qoStartTransaction, value.Contains(poStartTransaction));
  SetQueryOption(qoNoForceIsNull, value.Contains(poNoForceIsNull));
}

void TTRMCustomDataSet::SetPrepareOptions(TpPrepareOptions value) {
  auto changed = [&](TpPrepareOption option) {
    return value.Contains(option) != FPrepareOptions.Contains(option);
  };
  // These options influence which field types the columns get, so they cannot change under an open
  // cursor. While the properties are read from a form, the first two may change without the check;
  // psUseLargeIntField is checked even then. The check stands before the assignment, so a refused
  // change leaves the old set.
  bool reading = ComponentState().Contains(csReading);
  if ((!reading && (changed(psUseBooleanField) || changed(psSQLINT64ToBCD))) ||
      changed(psUseLargeIntField))
    CheckDataSetClosed("change psUseBooleanField or psSQLINT64ToBCD or psUseLargeIntField\r\n");
  FPrepareOptions = value;
  // The statement stays prepared, but its field definitions were made under the old options and
  // are built anew.
  if (FPrepared) {
    FieldDefs()->Clear();
    InternalInitFieldDefs();
  }
}

void TTRMCustomDataSet::SetCacheModelOptions(TCacheModelOptions* value) {
  FCacheModelOptions->Assign(value);
}

void TTRMCustomDataSet::SetCachedUpdates(bool value) {
  if (value == FCachedUpdates)
    return;
  // Turning the mode off drops the changes not yet applied, since without the mode nothing would
  // keep them.
  if (!value && Active())
    CancelUpdates();
  // Turning it on needs a closed dataset and a full cache. While a form is being read both checks
  // are left out, because the properties it depends on may not have arrived yet.
  if (value && !ComponentState().Contains(csReading)) {
    CheckDataSetClosed(" change CachedUpdates mode ");
    if (LimitedCache())
      RaiseClientError(75, {DottedComponentName(this)});
  }
  FCachedUpdates = value;
  // With cached updates the query must not close itself at the transaction's end:
  // DoTransactionEnding still has to read the remaining rows and closes the query after that.
  FSelectQuery->CloseOnTransactionEnd = !value;
}

void TTRMCustomDataSet::SetUpdateRecordTypes(TTRMUpdateRecordTypes value) {
  FUpdateRecordTypes = value;
  // The current record may be of a kind that IsVisible now hides, so an open dataset starts again
  // at the first visible one.
  if (Active())
    First();
}

void TTRMCustomDataSet::SetUniDirectional(bool value) {
  CheckDataSetClosed(" change Unidirectional property ");
  FUniDirectional = value;
}

TDataSource* TTRMCustomDataSet::GetDataSource() const {
  return FDataLink->DataSource();
}

void TTRMCustomDataSet::SetDataSource(TDataSource* value) {
  // Refuses a source that leads back to this dataset, since master and detail would then drive
  // each other in a circle. A null value just removes the link.
  if (value && IsLinkedTo(value))
    RaiseClientError(50, {DottedComponentName(this)});
  FDataLink->SetDataSource(value);
}

void TTRMCustomDataSet::SetOnEndScroll(TDataSetNotifyEvent value) {
  FOnEndScroll = std::move(value);
  // The timer exists only while there is a handler. It is created switched off, with the current
  // interval, and the code that follows scrolling has to start it.
  if (!FOnEndScroll) {
    FEndScrollTimer.reset();
    return;
  }
  if (!FEndScrollTimer) {
    FEndScrollTimer = std::make_unique<TTRMCustomTimer>();
    FEndScrollTimer->SetEnabled(false);
    FEndScrollTimer->SetInterval(FTimerInterval);
    FEndScrollTimer->OnTimer = [this](TObject* sender) { EndScrollTimerFired(sender); };
  }
}

void TTRMCustomDataSet::EndScrollTimerFired(TObject*) {
  // Switched off before the handler is called, so one start gives one call, and a handler that
  // scrolls again can start the timer anew without having it stopped afterwards.
  FEndScrollTimer->SetEnabled(false);
  if (FOnEndScroll)
    FOnEndScroll(this);
}

void TTRMCustomDataSet::SetBeforeFetchRecord(TOnFetchRecord value) {
  FBeforeFetchRecord = std::move(value);
  // The query gets a callback only while a handler is set, so without one no call is made for the
  // fetched records.
  if (FBeforeFetchRecord)
    FSelectQuery->OnFetchRecord = [this](TTRMQuery* query, Integer number, bool& stop) {
      DoBeforeFetchRecord(query, number, stop);
    };
  else
    FSelectQuery->OnFetchRecord = nullptr;
}

void TTRMCustomDataSet::DoBeforeFetchRecord(TTRMQuery* fromQuery, Integer recordNumber,
                                            bool& stopFetching) {
  if (FBeforeFetchRecord)
    FBeforeFetchRecord(fromQuery, recordNumber, stopFetching);
}

// --- Filtering --------------------------------------------------------------------------------

void TTRMCustomDataSet::FilterChanged() {
  // What was remembered about hidden records was judged under the old filter and no longer holds.
  // A filtered position of -1 means none is known.
  FHiddenPositions->Clear();
  FFilteredPosition = -1;
}

void TTRMCustomDataSet::SetFilterText(const AnsiString& value) {
  if (Active()) {
    // On an open dataset the parser is built from the new text before the text is stored, so an
    // error raised there leaves Filter() as it was. On a closed one the parser is only dropped, as
    // it would still hold the old text.
    CheckBrowseMode();
    CreateFilterParser(value, FilterOptions());
  } else {
    FFilterParser.reset();
  }
  FilterChanged();
  TDataSet::SetFilterText(value);
  if (Active() && Filtered())
    First();
}

void TTRMCustomDataSet::SetFilterOptions(TFilterOptions value) {
  if (Active()) {
    CheckBrowseMode();
    // As in SetFilterText, with the roles exchanged: the stored text is combined with the new
    // options before these are stored.
    CreateFilterParser(Filter(), value);
  } else {
    FFilterParser.reset();
  }
  FilterChanged();
  TDataSet::SetFilterOptions(value);
  if (Active() && Filtered())
    First();
}

void TTRMCustomDataSet::SetFiltered(bool value) {
  FilterChanged();
  // The parser is requested before the flag is set, so a filter that fails to build does not leave
  // the dataset marked as filtered.
  if (value && Active())
    CurrentFilterParser();
  TDataSet::SetFiltered(value);
  if (!Active() || ComponentState().Contains(csDestroying))
    return;
  CheckBrowseMode();
  // Tries to stay on the same record. If record number 7 still has number 7 after RestorePosition,
  // the position is kept; with any other number the dataset goes to the first record.
  Integer recNo = RecNo();
  RestorePosition(false);
  if (RecNo() != recNo)
    First();
}

// --- Opening and closing ---------------------------------------------------------------------

void TTRMCustomDataSet::SetActive(bool value) {
  // A form loading in the designer may hold a dataset stored as open. The database is then
  // connected first, and if it is still loading, fails or stays unconnected, the dataset silently
  // remains closed so that the rest of the form can load.
  if (value && InDesigner() && (IsLoading() || FDesignLoading) && Database()) {
    TTRMDatabase* database = Database();
    if (!database->Connected()) {
      if (database->ComponentState().Contains(csLoading))
        return;
      try {
        database->OpenConnection(true);
      } catch (const Exception&) {
        return;
      }
      if (!database->Connected())
        return;
    }
  }
  if (!value) {
    TDataSet::SetActive(false);
    return;
  }
  try {
    TDataSet::SetActive(true);
  } catch (...) {
    // The runtime keeps a dataset open whose first row failed to arrive;
    // an open that fails leaves this one closed.
    if (Active())
      CloseQuietly();
    throw;
  }
  // The base class can report success although InternalOpen ran a statement that returns no rows.
  // Without a cursor there is nothing to show, so the dataset goes back to inactive.
  if (Active() && !FCursorOpen)
    CloseQuietly();
}

// Closes without the close events (an open that did not complete).
void TTRMCustomDataSet::CloseQuietly() {
  SetState(dsInactive);
  CloseCursor();
}

void TTRMCustomDataSet::CheckInactive() const {
  // Building the filter parser goes through operations that demand a closed dataset although this
  // one may be open; the flag lifts the check for just that time.
  if (!FBuildingFilterParser)
    TDataSet::CheckInactive();
}

void TTRMCustomDataSet::InternalOpen() {
  TScreenCursorGuard cursor(SQLScreenCursor);
  FUpdatesPending = false;
  FPendingChangeCount = 0;
  // Changed macro values alter the statement although its text is the same. They are reported as a
  // change of the SQL before the test of FPrepared, so that this test sees the result.
  if (FSelectQuery->MacrosChanged())
    QuerySQLChanging(FSelectQuery);
  if (!FPrepared || !FSelectQuery->Prepared())
    Prepare();
  if (FieldDefs()->Count() == 0)
    InternalInitFieldDefs();
  // A delayed reopening after a scroll of the master is no longer needed, because this open takes
  // the master's current values itself in the next step.
  if (FMasterScrollTimer)
    FMasterScrollTimer->SetEnabled(false);
  SetParamsFromMaster();
  Byte type = FSelectQuery->StatementType();
  if (type != SQLSelect && type != SQLSelectForUpdate) {
    // Not a query: the statement runs once and the dataset stays without a
    // cursor, which the runtime takes as a failed open.
    FSelectQuery->ExecQuery();
    return;
  }
  // Fields made here are marked as automatic, and InternalClose destroys them again. During Reopen
  // they survive the close and are found present here; FKeepAutomaticFields then prevents the mark
  // from being cleared, or they would pass for persistent fields from then on.
  if (FieldCount() == 0) {
    CreateFields();
    FAutomaticFields = true;
  } else if (!FKeepAutomaticFields) {
    FAutomaticFields = false;
  }
  BindFields(true);
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    TTRMXSQLVAR* column = SelectColumnOf(field);
    // A field without a column in the select, such as a calculated one, has no subtype to take
    // over.
    if (!column)
      continue;
    if (auto* blob = dynamic_cast<TTRMBlobField*>(field))
      blob->SubType = static_cast<SmallInt>(column->SQLSubtype());
    else if (auto* memo = dynamic_cast<TTRMMemoField*>(field))
      memo->SubType = static_cast<SmallInt>(column->SQLSubtype());
  }
  FCurrentQuery = FSelectQuery;
  // The position, the counters and the flags of the last run are reset before the statement runs,
  // so nothing of an earlier result shows through.
  FCurrentRecord = -1;
  InitRecordCount();
  FFetchFailed = false;
  FSelectEndReached = false;
  FRowsLost = false;
  FSelectQuery->ExecQuery();
  FCursorOpen = FSelectQuery->Open();
  try {
    // From here on the cursor may be open, so a failure in any of the steps has to be undone
    // below. The descriptions come first because the sizes computed next build on the layout they
    // leave behind.
    BuildFieldDescriptions();
    // The record buffer holds the columns, then 4 bytes for each blob field, then the calculated
    // fields. With columns up to 100, two blob fields and 30 bytes of calculated values, the blob
    // area starts at 100, the calculated area at 108 and the buffer is 138 bytes long.
    FBlobAreaPosition = FLayoutPosition;
    FCalcAreaPosition = FBlobAreaPosition + 4 * BlobFieldCount();
    FRecordBufferSize = FCalcAreaPosition + CalcFieldsSize();
    FCacheRecordSize += 4 * BlobFieldCount();
    FCalcValuesCached = FOptions.Contains(poCacheCalcFields);
    // A cache slot holds the calculated values only under poCacheCalcFields. A cached record of 90
    // bytes with two blob fields grows to 98, and with 30 bytes of calculated values the slot
    // takes 128.
    Integer slotSize = FCacheRecordSize + (FCalcValuesCached ? CalcFieldsSize() : 0);
    FRecordsCache = std::make_unique<TRecordsCache>(BufferChunks(), FRecordBufferSize, slotSize,
                                                    static_cast<Word>(FStringColumnCount));
    FRecordsCache->AddBlock();
    FRecordsCache->SetCachedUpdates(FCachedUpdates);
    // Numbers the columns of the string store from 1 in the order of their descriptions; others
    // take no number. If the first and third of three descriptions are in the store, they become 1
    // and 2. The position passed on is the offset less 5, so 25 becomes 20.
    Integer number = 1;
    for (Integer i = 0; i < FFieldDescr->Count(); ++i) {
      TTRMFieldDescr* descr = FFieldDescr->Items(i);
      if (descr->InStringStore)
        FRecordsCache->SetStringField(number++, descr->Offset - 5, descr->Size);
    }
    // The limited cache needs the sort information in any case, because its page queries are built
    // around the order of the rows.
    if (FPrepareOptions.Contains(psGetOrderInfo) || LimitedCache())
      PrepareSortInfo();
    if (LimitedCache()) {
      // No record is in the window yet. The bookmark layout and the page queries are made for this
      // open, while a full cache returns to the fixed bookmark size of 8, which an earlier limited
      // open may have changed.
      Window() = {-1, -1, true, false};
      BuildLimitedBookmarkLayout();
      BuildLimitedCacheQueries();
    } else {
      SetBookmarkSize(8);
    }
  } catch (...) {
    // Takes back what was built since the statement ran and passes the error on. FCursorOpen has
    // to be false again, or CheckDataSetClosed would go on refusing changes to a dataset that
    // never opened.
    FCursorOpen = false;
    FSelectQuery->Close();
    FRecordsCache.reset();
    FFieldDescr->Clear();
    BindFields(false);
    throw;
  }
}

void TTRMCustomDataSet::DoBeforeOpen() {
  TDataSet::DoBeforeOpen();
}

void TTRMCustomDataSet::DoAfterOpen() {
  // A statement that is not a query ran once; the dataset closes again
  // without having been open.
  if (!FCursorOpen)
    return;
  // Outside the designer each field gets its origin by the current rule; forNoRule leaves the
  // origins as they are.
  if (!InDesigner() && FieldOriginRule != forNoRule)
    for (Integer i = 0; i < FieldCount(); ++i) {
      TField* field = Fields()->Fields(i);
      field->SetOrigin(GetFieldOrigin(field));
    }
  FRelationNames->Clear();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    if (field->FieldKind() == fkData)
      FRelationNames->Add(FieldRelationName(field));
  }
  DropStaleLocalSortInfo();
  TDataSet::DoAfterOpen();
  // The remaining rows are read after the base class has run its part of the after-open step, so
  // work done there still sees the dataset before the full fetch.
  if (FOptions.Contains(poFetchAll))
    FetchAll();
  FSelectTextChanged = false;
  ApplyOrderAfterOpen();
}

void TTRMCustomDataSet::DoBeforeClose() {
  // The automatic fields are about to be destroyed, so the names that point to them go first.
  // During Reopen the fields stay and so do the names.
  if (FAutomaticFields && !FKeepAutomaticFields)
    FFieldNameCache->Clear();
  if (FFilterParser)
    FFilterParser->ClearFieldCache();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    // The character set was learned from the columns of this select; the next one may deliver the
    // same field in another.
    if (auto* text = dynamic_cast<TTRMStringField*>(field))
      text->ForgetColumnCharset();
    else if (auto* wide = dynamic_cast<TTRMWideStringField*>(field))
      wide->ForgetColumnCharset();
  }
  TDataSet::DoBeforeClose();
  FBeforeCloseHandlers->CallAll(false, this);
}

void TTRMCustomDataSet::CloseCursor() {
  TDataSet::CloseCursor();
  FSelectQuery->Close();
  // The extra queries of the limited cache exist only if they were built, hence the test for null.
  for (TTRMQuery* page : {FSelectDescQuery, FSelectPartQuery, FSelectPartDescQuery, FSelectLocate})
    if (page)
      page->Close();
  if (InDesigner())
    FreeHandles();
}

void TTRMCustomDataSet::InternalClose() {
  // Takes down what InternalOpen built. The blob streams go before the records cache, and the
  // fields are unbound before automatic ones are destroyed. FLayoutPosition returns to 0 so that
  // the next open lays out its buffer from the start.
  FreeBlobStreams();
  FCurrentRecord = -1;
  FCursorOpen = false;
  FFetchedCount = 0;
  FDeletedCount = 0;
  FLayoutPosition = 0;
  FRecordsCache.reset();
  BindFields(false);
  if (FAutomaticFields && !FKeepAutomaticFields) {
    // Cleared before the fields are destroyed, since its entries point to them. Fields kept by
    // Reopen stay the same objects, so pointers to them remain valid across the reopening.
    FFieldNameCache->Clear();
    DestroyFields();
  }
  FFieldDescr->Clear();
}

void TTRMCustomDataSet::DoAfterClose() {
  TDataSet::DoAfterClose();
  if (FOptions.Contains(poFreeHandlesAfterClose))
    FreeHandles();
}

void TTRMCustomDataSet::DataEvent(TDataEvent event, TEventInfo info) {
  // A field added, removed or renamed: the cached names may name a freed
  // or another field.
  if (event == deFieldListChange) {
    FFieldNameCache->Clear();
    if (FFilterParser)
      FFilterParser->ClearFieldCache();
  }
  if (event == deFieldChange && OnFieldChange)
    OnFieldChange(reinterpret_cast<TField*>(info));
  // Handling one event can raise another, so the flag is saved and put back, also on an error.
  // Setting it plainly to false would end the outer change too early.
  bool saved = FDataSetChanging;
  FDataSetChanging = event == deDataSetChange;
  try {
    TDataSet::DataEvent(event, info);
  } catch (...) {
    FDataSetChanging = saved;
    throw;
  }
  FDataSetChanging = saved;
  // FControlsEnabled holds the state last reported. The handler is called on a change only, so
  // several nested DisableControls calls give one OnDisableControls. The comparison is made when a
  // data event passes through, not inside the enable and disable calls.
  if (ControlsDisabled() && FControlsEnabled) {
    FControlsEnabled = false;
    if (OnDisableControls)
      OnDisableControls(this);
  } else if (!ControlsDisabled() && !FControlsEnabled) {
    FControlsEnabled = true;
    if (OnEnableControls)
      OnEnableControls(this);
  }
}

// --- Reopening -------------------------------------------------------------------------------

void TTRMCustomDataSet::Reopen(bool fetchAll) {
  TScreenCursorGuard cursor(SQLScreenCursor);
  // While the flag is set, closing keeps the automatic fields and opening uses them again. The
  // earlier value is put back and not simply false, so a caller that had set it itself keeps its
  // setting.
  bool keepFields = FKeepAutomaticFields;
  FKeepAutomaticFields = true;
  try {
    if (Active())
      Close();
    Open();
  } catch (...) {
    FKeepAutomaticFields = keepFields;
    throw;
  }
  FKeepAutomaticFields = keepFields;
  if (fetchAll)
    FetchAll();
}

void TTRMCustomDataSet::InternalReload(bool resync, bool reExecute) {
  // With a limited cache the window is loaded again as the two arguments ask. A full cache ignores
  // them and reopens, looking for the current record by its field values.
  if (LimitedCache()) {
    LimitedReload(resync, reExecute);
    return;
  }
  ReopenAtRecord(AnsiString());
}

namespace {

// The value a reopened dataset finds its record again by: an amount as its
// text, which keeps the digits its double would lose.
Variant ReturnKeyValue(TField* field) {
  if (field->DataType() == ftBCD && field->FieldKind() == fkData && !field->IsNull())
    return Variant(field->AsString());
  return field->AsVariant();
}

}  // namespace

void TTRMCustomDataSet::ReopenAtRecord(const AnsiString& keyFields) {
  CheckNotUniDirectional();
  bool comeBack = false;
  // Decides whether the old record can be searched for. Given key fields are enough by themselves.
  // Without them all field values serve as the key, and that works only if they match the
  // server's: the refresh query must exist and succeed in reading the row again first.
  if (Active() && FFetchedCount > 0 && !IsEmpty()) {
    if (!keyFields.empty())
      comeBack = true;
    else
      comeBack =
          !AreAllLinesBlank(RefreshSQL()) && RefreshRecordFromQuery(FRefreshQuery, GetActiveBuf());
  }
  // The record number and the row within the visible window are taken now, because closing loses
  // both.
  Integer recNo = RecNo();
  Integer activeIndex = ActiveRecord();
  AnsiString keyNames;
  std::vector<Variant> keyValues;
  if (comeBack) {
    if (!keyFields.empty()) {
      keyNames = keyFields;
      for (TField* field : GetFieldList(keyFields))
        keyValues.push_back(ReturnKeyValue(CachedFieldByName(field->FieldName())));
    } else {
      // Builds a key from the data fields, such as ID;NAME, with the values in the same order.
      // Blobs and byte fields are left out. If no field remains, the search is given up and the
      // dataset only reopens.
      for (Integer i = 0; i < FieldCount(); ++i) {
        TField* field = Fields()->Fields(i);
        if (field->FieldKind() != fkData || field->IsBlob() || field->DataType() == ftBytes)
          continue;
        keyNames += (keyNames.empty() ? "" : ";") + field->FieldName();
        keyValues.push_back(ReturnKeyValue(field));
      }
    }
    comeBack = !keyNames.empty();
  }
  // Controls and scroll handlers stay quiet while the dataset closes, opens and searches, so they
  // do not follow the steps in between. Both are enabled again in reverse order, also when
  // reopening fails.
  DisableControls();
  DisableScrollEvents();
  TryFinally(
      [&] {
        Reopen(false);
        if (comeBack) {
          // Reads at least as far as the old record stood before searching: with record number 120
          // and one row fetched by the open, another 119 are read. If the record is found, it
          // returns to the same row of the visible window.
          if (FFetchedCount < recNo)
            FetchNextRecords(recNo - FFetchedCount);
          if (ExtendedLocate(keyNames, keyValues, TTRMLocateOptions(), true, 0, false))
            SetActiveRecordIndex(activeIndex);
        }
      },
      [&] {
        EnableScrollEvents();
        EnableControls();
      });
}

AnsiString TTRMCustomDataSet::GetFieldOrigin(TField* field) {
  // A data field with number 0 is not bound to a column yet, and its table and column are unknown.
  // On a closed dataset the statement is prepared and the fields are bound first.
  if (field->FieldKind() == fkData && field->FieldNo() == 0 && !Active()) {
    if (!FPrepared)
      Prepare();
    BindFields(true);
  }
  AnsiString table;
  AnsiString column;
  switch (FieldOriginRule) {
    case forNoRule:
      return AnsiString();
    case forTableAndFieldName:
      table = FieldRelationName(field);
      column = FieldSQLName(field);
      break;
    case forClientFieldName:
      column = field->FieldName();
      break;
    case forTableAliasAndFieldName:
      table = TableAliasOfField(field->FieldName());
      column = FieldSQLName(field);
      break;
  }
  // The parts are joined only if both are known: ORDERS and ID give ORDERS.ID, while a missing
  // part leaves the other alone without a dot. Under forClientFieldName there is no table part at
  // all.
  if (table.empty())
    return column;
  if (column.empty())
    return table;
  return table + "." + column;
}

// --- Names stored by older forms ------------------------------------------------------------

namespace {

// Tells which of the dataset's three option sets a stored name belongs to, so that one table can
// cover them all.
enum class TLegacySet { lsOptions, lsPrepareOptions, lsDetailConditions };
using enum TLegacySet;

// One option bit stored under a Boolean name of its own; it is written when
// its bit is set (WrittenWhenSet) or when it is clear.
struct TLegacyFlag {
  const char* Name;
  TLegacySet Set;
  // The ordinal of the option in its own enumeration; it means something only together with Set,
  // which decides the type it is cast back to.
  Integer Bit;
  bool WrittenWhenSet;
};

template <typename E>
constexpr Integer BitOf(E value) {
  return static_cast<Integer>(value);
}

// An entry that ends in false is for an option whose clear state is worth storing, one that ends
// in true for the opposite. The handlers made in DefineProperties keep references to these
// entries, so the table has to outlive them, as a static one does.
const TLegacyFlag kLegacyFlags[] = {
    {"poUseBooleanField", lsPrepareOptions, BitOf(psUseBooleanField), false},
    {"poUseGuidField", lsPrepareOptions, BitOf(psUseGuidField), true},
    {"poUseLargeIntField", lsPrepareOptions, BitOf(psUseLargeIntField), true},
    {"poImportDefaultValues", lsPrepareOptions, BitOf(pfImportDefaultValues), false},
    {"poGetOrderInfo", lsPrepareOptions, BitOf(psGetOrderInfo), false},
    {"poSupportUnicodeBlobs", lsPrepareOptions, BitOf(psSupportUnicodeBlobs), true},
    {"poSetRequiredFields", lsPrepareOptions, BitOf(pfSetRequiredFields), true},
    {"poSetReadOnlyFields", lsPrepareOptions, BitOf(pfSetReadOnlyFields), true},
    {"poSQLINT64ToBCD", lsPrepareOptions, BitOf(psSQLINT64ToBCD), true},
    {"poApplyRepositary", lsPrepareOptions, BitOf(psApplyRepositary), true},
    {"poAskRecordCount", lsPrepareOptions, BitOf(psAskRecordCount), true},
    {"poCanEditComputedFields", lsPrepareOptions, BitOf(psCanEditComputedFields), true},
    {"poEmptyStrToNull", lsPrepareOptions, BitOf(psSetEmptyStrToNull), false},
    {"WaitEndMasterScroll", lsDetailConditions, BitOf(dcWaitEndMasterScroll), true},
    {"dcForceMasterRefresh", lsDetailConditions, BitOf(dcForceMasterRefresh), true},
    {"dcForceOpen", lsDetailConditions, BitOf(dcForceOpen), true},
    {"dcIgnoreMasterClose", lsDetailConditions, BitOf(dcIgnoreMasterClose), true},
    {"oTrimCharFields", lsOptions, BitOf(poTrimCharFields), false},
    {"oFreeHandlesAfterClose", lsOptions, BitOf(poFreeHandlesAfterClose), true},
    {"oUseSelectForLock", lsOptions, BitOf(poUseSelectForLock), true},
    {"oCacheCalcFields", lsOptions, BitOf(poCacheCalcFields), true},
    {"oRefreshAfterPost", lsOptions, BitOf(poRefreshAfterPost), false},
    {"oRefreshAfterDelete", lsOptions, BitOf(poRefreshAfterDelete), true},
    {"oRefreshDeletedRecord", lsOptions, BitOf(poRefreshDeletedRecord), true},
    {"oStartTransaction", lsOptions, BitOf(poStartTransaction), false},
    {"oAutoFormatFields", lsOptions, BitOf(poAutoFormatFields), false},
    {"oProtectedEdit", lsOptions, BitOf(poProtectedEdit), true},
    {"oKeepSorting", lsOptions, BitOf(poKeepSorting), true},
    {"oPersistentSorting", lsOptions, BitOf(poPersistentSorting), true},
    {"oVisibleRecno", lsOptions, BitOf(poVisibleRecno), true},
    {"oNoForceIsNull", lsOptions, BitOf(poNoForceIsNull), true},
    {"oFetchAll", lsOptions, BitOf(poFetchAll), true},
};

bool LegacyBit(const TTRMCustomDataSet& dataSet, const TLegacyFlag& flag) {
  switch (flag.Set) {
    case lsOptions:
      return dataSet.Options().Contains(static_cast<TpTRMDsOption>(flag.Bit));
    case lsPrepareOptions:
      return dataSet.PrepareOptions().Contains(static_cast<TpPrepareOption>(flag.Bit));
    default:
      return dataSet.DetailConditions().Contains(static_cast<TDetailCondition>(flag.Bit));
  }
}

// Works on a copy of the set. SetLegacyBit passes the result to the normal setter, so the checks
// and the copying to the queries happen as for any other change of the options.
template <typename S, typename E>
S WithBit(S set, E bit, bool value) {
  if (value)
    set.Include(bit);
  else
    set.Exclude(bit);
  return set;
}

void SetLegacyBit(TTRMCustomDataSet& dataSet, const TLegacyFlag& flag, bool value) {
  switch (flag.Set) {
    case lsOptions:
      dataSet.SetOptions(WithBit(dataSet.Options(), static_cast<TpTRMDsOption>(flag.Bit), value));
      break;
    case lsPrepareOptions:
      dataSet.SetPrepareOptions(
          WithBit(dataSet.PrepareOptions(), static_cast<TpPrepareOption>(flag.Bit), value));
      break;
    default:
      dataSet.SetDetailConditions(
          WithBit(dataSet.DetailConditions(), static_cast<TDetailCondition>(flag.Bit), value));
  }
}

}  // namespace

void TTRMCustomDataSet::DefineProperties(TFiler* filer) {
  TDataSet::DefineProperties(filer);
  DefinePublishedObjects(filer, this);
  // A form of the designer may come from the time of the single option
  // names, which were stored against defaults of their own: the sets start
  // from today's defaults before the first property is read.
  if (InDesigner() && !FLegacyDefaultsSet && dynamic_cast<TReader*>(filer)) {
    FLegacyDefaultsSet = true;
    SetOptions(DefaultDataSetOptions);
    SetPrepareOptions(DefaultPrepareOptions);
    SetDetailConditions(TDetailConditions());
  }
  auto* ancestor = dynamic_cast<TTRMCustomDataSet*>(filer->Ancestor());
  for (const TLegacyFlag& flag : kLegacyFlags) {
    bool bit = LegacyBit(*this, flag);
    // In an inherited form a name is stored only if its bit differs from the ancestor's. Without
    // an ancestor WrittenWhenSet decides: oFetchAll is stored as true when set and left out when
    // clear, while oTrimCharFields is stored as false when clear and left out when set.
    bool hasData = ancestor ? bit != LegacyBit(*ancestor, flag) : bit == flag.WrittenWhenSet;
    filer->DefineProperty(
        flag.Name,
        [this, &flag](TReader* reader) { SetLegacyBit(*this, flag, reader->ReadBoolean()); },
        [bit](TWriter* writer) { writer->WriteBoolean(bit); }, hasData);
  }
  // Read only: the value goes into CacheModelOptions, where it is kept now, and with no writer and
  // no data it is not stored under this name again.
  filer->DefineProperty(
      "BufferChunks",
      [this](TReader* reader) {
        FCacheModelOptions->SetBufferChunks(static_cast<Integer>(reader->ReadInteger()));
      },
      nullptr, false);
  // The value is read and dropped. Reading it is still needed, so that the reader stands at the
  // next property and the form loads.
  filer->DefineProperty(
      "ObjectView", [](TReader* reader) { reader->ReadBoolean(); }, nullptr, false);
}

// --- Operations of the editing, order and locate parts -----------------------------------------

void TTRMCustomDataSet::InternalPostRecord(TTRMQuery*, TRecordBuffer) {}
void TTRMCustomDataSet::InitRecordCount() {}
void TTRMCustomDataSet::DoOnPostError(TDataSet*, EDatabaseError*, TDataAction&) {}

bool TTRMCustomDataSet::IsVisible(TRecordBuffer buffer) {
  // With a limited cache or during sorting each record counts as visible. Otherwise its update
  // status must be among the chosen types, which is how deleted records, for example, are hidden
  // or shown.
  if (LimitedCache() || FSorting)
    return true;
  return FUpdateRecordTypes.Contains(RecordStatus(buffer));
}

// --- Published properties --------------------------------------------------------------------

bool TTRMCustomDataSet::IsUpdateTransactionStored() const {
  // A shared transaction need not be stored, because SetTransaction carries the update side along
  // when both were equal before. In an inline component it is stored in any case.
  return UpdateTransaction() != Transaction() || ComponentState().Contains(csInline);
}

bool TTRMCustomDataSet::IsActiveStored() const {
  if (!Active())
    return false;
  // Outside the designer an open dataset is stored as open. In the designer this also takes a
  // connected database whose options ask for the connected state to be stored.
  if (!ComponentState().Contains(csDesigning))
    return true;
  const TTRMDatabase* database = Database();
  return database && database->Connected() && database->DesignDBOptions.Contains(ddoStoreConnected);
}

// The constant exists for its initialiser, which registers the properties when the program starts.
// A value equal to its Default is left out of a stored form, so each default has to agree with the
// state of a new dataset; for Options both use DefaultDataSetOptions. Properties whose change
// needs checks or further steps go through their setter, the others are bound to the member
// directly.
[[maybe_unused]] const bool kTTRMDataSetProperties = RegisterProperties<TTRMDataSet>(
    Property("Active", &TTRMDataSet::Active, &TTRMDataSet::SetActive)
        .Default(false)
        .Stored(&TTRMDataSet::IsActiveStored),
    Property("Database", &TTRMDataSet::Database, &TTRMDataSet::SetDatabase),
    Property("Transaction", &TTRMDataSet::Transaction, &TTRMDataSet::SetTransaction),
    Property("UpdateTransaction", &TTRMDataSet::UpdateTransaction,
             &TTRMDataSet::SetUpdateTransaction)
        .Stored(&TTRMDataSet::IsUpdateTransactionStored),
    Property("AutoCommit", &TTRMDataSet::AutoCommit, &TTRMDataSet::AutoCommit).Default(false),
    Property("RefreshTransactionKind", &TTRMDataSet::RefreshTransactionKind,
             &TTRMDataSet::SetRefreshTransactionKind)
        .Default(tkReadTransaction),
    Property("SelectSQL", &TTRMDataSet::SelectSQL, &TTRMDataSet::SetSelectSQL),
    Property("InsertSQL", &TTRMDataSet::InsertSQL, &TTRMDataSet::SetInsertSQL),
    Property("UpdateSQL", &TTRMDataSet::UpdateSQL, &TTRMDataSet::SetUpdateSQL),
    Property("DeleteSQL", &TTRMDataSet::DeleteSQL, &TTRMDataSet::SetDeleteSQL),
    Property("RefreshSQL", &TTRMDataSet::RefreshSQL, &TTRMDataSet::SetRefreshSQL),
    Property("Options", &TTRMDataSet::Options, &TTRMDataSet::SetOptions)
        .Default(DefaultDataSetOptions),
    Property("PrepareOptions", &TTRMDataSet::PrepareOptions, &TTRMDataSet::SetPrepareOptions)
        .Default(DefaultPrepareOptions),
    Property("DetailConditions", &TTRMDataSet::DetailConditions, &TTRMDataSet::SetDetailConditions)
        .Default(TDetailConditions()),
    Property("CachedUpdates", &TTRMDataSet::CachedUpdates, &TTRMDataSet::SetCachedUpdates)
        .Default(false),
    Property("UpdateRecordTypes", &TTRMDataSet::UpdateRecordTypes,
             &TTRMDataSet::SetUpdateRecordTypes)
        .Default(DefaultUpdateRecordTypes),
    Property("UniDirectional", &TTRMDataSet::UniDirectional, &TTRMDataSet::SetUniDirectional)
        .Default(false),
    Property("DataSource", &TTRMDataSet::GetDataSource, &TTRMDataSet::SetDataSource),
    Property("FieldOriginRule", &TTRMDataSet::FieldOriginRule, &TTRMDataSet::FieldOriginRule)
        .Default(forTableAndFieldName),
    Property("SQLScreenCursor", &TTRMDataSet::SQLScreenCursor, &TTRMDataSet::SQLScreenCursor)
        .Default(SmallInt(0))
        .TypeName("TCursor"),
    Property("DatabaseDisconnecting", &TTRMDataSet::DatabaseDisconnecting,
             &TTRMDataSet::DatabaseDisconnecting),
    Property("DatabaseDisconnected", &TTRMDataSet::DatabaseDisconnected,
             &TTRMDataSet::DatabaseDisconnected),
    Property("DatabaseFree", &TTRMDataSet::DatabaseFree, &TTRMDataSet::DatabaseFree),
    Property("TransactionEnding", &TTRMDataSet::TransactionEnding, &TTRMDataSet::TransactionEnding),
    Property("TransactionEnded", &TTRMDataSet::TransactionEnded, &TTRMDataSet::TransactionEnded),
    Property("TransactionFree", &TTRMDataSet::TransactionFree, &TTRMDataSet::TransactionFree),
    Property("BeforeStartTransaction", &TTRMDataSet::BeforeStartTransaction,
             &TTRMDataSet::BeforeStartTransaction),
    Property("AfterStartTransaction", &TTRMDataSet::AfterStartTransaction,
             &TTRMDataSet::AfterStartTransaction),
    Property("BeforeStartUpdateTransaction", &TTRMDataSet::BeforeStartUpdateTransaction,
             &TTRMDataSet::BeforeStartUpdateTransaction),
    Property("AfterStartUpdateTransaction", &TTRMDataSet::AfterStartUpdateTransaction,
             &TTRMDataSet::AfterStartUpdateTransaction),
    Property("OnUpdateError", &TTRMDataSet::OnUpdateError, &TTRMDataSet::OnUpdateError),
    Property("OnUpdateRecord", &TTRMDataSet::OnUpdateRecord, &TTRMDataSet::OnUpdateRecord),
    Property("AfterUpdateRecord", &TTRMDataSet::AfterUpdateRecord, &TTRMDataSet::AfterUpdateRecord),
    Property("OnGetRecordError", &TTRMDataSet::OnGetRecordError, &TTRMDataSet::OnGetRecordError),
    Property("OnFieldChange", &TTRMDataSet::OnFieldChange, &TTRMDataSet::OnFieldChange),
    Property("OnEnableControls", &TTRMDataSet::OnEnableControls, &TTRMDataSet::OnEnableControls),
    Property("OnDisableControls", &TTRMDataSet::OnDisableControls, &TTRMDataSet::OnDisableControls),
    Property("OnEndScroll", &TTRMDataSet::OnEndScroll, &TTRMDataSet::SetOnEndScroll),
    Property("OnFillClientBlob", &TTRMDataSet::OnFillClientBlob, &TTRMDataSet::OnFillClientBlob),
    Property("OnReadBlobField", &TTRMDataSet::OnReadBlobField, &TTRMDataSet::OnReadBlobField),
    Property("OnWriteBlobField", &TTRMDataSet::OnWriteBlobField, &TTRMDataSet::OnWriteBlobField),
    Property("OnCompareFieldValues", &TTRMDataSet::OnCompareFieldValues,
             &TTRMDataSet::OnCompareFieldValues));

// The property objects of the dataset. SQLs holds the same texts as
// SelectSQL ... RefreshSQL, which are stored in their place.
[[maybe_unused]] const bool kTTRMDataSetObjectProperties =
    RegisterProperties<TTRMDataSet>(Property("SQLs", &TTRMDataSet::SQLs).Stored(false),
                                    Property("Conditions", &TTRMDataSet::Conditions),
                                    Property("CacheModelOptions", &TTRMDataSet::CacheModelOptions),
                                    Property("AutoUpdateOptions", &TTRMDataSet::AutoUpdateOptions),
                                    Property("AllowedUpdateKinds", &TTRMDataSet::AllowedUpdateKinds,
                                             &TTRMDataSet::AllowedUpdateKinds)
                                        .Default(TUpdateKinds{ukModify, ukInsert, ukDelete}));
