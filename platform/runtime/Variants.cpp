/*
 * Implements a dynamically typed value: a type tag plus either inline scalar bytes or a payload
 * such as a text, an array, a BCD number or a timestamp. The conversion helpers expect values that
 * are not references, so public entry points first pass their argument through Plain, which reads
 * a reference into a local holder. A binary operator then tries a shortcut for two Integers and
 * otherwise looks up a letter by the classes of both operands; the letter picks the routine that
 * converts them and computes. Comparisons share that table but settle Null beforehand. Arrays hang
 * off the payload, are copied in full with their Variant, and carry a lock count that blocks
 * resizing.
 */
#include "platform/runtime/Variants.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

using Indices = std::span<const Integer>;

namespace {

// Bytes of one value of a fixed-size type; 0 for every other type.
Integer ScalarSize(TVarType type) {
  switch (type) {
    case varShortInt:
    case varByte:
      return 1;
    case varSmallint:
    case varBoolean:
    case varWord:
      return 2;
    case varInteger:
    case varSingle:
    case varError:
    case varLongWord:
      return 4;
    case varDouble:
    case varCurrency:
    case varDate:
    case varInt64:
    // Interface pointers are counted as 8 bytes, so this table supposes a 64-bit target.
    case varDispatch:
    case varUnknown:
      return 8;
    // Callers use the 0 as a test: MakeArray refuses such an element type, VarDereference raises,
    // and ValuePtr returns nullptr. A type that carries the varArray or varByRef flag also ends
    // here.
    default:
      return 0;
  }
}

[[noreturn]] void RaiseInvalidOp() {
  throw EVariantInvalidOpError("Invalid variant operation");
}
[[noreturn]] void RaiseNotAnArray() {
  throw EVariantNotAnArrayError("Variant is not an array.");
}
[[noreturn]] void RaiseBadIndex() {
  throw EVariantBadIndexError("Variant array index out of bounds.");
}
[[noreturn]] void RaiseArrayCreate() {
  throw EVariantArrayCreateError("Unable to create variant array.");
}
[[noreturn]] void RaiseRange() {
  throw ERangeError("Range check error");
}

}  // namespace

// ---------------------------------------------------------------------------
// Variant arrays

struct TVarArrayBound {
  // The lowest valid index, which may be negative.
  Integer LowBound = 0;
  // Zero is allowed and makes the whole array empty; a negative count must not get here, and
  // MakeArray rejects it.
  Integer ElementCount = 0;
};

// The elements live in one of three stores, chosen by the element type.
class TVarArray {
 public:
  // Sizes exactly one store and leaves the other two empty. New elements are Empty Variants, empty
  // texts or zero bytes. The element type must be varVariant, varOleStr or one with a non-zero
  // ScalarSize, which MakeArray checks beforehand.
  TVarArray(TVarType elementType, std::vector<TVarArrayBound> bounds)
      : ElementType(elementType), Bounds(std::move(bounds)) {
    const size_t count = Count();
    if (ElementType == varVariant)
      Variants.resize(count);
    else if (ElementType == varOleStr)
      OleStrs.resize(count);
    else
      Raw.resize(count * ScalarSize(ElementType));
  }

  // LockCount is left out on purpose of the rule that a lock belongs to one array's storage: a
  // copy has its own elements and starts unlocked.
  TVarArray(const TVarArray& other)
      : ElementType(other.ElementType),
        Bounds(other.Bounds),
        Variants(other.Variants),
        OleStrs(other.OleStrs),
        Raw(other.Raw) {}

  // The product of the dimensions: 3 by 4 gives 12, and a single empty dimension gives 0.
  size_t Count() const {
    size_t count = 1;
    for (const TVarArrayBound& b : Bounds)
      count *= static_cast<size_t>(b.ElementCount);
    return count;
  }

  // Row-major position, the last index varying fastest. With bounds 1..3 and 0..3, indices {2, 1}
  // give 1 after the first dimension and then 1 * 4 + 1 = 5. A wrong number of indices raises the
  // same error as an index out of bounds.
  size_t OffsetOf(Indices indices) const {
    if (indices.size() != Bounds.size())
      RaiseBadIndex();
    size_t offset = 0;
    for (size_t d = 0; d < Bounds.size(); ++d) {
      // Widened before subtracting, since a large index minus a negative low bound can exceed 32
      // bits.
      const Int64 i = static_cast<Int64>(indices[d]) - Bounds[d].LowBound;
      if (i < 0 || i >= Bounds[d].ElementCount)
        RaiseBadIndex();
      offset = offset * Bounds[d].ElementCount + static_cast<size_t>(i);
    }
    return offset;
  }

  // The inverse of OffsetOf, peeling off the last dimension first. With bounds 1..3 and 0..3,
  // offset 5 gives 5 % 4 = 1 for the last index, then 5 / 4 = 1 and so 1 + 1 = 2 for the first:
  // {2, 1}. The offset must be below Count(), which also rules out dividing by an empty dimension.
  std::vector<Integer> IndicesOf(size_t offset) const {
    std::vector<Integer> indices(Bounds.size());
    for (size_t d = Bounds.size(); d-- > 0;) {
      indices[d] = Bounds[d].LowBound + static_cast<Integer>(offset % Bounds[d].ElementCount);
      offset /= Bounds[d].ElementCount;
    }
    return indices;
  }

  // Get and Put are defined after VariantAccess, because they need it to reach the Variant's
  // inline bytes.
  Variant Get(size_t offset) const;
  void Put(size_t offset, const Variant& value);

  // Copies without any conversion, so both arrays must have the same ElementType. The offsets are
  // not checked here; they must come from OffsetOf or from a loop below Count().
  void CopyElement(size_t offset, const TVarArray& source, size_t sourceOffset) {
    if (ElementType == varVariant) {
      Variants[offset] = source.Variants[sourceOffset];
    } else if (ElementType == varOleStr) {
      OleStrs[offset] = source.OleStrs[sourceOffset];
    } else {
      const size_t size = ScalarSize(ElementType);
      std::memcpy(&Raw[offset * size], &source.Raw[sourceOffset * size], size);
    }
  }

  // What the pointer leads to depends on ElementType: Variant objects, WideString objects or
  // packed scalars. It stays valid while this array object exists and its store is not resized.
  void* Data() {
    if (ElementType == varVariant)
      return Variants.data();
    if (ElementType == varOleStr)
      return OleStrs.data();
    return Raw.data();
  }

  TVarType ElementType;
  std::vector<TVarArrayBound> Bounds;
  // Used only when ElementType is varVariant; otherwise empty.
  std::vector<Variant> Variants;
  // Used only when ElementType is varOleStr; otherwise empty.
  std::vector<WideString> OleStrs;
  // Scalars packed back to back, ScalarSize(ElementType) bytes each, in the same byte layout as
  // FData.
  std::vector<Byte> Raw;
  // Raised by VarArrayLock and lowered by VarArrayUnlock; while it is above zero VarArrayRedim
  // refuses to replace the array.
  Integer LockCount = 0;
};

// Must stay below the definition of TVarArray: deleting through an incomplete type would not run
// its destructor.
void TVarArrayDeleter::operator()(TVarArray* array) const {
  delete array;
}

// Access to the Variant's storage for the routines of this unit.
struct VariantAccess {
  // Sets the tag alone. The caller has to fill FData or the payload to match before the value is
  // read, as the readers trust the tag.
  static Variant Make(TVarType type) {
    Variant v;
    v.FType = type;
    return v;
  }
  static auto& Data(Variant& v) { return v.FData; }
  static const auto& Data(const Variant& v) { return v.FData; }
  template <class T>
  static const T& Payload(const Variant& v) {
    // std::get throws std::bad_variant_access if the payload is of another type, so callers look
    // at VType() first.
    return std::get<T>(v.FPayload);
  }
  template <class T>
  static void SetPayload(Variant& v, T value) {
    v.FPayload = std::move(value);
  }
  // Goes by the payload and not by the tag: nullptr means that v holds no array itself. References
  // are not followed, so callers apply Referenced first. The Variant keeps ownership, and the
  // array can be changed even through a const Variant.
  static TVarArray* Array(const Variant& v) {
    const auto* p = std::get_if<TVarArrayPtr>(&v.FPayload);
    return p ? p->get() : nullptr;
  }
};

using VA = VariantAccess;

// Returns an independent copy of the element. Scalar bytes are placed at the start of FData, which
// is also where Put takes them from. The offset must already be valid.
Variant TVarArray::Get(size_t offset) const {
  if (ElementType == varVariant)
    return Variants[offset];
  if (ElementType == varOleStr)
    return Variant(OleStrs[offset]);
  Variant v = VA::Make(ElementType);
  const size_t size = ScalarSize(ElementType);
  std::memcpy(&VA::Data(v), &Raw[offset * size], size);
  return v;
}

