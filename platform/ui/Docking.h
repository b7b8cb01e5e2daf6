// Docking of tool windows: dock sites, docking a control into a site by
// program (ManualDock), floating it in a window of its own (ManualFloat),
// and asking where a control sits (HostDockSite, Floating).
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

// The control being docked, the place it goes to and how it is aligned there.
class TDragDockObject : public TBaseDragControlObject {
  RUNTIME_CLASS(TDragDockObject, TBaseDragControlObject)
 public:
  using TBaseDragControlObject::TBaseDragControlObject;
  // The screen rectangle the control would take when docked or floated.
  TRect DockRect;
  TAlign DropAlign = alNone;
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
