/*
 * Drawing layer on top of Qt: colours, fonts, pens and brushes that report their changes, a canvas
 * that paints through a QPainter, and the graphics a picture can hold. A drawing call takes its
 * painter from Painter(), which creates the handle on first use and puts clip, transform and modes
 * back to a known state, then sets pen and brush and paints between Changing() and Changed(). Font
 * and brush changes only mark the canvas dirty; RequiredState() carries them into the text and
 * background colours and must run before those are read. A bitmap and its canvas share one QImage,
 * so the canvas is detached before the bitmap replaces its pixels. Pictures look up graphic
 * classes by file extension or by stored class name in two static registries.
 */
#include "platform/ui/Graphics.h"
#include "platform/ui/MetafileFormats.h"
#include "platform/ui/PictureSize.h"

#include <QBuffer>
#include <QDataStream>
#include <QGlyphRun>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Filer.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GraphUtil.h"

// ---------------------------------------------------------------------------
// Colours

namespace {

// A light scheme fixed for every machine, so that painting is the same
// everywhere.
constexpr TColor SysColors[COLOR_ENDCOLORS + 1] = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // background
    RGB(153, 180, 209),  // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(0, 0, 0),        // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // application work space
    RGB(51, 153, 255),   // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(67, 78, 84),     // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // 3D dark shadow
    RGB(227, 227, 227),  // 3D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(0, 0, 0),        // (unused)
    RGB(0, 102, 204),    // hot light
    RGB(185, 209, 234),  // gradient active caption
    RGB(215, 228, 242),  // gradient inactive caption
    RGB(51, 153, 255),   // menu highlight
    RGB(240, 240, 240),  // menu bar
};

struct TColorName {
  TColor Color;
  const char* Name;
};

// Searched from the top in both directions, so where two names share a value, ColorToIdent gives
// the earlier one. GetColorValues reports the names in this order too.
constexpr TColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

}  // namespace

// The table has COLOR_ENDCOLORS + 1 entries, so the upper bound is included. An index outside it
// gives 0, which is black.
TColor GetSysColor(Integer index) {
  if (index < 0 || index > COLOR_ENDCOLORS)
    return 0;
  return SysColors[index];
}

// A negative colour is a reference to a system colour, with the index in its low byte: a low byte
// of 15 yields entry 15 of SysColors, the button face, RGB(240, 240, 240). Other values lose
// whatever lies above their 24 colour bits. clNone and clDefault come back unchanged, so that
// callers can still tell them from a real colour.
TColor ColorToRGB(TColor color) {
  if (color == clNone || color == clDefault)
    return color;
  if (color < 0)
    return GetSysColor(color & 0xFF);
  return color & 0xFFFFFF;
}

// A QColor has no counterpart for clNone and clDefault, so both paint as black here. Callers that
// must treat them differently have to test for them first.
QColor ColorToQColor(TColor color) {
  TColor rgb = ColorToRGB(color);
  if (rgb == clNone || rgb == clDefault)
    rgb = clBlack;
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& color) {
  return RGB(color.red(), color.green(), color.blue());
}

// Only resolves system colours. The canvas is not consulted, so the answer is the same for every
// device.
TColor GetNearestColor(TCanvas*, TColor color) {
  return ColorToRGB(color);
}

// Compares the raw value, so a system colour is found by its own name and not by the RGB it
// resolves to. On false, ident keeps what it held.
bool ColorToIdent(TColor color, AnsiString& ident) {
  for (const TColorName& entry : ColorNames)
    if (entry.Color == color) {
      ident = entry.Name;
      return true;
    }
  return false;
}

// The case of the letters does not matter. On false, color is left unset, so the result must be
// checked before it is used.
bool IdentToColor(const AnsiString& ident, TColor& color) {
  for (const TColorName& entry : ColorNames)
    if (SameText(ident, entry.Name)) {
      color = entry.Color;
      return true;
    }
  return false;
}

AnsiString ColorToString(TColor color) {
  AnsiString ident;
  if (ColorToIdent(color, ident))
    return ident;
  // The cast through Cardinal keeps a negative colour at eight digits; widened directly to 64 bits
  // it would carry its sign into the upper half. RGB(1, 2, 3) has red in the low byte and becomes
  // "$00030201".
  return "$" + IntToHex(static_cast<Int64>(static_cast<Cardinal>(color)), 8);
}

// The way back from ColorToString: names are tried first, and other text goes to StrToInt, whose
// rules then decide which number forms are accepted and what happens to bad text.
TColor StringToColor(const AnsiString& text) {
  TColor color;
  if (IdentToColor(text, color))
    return color;
  return static_cast<TColor>(StrToInt(text));
}

void GetColorValues(const std::function<void(const AnsiString&)>& proc) {
  for (const TColorName& entry : ColorNames)
    proc(entry.Name);
}

// ---------------------------------------------------------------------------
// Graphics objects

void TGraphicsObject::Changed() {
  if (OnChange)
    OnChange(this);
}

// A negative height means the height of the characters without the internal leading. At 96 pixels
// per inch, 11 pixels are 11 * 72 / 96 = 8.25, which Size() gives as 8 points.
TFont::TFont() : FName("MS Sans Serif"), FHeight(-11) {}

// The resolved font is dropped before the listeners hear of the change, so one that measures text
// straight away resolves the new face and not the old one.
void TFont::Changed() {
  FCache.reset();
  inherited::Changed();
}

void TFont::Assign(TPersistent* source) {
  if (auto* font = dynamic_cast<TFont*>(source)) {
    // The copy resolves to what the source resolves to: a cache of either
    // stays when the face does not change.
    const bool sameFace = FName == font->FName && FHeight == font->FHeight &&
                          FStyle == font->FStyle && FCharset == font->FCharset &&
                          FPitch == font->FPitch && FOrientation == font->FOrientation &&
                          FPixelsPerInch == font->FPixelsPerInch;
    // Fetched before the fields are overwritten and before Changed(), which drops FCache. The
    // source's cache comes first; without one, our own is kept if all fields that choose the face
    // are equal. The colour is not among them.
    const auto cache = font->FCache ? font->FCache : (sameFace ? FCache : nullptr);
    FName = font->FName;
    FHeight = font->FHeight;
    FStyle = font->FStyle;
    FColor = font->FColor;
    FCharset = font->FCharset;
    FPitch = font->FPitch;
    FOrientation = font->FOrientation;
    FPixelsPerInch = font->FPixelsPerInch;
    Changed();
    // Only now, since Changed() has just cleared it. While the listeners run the font has no cache
    // and would resolve one anew.
    FCache = cache;
    return;
  }
  inherited::Assign(source);
}

// An empty name is ignored, so a font keeps a face name once it has one.
void TFont::SetName(const AnsiString& value) {
  if (value.empty() || value == FName)
    return;
  FName = value;
  Changed();
}

void TFont::SetHeight(Integer value) {
  if (value == FHeight)
    return;
  FHeight = value;
  Changed();
}

// Points from pixels, with the sign turned: a height of -16 at 96 pixels per inch gives 12. A
// positive height, which measures the whole cell, shows as a negative size: 20 gives -15.
Integer TFont::Size() const {
  return -MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(Integer value) {
  SetHeight(-MulDiv(value, FPixelsPerInch, 72));
}

void TFont::SetStyle(TFontStyles value) {
  if (value == FStyle)
    return;
  FStyle = value;
  Changed();
}

void TFont::SetColor(TColor value) {
  if (value == FColor)
    return;
  FColor = value;
  // The colour is not part of the resolved font: the cache stays.
  const auto cache = FCache;
  Changed();
  FCache = cache;
}

void TFont::SetCharset(TFontCharset value) {
  if (value == FCharset)
    return;
  FCharset = value;
  Changed();
}

void TFont::SetPitch(TFontPitch value) {
  if (value == FPitch)
    return;
  FPitch = value;
  Changed();
}

void TFont::SetOrientation(Integer value) {
  if (value == FOrientation)
    return;
  FOrientation = value;
  Changed();
}

// Takes over all fields and then reports once, so no listener sees a half-changed font. Colour and
// pixels per inch are not part of a TLogFont and stay. There is no test for equality: each call
// drops the cache and notifies.
void TFont::SetLogFont(const TLogFont& value) {
  // An empty face name means no wish for one, and the current name stays.
  if (!value.lfFaceName.empty())
    FName = value.lfFaceName;
  FHeight = value.lfHeight;
  TFontStyles style;
  // The font knows only bold or not, so the exact weight is lost: 600 counts as bold and is
  // reported by LogFont() as FW_BOLD.
  if (value.lfWeight >= 600)
    style.Include(fsBold);
  if (value.lfItalic)
    style.Include(fsItalic);
  if (value.lfUnderline)
    style.Include(fsUnderline);
  if (value.lfStrikeOut)
    style.Include(fsStrikeOut);
  FStyle = style;
  FCharset = value.lfCharSet;
  // The pitch sits in the two lowest bits; the family bits above them must be masked off or the
  // cases would not match.
  switch (value.lfPitchAndFamily & 3) {
    case FIXED_PITCH:
      FPitch = fpFixed;
      break;
    case VARIABLE_PITCH:
      FPitch = fpVariable;
      break;
    default:
      FPitch = fpDefault;
  }
  // Only the escapement is read, because the font has one angle for both. LogFont() writes that
  // angle into both fields.
  FOrientation = value.lfEscapement;
  Changed();
}

// Counterpart of SetLogFont. The font keeps no family, so lfPitchAndFamily carries the pitch
// alone.
TLogFont TFont::LogFont() const {
  TLogFont lf;
  lf.lfHeight = FHeight;
  lf.lfEscapement = FOrientation;
  lf.lfOrientation = FOrientation;
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfPitchAndFamily = FPitch == fpFixed      ? FIXED_PITCH
                        : FPitch == fpVariable ? VARIABLE_PITCH
                                               : DEFAULT_PITCH;
  lf.lfFaceName = FName;
  return lf;
}

// Goes through the same cache that TextMetric() and text output use, so that measured and drawn
// text rest on one resolved font.
QFont TFont::QtFont() const {
  return FontCacheOf(*this).Font;
}

TTextMetric TFont::TextMetric() const {
  const TFontCache& cache = FontCacheOf(*this);
  TTextMetric tm;
  tm.tmAscent = cache.Ascent;
  tm.tmDescent = cache.Descent;
  tm.tmHeight = cache.Height();
  tm.tmInternalLeading = cache.InternalLeading;
  tm.tmExternalLeading = cache.ExternalLeading;
  tm.tmAveCharWidth = cache.AveCharWidth;
  tm.tmMaxCharWidth = cache.MaxCharWidth;
  tm.tmWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  tm.tmItalic = FStyle.Contains(fsItalic);
  tm.tmUnderlined = FStyle.Contains(fsUnderline);
  tm.tmStruckOut = FStyle.Contains(fsStrikeOut);
  // The bit works the other way round from what its place suggests: set means variable pitch,
  // clear means fixed.
  tm.tmPitchAndFamily = cache.FixedPitch ? 0 : 1;
  // A font without a charset of its own reports the Russian one, so callers that choose a code
  // page by tmCharSet get a definite answer.
  tm.tmCharSet = FCharset == DEFAULT_CHARSET ? Byte(RUSSIAN_CHARSET) : FCharset;
  return tm;
}

// Writes the fields directly and not through the setters, so that five changes make one
// notification. It is sent even if nothing differs.
void TPen::Assign(TPersistent* source) {
  if (auto* pen = dynamic_cast<TPen*>(source)) {
    FColor = pen->FColor;
    FWidth = pen->FWidth;
    FStyle = pen->FStyle;
    FMode = pen->FMode;
    FSquareEnds = pen->FSquareEnds;
    Changed();
    return;
  }
  inherited::Assign(source);
}

void TPen::SetColor(TColor value) {
  if (value == FColor)
    return;
  FColor = value;
  Changed();
}

// Negative widths are ignored. 0 is accepted and kept as it is; QtPen draws it like 1, as a
// one-pixel line.
void TPen::SetWidth(Integer value) {
  if (value < 0 || value == FWidth)
    return;
  FWidth = value;
  Changed();
}

void TPen::SetStyle(TPenStyle value) {
  if (value == FStyle)
    return;
  FStyle = value;
  Changed();
}

void TPen::SetMode(TPenMode value) {
  if (value == FMode)
    return;
  FMode = value;
  Changed();
}

void TPen::SetSquareEnds(bool value) {
  if (value == FSquareEnds)
    return;
  FSquareEnds = value;
  Changed();
}

TBrush::TBrush() = default;
// Constructor and destructor are defined at a point where TBitmap is a complete type, which
// destroying the owned FBitmap needs.
TBrush::~TBrush() = default;

// The pattern bitmap is copied and not shared, so each brush owns its own and a later change to
// one leaves the other alone.
void TBrush::Assign(TPersistent* source) {
  if (auto* brush = dynamic_cast<TBrush*>(source)) {
    FColor = brush->FColor;
    FStyle = brush->FStyle;
    if (brush->FBitmap) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(brush->FBitmap.get());
    } else {
      FBitmap.reset();
    }
    Changed();
    return;
  }
  inherited::Assign(source);
}

