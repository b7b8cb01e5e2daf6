#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/output/ktxExportODF.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/ExportPages.h"
#include "tests/report/output/ProgressWatcher.h"

namespace {

// A two-page book extract: a title spanning two columns, a row with a name
// and an amount, and a picture on the first page.
class OdfExportTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOLS("unzip", "xmllint");
    for (Integer i = 0; i < 2; ++i) {
      TktxReportPage* page = Pages.AddPage();
      TktxBand* title = Pages.AddBand(page, 0, 30);
      TExportPages::AddMemo(title, 0, 0, 300, 30, u"Книга учета  доходов & расходов");
      TktxBand* row = Pages.AddBand(page, 30, 40);
      TExportPages::AddMemo(row, 0, 0, 200, 40, u"Аренда\r\nофиса");
      TExportPages::AddMoney(row, 200, 0, u"    1 234,50");
    }
  }

  // Exports into a file of the temporary folder and checks the archive.
  std::string Export(TktxODFExport& filter, const char* name, bool showProgress = false) {
    filter.FileName = FromQPath(Dir.path()) + "/" + name;
    filter.ShowProgress = showProgress;
    filter.CreationTime = EncodeDate(2026, 1, 28) + EncodeTime(14, 5, 9, 0);
    EXPECT_TRUE(Pages.Export(&filter));
    File = filter.FileName;
    const TCommandOutput test = RunCommand("unzip -t '" + ToNativePath(File) + "'");
    EXPECT_EQ(0, test.Status) << test.Text;
    return Entry("content.xml");
  }

  std::string Entry(const std::string& name) const {
    return RunCommand("unzip -p '" + ToNativePath(File) + "' " + name).Text;
  }

  void ExpectWellFormed(const std::string& name) const {
    const TCommandOutput lint =
        RunCommand("unzip -p '" + ToNativePath(File) + "' " + name + " | xmllint --noout -");
    EXPECT_EQ(0, lint.Status) << name << ": " << lint.Text;
  }

  QTemporaryDir Dir;
  TExportPages Pages;
  AnsiString File;
};

