// Page graphics of the PDF export: colours, dash patterns, frames, lines,
// shapes, check marks and the pictures of every object drawn as a bitmap.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <QImage>
#include <cmath>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxCrypto.h"
#include "report/output/ktxExportPDF.h"

#include <cstring>

namespace {

// A colour component of the page colour rectangle: 0, 1 or "0.nn".
AnsiString PageColorComponent(Byte c) {
  // The two ends are exact and everything between is cut to hundredths. Since the divisor is 256,
  // the result stays between 0 and 99 and two digits are enough: 128 gives 12800 / 256 = 50, so
  // "0.50", 10 gives 3, so "0.03", and 254 gives 99, so "0.99".
  if (c == 0)
    return "0";
  if (c == 255)
    return "1";
  const Integer hundredths = c * 100 / 256;
  return "0." + AnsiString(hundredths < 10 ? "0" : "") + IntToStr(hundredths);
}

// Pixels equal as QImage compares them: the same bytes (the same picture
// again) settle it at once; otherwise Qt decides, which ignores the unused
// byte of 32-bit colours.
bool SameRaster(const QImage& a, const QImage& b) {
  // The null tests come first so that memcmp is not handed the pixels of an empty image. Format,
  // size and byte count must agree before the bytes are compared, or the comparison could run past
  // the shorter buffer. A mismatch here proves nothing, as unused bytes may differ, hence the
  // second comparison by Qt.
  if (!a.isNull() && !b.isNull() && a.format() == b.format() && a.size() == b.size() &&
      a.sizeInBytes() == b.sizeInBytes() &&
      std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0)
    return true;
  return a == b;
}

// The size and attributes of a picture object without a picture, which
// are all its drawing depends on; empty for any other object.
AnsiString RasterKeyOf(TktxView* view, Integer width, Integer height) {
  // The empty text doubles as "do not keep this one": WriteRasterised looks up and stores a JPEG
  // under a key that is not empty. The bitmap size is part of the key because the same object
  // drawn at another scale has other pixels.
  auto* picture = dynamic_cast<TktxPictureView*>(view);
  if (!picture || (picture->Picture()->Graphic() && !picture->Picture()->Graphic()->Empty()))
    return "";
  // Its colour and brush are drawn but not among the published attributes.
  return IntToStr(width) + " " + IntToStr(height) + " " + IntToStr(view->Color) + " " +
         IntToStr(Integer(view->BrushStyle)) + " " + FullAttrs(view, nullptr);
}

// The mark a check box shows.
enum class TktxCheckMark { None, Cross, Check, LineCross, Plus, Minus };

// The mark of the box's style for its state.
TktxCheckMark CheckMarkOf(const TktxCheckBoxView* box) {
  // Both tables are indexed by the numeric value of the style, so their order has to follow the
  // order of the style enumerations. A new style needs an entry here, or the index runs past the
  // end.
  static const TktxCheckMark kChecked[] = {TktxCheckMark::Cross, TktxCheckMark::Check,
                                           TktxCheckMark::LineCross, TktxCheckMark::Plus};
  static const TktxCheckMark kUnchecked[] = {TktxCheckMark::None, TktxCheckMark::Cross,
                                             TktxCheckMark::LineCross, TktxCheckMark::Minus};
  return box->Checked ? kChecked[Integer(box->CheckStyle)] : kUnchecked[Integer(box->UncheckStyle)];
}

// Frame styles drawn as a shape of their own rather than as a dashed line.
bool IsShapedFrameStyle(TktxFrameStyle style) {
  return style == fsDouble || style == fsAltDot || style == fsSquare;
}

// A position text of the object's rectangle as a number of points.
Extended PointsOf(const AnsiString& text) {
  // from_chars reads a decimal point whatever the locale is, and leaves value untouched when the
  // text is not a number, so such a text yields 0.
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The JPEGs of pictureless objects kept at most; beyond, the store starts
// anew.
constexpr size_t kBlankRasters = 8;

// Baseline JPEG of the bitmap's 24-bit colours.
void EncodeJpeg(TBitmap* bitmap, Integer quality, TMemoryStream* output) {
  // RGB888 stores three bytes per pixel in the order red, green, blue, which is what JCS_RGB with
  // three components expects below.
  const QImage image = bitmap->Image().convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  // libjpeg requires that error_exit does not return, and its default ends the process. This one
  // turns the library's message into an exception, so the export can report it.
  errors.error_exit = [](j_common_ptr common) {
    char message[JMSG_LENGTH_MAX];
    (*common->err->format_message)(common, message);
    throw Exception(AnsiString("JPEG: ") + message);
  };
  // The null buffer and zero size make jpeg_mem_dest allocate and grow the memory itself. They
  // also let the cleanup call free when compression failed before anything was allocated.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  TryFinally(
      [&] {
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = JDIMENSION(image.width());
        info.image_height = JDIMENSION(image.height());
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so the colour space must be set before this call,
        // and the quality after it, or the defaults would overwrite it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop. Rows
        // are fetched one at a time because QImage pads each line to a multiple of four bytes:
        // five pixels take 15 bytes but occupy 16.
        while (info.next_scanline < info.image_height) {
          JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
          jpeg_write_scanlines(&info, &row, 1);
        }
        // Finishing flushes the last bytes and settles the final buffer address and size, so the
        // output can be written only afterwards.
        jpeg_finish_compress(&info);
        output->WriteBuffer(buffer, LongInt(size));
      },
      [&] {
        jpeg_destroy_compress(&info);
        // libjpeg obtains this memory with malloc and leaves it to the caller, as
        // jpeg_destroy_compress does not release it.
        free(buffer);
      });
}

}  // namespace

// ---------------------------------------------------------------------------
// Colours and dashes

