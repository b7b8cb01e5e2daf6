/*
 * Implements the drop-down pickers for colours and line styles. Constructing a picker also creates
 * and shows the popup form that holds it, so callers set the callbacks and the current value
 * afterwards. Pressing or moving the mouse goes to DoMouse, which updates the highlight; releasing
 * it goes to Choose, which stores the result, calls the callback and closes the popup. The colour
 * pickers share one palette, which lasts as long as the program.
 */
#include "report/designer/ktxSelectors.h"

#include <algorithm>
#include <memory>

#include "platform/ui/Dialogs.h"
#include "report/designer/ktxPopupForm.h"

namespace {

constexpr TColor kHighlightOuter = 0xC56A31;
constexpr TColor kHighlightInner = 0xE8E6E2;
// clBtnFace marks a free slot, but slot 32 holds it as a real colour; searching from here on keeps
// that one from being overwritten.
constexpr Integer kFirstCustomSlot = 38;

TktxColorPalette InitialPalette() {
  TktxColorPalette p{clNone,   clWhite,   clBlack,  clMaroon, clGreen,   clOlive,  clNavy,
                     clPurple, clGray,    clSilver, clTeal,   clRed,     clLime,   clYellow,
                     clBlue,   clFuchsia, 0xCCCCCC, 0xE4E4E4, clAqua,    0x00CCFF, 0x00CC98,
                     0x98FFFF, 0xFFCC00,  0xFF98CC, 0xD8D8D8, 0xF0F0F0,  0xFFFFDC, 0xCAE4FF,
                     0xCCFFCC, 0xCCFFFF,  0xFFF4CC, 0xCC98FF, clBtnFace, 0x46DAFF, 0x9BEBFF,
                     0x00A47B, 0xFDBD97,  0xFED3BA, 0x6ACFFF, 0xFFF4CC};
  std::fill(p.begin() + 40, p.end(), clBtnFace);
  return p;
}

// Draws three nested frames, one outer and two inner, with a clear brush so that the cell inside
// stays visible.
void DrawHighlight(TCanvas* canvas, TRect r) {
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(kHighlightOuter);
  canvas->Rectangle(r);
  canvas->Pen()->SetColor(kHighlightInner);
  for (int i = 0; i < 2; ++i) {
    r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    canvas->Rectangle(r);
  }
  canvas->Brush()->SetStyle(bsSolid);
}

}  // namespace

TktxColorPalette& ktxColorPalette() {
  static TktxColorPalette palette = InitialPalette();
  return palette;
}

void ktxAddPaletteColor(TColor color) {
  TktxColorPalette& p = ktxColorPalette();
  // A colour already in the palette takes no second slot. This also covers clBtnFace, which could
  // not be told from a free slot.
  if (std::find(p.begin(), p.end(), color) != p.end())
    return;
  const auto free = std::find(p.begin() + kFirstCustomSlot, p.end(), clBtnFace);
  if (free != p.end()) {
    *free = color;
    return;
  }
  // With no slot free, the colour in slot 40 drops out, the later ones move down by one and the
  // new colour goes last.
  std::move(p.begin() + 41, p.end(), p.begin() + 40);
  p[47] = color;
}

// ---------------------------------------------------------------------------

TktxCustomSelector::TktxCustomSelector(TControl* anchor, Integer width, Integer height)
    : TPanel(nullptr) {
  SetWidth(width);
  SetHeight(height);
  auto form = std::make_unique<TktxPopupForm>(nullptr);
  SetParent(form.get());
  // The form owns the picker from here on.
  form->InsertComponent(this);
  SetDoubleBuffered(true);
  form->SetAutoSize(true);
  // The anchor's tag lets a callback tell which control the picker was opened for.
  SetTag(anchor->Tag());
  const TPoint at = anchor->ClientToScreen(TPoint{0, anchor->Height() + 2});
  // The position is two pixels below the anchor, in screen coordinates; the size is provisional,
  // as AutoSize fits the form to the picker.
  form->SetBounds(at.X, at.Y, 20, 20);
  form->Show();
  FPopupForm = form.release();
}

void TktxCustomSelector::Paint() {
  Canvas()->Pen()->SetColor(clBtnShadow);
  Canvas()->Brush()->SetColor(clWindow);
  Canvas()->Rectangle(TRect{0, 0, ClientWidth(), ClientHeight()});
}

void TktxCustomSelector::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TPanel::MouseDown(button, shift, x, y);
  DoMouse(x, y, true);
}

void TktxCustomSelector::MouseMove(TShiftState shift, Integer x, Integer y) {
  TPanel::MouseMove(shift, x, y);
  DoMouse(x, y, false);
}

// The choice falls on release, so the user can press, drag to another cell and let go there.
void TktxCustomSelector::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TPanel::MouseUp(button, shift, x, y);
  Choose(x, y);
}

// Has to be the caller's last step, since the picker's members must not be used once the popup
// takes it down.
void TktxCustomSelector::HidePopup() {
  FPopupForm->Hide();
  // Hidden, the popup has lost the activation: it closes and goes, the
  // picker with it.
  FPopupForm->FormDeactivate(FPopupForm);
}

// ---------------------------------------------------------------------------

TktxColorSelector::TktxColorSelector(TControl* anchor) : TktxCustomSelector(anchor, 155, 143) {}

