/*
 * Holds the option groups that a dataset shows as nested properties (SQL texts, display formats,
 * automatic updating and the cache model) and a database's settings for swapping blobs to disk.
 * TSQLs passes its texts straight through to the dataset, while the update and cache options ask
 * it for its database, select text or state. Target table and alias are derived from
 * UpdateTableName when first needed and dropped when that name is set again. Several setters
 * enforce rules between options, so the order in which options are set can matter. The
 * registrations at the end make the properties accessible by name.
 */
#include "db/dataset/DataSetProps.h"

#include <algorithm>

#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/dataset/TRMDataSet.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/SysUtils.h"

// --- TSQLs -----------------------------------------------------------------------------------

TStrings* TSQLs::SelectSQL() const {
  // TSQLs stores no text of its own: its getters and setters go to the dataset, so FOwner must not
  // be null and must outlive this object.
  return FOwner->SelectSQL();
}
void TSQLs::SetSelectSQL(TStrings* value) {
  FOwner->SetSelectSQL(value);
}
TStrings* TSQLs::UpdateSQL() const {
  return FOwner->UpdateSQL();
}
void TSQLs::SetUpdateSQL(TStrings* value) {
  FOwner->SetUpdateSQL(value);
}
TStrings* TSQLs::DeleteSQL() const {
  return FOwner->DeleteSQL();
}
void TSQLs::SetDeleteSQL(TStrings* value) {
  FOwner->SetDeleteSQL(value);
}
TStrings* TSQLs::InsertSQL() const {
  return FOwner->InsertSQL();
}
void TSQLs::SetInsertSQL(TStrings* value) {
  FOwner->SetInsertSQL(value);
}
TStrings* TSQLs::RefreshSQL() const {
  return FOwner->RefreshSQL();
}
void TSQLs::SetRefreshSQL(TStrings* value) {
  FOwner->SetRefreshSQL(value);
}

TPersistent* TSQLs::GetOwner() const {
  return FOwner;
}

// --- TFormatFields ---------------------------------------------------------------------------

void TFormatFields::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TFormatFields*>(source);
  if (!other) {
    inherited::Assign(source);
    return;
  }
  DateTimeDisplayFormat = other->DateTimeDisplayFormat;
  NumericDisplayFormat = other->NumericDisplayFormat;
  NumericEditFormat = other->NumericEditFormat;
  DisplayFormatDate = other->DisplayFormatDate;
  DisplayFormatTime = other->DisplayFormatTime;
}

// --- TAutoUpdateOptions ----------------------------------------------------------------------

AnsiString WrittenTableAlias(const AnsiString& tableRef) {
  // A quoted alias keeps its case and its quotes, while a plain one is upper-cased, as the server
  // does with unquoted identifiers: o becomes O, but "o" stays "o". No alias gives an empty text.
  const AnsiString alias = AliasOfRef(tableRef);
  return !alias.empty() && alias[0] == '"' ? alias : UpperCase(alias);
}

TAutoUpdateOptions::TAutoUpdateOptions(TTRMCustomDataSet* owner)
    : FOwner(owner), FParamsToFieldsLinks(std::make_unique<TStringList>()) {}

TAutoUpdateOptions::~TAutoUpdateOptions() = default;

TPersistent* TAutoUpdateOptions::GetOwner() const {
  return FOwner;
}

void TAutoUpdateOptions::ClearCachedTexts() {
  FKeyCondition.clear();
  FReadySelectSQL.clear();
}

void TAutoUpdateOptions::SetUpdateTableName(const AnsiString& value) {
  // The names derived from the old value are cleared and FTableNameHasAlias is set before
  // TargetTable is called below; otherwise the generator would be named after the previous table.
  FKeyCondition.clear();
  FUpdateTableName = value;
  FTargetTable.clear();
  FTargetAlias.clear();
  FTableNameHasAlias = AliasStartPos(value) > 0;
  if (GeneratorName.empty() && WhenGetGenID != wgNever) {
    const AnsiString table = TargetTable();
    // For a quoted table "Orders" both quotes are cut off and the whole generator name is quoted
    // again, giving "GEN_Orders_ID"; a plain ORDERS gives GEN_ORDERS_ID. A generator name already
    // present is kept.
    if (!table.empty() && table[0] == '"')
      GeneratorName = "\"GEN_" + table.substr(1, table.size() - 2) + "_ID\"";
    else if (!table.empty())
      GeneratorName = "GEN_" + table + "_ID";
  }
}

