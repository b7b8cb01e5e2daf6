// The typed fields. Each keeps its value in the record buffer in the native
// form of its data type and converts it to and from the other forms and
// texts with the process-wide format settings.
//
// Native forms: strings as characters and a zero byte; wide strings as UTF-16
// and a 16-bit zero; integers of 2, 4 or 8 bytes; Boolean as a 16-bit 0/-1;
// floats and currency as doubles; BCD and FMT BCD as TBcd; dates as days
// since 01.01.0001 plus one, times as milliseconds of the day, date-times as
// milliseconds since 01.01.0001 (a double); SQL time stamps as TSQLTimeStamp;
// bytes as they are, var-bytes with a 16-bit length in front; GUIDs as the
// 38-character text and a zero byte. Blob values are read and written
// through the dataset's blob streams.
#pragma once

#include "platform/data/Fields.h"
#include "platform/runtime/SysUtils.h"

// The runtime's field class of a data type (empty for types without one).
TFieldClass DefaultFieldClass(TFieldType type);

// --- Strings ---------------------------------------------------------------------------

class TStringField : public TField {
  RUNTIME_CLASS(TStringField, TField)
 public:
  // Only declared here, but whatever it sets has to agree with GetDataSize below, which takes
  // Size() as a count of characters and leaves out the closing zero.
  explicit TStringField(TComponent* owner);

  void SetFieldType(TFieldType value) override;
  bool FixedChar() const { return DataType() == ftFixedChar; }
  // There is no flag behind this: fixed length is the data type itself. FixedChar() reads it back
  // from DataType(), so a change made through SetFieldType shows up here as well.
  void SetFixedChar(bool value) { SetFieldType(value ? ftFixedChar : ftString); }
  bool Transliterate() const { return FTransliterate; }
  void SetTransliterate(bool value) { FTransliterate = value; }
  void SetAsString(const AnsiString& value) override;
  // Numbers become decimal text and go on through the virtual SetAsString. A descendant that
  // overrides only SetAsString, as TWideStringField does, therefore stores its own form for
  // integers too.
  void SetAsInteger(Integer value) override { SetAsString(IntToStr(value)); }
  void SetAsLargeInt(Int64 value) override { SetAsString(IntToStr(value)); }
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsDateTime(TDateTime value) override;
  void SetAsCurrency(const Currency& value) override;

 protected:
  AnsiString GetAsString() const override;
  Integer GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  double GetAsFloat() const override;
  Currency GetAsCurrency() const override;
  bool GetAsBoolean() const override;
  TDateTime GetAsDateTime() const override;
  Variant GetAsVariant() const override;
  // TField::SetAsVariant sends Null and Empty to Clear before it comes to this method, so a null
  // stays null and is not turned into an empty string by VarToStr.
  void SetVarValue(const Variant& value) override { SetAsString(VarToStr(value)); }
  // One byte more than the characters, for the closing zero: Size 20 takes 21 bytes in the record
  // buffer.
  Integer GetDataSize() const override { return Size() + 1; }
  Integer GetDefaultWidth() const override { return Size(); }
  // Needed because TField::CheckTypeSize refuses any size but 0 for a field that is not a blob,
  // while a string field must accept a length.
  void CheckTypeSize(Integer value) const override;
  void GetText(AnsiString& text, bool displayText) const override;
  // The characters up to the zero byte; false for null.
  bool GetValue(AnsiString& value) const;

 private:
  bool FTransliterate = true;
};

// Reverses the direction of the text conversions: the wide accessors do the work and the
// AnsiString ones convert and call them. TField's wide accessors call the AnsiString ones, so both
// SetAsWideString and GetAsWideString must stay overridden here. Without them the two sides would
// call each other without end.
class TWideStringField : public TStringField {
  RUNTIME_CLASS(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* owner);

  void SetFieldType(TFieldType value) override;
  void SetAsString(const AnsiString& value) override { SetAsWideString(AnsiToWide(value)); }
  void SetAsWideString(const WideString& value) override;

