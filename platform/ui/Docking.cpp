#include "platform/ui/Docking.h"

#include <algorithm>
#include <optional>

#include "platform/runtime/Exceptions.h"

namespace {

// The tool window a control that is not a form floats in. It belongs to the
// control's owner (the application when there is none) and goes away after
// the control is freed.
class TFloatingDockHost : public TForm {
  RUNTIME_CLASS(TFloatingDockHost, TForm)
 public:
  explicit TFloatingDockHost(TControl* control)
      : TForm(control->Owner() ? control->Owner() : Application), FControl(control) {
    SetBorderStyle(bsSizeToolWin);
    control->FreeNotification(this);
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TForm::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FControl &&
        !ComponentState().Contains(csDestroying))
      Release();
  }

 private:
  TControl* FControl;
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

// The layout stream: a mark, then per client its name, alignment and size.
constexpr char LayoutMark[4] = {'D', 'O', 'C', 'K'};

struct TSavedClient {
  AnsiString Name;
  Integer Align = 0;
  Integer Width = 0;
  Integer Height = 0;
};

void WriteInteger(TStream& stream, Integer value) {
  stream.WriteBuffer(&value, sizeof value);
}

Integer ReadInteger(TStream& stream) {
  Integer value = 0;
  stream.ReadBuffer(&value, sizeof value);
  return value;
}

// The saved clients, or nothing when the stream holds no readable layout.
std::optional<std::vector<TSavedClient>> ReadLayout(TStream& stream) {
  try {
    char mark[4] = {};
    stream.ReadBuffer(mark, sizeof mark);
    const Integer count = ReadInteger(stream);
    if (!std::equal(mark, mark + 4, LayoutMark) || count < 0)
      return std::nullopt;
    std::vector<TSavedClient> clients;
    for (Integer i = 0; i < count; ++i) {
      TSavedClient client;
      const Integer length = ReadInteger(stream);
      if (length < 0 || length > stream.Size() - stream.Position())
        return std::nullopt;
      client.Name.resize(length);
      stream.ReadBuffer(client.Name.data(), length);
      client.Align = ReadInteger(stream);
      client.Width = ReadInteger(stream);
      client.Height = ReadInteger(stream);
      if (client.Align < int(alNone) || client.Align > int(alCustom))
        return std::nullopt;
      clients.push_back(std::move(client));
    }
    return clients;
  } catch (const EReadError&) {
    return std::nullopt;
  }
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
  // A client being destroyed is no longer a control here: compare addresses
  // only (a control's component part starts at its address).
  if (operation == TOperation::opRemove)
    std::erase_if(FClients, [component](TControl* client) {
      return static_cast<void*>(client) == static_cast<void*>(component);
    });
}

void TDockManager::SaveToStream(TStream& stream) const {
  stream.WriteBuffer(LayoutMark, sizeof LayoutMark);
  WriteInteger(stream, DockClientCount());
  for (const TControl* client : FClients) {
    WriteInteger(stream, static_cast<Integer>(client->Name().size()));
    stream.WriteBuffer(client->Name().data(), static_cast<LongInt>(client->Name().size()));
    WriteInteger(stream, static_cast<Integer>(client->Align()));
    WriteInteger(stream, client->Width());
    WriteInteger(stream, client->Height());
  }
}

bool TDockManager::LoadFromStream(TStream& stream) {
  const auto layout = ReadLayout(stream);
  if (!layout)
    return false;
  for (const TSavedClient& saved : *layout) {
    TControl* control = nullptr;
    if (OnReloadDockedControl)
      OnReloadDockedControl(saved.Name, control);
    else if (FSite->Owner())
      control = dynamic_cast<TControl*>(FSite->Owner()->FindComponent(saved.Name));
    if (control && ManualDock(control, FSite, static_cast<TAlign>(saved.Align))) {
      control->SetWidth(saved.Width);
      control->SetHeight(saved.Height);
    }
  }
  return true;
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
    auto fresh = std::make_unique<TFloatingDockHost>(control);
    control->SetParent(fresh.get());
    host = fresh.release();
  }
  control->SetAlign(alClient);
  host->SetBoundsRect(screenPos);
  if (control->Visible())
    host->Show();
  return true;
}
