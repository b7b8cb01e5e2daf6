// The one size limit every reader of pictures applies (kMostPictureSide and
// kMostPicturePixels of Graphics.h), with the one text that refuses.
#pragma once

#include "platform/runtime/System.h"

// Why a picture declaring the size cannot be taken, in Russian; empty when
// it fits. Asked before the pixels are read: a small file may declare
// gigabytes.
AnsiString PictureSizeRefusal(Int64 width, Int64 height);
