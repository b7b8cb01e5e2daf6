/*
 * Keeps a list of equally sized 32-bit images whose masks are folded into the alpha channel when
 * they are added, so later steps need only the alpha. Bitmaps come in through Add or AddMasked,
 * which both build a mask image and hand it to AddImages for cutting into pieces. Drawing reads
 * the stored images, greying or blending copies and leaving the list as it was. Changes to the
 * images or the background colour end in Change, which tells the registered links and then
 * OnChange, or only notes the change while an update is open. Lists and links point at each other,
 * so each side's destructor undoes the tie.
 */
#include "platform/ui/ImgList.h"

#include <QPainter>

#include <algorithm>

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"

// ---------------------------------------------------------------------------
// TChangeLink

TChangeLink::~TChangeLink() {
  if (FSender)
    FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange)
    OnChange(FSender);
}

// ---------------------------------------------------------------------------
// TCustomImageList

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::TCustomImageList(Integer width, Integer height) : TComponent(nullptr) {
  FWidth = width;
  FHeight = height;
}

// Links may outlive the list. Clearing their sender keeps their own destructors from calling back
// into a list that is gone.
TCustomImageList::~TCustomImageList() {
  for (TChangeLink* link : FLinks)
    link->FSender = nullptr;
}

// Copies the images and their settings, but not the links or OnChange: the listeners stay with
// this list and hear of the new content through Change. A source that is not an image list is left
// to the base class.
void TCustomImageList::Assign(TPersistent* source) {
  auto* list = dynamic_cast<TCustomImageList*>(source);
  if (!list) {
    TComponent::Assign(source);
    return;
  }
  FWidth = list->FWidth;
  FHeight = list->FHeight;
  FBkColor = list->FBkColor;
  FBlendColor = list->FBlendColor;
  FMasked = list->FMasked;
  FDrawingStyle = list->FDrawingStyle;
  FImages = list->FImages;
  Change();
}

void TCustomImageList::SetWidth(Integer value) {
  SetSize(value, FHeight);
}

void TCustomImageList::SetHeight(Integer value) {
  SetSize(FWidth, value);
}

// The same size returns early and keeps the images; a different one empties the list, since stored
// pieces were cut to the old size.
void TCustomImageList::SetSize(Integer width, Integer height) {
  if (width == FWidth && height == FHeight)
    return;
  // At least 1, because AddImages divides by the width.
  FWidth = std::max(1, width);
  FHeight = std::max(1, height);
  Clear();
}

void TCustomImageList::SetBkColor(TColor value) {
  if (FBkColor == value)
    return;
  FBkColor = value;
  Change();
}

// Methods that change an entry throw on a bad index, while Image, Draw and GetBitmap quietly give
// or do nothing.
void TCustomImageList::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count())
    throw EInvalidOperation("Invalid image list index " + IntToStr(index));
}

namespace {

// The bitmap as a 32-bit image (an empty bitmap gives a null image).
QImage BitmapImage(TBitmap* bitmap) {
  if (!bitmap || bitmap->Empty())
    return QImage();
  return bitmap->Image().convertToFormat(QImage::Format_ARGB32);
}

// A mask image: white where the image is left out.
QImage MaskOfColor(const QImage& image, TColor maskColor) {
  QImage mask(image.size(), QImage::Format_RGB32);
  mask.fill(Qt::black);
  if (maskColor == clNone || image.isNull())
    return mask;
  // Only the colour bits are compared below, so alpha plays no part in the match.
  QRgb key;
  if (maskColor == clDefault)
    key = image.pixel(0, image.height() - 1);
  else
    key = ColorToQColor(maskColor).rgb();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF))
        mask.setPixel(x, y, qRgb(255, 255, 255));
  return mask;
}

}  // namespace

// Cuts the picture into pieces from left to right and returns the index of the first, or -1 for a
// null picture. With a width of 16, a picture 40 wide gives 40 / 16 = 2 pieces and its last 8
// columns are dropped; one 10 wide still gives 1 piece, whose right 6 columns stay transparent.
Integer TCustomImageList::AddImages(const QImage& image, const QImage& mask) {
  if (image.isNull())
    return -1;
  const Integer first = Count();
  const Integer pieces = std::max(1, image.width() / FWidth);
  for (Integer i = 0; i < pieces; ++i) {
    QImage piece(FWidth, FHeight, QImage::Format_ARGB32);
    piece.fill(Qt::transparent);
    for (int y = 0; y < std::min(FHeight, image.height()); ++y)
      for (int x = 0; x < FWidth && i * FWidth + x < image.width(); ++x) {
        const int sx = i * FWidth + x;
        // Mask greys are cut at the middle: 128 and lighter leave the pixel out. With FMasked off
        // the mask is ignored.
        const bool leftOut = FMasked && !mask.isNull() && qGray(mask.pixel(sx, y)) >= 128;
        // Kept pixels become fully opaque, whatever alpha the bitmap carried.
        if (!leftOut)
          piece.setPixel(x, y, image.pixel(sx, y) | 0xFF000000u);
      }
    FImages.push_back(piece);
  }
  Change();
  return first;
}

Integer TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  const QImage picture = BitmapImage(image);
  QImage maskImage = BitmapImage(mask);
  // Without a mask an all-black one is used, which keeps every pixel.
  if (maskImage.isNull())
    maskImage = MaskOfColor(picture, clNone);
  return AddImages(picture, maskImage);
}

Integer TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  const QImage picture = BitmapImage(image);
  return AddImages(picture, MaskOfColor(picture, maskColor));
}

