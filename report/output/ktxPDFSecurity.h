// The standard security handler of the PDF export, revision 3: 128-bit RC4
// keys derived from the passwords, the permission value and the file
// identifier, and the per-object keys that strings and streams are
// encrypted with.
#pragma once

#include <array>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Sets.h"
#include "platform/runtime/Streams.h"

enum class TktxPDFProtection { ePrint, eModify, eCopy, eAnnot };
using TktxPDFProtectionFlags = TSet<TktxPDFProtection>;

using TktxPDFKey = std::array<Byte, 16>;
using TktxPDFPasswordBlock = std::array<Byte, 32>;

RUNTIME_EXCEPTION(EktxPDFPasswordError, Exception)

// The password's bytes cut to 32, or followed by the start of the padding
// string.
TktxPDFPasswordBlock PadPassword(const AnsiString& password);

// Refuses a password that readers could not take as it is typed: revision 3
// keeps passwords as PDFDocEncoding bytes, which have no Cyrillic, and
// readers pass a typed password on unconverted, so that only printable
// ASCII characters open the file everywhere. Throws EktxPDFPasswordError
// naming the first other character.
void CheckPdfPassword(const AnsiString& password);

class TktxPDFSecurity : public TObject {
  RUNTIME_CLASS(TktxPDFSecurity, TObject)
 public:
  TktxPDFSecurity();

  AnsiString OwnerPassword;
  AnsiString UserPassword;

  TktxPDFProtectionFlags ProtectionFlags() const { return FProtectionFlags; }
  // Stores the set and recomputes P.
  void SetProtectionFlags(TktxPDFProtectionFlags flags);
  // The permission value: -64 plus 4 for printing, 8 for modifying, 16 for
  // copying and 32 for annotations.
  Integer P() const { return FP; }

  // Computes O, the file key and U from the passwords, P and the 16 bytes of
  // the file identifier given as 32 hex digits. An empty owner password
  // becomes the user password first.
  void PrepareEncryptionKeys(const AnsiString& fileId);
  const TktxPDFPasswordBlock& O() const { return FO; }
  const TktxPDFPasswordBlock& U() const { return FU; }
  const TktxPDFKey& FileKey() const { return FFileKey; }

  // The RC4 key of an object (generation 0).
  TktxPDFKey ObjectKey(Integer objectNumber) const;
  // Data encrypted with the object's key; RC4 keeps the length.
  AnsiString EncryptBytes(const AnsiString& data, Integer objectNumber) const;
  // The whole of source, from its start, encrypted into output.
  void EncryptStream(TStream* source, TStream* output, Integer objectNumber) const;

 private:
  TktxPDFProtectionFlags FProtectionFlags;
  Integer FP = 0;
  TktxPDFPasswordBlock FO{};
  TktxPDFPasswordBlock FU{};
  TktxPDFKey FFileKey{};
};
