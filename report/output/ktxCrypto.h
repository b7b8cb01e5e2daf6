// A block-hash framework and its MD5, used to tell identical pictures apart
// by content.
#pragma once

#include <array>
#include <vector>

#include "platform/runtime/Streams.h"

class TCryptoHash : public TObject {
  RUNTIME_CLASS(TCryptoHash, TObject)
 public:
  explicit TCryptoHash(Integer blockSize) : FBlock(blockSize) {}

  // Copies bytes into the block buffer, transforming every full block.
  void Update(const void* buffer, Integer count);
  // Hashes the stream from position 0 in pieces of the block size.
  void UpdateFromStream(TStream* stream);

  virtual void Reset() { FCount = 0; }
  // Finishes the hash and copies its digest; size must be DigestSize.
  virtual void GetDigest(void* buffer, Integer size) = 0;
  virtual Integer DigestSize() const = 0;

 protected:
  virtual void Transform(const Byte* block) = 0;
  // Padding: the byte 128, zeros up to lengthBytes free bytes, then the bit
  // count (32 bits) little-endian from the first free byte or big-endian
  // ending at the block's last byte; then the last transform.
  void FinishBlocks(Integer lengthBytes, bool littleEndian);

 private:
  std::vector<Byte> FBlock;
  Cardinal FCount = 0;
};

class TCryptoMD5 : public TCryptoHash {
  RUNTIME_CLASS(TCryptoMD5, TCryptoHash)
 public:
  TCryptoMD5();
  void Reset() override;
  void GetDigest(void* buffer, Integer size) override;
  Integer DigestSize() const override { return 16; }

 protected:
  void Transform(const Byte* block) override;

 private:
  std::array<Cardinal, 4> FState{};
};
