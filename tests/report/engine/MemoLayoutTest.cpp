/*
 * Draws memo objects on a white bitmap and judges their layout by where ink appears, and also
 * checks computed sizes and text split over parts. Memo builds an object at (10,10) in Arial 10,
 * TInk draws it and measures its ink, and WrappedCount gives its number of lines. The expected
 * figures rest on that position and on a line height of 15.28 pixels, so a change of font or
 * bounds shifts them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/runtime/Streams.h"
#include "report/engine/ktxDrawText.h"
#include "report/engine/ktxMemoView.h"

namespace {

const WideString kParagraph =
    u"Поступление денежных средств от покупателя по договору поставки товаров за первый квартал";

std::unique_ptr<TktxMemoView> Memo(const WideString& text, Extended width, Extended height) {
  auto memo = std::make_unique<TktxMemoView>(nullptr);
  memo->Font()->SetName("Arial");
  memo->Font()->SetSize(10);
  memo->Font()->SetColor(clBlack);
  memo->SetBounds(10, 10, width, height);
  memo->SetText(text);
  return memo;
}

// The bounding box of everything not white after drawing the memo at scale
// 1 on a white bitmap, kept in the build folder under name.
class TInk {
 public:
  TInk(TktxMemoView* memo, const char* name, Integer width = 220, Integer height = 140)
      : FBitmap(width, height) {
    FBitmap.Canvas()->Brush()->SetColor(clWhite);
    FBitmap.Canvas()->FillRect(TRect{0, 0, width, height});
    // Scale 1 without an offset makes bitmap pixels equal to object units, so the ink compares
    // directly with the bounds.
    memo->Draw(FBitmap.Canvas(), 1, 1, 0, 0);
    TFileStream file(AnsiString(ORVEK_BINARY_DIR) + "/report-text-" + name + ".bmp", fmCreate);
    FBitmap.SaveToStream(&file);
    for (Integer y = 0; y < height; ++y)
      for (Integer x = 0; x < width; ++x)
        if (FBitmap.Canvas()->Pixels(x, y) != clWhite) {
          Box.Left = std::min(Box.Left, x);
          Box.Top = std::min(Box.Top, y);
          Box.Right = std::max(Box.Right, x);
          Box.Bottom = std::max(Box.Bottom, y);
        }
  }
  // The ink's horizontal extent within rows top..bottom.
  std::pair<Integer, Integer> Columns(Integer top, Integer bottom) {
    Integer from = 100000, to = -1;
    for (Integer y = top; y <= bottom; ++y)
      for (Integer x = 0; x < FBitmap.Width(); ++x)
        if (FBitmap.Canvas()->Pixels(x, y) != clWhite) {
          from = std::min(from, x);
          to = std::max(to, x);
        }
    return {from, to};
  }
  // Starts inside out, so the first ink pixel sets all four sides; without ink Right stays -1,
  // which an ASSERT_GE on Right catches. Right and Bottom are the last inked pixels, not one past
  // them.
  TRect Box{100000, 100000, -1, -1};
  TColor At(Integer x, Integer y) { return FBitmap.Canvas()->Pixels(x, y); }

 private:
  TBitmap FBitmap;
};

// Counts CR LF pairs, which equals the number of lines because the last line ends in one too.
Integer WrappedCount(TktxMemoView* memo) {
  const WideString text = memo->GetDisplayedText(true);
  Integer count = 0;
  for (size_t at = text.find(u"\r\n"); at != WideString::npos; at = text.find(u"\r\n", at + 2))
    ++count;
  return count;
}

}  // namespace

TEST(MemoLayout, AlignmentPlacesTheTextInsideTheObject) {
  struct TCase {
    TktxHAlign Align;
    const char* Name;
  };
  for (const TCase& c :
       {TCase{haLeft, "left"}, TCase{haRight, "right"}, TCase{haCenter, "center"}}) {
    // The object spans x 10 to 200 and y 10 to 40, so its centre is 10 + 190 / 2 = 105 across and
    // 10 + 30 / 2 = 25 down. Alignment is set before TInk, whose constructor does the drawing.
    auto memo = Memo(u"Итого за квартал", 190, 30);
    memo->HAlign = c.Align;
    memo->VAlign = vaCenter;
    TInk ink(memo.get(), c.Name);
    ASSERT_GE(ink.Box.Right, 0) << c.Name;
    EXPECT_GE(ink.Box.Left, 10);
    EXPECT_LE(ink.Box.Right, 200);
    EXPECT_GE(ink.Box.Top, 11);
    EXPECT_LE(ink.Box.Bottom, 40);
    const Integer middle = (ink.Box.Left + ink.Box.Right) / 2;
    if (c.Align == haLeft) {
      EXPECT_LE(ink.Box.Left, 15);
    }
    if (c.Align == haRight) {
      EXPECT_GE(ink.Box.Right, 194);
    }
    if (c.Align == haCenter) {
      EXPECT_NEAR(105, middle, 4);
    }
    EXPECT_NEAR(25, (ink.Box.Top + ink.Box.Bottom) / 2, 4);  // centred vertically
  }
}

TEST(MemoLayout, RotatedTextRunsUpwards) {
  auto memo = Memo(u"Сумма", 30, 100);
  memo->SetRotation(90);
  TInk ink(memo.get(), "rotated");
  ASSERT_GE(ink.Box.Right, 0);
  EXPECT_GT(ink.Box.Bottom - ink.Box.Top, 2 * (ink.Box.Right - ink.Box.Left));
  EXPECT_GE(ink.Box.Left, 10);
  EXPECT_LE(ink.Box.Right, 40);
  EXPECT_GE(ink.Box.Bottom, 100);  // starts at the bottom
}

TEST(MemoLayout, ObliqueBottomAlignedAndUnderlinedTexts) {
  // At 45 degrees the line runs from the lower left corner upwards; the
  // rectangle holds it when it is about as high as it is wide.
  auto oblique = Memo(u"Итого к оплате", 150, 160);
  oblique->SetRotation(45);
  // The object reaches down to y 170, past the default bitmap height of 140.
  TInk slanted(oblique.get(), "oblique", 220, 200);
  ASSERT_GE(slanted.Box.Right, 0);
  EXPECT_GT(slanted.Box.Bottom - slanted.Box.Top, 40);  // it climbs as it goes right
  EXPECT_GT(slanted.Box.Right - slanted.Box.Left, 40);
  EXPECT_GE(slanted.Box.Left, 10);
  EXPECT_LE(slanted.Box.Bottom, 171);
  EXPECT_GT(slanted.Box.Bottom, 100);

  auto bottom = Memo(u"Подпись", 150, 100);
  bottom->VAlign = vaBottom;
  TInk low(bottom.get(), "bottom");
  EXPECT_GT(low.Box.Top, 80);
  EXPECT_LE(low.Box.Bottom, 110);

  // Rules fall 15.28, 30.56 and 45.84 pixels down within the height of 60; a fourth at 61.12 would
  // be outside. So two lines of text get three rules.
  auto ruled = Memo(u"Первая строка\r\nВторая строка", 150, 60);
  ruled->Underlines = true;
  ruled->Frame()->SetColor(clBlue);
  TInk lines(ruled.get(), "underlines");
  // Rules in the frame colour under each line, across the whole object
  // (descenders of the text may cross them).
  auto blueRow = [&](Integer y) {
    Integer blue = 0;
    for (Integer x = 12; x < 158; ++x)
      blue += lines.At(x, y) == clBlue ? 1 : 0;
    return blue > 130;
  };
  Integer rules = 0;
  for (Integer y = 10; y < 70; ++y)
    rules += blueRow(y) ? 1 : 0;
  EXPECT_EQ(3, rules);  // 15.28 pixels apart while inside the object
}

TEST(MemoLayout, ClippedTextStaysInItsRectangle) {
  auto memo = Memo(u"Очень длинная строка без переноса слов", 60, 20);
  memo->WordWrap = false;
  TInk ink(memo.get(), "clipped");
  EXPECT_LE(ink.Box.Right, 70);
  memo->Clipped = false;
  // The object's right edge is at 70, so ink beyond 100 shows text running on once clipping is
  // off.
  TInk free(memo.get(), "unclipped");
  EXPECT_GT(free.Box.Right, 100);
}

TEST(MemoLayout, JustifiedLinesFillTheWidthExceptParagraphEnds) {
  auto memo = Memo(kParagraph, 150, 100);
  memo->HAlign = haBlock;
  const Integer lines = WrappedCount(memo.get());
  ASSERT_GE(lines, 3);
  TInk ink(memo.get(), "justified");
  const Integer step = 15;  // 15.28 pixels a line
  // The rows read stop short of the next line to keep its ink out. With 4 lines lastTop is 11 + 45
  // = 56, and rows 57 to 69 are read.
  const auto firstLine = ink.Columns(12, 11 + step - 2);
  EXPECT_LE(firstLine.first, 14);
  EXPECT_GE(firstLine.second, 155);
  const Integer lastTop = 11 + Integer((lines - 1) * 15.28);
  const auto lastLine = ink.Columns(lastTop + 1, lastTop + step - 2);
  EXPECT_LT(lastLine.second, 150);
}

TEST(MemoLayout, CalcHeightAndWidthFollowTheWrappedLines) {
  auto memo = Memo(kParagraph, 120, 20);
  const Integer lines = WrappedCount(memo.get());
  ASSERT_GE(lines, 3);
  // For 5 lines this is 76.4 + 2 = 78.4, rounded to 78; the frame below adds 2.5, so 80.9 gives
  // 81.
  EXPECT_EQ(Extended(std::lround(lines * 15.28 + 2)), memo->CalcHeight());
  memo->Frame()->Typ = TktxFrameTypes{ftTop, ftBottom};
  memo->Frame()->SetWidth(3);
  EXPECT_EQ(Extended(std::lround(lines * 15.28 + 2 + 1 + 1.5)), memo->CalcHeight());
  auto oneLine = Memo(kParagraph, 120, 20);
  oneLine->SetAutoWidth(true);
  EXPECT_EQ(Extended(std::lround(15.28 + 2)), oneLine->CalcHeight());  // no wrap at 10000
  const Extended width = memo->CalcWidth();
  EXPECT_GT(width, 300);  // one line: nothing wraps at 10000 pixels

  auto autoWidth = Memo(u"Доход", 200, 20);
  autoWidth->SetAutoWidth(true);
  autoWidth->HAlign = haRight;
  // CalcWidth is read first because drawing resizes an auto-width object. Right-aligned, it keeps
  // its right edge at 10 + 200 = 210 and moves Left instead.
  const Extended expected = autoWidth->CalcWidth();
  TInk ink(autoWidth.get(), "autowidth");
  EXPECT_NEAR(double(expected), double(autoWidth->Width()), 1);
  EXPECT_NEAR(210, double(autoWidth->Left() + autoWidth->Width()), 0.001);  // right edge kept
}

TEST(MemoLayout, DrawPartKeepsWhatFitsAndCarriesTheParagraphBreak) {
  // The height holds two lines (30.56), the 2 that CalcHeight also adds, and 1 to spare, so less
  // than a line is left over.
  auto memo = Memo(kParagraph, 120, 2 * 15.28 + 2 + 1);
  const Integer lines = WrappedCount(memo.get());
  ASSERT_GE(lines, 4);
  // InitPart comes before the first DrawPart. DrawPart returns the unused height, cuts the text to
  // what fits and leaves the rest in PartText; LastParaBreak tells that the cut fell inside a
  // paragraph.
  memo->InitPart();
  const Extended unused = memo->DrawPart();
  EXPECT_GT(unused, 0);
  EXPECT_LT(unused, 15.28);
  EXPECT_EQ(2, WrappedCount(memo.get()));
  EXPECT_TRUE(memo->LastParaBreak);
  ASSERT_FALSE(memo->PartText.empty());
  EXPECT_NE(u' ', memo->PartText[0]);
  EXPECT_EQ(kParagraph.size(),
            (memo->Text().substr(0, memo->Text().size() - 2) + u" " + memo->PartText).size() -
                2);  // nothing lost: kept text, the break's blank and the rest

  TktxMemoView source(nullptr);
  // Diff also changes the object: once LastParaBreak is written out, the mark moves to
  // FirstParaBreak, so the order of these checks matters.
  const AnsiString diff = memo->Diff(&source);
  EXPECT_NE(AnsiString::npos, diff.find("LastParaBreak=\"1\""));
  EXPECT_TRUE(memo->FirstParaBreak);  // the next part continues the paragraph
  EXPECT_FALSE(memo->LastParaBreak);

  auto low = Memo(kParagraph, 120, 10);  // not one line fits
  low->InitPart();
  EXPECT_EQ(10, low->DrawPart());
}

TEST(MemoLayout, FlowToHandsTheRestOn) {
  auto first = Memo(kParagraph, 120, 2 * 15.28 + 3);
  auto next = Memo(u"", 120, 100);
  first->AllowExpressions = false;
  // GetData keeps the two lines that fit and passes the rest, along with the AllowExpressions
  // setting, to the linked object. The paragraph's last word shows where the rest went.
  first->SetFlowTo(next.get());
  first->GetData();
  EXPECT_EQ(2, WrappedCount(first.get()));
  EXPECT_FALSE(next->AllowExpressions);
  EXPECT_NE(WideString::npos, (first->Text() + next->Text()).find(u"квартал"));
  EXPECT_EQ(WideString::npos, first->Text().find(u"квартал"));
}

// Each line is drawn in the format its own first character carries, not in
// the format the line before it ended in.
TEST(MemoLayout, ALineStartsInTheFormatOfItsFirstCharacter) {
  struct TCase {
    const char* Name;
    WideString Text;
    Extended Width;
    bool FirstRed, SecondRed;
  };
  const WideString red = u"<font color=\"#FF0000\">Красный</font>";
  // The third case wraps without a break in the text: at width 60 the red word starts line two
  // right after a black line.
  const TCase cases[] = {
      {"red-then-black", red + u"\r\nЧёрный", 200, true, false},
      {"black-then-red", u"Чёрный\r\n" + red, 200, false, true},
      {"wrapped-red-word", u"Чёрный " + red, 60, false, true},
  };
  for (const TCase& c : cases) {
    auto memo = Memo(c.Text, c.Width, 60);
    // Set before the lines are counted, or the tags would be wrapped as ordinary text.
    memo->AllowHTMLTags = true;
    ASSERT_EQ(2, WrappedCount(memo.get())) << c.Name;
    TInk ink(memo.get(), c.Name);
    // Lines of 15.28 pixels from y 11.
    const auto redIn = [&ink](Integer top, Integer bottom) {
      Integer n = 0;
      for (Integer y = top; y <= bottom; ++y)
        for (Integer x = 0; x < 220; ++x) {
          const TColor color = ink.At(x, y);
          // Red is the low byte of TColor. The limits let softened letter edges count but rule out
          // white, whose green is 255, and black, whose red is 0.
          n += (color & 0xFF) > 150 && ((color >> 8) & 0xFF) < 110 && ((color >> 16) & 0xFF) < 110;
        }
      return n;
    };
    // Rows 11 to 26 hold the first line and 27 to 42 the second; asking for more than 20 red
    // pixels keeps a few stray ones from counting.
    EXPECT_EQ(c.FirstRed, redIn(11, 26) > 20) << c.Name;
    EXPECT_EQ(c.SecondRed, redIn(27, 42) > 20) << c.Name;
  }
}
