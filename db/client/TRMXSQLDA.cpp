/*
 * Holds the values that pass between the program and the server in the client library's XSQLDA
 * structure, for parameters and for result columns. An area owns the record memory, the variables
 * and the name indexes, and a variable owns the data buffer and null indicator its record points
 * to. The order is Resize for the memory, then names, then AfterDescribe for types and buffers,
 * after which getters convert out of the record and setters write into it. A setter on a parameter
 * reaches the occurrences of the same name through SameNamed. Values set before the server has
 * described a parameter are marked, and ApplyPendingSettings stores them again in the form the
 * described type needs.
 */
#include "db/client/TRMXSQLDA.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "db/client/SqlTxtRtns.h"
#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMBlobStream.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/client/TRMQuery.h"
#include "db/client/TRMTransaction.h"
#include "db/client/pTRMArray.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/MathUtils.h"

namespace {

// Day counts between the client's day 0 (17.11.1858) and the runtime's.
constexpr Integer kDateDelta = 15018;
// Two counts are needed because TDateTime has its day 0 at 30.12.1899, while TTimeStamp counts
// days with 1 as 01.01.0001. The two deltas therefore differ by 693594, the distance between those
// origins.
constexpr Integer kTimeStampDelta = 678576;
// The server counts times of day in 1/10000 s.
constexpr double kTimeUnitsPerDay = 864000000.0;
// Character set id written into sqlsubtype whenever a text is stored as UTF-8, so that the record
// names the encoding of its bytes.
constexpr Integer kUnicodeFss = 3;

// The index is the exponent. 10^18 is the last power of ten that fits a signed 64-bit integer, so
// the table ends there and code that indexes it directly must clamp or check first.
const Int64 kPow10[19] = {1LL,
                          10LL,
                          100LL,
                          1000LL,
                          10000LL,
                          100000LL,
                          1000000LL,
                          10000000LL,
                          100000000LL,
                          1000000000LL,
                          10000000000LL,
                          100000000000LL,
                          1000000000000LL,
                          10000000000000LL,
                          100000000000000LL,
                          1000000000000000LL,
                          10000000000000000LL,
                          100000000000000000LL,
                          1000000000000000000LL};

// Raises client error 33, the conversion error, for an exponent outside 0 to 18, so a scale the
// table can't cover ends in an exception and not in a read past its end.
Int64 Pow10(Integer exponent) {
  if (exponent < 0 || exponent > 18)
    RaiseClientError(33);
  return kPow10[exponent];
}

// Being noreturn, it may end a catch block or a default case in functions that return a value,
// without a dummy return after it.
[[noreturn]] void ConversionError() {
  RaiseClientError(33);
}

// Expects a type without the nullable bit: SQL_LONG with its low bit set would not match. The
// boolean types are not counted as numeric.
bool IsNumericSqlType(Integer t) {
  return t == SQL_FLOAT || t == SQL_DOUBLE || t == SQL_D_FLOAT || t == SQL_LONG || t == SQL_SHORT ||
         t == SQL_INT64;
}

bool IsDateType(Integer t) {
  return t == SQL_TIMESTAMP || t == SQL_TYPE_DATE || t == SQL_TYPE_TIME;
}

// The range test comes before the cast to Byte, since an id such as 259 would otherwise wrap to 3
// and match a wrong set. Without a database the answer is false, so a true result also proves that
// db is not null.
bool IsUnicodeId(TTRMDatabase* db, Integer id) {
  return db && id >= 0 && id < 256 && db->GetUnicodeCharsets().Contains(static_cast<Byte>(id));
}

// A text for a text blob parameter goes as UTF-8: to a Unicode column, and
// over a Unicode connection to any text column of a character set, which the
// server then converts.
bool TextBlobTakesUtf8(TTRMDatabase* db, Integer subtype, Integer scale) {
  // For a text blob the character set id travels in sqlscale, and its low byte is tested against
  // the Unicode sets. The first alternative needs subtype 1 and a set id of 2 or more, so ids 0
  // and 1 get UTF-8 only if the second test accepts them.
  return db && ((db->GetTextBlobCharsetSupport() && db->IsUnicodeCharset() && subtype == 1 &&
                 scale >= 2) ||
                IsUnicodeId(db, scale & 0xFF));
}

// Removes trailing blanks and control characters. The cast to unsigned matters: where char is
// signed, bytes from 128 up are negative and would be stripped as if they were below 32.
AnsiString TrimRightControl(AnsiString s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
    s.pop_back();
  return s;
}

WideString TrimRightControl(WideString s) {
  while (!s.empty() && s.back() <= 32)
    s.pop_back();
  return s;
}

// Integer quotient rounded to nearest, halves to even.
Int64 DivRoundEven(Int64 value, Int64 divisor) {
  // The divisor must be positive. 25 / 10 gives quotient 2 with an exact half and stays 2, 35 / 10
  // gives 3 and becomes 4, and -35 / 10 becomes -4. Doubling the remainder cannot overflow for
  // divisors up to 10^18, as it stays below 2 x 10^18.
  Int64 q = value / divisor;
  Int64 r = value % divisor;
  Int64 twice = (r < 0 ? -r : r) * 2;
  if (twice > divisor || (twice == divisor && (q % 2 != 0)))
    q += value < 0 ? -1 : 1;
  return q;
}

// An overflowing product raises the conversion error instead of wrapping into a wrong value.
Int64 MulChecked(Int64 value, Int64 factor) {
  Int64 result;
  if (__builtin_mul_overflow(value, factor, &result))
    ConversionError();
  return result;
}

// The null indicator of a record: allocated while the record is nullable.
void EnsureIndicator(XSQLVAR* record) {
  // calloc leaves the indicator at 0, which means not null, and matches the free in FreeIndicator.
  // An existing indicator keeps its value.
  if (!record->sqlind)
    record->sqlind = static_cast<ISC_SHORT*>(std::calloc(1, sizeof(ISC_SHORT)));
}

void FreeIndicator(XSQLVAR* record) {
  // Clearing the pointer lets a second call pass harmlessly and lets EnsureIndicator allocate
  // again later.
  std::free(record->sqlind);
  record->sqlind = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// TTRMXSQLVAR

TTRMXSQLVAR::TTRMXSQLVAR(TTRMQuery* query, TTRMXSQLDA* area) : FOwnerQuery(query), FArea(area) {}

TTRMXSQLVAR::~TTRMXSQLVAR() {
  FreeBuffers();
}

void TTRMXSQLVAR::FreeBuffers() {
  // A variable has no record until Resize of its area assigns one. FDataSize must go back to 0
  // together with the buffer, because ResizeData trusts it to know which bytes are new.
  if (!FRecord)
    return;
  std::free(FRecord->sqldata);
  FRecord->sqldata = nullptr;
  FDataSize = 0;
  FreeIndicator(FRecord);
}

// Only bytes beyond the old size are zeroed; the rest keeps its content. When realloc fails, the
// old buffer is still owned by the record, because sqldata and FDataSize are changed last. The
// size must be at least 1, since realloc to 0 may return null and would be taken for lack of
// memory; callers here round empty values up to one byte.
void TTRMXSQLVAR::ResizeData(Integer bytes) {
  if (bytes == FDataSize && FRecord->sqldata)
    return;
  void* data = std::realloc(FRecord->sqldata, static_cast<size_t>(bytes));
  if (!data)
    throw EOutOfResources("Out of memory");
  if (bytes > FDataSize)
    std::memset(static_cast<char*>(data) + FDataSize, 0, bytes - FDataSize);
  FRecord->sqldata = static_cast<ISC_SCHAR*>(data);
  FDataSize = bytes;
}

TTRMDatabase* TTRMXSQLVAR::Database() const {
  return FOwnerQuery ? FOwnerQuery->Database() : nullptr;
}

Integer TTRMXSQLVAR::Dialect() const {
  TTRMDatabase* db = Database();
  // Without a database dialect 3 is assumed, so 64-bit values and scaled integers are used.
  return db ? db->SQLDialect() : 3;
}

bool TTRMXSQLVAR::IsResultVar() const {
  return !FArea->ForParams();
}

bool TTRMXSQLVAR::IsUserParam() const {
  // Compares areas by address, because the query has two parameter areas: the user's parameters
  // and the statement's own. ForParams alone could not tell them apart.
  return FOwnerQuery && FArea == FOwnerQuery->FUserParams.get();
}

TTRMXSQLVAR* TTRMXSQLVAR::StatementNamesake() const {
  if (!FOwnerQuery || !FOwnerQuery->FStatementParams)
    return nullptr;
  // The name may occur several times in the statement's area, so the positions are collected and
  // sorted before one is picked; the index gives no promise of position order here. Entries at or
  // beyond the current count are left out.
  TTRMXSQLDA* area = FOwnerQuery->FStatementParams.get();
  std::vector<Integer> places;
  auto range = area->FNameIndex.equal_range(FVarName);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second < area->Count())
      places.push_back(it->second);
  if (places.empty())
    return nullptr;
  // A name used twice may stand for columns of different types and
  // character sets: each occurrence is the one at the same place.
  std::sort(places.begin(), places.end());
  // Counts the occurrences of the name before this one in its own area. With the name at user
  // positions 1 and 4 and at statement positions 0 and 3, the variable at 4 gets place 1 and so
  // statement position 3. If the statement has fewer occurrences, the first one serves.
  std::size_t place = 0;
  auto own = FArea->FNameIndex.equal_range(FVarName);
  for (auto it = own.first; it != own.second; ++it)
    if (it->second < FPosition)
      ++place;
  return area->Vars(places[place < places.size() ? place : 0]);
}

bool TTRMXSQLVAR::ColumnIsUnicode() const {
  return IsUnicodeId(Database(), FRecord->sqlsubtype & 0xFF);
}

const char* TTRMXSQLVAR::DataBytes() const {
  return FRecord->sqldata;
}

// --- The server's view of the variable -------------------------------------

Integer TTRMXSQLVAR::ServerType() {
  // Zero means the server has not described the statement yet. SetAsBoolean, SetAsVariant and
  // SetOwnText rely on it to mark the value for a second store after preparing.
  if (FOwnerQuery && !FOwnerQuery->Prepared())
    return 0;
  if (!IsUserParam())
    return FValueSet ? FDescribedType : SQLType();
  // A user parameter is not described itself, so it takes the type from its namesake in the
  // statement's area and keeps it. Later setters then still see the server's type, although
  // storing a value changes sqltype in the record.
  if (FDescribedType != 0)
    return FDescribedType;
  if (TTRMXSQLVAR* other = StatementNamesake())
    FDescribedType = other->FDescribedType != 0 ? other->FDescribedType : other->SQLType();
  else
    FDescribedType = SQLType();
  return FDescribedType;
}

Integer TTRMXSQLVAR::ServerScale() {
  if (!IsUserParam())
    return FValueSet ? Scale() : FDescribedScale;
  // Zero doubles as not known yet, so a scale that really is 0 is looked up again at each call,
  // while other scales are kept.
  if (FDescribedScale != 0)
    return FDescribedScale;
  if (TTRMXSQLVAR* other = StatementNamesake())
    FDescribedScale = static_cast<SmallInt>(other->FDescribedScale != 0 ? other->FDescribedScale
                                                                        : other->Scale());
  else
    FDescribedScale = static_cast<SmallInt>(Scale());
  return FDescribedScale;
}

Integer TTRMXSQLVAR::ServerSubtype() {
  if (FOwnerQuery && !FOwnerQuery->Prepared())
    return 0;
  if (!IsUserParam())
    return FValueSet ? FRecord->sqlsubtype : FDescribedSubType;
  // As with the scale, a subtype of 0 is never taken as cached and leads to a new lookup of the
  // namesake.
  if (FDescribedSubType != 0)
    return FDescribedSubType;
  if (TTRMXSQLVAR* other = StatementNamesake())
    FDescribedSubType = other->FDescribedSubType;
  else
    FDescribedSubType = SQLSubtype();
  return FDescribedSubType;
}

// --- Metadata ----------------------------------------------------------------

bool TTRMXSQLVAR::IsNullable() {
  // The low bit of sqltype is the nullable flag. Asking has a side effect: a nullable record
  // without an indicator gets one, so a caller may write to it afterwards.
  bool nullable = (FRecord->sqltype & 1) != 0;
  if (nullable)
    EnsureIndicator(FRecord);
  return nullable;
}

bool TTRMXSQLVAR::IsNull() const {
  // Blob bytes waiting in FBlobData count as a value whatever the record's indicator says, so this
  // test comes first.
  if (FBlobData)
    return false;
  // A result column has no value before a row was fetched. The row of an executed procedure is the
  // exception, as it can be ready while the record count is still 0.
  if (IsResultVar() && FOwnerQuery && FOwnerQuery->RecordCount() == 0 &&
      !(FOwnerQuery->StatementType() == SQLExecProcedure && FOwnerQuery->FProcRowReady))
    return true;
  if ((FRecord->sqltype & 1) && FRecord->sqlind && *FRecord->sqlind == -1)
    return true;
  // A type below 2 is only the nullable bit or nothing at all: no type was given to the variable
  // yet, which counts as null.
  return SQLType() < 2;
}

// A column's name and relation as the server gave them come in UTF-8 over a
// Unicode connection; callers compare them with the statement's own 8-bit
// texts (the column's alias, the names of tables and fields).
AnsiString TTRMXSQLVAR::SQLName() const {
  if (!FArea || FArea->ForParams())
    return AnsiString();
  return ServerName(AnsiString(FRecord->sqlname, FRecord->sqlname_length));
}

AnsiString TTRMXSQLVAR::RelationName() const {
  if (!FArea || FArea->ForParams())
    return AnsiString();
  return ServerName(AnsiString(FRecord->relname, FRecord->relname_length));
}

AnsiString TTRMXSQLVAR::ServerName(const AnsiString& name) const {
  TTRMDatabase* db = Database();
  // Without a database the name is passed through as the record holds it.
  return db ? db->NameFromServer(name) : name;
}

AnsiString TTRMXSQLVAR::CharSetName() const {
  if (!FArea)
    return "UNKNOWN";
  return CharacterSetName(FRecord->sqlsubtype & 0xFF);
}

// --- Elementary changes -----------------------------------------------------

template <typename F>
void TTRMXSQLVAR::Propagate(F change) {
  // The change runs on each variable of the same name, or on this one alone when the name occurs
  // once or the area holds results. AfterChange follows once, when the new value is complete, on
  // the variable the caller addressed.
  for (TTRMXSQLVAR* var : FArea->SameNamed(this))
    change(var);
  AfterChange();
}

// The value reaches every occurrence of the name, so each one is set again
// for its own column once the server has described it.
void TTRMXSQLVAR::MarkSetBeforePrepare() {
  for (TTRMXSQLVAR* var : FArea->SameNamed(this))
    var->FSetBeforePrepare = true;
  // Lets the area be asked cheaply whether a second store is due; ApplyPendingSettings clears it
  // after its pass.
  FArea->FHasPending = true;
}

void TTRMXSQLVAR::AfterChange() {
  FValueSet = true;
  // A macro is part of the statement text, so a new value means that the text has to be built
  // again. Values are compared as text, and the comparison is skipped once the query already knows
  // of a change.
  if (FMacro && FOwnerQuery && !FOwnerQuery->MacrosChanged() &&
      VarToStr(AsVariant()) != VarToStr(FLastValue))
    FOwnerQuery->SetMacrosChanged();
}

void TTRMXSQLVAR::DoSetNull(bool value) {
  if (value) {
    // A variable without a type becomes an empty SQL_TEXT, so that a null sent to the server still
    // has a valid type. The nullable bit in sqltype is kept.
    if (SQLType() < 2) {
      FRecord->sqltype = static_cast<ISC_SHORT>(SQL_TEXT | (FRecord->sqltype & 1));
      FRecord->sqllen = 0;
      std::free(FRecord->sqldata);
      FRecord->sqldata = nullptr;
      FDataSize = 0;
    }
    // Must precede the write of -1, because it is what allocates the indicator. Setting the value
    // to not null only clears the indicator; data and type stay as they are.
    DoSetNullable(true);
    *FRecord->sqlind = -1;
  } else if ((FRecord->sqltype & 1) && FRecord->sqlind) {
    *FRecord->sqlind = 0;
  }
  FChanged = true;
}

void TTRMXSQLVAR::DoSetNullable(bool value) {
  if (value) {
    FRecord->sqltype |= 1;
    EnsureIndicator(FRecord);
  } else if (FRecord->sqltype & 1) {
    // The bit and the indicator go together: a record that is not nullable keeps no indicator
    // memory.
    FRecord->sqltype &= ~1;
    FreeIndicator(FRecord);
  }
}

void TTRMXSQLVAR::DoSetScale(Integer value) {
  FRecord->sqlscale = static_cast<ISC_SHORT>(value);
}

void TTRMXSQLVAR::DoStore(Integer type, Integer length, const void* bytes) {
  // Clears the indicator while the old type can still be judged. The scale then returns to 0, so a
  // setter with decimals must call SetScale after Store and not before it. The source bytes must
  // not lie in this variable's own buffer, because ResizeData may move it.
  if (IsNull())
    DoSetNull(false);
  FRecord->sqlscale = 0;
  if (length == 0) {
    // An empty value still gets a buffer of one byte, so sqldata is not null although the length
    // is 0.
    FRecord->sqllen = 0;
    ResizeData(1);
  } else {
    FRecord->sqllen = static_cast<ISC_SHORT>(length);
    ResizeData(length);
  }
  // Replaces the type but carries the nullable bit over, so the indicator and the flag stay in
  // step.
  FRecord->sqltype = static_cast<ISC_SHORT>(type | (FRecord->sqltype & 1));
  if (length > 0)
    std::memcpy(FRecord->sqldata, bytes, static_cast<size_t>(length));
  FChanged = true;
}

void TTRMXSQLVAR::DoCopyRecord(const XSQLVAR& source) {
  // The structure assignment also copies the source's two pointers. This record's own are saved
  // and put back, as both variables would otherwise own the same memory and free it twice.
  ISC_SCHAR* data = FRecord->sqldata;
  ISC_SHORT* ind = FRecord->sqlind;
  *FRecord = source;
  FRecord->sqldata = data;
  FRecord->sqlind = ind;
  if (source.sqlind) {
    EnsureIndicator(FRecord);
    *FRecord->sqlind = *source.sqlind;
  } else {
    FreeIndicator(FRecord);
  }
  // sqllen of a SQL_VARYING leaves out the two bytes of its length prefix: a length of 10 needs a
  // buffer of 12. For other types the length is the buffer size.
  Integer length = source.sqllen + ((source.sqltype & ~1) == SQL_VARYING ? 2 : 0);
  ResizeData(length > 0 ? length : 1);
  if (length > 0 && source.sqldata)
    std::memcpy(FRecord->sqldata, source.sqldata, static_cast<size_t>(length));
  FChanged = true;
}

void TTRMXSQLVAR::Store(Integer type, Integer length, const void* bytes) {
  Propagate([&](TTRMXSQLVAR* v) { v->DoStore(type, length, bytes); });
}

void TTRMXSQLVAR::SetIsNull(bool value) {
  Propagate([&](TTRMXSQLVAR* v) { v->DoSetNull(value); });
}

void TTRMXSQLVAR::SetIsNullable(bool value) {
  Propagate([&](TTRMXSQLVAR* v) { v->DoSetNullable(value); });
}

void TTRMXSQLVAR::SetScale(Integer value) {
  Propagate([&](TTRMXSQLVAR* v) { v->DoSetScale(value); });
}

void TTRMXSQLVAR::SetAsXSQLVAR(const XSQLVAR& source) {
  Propagate([&](TTRMXSQLVAR* v) { v->DoCopyRecord(source); });
}

// --- Reading -------------------------------------------------------------------

Int64 TTRMXSQLVAR::IntegerValue() const {
  // Reads the stored number without its scale and without a null test. Callers must have checked
  // the type, because whatever is not listed is read as 8 bytes, and there must be a buffer.
  switch (SQLType()) {
    case SQL_SHORT:
    case SQL_BOOLEAN_SHORT:
      return *reinterpret_cast<const ISC_SHORT*>(FRecord->sqldata);
    case SQL_BOOLEAN:
      return *reinterpret_cast<const FB_BOOLEAN*>(FRecord->sqldata);
    case SQL_LONG:
      return *reinterpret_cast<const ISC_LONG*>(FRecord->sqldata);
    default:
      return *reinterpret_cast<const ISC_INT64*>(FRecord->sqldata);
  }
}

// v x 10^s of a scaled integer type.
double TTRMXSQLVAR::ScaledValue() const {
  Int64 v = IntegerValue();
  Integer s = Scale();
  if (s == 0)
    return static_cast<double>(v);
  // A stored 12345 with scale -2 gives 123.45. Dividing once by an exact power avoids the error of
  // repeated steps. Scales beyond 18 places are clamped to the end of the table here, where Pow10
  // would raise.
  if (s < 0)
    return static_cast<double>(static_cast<Extended>(v) / kPow10[std::min(-s, 18)]);
  return static_cast<double>(static_cast<Extended>(v) * kPow10[std::min(s, 18)]);
}

AnsiString TTRMXSQLVAR::RawText() const {
  // A varying text starts with a two-byte length, and the characters follow at offset 2. A fixed
  // text has no prefix and is taken at its full sqllen, padding included; trimming is left to the
  // callers.
  if (SQLType() == SQL_VARYING) {
    Integer length = *reinterpret_cast<const ISC_USHORT*>(FRecord->sqldata);
    return AnsiString(FRecord->sqldata + 2, static_cast<size_t>(length));
  }
  return AnsiString(FRecord->sqldata, static_cast<size_t>(FRecord->sqllen));
}

Integer TTRMXSQLVAR::AsInteger() const {
  if (IsNull())
    return 0;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      // The errors of the text conversion are turned into client error 33, so callers meet one
      // kind of error for any unsuitable value.
      try {
        return StrToInt(AsString());
      } catch (const Exception&) {
        ConversionError();
      }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      // Fractions are cut toward zero, not rounded: -2.9 becomes -2.
      return static_cast<Integer>(static_cast<Int64>(std::trunc(AsDouble())));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return static_cast<Integer>(AsInt64());
    case SQL_BOOLEAN_SHORT:
    case SQL_BOOLEAN:
      return static_cast<Integer>(IntegerValue());
    default:
      ConversionError();
  }
}

