#include "platform/ui/MetafileFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include "platform/runtime/CodePages.h"
#include "platform/ui/GraphUtil.h"
#include "platform/ui/PictureSize.h"

namespace {

// Little-endian reads that answer 0 past the end of the data.
class TReader {
 public:
  explicit TReader(const QByteArray& data) : FData(data) {}
  qsizetype Size() const { return FData.size(); }
  quint32 U32(qsizetype at) const { return quint32(U16(at)) | (quint32(U16(at + 2)) << 16); }
  quint16 U16(qsizetype at) const {
    if (at < 0 || at + 2 > FData.size())
      return 0;
    return quint16(quint8(FData[at])) | quint16(quint8(FData[at + 1]) << 8);
  }
  qint32 I32(qsizetype at) const { return qint32(U32(at)); }
  qint16 I16(qsizetype at) const { return qint16(U16(at)); }
  TColor Color(qsizetype at) const { return TColor(U32(at) & 0xFFFFFF); }
  QByteArray Bytes(qsizetype at, qsizetype count) const {
    if (at < 0 || count < 0 || at + count > FData.size())
      return QByteArray();
    return FData.mid(at, count);
  }

 private:
  const QByteArray& FData;
};

struct TGdiPen {
  Integer Style = 0;  // PS_*
  Integer Width = 1;
  TColor Color = clBlack;
};
struct TGdiBrush {
  Integer Style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2
  TColor Color = clWhite;
};
struct TGdiFont {
  Integer Height = 0;
  Integer Escapement = 0;  // tenths of a degree, counter-clockwise
  Integer Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  AnsiString Name;
};
using TGdiObject = std::variant<TGdiPen, TGdiBrush, TGdiFont>;

constexpr Integer TRANSPARENT = 1;

// Device coordinates stay this near the origin, so that the difference of
// two of them still fits an int.
constexpr double kFarthest = 1 << 29;

Integer DeviceCoordinate(double value) {
  return std::isnan(value) ? 0 : Integer(std::lround(std::clamp(value, -kFarthest, kFarthest)));
}

// The points of the cubic Bézier curves that start at `from` and take three
// points each from `points`: two control points and the end.
std::vector<QPointF> FlattenBeziers(QPointF from, const std::vector<QPointF>& points) {
  constexpr int kSteps = 16;
  std::vector<QPointF> flat;
  for (size_t i = 0; i + 3 <= points.size(); i += 3) {
    const QPointF p1 = points[i], p2 = points[i + 1], p3 = points[i + 2];
    for (int step = 1; step <= kSteps; ++step) {
      const double t = double(step) / kSteps, u = 1 - t;
      flat.push_back(u * u * u * from + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
    }
    from = p3;
  }
  return flat;
}

// Draws the records on a canvas: the objects, the mapping and the state.
class TPlayer {
 public:
  TPlayer(TCanvas& canvas, const QRectF& bounds, const QSizeF& size) : FCanvas(canvas) {
    // Without a mapping of its own the picture's bounds fill its size.
    FScaleX = bounds.width() > 0 ? size.width() / bounds.width() : 1;
    FScaleY = bounds.height() > 0 ? size.height() / bounds.height() : 1;
    FOrigin = bounds.topLeft();
    FCanvas.Brush()->SetColor(clWhite);
  }
  TPoint Map(double x, double y) const {
    const TState& s = FState;
    if (s.WindowExt && s.ViewportExt) {
      x = s.ViewportOrg.x() + (x - s.WindowOrg.x()) * s.ViewportExt->width() / s.WindowExt->width();
      y = s.ViewportOrg.y() +
          (y - s.WindowOrg.y()) * s.ViewportExt->height() / s.WindowExt->height();
    } else if (s.WindowExt) {
      x = (x - s.WindowOrg.x()) * FFrame.width() / s.WindowExt->width();
      y = (y - s.WindowOrg.y()) * FFrame.height() / s.WindowExt->height();
    } else {
      x = (x - FOrigin.x()) * FScaleX;
      y = (y - FOrigin.y()) * FScaleY;
    }
    return Point(DeviceCoordinate(x), DeviceCoordinate(y));
  }
  TPoint Map(const QPointF& p) const { return Map(p.x(), p.y()); }
  Integer MapLength(double length) const {
    const TPoint a = Map(0, 0), b = Map(length, 0);
    return std::abs(b.X - a.X);
  }
  void SetFrame(const QSizeF& frame) { FFrame = frame; }
  void SetWindowOrg(double x, double y) { FState.WindowOrg = QPointF(x, y); }
  void SetWindowExt(double cx, double cy) {
    if (cx != 0 && cy != 0)
      FState.WindowExt = QSizeF(cx, cy);
  }
  void SetViewportOrg(double x, double y) { FState.ViewportOrg = QPointF(x, y); }
  void SetViewportExt(double cx, double cy) {
    if (cx != 0 && cy != 0)
      FState.ViewportExt = QSizeF(cx, cy);
  }

  // The selected objects and the text state go with the canvas's; the
  // mapping, the colours and the position with the player's.
  void SaveDC() {
    FCanvas.SaveDC();
    FSaved.push_back(FState);
  }
  // A negative level counts back from the last saved state.
  void RestoreDC(Integer level) {
    const Integer count = Integer(FSaved.size());
    const Integer target = level < 0 ? count + 1 + level : level;
    if (target < 1 || target > count || !FCanvas.RestoreDC(target))
      return;
    FState = FSaved[size_t(target - 1)];
    FSaved.resize(size_t(target - 1));
  }

  void Create(quint32 index, const TGdiObject& object) { FObjects[index] = object; }
  // WMF objects take the lowest free index: a freed one below the first
  // never used, else that one.
  void CreateNext(const TGdiObject& object) {
    while (!FFreed.empty() && FObjects.count(*FFreed.begin()))
      FFreed.erase(FFreed.begin());
    quint32 index;
    if (!FFreed.empty()) {
      index = *FFreed.begin();
      FFreed.erase(FFreed.begin());
    } else {
      while (FObjects.count(FNeverUsed))
        ++FNeverUsed;
      index = FNeverUsed++;
    }
    FObjects[index] = object;
  }
  void Delete(quint32 index) {
    if (FObjects.erase(index) && index < FNeverUsed)
      FFreed.insert(index);
  }
  void Select(quint32 index) {
    if (index & 0x80000000u) {
      SelectStock(index & 0x7FFFFFFFu);
      return;
    }
    auto it = FObjects.find(index);
    if (it == FObjects.end())
      return;
    if (const auto* pen = std::get_if<TGdiPen>(&it->second))
      SelectPen(*pen);
    else if (const auto* brush = std::get_if<TGdiBrush>(&it->second))
      SelectBrush(*brush);
    else
      SelectFont(std::get<TGdiFont>(it->second));
  }

  void SetTextColor(TColor color) { FState.TextColor = color; }
  void SetBkColor(TColor color) { FState.BkColor = color; }
  void SetBkMode(Integer mode) { FState.BkMode = mode; }
  // Where the reference point of a text lies: left, right or centre; top,
  // bottom or the baseline.
  void SetTextAlign(Cardinal align) { FCanvas.SetTextAlign(align); }

  // Between BeginPath and EndPath lines and curves make up the figures of
  // the path instead of being drawn; the path is drawn by DrawPath.
  void BeginPath() {
    FPath.emplace();
    FInPath = true;
  }
  void EndPath() { FInPath = false; }
  void AbortPath() {
    FPath.reset();
    FInPath = false;
  }
  void CloseFigure() {
    if (FInPath && !FPath->empty())
      FPath->back().Closed = true;
  }
  void DrawPath(bool fill, bool stroke) {
    if (!FPath || FInPath)
      return;
    std::vector<TPoint> points;
    std::vector<Integer> counts;
    for (const TFigure& figure : *FPath) {
      points.insert(points.end(), figure.Points.begin(), figure.Points.end());
      // An outline of a closed figure returns to its start.
      const bool back = !fill && figure.Closed && !figure.Points.empty();
      if (back)
        points.push_back(figure.Points.front());
      counts.push_back(Integer(figure.Points.size()) + (back ? 1 : 0));
    }
    FPath.reset();
    if (!fill) {
      FCanvas.PolyPolyline(points.data(), counts.data(), Integer(counts.size()));
      return;
    }
    const TPenStyle pen = FCanvas.Pen()->Style();
    if (!stroke)
      FCanvas.Pen()->SetStyle(psClear);
    FCanvas.PolyPolygon(points.data(), counts.data(), Integer(counts.size()));
    FCanvas.Pen()->SetStyle(pen);
  }

  void MoveTo(double x, double y) {
    FState.Position = QPointF(x, y);
    const TPoint p = Map(x, y);
    if (FInPath)
      FPath->push_back(TFigure{{p}, false});
    else
      FCanvas.MoveTo(p.X, p.Y);
  }
  void LineTo(double x, double y) { PolylineTo({QPointF(x, y)}); }
  // Lines from the current position through the points.
  void PolylineTo(const std::vector<QPointF>& logical) {
    if (logical.empty())
      return;
    std::vector<TPoint> points{Map(FState.Position)};
    for (const QPointF& p : logical)
      points.push_back(Map(p));
    FState.Position = logical.back();
    if (FInPath) {
      if (FPath->empty() || FPath->back().Closed)
        FPath->push_back(TFigure{{points.front()}, false});
      FPath->back().Points.insert(FPath->back().Points.end(), points.begin() + 1, points.end());
      return;
    }
    FCanvas.Polyline(points);
    FCanvas.MoveTo(points.back().X, points.back().Y);
  }
  // Bézier curves from the current position, three points to a curve.
  void PolyBezierTo(const std::vector<QPointF>& logical) {
    PolylineTo(FlattenBeziers(FState.Position, logical));
  }
  // Bézier curves from the first point, three more points to a curve.
  void PolyBezier(const std::vector<QPointF>& logical) {
    if (logical.empty())
      return;
    std::vector<QPointF> points{logical.front()};
    const std::vector<QPointF> flat =
        FlattenBeziers(logical.front(), std::vector<QPointF>(logical.begin() + 1, logical.end()));
    points.insert(points.end(), flat.begin(), flat.end());
    Poly(points, false);
  }
  void Rectangle(double l, double t, double r, double b) {
    const TPoint a = Map(l, t), c = Map(r, b);
    FCanvas.Rectangle(a.X, a.Y, c.X, c.Y);
  }
  void Ellipse(double l, double t, double r, double b) {
    const TPoint a = Map(l, t), c = Map(r, b);
    FCanvas.Ellipse(a.X, a.Y, c.X, c.Y);
  }
  void Poly(const std::vector<QPointF>& logical, bool closed) {
    std::vector<TPoint> points;
    for (const QPointF& p : logical)
      points.push_back(Map(p));
    if (points.size() < 2)
      return;
    if (FInPath)
      FPath->push_back(TFigure{points, closed});
    else
      closed ? FCanvas.Polygon(points) : FCanvas.Polyline(points);
  }
  // Polygons filled as one shape, or polylines, of counts[i] points each.
  void PolyPoly(const std::vector<QPointF>& logical, const std::vector<Integer>& counts,
                bool closed) {
    std::vector<TPoint> points;
    for (const QPointF& p : logical)
      points.push_back(Map(p));
    if (FInPath) {
      size_t first = 0;
      for (Integer count : counts) {
        FPath->push_back(TFigure{{points.begin() + first, points.begin() + first + count}, closed});
        first += size_t(count);
      }
    } else if (closed) {
      FCanvas.PolyPolygon(points.data(), counts.data(), Integer(counts.size()));
    } else {
      FCanvas.PolyPolyline(points.data(), counts.data(), Integer(counts.size()));
    }
  }
  // The part `source` of the image (pixels, top row first) over the
  // logical rectangle from (x, y) of extent (cx, cy), a negative extent
  // mirroring it, combined with what lies there by the raster operation.
  void Bitmap(const QImage& image, const QRectF& part, double x, double y, double cx, double cy,
              Cardinal rop) {
    const QRect source = (part.normalized() & QRectF(image.rect())).toRect() & image.rect();
    const TPoint a = Map(x, y), b = Map(x + cx, y + cy);
    if (source.isEmpty() || a.X == b.X || a.Y == b.Y)
      return;
    TBitmap bitmap;
    if (rop == SRCCOPY) {
      // Drawn as an image, so that the picture scales it when it is drawn.
      bitmap.SetImage(image.copy(source).mirrored(b.X < a.X, b.Y < a.Y));
      FCanvas.StretchDraw(
          TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)},
          &bitmap);
      return;
    }
    bitmap.SetImage(image);
    TMemoryDC sourceDC;
    sourceDC.SelectBitmap(&bitmap);
    StretchBlt(&FCanvas, a.X, a.Y, b.X - a.X, b.Y - a.Y, &sourceDC, source.x(), source.y(),
               source.width(), source.height(), rop);
    sourceDC.SelectBitmap(nullptr);
  }
  // A block transfer without a source: the brush or a fixed colour.
  void Pattern(double x, double y, double cx, double cy, Cardinal rop) {
    const TPoint a = Map(x, y), b = Map(x + cx, y + cy);
    PatBlt(&FCanvas, a.X, a.Y, b.X - a.X, b.Y - a.Y, rop);
  }

