/*
 * Drives the picture cache through its public calls and compares what comes back with what went
 * in. Helpers build views holding known bitmaps; AddPicture stores a view's picture and writes its
 * number into ImageIndex, and GetPicture, given a view with that number, fills in the picture. The
 * tests run this path in memory, through temporary files and through the hex form in XML. The
 * storage mode has to be chosen before the first picture is added, since it stays fixed until
 * Clear.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPictureCache.h"
#include "report/engine/ktxPictureView.h"

namespace {

// A picture view holding a bitmap of the size filled with colour.
std::unique_ptr<TktxPictureView> PictureOf(Integer width, Integer height, TColor color) {
  // The bitmap dies when the function returns, so callers depend on the view's picture keeping its
  // own copy of it.
  auto view = std::make_unique<TktxPictureView>(nullptr);
  TBitmap bitmap(width, height);
  bitmap.Canvas()->Brush()->SetColor(color);
  bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
  view->Picture()->SetGraphic(&bitmap);
  return view;
}

// Equal saved bytes mean equal size and pixels, so one string comparison stands for a pixel by
// pixel check.
std::string BytesOf(TGraphic* graphic) {
  TMemoryStream stream;
  graphic->SaveToStream(&stream);
  return std::string(stream.Bytes());
}

// Checks that cache gives back the three pictures of views by their numbers.
void ExpectSamePictures(TktxPictureCache& cache,
                        const std::vector<std::unique_ptr<TktxPictureView>>& views) {
  // A fresh view asks for each number, so a picture left from an earlier call cannot pass for the
  // answer. The views must have been through AddPicture first, which gives them their ImageIndex.
  // A failed ASSERT leaves this helper, not the calling test.
  for (const auto& view : views) {
    TktxPictureView copy(nullptr);
    copy.ImageIndex = view->ImageIndex;
    cache.GetPicture(&copy);
    ASSERT_NE(nullptr, copy.Picture()->Graphic());
    EXPECT_EQ(view->Picture()->Width(), copy.Picture()->Width());
    EXPECT_EQ(BytesOf(view->Picture()->Graphic()), BytesOf(copy.Picture()->Graphic()));
  }
}

// The three widths differ, so swapped numbers show up as a wrong size even before the bytes are
// compared.
std::vector<std::unique_ptr<TktxPictureView>> ThreePictures() {
  std::vector<std::unique_ptr<TktxPictureView>> views;
  views.push_back(PictureOf(3, 2, clRed));
  views.push_back(PictureOf(7, 5, clBlue));
  views.push_back(PictureOf(2, 9, clGreen));
  return views;
}

}  // namespace

TEST(PictureCache, PicturesComeBackByTheirNumbersInBothModes) {
  QTemporaryDir dir;
  for (bool inFile : {false, true}) {
    TktxPictureCache cache;
    // The mode comes before the first AddPicture; afterwards the call would have no effect.
    cache.SetUseFileCache(inFile);
    cache.SetTempDir(AnsiString(dir.path().toStdString()));
    auto views = ThreePictures();
    for (auto& view : views)
      cache.AddPicture(view.get());
    // Numbers count from 1, which leaves 0 to mean a view without a stored picture.
    EXPECT_EQ(1, views[0]->ImageIndex);
    EXPECT_EQ(2, views[1]->ImageIndex);
    EXPECT_EQ(3, views[2]->ImageIndex);
    EXPECT_EQ(3, cache.ItemCount());
    ExpectSamePictures(cache, views);
    // Three small pictures share one temporary file; in memory mode there are no file names.
    EXPECT_EQ(inFile ? 1u : 0u, cache.TempFileNames().size());
    if (inFile) {
      // The name is copied before Clear, because it is needed afterwards to check that the file is
      // gone.
      const AnsiString file = cache.TempFileNames()[0];
      EXPECT_TRUE(FileExists(file));
      // A find result of 0 means the name starts with this text, not just that it contains it.
      EXPECT_EQ(0u, ExtractFileName(file).find("ktPic"));
      cache.Clear();
      EXPECT_FALSE(FileExists(file));
      EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
  }
}

TEST(PictureCache, ViewsWithoutPictureOrNumber) {
  TktxPictureCache cache;
  // A view without a graphic takes no number and adds no item, so it does not shift the numbers of
  // later pictures.
  TktxPictureView empty(nullptr);
  cache.AddPicture(&empty);
  EXPECT_EQ(0, empty.ImageIndex);
  EXPECT_EQ(0, cache.ItemCount());
  auto view = PictureOf(4, 4, clRed);
  cache.AddPicture(view.get());
  // The cache holds one picture, so 1 is the valid number and 0, 2 and -1 all fall outside. The
  // target starts with a blue picture to show that GetPicture empties it instead of leaving the
  // old one in place.
  for (Integer number : {0, 2, -1}) {
    auto target = PictureOf(2, 2, clBlue);
    target->ImageIndex = number;
    cache.GetPicture(target.get());
    EXPECT_EQ(nullptr, target->Picture()->Graphic()) << number;
  }
}

TEST(PictureCache, HexFormRoundTripsAndRefusesDamage) {
  TktxPictureCache cache;
  auto views = ThreePictures();
  for (auto& view : views)
    cache.AddPicture(view.get());
  TktxXMLItem item;
  cache.SaveToXML(&item);
  ASSERT_EQ(3, item.GetChildCount());
  EXPECT_EQ("item", item.GetChild(0)->Name);
  const AnsiString hex = item.GetChild(0)->GetAttribute("stream");
  // npos here means that no character lies outside the upper-case hex digits.
  EXPECT_EQ(AnsiString::npos, hex.find_first_not_of("0123456789ABCDEF"));

  // Loading numbers the items in their order, so the numbers the views got from the first cache
  // serve for the second one too.
  TktxPictureCache loaded;
  loaded.LoadFromXML(&item);
  EXPECT_EQ(3, loaded.ItemCount());
  ExpectSamePictures(loaded, views);

  // The first pair, 42, is valid hex, but M and Z are not hex digits, so the reader has to notice
  // damage in the middle of a value and not just at its start.
  item.GetChild(1)->SetAttribute("stream", "42MZ");
  EXPECT_THROW(loaded.LoadFromXML(&item), TktxInvalidXMLException);
}

TEST(PictureCache, ModeIsFixedByTheFirstStream) {
  TktxPictureCache cache;
  auto view = PictureOf(2, 2, clRed);
  cache.AddPicture(view.get());
  // The first picture has already gone to memory, so the request is ignored without an error.
  // After Clear there is nothing stored and the same call takes effect.
  cache.SetUseFileCache(true);
  EXPECT_FALSE(cache.UseFileCache());
  cache.Clear();
  cache.SetUseFileCache(true);
  EXPECT_TRUE(cache.UseFileCache());
  cache.AddPicture(view.get());
  EXPECT_EQ(1u, cache.TempFileNames().size());
}

namespace {

// One picture of each kind the engine stores, each a different size.
std::vector<std::unique_ptr<TktxPictureView>> PicturesOfEveryKind() {
  std::vector<std::unique_ptr<TktxPictureView>> views;
  // The graphic is destroyed when this lambda returns, so here too the view must hold a copy.
  const auto add = [&views](std::unique_ptr<TGraphic> graphic) {
    auto view = std::make_unique<TktxPictureView>(nullptr);
    view->Picture()->SetGraphic(graphic.get());
    views.push_back(std::move(view));
  };
  const auto image = [](int width, int height, QColor color) {
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(color);
    return picture;
  };
  auto png = std::make_unique<TPngImage>();
  png->SetImage(image(5, 3, Qt::red));
  add(std::move(png));
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->SetImage(image(9, 4, Qt::blue));
  add(std::move(jpeg));
  auto icon = std::make_unique<TIcon>();
  icon->SetImage(image(16, 16, Qt::green));
  add(std::move(icon));
  auto metafile = std::make_unique<TMetafile>();
  metafile->SetWidth(40);
  metafile->SetHeight(30);
  {
    // The inner block ends the canvas before the metafile is handed on; as in the VCL, the drawing
    // belongs to the metafile once its canvas is destroyed.
    TMetafileCanvas canvas(metafile.get(), 0);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(TRect{0, 0, 20, 20});
  }
  add(std::move(metafile));
  views.push_back(PictureOf(3, 2, clRed));
  return views;
}

}  // namespace

// The kind and size of each number's picture, as "Class WxH; ...".
std::string KindsAndSizes(TktxPictureCache& cache, Integer count) {
  // A number without a picture still adds "none; ", so the position in the text keeps matching the
  // number.
  std::string text;
  for (Integer number = 1; number <= count; ++number) {
    TktxPictureView view(nullptr);
    view.ImageIndex = number;
    cache.GetPicture(&view);
    TGraphic* graphic = view.Picture()->Graphic();
    text += graphic ? std::string(graphic->ClassName().c_str()) + " " +
                          std::to_string(graphic->Width()) + "x" +
                          std::to_string(graphic->Height()) + "; "
                    : "none; ";
  }
  return text;
}

// Pictures whose readers take the rest of the stream come back each from
// its own bytes, also when a picture is read back between two adds and
// after the hex round trip.
TEST(PictureCache, EveryKindOfPictureComesBackWhole) {
  // The PNG goes in as TPngImage and is expected back under the class name TPNGObject.
  const std::string expected =
      "TPNGObject 5x3; TJPEGImage 9x4; TIcon 16x16; TMetafile 40x30; "
      "TBitmap 3x2; ";
  QTemporaryDir dir;
  for (bool inFile : {false, true}) {
    TktxPictureCache cache;
    cache.SetUseFileCache(inFile);
    cache.SetTempDir(AnsiString(dir.path().toStdString()));
    auto views = PicturesOfEveryKind();
    for (auto& view : views) {
      cache.AddPicture(view.get());
      // Reading number 1 moves the place in the stream back to the front. If the next add wrote
      // from there instead of at the end, it would overwrite the pictures stored after the first.
      TktxPictureView first(nullptr);
      first.ImageIndex = 1;
      cache.GetPicture(&first);
      ASSERT_NE(nullptr, first.Picture()->Graphic()) << inFile;
    }
    EXPECT_EQ(expected, KindsAndSizes(cache, cache.ItemCount())) << inFile;
    TktxXMLItem item;
    cache.SaveToXML(&item);
    // In file mode both caches are alive at once with files in the same folder, so their file
    // names must not collide.
    TktxPictureCache loaded;
    loaded.SetUseFileCache(inFile);
    loaded.SetTempDir(AnsiString(dir.path().toStdString()));
    loaded.LoadFromXML(&item);
    EXPECT_EQ(expected, KindsAndSizes(loaded, loaded.ItemCount())) << inFile;
  }
}

// A record without bytes in a saved cache gives no picture, not the next one.
TEST(PictureCache, ARecordWithoutBytesGivesNoPicture) {
  TktxPictureCache cache;
  auto view = PictureOf(3, 2, clRed);
  cache.AddPicture(view.get());
  TktxXMLItem item;
  cache.SaveToXML(&item);
  TktxXMLItem saved;
  // The saved form is put together by hand: an empty record first, then the real picture, which
  // must keep number 2.
  TktxXMLItem* empty = saved.AddNewChild();
  empty->Name = "item";
  empty->SetAttribute("stream", "");
  TktxXMLItem* picture = saved.AddNewChild();
  picture->Name = "item";
  AnsiString hex = item.GetChild(0)->GetAttribute("stream");
  // SaveToXML writes upper-case digits; lowering them shows that the reader takes both cases.
  for (char& c : hex)
    c = char(tolower(c));
  picture->SetAttribute("stream", hex);
  TktxPictureCache loaded;
  loaded.LoadFromXML(&saved);
  ASSERT_EQ(2, loaded.ItemCount());
  TktxPictureView second(nullptr);
  second.ImageIndex = 2;
  loaded.GetPicture(&second);
  ASSERT_NE(nullptr, second.Picture()->Graphic());
  EXPECT_EQ(BytesOf(view->Picture()->Graphic()), BytesOf(second.Picture()->Graphic()));
  auto first = PictureOf(2, 2, clBlue);
  first->ImageIndex = 1;
  loaded.GetPicture(first.get());
  EXPECT_EQ(nullptr, first->Picture()->Graphic());
}

// The cache files go to a folder named in Cyrillic, readable by their owner
// only, and a folder that is gone sends them to the system's.
TEST(PictureCache, CacheFilesInACyrillicFolder) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QString::fromUtf8("/Картинки");
  ASSERT_TRUE(QDir().mkpath(folder));
  TktxPictureCache cache;
  cache.SetUseFileCache(true);
  // The cache takes its paths in the ANSI code page, so the UTF-8 folder name is converted here
  // and the file name is converted back for Qt below.
  cache.SetTempDir(Utf8ToAnsi(folder.toStdString()));
  auto view = PictureOf(3, 2, clRed);
  cache.AddPicture(view.get());
  ASSERT_EQ(1u, cache.TempFileNames().size());
  EXPECT_EQ(1u, QDir(folder).entryList(QDir::Files).size());
  const QFileInfo info(QString::fromStdString(AnsiToUtf8(cache.TempFileNames()[0])));
  EXPECT_TRUE(info.exists());
  // The mask drops the flags Qt reports for the current user, which would otherwise spoil the
  // comparison. Equality then says that the owner may read and write while group and others may do
  // neither.
  EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner,
            info.permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                  QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
  // The view is moved into a vector of one because the helper takes a vector; view is null from
  // here on.
  ExpectSamePictures(cache, [&] {
    std::vector<std::unique_ptr<TktxPictureView>> one;
    one.push_back(std::move(view));
    return one;
  }());
  cache.Clear();
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

  TktxPictureCache gone;
  gone.SetUseFileCache(true);
  // This subfolder is never created, so the cache has to fall back to the system folder.
  gone.SetTempDir(Utf8ToAnsi((folder + "/нет").toStdString()));
  auto other = PictureOf(2, 2, clBlue);
  gone.AddPicture(other.get());
  ASSERT_EQ(1u, gone.TempFileNames().size());
  EXPECT_EQ(0u, gone.TempFileNames()[0].find(SystemTempDir()));
}

// A cache file grown beyond the limit takes no more pictures: the next one
// starts a second file at its beginning, and both numbers still give their
// pictures. The file is grown sparse, so no disk space is used.
TEST(PictureCache, AFullCacheFileTakesNoMorePictures) {
  QTemporaryDir dir;
  TktxPictureCache cache;
  cache.SetUseFileCache(true);
  cache.SetTempDir(AnsiString(dir.path().toStdString()));
  auto views = ThreePictures();
  cache.AddPicture(views[0].get());
  cache.AddPicture(views[1].get());
  ASSERT_EQ(1u, cache.TempFileNames().size());
  QFile first(QString::fromStdString(AnsiToUtf8(cache.TempFileNames()[0])));
  // The file grows to exactly the limit, while the two pictures at its start keep their places.
  ASSERT_TRUE(first.resize(TktxPictureCache::MaxStreamSize));
  // The limit is tested before writing, and a size equal to it still passes: picture 3 lands
  // behind the gap and pushes the file over, so picture 4 is the first to need a new file.
  cache.AddPicture(views[2].get());
  EXPECT_EQ(1u, cache.TempFileNames().size()) << "at the limit the file still takes pictures";
  auto fourth = PictureOf(4, 4, clYellow);
  cache.AddPicture(fourth.get());
  ASSERT_EQ(2u, cache.TempFileNames().size());
  // The second file is exactly as long as the fourth picture's bytes, so it has neither a header
  // nor a gap in front.
  EXPECT_EQ(QFileInfo(QString::fromStdString(AnsiToUtf8(cache.TempFileNames()[1]))).size(),
            qint64(BytesOf(fourth->Picture()->Graphic()).size()));
  // The views keep their numbers when moved, so this reads 1 from before the gap, 3 from behind it
  // and 4 from the second file.
  std::vector<std::unique_ptr<TktxPictureView>> both;
  both.push_back(std::move(views[0]));
  both.push_back(std::move(views[2]));
  both.push_back(std::move(fourth));
  ExpectSamePictures(cache, both);
  cache.Clear();
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
