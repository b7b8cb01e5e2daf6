// Fonts, colours, bitmaps, pictures and metafiles.
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QRawFont>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Graphics.h"

TEST(GraphicsObjects, ColoursResolveSystemColoursAndNames) {
  // A colour keeps red in its lowest byte and blue in its third, so clRed is 0x0000FF and, further
  // down, the string $00FF0000 reads back as clBlue.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  // clNone and clDefault pass through unchanged while clBtnFace is looked up, so what ColorToRGB
  // returns is not always a plain RGB value.
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(clDefault), clDefault);
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  // A colour without a name is written as $ and eight hex digits, padded with leading zeros.
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  EXPECT_EQ(StringToColor("clWindowText"), clWindowText);
  EXPECT_EQ(StringToColor("$00FF0000"), clBlue);
}

TEST(GraphicsObjects, FontSizeAndHeightFollowNinetySixDpi) {
  TFont font;
  int changes = 0;
  font.OnChange = [&](TObject*) { ++changes; };
  // At 96 dpi a size of 10 points is 10 * 96 / 72 = 13.33 pixels, rounded to 13 and negative
  // because it measures the em, not the cell. Going back, 13 * 72 / 96 = 9.75 rounds to 10 again,
  // and a height of -16 is exactly 12 points.
  font.SetSize(10);
  EXPECT_EQ(font.Height(), -13);
  EXPECT_EQ(font.Size(), 10);
  font.SetHeight(-16);
  EXPECT_EQ(font.Size(), 12);
  font.SetHeight(-16);  // no change, no event
  // One event comes from SetSize and one from the first SetHeight(-16).
  EXPECT_EQ(changes, 2);
}

// QFontInfo reports the face that was really resolved, not the name asked for, so this test needs
// the Liberation and DejaVu families installed on the machine that runs it.
TEST(GraphicsObjects, NamedFontsMapToInstalledFacesWithStableMetrics) {
  struct Case {
    const char* Name;
    const char* Family;
    bool Fixed;
  } cases[] = {
      {"Arial", "Liberation Sans", false},         {"Times New Roman", "Liberation Serif", false},
      {"Courier New", "Liberation Mono", true},    {"Tahoma", "Liberation Sans", false},
      {"Verdana", "DejaVu Sans", false},           {"Lucida Console", "Liberation Mono", true},
      {"MS Sans Serif", "Liberation Sans", false},
  };
  for (const Case& c : cases) {
    TFont font;
    font.SetName(c.Name);
    font.SetHeight(-12);
    EXPECT_EQ(QFontInfo(font.QtFont()).family(), c.Family) << c.Name;
    // As in Win32, the lowest bit of tmPitchAndFamily is set for a proportional face and clear for
    // a fixed one, hence 0 for the Fixed cases.
    EXPECT_EQ(font.TextMetric().tmPitchAndFamily & 1, c.Fixed ? 0 : 1) << c.Name;
  }
  // A black face keeps its weight; the symbol faces get one that holds
  // Greek, mathematical signs and dingbats (check marks of report pictures).
  TFont black;
  black.SetName("Arial Black");
  EXPECT_GE(QFontInfo(black.QtFont()).weight(), int(QFont::Bold));
  for (const char* name : {"Symbol", "Wingdings"}) {
    TFont font;
    font.SetName(name);
    // A QRawFont is one physical face, so a character counts only if that face has the glyph; one
    // borrowed from a fallback font would not pass.
    const QRawFont raw = QRawFont::fromFont(font.QtFont());
    for (char32_t c : {U'α', U'Σ', U'√', U'✓', U'✗'})
      EXPECT_TRUE(raw.supportsCharacter(c)) << name << " " << std::hex << uint32_t(c);
  }

  // Measurements of an installed face, named as such: the cell holds the em
  // with the leading above it, grows with the height, and a text is as wide
  // as its characters together.
  TFont sans;
  sans.SetName("Liberation Sans");
  sans.SetHeight(-11);
  const TTextMetric tm = sans.TextMetric();
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // A negative height gives the em alone, here 11 pixels, so whatever the cell has beyond 11 is
  // internal leading.
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 11);
  EXPECT_GT(tm.tmInternalLeading, 0);
  EXPECT_GT(tm.tmAscent, 2 * tm.tmDescent);

  auto bitmap = std::make_unique<TBitmap>(10, 10);
  TCanvas* c = bitmap->Canvas();
  c->Font()->SetName("Liberation Sans");
  c->Font()->SetHeight(-11);
  EXPECT_EQ(c->TextHeight("Ay"), tm.tmHeight);
  const Integer smallWidth = c->TextWidth("Итого: 1 234,50"_a);
  c->Font()->SetHeight(-16);
  EXPECT_GT(c->TextHeight("Ay"), tm.tmHeight);
  EXPECT_GT(c->TextWidth("Итого: 1 234,50"_a), smallWidth);
  // The sum holds only while no kerning or fraction of a pixel carries over where the text is cut;
  // callers may then add up the widths of pieces.
  EXPECT_EQ(c->TextWidth("Итого: 1 234,50"_a),
            c->TextWidth("Итого: "_a) + c->TextWidth("1 234") + c->TextWidth(",50"));
  EXPECT_EQ(c->TextWidth("Итого"_a), c->TextWidth("Ит"_a) + c->TextWidth("ого"_a));
  // A positive height is the cell height: the largest face whose cell fits.
  c->Font()->SetHeight(18);
  // The leading counts towards a positive height, so the em comes out smaller than 18. The cell
  // may miss 18 by up to two pixels, since the next larger face can already be too tall.
  EXPECT_LE(c->TextHeight("Ay"), 18);
  EXPECT_GE(c->TextHeight("Ay"), 16);

  Integer fit = 0, dx[4] = {};
  TSize size;
  // The limit is exactly the width of "Wi", so a character that ends on the limit still fits. The
  // offsets in dx are running totals and are filled for all four characters, not just the two that
  // fit, which is why the last equals the full width.
  GetTextExtentExPoint(c, "Wiii", 4, c->TextWidth("Wi"), &fit, dx, &size);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[3], size.cx);
  EXPECT_EQ(size.cx, c->TextWidth("Wiii"));
}

