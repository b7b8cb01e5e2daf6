#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "report/output/ktxExportXLS.h"
#include "report/output/ktxXLSWorkbook.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/ExportPages.h"
#include "tests/report/output/ProgressWatcher.h"

namespace {

TEST(XlsRoutinesTest, CellNames) {
  struct Case {
    Integer column, row;
    const char* name;
  } cases[] = {{1, 1, "A1"},   {26, 3, "Z3"},  {27, 1, "AA1"}, {28, 5, "AB5"},
               {52, 2, "AZ2"}, {53, 1, "BA1"}, {256, 9, "IV9"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.name, CellName(c.column, c.row));
}

TEST(XlsRoutinesTest, NumberFormatsAndValues) {
  EXPECT_EQ("# # #0,00", ExcelNumberFormat("%2.2n", ",", " "));
  EXPECT_EQ("#;# #0.000", ExcelNumberFormat("%.3m", ".", ";"));
  EXPECT_EQ("0.0", ExcelNumberFormat("%5.1f", ".", ""));
  EXPECT_EQ("#,##", ExcelNumberFormat("%1.2d", ",", ""));
  EXPECT_EQ("", ExcelNumberFormat("%g", ",", ""));
  EXPECT_EQ("", ExcelNumberFormat("%s", ",", ""));
  EXPECT_EQ("", ExcelNumberFormat("", ",", ""));
  EXPECT_EQ(1234.5, TextToNumber("1234.50"));
  EXPECT_EQ(-7, TextToNumber("-7 руб."_a));
  EXPECT_THROW(TextToNumber("-"), EConvertError);
  EXPECT_EQ(u"a\nb", CleanCellText(u"a\r\nb\r\n"));
  EXPECT_EQ(202500, QuantizeHeight(2500, 20.2));
  EXPECT_EQ(202500, QuantizeHeight(2500, 20.3));
  EXPECT_EQ(200000, QuantizeHeight(2500, 20.1));
}

TEST(XlsRoutinesTest, TheWrapperCapsRangesAndSizes) {
  RegisterSpreadsheetApplication();
  TktxExcel excel;
  excel.Open();
  TXlsWorkbook* book = LastSpreadsheetWorkbook();
  excel.SetRange(250, 3, 10, 2);
  OleSet(excel.XlRange, "Style", "S1");
  EXPECT_EQ("S1", book->Cell(3, 250).Style);
  EXPECT_EQ("S1", book->Cell(4, 254).Style);
  EXPECT_FALSE(book->Cells.contains({3, 255}));
  excel.SetColumnWidth(2, 0);
  excel.SetColumnWidth(3, 300);
  EXPECT_TRUE(book->ColumnWidths.empty());
  excel.SetRowHeight(4, 500);
  EXPECT_EQ(409, book->RowHeights[4]);
  excel.ApplyRangeGroups({{"A1", 1}, {"B2:C3", 1}, {"D4", 2}}, 0, nullptr);
  EXPECT_EQ("S1", book->Cell(3, 3).Style);
  EXPECT_EQ("S2", book->Cell(4, 4).Style);
}

TEST(XlsRoutinesTest, AnApplicationThatIsNotThereFailsToOpen) {
  UnregisterAutomationClass("Excel.Application");
  TktxExcel excel;
  EXPECT_THROW(excel.Open(), EOleSysError);
  EXPECT_FALSE(excel.Opened);
  RegisterSpreadsheetApplication();
}

// A two-page book extract: a title over two columns and a money row.
class XlsExportTest : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOLS("unzip", "xmllint");
    FormatSettings.DecimalSeparator = ',';
    for (Integer i = 0; i < 2; ++i) {
      TktxReportPage* page = Pages.AddPage();
      page->SetOrientation(poLandscape);
      TktxBand* title = Pages.AddBand(page, 0, 30);
      TExportPages::AddMemo(title, 0, 0, 300, 30, u"Книга учета доходов и расходов")
          ->Font()
          ->SetStyle(TFontStyles{fsBold});
      TktxBand* row = Pages.AddBand(page, 30, 20);
      TExportPages::AddMemo(row, 0, 0, 200, 20, u"Аренда");
      TExportPages::AddMoney(row, 200, 0, u"1 234,50");
    }
  }
  void TearDown() override { FormatSettings.DecimalSeparator = SavedSeparator; }

  const char SavedSeparator = FormatSettings.DecimalSeparator;

