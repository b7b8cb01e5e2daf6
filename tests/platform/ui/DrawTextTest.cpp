// DrawText layout: word breaks, measured rectangles, ellipses and prefixes.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>

#include "RenderHelper.h"

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/WidgetBridge.h"

namespace {

struct DrawTextFixture : testing::Test {
  DrawTextFixture() : Bitmap(300, 200) {
    Canvas = Bitmap.Canvas();
    Canvas->Font()->SetName("Arial");
    // A negative height sets the character height without internal leading, so the line height has
    // to be measured below and not taken as 14.
    Canvas->Font()->SetHeight(-14);
    LineHeight = Canvas->TextHeight("Ay");
  }

  // Greedy word wrap measured with TextWidth, as the expected line count.
  int Lines(const AnsiString& text, int width) {
    // Counts the lines closed so far. With room for two words, "aa bb cc" puts "aa bb" on one
    // line, closes it when "cc" no longer fits, and returns 2.
    int lines = 0;
    AnsiString line;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find(' ', pos);
      if (end == AnsiString::npos)
        end = text.size();
      AnsiString word = text.substr(pos, end - pos);
      AnsiString trial = line.empty() ? word : line + " " + word;
      // An empty line takes its word unmeasured, so a word wider than width gets a line to itself
      // and no blank line is counted before it.
      if (!line.empty() && Canvas->TextWidth(trial) > width) {
        ++lines;
        line = word;
      } else {
        line = trial;
      }
      // Steps over the space. After the last word this gives text.size() + 1, which ends the loop.
      pos = end + 1;
    }
    // The loop counts a line only when the next one begins, so the last line is added here; empty
    // text gives 0.
    return lines + (line.empty() ? 0 : 1);
  }

  // The canvas belongs to this bitmap, so both must live equally long. The pixel loops in the
  // tests repeat its size of 300 by 200.
  TBitmap Bitmap;
  TCanvas* Canvas;
  Integer LineHeight;
};

}  // namespace

