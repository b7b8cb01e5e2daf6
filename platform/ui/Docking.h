// Docking of tool windows: dock sites, docking a control into a site by
// program (ManualDock) or by dragging it, floating it in a window of its own
// (ManualFloat), and asking where a control sits (HostDockSite, Floating).
//
// A control with DragKind dkDock docks by dragging (BeginDrag, DragMode
// dmAutomatic, or a press on the grabber of a docking form): while the mouse
// moves, the dock site under it (or within DockSiteMargin of it) is asked
// through OnDockOver, and a frame shows where the control would go: the
// site's rectangle when it accepts, else the control's own rectangle at the
// mouse. Releasing docks the control there (OnDockDrop) or floats it at the
// frame (ManualFloat); Esc cancels. The control hears OnStartDock and
// OnEndDock (with the site, nullptr when it floated or stayed).
//
// A windowed control becomes a dock site through EnableDocking, which gives
// it a TDockManager (owned by the site, so it dies with it). The manager keeps
// the site's docked clients in docking order and the site's three docking
// events. A client is a child of its site; a form that leaves a site becomes
// a top-level window again, any other control floats in a tool window made
// for it and freed when it docks again.
#pragma once

#include <functional>
#include <vector>

#include "platform/runtime/Streams.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Forms.h"

class QPainter;

// The control being docked, the place it goes to and how it is aligned there.
class TDragDockObject : public TBaseDragControlObject {
  RUNTIME_CLASS(TDragDockObject, TBaseDragControlObject)
 public:
  using TBaseDragControlObject::TBaseDragControlObject;
  // The screen rectangle the control would take when docked or floated.
  TRect DockRect;
  TAlign DropAlign = alNone;
  // Where the mouse holds the control, from the top left of its floating
  // rectangle, and that rectangle's size.
  TPoint DragOffset;
  TPoint FloatSize;
};

using TDockOverEvent = std::function<void(TObject* sender, TDragDockObject* source, Integer x,
                                          Integer y, TDragState state, bool& accept)>;
using TDockDropEvent =
    std::function<void(TObject* sender, TDragDockObject* source, Integer x, Integer y)>;
using TUnDockEvent =
    std::function<void(TObject* sender, TControl* client, TWinControl* newTarget, bool& allow)>;

// The docking side of a dock site.
class TDockManager : public TComponent {
  RUNTIME_CLASS(TDockManager, TComponent)
 public:
  explicit TDockManager(TWinControl* site);
  ~TDockManager() override;
  TWinControl* Site() const { return FSite; }
  Integer DockClientCount() const { return static_cast<Integer>(FClients.size()); }
  TControl* DockClients(Integer index) const { return FClients.at(index); }

  // A control asks to dock here; the answer is OnDockOver's (true without it).
  TDockOverEvent OnDockOver;
  // A control has docked here.
  TDockDropEvent OnDockDrop;
  // A client asks to leave for newTarget (nullptr: to float).
  TUnDockEvent OnUnDock;

  // The layout of the site: its clients in docking order with their names,
  // alignments and sizes.
  void SaveToStream(TStream& stream) const;
  // Docks the clients of a saved layout again, each found by its name
  // through OnReloadDockedControl; names found nowhere are skipped. A layout
  // that cannot be read changes nothing and gives false.
  bool LoadFromStream(TStream& stream);
  // By default the component of that name owned by the site's owner.
  std::function<void(const AnsiString& name, TControl*& control)> OnReloadDockedControl;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend struct TDocking;
  TWinControl* FSite;
  std::vector<TControl*> FClients;
};

// Makes a windowed control a dock site (or returns the manager it has).
TDockManager* EnableDocking(TWinControl* site);
// The dock manager of a site, nullptr when the control is no dock site.
TDockManager* DockManagerOf(const TWinControl* site);

// Docks control into newDockSite with the alignment given. False, with
// nothing changed, when newDockSite is no dock site, its OnDockOver refuses
// or the present site's OnUnDock does not let the control go.
bool ManualDock(TControl* control, TWinControl* newDockSite, TAlign align = alNone);
// Takes control out of its dock site and shows it floating at the screen
// rectangle. False, with nothing changed, when its site does not let it go.
bool ManualFloat(TControl* control, const TRect& screenPos);
// The dock site that holds control, nullptr when it is not docked.
TWinControl* HostDockSite(const TControl* control);
// A form that is not docked, or a control in its own floating window.
bool Floating(const TControl* control);

// How far outside a dock site the mouse may be for the site to be asked (a
// collapsed site has no width).
constexpr Integer DockSiteMargin = 10;
// The window that shows the dock frame while a control is dragged to dock
// (nullptr otherwise).
TWinControl* DockFrameWindow();
// The grabber of a docking form: its caption on a strip with grip lines.
void PaintDockGrabber(TControl* control, QPainter* painter, const TRect& rect);

// For the drag unit: a dock drag begins at a screen point; the mouse moved
// to a point (the site under it, nullptr for none; accept tells whether it
// takes the control; DockRect is set) and the frame shows DockRect; the drag
// ends on site, docking or floating the control when drop is set. The
// handlers run may end the drag.
void BeginDockDrag(TDragDockObject* source, const TPoint& screen);
TWinControl* DockDragOver(TDragDockObject* source, TWinControl* previousSite, const TPoint& screen,
                          bool& accept);
void ShowDockFrame(const TRect& rect);
void EndDockDrag(TDragDockObject* source, TWinControl* site, bool accepted, bool drop);
