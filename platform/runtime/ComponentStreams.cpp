/*
 * Stores and restores objects as a binary stream of tagged values: a type byte, then a payload
 * whose form the tag decides. Properties are a short-string name followed by a value, and lists
 * run until an end marker. TWriter picks a compact tag for each value, and TReader dispatches on
 * the tag it finds, accepting related tags where a conversion exists. Published properties go
 * through the type information, extra ones through DefineProperty and DefineBinaryProperty, which
 * both classes implement for their own direction. The reader steps back over tags to look ahead,
 * so its stream must be seekable.
 */
#include "platform/runtime/ComponentStreams.h"

#include <cstring>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"

namespace {

// Being noreturn, it can end the default branch of a function that must return a value.
[[noreturn]] void InvalidStream() {
  throw EReadError("Invalid property value");
}

}  // namespace

// ---------------------------------------------------------------------------
// TWriter

void TWriter::WriteValue(TValueType value) {
  const Byte tag = Byte(value);
  FStream->WriteBuffer(&tag, 1);
}

// The length is a single byte, so a longer text is cut: of 300 bytes the first 255 are stored.
// WriteString avoids this by choosing another form for long texts.
void TWriter::WriteShortString(const AnsiString& value) {
  const Byte length = Byte(std::min<size_t>(value.size(), 255));
  FStream->WriteBuffer(&length, 1);
  if (length > 0)
    FStream->WriteBuffer(value.data(), length);
}

void TWriter::WritePropName(const AnsiString& name) {
  WriteShortString(name);
}

// 255 bytes still fit the short form with a one-byte length; from 256 on, the length takes four
// bytes. The bytes themselves are stored as they are, without conversion.
void TWriter::WriteString(const AnsiString& value) {
  if (value.size() <= 255) {
    WriteValue(vaString);
    WriteShortString(value);
    return;
  }
  WriteValue(vaLString);
  const Integer length = Integer(value.size());
  FStream->WriteBuffer(&length, 4);
  FStream->WriteBuffer(value.data(), length);
}

void TWriter::WriteUTF8Str(const std::string& value) {
  WriteValue(vaUTF8String);
  const Integer length = Integer(value.size());
  FStream->WriteBuffer(&length, 4);
  if (length > 0)
    FStream->WriteBuffer(value.data(), length);
}

// The length counts UTF-16 units, not bytes, and each unit goes out low byte first: U+0410 is
// stored as 10 04.
void TWriter::WriteWideString(const WideString& value) {
  WriteValue(vaWString);
  const Integer length = Integer(value.size());
  FStream->WriteBuffer(&length, 4);
  for (char16_t c : value) {
    const Byte bytes[2] = {Byte(c & 0xFF), Byte(c >> 8)};
    FStream->WriteBuffer(bytes, 2);
  }
}

// Uses the smallest form that holds the value: 127 takes one byte after the tag, 128 takes two,
// and 32768 takes four. ReadInteger accepts each of these widths, so the choice does not matter to
// the reader.
void TWriter::WriteInteger(Int64 value) {
  if (value >= -128 && value <= 127) {
    WriteValue(vaInt8);
    const auto v = std::int8_t(value);
    FStream->WriteBuffer(&v, 1);
  } else if (value >= -32768 && value <= 32767) {
    WriteValue(vaInt16);
    const auto v = std::int16_t(value);
    FStream->WriteBuffer(&v, 2);
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    WriteValue(vaInt32);
    const auto v = std::int32_t(value);
    FStream->WriteBuffer(&v, 4);
  } else {
    WriteValue(vaInt64);
    FStream->WriteBuffer(&value, 8);
  }
}

void TWriter::WriteFloat(Extended value) {
  // The 80-bit form: the first ten bytes of an x86 long double.
  WriteValue(vaExtended);
  Byte bytes[16] = {};
  // Only ten bytes carry the number; the rest of a wider Extended is padding and is not written.
  std::memcpy(bytes, &value, sizeof value < 16 ? sizeof value : 16);
  FStream->WriteBuffer(bytes, 10);
}

