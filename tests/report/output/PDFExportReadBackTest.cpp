// PDF files of every kind of object read back by the real tools: the text
// pdftotext extracts, the fonts pdffonts lists, the pages pdftoppm renders
// beside the same objects drawn as the preview draws them.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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
 protected:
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
      view->Draw(bitmap.Canvas(), 1, 1, page->LeftMargin * kt01cm, page->TopMargin * kt01cm);
  return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

bool Ink(QRgb p) {
  return qRed(p) < 200 || qGreen(p) < 200 || qBlue(p) < 200;
}

// The smallest rectangle holding the ink of the area (report pixels of the
// page's printable area, the margins added here).
QRect InkBox(const QImage& image, const QRect& area) {
  const int ox = int(Round(10 * kt01cm)), oy = int(Round(10 * kt01cm));
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Ink(image.pixel(x + ox, y + oy)))
        box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace read_back

using read_back::Drawn;
using read_back::PDFExportReadBack;

// Exploration: every kind of object on one page, both pictures kept.
TEST_F(PDFExportReadBack, DISABLED_Explore) {
  auto page = MakeA4Page();
  TktxReportPage* p = page.get();
  const char* fonts[] = {"Arial", "Times New Roman", "Courier New", "Courier",
                         "Times", "Helvetica",       "DejaVu Sans"};
  Extended top = 10;
  for (const char* name : fonts) {
    auto* m = AddMemo(p, "Книга учёта office fluff fi", 10, top, 330, 22);
    m->Font()->SetName(name);
    top += 24;
  }
  const TFontStyles styles[] = {{fsBold}, {fsItalic}, {fsBold, fsItalic}};
  for (const TFontStyles& s : styles) {
    auto* m = AddMemo(p, "Жирный Курсив Текст", 10, top, 330, 22);
    m->Font()->SetStyle(s);
    top += 24;
  }
  auto* wrapped =
      AddMemo(p, "Индивидуальный предприниматель Иванов Иван Иванович, ИНН 7701", 360, 10, 150, 80);
  wrapped->WordWrap = true;
  wrapped->HAlign = haRight;
  wrapped->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
  auto* centred =
      AddMemo(p, "Индивидуальный предприниматель Иванов Иван Иванович, ИНН 7701", 520, 10, 150, 80);
  centred->WordWrap = true;
  centred->HAlign = haCenter;
  centred->VAlign = vaCenter;
  centred->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
  int angle = 0;
  for (int rotation : {90, 270, 45, 180}) {
    auto* r = AddMemo(p, "Поворот", 360 + angle * 80, 110, 70, 70);
    r->SetRotation(rotation);
    r->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
    ++angle;
  }
  // Lines of every style and width, one rising, arrows at both ends.
  const TktxFrameStyle lineStyles[] = {fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble};
  top = 300;
  for (TktxFrameStyle style : lineStyles) {
    for (int width : {1, 3}) {
      auto* line = AddView<TktxLineView>(p, 10 + (width - 1) * 90, top, 160, 0);
      line->Frame()->SetStyle(style);
      line->Frame()->SetWidth(width);
    }
    top += 14;
  }
  auto* rising = AddView<TktxLineView>(p, 400, 400, 120, -80);
  rising->ArrowStart = rising->ArrowEnd = true;
  rising->Frame()->SetWidth(2);
  auto* upright = AddView<TktxLineView>(p, 560, 320, 0, 80);
  upright->ArrowStart = true;
  upright->ArrowEnd = true;
  upright->ArrowSolid = true;
  // Shapes.
  Extended x = 10;
  for (TktxShapeKind kind : {skRectangle, skRoundRectangle, skDiagonal1, skDiagonal2, skDiamond,
                             skTriangle, skEllipse}) {
    auto* s = AddView<TktxShapeView>(p, x, 420, 60, 40);
    s->Shape = kind;
    s->Color = clYellow;
    s->Frame()->SetColor(clBlue);
    s->Frame()->SetWidth(2);
    x += 70;
  }
  // Pictures: a transparent PNG, and the same picture as GIF, BMP, JPEG.
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setBrush(Qt::red);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(5, 5, 30, 20);
  }
  x = 10;
  for (const char* format : {"png", "bmp", "jpg"}) {
    const std::string file = Path((std::string("picture.") + format).c_str());
    ASSERT_TRUE(image.save(QString::fromStdString(file), format)) << format;
    auto* picture = AddView<TktxPictureView>(p, x, 480, 80, 60);
    picture->Picture()->LoadFromFile(file);
    picture->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
    picture->Frame()->SetColor(clGreen);
    picture->Frame()->SetWidth(2);
    x += 100;
  }
  auto* box = AddView<TktxCheckBoxView>(p, 420, 480, 20, 20);
  box->Frame()->Typ = {ftLeft, ftRight, ftTop, ftBottom};
  Filter.EmbeddedFonts = true;
  Export({p});
  std::string messages;
  const QImage rendered = Rendered(1, &messages);
  rendered.save("/tmp/chkexportB/explore-pdf.png");
  Drawn(p).save("/tmp/chkexportB/explore-preview.png");
  RunCommand("cp '" + Filter.FileName + "' /tmp/chkexportB/explore.pdf");
  std::cout << Text() << "\n"
            << RunCommand("pdffonts '" + Filter.FileName + "'").Text << "\n"
            << messages << std::endl;
}

// A line of a font whose shaping joins letters ("fi", "ffi" in the font
// fontconfig gives for Tahoma, Verdana and any unknown name; the URW fonts
// for Times, Helvetica and Courier) still reads back as its characters, the
// Cyrillic words before the joined letters included.
TEST_F(PDFExportReadBack, DISABLED_LinesWithJoinedLettersReadBackAsWritten) {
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
// as a TrueType program: the reader takes it without complaint.
TEST_F(PDFExportReadBack, DISABLED_FontsOfPostScriptOutlinesAreEmbeddedAsSuch) {
  Filter.EmbeddedFonts = true;
  auto page = MakeA4Page();
  AddMemo(page.get(), "Книга учёта", 40, 40)->Font()->SetName("Courier");
  Export({page.get()});
  std::string messages;
  Rendered(1, &messages);
  EXPECT_EQ(std::string::npos, messages.find("Mismatch between font type and embedded font"))
      << messages;
}
