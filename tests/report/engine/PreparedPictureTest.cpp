// Pictures of prepared reports: a metafile picture on a prepared page and in
// a saved prepared report, and pictures beyond a report's size that a
// prepared report file holds by any road, told when the file is opened.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <regex>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/Graphics.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/engine/ktxUtils.h"

namespace {

const char* const kLogoTemplate = ORVEK_SOURCE_DIR "/tests/fixtures/templates/logo-png.kt3";
const char* const kRefusal =
    "Рисунок объекта Logo не прочитан: Рисунок размером 30000 x 8000 слишком велик для "
    "отчёта\r\n";

std::string ReadFile(const char* path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll().toStdString();
}

std::string Hex(const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), LongInt(bytes.size()));
  return StreamToHex(&stream);
}

std::string Bytes(TGraphic& graphic) {
  TMemoryStream stream;
  graphic.SaveToStream(&stream);
  return std::string(stream.Bytes());
}

// A metafile of the size with a red square drawn on it, in the engine's own
// format.
std::string MetafileBytes(Integer width, Integer height) {
  TMetafile metafile;
  metafile.SetWidth(width);
  metafile.SetHeight(height);
  {
    TMetafileCanvas canvas(&metafile, 0);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(TRect{0, 0, 20, 20});
  }
  return Bytes(metafile);
}

// A template picture's stored data: its class name and its bytes.
std::string PictureData(const std::string& className, const std::string& bytes) {
  TMemoryStream stored;
  TWriter writer(&stored);
  writer.DefineBinaryProperty(
      "Data", {},
      [&](TStream* stream) {
        const Byte length = Byte(className.size());
        stream->WriteBuffer(&length, 1);
        stream->WriteBuffer(className.data(), length);
        stream->WriteBuffer(bytes.data(), LongInt(bytes.size()));
      },
      true);
  return StreamToHex(&stored);
}

// The logo template run and saved as a prepared report.
std::string PreparedLogoReport() {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  EXPECT_TRUE(report.LoadFromFile(kLogoTemplate));
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  EXPECT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
  TMemoryStream saved;
  report.PreviewPages()->SaveToStream(&saved);
  return std::string(saved.Bytes());
}

TktxPictureView* LogoOf(TktxCustomPreviewPages& pages, Integer page) {
  for (TktxComponent* obj : pages.GetPage(page)->AllObjects())
    if (obj->Name() == "Logo")
      return dynamic_cast<TktxPictureView*>(obj);
  return nullptr;
}

}  // namespace

// A metafile logo of the template comes back on the prepared page, also
// after the prepared report is saved and opened again.
TEST(PreparedPictures, AMetafileLogoComesBackOnThePreparedPage) {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(kLogoTemplate));
  auto* logo = dynamic_cast<TktxPictureView*>(report.FindObject("Logo"));
  ASSERT_NE(nullptr, logo);
  TMemoryStream bytes;
  const std::string metafile = MetafileBytes(120, 60);
  bytes.WriteBuffer(metafile.data(), LongInt(metafile.size()));
  bytes.SetPosition(0);
  auto graphic = std::make_unique<TMetafile>();
  graphic->LoadFromStream(&bytes);
  logo->Picture()->SetGraphic(graphic.get());
  report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
  ASSERT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());

  const auto expectMetafile = [](TktxCustomPreviewPages& pages, const char* where) {
    TktxPictureView* printed = LogoOf(pages, 0);
    ASSERT_NE(nullptr, printed) << where;
    auto* shown = dynamic_cast<TMetafile*>(printed->Picture()->Graphic());
    ASSERT_NE(nullptr, shown) << where << ": the metafile is lost";
    EXPECT_EQ(120, shown->Width()) << where;
    EXPECT_EQ(60, shown->Height()) << where;
  };
  expectMetafile(*report.PreviewPages(), "prepared");
  TMemoryStream saved;
  report.PreviewPages()->SaveToStream(&saved);
  saved.SetPosition(0);
  TktxReport viewer(nullptr);
  viewer.EngineOptions()->NewSilentMode = simSilent;
  TktxPreviewPages store(&viewer);
  store.LoadFromStream(&saved, false);
  EXPECT_EQ("", AnsiToUtf8(viewer.Errors->Text()));
  expectMetafile(store, "saved and opened");
}

