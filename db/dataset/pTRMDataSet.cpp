/*
 * Implements a dataset that generates its own update, insert, delete and refresh statements and
 * writes records through them. On open, PrepareFields sets up the fields from the cached table
 * descriptions and DoAfterOpen generates statements where the options allow it. On post,
 * DoBeforePost may rebuild the text for the changed fields, and InternalPostRecord runs it between
 * two rounds of update objects. Dataset events are also passed to the attached containers.
 * IsVisible keeps the list of hidden positions, on which the record numbers and counts of a
 * filtered dataset rest.
 */
#include "db/dataset/pTRMDataSet.h"

#include <algorithm>

#include "db/client/CacheQueries.h"
#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/pTRMDatabase.h"
#include "db/dataset/RecordsCache.h"
#include "db/dataset/TRMFields.h"
#include "db/dataset/TRMRepositories.h"
#include "db/dataset/TableInfo.h"

namespace {

const char* const kCRLF = "\r\n";
// Stands in a statement's place when there is nothing to execute. The generator writes it, and the
// posting and update-object code recognizes it by its first line.
const char* const kNoAction = "No Action";
// Indexed by TModifyKind, so the order has to follow that enumeration.
const char* const kStatementNames[4] = {"UpdateSQL", "InsertSQL", "DeleteSQL", "RefreshSQL"};
const char* const kColumnIndent = "     ";

bool IsNoActionSql(TStrings* sql) {
  return sql->Count() > 0 && Trim(sql->Strings(0)) == kNoAction;
}

// The same test as IsNoActionSql for a plain string. Without a line break the search gives npos
// and substr takes the whole text.
bool IsNoActionText(const AnsiString& text) {
  std::size_t end = text.find_first_of("\r\n");
  return Trim(text.substr(0, end)) == kNoAction;
}

// The date and time keywords a default may name instead of a literal.
bool IsDateKeyword(const AnsiString& text) {
  static const char* const keywords[] = {"NOW",       "CURRENT_TIME", "CURRENT_TIMESTAMP",
                                         "TODAY",     "CURRENT_DATE", "TOMORROW",
                                         "YESTERDAY", "NULL"};
  return std::any_of(std::begin(keywords), std::end(keywords),
                     [&](const char* keyword) { return text == keyword; });
}

// Keeps empty parts: "A;;B" gives A, an empty part and B, and an empty text gives one empty part.
// KeyItems skips the blank ones.
std::vector<AnsiString> SplitString(const AnsiString& text, char separator) {
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    if (end == AnsiString::npos)
      return parts;
    start = end + 1;
  }
}

bool IsDateTimeField(TField* field) {
  return field->InheritsFrom(TDateTimeField::StaticClass());
}

// A field or, on a dataset without fields, a field definition.
struct TSourceItem {
  // One of the two pointers is set, never both. The methods below fall back to Def when Field is
  // null, and a definition counts as a data column.
  TField* Field = nullptr;
  TFieldDef* Def = nullptr;

  AnsiString Name() const { return Field ? Field->FieldName() : Def->Name(); }
  bool IsData() const { return !Field || Field->FieldKind() == fkData; }
  bool IsBlob() const { return Field ? Field->IsBlob() : IsBlobType(Def->DataType()); }
};

}  // namespace

// --- Creation ------------------------------------------------------------------------------

TpTRMDataSet::TpTRMDataSet(TComponent* owner)
    : TTRMDataSet(owner), FDefaultFormats(std::make_unique<TFormatFields>()) {
  // This class declares error events of its own under the same names, so the inherited ones are
  // used as the entry point: they lead to the methods that ask the containers and then call the
  // public events.
  TDataSet::OnPostError = [this](TDataSet* dataSet, EDatabaseError* e, TDataAction& action) {
    DoOnPostError(dataSet, e, action);
  };
  TDataSet::OnDeleteError = [this](TDataSet* dataSet, EDatabaseError* e, TDataAction& action) {
    DoOnDeleteError(dataSet, e, action);
  };
}

TpTRMDataSet::~TpTRMDataSet() {
  // The dataset is closed here rather than in a base destructor, because the overrides of this
  // class run during the close and still need its members.
  Destroying();
  SetActive(false);
  SetContainer(nullptr);
  // Walks a copy of each list, since detaching an object can take it out of the list. The blob
  // object is left out, as it was created with this dataset as its owner.
  for (auto& list : FUpdateObjects)
    for (TpTRMUpdateObject* object : std::vector<TpTRMUpdateObject*>(list))
      if (object != FBlobUpdateObject)
        object->SetDataSet(nullptr);
  // FGeneratorUsed is set by GenerateKeyValue, so datasets that drew no key skip this;
  // GeneratorSQL also needs the database, hence the second test.
  if (FGeneratorUsed && Database())
    UnpreparePooledQuery(Database(), GeneratorSQL());
}

AnsiString TpTRMDataSet::About() const {
  return "1.0.0 Release";
}

// --- Identifiers -----------------------------------------------------------------------------

bool TpTRMDataSet::UpperCaseNames() const {
  TTRMDatabase* database = Database();
  return database && (database->SQLDialect() < 3 || database->UpperOldNames);
}

// Brings names to one written form, which lets the generator compare tables and aliases as plain
// strings. In dialect 1 " id " becomes ID and nothing is quoted; in other dialects a name that
// begins with a quote passes unchanged and the rest is quoted or put in upper case.
AnsiString TpTRMDataSet::FormatIdentifier(const AnsiString& name, bool tableName) const {
  TTRMDatabase* database = Database();
  if (database && database->SQLDialect() == 1)
    return AsciiUpperCase(TrimBlanks(name));
  if (!name.empty() && name.front() == '"')
    return name;
  bool quote = tableName && UpperCaseNames() ? IsIdentifierQuotingNeeded(name)
                                             : IsExactIdentifierQuotingNeeded(name);
  return quote ? "\"" + name + "\"" : AsciiUpperCase(name);
}

AnsiString TpTRMDataSet::FormatTableName(const AnsiString& name) const {
  return FormatIdentifier(name, true);
}

AnsiString TpTRMDataSet::FormatColumnName(const AnsiString& name) const {
  return FormatIdentifier(name, false);
}

// The dataset's own update table takes table and alias from the options. Other names are split:
// "ORDERS O" gives table ORDERS and alias O, and plain "ORDERS" gives ORDERS for both, so a
// condition can be prefixed with the alias in either case.
void TpTRMDataSet::StatementTarget(const AnsiString& tableName, AnsiString& table,
                                   AnsiString& alias) const {
  TAutoUpdateOptions& options = *AutoUpdateOptions();
  if (tableName == options.UpdateTableName()) {
    table = options.TargetTable();
    alias = options.TargetAlias();
    return;
  }
  Integer aliasStart = AliasStartPos(tableName);
  table = FormatTableName(aliasStart > 0 ? TableNameOfRef(tableName) : tableName);
  alias = aliasStart > 0 ? FormatTableName(WrittenTableAlias(tableName)) : table;
}

// The pointer belongs to the cache and is null without a database or a name.
TpTRMTableInfo* TpTRMDataSet::TableInfo(const AnsiString& tableName) const {
  return TableInfoCollect().GetTableInfo(Database(), tableName, false);
}

// --- Generated statements ----------------------------------------------------------------------

namespace {

// Builds one generated statement for a dataset, step by step: the target
// table and alias, the fields the text is made of, the key condition, the
// head, the column lists, the tail.
class TStatementGenerator {
 public:
  TStatementGenerator(TpTRMDataSet& dataSet, const AnsiString& tableName, TModifyKind kind,
                      TSetReturningFields returning)
      : FDataSet(dataSet),
        FOptions(*dataSet.AutoUpdateOptions()),
        FTableName(tableName),
        FKind(kind),
        FReturning(returning) {}

  // Whether the text is "No Action" although the record had something to
  // write: no column of the table takes it.
  bool NothingToWrite() const { return FNothingToWrite; }

  // The steps depend on each other: the target table decides which description is read, and the
  // description decides which keys are usable. An empty result means that no statement can be
  // made, which differs from "No Action". A delete on key ID reads "Delete from ORDERS O", then
  // "where O.ID=?OLD_ID". An insert needs a usable key as well, although its text has no
  // condition.
  AnsiString Generate(const AnsiString& keyFields, TBlobColumns blobColumns) {
    if (FTableName.empty())
      return AnsiString();
    ResolveTarget();
    if (!CollectSources())
      return AnsiString();
    FInfo = TableInfoCollect().GetTableInfo(FDataSet.Database(), FTable, false);
    if (!FInfo || !BuildKeyCondition(keyFields))
      return AnsiString();
    switch (FKind) {
      case mkDelete:
        return "Delete from " + FTable + " " + FAlias + kCRLF + "where " + FCondition;
      case mkRefresh: {
        // The refresh statement is the select itself narrowed to one key; its order clause is
        // dropped because it has no use for a single record.
        TSQLParser parser(AddWhereCondition(FDataSet.GetReadySelectSQL(), FCondition, true));
        return parser.SetOrderClause(AnsiString());
      }
      default:
        return ModifyOrInsert(blobColumns);
    }
  }

 private:
  // Table and alias: the options' target for the dataset's own update
  // table, else the name split at its alias.
  void ResolveTarget() {
    FOwnTable = FTableName == FOptions.UpdateTableName();
    FDataSet.StatementTarget(FTableName, FTable, FAlias);
  }