AnsiString TktxPDFExport::PdfColorText(TColor color) {
  // Returns the three components without an operator; callers append "RG" for strokes or "rg" for
  // fills. Black and white are answered before the one-entry cache, so they do not push out the
  // colour remembered there.
  if (color == 0)
    return "0 0 0";
  if (color == 0xFFFFFF)
    return "1 1 1";
  if (color == FLastColor)
    return FLastColorText;
  // Negative values are symbolic colours that have to be resolved to RGB first. The cache is keyed
  // by the value as passed in, not by the resolved one, so the comparison above works without
  // resolving again.
  const TColor rgb = color < 0 ? ColorToRGB(color) : color;
  FLastColor = color;
  FLastColorText = PdfNumber(GetRValue(rgb) / 255.0L) + " " + PdfNumber(GetGValue(rgb) / 255.0L) +
                   " " + PdfNumber(GetBValue(rgb) / 255.0L);
  return FLastColorText;
}

// Gives the complete dash operator for a width in pixels. Styles without a dash pattern, the
// shaped ones included, get the solid pattern, which also cancels a dash left by an earlier
// object.
AnsiString TktxPDFExport::DashPatternText(TktxFrameStyle style, Extended width) {
  if (style != fsDash && style != fsDot && style != fsDashDot && style != fsDashDotDot)
    return "[] 0 d";
  const AnsiString d = PdfNumber(width * 6) + " ";
  const AnsiString o = PdfNumber(width * 2) + " ";
  // The numbers alternate between stroke and gap, and a single number serves as both. For a width
  // of 1, d is 6 and o is 2: fsDash draws 6 and skips 6, while fsDashDot draws 6, skips 6, draws 2
  // and skips 6. A dot is max(3, 1.5) * 0.75 = 2.25 points, and grows with the width once that
  // exceeds 2.
  switch (style) {
    case fsDash:
      return "[" + d + "] 0 d";
    case fsDot: {
      // Dots as long as the gaps between them, three pixels at the least,
      // as the preview draws them.
      const AnsiString dot = PdfNumber(std::max<Extended>(3, width * 1.5L) * 0.75L) + " ";
      return "[" + dot + dot + "] 0 d";
    }
    case fsDashDot:
      return "[" + d + d + o + d + "] 0 d";
    case fsDashDotDot:
      return "[" + d + d + o + d + o + d + "] 0 d";
    default:
      return "[] 0 d";
  }
}

// Converts a position in the report's pixels to a pair of page coordinates, without an operator,
// so that callers can string several pairs together for "m", "l" or "c".
AnsiString TktxPDFExport::PointText(Extended x, Extended y) const {
  return PdfNumber(PdfX(x)) + " " + PdfNumber(PdfY(y));
}

// ---------------------------------------------------------------------------
// Dispatch

void TktxPDFExport::ExportObjectToPdf(TktxView* view) {
  // The four edges are turned into text once here, and the frame, line, shape and check box
  // writers reuse these texts. FRect therefore has to be filled before any of them runs, and it
  // describes the current object until the next call.
  const Extended left = view->AbsLeft(), top = view->AbsTop();
  FRect.Left = FNumbers.Text(PdfX(left));
  FRect.Top = FNumbers.Text(PdfY(top));
  FRect.Right = FNumbers.Text(PdfX(left + view->Width()));
  FRect.Bottom = FNumbers.Text(PdfY(top + view->Height()));
  if (!view->URL.empty())
    AddObjectLink(view->URL);

  auto* memo = view->InheritsFrom(TktxCustomMemoView::StaticClass())
                   ? static_cast<TktxCustomMemoView*>(view)
                   : nullptr;
  // A text object goes out as real text only with a plain brush and without tags to interpret.
  // Otherwise it falls through to the end of this method and becomes a picture.
  const bool plainBrush = view->BrushStyle == bsSolid || view->BrushStyle == bsClear;
  if (memo && plainBrush) {
    // Tags count only if both the object and the export allow them and the text really contains a
    // '<'. Without one the text is the same either way, so it can still be written as text.
    const bool htmlTags =
        memo->AllowHTMLTags && HTMLTags && memo->MemoText().find(u'<') != WideString::npos;
    if (!htmlTags)
      return WriteTextObject(memo);
  }
  // Pixels become points at 0.75, so 96 pixels are 72 points. The text branch has already
  // returned, so it does not get these two values from here.
  FRect.W = FNumbers.Text(view->Width() * 0.75L);
  FRect.H = FNumbers.Text(view->Height() * 0.75L);
  // Every other object may stroke or set the fill colour at the page's
  // level.
  CloseFrameRun();
  // This must follow CloseFrameRun, which puts back the fill colour remembered when the run was
  // opened. In the other order the old colour would reappear and later code would take it for the
  // current one.
  FPageFillColor.clear();
  if (auto* line = dynamic_cast<TktxCustomLineView*>(view))
    return WriteLineView(line);
  if (auto* shape = dynamic_cast<TktxShapeView*>(view))
    return WriteShape(shape);
  if (auto* box = dynamic_cast<TktxCheckBoxView*>(view))
    return WriteCheckBox(box);
  // The name is compared without regard to case. A link of the object has been added above even if
  // its picture is skipped here.
  if (SameText(view->Name(), "_pagebackground") && !Background)
    return;
  // An object without area has no pixels to draw. Lines have been handled before this test, so a
  // horizontal or vertical one with a height or width of zero is still written.
  if (view->Height() > 0 && view->Width() > 0)
    WriteRasterised(view);
}

// Fills and outlines the page area inside the margins. The margins are in millimetres and k turns
// them into points, so 10 mm become about 28.35. PDF measures upwards from the lower edge, which
// is why the bottom margin gives y1 directly and the top margin is taken off the page height.
void TktxPDFExport::WritePageColorRectangle(TktxReportPage* page, TColor color) {
  const Extended k = 72 / 25.4L;
  const AnsiString x1 = PdfNumber(page->LeftMargin * k), y1 = PdfNumber(page->BottomMargin * k);
  const AnsiString x2 = PdfNumber(FPageWidth - page->RightMargin * k);
  const AnsiString y2 = PdfNumber(FPageHeight - page->TopMargin * k);
  const TColor rgb = ColorToRGB(color);
  const AnsiString colorText = PageColorComponent(GetRValue(rgb)) + " " +
                               PageColorComponent(GetGValue(rgb)) + " " +
                               PageColorComponent(GetBValue(rgb));
  // A width of zero asks for the thinnest line the device can draw, so the outline hardly enlarges
  // the area.
  ContentLine("0.00 w");
  ContentLine(colorText + " RG");
  ContentLine(colorText + " rg");
  ContentLine(x1 + " " + y1 + " m");
  ContentLine(x2 + " " + y1 + " l");
  ContentLine(x2 + " " + y2 + " l");
  ContentLine(x1 + " " + y2 + " l");
  ContentLine("B");
}