Int64 TTRMXSQLVAR::AsInt64() const {
  if (IsNull())
    return 0;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      try {
        return StrToInt64(AsString());
      } catch (const Exception&) {
        ConversionError();
      }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return static_cast<Int64>(std::trunc(AsDouble()));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      Int64 v = IntegerValue();
      Integer s = Scale();
      // The division cuts the decimals: 12399 with scale -2 is 123.99 and gives 123. A positive
      // scale multiplies instead, and a product outside 64 bits raises the conversion error.
      if (s < 0)
        return v / Pow10(-s);
      if (s > 0)
        return MulChecked(v, Pow10(s));
      return v;
    }
    default:
      ConversionError();
  }
}

double TTRMXSQLVAR::AsDouble() const {
  if (IsNull())
    return 0;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      try {
        return static_cast<double>(StrToFloat(AsString()));
      } catch (const Exception&) {
        ConversionError();
      }
    case SQL_FLOAT:
      return SingleToDouble(*reinterpret_cast<const float*>(FRecord->sqldata));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return *reinterpret_cast<const double*>(FRecord->sqldata);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return ScaledValue();
    case SQL_BOOLEAN_SHORT:
    case SQL_BOOLEAN:
      return IntegerValue() == 1 ? 1.0 : 0.0;
    default:
      ConversionError();
  }
}