  // The dataset's fields, else its field definitions; false when only
  // modified fields count and there are no fields.
  bool CollectSources() {
    if (FDataSet.FieldCount() > 0) {
      for (Integer i = 0; i < FDataSet.FieldCount(); ++i)
        FItems.push_back({FDataSet.Fields()->Fields(i), nullptr});
      return true;
    }
    // Whether a field was modified is found by comparing its values, which a definition does not
    // have.
    if (FOptions.UpdateOnlyModifiedFields())
      return false;
    FDataSet.FieldDefs()->Update();
    for (Integer i = 0; i < FDataSet.FieldDefs()->Count(); ++i)
      FItems.push_back({nullptr, FDataSet.FieldDefs()->Items(i)});
    return true;
  }

  AnsiString RelationOf(const TSourceItem& item) {
    return FDataSet.FormatTableName(item.Field ? FDataSet.FieldRelationName(item.Field)
                                               : FDataSet.FieldRelationName(item.Def));
  }

  AnsiString ColumnOf(const TSourceItem& item) {
    return FDataSet.FormatColumnName(item.Field ? FDataSet.FieldSQLName(item.Field)
                                                : FDataSet.FieldSQLName(item.Def));
  }

  // Names that match no field or definition are left out silently, so the result may be shorter
  // than the list. The caller tells an empty result from one whose keys are unusable.
  std::vector<TSourceItem> KeyItems(const AnsiString& keyFields) {
    std::vector<TSourceItem> keys;
    for (const AnsiString& part : SplitString(keyFields, ';')) {
      AnsiString name = TrimBlanks(part);
      if (name.empty())
        continue;
      if (FDataSet.FieldCount() > 0) {
        if (TField* field = FDataSet.FindField(RemoveEnclosingQuotes(name)))
          keys.push_back({field, nullptr});
      } else if (TFieldDef* def = FDataSet.FieldDefs()->Find(name)) {
        keys.push_back({nullptr, def});
      }
    }
    return keys;
  }

  // The key condition, from the options' cache or built from the last key
  // field to the first; false when no key field is found.
  bool BuildKeyCondition(const AnsiString& keyFields) {
    // The stored condition fits one table and one key list, so it is used for the update table
    // with the options' own keys alone. When key columns must be returned it is built again even
    // so, because the walk over the keys also collects FReturningColumns; rfAll needs no such
    // walk, as it returns the written columns.
    bool keyReturning = FReturning.Contains(rfKeyFields) && !FReturning.Contains(rfAll);
    bool cacheUsable = FOwnTable && keyFields == FOptions.KeyFields();
    FCondition = cacheUsable ? FOptions.KeyCondition() : AnsiString();
    if (!FCondition.empty() && !keyReturning)
      return true;
    std::vector<TSourceItem> keys = KeyItems(keyFields);
    if (keys.empty())
      return false;
    FCondition.clear();
    // Going backwards puts the last key first: "ID;LINE" gives "O.LINE=?OLD_LINE and
    // O.ID=?OLD_ID". The OLD_ parameters carry the values before the edit, so a changed key still
    // finds its row.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
      // In a joined select a key field may come from another table, where it says nothing about
      // the row to be written.
      if (RelationOf(*it) != FTable)
        continue;
      AnsiString column = ColumnOf(*it);
      TpTRMFieldInfo* columnInfo = FInfo->FindColumn(RemoveEnclosingQuotes(column));
      bool dbKey = it->Field ? FDataSet.IsDBKeyField(it->Field) : FDataSet.IsDBKeyField(it->Def);
      // A column the description lacks is accepted when it is the database key, which the system
      // tables do not list. A listed column must be comparable, which rules out blobs.
      if (columnInfo ? !columnInfo->Comparable : !dbKey)
        continue;
      if (!FCondition.empty())
        FCondition += " and ";
      FCondition += FAlias + "." + column + "=?" + FDataSet.FormatColumnName("OLD_" + it->Name());
      if (keyReturning)
        FReturningColumns.push_back(column);
    }
    // Key fields were found but none is usable. Raising here prevents a statement with an empty
    // condition; when no key field is found at all, the caller gets an empty text instead.
    if (FCondition.empty())
      throw Exception(
          Format("%s: unable to generate %s because fields for \"%s\" do not exist in dataset.",
                 {DottedComponentName(&FDataSet),
                  AnsiString(kStatementNames[static_cast<int>(FKind)]), FTableName}));
    if (cacheUsable)
      CacheKeyCondition();
    return true;
  }

  // The condition and the select's executable text, the latter taken with
  // comparisons with null parameters left as written.
  void CacheKeyCondition() {
    FOptions.SetKeyCondition(FCondition);
    if (!FOptions.ReadySelectSQL().empty())
      return;
    // The option is switched on just for this one text and removed again if it was not set before,
    // so the select query keeps its own setting.
    TTRMQuery* select = FDataSet.SelectQuery();
    bool noForce = select->Options.Contains(qoNoForceIsNull);
    select->Options.Include(qoNoForceIsNull);
    AnsiString ready = FDataSet.GetReadySelectSQL();
    if (!noForce)
      select->Options.Exclude(qoNoForceIsNull);
    FOptions.SetReadySelectSQL(ready);
  }

  // Whether a field takes part when only modified fields count.
  bool Counts(TField* field) {
    // An insert names the fields that have a value, which leaves the other columns to the server's
    // defaults and triggers.
    if (FKind == mkInsert)
      return !field->IsNull();
    // Blobs answer through their own modified flag, and BCD fields through ValueChanged, before
    // the general comparison is reached. Byte fields count always.
    if (field->IsBlob())
      return FDataSet.IsBlobFieldModified(field);
    if (auto* bcd = dynamic_cast<TTRMBCDField*>(field))
      return bcd->ValueChanged();
    if (field->DataType() == ftBytes)
      return true;
    // Compared as whole numbers rather than variants. A field that is null now counts in every
    // case.
    if (auto* large = dynamic_cast<TTRMLargeIntField*>(field))
      return large->OldLargeValue() != large->AsLargeInt() || large->IsNull();
    return VarCompareValue(field->OldValue(), field->AsVariant()) != vrEqual;
  }

  // Whether an item is to be written, when the table has a column for it.
  bool Offered(const TSourceItem& item, TBlobColumns blobColumns) {
    // Calculated and other non-data fields drop out first, then the blob or non-blob half that
    // this statement does not cover. The test for changes applies to real fields, so definitions
    // pass it.
    if (!item.IsData())
      return false;
    if ((blobColumns == bcNoBlobColumns && item.IsBlob()) ||
        (blobColumns == bcOnlyBlobColumns && !item.IsBlob()))
      return false;
    return !(FOptions.UpdateOnlyModifiedFields() && item.Field && !Counts(item.Field));
  }

  // The column of the table that an item is written to, else empty.
  AnsiString WritableColumn(const TSourceItem& item) {
    // The field must belong to the target table and to the same occurrence of it. With ORDERS A
    // joined to ORDERS B and target A, a field read through B is refused although its table
    // matches. An empty alias passes when the target is written without one.
    if (RelationOf(item) != FTable)
      return AnsiString();
    AnsiString fieldAlias = FDataSet.FormatTableName(FDataSet.TableAliasOfField(item.Name()));
    if (fieldAlias != FAlias && !(fieldAlias.empty() && FAlias == FTable))
      return AnsiString();
    if (FOptions.TableNameHasAlias() && !SameSQLIdentifiers(fieldAlias, FAlias))
      return AnsiString();
    AnsiString column = ColumnOf(item);
    TpTRMFieldInfo* columnInfo = FInfo->FindColumn(RemoveEnclosingQuotes(column));
    // A column unknown to the table cannot be written, and a computed one is refused by the server
    // unless the options declare it editable, for instance through a trigger's logic.
    if (!columnInfo ||
        (columnInfo->Computed && !FDataSet.PrepareOptions().Contains(psCanEditComputedFields)))
      return AnsiString();
    return column;
  }

  // Column and value lists grow in the same pass, so their positions agree. An edit of NOTE gives
  // "Update ORDERS O Set", "NOTE=?NEW_NOTE" and "where O.ID=?OLD_ID" on separate lines; an insert
  // gives "Insert into ORDERS(" with the columns, then "values (" with the parameters.
  AnsiString ModifyOrInsert(TBlobColumns blobColumns) {
    AnsiString sql = FKind == mkModify ? "Update " + FTable + " " + FAlias + " Set"
                                       : "Insert into " + FTable + "(";
    AnsiString values = "values (";
    Integer columnCount = 0;
    Integer offeredCount = 0;
    for (const TSourceItem& item : FItems) {
      if (!Offered(item, blobColumns))
        continue;
      // Counted before the column is looked up, so that the end of the loop can tell "nothing
      // changed" from "something changed that the table cannot take".
      ++offeredCount;
      AnsiString column = WritableColumn(item);
      if (column.empty())
        continue;
      AnsiString separator = AnsiString(columnCount > 0 ? "," : "") + kCRLF + kColumnIndent;
      AnsiString parameter = "?" + FDataSet.FormatColumnName("NEW_" + item.Name());
      if (FKind == mkModify) {
        sql += separator + column + "=" + parameter;
      } else {
        sql += separator + column;
        values += separator + parameter;
      }
      ++columnCount;
      if (FReturning.Contains(rfAll) || (FReturning.Contains(rfBlobFields) && item.IsBlob()))
        FReturningColumns.push_back(column);
    }
    if (columnCount == 0) {
      // An insert must make a row; an edit has nothing to write only when
      // nothing of it was to be written.
      FNothingToWrite = FKind == mkInsert || offeredCount > 0;
      return kNoAction;
    }
    if (FKind == mkModify)
      sql += AnsiString(kCRLF) + "where " + FCondition;
    else
      sql += AnsiString(kCRLF) + ")" + kCRLF + values + kCRLF + ")";
    // Key columns collected by BuildKeyCondition come first, in its reversed order, followed by
    // the blob columns or by the written columns under rfAll.
    if (!FReturningColumns.empty()) {
      AnsiString list;
      for (const AnsiString& column : FReturningColumns)
        list += (list.empty() ? "" : ",") + column;
      sql += AnsiString(kCRLF) + "RETURNING " + list;
    }
    return sql;
  }

