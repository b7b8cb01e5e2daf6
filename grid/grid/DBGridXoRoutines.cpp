/*
 * Gives the grid stateless helpers for fonts, canvas mapping, field values, rectangles, colours,
 * messages and text measuring, plus one stateful pair for the wait cursor. Most work only on their
 * arguments and hand results back by value or through reference parameters. The wait cursor pair
 * shares a nesting level and a saved cursor, so each begin needs a matching end. A font snapshot
 * must be filled from a font before it is used to restore one.
 */
#include "grid/grid/DBGridXoRoutines.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/data/DataSet.h"
#include "platform/ui/DrawText.h"
#include "platform/ui/Forms.h"

void SaveFontAttributes(const TFont* font, TFontAttributesXo& snapshot) {
  snapshot.Height = font->Height();
  snapshot.Pitch = font->Pitch();
  snapshot.Style = font->Style();
  snapshot.Charset = font->Charset();
  snapshot.Name = font->Name();
  snapshot.Color = font->Color();
}

void RestoreFontAttributes(const TFontAttributesXo& snapshot, TFont* font) {
  if (font->Height() != snapshot.Height)
    font->SetHeight(snapshot.Height);
  if (font->Pitch() != snapshot.Pitch)
    font->SetPitch(snapshot.Pitch);
  if (!(font->Style() == snapshot.Style))
    font->SetStyle(snapshot.Style);
  if (font->Charset() != snapshot.Charset)
    font->SetCharset(snapshot.Charset);
  if (font->Name() != snapshot.Name)
    font->SetName(snapshot.Name);
  if (font->Color() != snapshot.Color)
    font->SetColor(snapshot.Color);
}

void SetCanvasMirroring(TCanvas* canvas, bool mirrored, Integer width, Integer height) {
  // The mode is set first because Windows ignores window and viewport extents under the default
  // mapping mode.
  canvas->SetMapMode(MM_ANISOTROPIC);
  if (mirrored) {
    // With the negative window extent below, logical x lands at width - x: for width 200, x 0 maps
    // to 200 and x 50 to 150.
    canvas->SetWindowOrg(TPoint{width, 0});
    canvas->SetViewportExt(TSize{width, height});
    canvas->SetWindowExt(TSize{-width, height});
  } else {
    canvas->SetWindowOrg(TPoint{0, 0});
    canvas->SetViewportExt(TSize{width, height});
    canvas->SetWindowExt(TSize{width, height});
  }
}

namespace {

// NaN fails both comparisons and so counts as not fitting.
bool FitsInteger(long double value) {
  return value >= INT_MIN && value <= INT_MAX;
}

}  // namespace

Integer FieldValueAsInteger(const TField* field, Integer defaultValue) {
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
      return field->AsInteger();
    case ftLargeint: {
      const Int64 value = field->AsLargeInt();
      return FitsInteger(value) ? static_cast<Integer>(value) : defaultValue;
    }
    case ftFloat:
      return FitsInteger(field->AsFloat()) ? field->AsInteger() : defaultValue;
    case ftCurrency:
      return FitsInteger(field->AsFloat()) ? field->AsInteger() : defaultValue;
    case ftBCD:
    case ftFMTBcd:
      // Null is tested before the range here, so a null BCD field gives defaultValue.
      if (field->IsNull() || !FitsInteger(field->AsFloat()))
        return defaultValue;
      return field->AsInteger();
    default:
      return defaultValue;
  }
}

bool AllFieldsCanModify(const std::vector<TField*>& fields) {
  // An empty list yields true.
  return std::all_of(fields.begin(), fields.end(), [](TField* f) { return f->CanModify(); });
}

bool FieldIsReadOnly(const TField* field) {
  // Key fields matter only for a lookup field that names some and is not itself read-only.
  if (field->ReadOnly() || !field->Lookup() || field->KeyFields().empty())
    return field->ReadOnly();
  TDataSet* dataSet = field->DataSet();
  if (!dataSet)
    return true;
  const std::vector<TField*> keys = dataSet->GetFieldList(field->KeyFields());
  // One writable key is enough to make the lookup editable.
  return std::all_of(keys.begin(), keys.end(), [](TField* f) { return f->ReadOnly(); });
}