// Stores the value but not the exact variant type. A varByte comes back from ReadVariant as an
// Integer, and a varDate as a double.
void TWriter::WriteVariant(const Variant& value) {
  switch (VarType(value)) {
    case varNull:
      WriteValue(vaNull);
      break;
    case varBoolean:
      WriteBoolean(bool(value));
      break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      // The 80-bit Extended has a 64-bit significand, so the detour keeps every Int64 exact.
      WriteInteger(Int64(Extended(value)));
      break;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      WriteFloat(Extended(value));
      break;
    case varOleStr:
      WriteWideString(WideString(value));
      break;
    default:
      WriteString(VarToStr(value));
  }
}

// Four names have tags of their own, matched without regard to case, and take one byte in place of
// a stored name. ReadIdent turns the tags back into the same names.
void TWriter::WriteIdent(const AnsiString& ident) {
  if (SameText(ident, "False"))
    WriteValue(vaFalse);
  else if (SameText(ident, "True"))
    WriteValue(vaTrue);
  else if (SameText(ident, "nil"))
    WriteValue(vaNil);
  else if (SameText(ident, "Null"))
    WriteValue(vaNull);
  else {
    WriteValue(vaIdent);
    WriteShortString(ident);
  }
}

// The reading callback is unused here, as the writing one is in TReader; one definition by the
// object serves both directions. Without data not even the name is written.
void TWriter::DefineProperty(const AnsiString& name, const TReaderProc&,
                             const TWriterProc& writeData, bool hasData) {
  if (hasData && writeData) {
    WritePropName(name);
    writeData(this);
  }
}

void TWriter::DefineBinaryProperty(const AnsiString& name, const TStreamProc&,
                                   const TStreamProc& writeData, bool hasData) {
  if (!hasData || !writeData)
    return;
  // Collected in memory first, because the length precedes the bytes and is known only once
  // writeData has finished.
  TMemoryStream data;
  writeData(&data);
  WritePropName(name);
  WriteValue(vaBinary);
  const Integer size = Integer(data.Size());
  FStream->WriteBuffer(&size, 4);
  if (size > 0)
    FStream->WriteBuffer(data.Memory(), size);
}

// Writes only properties that can be read back in: readable, writable and marked as stored.
// Ordinal values equal to the declared default are left out, so a newly constructed object must
// already hold that default for a reload to give the same state. Floats and strings are written
// without such a comparison.
void TWriter::WriteProperties(TPersistent* instance) {
  for (PPropInfo prop : GetPropList(instance, tkProperties())) {
    if (!prop->IsReadable() || !prop->IsWritable() || !IsStoredProp(instance, prop))
      continue;
    const PTypeInfo type = RootType(prop->PropType);
    switch (type->Kind) {
      case tkInteger:
      case tkChar:
      case tkWChar:
      case tkSet:
      case tkInt64: {
        const Int64 value = GetOrdProp(instance, prop);
        if (prop->HasDefault && value == prop->DefaultValue)
          break;
        WritePropName(prop->Name);
        WriteInteger(value);
        break;
      }
      case tkEnumeration: {
        const Int64 value = GetOrdProp(instance, prop);
        if (prop->HasDefault && value == prop->DefaultValue)
          break;
        WritePropName(prop->Name);
        // Written by name, so the stream does not depend on the numeric order of the enumeration.
        WriteIdent(GetEnumName(type, value));
        break;
      }
      case tkFloat:
        WritePropName(prop->Name);
        WriteFloat(GetFloatProp(instance, prop));
        break;
      case tkString:
      case tkLString:
        WritePropName(prop->Name);
        WriteString(GetStrProp(instance, prop));
        break;
      case tkWString:
        WritePropName(prop->Name);
        WriteWideString(GetWideStrProp(instance, prop));
        break;
      case tkVariant: {
        const Variant value = GetVariantProp(instance, prop);
        // An empty variant is left out altogether, name included.
        if (VarType(value) == varEmpty)
          break;
        WritePropName(prop->Name);
        WriteVariant(value);
        break;
      }
      // Other kinds, class properties among them, write neither name nor value.
      default:
        break;
    }
  }
  DefinePropertiesOf(instance);
}