  void Text(double x, double y, const WideString& text) {
    const TPoint p = Map(x, y);
    const TBrushStyle style = FCanvas.Brush()->Style();
    const TColor color = FCanvas.Brush()->Color();
    if (FState.BkMode == TRANSPARENT) {
      FCanvas.Brush()->SetStyle(bsClear);
    } else {
      FCanvas.Brush()->SetColor(FState.BkColor);
      FCanvas.Brush()->SetStyle(bsSolid);
    }
    FCanvas.Font()->SetColor(FState.TextColor);
    FCanvas.ExtTextOutW(p.X, p.Y, 0, nullptr, text, nullptr);
    FCanvas.Brush()->SetColor(color);
    FCanvas.Brush()->SetStyle(style);
  }

 private:
  void SelectPen(const TGdiPen& pen) {
    static const TPenStyle styles[] = {psSolid,      psDash,  psDot,        psDashDot,
                                       psDashDotDot, psClear, psInsideFrame};
    FCanvas.Pen()->SetStyle(pen.Style >= 0 && pen.Style < 7 ? styles[pen.Style] : psSolid);
    FCanvas.Pen()->SetWidth(std::max(1, MapLength(pen.Width)));
    FCanvas.Pen()->SetColor(pen.Color);
  }
  void SelectBrush(const TGdiBrush& brush) {
    FCanvas.Brush()->SetColor(brush.Color);
    FCanvas.Brush()->SetStyle(brush.Style == 1 ? bsClear : bsSolid);
  }
  void SelectFont(const TGdiFont& font) {
    TFont* f = FCanvas.Font();
    f->SetName(font.Name.empty() ? AnsiString("Arial") : font.Name);
    const Integer height = std::max(1, MapLength(std::abs(double(font.Height))));
    f->SetHeight(font.Height < 0 ? -height : height);
    TFontStyles style;
    if (font.Weight >= 600)
      style.Include(fsBold);
    if (font.Italic)
      style.Include(fsItalic);
    if (font.Underline)
      style.Include(fsUnderline);
    if (font.StrikeOut)
      style.Include(fsStrikeOut);
    f->SetStyle(style);
    f->SetOrientation(font.Escapement);
  }
  void SelectStock(quint32 stock) {
    static const TColor greys[] = {clWhite, TColor(0xC0C0C0), TColor(0x808080), TColor(0x404040),
                                   clBlack};
    if (stock <= 4)
      SelectBrush(TGdiBrush{0, greys[stock]});
    else if (stock == 5)
      SelectBrush(TGdiBrush{1, clWhite});
    else if (stock == 6 || stock == 7)
      SelectPen(TGdiPen{0, 1, stock == 6 ? clWhite : clBlack});
    else if (stock == 8)
      SelectPen(TGdiPen{5, 1, clBlack});
    else if (stock >= 10 && stock <= 17)
      SelectFont(TGdiFont{-13, 0, 400, false, false, false, "Arial"});
  }

