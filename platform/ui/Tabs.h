// The tab set: a strip of tabs hanging from a line (below a page, as in a
// workbook), with scroll buttons when they do not fit, or shrunk to fit.
#pragma once

#include <memory>

#include "platform/runtime/Strings.h"
#include "platform/ui/Controls.h"

using TTabChangeEvent = std::function<void(TObject* sender, Integer newTab, bool& allowChange)>;

class TTabSet : public TCustomControl {
  RUNTIME_CLASS(TTabSet, TCustomControl)
 public:
  explicit TTabSet(TComponent* owner);
  ~TTabSet() override;

  TStrings* Tabs() const { return FTabs.get(); }
  Integer TabIndex() const { return FTabIndex; }
  // Asks OnChange first; a refused change keeps the old tab.
  void SetTabIndex(Integer value);
  // The first tab shown (when the tabs are scrolled).
  Integer FirstIndex() const { return FFirstIndex; }
  void SetFirstIndex(Integer value);
  Integer TabHeight() const { return FTabHeight; }
  void SetTabHeight(Integer value);
  Integer StartMargin() const { return FStartMargin; }
  void SetStartMargin(Integer value);
  TColor SelectedColor() const { return FSelectedColor; }
  void SetSelectedColor(TColor value);
  TColor UnselectedColor() const { return FUnselectedColor; }
  void SetUnselectedColor(TColor value);
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor value);
  // Tabs too wide for the row all narrow in proportion, instead of the row
  // scrolling.
  bool ShrinkToFit() const { return FShrinkToFit; }
  void SetShrinkToFit(bool value);
  // Moves to the next (or previous) tab, wrapping around.
  void SelectNext(bool direction);
  // The tab at a client point, or -1.
  Integer ItemAtPos(const TPoint& pos) const;
  TRect ItemRect(Integer index) const;

  TTabChangeEvent OnChange;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

 private:
  // The width the tab's caption asks for, and the one it takes.
  Integer NaturalTabWidth(Integer index) const;
  Integer TabWidthOf(Integer index) const;
  // The room for tabs left of the scroll buttons.
  Integer TabsRight() const;
  bool NeedsScroller() const;
  std::unique_ptr<TStringList> FTabs;
  Integer FTabIndex = -1;
  Integer FFirstIndex = 0;
  Integer FTabHeight = 20;
  Integer FStartMargin = 5;
  TColor FSelectedColor = clBtnFace;
  TColor FUnselectedColor = clWindow;
  TColor FBackgroundColor = clBtnFace;
  bool FShrinkToFit = false;
};
