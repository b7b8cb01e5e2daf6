// The fixture ledger with the program's report templates in its program
// folder and the program's preview registered: the organisation set up as
// an organisation with its codes, a book launched as its menu item does and
// exported to PDF by the preview's button, and the texts of what was
// prepared and printed.
#pragma once

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/BookReports.h"
#include "app/QZPrms.h"
#include "ledger/Preview_fm.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxExportPDF.h"
#include "tests/ledger/LedgerFixture.h"
#include "tests/report/output/CommandOutput.h"

// The text of an exported book, one string per page.
struct TPrintedBook {
  std::vector<std::string> Pages;
  std::string All() const {
    std::string all;
    for (const std::string& page : Pages)
      all += page;
    return all;
  }
};

class ReportTest : public LedgerTest {
 protected:
  static void SetUpTestSuite() {
    LedgerTest::SetUpTestSuite();
    const QString reports = QString::fromStdString(folder->File("reports"));
    QDir().mkpath(reports);
    for (const QString& name : QDir(ORVEK_SOURCE_DIR "/reports").entryList({"*.kt3"}))
      QFile::copy(ORVEK_SOURCE_DIR "/reports/" + name, reports + "/" + name);
    RegisterReportPreview();
  }
  void SetUp() override {
    LedgerTest::SetUp();
    Office("ul", "7701234567", "770101001");
    QZDm->ktxPDF->OpenAfterExport = false;  // no desktop application in a test
  }
  void TearDown() override {
    QZDm->ktxPDF->OpenAfterExport = true;
    Dm->qS_OFFIC->Close();
    LedgerTest::TearDown();
  }

  // The organisation "ООО "Ромашка"" with its codes, address and account,
  // numbering its pages from the title page on.
  static void Office(const char* lico, const char* inn, const char* kpp) {
    Execute("update S_OFFIC set NAMEP = 'ООО \"Ромашка\"', LICO = '"_a + lico + "', INN = '" + inn +
            "', KPP = '" + kpp +
            "', OKPO = '12345678', ADRES = 'г. Москва, ул. Лесная, д. 5', "
            "R_SCH = '40702810900000000001 в ПАО \"Банк\"', L_STR = '+', L_TIT = '+'"_a);
    Dm->qS_OFFIC->Close();
    Dm->qS_OFFIC->Open();
  }

  // The preview once its show has ended (the report's progress window and
  // the message dialog let the watcher in while the form is being shown).
  static bool Prepared(TPreview_fm* form) { return !form->FormState().Contains(fsShowing); }

  // Launches the book of the fixture's current year key as its menu item
  // does, exports the preview to PDF with the preview's button and reads
  // the file back (a copy stays in the build folder's books/). The look runs
  // on the prepared preview before the export.
  static TPrintedBook Print(TBookKind kind, const char* year,
                            const std::function<void(TPreview_fm*)>& look = nullptr) {
    ModalWatcher<TPreview_fm> watcher(
        [&](TPreview_fm* form) {
          if (look)
            look(form);
          form->aPDF->Execute();
          form->aEsc->Execute();
        },
        Prepared);
    const std::string file = folder->File("temp/report.pdf");
    QFile::remove(QString::fromStdString(file));
    ShowBookReport(kind, year, "1002");
    EXPECT_EQ(1, watcher.Count());
    EXPECT_EQ("", QpdfFault(file));
    // A copy to look at in the build folder.
    const QString copy = QString(ORVEK_BINARY_DIR "/books/book%1-%2.pdf").arg(int(kind)).arg(year);
    QDir().mkpath(ORVEK_BINARY_DIR "/books");
    QFile::remove(copy);
    QFile::copy(QString::fromStdString(file), copy);
    const TCommandOutput text = RunCommand("pdftotext -layout '" + file + "' -");
    EXPECT_EQ(0, text.Status) << text.Text;
    TPrintedBook book;
    std::stringstream pages(text.Text);
    std::string page;
    while (std::getline(pages, page, '\f'))
      if (!page.empty())
        book.Pages.push_back(page);
    return book;
  }

  // The texts of the memos of every prepared page, one after the other.
  static AnsiString PreparedText() {
    AnsiString text;
    TktxCustomPreviewPages* pages = QZDm->ktxReport->PreviewPages();
    for (Integer i = 0; i < pages->GetCount(); ++i)
      for (TktxComponent* obj : pages->GetPage(i)->AllObjects())
        if (auto* memo = dynamic_cast<TktxMemoView*>(obj))
          text += WideToAnsi(memo->Text());
    return text;
  }

  // The lines of the text with their runs of blanks made single and their
  // ends trimmed.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
      line = std::regex_replace(line, std::regex(" {2,}"), " ");
      lines.push_back(std::regex_replace(line, std::regex("^ | $"), ""));
    }
    return lines;
  }

  // The first line that holds the label; empty when none does.
  static std::string LineWith(const std::string& text, const std::string& label) {
    for (const std::string& line : Lines(text))
      if (line.find(label) != std::string::npos)
        return line;
    return "";
  }

  // Whether a line ends with the text (a row's last cells); when none does,
  // the failure shows the line printed instead: the one holding the
  // longest beginning of the text.
  static testing::AssertionResult LineEndsWith(const std::string& text, const std::string& end) {
    const std::vector<std::string> lines = Lines(text);
    for (const std::string& line : lines)
      if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
        return testing::AssertionSuccess();
    for (size_t length = end.size(); length > 0; --length)
      for (const std::string& line : lines)
        if (line.find(end.substr(0, length)) != std::string::npos)
          return testing::AssertionFailure()
                 << "no line ends with \"" << end << "\"; printed instead: \"" << line << "\"";
    return testing::AssertionFailure() << "no line ends with \"" << end << "\" nor shows any of it";
  }

  // "12 500,25" for 12500.25.
  static std::string Amount(double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.2f", value);
    std::string text = digits;
    text[text.size() - 3] = ',';
    for (int at = int(text.size()) - 6; at > (text[0] == '-' ? 1 : 0); at -= 3)
      text.insert(size_t(at), " ");
    return text;
  }

  // A number as the database's text gives it.
  static double Number(AnsiString text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return std::stod(text);
  }
};
