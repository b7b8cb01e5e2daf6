// The page options dialog opened from the designer shown modally and filled
// in as the user fills it: the other tab clicked, the column count's arrow
// clicked, the duplex list opened and an entry picked with the keys, OK
// clicked; the page and the page of its subreport take the options.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditPage.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxPage.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class PageDialogTest : public ModalDesignerFixture {};

void ClickSheetTab(TPageControl* pages, Integer index) {
  const TRect tab = pages->TabRect(index);
  UserClick(pages, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
}

TEST_F(PageDialogTest, ColumnsAndDuplexGoToThePageAndItsSubreport) {
  auto* page = static_cast<TktxReportPage*>(Report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  page->AssignPaper(9, 210, 297);
  page->LeftMargin = page->RightMargin = 10;
  auto* subreport = new TktxSubreport(&Report);
  subreport->SetParent(Sum->Parent());
  subreport->SetName("Subreport1");
  subreport->SetBounds(550, 12, 100, 20);
  auto* inner = new TktxReportPage(&Report);
  inner->SetName("Page2");
  inner->SetDefaults();
  subreport->SetPage(inner);

  Design([&](TktxDesignerForm* form) {
    form->SetModified(false);
    AnsiString widthShown;
    ModalWatcher<TktxPageEditorForm> dialog([&](TktxPageEditorForm* f) {
      ClickSheetTab(f->PageControl1, 1);
      ASSERT_EQ(f->PageControl1->ActivePage(), f->TabSheet3);
      for (Integer i = 0; i < 3; ++i)
        UserClick(f->UpDown1, f->UpDown1->Width() / 2, 3);
      EXPECT_EQ(f->ColumnsNumberE->Text(), "3");
      widthShown = f->ColumnWidthE->Text();
      UserClick(f->DuplexCB, f->DuplexCB->Width() / 2, f->DuplexCB->Height() / 2);
      UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Down);
      UserKey(Qt::Key_Return);
      EXPECT_EQ(f->DuplexCB->ItemIndex(), 2);
      UserClick(f->OKB);
    });
    UserClick(form->PageSettingsB);
    EXPECT_EQ(dialog.Count(), 1) << "the page settings button showed no dialog";
    EXPECT_EQ(widthShown, "6,33");
    EXPECT_TRUE(form->Modified);
  });
  for (TktxReportPage* changed : {page, inner}) {
    SCOPED_TRACE(changed == page ? "page" : "subreport page");
    EXPECT_EQ(changed->Columns(), 3);
    // The width and positions come back from what the dialog showed, 6,33 cm.
    EXPECT_NEAR(double(changed->ColumnWidth), 63.3, 1e-9);
    ASSERT_EQ(changed->ColumnPositions()->Count(), 3);
    EXPECT_EQ(changed->ColumnPositions()->Strings(1), "63,30");
    EXPECT_EQ(changed->ColumnPositions()->Strings(2), "126,70");
    EXPECT_EQ(changed->Duplex, dmHorizontal);
  }
}

}  // namespace
