// Printing a document to a PDF file through the printer, checked with the
// PDF tools of the system.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Printers.h"

namespace {

// The output of a PDF tool for the file.
QString RunTool(const QString& tool, const QString& file) {
  QStringList arguments{file};
  // Without "-" pdftotext writes a .txt file beside the input and prints nothing; pdfinfo prints
  // to standard output by itself.
  if (tool == "pdftotext")
    arguments << "-";
  QProcess process;
  process.start(tool, arguments);
  // The wait ends after 20 s. A tool that cannot start leaves the output empty, so the callers'
  // checks fail instead of hanging.
  process.waitForFinished(20000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

struct PrintersTest : testing::Test {
  // Declared before the printer, so destroyed after it: the directory outlasts the printer that
  // writes into it.
  QTemporaryDir dir;
  std::unique_ptr<TPrinter> printer = std::make_unique<TPrinter>();
  QString FileName(const char* name) { return dir.filePath(name); }
  void SelectPdf(const char* name) {
    printer->SetPrinterIndex(printer->Printers()->IndexOf(TPrinter::PdfPrinterName));
    printer->SetOutputFileName(FromQPath(FileName(name)));
  }
};

TEST_F(PrintersTest, APrintedDocumentIsAPdfWithItsPagesPaperAndText) {
  SelectPdf("book.pdf");
  printer->SetTitle("Книга учета"_a);
  ASSERT_EQ(printer->PaperSize(), DMPAPER_A4);
  // The widths below rest on this: A4 is 210 mm wide, and 210 / 25.4 * 300 gives 2480 dots for the
  // full sheet. The tolerance of 200 dots leaves about 17 mm for both side margins.
  EXPECT_EQ(printer->Resolution(), 300);
  // A4 less the printer's margins, at 300 dots per inch.
  EXPECT_NEAR(printer->PageWidth(), 2480, 200);
  EXPECT_GT(printer->PageHeight(), printer->PageWidth());

  printer->BeginDoc();
  EXPECT_TRUE(printer->Printing());
  TCanvas* canvas = printer->Canvas();
  canvas->Font()->SetName("Arial");
  // In integers 14 * 300 / 72 is 58, so heights from 43 to 73 pass. A font measured at 96 dots per
  // inch, about 19 high, would fail.
  canvas->Font()->SetSize(14);
  // A 14-point font is 14/72 inch high at the printer's resolution.
  EXPECT_NEAR(canvas->TextHeight("Книга"_a), 14 * 300 / 72, 15);
  canvas->TextOut(100, 100, "Книга учета доходов и расходов"_a);
  canvas->Rectangle(100, 300, 1000, 600);
  // The canvas pointer taken on page 1 is used again after this call, so it has to stay valid
  // across pages.
  printer->NewPage();
  EXPECT_EQ(printer->PageNumber(), 2);
  canvas->TextOut(100, 100, "Итого за год: 1 234,50"_a);
  printer->EndDoc();
  EXPECT_FALSE(printer->Printing());

  const QString info = RunTool("pdfinfo", FileName("book.pdf"));
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2"))) << info.toStdString();
  EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();
  EXPECT_TRUE(info.contains(QString::fromUtf8("Книга учета"))) << info.toStdString();
  // Finding the Cyrillic strings here shows that both pages hold real text that maps back to
  // Unicode, not just drawn shapes.
  const QString text = RunTool("pdftotext", FileName("book.pdf"));
  EXPECT_TRUE(text.contains(QString::fromUtf8("Книга учета доходов и расходов")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("Итого за год: 1 234,50")));
}

TEST_F(PrintersTest, PaperOrientationAndCustomSizesReachThePage) {
  struct Case {
    const char* File;
    Integer Paper;  // 0: custom 100 x 150 mm
    TPrinterOrientation Orientation;
    const char* Size;  // as pdfinfo reports it, in whole points
  };
  // Sizes are in points, 72 to the inch: A5 is 148 x 210 mm, or 420 x 595, and landscape swaps the
  // two.
  const Case cases[] = {
      {"a5-landscape.pdf", DMPAPER_A5, poLandscape, "595 x 420"},
      {"letter.pdf", DMPAPER_LETTER, poPortrait, "612 x 792"},
      {"custom.pdf", 0, poPortrait, "283 x 425"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    SelectPdf(c.File);
    // The custom size is given in tenths of a millimetre: 1000 is 100 mm, and 100 / 25.4 * 72
    // gives the 283 points expected.
    if (c.Paper)
      printer->SetPaperSize(c.Paper);
    else
      printer->SetCustomPaperSize(1000, 1500);
    // One printer serves all the cases, so the orientation is set each time; the first case's
    // landscape could otherwise carry over.
    printer->SetOrientation(c.Orientation);
    printer->BeginDoc();
    printer->Canvas()->TextOut(10, 10, "Лист"_a);
    printer->EndDoc();
    const QString info = RunTool("pdfinfo", FileName(c.File));
    EXPECT_TRUE(info.contains(c.Size)) << info.toStdString();
  }
  EXPECT_EQ(printer->PaperSize(), DMPAPER_USER);
}

TEST_F(PrintersTest, MisuseRaisesClearErrors) {
  EXPECT_THROW(printer->NewPage(), EPrinter);
  EXPECT_THROW(printer->EndDoc(), EPrinter);
  // Count() is one past the last valid index.
  EXPECT_THROW(printer->SetPrinterIndex(printer->Printers()->Count()), EPrinter);
  EXPECT_THROW(printer->SetPaperSize(12345), EPrinter);
  // The PDF printer needs a file.
  printer->SetPrinterIndex(printer->Printers()->IndexOf(TPrinter::PdfPrinterName));
  // The refused start must leave no document open, as BeginDoc has to succeed once SelectPdf has
  // named a file.
  EXPECT_THROW(printer->BeginDoc(), EPrinter);
  SelectPdf("aborted.pdf");
  printer->BeginDoc();
  EXPECT_THROW(printer->BeginDoc(), EPrinter);
  // A sheet of the other orientation may follow within the document.
  EXPECT_NO_THROW(printer->SetOrientation(poLandscape));
  printer->Abort();
  EXPECT_TRUE(printer->Aborted());
  EXPECT_FALSE(printer->Printing());
  // The program's printer is one object, replaceable.
  EXPECT_EQ(Printer(), Printer());
  EXPECT_FALSE(Printer()->Printers()->Count() == 0);
}

// The dialogs work on the program's printer: accepted, it keeps what they
// show; cancelled, nothing changes.
TEST_F(PrintersTest, PrintAndSetupDialogsWorkOnTheProgramsPrinter) {
  TPrinter* program = Printer();
  program->SetPrinterIndex(program->Printers()->IndexOf(TPrinter::PdfPrinterName));
  program->SetOrientation(poLandscape);
  // Differs from the 3 copies given to the dialog, so the check after Execute can tell whether the
  // accepted value reached the printer.
  program->SetCopies(2);
  TPrintDialog print(nullptr);
  print.SetOptions({poPageNums});
  print.SetMinPage(1);
  print.SetMaxPage(12);
  print.SetCopies(3);
  // The answer is queued first because Execute returns only when the dialog has been answered.
  AnswerNextDialog(TDialogAnswer{mrOk});
  ASSERT_TRUE(print.Execute());
  EXPECT_EQ(LastShownDialog().Caption, "Печать"_a);
  EXPECT_EQ(print.Copies(), 3);
  EXPECT_EQ(program->Copies(), 3);
  EXPECT_EQ(program->Orientation(), poLandscape);
  AnswerNextDialog(TDialogAnswer{mrCancel});
  EXPECT_FALSE(print.Execute());

  TPrinterSetupDialog setup(nullptr);
  AnswerNextDialog(TDialogAnswer{mrOk});
  ASSERT_TRUE(setup.Execute());
  EXPECT_EQ(LastShownDialog().Caption, "Настройка печати"_a);
  EXPECT_EQ(program->Orientation(), poLandscape);
  EXPECT_EQ(program->PaperSize(), DMPAPER_A4);
  AnswerNextDialog(TDialogAnswer{mrCancel});
  EXPECT_FALSE(setup.Execute());
  // Four answers were queued for four Execute calls, so none may be left over for a later dialog.
  EXPECT_EQ(PendingDialogAnswers(), 0);
}

}  // namespace
