/*
 * Picks the fill and text colours of highlighted grid cells by testing the cell's state and mixing
 * its own colour with a system colour. Callers pass in the cell's normal colours, which are
 * changed in place, so a branch that assigns nothing leaves them as they were. One file-wide
 * colour mode, set on construction and again on each palette change, chooses between blended and
 * plain system colours. GridStyle creates the shared instance on first use; the style does not own
 * its attached grids, and tells the data grids among them to forget it when it is destroyed.
 */
#include "grid/grid/DBGridXoStyle.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <cmath>

#include "grid/editors/ButtonPainting.h"
#include "grid/grid/DBGridXo.h"
#include "grid/grid/DBGridXoRoutines.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GraphUtil.h"

namespace {

Integer ColorMode = -1;
TDBGridXoStyle* TheStyle = nullptr;

// The blend amounts the grid uses: two thirds and one third.
constexpr double TwoThirds = 170.66666666666666;
// Amounts are on a scale of 256: 256 / 3 = 85.33, and twice that is 170.67.
constexpr double OneThird = 85.333333333333333;

}  // namespace

Integer ScreenColorMode() {
  return ColorMode;
}

// The value holds only until the next RefreshColorMode, which also runs when a style is
// constructed.
void SetScreenColorMode(Integer mode) {
  ColorMode = mode;
}

// Stands for the style's hidden window: a change of the application's
// palette is the system-colour change.
class TDBGridXoStyle::TColorWatch : public QObject {
 public:
  explicit TColorWatch(TDBGridXoStyle* style) : FStyle(style) {
    if (qApp)
      qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter on the application object sees the events of other objects too, so the receiver is
    // checked as well as the type.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
      TMessage message{WM_SYSCOLORCHANGE, 0, 0, 0};
      FStyle->StyleWindowProc(message);
    }
    // False lets the event travel on to its normal receivers.
    return false;
  }

 private:
  // Not owned: the style owns this watch, so the pointer stays valid for the watch's whole life.
  TDBGridXoStyle* FStyle;
};

TDBGridXoStyle::TDBGridXoStyle() : FWatch(std::make_unique<TColorWatch>(this)) {
  RefreshColorMode();
}

TDBGridXoStyle::~TDBGridXoStyle() {
  // Cleared so that a later GridStyle call builds a new style instead of returning a dead pointer.
  if (TheStyle == this)
    TheStyle = nullptr;
  // ForgetStyle must not detach the grid from this style, because that would change the list
  // during the loop.
  for (TCustomGridXo* grid : FGrids)
    if (auto* dataGrid = dynamic_cast<TCustomDBGridXo*>(grid))
      dataGrid->ForgetStyle();
  FGrids.clear();
}

TDBGridXoStyle* GridStyle() {
  if (!TheStyle)
    TheStyle = new TDBGridXoStyle;
  return TheStyle;
}

void TDBGridXoStyle::AttachGrid(TCustomGridXo* grid) {
  AddItemOnce(FGrids, grid);
}

bool TDBGridXoStyle::IsGridAttached(TCustomGridXo* grid) const {
  return ListHasItem(FGrids, grid);
}

void TDBGridXoStyle::DetachGrid(TCustomGridXo* grid) {
  RemoveItem(FGrids, grid);
}

void TDBGridXoStyle::StyleWindowProc(TMessage& message) {
  if (message.Msg != WM_SYSCOLORCHANGE)
    return;
  try {
    RefreshColorMode();
  } catch (const Exception&) {
    Application->HandleException(this);
  }
}

void TDBGridXoStyle::RefreshColorMode() {
  TCanvas screen;
  const Integer colors = GetDeviceCaps(&screen, NUMCOLORS);
  const Integer bits = GetDeviceCaps(&screen, BITSPIXEL);
  // 65536 colours at 16 bits give -1, while 256 colours at 8 bits stay 256. A device that already
  // reports -1 fails the first test and keeps -1.
  ColorMode = colors > 1 && bits > 8 ? -1 : colors;
  ClearButtonsBitmapCache();
}

