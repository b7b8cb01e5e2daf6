/*
 * Turns integers, texts and variants into raw bytes and back, each write routine having a read
 * routine that expects the same layout. A variant is one tag byte followed by a payload whose form
 * the tag decides, and ReadVariant switches on that tag. Strings, wide strings, byte blocks and
 * BCD numbers all go through the length-prefixed form of WriteText and ReadText. No state is kept
 * between calls, so the stream position alone decides what is read next, and a change on one side
 * needs the same change on the other.
 */
#include "grid/editors/MemTableStream.h"

#include <cstring>

#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/SqlTimSt.h"

namespace {

// The ordinals are what is written, from 0 for vtEmpty to 10 for vtBytes. Inserting or reordering
// entries would change the meaning of streams already stored, so a new tag belongs at the end.
enum class TValueTag : Byte {
  vtEmpty,
  vtInteger,
  vtDouble,
  vtCurrency,
  vtDate,
  vtBoolean,
  vtString,
  vtWideString,
  vtTimeStamp,
  vtFMTBcd,
  vtBytes,
};

[[noreturn]] void InvalidValue() {
  throw EReadError("Invalid property value");
}

// Copies the value's memory as it stands, so T must be plain data without pointers, and its size
// and byte order become part of the format.
template <typename T>
void WriteRaw(TStream* stream, const T& value) {
  stream->WriteBuffer(&value, sizeof(T));
}

template <typename T>
T ReadRaw(TStream* stream) {
  T value{};
  stream->ReadBuffer(&value, sizeof(T));
  return value;
}

// Checks that length bytes are left in the stream.
void CheckLeft(TStream* stream, Int64 length) {
  // Subtracting the position, instead of adding length to it, keeps a huge length from
  // overflowing. With size 10 and position 4, a length of 6 passes and 7 raises.
  if (length < 0 || length > stream->Size() - stream->Position())
    throw EReadError("Stream read error");
}

}  // namespace

