// The mouse on the page of the designer shown modally, as the user's hand
// gives it through the window system: the pointer comes to a handle or an
// object first, the button goes down, the pointer moves through the points
// between, the button comes up.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/MathUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxRuler.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDialogControl.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"
#include "tests/app/ModalWatcher.h"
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

    ClickOn(surface, Sum, 30, 10);
    ASSERT_EQ(form->FirstSelected(), Sum);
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

// The format copy tool chosen on the palette: a click on Memo2 gives it the
// colour, font and alignment of the picked Memo1; a memo that may not be
// modified is left as it is.
TEST_F(SurfaceMouseOnPageTest, TheFormatCopyToolGivesTheClickedMemoTheLookOfThePickedOne) {
  Sum->Color = clRed;
  Sum->Font()->SetStyle(TFontStyles{fsBold});
  Sum->HAlign = haRight;
  auto* other = static_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  auto* fixed = new TktxMemoView(&Report);
  fixed->SetParent(Sum->Parent());
  fixed->SetName("Memo3");
  fixed->SetBounds(40, 12, 100, 20);
  fixed->Restrictions.Include(rfDontModify);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    ASSERT_EQ(form->FirstSelected(), Sum);
    form->SetModified(false);
    TToolButton* formatCopy = PaletteButton(form, "Копирование внешнего вида"_a);
    ASSERT_NE(formatCopy, nullptr);
    UserClick(formatCopy);
    ASSERT_EQ(surface->Tool, dtFormatCopy);
    ClickOn(surface, fixed, 20, 10);
    EXPECT_EQ(fixed->Color, clNone) << "a memo that may not be modified took the look";
    ClickOn(surface, other, 20, 10);
    EXPECT_EQ(other->Color, clRed);
    EXPECT_TRUE(other->Font()->Style().Contains(fsBold));
    EXPECT_EQ(other->HAlign, haRight);
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->FirstSelected(), Sum) << "the copy changed the pick";
  });
}

// The hand tool: at 200% a drag in steps to the left and up scrolls the
// page by the pointer's way and moves no object.
TEST_F(SurfaceMouseOnPageTest, TheHandToolDragsThePageAlong) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    form->SetScale(2);
    Application->ProcessMessages();
    TToolButton* hand = PaletteButton(form, "Рука"_a);
    ASSERT_NE(hand, nullptr);
    UserClick(hand);
    ASSERT_EQ(surface->Tool, dtHand);
    TControlScrollBar* horz = form->ScrollBox()->HorzScrollBar();
    TControlScrollBar* vert = form->ScrollBox()->VertScrollBar();
    horz->SetPosition(200);
    vert->SetPosition(200);
    Application->ProcessMessages();
    const Integer x0 = horz->Position(), y0 = vert->Position();
    const Extended left = Sum->Left();
    // Points of the surface in view: the scrolled-to corner plus a margin.
    const Integer x = x0 + 300, y = y0 + 200;
    // The hand moves over the screen; the page slides along under it.
    QWidget* top = surface->Handle()->window();
    Integer wx = x, wy = y;
    HWND handle = UserWindowPoint(surface, wx, wy);
    const QPoint from = handle->mapTo(top, handle->ClientRectInWidget().topLeft() + QPoint(wx, wy));
    SystemMouse(top, QEvent::MouseMove, from, Qt::NoButton);
    SystemMouse(top, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (Integer i = 1; i <= 8; ++i) {
      SystemMouse(top, QEvent::MouseMove, from - QPoint(80 * i / 8, 60 * i / 8), Qt::LeftButton);
      Application->ProcessMessages();
    }
    SystemMouse(top, QEvent::MouseButtonRelease, from - QPoint(80, 60), Qt::LeftButton);
    Application->ProcessMessages();
    EXPECT_EQ(horz->Position(), x0 + 80) << "the page did not follow the hand across";
    EXPECT_EQ(vert->Position(), y0 + 60) << "the page did not follow the hand down";
    EXPECT_DOUBLE_EQ(double(Sum->Left()), double(left));
  });
}