 protected:
  AnsiString GetAsString() const override { return WideToAnsi(GetAsWideString()); }
  WideString GetAsWideString() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsWideString(VarToWideStr(value)); }
  // Size counts 16-bit units, and the closing zero is one unit as well. Size 20 gives (20 + 1) * 2
  // = 42 bytes.
  Integer GetDataSize() const override { return (Size() + 1) * 2; }
};

// Holds a GUID as its braced text, not as 16 raw bytes, so everything TStringField does with text
// still works. The 38 characters are 32 hex digits, 4 hyphens and 2 braces; with Size 38 the
// inherited GetDataSize gives 39 bytes.
class TGuidField : public TStringField {
  RUNTIME_CLASS(TGuidField, TStringField)
 public:
  explicit TGuidField(TComponent* owner);

  TGUID AsGuid() const;
  // Stores the text form through SetAsString, so a GUID set here can be read back as a string as
  // well as through AsGuid.
  void SetAsGuid(const TGUID& value) { SetAsString(GUIDToString(value)); }

 protected:
  void CheckTypeSize(Integer value) const override;
};

// --- Numbers -----------------------------------------------------------------------------

class TNumericField : public TField {
  RUNTIME_CLASS(TNumericField, TField)
 public:
  explicit TNumericField(TComponent* owner);

  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);
  const AnsiString& EditFormat() const { return FEditFormat; }
  void SetEditFormat(const AnsiString& value);

 protected:
  // DisplayFormat for display (or when there is no EditFormat), else
  // EditFormat.
  const AnsiString& FormatFor(bool displayText) const;

 private:
  AnsiString FDisplayFormat;
  // An empty EditFormat is not an error: FormatFor then gives DisplayFormat for editing too.
  AnsiString FEditFormat;
};

// Works in a 32-bit Integer whatever the stored width is. Descendants change GetDataSize, the
// default width and the range given to SetRange, and inherit every conversion, so code that reads
// or writes the buffer must go by the data type and not assume 4 bytes.
class TIntegerField : public TNumericField {
  RUNTIME_CLASS(TIntegerField, TNumericField)
 public:
  explicit TIntegerField(TComponent* owner);

  Integer MinValue() const { return FMinValue; }
  // Only stores the limit. A value already in the record is not checked against it again.
  void SetMinValue(Integer value) { FMinValue = value; }
  Integer MaxValue() const { return FMaxValue; }
  void SetMaxValue(Integer value) { FMaxValue = value; }
  void SetAsInteger(Integer value) override;
  void SetAsLargeInt(Int64 value) override;
  void SetAsFloat(double value) override;
  void SetAsString(const AnsiString& value) override;
  // True is stored as 1, unlike the 0/-1 form of a Boolean field.
  void SetAsBoolean(bool value) override { SetAsInteger(value ? 1 : 0); }
  // Money takes the path of SetAsFloat, so a fraction is treated in the same way whether it comes
  // as Currency or as a double.
  void SetAsCurrency(const Currency& value) override { SetAsFloat(value.ToDouble()); }

 protected:
  AnsiString GetAsString() const override;
  Integer GetAsInteger() const override;
  // This getter and the float, Currency and Boolean ones below all read through GetAsInteger, so
  // what a null gives as a number is decided in that one method.
  Int64 GetAsLargeInt() const override { return GetAsInteger(); }
  double GetAsFloat() const override { return GetAsInteger(); }
  Currency GetAsCurrency() const override { return Currency(GetAsInteger()); }
  bool GetAsBoolean() const override { return GetAsInteger() != 0; }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  Integer GetDataSize() const override { return 4; }
  // Wide enough for the longest 32-bit value: "-2147483648" has 11 characters.
  Integer GetDefaultWidth() const override { return 11; }
  void GetText(AnsiString& text, bool displayText) const override;
  bool GetValue(Integer& value) const;
  // The range of the type when MinValue and MaxValue are both 0.
  void SetRange(Integer min, Integer max) {
    // Sets the fallback range only and leaves MinValue and MaxValue alone. Since 0 and 0 mean "no
    // limits set", a range that allows nothing but zero cannot be expressed with them.
    FMinRange = min;
    FMaxRange = max;
  }