// Each channel goes halfway to the glass colour, then 60% of the way to 225; ungray then pushes it
// away from 122 by a quarter of its distance. For 255 over 0: 127.5, then 186, then 202 with
// ungray. White over white with ungray reaches 265.75, which is why the result is clamped before
// the cast to Byte.
TColor TDBGridXoStyle::ShadeSelectionColor(TColor color, TColor glassColor, bool ungray) {
  const TColor c = ColorToRGB(color);
  const TColor g = ColorToRGB(glassColor);
  auto channel = [ungray](double cc, double gg) {
    const double c1 = cc + (gg - cc) * 0.5;
    double c2 = c1 + (225 - c1) * 0.6;
    if (ungray)
      c2 = c2 - (122 - c2) * 0.25;
    return static_cast<Byte>(std::clamp(std::nearbyint(c2), 0.0, 255.0));
  };
  return RGB(channel(GetRValue(c), GetRValue(g)), channel(GetGValue(c), GetGValue(g)),
             channel(GetBValue(c), GetBValue(g)));
}

TColor TDBGridXoStyle::Nearest(TCanvas* canvas, TColor color) const {
  return canvas ? GetNearestColor(canvas, color) : color;
}

bool TDBGridXoStyle::HighlightDataCellColors(const TDataCellHighlightXo& cell, TColor& background,
                                             TColor& fontColor) {
  const bool trueColor = ColorMode == -1;
  bool focus = cell.Focused && cell.HighlightFocus;
  const bool onHotRow = cell.HotTrack && cell.ARow == cell.HotRow;
  const bool hotCell = onHotRow && (cell.ACol == cell.HotCol || cell.RowSelect);
  // A cell inside the grid's selection counts as selected whatever the focus; the tests below
  // serve the current cell or row.
  bool selected = cell.DataLinkActive && !cell.NoSelection && cell.SelectionContainsCell;
  if (!selected) {
    bool stateSelected = cell.State.Contains(gdSelected);
    // Row highlighting extends the current cell's look to the rest of its row. DataRow excludes
    // the offset that Row includes, so DataRow 3 with TopDataOffset 1 matches Row 4.
    if (cell.RowHighlight && cell.DataRow + cell.TopDataOffset == cell.Row && cell.NoSelection &&
        cell.DataCol != cell.SelectedIndex && (focus || cell.AlwaysShowSelection)) {
      stateSelected = true;
      focus = true;
    }
    // A locked layout suppresses this kind of selection unless whole rows are selected.
    selected = (stateSelected || (cell.ARow == cell.Row && cell.RowSelect)) &&
               (cell.AlwaysShowSelection || focus) && (cell.LayoutLock == 0 || cell.RowSelect);
  }
  if (selected) {
    // Without focus the current cell turns to the shadow colour, and other selected cells are
    // shaded towards it, keeping their font colour.
    if (!cell.GridOrEditorFocused) {
      if (cell.ARow == cell.Row && (cell.ACol == cell.Col || cell.RowSelect) &&
          (cell.AlwaysShowSelection || focus)) {
        background = clBtnShadow;
        fontColor = clHighlightText;
        if (hotCell)
          background = MixColorsByAmount(
              background, ShadeSelectionColor(background, clHighlight, true), TwoThirds);
        return true;
      }
      if (trueColor) {
        background = Nearest(cell.Canvas, ShadeSelectionColor(background, clBtnShadow, false));
        if (hotCell)
          background = MixColorsByAmount(
              background, ShadeSelectionColor(background, clHighlight, true), TwoThirds);
      } else {
        background = clBtnFace;
      }
      return true;
    }
    // With focus only the current cell, or the whole current row under RowSelect, gets the solid
    // highlight; the rest of the selection is blended.
    if (cell.ARow == cell.Row && (cell.DataCol == cell.SelectedIndex || cell.RowSelect)) {
      background = clHighlight;
      fontColor = clHighlightText;
    } else if (BlendSelectionColors && trueColor) {
      background = Nearest(cell.Canvas, ShadeSelectionColor(background, clHighlight, true));
      if (cell.HotTrack && cell.RowHighlight && onHotRow &&
          ((cell.ACol == cell.HotCol && cell.ACol != cell.Col) || cell.RowSelect))
        background = MixColorsByAmount(background, clHighlight, OneThird);
    }
    return true;
  }
  // Hot tracking changes the background but still returns false, since the cell is not selected.
  if (trueColor && onHotRow && cell.CanHotTrackCell && !cell.HotColIsIndicator) {
    const TColor original = background;
    if (cell.RowHighlight || cell.RowSelect) {
      background = Nearest(cell.Canvas, ShadeSelectionColor(background, clHighlight, true));
      // Mixing the original colour back in sets the rest of the hot row apart from the cell under
      // the mouse; under RowSelect the entire row gets this mix.
      if (cell.ACol != cell.HotCol || cell.RowSelect)
        background = MixColorsByAmount(background, original, TwoThirds);
    } else if (cell.ACol == cell.HotCol) {
      background = Nearest(cell.Canvas, ShadeSelectionColor(background, clHighlight, true));
    }
  }
  return false;
}

