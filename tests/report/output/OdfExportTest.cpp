#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/output/ktxExportODF.h"
#include "tests/app/FileSizeLimit.h"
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

// Each amount's number style shows the decimals and the grouping of its
// display format.
TEST_F(OdfExportTest, NumberStylesFollowTheDisplayFormats) {
  struct Case {
    const char* format;
    const char* style;
  } cases[] = {
      {"%2.2n",
       "<number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\" "
       "number:grouping=\"true\"/>"},
      {"%2.2f", "<number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\"/>"},
      {"%d", "<number:number number:decimal-places=\"0\" number:min-integer-digits=\"1\"/>"},
      {"#,##0.00",
       "<number:number number:decimal-places=\"2\" number:min-integer-digits=\"1\" "
       "number:grouping=\"true\"/>"},
      {"0.0##", "<number:number number:decimal-places=\"3\" number:min-integer-digits=\"1\"/>"},
  };
  TktxBand* band = Pages.AddBand(Pages.AddPage(), 0, 20);
  for (size_t i = 0; i < std::size(cases); ++i)
    TExportPages::AddMoney(band, 100 * Integer(i), 0, u"1")->DisplayFormat()->FormatStr =
        cases[i].format;
  TktxODSExport filter(nullptr);
  filter.Language = "ru";
  const std::string content = Export(filter, "formats.ods");
  // "%2.2n" and "#,##0.00" write the same element; the fixture's amounts
  // share the style of "%2.2n".
  for (const Case& c : cases) {
    const auto same = [&](const Case& other) { return std::string(other.style) == c.style; };
    EXPECT_EQ(size_t(std::count_if(std::begin(cases), std::end(cases), same)),
              Count(content, c.style))
        << c.format;
  }
  EXPECT_EQ(std::size(cases),
            Count(content, "number:language=\"ru\" number:country=\"RU\"><number:number "));
}

// A text written as a date is a date cell of the spreadsheet with a style
// of its own; an impossible date, a date among other text and any date of a
// text document stay text.
TEST_F(OdfExportTest, DatesBecomeDateCellsOfTheSpreadsheet) {
  TktxBand* band = Pages.AddBand(Pages.AddPage(), 0, 20);
  TExportPages::AddMemo(band, 0, 0, 100, 20, u" 31.01.2026");
  TExportPages::AddMemo(band, 100, 0, 100, 20, u"32.01.2026");
  TExportPages::AddMemo(band, 200, 0, 100, 20, u"от 31.01.2026");
  TktxODSExport ods(nullptr);
  const std::string content = Export(ods, "dates.ods");
  ExpectWellFormed("content.xml");
  EXPECT_EQ(1u, Count(content,
                      "<table:table-cell table:style-name=\"ce0d\" office:value-type=\"date\" "
                      "office:date-value=\"2026-01-31\"><text:p><text:s/>31.01.2026</text:p>"));
  EXPECT_EQ(1u, Count(content,
                      "<style:style style:name=\"ce0d\" style:family=\"table-cell\" "
                      "style:parent-style-name=\"Default\" "
                      "style:data-style-name=\"Nd\">"));
  EXPECT_EQ(1u, Count(content,
                      "<number:date-style style:name=\"Nd\" number:language=\"en\" "
                      "number:country=\"EN\"><number:day number:style=\"long\"/>"
                      "<number:text>.</number:text><number:month number:style=\"long\"/>"
                      "<number:text>.</number:text><number:year number:style=\"long\"/>"
                      "</number:date-style>"));
  EXPECT_EQ(1u, Count(content, "office:value-type=\"string\"><text:p>32.01.2026<"));
  EXPECT_EQ(1u, Count(content, "office:value-type=\"string\"><text:p>от 31.01.2026<"));
  TktxODTExport odt(nullptr);
  EXPECT_EQ(0u, Count(Export(odt, "dates.odt"), "office:value-type=\"date\""));
}

