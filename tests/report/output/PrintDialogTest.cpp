#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxPrintTarget.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxPrintDialog.h"
#include "report/output/ktxPrinter.h"
#include "tests/app/UserInput.h"
#include "tests/report/output/OwnPrinters.h"

namespace {

// Shows the dialog and, once its loop runs, lets the user work it through the
// window system; the user's keys must close it.
TModalResult RunByUser(TktxPrintDialog& dialog, const std::function<void()>& user) {
  const TNotifyEvent show = dialog.OnShow;
  dialog.OnShow = [&](TObject* sender) {
    show(sender);
    PostInput([&] {
      user();
      if (dialog.ModalResult() == mrNone) {
        ADD_FAILURE() << "the user's keys left the dialog open";
        dialog.SetModalResult(mrAbort);
      }
    });
  };
  return dialog.ShowModal();
}

// The dialog over printers of its own: one on a print server and the PDF
// printer, the default.
class PrintDialog : public testing::Test {
 protected:
  void SetUp() override { Dialog.reset(new TktxPrintDialog(nullptr)); }
  void TearDown() override { ClearDialogAnswers(); }
  OwnPrinters Printers{{"Бухгалтерия"_a, "PDF"}, "PDF"};
  std::unique_ptr<TktxPrintDialog> Dialog;
};

}  // namespace

TEST_F(PrintDialog, ListsAndPrinterFromThePrinterLayer) {
  EXPECT_EQ("Печать"_a, Dialog->Caption());
  ASSERT_EQ(2, Dialog->PrintersCB->Items()->Count());
  EXPECT_EQ("Бухгалтерия"_a, Dialog->PrintersCB->Items()->Strings(0));
  EXPECT_EQ(1, Dialog->PrintersCB->ItemIndex());
  EXPECT_EQ("По умолчанию"_a, Dialog->PagPageSizeCB->Items()->Strings(0));
  // The printer's custom-size entry is not offered.
  EXPECT_EQ(ktxGetPrinters()->GetPrinter()->PaperList()->Count(),
            Dialog->PagPageSizeCB->Items()->Count());
  EXPECT_EQ("Нечетные страницы"_a, Dialog->PrintPagesCB->Items()->Strings(1));
  EXPECT_EQ("Обратный (9-1)"_a, Dialog->OrderCB->Items()->Strings(1));
  EXPECT_EQ(4, Dialog->DuplexCB->Items()->Count());
}

TEST_F(PrintDialog, OptionsShownAndTakenBack) {
  Dialog->Copies = 3;
  Dialog->Collate = false;
  Dialog->PageNumbers = "1,3-5";
  Dialog->Reverse = true;
  Dialog->DuplexChoice = 2;
  Dialog->PrintMode = 1;
  Dialog->PrintOnSheet = DMPAPER_A5;
  ASSERT_EQ(mrOk, RunByUser(*Dialog, [&] {
              EXPECT_TRUE(Dialog->PageNumbersRB->Checked());
              EXPECT_EQ("1,3-5", Dialog->PageNumbersE->Text());
              EXPECT_EQ("3", Dialog->CopiesE->Text());
              EXPECT_FALSE(Dialog->CollateCB->Checked());
              EXPECT_TRUE(Dialog->PagPageSizeCB->Enabled());
              // The list of pages to print, turned to "Четные страницы" by keys.
              UserClick(Dialog->PrintPagesCB, 8);
              UserKey(Qt::Key_Escape);  // closes the list the click opened
              UserKey(Qt::Key_Down);
              UserKey(Qt::Key_Down);
              UserKey(Qt::Key_Return);
            }));
  EXPECT_EQ(3, Dialog->Copies);
  EXPECT_FALSE(Dialog->Collate);
  EXPECT_EQ("1,3-5", Dialog->PageNumbers);
  EXPECT_EQ(2, Dialog->PrintPages);
  EXPECT_TRUE(Dialog->Reverse);
  EXPECT_EQ(2, Dialog->DuplexChoice);
  EXPECT_EQ(1, Dialog->PrintMode);
  EXPECT_EQ(DMPAPER_A5, Dialog->PrintOnSheet);
}

TEST_F(PrintDialog, CurrentPageAndPrintModeDefault) {
  Dialog->CurrentPage = 7;
  Dialog->PrintMode = 0;
  ASSERT_EQ(mrOk, RunByUser(*Dialog, [&] {
              EXPECT_FALSE(Dialog->PagPageSizeCB->Enabled());
              UserClick(Dialog->CurPageRB, 6);
              UserKey(Qt::Key_Return);
            }));
  EXPECT_EQ("7", Dialog->PageNumbers);
  // "По умолчанию" names no paper: the custom size, the printer's own paper.
  EXPECT_EQ(DMPAPER_USER, Dialog->PrintOnSheet);
}