// ---------------------------------------------------------------------------
// Lines and arrows

void TktxPDFExport::WriteLineView(TktxCustomLineView* line) {
  // The line runs from the upper left to the lower right corner of the object's rectangle. Colour,
  // width and dash are set at the page's level, without saving the state, and the arrow heads that
  // follow rely on the stroke colour and width set here.
  TktxFrame* frame = line->Frame();
  ContentLine(DashPatternText(frame->Style(), frame->Width()));
  ContentLine(PdfColorText(frame->Color()) + " RG");
  ContentLine(PdfNumber(frame->Width() * 0.75L) + " w");
  ContentLine(FRect.Left + " " + FRect.Top + " m");
  ContentLine(FRect.Right + " " + FRect.Bottom + " l");
  ContentLine("S");
  // The arrow heads need arithmetic on the ends, so these are computed as numbers instead of using
  // the texts in FRect. The point passed last is the tip, so the start arrow gets the two ends
  // swapped.
  const Extended x1 = PdfX(line->AbsLeft()), y1 = PdfY(line->AbsTop());
  const Extended x2 = PdfX(line->AbsLeft() + line->Width());
  const Extended y2 = PdfY(line->AbsTop() + line->Height());
  if (line->ArrowStart)
    WriteArrowHead(x2, y2, x1, y1, line);
  if (line->ArrowEnd)
    WriteArrowHead(x1, y1, x2, y2, line);
}

// Draws a head with its tip at (x2, y2), pointing away from (x1, y1). It finds the middle of the
// head's base on the line, at the arrow's length from the tip, then steps the arrow's width to
// both sides at right angles to the line.
void TktxPDFExport::WriteArrowHead(Extended x1, Extended y1, Extended x2, Extended y2,
                                   TktxCustomLineView* line) {
  const Extended a = line->ArrowLength * 0.75L, b = line->ArrowWidth * 0.75L;
  Extended xb, yb, bx1, by1, bx2, by2;
  if (x1 != x2) {
    // The base is where the line y = kx + m cuts a circle of radius a around the tip, which gives
    // a quadratic in x. For a line from (0, 0) to (30, 40) with a = 10 the roots are 36 and 24; 36
    // lies beyond the tip, so 24 is taken and yb is 32.
    const Extended k = (y2 - y1) / (x2 - x1), m = y1 - k * x1;
    const Extended qa = 1 + k * k;
    const Extended qb = 2 * (k * (m - y2) - x2);
    const Extended qc = x2 * x2 + (m - y2) * (m - y2) - a * a;
    // The value under the root equals 4 * a * a * qa and cannot be negative in exact arithmetic.
    // The lower bound of 0 keeps a rounding error from turning the coordinates into NaN.
    const Extended root = std::sqrt(std::max<Extended>(0, qb * qb - 4 * qa * qc));
    xb = (-qb + root) / (2 * qa);
    if (xb < std::min(x1, x2) || xb > std::max(x1, x2))
      xb = (-qb - root) / (2 * qa);
    yb = k * xb + m;
    if (y1 != y2) {
      // In the example above, sin is 0.8 and cos is 0.6, so with b = 5 the corners are (28, 29)
      // and (20, 35), both 5 points from the base (24, 32).
      const Extended angle = std::atan(k);
      bx1 = xb + b * std::sin(angle);
      by1 = yb - b * std::cos(angle);
      bx2 = xb - b * std::sin(angle);
      by2 = yb + b * std::cos(angle);
    } else {
      bx1 = bx2 = xb;
      by1 = yb - b;
      by2 = yb + b;
    }
  } else {
    // A vertical line has no slope, so it is handled apart. The base is tried a points below the
    // tip and moved above it when that is outside the line.
    xb = x2;
    yb = y2 - a;
    if (yb < std::min(y1, y2) || yb > std::max(y1, y2))
      yb = y2 + a;
    bx1 = xb - b;
    bx2 = xb + b;
    by1 = by2 = yb;
  }
  TktxFrame* frame = line->Frame();
  ContentLine(DashPatternText(frame->Style(), frame->Width()));
  ContentLine(PdfNumber(bx1) + " " + PdfNumber(by1) + " m");
  ContentLine(PdfNumber(x2) + " " + PdfNumber(y2) + " l");
  ContentLine(PdfNumber(bx2) + " " + PdfNumber(by2) + " l");
  // A solid head gets a fill colour, and "b" closes the outline before filling and stroking it. An
  // open head is stroked without closing, which leaves two barbs and no base line.
  if (line->ArrowSolid) {
    ContentLine("1 j");
    ContentLine(PdfColorText(frame->Color()) + " rg");
    ContentLine("b");
  } else {
    ContentLine("S");
  }
}

// ---------------------------------------------------------------------------
// Shapes and check boxes

