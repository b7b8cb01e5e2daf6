// Preparing the select statement, the field definitions built from its
// result columns, the field classes, the column descriptions and the record
// layout, and the helpers that tell a field's origin.
#include <algorithm>
#include <cstring>

#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"
#include "db/dataset/TableInfo.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"

namespace {

bool IsTextType(Integer sqlType) {
  return sqlType == SQL_VARYING || sqlType == SQL_TEXT;
}

// A name shorter than four characters compares unequal and does not throw, since position 0 is
// valid even in an empty string.
bool BeginsWithRdb(const AnsiString& name) {
  return name.compare(0, 4, "RDB$") == 0;
}

// A description's size: the bytes the value takes in a record buffer.
Integer ValueSize(Integer sqlType, Integer columnLength) {
  // Texts, blobs and other types without a case of their own take the length from the column
  // descriptor, so only the fixed-size types are independent of it.
  switch (sqlType) {
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
    case SQL_INT64:
      return 8;
    case SQL_FLOAT:
    case SQL_LONG:
    case SQL_TYPE_TIME:
    case SQL_TYPE_DATE:
      return 4;
    case SQL_SHORT:
      return 2;
    default:
      return columnLength;
  }
}

}  // namespace

// --- Preparing ----------------------------------------------------------------------------------

void TTRMCustomDataSet::AssignDefaultConnection() {
  // Database and transaction fill each other in: whichever is missing is taken from the default of
  // the one that is present. With both missing nothing changes, and the checks in Prepare have to
  // deal with it.
  if (!Database() && Transaction() && Transaction()->DefaultDatabase())
    SetDatabase(Transaction()->DefaultDatabase());
  if (!Transaction() && Database() && Database()->DefaultTransaction())
    SetTransaction(Database()->DefaultTransaction());
  TTRMTransaction* transaction = Transaction();
  if (!transaction || transaction->Active())
    return;
  // Reached only while the transaction is inactive, so the database is attached before
  // StartTransaction below. A transaction that already has databases keeps them.
  if (transaction->GetDatabaseCount() == 0 && Database())
    transaction->SetDefaultDatabase(Database());
  if (FOptions.Contains(poStartTransaction))
    transaction->StartTransaction();
}

void TTRMCustomDataSet::Prepare() {
  TScreenCursorGuard cursor(SQLScreenCursor);
  FBase->CheckDatabase();
  AssignDefaultConnection();
  FBase->CheckTransaction();
  // A blank statement is refused here, before anything is sent to the server.
  if (AreAllLinesBlank(SelectSQL()))
    RaiseClientError(37, {"Prepare " + DottedComponentName(this)});
  if (!FSelectQuery->Prepared())
    FSelectQuery->Prepare();
  // At design time the four modifying and refreshing statements are prepared as well, so an error
  // in one of them surfaces here and not at its first execution.
  if (InDesigner())
    for (TModifyKind kind : {mkModify, mkInsert, mkDelete, mkRefresh})
      PrepareModifyQuery(kind);
  // The flag has to be set before InternalInitFieldDefs runs. That method calls Prepare while the
  // flag is false, so the reverse order would make the two call each other without end.
  FPrepared = true;
  // An open dataset whose statement lost its handle with the connection
  // keeps the definitions its fields were made from.
  if (!Active())
    InternalInitFieldDefs();
}

void TTRMCustomDataSet::PrepareModifyQuery(TModifyKind kind) {
  // The kind's numeric value is the index, so this order must follow the order in which
  // TModifyKind declares its values.
  TTRMQuery* queries[] = {FUpdateQuery, FInsertQuery, FDeleteQuery, FRefreshQuery};
  TTRMQuery* query = queries[static_cast<int>(kind)];
  if (AreAllLinesBlank(query->SQL()) || query->Prepared())
    return;
  // "No Action" as the exact first line marks a statement that is not meant to run, so it is never
  // sent to the server for preparing.
  if (query->SQL()->Count() > 0 && query->SQL()->Strings(0) == "No Action")
    return;
  TTRMTransaction* own = query->Transaction();
  if (!own)
    RaiseClientError(22, {DottedComponentName(query)});
  if (!Transaction())
    RaiseClientError(22, {DottedComponentName(this)});
  // When the query's transaction belongs to the same database, the statement is prepared inside
  // the data set's transaction. The query's own transaction is put back on both paths, after
  // success and before the exception travels on.
  if (own->GetMainDatabase() == Database()) {
    query->SetTransaction(Transaction());
    try {
      AssignDefaultConnection();
      query->Prepare();
    } catch (...) {
      query->SetTransaction(own);
      throw;
    }
    query->SetTransaction(own);
    return;
  }
  // With another main database the query needs its own transaction. It is committed below only if
  // it was started here, so a transaction the caller had already opened goes on undisturbed.
  bool started = !own->Active();
  if (started)
    own->StartTransaction();
  query->Prepare();
  if (started)
    own->Commit();
}

