// The document exports (word processor, workbook and OpenDocument) over the
// reports a programmer of the export library may hand them beyond the
// ledger's own forms: no pages, a page without objects, lines, every
// picture format, amounts written the English way, each file opened by the
// office suite.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxLineView.h"
#include "report/output/ktxExportODF.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxExportXLS.h"
#include "report/output/ktxXLSWorkbook.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/ExportPages.h"
#include "tests/support/StandInProgram.h"

namespace {

class DocumentExportEdgesTest : public testing::Test {
 protected:
  void SetUp() override { REQUIRE_TOOLS("unzip", "xmllint"); }

  AnsiString Folder() const { return FromQPath(Dir.path()); }

  // Exports pages into name of the folder; returns the file's native path.
  std::string Exported(TExportPages& pages, TktxCustomExportFilter& filter, const char* name) {
    filter.FileName = Folder() + "/" + name;
    filter.ShowProgress = false;
    EXPECT_TRUE(pages.Export(&filter)) << name;
    return ToNativePath(filter.FileName);
  }

  static std::string Entry(const std::string& file, const std::string& name) {
    return RunCommand("unzip -p '" + file + "' '" + name + "'").Text;
  }

  // The package tests whole and each of its XML files is well-formed.
  static void ExpectSoundPackage(const std::string& file) {
    const TCommandOutput test = RunCommand("unzip -t '" + file + "'");
    EXPECT_EQ(0, test.Status) << test.Text;
    for (const char* name : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"}) {
      const TCommandOutput lint =
          RunCommand("unzip -p '" + file + "' " + name + " | xmllint --noout -");
      EXPECT_EQ(0, lint.Status) << file << " " << name << ": " << lint.Text;
    }
  }

