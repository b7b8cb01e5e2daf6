#include "report/output/ktxPDFNumberCache.h"

#include <cstring>

#include "report/output/ktxExportPDF.h"

std::string_view TktxPDFNumberCache::Text(Extended value) {
  // The value is known by its 64-bit significand and its sign and
  // exponent, all the bits its text depends on.
  uint64_t significand = 0;
  uint16_t signAndExponent = 0;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&signAndExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  const uint64_t mixed =
      (significand ^ (significand >> 31) ^ signAndExponent) * 0x9E3779B97F4A7C15ull;
  TEntry& entry = FEntries[mixed >> 56];
  if (entry.Length != 0 && entry.Significand == significand &&
      entry.SignAndExponent == signAndExponent)
    return {entry.Text, entry.Length};
  FLongText.clear();
  AppendPdfNumber(FLongText, value);
  if (FLongText.size() > sizeof entry.Text)
    return FLongText;
  entry.Significand = significand;
  entry.SignAndExponent = signAndExponent;
  entry.Length = uint8_t(FLongText.size());
  std::memcpy(entry.Text, FLongText.data(), FLongText.size());
  return {entry.Text, entry.Length};
}
