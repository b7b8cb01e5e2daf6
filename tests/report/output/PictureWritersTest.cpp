/*
 * Checks the picture writers by reading back what they write: GIF structure byte by byte, pixels
 * through Qt's decoders, and whole files through other programs. Test pictures are generated in
 * memory, written to a stream or a temporary folder, decoded, and compared with a copy in one
 * common pixel format. Lossless formats must match exactly, while JPEG and metafiles converted by
 * the office suite are held to tolerances. WriteGif can change the bitmap it is given, so it
 * matters whether the comparison copy is taken before or after writing. The remaining tests cover
 * file extensions, content types and the removal of folder trees.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <filesystem>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPNG.h"
#include "report/output/ktxPictureWriters.h"
#include "tests/report/output/CommandOutput.h"

namespace {

std::string Write(TBitmap* bitmap, TktxPictureType type) {
  TStringStream stream;
  SaveGraphicAs(bitmap, &stream, type);
  return stream.DataString();
}

// The format name picks the decoder. Converting to RGB32 drops transparency and palettes, so
// images from different formats compare by colour alone; a test that looks at alpha must not use
// this.
QImage Decode(const std::string& bytes, const char* format) {
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), format)
      .convertToFormat(QImage::Format_RGB32);
}

// The 9-bit codes at the start of a GIF's image data (the first sub-block).
std::vector<int> FirstCodes(const std::string& gif, int count) {
  // The sum is 810: signature, screen descriptor, 256 colours of three bytes, extension blocks,
  // image descriptor and the code size byte. gif[809] is then the code size and gif[810] the
  // length of the first sub-block.
  const size_t data = 6 + 7 + 768 + 8 + 3 + 6 + 1 + 10 + 1;  // up to the minimum code size
  EXPECT_EQ(8, gif[data - 1]);
  const size_t length = Byte(gif[data]);
  std::vector<int> codes;
  Cardinal accumulator = 0;
  int bits = 0;
  for (size_t i = 0; i < length && int(codes.size()) < count; ++i) {
    // GIF packs codes from the lowest bit up, so each new byte goes above the bits still waiting.
    // At most 8 bits wait here: two bytes make 16 bits, which give one code and leave 7.
    accumulator |= Cardinal(Byte(gif[data + 1 + i])) << bits;
    bits += 8;
    while (bits >= 9 && int(codes.size()) < count) {
      codes.push_back(int(accumulator & 511));
      accumulator >>= 9;
      bits -= 9;
    }
  }
  return codes;
}

// A picture of a few colours with noise: many distinct strings.
std::unique_ptr<TBitmap> NoisyPicture(Integer width, Integer height, Integer colours) {
  auto bitmap = std::make_unique<TBitmap>(width, height);
  bitmap->SetPixelFormat(pf24bit);
  QImage image(width, height, QImage::Format_RGB32);
  Cardinal state = 3;
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      // The upper half of the state is used because the low bits of such a generator repeat after
      // short periods. Index 3, for example, gives the colour (111, 17, 39).
      const int k = int((state >> 16) % Cardinal(colours));
      image.setPixel(x, y, qRgb(k * 37 % 256, k * 91 % 256, k * 13 % 256));
    }
  bitmap->SetImage(image);
  return bitmap;
}

}  // namespace

TEST(PictureWriters, OneWhitePixelGif) {
  TBitmap bitmap(1, 1);
  bitmap.Canvas()->SetPixels(0, 0, clWhite);
  TStringStream stream;
  WriteGif(&stream, &bitmap);
  const std::string gif = stream.DataString();
  EXPECT_EQ("GIF89a", gif.substr(0, 6));
  // Width and height are 16-bit values, low byte first; 0xE7 announces a global table of 256
  // colours. The length is passed explicitly because the text contains zero bytes.
  EXPECT_EQ(std::string("\1\0\1\0\xE7\0\0", 7), gif.substr(6, 7));
  EXPECT_NE(std::string::npos, gif.find("\x21\xFE\x06Ketrel\x00", 0));
  EXPECT_EQ(';', gif.back());
  const std::vector<int> codes = FirstCodes(gif, 3);
  ASSERT_EQ(3u, codes.size());
  // With 8-bit pixels, 256 is the clear code and 257 the end code, so the code between them is the
  // colour index of the only pixel.
  EXPECT_EQ(256, codes[0]);
  EXPECT_EQ(257, codes[2]);
  // The colour table follows the 13 bytes of signature and screen descriptor, three bytes a
  // colour: index 255 would start at 778.
  const size_t entry = 13 + 3 * size_t(codes[1]);
  EXPECT_EQ("\xFF\xFF\xFF", gif.substr(entry, 3));
  EXPECT_EQ(qRgb(255, 255, 255), Decode(gif, "GIF").pixel(0, 0));
}

// The figure 3838 is the 4096 codes of twelve bits less 256 single colours and the clear and end
// codes.
TEST(PictureWriters, LargeGifFillsTheCodeTableAndDecodesExactly) {
  // 300 × 200 pixels of 40 colours hold far more than 3838 strings, so the
  // table fills and a clear code restarts it.
  auto bitmap = NoisyPicture(300, 200, 40);
  // Taken before writing, since WriteGif turns the bitmap itself into an 8-bit one. Forty colours
  // fit the palette, so the decoded picture must still be identical.
  const QImage source = bitmap->Image().convertToFormat(QImage::Format_RGB32);
  TStringStream stream;
  WriteGif(&stream, bitmap.get());
  EXPECT_EQ(pf8bit, bitmap->PixelFormat());
  const QImage decoded = Decode(stream.DataString(), "GIF");
  ASSERT_EQ(source.size(), decoded.size());
  EXPECT_EQ(source, decoded);
}

// GIF stores each side in 16 bits, so 65535 is the largest and 65536 must raise an error instead
// of wrapping to 0.
TEST(PictureWriters, GifSizesAboveTheFormatRaise) {
  TBitmap bitmap(65536, 1);
  TStringStream stream;
  EXPECT_THROW(WriteGif(&stream, &bitmap), ERangeError);
}

// Five colours let even GIF come back exactly. JPEG loses detail, so only its size is compared,
// and the metafiles are checked by the width they report when loaded again.
TEST(PictureWriters, EveryFormatWritesAPictureItsReadersOpen) {
  auto bitmap = NoisyPicture(20, 10, 5);
  const QImage source = bitmap->Image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(source, Decode(Write(bitmap.get(), gpPNG), "PNG"));
  EXPECT_EQ(source, Decode(Write(bitmap.get(), gpBMP), "BMP"));
  EXPECT_EQ(source, Decode(Write(bitmap.get(), gpGIF), "GIF"));
  const QImage jpeg = Decode(Write(bitmap.get(), gpJPG), "JPG");
  EXPECT_EQ(source.size(), jpeg.size());
  for (TktxPictureType metafileType : {gpEMF, gpWMF}) {
    TMetafile metafile;
    TStringStream stream(Write(bitmap.get(), metafileType));
    metafile.LoadFromStream(&stream);
    EXPECT_EQ(20, metafile.Width());
  }
}

// Three pixels, with only the first in the key colour: PNG shows it as transparent and leaves red
// opaque, while BMP keeps it as the ordinary colour 0x56, 0x34, 0x12.
TEST(PictureWriters, PngNamesTheKeyColourTransparent) {
  TBitmap bitmap(3, 1);
  bitmap.Canvas()->SetPixels(0, 0, PictureKeyColor);
  bitmap.Canvas()->SetPixels(1, 0, clRed);
  bitmap.Canvas()->SetPixels(2, 0, clWhite);
  TPNGObject png;
  TStringStream stream(Write(&bitmap, gpPNG));
  png.LoadFromStream(&stream);
  EXPECT_EQ(ptmBit, png.TransparencyKind());
  EXPECT_EQ(PictureKeyColor, png.TransparentColor());
  const QImage shown = png.ToQImage();
  EXPECT_EQ(0, qAlpha(shown.pixel(0, 0)));
  EXPECT_EQ(qRgba(255, 0, 0, 255), shown.pixel(1, 0));
  const QImage bmp = Decode(Write(&bitmap, gpBMP), "BMP");
  EXPECT_EQ(qRgb(0x56, 0x34, 0x12), bmp.pixel(0, 0));
}

TEST(PictureWriters, ExtensionsFilesFoldersAndContentTypes) {
  EXPECT_EQ("jpg", PictureTypeExt(gpJPG));
  EXPECT_EQ("png", PictureTypeExt(gpPNG));
  // A value that is none of the picture types gives an empty extension.
  EXPECT_EQ("", PictureTypeExt(TktxPictureType(9)));

  QTemporaryDir dir;
  // The Cyrillic folder name takes the file functions through the conversion between program text
  // and native paths.
  const AnsiString root = FromQPath(dir.path()) + "/Отчёт"_a;
  ForceDirectories(root + "/pictures/inner");
  TBitmap bitmap(2, 2);
  SaveGraphicToFile(&bitmap, root + "/pictures/inner/1.gif", gpGIF);
  EXPECT_TRUE(FileExists(root + "/pictures/inner/1.gif"));
  DeleteFolderTree(root);
  EXPECT_FALSE(DirectoryExists(root));
  DeleteFolderTree(root);  // a missing folder is no error

  EXPECT_EQ("image/png", ContentTypeOf(".png"));
  EXPECT_EQ("", ContentTypeOf(".zz-unknown-extension"));
}

// What we write opens in another program's decoder with the same pixels,
// an odd width's row padding included; a JPEG of a smooth picture within its
// loss.
TEST(PictureWriters, AnotherProgramReadsThePixelsWeWrote) {
  REQUIRE_TOOLS("compare");
  QTemporaryDir dir;
  // Writes the bitmap twice, by Qt as the reference and by our writer, and returns the text of the
  // comparison. The reference is saved afresh on each call, before our writer runs, so it shows
  // the bitmap as the writer receives it.
  const auto compare = [&](TBitmap* bitmap, TktxPictureType type, const char* metric) {
    const QString reference = dir.filePath("reference.png");
    EXPECT_TRUE(bitmap->Image().convertToFormat(QImage::Format_RGB32).save(reference));
    const AnsiString ours = FromQPath(dir.filePath("ours.")) + PictureTypeExt(type);
    SaveGraphicToFile(bitmap, ours, type);
    // The tool prints its measure on the error stream, hence 2>&1; null: discards the difference
    // picture.
    return RunCommand("compare -metric " + std::string(metric) + " '" + ToNativePath(ours) + "' '" +
                      reference.toStdString() + "' null: 2>&1")
        .Text;
  };
  // At 24 bits, 23 pixels take 69 bytes, which BMP pads to 72. The AE measure counts differing
  // pixels, so the expected text is a plain 0.
  auto noisy = NoisyPicture(23, 9, 5);
  for (TktxPictureType type : {gpBMP, gpGIF, gpPNG})
    EXPECT_EQ("0", compare(noisy.get(), type, "AE"))
        << PictureTypeExt(type) << ": pixels that differ";
  // The factors keep the channels within a byte: red ends at 224, green falls to 56 and blue ends
  // at 156.
  QImage smooth(33, 17, QImage::Format_RGB32);
  for (int y = 0; y < smooth.height(); ++y)
    for (int x = 0; x < smooth.width(); ++x)
      smooth.setPixel(x, y, qRgb(x * 7, 200 - y * 9, 60 + x * 3));
  TBitmap gradient(33, 17);
  gradient.SetPixelFormat(pf24bit);
  gradient.SetImage(smooth);
  // "RMSE" gives the error and, in brackets, its share of the full scale.
  const std::string jpeg = compare(&gradient, gpJPG, "RMSE");
  const size_t open = jpeg.find('(');
  ASSERT_NE(std::string::npos, open) << jpeg;
  // The number after the bracket is a share of full scale, so the limit is three percent; stod
  // stops at the closing bracket.
  EXPECT_LT(std::stod(jpeg.substr(open + 1)), 0.03) << jpeg;
}

// A picture of more colours than a GIF holds: the file's colour table and
// indices give back exactly the 8-bit picture the writer made, and a
// second decoder reads the file.
TEST(PictureWriters, AGifOfManyColoursDecodesToItsOwnPalette) {
  REQUIRE_TOOLS("identify");
  QImage smooth(64, 48, QImage::Format_RGB32);
  // Red follows x and green follows y, so all 64 × 48 = 3072 pixels differ in colour, far more
  // than the 256 a GIF table holds.
  for (int y = 0; y < smooth.height(); ++y)
    for (int x = 0; x < smooth.width(); ++x)
      smooth.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
  TBitmap bitmap(64, 48);
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetImage(smooth);
  QTemporaryDir dir;
  const AnsiString file = FromQPath(dir.filePath("many.gif"));
  {
    // The inner block destroys the stream, and so closes the file, before the decoders open it.
    TFileStream stream(file, fmCreate);
    WriteGif(&stream, &bitmap);
  }
  const QImage decoded = QImage(ToQString(file), "GIF").convertToFormat(QImage::Format_RGB32);
  // The bitmap is read after writing on purpose: it now holds the reduced picture, which the file
  // must reproduce exactly. The distance from the original is measured separately below.
  EXPECT_EQ(bitmap.Image().convertToFormat(QImage::Format_RGB32), decoded);
  // The largest difference in a single channel of any pixel; it must stay below a quarter of the
  // 256 levels.
  int worst = 0;
  for (int y = 0; y < smooth.height(); ++y)
    for (int x = 0; x < smooth.width(); ++x) {
      const QRgb a = smooth.pixel(x, y), b = decoded.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
    }
  EXPECT_LT(worst, 64);
  const TCommandOutput identify = RunCommand("identify '" + ToNativePath(file) + "'");
  EXPECT_EQ(0, identify.Status) << identify.Text;
  EXPECT_NE(std::string::npos, identify.Text.find("GIF 64x48")) << identify.Text;
}

// What a metafile leaves unpainted is the key colour: transparent in the
// PNG, the colour itself in the BMP.
TEST(PictureWriters, UnpaintedAreasOfAGraphicAreTransparent) {
  TMetafile metafile;
  metafile.SetWidth(10);
  metafile.SetHeight(10);
  {
    // The canvas must be destroyed before the metafile is saved, because its destructor hands the
    // recorded drawing over to the metafile.
    TMetafileCanvas canvas(&metafile, nullptr);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(TRect{0, 0, 5, 5});
  }
  TStringStream png, bmp;
  SaveGraphicAs(&metafile, &png, gpPNG);
  SaveGraphicAs(&metafile, &bmp, gpBMP);
  // Decoded directly because Decode would drop the alpha that the next check reads. Pixel (8, 8)
  // lies outside the red square of side 5, pixel (1, 1) inside it.
  const QImage shown = QImage::fromData(reinterpret_cast<const uchar*>(png.DataString().data()),
                                        int(png.DataString().size()), "PNG");
  EXPECT_EQ(0, qAlpha(shown.pixel(8, 8)));
  EXPECT_EQ(qRgb(255, 0, 0), shown.pixel(1, 1) | 0xFF000000u);
  EXPECT_EQ(qRgb(0x56, 0x34, 0x12), Decode(bmp.DataString(), "BMP").pixel(8, 8));
}

// The .emf and .wmf files open in the office suite's drawing program, which
// places the picture on its page at its size, the right way round: red on
// the left, blue on the right.
TEST(PictureWriters, MetafilesOpenInAnotherProgram) {
  REQUIRE_TOOLS("soffice");
  QImage halves(200, 100, QImage::Format_RGB32);
  halves.fill(qRgb(255, 0, 0));
  for (int y = 0; y < halves.height(); ++y)
    for (int x = halves.width() / 2; x < halves.width(); ++x)
      halves.setPixel(x, y, qRgb(0, 0, 255));
  TBitmap bitmap(200, 100);
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetImage(halves);
  QTemporaryDir dir;
  std::vector<std::string> names;
  for (TktxPictureType type : {gpEMF, gpWMF}) {
    // The type is in the stem as well as the extension, so the two names still differ once both
    // become .png.
    names.push_back("picture-" + PictureTypeExt(type) + "." + PictureTypeExt(type));
    SaveGraphicToFile(&bitmap, FromQPath(dir.filePath(QString::fromStdString(names.back()))), type);
  }
  const std::vector<std::string> converted =
      OfficeConvertEach(dir.path().toStdString(), names, "png", "png");
  for (size_t i = 0; i < converted.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const QImage page =
        QImage(QString::fromStdString(converted[i])).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    // Grows to the smallest rectangle holding all pixels that are not white. The picture has no
    // white of its own, so this is where it lies on the page.
    QRect drawn;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (page.pixel(x, y) != qRgb(255, 255, 255))
          drawn |= QRect(x, y, 1, 1);
    EXPECT_NEAR(200, drawn.width(), 2);
    EXPECT_NEAR(100, drawn.height(), 2);
    const QPoint middle = drawn.center();
    // Sampling at one and three quarters of the width stays clear of the blurred edges and the
    // middle seam: for 200 pixels, 50 and 150 from the left.
    EXPECT_EQ(qRgb(255, 0, 0), page.pixel(drawn.left() + drawn.width() / 4, middle.y()));
    EXPECT_EQ(qRgb(0, 0, 255), page.pixel(drawn.left() + drawn.width() * 3 / 4, middle.y()));
  }
}

// The lookup ignores case, as .PNG shows, and gives an empty text for an unknown or empty
// extension. For the metafile extensions only some type is required, not a particular name.
TEST(PictureWriters, ContentTypesOfThePictureExtensions) {
  const struct {
    const char* extension;
    const char* type;
  } cases[] = {{".png", "image/png"},
               {".jpg", "image/jpeg"},
               {".gif", "image/gif"},
               {".bmp", "image/bmp"},
               {".PNG", "image/png"},
               {".zz-unknown", ""},
               {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(c.type, ContentTypeOf(c.extension)) << c.extension;
  EXPECT_NE("", ContentTypeOf(".emf"));
  EXPECT_NE("", ContentTypeOf(".wmf"));
}

// A link inside the tree is removed, not what it points to.
TEST(PictureWriters, DeletingATreeLeavesWhatItsLinksPointTo) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  std::filesystem::create_directories(root + "/tree/inner");
  std::filesystem::create_directories(root + "/outside");
  // These temporaries create empty files and close them at the end of each statement.
  TFileStream(FromNativePath(root + "/outside/keep.txt"), fmCreate);
  TFileStream(FromNativePath(root + "/tree/inner/go.txt"), fmCreate);
  // The link leads to a folder, so a removal that followed it would delete keep.txt.
  std::filesystem::create_directory_symlink(root + "/outside", root + "/tree/inner/link");
  DeleteFolderTree(FromNativePath(root + "/tree"));
  EXPECT_FALSE(std::filesystem::exists(root + "/tree"));
  EXPECT_TRUE(std::filesystem::exists(root + "/outside/keep.txt"));
}

// Metafiles of odd and even sizes (rows padded to four bytes or not) open in
// the office suite's drawing program at their size, each quarter of the
// picture in its place and colour, the key colour kept as a colour; the
// Windows metafile takes a side of 32767 pixels and refuses one more.
TEST(PictureWriters, MetafilesOfEverySizeShowEachQuarterInPlace) {
  REQUIRE_TOOLS("soffice");
  const QRgb quarters[4] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255),
                            qRgb(0x56, 0x34, 0x12)};
  const QSize sizes[] = {{121, 57}, {150, 76}, {97, 41}};
  QTemporaryDir dir;
  std::vector<std::string> names;
  for (const QSize& size : sizes) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        picture.setPixel(x, y, quarters[(y >= size.height() / 2) * 2 + (x >= size.width() / 2)]);
    TBitmap bitmap(size.width(), size.height());
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetImage(picture);
    for (TktxPictureType type : {gpEMF, gpWMF}) {
      names.push_back("q" + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                      "-" + PictureTypeExt(type) + "." + PictureTypeExt(type));
      SaveGraphicToFile(&bitmap, FromQPath(dir.filePath(QString::fromStdString(names.back()))),
                        type);
    }
  }
  const std::vector<std::string> converted =
      OfficeConvertEach(dir.path().toStdString(), names, "png", "png");
  for (size_t i = 0; i < converted.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Each size produced two files in a row, EMF then WMF, so files 2 and 3 both belong to
    // sizes[1].
    const QSize size = sizes[i / 2];
    const QImage page =
        QImage(QString::fromStdString(converted[i])).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    QRect drawn;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (page.pixel(x, y) != qRgb(255, 255, 255))
          drawn |= QRect(x, y, 1, 1);
    EXPECT_NEAR(size.width(), drawn.width(), 2);
    EXPECT_NEAR(size.height(), drawn.height(), 2);
    for (int q = 0; q < 4; ++q) {
      // The middle of quarter q: its column is q % 2 and its row q / 2, giving one or three
      // quarters along each side. For q = 1 that is three quarters across and one quarter down.
      const QPoint at(drawn.left() + drawn.width() * (1 + 2 * (q % 2)) / 4,
                      drawn.top() + drawn.height() * (1 + 2 * (q / 2)) / 4);
      const QRgb seen = page.pixel(at);
      // A difference of 8 levels in a channel is allowed for the conversion, far less than the
      // quarters differ from one another.
      EXPECT_NEAR(qRed(quarters[q]), qRed(seen), 8) << "quarter " << q;
      EXPECT_NEAR(qGreen(quarters[q]), qGreen(seen), 8) << "quarter " << q;
      EXPECT_NEAR(qBlue(quarters[q]), qBlue(seen), 8) << "quarter " << q;
    }
  }
  // 32767 is the largest signed 16-bit value. The accepted picture reaches it in width and the
  // refused one exceeds it in height, so both directions are covered.
  TBitmap widest(32767, 1), tooWide(1, 32768);
  TStringStream stream;
  EXPECT_NO_THROW(SaveGraphicAs(&widest, &stream, gpWMF));
  EXPECT_THROW(SaveGraphicAs(&tooWide, &stream, gpWMF), ERangeError);
}
