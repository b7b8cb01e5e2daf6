// Test support for the PNG codec: files written and read by libpng.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "platform/runtime/System.h"

struct TPngSpec {
  int ColorType = 2;
  int BitDepth = 8;
  int Width = 13;
  int Height = 7;
  bool Interlaced = false;
};

// Deterministic sample rows for the image kind (PNG layout, unfiltered); 16-bit
// samples have equal high and low bytes, so 8-bit readers see the high byte.
std::vector<std::vector<Byte>> SampleRows(const TPngSpec& spec, unsigned seed);
// The palette used for indexed files: 2^depth entries, red, green, blue.
std::vector<Byte> SamplePalette(int entries, unsigned seed);
// A PNG file written by libpng with its default filters and level.
std::string WriteWithLibpng(const TPngSpec& spec, const std::vector<std::vector<Byte>>& rows,
                            const std::vector<Byte>& palette);
// A file read by libpng, expanded to 8-bit RGBA (16-bit samples keep their
// high byte); null image when libpng refuses it.
QImage ReadWithLibpng(const std::string& file);