  TXlsWorkbook* Export(TktxXLSExport& filter, bool showProgress = false) {
    filter.FileName = "report.xls";
    filter.DefaultPath = FromQPath(Dir.path()) + "/";
    filter.ShowProgress = showProgress;
    EXPECT_TRUE(Pages.Export(&filter));
    return LastSpreadsheetWorkbook();
  }

  // A part of the saved workbook package.
  static std::string SheetPart(const AnsiString& file, const char* part) {
    return RunCommand("unzip -p '" + ToNativePath(file) + "' '" + part + "'").Text;
  }
  static std::string SheetXml(const AnsiString& file) {
    return SheetPart(file, "xl/worksheets/sheet1.xml");
  }

  QTemporaryDir Dir;
  TExportPages Pages;
};

TEST_F(XlsExportTest, TheBulkWriterFillsStylesNumbersMergesAndPageBreaks) {
  TktxXLSExport filter(nullptr);
  TXlsWorkbook* book = Export(filter);
  // The workbook is saved as what it is, an Office Open XML package.
  const AnsiString file = FromQPath(Dir.path()) + "/report.xlsx";
  EXPECT_EQ(file, book->SavedAs);
  EXPECT_EQ(file, filter.FileName);
  EXPECT_EQ(2, book->Orientation);
  // The book's margins of 10 mm, in points.
  EXPECT_NEAR(28.3465, book->LeftMargin, 1e-4);

  // The title spans the name and amount columns of its row.
  ASSERT_EQ(2u, book->Merges.size());
  const TXlsArea& title = book->Merges[0];
  const TXlsCell& titleCell = book->Cell(title.Top, title.Left);
  EXPECT_EQ(u"'Книга учета доходов и расходов", VarToWideStr(titleCell.Value));
  EXPECT_TRUE(book->FindStyle(titleCell.Style)->Bold);
  const TXlsCell& amount = book->Cell(title.Top + 1, title.Right);
  EXPECT_EQ(1234.5, Double(amount.Value));
  EXPECT_EQ("# # #0,00", amount.NumberFormat);
  EXPECT_EQ(15, amount.Borders);
  // A break after each page, above the next page's first row (past the thin
  // gap row between the pages).
  EXPECT_EQ(2u, book->PageBreaks.size());
  EXPECT_EQ(title.Top + 3, *book->PageBreaks.begin());
  EXPECT_FALSE(book->Gridlines == false);

  // A workbook package whose parts are well-formed; the amounts are numbers.
  for (const char* part : {"\\[Content_Types\\].xml", "xl/workbook.xml", "xl/styles.xml",
                           "xl/worksheets/sheet1.xml"}) {
    const TCommandOutput lint =
        RunCommand("unzip -p '" + ToNativePath(file) + "' '" + part + "' | xmllint --noout -");
    EXPECT_EQ(0, lint.Status) << part << ": " << lint.Text;
  }
  const std::string sheet = SheetXml(file);
  EXPECT_EQ(2u, Count(sheet, "<v>1234.5</v>"));
  EXPECT_EQ(2u, Count(sheet, "<brk id="));
  // The file writes the format in its own notation ("." before decimals).
  EXPECT_EQ(1u, Count(SheetPart(file, "xl/styles.xml"), "formatCode=\"#,#,#0.00\""));
}

// The per-cell writer hands every value over as text; the application takes
// it as typed in: the amount becomes a number with the format it was
// written in, the title stays text.
TEST_F(XlsExportTest, ThePerCellWriterHandsTextsTheApplicationTakesAsTyped) {
  TktxXLSExport filter(nullptr);
  filter.FastExport = false;
  filter.GridLines = false;
  TXlsWorkbook* book = Export(filter);
  const TXlsArea& title = book->Merges.at(0);
  EXPECT_EQ(u"Книга учета доходов и расходов",
            VarToWideStr(book->Cell(title.Top, title.Left).Value));
  const TXlsCell& amount = book->Cell(title.Top + 1, title.Right);
  EXPECT_EQ(1234.5, Double(amount.Value));
  EXPECT_EQ("#" + AnsiString(1, FormatSettings.ThousandSeparator) + "##0,00", amount.NumberFormat);
  EXPECT_FALSE(book->Gridlines);
  const std::string sheet = SheetXml(FromQPath(Dir.path()) + "/report.xlsx");
  EXPECT_EQ(2u, Count(sheet, "<v>1234.5</v>"));
  EXPECT_EQ(0u, Count(sheet, "1 234,50"));
}

