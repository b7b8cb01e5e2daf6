// Canvas drawing into bitmaps: shapes hit the expected pixels, XOR drawing
// is undone by drawing again, clips hold, mapping modes scale.
#include <gtest/gtest.h>

#include <QPainter>

#include <limits>

#include "platform/ui/GraphUtil.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Themes.h"

namespace {

// The brush is left white and solid on the returned bitmap, so a test sets its own colour before
// it fills anything it wants to see.
std::unique_ptr<TBitmap> WhiteBitmap(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>(width, height);
  bitmap->Canvas()->Brush()->SetColor(clWhite);
  bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
  return bitmap;
}

// A background where every pixel differs, so that a lost or doubled XOR
// shows.
std::unique_ptr<TBitmap> PatternBitmap(int width, int height) {
  // The factors 7 and 11 are odd, so the low bytes of the products do not repeat within 40 columns
  // or rows, though the products pass 255 from x = 37 (259) and y = 24 (264).
  auto bitmap = std::make_unique<TBitmap>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap->Canvas()->SetPixels(x, y, RGB(x * 7, y * 11, (x + y) * 3));
  return bitmap;
}

// One fixed format lets two snapshots be compared with == whatever format the bitmap keeps.
// Format_RGB32 holds 0xFF in the top byte, which is why callers mask pixels with 0xFFFFFF.
QImage Snapshot(TBitmap& bitmap) {
  return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(GraphicsCanvas, RectangleAndFillsHitTheirPixels) {
  auto bitmap = WhiteBitmap(30, 30);
  TCanvas* c = bitmap->Canvas();
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(clRed);
  // Right and bottom are exclusive: the shape covers columns 2 to 9 and rows 2 to 7. The pen draws
  // the outline and the brush the inside.
  c->Rectangle(2, 2, 10, 8);
  EXPECT_EQ(c->Pixels(2, 2), clBlack);   // top-left corner
  EXPECT_EQ(c->Pixels(9, 7), clBlack);   // bottom-right corner is right-1, bottom-1
  EXPECT_EQ(c->Pixels(9, 4), clBlack);   // right edge
  EXPECT_EQ(c->Pixels(5, 5), clRed);     // interior
  EXPECT_EQ(c->Pixels(10, 8), clWhite);  // outside
  EXPECT_EQ(c->Pixels(10, 4), clWhite);

  c->Brush()->SetColor(clBlue);
  // FillRect uses the brush alone, so even the corner (12,12) is blue although the pen is still
  // black. The filled columns and rows are 12 to 14.
  c->FillRect(Rect(12, 12, 15, 15));
  EXPECT_EQ(c->Pixels(12, 12), clBlue);
  EXPECT_EQ(c->Pixels(14, 14), clBlue);
  EXPECT_EQ(c->Pixels(15, 15), clWhite);
  EXPECT_EQ(c->Pixels(11, 12), clWhite);

  c->Brush()->SetColor(clLime);
  // FrameRect draws its border with the brush, not the pen, and leaves the inside as it was: the
  // corners are 20 and 25, and (22,22) stays white.
  c->FrameRect(Rect(20, 20, 26, 26));
  EXPECT_EQ(c->Pixels(20, 20), clLime);
  EXPECT_EQ(c->Pixels(25, 25), clLime);
  EXPECT_EQ(c->Pixels(22, 22), clWhite);

  // A clear brush leaves the inside alone.
  c->Brush()->SetStyle(bsClear);
  // The pen has been black since the start of the test, so the outline shows at x = 1 while the
  // white background remains inside.
  c->Rectangle(Rect(1, 15, 8, 22));
  EXPECT_EQ(c->Pixels(4, 18), clWhite);
  EXPECT_EQ(c->Pixels(1, 18), clBlack);

  // A line leaves out its last pixel.
  c->Pen()->SetColor(clNavy);
  c->MoveTo(0, 28);
  c->LineTo(10, 28);
  EXPECT_EQ(c->Pixels(0, 28), clNavy);
  EXPECT_EQ(c->Pixels(9, 28), clNavy);
  EXPECT_EQ(c->Pixels(10, 28), clWhite);
  // The pen position moves to the end point although that pixel is not drawn. A following LineTo
  // would start there, so joined segments paint the shared pixel once, which matters for XOR
  // drawing.
  EXPECT_EQ(c->PenPos(), Point(10, 28));
}

TEST(GraphicsCanvas, RectanglesReachingFarOutsideDrawTheirVisiblePart) {
  constexpr Integer kMin = std::numeric_limits<Integer>::min();
  constexpr Integer kMax = std::numeric_limits<Integer>::max();
  // The sides lie so far apart that right minus left overflows an Integer (kMax - kMin does), so
  // clipping has to come before such arithmetic. The second case also has its sides swapped, and
  // the fifth lies wholly left of the bitmap and must leave it white.
  const struct {
    TRect rect;
    Integer penWidth;
    // Points to probe inside, on the outline and beyond it; an X of -1 means the case has no such
    // visible point. For the rectangle {kMin, 5, 12, kMax} the right edge is column 11 (12 - 1),
    // the inside is probed at (5,10), and column 12 stays white.
    TPoint fill, edge, outside;
  } cases[] = {
      {{kMin, kMin, kMax, kMax}, 1, {10, 10}, {-1, -1}, {-1, -1}},
      {{kMax, kMax, kMin, kMin}, 3, {0, 19}, {-1, -1}, {-1, -1}},
      {{kMin, 5, 12, kMax}, 1, {5, 10}, {11, 10}, {12, 10}},
      {{6, kMin, kMax, 14}, 1, {10, 10}, {10, 13}, {10, 14}},
      {{kMin + 1, 4, kMin + 2000, 9}, 1, {-1, -1}, {-1, -1}, {0, 6}},
      {{-1000000000, 2, 1500000000, 17}, 2, {10, 10}, {10, 2}, {10, 17}},
  };
  for (const auto& c : cases) {
    auto bitmap = WhiteBitmap(20, 20);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetWidth(c.penWidth);
    canvas->Brush()->SetColor(clRed);
    canvas->Rectangle(c.rect);
    // Names the rectangle in a failure message, since all cases share the same expectations.
    const auto where = [&] {
      return ::testing::Message() << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << ","
                                  << c.rect.Bottom;
    };
    if (c.fill.X >= 0) {
      EXPECT_EQ(canvas->Pixels(c.fill.X, c.fill.Y), clRed) << where();
    }
    if (c.edge.X >= 0) {
      EXPECT_EQ(canvas->Pixels(c.edge.X, c.edge.Y), clBlack) << where();
    }
    if (c.outside.X >= 0) {
      EXPECT_EQ(canvas->Pixels(c.outside.X, c.outside.Y), clWhite) << where();
    }
  }
  // Under a mapping that moves the origin far away the same holds.
  auto bitmap = WhiteBitmap(20, 20);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(clRed);
  // The window origin is subtracted from logical coordinates: kMax - 90 lands on device column 10
  // and kMax on column 100, past the right side of the bitmap. Hence column 15 is red and column 5
  // stays white.
  SetWindowOrgEx(canvas, kMax - 100, 0, nullptr);
  canvas->Rectangle(kMax - 90, 0, kMax, 20);
  // Pixels takes logical coordinates as well, so the origin goes back to zero before the bitmap is
  // probed.
  SetWindowOrgEx(canvas, 0, 0, nullptr);
  EXPECT_EQ(canvas->Pixels(15, 10), clRed);
  EXPECT_EQ(canvas->Pixels(5, 10), clWhite);
}

// Sides further apart than an int holds still give the shape whose middle
// covers the bitmap.
TEST(GraphicsCanvas, EllipsesAndRoundedRectanglesReachingFarOutsideAreDrawn) {
  constexpr Integer kMin = std::numeric_limits<Integer>::min();
  constexpr Integer kMax = std::numeric_limits<Integer>::max();
  // Both axes out of range, the same with swapped sides, then one axis at a time. In the last two
  // the near sides are -5 and 25, far enough outside the 20 pixel bitmap that the 3 pixel pen
  // cannot reach the probed middle.
  const TRect rects[] = {{kMin, kMin, kMax, kMax},
                         {kMax, kMax, kMin, kMin},
                         {-2000000000, -5, 2000000000, 25},
                         {-5, -2000000000, 25, 2000000000}};
  for (const TRect& r : rects)
    for (bool rounded : {false, true}) {
      auto bitmap = WhiteBitmap(20, 20);
      TCanvas* canvas = bitmap->Canvas();
      canvas->Pen()->SetWidth(3);
      canvas->Brush()->SetColor(clRed);
      if (rounded)
        canvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 4, 4);
      else
        canvas->Ellipse(r);
      EXPECT_EQ(canvas->Pixels(10, 10), clRed) << (rounded ? "rounded " : "ellipse ") << r.Left
                                               << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

TEST(GraphicsCanvas, XorDrawingTwiceRestoresTheBackground) {
  auto bitmap = PatternBitmap(40, 40);
  QImage before = Snapshot(*bitmap);
  TCanvas* c = bitmap->Canvas();
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  // With a clear brush Rectangle draws only its outline.
  c->Brush()->SetStyle(bsClear);
  // Both runs must draw exactly the same pixels, so each figure starts with its own coordinates
  // and the pen style is put back to solid before the lambda ends. Pixels where figures cross are
  // inverted more than once, which still cancels over two runs.
  auto drawAll = [&] {
    c->MoveTo(1, 1);
    c->LineTo(38, 30);
    c->Polyline({Point(5, 35), Point(20, 5), Point(35, 35), Point(5, 35)});
    c->Rectangle(3, 3, 30, 20);
    c->Pen()->SetStyle(psDot);
    c->MoveTo(0, 37);
    c->LineTo(39, 37);
    c->Pen()->SetStyle(psSolid);
    // The focus rectangle is itself drawn by XOR, so a second call with the same rectangle removes
    // it.
    c->DrawFocusRect(Rect(8, 8, 33, 27));
  };
  drawAll();
  QImage once = Snapshot(*bitmap);
  EXPECT_NE(once, before);
  // XOR with white inverts.
  QRgb original = before.pixel(10, 3), drawn = once.pixel(10, 3);
  // (10,3) lies on the top edge of the rectangle and on no other figure, so it was inverted
  // exactly once. The mask leaves out the alpha byte, which the inversion would otherwise change
  // in the expected value.
  EXPECT_EQ(drawn & 0xFFFFFF, ~original & 0xFFFFFF);
  drawAll();
  EXPECT_EQ(Snapshot(*bitmap), before);

  // pmNot inverts what is on the bitmap whatever the pen colour, so the same line drawn twice also
  // cancels out.
  c->Pen()->SetMode(pmNot);
  c->MoveTo(0, 2);
  c->LineTo(30, 2);
  c->MoveTo(0, 2);
  c->LineTo(30, 2);
  EXPECT_EQ(Snapshot(*bitmap), before);
}

TEST(GraphicsCanvas, ClipRegionsKeepDrawingInsideAndRestore) {
  auto bitmap = WhiteBitmap(200, 60);
  TCanvas* c = bitmap->Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-20);
  c->Brush()->SetStyle(bsClear);
  // The returned number identifies this state; RestoreDC needs it to bring back the clip in force
  // before IntersectClipRect.
  Integer saved = c->SaveDC();
  c->IntersectClipRect(Rect(20, 10, 80, 30));
  // The text starts left of the clip and above it, and its wide letters are there to run past the
  // right side, so a leaking clip would leave ink outside.
  c->TextOut(0, 5, "WWWWWWWWWWWW Клип"_a);
  // The brush was clear for the text. The red expected at (50,20) depends on setting a colour
  // making it paint again.
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 200, 60));  // only the clip turns red
  c->RestoreDC(saved);

