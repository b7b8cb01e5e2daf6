#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <regex>
#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxUtils.h"
#include "report/output/ktxExportPDFDialog.h"
#include "tests/app/FileSizeLimit.h"
#include "tests/app/UserInput.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/PDFExportSupport.h"

namespace {

class PDFExport : public testing::Test {
 protected:
  PDFExport() : Filter(nullptr, true) {
    Filter.FileName = Path("ledger.pdf");
    Filter.Compressed = false;
  }

  void SetUp() override { REQUIRE_TOOLS("pdfinfo", "pdftotext"); }

  std::string Path(const char* name) const { return FDir.filePath(name).toStdString(); }

  // Exports and returns the file; fails the test when poppler or qpdf finds
  // fault with it.
  std::string Export(const std::vector<TktxReportPage*>& pages, const std::string& password = "") {
    ExportPages(Filter, pages);
    if (pages.empty())  // poppler refuses a document without pages
      return ReadFileBytes(Filter.FileName);
    const std::string options = password.empty() ? "" : " -upw '" + password + "'";
    const auto info = RunCommand("pdfinfo" + options + " '" + Filter.FileName + "'");
    EXPECT_EQ(0, info.Status) << info.Text;
    EXPECT_EQ(std::string::npos, info.Text.find("Error")) << info.Text;
    InfoText = "\n" + info.Text;
    EXPECT_EQ("", QpdfFault(Filter.FileName, password));
    return ReadFileBytes(Filter.FileName);
  }

  // A value of pdfinfo's report, without the padding before it.
  std::string Info(const std::string& key) const {
    const size_t at = InfoText.find("\n" + key + ":");
    if (at == std::string::npos)
      return "";
    const size_t start = InfoText.find_first_not_of(' ', at + key.size() + 2);
    return InfoText.substr(start, InfoText.find('\n', start) - start);
  }

  std::string Text(const std::string& password = "") const {
    const std::string options = password.empty() ? "" : " -upw '" + password + "'";
    return RunCommand("pdftotext -layout" + options + " '" + Filter.FileName + "' -").Text;
  }

