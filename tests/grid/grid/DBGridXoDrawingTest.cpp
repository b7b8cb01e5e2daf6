// The drawing routines that the grid's painters share, drawn on a white
// bitmap and read back by their ink: where a cell text lands for each
// alignment, a text taller than its cell kept inside it, images clipped only
// when they do not fit, text turned upward, and pictures fitted into a cell.
#include <gtest/gtest.h>

#include "grid/grid/DBGridXoDrawing.h"
#include "platform/runtime/CodePages.h"

namespace {

// The bounding box of the pixels that are not white.
struct TInk {
  // The box starts inside out, so the first inked pixel sets all four sides. Right and Bottom are
  // exclusive: one pixel at (3, 4) gives 3, 4, 4, 5. Any ink makes Right at least 1, hence the
  // test in Empty().
  Integer Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  bool Empty() const { return Right < 0; }
};

// Anything not exactly white counts, including the pale edge pixels of smoothed text.
TInk InkOf(TBitmap& bitmap) {
  TInk ink;
  for (Integer y = 0; y < bitmap.Height(); ++y)
    for (Integer x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Canvas()->Pixels(x, y) != clWhite) {
        ink.Left = std::min(ink.Left, x);
        ink.Top = std::min(ink.Top, y);
        ink.Right = std::max(ink.Right, x + 1);
        ink.Bottom = std::max(ink.Bottom, y + 1);
      }
  return ink;
}

// The brush stays white after the fill, so a background painted with it leaves no ink; the black
// font does.
std::unique_ptr<TBitmap> WhitePage(Integer width, Integer height) {
  auto page = std::make_unique<TBitmap>(width, height);
  page->Canvas()->Brush()->SetColor(clWhite);
  page->Canvas()->FillRect(Rect(0, 0, width, height));
  page->Canvas()->Font()->SetColor(clBlack);
  return page;
}

TEST(GridDrawing, CellTextByAlignment) {
  const AnsiString text = "Сумма 1 234,50"_a;
  const TRect cell = Rect(20, 5, 180, 35);
  struct Case {
    TAlignment alignment;
    Integer left;  // of the text's box, where the rule fixes it
    Integer right;
  };
  // Left-aligned text starts 4 pixels inside the cell, at 24, and right-aligned text ends 3 pixels
  // inside, at 177. A -1 marks a side that depends on the text's width and is not compared.
  for (const Case c : {Case{taLeftJustify, 20 + 4, -1}, Case{taRightJustify, -1, 180 - 3},
                       Case{taCenter, -1, -1}}) {
    auto page = WhitePage(200, 40);
    DrawCellText(page->Canvas(), cell, false, false, 0, 0, false, false, tlCenter, c.alignment,
                 text, 2, 4);
    const Integer width = page->Canvas()->TextWidth(text);
    const TInk ink = InkOf(*page);
    ASSERT_FALSE(ink.Empty()) << static_cast<int>(c.alignment);
    // The ink may start or end a pixel inside the text's box.
    if (c.left >= 0) {
      EXPECT_NEAR(ink.Left, c.left, 1) << static_cast<int>(c.alignment);
    }
    if (c.right >= 0) {
      EXPECT_NEAR(ink.Right, c.right, 1) << static_cast<int>(c.alignment);
    }
    if (c.alignment == taCenter) {
      // 100 is the middle of the cell, (20 + 180) / 2, and the text's box starts half its width to
      // the left of it.
      EXPECT_NEAR(ink.Left, 100 - width / 2, 1);
    }
    EXPECT_GE(ink.Top, cell.Top) << static_cast<int>(c.alignment);
    EXPECT_LE(ink.Bottom, cell.Bottom) << static_cast<int>(c.alignment);
  }
}

TEST(GridDrawing, AWrappedTextTallerThanItsCellStaysInside) {
  auto page = WhitePage(120, 60);
  // The text needs several lines, far more than 16 pixels of height. The page leaves 20 pixels
  // above the cell and 24 below, so lines that spill out would show as ink. With margins of 2 the
  // ink must stay within 12 to 108 across and 22 to 34 down.
  const TRect cell = Rect(10, 20, 110, 36);
  DrawCellText(page->Canvas(), cell, false, false, 0, 0, false, true, tlCenter, taLeftJustify,
               "Общество с ограниченной ответственностью Ромашка и партнёры"_a, 2, 2);
  const TInk ink = InkOf(*page);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.Top, cell.Top + 2);
  EXPECT_LE(ink.Bottom, cell.Bottom - 2);
  EXPECT_GE(ink.Left, cell.Left + 2);
  EXPECT_LE(ink.Right, cell.Right - 2);
}