// Heights no face is drawn at (from damaged pictures or templates) are
// measured at the largest size there is, and measuring ends.
// Fonts of one face share its resolution, and every character (Cyrillic,
// punctuation, symbols and a lone surrogate alike) measures what Qt measures,
// also when threads ask for a block of characters at the same time.
TEST(GraphicsObjects, FontsOfOneFaceShareOneMeasurement) {
  TFont first, second, bold;
  for (TFont* font : {&first, &second, &bold}) {
    font->SetName("Arial");
    font->SetHeight(-13);
  }
  bold.SetStyle({fsBold});
  const TFontCache& cache = FontCacheOf(first);
  EXPECT_EQ(&FontCacheOf(second), &cache);
  EXPECT_NE(&FontCacheOf(bold), &cache);

  // The last character lies beyond the 16-bit range and takes two char16_t, so the loops below
  // measure each half of the pair by itself.
  const std::u16string text = u"Ёжик № 5 — «Ромашка»… €½\u2116\U0001F600";
  const QFontMetrics metrics(cache.Font);
  std::vector<Integer> widths[4];
  std::vector<std::thread> threads;
  // Each thread appends to a vector of its own and all walk the text in the same order, so the
  // calls into the shared cache are what overlaps.
  for (auto& measured : widths)
    threads.emplace_back([&] {
      for (char16_t c : text)
        measured.push_back(FontCacheOf(second).CharWidth(QChar(c)));
    });
  // The vectors may be read only after the join, and a thread still joinable when destroyed would
  // end the program.
  for (std::thread& thread : threads)
    thread.join();
  for (size_t i = 0; i < text.size(); ++i) {
    for (const auto& measured : widths)
      EXPECT_EQ(measured[i], metrics.horizontalAdvance(QChar(text[i]))) << i;
  }
  EXPECT_GT(cache.CharWidth(QChar(u'Ж')), cache.CharWidth(QChar(u'ж')));
}

TEST(GraphicsObjects, AbsurdFontHeightsAreMeasuredAtTheLargestSize) {
  TFont largest;
  largest.SetName("Arial");
  largest.SetHeight(-16384);
  const Integer largestHeight = largest.TextMetric().tmHeight;
  // The em is 16384 pixels and the cell adds the leading to it, so the cell is taller than that.
  EXPECT_GT(largestHeight, 16384);
  // Both signs are tried, as they take the height as cell or as em. The smallest Integer has no
  // positive counterpart, so simply negating it would overflow.
  for (Integer height : {40000, -40000, 33000, std::numeric_limits<Integer>::max(),
                         std::numeric_limits<Integer>::min()}) {
    TFont font;
    font.SetName("Arial");
    font.SetHeight(height);
    const TTextMetric tm = font.TextMetric();
    EXPECT_GT(tm.tmHeight, 10000) << height;
    EXPECT_LE(tm.tmHeight, largestHeight) << height;
  }
  auto bitmap = std::make_unique<TBitmap>(10, 10);
  bitmap->Canvas()->Font()->SetHeight(40000);
  EXPECT_GT(bitmap->Canvas()->TextWidth("Итог"_a), 10000);
}

