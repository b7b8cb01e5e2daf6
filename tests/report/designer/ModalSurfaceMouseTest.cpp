// The mouse on the page of the designer shown modally, as the user's hand
// gives it through the window system: the pointer comes to a handle or an
// object first, the button goes down, the pointer moves through the points
// between, the button comes up.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class SurfaceMouseOnPageTest : public ModalDesignerFixture {
 protected:
  // A drag in steps at points of the surface, with the keys held for the
  // whole of it.
  static void HandDrag(TDesignerWorkspace* surface, Integer x1, Integer y1, Integer x2, Integer y2,
                       Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const auto at = [surface](Integer x, Integer y) {
      HWND handle = UserWindowPoint(surface, x, y);
      return handle->ClientRectInWidget().topLeft() + QPoint(x, y);
    };
    QWidget* widget = surface->Handle();
    SystemMouse(widget, QEvent::MouseMove, at(x1, y1), Qt::NoButton, keys);
    Application->ProcessMessages();
    SystemMouse(widget, QEvent::MouseButtonPress, at(x1, y1), Qt::LeftButton, keys);
    const Integer steps = 8;
    for (Integer i = 1; i <= steps; ++i) {
      SystemMouse(widget, QEvent::MouseMove,
                  at(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps), Qt::LeftButton, keys);
      Application->ProcessMessages();
    }
    SystemMouse(widget, QEvent::MouseButtonRelease, at(x2, y2), Qt::LeftButton, keys);
    Application->ProcessMessages();
  }
};

// Memo1 (200, 100 wide) picked with a click: its left-middle handle dragged
// past its right side keeps resizing with the handle turned into the
// right-middle one (the left side stops at the old right one); the second
// drag, from the bottom-right handle, widens it and leaves its left alone
// (the right-middle handle of a memo this low lies under the field list's
// button of its data band); one undo takes back only the second drag.
TEST_F(SurfaceMouseOnPageTest, ALeftHandleDraggedAcrossTheRightSideTurnsAndASecondDragWidens) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    ASSERT_EQ(form->FirstSelected(), Sum);
    const Extended grid = surface->GridX;
    const Integer left = Integer(Sum->AbsLeft()), width = Integer(Sum->Width());
    const Integer mid = Integer(Sum->AbsTop() + Sum->Height() / 2);
    const Integer endX = left + width + 60;
    form->SetModified(false);
    HandDrag(surface, left, mid, endX, mid);
    EXPECT_EQ(form->FirstSelected(), Sum);
    EXPECT_NEAR(double(Sum->AbsLeft()), left + width, 0.5)
        << "the left side dragged past the right one did not turn around it";
    EXPECT_NEAR(double(Sum->Width()), 60, grid) << "the width does not follow the pointer";
    EXPECT_TRUE(form->Modified);
    const Extended firstLeft = Sum->Left(), firstWidth = Sum->Width();

    const Integer right = Integer(Sum->AbsLeft() + Sum->Width());
    const Integer bottom = Integer(Sum->AbsTop() + Sum->Height());
    HandDrag(surface, right, bottom, right + 40, bottom);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), double(firstLeft))
        << "the second drag moved the left side";
    EXPECT_NEAR(double(Sum->Width()), double(firstWidth) + 40, grid);

    UserKey(Qt::Key_Z, Qt::ControlModifier);
    auto* memo = Report.FindObject("Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_DOUBLE_EQ(double(memo->Left()), double(firstLeft));
    EXPECT_DOUBLE_EQ(double(memo->Width()), double(firstWidth))
        << "one undo did not take back exactly the second drag";
  });
}

// A band pulled with Ctrl held from beside Memo1 to within Memo2 picks both
// (touching is enough); a drag of Memo2 then moves both by the same grid
// steps, as one change.
TEST_F(SurfaceMouseOnPageTest, ARubberBandPicksWhatItTouchesAndTheDragMovesThemAll) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    auto* other = Report.FindObject("Memo2");
    const Integer top = Integer(Sum->AbsTop());
    HandDrag(surface, Integer(Sum->AbsLeft()) - 30, top - 5, Integer(other->AbsLeft()) + 5, top + 5,
             Qt::ControlModifier);
    ASSERT_EQ(form->SelectedCount(), 2) << "the rubber band did not pick both memos";

    const Extended sumLeft = Sum->Left(), otherLeft = other->Left(), sumTop = Sum->Top();
    form->SetModified(false);
    const Integer x = Integer(other->AbsLeft()) + 20, y = top + 10;
    HandDrag(surface, x, y, x + 50, y);
    EXPECT_EQ(form->SelectedCount(), 2) << "the press on a picked memo dropped the others";
    const Extended moved = Sum->Left() - sumLeft;
    EXPECT_NEAR(double(moved), 50, surface->GridX);
    EXPECT_DOUBLE_EQ(double(other->Left() - otherLeft), double(moved))
        << "the two memos were not moved together";
    EXPECT_DOUBLE_EQ(double(Sum->Top()), double(sumTop));
    EXPECT_TRUE(form->Modified);

    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(double(Report.FindObject("Memo1")->Left()), double(sumLeft));
    EXPECT_DOUBLE_EQ(double(Report.FindObject("Memo2")->Left()), double(otherLeft))
        << "one undo did not take back the move of both";
  });
}

