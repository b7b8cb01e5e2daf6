// Decoding and encoding an A4 page at 150 dpi (1240 × 1754, 24-bit) with the
// report engine's PNG codec, against libpng through QImage in the same run:
// a rendered form with text and lines, and a photo-like picture. Prints the
// time ratios (targets: decode at most 1.3, encode at most 1.5) and the
// ratio of the file sizes at each codec's default level (target: within
// 10 %).
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/BenchTiming.h"
#include "report/engine/ktxPNG.h"

namespace {

constexpr int kWidth = 1240, kHeight = 1754, kRounds = 5;

// Draws mostly white paper with thin rules and short texts. Drawing text needs the QGuiApplication
// made in main.
QImage RenderedForm() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 1));
  QFont font("DejaVu Sans");
  font.setPixelSize(16);
  p.setFont(font);
  p.drawText(QRect(80, 60, 1080, 40), Qt::AlignCenter,
             QString::fromUtf8("КНИГА учёта доходов и расходов организаций и индивидуальных "
                               "предпринимателей"));
  // Row 0 starts at y = 160 and row 59 at 160 + 59 * 26 = 1694, so the table ends at 1720, within
  // the page height of 1754.
  for (int row = 0; row < 60; ++row) {
    const int y = 160 + row * 26;
    p.drawLine(80, y, 1160, y);
    p.drawText(90, y + 19, QString::number(row + 1));
    p.drawText(150, y + 19, QString::fromUtf8("%1.03.2026").arg(row % 28 + 1, 2, 10, QChar('0')));
    p.drawText(290, y + 19, QString::fromUtf8("Оплата по счёту № %1 за услуги").arg(1000 + row));
    p.drawText(840, y + 19, QString::number(12345.67 * (row + 1), 'f', 2));
    p.drawText(1000, y + 19, QString::number(987.5 * (row % 7), 'f', 2));
  }
  for (int x : {80, 140, 280, 820, 980, 1160})
    p.drawLine(x, 160, x, 160 + 60 * 26);
  return image;
}

// Smooth colour waves with a little noise on top. The generator starts from a fixed state, so the
// picture is the same on each run.
QImage PhotoLike() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  unsigned state = 7;
  for (int y = 0; y < kHeight; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      state = state * 1103515245u + 12345u;
      // Four bits of the state give 0 to 15, shifted to -8 to 7. All three channels of a pixel
      // share this value.
      const int noise = int((state >> 16) & 15) - 8;
      const double fx = x / double(kWidth), fy = y / double(kHeight);
      // Clamping matters at the ends: the last channel is 0 in the top left corner, where noise of
      // -8 would otherwise give a negative value.
      auto channel = [noise](double v) { return std::clamp(int(v * 255) + noise, 0, 255); };
      line[x] = qRgb(channel(0.5 + 0.4 * std::sin(fx * 9 + fy * 3)),
                     channel(0.5 + 0.4 * std::cos(fy * 7 - fx * 2)), channel(fx * fy));
    }
  }
  return image;
}

// Copies the picture into a new 24-bit PNG object. The loops run over kWidth and kHeight and read
// 32-bit pixels, so the image must have that size and format.
std::unique_ptr<TPNGObject> FromImage(const QImage& image) {
  auto png = TPNGObject::CreateSized(COLOR_RGB, 8, kWidth, kHeight);
  TPNGHeldImage& held = png->HeaderChunk()->Image;
  for (int y = 0; y < kHeight; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    Byte* d = held.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      // Rows are filled with blue first, then green and red, three bytes a pixel: pixel 2 takes
      // bytes 6, 7 and 8. The fourth byte of the QRgb is dropped.
      d[3 * x] = Byte(qBlue(s[x]));
      d[3 * x + 1] = Byte(qGreen(s[x]));
      d[3 * x + 2] = Byte(qRed(s[x]));
    }
  }
  return png;
}

// Encoding has to come first: the file left by the last libpng round is the input of both
// decoders, so they work on identical bytes.
void Measure(const char* name, const QImage& image) {
  QByteArray libpngFile;
  const double qtEncode = BestMs(kRounds, [&] {
    libpngFile.clear();
    QBuffer buffer(&libpngFile);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  });
  std::string ourFile;
  // Our time includes copying the pixels in FromImage and taking the result out of the stream,
  // while QImage saves straight from the picture.
  const double ourEncode = BestMs(kRounds, [&] {
    auto png = FromImage(image);
    TStringStream stream;
    png->SaveToStream(&stream);
    ourFile = stream.DataString();
  });
  const double qtDecode = BestMs(kRounds, [&] {
    QImage read;
    read.loadFromData(libpngFile, "PNG");
  });
  // A new stream and a new object in each round make every decode start from nothing. Copying the
  // file into the stream is part of the time.
  const double ourDecode = BestMs(kRounds, [&] {
    TStringStream stream(std::string(libpngFile.constData(), size_t(libpngFile.size())));
    TPNGObject png;
    png.LoadFromStream(&stream);
  });
  std::printf("%s:\n", name);
  std::printf("  decode: ours %.1f ms, libpng %.1f ms, ratio %.2f (target <= 1.3)\n", ourDecode,
              qtDecode, ourDecode / qtDecode);
  std::printf("  encode: ours %.1f ms, libpng %.1f ms, ratio %.2f (target <= 1.5)\n", ourEncode,
              qtEncode, ourEncode / qtEncode);
  // Compares the files of the last encoding rounds; 1.05 means ours is 5 % larger.
  std::printf("  size:   ours %zu bytes, libpng %lld bytes, ratio %.3f (target 0.9 .. 1.1)\n",
              ourFile.size(), static_cast<long long>(libpngFile.size()),
              double(ourFile.size()) / double(libpngFile.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is constructed, so this must come
  // before it. A value set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Measure("A4 form at 150 dpi", RenderedForm());
  Measure("A4 photo-like picture at 150 dpi", PhotoLike());
  return 0;
}
