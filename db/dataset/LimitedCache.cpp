// The limited cache model of the buffered dataset: at most BufferChunks
// records stay cached, a window that slides over the result as the user
// scrolls. Rows beyond the window come from statements generated from the
// select statement and its ORDER BY: forward and backward from a record, the
// whole result backward, and one record by its key.
//
// Record numbers are positions in the result as far as the window knows
// them; record r lives in cache slot r mod BufferChunks.
#include "db/dataset/LimitedCache.h"

#include <cstring>
#include <memory>

#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMErrors.h"
#include "db/client/pTRMQuery.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/DataSetSQLObject.h"
#include "db/dataset/RecordsCache.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"
#include "platform/runtime/DateTime.h"

namespace {

// The last record number of a window filled from the end of the result.
constexpr Integer FilledFromEndLast = 1073741822;

// Tells which way Next on a statement leads: the select and SelectPartQuery deliver rows after the
// window, the two inverted statements rows before it. GetLimitedRecord uses this to see whether
// the open statement serves the wanted direction or another must be opened.
bool IsForward(const TTRMCustomDataSet* dataSet, const TTRMQuery* query) {
  return query == dataSet->SelectQuery() || query == dataSet->SelectPartQuery();
}

// The page statement, created on first need, closed and given the dataset's
// connection.
TTRMQuery* ResetPageQuery(TTRMCustomDataSet* dataSet, TTRMQuery*& query, const char* name) {
  if (!query) {
    query = new TTRMQuery(dataSet);
    query->SetName(name);
    // The callers fetch the first row with their own Next after ExecQuery, so executing must not
    // consume it.
    query->GoToFirstRecordOnExecute = false;
  }
  query->Close();
  query->SetDatabase(dataSet->Database());
  query->SetTransaction(dataSet->Transaction());
  return query;
}

Integer ReadInteger(const char* at) {
  // Bookmark values follow a flag byte and may be unaligned, so the bytes are copied rather than
  // read through a cast pointer.
  Integer value;
  std::memcpy(&value, at, 4);
  return value;
}

}  // namespace

// The result is meant for SQL text. The FindParam calls below pass the prefix and field name
// without quotes.
AnsiString PageParamName(const AnsiString& prefix, const AnsiString& fieldName) {
  AnsiString name = prefix + fieldName;
  return IsExactIdentifierQuotingNeeded(name) ? "\"" + name + "\"" : name;
}

namespace {

// The rows on one side of the given value: a comparison with a NULL on
// either side leaves the NULLs to the order's end where it puts them.
AnsiString PageSide(const TPageOrderItem& item, const AnsiString& comparison, bool nullsThere) {
  // For an ascending column C with NULLs first, the rows after are "coalesce(C>?P, C is not null
  // and C is distinct from ?P)". With P = 5 a NULL row gives false, as it stands before 5; with P
  // NULL every non-NULL row gives true. The "is distinct from" part keeps a NULL row from counting
  // as before or after a NULL value.
  const AnsiString compared = item.Column + comparison + "?" + item.Param;
  if (!item.Nullable)
    return "(" + compared + ")";
  return "(coalesce(" + compared + ", " + item.Column + (nullsThere ? " is null" : " is not null") +
         " and " + item.Column + " is distinct from ?" + item.Param + "))";
}

}  // namespace

TPageConditions BuildPageConditions(const std::vector<TPageOrderItem>& items) {
  TPageConditions result;
  // Goes from the last sort item to the first, wrapping the condition built so far: a row follows
  // when the outer column is equal and the inner condition holds, or when the outer column itself
  // is beyond. ORDER BY A, B DESC without NULLs gives After as "(((B<?NEW_B) and (A=?NEW_A)) or
  // (A>?NEW_A))". With no items both conditions stay empty.
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    const AnsiString greater = item->Ascending ? ">" : "<";
    const AnsiString less = item->Ascending ? "<" : ">";
    const AnsiString after = PageSide(*item, greater, !item->NullsFirst);
    const AnsiString before = PageSide(*item, less, item->NullsFirst);
    if (item == items.rbegin()) {
      result.After = after;
      result.Before = before;
      continue;
    }
    const AnsiString equal = " and (" + item->Column +
                             (item->Nullable ? " is not distinct from ?" : "=?") + item->Param +
                             ")";
    result.After = "((" + result.After + equal + ") or " + after + ")";
    result.Before = "((" + result.Before + equal + ") or " + before + ")";
  }
  return result;
}

// --- Building at open ----------------------------------------------------------------------

TLimitedCacheWindow& TTRMCustomDataSet::Window() const {
  // May be called in the limited model only, because the options hold no window in the standard
  // one.
  return *FCacheModelOptions->Window();
}