void TktxPDFExport::WriteShape(TktxShapeView* shape) {
  TktxFrame* frame = shape->Frame();
  const Extended l = shape->AbsLeft(), t = shape->AbsTop();
  const Extended w = shape->Width(), h = shape->Height();
  // Without a colour the path is stroked but not filled, so the fill colour that the cases below
  // still write has no visible effect.
  const AnsiString fillEnd = shape->Color != clNone ? "B" : "S";
  ContentLine(DashPatternText(frame->Style(), frame->Width()));
  // Stroke colour and width are shared by the cases that draw here; the rounded rectangle sets its
  // own and relies on the dash pattern written just above.
  const auto pen = [&] {
    ContentLine(PdfColorText(frame->Color()) + " RG");
    ContentLine(PdfNumber(frame->Width() * 0.75L) + " w");
  };
  switch (shape->Shape) {
    case skRectangle:
      pen();
      ContentLine(PdfColorText(shape->Color) + " rg");
      // The operands of "re" are split over two lines, which PDF reads like a space. The operator
      // wants the lower left corner and a positive size, hence Left and Bottom.
      ContentLine(FRect.Left + " " + FRect.Bottom + " ");
      ContentLine(FRect.W + " " + FRect.H + " re");
      ContentLine(fillEnd);
      break;
    case skRoundRectangle:
      WriteRoundRect(shape);
      break;
    case skDiagonal1:
    case skDiagonal2:
      pen();
      if (shape->Shape == skDiagonal1) {
        ContentLine(FRect.Left + " " + FRect.Bottom + " m");
        ContentLine(FRect.Right + " " + FRect.Top + " l");
      } else {
        ContentLine(FRect.Left + " " + FRect.Top + " m");
        ContentLine(FRect.Right + " " + FRect.Bottom + " l");
      }
      ContentLine("S");
      break;
    case skDiamond:
      pen();
      ContentLine(PdfColorText(shape->Color) + " rg");
      // The path returns to its first point explicitly, because neither "B" nor "S" closes the
      // outline for stroking.
      ContentLine(PointText(l + w / 2, t) + " m " + PointText(l + w, t + h / 2) + " l " +
                  PointText(l + w / 2, t + h) + " l " + PointText(l, t + h / 2) + " l " +
                  PointText(l + w / 2, t) + " l");
      ContentLine(fillEnd);
      break;
    case skTriangle:
      pen();
      ContentLine(PdfColorText(shape->Color) + " rg");
      ContentLine(PointText(l + w / 2, t) + " m " + PointText(l + w, t + h) + " l " +
                  PointText(l, t + h) + " l " + PointText(l + w / 2, t) + " l");
      ContentLine(fillEnd);
      break;
    case skEllipse: {
      pen();
      ContentLine(PdfColorText(shape->Color) + " rg");
      const Extended rx = w / 2, ry = h / 2;
      // An ellipse is approximated by four Bezier curves with control points 0.5522847498 of the
      // radius from the middle; k1 and k2 are 1 plus and 1 minus that value, counted from the left
      // or top edge. With a width of 100, rx is 50 and the control points lie about 77.6 and 22.4
      // from the left. The curves run from the right over the bottom, left and top back to the
      // right.
      const Extended k1 = 1.5522847498L, k2 = 0.4477152502L;
      ContentLine(PointText(l + 2 * rx, t + ry) + " m");
      ContentLine(PointText(l + 2 * rx, t + k1 * ry) + " " + PointText(l + k1 * rx, t + 2 * ry) +
                  " " + PointText(l + rx, t + 2 * ry) + " c");
      ContentLine(PointText(l + k2 * rx, t + 2 * ry) + " " + PointText(l, t + k1 * ry) + " " +
                  PointText(l, t + ry) + " c");
      ContentLine(PointText(l, t + k2 * ry) + " " + PointText(l + k2 * rx, t) + " " +
                  PointText(l + rx, t) + " c");
      ContentLine(PointText(l + k1 * rx, t) + " " + PointText(l + 2 * rx, t + k2 * ry) + " " +
                  PointText(l + 2 * rx, t + ry) + " c");
      ContentLine(fillEnd);
      break;
    }
  }
}

// Draws the outline from the left end of the bottom side, up the right side, along the top and
// down the left, with a curve at each corner that ends where the next straight piece begins. The
// last curve returns to the starting point, so nothing needs closing.
void TktxPDFExport::WriteRoundRect(TktxShapeView* shape) {
  TktxFrame* frame = shape->Frame();
  const Extended l = shape->AbsLeft(), t = shape->AbsTop();
  // r is the corner's size in pixels: 3.74 for each unit of Curve, while 0 stands for the same
  // 7.48 as a Curve of 2. h is not the height but half of r, the distance of the curve's control
  // points from the true corner.
  const Extended r = shape->Curve == 0 ? 7.48L : shape->Curve * 3.74L, h = r * 0.5L;
  const Extended right = l + shape->Width(), bottom = t + shape->Height();
  ContentLine(PdfColorText(frame->Color()) + " RG");
  ContentLine(PdfNumber(frame->Width() * 0.75L) + " w");
  ContentLine(PdfColorText(shape->Color) + " rg");
  ContentLine(PointText(l + r, bottom) + " m");
  ContentLine(PointText(right - r, bottom) + " l");
  ContentLine(PointText(right - h, bottom) + " " + PointText(right, bottom - h) + " " +
              PointText(right, bottom - r) + " c");
  ContentLine(PointText(right, t + r) + " l");
  ContentLine(PointText(right, t + h) + " " + PointText(right - h, t) + " " +
              PointText(right - r, t) + " c");
  ContentLine(PointText(l + r, t) + " l");
  ContentLine(PointText(l + h, t) + " " + PointText(l, t + h) + " " + PointText(l, t + r) + " c");
  ContentLine(PointText(l, bottom - r) + " l");
  ContentLine(PointText(l, bottom - h) + " " + PointText(l + h, bottom) + " " +
              PointText(l + r, bottom) + " c");
  ContentLine(shape->Color == clNone ? "S" : "B");
}

