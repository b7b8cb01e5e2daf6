/*
 * Runs one drag at a time, from the mouse press to the drop or cancel, for ordinary and dock drags
 * alike. BeginDrag fills GRun and captures the mouse; DragMouseMessage then takes the source's
 * messages, starts the drag once the mouse has moved far enough, moves it through DragTo and ends
 * it through FinishDrag. Dock drags follow the same path but leave the site search, the frame and
 * the docking itself to the functions of Docking.cpp. An event handler may end the drag while it
 * is being started or moved, so those steps ask StillRunning before they touch the run again.
 */
#include "platform/ui/DragDrop.h"

#include <cstdlib>

#include "platform/ui/Docking.h"
#include "platform/ui/Forms.h"
#include "platform/ui/WindowPos.h"

// The drag under way: its source, its object and the target it is over.
struct TDragRun {
  TControl* Source = nullptr;
  TDragObject* Object = nullptr;
  // Holds the object only when the start handler supplied none; a handler's own object is kept in
  // Object alone and is not freed with the run.
  std::unique_ptr<TDragObject> Owned;
  // False from the press until the threshold is passed. Object is still null then, and also while
  // the start handler runs.
  bool Started = false;
  TPoint StartPos;
  Integer Threshold = 0;
  TControl* Target = nullptr;
  bool Accepted = false;
  TDragImageList* Images = nullptr;
  // A dock drag: Target is the dock site under the mouse.
  bool Docking = false;

  // The setters write into Object, so it must be set before they are called.
  void SetTarget(TControl* target) { Object->FDragTarget = target; }
  void SetPos(const TPoint& pos) { Object->FDragPos = pos; }
  void SetEnd(bool dropped, bool cancelling) {
    Object->FDropped = dropped;
    Object->FCancelling = cancelling;
  }
};