// Clearing FPrepared together with the handles makes the next InternalInitFieldDefs prepare again.
// The field definitions themselves are left in place.
void TTRMCustomDataSet::FreeHandles() {
  for (TTRMQuery* query : {FSelectQuery, FDeleteQuery, FInsertQuery, FUpdateQuery, FRefreshQuery})
    query->FreeHandle();
  FPrepared = false;
}

void TTRMCustomDataSet::QuerySQLChanging(TObject* sender) {
  // A change to any statement that reports here drops the cached texts; the steps after the sender
  // test concern the select statement alone.
  FAutoUpdateOptions->ClearCachedTexts();
  if (sender != FSelectQuery)
    return;
  FAutoUpdateOptions->SetUpdateTableName(FAutoUpdateOptions->UpdateTableName());
  FSelectTextChanged = true;
  // In the designer a changed select text simply closes the data set, while at run time the change
  // is checked against an open one.
  if (InDesigner())
    Close();
  else
    CheckDataSetClosed(" change SelectSQL ");
  // The definitions describe the columns of the old text. Emptying them and resetting FPrepared
  // forces a fresh prepare before they are used again.
  FieldDefs()->Clear();
  FPrepared = false;
}

// Connects for a moment if need be, prepares, and then restores the connection state and the login
// prompt setting it found. A database that was already connected stays connected.
void TTRMCustomDataSet::PrepareAtDesignTime() {
  TTRMDatabase* database = Database();
  if (!database)
    return;
  bool wasConnected = database->Connected();
  bool prompt = database->UseLoginPrompt;
  if (!wasConnected) {
    // The prompt is switched off so that reading the field definitions does not open a login
    // dialog in the designer.
    database->UseLoginPrompt = false;
    try {
      database->Open();
    } catch (const Exception&) {
      // A failed connection is not reported: the method returns quietly and the definitions stay
      // as they were.
      database->UseLoginPrompt = prompt;
      return;
    }
  }
  try {
    if (Transaction()) {
      if (!Transaction()->Active())
        Transaction()->StartTransaction();
      Prepare();
    }
  } catch (...) {
    // The same restoring steps stand again after the block for the normal path; a change to one
    // needs the same change in the other.
    database->UseLoginPrompt = prompt;
    if (!wasConnected)
      database->Close();
    throw;
  }
  database->UseLoginPrompt = prompt;
  if (!wasConnected)
    database->Close();
}

// --- Field definitions ---------------------------------------------------------------------------

