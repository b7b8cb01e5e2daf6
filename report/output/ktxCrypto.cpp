/*
 * Computes MD5 and Whirlpool digests over a shared block buffer and runs AES on single blocks of
 * 16 bytes. The hash base cuts its input into blocks and hands each full one to the derived
 * Transform; GetDigest pads what is left, runs the last transform or two and copies the state out.
 * Padding changes both buffer and state, so a hash object needs Reset before its next message. The
 * Whirlpool and AES tables are computed once at start-up and only read afterwards. AES works on a
 * row-by-row state and needs SetKey before its first block.
 */
#include "report/output/ktxCrypto.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "report/output/ktxMD5.h"

void TCryptoHash::Update(const void* buffer, Integer count) {
  const Byte* p = static_cast<const Byte*>(buffer);
  const size_t blockSize = FBlock.size();
  // The fill level is not stored but follows from the byte count: after 70 bytes in blocks of 64,
  // 6 bytes are waiting. A wrap of the 32-bit count does not disturb this, because 64 divides
  // 2^32.
  size_t used = FCount % blockSize;
  FCount += static_cast<Cardinal>(count);
  while (count > 0) {
    const size_t take = std::min<size_t>(blockSize - used, static_cast<size_t>(count));
    std::memcpy(FBlock.data() + used, p, take);
    used += take;
    p += take;
    count -= static_cast<Integer>(take);
    // A full block is transformed at once, so between calls the buffer has at least one free byte,
    // which FinishBlocks needs for its marker.
    if (used == blockSize) {
      Transform(FBlock.data());
      used = 0;
    }
  }
}

void TCryptoHash::UpdateFromStream(TStream* stream) {
  // The hash is not reset here: the stream's bytes continue whatever Update was given before.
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
  // When the marker leaves too little room for the length, the length gets a block of its own.
  // With MD5's 8 length bytes, 55 waiting bytes still fit (used is 56), while 56 waiting bytes
  // cost a second transform.
  if (used > blockSize - lengthBytes) {
    std::fill(FBlock.begin() + used, FBlock.end(), 0);
    Transform(FBlock.data());
    used = 0;
  }
  std::fill(FBlock.begin() + used, FBlock.end(), 0);
  const size_t lengthStart = blockSize - lengthBytes;
  // Only four bytes of the length field are written; the rest stay zero from the fill above. A
  // message of 3 bytes has 24 bits: MD5 puts 24 into byte 56 of the block, Whirlpool into byte 63.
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
  // Each state word goes out low byte first: 0x67452301 becomes 01 23 45 67.
  for (int i = 0; i < size && i < 16; ++i)
    out[i] = static_cast<Byte>(FState[i / 4] >> (8 * (i % 4)));
}

// ---------------------------------------------------------------------------
// Tables built at start-up