// Setting a colour on a clear brush makes it solid, even if the colour is the one it already has.
// That is why the early return leaves bsClear out: a clear white brush given clWhite must still
// become solid white.
void TBrush::SetColor(TColor value) {
  if (value == FColor && FStyle != bsClear)
    return;
  FColor = value;
  if (FStyle == bsClear)
    FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
  if (value == FStyle)
    return;
  FStyle = value;
  Changed();
}

// Keeps a copy, so the caller goes on owning value and may free it. Null removes the pattern, and
// colour and style count again.
void TBrush::SetBitmap(TBitmap* value) {
  if (value) {
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(value);
  } else {
    FBitmap.reset();
  }
  Changed();
}

// ---------------------------------------------------------------------------
// Canvas

namespace {

// Turns a pen mode into Qt's raster operation, with the pen or brush as source and the canvas as
// destination. The modes that end in the default simply paint over: black and white are handled
// through the colour in ModeColor and PrepareShape, and pmNop by taking pen and brush away.
QPainter::CompositionMode CompositionOf(TPenMode mode) {
  switch (mode) {
    case pmNot:
      return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
      return QPainter::RasterOp_NotSource;
    case pmMergePenNot:
      return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot:
      return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen:
      return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen:
      return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge:
      return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask:
      return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask:
      return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor:
      return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
      return QPainter::RasterOp_NotSourceXorDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

// The colour a pen mode draws with (black and white modes ignore the pen).
QColor ModeColor(TPenMode mode, TColor color) {
  if (mode == pmBlack)
    return Qt::black;
  if (mode == pmWhite)
    return Qt::white;
  return ColorToQColor(color);
}

// Builds the Qt pen for one drawing call. A clear pen and pmNop both yield NoPen, so the calls
// that use it need no test of their own.
QPen QtPen(const TPen& pen) {
  if (pen.Style() == psClear || pen.Mode() == pmNop)
    return QPen(Qt::NoPen);
  QPen qp(ModeColor(pen.Mode(), pen.Color()));
  qp.setJoinStyle(Qt::MiterJoin);
  qp.setCapStyle(pen.SquareEnds() ? Qt::SquareCap : Qt::FlatCap);
  if (pen.Width() <= 1) {
    qp.setWidth(1);
    // Cosmetic keeps the line one device pixel wide however much the canvas mapping scales. A wide
    // pen, below, is scaled along with the drawing.
    qp.setCosmetic(true);
    // Dashes of a thin pen in pixels; a wide pen is always solid.
    switch (pen.Style()) {
      case psDash:
        qp.setDashPattern({18, 6});
        break;
      case psDot:
        qp.setDashPattern({3, 3});
        break;
      case psDashDot:
        qp.setDashPattern({9, 6, 3, 6});
        break;
      case psDashDotDot:
        qp.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
      default:
        break;
    }
  } else {
    qp.setWidth(pen.Width());
  }
  return qp;
}

// The diagonals are mapped crosswise: bsFDiagonal takes Qt's BDiagPattern and bsBDiagonal its
// FDiagPattern. Lining up the names would mirror both hatches.
Qt::BrushStyle HatchOf(TBrushStyle style) {
  switch (style) {
    case bsHorizontal:
      return Qt::HorPattern;
    case bsVertical:
      return Qt::VerPattern;
    case bsFDiagonal:
      return Qt::BDiagPattern;
    case bsBDiagonal:
      return Qt::FDiagPattern;
    case bsCross:
      return Qt::CrossPattern;
    case bsDiagCross:
      return Qt::DiagCrossPattern;
    default:
      return Qt::SolidPattern;
  }
}

// A pattern bitmap wins over colour and style, even over bsClear. An empty bitmap is passed over,
// so the style decides again.
QBrush QtBrush(const TBrush& brush) {
  if (brush.Bitmap() && !brush.Bitmap()->Empty())
    return QBrush(brush.Bitmap()->Image());
  if (brush.Style() == bsClear)
    return QBrush(Qt::NoBrush);
  return QBrush(ColorToQColor(brush.Color()), HatchOf(brush.Style()));
}

// Right and bottom of a TRect lie just outside it. Built from width and height, {10, 10, 20, 20}
// becomes ten pixels wide, and its QRect::right() is 19.
QRect QRectOf(const TRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// Uses left + width and not right(), which names the last pixel inside; with it, each round trip
// through QRectOf would lose a row and a column.
TRect TRectOf(const QRect& r) {
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TRect Normalized(TRect r) {
  if (r.Left > r.Right)
    std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom)
    std::swap(r.Top, r.Bottom);
  return r;
}

Integer RegionKind(const QRegion& region) {
  if (region.isEmpty())
    return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// What SaveDC keeps and RestoreDC brings back. The painter's own settings are absent because
// Painter() derives them from these values on each call.
struct TCanvas::TDCState {
  TFont Font;
  TPen Pen;
  TBrush Brush;
  TPoint PenPos;
  TCopyMode CopyMode;
  Integer MapMode;
  TPoint WindowOrg;
  TSize WindowExt;
  TPoint ViewportOrg;
  TSize ViewportExt;
  bool HasClip;
  QRegion Clip;
  TColor TextColor;
  TColor BkColor;
  Integer BkMode;
  Cardinal TextAlign;
  Integer CharExtra;
};

// The handlers only raise a flag; the colours are derived when something needs them, so a run of
// brush changes costs one update. The pen needs no flag, since it is read afresh for each shape.
TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()) {
  FFont->OnChange = [this](TObject*) { FFontDirty = true; };
  FBrush->OnChange = [this](TObject*) { FBrushDirty = true; };
}

// A painter made here is ended, a borrowed one gets back the state that Attach saved. FreeHandle()
// is left out, unlike in Detach(): from a base class destructor a virtual call no longer reaches
// the derived class. A derived canvas that needs it must detach first, as TMetafileCanvas does.
TCanvas::~TCanvas() {
  if (FPainter) {
    if (FOwnPainter)
      FOwnPainter->end();
    else
      FPainter->restore();
  }
}

// Borrows a painter without owning it; it must stay alive until Detach(). Its current transform
// and clip become the base that later drawing is placed on and held within. The save() here is
// paired with the restore() in Detach() or the destructor.
void TCanvas::Attach(QPainter* painter) {
  Detach();
  FPainter = painter;
  FPainter->save();
  FBaseTransform = painter->worldTransform();
  FHasBaseClip = painter->hasClipping();
  FBaseClip = FHasBaseClip ? painter->clipRegion() : QRegion();
}

// Creates and owns a painter for the whole device, so there is no base offset and no base clip.
void TCanvas::Attach(QPaintDevice* device) {
  Detach();
  FOwnPainter = std::make_unique<QPainter>();
  if (!FOwnPainter->begin(device)) {
    // Dropped before the exception so that the canvas is plainly unattached: FPainter is still
    // null, and Detach() would not clean up a painter left over here.
    FOwnPainter.reset();
    throw EInvalidOperation("Невозможно рисовать на этом устройстве"_a);
  }
  FPainter = FOwnPainter.get();
  FBaseTransform = QTransform();
  FHasBaseClip = false;
  FBaseClip = QRegion();
}

// Does nothing on a canvas that is not attached. FreeHandle() comes first so that the owner, such
// as a bitmap, can forget this canvas; after that the painter is ended or handed back.
void TCanvas::Detach() {
  if (!FPainter)
    return;
  FreeHandle();
  if (FOwnPainter) {
    FOwnPainter->end();
    FOwnPainter.reset();
  } else {
    FPainter->restore();
  }
  FPainter = nullptr;
}

bool TCanvas::HandleAllocated() const {
  return FPainter != nullptr;
}

// A plain canvas has nothing to draw on. Derived canvases attach to their device here, the first
// time a painter is asked for.
void TCanvas::CreateHandle() {
  throw EInvalidOperation("Холст не позволяет рисовать"_a);
}

// The canvas serves as its own device context, so the handle is the canvas itself and lives
// exactly as long.
HDC TCanvas::Handle() {
  if (!FPainter)
    CreateHandle();
  return this;
}

// Rebuilds the whole painter state for each drawing call, so that a translation, clip or XOR mode
// left by the previous one cannot carry over. Whatever a caller sets up, pen and brush included,
// must therefore come after this call and lasts only until the next.
QPainter* TCanvas::Painter() {
  if (!FPainter)
    CreateHandle();
  // CreateHandle() may return without having attached anything, so the pointer is tested again
  // before use.
  if (!FPainter)
    throw EInvalidOperation("Холст не позволяет рисовать"_a);
  QPainter& p = *FPainter;
  // Both clips are held in base coordinates, so they are applied under the base transform, before
  // the logical mapping comes in. Applied after it, they would be scaled and shifted a second
  // time.
  p.setTransform(FBaseTransform);
  if (FHasBaseClip)
    p.setClipRegion(FBaseClip);
  else
    p.setClipping(false);
  // The canvas's own clip can only narrow the base clip. Without a base clip it stands alone, and
  // ReplaceClip also turns clipping on again.
  if (FHasClip)
    p.setClipRegion(FClip, FHasBaseClip ? Qt::IntersectClip : Qt::ReplaceClip);
  // In Qt's order of multiplication the left transform acts first: logical units go through the
  // mapping and then through the base.
  p.setTransform(Mapping() * FBaseTransform);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(1.0);
  p.setBackgroundMode(Qt::TransparentMode);
  return FPainter;
}

// Does not create a handle, so an unattached canvas answers with an empty size.
TSize TCanvas::DeviceSize() {
  if (!FPainter)
    return TSize{};
  QPaintDevice* device = FPainter->device();
  return TSize{device->width(), device->height()};
}

// Pixels can be read directly only where the device is a QImage; a recording, for example, gives
// null, and callers must allow for it.
QImage* TCanvas::DeviceImage() {
  if (!FPainter)
    CreateHandle();
  if (!FPainter || !FPainter->device())
    return nullptr;
  QPaintDevice* device = FPainter->device();
  if (device->devType() != QInternal::Image)
    return nullptr;
  return static_cast<QImage*>(device);
}

QTransform TCanvas::DeviceTransform() const {
  return Mapping() * FBaseTransform;
}

void TCanvas::Changing() {
  if (OnChanging)
    OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange)
    OnChange(this);
}

// Works as if font and brush were selected only when needed. A colour set through SetTextColor or
// SetBkColor holds until the font or brush changes next, because only a change raises the flag
// that makes this overwrite it.
void TCanvas::RequiredState(bool font, bool brush) {
  if (font && FFontDirty) {
    FTextColor = FFont->Color();
    FFontDirty = false;
  }
  if (brush && FBrushDirty) {
    if (FBrush->Style() == bsSolid) {
      FBkColor = FBrush->Color();
      FBkMode = OPAQUE;
    } else {
      // A brush that is not solid gives the inverse of its colour as background: white, 0xFFFFFF,
      // becomes 0. The mask removes the top byte that the complement has filled with ones.
      FBkColor = ~ColorToRGB(FBrush->Color()) & 0xFFFFFF;
      FBkMode = TRANSPARENT;
    }
    FBrushDirty = false;
  }
}

// Sets up pen, brush and raster operation together. The pen's mode governs the fill as well, so
// pmBlack and pmWhite replace the brush colour and pmNop removes the brush. outline and fill let a
// caller draw the two parts in separate passes. Must follow Painter(), which resets the
// composition and background modes.
void TCanvas::PrepareShape(QPainter& p, bool outline, bool fill) {
  RequiredState(false, true);
  p.setPen(outline ? QtPen(*FPen) : QPen(Qt::NoPen));
  QBrush brush = fill ? QtBrush(*FBrush) : QBrush(Qt::NoBrush);
  if (fill && FPen->Mode() == pmBlack)
    brush = QBrush(Qt::black);
  if (fill && FPen->Mode() == pmWhite)
    brush = QBrush(Qt::white);
  if (FPen->Mode() == pmNop)
    brush = QBrush(Qt::NoBrush);
  p.setBrush(brush);
  p.setCompositionMode(CompositionOf(FPen->Mode()));
  p.setBackgroundMode(FBkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  p.setBackground(ColorToQColor(FBkColor));
}

// Leads all the way to device pixels, base transform included. LogicalToDevice() below stops at
// the canvas's own mapping and leaves out where a borrowed painter has placed it.
QPoint TCanvas::ToDevice(TPoint p) {
  return DeviceTransform().map(QPoint(p.X, p.Y));
}

TPoint TCanvas::LogicalToDevice(TPoint p) const {
  QPoint d = Mapping().map(QPoint(p.X, p.Y));
  return TPoint{d.x(), d.y()};
}

TPoint TCanvas::DeviceToLogical(TPoint p) const {
  QPoint l = Mapping().inverted().map(QPoint(p.X, p.Y));
  return TPoint{l.x(), l.y()};
}

// Computes (logical - window origin) * scale + viewport origin. With a window of 1000 on a
// viewport of 500 and origins 100 and 10, x = 300 gives (300 - 100) * 0.5 + 10 = 110. MM_TEXT
// leaves the scale at 1 but still applies both origins.
QTransform TCanvas::Mapping() const {
  double sx = 1, sy = 1;
  if (FMapMode != MM_TEXT && FWindowExt.cx != 0 && FWindowExt.cy != 0) {
    sx = double(FViewportExt.cx) / FWindowExt.cx;
    sy = double(FViewportExt.cy) / FWindowExt.cy;
  }
  return QTransform(sx, 0, 0, sy, FViewportOrg.X - FWindowOrg.X * sx,
                    FViewportOrg.Y - FWindowOrg.Y * sy);
}

// Returns the previous mode, or 0 for a mode out of range, which changes nothing.
Integer TCanvas::SetMapMode(Integer mode) {
  Integer old = FMapMode;
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
    return 0;
  FMapMode = mode;
  // The fixed modes measure real lengths, so they need the resolution of the device; the screen's
  // stands in as long as the canvas is unattached. The extents are worked out once here and do not
  // follow a device attached later.
  int dpiX = ScreenPixelsPerInch, dpiY = ScreenPixelsPerInch;
  if (FPainter && FPainter->device()) {
    dpiX = FPainter->device()->logicalDpiX();
    dpiY = FPainter->device()->logicalDpiY();
  }
  // Logical units per inch of the fixed modes; y grows upwards in them.
  int unitsPerInch = 0;
  switch (mode) {
    case MM_LOMETRIC:
      unitsPerInch = 254;
      break;
    case MM_HIMETRIC:
      unitsPerInch = 2540;
      break;
    case MM_LOENGLISH:
      unitsPerInch = 100;
      break;
    case MM_HIENGLISH:
      unitsPerInch = 1000;
      break;
    case MM_TWIPS:
      unitsPerInch = 1440;
      break;
    default:
      break;
  }
  if (unitsPerInch) {
    // One inch in logical units on one inch in pixels: MM_LOMETRIC at 96 dots per inch maps 254
    // units onto 96 pixels. The minus turns the y axis.
    FWindowExt = TSize{unitsPerInch, unitsPerInch};
    FViewportExt = TSize{dpiX, -dpiY};
  } else if (mode == MM_TEXT || old == MM_TEXT || (old >= MM_LOMETRIC && old <= MM_TWIPS)) {
    // MM_TEXT and a free mode entered from MM_TEXT or a fixed mode start at one unit per pixel.
    // Going between the isotropic and anisotropic modes keeps the extents already set.
    FWindowExt = TSize{1, 1};
    FViewportExt = TSize{1, 1};
  }
  return old;
}

void TCanvas::SetWindowOrg(TPoint value) {
  FWindowOrg = value;
}

// Extents can be set in the two free modes only and are ignored elsewhere. Zero is refused because
// Mapping() divides by this value.
void TCanvas::SetWindowExt(TSize value) {
  if (FMapMode != MM_ISOTROPIC && FMapMode != MM_ANISOTROPIC)
    return;
  if (value.cx == 0 || value.cy == 0)
    return;
  FWindowExt = value;
}

void TCanvas::SetViewportOrg(TPoint value) {
  FViewportOrg = value;
}

void TCanvas::SetViewportExt(TSize value) {
  if (FMapMode != MM_ISOTROPIC && FMapMode != MM_ANISOTROPIC)
    return;
  if (value.cx == 0 || value.cy == 0)
    return;
  // The fit uses the window extent in force now, so in this mode the window extent has to be set
  // first; SetWindowExt does not adjust the viewport afterwards.
  if (FMapMode == MM_ISOTROPIC) {
    // Keep one unit the same size on both axes: shrink the larger scale.
    double sx = std::abs(double(value.cx) / FWindowExt.cx);
    double sy = std::abs(double(value.cy) / FWindowExt.cy);
    // With a window of 100 by 100 and a viewport of 400 by 200 the scales are 4 and 2, so the
    // width becomes 400 * 2 / 4 = 200. The signs survive, since the scales are compared by
    // magnitude.
    if (sx > sy)
      value.cx = Integer(std::lround(value.cx * sy / sx));
    else if (sy > sx)
      value.cy = Integer(std::lround(value.cy * sx / sy));
  }
  FViewportExt = value;
}

// --- clip ------------------------------------------------------------------

TRect TCanvas::ClipRect() {
  // Device bounds, base clip and own clip are intersected in base coordinates and turned into
  // logical ones at the end. Only bounding rectangles count, so the result may hold points that a
  // complex region leaves out. Without a painter just the own clip is known.
  QRect device;
  if (FPainter) {
    QPaintDevice* d = FPainter->device();
    device = FBaseTransform.inverted().mapRect(QRect(0, 0, d->width(), d->height()));
    if (FHasBaseClip)
      device &= FBaseClip.boundingRect();
  }
  if (FHasClip)
    device = FPainter ? (device & FClip.boundingRect()) : FClip.boundingRect();
  QRect logical = Mapping().inverted().mapRect(device);
  return TRectOf(logical);
}

// The region is copied and taken in base coordinates, not through the mapping, unlike the
// rectangles of the functions below. Null removes the own clip; the base clip of a borrowed
// painter stays in force.
Integer TCanvas::SelectClipRegion(const QRegion* region) {
  if (!region) {
    FHasClip = false;
    FClip = QRegion();
    return SIMPLEREGION;
  }
  FHasClip = true;
  FClip = *region;
  return RegionKind(FClip);
}

// The rectangle is mapped now and kept in that form, so a later change of origin or extent does
// not move the clip. With no clip so far the rectangle becomes the clip; Painter() still
// intersects it with the base clip.
Integer TCanvas::IntersectClipRect(const TRect& rect) {
  QRegion r(Mapping().mapRect(QRectOf(Normalized(rect))));
  if (FHasClip)
    FClip &= r;
  else
    FClip = r;
  FHasClip = true;
  return RegionKind(FClip);
}

Integer TCanvas::ExcludeClipRect(const TRect& rect) {
  QRegion r(Mapping().mapRect(QRectOf(Normalized(rect))));
  if (!FHasClip) {
    // Something must exist to subtract from, so an unclipped canvas starts with a clip that covers
    // the whole device.
    TSize size = DeviceSize();
    QRect all = FBaseTransform.inverted().mapRect(QRect(0, 0, size.cx, size.cy));
    FClip = QRegion(all);
    FHasClip = true;
  }
  FClip -= r;
  return RegionKind(FClip);
}

Integer TCanvas::OffsetClipRgn(Integer dx, Integer dy) {
  if (!FHasClip)
    return SIMPLEREGION;
  // A distance must not pick up the origins, so two mapped points are subtracted and only the
  // scale remains: at a scale of 0.5 a shift of 10 moves the clip by 5.
  QPointF d = Mapping().map(QPointF(dx, dy)) - Mapping().map(QPointF(0, 0));
  FClip.translate(int(std::lround(d.x())), int(std::lround(d.y())));
  return RegionKind(FClip);
}

// Tests each clip by itself and leaves the device bounds out, so without clips every rectangle
// counts as visible.
bool TCanvas::RectVisible(const TRect& rect) {
  QRect r = Mapping().mapRect(QRectOf(Normalized(rect)));
  if (FHasClip && !FClip.intersects(r))
    return false;
  if (FHasBaseClip && !FBaseClip.intersects(r))
    return false;
  return true;
}

bool TCanvas::PtVisible(Integer x, Integer y) {
  QPoint p = Mapping().map(QPoint(x, y));
  if (FHasClip && !FClip.contains(p))
    return false;
  if (FHasBaseClip && !FBaseClip.contains(p))
    return false;
  return true;
}

// --- state -----------------------------------------------------------------

Integer TCanvas::SaveDC() {
  auto state = std::make_unique<TDCState>();
  state->Font.Assign(FFont.get());
  state->Pen.Assign(FPen.get());
  state->Brush.Assign(FBrush.get());
  state->PenPos = FPenPos;
  state->CopyMode = FCopyMode;
  state->MapMode = FMapMode;
  state->WindowOrg = FWindowOrg;
  state->WindowExt = FWindowExt;
  state->ViewportOrg = FViewportOrg;
  state->ViewportExt = FViewportExt;
  state->HasClip = FHasClip;
  state->Clip = FClip;
  // Settles pending font and brush changes, so that the colours stored next are the ones in force
  // and not those from before the change.
  RequiredState(true, true);
  state->TextColor = FTextColor;
  state->BkColor = FBkColor;
  state->BkMode = FBkMode;
  state->TextAlign = FTextAlign;
  state->CharExtra = FCharExtra;
  FSaved.push_back(std::move(state));
  // The depth of the stack, counted from 1, which is also the number RestoreDC takes for this
  // state.
  return Integer(FSaved.size());
}

// A positive number names a level, a negative one counts back from the newest: with three saved,
// -1 becomes 3 + 1 - 1 = 3. Restoring level 2 of 3 also discards level 3. A number that names no
// level changes nothing and gives false.
bool TCanvas::RestoreDC(Integer savedDC) {
  Integer count = Integer(FSaved.size());
  if (savedDC < 0)
    savedDC = count + 1 + savedDC;
  if (savedDC < 1 || savedDC > count)
    return false;
  // Moved out first, because the resize destroys this slot along with the newer ones.
  std::unique_ptr<TDCState> state = std::move(FSaved[savedDC - 1]);
  FSaved.resize(savedDC - 1);
  FFont->Assign(&state->Font);
  FPen->Assign(&state->Pen);
  FBrush->Assign(&state->Brush);
  FPenPos = state->PenPos;
  FCopyMode = state->CopyMode;
  FMapMode = state->MapMode;
  FWindowOrg = state->WindowOrg;
  FWindowExt = state->WindowExt;
  FViewportOrg = state->ViewportOrg;
  FViewportExt = state->ViewportExt;
  FHasClip = state->HasClip;
  FClip = state->Clip;
  // The Assign calls above have raised both flags through OnChange. Left set, they would make
  // RequiredState() replace the restored colours by those of the font and brush, and a colour set
  // separately before SaveDC would be lost.
  FFontDirty = false;
  FBrushDirty = false;
  FTextColor = state->TextColor;
  FBkColor = state->BkColor;
  FBkMode = state->BkMode;
  FTextAlign = state->TextAlign;
  FCharExtra = state->CharExtra;
  return true;
}

// A pending font change is settled first; otherwise it would overwrite the new colour at the next
// text output, and the value returned would be out of date. SetBkColor and SetBkMode do the same
// for the brush.
TColor TCanvas::SetTextColor(TColor value) {
  RequiredState(true, false);
  TColor old = FTextColor;
  FTextColor = value;
  return old;
}

TColor TCanvas::SetBkColor(TColor value) {
  RequiredState(false, true);
  TColor old = FBkColor;
  FBkColor = value;
  return old;
}

Integer TCanvas::SetBkMode(Integer value) {
  RequiredState(false, true);
  Integer old = FBkMode;
  // An unknown mode is ignored, though the current one is still returned.
  if (value == TRANSPARENT || value == OPAQUE)
    FBkMode = value;
  return old;
}

Cardinal TCanvas::SetTextAlign(Cardinal value) {
  Cardinal old = FTextAlign;
  FTextAlign = value;
  return old;
}

Integer TCanvas::SetTextCharacterExtra(Integer value) {
  Integer old = FCharExtra;
  FCharExtra = value;
  return old;
}

// Copies the object into the canvas's own font, pen or brush, so the caller keeps it and later
// changes to it have no effect here. The return value is a copy of the previous state, owned by
// FSelectedHandles, which the caller may select again to go back. Null and unknown kinds give
// null.
HGDIOBJ TCanvas::SelectObject(HGDIOBJ object) {
  if (auto* font = dynamic_cast<TFont*>(object)) {
    auto old = std::make_unique<TFont>();
    old->Assign(FFont.get());
    // Selecting the canvas's own font changes nothing, but a copy is still returned, so the usual
    // pattern of select and select back works.
    if (font != FFont.get())
      FFont->Assign(font);
    FSelectedHandles.push_back(std::move(old));
    return FSelectedHandles.back().get();
  }
  if (auto* pen = dynamic_cast<TPen*>(object)) {
    auto old = std::make_unique<TPen>();
    old->Assign(FPen.get());
    if (pen != FPen.get())
      FPen->Assign(pen);
    FSelectedHandles.push_back(std::move(old));
    return FSelectedHandles.back().get();
  }
  if (auto* brush = dynamic_cast<TBrush*>(object)) {
    auto old = std::make_unique<TBrush>();
    old->Assign(FBrush.get());
    if (brush != FBrush.get())
      FBrush->Assign(brush);
    FSelectedHandles.push_back(std::move(old));
    return FSelectedHandles.back().get();
  }
  if (auto* region = dynamic_cast<TRegion*>(object)) {
    SelectClipRegion(&region->Region);
    // For a region the result is its kind, a number dressed as a pointer. It must not be
    // dereferenced or selected back.
    return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(RegionKind(FClip)));
  }
  return nullptr;
}

// --- drawing ---------------------------------------------------------------

TColor TCanvas::Pixels(Integer x, Integer y) {
  // Only an image can be read back. Other devices give CLR_NONE, and so does a point that falls
  // outside the image once mapped.
  QImage* image = DeviceImage();
  if (!image)
    return CLR_NONE;
  QPoint d = ToDevice(TPoint{x, y});
  if (!image->rect().contains(d))
    return CLR_NONE;
  return QColorToColor(QColor::fromRgb(image->pixel(d)));
}

void TCanvas::SetPixels(Integer x, Integer y, TColor color) {
  Changing();
  QPainter& p = *Painter();
  // One device pixel: the point is mapped to the device already, the
  // painter's own offset (a graphic control's place in its parent) included.
  const QPoint d = ToDevice(TPoint{x, y});
  p.resetTransform();
  p.fillRect(QRect(d, QSize(1, 1)), ColorToQColor(color));
  Changed();
}

// Draws nothing; it sets where LineTo starts and where text begins under TA_UPDATECP.
void TCanvas::MoveTo(Integer x, Integer y) {
  FPenPos = TPoint{x, y};
}

void TCanvas::LineTo(Integer x, Integer y) {
  Changing();
  QPainter& p = *Painter();
  PrepareShape(p, true, false);
  p.drawLine(QPoint(FPenPos.X, FPenPos.Y), QPoint(x, y));
  FPenPos = TPoint{x, y};
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  Polyline(points.data(), Integer(points.size()));
}

void TCanvas::Polyline(const TPoint* points, Integer count) {
  // Nothing to draw, so neither notification is sent.
  if (count < 2)
    return;
  Changing();
  QPainter& p = *Painter();
  PrepareShape(p, true, false);
  // Segment by segment, each without its last pixel, so that an XOR
  // polyline touches every pixel once.
  for (Integer i = 1; i < count; ++i)
    p.drawLine(QPoint(points[i - 1].X, points[i - 1].Y), QPoint(points[i].X, points[i].Y));
  Changed();
}

void TCanvas::PolyPolyline(const TPoint* points, const Integer* counts, Integer polyCount) {
  // The segments of every polyline as Polyline draws them, in one call.
  std::vector<QLine> lines;
  for (Integer i = 0; i < polyCount; ++i) {
    for (Integer j = 1; j < counts[i]; ++j)
      lines.emplace_back(QPoint(points[j - 1].X, points[j - 1].Y),
                         QPoint(points[j].X, points[j].Y));
    // Moves on by the full count even for a polyline too short to draw; otherwise all later ones
    // would start at the wrong points.
    points += counts[i];
  }
  if (lines.empty())
    return;
  Changing();
  QPainter& p = *Painter();
  PrepareShape(p, true, false);
  p.drawLines(lines.data(), static_cast<int>(lines.size()));
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  Polygon(points.data(), Integer(points.size()));
}

void TCanvas::PolyPolygon(const TPoint* points, const Integer* counts, Integer polyCount) {
  QPainterPath path;
  // All polygons form one path, and with this rule an area covered twice is left empty, so a
  // polygon inside another makes a hole.
  path.setFillRule(Qt::OddEvenFill);
  for (Integer i = 0; i < polyCount; ++i) {
    // Polygons of fewer than two points are left out, but their points are still skipped below.
    if (counts[i] >= 2) {
      QPolygonF polygon;
      for (Integer j = 0; j < counts[i]; ++j)
        polygon << QPointF(points[j].X, points[j].Y);
      path.addPolygon(polygon);
      path.closeSubpath();
    }
    points += counts[i];
  }
  if (path.isEmpty())
    return;
  Changing();
  QPainter& p = *Painter();
  PrepareShape(p, true, true);
  p.drawPath(path);
  Changed();
}

void TCanvas::Polygon(const TPoint* points, Integer count) {
  if (count < 2)
    return;
  Changing();
  QPainter& p = *Painter();
  QPolygon polygon;
  for (Integer i = 0; i < count; ++i)
    polygon << QPoint(points[i].X, points[i].Y);
  PrepareShape(p, true, true);
  p.drawPolygon(polygon, Qt::OddEvenFill);
  Changed();
}

namespace {

// The pixel rectangle an outline of pen width w takes so that a shape from
// (l,t) to (r,b) covers l..r-1 and t..b-1. The sizes are taken in 64 bits:
// sides far apart are wider than an int holds.
QRectF OutlineRect(const TRect& r, Integer penWidth, bool outline) {
  const double width = double(Int64(r.Right) - r.Left);
  const double height = double(Int64(r.Bottom) - r.Top);
  if (!outline || penWidth <= 1)
    return QRectF(r.Left, r.Top, width - 1, height - 1);
  // The line is centred on the rectangle, so it moves inwards by half its width. For a side of 10
  // and a pen of 3 it starts at 1.5 - 0.5 = 1 and is 10 - 3 = 7 long, so it ends at 8. The pen
  // reaches from -0.5 to 9.5, which takes pixels 0 to 9.
  double half = penWidth / 2.0;
  return QRectF(r.Left + half - 0.5, r.Top + half - 0.5, width - penWidth, height - penWidth);
}

}  // namespace

void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  Rectangle(TRect{x1, y1, x2, y2});
}

// Orders the corners, cuts far-off sides back to the surroundings of the device, and draws fill
// and outline in two passes that share no pixel for a thin solid pen.
void TCanvas::Rectangle(const TRect& rect) {
  const Int64 left = std::min(rect.Left, rect.Right), right = std::max(rect.Left, rect.Right);
  const Int64 top = std::min(rect.Top, rect.Bottom), bottom = std::max(rect.Top, rect.Bottom);
  if (right - left < 1 || bottom - top < 1)
    return;
  Changing();
  QPainter& p = *Painter();
  // Far-off sides are moved in to just outside the device, in 64 bits, so
  // that the sizes below fit an int and what shows is drawn as before. A
  // recording has no sides of its own: it keeps what an int can hold.
  const QPaintDevice* device = p.device();
  const QRectF visible =
      device->devType() == QInternal::Picture || device->width() <= 0 || device->height() <= 0
          ? QRectF(QPointF(-0x1p29, -0x1p29), QPointF(0x1p29, 0x1p29))
          : p.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
  // A side moved in must stay out of sight with its whole outline, so the distance is the pen
  // width, held between 1 and 2^20, plus 2 pixels to spare.
  const Int64 margin = std::clamp<Int64>(FPen->Width(), 1, 1 << 20) + 2;
  // Converting a double that does not fit into Int64 is undefined, so it is limited first. 2^62
  // leaves room for the margin added afterwards.
  auto bound = [](double value) { return Int64(std::clamp(value, -0x1p62, 0x1p62)); };
  const Int64 clippedLeft = std::max(left, bound(visible.left()) - margin);
  const Int64 clippedTop = std::max(top, bound(visible.top()) - margin);
  // Under a mapping that shrinks a great deal the visible part may still
  // be wider than an int holds; then it is cut to what does.
  constexpr Int64 kWidest = Int64(1) << 30;
  const Int64 clippedRight =
      std::min({right, bound(visible.right()) + margin, clippedLeft + kWidest});
  const Int64 clippedBottom =
      std::min({bottom, bound(visible.bottom()) + margin, clippedTop + kWidest});
  // Nothing of the rectangle is near the device. Changing() has been sent already, so Changed()
  // still has to follow.
  if (clippedRight - clippedLeft < 1 || clippedBottom - clippedTop < 1) {
    Changed();
    return;
  }
  const TRect r{Integer(clippedLeft), Integer(clippedTop), Integer(clippedRight),
                Integer(clippedBottom)};
  bool outline = FPen->Style() != psClear && FPen->Mode() != pmNop;
  // The same rule as in QtBrush: a pattern bitmap paints even when the style is bsClear.
  if (FBrush->Style() != bsClear || FBrush->Bitmap()) {
    PrepareShape(p, false, true);
    // Inside the outline only, so an XOR rectangle touches each pixel once.
    QRect inner = QRectOf(r);
    if (outline)
      inner.adjust(1, 1, -1, -1);
    // The outline takes one pixel on each side, so a rectangle 10 by 10 is filled 8 by 8. One that
    // is 2 wide has nothing left inside and gets an outline only.
    if (inner.isValid())
      p.drawRect(inner);
  }
  if (outline) {
    PrepareShape(p, true, false);
    if (FPen->Width() <= 1 && FPen->Style() == psSolid) {
      // Four bands that do not overlap at the corners, so that an XOR
      // outline touches each pixel once.
      QBrush pen(p.pen().color());
      QRect q = QRectOf(r);
      // A rectangle 10 by 10 gets two rows of 10 and two columns of 8, 36 pixels in all. The
      // checks on height and width keep a row or column from being drawn twice when the rectangle
      // is only one pixel high or wide. fillRect follows the raster operation that PrepareShape
      // has set.
      p.fillRect(QRect(q.left(), q.top(), q.width(), 1), pen);
      if (q.height() > 1)
        p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), pen);
      if (q.height() > 2) {
        p.fillRect(QRect(q.left(), q.top() + 1, 1, q.height() - 2), pen);
        if (q.width() > 1)
          p.fillRect(QRect(q.right(), q.top() + 1, 1, q.height() - 2), pen);
      }
    } else {
      // Dashed and wide pens go through Qt's own outline, since bands of one pixel can show
      // neither.
      p.drawRect(OutlineRect(r, FPen->Width(), true));
    }
  }
  Changed();
}

