// PDF files of every kind of object read back by the real tools: the text
// pdftotext extracts, the fonts pdffonts lists, the pages pdftoppm renders
// beside the same objects drawn as the preview draws them.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>

#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxChBox.h"
#include "report/engine/ktxLineView.h"
#include "report/engine/ktxPictureView.h"
#include "tests/report/output/CommandOutput.h"
#include "tests/report/output/PDFExportSupport.h"

namespace read_back {

class PDFExportReadBack : public testing::Test {
 public:
  PDFExportReadBack() : Filter(nullptr, true) {
    Filter.FileName = Path("sheet.pdf");
    Filter.Compressed = false;
  }
  void SetUp() override { REQUIRE_TOOLS("qpdf", "pdftotext", "pdffonts", "pdftoppm"); }

  std::string Path(const char* name) const { return Dir.filePath(name).toStdString(); }

  // Exports the pages; qpdf and poppler must find no fault.
  std::string Export(const std::vector<TktxReportPage*>& pages) {
    ExportPages(Filter, pages);
    EXPECT_EQ("", QpdfFault(Filter.FileName));
    return ReadFileBytes(Filter.FileName);
  }

  std::string Text(int page = 0) const {
    const std::string range =
        page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return RunCommand("pdftotext" + range + " '" + Filter.FileName + "' -").Text;
  }

  // The page rendered at 96 dots per inch: one dot per report pixel.
  QImage Rendered(int page, std::string* messages = nullptr) const {
    const std::string prefix = Path("rendered");
    const auto run =
        RunCommand("pdftoppm -r 96 -png -singlefile -f " + std::to_string(page) + " -l " +
                   std::to_string(page) + " '" + Filter.FileName + "' '" + prefix + "' 2>&1");
    if (messages)
      *messages = run.Text;
    return QImage(QString::fromStdString(prefix + ".png"));
  }

  void ExportPage(TktxReportPage* page) { Export({page}); }
  QImage RenderedPage() const { return Rendered(1); }