void TTRMCustomDataSet::InternalInitFieldDefs() {
  // Returning here does not leave the definitions unbuilt. Prepare sets FPrepared and, while the
  // data set is closed, calls this method a second time, and that inner call builds them.
  if (!FPrepared) {
    if (InDesigner())
      PrepareAtDesignTime();
    else
      Prepare();
    return;
  }
  TTRMDatabase* database = Database();
  FieldDefs()->BeginUpdate();
  try {
    FieldDefs()->Clear();
    // The number n counts from 1 and becomes the definition's field number, while the query counts
    // its columns from 0. A skipped column still uses up its number: if the second of three has no
    // known type, the definitions carry 1 and 3.
    for (Integer n = 1; n <= FSelectQuery->FieldCount(); ++n) {
      TTRMXSQLVAR* column = FSelectQuery->Fields(n - 1);
      // The statement has decoded the alias of a Unicode connection already.
      AnsiString name = column->Name();
      // A field that already exists under this name has a say in the type chosen below and may
      // receive the column's size at the end.
      TField* persistent = FindField(name);
      TFieldType type = ftUnknown;
      Integer size = 0;
      Integer sqlType = column->SQLType();
      Integer scale = column->Scale();
      Integer length = column->Data()->sqllen;
      switch (sqlType) {
        case SQL_VARYING:
        case SQL_TEXT: {
          // For texts the low byte of the subtype is the character set and the higher byte the
          // collation, which is masked off here.
          Integer charset = column->SQLSubtype() & 0xFF;
          bool unicode =
              database && database->GetUnicodeCharsets().Contains(static_cast<Byte>(charset));
          // Three things must agree: the option, a length of 16 bytes and ColumnMayBeGuid. The
          // size 38 is that of the written form: 32 hexadecimal digits, 4 hyphens and 2 braces.
          if (FPrepareOptions.Contains(psUseGuidField) && length == 16 && ColumnMayBeGuid(column)) {
            type = ftGuid;
            size = 38;
          } else if (unicode) {
            type = ftWideString;
            size = length;
            // The server reports bytes but the field counts characters: 80 bytes at 4 bytes per
            // character give a size of 20. System columns of servers before Firebird 2 keep the
            // reported length. The lower bound of 1 prevents a division by zero.
            if (!(BeginsWithRdb(column->SQLName()) && database->IsOlderThanFirebird2()))
              size = length / std::max<Integer>(database->GetMaxBytesPerChar(charset), 1);
          } else {
            type = ftString;
            size = length;
          }
          break;
        }
        case SQL_DOUBLE:
        case SQL_FLOAT:
          type = ftFloat;
          break;
        case SQL_LONG:
        case SQL_SHORT:
          // The order of the tests decides. A negative scale means decimals, so NUMERIC(9,2) with
          // scale -2 becomes a float before boolean is considered. A SMALLINT becomes ftInteger
          // when the existing field is not a TSmallintField, so that the definition does not force
          // the small type on it.
          if (scale < 0)
            type = ftFloat;
          else if (FPrepareOptions.Contains(psUseBooleanField) &&
                   column->RelationName() != "TRM$FIELDS_INFO" && ColumnMayBeBoolean(column))
            type = ftBoolean;
          else if (persistent && persistent->DataType() == ftBoolean)
            type = ftBoolean;
          else if (sqlType == SQL_SHORT &&
                   !(persistent && !persistent->InheritsFrom(TSmallintField::StaticClass())))
            type = ftSmallint;
          else
            type = ftInteger;
          break;
        case SQL_TIMESTAMP:
          type = ftDateTime;
          break;
        case SQL_TYPE_DATE:
          type = ftDate;
          break;
        case SQL_TYPE_TIME:
          type = ftTime;
          break;
        case SQL_BLOB:
          // Subtype 1 is the text blob; every other subtype is treated as binary. The size 8 is
          // that of the blob id, not of the content.
          type = column->SQLSubtype() == 1 ? ftMemo : ftBlob;
          size = 8;
          break;
        case SQL_ARRAY:
          type = ftBytes;
          size = 8;
          break;
        case SQL_INT64:
          // Scale 0 gives ftLargeint or, without the option, ftBCD with size 0. Scales -1 to -4
          // give ftBCD with that many decimals, so -2 gives size 2. A scale of -6 gives ftFloat
          // unless psSQLINT64ToBCD is set, which makes it ftBCD with size 6.
          if (scale == 0 && FPrepareOptions.Contains(psUseLargeIntField)) {
            type = ftLargeint;
          } else if (scale == 0) {
            type = ftBCD;
          } else if (scale >= -4 || FPrepareOptions.Contains(psSQLINT64ToBCD)) {
            type = ftBCD;
            size = -scale;
          } else {
            type = ftFloat;
          }
          break;
        case SQL_BOOLEAN_SHORT:
        case SQL_BOOLEAN:
          type = ftBoolean;
          break;
        default:
          break;
      }
      if (type == ftUnknown)
        continue;
      TFieldDef* def = FieldDefs()->AddFieldDef();
      def->SetName(name);
      def->SetDataType(type);
      def->SetSize(size);
      // Whether the column is NOT NULL is not carried over into the definition.
      def->SetRequired(false);
      def->SetFieldNo(n);
      // Existing fields whose size depends on the column follow the server's current length or
      // scale. A BCD field over a column without decimals keeps its own size.
      if (persistent && (type == ftString || type == ftWideString || type == ftGuid ||
                         (type == ftBCD && size > 0)))
        persistent->SetSize(size);
    }
  } catch (...) {
    // Each BeginUpdate needs its EndUpdate, so the exception path closes the update before passing
    // the error on.
    FieldDefs()->EndUpdate();
    throw;
  }
  FieldDefs()->EndUpdate();
}