  QTemporaryDir Dir;
};

// A report without pages, and one whose only page holds nothing, give
// documents the office suite opens.
TEST_F(DocumentExportEdgesTest, EmptyReportsGiveDocumentsThatOpen) {
  for (const bool onePage : {false, true}) {
    SCOPED_TRACE(onePage);
    TExportPages pages;
    if (onePage)
      pages.AddPage();
    TktxRTFExport rtf(nullptr);
    const std::string rtfFile = Exported(pages, rtf, "empty.rtf");
    EXPECT_EQ(0u, RunCommand("head -c 6 '" + rtfFile + "'").Text.find("{\\rtf1"));
    TktxODSExport ods(nullptr);
    ExpectSoundPackage(Exported(pages, ods, "empty.ods"));
    TktxODTExport odt(nullptr);
    ExpectSoundPackage(Exported(pages, odt, "empty.odt"));
    for (const bool bulk : {true, false}) {
      SCOPED_TRACE(bulk ? "bulk" : "per cell");
      TktxXLSExport xls(nullptr);
      xls.FastExport = bulk;
      EXPECT_NO_THROW(Exported(pages, xls, bulk ? "bulk.xls" : "cells.xls"));
      EXPECT_EQ(0, RunCommand("unzip -t '" + ToNativePath(xls.FileName) + "'").Status);
    }
  }
}

// Lines are pictures of the matrix; a level line has no height and a
// plumb one no width.
TEST_F(DocumentExportEdgesTest, LinesWithoutHeightOrWidth) {
  TExportPages pages;
  TktxBand* band = pages.AddBand(pages.AddPage(), 0, 60);
  auto* level = new TktxLineView(band);
  level->SetBounds(0, 10, 200, 0);
  auto* plumb = new TktxLineView(band);
  plumb->SetBounds(300, 0, 0, 60);
  TExportPages::AddMemo(band, 400, 0, 100, 20, u"Подпись");
  TktxODSExport ods(nullptr);
  ExpectSoundPackage(Exported(pages, ods, "lines.ods"));
  TktxODTExport odt(nullptr);
  ExpectSoundPackage(Exported(pages, odt, "lines.odt"));
  TktxRTFExport rtf(nullptr);
  Exported(pages, rtf, "lines.rtf");
  TktxXLSExport xls(nullptr);
  Exported(pages, xls, "lines.xls");
}

// Every picture format: a file of that format, listed in the manifest with
// a media type.
TEST_F(DocumentExportEdgesTest, EveryPictureFormatIsWrittenAndListed) {
  TExportPages pages;
  TktxBand* band = pages.AddBand(pages.AddPage(), 0, 40);
  auto* shape = new TktxShapeView(band);
  shape->Shape = skEllipse;
  shape->Color = clRed;
  shape->SetBounds(0, 0, 40, 40);
  struct Case {
    TktxPictureType type;
    const char* ext;
    const char* magic;  // what `file` says
  } cases[] = {{gpPNG, "png", "PNG"},
               {gpBMP, "bmp", "bitmap"},
               {gpEMF, "emf", "Enhanced Metafile"},
               {gpWMF, "wmf", "Windows metafile"},
               {gpJPG, "jpg", "JPEG"},
               {gpGIF, "gif", "GIF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    TktxODTExport odt(nullptr);
    odt.PictureType = c.type;
    const std::string file =
        Exported(pages, odt, (std::string("pictures-") + c.ext + ".odt").c_str());
    ExpectSoundPackage(file);
    const std::string manifest = Entry(file, "META-INF/manifest.xml");
    const std::string picture = std::string("Pictures/Pic0.") + c.ext;
    EXPECT_NE(std::string::npos, manifest.find("manifest:full-path=\"" + picture + "\""))
        << manifest;
    EXPECT_EQ(std::string::npos, manifest.find("manifest:media-type=\"\"")) << manifest;
    const std::string kind = RunCommand("unzip -p '" + file + "' '" + picture + "' | file -").Text;
    EXPECT_NE(std::string::npos, kind.find(c.magic)) << kind;
  }
}

// An amount written the English way ("1,234.50") where the system writes
// decimals after a comma is the number 1234.5 in both spreadsheets.
TEST_F(DocumentExportEdgesTest, AnAmountWrittenTheEnglishWay) {
  const char saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = ',';
  TExportPages pages;
  TktxBand* band = pages.AddBand(pages.AddPage(), 0, 20);
  TktxMemoView* memo = TExportPages::AddMoney(band, 0, 0, u"1,234.50");
  memo->DisplayFormat()->DecimalSeparator = ".";
  memo->DisplayFormat()->ThousandSeparator = ",";
  TktxODSExport ods(nullptr);
  const std::string content = Entry(Exported(pages, ods, "english.ods"), "content.xml");
  EXPECT_NE(std::string::npos, content.find("office:value=\"1234.50\"")) << content;
  TktxXLSExport xls(nullptr);
  Exported(pages, xls, "english.xls");
  const TXlsWorkbook* book = LastSpreadsheetWorkbook();
  bool found = false;
  for (const auto& [at, cell] : book->Cells)
    if (VarType(cell.Value) == varDouble)
      found = found || Double(cell.Value) == 1234.5;
  EXPECT_TRUE(found);
  FormatSettings.DecimalSeparator = saved;
}

// The first row of a page is written wherever the page starts: after a page
// that exports nothing (here: it holds nothing), and on pages without a top
// margin, whose first row starts where the page before ended.
TEST_F(DocumentExportEdgesTest, TheFirstRowOfEveryPageIsWritten) {
  struct Case {
    const char* name;
    Extended margin;
    bool emptySecondPage;
    std::vector<const char*> rows;
  } cases[] = {{"gap", 10, true, {"10", "11", "30", "31"}},
               {"nomargin", 0, false, {"10", "11", "20", "21", "30", "31"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TExportPages pages;
    for (Integer i = 1; i <= 3; ++i) {
      TktxReportPage* page = pages.AddPage(c.margin);
      if (i == 2 && c.emptySecondPage)
        continue;
      for (Integer row = 0; row < 2; ++row)
        TExportPages::AddMemo(pages.AddBand(page, 20 * row, 20), 0, 0, 200, 20,
                              u"Строка " + AnsiToWide(IntToStr(i * 10 + row)));
    }
    TktxRTFExport rtf(nullptr);
    Exported(pages, rtf, (std::string(c.name) + ".rtf").c_str());
    const AnsiString text = ReadFile(rtf.FileName);
    for (const char* row : c.rows)
      EXPECT_NE(AnsiString::npos, text.find(EncodeRtfText(u"Строка ") + row)) << row;
    EXPECT_EQ(2u, Count(text, "\\sect\r\n"));
    // The OpenDocument files keep every row, the third page's in its table.
    for (const bool document : {false, true}) {
      TktxODSExport ods(nullptr);
      TktxODTExport odt(nullptr);
      TktxODFExport& filter = document ? static_cast<TktxODFExport&>(odt) : ods;
      const std::string content = Entry(
          Exported(pages, filter, (std::string(c.name) + (document ? ".odt" : ".ods")).c_str()),
          "content.xml");
      const size_t third = content.find("table:name=\"Страница 3\"");
      ASSERT_NE(std::string::npos, third);
      for (const char* row : c.rows)
        EXPECT_NE(std::string::npos,
                  content.find(std::string("Строка ") + row, row[0] == '3' ? third : 0))
            << row;
    }
  }
}

// A dash in an amount's place is text in the workbook, as in the
// OpenDocument spreadsheet; the export goes on.
TEST_F(DocumentExportEdgesTest, ADashInAnAmountsPlaceIsText) {
  TExportPages pages;
  TktxBand* band = pages.AddBand(pages.AddPage(), 0, 20);
  TExportPages::AddMoney(band, 0, 0, u"-");
  TExportPages::AddMoney(band, 100, 0, u"1 234,50");
  TktxXLSExport xls(nullptr);
  EXPECT_NO_THROW(Exported(pages, xls, "dash.xls"));
  const TXlsWorkbook* book = LastSpreadsheetWorkbook();
  std::vector<WideString> values;
  for (const auto& [at, cell] : book->Cells)
    values.push_back(VarToWideStr(cell.Value));
  // The leading apostrophe keeps it text, as the bulk writer marks texts.
  EXPECT_NE(values.end(), std::find(values.begin(), values.end(), u"'-"));
}

// A nested export (into the temporary folder, for the script that asked
// for it) never opens its file, whether a dialog ran or not; the same
// filter's export of its own opens the file.
TEST_F(DocumentExportEdgesTest, ANestedExportIsNeverOpened) {
  StandInProgram opener;
  opener.PutOnPath("xdg-open");
  TExportPages pages;
  TExportPages::AddMemo(pages.AddBand(pages.AddPage(), 0, 20), 0, 0, 100, 20, u"Итого");
  TktxODSExport nested(nullptr);
  nested.NestedExport = true;
  nested.OpenAfterExport = true;
  nested.ShowDialog = false;
  nested.ShowProgress = false;
  ASSERT_TRUE(pages.Export(&nested));
  TktxODSExport own(nullptr);
  own.OpenAfterExport = true;
  Exported(pages, own, "own.ods");
  ASSERT_TRUE(opener.WaitForStarts(1));
  const std::vector<StandInProgram::TStart> opened = opener.Starts();
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(ToQPath(own.FileName), QUrl(QString::fromStdString(opened[0].Arguments)).toLocalFile());
}

}  // namespace
