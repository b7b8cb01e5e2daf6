// Colours, the graphics objects (font, pen, brush), the canvas and the
// graphic classes (bitmap, icon, metafile, picture).
//
// A canvas paints through a QPainter. It can be bound for a while to any
// paint device or to a painter that someone else began (a widget's paint
// event, a printer page); a bitmap's canvas paints on the bitmap's QImage.
// Coordinates are logical units mapped to device pixels by the canvas's
// mapping mode; the screen has 96 pixels per inch.
#pragma once

#include <QFont>
#include <QImage>
#include <QPicture>
#include <QRegion>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/Classes.h"

class QPainter;
class QPaintDevice;
class TStream;
class TCanvas;
class TBitmap;
class TGraphic;
struct TFontCache;

// ---------------------------------------------------------------------------
// Colours: $00BBGGRR, or $FF0000nn for system colour nn.

using TColor = Integer;

constexpr TColor RGB(Byte r, Byte g, Byte b) {
  return TColor(r | (g << 8) | (b << 16));
}
constexpr Byte GetRValue(TColor c) {
  return Byte(c & 0xFF);
}
constexpr Byte GetGValue(TColor c) {
  return Byte((c >> 8) & 0xFF);
}
constexpr Byte GetBValue(TColor c) {
  return Byte((c >> 16) & 0xFF);
}

// System colour indices (GetSysColor).
enum : Integer {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
  COLOR_ENDCOLORS = COLOR_MENUBAR
};

constexpr TColor clSystemColor = TColor(0xFF000000u);

constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
constexpr TColor clHotLight = clSystemColor | COLOR_HOTLIGHT;
constexpr TColor clGradientActiveCaption = clSystemColor | COLOR_GRADIENTACTIVECAPTION;
constexpr TColor clGradientInactiveCaption = clSystemColor | COLOR_GRADIENTINACTIVECAPTION;
constexpr TColor clMenuHighlight = clSystemColor | COLOR_MENUHILIGHT;
constexpr TColor clMenuBar = clSystemColor | COLOR_MENUBAR;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Image-list style colour markers.
constexpr TColor CLR_NONE = TColor(0xFFFFFFFFu);
constexpr TColor CLR_DEFAULT = TColor(0xFF000000u);

// The RGB value of a system colour (a fixed light scheme, the same on every
// machine).
TColor GetSysColor(Integer index);
// System colours become their RGB value; clNone and clDefault are returned as
// they are; any other value keeps its low three bytes.
TColor ColorToRGB(TColor color);
// Qt's colour for a TColor (system colours resolved, opaque).
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);
// The nearest colour the device can show: every device here is true colour.
TColor GetNearestColor(TCanvas* dc, TColor color);

// Colour names ("clRed", "clBtnFace" ...) and "$00BBGGRR" numbers.
AnsiString ColorToString(TColor color);
TColor StringToColor(const AnsiString& text);
bool ColorToIdent(TColor color, AnsiString& ident);
bool IdentToColor(const AnsiString& ident, TColor& color);
// Calls proc with every colour name, in the customary order.
void GetColorValues(const std::function<void(const AnsiString&)>& proc);

// ---------------------------------------------------------------------------
// Small geometry helpers.

struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

inline TSize Size(Integer cx, Integer cy) {
  return TSize{cx, cy};
}
inline TRect Bounds(Integer left, Integer top, Integer width, Integer height) {
  return TRect{left, top, left + width, top + height};
}

// ---------------------------------------------------------------------------
// Device-context object handles. A font, pen, brush, bitmap or region can be
// selected into a canvas (SelectObject) and deleted (DeleteObject).

class TGdiObject {
 public:
  virtual ~TGdiObject() = default;
};
using HGDIOBJ = TGdiObject*;
using HFONT = TGdiObject*;
using HPEN = TGdiObject*;
using HBRUSH = TGdiObject*;
using HBITMAP = TGdiObject*;
using HRGN = TGdiObject*;
using HPALETTE = TGdiObject*;
// A device context is a canvas.
using HDC = TCanvas*;

// ---------------------------------------------------------------------------
// Graphics objects.

