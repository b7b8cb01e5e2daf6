// Format, FormatFloat, FormatCurr and FormatDateTime with any pattern and
// any value: display formats come from forms and report templates. Errors
// must be the runtime's own; the texts must stay within their buffers.
#include <cmath>

#include "fuzz/FuzzInput.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  const uint8_t kind = input.Byte() % 4;
  const AnsiString pattern = input.Text();
  const double value = input.Number();
  try {
    switch (kind) {
      case 0:
        FormatFloat(pattern, value);
        break;
      case 1:
        if (std::isfinite(value) && std::fabs(value) < 9e14)
          FormatCurr(pattern, Currency(value));
        break;
      case 2:
        FormatDateTime(pattern, value);
        break;
      default:
        Format(pattern, {static_cast<Integer>(input.Byte()), value, input.Text(),
                         input.Int64Number(), input.Flag()});
        break;
    }
  } catch (const Exception&) {
  }
  return 0;
}
