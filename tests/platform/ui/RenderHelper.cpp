/*
 * Pumps events, paints a control's window and grabs the widget as a 32-bit image. A form goes
 * through the same steps first, and the result is then set into a larger image with a drawn border
 * and caption. The remaining helpers save such an image, build its path and count the dark pixels
 * in it.
 */
#include "RenderHelper.h"

#include <QCoreApplication>
#include <QPainter>

#include <filesystem>

#include "platform/runtime/CodePages.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WidgetBridge.h"

QImage RenderControl(TWinControl* control) {
  HWND handle = control->Handle();
  QCoreApplication::processEvents();
  handle->PaintNow();
  return handle->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage RenderForm(TCustomForm* form) {
  const QImage client = RenderControl(form);
  // The widget draws the menu bar itself; the rest of the frame is drawn here.
  const TRect frame = form->WindowManagerFrame();
  QImage image(client.width() + frame.Left + frame.Right,
               client.height() + frame.Top + frame.Bottom, QImage::Format_RGB32);
  image.fill(ColorToQColor(clBtnFace));
  QPainter p(&image);
  // The left frame width doubles as the border thickness, so taking it from the top leaves the
  // caption height: a top of 22 and a left of 3 give 19, and a 12-pixel font.
  const int caption = frame.Top - frame.Left;
  if (caption > 0) {
    const QRect bar(frame.Left, frame.Left, image.width() - frame.Left - frame.Right, caption);
    p.fillRect(bar, ColorToQColor(clActiveCaption));
    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(9, caption - 7));
    font.setBold(true);
    p.setFont(font);
    p.setPen(ColorToQColor(clCaptionText));
    p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               ToQString(form->Caption()));
  }
  p.setPen(ColorToQColor(clBtnShadow));
  // A one-pixel outline from drawRect reaches one past the given size, hence the -1.
  p.drawRect(image.rect().adjusted(0, 0, -1, -1));
  p.drawImage(frame.Left, frame.Top, client);
  return image;
}

bool SavePng(const QImage& image, const std::string& path) {
  return image.save(QString::fromStdString(path), "PNG");
}

int CountDarkPixels(const QImage& image, const QRect& rect, int threshold) {
  int count = 0;
  // Clipping keeps pixel() inside the image; a rect wholly outside it counts 0.
  const QRect r = rect & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) < threshold)
        ++count;
  return count;
}

std::string RenderPath(const std::string& fileName) {
  const auto dir = std::filesystem::path(ORVEK_BINARY_DIR) / "ui-renders";
  std::filesystem::create_directories(dir);
  return (dir / fileName).string();
}