void TAutoUpdateOptions::SetKeyFields(const AnsiString& value) {
  FKeyCondition.clear();
  FKeyFieldNames.clear();
  size_t start = 0;
  // "ID; CODE" has 8 characters: ID is taken from 0 to 2, CODE from 3 to 8, and start = 9 ends the
  // loop. Blank entries, as in "ID;;CODE", are dropped from the list, while FKeyFields keeps the
  // text as written.
  while (start <= value.size()) {
    size_t end = value.find(';', start);
    if (end == AnsiString::npos)
      end = value.size();
    const AnsiString name = Trim(value.substr(start, end - start));
    if (!name.empty())
      FKeyFieldNames.push_back(name);
    start = end + 1;
  }
  FKeyFields = value;
}

void TAutoUpdateOptions::SetUpdateOnlyModifiedFields(bool value) {
  // AutoReWriteSqls and CanChangeSQLs must both be on before this is called; otherwise true is
  // silently stored as false.
  FUpdateOnlyModifiedFields = value && AutoReWriteSqls && CanChangeSQLs;
}

void TAutoUpdateOptions::SetParamsToFieldsLinks(TStrings* value) {
  FParamsToFieldsLinks->Assign(value);
  // Runs from the end so that deleting a line does not shift the ones still to be checked.
  for (Integer i = FParamsToFieldsLinks->Count() - 1; i >= 0; --i)
    if (FParamsToFieldsLinks->Strings(i).empty())
      FParamsToFieldsLinks->Delete(i);
}

void TAutoUpdateOptions::SetSelectGenID(bool value) {
  // Switching on keeps a mode already chosen, such as wgOnNewRecord; wgBeforePost is used only
  // when the mode was wgNever.
  if (!value)
    WhenGetGenID = wgNever;
  else if (WhenGetGenID == wgNever)
    WhenGetGenID = wgBeforePost;
}

void TAutoUpdateOptions::DefineProperties(TFiler* filer) {
  // Both names can be read from a stored form but, having no writer, are not saved again;
  // WhenGetGenID carries the setting.
  filer->DefineProperty(
      "SelectGenID", [this](TReader* reader) { ReadLegacySelectGenID(reader->ReadBoolean()); },
      nullptr, false);
  filer->DefineProperty(
      "GenBeforePost", [this](TReader* reader) { ReadLegacyGenBeforePost(reader->ReadBoolean()); },
      nullptr, false);
}

void TAutoUpdateOptions::ReadLegacySelectGenID(bool value) {
  FLegacySelectGenID = value;
  WhenGetGenID = value ? wgBeforePost : wgNever;
}

void TAutoUpdateOptions::ReadLegacyGenBeforePost(bool value) {
  FLegacyGenBeforePost = value;
  // SelectGenID has to be read first, since GenBeforePost counts only when it was true.
  // SelectGenID = true gives wgBeforePost, and GenBeforePost = false then turns that into
  // wgOnNewRecord; after SelectGenID = false the mode stays wgNever.
  if (FLegacySelectGenID)
    WhenGetGenID = value ? wgBeforePost : wgOnNewRecord;
}

AnsiString TAutoUpdateOptions::PrepareTargetName(const AnsiString& name) const {
  TTRMDatabase* database = FOwner ? FOwner->Database() : nullptr;
  if (!database || name.empty())
    return name;
  // Dialect 1 has no quoted identifiers, so the name is trimmed and upper-cased instead of being
  // quoted.
  if (database->SQLDialect() == 1)
    return AsciiUpperCase(Trim(name));
  // A name already in quotes must leave here, or it could be quoted a second time below.
  if (name[0] == '"')
    return name;
  const bool quote = database->NeedUpperCaseNames() ? IsIdentifierQuotingNeeded(name)
                                                    : IsExactIdentifierQuotingNeeded(name);
  return quote ? "\"" + name + "\"" : name;
}