Extended TTRMXSQLVAR::AsExtended() const {
  if (IsNull())
    return 0;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
      try {
        return StrToFloat(AsString());
      } catch (const Exception&) {
        ConversionError();
      }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return AsDouble();
    case SQL_SHORT:
    case SQL_LONG:
      return ScaledValue();
    case SQL_INT64: {
      // Computes in Extended from the start, because a 64-bit integer can have 19 digits and a
      // double keeps only 15 to 17 of them. Scale 0 takes the second return and multiplies by 1.
      Extended v = static_cast<Extended>(IntegerValue());
      Integer s = Scale();
      if (s < 0)
        return v / static_cast<Extended>(Pow10(-s));
      return v * static_cast<Extended>(Pow10(s));
    }
    default:
      ConversionError();
  }
}

Currency TTRMXSQLVAR::AsCurrency() const {
  // In dialect 3 a 64-bit value is rescaled with integers only, so no digit passes through a
  // floating type.
  if (SQLType() == SQL_INT64 && Dialect() >= 3) {
    if (!FRecord->sqldata)
      return Currency();
    Int64 v = IntegerValue();
    // 12345 with scale -2 gives s = 2 and 1234500, which is 123.45 with four decimals. 1234565
    // with scale -6 gives s = -2 and is divided by 100, which rounds 12345.65 to 12346, that is
    // 1.2346.
    Integer s = Scale() + 4;  // the currency's own four decimals
    if (s >= 0)
      return Currency::FromScaled(MulChecked(v, Pow10(s)));
    if (-s > 18)
      return Currency();
    return Currency::FromScaled(DivRoundEven(v, Pow10(-s)));
  }
  if (IsNull())
    return Currency();
  double scaled = std::nearbyint(AsDouble() * 10000.0);
  // Written as a negated comparison so that NaN fails it too. The bound lies just below the
  // largest 64-bit integer, which makes the cast that follows well defined.
  if (!(std::fabs(scaled) < 9.2e18))
    ConversionError();
  return Currency::FromScaled(static_cast<Int64>(scaled));
}