// Base of font, pen and brush: reports changes through OnChange.
class TGraphicsObject : public TPersistent, public TGdiObject {
  RUNTIME_CLASS(TGraphicsObject, TPersistent)
 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
using enum TFontStyle;

enum class TFontPitch { fpDefault, fpVariable, fpFixed };
using enum TFontPitch;

using TFontCharset = Byte;
enum : Byte {
  ANSI_CHARSET = 0,
  DEFAULT_CHARSET = 1,
  SYMBOL_CHARSET = 2,
  MAC_CHARSET = 77,
  SHIFTJIS_CHARSET = 128,
  HANGEUL_CHARSET = 129,
  GB2312_CHARSET = 134,
  CHINESEBIG5_CHARSET = 136,
  GREEK_CHARSET = 161,
  TURKISH_CHARSET = 162,
  HEBREW_CHARSET = 177,
  ARABIC_CHARSET = 178,
  BALTIC_CHARSET = 186,
  RUSSIAN_CHARSET = 204,
  THAI_CHARSET = 222,
  EASTEUROPE_CHARSET = 238,
  OEM_CHARSET = 255
};

// Text metrics of a font, in pixels (GetTextMetrics).
struct TTextMetric {
  Integer tmHeight = 0;
  Integer tmAscent = 0;
  Integer tmDescent = 0;
  Integer tmInternalLeading = 0;
  Integer tmExternalLeading = 0;
  Integer tmAveCharWidth = 0;
  Integer tmMaxCharWidth = 0;
  Integer tmWeight = 0;
  Integer tmOverhang = 0;
  Integer tmDigitizedAspectX = 96;
  Integer tmDigitizedAspectY = 96;
  Byte tmFirstChar = 0x20;
  Byte tmLastChar = 0xFF;
  Byte tmDefaultChar = 0x3F;
  Byte tmBreakChar = 0x20;
  Byte tmItalic = 0;
  Byte tmUnderlined = 0;
  Byte tmStruckOut = 0;
  // Bit 0 set means a variable-pitch font (the customary inverted sense).
  Byte tmPitchAndFamily = 0;
  Byte tmCharSet = 0;
};

// The description of a font (CreateFontIndirect).
struct TLogFont {
  Integer lfHeight = 0;
  Integer lfWidth = 0;
  // Tenths of a degree, counter-clockwise.
  Integer lfEscapement = 0;
  Integer lfOrientation = 0;
  Integer lfWeight = 400;
  Byte lfItalic = 0;
  Byte lfUnderline = 0;
  Byte lfStrikeOut = 0;
  Byte lfCharSet = DEFAULT_CHARSET;
  Byte lfOutPrecision = 0;
  Byte lfClipPrecision = 0;
  Byte lfQuality = 0;
  Byte lfPitchAndFamily = 0;
  AnsiString lfFaceName;
};

enum : Integer { FW_NORMAL = 400, FW_BOLD = 700 };
enum : Byte { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2 };

class TFont : public TGraphicsObject {
  RUNTIME_CLASS(TFont, TGraphicsObject)
 public:
  TFont();

  void Assign(TPersistent* source) override;

  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& value);
  // Negative: the character height (em) in pixels; positive: the cell height
  // (ascent + descent) in pixels.
  Integer Height() const { return FHeight; }
  void SetHeight(Integer value);
  // Points at PixelsPerInch (96): Size = -Height * 72 / PixelsPerInch.
  Integer Size() const;
  void SetSize(Integer value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset value);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch value);
  // Escapement of the text line in tenths of a degree, counter-clockwise.
  Integer Orientation() const { return FOrientation; }
  void SetOrientation(Integer value);
  Integer PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer value) { FPixelsPerInch = value; }

  // The font as a handle to select into a canvas; it is this object.
  HFONT Handle() { return this; }
  // Takes the name, size, style, charset, pitch and escapement of a font
  // description (the colour stays).
  void SetLogFont(const TLogFont& value);
  TLogFont LogFont() const;

  // Qt's font for this font, resolved through fontconfig, sized in pixels.
  QFont QtFont() const;
  TTextMetric TextMetric() const;

 protected:
  void Changed() override;

 private:
  friend const TFontCache& FontCacheOf(const TFont& font);
  // Resolved Qt font, metrics and glyph data; rebuilt after a change.
  mutable std::shared_ptr<const TFontCache> FCache;
  AnsiString FName;
  Integer FHeight;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  Integer FOrientation = 0;
  Integer FPixelsPerInch = 96;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
