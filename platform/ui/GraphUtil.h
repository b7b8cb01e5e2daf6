// Device-context functions over canvases: edges and frame controls, focus
// rectangles, block transfers with raster operations, regions, mapping and
// the GDI-style object functions.
#pragma once

#include <vector>

#include "platform/ui/Graphics.h"

// --- edges -----------------------------------------------------------------
enum : Cardinal {
  BDR_RAISEDOUTER = 0x1,
  BDR_SUNKENOUTER = 0x2,
  BDR_RAISEDINNER = 0x4,
  BDR_SUNKENINNER = 0x8,
  BDR_OUTER = 0x3,
  BDR_INNER = 0xC,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
  EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
  EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER
};
enum : Cardinal {
  BF_LEFT = 0x1,
  BF_TOP = 0x2,
  BF_RIGHT = 0x4,
  BF_BOTTOM = 0x8,
  BF_TOPLEFT = BF_TOP | BF_LEFT,
  BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
  BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
  BF_MIDDLE = 0x800,
  BF_SOFT = 0x1000,
  BF_ADJUST = 0x2000,
  BF_FLAT = 0x4000,
  BF_MONO = 0x8000
};
// Draws the edges of rect; with BF_ADJUST rect shrinks by them.
bool DrawEdge(HDC dc, TRect& rect, Cardinal edge, Cardinal flags);

// --- frame controls ----------------------------------------------------------
enum : Cardinal { DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : Cardinal {
  DFCS_BUTTONCHECK = 0x0,
  DFCS_BUTTONRADIOIMAGE = 0x1,
  DFCS_BUTTONRADIOMASK = 0x2,
  DFCS_BUTTONRADIO = 0x4,
  DFCS_BUTTON3STATE = 0x8,
  DFCS_BUTTONPUSH = 0x10,
  DFCS_CAPTIONCLOSE = 0x0,
  DFCS_CAPTIONMIN = 0x1,
  DFCS_CAPTIONMAX = 0x2,
  DFCS_CAPTIONRESTORE = 0x3,
  DFCS_MENUARROW = 0x0,
  DFCS_MENUCHECK = 0x1,
  DFCS_MENUBULLET = 0x2,
  DFCS_SCROLLUP = 0x0,
  DFCS_SCROLLDOWN = 0x1,
  DFCS_SCROLLLEFT = 0x2,
  DFCS_SCROLLRIGHT = 0x3,
  DFCS_SCROLLCOMBOBOX = 0x5,
  DFCS_SCROLLSIZEGRIP = 0x8,
  DFCS_INACTIVE = 0x100,
  DFCS_PUSHED = 0x200,
  DFCS_CHECKED = 0x400,
  DFCS_TRANSPARENT = 0x800,
  DFCS_HOT = 0x1000,
  DFCS_ADJUSTRECT = 0x2000,
  DFCS_FLAT = 0x4000,
  DFCS_MONO = 0x8000
};
bool DrawFrameControl(HDC dc, TRect& rect, Cardinal type, Cardinal state);

// The dotted XOR focus rectangle; drawing it twice restores the pixels.
bool DrawFocusRect(HDC dc, const TRect& rect);
// Fills rect with a solid brush of the colour; the canvas keeps that brush.
void FillSolidRect(TCanvas* canvas, const TRect& rect, TColor color);

// --- block transfers -------------------------------------------------------
// Any ternary raster operation works when the destination paints on an
// image (bitmaps, memory device contexts); on other devices the copy and
// the common binary operations work. The source may be nullptr for
// operations that do not read it.
bool BitBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC src, Integer xSrc,
            Integer ySrc, Cardinal rop);
bool StretchBlt(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC src,
                Integer xSrc, Integer ySrc, Integer srcWidth, Integer srcHeight, Cardinal rop);