namespace {

std::unique_ptr<TDragRun> GRun;
// The screen point of the last mouse message a control received.
TPoint GLastMousePos;

// The range ends just before WM_MOUSEWHEEL, whose position is in screen coordinates and must not
// be converted like the others.
bool IsMouseMessage(UINT msg) {
  return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
}

// What the drag events name as the source: the dragged control, or the
// drag object when it stands for no control.
TObject* SourceArgument(const TDragRun& run) {
  if (auto* controlObject = dynamic_cast<TBaseDragControlObject*>(run.Object))
    return controlObject->Control();
  return run.Object;
}

// Whether the run is still the one under way (a handler may have ended it).
bool StillRunning(const TDragRun* run) {
  // Only the addresses are compared, since run may already have been freed.
  return GRun.get() == run;
}

void DockTo(const TPoint& screen) {
  TDragRun* run = GRun.get();
  run->SetPos(screen);
  auto* source = static_cast<TDragDockObject*>(run->Object);
  bool accept = false;
  // The cast holds because a dock drag's Target is only ever set from DockDragOver's result or
  // cleared.
  TWinControl* site = DockDragOver(source, static_cast<TWinControl*>(run->Target), screen, accept);
  // If a handler ended the drag, the run and an object it owned are gone, and ShowDockFrame would
  // make a new frame that no drag is left to remove.
  if (!StillRunning(run))
    return;
  run->Target = site;
  run->Accepted = accept;
  run->SetTarget(site);
  ShowDockFrame(source->DockRect);
}

void DragTo(const TPoint& screen) {
  TDragRun* run = GRun.get();
  if (run->Docking) {
    DockTo(screen);
    return;
  }
  run->SetPos(screen);
  TControl* target = FindDragTarget(screen, false);
  TDragState state = dsDragMove;
  if (target != run->Target) {
    // The old target hears dsDragLeave before the new one hears dsDragEnter; further moves over
    // the same target send dsDragMove.
    if (TControl* left = run->Target) {
      const TPoint p = left->ScreenToClient(screen);
      bool ignored = false;
      left->DragOver(SourceArgument(*run), p.X, p.Y, dsDragLeave, ignored);
      if (!StillRunning(run))
        return;
    }
    run->Target = target;
    state = dsDragEnter;
  }
  // Cleared before the target is asked, so a handler that calls EndDrag(true) from inside DragOver
  // does not cause a drop on an answer not yet given.
  run->Accepted = false;
  run->SetTarget(target);
  if (target) {
    const TPoint p = target->ScreenToClient(screen);
    bool accept = false;
    target->DragOver(SourceArgument(*run), p.X, p.Y, state, accept);
    if (!StillRunning(run))
      return;
    run->Accepted = accept;
  }
  Screen->SetCursor(run->Object->GetDragCursor(run->Accepted, screen.X, screen.Y));
  if (run->Images) {
    if (target && target->ControlStyle().Contains(csDisplayDragImage))
      run->Images->ShowDragImage();
    else
      run->Images->HideDragImage();
    run->Images->DragMove(screen.X, screen.Y);
  }
}

void StartDocking() {
  TDragRun* run = GRun.get();
  TDragDockObject* object = nullptr;
  run->Source->DoStartDock(object);
  if (!StillRunning(run))
    return;
  if (!object) {
    auto owned = std::make_unique<TDragDockObject>(run->Source);
    object = owned.get();
    run->Owned = std::move(owned);
  }
  run->Object = object;
  run->Docking = true;
  // The grip is measured from the press point, not from where the threshold was passed, so the
  // control does not shift under the mouse by that distance.
  BeginDockDrag(object, run->StartPos);
  DragTo(run->StartPos);
}

void StartDragging() {
  TDragRun* run = GRun.get();
  // Set before the start handler runs. If the handler ends the drag, FinishDrag finds no Object
  // yet and stops without sending end events.
  run->Started = true;
  if (run->Source->DragKind() == dkDock) {
    StartDocking();
    return;
  }
  TDragObject* object = nullptr;
  run->Source->DoStartDrag(object);
  if (!StillRunning(run))
    return;
  if (!object) {
    run->Owned = std::make_unique<TDragControlObject>(run->Source);
    object = run->Owned.get();
  }
  run->Object = object;
  run->Images = object->GetDragImages();
  if (run->Images)
    run->Images->BeginDrag(run->StartPos.X, run->StartPos.Y);
  DragTo(run->StartPos);
}

// Ends a dock drag: docked into the site under the mouse when it accepts,
// else floated where the frame showed, unless cancelled.
void FinishDocking(TDragRun& run, bool drop) {
  auto* source = static_cast<TDragDockObject*>(run.Object);
  auto* site = static_cast<TWinControl*>(run.Target);
  run.SetEnd(drop, !drop);
  EndDockDrag(source, site, run.Accepted, drop);
  TControl* control = source->Control();
  // An accepting site may still not get the control, because the present site's OnUnDock can
  // refuse. HostDockSite tells where it really is, and OnEndDock hears nullptr if it is not in the
  // site.
  TWinControl* dockedIn = drop && site && HostDockSite(control) == site ? site : nullptr;
  const TPoint p =
      (dockedIn ? static_cast<TControl*>(dockedIn) : control)->ScreenToClient(source->DragPos());
  run.Source->DoEndDock(dockedIn, p.X, p.Y);
}

// Ends the drag: dropped on the target when drop is set and it accepts.
void FinishDrag(bool drop) {
  // GRun is emptied first, so handlers called below that use CancelDrag or EndDrag cannot finish
  // this drag twice; the local pointer keeps the run alive until the end.
  std::unique_ptr<TDragRun> run = std::move(GRun);
  if (GetCaptureControl() == run->Source)
    ReleaseCapture();
  if (!run->Started || !run->Object)
    return;
  if (run->Docking) {
    FinishDocking(*run, drop);
    return;
  }
  Screen->SetCursor(crDefault);
  if (run->Images)
    run->Images->EndDrag();
  // The position of the last DragTo, which is the one the target answered for; the button-up
  // message does not move it.
  const TPoint screen = run->Object->DragPos();
  TControl* target = drop && run->Accepted ? run->Target : nullptr;
  TObject* source = SourceArgument(*run);
  // Released over a target that refuses, the drag ends neither dropped nor cancelled: target is
  // nullptr but drop is true.
  run->SetEnd(target != nullptr, !drop);
  if (!target && run->Target) {
    const TPoint p = run->Target->ScreenToClient(screen);
    bool ignored = false;
    run->Target->DragOver(source, p.X, p.Y, dsDragLeave, ignored);
  }
  // Without a drop the end events get the point in the source's own client coordinates.
  const TPoint p = (target ? target : run->Source)->ScreenToClient(screen);
  if (target)
    target->DragDrop(source, p.X, p.Y);
  run->Object->Finished(target, p.X, p.Y, target != nullptr);
  run->Source->DoEndDrag(target, p.X, p.Y);
}

// The deepest visible control of the form at the screen point.
TControl* ControlOfFormAt(TCustomForm* form, const TPoint& screen, bool allowDisabled) {
  TPoint p = form->ScreenToClient(screen);
  const TRect client = form->ClientRect();
  // The right and bottom edges are outside: in a client area 200 wide, x = 199 hits and x = 200
  // does not. A point on the caption or border gives nullptr, and FindDragTarget goes on to the
  // next form.
  if (p.X < client.Left || p.Y < client.Top || p.X >= client.Right || p.Y >= client.Bottom)
    return nullptr;
  return form->InnermostControlAt(screen, allowDisabled);
}

}  // namespace