using enum TPenStyle;

// How the pen (and brush) combine with the destination (the 16 binary
// raster operations).
enum class TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
using enum TPenMode;

class TPen : public TGraphicsObject {
  RUNTIME_CLASS(TPen, TGraphicsObject)
 public:
  void Assign(TPersistent* source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode value);
  // Square or flat line ends for wide pens (ExtCreatePen end caps).
  bool SquareEnds() const { return FSquareEnds; }
  void SetSquareEnds(bool value);

  HPEN Handle() { return this; }

 private:
  TColor FColor = clBlack;
  Integer FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  bool FSquareEnds = false;
};

enum class TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
using enum TBrushStyle;

class TBrush : public TGraphicsObject {
  RUNTIME_CLASS(TBrush, TGraphicsObject)
 public:
  TBrush();
  ~TBrush() override;

  void Assign(TPersistent* source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle value);
  // A pattern bitmap (the brush keeps its own copy); nullptr for none.
  TBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(TBitmap* value);

  HBRUSH Handle() { return this; }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  std::unique_ptr<TBitmap> FBitmap;
};

// A region of device pixels (CreateRectRgn, CreatePolygonRgn, CombineRgn).
class TRegion : public TGdiObject {
 public:
  TRegion() = default;
  explicit TRegion(const QRegion& region) : Region(region) {}
  QRegion Region;
};

// ---------------------------------------------------------------------------
// Canvas.

// Raster operations of BitBlt, StretchBlt and CopyMode.
using TCopyMode = Cardinal;
constexpr Cardinal SRCCOPY = 0x00CC0020;
constexpr Cardinal SRCPAINT = 0x00EE0086;
constexpr Cardinal SRCAND = 0x008800C6;
constexpr Cardinal SRCINVERT = 0x00660046;
constexpr Cardinal SRCERASE = 0x00440328;
constexpr Cardinal NOTSRCCOPY = 0x00330008;
constexpr Cardinal NOTSRCERASE = 0x001100A6;
constexpr Cardinal MERGECOPY = 0x00C000CA;
constexpr Cardinal MERGEPAINT = 0x00BB0226;
constexpr Cardinal PATCOPY = 0x00F00021;
constexpr Cardinal PATPAINT = 0x00FB0A09;
constexpr Cardinal PATINVERT = 0x005A0049;
constexpr Cardinal DSTINVERT = 0x00550009;
constexpr Cardinal BLACKNESS = 0x00000042;
constexpr Cardinal WHITENESS = 0x00FF0062;
constexpr TCopyMode cmSrcCopy = SRCCOPY, cmSrcPaint = SRCPAINT, cmSrcAnd = SRCAND,
                    cmSrcInvert = SRCINVERT, cmSrcErase = SRCERASE, cmNotSrcCopy = NOTSRCCOPY,
                    cmNotSrcErase = NOTSRCERASE, cmMergeCopy = MERGECOPY, cmMergePaint = MERGEPAINT,
                    cmPatCopy = PATCOPY, cmPatPaint = PATPAINT, cmPatInvert = PATINVERT,
                    cmDstInvert = DSTINVERT, cmBlackness = BLACKNESS, cmWhiteness = WHITENESS;

// Mapping modes.
enum : Integer {
  MM_TEXT = 1,
  MM_LOMETRIC = 2,
  MM_HIMETRIC = 3,
  MM_LOENGLISH = 4,
  MM_HIENGLISH = 5,
  MM_TWIPS = 6,
  MM_ISOTROPIC = 7,
  MM_ANISOTROPIC = 8
};

// Background modes.
enum : Integer { TRANSPARENT = 1, OPAQUE = 2 };

// Text alignment of TextOut/ExtTextOut (SetTextAlign).
enum : Cardinal {
  TA_NOUPDATECP = 0,
  TA_UPDATECP = 1,
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
  TA_RTLREADING = 256
};

