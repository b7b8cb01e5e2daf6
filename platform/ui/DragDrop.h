// Dragging within the program: drag objects, the drag that a control starts
// with BeginDrag, and the images shown under the mouse while dragging.
//
// While a control is dragged it holds the mouse capture; every mouse move
// asks the control under the mouse (DragOver, dsDragEnter / dsDragMove, and
// dsDragLeave for the one left) whether it accepts, and the cursor shows the
// answer (the drag object's cursor, or crNoDrop). Releasing the left button
// drops on the control under the mouse when it accepts (DragDrop); Esc, the
// right button or a cancel-mode message cancels. Either way the source hears
// DoEndDrag (OnEndDrag) with the target, nullptr when nothing took it.
#pragma once

#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/ImgList.h"

// What a drag shows under the mouse: a top-level window above all others,
// see-through by the opacity given (0..255), that never takes activation.
class TDragFeedbackWindow : public TCustomControl {
  RUNTIME_CLASS(TDragFeedbackWindow, TCustomControl)
 public:
  explicit TDragFeedbackWindow(Byte opacity);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;

 private:
  Byte FOpacity;
};

// What is being dragged. The drag machinery owns an object it made; one
// handed over through OnStartDrag stays the handler's.
class TDragObject : public TObject {
  RUNTIME_CLASS(TDragObject, TObject)
 public:
  ~TDragObject() override = default;
  // The control under the mouse and the mouse's screen position.
  TControl* DragTarget() const { return FDragTarget; }
  TPoint DragPos() const { return FDragPos; }
  bool Dropped() const { return FDropped; }
  bool Cancelling() const { return FCancelling; }
  // The cursor while over a control that accepts, or does not.
  virtual TCursor GetDragCursor(bool accepted, Integer x, Integer y);
  virtual TDragImageList* GetDragImages() { return nullptr; }
  // The drag is over: accepted is whether a target took it.
  virtual void Finished(TObject* target, Integer x, Integer y, bool accepted);

 private:
  friend struct TDragRun;
  TControl* FDragTarget = nullptr;
  TPoint FDragPos;
  bool FDropped = false;
  bool FCancelling = false;
};

// A drag object that stands for a control.
class TBaseDragControlObject : public TDragObject {
  RUNTIME_CLASS(TBaseDragControlObject, TDragObject)
 public:
  explicit TBaseDragControlObject(TControl* control) : FControl(control) {}
  TControl* Control() const { return FControl; }

 private:
  TControl* FControl;
};

// The drag object of BeginDrag: the control's drag cursor and images.
class TDragControlObject : public TBaseDragControlObject {
  RUNTIME_CLASS(TDragControlObject, TBaseDragControlObject)
 public:
  using TBaseDragControlObject::TBaseDragControlObject;
  TCursor GetDragCursor(bool accepted, Integer x, Integer y) override;
  TDragImageList* GetDragImages() override;
};

// An image list whose one chosen image follows the mouse in a translucent
// window of its own while something is dragged.
class TDragImageList : public TCustomImageList {
  RUNTIME_CLASS(TDragImageList, TCustomImageList)
 public:
  explicit TDragImageList(TComponent* owner);
  ~TDragImageList() override;
  // The image dragged and its hot spot (the point under the mouse).
  bool SetDragImage(Integer index, Integer hotSpotX, Integer hotSpotY);
  TPoint DragHotspot() const { return FHotSpot; }
  // Shows the image with its hot spot at the screen point, moves it, and
  // ends the showing.
  bool BeginDrag(Integer x, Integer y);
  bool DragMove(Integer x, Integer y);
  void EndDrag();
  bool Dragging() const { return FDragging; }
  // Hides and shows the image again without ending the drag.
  void HideDragImage();
  void ShowDragImage();
  // The window that shows the image while dragging (nullptr otherwise).
  TWinControl* DragWindow() const;

 private:
  void PlaceWindow(Integer x, Integer y);
  Integer FDragIndex = 0;
  TPoint FHotSpot;
  bool FDragging = false;
  std::unique_ptr<TWinControl> FWindow;
};

// The drag under way (nullptr when none is, or it waits for the threshold).
TDragObject* DragObject();
// The control being dragged, also while the drag waits for the threshold.
TControl* DragSourceControl();
// Cancels the drag under way.
void CancelDrag();
// The control under a screen point that would take a drop: the deepest
// visible control of the shown forms (disabled ones only with
// allowDisabled).
TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled);

// For the control unit: a mouse message of the dragged control, taken by
// the drag (true) or left to the control; and a control going away.
bool DragMouseMessage(TControl* control, TMessage& message);
void ForgetDragControl(TControl* control);
