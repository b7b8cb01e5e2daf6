/*
 * Reads, holds and writes PNG images as an ordered list of chunk objects that share one owner.
 * Reading checks the signature, builds a chunk for each name from a table of registered classes
 * and lets it parse its own bytes. The header chunk must come first: it allocates the held pixels,
 * and the palette and transparency chunks that follow look it up through the owner. Gamma tables
 * on the owner are filled by the gamma chunk, correct palette colours as they are read and undo
 * this as they are written. Saving walks the list in order, so the place of a chunk in the list is
 * its place in the file.
 */
#include "report/engine/ktxPNG.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <map>

#include "platform/ui/PictureSize.h"

namespace PngText {
const char* const InvalidFileHeader =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it "
    "contains an invalid header. This file may be corruped, try obtaining it again.";
const char* const IHDRNotFirst =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
    "(IHDR chunk is not the first)";
const char* const UnexpectedEnd =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an "
    "unexpected end of the file.";
const char* const InvalidCRC =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces "
    "of data (crc error)";
const char* const InvalidIHDR =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece "
    "of data (ihdr) might be corrupted";
const char* const UnknownCompression =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme "
    "which could not be decoded.";
const char* const UnknownInterlace =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not "
    "be decoded.";
const char* const UnknownCriticalChunk =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could "
    "not be decoded.";
const char* const NoImageData = "This \"Portable Network Graphics\" image contains no data.";
const char* const InvalidPalette =
    "The \"Portable Network Graphics\" image contains an invalid palette.";
const char* const MissingMultipleIDAT =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
const char* const ZLIBError =
    "Could not decompress the image because it contains invalid compressed data.\r\n"
    " Description: ";
const char* const ExistentCriticalChunk =
    "The program tried to add a existent critical chunk to the current image which is not "
    "allowed.";
const char* const InvalidImageForNewChunk =
    "It's not allowed to add a new chunk because the current image is invalid.";
const char* const ChunksNotCompatible = "The chunks must be compatible to be assigned.";
const char* const NoSuchPaletteEntry = "There is no such palette entry.";
const char* const OutMemory =
    "Some operation could not be performed because the system is out of resources. Close some "
    "windows and try again.";
const char* const CannotChangeTransparent =
    "Setting bit transparency color is not allowed for png images containing alpha value for "
    "each pixel (COLOR_RGBALPHA and COLOR_GRAYSCALEALPHA)";
const char* const HeaderNotPresent =
    "This operation is not valid because the current image contains no valid header.";
const char* const InvalidNewSize = "The new size provided for image resizing is invalid.";
const char* const InvalidSpec =
    "The \"Portable Network Graphics\" could not be created because invalid image type "
    "parameters have being provided.";
}  // namespace PngText

const Byte PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

using namespace png_detail;

namespace {

// Larger held images are refused as out of resources instead of exhausting
// memory on a forged header.
constexpr UInt64 kMaxHeldBytes = UInt64(512) << 20;

// Pairs a runtime class with the function that builds it. The class serves two lookups: by
// identity when chunks are copied or added, and by the name derived from it when a file is read.
struct TChunkClassEntry {
  TClass Class;
  std::unique_ptr<TChunk> (*Create)(TPNGObject*);
};

// The table lives inside the function so that it exists at the first registration, even when that
// happens during static initialisation, before the other globals of the program are ready.
std::vector<TChunkClassEntry>& ChunkClasses() {
  static std::vector<TChunkClassEntry> classes;
  return classes;
}

// Gives the constructor of T the form of a plain function, whose address fits
// TChunkClassEntry::Create.
template <class T>
std::unique_ptr<TChunk> Make(TPNGObject* owner) {
  return std::make_unique<T>(owner);
}

// These calls end in ChunkClasses() and not in RegisteredChunks(), which is still initialising its
// static at this point and must not be entered again.
void RegisterStandardChunks() {
  RegisterChunkClass(TChunkIEND::StaticClass(), Make<TChunkIEND>);
  RegisterChunkClass(TChunkIHDR::StaticClass(), Make<TChunkIHDR>);
  RegisterChunkClass(TChunkIDAT::StaticClass(), Make<TChunkIDAT>);
  RegisterChunkClass(TChunkPLTE::StaticClass(), Make<TChunkPLTE>);
  RegisterChunkClass(TChunkgAMA::StaticClass(), Make<TChunkgAMA>);
  RegisterChunkClass(TChunktRNS::StaticClass(), Make<TChunktRNS>);
  RegisterChunkClass(TChunkpHYs::StaticClass(), Make<TChunkpHYs>);
  RegisterChunkClass(TChunktIME::StaticClass(), Make<TChunktIME>);
  RegisterChunkClass(TChunktEXt::StaticClass(), Make<TChunktEXt>);
  RegisterChunkClass(TChunkzTXt::StaticClass(), Make<TChunkzTXt>);
}

// The static initialiser runs once, on the first call from anywhere, so the lookups below can call
// this freely without registering a class twice.
const std::vector<TChunkClassEntry>& RegisteredChunks() {
  static const bool registered = [] {
    RegisterStandardChunks();
    TPicture::RegisterFileFormat("PNG", "Portable Network Graphics", GraphicClassOf<TPNGObject>());
    return true;
  }();
  (void)registered;
  return ChunkClasses();
}

// At start-up, not with the first image: a template's picture names its
// class, and the first thing a program reads may be such a template.
[[maybe_unused]] const bool kPngRegistered = (RegisteredChunks(), true);

// A new chunk of the same class as source, for owner.
std::unique_ptr<TChunk> CreateChunkOfClass(TPNGObject* owner, TClass chunkClass) {
  // The match is exact and not by inheritance: the zTXt chunk builds on the tEXt one, and a looser
  // test could return the wrong one of the two.
  for (const TChunkClassEntry& e : RegisteredChunks())
    if (e.Class == chunkClass)
      return e.Create(owner);
  // A class that is not in the table, such as TChunk itself for an unknown chunk, gives a plain
  // chunk that carries just a name and bytes.
  return std::make_unique<TChunk>(owner);
}

// The most a compressed text chunk may inflate to. The picture is drawn
// without its texts, and a chunk of a megabyte can inflate to a gigabyte:
// a text beyond this is not read, as one that fails to inflate.
constexpr size_t kMostTextBytes = 1 << 20;

// Inflates or deflates a whole text through zlib; false on a zlib error and
// on a text that inflates beyond kMostTextBytes.
bool InflateText(const Byte* data, size_t size, AnsiString& text) {
  // Zeroing the structure leaves the allocator fields null, which makes zlib use its own memory
  // functions.
  z_stream z{};
  if (inflateInit(&z) != Z_OK)
    return false;
  z.next_in = const_cast<Byte*>(data);
  z.avail_in = static_cast<uInt>(size);
  Byte work[256];
  // The result is gathered here and handed over at the end, so text keeps its old value on every
  // failure.
  AnsiString out;
  int rc;
  do {
    z.next_out = work;
    z.avail_out = sizeof work;
    // Each turn yields at most 256 bytes: a text of 600 bytes arrives as 256, 256 and 88. The
    // limit is tested before the append, so 4096 full turns (1048576 bytes) still pass and one
    // byte more fails.
    rc = inflate(&z, Z_NO_FLUSH);
    // Errors, a stream that wants a dictionary, and input that ends before
    // the stream does all fail.
    if ((rc != Z_OK && rc != Z_STREAM_END) ||
        (rc == Z_OK && z.avail_out == sizeof work && z.avail_in == 0) ||
        out.size() + (sizeof work - z.avail_out) > kMostTextBytes) {
      inflateEnd(&z);
      return false;
    }
    out.append(reinterpret_cast<char*>(work), sizeof work - z.avail_out);
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  text = out;
  return true;
}

// Appends the packed bytes to out without clearing it, so the caller passes an empty vector. After
// a failure out may hold part of the stream and must not be used.
bool DeflateText(const AnsiString& text, Integer level, std::vector<Byte>& out) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK)
    return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  Byte work[256];
  int rc;
  do {
    z.next_out = work;
    z.avail_out = sizeof work;
    // The whole input is supplied at once, hence Z_FINISH on each call. Z_OK then means that the
    // work buffer filled up and another turn is needed; Z_STREAM_END means the last bytes are out.
    rc = deflate(&z, Z_FINISH);
    if (rc < 0) {
      deflateEnd(&z);
      return false;
    }
    out.insert(out.end(), work, work + (sizeof work - z.avail_out));
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
  return true;
}

}  // namespace

