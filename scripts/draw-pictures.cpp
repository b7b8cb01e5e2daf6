// Draws the picture strips of the report engine's image lists, the print
// dialog's pictures and the pictures of the page orientations. Run by
// scripts/draw-pictures.sh; the PNG files it writes are committed, so the
// program never depends on this drawing.
//
// Each strip is one row of square tiles on the mask colour (magenta), which
// the image lists leave out; the bottom-left pixel of every tile is always
// the mask colour. A tile position is the image index the forms use; a
// position without a picture stays empty. The designer strip alternates the
// picture and its disabled twin.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// Transparency hangs on an exact match with this value: Tile writes it where a drawing left
// nothing, and Disabled tests for it to know which pixels to leave alone. A shade that is merely
// close, such as (254, 0, 255), counts as an ordinary opaque colour.
const QColor kMask(255, 0, 255);
const QColor kInk(64, 64, 64);
const QColor kPaper(255, 255, 255);
const QColor kBlue(32, 96, 192);
const QColor kLightBlue(150, 190, 240);
const QColor kGreen(32, 144, 32);
const QColor kRed(208, 32, 32);
const QColor kYellow(240, 200, 64);
const QColor kBrown(160, 112, 0);
const QColor kGrey(160, 160, 160);

using Drawing = std::function<void(QPainter&)>;

// ---- small pieces shared by the pictures ------------------------------

void Box(QPainter& p, int x, int y, int w, int h, const QColor& fill, const QColor& line = kInk) {
  // fillRect takes a size, while drawRect with a one-pixel pen covers one pixel more than the size
  // it is given, hence the -1. For Box(p, 1, 4, 6, 3) both cover columns 1 to 6 and rows 4 to 6.
  // The brush isn't set here, so a brush left over from an earlier shape would paint over the
  // fill; helpers that set one put it back to NoBrush for this reason.
  p.fillRect(x, y, w, h, fill);
  p.setPen(line);
  p.drawRect(x, y, w - 1, h - 1);
}

// Sets a new pen on each call and leaves it in the painter, so a caller that goes on with drawRect
// or drawLine gets this colour unless it sets its own pen. The flat cap keeps a wider line from
// growing past its end points.
void Line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c, int width = 1) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(x1, y1, x2, y2);
}

// A sheet of paper with a folded corner.
void Page(QPainter& p, int x = 3, int y = 1, int w = 10, int h = 14) {
  // The right and bottom edges are x + w - 1 and y + h - 1, as in Box. The fold takes three pixels
  // off the top right corner: with the defaults the top edge stops at x = 9 and the right edge
  // starts at (12, 4). The width must therefore be more than 4 and the height more than 4 for the
  // outline to keep its shape.
  QPolygon shape;
  shape << QPoint(x, y) << QPoint(x + w - 4, y) << QPoint(x + w - 1, y + 3)
        << QPoint(x + w - 1, y + h - 1) << QPoint(x, y + h - 1);
  p.setPen(kInk);
  p.setBrush(kPaper);
  p.drawPolygon(shape);
  p.setBrush(Qt::NoBrush);
  // These two lines draw the turned-down corner inside the outline. The brush is reset before
  // them, so that a Box painted on the page afterwards keeps its own fill.
  Line(p, x + w - 4, y, x + w - 4, y + 3, kInk);
  Line(p, x + w - 4, y + 3, x + w - 1, y + 3, kInk);
}

// Imitates text with grey lines whose odd rows end two pixels earlier. TextLines(p, 5, 12, 6, 2)
// gives a line from x = 5 to 10 at y = 12 and one from 5 to 8 at y = 14. A count of zero draws
// nothing.
void TextLines(QPainter& p, int x, int y, int w, int count, int step = 2) {
  for (int i = 0; i < count; ++i)
    Line(p, x, y + i * step, x + w - 1 - (i % 2) * 2, y + i * step, kGrey);
}

void Folder(QPainter& p, bool open = true) {
  // The tab comes first and the body covers its lower two rows, so just row 4 of it sticks out
  // above the folder. Swapping the two boxes would show the tab as a separate box.
  Box(p, 1, 4, 6, 3, kYellow, kBrown);
  Box(p, 1, 5, 13, 9, kYellow, kBrown);
  if (open) {
    QPolygon front;
    // The front flap is a slanted sheet that reaches x = 15, beyond the body's right edge at 13,
    // which makes the folder look open. Without it the folder looks closed.
    front << QPoint(3, 8) << QPoint(15, 8) << QPoint(13, 13) << QPoint(1, 13);
    p.setPen(kBrown);
    p.setBrush(QColor(250, 225, 120));
    p.drawPolygon(front);
    p.setBrush(Qt::NoBrush);
  }
}

// The label and the shutter are painted over the blue body, so the order matters. The "save
// script" picture of the designer strip paints over the shutter's rectangle (4, 10, 8, 4) again
// and has to follow when it moves here.
void Floppy(QPainter& p) {
  Box(p, 1, 1, 14, 14, kBlue, QColor(16, 48, 112));
  Box(p, 4, 2, 8, 5, kPaper, QColor(16, 48, 112));
  p.fillRect(9, 3, 2, 3, kInk);
  p.fillRect(4, 10, 8, 4, QColor(200, 200, 200));
}

// Painted from back to front: the body hides the lower edge of the sheet going in, and the sheet
// coming out lies over the body. The drawing assumes a 16-pixel square; DeviceFont reuses it by
// scaling the painter.
void Printer(QPainter& p) {
  Box(p, 4, 1, 8, 5, kPaper);
  Box(p, 1, 5, 14, 7, QColor(200, 200, 200));
  p.fillRect(11, 7, 2, 1, kGreen);
  Box(p, 4, 10, 8, 5, kPaper);
  TextLines(p, 5, 12, 6, 2);
}

// Draws the lens around the middle of pixel (cx, cy), which is why 0.5 is added throughout. The
// sign is '+' or '-'; with any other value, including the default 0, the lens stays empty.
void Magnifier(QPainter& p, int cx, int cy, int r, char sign = 0) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(220, 235, 255));
  p.drawEllipse(QPointF(cx + 0.5, cy + 0.5), r, r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kBrown, 2.5, Qt::SolidLine, Qt::RoundCap));
  // The handle starts on the diagonal a little outside the rim, which lies at about 0.71 * r in
  // both directions. For a lens at 6 with r = 5, d is 4.6, so the handle runs from 11.1 to 14.6;
  // half the pen and its round cap add 1.25, giving 15.85, which still fits a 16-pixel tile.
  const double d = r * 0.72 + 1;
  p.drawLine(QPointF(cx + 0.5 + d, cy + 0.5 + d), QPointF(cx + 0.5 + d + 3.5, cy + 0.5 + d + 3.5));
  // Smoothing ends before the sign is drawn, so that its strokes fall on whole pixels. A '+'
  // passes both tests below: it takes the horizontal stroke from the first and the vertical one
  // from the second.
  p.setRenderHint(QPainter::Antialiasing, false);
  if (sign == '+' || sign == '-')
    Line(p, cx - 2, cy, cx + 2, cy, kInk);
  if (sign == '+')
    Line(p, cx, cy - 2, cx, cy + 2, kInk);
}

// An arrow from (x1, y1) to (x2, y2) with a filled head.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, double width = 2) {
  // The head has a fixed size, 4.5 long and 6.4 across, whatever the length or width of the shaft.
  // The two points must differ, because the direction of the head is taken from the line between
  // them.
  p.setRenderHint(QPainter::Antialiasing, true);
  const QLineF shaft(from, to);
  // This line starts at the tip and points back, so cutting it to 4.5 gives the middle of the
  // head's base. For an arrow from (6, 10.5) to (15, 10.5) the base is at (10.5, 10.5).
  QLineF back(to, from);
  back.setLength(4.5);
  const QPointF base = back.p2();
  // The perpendicular also starts at the tip, so its end is turned into an offset and moved to the
  // base; the second corner is the mirror image of the first. In the same example the corners are
  // (10.5, 13.7) and (10.5, 7.3).
  QLineF side = back.normalVector();
  side.setLength(3.2);
  const QPointF a = side.p2() - to + base;
  const QPointF b = base - (a - base);
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
  // The shaft stops at the base of the head. Drawn to the tip, a wide pen with its square end
  // would show on both sides of the point.
  p.drawLine(from, base);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(QPolygonF() << to << a << b);
  p.setBrush(Qt::NoBrush);
  p.setRenderHint(QPainter::Antialiasing, false);
}