// Each item is a list of properties with its own end marker, and one more marker closes the
// collection. An empty collection is therefore just the tag and that last marker.
void TWriter::WriteCollection(TCollection* collection) {
  WriteValue(vaCollection);
  for (Integer i = 0; i < collection->Count(); ++i) {
    WriteListBegin();
    WriteProperties(collection->Items(i));
    WriteListEnd();
  }
  WriteListEnd();
}

// ---------------------------------------------------------------------------
// TReader

TValueType TReader::ReadValue() {
  Byte tag = 0;
  FStream->ReadBuffer(&tag, 1);
  // Rejects bytes above the highest known tag, so the switches on the result deal only with values
  // in the tag range.
  if (tag > Byte(vaUTF8String))
    InvalidStream();
  return TValueType(tag);
}

// Looks at the tag without consuming it; the following read call sees it again.
TValueType TReader::NextValue() {
  const TValueType value = ReadValue();
  FStream->Seek(-1, soFromCurrent);
  return value;
}

// Reads the raw byte instead of calling NextValue, because inside a property list the next byte is
// the length of a name, which may be above the highest tag and would then raise.
bool TReader::EndOfList() {
  Byte next = 0;
  FStream->ReadBuffer(&next, 1);
  FStream->Seek(-1, soFromCurrent);
  return next == Byte(vaNull);
}

// On a mismatch the stream is set back to the tag before raising, so the position still points at
// the unexpected value.
void TReader::CheckValue(TValueType expected) {
  if (ReadValue() != expected) {
    FStream->Seek(-1, soFromCurrent);
    InvalidStream();
  }
}

AnsiString TReader::ReadShortString() {
  Byte length = 0;
  FStream->ReadBuffer(&length, 1);
  AnsiString s(length, '\0');
  if (length > 0)
    FStream->ReadBuffer(s.data(), length);
  return s;
}

AnsiString TReader::ReadPropName() {
  return ReadShortString();
}

namespace {

// A 32-bit length that the rest of the stream can hold.
Integer CheckedLength(TStream* stream, Integer length, Integer unit) {
  // The product is taken in 64 bits, since a large length times 2 would not fit 32. Checking
  // before the caller allocates keeps a damaged length from requesting a huge buffer.
  if (length < 0 || Int64(length) * unit > stream->Size() - stream->Position())
    InvalidStream();
  return length;
}

}  // namespace

// Accepts every string form and returns 8-bit text. Bytes of vaString and vaLString are returned
// as stored, while UTF-8 and wide text are converted to Windows-1251, where characters it lacks
// become '?'.
AnsiString TReader::ReadString() {
  switch (ReadValue()) {
    case vaString:
      return ReadShortString();
    case vaLString:
    case vaUTF8String: {
      // The switch did not keep the tag, so it is read again to tell the two forms apart; they
      // share the same layout.
      FStream->Seek(-1, soFromCurrent);
      const bool utf8 = ReadValue() == vaUTF8String;
      Integer length = 0;
      FStream->ReadBuffer(&length, 4);
      AnsiString s(CheckedLength(FStream, length, 1), '\0');
      if (length > 0)
        FStream->ReadBuffer(s.data(), length);
      return utf8 ? Utf8ToAnsi(s) : s;
    }
    case vaWString:
      FStream->Seek(-1, soFromCurrent);
      return WideToAnsi(ReadWideString());
    default:
      InvalidStream();
  }
}

WideString TReader::ReadWideString() {
  const TValueType value = ReadValue();
  if (value != vaWString) {
    FStream->Seek(-1, soFromCurrent);
    // Decoded directly to UTF-16. Going through ReadString would pass the text through
    // Windows-1251 and lose the characters outside it.
    if (value == vaUTF8String) {
      ReadValue();
      Integer length = 0;
      FStream->ReadBuffer(&length, 4);
      std::string s(CheckedLength(FStream, length, 1), '\0');
      if (length > 0)
        FStream->ReadBuffer(s.data(), length);
      return Utf8Decode(s);
    }
    // ReadString calls back into this method only for vaWString, which is excluded here, so the
    // two cannot call each other endlessly.
    return AnsiToWide(ReadString());
  }
  Integer length = 0;
  FStream->ReadBuffer(&length, 4);
  WideString w(CheckedLength(FStream, length, 2), u'\0');
  for (char16_t& c : w) {
    Byte bytes[2];
    FStream->ReadBuffer(bytes, 2);
    // Low byte first, as WriteWideString stores it: 10 04 gives 0x0410.
    c = char16_t(bytes[0] | (bytes[1] << 8));
  }
  return w;
}