// x3 and y3 are the full width and height of the corner ellipse, while Qt expects radii, hence the
// halves.
void TCanvas::RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3) {
  TRect r = Normalized(TRect{x1, y1, x2, y2});
  Changing();
  QPainter& p = *Painter();
  PrepareShape(p, true, true);
  p.drawRoundedRect(OutlineRect(r, FPen->Width(), true), x3 / 2.0, y3 / 2.0);
  Changed();
}

void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) {
  Ellipse(TRect{x1, y1, x2, y2});
}

void TCanvas::Ellipse(const TRect& rect) {
  TRect r = Normalized(rect);
  Changing();
  QPainter& p = *Painter();
  PrepareShape(p, true, true);
  p.drawEllipse(OutlineRect(r, FPen->Width(), true));
  Changed();
}

namespace {

// Angles of the radials through (x,y) from the centre of r, in Qt's
// sixteenths of a degree (counter-clockwise, y up).
int RadialAngle(const QRectF& r, int x, int y) {
  QPointF c = r.center();
  // y is negated because it grows downwards on the canvas. The factor width / height stretches the
  // ellipse to a circle, as Qt measures angles there. In a circle centred on (50, 50) the point
  // (50, 0) gives atan2(50, 0), that is 90 degrees or 1440. The max keeps a flat rectangle from
  // dividing by zero.
  double a = std::atan2(-(y - c.y()) * r.width() / std::max(1.0, r.height()), x - c.x());
  return int(std::lround(a * 180.0 / M_PI * 16));
}

}  // namespace