void TTRMXSQLVAR::AsBCD(TBcd& bcd) const {
  bcd = TBcd();
  if (SQLType() == SQL_INT64 && Dialect() >= 3) {
    if (!FRecord->sqldata)
      return;
    Int64 v = IntegerValue();
    Integer places = -Scale();
    if (places < 0) {
      v = MulChecked(v, Pow10(-places));
      places = 0;
    }
    // Negating in unsigned arithmetic also covers the smallest 64-bit integer, whose magnitude has
    // no signed counterpart.
    UInt64 magnitude = v < 0 ? 0 - static_cast<UInt64>(v) : static_cast<UInt64>(v);
    bcd.Precision = 32;
    bcd.SignSpecialPlaces = static_cast<Byte>((v < 0 ? BcdSignBit : 0) | (places & BcdPlacesMask));
    // Digits fill the 32 places from the right, two to a byte, with even places in the high half.
    // For 12345 the 5 goes to place 31, the low half of byte 15, and the 4 to place 30, its high
    // half; unused places stay 0.
    for (Integer digit = 31; digit >= 0 && magnitude > 0; --digit) {
      Byte d = static_cast<Byte>(magnitude % 10);
      magnitude /= 10;
      bcd.Fraction[digit / 2] |= (digit % 2 == 0) ? static_cast<Byte>(d << 4) : d;
    }
    return;
  }
  if (!CurrToBCD(AsCurrency(), bcd, 32, 4))
    ConversionError();
}

TBcd TTRMXSQLVAR::AsBCD() const {
  TBcd bcd;
  AsBCD(bcd);
  return bcd;
}

TTimeStamp TTRMXSQLVAR::AsTimeStamp() const {
  if (IsNull())
    return TTimeStamp();
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING: {
      TDateTime value;
      if (!TryStrToDate(AsString(), value))
        ConversionError();
      return DateTimeToTimeStamp(value);
    }
    case SQL_TIMESTAMP: {
      auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(FRecord->sqldata);
      // A timestamp counts whole milliseconds, so the server's time units are divided by 10: noon
      // is 432000000 units and becomes 43200000. A tenth of a millisecond is lost here but not in
      // AsDateTime.
      return MakeTimeStamp(ts->timestamp_date + kTimeStampDelta,
                           static_cast<Integer>(ts->timestamp_time / 10));
    }
    case SQL_TYPE_DATE:
      return MakeTimeStamp(*reinterpret_cast<const ISC_DATE*>(FRecord->sqldata) + kTimeStampDelta,
                           0);
    case SQL_TYPE_TIME:
      return MakeTimeStamp(
          0, static_cast<Integer>(*reinterpret_cast<const ISC_TIME*>(FRecord->sqldata) / 10));
    default:
      ConversionError();
  }
}

TDateTime TTRMXSQLVAR::AsDateTime() const {
  if (IsNull())
    return 0;
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING: {
      TDateTime value;
      if (!TryStrToDate(AsString(), value))
        ConversionError();
      return value;
    }
    case SQL_TIMESTAMP: {
      // From the server's units, so that parts of a millisecond stay.
      auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(FRecord->sqldata);
      const TDateTime date = ts->timestamp_date - kDateDelta;
      const TDateTime time = ts->timestamp_time / kTimeUnitsPerDay;
      // A TDateTime before day 0 counts its time of day away from zero. For 29.12.1899 06:00 the
      // server's day is 15017, so date is -1, time is 0.25 and the result must be -1.25; a plain
      // sum would give -0.75.
      return date >= 0 ? date + time : date - time;
    }
    case SQL_TYPE_DATE:
      return *reinterpret_cast<const ISC_DATE*>(FRecord->sqldata) - kDateDelta;
    case SQL_TYPE_TIME:
      return *reinterpret_cast<const ISC_TIME*>(FRecord->sqldata) / kTimeUnitsPerDay;
    default:
      ConversionError();
  }
}

void TTRMXSQLVAR::AttachBlobStream(TTRMBlobStream& stream) const {
  // Shared by reading and writing, so it leaves the mode and the blob ID to the caller. The
  // subtype comes from the record as it stands at the time of the call.
  stream.SetDatabase(Database());
  stream.SetTransaction(FOwnerQuery ? FOwnerQuery->Transaction() : nullptr);
  stream.SetSubType(static_cast<SmallInt>(FRecord->sqlsubtype));
}

void TTRMXSQLVAR::OpenBlobText(TTRMBlobStream& stream) const {
  AttachBlobStream(stream);
  stream.SetMode(bmRead);
  stream.SetBlobID(AsQuad());
  TTRMDatabase* db = Database();
  // The low byte of sqlscale is the character set id of a text blob. It is handed on only when the
  // database supports character sets for text blobs.
  if (db && db->GetTextBlobCharsetSupport())
    stream.SetCharSet(FRecord->sqlscale & 0xFF);
}

AnsiString TTRMXSQLVAR::BlobText() const {
  // Bytes that were set but not yet written are returned as they were stored, without a
  // conversion. Otherwise only a result column is read from the server, and a failure there gives
  // the placeholder text, so asking for a blob's text doesn't raise.
  if (FBlobData)
    return AnsiString(static_cast<const char*>(FBlobData->Memory()),
                      static_cast<size_t>(FBlobData->Size()));
  if (FArea->ForParams() || !FOwnerQuery)
    return "(BLOB)";
  try {
    FOwnerQuery->AutoStartTransaction();
    TTRMBlobStream stream;
    OpenBlobText(stream);
    return stream.AsString();
  } catch (...) {
    return "(BLOB)";
  }
}

AnsiString TTRMXSQLVAR::AsString() const {
  if (IsNull())
    return AnsiString();
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING: {
      AnsiString text = RawText();
      TTRMDatabase* db = Database();
      // ColumnIsUnicode is false without a database, which is why db is used here without a test
      // of its own.
      if (ColumnIsUnicode() && db->IsUnicodeOrNoneCharset())
        text = Utf8ToAnsi(text);
      if (FOwnerQuery && FOwnerQuery->Options.Contains(qoTrimCharFields))
        text = TrimRightControl(text);
      return text;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return FloatToStr(AsDouble());
    case SQL_SHORT:
    case SQL_LONG:
      return Scale() == 0 ? IntToStr(AsInteger()) : FloatToStr(AsDouble());
    case SQL_INT64:
      // Places the decimal separator in the digits of the integer itself, so a scaled 64-bit value
      // shows the digits it has, where a detour through double could round them.
      return Scale() == 0
                 ? IntToStr(AsInt64())
                 : ScaledInt64ToText(-Scale(), FormatSettings.DecimalSeparator, IntegerValue());
    case SQL_TIMESTAMP:
      return DateTimeToStr(AsDateTime());
    case SQL_TYPE_DATE:
      return DateToStr(AsDateTime());
    case SQL_TYPE_TIME:
      return TimeToStr(AsDateTime());
    case SQL_BLOB:
      return BlobText();
    case SQL_ARRAY:
      return "(ARRAY)";
    case SQL_BOOLEAN_SHORT:
    case SQL_BOOLEAN:
      return AsBoolean() ? "True" : "False";
    default:
      ConversionError();
  }
}

WideString TTRMXSQLVAR::AsWideString() const {
  // The text as it was set, kept because the 8-bit form in the record may have lost characters.
  // SetOwnText drops it on a later 8-bit input or when it has been encoded as UTF-8.
  if (!FWideText.empty())
    return FWideText;
  if (IsNull())
    return WideString();
  TTRMDatabase* db = Database();
  if (!db || !db->IsUnicodeOrNoneCharset())
    return AnsiToWide(AsString());
  Integer type = SQLType();
  if ((type == SQL_TEXT || type == SQL_VARYING) && ColumnIsUnicode()) {
    WideString text = Utf8Decode(RawText());
    if (FOwnerQuery && FOwnerQuery->Options.Contains(qoTrimCharFields))
      text = TrimRightControl(text);
    return text;
  }
  if (type == SQL_BLOB && !FBlobData && !FArea->ForParams() && FOwnerQuery) {
    try {
      TTRMBlobStream stream;
      OpenBlobText(stream);
      return stream.AsWideString();
    } catch (...) {
      return u"(BLOB)";
    }
  }
  return AnsiToWide(AsString());
}

Variant TTRMXSQLVAR::AsVariant() const {
  if (IsNull())
    return Null();
  switch (SQLType()) {
    case SQL_TEXT:
    case SQL_VARYING: {
      if (ColumnIsUnicode())
        return Variant(AsWideString());
      // AsString's text of a column that is not Unicode, without asking
      // again whether it is Null or Unicode: every fetched text comes here.
      AnsiString text = RawText();
      if (FOwnerQuery && FOwnerQuery->Options.Contains(qoTrimCharFields))
        text = TrimRightControl(text);
      return Variant(std::move(text));
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Variant(AsDouble());
    case SQL_SHORT:
    case SQL_LONG:
      return Scale() == 0 ? Variant(AsInteger()) : Variant(AsDouble());
    case SQL_INT64:
      if (Scale() == 0)
        return Variant(static_cast<long long>(AsInt64()));
      // One to four decimals are divided in Extended and rounded to double only once at the end;
      // other scales take the way through AsDouble.
      if (Scale() >= -4 && Scale() < 0)
        return Variant(static_cast<double>(AsExtended()));
      return Variant(AsDouble());
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      return VarFromDateTime(AsDateTime());
    case SQL_BLOB:
      return Variant(AsString());
    case SQL_ARRAY:
      return Variant(AnsiString("(Array)"));
    case SQL_BOOLEAN_SHORT:
    case SQL_BOOLEAN:
      return Variant(AsBoolean());
    default:
      ConversionError();
  }
}

bool TTRMXSQLVAR::AsBoolean() const {
  if (IsNull())
    return false;
  switch (SQLType()) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_BOOLEAN_SHORT:
    case SQL_BOOLEAN:
      // Only a stored 1 is true. The scale is ignored, and other numbers such as 2 or -1 give
      // false.
      return IntegerValue() == 1;
    default:
      ConversionError();
  }
}