 private:
  Integer FMinValue = 0;
  Integer FMaxValue = 0;
  // Unlike the limits above, these two have no initial value here. They must be set, by SetRange
  // or in the constructor, before a value is checked against them.
  Integer FMinRange;
  Integer FMaxRange;
};

// Differs from the base in storage and width only. Six characters hold "-32768", the longest
// signed 16-bit value.
class TSmallintField : public TIntegerField {
  RUNTIME_CLASS(TSmallintField, TIntegerField)
 public:
  explicit TSmallintField(TComponent* owner);

 protected:
  Integer GetDataSize() const override { return 2; }
  Integer GetDefaultWidth() const override { return 6; }
};

// Takes two bytes like TSmallintField but is unsigned, so the same bits can mean different
// numbers: FFFF hex is 65535 here and -1 there. Five characters are enough because there is no
// minus sign.
class TWordField : public TIntegerField {
  RUNTIME_CLASS(TWordField, TIntegerField)
 public:
  explicit TWordField(TComponent* owner);

 protected:
  Integer GetDataSize() const override { return 2; }
  Integer GetDefaultWidth() const override { return 5; }
};

// Adds nothing but its constructor. Storage, limits and conversions are those of a 4-byte
// TIntegerField.
class TAutoIncField : public TIntegerField {
  RUNTIME_CLASS(TAutoIncField, TIntegerField)
 public:
  explicit TAutoIncField(TComponent* owner);
};

// Built on TNumericField and not on TIntegerField, because its central accessors are the Int64
// ones and its limits need 64 bits. The Currency accessors are not overridden on the way down from
// TField, so using them ends in AccessError.
class TLargeintField : public TNumericField {
  RUNTIME_CLASS(TLargeintField, TNumericField)
 public:
  explicit TLargeintField(TComponent* owner);

  Int64 MinValue() const { return FMinValue; }
  // As in TIntegerField, setting a limit does not check the value the record holds already.
  void SetMinValue(Int64 value) { FMinValue = value; }
  Int64 MaxValue() const { return FMaxValue; }
  void SetMaxValue(Int64 value) { FMaxValue = value; }
  void SetAsLargeInt(Int64 value) override;
  // Integer and Boolean input is widened and passed to SetAsLargeInt, which makes that method the
  // place for any rule on stored values.
  void SetAsInteger(Integer value) override { SetAsLargeInt(value); }
  void SetAsFloat(double value) override;
  void SetAsString(const AnsiString& value) override;
  void SetAsBoolean(bool value) override { SetAsLargeInt(value ? 1 : 0); }

 protected:
  AnsiString GetAsString() const override;
  Int64 GetAsLargeInt() const override;
  Integer GetAsInteger() const override { return static_cast<Integer>(GetAsLargeInt()); }
  // A double has 53 bits of mantissa, so the result is exact up to 9007199254740992 and may be
  // rounded beyond that.
  double GetAsFloat() const override { return static_cast<double>(GetAsLargeInt()); }
  bool GetAsBoolean() const override { return GetAsLargeInt() != 0; }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  Integer GetDataSize() const override { return 8; }
  Integer GetDefaultWidth() const override { return 15; }
  void GetText(AnsiString& text, bool displayText) const override;
  bool GetValue(Int64& value) const;

 private:
  Int64 FMinValue = 0;
  Int64 FMaxValue = 0;
};

// Works in double throughout: the Integer, Int64 and Currency setters convert and call SetAsFloat,
// and GetAsCurrency starts from GetAsFloat.
class TFloatField : public TNumericField {
  RUNTIME_CLASS(TFloatField, TNumericField)
 public:
  explicit TFloatField(TComponent* owner);

  // Digits and signs, the decimal separator and the exponent letter.
  bool IsValidChar(AnsiChar c) const override;

