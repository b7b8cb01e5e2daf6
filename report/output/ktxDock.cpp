/*
 * A panel takes docked controls at one side of its parent; a strip beside it resizes it by
 * dragging and collapses or reopens it on a click in its middle. Callbacks on the panel's dock
 * manager decide what may dock and show or hide the strip, and the panel's SetBounds keeps the
 * strip at its edge. The functions at the end write the places of toolbars, sites and forms to an
 * ini file and read them back. Docked windows are tied to their site by its name, so the site must
 * exist under that name before they are restored.
 */
#include "report/output/ktxDock.h"

#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxClass.h"
#include "report/engine/ktxUtils.h"

namespace {

bool Vertical(TAlign align) {
  return align == alTop || align == alBottom;
}

}  // namespace

// ---------------------------------------------------------------------------
// Splitter

TDockSplitter::TDockSplitter(TktxDockSite* site) : TGraphicControl(site), FSite(site) {
  // Hidden until the first control is dropped on the site, and again once the last one leaves.
  SetVisible(false);
}

// A site at the top or bottom changes in height, so its splitter lies across as a horizontal bar;
// hence the seemingly crossed names.
bool TDockSplitter::Horizontal() const {
  return Vertical(FSite->Align());
}

Integer TDockSplitter::Middle() const {
  return (Horizontal() ? Width() : Height()) / 2;
}

TCursor TDockSplitter::CursorAt(Integer x, Integer y) const {
  // The 39 pixels around the middle act as a button: on a splitter 200 wide, x from 81 to 119. The
  // rest of the bar drags.
  const Integer along = Horizontal() ? x : y;
  if (along > Middle() - 20 && along < Middle() + 20)
    return crHandPoint;
  return Horizontal() ? crVSplit : crHSplit;
}

void TDockSplitter::Paint() {
  TCanvas* canvas = Canvas();
  const Integer m = Middle();
  canvas->Brush()->SetColor(TColor(12636368));
  // The grip is 29 pixels long and 6 thick, the thickness PlaceSplitter gives the bar. Its seven
  // dots start 3 pixels apart at m - 9, each a 2 x 2 square with one white corner.
  const TRect grip = Horizontal() ? TRect{m - 14, 0, m + 15, 6} : TRect{0, m - 14, 6, m + 15};
  canvas->FillRect(grip);
  for (Integer i = 0; i < 7; ++i) {
    const Integer along = m - 9 + i * 3;
    const Integer x = Horizontal() ? along : 2, y = Horizontal() ? 2 : along;
    canvas->SetPixels(x, y, clWhite);
    for (const TPoint& d : {TPoint{1, 0}, TPoint{0, 1}, TPoint{1, 1}})
      canvas->SetPixels(x + d.X, y + d.Y, TColor(8421504));
  }
}

void TDockSplitter::MouseDown(TMouseButton, TShiftState, Integer x, Integer y) {
  // Asking CursorAt keeps the click in step with the cursor shown. A click on the button starts no
  // drag, as FMouseDown stays false.
  if (CursorAt(x, y) == crHandPoint) {
    FSite->ToggleCollapsed();
    return;
  }
  FMouseDown = true;
}

void TDockSplitter::MouseMove(TShiftState, Integer x, Integer y) {
  SetCursor(CursorAt(x, y));
  if (!FMouseDown)
    return;
  // The size the user drags to stays: auto-size would shrink the site back
  // to its docked windows' size at once.
  FSite->SetAutoSize(false);
  // x and y count from the splitter's own corner, so they are changes to the site's present size.
  // At the bottom and right the site grows towards smaller coordinates, hence the minus: height
  // 100 and y = -8 give 108.
  switch (FSite->Align()) {
    case alTop:
      FSite->SetHeight(FSite->Height() + y);
      break;
    case alBottom:
      FSite->SetHeight(FSite->Height() - y);
      break;
    case alRight:
      FSite->SetWidth(FSite->Width() - x);
      break;
    default:
      FSite->SetWidth(FSite->Width() + x);
      break;
  }
}

void TDockSplitter::MouseUp(TMouseButton, TShiftState, Integer, Integer) {
  FMouseDown = false;
}

// ---------------------------------------------------------------------------
// Dock site

