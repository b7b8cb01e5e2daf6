// The texts of the PDF export's numbers by their value: the objects of a
// page stand in few rows and columns, so the same positions and sizes come
// back object after object.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/runtime/System.h"

class TktxPDFNumberCache {
 public:
  // The text AppendPdfNumber writes for value. Valid until the next call.
  std::string_view Text(Extended value);

 private:
  // A value by its bits and its text; an entry without text is empty.
  struct TEntry {
    uint64_t Significand = 0;
    uint16_t SignAndExponent = 0;
    uint8_t Length = 0;
    char Text[21] = {};
  };
  std::array<TEntry, 256> FEntries{};
  // The text of a value too long for an entry.
  AnsiString FLongText;
};