  // Shown as money: currency format for display, fixed for editing.
  bool Currency() const { return FCurrency; }
  void SetCurrency(bool value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value) { FMinValue = value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { FMaxValue = value; }
  // Significant digits of the general text form (2..15).
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer value);
  void SetAsFloat(double value) override;
  // Exact for any Integer, since 32 bits fit into the 53-bit mantissa of a double.
  void SetAsInteger(Integer value) override { SetAsFloat(value); }
  // Large values can lose their last digits here: 9007199254740993 becomes 9007199254740992.
  void SetAsLargeInt(Int64 value) override { SetAsFloat(static_cast<double>(value)); }
  // The type needs the leading "::" because the member function Currency() hides it inside this
  // class. The same holds in the two BCD classes below, but not in TIntegerField, which has no
  // such member.
  void SetAsCurrency(const ::Currency& value) override { SetAsFloat(value.ToDouble()); }
  void SetAsString(const AnsiString& value) override;

 protected:
  AnsiString GetAsString() const override;
  double GetAsFloat() const override;
  Integer GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  ::Currency GetAsCurrency() const override { return ::Currency(GetAsFloat()); }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  Integer GetDataSize() const override { return 8; }
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  bool FCurrency = false;
  double FMinValue = 0;
  double FMaxValue = 0;
  // 15 is also the upper end of the allowed range, since a double carries 15 significant decimal
  // digits without loss.
  Integer FPrecision = 15;
};

// Adds only a constructor. In spite of the name, values are still stored and computed as doubles,
// by the code of TFloatField, and not as ::Currency.
class TCurrencyField : public TFloatField {
  RUNTIME_CLASS(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* owner);
};

// A BCD field read and written as Currency; Size is the number of decimals.
class TBCDField : public TNumericField {
  RUNTIME_CLASS(TBCDField, TNumericField)
 public:
  // Size stands for decimals in this class and not for a length, which is why GetDataSize below
  // does not depend on it.
  explicit TBCDField(TComponent* owner);

  // Digits and signs, the decimal separator and the exponent letter.
  bool IsValidChar(AnsiChar c) const override;

  bool Currency() const { return FCurrency; }
  void SetCurrency(bool value);
  ::Currency MinValue() const { return FMinValue; }
  // Limits are compared in the working type of the class. They are only stored here, and the
  // current value is not checked again.
  void SetMinValue(const ::Currency& value) { FMinValue = value; }
  ::Currency MaxValue() const { return FMaxValue; }
  void SetMaxValue(const ::Currency& value) { FMaxValue = value; }
  Integer Precision() const { return FPrecision; }
  // Stored as given. TFloatField, in contrast, has a range of 2 to 15 for its precision.
  void SetPrecision(Integer value) { FPrecision = value; }
  void SetAsCurrency(const ::Currency& value) override;
  // Float, Integer and Int64 input all becomes ::Currency and goes through SetAsCurrency. A value
  // that ::Currency cannot hold exactly is therefore changed before it reaches the TBcd in the
  // buffer.
  void SetAsFloat(double value) override { SetAsCurrency(::Currency(value)); }
  void SetAsInteger(Integer value) override { SetAsCurrency(::Currency(value)); }
  void SetAsLargeInt(Int64 value) override { SetAsCurrency(::Currency(value)); }
  void SetAsBCD(const TBcd& value) override;
  void SetAsString(const AnsiString& value) override;

 protected:
  ::Currency GetAsCurrency() const override;
  TBcd GetAsBCD() const override;
  AnsiString GetAsString() const override;
  // Read through GetAsCurrency, so the result carries the decimals of ::Currency and not all those
  // the stored TBcd may have.
  double GetAsFloat() const override { return GetAsCurrency().ToDouble(); }
  Integer GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  // The buffer holds a whole TBcd even though the class works in ::Currency, so reading and
  // writing must convert and never copy a ::Currency into the buffer.
  Integer GetDataSize() const override { return sizeof(TBcd); }
  Integer GetDefaultWidth() const override;
  // Lets a number of decimals through, where the check in TField would refuse any size but 0.
  void CheckTypeSize(Integer value) const override;
  void GetText(AnsiString& text, bool displayText) const override;
  bool GetValue(::Currency& value) const;

 private:
  bool FCurrency = false;
  ::Currency FMinValue;
  ::Currency FMaxValue;
  Integer FPrecision = 0;
};