// The right button picks the memo under it and opens the page's menu; the
// pointer moved afterwards drags nothing.
TEST_F(SurfaceMouseOnPageTest, TheRightButtonPicksAndNeverDrags) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    auto* other = Report.FindObject("Memo2");
    const Extended left = other->Left();
    const Integer x = Integer(other->AbsLeft()) + 20, y = Integer(other->AbsTop()) + 10;
    {
      MenuCatcher menus;
      UserButtonClick(surface, x, y, Qt::RightButton);
      EXPECT_EQ(menus.Opened(), 1) << "the right button opened no menu";
    }
    EXPECT_EQ(form->FirstSelected(), other);
    form->SetModified(false);
    for (Integer i = 1; i <= 4; ++i)
      UserMouse(surface, QEvent::MouseMove, x + 15 * i, y);
    Application->ProcessMessages();
    EXPECT_DOUBLE_EQ(double(other->Left()), double(left))
        << "the pointer dragged after a right click";
    EXPECT_FALSE(form->Modified);
  });
}

// Both memos picked with a Ctrl band; Memo2's bottom-right corner (the
// group's corner) dragged right by a third of the group's width scales the
// group: both widths and Memo2's distance from the group's left grow by a
// third, Memo1's left stays.
TEST_F(SurfaceMouseOnPageTest, TheGroupsCornerDraggedScalesTheGroup) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    auto* other = Report.FindObject("Memo2");
    const Integer top = Integer(Sum->AbsTop());
    HandDrag(surface, Integer(Sum->AbsLeft()) - 30, top - 5, Integer(other->AbsLeft()) + 5, top + 5,
             Qt::ControlModifier);
    ASSERT_EQ(form->SelectedCount(), 2);
    const Integer right = Integer(other->AbsLeft() + other->Width());
    const Integer bottom = Integer(other->AbsTop() + other->Height());
    form->SetModified(false);
    HandDrag(surface, right, bottom, right + 100, bottom);
    const double tolerance = 2 * double(surface->GridX);
    EXPECT_NEAR(double(Sum->Left()), 200, tolerance);
    EXPECT_NEAR(double(Sum->Width()), 133.3, tolerance) << "the group was not scaled";
    EXPECT_NEAR(double(other->Left()), 466.7, tolerance);
    EXPECT_NEAR(double(other->Width()), 133.3, tolerance);
    EXPECT_TRUE(form->Modified);
  });
}

// Alt held over Memo2 while Memo1 is picked: a click opens Memo2 in place,
// and what is typed there is Memo2's text once a click elsewhere ends it.
TEST_F(SurfaceMouseOnPageTest, AnAltClickOpensTheMemoUnderThePointerInPlace) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    auto* other = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
    const Integer x = Integer(other->AbsLeft()) + 20, y = Integer(other->AbsTop()) + 10;
    // Alt goes down on the keyboard first and up after the click.
    SystemKeyEvent(GetFocus(), QTest::Press, Qt::Key_Alt, Qt::AltModifier, QString());
    Application->ProcessMessages();
    HandDrag(surface, x, y, x, y, Qt::AltModifier);
    SystemKeyEvent(GetFocus(), QTest::Release, Qt::Key_Alt, Qt::NoModifier, QString());
    Application->ProcessMessages();
    TInplaceMemo* inplace = surface->InplaceMemo();
    ASSERT_TRUE(inplace->Visible()) << "the Alt click opened no editor";
    EXPECT_EQ(inplace->EditedMemo(), other);
    UserTypeText(QStringLiteral("Итог"));
    TktxComponent* band = other->Parent();
    UserClick(surface, 30, Integer(band->AbsTop() + band->Height()) + 40);
    EXPECT_EQ(other->Text(), u"Итог\r\n");
  });
}