void TTRMCustomDataSet::BuildLimitedBookmarkLayout() {
  if (!HasSortInfo())
    RaiseClientErrorFmt("%s:Can't find or parse ORDER BY statement.", {DottedComponentName(this)});
  FBookmarkKeyLayout.clear();
  // A bookmark starts with the record number and the active row index, four bytes each; the key
  // entries follow from offset 8.
  Integer size = 8;
  auto add = [&](const AnsiString& name, bool stringTakesDataSize) {
    TField* field = FindField(name);
    if (!field)
      return;
    // A string value takes its Size characters, other values DataSize bytes.
    bool isString = dynamic_cast<TTRMStringField*>(field) != nullptr;
    Integer valueSize = isString ? field->Size() : field->DataSize();
    // An entry is a flag byte followed by the value. An integer key of four bytes placed first has
    // its flag at 8 and its value at 9 to 12, and the next entry starts at 13. When
    // stringTakesDataSize is set, the flag of a string lies within its DataSize, so the stored
    // value size is limited to one byte less than the entry.
    Integer entrySize = stringTakesDataSize && isString ? field->DataSize() : field->DataSize() + 1;
    FBookmarkKeyLayout.push_back({field->FieldName(), size, std::min(valueSize, entrySize - 1)});
    size += entrySize;
  };
  // The key fields identify the record when they are set; otherwise the sort columns have to do
  // it.
  const std::vector<AnsiString>& keys = FAutoUpdateOptions->KeyFieldNames();
  if (!keys.empty())
    for (const AnsiString& name : keys)
      add(name, false);
  else
    for (Integer i = 1; i <= SortFieldCount(); ++i)
      add(GetSortFieldInfo(i).FieldName, true);
  SetBookmarkSize(size);
}

// Builds the four statements that page around the select. BuildLimitedBookmarkLayout must have run
// before, because the locate condition is made from its key entries.
void TTRMCustomDataSet::BuildLimitedCacheQueries() {
  if (!HasSortInfo())
    RaiseClientErrorFmt("%s:Can't find or parse ORDER BY statement.", {DottedComponentName(this)});
  std::vector<TPageOrderItem> items;
  // Tells for each ORDER BY item, counted from 0, whether it places the NULLs itself; Position in
  // the sort information counts from 1.
  const std::vector<bool> placingNulls = OrderItemsPlacingNulls(GetReadySelectSQL());
  for (Integer i = 1; i <= SortFieldCount(); ++i) {
    TSortFieldInfo info = GetSortFieldInfo(i);
    TField* field = FindField(info.FieldName);
    if (!field)
      continue;
    const TTRMFieldDescr* descr = DescriptionOf(field);
    // The server puts NULLs first going up and last going down, unless
    // the item says where.
    const bool placed = info.Position <= static_cast<Integer>(placingNulls.size()) &&
                        placingNulls[info.Position - 1];
    // The NEW_ parameters take the values of the record from which a page starts. CopySelectParams
    // runs after they are filled, so a select parameter of the same name would replace that value.
    items.push_back({QualifiedFieldName(TableAliasOfField(info.FieldName), FieldSQLName(field)),
                     PageParamName("NEW_", field->FieldName()), info.Ascending,
                     descr && descr->Nullable, placed ? info.NullsFirst : info.Ascending});
  }
  const TPageConditions conditions = BuildPageConditions(items);
  const AnsiString select = SelectSQL()->Text();
  const AnsiString inverted = InvertOrderBy(FSelectQuery->OrderClause());
  const AnsiString plan = FCacheModelOptions->PlanForDescSQLs;

  // The whole result in inverted order, without an extra condition, lets LimitedLast read from the
  // end. The separate plan is given to the two inverted statements only, since the select's own
  // plan may not suit the opposite order.
  TTRMQuery* desc = ResetPageQuery(this, FSelectDescQuery, "SelectDescQuery");
  desc->BeginModifySQLText();
  desc->SetSQLText(select);
  desc->SetOrderClause(inverted);
  desc->SetPlanClause(plan);
  desc->EndModifySQLText();

  // Keeps the order of the select and adds the condition for the rows after a record.
  ResetPageQuery(this, FSelectPartQuery, "SelectPartQuery")
      ->SetSQLText(AddWhereCondition(select, conditions.After, true));

  TTRMQuery* partDesc = ResetPageQuery(this, FSelectPartDescQuery, "SelectPartDescQuery");
  partDesc->BeginModifySQLText();
  partDesc->SetSQLText(AddWhereCondition(select, conditions.Before, true));
  partDesc->SetPlanClause(plan);
  partDesc->SetOrderClause(inverted);
  partDesc->EndModifySQLText();

  // One equality per bookmark key, joined by "and", for example "(T.ID=?LOCATE_ID)" for a key ID
  // of table T.
  AnsiString keyCondition;
  for (const TBookmarkKeyEntry& entry : FBookmarkKeyLayout) {
    TField* field = FindField(entry.FieldName);
    if (!field)
      continue;
    if (!keyCondition.empty())
      keyCondition += " and ";
    keyCondition += "(" +
                    QualifiedFieldName(TableAliasOfField(entry.FieldName), FieldSQLName(field)) +
                    "=?" + PageParamName("LOCATE_", entry.FieldName) + ")";
  }
  ResetPageQuery(this, FSelectLocate, "SelectLocate")
      ->SetSQLText(AddWhereCondition(select, keyCondition, true));
}

