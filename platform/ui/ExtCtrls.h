// Components of the extended controls unit: the timer; panels, bevels and
// shapes; the image and the paint box; and the splitter that resizes its
// aligned neighbour.
#pragma once

#include <QPointer>
#include <QWidget>
#include "platform/runtime/Classes.h"
#include "platform/runtime/Timers.h"

#include "platform/ui/Controls.h"

// Calls OnTimer on the main thread every Interval milliseconds while Enabled
// and OnTimer is assigned.
class TTimer : public TComponent {
  RUNTIME_CLASS(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  Cardinal Interval() const { return FInterval; }
  void SetInterval(Cardinal value);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent value);

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  bool FEnabled = true;
  Cardinal FInterval = 1000;
  TNotifyEvent FOnTimer;
  TTimerID FTimerID = 0;
};

// Draws a 3-D frame of the given width inside rect and shrinks rect by it:
// topColor on the left and top, bottomColor on the right and bottom.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width);

// ---------------------------------------------------------------------------
// Panels

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using enum TBevelCut;
using TPanelBevel = TBevelCut;

// The bevel a windowed control draws inside its border, on the edges chosen.
enum class TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
using enum TBevelKind;
enum class TBevelEdge { beLeft, beTop, beRight, beBottom };
using enum TBevelEdge;
using TBevelEdges = TSet<TBevelEdge>;

class TCustomPanel : public TCustomControl {
  RUNTIME_CLASS(TCustomPanel, TCustomControl)
 public:
  explicit TCustomPanel(TComponent* owner);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel value);
  Integer BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(Integer value);
  // bsSingle adds a one-pixel black frame outside the bevels.
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool value) { FFullRepaint = value; }
  bool ParentBackground() const { return ControlStyle().Contains(csParentBackground); }
  void SetParentBackground(bool value);
  bool Locked() const { return FLocked; }
  void SetLocked(bool value) { FLocked = value; }
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool value);
  void AdjustClientRect(TRect& rect) override;

 protected:
  void Paint() override;
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;

 private:
  TAlignment FAlignment = taCenter;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  Integer FBevelWidth = 1;
  TBorderStyle FBorderStyle = bsNone;
  bool FFullRepaint = true;
  bool FLocked = false;
  bool FShowCaption = true;
};

class TPanel : public TCustomPanel {
  RUNTIME_CLASS(TPanel, TCustomPanel)
 public:
  using TCustomPanel::TCustomPanel;
};

// ---------------------------------------------------------------------------
// Bevel and shape

enum class TBevelStyle { bsLowered, bsRaised };
using enum TBevelStyle;
enum class TBevelShape {
  bsBox,
  bsFrame,
  bsTopLine,
  bsBottomLine,
  bsLeftLine,
  bsRightLine,
  bsSpacer
};
using enum TBevelShape;

class TBevel : public TGraphicControl {
  RUNTIME_CLASS(TBevel, TGraphicControl)
 public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape value);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle value);

 protected:
  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };
using enum TShapeType;

class TShape : public TGraphicControl {
  RUNTIME_CLASS(TShape, TGraphicControl)
 public:
  explicit TShape(TComponent* owner);
  ~TShape() override;
  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType value);
  TPen* Pen() const { return FPen.get(); }
  void SetPen(TPen* value) { FPen->Assign(value); }
  TBrush* Brush() const { return FBrush.get(); }
  void SetBrush(TBrush* value) { FBrush->Assign(value); }

 protected:
  void Paint() override;

 private:
  TShapeType FShape = stRectangle;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
};

// ---------------------------------------------------------------------------
// Image and paint box

class TImage : public TGraphicControl {
  RUNTIME_CLASS(TImage, TGraphicControl)
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;

  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(TPicture* value) { FPicture->Assign(value); }
  // Drawing on the image: the picture becomes a bitmap of the control's
  // size (when it holds nothing) and this is its canvas.
  TCanvas* Canvas();
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value);
  bool Center() const { return FCenter; }
  void SetCenter(bool value);
  // With Stretch: keeps the aspect ratio; without: only shrinks a picture
  // larger than the control.
  bool Proportional() const { return FProportional; }
  void SetProportional(bool value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  // Where the picture is drawn, in client coordinates.
  TRect DestRect() const;

 protected:
  void Paint() override;
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;

 private:
  void PictureChanged();
  std::unique_ptr<TPicture> FPicture;
  bool FStretch = false;
  bool FCenter = false;
  bool FProportional = false;
  bool FTransparent = false;
};

// A rectangle its owner paints in OnPaint.
class TPaintBox : public TGraphicControl {
  RUNTIME_CLASS(TPaintBox, TGraphicControl)
 public:
  explicit TPaintBox(TComponent* owner);
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

// ---------------------------------------------------------------------------
// Splitter

enum class TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using enum TResizeStyle;
using TSplitterCanResizeEvent =
    std::function<void(TObject* sender, Integer& newSize, bool& accept)>;

// Sits between an aligned control and the rest of the parent and resizes
// that control when dragged. The control resized is the visible neighbour
// aligned to the same side whose edge touches the splitter.
class TSplitter : public TGraphicControl {
  RUNTIME_CLASS(TSplitter, TGraphicControl)
 public:
  explicit TSplitter(TComponent* owner);
  ~TSplitter() override;

  bool Beveled() const { return FBeveled; }
  void SetBeveled(bool value);
  // The smallest size the neighbour and the remaining client area keep.
  Integer MinSize() const { return FMinSize; }
  void SetMinSize(Integer value) { FMinSize = std::max(1, value); }
  // Whether the neighbour collapses to 0 when dragged below MinSize / 2.
  bool AutoSnap() const { return FAutoSnap; }
  void SetAutoSnap(bool value) { FAutoSnap = value; }
  // rsUpdate resizes while dragging; the other styles when the button is
  // released.
  TResizeStyle ResizeStyle() const { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle value) { FResizeStyle = value; }
  // The neighbour the splitter resizes now (nullptr when none).
  TControl* FindControl() const;

  TSplitterCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Dispatch(TMessage& message) override;

 private:
  bool Horizontal() const { return Align() == alTop || Align() == alBottom; }
  // The neighbour's size for the mouse at (x, y) of the splitter.
  Integer SizeFor(Integer x, Integer y) const;
  void ApplySize(Integer size);
  void UpdateCursor();
  // The bar that shows where the splitter will land while dragging with
  // rsLine or rsPattern (it lies over the parent's windowed children too).
  void MoveLine();
  void ReleaseLine();

  bool FBeveled = false;
  Integer FMinSize = 30;
  bool FAutoSnap = true;
  TResizeStyle FResizeStyle = rsPattern;
  TControl* FControl = nullptr;
  TPoint FDownPos;
  Integer FStartSize = 0;
  Integer FNewSize = 0;
  Integer FMaxSize = 0;
  bool FDragging = false;
  QPointer<QWidget> FLine;
};