  QTemporaryDir Dir;
  TktxPDFExport Filter;
};

// The page's objects as the preview draws them, one dot per report pixel.
QImage Drawn(TktxReportPage* page) {
  TBitmap bitmap(Integer(Round(page->PaperWidth * kt01cm)),
                 Integer(Round(page->PaperHeight * kt01cm)));
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
  for (TktxComponent* obj : page->AllObjects())
    if (auto* view = dynamic_cast<TktxView*>(obj))
      view->Draw(bitmap.Canvas(), 1, 1, 0, 0);
  return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

bool Ink(QRgb p) {
  return qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200;
}

// The smallest rectangle holding the ink of the area (report pixels of the
// page's printable area, the margins added here).
QRect InkBox(const QImage& image, const QRect& area) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Ink(image.pixel(x, y)))
        box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace read_back

using read_back::Drawn;
using read_back::InkBox;
using read_back::PDFExportReadBack;

// Lines of each style and width, with arrows, shapes of each kind, pictures
// of each format (a PNG with transparent parts among them) and a check box:
// the ink of each in the rendered page lies where the preview draws it, and
// the transparent parts of the PNG stay white.
TEST_F(PDFExportReadBack, GraphicsLieWhereThePreviewDrawsThem) {
  auto page = MakeA4Page();
  TktxReportPage* p = page.get();
  std::vector<std::pair<std::string, TktxView*>> views;
  Extended top = 40;
  for (TktxFrameStyle style : {fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot}) {
    for (int width : {1, 3}) {
      auto* line = AddView<TktxLineView>(p, 40 + (width - 1) * 100, top, 160, 0);
      line->Frame()->SetStyle(style);
      line->Frame()->SetWidth(width);
      views.emplace_back(
          "line style " + std::to_string(int(style)) + " width " + std::to_string(width), line);
    }
    top += 20;
  }
  auto* rising = AddView<TktxLineView>(p, 400, 140, 120, -80);
  rising->Diagonal = true;
  rising->ArrowStart = rising->ArrowEnd = true;
  rising->Frame()->SetWidth(2);
  views.emplace_back("rising line with arrows", rising);
  auto* upright = AddView<TktxLineView>(p, 600, 40, 0, 100);
  upright->ArrowStart = upright->ArrowEnd = upright->ArrowSolid = true;
  views.emplace_back("upright line with solid arrows", upright);
  Extended x = 40;
  for (TktxShapeKind kind : {skRectangle, skRoundRectangle, skDiagonal1, skDiagonal2, skDiamond,
                             skTriangle, skEllipse}) {
    auto* shape = AddView<TktxShapeView>(p, x, 200, 60, 40);
    shape->Shape = kind;
    shape->Color = clYellow;
    shape->Frame()->SetColor(clBlue);
    shape->Frame()->SetWidth(2);
    views.emplace_back("shape " + std::to_string(int(kind)), shape);
    x += 80;
  }
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setBrush(Qt::red);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(5, 5, 30, 20);
  }
  x = 40;
  for (const char* format : {"png", "bmp", "jpg"}) {
    const std::string file = Path((std::string("picture.") + format).c_str());
    ASSERT_TRUE(image.save(QString::fromStdString(file), format)) << format;
    auto* picture = AddView<TktxPictureView>(p, x, 300, 80, 60);
    picture->Picture()->LoadFromFile(file);
    picture->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
    picture->Frame()->SetColor(clGreen);
    picture->Frame()->SetWidth(2);
    views.emplace_back(std::string("picture ") + format, picture);
    x += 100;
  }
  auto* box = AddView<TktxCheckBoxView>(p, 400, 300, 20, 20);
  box->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
  views.emplace_back("check box", box);
  const QImage preview = Drawn(p);
  Export({p});
  const QImage rendered = Rendered(1);
  ASSERT_FALSE(rendered.isNull());
  for (const auto& [name, view] : views) {
    const QRect area =
        QRect(QPoint(int(view->AbsLeft()), int(view->AbsTop())),
              QPoint(int(view->AbsLeft() + view->Width()), int(view->AbsTop() + view->Height())))
            .normalized()
            .adjusted(-12, -12, 12, 12);
    const QRect drawn = InkBox(preview, area), pdf = InkBox(rendered, area);
    const int slack = 3;
    EXPECT_NEAR(drawn.left(), pdf.left(), slack) << name;
    // A dashed line ends where its pattern ends.
    if (name.rfind("line style", 0) != 0 || name.rfind("line style 0 ", 0) == 0)
      EXPECT_NEAR(drawn.right(), pdf.right(), slack) << name;
    EXPECT_NEAR(drawn.top(), pdf.top(), slack) << name;
    EXPECT_NEAR(drawn.bottom(), pdf.bottom(), slack) << name;
  }
  // The PNG's transparent corner is white, its ellipse red.
  EXPECT_EQ(QColor(Qt::white), rendered.pixelColor(40 + 6, 300 + 6));
  EXPECT_GT(rendered.pixelColor(40 + 40, 300 + 30).red(), 200);
  EXPECT_LT(rendered.pixelColor(40 + 40, 300 + 30).green(), 60);
}

// A line of a font whose shaping joins letters ("fi", "ffi" in the font
// fontconfig gives for Tahoma, Verdana and any unknown name; the URW fonts
// for Times, Helvetica and Courier) still reads back as its characters, the
// Cyrillic words before the joined letters included.
TEST_F(PDFExportReadBack, LinesWithJoinedLettersReadBackAsWritten) {
  auto page = MakeA4Page();
  const char* const names[] = {"Tahoma", "Times", "Arial"};
  Extended top = 40;
  for (const char* name : names) {
    auto* memo = AddMemo(page.get(), "Книга учёта office fluff", 40, top);
    memo->Font()->SetName(name);
    top += 40;
  }
  Export({page.get()});
  const std::string text = Text();
  EXPECT_EQ(3u, CountOf(text, "Книга учёта office fluff")) << text;
}

// A font whose file holds PostScript outlines (the URW fonts fontconfig
// gives for Times, Helvetica and Courier) is embedded as such a font, not
// as a TrueType program: the reader takes it without complaint, lists it
// as an embedded OpenType font of PostScript outlines and reads its text.
TEST_F(PDFExportReadBack, FontsOfPostScriptOutlinesAreEmbeddedAsSuch) {
  Filter.EmbeddedFonts = true;
  auto page = MakeA4Page();
  AddMemo(page.get(), "Книга учёта", 40, 40)->Font()->SetName("Courier");
  Export({page.get()});
  std::string messages;
  Rendered(1, &messages);
  EXPECT_EQ(std::string::npos, messages.find("Mismatch between font type and embedded font"))
      << messages;
  const std::string fonts = RunCommand("pdffonts '" + Filter.FileName + "'").Text;
  EXPECT_NE(std::string::npos, fonts.find("CID Type 0C (OT)  Identity-H       yes")) << fonts;
  EXPECT_NE(std::string::npos, Text().find("Книга учёта"));
}