// The signed types extend the sign, so a stored byte FF comes back as -1 and not 255.
Int64 TReader::ReadInteger() {
  switch (ReadValue()) {
    case vaInt8: {
      std::int8_t v;
      FStream->ReadBuffer(&v, 1);
      return v;
    }
    case vaInt16: {
      std::int16_t v;
      FStream->ReadBuffer(&v, 2);
      return v;
    }
    case vaInt32: {
      std::int32_t v;
      FStream->ReadBuffer(&v, 4);
      return v;
    }
    case vaInt64: {
      Int64 v;
      FStream->ReadBuffer(&v, 8);
      return v;
    }
    default:
      InvalidStream();
  }
}

bool TReader::ReadBoolean() {
  const TValueType value = ReadValue();
  if (value != vaTrue && value != vaFalse)
    InvalidStream();
  return value == vaTrue;
}

// Whole numbers are accepted too: any other tag is put back and left to ReadInteger, which raises
// if it is no integer either.
Extended TReader::ReadFloat() {
  const TValueType value = ReadValue();
  if (value != vaExtended) {
    FStream->Seek(-1, soFromCurrent);
    return Extended(ReadInteger());
  }
  // Zeroed because only ten bytes are read, while the copy below may take the padding of a wider
  // Extended as well.
  Byte bytes[16] = {};
  FStream->ReadBuffer(bytes, 10);
  Extended result = 0;
  std::memcpy(&result, bytes, sizeof result < 16 ? sizeof result : 16);
  return result;
}

// The counterpart of WriteIdent; the result is always a name, whichever tag held it.
AnsiString TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent:
      return ReadShortString();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      InvalidStream();
  }
}

// Peeks at the tag and leaves it in place, since the read method chosen consumes it itself.
// Integers of up to 32 bits all become Integer; only vaInt64 keeps 64 bits.
Variant TReader::ReadVariant() {
  switch (NextValue()) {
    case vaNull:
      ReadValue();
      return Null();
    case vaFalse:
    case vaTrue:
      return Variant(ReadBoolean());
    case vaInt8:
    case vaInt16:
    case vaInt32:
      return Variant(Integer(ReadInteger()));
    case vaInt64:
      return Variant(ReadInteger());
    case vaExtended:
      return Variant(double(ReadFloat()));
    case vaWString:
      return Variant(ReadWideString());
    default:
      return Variant(ReadString());
  }
}

