// The designer's pages and its clipboard keys as the user works them in the
// designer shown modally: a page tab dragged in steps onto another, a page
// deleted from the tab strip's menu and brought back with Ctrl+Z, and a memo
// cut and pasted with the Insert and Delete keys, taken back and brought
// again several times.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Tabs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxPreviewForm.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/WaitUntil.h"

namespace {

class PageTabsTest : public ModalDesignerFixture {
 protected:
  void SetUp() override {
    ModalDesignerFixture::SetUp();
    for (const char* name : {"Page2", "Page3"}) {
      auto* page = new TktxReportPage(&Report);
      page->SetName(name);
      page->SetDefaults();
    }
  }
  std::vector<AnsiString> PageNames() const {
    std::vector<AnsiString> names;
    for (Integer i = 0; i < Report.PagesCount(); ++i)
      names.push_back(Report.Pages(i)->Name());
    return names;
  }
  // The memos of the master data band, as the report holds it now.
  Integer MemoCount() {
    auto* band = dynamic_cast<TktxBand*>(Report.FindObject("MasterData1"));
    if (!band)
      return -1;
    Integer count = 0;
    for (TktxComponent* obj : band->Objects())
      count += dynamic_cast<TktxMemoView*>(obj) != nullptr;
    return count;
  }
};

// Pressed on a tab, moved in steps, released on another tab.
void DragTab(TktxDesignerForm* form, Integer from, Integer to) {
  TTabSet* tabs = form->Tabs();
  const TRect a = tabs->ItemRect(from), b = tabs->ItemRect(to);
  const Integer y = (a.Top + a.Bottom) / 2;
  const Integer x0 = (a.Left + a.Right) / 2, x1 = (b.Left + b.Right) / 2;
  UserMouse(tabs, QEvent::MouseMove, x0, y);
  UserMouse(tabs, QEvent::MouseButtonPress, x0, y);
  for (Integer i = 1; i <= 8; ++i) {
    UserMouse(tabs, QEvent::MouseMove, x0 + (x1 - x0) * i / 8, y);
    QTest::qWait(10);
  }
  UserMouse(tabs, QEvent::MouseButtonRelease, x1, y);
  Application->ProcessMessages();
}

// Page3's tab dragged onto Page2's swaps the two pages and marks the report
// modified; dragged onto the data page's tab it stays.
TEST_F(PageTabsTest, ATabDraggedOntoAnotherMovesItsPage) {
  Design([this](TktxDesignerForm* form) {
    ClickTab(form, 4);
    ASSERT_EQ(form->Page, Report.Pages(3));
    DragTab(form, 4, 3);
    EXPECT_EQ(PageNames(), (std::vector<AnsiString>{"Data", "Page1", "Page3", "Page2"}));
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->Tabs()->Tabs()->Strings(3), "Page3");
    DragTab(form, 3, 1);
    EXPECT_EQ(PageNames(), (std::vector<AnsiString>{"Data", "Page1", "Page3", "Page2"}));
  });
}

