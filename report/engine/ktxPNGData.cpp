// The image data of the PNG image: decoding and encoding of the IDAT
// chunks, drawing, pixels, resizing and conversion to and from bitmaps.
#include <zlib.h>

#include <QPainter>
#include <cstring>

#include "report/engine/ktxPNG.h"

using namespace png_detail;

namespace {

// Upper limit for one read from the stream. IDAT chunks may be longer or shorter, as
// TImageDataReader::Read refills this buffer as often as it needs to.
constexpr Integer kInputBufferSize = 65535;

// The Adam7 passes: first row, first column, row step, column step.
struct TAdam7Pass {
  Integer Row, Column, RowStep, ColumnStep;
};
// Each pass is a coarser grid laid over the image. Pass 4, {0, 2, 4, 4}, takes rows 0, 4, 8 and so
// on, and in each of them columns 2, 6, 10. Together the seven passes visit each pixel exactly
// once, so the packed writes of ConvertRowIn never meet the same sample twice.
constexpr TAdam7Pass kAdam7[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                  {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

// Row geometry of the stored PNG rows.
struct TPixelLayout {
  Byte ColorType = 0;
  Byte BitDepth = 0;
  // Bytes of a row of n pixels.
  Integer BytesForPixels(Integer n) const {
    // The three multi-channel types are taken to have 8 or 16 bits per sample, so their division
    // leaves no remainder. Grey and palette rows can end inside a byte and are rounded up: 9
    // pixels of 1 bit give (9 + 7) / 8 = 2 bytes.
    switch (ColorType) {
      case COLOR_RGB:
        return n * BitDepth * 3 / 8;
      case COLOR_GRAYSCALEALPHA:
        return n * BitDepth * 2 / 8;
      case COLOR_RGBALPHA:
        return n * BitDepth * 4 / 8;
      default:
        return (n * BitDepth + 7) / 8;
    }
  }
  // Bytes of one complete pixel: the distance the filters look back.
  Integer FilterOffset() const {
    // Whole bytes, at least 1: truecolour gives 3 or 6, grey with alpha 2 or 4, truecolour with
    // alpha 4 or 8. With packed samples several pixels share a byte, and the filters then look
    // back one byte, not one pixel.
    switch (ColorType) {
      case COLOR_RGB:
        return BitDepth * 3 / 8;
      case COLOR_GRAYSCALEALPHA:
        return BitDepth / 4;
      case COLOR_RGBALPHA:
        return BitDepth / 2;
      default:
        return BitDepth == 16 ? 2 : 1;
    }
  }
};

TPixelLayout LayoutOf(const TChunkIHDR* header) {
  return TPixelLayout{header->ColorType, header->BitDepth};
}

// Takes whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c. For 100, 50
// and 60 the estimate is 90 with distances 10, 40 and 30, so the result is 100. Ties go to a, then
// b, then c. UnfilterRow and TRowFilter::Choose both rely on this order, since a decoder that
// breaks ties differently restores other bytes.
Byte PaethPredictor(Byte a, Byte b, Byte c) {
  const int p = int(a) + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc)
    return a;
  return pb <= pc ? b : c;
}

// Undoes the filter of row (bytes 1..n; byte 0 is the filter type) against
// the previous row. Unknown filter types leave the row as it is.
void UnfilterRow(Byte* row, const Byte* previous, Integer n, Integer offset) {
  // Both buffers carry a filter byte in front, so data starts at index 1 in each. The sums wrap
  // modulo 256, which undoes the wrapping subtraction of the encoder.
  Byte* r = row + 1;
  const Byte* p = previous + 1;
  switch (row[0]) {
    case 1:
      // Runs upwards because r[i - offset] must already be restored. The first pixel has no left
      // neighbour, which counts as 0, so its bytes stay as they are.
      for (Integer i = offset; i < n; ++i)
        r[i] = Byte(r[i] + r[i - offset]);
      break;
    case 2:
      for (Integer i = 0; i < n; ++i)
        r[i] = Byte(r[i] + p[i]);
      break;
    case 3:
      for (Integer i = 0; i < n; ++i) {
        // The sum is formed as an Integer before halving and so keeps its ninth bit: left 200 and
        // above 100 give 150.
        const Integer left = i >= offset ? r[i - offset] : 0;
        r[i] = Byte(r[i] + ((left + p[i]) >> 1));
      }
      break;
    case 4:
      // For the first pixel left and upper left are 0, and the predictor then returns the byte
      // above, so adding that byte is enough.
      for (Integer i = 0; i < offset && i < n; ++i)
        r[i] = Byte(r[i] + p[i]);
      for (Integer i = offset; i < n; ++i)
        r[i] = Byte(r[i] + PaethPredictor(r[i - offset], p[i], p[i - offset]));
      break;
    default:
      break;
  }
}

// The value of packed sample i of a row at the given bits per sample.
Byte PackedSample(const Byte* row, Integer i, Integer bits) {
  // The leftmost sample sits in the highest bits of a byte. Sample 5 at 1 bit has bit offset 5 and
  // is shifted down by 8 - 1 - 5 = 2; sample 1 at 4 bits is the low half of byte 0.
  const Integer bit = i * bits;
  return Byte((row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1));
}

// Only sets bits, so the target bits must be zero on entry and value must fit into the given
// number of bits. Use SetHeldIndex to replace a sample that is already there.
void OrPackedSample(Byte* row, Integer i, Integer bits, Byte value) {
  const Integer bit = i * bits;
  row[bit >> 3] |= Byte(value << (8 - bits - (bit & 7)));
}

// Converts count decoded pixels of a PNG row into the held image row, at
// columns first, first + step, ...
void ConvertRowIn(const TChunkIHDR* header, const std::array<Byte, 256>& gamma, const Byte* src,
                  Integer count, Byte* held, Byte* alpha, Integer first, Integer step) {
  // Grey samples are stored unchanged, as they serve as indexes into the grey palette, which
  // already includes the decoding gamma. Colour samples go through gamma here, alpha never does.
  // For the two types with alpha the caller must pass a plane, since alpha is written without a
  // null test.
  const Integer depth = header->BitDepth;
  const Integer bytesPerSample = depth == 16 ? 2 : 1;
  switch (header->ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE: {
      if (depth == 16) {
        // PNG stores 16-bit samples with the high byte first, so the even byte is the one kept.
        for (Integer i = 0; i < count; ++i)
          held[first + i * step] = src[2 * i];
      } else if (depth == 8) {
        for (Integer i = 0; i < count; ++i)
          held[first + i * step] = src[i];
      } else if (first == 0 && step == 1 && depth != 2) {
        // A complete row at 1 or 4 bits is packed the same way in the file and in the held image,
        // so it can be copied whole. Interlaced rows and 2-bit rows must go sample by sample.
        std::memcpy(held, src, (count * depth + 7) / 8);
      } else {
        const Integer heldBits = depth == 2 ? 4 : depth;
        // A 2-bit grey value V is held as the 4-bit grey 5 × V, so the
        // 16-level grey palette shows it as 85 × V, white as white.
        const Integer scale = depth == 2 && header->ColorType == COLOR_GRAYSCALE ? 5 : 1;
        for (Integer i = 0; i < count; ++i)
          OrPackedSample(held, first + i * step, heldBits,
                         Byte(PackedSample(src, i, depth) * scale));
      }
      break;
    }
    case COLOR_RGB:
    case COLOR_RGBALPHA: {
      const Integer channels = header->ColorType == COLOR_RGB ? 3 : 4;
      const Integer stride = channels * bytesPerSample;
      for (Integer i = 0; i < count; ++i) {
        const Byte* s = src + i * stride;
        Byte* d = held + (first + i * step) * 3;
        // The file stores red, green, blue and the held row blue, green, red. With 16-bit samples
        // the high bytes are at s[0], s[2] and s[4], with 8-bit samples at s[0], s[1] and s[2].
        d[0] = gamma[s[2 * bytesPerSample]];
        d[1] = gamma[s[bytesPerSample]];
        d[2] = gamma[s[0]];
        if (channels == 4)
          alpha[first + i * step] = s[3 * bytesPerSample];
      }
      break;
    }
    case COLOR_GRAYSCALEALPHA:
      for (Integer i = 0; i < count; ++i) {
        held[first + i * step] = src[2 * i * bytesPerSample];
        alpha[first + i * step] = src[(2 * i + 1) * bytesPerSample];
      }
      break;
    default:
      break;
  }
}

// The transparent colour of a grey or truecolour image as the samples the
// file stores; no channels when the image has none.
struct TColorKey {
  std::array<Cardinal, 3> Samples{};
  Integer Channels = 0;
};

// The key is read from the tRNS chunk in the list, so that chunk must have been added before the
// image data is decoded. Each channel takes two bytes whatever the bit depth; a chunk shorter than
// 2 bytes for grey or 6 for truecolour counts as no key. Palette images and those with alpha never
// have one.
TColorKey ColorKeyOf(const TPNGObject* image, const TChunkIHDR* header) {
  const auto* trns = image->ChunkList().Find<TChunktRNS>();
  const Integer channels = header->ColorType == COLOR_GRAYSCALE ? 1
                           : header->ColorType == COLOR_RGB     ? 3
                                                                : 0;
  if (!trns || channels == 0 || trns->DataSize() < 2 * channels)
    return {};
  TColorKey key;
  key.Channels = channels;
  for (Integer c = 0; c < channels; ++c)
    key.Samples[c] = trns->KeySample(c);
  return key;
}

// Sample `channel` of pixel i of a decoded grey or truecolour row, at the
// file's depth.
Cardinal RowSample(const TChunkIHDR* header, const Byte* src, Integer i, Integer channel,
                   Integer channels) {
  const Integer depth = header->BitDepth;
  // Counts samples, not pixels: green of pixel 2 in a truecolour row is sample 2 × 3 + 1 = 7,
  // which at 16 bits occupies bytes 14 and 15.
  const Integer index = i * channels + channel;
  if (depth == 16)
    return (Cardinal(src[2 * index]) << 8) | src[2 * index + 1];
  return depth == 8 ? src[index] : PackedSample(src, index, depth);
}

// The key mask of count decoded pixels at columns first, first + step, ...:
// 0 where all samples equal the key's.
void MarkKeyPixels(const TChunkIHDR* header, const TColorKey& key, const Byte* src, Integer count,
                   Byte* mask, Integer first, Integer step) {
  // Works on the unfiltered file row rather than the held one, because the low bytes are gone once
  // ConvertRowIn has run.
  for (Integer i = 0; i < count; ++i) {
    bool equal = true;
    for (Integer c = 0; c < key.Channels && equal; ++c)
      equal = RowSample(header, src, i, c, key.Channels) == key.Samples[c];
    mask[first + i * step] = equal ? 0 : 255;
  }
}

// A 16-bit pixel written from its held high bytes keeps its place in the
// key mask: a transparent pixel is written as the key, another that would
// come out as the key differs from it in its last low byte.
void KeepKeyMask(const TColorKey& key, bool transparent, Byte* pixel) {
  // With the key 0x1200 an opaque pixel held as 0x12 would be written as 0x1200 and turn
  // transparent on the next load, so it becomes 0x1201. With the key 0x1234 a transparent pixel
  // held as 0x12 gets its low byte back and is written as 0x1234.
  bool equal = true;
  for (Integer c = 0; c < key.Channels; ++c) {
    if (transparent) {
      pixel[2 * c] = Byte(key.Samples[c] >> 8);
      pixel[2 * c + 1] = Byte(key.Samples[c]);
    }
    equal = equal && ((Cardinal(pixel[2 * c]) << 8) | pixel[2 * c + 1]) == key.Samples[c];
  }
  if (!transparent && equal)
    pixel[2 * key.Channels - 1] ^= 1;
}

// Converts count pixels of the held image row at columns first, first +
// step, ... into a PNG row for writing.
void ConvertRowOut(const TChunkIHDR* header, const std::array<Byte, 256>& gamma, const Byte* held,
                   const Byte* alpha, const TColorKey& key, Integer first, Integer step,
                   Integer count, Byte* dst) {
  const Integer depth = header->BitDepth;
  // The mask is consulted only in the 16-bit branches below, where the low byte is lost and has to
  // be made up.
  const bool keyMask = key.Channels > 0 && alpha;
  switch (header->ColorType) {
    case COLOR_GRAYSCALE:
    case COLOR_PALETTE:
      if (depth == 16) {
        for (Integer i = 0; i < count; ++i) {
          dst[2 * i] = held[first + i * step];
          dst[2 * i + 1] = 0;
          if (keyMask)
            KeepKeyMask(key, alpha[first + i * step] == 0, dst + 2 * i);
        }
      } else if (depth == 8) {
        for (Integer i = 0; i < count; ++i)
          dst[i] = held[first + i * step];
      } else if (first == 0 && step == 1) {
        std::memcpy(dst, held, (count * depth + 7) / 8);
      } else {
        // The caller reuses dst for each row and OrPackedSample can only set bits, so samples of
        // the row before would otherwise shine through.
        std::memset(dst, 0, (count * depth + 7) / 8);
        for (Integer i = 0; i < count; ++i)
          OrPackedSample(dst, i, depth, PackedSample(held, first + i * step, depth));
      }
      break;
    case COLOR_RGB:
    case COLOR_RGBALPHA: {
      const bool withAlpha = header->ColorType == COLOR_RGBALPHA;
      const Integer channels = withAlpha ? 4 : 3;
      const Integer wide = depth == 16 ? 2 : 1;
      for (Integer i = 0; i < count; ++i) {
        const Byte* s = held + (first + i * step) * 3;
        Byte* d = dst + i * channels * wide;
        const Byte values[4] = {gamma[s[2]], gamma[s[1]], gamma[s[0]],
                                withAlpha ? alpha[first + i * step] : Byte(0)};
        for (Integer c = 0; c < channels; ++c) {
          d[c * wide] = values[c];
          if (wide == 2)
            d[c * wide + 1] = 0;
        }
        if (keyMask && wide == 2 && !withAlpha)
          KeepKeyMask(key, alpha[first + i * step] == 0, d);
      }
      break;
    }
    case COLOR_GRAYSCALEALPHA: {
      const Integer wide = depth == 16 ? 2 : 1;
      for (Integer i = 0; i < count; ++i) {
        Byte* d = dst + i * 2 * wide;
        d[0] = held[first + i * step];
        d[wide] = alpha[first + i * step];
        if (wide == 2)
          d[1] = d[3] = 0;
      }
      break;
    }
    default:
      break;
  }
}

// Reads the compressed image data across consecutive IDAT chunks.
class TImageDataReader {
 public:
  // The stream must stand on the first data byte, with the length and the name already read. A
  // chunk's CRC covers its name as well as its data, so the sum starts with the four letters of
  // name.
  TImageDataReader(TStream* stream, const AnsiString& name, Integer length)
      : FStream(stream), FInput(kInputBufferSize) {
    FCrc = crc32(0, reinterpret_cast<const Bytef*>(name.data()), 4);
    FDataEnd = stream->Position() + Cardinal(length);
    if (inflateInit(&FZ) != Z_OK)
      throw EPNGZLIBError(AnsiString(PngText::ZLIBError) + "insufficient memory (-4)");
  }
  ~TImageDataReader() { inflateEnd(&FZ); }

  // Inflates up to n bytes into buffer; returns the bytes produced.
  Integer Read(Byte* buffer, Integer n) {
    // Returns less than n only when the compressed stream has ended or the input stream yields
    // nothing more. Once FEnded is set, each further call returns 0, which is how the row loops
    // notice the end.
    FZ.next_out = buffer;
    FZ.avail_out = uInt(n);
    while (FZ.avail_out > 0 && !FEnded) {
      // Moves on only when zlib has used up its input and the current data is exhausted. One
      // compressed stream runs through all the IDAT chunks, so the inflater is not restarted and a
      // row may straddle a chunk border.
      if (FZ.avail_in == 0 && FStream->Position() >= FDataEnd)
        NextChunk();
      if (FZ.avail_in == 0) {
        // Never reads beyond the data of the current chunk; otherwise its CRC and the next chunk's
        // header would be fed to the inflater.
        const Int64 wanted = std::min<Int64>(kInputBufferSize, FDataEnd - FStream->Position());
        const LongInt got = wanted > 0 ? FStream->Read(FInput.data(), LongInt(wanted)) : 0;
        if (got <= 0)
          break;
        FCrc = crc32(FCrc, FInput.data(), uInt(got));
        FZ.next_in = FInput.data();
        FZ.avail_in = uInt(got);
      }
      const int rc = inflate(&FZ, Z_NO_FLUSH);
      if (rc == Z_STREAM_END)
        FEnded = true;
      else if (rc != Z_OK)
        RaiseZlib(rc);
    }
    return n - Integer(FZ.avail_out);
  }

  // Reads the rest of the current chunk and checks its CRC.
  void Finish() {
    // Bytes left over after the compressed stream has ended still belong to the chunk's CRC, so
    // they are read and summed, not skipped.
    std::vector<Byte> rest(4096);
    while (FStream->Position() < FDataEnd) {
      const LongInt got = FStream->Read(
          rest.data(), LongInt(std::min<Int64>(4096, FDataEnd - FStream->Position())));
      if (got <= 0)
        break;
      FCrc = crc32(FCrc, rest.data(), uInt(got));
    }
    CheckCrc();
  }

 private:
  void CheckCrc() {
    // A file that ends inside the four CRC bytes is reported like a wrong CRC.
    Byte crc[4] = {};
    if (FStream->Read(crc, 4) != 4 || ReadBigEndian32(crc) != Cardinal(FCrc))
      throw EPngInvalidCRC(PngText::InvalidCRC);
  }

  void NextChunk() {
    // The old chunk is checked first, as the stream now stands on its CRC and FCrc is about to be
    // restarted.
    CheckCrc();
    // Zeroed so that a short read at the end of the file cannot match "IDAT" and raises the error
    // below.
    Byte head[8] = {};
    FStream->Read(head, 8);
    if (std::memcmp(head + 4, "IDAT", 4) != 0)
      throw EPNGMissingMultipleIDAT(PngText::MissingMultipleIDAT);
    FCrc = crc32(0, head + 4, 4);
    // Taken after the eight header bytes, so the position is that of the first data byte. The
    // length is in head[0..3], the name in head[4..7].
    FDataEnd = FStream->Position() + ReadBigEndian32(head);
  }

  [[noreturn]] static void RaiseZlib(int rc) {
    static const char* const texts[] = {"file error (-1)",   "stream error (-2)",
                                        "data error (-3)",   "insufficient memory (-4)",
                                        "buffer error (-5)", "incompatible version (-6)"};
    // A stream that asks for a preset dictionary cannot be image data.
    const char* text = rc >= -6 && rc <= -1 ? texts[-rc - 1] : "need dictionary (2)";
    throw EPNGZLIBError(AnsiString(PngText::ZLIBError) + text);
  }

  TStream* FStream;
  z_stream FZ{};
  std::vector<Byte> FInput;
  // Stream position just behind the current chunk's data, where its CRC begins.
  Int64 FDataEnd = 0;
  uLong FCrc = 0;
  bool FEnded = false;
};

// Writes compressed image data as IDAT chunks of MaxDataChunkSize bytes.
class TImageDataWriter {
 public:
  TImageDataWriter(TStream* stream, Integer level, Integer chunkSize)
      : FStream(stream), FOutput(chunkSize) {
    if (deflateInit(&FZ, level) != Z_OK)
      throw EPNGOutMemory(PngText::OutMemory);
    // zlib writes straight into FOutput, so the vector must not be resized while the writer lives.
    FZ.next_out = FOutput.data();
    FZ.avail_out = uInt(FOutput.size());
  }
  ~TImageDataWriter() { deflateEnd(&FZ); }

  void Write(const Byte* data, Integer n) {
    // zlib declares its input pointer without const, but deflate only reads from it.
    FZ.next_in = const_cast<Byte*>(data);
    FZ.avail_in = uInt(n);
    // Returns once zlib has taken all the input. Much of it may still sit in zlib's own buffers,
    // so data is complete only after Finish.
    while (FZ.avail_in > 0) {
      deflate(&FZ, Z_NO_FLUSH);
      if (FZ.avail_out == 0)
        FlushChunk();
    }
  }

  void Finish() {
    // Z_FINISH has to be repeated with fresh output space until zlib reports the end of the
    // stream. A full buffer is written out between the calls, and the remainder follows below as a
    // last, usually shorter chunk.
    while (deflate(&FZ, Z_FINISH) != Z_STREAM_END)
      if (FZ.avail_out == 0)
        FlushChunk();
    if (FZ.avail_out < FOutput.size())
      FlushChunk();
  }

 private:
  void FlushChunk() {
    // The fill level is the buffer size less avail_out, so the chunk has to be written before the
    // two fields are reset.
    WriteChunkFrame(FStream, "IDAT", FOutput.data(), Cardinal(FOutput.size() - FZ.avail_out));
    FZ.next_out = FOutput.data();
    FZ.avail_out = uInt(FOutput.size());
  }

  TStream* FStream;
  z_stream FZ{};
  std::vector<Byte> FOutput;
};

// Filters one raw row for writing: the buffers of the filters in the set,
// and the choice among them.
class TRowFilter {
 public:
  // FPrevious starts as zeros, since the first row of an image or pass is filtered against an
  // all-zero row. WriteChunk relies on this by creating a new filter for each pass.
  TRowFilter(TFilters filters, Integer rowBytes, Integer offset)
      : FFilters(filters), FRowBytes(rowBytes), FOffset(offset), FPrevious(rowBytes, 0) {
    for (Integer f = 0; f < 5; ++f)
      FRows[f].assign(rowBytes + 1, 0);
  }

  void ResetPrevious() { std::fill(FPrevious.begin(), FPrevious.end(), 0); }

  // Filters raw; returns the chosen row, its first byte the filter type.
  const std::vector<Byte>& Choose(const Byte* raw) {
    const Integer n = FRowBytes, o = FOffset;
    const Byte* p = FPrevious.data();
    // The filters work from the raw neighbours, not from filtered ones, because the decoder has
    // restored those bytes by the time it needs them. The returned row is one of the internal
    // buffers and holds only until the next call.
    if (FFilters.Contains(pfSub))
      for (Integer i = 0; i < n; ++i)
        FRows[1][i + 1] = Byte(raw[i] - (i >= o ? raw[i - o] : 0));
    if (FFilters.Contains(pfUp))
      for (Integer i = 0; i < n; ++i)
        FRows[2][i + 1] = Byte(raw[i] - p[i]);
    if (FFilters.Contains(pfAverage))
      for (Integer i = 0; i < n; ++i)
        FRows[3][i + 1] = Byte(raw[i] - (((i >= o ? raw[i - o] : 0) + p[i]) >> 1));
    if (FFilters.Contains(pfPaeth))
      for (Integer i = 0; i < n; ++i)
        FRows[4][i + 1] =
            Byte(raw[i] - PaethPredictor(i >= o ? raw[i - o] : 0, p[i], i >= o ? p[i - o] : 0));
    // The unfiltered row is filled in even when pfNone is not in the set, because ChooseType can
    // fall back to it. FPrevious may be replaced only now, after the filters above have read it.
    std::memcpy(FRows[0].data() + 1, raw, n);
    std::memcpy(FPrevious.data(), raw, n);
    const Integer chosen = ChooseType();
    FRows[chosen][0] = Byte(chosen);
    return FRows[chosen];
  }

 private:
  Integer ChooseType() const {
    if (FFilters.Empty() || FFilters == TFilters{pfNone})
      return 0;
    Integer best = 0, result = 0;
    for (Integer f = 0; f < 5; ++f) {
      if (!FFilters.Contains(TFilter(f)))
        continue;
      // A single permitted filter is used without scoring.
      if (FFilters.Count() == 1)
        return f;
      const Byte* row = FRows[f].data() + 1;
      Integer score = 0;
      // Counts the bytes equal to one of their two predecessors, as repetition tends to compress
      // well: the row 5 5 5 9 5 scores 2. The highest score wins and ties go to the lower filter
      // number. If all scores are 0, as in rows of fewer than three bytes, type 0 is used.
      for (Integer j = 2; j < FRowBytes; ++j)
        score += row[j] == row[j - 1] || row[j] == row[j - 2];
      if (score > best) {
        best = score;
        result = f;
      }
    }
    return result;
  }

  TFilters FFilters;
  Integer FRowBytes, FOffset;
  // The raw bytes of the row before, without a filter byte, unlike the buffers in FRows.
  std::vector<Byte> FPrevious;
  std::vector<Byte> FRows[5];
};

}  // namespace

// ---------------------------------------------------------------------------
// Decoding and encoding.

bool TChunkIDAT::ReadChunk(TStream* stream, const AnsiString& name, Integer size) {
  // Each row is inflated, unfiltered in place, converted into the held image and then checked
  // against the transparent colour. The header chunk must be in the list with its image prepared,
  // as both are used without a test.
  FName = name;
  TPNGObject* image = Owner();
  TChunkIHDR* header = image->HeaderChunk();
  TPNGHeldImage& held = header->Image;
  // Sized by the held depth, not that of the file: a 2-bit image held at 4 bits gets 16 greys.
  if (header->ColorType == COLOR_GRAYSCALE || header->ColorType == COLOR_GRAYSCALEALPHA)
    header->BuildGreyPalette(1 << held.BitsPerPixel);

  const TPixelLayout layout = LayoutOf(header);
  const Integer offset = layout.FilterOffset();
  const TColorKey key = ColorKeyOf(image, header);
  // The mask plane has to exist before the first markKey call writes into it.
  if (key.Channels > 0)
    header->PrepareKeyMask();
  // Marks the key's pixels among those just converted.
  auto markKey = [&](const Byte* src, Integer count, Integer y, Integer first, Integer step) {
    if (key.Channels > 0)
      MarkKeyPixels(header, key, src, count, held.AlphaRow(y), first, step);
  };
  TImageDataReader reader(stream, name, size);
  const Integer width = held.Width, height = held.Height;
  const Integer rowBytes = layout.BytesForPixels(width);
  // Both rows have room for the filter byte. previous starts as zeros, the row that the first one
  // is filtered against.
  std::vector<Byte> current(rowBytes + 1), previous(rowBytes + 1, 0);
  const auto& gamma = image->DecodeGamma;

  // The layout follows the image's InterlaceKind, not the header chunk's own field, so it must be
  // set for this file before decoding starts.
  if (image->InterlaceKind == 0) {
    for (Integer y = 0; y < height; ++y) {
      if (reader.Read(current.data(), rowBytes + 1) == 0)
        break;
      UnfilterRow(current.data(), previous.data(), rowBytes, offset);
      ConvertRowIn(header, gamma, current.data() + 1, width, held.Row(y), held.AlphaRow(y), 0, 1);
      markKey(current.data() + 1, width, y, 0, 1);
      // The unfiltered row becomes the reference for the next one without a copy. This must come
      // after the conversion and the marking, which still read current.
      current.swap(previous);
    }
  } else {
    for (const TAdam7Pass& pass : kAdam7) {
      // Rounds up the number of grid columns inside the width. Width 5 in the pass at column 4,
      // step 8 gives (5 - 4 + 7) / 8 = 1 pixel; width 3 gives 6 / 8 = 0. A pass without pixels has
      // no rows in the file, not even filter bytes, and must be skipped.
      const Integer pixels = (width - pass.Column + pass.ColumnStep - 1) / pass.ColumnStep;
      const Integer bytes = pixels > 0 ? layout.BytesForPixels(pixels) : 0;
      if (bytes == 0)
        continue;
      // Each pass is filtered like an image of its own, so its first row must not refer to the
      // last row of the pass before.
      std::fill(previous.begin(), previous.end(), 0);
      for (Integer y = pass.Row; y < height; y += pass.RowStep) {
        if (reader.Read(current.data(), bytes + 1) == 0)
          break;
        UnfilterRow(current.data(), previous.data(), bytes, offset);
        ConvertRowIn(header, gamma, current.data() + 1, pixels, held.Row(y), held.AlphaRow(y),
                     pass.Column, pass.ColumnStep);
        markKey(current.data() + 1, pixels, y, pass.Column, pass.ColumnStep);
        current.swap(previous);
      }
    }
  }
  reader.Finish();
  return true;
}

// Encodes afresh from the held pixels and ignores the chunk's own data, so one call writes the
// complete image however many IDAT chunks come out.
bool TChunkIDAT::WriteChunk(TStream* stream) {
  TPNGObject* image = Owner();
  TChunkIHDR* header = image->HeaderChunk();
  const TPNGHeldImage& held = header->Image;
  const TPixelLayout layout = LayoutOf(header);
  const Integer width = held.Width, height = held.Height;
  // At least 1, because with an empty output buffer deflate could make no progress and the writer
  // would loop forever.
  TImageDataWriter writer(stream, image->DeflateLevel, std::max(image->MaxDataChunkSize, 1));
  // Sized for a full row and shared by all passes, whose rows are never longer.
  std::vector<Byte> raw(layout.BytesForPixels(width) + 1);
  const auto& gamma = image->EncodeGamma;
  const TColorKey key = ColorKeyOf(image, header);

  auto writePass = [&](const TAdam7Pass& pass) {
    const Integer pixels = (width - pass.Column + pass.ColumnStep - 1) / pass.ColumnStep;
    const Integer bytes = pixels > 0 ? layout.BytesForPixels(pixels) : 0;
    if (bytes == 0)
      return;
    TRowFilter filter(image->EncodeFilters, bytes, layout.FilterOffset());
    for (Integer y = pass.Row; y < height; y += pass.RowStep) {
      ConvertRowOut(header, gamma, held.Row(y), held.AlphaRow(y), key, pass.Column, pass.ColumnStep,
                    pixels, raw.data());
      const std::vector<Byte>& row = filter.Choose(raw.data());
      writer.Write(row.data(), bytes + 1);
    }
  };
  // A plain image is a single pass that starts at 0 and steps by 1, so both layouts share the same
  // code.
  if (image->InterlaceKind == 0)
    writePass(TAdam7Pass{0, 0, 1, 1});
  else
    for (const TAdam7Pass& pass : kAdam7)
      writePass(pass);
  writer.Finish();
  return true;
}

// ---------------------------------------------------------------------------
// Pixels.

namespace {

// The palette index or grey value of pixel x of a held packed row.
Byte HeldIndex(const TPNGHeldImage& im, const Byte* row, Integer x) {
  return im.BitsPerPixel == 8 ? row[x] : PackedSample(row, x, im.BitsPerPixel);
}

void SetHeldIndex(const TPNGHeldImage& im, Byte* row, Integer x, Byte value) {
  if (im.BitsPerPixel == 8) {
    row[x] = value;
    return;
  }
  // Clears the sample's bits before setting them, so the neighbours in the same byte survive.
  // Pixel 2 at 4 bits has bit offset 8: byte 1, shift 4, mask 0xF0.
  const Integer bits = im.BitsPerPixel;
  const Integer bit = x * bits;
  const Integer shift = 8 - bits - (bit & 7);
  const Byte mask = Byte(((1 << bits) - 1) << shift);
  row[bit >> 3] = Byte((row[bit >> 3] & ~mask) | ((value << shift) & mask));
}

}  // namespace

// Gives 0, black, outside the image or without a header. Palette and grey pixels pass through
// DecodeGamma here; truecolour pixels are returned as held, since ConvertRowIn has already applied
// it to them.
TColor TPNGObject::GetPixels(Integer x, Integer y) const {
  if (!HasHeader())
    return 0;
  const TChunkIHDR* header = HeaderChunk();
  const TPNGHeldImage& im = header->Image;
  if (x < 0 || y < 0 || x >= im.Width || y >= im.Height)
    return 0;
  const Byte* row = im.Row(y);
  switch (header->ColorType) {
    case COLOR_PALETTE: {
      const auto& e = im.ColorTable[HeldIndex(im, row, x)];
      return RGBColor(DecodeGamma[e[2]], DecodeGamma[e[1]], DecodeGamma[e[0]]);
    }
    case COLOR_GRAYSCALE: {
      const Integer v = HeldIndex(im, row, x);
      const Integer bits = im.BitsPerPixel;
      // Spreads the value over 0..255. At 4 bits the factor is 17, so 15 gives 255; at 8 bits it
      // is 257, which modulo 256 leaves the value as it is. At 1 bit the factor would be 3 and
      // white would come out as 3, hence the separate case.
      const Byte g = bits == 1 ? DecodeGamma[255 * v] : DecodeGamma[(v * ((1 << bits) + 1)) % 256];
      return RGBColor(g, g, g);
    }
    case COLOR_GRAYSCALEALPHA:
      return RGBColor(row[x], row[x], row[x]);
    default:
      return RGBColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
}

void TPNGObject::SetPixels(Integer x, Integer y, TColor color) {
  if (!HasHeader())
    return;
  TChunkIHDR* header = HeaderChunk();
  TPNGHeldImage& im = header->Image;
  if (x < 0 || y < 0 || x >= im.Width || y >= im.Height)
    return;
  const TColor c = ColorToRGB(color);
  Byte* row = im.Row(y);
  switch (header->ColorType) {
    case COLOR_PALETTE:
    case COLOR_GRAYSCALE: {
      // Indexed pixels take the nearest table entry by squared distance, the lowest index on a
      // tie. The table itself is never extended. The distance is at most 3 × 255² = 195075, well
      // within an Integer.
      Integer best = 0, bestDistance = INT32_MAX;
      for (Integer i = 0; i < std::max(im.ColorCount, 1); ++i) {
        const auto& e = im.ColorTable[i];
        const Integer dr = e[2] - RedOf(c), dg = e[1] - GreenOf(c), db = e[0] - BlueOf(c);
        const Integer distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
          best = i;
          bestDistance = distance;
        }
      }
      SetHeldIndex(im, row, x, Byte(best));
      break;
    }
    case COLOR_GRAYSCALEALPHA:
      row[x] = RedOf(c);
      break;
    default:
      row[3 * x] = BlueOf(c);
      row[3 * x + 1] = GreenOf(c);
      row[3 * x + 2] = RedOf(c);
  }
}

void TPNGObject::Resize(Integer newWidth, Integer newHeight) {
  if (newWidth < 1 || newHeight < 1)
    throw EPNGInvalidNewSize(PngText::InvalidNewSize);
  TChunkIHDR* header = HeaderChunk();
  // A full copy, because PrepareImage releases the held image together with its colour table and
  // alpha plane.
  const TPNGHeldImage old = header->Image;
  header->Width = Cardinal(newWidth);
  header->Height = Cardinal(newHeight);
  header->PrepareImage();
  TPNGHeldImage& im = header->Image;
  im.ColorTable = old.ColorTable;
  im.ColorCount = old.ColorCount;
  // The overlap keeps its place at the top left. Row() counts from the top, so the bottom-up
  // storage needs no care when the height changes.
  const Integer rows = std::min(old.Height, newHeight);
  const Integer rowBytes = std::min(old.RowStride, im.RowStride);
  for (Integer y = 0; y < rows; ++y)
    std::memcpy(im.Row(y), old.Row(y), rowBytes);
  if (!im.AlphaPlane.empty()) {
    // Pixels added by the resize start out opaque; the alpha of the overlap is then copied back
    // row by row, as the row length has changed.
    std::fill(im.AlphaPlane.begin(), im.AlphaPlane.end(), 255);
    for (Integer y = 0; y < rows; ++y)
      std::memcpy(im.AlphaRow(y), old.AlphaRow(y), std::min(old.Width, newWidth));
  }
  Changed();
}

// ---------------------------------------------------------------------------
// Drawing and conversion.

QImage TPNGObject::ToQImage() const {
  if (!HasHeader())
    return QImage();
  const TChunkIHDR* header = HeaderChunk();
  const TPNGHeldImage& im = header->Image;
  QImage out(im.Width, im.Height, QImage::Format_ARGB32);
  const TPNGTransparencyKind kind = TransparencyKind();
  const auto* trns = ChunkList().Find<TChunktRNS>();
  // The key colour matters only for images without an alpha plane. Where a plane exists it decides
  // alone, so a key mask made at full depth is not blurred by comparing the held 8-bit colours.
  const TColor key = kind == ptmBit ? TransparentColor() : TColor(0);
  for (Integer y = 0; y < im.Height; ++y) {
    const Byte* row = im.Row(y);
    const Byte* alpha = im.AlphaRow(y);
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (Integer x = 0; x < im.Width; ++x) {
      Byte r, g, b, a = 255;
      if (im.BitsPerPixel == 24) {
        b = row[3 * x];
        g = row[3 * x + 1];
        r = row[3 * x + 2];
      } else {
        const Byte index = HeldIndex(im, row, x);
        const auto& e = im.ColorTable[index];
        b = e[0];
        g = e[1];
        r = e[2];
        if (kind == ptmPartial && header->ColorType == COLOR_PALETTE) {
          // An index beyond the palette raises an error only here, where a partly transparent
          // palette needs its alpha value. Elsewhere ColorTable has 256 entries, so any byte is a
          // valid index.
          if (index >= im.ColorCount)
            throw EPngError(PngText::NoSuchPaletteEntry);
          a = trns->AlphaValues[index];
        }
      }
      if (alpha)
        a = alpha[x];
      else if (kind == ptmBit && RGBColor(r, g, b) == key)
        a = 0;
      dst[x] = qRgba(r, g, b, a);
    }
  }
  return out;
}

void TPNGObject::Draw(TCanvas* canvas, const TRect& rect) {
  if (Empty() || !HasHeader())
    return;
  if (TransparencyKind() == ptmPartial) {
    DrawAlphaBlended(canvas, rect);
    return;
  }
  // Nearest-neighbour stretching, as a colour-on-colour blit; with a
  // transparent colour its pixels leave the canvas unchanged.
  QPainter* p = canvas->Painter();
  p->save();
  p->setRenderHint(QPainter::SmoothPixmapTransform, false);
  QImage image = ToQImage();
  if (TransparencyKind() == ptmNone)
    image = image.convertToFormat(QImage::Format_RGB32);
  p->drawImage(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), image);
  p->restore();
}