void TCanvas::Arc(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3,
                  Integer x4, Integer y4) {
  Changing();
  QPainter& p = *Painter();
  PrepareShape(p, true, false);
  QRectF r = OutlineRect(Normalized(TRect{x1, y1, x2, y2}), FPen->Width(), true);
  int start = RadialAngle(r, x3, y3);
  int span = RadialAngle(r, x4, y4) - start;
  // Arcs run counter-clockwise, so the span must be positive. From 90 degrees, 1440, to 0 the
  // difference is -1440, and adding 5760 gives 4320, which is 270 degrees. Equal angles make the
  // full ellipse.
  if (span <= 0)
    span += 360 * 16;
  p.drawArc(r, start, span);
  Changed();
}

// Angles as in Arc, but the sector is filled and the two radii belong to the outline.
void TCanvas::Pie(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3,
                  Integer x4, Integer y4) {
  Changing();
  QPainter& p = *Painter();
  PrepareShape(p, true, true);
  QRectF r = OutlineRect(Normalized(TRect{x1, y1, x2, y2}), FPen->Width(), true);
  int start = RadialAngle(r, x3, y3);
  int span = RadialAngle(r, x4, y4) - start;
  if (span <= 0)
    span += 360 * 16;
  p.drawPie(r, start, span);
  Changed();
}