// Converts to the element type before storing, so a failed conversion throws and leaves the old
// element in place.
void TVarArray::Put(size_t offset, const Variant& value) {
  if (ElementType == varVariant) {
    // A reference is resolved first, so the array holds the value and not an address whose target
    // might be gone later.
    Variants[offset] = VarDereference(value);
  } else if (ElementType == varOleStr) {
    // VarAsType is what makes Null an error here; VarToWideStr on its own would turn it into an
    // empty text.
    OleStrs[offset] = VarToWideStr(VarAsType(value, varOleStr));
  } else {
    const Variant converted = VarAsType(value, ElementType);
    const size_t size = ScalarSize(ElementType);
    std::memcpy(&Raw[offset * size], &VA::Data(converted), size);
  }
}

// ---------------------------------------------------------------------------
// Construction, copying, access

Variant& Variant::AssignFrom(const Variant& other) {
  // The copy is finished before this value is touched. If copying throws, the old value survives,
  // and other may be an element of an array that this very Variant owns and is about to release.
  if (this != &other) {
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Texts are the payload that scripts and reports pass around most: they
// move and copy without the general dispatch over both payloads.
void Variant::MovePayloadFrom(Variant& other) noexcept {
  // Both objects must be different: the last step empties other, which on a self-move would be the
  // payload just kept.
  if (auto* text = std::get_if<AnsiString>(&other.FPayload)) {
    if (auto* mine = std::get_if<AnsiString>(&FPayload))
      *mine = std::move(*text);
    else
      FPayload.emplace<AnsiString>(std::move(*text));
    // Only the payload is emptied; FType of the source is not touched here and is left to the
    // caller.
    other.FPayload.emplace<std::monostate>();
    return;
  }
  FPayload = std::move(other.FPayload);
  other.FPayload = std::monostate{};
}

void Variant::DestroyPayload() noexcept {
  // Ends the payload's lifetime by hand. Nothing may read, assign or destroy FPayload afterwards
  // until a new one has been constructed in its place.
  FPayload.~Payload();
}

void Variant::CopyPayloadFrom(const Variant& other) {
  if (const auto* text = std::get_if<AnsiString>(&other.FPayload)) {
    if (auto* mine = std::get_if<AnsiString>(&FPayload)) {
      *mine = *text;
    } else {
      // The text is copied before emplace, because emplace destroys the old payload first; if the
      // copy throws, the old payload is still intact.
      AnsiString copy(*text);
      FPayload.emplace<AnsiString>(std::move(copy));
    }
    return;
  }
  std::visit(
      [this](const auto& p) {
        using T = std::decay_t<decltype(p)>;
        // An array payload has a single owner, so a copy gets a new array with all elements
        // duplicated. Writing through one Variant therefore does not show in its copy, and copying
        // costs time in proportion to the element count.
        if constexpr (std::is_same_v<T, TVarArrayPtr>)
          FPayload = TVarArrayPtr(new TVarArray(*p));
        else
          FPayload = p;
      },
      other.FPayload);
}

Variant::Variant(ShortInt value) : FType(varShortInt) {
  FData.VShortInt = value;
}
Variant::Variant(Byte value) : FType(varByte) {
  FData.VByte = value;
}
Variant::Variant(SmallInt value) : FType(varSmallint) {
  FData.VSmallInt = value;
}
Variant::Variant(Word value) : FType(varWord) {
  FData.VWord = value;
}
Variant::Variant(LongWord value) : FType(varLongWord) {
  FData.VLongWord = value;
}
// Both long and long long become varInt64, whatever the width of long on the platform.
Variant::Variant(long value) : FType(varInt64) {
  FData.VInt64 = value;
}
Variant::Variant(long long value) : FType(varInt64) {
  FData.VInt64 = value;
}
Variant::Variant(Single value) : FType(varSingle) {
  FData.VSingle = value;
}
// Infinities and NaN are stored as they come; only a finite number such as 1e400, where long
// double can hold it, raises the overflow.
Variant::Variant(Extended value) : FType(varDouble) {
  // A finite value beyond the double's range would silently become infinite.
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<Double>::max())
    throw EOverflow("Floating point overflow");
  FData.VDouble = static_cast<Double>(value);
}
Variant::Variant(const Currency& value) : FType(varCurrency) {
  // The stored integer counts ten-thousandths: 12.34 is held as 123400.
  FData.VCurrency = value.Val;
}
Variant::Variant(const AnsiString& value) : FType(varString), FPayload(value) {}
Variant::Variant(AnsiString&& value) : FType(varString), FPayload(std::move(value)) {}
// A null pointer becomes an empty text, here and in the char16_t constructor.
Variant::Variant(const char* value) : FType(varString), FPayload(AnsiString(value ? value : "")) {}
Variant::Variant(const WideString& value) : FType(varOleStr), FPayload(value) {}
Variant::Variant(const char16_t* value)
    : FType(varOleStr), FPayload(WideString(value ? value : u"")) {}

// Flags already present in type are masked off before varByRef is added. The address is neither
// owned nor copied from, so its target has to outlive the Variant. VarDereference reads it as a
// pointer to a Variant, AnsiString, WideString or raw scalar according to type.
Variant Variant::MakeByRef(TVarType type, void* address) {
  Variant v = VA::Make(static_cast<TVarType>((type & varTypeMask) | varByRef));
  v.FData.VPointer = address;
  return v;
}

// The pointer is stored as given; no reference count is changed here.
Variant Variant::MakeInterface(TVarType type, void* pointer) {
  if (type != varDispatch && type != varUnknown)
    throw EVariantBadVarTypeError("Invalid variant type");
  Variant v = VA::Make(type);
  v.FData.VPointer = pointer;
  return v;
}

Variant Variant::MakeError(Integer code) {
  Variant v = VA::Make(varError);
  v.FData.VError = code;
  return v;
}

void* Variant::ValuePtr() {
  return const_cast<void*>(std::as_const(*this).ValuePtr());
}

// For a reference this is the target's address; for texts it is the characters and not the string
// object; for an interface value it is the address of the stored pointer, while VPointer yields
// the pointer itself. Empty, Null and arrays give nullptr. The reference test comes first because
// the later ones compare unflagged tags.
const void* Variant::ValuePtr() const {
  if (FType & varByRef)
    return FData.VPointer;
  if (FType == varString)
    return std::get<AnsiString>(FPayload).data();
  if (FType == varOleStr)
    return std::get<WideString>(FPayload).data();
  if (FType == varFMTBcdType)
    return &std::get<TBcd>(FPayload);
  if (FType == varSQLTimeStampType)
    return &std::get<TSQLTimeStamp>(FPayload);
  if (ScalarSize(FType) > 0)
    return &FData;
  return nullptr;
}

void* Variant::VPointer() const {
  if ((FType & varByRef) || FType == varDispatch || FType == varUnknown)
    return FData.VPointer;
  return nullptr;
}

Variant Null() {
  return VA::Make(varNull);
}
Variant Unassigned() {
  return Variant();
}

// The tag has to be set by hand: a floating-point constructor would make the value a varSingle or
// varDouble and lose the fact that it is a date.
Variant VarFromDateTime(TDateTime value) {
  Variant v = VA::Make(varDate);
  VA::Data(v).VDate = value;
  return v;
}

// Returns a copy that no longer depends on the referenced storage. A reference to a Variant is
// followed recursively, since its target may be a reference too. The stored address must point to
// a live object of the tagged type.
Variant VarDereference(const Variant& v) {
  if (!(v.VType() & varByRef))
    return v;
  const TVarType type = v.VType() & ~varByRef;
  void* address = v.VPointer();
  if (type == varVariant)
    return VarDereference(*static_cast<const Variant*>(address));
  if (type == varString)
    return Variant(*static_cast<const AnsiString*>(address));
  if (type == varOleStr)
    return Variant(*static_cast<const WideString*>(address));
  // Only scalars can be read as raw bytes; references tagged with any other type end in the
  // invalid operation error.
  const Integer size = ScalarSize(type);
  if (size == 0)
    RaiseInvalidOp();
  Variant result = VA::Make(type);
  std::memcpy(&VA::Data(result), address, size);
  return result;
}

// ---------------------------------------------------------------------------
// Type tests and names

namespace {

// The Variant itself, or the one it refers to through varVariant | varByRef.
const Variant& Referenced(const Variant& v) {
  const Variant* p = &v;
  // Walks the chain without copying, so the caller gets the actual target and can modify it. A
  // reference to a scalar or text, such as varInteger | varByRef, is not followed and is returned
  // as the reference itself. The chain must not loop back on itself.
  while (p->VType() == (varVariant | varByRef))
    p = static_cast<const Variant*>(p->VPointer());
  return *p;
}

Variant& Referenced(Variant& v) {
  Variant* p = &v;
  while (p->VType() == (varVariant | varByRef))
    p = static_cast<Variant*>(p->VPointer());
  return *p;
}

// The type of the value, by-reference flag dropped.
TVarType BaseType(const Variant& v) {
  // For a reference to a Variant that in turn refers to an Integer, the result is varInteger.
  return Referenced(v).VType() & ~varByRef;
}

// A by-reference value is read into Holder; anything else is used as it is.
const Variant& Plain(const Variant& v, Variant& holder) {
  if (!(v.VType() & varByRef))
    return v;
  // The returned reference may point at holder or at v, so both must outlive its use. Callers
  // therefore declare the holder as a local right beside it.
  holder = VarDereference(v);
  return holder;
}

}  // namespace

// The raw tag, varByRef flag included, unlike the VarIs tests below, which look through
// references.
TVarType VarType(const Variant& v) {
  return v.VType();
}
bool VarIsType(const Variant& v, TVarType type) {
  return BaseType(v) == type;
}
bool VarIsNull(const Variant& v) {
  return BaseType(v) == varNull;
}
bool VarIsEmpty(const Variant& v) {
  return BaseType(v) == varEmpty;
}
bool VarIsArray(const Variant& v) {
  return (BaseType(v) & varArray) != 0;
}
bool VarIsByRef(const Variant& v) {
  return (v.VType() & varByRef) != 0;
}

// Counts Empty and an interface value with a null pointer as clear. Null is not clear.
bool VarIsClear(const Variant& v) {
  const Variant& r = Referenced(v);
  const TVarType type = BaseType(r);
  if (type == varEmpty)
    return true;
  if (type == varDispatch || type == varUnknown)
    return r.VPointer() == nullptr;
  return false;
}

bool VarIsStr(const Variant& v) {
  const TVarType type = BaseType(v);
  return type == varString || type == varOleStr || type == varStrArg;
}

bool VarIsOrdinal(const Variant& v) {
  return VarTypeIsOrdinal(BaseType(v));
}

// Boolean counts as ordinal and Date does not. The type must come without flags, as VarIsOrdinal
// passes it; an array or by-reference type gives false.
bool VarTypeIsOrdinal(TVarType type) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

// Currency and BCD count as floating here, although neither is stored in binary floating point.
bool VarIsFloat(const Variant& v) {
  const TVarType type = BaseType(v);
  return type == varSingle || type == varDouble || type == varCurrency || type == varFMTBcdType;
}

// Judged by the type alone: a Boolean is numeric, while a text holding digits is not.
bool VarIsNumeric(const Variant& v) {
  return VarIsOrdinal(v) || VarIsFloat(v);
}

namespace {

// Maps a flagless type to its display name; the table is searched in full, so the order of its
// entries is free.
struct TVarTypeName {
  TVarType Type;
  const char* Name;
};

constexpr TVarTypeName kVarTypeNames[] = {
    {varEmpty, "Empty"},       {varNull, "Null"},       {varSmallint, "Smallint"},
    {varInteger, "Integer"},   {varSingle, "Single"},   {varDouble, "Double"},
    {varCurrency, "Currency"}, {varDate, "Date"},       {varOleStr, "OleStr"},
    {varDispatch, "Dispatch"}, {varError, "Error"},     {varBoolean, "Boolean"},
    {varVariant, "Variant"},   {varUnknown, "Unknown"}, {varDecimal, "Decimal"},
    {varShortInt, "ShortInt"}, {varByte, "Byte"},       {varWord, "Word"},
    {varLongWord, "LongWord"}, {varInt64, "Int64"},     {varStrArg, "StrArg"},
    {varString, "String"},     {varAny, "Any"},         {varSQLTimeStampType, "SQLTimeStamp"},
    {varFMTBcdType, "FMTBcd"},
};

}  // namespace

// Starts from the hexadecimal code, which stays for a type the table lacks. Flags become prefixes,
// the array one added first, so a referenced Integer array reads "ByRef Array Integer".
AnsiString VarTypeAsText(TVarType type) {
  const TVarType base = type & varTypeMask;
  AnsiString name = "$" + IntToHex(static_cast<Integer>(base), 4);
  for (const TVarTypeName& entry : kVarTypeNames)
    if (entry.Type == base)
      name = entry.Name;
  if (type & varArray)
    name = "Array " + name;
  if (type & varByRef)
    name = "ByRef " + name;
  return name;
}

// ---------------------------------------------------------------------------
// Conversions. The helpers take plain (not by-reference) values.

namespace {

[[noreturn]] void RaiseCast(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) +
                              ") into type (" + VarTypeAsText(to) + ")");
}