// Options of ExtTextOut.
enum : Cardinal { ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10, ETO_RTLREADING = 0x80 };

// Results of clip and region functions.
enum : Integer { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// Options of TCanvas::TextRect.
enum class TTextFormats {
  tfBottom,
  tfCalcRect,
  tfCenter,
  tfEditControl,
  tfEndEllipsis,
  tfPathEllipsis,
  tfExpandTabs,
  tfExternalLeading,
  tfLeft,
  tfModifyString,
  tfNoClip,
  tfNoPrefix,
  tfRight,
  tfRtlReading,
  tfSingleLine,
  tfTop,
  tfVerticalCenter,
  tfWordBreak
};
using TTextFormat = TSet<TTextFormats>;
using enum TTextFormats;

enum class TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStates>;
using enum TCanvasStates;

class TCanvas : public TPersistent {
  RUNTIME_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;

  // --- binding to a paint device -------------------------------------------
  // Paint with a painter that someone else began (a widget's paint event, a
  // printer page) until Detach. The painter's state is saved and restored.
  void Attach(QPainter* painter);
  // Paint on a device with a painter of the canvas's own until Detach.
  void Attach(QPaintDevice* device);
  void Detach();
  bool HandleAllocated() const;
  // The active painter, set up with the current clip and mapping, no
  // antialiasing and plain source-over composition; binds the canvas first
  // (CreateHandle) when it is not bound.
  QPainter* Painter();
  // The device size in pixels (0 x 0 when unbound).
  TSize DeviceSize();
  // The image being painted when the canvas paints on a QImage (bitmaps),
  // else nullptr. Binds the canvas first.
  QImage* DeviceImage();
  // Logical to the painter's device pixels, the attach-time transform
  // included.
  QTransform DeviceTransform() const;