// --- Page statements -----------------------------------------------------------------------

void TTRMCustomDataSet::CopySelectParams(TTRMQuery* query) {
  // Gives a page statement the values the select runs with, so that both read the same result.
  // Parameters that the page statement does not have are passed over.
  for (Integer i = 0; i < FSelectQuery->ParamCount(); ++i) {
    Integer index;
    if (query->ParamExist(FSelectQuery->ParamName(i), index))
      query->SetParamValue(index, FSelectQuery->ParamValueByIndex(i));
  }
}

void TTRMCustomDataSet::OpenPageQuery(TTRMQuery* query, Integer fromRecord) {
  if (FCurrentQuery)
    FCurrentQuery->Close();
  FCurrentQuery = query;
  TTRMDataSetSQLObject self(this);
  // The page has to start at the given edge of the window, not at the current record, so the
  // parameters are taken while that record is being read.
  ReadOtherRecord(fromRecord, [&] { AssignParamsFromSQLObjects(query, {&self}); });
  CopySelectParams(query);
  query->Close();
  query->ExecQuery();
}

// Like OpenPageQuery, but the start values come from the given source and FCurrentQuery stays as
// it is.
void TTRMCustomDataSet::ReopenPartQuery(TTRMQuery* query, ISQLObject* source) {
  query->Close();
  AssignParamsFromSQLObjects(query, {source});
  CopySelectParams(query);
  query->ExecQuery();
}

// Makes room below record 0 by adding BufferChunks to every number in use. The cached records need
// not move, because r mod BufferChunks stays the same: with 100 chunks, record 0 becomes 100 and
// keeps slot 0.
void TTRMCustomDataSet::ShiftWindowNumbers() {
  const Integer chunks = BufferChunks();
  TLimitedCacheWindow& window = Window();
  FCurrentRecord += chunks;
  // An edge of -1 marks an empty window and must not turn into a real number.
  if (window.First >= 0)
    window.First += chunks;
  if (window.Last >= 0)
    window.Last += chunks;
  // Each row buffer carries its record number in its first four bytes. The loop includes the extra
  // buffer after the last visible one.
  for (Integer i = 0; BufferCount() > 0 && i <= BufferCount(); ++i) {
    TRecordBuffer buffer = Buffers(i);
    Integer index = RecordIndexOf(buffer) + chunks;
    std::memcpy(buffer, &index, 4);
  }
}

// Stores up to count rows next to start, or next to position when start is -1, and widens the
// window with each. The number moves before a row is stored, so with position 50 and direction -1
// the first row becomes 49. shifted is set but never cleared here, so one variable can serve
// several calls.
bool TTRMCustomDataSet::FetchPageRows(TTRMQuery* query, Integer count, Integer direction,
                                      Integer start, Integer position, bool& shifted) {
  TLimitedCacheWindow& window = Window();
  FCurrentRecord = start == -1 ? position : start;
  bool stored = false;
  while (count > 0 && query->Next()) {
    FCurrentRecord += direction;
    if (FCurrentRecord == -1) {
      ShiftWindowNumbers();
      shifted = true;
    }
    FetchRecordToCache(query, FCurrentRecord);
    if (direction < 0) {
      window.First = FCurrentRecord;
      if (window.Last == -1)
        window.Last = FCurrentRecord;
    } else {
      window.Last = FCurrentRecord;
      if (window.First == -1)
        window.First = FCurrentRecord;
    }
    --count;
    stored = true;
  }
  // The edge of the result counts as reached only when the statement ran out; stopping at count
  // alone leaves the flag as it was.
  if (query->Eof())
    (direction < 0 ? window.BeginningReached : window.EndReached) = true;
  return stored;
}