// Texts typed into a cell: what becomes a number, in which format, and what
// stays text.
TEST(XlsRoutinesTest, TypedTextsBecomeNumbersAndDates) {
  const char savedSeparator = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = ',';
  const struct {
    const char16_t* typed;
    Variant value;
    const char* format;
  } cases[] = {
      {u"12 000,00", Variant(12000.0), "# ##0,00"},
      {u"-1\u00A0234,5", Variant(-1234.5), "# ##0,0"},
      {u"7,25", Variant(7.25), "0,00"},
      {u"42", Variant(42.0), ""},
      {u"31.01.2026", Variant(46053.0), "dd.mm.yyyy"},
      {u"31.02.2026", Variant(u"31.02.2026"), ""},
      {u"0012", Variant(u"0012"), ""},
      {u"12 00", Variant(u"12 00"), ""},
      {u"1234.5", Variant(u"1234.5"), ""},
      {u"12,", Variant(u"12,"), ""},
      {u"-", Variant(u"-"), ""},
      {u"5 руб.", Variant(u"5 руб."), ""},
      {u"Аренда", Variant(u"Аренда"), ""},
  };
  // The locale's thousands separator stands in the formats (a blank here).
  const char savedThousands = FormatSettings.ThousandSeparator;
  FormatSettings.ThousandSeparator = ' ';
  RegisterSpreadsheetApplication();
  TktxExcel excel;
  excel.Open();
  excel.SetRange(1, 1, 1, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.typed).toStdString());
    Variant values = VarArrayCreate({0, 0, 0, 0}, varOleStr);
    VarArrayPut(values, Variant(WideString(c.typed)), {0, 0});
    OleSet(excel.XlRange, "NumberFormat", "");
    OleSet(excel.XlRange, "Value", values);
    const TXlsCell& cell = LastSpreadsheetWorkbook()->Cell(1, 1);
    if (c.value.VType() == varOleStr)
      EXPECT_EQ(VarToWideStr(c.value), VarToWideStr(cell.Value));
    else
      EXPECT_EQ(Double(c.value), Double(cell.Value));
    EXPECT_EQ(AnsiString(c.format), cell.NumberFormat);
  }
  FormatSettings.ThousandSeparator = savedThousands;
  FormatSettings.DecimalSeparator = savedSeparator;
}

TEST_F(XlsExportTest, PicturesAreInsertedUnlessTurnedOff) {
  REQUIRE_TOOLS("file");
  auto* shape = new TktxShapeView(Pages.AddBand(Pages.AddPage(), 0, 40));
  shape->Shape = skEllipse;
  shape->Color = clRed;
  shape->SetBounds(100, 0, 69, 69);
  for (const bool bulk : {true, false}) {
    SCOPED_TRACE(bulk);
    TktxXLSExport filter(nullptr);
    filter.FastExport = bulk;
    TXlsWorkbook* book = Export(filter);
    ASSERT_EQ(1u, book->Pictures.size());
    const TXlsPicture& picture = book->Pictures[0];
    EXPECT_NEAR(50, picture.Width, 1e-9);
    // At the shape's own cell: the first row of the third page (below the
    // second break), the column that starts where the shape does; the bulk
    // writer one point in.
    ASSERT_EQ(3u, book->PageBreaks.size());
    EXPECT_EQ(*std::next(book->PageBreaks.begin()), picture.Row);
    EXPECT_EQ(2, picture.Column);
    EXPECT_NEAR(bulk ? 1 : 0, picture.OffsetX, 1e-9);
    EXPECT_NEAR(bulk ? 1 : 0, picture.OffsetY, 1e-9);
    // The package carries the picture anchored there.
    const AnsiString file = FromQPath(Dir.path()) + "/report.xlsx";
    const std::string drawing = SheetPart(file, "xl/drawings/drawing1.xml");
    EXPECT_EQ(1u, Count(drawing, "<xdr:col>" + std::to_string(picture.Column - 1) + "</xdr:col>"));
    EXPECT_EQ(1u, Count(drawing, "<xdr:row>" + std::to_string(picture.Row - 1) + "</xdr:row>"));
    EXPECT_EQ(2u, Count(drawing, "cx=\"635000\" cy=\"635000\""));
    const TCommandOutput image =
        RunCommand("unzip -p '" + ToNativePath(file) + "' xl/media/image1.png | file -");
    EXPECT_NE(std::string::npos, image.Text.find("PNG image data, 69 x 69")) << image.Text;
    EXPECT_EQ(1u, Count(SheetXml(file), "<drawing r:id=\"rId1\"/>"));
  }
  TktxXLSExport without(nullptr);
  without.ExportPictures = false;
  EXPECT_TRUE(Export(without)->Pictures.empty());
}

