// Loading enhanced and old-style metafiles: the records report pictures use
// are played back, others are skipped, broken data ends the picture.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/Graphics.h"

namespace {

// Little-endian building of metafile bytes.
struct TBytesWriter {
  QByteArray Data;
  TBytesWriter& U16(int v) {
    Data.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    return *this;
  }
  TBytesWriter& U32(quint32 v) { return U16(int(v & 0xFFFF)).U16(int(v >> 16)); }
  TBytesWriter& Raw(const QByteArray& bytes) {
    Data.append(bytes);
    return *this;
  }
};

void LoadInto(TMetafile& metafile, const QByteArray& data) {
  TMemoryStream stream;
  stream.WriteBuffer(data.constData(), LongInt(data.size()));
  stream.SetPosition(0);
  metafile.LoadFromStream(&stream);
}

// A WMF record: size in words, function, parameters.
void WmfRecord(TBytesWriter& w, int function, std::initializer_list<int> words,
               const QByteArray& tail = {}) {
  w.U32(quint32(3 + words.size() + (tail.size() + 1) / 2)).U16(function);
  for (int v : words)
    w.U16(v);
  QByteArray padded = tail;
  if (padded.size() % 2)
    padded.append('\0');
  w.Raw(padded);
}

QByteArray SampleWmf() {
  TBytesWriter w;
  // Placeable header: a box of 1000 x 500 units at 1000 units per inch.
  w.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(1000).U16(500).U16(1000).U32(0).U16(0);
  w.U16(1).U16(9).U16(0x0300).U32(0).U16(2).U32(0).U16(0);
  WmfRecord(w, 0x02FC, {0, 0x00FF, 0x0000, 0});  // solid red brush -> object 0
  WmfRecord(w, 0x012D, {0});
  WmfRecord(w, 0x041B, {500, 500, 0, 0});  // rectangle (0, 0)-(500, 500)
  QByteArray face("Arial");
  face.resize(32, '\0');
  WmfRecord(w, 0x02FB, {quint16(-150), 0, 0, 0, 700, 0, 0, 0, 0}, face);  // object 1
  WmfRecord(w, 0x012D, {1});
  WmfRecord(w, 0x0102, {1});  // transparent text
  const AnsiString text = "Итог"_a;
  QByteArray bytes(text.data(), int(text.size()));
  WmfRecord(w, 0x0521, {int(text.size())}, bytes + QByteArray("\0\0\0\0", 4));
  // the position follows the text: y, x
  w.Data.chop(4);
  w.U16(100).U16(550);
  WmfRecord(w, 0x0999, {1, 2, 3});  // unknown: skipped
  WmfRecord(w, 0x0000, {});
  return w.Data;
}

QByteArray SampleEmf() {
  TBytesWriter w;
  // Header: bounds (0, 0)-(99, 49) pixels, frame 26.46 x 13.23 mm.
  w.U32(1).U32(88).U32(0).U32(0).U32(99).U32(49).U32(0).U32(0).U32(2646).U32(1323);
  w.U32(0x464D4520).U32(0x10000).U32(0).U32(0).U16(4).U16(0).U32(0).U32(0).U32(0);
  w.U32(1024).U32(768).U32(320).U32(240);
  w.U32(39).U32(24).U32(1).U32(0).U32(0xFF0000).U32(0);  // solid blue brush 1
  w.U32(37).U32(12).U32(1);
  w.U32(43).U32(24).U32(50).U32(0).U32(100).U32(50);  // rectangle
  w.U32(0x70).U32(16).U32(0).U32(0);                  // unknown: skipped
  // Font 3: LOGFONTW (92 bytes) with the face "Arial".
  w.U32(82).U32(12 + 92).U32(3).U32(quint32(-12)).U32(0).U32(0).U32(0).U32(400);
  w.U32(0).U32(0);
  QByteArray face;
  for (char c : QByteArray("Arial"))
    face.append(c).append('\0');
  face.resize(64, '\0');
  w.Raw(face);
  w.U32(37).U32(12).U32(3);
  w.U32(18).U32(12).U32(1);
  // EXTTEXTOUTW "Сумма" at (2, 2): EMRTEXT at 36, the string at 76.
  const std::u16string text = u"Сумма";
  w.U32(84).U32(76 + 12).U32(0).U32(0).U32(0).U32(0).U32(1).U32(0).U32(0);
  w.U32(2).U32(2).U32(quint32(text.size())).U32(76).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  for (char16_t c : text)
    w.U16(c);
  w.U16(0);
  w.U32(14).U32(20).U32(0).U32(0).U32(20);
  return w.Data;
}

TEST(MetafileFormats, OldStylePictureWithPlaceableHeader) {
  TMetafile metafile;
  LoadInto(metafile, SampleWmf());
  EXPECT_EQ(metafile.Width(), 96);
  EXPECT_EQ(metafile.Height(), 48);
  TBitmap target(96, 48);
  target.Canvas()->Draw(0, 0, &metafile);
  EXPECT_EQ(target.Canvas()->Pixels(20, 20), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(90, 45), clWhite);
  ASSERT_EQ(metafile.TextRecords().size(), 1u);
  EXPECT_EQ(metafile.TextRecords()[0].Text, u"Итог");
  EXPECT_EQ(metafile.TextRecords()[0].FontName, "Arial");
  EXPECT_TRUE(metafile.TextRecords()[0].FontStyle.Contains(fsBold));
  EXPECT_EQ(metafile.TextRecords()[0].Origin, Point(53, 10));
}

// A picture that creates tens of thousands of objects loads as quickly as
// a small one, and each new object still takes the lowest free slot.
TEST(MetafileFormats, ManyObjectsTakeTheLowestFreeSlots) {
  TBytesWriter w;
  // Placeable header: a box of 1000 x 500 units at 1000 units per inch.
  w.U32(0x9AC6CDD7).U16(0).U16(0).U16(0).U16(1000).U16(500).U16(1000).U32(0).U16(0);
  w.U16(1).U16(9).U16(0x0300).U32(0).U16(0).U32(0).U16(0);
  constexpr int kPens = 60000;
  for (int i = 0; i < kPens; ++i)
    WmfRecord(w, 0x02FA, {5, 0, 0, 0, 0});  // a clear pen in slot i
  auto brush = [&](int colorLow, int colorHigh) {
    WmfRecord(w, 0x02FC, {0, colorLow, colorHigh, 0});
  };
  auto rectangleIn = [&](int slot, int left, int right) {
    WmfRecord(w, 0x012D, {slot});
    WmfRecord(w, 0x041B, {500, right, 0, left});
  };
  WmfRecord(w, 0x01F0, {7});
  WmfRecord(w, 0x01F0, {3});
  brush(0x00FF, 0x0000);  // red: slot 3
  brush(0x0000, 0x00FF);  // blue: slot 7
  brush(0xFF00, 0x0000);  // green: the first slot never used
  rectangleIn(3, 0, 300);
  rectangleIn(7, 350, 650);
  rectangleIn(kPens, 700, 1000);
  WmfRecord(w, 0x0000, {});

  TMetafile metafile;
  LoadInto(metafile, w.Data);
  TBitmap target(96, 48);
  target.Canvas()->Draw(0, 0, &metafile);
  EXPECT_EQ(target.Canvas()->Pixels(15, 20), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(48, 20), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(80, 20), clLime);
}

TEST(MetafileFormats, EnhancedPictureAndBrokenData) {
  TMetafile metafile;
  LoadInto(metafile, SampleEmf());
  EXPECT_EQ(metafile.Width(), 100);
  EXPECT_EQ(metafile.Height(), 50);
  TBitmap target(100, 50);
  target.Canvas()->Draw(0, 0, &metafile);
  EXPECT_EQ(target.Canvas()->Pixels(75, 25), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(25, 40), clWhite);
  ASSERT_EQ(metafile.TextRecords().size(), 1u);
  EXPECT_EQ(metafile.TextRecords()[0].Text, u"Сумма");

  // Cut anywhere, the picture keeps what came before the cut.
  const QByteArray whole = SampleEmf();
  for (int cut : {90, 130, 200, int(whole.size()) - 10}) {
    TMetafile part;
    EXPECT_NO_THROW(LoadInto(part, whole.left(cut))) << cut;
  }
  const QByteArray wmf = SampleWmf();
  for (int cut : {40, 60, int(wmf.size()) - 7}) {
    TMetafile part;
    EXPECT_NO_THROW(LoadInto(part, wmf.left(cut))) << cut;
  }
  // Neither format nor ours: the error the format check gives.
  TMetafile other;
  EXPECT_THROW(LoadInto(other, QByteArray("not a picture at all, really")), EInvalidGraphic);
}

// A drawing made in LibreOffice Draw (drawing.fodg) and saved by it as WMF
// and EMF: a green triangle with a black outline, a red ellipse without one
// and the blue word "Проба" below them. drawing-rendered.png is
// LibreOffice's own rendering of either file at 96 dpi, 227 x 151 pixels.
QByteArray Fixture(const char* name) {
  QFile file(QString(ORVEK_SOURCE_DIR "/tests/fixtures/metafiles/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

QImage OnWhite(const QImage& image) {
  QImage white(image.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  QPainter(&white).drawImage(0, 0, image);
  return white;
}

// Where the pixels of about one colour lie, and how many there are.
struct TColorArea {
  QRect Box;
  int Count = 0;
};

TColorArea AreaOf(const QImage& image, QRgb color) {
  TColorArea area;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(color)) < 48 && std::abs(qGreen(p) - qGreen(color)) < 48 &&
          std::abs(qBlue(p) - qBlue(color)) < 48) {
        area.Box |= QRect(x, y, 1, 1);
        ++area.Count;
      }
    }
  return area;
}

// The pixels of about the colour lie where the other program put them, to
// `reach` pixels, and as many within the tolerance's share.
void ExpectSameArea(const QImage& expected, const QImage& actual, const char* what, QRgb color,
                    double countTolerance, int reach = 3) {
  SCOPED_TRACE(what);
  const TColorArea want = AreaOf(expected, color), got = AreaOf(actual, color);
  ASSERT_GT(want.Count, 20);
  EXPECT_NEAR(got.Box.left(), want.Box.left(), reach);
  EXPECT_NEAR(got.Box.top(), want.Box.top(), reach);
  EXPECT_NEAR(got.Box.right(), want.Box.right(), reach);
  EXPECT_NEAR(got.Box.bottom(), want.Box.bottom(), reach);
  EXPECT_NEAR(got.Count, want.Count, want.Count * countTolerance);
}

}  // namespace

// Bounds, shapes and fonts at the far ends of the 32-bit range map into the
// picture's frame like any others. far-off.emf: bounds over the whole
// range, a frame of 26.46 x 13.23 mm, a blue brush, a font of the tallest
// height a LOGFONTW holds, and an ellipse over the whole range.
TEST(MetafileFormats, AnEnhancedPictureAtTheEndsOfTheRangeIsMappedIntoItsFrame) {
  TMetafile metafile;
  LoadInto(metafile, Fixture("far-off.emf"));
  ASSERT_EQ(metafile.Width(), 100);
  ASSERT_EQ(metafile.Height(), 50);
  TBitmap target(100, 50);
  target.Canvas()->Draw(0, 0, &metafile);
  EXPECT_EQ(target.Canvas()->Pixels(50, 25), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(2, 2), clWhite);
}

TEST(MetafileFormats, DrawingsFromLibreOfficeLookAsLibreOfficeRendersThem) {
  const QImage expected = OnWhite(QImage::fromData(Fixture("drawing-rendered.png"), "PNG"));
  ASSERT_EQ(expected.size(), QSize(227, 151));
  // How far the pixel counts may differ: LibreOffice smooths its edges, so a
  // thin outline has fewer pixels of its very colour.
  const struct {
    const char* name;
    QRgb color;
    double countTolerance;
  } colors[] = {{"green fill", qRgb(0, 0xA0, 0), 0.2},
                {"red ellipse", qRgb(0xD0, 0, 0), 0.2},
                {"blue text", qRgb(0, 0, 0xC0), 0.2},
                {"black outline", qRgb(0, 0, 0), 0.5}};
  for (const char* file : {"drawing.wmf", "drawing.emf"}) {
    SCOPED_TRACE(file);
    TMetafile metafile;
    LoadInto(metafile, Fixture(file));
    ASSERT_EQ(QSize(metafile.Width(), metafile.Height()), expected.size());
    TBitmap target(metafile.Width(), metafile.Height());
    target.Canvas()->Draw(0, 0, &metafile);
    const QImage actual = target.Image().convertToFormat(QImage::Format_RGB32);
    for (const auto& c : colors)
      ExpectSameArea(expected, actual, c.name, c.color, c.countTolerance);
  }
}

// stamp-and-caption.svg, saved by LibreOffice Draw as WMF and EMF: a 16 x 8
// pixel picture of four colour blocks stretched over 32 x 16 mm (the
// bitmap records STRETCHDIB and STRETCHDIBITS), and the black word
// "Печать" turned a quarter counter-clockwise (a font escapement of 90
// degrees). stamp-and-caption-rendered.png is LibreOffice's rendering of
// either file at 96 dpi, centred on an A4 page.
TEST(MetafileFormats, PicturesAndTurnedTextFromLibreOfficeLookAsLibreOfficeRendersThem) {
  const QImage page = OnWhite(QImage::fromData(Fixture("stamp-and-caption-rendered.png"), "PNG"));
  const struct {
    const char* name;
    QRgb color;
  } colors[] = {{"red block", qRgb(0xE0, 0x10, 0x10)},
                {"green block", qRgb(0x10, 0xB0, 0x10)},
                {"blue block", qRgb(0x10, 0x10, 0xE0)},
                {"orange block", qRgb(0xF0, 0xA0, 0x00)},
                {"black caption", qRgb(0, 0, 0)}};
  for (const char* file : {"stamp-and-caption.wmf", "stamp-and-caption.emf"}) {
    SCOPED_TRACE(file);
    TMetafile metafile;
    LoadInto(metafile, Fixture(file));
    const QImage expected = page.copy(QRect((page.width() - metafile.Width()) / 2,
                                            (page.height() - metafile.Height()) / 2,
                                            metafile.Width(), metafile.Height()));
    TBitmap target(expected.width(), expected.height());
    target.Canvas()->Draw(0, 0, &metafile);
    const QImage actual = target.Image().convertToFormat(QImage::Format_RGB32);
    // LibreOffice smooths the edges between the blocks over a few pixels.
    for (const auto& c : colors)
      ExpectSameArea(expected, actual, c.name, c.color, 0.3, 5);
  }
}

// Exports draw a metafile into a bitmap of its size: one declaring more than
// a report takes is refused as such a picture is, before it is played.
TEST(MetafileFormats, MetafilesDeclaringASizeBeyondAReportAreRefused) {
  QByteArray perInch = SampleWmf();
  perInch[14] = 1;  // 1000 x 500 units at one unit per inch
  perInch[15] = 0;
  QByteArray wideFrame = SampleEmf();
  const quint32 frameRight = 1000000;  // 10 m in 0.01 mm
  for (int i = 0; i < 4; ++i)
    wideFrame[32 + i] = char((frameRight >> (8 * i)) & 0xFF);
  const struct {
    const char* name;
    QByteArray data;
    const char* refusal;
  } cases[] = {
      {"placeable WMF at 1 unit per inch", perInch,
       "Рисунок размером 96000 x 48000 слишком велик для отчёта"},
      {"EMF framed 10 m wide", wideFrame, "Рисунок размером 37795 x 50 слишком велик для отчёта"},
  };
  for (const auto& c : cases) {
    TMetafile metafile;
    try {
      LoadInto(metafile, c.data);
      ADD_FAILURE() << c.name << " loaded at " << metafile.Width() << " x " << metafile.Height()
                    << "; expected: " << c.refusal;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(AnsiToUtf8(e.Message()), c.refusal) << c.name;
    }
  }
}

namespace {

// Colours as the records give them, 0xRRGGBB.
constexpr QRgb kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00,
               kOrange = 0xFF8000, kGrey = 0x808080, kPurple = 0x800080, kTeal = 0x008080,
               kSilver = 0xC0C0C0, kNavy = 0x000080, kWhite = 0xFFFFFF, kBlack = 0x000000;

// A pixel of a played picture and the colour it must have.
struct TExpectedPixel {
  int X, Y;
  QRgb Color;
};

std::string ColorName(QRgb color) {
  return QString("%1").arg(color & 0xFFFFFF, 6, 16, QChar('0')).toUpper().toStdString();
}

}  // namespace

// One picture for each bitmap record, written by another program's metafile
// writer (bitmap-records/, and bitmap-records.c that wrote them): where the
// bits land, their colours, and how the raster operation combines them with
// what lies there. Each picture is 64 x 32 pixels; the bitmap of most is
// four by two:
//   red     green  blue    yellow
//   orange  grey   purple  teal
// and that of the SETDIBITSTODEVICE records four by four, rows of red;
// green, blue, yellow, orange; grey, purple, teal, silver; navy.
TEST(MetafileFormats, BitmapRecordsPutTheirBitsInPlaceByTheirRasterOperation) {
  const struct {
    const char* File;
    const char* What;
    std::vector<TExpectedPixel> Pixels;
  } cases[] = {
      {"dibbitblt.wmf",
       "DIBBITBLT copying columns 1-3 to (8, 4) at four pixels to the unit",
       {{10, 6, kGreen},
        {14, 6, kBlue},
        {18, 6, kYellow},
        {10, 10, kGrey},
        {14, 10, kPurple},
        {18, 10, kTeal},
        {6, 6, kWhite},
        {22, 6, kWhite},
        {10, 2, kWhite},
        {10, 14, kWhite}}},
      {"dibstretchblt.wmf",
       "DIBSTRETCHBLT of a top-down bitmap's columns 0-1, eight times, exclusive-or on yellow; "
       "a blue square drawn after it",
       {{20, 12, kRed ^ kYellow},
        {28, 12, kGreen ^ kYellow},
        {20, 20, kOrange ^ kYellow},
        {28, 20, kGrey ^ kYellow},
        {12, 12, kYellow},
        {36, 12, kYellow},
        {20, 26, kYellow},
        {48, 16, kBlue}}},
      {"bitblt.wmf",
       "BITBLT of a 24-bit device bitmap to (8, 8), and-ed with silver",
       {{8, 8, kRed & kSilver},
        {9, 8, kGreen & kSilver},
        {10, 8, kBlue & kSilver},
        {11, 8, kYellow & kSilver},
        {8, 9, kOrange & kSilver},
        {9, 9, kGrey & kSilver},
        {10, 9, kPurple & kSilver},
        {11, 9, kTeal & kSilver},
        {7, 8, kSilver},
        {12, 8, kSilver},
        {8, 7, kSilver},
        {8, 10, kSilver}}},
      {"stretchblt.wmf",
       "STRETCHBLT of a monochrome device bitmap's columns 2-5 (rows 1 0 1 1 0 0 1 0 and "
       "0 1 1 0 1 0 0 1), eight times, inverted onto green",
       {{20, 12, kBlack},
        {28, 12, kBlack},
        {36, 12, kWhite},
        {44, 12, kWhite},
        {20, 20, kBlack},
        {28, 20, kWhite},
        {36, 20, kBlack},
        {44, 20, kWhite},
        {12, 12, kGreen},
        {52, 12, kGreen}}},
      {"stretchdib.wmf",
       "STRETCHDIB copying columns 0-1 of the bottom row (from the bitmap's origin), eight "
       "times",
       {{20, 12, kOrange},
        {28, 12, kGrey},
        {12, 12, kWhite},
        {36, 12, kWhite},
        {20, 4, kWhite},
        {20, 20, kWhite}}},
      {"setdibtodev.wmf",
       "SETDIBTODEV holding rows 1-3 (from the bottom) of the four by four bitmap, "
       "its columns 1-3 of rows 0-2 placed at (20, 10)",
       {{20, 10, kBlue},
        {21, 10, kYellow},
        {22, 10, kOrange},
        {20, 11, kPurple},
        {21, 11, kTeal},
        {22, 11, kSilver},
        {20, 12, kWhite},
        {20, 9, kWhite},
        {19, 10, kWhite},
        {23, 10, kWhite}}},
      {"bitblt.emf",
       "EMR_BITBLT to (8, 8), or-ed with navy",
       {{8, 8, kRed | kNavy},
        {9, 8, kGreen | kNavy},
        {10, 8, kBlue | kNavy},
        {11, 8, kYellow | kNavy},
        {8, 9, kOrange | kNavy},
        {9, 9, kGrey | kNavy},
        {10, 9, kPurple | kNavy},
        {11, 9, kTeal | kNavy},
        {7, 8, kNavy},
        {12, 8, kNavy},
        {8, 10, kNavy}}},
      {"patblt.emf",
       "EMR_BITBLT without a bitmap on navy: the purple brush copied, the field inverted, "
       "white",
       {{10, 10, kPurple},
        {30, 10, kNavy ^ kWhite},
        {50, 10, kWhite},
        {10, 24, kNavy},
        {20, 10, kNavy}}},
      {"stretchblt.emf",
       "EMR_STRETCHBLT copying columns 1-2 to (8, 8), four times",
       {{10, 10, kGreen},
        {14, 10, kBlue},
        {10, 14, kGrey},
        {14, 14, kPurple},
        {6, 10, kWhite},
        {18, 10, kWhite},
        {10, 6, kWhite},
        {10, 18, kWhite}}},
      {"stretchdibits.emf",
       "EMR_STRETCHDIBITS of a top-down bitmap's columns 2-3 of the top row, eight times, "
       "and-ed with silver",
       {{20, 12, kBlue & kSilver},
        {28, 12, kYellow & kSilver},
        {12, 12, kSilver},
        {36, 12, kSilver},
        {20, 20, kSilver}}},
      {"setdibitstodevice.emf",
       "EMR_SETDIBITSTODEVICE holding rows 1-3 (from the bottom) of the four by four bitmap, "
       "its columns 1-3 of rows 0-2 placed at (20, 10)",
       {{20, 10, kBlue},
        {21, 10, kYellow},
        {22, 10, kOrange},
        {20, 11, kPurple},
        {21, 11, kTeal},
        {22, 11, kSilver},
        {20, 12, kWhite},
        {20, 9, kWhite},
        {19, 10, kWhite},
        {23, 10, kWhite}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + ": " + c.What);
    TMetafile metafile;
    LoadInto(metafile, Fixture((std::string("bitmap-records/") + c.File).c_str()));
    ASSERT_EQ(QSize(metafile.Width(), metafile.Height()), QSize(64, 32));
    TBitmap target(64, 32);
    target.Canvas()->Draw(0, 0, &metafile);
    const QImage played = target.Image().convertToFormat(QImage::Format_RGB32);
    for (const TExpectedPixel& p : c.Pixels)
      EXPECT_EQ(ColorName(played.pixel(p.X, p.Y)), ColorName(p.Color))
          << "at (" << p.X << ", " << p.Y << ")";
  }
}
