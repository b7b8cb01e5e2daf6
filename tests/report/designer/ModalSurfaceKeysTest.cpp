// The arrow keys and Tab on the page of the designer shown modally, pressed
// as the user presses them after a click on a memo: they move, size, butt
// and select through the window system, not through the page's handler.
#include <gtest/gtest.h>

#include "platform/ui/Forms.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class SurfaceKeysOnPageTest : public ModalDesignerFixture {};

// Memo1 stands at 200 (100 wide, 20 high) and Memo2 at 400 in the same band,
// level with it.
TEST_F(SurfaceKeysOnPageTest, TheArrowKeysMoveSizeButtAndSelect) {
  struct TCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* selected;  // afterwards
    // Memo1's left, width and height afterwards, from the grid steps.
    Extended (*left)(Extended gridX);
    Extended (*width)(Extended gridX);
    Extended (*height)(Extended gridY);
  };
  const auto same = [](Extended) -> Extended { return 0; };
  const TCase cases[] = {
      {"Ctrl+Right moves by one unit", Qt::Key_Right, Qt::ControlModifier, "Memo1",
       [](Extended) -> Extended { return 1; }, same, same},
      {"Ctrl+Shift+Right moves by a grid step", Qt::Key_Right,
       Qt::ControlModifier | Qt::ShiftModifier, "Memo1", [](Extended g) { return g; }, same, same},
      {"Shift+Right widens by a grid step", Qt::Key_Right, Qt::ShiftModifier, "Memo1", same,
       [](Extended g) { return g; }, same},
      {"Shift+Down heightens by a grid step", Qt::Key_Down, Qt::ShiftModifier, "Memo1", same, same,
       [](Extended g) { return g; }},
      {"Alt+Right butts against the neighbour", Qt::Key_Right, Qt::AltModifier, "Memo1",
       [](Extended) -> Extended { return 100; }, same, same},
      {"Right selects the neighbour", Qt::Key_Right, Qt::NoModifier, "Memo2", same, same, same},
      {"Tab selects the band's next object", Qt::Key_Tab, Qt::NoModifier, "Memo2", same, same,
       same},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sum->SetBounds(200, 12, 100, 20);
    Design([&](TktxDesignerForm* form) {
      TDesignerWorkspace* surface = form->Workspace();
      ClickOn(surface, Sum, 20, 10);
      ASSERT_EQ(form->FirstSelected(), Sum);
      const Extended left = Sum->Left(), width = Sum->Width(), height = Sum->Height();
      UserKey(c.key, c.modifiers);
      ASSERT_NE(form->FirstSelected(), nullptr);
      EXPECT_EQ(form->FirstSelected()->Name(), AnsiString(c.selected));
      EXPECT_DOUBLE_EQ(double(Sum->Left()), double(left + c.left(surface->GridX)));
      EXPECT_DOUBLE_EQ(double(Sum->Width()), double(width + c.width(surface->GridX)));
      EXPECT_DOUBLE_EQ(double(Sum->Height()), double(height + c.height(surface->GridY)));
      EXPECT_TRUE(Sum->Parent() && Sum->Parent()->Name() == "MasterData1");
    });
  }
}

// Ctrl+X then Ctrl+V and a click puts the memo back under its own name;
// Ctrl+C then Ctrl+V and a click adds a copy under the next free name; both
// land in the band under the click.
TEST_F(SurfaceKeysOnPageTest, CutAndPasteKeepTheNameCopyAndPasteNumbersIt) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    TktxComponent* band = Sum->Parent();
    const Integer y = Integer(band->AbsTop()) + 30;
    UserKey(Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(Report.FindObject("Memo1"), nullptr);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    DropPasted(surface, 120, y);
    TktxComponent* back = Report.FindObject("Memo1");
    ASSERT_NE(back, nullptr) << "the cut memo came back under another name";
    EXPECT_EQ(back->Parent(), band);

    ClickOn(surface, back, 20, 10);
    UserKey(Qt::Key_C, Qt::ControlModifier);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    DropPasted(surface, 560, y);
    TktxComponent* copy = Report.FindObject("Memo3");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), band);
    EXPECT_EQ(form->FirstSelected(), copy);
    EXPECT_NE(Report.FindObject("Memo1"), nullptr);
    EXPECT_EQ(form->Workspace()->Mode, dmIdle) << "the copy still hangs at the pointer";
  });
}

}  // namespace