// A BCD field read and written as TBcd, of any precision up to 64 digits;
// Size is the number of decimals.
class TFMTBCDField : public TNumericField {
  RUNTIME_CLASS(TFMTBCDField, TNumericField)
 public:
  // Stores the same TBcd as TBCDField; the difference is that SetAsBCD and GetAsBCD are the
  // central pair here, so a value need not pass through ::Currency and can keep more digits.
  explicit TFMTBCDField(TComponent* owner);

  // Digits and signs, the decimal separator and the exponent letter.
  bool IsValidChar(AnsiChar c) const override;

  bool Currency() const { return FCurrency; }
  void SetCurrency(bool value);
  const AnsiString& MinValue() const { return FMinValue; }
  // Limits are kept as text because neither a double nor ::Currency could hold 64 digits. The text
  // is stored as given and is not parsed here, so a malformed number is not noticed at this point.
  void SetMinValue(const AnsiString& value) { FMinValue = value; }
  const AnsiString& MaxValue() const { return FMaxValue; }
  void SetMaxValue(const AnsiString& value) { FMaxValue = value; }
  Integer Precision() const { return FPrecision; }
  void SetPrecision(Integer value) { FPrecision = value; }
  void SetAsBCD(const TBcd& value) override;
  void SetAsCurrency(const ::Currency& value) override;
  // The double is turned into decimal form before it is stored. A fraction such as 0.1 is already
  // an approximation in a double, so exact decimals should come in as text or as TBcd.
  void SetAsFloat(double value) override { SetAsBCD(DoubleToBcd(value)); }
  void SetAsInteger(Integer value) override { SetAsBCD(IntegerToBcd(value)); }
  // Uses the same integer conversion as SetAsInteger and does not go through a double, so big
  // values keep all their digits.
  void SetAsLargeInt(Int64 value) override { SetAsBCD(IntegerToBcd(value)); }
  void SetAsString(const AnsiString& value) override;

 protected:
  TBcd GetAsBCD() const override;
  ::Currency GetAsCurrency() const override;
  AnsiString GetAsString() const override;
  double GetAsFloat() const override;
  Integer GetAsInteger() const override { return static_cast<Integer>(GetAsLargeInt()); }
  Int64 GetAsLargeInt() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  Integer GetDataSize() const override { return sizeof(TBcd); }
  Integer GetDefaultWidth() const override;
  void CheckTypeSize(Integer value) const override;
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  bool FCurrency = false;
  // Both limits start as empty text, which is not the same as "0".
  AnsiString FMinValue;
  AnsiString FMaxValue;
  Integer FPrecision = 15;
};

// --- Booleans ------------------------------------------------------------------------------

class TBooleanField : public TField {
  RUNTIME_CLASS(TBooleanField, TField)
 public:
  // The value, the display texts and the integer form are three separate things: the buffer holds
  // 0 or -1, GetAsInteger gives 0 or 1, and the texts come from DisplayValues.
  explicit TBooleanField(TComponent* owner);

  // "<true text>;<false text>"; empty gives "True;False".
  const AnsiString& DisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const AnsiString& value);
  void SetAsBoolean(bool value) override;
  void SetAsString(const AnsiString& value) override;
  // Any value but zero counts as true, and the number itself is not kept: 5 is stored as true and
  // reads back as 1.
  void SetAsInteger(Integer value) override { SetAsBoolean(value != 0); }

 protected:
  bool GetAsBoolean() const override;
  AnsiString GetAsString() const override;
  // Maps to 1 and not to the stored -1, so callers must not compare this result with the raw
  // buffer.
  Integer GetAsInteger() const override { return GetAsBoolean() ? 1 : 0; }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsBoolean(static_cast<bool>(value)); }
  Integer GetDataSize() const override { return 2; }
  Integer GetDefaultWidth() const override;
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  AnsiString FDisplayValues;
  // The two parts of FDisplayValues, kept apart for converting to and from text. They start with
  // the default texts, so a field whose FDisplayValues was never set still has both, and
  // SetDisplayValues has to keep them in step.
  AnsiString FTextTrue = DBConsts::STextTrue;
  AnsiString FTextFalse = DBConsts::STextFalse;
};

// --- Dates and times ----------------------------------------------------------------------

