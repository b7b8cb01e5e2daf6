// Draws the pictures of the program's own image list (the tool bars and
// actions of the lists, sections and the report preview) as 16x16 PNG files
// into the folder given, as one strip ("ToolbarButtons.png", index i at x = 16 * i). Run by
// hand when a picture changes, with the folder resources/app: the strip is kept there and
// embedded with the resource system. Pixels are either opaque or fully
// transparent (no antialiasing), so the list can mask them by colour.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor Ink(40, 40, 40);
const QColor Paper(255, 255, 255);
const QColor Blue(30, 80, 180);
const QColor Green(20, 130, 50);
const QColor Red(190, 30, 30);
const QColor Yellow(230, 190, 40);
const QColor Grey(150, 150, 150);

void Sheet(QPainter& p, const QColor& fill = Paper) {
  p.setPen(Ink);
  p.setBrush(fill);
  p.drawRect(3, 1, 10, 13);
}

void Lines(QPainter& p, int top, int count, const QColor& colour = Grey) {
  p.setPen(colour);
  for (int i = 0; i < count; ++i)
    p.drawLine(5, top + 2 * i, 11, top + 2 * i);
}

void Letter(QPainter& p, const QString& text, const QColor& back, int size = 8) {
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRect(1, 8, 14, 7);
  QFont font("DejaVu Sans");
  font.setPixelSize(size);
  font.setBold(true);
  font.setStyleStrategy(QFont::NoAntialias);
  p.setFont(font);
  p.setPen(Paper);
  p.drawText(QRect(1, 8, 14, 7), Qt::AlignCenter, text);
}

void Magnifier(QPainter& p, int sign) {
  p.setPen(QPen(Ink, 1));
  p.setBrush(Paper);
  p.drawEllipse(1, 1, 9, 9);
  p.setPen(QPen(Ink, 2));
  p.drawLine(9, 9, 14, 14);
  p.setPen(QPen(Blue, 1));
  if (sign != 0)
    p.drawLine(3, 5, 8, 5);
  if (sign > 0)
    p.drawLine(5, 3, 5, 8);
}

void Arrow(QPainter& p, bool left) {
  QPainterPath path;
  if (left) {
    path.moveTo(3, 8);
    path.lineTo(9, 2);
    path.lineTo(9, 14);
  } else {
    path.moveTo(12, 8);
    path.lineTo(6, 2);
    path.lineTo(6, 14);
  }
  path.closeSubpath();
  p.setPen(Ink);
  p.setBrush(Blue);
  p.drawPath(path);
}