  // What SaveDC keeps of the player's own.
  struct TState {
    QPointF WindowOrg, ViewportOrg;
    std::optional<QSizeF> WindowExt, ViewportExt;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    Integer BkMode = 2;  // OPAQUE
    QPointF Position;    // logical
  };
  // A figure of a path, in device points.
  struct TFigure {
    std::vector<TPoint> Points;
    bool Closed = false;
  };

  TCanvas& FCanvas;
  std::map<quint32, TGdiObject> FObjects;
  // The indexes CreateNext may take again, and the first it never took.
  std::set<quint32> FFreed;
  quint32 FNeverUsed = 0;
  double FScaleX = 1, FScaleY = 1;
  QPointF FOrigin;
  QSizeF FFrame;
  TState FState;
  std::vector<TState> FSaved;
  std::optional<std::vector<TFigure>> FPath;
  bool FInPath = false;
};

WideString Utf16At(const TReader& r, qsizetype at, qsizetype count) {
  WideString text;
  for (qsizetype i = 0; i < count && at + 2 * i + 2 <= r.Size(); ++i)
    text.push_back(char16_t(r.U16(at + 2 * i)));
  return text;
}

// --- Device-independent bitmaps ----------------------------------------------------

// A bitmap of a record: its image and whether its rows were stored bottom
// row first, which puts the origin of its source rectangles at the bottom.
struct TDib {
  QImage Image;
  bool BottomUp = true;
};

constexpr quint32 BI_RGB = 0, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
constexpr quint16 DIB_PAL_COLORS = 1;

void AppendU32(QByteArray& data, quint32 value) {
  for (int i = 0; i < 4; ++i)
    data.append(char((value >> (8 * i)) & 0xFF));
}