namespace {

// The product of a and b in GF(2^8) modulo the polynomial (with its x^8 bit).
Byte FieldProduct(Byte a, Byte b, unsigned polynomial) {
  // Shift and add without carries: x runs through a, 2a, 4a and so on, reduced whenever x^8
  // appears, and is added for each set bit of b. With 0x11B, 0x80 times 2 doubles to 0x100,
  // reduces to 0x1B, and that is the product.
  unsigned product = 0, x = a;
  for (; b != 0; b >>= 1) {
    if (b & 1)
      product ^= x;
    x <<= 1;
    if (x & 0x100)
      x ^= polynomial;
  }
  return static_cast<Byte>(product);
}

struct TWhirlpoolTables {
  std::array<Byte, 256> SBox{};
  std::array<std::array<Byte, 256>, 9> Products{};
};

// The S-box from its three 4-bit mini-boxes: E holds the powers of x^3 + x + 1
// (11) in GF(2^4) modulo x^4 + x + 1, with E(15) = 0; R is the stored box.
TWhirlpoolTables BuildWhirlpoolTables() {
  std::array<Byte, 16> e{}, eInverse{};
  Byte power = 1;
  for (int u = 0; u < 15; ++u) {
    e[u] = power;
    unsigned next = 0;  // power x 11 in GF(2^4)
    for (unsigned bits = 11, x = power; bits != 0; bits >>= 1) {
      if (bits & 1)
        next ^= x;
      x <<= 1;
      if (x & 0x10)
        x ^= 0x13;
    }
    power = static_cast<Byte>(next);
  }
  // The powers start 1, 11, 9, 12 and pass through all fifteen non-zero values; with 0 in the last
  // place e is a permutation, so the loop below fills every entry of eInverse.
  e[15] = 0;
  for (int u = 0; u < 16; ++u)
    eInverse[e[u]] = static_cast<Byte>(u);
  const std::array<Byte, 16> r = {7, 12, 11, 13, 14, 4, 9, 15, 6, 3, 8, 10, 2, 5, 1, 0};
  TWhirlpoolTables tables;
  for (int u = 0; u < 256; ++u) {
    const Byte left = e[u >> 4], right = eInverse[u & 15];
    const Byte middle = r[left ^ right];
    // For u = 0, left is e[0] = 1, right is eInverse[0] = 15 and middle is r[14] = 1; the halves
    // e[0] = 1 and eInverse[14] = 8 give 0x18.
    tables.SBox[u] = static_cast<Byte>(e[left ^ middle] << 4 | eInverse[right ^ middle]);
  }
  for (int n = 1; n <= 9; ++n)
    for (int b = 0; b < 256; ++b)
      tables.Products[n - 1][b] = FieldProduct(static_cast<Byte>(n), static_cast<Byte>(b), 0x11D);
  return tables;
}

struct TAesTables {
  std::array<Byte, 256> SBox{};
  std::array<Byte, 256> InverseSBox{};
};

Byte RotateByteLeft(Byte b, int n) {
  return static_cast<Byte>(b << n | b >> (8 - n));
}

// The multiplicative inverse modulo x^8 + x^4 + x^3 + x + 1 (0 for 0),
// then the affine map with the constant 0x63.
TAesTables BuildAesTables() {
  TAesTables tables;
  for (int u = 0; u < 256; ++u) {
    Byte inverse = 0;
    // Trying every v is affordable because the table is built only once. For u = 0 the loop does
    // not run and the inverse stays 0.
    for (int v = 1; v < 256 && u != 0; ++v)
      if (FieldProduct(static_cast<Byte>(u), static_cast<Byte>(v), 0x11B) == 1) {
        inverse = static_cast<Byte>(v);
        break;
      }
    // For u = 1 the inverse is 1, the rotations add up to 0x1F, and 0x1F ^ 0x63 gives 0x7C; u = 0
    // gives 0x63 itself.
    const Byte s = inverse ^ RotateByteLeft(inverse, 1) ^ RotateByteLeft(inverse, 2) ^
                   RotateByteLeft(inverse, 3) ^ RotateByteLeft(inverse, 4) ^ 0x63;
    tables.SBox[u] = s;
    tables.InverseSBox[s] = static_cast<Byte>(u);
  }
  return tables;
}

// These are filled by dynamic initialisation, whose order between source files is not fixed: a
// static initialiser elsewhere must not count on the tables being ready.
const TWhirlpoolTables gWhirlpool = BuildWhirlpoolTables();
const TAesTables gAes = BuildAesTables();

}  // namespace

const std::array<Byte, 256>& WhirlpoolSBox() {
  return gWhirlpool.SBox;
}

const std::array<std::array<Byte, 256>, 9>& WhirlpoolProducts() {
  return gWhirlpool.Products;
}

const std::array<Byte, 256>& AesSBox() {
  return gAes.SBox;
}

const std::array<Byte, 256>& AesInverseSBox() {
  return gAes.InverseSBox;
}

// ---------------------------------------------------------------------------
// TCryptoWhirlpool