// View ▸ guides switched off: a memo moved towards a guide is not pulled
// onto it, while the guide can still be grabbed and dragged.
TEST_F(SurfaceMouseOnPageTest, WithTheGuidesOffNothingSnapsButAGuideStillDrags) {
  auto* page = dynamic_cast<TktxReportPage*>(Report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  page->VGuides()->Add("190");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ASSERT_TRUE(surface->ShowGuides);
    ChooseFromMenu(form, form->ViewMI, form->ShowGuidesCmd);
    ASSERT_FALSE(surface->ShowGuides) << "the View menu did not switch the guides off";
    const Extended grid = surface->GridX;
    const Integer x = Integer(Sum->AbsLeft()) + 30, my = Integer(Sum->AbsTop()) + 10;
    HandDrag(surface, x, my, x - Integer(2 * grid + 1), my);
    EXPECT_NEAR(double(Sum->Left()), double(200 - 2 * grid), 1e-6)
        << "a guide pulled the memo while the guides were off";

    HandDrag(surface, 190, 400, 250, 400);
    ASSERT_EQ(page->VGuides()->Count(), 1);
    EXPECT_NEAR(double(TextToFloat(page->VGuides()->Strings(0))), 250, grid)
        << "the guide could not be dragged with the guides off";
  });
}

// A memo chosen on the palette hangs at the pointer over the page, is parked
// off the page when the pointer leaves for the palette, and is placed where
// the pointer comes back and clicks; the line tool shows the pencil.
TEST_F(SurfaceMouseOnPageTest, AnObjectToInsertIsParkedWhileThePointerIsAway) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TktxComponent* band = Sum->Parent();
    const size_t before = band->Objects().size();
    // The memo editor that opens on the new memo is closed with Esc.
    ModalWatcher<TktxMemoEditorForm> editor([](TktxMemoEditorForm*) { UserKey(Qt::Key_Escape); });
    TToolButton* memo = PaletteButton(form, GetResources()->Get("obText"));
    ASSERT_NE(memo, nullptr);
    UserClick(memo);
    ASSERT_NE(surface->Insertion.ComponentClass, nullptr);
    const Integer x = 560, y = Integer(band->AbsTop()) + 10;
    for (Integer step = 3; step >= 0; --step)
      UserMouse(surface, QEvent::MouseMove, x - step * 10, y);
    EXPECT_NEAR(double(surface->Insertion.Left), x, 2 * surface->GridX)
        << "the memo to insert does not follow the pointer";
    UserMouse(form->ObjectsTB1, QEvent::MouseMove, 5, 5);
    Application->ProcessMessages();
    EXPECT_DOUBLE_EQ(double(surface->Insertion.Left), double(-1000 * surface->GridX))
        << "the memo to insert was not parked when the pointer left";
    for (Integer step = 3; step >= 0; --step)
      UserMouse(surface, QEvent::MouseMove, x - step * 10, y);
    UserClick(surface, x, y);
    ASSERT_EQ(band->Objects().size(), before + 1) << "the click placed no memo in the band";
    EXPECT_NEAR(double(band->Objects().back()->AbsLeft()), x, 2 * surface->GridX);

    TToolButton* draw = PaletteButton(form, "Рисование"_a);
    ASSERT_NE(draw, nullptr);
    WhenReady choose(MenuTracking, [] {
      UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Return);
    });
    UserClick(draw);
    Application->ProcessMessages();
    ASSERT_NE(surface->Insertion.ComponentClass, nullptr) << "no line was chosen";
    UserMouse(surface, QEvent::MouseMove, x, y + 40);
    EXPECT_EQ(surface->Cursor(), 11) << "the line tool does not show the pencil";
  });
}

