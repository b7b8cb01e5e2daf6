// The page options dialog opened from the designer shown modally and filled
// in as the user fills it: the other tab clicked, the column count's arrow
// clicked, the duplex list opened and an entry picked with the keys, OK
// clicked; the page and the page of its subreport take the options.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/designer/ktxEditGroup.h"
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

// A double click on a group header opens its dialog on the data field of
// its condition; the other field picked with the keys, "Показывать в дереве
// отчета" ticked and OK clicked give the new condition and its outline
// text; opened again and cancelled, nothing changes.
TEST_F(PageDialogTest, TheGroupDialogFromADoubleClickSetsTheCondition) {
  Report.DataSets->Add(Clients);
  auto* group = new TktxGroupHeader(&Report);
  group->SetParent(Sum->Parent()->Parent());
  group->SetName("GroupHeader1");
  group->SetBounds(0, 60, 718, 30);
  group->Condition = "Клиенты.\"Город\""_a;
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = 650, y = Integer(group->AbsTop()) + 10;
    form->SetModified(false);
    AnsiString shownSet, shownField;
    bool onField = false;
    {
      ModalWatcher<TktxGroupEditorForm> dialog([&](TktxGroupEditorForm* f) {
        onField = f->DataFieldRB->Checked();
        shownSet = f->DataSetCB->Text();
        shownField = f->DataFieldCB->Text();
        ASSERT_TRUE(f->DataFieldCB->Focused());
        UserKey(Qt::Key_Up);  // Город → ИНН
        UserClick(f->OutlineCB, 8, f->OutlineCB->Height() / 2);
        UserClick(f->OKB);
      });
      UserDoubleClick(surface, x, y);
      EXPECT_EQ(dialog.Count(), 1) << "the double click opened no group dialog";
    }
    EXPECT_TRUE(onField);
    EXPECT_EQ(shownSet, "Клиенты"_a);
    EXPECT_EQ(shownField, "Город"_a);
    EXPECT_EQ(group->Condition, "Клиенты.\"ИНН\""_a);
    EXPECT_EQ(group->OutlineText, group->Condition);
    EXPECT_TRUE(form->Modified);

    form->SetModified(false);
    {
      ModalWatcher<TktxGroupEditorForm> dialog([](TktxGroupEditorForm* f) {
        UserKey(Qt::Key_Down);
        UserClick(f->CancelB);
      });
      UserDoubleClick(surface, x, y);
      EXPECT_EQ(dialog.Count(), 1);
    }
    EXPECT_EQ(group->Condition, "Клиенты.\"ИНН\""_a);
    EXPECT_FALSE(form->Modified) << "the cancelled dialog marked the report modified";
  });
}

// A double click on the data band opens its dataset dialog: "[не назначен]"
// clicked and OK take the dataset away; opened again, Down picks the
// dataset back and Enter confirms.
TEST_F(PageDialogTest, TheDataBandDialogFromADoubleClickSetsTheDataset) {
  Report.DataSets->Add(Clients);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    auto* band = dynamic_cast<TktxDataBand*>(Sum->Parent());
    ASSERT_NE(band, nullptr);
    const Integer x = 650, y = Integer(band->AbsTop()) + 30;
    form->SetModified(false);
    AnsiString first;
    {
      ModalWatcher<TktxDataBandEditorForm> dialog([&](TktxDataBandEditorForm* f) {
        first = f->DatasetsLB->Items()->Strings(0);
        const TRect r = f->DatasetsLB->ItemRect(0);
        UserClick(f->DatasetsLB, r.Left + 30, (r.Top + r.Bottom) / 2);
        UserClick(f->OKB);
      });
      UserDoubleClick(surface, x, y);
      EXPECT_EQ(dialog.Count(), 1) << "the double click opened no dataset dialog";
    }
    EXPECT_EQ(first, "[не назначен]"_a);
    EXPECT_EQ(band->DataSet(), nullptr);
    EXPECT_TRUE(form->Modified);
    {
      ModalWatcher<TktxDataBandEditorForm> dialog([](TktxDataBandEditorForm* f) {
        UserClick(f->DatasetsLB, 40, 5);
        UserKey(Qt::Key_Down);
        UserKey(Qt::Key_Return);
      });
      UserDoubleClick(surface, x, y);
      EXPECT_EQ(dialog.Count(), 1);
    }
    EXPECT_EQ(band->DataSet(), Clients);
  });
}

// A page just shown has its bands stacked: a detail band standing where
// the master band stands comes below it, its caption strip between them,
// and a double click on it opens its own dialog, not the page's.
TEST_F(PageDialogTest, ADetailBandOfAPageJustShownOpensItsOwnDialog) {
  auto* master = static_cast<TktxBand*>(Sum->Parent());
  auto* detail = new TktxDetailData(&Report);
  detail->SetParent(master->Parent());
  detail->SetName("DetailData1");
  detail->SetBounds(0, 100, 718, 40);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Extended strip = surface->BandHeaderHeight;
    EXPECT_GT(strip, 0);
    EXPECT_GE(master->Top(), strip);
    EXPECT_GE(detail->Top(), master->Top() + master->Height() + strip);
    EXPECT_EQ(Sum->Parent(), master);
    ModalWatcher<TktxDataBandEditorForm> dialog(
        [](TktxDataBandEditorForm* f) { UserClick(f->CancelB); });
    ModalWatcher<TktxPageEditorForm> pageDialog(
        [](TktxPageEditorForm* f) { UserClick(f->CancelB); });
    UserDoubleClick(surface, 650, Integer(detail->AbsTop()) + 20);
    EXPECT_EQ(dialog.Count(), 1) << "the double click opened no dataset dialog";
    EXPECT_EQ(pageDialog.Count(), 0) << "the double click opened the page dialog";
    EXPECT_EQ(form->FirstSelected(), detail);
  });
}

}  // namespace
