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
  double Number() { return Value<double>(); }
  // Whole numbers from their bytes, any value: converting an arbitrary
  // double would be undefined where it does not fit.
  Integer IntegerNumber() { return Value<Integer>(); }
  Int64 Int64Number() { return Value<Int64>(); }

 private:
  // A value of T from the next sizeof(T) bytes; missing bytes are zero.
  template <typename T>
  T Value() {
    T value{};
    const size_t n = FSize - FPos < sizeof value ? FSize - FPos : sizeof value;
    std::memcpy(&value, FData + FPos, n);
    FPos += n;
    return value;
  }

  const char* FData;
  size_t FSize;
  size_t FPos = 0;
};