void TCanvas::FillRect(const TRect& rect) {
  FillRect(rect, FBrush.get());
}

// Covers the rectangle without its right and bottom edge and uses no pen, so the pen's mode plays
// no part. Background colour and mode come from the canvas's state even when another brush is
// passed in.
void TCanvas::FillRect(const TRect& rect, TBrush* brush) {
  TRect r = Normalized(rect);
  if (r.Right == r.Left || r.Bottom == r.Top)
    return;
  Changing();
  QPainter& p = *Painter();
  RequiredState(false, true);
  p.setBackgroundMode(FBkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
  p.setBackground(ColorToQColor(FBkColor));
  p.fillRect(QRectOf(r), QtBrush(*brush));
  Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
  FrameRect(rect, FBrush.get());
}

// A frame one pixel wide painted with the brush; the pen is not used. The bands meet without
// overlapping, and a frame one pixel high consists of its top row alone.
void TCanvas::FrameRect(const TRect& rect, TBrush* brush) {
  TRect r = Normalized(rect);
  if (r.Right == r.Left || r.Bottom == r.Top)
    return;
  Changing();
  QPainter& p = *Painter();
  QBrush b = QtBrush(*brush);
  QRect q = QRectOf(r);
  p.fillRect(QRect(q.left(), q.top(), q.width(), 1), b);
  if (q.height() > 1)
    p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), b);
  if (q.height() > 2) {
    p.fillRect(QRect(q.left(), q.top() + 1, 1, q.height() - 2), b);
    if (q.width() > 1)
      p.fillRect(QRect(q.right(), q.top() + 1, 1, q.height() - 2), b);
  }
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  TRect r = Normalized(rect);
  if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1)
    return;
  Changing();
  QPainter& p = *Painter();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(Qt::NoPen);
  // Every other pixel of the frame, inverted; the pattern is anchored to the
  // frame so that a second call restores the pixels.
  QColor white(Qt::white);
  auto dot = [&](int x, int y) { p.fillRect(QRect(x, y, 1, 1), white); };
  // Last column and row inside the rectangle. The loops below include them, as the corners differ
  // from case to case.
  int l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
  for (int x = l; x <= rr; x += 2)
    dot(x, t);
  // The dots follow a chessboard fixed to the top-left corner. In a frame 10 pixels high, b - t is
  // 9 and odd, so the bottom row starts one pixel further in to stay in step.
  if (b > t)
    for (int x = l + ((b - t) & 1); x <= rr; x += 2)
      dot(x, b);
  // Starts below the top row and stops before the bottom one. A corner painted by two loops would
  // be inverted twice and so vanish.
  for (int y = t + 2; y < b; y += 2)
    dot(l, y);
  if (rr > l)
    for (int y = t + 2 - ((rr - l) & 1); y < b; y += 2)
      if (y > t)
        dot(rr, y);
  Changed();
}

// --- text ------------------------------------------------------------------

void TCanvas::OutputText(QPointF origin, Cardinal options, const TRect* rect, const QString& text,
                         const Integer* dx) {
  // All text output on the canvas ends up here. Both flags are settled first because the text
  // colour, the background colour and the background mode are used below.
  RequiredState(true, true);
  const TFontCache& cache = FontCacheOf(*FFont);
  std::vector<Integer> advances(text.size());
  // One advance for each UTF-16 unit. Widths passed in dx are final; the extra character spacing
  // is added only to the font's own widths.
  for (qsizetype i = 0; i < text.size(); ++i)
    advances[i] = dx ? dx[i] : cache.CharWidth(text[i]) + FCharExtra;
  Integer width = 0;
  for (Integer a : advances)
    width += a;

  Changing();
  QPainter& p = *Painter();
  // Filled before the clip is set and before the rotation, so the rectangle stays upright even
  // when the text is turned.
  if (rect && (options & ETO_OPAQUE))
    p.fillRect(QRectOf(Normalized(*rect)), ColorToQColor(FBkColor));
  // Narrows the clip for this call only, as Painter() builds it again for the next.
  if (rect && (options & ETO_CLIPPED))
    p.setClipRect(QRectOf(Normalized(*rect)), Qt::IntersectClip);

  double x = origin.x(), y = origin.y();
  // In this mode the text starts at the pen position and the coordinates passed in are not used
  // for painting.
  if (FTextAlign & TA_UPDATECP) {
    x = FPenPos.X;
    y = FPenPos.Y;
  }
  QPointF reference(x, y);
  // TA_CENTER covers all bits of the horizontal field and includes that of TA_RIGHT, so it serves
  // as the mask and the result has to be compared, not tested bit by bit. TA_BASELINE plays the
  // same part for the vertical field.
  Cardinal horizontal = FTextAlign & TA_CENTER;
  if (horizontal == TA_RIGHT)
    x -= width;
  else if (horizontal == TA_CENTER)
    x -= width / 2;
  // Glyphs are placed by their baseline. With the default top alignment, y is the top of the cell
  // and the baseline lies one ascent lower.
  double baseline;
  Cardinal vertical = FTextAlign & TA_BASELINE;
  if (vertical == TA_BASELINE)
    baseline = y;
  else if (vertical == TA_BOTTOM)
    baseline = y - cache.Descent;
  else
    baseline = y + cache.Ascent;

  // Turns the text about its reference point, so that alignment still refers to it. Orientation
  // counts tenths of a degree counter-clockwise while Qt turns clockwise: 900 becomes a rotation
  // by -90.
  if (FFont->Orientation() != 0) {
    p.translate(reference);
    p.rotate(-FFont->Orientation() / 10.0);
    p.translate(-reference);
  }
  // Opaque text fills its own box, unless the caller's rectangle has just been filled with the
  // same colour.
  if (FBkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
    p.fillRect(QRectF(x, baseline - cache.Ascent, width, cache.Height()), ColorToQColor(FBkColor));

  if (!text.isEmpty()) {
    QGlyphRun run;
    run.setRawFont(cache.Raw);
    // Each glyph is placed by the advances from above instead of Qt's text layout, so the text
    // ends where the computed width says and agrees with underline, background and pen movement.
    run.setGlyphIndexes(cache.Raw.glyphIndexesForString(text));
    QList<QPointF> positions;
    double pos = 0;
    for (Integer a : advances) {
      positions << QPointF(pos, 0);
      pos += a;
    }
    run.setPositions(positions);
    p.setPen(ColorToQColor(FTextColor));
    p.drawGlyphRun(QPointF(x, baseline), run);
    // The lines of an underlined or struck-out font run under the whole
    // text; a glyph run's own lines do not land at the run's position.
    const double thickness = std::max(1.0, std::round(cache.Raw.lineThickness()));
    if (FFont->Style().Contains(fsUnderline)) {
      // At least one pixel below the baseline, so that rounding at small sizes does not put the
      // line on the baseline itself.
      const double below = std::max(1.0, std::round(cache.Raw.underlinePosition()));
      p.fillRect(QRectF(x, baseline + below, width, thickness), ColorToQColor(FTextColor));
    }
    if (FFont->Style().Contains(fsStrikeOut))
      p.fillRect(QRectF(x, baseline - std::round(cache.Raw.xHeight() / 2), width, thickness),
                 ColorToQColor(FTextColor));
  }

  // The next piece of text continues where this one ends: to the right for left alignment, to the
  // left for right alignment. Centred text leaves the pen where it is.
  if (FTextAlign & TA_UPDATECP) {
    if (horizontal == TA_LEFT)
      FPenPos.X += width;
    else if (horizontal == TA_RIGHT)
      FPenPos.X -= width;
  }

  // Tells the canvas what was written, after it has been painted; TMetafileCanvas turns it into a
  // text record. The origin is the one passed in, and an empty list of advances means the font's
  // own widths were used.
  std::u16string wide(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
  TextRecorded(TPoint{Integer(origin.x()), Integer(origin.y())}, wide,
               dx ? std::vector<Integer>(dx, dx + text.size()) : std::vector<Integer>(), rect,
               options);
  Changed();
}

// Leaves the pen at the right end of the text. Under TA_UPDATECP OutputText has moved it already,
// and a second move would undo that.
void TCanvas::TextOut(Integer x, Integer y, const AnsiString& text) {
  OutputText(QPointF(x, y), 0, nullptr, ToQString(text), nullptr);
  if (!(FTextAlign & TA_UPDATECP))
    MoveTo(x + TextWidth(text), y);
}

// Clips to the rectangle and, unless the brush is clear, fills it with the background colour
// first.
void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, const AnsiString& text) {
  RequiredState(false, true);
  Cardinal options = ETO_CLIPPED;
  if (FBrush->Style() != bsClear)
    options |= ETO_OPAQUE;
  OutputText(QPointF(x, y), options, &rect, ToQString(text), nullptr);
}

void TCanvas::TextRect(TRect& rect, AnsiString& text, TTextFormat format) {
  static const struct {
    TTextFormats Format;
    Cardinal Flag;
  } flags[] = {
      {tfBottom, DT_BOTTOM},
      {tfCalcRect, DT_CALCRECT},
      {tfCenter, DT_CENTER},
      {tfEditControl, DT_EDITCONTROL},
      {tfEndEllipsis, DT_END_ELLIPSIS},
      {tfPathEllipsis, DT_PATH_ELLIPSIS},
      {tfExpandTabs, DT_EXPANDTABS},
      {tfExternalLeading, DT_EXTERNALLEADING},
      {tfLeft, DT_LEFT},
      {tfModifyString, DT_MODIFYSTRING},
      {tfNoClip, DT_NOCLIP},
      {tfNoPrefix, DT_NOPREFIX},
      {tfRight, DT_RIGHT},
      {tfRtlReading, DT_RTLREADING},
      {tfSingleLine, DT_SINGLELINE},
      {tfTop, DT_TOP},
      {tfVerticalCenter, DT_VCENTER},
      {tfWordBreak, DT_WORDBREAK},
  };
  Cardinal dt = 0;
  for (const auto& f : flags)
    if (format.Contains(f.Format))
      dt |= f.Flag;
  // Settled before the mode is read and changed. A brush change still pending would otherwise be
  // applied during the output and set the mode again.
  RequiredState(false, true);
  Integer oldMode = FBkMode;
  if (FBrush->Style() == bsClear)
    FBkMode = TRANSPARENT;
  DrawTextModify(this, text, rect, dt, nullptr);
  // The transparent mode was meant for this call alone.
  FBkMode = oldMode;
}

// The extra spacing counts for each UTF-16 unit, the last one included, as in OutputText. The
// height is that of the font, so empty text has width 0 and full height.
TSize TCanvas::TextExtent(const AnsiString& text) {
  const TFontCache& cache = FontCacheOf(*FFont);
  QString q = ToQString(text);
  return TSize{cache.Width(q) + FCharExtra * Integer(q.size()), cache.Height()};
}

Integer TCanvas::TextWidth(const AnsiString& text) {
  return TextExtent(text).cx;
}

Integer TCanvas::TextHeight(const AnsiString& text) {
  return TextExtent(text).cy;
}

bool TCanvas::ExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect,
                         const AnsiString& text, const Integer* dx) {
  OutputText(QPointF(x, y), options, rect, ToQString(text), dx);
  return true;
}

