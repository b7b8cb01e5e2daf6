/*
 * Draws a scroll bar and funnels mouse, repeat timer and keyboard through one path: Notify sends a
 * scroll code, DoScroll turns it into a position, OnScroll may alter that, and SetParams clamps
 * and stores it. The thumb's place is computed from position, range and page when needed, not
 * stored. FPressedCode and FDragging carry a press from button-down to button-up. FTrackPos holds
 * the position under a dragged thumb and must be set before the tracking notice goes out.
 */
#include "platform/ui/ScrollBars.h"

#include <algorithm>

#include "platform/ui/GraphUtil.h"

namespace {

constexpr UINT_PTR kScrollRepeatTimer = 1;
constexpr UINT kRepeatDelay = 350;
constexpr UINT kRepeatInterval = 60;

}  // namespace

TScrollBar::TScrollBar(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csFramed, csDoubleClicks, csOpaque});
  SetBounds(Left(), Top(), 121, GetSystemMetrics(SM_CYHSCROLL));
  SetTabStop(true);
  SetColor(clScrollBar);
  SetParentColor(false);
}

void TScrollBar::SetKind(TScrollBarKind value) {
  if (FKind == value)
    return;
  FKind = value;
  // Turning the bar swaps its width and height.
  if (!ComponentState().Contains(csLoading))
    SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TScrollBar::SetPageSize(Integer value) {
  FPageSize = std::max(0, value);
  // Passing the current position through SetParams again pulls it back when a larger page lowers
  // the highest allowed position.
  SetParams(FPosition, FMin, FMax);
  Invalidate();
}

// The last position at which a full page still ends at FMax: range 0 to 100 with page 10 gives 91.
// It never falls below FMin, even for a page larger than the range, so clamping between the two
// stays valid.
Integer TScrollBar::MaxPosition() const {
  return std::max(FMin, FMax - std::max(FPageSize - 1, 0));
}

void TScrollBar::SetParams(Integer position, Integer min, Integer max) {
  if (max < min)
    throw EInvalidOperation("Scroll bar property out of range");
  FMin = min;
  FMax = max;
  // FMin and FMax must be stored by now, because MaxPosition() reads them.
  position = std::clamp(position, FMin, MaxPosition());
  const bool changed = position != FPosition;
  FPosition = position;
  FTrackPos = position;
  Invalidate();
  if (changed)
    Change();
}

void TScrollBar::Change() {
  if (OnChange)
    OnChange(this);
}

void TScrollBar::Scroll(TScrollCode scrollCode, Integer& scrollPos) {
  if (OnScroll)
    OnScroll(this, scrollCode, scrollPos);
}

// --- geometry ------------------------------------------------------------------------

Integer TScrollBar::Length() const {
  return FKind == sbHorizontal ? ClientWidth() : ClientHeight();
}

Integer TScrollBar::Breadth() const {
  return FKind == sbHorizontal ? ClientHeight() : ClientWidth();
}

// Arrows are square until the bar is too short for two: at 20 long and 17 broad each gets 10, and
// no track is left.
Integer TScrollBar::ArrowSize() const {
  return std::min(Breadth(), Length() / 2);
}

// With a page the thumb takes its share of the track: track 100, range 0 to 99 and page 25 give
// 25. Without one it is as long as the bar is broad. The minimum is 8; an answer of 0 means the
// thumb does not fit, and Paint and MouseDownAt then treat the bar as having none.
Integer TScrollBar::ThumbSize() const {
  const Integer track = Length() - 2 * ArrowSize();
  const Integer range = FMax - FMin + 1;
  Integer size = FPageSize > 0 ? track * FPageSize / std::max(range, 1) : Breadth();
  size = std::max<Integer>(size, 8);
  return track < size ? 0 : size;
}

// Scales the position over the track that the thumb leaves free, so the highest position puts the
// thumb against the far arrow.
Integer TScrollBar::ThumbStart() const {
  const Integer track = Length() - 2 * ArrowSize() - ThumbSize();
  const Integer span = MaxPosition() - FMin;
  const Integer pos = FDragging ? FTrackPos : FPosition;
  return ArrowSize() + (span > 0 ? track * (pos - FMin) / span : 0);
}

// Inverse of ThumbStart(), rounded to the nearest position by adding half the track: free track
// 100, span 10 and offset 37 give (370 + 50) / 100 = 4. Offsets beyond either end are clamped, so
// dragging past the bar stops at the limits.
Integer TScrollBar::PositionAt(Integer thumbStart) const {
  const Integer track = Length() - 2 * ArrowSize() - ThumbSize();
  const Integer span = MaxPosition() - FMin;
  if (track <= 0)
    return FMin;
  const Integer offset = std::clamp(thumbStart - ArrowSize(), 0, track);
  return FMin + (offset * span + track / 2) / track;
}

Integer TScrollBar::Along(const TPoint& p) const {
  return FKind == sbHorizontal ? p.X : p.Y;
}

// --- painting ----------------------------------------------------------------------------

void TScrollBar::Paint() {
  TCanvas* canvas = Canvas();
  const Integer a = ArrowSize(), len = Length(), b = Breadth();
  auto along = [&](Integer from, Integer to) {
    return FKind == sbHorizontal ? Rect(from, 0, to, b) : Rect(0, from, b, to);
  };
  FillSolidRect(canvas, along(a, len - a), Color());
  const Cardinal inactive = Enabled() && FMax > FMin ? 0u : Cardinal(DFCS_INACTIVE);
  auto arrow = [&](TRect r, Cardinal kind, Integer code) {
    DrawFrameControl(canvas->Handle(), r, DFC_SCROLL,
                     kind | inactive | (FPressedCode == code ? Cardinal(DFCS_PUSHED) : 0u));
  };
  arrow(along(0, a), FKind == sbHorizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP, SB_LINEUP);
  arrow(along(len - a, len), FKind == sbHorizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN,
        SB_LINEDOWN);
  if (inactive == 0 && ThumbSize() > 0) {
    TRect thumb = along(ThumbStart(), ThumbStart() + ThumbSize());
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(thumb);
    DrawEdge(canvas->Handle(), thumb, EDGE_RAISED, BF_RECT);
  }
}

// --- input -------------------------------------------------------------------------------

void TScrollBar::Notify(Word code, Integer pos) {
  // The message carries only 16 bits of the position, so DoScroll takes thumb positions from
  // FTrackPos instead.
  const WPARAM w = MakeWParam(code, static_cast<Word>(pos));
  const UINT msg = FKind == sbHorizontal ? WM_HSCROLL : WM_VSCROLL;
  if (Parent() && HandleAllocated())
    Parent()->Perform(msg, w, reinterpret_cast<LPARAM>(WindowHandle()));
  else
    Perform(CN_BASE + msg, w, 0);
}

void TScrollBar::DoScroll(TMessage& m) {
  Integer pos = FPosition;
  TScrollCode code = scEndScroll;
  switch (LoWord(m.WParam)) {
    case SB_LINEUP:
      code = scLineUp;
      pos -= FSmallChange;
      break;
    case SB_LINEDOWN:
      code = scLineDown;
      pos += FSmallChange;
      break;
    case SB_PAGEUP:
      code = scPageUp;
      pos -= FLargeChange;
      break;
    case SB_PAGEDOWN:
      code = scPageDown;
      pos += FLargeChange;
      break;
    case SB_THUMBPOSITION:
      code = scPosition;
      pos = FTrackPos;
      break;
    case SB_THUMBTRACK:
      code = scTrack;
      pos = FTrackPos;
      break;
    case SB_TOP:
      code = scTop;
      pos = FMin;
      break;
    case SB_BOTTOM:
      code = scBottom;
      pos = MaxPosition();
      break;
    case SB_ENDSCROLL:
      code = scEndScroll;
      break;
    default:
      return;
  }
  // Clamped here so that OnScroll sees a valid position, and again in SetPosition because the
  // handler may write another value. SB_ENDSCROLL leaves the position alone but still reaches
  // OnScroll.
  pos = std::clamp(pos, FMin, MaxPosition());
  Scroll(code, pos);
  SetPosition(pos);
}

void TScrollBar::MouseDownAt(const TPoint& p) {
  const Integer at = Along(p);
  const Integer a = ArrowSize();
  if (at < a) {
    // SB_LINEUP is 0, so the idle value is -1 and a press is tested with >= 0.
    FPressedCode = SB_LINEUP;
  } else if (at >= Length() - a) {
    FPressedCode = SB_LINEDOWN;
  } else if (ThumbSize() > 0 && at >= ThumbStart() && at < ThumbStart() + ThumbSize()) {
    FDragging = true;
    // Remembering where the thumb was grabbed keeps it from jumping: grabbed 5 pixels in, a
    // pointer at 60 puts its start at 55.
    FDragOffset = at - ThumbStart();
    FTrackPos = FPosition;
    SetCapture(WindowHandle());
    return;
  } else {
    FPressedCode = at < ThumbStart() ? SB_PAGEUP : SB_PAGEDOWN;
  }
  SetCapture(WindowHandle());
  Notify(static_cast<Word>(FPressedCode));
  SetTimer(WindowHandle(), kScrollRepeatTimer, kRepeatDelay);
  Invalidate();
}

void TScrollBar::RepeatTimer() {
  if (FPressedCode < 0) {
    KillTimer(WindowHandle(), kScrollRepeatTimer);
    return;
  }
  // Setting a timer under the same id replaces it, so the first wait of 350 ms gives way to
  // repeats every 60 ms.
  SetTimer(WindowHandle(), kScrollRepeatTimer, kRepeatInterval);
  Notify(static_cast<Word>(FPressedCode));
}

void TScrollBar::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL:
      DoScroll(m);
      break;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double-click and has to scroll too.
    case WM_LBUTTONDBLCLK:
      if (CanFocus() && TabStop() && !Focused())
        SetFocus();
      if (Enabled() && FMax > FMin)
        MouseDownAt(PointFromLParam(m.LParam));
      TCustomControl::Dispatch(m);
      break;
    case WM_MOUSEMOVE:
      if (FDragging) {
        const Integer pos = PositionAt(Along(PointFromLParam(m.LParam)) - FDragOffset);
        if (pos != FTrackPos) {
          // Set before Notify, since DoScroll reads it; a position corrected by OnScroll comes
          // back into it through SetParams.
          FTrackPos = pos;
          Notify(SB_THUMBTRACK, pos);
          Invalidate();
        }
      }
      TCustomControl::Dispatch(m);
      break;
    case WM_LBUTTONUP:
      if (FDragging) {
        FDragging = false;
        Notify(SB_THUMBPOSITION, FTrackPos);
      }
      if (FPressedCode >= 0) {
        FPressedCode = -1;
        KillTimer(WindowHandle(), kScrollRepeatTimer);
      }
      if (GetCapture() == WindowHandle())
        ReleaseCapture();
      Notify(SB_ENDSCROLL);
      Invalidate();
      TCustomControl::Dispatch(m);
      break;
    case WM_TIMER:
      if (m.WParam == kScrollRepeatTimer)
        RepeatTimer();
      else
        TCustomControl::Dispatch(m);
      break;
    default:
      TCustomControl::Dispatch(m);
      break;
  }
}