TEST(OdfTextTest, BlanksBecomeMarkupWhereTheyWouldBeLost) {
  struct Case {
    WideString text, markup;
  } cases[] = {
      {u"a b", u"a b"},
      {u"a   b", u"a <text:s text:c=\"2\"/>b"},
      {u"  a", u"<text:s text:c=\"2\"/>a"},
      {u"ab ", u"ab<text:s/>"},
      {u"ab  ", u"ab <text:s/>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.markup, SpacesToMarkup(c.text));
  EXPECT_EQ("1234.50", OdfNumberValue(u"    1 234,50", ","));
  EXPECT_EQ("-12", OdfNumberValue(u"-12 руб.", ""));
}

TEST_F(OdfExportTest, ASpreadsheetPackageOpensAndHoldsOneTablePerPage) {
  TktxODSExport filter(nullptr);
  filter.Language = "ru";
  const std::string content = Export(filter, "report.ods");
  for (const char* name : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"})
    ExpectWellFormed(name);
  const TCommandOutput list = RunCommand("unzip -Z1 '" + ToNativePath(File) + "'");
  EXPECT_EQ(0u, list.Text.find("mimetype\n")) << list.Text;
  EXPECT_EQ("application/vnd.oasis.opendocument.spreadsheet", Entry("mimetype"));

  EXPECT_EQ(1u, Count(content, "table:name=\"Страница 1\""));
  EXPECT_EQ(1u, Count(content, "table:name=\"Страница 2\""));
  EXPECT_EQ(0u, Count(content, "pagebreak\"/>"));
  EXPECT_EQ(2u, Count(content, "office:value-type=\"float\" office:value=\"1234.50\""));
  EXPECT_EQ(2u, Count(content, "<text:p><text:s text:c=\"4\"/>1 234,50</text:p>"));
  EXPECT_EQ(2u, Count(content, "<text:p>Аренда</text:p><text:p>офиса</text:p>"));
  EXPECT_EQ(2u, Count(content, "Книга учета <text:s/>доходов &amp; расходов"));
  EXPECT_EQ(1u, Count(content, "<number:number number:decimal-places=\"2\""));
  // The plain texts share one cell style, the framed amounts have another.
  EXPECT_EQ(2u, Count(content, "style:font-name=\"Arial\" fo:font-size=\"10pt\""));

  const std::string styles = Entry("styles.xml");
  EXPECT_EQ(1u, Count(styles, "fo:page-width=\"21.0cm\" fo:page-height=\"29.7cm\""));
  EXPECT_EQ(1u, Count(styles, "fo:margin-top=\"1.000cm\""));
  EXPECT_EQ(1u, Count(styles, "fo:language=\"ru\" fo:country=\"RU\""));
  EXPECT_EQ(1u, Count(Entry("meta.xml"), "2026-01-28T14:05:09"));
  EXPECT_EQ(1u, Count(Entry("meta.xml"), "<meta:initial-creator>Ketrel<"));
}

TEST_F(OdfExportTest, ATextDocumentBreaksPagesBetweenTablesAndFramesPictures) {
  auto* shape = new TktxShapeView(Pages.AddBand(Pages.AddPage(), 0, 40));
  shape->Shape = skEllipse;
  shape->Color = clBlue;
  shape->SetBounds(0, 0, 40, 40);
  TktxODTExport filter(nullptr);
  filter.PictureType = gpPNG;
  const std::string content = Export(filter, "report.odt");
  ExpectWellFormed("content.xml");
  EXPECT_EQ("application/vnd.oasis.opendocument.text", Entry("mimetype"));
  EXPECT_EQ(3u, Count(content, "<table:table "));
  EXPECT_EQ(2u, Count(content, "<text:p text:style-name=\"pagebreak\"/>"));
  EXPECT_EQ(1u, Count(content, "<text:p><draw:frame draw:z-index=\"0\" draw:name=\"Picture0\""));
  EXPECT_EQ(1u, Count(content, "xlink:href=\"Pictures/Pic0.png\""));
  EXPECT_EQ(1u,
            Count(Entry("META-INF/manifest.xml"),
                  "manifest:media-type=\"image/png\" manifest:full-path=\"Pictures/Pic0.png\""));
  EXPECT_EQ(0, RunCommand("unzip -p '" + ToNativePath(File) +
                          "' Pictures/Pic0.png | head -c 4 | "
                          "grep -q PNG")
                   .Status);
  EXPECT_NE(0u, Count(content, "<style:style style:name=\"p0\" style:family=\"paragraph\""));
}

TEST_F(OdfExportTest, SingleSheetMarksTheFirstRowOfEachLaterPage) {
  TktxODSExport filter(nullptr);
  filter.SingleSheet = true;
  const std::string content = Export(filter, "single.ods");
  EXPECT_EQ(1u, Count(content, "<table:table "));
  EXPECT_EQ(1u, Count(content, "fo:break-before=\"page\""));
  filter.ExportPageBreaks = false;
  EXPECT_EQ(0u, Count(Export(filter, "nobreaks.ods"), "fo:break-before=\"page\""));
}

TEST_F(OdfExportTest, TaggedTextBecomesStyledSpans) {
  TktxBand* band = Pages.AddBand(Pages.AddPage(), 0, 20);
  TktxMemoView* memo = TExportPages::AddMemo(
      band, 0, 0, 300, 20, u"a & <b><i><u><font color=\"#FF0000\">b  c</font></u></i></b>");
  memo->AllowHTMLTags = true;
  TktxODSExport filter(nullptr);
  const std::string content = Export(filter, "tags.ods");
  ExpectWellFormed("content.xml");
  EXPECT_EQ(1u, Count(content,
                      "<text:span text:style-name=\"ss-1\">a &amp;<text:s/></text:span>"
                      "<text:span text:style-name=\"ss-2\">b <text:s/>c</text:span>"));
  EXPECT_EQ(1u, Count(content,
                      "<style:style style:name=\"ss-2\" style:family=\"text\">"
                      "<style:text-properties fo:color=\"#FF0000\"/>"
                      "<style:text-properties fo:font-style=\"italic\""));
}

TEST_F(OdfExportTest, SpannedObjectsWriteCoveredCells) {
  TktxReportPage* page = Pages.AddPage();
  TktxBand* band = Pages.AddBand(page, 0, 60);
  TExportPages::AddMemo(band, 0, 0, 200, 60, u"Итого");
  for (Integer i = 0; i < 3; ++i) {
    TExportPages::AddMemo(band, 200, 20 * i, 50, 20, u"a");
    TExportPages::AddMemo(band, 250, 20 * i, 50, 20, u"b");
  }
  TExportPages::AddMemo(band, 0, 60, 100, 20, u"x");
  TExportPages::AddMemo(band, 100, 60, 100, 20, u"y");
  TktxODSExport filter(nullptr);
  const std::string content = Export(filter, "spans.ods");
  EXPECT_EQ(1u, Count(content,
                      "table:number-columns-spanned=\"2\" "
                      "table:number-rows-spanned=\"3\""));
  // Two rows under the total, and the second row of each two-row name of
  // the first pages (two columns wide there).
  EXPECT_EQ(4u, Count(content,
                      "<table:covered-table-cell table:style-name=\"ceb\" "
                      "table:number-columns-repeated=\"2\"/>"));
}

TEST_F(OdfExportTest, CancellingKeepsTheTablesWrittenAndStillZipsThePackage) {
  TktxODSExport filter(nullptr);
  TProgressWatcher watcher("Подождите, пожалуйста"_a);
  const std::string content = Export(filter, "report.ods", true);
  EXPECT_TRUE(watcher.Cancelled());
  ExpectWellFormed("content.xml");
  EXPECT_EQ(1u, Count(content, "table:name=\"Страница 1\""));
  EXPECT_EQ(0u, Count(content, "table:name=\"Страница 2\""));
  EXPECT_EQ(0, TProgressWatcher::Windows());
}

}  // namespace
