// The document exports driven by the prepared pages' own export over a
// report's pages: a page header, book rows with amounts and a link to an
// anchor on the last page.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxReportOptions.h"
#include "report/output/ktxExportHTML.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportPDF.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxExportXLS.h"
#include "report/output/ktxXLSWorkbook.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/ExportPages.h"
#include "tests/support/StandInProgram.h"

namespace {

// Gives the band one 20-unit-high cell at its top edge, framed on all four sides. The memo comes
// back to the caller, so text, alignment and format can be set after it is placed.
TktxMemoView* AddMemo(TktxComponent* band, const char* name, Extended left, Extended width) {
  auto* memo = new TktxMemoView(band);
  memo->SetName(name);
  memo->SetBounds(left, 0, width, 20);
  memo->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  return memo;
}

// Each test gets a fresh report whose three prepared pages are already in the store, so a test
// only sets up a filter, calls Store->Export and reads back the file, the stream or Report.Errors.
class ExportDriverTest : public testing::Test {
 protected:
  // Fills the preview store by hand instead of running the report: the template page goes in as
  // the source page, then each prepared page is added and given the header and one data row.
  void SetUp() override {
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.ReportOptions()->Name = "Книга учета"_a;
    Report.FileName = "book.kt3";
    auto* page = new TktxReportPage(&Report);
    page->SetName("Page1");
    auto* header = new TktxPageHeader(page);
    header->SetName("PageHeader1");
    header->SetBounds(0, 0, 700, 30);
    AddMemo(header, "Title", 0, 400)->SetText(u"Книга учета доходов и расходов");
    auto* data = new TktxMasterData(page);
    data->SetName("MasterData1");
    data->SetBounds(0, 40, 700, 20);
    TktxMemoView* name = AddMemo(data, "Name", 0, 300);
    TktxMemoView* amount = AddMemo(data, "Amount", 300, 100);
    // The format describes the text the loop writes: a space between thousands and a comma before
    // the decimals. The spreadsheet test relies on it, since "2 000,50" has to come out as the
    // number 2000.50.
    amount->HAlign = haRight;
    amount->DisplayFormat()->Kind = fkNumeric;
    amount->DisplayFormat()->FormatStr = "%2.2n";
    amount->DisplayFormat()->DecimalSeparator = ",";
    amount->DisplayFormat()->ThousandSeparator = " ";
    auto* store = static_cast<TktxPreviewPages*>(Report.PreviewPages());
    store->AddSourcePage(page);
    // The same two memos serve all three rows, so their text and link must be set before
    // AddObject(data) puts the row on the current page.
    for (Integer i = 1; i <= 3; ++i) {
      store->AddPage(page);
      store->AddObject(header);
      name->SetText(u"Аренда за месяц " + AnsiToWide(IntToStr(i)));
      // Only the first row carries the link. The empty value on later passes matters because the
      // memo is reused: without it rows 2 and 3 would keep the link, and the tests expect exactly
      // one.
      name->URL = i == 1 ? "#Итоги"_a : ""_a;
      amount->SetText(AnsiToWide(IntToStr(i)) + u" 000,50");
      store->AddObject(data);
      // The anchor is added while page 3 is the current page, which makes 3 the target page the
      // PDF and HTML tests look for.
      if (i == 3)
        store->AddAnchor("Итоги"_a);
    }
    store->FinishPreparing();
    Store = store;
  }

  // The path has no trailing separator, so callers put "/" before the file name.
  AnsiString Folder() const { return FromQPath(Dir.path()); }

