/*
 * Builds small reports in memory, runs them through TktxHTMLExport and compares the files left on
 * disk with exact pieces of HTML. Apart from the first test, which only reads property metadata,
 * the path is the same: fill the pages, set the filter's fields, call Export, then read the result
 * back with ReadFile and Count. The fields have to be set before Export. The expected pieces
 * include line breaks and attribute order, so a harmless-looking change to the written markup
 * fails here too.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxReport.h"
#include "report/output/ktxExportHTML.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/ExportPages.h"

namespace {

// GoogleTest builds a new fixture for each test, so Dir is a fresh folder and Pages starts without
// pages; QTemporaryDir removes the folder when the fixture is destroyed.
class HtmlExportOptionsTest : public testing::Test {
 protected:
  // The path has no slash at its end, so callers add "/" before a file name.
  AnsiString Folder() const { return FromQPath(Dir.path()); }

  // One page: a styled title, an empty framed cell, a linked cell, a text
  // with tags, specials and line breaks, and a picture.
  void AddPage(bool picture = true) {
    TktxReportPage* page = Pages.AddPage();
    TktxBand* band = Pages.AddBand(page, 0, 60);
    TktxMemoView* title = TExportPages::AddMemo(band, 0, 0, 300, 20, u"Итог");
    // All four styles are set at once so that a single CSS rule has to show weight, slant and both
    // line decorations together.
    title->Font()->SetStyle(TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut});
    title->Font()->SetSize(12);
    title->Color = clYellow;
    // The gap has a fraction on purpose: a whole number would not show which decimal separator was
    // written.
    title->ParagraphGap = 2.5;
    TktxMemoView* empty = TExportPages::AddMemo(band, 300, 0, 100, 20, u"");
    // Two of the four sides, so the expected style has width 1 for left and bottom and 0px for
    // right and top.
    empty->Frame()->Typ = TktxFrameTypes{ftLeft, ftBottom};
    TktxMemoView* link = TExportPages::AddMemo(band, 400, 0, 100, 20, u"сайт");
    link->URL = "http://example.org/?a=1&b=2";
    // The final line break is there to be dropped: the expected cell has one <br>, between the two
    // lines, and none after the second.
    TExportPages::AddMemo(band, 0, 20, 300, 40, u"1 < 2 & <b>жирно</b>\r\nвторая\r\n");
    if (picture) {
      auto* shape = new TktxShapeView(band);
      shape->Shape = skEllipse;
      shape->Color = clGreen;
      // Bounds of 20 by 20 are expected to come out as a picture of 21 by 21.
      shape->SetBounds(400, 20, 20, 20);
    }
  }

  QTemporaryDir Dir;
  TExportPages Pages;
};

// A declared default is stored only away from it; no default: always.
TEST_F(HtmlExportOptionsTest, PublishedAndStoredAsDeclared) {
  TktxHTMLExport html(nullptr);
  const struct {
    const char* name;
    bool storedAtCreation;
  } cases[] = {{"OpenAfterExport", false},
               {"FixedWidth", true},
               {"ExportPictures", false},
               {"PicsInSameFolder", false},
               {"ExportStyles", false},
               {"Navigator", false},
               {"Multipage", false},
               {"MozillaFrames", false},
               {"AbsLinks", false},
               {"Background", true},
               {"Centered", true},
               {"EmptyLines", true},
               {"Print", true},
               {"PictureType", true},
               {"OverwritePrompt", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to be an ASSERT: the property info fetched next is dereferenced without a check.
    ASSERT_TRUE(IsPublishedProp(&html, c.name));
    const PPropInfo info = GetPropInfo(&html, c.name);
    // The default is compared only if one is declared. A property without one gives false here, so
    // whether it counts as stored rests on IsStoredProp alone.
    const bool atDefault = info->HasDefault && GetOrdProp(&html, info) == info->DefaultValue;
    EXPECT_EQ(c.storedAtCreation, !atDefault && IsStoredProp(&html, info));
  }
  // These four hold text or lists of lines, not ordinals, so they stay out of the table, whose
  // loop reads values with GetOrdProp.
  for (const char* name : {"URLTarget", "HTMLDocumentBegin", "HTMLDocumentBody", "HTMLDocumentEnd"})
    EXPECT_TRUE(IsPublishedProp(&html, name)) << name;
  EXPECT_EQ(4, html.HTMLDocumentBegin()->Count());
  // The two closing tags are 7 characters each, so 14 characters compare them and ignore whatever
  // follows, such as a line break.
  EXPECT_EQ("</body></html>", html.HTMLDocumentEnd()->Text().substr(0, 14));
  EXPECT_EQ(".html", html.DefaultExt);
  EXPECT_EQ(gpPNG, html.PictureType);
}

TEST_F(HtmlExportOptionsTest, StylesAndCellsAsWritten) {
  AddPage();
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  filter.URLTarget = "_blank";
  ASSERT_TRUE(Pages.Export(&filter));
  const AnsiString html = ReadFile(filter.FileName);
  // The title's style: 12 points are 16 pixels, every decoration, its
  // background, its paragraph gap.
  EXPECT_EQ(1u, Count(html,
                      " font-size: 16px;\r\n color: #000000; font-weight: bold; font-style: "
                      "italic; text-decoration: underline | line-through;\r\n"
                      " background-color: #FFFF00;\r\n  text-indent: "));
  EXPECT_EQ(1u, Count(html,
                      " border-left-width: 1;\r\n border-right-width: 0px;\r\n border-top-"
                      "width: 0px;\r\n border-bottom-width: 1;\r\n"));
  // The empty cell still gets a blank, at a font size of 1px.
  EXPECT_EQ(1u, Count(html, " style=\"font-size:1px\">&nbsp;</td>"));
  EXPECT_EQ(1u,
            Count(html, "><a href=\"http://example.org/?a=1&b=2\" target=_blank>сайт</a></td>"));
  // The lone "<" and "&" are escaped while the <b> pair passes through as markup.
  EXPECT_EQ(1u, Count(html, ">1 &lt; 2 &amp; <b>жирно</b><br>вторая</td>")) << html;
  EXPECT_EQ(1u,
            Count(html, "<img src=\"book.files/img0.png\" width=\"21\" height=\"21\" alt=\"\">"));
  EXPECT_TRUE(FileExists(Folder() + "/book.files/img0.png"));
  // The document and its one picture.
  EXPECT_EQ(2, filter.OutputFiles->Count());
}

// Under the program's decimal comma the paragraph gap is still a CSS length.
TEST_F(HtmlExportOptionsTest, AParagraphGapIsACssLengthWhateverTheDecimalSeparator) {
  AddPage(false);
  // FormatSettings is shared by the whole process, so the separator is put back before the ASSERT
  // below, which would leave the test at once on failure and pass the comma on to later tests.
  const char saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = ',';
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  const bool exported = Pages.Export(&filter);
  FormatSettings.DecimalSeparator = saved;
  ASSERT_TRUE(exported);
  EXPECT_EQ(1u, Count(ReadFile(filter.FileName), "  text-indent: 2.50px;\r\n"));
}

TEST_F(HtmlExportOptionsTest, DocumentOptions) {
  AddPage(false);
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  filter.Print = true;
  filter.Centered = true;
  filter.FixedWidth = false;
  filter.ExportStyles = false;
  // Body lines land right after the opening body tag, ahead of the first page's anchor.
  filter.HTMLDocumentBody()->Add("<p>тело</p>");
  // SetText replaces the default ending, so the closing tags have to be given again.
  filter.HTMLDocumentEnd()->SetText("<!-- end -->\r\n</body></html>");
  ASSERT_TRUE(Pages.Export(&filter));
  const AnsiString html = ReadFile(filter.FileName);
  EXPECT_EQ(1u, Count(html,
                      "\r\n\r\n<script language=\"javascript\" type=\"text/javascript\"> "
                      "parent.focus(); parent.print();</script>\r\n<title>"));
  // With ExportStyles off both halves must go: the style block and the class attributes that would
  // refer to it.
  EXPECT_EQ(0u, Count(html, "<style"));
  EXPECT_EQ(0u, Count(html, " class="));
  EXPECT_EQ(
      1u,
      Count(html, " bgcolor=\"#FFFFFF\" text=\"#000000\">\r\n<p>тело</p>\r\n<a name=\"PageN1\">"));
  EXPECT_EQ(
      1u, Count(html, "<table align=\"center\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"));
  EXPECT_EQ(1u, Count(html, "</table>\r\n<!-- end -->\r\n</body></html>\r\n"));
}

// Where the files go and how the pages link to them, in each file mode.
TEST_F(HtmlExportOptionsTest, FilesAndLinksOfEachMode) {
  // With sameFolder the extra files stand beside the document under the prefix "book."; without it
  // they go into "book.files" under short names. The picture is given as the page links to it,
  // relative to the page's own folder, so a page inside "book.files" names just "img0.png". "@"
  // stands for the absolute path, known only once the folder exists.
  const struct {
    bool multipage, sameFolder, navigator, absLinks;
    std::vector<const char*> files;
    const char* page;  // the document holding the first page
    const char* picture;
  } cases[] = {
      {false, true, false, false, {"book.html", "book.img0.png"}, "book.html", "book.img0.png"},
      {true,
       true,
       false,
       false,
       {"book.1.html", "book.2.html", "book.img0.png"},
       "book.1.html",
       "book.img0.png"},
      {false,
       false,
       true,
       false,
       {"book.html", "book.files/main.html", "book.files/nav.html"},
       "book.files/main.html",
       "img0.png"},
      {true,
       true,
       true,
       false,
       {"book.html", "book.1.html", "book.nav.html"},
       "book.1.html",
       "book.img0.png"},
      {false, false, false, true, {"book.html", "book.files/img0.png"}, "book.html", "@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + (c.absLinks ? " absolute" : ""));
    // A folder and pages per case, not the fixture's, so that a file left by an earlier case
    // cannot satisfy FileExists in a later one.
    QTemporaryDir dir;
    TExportPages pages;
    for (int i = 0; i < 2; ++i) {
      TktxBand* band = pages.AddBand(pages.AddPage(), 0, 40);
      TktxMemoView* memo = TExportPages::AddMemo(band, 0, 0, 200, 20, u"к странице 2");
      memo->URL = "@2";
      // The shape is on the first page only, which is why exactly one picture link is expected in
      // the document read back.
      if (i == 0) {
        auto* shape = new TktxShapeView(band);
        shape->Shape = skEllipse;
        shape->Color = clGreen;
        shape->SetBounds(0, 20, 20, 20);
      }
    }
    TktxHTMLExport filter(nullptr);
    const AnsiString folder = FromQPath(dir.path()) + "/";
    filter.FileName = folder + "book.html";
    filter.Multipage = c.multipage;
    filter.PicsInSameFolder = c.sameFolder;
    filter.Navigator = c.navigator;
    filter.AbsLinks = c.absLinks;
    ASSERT_TRUE(pages.Export(&filter));
    for (const char* file : c.files)
      EXPECT_TRUE(FileExists(folder + file)) << file;
    const AnsiString page = ReadFile(folder + c.page);
    const AnsiString picture =
        c.picture == std::string("@") ? folder + "book.files/img0.png" : c.picture;
    EXPECT_EQ(1u, Count(page, "<img src=\"" + picture + "\"")) << page.substr(0, 3000);
    const AnsiString link = c.multipage ? (c.sameFolder ? "book.2.html" : "2.html") : "#PageN2";
    // Both pages link to page 2. A single document holds both links, while in multipage mode the
    // file read is the first page's alone and holds one.
    EXPECT_EQ(c.multipage ? 1u : 2u, Count(page, "<a href=\"" + link + "\">"));
  }
}

// A page file that cannot be written is reported as the report's silent
// mode says, and the other pages are still written.
TEST_F(HtmlExportOptionsTest, AMultipageFileThatCannotBeWrittenIsReported) {
  AddPage(false);
  AddPage(false);
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  // A file where the page folder should be.
  const AnsiString blocker = Folder() + "/book.files";
  // The temporary stream creates an empty file and closes it at the end of the statement. A plain
  // file under that name keeps a folder of the same name from being made.
  TFileStream(blocker, fmCreate);
  TktxHTMLExport filter(nullptr);
  filter.Report = &report;
  filter.FileName = Folder() + "/book.html";
  filter.Multipage = true;
  // In silent mode the failure does not show in the result: Export still returns true, and the
  // report's Errors list has one entry for each of the two pages.
  ASSERT_TRUE(Pages.Export(&filter));
  EXPECT_EQ(2, report.Errors->Count());
  report.Errors->Clear();
  report.EngineOptions()->NewSilentMode = simReThrow;
  // The same blocked folder again, but in this mode the exception reaches the caller.
  EXPECT_THROW(Pages.Export(&filter), Exception);
}

TEST_F(HtmlExportOptionsTest, StartTakesTheNameAsGiven) {
  AddPage(false);
  TktxHTMLExport filter(nullptr);
  filter.OutputFiles->Add("old");
  // Without a file name or a stream Start refuses, yet it has already emptied the list, so the
  // "old" entry is gone.
  EXPECT_FALSE(filter.Start());
  EXPECT_EQ(0, filter.OutputFiles->Count());
  filter.FileName = "книга.html"_a;
  filter.DefaultPath = Folder();
  ASSERT_TRUE(Pages.Export(&filter));
  EXPECT_TRUE(FileExists(Folder() + "/книга.html"_a));
  // A bare name is joined to DefaultPath, and FileName holds the full path afterwards.
  EXPECT_EQ(Folder() + "/книга.html"_a, filter.FileName);
}

// The app's own settings: absolute picture links, pictures and the page's
// background.
TEST_F(HtmlExportOptionsTest, PageBackgroundIsAPictureOfItsOwn) {
  TktxReportPage* page = Pages.AddPage();
  TktxBand* band = Pages.AddBand(page, 0, 60);
  TExportPages::AddMemo(band, 0, 0, 300, 20, u"Итог");
  auto* background = new TktxShapeView(band);
  // The shape is taken as the page's background by this name; it is written to backgrnd.png and
  // not as a numbered picture.
  background->SetName("_pagebackground");
  background->Color = clAqua;
  background->SetBounds(0, 0, 50, 30);
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  filter.Background = true;
  ASSERT_TRUE(Pages.Export(&filter));
  const AnsiString html = ReadFile(filter.FileName);
  EXPECT_EQ(1u, Count(html, "<body\r\n background=\"book.files/backgrnd.png\"\r\n bgcolor="));
  const QImage image(ToQString(Folder() + "/book.files/backgrnd.png"));
  // The background keeps its exact bounds, 50 by 30, without the extra pixel that cell pictures
  // get.
  EXPECT_EQ(QSize(50, 30), image.size());
}

// Multipage: every page's background goes to the same file; the last
// page's picture remains, and each page names it.
TEST_F(HtmlExportOptionsTest, MultipageBackgroundsShareOneFile) {
  // Different colors let the remaining file tell which page wrote it last: red is the second.
  for (TColor color : {clAqua, clRed}) {
    TktxBand* band = Pages.AddBand(Pages.AddPage(), 0, 60);
    TExportPages::AddMemo(band, 0, 0, 300, 20, u"Итог");
    auto* background = new TktxShapeView(band);
    background->SetName("_pagebackground");
    background->Color = color;
    background->SetBounds(0, 0, 50, 30);
  }
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  filter.Background = true;
  filter.Multipage = true;
  ASSERT_TRUE(Pages.Export(&filter));
  for (const char* page : {"/book.files/1.html", "/book.files/2.html"})
    EXPECT_EQ(1u, Count(ReadFile(Folder() + page), " background=\"backgrnd.png\"")) << page;
  const QImage image(ToQString(Folder() + "/book.files/backgrnd.png"));
  // The point is the middle of the 50 by 30 picture, away from any outline. Setting the alpha bits
  // leaves only the color to compare, since qRgb gives an opaque value.
  EXPECT_EQ(qRgb(255, 0, 0), image.pixel(25, 15) | 0xFF000000u);
}

}  // namespace