// Both lookups search from the front, so when two classes yield the same chunk name, the one
// registered first is used for reading.
void RegisterChunkClass(TClass chunkClass, std::unique_ptr<TChunk> (*create)(TPNGObject*)) {
  ChunkClasses().push_back({chunkClass, create});
}

// Never returns null. An unknown name gives a plain TChunk, and ReadChunks recognises unknown
// chunks by exactly that class.
std::unique_ptr<TChunk> CreateChunkForName(TPNGObject* owner, const AnsiString& name) {
  for (const TChunkClassEntry& e : RegisteredChunks())
    if (TChunk::ChunkNameOf(e.Class) == name)
      return e.Create(owner);
  auto chunk = std::make_unique<TChunk>(owner);
  chunk->SetName(name);
  return chunk;
}

// ---------------------------------------------------------------------------
// Chunks.

TChunk::TChunk(TPNGObject* owner) : FData(1), FOwner(owner) {}

// Drops the six letters of "TChunk": TChunkIHDR gives "IHDR", and TChunk itself gives an empty
// name. A chunk class must therefore be called TChunk followed by the exact chunk name, with its
// upper and lower case.
AnsiString TChunk::ChunkNameOf(TClass chunkClass) {
  const AnsiString className = chunkClass->Name;
  return className.size() > 6 ? className.substr(6) : AnsiString();
}

// Accepts a source of this chunk's class or of one derived from it, which is what makes the
// static_cast in the calling CopyChunk methods valid. It has to be called before that cast.
void TChunk::RequireSameClass(const TChunk* source) const {
  if (!source->InheritsFrom(ClassType()))
    throw EPngError(PngText::ChunksNotCompatible);
}

// Copies the raw state and leaves the owner alone, since the copy belongs to another image.
// Derived classes call this first and then copy their parsed fields.
void TChunk::CopyChunk(const TChunk* source) {
  FName = source->FName;
  FData = source->FData;
}

// Reads the data and the checksum of one chunk; the caller has already consumed the length and the
// name. Derived classes call this first and parse Data() afterwards, so they see bytes whose
// checksum has matched.
bool TChunk::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  FName = name;
  // A length beyond the end of the file cannot be right; the data that is
  // there is read and the check below fails as it would on a short read.
  const Int64 available = stream->Size() - stream->Position();
  // A length field of 2^31 or more arrives here as a negative size and counts as short data too.
  const bool shortData = size < 0 || size > available;
  // The buffer is sized by what the stream can supply and not by the declared length: a length of
  // 1000 with 40 bytes left allocates for 40, and the chunk is then refused.
  SetDataSize(shortData ? static_cast<Integer>(std::max<Int64>(available, 0)) : size);
  if (DataSize() > 0)
    stream->Read(Data(), DataSize());
  Byte crcBytes[4] = {};
  const bool crcRead = stream->Read(crcBytes, 4) == 4;
  // The checksum covers the name and the data but not the length. The name must have at least four
  // characters, as four are read from it.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name.data()), 4);
  // zlib's crc32 returns its start value when given a null buffer, so Data() has to be non-null
  // even for an empty chunk such as IEND, or the checksum of the name would be lost.
  crc = crc32(crc, Data(), static_cast<uInt>(DataSize()));
  if (shortData || !crcRead || ReadBigEndian32(crcBytes) != crc)
    throw EPngInvalidCRC(PngText::InvalidCRC);
  return true;
}

// Writes length, name, data and checksum in the order PNG asks for. The name must hold four
// characters, and data must not be null even when size is 0, because crc32 would then drop the sum
// of the name.
void png_detail::WriteChunkFrame(TStream* stream, const char* name, const Byte* data,
                                 Cardinal size) {
  Byte head[8];
  WriteBigEndian32(head, size);
  std::memcpy(head + 4, name, 4);
  stream->WriteBuffer(head, 8);
  if (size > 0)
    stream->WriteBuffer(data, LongInt(size));
  // The sum starts at the fourth byte of head, which leaves the length out of it.
  uLong crc = crc32(0, head + 4, 4);
  crc = crc32(crc, data, static_cast<uInt>(size));
  Byte tail[4];
  WriteBigEndian32(tail, Cardinal(crc));
  stream->WriteBuffer(tail, 4);
}

