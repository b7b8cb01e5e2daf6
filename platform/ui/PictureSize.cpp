/*
 * Judges a declared picture size by each side and by their product, answering empty text or a
 * refusal.
 */
#include "platform/ui/PictureSize.h"

#include "platform/runtime/Format.h"
#include "platform/ui/Graphics.h"

AnsiString PictureSizeRefusal(Int64 width, Int64 height) {
  if (width <= kMostPictureSide && height <= kMostPictureSide &&
      width * height <= kMostPicturePixels)
    return "";
  return Format("Рисунок размером %d x %d слишком велик для отчёта"_a, {width, height});
}
