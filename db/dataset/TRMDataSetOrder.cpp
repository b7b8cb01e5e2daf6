// The order in which the cached records stand (from the select's ORDER BY or
// the last local sort), comparing field values, and keeping a posted record
// in its place in that order.
#include <algorithm>

#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/TRMErrors.h"
#include "db/client/VariantRoutines.h"
#include "db/dataset/LocalSort.h"
#include "db/dataset/RecordsCache.h"
#include "db/dataset/TRMDataSet.h"
#include "platform/runtime/CodePages.h"

namespace {

// Null and Empty count as the same absence of a value, so the comparisons below see no difference
// between a field holding Null and one holding Empty.
bool IsNullValue(const Variant& value) {
  return VarIsNull(value) || VarIsEmpty(value);
}

bool IsComputed(TField* field) {
  return field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup;
}

// Two absent values are equal, and an absent and a present one differ. Values that cannot be
// compared with each other count as different, so the callers would rather look for the record's
// place once too often than leave it standing wrongly.
bool ValuesDiffer(const Variant& a, const Variant& b) {
  if (IsNullValue(a) || IsNullValue(b))
    return IsNullValue(a) != IsNullValue(b);
  try {
    return CompareVariantValues(a, b) != 0;
  } catch (const Exception&) {
    return true;
  }
}

// The fields of the order information; the calculated values of the active
// record are computed once when one of them is calculated.
std::vector<TField*> SortFieldsOfActiveRecord(TTRMCustomDataSet* dataSet) {
  std::vector<TField*> fields;
  for (Integer number = 1; number <= dataSet->SortFieldCount(); ++number)
    fields.push_back(dataSet->CachedFieldByName(dataSet->GetSortFieldInfo(number).FieldName));
  if (std::any_of(fields.begin(), fields.end(), IsComputed))
    dataSet->GetCalcFields(dataSet->ActiveBuffer());
  return fields;
}

// A select ordered by the alias of a column: the field of that name, the
// alias taken as the server takes it (quoted exactly, else in upper case).
TField* FindFieldByColumnAlias(TTRMCustomDataSet* dataSet, const AnsiString& alias) {
  for (Integer i = 0; i < dataSet->FieldCount(); ++i) {
    TField* field = dataSet->Fields()->Fields(i);
    if (field->FieldKind() == fkData && SameSQLIdentifiers(field->FieldName(), alias))
      return field;
  }
  return nullptr;
}

}  // namespace

// --- Order information ---------------------------------------------------------------------------

Integer TTRMCustomDataSet::SortFieldCount() const {
  // FOrderInfo holds one row per sort field with three columns: field name, ascending flag,
  // nulls-first flag. Anything but an array (Null or Empty) means that no order is known.
  if (!VarIsArray(FOrderInfo))
    return 0;
  return VarArrayHighBound(FOrderInfo, 1) - VarArrayLowBound(FOrderInfo, 1) + 1;
}

// Sort fields are numbered from 1, while the rows start at the array's low bound: with low bound
// 0, number 1 reads row 0. A number out of range gives the name "Unknown" instead of an error.
TSortFieldInfo TTRMCustomDataSet::GetSortFieldInfo(Integer number) {
  TSortFieldInfo info;
  if (number < 1 || number > SortFieldCount()) {
    info.FieldName = "Unknown";
    return info;
  }
  Integer row = VarArrayLowBound(FOrderInfo, 1) + number - 1;
  info.FieldName = static_cast<AnsiString>(VarArrayGet(FOrderInfo, {row, 0}));
  TField* field = CachedFindField(info.FieldName);
  // The order may name a field the dataset does not have now, for example after the select was
  // changed; the index is then -1 and the name is kept.
  info.FieldIndex = field ? field->Index() : -1;
  info.Position = number;
  info.Ascending = static_cast<bool>(VarArrayGet(FOrderInfo, {row, 1}));
  info.NullsFirst = static_cast<bool>(VarArrayGet(FOrderInfo, {row, 2}));
  return info;
}

// The names are compared exactly, case included. When the field is not part of the order, info
// stays as the caller passed it.
bool TTRMCustomDataSet::FindSortFieldInfo(TField* field, TSortFieldInfo& info) {
  for (Integer number = 1; number <= SortFieldCount(); ++number) {
    TSortFieldInfo candidate = GetSortFieldInfo(number);
    if (candidate.FieldName == field->FieldName()) {
      info = candidate;
      return true;
    }
  }
  return false;
}

