#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/output/ktxExportRTF.h"
#include "report/output/ktxGML.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/ExportPages.h"
#include "tests/report/output/ProgressWatcher.h"

namespace {

// The document is one group (and the line end after it).
bool IsOneGroup(const AnsiString& rtf) {
  TGmlRtf parsed(rtf);
  return parsed.Root()->SubCount() == 2 && dynamic_cast<TGmlRtfGroup*>(parsed.Root()->SubNode(0)) &&
         parsed.Root()->SubNode(1)->GetBody() == "\r\n";
}

size_t Count(const AnsiString& text, const AnsiString& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != AnsiString::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The document written into a stream, with no dialog and nothing opened.
AnsiString ExportToText(TExportPages& pages, TktxRTFExport& filter) {
  TStringStream out;
  filter.Stream = &out;
  EXPECT_TRUE(pages.Export(&filter));
  return out.DataString();
}

TEST(RtfExportTest, TextRoutines) {
  struct Case {
    WideString text;
    AnsiString encoded;
  } cases[] = {
      {u"A{B}\\C", "A\\{B\\}\\\\C"},
      {u"x\r\ny", "x\\line\r\ny"},
      {u"x\r\n", "x\r\n"},
      {u"А", "\\u1040\\'3f"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.encoded, EncodeRtfText(c.text));
  EXPECT_EQ(u"x", DropTrailingLineBreak(u"x\r\n"));
  EXPECT_EQ(u"x\r\n", DropTrailingLineBreak(u"x\r\n\r\n"));
  EXPECT_EQ("\\red255\\green0\\blue0;", RtfColorEntry(clRed));
  EXPECT_EQ("\\i\\b\\ul", RtfFontStyleWords(TFontStyles{fsBold, fsUnderline, fsItalic}));
}

TEST(RtfExportTest, AOnePageReportIsOneWellFormedTableDocument) {
  TExportPages pages;
  TktxReportPage* page = pages.AddPage();
  TktxBand* title = pages.AddBand(page, 0, 30);
  TExportPages::AddMemo(title, 0, 0, 300, 30, u"Книга учета доходов и расходов");
  TktxBand* row = pages.AddBand(page, 30, 20);
  TktxMemoView* name = TExportPages::AddMemo(row, 0, 0, 200, 20, u"Аренда {офиса}");
  name->Frame()->Typ = TktxFrameTypes{ftLeft, ftBottom};
  name->Font()->SetName("arial");
  TktxMemoView* money = TExportPages::AddMoney(row, 200, 0, u"1 234,50");
  money->Color = clWhite;
  TktxMemoView* fill = TExportPages::AddMemo(row, 300, 0, 100, 20, u"");
  fill->Color = clYellow;

  TktxRTFExport filter(nullptr);
  filter.CreationTime = EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 0, 0);
  const AnsiString rtf = ExportToText(pages, filter);

  EXPECT_EQ(0u, rtf.find("{\\rtf1\\ansi\r\n{\\fonttbl"));
  // "Arial" and "arial" are one font; the white background has the
  // default font of a style.
  EXPECT_EQ(1u, Count(rtf, "charset204 Arial}"));
  EXPECT_NE(AnsiString::npos,
            rtf.find("{\\author Ketrel}{\\creatim\\yr2026\\mo03\\dy05\\hr14\\min07}}"));
  EXPECT_NE(AnsiString::npos, rtf.find("\\u1040\\'3f\\u1088\\'3f"));
  EXPECT_NE(AnsiString::npos, rtf.find("\\{\\u1086\\'3f"));
  const AnsiString black = "\\brdrcf2";
  EXPECT_NE(AnsiString::npos,
            rtf.find("\\clbrdrl\\brdrs\\brdrw20" + black + "\\clbrdrb\\brdrs\\brdrw20" + black));
  // White and no fill write no shading; yellow does (in the definitions
  // before and after the row's cells).
  EXPECT_EQ(2u, Count(rtf, "\\clcbpat"));
  EXPECT_NE(AnsiString::npos, rtf.find("\\red255\\green255\\blue0;"));
  // One page: 14.5 twips per pixel; exact heights without AutoSize.
  EXPECT_NE(AnsiString::npos, rtf.find("\\trrh-290\\trgaph15"));
  EXPECT_EQ(0u, Count(rtf, "\\sect"));
  EXPECT_NE(AnsiString::npos, rtf.find("\\qr{\\f1\\fs20\\cf2\\sb"));

  EXPECT_TRUE(IsOneGroup(rtf));
  TGmlRtf parsed(rtf);
  EXPECT_EQ(2, parsed.FontCount());
  EXPECT_EQ("Arial", RtfFontName(parsed.Fonts(1)));
  EXPECT_EQ(Count(rtf, "\\cell}"), parsed.Root()->FindAll("cell", 0).size());
}

TEST(RtfExportTest, PagesBecomeSectionsAndTheLastUsesTheShorterRowFactor) {
  TExportPages pages;
  for (Integer i = 0; i < 3; ++i) {
    TktxReportPage* page = pages.AddPage();
    TktxBand* band = pages.AddBand(page, 0, 20);
    TExportPages::AddMemo(band, 0, 0, 300, 20, u"Страница");
  }
  TktxRTFExport filter(nullptr);
  const AnsiString rtf = ExportToText(pages, filter);
  // The paragraph that ends a section is one point high.
  EXPECT_EQ(2u, Count(rtf, "\\pard\\plain\\fs2\\sl-20\\slmult0\\sect\r\n"));
  EXPECT_EQ(3u, Count(rtf, "\\pgwsxn11921\\pghsxn16860\\marglsxn565"));
  // Each row definition is written before and after the row's cells.
  EXPECT_EQ(4u, Count(rtf, "\\trrh-300"));
  EXPECT_EQ(2u, Count(rtf, "\\trrh-290"));
  filter.AutoSize = true;
  filter.ExportPageBreaks = false;
  const AnsiString continuous = ExportToText(pages, filter);
  EXPECT_EQ(0u, Count(continuous, "\\sect"));
  EXPECT_EQ(6u, Count(continuous, "\\trrh300"));
}

// A memo at the paper's left edge (no margin), or within the position
// tolerance of it (a narrow margin without Wysiwyg), starts the matrix's
// first column: its text is in the document and the word processor shows
// it, and every cell ends where its memo ends on the paper.
TEST(RtfExportTest, AMemoAtThePapersLeftEdgeKeepsItsCell) {
  REQUIRE_TOOLS("soffice");
  struct Case {
    Extended margin;
    bool wysiwyg;
    const char* nameEdge;
    const char* sumEdge;
  } cases[] = {{0, true, "\\cellx3010", "\\cellx4515"}, {2, false, "\\cellx3003", "\\cellx4508"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    QTemporaryDir dir;
    TExportPages pages;
    TktxReportPage* page = pages.AddPage(c.margin);
    TktxBand* row = pages.AddBand(page, 0, 20);
    TExportPages::AddMemo(row, 0, 0, 200, 20, u"Наименование");
    TExportPages::AddMemo(row, 200, 0, 100, 20, u"Сумма");
    TExportPages::AddMemo(pages.AddBand(page, 20, 20), 0, 0, 300, 20, u"Итого");
    TktxRTFExport filter(nullptr);
    filter.Wysiwyg = c.wysiwyg;
    filter.ShowProgress = false;
    filter.FileName = FromQPath(dir.path()) + "/book.rtf";
    ASSERT_TRUE(pages.Export(&filter));

    const AnsiString rtf = ReadFile(filter.FileName);
    EXPECT_EQ(1u, Count(rtf, " " + EncodeRtfText(u"Наименование") + "\\cell}"));
    // Each row definition is written before and after the row's cells.
    EXPECT_EQ(2u, Count(rtf, c.nameEdge)) << rtf;
    EXPECT_EQ(4u, Count(rtf, c.sumEdge)) << rtf;
    const std::string text = RunCommand("cat '" +
                                        OfficeConvert(dir.path().toStdString(), "book.rtf",
                                                      "txt:\"Text (encoded)\":UTF8", "txt") +
                                        "'")
                                 .Text;
    for (const char* shown : {"Наименование", "Сумма", "Итого"})
      EXPECT_NE(std::string::npos, text.find(shown)) << text;
  }
}

// A shape exported as an enhanced metafile shows in the word processor: the
// red of its circle fills the place the document gives the picture.
TEST(RtfExportTest, AMetafilePictureShowsInTheWordProcessor) {
  REQUIRE_TOOLS("soffice", "pdftoppm");
  QTemporaryDir dir;
  TExportPages pages;
  auto* shape = new TktxShapeView(pages.AddBand(pages.AddPage(), 0, 96));
  shape->Shape = skEllipse;
  shape->Color = clRed;
  shape->SetBounds(0, 0, 96, 96);
  TktxRTFExport filter(nullptr);
  filter.PictureType = gpEMF;
  filter.ShowProgress = false;
  filter.FileName = FromQPath(dir.path()) + "/picture.rtf";
  ASSERT_TRUE(pages.Export(&filter));
  EXPECT_EQ(1u, Count(ReadFile(filter.FileName), "\\emfblip"));
  const std::string pdf = OfficeConvert(dir.path().toStdString(), "picture.rtf", "pdf", "pdf");
  const std::string shown = dir.filePath("shown").toStdString();
  RunCommand("pdftoppm -r 48 -png -singlefile '" + pdf + "' '" + shown + "'");
  const QImage page =
      QImage(QString::fromStdString(shown + ".png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());
  // The circle is an inch wide: 48 pixels at 48 dots per inch, some 1800
  // pixels in all.
  int red = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb pixel = page.pixel(x, y);
      red += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
    }
  EXPECT_GT(red, 1500);
}

TEST(RtfExportTest, ATallMemoIsMergedDownItsRows) {
  TExportPages pages;
  TktxReportPage* page = pages.AddPage();
  TktxBand* band = pages.AddBand(page, 0, 60);
  TExportPages::AddMemo(band, 0, 0, 100, 60, u"Итого");
  for (Integer i = 0; i < 3; ++i)
    TExportPages::AddMemo(band, 100, 20 * i, 100, 20, u"строка");
  TktxRTFExport filter(nullptr);
  const AnsiString rtf = ExportToText(pages, filter);
  // Definitions are written twice per row (before and after the cells).
  EXPECT_EQ(2u, Count(rtf, "\\clvmgf"));
  EXPECT_EQ(4u, Count(rtf, "\\clvmrg"));
  EXPECT_EQ(2u, Count(rtf, "{\\fs19\\cell}"));
}

// A blank memo in a strip lower than a line of its font writes its empty
// paragraph in a font that fits the strip, so that the word processor has
// no reason to grow the row: the row stays exact, the page one sheet.
TEST(RtfExportTest, ABlankCellInALowRowTakesAFontThatFitsIt) {
  TExportPages pages;
  TktxReportPage* page = pages.AddPage();
  TExportPages::AddMemo(pages.AddBand(page, 0, 20), 0, 0, 300, 20, u"Итого");
  TExportPages::AddMemo(pages.AddBand(page, 20, 6), 0, 0, 300, 6, u"");
  TktxRTFExport filter(nullptr);
  filter.AutoSize = true;
  const AnsiString rtf = ExportToText(pages, filter);
  // 6 pixels are 87 twips on the only page (14.5 a pixel): 5 half-points.
  EXPECT_EQ(2u, Count(rtf, "\\trrh-87\\trgaph15")) << rtf;
  EXPECT_EQ(1u, Count(rtf, "\\fs5 \\cell}")) << rtf;
}

TEST(RtfExportTest, HeaderAndFooterModes) {
  TExportPages pages;
  TktxReportPage* page = pages.AddPage();
  TktxBand* header = pages.AddBand<TktxPageHeader>(page, 0, 20);
  TExportPages::AddMemo(header, 0, 0, 200, 20, u"Header");
  TktxBand* body = pages.AddBand(page, 20, 20);
  TExportPages::AddMemo(body, 0, 0, 200, 20, u"Body");
  TktxBand* footer = pages.AddBand<TktxPageFooter>(page, 40, 20);
  TExportPages::AddMemo(footer, 0, 0, 200, 20, u"Footer");
  struct Case {
    TktxHeaderFooterMode mode;
    bool groups;
    size_t headerTexts;
  } cases[] = {{hfText, false, 1}, {hfPrint, true, 1}, {hfNone, false, 0}};
  for (const Case& c : cases) {
    TktxRTFExport filter(nullptr);
    filter.HeaderFooterMode = c.mode;
    const AnsiString rtf = ExportToText(pages, filter);
    EXPECT_EQ(c.groups, rtf.find("{\\header ") != AnsiString::npos);
    EXPECT_EQ(c.groups, rtf.find("{\\footer ") != AnsiString::npos);
    EXPECT_EQ(c.headerTexts, Count(rtf, " Header\\cell}"));
    EXPECT_EQ(1u, Count(rtf, " Body\\cell}"));
    if (c.groups) {
      EXPECT_LT(rtf.find(" Header\\cell}"), rtf.find("{\\footer "));
    }
  }
}

TEST(RtfExportTest, PicturesAreEmbeddedAsBlipsOrWrappedBitmaps) {
  TExportPages pages;
  TktxReportPage* page = pages.AddPage();
  TktxBand* band = pages.AddBand(page, 0, 40);
  auto* shape = new TktxShapeView(band);
  shape->Shape = skEllipse;
  shape->Color = clRed;
  shape->SetBounds(0, 0, 40, 40);
  TExportPages::AddMemo(band, 40, 0, 100, 40, u"Печать");
  TktxRTFExport png(nullptr);
  const AnsiString withPng = ExportToText(pages, png);
  EXPECT_EQ(1u, Count(withPng, "\\pngblip\r\n89504E47"));
  TktxRTFExport bmp(nullptr);
  bmp.PictureType = gpBMP;
  const AnsiString withBmp = ExportToText(pages, bmp);
  EXPECT_EQ(1u, Count(withBmp, "{\\pict\\wmetafile8\\picw1012\\pich1012\\picbmp\\picbpp4"));
  EXPECT_EQ(1u, Count(withBmp, "030000000000}\\cell}"));
  TktxRTFExport none(nullptr);
  none.ExportPictures = false;
  EXPECT_EQ(0u, Count(ExportToText(pages, none), "\\pict"));
  EXPECT_TRUE(IsOneGroup(withBmp));
  EXPECT_TRUE(IsOneGroup(withPng));
}

TEST(RtfExportTest, TaggedTextSwitchesStylesAndColoursPerCharacter) {
  TExportPages pages;
  TktxBand* band = pages.AddBand(pages.AddPage(), 0, 20);
  TktxMemoView* memo = TExportPages::AddMemo(band, 0, 0, 300, 20,
                                             u"Итог <b>за</b> <font color=\"#FF0000\">год</font>");
  memo->AllowHTMLTags = true;
  TktxRTFExport filter(nullptr);
  const AnsiString rtf = ExportToText(pages, filter);
  EXPECT_NE(AnsiString::npos, rtf.find("\\red255\\green0\\blue0;"));
  EXPECT_NE(AnsiString::npos, rtf.find(" \\b \\u1079\\'3f\\u1072\\'3f\\b0  "));
  EXPECT_NE(AnsiString::npos, rtf.find("\\u1075\\'3f\\u1086\\'3f\\u1076\\'3f\\plain\\cell}"));
  EXPECT_EQ(AnsiString::npos, rtf.find("<font"));
}

TEST(RtfExportTest, RichTextIsMergedWithRenumberedFontsAndColours) {
  TktxRTFExport filter(nullptr);
  filter.FontIndex("Arial", 204);
  filter.ColorIndex("\\red0\\green0\\blue0;");
  const AnsiString merged = filter.MergeRichText(
      "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times;}{\\f1\\fcharset204 Arial;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\f1\\cf1 Text\\f0 more\\par}");
  EXPECT_EQ("{\\f0\\cf2 Text\\f1 more\n\\par}", merged);
  EXPECT_EQ("{RTF text in a memo does not contain \\pard tags}",
            filter.MergeRichText("{\\rtf1 plain}"));
  EXPECT_EQ("", filter.MergeRichText(""));
}

TEST(RtfExportTest, FileNameAndDefaultPath) {
  QTemporaryDir dir;
  const AnsiString folder = FromQPath(dir.path());
  TExportPages pages;
  TktxBand* band = pages.AddBand(pages.AddPage(), 0, 20);
  TExportPages::AddMemo(band, 0, 0, 200, 20, u"Отчет");
  TktxRTFExport filter(nullptr);
  filter.ShowProgress = false;
  EXPECT_FALSE(pages.Export(&filter));
  filter.FileName = "report.doc";
  filter.DefaultPath = folder;
  ASSERT_TRUE(pages.Export(&filter));
  EXPECT_TRUE(FileExists(folder + "/report.doc"));
  EXPECT_TRUE(IsOneGroup(ReadFile(folder + "/report.doc")));
}

TEST(RtfExportTest, CancellingInTheProgressWindowStillClosesTheDocument) {
  TExportPages pages;
  for (Integer i = 0; i < 3; ++i)
    TExportPages::AddMemo(pages.AddBand(pages.AddPage(), 0, 20), 0, 0, 300, 20, u"Страница");
  TktxRTFExport filter(nullptr);
  AnsiString full;
  {
    TProgressWatcher watcher;
    full = ExportToText(pages, filter);
    // The matrix's window without Cancel, then the writer's with it.
    ASSERT_EQ(2u, watcher.Seen().size());
    EXPECT_EQ("Подождите, пожалуйста"_a, watcher.Seen()[0].Message);
    EXPECT_FALSE(watcher.Seen()[0].CancelVisible);
    EXPECT_TRUE(watcher.Seen()[1].CancelVisible && watcher.Seen()[1].BarVisible);
  }
  TProgressWatcher watcher("Подождите, пожалуйста"_a);
  const AnsiString cancelled = ExportToText(pages, filter);
  EXPECT_TRUE(watcher.Cancelled());
  EXPECT_TRUE(IsOneGroup(cancelled)) << cancelled;
  EXPECT_EQ(6u, Count(full, "\\trowd"));
  EXPECT_EQ(0u, Count(cancelled, "\\trowd"));
  EXPECT_EQ(0, TProgressWatcher::Windows());
}

}  // namespace