// The table needs only UpdateTableName; the alias may need the select text,
// so it is derived on its own (never while the select text is changing).
AnsiString TAutoUpdateOptions::TargetTable() {
  if (FTargetTable.empty())
    FTargetTable =
        PrepareTargetName(FTableNameHasAlias ? TableNameOfRef(FUpdateTableName) : FUpdateTableName);
  return FTargetTable;
}

AnsiString TAutoUpdateOptions::TargetAlias() {
  if (FTargetAlias.empty()) {
    // The alias has three sources, in this order: the one written in UpdateTableName, the one the
    // table has in the dataset's select text, or, without an owner, the table name itself.
    AnsiString alias = FUpdateTableName;
    if (FTableNameHasAlias)
      alias = WrittenTableAlias(FUpdateTableName);
    else if (FOwner)
      alias = AliasOfTable(FOwner->GetReadySelectSQL(), FUpdateTableName);
    FTargetAlias = PrepareTargetName(alias);
  }
  return FTargetAlias;
}

void TAutoUpdateOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TAutoUpdateOptions*>(source);
  if (!other) {
    inherited::Assign(source);
    return;
  }
  FUpdateTableName = other->FUpdateTableName;
  FKeyFields = other->FKeyFields;
  AutoReWriteSqls = other->AutoReWriteSqls;
  CanChangeSQLs = other->CanChangeSQLs;
  GeneratorName = other->GeneratorName;
  GeneratorStep = other->GeneratorStep;
  FLegacySelectGenID = other->FLegacySelectGenID;
  FLegacyGenBeforePost = other->FLegacyGenBeforePost;
  FUpdateOnlyModifiedFields = other->FUpdateOnlyModifiedFields;
  WhenGetGenID = other->WhenGetGenID;
  // Each object owns its list, so the lines are copied and the pointer is not shared.
  FParamsToFieldsLinks->Assign(other->FParamsToFieldsLinks.get());
  FTableNameHasAlias = other->FTableNameHasAlias;
  SeparateBlobUpdate = other->SeparateBlobUpdate;
  AutoParamsToFields = other->AutoParamsToFields;
}

// --- TBlobSwapSupport ------------------------------------------------------------------------

AnsiString TBlobSwapSupport::GetSwapPath() const {
  if (!Active)
    return AnsiString();
  // The macro is recognised at the start of SwapDir, in upper or lower case, and replaced by the
  // folder of the running program; the rest of SwapDir follows it.
  const AnsiString macro = AppPathMacro;
  AnsiString path = SwapDir;
  if (SameText(SwapDir.substr(0, macro.size()), macro))
    path = ExtractFilePath(ParamStr(0)) + SwapDir.substr(macro.size());
  // The emptiness test must come first, since back() on an empty string is undefined.
  if (!path.empty() && path.back() != '\\' && path.back() != '/')
    path += '\\';
  return path;
}

TBlobSwapSupport* BlobSwapSupport(TTRMDatabase* database) {
  // The settings are created on first use and handed to the database, which owns them from then
  // on, so callers must not delete the result. The raw pointer is taken before the move, which
  // empties created. The database must not be null.
  if (auto* existing = dynamic_cast<TBlobSwapSupport*>(database->BlobSwapSettings()))
    return existing;
  auto created = std::make_unique<TBlobSwapSupport>();
  TBlobSwapSupport* result = created.get();
  database->SetBlobSwapSettings(std::move(created));
  return result;
}

// --- TCacheModelOptions ----------------------------------------------------------------------

TCacheModelOptions::TCacheModelOptions(TTRMCustomDataSet* owner) : FOwner(owner) {}

TCacheModelOptions::~TCacheModelOptions() = default;

TPersistent* TCacheModelOptions::GetOwner() const {
  return FOwner;
}

void TCacheModelOptions::CheckOwnerInactive() const {
  if (FOwner)
    FOwner->CheckInactive();
}

void TCacheModelOptions::SetBufferChunks(Integer value) {
  CheckOwnerInactive();
  // The order matters: a zero or negative value first becomes the default, which must then still
  // meet the minimum of the limited model.
  if (value <= 0)
    value = DefaultBufferChunks;
  if (FCacheModelKind == cmkLimitedBufferSize && value < LimitedMinBufferChunks)
    value = LimitedMinBufferChunks;
  FBufferChunks = value;
}