TRect MakeCellRect(Integer left, Integer top, Integer right, Integer bottom) {
  return Rect(left, top, right, bottom);
}

void SwapIntegers(Integer& a, Integer& b) {
  std::swap(a, b);
}

void TransposeRect(TRect& rect) {
  // Both sizes are read before either edge moves, since changing Right would alter Width. A 30 by
  // 10 rectangle at (10, 20) ends with Right 20 and Bottom 50.
  const Integer width = rect.Width();
  const Integer height = rect.Height();
  rect.Right = rect.Left + height;
  rect.Bottom = rect.Top + width;
}

TColor MixColorsByAmount(TColor c1, TColor c2, double amount) {
  const TColor a = ColorToRGB(c1);
  const TColor b = ColorToRGB(c2);
  auto channel = [amount](Byte x, Byte y) {
    // For x 100, y 200 and amount 128 the step is 50.19, cut to 50, giving 150. The subtraction is
    // done in double so that a darker target gives a negative step.
    const double mixed = x + std::trunc((double(y) - x) / 255.0 * amount);
    return static_cast<Byte>(std::clamp(mixed, 0.0, 255.0));
  };
  return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
             channel(GetBValue(a), GetBValue(b)));
}

void RaiseGridError(const AnsiString& message) {
  throw EInvalidGridOperationXo(message);
}

void DiscardPendingMessage(HWND window, UINT messageId) {
  TMsg msg;
  // PeekMessage can return WM_QUIT whatever the id filter, so it is posted again with its exit
  // code; otherwise the message loop would not end.
  if (PeekMessage(msg, window, messageId, messageId, PM_REMOVE) && msg.message == WM_QUIT)
    PostQuitMessage(static_cast<Integer>(msg.wParam));
}

namespace {

Integer WaitCursorLevel = 0;
TCursor SavedCursor = crDefault;

}  // namespace

void BeginWaitCursor() {
  // Only the outermost call saves the cursor; a nested save would store the hourglass and leave it
  // showing at the end.
  if (WaitCursorLevel == 0) {
    SavedCursor = Screen->Cursor();
    Screen->SetCursor(GridWaitCursor);
  }
  ++WaitCursorLevel;
}

void EndWaitCursor() {
  // A surplus call is ignored, which keeps the level from going negative.
  if (WaitCursorLevel == 0)
    return;
  if (--WaitCursorLevel == 0)
    Screen->SetCursor(SavedCursor);
}

void InvalidateGridRow(TCustomGridXo* grid, Integer row) {
  for (Integer col = 0; col < grid->FullColCount(); ++col)
    grid->InvalidateCell(col, row);
}

bool TextExceedsCell(Cardinal flags, TCanvas* canvas, Integer margin, Integer& textHeight,
                     Integer& textWidth, bool wordWrap, const TRect& rect, const AnsiString& text,
                     Integer verticalMargin) {
  // DT_CALCRECT measures without drawing, and DT_NOPREFIX counts an ampersand as an ordinary
  // character.
  flags |= DT_CALCRECT | DT_NOPREFIX | (wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  const Integer available = std::max(1, rect.Width() - margin - 2);
  TRect measured = Rect(0, 0, available, 0);
  DrawText(canvas->Handle(), text, -1, measured, flags);
  textWidth = measured.Width();
  textHeight = measured.Height();
  // Wrapped text can still be too wide when a single word exceeds the available width. With height
  // 20 and verticalMargin 2, text up to 19 high fits.
  return textWidth > available || textHeight > rect.Height() - verticalMargin + 1;
}

Integer MeasureTextWidth(TCanvas* canvas, const AnsiString& text) {
  // The width of 1 does not limit the result: without DT_WORDBREAK the rectangle grows to the
  // widest line.
  TRect r = Rect(0, 0, 1, 0);
  DrawText(canvas->Handle(), text, -1, r, DT_CALCRECT | DT_NOPREFIX);
  return r.Width();
}