  QTemporaryDir FDir;
  TktxPDFExport Filter;
  std::string InfoText;
};

TEST_F(PDFExport, CyrillicTextOfSeveralPagesComesBackExactly) {
  auto first = MakeA4Page();
  auto second = MakeA4Page();
  AddMemo(first.get(), "Книга учёта доходов и расходов", 40, 40);
  AddMemo(first.get(), "Сумма: 1 234,56 руб.", 40, 100);
  AddMemo(second.get(), "Итого за квартал", 40, 40);
  Filter.Title = Utf8Decode("Книга");
  const std::string pdf = Export({first.get(), second.get()});

  EXPECT_EQ("2", Info("Pages"));
  EXPECT_EQ("Книга", Info("Title"));
  EXPECT_EQ("Ketrel", Info("Author"));
  EXPECT_EQ("595.5 x 842.25 pts (A4)", Info("Page size"));
  const std::string text = Text();
  EXPECT_NE(std::string::npos, text.find("Книга учёта доходов и расходов")) << text;
  EXPECT_NE(std::string::npos, text.find("Сумма: 1 234,56 руб.")) << text;
  EXPECT_NE(std::string::npos, text.find("Итого за квартал")) << text;
  // One font for all three texts, listed on both pages.
  EXPECT_EQ(1u, CountOf(pdf, "/Subtype /Type0"));
  EXPECT_EQ(2u, CountOf(pdf, "/Font << /F0 "));
  EXPECT_NE(std::string::npos, pdf.find("/DisplayDocTitle true\r\n/PrintScaling /None\r\n"));
}

TEST_F(PDFExport, CompressedFileWithEmbeddedFontsReadsBack) {
  Filter.Compressed = true;
  Filter.EmbeddedFonts = true;
  auto page = MakeA4Page();
  AddMemo(page.get(), "Основные средства", 40, 40);
  auto* bold = AddMemo(page.get(), "Нематериальные активы", 40, 100);
  bold->Font()->SetStyle({fsBold});
  const std::string pdf = Export({page.get()});

  const std::string fonts = RunCommand("pdffonts '" + Filter.FileName + "'").Text;
  EXPECT_EQ(2u, CountOf(fonts, "CID TrueType      Identity-H       yes no  yes")) << fonts;
  EXPECT_NE(std::string::npos, fonts.find("Arial,Bold")) << fonts;
  EXPECT_NE(std::string::npos, Text().find("Нематериальные активы"));
  EXPECT_EQ(2u, CountOf(pdf, "/FontFile2 "));
  EXPECT_NE(std::string::npos, pdf.find("/Filter /FlateDecode /Length "));
}

TEST_F(PDFExport, EmptyDocumentHasAnEmptyPagesTree) {
  const std::string pdf = Export({});
  EXPECT_NE(std::string::npos, pdf.find("/Kids []\r\n/Count 0\r\n"));
  // The pages tree, the information dictionary and the catalog.
  EXPECT_NE(std::string::npos, pdf.find("xref\r\n0 4\r\n0000000000 65535 f\r\n"));
  EXPECT_NE(std::string::npos, pdf.find("/Title <FEFF>\r\n"));
  EXPECT_EQ(std::string::npos, pdf.find("/DisplayDocTitle"));
  EXPECT_NE(std::string::npos, pdf.find("/PageMode /UseNone\r\n"));
}

TEST_F(PDFExport, ProtectedFileOpensOnlyWithItsPassword) {
  Filter.UserPassword = "kniga";
  Filter.Compressed = true;
  auto page = MakeA4Page();
  AddMemo(page.get(), "Страховые взносы", 40, 40);
  const std::string pdf = Export({page.get()}, "kniga");
  EXPECT_EQ("kniga", Filter.OwnerPassword);
  EXPECT_TRUE(Filter.EmbeddedFonts);
  EXPECT_EQ(0u, Info("Encrypted").find("yes"));
  EXPECT_NE(std::string::npos, Text("kniga").find("Страховые взносы"));
  const auto locked = RunCommand("pdfinfo '" + Filter.FileName + "'");
  EXPECT_NE(0, locked.Status);
  EXPECT_NE(std::string::npos, pdf.find("/Encrypt <<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n"));
  EXPECT_NE(std::string::npos, pdf.find("/P -4\r\n"));
}

TEST_F(PDFExport, CallerStreamIsNeitherFreedNorNeedsAFileName) {
  TMemoryStream stream;
  Filter.FileName.clear();
  Filter.Stream = &stream;
  EXPECT_EQ(mrOk, Filter.ShowModal());
  auto page = MakeA4Page();
  ExportPages(Filter, {page.get()});
  ASSERT_GT(stream.Size(), 0);
  const std::string bytes(stream.Bytes());
  EXPECT_EQ(0u, bytes.find("%PDF-1.5\r\n"));
  EXPECT_EQ(bytes.size() - 7, bytes.rfind("%%EOF\r\n"));
}

// The document reaches the file in large blocks. A long one, with a page
// whose content alone is larger than a block, reads back whole, its last
// page included; a disk without room fails the export instead of leaving a
// cut-off file behind as if it were written.
TEST_F(PDFExport, LongDocumentReadsBackWholeAndAFullDiskFailsIt) {
  std::vector<std::unique_ptr<TktxReportPage>> owned;
  std::vector<TktxReportPage*> pages;
  for (int p = 0; p < 12; ++p) {
    owned.push_back(MakeA4Page());
    const int rows = p == 5 ? 3000 : 150;
    for (int r = 0; r < rows; ++r)
      AddMemo(owned.back().get(), "Оплата по договору поставки", 40, 40 + (r % 50) * 20, 400, 20);
    pages.push_back(owned.back().get());
  }
  AddMemo(pages.back(), "Итого за год", 40, 1060);
  const std::string pdf = Export(pages);
  ASSERT_GT(pdf.size(), 2 * TktxBufferedOutput::BlockSize);
  EXPECT_EQ("12", Info("Pages"));
  EXPECT_NE(std::string::npos, Text().find("Итого за год"));

  // Without the page larger than a block, all goes through the blocks.
  pages.erase(pages.begin() + 5);
  TFileSizeLimit limit(pdf.size() / 10);
  EXPECT_THROW(ExportPages(Filter, pages), EWriteError);
}

TEST_F(PDFExport, NothingToWriteToRefusesToStart) {
  Filter.FileName.clear();
  EXPECT_FALSE(Filter.Start());
}

TEST_F(PDFExport, FileNameWithoutFolderGoesIntoTheDefaultPath) {
  Filter.FileName = "отчёт.pdf"_a;
  Filter.DefaultPath = FDir.path().toStdString();
  auto page = MakeA4Page();
  ExportPages(Filter, {page.get()});
  EXPECT_TRUE(FileExists(Filter.FileName)) << Filter.FileName;
  EXPECT_EQ(FDir.path().toStdString() + "/" + "отчёт.pdf"_a, Filter.FileName);
}

TEST_F(PDFExport, ViewerPreferencesFollowTheFlags) {
  Filter.HideToolbar = Filter.FitWindow = Filter.PrintScaling = true;
  const std::string pdf = Export({});
  EXPECT_NE(std::string::npos,
            pdf.find("/ViewerPreferences <<\r\n/HideToolbar true\r\n/FitWindow true\r\n>>\r\n"));
}

// ---------------------------------------------------------------------------
// Page graphics

TEST(PDFExportGraphics, DashPatterns) {
  const struct {
    TktxFrameStyle Style;
    const char* Text;
  } cases[] = {{fsSolid, "[] 0 d"},
               {fsDouble, "[] 0 d"},
               {fsDash, "[12.00 ] 0 d"},
               {fsDot, "[2.25 2.25 ] 0 d"},
               {fsDashDot, "[12.00 12.00 4.00 12.00 ] 0 d"},
               {fsDashDotDot, "[12.00 12.00 4.00 12.00 4.00 12.00 ] 0 d"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.Text, TktxPDFExport::DashPatternText(c.Style, 2)) << int(c.Style);
}

TEST(PDFExportGraphics, ColoursAndStrings) {
  TktxPDFExport filter(nullptr, true);
  EXPECT_EQ("0 0 0", filter.PdfColorText(clBlack));
  EXPECT_EQ("1 1 1", filter.PdfColorText(clWhite));
  EXPECT_EQ("1.00 0.00 0.50", filter.PdfColorText(RGB(255, 0, 128)));
  EXPECT_EQ("1.00 1.00 1.00", filter.PdfColorText(clNone));
  EXPECT_EQ("(file:\\\\\\\\srv\\\\a\\(b\\))", PdfStringText("file:\\\\srv\\a(b)"));
  EXPECT_EQ("(a\\)%20%D0%A4%0A%7F%)", PdfStringText("a) Ф\n\x7F%"_a));
  EXPECT_EQ("a\\(\\)\\\\\\n\\r\x01", EscapePdfString("a()\\\n\r\x01"));
  EXPECT_EQ("FEFF0416", UnicodeHexText(u"Ж"));
}

namespace {

// The page geometry the export computes, halves, values next to a half,
// tiny, negative and large ones.
std::vector<Extended> NumberCases() {
  std::vector<Extended> values = {0.0L,    -0.0L,    0.005L,         -0.005L, 0.015L, 2.675L,
                                  1.005L,  -1.005L,  0.125L,         -0.125L, 0.375L, 1e-30L,
                                  -1e-30L, 1e-4900L, 999999999.995L, 1e9L,    -1e9L,  1e12L,
                                  841.89L, 595.28L,  -0.0049L};
  // Pixels to points and placements as the export makes them.
  for (int k = -2000; k <= 20000; ++k) {
    values.push_back(k * 0.75L);
    values.push_back(k / 96.0L * 72);
    values.push_back(841.89L - k * 0.75L);
    values.push_back(k * 0.005L);
    values.push_back((k + 0.5L) / 100);
  }
  // Each count of digits of the whole part, and the roundings that add one.
  for (Extended power = 1; power <= 1e9L; power *= 10)
    for (Extended v : {power, power - 0.005L, power - 0.0051L, power + 0.004L, power * 1.2345678L})
      values.insert(values.end(), {v, -v});
  uint64_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    values.push_back(Extended(int64_t(seed >> 11) % 200000000) / 1000.0L);
  }
  return values;
}

}  // namespace

// Every number of the file is FloatToFixedStr's text with two decimals.
TEST(PDFExportGraphics, NumbersAreFixedTextWithTwoDecimals) {
  for (Extended v : NumberCases())
    ASSERT_EQ(PdfNumber(v), FloatToFixedStr(2, '.', v)) << double(v);
}

// The texts kept by value are each value's own, whatever came in between:
// values that share a place in the cache, long texts and a value asked
// again at once.
TEST(PDFExportGraphics, CachedNumbersAreTheirOwnText) {
  const std::vector<Extended> values = NumberCases();
  TktxPDFNumberCache cache;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(PdfNumber(values[i]), cache.Text(values[i])) << double(values[i]);
      ASSERT_EQ(PdfNumber(values[i]), cache.Text(values[i])) << double(values[i]);
      // A value of the same row or column again a few objects on.
      const Extended earlier = values[i / 4 * 4];
      ASSERT_EQ(PdfNumber(earlier), cache.Text(earlier)) << double(earlier);
    }
  EXPECT_EQ("1000000000000.00", cache.Text(1e12L));
}

// Values that differ only in sign or exponent, asked one after another, keep
// their own texts: 2.34 is not written as 1.17 where the cache keeps both in
// one place.
TEST(PDFExportGraphics, CachedNumbersOfOneSignificandAreTheirOwnText) {
  TktxPDFNumberCache cache;
  for (Extended base : NumberCases())
    for (Extended power : {1.0L, 2.0L, 0.5L, 4.0L})
      for (Extended value : {base * power, -base * power})
        ASSERT_EQ(PdfNumber(value), cache.Text(value))
            << "the text of " << double(value) << ", asked after values of its significand ("
            << double(base) << " times a power of two, either sign)";
}

