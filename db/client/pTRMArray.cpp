/*
 * Converts between the server's array slices, one packed run of fixed-width elements, and variant
 * arrays. A descriptor looked up once per column gives bounds, element type and length, from which
 * the buffer sizes here follow. Reading goes from an array id through the library's slice call to
 * a per-element decoder; writing encodes each element into a zero-filled buffer, sends it and
 * receives the new id. The query code at the end attaches descriptors to its variables and settles
 * the text encoding, which must happen before buffers are sized because it can change the element
 * length.
 */
#include "db/client/pTRMArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMXSQLDA.h"
#include "db/client/VariantRoutines.h"
#include "platform/data/Fields.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/MathUtils.h"

namespace {

// The result picks the branch in ReadElement and WriteElement. With ftUnknown an element reads as
// Unassigned and its bytes are left untouched on writing.
TFieldType ElementTypeOf(Integer dtype) {
  switch (dtype) {
    case blr_short:
      return ftSmallint;
    case blr_long:
      return ftInteger;
    case blr_float:
    case blr_d_float:
    case blr_double:
      return ftFloat;
    case blr_int64:
      return ftBCD;
    case blr_sql_date:
      return ftDate;
    case blr_sql_time:
      return ftTime;
    case blr_timestamp:
      return ftDateTime;
    case blr_text:
    case blr_varying:
      return ftString;
    default:
      return ftUnknown;
  }
}

template <typename T>
T ReadAs(const char* element) {
  // Copied by memcpy because a char buffer may not be read through a T pointer: neither alignment
  // nor aliasing is guaranteed.
  T value;
  std::memcpy(&value, element, sizeof value);
  return value;
}

template <typename T>
void WriteAs(char* element, T value) {
  std::memcpy(element, &value, sizeof value);
}

// The time of day of raw ISC_TIME units (1/10000 s), parts of a millisecond
// included; false when it does not encode.
bool TimeOfDay(IIBClientLibrary* library, const ISC_TIME& raw, TDateTime& time) {
  tm parts{};
  library->isc_decode_sql_time(&raw, &parts);
  if (!TryEncodeTime(static_cast<Word>(parts.tm_hour), static_cast<Word>(parts.tm_min),
                     static_cast<Word>(parts.tm_sec), 0, time))
    return false;
  // The encoding above gets 0 milliseconds, so the whole fraction is added here. A day has 86400 *
  // 10000 = 864000000 units: raw 36001234 is 1:00:00 plus 1234 units, or 0.1234 s.
  time += (raw % 10000) / 864000000.0;
  return true;
}

bool DateOf(const tm& parts, TDateTime& date) {
  // A tm counts years from 1900 and months from 0; DayParts makes the opposite shift.
  return TryEncodeDate(static_cast<Word>(parts.tm_year + 1900), static_cast<Word>(parts.tm_mon + 1),
                       static_cast<Word>(parts.tm_mday), date);
}

// Exponents up to 18 fit an Int64, which is why ScaledElement takes its exact paths only for 0 to
// 18 decimals.
Int64 PowerOfTen(Integer exponent) {
  Int64 power = 1;
  for (Integer i = 0; i < exponent; ++i)
    power *= 10;
  return power;
}

// An INT64 element: the value times 10^decimals, rounded half to even.
// Integers and currencies are scaled exactly, as a double keeps only about
// 15 digits; other values go through a double.
Int64 ScaledElement(const Variant& value, Integer decimals) {
  const TVarType type = VarType(value);
  Int64 result = 0;
  if (decimals >= 0 && decimals <= 18 && type == varCurrency) {
    const Int64 scaled = static_cast<Currency>(value).Val;  // four decimals
    if (decimals < 4) {
      // Fewer than four decimals means dividing digits away. At 2 decimals 1.2350 has scaled 12350
      // and divisor 100: quotient 123, remainder 50.
      const Int64 divisor = PowerOfTen(4 - decimals);
      Int64 quotient = scaled / divisor;
      // Doubling the remainder compares it with half the divisor without fractions. For 12350
      // twice equals the divisor, a tie, and the odd 123 moves to 124; 12450 gives an even 124,
      // which stays. Division truncates toward zero, so a negative value moves by -1.
      const Int64 twice = (scaled % divisor) * 2;
      if (twice > divisor || twice < -divisor ||
          ((twice == divisor || twice == -divisor) && quotient % 2 != 0))
        quotient += scaled < 0 ? -1 : 1;
      return quotient;
    }
    // Four or more decimals only append zeros: 1.5 is held as 15000, and at 6 decimals it becomes
    // 15000 * 100 = 1500000.
    if (!__builtin_mul_overflow(scaled, PowerOfTen(decimals - 4), &result))
      return result;
  } else if (decimals >= 0 && decimals <= 18 && type != varBoolean && VarTypeIsOrdinal(type)) {
    // varLongWord is read through its unsigned type, so that values above 2147483647 stay
    // positive. Booleans are kept out of this branch and go through the double below.
    const Int64 whole = type == varLongWord ? static_cast<Int64>(static_cast<LongWord>(value))
                                            : static_cast<Int64>(static_cast<long>(value));
    if (!__builtin_mul_overflow(whole, PowerOfTen(decimals), &result))
      return result;
  }
  // nearbyint follows the current rounding mode, which is half to even by default.
  return static_cast<Int64>(std::nearbyint(static_cast<double>(value) * std::pow(10.0, decimals)));
}

// The calendar fields of the day of a date-time.
tm DayParts(TDateTime value) {
  Word year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  // The hour, minute and second stay 0, so a timestamp encoded from these parts is at midnight
  // until its time is set separately.
  tm parts{};
  parts.tm_mday = day;
  parts.tm_mon = month - 1;
  parts.tm_year = year - 1900;
  return parts;
}

}  // namespace