bool TDBGridXoStyle::HighlightFixedCellColors(const TFixedCellHighlightXo& cell, TColor& background,
                                              TColor& fontColor) {
  if (!cell.Highlighted)
    return false;
  const Byte low = cell.DescriptorLow;
  const Byte high = cell.DescriptorHigh;
  const bool trueColor = ColorMode == -1;
  // The descriptor alone can force white on dark grey, whatever the focus. Low 0 with high 3, or
  // low 1 with high 2, passes on to the focus tests; low 1 with high 4 does so only when
  // FooterColorIsFixedColor is false.
  if ((low == 0 && high != 3) || (low != 0 && high < 2) ||
      (low != 0 && high == 4 && cell.FooterColorIsFixedColor)) {
    background = static_cast<TColor>(0x404040);
    fontColor = static_cast<TColor>(0xFFFFFF);
  } else if (cell.GridOrEditorFocused) {
    if (BlendSelectionColors && trueColor) {
      background = ShadeSelectionColor(background, clHighlight, true);
    } else {
      background = clHighlight;
      fontColor = clHighlightText;
    }
  } else {
    background = trueColor ? ShadeSelectionColor(background, clBtnShadow, false) : clBtnFace;
  }
  return true;
}

TColor TDBGridXoStyle::DataCellFontColor(const TColumnXo* column) {
  return column->Font()->Color();
}

TColor TDBGridXoStyle::DataCellColor(const TColumnXo* column) {
  return column->Color();
}

TColor TDBGridXoStyle::FilterCellColor(TCustomGridXo* grid) {
  TColor color = DefaultFilterCellColor(grid);
  // The handler receives the default colour by reference and may replace it or leave it.
  if (OnFilterCellColor)
    OnFilterCellColor(grid, color);
  return color;
}

TColor TDBGridXoStyle::DefaultFilterCellColor(TCustomGridXo* grid) {
  // Amount 8 of 256 is a mix of 1/32.
  return MixColorsByAmount(grid->Color(), grid->FixedColor(), 8);
}

void TDBGridXoStyle::AdjustTitleRect(TRect& rect) {
  // Both modes add 2 to width and height, but mode 0 keeps the top left corner: (10, 10, 50, 30)
  // becomes (10, 10, 52, 32), otherwise (9, 9, 51, 31).
  if (TitleElementMode == 0) {
    rect.Right += 2;
    rect.Bottom += 2;
  } else {
    rect = Rect(rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1);
  }
}

void TDBGridXoStyle::FillFixedCell(TCustomGridXo* grid, const TRect& rect, bool themed,
                                   bool pressed, bool highlighted, const TRect& clipRect,
                                   bool is3D) {
  // A grid that is not a data grid is left unpainted.
  if (auto* dataGrid = dynamic_cast<TCustomDBGridXo*>(grid))
    dataGrid->PaintFixedCellBackground(themed, rect, pressed, highlighted, clipRect, is3D);
}

Integer TDBGridXoStyle::TitleThemeElement(bool hotOrPressed) const {
  if (TitleElementMode == 1)
    return hotOrPressed ? 16 : 15;
  return hotOrPressed ? 4 : 2;
}