ISC_QUAD TTRMXSQLVAR::AsQuad() const {
  ISC_QUAD quad{};
  if (IsNull())
    return quad;
  Integer type = SQLType();
  // Only types whose data is an 8-byte ID pass; a null value of another type has already returned
  // the zero ID above.
  if (type != SQL_BLOB && type != SQL_ARRAY && type != SQL_QUAD)
    ConversionError();
  if (FRecord->sqldata)
    std::memcpy(&quad, FRecord->sqldata, sizeof quad);
  return quad;
}

TGUID TTRMXSQLVAR::AsGUID() const {
  TGUID guid;
  if (IsNull())
    return guid;
  Integer type = SQLType();
  if (type == SQL_VARYING || type == SQL_TEXT) {
    AnsiString raw = RawText();
    // Takes the raw bytes, not a printed form. A shorter value fills only the front of the GUID,
    // and a longer one is cut at its size. Types other than text leave the default GUID and raise
    // nothing.
    std::memcpy(&guid, raw.data(), std::min<size_t>(raw.size(), sizeof guid));
  }
  return guid;
}

// --- Writing -------------------------------------------------------------------

void TTRMXSQLVAR::SetAsInteger(Integer value) {
  Store(SQL_LONG, sizeof value, &value);
}

void TTRMXSQLVAR::SetAsSmallint(SmallInt value) {
  Store(SQL_SHORT, sizeof value, &value);
}

void TTRMXSQLVAR::SetAsBoolean(bool value) {
  // A native BOOLEAN takes no number: the server refuses the conversion.
  // Set before the statement is prepared, the flag is stored again once the
  // server has told the parameter's type.
  const Integer serverType = ServerType();
  if (serverType == SQL_BOOLEAN) {
    const FB_BOOLEAN flag = value ? FB_TRUE : FB_FALSE;
    Store(SQL_BOOLEAN, sizeof flag, &flag);
    return;
  }
  // When the type is still unknown, the flag goes in as a small integer and is marked.
  // ApplyPendingSettings then turns it into a native BOOLEAN if the server describes one.
  SetAsSmallint(value ? 1 : 0);
  if (serverType == 0 && FArea)
    MarkSetBeforePrepare();
}

void TTRMXSQLVAR::SetAsInt64(Int64 value) {
  if (Dialect() >= 3)
    Store(SQL_INT64, sizeof value, &value);
  else
    SetAsInteger(static_cast<Integer>(value));
}

void TTRMXSQLVAR::SetAsCurrency(const Currency& value) {
  if (Dialect() >= 3) {
    Store(SQL_INT64, sizeof value.Val, &value.Val);
    // Has to follow Store, which sets the scale to 0. The currency's inner integer is stored
    // unchanged: 12.5 is 125000 with scale -4.
    SetScale(-4);
  } else {
    SetAsDouble(value.ToDouble());
  }
}

void TTRMXSQLVAR::SetAsDouble(double value) {
  Store(SQL_DOUBLE, sizeof value, &value);
}

void TTRMXSQLVAR::SetAsExtended(Extended value) {
  Extended magnitude = std::fabs(value);
  // The negated comparison sends NaN and infinities to the double branch as well, together with
  // magnitudes of 10^18 and more, which leave no room for scaling.
  if (Dialect() < 3 || !(magnitude < 1e18L)) {
    SetAsDouble(static_cast<double>(value));
    return;
  }
  // The number of integer digits, by binary search over 10^0 .. 10^18.
  Integer lo = 0, hi = 18;
  while (lo < hi) {
    Integer mid = (lo + hi) / 2;
    if (magnitude >= static_cast<Extended>(kPow10[mid]))
      lo = mid + 1;
    else
      hi = mid;
  }
  Integer digits = lo;
  // Uses as many decimals as 18 digits allow. For 12.5 the search ends at 2 digits, the stored
  // integer is 12.5 x 10^16 and the scale is 2 - 18 = -16. For 0.5 it ends at 0 digits with scale
  // -18. The product stays within 10^18, so it fits 64 bits.
  Int64 stored = std::llroundl(value * static_cast<Extended>(kPow10[18 - digits]));
  Store(SQL_INT64, sizeof stored, &stored);
  SetScale(digits - 18);
}

void TTRMXSQLVAR::SetAsBCD(const TBcd& value) {
  if (Dialect() >= 3) {
    Int64 unscaled;
    Integer places;
    // A value whose digits don't fit a 64-bit integer raises the conversion error instead of being
    // rounded.
    if (!BcdToUnscaledInt64(value, unscaled, places))
      ConversionError();
    Store(SQL_INT64, sizeof unscaled, &unscaled);
    SetScale(-places);
  } else {
    Extended number;
    if (!BcdToExtended(value, number))
      ConversionError();
    SetAsExtended(number);
  }
}

void TTRMXSQLVAR::SetAsTimeStamp(const TTimeStamp& value) {
  ISC_TIMESTAMP ts;
  ts.timestamp_date = value.Date - kTimeStampDelta;
  // Milliseconds become the server's units of a tenth of a millisecond, the reverse of the
  // division in AsTimeStamp.
  ts.timestamp_time = static_cast<ISC_TIME>(value.Time) * 10;
  SetAsServerTimeStamp(ts);
}

void TTRMXSQLVAR::SetAsServerTimeStamp(const ISC_TIMESTAMP& value) {
  Store(SQL_TIMESTAMP, sizeof value, &value);
}

// Parts of a millisecond stay.
void TTRMXSQLVAR::SetAsDateTime(TDateTime value) {
  const TFineTimeStamp fine = DateTimeToFineTimeStamp(value);
  ISC_TIMESTAMP ts;
  ts.timestamp_date = fine.Date - kTimeStampDelta;
  // No factor of 10 here: the fine timestamp already counts in the server's units.
  ts.timestamp_time = static_cast<ISC_TIME>(fine.Time);
  SetAsServerTimeStamp(ts);
}

void TTRMXSQLVAR::SetAsTime(TDateTime value) {
  // Stored as a full timestamp, with the date part of the value still in it.
  SetAsDateTime(value);
}

void TTRMXSQLVAR::SetAsDate(TDateTime value) {
  // Cutting toward zero keeps the day for dates before day 0 too: -1.25 becomes -1, the same day
  // at midnight, where rounding down would give the day before.
  SetAsTimeStamp(DateTimeToTimeStamp(std::trunc(value)));
}

void TTRMXSQLVAR::SetAsQuad(const ISC_QUAD& value) {
  // Keeps the array type when the variable has it already; otherwise the ID is taken as that of a
  // blob.
  Store(SQLType() == SQL_ARRAY ? SQL_ARRAY : SQL_BLOB, sizeof value, &value);
}

void TTRMXSQLVAR::SetWrittenBlob(const ISC_QUAD& id) {
  for (TTRMXSQLVAR* var : FArea->SameNamed(this)) {
    // Other occurrences of the name are passed over when they hold bytes of their own, or when the
    // server doesn't expect a blob at their place and couldn't take an ID there.
    if (var != this && (var->FBlobData || var->ServerType() != SQL_BLOB))
      continue;
    // Done explicitly because IsNull answers false while FBlobData is held, so DoStore would leave
    // an old null indicator standing.
    var->DoSetNull(false);
    var->DoStore(var->SQLType() == SQL_ARRAY ? SQL_ARRAY : SQL_BLOB, sizeof id, &id);
  }
  AfterChange();
}

void TTRMXSQLVAR::SetAsGUID(const TGUID& value) {
  Store(SQL_TEXT, sizeof value, &value);
}

void TTRMXSQLVAR::LoadFromStream(TStream* stream) {
  // Only this variable takes the bytes, not its namesakes. They stay in FBlobData, the record
  // merely changes its type, and the query is told that it has blob data. The assignment to
  // sqltype also drops the nullable bit.
  if (!FBlobData)
    FBlobData = std::make_unique<TMemoryStream>();
  FBlobData->LoadFromStream(stream);
  if (FOwnerQuery)
    FOwnerQuery->MarkHasBlobData();
  FRecord->sqltype = SQL_BLOB;
  FChanged = true;
  AfterChange();
}

