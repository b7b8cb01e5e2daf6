// The engine's PNG image: a graphic held as a device-independent bitmap with
// an optional alpha plane, read from and written to a list of PNG chunks.
// The chunk layer (this file's first half, ktxPNG.cpp) keeps, checks and
// places the chunks; the image data (ktxPNGData.cpp) decodes, encodes, draws
// and converts the pixels.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/runtime/Sets.h"
#include "platform/runtime/Streams.h"
#include "platform/ui/Graphics.h"

RUNTIME_EXCEPTION(EPNGInvalidFileHeader, Exception)
RUNTIME_EXCEPTION(EPNGIHDRNotFirst, Exception)
RUNTIME_EXCEPTION(EPngUnexpectedEnd, Exception)
RUNTIME_EXCEPTION(EPngInvalidCRC, Exception)
RUNTIME_EXCEPTION(EPngInvalidIHDR, Exception)
// Its message is the picture system's size refusal (PictureSizeRefusal).
RUNTIME_EXCEPTION(EPNGSizeExceeds, Exception)
RUNTIME_EXCEPTION(EPNGUnknownCompression, Exception)
RUNTIME_EXCEPTION(EPNGUnknownInterlace, Exception)
RUNTIME_EXCEPTION(EPNGUnknownCriticalChunk, Exception)
RUNTIME_EXCEPTION(EPNGNoImageData, Exception)
RUNTIME_EXCEPTION(EPNGInvalidPalette, Exception)
RUNTIME_EXCEPTION(EPNGMissingMultipleIDAT, Exception)
RUNTIME_EXCEPTION(EPNGZLIBError, Exception)
RUNTIME_EXCEPTION(EPngError, Exception)
RUNTIME_EXCEPTION(EPNGOutMemory, Exception)
RUNTIME_EXCEPTION(EPNGCannotChangeTransparent, Exception)
RUNTIME_EXCEPTION(EPNGHeaderNotPresent, Exception)
RUNTIME_EXCEPTION(EPNGInvalidNewSize, Exception)
RUNTIME_EXCEPTION(EPNGInvalidSpec, Exception)

// The messages of the errors above.
namespace PngText {
extern const char* const InvalidFileHeader;
extern const char* const IHDRNotFirst;
extern const char* const UnexpectedEnd;
extern const char* const InvalidCRC;
extern const char* const InvalidIHDR;
extern const char* const UnknownCompression;
extern const char* const UnknownInterlace;
extern const char* const UnknownCriticalChunk;
extern const char* const NoImageData;
extern const char* const InvalidPalette;
extern const char* const MissingMultipleIDAT;
extern const char* const ZLIBError;
extern const char* const ExistentCriticalChunk;
extern const char* const InvalidImageForNewChunk;
extern const char* const ChunksNotCompatible;
extern const char* const NoSuchPaletteEntry;
extern const char* const OutMemory;
extern const char* const CannotChangeTransparent;
extern const char* const HeaderNotPresent;
extern const char* const InvalidNewSize;
extern const char* const InvalidSpec;
}  // namespace PngText

// PNG colour types.
inline constexpr Byte COLOR_GRAYSCALE = 0;
inline constexpr Byte COLOR_RGB = 2;
inline constexpr Byte COLOR_PALETTE = 3;
inline constexpr Byte COLOR_GRAYSCALEALPHA = 4;
inline constexpr Byte COLOR_RGBALPHA = 6;

enum class TFilter { pfNone, pfSub, pfUp, pfAverage, pfPaeth };
using enum TFilter;
using TFilters = TSet<TFilter, 8>;

enum class TPNGTransparencyKind { ptmNone, ptmBit, ptmPartial };
using enum TPNGTransparencyKind;

class TPNGObject;
class TChunk;

