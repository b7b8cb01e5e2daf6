#include "report/output/ktxPictureWriters.h"

#include <QMimeDatabase>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/runtime/CodePages.h"
#include "report/engine/ktxPNG.h"

namespace {

// Copies the source drawn over the key colour into a new 24-bit bitmap.
std::unique_ptr<TBitmap> OverKeyColor(TBitmap* source, TColor fill) {
  auto copy = std::make_unique<TBitmap>(source->Width(), source->Height());
  copy->SetPixelFormat(pf24bit);
  copy->Canvas()->Brush()->SetColor(fill);
  copy->Canvas()->FillRect(TRect{0, 0, source->Width(), source->Height()});
  copy->Canvas()->Draw(0, 0, source);
  return copy;
}

void SaveAsPng(TBitmap* bitmap, TStream* stream) {
  auto png =
      TPNGObject::CreateSized(COLOR_RGB, 8, Cardinal(bitmap->Width()), Cardinal(bitmap->Height()));
  png->SetTransparentColor(PictureKeyColor);
  const QImage image =
      OverKeyColor(bitmap, PictureKeyColor)->Image().convertToFormat(QImage::Format_RGB32);
  TPNGHeldImage& held = png->HeaderChunk()->Image;
  for (Integer y = 0; y < held.Height; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    Byte* d = held.Row(y);
    for (Integer x = 0; x < held.Width; ++x) {
      d[3 * x] = Byte(qBlue(s[x]));
      d[3 * x + 1] = Byte(qGreen(s[x]));
      d[3 * x + 2] = Byte(qRed(s[x]));
    }
  }
  png->SaveToStream(stream);
}

// Little-endian numbers of the metafile formats.
void PutWord(std::string& bytes, Cardinal value) {
  bytes += char(value & 0xFF);
  bytes += char((value >> 8) & 0xFF);
}

void PutDWord(std::string& bytes, Cardinal value) {
  PutWord(bytes, value & 0xFFFF);
  PutWord(bytes, value >> 16);
}

constexpr Cardinal kSourceCopy = 0x00CC0020;  // the raster operation that copies
constexpr Cardinal kDibHeaderSize = 40;

// The picture as a packed device-independent bitmap: the header of a 24-bit
// picture of 96 dots per inch, then its rows from the bottom up, each padded
// to four bytes.
std::string PackedDib(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const Cardinal rowSize = (Cardinal(image.width()) * 3 + 3) & ~3u;
  std::string bytes;
  for (Cardinal v : {kDibHeaderSize, Cardinal(image.width()), Cardinal(image.height())})
    PutDWord(bytes, v);
  PutWord(bytes, 1);   // planes
  PutWord(bytes, 24);  // bits per pixel
  // Not compressed, the size of the pixels, pixels per metre, no colour table.
  for (Cardinal v : {0u, rowSize * Cardinal(image.height()), 3780u, 3780u, 0u, 0u})
    PutDWord(bytes, v);
  for (int y = image.height() - 1; y >= 0; --y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const size_t end = bytes.size() + rowSize;
    for (int x = 0; x < image.width(); ++x) {
      bytes += char(qBlue(row[x]));
      bytes += char(qGreen(row[x]));
      bytes += char(qRed(row[x]));
    }
    bytes.resize(end, '\0');
  }
  return bytes;
}

// An enhanced metafile whose one drawing record stretches the picture over
// its bounds. The reference device has 96 dots per inch, as the screen the
// picture's pixels were counted on.
std::string EnhancedMetafile(const QImage& image) {
  const std::string dib = PackedDib(image);
  const Integer width = image.width(), height = image.height();
  constexpr Cardinal kHeaderSize = 108, kStretchHeaderSize = 80, kEndSize = 20;
  const Cardinal stretchSize = kStretchHeaderSize + Cardinal(dib.size());
  const auto hundredthsOfMm = [](Integer pixels) {
    return Integer(std::lround(pixels * 2540 / 96.0));
  };
  std::string bytes;
  PutDWord(bytes, 1);  // the header record
  PutDWord(bytes, kHeaderSize);
  // The bounds in pixels and the frame in 0.01 mm, both inclusive.
  for (Integer v :
       {0, 0, width - 1, height - 1, 0, 0, hundredthsOfMm(width) - 1, hundredthsOfMm(height) - 1})
    PutDWord(bytes, Cardinal(v));
  PutDWord(bytes, 0x464D4520);  // " EMF"
  PutDWord(bytes, 0x00010000);  // the version
  PutDWord(bytes, kHeaderSize + stretchSize + kEndSize);
  PutDWord(bytes, 3);  // records
  PutWord(bytes, 1);   // handles: the reserved one alone
  PutWord(bytes, 0);
  // No description, no palette; the reference device of 960 pixels over
  // 254 mm each way; no pixel format, no OpenGL; its size in micrometres.
  for (Cardinal v : {0u, 0u, 0u, 960u, 960u, 254u, 254u, 0u, 0u, 0u, 254000u, 254000u})
    PutDWord(bytes, v);

  PutDWord(bytes, 81);  // the stretch-DIB-bits record
  PutDWord(bytes, stretchSize);
  // Its bounds; the destination's origin; the source rectangle.
  for (Integer v : {0, 0, width - 1, height - 1, 0, 0, 0, 0, width, height})
    PutDWord(bytes, Cardinal(v));
  // Where the bitmap's header and its pixels lie in the record and their
  // sizes; RGB colours; the copy; the destination's size.
  for (Cardinal v :
       {kStretchHeaderSize, kDibHeaderSize, kStretchHeaderSize + kDibHeaderSize,
        Cardinal(dib.size()) - kDibHeaderSize, 0u, kSourceCopy, Cardinal(width), Cardinal(height)})
    PutDWord(bytes, v);
  bytes += dib;

  // The end record: no palette entries, their offset, the record's size.
  for (Cardinal v : {14u, kEndSize, 0u, 16u, kEndSize})
    PutDWord(bytes, v);
  return bytes;
}

// A placeable Windows metafile: its header gives the picture's box in units
// of 1/96 inch; the window spans the picture in pixels and one stretch-DIB
// record draws it. The format's numbers have 16 bits: a side above 32767
// pixels raises ERangeError.
std::string WindowsMetafile(const QImage& image) {
  const Integer width = image.width(), height = image.height();
  if (width > 32767 || height > 32767)
    throw ERangeError("Range check error");
  const std::string dib = PackedDib(image);
  const Cardinal stretchWords = 14 + Cardinal(dib.size()) / 2;
  std::string bytes;
  PutDWord(bytes, 0x9AC6CDD7);                    // the placeable header's key
  for (Integer v : {0, 0, 0, width, height, 96})  // handle, box, units per inch
    PutWord(bytes, Cardinal(v));
  PutDWord(bytes, 0);
  Cardinal checksum = 0;
  for (size_t i = 0; i < bytes.size(); i += 2)
    checksum ^= Cardinal(Byte(bytes[i])) | Cardinal(Byte(bytes[i + 1])) << 8;
  PutWord(bytes, checksum);

  // The header: in memory, of 9 words, version 3; the size in words, no
  // objects, the largest record.
  for (Cardinal v : {1u, 9u, 0x0300u})
    PutWord(bytes, v);
  PutDWord(bytes, 9 + 5 + 5 + 4 + stretchWords + 3);
  PutWord(bytes, 0);
  PutDWord(bytes, stretchWords);
  PutWord(bytes, 0);
  // Records: the size in words, the function, the parameters (y before x).
  const auto record = [&](Cardinal words, Cardinal function,
                          std::initializer_list<Integer> words16) {
    PutDWord(bytes, words);
    PutWord(bytes, function);
    for (Integer v : words16)
      PutWord(bytes, Cardinal(v));
  };
  record(5, 0x020B, {0, 0});           // the window's origin
  record(5, 0x020C, {height, width});  // its extent
  record(4, 0x0107, {3});              // stretching drops whole rows and columns
  PutDWord(bytes, stretchWords);       // the stretch-DIB record
  PutWord(bytes, 0x0F43);
  PutDWord(bytes, kSourceCopy);
  // RGB colours; the source rectangle; the destination.
  for (Integer v : {0, height, width, 0, 0, height, width, 0, 0})
    PutWord(bytes, Cardinal(v));
  bytes += dib;
  record(3, 0x0000, {});  // the end
  return bytes;
}

// A metafile holds the picture's pixels as a bitmap; what the picture leaves
// unpainted is white, as a metafile names no transparent colour.
void SaveAsMetafile(TBitmap* bitmap, TStream* stream, bool enhanced) {
  const QImage image = OverKeyColor(bitmap, clWhite)->Image();
  const std::string bytes = enhanced ? EnhancedMetafile(image) : WindowsMetafile(image);
  stream->WriteBuffer(bytes.data(), LongInt(bytes.size()));
}

// The LZW compressor of the GIF writer, with its open-addressing hash of
// 5003 slots, codes of 9 to 12 bits and packets of up to 254 bytes.
class TGifCompressor {
 public:
  explicit TGifCompressor(TStream* stream) : FStream(stream) {}