TEST(GridDrawing, AnImageIsClippedOnlyWhenItDoesNotFit) {
  // A solid colour makes the ink box equal to the area drawn.
  TBitmap picture(40, 40);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(Rect(0, 0, 40, 40));
  const TRect page = Rect(0, 0, 100, 60);
  struct Case {
    const char* what;
    TRect clip, cell;
    TAlignment alignment;
    TRect ink;  // empty: nothing drawn
  };
  // The 40 by 40 picture is cut to the 20 by 20 cell in the first case. In the second it fits: its
  // right side meets 90, so it starts at 50, and (60 - 40) / 2 puts its top at 10. In the third
  // the clip ends at 5 and the cell starts at 50, so nothing may appear.
  for (const Case& c :
       {Case{"larger, centred", page, Rect(10, 10, 30, 30), taCenter, Rect(10, 10, 30, 30)},
        Case{"fits, right", page, Rect(0, 0, 90, 60), taRightJustify, Rect(50, 10, 90, 50)},
        Case{"outside the clip", Rect(0, 0, 5, 5), Rect(50, 10, 90, 50), taCenter, TRect{}}}) {
    auto bitmap = WhitePage(100, 60);
    DrawCellImage(nullptr, &picture, bitmap->Canvas(), c.clip, c.alignment, 0, 0, c.cell);
    const TInk ink = InkOf(*bitmap);
    if (c.ink.Right == 0) {
      EXPECT_TRUE(ink.Empty()) << c.what;
      continue;
    }
    EXPECT_EQ(Rect(ink.Left, ink.Top, ink.Right, ink.Bottom), c.ink) << c.what;
  }
}

TEST(GridDrawing, VerticalTextRunsUpFromTheBottom) {
  auto page = WhitePage(60, 200);
  TCanvas* canvas = page->Canvas();
  // MakeVerticalFont replaces this name with another, so finding it unchanged after the drawing
  // shows that the canvas got its own font back.
  canvas->Font()->SetName("Default");
  canvas->Font()->SetSize(10);
  const AnsiString text = "Итого за квартал"_a;
  const TRect cell = Rect(5, 5, 55, 195);
  // With the fourth argument true the call only measures: it returns the extent and must leave the
  // page white for the real drawing below.
  const Integer extent =
      WriteVerticalText(canvas, cell, false, true, false, tlBottom, taLeftJustify, text, 4, 2);
  EXPECT_GE(extent, canvas->TextWidth(text));
  EXPECT_TRUE(InkOf(*page).Empty()) << "measuring drew";
  WriteVerticalText(canvas, cell, false, false, false, tlBottom, taLeftJustify, text, 4, 2);
  const TInk ink = InkOf(*page);
  ASSERT_FALSE(ink.Empty());
  // Upright text would be much wider than tall; turned, its height must exceed three times its
  // width. Its start lies at the bottom, 4 pixels inside the cell, near 191.
  EXPECT_GT(ink.Bottom - ink.Top, 3 * (ink.Right - ink.Left)) << "not turned";
  EXPECT_NEAR(ink.Bottom, cell.Bottom - 4, 3);
  EXPECT_EQ(canvas->Font()->Name(), "Default") << "the font was not restored";
  TFont turned;
  MakeVerticalFont(canvas->Font(), &turned);
  EXPECT_EQ(turned.Name(), "MS Sans Serif");
}

TEST(GridDrawing, PicturesFitTheirCellKeepingTheirShape) {
  const TRect cell = Rect(0, 0, 100, 50);
  struct Case {
    Integer width, height;
    TRect fitted;
  };
  // A small picture is centred and not enlarged: (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20. A 200
  // by 50 one is halved to 100 by 25, and the 25 spare rows put its top at 12 by whole division. A
  // 50 by 100 one becomes 25 by 50, with its left at 37.
  for (const Case& c : {Case{20, 10, Rect(40, 20, 60, 30)}, Case{200, 50, Rect(0, 12, 100, 37)},
                        Case{50, 100, Rect(37, 0, 62, 50)}})
    EXPECT_EQ(FitPictureRect(cell, c.width, c.height), c.fitted) << c.width << "x" << c.height;
}

}  // namespace
