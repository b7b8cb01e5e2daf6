// Variant: a value that carries its own type, with the OLE type codes, Null
// and Empty, values held by reference, variant arrays, and the conversions,
// comparisons and arithmetic of the runtime.
//
// Operators combine two values by their classes (Empty, Null, Int, Real,
// Curr, Str, Bool, Date, Int64): Null propagates (except for three-valued
// "and"/"or"), 32-bit integer sums, differences and products that overflow
// become Doubles, text takes part as a number read with the format settings,
// and texts compare by their Windows-1251 byte codes. Null sorts before every
// other value.
#pragma once

#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

#include "platform/runtime/Currency.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/SqlTimSt.h"
#include "platform/runtime/System.h"

using TVarType = Word;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varDecimal = 0x000E;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varStrArg = 0x0048;
constexpr TVarType varString = 0x0100;
constexpr TVarType varAny = 0x0101;
// The two custom types: SQL time stamps and FMT BCD numbers (VarSQLTimeStamp()
// and VarFMTBcd() return them).
constexpr TVarType varSQLTimeStampType = 0x010F;
constexpr TVarType varFMTBcdType = 0x0110;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// Errors of the variant routines; all are EVariantError.
RUNTIME_EXCEPTION(EVariantInvalidOpError, EVariantError)
RUNTIME_EXCEPTION(EVariantTypeCastError, EVariantError)
RUNTIME_EXCEPTION(EVariantBadVarTypeError, EVariantError)
RUNTIME_EXCEPTION(EVariantBadIndexError, EVariantError)
RUNTIME_EXCEPTION(EVariantArrayCreateError, EVariantError)
RUNTIME_EXCEPTION(EVariantNotAnArrayError, EVariantError)
RUNTIME_EXCEPTION(EVariantArrayLockedError, EVariantError)

class TVarArray;
// Deletes an array where its type is complete (Variants.cpp).
struct TVarArrayDeleter {
  void operator()(TVarArray* array) const;
};
using TVarArrayPtr = std::unique_ptr<TVarArray, TVarArrayDeleter>;

class Variant {
 public:
  Variant() noexcept {}
  // Values without a payload (numbers, Booleans, dates, Null, Empty) copy
  // and move by their type and data alone, inline: script evaluation does
  // little else.
  // Delegating makes the copy a whole Variant before its payload is copied,
  // so that ~Variant undoes a payload copy that throws. Destroying the
  // union's member directly there instead makes clang call a std::variant
  // destructor that it never emits.
  Variant(const Variant& other) : Variant() {
    FType = other.FType;
    FData = other.FData;
    if (other.FPayload.index() != 0)
      CopyPayloadFrom(other);
  }
  Variant(Variant&& other) noexcept : FType(other.FType), FData(other.FData) {
    if (other.FPayload.index() != 0)
      MovePayloadFrom(other);
    other.FType = varEmpty;
  }
  Variant& operator=(const Variant& other) {
    if (FPayload.index() != 0 || other.FPayload.index() != 0)
      return AssignFrom(other);
    FType = other.FType;
    FData = other.FData;
    return *this;
  }
  Variant& operator=(Variant&& other) noexcept {
    if (this == &other)
      return *this;
    FType = other.FType;
    FData = other.FData;
    if (FPayload.index() != 0 || other.FPayload.index() != 0)
      MovePayloadFrom(other);
    other.FType = varEmpty;
    return *this;
  }
  // A value without a payload ends without the payload's general dispatch.
  ~Variant() {
    if (FPayload.index() != 0)
      DestroyPayload();
  }

  Variant(bool value) : FType(varBoolean) { FData.VBoolean = value ? -1 : 0; }
  Variant(ShortInt value);
  Variant(Byte value);
  Variant(SmallInt value);
  Variant(Word value);
  Variant(Integer value) : FType(varInteger) { FData.VInteger = value; }
  Variant(LongWord value);
  Variant(long value);
  Variant(long long value);
  Variant(Single value);
  Variant(Double value) : FType(varDouble) { FData.VDouble = value; }
  Variant(Extended value);
  Variant(const Currency& value);
  Variant(const AnsiString& value);
  Variant(AnsiString&& value);
  Variant(const char* value);
  Variant(const WideString& value);
  Variant(const char16_t* value);

  // A value held by reference: Address points to a value of Type (one of the
  // scalar types, varOleStr, varString or varVariant); the Variant does not
  // own it. Operations and conversions read the referenced value.
  static Variant MakeByRef(TVarType type, void* address);
  // An automation object or interface pointer (varDispatch, varUnknown),
  // held without ownership.
  static Variant MakeInterface(TVarType type, void* pointer);
  // An error code (varError), as automation's "missing parameter" uses it.
  static Variant MakeError(Integer code);

  // The type code, with the varArray and varByRef flags.
  TVarType VType() const { return FType; }

  // The address of the held value: the scalar inside the Variant, the
  // characters of a text, the referenced value of a by-reference Variant,
  // the Variant referred to by varVariant | varByRef; nullptr otherwise.
  void* ValuePtr();
  const void* ValuePtr() const;
  // The pointer of a varDispatch/varUnknown value or of a by-reference one.
  void* VPointer() const;
  // The number of a Variant whose VType() the caller has checked to be
  // exactly varInteger or varDouble; read inline on arithmetic's hot path.
  Integer PlainInteger() const { return FData.VInteger; }
  Double PlainDouble() const { return FData.VDouble; }