  // The folder is deleted together with the exported files when the fixture goes away.
  QTemporaryDir Dir;
  TktxReport Report{nullptr};
  // Points at the preview pages obtained from Report and is not deleted here; it is null until the
  // end of SetUp.
  TktxPreviewPages* Store = nullptr;
};

TEST_F(ExportDriverTest, RtfPutsThePageHeaderIntoTheDocumentHeader) {
  TktxRTFExport filter(nullptr);
  filter.ShowDialog = false;
  filter.HeaderFooterMode = hfPrint;
  // As the options dialog sets it for this mode: the header of the first
  // page only.
  filter.SuppressPageHeadersFooters = true;
  TStringStream out;
  filter.Stream = &out;
  ASSERT_TRUE(Store->Export(&filter));
  const AnsiString rtf = out.DataString();
  EXPECT_NE(AnsiString::npos, rtf.find("{\\title \\u1050\\'3f"));
  // Three pages need only two section breaks between them.
  EXPECT_EQ(2u, Count(rtf, "\\sect\r\n"));
  const size_t header = rtf.find("{\\header ");
  ASSERT_NE(AnsiString::npos, header);
  EXPECT_LT(header, rtf.find(EncodeRtfText(u"Книга учета доходов")));
  // The title stands on all three report pages but once in the file, while the amounts below still
  // appear three times, so only the repeated headers are dropped.
  EXPECT_EQ(1u, Count(rtf, EncodeRtfText(u"Книга учета доходов")));
  EXPECT_EQ(3u, Count(rtf, EncodeRtfText(u" 000,50")));
}

// The word processor lays each report page on a page of its own.
TEST_F(ExportDriverTest, RtfPagesStayPagesInTheWordProcessor) {
  TktxRTFExport filter(nullptr);
  filter.ShowDialog = false;
  filter.ShowProgress = false;
  filter.FileName = Folder() + "/book.rtf";
  ASSERT_TRUE(Store->Export(&filter));
  const std::string pdf = OfficeConvert(ToNativePath(Folder()), "book.rtf", "pdf", "pdf");
  const TCommandOutput info = RunCommand("pdfinfo '" + pdf + "'");
  // The line is matched from break to break, so a count such as 13 or 30 would not pass.
  EXPECT_NE(std::string::npos, info.Text.find("\nPages:           3\n")) << info.Text;
}

// A link to an anchor points at the anchor's page among the exported ones;
// outside them the annotation stays, without a destination.
TEST_F(ExportDriverTest, PdfLinksTheAnchorPage) {
  // The anchor is on report page 3. An empty range exports everything, so it is third; "1,3" makes
  // it the second page of the file; "1-2" leaves it out. Page 1, which holds the link, is in every
  // range.
  const struct {
    const char* Range;
    int TargetPosition;  // from 1; 0: no destination
  } cases[] = {{"", 3}, {"1,3", 2}, {"1-2", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Range);
    TktxPDFExport filter(nullptr);
    filter.ShowDialog = false;
    filter.ShowProgress = false;
    filter.Compressed = false;
    filter.PageNumbers = c.Range;
    filter.FileName = Folder() + "/book.pdf";
    ASSERT_TRUE(Store->Export(&filter));
    const std::string file = ToNativePath(filter.FileName);
    EXPECT_EQ("", QpdfFault(file));
    const auto json = RunCommand("qpdf --json --json-key=pages '" + file + "'");
    const QJsonArray pages =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Text)).object()["pages"].toArray();
    // An assertion that stops the test, because the target page is picked from this array by index
    // below.
    ASSERT_EQ(*c.Range ? 2 : 3, pages.size());
    const std::string pdf = RunCommand("cat '" + file + "'").Text;
    const size_t links = Count(pdf, "/Subtype /Link");
    EXPECT_EQ(1u, links);
    if (c.TargetPosition == 0) {
      EXPECT_EQ(0u, Count(pdf, "/XYZ null "));
      continue;
    }
    // qpdf gives each page's object reference in the form the /Dest array uses, so it can be
    // searched for as it is. TargetPosition counts from 1, the array from 0.
    const std::string target =
        pages.at(c.TargetPosition - 1).toObject()["object"].toString().toStdString();
    EXPECT_EQ(1u, Count(pdf, "/Dest [" + target + " /XYZ null "))
        << pdf.substr(pdf.find("/Subtype /Link"), 120);
  }
}

TEST_F(ExportDriverTest, HtmlLinksTheAnchorPage) {
  TktxHTMLExport filter(nullptr);
  filter.ShowDialog = false;
  filter.FileName = Folder() + "/book.html";
  ASSERT_TRUE(Store->Export(&filter));
  const std::string html = RunCommand("cat '" + ToNativePath(filter.FileName) + "'").Text;
  EXPECT_EQ(1u, Count(html, "<title>Книга учета</title>"));
  // The link leads to the mark of the anchor's page, not to a mark with the anchor's own name.
  EXPECT_EQ(1u, Count(html, "<a href=\"#PageN3\">Аренда за месяц 1</a>"));
  EXPECT_EQ(1u, Count(html, "<a name=\"PageN3\"></a>"));
}

