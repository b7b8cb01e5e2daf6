#include "platform/ui/Docking.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/runtime/Exceptions.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/WindowPos.h"

namespace {

// The first form among the control's owners: the window its floating
// window belongs to.
TCustomForm* OwnerFormOf(const TControl* control) {
  for (TComponent* owner = control->Owner(); owner; owner = owner->Owner())
    if (auto* form = dynamic_cast<TCustomForm*>(owner))
      return form;
  return nullptr;
}

// The tool window a control that is not a form floats in. It belongs to the
// control's owner (the application when there is none) and goes away after
// the control is freed. Its window is a tool window of the owner's form: it
// stays above that form (a maximized designer does not cover it at the next
// click) but not above a message box or dialog shown later. It is titled
// with the control's caption.
class TFloatingDockHost : public TForm {
  RUNTIME_CLASS(TFloatingDockHost, TForm)
 public:
  explicit TFloatingDockHost(TControl* control)
      : TForm(control->Owner() ? control->Owner() : Application),
        FControl(control),
        FControlProc(control->WindowProc) {
    SetBorderStyle(bsSizeToolWin);
    SetCaption(control->Caption());
    control->FreeNotification(this);
    control->WindowProc = [this](TMessage& m) { FollowControl(m); };
  }
  ~TFloatingDockHost() override {
    if (FControl)
      FControl->WindowProc = FControlProc;
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    TForm::CreateParams(params);
    if (TCustomForm* form = FControl ? OwnerFormOf(FControl) : nullptr)
      params.WndParent = form->Handle();
  }
  // The window shows and hides with the control floating in it: a toolbar
  // hidden by a command or shown by a restored layout takes its window
  // along.
  void AlignControl(TControl* control) override {
    TForm::AlignControl(control);
    if (control && control == FControl && control->Parent() == this &&
        !ComponentState().Contains(csDestroying) &&
        !control->ComponentState().Contains(csDestroying) && Visible() != control->Visible())
      SetVisible(control->Visible());
  }
  void Notification(TComponent* component, TOperation operation) override {
    TForm::Notification(component, operation);
    if (operation != TOperation::opRemove || component != FControl)
      return;
    FControl = nullptr;
    if (!ComponentState().Contains(csDestroying))
      Release();
  }

 private:
  // A new caption retitles the window. The control's own handling comes
  // last and through a copy: it may dock the control and free this window.
  void FollowControl(TMessage& m) {
    if (m.Msg == CM_TEXTCHANGED && FControl)
      SetCaption(FControl->Caption());
    const std::function<void(TMessage&)> proc = FControlProc;
    proc(m);
  }

  TControl* FControl;
  std::function<void(TMessage&)> FControlProc;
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

// The live dock managers, in the order they were made.
std::vector<TDockManager*>& DockManagers() {
  static std::vector<TDockManager*> managers;
  return managers;
}

// The frame that shows where a dragged control would go: a translucent
// top-level window with a border.
class TDockFrame : public TDragFeedbackWindow {
  RUNTIME_CLASS(TDockFrame, TDragFeedbackWindow)
 public:
  TDockFrame() : TDragFeedbackWindow(128) {}

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clHighlight);
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(clWindow);
    const TRect r = ClientRect();
    Canvas()->FillRect(Rect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3));
  }
};

std::unique_ptr<TDockFrame> GDockFrame;

// The rectangle a control that floats takes (its floating window's when it
// floats in one).
const TControl* FloatingOuter(const TControl* control) {
  if (const TControl* host = FloatingHostOf(control))
    return host;
  return control;
}

TRect FloatRect(const TDragDockObject& source, const TPoint& screen) {
  const TPoint topLeft = Point(screen.X - source.DragOffset.X, screen.Y - source.DragOffset.Y);
  return Rect(topLeft.X, topLeft.Y, topLeft.X + source.FloatSize.X, topLeft.Y + source.FloatSize.Y);
}

// Whether the point lies in the rectangle grown by margin on every side.
bool Holds(const TRect& r, const TPoint& p, Integer margin) {
  return p.X >= r.Left - margin && p.X < r.Right + margin && p.Y >= r.Top - margin &&
         p.Y < r.Bottom + margin;
}

bool CanDockInto(const TControl* control, const TWinControl* site) {
  if (!site->Showing() || !site->Enabled())
    return false;
  const auto* window = dynamic_cast<const TWinControl*>(control);
  if (window && (window == site || window->ContainsControl(site)))
    return false;
  const TCustomForm* form = GetParentForm(site);
  return !form || form->Enabled();
}

// The dock site for control at the screen point: the smallest site that
// holds the point, else the first that lies within DockSiteMargin of it.
TWinControl* FindDockSite(const TControl* control, const TPoint& screen) {
  TWinControl* inside = nullptr;
  TWinControl* near = nullptr;
  for (TDockManager* manager : DockManagers()) {
    TWinControl* site = manager->Site();
    if (!CanDockInto(control, site))
      continue;
    const TRect r = ScreenBounds(site);
    if (Holds(r, screen, 0)) {
      if (!inside || r.Width() * r.Height() < inside->Width() * inside->Height())
        inside = site;
      continue;
    }
    if (!near && Holds(r, screen, DockSiteMargin))
      near = site;
  }
  return inside ? inside : near;
}