// With no order information the loop does not run and the answer is true.
bool TTRMCustomDataSet::SortFieldsPresent() {
  for (Integer number = 1; number <= SortFieldCount(); ++number)
    if (!CachedFindField(GetSortFieldInfo(number).FieldName))
      return false;
  return true;
}

// Joins the names as in "A;B", in the order of the rows. KeepSortingAfterPost passes the list to
// LocateInCache beside SortKeyValues, so both must list the fields in the same sequence.
AnsiString TTRMCustomDataSet::SortFieldNames() const {
  AnsiString names;
  for (Integer i = 0; i < SortFieldCount(); ++i) {
    Integer row = VarArrayLowBound(FOrderInfo, 1) + i;
    names += (i > 0 ? ";" : "") + static_cast<AnsiString>(VarArrayGet(FOrderInfo, {row, 0}));
  }
  return names;
}

// Derives the order from the ORDER BY of the select. The information of a local sort survives when
// sorting is persistent, because ApplyOrderAfterOpen needs it to sort the records again.
void TTRMCustomDataSet::PrepareSortInfo() {
  if (FOptions.Contains(poPersistentSorting) && HasSortInfo() && FOrderFromLocalSort)
    return;
  // Information of an earlier local sort is derived anew as well: the
  // records come back in the server's order.
  FOrderFromLocalSort = false;
  const AnsiString sql = GetReadySelectSQL();
  Variant items = ParseOrderBy(sql);
  // Cleared before the items are resolved: leaving early below then means "order unknown" and not
  // a leftover of the previous select.
  FOrderInfo = Null();
  if (!VarIsArray(items))
    return;
  Integer count = VarArrayHighBound(items, 1) + 1;
  Variant info = VarArrayCreate({0, count - 1, 0, 2}, varVariant);
  for (Integer row = 0; row < count; ++row) {
    const AnsiString item = static_cast<AnsiString>(VarArrayGet(items, {row, 0}));
    TField* field = nullptr;
    Integer number = 0;
    // An item may be a column's position, as in ORDER BY 2, which takes the field with number 2.
    if (TryStrToInt(item, number)) {
      field = FieldByNumber(number);
    } else if (item.find('.') != AnsiString::npos) {
      field = FindFieldByOrigin(item);
      if (!field)
        field = FindFieldByOrigin(ResolveAliasedField(sql, item));
    } else {
      field = FindFieldBySQLName(item);
      if (!field)
        field = FindFieldByColumnAlias(this, item);
    }
    // One unresolved item makes the whole order unusable, since records cannot be placed by part
    // of it. A limited cache cannot do without the order, so there it is an error; otherwise the
    // dataset goes on with no known order.
    if (!field) {
      if (LimitedCache())
        RaiseClientErrorFmt(
            "%s.\r\nField %s use in order, but not presented in fields section of SelectSQL",
            {DottedComponentName(this), item});
      return;
    }
    VarArrayPut(info, field->FieldName(), {row, 0});
    VarArrayPut(info, VarArrayGet(items, {row, 1}), {row, 1});
    VarArrayPut(info, VarArrayGet(items, {row, 2}), {row, 2});
  }
  // Stored when every item has found its field, so a partly filled array is not seen by the other
  // methods.
  FOrderInfo = info;
}

// An order from a local sort outlives a change of the select's text if sorting is persistent and
// the new select still has all its fields. An order taken from the server is not touched here.
void TTRMCustomDataSet::DropStaleLocalSortInfo() {
  if (FOrderFromLocalSort && FSelectTextChanged &&
      (!FOptions.Contains(poPersistentSorting) || !SortFieldsPresent())) {
    FOrderInfo = Null();
    FOrderFromLocalSort = false;
  }
}