void TCacheModelOptions::SetCacheModelKind(TCacheModelKind value) {
  // Returning before the owner is checked allows the same kind to be set again on an open dataset.
  if (value == FCacheModelKind)
    return;
  CheckOwnerInactive();
  if (value == cmkStandard) {
    FWindow.reset();
    FCacheModelKind = value;
    return;
  }
  // While a form loads, the dataset's other properties may not be set yet, so the check is
  // skipped. At other times a refusal is raised before a field changes, which leaves the old model
  // intact.
  const bool loading = FOwner && FOwner->ComponentState().Contains(csLoading);
  if (!loading && !CanUseLimitedCache(FOwner))
    RaiseClientError(75, {DottedComponentName(FOwner)});
  FCacheModelKind = value;
  FBufferChunks = std::max(FBufferChunks, LimitedMinBufferChunks);
  FWindow = std::make_unique<TLimitedCacheWindow>();
}

void TCacheModelOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCacheModelOptions*>(source);
  if (!other) {
    inherited::Assign(source);
    return;
  }
  // The kind goes first so that SetBufferChunks applies the minimum of the new kind. Because the
  // setters are used, a limited source is refused when this object's own dataset cannot use the
  // limited cache.
  SetCacheModelKind(other->FCacheModelKind);
  SetBufferChunks(other->FBufferChunks);
  PlanForDescSQLs = other->PlanForDescSQLs;
  BlobCacheLimit = other->BlobCacheLimit;
}

bool CanUseLimitedCache(TTRMCustomDataSet* dataSet) {
  if (!dataSet || dataSet->CachedUpdates())
    return false;
  TTRMQuery* select = dataSet->SelectQuery();
  // Without ORDER BY the server guarantees no row order, so a row's place in the result could not
  // be relied on.
  if (Trim(select->OrderClause()).empty())
    return false;
  // Changes made in a separate transaction stay invisible to the reading one until they are
  // committed, hence the need for AutoCommit when the two differ.
  if (!dataSet->AutoCommit && dataSet->UpdateTransaction() != dataSet->Transaction())
    return false;
  for (Integer i = 0; i < select->ParamCount(); ++i)
    if (AsciiUpperCase(select->ParamName(i)).rfind("NEW_", 0) == 0)
      return false;
  return true;
}

// --- Published properties --------------------------------------------------------------------

[[maybe_unused]] const bool kTSQLsProperties =
    RegisterProperties<TSQLs>(Property("SelectSQL", &TSQLs::SelectSQL, &TSQLs::SetSelectSQL),
                              Property("UpdateSQL", &TSQLs::UpdateSQL, &TSQLs::SetUpdateSQL),
                              Property("DeleteSQL", &TSQLs::DeleteSQL, &TSQLs::SetDeleteSQL),
                              Property("InsertSQL", &TSQLs::InsertSQL, &TSQLs::SetInsertSQL),
                              Property("RefreshSQL", &TSQLs::RefreshSQL, &TSQLs::SetRefreshSQL));

// The constant exists for its initialiser, which registers the properties during static
// initialisation. The Stored predicates decide whether a format is written to a form.
[[maybe_unused]] const bool kTFormatFieldsProperties = RegisterProperties<TFormatFields>(
    Property("DateTimeDisplayFormat", &TFormatFields::DateTimeDisplayFormat,
             &TFormatFields::DateTimeDisplayFormat)
        .Stored(&TFormatFields::IsDateTimeDisplayFormatStored),
    Property("NumericDisplayFormat", &TFormatFields::NumericDisplayFormat,
             &TFormatFields::NumericDisplayFormat)
        .Stored(&TFormatFields::IsNumericDisplayFormatStored),
    Property("NumericEditFormat", &TFormatFields::NumericEditFormat,
             &TFormatFields::NumericEditFormat)
        .Stored(&TFormatFields::IsNumericEditFormatStored),
    Property("DisplayFormatDate", &TFormatFields::DisplayFormatDate,
             &TFormatFields::DisplayFormatDate)
        .Stored(&TFormatFields::IsDisplayFormatDateStored),
    Property("DisplayFormatTime", &TFormatFields::DisplayFormatTime,
             &TFormatFields::DisplayFormatTime)
        .Stored(&TFormatFields::IsDisplayFormatTimeStored));

