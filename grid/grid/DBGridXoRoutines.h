// Small routines that the data grid, its columns, selection and painting
// share with the grid style: font snapshots, canvas mirroring, integer
// reading of numeric fields, colour mixing, a nested wait cursor, a cell
// text-fit test and the read-only test of (lookup) fields.
#pragma once

#include <algorithm>
#include <vector>

#include "grid/grid/GridsXo.h"
#include "platform/data/Fields.h"

// The attributes of a font that the grid saves and restores around
// painting.
struct TFontAttributesXo {
  Integer Height = 0;
  TFontPitch Pitch = fpDefault;
  TFontStyles Style;
  TFontCharset Charset = 0;
  AnsiString Name;
  TColor Color = clBlack;
};

void SaveFontAttributes(const TFont* font, TFontAttributesXo& snapshot);
// Sets only the attributes that differ, so that an unchanged font raises no
// change notification.
void RestoreFontAttributes(const TFontAttributesXo& snapshot, TFont* font);
// Anisotropic mapping; mirrored flips drawing horizontally for a
// right-to-left layout.
void SetCanvasMirroring(TCanvas* canvas, bool mirrored, Integer width, Integer height);

// The field's value as an integer where it is an integer type or fits one;
// otherwise defaultValue.
Integer FieldValueAsInteger(const TField* field, Integer defaultValue);
bool AllFieldsCanModify(const std::vector<TField*>& fields);
// A field that cannot be edited; a lookup field through its key fields.
bool FieldIsReadOnly(const TField* field);

// The grid lists of the shared style and centre: each grid at most once.
template <class T>
bool ListHasItem(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}
template <class T>
void AddItemOnce(std::vector<T*>& list, T* item) {
  if (!ListHasItem(list, item))
    list.push_back(item);
}
template <class T>
void RemoveItem(std::vector<T*>& list, const T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

TRect MakeCellRect(Integer left, Integer top, Integer right, Integer bottom);
void SwapIntegers(Integer& a, Integer& b);
inline Integer MaxInteger(Integer a, Integer b) {
  return a > b ? a : b;
}
inline Integer MinInteger(Integer a, Integer b) {
  return a < b ? a : b;
}
inline Integer ChooseInteger(bool condition, Integer a, Integer b) {
  return condition ? a : b;
}
// Keeps the top-left corner and exchanges width and height.
void TransposeRect(TRect& rect);

// Moves each channel of c1 towards c2 by amount on a 0..255 scale
// (truncated, clamped).
TColor MixColorsByAmount(TColor c1, TColor c2, double amount);
// The name some callers use for MixColorsByAmount.
inline TColor ApproachColor(TColor c1, TColor c2, double amount) {
  return MixColorsByAmount(c1, c2, amount);
}

[[noreturn]] void RaiseGridError(const AnsiString& message);
// Removes one waiting message of that id for the window; a removed quit
// message is posted again.
void DiscardPendingMessage(HWND window, UINT messageId);

// The hourglass while a long operation runs; calls nest.
constexpr TCursor GridWaitCursor = crHourGlass;
void BeginWaitCursor();
void EndWaitCursor();

// Repaints every cell of a row, contra columns included.
void InvalidateGridRow(TCustomGridXo* grid, Integer row);

// Whether text drawn with flags needs more room than rect leaves; the
// measured size is handed back.
bool TextExceedsCell(Cardinal flags, TCanvas* canvas, Integer margin, Integer& textHeight,
                     Integer& textWidth, bool wordWrap, const TRect& rect, const AnsiString& text,
                     Integer verticalMargin);
Integer MeasureTextWidth(TCanvas* canvas, const AnsiString& text);