TEST_F(PDFExport, ShapesLinesAndCheckBoxesAreVectorPaths) {
  auto page = MakeA4Page();
  auto* rect = AddView<TktxShapeView>(page.get(), 100, 100, 80, 40);
  rect->Frame()->SetStyle(fsDash);
  auto* ellipse = AddView<TktxShapeView>(page.get(), 200, 100, 80, 40);
  ellipse->Shape = skEllipse;
  ellipse->Color = clWhite;
  auto* line = AddView<TktxLineView>(page.get(), 100, 200, 100, 0);
  line->ArrowEnd = true;
  line->ArrowSolid = true;
  auto* unchecked = AddView<TktxCheckBoxView>(page.get(), 100, 300, 20, 20);
  unchecked->Checked = false;
  unchecked->URL = "http://example.org";
  auto* checked = AddView<TktxCheckBoxView>(page.get(), 150, 300, 20, 20);
  checked->Frame()->Typ = TktxFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
  const std::string pdf = Export({page.get()});

  // Rectangle: dash, pen, a fill of clNone and "S" as it has no colour.
  EXPECT_NE(std::string::npos, pdf.find("[6.00 ] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n1.00 1.00 1.00 rg\r\n"
                                        "75.50 736.75 \r\n60.00 30.00 re\r\nS\r\n"))
      << pdf;
  EXPECT_NE(std::string::npos, pdf.find("1 1 1 rg\r\n210.50 751.75 m\r\n"));
  EXPECT_EQ(4u, CountOf(pdf, " c\r\n"));
  // The line and its filled arrow head 15 points back from its end.
  EXPECT_NE(std::string::npos, pdf.find("75.50 691.75 m\r\n150.50 691.75 l\r\nS\r\n"));
  EXPECT_NE(std::string::npos, pdf.find("[] 0 d\r\n135.50 688.00 m\r\n150.50 691.75 l\r\n"
                                        "135.50 695.50 l\r\n1 j\r\n0 0 0 rg\r\nb\r\n"));
  // Only the checked box draws its mark, a cross of two strokes a sixth in
  // from its edges; the unchecked one still links.
  EXPECT_EQ(2u, CountOf(pdf, " l S\r\n"));
  EXPECT_NE(std::string::npos, pdf.find("1.50 w\r\n115.25 614.50 m 125.75 604.00 l S\r\n"));
  EXPECT_NE(std::string::npos, pdf.find("/URI (http://example.org)"));
  EXPECT_NE(std::string::npos,
            RunCommand("pdfinfo -url '" + Filter.FileName + "'").Text.find("http://example.org"));
}

TEST_F(PDFExport, PicturesAreStoredOncePerPage) {
  auto first = MakeA4Page();
  auto second = MakeA4Page();
  TktxPictureView* picture = nullptr;
  for (TktxReportPage* page : {first.get(), second.get()}) {
    for (Extended top : {100, 300}) {
      picture = AddView<TktxPictureView>(page, 100, top, 60, 60);
      picture->Color = clRed;
      picture->Frame()->Typ = TktxFrameTypes{ftTop};
      picture->Frame()->SetWidth(2);
    }
  }
  const std::string pdf = Export({first.get(), second.get()});

  EXPECT_EQ(2u, CountOf(pdf, "/Subtype /Image"));
  EXPECT_EQ(2u, CountOf(pdf, "/Im0 Do\r\n"));
  EXPECT_EQ(2u, CountOf(pdf, "/Im1 Do\r\n"));
  // Each picture once in the page's resources, however often it is placed.
  EXPECT_NE(std::string::npos, pdf.find("/XObject << /Im0 2 0 R >>"));
  // The frame is drawn as a line after the picture and keeps its width.
  EXPECT_NE(std::string::npos, pdf.find("Q\r\n0 0 0 RG\r\n[] 0 d\r\n1.50 w\r\n"));
  EXPECT_EQ(2, picture->Frame()->Width());
  const std::string images = RunCommand("pdfimages -list '" + Filter.FileName + "'").Text;
  // Four placements of two image objects.
  EXPECT_EQ(4u, CountOf(images, " jpeg ")) << images;
}

TEST_F(PDFExport, PageBackgroundObjectOnlyWithBackground) {
  auto page = MakeA4Page();
  auto* background = AddView<TktxPictureView>(page.get(), 0, 0, 794, 1123);
  background->SetName("_pagebackground");
  EXPECT_EQ(0u, CountOf(Export({page.get()}), "/Subtype /Image"));
  Filter.Background = true;
  EXPECT_EQ(1u, CountOf(Export({page.get()}), "/Subtype /Image"));
}

// Backgrounds without a picture are drawn once per size and attributes:
// pages of two sizes taking turns get each its own, and one of the same
// size in another colour is drawn anew.
TEST_F(PDFExport, BackgroundsOfSeveralSizesAndColoursTakeTurns) {
  REQUIRE_TOOLS("pdfimages", "pdftoppm");
  const struct {
    Extended Width, Height;
    TColor Color;
  } backgrounds[] = {{300, 200, clRed},
                     {200, 300, clRed},
                     {300, 200, clRed},
                     {300, 200, clBlue},
                     {200, 300, clRed}};
  std::vector<std::unique_ptr<TktxReportPage>> pages;
  for (const auto& b : backgrounds) {
    pages.push_back(MakeA4Page());
    auto* background = AddView<TktxPictureView>(pages.back().get(), 0, 0, b.Width, b.Height);
    background->SetName("_pagebackground");
    background->Color = b.Color;
  }
  Filter.Background = true;
  Export({pages[0].get(), pages[1].get(), pages[2].get(), pages[3].get(), pages[4].get()});

  // "page num type width height ...", a line a placement.
  const std::string list = RunCommand("pdfimages -list '" + Filter.FileName + "'").Text;
  std::vector<std::string> sizes;
  const std::regex placement(R"(\n\s*\d+\s+\d+\s+image\s+(\d+)\s+(\d+))");
  for (auto at = std::sregex_iterator(list.begin(), list.end(), placement);
       at != std::sregex_iterator(); ++at)
    sizes.push_back((*at)[1].str() + "x" + (*at)[2].str());
  EXPECT_EQ((std::vector<std::string>{"301x201", "201x301", "301x201", "301x201", "201x301"}),
            sizes)
      << list;
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string prefix = FDir.filePath("page").toStdString();
    const std::string number = std::to_string(i + 1);
    ASSERT_EQ(0, RunCommand("pdftoppm -r 72 -png -singlefile -f " + number + " -l " + number +
                            " '" + Filter.FileName + "' '" + prefix + "'")
                     .Status);
    const QImage rendered(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(rendered.isNull());
    // The JPEG keeps the colour within a few levels.
    const QColor pixel = rendered.pixelColor(60, 60);
    const bool red = backgrounds[i].Color == clRed;
    EXPECT_NEAR(red ? 255 : 0, pixel.red(), 8) << "page " << number;
    EXPECT_NEAR(red ? 0 : 255, pixel.blue(), 8) << "page " << number;
  }
}

