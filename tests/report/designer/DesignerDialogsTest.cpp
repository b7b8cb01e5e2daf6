// The group, data band and string list dialogs driven as widgets over a
// designer window on a report with Cyrillic datasets.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/designer/ktxEditGroup.h"
#include "report/designer/ktxEditOptions.h"
#include "report/designer/ktxEditPage.h"
#include "report/designer/ktxEditReportData.h"
#include "report/designer/ktxEditStrings.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "tests/app/UserInput.h"

namespace {

// Builds a report with two datasets, Книга with two fields and Касса with one, and a page with a
// group header and a data band, then opens a designer on it. The dialogs are created on that
// designer and edit the report's own objects, so results are read from Group, Data and the page
// after the dialog closes.
class DesignerDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Settings go to a temporary directory, so that a run neither reads nor changes a user's own
    // file.
    Report.IniFile = SettingsDir.path().toStdString() + "/orvek.ini";
    Book = AddDataSet("Книга"_a, "Сумма\nДата"_a);
    Cash = AddDataSet("Касса"_a, "Приход"_a);
    Report.EnsureDataPage();
    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    Group = new TktxGroupHeader(&Report);
    Group->SetParent(page);
    Group->SetName("GroupHeader1");
    Data = new TktxMasterData(&Report);
    Data->SetParent(page);
    Data->SetName("MasterData1");
    // Created last, when the report already has its pages and bands.
    Designer.reset(TCustomForm::Create<TktxDesignerForm>(nullptr, &Report, false));
  }

  // Takes the field names separated by line feeds. The dataset is owned by Report and is also
  // entered in its list of used datasets.
  TktxUserDataSet* AddDataSet(const AnsiString& name, const AnsiString& fields) {
    auto* data = new TktxUserDataSet(&Report);
    data->SetUserName(name);
    data->Fields()->SetText(fields);
    Report.DataSets->Add(data);
    return data;
  }

  // Shows the dialog modally; act runs once it is up.
  static TModalResult RunModal(TForm* dialog, std::function<void()> act) {
    // ShowModal blocks, so act is queued first and runs inside the dialog's own event loop. act
    // has to close the dialog, or ShowModal does not return.
    QTimer::singleShot(0, [act] { act(); });
    return dialog->ShowModal();
  }

  QTemporaryDir SettingsDir;
  TktxReport Report{nullptr};
  TktxUserDataSet *Book = nullptr, *Cash = nullptr;
  TktxGroupHeader* Group = nullptr;
  TktxMasterData* Data = nullptr;
  // Members are destroyed in reverse order, so the designer goes before the report it works on,
  // and the settings directory goes last.
  std::unique_ptr<TktxDesignerForm> Designer;
};

TEST_F(DesignerDialogsTest, GroupOnADataFieldOpensOnTheFieldAndCopiesTheOutline) {
  // A condition of the form dataset."field" is taken apart into the two boxes; anything else, such
  // as the formula in the next test, opens as an expression.
  Group->Condition = "Книга.\"Сумма\""_a;
  TktxGroupEditorForm dialog(Designer.get(), Group);
  const TModalResult result = RunModal(&dialog, [&] {
    EXPECT_TRUE(dialog.DataFieldRB->Checked());
    EXPECT_EQ("Книга"_a, dialog.DataSetCB->Caption());
    EXPECT_EQ("Сумма"_a, dialog.DataFieldCB->Caption());
    EXPECT_EQ(2, dialog.DataFieldCB->Items()->Count());
    EXPECT_FALSE(dialog.ExpressionE->Enabled());
    // OK puts the condition together again from the two captions, giving Книга."Дата".
    dialog.DataFieldCB->SetCaption("Дата"_a);
    dialog.OutlineCB->SetChecked(true);
    dialog.StartNewPageCB->SetChecked(true);
    dialog.OKB->Click();
  });
  EXPECT_EQ(mrOk, result);
  EXPECT_EQ("Книга.\"Дата\""_a, Group->Condition);
  // With the outline box checked, the outline text is a copy of the new condition, not of the one
  // the dialog opened with.
  EXPECT_EQ(Group->Condition, Group->OutlineText);
  EXPECT_TRUE(Group->StartNewPage);
}