TEST_F(ExportDriverTest, OdsAndXlsHoldTheAmountsAsNumbers) {
  REQUIRE_TOOLS("unzip");
  TktxODSExport ods(nullptr);
  ods.ShowDialog = false;
  ods.ShowProgress = false;
  ods.FileName = Folder() + "/book.ods";
  ASSERT_TRUE(Store->Export(&ods));
  const std::string content =
      RunCommand("unzip -p '" + ToNativePath(ods.FileName) + "' content.xml").Text;
  EXPECT_EQ(1u, Count(content, "office:value=\"2000.50\""));
  // The space after the tag name keeps rows, cells and columns, such as table:table-row, out of
  // the count; there is one table per report page.
  EXPECT_EQ(3u, Count(content, "<table:table "));

  TktxXLSExport xls(nullptr);
  xls.ShowDialog = false;
  xls.ShowProgress = false;
  xls.FileName = Folder() + "/book.xls";
  ASSERT_TRUE(Store->Export(&xls));
  TXlsWorkbook* book = LastSpreadsheetWorkbook();
  EXPECT_EQ(xls.FileName, book->SavedAs);
  size_t numbers = 0;
  // Titles and names are text, so the three amounts must be the only cells holding a double.
  for (const auto& [at, cell] : book->Cells)
    if (cell.Value.VType() == varDouble)
      ++numbers;
  EXPECT_EQ(3u, numbers);
}

TEST_F(ExportDriverTest, AFileThatCannotBeWrittenGoesToTheErrorList) {
  TktxRTFExport filter(nullptr);
  filter.ShowDialog = false;
  filter.FileName = Folder() + "/missing/folder/book.rtf";
  // Export returns true even though no file could be written. The failure shows only in the
  // report's error list, so the result alone does not tell a caller that the file exists.
  EXPECT_TRUE(Store->Export(&filter));
  ASSERT_EQ(1, Report.Errors->Count());
  EXPECT_NE(AnsiString::npos, Report.Errors->Strings(0).find("book.rtf"));
}

TEST_F(ExportDriverTest, AWorkbookThatCannotBeSavedIsReported) {
  TktxXLSExport xls(nullptr);
  xls.ShowDialog = false;
  xls.FileName = Folder() + "/missing/book.xls";
  EXPECT_TRUE(Store->Export(&xls));
  ASSERT_EQ(1, Report.Errors->Count());
  EXPECT_NE(AnsiString::npos, Report.Errors->Strings(0).find("book.xls"));
  EXPECT_TRUE(LastSpreadsheetWorkbook()->SavedAs.empty());
}

// A password that readers could not take as typed is refused with a
// message before the file is made; one of Latin letters and signs opens the
// file in qpdf and poppler as it is typed.
TEST_F(ExportDriverTest, PdfPasswordsAreThoseReadersAcceptAsTyped) {
  TktxPDFExport filter(nullptr, true);
  filter.ShowDialog = false;
  filter.FileName = Folder() + "/book.pdf";
  filter.UserPassword = "пароль"_a;
  // Unlike a failed write, a refused password makes Export return false.
  EXPECT_FALSE(Store->Export(&filter));
  ASSERT_EQ(1, Report.Errors->Count());
  EXPECT_NE(AnsiString::npos, Report.Errors->Strings(0).find("символ «п»"_a))
      << Report.Errors->Strings(0);
  EXPECT_FALSE(FileExists(filter.FileName));

  filter.UserPassword = "Kniga-2026!"_a;
  ASSERT_TRUE(Store->Export(&filter));
  const std::string file = ToNativePath(filter.FileName);
  const TCommandOutput check = RunCommand("qpdf --check --password='Kniga-2026!' '" + file + "'");
  EXPECT_EQ(0, check.Status) << check.Text;
  const TCommandOutput text = RunCommand("pdftotext -upw 'Kniga-2026!' '" + file + "' -");
  EXPECT_NE(std::string::npos, text.Text.find("Аренда за месяц 3")) << text.Text;
  // Without the password the text must not be readable, which shows that the file is really
  // encrypted.
  EXPECT_NE(0, RunCommand("pdftotext '" + file + "' -").Status);
}