// The font and colour of the texts are set outside each object's saved
// state and kept while they hold: a shape filled in between and a new page
// set them again, so that every text is drawn in its own colour.
TEST_F(PDFExport, TextColourHoldsAcrossShapesAndPages) {
  REQUIRE_TOOLS("pdftoppm");
  auto first = MakeA4Page();
  auto second = MakeA4Page();
  const auto redText = [](TktxReportPage* page, Extended top) {
    auto* memo = AddMemo(page, "ЖЖЖЖЖЖ", 40, top, 200, 40);
    memo->Font()->SetSize(24);
    memo->Font()->SetStyle({fsBold});
    memo->Font()->SetColor(clRed);
  };
  redText(first.get(), 40);
  AddView<TktxShapeView>(first.get(), 400, 40, 80, 40)->Color = clBlue;
  redText(first.get(), 140);
  redText(second.get(), 40);
  Export({first.get(), second.get()});

  const struct {
    int Page;
    Extended Top;
  } texts[] = {{1, 40}, {1, 140}, {2, 40}};
  for (const auto& text : texts) {
    const std::string prefix = FDir.filePath("page").toStdString();
    const std::string number = std::to_string(text.Page);
    ASSERT_EQ(0, RunCommand("pdftoppm -r 72 -png -singlefile -f " + number + " -l " + number +
                            " '" + Filter.FileName + "' '" + prefix + "'")
                     .Status);
    const QImage rendered(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(rendered.isNull());
    // The text's box: a point a pixel at 72 dpi, three quarters of a point
    // a report pixel.
    // Red text on white keeps every pixel's red; black or blue would not.
    int red = 0, other = 0;
    for (int y = int(text.Top * 0.75L); y < int((text.Top + 40) * 0.75L); ++y)
      for (int x = 30; x < 180; ++x) {
        const QColor pixel = rendered.pixelColor(x, y);
        if (pixel.red() < 200)
          ++other;
        else if (pixel.green() < 80 && pixel.blue() < 80)
          ++red;
      }
    EXPECT_GT(red, 100) << "page " << text.Page << " top " << double(text.Top);
    EXPECT_EQ(0, other) << "page " << text.Page << " top " << double(text.Top);
  }
}

// Texts framed alike share the frames' colour, dash and width, set once
// for them: each frame is still drawn in its own, after a frame of another
// kind, after a shape that strokes in between and on a new page, and a text
// that strokes a rule of its own finds the page's solid dash, not the
// dashed frame's before it.
TEST_F(PDFExport, FramesKeepTheirOwnStrokeAcrossObjectsAndPages) {
  REQUIRE_TOOLS("pdftoppm");
  auto first = MakeA4Page();
  auto second = MakeA4Page();
  const auto framed = [](TktxReportPage* page, Extended top, TktxFrameTypes sides, TColor color,
                         Extended width, TktxFrameStyle style) {
    auto* memo = AddMemo(page, "", 40, top, 200, 40);
    memo->Frame()->Typ = sides;
    memo->Frame()->SetColor(color);
    memo->Frame()->SetWidth(width);
    memo->Frame()->SetStyle(style);
  };
  const TktxFrameTypes all{ftLeft, ftRight, ftTop, ftBottom};
  framed(first.get(), 40, all, clBlue, 2, fsDash);
  auto* ruled = AddMemo(first.get(), "ЖЖЖЖЖЖЖЖЖЖ", 40, 100, 300, 60);
  ruled->Font()->SetSize(24);
  ruled->Font()->SetStyle({fsUnderline});
  framed(first.get(), 200, all, clRed, 4, fsSolid);
  framed(first.get(), 280, {ftTop}, clRed, 4, fsSolid);
  AddView<TktxShapeView>(first.get(), 400, 40, 80, 40);
  framed(first.get(), 360, all, clRed, 4, fsSolid);
  framed(second.get(), 40, all, clRed, 4, fsSolid);
  const std::string pdf = Export({first.get(), second.get()});
  EXPECT_EQ(CountOf(pdf, "\nq\r\n"), CountOf(pdf, "\nQ\r\n"));

  // Rendered at two device pixels a point, a report pixel being three
  // quarters of a point, inside the half-point margin.
  const auto render = [&](int page) {
    const std::string prefix = FDir.filePath("frames").toStdString();
    const std::string number = std::to_string(page);
    EXPECT_EQ(0, RunCommand("pdftoppm -r 144 -png -singlefile -f " + number + " -l " + number +
                            " '" + Filter.FileName + "' '" + prefix + "'")
                     .Status);
    return QImage(QString::fromStdString(prefix + ".png"));
  };
  const auto device = [](Extended pixels) { return int((pixels * 0.75L + 0.5L) * 2); };
  // The colours met along the middle third of a frame's top side.
  const auto topSide = [&](const QImage& image, Extended top) {
    std::string colours;
    for (int x = device(40 + 200 / 3.0L); x < device(40 + 400 / 3.0L); ++x) {
      const QColor pixel = image.pixelColor(x, device(top));
      const char colour = pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80   ? 'r'
                          : pixel.blue() > 200 && pixel.red() < 80 && pixel.green() < 80 ? 'b'
                          : pixel.lightness() > 200                                      ? ' '
                                                                                         : 'k';
      if (colours.find(colour) == std::string::npos)
        colours += colour;
    }
    std::sort(colours.begin(), colours.end());
    return colours;
  };
  const QImage page1 = render(1);
  ASSERT_FALSE(page1.isNull());
  EXPECT_EQ(" b", topSide(page1, 40));  // dashed
  EXPECT_EQ("r", topSide(page1, 200));
  EXPECT_EQ("r", topSide(page1, 280));
  EXPECT_EQ("r", topSide(page1, 360));
  const QImage page2 = render(2);
  ASSERT_FALSE(page2.isNull());
  EXPECT_EQ("r", topSide(page2, 40));
  // The underline is one unbroken rule: some row under the letters is dark
  // from the first letter to the last.
  bool unbroken = false;
  for (int y = device(100); y < device(160) && !unbroken; ++y) {
    unbroken = true;
    for (int x = device(50); x < device(200) && unbroken; ++x)
      unbroken = page1.pixelColor(x, y).lightness() < 128;
  }
  EXPECT_TRUE(unbroken);
}

TEST_F(PDFExport, ASideWiderThanItsFrameComesOutWhole) {
  // The frame is 1 px wide; one side takes a line of its own width, as the
  // preview draws it: the text's clip must not cut that side.
  REQUIRE_TOOLS("pdftoppm");
  struct Case {
    const char* name;
    TktxFrameStyle style;
    Extended width;
    Extended drawn;  // report pixels of the side's colour across it
  } cases[] = {{"solid", fsSolid, 6, 6}, {"double", fsDouble, 3, 2 * 3}};
  auto page = MakeA4Page();
  Extended top = 40;
  for (const Case& c : cases) {
    auto* memo = AddMemo(page.get(), "Итого", 40, top, 200, 40);
    memo->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
    memo->Frame()->SetColor(clRed);
    memo->Frame()->SetWidth(1);
    memo->Frame()->TopLine()->Width = c.width;
    memo->Frame()->TopLine()->Style = c.style;
    top += 80;
  }
  Export({page.get()});
  const std::string prefix = FDir.filePath("side").toStdString();
  ASSERT_EQ(
      0, RunCommand("pdftoppm -r 144 -png -singlefile '" + Filter.FileName + "' '" + prefix + "'")
             .Status);
  const QImage image(QString::fromStdString(prefix + ".png"));
  ASSERT_FALSE(image.isNull());
  // Two device pixels a point, a report pixel being three quarters of a
  // point, inside the half-point margin.
  const auto device = [](Extended pixels) { return int((pixels * 0.75L + 0.5L) * 2); };
  const auto red = [&](int x, int y) {
    const QColor pixel = image.pixelColor(x, y);
    return pixel.red() > 200 && pixel.green() < 100 && pixel.blue() < 100;
  };
  top = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The red rows across the top side, in its middle.
    const int x = device(140);
    int rows = 0;
    for (int y = device(top - 10); y < device(top + 10); ++y)
      rows += red(x, y) ? 1 : 0;
    EXPECT_NEAR(rows, c.drawn * 0.75 * 2, 1.5);
    top += 80;
  }
}