TEST_F(DesignerDialogsTest, GroupOnAnExpressionAndCancelKeepsTheHeader) {
  Group->Condition = "[Год] + 1"_a;
  TktxGroupEditorForm dialog(Designer.get(), Group);
  RunModal(&dialog, [&] {
    EXPECT_TRUE(dialog.ExpressionRB->Checked());
    EXPECT_EQ("[Год] + 1"_a, dialog.ExpressionE->Text());
    EXPECT_FALSE(dialog.DataSetCB->Enabled());
    // The edit must be lost: Cancel follows, and the header keeps its old condition.
    dialog.ExpressionE->SetText("[Месяц]"_a);
    dialog.CancelB->Click();
  });
  EXPECT_EQ("[Год] + 1"_a, Group->Condition);

  // Switching to a dataset lists its fields.
  TktxGroupEditorForm second(Designer.get(), Group);
  RunModal(&second, [&] {
    second.DataFieldRB->SetChecked(true);
    // The test calls the click and change handlers itself after setting the controls; the field
    // list must then hold the single field of Касса.
    second.DataFieldRBClick(nullptr);
    second.DataSetCB->SetCaption("Касса"_a);
    second.DataSetCBChange(nullptr);
    EXPECT_EQ(1, second.DataFieldCB->Items()->Count());
    second.DataFieldCB->SetCaption("Приход"_a);
    second.OKB->Click();
  });
  EXPECT_EQ("Касса.\"Приход\""_a, Group->Condition);
  // The outline box was left unchecked, so no outline text is stored although the condition
  // changed.
  EXPECT_EQ("", Group->OutlineText);
}

TEST_F(DesignerDialogsTest, DataBandListStartsWithNotAssigned) {
  Data->SetDataSet(Book);
  Data->SetRowCount(5);
  TktxDataBandEditorForm dialog(Designer.get(), Data);
  RunModal(&dialog, [&] {
    TStrings* items = dialog.DatasetsLB->Items();
    ASSERT_EQ(3, items->Count());
    EXPECT_EQ("[не назначен]"_a, items->Strings(0));
    EXPECT_EQ("Касса"_a, items->Strings(1));  // sorted by name
    EXPECT_EQ("Книга"_a, items->Strings(2));
    // The line for Книга is selected on opening because the band is bound to Book.
    EXPECT_EQ(2, dialog.DatasetsLB->ItemIndex());
    EXPECT_EQ(5, dialog.Records());
    dialog.DatasetsLB->SetItemIndex(1);
    dialog.DatasetsLBClick(nullptr);
    // Picking a dataset sets the record count from 5 to 0, as a fixed count belongs to a band
    // without a dataset.
    EXPECT_EQ(0, dialog.Records());
    dialog.OKB->Click();
  });
  EXPECT_EQ(Cash, Data->DataSet());

  TktxDataBandEditorForm second(Designer.get(), Data);
  RunModal(&second, [&] {
    second.DatasetsLB->SetItemIndex(0);
    second.SetRecords(3);
    second.OKB->Click();
  });
  EXPECT_EQ(nullptr, Data->DataSet());
  EXPECT_EQ(3, Data->RowCount());
}