// Rebuilds the window around the row of query: up to half a page before it, then rows after it,
// then more before it if there is still room. Without execute the row must already be at hand in
// the open statement. The result tells whether the row was found, and position returns its final
// number.
bool TTRMCustomDataSet::LoadPageAround(TTRMQuery* query, Integer& position, bool stopIfNotFound,
                                       bool execute) {
  bool found;
  if (execute) {
    query->Close();
    CopySelectParams(query);
    query->ExecQuery();
    found = query->Next() != nullptr;
  } else {
    found = query->Open() && !query->Eof() && query->RecordCount() > 0;
  }
  // Nothing of the window has changed yet, so the caller can go on with the old one.
  if (!found && stopIfNotFound)
    return false;

  const Integer chunks = BufferChunks();
  const Integer half = chunks / 2;
  // Leaves half a page of numbers below the row: with 100 chunks, position 3 becomes 50 and the
  // rows before it take 49 down to 0.
  position = std::max(position, half);
  TLimitedCacheWindow& window = Window();
  TTRMDataSetSQLObject self(this);
  ISQLObject* source = &self;
  if (found) {
    FetchRecordToCache(query, position);
    window.First = position;
    window.Last = position;
    source = query;
  }
  window.BeginningReached = false;
  window.EndReached = false;
  // The neighbours are sought from the found row or, without one, from the values the dataset
  // still shows. Both statements are opened before FetchPageRows moves FCurrentRecord and
  // overwrites cache slots.
  ReopenPartQuery(FSelectPartDescQuery, source);
  ReopenPartQuery(FSelectPartQuery, source);
  if (!found) {
    window.First = -1;
    window.Last = -1;
  }

  bool shifted = false;
  FetchPageRows(FSelectPartDescQuery, half, -1, -1, position, shifted);
  // Without a row its number is free, and the first following row takes it: position 50 becomes
  // 49, and the forward fetch starts with 50 again, right after the preceding row 49.
  if (!found)
    --position;
  // Fills the window up to one record less than BufferChunks. With 100 chunks and records 0 to 50
  // loaded, 100 + 0 - 50 - 2 = 48 more rows follow, ending at 98.
  FetchPageRows(FSelectPartQuery, chunks + window.First - window.Last - 2, +1, -1, position,
                shifted);
  // Near the end of the result the unused room goes to earlier rows. With 100 chunks and records 0
  // to 60, 38 more are wanted; the first would get -1, so the window shifts to 100 to 160 and the
  // new rows become 99 down to 62.
  if (window.First >= 0 && window.Last - window.First + 2 < chunks)
    FetchPageRows(FSelectPartDescQuery, chunks - (window.Last - window.First + 2), -1, window.First,
                  position, shifted);
  FSelectPartDescQuery->Close();
  if (shifted)
    position += chunks;

  // Without the row the record after it becomes current: the window's first
  // one when none came before it.
  if (found)
    FCurrentRecord = position;
  else
    FCurrentRecord = window.First >= 0 ? position + 1 : -1;
  // The forward statement stays open just behind the window's last record, where gmNext continues
  // with it.
  FCurrentQuery = FSelectPartQuery;
  query->Close();
  FFetchedCount = window.First >= 0 ? window.Last - window.First + 1 : 0;
  return found;
}

// --- Navigation ----------------------------------------------------------------------------