// Combines the destination with the current brush (PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS, WHITENESS).
bool PatBlt(HDC dc, Integer x, Integer y, Integer width, Integer height, Cardinal rop);
// Blends the source rectangle over the destination (stretched to fit): the
// source weighs SourceConstantAlpha / 255, and with AC_SRC_ALPHA each source
// pixel's own alpha too. The source must paint on an image.
constexpr Byte AC_SRC_OVER = 0x00;
constexpr Byte AC_SRC_ALPHA = 0x01;
struct TBlendFunction {
  Byte BlendOp = AC_SRC_OVER;
  Byte BlendFlags = 0;
  Byte SourceConstantAlpha = 255;
  Byte AlphaFormat = 0;
};
bool AlphaBlend(HDC dest, Integer x, Integer y, Integer width, Integer height, HDC src,
                Integer xSrc, Integer ySrc, Integer srcWidth, Integer srcHeight,
                const TBlendFunction& blend);
enum : Integer { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
// Stretching always picks the nearest pixel.
Integer SetStretchBltMode(HDC dc, Integer mode);

// A memory device context: a canvas that paints on the bitmap selected into
// it (SelectObject).
class TMemoryDC : public TCanvas {
  RUNTIME_CLASS(TMemoryDC, TCanvas)
 public:
  TMemoryDC();
  ~TMemoryDC() override;
  // Selects a bitmap to paint on; returns the previous one.
  TBitmap* SelectBitmap(TBitmap* bitmap);
  TBitmap* Bitmap() const { return FBitmap; }

 protected:
  void CreateHandle() override;
  void FreeHandle() override;

 private:
  TBitmap* FBitmap;
  std::unique_ptr<TBitmap> FDefault;
};
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, Integer width, Integer height);

// --- objects -----------------------------------------------------------------
enum : Integer {
  PS_SOLID = 0,
  PS_DASH = 1,
  PS_DOT = 2,
  PS_DASHDOT = 3,
  PS_DASHDOTDOT = 4,
  PS_NULL = 5,
  PS_INSIDEFRAME = 6
};
enum : Cardinal {
  PS_ENDCAP_ROUND = 0x0,
  PS_ENDCAP_SQUARE = 0x100,
  PS_ENDCAP_FLAT = 0x200,
  PS_COSMETIC = 0x0,
  PS_GEOMETRIC = 0x10000
};
enum : Integer {
  HS_HORIZONTAL = 0,
  HS_VERTICAL = 1,
  HS_FDIAGONAL = 2,
  HS_BDIAGONAL = 3,
  HS_CROSS = 4,
  HS_DIAGCROSS = 5
};
enum : Integer {
  R2_BLACK = 1,
  R2_NOTMERGEPEN,
  R2_MASKNOTPEN,
  R2_NOTCOPYPEN,
  R2_MASKPENNOT,
  R2_NOT,
  R2_XORPEN,
  R2_NOTMASKPEN,
  R2_MASKPEN,
  R2_NOTXORPEN,
  R2_NOP,
  R2_MERGENOTPEN,
  R2_COPYPEN,
  R2_MERGEPENNOT,
  R2_MERGEPEN,
  R2_WHITE
};
HPEN CreatePen(Integer style, Integer width, TColor color);
// style: PS_* or-ed with PS_ENDCAP_* and PS_GEOMETRIC.
HPEN ExtCreatePen(Cardinal style, Integer width, TColor color);
HBRUSH CreateSolidBrush(TColor color);
HBRUSH CreateHatchBrush(Integer hatch, TColor color);
HFONT CreateFontIndirect(const TLogFont& logFont);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes an object created by a Create* function.
bool DeleteObject(HGDIOBJ object);
Integer SetROP2(HDC dc, Integer mode);
Integer GetROP2(HDC dc);