  TpTRMDataSet& FDataSet;
  TAutoUpdateOptions& FOptions;
  // A reference, like the dataset and the options: the generator is meant to live within one call,
  // while the caller's string exists.
  const AnsiString& FTableName;
  TModifyKind FKind;
  TSetReturningFields FReturning;
  bool FOwnTable = false;
  AnsiString FTable;
  AnsiString FAlias;
  std::vector<TSourceItem> FItems;
  TpTRMTableInfo* FInfo = nullptr;
  AnsiString FCondition;
  std::vector<AnsiString> FReturningColumns;
  bool FNothingToWrite = false;
};

}  // namespace

void TpTRMDataSet::GenerateUpdateSQL(const AnsiString& tableName, const AnsiString& keyFields,
                                     AnsiString& sql, TSetReturningFields returning,
                                     TBlobColumns blobColumns, TModifyKind kind) {
  TStatementGenerator generator(*this, tableName, kind, returning);
  sql = generator.Generate(keyFields, blobColumns);
  // The flag describes the main update or insert, which CheckSomethingToWrite asks about later. A
  // blob statement with nothing to write is ordinary, and other tables do not concern the post, so
  // neither may overwrite it.
  if ((kind == mkModify || kind == mkInsert) && blobColumns != bcOnlyBlobColumns &&
      tableName == AutoUpdateOptions()->UpdateTableName())
    FNothingToWrite[static_cast<int>(kind)] = generator.NothingToWrite();
}

// Without a primary key the record is identified by its non-blob data fields from this table,
// joined by ";", for example "NAME;CITY". The result is empty when no field comes from the table.
AnsiString TpTRMDataSet::DefaultKeyFields(const AnsiString& tableName) {
  AnsiString keys = PrimaryKeyFieldsOf(tableName);
  if (!keys.empty())
    return keys;
  AnsiString bare = RemoveEnclosingQuotes(tableName);
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    if (!field->IsBlob() && field->FieldKind() == fkData && FieldRelationName(field) == bare)
      keys += (keys.empty() ? "" : ";") + field->FieldName();
  }
  return keys;
}

void TpTRMDataSet::GenerateModifySQLs() {
  TAutoUpdateOptions* options = AutoUpdateOptions();
  // Replacing the texts must not reach the SQL-change handling.
  std::vector<std::pair<TTRMQuery*, TNotifyEvent>> suspended;
  // The handlers are saved one by one and put back by restore, which runs even when generating a
  // statement raises.
  for (TTRMQuery* query : {InsertQuery(), UpdateQuery(), DeleteQuery(), RefreshQuery()}) {
    suspended.emplace_back(query, query->OnSQLChanging);
    query->OnSQLChanging = nullptr;
  }
  auto restore = [&] {
    for (auto& [query, handler] : suspended)
      query->OnSQLChanging = handler;
  };
  TryFinally(
      [&] {
        if (FieldDefs()->Count() == 0)
          FieldDefs()->Update();
        const AnsiString& table = options->UpdateTableName();
        // Missing keys are worked out once and stored in the options. If none can be found, the
        // existing texts are left alone.
        if (TrimBlanks(options->KeyFields()).empty())
          options->SetKeyFields(DefaultKeyFields(options->TargetTable()));
        if (!TrimBlanks(options->KeyFields()).empty()) {
          auto replace = [&](TStrings* target, TModifyKind kind, TSetReturningFields returning,
                             TBlobColumns blobColumns) {
            // Without permission to change statements, just the blank ones are filled, so texts
            // written by hand survive.
            if (!options->CanChangeSQLs && !AreAllLinesBlank(target))
              return;
            AnsiString text;
            GenerateUpdateSQL(table, options->KeyFields(), text, returning, blobColumns, kind);
            target->SetText(text);
          };
          TBlobColumns blobColumns = options->SeparateBlobUpdate ? bcNoBlobColumns : bcAllColumns;
          // The first text generated stores the key condition in the options, and the later ones
          // reuse it unless they return key columns.
          replace(DeleteSQL(), mkDelete, {}, bcAllColumns);
          replace(UpdateSQL(), mkModify, options->UseReturningFields, blobColumns);
          replace(InsertSQL(), mkInsert, options->UseReturningFields, blobColumns);
          PrepareBlobUpdateObject();
          replace(RefreshSQL(), mkRefresh, {}, bcAllColumns);
        }
      },
      restore);
}

void TpTRMDataSet::PrepareModifySQL(TDataSetState state) {
  TAutoUpdateOptions* options = AutoUpdateOptions();
  // The list of changed fields differs from record to record, so the text has to be made again at
  // each post. Texts that hold all columns stay as they were generated at open.
  if (options->UpdateOnlyModifiedFields() && !options->KeyFields().empty() &&
      !options->UpdateTableName().empty() && (state == dsEdit || state == dsInsert)) {
    TModifyKind kind = state == dsEdit ? mkModify : mkInsert;
    AnsiString text;
    GenerateUpdateSQL(options->UpdateTableName(), options->KeyFields(), text, {},
                      options->SeparateBlobUpdate ? bcNoBlobColumns : bcAllColumns, kind);
    TStrings* target = kind == mkModify ? UpdateSQL() : InsertSQL();
    // A string list ends its text with a line break that the generated text lacks, so both forms
    // count as equal. Assigning an equal text would be treated as a change of the statement for
    // nothing.
    if (target->Text() != text + "\r\n" && target->Text() != text)
      target->SetText(text);
  }
  PrepareBlobUpdateObject();
}

void TpTRMDataSet::PrepareBlobUpdateObject() {
  TAutoUpdateOptions* options = AutoUpdateOptions();
  // With separate blob updates the main statement leaves out the blobs, and this object writes
  // them in a statement of its own. Without blob fields there is nothing to separate.
  if (!options->SeparateBlobUpdate || BlobFieldCount() == 0)
    return;
  if (!FBlobUpdateObject) {
    FBlobUpdateObject = new TpTRMUpdateObject(this);
    FBlobUpdateObject->SetName("BlobUpdateObject");
  }
  FBlobUpdateObject->SetDatabase(Database());
  FBlobUpdateObject->SetTransaction(UpdateTransaction());
  // Runs after the main statement, so that in an insert the row exists by the time its blobs are
  // written.
  FBlobUpdateObject->ExecuteOrder = oeAfterDefault;
  FBlobUpdateObject->SetDataSet(this);
  // InternalPostRecord changes the kind to that of the post, so it is set back here before the
  // next one.
  FBlobUpdateObject->SetKindUpdate(ukModify);
  AnsiString text;
  GenerateUpdateSQL(options->UpdateTableName(), options->KeyFields(), text, {}, bcOnlyBlobColumns,
                    mkModify);
  FBlobUpdateObject->SetSQLText(text);
  // An edit that changed no blob gives "No Action", which switches the object off. It then also
  // stops counting as a way to write the record in CanEdit and CheckSomethingToWrite.
  FBlobUpdateObject->Active = !IsNoActionText(text);
}

// --- Update objects ------------------------------------------------------------------------------

std::vector<TpTRMUpdateObject*>& TpTRMDataSet::ListOf(TUpdateKind kind) {
  return FUpdateObjects[static_cast<Integer>(kind)];
}

const std::vector<TpTRMUpdateObject*>& TpTRMDataSet::UpdateObjects(TUpdateKind kind) const {
  return FUpdateObjects[static_cast<Integer>(kind)];
}

Integer TpTRMDataSet::InsertUpdateObject(TpTRMUpdateObject* updateObject) {
  if (!updateObject)
    return -1;
  std::vector<TpTRMUpdateObject*>& list = ListOf(updateObject->KindUpdate());
  // Renumbering below tells each object its place, and the object reports
  // back here: an object already at its place ends that round trip.
  auto found = std::find(list.begin(), list.end(), updateObject);
  if (found != list.end() && found - list.begin() == updateObject->OrderInList())
    return updateObject->OrderInList();
  // The wanted place is held within the list: order 7 in a list of two puts the object at index 2,
  // and a negative order puts it first. The renumbering that follows makes each stored order equal
  // to the real index.
  std::erase(list, updateObject);
  auto position = static_cast<std::size_t>(std::max(updateObject->OrderInList(), 0));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())),
              updateObject);
  Integer index = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i]->SetOrderInList(static_cast<Integer>(i));
    if (list[i] == updateObject)
      index = static_cast<Integer>(i);
  }
  return index;
}

void TpTRMDataSet::AddUpdateObject(TpTRMUpdateObject* updateObject) {
  InsertUpdateObject(updateObject);
}

// Searches the lists of all kinds instead of asking the object for its kind, and closes the gap by
// renumbering, since InsertUpdateObject relies on order and index being equal.
void TpTRMDataSet::RemoveUpdateObject(TpTRMUpdateObject* updateObject) {
  for (auto& list : FUpdateObjects) {
    if (std::erase(list, updateObject) == 0)
      continue;
    for (std::size_t i = 0; i < list.size(); ++i)
      list[i]->SetOrderInList(static_cast<Integer>(i));
  }
}

void TpTRMDataSet::ExecUpdateObjects(TUpdateKind kind, TRecordBuffer buffer,
                                     TTRMOrderExecUO order) {
  // Runs on a copy, because executing an object may change the list. Objects that are inactive,
  // belong to the other round, or have a blank or "No Action" text are passed over before a
  // transaction is started for them.
  for (TpTRMUpdateObject* object : std::vector<TpTRMUpdateObject*>(ListOf(kind))) {
    if (!object->Active || object->ExecuteOrder != order || AreAllLinesBlank(object->SQL()) ||
        IsNoActionSql(object->SQL()))
      continue;
    TTRMTransaction* transaction = UpdateTransaction();
    if (transaction && !transaction->Active() && Options().Contains(poStartTransaction))
      transaction->StartTransaction();
    SetQueryParams(object, buffer);
    object->ExecQuery();
  }
}