void TPNGObject::DrawAlphaBlended(TCanvas* canvas, const TRect& rect) const {
  // Swapped corners are put in order, so such a rectangle is painted the right way round, not
  // mirrored.
  TRect r{std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom),
          std::max(rect.Left, rect.Right), std::max(rect.Top, rect.Bottom)};
  const Integer w = r.Width(), h = r.Height();
  if (w == 0 || h == 0)
    return;
  const QImage source = ToQImage();
  QImage* device = canvas->DeviceImage();
  if (!device) {
    // A device without pixels of its own (a printer): Qt blends.
    canvas->Painter()->drawImage(QRect(r.Left, r.Top, w, h), source);
    return;
  }
  // Blending is done by hand on the device's own pixels, so the target is first mapped into device
  // coordinates.
  const QRect deviceRect = canvas->DeviceTransform().mapRect(QRect(r.Left, r.Top, w, h));
  // QImage::copy returns the full size even where the rectangle reaches beyond the device, filling
  // the outside with zeros. The scale below therefore stays right for a partly visible picture.
  QImage area = device->copy(deviceRect).convertToFormat(QImage::Format_RGB32);
  // The scale from the area in device pixels, so a canvas whose mapping or
  // painter scales still covers the whole rectangle.
  const double fx = double(deviceRect.width()) / source.width(),
               fy = double(deviceRect.height()) / source.height();
  for (Integer j = 0; j < area.height(); ++j) {
    QRgb* d = reinterpret_cast<QRgb*>(area.scanLine(j));
    const QRgb* s = reinterpret_cast<const QRgb*>(
        source.constScanLine(std::min(Integer(j / fy), source.height() - 1)));
    for (Integer i = 0; i < area.width(); ++i) {
      const QRgb src = s[std::min(Integer(i / fx), source.width() - 1)];
      const Integer a = qAlpha(src);
      // Fully clear and fully opaque pixels are shortcuts; the formula below would give the same
      // colours.
      if (a == 0)
        continue;
      if (a == 255) {
        d[i] = src | 0xFF000000u;
        continue;
      }
      // Adding 255 before the shift makes dividing by 256 reach the full range: white on white
      // gives 65280 >> 8 = 255, not 254. Alpha 128 with 200 over 100 gives 38555 >> 8 = 150.
      auto blend = [a](Integer sc, Integer dc) { return (a * sc + (255 - a) * dc + 255) >> 8; };
      d[i] = qRgb(blend(qRed(src), qRed(d[i])), blend(qGreen(src), qGreen(d[i])),
                  blend(qBlue(src), qBlue(d[i])));
    }
  }
  QPainter* p = canvas->Painter();
  p->save();
  // The area is already in device pixels and already blended, so it must be neither transformed
  // again nor mixed with the canvas, only copied over it.
  p->resetTransform();
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(deviceRect.topLeft(), area);
  p->restore();
}

