/*
 * Checks the HTML text helpers on short strings, then exports a small book with TktxHTMLExport as
 * one document, as a file per page, with a navigator, into a stream and with a cancel midway. The
 * fixture's AddPages fills Pages, the test sets the filter's fields, and Export writes into the
 * fixture's temporary folder. The results are checked through the files present, the filter's
 * OutputFiles list and counts of exact HTML pieces.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxRes.h"
#include "report/output/ktxExportHTML.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/ExportPages.h"
#include "tests/report/output/ProgressWatcher.h"

namespace {

TEST(HtmlTextTest, EscapingTagsAndUrls) {
  // Only the pair "\r\n" turns into <br>; the lone "\n" after b stays as it is.
  EXPECT_EQ("a<br>b\nc &quot;&amp;&lt;&gt;", EscapeHtmlText("a\r\nb\nc \"&<>"));
  // Letters and digits pass unchanged; the space, the slash and the byte above 127 become "%" and
  // two uppercase hex digits.
  EXPECT_EQ("Aa9%20%2F%D0", UrlEncode("Aa9 /\xD0"));
  EXPECT_EQ("Итог <b>за</b> год", FormatTaggedText(u"Итог <b>за</b> год"));
  // The output order is fixed and does not follow the input: the tags come in as b, u, font and go
  // out as span, u, b, with the color in lowercase.
  EXPECT_EQ("<span style=\"color:#ff0000\"><u><b>x</b></u></span>",
            FormatTaggedText(u"<b><u><font color=\"#FF0000\">x</font></u></b>"));
  EXPECT_EQ("a<br>b &amp; c", FormatTaggedText(u"a\r\nb & c"));
}

class HtmlExportTest : public testing::Test {
 protected:
  // Pages of the book: a framed title over two columns, a name and an
  // amount, and on the first page a link to the third.
  void AddPages(Integer count) {
    for (Integer i = 0; i < count; ++i) {
      TktxReportPage* page = Pages.AddPage();
      TktxBand* title = Pages.AddBand(page, 0, 30);
      TktxMemoView* memo = TExportPages::AddMemo(title, 0, 0, 300, 30, u"Книга учета");
      memo->Frame()->Typ = TktxFrameTypes{ftLeft};
      TktxBand* row = Pages.AddBand(page, 30, 20);
      // The trailing line break must not survive: the link is expected to hold the bare word with
      // no <br>.
      TktxMemoView* name = TExportPages::AddMemo(row, 0, 0, 200, 20, u"Аренда\r\n");
      // "@3" means page 3 of the report, so a test that checks this link needs at least three
      // pages.
      if (i == 0)
        name->URL = "@3";
      TExportPages::AddMoney(row, 200, 0, u"1 234,50");
    }
  }

  AnsiString Folder() const { return FromQPath(Dir.path()); }

  QTemporaryDir Dir;
  TExportPages Pages;
};

TEST_F(HtmlExportTest, OneDocumentHoldsATablePerPage) {
  AddPages(3);
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  ASSERT_TRUE(Pages.Export(&filter));
  const AnsiString html = ReadFile(filter.FileName);
  EXPECT_EQ(3u, Count(html, "<table "));
  EXPECT_EQ(3u, Count(html, "</table>"));
  EXPECT_EQ(1u, Count(html, "<a name=\"PageN2\"></a>"));
  EXPECT_EQ(1u, Count(html, "<a name=\"PageN3\"></a>"));
  // Breaks stand between pages, so three pages give two.
  EXPECT_EQ(2u, Count(html, " class=\"page_break\">"));
  // The title is 300 wide over columns that start at 0 and 200, hence a span of two on each page.
  EXPECT_EQ(3u, Count(html, " colspan=\"2\""));
  EXPECT_EQ(1u, Count(html, "<a href=\"#PageN3\">Аренда</a>"));
  // The three titles look alike and share one style, so its borders are written once and not three
  // times.
  EXPECT_EQ(1u, Count(html, " border-left-width: 1;\r\n border-right-width: 0px;"));
  EXPECT_EQ(3u, Count(html, ">1 234,50</td>"));
  EXPECT_EQ(1u,
            Count(html, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
  EXPECT_EQ(1u, filter.OutputFiles->Count());
  const TCommandOutput lint =
      RunCommand("xmllint --html --noout '" + ToNativePath(filter.FileName) + "'");
  EXPECT_EQ(0, lint.Status) << lint.Text;
}

TEST_F(HtmlExportTest, MultipageWritesAFilePerPageAndPictureFiles) {
  AddPages(2);
  // This third page is also the target of the link that AddPages puts on the first.
  auto* shape = new TktxShapeView(Pages.AddBand(Pages.AddPage(), 0, 40));
  shape->Shape = skEllipse;
  shape->Color = clGreen;
  shape->SetBounds(0, 0, 40, 40);
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  filter.Multipage = true;
  ASSERT_TRUE(Pages.Export(&filter));
  // Without the navigator nothing is written under the name given; it only supplies the name of
  // the "book.files" folder.
  EXPECT_FALSE(FileExists(filter.FileName));
  for (const char* name : {"1.html", "2.html", "3.html", "img0.png"})
    EXPECT_TRUE(FileExists(Folder() + "/book.files/" + name)) << name;
  // Three pages and one picture.
  EXPECT_EQ(4, filter.OutputFiles->Count());
  EXPECT_EQ(1u, Count(ReadFile(Folder() + "/book.files/1.html"), "<a href=\"3.html\">"));
  EXPECT_EQ(1u, Count(ReadFile(Folder() + "/book.files/3.html"),
                      "<img src=\"img0.png\" width=\"41\" height=\"41\" alt=\"\">"));
}

TEST_F(HtmlExportTest, TheNavigatorFramesThePages) {
  AddPages(2);
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  filter.Navigator = true;
  ASSERT_TRUE(Pages.Export(&filter));
  const AnsiString frameset = ReadFile(filter.FileName);
  // With the navigator the named file is just the frameset, and its frame sources are relative to
  // it.
  EXPECT_EQ(1u, Count(frameset, "<frame name=\"topFrame\" src=\"book.files/nav.html\""));
  EXPECT_EQ(1u, Count(frameset, "<frame name=\"mainFrame\" src=\"book.files/main.html\">"));
  const AnsiString nav = ReadFile(Folder() + "/book.files/nav.html");
  EXPECT_EQ(1u, Count(nav, "var ktPgCnt = 2;"));
  // The document is UTF-8, so the resource text has to be converted before it can be found in it.
  EXPECT_EQ(1u, Count(nav, AnsiToUtf8(GetResources()->Get("HTMLNavTotal"))));
  EXPECT_TRUE(FileExists(Folder() + "/book.files/main.html"));
}

TEST_F(HtmlExportTest, AStreamGetsOneDocumentWithoutPictures) {
  AddPages(1);
  TStringStream out;
  TktxHTMLExport filter(nullptr);
  filter.Stream = &out;
  // A stream overrides this: the output still ends just once, and no file is listed.
  filter.Multipage = true;
  ASSERT_TRUE(Pages.Export(&filter));
  EXPECT_EQ(1u, Count(out.DataString(), "</body></html>"));
  EXPECT_EQ(0, filter.OutputFiles->Count());
}

TEST_F(HtmlExportTest, CancellingWhileTheMatrixIsPreparedWritesNoFile) {
  AddPages(3);
  TktxHTMLExport filter(nullptr);
  filter.FileName = Folder() + "/book.html";
  // The watcher has to exist before Export starts, because it cancels from the progress window
  // while Export is running.
  TProgressWatcher watcher("Подождите, пожалуйста"_a);
  // A cancelled export still returns true, so the result alone does not tell that nothing was
  // written.
  ASSERT_TRUE(Pages.Export(&filter));
  EXPECT_TRUE(watcher.Cancelled());
  EXPECT_FALSE(FileExists(filter.FileName));
  EXPECT_EQ(0, filter.OutputFiles->Count());
  // The progress window must be gone after a cancel as well.
  EXPECT_EQ(0, TProgressWatcher::Windows());
}

}  // namespace