// True when the missing statement will be made at post time. The editing checks use it, since the
// update and insert texts may still be blank when an edit begins.
bool TpTRMDataSet::CanGenerate() const {
  TAutoUpdateOptions* options = AutoUpdateOptions();
  return options->UpdateOnlyModifiedFields() && options->AutoReWriteSqls &&
         options->CanChangeSQLs && !options->KeyFields().empty() &&
         !options->UpdateTableName().empty();
}

// One way of writing is enough: a statement of the dataset, an active update object, a statement
// still to be generated, or a handler for cached updates. AllowedUpdateKinds can still forbid the
// edit when a way exists.
bool TpTRMDataSet::CanEdit() {
  auto active = [&](TUpdateKind kind) {
    return std::any_of(ListOf(kind).begin(), ListOf(kind).end(),
                       [](TpTRMUpdateObject* object) { return object->Active; });
  };
  bool possible = TTRMDataSet::CanEdit() || active(ukModify) || CanGenerate() ||
                  (CachedUpdates() && OnUpdateRecord);
  return possible && AllowedUpdateKinds.Contains(ukModify);
}

bool TpTRMDataSet::CanInsert() {
  bool possible = TTRMDataSet::CanInsert() ||
                  std::any_of(ListOf(ukInsert).begin(), ListOf(ukInsert).end(),
                              [](TpTRMUpdateObject* object) { return object->Active; }) ||
                  CanGenerate() || (CachedUpdates() && OnUpdateRecord);
  return possible && AllowedUpdateKinds.Contains(ukInsert);
}

bool TpTRMDataSet::CanDelete() {
  bool possible = TTRMDataSet::CanDelete() ||
                  std::any_of(ListOf(ukDelete).begin(), ListOf(ukDelete).end(),
                              [](TpTRMUpdateObject* object) { return object->Active; }) ||
                  CanGenerate() || (CachedUpdates() && OnUpdateRecord);
  return possible && AllowedUpdateKinds.Contains(ukDelete);
}

// --- Writing records ----------------------------------------------------------------------------

void TpTRMDataSet::CheckSomethingToWrite(TTRMQuery* query, TUpdateKind kind) {
  // An active update object of this kind is taken to do the writing, so the dataset's own
  // statement may then be blank or "No Action".
  if (std::any_of(ListOf(kind).begin(), ListOf(kind).end(),
                  [](TpTRMUpdateObject* object) { return object->Active; }))
    return;
  if (AreAllLinesBlank(query->SQL()))
    RaiseNoStatement(kind);
  // Index 0 is the update and 1 the insert, as GenerateUpdateSQL stored them. A "No Action"
  // without the flag, such as an edit that changed nothing, goes on without an error.
  if (kind != ukDelete && IsNoActionSql(query->SQL()) && FNothingToWrite[kind == ukInsert ? 1 : 0])
    RaiseNothingToWrite();
}

void TpTRMDataSet::RaiseNoStatement(TUpdateKind kind) const {
  const Integer code = kind == ukInsert ? 44 : kind == ukModify ? 46 : 47;
  RaiseClientError(code, {DottedComponentName(this)});
}

void TpTRMDataSet::RaiseNothingToWrite() const {
  throw EDatabaseError(Format("Запись не сохранена: ни одно её поле не записывается в таблицу %s"_a,
                              {AutoUpdateOptions()->UpdateTableName()}));
}

// The order counts: the check comes before any object runs, the main statement stands between the
// two rounds, and the record is marked unmodified and stored in the cache before RefreshAfterPost
// reads it again.
void TpTRMDataSet::InternalPostRecord(TTRMQuery* query, TRecordBuffer buffer) {
  TUpdateKind kind = query == InsertQuery() ? ukInsert : ukModify;
  CheckSomethingToWrite(query, kind);
  ExecUpdateObjects(kind, buffer, oeBeforeDefault);
  // An update object runs application code and may close the dataset, after which the buffer must
  // not be used.
  if (!Active())
    RaiseClientError(29, {" continue post ", DottedComponentName(this)});
  ExecuteModifyQuery(query, buffer);
  // ExecUpdateObjects works through the list of one kind, so the blob object takes the kind of
  // this post or an insert would pass it by. Its text remains an update of the row just written.
  if (FBlobUpdateObject)
    FBlobUpdateObject->SetKindUpdate(kind);
  ExecUpdateObjects(kind, buffer, oeAfterDefault);
  SetRecordStatus(buffer, cusUnmodified);
  SetModified(false);
  WriteBufferToCache(RecordIndexOf(buffer), buffer);
  RefreshAfterPost(buffer);
  ProcessBlobStreams(buffer, 3);
}

// With AutoCommit, a separate update transaction is committed after the
// write. The re-read runs before that commit and through the update
// transaction: a read transaction that does not see the commit (a snapshot)
// would bring back the row as it was, and a stream still marked modified
// would be written through the committed transaction's dead handle. Either
// way the next post would store the stale values, blobs as NULL.
void TpTRMDataSet::RefreshAfterPost(TRecordBuffer buffer) {
  // The re-read needs a statement and the option, and is not done with a limited cache.
  bool refresh =
      !AreAllLinesBlank(RefreshSQL()) && Options().Contains(poRefreshAfterPost) && !LimitedCache();
  auto reread = [&] {
    DoBeforeRefresh();
    if (RefreshRecordFromQuery(RefreshQuery(), buffer) && BlobFieldCount() > 0) {
      ProcessBlobStreams(buffer, 3);
      ProcessBlobStreams(buffer, CachedUpdates() ? 0 : 1);
      WriteBufferToCache(RecordIndexOf(buffer), buffer);
    }
    DoAfterRefresh();
  };
  TTRMTransaction* update = UpdateTransaction();
  TTRMTransaction* reading = RefreshQuery()->Transaction();
  bool separateCommit = !CachedUpdates() && AutoCommit && update && update->Active() &&
                        update != reading && update != Transaction();
  // No separate transaction waits to be committed, so any automatic commit comes first and the
  // re-read follows. Cached updates are not committed here.
  if (!separateCommit) {
    if (!CachedUpdates())
      AutoCommitUpdate();
    if (refresh)
      reread();
    return;
  }
  TryFinally(
      [&] {
        if (!refresh)
          return;
        RefreshQuery()->SetTransaction(update);
        reread();
      },
      [&] {
        // Runs even when the re-read raises: the refresh query gets its own transaction back, and
        // the write already made is still committed.
        RefreshQuery()->SetTransaction(reading);
        AutoCommitUpdate();
      });
}

void TpTRMDataSet::InternalDeleteRecord(TTRMQuery* query, TRecordBuffer buffer) {
  if (IsNoActionSql(query->SQL()))
    return;
  CheckSomethingToWrite(query, ukDelete);
  StartUpdateTransaction();
  ExecUpdateObjects(ukDelete, buffer, oeBeforeDefault);
  if (!AreAllLinesBlank(query->SQL())) {
    SetQueryParams(query, buffer);
    query->ExecQuery();
    // A delete statement may open a cursor, for example through a returning clause. One row is
    // fetched and the cursor closed, so it does not stay open on the query.
    if (query->Open()) {
      query->Next();
      query->Close();
    }
  }
  ExecUpdateObjects(ukDelete, buffer, oeAfterDefault);
  // If the re-read still finds the row, the record stays in use with the values just read, as when
  // a trigger or procedure archives rows instead of removing them. Otherwise it is marked as
  // deleted on the server.
  if (!(Options().Contains(poRefreshAfterDelete) && RefreshRecordFromQuery(RefreshQuery(), buffer)))
    SetRecordStatus(buffer, cusDeletedApplied);
  WriteBufferToCache(RecordIndexOf(buffer), buffer);
  if (!CachedUpdates())
    AutoCommitUpdate();
}

void TpTRMDataSet::InternalPost() {
  // Asked before the inherited post, which ends the insert state.
  bool inserting = State() == dsInsert;
  TTRMDataSet::InternalPost();
  MarkProtectedEditPosted();
  // The new record takes a place among the cached ones, so the hidden positions from there on move
  // up by one. Otherwise the numbers from GetRecNo would rest on the wrong records.
  if (inserting && Filtered() && Options().Contains(poVisibleRecno))
    FHiddenPositions->ShiftFrom(FCurrentRecord, 1);
}

// --- Generator keys -----------------------------------------------------------------------------

AnsiString TpTRMDataSet::GeneratorSQL() const {
  // Needs a database. With generator GEN_ORDERS and step 1 the text is "select gen_id(GEN_ORDERS,
  // 1) from RDB$DATABASE"; that table holds one row, so one value is drawn.
  const AnsiString& generator = AutoUpdateOptions()->GeneratorName;
  AnsiString name;
  if (Database()->SQLDialect() == 1)
    name = UpperCase(Trim(generator));
  else if (!generator.empty() && generator[0] == '"')
    name = generator;
  else
    name = IsIdentifierQuotingNeeded(generator) ? "\"" + generator + "\"" : UpperCase(generator);
  return "select gen_id(" + name + ", " + IntToStr(AutoUpdateOptions()->GeneratorStep) +
         ") from RDB$DATABASE";
}