TEST_F(DrawTextFixture, WordBreakCalcRectGivesStableLinesAndHeights) {
  const AnsiString text =
      "Остаток на начало периода переносится в книгу учёта доходов и расходов"_a;
  Integer longestWord = Canvas->TextWidth("переносится"_a);
  for (int width : {60, 120, 200, 1000}) {
    // The rectangle starts away from the origin and without height, so a size mistaken for a
    // coordinate, or a bottom edge left alone, fails the checks.
    TRect r = Rect(10, 10, 10 + width, 10);
    Integer height = DrawText(Canvas, text, -1, r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    int lines = Lines(text, width);
    EXPECT_EQ(height, lines * LineHeight) << width;
    EXPECT_EQ(r.Bottom - r.Top, height) << width;
    // Words stay whole, so the measured width may pass the requested one, but by no more than the
    // longest word needs.
    EXPECT_LE(r.Right - r.Left, std::max(width, longestWord)) << width;
  }
  // Breaks inside the text start new lines; a word wider than the rectangle
  // widens the measured rectangle and stays whole.
  TRect r = Rect(0, 0, 40, 0);
  // "\r\n" counts as one break and a lone "\n" as another, which makes three lines of one letter
  // each.
  EXPECT_EQ(DrawText(Canvas, "а\r\nб\nв"_a, -1, r, DT_WORDBREAK | DT_CALCRECT), 3 * LineHeight);
  r = Rect(0, 0, 40, 0);
  DrawText(Canvas, "Сверхдлинноеслово"_a, -1, r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(r.Right, Canvas->TextWidth("Сверхдлинноеслово"_a));
  EXPECT_EQ(r.Bottom, LineHeight);
  r = Rect(0, 0, 40, 0);
  EXPECT_EQ(DrawText(Canvas, "", -1, r, DT_CALCRECT), 0);
}

TEST_F(DrawTextFixture, SingleLineAlignmentEllipsisAndPrefix) {
  TRect r = Rect(0, 0, 200, 40);
  // When measuring, DT_VCENTER must not shift the result: the 200 by 40 rectangle shrinks to the
  // text, and the return value is one line height, not the bottom of a line centred in 40 pixels.
  Integer bottom = DrawText(Canvas, "Итог"_a, -1, r, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT);
  EXPECT_EQ(r.Right, Canvas->TextWidth("Итог"_a));
  EXPECT_EQ(bottom, LineHeight);

  // "&" underlines the next letter and takes no room; "&&" is one "&".
  r = Rect(0, 0, 200, 40);
  DrawText(Canvas, "&Файл"_a, -1, r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.Right, Canvas->TextWidth("Файл"_a));
  r = Rect(0, 0, 200, 40);
  DrawText(Canvas, "A&&B", -1, r, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(r.Right, Canvas->TextWidth("A&B"));
  r = Rect(0, 0, 200, 40);
  // With DT_NOPREFIX both ampersands are ordinary text, so all four characters are measured.
  DrawText(Canvas, "A&&B", -1, r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(r.Right, Canvas->TextWidth("A&&B"));

  AnsiString text = "Очень длинное наименование организации"_a;
  r = Rect(0, 0, 100, 20);
  // DT_MODIFYSTRING writes the shortened text back into text, which lets the checks below look at
  // what was cut: the start survives, the dots end it, and the whole fits the 100 pixels of r.
  DrawTextModify(Canvas, text, r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  ASSERT_GT(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), "...");
  EXPECT_LE(Canvas->TextWidth(text), 100);
  EXPECT_EQ(text.substr(0, 5), "Очень"_a);

  // Right alignment ends the text at the right edge; nothing is drawn
  // outside the rectangle unless DT_NOCLIP.
  Canvas->Brush()->SetColor(clWhite);
  Canvas->FillRect(Rect(0, 0, 300, 200));
  // The clear brush keeps the text from painting a background, so each pixel that is not white is
  // ink.
  Canvas->Brush()->SetStyle(bsClear);
  r = Rect(50, 50, 150, 70);
  // Eighteen W's are wider than the 100-pixel box. Aligned right, they run over its left edge,
  // where only clipping keeps the pixels white.
  DrawText(Canvas, "WWWWWWWWWWWWWWWWWW", -1, r, DT_SINGLELINE | DT_RIGHT);
  QImage image = Bitmap.Image().convertToFormat(QImage::Format_RGB32);
  bool right = false;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      // The mask drops the top byte, which holds no colour in this format.
      bool white = (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
      // The right and bottom edges are exclusive: the box covers x from 50 to 149 and y from 50 to
      // 69.
      if (x < 50 || x >= 150 || y < 50 || y >= 70) {
        ASSERT_TRUE(white) << x << "," << y;
      }
      if (!white && x >= 140)
        right = true;
    }
  EXPECT_TRUE(right);
}

TEST_F(DrawTextFixture, ExpandTabsAndMarginsMoveText) {
  DRAWTEXTPARAMS params;
  params.iTabLength = 4;
  params.iLeftMargin = 5;
  params.iRightMargin = 7;
  TRect r = Rect(0, 0, 300, 0);
  DrawTextEx(Canvas, "a\tb", -1, r, DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT, &params);
  // Tab stops are counted in average character widths. With a width of 6 the first stop is at 24;
  // "a" ends before it, so "b" starts there, and the right edge is 5 + 24 + the width of "b" + 7.
  Integer tab = 4 * Canvas->Font()->TextMetric().tmAveCharWidth;
  EXPECT_EQ(r.Right, 5 + tab + Canvas->TextWidth("b") + 7);
  // The tab counts as one character of the three drawn.
  EXPECT_EQ(params.uiLengthDrawn, 3u);
}

// The faces the forms name, at the sizes they use: a text drawn into a
// rectangle as wide as its measured width shows whole, right-aligned as the
// captions are, and its ink reaches that width's end: what is measured is
// what is painted.
TEST(DrawTextFacesTest, MeasuredWidthHoldsThePaintedText) {
  const AnsiString texts[] = {"При исчислении НБ"_a, "Операции за период"_a, "Справочники"_a,
                              "Wj Шщ"_a};
  TBitmap bitmap(400, 40);
  TCanvas* canvas = bitmap.Canvas();
  for (const char* face : {"Arial", "Tahoma", "Verdana", "MS Sans Serif", "Courier New"})
    for (Integer size : {8, 10})
      for (bool bold : {false, true})
        for (const AnsiString& text : texts) {
          // The loops make 80 combinations, so a failure has to name its face, size, weight and
          // text.
          SCOPED_TRACE(std::string(face) + " " + std::to_string(size) + (bold ? " bold " : " ") +
                       ToQString(text).toStdString());
          canvas->Font()->SetName(face);
          canvas->Font()->SetSize(size);
          canvas->Font()->SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{});
          const Integer width = canvas->TextWidth(text);
          TRect calc = Rect(0, 0, 400, 0);
          DrawText(canvas, text, -1, calc, DT_SINGLELINE | DT_CALCRECT);
          EXPECT_EQ(calc.Right, width);
          // The bitmap is reused, so the ink of the previous combination must be painted over
          // first.
          canvas->Brush()->SetStyle(bsSolid);
          canvas->Brush()->SetColor(clWhite);
          canvas->FillRect(Rect(0, 0, 400, 40));
          canvas->Brush()->SetStyle(bsClear);
          TRect box = Rect(100, 5, 100 + width, 35);
          DrawText(canvas, text, -1, box, DT_SINGLELINE | DT_RIGHT);
          const QImage image = bitmap.Image().convertToFormat(QImage::Format_RGB32);
          // Both start values lie outside the bitmap, so a text that paints nothing fails the
          // checks on left and right.
          int left = 400, right = -1;
          for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 400; ++x)
              if (qGray(image.pixel(x, y)) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
              }
          // The slack allows for the blank space at the sides of the outer letters. For a width of
          // 90 the ink must begin between 100 and 102 and end between 186 and 189.
          EXPECT_GE(left, 100);
          EXPECT_LE(left, 102);
          EXPECT_LT(right, 100 + width);
          EXPECT_GE(right, 100 + width - 4);
        }
}

// An autosized label shows its whole caption, also after its form's font
// changes to a wider face: its width is the width of the text it paints.
TEST(DrawTextFacesTest, AutosizedLabelShowsItsWholeCaption) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetClientSize(300, 60);
  form->SetColor(clWhite);
  form->Font()->SetName("MS Sans Serif");
  form->Font()->SetSize(8);
  auto* label = new TLabel(form.get());
  label->SetParent(form.get());
  // Too narrow for the caption on purpose: autosizing has to replace the 20.
  label->SetBounds(10, 10, 20, 16);
  label->SetCaption("Операции за период"_a);
  // Changed after the caption is set, so the label has to measure itself again for a font it takes
  // from the form.
  form->Font()->SetName("Verdana");
  form->Show();
  // Used only for measuring, so one pixel is enough.
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(label->Font());
  EXPECT_EQ(label->Width(), measure.Canvas()->TextWidth(label->Caption()));
  const QImage image = RenderControl(form.get());
  // The label's position counts from the client area, so the scan starts at that corner of the
  // image and subtracts it again.
  const QPoint client = form->Handle()->ClientRectInWidget().topLeft();
  int left = image.width(), right = -1;
  for (int y = client.y(); y < client.y() + 60; ++y)
    for (int x = client.x(); x < client.x() + 300; ++x)
      if (qGray(image.pixel(x, y)) < 160) {
        left = std::min(left, x - client.x());
        right = std::max(right, x - client.x());
      }
  EXPECT_GE(left, label->Left());
  EXPECT_LE(left, label->Left() + 2);
  EXPECT_LT(right, label->Left() + label->Width());
  EXPECT_GE(right, label->Left() + label->Width() - 4);
}