  QImage image = Snapshot(*bitmap);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The clip is half open like other rectangles: columns 20 to 79 and rows 10 to 29.
      bool inside = x >= 20 && x < 80 && y >= 10 && y < 30;
      if (!inside) {
        ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
      }
    }
  EXPECT_EQ(c->Pixels(50, 20), clRed);
  EXPECT_EQ(c->ClipRect(), Rect(0, 0, 200, 60));

  // ETO_CLIPPED keeps text in its rectangle; the restored clip lets the
  // rest of the bitmap be drawn on.
  auto second = WhiteBitmap(200, 60);
  TCanvas* s = second->Canvas();
  s->Font()->SetHeight(-20);
  s->Brush()->SetStyle(bsClear);
  TRect box = Rect(30, 0, 70, 60);
  s->ExtTextOut(0, 10, ETO_CLIPPED, &box, "Длинный текст за краем"_a, nullptr);
  QImage text = Snapshot(*second);
  // Guards against a pass by drawing nothing: some ink has to appear within columns 30 to 69.
  bool inked = false;
  for (int y = 0; y < text.height(); ++y)
    for (int x = 0; x < text.width(); ++x) {
      bool white = (text.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
      if (x < 30 || x >= 70)
        ASSERT_TRUE(white) << x << "," << y;
      else
        inked |= !white;
    }
  EXPECT_TRUE(inked);
}