// Writes the raw bytes as they stand. A chunk with parsed fields has to bring Data() up to date in
// its WriteChunk before it calls this.
bool TChunk::EmitChunk(TStream* stream) {
  WriteChunkFrame(stream, FName.data(), Data(), Cardinal(DataSize()));
  return true;
}

// --- IHDR -----------------------------------------------------------------

bool TChunkIHDR::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  TChunk::ReadChunk(stream, name, size);
  // A longer header is accepted and its extra bytes are ignored; WriteChunk cuts it back to 13.
  if (DataSize() < 13)
    throw EPngInvalidIHDR(PngText::InvalidIHDR);
  const Byte* d = Data();
  Width = ReadBigEndian32(d);
  Height = ReadBigEndian32(d + 4);
  BitDepth = d[8];
  ColorType = d[9];
  CompressionMethod = d[10];
  FilterMethod = d[11];
  InterlaceMethod = d[12];
  // Refused before anything is held: a small file may declare gigabytes.
  if (const AnsiString refusal = PictureSizeRefusal(Width, Height); !refusal.empty())
    throw EPNGSizeExceeds(refusal);
  if (CompressionMethod != 0)
    throw EPNGUnknownCompression(PngText::UnknownCompression);
  if (InterlaceMethod > 1)
    throw EPNGUnknownInterlace(PngText::UnknownInterlace);
  // A header the image data cannot be decoded for (an empty image, or a
  // colour type and depth PNG does not have) is refused here.
  const bool depthOk =
      (ColorType == COLOR_GRAYSCALE &&
       (BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8 || BitDepth == 16)) ||
      (ColorType == COLOR_PALETTE &&
       (BitDepth == 1 || BitDepth == 2 || BitDepth == 4 || BitDepth == 8)) ||
      ((ColorType == COLOR_RGB || ColorType == COLOR_GRAYSCALEALPHA ||
        ColorType == COLOR_RGBALPHA) &&
       (BitDepth == 8 || BitDepth == 16));
  if (Width == 0 || Height == 0 || !depthOk)
    throw EPngInvalidIHDR(PngText::InvalidIHDR);
  // The owner's value is the one WriteChunk puts in the file, so changing it on the image before
  // saving changes how the header is written.
  Owner()->InterlaceKind = InterlaceMethod;
  // Comes after all the checks, because the allocation trusts the size, the colour type and the
  // depth.
  PrepareImage();
  return true;
}

bool TChunkIHDR::WriteChunk(TStream* stream) {
  // Samples of 2 bits are held at 4 bits (see PrepareImage), so the header has to announce 4. Once
  // changed, the depth stays at 4, and a second save does not scale the key again.
  if (BitDepth == 2) {
    BitDepth = 4;
    // The grey key goes to the depth the samples are written at.
    auto* trns = Owner()->ChunkList().Find<TChunktRNS>();
    if (trns && ColorType == COLOR_GRAYSCALE && trns->DataSize() >= 2) {
      // Scales the key like the samples: 3 is the top of 2 bits and 15 the top of 4, so the factor
      // is 5 and a key of 2 becomes 10. This reaches the file because the header is written before
      // the tRNS chunk.
      trns->Data()[1] = Byte(5 * (trns->KeySample(0) & 3));
      trns->Data()[0] = 0;
    }
  }
  SetDataSize(13);
  Byte* d = Data();
  WriteBigEndian32(d, Width);
  WriteBigEndian32(d + 4, Height);
  d[8] = BitDepth;
  d[9] = ColorType;
  d[10] = CompressionMethod;
  d[11] = FilterMethod;
  d[12] = Owner()->InterlaceKind;
  return EmitChunk(stream);
}

void TChunkIHDR::CopyChunk(const TChunk* source) {
  RequireSameClass(source);
  TChunk::CopyChunk(source);
  const auto* s = static_cast<const TChunkIHDR*>(source);
  Width = s->Width;
  Height = s->Height;
  BitDepth = s->BitDepth;
  ColorType = s->ColorType;
  CompressionMethod = s->CompressionMethod;
  FilterMethod = s->FilterMethod;
  InterlaceMethod = s->InterlaceMethod;
  // Derives stride, depth and sizes from the fields just copied, then the source's buffers replace
  // the blank ones. The other order would wipe the copied pixels.
  PrepareImage();
  Image.Pixels = s->Image.Pixels;
  Image.AlphaPlane = s->Image.AlphaPlane;
  Image.ColorTable = s->Image.ColorTable;
  // Copied separately because a PLTE chunk may have set fewer colours than the depth allows.
  Image.ColorCount = s->Image.ColorCount;
}

void TChunkIHDR::BuildGreyPalette(Integer entries) {
  const auto& gamma = Owner()->DecodeGamma;
  for (Integer i = 0; i < entries; ++i) {
    // I × 255 ÷ (entries − 1), rounded to nearest.
    const Integer level = entries > 1 ? (i * 255 * 2 + (entries - 1)) / (2 * (entries - 1)) : 0;
    const Byte g = gamma[level];
    Image.ColorTable[i] = {g, g, g, 0};
  }
  Image.ColorCount = entries;
}