// The chunks of an image in file order; the image owns them.
class TPNGList {
 public:
  explicit TPNGList(TPNGObject* owner) : FOwner(owner) {}
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // nullptr outside the list.
  TChunk* Item(Integer index) const;
  // The first chunk of the class or of a class derived from it.
  TChunk* FindChunk(TClass chunkClass) const;
  template <class T>
  T* Find() const {
    return static_cast<T*>(FindChunk(T::StaticClass()));
  }
  // Creates a chunk of the class for the image and places it by the rules of
  // its kind; nullptr when the place rule leaves no place for it.
  TChunk* AddChunkOfClass(TClass chunkClass);
  template <class T>
  T* Add() {
    return static_cast<T*>(AddChunkOfClass(T::StaticClass()));
  }
  void Append(std::unique_ptr<TChunk> chunk) { FItems.push_back(std::move(chunk)); }
  void Clear() { FItems.clear(); }
  Integer IndexOf(const TChunk* chunk) const;

 private:
  // Inserts when position < Count or the list is empty; else nothing.
  bool InsertAt(std::unique_ptr<TChunk>& chunk, Integer position);
  TPNGObject* FOwner;
  std::vector<std::unique_ptr<TChunk>> FItems;
};

// A chunk: its four-letter name and its data. A plain TChunk keeps any
// ancillary chunk the codec does not know and writes it back unchanged.
class TChunk : public TObject {
  RUNTIME_CLASS(TChunk, TObject)
 public:
  explicit TChunk(TPNGObject* owner);

  // The name of a chunk class: its class name without "TChunk".
  static AnsiString ChunkNameOf(TClass chunkClass);
  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& value) { FName = value; }
  TPNGObject* Owner() const { return FOwner; }

  Integer DataSize() const { return static_cast<Integer>(FData.size()) - 1; }
  void SetDataSize(Integer size) { FData.resize(size + 1); }
  Byte* Data() { return FData.data(); }
  const Byte* Data() const { return FData.data(); }

  virtual void CopyChunk(const TChunk* source);
  // Reads size bytes of data and the CRC; a mismatch raises EPngInvalidCRC.
  virtual bool ReadChunk(TStream* stream, const AnsiString& name, Integer size);
  virtual bool WriteChunk(TStream* stream) { return EmitChunk(stream); }
  // Length, name, data and CRC, as they stand.
  bool EmitChunk(TStream* stream);

 protected:
  void RequireSameClass(const TChunk* source) const;
  AnsiString FName;
  std::vector<Byte> FData;
  TPNGObject* FOwner;

  friend class TPNGObject;
};

// The held image: a bottom-up device-independent bitmap (rows of RowStride
// bytes, colours blue, green, red), its colour table, and for the colour
// types with alpha a top-down plane of one alpha byte per pixel.
struct TPNGHeldImage {
  Integer Width = 0;
  Integer Height = 0;
  Integer BitsPerPixel = 0;
  Integer RowStride = 0;
  std::vector<Byte> Pixels;
  // Colour table (blue, green, red, reserved) and the number of its entries.
  std::array<std::array<Byte, 4>, 256> ColorTable{};
  Integer ColorCount = 0;
  bool UsesPalette = false;
  std::vector<Byte> AlphaPlane;

  Byte* Row(Integer row) { return Pixels.data() + size_t(Height - 1 - row) * RowStride; }
  const Byte* Row(Integer row) const {
    return Pixels.data() + size_t(Height - 1 - row) * RowStride;
  }
  Byte* AlphaRow(Integer row) {
    return AlphaPlane.empty() ? nullptr : AlphaPlane.data() + size_t(row) * Width;
  }
  const Byte* AlphaRow(Integer row) const {
    return AlphaPlane.empty() ? nullptr : AlphaPlane.data() + size_t(row) * Width;
  }
};

class TChunkIHDR : public TChunk {
  RUNTIME_CLASS(TChunkIHDR, TChunk)
 public:
  using TChunk::TChunk;
  Cardinal Width = 0;
  Cardinal Height = 0;
  Byte BitDepth = 0;
  Byte ColorType = 0;
  Byte CompressionMethod = 0;
  Byte FilterMethod = 0;
  Byte InterlaceMethod = 0;
  TPNGHeldImage Image;

