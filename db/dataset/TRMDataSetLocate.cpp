// Finding cached records by key values (Locate, LocateInCache,
// ExtendedLocate), linearly with fetching as the search goes or by halving
// when the records stand in the order of the key fields, and whether a record
// is visible to that search.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <ibase.h>

#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMXSQLDA.h"
#include "db/client/VariantRoutines.h"
#include "db/dataset/RecordsCache.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/MathUtils.h"

namespace {

// An absolute difference, not a relative one. From 65536 upwards neighbouring doubles lie more
// than 1e-11 apart, so there the test amounts to exact equality.
constexpr double FloatTolerance = 1e-11;

// Multiplies step by step and, for a negative exponent, takes the reciprocal of the positive
// power: 3 gives 1000, -2 gives 1/100, 0 gives 1.
Extended LocatePowerOfTen(Integer exponent) {
  Extended result = 1;
  for (Integer i = 0; i < std::abs(exponent); ++i)
    result *= 10;
  return exponent < 0 ? 1 / result : result;
}

TDateTime AsDateTime(const Variant& value) {
  return static_cast<Double>(VarAsType(value, varDate));
}

bool IsNullKey(const Variant& value) {
  return VarIsNull(value) || VarIsEmpty(value);
}

bool IsTextKeyType(TFieldType type) {
  return type == ftString || type == ftWideString || type == ftGuid;
}

// The options under which texts compare by other rules than exact equality.
bool HasTextOptions(TTRMLocateOptions options) {
  return options.Contains(locCaseInsensitive) || options.Contains(locPartialKey) ||
         options.Contains(locWildcards) || options.Contains(locNearest);
}

// Callers pass the key first and the stored value second, so -1 means that the key lies before the
// value, as Compare expects.
template <typename T>
Integer Sign(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// The width comes from the column's SQL type, not from the field type, because a scaled number may
// be stored in 2, 4 or 8 bytes. The bytes are copied out since the address in the record need not
// be aligned. Scale is not applied here; callers compare in stored units or scale the result
// themselves.
Int64 ReadInteger(const TTRMFieldDescr& descr, const char* value) {
  switch (descr.SQLType) {
    case SQL_BOOLEAN:
      return value[0] != 0 ? 1 : 0;
    case SQL_SHORT:
    case SQL_BOOLEAN_SHORT: {
      SmallInt number;
      std::memcpy(&number, value, 2);
      return number;
    }
    case SQL_LONG:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
      Integer number;
      std::memcpy(&number, value, 4);
      return number;
    }
    case SQL_INT64: {
      Int64 number;
      std::memcpy(&number, value, 8);
      return number;
    }
    default:
      return static_cast<Byte>(value[0]);
  }
}

}  // namespace

// A single value becomes a list of one. An array is read from its own low bound, which need not be
// 0, and the order of its values must be that of the field names.
std::vector<Variant> KeyValueList(const Variant& keyValues) {
  if (!VarIsArray(keyValues))
    return {keyValues};
  std::vector<Variant> result;
  for (Integer i = VarArrayLowBound(keyValues, 1); i <= VarArrayHighBound(keyValues, 1); ++i)
    result.push_back(VarArrayGet(keyValues, {i}));
  return result;
}

// One search over the cached records of a dataset.
class TTRMCustomDataSet::TLocateSearch {
 public:
  struct TOutcome {
    Integer Found = -1;
    // The record compared last and whether the key lies before it: where
    // the key would stand when nothing is found.
    Integer Last = -1;
    bool KeyBefore = false;
  };

  // The buffer belongs to the search and serves Visible, which reads a record into it when the
  // dataset is filtered. Having it here saves an allocation for each record tested.
  TLocateSearch(TTRMCustomDataSet* dataSet, TTRMLocateOptions options)
      : FDataSet(dataSet), FOptions(options), FBuffer(dataSet->AllocRecordBuffer()) {}

  TLocateSearch(const TLocateSearch&) = delete;
  TLocateSearch& operator=(const TLocateSearch&) = delete;

