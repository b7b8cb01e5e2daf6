// The drawing routines that the data grid's painters share: cell texts,
// texts turned by 90 degrees, images, and the image lists of the indicator
// column and of the sort markers. The grid's own drawing methods (check
// boxes, in-cell buttons, frames, blob data) are members of the grid.
#pragma once

#include "platform/ui/Graphics.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

// Images of the indicator list.
enum class TIndicatorImageXo {
  iiArrow,
  iiEdit,
  iiInsert,
  iiMultiDot,
  iiMultiArrow,
  iiArrowOnWindow,
  iiArrowOnSearch
};
// Images of the sort-marker list.
enum class TSortMarkerImageXo { smiDown, smiUp, smiDropDown, smiDownSecondary, smiUpSecondary };

TCustomImageList* GridIndicatorImages();
TCustomImageList* GridSortMarkerImages();
// Rebuilds the arrow on the incremental-search background (after a change
// of the system colours).
void RebuildSearchArrowImage();

// The colours of the incremental-search overlay.
constexpr TColor IncSearchBackColor = clYellow;
constexpr TColor IncSearchFontColor = clBlack;

// Writes Text into ARect with the alignment, layout, margins, word wrap,
// end ellipsis and shifts; Opaque fills ARect with the brush first.
void DrawCellText(TCanvas* canvas, const TRect& rect, bool opaque, bool rightToLeft,
                  Integer shiftRight, Integer shiftLeft, bool endEllipsis, bool wordWrap,
                  TTextLayout layout, TAlignment alignment, const AnsiString& text, Integer marginY,
                  Integer marginX);

// Writes (or with calcOnly only measures) Text turned by 90 degrees, running
// from bottom to top; answers its extent along the line.
Integer WriteVerticalText(TCanvas* canvas, const TRect& rect, bool opaque, bool calcOnly,
                          bool endEllipsis, TTextLayout layout, TAlignment alignment,
                          const AnsiString& text, Integer marginY, Integer marginX);

// A font like Font turned by 90 degrees ("Default" becomes "MS Sans Serif").
void MakeVerticalFont(const TFont* font, TFont* result);

// Places image ImageIndex of Images (or Graphic without Images) in ARect,
// clipped to ARect when it does not fit; nothing when ClipRect and ARect do
// not meet.
void DrawCellImage(TCustomImageList* images, TGraphic* graphic, TCanvas* canvas,
                   const TRect& clipRect, TAlignment alignment, Integer offsetX, Integer imageIndex,
                   const TRect& rect);

// Shrinks a rectangle to the check-box size, centred; a side smaller than
// the check box keeps its size.
void CenterCheckBoxRect(TRect& rect);

// The rectangle a picture of size W x H takes when it is fitted into the
// cell: scaled down keeping its aspect ratio, centred.
TRect FitPictureRect(const TRect& cell, Integer width, Integer height);