// The user's regional number format: the program always runs with the Russian
// locale's settings.
const TFormatSettings& RegionalSettings() {
  // Built on the first call and kept afterwards; the language guarantees a single construction
  // even if several threads arrive at once.
  static const TFormatSettings settings = TFormatSettings::Create();
  return settings;
}

// A number in the regional format, else with the program's separators.
bool TextToDouble(const AnsiString& text, double& value) {
  // The order matters for a text both formats accept: the regional reading wins.
  return TryStrToFloat(text, value, RegionalSettings()) || TryStrToFloat(text, value);
}

bool TextToCurrency(const AnsiString& text, Currency& value) {
  return TryStrToCurr(text, value, RegionalSettings()) || TryStrToCurr(text, value);
}

// "True" or "False" in any case.
bool TextToBooleanWord(const AnsiString& text, bool& value) {
  if (SameText(text, "True")) {
    value = true;
    return true;
  }
  if (SameText(text, "False")) {
    value = false;
    return true;
  }
  return false;
}

// Only for values that pass IsText; any other payload makes std::get throw. Wide text is narrowed
// to the code page, so letters missing from it are lost.
AnsiString TextOf(const Variant& v) {
  return v.VType() == varOleStr ? WideToAnsi(VA::Payload<WideString>(v))
                                : VA::Payload<AnsiString>(v);
}

bool IsText(const Variant& v) {
  return v.VType() == varString || v.VType() == varOleStr;
}

// Rounds to the nearest integer, halves to the even neighbour, within
// [Low, High].
Int64 RoundChecked(long double value, Int64 low, Int64 high) {
  // NaN needs its own test, because both range comparisons below would be false for it and the
  // cast would be undefined. Infinities are caught by the range.
  if (std::isnan(value))
    RaiseRange();
  // Uses the current rounding mode, which by default sends halves to even: 2.5 gives 2 and 3.5
  // gives 4.
  const long double rounded = std::nearbyint(value);
  if (rounded < static_cast<long double>(low) || rounded > static_cast<long double>(high))
    RaiseRange();
  return static_cast<Int64>(rounded);
}

// The target only names the wanted type in the cast error; it has no influence on the number.
double ToDouble(const Variant& v, TVarType target = varDouble);

// The value as a 64-bit integer (for any integer target); the caller checks
// the target's range.
Int64 ToOrdinal(const Variant& v, TVarType target) {
  constexpr Int64 kMin = std::numeric_limits<Int64>::min();
  constexpr Int64 kMax = std::numeric_limits<Int64>::max();
  const auto& d = VA::Data(v);
  switch (v.VType()) {
    case varEmpty:
      return 0;
    case varSmallint:
      return d.VSmallInt;
    case varInteger:
      return d.VInteger;
    case varShortInt:
      return d.VShortInt;
    case varByte:
      return d.VByte;
    case varWord:
      return d.VWord;
    case varLongWord:
      return d.VLongWord;
    case varInt64:
      return d.VInt64;
    // The stored number is returned as it is; ToBoolean is the helper that reduces it to true or
    // false.
    case varBoolean:
      return d.VBoolean;
    case varSingle:
      return RoundChecked(d.VSingle, kMin, kMax);
    case varDouble:
      return RoundChecked(d.VDouble, kMin, kMax);
    case varDate:
      return RoundChecked(d.VDate, kMin, kMax);
    case varCurrency:
      // The scaled integer is brought back to units before rounding: 25000 is 2.5 and becomes 2.
      return RoundChecked(static_cast<long double>(d.VCurrency) / 10000, kMin, kMax);
    case varFMTBcdType:
    case varSQLTimeStampType:
      return RoundChecked(ToDouble(v), kMin, kMax);
    case varString:
    case varOleStr: {
      const AnsiString text = TextOf(v);
      Int64 integer = 0;
      double number = 0;
      bool word = false;
      // The integer reading comes first so that long numbers keep all their digits:
      // 9007199254740993 read through a double would end in 992. Only then are fractions tried and
      // rounded, and last the words True and False, as 1 and 0.
      if (TryStrToInt64(text, integer))
        return integer;
      if (TextToDouble(text, number))
        return RoundChecked(number, kMin, kMax);
      if (TextToBooleanWord(text, word))
        return word ? 1 : 0;
      RaiseCast(varString, target);
    }
    // Null, arrays and interfaces end here with the cast error.
    default:
      RaiseCast(v.VType(), target);
  }
}