// --- regions ---------------------------------------------------------------
enum : Integer { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : Integer { ALTERNATE = 1, WINDING = 2 };
HRGN CreateRectRgn(Integer left, Integer top, Integer right, Integer bottom);
HRGN CreateRectRgnIndirect(const TRect& rect);
HRGN CreateEllipticRgn(Integer left, Integer top, Integer right, Integer bottom);
HRGN CreatePolygonRgn(const TPoint* points, Integer count, Integer fillMode);
// dest = src1 (op) src2; returns the kind of the result.
Integer CombineRgn(HRGN dest, HRGN src1, HRGN src2, Integer mode);
bool PtInRegion(HRGN region, Integer x, Integer y);
Integer GetRgnBox(HRGN region, TRect* rect);
Integer OffsetRgn(HRGN region, Integer dx, Integer dy);
// Selects a copy of the region (device pixels) as the clip; nullptr removes it.
Integer SelectClipRgn(HDC dc, HRGN region);
// 1 and a copy of the clip in region, 0 when nothing clips.
Integer GetClipRgn(HDC dc, HRGN region);
Integer GetClipBox(HDC dc, TRect* rect);
Integer IntersectClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
Integer ExcludeClipRect(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
bool RectVisible(HDC dc, const TRect& rect);
bool FillRgn(HDC dc, HRGN region, HBRUSH brush);
bool FrameRgn(HDC dc, HRGN region, HBRUSH brush, Integer width, Integer height);

// --- state and mapping -------------------------------------------------------
Integer SaveDC(HDC dc);
bool RestoreDC(HDC dc, Integer savedDC);
Integer SetMapMode(HDC dc, Integer mode);
Integer GetMapMode(HDC dc);
bool SetWindowOrgEx(HDC dc, Integer x, Integer y, TPoint* old);
bool SetWindowExtEx(HDC dc, Integer cx, Integer cy, TSize* old);
bool SetViewportOrgEx(HDC dc, Integer x, Integer y, TPoint* old);
bool SetViewportExtEx(HDC dc, Integer cx, Integer cy, TSize* old);
bool GetWindowOrgEx(HDC dc, TPoint* point);
bool GetViewportOrgEx(HDC dc, TPoint* point);
bool LPtoDP(HDC dc, TPoint* points, Integer count);
bool DPtoLP(HDC dc, TPoint* points, Integer count);
TColor SetTextColor(HDC dc, TColor color);
TColor GetTextColor(HDC dc);
TColor SetBkColor(HDC dc, TColor color);
TColor GetBkColor(HDC dc);
Integer SetBkMode(HDC dc, Integer mode);
Integer GetBkMode(HDC dc);
Cardinal SetTextAlign(HDC dc, Cardinal align);
Integer SetTextCharacterExtra(HDC dc, Integer extra);

// --- shapes ------------------------------------------------------------------
bool MoveToEx(HDC dc, Integer x, Integer y, TPoint* old);
bool LineTo(HDC dc, Integer x, Integer y);
bool Polyline(HDC dc, const TPoint* points, Integer count);
bool PolyPolyline(HDC dc, const TPoint* points, const Cardinal* counts, Integer polyCount);
bool Polygon(HDC dc, const TPoint* points, Integer count);
bool Rectangle(HDC dc, Integer left, Integer top, Integer right, Integer bottom);
Integer FillRect(HDC dc, const TRect& rect, HBRUSH brush);
Integer FrameRect(HDC dc, const TRect& rect, HBRUSH brush);
bool InvertRect(HDC dc, const TRect& rect);
TColor GetPixel(HDC dc, Integer x, Integer y);
TColor SetPixel(HDC dc, Integer x, Integer y, TColor color);

// --- device capabilities ---------------------------------------------------
enum : Integer {
  HORZSIZE = 4,
  VERTSIZE = 6,
  HORZRES = 8,
  VERTRES = 10,
  BITSPIXEL = 12,
  PLANES = 14,
  NUMCOLORS = 24,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
  PHYSICALWIDTH = 110,
  PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112,
  PHYSICALOFFSETY = 113
};
Integer GetDeviceCaps(HDC dc, Integer index);
