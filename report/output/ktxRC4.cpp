#include "report/output/ktxRC4.h"

#include <utility>

void TktxRC4::Init(const void* key, Integer length) {
  if (length < 1 || length > 256)
    return;
  const Byte* k = static_cast<const Byte*>(key);
  for (int i = 0; i < 256; ++i)
    FState[i] = static_cast<Byte>(i);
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