TEST_F(PrintDialog, PrintToFileTakesThePrnExtension) {
  QTemporaryDir dir;
  const AnsiString chosen = FromNativePath(dir.filePath("книга.pdf").toStdString());
  AnswerNextDialog({mrOk, chosen});
  ASSERT_EQ(mrOk, RunByUser(*Dialog, [&] {
              UserClick(Dialog->FileCB, 6);
              UserKey(Qt::Key_Return);
            }));
  EXPECT_EQ(FromNativePath(dir.filePath("книга.prn").toStdString()),
            ktxGetPrinters()->GetPrinter()->OutputFile);

  // Cancelling the file dialog cancels printing.
  std::unique_ptr<TktxPrintDialog> again(new TktxPrintDialog(nullptr));
  AnswerNextDialog({mrCancel});
  EXPECT_EQ(mrCancel, RunByUser(*again, [&] {
              UserClick(again->FileCB, 6);
              UserKey(Qt::Key_Return);
            }));
  ktxGetPrinters()->GetPrinter()->OutputFile.clear();
}

TEST_F(PrintDialog, CancelLeavesTheOptionsAlone) {
  Dialog->PageNumbers = "2";
  EXPECT_EQ(mrCancel, RunByUser(*Dialog, [&] {
              UserClick(Dialog->AllRB, 6);
              UserClick(Dialog->CancelB);
            }));
  EXPECT_EQ("2", Dialog->PageNumbers);
}

TEST(PrinterLayer, ServesTheEngineThroughTheSelectedPrinter) {
  OwnPrinters printers({"PDF"}, "PDF");
  TktxPrinterLayer* layer = KtxPrinterLayer();
  ASSERT_TRUE(layer);
  EXPECT_EQ(ktxGetPrinters()->HasInstalledPrinters, layer->HasInstalledPrinters());
  TktxPrintTarget* target = layer->CurrentPrinter();
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->Initialized());
  EXPECT_TRUE(layer->IsPrinterCanvas(target->Canvas()));
  TCanvas screen;
  EXPECT_FALSE(layer->IsPrinterCanvas(&screen));
  target->ApplyViewPaper(DMPAPER_A4, 0, 0, poLandscape);
  EXPECT_EQ(297, target->PaperWidth());
  layer->SelectPrinter("нет такого"_a);
  EXPECT_EQ(target, layer->CurrentPrinter());
}

TEST_F(PrintDialog, CopiesThatAreNoNumberPrintNothing) {
  EXPECT_EQ(mrCancel, RunByUser(*Dialog, [&] {
              UserClick(Dialog->CopiesE);
              UserKey(Qt::Key_End);
              UserKey(Qt::Key_Home, Qt::ShiftModifier);
              UserKey(Qt::Key_Delete);
              UserKey(Qt::Key_Return);
            }));
  EXPECT_EQ(1, Dialog->Copies);
}

// The dialog's pictures: one per print mode in the owner-drawn list, the
// printer's picture beside each printer, and the copies in and out of order.
TEST_F(PrintDialog, PicturesOfModesPrintersAndCopies) {
  ASSERT_EQ(4, Dialog->PrintModeIL->Count());
  for (Integer i = 0; i < 4; ++i) {
    const QImage mode = Dialog->PrintModeIL->Image(i);
    int drawn = 0;
    for (int y = 0; y < mode.height(); ++y)
      for (int x = 0; x < mode.width(); ++x)
        drawn += qAlpha(mode.pixel(x, y)) != 0;
    EXPECT_GT(drawn, 300) << i;
  }
  EXPECT_NE(Dialog->PrintModeIL->Image(0), Dialog->PrintModeIL->Image(3));
  EXPECT_GT(GetResources()->GetPreviewImages()->Count(), 2);
  TBitmap* collated = Dialog->CollateImg->Picture()->Bitmap();
  TBitmap* apart = Dialog->NonCollateImg->Picture()->Bitmap();
  ASSERT_FALSE(collated->Empty());
  EXPECT_EQ(90, collated->Width());
  EXPECT_NE(collated->Image(), apart->Image());
}

// The dialog as the user works it: a click into the page list's box chooses
// "Страницы" and takes the keyboard; the copies typed over the number shown
// (a letter refused); Enter in a box closes with OK.
TEST_F(PrintDialog, PagesAndCopiesTypedIntoTheirBoxes) {
  ASSERT_EQ(mrOk, RunByUser(*Dialog, [&] {
              UserClick(Dialog->PageNumbersE);
              EXPECT_TRUE(Dialog->PageNumbersRB->Checked());
              EXPECT_EQ(Dialog->PageNumbersE->Handle(), GetFocus());
              UserType("1,3-5");
              UserClick(Dialog->CopiesE);
              EXPECT_EQ(Dialog->CopiesE->Handle(), GetFocus());
              UserKey(Qt::Key_End);
              UserKey(Qt::Key_Home, Qt::ShiftModifier);
              UserType("2ж"_a);
              EXPECT_EQ("2", Dialog->CopiesE->Text());
              UserClick(Dialog->CollateCB, 6);
              UserKey(Qt::Key_Return);
            }));
  EXPECT_EQ("1,3-5", Dialog->PageNumbers);
  EXPECT_EQ(2, Dialog->Copies);
  EXPECT_FALSE(Dialog->Collate);

  // The second time: the radio button clicked gives the keyboard to the box.
  std::unique_ptr<TktxPrintDialog> again(new TktxPrintDialog(nullptr));
  again->PageNumbers = "";
  ASSERT_EQ(mrOk, RunByUser(*again, [&] {
              EXPECT_TRUE(again->AllRB->Checked());
              UserClick(again->PageNumbersRB, 6);
              EXPECT_EQ(again->PageNumbersE->Handle(), GetFocus());
              UserType("2");
              UserKey(Qt::Key_Return);
            }));
  EXPECT_EQ("2", again->PageNumbers);
}