// A curved arrow turning left (undo) or right (redo).
void TurnArrow(QPainter& p, bool left) {
  // The two directions are mirror images about x = 8: each x of one is 16 minus the x of the
  // other, so 13, 15, 9, 5 become 3, 1, 7, 11. A change to one side needs the same change on the
  // other. The path is open and must be drawn without a brush, or the area under the curve would
  // be filled.
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  if (left) {
    path.moveTo(13, 13);
    path.cubicTo(15, 6, 9, 3, 5, 6);
  } else {
    path.moveTo(3, 13);
    path.cubicTo(1, 6, 7, 3, 11, 6);
  }
  p.setPen(QPen(kBlue, 2));
  p.drawPath(path);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The head is a separate Arrow laid over the end of the curve. It is 5 long, so after the 4.5 of
  // the head just half a pixel of shaft is left to join the curve.
  if (left)
    Arrow(p, QPointF(6, 5.5), QPointF(2, 8.5), kBlue);
  else
    Arrow(p, QPointF(10, 5.5), QPointF(14, 8.5), kBlue);
}

// The strokes join the corners of a square from (x, y) to (x + size, y + size), and the round caps
// reach 1.1 pixels further. Cross(p, 9, 9, 5) therefore ends at about 15.1 and still fits a
// 16-pixel tile.
void Cross(QPainter& p, int x, int y, int size, const QColor& c = kRed) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(x, y), QPointF(x + size, y + size));
  p.drawLine(QPointF(x + size, y), QPointF(x, y + size));
  p.setRenderHint(QPainter::Antialiasing, false);
}

// The corner points are fractions of the size, so the tick keeps its shape at any size. Tick(p, 4,
// 4, 8) goes from (4, 8.4) down to (7.04, 12) and up to (12, 4).
void Tick(QPainter& p, int x, int y, int size) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kGreen, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF() << QPointF(x, y + size * 0.55) << QPointF(x + size * 0.38, y + size)
                             << QPointF(x + size, y));
  p.setRenderHint(QPainter::Antialiasing, false);
}

// A small green "+" in the bottom-right corner: something new is added.
void PlusBadge(QPainter& p) {
  // Both dark bars come before the light ones. They cross at pixel (12, 12) and form a rim one
  // pixel wide around the light "+"; with a dark bar painted later, it would cut the light one in
  // two. The badge covers columns and rows 9 to 15, so it has to be drawn after the picture below
  // it.
  p.fillRect(11, 9, 3, 7, QColor(16, 96, 16));
  p.fillRect(9, 11, 7, 3, QColor(16, 96, 16));
  p.fillRect(12, 10, 1, 5, QColor(120, 230, 120));
  p.fillRect(10, 12, 5, 1, QColor(120, 230, 120));
}

// Uses the same two horizontal rectangles as PlusBadge, in red, so that the "add" and "delete"
// pictures of a pair line up.
void MinusBadge(QPainter& p) {
  p.fillRect(9, 11, 7, 3, QColor(128, 16, 16));
  p.fillRect(10, 12, 5, 1, QColor(250, 130, 130));
}

// Centres the text in r, so a picture moves its letters by moving or enlarging the rectangle. If
// the font family isn't installed, Qt picks another one, and the shapes then change with the
// machine the program runs on.
void Letters(QPainter& p, const QRect& r, const QString& text, int pixelSize, const QColor& c,
             bool bold = true, bool italic = false, bool underline = false,
             const char* family = "DejaVu Sans") {
  QFont font(family);
  // The size is given in pixels, not points, which keeps the letters independent of the screen's
  // resolution.
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStyleStrategy(QFont::PreferAntialias);
  p.setFont(font);
  p.setPen(c);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.drawText(r, Qt::AlignCenter, text);
}

// The dark tip shares the edge from (3, 11) to (6, 14) with the yellow body, so those two points
// must stay equal in both polygons. The point at (1.5, 15.5) lies in the rows that Swatch paints.
void Pencil(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  QPolygonF body;
  body << QPointF(12, 2) << QPointF(15, 5) << QPointF(6, 14) << QPointF(3, 11);
  p.setPen(QPen(kBrown, 1));
  p.setBrush(kYellow);
  p.drawPolygon(body);
  p.setBrush(kInk);
  p.drawPolygon(QPolygonF() << QPointF(3, 11) << QPointF(6, 14) << QPointF(1.5, 15.5));
  p.setBrush(Qt::NoBrush);
  p.setRenderHint(QPainter::Antialiasing, false);
}

// Builds the drum from overlapping shapes: body and lower ellipse first, then a patch that hides
// the inner lines, then the lid and the sides. The order gives the picture its depth.
void Cylinder(QPainter& p, const QColor& c = QColor(240, 200, 90)) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(kBrown, 1));
  p.setBrush(c);
  p.drawRect(QRectF(2.5, 3.5, 11, 9));
  p.drawEllipse(QRectF(2.5, 10, 11, 5));
  // This rectangle has no outline and covers y from 4 to 13. It hides the body's bottom line at
  // 12.5 and the upper half of the lower ellipse, so just the ellipse's front curve stays visible.
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(3, 4, 10, 9));
  p.setPen(QPen(kBrown, 1));
  p.setBrush(QColor(255, 235, 160));
  p.drawEllipse(QRectF(2.5, 1, 11, 5));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(2.5, 3.5), QPointF(2.5, 12.5));
  p.drawLine(QPointF(13.5, 3.5), QPointF(13.5, 12.5));
  p.setRenderHint(QPainter::Antialiasing, false);
}

// The heading takes the three rows under the top edge, and a grey line follows every three pixels
// until the bottom edge. With the defaults the lines are at y = 6, 9 and 12, and the column line
// is at x = 8.
void Table(QPainter& p, int x = 1, int y = 2, int w = 14, int h = 12) {
  Box(p, x, y, w, h, kPaper);
  p.fillRect(x + 1, y + 1, w - 2, 3, kLightBlue);
  for (int yy = y + 4; yy < y + h - 1; yy += 3)
    Line(p, x, yy, x + w - 1, yy, kGrey);
  Line(p, x + w / 2, y, x + w / 2, y + h - 1, kGrey);
  // The frame is drawn once more because the grey lines start and end on it. No brush may be set
  // at this point, or the rectangle would cover the table.
  p.setPen(kInk);
  p.drawRect(x, y, w - 1, h - 1);
}

// A row of text lines aligned in a box: 'l'eft, 'c'entre, 'r'ight, 'j'ustified.
void AlignedText(QPainter& p, char how) {
  // Widths of the five lines within a column of 12 pixels that starts at x = 2. A line of 8 begins
  // at 2 when left aligned, at 4 when centred and at 14 - 8 = 6 when right aligned. Justified text
  // uses 12 throughout.
  const int widths[] = {12, 8, 12, 6, 12};
  for (int i = 0; i < 5; ++i) {
    const int w = how == 'j' ? 12 : widths[i];
    int x = 2;
    if (how == 'c')
      x = 2 + (12 - w) / 2;
    if (how == 'r')
      x = 14 - w;
    p.fillRect(x, 3 + i * 2 + i / 2 * 0, w, 1, kInk);
  }
}

// Text lines placed at the top, middle or bottom of a frame.
void VerticalText(QPainter& p, char where) {
  Box(p, 1, 1, 14, 14, kPaper, kGrey);
  // Chooses the row of the first line: 3 for the top, 6 for the middle and 9 for any other letter.
  // The lines are two rows apart, so the lowest block takes rows 9, 11 and 13 and ends just above
  // the frame in row 14.
  int y = where == 't' ? 3 : where == 'm' ? 6 : 9;
  for (int i = 0; i < 3; ++i)
    p.fillRect(3, y + i * 2, i == 1 ? 7 : 10, 1, kInk);
}

// A dotted square with one or all sides drawn bold.
void FrameSides(QPainter& p, const char* sides) {
  // The dotted square covers columns and rows 2 to 13, and the bold bars below lie on its
  // outermost two pixels. Each letter of the string adds one side, so "tblr" gives the full frame
  // and an empty string leaves the bare grid for "no frame".
  p.setPen(QPen(kGrey, 1, Qt::DotLine));
  p.drawRect(2, 2, 11, 11);
  Line(p, 2, 7, 13, 7, kGrey);
  Line(p, 7, 2, 7, 13, kGrey);
  for (const char* s = sides; *s; ++s) {
    if (*s == 't')
      p.fillRect(2, 2, 12, 2, kInk);
    if (*s == 'b')
      p.fillRect(2, 12, 12, 2, kInk);
    if (*s == 'l')
      p.fillRect(2, 2, 2, 12, kInk);
    if (*s == 'r')
      p.fillRect(12, 2, 2, 12, kInk);
  }
}