TpTRMArray::TpTRMArray(IIBClientLibrary* library, XSQLVAR* varRecord, isc_db_handle* dbHandle,
                       isc_tr_handle* trHandle, const AnsiString& relationName,
                       const AnsiString& columnName)
    : FLibrary(library),
      FVarRecord(varRecord),
      FRelationName(relationName),
      FColumnName(columnName) {
  // Fills FDescriptor, on which each size and bound calculation of the class depends.
  if (library->isc_array_lookup_bounds(StatusVector(), dbHandle, trHandle, relationName.c_str(),
                                       columnName.c_str(), &FDescriptor) != 0) {
    RaiseStatusError(library, this);
    // The error handler may swallow the error; no descriptor results anyway.
    Abort();
  }
  FElementType = ElementTypeOf(FDescriptor.array_desc_dtype);
  // Kept apart because SetTextEncoding overwrites the descriptor's length. A later change of
  // encoding can then start again from the server's own figure.
  FColumnLength = FDescriptor.array_desc_length;
}

void TpTRMArray::SetTextEncoding(Integer characters, bool utf8, Integer slotLength,
                                 const TObject* database, Integer attachment) {
  FTextCharacters = characters;
  FUtf8Texts = utf8;
  // Changes ElementWidth and SliceSize, so buffers sized earlier no longer fit. The limit for a
  // varying is two lower because ElementWidth adds two bytes: 32765 + 2 = 32767.
  FDescriptor.array_desc_length =
      static_cast<unsigned short>(std::min(slotLength, IsVarying() ? 32765 : 32767));
  // Used only for the comparison in TextEncodingTakenFor. The attachment is stored with it, so the
  // same database object under a new attachment counts as a different connection.
  FEncodingDatabase = database;
  FEncodingAttachment = attachment;
}

void TpTRMArray::SetServerNames(const AnsiString& relationUtf8, const AnsiString& columnUtf8) {
  auto put = [](char(&place)[32], const AnsiString& name) {
    // A name needs room for a closing zero byte, so 31 bytes is the longest taken; a longer one
    // leaves the descriptor's name as it was.
    if (name.size() >= sizeof place)
      return;
    std::memset(place, 0, sizeof place);
    std::memcpy(place, name.data(), name.size());
  };
  put(FDescriptor.array_desc_relation_name, relationUtf8);
  put(FDescriptor.array_desc_field_name, columnUtf8);
}