TGetResult TTRMCustomDataSet::GetLimitedRecord(TRecordBuffer buffer, TGetMode getMode) {
  TLimitedCacheWindow& window = Window();
  const Integer chunks = BufferChunks();
  // A row of the backward statement goes before the window's first record;
  // a full window gives up its last one.
  auto storeBefore = [&](TTRMQuery* query) {
    // The shift comes before the edges move, because it skips negative ones. With 100 chunks and a
    // full window 0 to 99, the window becomes 100 to 199, record 199 is given up, and the new row
    // 99 takes its slot. Losing the last record clears EndReached, so that a later gmNext asks the
    // server again.
    --FCurrentRecord;
    if (FCurrentRecord == -1)
      ShiftWindowNumbers();
    if (window.Last - window.First >= chunks - 1) {
      --window.Last;
      window.EndReached = false;
    }
    --window.First;
    FetchAndRead(query, FCurrentRecord, buffer);
  };
  TGetResult result = grOK;
  switch (getMode) {
    case gmCurrent:
      if (FCurrentRecord < window.First)
        return window.BeginningReached ? grBOF : grError;
      if (FCurrentRecord > window.Last || FCurrentRecord < 0)
        return window.EndReached ? grEOF : grError;
      ReadRecordToBuffer(FCurrentRecord, buffer, false);
      return grOK;
    case gmNext:
      // The next record is cached when the position is anywhere from just before the first record
      // to the one before the last.
      if (FCurrentRecord >= window.First - 1 && FCurrentRecord <= window.Last - 1) {
        ++FCurrentRecord;
        ReadRecordToBuffer(FCurrentRecord, buffer, false);
        return grOK;
      }
      if (IsForward(this, FCurrentQuery)) {
        if (FCurrentQuery->Eof()) {
          window.EndReached = true;
          return grEOF;
        }
        bool row = FCurrentQuery->Next() != nullptr;
        // An empty result leaves the position at -1; otherwise a failed read puts it one past the
        // last record.
        if (FCurrentRecord >= 0 || row)
          ++FCurrentRecord;
        if (!row) {
          window.EndReached = true;
          return grEOF;
        }
        FetchAndRead(FCurrentQuery, FCurrentRecord, buffer);
        ++window.Last;
        if (window.First < 0) {
          // The first row opens the window. Later, with 100 chunks, record 100 overwrites slot 0,
          // so record 0 leaves the window and its beginning is no longer at hand.
          window.First = FCurrentRecord;
        } else if (window.Last - window.First >= chunks) {
          ++window.First;
          window.BeginningReached = false;
        }
      } else {
        if (window.EndReached)
          return grEOF;
        // The open statement runs backward, so a forward one is started from the window's last
        // record.
        OpenPageQuery(FSelectPartQuery, window.Last);
        if (!FCurrentQuery->Next()) {
          window.EndReached = true;
          return grEOF;
        }
        FCurrentRecord = window.Last + 1;
        // Last has not grown yet here, so a full window shows as chunks - 1, where the branch
        // above compares with chunks after adding.
        if (window.Last - window.First >= chunks - 1) {
          ++window.First;
          window.BeginningReached = false;
        }
        ++window.Last;
        FetchAndRead(FCurrentQuery, FCurrentRecord, buffer);
      }
      break;
    case gmPrior:
      // Last + 1 is the place after the last record, where LimitedLast leaves the position, so
      // stepping back from it gives the last record.
      if (FCurrentRecord > window.First && FCurrentRecord <= window.Last + 1) {
        --FCurrentRecord;
        if (FCurrentRecord == -1) {
          window.BeginningReached = true;
          return grBOF;
        }
        ReadRecordToBuffer(FCurrentRecord, buffer, false);
        return grOK;
      }
      if (FCurrentRecord == -1) {
        window.BeginningReached = true;
        return grBOF;
      }
      if (FCurrentRecord != window.First)
        return grBOF;
      if (IsForward(this, FCurrentQuery)) {
        if (window.BeginningReached)
          return grBOF;
        // The rows before the window need the backward statement. One that is already current is
        // simply read on, as it stands just before the window's first record.
        OpenPageQuery(FSelectPartDescQuery, window.First);
      }
      // When no row is left, the position goes to one before the first record, from where gmNext
      // finds that record in the cache.
      if (!FCurrentQuery->Next()) {
        if (!IsForward(this, FCurrentQuery))
          --FCurrentRecord;
        window.BeginningReached = true;
        return grBOF;
      }
      storeBefore(FCurrentQuery);
      break;
  }
  FFetchedCount = window.Last - window.First + 1;
  return result;
}

void TTRMCustomDataSet::LimitedFirst() {
  TLimitedCacheWindow& window = Window();
  // While the select is still current and the window has not slid past record 0, the rows from the
  // start are still cached, and resetting the position is enough. Otherwise the select runs again
  // with an empty window.
  if (FCurrentQuery != FSelectQuery || window.First > 0) {
    if (FCurrentQuery)
      FCurrentQuery->Close();
    FSelectQuery->Close();
    FSelectQuery->ExecQuery();
    FCurrentQuery = FSelectQuery;
    window = {-1, -1, true, false};
    FFetchedCount = 0;
  }
  FCurrentRecord = -1;
}

void TTRMCustomDataSet::LimitedLast() {
  TLimitedCacheWindow& window = Window();
  // The end is already known, or an insert is under way, so only the position moves to behind the
  // last record; gmPrior then delivers that one.
  if (State() == dsInsert || window.EndReached) {
    FCurrentRecord = window.Last + 1;
    return;
  }
  TScreenCursorGuard cursor(SQLScreenCursor);
  FreeBlobStreams();
  if (FCurrentQuery)
    FCurrentQuery->Close();
  FSelectDescQuery->Close();
  CopySelectParams(FSelectDescQuery);
  FSelectDescQuery->ExecQuery();
  FCurrentQuery = FSelectDescQuery;
  // First one above Last means an empty window at this number. The true positions are unknown, so
  // numbers are given downward from the end: 100 rows occupy 1073741723 to 1073741822.
  window.First = FilledFromEndLast + 1;
  window.Last = FilledFromEndLast;
  FCurrentRecord = FilledFromEndLast;
  FFetchedCount = 0;
  try {
    while (window.Last - window.First + 1 < BufferChunks() && FSelectDescQuery->Next()) {
      FetchRecordToCache(FSelectDescQuery, FCurrentRecord);
      --FCurrentRecord;
      --window.First;
    }
  } catch (const EDatabaseError&) {
    // A failed fetch ends the window where it stands.
  }
  FCurrentRecord = window.Last + 1;
  FFetchedCount = window.Last - window.First + 1;
  // Even when all rows fitted, the beginning is not claimed; gmPrior finds it when the inverted
  // statement, which stays open, has no more rows.
  window.BeginningReached = false;
  window.EndReached = true;
}

// --- Bookmarks -----------------------------------------------------------------------------