TktxDockSite::TktxDockSite(TComponent* owner) : TPanel(owner) {
  SetAlign(alLeft);
  SetCaption(" ");
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetBounds(Left(), Top(), 10, 10);
  SetAutoSize(true);
  // SetBounds has already been called above without a splitter; the null test there is for such
  // early calls.
  FSplitter = new TDockSplitter(this);
  TDockManager* manager = EnableDocking(this);
  manager->OnDockOver = [this](TObject*, TDragDockObject* source, Integer, Integer, TDragState,
                               bool& accept) {
    // The size the control has while still being dragged is kept in PanelSize, for the drop
    // handler to use.
    accept = Accepts(source->Control());
    if (accept)
      PanelSize = Vertical(Align()) ? source->Control()->Height() : source->Control()->Width();
  };
  manager->OnDockDrop = [this](TObject*, TDragDockObject* source, Integer, Integer) {
    TControl* control = source->Control();
    // A site still smaller than the control was gets the control enlarged: with a site height of
    // 10, a PanelSize of 120 and a control now 80 high, the control is set to 120.
    if (Vertical(Align()) && Height() < PanelSize)
      control->SetHeight(std::max(control->Height(), PanelSize));
    if (!Vertical(Align()) && Width() < PanelSize)
      control->SetWidth(std::max(control->Width(), PanelSize));
    FSplitter->SetVisible(true);
  };
  manager->OnUnDock = [this, manager](TObject*, TControl*, TWinControl* target, bool& allow) {
    // Floating (no target) is allowed, and so is moving to a site owned by the top window; a site
    // of another window is refused. Without a top window anything goes.
    allow = !target || !TopParentWindow || target->Owner() == TopParentWindow;
    // The leaving control is still counted here, so a count of 1 means the site is about to be
    // empty.
    if (allow && manager->DockClientCount() <= 1)
      FSplitter->SetVisible(false);
  };
  manager->OnReloadDockedControl = [this](const AnsiString& name, TControl*& control) {
    ReloadDockedControl(name, control);
  };
}

bool TktxDockSite::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  if (TPanel::CanAutoSize(newWidth, newHeight))
    return true;
  // When the base class offers no size, the site shrinks to its frame, but only across its side: a
  // left site gives up its width and keeps its height, a top site the other way round.
  if (Align() != alTop && Align() != alBottom)
    newWidth = Width() - ClientWidth();
  if (Align() != alLeft && Align() != alRight)
    newHeight = Height() - ClientHeight();
  return true;
}

bool TktxDockSite::Accepts(TControl* control) const {
  if (!TopParentWindow || !control)
    return true;
  // Owners are compared by name, not by identity, so two windows of the same name count as one.
  return control->Owner() && control->Owner()->Name() == TopParentWindow->Name();
}

void TktxDockSite::SetParent(TWinControl* parent) {
  TPanel::SetParent(parent);
  // The splitter is a sibling of the site, not its child: it lies beside the site and must stay
  // reachable when the site has size 0.
  if (FSplitter)
    FSplitter->SetParent(parent);
}

void TktxDockSite::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TPanel::SetBounds(left, top, width, height);
  if (!FSplitter)
    return;
  // A changed side needs a new orientation and thickness. PlaceSplitter makes the two alignments
  // equal, so later calls only move the splitter to the edge.
  if (FSplitter->Align() != Align())
    PlaceSplitter();
  else if (FSplitter->Visible())
    // The alignment keeps the controls of a side in the order of their
    // places: the splitter at the site's edge stays beside the site, also
    // when it was shown while the site was still empty.
    MoveSplitterToEdge();
}

void TktxDockSite::PlaceSplitter() {
  FSplitter->SetAlign(Align());
  switch (Align()) {
    case alTop:
      // The place lies beyond the site's inner edge, so that the splitter is ordered after the
      // site and not between it and the parent's border.
      FSplitter->SetBounds(FSplitter->Left(), Top() + Height() + 6, FSplitter->Width(), 6);
      break;
    case alBottom:
      FSplitter->SetBounds(FSplitter->Left(), Top() - 6, FSplitter->Width(), 6);
      break;
    case alRight:
      FSplitter->SetBounds(Left() - 6, FSplitter->Top(), 6, FSplitter->Height());
      break;
    default:
      FSplitter->SetBounds(Left() + Width() + 6, FSplitter->Top(), 6, FSplitter->Height());
      break;
  }
}

