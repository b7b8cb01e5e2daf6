// The designer shown modally: the Text toolbar's alignment buttons follow
// the selection picked with clicks, and the wheel turned over the page
// zooms and scrolls it wherever the keys are.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/TreeViews.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxReportTree.h"
#include "report/designer/ktxScrollBox.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class ToolbarStateTest : public ModalDesignerFixture {};

std::vector<TToolButton*> AlignmentButtons(TktxDesignerForm* form) {
  return {form->TextAlignLeftB,  form->TextAlignCenterB, form->TextAlignRightB,
          form->TextAlignBlockB, form->TextAlignTopB,    form->TextAlignMiddleB,
          form->TextAlignBottomB};
}

// A memo shows its alignment; the page alone leaves the seven buttons
// disabled and up, two memos leave them enabled and up: none shows the
// alignment of a memo no longer picked.
TEST_F(ToolbarStateTest, TheAlignmentButtonsShowOnlyTheOneMemoPicked) {
  auto* other = static_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  Sum->HAlign = haRight;
  Sum->VAlign = vaBottom;
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    ASSERT_EQ(form->FirstSelected(), Sum);
    EXPECT_TRUE(form->TextAlignRightB->Down());
    EXPECT_TRUE(form->TextAlignBottomB->Down());

    UserClick(surface, 600, Integer(Sum->Parent()->AbsTop()) + 200);
    ASSERT_EQ(form->FirstSelected(), form->Page);
    for (TToolButton* button : AlignmentButtons(form)) {
      EXPECT_FALSE(button->Enabled()) << button->Hint();
      EXPECT_FALSE(button->Down()) << "the page shows the memo's alignment: " << button->Hint();
    }

    ClickOn(surface, other, 20, 10);
    Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    UserMouse(surface, QEvent::MouseMove, x - 5, y);
    HWND handle = UserWindowPoint(surface, x, y);
    SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), Qt::LeftButton,
                Qt::ShiftModifier);
    Application->ProcessMessages();
    ASSERT_EQ(form->SelectedCount(), 2);
    for (TToolButton* button : AlignmentButtons(form)) {
      EXPECT_TRUE(button->Enabled()) << button->Hint();
      EXPECT_FALSE(button->Down()) << "two memos show one's alignment: " << button->Hint();
    }
  });
}

// A line chosen once from the "Рисование" list is drawn twice in a row:
// the tool stays until the user picks another.
TEST_F(ToolbarStateTest, TwoLinesAreDrawnWithOneChoice) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TktxComponent* band = Sum->Parent();
    WhenReady choose(MenuTracking, [] {
      UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Return);
    });
    UserClick(PaletteButton(form, "Рисование"_a));
    Application->ProcessMessages();
    ASSERT_NE(surface->Insertion.ComponentClass, nullptr) << "no line was chosen";
    const size_t before = band->Objects().size();
    for (Integer line = 0; line < 2; ++line) {
      const Integer x = 40 + line * 100, y = Integer(band->AbsTop()) + 8;
      UserMouse(surface, QEvent::MouseMove, x, y);
      UserMouse(surface, QEvent::MouseButtonPress, x, y);
      for (Integer step = 1; step <= 4; ++step)
        UserMouse(surface, QEvent::MouseMove, x + step * 15, y);
      UserMouse(surface, QEvent::MouseButtonRelease, x + 60, y);
      Application->ProcessMessages();
      ASSERT_EQ(band->Objects().size(), before + line + 1) << "line " << line << " was not drawn";
      EXPECT_NE(dynamic_cast<TktxLineView*>(band->Objects().back()), nullptr);
    }
    EXPECT_NE(surface->Insertion.ComponentClass, nullptr) << "the line tool ended";
  });
}

// The wheel acts where the pointer is: over the page it zooms (Ctrl) and
// scrolls the page while the report tree has the keys.
TEST_F(ToolbarStateTest, TheWheelOverThePageActsOnItWhenTheTreeHasTheKeys) {
  Design([&](TktxDesignerForm* form) {
    TTreeView* tree = form->ReportTree()->Tree;
    UserClick(tree, 30, 8);
    ASSERT_TRUE(tree->Focused());
    TDesignerWorkspace* surface = form->Workspace();
    ASSERT_NEAR(form->Scale(), 1, 1e-9);
    SystemWheel(surface->Handle(), QPoint(300, 300), -1, Qt::ControlModifier);
    Application->ProcessMessages();
    EXPECT_NEAR(form->Scale(), 0.95, 1e-9) << "Ctrl+wheel over the page did not zoom it";
    EXPECT_EQ(form->ScaleCB()->Caption(), "95%");

    TControlScrollBar* bar = form->ScrollBox()->VertScrollBar();
    const Integer before = bar->Position();
    SystemWheel(surface->Handle(), QPoint(300, 300), -1);
    Application->ProcessMessages();
    EXPECT_EQ(bar->Position(), before + 16) << "the wheel over the page did not scroll it";
  });
}

}  // namespace
