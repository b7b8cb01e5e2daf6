// The edit and alignment commands of the designer shown modally, as the user
// gives them: objects picked with clicks and Shift+clicks on the page, the
// alignment toolbar shown from the View menu and its buttons clicked, the
// Edit menu's entries chosen with the mouse and the keys.
#include <gtest/gtest.h>

#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class EditCommandsOnPageTest : public ModalDesignerFixture {
 protected:
  TktxMemoView* Other() { return static_cast<TktxMemoView*>(Report.FindObject("Memo2")); }
};

// A click on the page at a point of the object with Shift held, the pointer
// brought there in steps.
void ShiftClickOn(TDesignerWorkspace* surface, TktxComponent* object, Integer dx, Integer dy) {
  Integer x = Integer(object->AbsLeft()) + dx, y = Integer(object->AbsTop()) + dy;
  for (Integer step = 3; step > 0; --step)
    UserMouse(surface, QEvent::MouseMove, x - step * 5, y);
  HWND handle = UserWindowPoint(surface, x, y);
  SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), Qt::LeftButton,
              Qt::ShiftModifier);
  Application->ProcessMessages();
}

void ShowAlignmentToolbar(TktxDesignerForm* form) {
  if (form->AlignTB->Visible())
    return;
  // View, Toolbars (Return opens its submenu), Alignment.
  ChooseFromMenu(form, form->ViewMI, form->ToolbarsCmd);
  for (Integer i = 0;
       i < 10 && TrackedMenuItem() && TrackedMenuItem()->Action() != form->AlignTBCmd; ++i)
    UserKey(Qt::Key_Down);
  ASSERT_NE(TrackedMenuItem(), nullptr);
  ASSERT_EQ(TrackedMenuItem()->Action(), form->AlignTBCmd);
  UserKey(Qt::Key_Return);
  ASSERT_TRUE(form->AlignTB->Visible());
}

// Each button moves or sizes the object picked second after the one picked
// first.
TEST_F(EditCommandsOnPageTest, TheAlignmentButtonsActOnWhatTheClicksPicked) {
  struct TCase {
    const char* name;
    TToolButton* TktxDesignerForm::*button;
    Extended left, top, width, height;  // Memo1's afterwards
  };
  // Memo2 (the reference) stands at 400, 4 in the band, 60 × 30; Memo1 at
  // 200, 12, 100 × 20.
  const TCase cases[] = {
      {"lefts", &TktxDesignerForm::AlignLeftsB, 400, 12, 100, 20},
      {"horizontal centres", &TktxDesignerForm::AlignHorzCentersB, 380, 12, 100, 20},
      {"rights", &TktxDesignerForm::AlignRightsB, 360, 12, 100, 20},
      {"tops", &TktxDesignerForm::AlignTopsB, 200, 4, 100, 20},
      {"bottoms", &TktxDesignerForm::AlignBottomsB, 200, 14, 100, 20},
      {"same width", &TktxDesignerForm::SameWidthB, 200, 12, 60, 20},
      {"same height", &TktxDesignerForm::SameHeightB, 200, 12, 100, 30},
  };
  TktxMemoView* reference = Other();
  Design([&](TktxDesignerForm* form) {
    ShowAlignmentToolbar(form);
    TDesignerWorkspace* surface = form->Workspace();
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.name);
      Sum->SetBounds(200, 12, 100, 20);
      reference->SetBounds(400, 4, 60, 30);
      surface->Repaint();
      ClickOn(surface, Sum->Parent(), 650, 30);
      ClickOn(surface, reference, 10, 10);
      ShiftClickOn(surface, Sum, 20, 10);
      ASSERT_EQ(form->SelectedCount(), 2);
      ASSERT_EQ(form->FirstSelected(), reference);
      form->SetModified(false);
      UserClick(form->*c.button);
      EXPECT_DOUBLE_EQ(double(Sum->Left()), double(c.left));
      EXPECT_DOUBLE_EQ(double(Sum->Top()), double(c.top));
      EXPECT_DOUBLE_EQ(double(Sum->Width()), double(c.width));
      EXPECT_DOUBLE_EQ(double(Sum->Height()), double(c.height));
      EXPECT_DOUBLE_EQ(double(reference->Left()), 400.0) << "the reference moved";
      EXPECT_DOUBLE_EQ(double(reference->Top()), 4.0) << "the reference moved";
      EXPECT_TRUE(form->Modified);
    }
  });
}