// With this answer an integer column becomes ftBoolean only when a field of that name is already
// boolean; psUseBooleanField alone changes nothing.
bool TTRMCustomDataSet::ColumnMayBeBoolean(TTRMXSQLVAR*) {
  return false;
}

// With this answer a text column of 16 bytes stays a text, even with psUseGuidField set.
bool TTRMCustomDataSet::ColumnMayBeGuid(TTRMXSQLVAR*) {
  return false;
}

// Types without a case, ftUnknown among them, give an empty class. Types that
// InternalInitFieldDefs does not produce, such as ftCurrency or ftAutoInc, are mapped as well.
TFieldClass TTRMCustomDataSet::GetFieldClass(TFieldType fieldType) const {
  switch (fieldType) {
    case ftString:
      return FieldClassOf<TTRMStringField>();
    case ftSmallint:
      return FieldClassOf<TTRMSmallIntField>();
    case ftInteger:
      return FieldClassOf<TTRMIntegerField>();
    case ftWord:
      return FieldClassOf<TWordField>();
    case ftBoolean:
      return FieldClassOf<TTRMBooleanField>();
    case ftFloat:
      return FieldClassOf<TTRMFloatField>();
    case ftCurrency:
      return FieldClassOf<TCurrencyField>();
    case ftBCD:
      return FieldClassOf<TTRMBCDField>();
    case ftDate:
      return FieldClassOf<TTRMDateField>();
    case ftTime:
      return FieldClassOf<TTRMTimeField>();
    case ftDateTime:
      return FieldClassOf<TTRMDateTimeField>();
    case ftBytes:
      return FieldClassOf<TTRMArrayField>();
    case ftVarBytes:
      return FieldClassOf<TVarBytesField>();
    case ftAutoInc:
      return FieldClassOf<TAutoIncField>();
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
      return FieldClassOf<TTRMBlobField>();
    case ftMemo:
      return FieldClassOf<TTRMMemoField>();
    case ftGraphic:
      return FieldClassOf<TGraphicField>();
    case ftWideString:
      return FieldClassOf<TTRMWideStringField>();
    case ftLargeint:
      return FieldClassOf<TTRMLargeIntField>();
    case ftGuid:
      return FieldClassOf<TTRMGuidField>();
    default:
      return TFieldClass();
  }
}

void TTRMCustomDataSet::CheckFieldCompatibility(TField* field, TFieldDef* fieldDef) const {
  TFieldType type = field->DataType();
  // Date, time and timestamp values differ in their raw form, and a timestamp takes 8 bytes where
  // the others take 4. The types must therefore match exactly; the base class judges all other
  // fields.
  if (type == ftDate || type == ftTime || type == ftDateTime) {
    if (type != fieldDef->DataType())
      DatabaseErrorFmt(
          DBConsts::SFieldTypeMismatch,
          {field->DisplayName(), FieldTypeName(type), FieldTypeName(fieldDef->DataType())},
          const_cast<TTRMCustomDataSet*>(this));
    return;
  }
  TDataSet::CheckFieldCompatibility(field, fieldDef);
}