  // Converts each key once, so that the comparisons need no conversion of the key per record. A
  // field without a value of its own is searched for null: fields A;B with the single value 5 look
  // for A = 5 and B null. Surplus values are ignored. A value that cannot be converted raises
  // here, before any record is read.
  void PrepareKeys(const std::vector<TField*>& fields, const std::vector<Variant>& values) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      TKey key;
      key.Field = fields[i];
      key.Computed = key.Field->FieldKind() == fkCalculated || key.Field->FieldKind() == fkLookup;
      key.Descr = key.Computed ? nullptr : FDataSet->DescriptionOf(key.Field);
      key.Original = i < values.size() ? values[i] : Null();
      key.Null = IsNullKey(key.Original);
      if (!key.Null)
        key.Value = PreparedValue(key.Field, key.Original);
      FKeys.push_back(key);
    }
  }

  bool HasComputedKey() const {
    return std::any_of(FKeys.begin(), FKeys.end(), [](const TKey& key) { return key.Computed; });
  }

  // The keys must be exactly the leading fields of the order information,
  // and no text key may be compared without regard to case. The keys are
  // then put in the order of the information.
  bool SortedSearchPossible() {
    // An entry without a Field marks a free place. As each of the n keys must take a different
    // position from 1 to n, a loop that runs to its end has filled them all. Keys given as B;A
    // under an order by A, B end up as A, B.
    std::vector<TKey> ordered(FKeys.size());
    std::vector<bool> placingNulls;
    // The select text matters only while the server's order holds; after a local sort the nulls
    // follow the direction alone.
    if (!FDataSet->FOrderFromLocalSort)
      placingNulls = OrderItemsPlacingNulls(FDataSet->GetReadySelectSQL());
    for (TKey& key : FKeys) {
      TSortFieldInfo info;
      if (!FDataSet->FindSortFieldInfo(key.Field, info))
        return false;
      if (info.Position < 1 || info.Position > static_cast<Integer>(FKeys.size()) ||
          ordered[info.Position - 1].Field)
        return false;
      if (IsTextKeyType(key.Field->DataType()) && FOptions.Contains(locCaseInsensitive))
        return false;
      // A later key may still make the method return false. That does no harm, as FKeys then keeps
      // the caller's order and the linear search ignores which side a key lies on.
      key.Ascending = info.Ascending;
      // A local sort puts nulls first when ascending. The server does the
      // same unless the item says otherwise.
      bool placed = info.Position <= static_cast<Integer>(placingNulls.size()) &&
                    placingNulls[info.Position - 1];
      // For a server order, a descending item without a nulls clause gives false, so nulls come
      // last; an ascending item that asks for nulls last also gives false, this time from
      // NullsFirst.
      key.NullKeyFirst =
          FDataSet->FOrderFromLocalSort || !placed ? info.Ascending : info.NullsFirst;
      ordered[info.Position - 1] = key;
    }
    FKeys = ordered;
    // From here on TextOrder has to work out the real side of a text key, because the halving
    // relies on it.
    FOrdered = true;
    return true;
  }

  // The index the search starts at; -1 when there is nothing to search
  // (also backward from the first record).
  Integer StartIndex(bool fromFirst, Integer direction) {
    // The record at FMovingRecord is left out of the search, so every start that falls on it steps
    // one further in the direction of travel.
    Integer moving = FDataSet->FMovingRecord;
    Integer index = 0;
    if (fromFirst || direction == 0) {
      if (index == moving)
        ++index;
      // Past a moving first record the search starts at the second, which
      // may not be fetched yet.
      Integer missing = index - FDataSet->FFetchedCount + 1;
      // The count needed is index - fetched + 1: with one record fetched and a start at index 1,
      // one more row is required. If the fetch brings fewer, there is no record to start at.
      if (fromFirst && missing > 0 &&
          (FOptions.Contains(locFetchedOnly) || FDataSet->FetchNextRecords(missing) < missing))
        return -1;
    } else if (direction == 1) {
      // Record numbers count from 1 and indexes from 0, so the active number is already the index
      // of the next record: at record 5 (index 4) the search starts at index 5.
      index = FDataSet->ActiveRecNo();
      if (index == moving)
        ++index;
      Integer missing = index - FDataSet->FFetchedCount + 1;
      if (missing > 0 && FDataSet->FetchNextRecords(missing) < missing)
        return -1;
    } else {
      // Two less than the record number is the index before the active one: record 5 gives 3, and
      // record 1 gives -1, which the caller takes as nothing to search.
      index = FDataSet->ActiveRecNo() - 2;
      if (index == moving)
        --index;
    }
    return std::min(index, FDataSet->FFetchedCount - 1);
  }

  // Direction 2 walks backward, the others forward. The walk ends at a match, before the first
  // record, or when no further row can be had.
  TOutcome Linear(Integer index, Integer direction) {
    TOutcome outcome;
    bool forward = direction != 2;
    for (;; index += forward ? 1 : -1) {
      // Rows are fetched one at a time and only when the walk reaches the end of the cache, so a
      // match fetches no more than it needs.
      if (forward && index >= FDataSet->FFetchedCount &&
          (FOptions.Contains(locFetchedOnly) || FDataSet->FetchNextRecords(1) == 0))
        return outcome;
      if (!forward && index < 0)
        return outcome;
      bool keyBefore;
      // Visible comes last because under a filter it reads the whole record and evaluates the
      // filter, which is wasted on records whose keys differ.
      if (index != FDataSet->FMovingRecord && Compare(index, keyBefore) && Visible(index)) {
        outcome.Found = index;
        return outcome;
      }
    }
  }

  // Tests the start record first. Only if the key lies further on in the direction of the search
  // does it go on to SearchBeyond; otherwise the order rules out a match there. Last and KeyBefore
  // keep the latest comparison, from which ExtendedLocate finds the nearest place.
  TOutcome Sorted(Integer index, Integer direction) {
    TOutcome outcome;
    auto test = [&](Integer at) {
      outcome.Last = at;
      if (!Compare(at, outcome.KeyBefore))
        return false;
      outcome.Found = at;
      return true;
    };
    bool forward = direction != 2;
    if (index >= 0 && !test(index) && outcome.KeyBefore != forward)
      SearchBeyond(test, outcome);
    // Halving may land anywhere in a run of equal keys, so a search with direction 0 goes back to
    // the first visible one of the run.
    if (outcome.Found >= 0)
      outcome.Found = direction == 0 ? FirstMatch(outcome.Found)
                                     : (Visible(outcome.Found) ? outcome.Found : -1);
    return outcome;
  }

 private:
  struct TKey {
    TField* Field = nullptr;
    TTRMFieldDescr* Descr = nullptr;
    Variant Original;  // as the caller gave it
    Variant Value;     // in the stored form of the field
    bool Null = false;
    bool Computed = false;
    bool Ascending = true;
    bool NullKeyFirst = false;
  };

  // Steps 3 to 5 of the sorted search: the last fetched record, then the
  // rows beyond it or the halving of the fetched ones.
  template <typename Test>
  void SearchBeyond(Test& test, TOutcome& outcome) {
    Integer last = FDataSet->FFetchedCount - 1;
    if (last == FDataSet->FMovingRecord)
      --last;
    if (last < 0 || test(last))
      return;
    // The key lies after everything fetched, so only new rows can hold it. They are read one by
    // one until one matches or lies past the key; that row then stays in Last as the neighbour of
    // the missing key.
    if (!outcome.KeyBefore) {
      if (FOptions.Contains(locFetchedOnly))
        return;
      for (Integer at = FDataSet->FFetchedCount;; ++at) {
        if (at >= FDataSet->FFetchedCount && FDataSet->FetchNextRecords(1) == 0)
          return;
        if (test(at) || outcome.KeyBefore)
          return;
      }
    }
    // Both bounds are inclusive. With last = 9 the first probe is 4; a key after it leaves 5 to 9
    // and probes 7, and a key before that leaves 5 to 6.
    Integer low = 0;
    Integer high = last;
    for (;;) {
      Integer middle = (low + high) / 2;
      // The moving record may stand out of order, so a neighbour within the bounds is probed
      // instead. With low 4, high 5 and record 4 moving, 5 is probed; if the key lies before it,
      // only 4 remains and the search gives up.
      if (middle == FDataSet->FMovingRecord) {
        if (middle < high)
          ++middle;
        else if (middle > low)
          --middle;
        else
          return;
      }
      if (test(middle))
        return;
      Integer newLow = outcome.KeyBefore ? low : middle + 1;
      Integer newHigh = outcome.KeyBefore ? middle - 1 : high;
      if (newHigh < newLow || (newLow == low && newHigh == high))
        return;
      low = newLow;
      high = newHigh;
    }
  }

  // The first visible record of the run of matching records around index.
  Integer FirstMatch(Integer index) {
    // Records that are not visible are stepped over without ending the run; a visible record with
    // other keys ends it. If 3 to 6 match, the halving hit 5 and 3 is filtered out, the walk
    // accepts 5 and 4, skips 3, stops at 2 and returns 4.
    bool keyBefore;
    Integer first = -1;
    for (Integer at = index; at >= 0; --at) {
      if (at == FDataSet->FMovingRecord || !Visible(at))
        continue;
      if (!Compare(at, keyBefore))
        break;
      first = at;
    }
    if (first >= 0)
      return first;
    // Nothing visible matched at or before index, so the next visible record after it decides: if
    // it does not match, the run holds no visible record. Only fetched records are looked at.
    for (Integer at = index + 1; at < FDataSet->FFetchedCount; ++at) {
      if (at == FDataSet->FMovingRecord || !Visible(at))
        continue;
      return Compare(at, keyBefore) ? at : -1;
    }
    return -1;
  }

  // Brings a key into the form in which CompareStored meets the field's value, so a change to one
  // has to be made in the other. A boolean key becomes 1 or 0 first, which gives the numeric and
  // text branches the same value for true.
  Variant PreparedValue(TField* field, const Variant& key) const {
    Variant value = VarIsType(key, varBoolean) ? Variant(static_cast<bool>(key) ? 1 : 0) : key;
    switch (field->DataType()) {
      case ftString:
      case ftFixedChar:
        return TextKey(TrimmedLikeStored(static_cast<AnsiString>(value)));
      case ftGuid:
        return TextKey(static_cast<AnsiString>(value));
      case ftWideString:
        return WideKey(value);
      case ftSmallint:
        return static_cast<SmallInt>(value);
      case ftInteger:
        return static_cast<Integer>(value);
      case ftBoolean:
        // Any nonzero number becomes 1, just as CompareStored reduces the stored value to zero or
        // not zero.
        return static_cast<Byte>(static_cast<Integer>(value) != 0);
      case ftFloat:
      case ftCurrency:
        return static_cast<Double>(value);
      case ftBCD:
      case ftLargeint:
        return ScaledInteger(field, value);
      case ftDate:
        return DateTimeToTimeStamp(AsDateTime(value)).Date;
      case ftTime:
        return DateTimeToFineTimeStamp(AsDateTime(value)).Time;
      case ftDateTime: {
        // As the record keeps a time stamp: milliseconds with their parts.
        const TFineTimeStamp fine = DateTimeToFineTimeStamp(AsDateTime(value));
        // Time counts tenths of a millisecond: 10005 becomes 1000.5, added to the milliseconds of
        // the whole days.
        return static_cast<Double>(fine.Date) * MSecsPerDay + fine.Time / 10.0;
      }
      default:
        return value;
    }
  }

  // The key is folded once here; CompareTexts folds each stored text in the same way before it
  // compares.
  AnsiString TextKey(const AnsiString& text) const {
    return FOptions.Contains(locCaseInsensitive) ? AnsiUpperCase(text) : text;
  }

  // Under poTrimCharFields a stored text is compared without its trailing
  // characters below code 33; a key compared whole drops them too, so that
  // a record is found by the value its field shows.
  template <typename Text>
  Text TrimmedLikeStored(Text text) const {
    // A partial or wildcard key keeps its trailing blanks, since they are part of what is sought.
    // The cast to unsigned matters: a character above 127 would be negative in a signed type and
    // be cut off as if it were a blank.
    if (FDataSet->Options().Contains(poTrimCharFields) && !FOptions.Contains(locPartialKey) &&
        !FOptions.Contains(locWildcards))
      while (!text.empty() &&
             static_cast<std::make_unsigned_t<typename Text::value_type>>(text.back()) < 33)
        text.pop_back();
    return text;
  }

  // Yields one of three forms: 8-bit text without a UTF-8 connection, wide text when text options
  // are set, and UTF-8 bytes otherwise, which can be compared with the stored bytes directly.
  // CompareWide makes the same tests in the same order and must stay in step.
  Variant WideKey(const Variant& value) const {
    if (!Utf8Connection())
      return TextKey(TrimmedLikeStored(static_cast<AnsiString>(value)));
    WideString text = TrimmedLikeStored(static_cast<WideString>(value));
    if (HasTextOptions(FOptions))
      return FOptions.Contains(locCaseInsensitive) ? WideUpperCase(text) : text;
    return AnsiString(Utf8Encode(text));
  }

  // Gives the key as a whole number of the column's smallest unit. Scale is negative for decimals,
  // so with Scale -2 the key 12 becomes 1200 and 12.34 becomes 1234.
  Variant ScaledInteger(TField* field, const Variant& value) const {
    TTRMFieldDescr* descr = FDataSet->DescriptionOf(field);
    Integer scale = descr ? -descr->Scale : 0;
    if (VarIsOrdinal(value))
      return static_cast<Int64>(value) * static_cast<Int64>(std::llround(LocatePowerOfTen(scale)));
    // A decimal text keeps every digit, which a double would not.
    if (VarIsStr(value)) {
      // Texts that do not parse, do not fit or have more than 18 decimal places go on to the
      // floating conversion below; ten to the 18th is the largest power of ten an Int64 can hold.
      TBcd bcd;
      Int64 units;
      Integer places;
      if (TryStrToBcd(Trim(VarToStr(value)), bcd) && BcdToUnscaledInt64(bcd, units, places) &&
          places <= 18)
        return RescaleUnits(units, places, scale);
    }
    // Rounded rather than cut, because 12.34 * 100 may come out just below 1234 and truncation
    // would lose a unit.
    return static_cast<Int64>(
        std::llroundl(static_cast<Extended>(value) * LocatePowerOfTen(scale)));
  }

  // Whether a wide-string field's value is held as UTF-8 (as the dataset
  // keeps it on a Unicode or NONE connection).
  bool Utf8Connection() const {
    if (!FDataSet->Database())
      return false;
    const AnsiString charset = FDataSet->Database()->ConnectParams()->CharSet();
    return charset.empty() || charset == "UTF8" || charset == "UNICODE_FSS" || charset == "NONE";
  }

  // Whether the record at index matches the keys; keyBefore tells whether
  // the keys lie before it in the order of the key fields.
  bool Compare(Integer index, bool& keyBefore) {
    // Keys are compared in turn and the first that differs decides, as in a sort over several
    // columns. On a full match keyBefore stays false.
    keyBefore = false;
    char* slot = nullptr;
    FDataSet->FRecordsCache->FieldDataAt(FDataSet->SlotOf(index), 0, slot);
    for (const TKey& key : FKeys) {
      Integer order = key.Computed ? CompareComputed(key, index) : CompareStored(key, index, slot);
      if (order == 0)
        continue;
      // A key of 5 against a value of 8 gives -1: before it in an ascending field, after it in a
      // descending one. An order of 2 or -2 from a null already takes the direction into account
      // and is used as it is.
      keyBefore = std::abs(order) == 2 ? order < 0 : (order < 0) == key.Ascending;
      return false;
    }
    return true;
  }

  // 0 when the key matches; otherwise the sign tells whether the key lies
  // before (-) or after (+) the value, ±2 when that comes from a null and
  // so does not depend on the direction of the field.
  Integer NullOrder(const TKey& key, bool valueNull) const {
    if (key.Null && valueNull)
      return 0;
    // With nulls first, a null key lies before any value, and a key with a value lies after a
    // null; with nulls last both are reversed.
    bool before = key.Null ? key.NullKeyFirst : !key.NullKeyFirst;
    return before ? -2 : 2;
  }

  Integer CompareStored(const TKey& key, Integer index, const char* slot) {
    if (!key.Descr)
      return 0;
    Integer fieldNo = key.Field->FieldNo();
    // The byte at the field's number is its null flag; byte 0 holds the record status that Visible
    // reads.
    bool valueNull = slot[fieldNo] != 0;
    if (key.Null || valueNull)
      return NullOrder(key, valueNull);
    const TTRMFieldDescr& descr = *key.Descr;
    const char* value = slot + descr.Offset - 5;
    switch (key.Field->DataType()) {
      case ftSmallint:
      case ftInteger:
      case ftDate:
      case ftTime:
      case ftBCD:
      case ftLargeint:
        return Sign(static_cast<Int64>(key.Value), ReadInteger(descr, value));
      case ftBoolean:
        return Sign<Integer>(static_cast<Integer>(key.Value), ReadInteger(descr, value) != 0);
      case ftFloat:
      case ftCurrency: {
        double stored = StoredFloat(descr, value);
        double wanted = static_cast<Double>(key.Value);
        // The tolerance is tried before the order, so a key that differs only by rounding counts
        // as a match and does not send the halving to one side.
        return std::fabs(wanted - stored) < FloatTolerance ? 0 : Sign(wanted, stored);
      }
      case ftDateTime: {
        double stored;
        std::memcpy(&stored, value, 8);
        return Sign(static_cast<Double>(key.Value), stored);
      }
      case ftGuid: {
        TGUID guid;
        std::memcpy(&guid, value, sizeof guid);
        // Braces, 32 hexadecimal digits and 4 hyphens make 38 characters, with one more for the
        // terminator. The text is compared without regard to case, so a key in small letters is
        // found too.
        char text[39];
        WriteGuidChars(guid, text);
        text[38] = '\0';
        return CompareTexts(key, AnsiString(text), true);
      }
      case ftString:
      case ftFixedChar:
        return CompareTexts(key, StoredText(key, index, value), false);
      case ftWideString:
        return CompareWide(key, StoredText(key, index, value));
      default:
        return 0;
    }
  }

  double StoredFloat(const TTRMFieldDescr& descr, const char* value) const {
    switch (descr.SQLType) {
      case SQL_FLOAT: {
        float number;
        std::memcpy(&number, value, 4);
        return SingleToDouble(number);
      }
      case SQL_SHORT:
      case SQL_LONG:
        // The stored units are scaled back: 1234 with Scale -2 reads as 12.34.
        return static_cast<double>(ReadInteger(descr, value) * LocatePowerOfTen(descr.Scale));
      case SQL_INT64:
        // With more than four decimals and without psSQLINT64ToBCD, the eight bytes are read as a
        // double below, not as a scaled integer.
        if (descr.Scale < -4 && !FDataSet->PrepareOptions().Contains(psSQLINT64ToBCD))
          break;
        return static_cast<double>(ReadInteger(descr, value) * LocatePowerOfTen(descr.Scale));
      default:
        break;
    }
    double number;
    std::memcpy(&number, value, 8);
    return number;
  }

  // The stored characters of a text column, trimmed like the field reads
  // them; a column of a Unicode character set of an 8-bit field comes back
  // in the connection's 8-bit text.
  AnsiString StoredText(const TKey& key, Integer index, const char* value) {
    const TTRMFieldDescr& descr = *key.Descr;
    AnsiString text;
    if (descr.InStringStore) {
      std::string_view chars;
      // A cell that the store does not deliver leaves the text empty. The characters are copied,
      // and cut to the declared size.
      if (FDataSet->FRecordsCache->StringCell(FDataSet->SlotOf(index), descr.StringColumn, chars))
        text = AnsiString(chars.substr(0, descr.Size));
    } else {
      text.assign(value, static_cast<std::size_t>(InlineTextLength(descr, value)));
    }
    if (FDataSet->Options().Contains(poTrimCharFields))
      while (!text.empty() && static_cast<Byte>(text.back()) < 33)
        text.pop_back();
    // Fields of another class give a null pointer here and keep their text unconverted.
    auto* stringField = dynamic_cast<TTRMStringField*>(key.Field);
    if (stringField && FDataSet->Database() && stringField->CharacterSetId() >= 0 &&
        FDataSet->Database()->IsUnicodeColumnCharset(stringField->CharacterSetId()))
      text = Utf8ToAnsi(text);
    return text;
  }

  Integer CompareTexts(const TKey& key, const AnsiString& value, bool ignoreCase) {
    const AnsiString wanted = static_cast<AnsiString>(key.Value);
    bool match;
    if (!HasTextOptions(FOptions) && !ignoreCase) {
      match = value == wanted;
    } else {
      // Only the stored text is folded, as the key already was. A partial key takes precedence
      // over wildcards and matches as a prefix: AB finds ABC, and an empty partial key finds every
      // text that is not null.
      AnsiString seen = FOptions.Contains(locCaseInsensitive) ? AnsiUpperCase(value) : value;
      if (FOptions.Contains(locPartialKey))
        match = seen.compare(0, wanted.size(), wanted) == 0;
      else if (FOptions.Contains(locWildcards))
        match = MatchesLikePattern(seen, wanted);
      else
        match = AnsiSameText(value, wanted);
    }
    return match ? 0 : TextOrder(key, value);
  }

  // Where a text key that does not match lies; only a sorted search asks.
  Integer TextOrder(const TKey& key, const Variant& value) {
    // A linear search only needs to know that the text differs, so it gets any nonzero result and
    // is spared the costlier comparison.
    if (!FOrdered)
      return 1;
    return FDataSet->CompareFieldValues(key.Field, key.Value, value) < 0 ? -1 : 1;
  }

  Integer CompareWide(const TKey& key, const AnsiString& stored) {
    if (!Utf8Connection())
      return CompareTexts(key, stored, false);
    // Without options equal texts have equal UTF-8 bytes here, so the stored text is decoded only
    // once it is known to differ.
    if (!HasTextOptions(FOptions)) {
      if (stored == static_cast<AnsiString>(key.Value))
        return 0;
      // Ordered as the field's values are: as wide texts, not as UTF-8 bytes.
      TKey wide = key;
      wide.Value = Utf8Decode(static_cast<AnsiString>(key.Value));
      return TextOrder(wide, Utf8Decode(stored));
    }
    const WideString wanted = static_cast<WideString>(key.Value);
    const WideString value = Utf8Decode(stored);
    WideString seen = FOptions.Contains(locCaseInsensitive) ? WideUpperCase(value) : value;
    bool match;
    if (FOptions.Contains(locPartialKey))
      match = seen.compare(0, wanted.size(), wanted) == 0;
    else if (FOptions.Contains(locWildcards))
      match = WideMatchesLikePattern(seen, wanted);
    else
      match = WideSameText(value, wanted);
    return match ? 0 : TextOrder(key, value);
  }

  // A calculated or lookup key: its value is computed for the record.
  Integer CompareComputed(const TKey& key, Integer index) {
    // The value has to be worked out for each record, which is why ExtendedLocate leaves
    // calculated fields enabled when a key is computed.
    Variant value = FDataSet->CachedRecordValue(key.Field, index);
    bool valueNull = IsNullKey(value);
    if (key.Null || valueNull)
      return NullOrder(key, valueNull);
    if (key.Field->DataType() == ftString || key.Field->DataType() == ftWideString) {
      // The prepared Value has the stored form of the field, which may be UTF-8; a computed value
      // is compared as 8-bit text, so the key is made anew from what the caller gave.
      TKey text = key;
      text.Value = TextKey(static_cast<AnsiString>(key.Original));
      return CompareTexts(text, static_cast<AnsiString>(value), false);
    }
    // Negated because the value is passed first, while the result must tell the side of the key: a
    // value of 3 against a key of 7 has to give a positive number.
    return -CompareVariantValues(value, key.Original);
  }

  // While FKeepingOrder is set every record counts. Under a filter the record is read into the
  // buffer and IsVisible decides. Otherwise the update status in the low three bits of the first
  // byte must be among FUpdateRecordTypes, a test skipped for a limited cache.
  bool Visible(Integer index) {
    if (FDataSet->FKeepingOrder)
      return true;
    if (FDataSet->Filtered()) {
      FDataSet->ReadRecordToBuffer(index, FBuffer.get(), false);
      return FDataSet->IsVisible(FBuffer.get());
    }
    if (FDataSet->LimitedCache())
      return true;
    char* slot = nullptr;
    FDataSet->FRecordsCache->FieldDataAt(FDataSet->SlotOf(index), 0, slot);
    return FDataSet->FUpdateRecordTypes.Contains(static_cast<TCachedUpdateStatus>(slot[0] & 7));
  }

  // The buffer is an array held through a plain char pointer, for which the default deleter would
  // call delete instead of delete[].
  struct TBufferDeleter {
    void operator()(char* buffer) const { delete[] buffer; }
  };

  TTRMCustomDataSet* FDataSet;
  TTRMLocateOptions FOptions;
  std::unique_ptr<char, TBufferDeleter> FBuffer;
  std::vector<TKey> FKeys;
  bool FOrdered = false;
};