TEST(GraphicsCanvas, ExcludedAndRegionClipsCombine) {
  auto bitmap = WhiteBitmap(20, 20);
  TCanvas* c = bitmap->Canvas();
  HRGN region = CreateRectRgn(0, 0, 10, 20);
  SelectClipRgn(c, region);
  // The canvas keeps its own copy of the region, so the handle can be deleted at once while the
  // clip stays in force.
  DeleteObject(region);
  // Takes the top five rows out of the selected region, leaving (0,5)-(10,20) as the area that can
  // be drawn on.
  c->ExcludeClipRect(Rect(0, 0, 10, 5));
  c->Brush()->SetColor(clBlack);
  c->FillRect(Rect(0, 0, 20, 20));
  EXPECT_EQ(c->Pixels(2, 2), clWhite);    // excluded
  EXPECT_EQ(c->Pixels(2, 10), clBlack);   // in the region
  EXPECT_EQ(c->Pixels(15, 10), clWhite);  // outside the region
  EXPECT_FALSE(c->RectVisible(Rect(12, 0, 20, 20)));
  // A null region removes the whole clip, the exclusion included, so the next fill reaches column
  // 15.
  SelectClipRgn(c, nullptr);
  c->FillRect(Rect(0, 0, 20, 20));
  EXPECT_EQ(c->Pixels(15, 10), clBlack);
}