// Allocates a blank held image from Width, Height, BitDepth and ColorType, which must be set and
// valid by now. Whatever was held before is released, so the pixels have to be filled after this
// call.
void TChunkIHDR::PrepareImage() {
  ReleaseImage();
  TPNGHeldImage& im = Image;
  im.Width = Integer(Width);
  im.Height = Integer(Height);
  switch (ColorType) {
    case COLOR_RGB:
    case COLOR_RGBALPHA:
      // Alpha is kept in its own plane, one byte per pixel, so it adds nothing to the bits of a
      // pixel. Samples of 16 bits are held as 8.
      im.BitsPerPixel = 24;
      break;
    case COLOR_GRAYSCALEALPHA:
      im.BitsPerPixel = 8;
      break;
    default:
      // Palette and plain grey images keep their depth except for 2 bits, held as 4, and 16 bits,
      // held as 8.
      im.BitsPerPixel = BitDepth == 2 ? 4 : BitDepth == 16 ? 8 : BitDepth;
  }
  // Rounds each row up to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) /
  // 32 gives 8 units, so 32 bytes.
  im.RowStride = ((im.BitsPerPixel * im.Width + 31) / 32) * 4;
  const bool alpha = ColorType == COLOR_GRAYSCALEALPHA || ColorType == COLOR_RGBALPHA;
  // Added up in 64 bits and compared before either buffer is allocated, so a product too large for
  // 32 bits cannot slip under the limit.
  const UInt64 bytes =
      UInt64(im.RowStride) * im.Height + (alpha ? UInt64(im.Width) * im.Height : 0);
  if (bytes > kMaxHeldBytes)
    throw EPNGOutMemory(PngText::OutMemory);
  im.Pixels.assign(size_t(im.RowStride) * im.Height, 0);
  if (alpha)
    im.AlphaPlane.assign(size_t(im.Width) * im.Height, 0);
  im.UsesPalette = ColorType == COLOR_GRAYSCALE || ColorType == COLOR_PALETTE ||
                   ColorType == COLOR_GRAYSCALEALPHA;
  if (!im.UsesPalette)
    return;
  if (ColorType == COLOR_PALETTE) {
    // The halftone palette until a PLTE chunk replaces it: a 6×6×6 colour
    // cube followed by greys.
    for (Integer i = 0; i < 256; ++i) {
      // Index 37 splits into the steps 1, 0 and 1 and gives the levels 51, 0 and 51; index 215 is
      // white.
      if (i < 216)
        im.ColorTable[i] = {Byte((i / 36) * 51), Byte((i / 6 % 6) * 51), Byte((i % 6) * 51), 0};
      else {
        // The last 40 entries run from 0 at index 216 to 255 at index 255.
        const Byte g = Byte((i - 216) * 255 / 39);
        im.ColorTable[i] = {g, g, g, 0};
      }
    }
  } else {
    BuildGreyPalette(BitDepth == 16 ? 256 : 1 << BitDepth);
  }
  // The count follows the held depth and not the depth in the file: a 2-bit palette image starts
  // with 16 colours until its PLTE chunk sets the real number.
  im.ColorCount = 1 << im.BitsPerPixel;
}

// Gives an image without an alpha channel a plane that starts fully opaque. On an image that has
// one it would overwrite the alpha values.
void TChunkIHDR::PrepareKeyMask() {
  TPNGHeldImage& im = Image;
  // PrepareImage counted just the pixels for such an image, so the limit is tested again with the
  // plane included.
  const UInt64 bytes = UInt64(im.RowStride) * im.Height + UInt64(im.Width) * im.Height;
  if (bytes > kMaxHeldBytes)
    throw EPNGOutMemory(PngText::OutMemory);
  im.AlphaPlane.assign(size_t(im.Width) * im.Height, 255);
}

// --- PLTE -----------------------------------------------------------------

bool TChunkPLTE::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  TChunk::ReadChunk(stream, name, size);
  // Three bytes per colour and at most 256 colours; this also bounds the loop below to the size of
  // the colour table.
  if (DataSize() % 3 != 0 || DataSize() / 3 > 256)
    throw EPNGInvalidPalette(PngText::InvalidPalette);
  EntryCount = DataSize() / 3;
  TChunkIHDR* header = Owner()->HasHeader() ? Owner()->HeaderChunk() : nullptr;
  // Truecolour pixels do not index a table, so nothing is copied into the held image for them.
  if (!header || !header->Image.UsesPalette)
    return true;
  const auto& gamma = Owner()->DecodeGamma;
  TPNGHeldImage& im = header->Image;
  for (Integer i = 0; i < EntryCount; ++i) {
    const Byte* rgb = Data() + 3 * i;
    // The file stores red, green, blue while the table keeps blue first, hence the reversed
    // indexes. The correction uses the tables as they are now, so a gAMA chunk has to be read
    // before the palette.
    im.ColorTable[i] = {gamma[rgb[2]], gamma[rgb[1]], gamma[rgb[0]], 0};
  }
  im.ColorCount = EntryCount;
  return true;
}

bool TChunkPLTE::WriteChunk(TStream* stream) {
  TChunkIHDR* header = Owner()->HeaderChunk();
  // A chunk that was added without a count takes over the number of colours of the held image.
  if (EntryCount == 0)
    EntryCount = header->Image.ColorCount;
  EntryCount = std::min(EntryCount, 256);
  SetDataSize(EntryCount * 3);
  const auto& gamma = Owner()->EncodeGamma;
  for (Integer i = 0; i < EntryCount; ++i) {
    // The bytes are rebuilt from the held table and not from what was read, so a palette changed
    // in memory is saved. EncodeGamma takes back the correction made at reading.
    const auto& e = header->Image.ColorTable[i];
    Data()[3 * i] = gamma[e[2]];
    Data()[3 * i + 1] = gamma[e[1]];
    Data()[3 * i + 2] = gamma[e[0]];
  }
  return EmitChunk(stream);
}

void TChunkPLTE::CopyChunk(const TChunk* source) {
  RequireSameClass(source);
  TChunk::CopyChunk(source);
  EntryCount = static_cast<const TChunkPLTE*>(source)->EntryCount;
}

// --- tRNS -----------------------------------------------------------------

bool TChunktRNS::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  TChunk::ReadChunk(stream, name, size);
  if (DataSize() > 256)
    throw EPNGInvalidPalette(PngText::InvalidPalette);
  // A file may list fewer alpha values than there are colours; the entries it leaves out are
  // opaque.
  AlphaValues.fill(255);
  std::memcpy(AlphaValues.data(), Data(), DataSize());
  TChunkIHDR* header = Owner()->HasHeader() ? Owner()->HeaderChunk() : nullptr;
  if (header && header->ColorType == COLOR_PALETTE) {
    Integer notOpaque = 0;
    for (Integer i = 0; i < DataSize(); ++i)
      notOpaque += AlphaValues[i] != 255;
    // TransparencyKind reads this flag: the values 255, 0, 255 have a single entry that is not
    // opaque and count as bit transparency, while 0, 128 have two and count as partial.
    SingleColor = notOpaque == 1;
  } else {
    SingleColor = true;
  }
  return true;
}

bool TChunktRNS::WriteChunk(TStream* stream) {
  // Only a palette's chunk holds alpha values; the grey and truecolour forms
  // hold the transparent colour's samples, which must be kept.
  const bool palette = Owner()->HasHeader() && Owner()->HeaderChunk()->ColorType == COLOR_PALETTE;
  if (palette && DataSize() <= 256)
    std::memcpy(Data(), AlphaValues.data(), DataSize());
  return EmitChunk(stream);
}