// The number reported is a dimension index when it comes from DimensionBounds, but a dimension
// count when it comes from SliceFromVariant.
void TpTRMArray::RaiseDimensionError(Integer dim) const {
  RaiseClientError(60, {dim, FRelationName + "." + FColumnName});
}

void TpTRMArray::DimensionBounds(Integer dim, Integer& lower, Integer& upper) const {
  if (dim < 0 || dim >= DimensionCount())
    RaiseDimensionError(dim);
  lower = FDescriptor.array_desc_bounds[dim].array_bound_lower;
  upper = FDescriptor.array_desc_bounds[dim].array_bound_upper;
}

Integer TpTRMArray::ElementWidth() const {
  // A varying of length 10 takes 12 bytes. ReadElement and WriteElement still put its text at the
  // slot's first byte, with no length ahead of it.
  return FDescriptor.array_desc_length + (IsVarying() ? 2 : 0);
}

Integer TpTRMArray::SliceSize() const {
  // Both bounds are inclusive: an integer column with bounds 1:3 and 0:4 has 3 * 5 = 15 elements
  // and 60 bytes.
  Integer elements = 1;
  for (Integer dim = 0; dim < DimensionCount(); ++dim)
    elements *= FDescriptor.array_desc_bounds[dim].array_bound_upper -
                FDescriptor.array_desc_bounds[dim].array_bound_lower + 1;
  return ElementWidth() * elements;
}

std::vector<char> TpTRMArray::WorkingBuffer() const {
  return std::vector<char>(static_cast<size_t>(SliceSize()) + 1, '\0');
}

// ---------------------------------------------------------------------------
// Reading

Variant TpTRMArray::ReadSlice(ISC_QUAD* idPlace, isc_db_handle* dbHandle, isc_tr_handle* trHandle) {
  std::vector<Integer> bounds;
  for (Integer dim = 0; dim < DimensionCount(); ++dim) {
    Integer lower = 0, upper = 0;
    DimensionBounds(dim, lower, upper);
    bounds.push_back(lower);
    bounds.push_back(upper);
  }
  Variant result;
  VarArrayCreateFromBounds(bounds, varVariant, result);
  std::vector<char> buffer = WorkingBuffer();
  // Goes in as the buffer's size and comes back as the number of bytes the library delivered.
  ISC_LONG delivered = SliceSize();
  if (FLibrary->isc_array_get_slice(StatusVector(), dbHandle, trHandle, idPlace, &FDescriptor,
                                    buffer.data(), &delivered) != 0)
    RaiseStatusError(FLibrary, this);
  // With nothing delivered, the result still has the column's full shape, but each element is Null
  // instead of a zero value.
  const bool empty = delivered == 0;
  const Integer width = ElementWidth();
  // The max avoids a division by zero when the descriptor gives an element length of 0.
  const Integer count = SliceSize() / std::max(width, 1);
  Integer n = 0;
  // The walk runs the last dimension fastest, the same order as the slice, so a running counter
  // replaces index arithmetic. With bounds 1:2 and 1:3, n = 3 is element (2, 1). The check against
  // count keeps reads inside the buffer.
  MapArrayElements(result, [&](const Variant&, const TArrayIndices&, bool&, Integer) {
    Variant value =
        empty || n >= count ? Null() : ReadElement(buffer.data() + static_cast<size_t>(n) * width);
    ++n;
    return value;
  });
  return result;
}