void TktxColorSelector::Paint() {
  TktxCustomSelector::Paint();
  TCanvas* canvas = Canvas();
  const TktxColorPalette& palette = ktxColorPalette();
  canvas->Pen()->SetColor(clGray);
  for (Integer r = 0; r < 6; ++r)
    for (Integer c = 0; c < 8; ++c) {
      // Cells are 12 pixels wide at a pitch of 18: row 1, column 2 shows palette[10] at x 44 to 56
      // and y 26 to 38.
      const TColor color = palette[size_t(r * 8 + c)];
      canvas->Brush()->SetColor(color == clNone ? clWhite : color);
      canvas->Rectangle(8 + 18 * c, 8 + 18 * r, 20 + 18 * c, 20 + 18 * r);
    }
  // The cross marks the first cell, clNone, which would otherwise look like plain white.
  canvas->MoveTo(10, 10);
  canvas->LineTo(18, 18);
  canvas->MoveTo(17, 10);
  canvas->LineTo(9, 18);

  canvas->Brush()->SetColor(clBtnFace);
  canvas->Rectangle(8, 116, Width() - 9, Height() - 9);
  canvas->Font()->Assign(Font());
  canvas->TextOut((Width() - canvas->TextWidth(OtherCaption)) / 2, 118, OtherCaption);
  if (FHighlight.Right > FHighlight.Left)
    DrawHighlight(canvas, FHighlight);
}

void TktxColorSelector::DoMouse(Integer x, Integer y, bool) {
  // Each cell's hit area includes a 3-pixel margin: the point (50, 30) gives row 1, column 2 and
  // the frame from (41, 23) to (59, 41). From y = 113 on the row is 6 or more, which means the
  // button.
  const Integer row = (y - 5) / 18;
  if (row > 5) {
    FHighlight = TRect{5, 113, Width() - 6, Height() - 6};
  } else {
    const Integer column = std::min<Integer>((x - 5) / 18, 7);
    FHighlight = TRect{18 * column + 5, 18 * row + 5, 18 * column + 23, 18 * row + 23};
  }
  Invalidate();
}

void TktxColorSelector::Choose(Integer x, Integer y) {
  const Integer row = (y - 5) / 18;
  if (row > 5) {
    if (!ChooseOther())
      return;
  } else {
    // A release left of or above the grid counts as the nearest cell, so the index stays within
    // the palette.
    const Integer column = std::clamp<Integer>((x - 5) / 18, 0, 7);
    Color = ktxColorPalette()[size_t(std::max<Integer>(row, 0) * 8 + column)];
  }
  Invalidate();
  if (OnColorChanged)
    OnColorChanged(this);
  HidePopup();
}

bool TktxColorSelector::ChooseOther() {
  // The picker steps aside while the dialog is up.
  PopupForm()->SetAutoSize(false);
  // AutoSize has to be off first, or the form would grow back to the picker's size.
  PopupForm()->SetHeight(0);
  auto dialog = std::make_unique<TColorDialog>(this);
  dialog->SetColor(Color);
  if (!dialog->Execute())
    return false;
  // Color and the palette change only when the dialog is accepted.
  Color = dialog->Color();
  ktxAddPaletteColor(Color);
  return true;
}

// ---------------------------------------------------------------------------

TktxLineSelector::TktxLineSelector(TControl* anchor) : TktxCustomSelector(anchor, 98, 106) {}

void TktxLineSelector::Paint() {
  TktxCustomSelector::Paint();
  TCanvas* canvas = Canvas();
  static const TPenStyle kStyles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psSolid};
  canvas->Pen()->SetColor(clBlack);
  for (Integer i = 0; i < 6; ++i) {
    const Integer y = 16 * i + 12;
    canvas->Pen()->SetStyle(kStyles[i]);
    // The first pair makes a line two pixels thick: row 0 draws at y = 12 and 13. Row 5 uses the
    // second pair, at 90 and 94.
    const Integer lines[2][2] = {{y, y + 1}, {y - 2, y + 2}};
    // The double style: two lines of one pixel, four apart.
    for (Integer ly : lines[i == 5 ? 1 : 0]) {
      canvas->MoveTo(7, ly);
      canvas->LineTo(Width() - 8, ly);
    }
  }
  // The frame below and later drawing need a solid pen again.
  canvas->Pen()->SetStyle(psSolid);
  if (FRow >= 0) {
    TRect r{5, 16 * FRow + 5, Width() - 5, 16 * FRow + 21};
    Frame3D(canvas, r, clBtnShadow, clBtnShadow, FPressed ? 2 : 1);
  }
}

void TktxLineSelector::DoMouse(Integer, Integer y, bool down) {
  // Rows are 16 pixels high from y = 5, so y = 40 gives row 2; points outside go to the first or
  // last row.
  FRow = std::clamp<Integer>((y - 5) / 16, 0, 5);
  FPressed = down;
  Invalidate();
}

void TktxLineSelector::Choose(Integer, Integer y) {
  // Style is the row number, 0 to 5 in the order of kStyles, where 5 is the double line; it is not
  // a pen style value.
  Style = std::clamp<Integer>((y - 5) / 16, 0, 5);
  Invalidate();
  if (OnStyleChanged)
    OnStyleChanged(this);
  HidePopup();
}
