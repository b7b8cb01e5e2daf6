/*
 * Provides GDI-style drawing calls on top of device contexts that paint through QPainter. BitBlt,
 * StretchBlt and PatBlt share one routine, Transfer, which works in device pixels and applies the
 * raster operation bit by bit where the target is an image, or through painter composition modes
 * where it is not. Edges and frame controls are composed from filled rectangles and simple shapes.
 * The Create functions return new objects that the caller frees with DeleteObject or DeleteDC, and
 * the region calls look behind the handle for a TRegion before they use it. Much of the rest hands
 * its arguments to the context, which holds the mapping, clip and text state.
 */
#include "platform/ui/GraphUtil.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QRect UtilQRectOf(const TRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// Adds width and height to the origin because QRect::right() and bottom() name the last pixel
// inside, while Right and Bottom of a TRect lie one past it.
TRect UtilTRectOf(const QRect& r) {
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

Integer UtilRegionKind(const QRegion& region) {
  if (region.isEmpty())
    return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Gives null both for a null handle and for an object of another kind, so callers need one test
// for either.
TRegion* RegionOf(HRGN region) {
  return dynamic_cast<TRegion*>(region);
}

// The result of a ternary raster operation on one pixel: bit i of rop is the
// result for pattern, source and destination bits (i = P*4 + S*2 + D).
quint32 Rop3(quint32 p, quint32 s, quint32 d, Byte rop) {
  // For example 0xCC has bits 2, 3, 6 and 7 set, which are the indexes with S = 1, so the terms
  // joined here reduce to s. All 32 bits of a pixel are worked on at once.
  quint32 result = 0;
  for (int i = 0; i < 8; ++i)
    if (rop & (1 << i))
      result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return result;
}

// Compares the table entries with S = 1 (bits 2, 3, 6, 7) with those for S = 0 (bits 0, 1, 4, 5);
// if they agree, the source has no influence. 0xCC gives 0x33 against 0, so it needs a source;
// 0x55 gives 0x11 on both sides, so it doesn't.
bool UsesSource(Byte rop) {
  return ((rop >> 2) & 0x33) != (rop & 0x33);
}
// The same test for the pattern, whose P = 1 entries are the upper four bits: 0xF0 gives 0x0F
// against 0 and needs one, 0xCC gives 0x0C twice and doesn't.
bool UsesPattern(Byte rop) {
  return ((rop >> 4) & 0x0F) != (rop & 0x0F);
}

// The image of the source rectangle (logical units of src), scaled to
// width x height device pixels, mirrored for negative sizes.
QImage SourceImage(HDC src, Integer xSrc, Integer ySrc, Integer srcWidth, Integer srcHeight,
                   int width, int height) {
  if (!src)
    return QImage();
  QImage* image = src->DeviceImage();
  if (!image)
    return QImage();
  QRect r = src->DeviceTransform().mapRect(QRect(xSrc, ySrc, srcWidth, srcHeight).normalized());
  QImage part(r.size(), QImage::Format_RGB32);
  // Parts of the rectangle that lie outside the source image get no pixels below and stay white.
  part.fill(Qt::white);
  {
    QPainter p(&part);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), *image, r);
  }
  // Two negative sizes cancel out: the picture is mirrored on an axis only when exactly one of
  // source and target runs backwards there.
  bool mirrorX = (srcWidth < 0) != (width < 0), mirrorY = (srcHeight < 0) != (height < 0);
  if (mirrorX || mirrorY)
    part = part.mirrored(mirrorX, mirrorY);
  int w = std::abs(width), h = std::abs(height);
  // Fast scaling repeats or drops whole pixels. Smoothing would mix colours that the source
  // doesn't contain, which bitwise operations on masks can't cope with.
  if (part.size() != QSize(w, h))
    part = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return part.convertToFormat(QImage::Format_RGB32);
}

QImage PatternImage(HDC dc, QSize size, QPoint origin) {
  QImage pattern(size, QImage::Format_RGB32);
  pattern.fill(Qt::white);
  QPainter p(&pattern);
  QBrush brush;
  TBrush* b = dc->Brush();
  // A brush bitmap takes precedence over style and colour. A clear brush paints nothing, which
  // leaves the white fill from above.
  if (b->Bitmap() && !b->Bitmap()->Empty())
    brush = QBrush(b->Bitmap()->Image());
  else if (b->Style() == bsClear)
    brush = QBrush(Qt::NoBrush);
  else
    brush = QBrush(ColorToQColor(b->Color()));
  // Patterns line up with the device origin.
  p.setBrushOrigin(-origin);
  // With an origin of (5, 3) the tile starts at (-5, -3), so pixel (0, 0) here shows tile pixel
  // (5, 3). Neighbouring fills therefore join without a seam.
  p.fillRect(pattern.rect(), brush);
  return pattern;
}