// A field dragged from the data tree over the page and back out, released
// on the tree, leaves nothing to insert: a later click on the page adds no
// memo.
TEST_F(SurfaceMouseOnPageTest, AFieldDraggedOverThePageAndBackInsertsNothing) {
  Report.DataSets->Add(Clients);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TktxComponent* band = Sum->Parent();
    const size_t before = band->Objects().size();
    TTreeView* fields = form->DataTree()->DataTree;
    TTreeNode* name = nullptr;
    for (Integer i = 0; i < fields->Items()->Count(); ++i)
      if (fields->Items()->Item(i)->Text() == "Name")
        name = fields->Items()->Item(i);
    ASSERT_NE(name, nullptr);
    const TRect r = name->DisplayRect(true);
    const Integer tx = r.Left + 5, ty = (r.Top + r.Bottom) / 2;
    const Integer x = 600, y = Integer(band->AbsTop()) + 14;
    UserMouse(fields, QEvent::MouseMove, tx, ty);
    UserMouse(fields, QEvent::MouseButtonPress, tx, ty);
    UserMouse(fields, QEvent::MouseMove, tx + 10, ty + 10);
    for (Integer step = 3; step >= 0; --step)
      UserMouse(surface, QEvent::MouseMove, x - step * 40, y + step * 10);
    for (Integer step = 0; step <= 3; ++step)
      UserMouse(fields, QEvent::MouseMove, tx + 10 * step, ty + 5 * step);
    UserMouse(fields, QEvent::MouseButtonRelease, tx + 30, ty + 15);
    Application->ProcessMessages();
    EXPECT_EQ(band->Objects().size(), before) << "the field was dropped off the page";

    UserMouse(surface, QEvent::MouseMove, x, y);
    EXPECT_NE(surface->Mode, dmPlace) << "a memo frame follows the pointer after the drag";
    UserClick(surface, x, y);
    EXPECT_EQ(band->Objects().size(), before) << "a click on the page inserted the field";
  });
}

// Memo2 inherited from the ancestor report: dragged up past its band's top
// it stops at the top and keeps moving sideways; dragged down past the
// band's height it stops too; Memo1, not inherited, leaves the band.
TEST_F(SurfaceMouseOnPageTest, AnInheritedMemoStaysInsideItsBand) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    auto* other = Report.FindObject("Memo2");
    other->FromAncestor = true;
    TktxComponent* band = other->Parent();
    const Extended grid = surface->GridX;
    ClickOn(surface, other, 20, 10);
    ASSERT_EQ(form->FirstSelected(), other);
    const Integer x = Integer(other->AbsLeft()) + 20, y = Integer(other->AbsTop()) + 10;
    const Extended left = other->Left();
    HandDrag(surface, x, y, x + Integer(3 * grid), y - 60);
    EXPECT_GE(double(other->Top()), -0.0001) << "the inherited memo left its band upwards";
    EXPECT_EQ(other->Parent(), band);
    EXPECT_NEAR(double(other->Left()), double(left + 3 * grid), grid / 2)
        << "the inherited memo did not follow sideways";

    const Integer y2 = Integer(other->AbsTop()) + 10, x2 = Integer(other->AbsLeft()) + 20;
    HandDrag(surface, x2, y2, x2, y2 + 200);
    EXPECT_LE(double(other->Top()), double(band->Height()) + 0.0001)
        << "the inherited memo left its band downwards";
    EXPECT_EQ(other->Parent(), band);
  });
}

// Memo1 dragged in steps from the first data band down into a second one
// belongs to the second band once released, its top taken from there;
// one Ctrl+Z puts it back into the first.
TEST_F(SurfaceMouseOnPageTest, AMemoDraggedIntoAnotherBandJoinsIt) {
  auto* second = new TktxMasterData(&Report);
  second->SetParent(Sum->Parent()->Parent());
  second->SetName("MasterData2");
  second->SetBounds(0, 300, 718, 60);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const AnsiString first = Sum->Parent()->Name();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    const Integer down = Integer(second->AbsTop() + 20 - Sum->AbsTop());
    HandDrag(surface, x, y, x, y + down);
    EXPECT_EQ(Sum->Parent(), second) << "the memo stayed in its first band";
    EXPECT_GE(double(Sum->Top()), 0);
    EXPECT_LT(double(Sum->Top()), double(second->Height()));
    EXPECT_NEAR(double(Sum->AbsTop()), double(second->AbsTop() + Sum->Top()), 1e-6);
    // The undo reloads the report: its objects are new ones.
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    TktxComponent* memo = Report.FindObject("Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Parent()->Name(), first) << "one undo did not bring the memo back";
  });
}