class TDateTimeField : public TField {
  RUNTIME_CLASS(TDateTimeField, TField)
 public:
  // Callers see a TDateTime, while the buffer holds another form that depends on the data type.
  // Date and time descendants inherit all the accessors and change only the size and the width.
  explicit TDateTimeField(TComponent* owner);

  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);
  void SetAsDateTime(TDateTime value) override;
  // The number is a TDateTime, counted in days with the time as the fraction, so 0.25 is 06:00. It
  // is not the millisecond count kept in the buffer.
  void SetAsFloat(double value) override { SetAsDateTime(value); }
  void SetAsString(const AnsiString& value) override;
  // The stamp is turned into a TDateTime first, so the field keeps no more of it than a TDateTime
  // can express. TSQLTimeStampField goes the other way round.
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override {
    SetAsDateTime(SQLTimeStampToDateTime(value));
  }

 protected:
  TDateTime GetAsDateTime() const override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  AnsiString GetAsString() const override;
  TSQLTimeStamp GetAsSQLTimeStamp() const override {
    return DateTimeToSQLTimeStamp(GetAsDateTime());
  }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsDateTime(VarToDateTime(value)); }
  // Eight bytes for the millisecond count, kept as a double. TDateField and TTimeField use four,
  // so a buffer must be sized by DataSize() and not by this class.
  Integer GetDataSize() const override { return 8; }
  Integer GetDefaultWidth() const override { return 18; }
  void GetText(AnsiString& text, bool displayText) const override;
  bool GetValue(TDateTime& value) const;

 private:
  AnsiString FDisplayFormat;
};

// Four bytes hold a day count that starts at 1: 01.01.0001 is 1 and 02.01.0001 is 2. There is no
// room for a time of day.
class TDateField : public TDateTimeField {
  RUNTIME_CLASS(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* owner);

 protected:
  Integer GetDataSize() const override { return 4; }
  Integer GetDefaultWidth() const override { return 10; }
};

// Four bytes hold the milliseconds of the day: 06:00 is 21600000, and the last one, 86399999, fits
// easily.
class TTimeField : public TDateTimeField {
  RUNTIME_CLASS(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* owner);

 protected:
  Integer GetDataSize() const override { return 4; }
  Integer GetDefaultWidth() const override { return 10; }
};

class TSQLTimeStampField : public TField {
  RUNTIME_CLASS(TSQLTimeStampField, TField)
 public:
  // Mirrors TDateTimeField: here the time stamp is the central form, and TDateTime and float
  // values are derived from it.
  explicit TSQLTimeStampField(TComponent* owner);

  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value);
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;
  void SetAsDateTime(TDateTime value) override { SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(value)); }
  // Passes through two steps, the number as a TDateTime and that as a time stamp, so
  // SetAsSQLTimeStamp remains the one method that stores.
  void SetAsFloat(double value) override { SetAsDateTime(value); }
  void SetAsString(const AnsiString& value) override;

 protected:
  TSQLTimeStamp GetAsSQLTimeStamp() const override;
  TDateTime GetAsDateTime() const override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  AnsiString GetAsString() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  Integer GetDataSize() const override { return sizeof(TSQLTimeStamp); }
  Integer GetDefaultWidth() const override { return 18; }
  void GetText(AnsiString& text, bool displayText) const override;

 private:
  AnsiString FDisplayFormat;
};

// --- Binary --------------------------------------------------------------------------------

class TBinaryField : public TField {
  RUNTIME_CLASS(TBinaryField, TField)
 public:
  // The conversions of the class are meant to see plain bytes. How they lie in the buffer is left
  // to the virtual pair GetBytes and SetBytes, which TVarBytesField replaces.
  explicit TBinaryField(TComponent* owner);

  void SetAsString(const AnsiString& value) override;

 protected:
  AnsiString GetAsString() const override;
  // A one-dimensional array of bytes; Null when null.
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  void CheckTypeSize(Integer value) const override;
  // Controls get a description in place of the content, "(BYTES)" for a filled TBytesField and
  // "(bytes)" for a null one. The content itself is read with GetAsString.
  void GetText(AnsiString& text, bool) const override { text = GetClassDesc(); }
  // The stored bytes (without the length of var-bytes).
  virtual AnsiString GetBytes() const;
  // Must be overridden together with GetBytes: if one handles a length in front and the other does
  // not, the bytes read differ from those written.
  virtual void SetBytes(const AnsiString& bytes);
};

