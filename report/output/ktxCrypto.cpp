#include "report/output/ktxCrypto.h"

#include <cassert>
#include <cstring>

#include "report/output/ktxMD5.h"

void TCryptoHash::Update(const void* buffer, Integer count) {
  const Byte* p = static_cast<const Byte*>(buffer);
  const size_t blockSize = FBlock.size();
  size_t used = FCount % blockSize;
  FCount += static_cast<Cardinal>(count);
  while (count > 0) {
    const size_t take = std::min<size_t>(blockSize - used, static_cast<size_t>(count));
    std::memcpy(FBlock.data() + used, p, take);
    used += take;
    p += take;
    count -= static_cast<Integer>(take);
    if (used == blockSize) {
      Transform(FBlock.data());
      used = 0;
    }
  }
}

void TCryptoHash::UpdateFromStream(TStream* stream) {
  stream->SetPosition(0);
  std::vector<Byte> piece(FBlock.size());
  for (;;) {
    const LongInt n = stream->Read(piece.data(), static_cast<LongInt>(piece.size()));
    if (n <= 0)
      break;
    Update(piece.data(), n);
  }
}

void TCryptoHash::FinishBlocks(Integer lengthBytes, bool littleEndian) {
  const size_t blockSize = FBlock.size();
  const Cardinal bits = FCount * 8;
  size_t used = FCount % blockSize;
  FBlock[used++] = 128;
  if (used > blockSize - lengthBytes) {
    std::fill(FBlock.begin() + used, FBlock.end(), 0);
    Transform(FBlock.data());
    used = 0;
  }
  std::fill(FBlock.begin() + used, FBlock.end(), 0);
  const size_t lengthStart = blockSize - lengthBytes;
  for (int i = 0; i < 4; ++i) {
    const Byte b = static_cast<Byte>(bits >> (8 * i));
    if (littleEndian)
      FBlock[lengthStart + i] = b;
    else
      FBlock[blockSize - 1 - i] = b;
  }
  Transform(FBlock.data());
}

TCryptoMD5::TCryptoMD5() : TCryptoHash(64) {
  Reset();
}

void TCryptoMD5::Reset() {
  TCryptoHash::Reset();
  FState = MD5InitialState();
}

void TCryptoMD5::Transform(const Byte* block) {
  MD5Transform(FState, block);
}

void TCryptoMD5::GetDigest(void* buffer, Integer size) {
  assert(size == DigestSize());
  FinishBlocks(8, true);
  Byte* out = static_cast<Byte*>(buffer);
  for (int i = 0; i < size && i < 16; ++i)
    out[i] = static_cast<Byte>(FState[i / 4] >> (8 * (i % 4)));
}
