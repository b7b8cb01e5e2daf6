// The RC4 stream cipher of the PDF security handler.
#pragma once

#include <array>

#include "platform/runtime/System.h"

class TktxRC4 : public TObject {
  RUNTIME_CLASS(TktxRC4, TObject)
 public:
  // The key schedule for a key of 1 to 256 bytes; another length raises
  // EInvalidOperation (encrypting on with the previous key's state would
  // pass for encryption).
  void Init(const void* key, Integer length);
  // XORs count bytes of source with the keystream into dest (which may be
  // source). Both keystream counters start at 0 on every call, so each call
  // uses the keystream from its beginning.
  void Crypt(const void* source, void* dest, Integer count);

 private:
  std::array<Byte, 256> FState{};
};
