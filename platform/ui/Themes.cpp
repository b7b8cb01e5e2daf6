/*
 * Paints standard control parts through one shared Qt style instead of the platform's own look.
 * Each drawing function turns a rectangle and a TThemedState into a style option with OptionFor,
 * adds the flags its part needs, and hands the option to ThemeStyle() together with the canvas's
 * painter. Parts made of several primitives are painted back to front. The on/off switch only
 * changes what ThemesEnabled() answers; the drawing functions do not look at it.
 */
#include "platform/ui/Themes.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

namespace {

// TRect's right and bottom lie just outside the area, while QRect takes a width and height: (2, 3,
// 10, 9) becomes 8 by 6 at (2, 3).
QRect ThemeQRectOf(const TRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// The state flags of a style option for a themed state.
QStyle::State StateOf(TThemedState state) {
  // Flags are combined, not exclusive: a disabled part is raised but lacks State_Enabled.
  // tsDefaulted gives the same flags as tsNormal, so DrawThemedButton has to mark the default
  // button itself.
  QStyle::State result = QStyle::State_None;
  if (state != tsDisabled)
    result |= QStyle::State_Enabled;
  if (state == tsHot)
    result |= QStyle::State_MouseOver;
  if (state == tsPressed)
    result |= QStyle::State_Sunken;
  else
    result |= QStyle::State_Raised;
  return result;
}

// Option must be QStyleOption or derive from it, since the fields set here belong to that base;
// callers fill in the fields of the derived type.
template <typename Option>
Option OptionFor(const TRect& rect, TThemedState state) {
  Option option;
  option.rect = ThemeQRectOf(rect);
  option.state = StateOf(state);
  option.palette = QApplication::palette();
  // The style reads its colours from the current group: a disabled part
  // takes the disabled ones, as a widget's own option does.
  if (state == tsDisabled)
    option.palette.setCurrentColorGroup(QPalette::Disabled);
  option.direction = Qt::LeftToRight;
  return option;
}

}  // namespace

QStyle* ThemeStyle() {
  // Built on first use and kept until the program ends, so callers must not delete the pointer.
  // The factory returns null for a style it cannot make, which ThemesEnabled() reports as false.
  static std::unique_ptr<QStyle> style(QStyleFactory::create("Fusion"));
  return style.get();
}

namespace {
bool themesSwitchedOff = false;
}  // namespace

bool ThemesEnabled() {
  return !themesSwitchedOff && ThemeStyle() != nullptr;
}

void SetThemesEnabled(bool value) {
  themesSwitchedOff = !value;
}

void DrawThemedButton(TCanvas* canvas, const TRect& rect, TThemedState state, bool focused) {
  auto option = OptionFor<QStyleOptionButton>(rect, state);
  if (state == tsDefaulted)
    option.features |= QStyleOptionButton::DefaultButton;
  if (focused)
    option.state |= QStyle::State_HasFocus;
  ThemeStyle()->drawControl(QStyle::CE_PushButtonBevel, &option, canvas->Painter());
}

void DrawThemedCheckBox(TCanvas* canvas, const TRect& rect, TCheckBoxState check,
                        TThemedState state) {
  auto option = OptionFor<QStyleOptionButton>(rect, state);
  // StateOf raises each state but tsPressed; that flag comes off here, while State_Sunken stays
  // for a pressed box.
  option.state &= ~QStyle::State_Raised;
  option.state |= check == cbChecked  ? QStyle::State_On
                  : check == cbGrayed ? QStyle::State_NoChange
                                      : QStyle::State_Off;
  ThemeStyle()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, canvas->Painter());
}

void DrawThemedRadioButton(TCanvas* canvas, const TRect& rect, bool checked, TThemedState state) {
  auto option = OptionFor<QStyleOptionButton>(rect, state);
  option.state &= ~QStyle::State_Raised;
  option.state |= checked ? QStyle::State_On : QStyle::State_Off;
  ThemeStyle()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, canvas->Painter());
}