// Two blocks moved against a guide line (alignment of objects).
void AlignObjects(QPainter& p, char how) {
  const QColor fill(120, 170, 230);
  switch (how) {
    case 'l':
      Line(p, 1, 1, 1, 14, kRed);
      Box(p, 2, 2, 10, 4, fill);
      Box(p, 2, 9, 6, 4, fill);
      break;
    // Both blocks are centred on the guide at x = 7: one covers columns 2 to 12, the other 4 to
    // 10. Their widths are odd, so that a middle column exists. The 'm' case does the same with
    // rows.
    case 'c':
      Line(p, 7, 1, 7, 14, kRed);
      Box(p, 2, 2, 11, 4, fill);
      Box(p, 4, 9, 7, 4, fill);
      break;
    // Both blocks end in column 13, right beside the guide: 4 + 10 - 1 and 8 + 6 - 1.
    case 'r':
      Line(p, 14, 1, 14, 14, kRed);
      Box(p, 4, 2, 10, 4, fill);
      Box(p, 8, 9, 6, 4, fill);
      break;
    case 't':
      Line(p, 1, 1, 14, 1, kRed);
      Box(p, 2, 2, 4, 10, fill);
      Box(p, 9, 2, 4, 6, fill);
      break;
    case 'm':
      Line(p, 1, 7, 14, 7, kRed);
      Box(p, 2, 2, 4, 11, fill);
      Box(p, 9, 4, 4, 7, fill);
      break;
    case 'b':
      Line(p, 1, 14, 14, 14, kRed);
      Box(p, 2, 4, 4, 10, fill);
      Box(p, 9, 8, 4, 6, fill);
      break;
    // The blocks cover columns 1 to 3, 6 to 9 and 12 to 14. That leaves two gaps of two pixels, 4
    // to 5 and 10 to 11, which the red marks point out. The 'v' case has the same numbers turned
    // by a quarter.
    case 'h':  // even horizontal spacing
      Box(p, 1, 4, 3, 8, fill);
      Box(p, 6, 4, 4, 8, fill);
      Box(p, 12, 4, 3, 8, fill);
      Line(p, 4, 14, 5, 14, kRed);
      Line(p, 10, 14, 11, 14, kRed);
      break;
    case 'v':  // even vertical spacing
      Box(p, 4, 1, 8, 3, fill);
      Box(p, 4, 6, 8, 4, fill);
      Box(p, 4, 12, 8, 3, fill);
      Line(p, 14, 4, 14, 5, kRed);
      Line(p, 14, 10, 14, 11, kRed);
      break;
  }
}

// ---- the strips --------------------------------------------------------

using Pictures = std::map<int, Drawing>;

// The keys are image indexes, so a picture can't be renumbered without changing the forms that use
// it. Indexes 6 and 17 to 20 have no entry and become empty tiles; the highest key, 24, makes the
// strip 25 tiles wide. The functions are just stored here and run later, in Tile.
Pictures PreviewPictures() {
  Pictures pictures;
  pictures[0] = [](QPainter& p) { Folder(p); };
  pictures[1] = [](QPainter& p) { Floppy(p); };
  pictures[2] = [](QPainter& p) { Printer(p); };
  pictures[3] = [](QPainter& p) {  // export: a page sent away
    Page(p, 1, 1, 10, 14);
    TextLines(p, 3, 6, 5, 4);
    Arrow(p, QPointF(6, 10.5), QPointF(15, 10.5), kGreen);
  };
  pictures[4] = [](QPainter& p) { Magnifier(p, 6, 6, 4); };
  pictures[5] = [](QPainter& p) {  // thumbnails
    // The remainder gives the column and the quotient the row, so the four sheets start at 1 or 9
    // in each direction.
    for (int i = 0; i < 4; ++i)
      Box(p, 1 + (i % 2) * 8, 1 + (i / 2) * 8, 6, 6, kPaper);
  };
  pictures[7] = [](QPainter& p) {  // page settings: a page with its margins
    Page(p, 2, 1, 12, 14);
    p.setPen(QPen(kBlue, 1, Qt::DotLine));
    p.drawRect(4, 4, 7, 8);
  };
  // The point of the triangle is two pixels high, (6, 8) and (6, 7), because the base runs from
  // row 3 to row 12 and its middle falls between two rows. A single point would make the arrow
  // lopsided. The next three pictures use the same trick.
  pictures[8] = [](QPainter& p) {  // first page
    p.fillRect(3, 3, 2, 10, kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygon() << QPoint(13, 3) << QPoint(13, 12) << QPoint(6, 8) << QPoint(6, 7));
  };
  pictures[9] = [](QPainter& p) {  // prior page
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygon() << QPoint(11, 3) << QPoint(11, 12) << QPoint(4, 8) << QPoint(4, 7));
  };
  pictures[10] = [](QPainter& p) {  // next page
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygon() << QPoint(4, 3) << QPoint(4, 12) << QPoint(11, 8) << QPoint(11, 7));
  };
  pictures[11] = [](QPainter& p) {  // last page
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygon() << QPoint(2, 3) << QPoint(2, 12) << QPoint(9, 8) << QPoint(9, 7));
    p.fillRect(11, 3, 2, 10, kBlue);
  };
  pictures[12] = [](QPainter& p) {  // outline tree
    Box(p, 1, 1, 5, 4, kYellow, kBrown);
    Line(p, 3, 5, 3, 12, kInk);
    Line(p, 3, 8, 7, 8, kInk);
    Line(p, 3, 12, 7, 12, kInk);
    Box(p, 8, 6, 6, 4, kPaper);
    Box(p, 8, 10, 6, 4, kPaper);
  };
  pictures[13] = [](QPainter& p) {  // collapse all
    Box(p, 3, 3, 9, 9, kPaper);
    Line(p, 5, 7, 9, 7, kInk);
  };
  // Repeats the box and the minus of "collapse all" and adds the upright stroke. The box covers 3
  // to 11, so both strokes cross in its middle at 7.
  pictures[14] = [](QPainter& p) {  // expand all
    Box(p, 3, 3, 9, 9, kPaper);
    Line(p, 5, 7, 9, 7, kInk);
    Line(p, 7, 5, 7, 9, kInk);
  };
  pictures[15] = [](QPainter& p) { Magnifier(p, 6, 6, 5, '+'); };
  pictures[16] = [](QPainter& p) { Magnifier(p, 6, 6, 5, '-'); };
  pictures[21] = [](QPainter& p) {  // edit the page
    Page(p, 1, 1, 11, 14);
    TextLines(p, 3, 5, 6, 4);
    Pencil(p);
  };
  // These arrows are about 4.2 and 3.9 pixels long, less than the 4.5 of the head that Arrow
  // draws, so what shows is mainly the two heads.
  pictures[22] = [](QPainter& p) {  // full screen
    Box(p, 1, 2, 14, 12, kPaper);
    p.fillRect(2, 3, 12, 2, kBlue);
    Arrow(p, QPointF(6, 10), QPointF(3, 13), kInk, 1.2);
    Arrow(p, QPointF(10, 8), QPointF(13, 5.5), kInk, 1.2);
  };
  // Smoothing stays switched on at the end, as in several other pictures. That does no harm,
  // because Tile creates a new painter for each picture and no setting carries over.
  pictures[23] = [](QPainter& p) {  // e-mail: an envelope
    Box(p, 1, 3, 14, 10, kPaper);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.drawPolyline(QPolygonF() << QPointF(1.5, 3.5) << QPointF(8, 9) << QPointF(14.5, 3.5));
  };
  pictures[24] = [](QPainter& p) {  // PDF
    Page(p, 2, 1, 12, 14);
    // The red band covers rows 8 to 13 of the page. The text rectangle is one pixel taller at both
    // ends, so it has the same centre and leaves the letters more room.
    p.fillRect(2, 8, 12, 6, kRed);
    Letters(p, QRect(2, 7, 12, 8), "PDF", 6, kPaper);
  };
  return pictures;
}