Integer TktxDockSite::SiteSize() const {
  return Vertical(Align()) ? Height() : Width();
}

void TktxDockSite::SetSiteSize(Integer value) {
  if (Vertical(Align()))
    SetHeight(value);
  else
    SetWidth(value);
}

void TktxDockSite::ToggleCollapsed() {
  // Auto-size has to be off first, or it would bring a collapsed site back to the size of its
  // docked windows. It stays off while the site is collapsed and returns on reopening: a width of
  // 180 is saved, set to 0, and set to 180 by the next click.
  SetAutoSize(false);
  if (SiteSize() != 0) {
    SavedSize = SiteSize();
    SetSiteSize(0);
    return;
  }
  SetSiteSize(SavedSize);
  MoveSplitterToEdge();
  SetAutoSize(true);
}

void TktxDockSite::MoveSplitterToEdge() {
  switch (Align()) {
    case alTop:
      FSplitter->SetTop(Top() + Height());
      break;
    case alBottom:
      FSplitter->SetTop(Top() - FSplitter->Height());
      break;
    case alRight:
      FSplitter->SetLeft(Left() - FSplitter->Width());
      break;
    default:
      FSplitter->SetLeft(Left() + Width());
      break;
  }
}

void TktxDockSite::ReloadDockedControl(const AnsiString& name, TControl*& control) {
  control = nullptr;
  if (name.empty())
    return;
  if (TopParentWindow && TopParentWindow->ComponentCount() > 0) {
    for (Integer i = 0; i < TopParentWindow->ComponentCount(); ++i) {
      TComponent* component = TopParentWindow->Components(i);
      // Part of a name is enough, and the first match in component order ends the search: "Bar1"
      // finds "ToolBar1". If that component is not a control, the result is null.
      if (component->Name().find(name) != AnsiString::npos) {
        control = dynamic_cast<TControl*>(component);
        return;
      }
    }
    // The global search below is only for when there is no top window or it has no components.
    return;
  }
  control = dynamic_cast<TControl*>(FindGlobalComponent(name));
}

// ---------------------------------------------------------------------------
// Saved state

void ktxSaveToolbarState(TCustomIniFile* ini, TToolBar* toolBar) {
  const AnsiString section = "ToolBar4." + toolBar->Name();
  const bool floating = Floating(toolBar);
  ini->WriteBool(section, "Float", floating);
  ini->WriteBool(section, "Visible", toolBar->Visible());
  TRect r = toolBar->BoundsRect();
  // A floating toolbar's place is that of the window it floats in, where
  // the next run's float puts that window back.
  if (floating) {
    const TWinControl* window = toolBar->Parent();
    // The window supplies only the corner; width and height are the toolbar's own.
    r = TRect{window->Left(), window->Top(), window->Left() + toolBar->Width(),
              window->Top() + toolBar->Height()};
  }
  ini->WriteInteger(section, "Left", r.Left);
  ini->WriteInteger(section, "Top", r.Top);
  ini->WriteInteger(section, "Width", r.Width());
  ini->WriteInteger(section, "Height", r.Height());
  // Nothing is written for a toolbar without a site, so an earlier "Dock4" entry stays in the
  // file; restoring does not read it while "Float" is set.
  if (TWinControl* site = HostDockSite(toolBar))
    ini->WriteString(section, "Dock4", site->Name());
}

void ktxRestoreToolbarState(TCustomIniFile* ini, TToolBar* toolBar) {
  const AnsiString section = "ToolBar4." + toolBar->Name();
  // Every default is the toolbar's present value, so a missing section leaves its place as it is.
  const Integer left = ini->ReadInteger(section, "Left", toolBar->Left());
  const Integer top = ini->ReadInteger(section, "Top", toolBar->Top());
  const Integer width = ini->ReadInteger(section, "Width", toolBar->Width());
  const Integer height = ini->ReadInteger(section, "Height", toolBar->Height());
  // Hidden while it moves, and shown or left hidden only by the last line, once it is in place.
  toolBar->SetVisible(false);
  if (ini->ReadBool(section, "Float", false)) {
    ManualFloat(toolBar, TRect{left, top, left + width, top + height});
  } else {
    const AnsiString parentName = toolBar->Parent() ? toolBar->Parent()->Name() : AnsiString();
    // With no entry the present parent's name is used; the site found is then the parent itself
    // and no docking takes place.
    const AnsiString dockName = ini->ReadString(section, "Dock4", parentName);
    TComponent* owner = toolBar->Owner();
    auto* site = owner ? dynamic_cast<TWinControl*>(owner->FindComponent(dockName)) : nullptr;
    if (site && site != toolBar->Parent() && DockManagerOf(site))
      ManualDock(toolBar, site);
    // The saved place is relative to the site, so it is set after docking.
    toolBar->SetBounds(left, top, width, height);
  }
  toolBar->SetVisible(ini->ReadBool(section, "Visible", true));
}