Variant TpTRMArray::ReadElement(const char* element) const {
  switch (FElementType) {
    case ftString: {
      // A text as long as its slot has no zero byte after it.
      AnsiString text(element, strnlen(element, static_cast<size_t>(ElementWidth())));
      // Earlier versions of this program stored a line feed after each text.
      if (IsVarying() && !text.empty() && text.back() == '\n')
        text.pop_back();
      // The server pads a CHAR element to the whole UTF-8 slot.
      if (!IsVarying() && FUtf8Texts)
        while (!text.empty() && text.back() == ' ')
          text.pop_back();
      // The padding is removed before the conversion, while the text is still in UTF-8.
      return FUtf8Texts ? Utf8ToAnsi(text) : text;
    }
    case ftSmallint:
      return ReadAs<SmallInt>(element);
    case ftInteger:
      return ReadAs<Integer>(element);
    case ftFloat:
      // ftFloat stands for both 4-byte and 8-byte elements, so the descriptor's type must decide
      // how many bytes are read; WriteElement makes the same distinction.
      if (FDescriptor.array_desc_dtype == blr_float)
        return SingleToDouble(ReadAs<float>(element));
      return ReadAs<double>(element);
    case ftBCD:
      // The stored integer is divided by its decimals: with scale -2, 12345 reads as 123.45. The
      // result is a double, so very long values lose their last digits.
      return static_cast<double>(ReadAs<Int64>(element)) * std::pow(10.0, -ElementDecimals());
    case ftDate:
    case ftTime:
    case ftDateTime:
      return ReadDateElement(element);
    default:
      return Unassigned();
  }
}

// A date or time that does not encode leaves the element Unassigned; a
// timestamp whose date encodes keeps the date alone.
Variant TpTRMArray::ReadDateElement(const char* element) const {
  TDateTime date = 0, time = 0;
  if (FElementType == ftTime)
    return TimeOfDay(FLibrary, ReadAs<ISC_TIME>(element), time) ? VarFromDateTime(time)
                                                                : Unassigned();
  tm parts{};
  if (FElementType == ftDate) {
    const ISC_DATE raw = ReadAs<ISC_DATE>(element);
    FLibrary->isc_decode_sql_date(&raw, &parts);
    return DateOf(parts, date) ? VarFromDateTime(date) : Unassigned();
  }
  const ISC_QUAD raw = ReadAs<ISC_QUAD>(element);
  FLibrary->isc_decode_date(&raw, &parts);
  if (!DateOf(parts, date))
    return Unassigned();
  // The time is taken again from the same eight bytes, because the decoded tm holds whole seconds
  // and would drop the 1/10000 s.
  if (!TimeOfDay(FLibrary, ReadAs<ISC_TIMESTAMP>(element).timestamp_time, time))
    return VarFromDateTime(date);
  // In a negative TDateTime the fraction still counts forward from midnight. Day -1 (29 December
  // 1899) at 6:00 is -1.25; adding would give -0.75, which is 18:00 on the next day.
  return VarFromDateTime(date < 0 ? date - time : date + time);
}

std::vector<char> TpTRMArray::LoadFieldData(TField* field) const {
  // The field's data begins with the array id, which the callers pass on as an ISC_QUAD.
  std::vector<char> data(static_cast<size_t>(std::max(SliceSize(), field->DataSize())) + 1, '\0');
  // When the field delivers no data, the id is cleared to zero, whatever GetData may have left in
  // the buffer.
  if (!field->GetData(data.data(), true))
    std::memset(data.data(), 0, sizeof(ISC_QUAD));
  return data;
}

Variant TpTRMArray::GetFieldArrayValues(TField* field, isc_db_handle* dbHandle,
                                        isc_tr_handle* trHandle) {
  std::vector<char> data = LoadFieldData(field);
  return ReadSlice(reinterpret_cast<ISC_QUAD*>(data.data()), dbHandle, trHandle);
}

// ---------------------------------------------------------------------------
// Writing

