#include <gtest/gtest.h>

#include "report/output/ktxExportDialog.h"
#include "report/output/ktxExportRTF.h"

namespace {

TEST(ExportDialogTest, PageNumbersTakeDigitsCommasAndDashesOnly) {
  TktxRTFExport filter(nullptr);
  TktxExportDialog dialog(nullptr, &filter, "Экспорт"_a);
  AnsiString typed;
  for (char key : AnsiString("1,3 a5-12\b")) {
    dialog.PageNumbersEKeyPress(dialog.PageNumbersE, key);
    if (key)
      typed += key;
  }
  EXPECT_EQ("1,35-12\b", typed);
  dialog.PageNumbersE->SetText("1,3,5-12");
  EXPECT_TRUE(dialog.PageNumbersRB->Checked());
  dialog.ReadPageRange();
  EXPECT_EQ("1,3,5-12", filter.PageNumbers);
  EXPECT_FALSE(filter.CurrentPageOnly);
  dialog.CurPageRB->SetChecked(true);
  dialog.ReadPageRange();
  EXPECT_TRUE(filter.CurrentPageOnly);
  EXPECT_EQ("", filter.PageNumbers);
}

TEST(ExportDialogTest, ANestedExportOpensNothingAndAsksForNoFile) {
  TktxRTFExport filter(nullptr);
  filter.NestedExport = true;
  filter.OpenAfterExport = true;
  filter.PageNumbers = "2-";
  TktxExportDialog dialog(nullptr, &filter, "Экспорт"_a);
  TCheckBox* open = dialog.AddOpenOption(8503, filter.OpenAfterExport);
  EXPECT_FALSE(open->Visible());
  EXPECT_FALSE(filter.OpenAfterExport);
  EXPECT_TRUE(dialog.PageNumbersRB->Checked());
  EXPECT_EQ("2-", dialog.PageNumbersE->Text());
  EXPECT_EQ(mrOk, dialog.RunSaveDialog());
}

}  // namespace