// ---------------------------------------------------------------------------
// Outline and links

TEST_F(PDFExport, OutlineFollowsTheExportedPages) {
  TOutlineOnlyPages store(3, std::make_unique<TTestOutline>(
                                 std::vector<TTestOutline::TEntry>{{0, "Раздел I"_a, 1, 0},
                                                                   {1, "Доходы"_a, 1, 100},
                                                                   {1, "Расходы"_a, 0, 200},
                                                                   {0, "Раздел II"_a, 2, 40}}));
  Filter.PreviewPages = &store;
  Filter.Outline = true;
  Filter.PageNumbers = "2-3";
  auto second = MakeA4Page();
  auto third = MakeA4Page();
  const std::string pdf = Export({second.get(), third.get()});

  // "Расходы" lies on the first page, which is not exported.
  EXPECT_NE(std::string::npos, pdf.find("/PageMode /UseOutlines\r\n/Outlines "));
  EXPECT_NE(std::string::npos, pdf.find("/Type /Outlines\r\n/Count 2\r\n"));
  EXPECT_EQ(3u, CountOf(pdf, "/Title <FEFF04"));
  EXPECT_EQ(std::string::npos, pdf.find("<" + UnicodeHexText(u"Расходы") + ">"));
  EXPECT_EQ(1u, CountOf(pdf, "/Count 1\r\n/Dest [3 0 R /XYZ 0 842 0]"));
  // Report page 2 is the first exported page: 842.25 - 100 * 0.75.
  EXPECT_NE(std::string::npos, pdf.find("/Dest [3 0 R /XYZ 0 767 0]"));
  EXPECT_NE(std::string::npos, pdf.find("/Dest [5 0 R /XYZ 0 812 0]"));
  // The entries are numbered in the order they are written: the top-level
  // ones name the outline object as their parent, and the first section's
  // next sibling is the object that holds the second.
  std::smatch root;
  ASSERT_TRUE(std::regex_search(pdf, root, std::regex("(\\d+) 0 obj\r\n<<\r\n/Type /Outlines")));
  const int r = std::stoi(root[1]);
  EXPECT_EQ(2u, CountOf(pdf, "/Parent " + std::to_string(r) + " 0 R"));
  EXPECT_EQ(1u, CountOf(pdf, "/Parent " + std::to_string(r + 1) + " 0 R"));
  EXPECT_NE(std::string::npos, pdf.find("/Next " + std::to_string(r + 3) + " 0 R"));
  EXPECT_NE(std::string::npos, pdf.find(std::to_string(r + 3) + " 0 obj\r\n<<\r\n/Title <" +
                                        UnicodeHexText(u"Раздел II") + ">"));
}

// The outline as qpdf reads it (an encrypted file opened with the
// password): "title@page[children]" in order, pages counted from 1.
std::string OutlineReadBack(const std::string& file, const std::string& password) {
  const std::string options = password.empty() ? "" : " --password='" + password + "'";
  const auto json = RunCommand("qpdf --json --json-key=outlines" + options + " '" + file + "'");
  EXPECT_EQ(0, json.Status) << json.Text;
  const std::function<std::string(const QJsonArray&)> level = [&](const QJsonArray& items) {
    std::string text;
    for (const QJsonValue& item : items) {
      const QJsonObject o = item.toObject();
      QString title = o["title"].toString();
      if (title.startsWith("u:"))
        title = title.mid(2);
      text += (text.empty() ? "" : ",") + title.toStdString() + "@" +
              std::to_string(o["destpageposfrom1"].toInt());
      if (!o["kids"].toArray().isEmpty())
        text += "[" + level(o["kids"].toArray()) + "]";
    }
    return text;
  };
  return level(
      QJsonDocument::fromJson(QByteArray::fromStdString(json.Text)).object()["outlines"].toArray());
}

// An outline four levels deep comes back whole, in a protected file too, and
// a page range drops the entries of the other pages with their subtrees.
TEST_F(PDFExport, DeepOutlineReadsBackAsBuilt) {
  const std::vector<TTestOutline::TEntry> entries = {
      {0, "Книга"_a, 0, 0},        {1, "Раздел I"_a, 0, 100}, {2, "Глава 1"_a, 1, 50},
      {3, "Статья 1.1"_a, 1, 300}, {3, "Статья 1.2"_a, 2, 0}, {2, "Глава 2 (итог)"_a, 2, 400},
      {1, "Раздел II"_a, 3, 10},   {0, "Итоги"_a, 3, 500}};
  const struct {
    const char* Range;
    const char* Password;
    const char* Tree;
  } cases[] = {
      {"", "",
       "Книга@1[Раздел I@1[Глава 1@2[Статья 1.1@2,Статья 1.2@3],Глава 2 (итог)@3],Раздел "
       "II@4],Итоги@4"},
      {"", "kniga",
       "Книга@1[Раздел I@1[Глава 1@2[Статья 1.1@2,Статья 1.2@3],Глава 2 (итог)@3],Раздел "
       "II@4],Итоги@4"},
      {"1,3-4", "", "Книга@1[Раздел I@1[Глава 2 (итог)@2],Раздел II@3],Итоги@3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Range) + "/" + c.Password);
    TOutlineOnlyPages store(4, std::make_unique<TTestOutline>(entries));
    Filter.PreviewPages = &store;
    Filter.Outline = true;
    Filter.PageNumbers = c.Range;
    Filter.UserPassword = c.Password;
    std::vector<std::unique_ptr<TktxReportPage>> pages;
    std::vector<TktxReportPage*> exported;
    for (int i = *c.Range ? 3 : 4; i > 0; --i) {
      pages.push_back(MakeA4Page());
      exported.push_back(pages.back().get());
    }
    Export(exported, c.Password);
    EXPECT_EQ(c.Tree, OutlineReadBack(Filter.FileName, c.Password));
  }
}

TEST_F(PDFExport, OutlineWithoutEntriesWritesNoOutlineObjects) {
  TOutlineOnlyPages store(1, std::make_unique<TTestOutline>(std::vector<TTestOutline::TEntry>{}));
  Filter.PreviewPages = &store;
  Filter.Outline = true;
  auto page = MakeA4Page();
  const std::string pdf = Export({page.get()});
  EXPECT_NE(std::string::npos, pdf.find("/PageMode /UseOutlines\r\n/ViewerPreferences"));
  EXPECT_EQ(std::string::npos, pdf.find("/Type /Outlines"));
}

TEST_F(PDFExport, PageLinksAndWebLinks) {
  auto first = MakeA4Page();
  auto second = MakeA4Page();
  AddMemo(second.get(), "К началу", 40, 40)->URL = "@1";
  AddMemo(second.get(), "Сайт", 40, 100)->URL = "http://пример.рф"_a;
  const std::string pdf = Export({first.get(), second.get()});
  // "@1" points at the first page object, at the top edge less the margin.
  EXPECT_NE(std::string::npos, pdf.find("/Border [16 16 0]\r\n/Dest [3 0 R /XYZ null 842 null]"))
      << pdf;
  EXPECT_NE(std::string::npos, pdf.find("/URI (http://%D0%BF%D1%80%D0%B8"));
  EXPECT_EQ(1u, CountOf(pdf, "/Annots [\r\n"));
}

// The /URI values of a PDF file as qpdf reads them (an encrypted file
// opened with the password), in the order of their objects; a value qpdf
// cannot read as text keeps its "b:" and hex.
std::vector<std::string> UrisReadBack(const std::string& file, const std::string& password) {
  const std::string options = password.empty() ? "" : " --password='" + password + "'";
  const auto json = RunCommand("qpdf --json --json-key=qpdf" + options + " '" + file + "'");
  EXPECT_EQ(0, json.Status) << json.Text;
  // The second entry of "qpdf" holds the objects, "obj:N 0 R" each.
  const QJsonObject objects = QJsonDocument::fromJson(QByteArray::fromStdString(json.Text))
                                  .object()["qpdf"]
                                  .toArray()
                                  .at(1)
                                  .toObject();
  std::vector<std::pair<int, std::string>> uris;
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    const QJsonValue uri = it.value().toObject()["value"].toObject()["/A"].toObject()["/URI"];
    if (uri.isString())
      uris.emplace_back(
          it.key().mid(4).split(' ')[0].toInt(),
          uri.toString().toStdString().substr(uri.toString().startsWith("u:") ? 2 : 0));
  }
  std::sort(uris.begin(), uris.end());
  std::vector<std::string> values;
  for (const auto& uri : uris)
    values.push_back(uri.second);
  return values;
}