  void Compress(const std::vector<Byte>& pixels) {
    constexpr Integer kHashSize = 5003;
    Integer hashShift = 0;
    for (Integer code = kHashSize; code < 65536; code *= 2)
      ++hashShift;
    hashShift = 8 - hashShift;
    ClearHash();
    Output(kClearCode);
    if (pixels.empty()) {
      Output(kEndCode);
      return;
    }
    Integer ent = pixels[0];
    for (size_t n = 1; n < pixels.size(); ++n) {
      const Integer c = pixels[n];
      const Integer f = (c << 12) + ent;
      Integer i = (c << hashShift) ^ ent;
      if (FHash[i] == f) {
        ent = FCodes[i];
        continue;
      }
      if (FHash[i] >= 0) {
        const Integer step = i == 0 ? 1 : kHashSize - i;
        bool found = false;
        do {
          i -= step;
          if (i < 0)
            i += kHashSize;
          if (FHash[i] == f) {
            ent = FCodes[i];
            found = true;
            break;
          }
        } while (FHash[i] > 0);
        if (found)
          continue;
      }
      Output(ent);
      if (FFreeCode < 4096) {
        FCodes[i] = FFreeCode++;
        FHash[i] = f;
      } else {
        ClearHash();
        FFreeCode = kClearCode + 2;
        FClearFlag = true;
        Output(kClearCode);
      }
      ent = c;
    }
    Output(ent);
    Output(kEndCode);
  }