// Draws background and mark inside "q" and "Q", so that their colours, width and dash do not reach
// later objects, and then the frame outside. The mark is made of strokes, not of characters, and
// needs no font.
void TktxPDFExport::WriteCheckBox(TktxCheckBoxView* box) {
  const Extended l = box->AbsLeft(), t = box->AbsTop();
  const Extended w = box->Width(), h = box->Height();
  ContentLine("q");
  if (box->Color != clNone) {
    ContentLine(PdfColorText(box->Color) + " rg");
    ContentLine(FRect.Left + " " + FRect.Bottom + " " + FRect.W + " " + FRect.H + " re");
    ContentLine("f");
  }
  const TktxCheckMark mark = CheckMarkOf(box);
  if (mark != TktxCheckMark::None) {
    // Lines and shapes leave their dash pattern set at the page's level, so it is reset here, or
    // the mark could come out dashed.
    ContentLine("[] 0 d");
    ContentLine(PdfColorText(box->CheckColor) + " RG");
    // Joins the points into one open path and strokes it. The path is still empty when the first
    // point is handled, so that one moves and the rest draw lines.
    const auto stroke = [&](std::initializer_list<std::pair<Extended, Extended>> points) {
      AnsiString path;
      for (const auto& [x, y] : points)
        path += PointText(x, y) + (path.empty() ? " m " : " l ");
      ContentLine(path + "S");
    };
    const Extended middleX = l + std::floor(w / 2), middleY = t + std::floor(h / 2);
    const Extended r = l + w, b = t + h;
    switch (mark) {
      case TktxCheckMark::Cross:
      case TktxCheckMark::Check: {
        // The marks of the box's font: a cell as high as the box, its
        // strokes a sixth of it in from its edges.
        const Extended size = h, margin = std::floor(size / 6);
        // The cell is centred across the box. For a box 30 wide and 18 high the margin is 3 and
        // the cell starts 6 in, so the strokes run from 9 to 21 across and from 3 to 15 down. The
        // pen is Round(18 / 8) = 2 pixels, or 1.5 points.
        const Extended cellLeft = l + std::floor((w - size) / 2);
        const Extended ml = cellLeft + margin, mt = t + margin;
        const Extended mr = cellLeft + size - margin, mb = b - margin;
        ContentLine(PdfNumber(std::max<Extended>(1, Round(size / 8)) * 0.75L) + " w");
        if (mark == TktxCheckMark::Cross) {
          stroke({{ml, mt}, {mr, mb}});
          stroke({{ml, mb}, {mr, mt}});
        } else {
          // The tick goes from the middle of the left edge to a third of the way along the bottom
          // and up to the upper right corner: with the numbers above (9, 9), (13, 15) and (21, 3).
          stroke({{ml, mt + std::floor((mb - mt) / 2)},
                  {ml + std::floor((mr - ml) / 3), mb},
                  {mr, mt}});
        }
        break;
      }
      case TktxCheckMark::LineCross:
        // The mark is as thick as the frame but at least one pixel, so it stays visible on a box
        // whose frame width is zero.
        ContentLine(PdfNumber(std::max<Extended>(1, box->Frame()->Width()) * 0.75L) + " w");
        stroke({{l, t}, {r, b}});
        stroke({{l, b}, {r, t}});
        break;
      case TktxCheckMark::Plus:
      case TktxCheckMark::Minus:
        ContentLine(PdfNumber(std::max<Extended>(1, box->Frame()->Width()) * 0.75L) + " w");
        // The bar starts three pixels inside the left edge and stops two inside the right one; the
        // upright of the plus keeps the same distances at top and bottom.
        stroke({{l + 3, middleY}, {r - 2, middleY}});
        if (mark == TktxCheckMark::Plus)
          stroke({{middleX, t + 3}, {middleX, b - 2}});
        break;
      case TktxCheckMark::None:
        break;
    }
  }
  ContentLine("Q");
  WriteFrameLines(box);
}

// ---------------------------------------------------------------------------
// Frames

void TktxPDFExport::WriteFrameSide(TktxFrameLine* line, bool withState, const AnsiString& x1,
                                   const AnsiString& y1, const AnsiString& x2,
                                   const AnsiString& y2) {
  // Appends straight to the page content instead of building lines first. When withState is false,
  // colour, dash and width must already be in force from the side before.
  AnsiString& side = FContent;
  if (withState) {
    // The text of the last width is kept, since neighbouring frames often share it. The test for
    // an empty text covers the first use, when the remembered number may match by chance though no
    // text has been made.
    if (line->Width != FLastSideWidth || FLastSideWidthText.empty()) {
      FLastSideWidth = line->Width;
      FLastSideWidthText = PdfNumber(line->Width * 0.75L);
    }
    side += PdfColorText(line->Color);
    side += " RG\r\n";
    side += DashPatternText(line->Style, line->Width);
    side += "\r\n";
    side += FLastSideWidthText;
    side += " w\r\n";
  }
  side += x1;
  side += ' ';
  side += y1;
  side += " m\r\n";
  side += x2;
  side += ' ';
  side += y2;
  side += " l\r\nS\r\n";
}

// Draws the sides in the order top, right, bottom, left, using the edges in FRect, so that must
// describe this same object. Nothing is written for a frame without sides or without a colour.
void TktxPDFExport::WriteFrameLines(TktxView* view) {
  TktxFrame* frame = view->Frame();
  if (frame->Typ.Empty() || frame->Color() == clNone)
    return;
  // The first side sets its colour, dash and width; a side drawn with those
  // of the side before it leaves them as they are.
  TktxFrameLine* before = nullptr;
  const auto side = [&](TktxFrameLine* line, const AnsiString& x1, const AnsiString& y1,
                        const AnsiString& x2, const AnsiString& y2) {
    const bool sameState = before && before->Color == line->Color && before->Style == line->Style &&
                           before->Width == line->Width;
    WriteFrameSide(line, !sameState, x1, y1, x2, y2);
    before = line;
  };
  const TktxFrameTypes typ = frame->Typ;
  // A side drawn as a shape of its own leaves the state as it found it.
  const auto shaped = [&](TktxFrameLine* line, TktxFrameType type) {
    // The result tells the tests below whether the side is done. As they draw the plain line only
    // after a false, a side is not drawn twice, and "before" stays valid across a shaped side.
    if (!IsShapedFrameStyle(line->Style))
      return false;
    WriteShapedFrameSide(view, line, type);
    return true;
  };
  if (typ.Contains(ftTop) && !shaped(frame->TopLine(), ftTop))
    side(frame->TopLine(), FRect.Left, FRect.Top, FRect.Right, FRect.Top);
  if (typ.Contains(ftRight) && !shaped(frame->RightLine(), ftRight))
    side(frame->RightLine(), FRect.Right, FRect.Top, FRect.Right, FRect.Bottom);
  if (typ.Contains(ftBottom) && !shaped(frame->BottomLine(), ftBottom))
    side(frame->BottomLine(), FRect.Left, FRect.Bottom, FRect.Right, FRect.Bottom);
  if (typ.Contains(ftLeft) && !shaped(frame->LeftLine(), ftLeft))
    side(frame->LeftLine(), FRect.Left, FRect.Top, FRect.Left, FRect.Bottom);
}

