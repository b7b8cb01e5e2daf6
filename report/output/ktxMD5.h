// MD5 (RFC 1321): the incremental digest of the PDF security handler and
// two one-shot routines.
#pragma once

#include <array>

#include "platform/runtime/System.h"

// One MD5 compression step over a 64-byte block; shared by both MD5 classes.
void MD5Transform(std::array<Cardinal, 4>& state, const Byte* block);
// The initial chaining words.
std::array<Cardinal, 4> MD5InitialState();

class TktxMD5 : public TObject {
  RUNTIME_CLASS(TktxMD5, TObject)
 public:
  TktxMD5() { Init(); }
  void Init();
  void Update(const void* buffer, Integer length);
  // Appends padding and length, stores the digest and wipes the state; a
  // new digest needs Init.
  void Finalize();
  const Byte* Digest() const { return FDigest.data(); }

 private:
  std::array<Cardinal, 4> FState{};
  UInt64 FBitCount = 0;
  std::array<Byte, 64> FBuffer{};
  std::array<Byte, 16> FDigest{};
};

// The MD5 of the text's bytes as 32 lower-case hex digits.
AnsiString MD5Hex(const AnsiString& text);
// The 16-byte MD5 of a buffer.
void MD5Bytes(const void* buffer, Integer length, Byte* digest);