  // --- the customary canvas -----------------------------------------------
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* value) { FFont->Assign(value); }
  TPen* Pen() const { return FPen.get(); }
  void SetPen(TPen* value) { FPen->Assign(value); }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(TBrush* value) { FBrush->Assign(value); }
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint value) { FPenPos = value; }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode value) { FCopyMode = value; }
  // The clip box in logical units; the device bounds when nothing clips.
  TRect ClipRect();
  HDC Handle();

  TColor Pixels(Integer x, Integer y);
  void SetPixels(Integer x, Integer y, TColor color);

  void Lock() { ++FLockCount; }
  void Unlock() { --FLockCount; }
  bool TryLock() {
    Lock();
    return true;
  }
  Integer LockCount() const { return FLockCount; }

  void MoveTo(Integer x, Integer y);
  void LineTo(Integer x, Integer y);
  void Polyline(const std::vector<TPoint>& points);
  void Polyline(const TPoint* points, Integer count);
  void Polygon(const std::vector<TPoint>& points);
  void Polygon(const TPoint* points, Integer count);
  // Draws counts.size() separate polylines from consecutive points.
  void PolyPolyline(const TPoint* points, const Integer* counts, Integer polyCount);
  // Fills and outlines polyCount closed polygons from consecutive points as
  // one shape: where they overlap an even number of times is not filled.
  void PolyPolygon(const TPoint* points, const Integer* counts, Integer polyCount);
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& rect);
  void RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3);
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  void Ellipse(const TRect& rect);
  // The arc of the ellipse in (x1,y1)-(x2,y2) counter-clockwise from the
  // radial through (x3,y3) to the radial through (x4,y4).
  void Arc(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4,
           Integer y4);
  void Pie(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3, Integer x4,
           Integer y4);
  void FillRect(const TRect& rect);
  // Fills rect with brush (the canvas's own brush is left alone).
  void FillRect(const TRect& rect, TBrush* brush);
  void FrameRect(const TRect& rect);
  void FrameRect(const TRect& rect, TBrush* brush);
  // The dotted XOR rectangle of keyboard focus; a second call removes it.
  void DrawFocusRect(const TRect& rect);

  void TextOut(Integer x, Integer y, const AnsiString& text);
  void TextRect(const TRect& rect, Integer x, Integer y, const AnsiString& text);
  // Draws text in rect with the given options (DrawText semantics); with
  // tfCalcRect it only measures and updates rect.
  void TextRect(TRect& rect, AnsiString& text, TTextFormat format);
  TSize TextExtent(const AnsiString& text);
  Integer TextWidth(const AnsiString& text);
  Integer TextHeight(const AnsiString& text);

  void Draw(Integer x, Integer y, TGraphic* graphic);
  void StretchDraw(const TRect& rect, TGraphic* graphic);
  // Copies srcRect of canvas into dest with CopyMode.
  void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& srcRect);

  // --- device-context state ------------------------------------------------
  // SaveDC/RestoreDC: the font, pen, brush, clip, mapping and text state.
  Integer SaveDC();
  bool RestoreDC(Integer savedDC);

  Integer MapMode() const { return FMapMode; }
  Integer SetMapMode(Integer mode);
  TPoint WindowOrg() const { return FWindowOrg; }
  void SetWindowOrg(TPoint value);
  TSize WindowExt() const { return FWindowExt; }
  void SetWindowExt(TSize value);
  TPoint ViewportOrg() const { return FViewportOrg; }
  void SetViewportOrg(TPoint value);
  TSize ViewportExt() const { return FViewportExt; }
  void SetViewportExt(TSize value);
  TPoint LogicalToDevice(TPoint p) const;
  TPoint DeviceToLogical(TPoint p) const;
  // The logical-to-device mapping as a Qt transform.
  QTransform Mapping() const;

  // The clip in device pixels; empty optional-like state when nothing clips.
  bool HasClip() const { return FHasClip; }
  const QRegion& ClipRegion() const { return FClip; }
  // Replaces the clip (device pixels); nullptr removes it.
  Integer SelectClipRegion(const QRegion* region);
  // Combines the clip with a logical rectangle.
  Integer IntersectClipRect(const TRect& rect);
  Integer ExcludeClipRect(const TRect& rect);
  Integer OffsetClipRgn(Integer dx, Integer dy);
  bool RectVisible(const TRect& rect);
  bool PtVisible(Integer x, Integer y);

  TColor TextColor() const { return FTextColor; }
  TColor SetTextColor(TColor value);
  TColor BkColor() const { return FBkColor; }
  TColor SetBkColor(TColor value);
  Integer BkMode() const { return FBkMode; }
  Integer SetBkMode(Integer value);
  Cardinal TextAlign() const { return FTextAlign; }
  Cardinal SetTextAlign(Cardinal value);
  // Extra pixels after each character and distributed over break characters.
  Integer TextCharacterExtra() const { return FCharExtra; }
  Integer SetTextCharacterExtra(Integer value);

  // Text output with optional per-character advances (logical units),
  // ETO_CLIPPED / ETO_OPAQUE with rect.
  bool ExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const AnsiString& text,
                  const Integer* dx);
  bool ExtTextOutW(Integer x, Integer y, Cardinal options, const TRect* rect,
                   const WideString& text, const Integer* dx);

  // Selecting a GDI object copies it into the canvas's font/pen/brush or clip
  // and returns a handle to the previous one (owned by the canvas).
  HGDIOBJ SelectObject(HGDIOBJ object);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Binds the canvas to its device when someone paints on an unbound canvas.
  // The base class cannot bind and raises EInvalidOperation; the canvases of
  // bitmaps, controls and metafiles bind themselves.
  virtual void CreateHandle();
  // Called before the painter goes away (Detach).
  virtual void FreeHandle() {}
  virtual void Changing();
  virtual void Changed();
  // Text output hook for recording canvases: called with the logical origin,
  // the text and the advances (empty when none) of every text output.
  virtual void TextRecorded(TPoint, const WideString&, const std::vector<Integer>&, const TRect*,
                            Cardinal) {}

 private:
  struct TDCState;
  // Sets the text colour and background from a changed font or brush, as a
  // device context does when they are selected.
  void RequiredState(bool font, bool brush);
  void PrepareShape(QPainter& p, bool outline, bool fill);
  void OutputText(QPointF origin, Cardinal options, const TRect* rect, const QString& text,
                  const Integer* dx);
  QPoint ToDevice(TPoint p);

  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  bool FFontDirty = true;
  bool FBrushDirty = true;
  TPoint FPenPos;
  TCopyMode FCopyMode = cmSrcCopy;
  Integer FLockCount = 0;

  QPainter* FPainter = nullptr;
  std::unique_ptr<QPainter> FOwnPainter;
  // The painter's own transform and clip when it was attached: the canvas's
  // device coordinates are the painter's coordinates at that time.
  QTransform FBaseTransform;
  bool FHasBaseClip = false;
  QRegion FBaseClip;

  Integer FMapMode = MM_TEXT;
  TPoint FWindowOrg;
  TSize FWindowExt{1, 1};
  TPoint FViewportOrg;
  TSize FViewportExt{1, 1};
  bool FHasClip = false;
  QRegion FClip;
  TColor FTextColor = clBlack;
  TColor FBkColor = clWhite;
  Integer FBkMode = OPAQUE;
  Cardinal FTextAlign = TA_LEFT | TA_TOP;
  Integer FCharExtra = 0;
  std::vector<std::unique_ptr<TDCState>> FSaved;
  std::vector<std::unique_ptr<TGdiObject>> FSelectedHandles;

  friend class TMetafileCanvas;
};

