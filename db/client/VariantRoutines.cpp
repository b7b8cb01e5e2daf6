/*
 * Compares variants, finds where a variant keeps its value, and reads, writes and walks variant
 * arrays. Comparisons go by the type of the left operand: numbers, text and the runtime's own
 * rules each have a branch. An array walk keeps its position in one index set per thread, which
 * must be reset to the lower bounds before it is advanced. The two element walkers do this
 * themselves, so their callbacks must not start or reset another walk on the same thread.
 */
#include "db/client/VariantRoutines.h"

#include <cmath>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"

namespace {

// Booleans are ordinal to the runtime but compare as truth values here.
bool IsIntegerType(TVarType t) {
  return t != varBoolean && VarTypeIsOrdinal(t);
}

bool IsFloatType(TVarType t) {
  return t == varSingle || t == varDouble || t == varDate;
}

template <class T>
Integer Sign(const T& a, const T& b) {
  return a > b ? 1 : (a < b ? -1 : 0);
}

Int64 IntegerValue(const Variant& v) {
  // Goes through the unsigned type so that values above 2147483647 stay positive.
  if (VarType(v) == varLongWord)
    return static_cast<Int64>(static_cast<LongWord>(v));
  return static_cast<Int64>(static_cast<long>(v));
}

Int64 ScaledCurrency(const Variant& v) {
  return static_cast<Currency>(v).Val;
}

// A numeric a (integer, floating or currency) against b by b's type.
Integer CompareNumber(const Variant& a, const Variant& b) {
  const TVarType typeA = VarType(a);
  const TVarType typeB = VarType(b);
  const Extended valueA =
      typeA == varCurrency ? static_cast<Currency>(a).ToExtended() : static_cast<Extended>(a);
  if (IsIntegerType(typeB)) {
    // Two integers are compared as Int64, without a detour through floating point.
    if (IsIntegerType(typeA))
      return Sign(IntegerValue(a), IntegerValue(b));
    return Sign(valueA, static_cast<Extended>(IntegerValue(b)));
  }
  if (IsFloatType(typeB)) {
    const Extended valueB = static_cast<Extended>(b);
    // Differences below 1e-11 count as equal, so rounding noise doesn't decide the order: 1
    // against 1 + 1e-12 gives 0.
    if (std::fabs(valueA - valueB) < 1e-11L)
      return 0;
    return Sign(valueA, valueB);
  }
  if (typeB == varCurrency) {
    // Both sides are compared in currency units of 1/10000, and a is not rounded to them: 1.00005
    // becomes 10000.5 and is greater than the currency 1.0000, held as 10000.
    const Extended scaledA =
        typeA == varCurrency ? static_cast<Extended>(ScaledCurrency(a)) : valueA * 10000;
    return Sign(scaledA, static_cast<Extended>(ScaledCurrency(b)));
  }
  if (typeB == varOleStr || typeB == varString)
    return Sign(valueA, StrToFloat(VarToStr(b)));
  return 0;
}

}  // namespace

void* VariantPayloadAddress(Variant& v) {
  const TVarType type = v.VType();
  if (type & varByRef) {
    const TVarType base = type & varTypeMask;
    // Only a reference to another variant is followed, down to the variant that holds the value;
    // references to other types have no address here.
    if (base != varVariant && base != varEmpty)
      return nullptr;
    Variant* referenced = static_cast<Variant*>(v.VPointer());
    return referenced ? VariantPayloadAddress(*referenced) : nullptr;
  }
  // Empty, Null and array variants match none of these ranges and give nullptr.
  if ((type >= varSmallint && type <= varOleStr) || type == varBoolean ||
      (type >= varShortInt && type <= varInt64) || type == varString)
    return v.ValuePtr();
  return nullptr;
}

// The type of a picks the rule, so swapping the arguments can change more than the sign: the text
// "10" against 9 compares as text and gives -1, while 9 against "10" compares as numbers and also
// gives -1.
Integer CompareVariantValues(const Variant& a, const Variant& b) {
  const TVarType typeA = a.VType();
  if (IsIntegerType(typeA) || IsFloatType(typeA) || typeA == varCurrency)
    return CompareNumber(a, b);
  if (typeA == varOleStr) {
    const WideString textB =
        VarType(b) == varOleStr ? static_cast<WideString>(b) : AnsiToWide(VarToStr(b));
    return Sign(static_cast<WideString>(a), textB);
  }
  if (typeA == varString) {
    if (VarType(b) == varOleStr)
      return Sign(AnsiToWide(static_cast<AnsiString>(a)), static_cast<WideString>(b));
    return Sign(static_cast<AnsiString>(a), VarToStr(b));
  }
  switch (VarCompareValue(a, b)) {
    case vrEqual:
      return 0;
    case vrGreaterThan:
      return 1;
    // Unequal values without an order land here too, so -1 does not prove that a is smaller.
    default:
      return -1;
  }
}

// Compares elements 0 to highIndex of one-dimensional arrays, from the top down. A negative
// highIndex compares nothing and gives true; an exception, such as one from an index outside an
// array, gives false.
bool VariantArraysEqual(const Variant& a, const Variant& b, Integer highIndex) {
  try {
    for (Integer i = highIndex; i >= 0; --i) {
      Variant x = VarArrayGet(a, {i});
      Variant y = VarArrayGet(b, {i});
      // Empty is treated as Null, and two Nulls are equal without reaching VarCompareValue.
      if (VarIsEmpty(x))
        x = Null();
      if (VarIsEmpty(y))
        y = Null();
      if (VarIsNull(x) != VarIsNull(y))
        return false;
      if (!VarIsNull(x) && VarCompareValue(x, y) != vrEqual)
        return false;
    }
  } catch (const Exception&) {
    return false;
  }
  return true;
}