void TTRMCustomDataSet::DataConvert(TField* field, const void* source, void* dest,
                                    bool toNative) const {
  // Dates and numbers pass here on every read; only times and wide texts
  // are ours. A time is held in the server's ten-thousandths of a second.
  if (field->DataType() == ftTime) {
    // Only the time of day is stored and the date part is dropped. Noon, 0.5 of a day, becomes
    // 432,000,000 units, and dividing by the units of a day gives 0.5 back.
    if (toNative) {
      const Integer units = DateTimeToFineTimeStamp(*static_cast<const TDateTime*>(source)).Time;
      std::memcpy(dest, &units, sizeof units);
    } else {
      Integer units = 0;
      // Copying the bytes avoids relying on the alignment of the record buffer.
      std::memcpy(&units, source, sizeof units);
      *static_cast<TDateTime*>(dest) = static_cast<TDateTime>(units) / TimeUnitsPerDay;
    }
    return;
  }
  const bool wideType = field->DataType() == ftWideString || field->DataType() == ftFixedWideChar;
  if (!wideType || !field->InheritsFrom(TWideStringField::StaticClass())) {
    TDataSet::DataConvert(field, source, dest, toNative);
    return;
  }
  TTRMDatabase* database = Database();
  // Without a database the character set is empty, which counts as Unicode below, the same as NONE
  // does.
  AnsiString charset = database ? database->ConnectParams()->CharSet() : AnsiString();
  bool unicodeOrNone =
      charset.empty() || charset == "UTF8" || charset == "UNICODE_FSS" || charset == "NONE";
  auto dataSize = static_cast<std::size_t>(field->DataSize());
  if (toNative) {
    // Clearing the whole area first leaves zeros behind a text shorter than the field, so no bytes
    // of an earlier value remain.
    std::memset(dest, 0, dataSize);
    const WideString& text = *static_cast<const WideString*>(source);
    AnsiString bytes = unicodeOrNone ? Utf8Encode(text) : WideToAnsi(text);
    // Longer texts are cut to the field. For UTF-8 the last byte is kept as the closing zero: of
    // 60 bytes going into a data size of 41, 40 are copied.
    std::size_t count = std::min(bytes.size(), dataSize - (unicodeOrNone ? 1 : 0));
    std::memcpy(dest, bytes.data(), count);
    return;
  }
  // Reading must use the same test as writing, otherwise a text would be decoded in another
  // character set than it was encoded in.
  if (unicodeOrNone) {
    TDataSet::DataConvert(field, source, dest, toNative);
    return;
  }
  *static_cast<WideString*>(dest) = AnsiToWide(AnsiString(static_cast<const char*>(source)));
}

// --- Column descriptions and the record layout
// ----------------------------------------------------

void TTRMCustomDataSet::BuildFieldDescriptions() {
  // Lays out the values in two passes, short ones first and stored texts behind them. Take an
  // INTEGER, a single-byte VARCHAR(50) and a TIMESTAMP: position starts at 9 and cachePosition at
  // 4. The INTEGER gets offset 9 and the TIMESTAMP 13, which moves the positions to 21 and 16. The
  // second pass puts the text at 21 and ends the layout at 75, while the cache record stays at 16.
  TTRMDatabase* database = Database();
  Integer columnCount = FSelectQuery->FieldCount();
  Integer position = 6 + columnCount;
  Integer cachePosition = position - 5;
  FFieldDescr->Clear();
  FFieldDescr->SetCount(columnCount);
  FStringColumnCount = 0;
  for (Integer i = 0; i < columnCount; ++i) {
    TTRMXSQLVAR* column = FSelectQuery->Fields(i);
    Integer sqlType = column->SQLType();
    Integer charset = column->SQLSubtype() & 0xFF;
    Integer size = ValueSize(sqlType, column->Data()->sqllen);
    // Definitions are paired with their columns by field number, so that a
    // column without a definition leaves the others in place.
    TFieldDef* def = nullptr;
    for (Integer d = 0; d < FieldDefs()->Count(); ++d)
      if (FieldDefs()->Items(d)->FieldNo() == i + 1)
        def = FieldDefs()->Items(d);
    TFieldType defType = def ? def->DataType() : ftUnknown;
    // Turns bytes into characters much as InternalInitFieldDefs does, but columns that
    // IsUnicodeColumnCharset accepts keep their size in bytes.
    if (IsTextType(sqlType) && database && !database->IsUnicodeColumnCharset(charset) &&
        database->GetUnicodeCharsets().Contains(static_cast<Byte>(charset)) &&
        !(BeginsWithRdb(column->SQLName()) && database->IsOlderThanFirebird2()))
      size /= std::max<Integer>(database->GetMaxBytesPerChar(charset), 1);
    // Tested after the division above, so the reduced size counts. A text of size 12 stays among
    // the fixed values and one of size 13 goes to the string store; GUID columns never go there.
    bool inStore = IsTextType(sqlType) && defType != ftGuid && size > 12;
    Byte kind = defType == ftWideString ? 2 : defType == ftGuid ? 1 : 0;
    AnsiString name = column->SQLName();
    bool isDBKey = name == "DB_KEY" || name == "RDB$DB_KEY";
    // The low bit of the raw sqltype is the server's flag for a nullable column, so it is read
    // from the descriptor itself.
    bool nullable = (column->Data()->sqltype & 1) != 0;
    Integer index =
        FFieldDescr->Add(static_cast<Word>(sqlType), static_cast<SmallInt>(column->Scale()), kind,
                         inStore, isDBKey, nullable, static_cast<Word>(size));
    TTRMFieldDescr* descr = FFieldDescr->Items(index);
    // The whole subtype is kept here, not only the low byte used for the character set tests.
    descr->CharSet = static_cast<Word>(column->SQLSubtype());
    if (inStore) {
      // Stored texts are numbered from 0 in column order and move neither position in this pass;
      // their offsets follow in the second loop.
      descr->StringColumn = FStringColumnCount++;
    } else {
      descr->Offset = position;
      position += size;
      cachePosition += size;
    }
  }
  // The blob area of a cached record begins right behind the fixed values. The second loop leaves
  // cachePosition alone, so FCacheRecordSize below gets the same value.
  FCachedBlobAreaPosition = cachePosition;
  for (Integer i = 0; i < FFieldDescr->Count(); ++i) {
    TTRMFieldDescr* descr = FFieldDescr->Items(i);
    if (!descr->InStringStore)
      continue;
    descr->Offset = position;
    position += descr->Size + 4;
  }
  FDescribedColumnCount = FFieldDescr->Count();
  FLayoutPosition = position;
  FCacheRecordSize = cachePosition;
}

