// The PDF, RTF and spreadsheet exports as a programmer of the report
// library calls them: passwords and permissions read back by the command
// line readers, nested exports into the temporary folder, caller streams,
// and the objects each filter takes or leaves out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <string>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"
#include "report/engine/ktxRes.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxView.h"
#include "report/output/ktxExportDialog.h"
#include "report/output/ktxExportHTML.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportPDF.h"
#include "report/output/ktxExportPDFDialog.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxExportXLS.h"
#include "report/output/ktxXLSWorkbook.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/ExportPages.h"
#include "tests/report/output/PDFExportSupport.h"

namespace {

using enum TktxPDFProtection;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One protected export per case: the file passes qpdf's check with each
// password that should open it, pdfinfo reads the Cyrillic title through the
// encryption, qpdf reports the permission value and the rights it stands
// for, and a file with only an owner password opens without one.
TEST(PDFProtectionTest, PasswordsAndPermissionsAsTheReadersSeeThem) {
  REQUIRE_TOOLS("qpdf", "pdfinfo", "pdftotext");
  const std::string longPassword = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 bytes
  struct Case {
    std::string user, owner;
    TktxPDFEncBits flags;
    int p;
    std::vector<std::string> opening;  // passwords that open the file
    bool printAllowed, modifyAllowed, copyAllowed;
  } cases[] = {
      {"kniga", "", {ePrint, eModify, eCopy, eAnnot}, -4, {"kniga"}, true, true, true},
      {"", "vladelec", {}, -64, {"", "vladelec"}, false, false, false},
      {"u-2026", "o-2026", {ePrint}, -60, {"u-2026", "o-2026"}, true, false, false},
      {"a(b)c\\d)", "", {eCopy}, -48, {"a(b)c\\d)"}, false, false, true},
      {longPassword,
       "",
       {ePrint, eModify, eCopy, eAnnot},
       -4,
       {longPassword, longPassword.substr(0, 32)},
       true,
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("user '" + c.user + "' owner '" + c.owner + "'");
    QTemporaryDir dir;
    TktxPDFExport filter(nullptr, true);
    filter.FileName = dir.filePath("protected.pdf").toStdString();
    filter.UserPassword = c.user;
    filter.OwnerPassword = c.owner;
    filter.SetProtectionFlags(c.flags);
    filter.Title = Utf8Decode("Книга доходов");
    auto page = MakeA4Page();
    AddMemo(page.get(), "Итого за год", 40, 40);
    ExportPages(filter, {page.get()});
    const std::string pdf = ReadFileBytes(filter.FileName);
    EXPECT_NE(std::string::npos, pdf.find("/P " + std::to_string(c.p) + "\r\n"));
    EXPECT_EQ(c.owner.empty() ? c.user : c.owner, filter.OwnerPassword);
    for (const std::string& password : c.opening) {
      SCOPED_TRACE("opened with '" + password + "'");
      EXPECT_EQ("", QpdfFault(filter.FileName, password));
      const std::string option = password.empty() ? ""
                                 : password == c.owner && c.owner != c.user
                                     ? " -opw " + Quoted(password)
                                     : " -upw " + Quoted(password);
      const TCommandOutput info = RunCommand("pdfinfo" + option + " " + Quoted(filter.FileName));
      EXPECT_EQ(0, info.Status) << info.Text;
      EXPECT_NE(std::string::npos, info.Text.find("Title:           Книга доходов")) << info.Text;
      EXPECT_NE(std::string::npos,
                RunCommand("pdftotext" + option + " " + Quoted(filter.FileName) + " -")
                    .Text.find("Итого за год"));
    }
    const std::string first = c.opening.front();
    const std::string rights =
        RunCommand("qpdf --show-encryption" +
                   (first.empty() ? std::string() : " --password=" + Quoted(first)) + " " +
                   Quoted(filter.FileName))
            .Text;
    EXPECT_NE(std::string::npos, rights.find("P = " + std::to_string(c.p))) << rights;
    const auto allowed = [](bool yes) { return yes ? ": allowed" : ": not allowed"; };
    EXPECT_NE(std::string::npos,
              rights.find(std::string("print high resolution") + allowed(c.printAllowed)))
        << rights;
    EXPECT_NE(std::string::npos,
              rights.find(std::string("modify other") + allowed(c.modifyAllowed)))
        << rights;
    EXPECT_NE(std::string::npos,
              rights.find(std::string("extract for any purpose") + allowed(c.copyAllowed)))
        << rights;
    if (!c.user.empty()) {
      EXPECT_NE("", QpdfFault(filter.FileName, "wrong"));
    }
  }
}

// Every file has its own identifier, so its O and U strings take every byte
// value in turn; escaped in the trailer they must still open the file.
TEST(PDFProtectionTest, EveryIdentifierGivesAFileThatOpens) {
  REQUIRE_TOOLS("qpdf");
  QTemporaryDir dir;
  TktxPDFExport filter(nullptr, true);
  filter.Compressed = true;
  auto page = MakeA4Page();
  AddMemo(page.get(), "Страховые взносы", 40, 40);
  for (int i = 0; i < 24; ++i) {
    filter.FileName = dir.filePath(QString("p%1.pdf").arg(i)).toStdString();
    filter.UserPassword = "kniga";
    filter.OwnerPassword = "owner";
    ExportPages(filter, {page.get()});
    EXPECT_EQ("", QpdfFault(filter.FileName, "kniga")) << filter.FileId();
    EXPECT_EQ("", QpdfFault(filter.FileName, "owner")) << filter.FileId();
  }
}

// In a protected file every string and stream a reader decrypts comes out as
// written: the title of an outline entry, a web link's address, the picture
// of a coloured object and the text.
TEST(PDFProtectionTest, OutlineLinksPicturesAndTextDecryptAsWritten) {
  REQUIRE_TOOLS("qpdf", "pdftoppm", "pdftotext");
  QTemporaryDir dir;
  TOutlineOnlyPages store(1, std::make_unique<TTestOutline>(
                                 std::vector<TTestOutline::TEntry>{{0, "Раздел I"_a, 0, 0}}));
  TktxPDFExport filter(nullptr, true);
  filter.FileName = dir.filePath("protected.pdf").toStdString();
  filter.PreviewPages = &store;
  filter.Outline = true;
  filter.Compressed = true;
  filter.UserPassword = "kniga";
  auto page = MakeA4Page();
  AddMemo(page.get(), "Сайт налоговой", 40, 40)->URL = "http://example.org/a(b)";
  auto* box = AddView<TktxPictureView>(page.get(), 100, 300, 200, 200);
  box->Color = clRed;
  ExportPages(filter, {page.get()});
  ASSERT_EQ("", QpdfFault(filter.FileName, "kniga"));
  const std::string json =
      RunCommand("qpdf --password=kniga --json " + Quoted(filter.FileName)).Text;
  EXPECT_NE(std::string::npos, json.find("\"title\": \"Раздел I\"")) << json.substr(0, 400);
  EXPECT_NE(std::string::npos, json.find("http://example.org/a(b)"));
  EXPECT_NE(std::string::npos, RunCommand("pdftotext -upw kniga " + Quoted(filter.FileName) + " -")
                                   .Text.find("Сайт налоговой"));
  const std::string png = dir.filePath("page").toStdString();
  RunCommand("pdftoppm -upw kniga -r 72 -png -singlefile " + Quoted(filter.FileName) + " " +
             Quoted(png));
  const QImage image(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(image.isNull());
  // The middle of the red object: (100 + 100) * 0.75 points from the edges.
  const QColor middle = image.pixelColor(150 + 8, 300 * 3 / 4 + 75 + 8);
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);
}

// A nested export writes into the temporary folder under the name of the
// report's template with the PDF extension; without a template, into a new
// temporary file with that extension.
TEST(PDFNestedExportTest, TheFileGoesIntoTheTemporaryFolder) {
  TktxReport report(nullptr);
  TktxPDFExport filter(nullptr, true);
  filter.Report = &report;
  filter.NestedExport = true;
  filter.FileName = "ignored.pdf";
  report.FileName = "/home/buh/reports/book.kt3";
  auto page = MakeA4Page();
  ExportPages(filter, {page.get()});
  EXPECT_EQ(SystemTempDir() + "book.pdf", filter.FileName);
  EXPECT_EQ(0u, ReadFileBytes(filter.FileName).find("%PDF-1.5\r\n"));
  DeleteFile(filter.FileName);

  report.FileName.clear();
  ExportPages(filter, {page.get()});
  EXPECT_EQ(SystemTempDir(), ExtractFilePath(filter.FileName));
  EXPECT_EQ(".pdf", ExtractFileExt(filter.FileName));
  EXPECT_EQ(0u, ReadFileBytes(filter.FileName).find("%PDF-1.5\r\n"));
  DeleteFile(filter.FileName);
}

// The options dialog as a report with a name, without an outline shown,
// loads it: the title from the report, the outline box off and disabled;
// the page numbers typed take digits, commas and dashes only;
// nested, no "open after export". A JPEG quality that is no number raises
// the conversion error out of ShowModal.
TEST(PDFExportDialogTest, LoadedFromTheReportAndAQualityThatIsNoNumberRaises) {
  TktxReport report(nullptr);
  report.ReportOptions()->Name = "Книга учета"_a;
  report.PreviewOptions()->OutlineVisible = false;
  TktxPDFExport filter(nullptr, true);
  filter.Report = &report;
  filter.NestedExport = true;
  filter.OpenAfterExport = true;
  bool outlineChecked = true, outlineEnabled = true, openVisible = true;
  AnsiString title, typedPages;
  bool pagesChosen = false;
  ModalWatcher<TktxPDFExportDialog> watcher([&](TktxPDFExportDialog* dialog) {
    UserClick(dialog->PageNumbersE);
    UserType("1,3 a5-12");
    typedPages = dialog->PageNumbersE->Text();
    pagesChosen = dialog->PageNumbersRB->Checked();
    outlineChecked = dialog->OutlineCB->Checked();
    outlineEnabled = dialog->OutlineCB->Enabled();
    openVisible = dialog->OpenCB->Visible();
    title = dialog->TitleE->Text();
    UserReplaceText(dialog->Quality, "high");
    UserClick(dialog->OkB);
  });
  EXPECT_THROW(filter.ShowModal(), EConvertError);
  EXPECT_EQ(1, watcher.Count());
  EXPECT_EQ("1,35-12", typedPages);
  EXPECT_TRUE(pagesChosen);
  EXPECT_EQ("Книга учета"_a, title);
  EXPECT_EQ(u"Книга учета", filter.Title);
  EXPECT_FALSE(outlineChecked);
  EXPECT_FALSE(outlineEnabled);
  EXPECT_FALSE(openVisible);
  EXPECT_FALSE(filter.OpenAfterExport);
  EXPECT_EQ(95, filter.Quality);
}

// Each published property is there under its name; one with a declared
// default is stored only away from it, one without is always stored; the
// permissions written as a set go through the setter that keeps /P.
TEST(ExportFilterPropertiesTest, PublishedAndStoredAsDeclared) {
  TktxPDFExport pdf(nullptr, true);
  TktxRTFExport rtf(nullptr);
  TktxXLSExport xls(nullptr);
  struct Case {
    TObject* filter;
    const char* name;
    bool storedAtCreation;
  } cases[] = {
      {&pdf, "Compressed", false},
      {&pdf, "EmbeddedFonts", false},
      {&pdf, "EmbedFontsIfProtected", false},
      {&pdf, "OpenAfterExport", false},
      {&pdf, "PrintOptimized", true},
      {&pdf, "Outline", true},
      {&pdf, "Background", true},
      {&pdf, "HTMLTags", true},
      {&pdf, "Quality", true},
      {&pdf, "Title", true},
      {&pdf, "Author", true},
      {&pdf, "Subject", true},
      {&pdf, "UserPassword", true},
      {&pdf, "OwnerPassword", true},
      {&pdf, "ProtectionFlags", true},
      {&pdf, "HideToolbar", true},
      {&pdf, "PrintScaling", true},
      {&pdf, "OverwritePrompt", true},
      {&rtf, "PictureType", false},
      {&rtf, "ExportPageBreaks", false},
      {&rtf, "ExportPictures", false},
      {&rtf, "OpenAfterExport", false},
      {&rtf, "Wysiwyg", false},
      {&rtf, "Creator", true},
      {&rtf, "HeaderFooterMode", false},
      {&rtf, "AutoSize", false},
      {&rtf, "SuppressPageHeadersFooters", false},
      {&xls, "ExportStyles", false},
      {&xls, "ExportPictures", false},
      {&xls, "MergeCells", false},
      {&xls, "OpenExcelAfterExport", false},
      {&xls, "Wysiwyg", false},
      {&xls, "AsText", false},
      {&xls, "Background", false},
      {&xls, "FastExport", false},
      {&xls, "PageBreaks", false},
      {&xls, "EmptyLines", false},
      {&xls, "ExportEMF", false},
      {&xls, "TruncateLongTexts", false},
      {&xls, "GridLines", false},
      {&xls, "SuppressPageHeadersFooters", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter->ClassName() + "." + c.name);
    ASSERT_TRUE(IsPublishedProp(c.filter, c.name));
    const PPropInfo info = GetPropInfo(c.filter, c.name);
    const bool atDefault = info->HasDefault && GetOrdProp(c.filter, info) == info->DefaultValue;
    EXPECT_EQ(c.storedAtCreation, !atDefault && IsStoredProp(c.filter, info));
  }
  SetSetProp(&pdf, "ProtectionFlags", "[ePrint,eCopy]");
  TMemoryStream stream;
  pdf.Stream = &stream;
  pdf.UserPassword = "x";
  ExportPages(pdf, {});
  EXPECT_NE(std::string::npos, std::string(stream.Bytes()).find("/P -44\r\n"));
  SetEnumProp(&rtf, "HeaderFooterMode", "hfPrint");
  EXPECT_EQ(hfPrint, rtf.HeaderFooterMode);
  EXPECT_NE(GetPropInfo(&rtf, "HeaderFooterMode")->DefaultValue,
            GetOrdProp(&rtf, "HeaderFooterMode"));
}

// Each check box of the PDF options dialog, clicked alone on its own tab
// through the X server, turns over its own option and no other; the texts
// typed on the information tab become the document's.
TEST(PDFExportDialogTest, EachBoxClickedTurnsOverItsOwnOption) {
  using TValues = std::vector<bool>;
  const auto values = [](const TktxPDFExport& f) {
    const TktxPDFEncBits flags = f.ProtectionFlags();
    return TValues{f.Compressed,           f.EmbeddedFonts,
                   f.PrintOptimized,       f.Outline,
                   f.Background,           f.OpenAfterExport,
                   flags.Contains(ePrint), flags.Contains(eModify),
                   flags.Contains(eCopy),  flags.Contains(eAnnot),
                   f.HideToolbar,          f.HideMenubar,
                   f.HideWindowUI,         f.FitWindow,
                   f.CenterWindow,         f.PrintScaling};
  };
  using TBox = TCheckBox* TktxPDFExportDialog::*;
  const TBox boxes[] = {&TktxPDFExportDialog::CompressedCB,   &TktxPDFExportDialog::EmbeddedCB,
                        &TktxPDFExportDialog::PrintOptCB,     &TktxPDFExportDialog::OutlineCB,
                        &TktxPDFExportDialog::BackgrCB,       &TktxPDFExportDialog::OpenCB,
                        &TktxPDFExportDialog::PrintCB,        &TktxPDFExportDialog::ModCB,
                        &TktxPDFExportDialog::CopyCB,         &TktxPDFExportDialog::AnnotCB,
                        &TktxPDFExportDialog::HideToolbarCB,  &TktxPDFExportDialog::HideMenubarCB,
                        &TktxPDFExportDialog::HideWindowUICB, &TktxPDFExportDialog::FitWindowCB,
                        &TktxPDFExportDialog::CenterWindowCB, &TktxPDFExportDialog::PrintScalingCB};
  QTemporaryDir dir;
  for (size_t b = 0; b < std::size(boxes); ++b) {
    SCOPED_TRACE(b);
    TktxPDFExport filter(nullptr, true);
    filter.Outline = true;  // what ShowModal sets without a report
    const TValues before = values(filter);
    AnswerNextDialog({mrOk, FromQPath(dir.filePath("book"))});
    ModalWatcher<TktxPDFExportDialog> watcher([&](TktxPDFExportDialog* dialog) {
      TCheckBox* box = dialog->*boxes[b];
      for (TWinControl* at = box->Parent(); at; at = at->Parent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(at))
          dialog->PageControl1->SetActivePage(sheet);
      UserClick(box, 6);
      if (b == 0) {
        dialog->PageControl1->SetActivePage(dialog->InfoPage);
        UserReplaceText(dialog->TitleE, "Книга 2026"_a);
        UserReplaceText(dialog->ProducerE, "Орвек"_a);
      }
      UserClick(dialog->OkB);
    });
    ASSERT_EQ(mrOk, filter.ShowModal());
    ClearDialogAnswers();
    TValues expected = before;
    expected[b] = !expected[b];
    EXPECT_EQ(expected, values(filter));
    if (b == 0) {
      EXPECT_EQ(u"Книга 2026", filter.Title);
      EXPECT_EQ(u"Орвек", filter.Producer);
      EXPECT_EQ(u"Ketrel", filter.Author);
    }
  }
}

// ---------------------------------------------------------------------------
// RTF and spreadsheet filters

// A page with a printable memo, a non-printable memo, a shape and a page
// header band.
struct TMixedPage {
  TMixedPage() {
    TktxReportPage* page = Pages.AddPage();
    auto* header = Pages.AddBand<TktxPageHeader>(page, 0, 20);
    TExportPages::AddMemo(header, 0, 0, 300, 20, u"Шапка страницы");
    TktxBand* body = Pages.AddBand(page, 40, 60);
    TExportPages::AddMemo(body, 0, 0, 200, 20, u"Видимая строка");
    TExportPages::AddMemo(body, 0, 20, 200, 20, u"Скрытая строка")->Printable = false;
    auto* shape = new TktxShapeView(body);
    shape->Shape = skEllipse;
    shape->Color = clRed;
    shape->SetBounds(300, 0, 40, 40);
  }
  TExportPages Pages;
};

TEST(RtfFilterTest, ObjectsTakenAsTheOptionsSay) {
  struct Case {
    bool notPrintable, pictures;
    bool hiddenRow, picture;
  } cases[] = {{false, true, false, true}, {true, true, true, true}, {false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.notPrintable) + std::to_string(c.pictures));
    TMixedPage mixed;
    TMemoryStream stream;
    TktxRTFExport filter(nullptr);
    filter.Stream = &stream;
    filter.ShowProgress = false;
    filter.OpenAfterExport = true;
    filter.ExportNotPrintable = c.notPrintable;
    filter.ExportPictures = c.pictures;
    ASSERT_EQ(mrOk, filter.ShowModal());
    ASSERT_TRUE(mixed.Pages.Export(&filter));
    const std::string rtf(stream.Bytes());
    EXPECT_EQ("", filter.FileName);
    EXPECT_NE(std::string::npos, rtf.find(WideToRtfAnsi(u"Видимая строка")));
    EXPECT_NE(std::string::npos, rtf.find(WideToRtfAnsi(u"Шапка страницы")));
    EXPECT_EQ(c.hiddenRow, rtf.find(WideToRtfAnsi(u"Скрытая строка")) != std::string::npos);
    EXPECT_EQ(c.picture, rtf.find("\\pict") != std::string::npos);
  }
}

// Nested, the RTF and the spreadsheet exports write into the temporary
// folder under the name of the report's template with their extension.
TEST(DocumentFilterTest, NestedExportWritesTheTemplatesNameIntoTheTemporaryFolder) {
  struct Case {
    const char* name;
    std::function<TktxCustomExportFilter*()> make;
    const char* start;
  } cases[] = {{"book.rtf", [] { return new TktxRTFExport(nullptr); }, "{\\rtf1"},
               {"book.xlsx", [] { return new TktxXLSExport(nullptr); }, "PK"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TktxReport report(nullptr);
    report.FileName = "/home/buh/reports/book.kt3";
    TMixedPage mixed;
    std::unique_ptr<TktxCustomExportFilter> filter(c.make());
    filter->Report = &report;
    filter->NestedExport = true;
    filter->ShowProgress = false;
    ASSERT_TRUE(mixed.Pages.Export(filter.get()));
    EXPECT_EQ(ToNativePath(SystemTempDir() + c.name), ToNativePath(filter->FileName));
    EXPECT_EQ(0u, ReadFileBytes(ToNativePath(filter->FileName)).find(c.start));
    DeleteFile(filter->FileName);
  }
}

// Each check box of the spreadsheet, RTF and OpenDocument options dialogs, clicked alone
// through the X server, turns over its own option and no other (the
// continuous box both of its two), and the header choice picks the mode.
TEST(DocumentFilterDialogTest, EachBoxClickedTurnsOverItsOwnOption) {
  using TValues = std::vector<bool>;
  struct Filter {
    std::function<TktxCustomExportFilter*()> make;
    std::function<TValues(TktxCustomExportFilter*)> values;
    // The box's text and the values it turns over.
    std::vector<std::pair<Integer, std::vector<size_t>>> boxes;
  };
  const auto xls = [](TktxCustomExportFilter* f) {
    auto* x = static_cast<TktxXLSExport*>(f);
    return TValues{x->EmptyLines,
                   x->SuppressPageHeadersFooters,
                   x->ExportPictures,
                   x->MergeCells,
                   x->PageBreaks,
                   x->FastExport,
                   x->Wysiwyg,
                   x->AsText,
                   x->Background,
                   x->GridLines,
                   x->OpenExcelAfterExport};
  };
  const auto rtf = [](TktxCustomExportFilter* f) {
    auto* r = static_cast<TktxRTFExport*>(f);
    return TValues{r->ExportPictures, r->Wysiwyg, r->ExportPageBreaks,
                   r->SuppressPageHeadersFooters, r->OpenAfterExport};
  };
  const auto odf = [](TktxCustomExportFilter* f) {
    auto* o = static_cast<TktxODFExport*>(f);
    return TValues{o->Wysiwyg, o->SingleSheet, o->ExportPageBreaks, o->Background,
                   o->OpenAfterExport};
  };
  const auto html = [](TktxCustomExportFilter* f) {
    auto* h = static_cast<TktxHTMLExport*>(f);
    return TValues{h->ExportStyles, h->PicsInSameFolder, h->FixedWidth,     h->Navigator,
                   h->Multipage,    h->Background,       h->OpenAfterExport};
  };
  const Filter filters[] = {
      {[] { return new TktxHTMLExport(nullptr); },
       html,
       {{8202, {0}}, {8204, {1}}, {8205, {2}}, {8206, {3}}, {8207, {4}}, {8209, {5}}, {8201, {6}}}},
      {[] { return new TktxXLSExport(nullptr); },
       xls,
       {{8950, {0, 1}},
        {8002, {2}},
        {8003, {3}},
        {6, {4}},
        {8004, {5}},
        {8005, {6}},
        {8006, {7}},
        {8007, {8}},
        {9155, {9}},
        {8008, {10}}}},
      {[] { return new TktxRTFExport(nullptr); },
       rtf,
       {{8501, {0}}, {8502, {1}}, {6, {2}}, {8950, {3}}, {8503, {4}}}},
      {[] { return new TktxODSExport(nullptr); },
       odf,
       {{8102, {0}}, {8950, {1}}, {6, {2}}, {8103, {3}}, {8706, {4}}}},
  };
  QTemporaryDir dir;
  for (const Filter& f : filters) {
    for (const auto& [key, turned] : f.boxes) {
      std::unique_ptr<TktxCustomExportFilter> filter(f.make());
      SCOPED_TRACE(filter->ClassName() + " " + GetResourceString(key));
      const TValues before = f.values(filter.get());
      AnswerNextDialog({mrOk, FromQPath(dir.filePath("book"))});
      ModalWatcher<TktxExportDialog> watcher([&](TktxExportDialog* dialog) {
        for (Integer i = 0; i < dialog->ComponentCount(); ++i)
          if (auto* box = dynamic_cast<TCheckBox*>(dialog->Components(i)))
            if (box->Caption() == GetResourceString(key))
              UserClick(box, 6);
        UserClick(dialog->OkB);
      });
      ASSERT_EQ(mrOk, filter->ShowModal());
      ClearDialogAnswers();
      TValues expected = before;
      for (const size_t i : turned)
        expected[i] = !expected[i];
      EXPECT_EQ(expected, f.values(filter.get()));
    }
  }
  for (const TktxHeaderFooterMode mode : {hfText, hfPrint, hfNone}) {
    TktxRTFExport filter(nullptr);
    filter.NestedExport = true;
    ModalWatcher<TktxExportDialog> watcher([&](TktxExportDialog* dialog) {
      for (Integer i = 0; i < dialog->ComponentCount(); ++i)
        if (auto* choice = dynamic_cast<TComboBox*>(dialog->Components(i))) {
          EXPECT_EQ(0, choice->ItemIndex());
          choice->SetItemIndex(Integer(mode));
        }
      UserClick(dialog->OkB);
    });
    ASSERT_EQ(mrOk, filter.ShowModal());
    EXPECT_EQ(mode, filter.HeaderFooterMode);
    EXPECT_EQ(mode == hfPrint, filter.SuppressPageHeadersFooters);
  }
  // The HTML picture list: shown from the format, read back into it.
  const struct {
    bool pictures;
    TktxPictureType type;
    Integer shown, chosen;
    bool picturesAfter;
    TktxPictureType typeAfter;
  } lists[] = {{true, gpPNG, 1, 3, true, gpGIF},
               {true, gpBMP, 2, 0, false, gpPNG},
               {false, gpGIF, 0, 1, true, gpJPG},
               {true, gpGIF, 3, 2, true, gpBMP}};
  for (const auto& c : lists) {
    TktxHTMLExport filter(nullptr);
    filter.NestedExport = true;
    filter.ExportPictures = c.pictures;
    filter.PictureType = c.type;
    ModalWatcher<TktxExportDialog> watcher([&](TktxExportDialog* dialog) {
      for (Integer i = 0; i < dialog->ComponentCount(); ++i) {
        if (auto* choice = dynamic_cast<TComboBox*>(dialog->Components(i))) {
          EXPECT_EQ(c.shown, choice->ItemIndex());
          EXPECT_EQ(4, choice->Items()->Count());
          choice->SetItemIndex(c.chosen);
        }
        if (auto* box = dynamic_cast<TCheckBox*>(dialog->Components(i)))
          for (Integer key : {8204, 8206, 8207, 8209})
            if (box->Caption() == GetResourceString(key))
              EXPECT_FALSE(box->Enabled()) << AnsiToUtf8(box->Caption());
      }
      UserClick(dialog->OkB);
    });
    ASSERT_EQ(mrOk, filter.ShowModal());
    EXPECT_EQ(c.picturesAfter, filter.ExportPictures);
    EXPECT_EQ(c.typeAfter, filter.PictureType);
  }
}

// A Cyrillic folder and file name chosen in the save dialog: the file is
// written under that name as the desktop shows it.
TEST(DocumentFilterTest, CyrillicFileNamesAreWrittenAsChosen) {
  struct Case {
    std::function<TktxCustomExportFilter*()> make;
    const char* chosen;
    const char* written;
  } cases[] = {{[] { return new TktxRTFExport(nullptr); }, "книга.rtf", "книга.rtf"},
               {[] { return new TktxXLSExport(nullptr); }, "книга.xls", "книга.xlsx"},
               {[] { return new TktxPDFExport(nullptr, true); }, "книга.pdf", "книга.pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("отчёты")));
    TMixedPage mixed;
    std::unique_ptr<TktxCustomExportFilter> filter(c.make());
    filter->ShowProgress = false;
    filter->FileName =
        FromQPath(dir.filePath(QStringLiteral("отчёты/") + QString::fromUtf8(c.chosen)));
    ASSERT_TRUE(mixed.Pages.Export(filter.get()));
    EXPECT_TRUE(
        QFile::exists(dir.filePath(QStringLiteral("отчёты/") + QString::fromUtf8(c.written))))
        << filter->FileName;
  }
}

// The save dialog that follows OK proposes the template's name with the
// export's extension and asks before replacing a file with OverwritePrompt;
// cancelling it cancels the export.
TEST(DocumentFilterDialogTest, TheSaveDialogProposesTheTemplatesNameInTheDefaultPath) {
  struct Case {
    std::function<TktxCustomExportFilter*()> make;
    const char* proposed;
  } cases[] = {{[] { return new TktxRTFExport(nullptr); }, "book.rtf"},
               {[] { return new TktxXLSExport(nullptr); }, "book.xlsx"},
               {[] { return new TktxPDFExport(nullptr, true); }, "book.pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed);
    TktxReport report(nullptr);
    report.FileName = "/home/buh/reports/book.kt3";
    std::unique_ptr<TktxCustomExportFilter> filter(c.make());
    filter->Report = &report;
    filter->OverwritePrompt = true;
    filter->DefaultPath = "/home/buh/exports";
    AnsiString proposed;
    bool prompt = false;
    ModalWatcher<TForm> watcher([&](TForm* form) {
      TSaveDialog* save = nullptr;
      for (Integer i = 0; i < form->ComponentCount(); ++i)
        if (auto* dialog = dynamic_cast<TSaveDialog*>(form->Components(i)))
          save = dialog;
      if (!save)
        return;
      proposed = save->FileName();
      prompt = save->Options().Contains(ofOverwritePrompt);
      form->SetModalResult(mrOk);
    });
    AnswerNextDialog({mrCancel});
    EXPECT_EQ(mrCancel, filter->ShowModal());
    ClearDialogAnswers();
    EXPECT_EQ(c.proposed, proposed);
    EXPECT_TRUE(prompt);
  }
}

// Shows that a bare file name put into DefaultPath keeps a backslash before
// the name, which the program then shows the user and which other tools do not open.
TEST(DocumentFilterTest, ABareNameGoesIntoTheDefaultPathWithTheSystemsSeparator) {
  struct Case {
    const char* name;
    std::function<TktxCustomExportFilter*()> make;
    const char* written;
  } cases[] = {{"report.doc", [] { return new TktxRTFExport(nullptr); }, "report.doc"},
               {"report.xls", [] { return new TktxXLSExport(nullptr); }, "report.xlsx"},
               {"report.odt", [] { return new TktxODTExport(nullptr); }, "report.odt"},
               {"report.htm", [] { return new TktxHTMLExport(nullptr); }, "report.htm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    TMixedPage mixed;
    std::unique_ptr<TktxCustomExportFilter> filter(c.make());
    filter->ShowProgress = false;
    filter->FileName = c.name;
    filter->DefaultPath = dir.path().toStdString();
    ASSERT_TRUE(mixed.Pages.Export(filter.get()));
    EXPECT_EQ(dir.filePath(c.written).toStdString(), filter->FileName);
    EXPECT_NE("", ReadFileBytes(filter->FileName));
  }
}

// The sheet's page set-up follows the first exported page, whatever the
// later ones use; the grid lines follow GridLines.
TEST(XlsFilterTest, TheFirstPageGivesOrientationAndMargins) {
  QTemporaryDir dir;
  TExportPages pages;
  TktxReportPage* first = pages.AddPage(10);
  first->SetOrientation(poLandscape);
  TExportPages::AddMemo(pages.AddBand(first, 0, 20), 0, 0, 200, 20, u"Первая");
  TktxReportPage* second = pages.AddPage(20);
  TExportPages::AddMemo(pages.AddBand(second, 0, 20), 0, 0, 200, 20, u"Вторая");
  TktxXLSExport filter(nullptr);
  filter.ShowProgress = false;
  filter.FileName = "report.xls";
  filter.DefaultPath = FromQPath(dir.path()) + "/";
  filter.GridLines = false;
  ASSERT_TRUE(pages.Export(&filter));
  TXlsWorkbook* book = LastSpreadsheetWorkbook();
  ASSERT_TRUE(book);
  EXPECT_FALSE(book->Gridlines);
  EXPECT_EQ(2, book->Orientation);
  // 10 mm in points.
  for (const Extended margin :
       {book->LeftMargin, book->TopMargin, book->RightMargin, book->BottomMargin})
    EXPECT_NEAR(28.35, double(margin), 0.01);
  EXPECT_TRUE(FileExists(ToNativePath(FromQPath(dir.path()) + "/report.xlsx")));
}

// Pictures are left out with ExportPictures off while the memos stay;
// non-printable memos only with ExportNotPrintable; the page background
// never reaches the sheet.
TEST(XlsFilterTest, ObjectsTakenAsTheOptionsSay) {
  struct Case {
    bool notPrintable, pictures;
    bool hiddenRow;
    size_t pictureCount;
  } cases[] = {{false, true, false, 1}, {true, false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.notPrintable) + std::to_string(c.pictures));
    QTemporaryDir dir;
    TMixedPage mixed;
    TktxXLSExport filter(nullptr);
    filter.ShowProgress = false;
    filter.ExportNotPrintable = c.notPrintable;
    filter.ExportPictures = c.pictures;
    filter.FileName = "report.xls";
    filter.DefaultPath = FromQPath(dir.path());
    ASSERT_TRUE(mixed.Pages.Export(&filter));
    TXlsWorkbook* book = LastSpreadsheetWorkbook();
    ASSERT_TRUE(book);
    std::string texts;
    for (const auto& [at, cell] : book->Cells)
      texts += Utf8Encode(AnsiToWide(VarToStr(cell.Value))) + "|";
    EXPECT_NE(std::string::npos, texts.find("Видимая строка")) << texts;
    EXPECT_EQ(c.hiddenRow, texts.find("Скрытая строка") != std::string::npos) << texts;
    EXPECT_EQ(c.pictureCount, book->Pictures.size());
  }
}

}  // namespace