// Another printer picked from the list shows its port; Esc then leaves the
// first printer selected, and the pick kept with Enter stays.
TEST_F(PrintDialog, APrinterPickedFromTheListThenCancelledOrKept) {
  for (const int key : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Enter");
    std::unique_ptr<TktxPrintDialog> dialog(new TktxPrintDialog(nullptr));
    TComboBox* list = dialog->PrintersCB;
    const TModalResult result = RunByUser(*dialog, [&] {
      UserClick(list, list->ClientWidth() - 4);
      ASSERT_TRUE(list->DroppedDown());
      const TRect item = list->ListPart()->ItemRect(0);
      UserClick(list->ListPart(), item.Left + 5, (item.Top + item.Bottom) / 2);
      EXPECT_FALSE(list->DroppedDown());
      EXPECT_EQ(0, ktxGetPrinters()->PrinterIndex());
      EXPECT_EQ(ktxGetPrinters()->GetPrinter()->PortName, dialog->WhereL1->Caption());
      UserKey(key);
    });
    EXPECT_EQ(key == Qt::Key_Escape ? mrCancel : mrOk, result);
    EXPECT_EQ(key == Qt::Key_Escape ? 1 : 0, ktxGetPrinters()->PrinterIndex());
  }
  ktxGetPrinters()->SetPrinterIndex(1);
}

// A print mode picked from its list with the mouse offers A4 to print on at
// once; the default mode picked again offers no sheet.
TEST_F(PrintDialog, APrintModePickedFromItsListOffersASheet) {
  Dialog->PrintMode = 0;
  TComboBox* modes = Dialog->PrintModeCB;
  const auto pick = [&](Integer index) {
    UserClick(modes, modes->ClientWidth() - 4);
    ASSERT_TRUE(modes->DroppedDown());
    const TRect item = modes->ListPart()->ItemRect(index);
    UserClick(modes->ListPart(), item.Left + 5, (item.Top + item.Bottom) / 2);
    EXPECT_FALSE(modes->DroppedDown());
    EXPECT_EQ(index, modes->ItemIndex());
  };
  ASSERT_EQ(mrOk, RunByUser(*Dialog, [&] {
              EXPECT_FALSE(Dialog->PagPageSizeCB->Enabled());
              pick(3);
              EXPECT_TRUE(Dialog->PagPageSizeCB->Enabled());
              EXPECT_EQ(ktxGetPrinters()->GetPrinter()->IndexOfPaper(DMPAPER_A4),
                        Dialog->PagPageSizeCB->ItemIndex());
              UserClick(Dialog->OkB);
            }));
  EXPECT_EQ(3, Dialog->PrintMode);
  EXPECT_EQ(DMPAPER_A4, Dialog->PrintOnSheet);

  std::unique_ptr<TktxPrintDialog> again(new TktxPrintDialog(nullptr));
  again->PrintMode = 3;
  again->PrintOnSheet = DMPAPER_A4;
  modes = again->PrintModeCB;
  ASSERT_EQ(mrOk, RunByUser(*again, [&] {
              EXPECT_TRUE(again->PagPageSizeCB->Enabled());
              pick(0);
              EXPECT_FALSE(again->PagPageSizeCB->Enabled());
              EXPECT_EQ(0, again->PagPageSizeCB->ItemIndex());
              UserKey(Qt::Key_Return);
            }));
  EXPECT_EQ(0, again->PrintMode);
  EXPECT_EQ(DMPAPER_USER, again->PrintOnSheet);
}

// A print mode whose sheet the printer does not have shows "По умолчанию"
// in the sheet box, not an empty box.
TEST_F(PrintDialog, ASheetThePrinterLacksShowsTheDefault) {
  Dialog->PrintMode = 3;
  Dialog->PrintOnSheet = 9999;
  ASSERT_EQ(-1, ktxGetPrinters()->GetPrinter()->IndexOfPaper(9999));
  ASSERT_EQ(mrOk, RunByUser(*Dialog, [&] {
              EXPECT_EQ(0, Dialog->PagPageSizeCB->ItemIndex());
              EXPECT_EQ("По умолчанию"_a, Dialog->PagPageSizeCB->Text());
              UserKey(Qt::Key_Return);
            }));
  EXPECT_EQ(DMPAPER_USER, Dialog->PrintOnSheet);
}