// The sides of a bitmap may be set one at a time, in either order.
TEST(GraphicsObjects, BitmapSidesSetOneAtATime) {
  TBitmap wide;
  wide.SetWidth(40);
  EXPECT_EQ(wide.Width(), 40);
  // The width is remembered while the height is still 0, but the bitmap counts as empty until both
  // sides are set.
  EXPECT_TRUE(wide.Empty());
  wide.SetHeight(20);
  EXPECT_EQ(wide.Width(), 40);
  EXPECT_EQ(wide.Height(), 20);
  EXPECT_FALSE(wide.Empty());

  TBitmap tall;
  tall.SetHeight(20);
  tall.SetWidth(40);
  EXPECT_EQ(tall.Width(), 40);
  EXPECT_EQ(tall.Height(), 20);
}

TEST(GraphicsObjects, BitmapScanLinesFormatsAndBmpRoundTrip) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(3, 2);
  auto* row = static_cast<Byte*>(bitmap.ScanLine(1));
  // At three bytes a pixel, pixel 1 of the row starts at byte 1 * 3 = 3, with blue first. RGB()
  // takes red first, so the bytes 10, 20, 30 come back as RGB(0x30, 0x20, 0x10).
  row[3] = 0x10;  // B
  row[4] = 0x20;  // G
  row[5] = 0x30;  // R
  EXPECT_EQ(bitmap.Canvas()->Pixels(1, 1), RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(bitmap.Canvas()->Pixels(0, 0), clWhite);
  // Two rows are numbered 0 and 1; the first row past the end throws instead of giving a pointer
  // outside the pixels.
  EXPECT_THROW(bitmap.ScanLine(2), EInvalidGraphicOperation);

  TMemoryStream stream;
  bitmap.SaveToStream(&stream);
  // Writing leaves the position at the end of the stream, so loading without this would find
  // nothing to read.
  stream.SetPosition(0);
  TBitmap loaded;
  loaded.LoadFromStream(&stream);
  EXPECT_EQ(loaded.PixelFormat(), pf24bit);
  EXPECT_EQ(loaded.Width(), 3);
  EXPECT_EQ(loaded.Height(), 2);
  EXPECT_EQ(loaded.Canvas()->Pixels(1, 1), RGB(0x30, 0x20, 0x10));

  // A transparent bitmap leaves out its transparent colour when drawn.
  TBitmap sprite(2, 1);
  sprite.Canvas()->SetPixels(0, 0, clFuchsia);
  sprite.Canvas()->SetPixels(1, 0, clBlue);
  sprite.SetTransparentColor(clFuchsia);
  sprite.SetTransparent(true);
  TBitmap target(2, 1);
  // A new bitmap is white, so the green underneath proves that the left pixel was skipped and not
  // painted over.
  target.Canvas()->Brush()->SetColor(clGreen);
  target.Canvas()->FillRect(Rect(0, 0, 2, 1));
  target.Canvas()->Draw(0, 0, &sprite);
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clGreen);
  EXPECT_EQ(target.Canvas()->Pixels(1, 0), clBlue);
}

// A 70-byte bitmap declaring 2 x 8388610 pixels (the fuzz corpus's), and
// pictures of each format Qt reads for us one pixel beyond a report's side,
// are refused, read from a file by their extension, before their pixels are
// read; a bitmap at the largest side loads.
TEST(GraphicsObjects, PicturesDeclaringASizeBeyondAReportAreRefusedBeforeReading) {
  QFile huge(ORVEK_SOURCE_DIR "/fuzz/corpus/PictureFuzz/bitmap-huge-declared-size");
  ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
  // Encodes a white picture in the given format. The buffer writes straight into data, so the
  // bytes are complete once save returns; at one bit a pixel even the longest side makes a small
  // file.
  auto encoded = [](int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_Mono).save(&buffer, format);
    return data;
  };
  // kMostPictureSide is 16384, as the messages for one pixel more show. Both sides are tried,
  // since either alone is enough for a refusal.
  const struct {
    const char* name;
    QByteArray data;
    const char* refusal;  // nullptr: the picture loads
  } cases[] = {
      {"huge.bmp", huge.readAll(), "Рисунок размером 2 x 8388610 слишком велик для отчёта"},
      {"wide.bmp", encoded(kMostPictureSide + 1, 1, "BMP"),
       "Рисунок размером 16385 x 1 слишком велик для отчёта"},
      {"wide.jpg", encoded(kMostPictureSide + 1, 1, "JPEG"),
       "Рисунок размером 16385 x 1 слишком велик для отчёта"},
      {"tall.png", encoded(1, kMostPictureSide + 1, "PNG"),
       "Рисунок размером 1 x 16385 слишком велик для отчёта"},
      {"largest.bmp", encoded(1, kMostPictureSide, "BMP"), nullptr},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.data) == c.data.size());
    file.close();
    TPicture picture;
    try {
      picture.LoadFromFile(path.toStdString());
      EXPECT_FALSE(c.refusal) << c.name << " loaded; expected: " << c.refusal;
      // Only largest.bmp gets here when all goes well, and its long side is the height.
      EXPECT_EQ(picture.Height(), kMostPictureSide);
    } catch (const EInvalidGraphic& e) {
      ASSERT_TRUE(c.refusal) << c.name << " refused: " << AnsiToUtf8(e.Message());
      EXPECT_EQ(AnsiToUtf8(e.Message()), c.refusal);
      // A refused load leaves the picture without a graphic, not with a half-read one.
      EXPECT_EQ(picture.Graphic(), nullptr);
    }
  }
}