void VarArrayCreateFromBounds(const std::vector<Integer>& bounds, TVarType elementType,
                              Variant& v) {
  // Bounds come in low, high pairs, one per dimension: {0, 4, 1, 3} makes an array of 5 by 3.
  const std::size_t dims = bounds.size() / 2;
  if (dims < 1 || dims > 16 || bounds.size() % 2 != 0)
    throw EVariantArrayCreateError("Unable to create variant array.");
  v = VarArrayCreate(bounds, elementType);
}

namespace {

void CheckArrayAccess(const Variant& v, const std::vector<Integer>& indices) {
  if (!VarIsArray(v))
    throw EVariantNotAnArrayError("Variant is not an array.");
  if (VarArrayDimCount(v) != static_cast<Integer>(indices.size()))
    throw EVariantBadIndexError("Variant array index out of bounds.");
  for (std::size_t d = 0; d < indices.size(); ++d) {
    // The bound functions number dimensions from 1, the index vector from 0.
    const Integer dim = static_cast<Integer>(d) + 1;
    if (indices[d] < VarArrayLowBound(v, dim) || indices[d] > VarArrayHighBound(v, dim))
      throw EVariantBadIndexError("Variant array index out of bounds.");
  }
}

thread_local TArrayIndices gIndices{};

std::vector<Integer> CurrentIndexVector(const Variant& v) {
  return std::vector<Integer>(gIndices.begin(), gIndices.begin() + VarArrayDimCount(v));
}

bool HasElements(const Variant& v) {
  for (Integer d = 1; d <= VarArrayDimCount(v); ++d)
    if (VarArrayHighBound(v, d) < VarArrayLowBound(v, d))
      return false;
  return VarArrayDimCount(v) > 0 && VarArrayDimCount(v) <= MaxArrayWalkDims;
}

}  // namespace

void VarArrayGetAt(Variant& element, const Variant& v, const std::vector<Integer>& indices) {
  CheckArrayAccess(v, indices);
  element = VarArrayGet(v, indices);
}

void VarArrayPutAt(Variant& v, const Variant& value, const std::vector<Integer>& indices) {
  CheckArrayAccess(v, indices);
  const bool variantElements = (VarType(v) & varTypeMask) == varVariant;
  // Ansi text goes into an array of variants as a wide string; arrays of a fixed element type get
  // the value as passed.
  if (variantElements && VarType(value) == varString)
    VarArrayPut(v, VarAsType(value, varOleStr), indices);
  else
    VarArrayPut(v, value, indices);
}

const TArrayIndices& CurrentArrayIndices() {
  return gIndices;
}

void ResetArrayIndices(const Variant& v) {
  gIndices.fill(0);
  const Integer dims = std::min(VarArrayDimCount(v), MaxArrayWalkDims);
  for (Integer d = 0; d < dims; ++d)
    gIndices[d] = VarArrayLowBound(v, d + 1);
}

// Steps like an odometer with the last dimension fastest. With bounds 0..1 and 0..2, (0, 2) is
// followed by (1, 0); after (1, 2) the indices are back at (0, 0) and the result is false.
bool NextArrayIndex(const Variant& v) {
  for (Integer d = std::min(VarArrayDimCount(v), MaxArrayWalkDims) - 1; d >= 0; --d) {
    if (gIndices[d] < VarArrayHighBound(v, d + 1)) {
      ++gIndices[d];
      return true;
    }
    gIndices[d] = VarArrayLowBound(v, d + 1);
  }
  return false;
}

namespace {

// Calls visit(indices, continueWalk) for every element of the array v in
// odometer order until visit clears continueWalk; returns the final flag.
template <typename Visit>
bool WalkArrayElements(const Variant& v, Visit visit) {
  bool continueWalk = true;
  // The loop visits before it tests, so an array with an empty dimension, or with more than
  // MaxArrayWalkDims, must be turned away here. It counts as a completed walk and gives true.
  if (!HasElements(v))
    return continueWalk;
  ResetArrayIndices(v);
  do {
    visit(CurrentIndexVector(v), continueWalk);
  } while (continueWalk && NextArrayIndex(v));
  return continueWalk;
}

}  // namespace

// False means that v is no array, proc is empty, or proc stopped the walk, even at the last
// element.
bool ForEachArrayElement(const Variant& v, const TArrayElementProc& proc) {
  if (!VarIsArray(v) || !proc)
    return false;
  const Integer highDim = VarArrayDimCount(v) - 1;
  return WalkArrayElements(v, [&](const std::vector<Integer>& indices, bool& continueWalk) {
    proc(VarArrayGet(v, indices), gIndices, continueWalk, highDim);
  });
}

bool MapArrayElements(Variant& v, const TArrayElementFunc& func) {
  if (!VarIsArray(v) || !func)
    return false;
  const Integer highDim = VarArrayDimCount(v) - 1;
  return WalkArrayElements(v, [&](const std::vector<Integer>& indices, bool& continueWalk) {
    const Variant value = func(VarArrayGet(v, indices), gIndices, continueWalk, highDim);
    // The result of the call that stops the walk is dropped: that element keeps its old value,
    // while earlier ones stay replaced.
    if (continueWalk)
      VarArrayPut(v, value, indices);
  });
}