// Web links are written as ASCII: a character beyond it percent-encoded as
// UTF-8, "\\", "(" and ")" escaped, so that a viewer reads the address as it
// was written, in a protected file as well.
TEST_F(PDFExport, WebLinksReadBackAsWritten) {
  const struct {
    const char* Url;
    const char* ReadBack;
  } cases[] = {
      {"http://пример.рф", "http://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84"},
      {"file:\\\\srv\\a(b)", "file:\\\\srv\\a(b)"},
      {"http://example.org/a)b(", "http://example.org/a)b("},
      {"http://example.org/?q=счёт 1&p=%20",
       "http://example.org/?q=%D1%81%D1%87%D1%91%D1%82%201&p=%20"},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases)
    expected.push_back(c.ReadBack);
  for (const std::string password : {"", "kniga"}) {
    SCOPED_TRACE(password.empty() ? "plain" : "protected");
    Filter.UserPassword = password;
    auto page = MakeA4Page();
    Extended top = 40;
    for (const auto& c : cases)
      AddMemo(page.get(), "Ссылка", 40, top += 50)->URL = Utf8ToAnsi(c.Url);
    Export({page.get()}, password);
    EXPECT_EQ(expected, UrisReadBack(Filter.FileName, password));
  }
}

TEST_F(PDFExport, BadPageLinkStopsTheExportWithAConversionError) {
  auto page = MakeA4Page();
  AddMemo(page.get(), "Страница", 40, 40)->URL = "@первая"_a;
  ASSERT_TRUE(Filter.Start());
  Filter.StartPage(page.get(), 0);
  EXPECT_THROW(Filter.ExportObject(page->Objects()[0]), EConvertError);
  Filter.FinishPage(page.get(), 0);
  Filter.Finish();
  EXPECT_EQ(0, RunCommand("pdfinfo '" + Filter.FileName + "'").Status);
}

}  // namespace

// ---------------------------------------------------------------------------
// Text objects

namespace {

// The content stream of a page holding one text object set up by setup.
std::string ExportedText(const std::function<void(TktxMemoView*)>& setup) {
  QTemporaryDir dir;
  TktxPDFExport filter(nullptr, true);
  filter.FileName = dir.filePath("text.pdf").toStdString();
  filter.Compressed = false;
  auto page = MakeA4Page();
  auto* memo = AddMemo(page.get(), "Доходы", 40, 40);
  setup(memo);
  ExportPages(filter, {page.get()});
  const std::string pdf = ReadFileBytes(filter.FileName);
  const size_t start = pdf.find("stream\r\n") + 8;
  return pdf.substr(start, pdf.find("endstream") - start);
}

}  // namespace

TEST(PDFExportText, PlacementAndDecoration) {
  const struct {
    const char* Name;
    std::function<void(TktxMemoView*)> Setup;
    std::vector<std::string> Present;
    std::vector<std::string> Absent;
  } cases[] = {
      {"left aligned, clipped to the frame",
       [](TktxMemoView*) {},
       {"/F0 12 Tf\r\n0 0 0 rg\r\nq\r\n29.75 781.00 301.50 31.50 re\r\nW\r\nn\r\n",
        "n\r\nBT\r\n32.00 "},
       {" cm\r\n", " Tc\r\n", "Tr"}},
      // The rule under a right-aligned line ends at the text area's right
      // edge, the gap before the object's.
      {"right aligned and underlined",
       [](TktxMemoView* m) {
         m->HAlign = haRight;
         m->Font()->SetStyle({fsUnderline});
       },
       {"0.96 w\r\n", "\r\n329.00 "},
       {}},
      {"rotated a quarter turn",
       [](TktxMemoView* m) { m->SetRotation(90); },
       {"0.00 1.00 -1.00 0.00 180.50 796.75 cm\r\n"},
       {}},
      {"character spacing once per object",
       [](TktxMemoView* m) {
         m->CharSpacing = 2;
         m->SetText(u"Доходы\r\nРасходы");
       },
       {"1.50 Tc\r\n"},
       {}},
      {"colourless font written black, background and shadow",
       [](TktxMemoView* m) {
         m->Font()->SetColor(clNone);
         m->Color = clYellow;
         m->Frame()->DropShadow = true;
       },
       {"0 0 0 rg\r\nBT", "1.00 1.00 0.00 rg\r\n30.50 784.75 297.00 27.00 re\r\nf\r\n",
        "327.50 781.75 3.00 27.00 re\r\nB\r\n33.50 781.75 297.00 3.00 re\r\nB\r\n"},
       {}},
      {"highlight takes font and colour",
       [](TktxMemoView* m) {
         m->Highlight()->Active = true;
         m->Highlight()->Color = clRed;
         m->Highlight()->Font()->SetName("DejaVu Sans");
         m->Highlight()->Font()->SetColor(clBlue);
       },
       {"/F0 10 Tf\r\n0.00 0.00 1.00 rg\r\nq\r\n",
        "1.00 0.00 0.00 rg\r\n30.50 781.75 300.00 30.00 re\r\nf\r\n0.00 0.00 1.00 rg\r\nBT"},
       {}},
      {"style simulated for the special fonts",
       [](TktxMemoView* m) {
         m->Font()->SetName("MS UI Gothic");
         m->Font()->SetStyle({fsBold, fsItalic});
       },
       {"1 0 0.3333 1 ", "2 Tr 0.34 w 0 0 0 RG\r\n", "0 Tr\r\n"},
       {}},
      {"framed alike on every side, each side stroked on its own",
       [](TktxMemoView* m) {
         m->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
       },
       {"n\r\n30.50 811.75 m 330.50 811.75 l S\r\n330.50 811.75 m 330.50 781.75 l S\r\n"
        "30.50 781.75 m 330.50 781.75 l S\r\n30.50 811.75 m 30.50 781.75 l S\r\nBT"},
       {}},
      {"framed at the bottom and the left",
       [](TktxMemoView* m) {
         m->Frame()->Typ = {ftLeft, ftBottom};
       },
       {"n\r\n30.50 781.75 m 330.50 781.75 l S\r\n30.50 811.75 m 30.50 781.75 l S\r\nBT"},
       {"330.50 811.75 m"}},
      {"no lines: only the clip",
       [](TktxMemoView* m) { m->SetText(u""); },
       {"W\r\nn\r\nQ\r\n"},
       {"BT", "Tf"}},
  };
  for (const auto& c : cases) {
    const std::string content = ExportedText(c.Setup);
    for (const std::string& text : c.Present)
      EXPECT_NE(std::string::npos, content.find(text)) << c.Name << ": " << text << "\n" << content;
    for (const std::string& text : c.Absent)
      EXPECT_EQ(std::string::npos, content.find(text)) << c.Name << ": " << text;
  }
}