void TpTRMArray::SliceFromVariant(const Variant& values, std::vector<char>& buffer) {
  if (!VarIsArray(values))
    return;
  const Integer dims = VarArrayDimCount(values);
  // Fewer dimensions than the column's are accepted, since elements are placed by their position
  // in the walk and not by their indices. Four values in one dimension fill (1,1), (1,2), (1,3)
  // and (2,1) of a column with bounds 1:2 and 1:3.
  if (dims > DimensionCount())
    RaiseDimensionError(dims);
  buffer = WorkingBuffer();
  const size_t width = static_cast<size_t>(ElementWidth());
  const size_t end = static_cast<size_t>(SliceSize());
  size_t offset = 0;
  ForEachArrayElement(values, [&](const Variant& element, const TArrayIndices&, bool& go, Integer) {
    if (offset + width > end) {
      go = false;  // the column has no room for more elements
      return;
    }
    // An Empty element keeps the buffer's zero bytes but still uses up its slot, so the elements
    // after it stay in place. Null does go to WriteElement, which chooses a value by type.
    if (!VarIsEmpty(element))
      WriteElement(element, buffer.data() + offset);
    offset += width;
  });
}

void TpTRMArray::WriteElement(const Variant& value, char* element) const {
  const bool null = VarIsNull(value);
  switch (FElementType) {
    case ftString: {
      // The slot is zero-filled, so a shorter text ends in a zero byte.
      AnsiString text = null ? AnsiString() : VarToStr(value);
      // The descriptor's length, not ElementWidth: the two extra bytes of a varying stay zero and
      // end a text that fills its room.
      const size_t room = FDescriptor.array_desc_length;
      if (FTextCharacters > 0 && text.size() > static_cast<size_t>(FTextCharacters))
        text.resize(static_cast<size_t>(FTextCharacters));
      if (FUtf8Texts) {
        // Cut by whole characters.
        UTF8String bytes = AnsiToUtf8(text);
        // Shortens the unconverted text and converts it again, because cutting the UTF-8 bytes
        // could split a character. With 2 bytes of room, an "a" followed by a two-byte character
        // keeps only the "a".
        while (bytes.size() > room) {
          text.pop_back();
          bytes = AnsiToUtf8(text);
        }
        text = bytes;
      }
      // Takes effect only for texts not sent in UTF-8, as the loop above has already made the
      // others fit.
      if (text.size() > room)
        text.resize(room);
      std::memcpy(element, text.data(), text.size());
      // Zero bytes would count as characters beyond the column's length
      // when the server converts the slot from UTF-8; spaces are padding.
      if (!IsVarying() && FUtf8Texts)
        std::memset(element + text.size(), ' ', room - text.size());
      break;
    }
    case ftSmallint:
      WriteAs(element, null ? SmallInt(0) : static_cast<SmallInt>(value));
      break;
    case ftInteger:
      WriteAs(element, null ? Integer(0) : static_cast<Integer>(value));
      break;
    case ftFloat: {
      const double number = null ? 0.0 : static_cast<double>(value);
      if (FDescriptor.array_desc_dtype == blr_float)
        WriteAs(element, static_cast<float>(number));
      else
        WriteAs(element, number);
      break;
    }
    case ftBCD:
      // The decimals must match those ReadElement divides by: 123.45 with scale -2 is stored as
      // 12345.
      WriteAs(element, null ? Int64(0) : ScaledElement(value, ElementDecimals()));
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
      WriteDateElement(value, element);
      break;
    default:
      break;
  }
}

// Null stands for 17 November 1858, the server's day 0. A time of day is
// kept to the server's 1/10000 s; ISC_TIME counts in those units.
void TpTRMArray::WriteDateElement(const Variant& value, char* element) const {
  const TDateTime moment = VarIsNull(value) ? EncodeDate(1858, 11, 17) : VarToDateTime(value);
  if (FElementType == ftDate) {
    const tm parts = DayParts(moment);
    ISC_DATE date = 0;
    FLibrary->isc_encode_sql_date(&parts, &date);
    WriteAs(element, date);
    return;
  }
  const TFineTimeStamp fine = DateTimeToFineTimeStamp(moment);
  if (FElementType == ftTime) {
    WriteAs(element, static_cast<ISC_TIME>(fine.Time));
    return;
  }
  // The day of the same rounding as the time, so that a moment just before
  // midnight stays on its day.
  const tm parts = DayParts(fine.Date - DateDelta);
  ISC_QUAD quad{};
  FLibrary->isc_encode_date(&parts, &quad);
  ISC_TIMESTAMP stamp;
  // The eight bytes isc_encode_date fills are those of an ISC_TIMESTAMP. Its day is kept, and the
  // midnight time is replaced by the rounded one.
  std::memcpy(&stamp, &quad, sizeof stamp);
  stamp.timestamp_time = static_cast<ISC_TIME>(fine.Time);
  WriteAs(element, stamp);
}

