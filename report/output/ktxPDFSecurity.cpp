/*
 * Derives the keys and the O and U values of an encrypted PDF, then encrypts strings and streams
 * object by object. PrepareEncryptionKeys has to run once the passwords and protection flags are
 * final and before anything is encrypted: it fills FO, FFileKey and FU in that order, and both FO
 * and FP are hashed into FFileKey. ObjectKey mixes FFileKey with an object number, and both
 * encrypting methods start a new RC4 state from its result.
 */
#include "report/output/ktxPDFSecurity.h"

#include <cstring>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "report/output/ktxMD5.h"
#include "report/output/ktxRC4.h"

namespace {

constexpr TktxPDFPasswordBlock kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Revision 3 hashes the key 50 more times and runs RC4 20 times.
constexpr int kKeyRehashes = 50;
constexpr int kRC4Rounds = 20;

TktxPDFKey MD5Of(const void* data, Integer length) {
  TktxPDFKey digest;
  MD5Bytes(data, length, digest.data());
  return digest;
}

void Rehash(TktxPDFKey& key) {
  for (int i = 0; i < kKeyRehashes; ++i)
    key = MD5Of(key.data(), Integer(key.size()));
}

// RC4 with key, then with key XOR i for i = 1..19, over data in place.
void RC4Rounds(const TktxPDFKey& key, Byte* data, Integer length) {
  for (int i = 0; i < kRC4Rounds; ++i) {
    // The XOR goes into a copy, so rounds do not build on each other: a key byte 0x5A is 0x5A in
    // round 0 and 0x59 in round 3.
    TktxPDFKey roundKey = key;
    for (Byte& b : roundKey)
      b = Byte(b ^ i);
    TktxRC4 rc4;
    rc4.Init(roundKey.data(), Integer(roundKey.size()));
    rc4.Crypt(data, data, length);
  }
}

TktxPDFKey IdentifierBytes(const AnsiString& fileId) {
  if (fileId.size() != 32)
    throw EConvertError("Идентификатор файла PDF должен содержать 32 шестнадцатеричные цифры"_a);
  TktxPDFKey id;
  // The "$" marks the two digits as hexadecimal: id[1] comes from characters 2 and 3, and "1F"
  // there gives 31.
  for (size_t i = 0; i < id.size(); ++i)
    id[i] = Byte(StrToInt("$" + fileId.substr(2 * i, 2)));
  return id;
}

}  // namespace

TktxPDFPasswordBlock PadPassword(const AnsiString& password) {
  TktxPDFPasswordBlock block = kPadding;
  const size_t length = std::min(password.size(), block.size());
  std::memcpy(block.data(), password.data(), length);
  // The padding restarts at its first byte: a 5-byte password is followed by padding bytes 0 to
  // 26, an empty one gives the whole padding, and one of 32 bytes or more leaves nothing to copy
  // here.
  std::memcpy(block.data() + length, kPadding.data(), block.size() - length);
  return block;
}

void CheckPdfPassword(const AnsiString& password) {
  for (char c : password)
    if (Byte(c) < 0x20 || Byte(c) > 0x7E)
      throw EktxPDFPasswordError("Пароль PDF-файла не может содержать символ «"_a +
                                 AnsiString(1, c) +
                                 "»: программы просмотра PDF принимают в пароле только "
                                 "латинские буквы, цифры и знаки препинания."_a);
}

TktxPDFSecurity::TktxPDFSecurity() {
  // Going through the setter keeps FP in step with the flags; all four give -64 + 60 = -4.
  SetProtectionFlags({TktxPDFProtection::ePrint, TktxPDFProtection::eModify,
                      TktxPDFProtection::eCopy, TktxPDFProtection::eAnnot});
}

void TktxPDFSecurity::SetProtectionFlags(TktxPDFProtectionFlags flags) {
  FProtectionFlags = flags;
  // The low six bits of -64 are clear, so adding a bit sets it without a carry: printing and
  // copying give -64 + 4 + 16 = -44.
  FP = -64;
  const std::pair<TktxPDFProtection, Integer> bits[] = {{TktxPDFProtection::ePrint, 4},
                                                        {TktxPDFProtection::eModify, 8},
                                                        {TktxPDFProtection::eCopy, 16},
                                                        {TktxPDFProtection::eAnnot, 32}};
  for (const auto& [flag, bit] : bits)
    if (flags.Contains(flag))
      FP += bit;
}

void TktxPDFSecurity::PrepareEncryptionKeys(const AnsiString& fileId) {
  const TktxPDFKey id = IdentifierBytes(fileId);
  if (OwnerPassword.empty())
    OwnerPassword = UserPassword;
  const TktxPDFPasswordBlock owner = PadPassword(OwnerPassword);
  const TktxPDFPasswordBlock user = PadPassword(UserPassword);

  TktxPDFKey ownerKey = MD5Of(owner.data(), Integer(owner.size()));
  Rehash(ownerKey);
  // O is the padded user password encrypted under a key made from the owner password alone.
  FO = user;
  RC4Rounds(ownerKey, FO.data(), Integer(FO.size()));

  TktxMD5 md5;
  md5.Update(user.data(), Integer(user.size()));
  md5.Update(FO.data(), Integer(FO.size()));
  // The permission value is hashed low byte first, whatever the machine's byte order: -4 gives FC
  // FF FF FF.
  const Byte p[4] = {Byte(FP), Byte(FP >> 8), Byte(FP >> 16), Byte(FP >> 24)};
  md5.Update(p, 4);
  md5.Update(id.data(), Integer(id.size()));
  md5.Finalize();
  std::memcpy(FFileKey.data(), md5.Digest(), FFileKey.size());
  Rehash(FFileKey);

  md5.Init();
  md5.Update(kPadding.data(), Integer(kPadding.size()));
  md5.Update(id.data(), Integer(id.size()));
  md5.Finalize();
  // Only the first 16 bytes of U carry the encrypted digest; the other 16 stay zero.
  FU.fill(0);
  std::memcpy(FU.data(), md5.Digest(), 16);
  RC4Rounds(FFileKey, FU.data(), 16);
}

TktxPDFKey TktxPDFSecurity::ObjectKey(Integer objectNumber) const {
  Byte material[21];
  std::memcpy(material, FFileKey.data(), 16);
  // The number's low three bytes, then two zero bytes for the generation: object 258 appends 02 01
  // 00 00 00.
  material[16] = Byte(objectNumber);
  material[17] = Byte(objectNumber >> 8);
  material[18] = Byte(objectNumber >> 16);
  material[19] = 0;
  material[20] = 0;
  return MD5Of(material, sizeof material);
}

AnsiString TktxPDFSecurity::EncryptBytes(const AnsiString& data, Integer objectNumber) const {
  const TktxPDFKey key = ObjectKey(objectNumber);
  TktxRC4 rc4;
  rc4.Init(key.data(), Integer(key.size()));
  AnsiString result = data;
  rc4.Crypt(result.data(), result.data(), Integer(result.size()));
  return result;
}

void TktxPDFSecurity::EncryptStream(TStream* source, TStream* output, Integer objectNumber) const {
  TMemoryStream buffer;
  buffer.LoadFromStream(source);
  const TktxPDFKey key = ObjectKey(objectNumber);
  TktxRC4 rc4;
  rc4.Init(key.data(), Integer(key.size()));
  rc4.Crypt(buffer.Memory(), buffer.Memory(), Integer(buffer.Size()));
  buffer.SaveToStream(output);
}
