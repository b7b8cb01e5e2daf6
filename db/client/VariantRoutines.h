// Variant routines of the database layer: the three-way comparison of field
// values by the first operand's type, element-wise equality of key arrays,
// and typed access to and a walk over multi-dimensional variant arrays.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/runtime/Variants.h"

// The address of v's payload: the value inside v for the scalar types, the
// characters of a text, the referenced variant's payload for varVariant and
// by-reference values; nullptr for every other type.
void* VariantPayloadAddress(Variant& v);

// -1, 0 or 1, comparing b converted to a's type. Numbers closer than 1e-11
// are equal; a text that is no number raises EConvertError.
Integer CompareVariantValues(const Variant& a, const Variant& b);

// Elements highIndex..0 of two one-dimensional arrays are equal (Empty
// counts as Null, Null equals only Null); any error gives false.
bool VariantArraysEqual(const Variant& a, const Variant& b, Integer highIndex);

// Creates an array of bounds.size() / 2 dimensions (1 to 16); bounds holds a
// (low, high) pair per dimension.
void VarArrayCreateFromBounds(const std::vector<Integer>& bounds, TVarType elementType, Variant& v);
// One element at the given indices (one per dimension). v must be an array
// of exactly that many dimensions and the indices within its bounds.
void VarArrayGetAt(Variant& element, const Variant& v, const std::vector<Integer>& indices);
// A string stored into an array of variants becomes a wide string; a typed
// array converts the value to its element type.
void VarArrayPutAt(Variant& v, const Variant& value, const std::vector<Integer>& indices);

// The calling thread's index vector of the array walk (element 0 for the
// first dimension).
constexpr Integer MaxArrayWalkDims = 17;
using TArrayIndices = std::array<Integer, MaxArrayWalkDims>;
const TArrayIndices& CurrentArrayIndices();
// Every dimension at its low bound, the remaining entries 0.
void ResetArrayIndices(const Variant& v);
// Advances like an odometer, the last dimension fastest; false when every
// dimension wrapped.
bool NextArrayIndex(const Variant& v);

using TArrayElementProc = std::function<void(const Variant& element, const TArrayIndices& indices,
                                             bool& continueWalk, Integer highDim)>;
using TArrayElementFunc = std::function<Variant(
    const Variant& element, const TArrayIndices& indices, bool& continueWalk, Integer highDim)>;
// Visits every element in odometer order until proc clears continueWalk;
// returns the final flag (false when v is no array or proc is empty).
bool ForEachArrayElement(const Variant& v, const TArrayElementProc& proc);
// The same, writing func's result back while continueWalk stays set.
bool MapArrayElements(Variant& v, const TArrayElementFunc& func);