TEST(GraphicsCanvas, AnisotropicMappingScalesAndMovesTheOrigin) {
  auto bitmap = WhiteBitmap(100, 100);
  TCanvas* c = bitmap->Canvas();
  // The mode is set before the extents, because MM_TEXT has a fixed scale and ignores them. The
  // scale becomes 100/200 = 0.5 across and 50/200 = 0.25 down, with the origin then moved to
  // (10,20).
  SetMapMode(c, MM_ANISOTROPIC);
  SetWindowExtEx(c, 200, 200, nullptr);
  SetViewportExtEx(c, 100, 50, nullptr);
  SetViewportOrgEx(c, 10, 20, nullptr);
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(0, 0, 100, 100));  // device (10,20)-(60,45)
  EXPECT_EQ(c->Pixels(0, 0), clBlue);
  // Pixels goes through the mapping too: logical (96,96) is device (10 + 48, 20 + 24) = (58,44),
  // just inside the fill.
  EXPECT_EQ(c->Pixels(96, 96), clBlue);
  // Back to one unit per pixel and a zero origin, so the checks below name device pixels and test
  // the exact borders of the fill.
  SetMapMode(c, MM_TEXT);
  SetViewportOrgEx(c, 0, 0, nullptr);
  EXPECT_EQ(c->Pixels(10, 20), clBlue);
  EXPECT_EQ(c->Pixels(59, 44), clBlue);
  EXPECT_EQ(c->Pixels(60, 44), clWhite);
  EXPECT_EQ(c->Pixels(59, 45), clWhite);
  EXPECT_EQ(c->Pixels(9, 20), clWhite);

  TPoint p{100, 100};
  SetMapMode(c, MM_ANISOTROPIC);
  SetWindowExtEx(c, 200, 200, nullptr);
  SetViewportExtEx(c, 100, 50, nullptr);
  // The viewport origin is still zero from above, so only the scale applies: 100 * 0.5 = 50 and
  // 100 * 0.25 = 25.
  LPtoDP(c, &p, 1);
  EXPECT_EQ(p, Point(50, 25));
}

