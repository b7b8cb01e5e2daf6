/*
 * Checks PDF password protection from two sides: in memory, on the permission number, password
 * padding and cipher, and through command-line readers on a complete document. EncryptedDocument
 * builds a six-object PDF by hand around the values the handler computed, the fixture saves it,
 * and the readers open it with and without passwords. Order matters: passwords and flags are set
 * first, PrepareEncryptionKeys then derives the keys for kFileId, and O, U and the encrypted bytes
 * are taken after that.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "report/output/ktxPDFSecurity.h"
#include "tests/report/output/CommandOutput.h"

namespace {

using enum TktxPDFProtection;

// Sixteen bytes in hex. The key depends on the file ID, so the same digits go to
// PrepareEncryptionKeys and into the trailer's /ID; if they differed, a reader would derive
// another key.
constexpr const char* kFileId = "0123456789abcdef0f1e2d3c4b5a6978";

// A hex string needs no escaping of the parentheses and backslashes that encrypted bytes may
// contain.
std::string HexString(const Byte* data, size_t length) {
  std::string s = "<";
  char digits[3];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", data[i]);
    s += digits;
  }
  return s + ">";
}

std::string HexString(const AnsiString& bytes) {
  return HexString(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
}

// A one-page document whose content stream and title are encrypted with
// the handler, as a reader that knows only the published algorithm sees it.
std::string EncryptedDocument(const TktxPDFSecurity& security) {
  const AnsiString content = "BT /F1 24 Tf 72 700 Td (Secret ledger) Tj ET";
  // An object's number is its index plus one, and EncryptBytes must get that number: the stream at
  // index 3 uses 4, the title at index 5 uses 6. /Length takes the plain size because RC4 keeps
  // the length.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
          security.EncryptBytes(content, 4) + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Title " + HexString(security.EncryptBytes("Book of accounts", 6)) + " >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < std::size(objects); ++i) {
    // Offsets count from the first byte of the file; the header line takes nine bytes, so object 1
    // starts at 9.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  char line[24];
  for (size_t offset : offsets) {
    // A cross-reference entry is exactly 20 bytes, hence the space before the newline; with its
    // terminating zero it fits the 24-byte buffer.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  const std::string id = std::string("<") + kFileId + ">";
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R /Info 6 0 R /ID [" + id + " " + id +
         "]\n/Encrypt <<\n/Filter /Standard\n"
         "/V 2\n/R 3\n/Length 128\n/P " +
         std::to_string(security.P()) + "\n/O " + HexString(security.O().data(), 32) + "\n/U " +
         HexString(security.U().data(), 32) + "\n>>\n>>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return pdf;
}

class PDFSecurityReader : public ::testing::Test {
 protected:
  std::string Save(const std::string& pdf) {
    const std::string path = FDir.path().toStdString() + "/protected.pdf";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(pdf.data(), 1, pdf.size(), file);
    std::fclose(file);
    return path;
  }

  QTemporaryDir FDir;
};

}  // namespace

// The flags add 4, 8, 16 and 32 to -64, the value with none set: copying and annotating give -64 +
// 16 + 32 = -16. A new handler starts with all four allowed.
TEST(PDFSecurity, PermissionValue) {
  const std::pair<TktxPDFProtectionFlags, Integer> cases[] = {
      {{ePrint, eModify, eCopy, eAnnot}, -4},
      {{}, -64},
      {{ePrint}, -60},
      {{eCopy, eAnnot}, -16},
  };
  TktxPDFSecurity security;
  EXPECT_EQ(-4, security.P());
  for (const auto& [flags, p] : cases) {
    security.SetProtectionFlags(flags);
    EXPECT_EQ(p, security.P());
  }
}

TEST(PDFSecurity, PaddingAndPasswordDefaults) {
  const TktxPDFPasswordBlock empty = PadPassword("");
  EXPECT_EQ(0x28, empty[0]);
  EXPECT_EQ(0x7A, empty[31]);
  // Three characters leave 29 bytes to fill, and the padding starts from its own first byte, so
  // index 31 holds padding byte 28.
  const TktxPDFPasswordBlock shortOne = PadPassword("abc");
  EXPECT_EQ('c', shortOne[2]);
  EXPECT_EQ(0x28, shortOne[3]);
  EXPECT_EQ(empty[28], shortOne[31]);
  const AnsiString long40(40, 'x');
  EXPECT_EQ(PadPassword(long40.substr(0, 32)), PadPassword(long40));

  // With no owner password set, preparing the keys copies the user password into it.
  TktxPDFSecurity userOnly;
  userOnly.UserPassword = "пароль"_a;
  userOnly.PrepareEncryptionKeys(kFileId);
  EXPECT_EQ(userOnly.UserPassword, userOnly.OwnerPassword);

  TktxPDFSecurity bad;
  EXPECT_THROW(bad.PrepareEncryptionKeys("12"), Exception);
}

// The published algorithm as another reader implements it: the user
// password opens the document, its text and title decrypt; no password does
// not open it.
TEST_F(PDFSecurityReader, ReaderOpensWithPasswords) {
  REQUIRE_TOOLS("pdfinfo", "pdftotext");
  TktxPDFSecurity security;
  security.OwnerPassword = "owner";
  security.UserPassword = "user";
  security.SetProtectionFlags({ePrint});
  security.PrepareEncryptionKeys(kFileId);
  const std::string path = Save(EncryptedDocument(security));
  EXPECT_EQ("", QpdfFault(path, "user"));

  TCommandOutput info = RunCommand("pdfinfo -upw user '" + path + "'");
  ASSERT_EQ(0, info.Status) << info.Text;
  EXPECT_NE(std::string::npos, info.Text.find("Book of accounts")) << info.Text;
  EXPECT_NE(std::string::npos,
            info.Text.find("print:yes copy:no change:no addNotes:no algorithm:RC4"))
      << info.Text;
  info = RunCommand("pdfinfo -opw owner '" + path + "'");
  EXPECT_EQ(0, info.Status) << info.Text;
  // The user password is not empty, so opening without one must fail.
  info = RunCommand("pdfinfo '" + path + "'");
  EXPECT_NE(0, info.Status) << info.Text;
  const std::string text = RunCommand("pdftotext -upw user '" + path + "' -").Text;
  EXPECT_NE(std::string::npos, text.find("Secret ledger")) << text;

  // Only an owner password: the document opens without one.
  TktxPDFSecurity ownerOnly;
  ownerOnly.OwnerPassword = "owner";
  ownerOnly.PrepareEncryptionKeys(kFileId);
  // Save writes to the same name each time, so path now refers to this second document.
  Save(EncryptedDocument(ownerOnly));
  info = RunCommand("pdfinfo '" + path + "'");
  EXPECT_EQ(0, info.Status) << info.Text;
  EXPECT_NE(std::string::npos, info.Text.find("Book of accounts")) << info.Text;
}

TEST(PDFSecurity, StreamAndStringEncryptionAgree) {
  TktxPDFSecurity security;
  security.UserPassword = "u";
  security.PrepareEncryptionKeys(kFileId);
  const AnsiString data = "stream data \x01\x02\xFF";
  const AnsiString encrypted = security.EncryptBytes(data, 12);
  EXPECT_NE(data, encrypted);
  // RC4 combines the data with a key stream by exclusive or, so a second pass restores it. The
  // object number is part of the key, which is why 13 gives other bytes than 12.
  EXPECT_EQ(data, security.EncryptBytes(encrypted, 12));
  EXPECT_NE(encrypted, security.EncryptBytes(data, 13));

  TMemoryStream source, output;
  // The stream is not rewound after this write, yet the result must equal the whole encrypted
  // string.
  source.WriteBuffer(data.data(), LongInt(data.size()));
  security.EncryptStream(&source, &output, 12);
  EXPECT_EQ(encrypted, AnsiString(output.Bytes()));
}
