// The picture files of the table-based exports: the format choice and its
// extension, saving a bitmap in each format, the GIF89a writer, and two file
// utilities of the document exports.
#pragma once

#include "platform/runtime/Streams.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Graphics.h"

enum class TktxPictureType { gpPNG, gpBMP, gpEMF, gpWMF, gpJPG, gpGIF };
RUNTIME_ENUM_TYPE(TktxPictureType, gpPNG, gpBMP, gpEMF, gpWMF, gpJPG, gpGIF)
using enum TktxPictureType;

// "png", "bmp", "emf", "wmf", "jpg", "gif"; empty for any other value.
AnsiString PictureTypeExt(TktxPictureType pictureType);
// Writes the bitmap in the format. PNG and BMP pictures are drawn over the
// key colour $123456, which the PNG names as its transparent colour. The
// metafiles (a placeable one for gpWMF) hold the pixels in one stretched
// bitmap record; a side of a gpWMF picture above 32767 raises ERangeError.
void SaveGraphicAs(TBitmap* bitmap, TStream* stream, TktxPictureType pictureType);
void SaveGraphicToFile(TBitmap* bitmap, const AnsiString& fileName, TktxPictureType pictureType);
// Any graphic at its own size, drawn into a bitmap first: over the key colour
// for PNG and BMP, over white for the other formats.
void SaveGraphicAs(TGraphic* graphic, TStream* stream, TktxPictureType pictureType);
void SaveGraphicToFile(TGraphic* graphic, const AnsiString& fileName, TktxPictureType pictureType);
// Writes the bitmap as a GIF89a file with a 256-entry colour table, after
// converting it to 8 bits per pixel. Sizes above 65535 raise ERangeError.
void WriteGif(TStream* stream, TBitmap* bitmap);
// Deletes the folder with everything in it; errors are ignored.
void DeleteFolderTree(const AnsiString& folder);
// The MIME type of a file extension (".png"); empty when unknown.
AnsiString ContentTypeOf(const AnsiString& extension);

// The colour that stands for "no picture here" in PNG and BMP files.
inline constexpr TColor PictureKeyColor = TColor(0x123456);
