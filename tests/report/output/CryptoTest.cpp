#include <gtest/gtest.h>

#include <cstring>

#include "report/output/ktxCrypto.h"
#include "report/output/ktxMD5.h"
#include "report/output/ktxRC4.h"

namespace {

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
  for (size_t at = 0; at < data.size(); at += 37)
    md5.Update(data.data() + at, static_cast<Integer>(std::min<size_t>(37, data.size() - at)));
  md5.Finalize();
  EXPECT_EQ(Hex(expected, 16), Hex(md5.Digest(), 16));

  TMemoryStream stream;
  stream.WriteBuffer(data.data(), 1000);  // the stream is left at its end
  TCryptoMD5 hash;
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

  // A key of a length outside 1..256 leaves the state as it was.
  rc4.Init(key, 0);
  rc4.Init(key, 6);
  std::string again(plain.size(), '\0');
  rc4.Crypt(plain.data(), again.data(), static_cast<Integer>(plain.size()));
  EXPECT_EQ(once, again);
}