void TChunktRNS::CopyChunk(const TChunk* source) {
  TChunk::CopyChunk(source);
  // A source of another class still hands over its name and bytes and raises no error, unlike in
  // the header, palette and gamma chunks. The pHYs, tIME and tEXt chunks copy in the same way.
  if (const auto* s = dynamic_cast<const TChunktRNS*>(source)) {
    AlphaValues = s->AlphaValues;
    SingleColor = s->SingleColor;
  }
}

// Samples are stored as two bytes, high byte first, whatever the depth of the image. Channel 2
// needs bytes 4 and 5; when the data is shorter the sample counts as 0.
Cardinal TChunktRNS::KeySample(Integer channel) const {
  const Integer at = 2 * channel;
  return at + 1 < DataSize() ? (Cardinal(Data()[at]) << 8) | Data()[at + 1] : 0;
}

namespace {

// The held value of a grey or colour sample: 16-bit samples keep their high
// byte, a 2-bit grey V is held as the 4-bit grey 5 x V.
Byte HeldSample(const TChunkIHDR* header, Cardinal sample) {
  if (header->BitDepth == 16)
    return Byte(sample >> 8);
  if (header->BitDepth == 2 && header->ColorType == COLOR_GRAYSCALE)
    return Byte(5 * (sample & 3));
  // At the other depths just the low bits count: at depth 4 a sample of 0x1F becomes 0x0F. The
  // result fits a byte and so is a valid index into the 256-entry colour table.
  return Byte(sample & ((1 << header->BitDepth) - 1));
}

// The sample of a level 0..255 at the image's depth (16 bits: the level in
// both bytes).
Cardinal SampleAtDepth(const TChunkIHDR* header, Byte level) {
  if (header->BitDepth == 16)
    return Cardinal(level) * 257;
  const Integer top = (1 << header->BitDepth) - 1;
  // Computes level × top ÷ 255 rounded to nearest. Level 128 at depth 4 gives (128 × 15 × 2 + 255)
  // / 510 = 8, and at depth 8 each level maps to itself.
  return Cardinal((level * top * 2 + 255) / 510);
}

}  // namespace

// Returns the colour as it is held, after gamma correction. The result 0 is also black, so a
// caller who must tell black from no colour has to ask TransparencyKind as well. Throws when the
// image has no header.
TColor TChunktRNS::TransparentColor() const {
  TChunkIHDR* header = Owner()->HeaderChunk();
  const auto& gamma = Owner()->DecodeGamma;
  switch (header->ColorType) {
    case COLOR_GRAYSCALE: {
      if (DataSize() < 2)
        return 0;
      const Byte red = header->Image.ColorTable[HeldSample(header, KeySample(0))][2];
      return RGBColor(red, red, red);
    }
    case COLOR_RGB:
      if (DataSize() < 6)
        return 0;
      return RGBColor(gamma[HeldSample(header, KeySample(0))],
                      gamma[HeldSample(header, KeySample(1))],
                      gamma[HeldSample(header, KeySample(2))]);
    case COLOR_PALETTE:
      // Takes the first entry that is wholly transparent; partly transparent ones are passed over.
      for (Integer i = 0; i < DataSize(); ++i)
        if (AlphaValues[i] == 0) {
          const auto& e = header->Image.ColorTable[i];
          return RGBColor(e[2], e[1], e[0]);
        }
      return 0;
    default:
      return 0;
  }
}

void TChunktRNS::SetTransparentColor(TColor color) {
  TChunkIHDR* header = Owner()->HeaderChunk();
  // Resolves system colours to plain red, green and blue, as the parts are taken from the value
  // below.
  const TColor c = ColorToRGB(color);
  AlphaValues.fill(0);
  SingleColor = true;
  auto setSamples = [&](std::initializer_list<Byte> levels) {
    SetDataSize(Integer(2 * levels.size()));
    Integer at = 0;
    for (Byte level : levels) {
      const Cardinal sample = SampleAtDepth(header, level);
      Data()[at++] = Byte(sample >> 8);
      Data()[at++] = Byte(sample);
    }
    // The key is a colour now: pixels are compared by their held colour.
    header->Image.AlphaPlane.clear();
  };
  switch (header->ColorType) {
    case COLOR_GRAYSCALE:
      // A grey image has one sample, and the red part of the colour supplies it.
      setSamples({RedOf(c)});
      break;
    case COLOR_RGB:
      setSamples({RedOf(c), GreenOf(c), BlueOf(c)});
      break;
    case COLOR_PALETTE: {
      const TPNGHeldImage& im = header->Image;
      // A colour the palette lacks makes no entry transparent.
      AlphaValues.fill(255);
      SetDataSize(0);
      for (Integer i = 0; i < im.ColorCount; ++i) {
        const auto& e = im.ColorTable[i];
        if (e[2] == RedOf(c) && e[1] == GreenOf(c) && e[0] == BlueOf(c)) {
          AlphaValues[i] = 0;
          // The data ends right after the matching entry, since values left out mean opaque: a
          // match at index 3 stores 255, 255, 255, 0. The search stops there, so a later duplicate
          // of the colour stays opaque.
          SetDataSize(i + 1);
          std::memcpy(Data(), AlphaValues.data(), i + 1);
          break;
        }
      }
      break;
    }
    default:
      break;
  }
}

// --- gAMA -----------------------------------------------------------------

TChunkgAMA::TChunkgAMA(TPNGObject* owner) : TChunk(owner) {
  // Gives a new chunk its four bytes, which Gamma() reads without checking the size.
  SetGamma(1);
}

Cardinal TChunkgAMA::Gamma() const {
  return ReadBigEndian32(Data());
}

void TChunkgAMA::SetGamma(Cardinal value) {
  SetDataSize(4);
  WriteBigEndian32(Data(), value);
}

bool TChunkgAMA::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  TChunk::ReadChunk(stream, name, size);
  if (DataSize() != 4)
    SetGamma(1);
  const Cardinal g = Gamma();
  // Zero would divide by zero below, so the owner's tables are left as they are.
  if (g == 0)
    return true;
  TPNGObject* image = Owner();
  // The file stores gamma times 100000. A value of 45455 gives an exponent of almost exactly 1 and
  // leaves the levels alone; 100000 gives 1 / 2.2, which raises level 64 to 136.
  const double exponent = 1.0 / (g / 100000.0 * 2.2);
  for (Integer i = 0; i < 256; ++i) {
    const double v = i == 0 ? 0.0 : std::pow(i / 255.0, exponent) * 255.0;
    const Byte corrected = Byte(std::clamp(std::nearbyint(v), 0.0, 255.0));
    image->DecodeGamma[i] = corrected;
    // Builds the reverse table on the way. When several levels are corrected to the same value the
    // highest one wins, and values that no level reaches keep their previous entry.
    image->EncodeGamma[corrected] = Byte(i);
  }
  return true;
}

