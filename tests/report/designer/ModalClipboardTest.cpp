// The designer's clipboard and undo from the keys in the designer shown
// modally: a band copied with its objects, pasted by a click, taken back
// with Ctrl+Z and brought again with Ctrl+Y; a second page header pasted
// where the page has one, a memo pasted on a dialog page; and the handles
// of a pick as the page shows them before and after a zoom.
#include <gtest/gtest.h>

#include <QImage>
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Tabs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class ClipboardTest : public ModalDesignerFixture {
 protected:
  template <class B>
  static Integer Count(TktxComponent* page) {
    Integer n = 0;
    for (TktxComponent* object : page->Objects())
      if (dynamic_cast<B*>(object))
        ++n;
    return n;
  }
};

TEST_F(ClipboardTest, ABandIsCopiedWithItsObjectsAndUndoTakesTheCopyBack) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TktxComponent* band = Sum->Parent();
    TktxComponent* page = band->Parent();
    UserClick(surface, 60, Integer(band->AbsTop()) + 30);
    ASSERT_EQ(form->FirstSelected(), band);
    ASSERT_EQ(form->SelectedCount(), 1);
    UserKey(Qt::Key_C, Qt::ControlModifier);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    DropPasted(surface, 60, Integer(band->AbsTop() + band->Height()) + 80);
    EXPECT_EQ(surface->Mode, dmIdle) << "the copy still hangs at the pointer";

    TktxComponent* copy = Report.FindObject("MasterData2");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), page);
    ASSERT_EQ(copy->Objects().size(), 2u) << "the band came without its memos";
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(copy->Objects()[i]->Left(), band->Objects()[i]->Left());
      EXPECT_EQ(copy->Objects()[i]->Top(), band->Objects()[i]->Top());
      EXPECT_NE(copy->Objects()[i]->Name(), band->Objects()[i]->Name());
    }
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(Count<TktxMasterData>(page), 2);

    // Undo reads the report back: the page is found again by its name.
    const AnsiString pageName = page->Name();
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Report.FindObject("MasterData2"), nullptr);
    page = Report.FindObject(pageName);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Count<TktxMasterData>(page), 1);
    ASSERT_NE(Report.FindObject("Memo1"), nullptr);
    EXPECT_EQ(Report.FindObject("Memo1")->Parent()->Objects().size(), 2u);

    UserKey(Qt::Key_Y, Qt::ControlModifier);
    TktxComponent* again = Report.FindObject("MasterData2");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Objects().size(), 2u);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

TEST_F(ClipboardTest, ASecondPageHeaderPastedIsDropped) {
  auto* header = new TktxPageHeader(&Report);
  header->SetParent(Report.Pages(1));
  header->SetName("PageHeader1");
  header->SetBounds(0, 20, 718, 40);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TktxComponent* page = header->Parent();
    UserClick(surface, 60, Integer(header->AbsTop()) + 25);
    ASSERT_EQ(form->FirstSelected(), header);
    UserKey(Qt::Key_C, Qt::ControlModifier);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    DropPasted(surface, 60, 400);
    EXPECT_EQ(Count<TktxPageHeader>(page), 1);
    EXPECT_EQ(surface->Mode, dmIdle);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A memo copied on a report page and pasted on a dialog page is dropped
// without a word; the dialog page stays as it was.
TEST_F(ClipboardTest, AMemoPastedOnADialogPageIsDropped) {
  auto* dialog = new TktxDialogPage(&Report);
  dialog->SetName("Dialog1");
  dialog->SetBounds(265, 150, 300, 200);
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), Sum, 20, 10);
    UserKey(Qt::Key_C, Qt::ControlModifier);
    const Integer index = form->Tabs()->Tabs()->IndexOf("Dialog1");
    ASSERT_GE(index, 0);
    const TRect r = form->Tabs()->ItemRect(index);
    UserClick(form->Tabs(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    ASSERT_EQ(form->Page, dialog);
    UserClick(form->Workspace(), 150, 100);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    DropPasted(form->Workspace(), 150, 100);
    EXPECT_TRUE(dialog->Objects().empty()) << "a memo went onto the dialog page";
    EXPECT_EQ(form->Workspace()->Mode, dmIdle);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Two memos picked with a click and a Shift+click show the group's corner
// handles; zoomed to 200 % in the zoom box, the handles are drawn at the
// doubled places and bigger.
TEST_F(ClipboardTest, TheGroupsHandlesFollowThePickAndTheZoom) {
  auto* other = Report.FindObject("Memo2");
  ASSERT_NE(other, nullptr);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    const Integer x = Integer(other->AbsLeft()) + 20, y = Integer(other->AbsTop()) + 10;
    HWND handle = surface->Handle();
    SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), Qt::LeftButton,
                Qt::ShiftModifier);
    Application->ProcessMessages();
    ASSERT_EQ(form->SelectedCount(), 2);
    // Whether the pixels around a point (units at the scale) hold a dark
    // handle, or the group's scaling handle (teal, inverted on white).
    auto handleAt = [&](Extended scale, Extended ux, Extended uy, bool scaling) {
      surface->Repaint();
      const QImage image = handle->grab().toImage();
      const int cx = int(ux * scale), cy = int(uy * scale);
      for (int py = cy - 4; py <= cy + 4; ++py)
        for (int px = cx - 4; px <= cx + 4; ++px) {
          if (!image.valid(px, py))
            continue;
          const QColor c = image.pixelColor(px, py);
          if (scaling ? (c.red() > 200 && c.green() < 160 && c.blue() < 160) : qGray(c.rgb()) < 60)
            return true;
        }
      return false;
    };
    // The group's top-left corner (Memo1's) and bottom-right (Memo2's).
    const Extended left = Sum->AbsLeft(), top = Sum->AbsTop();
    const Extended right = other->AbsLeft() + other->Width(),
                   bottom = other->AbsTop() + other->Height();
    EXPECT_TRUE(handleAt(1, left, top, false)) << "no handle at the group's top left";
    EXPECT_TRUE(handleAt(1, right, bottom, true))
        << "no scaling handle at the group's bottom right";

    UserClick(form->ScaleCB());
    UserKey(Qt::Key_Home);
    UserKey(Qt::Key_End, Qt::ShiftModifier);
    UserType("200");
    UserKey(Qt::Key_Return);
    ASSERT_NEAR(double(form->Scale()), 2.0, 1e-9);
    EXPECT_TRUE(handleAt(2, left, top, false)) << "no handle at the zoomed top left";
    EXPECT_TRUE(handleAt(2, right, bottom, true)) << "no scaling handle at the zoomed bottom right";
    EXPECT_FALSE(handleAt(2, right / 2, bottom / 2, true))
        << "a handle stayed at the unzoomed place";
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

}  // namespace