// Takes the UTF-16 text as it is, without passing through a code page as ExtTextOut does.
bool TCanvas::ExtTextOutW(Integer x, Integer y, Cardinal options, const TRect* rect,
                          const WideString& text, const Integer* dx) {
  OutputText(QPointF(x, y), options, rect, QString::fromUtf16(text.data(), qsizetype(text.size())),
             dx);
  return true;
}

// --- graphics --------------------------------------------------------------

void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  if (!graphic || graphic->Empty())
    return;
  Changing();
  graphic->Draw(this, TRect{x, y, x + graphic->Width(), y + graphic->Height()});
  Changed();
}

// Unlike Draw, which uses the graphic's own size, this stretches it to the rectangle.
void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
  if (!graphic || graphic->Empty())
    return;
  Changing();
  graphic->Draw(this, rect);
  Changed();
}

// Copies with this canvas's CopyMode, not that of the source canvas.
void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& srcRect) {
  Changing();
  StretchBlt(this, dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top, canvas,
             srcRect.Left, srcRect.Top, srcRect.Right - srcRect.Left, srcRect.Bottom - srcRect.Top,
             FCopyMode);
  Changed();
}

// ---------------------------------------------------------------------------
// Graphics

namespace {

// Takes everything from the current position to the end, so a graphic must be the last thing in
// its stream. TPicture::ReadData cuts the data out into a stream of its own for that reason.
QByteArray ReadRest(TStream* stream) {
  Int64 size = stream->Size() - stream->Position();
  QByteArray data(qsizetype(std::max<Int64>(0, size)), '\0');
  if (size > 0)
    stream->ReadBuffer(data.data(), LongInt(size));
  return data;
}

void WriteAll(TStream* stream, const QByteArray& data) {
  if (!data.isEmpty())
    stream->WriteBuffer(data.constData(), LongInt(data.size()));
}

// Encodes into memory, so when this fails and throws, nothing has been written to the target
// stream. A quality of -1 leaves the choice to Qt.
QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, quality))
    throw EInvalidGraphicOperation("Не удалось записать изображение"_a);
  return data;
}

QImage::Format QtFormatOf(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return QImage::Format_Mono;
    // Qt has no format of four bits per pixel, so sixteen colours are stored a byte each;
    // ConvertTo supplies the palette that limits them.
    case pf4bit:
    case pf8bit:
      return QImage::Format_Indexed8;
    case pf15bit:
      return QImage::Format_RGB555;
    case pf16bit:
      return QImage::Format_RGB16;
    case pf24bit:
      return QImage::Format_BGR888;
    case pf32bit:
      return QImage::Format_ARGB32;
    default:
      return QImage::Format_RGB32;
  }
}

// The formats a canvas paints on directly. QPainter cannot draw on indexed images, for one, so
// BeginPaint converts the others.
bool Paintable(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

// An image whose pixels of colour key are transparent.
QImage Masked(const QImage& image, TColor key) {
  QImage result = image.convertToFormat(QImage::Format_ARGB32);
  // Compared without the alpha byte, so what a pixel holds there does not keep it from matching
  // the key. Pixels that do not match are made fully opaque.
  QRgb k = ColorToQColor(key).rgb() & 0xFFFFFF;
  for (int y = 0; y < result.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x)
      row[x] = (row[x] & 0xFFFFFF) == k ? 0 : (row[x] | 0xFF000000);
  }
  return result;
}

// The image as opaque pixels (the alpha byte of a 32-bit bitmap is data,
// not transparency).
QImage Opaque(const QImage& image) {
  if (image.format() == QImage::Format_ARGB32) {
    // The caller's image keeps its fourth byte, since only a copy is changed. Images of other
    // formats are returned as they are.
    QImage copy = image.copy();
    copy.reinterpretAsFormat(QImage::Format_RGB32);
    for (int y = 0; y < copy.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
      for (int x = 0; x < copy.width(); ++x)
        row[x] |= 0xFF000000;
    }
    return copy;
  }
  return image;
}

void DrawImage(TCanvas* canvas, const TRect& rect, const QImage& image) {
  QPainter& p = *canvas->Painter();
  // No smoothing, so enlarged pixels keep sharp edges.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRectF(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), image);
}

}  // namespace

// A null format lets Qt recognise the type from the data. Failure throws and returns no image,
// which lets callers decode first and replace their own image afterwards.
QImage DecodeImage(const QByteArray& data, const char* format) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The size a picture declares costs nothing to read; its pixels may cost
  // hundreds of megabytes and seconds.
  const QSize declared = reader.size();
  // An empty answer means the size is accepted; otherwise it is the text of the error. The check
  // has to come before read(), which allocates the pixels.
  if (const AnsiString refusal = PictureSizeRefusal(declared.width(), declared.height());
      !refusal.empty())
    throw EInvalidGraphic(refusal);
  QImage image;
  if (!reader.read(&image))
    throw EInvalidGraphic("Неверный формат изображения"_a);
  return image;
}

void TGraphic::SetTransparent(bool value) {
  if (value == FTransparent)
    return;
  FTransparent = value;
  Changed();
}

// Clearing the mark is silent; setting it notifies like any other change.
void TGraphic::SetModified(bool value) {
  FModified = value;
  if (value)
    Changed();
}

void TGraphic::Changed() {
  FModified = true;
  if (OnChange)
    OnChange(this);
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

// --- TBitmap ----------------------------------------------------------------

void TBitmapCanvas::CreateHandle() {
  FBitmap->BeginPaint(this);
}

void TBitmapCanvas::FreeHandle() {
  FBitmap->PaintEnded(this);
}

// Called when the canvas needs a painter. A canvas still painting is detached first, as an image
// can have only one active painter and may be replaced by the conversion below.
void TBitmap::BeginPaint(TCanvas* canvas) {
  if (FImage.isNull())
    throw EInvalidOperation("Холст пустого рисунка не позволяет рисовать"_a);
  EndPaint();
  // The image may now differ from FPixelFormat, which stays as requested. ScanLine converts back
  // before it hands out rows.
  if (!Paintable(FImage.format()))
    FImage = FImage.convertToFormat(QImage::Format_RGB32);
  canvas->Attach(static_cast<QPaintDevice*>(&FImage));
  FPaintingCanvas = canvas;
}

void TBitmap::PaintEnded(TCanvas* canvas) {
  // Only the canvas that is registered may clear the entry; word from another one is ignored.
  if (FPaintingCanvas == canvas)
    FPaintingCanvas = nullptr;
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer width, Integer height) {
  SetSize(width, height);
}

TBitmap::~TBitmap() {
  // The painter has to end before the image it paints on is destroyed.
  EndPaint();
}

// Detach() comes back through FreeHandle() to PaintEnded(), which clears the pointer. Must run
// before FImage is replaced or converted, because the active painter refers to it.
void TBitmap::EndPaint() {
  if (FPaintingCanvas)
    FPaintingCanvas->Detach();
  FPaintingCanvas = nullptr;
}

void TBitmap::Assign(TPersistent* source) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    if (bitmap == this)
      return;
    EndPaint();
    // A full copy of the pixels, so neither bitmap sees what is later painted on the other.
    FImage = bitmap->FImage.copy();
    FPixelFormat = bitmap->FPixelFormat;
    FTransparent = bitmap->FTransparent;
    FTransparentColor = bitmap->FTransparentColor;
    FTransparentMode = bitmap->FTransparentMode;
    Changed();
    return;
  }
  // Any other graphic is painted onto a white ground at its own size, so its transparent parts
  // turn white. The canvas's brush stays white afterwards.
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    EndPaint();
    SetSize(graphic->Width(), graphic->Height());
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(TRect{0, 0, Width(), Height()});
    Canvas()->Draw(0, 0, graphic);
    EndPaint();
    Changed();
    return;
  }
  inherited::Assign(source);
}

bool TBitmap::Empty() const {
  return FImage.isNull();
}

Integer TBitmap::Width() const {
  return FImage.isNull() ? FEmptySize.cx : FImage.width();
}

Integer TBitmap::Height() const {
  return FImage.isNull() ? FEmptySize.cy : FImage.height();
}

void TBitmap::SetWidth(Integer value) {
  SetSize(value, Height());
}

void TBitmap::SetHeight(Integer value) {
  SetSize(Width(), value);
}

// Negative sides count as 0. The comparison uses Width() and Height(), so it also covers sides
// remembered without an image.
void TBitmap::SetSize(Integer width, Integer height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == Width() && height == Height())
    return;
  EndPaint();
  if (width == 0 || height == 0) {
    // An image has no size without both sides: the set one is kept for the
    // other to join it (Width := 40; Height := 20).
    FImage = QImage();
    FEmptySize = {width, height};
  } else {
    // New pixels are white; the old picture stays in the top-left corner.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!FImage.isNull()) {
      QPainter p(&image);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, Opaque(FImage));
    }
    FImage = image;
    // The new image is 32 bits deep; a bitmap with a set pixel format has to get it back.
    if (FPixelFormat != pfDevice)
      ConvertTo(FPixelFormat);
  }
  Changed();
}

// Changes only the stored pixels, not FPixelFormat, and expects painting to have ended. Nothing
// happens on an empty bitmap or if the storage format is the same already.
void TBitmap::ConvertTo(TPixelFormat format) {
  QImage::Format target = QtFormatOf(format);
  if (FImage.isNull() || FImage.format() == target)
    return;
  // Without dithering each pixel takes the nearest colour, so even areas stay even.
  Qt::ImageConversionFlags flags = Qt::ThresholdDither | Qt::AvoidDither;
  if (format == pf4bit) {
    // Sixteen colours of the standard palette.
    QList<QRgb> palette;
    const TColor vga[16] = {clBlack, clMaroon,  clGreen,  clOlive, clNavy, clPurple,
                            clTeal,  clGray,    clSilver, clRed,   clLime, clYellow,
                            clBlue,  clFuchsia, clAqua,   clWhite};
    for (TColor c : vga)
      palette << ColorToQColor(c).rgb();
    FImage = FImage.convertToFormat(target, palette, flags);
    return;
  }
  FImage = FImage.convertToFormat(target, flags);
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == FPixelFormat)
    return;
  EndPaint();
  FPixelFormat = value;
  ConvertTo(value);
  Changed();
}

// Rows count from the top. The pointer leads into the bitmap's own pixels and holds only until the
// bitmap is painted on, resized, converted or given another image.
void* TBitmap::ScanLine(Integer row) {
  if (row < 0 || row >= Height())
    throw EInvalidGraphicOperation("Индекс строки рисунка вне диапазона"_a);
  EndPaint();
  ConvertTo(FPixelFormat == pfDevice ? pf32bit : FPixelFormat);
  if (FPixelFormat == pfDevice)
    FImage = FImage.convertToFormat(QImage::Format_RGB32);
  // With pfDevice the rows have four bytes per pixel; otherwise their layout follows the pixel
  // format set.
  return FImage.scanLine(row);
}

// A fixed colour if one was set, otherwise that of the bottom-left pixel, read afresh each time,
// so painting there changes what is transparent. An empty bitmap gives clNone.
TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
    return FTransparentColor;
  if (FImage.isNull())
    return clNone;
  return QColorToColor(QColor::fromRgb(FImage.pixel(0, FImage.height() - 1)));
}

void TBitmap::SetTransparentColor(TColor value) {
  if (value == FTransparentColor)
    return;
  FTransparentColor = value;
  // clDefault stands for no colour of its own and goes back to the corner pixel; any other value
  // switches to the fixed mode.
  FTransparentMode = value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == FTransparentMode)
    return;
  FTransparentMode = value;
  if (value == tmAuto)
    FTransparentColor = clDefault;
  Changed();
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TBitmapCanvas>(this);
    // Painting marks the bitmap as modified but does not call its Changed(), so OnChange of the
    // bitmap stays silent while something is drawn on it.
    FCanvas->OnChange = [this](TObject*) { FModified = true; };
  }
  return FCanvas.get();
}

const QImage& TBitmap::Image() {
  return FImage;
}