void TChunkgAMA::CopyChunk(const TChunk* source) {
  RequireSameClass(source);
  TChunk::CopyChunk(source);
}

// --- pHYs, tIME, tEXt, zTXt ---------------------------------------------

bool TChunkpHYs::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  TChunk::ReadChunk(stream, name, size);
  // Data of another length leaves the fields as they were, yet WriteChunk still produces a chunk
  // of nine bytes from them.
  if (DataSize() == 9) {
    PixelsPerUnitX = ReadBigEndian32(Data());
    PixelsPerUnitY = ReadBigEndian32(Data() + 4);
    UnitSpecifier = Data()[8];
  }
  return true;
}

bool TChunkpHYs::WriteChunk(TStream* stream) {
  SetDataSize(9);
  WriteBigEndian32(Data(), PixelsPerUnitX);
  WriteBigEndian32(Data() + 4, PixelsPerUnitY);
  Data()[8] = UnitSpecifier;
  return EmitChunk(stream);
}

void TChunkpHYs::CopyChunk(const TChunk* source) {
  TChunk::CopyChunk(source);
  if (const auto* s = dynamic_cast<const TChunkpHYs*>(source)) {
    PixelsPerUnitX = s->PixelsPerUnitX;
    PixelsPerUnitY = s->PixelsPerUnitY;
    UnitSpecifier = s->UnitSpecifier;
  }
}

bool TChunktIME::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  TChunk::ReadChunk(stream, name, size);
  if (DataSize() == 7) {
    const Byte* d = Data();
    // The year takes two bytes, high byte first: 7 and 208 give 2000.
    Year = Word((d[0] << 8) | d[1]);
    Month = d[2];
    Day = d[3];
    Hour = d[4];
    Minute = d[5];
    Second = d[6];
  }
  return true;
}

bool TChunktIME::WriteChunk(TStream* stream) {
  SetDataSize(7);
  const Byte bytes[7] = {Byte(Year >> 8), Byte(Year), Month, Day, Hour, Minute, Second};
  std::memcpy(Data(), bytes, 7);
  return EmitChunk(stream);
}

void TChunktIME::CopyChunk(const TChunk* source) {
  TChunk::CopyChunk(source);
  if (const auto* s = dynamic_cast<const TChunktIME*>(source)) {
    Year = s->Year;
    Month = s->Month;
    Day = s->Day;
    Hour = s->Hour;
    Minute = s->Minute;
    Second = s->Second;
  }
}

bool TChunktEXt::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  TChunk::ReadChunk(stream, name, size);
  if (DataSize() > 2) {
    const AnsiString all(reinterpret_cast<const char*>(Data()), DataSize());
    // The first zero byte separates the two parts: "Title", zero, "Sales" gives the keyword Title
    // and the text Sales. Without a zero everything is keyword and the text is empty.
    const size_t zero = all.find('\0');
    Keyword = all.substr(0, zero);
    Text = zero == AnsiString::npos ? AnsiString() : all.substr(zero + 1);
  }
  return true;
}

bool TChunktEXt::WriteChunk(TStream* stream) {
  SetDataSize(Integer(Keyword.size() + 1 + Text.size()));
  std::memcpy(Data(), Keyword.data(), Keyword.size());
  Data()[Keyword.size()] = 0;
  std::memcpy(Data() + Keyword.size() + 1, Text.data(), Text.size());
  return EmitChunk(stream);
}

void TChunktEXt::CopyChunk(const TChunk* source) {
  TChunk::CopyChunk(source);
  if (const auto* s = dynamic_cast<const TChunktEXt*>(source)) {
    Keyword = s->Keyword;
    Text = s->Text;
  }
}

bool TChunkzTXt::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  // Reads and checks the chunk, but also leaves the still packed bytes in Text, which is why Text
  // is cleared further down before inflating.
  TChunktEXt::ReadChunk(stream, name, size);
  if (DataSize() <= 3)
    return true;
  const Byte* d = Data();
  const Byte* zero = static_cast<const Byte*>(std::memchr(d, 0, DataSize()));
  const size_t keywordLength = zero ? size_t(zero - d) : size_t(DataSize());
  Keyword.assign(reinterpret_cast<const char*>(d), keywordLength);
  Text.clear();
  // The byte after the zero names the compression method, and 0 is deflate. For another method, or
  // when the packed data does not inflate, the text stays empty and the chunk is still accepted.
  if (keywordLength + 2 <= size_t(DataSize()) && d[keywordLength + 1] == 0)
    InflateText(d + keywordLength + 2, DataSize() - keywordLength - 2, Text);
  return true;
}

bool TChunkzTXt::WriteChunk(TStream* stream) {
  // An empty text is written as a single space, and Text keeps that space after saving.
  if (Text.empty())
    Text = " ";
  std::vector<Byte> packed;
  // Packing comes before any output, so on a zlib error the stream has received nothing of this
  // chunk.
  if (!DeflateText(Text, Owner()->DeflateLevel, packed))
    return false;
  // The two extra bytes are the zero after the keyword and the compression method.
  SetDataSize(Integer(Keyword.size() + 2 + packed.size()));
  std::memcpy(Data(), Keyword.data(), Keyword.size());
  Data()[Keyword.size()] = 0;
  Data()[Keyword.size() + 1] = 0;
  std::memcpy(Data() + Keyword.size() + 2, packed.data(), packed.size());
  return EmitChunk(stream);
}

// ---------------------------------------------------------------------------
// The chunk list.

TChunk* TPNGList::Item(Integer index) const {
  return index >= 0 && index < Count() ? FItems[index].get() : nullptr;
}

// Returns -1 for a chunk that is not in the list and for null. AddChunkOfClass relies on it:
// "after the header" becomes position 0 when there is no header.
Integer TPNGList::IndexOf(const TChunk* chunk) const {
  for (Integer i = 0; i < Count(); ++i)
    if (FItems[i].get() == chunk)
      return i;
  return -1;
}

// A derived class matches too, and the first match in file order is returned. The list keeps
// ownership.
TChunk* TPNGList::FindChunk(TClass chunkClass) const {
  for (const auto& chunk : FItems)
    if (chunk->InheritsFrom(chunkClass))
      return chunk.get();
  return nullptr;
}