  // Conversions by the runtime's rules; a value that does not convert
  // raises EVariantTypeCastError, one outside the target range ERangeError.
  explicit operator bool() const;
  explicit operator ShortInt() const;
  explicit operator Byte() const;
  explicit operator SmallInt() const;
  explicit operator Word() const;
  explicit operator Integer() const;
  explicit operator LongWord() const;
  explicit operator long() const;
  explicit operator Single() const;
  explicit operator Double() const;
  explicit operator Extended() const;
  explicit operator Currency() const;
  explicit operator AnsiString() const;
  explicit operator WideString() const;

  friend class TVarArray;
  friend struct VariantAccess;

 private:
  union Scalar {
    SmallInt VSmallInt;
    Integer VInteger;
    Single VSingle;
    Double VDouble;
    Int64 VCurrency;  // scaled by 10,000
    Double VDate;
    SmallInt VBoolean;  // -1 True, 0 False
    Integer VError;
    ShortInt VShortInt;
    Byte VByte;
    Word VWord;
    LongWord VLongWord;
    Int64 VInt64;
    void* VPointer;
  };
  using Payload =
      std::variant<std::monostate, AnsiString, WideString, TBcd, TSQLTimeStamp, TVarArrayPtr>;

  void CopyPayloadFrom(const Variant& other);
  Variant& AssignFrom(const Variant& other);
  void MovePayloadFrom(Variant& other) noexcept;
  void DestroyPayload() noexcept;

  TVarType FType = varEmpty;
  Scalar FData{};
  // Destroyed by ~Variant only when it holds a payload: the empty one owns
  // nothing.
  union {
    Payload FPayload{};
  };
};

Variant Null();
Variant Unassigned();

TVarType VarType(const Variant& v);
bool VarIsType(const Variant& v, TVarType type);
bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
// Empty, or an interface value without an object.
bool VarIsClear(const Variant& v);
bool VarIsArray(const Variant& v);
bool VarIsStr(const Variant& v);
bool VarIsNumeric(const Variant& v);
bool VarIsOrdinal(const Variant& v);
// The integer types and Boolean.
bool VarTypeIsOrdinal(TVarType type);
bool VarIsFloat(const Variant& v);
bool VarIsByRef(const Variant& v);
// "Integer", "String", "Array Variant" ...: the names used in conversion
// messages.
AnsiString VarTypeAsText(TVarType type);

// The value behind a by-reference Variant (a plain Variant is returned as it
// stands).
Variant VarDereference(const Variant& v);

// The text of any value; Null gives the empty text.
AnsiString VarToStr(const Variant& v);
// The text, or Default for Null.
AnsiString VarToStrDef(const Variant& v, const AnsiString& defaultValue);
WideString VarToWideStr(const Variant& v);
// The date-time of a date, number or text (StrToDateTime's formats).
TDateTime VarToDateTime(const Variant& v);
Variant VarFromDateTime(TDateTime value);
// The value converted to another type (varEmpty ... varInt64, varString,
// varOleStr and the custom types). Null converts only to Null, Empty and
// varVariant.
Variant VarAsType(const Variant& v, TVarType type);

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

// vrNotEqual when exactly one of them is Null; Null equals Null.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
// Equal by the comparison rules; Empty is the same as Empty only and Null as
// Null only.
bool VarSameValue(const Variant& a, const Variant& b);

// The binary operations.
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
// Floating-point division (Currency when the left operand is Currency).
Variant operator/(const Variant& a, const Variant& b);
// Truncating integer division and its remainder.
Variant VarIntDiv(const Variant& a, const Variant& b);
Variant operator%(const Variant& a, const Variant& b);
Variant operator<<(const Variant& a, const Variant& b);
Variant operator>>(const Variant& a, const Variant& b);
// Bitwise for numbers, logical for Booleans; Null follows three-valued logic.
Variant operator&(const Variant& a, const Variant& b);
Variant operator|(const Variant& a, const Variant& b);
Variant operator^(const Variant& a, const Variant& b);
Variant operator-(const Variant& v);
// "not": logical for Booleans, bitwise for integers.
Variant operator!(const Variant& v);

bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

// Variant arrays. Bounds holds a (low, high) pair per dimension (1 to 64
// dimensions); elements are laid out with the last dimension varying
// fastest. ElementType is a scalar type, varOleStr or varVariant.
Variant VarArrayCreate(std::initializer_list<Integer> bounds, TVarType elementType);
Variant VarArrayCreate(const std::vector<Integer>& bounds, TVarType elementType);
// A one-dimensional array of Variants, indexed from 0.
Variant VarArrayOf(std::initializer_list<Variant> values);
Variant VarArrayOf(const std::vector<Variant>& values);
// 0 for a value that is not an array.
Integer VarArrayDimCount(const Variant& a);
// Dimensions are counted from 1.
Integer VarArrayLowBound(const Variant& a, Integer dim);
Integer VarArrayHighBound(const Variant& a, Integer dim);
// Changes the high bound of the last dimension, keeping the elements that
// remain within the bounds.
void VarArrayRedim(Variant& a, Integer highBound);
// The element data (Variant[] for varVariant arrays, WideString[] for
// varOleStr arrays, the raw values otherwise) until VarArrayUnlock; an array
// that is locked cannot be resized.
void* VarArrayLock(Variant& a);
void VarArrayUnlock(Variant& a);
Variant VarArrayGet(const Variant& a, std::initializer_list<Integer> indices);
Variant VarArrayGet(const Variant& a, const std::vector<Integer>& indices);
// Stores Value converted to the array's element type.
void VarArrayPut(Variant& a, const Variant& value, std::initializer_list<Integer> indices);
void VarArrayPut(Variant& a, const Variant& value, const std::vector<Integer>& indices);
