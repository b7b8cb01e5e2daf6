// The binary form in which the in-memory table writes its structure and
// values. Every read checks what it takes against what the stream still
// holds, so that a damaged or truncated stream raises EReadError instead of
// producing garbage or huge allocations.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/runtime/Variants.h"

namespace MTStream {

void WriteInteger(TStream* stream, Integer value);
Integer ReadInteger(TStream* stream);
// A count of items that follow, each at least one byte long.
Integer ReadCount(TStream* stream);
void WriteText(TStream* stream, const AnsiString& text);
AnsiString ReadText(TStream* stream);

// A binary value: a 32-bit length and the bytes.
void WriteBytes(TStream* stream, const AnsiString& bytes);
AnsiString ReadBytes(TStream* stream);
// The bytes of a byte array or a text value.
AnsiString BytesOf(const Variant& value);
Variant ByteArrayOf(const AnsiString& bytes);

// A tagged value; Null is written as Empty (unassigned).
void WriteVariant(TStream* stream, const Variant& value);
Variant ReadVariant(TStream* stream);

}  // namespace MTStream