void TTRMXSQLVAR::SetBlobBytes(const AnsiString& bytes, Integer subtype, Integer scale) {
  if (!FBlobData)
    FBlobData = std::make_unique<TMemoryStream>();
  // The stream is reused, so a shorter text must not leave the tail of an earlier one. Subtype and
  // scale are written to the record because TextBlobTakesUtf8 and OpenBlobText read the character
  // set from them.
  FBlobData->Clear();
  if (!bytes.empty())
    FBlobData->WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  if (FOwnerQuery)
    FOwnerQuery->MarkHasBlobData();
  FRecord->sqltype = SQL_BLOB;
  FRecord->sqlsubtype = static_cast<ISC_SHORT>(subtype);
  FRecord->sqlscale = static_cast<ISC_SHORT>(scale);
  FChanged = true;
  AfterChange();
}

void TTRMXSQLVAR::SetAsString(const AnsiString& value) {
  SetText(value, WideString(), TextInput::Ansi, false);
}

void TTRMXSQLVAR::SetAsWideString(const WideString& value) {
  SetText(AnsiString(), value, TextInput::Wide, false);
}

void TTRMXSQLVAR::SetText(const AnsiString& ansi, const WideString& wide, TextInput input,
                          bool reapply) {
  // Each occurrence of the name encodes the text for its own column; one set
  // again after preparing is on its own.
  if (reapply) {
    SetOwnText(ansi, wide, input, true);
  } else {
    for (TTRMXSQLVAR* var : FArea->SameNamed(this))
      var->SetOwnText(ansi, wide, input, false);
  }
  AfterChange();
}

void TTRMXSQLVAR::SetOwnText(const AnsiString& ansi, const WideString& wide, TextInput input,
                             bool reapply) {
  // The server's type decides the encoding and the form of storage, not the type of the value held
  // so far. It is read before anything is stored, as storing changes the record that it may be
  // derived from.
  Integer type = ServerType();
  Integer subtype = ServerSubtype();
  Integer scale = ServerScale();
  TTRMDatabase* db = Database();
  auto unicodeText = [&] {
    return db && ((db->IsUnicodeCharset() && subtype >= 2) || IsUnicodeId(db, subtype & 0xFF));
  };

  bool utf8 = false;
  // The second store after preparing. For a text column that takes no UTF-8 the bytes from the
  // first store are already right, so it returns. Numeric and date types fall through to the
  // handling of empty texts and decimal separators below.
  if (reapply) {
    if (type == SQL_TEXT || type == SQL_VARYING) {
      utf8 = unicodeText();
      FSetBeforePrepare = false;
      if (!utf8)
        return;
    } else if (type == SQL_BLOB) {
      utf8 = true;
      FSetBeforePrepare = false;
    }
  } else if (!FMacro && db && db->IsUnicodeOrNoneCharset()) {
    // Keeps the wide original for a later second store, which then encodes it directly and not
    // from the 8-bit copy. An 8-bit input clears it, so AsWideString cannot return an outdated
    // text.
    FWideText = input == TextInput::Wide ? wide : WideString();
    if (type == 0) {
      FSetBeforePrepare = true;
      FArea->FHasPending = true;
    } else if (type == SQL_TEXT || type == SQL_VARYING) {
      utf8 = unicodeText();
      FSetBeforePrepare = false;
    } else if (type == SQL_BLOB) {
      utf8 = TextBlobTakesUtf8(db, subtype, scale);
      FSetBeforePrepare = false;
    }
  } else {
    FSetBeforePrepare = false;
  }

  AnsiString bytes;
  if (input == TextInput::Wide) {
    bytes = utf8 ? Utf8Encode(wide) : WideToAnsi(wide);
  } else if (!utf8) {
    bytes = ansi;
  } else if (!FWideText.empty()) {
    bytes = Utf8Encode(FWideText);
    FWideText.clear();
  } else {
    bytes = AnsiToUtf8(ansi);
  }

  // The length field of a record is a signed 16-bit number. An 8-bit text beyond it is sent as a
  // blob, while a wide one raises an error that names the component and the parameter.
  if (bytes.size() > 32767) {
    if (input == TextInput::Wide)
      throw Exception(Format("%s. Value for WideString Parameter \"%s\" too long",
                             {DottedComponentName(FOwnerQuery), FVarName}));
    type = SQL_BLOB;
  }
  if (type == SQL_BLOB) {
    SetBlobBytes(bytes, subtype, scale);
    return;
  }

  // An empty text is no number and no date, so for such parameters it stands for NULL. A text
  // column does receive the empty text.
  if (bytes.empty() && (IsNumericSqlType(type) || IsDateType(type))) {
    DoSetNull(true);
    if (utf8)
      FRecord->sqlsubtype = kUnicodeFss;
    return;
  }
  // The server expects a point, so a comma and the local separator are replaced: 1,5 is sent as
  // 1.5. Thousands separators are not recognised. Macros keep their text, since it becomes part of
  // the statement.
  if (!bytes.empty() && IsNumericSqlType(type) && !FMacro) {
    char separator = FormatSettings.DecimalSeparator;
    for (char& c : bytes)
      if (c == ',' || (separator != '.' && separator != ',' && c == separator))
        c = '.';
  }
  // A record key is raw bytes of fixed length. The value is padded with zero bytes, or cut, to the
  // described length and keeps its type: with a length of 8, a value of 3 bytes gets 5 zeros.
  AnsiString name = AnsiString(FRecord->sqlname, FRecord->sqlname_length);
  if (name == "DB_KEY" || name == "RDB$DB_KEY") {
    AnsiString key = bytes;
    key.resize(static_cast<size_t>(FRecord->sqllen), '\0');
    DoStore(SQLType(), FRecord->sqllen, key.data());
  } else {
    DoStore(SQL_TEXT, static_cast<Integer>(bytes.size()), bytes.data());
  }
  if (utf8)
    FRecord->sqlsubtype = kUnicodeFss;
}

void TTRMXSQLVAR::SetAsVariant(const Variant& value) {
  Integer serverType = ServerType();
  // Marked before the value is looked at, so whatever branch stores it, ApplyPendingSettings can
  // judge it again once the type is known.
  if (serverType == 0)
    MarkSetBeforePrepare();
  bool byRef = VarIsByRef(value);
  Variant v = byRef ? VarDereference(value) : value;
  // An array is one value whatever its elements are: the type mask below
  // would leave only the elements' type.
  if (VarIsArray(v)) {
    // An array column takes the elements. A blob, or a parameter not described yet, takes the
    // whole array packed into a stream. For other types the call returns without storing a value.
    if (IsArray()) {
      SetArrayValues(v);
    } else if (SQLType() == SQL_BLOB || SQLType() == SQL_ARRAY || serverType == 0) {
      TMemoryStream bytes;
      VariantArrayToStream(v, &bytes);
      LoadFromStream(&bytes);
    }
    return;
  }
  TVarType vt = VarType(v) & varTypeMask;
  if (byRef && vt == varOleStr)
    v = Variant(VarToWideStr(v));

  // A number for a date or timestamp column is read as a day count in TDateTime: 1.5 means
  // 31.12.1899 12:00. Changing vt as well sends it to the varDate case below.
  if (serverType == SQL_TIMESTAMP || serverType == SQL_TYPE_DATE) {
    switch (vt) {
      case varSmallint:
      case varInteger:
      case varInt64:
      case varSingle:
      case varDouble:
      case varCurrency:
      case varShortInt:
      case varWord:
      case varLongWord:
        v = VarFromDateTime(static_cast<double>(v));
        vt = varDate;
        break;
      default:
        break;
    }
  }

  switch (vt) {
    case varEmpty:
    case varNull:
      SetIsNull(true);
      break;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
      SetAsInteger(static_cast<Integer>(v));
      break;
    case varLongWord:
      SetAsInteger(static_cast<Integer>(static_cast<LongWord>(v)));
      break;
    case varSingle:
    case varDouble:
      SetAsDouble(static_cast<double>(v));
      break;
    case varCurrency:
      SetAsCurrency(static_cast<Currency>(v));
      break;
    case varDate:
      // A date value is shaped by the column: a DATE column gets it without the time of day. A
      // type not known yet gets the full timestamp.
      if (serverType == SQL_TYPE_TIME)
        SetAsTime(VarToDateTime(v));
      else if (serverType == SQL_TYPE_DATE)
        SetAsDate(VarToDateTime(v));
      else
        SetAsDateTime(VarToDateTime(v));
      break;
    case varOleStr:
      SetAsWideString(VarToWideStr(v));
      break;
    case varString:
      SetAsString(VarToStr(v));
      break;
    case varBoolean:
      // For other columns the flag goes in as the integer 1 or 0. If the type was unknown and
      // turns out to be BOOLEAN, ApplyPendingSettings converts that integer.
      if (byRef || serverType == SQL_BOOLEAN)
        SetAsBoolean(static_cast<bool>(v));
      else
        SetAsInteger(static_cast<bool>(v) ? 1 : 0);
      break;
    case varInt64:
      SetAsInt64(static_cast<long>(v));
      break;
    default:
      RaiseClientError(2);
  }
}