  void CopyChunk(const TChunk* source) override;
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
  bool WriteChunk(TStream* stream) override;
  // Builds the held image for the header (releasing an earlier one).
  void PrepareImage();
  void ReleaseImage() { Image = TPNGHeldImage(); }
  // A grey or truecolour image whose file names a transparent colour holds
  // its key mask in the alpha plane: 0 where a pixel's samples equal the
  // key at the file's full depth, 255 elsewhere (held samples of 16-bit
  // images keep their high byte only, so a colour compare would take
  // neighbours of the key along).
  void PrepareKeyMask();
  // The grey palette of 2^bits entries through the decoding gamma.
  void BuildGreyPalette(Integer entries);
};

class TChunkPLTE : public TChunk {
  RUNTIME_CLASS(TChunkPLTE, TChunk)
 public:
  using TChunk::TChunk;
  Integer EntryCount = 0;
  void CopyChunk(const TChunk* source) override;
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
  bool WriteChunk(TStream* stream) override;
};

class TChunktRNS : public TChunk {
  RUNTIME_CLASS(TChunktRNS, TChunk)
 public:
  using TChunk::TChunk;
  std::array<Byte, 256> AlphaValues{};
  bool SingleColor = false;
  void CopyChunk(const TChunk* source) override;
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
  bool WriteChunk(TStream* stream) override;
  // The grey or truecolour key: the sample of channel 0..2 as stored.
  Cardinal KeySample(Integer channel) const;
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
};

class TChunkgAMA : public TChunk {
  RUNTIME_CLASS(TChunkgAMA, TChunk)
 public:
  explicit TChunkgAMA(TPNGObject* owner);
  Cardinal Gamma() const;
  void SetGamma(Cardinal value);
  void CopyChunk(const TChunk* source) override;
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
};

class TChunkIDAT : public TChunk {
  RUNTIME_CLASS(TChunkIDAT, TChunk)
 public:
  using TChunk::TChunk;
  // Decodes the whole image, across the IDAT chunks that follow this one.
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
  // Encodes the whole held image into IDAT chunks.
  bool WriteChunk(TStream* stream) override;
};

class TChunkIEND : public TChunk {
  RUNTIME_CLASS(TChunkIEND, TChunk)
 public:
  using TChunk::TChunk;
};

class TChunkpHYs : public TChunk {
  RUNTIME_CLASS(TChunkpHYs, TChunk)
 public:
  using TChunk::TChunk;
  Cardinal PixelsPerUnitX = 0;
  Cardinal PixelsPerUnitY = 0;
  Byte UnitSpecifier = 0;
  void CopyChunk(const TChunk* source) override;
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
  bool WriteChunk(TStream* stream) override;
};

class TChunktIME : public TChunk {
  RUNTIME_CLASS(TChunktIME, TChunk)
 public:
  using TChunk::TChunk;
  Word Year = 0;
  Byte Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
  void CopyChunk(const TChunk* source) override;
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
  bool WriteChunk(TStream* stream) override;
};

class TChunktEXt : public TChunk {
  RUNTIME_CLASS(TChunktEXt, TChunk)
 public:
  using TChunk::TChunk;
  AnsiString Keyword;
  AnsiString Text;
  void CopyChunk(const TChunk* source) override;
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
  bool WriteChunk(TStream* stream) override;
};

class TChunkzTXt : public TChunktEXt {
  RUNTIME_CLASS(TChunkzTXt, TChunktEXt)
 public:
  using TChunktEXt::TChunktEXt;
  bool ReadChunk(TStream* stream, const AnsiString& name, Integer size) override;
  bool WriteChunk(TStream* stream) override;
};

