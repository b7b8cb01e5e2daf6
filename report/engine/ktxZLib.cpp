/*
 * Packs and unpacks data in zlib format, through streams or in memory blocks. TZCompressionStream
 * feeds the written bytes to zlib and empties one fixed buffer into the target when it fills;
 * Finish must follow the last Write to put out the tail. TZDeflater packs a whole block in one
 * libdeflate call, and ZDecompress unpacks one into a growing vector. DecompressStream rebuilds
 * gzip input as a zlib stream for ZDecompress. Negative zlib codes become exceptions on the way.
 */
#include "report/engine/ktxZLib.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>

// Zeroed, so zalloc and zfree are null when deflateInit reads them and zlib uses its own
// allocator.
struct TCustomZStream::TZState {
  z_stream Z{};
};

AnsiString ZErrorText(int code) {
  switch (code) {
    case Z_NEED_DICT:
      return "need dictionary";
    case Z_STREAM_END:
      return "stream end";
    case Z_OK:
      return "";
    case Z_ERRNO:
      return "file error";
    case Z_STREAM_ERROR:
      return "stream error";
    case Z_DATA_ERROR:
      return "data error";
    case Z_MEM_ERROR:
      return "insufficient memory";
    case Z_BUF_ERROR:
      return "buffer error";
    case Z_VERSION_ERROR:
      return "incompatible version";
    default:
      return "";
  }
}

// Z_OK (0) and Z_STREAM_END (1) are handed back, so a caller can loop until the stream ends.
int ZCheckDeflate(int code) {
  if (code < 0)
    throw EZCompressionError(ZErrorText(code));
  return code;
}

int ZCheckInflate(int code) {
  if (code < 0)
    throw EZDecompressionError(ZErrorText(code));
  return code;
}

// The result is a setting, not a status: index 2 gives Z_DEFAULT_COMPRESSION, which is -1 and
// would throw in ZCheckDeflate.
int ZLevelOfIndex(Integer levelIndex) {
  static constexpr int levels[] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION,
                                   Z_BEST_COMPRESSION};
  if (levelIndex < 0 || levelIndex > 3)
    throw EZCompressionError(ZErrorText(Z_STREAM_ERROR));
  return levels[levelIndex];
}

// Output begins at the target's current position, so whatever lies before it is kept.
TCustomZStream::TCustomZStream(TStream* target)
    : FTarget(target),
      FTargetPosition(target->Position()),
      FState(std::make_unique<TZState>()),
      FBuffer(BufferSize) {
  FState->Z.next_out = FBuffer.data();
  FState->Z.avail_out = BufferSize;
}

TCustomZStream::~TCustomZStream() = default;

TZCompressionStream::TZCompressionStream(TStream* dest, Integer levelIndex) : TCustomZStream(dest) {
  ZCheckDeflate(deflateInit(&FState->Z, ZLevelOfIndex(levelIndex)));
}

TZCompressionStream::~TZCompressionStream() {
  // A destructor cannot pass a failed flush on; the zlib state is released
  // whatever happened.
  try {
    Finish();
  } catch (...) {
  }
  deflateEnd(&FState->Z);
}

// Compressed bytes continue where the last ones ended, even if the target was moved between two
// calls.
void TZCompressionStream::MoveTargetBack() {
  if (FTarget->Position() != FTargetPosition)
    FTarget->SetPosition(FTargetPosition);
}

void TZCompressionStream::WriteUsedBuffer() {
  const Integer used = BufferSize - static_cast<Integer>(FState->Z.avail_out);
  if (used > 0)
    FTarget->WriteBuffer(FBuffer.data(), used);
  FState->Z.next_out = FBuffer.data();
  FState->Z.avail_out = BufferSize;
  FTargetPosition = FTarget->Position();
}

void TZCompressionStream::Finish() {
  // Once begun the end is not tried again, even when the target failed.
  if (FFinished)
    return;
  FFinished = true;
  z_stream& z = FState->Z;
  z.next_in = nullptr;
  z.avail_in = 0;
  MoveTargetBack();
  // With Z_FINISH deflate returns Z_OK while it still needs room. At Z_STREAM_END the last bytes
  // are still in the buffer, hence the write after the loop.
  while (ZCheckDeflate(deflate(&z, Z_FINISH)) != Z_STREAM_END)
    WriteUsedBuffer();
  WriteUsedBuffer();
}

LongInt TZCompressionStream::Read(void*, LongInt) {
  throw EZCompressionError("Invalid ZStream operation!");
}

LongInt TZCompressionStream::Write(const void* buffer, LongInt count) {
  if (FFinished)
    throw EZCompressionError("Invalid ZStream operation!");
  z_stream& z = FState->Z;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
  z.avail_in = static_cast<uInt>(count);
  MoveTargetBack();
  // A count of zero must skip deflate, which reports Z_BUF_ERROR when it can make no progress.
  // Output that does not fill the buffer waits for a later Write or Finish.
  while (z.avail_in > 0) {
    ZCheckDeflate(deflate(&z, Z_NO_FLUSH));
    if (z.avail_out == 0) {
      WriteUsedBuffer();
      Progress();
    }
  }
  FTotalIn += count;
  return count;
}