// Index -> picture, as the image list's indexes are used.
const std::vector<std::function<void(QPainter&)>>& Pictures() {
  static const std::vector<std::function<void(QPainter&)>> pictures = {
      // 0 print: a printer with a sheet.
      [](QPainter& p) {
        p.setPen(Ink);
        p.setBrush(Paper);
        p.drawRect(4, 1, 8, 6);
        p.setBrush(Grey);
        p.drawRect(1, 6, 14, 6);
        p.setBrush(Paper);
        p.drawRect(4, 10, 8, 5);
        p.setPen(Green);
        p.drawPoint(13, 8);
      },
      // 1 zoom to 100%.
      [](QPainter& p) {
        Magnifier(p, 0);
        p.setPen(Blue);
        p.drawLine(5, 3, 5, 8);
      },
      // 2 page width: a sheet with arrows to both sides.
      [](QPainter& p) {
        Sheet(p);
        p.setPen(Blue);
        p.drawLine(4, 7, 12, 7);
        p.drawLine(5, 6, 5, 8);
        p.drawLine(11, 6, 11, 8);
      },
      // 3 whole page: a sheet with lines.
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 4, 5);
      },
      // 4 zoom in, 5 zoom out.
      [](QPainter& p) { Magnifier(p, 1); },
      [](QPainter& p) { Magnifier(p, -1); },
      // 6 rich text, 7 spreadsheet.
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 3, 2);
        Letter(p, "RTF", Blue, 6);
      },
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 3, 2);
        Letter(p, "XLS", Green, 6);
      },
      // 8 PDF, 9 HTML.
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 3, 2);
        Letter(p, "PDF", Red, 6);
      },
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 3, 2);
        Letter(p, "<>", Blue);
      },
      // 10 new: a sheet with a star.
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 5, 4);
        p.setPen(Yellow);
        p.setBrush(Yellow);
        p.drawRect(10, 0, 4, 4);
      },
      // 11 open: a sheet with a pencil.
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 4, 4);
        p.setPen(QPen(Blue, 2));
        p.drawLine(8, 13, 14, 7);
        p.setPen(Ink);
        p.drawPoint(7, 14);
      },
      // 12 delete: a red cross.
      [](QPainter& p) {
        p.setPen(QPen(Red, 3));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
      },
      // 13 mark or status: a tick.
      [](QPainter& p) {
        p.setPen(QPen(Green, 3));
        p.drawLine(2, 8, 6, 12);
        p.drawLine(6, 12, 13, 3);
      },
      // 14 copy: two sheets.
      [](QPainter& p) {
        p.setPen(Ink);
        p.setBrush(Paper);
        p.drawRect(1, 1, 8, 10);
        p.drawRect(6, 4, 8, 10);
        p.setPen(Grey);
        p.drawLine(8, 7, 12, 7);
        p.drawLine(8, 9, 12, 9);
        p.drawLine(8, 11, 12, 11);
      },
      // 15 sum: the sigma.
      [](QPainter& p) {
        p.setPen(QPen(Blue, 2));
        p.drawLine(3, 2, 12, 2);
        p.drawLine(3, 2, 8, 8);
        p.drawLine(8, 8, 3, 13);
        p.drawLine(3, 13, 12, 13);
      },
      // 16 filter: a funnel.
      [](QPainter& p) {
        QPainterPath path;
        path.moveTo(1, 2);
        path.lineTo(14, 2);
        path.lineTo(9, 8);
        path.lineTo(9, 14);
        path.lineTo(6, 12);
        path.lineTo(6, 8);
        path.closeSubpath();
        p.setPen(Ink);
        p.setBrush(Yellow);
        p.drawPath(path);
      },
      // 17 column page left, 18 right.
      [](QPainter& p) { Arrow(p, true); },
      [](QPainter& p) { Arrow(p, false); },
      // 19 load: an arrow down into a tray.
      [](QPainter& p) {
        p.setPen(Ink);
        p.setBrush(Grey);
        p.drawRect(1, 11, 14, 4);
        QPainterPath path;
        path.moveTo(8, 11);
        path.lineTo(3, 6);
        path.lineTo(6, 6);
        path.lineTo(6, 1);
        path.lineTo(10, 1);
        path.lineTo(10, 6);
        path.lineTo(13, 6);
        path.closeSubpath();
        p.setBrush(Green);
        p.drawPath(path);
      },
      // 20 accept: a tick on a sheet.
      [](QPainter& p) {
        Sheet(p);
        p.setPen(QPen(Green, 2));
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 12, 4);
      },
      // 21 OpenDocument spreadsheet, 22 OpenDocument text.
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 3, 2);
        Letter(p, "ODS", Green, 6);
      },
      [](QPainter& p) {
        Sheet(p);
        Lines(p, 3, 2);
        Letter(p, "ODT", Blue, 6);
      },
  };
  return pictures;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const int count = static_cast<int>(Pictures().size());
  QImage strip(16 * count, 16, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter painter(&strip);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  for (int i = 0; i < count; ++i) {
    painter.save();
    painter.translate(16 * i, 0);
    painter.setClipRect(0, 0, 16, 16);
    Pictures()[i](painter);
    painter.restore();
  }
  painter.end();
  // Text comes antialiased whatever the hint: cut it to opaque or nothing.
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x) {
      const QRgb pixel = strip.pixel(x, y);
      strip.setPixel(x, y, qAlpha(pixel) >= 128 ? (pixel | 0xFF000000u) : 0u);
    }
  const QString path = folder.filePath("ToolbarButtons.png");
  if (!strip.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  return 0;
}