// A protected, compressed file of several pages with embedded fonts and a
// picture: every stream opens with the password, a font first used on the
// third page is in the resources of that page and the pages after it, and
// the picture renders in its colour.
TEST_F(PDFExportReadBack, ProtectedPagesWithFontsAndPictures) {
  Filter.Compressed = true;
  Filter.EmbedFontsIfProtected = true;
  Filter.UserPassword = "kniga";
  Filter.OwnerPassword = "owner";
  std::vector<std::unique_ptr<TktxReportPage>> pages;
  for (int i = 0; i < 4; ++i) {
    pages.push_back(MakeA4Page());
    AddMemo(pages.back().get(), "Доходы и расходы", 40, 40);
    if (i == 2)
      AddMemo(pages.back().get(), "Итого за квартал", 40, 100)->Font()->SetName("Times New Roman");
    auto* picture = AddView<TktxPictureView>(pages.back().get(), 40, 200, 60, 60);
    picture->Color = clRed;
  }
  ExportPages(Filter, {pages[0].get(), pages[1].get(), pages[2].get(), pages[3].get()});
  EXPECT_EQ("", QpdfFault(Filter.FileName, "kniga"));
  const std::string fonts = RunCommand("pdffonts -upw kniga '" + Filter.FileName + "'").Text;
  EXPECT_EQ(2u, CountOf(fonts, "CID TrueType      Identity-H       yes no  yes")) << fonts;
  for (int page = 1; page <= 4; ++page) {
    const std::string listed =
        RunCommand("pdffonts -upw kniga -f " + std::to_string(page) + " -l " +
                   std::to_string(page) + " '" + Filter.FileName + "'")
            .Text;
    EXPECT_EQ(page >= 3, listed.find("Times#20New#20Roman") != std::string::npos ||
                             listed.find("Times New Roman") != std::string::npos)
        << page << listed;
    const std::string text = RunCommand("pdftotext -upw kniga -f " + std::to_string(page) + " -l " +
                                        std::to_string(page) + " '" + Filter.FileName + "' -")
                                 .Text;
    EXPECT_NE(std::string::npos, text.find("Доходы и расходы")) << page;
    EXPECT_EQ(page == 3, text.find("Итого за квартал") != std::string::npos) << page;
    const std::string prefix = Path("protected");
    RunCommand("pdftoppm -upw kniga -r 96 -png -singlefile -f " + std::to_string(page) + " -l " +
               std::to_string(page) + " '" + Filter.FileName + "' '" + prefix + "'");
    const QImage image(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(image.isNull());
    const QColor pixel = image.pixelColor(40 + 30, 200 + 30);
    EXPECT_GT(pixel.red(), 200) << page;
    EXPECT_LT(pixel.green(), 60) << page;
  }
}

namespace read_back {

struct TTextCase {
  const char* Name;
  std::function<void(TktxMemoView*)> Setup;
  bool Turned = false;
};

// Each case's text in an object of its own, on one page, as the preview
// draws them and as the exported page renders; the ink of each must lie in
// the same place.
void ExpectTextsWhereThePreviewDrawsThem(PDFExportReadBack& test,
                                         const std::vector<TTextCase>& cases) {
  auto page = MakeA4Page();
  std::vector<TktxMemoView*> memos;
  Extended left = 40, top = 20;
  for (const auto& c : cases) {
    const Extended width = c.Turned ? 60 : 300, height = c.Turned ? 200 : 60;
    if (top + height > 1080) {  // the next column
      left += 380;
      top = 20;
    }
    TktxMemoView* memo = AddMemo(page.get(), "Сумма: 1 234,56 руб.", left, top, width, height);
    if (c.Turned)
      memo->SetRotation(90);
    c.Setup(memo);
    memos.push_back(memo);
    top += height + 20;
  }
  const QImage preview = Drawn(page.get());
  test.ExportPage(page.get());
  const QImage rendered = test.RenderedPage();
  ASSERT_FALSE(rendered.isNull());
  for (size_t i = 0; i < memos.size(); ++i) {
    TktxMemoView* m = memos[i];
    const QRect area(int(m->AbsLeft()) - 4, int(m->AbsTop()) - 4, int(m->Width()) + 8,
                     int(m->Height()) + 8);
    const QRect drawn = InkBox(preview, area), pdf = InkBox(rendered, area);
    const int slack = 3;
    EXPECT_NEAR(drawn.left(), pdf.left(), slack) << cases[i].Name;
    EXPECT_NEAR(drawn.right(), pdf.right(), slack) << cases[i].Name;
    EXPECT_NEAR(drawn.top(), pdf.top(), slack) << cases[i].Name;
    EXPECT_NEAR(drawn.bottom(), pdf.bottom(), slack) << cases[i].Name;
  }
}

}  // namespace read_back

// Texts in each alignment, size, style, spacing and turn: the ink of each
// in the rendered page lies where the preview draws it.
TEST_F(PDFExportReadBack, TextsLieWhereThePreviewDrawsThem) {
  read_back::ExpectTextsWhereThePreviewDrawsThem(
      *this, {
                 {"left", [](TktxMemoView*) {}},
                 {"right", [](TktxMemoView* m) { m->HAlign = haRight; }},
                 {"centre, bottom",
                  [](TktxMemoView* m) {
                    m->HAlign = haCenter;
                    m->VAlign = vaBottom;
                  }},
                 {"middle", [](TktxMemoView* m) { m->VAlign = vaCenter; }},
                 {"small", [](TktxMemoView* m) { m->Font()->SetSize(7); }},
                 {"large bold",
                  [](TktxMemoView* m) {
                    m->Font()->SetSize(20);
                    m->Font()->SetStyle({fsBold});
                  }},
                 {"underlined right",
                  [](TktxMemoView* m) {
                    m->HAlign = haRight;
                    m->Font()->SetStyle({fsUnderline});
                  }},
                 {"spaced right",
                  [](TktxMemoView* m) {
                    m->HAlign = haRight;
                    m->CharSpacing = 2;
                  }},
                 {"gaps and frame",
                  [](TktxMemoView* m) {
                    m->GapX = 8;
                    m->GapY = 6;
                    m->Frame()->Typ = {ftLeft, ftTop};
                    m->Frame()->SetWidth(3);
                  }},
                 {"wrapped centre",
                  [](TktxMemoView* m) {
                    m->SetText(u"Индивидуальный предприниматель Иванов Иван Иванович");
                    m->WordWrap = true;
                    m->HAlign = haCenter;
                  }},
                 {"turned 90", [](TktxMemoView*) {}, true},
                 {"turned 180", [](TktxMemoView* m) { m->SetRotation(180); }, true},
                 {"turned 90 bottom", [](TktxMemoView* m) { m->VAlign = vaBottom; }, true},
             });
}

// A turned text aligned to the right ends where the preview ends it: the
// exported text area keeps no room for a shadow that is not there.
TEST_F(PDFExportReadBack, TurnedTextsAlignedRightEndWhereThePreviewEndsThem) {
  read_back::ExpectTextsWhereThePreviewDrawsThem(
      *this, {
                 {"turned 90 right", [](TktxMemoView* m) { m->HAlign = haRight; }, true},
                 {"turned 270 right",
                  [](TktxMemoView* m) {
                    m->SetRotation(270);
                    m->HAlign = haRight;
                  },
                  true},
             });
}

// Fonts of PostScript outlines and TrueType fonts together in one file of
// two pages, a PostScript-outline font used on both: compressed or not,
// protected or not, the reader lists each font once with its own kind of
// program embedded, reads the Cyrillic text of each page and renders them
// without complaint; the catalog asks for the reader version that takes
// OpenType programs.
TEST_F(PDFExportReadBack, PostScriptAndTrueTypeFontsTogetherInEveryKindOfFile) {
  const struct {
    bool Compressed;
    const char* Password;
  } cases[] = {{false, ""}, {true, ""}, {true, "kniga"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("compressed ") + (c.Compressed ? "yes" : "no") + ", password '" +
                 c.Password + "'");
    Filter.Compressed = c.Compressed;
    Filter.EmbeddedFonts = true;
    Filter.EmbedFontsIfProtected = true;
    Filter.UserPassword = c.Password;
    Filter.OwnerPassword = *c.Password ? "owner" : "";
    auto first = MakeA4Page(), second = MakeA4Page();
    AddMemo(first.get(), "Книга учёта", 40, 40)->Font()->SetName("Courier");
    AddMemo(first.get(), "Доходы и расходы", 40, 100);
    TktxMemoView* total = AddMemo(second.get(), "Итого за квартал", 40, 40);
    total->Font()->SetName("Times");
    total->Font()->SetStyle({fsBold});
    AddMemo(second.get(), "Расходы в рублях", 40, 100)->Font()->SetName("Courier");
    ExportPages(Filter, {first.get(), second.get()});
    const std::string upw = *c.Password ? std::string(" -upw ") + c.Password : "";
    EXPECT_EQ("", QpdfFault(Filter.FileName, c.Password));
    const std::string fonts = RunCommand("pdffonts" + upw + " '" + Filter.FileName + "'").Text;
    EXPECT_EQ(2u, CountOf(fonts, "CID Type 0C (OT)  Identity-H       yes")) << fonts;
    EXPECT_EQ(1u, CountOf(fonts, "CID TrueType      Identity-H       yes")) << fonts;
    EXPECT_EQ(1u, CountOf(ReadFileBytes(Filter.FileName), "/Version /1.6"));
    const char* const texts[2][2] = {{"Книга учёта", "Доходы и расходы"},
                                     {"Итого за квартал", "Расходы в рублях"}};
    for (int page = 1; page <= 2; ++page) {
      const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
      const std::string text =
          RunCommand("pdftotext" + upw + range + " '" + Filter.FileName + "' -").Text;
      for (const char* expected : texts[page - 1])
        EXPECT_NE(std::string::npos, text.find(expected)) << page << ": " << text;
      const TCommandOutput render =
          RunCommand("pdftoppm" + upw + " -r 48 -png -singlefile" + range + " '" + Filter.FileName +
                     "' '" + Path("mixed") + "'");
      EXPECT_EQ(0, render.Status) << render.Text;
      EXPECT_EQ("", render.Text) << page;
    }
  }
}

// On a machine whose fontconfig knows a family only from its Type 1 files
// (the X11 Type 1 folder alone here), the file fontconfig gives holds
// PostScript outlines that are neither TrueType nor OpenType: the text
// still reads back, and an embedded file renders without complaint.
// Fails: the font record takes whatever file fontconfig gives
// (report/output/ktxPDFFont.cpp:34-58) and shapes it with a face made from
// the file's bytes (report/output/ktxPDFFont.cpp:235-236), which reads no
// glyph of a Type 1 file: every character becomes one glyph and the text
// reads back as "К" repeated; embedded, the Type 1 file goes out as a
// TrueType program (report/output/ktxExportPDFFonts.cpp:106-129, 153), which
// the reader refuses ("Mismatch between font type and embedded font file").
TEST_F(PDFExportReadBack, DISABLED_AFontGivenAsAType1FileStillRendersAndReadsBack) {
  const char* const folder = "/usr/share/fonts/X11/Type1";
  ASSERT_TRUE(QDir(folder).exists("NimbusSans-Regular.pfb"))
      << folder << " lacks the Type 1 fonts the setup installs";
  for (const bool embedded : {true, false}) {
    SCOPED_TRACE(embedded ? "embedded" : "not embedded");
    Filter.EmbeddedFonts = embedded;
    auto page = MakeA4Page();
    AddMemo(page.get(), "Книга учёта", 40, 40)->Font()->SetName("Nimbus Sans");
    {
      // The machine's configuration comes back whatever happens.
      struct TTypeOneOnly {
        FcConfig* Saved = FcConfigReference(nullptr);
        ~TTypeOneOnly() {
          FcConfigSetCurrent(Saved);
          FcConfigDestroy(Saved);
        }
      } typeOneOnly;
      FcConfig* only = FcConfigCreate();
      FcConfigAppFontAddDir(only, reinterpret_cast<const FcChar8*>(folder));
      FcConfigSetCurrent(only);
      FcConfigDestroy(only);
      TFont font;
      font.SetName("Nimbus Sans");
      EXPECT_TRUE(TktxPDFFont(&font).FontFile().ends_with(".pfb")) << TktxPDFFont(&font).FontFile();
      ExportPages(Filter, {page.get()});
    }
    EXPECT_EQ("", QpdfFault(Filter.FileName));
    // A font left out of the file is the reader's to find; that it says so is no fault.
    std::string messages;
    Rendered(1, &messages);
    if (embedded)
      EXPECT_EQ("", messages);
    EXPECT_NE(std::string::npos, Text().find("Книга учёта")) << Text();
  }
}