Word TTRMCustomDataSet::GetRecordSize() const {
  return static_cast<Word>(FRecordBufferSize);
}

// There is one description for each select column, with or without a definition, so the field
// number less 1 is the index. Calculated, lookup and unbound fields have no column and give null,
// which callers must expect.
TTRMFieldDescr* TTRMCustomDataSet::DescriptionOf(const TField* field) const {
  if (!field || field->FieldNo() < 1 || field->FieldNo() > FFieldDescr->Count())
    return nullptr;
  if (field->FieldKind() != fkData)
    return nullptr;
  return FFieldDescr->Items(field->FieldNo() - 1);
}

// --- Origins of fields
// ------------------------------------------------------------------------------

TTRMXSQLVAR* TTRMCustomDataSet::SelectColumnOf(TField* field) {
  // An unbound field has number 0 and gives null like a calculated one; the origin helpers below
  // turn that null into an empty name.
  if (!field || field->FieldKind() != fkData || field->FieldNo() < 1)
    return nullptr;
  if (field->FieldNo() > FSelectQuery->FieldCount())
    return nullptr;
  return FSelectQuery->Fields(field->FieldNo() - 1);
}

TTRMXSQLVAR* TTRMCustomDataSet::SelectColumnOf(TFieldDef* fieldDef) {
  if (!fieldDef || fieldDef->FieldNo() < 1 || fieldDef->FieldNo() > FSelectQuery->FieldCount())
    return nullptr;
  return FSelectQuery->Fields(fieldDef->FieldNo() - 1);
}

XSQLVAR TTRMCustomDataSet::GetColumnDescriptor(TField* field) {
  XSQLVAR result;
  std::memset(&result, 0, sizeof result);
  // A sqltype of -1 tells the caller that no column was found, since a zeroed descriptor alone
  // would not say so.
  result.sqltype = -1;
  if (!field || field->FieldKind() != fkData)
    return result;
  // The definitions, the prepared statement and the field number must exist, in this order, before
  // the column can be looked up. A field of a closed data set may still have number 0, and binding
  // gives it its number.
  if (FieldDefs()->Count() == 0)
    FieldDefs()->Update();
  if (!FSelectQuery->Prepared())
    Prepare();
  if (!Active() && field->FieldNo() == 0)
    BindFields(true);
  TTRMXSQLVAR* column = SelectColumnOf(field);
  if (column)
    result = *column->Data();
  return result;
}

