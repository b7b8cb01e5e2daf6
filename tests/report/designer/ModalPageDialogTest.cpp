// The page options dialog opened from the designer shown modally and filled
// in as the user fills it: the other tab clicked, the column count's arrow
// clicked, the duplex list opened and an entry picked with the keys, OK
// clicked; the page and the page of its subreport take the options.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/designer/ktxEditExpr.h"
#include "report/designer/ktxEditGroup.h"
#include "report/designer/ktxEditPage.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxPage.h"
#include "report/output/ktxPrinter.h"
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

// An A4 page: the dialog confirmed at once leaves its paper as it is; the
// paper two entries further picked with the keys (A5) shows its size and
// turns with the landscape button, and OK gives the page that paper turned;
// a width typed afterwards picks the custom size, and Cancel keeps the page.
TEST_F(PageDialogTest, ThePaperPickedShowsItsSizeTurnsAndIsKept) {
  auto* page = static_cast<TktxReportPage*>(Report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  page->AssignPaper(9, 210, 297);
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  printer->LoadCapabilities();
  const Integer steps = printer->IndexOfPaper(11) - printer->IndexOfPaper(9);
  ASSERT_GT(steps, 0) << "the printer offers no A5 after A4";
  Design([&](TktxDesignerForm* form) {
    {
      ModalWatcher<TktxPageEditorForm> dialog([](TktxPageEditorForm* f) { UserClick(f->OKB); });
      UserClick(form->PageSettingsB);
      EXPECT_EQ(dialog.Count(), 1);
    }
    EXPECT_EQ(page->PaperSize, 9) << "OK alone changed the paper";
    EXPECT_DOUBLE_EQ(double(page->PaperWidth), 210);
    EXPECT_DOUBLE_EQ(double(page->PaperHeight), 297);

    AnsiString portrait, landscape;
    {
      ModalWatcher<TktxPageEditorForm> dialog([&](TktxPageEditorForm* f) {
        UserClick(f->SizeCB, f->SizeCB->Width() / 2, f->SizeCB->Height() / 2);
        for (Integer i = 0; i < steps; ++i)
          UserKey(Qt::Key_Down);
        UserKey(Qt::Key_Return);
        portrait = f->WidthE->Text() + " x " + f->HeightE->Text();
        UserClick(f->LandscapeRB, 8, f->LandscapeRB->Height() / 2);
        landscape = f->WidthE->Text() + " x " + f->HeightE->Text();
        UserClick(f->OKB);
      });
      UserClick(form->PageSettingsB);
      EXPECT_EQ(dialog.Count(), 1);
    }
    EXPECT_EQ(portrait, "14,80 x 21");
    EXPECT_EQ(landscape, "21 x 14,80");
    EXPECT_EQ(page->PaperSize, 11);
    EXPECT_EQ(page->Orientation(), poLandscape);
    EXPECT_DOUBLE_EQ(double(page->PaperWidth), 210);
    EXPECT_DOUBLE_EQ(double(page->PaperHeight), 148);

    Integer sizeEntry = -1;
    {
      ModalWatcher<TktxPageEditorForm> dialog([&](TktxPageEditorForm* f) {
        UserClick(f->WidthE);
        UserKey(Qt::Key_End);
        UserKey(Qt::Key_Backspace);
        UserTypeText(QStringLiteral("0"));
        sizeEntry = f->SizeCB->ItemIndex();
        UserClick(f->CancelB);
      });
      UserClick(form->PageSettingsB);
      EXPECT_EQ(dialog.Count(), 1);
    }
    EXPECT_EQ(sizeEntry, printer->IndexOfPaper(256));
    EXPECT_EQ(page->PaperSize, 11);
  });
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

// A group breaking on an expression opens on it, the expression box
// enabled and focused and the dataset boxes not; the "..." button's editor
// shows the expression and takes a Cyrillic one typed over it; with the
// outline box ticked (the group had an outline text) OK gives the group the
// new expression as condition and outline text. Opened again, the editor
// cancelled leaves the expression, and the data field choice clicked
// enables the dataset boxes instead.
TEST_F(PageDialogTest, TheGroupsExpressionIsEditedInTheExpressionEditor) {
  Report.DataSets->Add(Clients);
  auto* group = new TktxGroupHeader(&Report);
  group->SetParent(Sum->Parent()->Parent());
  group->SetName("GroupHeader1");
  group->SetBounds(0, 60, 718, 30);
  group->Condition = "Copy([Клиенты.\"Город\"], 1, 1)"_a;
  group->OutlineText = "Города"_a;
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = 650, y = Integer(group->AbsTop()) + 10;
    AnsiString editorShowed;
    {
      ModalWatcher<TktxExprEditorForm> editor([&](TktxExprEditorForm* f) {
        editorShowed = f->ExprMemo->Text();
        UserClick(f->ExprMemo);
        UserKey(Qt::Key_Home, Qt::ControlModifier);
        UserKey(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        UserTypeText(QStringLiteral("[Клиенты.\"ИНН\"] + 'ё'"));
        UserClick(f->OkB);
      });
      ModalWatcher<TktxGroupEditorForm> dialog([&](TktxGroupEditorForm* f) {
        EXPECT_TRUE(f->ExpressionRB->Checked());
        EXPECT_TRUE(f->ExpressionE->Focused());
        EXPECT_FALSE(f->DataSetCB->Enabled());
        EXPECT_FALSE(f->DataFieldCB->Enabled());
        EXPECT_TRUE(f->OutlineCB->Checked());
        UserClick(f->ExpressionB);
        EXPECT_EQ(f->ExpressionE->Text(), "[Клиенты.\"ИНН\"] + 'ё'"_a);
        UserClick(f->OKB);
      });
      UserDoubleClick(surface, x, y);
      EXPECT_EQ(dialog.Count(), 1);
      EXPECT_EQ(editor.Count(), 1);
    }
    EXPECT_EQ(editorShowed, "Copy([Клиенты.\"Город\"], 1, 1)"_a);
    EXPECT_EQ(group->Condition, "[Клиенты.\"ИНН\"] + 'ё'"_a);
    EXPECT_EQ(group->OutlineText, group->Condition);
    {
      ModalWatcher<TktxExprEditorForm> editor([](TktxExprEditorForm* f) { UserClick(f->CancelB); });
      ModalWatcher<TktxGroupEditorForm> dialog([](TktxGroupEditorForm* f) {
        UserClick(f->ExpressionB);
        EXPECT_EQ(f->ExpressionE->Text(), "[Клиенты.\"ИНН\"] + 'ё'"_a);
        UserClick(f->DataFieldRB, 8, f->DataFieldRB->Height() / 2);
        EXPECT_TRUE(f->DataSetCB->Enabled());
        EXPECT_TRUE(f->DataFieldCB->Enabled());
        EXPECT_FALSE(f->ExpressionE->Enabled());
        EXPECT_FALSE(f->ExpressionB->Enabled());
        UserClick(f->CancelB);
      });
      UserDoubleClick(surface, x, y);
      EXPECT_EQ(dialog.Count(), 1);
      EXPECT_EQ(editor.Count(), 1);
    }
    EXPECT_EQ(group->Condition, "[Клиенты.\"ИНН\"] + 'ё'"_a);
  });
}

// A group with no condition opens on the data field choice: the first
// dataset shown, its fields in the field box, which has the focus; Down
// picks the first field and OK gives the condition on it, no outline text.
TEST_F(PageDialogTest, AGroupWithoutConditionOpensOnTheFirstDatasetsFields) {
  Report.DataSets->Add(Clients);
  auto* group = new TktxGroupHeader(&Report);
  group->SetParent(Sum->Parent()->Parent());
  group->SetName("GroupHeader1");
  group->SetBounds(0, 60, 718, 30);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    AnsiString shownSet, shownFields;
    bool onField = false, fieldFocused = false;
    ModalWatcher<TktxGroupEditorForm> dialog([&](TktxGroupEditorForm* f) {
      onField = f->DataFieldRB->Checked();
      shownSet = f->DataSetCB->Text();
      shownFields = f->DataFieldCB->Items()->Text();
      fieldFocused = f->DataFieldCB->Focused();
      UserKey(Qt::Key_Down);
      UserClick(f->OKB);
    });
    UserDoubleClick(surface, 650, Integer(group->AbsTop()) + 10);
    EXPECT_EQ(dialog.Count(), 1);
    EXPECT_TRUE(onField);
    EXPECT_EQ(shownSet, "Клиенты"_a);
    EXPECT_EQ(shownFields, "Name\r\nИНН\r\nГород\r\n"_a);
    EXPECT_TRUE(fieldFocused);
    EXPECT_EQ(group->Condition, "Клиенты.\"Name\""_a);
    EXPECT_EQ(group->OutlineText, ""_a);
  });
}

