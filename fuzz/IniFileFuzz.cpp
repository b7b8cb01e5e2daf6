// An ini file of any content, read and changed in memory.
#include "fuzz/FuzzInput.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/IniFiles.h"
#include "platform/runtime/Strings.h"

// Each text ends at a 0x01 byte: first the ini lines, then section and key, and last the value to
// write, a key to delete and a section to erase. Used-up input gives empty texts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput input(data, size);
  TMemIniFile ini("");
  TStringList lines;
  lines.SetText(input.Text());
  ini.SetStrings(&lines);
  const AnsiString section = input.Text();
  const AnsiString ident = input.Text();
  try {
    ini.ReadString(section, ident, "x");
    ini.ReadInteger(section, ident, 1);
    ini.ReadBool(section, ident, true);
    ini.ReadFloat(section, ident, 1.5);
    ini.ReadDate(section, ident, 2);
    ini.ReadDateTime(section, ident, 2);
    TStringList list;
    ini.ReadSections(&list);
    ini.ReadSection(section, &list);
    ini.ReadSectionValues(section, &list);
    // The changes follow the reads, so those see the content as it was loaded. A runtime Exception
    // anywhere skips the remaining calls.
    ini.WriteString(section, ident, input.Text());
    ini.DeleteKey(section, input.Text());
    ini.EraseSection(input.Text());
    ini.GetStrings(&list);
  } catch (const Exception&) {
  }
  return 0;
}