namespace {

constexpr int kWhirlpoolRounds = 10;
using TMatrix = std::array<Byte, 64>;  // row by row

// One round: substitute, shift column j down by j, mix each row with the
// circulant matrix of (1, 1, 4, 1, 8, 5, 2, 9), add the round key.
TMatrix WhirlpoolRound(const TMatrix& state, const TMatrix& key) {
  static constexpr int kCirculant[8] = {1, 1, 4, 1, 8, 5, 2, 9};
  TMatrix shifted{};
  // Substitution and shift are done in one step. The cell in row 0, column 1 comes from row 7;
  // adding 8 keeps the remainder from going negative.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      shifted[i * 8 + j] = gWhirlpool.SBox[state[((i - j + 8) % 8) * 8 + j]];
  TMatrix mixed{};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      Byte sum = 0;
      // Row i times the matrix: cell k enters column j with factor kCirculant[(j - k) mod 8], so
      // column 0 takes cell 0 once and cell 1 nine times. The 1 is subtracted because Products
      // starts at factor 1.
      for (int k = 0; k < 8; ++k)
        sum ^= gWhirlpool.Products[kCirculant[(j - k + 8) % 8] - 1][shifted[i * 8 + k]];
      mixed[i * 8 + j] = sum ^ key[i * 8 + j];
    }
  return mixed;
}

}  // namespace

TCryptoWhirlpool::TCryptoWhirlpool() : TCryptoHash(64) {
  Reset();
}

void TCryptoWhirlpool::Reset() {
  TCryptoHash::Reset();
  FState.fill(0);
}

// The block cipher keyed by the chaining state, in Miyaguchi-Preneel mode.
void TCryptoWhirlpool::Transform(const Byte* block) {
  TMatrix key = FState, state{};
  for (int n = 0; n < 64; ++n)
    state[n] = block[n] ^ key[n];
  for (int round = 1; round <= kWhirlpoolRounds; ++round) {
    // The round constant fills only the first row, with the S-box entries 0 to 7 in round 1 and up
    // to 72 to 79 in round 10. The key must advance before the state, which mixes in the key of
    // the same round.
    TMatrix constant{};
    for (int j = 0; j < 8; ++j)
      constant[j] = gWhirlpool.SBox[8 * (round - 1) + j];
    key = WhirlpoolRound(key, constant);
    state = WhirlpoolRound(state, key);
  }
  // Adding the block and the old chaining state to the cipher's result is what makes the step
  // one-way; the cipher alone could be run backwards.
  for (int n = 0; n < 64; ++n)
    FState[n] ^= state[n] ^ block[n];
}

void TCryptoWhirlpool::GetDigest(void* buffer, Integer size) {
  assert(size == DigestSize());
  FinishBlocks(32, false);
  std::memcpy(buffer, FState.data(), std::min<size_t>(size_t(size), FState.size()));
}

// ---------------------------------------------------------------------------
// TCryptoAES

namespace {

Byte Times2(Byte b) {
  return FieldProduct(b, 2, 0x11B);
}

}  // namespace

void TCryptoAES::SetKey(const Byte* key, Integer length) {
  // The old key goes first, so a refused length or a failed allocation leaves FRounds at 0, which
  // CheckKey reads as no key. For the same reason FRounds is set last.
  FRoundKeys.clear();
  FRounds = 0;
  if (length != 16 && length != 24 && length != 32)
    throw EInvalidOperation("AES key of " + IntToStr(length) +
                            " bytes: the key must have 16, 24 or 32 bytes");
  // Keys of 4, 6 or 8 words give 10, 12 or 14 rounds and so 44, 52 or 60 words of round keys.
  const int keyWords = length / 4;
  const int rounds = keyWords + 6;
  std::vector<std::array<Byte, 4>> words(size_t(4 * (rounds + 1)));
  for (int i = 0; i < keyWords; ++i)
    for (int b = 0; b < 4; ++b)
      words[i][b] = key[4 * i + b];
  Byte roundConstant = 1;
  for (int i = keyWords; i < 4 * (rounds + 1); ++i) {
    std::array<Byte, 4> t = words[i - 1];
    // The first word of each key-sized group is rotated by one byte, substituted and given the
    // round constant, which doubles in the field: 1, 2, 4 up to 128, then 27 and 54.
    if (i % keyWords == 0) {
      t = {gAes.SBox[t[1]], gAes.SBox[t[2]], gAes.SBox[t[3]], gAes.SBox[t[0]]};
      t[0] ^= roundConstant;
      roundConstant = Times2(roundConstant);
    } else if (keyWords > 6 && i % keyWords == 4) {
      // Only 32-byte keys get here: the middle word of each group of eight (12, 20, ...) is
      // substituted without rotation or constant.
      for (Byte& b : t)
        b = gAes.SBox[b];
    }
    for (int b = 0; b < 4; ++b)
      words[i][b] = words[i - keyWords][b] ^ t[b];
  }
  FRoundKeys = std::move(words);
  FRounds = rounds;
}