Int64 ToOrdinalIn(const Variant& v, TVarType target, Int64 low, Int64 high) {
  const Int64 value = ToOrdinal(v, target);
  if (value < low || value > high)
    RaiseRange();
  return value;
}

Integer ToInteger(const Variant& v) {
  return static_cast<Integer>(ToOrdinalIn(v, varInteger, std::numeric_limits<Integer>::min(),
                                          std::numeric_limits<Integer>::max()));
}

// Empty counts as 0, and Null raises the cast error. An Int64 beyond 2^53 may lose its lowest
// digits.
double ToDouble(const Variant& v, TVarType target) {
  const auto& d = VA::Data(v);
  switch (v.VType()) {
    case varEmpty:
      return 0;
    case varSmallint:
      return d.VSmallInt;
    case varInteger:
      return d.VInteger;
    case varShortInt:
      return d.VShortInt;
    case varByte:
      return d.VByte;
    case varWord:
      return d.VWord;
    case varLongWord:
      return d.VLongWord;
    case varInt64:
      return static_cast<double>(d.VInt64);
    case varBoolean:
      return d.VBoolean;
    case varSingle:
      return d.VSingle;
    case varDouble:
      return d.VDouble;
    case varDate:
      return d.VDate;
    case varCurrency:
      return static_cast<double>(static_cast<long double>(d.VCurrency) / 10000);
    case varFMTBcdType:
      return BcdToDouble(VA::Payload<TBcd>(v));
    case varSQLTimeStampType:
      return SQLTimeStampToDateTime(VA::Payload<TSQLTimeStamp>(v));
    case varString:
    case varOleStr: {
      // The words True and False are not accepted here, unlike in ToOrdinal and ToBoolean.
      double number = 0;
      if (!TextToDouble(TextOf(v), number))
        RaiseCast(varString, target);
      return number;
    }
    default:
      RaiseCast(v.VType(), target);
  }
}

// A Currency source is taken over in its scaled form and a BCD value is converted directly, so
// neither goes through a double. Floating values and dates do.
Currency ToCurrency(const Variant& v) {
  // The largest whole amount, 922337203685477, that can still be multiplied by 10000 within 64
  // bits.
  constexpr Int64 kMaxUnits = std::numeric_limits<Int64>::max() / 10000;
  const auto& d = VA::Data(v);
  switch (v.VType()) {
    case varCurrency:
      return Currency::FromScaled(d.VCurrency);
    case varSingle:
    case varDouble:
    case varDate:
    case varSQLTimeStampType:
      return Currency(ToDouble(v));
    case varFMTBcdType: {
      Currency c;
      if (!BCDToCurr(VA::Payload<TBcd>(v), c))
        RaiseRange();
      return c;
    }
    case varString:
    case varOleStr: {
      Currency c;
      if (!TextToCurrency(TextOf(v), c))
        RaiseCast(varString, varCurrency);
      return c;
    }
    default:
      // Integers, Boolean and Empty come here; the bounds keep the multiplication from
      // overflowing. Null reaches the cast error through ToOrdinal.
      return Currency::FromScaled(ToOrdinalIn(v, varCurrency, -kMaxUnits, kMaxUnits) * 10000);
  }
}

bool ToBoolean(const Variant& v) {
  const auto& d = VA::Data(v);
  switch (v.VType()) {
    case varBoolean:
      return d.VBoolean != 0;
    case varCurrency:
      // Zero is zero at any scale, so the ten-thousandths need no conversion.
      return d.VCurrency != 0;
    case varString:
    case varOleStr: {
      const AnsiString text = TextOf(v);
      bool word = false;
      double number = 0;
      Int64 integer = 0;
      // Words are tried first, then numbers; the integer parser comes last, for integer notations
      // the float parser refuses.
      if (TextToBooleanWord(text, word))
        return word;
      if (TextToDouble(text, number))
        return number != 0;
      if (TryStrToInt64(text, integer))
        return integer != 0;
      RaiseCast(varString, varBoolean);
    }
    case varEmpty:
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varSingle:
    case varDouble:
    case varDate:
    case varFMTBcdType:
      return ToDouble(v) != 0;
    // Null and timestamps are refused here, as are arrays and interfaces.
    default:
      RaiseCast(v.VType(), varBoolean);
  }
}

// A text has to parse as a date or time; DayNumberOf is the helper that also takes a plain number
// of days. Numbers are day counts with the time as the fraction, so 1.5 is noon of day 1.
TDateTime ToDate(const Variant& v) {
  if (IsText(v)) {
    TDateTime value = 0;
    if (!TryStrToDateTime(TextOf(v), value))
      RaiseCast(varString, varDate);
    return value;
  }
  return ToDouble(v, varDate);
}

// A day number: texts may hold a number of days or a date.
double DayNumberOf(const Variant& v) {
  // The number is tried before the date, so adding the text "2" to a date moves it by two days.
  double number = 0;
  if (IsText(v) && TextToDouble(TextOf(v), number))
    return number;
  return IsText(v) ? ToDate(v) : ToDouble(v, varDate);
}

// Empty gives an empty text, while Null raises the cast error. Callers that want a substitute for
// Null have to test for it first, as VarToStrDef does.
AnsiString ToText(const Variant& v) {
  const auto& d = VA::Data(v);
  switch (v.VType()) {
    case varEmpty:
      return AnsiString();
    case varString:
      return VA::Payload<AnsiString>(v);
    case varOleStr:
      return WideToAnsi(VA::Payload<WideString>(v));
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return IntToStr(ToOrdinal(v, varString));
    case varSingle:
      return FloatToStr(d.VSingle);
    case varDouble:
      return FloatToStr(d.VDouble);
    case varCurrency:
      return CurrToStr(Currency::FromScaled(d.VCurrency));
    case varDate:
      return DateTimeToStr(d.VDate);
    case varBoolean:
      // The same words that TextToBooleanWord reads back.
      return d.VBoolean ? "True" : "False";
    case varFMTBcdType:
      return BcdToStr(VA::Payload<TBcd>(v));
    case varSQLTimeStampType:
      return DateTimeToStr(SQLTimeStampToDateTime(VA::Payload<TSQLTimeStamp>(v)));
    default:
      RaiseCast(v.VType(), varString);
  }
}

WideString ToWide(const Variant& v) {
  if (v.VType() == varOleStr)
    return VA::Payload<WideString>(v);
  // Checked here so that the error names varOleStr as the target; ToText would report varString.
  if (v.VType() == varNull)
    RaiseCast(varNull, varOleStr);
  return AnsiToWide(ToText(v));
}

// Infinities and NaN pass through, but a finite double too large for a Single, such as 1e39,
// raises the range error.
Single ToSingle(const Variant& v) {
  const double value = ToDouble(v, varSingle);
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<Single>::max())
    RaiseRange();
  return static_cast<Single>(value);
}

