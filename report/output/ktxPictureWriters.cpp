#include "report/output/ktxPictureWriters.h"

#include <QMimeDatabase>
#include <array>
#include <cstring>
#include <filesystem>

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

void SaveAsMetafile(TBitmap* bitmap, TStream* stream, bool enhanced) {
  TMetafile metafile;
  metafile.SetWidth(bitmap->Width());
  metafile.SetHeight(bitmap->Height());
  metafile.SetEnhanced(enhanced);
  {
    TMetafileCanvas canvas(&metafile, nullptr);
    canvas.Draw(0, 0, bitmap);
  }
  metafile.SaveToStream(stream);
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
  if (auto* metafile = dynamic_cast<TMetafile*>(graphic);
      metafile && (pictureType == gpEMF || pictureType == gpWMF)) {
    metafile->SaveToStream(stream);
    return;
  }
  // Drawn over the key colour, so that what the graphic leaves unpainted
  // stays transparent in a PNG.
  TBitmap bitmap(graphic->Width(), graphic->Height());
  bitmap.SetPixelFormat(pf24bit);
  bitmap.Canvas()->Brush()->SetColor(PictureKeyColor);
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