// The bitmap of a header (BITMAPINFO: the header and its colour table) and
// its pixel bits, read as a BMP file; a null image when it cannot be read,
// or holds more pixels than a report takes or than its bits can make.
TDib DibImage(const QByteArray& info, const QByteArray& bits) {
  const TReader header(info);
  const bool core = header.U32(0) == 12;
  const Int64 width = core ? header.U16(4) : header.I32(4);
  const Int64 height = core ? header.U16(6) : header.I32(8);
  const quint32 bitCount = core ? header.U16(10) : header.U16(14);
  const quint32 compression = core ? BI_RGB : header.U32(16);
  // Uncompressed rows must all be there; compressed ones make at most a few
  // hundred pixels of a byte.
  const Int64 rowBytes = (width * bitCount + 31) / 32 * 4;
  const bool tooBig = compression == BI_RGB || compression == BI_BITFIELDS
                          ? rowBytes * std::abs(height) > bits.size()
                          : width * std::abs(height) > 256 * Int64(bits.size());
  if (info.size() < 12 || bits.isEmpty() || width <= 0 || height == 0 || tooBig)
    return {};
  QByteArray file("BM");
  AppendU32(file, quint32(14 + info.size() + bits.size()));
  AppendU32(file, 0);
  AppendU32(file, quint32(14 + info.size()));
  file.append(info).append(bits);
  try {
    return TDib{DecodeImage(file, "BMP"), height > 0};
  } catch (const EInvalidGraphic&) {
    return {};
  }
}

// The bytes of the header and colour table of a packed bitmap (header,
// colours, bits in one run) at `at`; 0 when its colours are indexes into a
// palette, which pictures of reports do not have.
qsizetype PackedDibInfoSize(const TReader& r, qsizetype at, quint16 usage) {
  const quint32 size = r.U32(at);
  if (size == 12) {
    const quint32 bitCount = r.U16(at + 10);
    return usage == DIB_PAL_COLORS && bitCount <= 8 ? 0 : 12 + (bitCount <= 8 ? 3 << bitCount : 0);
  }
  if (size < 40 || size > 124)
    return 0;
  const quint32 bitCount = r.U16(at + 14);
  const quint32 compression = r.U32(at + 16);
  const quint32 used = r.U32(at + 32);
  if (bitCount <= 8 && usage == DIB_PAL_COLORS)
    return 0;
  const qsizetype colors = std::min<quint32>(used != 0       ? used
                                             : bitCount <= 8 ? 1u << bitCount
                                                             : 0,
                                             256);
  qsizetype masks = 0;
  if (size == 40 && compression == BI_BITFIELDS)
    masks = 12;
  else if (size == 40 && compression == BI_ALPHABITFIELDS)
    masks = 16;
  return qsizetype(size) + masks + 4 * colors;
}

// The packed bitmap at `at`, running to the end of the record at `end`.
TDib PackedDib(const TReader& r, qsizetype at, qsizetype end, quint16 usage) {
  const qsizetype infoSize = PackedDibInfoSize(r, at, usage);
  if (infoSize == 0 || at + infoSize >= end)
    return {};
  return DibImage(r.Bytes(at, infoSize), r.Bytes(at + infoSize, end - at - infoSize));
}

// A source rectangle of a bitmap given from its origin, which lies at the
// bottom of a bitmap stored bottom row first, as pixels from the top.
QRectF FromDibOrigin(const TDib& dib, double x, double y, double cx, double cy) {
  return dib.BottomUp ? QRectF(x, dib.Image.height() - y - cy, cx, cy) : QRectF(x, y, cx, cy);
}

// The rows of a bitmap that a SETDIBITSTODEVICE record holds.
struct TScanBand {
  qint64 First = 0;  // the first row, counted from the bitmap's origin
  qint64 Count = 0;
};

// SETDIBITSTODEVICE (either format): the bits hold a band of the bitmap's
// rows; the part of the source rectangle (from the bitmap's origin) that
// lies in the band is drawn unstretched, one logical unit a pixel, with the
// top of the rectangle at (x, y).
void PlaySetDibits(TPlayer& player, QByteArray info, const QByteArray& bits, TScanBand band,
                   const QRectF& source, double x, double y) {
  // The band alone is a bitmap of its rows.
  const bool core = TReader(info).U32(0) == 12;
  const bool bottomUp = core || TReader(info).I32(8) > 0;
  if (band.Count <= 0 || band.Count > 0x7FFF)
    return;
  const qint32 rows = bottomUp ? qint32(band.Count) : -qint32(band.Count);
  for (int i = 0; i < (core ? 2 : 4) && (core ? 6 : 8) + i < info.size(); ++i)
    info[(core ? 6 : 8) + i] = char((rows >> (8 * i)) & 0xFF);
  const TDib dib = DibImage(info, bits);
  const double low = std::max<double>(source.top(), band.First);
  const double high = std::min<double>(source.bottom(), band.First + band.Count);
  if (dib.Image.isNull() || low >= high)
    return;
  // Rows from the origin to rows of the band's image and of the destination.
  const double imageTop = bottomUp ? band.First + band.Count - high : low - band.First;
  const double targetTop = bottomUp ? source.bottom() - high : low - source.top();
  player.Bitmap(dib.Image, QRectF(source.left(), imageTop, source.width(), high - low), x,
                y + targetTop, source.width(), high - low, SRCCOPY);
}

// --- EMF ---------------------------------------------------------------------------

enum : quint32 {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_EOF = 14,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBKMODE = 18,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_LINETO = 54,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_ABORTPATH = 68,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
};

bool IsEmf(const TReader& r) {
  return r.Size() >= 88 && r.U32(0) == EMR_HEADER && r.U32(40) == 0x464D4520;  // " EMF"
}

// The most points one record gives.
constexpr quint32 kMostPoints = 100000;

