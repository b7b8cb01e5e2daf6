// The binary component-stream format: a writer and a reader of property
// records (a name as a length-prefixed string followed by a tagged value),
// lists and collections, as objects store the values that are not
// published properties (their DefineProperties) and the report templates
// keep them inside their PropData attribute.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/Filer.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Variants.h"

// The tag before each value.
enum class TValueType : Byte {
  vaNull,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String
};
using enum TValueType;

class TWriter : public TFiler {
  RUNTIME_CLASS(TWriter, TFiler)
 public:
  explicit TWriter(TStream* stream) : FStream(stream) {}

  void DefineProperty(const AnsiString& name, const TReaderProc& readData,
                      const TWriterProc& writeData, bool hasData) override;
  void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;

  void WriteValue(TValueType value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WritePropName(const AnsiString& name);
  // Up to 255 bytes as vaString, longer texts as vaLString.
  void WriteString(const AnsiString& value);
  void WriteUTF8Str(const std::string& value);
  void WriteWideString(const WideString& value);
  // In the smallest of the 8, 16 and 32-bit forms.
  void WriteInteger(Int64 value);
  void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
  void WriteFloat(Extended value);
  void WriteIdent(const AnsiString& ident);
  // Null, Booleans, integers, floats and strings in their own forms.
  void WriteVariant(const Variant& value);
  // The published properties and the defined ones of an object.
  void WriteProperties(TPersistent* instance);
  void WriteCollection(TCollection* collection);
  void Write(const void* buffer, LongInt count) { FStream->WriteBuffer(buffer, count); }

 private:
  void WriteShortString(const AnsiString& value);
  TStream* FStream;
};

class TReader : public TFiler {
  RUNTIME_CLASS(TReader, TFiler)
 public:
  explicit TReader(TStream* stream) : FStream(stream) {}

  void DefineProperty(const AnsiString& name, const TReaderProc& readData,
                      const TWriterProc& writeData, bool hasData) override;
  void DefineBinaryProperty(const AnsiString& name, const TStreamProc& readData,
                            const TStreamProc& writeData, bool hasData) override;

  TValueType ReadValue();
  // The next tag, without consuming it.
  TValueType NextValue();
  // The next byte ends the list: also before a property name, whose
  // length byte need not be a value tag.
  bool EndOfList();
  void ReadListBegin() { CheckValue(vaList); }
  void ReadListEnd() { CheckValue(vaNull); }
  AnsiString ReadPropName();
  // Any string form, as Windows-1251 text.
  AnsiString ReadString();
  WideString ReadWideString();
  Int64 ReadInteger();
  bool ReadBoolean();
  Extended ReadFloat();
  AnsiString ReadIdent();
  Variant ReadVariant();
  // One property record of instance: a defined property through its reader,
  // a published one set from the value, anything else skipped.
  void ReadProperty(TPersistent* instance);
  void ReadCollection(TCollection* collection);
  void SkipValue();
  void Read(void* buffer, LongInt count) { FStream->ReadBuffer(buffer, count); }
  bool AtEnd() { return FStream->Position() >= FStream->Size(); }

 private:
  void CheckValue(TValueType expected);
  AnsiString ReadShortString();
  void SetPublished(TPersistent* instance, const AnsiString& name);
  TStream* FStream;
  AnsiString FPropName;
  bool FPropHandled = false;
};