namespace MTStream {

void WriteInteger(TStream* stream, Integer value) {
  WriteRaw(stream, value);
}

Integer ReadInteger(TStream* stream) {
  return ReadRaw<Integer>(stream);
}

Integer ReadCount(TStream* stream) {
  Integer count = ReadInteger(stream);
  // As every item takes at least one byte, a count above the bytes left cannot be true. A count of
  // 1000 with 12 bytes left raises before a caller loops or allocates by it.
  CheckLeft(stream, count);
  return count;
}

void WriteText(TStream* stream, const AnsiString& text) {
  WriteInteger(stream, static_cast<Integer>(text.size()));
  if (!text.empty())
    stream->WriteBuffer(text.data(), static_cast<LongInt>(text.size()));
}

AnsiString ReadText(TStream* stream) {
  Integer length = ReadInteger(stream);
  // Must come before the string is made, or a damaged length would first cause a huge allocation.
  CheckLeft(stream, length);
  AnsiString text(static_cast<std::size_t>(length), '\0');
  if (length > 0)
    stream->ReadBuffer(text.data(), length);
  return text;
}

void WriteBytes(TStream* stream, const AnsiString& bytes) {
  // The same tag and layout that WriteVariant gives a byte array, so ReadVariant can read it too.
  // "abc" takes 8 bytes: one for the tag, four for the length, three for the text.
  WriteRaw(stream, TValueTag::vtBytes);
  WriteText(stream, bytes);
}

AnsiString ReadBytes(TStream* stream) {
  if (ReadRaw<TValueTag>(stream) != TValueTag::vtBytes)
    InvalidValue();
  return ReadText(stream);
}

AnsiString BytesOf(const Variant& value) {
  if (!VarIsArray(value))
    return VarToStr(value);
  Integer low = VarArrayLowBound(value, 1);
  Integer high = VarArrayHighBound(value, 1);
  AnsiString bytes;
  // Runs between the array's own bounds, so an array need not start at 0, and an empty one, whose
  // high bound is below its low bound, gives an empty string.
  for (Integer i = low; i <= high; ++i)
    bytes += static_cast<char>(static_cast<Byte>(VarArrayGet(value, {i})));
  return bytes;
}

Variant ByteArrayOf(const AnsiString& bytes) {
  // The bounds are inclusive: 3 bytes give 0 to 2, and no bytes give 0 to -1, an empty array that
  // is never locked.
  Variant array = VarArrayCreate({0, static_cast<Integer>(bytes.size()) - 1}, varByte);
  if (!bytes.empty()) {
    std::memcpy(VarArrayLock(array), bytes.data(), bytes.size());
    VarArrayUnlock(array);
  }
  return array;
}

void WriteVariant(TStream* stream, const Variant& value) {
  TVarType type = VarType(value);
  // Tested before the mask below strips the array flag; otherwise a byte array would be taken for
  // a single byte.
  if (type == (varArray | varByte)) {
    WriteBytes(stream, BytesOf(value));
    return;
  }
  switch (type & varTypeMask) {
    case varEmpty:
    case varNull:
      WriteRaw(stream, TValueTag::vtEmpty);
      return;
    // The integer types share one tag, so the original width is not kept.
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      WriteRaw(stream, TValueTag::vtInteger);
      WriteRaw(stream, static_cast<Int64>(static_cast<long>(VarAsType(value, varInt64))));
      return;
    case varSingle:
    case varDouble:
      WriteRaw(stream, TValueTag::vtDouble);
      WriteRaw(stream, static_cast<Double>(value));
      return;
    case varCurrency:
      WriteRaw(stream, TValueTag::vtCurrency);
      // The scaled 64-bit integer is written as it is, which avoids rounding through a
      // floating-point value.
      WriteRaw(stream, static_cast<Currency>(value).Val);
      return;
    case varDate:
      WriteRaw(stream, TValueTag::vtDate);
      WriteRaw(stream, static_cast<Double>(value));
      return;
    case varBoolean:
      WriteRaw(stream, TValueTag::vtBoolean);
      WriteRaw(stream, static_cast<Byte>(static_cast<bool>(value)));
      return;
    case varOleStr: {
      WriteRaw(stream, TValueTag::vtWideString);
      WideString text = VarToWideStr(value);
      // The length counts bytes, not characters: "ab" is stored with length 4.
      WriteText(stream, AnsiString(reinterpret_cast<const char*>(text.data()),
                                   text.size() * sizeof(char16_t)));
      return;
    }
    case varSQLTimeStampType:
      WriteRaw(stream, TValueTag::vtTimeStamp);
      WriteRaw(stream, VarToSQLTimeStamp(value));
      return;
    case varFMTBcdType:
      WriteRaw(stream, TValueTag::vtFMTBcd);
      WriteText(stream, BcdToStr(VarToBcd(value)));
      return;
    default:
      WriteRaw(stream, TValueTag::vtString);
      WriteText(stream, VarToStr(value));
      return;
  }
}

Variant ReadVariant(TStream* stream) {
  switch (ReadRaw<TValueTag>(stream)) {
    case TValueTag::vtEmpty:
      return Variant();
    case TValueTag::vtInteger: {
      Int64 value = ReadRaw<Int64>(stream);
      // The type is chosen by value: 5 comes back as an Integer even if it was written from a
      // byte, while 3000000000 comes back as a 64-bit value.
      if (value >= INT32_MIN && value <= INT32_MAX)
        return Variant(static_cast<Integer>(value));
      return Variant(static_cast<long long>(value));
    }
    case TValueTag::vtDouble:
      return Variant(ReadRaw<Double>(stream));
    case TValueTag::vtCurrency:
      return Variant(Currency::FromScaled(ReadRaw<Int64>(stream)));
    case TValueTag::vtDate:
      return VarFromDateTime(ReadRaw<Double>(stream));
    case TValueTag::vtBoolean:
      return Variant(ReadRaw<Byte>(stream) != 0);
    case TValueTag::vtString:
      return Variant(ReadText(stream));
    case TValueTag::vtWideString: {
      AnsiString bytes = ReadText(stream);
      // UTF-16 units take two bytes each, so an odd length can only come from damaged data.
      if (bytes.size() % 2 != 0)
        InvalidValue();
      WideString text(bytes.size() / 2, u'\0');
      std::memcpy(text.data(), bytes.data(), bytes.size());
      return Variant(text);
    }
    case TValueTag::vtTimeStamp:
      return VarSQLTimeStampCreate(ReadRaw<TSQLTimeStamp>(stream));
    case TValueTag::vtFMTBcd: {
      TBcd bcd;
      if (!TryStrToBcd(ReadText(stream), bcd))
        InvalidValue();
      return VarFMTBcdCreate(bcd);
    }
    case TValueTag::vtBytes:
      return ByteArrayOf(ReadText(stream));
  }
  // Reached when the tag byte is above vtBytes, since the enum can hold any byte value.
  InvalidValue();
}

}  // namespace MTStream