// Composition modes of the raster operations that a non-image device can do.
bool CompositionOfRop(Cardinal rop, QPainter::CompositionMode& mode) {
  switch (rop) {
    case SRCCOPY:
      mode = QPainter::CompositionMode_Source;
      return true;
    case SRCAND:
      mode = QPainter::RasterOp_SourceAndDestination;
      return true;
    case SRCPAINT:
      mode = QPainter::RasterOp_SourceOrDestination;
      return true;
    case SRCINVERT:
      mode = QPainter::RasterOp_SourceXorDestination;
      return true;
    case SRCERASE:
      mode = QPainter::RasterOp_SourceAndNotDestination;
      return true;
    case NOTSRCCOPY:
      mode = QPainter::RasterOp_NotSource;
      return true;
    case NOTSRCERASE:
      // NOT (S OR D) is the same as (NOT S) AND (NOT D), the form in which Qt offers it.
      mode = QPainter::RasterOp_NotSourceAndNotDestination;
      return true;
    case MERGEPAINT:
      mode = QPainter::RasterOp_NotSourceOrDestination;
      return true;
    default:
      return false;
  }
}

bool Transfer(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC src, Integer xSrc,
              Integer ySrc, Integer srcWidth, Integer srcHeight, Cardinal rop) {
  // A missing target or a zero size is a failure, whereas a target that merely maps to no pixels,
  // or lies outside the image, counts as done.
  if (!dest || width == 0 || height == 0)
    return false;
  // Bits 16 to 23 of the operation hold the truth table that Rop3 reads. The full number matters
  // only in the branch for devices without an image.
  Byte code = Byte((rop >> 16) & 0xFF);
  QRect target = dest->DeviceTransform().mapRect(QRect(x, y, width, height).normalized());
  if (target.isEmpty())
    return true;
  // The source pixels are copied out before anything is painted, so source and target may be the
  // same device with overlapping rectangles. The sign of the requested size goes along because the
  // mapped target has lost it.
  QImage source;
  if (UsesSource(code)) {
    source = SourceImage(src, xSrc, ySrc, srcWidth, srcHeight,
                         width < 0 ? -target.width() : target.width(),
                         height < 0 ? -target.height() : target.height());
    if (source.isNull())
      return false;
  }
  QImage* image = dest->DeviceImage();
  QPainter& p = *dest->Painter();
  // The target is in device pixels by now; with the transform left on, the mapping would be
  // applied twice.
  p.resetTransform();
  // Without an image the old target pixels can't be read, so only operations that the painter can
  // do itself are possible here. One that combines source and pattern returns false.
  if (!image) {
    QPainter::CompositionMode mode;
    if (UsesSource(code) && !UsesPattern(code) && CompositionOfRop(rop, mode)) {
      p.setCompositionMode(mode);
      p.drawImage(target.topLeft(), source);
      return true;
    }
    switch (rop) {
      case PATCOPY:
        p.fillRect(target, PatternImage(dest, target.size(), target.topLeft()));
        return true;
      case BLACKNESS:
        p.fillRect(target, Qt::black);
        return true;
      case WHITENESS:
        p.fillRect(target, Qt::white);
        return true;
      case DSTINVERT:
        // This mode inverts what is already there and ignores the fill colour; the white only
        // marks the area to cover.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(target, Qt::white);
        return true;
      default:
        return false;
    }
  }
  QRect bounded = target & image->rect();
  if (bounded.isEmpty())
    return true;
  QImage destPart = image->copy(bounded).convertToFormat(QImage::Format_RGB32);
  QImage pattern;
  if (UsesPattern(code))
    pattern = PatternImage(dest, bounded.size(), bounded.topLeft());
  // The source image covers the whole target, the pattern only the visible part. If the target
  // starts at x = -10, the visible part starts at 0 and its first column takes source column 10.
  QPoint offset = bounded.topLeft() - target.topLeft();
  for (int row = 0; row < bounded.height(); ++row) {
    auto* d = reinterpret_cast<quint32*>(destPart.scanLine(row));
    const quint32* s =
        source.isNull()
            ? nullptr
            : reinterpret_cast<const quint32*>(source.constScanLine(row + offset.y())) + offset.x();
    const quint32* pt =
        pattern.isNull() ? nullptr : reinterpret_cast<const quint32*>(pattern.constScanLine(row));
    // An operand that is missing reads as 0, which can't change the result because the table
    // doesn't depend on it. The top byte is set again since the operation runs over it too:
    // inverting would turn 0xFF into 0.
    for (int col = 0; col < bounded.width(); ++col)
      d[col] = Rop3(pt ? pt[col] : 0, s ? s[col] : 0, d[col], code) | 0xFF000000;
  }
  // Drawing the result through the painter, instead of writing into the image, keeps a clip set on
  // the painter in force.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(bounded.topLeft(), destPart);
  return true;
}

// Both end points are included. The line is a filled rectangle between them, so it has to be
// horizontal or vertical; a slanted one would come out as a box.
void Line(QPainter& p, int x1, int y1, int x2, int y2, TColor color) {
  p.fillRect(
      QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))),
      ColorToQColor(color));
}