// count points from `first`, 16-bit (small) or 32-bit pairs, as far as the
// data goes.
std::vector<QPointF> EmfPoints(const TReader& r, qsizetype first, quint32 count, bool small) {
  std::vector<QPointF> points;
  const qsizetype size = small ? 4 : 8;
  for (quint32 i = 0; i < count && i < kMostPoints; ++i) {
    const qsizetype p = first + qsizetype(i) * size;
    if (p + size > r.Size())
      break;
    points.push_back(small ? QPointF(r.I16(p), r.I16(p + 2)) : QPointF(r.I32(p), r.I32(p + 4)));
  }
  return points;
}

// A record of one run of points after its bounds: the count, the points.
void PlayEmfPoints(TPlayer& player, const TReader& r, qsizetype at, quint32 type) {
  const bool small = type >= EMR_POLYBEZIER16;
  const std::vector<QPointF> points = EmfPoints(r, at + 28, r.U32(at + 24), small);
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
      player.PolyBezier(points);
      break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
      player.PolyBezierTo(points);
      break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
      player.PolylineTo(points);
      break;
    default:
      player.Poly(points, type == EMR_POLYGON || type == EMR_POLYGON16);
      break;
  }
}

// A record of several runs after its bounds: the number of runs, the number
// of points, each run's count, the points.
void PlayEmfPolyPoly(TPlayer& player, const TReader& r, qsizetype at, bool small, bool closed) {
  const quint32 runs = std::min(r.U32(at + 24), kMostPoints);
  const qsizetype first = at + 32 + 4 * qsizetype(runs);
  std::vector<QPointF> points = EmfPoints(r, first, r.U32(at + 28), small);
  std::vector<Integer> counts;
  size_t taken = 0;
  for (quint32 i = 0; i < runs; ++i) {
    const size_t count = std::min<size_t>(r.U32(at + 32 + 4 * qsizetype(i)), points.size() - taken);
    counts.push_back(Integer(count));
    taken += count;
  }
  points.resize(taken);
  player.PolyPoly(points, counts, closed);
}

// The bitmap of a record: its header and bits at offsets from the record.
TDib EmfDib(const TReader& r, qsizetype at, qsizetype infoOffset, qsizetype bitsOffset) {
  return DibImage(r.Bytes(at + r.U32(at + infoOffset), r.U32(at + infoOffset + 4)),
                  r.Bytes(at + r.U32(at + bitsOffset), r.U32(at + bitsOffset + 4)));
}

// BITBLT and STRETCHBLT: the destination, the raster operation, the source
// origin and its transform, then (STRETCHBLT) the source extent. Without a
// bitmap the operation works on the brush alone.
void PlayEmfBlt(TPlayer& player, const TReader& r, qsizetype at, quint32 type) {
  const double x = r.I32(at + 24), y = r.I32(at + 28), cx = r.I32(at + 32), cy = r.I32(at + 36);
  const quint32 rop = r.U32(at + 40);
  if (r.U32(at + 88) == 0) {
    player.Pattern(x, y, cx, cy, rop);
    return;
  }
  if (r.U32(at + 80) == DIB_PAL_COLORS)
    return;
  const TDib dib = EmfDib(r, at, 84, 92);
  // The source's logical units to its pixels: scale and offset.
  auto scale = [&](qsizetype offset) {
    const quint32 bits = r.U32(at + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? double(value) : 0.0;
  };
  const double cxSource = type == EMR_STRETCHBLT ? r.I32(at + 100) : cx;
  const double cySource = type == EMR_STRETCHBLT ? r.I32(at + 104) : cy;
  const QRectF source(r.I32(at + 44) * scale(52) + scale(68),
                      r.I32(at + 48) * scale(64) + scale(72), cxSource * scale(52),
                      cySource * scale(64));
  player.Bitmap(dib.Image, source, x, y, cx, cy, rop);
}

// STRETCHDIBITS: the destination origin, the source rectangle from the
// bitmap's origin, the bitmap, its colour use, the raster operation and the
// destination extent.
void PlayEmfStretchDib(TPlayer& player, const TReader& r, qsizetype at) {
  if (r.U32(at + 64) == DIB_PAL_COLORS)
    return;
  const TDib dib = EmfDib(r, at, 48, 56);
  player.Bitmap(dib.Image,
                FromDibOrigin(dib, r.I32(at + 32), r.I32(at + 36), r.I32(at + 40), r.I32(at + 44)),
                r.I32(at + 24), r.I32(at + 28), r.I32(at + 72), r.I32(at + 76), r.U32(at + 68));
}

// SETDIBITSTODEVICE: the destination origin, the source rectangle, the
// bitmap, its colour use, the first row and the number of rows it holds.
void PlayEmfSetDibits(TPlayer& player, const TReader& r, qsizetype at) {
  if (r.U32(at + 64) == DIB_PAL_COLORS)
    return;
  PlaySetDibits(player, r.Bytes(at + r.U32(at + 48), r.U32(at + 52)),
                r.Bytes(at + r.U32(at + 56), r.U32(at + 60)),
                TScanBand{r.U32(at + 68), r.U32(at + 72)},
                QRectF(r.I32(at + 32), r.I32(at + 36), r.I32(at + 40), r.I32(at + 44)),
                r.I32(at + 24), r.I32(at + 28));
}

void PlayEmfRecord(TPlayer& player, const TReader& r, qsizetype at, quint32 type) {
  switch (type) {
    case EMR_SETWINDOWEXTEX:
      player.SetWindowExt(r.I32(at + 8), r.I32(at + 12));
      break;
    case EMR_SETWINDOWORGEX:
      player.SetWindowOrg(r.I32(at + 8), r.I32(at + 12));
      break;
    case EMR_SETVIEWPORTEXTEX:
      player.SetViewportExt(r.I32(at + 8), r.I32(at + 12));
      break;
    case EMR_SETVIEWPORTORGEX:
      player.SetViewportOrg(r.I32(at + 8), r.I32(at + 12));
      break;
    case EMR_SETBKMODE:
      player.SetBkMode(Integer(r.U32(at + 8)));
      break;
    case EMR_SETTEXTCOLOR:
      player.SetTextColor(r.Color(at + 8));
      break;
    case EMR_SETBKCOLOR:
      player.SetBkColor(r.Color(at + 8));
      break;
    case EMR_MOVETOEX:
      player.MoveTo(r.I32(at + 8), r.I32(at + 12));
      break;
    case EMR_LINETO:
      player.LineTo(r.I32(at + 8), r.I32(at + 12));
      break;
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
      const double l = r.I32(at + 8), t = r.I32(at + 12), rr = r.I32(at + 16), b = r.I32(at + 20);
      type == EMR_RECTANGLE ? player.Rectangle(l, t, rr, b) : player.Ellipse(l, t, rr, b);
      break;
    }
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      PlayEmfPoints(player, r, at, type);
      break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      PlayEmfPolyPoly(player, r, at, type >= EMR_POLYPOLYLINE16,
                      type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16);
      break;
    case EMR_BEGINPATH:
      player.BeginPath();
      break;
    case EMR_ENDPATH:
      player.EndPath();
      break;
    case EMR_CLOSEFIGURE:
      player.CloseFigure();
      break;
    case EMR_ABORTPATH:
      player.AbortPath();
      break;
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH:
      player.DrawPath(type != EMR_STROKEPATH, type != EMR_FILLPATH);
      break;
    case EMR_SETTEXTALIGN:
      player.SetTextAlign(r.U32(at + 8));
      break;
    case EMR_SAVEDC:
      player.SaveDC();
      break;
    case EMR_RESTOREDC:
      player.RestoreDC(r.I32(at + 8));
      break;
    case EMR_CREATEPEN:
      player.Create(r.U32(at + 8),
                    TGdiPen{Integer(r.U32(at + 12) & 0xF), r.I32(at + 16), r.Color(at + 24)});
      break;
    case EMR_CREATEBRUSHINDIRECT:
      player.Create(r.U32(at + 8), TGdiBrush{Integer(r.U32(at + 12)), r.Color(at + 16)});
      break;
    case EMR_EXTCREATEFONTINDIRECTW: {
      // LOGFONTW after the index: height, width, escapement, orientation,
      // weight, italic, underline, strike-out, ..., the face name.
      const qsizetype lf = at + 12;
      TGdiFont font{r.I32(lf),
                    r.I32(lf + 8),
                    r.I32(lf + 16),
                    r.Bytes(lf + 20, 1) == QByteArray(1, '\1'),
                    r.Bytes(lf + 21, 1) == QByteArray(1, '\1'),
                    r.Bytes(lf + 22, 1) == QByteArray(1, '\1'),
                    AnsiString()};
      WideString face = Utf16At(r, lf + 28, 32);
      face.resize(std::min(face.find(u'\0'), face.size()));
      font.Name = WideToAnsi(face);
      player.Create(r.U32(at + 8), font);
      break;
    }
    case EMR_SELECTOBJECT:
      player.Select(r.U32(at + 8));
      break;
    case EMR_DELETEOBJECT:
      player.Delete(r.U32(at + 8));
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
      PlayEmfBlt(player, r, at, type);
      break;
    case EMR_STRETCHDIBITS:
      PlayEmfStretchDib(player, r, at);
      break;
    case EMR_SETDIBITSTODEVICE:
      PlayEmfSetDibits(player, r, at);
      break;
    case EMR_EXTTEXTOUTW: {
      // EMRTEXT at 36: reference point, count, offset of the string.
      const qsizetype text = at + 36;
      const quint32 count = std::min<quint32>(r.U32(text + 8), 32768);
      player.Text(r.I32(text), r.I32(text + 4), Utf16At(r, at + r.U32(text + 12), count));
      break;
    }
    default:
      break;
  }
}