void TpTRMDataSet::GenerateKeyValue() {
  TAutoUpdateOptions* options = AutoUpdateOptions();
  if (options->WhenGetGenID == wgNever)
    return;
  TTRMDatabase* database = Database();
  if (!database)
    RaiseClientError(21, {DottedComponentName(this)});
  // KeyFields is looked up as a single field name, so a compound key such as "ID;LINE" finds none
  // and nothing is generated. A key that already has a value keeps it, and no generator value is
  // spent.
  auto* field = dynamic_cast<TNumericField*>(FindField(options->KeyFields()));
  if (!field || !field->IsNull())
    return;
  Int64 value = database->GenId(options->GeneratorName, Transaction(), options->GeneratorStep);
  // Large integer fields, and BCD fields without decimals, take the full 64-bit value; the other
  // numeric fields get it cast to Integer.
  if (field->InheritsFrom(TBCDField::StaticClass()) && field->Size() == 0)
    field->SetAsLargeInt(value);
  else if (field->InheritsFrom(TLargeintField::StaticClass()))
    field->SetAsLargeInt(value);
  else
    field->SetAsInteger(static_cast<Integer>(value));
  FGeneratorUsed = true;
}

// --- New-record defaults ------------------------------------------------------------------------

bool TpTRMDataSet::HasEmptyStringDefault(TField* field) const {
  return std::find(FEmptyStringDefaults.begin(), FEmptyStringDefaults.end(), field) !=
         FEmptyStringDefaults.end();
}

void TpTRMDataSet::DoApplyDefaultValue(TField* field, bool& applied) {
  // The containers are asked before the dataset's own event, and all share the same flag, so a
  // later handler sees what an earlier one decided.
  for (TDataSetsContainer* container : Containers())
    container->ApplyDefaultValue(this, field, applied);
  if (OnApplyDefaultValue)
    OnApplyDefaultValue(this, field, applied);
}

// For each field the first source that fits wins: the empty-string default, a new GUID, the linked
// select parameter, the containers and the event, and last the default expression. The key field
// drawn from a generator is left out of this.
void TpTRMDataSet::LoadDefaultValues() {
  TAutoUpdateOptions* options = AutoUpdateOptions();
  if (options->WhenGetGenID == wgOnNewRecord)
    GenerateKeyValue();
  // The offset is in days and is subtracted from the local clock: with 5/1440, a local 12:05
  // becomes 12:00. It stays 0 unless the database synchronizes time.
  double offset = 0;
  if (auto* database = dynamic_cast<TpTRMDatabase*>(Database()))
    offset = database->SynchronizeTime ? database->ServerTimeOffset() : 0;
  TField* keyField = options->WhenGetGenID != wgNever ? FindField(options->KeyFields()) : nullptr;
  // The value arrives in DoBeforePost, so until then the field must be allowed to be empty.
  if (keyField && options->WhenGetGenID == wgBeforePost)
    keyField->SetRequired(false);

  // Parameters are looked up by name once per open and kept by field index. DoAfterOpen and
  // DoAfterClose reset the flag, because the pointers belong to the prepared select.
  if (!FParamsOfFieldsFilled) {
    FParamOfField.assign(static_cast<std::size_t>(FieldCount()), nullptr);
    TStrings* links = options->ParamsToFieldsLinks();
    for (Integer i = 0; i < FieldCount(); ++i) {
      AnsiString param = links->Values(Fields()->Fields(i)->FieldName());
      if (!param.empty())
        FParamOfField[static_cast<std::size_t>(i)] = SelectQuery()->FindParam(param);
    }
  }

  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    if (field == keyField)
      continue;
    // An empty string cannot be given as a default expression, because a blank expression means
    // "no default" further down. Such fields are therefore kept in a list of their own.
    if (dynamic_cast<TTRMStringField*>(field) && HasEmptyStringDefault(field)) {
      field->SetAsString(AnsiString());
      continue;
    }
    if (auto* guid = dynamic_cast<TTRMGuidField*>(field)) {
      TGUID value;
      CreateGUID(value);
      guid->SetGuidValue(value);
      continue;
    }
    if (i < static_cast<Integer>(FParamOfField.size()) &&
        FParamOfField[static_cast<std::size_t>(i)]) {
      // A detail record selected by a parameter gets that parameter's value in the compared
      // column, so the new row belongs to the set being shown.
      field->SetValue(FParamOfField[static_cast<std::size_t>(i)]->AsVariant());
      continue;
    }
    // Blanks, case and quotes are removed for the comparison, so 'Today' matches TODAY. The
    // expression itself is kept for the cases that use it as a literal.
    AnsiString keyword =
        RemoveEnclosingQuotes(AsciiUpperCase(TrimBlanks(field->DefaultExpression())));
    if (keyword.empty())
      continue;
    bool applied = false;
    DoApplyDefaultValue(field, applied);
    // NULL means that the field stays empty, which a new record already provides, and the word
    // must not be assigned as text.
    if (applied || keyword == "NULL")
      continue;
    TDateTime now = Now() - offset;
    // The whole part of a date-time counts days and the fraction is the time: 45000.75 becomes
    // 45000.
    TDateTime today = static_cast<TDateTime>(static_cast<Int64>(now));
    const AnsiString& expression = field->DefaultExpression();
    if (IsDateTimeField(field)) {
      if (keyword == "NOW" || keyword == "CURRENT_TIME" || keyword == "CURRENT_TIMESTAMP")
        field->SetAsDateTime(now);
      else if (keyword == "TODAY" || keyword == "CURRENT_DATE")
        field->SetAsDateTime(today);
      else if (keyword == "TOMORROW")
        field->SetAsDateTime(today + 1);
      else if (keyword == "YESTERDAY")
        field->SetAsDateTime(today - 1);
      else
        field->SetAsString(expression);
    } else if (dynamic_cast<TTRMStringField*>(field)) {
      TTRMDatabase* database = Database();
      if (keyword == "USER" || keyword == "CURRENT_USER")
        field->SetAsString(database ? database->ConnectParams()->UserName() : AnsiString());
      else if (keyword == "ROLE" || keyword == "CURRENT_ROLE")
        field->SetAsString(database ? database->ConnectParams()->RoleName() : AnsiString());
      else if (!expression.empty() && expression.front() == '\'')
        field->SetAsString(AnsiDequotedStr(expression, '\''));
      else
        field->SetAsString(expression);
    } else {
      field->SetAsString(expression);
    }
  }
  // Sent after the defaults are in place, so the containers see and may replace them.
  Broadcast(deOnNewRecord);
  FParamsOfFieldsFilled = true;
}

// --- Field preparation --------------------------------------------------------------------------

AnsiString TpTRMDataSet::FormatWithDecimals(const AnsiString& format, Integer decimals) {
  if (format.empty())
    return format;
  // With two decimals "#,##0." becomes "#,##0.00".
  if (format.back() == '.')
    return format + RepeatChar('0', decimals);
  std::size_t dot = format.find('.');
  // A single character after the point is a pattern to repeat: "0.#" with three decimals becomes
  // "0.###". Formats with more characters there, such as "0.00", count as deliberate and stay.
  if (dot != AnsiString::npos && dot + 2 == format.size())
    return format.substr(0, dot + 1) + RepeatChar(format.back(), decimals);
  return format;
}

void TpTRMDataSet::PrepareFieldDefault(TField* field, TpTRMFieldInfo* info) {
  const AnsiString& text = info->DefaultText;
  if (field->InheritsFrom(TNumericField::StaticClass())) {
    // The server writes numbers with a point, while the field reads its default with the local
    // separator, so 1.5 becomes 1,5 where a comma is used.
    AnsiString separator(1, FormatSettings.DecimalSeparator);
    if (separator != ".")
      field->SetDefaultExpression(ReplaceAllText(text, ".", separator));
    else if (IsNumericText(text))
      field->SetDefaultExpression(text);
  } else if (IsDateTimeField(field)) {
    AnsiString trimmed = TrimBlanks(text);
    // Keywords are kept as words, because LoadDefaultValues has to evaluate them anew for each
    // record. Literals are brought into a form that suits the field's type.
    if (trimmed.empty() || IsDateKeyword(AsciiUpperCase(trimmed))) {
      field->SetDefaultExpression(trimmed);
    } else {
      TDateTimeTextKind kind = field->DataType() == ftDate   ? dtkDate
                               : field->DataType() == ftTime ? dtkTime
                                                             : dtkDateTime;
      field->SetDefaultExpression(NormalizeDateTimeText(text, kind));
    }
  } else if (auto* boolean = dynamic_cast<TTRMBooleanField*>(field)) {
    // A boolean field reads its own words for true and false, so the stored 1 and 0 are translated
    // into them.
    field->SetDefaultExpression(text == "1"   ? boolean->StringTrue
                                : text == "0" ? boolean->StringFalse
                                              : text);
  } else if (dynamic_cast<TTRMStringField*>(field)) {
    if (info->EmptyStringDefault && !HasEmptyStringDefault(field))
      FEmptyStringDefaults.push_back(field);
    // The quotes mark a literal for LoadDefaultValues, which removes them with AnsiDequotedStr.
    // Quotes inside are still doubled as in the system tables, so it''s ends up as it's.
    if (!text.empty())
      field->SetDefaultExpression("'" + text + "'");
  } else {
    field->SetDefaultExpression(text);
  }
}

