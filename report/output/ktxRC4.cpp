/*
 * Builds a key-dependent permutation of the 256 byte values and XORs data with bytes picked from
 * it; Init has to run before Crypt.
 */
#include "report/output/ktxRC4.h"

#include <utility>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"

void TktxRC4::Init(const void* key, Integer length) {
  if (length < 1 || length > 256)
    throw EInvalidOperation("RC4 key of " + IntToStr(length) +
                            " bytes: the key must have 1 to 256 bytes");
  const Byte* k = static_cast<const Byte*>(key);
  for (int i = 0; i < 256; ++i)
    FState[i] = static_cast<Byte>(i);
  // Byte arithmetic wraps modulo 256, and a short key repeats: with 5 bytes, i = 7 takes k[2].
  Byte j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<Byte>(j + FState[i] + k[i % length]);
    std::swap(FState[i], FState[j]);
  }
}

void TktxRC4::Crypt(const void* source, void* dest, Integer count) {
  const Byte* in = static_cast<const Byte*>(source);
  Byte* out = static_cast<Byte*>(dest);
  Byte i = 0;
  Byte j = 0;
  for (Integer n = 0; n < count; ++n) {
    i = static_cast<Byte>(i + 1);
    j = static_cast<Byte>(j + FState[i]);
    std::swap(FState[i], FState[j]);
    out[n] = in[n] ^ FState[static_cast<Byte>(FState[i] + FState[j])];
  }
}
