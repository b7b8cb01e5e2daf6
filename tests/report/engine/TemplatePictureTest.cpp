// Pictures stored in templates and prepared reports: a PNG logo read before
// any PNG was made, pictures that cannot be read told by their object, and
// pictures beyond a report's size refused on every road.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <regex>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "report/engine/ktxPNG.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxUtils.h"

namespace {

// A title band holding "Memo1" and the 24 x 12 PNG "Logo", red on the left
// and blue on the right, as the program saved it.
const char* const kLogoTemplate = ORVEK_SOURCE_DIR "/tests/fixtures/templates/logo-png.kt3";

std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    ADD_FAILURE() << "cannot read " << path.toStdString();
  return file.readAll().toStdString();
}

void WriteFile(const AnsiString& path, const std::string& bytes) {
  TFileStream file(path, fmCreate);
  file.WriteBuffer(bytes.data(), LongInt(bytes.size()));
}

// The logo template's text with the logo's stored picture replaced: the
// graphic class named and its data, as a picture stores them.
std::string WithLogo(const std::string& className, const std::string& data) {
  TMemoryStream stored;
  TWriter writer(&stored);
  writer.DefineBinaryProperty(
      "Data", {},
      [&](TStream* stream) {
        const Byte length = Byte(className.size());
        stream->WriteBuffer(&length, 1);
        stream->WriteBuffer(className.data(), length);
        stream->WriteBuffer(data.data(), LongInt(data.size()));
      },
      true);
  return std::regex_replace(ReadFile(kLogoTemplate), std::regex("Picture\\.PropData=\"[0-9A-F]*\""),
                            "Picture.PropData=\"" + StreamToHex(&stored) + "\"");
}

TktxPictureView* Logo(TktxReport& report) {
  return dynamic_cast<TktxPictureView*>(report.FindObject("Logo"));
}

// The logo as the template holds it, in the engine's PNG codec.
void ExpectLogo(TktxPictureView* logo, const char* where) {
  ASSERT_NE(logo, nullptr) << where << ": no object Logo";
  auto* png = dynamic_cast<TPNGObject*>(logo->Picture()->Graphic());
  ASSERT_NE(png, nullptr) << where << ": the logo holds no PNG picture";
  EXPECT_EQ(png->Width(), 24) << where;
  EXPECT_EQ(png->Height(), 12) << where;
  const QImage image = png->ToQImage();
  EXPECT_EQ(QColor(image.pixel(2, 6)), QColor(Qt::red)) << where;
  EXPECT_EQ(QColor(image.pixel(21, 6)), QColor(Qt::blue)) << where;
}

std::string Errors(TktxReport& report) {
  return AnsiToUtf8(report.Errors->Text());
}

}  // namespace

// Run alone in a process of its own by CTest, before anything has made a
// PNG image: the template's logo reads, saves and reads back, and prints.
TEST(TemplatePictureFirstThing, APngLogoReadFirstStaysThroughSavingAndPrinting) {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(kLogoTemplate));
  EXPECT_EQ(Errors(report), "");
  ExpectLogo(Logo(report), "read first");

  QTemporaryDir dir;
  const AnsiString copy = dir.filePath("копия.kt3").toStdString();
  report.SaveToFile(Utf8ToAnsi(copy));
  TktxReport again(nullptr);
  again.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(again.LoadFromFile(Utf8ToAnsi(copy)));
  ExpectLogo(Logo(again), "saved and read again");

  again.SetPreviewPages(std::make_unique<TktxPreviewPages>(&again));
  ASSERT_TRUE(again.PrepareReport()) << Errors(again);
  TktxPictureView* printed = nullptr;
  for (TktxComponent* obj : again.PreviewPages()->GetPage(0)->AllObjects())
    if (obj->Name() == "Logo")
      printed = dynamic_cast<TktxPictureView*>(obj);
  ExpectLogo(printed, "printed");
}

