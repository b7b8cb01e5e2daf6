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

// The Whirlpool hash (digest of 64 bytes).
class TCryptoWhirlpool : public TCryptoHash {
  RUNTIME_CLASS(TCryptoWhirlpool, TCryptoHash)
 public:
  TCryptoWhirlpool();
  void Reset() override;
  void GetDigest(void* buffer, Integer size) override;
  Integer DigestSize() const override { return 64; }

 protected:
  void Transform(const Byte* block) override;

 private:
  std::array<Byte, 64> FState{};
};

// The AES block cipher on 16-byte blocks with a key of 16, 24 or 32 bytes.
class TCryptoAES : public TObject {
  RUNTIME_CLASS(TCryptoAES, TObject)
 public:
  // Expands the key into the round keys; another key length raises
  // EInvalidOperation and leaves the object without a key.
  void SetKey(const Byte* key, Integer length);
  Integer Rounds() const { return FRounds; }

  // Run the rounds on a state whose byte at 4 * row + column is the cell of
  // that row and column; without a key they raise EInvalidOperation.
  virtual void EncryptBlock(std::array<Byte, 16>& state) const;
  virtual void DecryptBlock(std::array<Byte, 16>& state) const;
  // Take 16 bytes in the standard's order (column by column).
  virtual void Encrypt(Byte* output, const Byte* input) const;
  virtual void Decrypt(Byte* output, const Byte* input) const;

 private:
  void CheckKey() const;
  void AddRoundKey(std::array<Byte, 16>& state, Integer round) const;
  // Four words of four bytes per round, one more round than Rounds.
  std::vector<std::array<Byte, 4>> FRoundKeys;
  Integer FRounds = 0;
};

// The tables built when the program starts: the Whirlpool S-box with the
// products 1 x b to 9 x b in its field, and the AES S-box and its inverse.
const std::array<Byte, 256>& WhirlpoolSBox();
// Product[n - 1][b] is n x b (n from 1 to 9).
const std::array<std::array<Byte, 256>, 9>& WhirlpoolProducts();
const std::array<Byte, 256>& AesSBox();
const std::array<Byte, 256>& AesInverseSBox();
