/*
 * Checks the designer's small controls one at a time: ruler marks, the colour palette, the colour
 * and line pickers, the popup window and the scroll box. Rulers are tested through the list of
 * marks they compute, not through painted pixels. The pickers are fed client coordinates through
 * DoMouse, which moves the highlight, and Choose, which takes the value and raises the event.
 * Popups free themselves while messages are processed, so tests that close a heap-allocated one
 * pump the queue before they end.
 */
#include <gtest/gtest.h>

#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "platform/ui/StdCtrls.h"
#include "report/designer/ktxPopupForm.h"
#include "report/designer/ktxRuler.h"
#include "report/designer/ktxScrollBox.h"
#include "report/designer/ktxSelectors.h"

namespace {

struct TRulerCase {
  const char* name;
  TktxRulerUnits units;
  Extended scale;
  // The first marks of each kind: their pixel and, for labels, the text.
  Integer firstLabel;
  const char* firstLabelText;
  Integer firstHalf;   // -1: none drawn
  Integer firstShort;  // -1: none drawn
};

// Keeps the order of the input, so element 0 is the first mark of that kind along the ruler.
std::vector<TktxRulerMark> MarksOf(TktxRulerMarkKind kind, const std::vector<TktxRulerMark>& all) {
  std::vector<TktxRulerMark> out;
  for (const TktxRulerMark& m : all)
    if (m.Kind == kind)
      out.push_back(m);
  return out;
}

TEST(Ruler, TicksAndLabelsFollowUnitsAndScale) {
  // Positions are the unit in pixels times the scale, rounded. At 1.5 a centimetre is 56.7 pixels:
  // label at 57, half at 28 and the first millimetre at 5.67, so 6. At 0.25 it is 9.4 pixels, too
  // narrow even for the half mark.
  const TRulerCase cases[] = {
      // A centimetre (37.8 px) is too narrow for millimetre ticks.
      {"cm 1", ruCM, 1, 38, "1", 19, -1},          {"cm 1.5", ruCM, 1.5, 57, "1", 28, 6},
      {"cm 0.25", ruCM, 0.25, 9, "1", -1, -1},     {"inch 1", ruInches, 1, 96, "1", 48, 10},
      {"pixels", ruPixels, 1, 100, "100", 50, -1},
  };
  TForm form(nullptr);
  TktxRuler ruler(&form);
  ruler.SetParent(&form);
  ruler.SetBounds(0, 0, 800, 22);
  for (const TRulerCase& c : cases) {
    ruler.SetUnits(c.units);
    ruler.SetScale(c.scale);
    const auto marks = ruler.Marks(MeasureCanvas());
    const auto labels = MarksOf(rmLabel, marks), halves = MarksOf(rmHalf, marks),
               shorts = MarksOf(rmShort, marks);
    // Stops here when there are no labels, because labels[0] is read next.
    ASSERT_FALSE(labels.empty()) << c.name;
    EXPECT_EQ(labels[0].Pos, c.firstLabel) << c.name;
    EXPECT_EQ(labels[0].Label, c.firstLabelText) << c.name;
    EXPECT_EQ(halves.empty() ? -1 : halves[0].Pos, c.firstHalf) << c.name;
    EXPECT_EQ(shorts.empty() ? -1 : shorts[0].Pos, c.firstShort) << c.name;
  }
  // Labels count on: 1, 2, 3 ... for a centimetre ruler.
  ruler.SetUnits(ruCM);
  ruler.SetScale(1);
  const auto labels = MarksOf(rmLabel, ruler.Marks(MeasureCanvas()));
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[2].Label, "3");
  // Each position is rounded from the exact value: 3 * 37.795 = 113.4 gives 113, whereas adding up
  // rounded steps of 38 would give 114.
  EXPECT_EQ(labels[2].Pos, 113);
}

TEST(Ruler, OffsetStartAndMarker) {
  TForm form(nullptr);
  TktxRuler ruler(&form);
  ruler.SetParent(&form);
  ruler.SetBounds(0, 0, 400, 22);
  ruler.SetUnits(ruCM);
  ruler.SetOffset(22);
  ruler.SetStart(30);
  // Scrolled by 30 pixels: the first centimetre label sits at 22 - 30 + 38.
  const auto marks = ruler.Marks(MeasureCanvas());
  for (const TktxRulerMark& m : marks)
    EXPECT_GE(m.Pos, 22);
  EXPECT_EQ(MarksOf(rmLabel, marks).at(0).Pos, 30);
  ruler.SetPosition(1);  // 1 cm
  // One centimetre lands on the same pixel as its label, 22 - 30 + 38 = 30. Position 0 would fall
  // at -8, before the offset, and is reported as -1.
  EXPECT_EQ(ruler.MarkerPos(), 30);
  ruler.SetPosition(0);
  EXPECT_EQ(ruler.MarkerPos(), -1);

  // A left ruler runs downwards over character cells of 17 pixels.
  ruler.SetAlign(alLeft);
  ruler.SetStart(0);
  ruler.SetOffset(0);
  ruler.SetUnits(ruChars);
  EXPECT_TRUE(ruler.IsVertical());
  // Half a cell (8.5, rounded to even) centres the labels in their cells.
  EXPECT_EQ(MarksOf(rmLabel, ruler.Marks(MeasureCanvas())).at(0).Pos, 8 + 17);
}

