#include "grid/editors/ButtonPainting.h"

#include <gtest/gtest.h>

#include <utility>

#include <QApplication>
#include <QImage>
#include <QPalette>

#include "platform/runtime/Classes.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Messages.h"

namespace {

// Paints with the classic look for the lifetime of the guard.
class ClassicLook {
 public:
  ClassicLook() { SetThemesEnabled(false); }
  ~ClassicLook() { SetThemesEnabled(true); }
};

struct Canvas {
  explicit Canvas(Integer width, Integer height) : Bitmap(width, height) {
    Bitmap.Canvas()->Brush()->SetColor(clFuchsia);
    Bitmap.Canvas()->FillRect(Rect(0, 0, width, height));
  }
  TColor Pixel(Integer x, Integer y) { return Bitmap.Canvas()->Pixels(x, y); }
  TBitmap Bitmap;
};

TEST(ButtonPaintingTest, Geometry) {
  EXPECT_EQ(EditButtonMaxHeight(17, true), 26);
  EXPECT_EQ(EditButtonMaxHeight(16, false), 16);
  // A flat button's height rounds a half to the even pixel.
  for (const auto& [width, height] : {std::pair{3, 4}, {5, 8}, {7, 10}, {15, 22}, {19, 28}})
    EXPECT_EQ(EditButtonMaxHeight(width, true), height) << "width " << width;
  const TRect cell = Rect(10, 20, 50, 60);
  const Integer w = CheckBoxWidth();
  const Integer h = CheckBoxHeight();
  EXPECT_EQ(AlignCheckBoxRect(cell, 0, 0), Rect(10, 20, 10 + w, 20 + h));
  EXPECT_EQ(AlignCheckBoxRect(cell, 1, 2), Rect(50 - w, 60 - h, 50, 60));
  EXPECT_EQ(AlignCheckBoxRect(cell, 2, 1),
            Rect(30 - w / 2, 40 - h / 2, 30 - w / 2 + w, 40 - h / 2 + h));
  // A rectangle smaller than the box cuts it and leaves it in the corner.
  EXPECT_EQ(AlignCheckBoxRect(Rect(0, 0, 8, 6), 2, 2), Rect(0, 0, 8, 6));
  const Integer flat = FlatButtonWidth();
  EXPECT_GT(flat, 0);
  EXPECT_LE(flat, GetSystemMetrics(SM_CXVSCROLL));
}

TEST(ButtonPaintingTest, ColourMixingAndGradients) {
  EXPECT_EQ(MixColors(RGB(0, 100, 200), RGB(100, 200, 0), 30), RGB(30, 130, 140));
  EXPECT_EQ(MixColors(clBlack, clWhite, 150), clWhite);
  EXPECT_EQ(MixColors(clBtnFace, clBtnFace, 50), ColorToRGB(clBtnFace));

  Canvas one(4, 3);
  FillGradientRect(one.Bitmap.Canvas(), Rect(0, 1, 4, 2), clBlack, clWhite);
  EXPECT_EQ(one.Pixel(1, 1), clFuchsia);

  Canvas rows(3, 5);
  FillGradientRect(rows.Bitmap.Canvas(), Rect(0, 0, 3, 5), RGB(0, 0, 0), RGB(200, 100, 40));
  EXPECT_EQ(rows.Pixel(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(rows.Pixel(1, 2), RGB(100, 50, 20));
  EXPECT_EQ(rows.Pixel(1, 4), RGB(200, 100, 40));
  // One pixel wide, each row is a line of one pixel.
  Canvas column(3, 5);
  FillGradientRect(column.Bitmap.Canvas(), Rect(1, 0, 2, 5), RGB(0, 0, 0), RGB(200, 100, 40));
  EXPECT_EQ(column.Pixel(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(column.Pixel(1, 2), RGB(100, 50, 20));
  EXPECT_EQ(column.Pixel(1, 4), RGB(200, 100, 40));
  EXPECT_EQ(column.Pixel(0, 2), clFuchsia);
  EXPECT_EQ(column.Pixel(2, 2), clFuchsia);

  Canvas lines(10, 10);
  DrawGradientLines(lines.Bitmap.Canvas(), Point(1, 1),
                    {Point(0, 0), Point(5, 0), Point(0, 2), Point(5, 2), Point(0, 4), Point(5, 4)},
                    clBlack, RGB(100, 100, 100));
  EXPECT_EQ(lines.Pixel(2, 1), clBlack);
  EXPECT_EQ(lines.Pixel(2, 3), RGB(50, 50, 50));
  EXPECT_EQ(lines.Pixel(2, 5), RGB(100, 100, 100));
}

TEST(ButtonPaintingTest, CacheKeepsOneBitmapPerKeyUntilCleared) {
  ClassicLook classic;
  ClearButtonsBitmapCache();
  Canvas canvas(40, 40);
  DrawEditButton(canvas.Bitmap.Canvas(), Rect(5, 5, 5, 20), clWindow, bekEllipsis, 0, false, false,
                 true, 0);
  EXPECT_EQ(ButtonsBitmapCacheCount(), 1);
  EXPECT_EQ(canvas.Pixel(5, 10), clFuchsia);

  DrawEditButton(canvas.Bitmap.Canvas(), Rect(0, 0, 17, 20), clWindow, bekDropDown, 0, false, false,
                 true, 0);
  DrawEditButton(canvas.Bitmap.Canvas(), Rect(20, 0, 37, 20), clWindow, bekDropDown, 0, false,
                 false, true, 0);
  EXPECT_EQ(ButtonsBitmapCacheCount(), 2);
  DrawEditButton(canvas.Bitmap.Canvas(), Rect(20, 0, 37, 20), clWindow, bekDropDown, 1, false,
                 false, true, 0);
  EXPECT_EQ(ButtonsBitmapCacheCount(), 3);
  ClearButtonsBitmapCache();
  EXPECT_EQ(ButtonsBitmapCacheCount(), 0);
  DrawEditButton(canvas.Bitmap.Canvas(), Rect(0, 0, 17, 20), clWindow, bekDropDown, 0, false, false,
                 true, 0);
  EXPECT_EQ(ButtonsBitmapCacheCount(), 1);
}

TEST(ButtonPaintingTest, UpDownHalvesLeaveTheMiddleRowToTheBorderColour) {
  ClassicLook classic;
  Canvas canvas(17, 15);
  DrawEditButton(canvas.Bitmap.Canvas(), Rect(0, 0, 17, 15), clRed, bekUpDown, 2, false, false,
                 true, 0);
  for (Integer x = 0; x < 17; ++x)
    EXPECT_EQ(canvas.Pixel(x, 7), clRed) << x;
  EXPECT_NE(canvas.Pixel(8, 6), clRed);
  EXPECT_NE(canvas.Pixel(8, 8), clRed);
  // The lower half is drawn pressed: its face has a sunken edge.
  EXPECT_NE(canvas.Pixel(0, 8), canvas.Pixel(0, 0));
}

TEST(ButtonPaintingTest, ClassicGlyphGeometry) {
  ClassicLook classic;
  const TColor text = ColorToRGB(clBtnText);
  const TColor windowText = ColorToRGB(clWindowText);

  // Ellipsis in a 17 x 20 button: interior (2, 2, 15, 18), dots of side 2
  // and gap 2, the middle one at (7, 9).
  Canvas dots(17, 20);
  DrawEditButton(dots.Bitmap.Canvas(), Rect(0, 0, 17, 20), clWindow, bekEllipsis, 0, false, false,
                 true, 0);
  for (Integer x : {3, 4, 7, 8, 11, 12}) {
    EXPECT_EQ(dots.Pixel(x, 9), text) << x;
    EXPECT_EQ(dots.Pixel(x, 10), text) << x;
  }
  for (Integer x : {5, 6, 9, 10})
    EXPECT_NE(dots.Pixel(x, 9), text) << x;
  // Pressed, the dots move one pixel right and down.
  Canvas pressed(17, 20);
  DrawEditButton(pressed.Bitmap.Canvas(), Rect(0, 0, 17, 20), clWindow, bekEllipsis, 1, false,
                 false, true, 0);
  EXPECT_EQ(pressed.Pixel(8, 11), text);
  EXPECT_NE(pressed.Pixel(7, 9), text);

  // The alternative arrow of a 17 x 20 button: 7 wide, 4 rows, from (5, 8).
  Canvas arrow(17, 20);
  DrawEditButton(arrow.Bitmap.Canvas(), Rect(0, 0, 17, 20), clWindow, bekAltDropDown, 0, false,
                 false, true, 0);
  for (Integer x = 5; x < 12; ++x)
    EXPECT_EQ(arrow.Pixel(x, 8), windowText) << x;
  EXPECT_NE(arrow.Pixel(4, 8), windowText);
  EXPECT_EQ(arrow.Pixel(8, 11), windowText);
  EXPECT_NE(arrow.Pixel(7, 11), windowText);
  EXPECT_NE(arrow.Pixel(8, 12), windowText);
}

// The bars of plus and minus: the length takes the parity of the face's
// interior (raised, or lowered on a flat button), and a plus whose bars
// still differ in parity lengthens them when small.
TEST(ButtonPaintingTest, PlusAndMinusBarsTakeTheParityOfTheFace) {
  ClassicLook classic;
  const TColor text = ColorToRGB(clBtnText);
  const struct {
    const char* name;
    TButtonElementKindXo kind;
    Integer width;
    bool flat;
    Integer row, first, last;  // the glyph's run on the row
  } cases[] = {
      // Interior 11 x 16: length 6 made odd, 7.
      {"minus", bekMinus, 15, false, 9, 4, 10},
      // Flat and hot, interior 11 x 18: length 6 made odd the other way, 5.
      {"flat minus", bekMinus, 13, true, 9, 4, 8},
      // Length 7 against thickness 2, small: 8.
      {"plus", bekPlus, 15, false, 9, 3, 10},
      {"plus, vertical bar", bekPlus, 15, false, 6, 6, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(c.width, 20);
    DrawEditButton(canvas.Bitmap.Canvas(), Rect(0, 0, c.width, 20), clWindow, c.kind, 0, c.flat,
                   c.flat, true, 0);
    Integer first = -1;
    Integer last = -1;
    for (Integer x = 0; x < c.width; ++x)
      if (canvas.Pixel(x, c.row) == text) {
        if (first < 0)
          first = x;
        last = x;
      }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

// A check box is the centred square of the element (the odd pixel beyond
// it); flat, it is framed in the border colour, or, hot under the classic
// look, given a sunken edge.
TEST(ButtonPaintingTest, CheckBoxIsTheCentredSquareFramedWhenFlat) {
  const TColor shadow = ColorToRGB(clBtnShadow);
  const TColor highlight = ColorToRGB(clBtnHighlight);
  {
    ClassicLook classic;
    Canvas plain(20, 13);
    DrawEditButton(plain.Bitmap.Canvas(), Rect(0, 0, 20, 13), clLime, bekCheckBox, 0, false, false,
                   true, kCheckChecked);
    EXPECT_EQ(plain.Pixel(2, 6), clFuchsia);
    EXPECT_NE(plain.Pixel(3, 6), clFuchsia);
    EXPECT_NE(plain.Pixel(15, 6), clFuchsia);
    EXPECT_EQ(plain.Pixel(16, 6), clFuchsia);

    Canvas quiet(15, 15);
    DrawEditButton(quiet.Bitmap.Canvas(), Rect(0, 0, 15, 15), clLime, bekCheckBox, 0, true, false,
                   true, kCheckUnchecked);
    for (const TPoint& p : {Point(0, 0), Point(14, 7), Point(7, 14)})
      EXPECT_EQ(quiet.Pixel(p.X, p.Y), clLime) << p.X << "," << p.Y;
    EXPECT_NE(quiet.Pixel(1, 1), clLime);

    Canvas hot(15, 15);
    DrawEditButton(hot.Bitmap.Canvas(), Rect(0, 0, 15, 15), clLime, bekCheckBox, 0, true, true,
                   true, kCheckUnchecked);
    EXPECT_EQ(hot.Pixel(0, 7), shadow);
    EXPECT_EQ(hot.Pixel(14, 7), highlight);
  }
  ASSERT_TRUE(ThemesEnabled());
  Canvas themed(15, 15);
  DrawEditButton(themed.Bitmap.Canvas(), Rect(0, 0, 15, 15), clLime, bekCheckBox, 0, true, true,
                 true, kCheckUnchecked);
  EXPECT_EQ(themed.Pixel(0, 7), clLime);
  EXPECT_EQ(themed.Pixel(1, 7), shadow);
}

TEST(ButtonPaintingTest, QuietFlatButtonGetsAFrameInTheBorderColour) {
  ClassicLook classic;
  Canvas canvas(17, 20);
  DrawEditButton(canvas.Bitmap.Canvas(), Rect(0, 0, 17, 20), clLime, bekDropDown, 0, true, false,
                 true, 0);
  for (const TPoint& p : {Point(0, 0), Point(16, 0), Point(0, 19), Point(16, 19), Point(8, 0)})
    EXPECT_EQ(canvas.Pixel(p.X, p.Y), clLime) << p.X << "," << p.Y;
  EXPECT_NE(canvas.Pixel(1, 1), clLime);
  // Hot, the same button has no such frame.
  Canvas hot(17, 20);
  DrawEditButton(hot.Bitmap.Canvas(), Rect(0, 0, 17, 20), clLime, bekDropDown, 0, true, true, true,
                 0);
  EXPECT_NE(hot.Pixel(8, 0), clLime);
}

// The tree elements of the grid's rows in the classic look: which of the
// box (with a minus or a plus), the line up, the line down and the line to
// the right each kind draws.
TEST(ButtonPaintingTest, TreeElementsDrawTheirBoxSignAndLines) {
  ClassicLook classic;
  const struct {
    TTreeElementKindXo kind;
    const char* name;
    bool box, plus, up, down, right;
  } cases[] = {
      {tekMinusMiddle, "minus middle", true, false, true, true, true},
      {tekMinusLast, "minus last", true, false, true, false, true},
      {tekMinusFirst, "minus first", true, false, false, true, true},
      {tekMinusSingle, "minus single", true, false, false, false, false},
      {tekPlusMiddle, "plus middle", true, true, true, true, true},
      {tekPlusLast, "plus last", true, true, true, false, true},
      {tekPlusFirst, "plus first", true, true, false, true, true},
      {tekPlusSingle, "plus single", true, true, false, false, false},
      {tekLineMiddle, "line middle", false, false, true, true, true},
      {tekLineLast, "line last", false, false, true, false, true},
      {tekLineFirst, "line first", false, false, false, true, true},
      {tekLineThrough, "line through", false, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(19, 19);
    DrawTreeElement(canvas.Bitmap.Canvas(), Rect(0, 0, 19, 19), c.kind, false, 1.0, 1.0, false,
                    true);
    // Ink: anything but the untouched background and the box's fill.
    auto inkIn = [&](Integer x0, Integer y0, Integer x1, Integer y1) {
      for (Integer y = y0; y <= y1; ++y)
        for (Integer x = x0; x <= x1; ++x) {
          const TColor p = canvas.Pixel(x, y);
          if (p != clFuchsia && p != ColorToRGB(clWindow))
            return true;
        }
      return false;
    };
    // The centre is (9, 9); the box runs from 5 to 13.
    EXPECT_EQ(inkIn(9, 0, 9, 3), c.up) << "line up";
    EXPECT_EQ(inkIn(9, 15, 9, 18), c.down) << "line down";
    EXPECT_EQ(inkIn(15, 9, 18, 9), c.right) << "line right";
    EXPECT_EQ(inkIn(5, 7, 5, 11), c.box) << "box";
    EXPECT_EQ(inkIn(7, 9, 8, 9) && inkIn(10, 9, 11, 9), c.box) << "minus bar";
    if (c.box) {
      EXPECT_EQ(inkIn(9, 7, 9, 8) && inkIn(9, 10, 9, 11), c.plus) << "plus bar";
    }
  }
}

// The box grows with the scale rounded half to even: 2.5 as 2 gives a box
// 17 pixels wide, shifted one pixel left on request.
TEST(ButtonPaintingTest, TreeBoxScalesByTheRoundedFactor) {
  ClassicLook classic;
  Canvas canvas(31, 31);
  DrawTreeElement(canvas.Bitmap.Canvas(), Rect(0, 0, 31, 31), tekPlusSingle, false, 2.5, 1.5, true,
                  true);
  const TColor shadow = ColorToRGB(clBtnShadow);
  // The centre is (15, 15): the box runs from 15 - 8 - 1 to 15 + 8 across
  // and from 15 - 8 to 15 + 8 down.
  EXPECT_EQ(canvas.Pixel(6, 15), shadow);
  EXPECT_EQ(canvas.Pixel(22, 15), shadow);
  EXPECT_EQ(canvas.Pixel(5, 15), clFuchsia);
  EXPECT_EQ(canvas.Pixel(23, 15), clFuchsia);
  EXPECT_EQ(canvas.Pixel(15, 7), shadow);
  EXPECT_EQ(canvas.Pixel(15, 23), shadow);
  EXPECT_EQ(canvas.Pixel(15, 6), clFuchsia);
}

// In the themed look a disabled element looks disabled: the system parts
// (check box, spin pair, combo button) as well as the own-drawn ones.
TEST(ButtonPaintingTest, ThemedDisabledElementsDifferFromEnabledOnes) {
  const struct {
    TButtonElementKindXo kind;
    const char* name;
  } kinds[] = {{bekCheckBox, "check box"},
               {bekUpDown, "up-down"},
               {bekDropDown, "drop-down"},
               {bekEllipsis, "ellipsis"}};
  auto draw = [](TButtonElementKindXo kind, bool flat, bool enabled) {
    Canvas c(17, 22);
    DrawEditButton(c.Bitmap.Canvas(), Rect(0, 0, 17, 22), clWindow, kind, 0, flat, false, enabled,
                   kCheckUnchecked);
    return c.Bitmap.Image().copy();
  };
  ASSERT_TRUE(ThemesEnabled());
  for (const auto& k : kinds)
    for (bool flat : {false, true})
      EXPECT_TRUE(draw(k.kind, flat, true) != draw(k.kind, flat, false))
          << "a disabled " << k.name << (flat ? " (flat)" : "") << " looks enabled";
}

// An image centred in its place, cut to it when larger, and shaded with
// the highlight colour when its row is selected.
TEST(ButtonPaintingTest, ImagesAreCentredCutToTheirPlaceAndShadedWhenSelected) {
  TImageList images(16, 16);
  TBitmap red(16, 16);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images.AddMasked(&red, clNone);

  Canvas wide(40, 40);
  DrawImageCentered(wide.Bitmap.Canvas(), Rect(0, 0, 40, 40), &images, 0, false);
  EXPECT_EQ(wide.Pixel(12, 12), clRed);
  EXPECT_EQ(wide.Pixel(27, 27), clRed);
  EXPECT_EQ(wide.Pixel(11, 12), clFuchsia);
  EXPECT_EQ(wide.Pixel(28, 27), clFuchsia);

  Canvas small(20, 20);
  DrawImageCentered(small.Bitmap.Canvas(), Rect(2, 2, 12, 12), &images, 0, false);
  EXPECT_EQ(small.Pixel(2, 2), clRed);
  EXPECT_EQ(small.Pixel(11, 11), clRed);
  EXPECT_EQ(small.Pixel(12, 11), clFuchsia);
  EXPECT_EQ(small.Pixel(1, 2), clFuchsia);

  Canvas selected(40, 40);
  DrawImageCentered(selected.Bitmap.Canvas(), Rect(0, 0, 40, 40), &images, 0, true);
  const TColor shaded = selected.Pixel(20, 20);
  EXPECT_NE(shaded, clRed) << "a selected image is not shaded";
  EXPECT_GT(GetBValue(shaded), 64) << "a selected image takes half the highlight colour";
  EXPECT_EQ(selected.Pixel(11, 20), clFuchsia);
}

// The themed look takes the colours of the desktop's palette: after the
// desktop changes its colours, the elements are drawn in the new ones.
TEST(ButtonPaintingTest, ThemedElementsFollowAChangeOfThePalette) {
  ASSERT_TRUE(ThemesEnabled());
  auto face = [] {
    Canvas canvas(17, 20);
    DrawEditButton(canvas.Bitmap.Canvas(), Rect(0, 0, 17, 20), clWindow, bekEllipsis, 0, false,
                   false, true, 0);
    return canvas.Pixel(4, 4);
  };
  const TColor before = face();
  const QPalette saved = QApplication::palette();
  QPalette red = saved;
  red.setColor(QPalette::Button, Qt::red);
  QApplication::setPalette(red);
  QApplication::processEvents();
  const TColor after = face();
  QApplication::setPalette(saved);
  QApplication::processEvents();
  EXPECT_NE(after, before) << "the button keeps the colours of the old palette";
  EXPECT_EQ(face(), before);
}

// Every kind in its normal, hot, pressed and disabled states, flat and not,
// classic and themed, in one picture for the eye.
TEST(ButtonPaintingTest, RendersEveryKindAndStateIntoOnePicture) {
  const TButtonElementKindXo kinds[] = {bekDropDown, bekEllipsis, bekUpDown,      bekCheckBox,
                                        bekPlus,     bekMinus,    bekAltDropDown, bekAltUpDown};
  const char* states[] = {"normal", "hot", "pressed", "disabled"};
  const char* names[] = {"drop-down", "ellipsis", "up-down",   "check box",
                         "plus",      "minus",    "alt. drop", "alt. up-down"};
  const Integer cellW = 34;
  const Integer cellH = 30;
  const Integer labelW = 70;
  const Integer columns = 4 * 2;
  TBitmap picture(labelW + columns * cellW * 2 + 10, 40 + 8 * cellH);
  TCanvas* canvas = picture.Canvas();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(Rect(0, 0, picture.Width(), picture.Height()));
  canvas->Font()->SetName("DejaVu Sans");
  canvas->Font()->SetSize(7);
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(labelW, 2, "classic");
  canvas->TextOut(labelW + columns * cellW + 10, 2, "themed");
  for (Integer s = 0; s < 4; ++s)
    for (Integer look = 0; look < 2; ++look) {
      canvas->TextOut(labelW + look * (columns * cellW + 10) + s * 2 * cellW, 16, states[s]);
    }
  for (Integer k = 0; k < 8; ++k) {
    const Integer y = 34 + k * cellH;
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(4, y + 4, names[k]);
    for (Integer look = 0; look < 2; ++look) {
      SetThemesEnabled(look == 1);
      for (Integer s = 0; s < 4; ++s)
        for (Integer flat = 0; flat < 2; ++flat) {
          const Integer x = labelW + look * (columns * cellW + 10) + (s * 2 + flat) * cellW;
          const Integer check = kinds[k] == bekCheckBox ? (s % 3) : 0;
          DrawEditButton(canvas, Rect(x, y, x + (flat ? 15 : 17), y + 22), clWindow, kinds[k],
                         s == 2 ? (kinds[k] == bekUpDown || kinds[k] == bekAltUpDown ? 2 : 1) : 0,
                         flat == 1, s == 1, s != 3, check);
        }
    }
  }
  SetThemesEnabled(true);
  const AnsiString file = AnsiString(ORVEK_BINARY_DIR) + "/edit_buttons.png";
  ASSERT_TRUE(picture.Image().save(QString::fromStdString(file)));
}

}  // namespace