// The limits come from T and the name in the cast error from target, so the two have to describe
// the same type. For example, 300 as a Byte raises the range error instead of wrapping to 44.
template <class T>
T ToRanged(const Variant& v, TVarType target) {
  return static_cast<T>(
      ToOrdinalIn(v, target, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

// Targets Empty and Null succeed for every source that can be read and drop its value. A source
// already of the wanted type is returned as a copy without any parsing or rounding.
Variant VarAsType(const Variant& source, TVarType type) {
  Variant holder;
  const Variant& v = Plain(source, holder);
  if (type == varEmpty)
    return Unassigned();
  if (type == varNull)
    return Null();
  if (type == varVariant || type == v.VType())
    return v;
  // Stands after the same-type test, so an array can still be asked for as its own type. Beyond
  // that, Null, arrays and flagged targets have no conversion.
  if (v.VType() == varNull || (v.VType() & varArray) || (type & (varArray | varByRef)))
    RaiseCast(v.VType(), type);
  switch (type) {
    case varSmallint:
      return Variant(ToRanged<SmallInt>(v, type));
    case varInteger:
      return Variant(ToRanged<Integer>(v, type));
    case varShortInt:
      return Variant(ToRanged<ShortInt>(v, type));
    case varByte:
      return Variant(ToRanged<Byte>(v, type));
    case varWord:
      return Variant(ToRanged<Word>(v, type));
    case varLongWord:
      return Variant(ToRanged<LongWord>(v, type));
    case varInt64:
      return Variant(ToOrdinal(v, type));
    case varSingle:
      return Variant(ToSingle(v));
    case varDouble:
      return Variant(ToDouble(v, type));
    case varCurrency:
      return Variant(ToCurrency(v));
    case varDate:
      return VarFromDateTime(ToDate(v));
    case varBoolean:
      return Variant(ToBoolean(v));
    case varString:
      return Variant(ToText(v));
    case varOleStr:
      return Variant(ToWide(v));
    case varFMTBcdType:
      return VarFMTBcdCreate(VarToBcd(v));
    case varSQLTimeStampType:
      return VarSQLTimeStampCreate(VarToSQLTimeStamp(v));
    default:
      RaiseCast(v.VType(), type);
  }
}

AnsiString VarToStr(const Variant& v) {
  return VarToStrDef(v, AnsiString());
}

// The default replaces Null only; Empty gives an empty text.
AnsiString VarToStrDef(const Variant& source, const AnsiString& defaultValue) {
  Variant holder;
  const Variant& v = Plain(source, holder);
  return v.VType() == varNull ? defaultValue : ToText(v);
}

// Null becomes an empty text here, whereas VarAsType to varOleStr raises an error for it.
WideString VarToWideStr(const Variant& source) {
  Variant holder;
  const Variant& v = Plain(source, holder);
  return v.VType() == varNull ? WideString() : ToWide(v);
}

// Null has no substitute date and raises the cast error.
TDateTime VarToDateTime(const Variant& source) {
  Variant holder;
  return ToDate(Plain(source, holder));
}

// The expression must use the name v, the dereferenced value. It may refer to holder, which lives
// until the result has been converted to Type.
#define VARIANT_CONVERSION(Type, expression) \
  Variant::operator Type() const {           \
    Variant holder;                          \
    const Variant& v = Plain(*this, holder); \
    return expression;                       \
  }

VARIANT_CONVERSION(bool, ToBoolean(v))
VARIANT_CONVERSION(ShortInt, ToRanged<ShortInt>(v, varShortInt))
VARIANT_CONVERSION(Byte, ToRanged<Byte>(v, varByte))
VARIANT_CONVERSION(SmallInt, ToRanged<SmallInt>(v, varSmallint))
VARIANT_CONVERSION(Word, ToRanged<Word>(v, varWord))
VARIANT_CONVERSION(Integer, ToInteger(v))
VARIANT_CONVERSION(LongWord, ToRanged<LongWord>(v, varLongWord))
VARIANT_CONVERSION(long, ToOrdinal(v, varInt64))
VARIANT_CONVERSION(Single, ToSingle(v))
VARIANT_CONVERSION(Double, ToDouble(v))
VARIANT_CONVERSION(Extended, v.VType() == varCurrency
                                 ? static_cast<Extended>(VA::Data(v).VCurrency) / 10000
                                 : static_cast<Extended>(ToDouble(v)))
VARIANT_CONVERSION(Currency, ToCurrency(v))
VARIANT_CONVERSION(AnsiString, ToText(v))
VARIANT_CONVERSION(WideString, ToWide(v))

#undef VARIANT_CONVERSION

// ---------------------------------------------------------------------------
// Operators

namespace {

// The classes that decide how two values combine and compare.
enum Kind { kEmpty, kNull, kInt, kReal, kCurr, kStr, kBool, kDate, kInt64, kNone };

// Only exact tags are known: references must be resolved beforehand, and arrays, interfaces and
// errors become kNone.
Kind KindOf(const Variant& v) {
  switch (v.VType()) {
    case varEmpty:
      return kEmpty;
    case varNull:
      return kNull;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
      return kInt;
    case varSingle:
    case varDouble:
    case varFMTBcdType:
      return kReal;
    case varCurrency:
      return kCurr;
    case varDate:
    case varSQLTimeStampType:
      return kDate;
    case varOleStr:
    case varString:
      return kStr;
    case varBoolean:
      return kBool;
    // Word and LongWord are classed with Int64, since LongWord exceeds the Integer range. Adding
    // two Words therefore gives an Int64, while adding two Bytes gives an Integer.
    case varWord:
    case varLongWord:
    case varInt64:
      return kInt64;
    default:
      return kNone;
  }
}

// The rule for a left class (row) and a right class (column), in the order
// Empty, Null, Int, Real, Curr, Str, Bool, Date, Int64.
constexpr const char* kRules[9] = {
    "ENIRCSBDL",  // Empty
    "NNNNNNNNN",  // Null
    "INIRCRIDL",  // Int
    "RNRRCRRDR",  // Real
    "CNCCCCCDC",  // Curr
    "SNRRCSBDR",  // Str
    "BNIRCBBDL",  // Bool
    "DNDDDDDDD",  // Date
    "LNLRCRLDL",  // Int64
};

// The enumerator values index the table, so the order of Kind, the rows and the columns must stay
// in step, with kNone after all of them. An Integer with a text finds 'R', so 2 + "3" is 5 as a
// Double; a Currency with a Date finds 'D'.
char RuleOf(Kind left, Kind right) {
  if (left == kNone || right == kNone)
    RaiseInvalidOp();
  return kRules[left][right];
}

enum class Op { Add, Subtract, Multiply, Divide, IntDivide, Modulus, Shl, Shr, And, Or, Xor };

[[noreturn]] void RaiseDivByZero() {
  throw EDivByZero("Division by zero");
}

// Turns a NaN or infinite result into an exception, so arithmetic through here hands out finite
// numbers only. 1e308 * 10 raises the overflow.
double CheckedFloat(double result) {
  if (std::isnan(result))
    throw EInvalidOp("Invalid floating point operation");
  if (std::isinf(result))
    throw EOverflow("Floating point overflow");
  return result;
}

// IntOp and RealOp call each other. This ends because IntOp hands over division and sums,
// differences or products that are too large, while RealOp hands back only integer division,
// modulus, shifts and bit operations.
Variant RealOp(const Variant& x, const Variant& y, Op op);

Variant IntOp(const Variant& x, const Variant& y, Op op) {
  if (op == Op::Divide)
    return RealOp(x, y, op);
  // Operands are rounded and must fit an Integer, then are held in 64 bits so that even the
  // product of two extremes, 2^62, cannot overflow.
  const Int64 a = ToInteger(x);
  const Int64 b = ToInteger(y);
  // A result outside 32 bits is computed again as a Double: 2147483647 + 1 gives 2147483648.0.
  const auto narrow = [&](Int64 r) {
    return r >= std::numeric_limits<Integer>::min() && r <= std::numeric_limits<Integer>::max()
               ? Variant(static_cast<Integer>(r))
               : RealOp(x, y, op);
  };
  const auto bits = [](Int64 r) { return Variant(static_cast<Integer>(r)); };
  switch (op) {
    case Op::Add:
      return narrow(a + b);
    case Op::Subtract:
      return narrow(a - b);
    case Op::Multiply:
      return narrow(a * b);
    case Op::IntDivide:
      if (b == 0)
        RaiseDivByZero();
      // The one quotient that leaves the 32-bit range is -2147483648 by -1; it is returned as an
      // Int64.
      if (a / b > std::numeric_limits<Integer>::max())
        return Variant(a / b);
      return Variant(static_cast<Integer>(a / b));
    case Op::Modulus:
      if (b == 0)
        RaiseDivByZero();
      // The remainder takes the sign of the dividend: -7 modulo 3 is -1.
      return Variant(static_cast<Integer>(a % b));
    case Op::Shl:
      // The count is reduced to 0..31, so a shift by 33 acts as a shift by 1.
      return bits(static_cast<Integer>(static_cast<LongWord>(a) << (b & 31)));
    case Op::Shr:
      // Shifting the unsigned form fills with zeros from the left: -1 shifted right by 28 is 15.
      return bits(static_cast<Integer>(static_cast<LongWord>(a) >> (b & 31)));
    case Op::And:
      return bits(a & b);
    case Op::Or:
      return bits(a | b);
    default:
      return bits(a ^ b);
  }
}

Variant RealOp(const Variant& x, const Variant& y, Op op) {
  switch (op) {
    case Op::Add:
      return Variant(CheckedFloat(ToDouble(x) + ToDouble(y)));
    case Op::Subtract:
      return Variant(CheckedFloat(ToDouble(x) - ToDouble(y)));
    case Op::Multiply:
      return Variant(CheckedFloat(ToDouble(x) * ToDouble(y)));
    case Op::Divide: {
      const double a = ToDouble(x);
      const double b = ToDouble(y);
      // Zero by zero is an invalid operation, anything else by zero is a division by zero. These
      // are the floating-point exceptions; the integer operations raise EDivByZero.
      if (b == 0) {
        if (a == 0 || std::isnan(a))
          throw EInvalidOp("Invalid floating point operation");
        throw EZeroDivide("Floating point division by zero");
      }
      return Variant(CheckedFloat(a / b));
    }
    default:
      // Integer-only operations round their operands first: 7.6 integer-divided by 2 becomes 8 by
      // 2, which is 4.
      return IntOp(x, y, op);
  }
}

Variant Int64Op(const Variant& x, const Variant& y, Op op) {
  if (op == Op::Divide)
    return RealOp(x, y, op);
  const Int64 a = ToOrdinal(x, varInt64);
  const Int64 b = ToOrdinal(y, varInt64);
  Int64 r = 0;
  switch (op) {
    case Op::Add:
      // The builtin reports overflow without undefined behaviour; the operation is then repeated
      // in Double.
      return __builtin_add_overflow(a, b, &r) ? RealOp(x, y, op) : Variant(r);
    case Op::Subtract:
      return __builtin_sub_overflow(a, b, &r) ? RealOp(x, y, op) : Variant(r);
    case Op::Multiply:
      return __builtin_mul_overflow(a, b, &r) ? RealOp(x, y, op) : Variant(r);
    case Op::IntDivide:
      if (b == 0)
        RaiseDivByZero();
      // The lowest Int64 divided by -1 does not fit and would be undefined in C++. Computing 0 - x
      // goes through the overflow check instead and gives a Double in that one case.
      if (b == -1)
        return Int64Op(Variant(Int64{0}), x, Op::Subtract);
      return Variant(a / b);
    case Op::Modulus:
      if (b == 0)
        RaiseDivByZero();
      // The remainder by -1 is 0 for every number, and the built-in operator would be undefined
      // for the lowest Int64.
      return Variant(b == -1 ? Int64{0} : a % b);
    case Op::Shl:
      // Shifted as unsigned to stay clear of signed overflow, with the count reduced to 0..63.
      return Variant(static_cast<Int64>(static_cast<UInt64>(a) << (b & 63)));
    case Op::Shr:
      return Variant(static_cast<Int64>(static_cast<UInt64>(a) >> (b & 63)));
    case Op::And:
      return Variant(a & b);
    case Op::Or:
      return Variant(a | b);
    default:
      return Variant(a ^ b);
  }
}

Variant CurrOp(const Variant& x, const Variant& y, Op op) {
  switch (op) {
    case Op::Add:
      return Variant(ToCurrency(x) + ToCurrency(y));
    case Op::Subtract:
      return Variant(ToCurrency(x) - ToCurrency(y));
    case Op::Multiply:
      return Variant(ToCurrency(x) * ToCurrency(y));
    case Op::Divide:
      // The left operand decides: a Currency there uses Currency's own division, while a plain 10
      // divided by a Currency of 4 gives the Double 2.5.
      if (KindOf(x) == kCurr)
        return Variant(ToCurrency(x) / ToCurrency(y));
      return RealOp(x, y, op);
    default:
      return IntOp(x, y, op);
  }
}

// Only addition joins texts; "2" * "3" is calculated as numbers and gives 6. The left operand sets
// the result type: a varString gives narrow text, while a wide text or Empty on the left gives
// wide text.
Variant StrOp(const Variant& x, const Variant& y, Op op) {
  if (op != Op::Add)
    return RealOp(x, y, op);
  if (x.VType() == varString)
    return Variant(ToText(x) + ToText(y));
  return Variant(ToWide(x) + ToWide(y));
}

// The logical operations yield a Boolean, and "and" and "or" do not convert the right operand once
// the left one decides. Everything else is done on numbers.
Variant BoolOp(const Variant& x, const Variant& y, Op op) {
  switch (op) {
    case Op::And:
      return Variant(ToBoolean(x) && ToBoolean(y));
    case Op::Or:
      return Variant(ToBoolean(x) || ToBoolean(y));
    case Op::Xor:
      return Variant(ToBoolean(x) != ToBoolean(y));
    default:
      return RealOp(x, y, op);
  }
}

Variant DateOp(const Variant& x, const Variant& y, Op op) {
  switch (op) {
    case Op::Add:
      return VarFromDateTime(CheckedFloat(DayNumberOf(x) + DayNumberOf(y)));
    case Op::Subtract: {
      const double days = CheckedFloat(DayNumberOf(x) - DayNumberOf(y));
      // The difference of two dates is a count of days, a Double. With a number or a text on
      // either side the result is still a date.
      if (KindOf(x) == kDate && KindOf(y) == kDate)
        return Variant(days);
      return VarFromDateTime(days);
    }
    case Op::Multiply:
    case Op::Divide:
      return RealOp(x, y, op);
    default:
      return IntOp(x, y, op);
  }
}

// Both operands are Empty. Dividing treats them as zeros and raises the matching error; the other
// operations stay Empty.
Variant EmptyOp(Op op) {
  if (op == Op::Divide)
    throw EZeroDivide("Floating point division by zero");
  if (op == Op::IntDivide || op == Op::Modulus)
    RaiseDivByZero();
  return Unassigned();
}

// Swallows variant errors only; any other exception passes through to the caller.
bool TryToBoolean(const Variant& v, bool& value) {
  try {
    value = ToBoolean(v);
    return true;
  } catch (const EVariantError&) {
    return false;
  }
}

// Null involved: Null, except that False decides "and" and True decides "or".
Variant NullOp(const Variant& x, const Variant& y, Op op) {
  if (op == Op::And || op == Op::Or) {
    for (const Variant* operand : {&x, &y}) {
      bool value = false;
      // The deciding value is true for "or" and false for "and". The operand itself is returned
      // with its own type, so Null and 0 gives the Integer 0, not a Boolean.
      if (operand->VType() != varNull && TryToBoolean(*operand, value) && value == (op == Op::Or))
        return *operand;
    }
  }
  return Null();
}

Variant ByRule(const Variant& x, const Variant& y, Op op);

// Two Integers, the most frequent case of script arithmetic, computed in 64
// bits; a result outside 32 bits and a zero divisor take the general rule I
// (a Double, the division error).
bool TryIntegerFastPath(const Variant& x, const Variant& y, Op op, Variant& result) {
  // On false, result is left untouched and the caller goes on to ByRule, which converts and checks
  // from the start.
  if (x.VType() != varInteger || y.VType() != varInteger)
    return false;
  const Int64 a = VA::Data(x).VInteger;
  const Int64 b = VA::Data(y).VInteger;
  Int64 r;
  switch (op) {
    case Op::Add:
      r = a + b;
      break;
    case Op::Subtract:
      r = a - b;
      break;
    case Op::Multiply:
      r = a * b;
      break;
    case Op::IntDivide:
      if (b == 0)
        return false;
      r = a / b;
      break;
    case Op::Modulus:
      if (b == 0)
        return false;
      r = a % b;
      break;
    default:
      return false;
  }
  // Besides large sums and products this catches -2147483648 by -1 in integer division, for which
  // IntOp then returns an Int64.
  if (r < std::numeric_limits<Integer>::min() || r > std::numeric_limits<Integer>::max())
    return false;
  result = Variant(static_cast<Integer>(r));
  return true;
}

Variant BinaryOp(const Variant& left, const Variant& right, Op op) {
  // Joining both tags tests the two flags at once. The holders live until ByRule has returned its
  // own value.
  if ((left.VType() | right.VType()) & varByRef) {
    Variant leftHolder, rightHolder;
    return ByRule(Plain(left, leftHolder), Plain(right, rightHolder), op);
  }
  Variant result;
  if (TryIntegerFastPath(left, right, op, result))
    return result;
  return ByRule(left, right, op);
}

Variant ByRule(const Variant& x, const Variant& y, Op op) {
  switch (RuleOf(KindOf(x), KindOf(y))) {
    case 'E':
      return EmptyOp(op);
    case 'N':
      return NullOp(x, y, op);
    case 'I':
      return IntOp(x, y, op);
    case 'R':
      return RealOp(x, y, op);
    case 'C':
      return CurrOp(x, y, op);
    case 'S':
      return StrOp(x, y, op);
    case 'B':
      return BoolOp(x, y, op);
    case 'D':
      return DateOp(x, y, op);
    // The letter 'L' of the table, since RuleOf has already refused operands without a class.
    default:
      return Int64Op(x, y, op);
  }
}

// Needs only operator<; values of which neither is below the other count as equal.
template <class T>
int Sign(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// -1, 0 or 1 for two values that are not Null.
int CompareValues(const Variant& x, const Variant& y) {
  // The shared rule decides how operands are read: 10 against "9" compares numbers, while "10"
  // against "9" compares characters. Empty equals 0 against a number and the empty text against a
  // text.
  switch (RuleOf(KindOf(x), KindOf(y))) {
    case 'E':
      return 0;
    case 'I':
    case 'L':
      return Sign(ToOrdinal(x, varInt64), ToOrdinal(y, varInt64));
    case 'R':
      return Sign(ToDouble(x), ToDouble(y));
    case 'C':
      return Sign(ToCurrency(x), ToCurrency(y));
    case 'S': {
      int c = ToText(x).compare(ToText(y));
      // Wide texts the code page makes one (letters it lacks become '?')
      // are told apart by their own letters; the order stays the code
      // page's.
      if (c == 0 && (x.VType() == varOleStr || y.VType() == varOleStr))
        c = ToWide(x).compare(ToWide(y));
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 'B':
      return Sign(ToBoolean(x), ToBoolean(y));
    default:
      return Sign(DayNumberOf(x), DayNumberOf(y));
  }
}

// The comparison with Null sorting before every other value.
int CompareWithNull(const Variant& left, const Variant& right) {
  // Shortcut for the frequent pair of Integers, ahead of the reference and Null tests it does not
  // need.
  if (left.VType() == varInteger && right.VType() == varInteger)
    return Sign(VA::Data(left).VInteger, VA::Data(right).VInteger);
  if ((left.VType() | right.VType()) & varByRef) {
    Variant leftHolder, rightHolder;
    return CompareWithNull(Plain(left, leftHolder), Plain(right, rightHolder));
  }
  const Variant& x = left;
  const Variant& y = right;
  const bool xNull = x.VType() == varNull;
  const bool yNull = y.VType() == varNull;
  // Two Nulls are equal, so the operators below find Null == Null true and Null < 5 true.
  if (xNull || yNull)
    return xNull == yNull ? 0 : (xNull ? -1 : 1);
  return CompareValues(x, y);
}

}  // namespace

Variant operator+(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Add);
}
Variant operator-(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Subtract);
}
Variant operator*(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Multiply);
}
// Two integers are divided as Doubles: 7 / 2 is 3.5.
Variant operator/(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Divide);
}
// The integer quotient, truncated toward zero: 7 by 2 gives 3. C++ has no separate operator for
// it.
Variant VarIntDiv(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::IntDivide);
}
Variant operator%(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Modulus);
}
Variant operator<<(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Shl);
}
Variant operator>>(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Shr);
}
Variant operator&(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::And);
}
Variant operator|(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Or);
}
Variant operator^(const Variant& a, const Variant& b) {
  return BinaryOp(a, b, Op::Xor);
}