// Paints with a canvas on a paint device or an active painter for the
// lifetime of the binding.
class TCanvasBinding {
 public:
  TCanvasBinding(TCanvas* canvas, QPainter* painter) : FCanvas(canvas) { canvas->Attach(painter); }
  TCanvasBinding(TCanvas* canvas, QPaintDevice* device) : FCanvas(canvas) {
    canvas->Attach(device);
  }
  ~TCanvasBinding() { FCanvas->Detach(); }
  TCanvasBinding(const TCanvasBinding&) = delete;
  TCanvasBinding& operator=(const TCanvasBinding&) = delete;

 private:
  TCanvas* FCanvas;
};

// ---------------------------------------------------------------------------
// Graphics.

class TGraphic;
// A graphic class for the picture-format registry: its class information and
// a way to create an instance.
struct TGraphicClass {
  TClass Class = nullptr;
  std::function<TGraphic*()> Create;
  explicit operator bool() const { return Class != nullptr; }
};
template <typename T>
TGraphicClass GraphicClassOf() {
  return TGraphicClass{T::StaticClass(), [] { return static_cast<TGraphic*>(new T()); }};
}

class TGraphic : public TPersistent, public TGdiObject {
  RUNTIME_CLASS(TGraphic, TPersistent)
 public:
  virtual bool Empty() const = 0;
  virtual Integer Width() const = 0;
  virtual void SetWidth(Integer value) = 0;
  virtual Integer Height() const = 0;
  virtual void SetHeight(Integer value) = 0;
  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);
  bool Modified() const { return FModified; }
  void SetModified(bool value);

  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  virtual void LoadFromFile(const AnsiString& fileName);
  virtual void SaveToFile(const AnsiString& fileName);

  // Paints the graphic into rect of canvas (what Canvas.Draw/StretchDraw do).
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;

  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
  bool FTransparent = false;
  bool FModified = false;
};

enum class TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};
using enum TPixelFormat;
enum class TTransparentMode { tmAuto, tmFixed };
using enum TTransparentMode;
enum class TBitmapHandleType { bmDIB, bmDDB };
using enum TBitmapHandleType;

class TBitmap;

// The canvas of a bitmap: paints on the bitmap's image.
class TBitmapCanvas : public TCanvas {
  RUNTIME_CLASS(TBitmapCanvas, TCanvas)
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}

 protected:
  void CreateHandle() override;
  void FreeHandle() override;

 private:
  TBitmap* FBitmap;
};

class TBitmap : public TGraphic {
  RUNTIME_CLASS(TBitmap, TGraphic)
 public:
  TBitmap();
  TBitmap(Integer width, Integer height);
  ~TBitmap() override;

  void Assign(TPersistent* source) override;