void TTRMXSQLVAR::AssignValue(TTRMXSQLVAR* source) {
  if (source->IsNull()) {
    SetIsNull(true);
    return;
  }
  if (source->IsArray() || IsArray())
    return;
  bool sourceBlob = source->SQLType() == SQL_BLOB;
  // Without a blob on either side the whole record is copied, which keeps the exact type, length
  // and scale without a conversion.
  if (!sourceBlob && SQLType() != SQL_BLOB) {
    SetAsXSQLVAR(*source->Data());
    return;
  }
  // Worked out before anything is stored, because SetAsQuad below changes the target's type. With
  // equal subtypes both streams skip the filter, so the content passes through unchanged.
  bool sameBlob = sourceBlob && SQLType() == SQL_BLOB && source->SQLSubtype() == SQLSubtype();
  AnsiString bytes;
  if (!sourceBlob) {
    bytes = AnsiString(source->DataBytes(), static_cast<size_t>(source->Data()->sqllen));
  } else {
    TTRMBlobStream stream;
    source->AttachBlobStream(stream);
    stream.SetMode(bmRead);
    if (sameBlob)
      stream.SetSkipFilter(true);
    stream.SetBlobID(source->AsQuad());
    bytes = stream.ReadAll();
  }
  TTRMXSQLVAR* namesake = IsUserParam() ? StatementNamesake() : nullptr;
  bool targetBlob = SQLType() == SQL_BLOB || (namesake && namesake->SQLType() == SQL_BLOB);
  if (!targetBlob) {
    Store(SQL_TEXT, static_cast<Integer>(bytes.size()), bytes.data());
    return;
  }
  // Turns the target into a blob variable first, as its record still has another type and only the
  // namesake says that a blob is wanted.
  if (SQLType() != SQL_BLOB)
    SetAsQuad(namesake->AsQuad());
  TTRMBlobStream stream;
  AttachBlobStream(stream);
  stream.SetMode(bmWrite);
  if (sameBlob)
    stream.SetSkipFilter(true);
  stream.WriteBuffer(bytes.data(), static_cast<LongInt>(bytes.size()));
  // The ID is stored only after the stream has been finalized, so the parameter refers to a blob
  // whose content is complete.
  stream.Finalize(false, true);
  SetAsQuad(stream.BlobID());
}

// ---------------------------------------------------------------------------
// TTRMXSQLDA

TTRMXSQLDA::TTRMXSQLDA(TTRMQuery* query, bool isParams)
    : FOwnerQuery(query), FForParams(isParams) {}

TTRMXSQLDA::~TTRMXSQLDA() {
  // The variables must go first: they free the buffers that the records in FRecordArea point to,
  // so they still need that memory.
  FVars.clear();
  std::free(FRecordArea);
}

TTRMXSQLVAR* TTRMXSQLDA::Vars(Integer index) const {
  // Checked against the current count, not the capacity. Variables left over from a larger earlier
  // use stay allocated but can't be reached; asking for one raises client error 23.
  if (index < 0 || index >= FVarCount)
    RaiseClientError(23);
  return FVars[static_cast<size_t>(index)].get();
}

void TTRMXSQLDA::Resize(Integer n) {
  // Names and cached lookups are dropped at each call, even when the size stays the same. The
  // caller either registers names again or lets AfterDescribe take them from the aliases.
  FNameIndex.clear();
  FRepeatedNames.clear();
  FLookupCache.clear();
  FVarCount = n;
  if (FCapacity < n) {
    size_t oldBytes = FCapacity > 0 ? XSQLDA_LENGTH(FCapacity) : 0;
    size_t newBytes = XSQLDA_LENGTH(n);
    void* memory = std::realloc(FRecordArea, newBytes);
    if (!memory)
      throw EOutOfResources("Out of memory");
    // Only the new part is zeroed; the old records keep their pointers to live buffers. The fresh
    // ones start with null pointers, which ResizeData and EnsureIndicator depend on.
    std::memset(static_cast<char*>(memory) + oldBytes, 0, newBytes - oldBytes);
    FRecordArea = static_cast<XSQLDA*>(memory);
    FRecordArea->version = SQLDA_VERSION1;
    for (Integer i = FCapacity; i < n; ++i)
      FVars.push_back(std::make_unique<TTRMXSQLVAR>(FOwnerQuery, this));
    // realloc may have moved the block, so the old variables need new record addresses as well as
    // the new ones. The variables themselves are separate heap objects and don't move.
    for (Integer i = 0; i < n; ++i)
      FVars[static_cast<size_t>(i)]->FRecord = &FRecordArea->sqlvar[i];
    FCapacity = n;
  }
  // Memory never shrinks: going from 5 to 2 keeps five variables and only lowers the counts seen
  // by the server. An area that was always empty has no record block to write to.
  if (FCapacity > 0) {
    FRecordArea->sqln = static_cast<ISC_SHORT>(n);
    FRecordArea->sqld = static_cast<ISC_SHORT>(n);
  }
}

AnsiString TTRMXSQLDA::UniqueName(const AnsiString& name) const {
  if (!HasName(name))
    return name;
  // A taken NAME becomes NAME1, then NAME2 and so on. A name of 31 characters gives up its end for
  // the number: with suffix 1 its first 30 characters stay.
  for (Integer suffix = 1;; ++suffix) {
    AnsiString candidate = name + IntToStr(suffix);
    // Keep within the 31 characters of a described name.
    if (candidate.size() > 31) {
      AnsiString tail = IntToStr(suffix);
      candidate = name.substr(0, 31 - tail.size()) + tail;
    }
    if (!HasName(candidate))
      return candidate;
  }
}

void TTRMXSQLDA::AfterDescribe() {
  // Names are made only for an area that has none, as for result columns after Resize. Parameters
  // registered earlier keep the names from the statement text.
  bool naming = FNameIndex.empty();
  TTRMDatabase* db = FOwnerQuery ? FOwnerQuery->Database() : nullptr;
  bool isUserArea = FOwnerQuery && this == FOwnerQuery->FUserParams.get();
  Integer generated = 0;
  for (Integer i = 0; i < FVarCount; ++i) {
    TTRMXSQLVAR* var = FVars[static_cast<size_t>(i)].get();
    XSQLVAR* rec = var->FRecord;
    // The server's answer is kept apart from the record, since later setters overwrite type,
    // length, scale and subtype there while ServerType and its companions must still know what was
    // described.
    var->FDescribedType = rec->sqltype & ~1;
    var->FDescribedLength = rec->sqllen;
    var->FDescribedScale = rec->sqlscale;
    var->FDescribedSubType = rec->sqlsubtype;
    var->FValueSet = true;

    if (naming) {
      AnsiString name(rec->aliasname, static_cast<size_t>(rec->aliasname_length));
      if (db)
        name = db->NameFromServer(name);
      bool write = false;
      if (name.empty()) {
        name = "F_" + IntToStr(++generated);
        write = true;
      }
      // Two columns with the same alias would hide each other in a lookup by name, so the later
      // one is renamed, and the new name is written back into the record within its 31 characters.
      if (HasName(name)) {
        name = UniqueName(name);
        write = true;
      }
      if (write) {
        std::memset(rec->aliasname, 0, sizeof rec->aliasname);
        std::memcpy(rec->aliasname, name.data(), std::min<size_t>(name.size(), 31));
        rec->aliasname_length = static_cast<ISC_SHORT>(std::min<size_t>(name.size(), 31));
      }
      RegisterName(name, i, true);
    }

    Integer type = rec->sqltype & ~1;
    switch (type) {
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_FLOAT:
      case SQL_DOUBLE:
      case SQL_D_FLOAT:
      case SQL_TIMESTAMP:
      case SQL_BLOB:
      case SQL_ARRAY:
      case SQL_QUAD:
      case SQL_TYPE_TIME:
      case SQL_TYPE_DATE:
      case SQL_INT64:
      case SQL_BOOLEAN_SHORT:
      case SQL_BOOLEAN:
      // The server's type of a NULL column and of a parameter it needs no
      // type for (":P is null"): it carries no data and takes any value.
      case SQL_NULL:
      case SQL_TEXT: {
        Integer bytes = rec->sqllen > 0 ? rec->sqllen : 1;
        var->ResizeData(bytes);
        std::memset(rec->sqldata, 0, static_cast<size_t>(bytes));
        break;
      }
      case SQL_VARYING:
        // Two more bytes for the length prefix. Clearing them makes the text empty until a row
        // arrives.
        var->ResizeData(rec->sqllen + 2);
        std::memset(rec->sqldata, 0, static_cast<size_t>(rec->sqllen + 2));
        break;
      default:
        // A user parameter may still be without a type here, because its values come from setters
        // and not from the server. Anywhere else an unknown type raises client error 30 with its
        // number.
        if (type < 2 && isUserArea)
          break;
        RaiseClientError(30, {type});
    }
    // Brings the indicator in line with the new description: an earlier null may have made the
    // record nullable, or the column may have become so.
    if (rec->sqltype & 1)
      EnsureIndicator(rec);
    else
      FreeIndicator(rec);
  }
}