class TBytesField : public TBinaryField {
  RUNTIME_CLASS(TBytesField, TBinaryField)
 public:
  explicit TBytesField(TComponent* owner);

 protected:
  Integer GetDataSize() const override { return Size(); }
};

class TVarBytesField : public TBytesField {
  RUNTIME_CLASS(TVarBytesField, TBytesField)
 public:
  explicit TVarBytesField(TComponent* owner);

 protected:
  // Two bytes more than Size for the length in front: Size 10 takes 12 bytes. The 16-bit length
  // also limits a value to 65535 bytes.
  Integer GetDataSize() const override { return Size() + 2; }
  AnsiString GetBytes() const override;
  void SetBytes(const AnsiString& bytes) override;
};

// --- Blobs -----------------------------------------------------------------------------------

class TBlobField : public TField {
  RUNTIME_CLASS(TBlobField, TField)
 public:
  // The value does not lie in the record buffer like that of other fields, so the null test,
  // clearing and all access to the content are overridden to work on the blob.
  explicit TBlobField(TComponent* owner);

  void SetFieldType(TFieldType value) override;
  // Only another name for the data type, so SetBlobType and SetFieldType change the same thing.
  TFieldType BlobType() const { return DataType(); }
  void SetBlobType(TFieldType value) { SetFieldType(value); }
  // Bytes of the value.
  Integer BlobSize() const;
  // Whether the value was written since the record was read.
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  void LoadFromStream(TStream* stream);
  void SaveToStream(TStream* stream) const;
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;
  void Clear() override;
  void SetAsString(const AnsiString& value) override;
  void SetAsWideString(const WideString& value) override;

 protected:
  AnsiString GetAsString() const override;
  WideString GetAsWideString() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  // Replaces the test in TField, which asks GetData for the null flag of the record buffer.
  // GetClassDesc depends on it through IsNull to choose the case of its text.
  bool GetIsNull() const override;
  void CheckTypeSize(Integer value) const override;
  // Memos inherit this, so Text() of a filled TMemoField gives "(MEMO)" unless OnGetText supplies
  // something else. The content comes from GetAsString.
  void GetText(AnsiString& text, bool) const override { text = GetClassDesc(); }
  // The whole value as bytes; "" without a stream.
  AnsiString ReadBytes() const;
  // Takes the complete new value and not a part to append, as the counterpart of ReadBytes.
  void WriteBytes(const AnsiString& bytes);

 private:
  bool FModified = false;
};

class TMemoField : public TBlobField {
  RUNTIME_CLASS(TMemoField, TBlobField)
 public:
  explicit TMemoField(TComponent* owner);

 protected:
  Variant GetAsVariant() const override;
  // Variants are taken as text here, where the base class decides for itself how to read one.
  void SetVarValue(const Variant& value) override { SetAsString(VarToStr(value)); }
};

// A memo whose bytes are UTF-16.
class TWideMemoField : public TBlobField {
  RUNTIME_CLASS(TWideMemoField, TBlobField)
 public:
  explicit TWideMemoField(TComponent* owner);

  // Converts to UTF-16 before anything is written, so "ab" ends up as 4 bytes. Both wide accessors
  // are overridden below, as in TWideStringField, so that the two kinds of text do not call each
  // other in a circle.
  void SetAsString(const AnsiString& value) override { SetAsWideString(AnsiToWide(value)); }
  void SetAsWideString(const WideString& value) override;

 protected:
  AnsiString GetAsString() const override { return WideToAnsi(GetAsWideString()); }
  WideString GetAsWideString() const override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override { SetAsWideString(VarToWideStr(value)); }
};

// Adds only a constructor. Reading, writing and streaming are those of TBlobField, and the bytes
// are not interpreted as a picture here.
class TGraphicField : public TBlobField {
  RUNTIME_CLASS(TGraphicField, TBlobField)
 public:
  explicit TGraphicField(TComponent* owner);
};