 private:
  static constexpr Integer kClearCode = 256;
  static constexpr Integer kEndCode = 257;

  void ClearHash() { FHash.fill(-1); }

  void Output(Integer code) {
    FAccumulator &= (1u << FBitCount) - 1;
    FAccumulator = FBitCount > 0 ? FAccumulator | (Cardinal(code) << FBitCount) : Cardinal(code);
    FBitCount += FCodeWidth;
    while (FBitCount >= 8) {
      CharOut(Byte(FAccumulator & 0xFF));
      FAccumulator >>= 8;
      FBitCount -= 8;
    }
    if (FFreeCode > FMaxCode || FClearFlag) {
      if (FClearFlag) {
        FCodeWidth = 9;
        FMaxCode = 511;
        FClearFlag = false;
      } else {
        ++FCodeWidth;
        FMaxCode = FCodeWidth == 12 ? 4096 : (1 << FCodeWidth) - 1;
      }
    }
    if (code == kEndCode) {
      while (FBitCount > 0) {
        CharOut(Byte(FAccumulator & 0xFF));
        FAccumulator >>= 8;
        FBitCount -= 8;
      }
      FlushPacket();
    }
  }

  void CharOut(Byte c) {
    FPacket[FPacketCount++] = c;
    if (FPacketCount >= 254)
      FlushPacket();
  }

  void FlushPacket() {
    if (FPacketCount == 0)
      return;
    const Byte count = Byte(FPacketCount);
    FStream->WriteBuffer(&count, 1);
    FStream->WriteBuffer(FPacket.data(), FPacketCount);
    FPacketCount = 0;
  }

  TStream* FStream;
  std::array<Integer, 5003> FHash{};
  std::array<Integer, 5003> FCodes{};
  Integer FCodeWidth = 9;
  Integer FMaxCode = 511;
  Integer FFreeCode = kClearCode + 2;
  bool FClearFlag = false;
  Cardinal FAccumulator = 0;
  Integer FBitCount = 0;
  std::array<Byte, 256> FPacket{};
  Integer FPacketCount = 0;
};

void WriteWord(TStream* stream, Integer value) {
  if (value < 0 || value > 65535)
    throw ERangeError("Range check error");
  const Byte bytes[2] = {Byte(value), Byte(value >> 8)};
  stream->WriteBuffer(bytes, 2);
}

void WriteBytes(TStream* stream, std::initializer_list<Byte> bytes) {
  for (Byte b : bytes)
    stream->WriteBuffer(&b, 1);
}

}  // namespace

