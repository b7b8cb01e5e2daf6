/*
 * Checks the paper table, the choice among printers, and documents printed into a PDF file or sent
 * raw to a queue. Most tests build their own TktxPrinters from a list of names and a default name,
 * so they do not depend on the printers installed. Settings go in through ApplyViewPaper or
 * ApplyPrintSettings and are read back from the printer's fields or its Device(). A drawn document
 * runs from StartDocument through StartNewPage and EndCurrentPage for a page to FinishDocument.
 * The raw test changes the process environment and the last test changes the shared printer, so
 * both put the old values back at their end.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cups/cups.h>

#include <cstdlib>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "report/engine/ktxPage.h"
#include "report/output/ktxPrinter.h"
#include "tests/report/output/CommandOutput.h"

namespace {

// The lower-case name still finds "PDF", because IndexOf ignores case. The cast gives null when
// the entry found is not a TktxPrinter.
TktxPrinter* PdfPrinter(TktxPrinters& printers) {
  return dynamic_cast<TktxPrinter*>(printers.GetItems(printers.IndexOf("pdf")));
}

}  // namespace

TEST(PaperTable, SizesByNumber) {
  const struct {
    Integer Number;
    bool Known;
    Extended Width, Height;
  } cases[] = {{9, true, 210, 297},  {1, true, 215.9, 279.4}, {26, true, 863.6, 1117.6},
               {68, true, 322, 445}, {48, false, 0, 0},       {49, false, 0, 0},
               {256, false, 0, 0}};
  for (const auto& c : cases) {
    // Starts each case from zero, so a size left by the previous paper cannot pass for this one; a
    // refused number must end with both at zero.
    Extended width = 0, height = 0;
    EXPECT_EQ(c.Known, ktxGetPaperSize(c.Number, width, height)) << c.Number;
    EXPECT_NEAR(c.Width, width, 1e-9) << c.Number;
    EXPECT_NEAR(c.Height, height, 1e-9) << c.Number;
  }
  EXPECT_EQ(66u, ktxPaperTable().size());
}

TEST(VirtualPrinter, StandsInWhenNoPrinterIsInstalled) {
  TktxPrinters printers({}, "");
  EXPECT_FALSE(printers.HasInstalledPrinters);
  EXPECT_EQ(0, printers.PrinterNames()->Count());
  ASSERT_EQ(0, printers.PrinterIndex());
  TktxCustomPrinter* printer = printers.GetPrinter();
  ASSERT_TRUE(dynamic_cast<TktxVirtualPrinter*>(printer));
  EXPECT_EQ("Виртуальный"_a, printer->PrinterName);
  EXPECT_EQ(nullptr, printers.GetItems(-1));

  // The 66 papers of the table plus the custom entry, which stands first at index 0.
  EXPECT_EQ(67, printer->PaperList()->Count());
  EXPECT_EQ("Пользовательский"_a, printer->PaperList()->Strings(0));
  EXPECT_EQ(0, printer->IndexOfPaper(256));
  EXPECT_EQ(9, printer->IndexOfPaper(9));
  // A number the list lacks gives -1, not 0, since 0 is already the custom entry.
  EXPECT_EQ(-1, printer->IndexOfPaper(48));
  // A name that is not in the list falls back to the custom paper, 256.
  EXPECT_EQ(256, printer->PaperNumberByName("нет такой"_a));
  EXPECT_EQ(DMBIN_AUTO, printer->BinNumberByName("По умолчанию"_a));
  EXPECT_EQ(DMPAPER_A4, printer->DefaultPaper);
  EXPECT_EQ(poPortrait, printer->DefaultOrientation);
  EXPECT_EQ(600, printer->Resolution.Y);

  // For a known paper the size comes from its number, so the zeros are ignored; landscape then
  // turns 210 x 297 into 297 x 210.
  printer->ApplyViewPaper(DMPAPER_A4, 0, 0, poLandscape);
  EXPECT_EQ(297, printer->PaperWidth);
  EXPECT_EQ(210, printer->PaperHeight);
  EXPECT_EQ(5, printer->LeftMargin);
  EXPECT_EQ(5, printer->BottomMargin);
  // A number outside the table is a paper of the given size.
  printer->ApplyPrintSettings(48, 100, 150, poPortrait, 2, 0, 1);
  EXPECT_EQ(DMPAPER_USER, printer->CurrentPaper);
  EXPECT_EQ(100, printer->PaperWidth);
  // The last three arguments are the bin, the duplex mode and the copies, so the bin here is 2.
  EXPECT_EQ(2, printer->ChosenBin);
}

TEST(Printers, SelectionByNameAndDefault) {
  // A default name that names no printer selects the first one.
  TktxPrinters printers({"Бухгалтерия"_a, "PDF"}, "");
  EXPECT_TRUE(printers.HasInstalledPrinters);
  EXPECT_EQ(0, printers.PrinterIndex());
  TktxPrinters withDefault({"Бухгалтерия"_a, "PDF"}, "pdf");
  EXPECT_EQ(1, withDefault.PrinterIndex());
  EXPECT_EQ(0, withDefault.IndexOf("БУХГАЛТЕРИЯ"_a));
  EXPECT_EQ(-1, withDefault.IndexOf("Склад"_a));
  // Moves away from the default first; otherwise the index would be 1 already and the return to
  // the default through -1 would go unseen.
  withDefault.SetPrinterIndex(0);
  withDefault.SetPrinterIndex(-1);
  EXPECT_EQ(1, withDefault.PrinterIndex());
  EXPECT_TRUE(withDefault.GetPrinter()->Initialized);
  EXPECT_EQ(2, withDefault.Count());
}

TEST(Printers, PaperMarginsAndSettingsOfAPrinter) {
  TktxPrinters printers({"PDF"}, "PDF");
  TktxPrinter* printer = PdfPrinter(printers);
  ASSERT_TRUE(printer);
  EXPECT_TRUE(printer->Initialized);
  EXPECT_EQ(DMPAPER_A4, printer->DefaultPaper);
  EXPECT_EQ(210, printer->DefaultPaperWidth);
  EXPECT_EQ(297, printer->DefaultPaperHeight);
  // At least 1 rules out both -1, a paper not found, and 0, the index of the custom entry in the
  // virtual printer's list.
  EXPECT_GE(printer->IndexOfPaper(DMPAPER_A5), 1);

  printer->ApplyViewPaper(DMPAPER_A5, 0, 0, poLandscape);
  EXPECT_EQ(210, printer->PaperWidth);
  EXPECT_EQ(148, printer->PaperHeight);
  EXPECT_EQ(DMPAPER_A5, printer->CurrentPaper);
  const Extended a4Left = printer->LeftMargin;
  // A paper of its own size keeps the margins measured on A4.
  printer->ApplyViewPaper(DMPAPER_USER, 100, 150, poPortrait);
  EXPECT_EQ(100, printer->PaperWidth);
  EXPECT_EQ(150, printer->PaperHeight);
  EXPECT_EQ(DMPAPER_USER, printer->CurrentPaper);
  EXPECT_EQ(a4Left, printer->LeftMargin);

  // Duplex: the driver's default, vertical, horizontal, simplex; a choice of
  // the properties dialog wins.
  const Integer expected[] = {printer->DefaultDuplex, DMDUP_VERTICAL, DMDUP_HORIZONTAL,
                              DMDUP_SIMPLEX};
  for (Integer mode = 0; mode < 4; ++mode) {
    printer->ApplyPrintSettings(DMPAPER_A4, 0, 0, poPortrait, DMBIN_AUTO, mode, 1);
    EXPECT_EQ(expected[mode], printer->Device()->Duplex()) << mode;
  }
  printer->ChosenDuplex = DMDUP_HORIZONTAL;
  printer->ChosenBin = DMBIN_MANUAL;
  // The arguments ask for the automatic bin and mode 1, vertical duplex; the values set in
  // ChosenBin and ChosenDuplex must override both.
  printer->ApplyPrintSettings(DMPAPER_A4, 0, 0, poPortrait, DMBIN_AUTO, 1, 2);
  EXPECT_EQ(DMDUP_HORIZONTAL, printer->Device()->Duplex());
  EXPECT_EQ(DMBIN_MANUAL, printer->Device()->Bin());
  EXPECT_EQ(2, printer->Device()->Copies());
}

TEST(Printers, DocumentPrintedIntoAFile) {
  REQUIRE_TOOLS("pdfinfo", "pdftotext");
  QTemporaryDir dir;
  TktxPrinters printers({"PDF"}, "PDF");
  TktxPrinter* printer = PdfPrinter(printers);
  ASSERT_TRUE(printer);
  printer->OutputFile = FromNativePath(dir.filePath("книга.pdf").toStdString());
  printer->ChosenBin = DMBIN_MANUAL;
  printer->ApplyPrintSettings(DMPAPER_USER, 297, 210, poLandscape, DMBIN_AUTO, 0, 1);
  printer->DocTitle = "Книга доходов"_a;
  ASSERT_TRUE(printer->StartDocument());
  for (const char* text : {"Первая страница", "Вторая страница"}) {
    printer->StartNewPage();
    TCanvas* canvas = printer->Canvas();
    canvas->Font()->SetName("Arial");
    canvas->Font()->SetSize(14);
    // The font must measure by the printer's dots, or text sized in points comes out wrong on
    // paper: at 600 dots per inch, 14 points are 14 * 600 / 72, about 117 dots.
    EXPECT_EQ(printer->Resolution.Y, canvas->Font()->PixelsPerInch());
    canvas->TextOut(300, 300, Utf8ToAnsi(text));
    printer->EndCurrentPage();
  }
  printer->FinishDocument();
  EXPECT_FALSE(printer->InDocument);
  // The bin chosen for the document is forgotten after it.
  EXPECT_EQ(-1, printer->ChosenBin);
  EXPECT_EQ(printer->DefaultBin, printer->Device()->Bin());

  EXPECT_EQ("", QpdfFault(ToNativePath(printer->OutputFile)));
  // The quotes keep the path a single argument of the command line.
  const std::string file = "'" + ToNativePath(printer->OutputFile) + "'";
  const auto info = RunCommand("pdfinfo " + file);
  ASSERT_EQ(0, info.Status) << info.Text;
  EXPECT_NE(std::string::npos, info.Text.find("Pages:           2")) << info.Text;
  // Page size in points: 297 / 25.4 * 72 is about 842 and 210 / 25.4 * 72 about 595. The custom
  // size was given as already turned, so landscape does not swap it again.
  EXPECT_NE(std::string::npos, info.Text.find("842 x 595")) << info.Text;
  EXPECT_NE(std::string::npos, info.Text.find("Книга доходов")) << info.Text;
  // The final dash sends the text to standard output instead of a file.
  const auto text = RunCommand("pdftotext " + file + " -");
  EXPECT_NE(std::string::npos, text.Text.find("Первая страница"));
  EXPECT_NE(std::string::npos, text.Text.find("Вторая страница"));
}

TEST(Printers, AbortedDocumentLeavesThePrinterReady) {
  REQUIRE_TOOLS("pdfinfo");
  QTemporaryDir dir;
  TktxPrinters printers({"PDF"}, "PDF");
  TktxPrinter* printer = PdfPrinter(printers);
  printer->OutputFile = FromNativePath(dir.filePath("отмена.pdf").toStdString());
  ASSERT_TRUE(printer->StartDocument());
  printer->StartNewPage();
  // Aborts with the page still open, without EndCurrentPage.
  printer->AbortPrinting();
  EXPECT_FALSE(printer->InDocument);
  EXPECT_FALSE(printer->Device()->Printing());
  // The second document goes to the same OutputFile and must come out whole.
  ASSERT_TRUE(printer->StartDocument());
  printer->StartNewPage();
  printer->EndCurrentPage();
  printer->FinishDocument();
  EXPECT_EQ(0, RunCommand("pdfinfo '" + ToNativePath(printer->OutputFile) + "'").Status);
  EXPECT_EQ("", QpdfFault(ToNativePath(printer->OutputFile)));
}

// Raw bytes go to the printer's queue through the print system. With the
// print server out of reach the user reads why nothing was printed, and the
// printer is ready for the next document.
TEST(Printers, RawDocumentWithoutAPrintServerIsAClearError) {
  const char* saved = std::getenv("CUPS_SERVER");
  // Copied at once, because setenv may invalidate the pointer getenv returned.
  const std::string previous = saved ? saved : "";
  setenv("CUPS_SERVER", "127.0.0.1:9", 1);  // nothing listens there
  cupsSetServer(nullptr);                   // read the setting again
  TktxPrinters printers({"Бухгалтерия"_a}, "");
  auto* printer = dynamic_cast<TktxPrinter*>(printers.GetPrinter());
  ASSERT_TRUE(printer);
  printer->DocTitle = "Книга доходов"_a;
  try {
    printer->StartRawDocument();
    ADD_FAILURE() << "a raw document started without a print server";
  } catch (const EPrinter& e) {
    EXPECT_EQ(0u, e.Message().find("Не удалось напечатать на принтер \"Бухгалтерия\": "_a))
        << AnsiToUtf8(e.Message());
    // Longer than the prefix alone, so a reason must follow it.
    EXPECT_GT(e.Message().size(), ("Не удалось напечатать на принтер \"Бухгалтерия\": "_a).size());
  }
  EXPECT_FALSE(printer->InDocument);
  // With no document open, sending data throws but finishing does not, so a caller can finish
  // unconditionally after a failed start.
  EXPECT_THROW(printer->SendRawData("\x1B@"), EPrinter);
  EXPECT_NO_THROW(printer->FinishRawDocument());
  // A variable that was not set is removed again, not left as an empty one.
  if (saved)
    setenv("CUPS_SERVER", previous.c_str(), 1);
  else
    unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

// A new page of a template takes the paper the chosen printer uses by default.
TEST(Printers, ANewPageTakesThePrintersDefaultPaper) {
  TktxCustomPrinter* printer = ktxGetPrinters()->GetPrinter();
  ASSERT_TRUE(printer);
  // This printer is shared through ktxGetPrinters(), so its defaults are saved here for restoring
  // below.
  const Integer paper = printer->DefaultPaper;
  const Extended width = printer->DefaultPaperWidth, height = printer->DefaultPaperHeight;
  const TPrinterOrientation orientation = printer->DefaultOrientation;
  const bool initialized = printer->Initialized;
  printer->Initialized = true;
  printer->DefaultPaper = DMPAPER_LETTER;
  printer->DefaultPaperWidth = 279.4;
  printer->DefaultPaperHeight = 215.9;
  printer->DefaultOrientation = poLandscape;

  TktxReportPage page(nullptr);
  // Differs from the default of 10, which shows that SetDefaults resets the margins too.
  page.LeftMargin = 25;
  page.SetDefaults();
  EXPECT_EQ(DMPAPER_LETTER, page.PaperSize);
  EXPECT_EQ(poLandscape, page.Orientation());
  EXPECT_NEAR(279.4, page.PaperWidth, 1e-9);
  EXPECT_NEAR(215.9, page.PaperHeight, 1e-9);
  // Pixels at 96 per inch: 279.4 / 25.4 * 96 = 1056 and 215.9 / 25.4 * 96 = 816.
  EXPECT_EQ(1056, page.Width());
  EXPECT_EQ(816, page.Height());
  EXPECT_EQ(10, page.LeftMargin);

  // The checks above are EXPECT, which carries on after a failure; an ASSERT there would return
  // early and leave the shared printer changed.
  printer->DefaultPaper = paper;
  printer->DefaultPaperWidth = width;
  printer->DefaultPaperHeight = height;
  printer->DefaultOrientation = orientation;
  printer->Initialized = initialized;
}