// Only the current position can be asked for; it counts uncompressed bytes taken in, not bytes
// written to the target.
Int64 TZCompressionStream::Seek(Int64 offset, Word origin) {
  if (offset == 0 && origin == soFromCurrent)
    return FTotalIn;
  throw EZCompressionError("Invalid ZStream operation!");
}

TZDeflater::TZDeflater(Integer levelIndex) {
  // The levels of the index in libdeflate's scale (0 stores, 12 packs best).
  static constexpr int levels[] = {0, 1, 6, 12};
  if (levelIndex < 0 || levelIndex > 3)
    throw EZCompressionError(ZErrorText(Z_STREAM_ERROR));
  FCompressor = libdeflate_alloc_compressor(levels[levelIndex]);
  if (!FCompressor)
    throw EZCompressionError(ZErrorText(Z_MEM_ERROR));
}

TZDeflater::~TZDeflater() {
  libdeflate_free_compressor(FCompressor);
}

// The span points into FOutput, so it holds only until the next Deflate or the end of this object.
std::span<const Byte> TZDeflater::Deflate(const void* data, size_t count) {
  // The bound is room enough for the whole stream; the bytes up to it are
  // only written to.
  const size_t bound = libdeflate_zlib_compress_bound(FCompressor, count);
  if (FOutput.size() < bound)
    FOutput.resize(bound);
  const size_t written = libdeflate_zlib_compress(FCompressor, data, count, FOutput.data(), bound);
  if (written == 0)
    throw EZCompressionError(ZErrorText(Z_BUF_ERROR));
  return {FOutput.data(), written};
}

std::vector<Byte> ZDecompress(const void* inBuf, Integer inBytes, Integer outEstimate) {
  // Rounded up to a multiple of 256: 1000 input bytes give 1024.
  const Integer step = (inBytes + 255) & ~255;
  std::vector<Byte> out(outEstimate != 0 ? outEstimate : step);
  z_stream z{};
  z.next_in = static_cast<Bytef*>(const_cast<void*>(inBuf));
  z.avail_in = static_cast<uInt>(inBytes);
  ZCheckInflate(inflateInit(&z));
  try {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    while (ZCheckInflate(inflate(&z, Z_NO_FLUSH)) != Z_STREAM_END) {
      // Without room left or input to take, zlib makes no progress; the
      // stream is cut short.
      if (z.avail_out != 0)
        ZCheckInflate(Z_BUF_ERROR);
      const size_t produced = out.size() - z.avail_out;
      out.resize(out.size() + std::max(step, 256));
      // The resize may have moved the data, so the pointer is rebuilt from the count produced.
      z.next_out = out.data() + produced;
      z.avail_out = static_cast<uInt>(out.size() - produced);
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  ZCheckInflate(inflateEnd(&z));
  out.resize(z.total_out);
  return out;
}

void CompressStream(TStream* source, TStream* dest, Integer levelIndex) {
  TZCompressionStream z(dest, levelIndex);
  z.CopyFrom(source, 0);
  // Called here so that a failure reaches the caller; the destructor would swallow it.
  z.Finish();
}

AnsiString DecompressStream(TStream* source, TMemoryStream* dest) {
  AnsiString fileName;
  Byte head[4] = {};
  source->Read(head, 4);
  Byte adler[4] = {};
  if (head[0] == 0x1F && head[1] == 0x8B && head[2] == 0x08) {
    source->Read(adler, 4);
    Byte skipped[2];
    source->Read(skipped, 2);
    if (head[3] & 8) {
      char c = 0;
      while (source->Read(&c, 1) == 1 && c != 0)
        fileName += c;
    }
  }
  TMemoryStream packed;
  // zlib demands a header divisible by 31: 0x78DA is 30938, or 31 * 998.
  const Byte zlibHeader[2] = {0x78, 0xDA};
  packed.WriteBuffer(zlibHeader, 2);
  // The last 8 bytes are gzip's CRC-32 and length, which a zlib stream does not have.
  const Int64 rest = source->Size() - source->Position() - 8;
  if (rest > 0)
    packed.CopyFrom(source, rest);
  // Bytes 4 to 7 of the gzip header become the zlib trailer. Inflate compares them with the
  // Adler-32 of its output, and a mismatch raises EZDecompressionError.
  packed.WriteBuffer(adler, 4);
  const std::vector<Byte> data =
      ZDecompress(packed.Memory(), static_cast<Integer>(packed.Size()), 0);
  if (!data.empty())
    dest->WriteBuffer(data.data(), static_cast<LongInt>(data.size()));
  return fileName;
}