void DrawThemedHeader(TCanvas* canvas, const TRect& rect, TThemedState state, Integer sortUp) {
  auto option = OptionFor<QStyleOptionHeader>(rect, state);
  option.orientation = Qt::Horizontal;
  option.position = QStyleOptionHeader::Middle;
  option.sortIndicator = sortUp > 0   ? QStyleOptionHeader::SortUp
                         : sortUp < 0 ? QStyleOptionHeader::SortDown
                                      : QStyleOptionHeader::None;
  QPainter* p = canvas->Painter();
  ThemeStyle()->drawControl(QStyle::CE_HeaderSection, &option, p);
  if (sortUp != 0) {
    QStyleOptionHeader arrow = option;
    // The arrow is a square of half the height, at most 9, kept 4 pixels from the right edge. In a
    // section 100 wide and 20 high it is 9 pixels at (87, 5).
    int size = std::min(rect.Height() / 2, 9);
    arrow.rect = QRect(rect.Right - size - 4, rect.Top + (rect.Height() - size) / 2, size, size);
    ThemeStyle()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, p);
  }
}

void DrawThemedTreeGlyph(TCanvas* canvas, const TRect& rect, bool expanded) {
  auto option = OptionFor<QStyleOption>(rect, tsNormal);
  // Without State_Children the branch primitive draws no expand mark; State_Open then picks the
  // expanded form.
  option.state |= QStyle::State_Children;
  if (expanded)
    option.state |= QStyle::State_Open;
  ThemeStyle()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, canvas->Painter());
}

void DrawThemedComboButton(TCanvas* canvas, const TRect& rect, TThemedState state) {
  auto option = OptionFor<QStyleOption>(rect, state);
  QPainter* p = canvas->Painter();
  auto button = OptionFor<QStyleOptionButton>(rect, state);
  // The panel goes first because it fills the rectangle and would cover the arrow.
  ThemeStyle()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p);
  ThemeStyle()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, p);
}

void DrawThemedSpinButton(TCanvas* canvas, const TRect& rect, bool up, TThemedState state) {
  auto option = OptionFor<QStyleOption>(rect, state);
  QPainter* p = canvas->Painter();
  auto button = OptionFor<QStyleOptionButton>(rect, state);
  ThemeStyle()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, p);
  ThemeStyle()->drawPrimitive(up ? QStyle::PE_IndicatorSpinUp : QStyle::PE_IndicatorSpinDown,
                              &option, p);
}

void DrawThemedToolButton(TCanvas* canvas, const TRect& rect, TThemedState state, bool checked) {
  auto option = OptionFor<QStyleOptionToolButton>(rect, state);
  option.state |= QStyle::State_AutoRaise;
  if (checked)
    option.state |= QStyle::State_On;
  // A flat button at rest shows no frame, so the background the caller painted stays untouched.
  if (state == tsNormal && !checked)
    return;
  ThemeStyle()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, canvas->Painter());
}

void DrawThemedSplitButton(TCanvas* canvas, const TRect& rect, Integer arrowWidth,
                           TThemedState state) {
  TRect main = rect, arrow = rect;
  main.Right -= arrowWidth;
  arrow.Left = main.Right;
  // DrawThemedToolButton paints nothing for tsNormal, so both halves borrow the hot look to keep
  // their frames at rest. With a width of 60 and an arrowWidth of 14 they cover 0 to 46 and 46 to
  // 60. The arrow mark itself keeps the real state.
  DrawThemedToolButton(canvas, main, state == tsNormal ? tsHot : state);
  DrawThemedToolButton(canvas, arrow, state == tsNormal ? tsHot : state);
  auto option = OptionFor<QStyleOption>(arrow, state);
  ThemeStyle()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, canvas->Painter());
}

TSize ThemedCheckBoxSize() {
  int w = ThemeStyle()->pixelMetric(QStyle::PM_IndicatorWidth);
  int h = ThemeStyle()->pixelMetric(QStyle::PM_IndicatorHeight);
  return TSize{w, h};
}