// An OpenDocument export that fails half-way (here: the temporary folder to
// build the package in is a file) reports the failure and opens nothing; one
// that succeeds opens its file.
TEST_F(ExportDriverTest, OnlyAWholeOpenDocumentFileIsOpened) {
  StandInProgram opener;
  opener.PutOnPath("xdg-open");
  TktxODSExport ods(nullptr);
  ods.ShowDialog = false;
  ods.ShowProgress = false;
  ods.OpenAfterExport = true;
  ods.FileName = Folder() + "/book.ods";
  // Remembers whether the variable was set at all, so that an unset one is removed again
  // afterwards and not left behind as empty.
  const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray savedTemp = qgetenv("TMPDIR");
  const std::string notAFolder = ToNativePath(Folder()) + "/not-a-folder";
  RunCommand("touch '" + notAFolder + "'");
  qputenv("TMPDIR", notAFolder.c_str());
  // TMPDIR belongs to the whole process, so it is put back even when the export throws; the second
  // export below needs a usable temporary folder.
  TryFinally([&] { Store->Export(&ods); },
             [&] { hadTemp ? qputenv("TMPDIR", savedTemp) : qunsetenv("TMPDIR"); });
  EXPECT_EQ(1, Report.Errors->Count());

  ASSERT_TRUE(Store->Export(&ods));
  ASSERT_TRUE(opener.WaitForStarts(1));
  const std::vector<StandInProgram::TStart> opened = opener.Starts();
  // Both exports ran with OpenAfterExport on, so a single start means that the failed one opened
  // nothing.
  ASSERT_EQ(1u, opened.size());
  // The opener receives a URL, which is turned back into a local path before comparing.
  EXPECT_EQ(ToQPath(ods.FileName), QUrl(QString::fromStdString(opened[0].Arguments)).toLocalFile());
}

}  // namespace

// A document that finds no room on the disk, or no folder to be made in,
// is told in Russian, and leaves no file cut short behind.
TEST_F(ExportDriverTest, AFailedWriteIsToldInRussianAndLeavesNoFile) {
  const AnsiString fullDisk =
      "Не удалось записать файл: на диске нет свободного места. Освободите место на диске и "
      "повторите действие."_a;
  struct TCase {
    const char* Name;
    // A factory, because every run needs a new filter of its own type.
    std::function<std::unique_ptr<TktxCustomExportFilter>()> Make;
  } cases[] = {
      {"book.ods", [] { return std::make_unique<TktxODSExport>(nullptr); }},
      {"book.odt", [] { return std::make_unique<TktxODTExport>(nullptr); }},
      {"book.rtf", [] { return std::make_unique<TktxRTFExport>(nullptr); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool folderMissing : {false, true}) {
      SCOPED_TRACE(folderMissing ? "no folder" : "a full disk");
      const std::unique_ptr<TktxCustomExportFilter> filter = c.Make();
      filter->ShowDialog = false;
      filter->ShowProgress = false;
      const AnsiString path = Folder() + (folderMissing ? "/нет папки/"_a : "/"_a) + c.Name;
      filter->FileName = path;
      // All six runs share one report, so the list is emptied to let each run count only its own
      // error.
      Report.Errors->Clear();
      {
        // With the folder present, writing stops at 1000 bytes, which stands for the full disk.
        // With the folder missing the size is left unlimited, so the folder is the only cause of
        // failure. The block ends the limit's life before the checks.
        const TFileSizeLimit limit(folderMissing ? RLIM_INFINITY : 1000);
        Store->Export(filter.get());
      }
      ASSERT_EQ(Report.Errors->Count(), 1);
      EXPECT_EQ(Report.Errors->Strings(0),
                folderMissing ? "Не удалось создать файл \""_a + path +
                                    "\". Проверьте, что на диске есть свободное место и папка "
                                    "доступна для записи."_a
                              : fullDisk);
      EXPECT_FALSE(FileExists(path)) << "a file cut short was left";
    }
  }
}
