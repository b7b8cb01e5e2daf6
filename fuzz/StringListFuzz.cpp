// String lists from any text: lines, comma and delimited texts with any
// delimiter and quote, names and values, sorting and searching.
#include "fuzz/FuzzInput.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  TStringList list;
  list.SetDelimiter(static_cast<char>(input.Byte()));
  list.SetQuoteChar(static_cast<char>(input.Byte()));
  list.SetStrictDelimiter(input.Flag());
  list.SetNameValueSeparator(static_cast<char>(input.Byte()));
  const AnsiString text = input.Text();
  try {
    switch (input.Byte() % 3) {
      case 0:
        list.SetText(text);
        break;
      case 1:
        list.SetCommaText(text);
        break;
      default:
        list.SetDelimitedText(text);
        break;
    }
    TStringList copy;
    copy.SetDelimitedText(list.DelimitedText());
    copy.SetCommaText(list.CommaText());
    const AnsiString name = input.Text();
    list.Values(name);
    list.IndexOfName(name);
    list.IndexOf(name);
    list.SetSorted(true);
    list.IndexOf(name);
  } catch (const Exception&) {
  }
  return 0;
}