// Inserts in front of an existing chunk or into an empty list, and refuses a position at the end,
// which keeps IEND last. A negative position is taken as 0. The chunk is moved from the caller's
// pointer on success; after false the caller still owns it.
bool TPNGList::InsertAt(std::unique_ptr<TChunk>& chunk, Integer position) {
  if (position < Count() || FItems.empty()) {
    FItems.insert(FItems.begin() + std::clamp(position, 0, Count()), std::move(chunk));
    return true;
  }
  return false;
}

// Creates a chunk and puts it where PNG wants it. Critical chunks can be added just while the
// owner is Building, and a second gAMA, tRNS or pHYs is refused. Returns null when no place was
// found, and the new chunk is then destroyed.
TChunk* TPNGList::AddChunkOfClass(TClass chunkClass) {
  const bool critical =
      chunkClass == TChunkIHDR::StaticClass() || chunkClass == TChunkIDAT::StaticClass() ||
      chunkClass == TChunkPLTE::StaticClass() || chunkClass == TChunkIEND::StaticClass();
  const bool single = chunkClass == TChunkgAMA::StaticClass() ||
                      chunkClass == TChunktRNS::StaticClass() ||
                      chunkClass == TChunkpHYs::StaticClass();
  if ((critical && !FOwner->Building) || (single && FindChunk(chunkClass)))
    throw EPngError(PngText::ExistentCriticalChunk);
  TChunk* end = Find<TChunkIEND>();
  TChunk* header = Find<TChunkIHDR>();
  if (!FOwner->Building && (!end || !header))
    throw EPngError(PngText::InvalidImageForNewChunk);

  std::unique_ptr<TChunk> chunk = CreateChunkOfClass(FOwner, chunkClass);
  chunk->SetName(TChunk::ChunkNameOf(chunkClass));
  // Taken before InsertAt moves the pointer away; the list owns the chunk afterwards.
  TChunk* result = chunk.get();
  bool placed;
  if (chunkClass == TChunkgAMA::StaticClass() || chunkClass == TChunkpHYs::StaticClass() ||
      chunkClass == TChunkPLTE::StaticClass()) {
    // Directly behind the header: a gAMA chunk added after the palette still lands in front of it,
    // where a reader needs it.
    placed = InsertAt(chunk, IndexOf(header) + 1);
  } else if (chunkClass == TChunkIEND::StaticClass()) {
    // IEND has to be the first chunk added, as the others are inserted in front of it.
    placed = InsertAt(chunk, 0) && FItems.size() == 1;
  } else if (chunkClass == TChunkIHDR::StaticClass()) {
    placed = InsertAt(chunk, 0);
  } else if (chunkClass == TChunktRNS::StaticClass()) {
    // Transparency follows the palette it refers to and precedes the image data. Without a palette
    // it goes right before the data, and without data right after the header.
    if (TChunk* palette = Find<TChunkPLTE>())
      placed = InsertAt(chunk, IndexOf(palette) + 1);
    else if (TChunk* data = Find<TChunkIDAT>())
      placed = InsertAt(chunk, IndexOf(data));
    else
      placed = InsertAt(chunk, IndexOf(header) + 1);
  } else {
    // In front of IEND: a text added to IHDR, IDAT, IEND gives IHDR, IDAT, text, IEND.
    placed = InsertAt(chunk, IndexOf(end));
  }
  return placed ? result : nullptr;
}

// ---------------------------------------------------------------------------
// The image.

TPNGObject::TPNGObject() : FChunkList(this) {
  RegisteredChunks();
  ResetGamma();
}

TPNGObject::~TPNGObject() = default;

void TPNGObject::ResetGamma() {
  for (Integer i = 0; i < 256; ++i)
    DecodeGamma[i] = EncodeGamma[i] = Byte(i);
}

// The gamma tables go with the chunks, or the next image would be corrected with the gamma of the
// previous one.
void TPNGObject::ClearChunks() {
  ResetGamma();
  FChunkList.Clear();
}

std::unique_ptr<TPNGObject> TPNGObject::CreateSized(Byte colorType, Byte bitDepth, Cardinal width,
                                                    Cardinal height) {
  const bool typeOk =
      colorType == 0 || colorType == 2 || colorType == 3 || colorType == 4 || colorType == 6;
  const bool depthOk =
      bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
  if (!typeOk || !depthOk || (colorType == COLOR_PALETTE && bitDepth == 16) ||
      (colorType == COLOR_RGB && bitDepth < 8))
    throw EPNGInvalidSpec(PngText::InvalidSpec);
  auto png = std::make_unique<TPNGObject>();
  // Held images have no 2-bit form, so the header starts out with the depth the pixels will really
  // have.
  if (bitDepth == 2)
    bitDepth = 4;
  // AddChunkOfClass refuses the critical chunks added below unless Building is set.
  TFlagSetter building(png->Building);
  png->FChunkList.Add<TChunkIEND>();
  TChunkIHDR* header = png->FChunkList.Add<TChunkIHDR>();
  header->ColorType = colorType;
  header->BitDepth = bitDepth;
  header->Width = width;
  header->Height = height;
  // The four fields above must be set before this, and the palette count below reads the depth it
  // computes.
  header->PrepareImage();
  if (header->Image.UsesPalette)
    png->FChunkList.Add<TChunkPLTE>()->EntryCount = 1 << header->Image.BitsPerPixel;
  png->FChunkList.Add<TChunkIDAT>();
  return png;
}

// Looks at the first position alone, so a header anywhere else counts as none.
bool TPNGObject::HasHeader() const {
  return FChunkList.Count() > 0 && FChunkList.Item(0)->InheritsFrom(TChunkIHDR::StaticClass());
}

// Throws when there is no header, so the callers that must work on an empty image ask HasHeader
// first.
TChunkIHDR* TPNGObject::HeaderChunk() const {
  if (!HasHeader())
    throw EPNGHeaderNotPresent(PngText::HeaderNotPresent);
  return static_cast<TChunkIHDR*>(FChunkList.Item(0));
}

Integer TPNGObject::Width() const {
  return HasHeader() ? Integer(HeaderChunk()->Width) : 0;
}

Integer TPNGObject::Height() const {
  return HasHeader() ? Integer(HeaderChunk()->Height) : 0;
}

void TPNGObject::SetWidth(Integer value) {
  Resize(value, Height());
}