// Has three outcomes: the order is forgotten when nobody asked for it, kept as it is when it came
// from the server, and applied to the new records when it came from a persistent local sort.
void TTRMCustomDataSet::ApplyOrderAfterOpen() {
  bool persistent = FOptions.Contains(poPersistentSorting);
  if (!FPrepareOptions.Contains(psGetOrderInfo) && !persistent) {
    FOrderInfo = Null();
    FOrderFromLocalSort = false;
    return;
  }
  if (!persistent || !FOrderFromLocalSort || !HasSortInfo())
    return;
  // The fields are copied out first because the sort rebuilds FOrderInfo while it runs.
  std::vector<TSortFieldRef> fields;
  std::vector<bool> ordering;
  for (Integer number = 1; number <= SortFieldCount(); ++number) {
    TSortFieldInfo info = GetSortFieldInfo(number);
    fields.emplace_back(info.FieldName);
    ordering.push_back(info.Ascending);
  }
  DoSort(fields, ordering);
  First();
}

// --- Comparing -----------------------------------------------------------------------------------

Integer TTRMCustomDataSet::CompareFieldValues(TField* field, const Variant& s1, const Variant& s2) {
  // An assigned handler replaces the default comparison entirely, nulls included, so it also
  // decides the order that SortCachedRecords produces.
  if (OnCompareFieldValues)
    return OnCompareFieldValues(field, s1, s2);
  return DefaultCompareFieldValues(s1, s2);
}

// An absent value is lower than any present one: Null against 5 gives -1, 5 against Null gives 1,
// two Nulls give 0.
Integer TTRMCustomDataSet::DefaultCompareFieldValues(const Variant& s1, const Variant& s2) {
  if (IsNullValue(s1))
    return IsNullValue(s2) ? 0 : -1;
  if (IsNullValue(s2))
    return 1;
  return CompareVariantValues(s1, s2);
}

// Compares texts by the rules of the user's locale instead of by character codes. Absent values, a
// missing field and the other data types go to the default comparison.
Integer TTRMCustomDataSet::CompareStringFieldValues(TField* field, const Variant& s1,
                                                    const Variant& s2) {
  if (IsNullValue(s1) || IsNullValue(s2) || !field)
    return DefaultCompareFieldValues(s1, s2);
  switch (field->DataType()) {
    case ftString:
    case ftFixedChar: {
      const AnsiString a = static_cast<AnsiString>(s1);
      const AnsiString b = static_cast<AnsiString>(s2);
      // CompareString answers 1, 2 or 3 for less, equal and greater; taking 2 off turns this into
      // the -1, 0, 1 that the other comparisons return.
      return CompareStringA(LOCALE_USER_DEFAULT, 0, a.data(), static_cast<Integer>(a.size()),
                            b.data(), static_cast<Integer>(b.size())) -
             2;
    }
    // The texts of a Unicode connection: in the same order as 8-bit ones.
    case ftWideString:
    case ftFixedWideChar: {
      const WideString a = VarToWideStr(s1);
      const WideString b = VarToWideStr(s2);
      return CompareStringW(LOCALE_USER_DEFAULT, 0, a.data(), static_cast<Integer>(a.size()),
                            b.data(), static_cast<Integer>(b.size())) -
             2;
    }
    default:
      return DefaultCompareFieldValues(s1, s2);
  }
}

Variant TTRMCustomDataSet::RecordValues() {
  Variant values = VarArrayCreate({0, FieldCount() - 1}, varVariant);
  for (Integer i = 0; i < FieldCount(); ++i)
    VarArrayPut(values, Fields()->Fields(i)->AsVariant(), {i});
  return values;
}

// A single sort field gives its bare value and several give an array, matching the one name or the
// list of names from SortFieldNames.
Variant TTRMCustomDataSet::SortKeyValues() {
  std::vector<Variant> values;
  for (TField* field : SortFieldsOfActiveRecord(this))
    values.push_back(field->AsVariant());
  return values.size() == 1 ? values[0] : VarArrayOf(values);
}

// --- Keeping records sorted ----------------------------------------------------------------------

bool TTRMCustomDataSet::SortFieldsChanged() {
  // Without poKeepSorting a changed sort value moves nothing, so it is not looked for. A limited
  // cache needs the answer in either case, because its records are then reloaded.
  if (!HasSortInfo() || (!FOptions.Contains(poKeepSorting) && !LimitedCache()))
    return false;
  for (TField* field : SortFieldsOfActiveRecord(this))
    if (ValuesDiffer(field->AsVariant(), field->OldValue()))
      return true;
  return false;
}