// Keeps the operand's type where the result fits and widens otherwise: -128 as a ShortInt becomes
// 128 as a SmallInt, and a Byte 200 becomes -200 as a SmallInt. Timestamps come back as dates and
// texts as Doubles.
Variant operator-(const Variant& source) {
  Variant holder;
  const Variant& v = Plain(source, holder);
  const auto& d = VA::Data(v);
  switch (v.VType()) {
    case varEmpty:
      return Variant(0);
    case varNull:
      return Null();
    case varShortInt:
      return d.VShortInt == std::numeric_limits<ShortInt>::min()
                 ? Variant(static_cast<SmallInt>(-d.VShortInt))
                 : Variant(static_cast<ShortInt>(-d.VShortInt));
    case varSmallint:
      return d.VSmallInt == std::numeric_limits<SmallInt>::min()
                 ? Variant(-static_cast<Integer>(d.VSmallInt))
                 : Variant(static_cast<SmallInt>(-d.VSmallInt));
    case varInteger:
      return d.VInteger == std::numeric_limits<Integer>::min()
                 ? Variant(-static_cast<Int64>(d.VInteger))
                 : Variant(-d.VInteger);
    case varInt64:
      // The lowest Int64 has no positive counterpart in 64 bits, so it turns into a Double.
      return d.VInt64 == std::numeric_limits<Int64>::min() ? Variant(-static_cast<double>(d.VInt64))
                                                           : Variant(-d.VInt64);
    case varByte:
      return Variant(static_cast<SmallInt>(-d.VByte));
    case varWord:
      return Variant(-static_cast<Integer>(d.VWord));
    case varLongWord:
      return Variant(-static_cast<Int64>(d.VLongWord));
    case varBoolean:
      return Variant(-static_cast<Integer>(d.VBoolean));
    case varSingle:
      return Variant(-d.VSingle);
    case varDouble:
      return Variant(-d.VDouble);
    case varCurrency:
      return Variant(-Currency::FromScaled(d.VCurrency));
    case varDate:
      return VarFromDateTime(-d.VDate);
    case varSQLTimeStampType:
      return VarFromDateTime(-ToDouble(v));
    case varFMTBcdType: {
      TBcd bcd = VA::Payload<TBcd>(v);
      // Only the sign bit of the local copy is flipped; the digits stay exact.
      bcd.SignSpecialPlaces ^= BcdSignBit;
      return VarFMTBcdCreate(bcd);
    }
    case varString:
    case varOleStr:
      return Variant(-ToDouble(v));
    default:
      RaiseInvalidOp();
  }
}

