// Theme-style painting of standard elements (push buttons, check boxes,
// radio buttons, header sections, tree expand glyphs, combo and spin
// buttons, tool-bar buttons) through Qt's style primitives. One fixed style
// ("Fusion") paints everywhere, so pictures are the same on every machine.
#pragma once

#include "platform/ui/Graphics.h"

class QStyle;

enum class TThemedState { tsNormal, tsHot, tsPressed, tsDisabled, tsDefaulted };
using enum TThemedState;

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
using enum TCheckBoxState;

// The style all themed painting goes through.
QStyle* ThemeStyle();
// Themed painting is available here unless switched off with
// SetThemesEnabled(false), as a user may switch visual styles off; code that
// has a classic look then paints that.
bool ThemesEnabled();
void SetThemesEnabled(bool value);

void DrawThemedButton(TCanvas* canvas, const TRect& rect, TThemedState state, bool focused = false);
void DrawThemedCheckBox(TCanvas* canvas, const TRect& rect, TCheckBoxState check,
                        TThemedState state);
void DrawThemedRadioButton(TCanvas* canvas, const TRect& rect, bool checked, TThemedState state);
// sortUp: 1 ascending arrow, -1 descending, 0 none.
void DrawThemedHeader(TCanvas* canvas, const TRect& rect, TThemedState state, Integer sortUp = 0);
void DrawThemedTreeGlyph(TCanvas* canvas, const TRect& rect, bool expanded);
// The drop-down button of a combo box.
void DrawThemedComboButton(TCanvas* canvas, const TRect& rect, TThemedState state);
// A spin button half: up or down.
void DrawThemedSpinButton(TCanvas* canvas, const TRect& rect, bool up, TThemedState state);
void DrawThemedToolButton(TCanvas* canvas, const TRect& rect, TThemedState state,
                          bool checked = false);
// A split tool-bar button: the button and its drop-down arrow part.
void DrawThemedSplitButton(TCanvas* canvas, const TRect& rect, Integer arrowWidth,
                           TThemedState state);
// The natural size of a check box of the style.
TSize ThemedCheckBoxSize();