// The numbering has wide gaps, for example from 41 to 62, and each missing index still takes up a
// tile. With 66 as the highest key the strip has 67 tiles and is 1072 pixels wide.
Pictures ObjectPictures() {
  Pictures pictures;
  pictures[0] = [](QPainter& p) {  // select: the mouse pointer
    QPolygon pointer;
    pointer << QPoint(4, 1) << QPoint(4, 13) << QPoint(7, 10) << QPoint(9, 15) << QPoint(11, 14)
            << QPoint(9, 9) << QPoint(13, 9);
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawPolygon(pointer);
  };
  pictures[1] = [](QPainter& p) {  // insert band: stacked strips
    Box(p, 1, 2, 14, 4, QColor(224, 167, 48), kBrown);
    Box(p, 1, 7, 14, 4, kPaper, kGrey);
    Box(p, 1, 12, 14, 3, kPaper, kGrey);
  };
  pictures[2] = [](QPainter& p) {  // text object
    Box(p, 1, 2, 14, 12, kPaper);
    Letters(p, QRect(1, 2, 14, 12), "A", 11, kBlue);
  };
  pictures[3] = [](QPainter& p) {  // picture: a landscape
    Box(p, 1, 2, 14, 12, QColor(200, 230, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygon() << QPoint(2, 13) << QPoint(6, 7) << QPoint(9, 10) << QPoint(11, 8)
                             << QPoint(14, 13));
    p.setBrush(kYellow);
    p.drawEllipse(10, 3, 3, 3);
  };
  pictures[4] = [](QPainter& p) {  // subreport: a page inside a page
    Page(p, 1, 1, 12, 14);
    Box(p, 5, 6, 9, 8, kLightBlue, kBlue);
  };
  pictures[5] = [](QPainter& p) { p.fillRect(1, 7, 14, 2, kInk); };
  // The coordinates end in .5 because a smoothed one-pixel pen is centred on its line: at 1.5 it
  // fills exactly pixel 1, while at a whole number it would spread over two pixels and look
  // blurred. The square comes second and overlaps the circle.
  pictures[6] = [](QPainter& p) {  // drawing: shapes
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(QColor(250, 160, 80));
    p.drawEllipse(QRectF(6.5, 5.5, 8, 8));
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(1.5, 1.5, 7, 7));
  };
  pictures[7] = [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kInk, 1.6));
    p.drawLine(QPointF(2, 14), QPointF(14, 2));
  };
  pictures[8] = [](QPainter& p) { Box(p, 1, 3, 14, 10, kLightBlue); };
  pictures[9] = [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(kLightBlue);
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 3, 3);
  };
  pictures[10] = [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(1.5, 3.5, 13, 9));
  };
  pictures[11] = [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(kLightBlue);
    p.drawPolygon(QPolygonF() << QPointF(8, 2) << QPointF(14.5, 13.5) << QPointF(1.5, 13.5));
  };
  pictures[21] = [](QPainter& p) {  // printer command
    Box(p, 1, 3, 14, 10, kInk, kInk);
    Letters(p, QRect(1, 3, 15, 10), "Esc", 7, kPaper, false);
  };
  pictures[24] = [](QPainter& p) {  // check box
    Box(p, 2, 2, 12, 12, kPaper);
    Tick(p, 4, 4, 8);
  };
  // The fingers start at x = 3.5, 6, 8.5 and 11 and are 2.5 wide, so the last one ends at 13.5,
  // level with the palm. The outer two begin two pixels lower than the middle ones.
  pictures[27] = [](QPainter& p) {  // hand
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(QColor(255, 220, 180));
    QPainterPath hand;
    hand.addRoundedRect(QRectF(3.5, 7.5, 10, 7.5), 2.5, 2.5);
    for (int i = 0; i < 4; ++i) {
      QPainterPath finger;
      finger.addRoundedRect(QRectF(3.5 + i * 2.5, 1.5 + (i == 0 || i == 3 ? 2 : 0), 2.5, 9), 1.2,
                            1.2);
      // The palm and the fingers are merged into one shape, so the outline runs around the whole
      // hand and not around each part. The lines between the fingers are lost by this and are
      // drawn separately afterwards, without smoothing.
      hand = hand.united(finger);
    }
    p.drawPath(hand);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int x : {6, 8, 11})
      Line(p, x, 4, x, 9, kInk);
  };
  pictures[28] = [](QPainter& p) { Magnifier(p, 6, 6, 5); };
  pictures[29] = [](QPainter& p) {  // text editing tool: a text cursor
    Letters(p, QRect(0, 0, 12, 16), "T", 13, kInk);
    Line(p, 13, 2, 13, 14, kBlue);
  };
  pictures[30] = [](QPainter& p) {  // format copy: a paint brush
    Box(p, 2, 1, 11, 5, kYellow, kBrown);
    p.fillRect(7, 6, 2, 4, kInk);
    Box(p, 6, 10, 4, 5, kBrown, kBrown);
  };
  pictures[31] = [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(kLightBlue);
    p.drawPolygon(QPolygonF() << QPointF(8, 1.5) << QPointF(14.5, 8) << QPointF(8, 14.5)
                              << QPointF(1.5, 8));
  };
  // The sigma is written as an escape, and fromUtf8 reads it correctly as long as the compiler
  // stores plain strings as UTF-8.
  pictures[32] = [](QPainter& p) {  // system text: a sum in a box
    Box(p, 1, 2, 14, 12, kPaper);
    Letters(p, QRect(1, 2, 14, 12), QString::fromUtf8("\u03a3"), 11, kBlue);
  };
  pictures[34] = [](QPainter& p) {  // the report
    Page(p, 4, 3, 10, 12);
    Page(p, 2, 1, 10, 12);
    TextLines(p, 4, 5, 5, 3);
  };
  pictures[35] = [](QPainter& p) {  // report page
    Page(p);
    TextLines(p, 5, 5, 6, 4);
  };
  pictures[36] = [](QPainter& p) {  // dialog page: a window
    Box(p, 1, 2, 14, 12, QColor(236, 236, 236));
    p.fillRect(2, 3, 12, 2, kBlue);
    Box(p, 8, 10, 5, 3, QColor(210, 210, 210));
  };
  pictures[37] = [](QPainter& p) {  // data page
    Page(p);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kBrown);
    p.setBrush(kYellow);
    p.drawEllipse(QRectF(5, 7, 6, 3));
    p.drawRect(QRectF(5, 8.5, 6, 3.5));
    p.drawEllipse(QRectF(5, 6, 6, 3));
  };
  pictures[40] = [](QPainter& p) {  // band
    Box(p, 1, 5, 14, 6, QColor(224, 167, 48), kBrown);
  };
  pictures[63] = [](QPainter& p) { Arrow(p, QPointF(2, 14), QPointF(14, 2), kInk, 1.6); };
  pictures[64] = [](QPainter& p) { Arrow(p, QPointF(14, 2), QPointF(2, 14), kInk, 1.6); };
  // Arrow puts a head on one end, so a line with two heads is made of two arrows that start in the
  // middle and run apart. The "same width" and "same height" pictures of the designer strip are
  // built the same way.
  pictures[65] = [](QPainter& p) {
    Arrow(p, QPointF(8, 8), QPointF(14, 2), kInk, 1.6);
    Arrow(p, QPointF(8, 8), QPointF(2, 14), kInk, 1.6);
  };
  pictures[66] = [](QPainter& p) {  // other objects
    for (int i = 0; i < 3; ++i)
      p.fillRect(2 + i * 5, 7, 2, 2, kInk);
  };
  return pictures;
}

// Fills rows 13 to 15 and is called last, because it may cover what stands there, such as the tip
// of the pencil. It starts at column 1 and so keeps clear of the bottom-left pixel.
void Swatch(QPainter& p, const QColor& c) {
  p.fillRect(1, 13, 14, 3, c);
}