// Moves past one whole value, nested ones included, and leaves the stream at the next name or
// marker. Each payload size must match what the read methods consume, or everything after the
// value is misread.
void TReader::SkipValue() {
  auto skipBytes = [this](Int64 count) { FStream->Seek(count, soFromCurrent); };
  auto skipLength = [&](Integer unit) {
    Integer length = 0;
    FStream->ReadBuffer(&length, 4);
    // The length is checked first, because a negative one would move the stream backwards.
    skipBytes(Int64(CheckedLength(FStream, length, unit)) * unit);
  };
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      break;
    case vaList:
      while (!EndOfList())
        SkipValue();
      ReadListEnd();
      break;
    case vaInt8:
      skipBytes(1);
      break;
    case vaInt16:
      skipBytes(2);
      break;
    case vaInt32:
    case vaSingle:
      skipBytes(4);
      break;
    case vaExtended:
      skipBytes(10);
      break;
    case vaCurrency:
    case vaDate:
    case vaInt64:
      skipBytes(8);
      break;
    case vaString:
    case vaIdent:
      ReadShortString();
      break;
    case vaBinary:
    case vaLString:
    case vaUTF8String:
      skipLength(1);
      break;
    case vaWString:
      skipLength(2);
      break;
    case vaSet:
      // A set is a run of names closed by an empty one, so reading stops after the zero length
      // byte.
      while (!ReadShortString().empty()) {
      }
      break;
    case vaCollection:
      while (!EndOfList()) {
        // An item may have an order number in front of its list; it is skipped as a value of its
        // own.
        if (NextValue() != vaList)
          SkipValue();
        ReadListBegin();
        while (!EndOfList()) {
          ReadPropName();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
}

void TReader::DefineProperty(const AnsiString& name, const TReaderProc& readData,
                             const TWriterProc&, bool) {
  // The object announces its extra properties one after another, and only the one whose name was
  // just read may touch the stream. Once one has matched, the rest are passed over.
  if (!FPropHandled && readData && SameText(name, FPropName)) {
    readData(this);
    // Set after the callback, not before: a callback that reads a collection gets back to
    // ReadProperty, which resets this flag for each nested property.
    FPropHandled = true;
  }
}

void TReader::DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                                   const TStreamProc&, bool) {
  if (FPropHandled || !readData || !SameText(name, FPropName))
    return;
  CheckValue(vaBinary);
  Integer size = 0;
  FStream->ReadBuffer(&size, 4);
  // The callback gets a copy of its own. However much of it is read, the main stream already
  // stands just after the block.
  TMemoryStream data;
  if (CheckedLength(FStream, size, 1) > 0)
    data.CopyFrom(FStream, size);
  // Copying leaves the position at the end, so it is rewound for the callback.
  data.SetPosition(0);
  readData(&data);
  FPropHandled = true;
}

// A name that is unknown or cannot be written is no error: its value is skipped so that the next
// name is read from the right place. The kind of the property, not the tag, picks the read method,
// so a value with an unsuitable tag raises.
void TReader::SetPublished(TPersistent* instance, const AnsiString& name) {
  PPropInfo prop = GetPropInfo(instance, name);
  if (!prop || !prop->IsWritable()) {
    SkipValue();
    return;
  }
  const PTypeInfo type = RootType(prop->PropType);
  switch (type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkSet:
    case tkInt64:
      SetOrdProp(instance, prop, ReadInteger());
      break;
    case tkEnumeration: {
      const Integer value = GetEnumValue(type, ReadIdent());
      // A name the enumeration does not have raises instead of leaving the property unchanged.
      if (value < 0)
        InvalidStream();
      SetOrdProp(instance, prop, value);
      break;
    }
    case tkFloat:
      SetFloatProp(instance, prop, ReadFloat());
      break;
    case tkString:
    case tkLString:
      SetStrProp(instance, prop, ReadString());
      break;
    case tkWString:
      SetWideStrProp(instance, prop, ReadWideString());
      break;
    case tkVariant:
      SetVariantProp(instance, prop, ReadVariant());
      break;
    default:
      SkipValue();
  }
}

// The name is kept in a member because DefineProperty compares against it. The extra properties
// are offered the value first; the published one is tried only if none of them took it, so the
// value is consumed once.
void TReader::ReadProperty(TPersistent* instance) {
  FPropName = ReadPropName();
  FPropHandled = false;
  DefinePropertiesOf(instance);
  if (!FPropHandled)
    SetPublished(instance, FPropName);
}

// Replaces the present items with those of the stream. The batch turns all the changes into one
// Update, and EndUpdate runs even if reading raises; the items read up to then stay in the
// collection.
void TReader::ReadCollection(TCollection* collection) {
  CheckValue(vaCollection);
  collection->BeginUpdate();
  TryFinally(
      [&] {
        collection->Clear();
        while (!EndOfList()) {
          if (NextValue() != vaList)
            ReadInteger();  // an item order
          ReadListBegin();
          // The collection creates the item from its own item class; the stream holds only
          // property values and no class name.
          TCollectionItem* item = collection->Add();
          while (!EndOfList())
            ReadProperty(item);
          ReadListEnd();
        }
        ReadListEnd();
      },
      [&] { collection->EndUpdate(); });
}
