/*
 * Checks the PNG codec against independent readers and writers and against files assembled byte by
 * byte. Small helpers build chunks, take files apart and put them together again; Load and Save
 * pass them through TPNGObject by way of string streams. Valid files of each colour type and depth
 * are compared with what Qt or libpng makes of them, while damaged ones must raise the expected
 * error. Further tests cover the chunk list, transparency, drawing, resizing and conversion to
 * bitmaps, and the cost of loading text chunks that inflate enormously.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>

#include "report/engine/ktxPNG.h"
#include "tests/report/engine/PngSupport.h"

namespace {

// PNG stores numbers with the highest byte first: 3780 is 0x0EC4 and becomes 00 00 0E C4.
std::string Be32(Cardinal v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// One chunk with its length and CRC; a wrong CRC on request.
std::string Chunk(const std::string& name, const std::string& data, bool badCrc = false) {
  // The CRC covers the name and the data but not the length. A wrong one differs in its lowest
  // bit, so the rest of the chunk stays well formed and the CRC is the sole reason to refuse it.
  const std::string body = name + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  return Be32(Cardinal(data.size())) + body + Be32(Cardinal(crc) ^ (badCrc ? 1u : 0u));
}

std::string Signature() {
  return std::string(reinterpret_cast<const char*>(PngSignature), 8);
}

// The 13 bytes of IHDR, with the filter method fixed at 0. Nothing is checked here, so tests can
// pass sizes and methods that the format forbids.
std::string Header(Cardinal width, Cardinal height, int depth, int colorType, int compression = 0,
                   int interlace = 0) {
  return Be32(width) + Be32(height) +
         std::string{char(depth), char(colorType), char(compression), 0, char(interlace)};
}

std::string Deflate(const std::string& data) {
  // On the way in size is the room in the buffer, on the way out the bytes really written, hence
  // the resize after the call.
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 6);
  out.resize(size);
  return out;
}

// The chunks of a file: name and data.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& file) {
  std::vector<std::pair<std::string, std::string>> result;
  // Reading starts behind the 8 signature bytes. Each chunk costs 12 bytes besides its data, for
  // length, name and CRC: IHDR with 13 data bytes starts at 8, so the next chunk starts at 33. The
  // CRC is skipped, not verified.
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const Cardinal length = (Byte(file[at]) << 24) | (Byte(file[at + 1]) << 16) |
                            (Byte(file[at + 2]) << 8) | Byte(file[at + 3]);
    result.emplace_back(file.substr(at + 4, 4), file.substr(at + 8, length));
    at += 12 + length;
  }
  return result;
}

std::string Rebuild(const std::vector<std::pair<std::string, std::string>>& chunks) {
  // Each CRC is computed anew, so a test can insert, split or change chunks and still get a valid
  // file.
  std::string file = Signature();
  for (const auto& [name, data] : chunks)
    file += Chunk(name, data);
  return file;
}

void Load(TPNGObject& png, const std::string& file) {
  // Errors from the codec pass straight through, which the tests that expect an exception rely on.
  TStringStream stream(file);
  png.LoadFromStream(&stream);
}

std::string Save(TPNGObject& png) {
  TStringStream stream;
  png.SaveToStream(&stream);
  return stream.DataString();
}

std::vector<std::string> ChunkNames(const TPNGObject& png) {
  std::vector<std::string> names;
  for (Integer i = 0; i < png.ChunkList().Count(); ++i)
    names.push_back(png.ChunkList().Item(i)->Name());
  return names;
}

// Every kind of file PNG has: colour type and bit depth.
const std::vector<std::pair<int, int>> kKinds = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                                                 {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                                                 {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};

std::string KindName(const TPngSpec& s) {
  return "type " + std::to_string(s.ColorType) + " depth " + std::to_string(s.BitDepth) + " " +
         std::to_string(s.Width) + "x" + std::to_string(s.Height) + (s.Interlaced ? " Adam7" : "");
}

std::string LibpngFile(const TPngSpec& spec, unsigned seed) {
  // The palette gets one entry per possible index, 4 at depth 2. The depth is capped at 8 because
  // a palette has at most 256 entries, while 16-bit kinds would ask for 65536.
  return WriteWithLibpng(spec, SampleRows(spec, seed),
                         SamplePalette(1 << std::min(spec.BitDepth, 8), seed));
}

void ExpectSameImage(const QImage& expected, const QImage& actual, const std::string& what) {
  // The sizes must agree before the loops, or pixel would be asked for points outside the second
  // image. The first difference ends the comparison, so one bad picture gives one message instead
  // of thousands.
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if (expected.pixel(x, y) != actual.pixel(x, y)) {
        ADD_FAILURE() << what << " differs at " << x << "," << y << ": " << std::hex
                      << expected.pixel(x, y) << " != " << actual.pixel(x, y);
        return;
      }
}

}  // namespace

TEST(PngCodec, ReadsLibpngFilesOfEveryKindAsQtDoes) {
  // The sizes aim at edges. A row of 13 pixels does not fill its last byte at depths below 8: at
  // depth 1 it takes two bytes with three bits unused. In images one pixel wide some Adam7 passes
  // have no pixels at all, and 1 x 1 has just the first pass.
  for (const auto& [colorType, depth] : kKinds)
    for (bool interlaced : {false, true})
      for (auto [w, h] : {std::pair{13, 7}, std::pair{1, 9}, std::pair{1, 1}, std::pair{64, 3}}) {
        const TPngSpec spec{colorType, depth, w, h, interlaced};
        const std::string file = LibpngFile(spec, unsigned(w * 7 + colorType + depth));
        TPNGObject png;
        Load(png, file);
        // Qt decodes the same bytes on its own and serves as the reference.
        const QImage expected =
            QImage::fromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "PNG")
                .convertToFormat(QImage::Format_ARGB32);
        ExpectSameImage(expected, png.ToQImage(), KindName(spec));
      }
}

TEST(PngCodec, LibpngReadsWhatWeWriteAndWeReadItBack) {
  for (const auto& [colorType, depth] : kKinds)
    for (bool interlaced : {false, true}) {
      const TPngSpec spec{colorType, depth, 21, 11, interlaced};
      TPNGObject png;
      Load(png, LibpngFile(spec, 5));
      const std::string written = Save(png);
      // The written file is held against the codec's own picture, not against the source file, so
      // a failure here points to the writer or its chunks rather than to the first reading.
      ExpectSameImage(png.ToQImage(), ReadWithLibpng(written), KindName(spec));

      TPNGObject again;
      Load(again, written);
      // The stored planes are compared directly, which also catches differences that the
      // conversion to a QImage would hide.
      EXPECT_EQ(png.HeaderChunk()->Image.Pixels, again.HeaderChunk()->Image.Pixels)
          << KindName(spec);
      EXPECT_EQ(png.HeaderChunk()->Image.AlphaPlane, again.HeaderChunk()->Image.AlphaPlane);
      // Depth 2 is held and written as depth 4; the other depths come back as they were.
      EXPECT_EQ(depth == 2 ? 4 : depth, again.HeaderChunk()->BitDepth) << KindName(spec);
    }
}

TEST(PngCodec, SixteenBitSamplesAreWrittenWithTheirLowByteZero) {
  TPNGObject png;
  Load(png, LibpngFile(TPngSpec{6, 16, 4, 2}, 3));
  const auto chunks = Chunks(Save(png));
  // The image data is one zlib stream however many IDAT chunks carry it, so the pieces are joined
  // before inflating.
  std::string data;
  for (const auto& [name, bytes] : chunks)
    if (name == "IDAT")
      data += bytes;
  // Two rows, each with a filter byte and 4 pixels of 8 bytes: 2 x 33 = 66 bytes.
  std::string raw(2 * (1 + 4 * 8), '\0');
  uLongf size = uLongf(raw.size());
  ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                             reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())));
  // Filter Sub subtracts bytes 8 apart, so every odd byte stays zero.
  for (size_t i = 1; i < raw.size(); ++i)
    if (i % 33 != 0 && (i % 33) % 2 == 0) {
      // In a row of 33 bytes, offset 0 is the filter type, the high bytes sit at 1, 3 and so on to
      // 31, and the low bytes at 2, 4 and so on to 32. For example i = 35 gives 35 % 33 = 2, the
      // low byte of the second row's first sample.
      EXPECT_EQ(0, raw[i]) << i;
    }
}

TEST(PngCodec, DefaultEncoderWritesFullChunksAndSubFilteredRows) {
  const Integer width = 300, height = 200;
  auto png = TPNGObject::CreateSized(COLOR_RGB, 8, width, height);
  // A fixed start value makes the same noise in each run. Noise hardly compresses, so the 200 x
  // 901 = 180200 bytes of filtered rows need more than one IDAT chunk.
  Cardinal state = 1;
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      png->SetPixels(x, y, TColor((state >> 8) & 0xFFFFFF));
    }
  const std::string file = Save(*png);
  const auto chunks = Chunks(file);
  // Four chunks mean at least two IDAT chunks, so the check for full ones below is sure to run.
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ("IHDR", chunks.front().first);
  EXPECT_EQ("IEND", chunks.back().first);
  std::string data;
  for (size_t i = 1; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ("IDAT", chunks[i].first);
    // This leaves out the last IDAT, which holds the remainder and may be shorter.
    if (i + 2 < chunks.size()) {
      EXPECT_EQ(65535u, chunks[i].second.size());
    }
    data += chunks[i].second;
  }
  // A row is one filter byte and 300 x 3 colour bytes, 901 in all.
  std::string raw(size_t(height) * (1 + width * 3), '\0');
  uLongf size = uLongf(raw.size());
  ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                             reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())));
  // The first byte of a row names its filter, and 1 is Sub.
  for (Integer y = 0; y < height; ++y)
    ASSERT_EQ(1, raw[size_t(y) * (1 + width * 3)]) << "row " << y;
  ExpectSameImage(png->ToQImage(), ReadWithLibpng(file), "photo-like RGB");
}

TEST(PngCodec, EveryFilterChoiceDecodesToTheSamePixels) {
  TPNGObject source;
  Load(source, LibpngFile(TPngSpec{6, 8, 40, 30}, 9));
  // The set is tried empty, with single filters and with all five to choose from. A filter changes
  // how a row is stored and not what it holds, so libpng must see the same picture each time.
  for (TFilters filters : {TFilters{}, TFilters{pfNone}, TFilters{pfUp}, TFilters{pfAverage},
                           TFilters{pfPaeth}, TFilters{pfNone, pfSub, pfUp, pfAverage, pfPaeth}}) {
    source.EncodeFilters = filters;
    const std::string file = Save(source);
    ExpectSameImage(source.ToQImage(), ReadWithLibpng(file), "filters");
  }
}

TEST(PngCodec, InterlacedAndPlainFilesOfOnePictureDecodeAlike) {
  TPngSpec spec{6, 8, 17, 19};
  // Both files are written from the same rows, so the interlacing is their one difference. At 17 x
  // 19 neither side is a multiple of 8, so the pattern is cut off at the right and at the bottom.
  const auto rows = SampleRows(spec, 4);
  TPNGObject plain, interlaced;
  Load(plain, WriteWithLibpng(spec, rows, {}));
  spec.Interlaced = true;
  Load(interlaced, WriteWithLibpng(spec, rows, {}));
  EXPECT_EQ(1, interlaced.InterlaceKind);
  EXPECT_EQ(plain.HeaderChunk()->Image.Pixels, interlaced.HeaderChunk()->Image.Pixels);
  EXPECT_EQ(plain.HeaderChunk()->Image.AlphaPlane, interlaced.HeaderChunk()->Image.AlphaPlane);
}

TEST(PngCodec, ImageDataSplitIntoOneByteChunksDecodesAndAWrongCrcInsideIsFound) {
  const std::string file = LibpngFile(TPngSpec{2, 8, 9, 9}, 2);
  TPNGObject reference;
  Load(reference, file);
  std::vector<std::pair<std::string, std::string>> split;
  // Each byte of image data becomes a chunk of its own with a valid CRC. The decoder must carry
  // its inflating state across chunk borders, even inside the two-byte zlib header.
  for (const auto& [name, data] : Chunks(file))
    if (name == "IDAT")
      for (char c : data)
        split.emplace_back("IDAT", std::string(1, c));
    else
      split.emplace_back(name, data);
  TPNGObject png;
  Load(png, Rebuild(split));
  EXPECT_EQ(reference.HeaderChunk()->Image.Pixels, png.HeaderChunk()->Image.Pixels);

  std::string broken = Signature();
  // The damaged chunk is the middle one; with IHDR in front and IEND behind, it lies among the
  // one-byte IDAT chunks.
  for (size_t i = 0; i < split.size(); ++i)
    broken += Chunk(split[i].first, split[i].second, i == split.size() / 2);
  TPNGObject bad;
  EXPECT_THROW(Load(bad, broken), EPngInvalidCRC);
}

TEST(PngCodec, MissingRowsStayZeroAndUnknownFiltersPassThrough) {
  // A complete zlib stream with two of four rows of a 3×4 grey image; the
  // second row carries the unknown filter type 7.
  const std::string rows = std::string{0, 10, 20, 30} + std::string{7, 40, 50, 60};
  // The header promises 4 rows of 1 + 3 bytes, 16 in all, but the stream ends properly after 8.
  // That is accepted as a short picture, unlike a stream that is itself cut off.
  const std::string file = Signature() + Chunk("IHDR", Header(3, 4, 8, 0)) +
                           Chunk("IDAT", Deflate(rows)) + Chunk("IEND", "");
  TPNGObject png;
  Load(png, file);
  const TPNGHeldImage& im = png.HeaderChunk()->Image;
  EXPECT_EQ(30, im.Row(0)[2]);
  // An unknown filter leaves the bytes as stored, so 40 stays 40 and the row above is not added to
  // it.
  EXPECT_EQ(40, im.Row(1)[0]);
  EXPECT_EQ(0, im.Row(2)[0]);
  EXPECT_EQ(0, im.Row(3)[2]);
}

TEST(PngCodec, ChunksKeptDroppedAndWrittenBack) {
  const std::string longText(300, 'x');
  std::vector<std::pair<std::string, std::string>> chunks = Chunks(LibpngFile({0, 8, 4, 4}, 1));
  // A grey file has no palette, so its image data comes straight after IHDR. The iterator is no
  // longer valid after the insert and is not used again.
  const auto idat = chunks.begin() + 1;
  // The counts keep the embedded zeros in the strings. "Title", its zero and five Cyrillic letters
  // of two UTF-8 bytes make 16; "Comment", its zero and the method byte make 9. The year is stored
  // in two bytes, 7 x 256 + 234 = 2026.
  chunks.insert(idat, {{"cHRM", std::string(32, '\1')},
                       {"abCd", "private"},
                       {"tEXt", std::string("Title\0Отчёт", 5 + 1 + 10)},
                       {"zTXt", std::string("Comment\0\0", 9) + Deflate(longText)},
                       {"tIME", std::string{7, char(0xEA), 12, 12, 10, 30, 0}},
                       {"pHYs", Be32(3780) + Be32(3780) + std::string(1, '\1')}});
  TPNGObject png;
  Load(png, Rebuild(chunks));
  // cHRM is dropped on loading, while abCd, a kind the codec does not know, keeps its place in the
  // list.
  EXPECT_EQ(
      (std::vector<std::string>{"IHDR", "abCd", "tEXt", "zTXt", "tIME", "pHYs", "IDAT", "IEND"}),
      ChunkNames(png));
  auto* z = dynamic_cast<TChunkzTXt*>(png.ChunkList().Item(3));
  ASSERT_NE(nullptr, z);
  EXPECT_EQ(longText, z->Text);
  // The addresses are compared: Find gives the very object in the list and not a copy.
  EXPECT_EQ(png.ChunkList().Item(2), png.ChunkList().Find<TChunktEXt>());

  TPNGObject again;
  Load(again, Save(png));
  EXPECT_EQ(ChunkNames(png), ChunkNames(again));
  // An unknown chunk is written back with its bytes unchanged.
  EXPECT_EQ("private",
            std::string(reinterpret_cast<const char*>(again.ChunkList().Item(1)->Data()), 7));
  EXPECT_EQ(longText, dynamic_cast<TChunkzTXt*>(again.ChunkList().Item(3))->Text);
  auto* time = again.ChunkList().Find<TChunktIME>();
  EXPECT_EQ(2026, time->Year);
  EXPECT_EQ(30, time->Minute);
  EXPECT_EQ(3780u, again.ChunkList().Find<TChunkpHYs>()->PixelsPerUnitX);

  TPNGObject copy;
  copy.Assign(&again);
  // Equal files show that the copy took over the chunks, their order and the pixels.
  EXPECT_EQ(Save(again), Save(copy));
}

// Every error of the codec, each from the broken file or the call that
// causes it.
TEST(PngCodec, EveryErrorHasItsText) {
  const std::string ihdr = Chunk("IHDR", Header(2, 2, 8, 0));
  const std::string iend = Chunk("IEND", "");
  // Two rows of a filter byte and two grey samples give 6 bytes, which matches the 2 x 2 header
  // above.
  const std::string rows = Deflate(std::string(6, '\0'));
  const std::string idat = Chunk("IDAT", rows);
  auto file = [](const std::string& body) { return Signature() + body; };
  // The bytes are captured by value because the case runs later, when the string passed in is long
  // gone.
  auto loading = [](std::string bytes) {
    return [bytes] {
      TPNGObject png;
      Load(png, bytes);
    };
  };
  // Forbidden pairs of type and depth already fail in CreateSized. Type 6 with depth 8 is valid
  // and gets as far as SetTransparentColor, which refuses an image that has an alpha channel.
  auto sized = [](int type, int depth) {
    return std::function<void()>([type, depth] {
      auto png = TPNGObject::CreateSized(Byte(type), Byte(depth), 4, 4);
      png->SetTransparentColor(clRed);
    });
  };
  // A null text stands for the zlib error, whose message is put together from a prefix and zlib's
  // own words.
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* text;
  };
  // The palette cases break different rules: 10 bytes are not a multiple of 3, while 771 = 257 x 3
  // is one entry more than the 256 allowed.
  const Case cases[] = {
      {"bad signature", loading("\x89PNG\r\n\x1b\n" + ihdr), PngText::InvalidFileHeader},
      {"IHDR not first", loading(file(Chunk("gAMA", Be32(45455)) + ihdr)),
       PngText::IHDRNotFirst},
      {"second IHDR", loading(file(ihdr + Chunk("IHDR", Header(4, 4, 8, 0)) + idat + iend)),
       PngText::InvalidIHDR},
      {"ends before IEND", loading(file(ihdr + idat)), PngText::UnexpectedEnd},
      {"bad CRC", loading(file(Chunk("IHDR", Header(2, 2, 8, 0), true))), PngText::InvalidCRC},
      {"short IHDR", loading(file(Chunk("IHDR", "\0\0\0\2"))), PngText::InvalidIHDR},
      {"width 65536", loading(file(Chunk("IHDR", Header(65536, 1, 8, 0)))),
       "Рисунок размером 65536 x 1 слишком велик для отчёта"},
      {"compression 1", loading(file(Chunk("IHDR", Header(1, 1, 8, 0, 1)))),
       PngText::UnknownCompression},
      {"interlace 2", loading(file(Chunk("IHDR", Header(1, 1, 8, 0, 0, 2)))),
       PngText::UnknownInterlace},
      {"critical ABCD", loading(file(ihdr + Chunk("ABCD", "x") + idat + iend)),
       PngText::UnknownCriticalChunk},
      {"no image data", loading(file(ihdr + iend)), PngText::NoImageData},
      {"PLTE of 10 bytes",
       loading(file(Chunk("IHDR", Header(2, 2, 8, 3)) + Chunk("PLTE", std::string(10, '\0')))),
       PngText::InvalidPalette},
      {"PLTE of 257 entries",
       loading(file(Chunk("IHDR", Header(2, 2, 8, 3)) + Chunk("PLTE", std::string(771, '\0')))),
       PngText::InvalidPalette},
      {"tRNS of 257 bytes",
       loading(file(Chunk("IHDR", Header(2, 2, 8, 3)) + Chunk("tRNS", std::string(257, '\0')))),
       PngText::InvalidPalette},
      {"truncated IDAT", loading(file(ihdr + Chunk("IDAT", rows.substr(0, 4)) + iend)),
       PngText::MissingMultipleIDAT},
      {"corrupt IDAT", loading(file(ihdr + Chunk("IDAT", "\x78\x9c\xff\xff\xff\xff") + iend)),
       nullptr},
      {"adding a critical chunk",
       [] { TPNGObject::CreateSized(2, 8, 2, 2)->ChunkList().Add<TChunkIDAT>(); },
       PngText::ExistentCriticalChunk},
      {"adding to an invalid image", [] { TPNGObject().ChunkList().Add<TChunktEXt>(); },
       PngText::InvalidImageForNewChunk},
      {"copying another chunk kind",
       [] {
         // The two chunks belong to the image but are not in its list; CopyChunk refuses because
         // their classes differ.
         TPNGObject png;
         TChunkIHDR header(&png);
         TChunkIEND end(&png);
         header.CopyChunk(&end);
       },
       PngText::ChunksNotCompatible},
      {"palette entry out of range",
       [] {
         // Index 200 is stored in an image whose palette counts 4 entries, which raises nothing
         // yet. The alpha values of 128 make the palette translucent, and the error comes when
         // Draw looks up the colour.
         auto png = TPNGObject::CreateSized(3, 8, 2, 2);
         png->HeaderChunk()->Image.ColorCount = 4;
         png->HeaderChunk()->Image.Row(0)[0] = 200;
         auto* trns = png->ChunkList().Add<TChunktRNS>();
         trns->AlphaValues.fill(128);
         TBitmap bitmap(2, 2);
         png->Draw(bitmap.Canvas(), TRect{0, 0, 2, 2});
       },
       PngText::NoSuchPaletteEntry},
      {"huge new image", [] { TPNGObject::CreateSized(6, 8, 20000, 20000); }, PngText::OutMemory},
      {"transparent colour with alpha", sized(6, 8), PngText::CannotChangeTransparent},
      {"no header", [] { TPNGObject().HeaderChunk(); }, PngText::HeaderNotPresent},
      {"resize to 0", [] { TPNGObject::CreateSized(2, 8, 2, 2)->Resize(0, 5); },
       PngText::InvalidNewSize},
      {"indexed 16-bit", sized(3, 16), PngText::InvalidSpec},
      {"truecolour 4-bit", sized(2, 4), PngText::InvalidSpec},
  };
  for (const Case& c : cases) {
    try {
      c.run();
      // Reached when the call returned normally, so a case that stops failing is reported by its
      // name.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception& e) {
      // The texts are UTF-8 in the source while messages are in the ANSI code page, so the
      // expected text is converted before comparing.
      if (c.text)
        EXPECT_EQ(Utf8ToAnsi(c.text), e.Message()) << c.what;
      else
        EXPECT_EQ(AnsiString(PngText::ZLIBError) + "data error (-3)", e.Message()) << c.what;
    }
  }
}

// Files of a few kilobytes whose blank rows would hold hundreds of megabytes
// are refused at their header, in the picture system's words, and leave the
// image empty.
TEST(PngCodec, PicturesBeyondAReportAreRefusedAtTheHeader) {
  // The sizes come to 240 and 256 million pixels, though neither side reaches the 65536 refused
  // above.
  const struct {
    const char* file;
    const char* refusal;
  } cases[] = {
      {"png-30000x8000-blank", "Рисунок размером 30000 x 8000 слишком велик для отчёта"},
      {"png-16000x16000-blank", "Рисунок размером 16000 x 16000 слишком велик для отчёта"},
  };
  for (const auto& c : cases) {
    QFile file(QString(ORVEK_SOURCE_DIR "/fuzz/corpus/PictureFuzz/") + c.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
    const QByteArray bytes = file.readAll();
    TPNGObject png;
    try {
      Load(png, bytes.toStdString());
      // Just the size error is caught below; any other exception escapes and fails the test.
      ADD_FAILURE() << c.file << " was read; expected: " << c.refusal;
    } catch (const EPNGSizeExceeds& e) {
      EXPECT_EQ(AnsiToUtf8(e.Message()), c.refusal) << c.file;
    }
    // No half-read header may stay behind, or later calls would take the object for a picture.
    EXPECT_TRUE(png.Empty()) << c.file;
  }
}

TEST(PngCodec, NewImagesPlaceTheirChunks) {
  auto rgb = TPNGObject::CreateSized(COLOR_RGB, 8, 10, 10);
  EXPECT_EQ((std::vector<std::string>{"IHDR", "IDAT", "IEND"}), ChunkNames(*rgb));
  // tRNS has to stand before the image data, so adding it moves IDAT back by one.
  rgb->SetTransparentColor(TColor(0x563412));
  EXPECT_EQ((std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}), ChunkNames(*rgb));
  // A colour key for RGB is three samples of 16 bits, 6 bytes, whatever the depth of the image.
  EXPECT_EQ(6, rgb->ChunkList().Find<TChunktRNS>()->DataSize());
  EXPECT_EQ(TColor(0x563412), rgb->TransparentColor());
  EXPECT_EQ(ptmBit, rgb->TransparencyKind());
  rgb->ChunkList().Add<TChunkgAMA>();
  rgb->ChunkList().Add<TChunktEXt>();
  // The place depends on the kind and not on the order of the calls: gAMA was added after tRNS but
  // goes in front of it, and tEXt goes behind the image data.
  EXPECT_EQ((std::vector<std::string>{"IHDR", "gAMA", "tRNS", "IDAT", "tEXt", "IEND"}),
            ChunkNames(*rgb));
  EXPECT_THROW(rgb->ChunkList().Add<TChunkgAMA>(), EPngError);

  auto indexed = TPNGObject::CreateSized(COLOR_PALETTE, 2, 3, 3);
  EXPECT_EQ((std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}), ChunkNames(*indexed));
  // The requested depth 2 becomes 4, and so the palette has 16 entries instead of 4.
  EXPECT_EQ(4, indexed->HeaderChunk()->BitDepth);
  EXPECT_EQ(16, indexed->ChunkList().Find<TChunkPLTE>()->EntryCount);
  indexed->SetTransparentColor(clBlack);  // entry 0 of the halftone palette
  EXPECT_EQ((std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}),
            ChunkNames(*indexed));
  EXPECT_EQ(ptmBit, indexed->TransparencyKind());
}

TEST(PngCodec, PaletteTransparencyWithOneTranslucentEntryCountsAsSingleColour) {
  // Nine bytes are three palette entries. In the first file their alphas are 255, 128 and 255, so
  // a single entry departs from opaque.
  const std::string base =
      Signature() + Chunk("IHDR", Header(1, 1, 8, 3)) + Chunk("PLTE", std::string(9, '\x40'));
  const std::string tail = Chunk("IDAT", Deflate(std::string(2, '\0'))) + Chunk("IEND", "");
  TPNGObject one, two;
  Load(one, base + Chunk("tRNS", "\xff\x80\xff") + tail);
  Load(two, base + Chunk("tRNS", "\x00\x80\xff") + tail);
  EXPECT_EQ(ptmBit, one.TransparencyKind());
  EXPECT_EQ(ptmPartial, two.TransparencyKind());
}

TEST(PngCodec, AlphaBlendsOverTheCanvasByItsFormula) {
  auto png = TPNGObject::CreateSized(COLOR_RGBALPHA, 8, 2, 1);
  png->SetPixels(0, 0, TColor(0x0000FF));  // red, alpha 128
  png->SetPixels(1, 0, TColor(0x00FF00));  // green, alpha 0
  png->HeaderChunk()->Image.AlphaRow(0)[0] = 128;
  png->HeaderChunk()->Image.AlphaRow(0)[1] = 0;
  TBitmap bitmap(4, 2);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, 4, 2});
  png->Draw(bitmap.Canvas(), TRect{0, 0, 4, 2});  // scaled ×2
  const QImage image = bitmap.Image();
  // Each channel is (alpha x source + (255 - alpha) x canvas + 255) / 256, rounded down. Green and
  // blue give (0 + 32385 + 255) / 256 = 127. The added 255 keeps full values full: red gives
  // (65025 + 255) / 256 = 255, where without it the result would be 254.
  const int blended = (128 * 0 + 127 * 255 + 255) / 256;
  // Pixel 1,1 lies in the left 2 x 2 block made from the red pixel. The OR sets the alpha byte, so
  // just the colours are compared.
  EXPECT_EQ(qRgb(255, blended, blended), image.pixel(1, 1) | 0xFF000000u);
  EXPECT_EQ(qRgb(255, 255, 255), image.pixel(3, 0) | 0xFF000000u);
}

// A canvas bound to a painter that scales by 2 (a caller's own painter): the
// blended picture covers the whole scaled rectangle, each source pixel 2 x 2.
TEST(PngCodec, AlphaBlendingFollowsTheCanvasScale) {
  auto png = TPNGObject::CreateSized(COLOR_RGBALPHA, 8, 2, 1);
  png->SetPixels(0, 0, TColor(0x0000FF));  // red, opaque
  png->SetPixels(1, 0, TColor(0x00FF00));  // green, alpha 128
  png->HeaderChunk()->Image.AlphaRow(0)[0] = 255;
  png->HeaderChunk()->Image.AlphaRow(0)[1] = 128;
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.scale(2, 2);
    // The canvas borrows the painter, so it is detached before the painter ends with the block,
    // and the image is read after both are done.
    TCanvas canvas;
    canvas.Attach(&painter);
    // The rectangle is in the painter's units: 2 x 1 there covers 4 x 2 pixels of the image.
    png->Draw(&canvas, TRect{0, 0, 2, 1});
    canvas.Detach();
  }
  // Alpha 128 over white gives 127 for red and blue, while green stays at 255.
  const int blended = (127 * 255 + 255) / 256;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(x < 2 ? qRgb(255, 0, 0) : qRgb(blended, 255, blended), image.pixel(x, y))
          << x << "," << y;
}

TEST(PngCodec, ResizeKeepsTheTopLeftAndMakesNewAlphaOpaque) {
  auto png = TPNGObject::CreateSized(COLOR_RGBALPHA, 8, 10, 10);
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 10; ++x) {
      // Colours x * 20 + y are different for each of the 100 pixels, so a shifted row or column
      // cannot go unnoticed.
      png->SetPixels(x, y, TColor(x * 20 + y));
      png->HeaderChunk()->Image.AlphaRow(y)[x] = Byte(x + y);
    }
  // One call widens and shortens the image, so rows must be copied by the old width into the new
  // row length.
  png->Resize(20, 5);
  EXPECT_EQ(20, png->Width());
  EXPECT_EQ(5, png->Height());
  for (Integer y = 0; y < 5; ++y)
    for (Integer x = 0; x < 10; ++x) {
      ASSERT_EQ(TColor(x * 20 + y), png->GetPixels(x, y));
      ASSERT_EQ(x + y, png->HeaderChunk()->Image.AlphaRow(y)[x]);
    }
  // Column 15 did not exist before. Alpha 0 there would make the new area invisible.
  EXPECT_EQ(255, png->HeaderChunk()->Image.AlphaRow(4)[15]);
  // Reading outside the image gives 0 instead of an error.
  EXPECT_EQ(0, png->GetPixels(-1, 0));
  png->SetPixels(20, 0, clWhite);  // outside: nothing happens
}

// An 8 × 2 greyscale file of depth 2 whose rows hold 0 1 2 3 0 1 2 3 and
// 1 2 3 0 1 2 3 0, written with Python's zlib.
TEST(PngCodec, TwoBitGreyShowsItsFourLevelsWithWhiteAsWhite) {
  QFile file(ORVEK_SOURCE_DIR "/tests/fixtures/png/grey-2bit.png");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  TPNGObject png;
  Load(png, bytes.toStdString());
  std::vector<int> levels;
  for (Integer x = 0; x < 4; ++x)
    levels.push_back(int(png.GetPixels(x, 0) & 0xFF));
  // Two-bit samples step by 255 / 3 = 85. As depth 2 is held as depth 4, the sample 3 must become
  // 15 there; left at 3 it would show as 3 x 17 = 51.
  EXPECT_EQ((std::vector<int>{0, 85, 170, 255}), levels);
  EXPECT_EQ(clWhite, png.GetPixels(2, 1));
  ExpectSameImage(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32),
                  png.ToQImage(), "grey-2bit.png");
}

// Files with a transparent colour, written with Python's zlib: a 2-bit grey
// (rows 0 1 2 3 0 1 2 3 and 1 2 3 0 1 2 3 0, key 2), a 16-bit grey (key
// 0x1234 among 0x1235, 0x1200, 0x12FF ...) and a 16-bit colour one (key
// 1234 5678 9ABC among colours differing from it in a low byte). Only the
// pixels equal to the key at the file's depth are transparent, as libpng
// reads them; saved and read again, they stay so.
TEST(PngCodec, TransparentColoursMatchAtTheFilesDepth) {
  // The keys are given at 8 bits a channel: the grey level 2 is 2 x 85 = 0xAA, and 16-bit samples
  // keep their high byte, so 1234 5678 9ABC gives red 12, green 56 and blue 9A. Four pixels match
  // in the first file because each of its two rows holds the level 2 twice.
  const struct {
    const char* name;
    int transparent;
    TColor key;
  } files[] = {{"grey-2bit-key.png", 4, TColor(0xAAAAAA)},
               {"grey-16bit-key.png", 2, TColor(0x121212)},
               {"rgb-16bit-key.png", 2, TColor(0x9A5612)}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    QFile file(ORVEK_SOURCE_DIR "/tests/fixtures/png/" + QString(f.name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string bytes = file.readAll().toStdString();
    const QImage expected = ReadWithLibpng(bytes);
    TPNGObject png;
    Load(png, bytes);
    ExpectSameImage(expected, png.ToQImage(), f.name);
    int transparent = 0;
    for (int y = 0; y < expected.height(); ++y)
      for (int x = 0; x < expected.width(); ++x)
        transparent += qAlpha(expected.pixel(x, y)) == 0;
    // Counting in libpng's picture makes sure the file really has transparent pixels; otherwise
    // the comparisons could pass without testing the key.
    EXPECT_EQ(transparent, f.transparent);
    EXPECT_EQ(png.TransparentColor(), f.key);

    // The second round matters for the 16-bit files: a saved key matched by high bytes alone would
    // turn 0x1235 transparent along with 0x1234.
    const std::string saved = Save(png);
    TPNGObject again;
    Load(again, saved);
    ExpectSameImage(expected, again.ToQImage(), f.name);
    ExpectSameImage(expected, ReadWithLibpng(saved), f.name);
  }
}

// A picture with a gamma chunk, copied (the picture editor's OK, a page
// background) and saved, reads back with the colours of the original.
TEST(PngCodec, ACopiedPictureKeepsItsColoursThroughItsGammaChunk) {
  std::string rgbRows, indexRows;
  // Both pictures are one pixel wide and 16 high, so each row is a filter byte of 0 and one pixel:
  // three colour bytes in the first, an index in the second.
  for (int i = 0; i < 16; ++i) {
    rgbRows += std::string{0, char(i * 16), char(i * 16 + 8), char(255 - i * 16)};
    indexRows += std::string{0, char(i)};
  }
  std::string palette;
  for (int i = 0; i < 16; ++i)
    palette += std::string{char(i * 16), char(i * 8), char(255 - i * 16)};
  // 100000 stands for a gamma of 1.0, as the chunk counts in units of 1/100000.
  const std::string gamma = Chunk("gAMA", Be32(100000));
  const std::string end = Chunk("IEND", "");
  const std::string files[] = {Signature() + Chunk("IHDR", Header(1, 16, 8, 2)) + gamma +
                                   Chunk("IDAT", Deflate(rgbRows)) + end,
                               Signature() + Chunk("IHDR", Header(1, 16, 8, 3)) + gamma +
                                   Chunk("PLTE", palette) + Chunk("IDAT", Deflate(indexRows)) +
                                   end};
  // One file has its colours in the pixels and the other in the palette. If a correction were
  // applied on loading and once more after saving, the colours of the second reading would drift
  // away from the first.
  for (const std::string& file : files) {
    TPNGObject original;
    Load(original, file);
    TPNGObject copy;
    copy.Assign(&original);
    TPNGObject again;
    Load(again, Save(copy));
    ExpectSameImage(original.ToQImage(), again.ToQImage(),
                    "colour type " + std::to_string(original.HeaderChunk()->ColorType));
  }
}

TEST(PngCodec, BitmapsConvertBothWays) {
  TPNGObject png;
  Load(png, LibpngFile(TPngSpec{2, 8, 9, 6}, 8));
  TBitmap bitmap;
  bitmap.Assign(&png);
  EXPECT_EQ(9, bitmap.Width());
  TPNGObject back;
  back.Assign(&bitmap);
  // A PNG made from a bitmap starts with a new chunk list, here with no transparency chunk.
  EXPECT_EQ((std::vector<std::string>{"IHDR", "IDAT", "IEND"}), ChunkNames(back));
  for (Integer y = 0; y < 6; ++y)
    for (Integer x = 0; x < 9; ++x)
      ASSERT_EQ(png.GetPixels(x, y), back.GetPixels(x, y));
}

TEST(PngCodec, TransparentColourSurvivesSavingForEveryColourKind) {
  for (Byte type : {COLOR_GRAYSCALE, COLOR_RGB, COLOR_PALETTE}) {
    auto png = TPNGObject::CreateSized(type, 8, 2, 2);
    // A grey image can hold only equal channels, so RGB alone gets a colour with three different
    // ones.
    const TColor color = type == COLOR_RGB ? TColor(0x123456) : TColor(0x333333);
    // Entry 7 is set to the exact colour, so that the palette has an entry to make transparent.
    if (type == COLOR_PALETTE)
      png->HeaderChunk()->Image.ColorTable[7] = {0x33, 0x33, 0x33, 0};
    png->SetTransparentColor(color);
    TPNGObject back;
    Load(back, Save(*png));
    EXPECT_EQ(ptmBit, back.TransparencyKind()) << int(type);
    EXPECT_EQ(color, back.TransparentColor()) << int(type);
  }
}

TEST(PngCodec, StreamsThatAskForADictionaryAreRefusedNotAwaited) {
  // 0xBB has the bit that announces a preset dictionary, and 0x78BB is a multiple of 31, so the
  // header itself is valid. The next four bytes name the dictionary. The length is passed because
  // of the embedded zeros.
  const std::string wantsDictionary("\x78\xBB\x00\x00\x00\x01\x03\x00", 8);
  const std::string ihdr = Chunk("IHDR", Header(2, 2, 8, 0));
  TPNGObject png;
  try {
    Load(png, Signature() + ihdr + Chunk("IDAT", wantsDictionary) + Chunk("IEND", ""));
    ADD_FAILURE();
  } catch (const EPNGZLIBError& e) {
    // zlib reports this as 2, a positive code. A loop that stopped just at negative ones would go
    // on asking for progress that cannot come.
    EXPECT_EQ(AnsiString(PngText::ZLIBError) + "need dictionary (2)", e.Message());
  }
  TPNGObject text;
  Load(text, Signature() + ihdr + Chunk("zTXt", std::string("Key\0\0", 5) + wantsDictionary) +
                 Chunk("IDAT", Deflate(std::string(6, '\0'))) + Chunk("IEND", ""));
  // In a text chunk the same stream is no reason to refuse the file; the text is simply left
  // empty.
  EXPECT_EQ("", text.ChunkList().Find<TChunkzTXt>()->Text);
}

// A zlib stream of `blocks` times 64 KiB of zeros, made without deflating
// them all: after a full flush every block of zeros compresses alike, so
// a megabyte of stream stands for a gigabyte of text, as in a hostile file.
std::string InflatingZeros(size_t blocks) {
  const std::string zeros(64 * 1024, '\0');
  z_stream z{};
  deflateInit(&z, 9);
  auto step = [&](size_t size, int flush) {
    // The 64 bytes beyond the bound leave room for what a flush adds.
    std::string out(compressBound(uLong(size)) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.resize(std::size_t(reinterpret_cast<char*>(z.next_out) - out.data()));
    return out;
  };
  // The first block carries the zlib header and is kept apart. The second has none, and after a
  // full flush it refers to nothing before it, so it can be repeated as often as needed.
  std::string stream = step(zeros.size(), Z_FULL_FLUSH);
  const std::string block = step(zeros.size(), Z_FULL_FLUSH);
  // Counting starts at 1 because the first block is already in the stream.
  for (size_t i = 1; i < blocks; ++i)
    stream += block;
  std::string end = step(0, Z_FINISH);
  deflateEnd(&z);
  // The Adler-32 of the whole text: zeros keep its low sum at 1 and add 1
  // to the high one per byte.
  const Cardinal high = Cardinal((uint64_t(blocks) * zeros.size()) % 65521);
  // The encoder has seen just two blocks, so its checksum does not fit the repeated stream and is
  // replaced. For 16 blocks the high half is 1048576 % 65521 = 240, which gives the bytes 00 F0 00
  // 01.
  end.replace(end.size() - 4, 4, Be32((high << 16) | 1));
  return stream + end;
}

// A compressed text chunk is read only up to a megabyte of text: one that
// inflates beyond it (a 256 KB chunk of 256 MB of text) is left unread in a
// moment, and the picture loads from its file as always. A text chunk of
// the international kind is kept as it stands, never inflated.
TEST(PngCodec, ATextChunkInflatingBeyondAMegabyteIsLeftUnread) {
  const std::string header = Signature() + Chunk("IHDR", Header(37, 19, 8, 2));
  std::string pixels;
  for (int row = 0; row < 19; ++row)
    pixels += '\0' + std::string(37 * 3, '\x40');
  const std::string rows = Chunk("IDAT", Deflate(pixels)) + Chunk("IEND", "");
  // A block is 64 KiB, so 16 blocks make exactly the megabyte still read and 17 the first size
  // beyond it; 4096 blocks make 256 MB. Text over the limit is dropped whole, not cut to a
  // megabyte.
  const struct {
    const char* what;
    std::string chunk;
    size_t text;  // the text read from a zTXt chunk
  } cases[] = {
      {"zTXt of 1 MB", Chunk("zTXt", std::string("Comment\0\0", 9) + InflatingZeros(16)), 1 << 20},
      {"zTXt of 1 MB and 64 KB", Chunk("zTXt", std::string("Comment\0\0", 9) + InflatingZeros(17)),
       0},
      {"zTXt of 256 MB", Chunk("zTXt", std::string("Comment\0\0", 9) + InflatingZeros(4096)), 0},
      {"iTXt of 256 MB",
       Chunk("iTXt", std::string("XML:com.adobe.xmp\0\1\0\0\0", 22) + InflatingZeros(4096)), 0},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath("picture.png");
    QFile file(path);
    // The cases share one path, so the file is emptied before each is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string bytes = header + c.chunk + rows;
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    TPicture picture;
    QElapsedTimer timer;
    // The clock starts after the file is built, so it measures the loading alone. Inflating the
    // whole text would show up here.
    timer.start();
    picture.LoadFromFile(FromQPath(path));
    EXPECT_LT(timer.elapsed(), 1000) << "milliseconds to load";
    auto* png = dynamic_cast<TPNGObject*>(picture.Graphic());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(37, png->Width());
    EXPECT_EQ(19, png->Height());
    // The bottom right pixel is the last one decoded, so its colour shows that the image data
    // after the text chunk was read to the end.
    EXPECT_EQ(QColor(0x40, 0x40, 0x40).rgb(), png->ToQImage().pixel(36, 18));
    // The iTXt case has no chunk of this class, so its text is not checked.
    if (auto* text = png->ChunkList().Find<TChunkzTXt>()) {
      EXPECT_EQ(c.text, text->Text.size());
    }
  }
}

// A file libpng wrote, cut short as a broken download leaves it, is refused
// with the codec's error wherever it ends; bytes another program appended
// after its end change nothing.
TEST(PngCodec, AFileCutShortIsRefusedAndBytesAfterItsEndAreIgnored) {
  TPngSpec spec;
  spec.Width = 37;
  spec.Height = 21;
  spec.ColorType = 2;
  spec.BitDepth = 8;
  const std::string whole = LibpngFile(spec, 7);
  const QImage expected = ReadWithLibpng(whole);
  // The cuts fall at different stages: 20 is inside the IHDR data, 40 is just after IHDR ends at
  // 33 and inside the next chunk's length and name, half is further on, 12 bytes less drops
  // exactly the empty IEND chunk, and one byte less breaks its CRC.
  for (size_t length :
       {size_t(20), size_t(40), whole.size() / 2, whole.size() - 12, whole.size() - 1}) {
    SCOPED_TRACE(length);
    TPNGObject png;
    EXPECT_THROW(Load(png, whole.substr(0, length)), Exception);
  }
  TPNGObject png;
  // Reading stops at IEND, so the text behind it is not taken for another chunk.
  Load(png, whole + std::string("trailing bytes of another program"));
  ExpectSameImage(expected, png.ToQImage().convertToFormat(expected.format()),
                  "with trailing bytes");
}