// Draws one double or dotted side. The edges are read back from the texts in FRect, so these sides
// lie on the same rounded positions as plain ones. The direction variables let one piece of code
// serve all four sides.
void TktxPDFExport::WriteShapedFrameSide(TktxView* view, TktxFrameLine* line, TktxFrameType type) {
  const TktxFrameTypes typ = view->Frame()->Typ;
  const Extended left = PointsOf(FRect.Left), top = PointsOf(FRect.Top);
  const Extended right = PointsOf(FRect.Right), bottom = PointsOf(FRect.Bottom);
  // The side from its start to its end, the way out of the object, and
  // whether a side meets it at either end.
  Extended x1 = left, y1 = top, x2 = right, y2 = top, outX = 0, outY = 1;
  // The values up to here describe the top side, which is why the switch has no case for it.
  // Outwards is +1 for the top, because PDF's y grows upwards.
  bool joinedAtStart = typ.Contains(ftLeft), joinedAtEnd = typ.Contains(ftRight);
  switch (type) {
    case ftBottom:
      y1 = y2 = bottom;
      outY = -1;
      break;
    case ftLeft:
    case ftRight:
      x1 = x2 = type == ftLeft ? left : right;
      y2 = bottom;
      outX = type == ftLeft ? -1 : 1;
      outY = 0;
      joinedAtStart = typ.Contains(ftTop);
      joinedAtEnd = typ.Contains(ftBottom);
      break;
    default:
      break;
  }
  // Horizontal sides run from left to right and vertical ones from top to bottom, hence the -1
  // along y.
  const Extended alongX = outY != 0 ? 1 : 0, alongY = outY != 0 ? 0 : -1;
  const Extended w = line->Width * 0.75L;
  // One straight line across the side at the distance given outwards, its
  // ends moved outwards along it by grow at each joined end.
  const auto parallel = [&](Extended offset, Extended growStart, Extended growEnd) {
    // A positive grow lengthens the line at that end and a negative one shortens it; the offset
    // moves it outwards, or inwards when negative.
    ContentLine(PdfNumber(x1 + outX * offset - alongX * growStart) + " " +
                PdfNumber(y1 + outY * offset - alongY * growStart) + " m " +
                PdfNumber(x2 + outX * offset + alongX * growEnd) + " " +
                PdfNumber(y2 + outY * offset + alongY * growEnd) + " l S");
  };
  ContentLine("q");
  ContentLine("[] 0 d");
  if (line->Style == fsDouble) {
    // Two lines as wide as the side, as far from it as they are wide, and
    // the background's colour between them; the outer line reaches the
    // outer corner, the inner one the inner corner.
    const Extended endStart = joinedAtStart ? 0 : w / 2, endEnd = joinedAtEnd ? 0 : w / 2;
    // Projecting ends add half the line width beyond each end point. At a free end the lines are
    // therefore shortened by w / 2 and stop exactly at the corner.
    ContentLine("2 J");
    ContentLine(PdfNumber(w) + " w");
    if (view->Color != clNone) {
      ContentLine(PdfColorText(view->Color) + " RG");
      parallel(0, -endStart, -endEnd);
    }
    ContentLine(PdfColorText(line->Color) + " RG");
    // For a side one pixel wide, w is 0.75. At a joined end the outer line grows by 0.75 and its
    // projecting end adds 0.375, which together reach the outer edge of the outer line around the
    // corner. The inner line is shortened by w to meet its neighbour inside.
    parallel(w, joinedAtStart ? w : -endStart, joinedAtEnd ? w : -endEnd);
    parallel(-w, joinedAtStart ? -w : -endStart, joinedAtEnd ? -w : -endEnd);
  } else {
    // Dots as wide as the side two widths apart (single dots one apart for
    // a thin side), over the background's colour: round for the
    // alternate-dot style, square for the square one.
    if (view->Color != clNone) {
      // The background goes first, while the pattern is still solid, so that it also fills the
      // gaps between the dots.
      ContentLine(PdfColorText(view->Color) + " RG");
      ContentLine(PdfNumber(w) + " w");
      parallel(0, 0, 0);
    }
    // dot is the size of a mark and step the distance from one mark to the next. A width of 1
    // gives 0.75 and 1.5, a width of 2 gives 1.5 and 3, so the gap equals the mark in both. The
    // gap stays above zero for widths between them too.
    const Extended dot = std::max<Extended>(1, line->Width) * 0.75L;
    const Extended step = line->Width < 2 ? 1.5L : 2 * w;
    ContentLine(PdfColorText(line->Color) + " RG");
    ContentLine(PdfNumber(dot) + " w");
    // A round dot is a dash of no length with round ends; a square one a
    // dash as long as the side is wide.
    if (line->Style == fsAltDot && line->Width > 1) {
      // As the dash itself has no length, the gap is the full step and the round ends alone make a
      // dot as wide as the pen.
      ContentLine("1 J");
      ContentLine("[0 " + PdfNumber(step) + "] 0 d");
    } else {
      ContentLine("[" + PdfNumber(dot) + " " + PdfNumber(step - dot) + "] 0 d");
    }
    parallel(0, 0, 0);
  }
  ContentLine("Q");
}