TEST(GraphicsCanvas, BlockTransfersApplyRasterOperations) {
  // Source: left half white, right half black.
  auto src = WhiteBitmap(4, 1);
  src->Canvas()->SetPixels(2, 0, clBlack);
  src->Canvas()->SetPixels(3, 0, clBlack);
  const TColor dest = RGB(0x12, 0x34, 0x56);
  // The result expected where the source is white and where it is black. SRCAND, for example,
  // keeps the destination under white (all bits set) and gives black under black. The mask on
  // ~dest clears the top byte, which is not part of the colour.
  struct Case {
    Cardinal Rop;
    TColor OverWhite, OverBlack;
  } cases[] = {
      {SRCCOPY, clWhite, clBlack},    {SRCAND, dest, clBlack},
      {SRCPAINT, clWhite, dest},      {SRCINVERT, ~dest & 0xFFFFFF, dest},
      {NOTSRCCOPY, clBlack, clWhite}, {DSTINVERT, ~dest & 0xFFFFFF, ~dest & 0xFFFFFF},
      {PATCOPY, clRed, clRed},        {BLACKNESS, clBlack, clBlack},
      {WHITENESS, clWhite, clWhite},
  };
  for (const Case& test : cases) {
    auto target = std::make_unique<TBitmap>(4, 1);
    target->Canvas()->Brush()->SetColor(dest);
    target->Canvas()->FillRect(Rect(0, 0, 4, 1));
    // Red is the pattern PATCOPY paints with. It is set after the destination colour has been
    // filled in, as both use the same brush.
    target->Canvas()->Brush()->SetColor(clRed);
    BitBlt(target->Canvas(), 0, 0, 4, 1, src->Canvas(), 0, 0, test.Rop);
    EXPECT_EQ(target->Canvas()->Pixels(0, 0), test.OverWhite) << std::hex << test.Rop;
    EXPECT_EQ(target->Canvas()->Pixels(3, 0), test.OverBlack) << std::hex << test.Rop;
  }

  // Stretching doubles each pixel.
  auto wide = WhiteBitmap(8, 2);
  StretchBlt(wide->Canvas(), 0, 0, 8, 2, src->Canvas(), 0, 0, 4, 1, SRCCOPY);
  // Source pixel 1, the last white one, covers columns 2 and 3, and pixel 2, the first black one,
  // covers 4 and 5. Row 1 shows that the height is doubled too.
  EXPECT_EQ(wide->Canvas()->Pixels(3, 1), clWhite);
  EXPECT_EQ(wide->Canvas()->Pixels(4, 1), clBlack);
}