// Both memos picked with a Ctrl band, Memo1 made undeletable: Delete takes
// Memo2 only and leaves Memo1 picked; a second Delete deletes nothing.
TEST_F(SurfaceMouseOnPageTest, DeleteSkipsAnUndeletableMemoOfThePick) {
  Sum->Restrictions.Include(rfDontDelete);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    auto* other = Report.FindObject("Memo2");
    const Integer top = Integer(Sum->AbsTop());
    HandDrag(surface, Integer(Sum->AbsLeft()) - 30, top - 5, Integer(other->AbsLeft()) + 5, top + 5,
             Qt::ControlModifier);
    ASSERT_EQ(form->SelectedCount(), 2);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.FindObject("Memo2"), nullptr);
    ASSERT_EQ(Report.FindObject("Memo1"), Sum) << "the undeletable memo was deleted";
    EXPECT_EQ(form->SelectedCount(), 1);
    EXPECT_EQ(form->FirstSelected(), Sum);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.FindObject("Memo1"), Sum);
    EXPECT_EQ(form->FirstSelected(), Sum);
  });
}

// Memo2 inherited from the ancestor report: Delete on the pick of both
// memos deletes Memo1, shows why Memo2 cannot go, and the designer goes on
// with Memo2 and closes cleanly.
TEST_F(SurfaceMouseOnPageTest, DeleteOfAnInheritedMemoIsRefusedWithItsReason) {
  // Errors shown as the program shows them.
  struct Restore {
    decltype(Application->ShowExceptionProc) saved;
    ~Restore() { Application->ShowExceptionProc = saved; }
  } restore{Application->ShowExceptionProc};
  InstallExceptionDialog();
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    auto* other = Report.FindObject("Memo2");
    other->FromAncestor = true;
    const Integer top = Integer(Sum->AbsTop());
    HandDrag(surface, Integer(Sum->AbsLeft()) - 30, top - 5, Integer(other->AbsLeft()) + 5, top + 5,
             Qt::ControlModifier);
    ASSERT_EQ(form->SelectedCount(), 2);
    TDialogAnswer ok;
    AnswerNextDialog(ok);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no message was shown";
    EXPECT_EQ(LastShownDialog().Text,
              "Could not delete Memo2, it was introduced in the ancestor report.");
    EXPECT_EQ(Report.FindObject("Memo1"), nullptr) << "the memo before it was not deleted";
    EXPECT_EQ(Report.FindObject("Memo2"), other);
    EXPECT_EQ(form->ModalResult(), mrNone);
    // Closing reads the inspector's row, which once still showed the
    // deleted Memo1.
  });
}

// The band's bottom edge grabbed beside its memos and dragged down in steps
// makes the band higher by whole grid steps and leaves the memos where they
// are; one undo takes it back.
TEST_F(SurfaceMouseOnPageTest, ABandsBottomEdgeDraggedDownMakesItHigher) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    TktxComponent* band = Sum->Parent();
    const Extended height = band->Height(), sumTop = Sum->AbsTop();
    const Integer bottom = Integer(std::lround(double(band->Top() + band->Height())));
    form->SetModified(false);
    HandDrag(surface, 650, bottom, 650, bottom + 30);
    EXPECT_NEAR(double(band->Height()), double(height) + 30, surface->GridY)
        << "the band's edge does not follow the pointer";
    EXPECT_DOUBLE_EQ(double(Sum->AbsTop()), double(sumTop));
    EXPECT_TRUE(form->Modified);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(double(Report.FindObject("MasterData1")->Height()), double(height));
  });
}

// A vertical guide stored with the page is grabbed where it lies and
// dragged in steps; the second drag, to the page's left edge, deletes it.
// Memo1 moved towards a guide 10 units left of it is pulled onto it.
TEST_F(SurfaceMouseOnPageTest, AGuideIsDraggedThenDraggedOffAndPullsAMovedMemo) {
  auto* page = dynamic_cast<TktxReportPage*>(Report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  page->VGuides()->Add("150");
  page->VGuides()->Add("190");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);  // the bands take their places
    const Extended grid = surface->GridX;
    const Integer y = 400;  // below the band, on no object
    form->SetModified(false);
    HandDrag(surface, 150, y, 250, y);
    ASSERT_EQ(page->VGuides()->Count(), 2);
    EXPECT_NEAR(double(TextToFloat(page->VGuides()->Strings(0))), 250, grid)
        << "the guide does not follow the pointer";
    EXPECT_TRUE(form->Modified);

    const Integer at = Integer(TextToFloat(page->VGuides()->Strings(0)));
    HandDrag(surface, at, y, 1, y);
    ASSERT_EQ(page->VGuides()->Count(), 1) << "the guide dragged off the page stayed";
    EXPECT_EQ(page->VGuides()->Strings(0), "190");

    // Memo1's left is 200: moved left by two grid steps it comes within 6
    // units of the guide at 190 and is pulled onto it.
    const Integer x = Integer(Sum->AbsLeft()) + 30, my = Integer(Sum->AbsTop()) + 10;
    HandDrag(surface, x, my, x - Integer(2 * grid + 1), my);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), 190) << "the guide did not pull the memo's left side";
  });
}

}  // namespace