// Moves to the matching record, reads the result fields there and goes back to the old position,
// also when something raises. As it goes through ExtendedLocate, a pending edit is posted on the
// way. Without a match, or with blank result fields, the result is null.
Variant TTRMCustomDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues,
                                  const AnsiString& resultFields) {
  if (LimitedCache())
    return LimitedLookup(keyFields, keyValues, resultFields);
  if (IsEmptyAfterTrim(resultFields))
    return Null();
  TBookmark bookmark = Bookmark();
  Variant result = Null();
  try {
    if (ExtendedLocate(keyFields, KeyValueList(keyValues), {locSortedSearch}, true, 0, true)) {
      // Several names go through FieldValues together; a single name gives the plain value of that
      // field.
      if (resultFields.find(';') != AnsiString::npos)
        result = FieldValues(resultFields);
      else
        result = CachedFieldByName(resultFields)->AsVariant();
    }
  } catch (...) {
    GotoBookmark(bookmark);
    throw;
  }
  GotoBookmark(bookmark);
  return result;
}

// Searches from the first record, and never by halving, since locSortedSearch is not passed on.
// With a limited cache the record is sought through a query instead.
bool TTRMCustomDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues,
                               TLocateOptions options) {
  TTRMLocateOptions own;
  if (options.Contains(loCaseInsensitive))
    own.Include(locCaseInsensitive);
  if (options.Contains(loPartialKey))
    own.Include(locPartialKey);
  if (LimitedCache())
    return LocateThroughQuery(keyFields, KeyValueList(keyValues), own);
  return ExtendedLocate(keyFields, KeyValueList(keyValues), own, true, 0, true);
}