// At 200% with the grid alignment button up, a drag in steps out of the top
// ruler released 100 pixels down the page stores a horizontal guide at 50.
TEST_F(SurfaceMouseOnPageTest, AGuideFromTheTopRulerLandsWhereItWasDropped) {
  auto* page = dynamic_cast<TktxReportPage*>(Report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    form->SetScale(2);
    Application->ProcessMessages();
    if (surface->GridAlign)
      UserClick(form->AlignToGridB);
    ASSERT_FALSE(surface->GridAlign);
    QWidget* top = surface->Handle()->window();
    TktxRuler* ruler = form->TopRuler();
    const QPoint from = ruler->Handle()->mapTo(top, QPoint(100, 10));
    const QPoint to = surface->Handle()->mapTo(top, QPoint(200, 100));
    SystemMouse(top, QEvent::MouseMove, from, Qt::NoButton);
    SystemMouse(top, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (Integer i = 1; i <= 8; ++i) {
      SystemMouse(top, QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
      Application->ProcessMessages();
    }
    SystemMouse(top, QEvent::MouseButtonRelease, to, Qt::LeftButton);
    Application->ProcessMessages();
    ASSERT_EQ(page->HGuides()->Count(), 1) << "no guide was dropped";
    EXPECT_NEAR(double(TextToFloat(page->HGuides()->Strings(0))), 50, 1e-6);
    EXPECT_EQ(page->VGuides()->Count(), 0);
    EXPECT_TRUE(form->Modified);
  });
}

// A value typed in the inspector, then a click on a dataset of the data
// page: the keys leave the inspector and Delete deletes the dataset.
TEST_F(SurfaceMouseOnPageTest, AfterTheInspectorAClickOnTheDataPageTakesTheKeys) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Width");
    UserReplaceText(inspector->Edit1, "3");
    UserKey(Qt::Key_Return);
    ASSERT_NE(Sum->Width(), 100);
    ASSERT_TRUE(inspector->Edit1->Focused());
    ClickTab(form, 1);
    ASSERT_EQ(form->Page, Report.Pages(0));
    ClickOn(form->Workspace(), Clients, 10, 10);
    ASSERT_EQ(form->FirstSelected(), Clients);
    EXPECT_FALSE(inspector->Edit1->Focused()) << "the inspector kept the keys";
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.FindObject("Clients"), nullptr) << "Delete left the dataset";
  });
}

// Pressed and released with the middle or the right button, the memo stays
// where it is while the pointer moves on with no button held; the next left
// press picks what lies under it.
TEST_F(SurfaceMouseOnPageTest, OnlyTheLeftButtonDrags) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    if (surface->GridAlign)
      UserClick(form->AlignToGridB);
    auto* other = static_cast<TktxReportComponent*>(Report.FindObject("Memo2"));
    const Extended left = Sum->Left(), top = Sum->Top();
    QWidget* widget = surface->Handle();
    const auto at = [surface](Integer x, Integer y) {
      HWND handle = UserWindowPoint(surface, x, y);
      return handle->ClientRectInWidget().topLeft() + QPoint(x, y);
    };
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    for (const Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton}) {
      SCOPED_TRACE(button == Qt::MiddleButton ? "middle" : "right");
      MenuCatcher menus;
      SystemMouse(widget, QEvent::MouseMove, at(x, y), Qt::NoButton);
      SystemMouse(widget, QEvent::MouseButtonPress, at(x, y), button);
      SystemMouse(widget, QEvent::MouseButtonRelease, at(x, y), button);
      Application->ProcessMessages();
      for (Integer i = 1; i <= 8; ++i) {
        SystemMouse(widget, QEvent::MouseMove, at(x + 10 * i, y + 3 * i), Qt::NoButton);
        Application->ProcessMessages();
      }
      EXPECT_EQ(Sum->Left(), left);
      EXPECT_EQ(Sum->Top(), top);
      EXPECT_FALSE(surface->ButtonDown);
      EXPECT_EQ(menus.Opened(), button == Qt::RightButton ? 1 : 0);
      ClickOn(surface, other, 20, 10);
      EXPECT_EQ(form->FirstSelected(), other) << "the next press was taken for the drag";
      EXPECT_EQ(Sum->Left(), left);
    }
  });
}