// Compares with the record as the cache holds it, so it must run before the edited buffer is
// written there. An index outside the fetched records, as for an appended one, gives false.
bool TTRMCustomDataSet::SortFieldsDifferFromCache(Integer index) {
  if (!HasSortInfo() || !FOptions.Contains(poKeepSorting) || index < 0 || index >= FFetchedCount)
    return false;
  for (TField* field : SortFieldsOfActiveRecord(this))
    if (ValuesDiffer(field->AsVariant(), CachedRecordValue(field, index)))
      return true;
  return false;
}

// Moves the posted record to where its sort values belong: it searches the sorted cache for the
// nearest place, shifts the record there and puts it back on the same line of the view. Without
// poKeepSorting the record stays where it is, and the order is forgotten since it may no longer
// hold.
void TTRMCustomDataSet::KeepSortingAfterPost() {
  if (IsEmpty() || !HasSortInfo())
    return;
  if (!FOptions.Contains(poKeepSorting)) {
    FOrderInfo = Null();
    FOrderFromLocalSort = false;
    return;
  }
  FKeepingOrder = true;
  Integer activeIndex = ActiveRecord();
  DisableControls();
  DisableScrollEvents();
  bool visibleRecno = FOptions.Contains(poVisibleRecno);
  // Switched off before RecNo is read: saved and located go to MoveRecord, which treats them as
  // one-based positions in the cache.
  FOptions.Exclude(poVisibleRecno);
  bool filtered = Filtered();
  Integer saved = RecNo();
  // Runs on success and on failure alike, so that controls, events, filter and option come back
  // even when the search throws.
  auto restore = [&] {
    FMovingRecord = -1;
    FKeepingOrder = false;
    EnableControls();
    EnableScrollEvents();
    if (filtered) {
      // The flag alone: repositioning here would undo the move.
      FilterChanged();
      TDataSet::SetFiltered(true);
    }
    if (visibleRecno)
      FOptions.Include(poVisibleRecno);
  };
  try {
    // The place has to be found among all records, so the filter is lifted and the cursor set on
    // the posted record again.
    if (filtered) {
      FilterChanged();
      TDataSet::SetFiltered(false);
      First();
      SetRecNo(saved);
    }
    // Marks the zero-based position of the posted record, which itself stands out of order while
    // the cache is searched; -1 means that none is being moved.
    FMovingRecord = saved - 1;
    Variant keys = SortKeyValues();
    Variant values = RecordValues();
    LocateInCache(SortFieldNames(), keys, {locSortedSearch, locNearest});
    // A hit with the same values as the posted record means that it already stands in its place.
    if (!VariantArraysEqual(RecordValues(), values, FieldCount() - 1)) {
      Integer located = RecNo();
      // Taking the record out shifts those behind it up by one. From 3 to before 7 the target is
      // therefore 6, while from 7 to before 3 it stays 3. At the end of the records the located
      // number is used unchanged.
      Integer target = saved >= located || Eof() ? located : located - 1;
      FMovingRecord = -1;
      // From 3 to before 4 gives target 3, so nothing moves; the search has left the record,
      // though, and the cursor must return to it.
      if (target == saved) {
        SetRecNo(saved);
      } else {
        MoveRecord(saved, target);
        SetRecNo(target);
      }
    }
    SetActiveRecordIndex(activeIndex);
    ++FResyncSkips;
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Positions are one-based here and zero-based in the cache. A target below 1 becomes 1; one beyond
// the fetched records makes the rest be fetched first and is then limited to their count.
void TTRMCustomDataSet::MoveRecord(Integer fromIndex, Integer toIndex) {
  if (toIndex <= 0)
    toIndex = 1;
  if (toIndex > FFetchedCount) {
    while (FetchOneRow()) {
    }
    toIndex = std::min(toIndex, FFetchedCount);
  }
  FRecordsCache->MoveRecordPos(fromIndex - 1, toIndex - 1);
  Resync({});
}

void TTRMCustomDataSet::DoSort(const std::vector<TSortFieldRef>& fields,
                               const std::vector<bool>& ordering) {
  // An open edit is posted first, so that the sort compares the new values and its buffer is not
  // left tied to a position that changes.
  if (IsEditMode(State()))
    Post();
  FSorting = true;
  try {
    SortCachedRecords(fields, ordering);
  } catch (...) {
    FSorting = false;
    throw;
  }
  FSorting = false;
  CheckBrowseMode();
  Integer recNo = RecNo();
  RestorePosition(false);
  if (RecNo() != recNo)
    First();
}

// --- Local sorting -------------------------------------------------------------------------------

void TTRMCustomDataSet::ReadOtherRecord(Integer index, const std::function<void()>& read) {
  // The previous redirection is saved instead of simply being switched off, so a read nested in
  // another one returns to the outer record.
  const bool savedReading = FReadingOtherRecord;
  const Integer savedIndex = FOtherRecordIndex;
  FReadingOtherRecord = true;
  FOtherRecordIndex = index;
  TryFinally(read, [&] {
    FReadingOtherRecord = savedReading;
    FOtherRecordIndex = savedIndex;
  });
}

// Reads a field of any cached record without moving the cursor: while the redirection is on, the
// field's own accessor takes its value from the record at index.
Variant TTRMCustomDataSet::CachedRecordValue(TField* field, Integer index) {
  Variant value;
  ReadOtherRecord(index, [&] { value = field->AsVariant(); });
  return value;
}

// Fetches everything, resolves the fields, notes the new order and then sorts by swapping records
// in the cache. The cursor returns to its record through the bookmark.
void TTRMCustomDataSet::SortCachedRecords(const std::vector<TSortFieldRef>& fields,
                                          const std::vector<bool>& ordering) {
  CheckDataSetOpen(" do local sorting ");
  TScreenCursorGuard cursor(SQLScreenCursor);
  TBookmark bookmark = Bookmark();
  DisableControls();
  DisableScrollEvents();
  TTRMUpdateRecordTypes savedTypes = FUpdateRecordTypes;
  auto restore = [&] {
    FUpdateRecordTypes = savedTypes;
    GotoBookmark(bookmark);
    EnableScrollEvents();
    EnableControls();
  };
  try {
    // Rows fetched after the sort would be added behind the sorted ones, so all of them are read
    // first.
    while (FetchOneRow()) {
    }
    // What was remembered about positions refers to the order before the sort.
    FHiddenPositions->Clear();
    FFilteredPosition = -1;
    std::vector<TField*> sortFields;
    for (std::size_t i = 0; i < fields.size(); ++i)
      sortFields.push_back(ResolveSortField(this, fields[i], static_cast<Integer>(i)));
    std::vector<bool> ascending(sortFields.size(), true);
    Variant info =
        VarArrayCreate({0, static_cast<Integer>(sortFields.size()) - 1, 0, 2}, varVariant);
    for (std::size_t i = 0; i < sortFields.size(); ++i) {
      auto row = static_cast<Integer>(i);
      // Missing directions mean ascending: three fields with the single direction false sort
      // descending, ascending, ascending.
      ascending[i] = i < ordering.size() ? ordering[i] : true;
      VarArrayPut(info, sortFields[i]->FieldName(), {row, 0});
      // An element of vector<bool> is a proxy object, so the cast is needed to hand over a plain
      // bool.
      VarArrayPut(info, static_cast<bool>(ascending[i]), {row, 1});
      VarArrayPut(info, false, {row, 2});
    }
    FOrderInfo = sortFields.empty() ? Null() : info;
    FOrderFromLocalSort = !sortFields.empty();
    if (FFetchedCount >= 2 && !sortFields.empty()) {
      // The sort runs over positions 0 to FFetchedCount - 1, which include deleted and uninserted
      // records, so these must be readable meanwhile; the restore step brings the former selection
      // back.
      FUpdateRecordTypes = {cusUnmodified, cusModified, cusInserted, cusDeleted, cusUninserted};
      TRecordSortSource source;
      source.RecordCount = FFetchedCount;
      source.ValueOf = [&](Integer position, Integer fieldIndex) {
        return CachedRecordValue(sortFields[fieldIndex], position);
      };
      source.Compare = [&](Integer fieldIndex, const Variant& a, const Variant& b) {
        return CompareFieldValues(sortFields[fieldIndex], a, b);
      };
      source.Exchange = [&](Integer i, Integer j) { FRecordsCache->SwapRecords(i, j); };
      try {
        QuickSortRecords(source, ascending, 0, FFetchedCount - 1);
      } catch (...) {
        // Records left half sorted follow neither the old nor the new order.
        FOrderInfo = Null();
        FOrderFromLocalSort = false;
        throw;
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}
