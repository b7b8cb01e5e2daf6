// The scroll-bar control: a bar of its own (not a window's bar) with arrows,
// track and thumb. User input becomes WM_HSCROLL/WM_VSCROLL sent to the
// parent with the bar's handle, which the parent reflects back to the bar as
// CN_HSCROLL/CN_VSCROLL; the bar moves there, so code that hooks the bar's
// WindowProc sees every scroll notice first. SetScrollInfo and the other
// window functions with SB_CTL reach it through the SBM_* messages.
#pragma once

#include <functional>

#include "platform/ui/Controls.h"

enum class TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};
using enum TScrollCode;

using TScrollEvent =
    std::function<void(TObject* sender, TScrollCode scrollCode, Integer& scrollPos)>;

class TScrollBar : public TCustomControl {
  RUNTIME_CLASS(TScrollBar, TCustomControl)
 public:
  explicit TScrollBar(TComponent* owner);

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind value);
  Integer Min() const { return FMin; }
  void SetMin(Integer value) { SetParams(FPosition, value, FMax); }
  Integer Max() const { return FMax; }
  void SetMax(Integer value) { SetParams(FPosition, FMin, value); }
  Integer Position() const { return FPosition; }
  void SetPosition(Integer value) { SetParams(value, FMin, FMax); }
  Integer PageSize() const { return FPageSize; }
  void SetPageSize(Integer value);
  Integer SmallChange() const { return FSmallChange; }
  void SetSmallChange(Integer value) { FSmallChange = value; }
  Integer LargeChange() const { return FLargeChange; }
  void SetLargeChange(Integer value) { FLargeChange = value; }
  // Sets position and range at once; the position is kept in the range
  // (Max less PageSize - 1). Fires OnChange when the position changed.
  void SetParams(Integer position, Integer min, Integer max);

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void Paint() override;
  virtual void Change();
  virtual void Scroll(TScrollCode scrollCode, Integer& scrollPos);

 private:
  // Geometry along the bar: arrow length, thumb start and length.
  Integer Length() const;
  Integer Breadth() const;
  Integer ArrowSize() const;
  Integer ThumbSize() const;
  Integer ThumbStart() const;
  Integer MaxPosition() const;
  Integer PositionAt(Integer along) const;
  Integer Along(const TPoint& p) const;
  // Sends a scroll notice to the parent (or straight to the bar without
  // one), as the user's input does.
  void Notify(Word code, Integer pos = 0);
  void DoScroll(TMessage& message);
  void MouseDownAt(const TPoint& p);
  void RepeatTimer();

  TScrollBarKind FKind = sbHorizontal;
  Integer FMin = 0;
  Integer FMax = 100;
  Integer FPosition = 0;
  Integer FPageSize = 0;
  Integer FSmallChange = 1;
  Integer FLargeChange = 1;
  Integer FTrackPos = 0;
  // The part being pressed: the code it repeats, or thumb dragging.
  Integer FPressedCode = -1;
  bool FDragging = false;
  Integer FDragOffset = 0;
};