// The zoom tool: a rectangle pulled from on Memo1 fills the view with what
// it covers (the rectangle's corner at the view's corner) and leaves Memo1
// where it was; one only 5 pixels wide counts as a click and zooms in by
// one step.
TEST_F(SurfaceMouseOnPageTest, TheZoomToolsRectangleFillsTheViewOrCountsAsAClick) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    UserClick(PaletteButton(form, "Лупа"_a));
    ASSERT_EQ(surface->Tool, dtZoom);
    auto* page = static_cast<TktxReportPage*>(form->Page);
    TScrollingWinControl* box = form->ScrollBox();
    const Extended left = Sum->Left(), top = Sum->AbsTop();
    const Integer x1 = Integer(Sum->AbsLeft()) + 10, y1 = Integer(Sum->AbsTop()) + 5;

    HandDrag(surface, x1, y1, x1 + 400, y1 + 200);
    const Extended cw = box->ClientWidth() - 16, ch = box->ClientHeight() - 16;
    const Extended fit = 400 / cw >= 200 / ch ? cw / 400 : ch / 200;
    EXPECT_NEAR(double(form->Scale()), double(fit), 1e-9);
    EXPECT_EQ(box->HorzScrollBar()->Position(),
              Integer(std::lround(double((x1 + page->LeftMargin * kt01cm) * fit))));
    EXPECT_EQ(box->VertScrollBar()->Position(),
              Integer(std::lround(double((y1 + page->TopMargin * kt01cm) * fit))));
    EXPECT_DOUBLE_EQ(double(Sum->Left()), double(left));
    EXPECT_DOUBLE_EQ(double(Sum->AbsTop()), double(top));

    form->SetScale(1);
    box->HorzScrollBar()->SetPosition(0);
    box->VertScrollBar()->SetPosition(0);
    Application->ProcessMessages();
    HandDrag(surface, x1, y1, x1 + 5, y1 + 50);
    EXPECT_EQ(form->Scale(), 2);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), double(left));
  });
}

// The field list's button on Memo1 (in the band of "Клиенты") clicked: the
// list holds the dataset's fields; a click on "ИНН" binds the memo to that
// field and closes the list; opened again, "ИНН" is the chosen entry and
// Esc on the page leaves the memo as it is; Ctrl+Z takes the binding back.
TEST_F(SurfaceMouseOnPageTest, AFieldPickedInTheMemosFieldListBindsTheMemo) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer right = Integer(Sum->AbsLeft() + Sum->Width()) - 6;
    const Integer top = Integer(Sum->AbsTop()) + 6;
    const auto openList = [&] {
      UserMouse(surface, QEvent::MouseMove, right - 30, top);
      UserClick(surface, right, top);
      return OpenPopup<TListBox>();
    };
    TListBox* list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(surface->FieldListShown);
    EXPECT_EQ(list->Items()->Text(), "Name\r\nИНН\r\nГород\r\n"_a);
    form->SetModified(false);
    ClickEntry(list, 1);
    Application->ProcessMessages();
    EXPECT_FALSE(surface->FieldListShown);
    EXPECT_EQ(OpenPopup<TListBox>(), nullptr);
    EXPECT_EQ(Sum->DataSet(), Clients);
    EXPECT_EQ(Sum->DataField, "ИНН"_a);
    EXPECT_TRUE(form->Modified);

    list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ItemIndex(), 1);
    UserKey(Qt::Key_Escape);
    Application->ProcessMessages();
    EXPECT_EQ(Sum->DataField, "ИНН"_a);

    ClickOn(surface, Report.FindObject("Memo2"), 20, 10);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->DataField, ""_a);
  });
}