TEST(ColorPalette, CustomColoursFillFreeSlotsThenPushOutTheOldest) {
  TktxColorPalette& p = ktxColorPalette();
  // The palette is returned by reference and shared, so this copy is put back at the end to keep
  // later tests independent.
  const TktxColorPalette saved = p;
  ktxAddPaletteColor(clRed);  // there already
  EXPECT_EQ(p, saved);
  // Adds eight colours, one for each slot from 40 to 47.
  for (TColor c = 0x010101; c <= 0x080808; c += 0x010101)
    ktxAddPaletteColor(c);
  EXPECT_EQ(p[40], 0x010101);
  EXPECT_EQ(p[47], 0x080808);
  // A ninth colour shifts slots 40 to 47 down by one and takes the last; the slots below 40 stay
  // untouched.
  ktxAddPaletteColor(0x090909);
  EXPECT_EQ(p[39], saved[39]);
  EXPECT_EQ(p[40], 0x020202);
  EXPECT_EQ(p[47], 0x090909);
  p = saved;
}

class Pickers : public testing::Test {
 protected:
  void SetUp() override {
    Form.SetBounds(100, 100, 300, 200);
    Button.SetParent(&Form);
    Button.SetBounds(10, 10, 23, 22);
    Button.SetTag(7);
    Form.Show();
  }
  // Form is declared before Button, so the button is destroyed first, while its parent still
  // exists.
  TForm Form{nullptr};
  TSpeedButton Button{nullptr};
};

TEST_F(Pickers, AColourCellIsChosenOnRelease) {
  auto* picker = new TktxColorSelector(&Button);
  EXPECT_EQ(picker->Tag(), 7);
  EXPECT_TRUE(picker->PopupForm()->Visible());
  EXPECT_EQ(picker->PopupForm()->Left(), Button.ClientToScreen(TPoint{0, 24}).X);
  int changes = 0;
  picker->OnColorChanged = [&](TObject*) { ++changes; };
  // Row 1, column 3: red.
  picker->DoMouse(5 + 18 * 3 + 4, 5 + 18 + 4, true);
  EXPECT_EQ(picker->HighlightRect(), (TRect{59, 23, 77, 41}));
  picker->Choose(5 + 18 * 3 + 4, 5 + 18 + 4);
  EXPECT_EQ(picker->Color, clRed);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(picker->PopupForm()->Visible());
  picker->DoMouse(20, 130, false);
  // The strip below the cells is highlighted as one piece: eight columns give 5 + 8 * 18 = 149,
  // six rows give 5 + 6 * 18 = 113.
  EXPECT_EQ(picker->HighlightRect(), (TRect{5, 113, 149, 137}));
  picker->PopupForm()->Close();
  Application->ProcessMessages();
}

TEST_F(Pickers, ClickingBelowTheLastLineChoosesTheDoubleStyle) {
  auto* picker = new TktxLineSelector(&Button);
  Integer chosen = -1;
  picker->OnStyleChanged = [&](TObject* sender) {
    chosen = static_cast<TktxLineSelector*>(sender)->Style;
  };
  // Rows are 16 pixels high from 5 on. 40 gives (40 - 5) / 16 = 2; 104 would give 6, past the end,
  // and is held at 5.
  for (auto [y, style] : {std::pair{7, 0}, {5 + 16 * 2 + 3, 2}, {104, 5}}) {
    picker->DoMouse(40, y, true);
    EXPECT_EQ(picker->HighlightRow(), style);
    picker->Choose(40, y);
    EXPECT_EQ(chosen, style) << y;
  }
  picker->PopupForm()->Close();
  Application->ProcessMessages();
}

// Notes its own destruction.
class TWatch : public TComponent {
 public:
  // Keeps a reference to the flag, so the flag has to outlive the owner that destroys this object.
  TWatch(TComponent* owner, bool& gone) : TComponent(owner), FGone(gone) {}
  ~TWatch() override { FGone = true; }

 private:
  bool& FGone;
};

TEST(PopupForm, ClosesAndFreesItselfWhenCancelled) {
  bool gone = false;
  auto* popup = new TktxPopupForm(nullptr);
  // The popup owns the watch and destroys it along with itself, which is how the test sees the
  // popup go without touching its freed memory.
  new TWatch(popup, gone);
  popup->Show();
  const Cardinal before = ktxPopupLastCloseTick();
  popup->Perform(WM_CANCELMODE);
  Application->ProcessMessages();
  EXPECT_TRUE(gone);
  // Both ticks may fall in the same instant, so equality is accepted.
  EXPECT_GE(ktxPopupLastCloseTick(), before);

  // A popup closed with a modal result stays.
  TktxPopupForm kept(nullptr);
  kept.Show();
  kept.SetModalResult(mrOk);
  kept.Close();
  EXPECT_FALSE(kept.Visible());
  EXPECT_EQ(kept.ClientWidth(), 658);
}

// Counts the keys it gets.
class TKeyCounter : public TEdit {
 public:
  using TEdit::TEdit;
  int Downs = 0, Presses = 0;

 protected:
  void KeyDown(Word& key, TShiftState shift) override {
    ++Downs;
    TEdit::KeyDown(key, shift);
  }
  void KeyPress(char& key) override {
    ++Presses;
    TEdit::KeyPress(key);
  }
};

TEST(DesignerScrollBox, HandsKeysToItsWindowedChildren) {
  TForm form(nullptr);
  TktxScrollBox box(&form);
  box.SetParent(&form);
  TKeyCounter a(&form), b(&form);
  a.SetParent(&box);
  b.SetParent(&box);
  // Asking for arrows and Tab keeps dialog navigation from taking those keys before the box can
  // hand them on.
  EXPECT_EQ(box.Perform(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTTAB);
  box.Perform(WM_KEYDOWN, VK_LEFT);
  box.Perform(WM_CHAR, 'x');
  EXPECT_EQ(a.Downs, 1);
  // The second child gets the key too, so handing on does not stop at the first.
  EXPECT_EQ(b.Downs, 1);
  EXPECT_EQ(b.Presses, 1);
}

}  // namespace