// Exports draw a metafile into a bitmap of its size: a size no picture may
// have is refused as such a picture is.
void CheckMetafileSize(const QSizeF& size) {
  const AnsiString refusal =
      PictureSizeRefusal(std::llround(size.width()), std::llround(size.height()));
  if (!refusal.empty())
    throw EInvalidGraphic(refusal);
}

void LoadEmf(TMetafile* metafile, const TReader& r) {
  // The header: bounds in device pixels, the frame in 0.01 mm.
  const QRectF bounds(QPointF(r.I32(8), r.I32(12)),
                      QPointF(double(r.I32(16)) + 1, double(r.I32(20)) + 1));
  const QRectF frame(QPointF(r.I32(24), r.I32(28)), QPointF(r.I32(32), r.I32(36)));
  QSizeF size = frame.size() * 96 / 2540.0;
  if (size.width() < 1 || size.height() < 1)
    size = bounds.size();
  CheckMetafileSize(size);
  metafile->Clear();
  metafile->SetWidth(Integer(std::lround(size.width())));
  metafile->SetHeight(Integer(std::lround(size.height())));
  TMetafileCanvas canvas(metafile, nullptr);
  TPlayer player(canvas, bounds, size);
  player.SetFrame(size);
  for (qsizetype at = 0; at + 8 <= r.Size();) {
    const quint32 type = r.U32(at);
    const quint32 length = r.U32(at + 4);
    if (length < 8 || at + qsizetype(length) > r.Size() || type == EMR_EOF)
      break;
    PlayEmfRecord(player, r, at, type);
    at += length;
  }
}

// --- WMF ---------------------------------------------------------------------------

enum : quint16 {
  META_EOF = 0x0000,
  META_SETBKCOLOR = 0x0201,
  META_SETBKMODE = 0x0102,
  META_SAVEDC = 0x001E,
  META_RESTOREDC = 0x0127,
  META_SETTEXTALIGN = 0x012E,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_TEXTOUT = 0x0521,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_POLYPOLYGON = 0x0538,
  META_EXTTEXTOUT = 0x0A32,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_BITBLT = 0x0922,
  META_STRETCHBLT = 0x0B23,
  META_DIBBITBLT = 0x0940,
  META_DIBSTRETCHBLT = 0x0B41,
  META_STRETCHDIB = 0x0F43,
  META_SETDIBTODEV = 0x0D33,
};

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;