// A subreport clicked and deleted with the Delete key takes its page's tab
// with it; Ctrl+Z brings the subreport back with its page and tab; done
// again, the tab goes again.
TEST_F(SurfaceMouseOnPageTest, ASubreportDeletedTakesItsPageAlongAndUndoBringsItBack) {
  auto* subreport = new TktxSubreport(&Report);
  subreport->SetParent(Sum->Parent());
  subreport->SetName("Subreport1");
  subreport->SetBounds(550, 12, 100, 20);
  auto* inner = new TktxReportPage(&Report);
  inner->SetName("Page2");
  inner->SetDefaults();
  subreport->SetPage(inner);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer tabs = form->Tabs()->Tabs()->Count();
    for (Integer round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      TktxComponent* shown = Report.FindObject("Subreport1");
      ASSERT_NE(shown, nullptr);
      ClickOn(surface, shown, 20, 10);
      ASSERT_EQ(form->FirstSelected(), shown);
      UserKey(Qt::Key_Delete);
      Application->ProcessMessages();
      EXPECT_EQ(Report.FindObject("Subreport1"), nullptr);
      EXPECT_EQ(Report.FindObject("Page2"), nullptr);
      EXPECT_EQ(form->Tabs()->Tabs()->Count(), tabs - 1);
      if (round == 1)
        break;
      UserKey(Qt::Key_Z, Qt::ControlModifier);
      Application->ProcessMessages();
      auto* back = dynamic_cast<TktxSubreport*>(Report.FindObject("Subreport1"));
      ASSERT_NE(back, nullptr);
      EXPECT_NE(back->Page(), nullptr);
      EXPECT_EQ(form->Tabs()->Tabs()->Count(), tabs);
    }
  });
}

// Dialog controls of a panel and a button, as a programmer of this library
// makes them.
class TNestPanel : public TktxDialogControl {
  RUNTIME_CLASS(TNestPanel, TktxDialogControl)
 public:
  explicit TNestPanel(TComponent* owner) : TktxDialogControl(owner) {
    SetControl(std::make_unique<TPanel>(nullptr));
  }
};
class TNestButton : public TktxDialogControl {
  RUNTIME_CLASS(TNestButton, TktxDialogControl)
 public:
  explicit TNestButton(TComponent* owner) : TktxDialogControl(owner) {
    SetControl(std::make_unique<TButton>(nullptr));
  }
};

// On a dialog page a button dragged with its top-left corner into a panel
// becomes the panel's child, placed relative to it; dragged out again it
// goes back to the page where it was dropped.
TEST_F(SurfaceMouseOnPageTest, AButtonDroppedOnAPanelNestsInItAndLeavesItWhenDraggedOut) {
  auto* dialog = new TktxDialogPage(&Report);
  dialog->SetName("Dialog1");
  dialog->SetBounds(265, 150, 400, 300);
  auto* panel = new TNestPanel(&Report);
  panel->SetParent(dialog);
  panel->SetName("Panel1");
  panel->SetBounds(160, 40, 200, 160);
  auto* button = new TNestButton(&Report);
  button->SetParent(dialog);
  button->SetName("Button1");
  button->SetBounds(16, 16, 80, 24);
  Design([&](TktxDesignerForm* form) {
    const Integer index = form->Tabs()->Tabs()->IndexOf("Dialog1");
    ASSERT_GE(index, 0);
    ClickTab(form, index);
    ASSERT_EQ(form->Page, dialog);
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(button->AbsLeft()) + 10, y = Integer(button->AbsTop()) + 10;
    HandDrag(surface, x, y, x + 200, y + 60);
    ASSERT_EQ(button->Parent(), panel) << "the button dropped on the panel stayed on the page";
    EXPECT_NEAR(double(button->Left()), 216 - 160, surface->GridX);
    EXPECT_NEAR(double(button->Top()), 76 - 40, surface->GridY);
    EXPECT_NEAR(double(button->AbsLeft()), double(panel->AbsLeft() + button->Left()), 1e-6);

    const Integer bx = Integer(button->AbsLeft()) + 10, by = Integer(button->AbsTop()) + 10;
    HandDrag(surface, bx, by, bx - 200, by + 150);
    EXPECT_EQ(button->Parent(), dialog) << "the button dragged out stayed in the panel";
    EXPECT_NEAR(double(button->Left()), 16, surface->GridX);
    EXPECT_NEAR(double(button->Top()), 16 + 60 + 150, surface->GridY);
  });
}