// The indexes run from 0 to 101 without a gap. The strip is written with disabled twins, so
// picture n stands in tile 2n and its grey copy in tile 2n + 1; the 204 tiles make it 3264 pixels
// wide.
Pictures DesignerPictures() {
  Pictures pictures;
  pictures[0] = [](QPainter& p) { Page(p); };  // new report
  pictures[1] = [](QPainter& p) { Folder(p); };
  pictures[2] = [](QPainter& p) { Floppy(p); };
  pictures[3] = [](QPainter& p) {  // preview
    Page(p, 1, 1, 11, 14);
    TextLines(p, 3, 4, 6, 3);
    Magnifier(p, 9, 9, 3);
  };
  pictures[4] = [](QPainter& p) {  // new page
    Page(p, 1, 1, 11, 14);
    PlusBadge(p);
  };
  pictures[5] = [](QPainter& p) {  // new dialog form
    Box(p, 1, 1, 12, 11, QColor(236, 236, 236));
    p.fillRect(2, 2, 10, 2, kBlue);
    PlusBadge(p);
  };
  pictures[6] = [](QPainter& p) {  // copy
    Page(p, 1, 1, 9, 11);
    Page(p, 6, 5, 9, 11);
    TextLines(p, 8, 9, 4, 3);
  };
  pictures[7] = [](QPainter& p) {  // paste: a clipboard
    Box(p, 1, 2, 11, 13, QColor(200, 150, 80), kBrown);
    Box(p, 4, 1, 5, 3, kGrey);
    Page(p, 6, 6, 9, 10);
  };
  pictures[8] = [](QPainter& p) {  // cut: scissors
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(4, 1), QPointF(10, 10));
    p.drawLine(QPointF(12, 1), QPointF(6, 10));
    p.setPen(QPen(kRed, 1.5));
    p.drawEllipse(QRectF(2, 10, 4, 4));
    p.drawEllipse(QRectF(10, 10, 4, 4));
  };
  pictures[9] = [](QPainter& p) { TurnArrow(p, true); };
  pictures[10] = [](QPainter& p) { TurnArrow(p, false); };
  pictures[11] = [](QPainter& p) {  // delete page
    Page(p, 1, 1, 11, 14);
    Cross(p, 9, 9, 5);
  };
  pictures[12] = [](QPainter& p) {  // page settings
    Page(p, 2, 1, 12, 14);
    p.setPen(QPen(kBlue, 1, Qt::DotLine));
    p.drawRect(4, 4, 7, 8);
  };
  pictures[13] = [](QPainter& p) {  // group
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.drawRect(1, 1, 13, 13);
    Box(p, 3, 3, 5, 5, kLightBlue);
    Box(p, 8, 8, 5, 5, kLightBlue);
  };
  pictures[14] = [](QPainter& p) {  // ungroup
    Box(p, 1, 1, 6, 6, kLightBlue);
    Box(p, 9, 9, 6, 6, kLightBlue);
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.drawLine(2, 14, 14, 2);
  };
  // The two squares are the same here and in "send to back" and overlap in columns and rows 6 to
  // 9. The order of painting alone tells the pictures apart.
  pictures[15] = [](QPainter& p) {  // bring to front
    Box(p, 1, 1, 9, 9, kPaper, kGrey);
    Box(p, 6, 6, 9, 9, kBlue);
  };
  pictures[16] = [](QPainter& p) {  // send to back
    Box(p, 6, 6, 9, 9, kBlue);
    Box(p, 1, 1, 9, 9, kPaper, kGrey);
  };
  pictures[17] = [](QPainter& p) {  // select all
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.drawRect(1, 1, 13, 13);
    Box(p, 3, 3, 4, 4, kLightBlue);
    Box(p, 9, 4, 4, 3, kLightBlue);
    Box(p, 4, 9, 8, 3, kLightBlue);
  };
  pictures[18] = [](QPainter& p) { Magnifier(p, 6, 6, 4); };  // find
  pictures[19] = [](QPainter& p) {                            // set to grid
    // The dots stand at 1, 4, 7, 10 and 13. The box covers 4 to 10, so its corners lie exactly on
    // dots; a change of the step or of the box has to keep this.
    for (int y = 1; y < 16; y += 3)
      for (int x = 1; x < 16; x += 3)
        p.fillRect(x, y, 1, 1, kInk);
    Box(p, 4, 4, 7, 7, kLightBlue, kBlue);
  };
  pictures[20] = [](QPainter& p) { Letters(p, QRect(0, 0, 16, 16), "B", 13, kInk); };
  pictures[21] = [](QPainter& p) {
    Letters(p, QRect(0, 0, 16, 16), "I", 13, kInk, true, true, false, "DejaVu Serif");
  };
  // The line is drawn by hand in row 14, not by the font, so its place doesn't depend on the font.
  // The text rectangle is moved up to make room for it.
  pictures[22] = [](QPainter& p) {
    Letters(p, QRect(0, -1, 16, 15), "U", 12, kInk, false);
    Line(p, 3, 14, 12, 14, kInk);
  };
  pictures[23] = [](QPainter& p) {  // font colour
    Letters(p, QRect(0, -2, 16, 15), "A", 12, kInk);
    Swatch(p, kRed);
  };
  pictures[24] = [](QPainter& p) {  // conditional highlight: a flash
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kBrown);
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF() << QPointF(9, 1) << QPointF(3, 9) << QPointF(7.5, 9) << QPointF(5, 15)
                              << QPointF(13, 6) << QPointF(8.5, 6) << QPointF(11, 1));
  };
  pictures[25] = [](QPainter& p) {  // word wrap
    p.fillRect(2, 3, 11, 1, kInk);
    p.fillRect(2, 7, 8, 1, kInk);
    p.fillRect(2, 11, 5, 1, kInk);
    Arrow(p, QPointF(13.5, 3), QPointF(13.5, 9), kBlue, 1.2);
  };
  pictures[26] = [](QPainter& p) { AlignedText(p, 'l'); };
  pictures[27] = [](QPainter& p) { AlignedText(p, 'c'); };
  pictures[28] = [](QPainter& p) { AlignedText(p, 'r'); };
  pictures[29] = [](QPainter& p) { AlignedText(p, 'j'); };
  pictures[30] = [](QPainter& p) { VerticalText(p, 't'); };
  pictures[31] = [](QPainter& p) { VerticalText(p, 'm'); };
  pictures[32] = [](QPainter& p) { FrameSides(p, "t"); };
  pictures[33] = [](QPainter& p) { FrameSides(p, "b"); };
  pictures[34] = [](QPainter& p) { FrameSides(p, "l"); };
  pictures[35] = [](QPainter& p) { FrameSides(p, "r"); };
  pictures[36] = [](QPainter& p) { FrameSides(p, "tblr"); };
  pictures[37] = [](QPainter& p) { FrameSides(p, ""); };
  pictures[38] = [](QPainter& p) { VerticalText(p, 'b'); };
  pictures[39] = [](QPainter& p) {  // frame colour: a pen
    Pencil(p);
    Swatch(p, kBlue);
  };
  pictures[40] = [](QPainter& p) {  // frame style: line kinds
    Line(p, 1, 3, 14, 3, kInk);
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.drawLine(1, 7, 14, 7);
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.drawLine(1, 11, 14, 11);
    Line(p, 1, 14, 14, 14, kInk);
  };
  pictures[41] = [](QPainter& p) {  // fill colour: a bucket
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawPolygon(QPolygonF() << QPointF(2, 6) << QPointF(7, 1) << QPointF(12, 6)
                              << QPointF(7, 11));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(12, 6, 2, 5, kBlue);
    Swatch(p, kYellow);
  };
  pictures[42] = [](QPainter& p) {  // text rotation
    // The origin moves to the middle of the tile before the turn, so the text rotates about the
    // centre; -90 makes it read upwards. The rectangle's rows -8 to 4 become columns 0 to 12 of
    // the tile, which leaves the right side free. The arrow is given in tile coordinates and must
    // therefore come after restore.
    p.save();
    p.translate(8, 8);
    p.rotate(-90);
    Letters(p, QRect(-8, -8, 16, 12), "ab", 9, kInk);
    p.restore();
    Arrow(p, QPointF(13, 13), QPointF(13, 3), kBlue, 1.2);
  };
  pictures[43] = [](QPainter& p) {  // font settings
    Letters(p, QRect(0, 0, 9, 16), "A", 13, kInk, false, false, false, "DejaVu Serif");
    Letters(p, QRect(8, 4, 8, 12), "a", 9, kBlue);
  };
  pictures[44] = [](QPainter& p) { AlignObjects(p, 'l'); };
  pictures[45] = [](QPainter& p) { AlignObjects(p, 'c'); };
  pictures[46] = [](QPainter& p) { AlignObjects(p, 'r'); };
  pictures[47] = [](QPainter& p) { AlignObjects(p, 't'); };
  pictures[48] = [](QPainter& p) { AlignObjects(p, 'm'); };
  pictures[49] = [](QPainter& p) { AlignObjects(p, 'b'); };
  pictures[50] = [](QPainter& p) { AlignObjects(p, 'h'); };
  pictures[51] = [](QPainter& p) { AlignObjects(p, 'v'); };
  pictures[52] = [](QPainter& p) {  // function
    Letters(p, QRect(0, 0, 16, 16), "f", 13, kBlue, true, true, false, "DejaVu Serif");
  };
  pictures[53] = [](QPainter& p) { Cylinder(p); };  // data
  pictures[54] = [](QPainter& p) {                  // field
    Box(p, 1, 4, 14, 8, kPaper);
    p.fillRect(2, 5, 4, 6, kLightBlue);
    Line(p, 6, 4, 6, 11, kInk);
  };
  pictures[55] = [](QPainter& p) { Cross(p, 3, 3, 10); };
  pictures[56] = [](QPainter& p) { Tick(p, 2, 3, 12); };
  // The small box covers columns 5 to 10 of a band 16 pixels wide, which leaves 5 on both sides
  // for the red marks. The next picture is the same with rows and columns exchanged.
  pictures[57] = [](QPainter& p) {  // centre in band, horizontally
    Box(p, 0, 3, 16, 10, kPaper, QColor(224, 167, 48));
    Box(p, 5, 5, 6, 6, kLightBlue, kBlue);
    Line(p, 1, 8, 4, 8, kRed);
    Line(p, 11, 8, 14, 8, kRed);
  };
  pictures[58] = [](QPainter& p) {  // centre in band, vertically
    Box(p, 3, 0, 10, 16, kPaper, QColor(224, 167, 48));
    Box(p, 5, 5, 6, 6, kLightBlue, kBlue);
    Line(p, 8, 1, 8, 4, kRed);
    Line(p, 8, 11, 8, 14, kRed);
  };
  // The arrows run along y = 14.5 and their heads reach 3.2 pixels to either side. The upper half
  // lies over the lower box, and the part below row 15 is cut off by the edge of the image.
  pictures[59] = [](QPainter& p) {  // same width
    Box(p, 2, 2, 12, 4, kLightBlue);
    Box(p, 2, 9, 12, 4, kLightBlue);
    Arrow(p, QPointF(8, 14.5), QPointF(14, 14.5), kRed, 1);
    Arrow(p, QPointF(8, 14.5), QPointF(2, 14.5), kRed, 1);
  };
  // The grey square is the same size as the white one and sits three pixels further right and
  // down, so it shows as a strip of that width along two sides. It has to be painted first.
  pictures[60] = [](QPainter& p) {  // shadow
    p.fillRect(4, 4, 11, 11, kGrey);
    Box(p, 1, 1, 11, 11, kPaper);
  };
  pictures[61] = [](QPainter& p) {  // same height
    Box(p, 2, 2, 4, 12, kLightBlue);
    Box(p, 9, 2, 4, 12, kLightBlue);
    Arrow(p, QPointF(14.5, 8), QPointF(14.5, 2), kRed, 1);
    Arrow(p, QPointF(14.5, 8), QPointF(14.5, 14), kRed, 1);
  };
  pictures[62] = [](QPainter& p) {  // position: cross hairs
    Line(p, 8, 1, 8, 14, kInk);
    Line(p, 1, 8, 14, 8, kInk);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kRed);
    p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
  };
  pictures[63] = [](QPainter& p) {  // size
    p.setPen(QPen(kGrey, 1, Qt::DotLine));
    p.drawRect(1, 1, 13, 13);
    Arrow(p, QPointF(4, 4), QPointF(13, 13), kInk, 1.4);
  };
  pictures[64] = [](QPainter& p) {  // frame width
    p.fillRect(1, 2, 14, 1, kInk);
    p.fillRect(1, 6, 14, 2, kInk);
    p.fillRect(1, 11, 14, 3, kInk);
  };
  pictures[65] = [](QPainter& p) {  // new category
    Folder(p, false);
    PlusBadge(p);
  };
  pictures[66] = [](QPainter& p) { Folder(p); };  // category
  pictures[67] = [](QPainter& p) {                // new variable
    Letters(p, QRect(0, 0, 11, 12), "x", 11, kBlue, true, true, false, "DejaVu Serif");
    PlusBadge(p);
  };
  pictures[68] = [](QPainter& p) { Pencil(p); };  // edit
  pictures[69] = [](QPainter& p) {                // edit the list
    for (int i = 0; i < 4; ++i) {
      p.fillRect(1, 2 + i * 3, 2, 2, kBlue);
      p.fillRect(4, 2 + i * 3, 8, 1, kInk);
    }
    // Shrinks the shared pencil to 0.8 and moves it right and down: its tip goes from (1.5, 15.5)
    // to (4.2, 14.4) and its far corner from (15, 5) to (15, 6). Save and restore keep the scaling
    // from touching anything drawn later.
    p.save();
    p.translate(3, 2);
    p.scale(0.8, 0.8);
    Pencil(p);
    p.restore();
  };
  pictures[70] = [](QPainter& p) {  // insert expression
    Letters(p, QRect(0, 0, 16, 16), "[ ]", 11, kBlue);
  };
  pictures[71] = [](QPainter& p) {  // styles
    Letters(p, QRect(0, 0, 10, 10), "A", 9, kRed);
    Letters(p, QRect(5, 5, 11, 11), "A", 9, kBlue, true, true);
  };
  pictures[72] = [](QPainter& p) { Table(p); };  // dataset
  pictures[73] = [](QPainter& p) {               // property
    p.fillRect(3, 3, 10, 10, kBlue);
    p.fillRect(5, 5, 6, 6, kLightBlue);
  };
  pictures[74] = [](QPainter& p) {  // method
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QColor(128, 32, 160));
    p.setBrush(QColor(200, 140, 230));
    p.drawPolygon(QPolygonF() << QPointF(8, 2) << QPointF(14, 8) << QPointF(8, 14)
                              << QPointF(2, 8));
  };
  pictures[75] = [](QPainter& p) {  // variables
    Letters(p, QRect(0, 0, 16, 16), "x=", 10, kBlue, true, true, false, "DejaVu Serif");
  };
  pictures[76] = [](QPainter& p) {  // report data
    Cylinder(p);
    Tick(p, 8, 9, 6);
  };
  pictures[77] = [](QPainter& p) {  // report options
    Page(p);
    TextLines(p, 5, 4, 6, 2);
    Box(p, 5, 9, 3, 3, kPaper);
    Tick(p, 5, 8, 4);
  };
  pictures[78] = [](QPainter& p) {  // class
    Box(p, 2, 2, 12, 12, QColor(255, 220, 150), kBrown);
    Letters(p, QRect(2, 2, 12, 12), "C", 9, kBrown);
  };
  // The flash has the same points as the one for conditional highlighting, written out a second
  // time; a change to one doesn't reach the other.
  pictures[79] = [](QPainter& p) {  // event
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kBrown);
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF() << QPointF(9, 1) << QPointF(3, 9) << QPointF(7.5, 9) << QPointF(5, 15)
                              << QPointF(13, 6) << QPointF(8.5, 6) << QPointF(11, 1));
  };
  pictures[80] = [](QPainter& p) {  // variable
    Letters(p, QRect(0, 0, 16, 16), "x", 13, kBlue, true, true, false, "DejaVu Serif");
  };
  pictures[81] = [](QPainter& p) { Cross(p, 3, 3, 10); };  // delete
  // The white end is laid over the pink block and shares half of its lower left edge, from (3, 8)
  // to (6, 11).
  pictures[82] = [](QPainter& p) {                         // clear: an eraser
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kInk);
    p.setBrush(QColor(250, 170, 190));
    p.drawPolygon(QPolygonF() << QPointF(9, 2) << QPointF(15, 8) << QPointF(9, 14)
                              << QPointF(3, 8));
    p.setBrush(kPaper);
    p.drawPolygon(QPolygonF() << QPointF(3, 8) << QPointF(6, 11) << QPointF(3.5, 13.5)
                              << QPointF(0.5, 10.5));
  };
  pictures[83] = [](QPainter& p) {  // open script
    Folder(p);
    Letters(p, QRect(6, 5, 10, 10), "{}", 8, kBlue);
  };
  pictures[84] = [](QPainter& p) {  // save script
    Floppy(p);
    p.fillRect(4, 10, 8, 4, kPaper);
    Letters(p, QRect(4, 9, 8, 6), "{}", 6, kBlue);
  };
  pictures[85] = [](QPainter& p) {  // aggregate
    Letters(p, QRect(0, 0, 16, 16), QString::fromUtf8("\u03a3"), 13, kBlue);
  };
  pictures[86] = [](QPainter& p) {  // display format
    Letters(p, QRect(0, 0, 16, 16), "%", 12, kBlue);
  };
  pictures[87] = [](QPainter& p) {  // run
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygon() << QPoint(4, 2) << QPoint(13, 8) << QPoint(4, 14));
  };
  pictures[88] = [](QPainter& p) {  // delete style
    Letters(p, QRect(0, 0, 11, 12), "A", 10, kBlue, true, true);
    MinusBadge(p);
  };
  pictures[89] = [](QPainter& p) {  // add style
    Letters(p, QRect(0, 0, 11, 12), "A", 10, kBlue, true, true);
    PlusBadge(p);
  };
  pictures[90] = [](QPainter& p) {  // run to the cursor
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygon() << QPoint(2, 2) << QPoint(10, 8) << QPoint(2, 14));
    p.fillRect(12, 2, 1, 13, kInk);
  };
  pictures[91] = [](QPainter& p) {  // step
    TextLines(p, 6, 2, 9, 4, 3);
    Arrow(p, QPointF(1, 4), QPointF(5.5, 8), kBlue, 1.4);
  };
  pictures[92] = [](QPainter& p) { p.fillRect(3, 3, 10, 10, kRed); };  // stop
  pictures[93] = [](QPainter& p) {                                     // evaluate
    Box(p, 2, 1, 12, 14, QColor(220, 220, 220));
    Box(p, 4, 3, 8, 3, QColor(200, 230, 200));
    // Six keys in two rows of three: the remainder gives x = 4, 7 or 10 and the quotient gives y =
    // 8 or 11.
    for (int i = 0; i < 6; ++i)
      p.fillRect(4 + (i % 3) * 3, 8 + (i / 3) * 3, 2, 2, kInk);
  };
  pictures[94] = [](QPainter& p) {  // breakpoint
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QColor(128, 0, 0));
    p.setBrush(kRed);
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
  };
  pictures[95] = [](QPainter& p) {  // object inspector
    Box(p, 1, 1, 14, 14, kPaper);
    Line(p, 7, 1, 7, 14, kGrey);
    for (int y = 4; y < 15; y += 3)
      Line(p, 1, y, 14, y, kGrey);
    p.fillRect(2, 2, 5, 2, kLightBlue);
  };
  pictures[96] = [](QPainter& p) {  // help
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(kBlue);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    Letters(p, QRect(1, 1, 14, 14), "?", 10, kPaper);
  };
  pictures[97] = [](QPainter& p) {  // add watch
    Magnifier(p, 6, 6, 4);
    PlusBadge(p);
  };
  pictures[98] = [](QPainter& p) {  // delete watch
    Magnifier(p, 6, 6, 4);
    MinusBadge(p);
  };
  pictures[99] = [](QPainter& p) {  // inherited: a padlock
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kInk, 1.5));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 180 *
    // 16 is the upper half of the ellipse. It ends at y = 5.5 on both sides, where the two short
    // lines take over and lead down to the body at 7.
    p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
    p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7));
    p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7));
    p.setRenderHint(QPainter::Antialiasing, false);
    Box(p, 3, 7, 10, 8, kYellow, kBrown);
    p.fillRect(7, 9, 2, 3, kInk);
  };
  pictures[100] = [](QPainter& p) {  // show the grid: dots on a sheet
    Box(p, 1, 1, 14, 14, kPaper);
    for (int y = 3; y < 14; y += 3)
      for (int x = 3; x < 14; x += 3)
        p.fillRect(x, y, 1, 1, kBlue);
  };
  pictures[101] = [](QPainter& p) {  // align to the grid: a box with its corner on a dot
    // The dots are two pixels wide and start at 1, 5, 9 and 13. The box starts at (5, 5) and hides
    // the dot there, so the red square is drawn on top afterwards to mark the spot where corner
    // and dot meet.
    for (int y = 1; y < 16; y += 4)
      for (int x = 1; x < 16; x += 4)
        p.fillRect(x, y, 2, 2, kInk);
    Box(p, 5, 5, 9, 9, kLightBlue, kBlue);
    p.fillRect(4, 4, 3, 3, kRed);
  };
  return pictures;
}