void TTRMCustomDataSet::GetLimitedBookmarkData(TRecordBuffer buffer, char* data) const {
  // Bookmarks are compared byte by byte, so the bytes after a short value and those of a NULL must
  // have a fixed content.
  std::memset(data, 0, static_cast<std::size_t>(BookmarkSize()));
  Integer position = RecordIndexOf(buffer);
  Integer active = ActiveRecord();
  std::memcpy(data, &position, 4);
  std::memcpy(data + 4, &active, 4);
  for (const TBookmarkKeyEntry& entry : FBookmarkKeyLayout) {
    TField* field = FindField(entry.FieldName);
    const TTRMFieldDescr* descr = field ? DescriptionOf(field) : nullptr;
    if (!descr)
      continue;
    char* at = data + entry.Offset;
    if (IsNullFlagSet(buffer, field->FieldNo())) {
      at[0] = 1;
      continue;
    }
    const char* value = buffer + descr->Offset;
    Integer length = std::min<Integer>(entry.Size, descr->Size);
    // Such a value is stored as a four-byte length followed by its bytes. The length is clamped so
    // that the copy stays within the bookmark entry.
    if (descr->InStringStore) {
      length = std::clamp(ReadInteger(value), 0, length);
      value += 4;
    }
    std::memcpy(at + 1, value, static_cast<std::size_t>(length));
  }
}

bool TTRMCustomDataSet::BookmarkMatchesRecord(const char* bookmark, Integer recordNumber,
                                              bool useBookmarkPosition) {
  std::unique_ptr<char[]> buffer(AllocRecordBuffer());
  ReadRecordToBuffer(recordNumber, buffer.get(), false);
  std::vector<char> built(static_cast<std::size_t>(BookmarkSize()));
  GetLimitedBookmarkData(buffer.get(), built.data());
  // The active row index says where the record was displayed, not which record it is, so it is
  // taken over and cannot cause a difference. With useBookmarkPosition the record number is
  // neutralised in the same way.
  std::memcpy(built.data() + 4, bookmark + 4, 4);
  if (useBookmarkPosition)
    std::memcpy(built.data(), bookmark, 4);
  return std::memcmp(built.data(), bookmark, built.size() - 1) == 0;
}

// The bookmark holds a number column's own value: a scaled or 64-bit
// integer goes to the parameter exactly (a float or BCD field over it would
// lose or miss it), and so does a native BOOLEAN. False for other columns.
bool TTRMCustomDataSet::SetExactLocateParam(const TTRMFieldDescr& descr, const char* value,
                                            TTRMXSQLVAR* param) {
  switch (descr.SQLType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      // Unscaled 16-bit and 32-bit integers are left to the handling by field type in
      // SetLocateParams.
      if (descr.SQLType != SQL_INT64 && descr.Scale == 0)
        return false;
      Int64 number = 0;
      if (descr.SQLType == SQL_SHORT) {
        SmallInt shortNumber;
        std::memcpy(&shortNumber, value, 2);
        number = shortNumber;
      } else if (descr.SQLType == SQL_LONG) {
        number = ReadInteger(value);
      } else {
        std::memcpy(&number, value, 8);
      }
      param->SetAsInt64(number);
      // The raw integer goes with the column's scale: 1250 with scale -2 stands for 12.50.
      param->SetScale(descr.Scale);
      return true;
    }
    case SQL_BOOLEAN:
      param->SetAsBoolean(value[0] != 0);
      return true;
    default:
      return false;
  }
}