// "Удалить страницу" from the tab's menu deletes the page shown and shows
// Page1; Ctrl+Z brings the page back, Ctrl+Y deletes it again.
TEST_F(PageTabsTest, APageDeletedFromTheTabMenuComesBackWithUndo) {
  Design([this](TktxDesignerForm* form) {
    ClickTab(form, 3);
    ASSERT_EQ(form->Page->Name(), "Page2");
    const TRect r = form->Tabs()->ItemRect(3);
    WhenReady choose(MenuTracking, [form] {
      for (Integer i = 0;
           i < 6 && !(TrackedMenuItem() && TrackedMenuItem()->Action() == form->DeletePageCmd); ++i)
        UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Return);
    });
    UserButtonClick(form->Tabs(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, Qt::RightButton);
    Application->ProcessMessages();
    ASSERT_TRUE(WaitUntil("the page deleted", [this] { return Report.PagesCount() == 3; }));
    EXPECT_EQ(PageNames(), (std::vector<AnsiString>{"Data", "Page1", "Page3"}));
    EXPECT_EQ(form->Page, Report.Pages(1));
    EXPECT_TRUE(form->Modified);
    ClickOn(form->Workspace(), Sum, 5, 5);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(PageNames(), (std::vector<AnsiString>{"Data", "Page1", "Page2", "Page3"}));
    EXPECT_EQ(form->Page->Name(), "Page1");
    ClickOn(form->Workspace(), Report.FindObject("Memo1"), 5, 5);
    UserKey(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(PageNames(), (std::vector<AnsiString>{"Data", "Page1", "Page3"}));
  });
}

// Ctrl+Insert copies Memo2, Shift+Delete cuts it, Shift+Insert pastes it to
// be dropped by a click; Ctrl+Z twice walks back to before the cut, Ctrl+Y
// twice forward to the pasted memo. The pasted memo hangs 20 pixels up and
// left of the pointer: the click 30 pixels into the band drops its top there.
TEST_F(PageTabsTest, CutAndPasteWithTheInsertKeysAndUndoBothWays) {
  Design([this](TktxDesignerForm* form) {
    TktxComponent* other = Report.FindObject("Memo2");
    ClickOn(form->Workspace(), other, 20, 5);
    ASSERT_EQ(form->FirstSelected(), other);
    UserKey(Qt::Key_Insert, Qt::ControlModifier);
    UserKey(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(MemoCount(), 1) << "Shift+Delete did not cut";
    UserKey(Qt::Key_Insert, Qt::ShiftModifier);
    auto* band = Report.FindObject("MasterData1");
    for (Integer i = 1; i <= 4; ++i)
      UserMouse(form->Workspace(), QEvent::MouseMove, Integer(band->AbsLeft()) + 300 + i * 5,
                Integer(band->AbsTop()) + 30);
    UserClick(form->Workspace(), Integer(band->AbsLeft()) + 320, Integer(band->AbsTop()) + 30);
    EXPECT_EQ(MemoCount(), 2) << "Shift+Insert and the click pasted nothing";
    EXPECT_TRUE(form->Modified);
    const std::vector<Integer> expected = {1, 2, 1, 2};
    std::vector<Integer> seen;
    for (auto [key, times] : {std::pair{Qt::Key_Z, 2}, std::pair{Qt::Key_Y, 2}})
      for (Integer i = 0; i < times; ++i) {
        UserClick(form->Workspace(), 700, 5);
        UserKey(key, Qt::ControlModifier);
        seen.push_back(MemoCount());
      }
    EXPECT_EQ(seen, expected);
  });
}

// Ctrl+P while a dialog page is shown runs the report without an error box,
// and the designer comes back on the page.
TEST_F(PageTabsTest, PreviewFromADialogPageRunsTheReport) {
  auto* dialog = new TktxDialogPage(&Report);
  dialog->SetName("DialogPage1");
  dialog->SetBounds(265, 150, 300, 200);
  Report.OldStyleProgress = true;
  Clients->RangeEnd = reCount;
  Clients->RangeEndCount = 1;
  Design([&](TktxDesignerForm* form) {
    ClickTab(form, 5);
    ASSERT_EQ(form->Page, dialog);
    ModalWatcher<TktxPreviewForm> preview([](TktxPreviewForm* f) { f->SetModalResult(mrCancel); });
    TDialogAnswer ok;
    ok.Result = mrOk;
    AnswerNextDialog(ok);  // for an error box, should one come
    UserKey(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(PendingDialogAnswers(), 1) << AnsiToUtf8(LastShownDialog().Text);
    ClearDialogAnswers();
    ASSERT_NE(form->Page, nullptr);
    EXPECT_EQ(form->Page->Name(), "DialogPage1");
  });
}

// After the preview of the report page has closed, the keys are the page's
// again: Ctrl+Z takes back the value typed into the inspector before it.
TEST_F(PageTabsTest, AfterThePreviewTheKeysGoToThePage) {
  Report.OldStyleProgress = true;
  Clients->RangeEnd = reCount;
  Clients->RangeEndCount = 1;
  Design([&](TktxDesignerForm* form) {
    ClickValue(form->Inspector(), "CharSpacing");
    UserType("3");
    UserKey(Qt::Key_Return);
    ASSERT_EQ(Sum->CharSpacing, 3);
    ClickOn(form->Workspace(), Sum, 20, 5);
    ModalWatcher<TktxPreviewForm> preview([](TktxPreviewForm* f) { f->SetModalResult(mrCancel); });
    UserKey(Qt::Key_P, Qt::ControlModifier);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    auto* memo = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->CharSpacing, 0) << "Ctrl+Z after the preview did not reach the page";
  });
}

// A report page shown by a click on its tab takes the keys: Ctrl+A there
// picks the page's band, whichever tab was shown before.
// Not yet so: the keys go to the zoom box, whose text Ctrl+A selects.
TEST_F(PageTabsTest, APageShownByItsTabTakesTheKeys) {
  Design([this](TktxDesignerForm* form) {
    for (const Integer before : {0, 1, 3}) {
      SCOPED_TRACE(before);
      ClickTab(form, before);
      ClickTab(form, 2);
      ASSERT_EQ(form->Page, Report.Pages(1));
      UserKey(Qt::Key_A, Qt::ControlModifier);
      EXPECT_EQ(form->FirstSelected(), Report.FindObject("MasterData1"));
      EXPECT_NE(form->ActiveControl(), form->ScaleCB());
    }
  });
}

}  // namespace