// Where a control docked into the site goes: the site's rectangle, as wide
// (left and right sites) or as high (top and bottom sites) as the control
// when the site is narrower, growing away from the window's edge.
TRect SiteDockRect(const TWinControl* site, const TControl* control) {
  TRect r = ScreenBounds(site);
  switch (site->Align()) {
    case alRight:
      r.Left = std::min(r.Left, r.Right - control->Width());
      break;
    case alTop:
      r.Bottom = std::max(r.Bottom, r.Top + control->Height());
      break;
    case alBottom:
      r.Top = std::min(r.Top, r.Bottom - control->Height());
      break;
    default:
      r.Right = std::max(r.Right, r.Left + control->Width());
      break;
  }
  return r;
}

// How a control dropped into a site is aligned there: it fills a site of
// its own; with clients already there it goes below them.
TAlign SiteDropAlign(const TDockManager* manager, const TControl* control) {
  for (Integer i = 0; i < manager->DockClientCount(); ++i)
    if (manager->DockClients(i) != control)
      return alBottom;
  return alClient;
}

// A control put beside the clients of a site takes its own size, but no
// more than half the site, so that they keep room.
void LimitToHalfOfSite(TControl* control, const TWinControl* site) {
  switch (control->Align()) {
    case alTop:
    case alBottom:
      control->SetHeight(std::min(control->Height(), site->ClientHeight() / 2));
      break;
    case alLeft:
    case alRight:
      control->SetWidth(std::min(control->Width(), site->ClientWidth() / 2));
      break;
    default:
      break;
  }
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

TDockManager::TDockManager(TWinControl* site) : TComponent(site), FSite(site) {
  DockManagers().push_back(this);
}

TDockManager::~TDockManager() {
  std::erase(DockManagers(), this);
}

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

// Moves the control of source into the site with source's DropAlign and
// tells the site (the point in its client coordinates). False, with nothing
// changed, when the present site does not let the control go.
bool DockInto(TDragDockObject& source, TWinControl* site, const TPoint& at) {
  TControl* control = source.Control();
  TDockManager* manager = DockManagerOf(site);
  if (!TDocking::MayLeave(control, site))
    return false;
  TFloatingDockHost* oldHost = FloatingHostOf(control);
  TDocking::Forget(control);
  const bool beside = source.DropAlign != alNone && manager->DockClientCount() > 0;
  control->SetParent(site);
  control->SetAlign(source.DropAlign);
  if (beside) {
    // A client placed by its bounds fills what the new one leaves.
    for (Integer i = 0; i < manager->DockClientCount(); ++i)
      if (manager->DockClients(i)->Align() == alNone)
        manager->DockClients(i)->SetAlign(alClient);
    LimitToHalfOfSite(control, site);
  }
  TDocking::Remember(manager, control);
  delete oldHost;
  if (manager->OnDockDrop)
    manager->OnDockDrop(site, &source, at.X, at.Y);
  return true;
}

bool ManualDock(TControl* control, TWinControl* newDockSite, TAlign align) {
  TDockManager* manager = DockManagerOf(newDockSite);
  if (!manager || newDockSite == control)
    return false;
  TDragDockObject source(control);
  source.DockRect = ScreenBounds(control);
  // Without an alignment a control goes below the clients already there, as
  // a drop puts it; alone it keeps its bounds.
  source.DropAlign =
      align == alNone && manager->DockClientCount() > 0 ? SiteDropAlign(manager, control) : align;
  bool accept = true;
  if (manager->OnDockOver)
    manager->OnDockOver(newDockSite, &source, 0, 0, dsDragMove, accept);
  return accept && DockInto(source, newDockSite, Point(0, 0));
}

bool ManualFloat(TControl* control, const TRect& screenPos) {
  if (!TDocking::MayLeave(control, nullptr))
    return false;
  TDocking::Forget(control);
  if (auto* form = dynamic_cast<TCustomForm*>(control)) {
    form->SetAlign(alNone);
    form->SetParent(nullptr);
    form->SetBoundsRect(screenPos);
    // Leaving the site took its window; a visible form floats in a window of
    // its own at once, shown again as a hidden form is.
    if (form->Visible()) {
      form->SetVisible(false);
      form->SetVisible(true);
    }
    return true;
  }
  // The window stands at the rectangle's top left and holds the control at
  // the rectangle's size.
  const auto place = [&screenPos](TFloatingDockHost* window) {
    window->SetLeft(screenPos.Left);
    window->SetTop(screenPos.Top);
    window->SetClientWidth(screenPos.Width());
    window->SetClientHeight(screenPos.Height());
  };
  TFloatingDockHost* host = FloatingHostOf(control);
  if (!host) {
    auto fresh = std::make_unique<TFloatingDockHost>(control);
    place(fresh.get());
    control->SetParent(fresh.get());
    host = fresh.release();
  }
  control->SetAlign(alClient);
  place(host);
  if (control->Visible())
    host->Show();
  return true;
}

// --- docking by dragging ----------------------------------------------------------

TWinControl* DockFrameWindow() {
  return GDockFrame.get();
}

void PaintDockGrabber(TControl* control, QPainter* painter, const TRect& rect) {
  TCanvas canvas;
  TCanvasBinding binding(&canvas, painter);
  canvas.Brush()->SetColor(clBtnFace);
  canvas.FillRect(rect);
  canvas.Font()->Assign(control->Font());
  canvas.Font()->SetColor(clBtnText);
  const AnsiString caption = control->Caption();
  const Integer textTop = rect.Top + (rect.Height() - canvas.TextHeight("Ag")) / 2;
  canvas.TextRect(rect, rect.Left + 4, textTop, caption);
  canvas.Pen()->SetColor(clBtnShadow);
  canvas.MoveTo(rect.Left, rect.Bottom - 1);
  canvas.LineTo(rect.Right, rect.Bottom - 1);
  // Two raised grip lines after the caption.
  const Integer left = rect.Left + 4 + (caption.empty() ? 0 : canvas.TextWidth(caption) + 6);
  const Integer right = rect.Right - 4;
  if (left >= right)
    return;
  const Integer middle = rect.Top + rect.Height() / 2;
  for (const Integer y : {middle - 2, middle + 1}) {
    canvas.Pen()->SetColor(clBtnHighlight);
    canvas.MoveTo(left, y);
    canvas.LineTo(right, y);
    canvas.Pen()->SetColor(clBtnShadow);
    canvas.MoveTo(left, y + 1);
    canvas.LineTo(right, y + 1);
  }
}

void BeginDockDrag(TDragDockObject* source, const TPoint& screen) {
  TControl* control = source->Control();
  TRect outer = ScreenBounds(FloatingOuter(control));
  if (!dynamic_cast<TCustomForm*>(control) && !FloatingHostOf(control)) {
    // It will float in a tool window of its own: the window's frame goes
    // around it.
    const Integer border = GetSystemMetrics(SM_CXFRAME);
    outer.Left -= border;
    outer.Top -= border + GetSystemMetrics(SM_CYSMCAPTION);
    outer.Right += border;
    outer.Bottom += border;
  }
  source->DragOffset = Point(screen.X - outer.Left, screen.Y - outer.Top);
  source->FloatSize = Point(outer.Width(), outer.Height());
  source->DockRect = outer;
}

TWinControl* DockDragOver(TDragDockObject* source, TWinControl* previousSite, const TPoint& screen,
                          bool& accept) {
  TControl* control = source->Control();
  TWinControl* site = FindDockSite(control, screen);
  TDragState state = dsDragMove;
  if (site != previousSite) {
    if (previousSite) {
      bool ignored = false;
      if (TDockManager* manager = DockManagerOf(previousSite); manager && manager->OnDockOver) {
        const TPoint p = previousSite->ScreenToClient(screen);
        manager->OnDockOver(previousSite, source, p.X, p.Y, dsDragLeave, ignored);
      }
    }
    state = dsDragEnter;
  }
  accept = false;
  if (site) {
    TDockManager* manager = DockManagerOf(site);
    source->DockRect = SiteDockRect(site, control);
    source->DropAlign = SiteDropAlign(manager, control);
    accept = true;
    if (manager->OnDockOver) {
      const TPoint p = site->ScreenToClient(screen);
      manager->OnDockOver(site, source, p.X, p.Y, state, accept);
    }
  }
  if (!accept)
    source->DockRect = FloatRect(*source, screen);
  return site;
}

void ShowDockFrame(const TRect& rect) {
  if (!GDockFrame)
    GDockFrame = std::make_unique<TDockFrame>();
  GDockFrame->SetBoundsRect(rect);
  GDockFrame->SetVisible(true);
}

void EndDockDrag(TDragDockObject* source, TWinControl* site, bool accepted, bool drop) {
  GDockFrame.reset();
  if (!drop && !site)
    return;
  const TPoint screen = source->DragPos();
  const TPoint at = site ? site->ScreenToClient(screen) : Point(0, 0);
  if (drop && site && accepted) {
    DockInto(*source, site, at);
    return;
  }
  if (site) {
    TDockManager* manager = DockManagerOf(site);
    bool ignored = false;
    if (manager && manager->OnDockOver)
      manager->OnDockOver(site, source, at.X, at.Y, dsDragLeave, ignored);
  }
  if (!drop)
    return;
  // The frame shown is the floating window's; a control that is no form
  // keeps its own size inside that window.
  TControl* control = source->Control();
  TRect floatAt = source->DockRect;
  if (!dynamic_cast<TCustomForm*>(control))
    floatAt = Rect(floatAt.Left, floatAt.Top, floatAt.Left + control->Width(),
                   floatAt.Top + control->Height());
  ManualFloat(control, floatAt);
}
