// Conversions between script values and the open arrays of values that host
// routines such as Format take: a script passes a Variant array, the routine
// receives one TVarRec per element; a host that hands such an array to a
// script gets one Variant per record.
#pragma once

#include <vector>

#include "platform/runtime/Format.h"
#include "platform/runtime/Variants.h"

// One record as a Variant: integers as Integer or Int64, Booleans, a
// character as a one-character text, floating-point and currency numbers as
// floating-point numbers, texts (also wide ones) as text, and a pointer as
// the object it points to (hosts pass their objects so), nil as 0.
Variant mvVarRecToVariant(const TVarRec& record);

// One record per element of a one-dimensional Variant array, in order:
// integers of up to 32 bits as integers (unsigned 32-bit ones as 64-bit
// integers, so that no value changes), 64-bit integers as such,
// floating-point, currency and date values as floating-point numbers,
// texts cut to 255 characters, Booleans; an element of any other type (Null,
// Empty, an object, a nested array) as the integer 0. EVariantNotAnArrayError
// when Values is no array.
std::vector<TVarRec> mvVariantToVarRecs(const Variant& values);
