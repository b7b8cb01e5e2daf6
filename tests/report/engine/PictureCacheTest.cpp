#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPictureCache.h"
#include "report/engine/ktxPictureView.h"

namespace {

// A picture view holding a bitmap of the size filled with colour.
std::unique_ptr<TktxPictureView> PictureOf(Integer width, Integer height, TColor color) {
  auto view = std::make_unique<TktxPictureView>(nullptr);
  TBitmap bitmap(width, height);
  bitmap.Canvas()->Brush()->SetColor(color);
  bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
  view->Picture()->SetGraphic(&bitmap);
  return view;
}

std::string BytesOf(TGraphic* graphic) {
  TMemoryStream stream;
  graphic->SaveToStream(&stream);
  return std::string(stream.Bytes());
}

// Checks that cache gives back the three pictures of views by their numbers.
void ExpectSamePictures(TktxPictureCache& cache,
                        const std::vector<std::unique_ptr<TktxPictureView>>& views) {
  for (const auto& view : views) {
    TktxPictureView copy(nullptr);
    copy.ImageIndex = view->ImageIndex;
    cache.GetPicture(&copy);
    ASSERT_NE(nullptr, copy.Picture()->Graphic());
    EXPECT_EQ(view->Picture()->Width(), copy.Picture()->Width());
    EXPECT_EQ(BytesOf(view->Picture()->Graphic()), BytesOf(copy.Picture()->Graphic()));
  }
}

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
    cache.SetUseFileCache(inFile);
    cache.SetTempDir(AnsiString(dir.path().toStdString()));
    auto views = ThreePictures();
    for (auto& view : views)
      cache.AddPicture(view.get());
    EXPECT_EQ(1, views[0]->ImageIndex);
    EXPECT_EQ(2, views[1]->ImageIndex);
    EXPECT_EQ(3, views[2]->ImageIndex);
    EXPECT_EQ(3, cache.ItemCount());
    ExpectSamePictures(cache, views);
    EXPECT_EQ(inFile ? 1u : 0u, cache.TempFileNames().size());
    if (inFile) {
      const AnsiString file = cache.TempFileNames()[0];
      EXPECT_TRUE(FileExists(file));
      EXPECT_EQ(0u, ExtractFileName(file).find("ktPic"));
      cache.Clear();
      EXPECT_FALSE(FileExists(file));
      EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
  }
}

TEST(PictureCache, ViewsWithoutPictureOrNumber) {
  TktxPictureCache cache;
  TktxPictureView empty(nullptr);
  cache.AddPicture(&empty);
  EXPECT_EQ(0, empty.ImageIndex);
  EXPECT_EQ(0, cache.ItemCount());
  auto view = PictureOf(4, 4, clRed);
  cache.AddPicture(view.get());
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
  EXPECT_EQ(AnsiString::npos, hex.find_first_not_of("0123456789ABCDEF"));

  TktxPictureCache loaded;
  loaded.LoadFromXML(&item);
  EXPECT_EQ(3, loaded.ItemCount());
  ExpectSamePictures(loaded, views);

  item.GetChild(1)->SetAttribute("stream", "42MZ");
  EXPECT_THROW(loaded.LoadFromXML(&item), TktxInvalidXMLException);
}

TEST(PictureCache, ModeIsFixedByTheFirstStream) {
  TktxPictureCache cache;
  auto view = PictureOf(2, 2, clRed);
  cache.AddPicture(view.get());
  cache.SetUseFileCache(true);
  EXPECT_FALSE(cache.UseFileCache());
  cache.Clear();
  cache.SetUseFileCache(true);
  EXPECT_TRUE(cache.UseFileCache());
  cache.AddPicture(view.get());
  EXPECT_EQ(1u, cache.TempFileNames().size());
}