void TPNGObject::SetHeight(Integer value) {
  Resize(Width(), value);
}

TPNGTransparencyKind TPNGObject::TransparencyKind() const {
  if (!HasHeader())
    return ptmNone;
  const auto* trns = FChunkList.Find<TChunktRNS>();
  switch (HeaderChunk()->ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_RGB:
      return trns ? ptmBit : ptmNone;
    case COLOR_PALETTE:
      return !trns ? ptmNone : trns->SingleColor ? ptmBit : ptmPartial;
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
      return ptmPartial;
    default:
      return ptmNone;
  }
}

TColor TPNGObject::TransparentColor() const {
  const auto* trns = FChunkList.Find<TChunktRNS>();
  return trns ? trns->TransparentColor() : 0;
}

void TPNGObject::SetTransparentColor(TColor color) {
  // An image without a header ignores the call, while one with an alpha channel throws below.
  if (!HasHeader())
    return;
  const Byte type = HeaderChunk()->ColorType;
  if (type == COLOR_GRAYSCALEALPHA || type == COLOR_RGBALPHA)
    throw EPNGCannotChangeTransparent(PngText::CannotChangeTransparent);
  auto* trns = FChunkList.Find<TChunktRNS>();
  if (!trns)
    trns = FChunkList.Add<TChunktRNS>();
  if (trns)
    trns->SetTransparentColor(color);
}

// The source must be another object: ClearChunks would empty it before it is copied. Assign checks
// for this.
void TPNGObject::AssignPNG(const TPNGObject* source) {
  InterlaceKind = source->InterlaceKind;
  MaxDataChunkSize = std::max(source->MaxDataChunkSize, 65535);
  DeflateLevel = source->DeflateLevel;
  EncodeFilters = source->EncodeFilters;
  ClearChunks();
  // The copied palette and pixels are gamma-corrected; the tables that
  // undo the correction on saving go with them.
  DecodeGamma = source->DecodeGamma;
  EncodeGamma = source->EncodeGamma;
  // Chunks are appended in the order of the source, which keeps the header first. Append skips the
  // checks of AddChunkOfClass, so Building need not be set.
  for (Integer i = 0; i < source->FChunkList.Count(); ++i) {
    const TChunk* from = source->FChunkList.Item(i);
    std::unique_ptr<TChunk> chunk = CreateChunkOfClass(this, from->ClassType());
    chunk->CopyChunk(from);
    FChunkList.Append(std::move(chunk));
  }
  Changed();
}

void TPNGObject::Assign(TPersistent* source) {
  if (!source) {
    ClearChunks();
  } else if (auto* png = dynamic_cast<TPNGObject*>(source)) {
    if (png != this)
      AssignPNG(png);
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    AssignBitmapHandle(bitmap, bitmap->Transparent(), ColorToRGB(bitmap->TransparentColor()));
  } else {
    TGraphic::Assign(source);
  }
}

void TPNGObject::AssignTo(TPersistent* dest) const {
  if (auto* png = dynamic_cast<TPNGObject*>(dest))
    png->AssignPNG(this);
  else if (auto* bitmap = dynamic_cast<TBitmap*>(dest); bitmap && HasHeader())
    AssignToBitmap(bitmap);
  else
    TGraphic::AssignTo(dest);
}

void TPNGObject::LoadFromStream(TStream* stream) {
  ClearChunks();
  // A file refused halfway leaves no half image behind.
  try {
    ReadChunks(stream);
  } catch (...) {
    ClearChunks();
    throw;
  }
  // Reached after a complete load; a failed one leaves an empty image and passes the exception on.
  Changed();
}

void TPNGObject::ReadChunks(TStream* stream) {
  Byte signature[8] = {};
  if (stream->Read(signature, 8) != 8 || std::memcmp(signature, PngSignature, 8) != 0)
    throw EPNGInvalidFileHeader(PngText::InvalidFileHeader);
  bool hasImageData = false;
  // The loop ends at IEND or with an exception. Bytes that follow IEND are left unread in the
  // stream.
  for (Integer count = 1;; ++count) {
    Byte head[8];
    if (stream->Read(head, 8) != 8)
      throw EPngUnexpectedEnd(PngText::UnexpectedEnd);
    const Integer length = Integer(ReadBigEndian32(head));
    const AnsiString name(reinterpret_cast<const char*>(head + 4), 4);
    if (count == 1 && name != "IHDR")
      throw EPNGIHDRNotFirst(PngText::IHDRNotFirst);
    // One header describes the image; a second would leave the held image
    // and the header written back disagreeing.
    if (count > 1 && name == "IHDR")
      throw EPngInvalidIHDR(PngText::InvalidIHDR);
    // The first IDAT gets a chunk object, and later ones are stepped over here, as is cHRM. Their
    // checksums are not tested.
    if (name == "cHRM" || (name == "IDAT" && hasImageData)) {
      // Going back through Cardinal keeps a length of 2^31 or more positive, so the seek moves
      // forward; the 4 steps over the checksum.
      stream->Seek(Int64(Cardinal(length)) + 4, soFromCurrent);
      continue;
    }
    std::unique_ptr<TChunk> created = CreateChunkForName(this, name);
    TChunk* chunk = created.get();
    // The list takes ownership before the chunk is read, so an exception from here on is cleaned
    // up by ClearChunks in LoadFromStream.
    FChunkList.Append(std::move(created));
    // Bit 0x20 is the lower-case bit of the first letter: clear in "PLTE", a critical chunk, and
    // set in "tEXt". An unknown chunk with the bit set is kept as raw bytes and written back on
    // saving.
    if (chunk->ClassType() == TChunk::StaticClass() && !(Byte(name[0]) & 0x20))
      throw EPNGUnknownCriticalChunk(PngText::UnknownCriticalChunk);
    chunk->ReadChunk(stream, name, length);
    if (name == "IDAT")
      hasImageData = true;
    if (name == "IEND")
      break;
  }
  if (!hasImageData)
    throw EPNGNoImageData(PngText::NoImageData);
}

// The header comes first in the list and may rewrite its depth and the transparent key, so the
// chunks behind it already see the final values. An image without chunks writes the signature
// alone.
void TPNGObject::SaveToStream(TStream* stream) {
  stream->WriteBuffer(PngSignature, 8);
  for (Integer i = 0; i < FChunkList.Count(); ++i)
    FChunkList.Item(i)->WriteChunk(stream);
}
