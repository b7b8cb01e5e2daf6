/*
 * Packs generated bytes with the zlib classes, unpacks the result and compares. A compression
 * stream holds output in a buffer and hands over the last of it when it is destroyed, so most
 * tests keep it in an inner block and read the target only after that block closes. Sample makes
 * the input, Bytes copies out a target and Inflate unpacks it. Refused operations, a full disk and
 * damaged data are checked by the exception they raise.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QTemporaryDir>
#include <numeric>

#include "platform/runtime/CodePages.h"
#include "report/engine/ktxZLib.h"
#include "tests/app/FileSizeLimit.h"

namespace {

std::vector<Byte> Bytes(TMemoryStream& s) {
  const Byte* p = static_cast<const Byte*>(s.Memory());
  return std::vector<Byte>(p, p + s.Size());
}

std::vector<Byte> Inflate(const std::vector<Byte>& packed) {
  return ZDecompress(packed.data(), static_cast<Integer>(packed.size()));
}

// Byte i is the low eight bits of i * 7 + i / 13: for i = 100 that is 700 + 7 = 707, stored as
// 195. The pattern repeats after 832 bytes, so it packs well wherever the level compresses at all.
std::vector<Byte> Sample(size_t size) {
  std::vector<Byte> data(size);
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<Byte>((i * 7 + i / 13) & 0xFF);
  return data;
}

}  // namespace

TEST(CompressionStream, EmptyStreamIsACompleteZlibStream) {
  TMemoryStream target;
  { TZCompressionStream z(&target, 2); }
  const std::vector<Byte> bytes = Bytes(target);
  // Two header bytes and four checksum bytes are the least a zlib stream has; stopping here keeps
  // the reads at both ends inside the vector.
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(0x78, bytes[0]);
  // Adler-32 of no data.
  EXPECT_EQ((std::vector<Byte>{0, 0, 0, 1}), std::vector<Byte>(bytes.end() - 4, bytes.end()));
  EXPECT_TRUE(Inflate(bytes).empty());
}

TEST(CompressionStream, RoundTripsAtEveryLevel) {
  const std::vector<Byte> data = Sample(200000);
  for (Integer level = 0; level <= 3; ++level) {
    TMemoryStream target;
    {
      TZCompressionStream z(&target, level);
      z.WriteBuffer(data.data(), 1000);
      z.WriteBuffer(data.data() + 1000, static_cast<LongInt>(data.size() - 1000));
      // Position counts the bytes taken in, 1000 + 199000, not the packed ones.
      EXPECT_EQ(static_cast<Int64>(data.size()), z.Position());
    }
    EXPECT_EQ(data, Inflate(Bytes(target))) << "level index " << level;
  }
}

TEST(CompressionStream, FullBuffersReachTheTargetWhileWritingAndTheRestAtTheEnd) {
  const std::vector<Byte> data = Sample(100000);
  TMemoryStream target;
  int progress = 0;
  {
    TZCompressionStream z(&target, 0);
    z.OnProgress = [&progress](TObject*) { ++progress; };
    z.WriteBuffer(data.data(), static_cast<LongInt>(data.size()));
    // Level 0 stores the data, so the output is slightly longer than the 100,000 bytes put in: one
    // full buffer has gone out, with one progress call, and the rest waits for the end of the
    // block.
    EXPECT_EQ(TCustomZStream::BufferSize, target.Size());
    EXPECT_EQ(1, progress);
  }
  EXPECT_GT(target.Size(), 100000);
  EXPECT_EQ(data, Inflate(Bytes(target)));
}

// Both targets get the same writes at the same level, so only the moves could make their bytes
// differ. The second move stands just before the closing brace because ending the stream still
// writes.
TEST(CompressionStream, TargetMovedBetweenWritesDoesNotChangeTheOutput) {
  const std::vector<Byte> data = Sample(150000);
  TMemoryStream plain, moved;
  {
    TZCompressionStream z(&plain, 1);
    z.WriteBuffer(data.data(), 100000);
    z.WriteBuffer(data.data() + 100000, 50000);
  }
  {
    TZCompressionStream z(&moved, 1);
    z.WriteBuffer(data.data(), 100000);
    moved.SetPosition(3);
    z.WriteBuffer(data.data() + 100000, 50000);
    moved.SetPosition(0);
  }
  EXPECT_EQ(Bytes(plain), Bytes(moved));
}

TEST(CompressionStream, ReadingAndSeekingAreRefused) {
  TMemoryStream target;
  TZCompressionStream z(&target, 2);
  char c;
  for (auto op : std::vector<std::function<void()>>{[&] { z.Read(&c, 1); }, [&] { z.Size(); },
                                                    [&] { z.SetPosition(0); }}) {
    try {
      op();
      ADD_FAILURE() << "no error";
    } catch (const EZCompressionError& e) {
      EXPECT_EQ("Invalid ZStream operation!", e.Message());
    }
  }
}

TEST(CompressionStream, CompressStreamCopiesFromTheSourceStart) {
  const std::vector<Byte> data = Sample(5000);
  TMemoryStream source, dest;
  source.WriteBuffer(data.data(), 5000);  // left at its end
  // Copying from the source's current position would find nothing and unpack to an empty vector.
  CompressStream(&source, &dest, 3);
  EXPECT_EQ(data, Inflate(Bytes(dest)));
}

TEST(CompressionStream, ATargetFullAtTheLastWriteFailsCompressStream) {
  // Stored blocks of 50,000 bytes fit one buffer: all of it reaches the
  // file in the final write, where the disk is full.
  const std::vector<Byte> data = Sample(50000);
  TMemoryStream source;
  source.WriteBuffer(data.data(), 50000);
  QTemporaryDir dir;
  TFileStream target(FromNativePath(dir.filePath("packed.z").toStdString()), fmCreate);
  TFileSizeLimit limit(10000);
  // Level 0 matters: packed, the repeating sample would fit under the limit of 10,000 bytes. The
  // error has to come out of CompressStream, not get lost while its stream ends.
  EXPECT_THROW(CompressStream(&source, &target, 0), EWriteError);
}

// One deflater packs block after block (a document's pages): each result is
// a whole zlib stream of its block alone, whatever came before it, at every
// level, for an empty block and for one larger than any before it.
TEST(Deflater, EachBlockIsAWholeZlibStreamOfItsOwn) {
  const std::vector<std::vector<Byte>> blocks = {
      Sample(5000), {}, std::vector<Byte>(70000, 'q'), Sample(300), Sample(1 << 20), Sample(17)};
  for (Integer level = 0; level <= 3; ++level) {
    SCOPED_TRACE(level);
    TZDeflater deflater(level);
    for (const std::vector<Byte>& block : blocks) {
      // The span does not own its bytes, so they are copied before the deflater takes its next
      // block.
      const std::span<const Byte> packed = deflater.Deflate(block.data(), block.size());
      const std::vector<Byte> stream(packed.begin(), packed.end());
      ASSERT_GE(stream.size(), 6u);
      EXPECT_EQ(0x78, stream[0]);
      EXPECT_EQ(block, Inflate(stream));
    }
  }
  EXPECT_THROW(TZDeflater(4), EZCompressionError);
}

TEST(Decompress, BrokenInputRaisesAndTheTextNamesTheFault) {
  const std::vector<Byte> data = Sample(3000);
  TMemoryStream source, packed;
  source.WriteBuffer(data.data(), 3000);
  CompressStream(&source, &packed, 2);
  std::vector<Byte> bytes = Bytes(packed);

  struct Case {
    const char* name;
    std::vector<Byte> input;
    const char* text;
  };
  std::vector<Byte> truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
  std::vector<Byte> corrupt = bytes;
  // The checksum is the last four bytes; flipping the bits of one leaves the packed data intact,
  // so only the final comparison can fail.
  corrupt[bytes.size() - 2] ^= 0xFF;  // Adler-32 mismatch
  std::vector<Byte> badHeader = bytes;
  badHeader[0] = 0x12;
  for (const Case& c :
       {Case{"truncated", truncated, "buffer error"}, Case{"corrupt", corrupt, "data error"},
        Case{"bad header", badHeader, "data error"}}) {
    try {
      Inflate(c.input);
      ADD_FAILURE() << c.name;
    } catch (const EZDecompressionError& e) {
      EXPECT_EQ(c.text, e.Message()) << c.name;
    }
  }
}

TEST(Decompress, PackedResourceGivesItsDataAndFileName) {
  // Build a packed resource: gzip-like header with the Adler-32 where gzip
  // keeps its time, the file name "1", raw deflate data, CRC and size.
  const std::vector<Byte> data = Sample(10000);
  // Twice the input size, so that a single deflate call with Z_FINISH can end the stream; with too
  // little room it would not return Z_STREAM_END.
  std::vector<Byte> raw(20000);
  z_stream z{};
  // Negative window bits make zlib write raw deflate data, without its own header and checksum.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<Byte*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = raw.data();
  z.avail_out = static_cast<uInt>(raw.size());
  ASSERT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
  raw.resize(z.total_out);
  deflateEnd(&z);
  const uLong adler = adler32(adler32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size()));
  const uLong crc = crc32(0, data.data(), static_cast<uInt>(data.size()));

  TMemoryStream resource;
  // The second 0x08 is the flag for a file name, which ends with a zero byte. The Adler-32 goes in
  // with its highest byte first, unlike the two numbers after the data.
  std::vector<Byte> head = {
      0x1F, 0x8B, 0x08, 0x08, Byte(adler >> 24), Byte(adler >> 16), Byte(adler >> 8), Byte(adler),
      0,    0,    '1',  0};
  resource.WriteBuffer(head.data(), static_cast<LongInt>(head.size()));
  resource.WriteBuffer(raw.data(), static_cast<LongInt>(raw.size()));
  // Lowest byte first: the size 10000 is 0x2710 and is written as 10 27 00 00.
  for (uLong v : {crc, uLong(data.size())})
    for (int i = 0; i < 4; ++i) {
      Byte b = Byte(v >> (8 * i));
      resource.WriteBuffer(&b, 1);
    }
  resource.SetPosition(0);

  TMemoryStream dest;
  EXPECT_EQ("1", DecompressStream(&resource, &dest));
  EXPECT_EQ(data, Bytes(dest));
}