Integer TTRMCustomDataSet::SQLScaleOfField(TField* field) {
  TTRMXSQLVAR* column = SelectColumnOf(field);
  // Real scales are zero or negative, so 100 cannot be mistaken for one and means that the field
  // has no column.
  return column ? column->Scale() : 100;
}

namespace {

// Returns the data set and its result field together or two nulls, so callers need to test only
// the returned pointer.
TTRMCustomDataSet* LookupSource(TField* field, TField*& resultField) {
  auto* dataSet = dynamic_cast<TTRMCustomDataSet*>(field->LookupDataSet());
  resultField = dataSet ? dataSet->FindField(field->LookupResultField()) : nullptr;
  return resultField ? dataSet : nullptr;
}

}  // namespace

AnsiString TTRMCustomDataSet::FieldRelationName(TField* field) {
  if (!field)
    return AnsiString();
  if (field->FieldKind() == fkCalculated)
    return "CALCULATED";
  // A lookup field takes its origin from the result field of its lookup data set. The call
  // recurses, so a lookup onto another lookup is followed until a data or calculated field
  // answers.
  if (field->FieldKind() == fkLookup) {
    TField* result;
    TTRMCustomDataSet* source = LookupSource(field, result);
    return source ? source->FieldRelationName(result) : AnsiString();
  }
  TTRMXSQLVAR* column = SelectColumnOf(field);
  return column ? column->RelationName() : AnsiString();
}

AnsiString TTRMCustomDataSet::FieldRelationName(TFieldDef* fieldDef) {
  TTRMXSQLVAR* column = SelectColumnOf(fieldDef);
  return column ? column->RelationName() : AnsiString();
}

AnsiString TTRMCustomDataSet::FieldSQLName(TField* field) {
  if (!field)
    return AnsiString();
  if (field->FieldKind() == fkCalculated)
    return field->FieldName();
  if (field->FieldKind() == fkLookup) {
    TField* result;
    TTRMCustomDataSet* source = LookupSource(field, result);
    return source ? source->FieldSQLName(result) : AnsiString();
  }
  TTRMXSQLVAR* column = SelectColumnOf(field);
  if (!column)
    return AnsiString();
  AnsiString name = column->SQLName();
  // The server reports the record key as DB_KEY, but a statement has to name it RDB$DB_KEY.
  return name == "DB_KEY" ? AnsiString("RDB$DB_KEY") : name;
}

AnsiString TTRMCustomDataSet::FieldSQLName(TFieldDef* fieldDef) {
  TTRMXSQLVAR* column = SelectColumnOf(fieldDef);
  if (!column)
    return AnsiString();
  AnsiString name = column->SQLName();
  return name == "DB_KEY" ? AnsiString("RDB$DB_KEY") : name;
}

bool TTRMCustomDataSet::IsDBKeyField(TField* field) {
  // Compares the raw column name, because FieldSQLName would already have turned it into
  // RDB$DB_KEY. An unprepared query has no columns to ask, so the answer is then false.
  TTRMXSQLVAR* column = FSelectQuery->Prepared() ? SelectColumnOf(field) : nullptr;
  return column && column->SQLName() == "DB_KEY";
}

bool TTRMCustomDataSet::IsDBKeyField(TFieldDef* fieldDef) {
  TTRMXSQLVAR* column = FSelectQuery->Prepared() ? SelectColumnOf(fieldDef) : nullptr;
  return column && column->SQLName() == "DB_KEY";
}

TField* TTRMCustomDataSet::FindFieldBySQLName(const AnsiString& name) {
  if (name.empty())
    return nullptr;
  // The table plays no part here: if two joined tables both supply an ID column, the first in
  // field order is returned.
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    if (SameSQLIdentifiers(FieldSQLName(field), name))
      return field;
  }
  return nullptr;
}

TField* TTRMCustomDataSet::FindFieldByOrigin(const AnsiString& text) {
  // Splits at the first dot, so CUSTOMER.ID asks for ID of CUSTOMER. Without a dot the table is
  // empty, which matches only fields whose relation name is empty too, not fields of any table.
  std::size_t dot = text.find('.');
  if (dot == AnsiString::npos)
    return FindFieldByRelation(AnsiString(), text);
  return FindFieldByRelation(text.substr(0, dot), text.substr(dot + 1));
}