// One ring of an edge: top-left and bottom-right colours.
void EdgeRing(QPainter& p, TRect& r, Cardinal flags, TColor topLeft, TColor bottomRight) {
  if (r.Right <= r.Left || r.Bottom <= r.Top)
    return;
  if (flags & BF_LEFT)
    Line(p, r.Left, r.Top, r.Left, r.Bottom - 1, topLeft);
  if (flags & BF_TOP)
    Line(p, r.Left, r.Top, r.Right - 1, r.Top, topLeft);
  // The right and bottom lines come second and so own the shared corners: the top right and bottom
  // left pixels end up in the bottomRight colour.
  if (flags & BF_RIGHT)
    Line(p, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, bottomRight);
  if (flags & BF_BOTTOM)
    Line(p, r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1, bottomRight);
  // Only the sides that were drawn are taken off, so that the next ring or the middle fill starts
  // directly inside this one.
  if (flags & BF_LEFT)
    ++r.Left;
  if (flags & BF_TOP)
    ++r.Top;
  if (flags & BF_RIGHT)
    --r.Right;
  if (flags & BF_BOTTOM)
    --r.Bottom;
}

void Arrow(QPainter& p, QRect r, int direction, QColor color) {
  // direction: 0 up, 1 down, 2 left, 3 right.
  int size = std::max(2, std::min(r.width(), r.height()) / 4);
  // In a 16 x 16 area size is 4 and the centre is (7, 7), so the up arrow has its base from x = 3
  // to 11 at y = 9 and its tip at y = 4.
  QPoint c = r.center();
  QPolygon tri;
  switch (direction) {
    case 0:
      tri << QPoint(c.x() - size, c.y() + size / 2) << QPoint(c.x() + size, c.y() + size / 2)
          << QPoint(c.x(), c.y() - size / 2 - 1);
      break;
    case 1:
      tri << QPoint(c.x() - size, c.y() - size / 2) << QPoint(c.x() + size, c.y() - size / 2)
          << QPoint(c.x(), c.y() + size / 2 + 1);
      break;
    case 2:
      tri << QPoint(c.x() + size / 2, c.y() - size) << QPoint(c.x() + size / 2, c.y() + size)
          << QPoint(c.x() - size / 2 - 1, c.y());
      break;
    default:
      tri << QPoint(c.x() - size / 2, c.y() - size) << QPoint(c.x() - size / 2, c.y() + size)
          << QPoint(c.x() + size / 2 + 1, c.y());
      break;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPolygon(tri);
}

}  // namespace

// --- edges -----------------------------------------------------------------

bool DrawEdge(HDC dc, TRect& rect, Cardinal edge, Cardinal flags) {
  QPainter& p = *dc->Painter();
  TRect r = rect;
  TColor outerTL = clNone, outerBR = clNone, innerTL = clNone, innerBR = clNone;
  // BF_MONO wins over BF_FLAT, and both ignore whether the edge is raised or sunken. Otherwise
  // each ring takes its colours from the edge bits, and BF_SOFT swaps the two light shades of a
  // raised edge.
  if (flags & BF_MONO) {
    outerTL = outerBR = clWindowFrame;
    innerTL = innerBR = clWindow;
  } else if (flags & BF_FLAT) {
    outerTL = outerBR = clBtnShadow;
    innerTL = innerBR = clBtnFace;
  } else {
    if (edge & BDR_RAISEDOUTER) {
      outerTL = (flags & BF_SOFT) ? clBtnHighlight : cl3DLight;
      outerBR = cl3DDkShadow;
    } else if (edge & BDR_SUNKENOUTER) {
      outerTL = clBtnShadow;
      outerBR = clBtnHighlight;
    }
    if (edge & BDR_RAISEDINNER) {
      innerTL = (flags & BF_SOFT) ? cl3DLight : clBtnHighlight;
      innerBR = clBtnShadow;
    } else if (edge & BDR_SUNKENINNER) {
      innerTL = cl3DDkShadow;
      innerBR = cl3DLight;
    }
  }
  // A ring whose edge bits are absent still has clNone as its colours, and this test keeps it from
  // being drawn. The mono and flat styles set all four colours, so they get both rings regardless
  // of edge.
  if ((edge & BDR_OUTER) || (flags & (BF_MONO | BF_FLAT)))
    EdgeRing(p, r, flags, outerTL, outerBR);
  if ((edge & BDR_INNER) || (flags & (BF_MONO | BF_FLAT)))
    EdgeRing(p, r, flags, innerTL, innerBR);
  if ((flags & BF_MIDDLE) && r.Right > r.Left && r.Bottom > r.Top)
    p.fillRect(UtilQRectOf(r), ColorToQColor((flags & BF_MONO) ? clWindow : clBtnFace));
  // The caller's rectangle changes only on request: (0, 0, 20, 20) with both rings on all sides
  // comes back as (2, 2, 18, 18).
  if (flags & BF_ADJUST)
    rect = r;
  return true;
}