TEST_F(DesignerDialogsTest, PageDialogComputesColumnsAndTurnsACustomSheet) {
  Designer->Show();
  auto* page = static_cast<TktxReportPage*>(Designer->Page);
  page->SetDefaults();
  page->AssignPaper(9, 210, 297);
  // Paper of 210 with two margins of 10 leaves 190 millimetres, or 19 centimetres in the dialog,
  // for the columns.
  page->LeftMargin = page->RightMargin = 10;
  TktxPageEditorForm dialog(Designer.get());
  RunModal(&dialog, [&] {
    EXPECT_EQ("21", dialog.WidthE->Text());
    dialog.ColumnsNumberE->SetText("3");
    EXPECT_EQ("6,33", dialog.ColumnWidthE->Text());
    ASSERT_EQ(3, dialog.ColumnPositionsM->Lines()->Count());
    EXPECT_EQ("0", dialog.ColumnPositionsM->Lines()->Strings(0));
    EXPECT_EQ("6,33", dialog.ColumnPositionsM->Lines()->Strings(1));
    // Positions are rounded from the exact width: 2 * 6.3333 = 12.67, not twice the displayed
    // 6,33, which would be 12,66.
    EXPECT_EQ("12,67", dialog.ColumnPositionsM->Lines()->Strings(2));
    dialog.MirrorMarginsCB->SetChecked(true);
    dialog.OKB->Click();
  });
  EXPECT_EQ(3, page->Columns());
  EXPECT_TRUE(page->MirrorMargins);
  // The page takes the width from the displayed text, 6,33 centimetres, so it is 63.3 and not
  // 63.33.
  EXPECT_NEAR(63.3, page->ColumnWidth, 1e-9);

  // A custom sheet turns with the orientation; typing a width selects the
  // custom size.
  page->AssignPaper(256, 100, 150);
  TktxPageEditorForm custom(Designer.get());
  RunModal(&custom, [&] {
    EXPECT_EQ("10", custom.WidthE->Text());
    // Turning the sheet swaps its sides, 10 by 15 becoming 15 by 10, in the dialog alone; after
    // Cancel the page is still 100 wide.
    custom.LandscapeRB->SetChecked(true);
    EXPECT_EQ("15", custom.WidthE->Text());
    EXPECT_EQ("10", custom.HeightE->Text());
    custom.WidthE->SetText("12");
    EXPECT_EQ(0, custom.SizeCB->ItemIndex());
    custom.CancelB->Click();
  });
  EXPECT_DOUBLE_EQ(100, page->PaperWidth);

  // A margin that is no number is reported and changes nothing.
  AnsiString reported;
  // Collects the message that the failing OK hands to the application's exception handler.
  Application->OnException = [&](TObject*, Exception* e) { reported = e->Message(); };
  TktxPageEditorForm wrong(Designer.get());
  const TModalResult result = RunModal(&wrong, [&] {
    // The orientation is changed along with the bad margin to show that nothing is applied in
    // part: the page must stay portrait and 100 wide.
    wrong.LandscapeRB->SetChecked(true);
    wrong.MarginLeftE->SetText("1,5см"_a);
    UserClick(wrong.OKB);
  });
  // The handler refers to a local variable, so it must be removed before the test returns.
  Application->OnException = nullptr;
  EXPECT_EQ(mrCancel, result);
  EXPECT_FALSE(reported.empty()) << "the wrong margin was not reported";
  EXPECT_DOUBLE_EQ(100, page->PaperWidth) << "the page was changed half way";
  EXPECT_EQ(poPortrait, page->Orientation());
}

TEST_F(DesignerDialogsTest, PreviewOfABrokenScriptShowsTheErrorInTheCode) {
  Designer->Show();
  // The assignment without a value stands on the second line, where the cursor is expected
  // afterwards.
  Designer->CodeWindow()->Lines()->SetText("begin\n  x := ;\nend."_a);
  Designer->PreviewCmdExecute(Designer->PreviewCmd);
  // No page is current any more, because the designer has switched to the code.
  EXPECT_EQ(nullptr, Designer->Page);
  EXPECT_TRUE(Designer->CodePanel()->Visible());
  EXPECT_EQ(2, Designer->CodeWindow()->GetPos().Y);
  EXPECT_FALSE(Designer->CodeWindow()->ErrorText().empty());
}