void TpTRMArray::WriteSlice(std::vector<char>& buffer, ISC_QUAD* idPlace, isc_db_handle* dbHandle,
                            isc_tr_handle* trHandle) {
  // A short buffer is extended with zeros; in a longer one, the bytes past the slice are not
  // passed on, as length covers the slice alone.
  if (buffer.size() < static_cast<size_t>(SliceSize()))
    buffer.resize(static_cast<size_t>(SliceSize()), '\0');
  ISC_LONG length = SliceSize();
  if (FLibrary->isc_array_put_slice(StatusVector(), dbHandle, trHandle, idPlace, &FDescriptor,
                                    buffer.data(), &length) != 0)
    RaiseStatusError(FLibrary, this);
}

void TpTRMArray::WriteArray(const Variant& values, ISC_QUAD* idPlace, isc_db_handle* dbHandle,
                            isc_tr_handle* trHandle) {
  std::vector<char> buffer = WorkingBuffer();
  // Values that are no array leave the buffer zero-filled, and that slice is still stored.
  SliceFromVariant(values, buffer);
  WriteSlice(buffer, idPlace, dbHandle, trHandle);
}

void TpTRMArray::SetFieldArrayValues(const Variant& values, TField* field, isc_db_handle* dbHandle,
                                     isc_tr_handle* trHandle) {
  std::vector<char> data = LoadFieldData(field);
  std::vector<char> buffer = WorkingBuffer();
  SliceFromVariant(values, buffer);
  // The library puts the new id over the old one in data, and only then does the field receive it.
  // If the write raises, the field keeps its previous value.
  WriteSlice(buffer, reinterpret_cast<ISC_QUAD*>(data.data()), dbHandle, trHandle);
  field->SetData(data.data(), true);
}

// ---------------------------------------------------------------------------
// The statement's ARRAY variables

namespace {

// A 32-character name of an XSQLVAR, up to its first zero byte.
AnsiString DescribedName(const char (&name)[32]) {
  return AnsiString(name, strnlen(name, sizeof name));
}

}  // namespace

void TTRMXSQLVAR::CheckArrayColumn() const {
  // FArrayInfo is set by InitArrayColumn, so an ARRAY variable that has not been through it raises
  // client error 59 too.
  if (!IsArray() || !FArrayInfo)
    RaiseClientError(59, {DescribedName(FRecord->relname) + "." + DescribedName(FRecord->sqlname)});
}

Integer TTRMXSQLVAR::ArraySliceSize() const {
  CheckArrayColumn();
  return FArrayInfo->SliceSize();
}

void TTRMXSQLVAR::SetArrayValues(const Variant& values) {
  CheckArrayColumn();
  ISC_QUAD id{};
  // Without a buffer of at least eight bytes the id stays zero. Working on a local copy leaves the
  // variable unchanged until the slice has been written.
  if (FRecord->sqldata && FDataSize >= static_cast<Integer>(sizeof id))
    std::memcpy(&id, FRecord->sqldata, sizeof id);
  FArrayInfo->WriteArray(values, &id, FOwnerQuery->DBHandle(), FOwnerQuery->TRHandle());
  SetAsQuad(id);
}

void TTRMQuery::InitArrayColumns() {
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TTRMXSQLVAR* var = FColumns->Vars(i);
    // The lowest bit of sqltype only marks a nullable column, so it is masked out before the
    // comparison.
    if ((var->Data()->sqltype & ~1) == SQL_ARRAY)
      InitArrayColumn(var, DescribedName(var->Data()->relname), DescribedName(var->Data()->sqlname),
                      true);
  }
}

