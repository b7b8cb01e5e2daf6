// Dock sites for tool windows, with a splitter that resizes a site and
// collapses it, and the saving and restoring of toolbars, dock sites and
// forms in an ini file ("ToolBar4.", "Dock4." and "Form4." sections).
#pragma once

#include "platform/runtime/IniFiles.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Docking.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

class TktxDockSite;

// The grip bar beside a dock site: a click on its middle collapses or
// expands the site, a drag elsewhere resizes it.
class TDockSplitter : public TGraphicControl {
  RUNTIME_CLASS(TDockSplitter, TGraphicControl)
 public:
  explicit TDockSplitter(TktxDockSite* site);

  // The cursor over a point of the bar: the hand over the middle 40 pixels.
  TCursor CursorAt(Integer x, Integer y) const;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

 private:
  bool Horizontal() const;
  Integer Middle() const;

  TktxDockSite* FSite;
  bool FMouseDown = false;
};

class TktxDockSite : public TPanel {
  RUNTIME_CLASS(TktxDockSite, TPanel)
 public:
  explicit TktxDockSite(TComponent* owner);

  void SetParent(TWinControl* parent) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  // The control a saved layout names: among the top parent window's
  // components the first whose name contains name, else the global
  // component of that name.
  void ReloadDockedControl(const AnsiString& name, TControl*& control);
  // Collapses an open site to nothing or opens a collapsed one again.
  void ToggleCollapsed();
  // Width of a left or right site, height of a top or bottom one.
  Integer SiteSize() const;
  void SetSiteSize(Integer value);

  TDockSplitter* Splitter() const { return FSplitter; }
  Integer SavedSize = 100;
  Integer PanelSize = 0;
  // When set, only controls of a window of this name may dock here.
  TWinControl* TopParentWindow = nullptr;

 protected:
  // With nothing docked the site shrinks to its border across its
  // alignment, as with hidden clients: an empty site takes no room beside
  // the window's other controls (a drop still finds it, within the dock
  // sites' margin).
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;

 private:
  bool Accepts(TControl* control) const;
  void PlaceSplitter();
  // Puts the splitter at the site's inner edge, where the alignment keeps
  // it beside the site once it shows.
  void MoveSplitterToEdge();

  TDockSplitter* FSplitter = nullptr;
};

void ktxSaveToolbarState(TCustomIniFile* ini, TToolBar* toolBar);
void ktxRestoreToolbarState(TCustomIniFile* ini, TToolBar* toolBar);
void ktxSaveDockSiteState(TCustomIniFile* ini, TktxDockSite* dockSite);
void ktxRestoreDockSiteState(TCustomIniFile* ini, TktxDockSite* dockSite);
void ktxSaveFormState(TCustomIniFile* ini, TForm* form);
void ktxRestoreFormState(TCustomIniFile* ini, TForm* form);