bool DrawFrameControl(HDC dc, TRect& rect, Cardinal type, Cardinal state) {
  // The edges shrink this copy, so the caller's rectangle stays as it was.
  TRect r = rect;
  bool inactive = state & DFCS_INACTIVE;
  QColor mark = ColorToQColor(inactive ? clGrayText : clBtnText);
  switch (type) {
    case DFC_BUTTON: {
      Cardinal kind = state & 0x1F;
      if (kind == DFCS_BUTTONPUSH) {
        DrawEdge(dc, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED,
                 BF_RECT | BF_MIDDLE | BF_ADJUST | ((state & DFCS_FLAT) ? Cardinal(BF_FLAT) : 0u));
        return true;
      }
      // Check boxes and radio buttons: a square (circle) box of the smaller side.
      int side = std::min(r.Width(), r.Height());
      // The box sits at the left and is centred vertically: a 13 x 21 area gives a side of 13 and
      // a top offset of 4.
      TRect box{r.Left, r.Top + (r.Height() - side) / 2, r.Left + side,
                r.Top + (r.Height() - side) / 2 + side};
      QPainter& p = *dc->Painter();
      // A checked three-state box gets the grey face as well as its mark, which sets it apart from
      // an ordinary checked one.
      bool grey = (state & DFCS_PUSHED) || inactive ||
                  ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED));
      QColor face = ColorToQColor(grey ? clBtnFace : clWindow);
      if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE)) {
        p.setPen(ColorToQColor(clBtnShadow));
        p.setBrush(face);
        // The outline adds a pixel to the right and bottom of the rectangle, hence one less on
        // both.
        p.drawEllipse(UtilQRectOf(box).adjusted(0, 0, -1, -1));
        if (state & DFCS_CHECKED) {
          p.setPen(Qt::NoPen);
          p.setBrush(mark);
          p.drawEllipse(UtilQRectOf(box).adjusted(side / 3, side / 3, -side / 3, -side / 3));
        }
        return true;
      }
      // BF_ADJUST leaves box as the area inside the edge, and the face and the tick are measured
      // from that.
      DrawEdge(dc, box, (state & DFCS_FLAT) ? BDR_SUNKENOUTER : EDGE_SUNKEN,
               BF_RECT | BF_ADJUST | ((state & DFCS_FLAT) ? Cardinal(BF_FLAT) : 0u));
      p.fillRect(UtilQRectOf(box), face);
      if (state & DFCS_CHECKED) {
        QPen pen(mark, std::max(1, box.Width() / 6));
        p.setPen(pen);
        int w = box.Width(), h = box.Height();
        QPolygon tick;
        // In an inner box of 9 x 9 the tick runs through the offsets (1, 4), (3, 6) and (7, 2).
        tick << QPoint(box.Left + w / 5, box.Top + h / 2)
             << QPoint(box.Left + w * 2 / 5, box.Top + h * 3 / 4)
             << QPoint(box.Left + w * 4 / 5, box.Top + h / 4);
        p.drawPolyline(tick);
      }
      return true;
    }
    case DFC_SCROLL: {
      Cardinal kind = state & 0xF;
      if (kind == DFCS_SCROLLSIZEGRIP) {
        QPainter& p = *dc->Painter();
        p.fillRect(UtilQRectOf(r), ColorToQColor(clBtnFace));
        // Each pass draws a longer diagonal across the bottom right corner; a 16 pixel grip gets
        // four, at 3, 7, 11 and 15.
        for (int i = 3; i < std::min(r.Width(), r.Height()); i += 4) {
          p.setPen(ColorToQColor(clBtnShadow));
          p.drawLine(r.Right - i, r.Bottom - 1, r.Right - 1, r.Bottom - i);
        }
        return true;
      }
      DrawEdge(dc, r, (state & DFCS_PUSHED) ? BDR_SUNKENOUTER : EDGE_RAISED,
               BF_RECT | BF_MIDDLE | BF_ADJUST |
                   ((state & (DFCS_FLAT | DFCS_PUSHED)) ? Cardinal(BF_FLAT) : 0u));
      // Kinds not named here, the down button among them, get the down arrow.
      int direction = kind == DFCS_SCROLLUP      ? 0
                      : kind == DFCS_SCROLLLEFT  ? 2
                      : kind == DFCS_SCROLLRIGHT ? 3
                                                 : 1;
      QRect area = UtilQRectOf(r);
      // The arrow moves by one pixel with the pressed button.
      if (state & DFCS_PUSHED)
        area.translate(1, 1);
      Arrow(*dc->Painter(), area, direction, mark);
      return true;
    }
    case DFC_CAPTION:
    case DFC_MENU: {
      // Only caption buttons have a raised or sunken face. For a menu the mark alone is drawn,
      // over whatever background is there.
      if (type == DFC_CAPTION)
        DrawEdge(dc, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED,
                 BF_RECT | BF_MIDDLE | BF_ADJUST);
      QPainter& p = *dc->Painter();
      QRect area =
          UtilQRectOf(r).adjusted(r.Width() / 4, r.Height() / 4, -r.Width() / 4, -r.Height() / 4);
      p.setPen(QPen(mark, 1));
      Cardinal kind = state & 0xF;
      if (type == DFC_MENU && kind == DFCS_MENUARROW) {
        Arrow(p, UtilQRectOf(r), 3, mark);
      } else if (type == DFC_MENU && kind == DFCS_MENUBULLET) {
        p.setBrush(mark);
        p.drawEllipse(area);
      } else if (type == DFC_MENU) {
        // Menu kinds other than arrow and bullet are drawn as a tick.
        p.drawPolyline(
            QPolygon({area.bottomLeft() - QPoint(0, area.height() / 2),
                      QPoint(area.left() + area.width() / 3, area.bottom()), area.topRight()}));
      } else if (kind == DFCS_CAPTIONCLOSE) {
        p.drawLine(area.topLeft(), area.bottomRight());
        p.drawLine(area.topRight(), area.bottomLeft());
      } else if (kind == DFCS_CAPTIONMIN) {
        p.drawLine(area.bottomLeft(), area.bottomRight());
      } else {
        // Caption kinds other than close and minimise share this plain box.
        p.setBrush(Qt::NoBrush);
        p.drawRect(area);
      }
      return true;
    }
    default:
      return false;
  }
}