TPixelFormat TPNGObject::BitmapPixelFormat() const {
  const TChunkIHDR* header = HeaderChunk();
  if (TransparencyKind() == ptmPartial)
    return pf24bit;
  // Needs a header. 2-bit images go to 4 bits, and 8-bit grey goes to 24 bits, as only palette
  // images use pf8bit. An 8-bit type with alpha that is not reported as ptmPartial falls through
  // to the exception, as does an unlisted depth.
  switch (header->BitDepth) {
    case 1:
      return pf1bit;
    case 2:
    case 4:
      return pf4bit;
    case 8:
    case 16:
      if (header->ColorType == COLOR_GRAYSCALE || header->ColorType == COLOR_RGB ||
          header->BitDepth == 16)
        return pf24bit;
      if (header->ColorType == COLOR_PALETTE)
        return pf8bit;
      [[fallthrough]];
    default:
      throw Exception("");
  }
}

void TPNGObject::AssignToBitmap(TBitmap* bitmap) const {
  bitmap->SetPixelFormat(BitmapPixelFormat());
  bitmap->SetSize(Width(), Height());
  // Draw is not const in TGraphic, but this implementation only reads the image, so the cast
  // changes nothing in it.
  const_cast<TPNGObject*>(this)->Draw(bitmap->Canvas(), TRect{0, 0, Width(), Height()});
  if (TransparencyKind() == ptmBit) {
    bitmap->SetTransparentColor(TransparentColor());
    bitmap->SetTransparent(true);
  }
}