// Rows are still fetched as the search goes on unless the options hold locFetchedOnly.
bool TTRMCustomDataSet::LocateInCache(const AnsiString& keyFields, const Variant& keyValues,
                                      TTRMLocateOptions options) {
  return ExtendedLocate(keyFields, KeyValueList(keyValues), options, true, 0, true);
}

// Direction 0 seeks the first match from the start, 1 goes on after the active record and 2 goes
// back before it; fromFirst makes the search start at the first record whatever the direction.
bool TTRMCustomDataSet::ExtendedLocate(const AnsiString& keyFields,
                                       const std::vector<Variant>& keyValues,
                                       TTRMLocateOptions options, bool fromFirst, Integer direction,
                                       bool center) {
  CheckActive();
  if (IsEmpty())
    return false;
  // A hit moves off the current record, so a pending edit is posted first. If Post raises, no
  // search takes place.
  if (IsEditMode(State()))
    Post();
  std::vector<TField*> fields = GetFieldList(keyFields);
  if (fields.empty())
    return false;
  TLocateSearch search(this, options);
  // Done before calculated fields are suspended, so a key that fails to convert leaves nothing to
  // restore.
  search.PrepareKeys(fields, keyValues);
  bool sorted = options.Contains(locSortedSearch) && search.SortedSearchPossible();
  // Calculated fields are switched off to spare their work during the search, except when a key
  // depends on them. Both ways out of the search switch them on again, before the move to the
  // record found.
  bool calcSuspended = !search.HasComputedKey();
  if (calcSuspended)
    DisableCalcFields();
  TLocateSearch::TOutcome outcome;
  try {
    Integer start = search.StartIndex(fromFirst, direction);
    if (start >= 0)
      outcome = sorted ? search.Sorted(start, direction) : search.Linear(start, direction);
  } catch (...) {
    if (calcSuspended)
      EnableCalcFields();
    throw;
  }
  if (calcSuspended)
    EnableCalcFields();
  if (outcome.Found >= 0) {
    MoveToRecNo(outcome.Found + 1, center);
    CursorPosChanged();
    return true;
  }
  if (sorted && options.Contains(locNearest) && outcome.Last >= 0) {
    // Last is an index and the move takes a number counted from 1. With Last = 4, a key before
    // that record goes to number 5, the record itself, and a key after it to number 6, the next
    // one. The result is still false, though the cursor has moved.
    MoveToRecNo(outcome.Last + (outcome.KeyBefore ? 1 : 2), center);
    CursorPosChanged();
  }
  return false;
}
