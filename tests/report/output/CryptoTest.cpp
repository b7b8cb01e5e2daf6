/*
 * Compares the MD5, Whirlpool, RC4 and AES code with published results, and checks how the objects
 * behave when they are used again or given a bad key. Hashes take their input through updates and
 * then give a digest, and a used hash object is Reset before its next text. The ciphers need a key
 * first. Hex turns binary results into text so that they can be compared with the published
 * strings and read in a failure message; FromHex goes the other way for the AES keys and blocks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/runtime/Exceptions.h"
#include "report/output/ktxCrypto.h"
#include "report/output/ktxMD5.h"
#include "report/output/ktxRC4.h"

namespace {

// Writes two lower-case digits for each byte, high half first, so 0x0F gives "0f". The expected
// strings must be in lower case too.
std::string Hex(const Byte* p, size_t n) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

}  // namespace

// The test suite of RFC 1321.
TEST(MD5, PublishedVectors) {
  // The longer texts test the padding: 62 bytes leave no room in a 64-byte block for the end mark
  // and the eight-byte length, and 80 bytes fill one block and part of another.
  const std::pair<const char*, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, digest] : vectors) {
    EXPECT_EQ(digest, MD5Hex(text)) << text;

    TCryptoMD5 block;
    block.Update(text, static_cast<Integer>(std::strlen(text)));
    Byte out[16];
    block.GetDigest(out, 16);
    EXPECT_EQ(digest, Hex(out, 16)) << text;
  }
}

TEST(MD5, PiecewiseUpdatesAndStreamHashingAgreeWithOneShot) {
  std::string data(1000, '\0');
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 31 + 7);
  Byte expected[16];
  MD5Bytes(data.data(), 1000, expected);

  TktxMD5 md5;
  // 37 does not divide the block size of 64, so blocks fill up in the middle of a piece. 27 pieces
  // make 999 bytes and the last one holds a single byte, which is why the length is cut by min.
  for (size_t at = 0; at < data.size(); at += 37)
    md5.Update(data.data() + at, static_cast<Integer>(std::min<size_t>(37, data.size() - at)));
  md5.Finalize();
  EXPECT_EQ(Hex(expected, 16), Hex(md5.Digest(), 16));

  TMemoryStream stream;
  stream.WriteBuffer(data.data(), 1000);  // the stream is left at its end
  TCryptoMD5 hash;
  // Must hash from the start of the stream; from its current position it would give the digest of
  // no data.
  hash.UpdateFromStream(&stream);
  Byte out[16];
  hash.GetDigest(out, 16);
  EXPECT_EQ(Hex(expected, 16), Hex(out, 16));
}

// Test vectors of RFC 6229 (first bytes of the keystream) and the classic
// "Key"/"Plaintext" pair.
TEST(RC4, PublishedVectors) {
  struct Case {
    std::vector<Byte> key;
    std::string plain;
    std::string cipherHex;
  };
  // RC4 joins text and keystream by exclusive or, so the sixteen zero bytes of the last case give
  // the keystream itself.
  const Case cases[] = {
      {{'K', 'e', 'y'}, "Plaintext", "bbf316e8d940af0ad3"},
      {{'W', 'i', 'k', 'i'}, "pedia", "1021bf0420"},
      {{1, 2, 3, 4, 5}, std::string(16, '\0'), "b2396305f03dc027ccc3524a0a1118a8"},
  };
  for (const Case& c : cases) {
    TktxRC4 rc4;
    rc4.Init(c.key.data(), static_cast<Integer>(c.key.size()));
    std::string out(c.plain.size(), '\0');
    rc4.Crypt(c.plain.data(), out.data(), static_cast<Integer>(out.size()));
    EXPECT_EQ(c.cipherHex, Hex(reinterpret_cast<const Byte*>(out.data()), out.size()));
  }
}

// Encrypting and decrypting are the same operation, and the text comes back only if both calls use
// the same keystream. A second Crypt without Init does not; Init with the same key brings the
// first keystream back.
TEST(RC4, EachCallRestartsTheCountersButKeepsThePermutation) {
  const Byte key[] = {'s', 'e', 'c', 'r', 'e', 't'};
  const std::string plain = "Отчёт за 2026 год";
  TktxRC4 rc4;
  rc4.Init(key, 6);
  std::string once(plain.size(), '\0');
  rc4.Crypt(plain.data(), once.data(), static_cast<Integer>(plain.size()));
  std::string twice(plain.size(), '\0');
  rc4.Crypt(once.data(), twice.data(), static_cast<Integer>(once.size()));
  EXPECT_NE(plain, twice);  // the state moved on

  rc4.Init(key, 6);
  rc4.Crypt(once.data(), twice.data(), static_cast<Integer>(once.size()));
  EXPECT_EQ(plain, twice);
}

// A key of a length outside 1..256 is refused: encrypting on with the old
// state would look like encryption with the new key.
TEST(RC4, AKeyOfABadLengthIsRefused) {
  // Holds 257 bytes so that even the longest refused length stays inside the vector.
  std::vector<Byte> key(257, 7);
  TktxRC4 rc4;
  for (const Integer length : {0, -1, 257})
    EXPECT_THROW(rc4.Init(key.data(), length), EInvalidOperation) << length;
  EXPECT_NO_THROW(rc4.Init(key.data(), 256));
  EXPECT_NO_THROW(rc4.Init(key.data(), 1));
}

namespace {

// Digits sort before letters in ASCII, and setting bit 0x20 makes a letter lower case: 'B' becomes
// 'b', which gives 1 + 10 = 11. Other characters are not detected, so callers must pass hex digits
// only.
Byte FromHexDigit(char c) {
  return static_cast<Byte>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

std::vector<Byte> FromHex(const std::string& hex) {
  std::vector<Byte> bytes;
  // Takes digits in pairs; an odd one at the end is dropped, so "abc" gives the single byte 0xAB.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<Byte>(FromHexDigit(hex[i]) << 4 | FromHexDigit(hex[i + 1])));
  return bytes;
}

}  // namespace

// The published Whirlpool test vectors.
TEST(Whirlpool, PublishedVectors) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"",
       "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
       "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3"},
      {"abc",
       "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
       "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
      {"The quick brown fox jumps over the lazy dog",
       "b97de512e91e3828b40d2b0fdce9ceb3c4a71f9bea8d88e75c4fa854df36725f"
       "d2b52eb6544edcacd6f8beddfea403cb55ae31f03ad62a5ef54e42ee82c3fb35"},
  };
  for (const auto& c : cases) {
    TCryptoWhirlpool hash;
    hash.Update(c.text.data(), static_cast<Integer>(c.text.size()));
    Byte digest[64];
    hash.GetDigest(digest, 64);
    EXPECT_EQ(c.digest, Hex(digest, 64)) << c.text;
  }
  // The first row of the S-box is the first round constant.
  EXPECT_EQ("1823c6e887b8014f", Hex(WhirlpoolSBox().data(), 8));
  EXPECT_EQ(0x1D, WhirlpoolProducts()[1][0x80]);  // 2 x x^7 reduced by 0x11D
}

// Inputs of many blocks, and a hash object used again after Reset, with the
// published digests; MD5 at every length about its padding boundary agrees
// with the one-shot routine.
TEST(BlockHash, ManyBlocksBoundariesAndReuse) {
  const std::string digits =
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
  const std::string million(1000000, 'a');
  const struct {
    const std::string* text;
    const char* digest;
  } cases[] = {
      {&digits,
       "466ef18babb0154d25b9d38a6414f5c08784372bccb204d6549c4afadb601429"
       "4d5bd8df2a6c44e538cd047b2681a51a2c60481e88c5a20b2c2a80cf3a9a083b"},
      {&million,
       "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af5"
       "1fc15490eddc47af32bb2b66c34ff9ad8c6008ad677f77126953b226e4ed8b01"},
  };
  TCryptoWhirlpool whirlpool;
  for (const auto& c : cases) {
    // The same object hashes both texts; without this the second digest would carry on from the
    // first.
    whirlpool.Reset();
    whirlpool.Update(c.text->data(), static_cast<Integer>(c.text->size()));
    Byte digest[64];
    whirlpool.GetDigest(digest, 64);
    EXPECT_EQ(c.digest, Hex(digest, 64)) << c.text->size();
  }

  TCryptoMD5 md5;
  // MD5 padding takes at least nine bytes, so 55 bytes still fit one block and 56 need a second;
  // the next such step is from 119 to 120. The range covers both.
  for (Integer length = 50; length <= 130; ++length) {
    md5.Reset();
    md5.Update(million.data(), length);
    Byte digest[16], expected[16];
    md5.GetDigest(digest, 16);
    MD5Bytes(million.data(), length, expected);
    EXPECT_EQ(Hex(expected, 16), Hex(digest, 16)) << length;
  }
}

// FIPS-197 appendix C: one block under keys of 128, 192 and 256 bits, and
// back.
TEST(AES, PublishedVectors) {
  const std::vector<Byte> plain = FromHex("00112233445566778899aabbccddeeff");
  const struct {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    const std::vector<Byte> key = FromHex(c.key);
    TCryptoAES aes;
    aes.SetKey(key.data(), static_cast<Integer>(key.size()));
    Byte cipher[16], back[16];
    // The destination comes first, here and in Decrypt.
    aes.Encrypt(cipher, plain.data());
    EXPECT_EQ(c.cipher, Hex(cipher, 16)) << c.key;
    aes.Decrypt(back, cipher);
    EXPECT_EQ(Hex(plain.data(), 16), Hex(back, 16));
  }
  EXPECT_EQ(0x63, AesSBox()[0x00]);
  EXPECT_EQ(0xED, AesSBox()[0x53]);
  // Getting each of the 256 values back also shows that no two entries of the S-box are equal.
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(b, AesInverseSBox()[AesSBox()[b]]);
}

TEST(AES, AKeyOfABadLengthLeavesNoKey) {
  const std::vector<Byte> key(32, 1);
  TCryptoAES aes;
  EXPECT_THROW(aes.SetKey(key.data(), 20), EInvalidOperation);
  Byte block[16] = {};
  EXPECT_THROW(aes.Encrypt(block, block), EInvalidOperation);
  aes.SetKey(key.data(), 16);
  EXPECT_EQ(10, aes.Rounds());
  // A refused key must also drop the good one set before it; otherwise Decrypt would go on with
  // the old key and nobody would notice.
  EXPECT_THROW(aes.SetKey(key.data(), 0), EInvalidOperation);
  EXPECT_THROW(aes.Decrypt(block, block), EInvalidOperation);
}
