// The template compressor and crypter hooks, driven by a small zlib
// compressor and a key-mixing crypter of the test's own.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxTemplateHooks.h"
#include "report/engine/ktxZLib.h"

namespace {

// Before each test the fixture puts its own compressor and crypter factories into two global
// slots, and it empties them afterwards, so reports a test saves or loads can pass through both. A
// written stream starts with a four-byte mark followed by the packed or mixed body. On loading, a
// hook claims a stream by that mark and leaves the restored bytes in its own Stream(); false means
// the mark was not there. The tests check the round trip, plain templates with hooks set, and a
// body that will not unpack.
const AnsiString kZipMark = "TZIP";
const AnsiString kCryptMark = "TCRY";

// True when the stream continues with mark; the stream moves past it then.
bool TakeMark(TStream* source, const AnsiString& mark) {
  // A stream shorter than the mark gives a short count and so false. A mismatch has still consumed
  // up to four bytes, and nothing here seeks back.
  AnsiString head(mark.size(), '\0');
  return source->Read(head.data(), Integer(head.size())) == Integer(mark.size()) && head == mark;
}

void CopyRest(TStream* source, TStream* dest) {
  // Copies from the current position, so after TakeMark the mark is left out.
  dest->CopyFrom(source, source->Size() - source->Position());
}

class TTestCompressor : public TktxTemplateCompressor {
 public:
  using TktxTemplateCompressor::TktxTemplateCompressor;
  bool Decompress(TStream* source) override {
    if (!TakeMark(source, kZipMark))
      return false;
    TMemoryStream packed;
    CopyRest(source, &packed);
    const std::vector<Byte> plain = ZDecompress(packed.Memory(), Integer(packed.Size()));
    Stream()->Write(plain.data(), Integer(plain.size()));
    return true;
  }
  void Compress(TStream* dest) override {
    // The mark goes first and unpacked, because Decompress compares it before unpacking the rest.
    dest->Write(kZipMark.data(), Integer(kZipMark.size()));
    CompressStream(Stream(), dest, 2);
  }
};

class TTestCrypter : public TktxTemplateCrypter {
 public:
  using TktxTemplateCrypter::TktxTemplateCrypter;
  bool Decrypt(TStream* source, const AnsiString& key) override {
    if (!TakeMark(source, kCryptMark))
      return false;
    CopyRest(source, Stream());
    // XOR undoes itself, so the mixing used by Crypt restores the text. A wrong key still returns
    // true with garbage in Stream(), which the report must detect by itself.
    Mix(key);
    return true;
  }
  void Crypt(TStream* dest, const AnsiString& key) override {
    // Mixes in place: Stream() holds the encrypted bytes afterwards.
    Mix(key);
    dest->Write(kCryptMark.data(), Integer(kCryptMark.size()));
    // CopyRest starts at the current position, so without this rewind it could miss bytes.
    Stream()->SetPosition(0);
    CopyRest(Stream(), dest);
  }

 private:
  void Mix(const AnsiString& key) {
    // The unchecked cast requires Stream() to be a TMemoryStream.
    auto* data = static_cast<Byte*>(static_cast<TMemoryStream*>(Stream())->Memory());
    // The key repeats over the data and each sum is cut to a byte: key "AB" gives masks 0x9B,
    // 0x9C, 0x9B and so on, and a key byte 0xD1 gives 0x2B. An empty key masks with 0x5A.
    for (Int64 i = 0; i < Stream()->Size(); ++i)
      data[i] ^= Byte(0x5A + (key.empty() ? 0 : Byte(key[size_t(i) % key.size()])));
  }
};

class TemplateHooks : public testing::Test {
 protected:
  void SetUp() override {
    ktxTemplateCompressorClass() = [](TComponent* owner) {
      return std::make_unique<TTestCompressor>(owner);
    };
    ktxTemplateCrypterClass() = [](TComponent* owner) {
      return std::make_unique<TTestCrypter>(owner);
    };
  }
  void TearDown() override {
    // The slots outlive the fixture, so later tests would otherwise inherit these hooks.
    ktxTemplateCompressorClass() = nullptr;
    ktxTemplateCrypterClass() = nullptr;
  }