// A bitwise complement for numbers and a logical "not" for Booleans.
Variant operator!(const Variant& source) {
  Variant holder;
  const Variant& v = Plain(source, holder);
  const auto& d = VA::Data(v);
  switch (v.VType()) {
    case varEmpty:
      // Empty acts as 0, whose complement is -1.
      return Variant(-1);
    case varNull:
      return Null();
    case varShortInt:
      return Variant(static_cast<ShortInt>(~d.VShortInt));
    // C++ promotes to int first, and the cast cuts the result back to the operand's width: a Byte
    // 5 gives -6 and then 250.
    case varByte:
      return Variant(static_cast<Byte>(~d.VByte));
    case varSmallint:
      return Variant(static_cast<SmallInt>(~d.VSmallInt));
    case varWord:
      return Variant(static_cast<Word>(~d.VWord));
    case varInteger:
      return Variant(~d.VInteger);
    case varLongWord:
      return Variant(static_cast<LongWord>(~d.VLongWord));
    case varInt64:
      return Variant(~d.VInt64);
    case varBoolean:
      return Variant(d.VBoolean == 0);
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varFMTBcdType:
    case varSQLTimeStampType:
      // Rounded to an Integer first: 2.5 becomes 2 and gives -3.
      return Variant(~ToInteger(v));
    case varString:
    case varOleStr: {
      Integer integer = 0;
      // A text holding an integer is complemented as a number, so "5" gives -6; any other text is
      // read as a Boolean, so "True" gives False.
      if (TryStrToInt(TextOf(v), integer))
        return Variant(~integer);
      return Variant(!ToBoolean(v));
    }
    default:
      RaiseInvalidOp();
  }
}

bool operator==(const Variant& a, const Variant& b) {
  return CompareWithNull(a, b) == 0;
}
bool operator!=(const Variant& a, const Variant& b) {
  return CompareWithNull(a, b) != 0;
}
bool operator<(const Variant& a, const Variant& b) {
  return CompareWithNull(a, b) < 0;
}
bool operator<=(const Variant& a, const Variant& b) {
  return CompareWithNull(a, b) <= 0;
}
bool operator>(const Variant& a, const Variant& b) {
  return CompareWithNull(a, b) > 0;
}
bool operator>=(const Variant& a, const Variant& b) {
  return CompareWithNull(a, b) >= 0;
}

// Unlike the operators, a single Null is reported as vrNotEqual and not placed before or after the
// other value.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  const bool aNull = VarIsNull(a);
  const bool bNull = VarIsNull(b);
  if (aNull || bNull)
    return aNull && bNull ? vrEqual : vrNotEqual;
  const int c = CompareWithNull(a, b);
  return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
}

// Stricter than operator==: Empty and Null match only their own type, so Empty is not the same as
// 0 or an empty text here.
bool VarSameValue(const Variant& a, const Variant& b) {
  const TVarType aType = BaseType(a);
  const TVarType bType = BaseType(b);
  if (aType == varEmpty || aType == varNull)
    return bType == aType;
  if (bType == varEmpty || bType == varNull)
    return false;
  return a == b;
}

// ---------------------------------------------------------------------------
// Variant arrays