// count 16-bit points from `first`, as far as the data goes.
std::vector<QPointF> WmfPoints(const TReader& r, qsizetype first, quint32 count) {
  std::vector<QPointF> points;
  for (quint32 i = 0; i < count && first + 4 * qsizetype(i) + 4 <= r.Size(); ++i)
    points.push_back(QPointF(r.I16(first + 4 * i), r.I16(first + 4 * i + 2)));
  return points;
}

// The number of polygons, each one's count, then all their points.
void PlayWmfPolyPolygon(TPlayer& player, const TReader& r, qsizetype p) {
  const quint16 polygons = r.U16(p);
  std::vector<Integer> counts;
  quint32 total = 0;
  for (quint16 i = 0; i < polygons; ++i) {
    counts.push_back(r.U16(p + 2 + 2 * i));
    total += quint32(counts.back());
  }
  std::vector<QPointF> points = WmfPoints(r, p + 2 + 2 * qsizetype(polygons), total);
  // A record cut short keeps the polygons it holds in full.
  size_t taken = 0;
  size_t whole = 0;
  while (whole < counts.size() && taken + size_t(counts[whole]) <= points.size())
    taken += size_t(counts[whole++]);
  counts.resize(whole);
  points.resize(taken);
  player.PolyPoly(points, counts, true);
}

// The bitmap of the old block transfers: type, width, height, bytes of a
// row, planes and bits of a pixel, then the rows, top row first. Only
// monochrome and true-colour bitmaps carry their colours.
QImage DeviceBitmap(const TReader& r, qsizetype at, qsizetype end) {
  const int width = r.I16(at + 2), height = r.I16(at + 4), rowBytes = r.I16(at + 6);
  const int planes = r.U16(at + 8) & 0xFF, bits = r.U16(at + 8) >> 8;
  const qsizetype data = at + 10;
  if (width <= 0 || height <= 0 || planes != 1 || data + qsizetype(rowBytes) * height > end ||
      (bits != 1 && bits != 24 && bits != 32) || rowBytes < (width * bits + 7) / 8)
    return {};
  QImage image(width, height, bits == 1 ? QImage::Format_Mono : QImage::Format_RGB32);
  if (bits == 1)
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int y = 0; y < height; ++y) {
    const QByteArray row = r.Bytes(data + qsizetype(y) * rowBytes, rowBytes);
    if (bits == 1) {
      std::memcpy(image.scanLine(y), row.constData(), size_t((width + 7) / 8));
      continue;
    }
    auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const char* p = row.constData() + x * (bits / 8);
      pixels[x] = qRgb(quint8(p[2]), quint8(p[1]), quint8(p[0]));
    }
  }
  return image;
}

// The block transfers: the raster operation, the source rectangle (origin
// and, stretching, extent), the destination, then the bitmap, a packed
// device-independent one (DIB...) or an old device bitmap. A record without
// a bitmap holds a reserved word after the source origin.
void PlayWmfBlt(TPlayer& player, const TReader& r, qsizetype at, qsizetype end, quint16 function) {
  const qsizetype p = at + 6;
  const bool stretch = function == META_STRETCHBLT || function == META_DIBSTRETCHBLT;
  const bool withBitmap = r.U32(at) != quint32((function >> 8) + 3);
  const quint32 rop = r.U32(p);
  const qsizetype origin = p + (stretch ? 8 : 4);
  const qsizetype target = origin + 4 + (withBitmap ? 0 : 2);
  const double cy = r.I16(target), cx = r.I16(target + 2);
  const double y = r.I16(target + 4), x = r.I16(target + 6);
  if (!withBitmap) {
    player.Pattern(x, y, cx, cy, rop);
    return;
  }
  const qsizetype bitmap = target + 8;
  const QImage image = function == META_DIBBITBLT || function == META_DIBSTRETCHBLT
                           ? PackedDib(r, bitmap, end, 0).Image
                           : DeviceBitmap(r, bitmap, end);
  const double cySource = stretch ? r.I16(p + 4) : cy, cxSource = stretch ? r.I16(p + 6) : cx;
  player.Bitmap(image, QRectF(r.I16(origin + 2), r.I16(origin), cxSource, cySource), x, y, cx, cy,
                rop);
}

// STRETCHDIB: the raster operation, the colour use, the source rectangle
// from the bitmap's origin, the destination, the packed bitmap.
void PlayWmfStretchDib(TPlayer& player, const TReader& r, qsizetype at, qsizetype end) {
  const qsizetype p = at + 6;
  const TDib dib = PackedDib(r, p + 22, end, r.U16(p + 4));
  player.Bitmap(dib.Image,
                FromDibOrigin(dib, r.I16(p + 12), r.I16(p + 10), r.I16(p + 8), r.I16(p + 6)),
                r.I16(p + 20), r.I16(p + 18), r.I16(p + 16), r.I16(p + 14), r.U32(p));
}

// SETDIBTODEV: the colour use, the rows held and the first of them, the
// source rectangle, the destination origin, the packed bitmap.
void PlayWmfSetDibits(TPlayer& player, const TReader& r, qsizetype at, qsizetype end) {
  const qsizetype p = at + 6, dib = p + 18;
  const qsizetype infoSize = PackedDibInfoSize(r, dib, r.U16(p));
  if (infoSize == 0 || dib + infoSize >= end)
    return;
  PlaySetDibits(player, r.Bytes(dib, infoSize), r.Bytes(dib + infoSize, end - dib - infoSize),
                TScanBand{r.U16(p + 4), r.U16(p + 2)},
                QRectF(r.I16(p + 8), r.I16(p + 6), r.I16(p + 12), r.I16(p + 10)), r.I16(p + 16),
                r.I16(p + 14));
}

