// The designer's clipboard and undo from the keys in the designer shown
// modally: a band copied with its objects, pasted by a click, taken back
// with Ctrl+Z and brought again with Ctrl+Y; a second page header pasted
// where the page has one.
#include <gtest/gtest.h>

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
  // The pasted objects follow the pointer until a click drops them.
  static void DropPasted(TDesignerWorkspace* surface, Integer x, Integer y) {
    for (Integer step = 3; step >= 0; --step)
      UserMouse(surface, QEvent::MouseMove, x - step * 10, y);
    UserMouse(surface, QEvent::MouseButtonPress, x, y);
    UserMouse(surface, QEvent::MouseButtonRelease, x, y);
    Application->ProcessMessages();
  }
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

    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Report.FindObject("MasterData2"), nullptr);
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

}  // namespace