// The side every drawn side of a frame strokes like; none when they differ.
TktxFrameLine* UniformFrameLine(TktxFrame* frame) {
  // Also null for a frame without sides and for one with a shaped side, which a plain stroke
  // cannot draw. The result points into the frame and is not a copy.
  TktxFrameLine* first = nullptr;
  const std::pair<TktxFrameType, TktxFrameLine*> sides[] = {{ftTop, frame->TopLine()},
                                                            {ftRight, frame->RightLine()},
                                                            {ftBottom, frame->BottomLine()},
                                                            {ftLeft, frame->LeftLine()}};
  for (const auto& [type, line] : sides) {
    if (!frame->Typ.Contains(type))
      continue;
    if (IsShapedFrameStyle(line->Style))
      return nullptr;
    if (!first)
      first = line;
    else if (line->Color != first->Color || line->Style != first->Style ||
             line->Width != first->Width)
      return nullptr;
  }
  return first;
}

// Prepares the stroke for frames drawn one after another, opening a saved state at the first and
// then writing just the operators that change. CloseFrameRun ends the run. The stroke is forgotten
// on opening because the state in force at that point is not known here.
void TktxPDFExport::SelectFrameStroke(TktxFrameLine* line) {
  if (!FFrameRunOpen) {
    ContentLine("q");
    FFrameRunOpen = true;
    // The closing "Q" brings back the font and fill colour in force now, so the exporter's record
    // of them is kept to be restored along with it.
    FRunFont = FPageFont;
    FRunFillColor = FPageFillColor;
    FRunStroke.reset();
  }
  const bool known = FRunStroke.has_value();
  if (!known || FRunStroke->Color != line->Color)
    ContentLine({PdfColorText(line->Color), " RG"});
  // A changed width matters to the dash only where the pattern depends on it. Going from a solid
  // line of 1 to one of 2 repeats nothing, and neither does a dotted one, since max(3, 1.5) and
  // max(3, 3) give the same dots.
  if (!known || FRunStroke->Style != line->Style ||
      (FRunStroke->Width != line->Width && DashPatternText(FRunStroke->Style, FRunStroke->Width) !=
                                               DashPatternText(line->Style, line->Width)))
    ContentLine(DashPatternText(line->Style, line->Width));
  if (!known || FRunStroke->Width != line->Width)
    ContentNumbers({line->Width * 0.75L}, "w");
  FRunStroke = TktxPDFStroke{line->Color, line->Style, line->Width};
}

// Does nothing when no run is open, so callers need not check. The recorded font and fill colour
// must go back together with "Q", or later code would leave out an operator that the page needs.
void TktxPDFExport::CloseFrameRun() {
  if (!FFrameRunOpen)
    return;
  ContentLine("Q");
  FFrameRunOpen = false;
  FPageFont = FRunFont;
  FPageFillColor = FRunFillColor;
}

// Writes the path operators alone; colour, dash and width must have been selected beforehand, as
// SelectFrameStroke does.
void TktxPDFExport::WriteFramePath(TktxView* view) {
  // Each side is stroked on its own: sides stroked together as one path
  // would draw the pixels where they meet lighter.
  TktxFrame* frame = view->Frame();
  const std::string_view l = FRect.Left, t = FRect.Top, r = FRect.Right, b = FRect.Bottom;
  // The sides are written in place, in room enough for all four: a side
  // takes each position text at most twice.
  const size_t start = FContent.size();
  // The 11 is the fixed text of a side: two single spaces, " m " and " l S" with its line end.
  // With texts of 6 characters this makes room for 4 * (48 + 11) = 236, while four sides use 4 *
  // 35 = 140. The pointer taken next is valid only as long as FContent is not resized.
  FContent.resize(start + 4 * (2 * (l.size() + t.size() + r.size() + b.size()) + 11));
  char* at = FContent.data() + start;
  const auto put = [&at](std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  };
  const auto side = [&](std::string_view x1, std::string_view y1, std::string_view x2,
                        std::string_view y2) {
    put(x1);
    put(" ");
    put(y1);
    put(" m ");
    put(x2);
    put(" ");
    put(y2);
    put(" l S\r\n");
  };
  if (frame->Typ.Contains(ftTop))
    side(l, t, r, t);
  if (frame->Typ.Contains(ftRight))
    side(r, t, r, b);
  if (frame->Typ.Contains(ftBottom))
    side(l, b, r, b);
  if (frame->Typ.Contains(ftLeft))
    side(l, t, l, b);
  // Cuts off the room that was not used. Without this, the zero characters added by the first
  // resize would stay in the page content.
  FContent.resize(size_t(at - FContent.data()));
}

// ---------------------------------------------------------------------------
// Pictures

Integer TktxPDFExport::FindImage(const std::array<Byte, 16>& digest) const {
  // Entries with object number 0 are slots emptied by ResetImageTable and must not match. The
  // index returned is the number used in the "/Im" name, and -1 means the picture has not been
  // written yet.
  for (size_t i = 0; i < FImages.size(); ++i)
    if (FImages[i].ObjectNumber != 0 && FImages[i].Digest == digest)
      return Integer(i);
  return -1;
}

Integer TktxPDFExport::AddImage(Integer objectNumber, const std::array<Byte, 16>& digest) {
  FImages.push_back({objectNumber, digest});
  return Integer(FImages.size()) - 1;
}

// Empties the entries but keeps their number, so pictures added later get new indices instead of
// repeating names already given out.
void TktxPDFExport::ResetImageTable() {
  for (TktxPDFImage& image : FImages)
    image = TktxPDFImage{};
}

// Writes the JPEG as an image object unless one with the same digest exists, and hands back its
// index in resource either way. Identical pictures thus share one object however often they are
// drawn.
void TktxPDFExport::WriteImageObject(const TktxPDFJpeg& jpeg, Integer width, Integer height,
                                     Integer& resource) {
  resource = FindImage(jpeg.Digest);
  if (resource >= 0)
    return;
  const Integer n = NewObject();
  WriteLine(ObjectHeaderText(n));
  WriteLine("<<");
  WriteLine("/Type /XObject");
  WriteLine("/Subtype /Image");
  WriteLine("/ColorSpace /DeviceRGB");
  WriteLine("/BitsPerComponent 8");
  WriteLine("/Filter /DCTDecode");
  WriteLine("/Width " + IntToStr(width));
  WriteLine("/Height " + IntToStr(height));
  // The length counts the JPEG's own bytes, not the line break written before "endstream".
  WriteLine("/Length " + IntToStr(Int64(jpeg.Bytes.size())));
  WriteLine(">>");
  WriteLine("stream");
  // Encryption takes the object's number, so it must be the n used in the header. The stream is
  // rewound first because writing left its position at the end.
  if (FProtected) {
    TMemoryStream bytes;
    bytes.WriteBuffer(jpeg.Bytes.data(), LongInt(jpeg.Bytes.size()));
    bytes.SetPosition(0);
    FSecurity.EncryptStream(&bytes, FOutput, n);
  } else {
    WriteText(jpeg.Bytes);
  }
  WriteText("\r\n");
  WriteLine("endstream");
  WriteLine("endobj");
  resource = AddImage(n, jpeg.Digest);
}