void TTRMQuery::InitArrayColumn(TTRMXSQLVAR* var, const AnsiString& relName,
                                const AnsiString& sqlName, bool noAlloc) {
  if (!var)
    RaiseClientError(32);
  // The bounds are looked up once per variable. The pointer is set last, so a lookup that raises
  // leaves the variable without a descriptor and the next call tries again.
  if (!var->FArrayInfo) {
    auto info = std::make_unique<TpTRMArray>(Database()->ClientLibrary(), var->Data(), DBHandle(),
                                             TRHandle(), relName, sqlName);
    // Over a Unicode or NONE connection the server gives the names in UTF-8.
    if (!Database()->IsUnicodeOrNoneConnection())
      info->SetServerNames(AnsiToUtf8(relName), AnsiToUtf8(sqlName));
    var->FArrayInfo = std::move(info);
  }
  // The variable keeps its descriptor over a reconnect in another character
  // set, or on another connection.
  TakeArrayTextEncoding(*var->FArrayInfo, relName, sqlName);
  if (noAlloc)
    return;
  // Must follow the encoding step, which may have changed the element length and with it
  // SliceSize.
  var->ResizeData(var->FArrayInfo->SliceSize());
  std::memset(var->FRecord->sqldata, 0, static_cast<size_t>(var->FDataSize));
  var->FRecord->sqltype = SQL_ARRAY;
}

void TTRMQuery::TakeArrayTextEncoding(TpTRMArray& info, const AnsiString& relName,
                                      const AnsiString& sqlName) {
  TTRMDatabase* db = Database();
  // Only texts depend on the character set. A descriptor already settled for this attachment
  // returns here, which saves a query on each later call.
  if (info.ElementType() != ftString || info.TextEncodingTakenFor(db, db->GetAttachmentID()))
    return;
  // The server takes and gives element texts in the connection's character
  // set; over NONE, as they are, so a Unicode column's in UTF-8. The
  // description's length counts bytes of the column's character set.
  TTRMQuery lookup;
  lookup.SetDatabase(db);
  lookup.SetTransaction(Transaction());
  lookup.SetSQLText(
      "select f.rdb$character_set_id from rdb$relation_fields r join rdb$fields f"
      " on f.rdb$field_name = r.rdb$field_source"
      " where r.rdb$relation_name = :REL and r.rdb$field_name = :COL");
  lookup.ParamByName("REL")->SetAsString(db->NameFromServer(relName));
  lookup.ParamByName("COL")->SetAsString(db->NameFromServer(sqlName));
  lookup.ExecQuery();
  // Separates a column that was not found, or has no character set, from one whose set really is
  // 0. Both give charset 0, but only the second counts as a bytes column below.
  const bool known = !lookup.Eof() && !lookup.Fields(0)->IsNull();
  const Integer charset = known ? lookup.Fields(0)->AsInteger() : 0;
  lookup.Close();
  const bool unicodeColumn =
      charset > 0 && charset < 256 && db->GetUnicodeCharsets().Contains(static_cast<Byte>(charset));
  // NONE and OCTETS columns take the bytes as they are, as scalar
  // parameters do.
  const bool bytesColumn = known && (charset == 0 || charset == 1);
  const Integer length = info.ColumnLength();
  // From bytes to characters: a length of 40 in a set of up to 4 bytes per character gives 10. The
  // max guards against a divisor of 0.
  const Integer characters = length / std::max(db->GetMaxBytesPerChar(charset), 1);
  const Integer attachment = db->GetAttachmentID();
  // The server converts here, so the slot is sized for the connection's character set: 10
  // characters at up to 4 bytes each need 40 bytes, even if the column itself uses 10. In the
  // other cases the column's own length stays, and texts are UTF-8 only for a Unicode column over
  // a Unicode or NONE connection.
  if (db->IsUnicodeConnection() && !unicodeColumn && !bytesColumn)
    info.SetTextEncoding(characters, true,
                         characters * db->GetMaxBytesPerChar(db->GetConnectCharsetID()), db,
                         attachment);
  else
    info.SetTextEncoding(characters, unicodeColumn && db->IsUnicodeOrNoneConnection(), length, db,
                         attachment);
}
