#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/Streams.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxView.h"

namespace {

// Draws one view at scale 1 on a white bitmap and keeps the picture in the
// build folder under name.
class TCanvasProbe {
 public:
  TCanvasProbe(TktxView* view, const char* name) : FBitmap(160, 120) {
    FBitmap.Canvas()->Brush()->SetColor(clWhite);
    FBitmap.Canvas()->FillRect(TRect{0, 0, 160, 120});
    view->Draw(FBitmap.Canvas(), 1, 1, 0, 0);
    TFileStream file(AnsiString(ORVEK_BINARY_DIR) + "/report-view-" + name + ".bmp", fmCreate);
    FBitmap.SaveToStream(&file);
  }
  TColor At(Integer x, Integer y) { return FBitmap.Canvas()->Pixels(x, y); }
  bool Painted(Integer x, Integer y) { return At(x, y) != clWhite; }

 private:
  TBitmap FBitmap;
};

std::unique_ptr<TktxShapeView> Shape(Extended left, Extended top, Extended width, Extended height) {
  auto shape = std::make_unique<TktxShapeView>(nullptr);
  shape->SetBounds(left, top, width, height);
  return shape;
}

}  // namespace

TEST(ViewDrawing, FrameSidesFollowTypWidthAndColour) {
  TktxView view(nullptr);
  view.SetBounds(20, 20, 100, 60);
  view.Frame()->Typ = TktxFrameTypes{ftLeft, ftBottom};
  view.Frame()->SetWidth(3);
  view.Frame()->SetColor(clBlue);
  {
    TCanvasProbe probe(&view, "left-bottom");
    EXPECT_EQ(TColor(clBlue), probe.At(20, 50));    // left side
    EXPECT_EQ(TColor(clBlue), probe.At(70, 80));    // bottom side
    EXPECT_EQ(TColor(clWhite), probe.At(120, 50));  // no right side
    EXPECT_EQ(TColor(clWhite), probe.At(70, 20));   // no top side
    EXPECT_EQ(TColor(clWhite), probe.At(70, 50));   // no fill: Color is clNone
  }
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { view.Frame()->SetWidth(0); }, [&] { view.Frame()->SetColor(clNone); },
           [&] { view.Frame()->Typ = TktxFrameTypes{}; }}) {
    view.Frame()->SetWidth(3);
    view.Frame()->SetColor(clBlue);
    view.Frame()->Typ = TktxFrameTypes{ftLeft, ftBottom};
    change();
    TCanvasProbe probe(&view, "no-sides");
    EXPECT_FALSE(probe.Painted(20, 50));
    EXPECT_FALSE(probe.Painted(70, 80));
  }
}

TEST(ViewDrawing, AnUnjoinedSolidSideIsShortenedByHalfItsWidth) {
  TktxView view(nullptr);
  view.SetBounds(20, 20, 100, 60);
  view.Frame()->Typ = TktxFrameTypes{ftLeft};
  view.Frame()->SetWidth(5);
  TCanvasProbe alone(&view, "side-alone");
  // The square caps of a shortened side end on the object's corners.
  EXPECT_TRUE(alone.Painted(20, 20));
  EXPECT_TRUE(alone.Painted(20, 79));
  EXPECT_FALSE(alone.Painted(20, 17));
  EXPECT_FALSE(alone.Painted(20, 83));
  view.Frame()->Typ = TktxFrameTypes{ftLeft, ftTop, ftBottom};
  TCanvasProbe joined(&view, "side-joined");
  EXPECT_TRUE(joined.Painted(20, 18));  // not shortened: the cap reaches past the corner
}

TEST(ViewDrawing, ADropShadowLiesInsideTheBoundsEvenWithoutSides) {
  TktxView view(nullptr);
  view.SetBounds(20, 20, 100, 60);
  view.Frame()->DropShadow = true;
  view.Frame()->ShadowColor = clGray;
  view.Color = clYellow;
  TCanvasProbe probe(&view, "shadow");
  EXPECT_EQ(TColor(clYellow), probe.At(60, 50));
  EXPECT_EQ(TColor(clYellow), probe.At(115, 50));  // the fill stops 4 pixels early
  EXPECT_EQ(TColor(clGray), probe.At(116, 50));    // where the shadow's right strip begins
  EXPECT_EQ(TColor(clGray), probe.At(119, 50));
  EXPECT_EQ(TColor(clWhite), probe.At(120, 50));  // nothing outside the bounds
  EXPECT_EQ(TColor(clGray), probe.At(60, 78));    // the bottom strip
  EXPECT_EQ(TColor(clWhite), probe.At(118, 22));  // the right strip starts below the top
  EXPECT_EQ(TColor(clYellow), probe.At(20, 50));  // no side drawn
}