  bool Empty() const override;
  Integer Width() const override;
  void SetWidth(Integer value) override;
  Integer Height() const override;
  void SetHeight(Integer value) override;
  void SetSize(Integer width, Integer height);

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat value);
  bool Monochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool value) { SetPixelFormat(value ? pf1bit : pfDevice); }
  TBitmapHandleType HandleType() const { return bmDIB; }
  void SetHandleType(TBitmapHandleType) {}

  // The bytes of one row in the layout of the pixel format (pf24bit: B,G,R;
  // pf32bit: B,G,R,A; pf8bit and below: palette indices), top row first.
  void* ScanLine(Integer row);

  // The colour that Draw leaves out when Transparent; tmAuto takes the
  // bottom-left pixel.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode value);

  TCanvas* Canvas();
  HBITMAP Handle() { return this; }
  // Frees what can be rebuilt; the image stays.
  void Dormant() {}
  void FreeImage() {}

  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;

  // The image with every drawing of the canvas flushed.
  const QImage& Image();
  void SetImage(const QImage& image);

  // Binds canvas to the image (one canvas paints on a bitmap at a time) and
  // forgets it again when it lets go.
  void BeginPaint(TCanvas* canvas);
  void PaintEnded(TCanvas* canvas);

 private:
  void EndPaint();
  void ConvertTo(TPixelFormat format);

  QImage FImage;
  // The sides set while the image is empty (one of them still 0).
  TSize FEmptySize{0, 0};
  TPixelFormat FPixelFormat = pfDevice;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  std::unique_ptr<TBitmapCanvas> FCanvas;
  TCanvas* FPaintingCanvas = nullptr;
};

class TIcon : public TGraphic {
  RUNTIME_CLASS(TIcon, TGraphic)
 public:
  TIcon() { FTransparent = true; }

  void Assign(TPersistent* source) override;
  bool Empty() const override { return FImage.isNull(); }
  Integer Width() const override { return FImage.width(); }
  void SetWidth(Integer value) override;
  Integer Height() const override { return FImage.height(); }
  void SetHeight(Integer value) override;

  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;

  const QImage& Image() const { return FImage; }
  void SetImage(const QImage& image);

 private:
  QImage FImage;
};

// One text output recorded by a metafile canvas.
struct TMetafileTextRecord {
  TPoint Origin;            // logical origin passed to the text call
  WideString Text;          // the text as drawn
  std::vector<Integer> Dx;  // per-character advances, empty when none
  TRect Clip;               // the option rectangle, if HasClip
  bool HasClip = false;
  Cardinal Options = 0;  // ETO_* options
  AnsiString FontName;
  Integer FontHeight = 0;
  TFontStyles FontStyle;
  Integer Escapement = 0;
  TColor Color = clBlack;
};

// A recorded picture: its drawing commands (replayed through Qt) and the
// list of its text records.
class TMetafile : public TGraphic {
  RUNTIME_CLASS(TMetafile, TGraphic)
 public:
  TMetafile();
  ~TMetafile() override;

  void Assign(TPersistent* source) override;
  void Clear();

  bool Empty() const override;
  Integer Width() const override { return FWidth; }
  void SetWidth(Integer value) override;
  Integer Height() const override { return FHeight; }
  void SetHeight(Integer value) override;
  // The size in 0.01 mm.
  Integer MMWidth() const;
  void SetMMWidth(Integer value);
  Integer MMHeight() const;
  void SetMMHeight(Integer value);
  bool Enhanced() const { return true; }
  void SetEnhanced(bool) {}

  const std::vector<TMetafileTextRecord>& TextRecords() const { return FTextRecords; }
  const QPicture& Picture() const { return FPicture; }

  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  // Replays the recording scaled into rect.
  void Draw(TCanvas* canvas, const TRect& rect) override;

 private:
  friend class TMetafileCanvas;
  QPicture FPicture;
  std::vector<TMetafileTextRecord> FTextRecords;
  Integer FWidth = 0;
  Integer FHeight = 0;
};

// Records into a metafile: everything drawn on it lands in the metafile when
// the canvas is destroyed. The reference device is the screen (96 dpi).
class TMetafileCanvas : public TCanvas {
  RUNTIME_CLASS(TMetafileCanvas, TCanvas)
 public:
  TMetafileCanvas(TMetafile* metafile, HDC referenceDevice);
  ~TMetafileCanvas() override;