AnsiString PictureTypeExt(TktxPictureType pictureType) {
  switch (pictureType) {
    case gpPNG:
      return "png";
    case gpBMP:
      return "bmp";
    case gpEMF:
      return "emf";
    case gpWMF:
      return "wmf";
    case gpJPG:
      return "jpg";
    case gpGIF:
      return "gif";
  }
  return "";
}

void SaveGraphicAs(TBitmap* bitmap, TStream* stream, TktxPictureType pictureType) {
  switch (pictureType) {
    case gpPNG:
      SaveAsPng(bitmap, stream);
      break;
    case gpBMP: {
      auto copy = OverKeyColor(bitmap, PictureKeyColor);
      copy->SetTransparentColor(PictureKeyColor);
      copy->SaveToStream(stream);
      break;
    }
    case gpEMF:
    case gpWMF:
      SaveAsMetafile(bitmap, stream, pictureType == gpEMF);
      break;
    case gpJPG: {
      TJPEGImage jpeg;
      jpeg.SetImage(OverKeyColor(bitmap, clWhite)->Image());
      jpeg.SaveToStream(stream);
      break;
    }
    case gpGIF: {
      auto copy = OverKeyColor(bitmap, clWhite);
      WriteGif(stream, copy.get());
      break;
    }
  }
}

void SaveGraphicAs(TGraphic* graphic, TStream* stream, TktxPictureType pictureType) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
    SaveGraphicAs(bitmap, stream, pictureType);
    return;
  }
  // Drawn over the key colour, so that what the graphic leaves unpainted
  // stays transparent in a PNG; the other formats show it white.
  TBitmap bitmap(graphic->Width(), graphic->Height());
  bitmap.SetPixelFormat(pf24bit);
  bitmap.Canvas()->Brush()->SetColor(pictureType == gpPNG || pictureType == gpBMP ? PictureKeyColor
                                                                                  : clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, graphic->Width(), graphic->Height()});
  bitmap.Canvas()->Draw(0, 0, graphic);
  SaveGraphicAs(&bitmap, stream, pictureType);
}

void SaveGraphicToFile(TGraphic* graphic, const AnsiString& fileName, TktxPictureType pictureType) {
  TFileStream file(fileName, fmCreate);
  SaveGraphicAs(graphic, &file, pictureType);
}

void SaveGraphicToFile(TBitmap* bitmap, const AnsiString& fileName, TktxPictureType pictureType) {
  TFileStream file(fileName, fmCreate);
  SaveGraphicAs(bitmap, &file, pictureType);
}

void WriteGif(TStream* stream, TBitmap* bitmap) {
  const Integer width = bitmap->Width(), height = bitmap->Height();
  bitmap->SetPixelFormat(pf8bit);
  stream->WriteBuffer("GIF89a", 6);
  WriteWord(stream, width);
  WriteWord(stream, height);
  WriteBytes(stream, {231, 0, 0});
  const QVector<QRgb> table = bitmap->Image().colorTable();
  for (Integer i = 0; i < 256; ++i) {
    const QRgb c = i < table.size() ? table[i] : 0;
    WriteBytes(stream, {Byte(qRed(c)), Byte(qGreen(c)), Byte(qBlue(c))});
  }
  WriteBytes(stream, {'!', 249, 4, 0, 0, 0, 0, 0});
  WriteBytes(stream, {'!', 254, 6});
  stream->WriteBuffer("Ketrel", 6);
  WriteBytes(stream, {0, ','});
  WriteWord(stream, 0);
  WriteWord(stream, 0);
  WriteWord(stream, width);
  WriteWord(stream, height);
  WriteBytes(stream, {0, 8});
  std::vector<Byte> pixels;
  pixels.reserve(size_t(width) * height);
  for (Integer y = 0; y < height; ++y) {
    const Byte* row = static_cast<const Byte*>(bitmap->ScanLine(y));
    pixels.insert(pixels.end(), row, row + width);
  }
  TGifCompressor(stream).Compress(pixels);
  WriteBytes(stream, {0, ';'});
}

void DeleteFolderTree(const AnsiString& folder) {
  std::error_code error;
  std::filesystem::remove_all(ToNativePath(folder), error);
}

AnsiString ContentTypeOf(const AnsiString& extension) {
  const QString suffix = ToQString(extension).remove(0, extension.starts_with('.') ? 1 : 0);
  if (suffix.isEmpty())
    return "";
  const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName("file." + suffix);
  return types.isEmpty() ? AnsiString() : FromQString(types.first().name());
}