// A framed text of lines that wrap, as tall as the report makes it, keeps
// its letters clear of the frame's rules in every alignment: the tops of
// the capitals below the top rule, the descenders of the last line ("Д")
// above the bottom one, the lines between the side rules.
TEST(PDFExportText, LinesStayClearOfTheFrame) {
  const Extended kClear = 0.5;  // points between a letter and a rule's inside
  for (const TktxHAlign h : {haLeft, haCenter, haRight})
    for (const TktxVAlign v : {vaTop, vaCenter, vaBottom}) {
      SCOPED_TRACE(int(h) * 10 + int(v));
      Extended width = 0, height = 0;
      const std::string content = ExportedText([&](TktxMemoView* m) {
        m->SetText(u"ИП Дельтова Д.Д., ООО Дельта-Д, ИП Дельтова Д.Д.");
        m->SetWidth(150);
        m->WordWrap = true;
        m->HAlign = h;
        m->VAlign = v;
        m->Frame()->Typ = {ftLeft, ftTop, ftRight, ftBottom};
        m->Font()->SetStyle({fsUnderline});
        m->Font()->SetSize(8);
        m->SetHeight(m->CalcHeight());
        width = m->Width();
        height = m->Height();
      });
      // The rules' insides, in points, from the clip around the frame.
      std::smatch found;
      ASSERT_TRUE(std::regex_search(content, found,
                                    std::regex("([0-9.]+) ([0-9.]+) [0-9.]+ [0-9.]+ re\r\nW")));
      const Extended left = std::stod(found[1]) + 0.75 + 0.375,
                     bottom = std::stod(found[2]) + 0.75 + 0.375;
      const Extended right = left + width * 0.75 - 0.75, top = bottom + height * 0.75 - 0.75;
      std::vector<Extended> baselines;
      for (auto at = content.cbegin();
           std::regex_search(at, content.cend(), found, std::regex("([0-9.]+) ([0-9.]+) Td"));
           at = found.suffix().first)
        baselines.push_back(std::stod(found[2]));
      ASSERT_GE(baselines.size(), 2u) << content;
      const Extended size = 8;
      EXPECT_LT(baselines.front() + 0.73 * size, top - kClear) << content;
      EXPECT_GT(baselines.back() - 0.22 * size, bottom + kClear) << content;
      // The underline of each line (0.64 points thick) runs under the whole
      // line.
      size_t rules = 0;
      for (auto at = content.cbegin();
           std::regex_search(at, content.cend(), found,
                             std::regex("0.64 w\r\n([0-9.]+) [0-9.]+ m\r\n([0-9.]+) [0-9.]+ l"));
           at = found.suffix().first) {
        ++rules;
        EXPECT_GT(std::stod(found[1]), left + kClear) << content;
        EXPECT_LT(std::stod(found[2]), right - kClear) << content;
      }
      EXPECT_EQ(baselines.size(), rules);
    }
}

TEST(PDFExportText, EmptyLinesKeepTheirPlace) {
  const std::string content =
      ExportedText([](TktxMemoView* m) { m->SetText(u"Доходы\r\n\r\nРасходы"); });
  // The lines start one line step apart, the empty one included.
  std::vector<double> ys;
  for (size_t at = content.find(" Td\r\n"); at != std::string::npos;
       at = content.find(" Td\r\n", at + 1))
    ys.push_back(std::stod(content.substr(content.rfind(' ', at - 1) + 1)));
  ASSERT_EQ(3u, ys.size()) << content;
  EXPECT_NEAR(ys[0] - ys[1], ys[1] - ys[2], 0.011);
  EXPECT_GT(ys[0] - ys[1], 9);
}

namespace {

// The glyph strings of a content stream, one per written line.
std::vector<std::string> GlyphLines(const std::string& content) {
  std::vector<std::string> lines;
  std::smatch found;
  for (auto at = content.cbegin();
       std::regex_search(at, content.cend(), found, std::regex("\r\n(\\(.*\\)) Tj\r\n"));
       at = found.suffix().first)
    lines.push_back(found[1]);
  return lines;
}

}  // namespace

// One text in objects that differ in what its lines depend on, on one page
// and again on the next: each object breaks it as it breaks it alone.
TEST(PDFExportText, OneTextInObjectsLaidOutDifferently) {
  const std::function<void(TktxMemoView*)> setups[] = {
      [](TktxMemoView* m) { m->SetWidth(150); },
      [](TktxMemoView* m) { m->SetWidth(150); },
      [](TktxMemoView* m) { m->SetWidth(260); },
      [](TktxMemoView* m) {
        m->SetWidth(150);
        m->Font()->SetSize(9);
      },
      [](TktxMemoView* m) {
        m->SetWidth(150);
        m->Font()->SetStyle({fsBold});
      },
      [](TktxMemoView* m) {
        m->SetWidth(150);
        m->WordWrap = false;
      },
      [](TktxMemoView* m) {
        m->SetWidth(150);
        m->ParagraphGap = 40;
      },
      [](TktxMemoView* m) {
        m->SetWidth(150);
        m->CharSpacing = 3;
      },
      [](TktxMemoView* m) {
        m->SetWidth(150);
        m->SetRotation(90);
        m->SetHeight(260);
      },
  };
  const WideString text = u"ИП Дельтова Д.Д., ООО Дельта-Д, ИП Дельтова Д.Д.";
  std::vector<std::string> alone;
  for (const auto& setup : setups) {
    const std::vector<std::string> lines = GlyphLines(ExportedText([&](TktxMemoView* m) {
      m->SetText(text);
      m->WordWrap = true;
      setup(m);
    }));
    ASSERT_FALSE(lines.empty());
    alone.insert(alone.end(), lines.begin(), lines.end());
  }

  QTemporaryDir dir;
  TktxPDFExport filter(nullptr, true);
  filter.FileName = dir.filePath("texts.pdf").toStdString();
  filter.Compressed = false;
  std::vector<std::unique_ptr<TktxReportPage>> pages;
  for (int p = 0; p < 2; ++p) {
    pages.push_back(MakeA4Page());
    for (size_t i = 0; i < std::size(setups); ++i) {
      TktxMemoView* memo = AddMemo(pages.back().get(), "", 40, 40 + 110 * Extended(i));
      memo->SetText(text);
      memo->WordWrap = true;
      setups[i](memo);
    }
  }
  ExportPages(filter, {pages[0].get(), pages[1].get()});
  const std::string pdf = ReadFileBytes(filter.FileName);
  for (size_t at = 0, p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const size_t start = pdf.find("stream\r\n", at) + 8;
    at = pdf.find("endstream", start);
    EXPECT_EQ(alone, GlyphLines(pdf.substr(start, at - start)));
  }
  EXPECT_GT(alone.size(), std::size(setups) + 3);
}