TEST_F(XlsExportTest, CancellingEndsTheLaterStepsButTheValuesAreSaved) {
  TktxXLSExport filter(nullptr);
  TProgressWatcher watcher("Настройка стилей - 1"_a);
  TXlsWorkbook* book = Export(filter, true);
  EXPECT_TRUE(watcher.Cancelled());
  for (const AnsiString& step :
       {"Настройка строк - 1"_a, "Настройка колонок"_a, "Экспорт объектов"_a})
    EXPECT_TRUE(watcher.Saw(step)) << AnsiToUtf8(step);
  // A cancelled window is not started again by the later steps.
  for (const AnsiString& step :
       {"Настройка стилей - 2"_a, "Data formats"_a, "Настройка стилей - 3"_a})
    EXPECT_FALSE(watcher.Saw(step)) << AnsiToUtf8(step);
  // Each grouped step still applies the group it holds: the first of two.
  EXPECT_EQ(1u, book->Merges.size());
  Integer numbers = 0, formatted = 0;
  for (const auto& [at, cell] : book->Cells) {
    formatted += !cell.NumberFormat.empty();
    numbers += VarType(cell.Value) == varDouble;
  }
  EXPECT_EQ(1, formatted);
  EXPECT_EQ(2, numbers);
  EXPECT_FALSE(book->SavedAs.empty());
  EXPECT_EQ(0, TProgressWatcher::Windows());
}

// The sheet prints on the first page's paper, at its margins, scaled so that
// the widest and the tallest page each fit one printed sheet; both writers
// scale alike.
TEST(XlsPrintScaleTest, EachPageFitsTheFirstPagesPaper) {
  REQUIRE_TOOLS("unzip");
  struct TCase {
    const char* Name;
    TPrinterOrientation SecondPage;
    Extended Width, Height;
    bool PageBreaks;
    Integer Zoom;
  } cases[] = {
      {"pages that fit as they are", poPortrait, 300, 20, true, 100},
      // 538.6 printable points for 1000 / 1.315.
      {"a landscape page wider than the portrait sheet", poLandscape, 1000, 20, true, 70},
      // 785.2 printable points for a gap and 1040 / 1.315.
      {"a page as tall as its printable area", poPortrait, 300, 1040, true, 99},
      // The application then breaks the pages itself.
      {"a tall page without page breaks", poPortrait, 300, 1040, false, 100},
  };
  for (const TCase& c : cases)
    for (bool fast : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (fast ? ", bulk writer" : ", per-cell writer"));
      QTemporaryDir dir;
      TExportPages pages;
      TktxBand* first = pages.AddBand(pages.AddPage(), 0, 20);
      TExportPages::AddMemo(first, 0, 0, 300, 20, u"Книга");
      TktxReportPage* second = pages.AddPage();
      second->SetOrientation(c.SecondPage);
      TktxBand* wide = pages.AddBand(second, 0, c.Height);
      TExportPages::AddMemo(wide, 0, 0, c.Width, c.Height, u"Раздел I");
      TktxXLSExport filter(nullptr);
      filter.FastExport = fast;
      filter.PageBreaks = c.PageBreaks;
      filter.FileName = FromQPath(dir.path()) + "/report.xls";
      filter.ShowProgress = false;
      ASSERT_TRUE(pages.Export(&filter));
      TXlsWorkbook* book = LastSpreadsheetWorkbook();
      EXPECT_EQ(1, book->Orientation);
      EXPECT_EQ(9, book->PaperSize);
      EXPECT_EQ(c.Zoom, book->Zoom);
      const std::string sheet =
          RunCommand("unzip -p '" + ToNativePath(book->SavedAs) + "' xl/worksheets/sheet1.xml")
              .Text;
      EXPECT_NE(std::string::npos,
                sheet.find("<pageSetup paperSize=\"9\" scale=\"" + std::to_string(c.Zoom) +
                           "\" orientation=\"portrait\"/>"))
          << sheet;
      EXPECT_NE(std::string::npos, sheet.find("<pageMargins left=\"0.3937\"")) << sheet;
    }
}

}  // namespace