// These tiles are 32 pixels square. Doubling the scale first lets the drawings use the helpers and
// coordinates made for 16. Indexes 2 to 4 are empty, so the strip has six tiles.
Pictures WizardPictures() {
  Pictures pictures;
  pictures[0] = [](QPainter& p) {  // an empty report
    p.scale(2, 2);
    Page(p, 2, 0, 12, 16);
  };
  pictures[1] = [](QPainter& p) {  // the wizard: a page and a wand
    p.scale(2, 2);
    Page(p, 1, 0, 11, 15);
    TextLines(p, 3, 4, 6, 5);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 15), QPointF(14, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    // A star with four points around (14, 8), the end of the wand. Its right point at 15.8 becomes
    // 31.6 after scaling and so just stays inside the tile.
    p.drawPolygon(QPolygonF() << QPointF(14, 4.5) << QPointF(15, 7) << QPointF(15.8, 8)
                              << QPointF(15, 9) << QPointF(14, 11) << QPointF(13, 9)
                              << QPointF(12.2, 8) << QPointF(13, 7));
  };
  pictures[5] = [](QPainter& p) {  // a template: a page with its layout
    p.scale(2, 2);
    Page(p, 2, 0, 12, 16);
    p.fillRect(4, 3, 8, 2, QColor(224, 167, 48));
    TextLines(p, 4, 7, 8, 3);
    p.fillRect(4, 13, 8, 1, QColor(224, 167, 48));
  };
  return pictures;
}