// --- drag objects --------------------------------------------------------------

TCursor TDragObject::GetDragCursor(bool accepted, Integer, Integer) {
  return accepted ? crDrag : crNoDrop;
}

void TDragObject::Finished(TObject*, Integer, Integer, bool) {}

TCursor TDragControlObject::GetDragCursor(bool accepted, Integer, Integer) {
  return accepted ? Control()->DragCursor() : crNoDrop;
}

TDragImageList* TDragControlObject::GetDragImages() {
  return Control()->GetDragImages();
}

// --- the drag image ---------------------------------------------------------------

TDragFeedbackWindow::TDragFeedbackWindow(Byte opacity)
    : TCustomControl(nullptr), FOpacity(opacity) {
  SetVisible(false);
}

void TDragFeedbackWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Replaces the inherited style altogether. WS_EX_LAYERED below is what lets CreateWnd set the
  // opacity.
  params.Style = WS_POPUP;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED;
}

void TDragFeedbackWindow::CreateWnd() {
  TCustomControl::CreateWnd();
  // The opacity belongs to the window handle, so it is set again each time the window is created.
  // With LWA_ALPHA alone the colour argument is ignored; an opacity of 200 out of 255 is about 78
  // percent.
  SetLayeredWindowAttributes(WindowHandle(), clNone, FOpacity, LWA_ALPHA);
}

namespace {

// The translucent top-level window that shows the dragged image.
class TDragImageWindow : public TDragFeedbackWindow {
  RUNTIME_CLASS(TDragImageWindow, TDragFeedbackWindow)
 public:
  TDragImageWindow(TCustomImageList* images, Integer index)
      : TDragFeedbackWindow(200), FImages(images), FIndex(index) {
    SetBounds(0, 0, images->Width(), images->Height());
  }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clWindow);
    Canvas()->FillRect(ClientRect());
    FImages->Draw(Canvas(), 0, 0, FIndex);
  }

 private:
  // The list that made this window and holds it in FWindow.
  TCustomImageList* FImages;
  Integer FIndex;
};

}  // namespace

TDragImageList::TDragImageList(TComponent* owner) : TCustomImageList(owner) {}

TDragImageList::~TDragImageList() = default;

bool TDragImageList::SetDragImage(Integer index, Integer hotSpotX, Integer hotSpotY) {
  if (index < 0 || index >= Count())
    return false;
  FDragIndex = index;
  FHotSpot = Point(hotSpotX, hotSpotY);
  return true;
}

bool TDragImageList::BeginDrag(Integer x, Integer y) {
  // The list may have shrunk since SetDragImage chose the index. On success the window is placed
  // but stays hidden until ShowDragImage.
  if (FDragIndex >= Count())
    return false;
  FWindow = std::make_unique<TDragImageWindow>(this, FDragIndex);
  FDragging = true;
  PlaceWindow(x, y);
  return true;
}

bool TDragImageList::DragMove(Integer x, Integer y) {
  if (!FDragging)
    return false;
  PlaceWindow(x, y);
  return true;
}

void TDragImageList::EndDrag() {
  FDragging = false;
  FWindow.reset();
}

void TDragImageList::HideDragImage() {
  if (FWindow)
    FWindow->SetVisible(false);
}

void TDragImageList::ShowDragImage() {
  if (FWindow)
    FWindow->SetVisible(true);
}

TWinControl* TDragImageList::DragWindow() const {
  return FWindow.get();
}

void TDragImageList::PlaceWindow(Integer x, Integer y) {
  // Keeps the hot spot under the mouse: at (300, 200) with hot spot (8, 4) the window's top left
  // is (292, 196).
  FWindow->SetBounds(x - FHotSpot.X, y - FHotSpot.Y, Width(), Height());
}

// --- the drag ---------------------------------------------------------------------

TDragObject* DragObject() {
  return GRun && GRun->Started ? GRun->Object : nullptr;
}

TControl* DragSourceControl() {
  // Set from BeginDrag on, even while DragObject still gives nullptr because the threshold has not
  // been passed.
  return GRun ? GRun->Source : nullptr;
}

void CancelDrag() {
  if (GRun)
    FinishDrag(false);
}

TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled) {
  // The most recently active form lies on top.
  for (Integer i = Screen->FormCount() - 1; i >= 0; --i) {
    TCustomForm* form = Screen->Forms(i);
    if (!form->Showing() || (!allowDisabled && !form->Enabled()))
      continue;
    if (TControl* found = ControlOfFormAt(form, screenPos, allowDisabled))
      return found;
  }
  return nullptr;
}

bool DragMouseMessage(TControl* control, TMessage& m) {
  // Recorded for every control and before any drag exists, since BeginDrag takes its start point
  // from here. A non-client press already carries screen coordinates.
  if (IsMouseMessage(m.Msg) && m.Msg != WM_MOUSEWHEEL)
    GLastMousePos = control->ClientToScreen(PointFromLParam(m.LParam));
  else if (m.Msg == WM_NCLBUTTONDOWN)
    GLastMousePos = PointFromLParam(m.LParam);
  if (!GRun || control != GRun->Source)
    return false;
  // The drag ends, but false lets the control handle the message as well.
  if (m.Msg == WM_CANCELMODE || m.Msg == CM_CANCELMODE) {
    FinishDrag(false);
    return false;
  }
  if (!IsMouseMessage(m.Msg))
    return false;
  // Read now because FinishDrag empties GRun.
  const bool started = GRun->Started;
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      if (started) {
        DragTo(GLastMousePos);
      } else if (std::abs(GLastMousePos.X - GRun->StartPos.X) >= GRun->Threshold ||
                 std::abs(GLastMousePos.Y - GRun->StartPos.Y) >= GRun->Threshold) {
        // One axis is enough: with threshold 4 and a press at (100, 100), (103, 103) does not
        // start the drag and (104, 100) does. StartDragging goes to the press point first; the
        // DragTo after it catches up with the mouse, unless a handler has ended the drag.
        StartDragging();
        if (GRun && GRun->Started)
          DragTo(GLastMousePos);
      }
      return true;
    case WM_LBUTTONUP:
      // Released before the drag began: an ordinary click.
      FinishDrag(started);
      return started;
    // Before the drag has started this only drops the pending run, and the control gets its right
    // click.
    case WM_RBUTTONDOWN:
      FinishDrag(false);
      return started;
    default:
      return started;
  }
}

void ForgetDragControl(TControl* control) {
  if (!GRun)
    return;
  if (GRun->Source == control) {
    // The source is gone: the drag ends without a word to anyone.
    std::unique_ptr<TDragRun> run = std::move(GRun);
    ReleaseCapture();
    if (run->Started)
      Screen->SetCursor(crDefault);
    if (run->Images)
      run->Images->EndDrag();
    // With no site and no drop, EndDockDrag only removes the frame.
    if (run->Docking)
      EndDockDrag(static_cast<TDragDockObject*>(run->Object), nullptr, false, false);
    return;
  }
  // Clearing the target keeps the next DragTo from sending dsDragLeave to a control that is gone.
  if (GRun->Target == control) {
    GRun->Target = nullptr;
    GRun->Accepted = false;
    if (GRun->Object)
      GRun->SetTarget(nullptr);
  }
}

// --- the control's side -------------------------------------------------------------

void TControl::BeginDrag(bool immediate, Integer threshold) {
  if (GRun)
    return;
  GRun = std::make_unique<TDragRun>();
  GRun->Source = this;
  // A negative threshold asks for the system's drag distance, which is then used for both axes.
  GRun->Threshold = threshold >= 0 ? threshold : GetSystemMetrics(SM_CXDRAG);
  GRun->StartPos = GLastMousePos;
  // The capture brings mouse messages to the source even outside its bounds; DragMouseMessage
  // ignores those of other controls while dragging.
  SetCaptureControl(this);
  if (immediate)
    StartDragging();
}

void TControl::EndDrag(bool drop) {
  if (GRun && GRun->Source == this)
    FinishDrag(drop);
}

bool TControl::Dragging() const {
  return GRun && GRun->Source == this;
}

void TControl::DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept) {
  // A control with a handler accepts unless the handler clears accept; one without refuses
  // everything.
  accept = bool(OnDragOver);
  if (OnDragOver)
    OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, Integer x, Integer y) {
  if (OnDragDrop)
    OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
  if (OnStartDrag)
    OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, Integer x, Integer y) {
  if (OnEndDrag)
    OnEndDrag(this, target, x, y);
}

void TControl::DoStartDock(TDragDockObject*& dragObject) {
  // A handler that leaves dragObject null makes StartDocking create a plain one.
  if (OnStartDock)
    OnStartDock(this, dragObject);
}

void TControl::DoEndDock(TObject* target, Integer x, Integer y) {
  if (OnEndDock)
    OnEndDock(this, target, x, y);
}