// The font is set again at every change of font or size, sizes that begin
// alike and a second font of the same size among them.
TEST(PDFExportText, FontFollowsEveryChangeOfFontAndSize) {
  QTemporaryDir dir;
  TktxPDFExport filter(nullptr, true);
  filter.FileName = dir.filePath("fonts.pdf").toStdString();
  filter.Compressed = false;
  auto page = MakeA4Page();
  const struct {
    const char* Name;
    Integer Size;
  } texts[] = {{"Arial", 10},  {"Arial", 1},  {"Arial", 10},       {"Arial", 100},
               {"Arial", 100}, {"Arial", 10}, {"DejaVu Sans", 10}, {"Arial", 10}};
  Extended top = 20;
  for (const auto& text : texts) {
    TktxMemoView* memo = AddMemo(page.get(), "Доходы", 40, top, 400, 20);
    memo->Font()->SetName(text.Name);
    memo->Font()->SetSize(text.Size);
    top += 30;
  }
  ExportPages(filter, {page.get()});
  const std::string pdf = ReadFileBytes(filter.FileName);
  std::vector<std::string> set;
  const std::regex operand("/F[0-9]+ [0-9]+ Tf");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), operand);
       it != std::sregex_iterator(); ++it)
    set.push_back(it->str());
  EXPECT_EQ((std::vector<std::string>{"/F0 10 Tf", "/F0 1 Tf", "/F0 10 Tf", "/F0 100 Tf",
                                      "/F0 10 Tf", "/F1 10 Tf", "/F0 10 Tf"}),
            set);
}

TEST(PDFExportDialog, OptionsGoBackIntoTheFilter) {
  QTemporaryDir dir;
  TktxPDFExport filter(nullptr, true);
  filter.PageNumbers = "2-3";
  filter.SetProtectionFlags({TktxPDFProtection::ePrint, TktxPDFProtection::eCopy});
  const AnsiString chosen = FromNativePath(dir.filePath("книга").toStdString());
  AnswerNextDialog({mrOk, chosen});
  bool worked = false;
  Screen->OnActiveFormChange = [&](TObject*) {
    auto* dialog = dynamic_cast<TktxPDFExportDialog*>(Screen->ActiveForm());
    if (!dialog || worked)
      return;
    worked = true;
    PostInput([dialog] {
      EXPECT_EQ("Экспорт в PDF"_a, dialog->Caption());
      EXPECT_TRUE(dialog->PageNumbersRB->Checked());
      EXPECT_EQ("2-3", dialog->PageNumbersE->Text());
      EXPECT_EQ("100", dialog->Quality->Text());
      UserClick(dialog->CurPageRB, 6);
      // The security tab clicked, a password typed, modifying allowed.
      TPageControl* pages = dialog->PageControl1;
      const TRect tab = pages->TabRect(dialog->SecurityPage->PageIndex());
      UserClick(pages, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
      EXPECT_EQ(dialog->SecurityPage, pages->ActivePage());
      EXPECT_TRUE(dialog->PrintCB->Checked());
      EXPECT_FALSE(dialog->ModCB->Checked());
      UserClick(dialog->UserPassE);
      UserType("sekret");
      UserClick(dialog->ModCB, 6);
      UserKey(Qt::Key_Return);
      if (dialog->ModalResult() == mrNone) {
        ADD_FAILURE() << "Enter left the dialog open";
        dialog->SetModalResult(mrAbort);
      }
    });
  };
  const TModalResult result = filter.ShowModal();
  Screen->OnActiveFormChange = nullptr;
  ASSERT_EQ(mrOk, result);
  EXPECT_EQ("sekret", filter.UserPassword);
  EXPECT_TRUE(filter.ProtectionFlags().Contains(TktxPDFProtection::eModify));
  EXPECT_TRUE(filter.CurrentPageOnly);
  EXPECT_TRUE(filter.PageNumbers.empty());
  EXPECT_EQ(100, filter.Quality);
  EXPECT_EQ(chosen + ".pdf", filter.FileName);
}

// The security tab tells what a password may hold; a Cyrillic one typed
// there is refused at OK with the dialog kept on it, and the Latin one typed
// instead opens the file.
TEST_F(PDFExport, APasswordIsTakenOnlyAsReadersCanOpenTheFileWithIt) {
  REQUIRE_TOOLS("qpdf");
  const AnsiString chosen = FromNativePath(FDir.filePath("книга").toStdString());
  AnswerNextDialog(TDialogAnswer{mrOk});  // the refusal's message
  AnswerNextDialog({mrOk, chosen});
  enum class TStep { Typing, Refused, Done } step = TStep::Typing;
  AnsiString hint, refusal;
  bool keptOnPassword = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<TktxPDFExportDialog*>(Screen->ActiveForm());
    if (!dialog || !dialog->Visible() || dialog->ModalResult() != mrNone)
      return;
    if (step == TStep::Typing) {
      step = TStep::Refused;
      TPageControl* pages = dialog->PageControl1;
      const TRect tab = pages->TabRect(dialog->SecurityPage->PageIndex());
      UserClick(pages, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
      for (Integer i = 0; i < dialog->ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(dialog->Components(i)))
          if (label->Showing() && label->Parent() == dialog->SecGB && label != dialog->OwnPassL &&
              label != dialog->UserPassL)
            hint = label->Caption();
      UserClick(dialog->UserPassE);
      UserType("секрет"_a);
      UserKey(Qt::Key_Return);
    } else if (step == TStep::Refused && PendingDialogAnswers() == 1) {
      step = TStep::Done;
      refusal = LastShownDialog().Text;
      keptOnPassword = dialog->PageControl1->ActivePage() == dialog->SecurityPage &&
                       dialog->UserPassE->Focused();
      UserReplaceText(dialog->UserPassE, "kniga-2026");
      UserKey(Qt::Key_Return);
    }
  });
  poll.start(5);
  const TModalResult result = Filter.ShowModal();
  poll.stop();
  ClearDialogAnswers();
  ASSERT_EQ(mrOk, result);
  EXPECT_EQ("Пароль может содержать только латинские буквы, цифры и знаки препинания."_a, hint);
  EXPECT_NE(AnsiString::npos, refusal.find("латинские буквы"_a)) << refusal;
  EXPECT_TRUE(keptOnPassword);
  EXPECT_EQ("kniga-2026", Filter.UserPassword);
  EXPECT_EQ(chosen + ".pdf", Filter.FileName);

  // Written where the command line tools find it by its name.
  Filter.FileName = Path("kniga.pdf");
  auto page = MakeA4Page();
  AddMemo(page.get(), "Книга доходов", 40, 40);
  Export({page.get()}, "kniga-2026");
  EXPECT_NE(std::string::npos, Text("kniga-2026").find("Книга доходов"));
  EXPECT_NE("", QpdfFault(Filter.FileName, "wrong"));
}
