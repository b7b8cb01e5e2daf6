// A logo placed in the shipped income-and-expense book through the
// designer's picture editor (a PNG file read, then taken by the picture
// object): the book launched from its menu item shows it on its first page
// and the preview's PDF button exports it in its colours.
#include <QImage>
#include <QPainter>

#include "report/engine/ktxPictureView.h"
#include "tests/app/UserInput.h"
#include "tests/ledger/ReportFixture.h"

namespace {

class BookLogoTest : public ReportTest {};

// A 60 x 30 logo, red on the left and blue on the right, saved as a PNG of
// the format; the transparent kinds have a transparent frame of 2 pixels.
QString SaveLogo(const QString& file, QImage::Format format) {
  QImage image(60, 30, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.fillRect(2, 2, 28, 26, Qt::red);
  painter.fillRect(30, 2, 28, 26, Qt::blue);
  painter.end();
  const QImage saved = format == QImage::Format_Indexed8
                           ? image.convertToFormat(format, Qt::ThresholdDither)
                           : image.convertToFormat(format);
  EXPECT_TRUE(saved.save(file, "PNG")) << file.toStdString();
  return file;
}

// The shipped template with the logo file taken into a new picture object
// on its title band, as the designer's picture editor takes it.
void PlaceLogo(const std::string& templateFile, const QString& logoFile) {
  TktxReport report(nullptr);
  report.EngineOptions()->NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(ORVEK_SOURCE_DIR "/reports/pr_orvek24.kt3"));
  auto* logo = new TktxPictureView(&report);
  logo->SetParent(report.FindObject("Band1"));
  logo->SetName("Logo");
  logo->SetBounds(10, 5, 120, 60);
  TPicture edited;
  edited.LoadFromFile(FromNativePath(logoFile.toStdString()));
  logo->Picture()->Assign(&edited);
  report.SaveToFile(FromNativePath(templateFile));
}

// 'R', 'B', 'W' (white) or '?' for a pixel of the rendered page.
char ColourAt(const QImage& page, int x, int y) {
  const QColor c = page.pixelColor(x, y);
  if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
    return 'R';
  if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
    return 'B';
  if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
    return 'W';
  return '?';
}

}  // namespace

TEST_F(BookLogoTest, APngLogoPlacedInTheBookIsShownAndExportedToPdf) {
  REQUIRE_TOOLS("pdftoppm");
  const std::string templateFile = folder->File("reports/pr_orvek24.kt3");
  const struct {
    const char* name;
    QImage::Format format;
  } kinds[] = {{"RGBA", QImage::Format_ARGB32},
               {"palette with transparency", QImage::Format_Indexed8},
               {"RGB", QImage::Format_RGB32}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const QString logoFile =
        SaveLogo(QString::fromStdString(folder->File("temp/логотип.png")), kind.format);
    PlaceLogo(templateFile, logoFile);
    Integer logoWidth = 0;
    const std::string pdf = folder->File("temp/report.pdf");
    QFile::remove(QString::fromStdString(pdf));
    ModalWatcher<TPreview_fm> watcher(
        [&](TPreview_fm* form) {
          for (TktxComponent* obj : QZDm->ktxReport->PreviewPages()->GetPage(0)->AllObjects())
            if (auto* logo = dynamic_cast<TktxPictureView*>(obj); logo && obj->Name() == "Logo")
              logoWidth = logo->Picture()->Width();
          UserClick(form->tbPDF);
          UserKey(Qt::Key_Escape);
        },
        Prepared);
    ShowBookReport(TBookKind::IncomeExpense, "2024", "1002");
    ASSERT_EQ(1, watcher.Count());
    EXPECT_EQ(60, logoWidth) << "the first prepared page holds no logo";
    ASSERT_EQ("", QpdfFault(pdf)) << "no PDF was exported";
    // At 72 dpi the page's margin is 28 points; the logo's object spans
    // 36..126 x 32..77, its red half on the left.
    const std::string png = folder->File("temp/page1");
    ASSERT_EQ(
        0,
        RunCommand("pdftoppm -r 72 -png -singlefile -f 1 -l 1 '" + pdf + "' '" + png + "'").Status);
    const QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    const std::string seen{ColourAt(page, 58, 55), ColourAt(page, 104, 55),
                           ColourAt(page, 300, 20)};
    EXPECT_EQ("RBW", seen) << "red half, blue half, the page beside";
  }
  QFile::remove(QString::fromStdString(templateFile));
  QFile::copy(ORVEK_SOURCE_DIR "/reports/pr_orvek24.kt3", QString::fromStdString(templateFile));
}