  // A report with one text object, silent about errors.
  static std::unique_ptr<TktxReport> MakeReport() {
    auto report = std::make_unique<TktxReport>(nullptr);
    report->EngineOptions()->NewSilentMode = simSilent;
    return report;
  }
  static void AddTotal(TktxReport& report) {
    auto* page = new TktxReportPage(&report);
    page->SetName("Page1");
    auto* band = new TktxReportTitle(&report);
    band->SetParent(page);
    auto* memo = new TktxMemoView(&report);
    memo->SetParent(band);
    memo->SetName("Total");
    memo->SetText(u"Итого за квартал");
  }
  static AnsiString Save(TktxReport& report) {
    TStringStream out;
    report.SaveToStream(&out);
    return out.DataString();
  }
  static void Load(TktxReport& report, const AnsiString& bytes) {
    TStringStream in(bytes);
    report.LoadFromStream(&in);
  }
};

TEST_F(TemplateHooks, ACompressedEncryptedTemplateComesBackWhole) {
  auto author = MakeReport();
  AddTotal(*author);
  author->ReportOptions()->Compressed = true;
  author->ReportOptions()->Password = "Секрет"_a;
  const AnsiString bytes = Save(*author);
  // The outermost mark is the compressor's, so encryption comes first on saving and unpacking
  // first on loading.
  EXPECT_EQ(kZipMark, bytes.substr(0, 4));
  EXPECT_EQ("Секрет"_a, author->ReportOptions()->Password);

  auto reader = MakeReport();
  reader->ReportOptions()->PresetPassword = "Секрет"_a;
  Load(*reader, bytes);
  EXPECT_EQ(0, reader->Errors->Count()) << reader->Errors->Text();
  auto* total = dynamic_cast<TktxMemoView*>(reader->FindObject("Total"));
  ASSERT_NE(nullptr, total);
  // The line break is not in the text AddTotal sets; the memo's text reads back with one.
  EXPECT_EQ(u"Итого за квартал\r\n", total->Text());
  EXPECT_EQ("Секрет"_a, reader->ReportOptions()->Password) << "an encrypted password is kept plain";

  auto wrongKey = MakeReport();
  wrongKey->ReportOptions()->PresetPassword = "Другой"_a;
  Load(*wrongKey, bytes);
  EXPECT_EQ(nullptr, wrongKey->FindObject("Total"));
  EXPECT_NE(-1, wrongKey->Errors->IndexOf("Invalid password")) << wrongKey->Errors->Text();
}

TEST_F(TemplateHooks, PlainTemplatesStillLoadAndSaveWithHooksSet) {
  auto author = MakeReport();
  AddTotal(*author);
  author->ReportOptions()->Password = "Пароль"_a;
  // With no crypter the template is written unencrypted despite its password.
  ktxTemplateCrypterClass() = nullptr;
  const AnsiString plain = Save(*author);
  EXPECT_EQ(0u, plain.find("<?xml")) << "not compressed unless asked";
  // Puts the crypter back, so the load meets hooks whose marks do not match "<?xm".
  SetUp();
  auto reader = MakeReport();
  reader->ReportOptions()->PresetPassword = "Пароль"_a;
  Load(*reader, plain);
  EXPECT_NE(nullptr, reader->FindObject("Total"));
  EXPECT_EQ("Пароль"_a, reader->ReportOptions()->Password);
}

TEST_F(TemplateHooks, AFailedDecompressionEndsTheLoadWithItsError) {
  auto report = MakeReport();
  // The right mark gets past TakeMark, and the text after it is no zlib data.
  Load(*report, kZipMark + "не сжато"_a);
  EXPECT_EQ(0, report->PagesCount());
  EXPECT_NE(-1, report->Errors->IndexOf("Ошибка распаковки данных"_a)) << report->Errors->Text();
  // In this mode the same failure reaches the caller as an exception instead of only being listed
  // in Errors.
  report->EngineOptions()->NewSilentMode = simReThrow;
  EXPECT_THROW(Load(*report, kZipMark + "не сжато"_a), Exception);
}

}  // namespace