// The process-wide registry of chunk classes, filled at start-up in the
// order IEND, IHDR, IDAT, PLTE, gAMA, tRNS, pHYs, tIME, tEXt, zTXt.
void RegisterChunkClass(TClass chunkClass, std::unique_ptr<TChunk> (*create)(TPNGObject*));
// The registered class whose name is exactly name, else a plain TChunk
// named by it.
std::unique_ptr<TChunk> CreateChunkForName(TPNGObject* owner, const AnsiString& name);

class TPNGObject : public TGraphic {
  RUNTIME_CLASS(TPNGObject, TGraphic)
 public:
  TPNGObject();
  ~TPNGObject() override;
  // A new blank image; EPNGInvalidSpec for a combination PNG does not have.
  static std::unique_ptr<TPNGObject> CreateSized(Byte colorType, Byte bitDepth, Cardinal width,
                                                 Cardinal height);

  TFilters EncodeFilters{pfSub};
  Integer DeflateLevel = 7;
  Byte InterlaceKind = 0;
  Integer MaxDataChunkSize = 65535;
  std::array<Byte, 256> DecodeGamma{};
  std::array<Byte, 256> EncodeGamma{};
  bool Building = false;

  TPNGList& ChunkList() { return FChunkList; }
  const TPNGList& ChunkList() const { return FChunkList; }

  // TGraphic.
  void Assign(TPersistent* source) override;
  bool Empty() const override { return FChunkList.Count() == 0; }
  Integer Width() const override;
  Integer Height() const override;
  void SetWidth(Integer value) override;
  void SetHeight(Integer value) override;
  bool Transparent() const override { return TransparencyKind() != ptmNone; }
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;

  bool HasHeader() const;
  TChunkIHDR* HeaderChunk() const;
  TPNGTransparencyKind TransparencyKind() const;
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  void ClearChunks();
  void AssignPNG(const TPNGObject* source);
  void ResetGamma();

  virtual TColor GetPixels(Integer x, Integer y) const;
  virtual void SetPixels(Integer x, Integer y, TColor color);
  void Resize(Integer newWidth, Integer newHeight);
  // The held image drawn onto a bitmap of its size (24-bit for alpha
  // images, else the format of the bit depth).
  void AssignToBitmap(TBitmap* bitmap) const;
  TPixelFormat BitmapPixelFormat() const;
  void AssignBitmapHandle(TBitmap* bitmap, bool transparent, TColor transparentColor);
  // The held image as a 32-bit image (alpha from the plane, the transparent
  // colour or opaque).
  QImage ToQImage() const;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  // The chunks of a file, up to IEND.
  void ReadChunks(TStream* stream);
  void DrawAlphaBlended(TCanvas* canvas, const TRect& rect) const;
  TPNGList FChunkList;
};

// The PNG signature 89 50 4E 47 0D 0A 1A 0A.
extern const Byte PngSignature[8];

// Byte and colour helpers shared by the chunk layer and the image data.
namespace png_detail {
inline Cardinal ReadBigEndian32(const Byte* p) {
  return (Cardinal(p[0]) << 24) | (Cardinal(p[1]) << 16) | (Cardinal(p[2]) << 8) | p[3];
}
inline void WriteBigEndian32(Byte* p, Cardinal v) {
  p[0] = Byte(v >> 24);
  p[1] = Byte(v >> 16);
  p[2] = Byte(v >> 8);
  p[3] = Byte(v);
}
// Writes one chunk: length, the four-letter name, the data and its CRC.
void WriteChunkFrame(TStream* stream, const char* name, const Byte* data, Cardinal size);
inline Byte RedOf(TColor c) {
  return Byte(Cardinal(c) & 0xFF);
}
inline Byte GreenOf(TColor c) {
  return Byte((Cardinal(c) >> 8) & 0xFF);
}
inline Byte BlueOf(TColor c) {
  return Byte((Cardinal(c) >> 16) & 0xFF);
}
inline TColor RGBColor(Byte r, Byte g, Byte b) {
  return TColor(Cardinal(r) | (Cardinal(g) << 8) | (Cardinal(b) << 16));
}
}  // namespace png_detail