void ktxSaveDockSiteState(TCustomIniFile* ini, TktxDockSite* dockSite) {
  const AnsiString section = "Dock4." + dockSite->Name();
  TMemoryStream layout;
  DockManagerOf(dockSite)->SaveToStream(layout);
  // The layout is binary and an ini value is text, hence the hex form.
  ini->WriteString(section, "Data2005", StreamToHex(&layout));
  ini->WriteInteger(section, "Width", dockSite->Width());
  ini->WriteInteger(section, "Height", dockSite->Height());
  ini->WriteInteger(section, "Size", dockSite->SavedSize);
}

void ktxRestoreDockSiteState(TCustomIniFile* ini, TktxDockSite* dockSite) {
  const AnsiString section = "Dock4." + dockSite->Name();
  TMemoryStream layout;
  HexToStream(ini->ReadString(section, "Data2005", ""), &layout);
  if (layout.Size() > 0) {
    // Writing the layout moved the stream's position, and loading has to start at its beginning.
    // An empty entry skips the load and keeps the present layout.
    layout.SetPosition(0);
    DockManagerOf(dockSite)->LoadFromStream(layout);
  }
  // The sizes come after the layout, since docking controls can resize the site, and with
  // auto-size off, so that it does not override them while they are set.
  dockSite->SetAutoSize(false);
  dockSite->SetWidth(ini->ReadInteger(section, "Width", dockSite->Width()));
  dockSite->SetHeight(ini->ReadInteger(section, "Height", dockSite->Height()));
  dockSite->SavedSize = ini->ReadInteger(section, "Size", 100);
  dockSite->SetAutoSize(true);
}

void ktxSaveFormState(TCustomIniFile* ini, TForm* form) {
  // The section is named after the class, so all forms of one class share a single saved state.
  const AnsiString section = "Form4." + form->ClassName();
  ini->WriteInteger(section, "Left", form->Left());
  ini->WriteInteger(section, "Top", form->Top());
  ini->WriteInteger(section, "Width", form->Width());
  ini->WriteInteger(section, "Height", form->Height());
  ini->WriteBool(section, "Maximized", form->WindowState() == wsMaximized);
  ini->WriteBool(section, "Visible", form->Visible());
  TWinControl* site = HostDockSite(form);
  // An undocked form writes an empty name, which clears an earlier site; restoring then skips the
  // docking.
  ini->WriteString(section, "Dock4", site ? site->Name() : AnsiString());
}

void ktxRestoreFormState(TCustomIniFile* ini, TForm* form) {
  const AnsiString section = "Form4." + form->ClassName();
  if (form->FormStyle() != fsMDIChild) {
    // The bounds of a form saved as maximized were taken in that state, so they are not applied as
    // its normal place.
    if (ini->ReadBool(section, "Maximized", false))
      form->SetWindowState(wsMaximized);
    else
      form->SetBounds(ini->ReadInteger(section, "Left", form->Left()),
                      ini->ReadInteger(section, "Top", form->Top()),
                      ini->ReadInteger(section, "Width", form->Width()),
                      ini->ReadInteger(section, "Height", form->Height()));
  }
  const AnsiString dockName = ini->ReadString(section, "Dock4", "");
  if (!dockName.empty())
    if (auto* site = dynamic_cast<TWinControl*>(FindComponentByRef(form->Owner(), dockName)))
      ManualDock(form, site);
  // Visibility comes last, after placing and docking; for designers the saved value is not
  // applied.
  if (!dynamic_cast<TktxCustomDesigner*>(form))
    form->SetVisible(ini->ReadBool(section, "Visible", true));
}