void TTRMXSQLDA::RegisterName(const AnsiString& name, Integer index, bool keepCase) {
  AnsiString key = keepCase ? name : AsciiUpperCase(name);
  if (FForParams) {
    // The second occurrence of a name enters the first one too, and later ones add just
    // themselves. With a name at 0, 2 and 5 the list grows from nothing to 0 and 2, then to 0, 2
    // and 5. A name used once stays out, and SameNamed handles that case.
    if (FRepeatedNames.count(key)) {
      FRepeatedNames.emplace(key, index);
    } else if (auto it = FNameIndex.find(key); it != FNameIndex.end()) {
      FRepeatedNames.emplace(key, it->second);
      FRepeatedNames.emplace(key, index);
    }
  }
  FNameIndex.emplace(key, index);
  TTRMXSQLVAR* var = FVars[static_cast<size_t>(index)].get();
  var->FVarName = key;
  var->FPosition = index;
}

void TTRMXSQLDA::ForgetName(const AnsiString& name, Integer index) {
  // The name must be given in its stored form, as no case change is made here. Only the entry with
  // this index goes; other occurrences remain.
  auto range = FNameIndex.equal_range(name);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == index) {
      FNameIndex.erase(it);
      break;
    }
  auto repeated = FRepeatedNames.equal_range(name);
  for (auto it = repeated.first; it != repeated.second; ++it)
    if (it->second == index) {
      FRepeatedNames.erase(it);
      break;
    }
  // The cache holds pointers to variables by name, so an entry could go on answering for the
  // forgotten one.
  FLookupCache.clear();
}

std::vector<TTRMXSQLVAR*> TTRMXSQLDA::SameNamed(const TTRMXSQLVAR* var) const {
  std::vector<TTRMXSQLVAR*> result;
  if (FForParams && !var->FVarName.empty()) {
    auto range = FRepeatedNames.equal_range(var->FVarName);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second < FVarCount)
        result.push_back(FVars[static_cast<size_t>(it->second)].get());
  }
  // The result is never empty: a result column, a parameter without a name or one used a single
  // time stands for itself, so callers loop without a special case.
  if (result.empty())
    result.push_back(const_cast<TTRMXSQLVAR*>(var));
  return result;
}

TTRMXSQLVAR* TTRMXSQLDA::FindByName(const AnsiString& name) {
  // The cache key is the name exactly as the caller wrote it, so the quoting and case rules below
  // are worked out once per spelling. Only names found in this area are cached, not misses.
  if (auto it = FLookupCache.find(name); it != FLookupCache.end())
    return it->second;
  AnsiString key;
  // A quoted name keeps its case and loses its quotes. An unquoted one is turned to upper case
  // without a database, in dialect 1, or when the database asks for it and the name needs no
  // quoting; otherwise it must match exactly.
  if (!name.empty() && name[0] == '"') {
    key = name.size() >= 2 ? name.substr(1, name.size() - 2) : AnsiString();
  } else {
    TTRMDatabase* db = FOwnerQuery ? FOwnerQuery->Database() : nullptr;
    if (!db || db->SQLDialect() == 1 || (db->UpperOldNames && !IsIdentifierQuotingNeeded(name)))
      key = AsciiUpperCase(name);
    else
      key = name;
  }
  if (auto it = FNameIndex.find(key); it != FNameIndex.end() && it->second < FVarCount) {
    TTRMXSQLVAR* var = FVars[static_cast<size_t>(it->second)].get();
    FLookupCache[name] = var;
    return var;
  }
  // A name missing among the user's parameters may belong to the statement's own. Changed macros
  // are applied first, because they can alter the statement and with it those parameters.
  if (FOwnerQuery && this == FOwnerQuery->FUserParams.get()) {
    if (FOwnerQuery->MacrosChanged())
      FOwnerQuery->ApplyMacroChanges();
    if (FOwnerQuery->FStatementParams)
      return FOwnerQuery->FStatementParams->FindByName(name);
  }
  return nullptr;
}

void TTRMXSQLDA::AssignValues(TTRMXSQLDA* source) {
  for (Integer i = 0; i < source->Count(); ++i) {
    TTRMXSQLVAR* from = source->Vars(i);
    TTRMXSQLVAR* to = FindByName(from->Name());
    // Values are matched by name, not by position, and a source value without a counterpart here
    // is skipped.
    if (!to)
      continue;
    Integer fromType = from->SQLType(), toType = to->SQLType();
    bool fromBlobLike = fromType == SQL_BLOB || fromType == SQL_ARRAY;
    bool toBlobLike = toType == SQL_BLOB || toType == SQL_ARRAY;
    if (from->IsNull()) {
      to->SetAsVariant(Null());
    } else if (fromBlobLike && toBlobLike) {
      // Copies the ID only, so both variables refer to the same blob or array and no content is
      // read.
      to->SetAsQuad(from->AsQuad());
    } else if (fromType == SQL_INT64) {
      // A 64-bit value is copied as a record to keep its digits and scale. Storing 0 first takes
      // the blob type off the target, since AssignValue would otherwise write the number into a
      // new blob.
      if (toBlobLike)
        to->SetAsInt64(0);
      to->AssignValue(from);
    } else {
      to->SetAsVariant(from->AsVariant());
    }
  }
}

void TTRMXSQLDA::SetAllNull() {
  for (Integer i = 0; i < FVarCount; ++i) {
    XSQLVAR* rec = FVars[static_cast<size_t>(i)]->FRecord;
    // Records that are not nullable, or have no indicator, keep their value.
    if ((rec->sqltype & 1) && rec->sqlind)
      *rec->sqlind = -1;
  }
}

void TTRMXSQLDA::ClearModified() {
  for (Integer i = 0; i < FVarCount; ++i)
    FVars[static_cast<size_t>(i)]->FChanged = false;
}

void TTRMXSQLDA::ConvertNumericTexts() {
  for (Integer i = 0; i < FVarCount; ++i) {
    TTRMXSQLVAR* var = FVars[static_cast<size_t>(i)].get();
    Integer type = var->SQLType();
    if (var->FMacro || var->IsNull() || (type != SQL_TEXT && type != SQL_VARYING) ||
        !IsNumericSqlType(var->ServerType()))
      continue;
    // Storing the text again with the known numeric type lets SetOwnText turn a decimal comma into
    // a point and an empty text into NULL. The value stays a text, and the server converts it.
    var->SetText(var->AsString(), WideString(), TTRMXSQLVAR::TextInput::Ansi, true);
  }
}

void TTRMXSQLDA::ApplyPendingSettings() {
  // To be run once the statement is prepared: before that ServerType answers 0 and no conversion
  // below would find its target type.
  TTRMDatabase* db = FOwnerQuery ? FOwnerQuery->Database() : nullptr;
  for (Integer i = 0; i < FVarCount; ++i) {
    TTRMXSQLVAR* var = FVars[static_cast<size_t>(i)].get();
    if (!var->FSetBeforePrepare)
      continue;
    // A NULL is held as an empty text: stored again, it would become one.
    if (var->IsNull()) {
      var->FSetBeforePrepare = false;
      continue;
    }
    // The type held now shows how the value was set, and ServerType shows what is wanted. Texts
    // are encoded again for their column, an integer becomes a flag for a BOOLEAN, and a number
    // becomes a date counted in days. Where no case matches, the first store stands.
    Integer type = var->SQLType();
    if (type == SQL_TEXT || type == SQL_VARYING) {
      var->SetText(var->AsString(), WideString(), TTRMXSQLVAR::TextInput::Ansi, true);
    } else if ((type == SQL_SHORT || type == SQL_LONG) && var->ServerType() == SQL_BOOLEAN) {
      var->SetAsBoolean(var->AsInteger() != 0);
    } else if (IsNumericSqlType(type) && type != SQL_D_FLOAT && IsDateType(var->ServerType())) {
      var->SetAsDateTime(var->AsDouble());
    } else if (type == SQL_BLOB &&
               TextBlobTakesUtf8(db, var->ServerSubtype(), var->ServerScale())) {
      var->SetText(var->AsString(), WideString(), TTRMXSQLVAR::TextInput::Ansi, true);
    }
  }
  FHasPending = false;
}