// The longest run of inked pixels in a row of the image.
int LongestInkedRun(const QImage& image, int y) {
  int longest = 0, run = 0;
  for (int x = 0; x < image.width(); ++x) {
    // Anything not pure white counts as ink, so the grey pixels of smoothed text do not break a
    // run.
    run = (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// An underlined font draws a line under the whole text, below its baseline;
// a struck-out one through it, above the baseline. Text with no such line
// has no row inked along most of its width.
TEST(GraphicsCanvas, UnderlinedAndStruckOutTextDrawTheirLines) {
  const struct {
    TFontStyles style;
    bool under, through;
  } cases[] = {{{}, false, false}, {{fsUnderline}, true, false}, {{fsStrikeOut}, false, true}};
  for (const auto& c : cases) {
    auto bitmap = WhiteBitmap(200, 40);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetHeight(-16);
    canvas->Font()->SetStyle(c.style);
    canvas->Brush()->SetStyle(bsClear);
    const AnsiString text = "ии ии ии"_a;
    const Integer width = canvas->TextWidth(text);
    canvas->TextOut(10, 5, text);
    // TextOut takes the top of the text, not its baseline, so the ascent is added to the y of 5
    // used above.
    const int baseline = 5 + canvas->Font()->TextMetric().tmAscent;
    const QImage image = Snapshot(*bitmap);
    bool under = false, through = false;
    for (int y = 0; y < image.height(); ++y) {
      // Nine tenths of the width allows for a line slightly shorter than the text. The spaces
      // break the letters of plain text into shorter runs, so they cannot reach it.
      const bool line = LongestInkedRun(image, y) >= width * 9 / 10;
      (y >= baseline ? under : through) |= line;
    }
    EXPECT_EQ(under, c.under) << c.style.Contains(fsUnderline);
    EXPECT_EQ(through, c.through) << c.style.Contains(fsStrikeOut);
  }
}

TEST(GraphicsCanvas, EdgesUseTheSystemColours) {
  auto bitmap = WhiteBitmap(10, 10);
  TRect r = Rect(0, 0, 10, 10);
  // A sunken edge is two rings, each one pixel wide, and BF_ADJUST shrinks r by both, to
  // (2,2)-(8,8). Without BF_MIDDLE the inside is not filled, so (5,5) stays white.
  DrawEdge(bitmap->Canvas(), r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r, Rect(2, 2, 8, 8));
  TCanvas* c = bitmap->Canvas();
  EXPECT_EQ(c->Pixels(0, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c->Pixels(9, 5), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(c->Pixels(1, 5), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(c->Pixels(8, 5), ColorToRGB(cl3DLight));
  EXPECT_EQ(c->Pixels(5, 5), clWhite);
}

TEST(GraphicsCanvas, BindsToAPainterThatSomeoneElseBegan) {
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.translate(10, 10);  // a child painted by its parent
  painter.setClipRect(QRect(0, 0, 20, 20));
  {
    // The inner scope ends the binding before the painter is looked at again, so the transform
    // check below sees what the binding leaves behind.
    TCanvas canvas;
    TCanvasBinding binding(&canvas, &painter);
    canvas.Brush()->SetColor(clRed);
    // The fill is larger than the painter's clip on purpose: only logical (0,0)-(20,20) may be
    // painted, which is pixels 10 to 29 of the image.
    canvas.FillRect(Rect(0, 0, 40, 40));
    EXPECT_EQ(canvas.Pixels(5, 5), clRed);  // logical (5,5) is pixel (15,15)
    EXPECT_EQ(canvas.ClipRect(), Rect(0, 0, 20, 20));
  }
  EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(10, 10));
  painter.end();
  EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(29, 29)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(30, 30)), QColor(Qt::white));
  EXPECT_EQ(QColor(image.pixel(9, 9)), QColor(Qt::white));

  TCanvas unbound;
  // A canvas with nothing bound to it refuses to draw by throwing.
  EXPECT_THROW(unbound.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(GraphicsCanvas, ThemedElementsPaintThroughTheStyle) {
  auto unchecked = WhiteBitmap(20, 20);
  auto checked = WhiteBitmap(20, 20);
  DrawThemedCheckBox(unchecked->Canvas(), Rect(2, 2, 18, 18), cbUnchecked, tsNormal);
  DrawThemedCheckBox(checked->Canvas(), Rect(2, 2, 18, 18), cbChecked, tsNormal);
  // The exact pixels depend on the style in use, so the test only asks that the box draws
  // something and that the two states look different.
  EXPECT_NE(Snapshot(*unchecked), Snapshot(*WhiteBitmap(20, 20)));
  EXPECT_NE(Snapshot(*unchecked), Snapshot(*checked));

  auto header = WhiteBitmap(80, 20);
  DrawThemedHeader(header->Canvas(), Rect(0, 0, 80, 20), tsNormal, 1);
  DrawThemedTreeGlyph(header->Canvas(), Rect(0, 0, 12, 12), true);
  // (40,10) lies outside the 12 by 12 glyph, so its colour comes from the header alone.
  EXPECT_NE(header->Canvas()->Pixels(40, 10), clWhite);
}