// Each Default must match the member's initial value, because a property at its default is not
// stored. Properties registered with a setter apply that setter's rules on loading too, such as
// the flags UpdateOnlyModifiedFields depends on.
[[maybe_unused]] const bool kTAutoUpdateOptionsProperties = RegisterProperties<TAutoUpdateOptions>(
    Property("UpdateTableName", &TAutoUpdateOptions::UpdateTableName,
             &TAutoUpdateOptions::SetUpdateTableName),
    Property("KeyFields", &TAutoUpdateOptions::KeyFields, &TAutoUpdateOptions::SetKeyFields),
    Property("AutoReWriteSqls", &TAutoUpdateOptions::AutoReWriteSqls,
             &TAutoUpdateOptions::AutoReWriteSqls)
        .Default(false),
    Property("CanChangeSQLs", &TAutoUpdateOptions::CanChangeSQLs,
             &TAutoUpdateOptions::CanChangeSQLs)
        .Default(false),
    Property("GeneratorName", &TAutoUpdateOptions::GeneratorName,
             &TAutoUpdateOptions::GeneratorName),
    Property("UpdateOnlyModifiedFields", &TAutoUpdateOptions::UpdateOnlyModifiedFields,
             &TAutoUpdateOptions::SetUpdateOnlyModifiedFields)
        .Default(false),
    Property("WhenGetGenID", &TAutoUpdateOptions::WhenGetGenID, &TAutoUpdateOptions::WhenGetGenID)
        .Default(wgNever),
    Property("GeneratorStep", &TAutoUpdateOptions::GeneratorStep,
             &TAutoUpdateOptions::GeneratorStep)
        .Default(1),
    Property("ParamsToFieldsLinks", &TAutoUpdateOptions::ParamsToFieldsLinks,
             &TAutoUpdateOptions::SetParamsToFieldsLinks),
    Property("AutoParamsToFields", &TAutoUpdateOptions::AutoParamsToFields,
             &TAutoUpdateOptions::AutoParamsToFields)
        .Default(false),
    Property("SeparateBlobUpdate", &TAutoUpdateOptions::SeparateBlobUpdate,
             &TAutoUpdateOptions::SeparateBlobUpdate)
        .Default(false),
    Property("UseExecuteBlock", &TAutoUpdateOptions::UseExecuteBlock,
             &TAutoUpdateOptions::UseExecuteBlock)
        .Default(false),
    Property("UseReturningFields", &TAutoUpdateOptions::UseReturningFields,
             &TAutoUpdateOptions::UseReturningFields)
        .Default(TSetReturningFields()));

// Kind and chunk count may be loaded in either order: SetBufferChunks raises a low count under the
// limited model, and SetCacheModelKind raises one that was set before it.
[[maybe_unused]] const bool kTCacheModelOptionsProperties = RegisterProperties<TCacheModelOptions>(
    Property("CacheModelKind", &TCacheModelOptions::CacheModelKind,
             &TCacheModelOptions::SetCacheModelKind)
        .Default(cmkStandard),
    Property("BufferChunks", &TCacheModelOptions::BufferChunks,
             &TCacheModelOptions::SetBufferChunks)
        .Default(TCacheModelOptions::DefaultBufferChunks),
    Property("PlanForDescSQLs", &TCacheModelOptions::PlanForDescSQLs,
             &TCacheModelOptions::PlanForDescSQLs),
    Property("BlobCacheLimit", &TCacheModelOptions::BlobCacheLimit,
             &TCacheModelOptions::BlobCacheLimit)
        .Default(0));

[[maybe_unused]] const bool kTBlobSwapSupportProperties = RegisterProperties<TBlobSwapSupport>(
    Property("Active", &TBlobSwapSupport::Active, &TBlobSwapSupport::Active).Default(false),
    Property("SwapDir", &TBlobSwapSupport::SwapDir, &TBlobSwapSupport::SwapDir)
        .Stored(&TBlobSwapSupport::IsSwapDirStored),
    Property("MinBlobSizeToSwap", &TBlobSwapSupport::MinBlobSizeToSwap,
             &TBlobSwapSupport::MinBlobSizeToSwap)
        .Default(0));
