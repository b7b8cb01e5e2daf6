// The Text and Frame toolbars of the designer shown modally, used on
// several memos picked with clicks: the size typed into its box, the bold
// and frame buttons, a width picked from its list, a size that is no number;
// the next memo drawn takes the look last given.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditMemo.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class FormattingTest : public ModalDesignerFixture {};

void ShiftClickMemo(TDesignerWorkspace* surface, TktxComponent* object) {
  Integer x = Integer(object->AbsLeft()) + 20, y = Integer(object->AbsTop()) + 10;
  UserMouse(surface, QEvent::MouseMove, x - 5, y);
  HWND handle = UserWindowPoint(surface, x, y);
  SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), Qt::LeftButton,
              Qt::ShiftModifier);
  Application->ProcessMessages();
}

void TypeIntoBox(TComboBox* box, const AnsiString& text) {
  UserClick(box, box->Width() / 3, box->Height() / 2);
  UserKey(Qt::Key_A, Qt::ControlModifier);
  UserType(text);
  UserKey(Qt::Key_Return);
}

TEST_F(FormattingTest, TheToolbarsChangeEveryPickedMemoThatMayBeChanged) {
  auto* other = static_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  auto* fixed = new TktxMemoView(&Report);
  fixed->SetParent(Sum->Parent());
  fixed->SetName("Memo3");
  fixed->SetBounds(40, 12, 100, 20);
  fixed->Restrictions.Include(rfDontModify);
  const Integer fixedSize = fixed->Font()->Size();
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    ShiftClickMemo(surface, other);
    ShiftClickMemo(surface, fixed);
    ASSERT_EQ(form->SelectedCount(), 3);
    form->SetModified(false);

    TypeIntoBox(form->FontSizeCB, "14");
    EXPECT_EQ(Sum->Font()->Size(), 14);
    EXPECT_EQ(other->Font()->Size(), 14);
    EXPECT_EQ(fixed->Font()->Size(), fixedSize) << "a memo that may not be changed took the size";
    EXPECT_TRUE(form->Modified);

    UserClick(form->BoldB);
    EXPECT_TRUE(Sum->Font()->Style().Contains(fsBold));
    EXPECT_TRUE(other->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(fixed->Font()->Style().Contains(fsBold));

    UserClick(form->FrameAllB);
    EXPECT_EQ(other->Frame()->Typ, (TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
    EXPECT_TRUE(fixed->Frame()->Typ.Empty());

    // The width picked from the box's list.
    TComboBox* widths = form->FrameWidthCB;
    UserClick(widths, widths->Width() - 6, widths->Height() / 2);
    ASSERT_TRUE(widths->DroppedDown());
    const Integer wide = widths->Items()->IndexOf("1,5");
    ASSERT_GE(wide, 0);
    TComboListBox* list = widths->ListPart();
    const TRect item = list->ItemRect(wide);
    UserMouse(list, QEvent::MouseMove, item.Left + 5, item.Top + 3);
    UserClick(list, item.Left + 5, item.Top + 3);
    EXPECT_DOUBLE_EQ(double(other->Frame()->Width()), 1.5);

    // A size that is no number: one message, nothing changed or marked.
    form->SetModified(false);
    Integer reported = 0;
    Application->OnException = [&](TObject*, Exception*) { ++reported; };
    TypeIntoBox(form->FontSizeCB, "abc");
    Application->OnException = nullptr;
    EXPECT_EQ(reported, 1) << "a size that is no number was not reported once";
    EXPECT_EQ(Sum->Font()->Size(), 14);
    EXPECT_FALSE(form->Modified);

    // The next memo drawn with the text tool looks like the last one changed
    // (the memo editor that opens on a new memo is closed with Esc).
    ModalWatcher<TktxMemoEditorForm> editor([](TktxMemoEditorForm*) { UserKey(Qt::Key_Escape); });
    UserClick(PaletteButton(form, "Редактор текста"_a));
    const Integer x = 560, y = Integer(Sum->Parent()->AbsTop()) + 5;
    UserMouse(surface, QEvent::MouseMove, x, y);
    UserMouse(surface, QEvent::MouseButtonPress, x, y);
    for (Integer step = 1; step <= 4; ++step)
      UserMouse(surface, QEvent::MouseMove, x + step * 20, y + step * 5);
    UserMouse(surface, QEvent::MouseButtonRelease, x + 80, y + 20);
    Application->ProcessMessages();
    UserKey(Qt::Key_Escape);
    auto* drawn = dynamic_cast<TktxMemoView*>(Sum->Parent()->Objects().back());
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(drawn, fixed);
    EXPECT_EQ(drawn->Font()->Size(), 14);
    EXPECT_TRUE(drawn->Font()->Style().Contains(fsBold));
    EXPECT_EQ(drawn->Frame()->Typ, other->Frame()->Typ);
    EXPECT_DOUBLE_EQ(double(drawn->Frame()->Width()), 1.5);
  });
}

// The toolbar's boxes take the edit keys typed in them: Ctrl+A selects the
// box's text (not every object), Ctrl+X and Ctrl+V cut and paste text (not
// the picked memo), Ctrl+Z leaves the page alone.
TEST_F(FormattingTest, TheToolbarBoxesTakeTheirOwnEditKeys) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    TypeIntoBox(form->FontSizeCB, "14");
    ASSERT_EQ(Sum->Font()->Size(), 14);
    EXPECT_EQ(form->SelectedCount(), 1) << "Ctrl+A in the size box picked the page's objects";

    TComboBox* zoom = form->ScaleCB();
    UserClick(zoom, zoom->Width() / 3, zoom->Height() / 2);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserKey(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "Ctrl+X in the zoom box cut the memo";
    EXPECT_EQ(zoom->Text(), "");
    UserKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(zoom->Text(), "100%");
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "Ctrl+Z in the zoom box undid the page";
    EXPECT_EQ(Sum->Font()->Size(), 14);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("150");
    UserKey(Qt::Key_Return);
    EXPECT_NEAR(form->Scale(), 1.5, 1e-9);
  });
}

}  // namespace
