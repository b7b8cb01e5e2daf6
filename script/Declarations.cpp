#include "script/Declarations.h"

#include <limits>

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"

void mvParseConstant(const AnsiString& text, Variant& value) {
  if (text.empty()) {
    value = Null();
    return;
  }
  if (text[0] == '\'') {
    value = text.size() >= 2 ? text.substr(1, text.size() - 2) : AnsiString();
    return;
  }
  Int64 integer;
  if (TryStrToInt64(text, integer)) {
    if (integer >= std::numeric_limits<Integer>::min() &&
        integer <= std::numeric_limits<Integer>::max())
      value = static_cast<Integer>(integer);
    else
      value = static_cast<long long>(integer);
    return;
  }
  AnsiString number = text;
  const std::size_t point = number.find('.');
  if (point != AnsiString::npos)
    number[point] = FormatSettings.DecimalSeparator;
  value = StrToFloat(number);
}