void TTRMCustomDataSet::SetLocateParams(const char* bookmark) {
  for (const TBookmarkKeyEntry& entry : FBookmarkKeyLayout) {
    TField* field = FindField(entry.FieldName);
    const TTRMFieldDescr* descr = field ? DescriptionOf(field) : nullptr;
    TTRMXSQLVAR* param = FSelectLocate->FindParam("LOCATE_" + entry.FieldName);
    if (!descr || !param)
      continue;
    const char* value = bookmark + entry.Offset + 1;
    // The byte before the value is the flag that GetLimitedBookmarkData sets to 1 for a NULL.
    if (value[-1] == 1) {
      param->SetIsNull(true);
      continue;
    }
    if (SetExactLocateParam(*descr, value, param))
      continue;
    switch (field->DataType()) {
      case ftString:
      case ftWideString: {
        // The text ends at the first zero byte of the padding, or at the entry's size when it
        // fills the whole entry.
        const void* end = std::memchr(value, 0, static_cast<std::size_t>(entry.Size));
        std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - value)
                                 : static_cast<std::size_t>(entry.Size);
        const AnsiString bytes(value, length);
        if (BufferHoldsUtf8(field))
          param->SetAsWideString(Utf8Decode(bytes));
        else
          param->SetAsString(bytes);
        break;
      }
      case ftSmallint: {
        SmallInt number;
        std::memcpy(&number, value, 2);
        param->SetAsInteger(number);
        break;
      }
      case ftInteger:
        // An integer field may lie over a 16-bit column, whose value has two bytes only; reading
        // four would take in bytes that do not belong to it.
        param->SetAsInteger(descr->SQLType == SQL_SHORT ? static_cast<Integer>([&] {
          SmallInt number;
          std::memcpy(&number, value, 2);
          return number;
        }())
                                                        : ReadInteger(value));
        break;
      case ftFloat:
        if (descr->SQLType == SQL_DOUBLE) {
          double number;
          std::memcpy(&number, value, 8);
          param->SetAsDouble(number);
        } else if (descr->SQLType == SQL_FLOAT) {
          float number;
          std::memcpy(&number, value, 4);
          param->SetAsDouble(number);
        }
        break;
      case ftDate:
        // The value is a day number as in the Date part of TTimeStamp; the time part is zero.
        param->SetAsDate(TimeStampToDateTime({0, ReadInteger(value)}));
        break;
      case ftTime:
        // The time units since midnight become the fraction of a day that a date-time value uses.
        param->SetAsTime(ReadInteger(value) / static_cast<double>(TimeUnitsPerDay));
        break;
      case ftDateTime: {
        double msecs;
        std::memcpy(&msecs, value, 8);
        // The buffer holds a date and time as a count of milliseconds in a double.
        param->SetAsDateTime(TimeStampToDateTime(MSecsToTimeStamp(static_cast<Int64>(msecs))));
        break;
      }
      default:
        break;
    }
  }
}

void TTRMCustomDataSet::LimitedGotoBookmark(const char* bookmark) {
  TLimitedCacheWindow& window = Window();
  const Integer position = ReadInteger(bookmark);
  const Integer activeIndex = ReadInteger(bookmark + 4);
  auto makeCurrent = [&](Integer recordNumber) {
    // Brings the active row back to the display row it had when the bookmark was taken: with 3 in
    // the bookmark and 5 now, it moves by -2. FCurrentRecord is set afterwards because MoveBy may
    // change it.
    MoveBy(activeIndex - ActiveRecord());
    FCurrentRecord = recordNumber;
  };
  // The cheapest check comes first: the record may still have the number stored in the bookmark.
  if (window.First >= 0 && position >= window.First && position <= window.Last &&
      BookmarkMatchesRecord(bookmark, position, false)) {
    makeCurrent(position);
    return;
  }
  // A shift or reload may have renumbered the record, so the whole window is searched by key
  // values. The test r >= 0 skips an empty window.
  for (Integer r = window.First; r >= 0 && r <= window.Last; ++r)
    if (BookmarkMatchesRecord(bookmark, r, true)) {
      makeCurrent(r);
      return;
    }
  FSelectLocate->Close();
  SetLocateParams(bookmark);
  Integer found = position;
  if (!LoadPageAround(FSelectLocate, found, true, true)) {
    // The record is gone: the position stays and the buffers too.
    ++FResyncSkips;
    return;
  }
  makeCurrent(found);
}

// --- Reloading, locating and looking up ----------------------------------------------------

void TTRMCustomDataSet::LimitedReload(bool resync, bool reExecute) {
  if (!Active()) {
    Open();
    return;
  }
  DoBeforeRefresh();
  Integer number = ActiveRecNo();
  const Integer chunks = BufferChunks();
  // Turns the record number into a slot number from 1 to chunks: with 100 chunks, 100 stays 100
  // and 101 becomes 1.
  FRecordsCache->SaveOldRecord(number % chunks == 0 ? chunks : number % chunks);
  PrepareModifyQuery(mkRefresh);
  TTRMDataSetSQLObject self(this);
  // The refresh parameters are taken from the current record before LoadPageAround replaces the
  // cache contents.
  AssignParamsFromSQLObjects(FRefreshQuery, {&self});
  // A refresh statement that was read and closed already runs again: the
  // window is then built around the record itself rather than around its
  // neighbours only.
  LoadPageAround(FRefreshQuery, number, false, reExecute || !FRefreshQuery->Open());
  FreeBlobStreams();
  if (resync)
    Resync({});
  DoAfterRefresh();
}