void TpTRMDataSet::PrepareFields() {
  TAutoUpdateOptions* options = AutoUpdateOptions();
  TpPrepareOptions prepare = PrepareOptions();
  TTRMDatabase* database = Database();
  bool repository = prepare.Contains(psApplyRepositary) && database &&
                    database->UseRepositories.Contains(urFieldsInfo);
  // The table that posts write to: the options' target when statements are generated, otherwise
  // the table named in the update statement, or in the insert statement when there is no update.
  AnsiString writableTable;
  AnsiString writableAlias;
  if (options->AutoReWriteSqls) {
    writableTable = options->TargetTable();
    writableAlias = options->TargetAlias();
  } else {
    writableTable = AreAllLinesBlank(UpdateSQL()) ? InsertQuery()->ModifiedTable()
                                                  : UpdateQuery()->ModifiedTable();
  }
  // Filled again by PrepareFieldDefault; entries of an earlier open could name fields that no
  // longer apply.
  FEmptyStringDefaults.clear();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    if (Options().Contains(poAutoFormatFields)) {
      auto* numeric = dynamic_cast<TNumericField*>(field);
      TFormatFields* formats = DefaultFormats();
      // Just empty formats are filled, so a format set by the application is kept.
      auto formatNumber = [&](Integer decimals) {
        if (numeric->DisplayFormat().empty())
          numeric->SetDisplayFormat(FormatWithDecimals(formats->NumericDisplayFormat, decimals));
        if (numeric->EditFormat().empty())
          numeric->SetEditFormat(FormatWithDecimals(formats->NumericEditFormat, decimals));
      };
      if (numeric && (field->DataType() == ftSmallint || field->DataType() == ftInteger ||
                      field->DataType() == ftFloat)) {
        // The scale is a negative power of ten: NUMERIC(9,2) has scale -2 and gets two decimals.
        // Zero means a plain integer or float, which keeps its default format.
        Integer scale = SQLScaleOfField(field);
        if (scale < 0)
          formatNumber(-scale);
      } else if (numeric && field->DataType() == ftBCD && field->Size() > 0) {
        formatNumber(field->Size());
      } else if (auto* date = dynamic_cast<TDateTimeField*>(field);
                 date && date->DisplayFormat().empty()) {
        if (field->DataType() == ftDate)
          date->SetDisplayFormat(formats->DisplayFormatDate);
        else if (field->DataType() == ftTime)
          date->SetDisplayFormat(formats->DisplayFormatTime);
        else
          date->SetDisplayFormat(formats->DateTimeDisplayFormat);
      }
    }
    bool memoWithCharset =
        dynamic_cast<TMemoField*>(field) && prepare.Contains(psSupportUnicodeBlobs);
    // Looking up a description may read from the server, so a field is skipped when no option
    // needs one.
    if (!(prepare.Contains(pfSetRequiredFields) || prepare.Contains(pfSetReadOnlyFields) ||
          prepare.Contains(pfImportDefaultValues) || prepare.Contains(psUseBooleanField) ||
          repository || memoWithCharset))
      continue;
    // Looks the field up by its own name in the pseudo-table, which lets the repository describe
    // calculated fields and expressions that have no column of their own.
    TpTRMFieldInfo* aliasInfo =
        TableInfoCollect().GetFieldInfo(database, "ALIAS", field->FieldName(), repository);
    bool dataField = field->FieldKind() == fkData;
    AnsiString table = FieldRelationName(field);
    // Fields of other tables in a join cannot be written by the statements, so they are locked.
    // With generated statements the alias counts too, which separates two occurrences of one
    // table; with written ones a handler for cached updates may write anything, so nothing is
    // locked.
    if (dataField && !field->ReadOnly() && prepare.Contains(pfSetReadOnlyFields)) {
      AnsiString origin =
          database && database->SQLDialect() == 1
              ? AsciiUpperCase(TrimBlanks(table))
              : (IsExactIdentifierQuotingNeeded(table) ? "\"" + table + "\"" : table);
      if (options->AutoReWriteSqls) {
        bool writable = SameText(origin, writableTable) &&
                        (!options->TableNameHasAlias() ||
                         SameSQLIdentifiers(TableAliasOfField(field->FieldName()), writableAlias));
        if (!writable)
          field->SetReadOnly(true);
      } else if (!(CachedUpdates() && OnUpdateRecord) && origin != writableTable) {
        field->SetReadOnly(true);
      }
    }
    AnsiString column = FieldSQLName(field);
    // An expression has no table or column, so it goes on just when the pseudo-table describes it.
    if ((table.empty() || column.empty()) && !aliasInfo)
      continue;
    TpTRMFieldInfo* info = TableInfoCollect().GetFieldInfo(database, table, column, repository);
    if (!info)
      info = aliasInfo;
    if (!info)
      continue;
    // Has to come before the switch to the pseudo-table's description, whose rows carry no
    // default: the default is that of the real column when there is one.
    if (prepare.Contains(pfImportDefaultValues))
      PrepareFieldDefault(field, info);
    if (aliasInfo)
      info = aliasInfo;
    if (dataField) {
      if (!field->ReadOnly() && info->Computed && prepare.Contains(pfSetReadOnlyFields) &&
          !prepare.Contains(psCanEditComputedFields))
        field->SetReadOnly(true);
      if (prepare.Contains(pfSetRequiredFields)) {
        // A value is demanded just where the server would refuse NULL and nothing else supplies
        // one, neither a default nor a trigger marked in the repository.
        TTRMXSQLVAR* selectColumn = SelectQuery()->FindField(field->FieldName());
        bool notNull = selectColumn && !selectColumn->IsNullable();
        field->SetRequired(notNull && info->DefaultText.empty() && !info->Triggered);
      }
    }
    if (prepare.Contains(psApplyRepositary)) {
      // The repository's values go in first, so the containers and then the event can change them.
      if (info->HasRepositoryInfo)
        ApplyRepositoryValues(field, info);
      for (TDataSetsContainer* container : Containers())
        container->ApplyFieldRepository(this, field, info);
      if (OnApplyFieldRepository)
        OnApplyFieldRepository(this, field, info);
    }
  }
}

void TpTRMDataSet::ApplyRepositoryValues(TField* field, TpTRMFieldInfo* info) {
  // Zero width and empty texts mean "not given" and keep what the field has. Visibility has no
  // such state and is taken over in each case.
  if (info->DisplayWidth != 0)
    field->SetDisplayWidth(info->DisplayWidth);
  if (!info->DisplayLabel.empty())
    field->SetDisplayLabel(info->DisplayLabel);
  field->SetVisible(info->Visible);
  auto* numeric = dynamic_cast<TNumericField*>(field);
  auto* dateTime = dynamic_cast<TDateTimeField*>(field);
  if (!info->DisplayFormat.empty()) {
    if (numeric)
      numeric->SetDisplayFormat(info->DisplayFormat);
    else if (dateTime)
      dateTime->SetDisplayFormat(info->DisplayFormat);
  }
  if (!info->EditFormat.empty() && numeric)
    numeric->SetEditFormat(info->EditFormat);
}

bool TpTRMDataSet::ColumnMayBeBoolean(TTRMXSQLVAR* column) {
  TpTRMFieldInfo* info =
      TableInfoCollect().GetFieldInfo(Database(), column->RelationName(), column->SQLName(), false);
  return info && info->CanBeBoolean();
}

bool TpTRMDataSet::ColumnMayBeGuid(TTRMXSQLVAR* column) {
  TpTRMFieldInfo* info =
      TableInfoCollect().GetFieldInfo(Database(), column->RelationName(), column->SQLName(), false);
  return info && info->CanBeGuid();
}

// --- Containers and event steps -----------------------------------------------------------------

std::vector<TDataSetsContainer*> TpTRMDataSet::Containers() const {
  // The shared container comes first and the dataset's own last, so the own one has the final word
  // where results overwrite each other. If both are the same object, it is listed once.
  std::vector<TDataSetsContainer*> containers;
  TDataSetsContainer* global = GlobalContainer();
  if (global && global != FContainer)
    containers.push_back(global);
  if (FContainer)
    containers.push_back(FContainer);
  return containers;
}

void TpTRMDataSet::Broadcast(TKindDataSetEvent event) {
  for (TDataSetsContainer* container : Containers())
    container->DataSetEvent(this, event);
}

void TpTRMDataSet::SetContainer(TDataSetsContainer* value) {
  if (value == FContainer)
    return;
  if (FContainer) {
    FContainer->RemoveDataSet(this);
    FContainer->RemoveFreeNotification(this);
  }
  FContainer = value;
  if (FContainer) {
    // Asks to hear of the container's removal, upon which Notification clears the pointer.
    FContainer->FreeNotification(this);
    FContainer->AddDataSet(this);
  }
}

void TpTRMDataSet::Notification(TComponent* component, TOperation operation) {
  TTRMDataSet::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  if (component == FContainer)
    FContainer = nullptr;
  if (component == FBlobUpdateObject)
    FBlobUpdateObject = nullptr;
  // Removed components are dropped from the lists as well, since raw pointers to them are kept
  // there.
  if (auto* object = dynamic_cast<TpTRMUpdateObject*>(component))
    RemoveUpdateObject(object);
  if (auto* field = dynamic_cast<TField*>(component))
    std::erase(FEmptyStringDefaults, field);
}

void TpTRMDataSet::DoBeforeOpen() {
  FHiddenPositions->Clear();
  // -1 means "not counted", so the next request for the number of visible records counts again.
  FVisibleCount = -1;
  Broadcast(deBeforeOpen);
  TTRMDataSet::DoBeforeOpen();
}

