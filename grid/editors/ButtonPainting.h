// The drawing routines that every edit button, drop-down list, check box
// and tree row of the grid and editor library paints with. Each routine has
// a themed look (while ThemesEnabled) and a classic look, decided anew on
// every call. Button elements are drawn once per distinct size and state
// into a bitmap cache and then only copied; the cache is emptied when the
// system colours change.
#pragma once

#include <vector>

#include "platform/ui/Graphics.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Themes.h"

// The painted element; the numbering is fixed (the grid relies on it).
enum class TButtonElementKindXo {
  bekDropDown,
  bekEllipsis,
  bekUpDown,
  bekCheckBox,
  bekPlus,
  bekMinus,
  bekAltDropDown,
  bekAltUpDown
};
using enum TButtonElementKindXo;

// Kinds 0 to 7 draw an expand/collapse box with lines, 8 to 11 lines only.
enum class TTreeElementKindXo {
  tekMinusMiddle,
  tekMinusLast,
  tekMinusFirst,
  tekMinusSingle,
  tekPlusMiddle,
  tekPlusLast,
  tekPlusFirst,
  tekPlusSingle,
  tekLineMiddle,
  tekLineLast,
  tekLineFirst,
  tekLineThrough
};
using enum TTreeElementKindXo;

// The pressed part of a button: nothing, the whole button or its upper
// half, the lower half.
inline constexpr Integer kPressedNone = 0;
inline constexpr Integer kPressedUpper = 1;
inline constexpr Integer kPressedLower = 2;

// Check states of bekCheckBox.
inline constexpr Integer kCheckUnchecked = 0;
inline constexpr Integer kCheckChecked = 1;
inline constexpr Integer kCheckGrayed = 2;

// The width of a flat button: two thirds of the default font's height, odd
// under the classic look and even under the themed one, at most the system
// scroll-bar width. Worked out once, on first use.
Integer FlatButtonWidth();
// The size of the check-box image.
Integer CheckBoxWidth();
Integer CheckBoxHeight();
inline constexpr bool UseButtonsBitmapCache = true;

// Paints one element into rect; borderColor is the colour of the flat
// frame and of the band between the halves of an up-down pair.
void DrawEditButton(TCanvas* canvas, const TRect& rect, TColor borderColor,
                    TButtonElementKindXo kind, Integer pressedPart, bool flat, bool hot,
                    bool enabled, Integer checkState);
// A push-button face over rect.
void DrawButtonFace(TCanvas* canvas, const TRect& rect, TColor color, bool enabled, bool hot,
                    bool flat, bool pressed);
// A tree row element; scale 1.0 gives a 9 x 9 box.
void DrawTreeElement(TCanvas* canvas, const TRect& rect, TTreeElementKindXo kind, bool lineParity,
                     double scaleX, double scaleY, bool shiftBoxLeft, bool useDefaultColors);
void DrawImageCentered(TCanvas* canvas, const TRect& rect, TCustomImageList* images,
                       Integer imageIndex, bool selected);
// The check box placed in rect: horzAlign 0 left, 1 right, 2 centre;
// vertAlign 0 top, 1 centre, 2 bottom.
TRect AlignCheckBoxRect(const TRect& rect, Integer horzAlign, Integer vertAlign);
Integer EditButtonMaxHeight(Integer width, bool flat);
void ClearButtonsBitmapCache();
Integer ButtonsBitmapCacheCount();

// Each channel moves from color1 towards color2 by percent.
TColor MixColors(TColor color1, TColor color2, Integer percent);
// One horizontal line per row, from topColor to bottomColor.
void FillGradientRect(TCanvas* canvas, const TRect& rect, TColor topColor, TColor bottomColor);
// points holds pairs; each pair, shifted by origin, is one segment, the
// first in startColor, the last in endColor.
void DrawGradientLines(TCanvas* canvas, const TPoint& origin, const std::vector<TPoint>& points,
                       TColor startColor, TColor endColor);