// Draws the object into a bitmap, stores that as a JPEG and places it on the page. The frame's
// width is set to zero meanwhile and restored in the cleanup, so a failure does not leave the
// report changed.
void TktxPDFExport::WriteRasterised(TktxView* view) {
  TktxFrame* frame = view->Frame();
  const Extended frameWidth = frame->Width();
  // The frame is drawn as vector lines after the picture, never into it.
  if (frameWidth > 0)
    frame->SetWidth(0);
  TryFinally(
      [&] {
        const auto bounds = view->GetRealBounds();
        const Extended realW = bounds.Right - bounds.Left, realH = bounds.Bottom - bounds.Top;
        // Finds how far the drawn area sticks out before the object's own left or top edge. For an
        // object at 50, 100 wide and drawn 120 wide, bounds of 50 to 170 give 0, bounds of 30 to
        // 150 give 20, and 40 to 160, sticking out on both sides, give half the excess, 10.
        const auto shift = [](Extended real, Extended size, Extended abs, Extended low,
                              Extended high) -> Extended {
          if (real == size || abs == low)
            return 0;
          if (abs + size == high)
            return real - size;
          return (real - size) / 2;
        };
        const Extended dx = shift(realW, view->Width(), view->AbsLeft(), bounds.Left, bounds.Right);
        const Extended dy = shift(realH, view->Height(), view->AbsTop(), bounds.Top, bounds.Bottom);
        const bool plainBrush = view->BrushStyle == bsSolid || view->BrushStyle == bsClear;
        const bool isText = dynamic_cast<TktxCustomMemoView*>(view) != nullptr;
        // Text, and everything when PrintOptimized is set, is drawn at three times the size for
        // sharper print. Objects with a pattern brush stay at 1.
        const Extended s = (PrintOptimized || isText) && plainBrush ? 3 : 1;

        // One more pixel of the object's scale is added to each dimension: 100 pixels at scale 3
        // give a bitmap of 303.
        const Integer width = Integer(s + Round(s * realW)), height = Integer(s + Round(s * realH));
        // A picture object without a picture (the page background) draws
        // the same pixels wherever its size and attributes are the same:
        // the JPEG drawn for them before is taken again without drawing it.
        const AnsiString key = RasterKeyOf(view, width, height);
        const auto known = key.empty() ? FBlankRasters.end() : FBlankRasters.find(key);
        const TktxPDFJpeg* jpeg = known != FBlankRasters.end() ? &known->second : nullptr;
        if (!jpeg) {
          // Drawn in the canvas's own 32-bit pixels (a 24-bit bitmap is
          // turned into them to be drawn on anyway); the JPEG takes their
          // colours.
          TBitmap bitmap;
          bitmap.SetSize(width, height);
          try {
            // The offsets move the drawn area to the bitmap's origin. With the left edge at 50, dx
            // of 10 and scale 3, the offset is -120.
            view->Draw(bitmap.Canvas(), s, s, -Round((view->AbsLeft() - dx) * s),
                       -Round((view->AbsTop() - dy) * s));
          } catch (const std::exception&) {
            // What the object drew before failing stays in the picture.
          }
          // An object that looks like the one before skips the encoding. FLastRaster and FLastJpeg
          // belong together; the raster is replaced only after encoding succeeded, so a failure
          // there leaves the old pair matching.
          if (!SameRaster(bitmap.Image(), FLastRaster)) {
            TMemoryStream encoded;
            EncodeJpeg(&bitmap, 90, &encoded);
            FLastRaster = bitmap.Image();
            FLastJpeg.Bytes.assign(static_cast<const char*>(encoded.Memory()),
                                   size_t(encoded.Size()));
            TCryptoMD5 md5;
            md5.UpdateFromStream(&encoded);
            md5.GetDigest(FLastJpeg.Digest.data(), 16);
          }
          jpeg = &FLastJpeg;
          if (!key.empty()) {
            // The store is emptied before the new entry goes in, so the pointer taken from it
            // stays valid. The entry is a copy, as FLastJpeg is overwritten by the next different
            // picture.
            if (FBlankRasters.size() >= kBlankRasters)
              FBlankRasters.clear();
            jpeg = &(FBlankRasters[key] = FLastJpeg);
          }
        }
        Integer resource = -1;
        WriteImageObject(*jpeg, width, height, resource);
        FPageImages.push_back(resource);
        ContentLine("q");
        // PDF draws an image into a unit square, which this matrix stretches to the drawn area and
        // moves to its lower left corner, hence the added realH. The size comes from the area and
        // not from the bitmap, so 303 pixels still cover 75 points.
        ContentLine(PdfNumber(realW * 0.75L) + " 0 0 " + PdfNumber(realH * 0.75L) + " " +
                    PdfNumber(PdfX(view->AbsLeft() - dx)) + " " +
                    PdfNumber(PdfY(view->AbsTop() - dy + realH)) + " cm");
        ContentLine("/Im" + IntToStr(resource) + " Do");
        ContentLine("Q");
      },
      [&] {
        if (frameWidth > 0)
          frame->SetWidth(frameWidth);
      });
  // This has to wait until the cleanup has restored the frame's width, since the sides are stroked
  // with it. They follow the object's own rectangle in FRect, not the larger drawn area.
  WriteFrameLines(view);
}
