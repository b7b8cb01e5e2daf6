// The built-in string tables, as the units carry them: "Resources" XML texts
// of code page 1251 with UTF-8 "StrRes" entries, added at start-up in order.
#pragma once

extern const char* const kEngineResourceTexts;
extern const char* const kExportResourceTexts;