bool DrawFocusRect(HDC dc, const TRect& rect) {
  dc->DrawFocusRect(rect);
  return true;
}

// The canvas brush is left solid and in this colour afterwards.
void FillSolidRect(TCanvas* canvas, const TRect& rect, TColor color) {
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(color);
  canvas->FillRect(rect);
}

// --- block transfers -------------------------------------------------------

bool BitBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC src, Integer xSrc,
            Integer ySrc, Cardinal rop) {
  // Source and target sizes are passed as the same numbers, so the picture is never mirrored, and
  // it is scaled only if the two contexts map logical units differently.
  return Transfer(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

bool StretchBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC src,
                Integer xSrc, Integer ySrc, Integer srcWidth, Integer srcHeight, Cardinal rop) {
  return Transfer(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

bool PatBlt(HDC dc, Integer x, Integer y, Integer width, Integer height, Cardinal rop) {
  // There is no source here, so an operation that needs one returns false.
  return Transfer(dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

bool AlphaBlend(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC src,
                Integer xSrc, Integer ySrc, Integer srcWidth, Integer srcHeight,
                const TBlendFunction& blend) {
  // Unlike the raster transfers, blending doesn't mirror: negative sizes are refused along with
  // zero ones.
  if (!dest || !src || !src->DeviceImage() || width <= 0 || height <= 0 || srcWidth <= 0 ||
      srcHeight <= 0)
    return false;
  const QRect from =
      src->DeviceTransform().mapRect(QRect(xSrc, ySrc, srcWidth, srcHeight)).normalized();
  // Without AC_SRC_ALPHA the conversion drops the alpha of the pixels, and only the constant alpha
  // below decides how much shows through.
  const QImage part = src->DeviceImage()->copy(from).convertToFormat(
      (blend.AlphaFormat & AC_SRC_ALPHA) ? QImage::Format_ARGB32_Premultiplied
                                         : QImage::Format_RGB32);
  const QRect target = dest->DeviceTransform().mapRect(QRect(x, y, width, height));
  QPainter& p = *dest->Painter();
  p.save();
  p.resetTransform();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The constant runs from 0 to 255 and multiplies the alpha of each pixel; 128 gives an opacity
  // of about 0.5. save and restore keep it from affecting later drawing.
  p.setOpacity(blend.SourceConstantAlpha / 255.0);
  p.drawImage(target, part);
  p.restore();
  return true;
}

// The requested mode is ignored. The answer matches the scaling in SourceImage, which drops or
// repeats pixels.
Integer SetStretchBltMode(HDC, Integer) {
  return COLORONCOLOR;
}

// The 1 x 1 bitmap stands in while none is selected, so FBitmap always has something to paint on.
TMemoryDC::TMemoryDC() : FDefault(std::make_unique<TBitmap>(1, 1)) {
  FBitmap = FDefault.get();
}

TMemoryDC::~TMemoryDC() {
  // Done in the destructor body, while FDefault, which may be the selected bitmap, still exists.
  Detach();
}

// Detach comes before the change of FBitmap because FreeHandle reports to whatever FBitmap points
// at. The bitmap returned may be the built-in one, which belongs to this context and must not be
// deleted by the caller; passing null selects it again.
TBitmap* TMemoryDC::SelectBitmap(TBitmap* bitmap) {
  TBitmap* old = FBitmap;
  Detach();
  FBitmap = bitmap ? bitmap : FDefault.get();
  return old;
}

void TMemoryDC::CreateHandle() {
  FBitmap->BeginPaint(this);
}

void TMemoryDC::FreeHandle() {
  FBitmap->PaintEnded(this);
}

HDC CreateCompatibleDC(HDC) {
  return new TMemoryDC();
}

bool DeleteDC(HDC dc) {
  delete dc;
  return true;
}

HBITMAP CreateCompatibleBitmap(HDC, Integer width, Integer height) {
  return new TBitmap(width, height);
}

// --- objects ---------------------------------------------------------------

HPEN CreatePen(Integer style, Integer width, TColor color) {
  auto* pen = new TPen();
  // Indexed by the PS_ number from PS_SOLID to PS_INSIDEFRAME, so the order is fixed. Numbers
  // outside give a solid pen.
  static const TPenStyle styles[] = {psSolid,      psDash,  psDot,        psDashDot,
                                     psDashDotDot, psClear, psInsideFrame};
  pen->SetStyle(style >= 0 && style <= PS_INSIDEFRAME ? styles[style] : psSolid);
  pen->SetWidth(width);
  pen->SetColor(color);
  return pen;
}

HPEN ExtCreatePen(Cardinal style, Integer width, TColor color) {
  // The low four bits of the style are the line style, and the bits under 0xF00 choose the end
  // cap. The cast holds because CreatePen makes nothing but a TPen.
  auto* pen = static_cast<TPen*>(CreatePen(Integer(style & 0xF), width, color));
  pen->SetSquareEnds((style & 0xF00) == PS_ENDCAP_SQUARE);
  return pen;
}

HBRUSH CreateSolidBrush(TColor color) {
  auto* brush = new TBrush();
  brush->SetColor(color);
  return brush;
}

HBRUSH CreateHatchBrush(Integer hatch, TColor color) {
  // Indexed by the HS_ number, with bsSolid for numbers outside the table.
  static const TBrushStyle styles[] = {bsHorizontal, bsVertical, bsFDiagonal,
                                       bsBDiagonal,  bsCross,    bsDiagCross};
  auto* brush = new TBrush();
  brush->SetColor(color);
  brush->SetStyle(hatch >= 0 && hatch <= HS_DIAGCROSS ? styles[hatch] : bsSolid);
  return brush;
}

HFONT CreateFontIndirect(const TLogFont& logFont) {
  auto* font = new TFont();
  font->SetLogFont(logFont);
  return font;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  // Only a memory context can take a bitmap as its drawing surface; other combinations go to the
  // context's own SelectObject.
  if (auto* bitmap = dynamic_cast<TBitmap*>(object))
    if (auto* memory = dynamic_cast<TMemoryDC*>(dc))
      return memory->SelectBitmap(bitmap);
  return dc->SelectObject(object);
}

// A memory context merely points to its selected bitmap, so another one has to be selected before
// that bitmap is deleted here.
bool DeleteObject(HGDIOBJ object) {
  delete object;
  return object != nullptr;
}

namespace {
// Entry i belongs to the R2_ code i + 1, since these codes start at 1: pmCopy at index 12 is
// R2_COPYPEN, 13. SetROP2 and GetROP2 both rely on this order.
const TPenMode Rop2Modes[] = {pmBlack,      pmNotMerge,    pmMaskNotPen, pmNotCopy,
                              pmMaskPenNot, pmNot,         pmXor,        pmNotMask,
                              pmMask,       pmNotXor,      pmNop,        pmMergeNotPen,
                              pmCopy,       pmMergePenNot, pmMerge,      pmWhite};
}  // namespace

Integer SetROP2(HDC dc, Integer mode) {
  // The mode is kept in the context's pen. A code outside the table changes nothing, and the
  // current mode is returned all the same.
  Integer old = GetROP2(dc);
  if (mode >= R2_BLACK && mode <= R2_WHITE)
    dc->Pen()->SetMode(Rop2Modes[mode - 1]);
  return old;
}

Integer GetROP2(HDC dc) {
  for (int i = 0; i < 16; ++i)
    if (Rop2Modes[i] == dc->Pen()->Mode())
      return i + 1;
  return R2_COPYPEN;
}

// --- regions ---------------------------------------------------------------

HRGN CreateRectRgn(Integer left, Integer top, Integer right, Integer bottom) {
  // The right and bottom edges are not part of the region: 0, 0, 10, 10 covers 100 pixels. Swapped
  // corners are put in order first.
  return new TRegion(QRegion(UtilQRectOf(TRect{left, top, right, bottom}).normalized()));
}

HRGN CreateRectRgnIndirect(const TRect& rect) {
  return CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

HRGN CreateEllipticRgn(Integer left, Integer top, Integer right, Integer bottom) {
  return new TRegion(
      QRegion(UtilQRectOf(TRect{left, top, right, bottom}).normalized(), QRegion::Ellipse));
}

HRGN CreatePolygonRgn(const TPoint* points, Integer count, Integer fillMode) {
  QPolygon polygon;
  for (Integer i = 0; i < count; ++i)
    polygon << QPoint(points[i].X, points[i].Y);
  return new TRegion(QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

Integer CombineRgn(HRGN dest, HRGN src1, HRGN src2, Integer mode) {
  TRegion* d = RegionOf(dest);
  TRegion* a = RegionOf(src1);
  TRegion* b = RegionOf(src2);
  // The target must already be a region, as its contents are replaced rather than a new one made.
  // RGN_COPY is the one mode that does without src2.
  if (!d || !a || (mode != RGN_COPY && !b))
    return RGN_ERROR;
  switch (mode) {
    case RGN_AND:
      // The result is complete before it is assigned, so dest may also be one of the sources.
      d->Region = a->Region & b->Region;
      break;
    case RGN_OR:
      d->Region = a->Region | b->Region;
      break;
    case RGN_XOR:
      d->Region = a->Region ^ b->Region;
      break;
    case RGN_DIFF:
      d->Region = a->Region - b->Region;
      break;
    case RGN_COPY:
      d->Region = a->Region;
      break;
    default:
      return RGN_ERROR;
  }
  return UtilRegionKind(d->Region);
}

bool PtInRegion(HRGN region, Integer x, Integer y) {
  TRegion* r = RegionOf(region);
  return r && r->Region.contains(QPoint(x, y));
}

Integer GetRgnBox(HRGN region, TRect* rect) {
  TRegion* r = RegionOf(region);
  if (!r)
    return RGN_ERROR;
  *rect = r->Region.isEmpty() ? TRect{} : UtilTRectOf(r->Region.boundingRect());
  return UtilRegionKind(r->Region);
}

Integer OffsetRgn(HRGN region, Integer dx, Integer dy) {
  TRegion* r = RegionOf(region);
  if (!r)
    return RGN_ERROR;
  r->Region.translate(dx, dy);
  return UtilRegionKind(r->Region);
}

Integer SelectClipRgn(HDC dc, HRGN region) {
  TRegion* r = RegionOf(region);
  // A handle that is no region reaches the context as null, just like no region at all.
  return dc->SelectClipRegion(r ? &r->Region : nullptr);
}

// Returns -1 for a bad handle, 0 when no clip is set and 1 when the clip was copied; the region is
// changed only in the last case.
Integer GetClipRgn(HDC dc, HRGN region) {
  TRegion* r = RegionOf(region);
  if (!r)
    return -1;
  if (!dc->HasClip())
    return 0;
  r->Region = dc->ClipRegion();
  return 1;
}

Integer GetClipBox(HDC dc, TRect* rect) {
  *rect = dc->ClipRect();
  // With no clip set, the visible area is a single rectangle.
  if (!dc->HasClip())
    return SIMPLEREGION;
  return UtilRegionKind(dc->ClipRegion());
}

Integer IntersectClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  return dc->IntersectClipRect(TRect{left, top, right, bottom});
}

Integer ExcludeClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  return dc->ExcludeClipRect(TRect{left, top, right, bottom});
}

bool RectVisible(HDC dc, const TRect& rect) {
  return dc->RectVisible(rect);
}

bool FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  TRegion* r = RegionOf(region);
  auto* b = dynamic_cast<TBrush*>(brush);
  if (!r || !b)
    return false;
  QPainter& p = *dc->Painter();
  // The region is taken in device pixels, so the mapping of the context must not be applied to it.
  p.setTransform(QTransform());
  p.setClipRegion(r->Region, Qt::IntersectClip);
  QPainterPath path;
  path.addRegion(r->Region);
  p.fillPath(path, ColorToQColor(b->Color()));
  return true;
}

bool FrameRgn(HDC dc, HRGN region, HBRUSH brush, Integer width, Integer height) {
  TRegion* r = RegionOf(region);
  auto* b = dynamic_cast<TBrush*>(brush);
  if (!r || !b)
    return false;
  // A point is inside if the points width to its left and right and height above and below all
  // belong to the region. For a 10 x 10 square with 1 and 1 that leaves the inner 8 x 8, and the
  // frame is the 36 pixels around it.
  QRegion inner = r->Region.translated(width, 0) & r->Region.translated(-width, 0) &
                  r->Region.translated(0, height) & r->Region.translated(0, -height);
  TRegion frame(r->Region - inner);
  return FillRgn(dc, &frame, brush);
}

// --- state and mapping -----------------------------------------------------

Integer SaveDC(HDC dc) {
  return dc->SaveDC();
}
bool RestoreDC(HDC dc, Integer savedDC) {
  return dc->RestoreDC(savedDC);
}
Integer SetMapMode(HDC dc, Integer mode) {
  return dc->SetMapMode(mode);
}
Integer GetMapMode(HDC dc) {
  return dc->MapMode();
}

// The old value is read before the new one is set, and old may be null. The three setters below
// work the same way, while GetWindowOrgEx and GetViewportOrgEx need a valid pointer.
bool SetWindowOrgEx(HDC dc, Integer x, Integer y, TPoint* old) {
  if (old)
    *old = dc->WindowOrg();
  dc->SetWindowOrg(TPoint{x, y});
  return true;
}

bool SetWindowExtEx(HDC dc, Integer cx, Integer cy, TSize* old) {
  if (old)
    *old = dc->WindowExt();
  dc->SetWindowExt(TSize{cx, cy});
  return true;
}

bool SetViewportOrgEx(HDC dc, Integer x, Integer y, TPoint* old) {
  if (old)
    *old = dc->ViewportOrg();
  dc->SetViewportOrg(TPoint{x, y});
  return true;
}

bool SetViewportExtEx(HDC dc, Integer cx, Integer cy, TSize* old) {
  if (old)
    *old = dc->ViewportExt();
  dc->SetViewportExt(TSize{cx, cy});
  return true;
}

bool GetWindowOrgEx(HDC dc, TPoint* point) {
  *point = dc->WindowOrg();
  return true;
}

bool GetViewportOrgEx(HDC dc, TPoint* point) {
  *point = dc->ViewportOrg();
  return true;
}

// Converts in place: the points passed in are overwritten, here and in DPtoLP.
bool LPtoDP(HDC dc, TPoint* points, Integer count) {
  for (Integer i = 0; i < count; ++i)
    points[i] = dc->LogicalToDevice(points[i]);
  return true;
}

bool DPtoLP(HDC dc, TPoint* points, Integer count) {
  for (Integer i = 0; i < count; ++i)
    points[i] = dc->DeviceToLogical(points[i]);
  return true;
}

TColor SetTextColor(HDC dc, TColor color) {
  return dc->SetTextColor(color);
}
TColor GetTextColor(HDC dc) {
  return dc->TextColor();
}
TColor SetBkColor(HDC dc, TColor color) {
  return dc->SetBkColor(color);
}
TColor GetBkColor(HDC dc) {
  return dc->BkColor();
}
Integer SetBkMode(HDC dc, Integer mode) {
  return dc->SetBkMode(mode);
}
Integer GetBkMode(HDC dc) {
  return dc->BkMode();
}
Cardinal SetTextAlign(HDC dc, Cardinal align) {
  return dc->SetTextAlign(align);
}
Integer SetTextCharacterExtra(HDC dc, Integer extra) {
  return dc->SetTextCharacterExtra(extra);
}

// --- shapes ----------------------------------------------------------------

bool MoveToEx(HDC dc, Integer x, Integer y, TPoint* old) {
  if (old)
    *old = dc->PenPos();
  dc->MoveTo(x, y);
  return true;
}

bool LineTo(HDC dc, Integer x, Integer y) {
  dc->LineTo(x, y);
  return true;
}

bool Polyline(HDC dc, const TPoint* points, Integer count) {
  dc->Polyline(points, count);
  return true;
}

bool PolyPolyline(HDC dc, const TPoint* points, const Cardinal* counts, Integer polyCount) {
  // The counts are copied because the context takes them as signed integers.
  std::vector<Integer> c(counts, counts + polyCount);
  dc->PolyPolyline(points, c.data(), polyCount);
  return true;
}

bool Polygon(HDC dc, const TPoint* points, Integer count) {
  dc->Polygon(points, count);
  return true;
}

bool Rectangle(HDC dc, Integer left, Integer top, Integer right, Integer bottom) {
  dc->Rectangle(left, top, right, bottom);
  return true;
}

Integer FillRect(HDC dc, const TRect& rect, HBRUSH brush) {
  auto* b = dynamic_cast<TBrush*>(brush);
  if (!b)
    return 0;
  dc->FillRect(rect, b);
  return 1;
}

Integer FrameRect(HDC dc, const TRect& rect, HBRUSH brush) {
  auto* b = dynamic_cast<TBrush*>(brush);
  if (!b)
    return 0;
  dc->FrameRect(rect, b);
  return 1;
}

bool InvertRect(HDC dc, const TRect& rect) {
  // Inverting needs neither source nor pattern, and doing it a second time brings the old colours
  // back.
  return PatBlt(dc, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, DSTINVERT);
}

TColor GetPixel(HDC dc, Integer x, Integer y) {
  return dc->Pixels(x, y);
}

TColor SetPixel(HDC dc, Integer x, Integer y, TColor color) {
  dc->SetPixels(x, y, color);
  // This is the requested colour resolved to RGB; it isn't read back from the device.
  return ColorToRGB(color);
}

// --- device capabilities ---------------------------------------------------

Integer GetDeviceCaps(HDC dc, Integer index) {
  // Asking for capabilities doesn't make the context create its handle. Without one the size is 0
  // and the resolution is that of the screen.
  TSize size = dc->HandleAllocated() ? dc->DeviceSize() : TSize{};
  QPainter* painter = dc->HandleAllocated() ? dc->Painter() : nullptr;
  int dpiX = painter ? painter->device()->logicalDpiX() : ScreenPixelsPerInch;
  int dpiY = painter ? painter->device()->logicalDpiY() : ScreenPixelsPerInch;
  switch (index) {
    case HORZRES:
    case PHYSICALWIDTH:
      return size.cx;
    case VERTRES:
    case PHYSICALHEIGHT:
      return size.cy;
    case HORZSIZE:
      // Pixels to millimetres at 25.4 per inch, kept in integers by scaling both sides by 10: 960
      // pixels at 96 dpi give 960 * 254 / 960 = 254.
      return dpiX ? size.cx * 254 / (dpiX * 10) : 0;
    case VERTSIZE:
      return dpiY ? size.cy * 254 / (dpiY * 10) : 0;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case LOGPIXELSX:
      return dpiX;
    case LOGPIXELSY:
      return dpiY;
    default:
      return 0;
  }
}