// With the grid alignment off: at the crossing of a horizontal and a
// vertical guide the vertical one is taken; the horizontal one drags up and
// down and is deleted when dragged to the page's top edge; a memo's right
// side resized towards a vertical guide is pulled onto it; the guides, one
// written with a decimal comma, are saved with the page and read back.
TEST_F(SurfaceMouseOnPageTest, GuidesCrossHorizontalOnesDragAndAResizedSideSnaps) {
  auto* page = dynamic_cast<TktxReportPage*>(Report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  page->HGuides()->Add("400");
  page->VGuides()->Add("150");
  page->VGuides()->Add("306");
  page->VGuides()->Add("12,5");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    if (surface->GridAlign)
      UserClick(form->AlignToGridB);
    ASSERT_FALSE(surface->GridAlign);
    HandDrag(surface, 150, 400, 250, 400);
    EXPECT_EQ(page->VGuides()->Strings(0), "250") << "the vertical guide did not win";
    EXPECT_EQ(page->HGuides()->Strings(0), "400");

    HandDrag(surface, 600, 400, 600, 450);
    EXPECT_EQ(page->HGuides()->Strings(0), "450") << "the horizontal guide did not follow";
    EXPECT_EQ(page->VGuides()->Strings(0), "250");
    HandDrag(surface, 610, 450, 610, 1);
    EXPECT_EQ(page->HGuides()->Count(), 0)
        << "the guide dragged to the top edge stayed at " << page->HGuides()->Text().c_str();

    // Memo1's right side is at 300: two units more bring it within six of
    // the guide at 306.
    ClickOn(surface, Sum, 30, 10);
    ASSERT_EQ(form->FirstSelected(), Sum);
    const Integer right = Integer(Sum->AbsLeft() + Sum->Width());
    const Integer bottom = Integer(Sum->AbsTop() + Sum->Height());
    HandDrag(surface, right, bottom, right + 2, bottom);
    EXPECT_DOUBLE_EQ(double(Sum->Left() + Sum->Width()), 306) << "the guide did not pull the side";
    EXPECT_DOUBLE_EQ(double(Sum->Left()), 200);

    // The guides are saved with the page and read back.
    QTemporaryDir dir;
    const AnsiString file =
        Utf8ToAnsi(dir.filePath(QStringLiteral("направляющие.kt3")).toStdString());
    Report.SaveToFile(file);
    TktxReport copy(nullptr);
    ASSERT_TRUE(copy.LoadFromFile(file));
    auto* saved = dynamic_cast<TktxReportPage*>(copy.FindObject("Page1"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->VGuides()->Text(), page->VGuides()->Text());
    EXPECT_EQ(saved->HGuides()->Count(), 0);
  });
}

// The paper behind the page shows the printable area as a light dotted
// frame just outside the page and a dark right edge; a rubber band pulled
// from the left margin over Memo1 picks it.
TEST_F(SurfaceMouseOnPageTest, ThePaperShowsItsMarginsAndARubberBandStartsInThem) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TMarginsPanel* paper = surface->MarginsPanel();
    ASSERT_NE(paper, nullptr);
    ASSERT_TRUE(IsWindowVisible(paper->Handle()));
    const TPoint o{surface->Left() - paper->Left(), surface->Top() - paper->Top()};
    ASSERT_GT(o.X, 2) << "the page has no left margin";
    const QImage shown = paper->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Integer dots = 0;
    for (int y = o.Y; y < o.Y + 200 && y < shown.height(); ++y)
      if (shown.pixel(o.X - 1, y) == qRgb(192, 192, 192))
        ++dots;
    EXPECT_GT(dots, 20) << "no dotted frame left of the page";
    EXPECT_LT(dots, 190) << "the frame left of the page is not dotted";
    EXPECT_EQ(shown.pixel(shown.width() - 1, o.Y + 50), qRgb(80, 80, 80));

    form->SelectObjects({});
    form->DoSelectionChanged(nullptr);
    QWidget* top = surface->Handle()->window();
    const Integer y0 = Integer(Sum->AbsTop()) - 4;
    const QPoint from = paper->Handle()->mapTo(top, QPoint(o.X / 2, o.Y + y0));
    const QPoint to = surface->Handle()->mapTo(
        top, QPoint(Integer(Sum->AbsLeft()) + 30, Integer(Sum->AbsTop()) + 10));
    SystemMouse(top, QEvent::MouseMove, from, Qt::NoButton);
    Application->ProcessMessages();
    SystemMouse(top, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (Integer i = 1; i <= 8; ++i) {
      SystemMouse(top, QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
      Application->ProcessMessages();
    }
    SystemMouse(top, QEvent::MouseButtonRelease, to, Qt::LeftButton);
    Application->ProcessMessages();
    EXPECT_EQ(form->SelectionList, std::vector<TktxComponent*>{Sum})
        << "a band from the margin did not pick the memo";
  });
}