bool TTRMCustomDataSet::LocateThroughQuery(const AnsiString& keyFields,
                                           const std::vector<Variant>& keyValues,
                                           TTRMLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(keyFields);
  const AnsiString caller = DottedComponentName(this) + ".LocateForPartialCache";
  if (fields.empty())
    RaiseClientError(76, {caller});
  AnsiString condition;
  std::vector<AnsiString> params;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TField* field = fields[i];
    // The search runs on the server, so a field that is not a data field has no column to compare.
    if (field->FieldKind() != fkData)
      RaiseClientError(77, {caller, field->FieldName()});
    AnsiString column =
        QualifiedFieldName(TableAliasOfField(field->FieldName()), FieldSQLName(field));
    AnsiString param = PageParamName("LOCATE_", field->FieldName());
    params.push_back("LOCATE_" + field->FieldName());
    AnsiString comparison;
    // The text options apply to string values only; other values are compared for equality.
    bool text = i < keyValues.size() && VarType(keyValues[i]) == varString;
    if (text) {
      AnsiString reference = "?" + param;
      if (options.Contains(locCaseInsensitive)) {
        column = "UPPER(" + column + ")";
        reference = "UPPER(?" + param + ")";
      }
      // A partial key takes precedence over wildcards. Both partial and case-insensitive on NAME
      // of table T give "(UPPER(T.NAME) starting with UPPER(?LOCATE_NAME))".
      AnsiString op = options.Contains(locPartialKey)  ? " starting with "
                      : options.Contains(locWildcards) ? " like "
                                                       : "=";
      comparison = "(" + column + op + reference + ")";
    } else {
      comparison = "(" + column + "=?" + param + ")";
    }
    condition += (condition.empty() ? "" : " and ") + comparison;
  }

  DisableControls();
  DisableScrollEvents();
  bool found = false;
  TryFinally(
      [&] {
        auto query = std::make_unique<TTRMQuery>();
        query->SetName("QLocate");
        query->GoToFirstRecordOnExecute = false;
        query->SetDatabase(Database());
        query->SetTransaction(Transaction());
        query->SetSQLText(AddWhereCondition(SelectSQL()->Text(), condition, true));
        for (std::size_t i = 0; i < params.size() && i < keyValues.size(); ++i)
          if (TTRMXSQLVAR* param = query->FindParam(params[i]))
            param->SetAsVariant(keyValues[i]);
        // Finding a row needs no sorting, and the neighbours come from the page statements, which
        // have their own order. With several matches, the first row delivered is taken.
        query->SetOrderClause(AnsiString());
        Integer position = BufferChunks() / 2 + 1;
        // A miss returns before the window changes, so the dataset stays on its record and no
        // resync is needed.
        found = LoadPageAround(query.get(), position, true, true);
        if (found)
          Resync({rmCenter});
      },
      [&] {
        EnableScrollEvents();
        EnableControls();
      });
  return found;
}

Variant TTRMCustomDataSet::LimitedLookup(const AnsiString& keyFields, const Variant& keyValues,
                                         const AnsiString& resultFields) {
  if (IsEmptyAfterTrim(resultFields))
    return Null();
  std::vector<TField*> fields = GetFieldList(keyFields);
  std::vector<Variant> values = KeyValueList(keyValues);
  // Each key field needs a value; with fewer values, the lookup gives Null without searching.
  if (fields.empty() || values.size() < fields.size())
    return Null();
  const bool several = resultFields.find(';') != AnsiString::npos;
  TLimitedCacheWindow& window = Window();
  // The window first: no server round trip for a record at hand.
  for (Integer r = window.First; r >= 0 && r <= window.Last; ++r) {
    bool matches = true;
    for (std::size_t i = 0; i < fields.size() && matches; ++i)
      matches = VarSameValue(CachedRecordValue(fields[i], r), values[i]);
    if (!matches)
      continue;
    Variant result;
    // The record is read without becoming the current one, since a lookup must not move the
    // dataset.
    ReadOtherRecord(r, [&] {
      result = several ? FieldValues(resultFields) : FieldByName(resultFields)->AsVariant();
    });
    return result;
  }
  // A statement of its own answers the lookup, so neither the window nor FCurrentQuery is touched.
  auto query = std::make_unique<TTRMQuery>();
  query->SetName("QLookUp");
  query->GoToFirstRecordOnExecute = false;
  query->SetDatabase(Database());
  query->SetTransaction(Transaction());
  AnsiString condition;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    condition +=
        (i == 0 ? "(" : " and (") +
        QualifiedFieldName(TableAliasOfField(fields[i]->FieldName()), FieldSQLName(fields[i])) +
        "=?" + PageParamName("LOCATE_", fields[i]->FieldName()) + ")";
  }
  query->SetSQLText(AddWhereCondition(SelectSQL()->Text(), condition, true));
  query->SetOrderClause(AnsiString());
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (TTRMXSQLVAR* param = query->FindParam("LOCATE_" + fields[i]->FieldName()))
      param->SetAsVariant(values[i]);
  CopySelectParams(query.get());
  query->ExecQuery();
  if (!query->Next())
    return Null();
  if (!several)
    return query->FieldByName(resultFields)->AsVariant();
  // Several result fields: one value per named column, as the window's
  // search gives them.
  std::vector<Variant> result;
  // The values stand in the array in the order GetFieldList returns the fields, each read under
  // its column's SQL name.
  for (TField* field : GetFieldList(resultFields))
    result.push_back(query->FieldByName(FieldSQLName(field))->AsVariant());
  return VarArrayOf(result);
}