void TPNGObject::AssignBitmapHandle(TBitmap* bitmap, bool transparent, TColor transparentColor) {
  // The bitmap's pixel format alone decides the result: 1, 4 and 8 bits become a palette image of
  // that depth, all others 8-bit truecolour.
  const QImage source = bitmap->Image();
  Integer bits = 24;
  switch (bitmap->PixelFormat()) {
    case pf1bit:
      bits = 1;
      break;
    case pf4bit:
      bits = 4;
      break;
    case pf8bit:
      bits = 8;
      break;
    default:
      break;
  }
  ClearChunks();
  TFlagSetter building(Building);
  auto header = std::make_unique<TChunkIHDR>(this);
  header->SetName("IHDR");
  header->Width = Cardinal(std::abs(bitmap->Width()));
  header->Height = Cardinal(std::abs(bitmap->Height()));
  header->BitDepth = Byte(bits < 16 ? bits : 8);
  header->ColorType = bits < 16 ? COLOR_PALETTE : COLOR_RGB;
  header->PrepareImage();
  TPNGHeldImage& im = header->Image;
  if (bits < 16) {
    const QVector<QRgb> table = source.colorTable();
    im.ColorCount = 1 << bits;
    for (Integer i = 0; i < im.ColorCount; ++i) {
      // A bitmap's table may be shorter than 2^bits; the missing entries become black.
      const QRgb c = i < table.size() ? table[i] : 0;
      im.ColorTable[i] = {Byte(qBlue(c)), Byte(qGreen(c)), Byte(qRed(c)), 0};
    }
    for (Integer y = 0; y < im.Height; ++y) {
      const Byte* src = static_cast<const Byte*>(bitmap->ScanLine(y));
      // Copies just the bytes that carry pixels, as the padding of the two row formats may differ:
      // 10 pixels at 4 bits are 5 bytes.
      std::memcpy(im.Row(y), src, (im.Width * bits + 7) / 8);
    }
  } else {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    for (Integer y = 0; y < im.Height; ++y) {
      const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
      Byte* d = im.Row(y);
      for (Integer x = 0; x < im.Width; ++x) {
        d[3 * x] = Byte(qBlue(s[x]));
        d[3 * x + 1] = Byte(qGreen(s[x]));
        d[3 * x + 2] = Byte(qRed(s[x]));
      }
    }
  }
  const bool palette = bits < 16;
  FChunkList.Append(std::move(header));
  // Append bypasses the place rules of AddChunkOfClass, so the order of the calls here is the
  // order in the file: IHDR, PLTE, tRNS, IDAT, IEND. The list owns the chunk; the returned pointer
  // is only borrowed.
  auto addNamed = [this](std::unique_ptr<TChunk> chunk, const char* name) {
    TChunk* c = chunk.get();
    c->SetName(name);
    FChunkList.Append(std::move(chunk));
    return c;
  };
  // PLTE gets just its entry count, as the colours were put into the header's colour table above.
  if (palette)
    static_cast<TChunkPLTE*>(addNamed(std::make_unique<TChunkPLTE>(this), "PLTE"))->EntryCount =
        1 << bits;
  TChunktRNS* trns = nullptr;
  if (transparent)
    trns = static_cast<TChunktRNS*>(addNamed(std::make_unique<TChunktRNS>(this), "tRNS"));
  addNamed(std::make_unique<TChunkIDAT>(this), "IDAT");
  addNamed(std::make_unique<TChunkIEND>(this), "IEND");
  // Done last, when the header with its colour table and the palette chunk are already in the
  // list.
  if (trns)
    trns->SetTransparentColor(transparentColor);
  Changed();
}