Pictures PrintModePictures() {
  // Each 64 x 32 picture shows how report pages (blue) land on sheets.
  auto sheet = [](QPainter& p, int x) { Box(p, x, 2, 20, 28, kPaper); };
  // The small sheet function is captured by copy, because the drawings run in WriteStrip after
  // this function has returned. A reference to it would no longer be valid by then.
  Pictures pictures;
  pictures[0] = [sheet](QPainter& p) {  // as it is
    Box(p, 2, 2, 20, 28, kLightBlue, kBlue);
    Arrow(p, QPointF(25, 16), QPointF(37, 16), kInk, 2);
    sheet(p, 40);
    Box(p, 42, 4, 16, 24, kLightBlue, kBlue);
  };
  pictures[1] = [sheet](QPainter& p) {  // a big page split over sheets
    Box(p, 2, 4, 22, 24, kLightBlue, kBlue);
    Line(p, 13, 4, 13, 27, kRed);
    Arrow(p, QPointF(26, 16), QPointF(33, 16), kInk, 2);
    Box(p, 36, 6, 12, 20, kLightBlue, kBlue);
    Box(p, 50, 6, 12, 20, kLightBlue, kBlue);
  };
  pictures[2] = [sheet](QPainter& p) {  // small pages joined on a sheet
    Box(p, 2, 4, 10, 12, kLightBlue, kBlue);
    Box(p, 2, 17, 10, 12, kLightBlue, kBlue);
    Arrow(p, QPointF(15, 16), QPointF(27, 16), kInk, 2);
    sheet(p, 34);
    Box(p, 36, 4, 16, 11, kLightBlue, kBlue);
    Box(p, 36, 17, 16, 11, kLightBlue, kBlue);
  };
  // The sheet covers 20 by 28 pixels and the page on it 18 by 26, so the enlarged page fills the
  // sheet up to its outline.
  pictures[3] = [sheet](QPainter& p) {  // scaled to the sheet
    Box(p, 2, 8, 14, 16, kLightBlue, kBlue);
    Arrow(p, QPointF(19, 16), QPointF(31, 16), kInk, 2);
    sheet(p, 38);
    Box(p, 39, 3, 18, 26, kLightBlue, kBlue);
  };
  return pictures;
}