TEST(ViewDrawing, ADoubleSideIsTwoLinesAroundTheFill) {
  TktxView view(nullptr);
  view.SetBounds(30, 30, 80, 50);
  view.Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  view.Frame()->SetStyle(fsDouble);
  view.Frame()->SetWidth(2);
  view.Color = clYellow;
  TCanvasProbe probe(&view, "double");
  EXPECT_EQ(TColor(clBlack), probe.At(28, 55));   // outer line, left of the left side
  EXPECT_EQ(TColor(clYellow), probe.At(30, 55));  // the nominal line in the fill colour
  EXPECT_EQ(TColor(clBlack), probe.At(32, 55));   // inner line
  EXPECT_EQ(TColor(clBlack), probe.At(70, 28));   // outer line above the top side
  EXPECT_EQ(TColor(clBlack), probe.At(28, 28));   // the outer lines meet at the corner
}

TEST(ViewDrawing, HatchIsDrawnInTheFrameColourOverTheFill) {
  auto shape = Shape(10, 10, 100, 80);
  shape->Color = clYellow;
  shape->BrushStyle = bsCross;
  shape->Frame()->SetColor(clRed);
  TCanvasProbe probe(shape.get(), "hatch");
  Integer red = 0, yellow = 0;
  for (Integer x = 20; x < 100; ++x) {
    red += probe.At(x, 50) == clRed;
    yellow += probe.At(x, 50) == clYellow;
  }
  EXPECT_GT(red, 5);
  EXPECT_GT(yellow, 40);
}

TEST(ViewDrawing, ShapesFillTheirFigure) {
  const struct {
    TktxShapeKind Kind;
    TPoint Inside, Outside;
  } cases[] = {
      {skRectangle, {12, 12}, {8, 8}},
      {skRoundRectangle, {60, 50}, {11, 11}},  // a quarter of 80 rounds the corner
      {skEllipse, {60, 50}, {14, 14}},
      {skTriangle, {60, 80}, {14, 14}},
      {skDiamond, {60, 50}, {14, 14}},
  };
  for (const auto& c : cases) {
    auto shape = Shape(10, 10, 100, 80);
    shape->Shape = c.Kind;
    shape->Color = clLime;
    TCanvasProbe probe(shape.get(), "shape");
    EXPECT_EQ(TColor(clLime), probe.At(c.Inside.X, c.Inside.Y)) << int(c.Kind);
    EXPECT_EQ(TColor(clWhite), probe.At(c.Outside.X, c.Outside.Y)) << int(c.Kind);
  }
}

TEST(ViewDrawing, ADoubleFramedEllipseIsDrawnAgainInsetByTwiceTheWidth) {
  auto shape = Shape(10, 10, 100, 80);
  shape->Shape = skEllipse;
  shape->Frame()->SetStyle(fsDouble);
  shape->Frame()->SetWidth(3);
  TCanvasProbe probe(shape.get(), "double-ellipse");
  EXPECT_TRUE(probe.Painted(10, 50));   // the outer ellipse
  EXPECT_TRUE(probe.Painted(16, 50));   // the inner one, 6 pixels in
  EXPECT_FALSE(probe.Painted(13, 50));  // between them
  EXPECT_EQ(fsDouble, shape->Frame()->Style());
  EXPECT_EQ(10.0L, shape->Left());
  EXPECT_EQ(100.0L, shape->Width());
}

TEST(ViewDrawing, ASubreportShowsItsNameOnSilver) {
  TktxSubreport sub(nullptr);
  sub.SetName("Subreport1");
  sub.SetBounds(10, 10, 120, 40);
  TCanvasProbe probe(&sub, "subreport");
  EXPECT_EQ(TColor(clSilver), probe.At(100, 40));
  EXPECT_EQ(TColor(clBlack), probe.At(10, 30));  // the frame on all sides
  Integer ink = 0;
  for (Integer x = 12; x < 70; ++x)
    for (Integer y = 12; y < 24; ++y)
      ink += probe.At(x, y) != clSilver;
  EXPECT_GT(ink, 20);
}
