// The SQL time stamp record of the database fields and its conversions.
#pragma once

#include "platform/runtime/System.h"

// 16 bytes, copied as it stands into record buffers. Fractions are the
// milliseconds. All fields zero is the empty time stamp (date-time 0).
struct TSQLTimeStamp {
  SmallInt Year = 0;
  Word Month = 0;
  Word Day = 0;
  Word Hour = 0;
  Word Minute = 0;
  Word Second = 0;
  LongWord Fractions = 0;
};

static_assert(sizeof(TSQLTimeStamp) == 16);

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);
// Raises EConvertError for a time stamp that is no valid date and time.
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value);
// Through the date-time with FormatDateTime's format.
AnsiString SQLTimeStampToStr(const AnsiString& format, const TSQLTimeStamp& value);
// Through StrToDateTime with the process-wide formats.
TSQLTimeStamp StrToSQLTimeStamp(const AnsiString& text);

class Variant;
using TVarType = Word;

// The Variant type that holds a TSQLTimeStamp.
TVarType VarSQLTimeStamp();
Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value);
Variant VarSQLTimeStampCreate(TDateTime value);
Variant VarSQLTimeStampCreate(const AnsiString& text);
bool VarIsSQLTimeStamp(const Variant& v);
// The time stamp of an SQL time-stamp Variant, or of any other Variant's
// value read as a date-time.
TSQLTimeStamp VarToSQLTimeStamp(const Variant& v);
