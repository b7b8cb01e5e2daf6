// The shared vocabulary of the dataset model: field types, dataset states,
// data events, record-buffer and bookmark types, the error family and its
// texts. The classes live in Fields.h, FieldTypes.h, DataSet.h, DataLinks.h
// and Params.h.
#pragma once

#include <functional>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/System.h"
#include "platform/runtime/TypInfo.h"

// Forward declarations are enough here, since the event types below only pass pointers to these
// classes.
class TDataSet;
class TField;

// The order is part of the contract: `FieldTypeName` uses the value as an index, from `ftUnknown`
// at 0 to `ftOraInterval` at 41. A new type has to go into the same position here, in the runtime
// list below and in the name table in DB.cpp.
enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval
};
using enum TFieldType;
// Repeats the enumerators in their declared order; change it together with the enumeration.
RUNTIME_ENUM_TYPE(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean,
                  ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes,
                  ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
                  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray,
                  ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch,
                  ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo, ftOraTimeStamp,
                  ftOraInterval)

// "String", "SmallInt", ... as the error texts name the types.
AnsiString FieldTypeName(TFieldType type);
// Covers the memo, graphic and OLE types as well as `ftBlob`, but not `ftBytes` and `ftVarBytes`.
// A type added to the enumeration counts as no blob until the switch in DB.cpp lists it.
bool IsBlobType(TFieldType type);

// The names of a list such as "A;B;C", trimmed, without empty ones.
std::vector<AnsiString> SplitFieldNames(const AnsiString& names);

// `dsInactive` is the zero value, so a zero-initialised state means a closed dataset. Code that
// asks whether a row is being changed should test for the particular states, since being open and
// being editable are different things.
enum class TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening
};
using enum TDataSetState;
// Has to list the same states in the same order as the enumeration above.
RUNTIME_ENUM_TYPE(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields,
                  dsFilter, dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc,
                  dsOpening)

inline bool IsEditMode(TDataSetState state) {
  // Wider than a test for `dsEdit` and `dsInsert`, because entering a search key in `dsSetKey`
  // also counts. The calculation and filter states do not.
  return state == dsEdit || state == dsInsert || state == dsSetKey;
}

// An event travels with a `TEventInfo` whose meaning depends on the event, so a receiver must look
// at the event before it casts the argument.
enum class TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  dePropertyChange,
  deFieldListChange,
  deFocusControl,
  deParentScroll,
  deConnectChange,
  deReconcileError,
  deDisabledStateChange
};
using enum TDataEvent;

// The argument of a data event: the field of deFieldChange and
// deRecordChange, the address of a TField* for deFocusControl, the scroll
// distance of deDataSetScroll, 0/1 for deDisabledStateChange.
using TEventInfo = intptr_t;

// `fkData` is the zero value, which makes a plain data field the default of a zero-initialised
// kind.
enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
using enum TFieldKind;
RUNTIME_ENUM_TYPE(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)

// A record buffer: a block of GetRecordSize bytes laid out by the dataset.
using TRecordBuffer = char*;

// The direction of a record fetch: the same row again, the one after or the one before.
enum class TGetMode { gmCurrent, gmNext, gmPrior };
using enum TGetMode;
// Running off either end has its own results, `grBOF` and `grEOF`, so a caller can tell the end of
// the data from a failed read, `grError`.
enum class TGetResult { grOK, grBOF, grEOF, grError };
using enum TGetResult;
// Tells a real row from the positions before the first and after the last, and from a row just
// inserted.
enum class TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
using enum TBookmarkFlag;

// Used as a set, so both wishes can be combined. As in the VCL, `rmExact` insists on finding the
// same record, and without it a neighbouring one will do.
enum class TResyncModeItem { rmExact, rmCenter };
using enum TResyncModeItem;
using TResyncMode = TSet<TResyncModeItem>;

// Handed to a `TDataSetErrorEvent` by reference: the handler answers by changing it. In the VCL
// `daFail` reports the error, `daAbort` gives up silently and `daRetry` tries the operation again.
enum class TDataAction { daFail, daAbort, daRetry };
using enum TDataAction;

// An empty set asks for the strictest match, with the case respected and the whole value compared.
enum class TLocateOption { loCaseInsensitive, loPartialKey };
using enum TLocateOption;
using TLocateOptions = TSet<TLocateOption>;

// The second option is a negative one: including `foNoPartialCompare` switches partial matching
// off, while an empty set leaves it on.
enum class TFilterOption { foCaseInsensitive, foNoPartialCompare };
using enum TFilterOption;
using TFilterOptions = TSet<TFilterOption>;
RUNTIME_ENUM_TYPE(TFilterOption, foCaseInsensitive, foNoPartialCompare)
RUNTIME_SET_TYPE(TFilterOptions, TFilterOption)

enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
using enum TUpdateStatus;
// Not interchangeable with `TUpdateStatus`, which has an extra first value: `usModified` is 1 but
// `ukModify` is 0, so a cast between the two would pick the wrong operation.
enum class TUpdateKind { ukModify, ukInsert, ukDelete };
using enum TUpdateKind;
using TUpdateKinds = TSet<TUpdateKind>;