void TBitmap::SetImage(const QImage& image) {
  EndPaint();
  FImage = image;
  // A size remembered for an empty bitmap no longer applies: after a null image both sides are 0.
  FEmptySize = {0, 0};
  if (!FImage.isNull()) {
    if (FPixelFormat == pfDevice && !Paintable(FImage.format()))
      FImage = FImage.convertToFormat(QImage::Format_RGB32);
    else if (FPixelFormat != pfDevice)
      ConvertTo(FPixelFormat);
  }
  Changed();
}

void TBitmap::LoadFromStream(TStream* stream) {
  QByteArray data = ReadRest(stream);
  // Decoded before anything is changed, so the bitmap keeps its picture when the data is bad.
  QImage image = DecodeImage(data, "BMP");
  TPixelFormat format = pfDevice;
  if (data.size() >= 30) {
    // A BMP file has a header of 14 bytes, and the bit count stands 14 bytes into the block after
    // it, low byte first. Hence bytes 28 and 29, and at least 30 bytes in all.
    int bits = quint8(data[28]) | (quint8(data[29]) << 8);
    switch (bits) {
      case 1:
        format = pf1bit;
        break;
      case 4:
        format = pf4bit;
        break;
      case 8:
        format = pf8bit;
        break;
      case 16:
        // Plain 16-bit files use five bits for each colour, which is the layout of pf15bit.
        format = pf15bit;
        break;
      case 24:
        format = pf24bit;
        break;
      case 32:
        format = pf32bit;
        break;
      default:
        break;
    }
  }
  EndPaint();
  FPixelFormat = format;
  FImage = image;
  // Stored as ARGB32 with every fourth byte set to 255, so the file's own values there do not
  // survive.
  if (format == pf32bit)
    FImage = Opaque(FImage.convertToFormat(QImage::Format_ARGB32))
                 .convertToFormat(QImage::Format_ARGB32);
  ConvertTo(format);
  Changed();
}

void TBitmap::SaveToStream(TStream* stream) {
  EndPaint();
  QImage image = FImage;
  if (image.isNull())
    return;
  // These formats are written from opaque 32-bit pixels; the indexed ones and pf32bit are encoded
  // as they are stored.
  if (FPixelFormat == pf24bit || FPixelFormat == pfDevice || FPixelFormat == pf15bit ||
      FPixelFormat == pf16bit)
    image = Opaque(image).convertToFormat(QImage::Format_RGB32);
  WriteAll(stream, Encode(image, "BMP"));
}

// The cases exclude one another in this order: drawing on the own canvas, transparency, another
// copy mode, plain copy. A transparent bitmap therefore disregards the canvas's CopyMode.
void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (FImage.isNull())
    return;
  if (canvas == FCanvas.get()) {
    // The canvas is painting on this very image, so a copy is the source; reading and writing the
    // same pixels would mix old and new ones.
    DrawImage(canvas, rect, FImage.copy());
    return;
  }
  if (FTransparent) {
    DrawImage(canvas, rect, Masked(FImage, TransparentColor()));
    return;
  }
  if (canvas->CopyMode() != cmSrcCopy) {
    StretchBlt(canvas, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top,
               Canvas(), 0, 0, Width(), Height(), canvas->CopyMode());
    return;
  }
  DrawImage(canvas, rect, Opaque(FImage));
}

// --- TIcon -----------------------------------------------------------------

void TIcon::Assign(TPersistent* source) {
  if (auto* icon = dynamic_cast<TIcon*>(source)) {
    // QImage shares its pixels until one side changes, so this costs no copy and the icons remain
    // independent.
    FImage = icon->FImage;
    Changed();
    return;
  }
  inherited::Assign(source);
}

void TIcon::SetWidth(Integer value) {
  if (value == Width())
    return;
  // Stretches the icon to the new width, whereas TBitmap::SetSize keeps the pixels and adds or
  // cuts at the edge.
  FImage = FImage.isNull() ? QImage(value, Height(), QImage::Format_ARGB32)
                           : FImage.scaled(value, Height());
  Changed();
}

void TIcon::SetHeight(Integer value) {
  if (value == Height())
    return;
  FImage = FImage.isNull() ? QImage(Width(), value, QImage::Format_ARGB32)
                           : FImage.scaled(Width(), value);
  Changed();
}

void TIcon::SetImage(const QImage& image) {
  // One fixed format with alpha, so transparent parts survive both drawing and saving.
  FImage = image.convertToFormat(QImage::Format_ARGB32);
  Changed();
}

void TIcon::LoadFromStream(TStream* stream) {
  SetImage(DecodeImage(ReadRest(stream), "ICO"));
}

void TIcon::SaveToStream(TStream* stream) {
  if (!FImage.isNull())
    WriteAll(stream, Encode(FImage, "ICO"));
}

void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
  if (!FImage.isNull())
    DrawImage(canvas, rect, FImage);
}

// --- TRasterImage ----------------------------------------------------------

void TRasterImage::Assign(TPersistent* source) {
  if (auto* raster = dynamic_cast<TRasterImage*>(source)) {
    FImage = raster->FImage;
    Changed();
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    // A bitmap's fourth byte is not transparency, so it is made opaque; otherwise zeros there
    // would make the picture invisible.
    FImage = Opaque(bitmap->Image());
    Changed();
    return;
  }
  inherited::Assign(source);
}

void TRasterImage::SetWidth(Integer value) {
  if (value == Width())
    return;
  FImage = FImage.isNull() ? QImage(value, Height(), QImage::Format_RGB32)
                           : FImage.scaled(value, Height());
  Changed();
}

void TRasterImage::SetHeight(Integer value) {
  if (value == Height())
    return;
  FImage = FImage.isNull() ? QImage(Width(), value, QImage::Format_RGB32)
                           : FImage.scaled(Width(), value);
  Changed();
}

void TRasterImage::SetImage(const QImage& image) {
  FImage = image;
  Changed();
}

void TRasterImage::LoadFromStream(TStream* stream) {
  // The type is recognised from the data, so loading does not depend on the class or extension.
  // FormatName() matters only when saving.
  SetImage(DecodeImage(ReadRest(stream), nullptr));
}

void TRasterImage::SaveToStream(TStream* stream) {
  if (FImage.isNull())
    return;
  // -1 is Qt's default; JPEG images bring their own setting.
  int quality = -1;
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(this))
    quality = jpeg->CompressionQuality;
  WriteAll(stream, Encode(FImage, FormatName(), quality));
}

void TRasterImage::Draw(TCanvas* canvas, const TRect& rect) {
  if (!FImage.isNull())
    DrawImage(canvas, rect, FImage);
}

// --- TMetafile -------------------------------------------------------------

namespace {

// Exactly eight characters without a closing zero, so sizeof is the length written and compared.
constexpr char MetafileSignature[8] = {'O', 'R', 'V', 'K', 'E', 'M', 'F', '1'};

}  // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::Assign(TPersistent* source) {
  if (auto* metafile = dynamic_cast<TMetafile*>(source)) {
    FPicture = metafile->FPicture;
    FTextRecords = metafile->FTextRecords;
    FWidth = metafile->FWidth;
    FHeight = metafile->FHeight;
    Changed();
    return;
  }
  inherited::Assign(source);
}

void TMetafile::Clear() {
  FPicture = QPicture();
  FTextRecords.clear();
  FWidth = FHeight = 0;
  Changed();
}

// Text records alone make a metafile count as filled, although Draw paints only the recorded
// picture.
bool TMetafile::Empty() const {
  return FPicture.isNull() && FTextRecords.empty();
}

void TMetafile::SetWidth(Integer value) {
  FWidth = value;
  Changed();
}

void TMetafile::SetHeight(Integer value) {
  FHeight = value;
  Changed();
}

// In hundredths of a millimetre, 2540 to the inch: 96 pixels at 96 per inch give 2540.
Integer TMetafile::MMWidth() const {
  return MulDiv(FWidth, 2540, ScreenPixelsPerInch);
}

void TMetafile::SetMMWidth(Integer value) {
  SetWidth(MulDiv(value, ScreenPixelsPerInch, 2540));
}

Integer TMetafile::MMHeight() const {
  return MulDiv(FHeight, 2540, ScreenPixelsPerInch);
}

void TMetafile::SetMMHeight(Integer value) {
  SetHeight(MulDiv(value, ScreenPixelsPerInch, 2540));
}

// Scales from the recorded size to the rectangle; a side whose size is unknown stays at scale 1.
// The text is part of the recorded painting, so the text records are not drawn. The painter is not
// put back, since the next Painter() call resets it.
void TMetafile::Draw(TCanvas* canvas, const TRect& rect) {
  if (FPicture.isNull())
    return;
  QPainter& p = *canvas->Painter();
  double sx = FWidth > 0 ? double(rect.Right - rect.Left) / FWidth : 1.0;
  double sy = FHeight > 0 ? double(rect.Bottom - rect.Top) / FHeight : 1.0;
  p.translate(rect.Left, rect.Top);
  p.scale(sx, sy);
  p.drawPicture(0, 0, FPicture);
}

// The stream holds the signature, the size, the recorded painting and the
// text records.
void TMetafile::SaveToStream(TStream* stream) {
  // Everything is collected in memory and written in one go. Order and integer widths are the file
  // format, and LoadFromStream has to read exactly the same sequence.
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.writeRawData(MetafileSignature, sizeof(MetafileSignature));
  out << qint32(FWidth) << qint32(FHeight);
  // A QByteArray is written with its length in front, which tells the reader where the painting
  // ends.
  out << QByteArray(FPicture.data(), FPicture.size());
  out << quint32(FTextRecords.size());
  for (const TMetafileTextRecord& r : FTextRecords) {
    out << qint32(r.Origin.X) << qint32(r.Origin.Y)
        << QString::fromUtf16(r.Text.data(), qsizetype(r.Text.size()));
    out << quint32(r.Dx.size());
    for (Integer d : r.Dx)
      out << qint32(d);
    out << qint32(r.Clip.Left) << qint32(r.Clip.Top) << qint32(r.Clip.Right)
        << qint32(r.Clip.Bottom) << r.HasClip << quint32(r.Options)
        << QByteArray::fromStdString(r.FontName) << qint32(r.FontHeight)
        << quint64(r.FontStyle.Bits().to_ullong()) << qint32(r.Escapement) << qint32(r.Color);
  }
  WriteAll(stream, data);
}

void TMetafile::LoadFromStream(TStream* stream) {
  QByteArray data = ReadRest(stream);
  // Data in a Windows format is handled there completely, and the function then returns true. Only
  // other data is tried as our own format.
  if (LoadWindowsMetafile(this, data))
    return;
  QDataStream in(data);
  char signature[sizeof(MetafileSignature)];
  if (in.readRawData(signature, sizeof(signature)) != sizeof(signature) ||
      !std::equal(signature, signature + sizeof(signature), MetafileSignature))
    throw EInvalidGraphic("Неверный формат метафайла"_a);
  qint32 width, height;
  QByteArray pictureData;
  quint32 count;
  in >> width >> height;
  // Exports draw a metafile into a bitmap of its size.
  if (const AnsiString refusal = PictureSizeRefusal(width, height); !refusal.empty())
    throw EInvalidGraphic(refusal);
  in >> pictureData >> count;
  // Everything is read into local variables, and the metafile is changed only at the end, so
  // broken data leaves the old content in place.
  std::vector<TMetafileTextRecord> records;
  // The count comes from the data, so the stream's status is checked on each round: the loop ends
  // when the data does, however large the number is.
  for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    TMetafileTextRecord r;
    qint32 x, y, l, t, rr, b, fontHeight, escapement, color;
    QString text;
    quint32 dxCount, options;
    QByteArray fontName;
    quint64 style;
    in >> x >> y >> text >> dxCount;
    for (quint32 k = 0; k < dxCount && in.status() == QDataStream::Ok; ++k) {
      qint32 d;
      in >> d;
      r.Dx.push_back(d);
    }
    in >> l >> t >> rr >> b >> r.HasClip >> options >> fontName >> fontHeight >> style >>
        escapement >> color;
    r.Origin = TPoint{x, y};
    r.Text.assign(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    r.Clip = TRect{l, t, rr, b};
    r.Options = options;
    r.FontName = fontName.toStdString();
    r.FontHeight = fontHeight;
    r.FontStyle = TFontStyles::FromBits(std::bitset<64>(style));
    r.Escapement = escapement;
    r.Color = color;
    records.push_back(std::move(r));
  }
  // One check covers all reads above, because QDataStream keeps its error status once a read has
  // failed.
  if (in.status() != QDataStream::Ok)
    throw EInvalidGraphic("Неверный формат метафайла"_a);
  QPicture picture;
  // An empty painting is allowed, as a metafile may hold text records only.
  if (!pictureData.isEmpty()) {
    picture.setData(pictureData.constData(), uint(pictureData.size()));
    if (picture.isNull())
      throw EInvalidGraphic("Неверный формат метафайла"_a);
  }
  FPicture = picture;
  FTextRecords = std::move(records);
  FWidth = width;
  FHeight = height;
  Changed();
}