void TpTRMDataSet::DoAfterOpen() {
  FParamOfField.assign(static_cast<std::size_t>(FieldCount()), nullptr);
  FParamsOfFieldsFilled = false;
  TAutoUpdateOptions* options = AutoUpdateOptions();
  // When just modified fields are written, the update and insert texts depend on the record and
  // are left to PrepareModifySQL. Refresh and delete depend on the key alone and can be made now.
  // In the other mode all the statements are made here.
  if (!InDesigner() && options->AutoReWriteSqls && SelectTextChanged()) {
    if (options->UpdateOnlyModifiedFields() && !options->UpdateTableName().empty()) {
      if (TrimBlanks(options->KeyFields()).empty())
        options->SetKeyFields(DefaultKeyFields(options->TargetTable()));
      AnsiString text;
      GenerateUpdateSQL(options->UpdateTableName(), options->KeyFields(), text, {}, bcAllColumns,
                        mkRefresh);
      RefreshSQL()->SetText(text);
      GenerateUpdateSQL(options->UpdateTableName(), options->KeyFields(), text, {}, bcAllColumns,
                        mkDelete);
      DeleteSQL()->SetText(text);
    } else if (!options->UpdateOnlyModifiedFields()) {
      GenerateModifySQLs();
    }
  }
  // The links are worked out when the select has gained parameters since they were last counted,
  // which spares parsing the text at each open.
  if (!InDesigner() && options->AutoParamsToFields &&
      SelectQuery()->ParamCount() > FSelectParamCount)
    FillParamsToFieldsLinks(options->ParamsToFieldsLinks());
  Broadcast(deAfterOpen);
  TTRMDataSet::DoAfterOpen();
}

// For "where O.CUST_ID = ?CUST" the alias O is resolved to its table, the field for CUST_ID is
// searched there, and the link CUST_ID=CUST is stored. LoadDefaultValues then fills that field
// from the parameter.
void TpTRMDataSet::FillParamsToFieldsLinks(TStrings* links) {
  TTRMQuery* select = SelectQuery();
  AnsiString sql = SelectSQL()->Text();
  for (Integer i = 0; i < select->ParamCount(); ++i) {
    AnsiString param = select->ParamName(i);
    AnsiString column = TrimBlanks(FieldComparedWithParam(sql, param));
    if (column.empty())
      continue;
    AnsiString name = column;
    std::size_t dot = column.find('.');
    if (dot != AnsiString::npos) {
      AnsiString table = TableOfAlias(sql, TrimBlanks(column.substr(0, dot)));
      name = TrimBlanks(column.substr(dot + 1));
      if (name.empty() || name[0] != '"')
        name = AsciiUpperCase(name);
      // The select may show the column under another field name, and the links are read by field
      // name, so the field's own name replaces the column's.
      if (TField* field = FindFieldByRelation(table, name))
        name = field->FieldName();
    }
    links->SetValues(name, param);
  }
  FSelectParamCount = select->ParamCount();
}

void TpTRMDataSet::DoBeforeClose() {
  Broadcast(deBeforeClose);
  TTRMDataSet::DoBeforeClose();
}

void TpTRMDataSet::DoAfterClose() {
  // The pointers lead to parameters of the select query, so they are not kept beyond the close.
  FParamOfField.clear();
  FParamsOfFieldsFilled = false;
  Broadcast(deAfterClose);
  TTRMDataSet::DoAfterClose();
  // A select that stays prepared keeps its parameters and so the count. Otherwise 0 makes the next
  // open work out the links again.
  FSelectParamCount = SelectQuery()->Prepared() ? SelectQuery()->ParamCount() : 0;
}

void TpTRMDataSet::DoBeforeInsert() {
  // A change of the master record that is still waiting is applied first, so the new record is
  // made under the current master.
  ApplyPendingMasterChange();
  // Abort raises a silent exception, so the insert stops without a message and before containers
  // or handlers hear of it.
  if (!CanInsert())
    Abort();
  Broadcast(deBeforeInsert);
  TTRMDataSet::DoBeforeInsert();
}

void TpTRMDataSet::DoAfterInsert() {
  Broadcast(deAfterInsert);
  TTRMDataSet::DoAfterInsert();
}

void TpTRMDataSet::DoBeforeEdit() {
  if (!CanEdit())
    Abort();
  if (Options().Contains(poProtectedEdit))
    ProtectRecordBeforeEdit();
  Broadcast(deBeforeEdit);
  TTRMDataSet::DoBeforeEdit();
}

void TpTRMDataSet::DoAfterEdit() {
  Broadcast(deAfterEdit);
  TTRMDataSet::DoAfterEdit();
}

void TpTRMDataSet::DoBeforePost() {
  // The key is drawn before the containers and handlers run, so they can already use it.
  if (State() == dsInsert && AutoUpdateOptions()->WhenGetGenID == wgBeforePost)
    GenerateKeyValue();
  Broadcast(deBeforePost);
  TTRMDataSet::DoBeforePost();
  if (!CachedUpdates())
    PrepareModifySQL(State());
}

void TpTRMDataSet::DoAfterPost() {
  Broadcast(deAfterPost);
  TTRMDataSet::DoAfterPost();
  ApplyAutoCommitted();
  if (DetailConditions().Contains(dcForceMasterRefresh) && !CachedUpdates())
    RefreshMaster();
}

void TpTRMDataSet::DoBeforeCancel() {
  TTRMDataSet::DoBeforeCancel();
  Broadcast(deBeforeCancel);
}

void TpTRMDataSet::DoAfterCancel() {
  Broadcast(deAfterCancel);
  TTRMDataSet::DoAfterCancel();
}

void TpTRMDataSet::DoBeforeDelete() {
  if (!CanDelete())
    Abort();
  Broadcast(deBeforeDelete);
  TTRMDataSet::DoBeforeDelete();
}

void TpTRMDataSet::DoAfterDelete() {
  Broadcast(deAfterDelete);
  ApplyAutoCommitted();
  TTRMDataSet::DoAfterDelete();
}

void TpTRMDataSet::DoBeforeScroll() {
  Broadcast(deBeforeScroll);
  TTRMDataSet::DoBeforeScroll();
}

void TpTRMDataSet::DoAfterScroll() {
  Broadcast(deAfterScroll);
  TTRMDataSet::DoAfterScroll();
}

void TpTRMDataSet::DoOnNewRecord() {
  // Defaults go in before the application's handler, which can therefore replace them.
  LoadDefaultValues();
  TTRMDataSet::DoOnNewRecord();
}

void TpTRMDataSet::DoOnCalcFields() {
  Broadcast(deOnCalcFields);
  TTRMDataSet::DoOnCalcFields();
}

void TpTRMDataSet::DoBeforeRefresh() {
  Broadcast(deBeforeRefresh);
  TTRMDataSet::DoBeforeRefresh();
}

void TpTRMDataSet::DoAfterRefresh() {
  Broadcast(deAfterRefresh);
  TTRMDataSet::DoAfterRefresh();
}

void TpTRMDataSet::DoOnPostError(TDataSet* dataSet, EDatabaseError* e, TDataAction& action) {
  TTRMDataSet::DoOnPostError(dataSet, e, action);
  // The action is passed by reference through the containers to the public event, so the last one
  // to set it decides what happens.
  for (TDataSetsContainer* container : Containers())
    container->DataSetError(this, deOnPostError, e, action);
  if (OnPostError)
    OnPostError(dataSet, e, action);
}

void TpTRMDataSet::DoOnDeleteError(TDataSet* dataSet, EDatabaseError* e, TDataAction& action) {
  for (TDataSetsContainer* container : Containers())
    container->DataSetError(this, deOnDeleteError, e, action);
  if (OnDeleteError)
    OnDeleteError(dataSet, e, action);
}

Integer TpTRMDataSet::CompareFieldValues(TField* field, const Variant& s1, const Variant& s2) {
  bool compared = false;
  Integer result = 0;
  // Each container may answer, and the last answer counts, which gives the dataset's own container
  // precedence over the global one. The inherited comparison is used when none answers.
  for (TDataSetsContainer* container : Containers()) {
    Integer answer = 0;
    if (container->CompareValues(this, field, s1, s2, answer)) {
      compared = true;
      result = answer;
    }
  }
  return compared ? result : TTRMDataSet::CompareFieldValues(field, s1, s2);
}

// --- Visible records ----------------------------------------------------------------------------

void TpTRMDataSet::DoCustomFilter(TDataSet*, bool&) {}

bool TpTRMDataSet::IsVisible(TRecordBuffer buffer) {
  // Positions are changing during a sort, so nothing is filtered and the hidden list is not
  // touched.
  if (FSorting)
    return true;
  Integer position = RecordIndexOf(buffer);
  if (!TTRMDataSet::IsVisible(buffer)) {
    FHiddenPositions->Add(position);
    return false;
  }
  if (!Filtered())
    return true;
  bool accept = true;
  TDataSetState saved;
  Integer savedRecord = FCurrentRecord;
  // Field values are read from the current record, so the record under test takes that place while
  // the state is dsFilter. Both are restored even when a filter handler raises.
  FCurrentRecord = position;
  SetTempState(dsFilter, saved);
  TryFinally(
      [&] {
        // Expression, event and custom filter run in this order, and each is asked just while the
        // record is still accepted.
        if (TExpressionParser* parser = CurrentFilterParser())
          accept = parser->RecordMatches();
        if (accept && OnFilterRecord())
          OnFilterRecord()(this, accept);
        if (accept)
          DoCustomFilter(this, accept);
      },
      [&] {
        RestoreState(saved);
        FCurrentRecord = savedRecord;
      });
  // The list follows the outcome in both directions, since a record may become visible again after
  // an edit.
  if (accept)
    FHiddenPositions->Remove(position);
  else
    FHiddenPositions->Add(position);
  return accept;
}

Integer TpTRMDataSet::GetRecNo() const {
  Integer recNo = TTRMDataSet::GetRecNo();
  // In the filter state the plain number is answered: counting the visible records would test the
  // records again from inside a test.
  if (!Filtered() || !Options().Contains(poVisibleRecno) || State() == dsFilter)
    return recNo;
  // Every cached record is tested once, so that the hidden list is complete.
  VisibleRecordCount();
  Integer hidden = 0;
  // Positions count from 0 and record numbers from 1. With positions 1 and 3 hidden, record 5 has
  // two hidden ones before it and is number 3. The loop relies on the list being in ascending
  // order.
  while (hidden < FHiddenPositions->Count() && FHiddenPositions->Items(hidden) < recNo - 1)
    ++hidden;
  return recNo - hidden;
}

