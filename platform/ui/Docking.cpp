#include "platform/ui/Docking.h"

#include <algorithm>

namespace {

// The tool window a control that is not a form floats in.
class TFloatingDockHost : public TForm {
  RUNTIME_CLASS(TFloatingDockHost, TForm)
 public:
  explicit TFloatingDockHost(TComponent* owner) : TForm(owner) { SetBorderStyle(bsSizeToolWin); }
};

TFloatingDockHost* FloatingHostOf(const TControl* control) {
  return dynamic_cast<TFloatingDockHost*>(control->Parent());
}

TRect ScreenBounds(const TControl* control) {
  const TPoint origin =
      control->Parent() ? control->Parent()->ClientToScreen(Point(control->Left(), control->Top()))
                        : Point(control->Left(), control->Top());
  return Rect(origin.X, origin.Y, origin.X + control->Width(), origin.Y + control->Height());
}

}  // namespace

// The steps shared by docking and floating; a friend of the manager.
struct TDocking {
  // Asks the present site, if any, to let the control go to newTarget.
  static bool MayLeave(TControl* control, TWinControl* newTarget) {
    TWinControl* site = HostDockSite(control);
    if (!site || site == newTarget)
      return true;
    TDockManager* manager = DockManagerOf(site);
    bool allow = true;
    if (manager->OnUnDock)
      manager->OnUnDock(site, control, newTarget, allow);
    return allow;
  }

  static void Forget(TControl* control) {
    if (TWinControl* site = HostDockSite(control)) {
      TDockManager* manager = DockManagerOf(site);
      std::erase(manager->FClients, control);
      control->RemoveFreeNotification(manager);
    }
  }

  static void Remember(TDockManager* manager, TControl* control) {
    if (std::ranges::find(manager->FClients, control) == manager->FClients.end()) {
      manager->FClients.push_back(control);
      control->FreeNotification(manager);
    }
  }
};

TDockManager::TDockManager(TWinControl* site) : TComponent(site), FSite(site) {}

void TDockManager::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove)
    std::erase(FClients, static_cast<TControl*>(component));
}

TDockManager* DockManagerOf(const TWinControl* site) {
  if (!site)
    return nullptr;
  for (Integer i = 0; i < site->ComponentCount(); ++i)
    if (auto* manager = dynamic_cast<TDockManager*>(site->Components(i)))
      return manager;
  return nullptr;
}

TDockManager* EnableDocking(TWinControl* site) {
  if (TDockManager* manager = DockManagerOf(site))
    return manager;
  return new TDockManager(site);
}

TWinControl* HostDockSite(const TControl* control) {
  TWinControl* parent = control->Parent();
  const TDockManager* manager = DockManagerOf(parent);
  if (manager)
    for (Integer i = 0; i < manager->DockClientCount(); ++i)
      if (manager->DockClients(i) == control)
        return parent;
  return nullptr;
}

bool Floating(const TControl* control) {
  if (dynamic_cast<const TCustomForm*>(control))
    return control->Parent() == nullptr;
  return FloatingHostOf(control) != nullptr;
}

bool ManualDock(TControl* control, TWinControl* newDockSite, TAlign align) {
  TDockManager* manager = DockManagerOf(newDockSite);
  if (!manager || newDockSite == control)
    return false;
  TDragDockObject source(control);
  source.DockRect = ScreenBounds(control);
  source.DropAlign = align;
  bool accept = true;
  if (manager->OnDockOver)
    manager->OnDockOver(newDockSite, &source, 0, 0, dsDragMove, accept);
  if (!accept || !TDocking::MayLeave(control, newDockSite))
    return false;

  TFloatingDockHost* oldHost = FloatingHostOf(control);
  TDocking::Forget(control);
  control->SetParent(newDockSite);
  control->SetAlign(align);
  TDocking::Remember(manager, control);
  delete oldHost;
  if (manager->OnDockDrop)
    manager->OnDockDrop(newDockSite, &source, 0, 0);
  return true;
}

bool ManualFloat(TControl* control, const TRect& screenPos) {
  if (!TDocking::MayLeave(control, nullptr))
    return false;
  TDocking::Forget(control);
  if (auto* form = dynamic_cast<TCustomForm*>(control)) {
    form->SetAlign(alNone);
    form->SetParent(nullptr);
    form->SetBoundsRect(screenPos);
    return true;
  }
  TFloatingDockHost* host = FloatingHostOf(control);
  if (!host) {
    auto fresh = std::make_unique<TFloatingDockHost>(control->Owner());
    control->SetParent(fresh.get());
    host = fresh.release();
  }
  control->SetAlign(alClient);
  host->SetBoundsRect(screenPos);
  if (control->Visible())
    host->Show();
  return true;
}