// The metafile is not owned and must outlive the canvas, since the destructor writes to it. The
// reference device supplies the starting font and nothing else.
TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC referenceDevice) : FMetafile(metafile) {
  if (referenceDevice)
    Font()->Assign(referenceDevice->Font());
}

TMetafileCanvas::~TMetafileCanvas() {
  // Has to be asked before Detach(), which clears the handle. If nothing was ever drawn, the
  // metafile keeps its old content.
  bool recorded = HandleAllocated();
  // Ends the painter, and only then is the QPicture complete enough to be copied.
  Detach();
  if (!recorded)
    return;
  FMetafile->FPicture = FRecording;
  FMetafile->FTextRecords = std::move(FTextRecords);
  // A metafile without a set size gets it from what was drawn, measured from the origin and not
  // from the left edge of the drawing: a last column of 99 makes it 100 wide. If one side is
  // missing, both are replaced.
  if (FMetafile->FWidth == 0 || FMetafile->FHeight == 0) {
    QRect bounds = FRecording.boundingRect();
    FMetafile->FWidth = std::max(0, bounds.right() + 1);
    FMetafile->FHeight = std::max(0, bounds.bottom() + 1);
  }
  FMetafile->Changed();
}

void TMetafileCanvas::CreateHandle() {
  Attach(static_cast<QPaintDevice*>(&FRecording));
}

// Called by OutputText after each piece of text. The font is stored by its values, as the canvas's
// font may change before the next text.
void TMetafileCanvas::TextRecorded(TPoint origin, const WideString& text,
                                   const std::vector<Integer>& dx, const TRect* rect,
                                   Cardinal options) {
  TMetafileTextRecord r;
  r.Origin = origin;
  r.Text = text;
  r.Dx = dx;
  if (rect) {
    // Kept for any rectangle passed, whether it was used to clip or to fill; Options tells which.
    r.Clip = *rect;
    r.HasClip = true;
  }
  r.Options = options;
  r.FontName = Font()->Name();
  r.FontHeight = Font()->Height();
  r.FontStyle = Font()->Style();
  r.Escapement = Font()->Orientation();
  // The colour actually used, which SetTextColor may have set apart from that of the font.
  r.Color = TextColor();
  FTextRecords.push_back(std::move(r));
}

// --- TPicture --------------------------------------------------------------

namespace {

struct TFileFormat {
  AnsiString Description;
  TGraphicClass Class;
};

// Created on first use, so formats can be registered from static initialisers elsewhere without
// depending on their order. The keys are in lower case and without a dot, as ExtensionKey makes
// them.
std::map<AnsiString, TFileFormat>& FileFormats() {
  static std::map<AnsiString, TFileFormat> formats = {
      {"bmp", {"Bitmaps", GraphicClassOf<TBitmap>()}},
      {"ico", {"Icons", GraphicClassOf<TIcon>()}},
      {"emf", {"Enhanced Metafiles", GraphicClassOf<TMetafile>()}},
      {"wmf", {"Metafiles", GraphicClassOf<TMetafile>()}},
      {"jpg", {"JPEG Image File", GraphicClassOf<TJPEGImage>()}},
      {"jpeg", {"JPEG Image File", GraphicClassOf<TJPEGImage>()}},
      {"png", {"Portable Network Graphics", GraphicClassOf<TPngImage>()}},
      {"gif", {"GIF Image", GraphicClassOf<TGIFImage>()}},
  };
  return formats;
}

// Every graphic class ever registered, also those another class has since
// displaced from their extension: stored pictures name their class, and a
// picture stored by either must read.
std::vector<TGraphicClass>& GraphicClasses() {
  // Starts with the classes of the extensions known at the first call. A class with two
  // extensions, such as TMetafile, is listed twice; the lookups take the first match.
  static std::vector<TGraphicClass> classes = [] {
    std::vector<TGraphicClass> all;
    for (auto& [ext, format] : FileFormats())
      all.push_back(format.Class);
    return all;
  }();
  return classes;
}

// The empty class returned when nothing matches tests as false, and callers rely on that.
TGraphicClass GraphicClassNamed(const AnsiString& name) {
  for (const TGraphicClass& cls : GraphicClasses())
    if (SameText(cls.Class->Name, name))
      return cls;
  return {};
}

TGraphicClass GraphicClassFor(TClass graphicClass) {
  for (const TGraphicClass& cls : GraphicClasses())
    if (cls.Class == graphicClass)
      return cls;
  return {};
}

// Brings both ".BMP" and "bmp" to "bmp", so registration and lookup meet on the same key.
AnsiString ExtensionKey(AnsiString ext) {
  if (!ext.empty() && ext[0] == '.')
    ext.erase(0, 1);
  return LowerCase(ext);
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed(TObject*) {
  if (OnChange)
    OnChange(this);
}

void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(source)) {
    SetGraphic(picture->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(graphic);
    return;
  }
  inherited::Assign(source);
}

// Stores a copy of the same class, so the caller keeps value. The copy is complete before FGraphic
// is replaced; that allows passing the picture's own graphic, and a class that is not registered
// throws without losing the old one. OnChange is connected after the assignment, so only one
// change is reported.
void TPicture::SetGraphic(TGraphic* value) {
  std::unique_ptr<TGraphic> copy;
  if (value) {
    const TGraphicClass cls = GraphicClassFor(value->ClassType());
    if (!cls)
      throw EInvalidGraphic("Неизвестный класс изображения"_a);
    copy.reset(cls.Create());
    copy->Assign(value);
    copy->OnChange = [this](TObject* sender) { Changed(sender); };
  }
  FGraphic = std::move(copy);
  Changed(this);
}

namespace {

// Graphics whose stored data carries its length in front.
bool HasLengthPrefix(const TGraphic* graphic) {
  return dynamic_cast<const TBitmap*>(graphic) || dynamic_cast<const TJPEGImage*>(graphic);
}

}  // namespace

void TPicture::DefineProperties(TFiler* filer) {
  // An empty picture writes no data, so WriteData may count on FGraphic being there.
  filer->DefineBinaryProperty(
      "Data", [this](TStream* stream) { ReadData(stream); },
      [this](TStream* stream) { WriteData(stream); }, FGraphic && !FGraphic->Empty());
}

// Layout: one byte for the length of the name, the class name, for some classes four bytes for the
// size, then the graphic's own data. ReadData depends on this order.
void TPicture::WriteData(TStream* stream) {
  const AnsiString name = FGraphic->ClassName();
  // The length has a single byte, so a longer name would be cut at 255 characters.
  const Byte length = Byte(std::min<size_t>(name.size(), 255));
  stream->WriteBuffer(&length, 1);
  stream->WriteBuffer(name.data(), length);
  // Saved to memory first, because the size must be known before the data goes out.
  TMemoryStream data;
  FGraphic->SaveToStream(&data);
  if (HasLengthPrefix(FGraphic.get())) {
    const Integer size = Integer(data.Size());
    stream->WriteBuffer(&size, 4);
  }
  // Saving has left the position at the end; without this, copying would start there.
  data.SetPosition(0);
  stream->CopyFrom(&data, data.Size());
}

void TPicture::ReadData(TStream* stream) {
  Byte length = 0;
  stream->ReadBuffer(&length, 1);
  AnsiString name(length, '\0');
  stream->ReadBuffer(name.data(), length);
  const TGraphicClass cls = GraphicClassNamed(name);
  if (!cls)
    throw EInvalidGraphic("Неизвестный класс изображения "_a + name);
  std::unique_ptr<TGraphic> graphic(cls.Create());
  TMemoryStream data;
  Int64 size = stream->Size() - stream->Position();
  if (HasLengthPrefix(graphic.get())) {
    Integer stored = 0;
    stream->ReadBuffer(&stored, 4);
    // The stored size is held between 0 and what is left: 1000 with 600 bytes remaining gives 600,
    // a negative number gives 0.
    size = std::clamp<Int64>(stored, 0, stream->Size() - stream->Position());
  }
  data.CopyFrom(stream, size);
  data.SetPosition(0);
  // Works on the new object, so the current graphic stays if loading throws. The separate stream
  // keeps the graphic from reading beyond its own data.
  graphic->LoadFromStream(&data);
  graphic->OnChange = [this](TObject* sender) { Changed(sender); };
  FGraphic = std::move(graphic);
  Changed(this);
}

// Returns the graphic if it already is of the type asked for. Otherwise the current one is
// discarded, not converted, and an empty one takes its place. Bitmap(), Icon() and Metafile() all
// do this, so merely asking a picture with a JPEG for its bitmap loses the image.
template <typename T>
T* TPicture::ForceGraphic() {
  if (auto* graphic = dynamic_cast<T*>(FGraphic.get()))
    return graphic;
  auto graphic = std::make_unique<T>();
  graphic->OnChange = [this](TObject* sender) { Changed(sender); };
  // Taken before the move, which empties the local pointer. The picture owns the object.
  T* result = graphic.get();
  FGraphic = std::move(graphic);
  Changed(this);
  return result;
}

TBitmap* TPicture::Bitmap() {
  return ForceGraphic<TBitmap>();
}
TIcon* TPicture::Icon() {
  return ForceGraphic<TIcon>();
}
TMetafile* TPicture::Metafile() {
  return ForceGraphic<TMetafile>();
}

// The extension alone chooses the class. An unknown one throws before the file is opened, and a
// failed load keeps the current graphic.
void TPicture::LoadFromFile(const AnsiString& fileName) {
  AnsiString ext = ExtensionKey(ExtractFileExt(fileName));
  TGraphicClass cls = FileFormatClass(ext);
  if (!cls)
    throw EInvalidGraphic("Неизвестное расширение файла изображения (."_a + ext + ")");
  std::unique_ptr<TGraphic> graphic(cls.Create());
  graphic->LoadFromFile(fileName);
  graphic->OnChange = [this](TObject* sender) { Changed(sender); };
  FGraphic = std::move(graphic);
  Changed(this);
}

// Writes in the format of the graphic held, whatever the extension says. Without a graphic no file
// is created.
void TPicture::SaveToFile(const AnsiString& fileName) {
  if (FGraphic)
    FGraphic->SaveToFile(fileName);
}

void TPicture::RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                  TGraphicClass graphicClass) {
  // Must come before the extension is overwritten below. If this is the first use of
  // GraphicClasses(), its list is filled from the extension table, and a class displaced
  // beforehand would be missing, so its stored pictures could no longer be read.
  if (!GraphicClassFor(graphicClass.Class))
    GraphicClasses().push_back(graphicClass);
  FileFormats()[ExtensionKey(extension)] = TFileFormat{description, std::move(graphicClass)};
}

// Removes all extensions of the class and the class itself, after which stored pictures of it
// cannot be read. A class it had displaced does not get its extension back.
void TPicture::UnregisterGraphicClass(TClass graphicClass) {
  auto& formats = FileFormats();
  for (auto it = formats.begin(); it != formats.end();)
    it = it->second.Class.Class == graphicClass ? formats.erase(it) : std::next(it);
  std::erase_if(GraphicClasses(),
                [&](const TGraphicClass& cls) { return cls.Class == graphicClass; });
}

TGraphicClass TPicture::FileFormatClass(const AnsiString& extension) {
  auto& formats = FileFormats();
  auto it = formats.find(ExtensionKey(extension));
  return it == formats.end() ? TGraphicClass{} : it->second.Class;
}

// Builds a file dialog filter such as "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf",
// ordered by extension because the map is sorted. A class limits it to itself and its descendants;
// null lists all formats.
AnsiString TPicture::GraphicFilter(TClass graphicClass) {
  AnsiString filter;
  for (auto& [ext, format] : FileFormats()) {
    if (graphicClass && !format.Class.Class->InheritsFrom(graphicClass))
      continue;
    if (!filter.empty())
      filter += "|";
    filter += format.Description + " (*." + ext + ")|*." + ext;
  }
  return filter;
}