void PlayWmfRecord(TPlayer& player, const TReader& r, qsizetype at, quint16 function) {
  const qsizetype p = at + 6;  // the parameters, in reverse order for most records
  const qsizetype end = at + 2 * qsizetype(r.U32(at));
  switch (function) {
    case META_SETBKCOLOR:
      player.SetBkColor(r.Color(p));
      break;
    case META_SETBKMODE:
      player.SetBkMode(r.U16(p));
      break;
    case META_SETTEXTCOLOR:
      player.SetTextColor(r.Color(p));
      break;
    case META_SETWINDOWORG:
      player.SetWindowOrg(r.I16(p + 2), r.I16(p));
      break;
    case META_SETWINDOWEXT:
      player.SetWindowExt(r.I16(p + 2), r.I16(p));
      break;
    case META_SETVIEWPORTORG:
      player.SetViewportOrg(r.I16(p + 2), r.I16(p));
      break;
    case META_SETVIEWPORTEXT:
      player.SetViewportExt(r.I16(p + 2), r.I16(p));
      break;
    case META_MOVETO:
      player.MoveTo(r.I16(p + 2), r.I16(p));
      break;
    case META_LINETO:
      player.LineTo(r.I16(p + 2), r.I16(p));
      break;
    case META_RECTANGLE:
    case META_ELLIPSE: {
      const double b = r.I16(p), rr = r.I16(p + 2), t = r.I16(p + 4), l = r.I16(p + 6);
      function == META_RECTANGLE ? player.Rectangle(l, t, rr, b) : player.Ellipse(l, t, rr, b);
      break;
    }
    case META_POLYGON:
    case META_POLYLINE:
      player.Poly(WmfPoints(r, p + 2, r.U16(p)), function == META_POLYGON);
      break;
    case META_POLYPOLYGON:
      PlayWmfPolyPolygon(player, r, p);
      break;
    case META_SETTEXTALIGN:
      player.SetTextAlign(r.U16(p));
      break;
    case META_SAVEDC:
      player.SaveDC();
      break;
    case META_RESTOREDC:
      player.RestoreDC(r.I16(p));
      break;
    case META_TEXTOUT: {
      const quint16 count = r.U16(p);
      const qsizetype after = p + 2 + ((count + 1) & ~1);
      player.Text(r.I16(after + 2), r.I16(after), AnsiToWide(r.Bytes(p + 2, count).toStdString()));
      break;
    }
    case META_EXTTEXTOUT: {
      const quint16 count = r.U16(p + 4);
      const quint16 options = r.U16(p + 6);
      const qsizetype text = p + 8 + ((options & 0x0006) ? 8 : 0);  // a clip or opaque rectangle
      player.Text(r.I16(p + 2), r.I16(p), AnsiToWide(r.Bytes(text, count).toStdString()));
      break;
    }
    case META_CREATEPENINDIRECT:
      player.CreateNext(TGdiPen{Integer(r.U16(p) & 0xF), r.I16(p + 2), r.Color(p + 6)});
      break;
    case META_CREATEBRUSHINDIRECT:
      player.CreateNext(TGdiBrush{Integer(r.U16(p)), r.Color(p + 2)});
      break;
    case META_CREATEFONTINDIRECT: {
      QByteArray face = r.Bytes(p + 18, 32);
      face.truncate(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0'));
      player.CreateNext(TGdiFont{r.I16(p), r.I16(p + 4), r.I16(p + 8),
                                 r.Bytes(p + 10, 1) == QByteArray(1, '\1'),
                                 r.Bytes(p + 11, 1) == QByteArray(1, '\1'),
                                 r.Bytes(p + 12, 1) == QByteArray(1, '\1'), face.toStdString()});
      break;
    }
    case META_SELECTOBJECT:
      player.Select(r.U16(p));
      break;
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
      PlayWmfBlt(player, r, at, end, function);
      break;
    case META_STRETCHDIB:
      PlayWmfStretchDib(player, r, at, end);
      break;
    case META_SETDIBTODEV:
      PlayWmfSetDibits(player, r, at, end);
      break;
    case META_DELETEOBJECT:
      player.Delete(r.U16(p));
      break;
    default:
      break;
  }
}

void LoadWmf(TMetafile* metafile, const TReader& r) {
  qsizetype at = 0;
  QRectF bounds;
  QSizeF size;
  if (r.U32(0) == kPlaceableKey) {
    // The placeable header: the picture's box in units of `inch` per inch.
    bounds = QRectF(QPointF(r.I16(6), r.I16(8)), QPointF(r.I16(10), r.I16(12)));
    const double inch = std::max<quint16>(1, r.U16(14));
    size = bounds.size() * 96 / inch;
    at = 22;
  }
  const qsizetype headerWords = r.U16(at + 2);
  at += 2 * std::max<qsizetype>(headerWords, 9);
  CheckMetafileSize(size);
  metafile->Clear();
  if (!size.isEmpty()) {
    metafile->SetWidth(Integer(std::lround(size.width())));
    metafile->SetHeight(Integer(std::lround(size.height())));
  }
  TMetafileCanvas canvas(metafile, nullptr);
  TPlayer player(canvas, bounds, size.isEmpty() ? bounds.size() : size);
  player.SetFrame(size.isEmpty() ? QSizeF(1, 1) : size);
  while (at + 6 <= r.Size()) {
    const quint32 words = r.U32(at);
    const quint16 function = r.U16(at + 4);
    if (words < 3 || at + 2 * qsizetype(words) > r.Size() || function == META_EOF)
      break;
    PlayWmfRecord(player, r, at, function);
    at += 2 * qsizetype(words);
  }
}

bool IsWmf(const TReader& r) {
  if (r.Size() >= 22 && r.U32(0) == kPlaceableKey)
    return true;
  // A standard header: memory or disk type, 9 words, version 0x0100/0x0300.
  return r.Size() >= 18 && (r.U16(0) == 1 || r.U16(0) == 2) && r.U16(2) == 9 &&
         (r.U16(4) == 0x0100 || r.U16(4) == 0x0300);
}

}  // namespace

bool LoadWindowsMetafile(TMetafile* metafile, const QByteArray& data) {
  const TReader r(data);
  if (IsEmf(r)) {
    LoadEmf(metafile, r);
    return true;
  }
  if (IsWmf(r)) {
    LoadWmf(metafile, r);
    return true;
  }
  return false;
}