// Copies of numbered pages, in the order they leave the printer.
void Copies(QPainter& p, bool collated) {
  // The first row is the collated order, complete sets one after the other; the second has the
  // copies of a page together. The table fixes the picture at two copies of three pages.
  const int order[2][6] = {{1, 2, 3, 1, 2, 3}, {1, 1, 2, 2, 3, 3}};
  for (int i = 0; i < 6; ++i) {
    // A sheet is 16 wide but the step is 14, so each one overlaps the sheet before it by two
    // pixels. The collated picture gets two more pixels before the second set: its last sheet
    // starts at 2 + 70 + 2 = 74 and ends in column 89, the last one of the 90-pixel image.
    const int x = 2 + i * 14 + (i >= 3 && collated ? 2 : 0);
    Box(p, x, 6 + (i % 3) * 3, 16, 22, kPaper);
    Letters(p, QRect(x, 6 + (i % 3) * 3, 16, 22), QString::number(order[collated ? 0 : 1][i]), 11,
            kInk);
  }
}

// The font box's pictures of the kinds of font: two overlapping letters T
// for a TrueType font, a small printer for a printer's own font.
void TrueTypeFont(QPainter& p) {
  // Both letters are 8 pixels wide and high. The dark one is moved by 4 to the right and 3 down
  // and is painted second, so it lies in front.
  p.fillRect(0, 1, 8, 2, kGrey);
  p.fillRect(3, 1, 2, 8, kGrey);
  p.fillRect(4, 4, 8, 2, kInk);
  p.fillRect(7, 4, 2, 8, kInk);
}

void DeviceFont(QPainter& p) {
  // The printer is drawn for 16 pixels, and 16 * 0.75 gives the 12 of this image.
  p.scale(0.75, 0.75);
  Printer(p);
}

// A sheet standing or lying, with a big letter A the way it prints.
void Sheet(QPainter& p, bool landscape) {
  // The paper leaves a margin of one pixel all round, so it belongs to an image of 32 by 40 when
  // standing and 40 by 32 when lying. The sizes main passes to WritePicture must change together
  // with these.
  const int w = landscape ? 38 : 30, h = landscape ? 30 : 38;
  Page(p, 1, 1, w, h);
  Letters(p, QRect(1, 1, w, h), QStringLiteral("A"), 20, kBlue);
}

// ---- writing -------------------------------------------------------------

// Draws one tile and settles every pixel on opaque colour or the mask.
QImage Tile(const Drawing& draw, int width, int height) {
  // The drawing goes onto a transparent image first, so that its smoothed edges keep their alpha
  // and can be judged pixel by pixel afterwards. Painting straight onto the mask colour would mix
  // magenta into the edges, and those pixels would no longer match the mask.
  QImage tile(width, height, QImage::Format_ARGB32);
  tile.fill(Qt::transparent);
  // An empty function stands for an index without a picture; calling it would throw. The block
  // also ends the painter before the pixels are read.
  if (draw) {
    QPainter p(&tile);
    draw(p);
  }
  QImage settled(width, height, QImage::Format_RGB32);
  const QColor face(240, 240, 240);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const QColor c = tile.pixelColor(x, y);
      // Pixels with less than about 38 percent cover (96 of 255) are dropped to the mask. The
      // result has no alpha, so a faint edge must become either fully visible or fully absent.
      if (c.alpha() < 96) {
        settled.setPixelColor(x, y, kMask);
        continue;
      }
      const double a = c.alphaF();
      // A half-covered pixel is mixed with a light grey that stands in for the background. Ink of
      // 64 with an alpha of 128 gives 64 * 0.502 + 240 * 0.498, which is cut to 151. Fully opaque
      // pixels keep their colour.
      QColor mixed(int(c.red() * a + face.red() * (1 - a)),
                   int(c.green() * a + face.green() * (1 - a)),
                   int(c.blue() * a + face.blue() * (1 - a)));
      // A drawn pixel that comes out exactly as the mask colour would vanish, so its red goes down
      // by one, a difference the eye can't see.
      if (mixed == kMask)
        mixed.setRed(254);
      settled.setPixelColor(x, y, mixed);
    }
  // Done last, so that it holds even for a drawing that reaches into this corner.
  settled.setPixelColor(0, height - 1, kMask);
  return settled;
}

// The look of a disabled button: the picture in light greys.
QImage Disabled(const QImage& tile) {
  // Expects a tile that Tile has already settled, since the mask is recognised by exact
  // comparison. It works on a copy and leaves the coloured picture as it was.
  QImage grey = tile;
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      const QColor c = grey.pixelColor(x, y);
      if (c == kMask)
        continue;
      // Halves the brightness range and lifts it into the upper half: black becomes 128, ink of 64
      // becomes 160 and white 255. Red, green and blue are equal, so the result can never turn
      // into the mask colour.
      const int level = 128 + qGray(c.rgb()) / 2;
      grey.setPixelColor(x, y, QColor(level, level, level));
    }
  return grey;
}

bool WriteStrip(const Pictures& pictures, int width, int height, bool withDisabled,
                const QString& path) {
  // The map is sorted by index, so its last key decides the width, not the number of entries. An
  // empty map gives an image without width, which can't be saved, and the function returns false.
  const int count = pictures.empty() ? 0 : pictures.rbegin()->first + 1;
  const int perPicture = withDisabled ? 2 : 1;
  QImage strip(width * count * perPicture, height, QImage::Format_RGB32);
  strip.fill(kMask);
  QPainter p(&strip);
  for (int i = 0; i < count; ++i) {
    const auto found = pictures.find(i);
    // A missing index is handed on as an empty function, and Tile answers with a tile in the mask
    // colour. This keeps the later pictures at their proper places.
    const QImage tile = Tile(found == pictures.end() ? Drawing() : found->second, width, height);
    // With twins a picture takes two tiles: number 3 of the designer strip starts at 3 * 2 * 16 =
    // 96 and its disabled copy at 112.
    p.drawImage(i * perPicture * width, 0, tile);
    if (withDisabled)
      p.drawImage((i * 2 + 1) * width, 0, Disabled(tile));
  }
  // The painter has to let go of the image before it is saved. For PNG the last argument of save
  // sets the compression, not the quality: a low value gives a small file and no pixel is lost.
  p.end();
  return strip.save(path, "PNG", 9);
}

// A single image goes through Tile as well, so it has the same mask background and the same
// bottom-left pixel as the strips.
bool WritePicture(const Drawing& draw, int width, int height, const QString& path) {
  return Tile(draw, width, height).save(path, "PNG", 9);
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any text is drawn, because Qt's fonts need it. It also takes Qt's own
  // options, such as -platform, out of argc, so the test below counts just what is left.
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw-pictures ENGINE_FOLDER OUTPUT_FOLDER\n");
    return 2;
  }
  // Both folders must already exist, since saving an image doesn't create them. The slash is added
  // here, so the arguments can come without one.
  const QString engine = QString::fromLocal8Bit(argv[1]) + "/";
  const QString output = QString::fromLocal8Bit(argv[2]) + "/";
  // The chain stops at the first file that can't be written: files before it stay on disk and the
  // later ones are not attempted. The sizes must fit the drawings, which use fixed coordinates and
  // don't ask for the size of their tile.
  const bool written =
      WriteStrip(DesignerPictures(), 16, 16, true, engine + "DesgnButtons.png") &&
      WriteStrip(PreviewPictures(), 16, 16, false, engine + "PreviewButtons.png") &&
      WriteStrip(ObjectPictures(), 16, 16, false, engine + "ObjectButtons.png") &&
      WriteStrip(WizardPictures(), 32, 32, false, engine + "WizardButtons.png") &&
      WriteStrip(PrintModePictures(), 64, 32, false, output + "PrintModes.png") &&
      WritePicture([](QPainter& p) { Copies(p, true); }, 90, 50, output + "Collate.png") &&
      WritePicture([](QPainter& p) { Copies(p, false); }, 90, 50, output + "NonCollate.png") &&
      WritePicture(TrueTypeFont, 12, 12, output + "TrueTypeFont.png") &&
      WritePicture(DeviceFont, 12, 12, output + "DeviceFont.png") &&
      WritePicture([](QPainter& p) { Sheet(p, false); }, 32, 40, output + "Portrait.png") &&
      WritePicture([](QPainter& p) { Sheet(p, true); }, 40, 32, output + "Landscape.png");
  // The calling script can tell the outcomes apart: 0 when everything was written, 1 when a file
  // failed and 2 for wrong arguments.
  return written ? 0 : 1;
}