// The data band's dialog: "[не назначен]" clicked and 12 typed as the
// record count give a band of 12 records without dataset; opened again it
// shows 12, a click on the dataset sets the count back to 0, and Cancel
// leaves the band as it was.
TEST_F(PageDialogTest, TheDataBandsRecordCountIsTypedAndResetByADataset) {
  Report.DataSets->Add(Clients);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    auto* band = dynamic_cast<TktxDataBand*>(Sum->Parent());
    ASSERT_NE(band, nullptr);
    const Integer x = 650, y = Integer(band->AbsTop()) + 30;
    const auto clickEntry = [](TListBox* list, Integer index) {
      const TRect r = list->ItemRect(index);
      UserClick(list, r.Left + 30, (r.Top + r.Bottom) / 2);
    };
    {
      ModalWatcher<TktxDataBandEditorForm> dialog([&](TktxDataBandEditorForm* f) {
        clickEntry(f->DatasetsLB, 0);
        UserClick(f->RecordsE);
        UserKey(Qt::Key_Home);
        UserKey(Qt::Key_End, Qt::ShiftModifier);
        UserTypeText(QStringLiteral("12"));
        UserClick(f->OKB);
      });
      UserDoubleClick(surface, x, y);
      EXPECT_EQ(dialog.Count(), 1);
    }
    EXPECT_EQ(band->DataSet(), nullptr);
    EXPECT_EQ(band->RowCount(), 12);
    AnsiString shown, afterDataset;
    {
      ModalWatcher<TktxDataBandEditorForm> dialog([&](TktxDataBandEditorForm* f) {
        shown = f->RecordsE->Text();
        clickEntry(f->DatasetsLB, f->DatasetsLB->Items()->IndexOf("Клиенты"_a));
        afterDataset = f->RecordsE->Text();
        UserClick(f->CancelB);
      });
      UserDoubleClick(surface, x, y);
      EXPECT_EQ(dialog.Count(), 1);
    }
    EXPECT_EQ(shown, "12");
    EXPECT_EQ(afterDataset, "0");
    EXPECT_EQ(band->DataSet(), nullptr);
    EXPECT_EQ(band->RowCount(), 12);
  });
}

}  // namespace