void TScrollBar::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Keeps dialog navigation from using the arrow keys to move the focus, so they arrive as
      // WM_KEYDOWN.
      m.Result = DLGC_WANTARROWS;
      break;
    case WM_KEYDOWN: {
      switch (m.WParam) {
        case VK_LEFT:
        case VK_UP:
          Notify(SB_LINEUP);
          break;
        case VK_RIGHT:
        case VK_DOWN:
          Notify(SB_LINEDOWN);
          break;
        case VK_PRIOR:
          Notify(SB_PAGEUP);
          break;
        case VK_NEXT:
          Notify(SB_PAGEDOWN);
          break;
        case VK_HOME:
          Notify(SB_TOP);
          break;
        case VK_END:
          Notify(SB_BOTTOM);
          break;
        default:
          return;
      }
      // Each key message is a complete scroll, so the end notice follows at once.
      Notify(SB_ENDSCROLL);
      break;
    }
    case SBM_SETPOS:
      m.Result = FPosition;
      SetPosition(static_cast<Integer>(m.WParam));
      break;
    case SBM_GETPOS:
      m.Result = FPosition;
      break;
    case SBM_SETRANGE:
      m.Result = FPosition;
      SetParams(FPosition, static_cast<Integer>(m.WParam), static_cast<Integer>(m.LParam));
      break;
    case SBM_GETRANGE:
      if (m.WParam)
        *reinterpret_cast<Integer*>(m.WParam) = FMin;
      if (m.LParam)
        *reinterpret_cast<Integer*>(m.LParam) = FMax;
      break;
    case SBM_SETSCROLLINFO: {
      const auto& info = *reinterpret_cast<const TScrollInfo*>(m.LParam);
      if (info.fMask & SIF_PAGE)
        FPageSize = static_cast<Integer>(info.nPage);
      Integer min = FMin, max = FMax;
      if (info.fMask & SIF_RANGE) {
        min = info.nMin;
        // A reversed range collapses to nMin, because SetParams would throw on it.
        max = std::max(info.nMin, info.nMax);
      }
      SetParams(info.fMask & SIF_POS ? info.nPos : FPosition, min, max);
      m.Result = FPosition;
      break;
    }
    case SBM_GETSCROLLINFO: {
      auto& info = *reinterpret_cast<TScrollInfo*>(m.LParam);
      if (info.fMask & SIF_RANGE) {
        info.nMin = FMin;
        info.nMax = FMax;
      }
      if (info.fMask & SIF_PAGE)
        info.nPage = static_cast<UINT>(FPageSize);
      if (info.fMask & SIF_POS)
        info.nPos = FPosition;
      if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = FTrackPos;
      m.Result = 1;
      break;
    }
    default:
      TCustomControl::DefaultHandler(m);
      break;
  }
}
