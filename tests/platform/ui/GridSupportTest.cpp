// What the grid core needs of the canvas: batched lines that look like the
// separate polylines, and fonts that keep their resolved face when only the
// colour changes or an equal font is assigned.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/ui/Fonts.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/WidgetBridge.h"

namespace {

QImage DrawLines(bool batched) {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas;
  canvas.Attach(&image);
  canvas.Pen()->SetColor(clRed);
  const TPoint points[] = {{5, 5}, {50, 5}, {10, 0}, {10, 30}, {0, 20}, {30, 20}, {40, 35}};
  const Integer counts[] = {2, 2, 3};
  if (batched) {
    canvas.PolyPolyline(points, counts, 3);
  } else {
    canvas.Polyline(points, 2);
    canvas.Polyline(points + 2, 2);
    canvas.Polyline(points + 4, 3);
  }
  canvas.Detach();
  return image;
}

TEST(GridSupport, PolyPolylineDrawsWhatSeparatePolylinesDraw) {
  const QImage batched = DrawLines(true);
  EXPECT_EQ(batched, DrawLines(false));
  EXPECT_EQ(QColor(batched.pixel(20, 5)), QColor(Qt::red));
  EXPECT_EQ(QColor(batched.pixel(20, 6)), QColor(Qt::white));
}

TEST(GridSupport, FontsKeepTheirResolvedFaceAcrossColourAndEqualAssignments) {
  TFont font;
  font.SetName("DejaVu Sans");
  font.SetHeight(-12);
  const TFontCache* resolved = &FontCacheOf(font);
  font.SetColor(clRed);
  EXPECT_EQ(&FontCacheOf(font), resolved);
  EXPECT_EQ(font.Color(), clRed);

  // An equal face that was never measured leaves the copy's face alone.
  TFont plain;
  plain.SetName("DejaVu Sans");
  plain.SetHeight(-12);
  font.Assign(&plain);
  EXPECT_EQ(&FontCacheOf(font), resolved);
  EXPECT_EQ(font.Color(), plain.Color());

  // Another face is resolved again (the old one goes with its last font).
  const Integer oldHeight = resolved->Height();
  plain.SetHeight(-20);
  font.Assign(&plain);
  EXPECT_NE(FontCacheOf(font).Height(), oldHeight);
  EXPECT_EQ(FontCacheOf(font).Font.pixelSize(), 20);
}

// Scrolling moves the pixels in place: every direction reads the pixels
// from where they were before the move.
TEST(GridSupport, ScrollingMovesPixelsInEveryDirection) {
  TForm* form = TCustomForm::Create<TForm>(nullptr);
  form->SetClientSize(60, 50);
  form->Show();
  HWND handle = form->Handle();
  handle->PaintNow();
  const QRect client = handle->ClientRectInWidget();
  auto colourAt = [](int x, int y) { return qRgb(x * 4, y * 5, (x + y) % 256); };
  for (const QPoint shift : {QPoint(7, 5), QPoint(-6, -3), QPoint(4, -9), QPoint(-2, 8)}) {
    QImage& image = handle->Backing();
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x)
        image.setPixel(client.left() + x, client.top() + y, colourAt(x, y));
    const TRect area = Rect(10, 10, 50, 40);
    ScrollWindowEx(handle, shift.x(), shift.y(), &area, &area, nullptr, nullptr, 0);
    const QImage& after = handle->Backing();
    for (int y = 10; y < 40; ++y)
      for (int x = 10; x < 50; ++x) {
        const int fromX = x - shift.x();
        const int fromY = y - shift.y();
        if (fromX < 10 || fromX >= 50 || fromY < 10 || fromY >= 40)
          continue;
        ASSERT_EQ(after.pixel(client.left() + x, client.top() + y), colourAt(fromX, fromY))
            << shift.x() << "," << shift.y() << " at " << x << "," << y;
      }
    // Outside the area nothing moved.
    EXPECT_EQ(after.pixel(client.left() + 5, client.top() + 5), colourAt(5, 5));
  }
  delete form;
}

}  // namespace