// Adds the new image at the end, copies it over the old entry and cuts the tail off again. The
// open update holds back the notice from Add, so listeners never see the longer list.
void TCustomImageList::Replace(Integer index, TBitmap* image, TBitmap* mask) {
  CheckIndex(index);
  BeginUpdate();
  const Integer added = Add(image, mask);
  if (added >= 0) {
    FImages[index] = FImages[added];
    // Drops every piece just added; from a wide bitmap only the first is used.
    FImages.resize(added);
  }
  FChanged = true;
  EndUpdate();
}

void TCustomImageList::ReplaceMasked(Integer index, TBitmap* image, TColor maskColor) {
  CheckIndex(index);
  BeginUpdate();
  const Integer added = AddMasked(image, maskColor);
  if (added >= 0) {
    FImages[index] = FImages[added];
    FImages.resize(added);
  }
  FChanged = true;
  EndUpdate();
}

void TCustomImageList::Delete(Integer index) {
  CheckIndex(index);
  FImages.erase(FImages.begin() + index);
  Change();
}

void TCustomImageList::Clear() {
  FImages.clear();
  Change();
}

// newIndex is the place after removal: moving 0 to 2 in A B C D gives B C A D.
void TCustomImageList::Move(Integer curIndex, Integer newIndex) {
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  QImage image = FImages[curIndex];
  FImages.erase(FImages.begin() + curIndex);
  FImages.insert(FImages.begin() + newIndex, image);
  Change();
}

QImage TCustomImageList::Image(Integer index) const {
  if (index < 0 || index >= Count())
    return QImage();
  return FImages[index];
}

QImage TCustomImageList::DisabledImage(Integer index) const {
  const QImage image = Image(index);
  if (image.isNull())
    return image;
  // The classic embossed look: the shape in the highlight colour one pixel
  // down and right, and in the shadow colour over it, where the image is
  // dark enough to be part of the drawing.
  QImage shape(image.size(), QImage::Format_ARGB32);
  shape.fill(Qt::transparent);
  const QRgb shadow = ColorToQColor(clBtnShadow).rgb();
  const QRgb highlight = ColorToQColor(clBtnHighlight).rgb();
  QImage result(image.size(), QImage::Format_ARGB32);
  result.fill(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qAlpha(p) == 0 || qGray(p) >= 192)
        continue;
      if (x + 1 < image.width() && y + 1 < image.height())
        result.setPixel(x + 1, y + 1, highlight);
      shape.setPixel(x, y, shadow);
    }
  QPainter painter(&result);
  // Painted last, so shadow covers highlight where the two overlap.
  painter.drawImage(0, 0, shape);
  return result;
}

void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled) {
  Draw(canvas, x, y, index, FDrawingStyle, itImage, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index,
                            TDrawingStyle style, TImageType type, bool enabled) {
  if (index < 0 || index >= Count() || !canvas)
    return;
  QImage image = enabled ? FImages[index] : DisabledImage(index);
  // The mask view is black where the image has pixels and white elsewhere, all opaque.
  if (type == itMask) {
    QImage mask(image.size(), QImage::Format_ARGB32);
    for (int py = 0; py < image.height(); ++py)
      for (int px = 0; px < image.width(); ++px)
        mask.setPixel(px, py, qAlpha(image.pixel(px, py)) ? 0xFF000000u : 0xFFFFFFFFu);
    image = mask;
  }
  QPainter* painter = canvas->Painter();
  const QRect target(x, y, FWidth, FHeight);
  if (FBkColor != clNone && style != dsTransparent)
    painter->fillRect(target, ColorToQColor(FBkColor));
  painter->drawImage(target.topLeft(), image);
  if ((style == dsSelected || style == dsFocus) && FBlendColor != clNone) {
    // Selected images are blended half with the blend colour where they
    // have pixels.
    QImage blend = image;
    QPainter p(&blend);
    // SourceAtop keeps the image's own alpha, so transparent pixels take no tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor color = ColorToQColor(FBlendColor);
    // Of 255, 128 is about half and 64, for dsFocus, about a quarter.
    color.setAlpha(style == dsSelected ? 128 : 64);
    p.fillRect(blend.rect(), color);
    p.end();
    painter->drawImage(target.topLeft(), blend);
  }
}

void TCustomImageList::GetBitmap(Integer index, TBitmap* image) {
  if (!image || index < 0 || index >= Count())
    return;
  QImage result(FWidth, FHeight, QImage::Format_RGB32);
  result.fill(ColorToQColor(FBkColor == clNone ? clBtnFace : FBkColor));
  QPainter p(&result);
  p.drawImage(0, 0, FImages[index]);
  p.end();
  image->SetImage(result);
}

// A link belongs to one list at a time, so it leaves its former list first. Null and already
// registered links are ignored.
void TCustomImageList::RegisterChanges(TChangeLink* link) {
  if (!link || std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
    return;
  if (link->FSender)
    link->FSender->UnRegisterChanges(link);
  link->FSender = this;
  FLinks.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
  if (link && link->FSender == this)
    link->FSender = nullptr;
}

// Updates nest: only the call that brings the count to 0 sends the notice, once for however many
// changes were held back.
void TCustomImageList::EndUpdate() {
  if (FUpdateCount > 0)
    --FUpdateCount;
  if (FUpdateCount == 0 && FChanged) {
    FChanged = false;
    Change();
  }
}

void TCustomImageList::Change() {
  if (FUpdateCount > 0) {
    FChanged = true;
    return;
  }
  // Runs over a copy, since a handler may register or unregister links and so alter FLinks during
  // the loop.
  for (TChangeLink* link : std::vector<TChangeLink*>(FLinks))
    link->Change();
  if (OnChange)
    OnChange(this);
}