namespace {

// Follows references to Variants, so a change made through the result reaches the Variant referred
// to. The reference ends when that Variant gets another payload.
TVarArray& ArrayOf(const Variant& a) {
  TVarArray* array = VA::Array(Referenced(a));
  if (!array)
    RaiseNotAnArray();
  return *array;
}

Variant MakeArray(Indices bounds, TVarType elementType) {
  // Bounds come as pairs of low and high, at most 64 dimensions.
  if (bounds.empty() || bounds.size() % 2 != 0 || bounds.size() > 128)
    RaiseArrayCreate();
  if (elementType != varVariant && elementType != varOleStr && ScalarSize(elementType) == 0)
    throw EVariantBadVarTypeError("Invalid variant type");
  std::vector<TVarArrayBound> dims;
  size_t total = 1;
  for (size_t i = 0; i < bounds.size(); i += 2) {
    // Computed in 64 bits so that extreme bounds cannot wrap. The pair {0, -1} gives 0, an empty
    // dimension; {0, -2} gives -1 and is refused.
    const Int64 count = static_cast<Int64>(bounds[i + 1]) - bounds[i] + 1;
    if (count < 0 || count > std::numeric_limits<Integer>::max())
      RaiseArrayCreate();
    // Caps the total at 2^31 elements by dividing before multiplying, so the product itself cannot
    // overflow. For 65536 by 65536, 65536 exceeds 2^31 / 65536 = 32768 and the array is refused.
    if (count > 0 && total > (size_t{1} << 31) / static_cast<size_t>(count))
      RaiseArrayCreate();
    total *= static_cast<size_t>(count);
    dims.push_back({bounds[i], static_cast<Integer>(count)});
  }
  Variant v = VA::Make(static_cast<TVarType>(elementType | varArray));
  VA::SetPayload(v, TVarArrayPtr(new TVarArray(elementType, std::move(dims))));
  return v;
}

Variant ArrayOfValues(std::span<const Variant> values) {
  // Indices run from 0; without values the bounds are {0, -1} and the array is empty.
  const Integer bounds[] = {0, static_cast<Integer>(values.size()) - 1};
  Variant v = MakeArray(bounds, varVariant);
  TVarArray& array = ArrayOf(v);
  for (size_t i = 0; i < values.size(); ++i)
    array.Put(i, values[i]);
  return v;
}

// Dimensions are numbered from 1.
const TVarArrayBound& BoundOf(const Variant& a, Integer dim) {
  const TVarArray& array = ArrayOf(a);
  if (dim < 1 || dim > static_cast<Integer>(array.Bounds.size()))
    RaiseBadIndex();
  return array.Bounds[dim - 1];
}

}  // namespace

Variant VarArrayCreate(std::initializer_list<Integer> bounds, TVarType elementType) {
  return MakeArray(Indices(bounds.begin(), bounds.size()), elementType);
}

Variant VarArrayCreate(const std::vector<Integer>& bounds, TVarType elementType) {
  return MakeArray(bounds, elementType);
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  return ArrayOfValues(std::span<const Variant>(values.begin(), values.size()));
}

Variant VarArrayOf(const std::vector<Variant>& values) {
  return ArrayOfValues(values);
}

// Gives 0 for a value that is not an array, where the bound functions raise an error.
Integer VarArrayDimCount(const Variant& a) {
  const TVarArray* array = VA::Array(Referenced(a));
  return array ? static_cast<Integer>(array->Bounds.size()) : 0;
}

Integer VarArrayLowBound(const Variant& a, Integer dim) {
  return BoundOf(a, dim).LowBound;
}

// For an empty dimension this is one below the low bound.
Integer VarArrayHighBound(const Variant& a, Integer dim) {
  const TVarArrayBound& bound = BoundOf(a, dim);
  return bound.LowBound + bound.ElementCount - 1;
}

// Only the last dimension changes. The new array is built completely before the old one is
// replaced, so a failure on the way leaves the Variant as it was.
void VarArrayRedim(Variant& a, Integer highBound) {
  TVarArray& array = ArrayOf(a);
  // Resizing destroys the old storage, and the pointer handed out by VarArrayLock would be left
  // dangling.
  if (array.LockCount > 0)
    throw EVariantArrayLockedError("Variant or safe array is locked");
  std::vector<TVarArrayBound> bounds = array.Bounds;
  const Int64 count = static_cast<Int64>(highBound) - bounds.back().LowBound + 1;
  if (count < 0)
    RaiseArrayCreate();
  bounds.back().ElementCount = static_cast<Integer>(count);
  TVarArrayPtr resized(new TVarArray(array.ElementType, bounds));
  // Elements are carried over by index, because offsets shift with the last dimension: reducing a
  // zero-based 2 by 3 array to 2 by 2 moves element {1, 0} from offset 3 to 2. Those beyond the
  // new bound are dropped, and added ones keep their initial value.
  for (size_t offset = 0; offset < array.Count(); ++offset) {
    const std::vector<Integer> indices = array.IndicesOf(offset);
    if (indices.back() <= highBound)
      resized->CopyElement(resized->OffsetOf(indices), array, offset);
  }
  // Releases the old array, so the reference named array must not be used after this.
  VA::SetPayload(Referenced(a), std::move(resized));
}

// Locks nest, and each needs its own VarArrayUnlock. The lock prevents resizing through
// VarArrayRedim only; assigning a new value to the Variant still releases the storage.
void* VarArrayLock(Variant& a) {
  TVarArray& array = ArrayOf(a);
  ++array.LockCount;
  return array.Data();
}

void VarArrayUnlock(Variant& a) {
  TVarArray& array = ArrayOf(a);
  if (array.LockCount == 0)
    throw EVariantError("Variant array is not locked");
  --array.LockCount;
}

// The element is returned as a copy, so changing it does not alter the array; VarArrayPut has to
// store it back.
Variant VarArrayGet(const Variant& a, std::initializer_list<Integer> indices) {
  const TVarArray& array = ArrayOf(a);
  return array.Get(array.OffsetOf(Indices(indices.begin(), indices.size())));
}

Variant VarArrayGet(const Variant& a, const std::vector<Integer>& indices) {
  const TVarArray& array = ArrayOf(a);
  return array.Get(array.OffsetOf(indices));
}

// The indices are checked first, then the value is converted to the element type; the array is
// changed only if both succeed.
void VarArrayPut(Variant& a, const Variant& value, std::initializer_list<Integer> indices) {
  TVarArray& array = ArrayOf(a);
  array.Put(array.OffsetOf(Indices(indices.begin(), indices.size())), value);
}

void VarArrayPut(Variant& a, const Variant& value, const std::vector<Integer>& indices) {
  TVarArray& array = ArrayOf(a);
  array.Put(array.OffsetOf(indices), value);
}

// ---------------------------------------------------------------------------
// The custom types

TVarType VarFMTBcd() {
  return varFMTBcdType;
}

Variant VarFMTBcdCreate(const TBcd& bcd) {
  Variant v = VA::Make(varFMTBcdType);
  VA::SetPayload(v, bcd);
  return v;
}

bool VarIsFMTBcd(const Variant& v) {
  return BaseType(v) == varFMTBcdType;
}

// Currency, integers and texts are converted without a detour through a double; Single, Double and
// Date values go through one. Null and timestamps raise the cast error.
TBcd VarToBcd(const Variant& source) {
  Variant holder;
  const Variant& v = Plain(source, holder);
  switch (v.VType()) {
    case varFMTBcdType:
      return VA::Payload<TBcd>(v);
    case varCurrency: {
      TBcd bcd;
      CurrToBCD(Currency::FromScaled(VA::Data(v).VCurrency), bcd);
      return bcd;
    }
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varBoolean:
    case varEmpty:
      return IntegerToBcd(ToOrdinal(v, varFMTBcdType));
    case varSingle:
    case varDouble:
    case varDate:
      return DoubleToBcd(ToDouble(v, varFMTBcdType));
    case varString:
    case varOleStr: {
      TBcd bcd;
      if (!TryStrToBcd(TextOf(v), bcd))
        RaiseCast(varString, varFMTBcdType);
      return bcd;
    }
    default:
      RaiseCast(v.VType(), varFMTBcdType);
  }
}

TVarType VarSQLTimeStamp() {
  return varSQLTimeStampType;
}

Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value) {
  Variant v = VA::Make(varSQLTimeStampType);
  VA::SetPayload(v, value);
  return v;
}

bool VarIsSQLTimeStamp(const Variant& v) {
  return BaseType(v) == varSQLTimeStampType;
}

TSQLTimeStamp VarToSQLTimeStamp(const Variant& source) {
  Variant holder;
  const Variant& v = Plain(source, holder);
  if (v.VType() == varSQLTimeStampType)
    return VA::Payload<TSQLTimeStamp>(v);
  // Tested here so that the error names the timestamp type; ToDate would report varDate.
  if (v.VType() == varNull)
    RaiseCast(varNull, varSQLTimeStampType);
  // Everything else becomes a date first, so a text must be readable as a date or time.
  return DateTimeToSQLTimeStamp(ToDate(v));
}