 protected:
  void CreateHandle() override;
  void TextRecorded(TPoint origin, const WideString& text, const std::vector<Integer>& dx,
                    const TRect* rect, Cardinal options) override;

 private:
  TMetafile* FMetafile;
  QPicture FRecording;
  std::vector<TMetafileTextRecord> FTextRecords;
};

// Holds one graphic of any registered kind; loads files by extension.
class TPicture : public TPersistent {
  RUNTIME_CLASS(TPicture, TPersistent)
 public:
  TPicture();
  ~TPicture() override;

  void Assign(TPersistent* source) override;

  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(TGraphic* value);  // copies value
  // The graphic as the kind asked for; replaces a graphic of another kind
  // with an empty one of this kind.
  TBitmap* Bitmap();
  TIcon* Icon();
  TMetafile* Metafile();
  Integer Width() const { return FGraphic ? FGraphic->Width() : 0; }
  Integer Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // Picks the graphic class by the file's extension; EInvalidGraphic for an
  // unknown one.
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName);

  // Registered formats by extension (without the dot, case-insensitive).
  static void RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                 TGraphicClass graphicClass);
  static void UnregisterGraphicClass(TClass graphicClass);
  static TGraphicClass FileFormatClass(const AnsiString& extension);
  // "Description (*.ext)|*.ext|..." for file dialogs.
  static AnsiString GraphicFilter(TClass graphicClass = nullptr);

  TNotifyEvent OnChange;

 protected:
  virtual void Changed(TObject* sender);
  // "Data": the graphic's class name as a short string, then its data (a
  // bitmap and a JPEG image after their 32-bit length).
  void DefineProperties(TFiler* filer) override;

 private:
  void ReadData(TStream* stream);
  void WriteData(TStream* stream);
  template <typename T>
  T* ForceGraphic();
  std::unique_ptr<TGraphic> FGraphic;
};

// A bitmap image read and written through Qt's image formats (JPEG, PNG,
// GIF); drawn like a bitmap.
class TRasterImage : public TGraphic {
  RUNTIME_CLASS(TRasterImage, TGraphic)
 public:
  void Assign(TPersistent* source) override;
  bool Empty() const override { return FImage.isNull(); }
  Integer Width() const override { return FImage.width(); }
  void SetWidth(Integer value) override;
  Integer Height() const override { return FImage.height(); }
  void SetHeight(Integer value) override;

  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;

  const QImage& Image() const { return FImage; }
  void SetImage(const QImage& image);

 protected:
  // The Qt format name used by SaveToStream ("JPG", "PNG", "GIF").
  virtual const char* FormatName() const = 0;

 private:
  QImage FImage;
};

class TJPEGImage : public TRasterImage {
  RUNTIME_CLASS(TJPEGImage, TRasterImage)
 public:
  Integer CompressionQuality = 90;

 protected:
  const char* FormatName() const override { return "JPG"; }
};

class TPngImage : public TRasterImage {
  RUNTIME_CLASS(TPngImage, TRasterImage)
 protected:
  const char* FormatName() const override { return "PNG"; }
};

class TGIFImage : public TRasterImage {
  RUNTIME_CLASS(TGIFImage, TRasterImage)
 protected:
  const char* FormatName() const override { return "GIF"; }
};

RUNTIME_EXCEPTION(EInvalidGraphic, Exception)
RUNTIME_EXCEPTION(EInvalidGraphicOperation, Exception)

// The largest picture a report takes: a side of 16384 pixels (a sheet of
// A3 at 1000 dots per inch) and 64 Mi pixels in all (256 MB at four bytes
// a pixel).
inline constexpr Integer kMostPictureSide = 16384;
inline constexpr Int64 kMostPicturePixels = Int64(64) << 20;
// Reads a picture through Qt's image formats (format nullptr: any); a
// picture declaring a size beyond the largest is refused before its pixels
// are read. EInvalidGraphic, in Russian, for both.
QImage DecodeImage(const QByteArray& data, const char* format);

// Pixels per inch of the screen.
constexpr Integer ScreenPixelsPerInch = 96;
