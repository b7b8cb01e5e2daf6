// Reading the Windows metafile formats into a TMetafile: enhanced (EMF) and
// old-style (WMF, with or without the placeable header) pictures of reports.
//
// Played back: the mapping (window and viewport origin and extent), pens,
// solid and hollow brushes, fonts (with the stock objects), lines, polylines,
// polygons, rectangles, ellipses, text (EMF in UTF-16, WMF in Windows-1251),
// text and background colours and the background mode. Other records are
// skipped; a record that runs past the end of the data ends the picture.
#pragma once

#include <QByteArray>

#include "platform/ui/Graphics.h"

// Records the picture in data into the metafile; false (the metafile left
// as it was) when data is neither EMF nor WMF.
bool LoadWindowsMetafile(TMetafile* metafile, const QByteArray& data);
