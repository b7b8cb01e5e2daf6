#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxHostForm.h"

namespace {

// The wrapped control follows the object: rounded bounds, visibility, a
// caption that showed the old name, and the parent window.
TEST(DialogControl, WrappedControlFollowsTheObject) {
  TktxDialogControl outer(nullptr);
  outer.SetControl(std::make_unique<TPanel>(nullptr));
  EXPECT_EQ(GetHiddenHostForm(), outer.Control()->Parent());

  auto* inner = new TktxDialogControl(&outer);
  auto edit = std::make_unique<TEdit>(nullptr);
  TEdit* control = edit.get();
  inner->SetControl(std::move(edit));
  inner->SetParent(&outer);
  EXPECT_EQ(outer.Control(), control->Parent());

  inner->SetBounds(10.4, 20.6, 100.5, 21.2);
  EXPECT_EQ(TRect(10, 21, 110, 42), control->BoundsRect());
  inner->SetVisible(false);
  EXPECT_FALSE(control->Visible());
  inner->SetEnabled(false);
  EXPECT_FALSE(inner->Enabled());
  inner->SetHint("Сумма дохода"_a);
  EXPECT_EQ("Сумма дохода"_a, control->Hint());

  outer.SetName("Panel1");
  outer.SetCaption("Panel1");
  outer.SetName("Totals");
  EXPECT_EQ("Totals", outer.Caption());
  outer.SetCaption("Итоги"_a);
  outer.SetName("Sums");
  EXPECT_EQ("Итоги"_a, outer.Caption());
}

// The designer draws a dialog control as the control paints itself: a
// button shows its caption in its place.
TEST(DialogControl, ItIsDrawnAsTheControlPaintsItself) {
  TktxDialogControl object(nullptr);
  auto button = std::make_unique<TButton>(nullptr);
  button->SetCaption("Сформировать"_a);
  object.SetControl(std::move(button));
  object.SetBounds(5, 5, 100, 30);
  TBitmap bitmap(120, 50);
  bitmap.SetPixelFormat(pf24bit);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, 120, 50});
  object.Draw(bitmap.Canvas(), 1, 1, 0, 0);
  Integer inked = 0;
  for (Integer y = 12; y < 28; ++y)
    for (Integer x = 15; x < 95; ++x)
      if (ColorToRGB(bitmap.Canvas()->Pixels(x, y)) != ColorToRGB(clBtnFace))
        ++inked;
  EXPECT_GT(inked, 20) << "no caption in the drawn control";
}

}  // namespace