void TCryptoAES::CheckKey() const {
  if (FRounds == 0)
    throw EInvalidOperation("AES without a key");
}

// Word c of the round key is column c of the state.
void TCryptoAES::AddRoundKey(std::array<Byte, 16>& state, Integer round) const {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      state[4 * r + c] ^= FRoundKeys[size_t(4 * round + c)][r];
}

namespace {

void ShiftRows(std::array<Byte, 16>& state, bool inverse) {
  // Row 0 stays in place. Row 1 holding a b c d becomes b c d a when encrypting and d a b c when
  // decrypting; the copy keeps cells from being overwritten before they are read.
  for (int r = 1; r < 4; ++r) {
    std::array<Byte, 4> row{};
    for (int c = 0; c < 4; ++c)
      row[c] = state[4 * r + (inverse ? (c - r + 4) % 4 : (c + r) % 4)];
    for (int c = 0; c < 4; ++c)
      state[4 * r + c] = row[c];
  }
}

// Each column times the fixed polynomial (2, 3, 1, 1), or its inverse
// (14, 11, 13, 9).
void MixColumns(std::array<Byte, 16>& state, bool inverse) {
  const Byte factors[4] = {Byte(inverse ? 14 : 2), Byte(inverse ? 11 : 3), Byte(inverse ? 13 : 1),
                           Byte(inverse ? 9 : 1)};
  for (int c = 0; c < 4; ++c) {
    Byte column[4];
    // The column is copied because its cells are replaced one by one while the later rows still
    // need the old values. Encrypting, row 0 becomes 2 x c0 + 3 x c1 + c2 + c3, with + as
    // exclusive or.
    for (int r = 0; r < 4; ++r)
      column[r] = state[4 * r + c];
    for (int r = 0; r < 4; ++r) {
      Byte sum = 0;
      for (int k = 0; k < 4; ++k)
        sum ^= FieldProduct(column[(r + k) % 4], factors[k], 0x11B);
      state[4 * r + c] = sum;
    }
  }
}

void SubBytes(std::array<Byte, 16>& state, const std::array<Byte, 256>& box) {
  for (Byte& b : state)
    b = box[b];
}

}  // namespace

void TCryptoAES::EncryptBlock(std::array<Byte, 16>& state) const {
  CheckKey();
  AddRoundKey(state, 0);
  for (int round = 1; round <= FRounds; ++round) {
    SubBytes(state, gAes.SBox);
    ShiftRows(state, false);
    // The last round has no column mixing, and DecryptBlock relies on that when it starts with the
    // row shift.
    if (round != FRounds)
      MixColumns(state, false);
    AddRoundKey(state, round);
  }
}

void TCryptoAES::DecryptBlock(std::array<Byte, 16>& state) const {
  CheckKey();
  // Undoes EncryptBlock from its end, taking the round keys in reverse. The row shift may come
  // before the substitution because the latter treats each byte alone. Round 0 only removes the
  // first key, which no mixing followed.
  AddRoundKey(state, FRounds);
  for (int round = FRounds - 1; round >= 0; --round) {
    ShiftRows(state, true);
    SubBytes(state, gAes.InverseSBox);
    AddRoundKey(state, round);
    if (round != 0)
      MixColumns(state, true);
  }
}

void TCryptoAES::Encrypt(Byte* output, const Byte* input) const {
  std::array<Byte, 16> state{};
  // Turns the column order of the input into the row order of the state: input byte 1 lands in row
  // 1, column 0, which is state[4]. The result is written only after the whole input was read, so
  // output and input may be the same buffer.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      state[i + 4 * j] = input[4 * i + j];
  EncryptBlock(state);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      output[4 * i + j] = state[i + 4 * j];
}

void TCryptoAES::Decrypt(Byte* output, const Byte* input) const {
  std::array<Byte, 16> state{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      state[i + 4 * j] = input[4 * i + j];
  DecryptBlock(state);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      output[4 * i + j] = state[i + 4 * j];
}