TEST(GraphicsObjects, PictureLoadsByExtension) {
  QTemporaryDir dir;
  // The extension is in capitals here and mixed in ".Jpg" below, so the lookup has to ignore case.
  AnsiString path = dir.path().toStdString() + "/picture.BMP";
  TBitmap bitmap(4, 4);
  bitmap.Canvas()->SetPixels(0, 0, clRed);
  bitmap.SaveToFile(path);

  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](TObject*) { ++changes; };
  picture.LoadFromFile(path);
  ASSERT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 4);
  EXPECT_EQ(picture.Bitmap()->Canvas()->Pixels(0, 0), clRed);
  EXPECT_GT(changes, 0);

  // No such file exists either, yet the error expected is the one for an unknown format.
  EXPECT_THROW(picture.LoadFromFile(dir.path().toStdString() + "/picture.xyz"), EInvalidGraphic);
  EXPECT_TRUE(TPicture::FileFormatClass(".Jpg"));
  EXPECT_NE(TPicture::GraphicFilter().find("*.bmp"), AnsiString::npos);
}

TEST(GraphicsObjects, MetafileRecordsReplaysAndListsTextRecords) {
  TMetafile metafile;
  metafile.SetWidth(100);
  metafile.SetHeight(50);
  {
    TMetafileCanvas canvas(&metafile, nullptr);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(Rect(10, 10, 30, 30));
    canvas.Font()->SetName("Arial");
    canvas.Font()->SetHeight(-12);
    canvas.Font()->SetColor(clNavy);
    // With a clear brush the text is drawn without a filled box behind it.
    canvas.Brush()->SetStyle(bsClear);
    canvas.TextOut(40, 5, "Итого"_a);
    Integer dx[] = {8, 8, 8};
    canvas.ExtTextOut(40, 25, 0, nullptr, "123", dx);
  }
  // The canvas is gone by now, and only the two text calls are listed; the filled rectangle is not
  // a text record.
  ASSERT_EQ(metafile.TextRecords().size(), 2u);
  const TMetafileTextRecord& first = metafile.TextRecords()[0];
  EXPECT_EQ(first.Text, u"Итого");
  EXPECT_EQ(first.Origin, Point(40, 5));
  EXPECT_EQ(first.FontName, "Arial");
  EXPECT_EQ(first.FontHeight, -12);
  EXPECT_EQ(first.Color, clNavy);
  EXPECT_EQ(metafile.TextRecords()[1].Dx, (std::vector<Integer>{8, 8, 8}));

  // Replayed at twice the size.
  TBitmap target(200, 100);
  target.Canvas()->StretchDraw(Rect(0, 0, 200, 100), &metafile);
  // Doubled, the rectangle from 10 to 30 covers 20 to 60. Point 15,15 would be red if the scale
  // were ignored.
  EXPECT_EQ(target.Canvas()->Pixels(30, 30), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(15, 15), clWhite);
  bool text = false;
  // The first text starts at 40,5 and so lands at 80,10; the second, at 25 * 2 = 50, stays below
  // the area searched. Any pixel that is not white counts, as smoothed edges need not have the
  // font's colour.
  for (int x = 80; x < 140 && !text; ++x)
    for (int y = 10; y < 40 && !text; ++y)
      text = target.Canvas()->Pixels(x, y) != clWhite;
  EXPECT_TRUE(text);

  TMemoryStream stream;
  metafile.SaveToStream(&stream);
  stream.SetPosition(0);
  TMetafile copy;
  copy.LoadFromStream(&stream);
  ASSERT_EQ(copy.TextRecords().size(), 2u);
  EXPECT_EQ(copy.TextRecords()[0].Text, u"Итого");
  EXPECT_EQ(copy.Width(), 100);
  TBitmap again(100, 50);
  again.Canvas()->Draw(0, 0, &copy);
  EXPECT_EQ(again.Canvas()->Pixels(20, 20), clRed);
}
