// The fuzzer's bytes taken apart into the pieces a target needs: texts
// separated by the byte 0x01, small numbers and flags from single bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/runtime/System.h"

class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* data, size_t size)
      : FData(reinterpret_cast<const char*>(data)), FSize(size) {}

  bool Empty() const { return FPos >= FSize; }

  // The bytes up to the next separator (or the end).
  AnsiString Text() {
    const size_t start = FPos;
    while (FPos < FSize && FData[FPos] != '\x01')
      ++FPos;
    AnsiString text(FData + start, FPos - start);
    if (FPos < FSize)
      ++FPos;
    return text;
  }

  uint8_t Byte() { return FPos < FSize ? static_cast<uint8_t>(FData[FPos++]) : 0; }
  bool Flag() { return Byte() & 1; }

  // A number from eight bytes, any bit pattern (NaN and infinities too).
  double Number() {
    double value = 0;
    const size_t n = FSize - FPos < sizeof value ? FSize - FPos : sizeof value;
    std::memcpy(&value, FData + FPos, n);
    FPos += n;
    return value;
  }

 private:
  const char* FData;
  size_t FSize;
  size_t FPos = 0;
};