// A stored picture that cannot be read is told, naming its object, and the
// rest of the template loads; a picture stored by the Qt-backed PNG class
// reads as well.
TEST(TemplatePictures, AnUnreadablePictureIsToldByItsObjectAndTheRestLoads) {
  std::string badCrc = ReadFile(ORVEK_SOURCE_DIR "/tests/fixtures/png/grey-2bit.png");
  badCrc[29] = char(badCrc[29] ^ 1);
  const struct {
    const char* name;
    std::string text;
    const char* error;  // nullptr: the picture reads
  } cases[] = {
      {"unknown class", WithLogo("TXYZImage", "GIF89a"),
       "Рисунок объекта Logo не прочитан: Неизвестный класс изображения TXYZImage"},
      {"damaged PNG", WithLogo("TPNGObject", badCrc),
       "Рисунок объекта Logo не прочитан: This \"Portable Network Graphics\" image is not valid "
       "because it contains invalid pieces of data (crc error)"},
      {"PNG beyond a report",
       WithLogo("TPNGObject",
                ReadFile(ORVEK_SOURCE_DIR "/fuzz/corpus/PictureFuzz/png-30000x8000-blank")),
       "Рисунок объекта Logo не прочитан: Рисунок размером 30000 x 8000 слишком велик для "
       "отчёта"},
      {"Qt-backed PNG",
       WithLogo("TPngImage", ReadFile(ORVEK_SOURCE_DIR "/tests/fixtures/png/grey-2bit.png")),
       nullptr},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AnsiString path = dir.filePath("шаблон.kt3").toStdString();
    WriteFile(Utf8ToAnsi(path), c.text);
    TktxReport report(nullptr);
    report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(report.LoadFromFile(Utf8ToAnsi(path)));
    EXPECT_EQ(Errors(report), c.error ? std::string(c.error) + "\r\n" : "") << c.name;
    ASSERT_NE(Logo(report), nullptr) << c.name;
    EXPECT_EQ(Logo(report)->Picture()->Graphic() != nullptr, c.error == nullptr) << c.name;
    auto* memo = report.FindObject("Memo1");
    ASSERT_NE(memo, nullptr) << c.name << ": the rest of the template was lost";
  }
}

// A prepared report whose picture cache holds a PNG beyond a report's size
// loads, telling its report which object's picture is refused; its page
// shows no picture, refused at the header.
TEST(TemplatePictures, APreparedReportsPictureBeyondAReportIsRefused) {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(kLogoTemplate));
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  ASSERT_TRUE(report.PrepareReport()) << Errors(report);
  TMemoryStream saved;
  report.PreviewPages()->SaveToStream(&saved);
  std::string text(saved.Bytes());
  const std::string huge =
      ReadFile(ORVEK_SOURCE_DIR "/fuzz/corpus/PictureFuzz/png-30000x8000-blank");
  TMemoryStream hugeStream;
  hugeStream.WriteBuffer(huge.data(), LongInt(huge.size()));
  text = std::regex_replace(text, std::regex("stream=\"[0-9A-F]*\""),
                            "stream=\"" + StreamToHex(&hugeStream) + "\"");

  QTemporaryDir dir;
  const AnsiString path = Utf8ToAnsi(dir.filePath("книга.kp3").toStdString());
  WriteFile(path, text);
  TktxReport viewer(nullptr);
  viewer.EngineOptions()->NewSilentMode = simSilent;
  TktxPreviewPages store(&viewer);
  ASSERT_TRUE(store.LoadFromFile(path));
  EXPECT_EQ(Errors(viewer),
            "Рисунок объекта Logo не прочитан: Рисунок размером 30000 x 8000 слишком велик для "
            "отчёта\r\n");
  ASSERT_EQ(store.GetCount(), 1);
  TktxPictureView* logo = nullptr;
  TktxComponent* memo = nullptr;
  for (TktxComponent* obj : store.GetPage(0)->AllObjects()) {
    if (obj->Name() == "Logo")
      logo = dynamic_cast<TktxPictureView*>(obj);
    if (obj->Name() == "Memo1")
      memo = obj;
  }
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Picture()->Graphic(), nullptr);
  EXPECT_NE(memo, nullptr);
}
