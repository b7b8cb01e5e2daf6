/*
 * Builds repeatable PNG sample data, has libpng encode it into a string, and decodes such a string
 * into a QImage. Row data and palette go into the writer, whose output can go straight to the
 * reader. Both directions use in-memory callbacks instead of files, and report a libpng error by
 * returning an empty result.
 */
#include "tests/report/engine/PngSupport.h"

#include <png.h>

#include <cstring>

std::vector<std::vector<Byte>> SampleRows(const TPngSpec& spec, unsigned seed) {
  const int channels = spec.ColorType == 2   ? 3
                       : spec.ColorType == 4 ? 2
                       : spec.ColorType == 6 ? 4
                                             : 1;
  const int bitsPerPixel = channels * spec.BitDepth;
  // Rounds up to whole bytes: 13 one-bit pixels take (13 + 7) / 8 = 2 bytes.
  const size_t rowBytes = (size_t(spec.Width) * bitsPerPixel + 7) / 8;
  std::vector<std::vector<Byte>> rows(spec.Height, std::vector<Byte>(rowBytes));
  unsigned state = seed * 2654435761u + 1;
  for (auto& row : rows) {
    for (size_t i = 0; i < rowBytes; ++i) {
      state = state * 1103515245u + 12345u;
      // Takes bits 16 to 23 of the state, since the low bits of such a generator repeat after
      // short periods.
      row[i] = Byte(state >> 16);
      if (spec.BitDepth == 16 && i % 2 == 1)
        row[i] = row[i - 1];
    }
    // Unused bits at the end of a packed row stay zero.
    const int usedBits = int((size_t(spec.Width) * bitsPerPixel) % 8);
    // With 13 one-bit pixels, 5 bits of the last byte are used, so the mask is 0xFF << 3, kept as
    // 0xF8.
    if (usedBits)
      row.back() &= Byte(0xFF << (8 - usedBits));
  }
  return rows;
}

std::vector<Byte> SamplePalette(int entries, unsigned seed) {
  std::vector<Byte> palette(size_t(entries) * 3);
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = Byte((i * 73 + seed * 31 + 11) & 0xFF);
  return palette;
}

namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

struct TReadCursor {
  const std::string* File;
  size_t Position = 0;
};

// Must deliver exactly length bytes or fail. png_error does not return: it jumps to the setjmp
// point in ReadWithLibpng, so the copy below never runs past the string.
void ReadFromString(png_structp png, png_bytep data, png_size_t length) {
  auto* cursor = static_cast<TReadCursor*>(png_get_io_ptr(png));
  if (cursor->Position + length > cursor->File->size())
    png_error(png, "read past end");
  std::memcpy(data, cursor->File->data() + cursor->Position, length);
  cursor->Position += length;
}

}  // namespace

std::string WriteWithLibpng(const TPngSpec& spec, const std::vector<std::vector<Byte>>& rows,
                            const std::vector<Byte>& palette) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Errors raised by the libpng calls below land here; both structs are freed and the partial
  // output is dropped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, AppendToString, nullptr);
  png_set_IHDR(png, info, spec.Width, spec.Height, spec.BitDepth, spec.ColorType,
               spec.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colors;
  // Only indexed images carry the palette; for other colour types the argument is ignored. An
  // incomplete trailing triple is skipped.
  if (spec.ColorType == 3) {
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
      colors.push_back(png_color{palette[i], palette[i + 1], palette[i + 2]});
    png_set_PLTE(png, info, colors.data(), int(colors.size()));
  }
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (const auto& row : rows)
    pointers.push_back(const_cast<png_bytep>(row.data()));
  // Takes the full-height row table and makes the Adam7 passes itself when the image is
  // interlaced.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

QImage ReadWithLibpng(const std::string& file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  QImage image;
  TReadCursor cursor{&file};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return QImage();
  }
  png_set_read_fn(png, &cursor, ReadFromString);
  png_read_info(png, info);
  // These transformations bring each colour type and depth to four bytes per pixel, the size the
  // buffer below relies on. The filler adds an opaque alpha only where the image has none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Must follow the transformations, so that info describes the converted rows.
  png_read_update_info(png, info);
  const int width = int(png_get_image_width(png, info));
  const int height = int(png_get_image_height(png, info));
  std::vector<Byte> pixels(size_t(width) * height * 4);
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y)
    pointers.push_back(pixels.data() + size_t(y) * width * 4);
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  image = QImage(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Byte* p = pixels.data() + (size_t(y) * width + x) * 4;
      // qRgba packs the R, G, B, A bytes into the ARGB value that Format_ARGB32 expects.
      image.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
    }
  return image;
}