// Each page's table starts a sheet through the master page of its style;
// no paragraph stands between the tables to spill onto a sheet of its own.
TEST_F(OdfExportTest, ATextDocumentStartsASheetWithEachTableAndFramesPictures) {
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
  EXPECT_EQ(0u, Count(content, "text:style-name=\"pagebreak\""));
  EXPECT_EQ(3u, Count(content, "<table:table table:name=\"Страница "));
  EXPECT_EQ(3u, Count(content, "table:style-name=\"ta1\" table:print"));
  EXPECT_EQ(1u, Count(content,
                      "style:name=\"ta1\" style:family=\"table\" "
                      "style:master-page-name="));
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

// A shape exported as an enhanced or a Windows metafile into a text
// document shows in the office suite: the red of its circle, an inch wide,
// fills the place the document gives the picture, after the Cyrillic
// pages before it.
TEST_F(OdfExportTest, MetafilePicturesShowInTheOfficeSuite) {
  REQUIRE_TOOLS("soffice", "pdftoppm", "pdftotext");
  auto* shape = new TktxShapeView(Pages.AddBand(Pages.AddPage(), 0, 96));
  shape->Shape = skEllipse;
  shape->Color = clRed;
  shape->SetBounds(0, 0, 96, 96);
  for (TktxPictureType type : {gpEMF, gpWMF}) {
    const std::string ext = PictureTypeExt(type);
    SCOPED_TRACE(ext);
    TktxODTExport filter(nullptr);
    filter.PictureType = type;
    Export(filter, ("picture-" + ext + ".odt").c_str());
    EXPECT_EQ(1u, Count(Entry("content.xml"), "xlink:href=\"Pictures/Pic0." + ext + "\""));
    const std::string pdf =
        OfficeConvert(Dir.path().toStdString(), "picture-" + ext + ".odt", "pdf", "pdf");
    EXPECT_NE(std::string::npos, RunCommand("pdftotext '" + pdf + "' -").Text.find("Аренда"));
    const std::string shown = Dir.filePath(QString::fromStdString("shown-" + ext)).toStdString();
    RunCommand("pdftoppm -r 48 -png -f 3 -l 3 -singlefile '" + pdf + "' '" + shown + "'");
    const QImage page =
        QImage(QString::fromStdString(shown + ".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    // 48 pixels across at 48 dots per inch: some 1800 red pixels.
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QRgb pixel = page.pixel(x, y);
        red += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
      }
    EXPECT_GT(red, 1500);
  }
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

// A landscape page among portrait ones has a page layout of its own, and
// each page's table has the columns its cells take, not a wider page's.
TEST_F(OdfExportTest, EachPageKeepsItsOwnLayoutAndColumns) {
  TktxReportPage* wide = Pages.AddPage();
  wide->SetOrientation(poLandscape);
  TExportPages::AddMemo(Pages.AddBand(wide, 0, 20), 0, 0, 1000, 20, u"Раздел II");
  for (const bool text : {true, false}) {
    SCOPED_TRACE(text);
    TktxODTExport odt(nullptr);
    TktxODSExport ods(nullptr);
    const std::string content = text ? Export(odt, "layouts.odt") : Export(ods, "layouts.ods");
    const std::string styles = Entry("styles.xml");
    EXPECT_EQ(1u, Count(styles,
                        "fo:page-width=\"21.0cm\" fo:page-height=\"29.7cm\" "
                        "style:print-orientation=\"portrait\""));
    EXPECT_EQ(1u, Count(styles,
                        "fo:page-width=\"29.7cm\" fo:page-height=\"21.0cm\" "
                        "style:print-orientation=\"landscape\""));
    EXPECT_EQ(1u, Count(styles,
                        "<style:master-page style:name=\"PageDef2\" "
                        "style:page-layout-name=\"pm2\""));
    EXPECT_EQ(1u, Count(content,
                        "<style:style style:name=\"ta2\" style:family=\"table\" "
                        "style:master-page-name=\"PageDef2\">"));
    EXPECT_EQ(2u, Count(content, "table:style-name=\"ta1\""));
    EXPECT_EQ(1u, Count(content,
                        "<table:table table:name=\"Страница 3\" "
                        "table:style-name=\"ta2\""));
    // The columns of the report end at 200, 300 and 1000 pixels: the
    // portrait pages end at their amounts, the landscape one at its heading.
    const size_t third = content.find("Страница 3");
    EXPECT_EQ(2 * 2u, Count(content.substr(0, third), "<table:table-column "));
    EXPECT_EQ(3u, Count(content.substr(third), "<table:table-column "));
  }
}

// An amount's place the form leaves blank is an empty cell, and a dash or
// another text without digits is text: only numbers are number cells.
TEST_F(OdfExportTest, OnlyNumbersBecomeNumberCells) {
  TktxBand* band = Pages.AddBand(Pages.AddPage(), 0, 20);
  TExportPages::AddMoney(band, 0, 0, u"-");
  TExportPages::AddMoney(band, 100, 0, u"");
  TExportPages::AddMoney(band, 200, 0, u"  ");
  TExportPages::AddMoney(band, 300, 0, u"-12,50");
  TktxODSExport filter(nullptr);
  const std::string content = Export(filter, "values.ods");
  ExpectWellFormed("content.xml");
  EXPECT_EQ(0u, Count(content, "office:value=\"\""));
  EXPECT_EQ(0u, Count(content, "office:value=\"-\""));
  EXPECT_EQ(1u, Count(content, "office:value-type=\"string\"><text:p>-</text:p>"));
  EXPECT_EQ(1u, Count(content, "office:value-type=\"float\" office:value=\"-12.50\""));
  // The fixture's two amounts and this one.
  EXPECT_EQ(3u, Count(content, "office:value-type=\"float\""));
}

// An export that fails for want of room leaves none of its package's
// files behind in the temporary folder.
TEST_F(OdfExportTest, AnExportThatFailsLeavesNoPackageFolderBehind) {
  const QTemporaryDir temp;
  const QByteArray saved = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temp.path()));
  {
    TktxODSExport filter(nullptr);
    filter.FileName = FromQPath(Dir.path()) + "/report.ods";
    const TFileSizeLimit limit(1000);
    EXPECT_ANY_THROW(Pages.Export(&filter));
  }
  qputenv("TMPDIR", saved);
  const QStringList left = QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
  EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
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
