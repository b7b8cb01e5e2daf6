// Compression streams over zlib: a write-only stream that deflates into a
// target stream, one-shot inflating of a whole buffer, the engine's packed
// resources and the zlib error classes; and a block deflater over libdeflate,
// which packs a document's pages in fewer bytes and less time than zlib.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/runtime/Streams.h"

struct libdeflate_compressor;

RUNTIME_EXCEPTION(EZLibError, Exception)
RUNTIME_EXCEPTION(EZCompressionError, EZLibError)
RUNTIME_EXCEPTION(EZDecompressionError, EZLibError)

// The text of a zlib result code ("stream error", "buffer error", ...).
AnsiString ZErrorText(int code);
// A negative zlib result raises the error class of its direction with its
// text; any other result is returned unchanged.
int ZCheckDeflate(int code);
int ZCheckInflate(int code);

// The zlib level of a compression level index 0..3: none, fastest, default,
// best.
int ZLevelOfIndex(Integer levelIndex);

// Base of the compression stream: the target and the output buffer.
class TCustomZStream : public TStream {
  RUNTIME_CLASS(TCustomZStream, TStream)
 public:
  static constexpr Integer BufferSize = 65536;
  ~TCustomZStream() override;

  TNotifyEvent OnProgress;

 protected:
  explicit TCustomZStream(TStream* target);
  void Progress() {
    if (OnProgress)
      OnProgress(this);
  }

  struct TZState;
  TStream* FTarget;
  Int64 FTargetPosition;
  std::unique_ptr<TZState> FState;
  std::vector<Byte> FBuffer;
};

// Deflates everything written to it into the target; Finish completes the
// zlib stream. Only the position can be asked.
class TZCompressionStream : public TCustomZStream {
  RUNTIME_CLASS(TZCompressionStream, TCustomZStream)
 public:
  TZCompressionStream(TStream* dest, Integer levelIndex);
  // Finishes the zlib stream when Finish was not called, passing no error
  // on: a writer that must know the target took everything calls Finish.
  ~TZCompressionStream() override;

  LongInt Read(void* buffer, LongInt count) override;
  LongInt Write(const void* buffer, LongInt count) override;
  Int64 Seek(Int64 offset, Word origin) override;
  // Writes the rest of the zlib stream to the target (once; later calls do
  // nothing); the target's write errors reach the caller. Nothing can be
  // written afterwards.
  void Finish();

 private:
  void MoveTargetBack();
  void WriteUsedBuffer();
  Int64 FTotalIn = 0;
  bool FFinished = false;
};

// Deflates one block after another, each into a zlib stream of its own,
// through one compressor kept between them: setting one up costs more than
// deflating a page of a document.
class TZDeflater {
 public:
  explicit TZDeflater(Integer levelIndex);
  ~TZDeflater();
  TZDeflater(const TZDeflater&) = delete;
  TZDeflater& operator=(const TZDeflater&) = delete;

  // The zlib stream (header and Adler-32 trailer) of the count bytes at
  // data; valid until the next call.
  std::span<const Byte> Deflate(const void* data, size_t count);

 private:
  libdeflate_compressor* FCompressor = nullptr;
  std::vector<Byte> FOutput;
};

// Inflates a complete zlib stream (header and Adler-32 trailer). The output
// grows in steps of the input size rounded up to 256 bytes, starting from
// outEstimate when it is not 0.
std::vector<Byte> ZDecompress(const void* inBuf, Integer inBytes, Integer outEstimate = 0);

// Deflates the whole of source (from its start) into dest as one zlib stream.
void CompressStream(TStream* source, TStream* dest, Integer levelIndex);

// Decodes a packed resource (a gzip-like header whose time field holds the
// Adler-32 of the data) into dest; returns the file name stored in it.
AnsiString DecompressStream(TStream* source, TMemoryStream* dest);
