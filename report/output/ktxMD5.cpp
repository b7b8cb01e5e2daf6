/*
 * Computes MD5 digests, in one call or piece by piece. TktxMD5 gathers input in a 64-byte buffer,
 * and each time it fills, MD5Transform folds it into four chaining words. Finalize sends padding
 * and length through the same Update path, so together they must complete a block exactly before
 * the words become the digest.
 */
#include "report/output/ktxMD5.h"

#include <cmath>
#include <cstring>

namespace {

// T[i] = floor(|sin(i + 1)| * 2^32).
const std::array<Cardinal, 64>& SineTable() {
  // Built on the first call and kept. Entry 0 is floor(0.84147... * 2^32) = 0xD76AA478.
  static const std::array<Cardinal, 64> table = [] {
    std::array<Cardinal, 64> t{};
    for (int i = 0; i < 64; ++i)
      t[i] = static_cast<Cardinal>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    return t;
  }();
  return table;
}

constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must be 1 to 31, since a shift by 32 is undefined; kShifts stays within 4 to 23.
Cardinal RotateLeft(Cardinal x, int n) {
  return (x << n) | (x >> (32 - n));
}

}  // namespace

std::array<Cardinal, 4> MD5InitialState() {
  return {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
}

void MD5Transform(std::array<Cardinal, 4>& state, const Byte* block) {
  Cardinal m[16];
  // Words are read low byte first whatever the host's byte order. The top byte is widened to
  // Cardinal before its shift because 0x80 << 24 does not fit a signed int.
  for (int i = 0; i < 16; ++i)
    m[i] = block[4 * i] | (block[4 * i + 1] << 8) | (block[4 * i + 2] << 16) |
           (static_cast<Cardinal>(block[4 * i + 3]) << 24);
  Cardinal a = state[0], b = state[1], c = state[2], d = state[3];
  const auto& t = SineTable();
  for (int i = 0; i < 64; ++i) {
    Cardinal f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const Cardinal rotated = RotateLeft(a + f + t[i] + m[g], kShifts[i]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void TktxMD5::Init() {
  FState = MD5InitialState();
  FBitCount = 0;
  FBuffer.fill(0);
}

void TktxMD5::Update(const void* buffer, Integer length) {
  const Byte* p = static_cast<const Byte*>(buffer);
  // The fill level of the buffer is derived from the bit count, so it must be read before the
  // count grows.
  size_t used = (FBitCount / 8) % 64;
  FBitCount += static_cast<UInt64>(length) * 8;
  while (length > 0) {
    const size_t take = std::min<size_t>(64 - used, static_cast<size_t>(length));
    std::memcpy(FBuffer.data() + used, p, take);
    used += take;
    p += take;
    length -= static_cast<Integer>(take);
    if (used == 64) {
      MD5Transform(FState, FBuffer.data());
      used = 0;
    }
  }
}

void TktxMD5::Finalize() {
  // Taken before padding, because the Update calls below count the padding and length bytes too.
  const UInt64 bits = FBitCount;
  Byte padding[72] = {0x80};
  const size_t used = (bits / 8) % 64;
  // Padding ends 8 bytes short of a block: 3 bytes used take 53, while 56 used take 64 and spill
  // into a second block.
  const size_t padLength = used < 56 ? 56 - used : 120 - used;
  Update(padding, static_cast<Integer>(padLength));
  Byte length[8];
  for (int i = 0; i < 8; ++i)
    length[i] = static_cast<Byte>(bits >> (8 * i));
  Update(length, 8);
  for (int i = 0; i < 16; ++i)
    FDigest[i] = static_cast<Byte>(FState[i / 4] >> (8 * (i % 4)));
  FState.fill(0);
  FBitCount = 0;
  FBuffer.fill(0);
}

void MD5Bytes(const void* buffer, Integer length, Byte* digest) {
  TktxMD5 md5;
  md5.Update(buffer, length);
  md5.Finalize();
  std::memcpy(digest, md5.Digest(), 16);
}

AnsiString MD5Hex(const AnsiString& text) {
  Byte digest[16];
  MD5Bytes(text.data(), static_cast<Integer>(text.size()), digest);
  static const char digits[] = "0123456789abcdef";
  AnsiString result;
  for (Byte b : digest) {
    result += digits[b >> 4];
    result += digits[b & 15];
  }
  return result;
}
