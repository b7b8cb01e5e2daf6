// Renders a control or a form offscreen into an image, so that tests can
// probe pixels and a person can look at the PNG. A form gets a drawn frame
// with its caption (the window manager's part is not in the widget).
#pragma once

#include <QImage>
#include <QRect>

#include <string>

class TWinControl;
class TCustomForm;

// The control's window as it shows now (border, scroll bars and children
// included); the window is created and painted first.
QImage RenderControl(TWinControl* control);
// The form with a frame and a caption bar drawn around its client area.
QImage RenderForm(TCustomForm* form);
// Writes the image as PNG; false when the file cannot be written.
bool SavePng(const QImage& image, const std::string& path);
// The path of a picture in the build folder's "ui-renders" (made on demand).
std::string RenderPath(const std::string& fileName);
// Number of pixels in rect darker than the threshold (0..255 luminance).
int CountDarkPixels(const QImage& image, const QRect& rect, int threshold = 128);