// Dialect 1 (and UpperOldNames) keeps the names as the server stores them:
// unquoted names are upper-cased. Enclosing quotes go.
void TTRMCustomDataSet::NormalizeOriginNames(AnsiString& table, AnsiString& column) const {
  TTRMDatabase* database = Database();
  // Changes both names in place. In dialect 1 customer becomes CUSTOMER and "Customer" in quotes
  // becomes Customer. In dialect 3 without UpperOldNames customer stays in lower case and will not
  // match CUSTOMER.
  if (database && (database->SQLDialect() < 3 || database->UpperOldNames)) {
    if (!table.empty() && table.front() != '"')
      table = AsciiUpperCase(table);
    if (!column.empty() && column.front() != '"')
      column = AsciiUpperCase(column);
  }
  table = RemoveEnclosingQuotes(table);
  column = RemoveEnclosingQuotes(column);
}

TField* TTRMCustomDataSet::FindFieldByRelation(const AnsiString& table, const AnsiString& column) {
  AnsiString tableName = table;
  AnsiString columnName = column;
  NormalizeOriginNames(tableName, columnName);
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    // The comparison is exact and case-sensitive, so it depends on the normalizing above. Lookup
    // fields take part with the origin of their result field.
    if (FieldRelationName(field) == tableName && FieldSQLName(field) == columnName)
      return field;
  }
  return nullptr;
}

// Without fields the select columns answer, through their definitions.
AnsiString TTRMCustomDataSet::FieldNameOfOrigin(const AnsiString& table, const AnsiString& column) {
  // Once fields exist they alone decide: a column that has a definition but no field is not found.
  if (FieldCount() > 0) {
    TField* field = FindFieldByRelation(table, column);
    return field ? field->FieldName() : AnsiString();
  }
  AnsiString tableName = table;
  AnsiString columnName = column;
  NormalizeOriginNames(tableName, columnName);
  for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
    TFieldDef* fieldDef = FieldDefs()->Items(i);
    if (FieldRelationName(fieldDef) == tableName && FieldSQLName(fieldDef) == columnName)
      return fieldDef->Name();
  }
  return AnsiString();
}

AnsiString TTRMCustomDataSet::TableAliasOfField(const AnsiString& fieldName) {
  return FSelectQuery->TableAliasForField(fieldName);
}

AnsiString TTRMCustomDataSet::GetReadySelectSQL() {
  AnsiString text = FAutoUpdateOptions->ReadySelectSQL();
  // Built on first demand and kept in the update options; an empty result is not remembered as
  // done and is built again on the next call.
  if (text.empty()) {
    FSelectQuery->BuildExecutableSQL(false, text);
    FAutoUpdateOptions->SetReadySelectSQL(text);
  }
  return text;
}

AnsiString TTRMCustomDataSet::PrimaryKeyFieldsOf(const AnsiString& table) {
  TpTRMTableInfo* info = TableInfoCollect().GetTableInfo(Database(), table, false);
  if (!info)
    return AnsiString();
  const AnsiString key = Trim(info->GetPrimaryKey(Database()));
  // An empty key and the kDeferredPrimaryKey marker both count as no key, so the marker is never
  // taken for a column name.
  if (key.empty() || key == kDeferredPrimaryKey)
    return AnsiString();
  AnsiString fieldNames;
  std::size_t start = 0;
  // For "ID;LINE_NO", ten characters long, the passes cover 0 to 2 and 3 to 10; start then becomes
  // 11 and the loop ends. The bound by key.size() handles the last name, which has no semicolon
  // after it.
  while (start <= key.size()) {
    std::size_t end = std::min(key.find(';', start), key.size());
    const AnsiString name = FieldNameOfOrigin(table, Trim(key.substr(start, end - start)));
    // All or nothing: if one key column is not among the fields, the rest could match several
    // rows, so no key is returned at all.
    if (name.empty())
      return AnsiString();
    fieldNames += (fieldNames.empty() ? "" : ";") + name;
    start = end + 1;
  }
  return fieldNames;
}