// MasterData1 dragged with Alt below MasterData2 leaves its memos where
// they lie on the page: on release the bands are stacked again in their new
// order, and the memos belong to MasterData2, which now lies under them.
TEST_F(SurfaceMouseOnPageTest, ABandDraggedWithAltLeavesItsMemosToTheBandThatTakesItsPlace) {
  auto* first = dynamic_cast<TktxBand*>(Sum->Parent());
  ASSERT_NE(first, nullptr);
  auto* second = new TktxMasterData(&Report);
  second->SetParent(first->Parent());
  second->SetName("MasterData2");
  second->SetBounds(0, 300, 718, 60);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ASSERT_LT(double(first->Top()), double(second->Top()));
    const Extended firstTop = first->Top(), memoTop = Sum->AbsTop();
    const Integer x = 100, y = Integer(first->Top()) + 20;
    const Integer down = Integer(second->Top() + second->Height() - first->Top()) + 10;
    ClickOn(surface, first, x, 20);
    ASSERT_EQ(form->FirstSelected(), first);
    SystemKeyEvent(GetFocus(), QTest::Press, Qt::Key_Alt, Qt::AltModifier, QString());
    Application->ProcessMessages();
    HandDrag(surface, x, y, x, y + down, Qt::AltModifier);
    SystemKeyEvent(GetFocus(), QTest::Release, Qt::Key_Alt, Qt::NoModifier, QString());
    Application->ProcessMessages();
    EXPECT_GT(double(first->Top()), double(second->Top())) << "the bands kept their order";
    EXPECT_DOUBLE_EQ(double(second->Top()), double(firstTop));
    EXPECT_DOUBLE_EQ(double(Sum->AbsTop()), double(memoTop)) << "the memo went with its band";
    EXPECT_EQ(Sum->Parent(), second);
    EXPECT_EQ(Report.FindObject("Memo2")->Parent(), second);
    EXPECT_TRUE(form->Modified);
  });
}

// Two memos with the same left side: while the lower one is dragged
// straight down, a light-blue line on the page joins the upper one's top to
// the dragged one's top row; after the release it is gone.
TEST_F(SurfaceMouseOnPageTest, ALightBlueHintJoinsEqualLeftSidesWhileDragging) {
  TktxComponent* band = Sum->Parent();
  band->SetHeight(160);
  TktxComponent* other = Report.FindObject("Memo2");
  other->SetBounds(200, 60, 100, 20);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ASSERT_TRUE(surface->ShowGuides);
    const auto blueRows = [&] {
      const QImage shown =
          surface->Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const int x = int(Round(Sum->AbsLeft()));
      Integer rows = 0;
      for (int y = int(Sum->AbsTop()) + 1; y < int(other->AbsTop()) + 30 && y < shown.height(); ++y)
        if (shown.pixel(x, y) == qRgb(0, 204, 255))
          ++rows;
      return rows;
    };
    const Integer x = Integer(other->AbsLeft()) + 30, y = Integer(other->AbsTop()) + 10;
    const auto at = [surface](Integer px, Integer py) {
      return surface->Handle()->ClientRectInWidget().topLeft() + QPoint(px, py);
    };
    QWidget* widget = surface->Handle();
    SystemMouse(widget, QEvent::MouseMove, at(x, y), Qt::NoButton);
    Application->ProcessMessages();
    SystemMouse(widget, QEvent::MouseButtonPress, at(x, y), Qt::LeftButton);
    for (Integer i = 1; i <= 4; ++i) {
      SystemMouse(widget, QEvent::MouseMove, at(x, y + 10 * i), Qt::LeftButton);
      Application->ProcessMessages();
    }
    EXPECT_GT(blueRows(), 30) << "no hint joins the memos while dragging";
    SystemMouse(widget, QEvent::MouseButtonRelease, at(x, y + 40), Qt::LeftButton);
    Application->ProcessMessages();
    EXPECT_DOUBLE_EQ(double(other->Left()), 200);
    EXPECT_GT(double(other->Top()), 60);
    EXPECT_EQ(blueRows(), 0) << "the hint stayed after the release";
  });
}

}  // namespace
