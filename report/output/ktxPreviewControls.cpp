#include "report/output/ktxPreviewControls.h"

#include "platform/ui/Messages.h"

TColor MixColors(TColor c1, TColor c2, Integer p) {
  const TColor a = ColorToRGB(c1), b = ColorToRGB(c2);
  const Integer base = p < 100 ? 100 : 1000;
  const auto mix = [&](Byte x1, Byte x2) {
    return Byte((x2 * (base - p) + x1 * p + base / 2) / base);
  };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
             mix(GetBValue(a), GetBValue(b)));
}

TktxScrollWin::TktxScrollWin(TComponent* owner) : TCustomControl(owner) {}

void TktxScrollWin::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN;
  AddBorderStyle(params, FBorderStyle);
}

void TktxScrollWin::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateBar(SB_HORZ);
  UpdateBar(SB_VERT);
}

void TktxScrollWin::SetBorderStyle(TBorderStyle value) {
  if (FBorderStyle == value)
    return;
  FBorderStyle = value;
  RecreateWnd();
}

void TktxScrollWin::UpdateBar(Integer bar) {
  if (!HandleAllocated())
    return;
  const bool horz = bar == SB_HORZ;
  const Integer range = horz ? FHorzRange : FVertRange;
  const Integer page = horz ? FHorzPage : FVertPage;
  const Integer position = horz ? FHorzPosition : FVertPosition;
  SetScrollBarState(Handle(), bar, 0, range < page ? 0 : range, page, position, SIF_TRACKPOS);
}

void TktxScrollWin::SetHorzRange(Integer value) {
  FHorzRange = value;
  UpdateBar(SB_HORZ);
}

void TktxScrollWin::SetVertRange(Integer value) {
  FVertRange = value;
  UpdateBar(SB_VERT);
}

void TktxScrollWin::SetHorzPage(Integer value) {
  FHorzPage = value;
  SetHorzRange(FHorzRange);
}

void TktxScrollWin::SetVertPage(Integer value) {
  FVertPage = value;
  SetVertRange(FVertRange);
}

void TktxScrollWin::SetHorzPosition(Integer value) {
  value = std::max(0, std::min(value, FHorzRange - FHorzPage));
  if (value == FHorzPosition)
    return;
  FHorzPosition = value;
  UpdateBar(SB_HORZ);
  HorzPositionChanged();
}

void TktxScrollWin::SetVertPosition(Integer value) {
  value = std::max(0, std::min(value, FVertRange - FVertPage));
  if (value == FVertPosition)
    return;
  FVertPosition = value;
  UpdateBar(SB_VERT);
  VertPositionChanged();
}

void TktxScrollWin::ScrollMessage(TMessage& message, Integer bar) {
  const bool horz = bar == SB_HORZ;
  const Integer position = horz ? FHorzPosition : FVertPosition;
  Integer target = 0;
  switch (LoWord(message.WParam)) {
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      TScrollInfo info;
      info.fMask = SIF_TRACKPOS;
      target = GetScrollInfo(Handle(), bar, info) ? info.nTrackPos
                                                  : static_cast<SmallInt>(HiWord(message.WParam));
      break;
    }
    default: {
      const auto asked = ScrollMessageTarget(message, position, SmallChange, LargeChange,
                                             horz ? FHorzRange : FVertRange);
      if (!asked)
        return;
      target = *asked;
    }
  }
  if (horz)
    SetHorzPosition(target);
  else
    SetVertPosition(target);
}

void TktxScrollWin::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_HSCROLL:
      ScrollMessage(message, SB_HORZ);
      message.Result = 0;
      return;
    case WM_VSCROLL:
      ScrollMessage(message, SB_VERT);
      message.Result = 0;
      return;
    case WM_GETDLGCODE:
      message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    default:
      TCustomControl::WndProc(message);
  }
}

void TktxScrollWin::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}
