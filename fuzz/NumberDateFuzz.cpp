// Reading numbers and dates from any text, with the program's settings and
// with other separators and date orders. A text either converts or raises
// EConvertError; a converted date formats back without failing.
#include "fuzz/FuzzInput.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  TFormatSettings settings = FormatSettings;
  if (input.Flag()) {
    settings.DecimalSeparator = static_cast<char>(input.Byte());
    settings.DateSeparator = static_cast<char>(input.Byte());
    settings.TimeSeparator = static_cast<char>(input.Byte());
    settings.ShortDateFormat = input.Text();
  }
  const AnsiString text = input.Text();
  Extended number = 0;
  TryStrToFloat(text, number, settings);
  double real = 0;
  TryStrToFloat(text, real, settings);
  Currency money;
  TryStrToCurr(text, money, settings);
  Integer integer = 0;
  TryStrToInt(text, integer);
  Int64 wide = 0;
  TryStrToInt64(text, wide);
  TDateTime date = 0;
  try {
    if (TryStrToDate(text, date, settings))
      FormatDateTime("dd.mm.yyyy", date);
    if (TryStrToTime(text, date, settings))
      FormatDateTime("hh:nn:ss.zzz", date);
    if (TryStrToDateTime(text, date, settings))
      FormatDateTime("c", date);
    StrToDateTime(text, settings);
  } catch (const EConvertError&) {
  }
  return 0;
}