void TpTRMDataSet::SetRecNo(Integer value) {
  if (!Filtered() || !Options().Contains(poVisibleRecno)) {
    TTRMDataSet::SetRecNo(value);
    return;
  }
  // The record number of the value-th record that is not hidden.
  Integer recNo = value;
  // The reverse of GetRecNo: with positions 1 and 3 hidden, value 3 passes both, grows to 4 and
  // then 5, and leads to record 5.
  for (Integer i = 0; i < FHiddenPositions->Count(); ++i) {
    if (FHiddenPositions->Items(i) + 1 > recNo)
      break;
    ++recNo;
  }
  TTRMDataSet::SetRecNo(recNo);
}

Integer TpTRMDataSet::VisibleRecordCount() const {
  auto* self = const_cast<TpTRMDataSet*>(this);
  Integer cacheSize = FFetchedCount;
  // The count is valid while the numbers of fetched and of deleted records are the same as when it
  // was made. A new filter or open sets it to -1.
  if (FVisibleCount >= 0 && FVisibleCountCacheSize == cacheSize &&
      FVisibleCountDeleted == FDeletedCount)
    return FVisibleCount;
  // Uses a buffer of its own, so the records in use are not disturbed. The tests also fill the
  // hidden list, which is what GetRecNo calls this for.
  std::unique_ptr<char[]> buffer(self->AllocRecordBuffer());
  Integer count = 0;
  for (Integer index = 0; index < cacheSize; ++index) {
    self->ReadRecordToBuffer(index, buffer.get(), false);
    if (self->IsVisible(buffer.get()))
      ++count;
  }
  FVisibleCount = count;
  FVisibleCountCacheSize = cacheSize;
  FVisibleCountDeleted = FDeletedCount;
  return count;
}

void TpTRMDataSet::FilterChanged() {
  TTRMDataSet::FilterChanged();
  FVisibleCount = -1;
}

Integer TpTRMDataSet::GetRecordCount() const {
  if (Filtered() && Options().Contains(poVisibleRecno) && Active())
    return VisibleRecordCount();
  // With 50 records fetched, 1000 reported by the server and 2 deleted, the answer is 998. When
  // the server was not asked its number is 0, and the inherited count wins.
  return std::max(TTRMDataSet::GetRecordCount(), FServerRecordCount - FDeletedCount);
}

bool TpTRMDataSet::IsSequenced() const {
  if (LimitedCache())
    return false;
  if (TTRMDataSet::IsSequenced())
    return true;
  // Visible numbers are final once all rows are fetched, as later rows could not be tested before.
  if (Filtered() && Options().Contains(poVisibleRecno))
    return AllRowsFetched();
  return FServerRecordCount > 0;
}

void TpTRMDataSet::InitRecordCount() {
  FServerRecordCount = PrepareOptions().Contains(psAskRecordCount) ? GetServerRecordCount() : 0;
}

void TpTRMDataSet::InternalOpen() {
  TTRMDataSet::InternalOpen();
  // The fields are prepared when there is a cursor, since their setup relies on the opened select.
  if (IsCursorOpen())
    PrepareFields();
}

// --- Copying records ----------------------------------------------------------------------------

bool TpTRMDataSet::FieldInList(TField* field, const std::vector<TFieldListEntry>& list) const {
  // An entry can be an index, a list of names, a field or a single name. Names are compared
  // without case where the database's rules put names in upper case.
  bool ignoreCase = UpperCaseNames();
  auto sameName = [&](const AnsiString& name) {
    return ignoreCase ? AnsiSameText(name, field->FieldName()) : name == field->FieldName();
  };
  for (const TFieldListEntry& entry : list) {
    if (const Integer* index = std::get_if<Integer>(&entry)) {
      if (*index == field->Index())
        return true;
    } else if (TStrings* const* names = std::get_if<TStrings*>(&entry)) {
      if (*names && (*names)->IndexOf(ignoreCase ? AnsiUpperCase(field->FieldName())
                                                 : field->FieldName()) >= 0)
        return true;
    } else if (TField* const* other = std::get_if<TField*>(&entry)) {
      if (*other == field)
        return true;
    } else if (sameName(std::get<AnsiString>(entry))) {
      return true;
    }
  }
  return false;
}

void TpTRMDataSet::CopyRecord(Integer recordNumber,
                              const std::vector<TFieldListEntry>& exceptFields) {
  Integer limit = FFetchedCount + (State() == dsInsert ? 1 : 0);
  if (recordNumber < 1 || recordNumber > limit)
    return;
  // The number after the cached records is the record being inserted:
  // copied onto itself, it keeps what was typed into it.
  if (recordNumber > FFetchedCount)
    return;
  // A record being edited is posted first, as the insert would post it, so
  // that its new values are the ones copied.
  if (State() != dsInsert)
    CheckBrowseMode();
  // The values are read before a new record is made, so that the record
  // being copied is still where the number says.
  std::vector<std::pair<TField*, Variant>> values;
  ReadOtherRecord(recordNumber - 1, [&] {
    for (Integer i = 0; i < FieldCount(); ++i) {
      TField* field = Fields()->Fields(i);
      if (field->FieldKind() == fkData && !FieldInList(field, exceptFields))
        values.emplace_back(field, field->AsVariant());
    }
  });
  if (State() != dsInsert)
    Insert();
  // Set after the insert has run its defaults, so the copied values replace them, a generated key
  // included unless that field is excepted.
  for (auto& [field, value] : values)
    field->SetValue(value);
}

void TpTRMDataSet::CopyCurrentRecord(const std::vector<TFieldListEntry>& exceptFields) {
  // While inserting, the current record is the one being inserted.
  if (State() == dsInsert)
    return;
  CopyRecord(ActiveRecNo(), exceptFields);
}

// --- Small operations ---------------------------------------------------------------------------

TTRMXSQLVAR* TpTRMDataSet::FindParam(const AnsiString& name) {
  TTRMTransaction* transaction = Transaction();
  if (transaction && !transaction->Active() && Options().Contains(poStartTransaction))
    transaction->StartTransaction();
  return SelectQuery()->FindParam(name);
}

TTRMXSQLVAR* TpTRMDataSet::ParamByName(const AnsiString& name) {
  TTRMXSQLVAR* param = FindParam(name);
  if (!param)
    throw Exception(
        Format("Parameter \"%s\" does not exist in %s", {name, DottedComponentName(this)}));
  return param;
}

void TpTRMDataSet::SetDataSet_ID(Integer value) {
  if (value == FDataSetID)
    return;
  // The description changes the statements, which an open dataset is still using.
  if (Active())
    RaiseClientError(28, {" change DataSetID ", DottedComponentName(this)});
  FDataSetID = value;
  // Prepared again at the next open, which applies the new id's description.
  MarkUnprepared();
  if (value != 0) {
    TpPrepareOptions options = PrepareOptions();
    options.Include(psApplyRepositary);
    SetPrepareOptions(options);
  }
}

void TpTRMDataSet::SetPrepareOptions(TpPrepareOptions value) {
  // Compared before the new options are stored, as the old ones are gone afterwards. An open
  // dataset has passed its field setup already, so it is done again; a closed one gets it at the
  // next open.
  bool addsRepository =
      value.Contains(psApplyRepositary) && !PrepareOptions().Contains(psApplyRepositary);
  TTRMDataSet::SetPrepareOptions(value);
  if (addsRepository && Active())
    PrepareFields();
}

void TpTRMDataSet::Prepare() {
  // The description is applied once for each new id. Conditions that were in effect are applied
  // again on top of it.
  if (PrepareOptions().Contains(psApplyRepositary) && FDataSetID != 0 &&
      FDataSetID != FAppliedDataSetID) {
    const bool conditionsApplied = Conditions()->Applied();
    DataSetInfoCollect().ApplyToDataSet(this);
    if (conditionsApplied)
      Conditions()->Apply();
  }
  TTRMDataSet::Prepare();
  // Recorded after the inherited call, so if preparing raises, the description is applied again at
  // the next attempt.
  FAppliedDataSetID = FDataSetID;
}

// --- Published properties

[[maybe_unused]] const bool kTpTRMDataSetProperties = RegisterProperties<TpTRMDataSet>(
    Property("DefaultFormats", &TpTRMDataSet::DefaultFormats),
    Property("OnPostError", &TpTRMDataSet::OnPostError, &TpTRMDataSet::OnPostError),
    Property("OnDeleteError", &TpTRMDataSet::OnDeleteError, &TpTRMDataSet::OnDeleteError),
    Property("OnLockError", &TpTRMDataSet::OnLockError, &TpTRMDataSet::OnLockError),
    Property("DataSet_ID", &TpTRMDataSet::DataSet_ID, &TpTRMDataSet::SetDataSet_ID).Default(0),
    Property("Description", &TpTRMDataSet::Description, &TpTRMDataSet::Description),
    Property("Container", &TpTRMDataSet::Container, &TpTRMDataSet::SetContainer),
    Property("OnAskRecordCount", &TpTRMDataSet::OnAskRecordCount, &TpTRMDataSet::OnAskRecordCount),
    Property("About", &TpTRMDataSet::About, &TpTRMDataSet::SetAbout).Stored(false),
    Property("OnApplyDefaultValue", &TpTRMDataSet::OnApplyDefaultValue,
             &TpTRMDataSet::OnApplyDefaultValue),
    Property("OnApplyFieldRepository", &TpTRMDataSet::OnApplyFieldRepository,
             &TpTRMDataSet::OnApplyFieldRepository),
    Property("OnLockSQLText", &TpTRMDataSet::OnLockSQLText, &TpTRMDataSet::OnLockSQLText));