// A single choice and not a set, hence the separate value for reading and writing together.
enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };
using enum TBlobStreamMode;

// Combined in a set per field. In the VCL these steer generated SQL: whether the field is written,
// and whether it helps to find the row.
enum class TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using enum TProviderFlag;
using TProviderFlags = TSet<TProviderFlag>;
RUNTIME_ENUM_TYPE(TProviderFlag, pfInUpdate, pfInWhere, pfInKey, pfHidden)
RUNTIME_SET_TYPE(TProviderFlags, TProviderFlag)

// A bookmark is a copy of the dataset's bookmark data; empty stands for
// "no bookmark". Bookmarks are values: FreeBookmark merely empties one.
using TBookmarkStr = AnsiString;
using TBookmark = TBookmarkStr;

// The native form of dates and times in record buffers: days since
// 01.01.0001 plus one (ftDate), milliseconds of the day (ftTime),
// milliseconds since the start of day 1 (ftDateTime).
union TDateTimeRec {
  // The members share their storage, so only the one that matches the field's type may be read.
  // 02.01.0001 is stored as 2.
  Integer Date;
  // A whole day is 86,400,000 milliseconds, which fits a 32-bit integer; noon is 43,200,000.
  Integer Time;
  // A 32-bit integer would overflow after less than 25 days of milliseconds. A double holds whole
  // milliseconds exactly far beyond the dates in use.
  double DateTime;
};

// Events.
using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet* dataSet, EDatabaseError* e, TDataAction& action)>;
using TFilterRecordEvent = std::function<void(TDataSet* dataSet, bool& accept)>;
using TFieldNotifyEvent = std::function<void(TField* sender)>;
using TFieldGetTextEvent = std::function<void(TField* sender, AnsiString& text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField* sender, const AnsiString& text)>;
RUNTIME_METHOD_TYPE(TDataSetNotifyEvent)
RUNTIME_METHOD_TYPE(TDataSetErrorEvent)
RUNTIME_METHOD_TYPE(TFilterRecordEvent)
RUNTIME_METHOD_TYPE(TFieldNotifyEvent)
RUNTIME_METHOD_TYPE(TFieldGetTextEvent)
RUNTIME_METHOD_TYPE(TFieldSetTextEvent)

// The texts of the model's errors.
namespace DBConsts {
// The placeholders are filled through `DatabaseErrorFmt`, so the arguments must agree with them in
// number, order and type. Texts without a placeholder can go straight to `DatabaseError`.
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
// Takes the field's name, then the expected type, then the actual one; `FieldTypeName` supplies
// type names in this form.
inline constexpr const char* SFieldTypeMismatch =
    "Type mismatch for field '%s', expecting: %s actual: %s";
// The sizes are `%d` and need integers, unlike the type names above.
inline constexpr const char* SFieldSizeMismatch =
    "Size mismatch for field '%s', expecting: %d actual: %d";
inline constexpr const char* SInvalidFieldSize = "Invalid field size";
inline constexpr const char* SInvalidFieldKind = "Invalid FieldKind";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* SFieldValueError = "Invalid value for field '%s'";
// The value comes before the field here, and the limits are `%s`, so numbers must be turned into
// text first: "300 is not a valid value for field 'X'. The allowed range is 0 to 255".
inline constexpr const char* SFieldRangeError =
    "%s is not a valid value for field '%s'. The "
    "allowed range is %s to %s";
inline constexpr const char* SFieldOutOfRange = "Value of field '%s' is out of range";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SFieldIndexError = "Field index out of range";
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* SFieldNameMissing = "Field name missing";
inline constexpr const char* SLookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr const char* SDataSetMissing = "Field '%s' has no dataset";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetUnidirectional =
    "Operation not allowed on a unidirectional dataset";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SBookmarkNotFound = "Bookmark not found";
// The rejected text goes first and the field's name second, the same order in the float and
// boolean texts below.
inline constexpr const char* SInvalidIntegerValue =
    "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* SInvalidFloatValue =
    "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
// Names only the rejected value: passing a field's name first would print it as the GUID.
inline constexpr const char* SInvalidGuidValue = "'%s' is not a valid GUID value";
inline constexpr const char* SNotReplicatable = "Operation not allowed on a nested dataset";
inline constexpr const char* SParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* SInvalidVersion = "Unable to load bind parameters";
// These two are not errors but the words for boolean values.
inline constexpr const char* STextTrue = "True";
inline constexpr const char* STextFalse = "False";
}  // namespace DBConsts

// Raises EDatabaseError with the message, prefixed with "<name>: " when the
// component has a name.
[[noreturn]] void DatabaseError(const AnsiString& message, TComponent* component = nullptr);
// The component serves only to prefix its name and may be left out. As the function never returns,
// a caller needs no return statement after it.
[[noreturn]] void DatabaseErrorFmt(const AnsiString& format, std::initializer_list<TVarRec> args,
                                   TComponent* component = nullptr);