TEST_F(DesignerDialogsTest, OptionsApplyGridUnitsAndSwitchesOnOK) {
  Designer->Show();
  TktxOptionsEditor dialog(Designer.get());
  RunModal(&dialog, [&] {
    EXPECT_TRUE(dialog.CMRB->Enabled());
    EXPECT_TRUE(dialog.CMRB->Checked());
    EXPECT_FALSE(dialog.StartupCB->Visible())
        << "a designer inside the program has no start-up screen";
    dialog.InchesRB->SetChecked(true);
    dialog.InchesE->SetText("0,2");
    // The pixel grid therefore keeps its 4, while the other entries are still applied.
    dialog.PixelsE->SetText("0");  // not greater than 0: ignored
    dialog.ShowGridCB->SetChecked(false);
    dialog.FreeBandsCB->SetChecked(true);
    dialog.GapE->SetText("6");
    dialog.OKB->Click();
  });
  EXPECT_EQ(duInches, Designer->Units);
  EXPECT_EQ(duInches, Designer->ReportPageUnits);
  // Index 1 holds the grid in inches and index 2 the one in pixels.
  EXPECT_DOUBLE_EQ(0.2, Designer->GridSize[1]);
  EXPECT_DOUBLE_EQ(4, Designer->GridSize[2]);
  // The workspace grid is in pixels: 0.2 inch at 96 to the inch is 19.2, kept as a fraction.
  EXPECT_NEAR(0.2 * 96, Designer->Workspace()->GridX, 1e-9);
  EXPECT_FALSE(Designer->ShowGrid);
  EXPECT_TRUE(Designer->FreeBands);
  EXPECT_EQ(6, Designer->Workspace()->BandsGap);

  // On a dialog page the unit controls are off and keep the designer's.
  Designer->NewDialogCmdExecute(nullptr);
  TktxOptionsEditor onDialog(Designer.get());
  RunModal(&onDialog, [&] {
    EXPECT_FALSE(onDialog.CMRB->Enabled());
    // Typed on a dialog page, this value must be dropped: the inch grid stays at 0.2 after OK.
    onDialog.InchesE->SetText("0,5");
    onDialog.OKB->Click();
  });
  EXPECT_DOUBLE_EQ(0.2, Designer->GridSize[1]);
}

TEST_F(DesignerDialogsTest, ReportDataListsTheAvailableDatasets) {
  // Cash is available and used; Book is used but no longer available.
  auto* other = AddDataSet("Склад"_a, "Остаток"_a);
  // AddDataSet has just entered the new dataset as used, so the list is cleared and filled again
  // with the two that should be.
  Report.DataSets->Clear();
  Report.DataSets->Add(Cash);
  Report.DataSets->Add(Book);
  // With this switched off, the dialog offers the datasets listed in DesignerDataSets.
  Report.EngineOptions()->UseProcessDataSetList = false;
  Report.DesignerDataSets->Add(other);
  Report.DesignerDataSets->Add(Cash);
  TktxReportDataForm dialog(Designer.get(), &Report);
  RunModal(&dialog, [&] {
    TStrings* items = dialog.DatasetsLB->Items();
    // Book gets no line, since it is used but not on offer.
    ASSERT_EQ(2, items->Count());
    EXPECT_EQ("Касса"_a, items->Strings(0));
    EXPECT_TRUE(dialog.DatasetsLB->Checked(0));
    EXPECT_EQ("Склад"_a, items->Strings(1));
    EXPECT_FALSE(dialog.DatasetsLB->Checked(1));
    dialog.DatasetsLB->SetChecked(1, true);
    dialog.OKB->Click();
  });
  // OK rebuilds the used list from the checked lines, so Book drops out and Склад comes in after
  // Касса.
  ASSERT_EQ(2, Report.DataSets->Count());
  EXPECT_EQ(Cash, Report.DataSets->Items(0)->DataSet());
  EXPECT_EQ(other, Report.DataSets->Items(1)->DataSet());
  EXPECT_EQ(nullptr, Report.DataSets->Find(Book));
}

TEST_F(DesignerDialogsTest, StringListConfirmsWithCtrlEnterOnly) {
  TktxStringsEditorForm dialog(Designer.get());
  dialog.Memo->Lines()->SetText("Приход\nРасход"_a);
  const TModalResult result = RunModal(&dialog, [&] {
    dialog.Memo->SetFocus();
    // Enter alone belongs to the text being edited and must leave the dialog open.
    dialog.Memo->Perform(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(mrNone, dialog.ModalResult());
    SetKeyDown(VK_CONTROL, true);
    dialog.Memo->Perform(WM_KEYDOWN, VK_RETURN, 0);
    // The simulated key state is set apart from the message, so it is released here to keep Ctrl
    // from staying down for what follows.
    SetKeyDown(VK_CONTROL, false);
  });
  EXPECT_EQ(mrOk, result);
  EXPECT_EQ("Приход"_a, dialog.Memo->Lines()->Strings(0));

  TktxStringsEditorForm second(Designer.get());
  // Escape in the memo closes the dialog as cancelled, without any modifier key.
  EXPECT_EQ(mrCancel, RunModal(&second, [&] { second.Memo->Perform(WM_KEYDOWN, VK_ESCAPE, 0); }));
}

}  // namespace