// A picture beyond a report's size is refused when the prepared report is
// opened, naming its object in the words a template's picture gets, by
// every road a file may hold it: in the picture store as a PNG or as a
// metafile, or whole on the source page as either.
TEST(PreparedPictures, APictureBeyondAReportIsRefusedWhenTheFileIsOpened) {
  const std::string hugePng =
      ReadFile(ORVEK_SOURCE_DIR "/fuzz/corpus/PictureFuzz/png-30000x8000-blank");
  const std::string hugeMetafile = MetafileBytes(30000, 8000);
  const std::regex stored("stream=\"[0-9A-F]*\"");
  const std::regex whole("Picture\\.PropData=\"[0-9A-F]*\"");
  const struct {
    const char* road;
    const std::regex& where;
    std::string text;
  } cases[] = {
      {"PNG in the store", stored, "stream=\"" + Hex(hugePng) + "\""},
      {"metafile in the store", stored, "stream=\"" + Hex(hugeMetafile) + "\""},
      {"PNG on the source page", whole,
       "Picture.PropData=\"" + PictureData("TPNGObject", hugePng) + "\""},
      {"metafile on the source page", whole,
       "Picture.PropData=\"" + PictureData("TMetafile", hugeMetafile) + "\""},
  };
  const std::string prepared = PreparedLogoReport();
  QTemporaryDir dir;
  const AnsiString path = Utf8ToAnsi(dir.filePath("книга.kp3").toStdString());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    const std::string text = std::regex_replace(prepared, c.where, c.text);
    ASSERT_NE(text, prepared);
    QFile file(QString::fromStdString(AnsiToUtf8(path)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
    file.close();
    TktxReport viewer(nullptr);
    viewer.EngineOptions()->NewSilentMode = simSilent;
    TktxPreviewPages store(&viewer);
    ASSERT_TRUE(store.LoadFromFile(path));
    EXPECT_EQ(AnsiToUtf8(viewer.Errors->Text()), kRefusal) << "not told when opened";
    viewer.Errors->Clear();
    ASSERT_EQ(store.GetCount(), 1);
    TktxPictureView* logo = LogoOf(store, 0);
    ASSERT_NE(nullptr, logo);
    TGraphic* shown = logo->Picture()->Graphic();
    EXPECT_TRUE(!shown || shown->Width() <= 24) << "the refused picture is shown";
    EXPECT_EQ(AnsiToUtf8(viewer.Errors->Text()), "") << "told again when drawn";
  }
}

// With the preview option that keeps pictures in files, the run's pictures
// go to one cache file in the report's temporary folder (named in Cyrillic
// here), come back on the page, survive a second run without a second
// file, and the folder is empty once the report is gone.
TEST(PreparedPictures, PicturesKeptInAFileComeBackAndLeaveNothingBehind) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QString::fromUtf8("/Отчёты");
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto files = [&folder] { return QDir(folder).entryList(QDir::Files); };
  {
    TktxReport report(nullptr);
    report.EngineOptions()->NewSilentMode = simSilent;
    report.EngineOptions()->TempDir = Utf8ToAnsi(folder.toStdString());
    report.PreviewOptions()->PictureCacheInFile = true;
    ASSERT_TRUE(report.LoadFromFile(kLogoTemplate));
    auto* logo = dynamic_cast<TktxPictureView*>(report.FindObject("Logo"));
    ASSERT_NE(nullptr, logo);
    const std::string template_bytes = Bytes(*logo->Picture()->Graphic());
    report.SetPreviewPages(std::make_unique<TktxPreviewPages>(&report));
    for (int run = 1; run <= 2; ++run) {
      ASSERT_TRUE(report.PrepareReport()) << AnsiToUtf8(report.Errors->Text());
      ASSERT_EQ(1, files().size()) << run << ": " << files().join(",").toStdString();
      EXPECT_TRUE(files()[0].startsWith("ktPic")) << files()[0].toStdString();
      TktxPictureView* printed = LogoOf(*report.PreviewPages(), 0);
      ASSERT_NE(nullptr, printed) << run;
      ASSERT_NE(nullptr, printed->Picture()->Graphic()) << run;
      EXPECT_EQ(template_bytes, Bytes(*printed->Picture()->Graphic())) << run;
    }
    TMemoryStream saved;
    report.PreviewPages()->SaveToStream(&saved);
    saved.SetPosition(0);
    TktxReport viewer(nullptr);
    viewer.EngineOptions()->NewSilentMode = simSilent;
    TktxPreviewPages store(&viewer);
    store.LoadFromStream(&saved, false);
    TktxPictureView* opened = LogoOf(store, 0);
    ASSERT_NE(nullptr, opened);
    ASSERT_NE(nullptr, opened->Picture()->Graphic());
    EXPECT_EQ(template_bytes, Bytes(*opened->Picture()->Graphic()));
  }
  EXPECT_TRUE(files().isEmpty()) << files().join(",").toStdString();
}