// Three memos at 100, 200 and 400 are spaced evenly, the middle one to 250;
// align lefts or spacing with one memo picked change nothing and leave the
// report unmodified; centring puts the memo in the middle of its band.
// (The memos are wide enough for the clicks to miss their field buttons.)
TEST_F(EditCommandsOnPageTest, SpacingCentringAndTooFewObjects) {
  auto* third = new TktxMemoView(&Report);
  third->SetParent(Sum->Parent());
  third->SetName("Memo4");
  third->SetBounds(200, 12, 60, 20);
  Sum->SetBounds(400, 12, 60, 20);
  Other()->SetBounds(100, 12, 60, 20);
  Design([&](TktxDesignerForm* form) {
    ShowAlignmentToolbar(form);
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 10, 10);
    ShiftClickOn(surface, third, 10, 10);
    ShiftClickOn(surface, Other(), 10, 10);
    ASSERT_EQ(form->SelectedCount(), 3);
    UserClick(form->SpaceHorzB);
    EXPECT_DOUBLE_EQ(double(third->Left()), 250.0);
    EXPECT_DOUBLE_EQ(double(Other()->Left()), 100.0);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), 400.0);

    ClickOn(surface, Sum->Parent(), 650, 30);
    ClickOn(surface, Sum, 10, 10);
    ASSERT_EQ(form->SelectedCount(), 1);
    form->SetModified(false);
    UserClick(form->AlignLeftsB);
    UserClick(form->SpaceHorzB);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), 400.0);
    EXPECT_FALSE(form->Modified);

    UserClick(form->CenterHorzB);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), double((Sum->Parent()->Width() - 60) * 0.5));
    EXPECT_TRUE(form->Modified);
  });
}

// Grouped from the Edit menu, a click on one memo picks the group, and the
// report is modified (closing asks to save it); ungrouped, a click picks the
// one memo again, and Ctrl+A then picks its band's objects, not the page's
// bands.
TEST_F(EditCommandsOnPageTest, GroupSelectAllAndUngroupFromTheMenuAndKeys) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    ShiftClickOn(surface, Other(), 20, 10);
    ASSERT_EQ(form->SelectedCount(), 2);
    form->SetModified(false);
    ChooseFromMenu(form, form->EditMI, form->GroupCmd);
    EXPECT_EQ(Sum->GroupIndex(), 1);
    EXPECT_EQ(Other()->GroupIndex(), 1);
    EXPECT_TRUE(form->Modified) << "grouping left the report unmodified";

    ClickOn(surface, Sum->Parent(), 650, 30);
    ClickOn(surface, Sum, 20, 10);
    EXPECT_EQ(form->SelectedCount(), 2) << "a click on a grouped memo picked it alone";

    form->SetModified(false);
    ChooseFromMenu(form, form->EditMI, form->UngroupCmd);
    EXPECT_EQ(Sum->GroupIndex(), 0);
    EXPECT_EQ(Other()->GroupIndex(), 0);
    EXPECT_TRUE(form->Modified) << "ungrouping left the report unmodified";
    ClickOn(surface, Sum->Parent(), 650, 30);
    ClickOn(surface, Other(), 20, 10);
    EXPECT_EQ(form->SelectedCount(), 1);

    UserKey(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(form->SelectedCount(), 2);
    EXPECT_EQ(form->FirstSelected(), Sum);
  });
}

}  // namespace
