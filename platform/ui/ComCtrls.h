// Common controls: tab controls and page controls with their sheets, the
// tool bar with its buttons, the status bar with its panels, the track bar
// and the progress bar.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Collections.h"
#include "platform/runtime/Strings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Themes.h"

class TCustomImageList;
class TChangeLink;
class TPopupMenu;

// ---------------------------------------------------------------------------
// Tab controls

enum class TTabPosition { tpTop, tpBottom };
using enum TTabPosition;
using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

// A row of tabs over a display area. Setting TabIndex in code fires no
// event; a click on a tab, the arrow keys while focused and Ctrl+Tab
// (Ctrl+Shift+Tab backwards) ask OnChanging and then fire OnChange.
class TCustomTabControl : public TCustomControl {
  RUNTIME_CLASS(TCustomTabControl, TCustomControl)
 public:
  explicit TCustomTabControl(TComponent* owner);
  ~TCustomTabControl() override;

  Integer TabIndex() const { return FTabIndex; }
  void SetTabIndex(Integer value);
  TTabPosition TabPosition() const { return FTabPosition; }
  void SetTabPosition(TTabPosition value);
  // 0: from the font.
  Integer TabHeight() const { return FTabHeight; }
  void SetTabHeight(Integer value);
  // 0: each tab as wide as its caption.
  Integer TabWidth() const { return FTabWidth; }
  void SetTabWidth(Integer value);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool value) { FMultiLine = value; }
  bool HotTrack() const { return FHotTrack; }
  void SetHotTrack(bool value) { FHotTrack = value; }
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);

  // The area under the tabs that shows the page (client coordinates).
  TRect DisplayRect() const;
  // The rectangle of tab `index`.
  TRect TabRect(Integer index) const;
  // The tab at a client point, or -1.
  Integer IndexOfTabAt(Integer x, Integer y) const;
  void AdjustClientRect(TRect& rect) override;

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  TStrings* TabStrings() const { return FTabs.get(); }
  // Asks OnChanging; true lets the tab change.
  virtual bool CanChange();
  virtual void Change();
  // Changes the tab as the user does: asks, changes, then tells.
  bool SelectTabByUser(Integer index);
  // The image index shown on tab `index` (-1: none).
  virtual Integer GetImageIndex(Integer index) const { return index; }
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  // Whether the focus lies on the control or inside it.
  bool HasFocusInside() const;
  virtual void TabsChanged();

 private:
  Integer StripHeight() const;
  std::unique_ptr<TStringList> FTabs;
  Integer FTabIndex = -1;
  TTabPosition FTabPosition = tpTop;
  Integer FTabHeight = 0;
  Integer FTabWidth = 0;
  bool FMultiLine = false;
  bool FHotTrack = false;
  TCustomImageList* FImages = nullptr;
};

class TTabControl : public TCustomTabControl {
  RUNTIME_CLASS(TTabControl, TCustomTabControl)
 public:
  using TCustomTabControl::TCustomTabControl;
  TStrings* Tabs() const { return TabStrings(); }
};

class TPageControl;

// One page of a page control; only the active page is visible.
class TTabSheet : public TCustomControl {
  RUNTIME_CLASS(TTabSheet, TCustomControl)
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TPageControl* value);
  // The position among the page control's pages.
  Integer PageIndex() const;
  void SetPageIndex(Integer value);
  // The index of the sheet's tab, -1 while its tab is hidden.
  Integer TabIndex() const;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool value);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void Paint() override;
  void Dispatch(TMessage& message) override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  Integer FImageIndex = -1;
};

class TPageControl : public TCustomTabControl {
  RUNTIME_CLASS(TPageControl, TCustomTabControl)
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  Integer PageCount() const { return static_cast<Integer>(FPages.size()); }
  TTabSheet* Pages(Integer index) const { return FPages.at(index); }
  TTabSheet* ActivePage() const { return FActivePage; }
  // Shows the page; no event fires.
  void SetActivePage(TTabSheet* page);
  Integer ActivePageIndex() const;
  void SetActivePageIndex(Integer value);
  // The page after (or before) current, wrapping around; with checkTabVisible
  // pages with hidden tabs are skipped.
  TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const;
  // Moves to the next page as the user does (OnChanging, OnChange).
  void SelectNextPage(bool goForward, bool checkTabVisible = true);

 protected:
  void Change() override;
  Integer GetImageIndex(Integer index) const override;
  void AlignControls(TControl* control, TRect& rect) override;
  void Dispatch(TMessage& message) override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void MovePage(TTabSheet* page, Integer index);
  // Rebuilds the tab captions from the pages with visible tabs.
  void UpdateTabs();
  void ChangeActivePage(TTabSheet* page);
  std::vector<TTabSheet*> FPages;
  std::vector<TTabSheet*> FTabPages;  // the pages behind the tabs
  TTabSheet* FActivePage = nullptr;
};

// ---------------------------------------------------------------------------
// Tool bar

// A text button (tbsTextButton) shows its caption on a list-style bar
// whatever the bar's ShowCaptions says.
enum class TToolButtonStyle {
  tbsButton,
  tbsCheck,
  tbsDropDown,
  tbsSeparator,
  tbsDivider,
  tbsTextButton
};
using enum TToolButtonStyle;
enum class TEdgeBorder { ebLeft, ebTop, ebRight, ebBottom };
using enum TEdgeBorder;
using TEdgeBorders = TSet<TEdgeBorder>;

class TToolBar;

class TToolButton : public TGraphicControl {
  RUNTIME_CLASS(TToolButton, TGraphicControl)
 public:
  explicit TToolButton(TComponent* owner);

  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle value);
  // A check button that is Grouped is down alone among the grouped check
  // buttons next to it.
  bool Grouped() const { return FGrouped; }
  void SetGrouped(bool value) { FGrouped = value; }
  // Whether the last down button of a group (or a lone check button) may be
  // raised again.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool value) { FAllowAllUp = value; }
  bool Down() const { return FDown; }
  void SetDown(bool value);
  bool Indeterminate() const { return FIndeterminate; }
  void SetIndeterminate(bool value);
  bool Marked() const { return FMarked; }
  void SetMarked(bool value);
  Integer ImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer value);
  TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* value);
  // Starts a new row when the tool bar wraps.
  bool Wrap() const { return FWrap; }
  void SetWrap(bool value);
  // The position among the tool bar's buttons.
  Integer Index() const;
  // Pops up the drop-down menu under the button, shown pressed meanwhile;
  // false when there is no menu.
  bool CheckMenuDropdown();
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  // Takes the action's image and checked state besides what every control
  // takes.
  void ActionChange(TObject* sender, bool checkDefaults) override;

 private:
  friend class TToolBar;
  TToolBar* ToolBar() const;
  // The grouped check buttons that share a group with this one.
  std::vector<TToolButton*> GroupButtons() const;
  TToolButtonStyle FStyle = tbsButton;
  bool FGrouped = false;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FIndeterminate = false;
  bool FMarked = false;
  Integer FImageIndex = -1;
  TPopupMenu* FDropdownMenu = nullptr;
  bool FWrap = false;
  bool FPressed = false;
  bool FMouseInControl = false;
  bool FMenuShowing = false;
};

// Lays out its controls left to right in the order they were put on it;
// buttons take ButtonWidth x ButtonHeight, other controls keep their size.
class TToolBar : public TCustomControl {
  RUNTIME_CLASS(TToolBar, TCustomControl)
 public:
  explicit TToolBar(TComponent* owner);
  ~TToolBar() override;

  Integer ButtonCount() const { return static_cast<Integer>(FButtons.size()); }
  TToolButton* Buttons(Integer index) const { return FButtons.at(index); }
  Integer ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(Integer value);
  Integer ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(Integer value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* DisabledImages() const { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* value);
  TCustomImageList* HotImages() const { return FHotImages; }
  void SetHotImages(TCustomImageList* value);
  bool ShowCaptions() const { return FShowCaptions; }
  // Whether the button shows its caption: every captioned button with
  // ShowCaptions, a text button on a list-style bar.
  bool ShowsCaptionOf(const TToolButton* button) const;
  void SetShowCaptions(bool value);
  // Captions right of the images instead of below them.
  bool List() const { return FList; }
  void SetList(bool value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  bool Wrapable() const { return FWrapable; }
  void SetWrapable(bool value);
  TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
  void SetEdgeBorders(TEdgeBorders value);
  Integer Indent() const { return FIndent; }
  void SetIndent(Integer value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);
  void AdjustClientRect(TRect& rect) override;
  // Lays the controls out again.
  void ArrangeControls();

 protected:
  void Paint() override;
  void AlignControls(TControl* control, TRect& rect) override;
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TToolButton;
  // The size a control takes on the bar.
  TSize ControlSize(TControl* control) const;
  // The extent of the laid out controls (without the edges).
  TSize ContentSize() const;
  // Places the buttons and controls in rows (ArrangeControls guards it).
  void PlaceControls();
  void ImageListChange(TObject* sender);
  std::vector<TToolButton*> FButtons;
  std::vector<TControl*> FOrder;  // every control, in the order put on the bar
  Integer FButtonWidth = 23;
  Integer FButtonHeight = 22;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FDisabledImages = nullptr;
  TCustomImageList* FHotImages = nullptr;
  std::unique_ptr<TChangeLink> FImageChangeLink;
  bool FShowCaptions = false;
  bool FList = false;
  bool FFlat = false;
  bool FWrapable = true;
  TEdgeBorders FEdgeBorders{ebTop};
  Integer FIndent = 0;
  bool FTransparent = false;
  bool FArranging = false;
};

// ---------------------------------------------------------------------------
// Status bar

enum class TStatusPanelStyle { psText, psOwnerDraw };
using enum TStatusPanelStyle;
enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };
using enum TStatusPanelBevel;

class TStatusPanel : public TCollectionItem {
  RUNTIME_CLASS(TStatusPanel, TCollectionItem)
 public:
  explicit TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}
  void Assign(TPersistent* source) override;
  const AnsiString& Text() const { return FText; }
  void SetText(const AnsiString& value);
  Integer Width() const { return FWidth; }
  void SetWidth(Integer value);
  TStatusPanelStyle Style() const { return FStyle; }
  void SetStyle(TStatusPanelStyle value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel value);

 protected:
  AnsiString GetDisplayName() const override;

 private:
  AnsiString FText;
  Integer FWidth = 50;
  TStatusPanelStyle FStyle = psText;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
};

class TStatusBar;

class TStatusPanels : public TOwnedCollection {
  RUNTIME_CLASS(TStatusPanels, TOwnedCollection)
 public:
  explicit TStatusPanels(TStatusBar* statusBar);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(Integer index) const {
    return static_cast<TStatusPanel*>(TCollection::Items(index));
  }

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TStatusBar* FStatusBar;
};

using TDrawPanelEvent =
    std::function<void(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect)>;

// A bar at the bottom of a window with panels side by side (the last one
// takes the rest of the width) or, with SimplePanel, one text.
class TStatusBar : public TCustomControl {
  RUNTIME_CLASS(TStatusBar, TCustomControl)
 public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;

  TStatusPanels* Panels() const { return FPanels.get(); }
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool value);
  const AnsiString& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const AnsiString& value);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool value);
  // The rectangle of panel `index` inside its bevel (what OnDrawPanel gets).
  TRect PanelRect(Integer index) const;

  TDrawPanelEvent OnDrawPanel;

 protected:
  // Paints an owner-drawn panel: OnDrawPanel when assigned.
  virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);
  void Paint() override;

 private:
  // The panel's outer rectangle (bevel included).
  TRect PanelBounds(Integer index) const;
  std::unique_ptr<TStatusPanels> FPanels;
  bool FSimplePanel = false;
  AnsiString FSimpleText;
  bool FSizeGrip = true;
};

// ---------------------------------------------------------------------------
// Track bar and progress bar

enum class TTrackBarOrientation { trHorizontal, trVertical };
using enum TTrackBarOrientation;
enum class TTickMark { tmBottomRight, tmTopLeft, tmBoth };
using enum TTickMark;
enum class TTickStyle { tsNone, tsAuto, tsManual };
using enum TTickStyle;

class TTrackBar : public TCustomControl {
  RUNTIME_CLASS(TTrackBar, TCustomControl)
 public:
  explicit TTrackBar(TComponent* owner);

  Integer Min() const { return FMin; }
  void SetMin(Integer value);
  Integer Max() const { return FMax; }
  void SetMax(Integer value);
  Integer Position() const { return FPosition; }
  // Clamped to [Min, Max]; OnChange fires when it changes.
  void SetPosition(Integer value);
  Integer Frequency() const { return FFrequency; }
  void SetFrequency(Integer value);
  Integer LineSize() const { return FLineSize; }
  void SetLineSize(Integer value) { FLineSize = value; }
  Integer PageSize() const { return FPageSize; }
  void SetPageSize(Integer value) { FPageSize = value; }
  TTrackBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TTrackBarOrientation value);
  TTickMark TickMarks() const { return FTickMarks; }
  void SetTickMarks(TTickMark value);
  TTickStyle TickStyle() const { return FTickStyle; }
  void SetTickStyle(TTickStyle value);

  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Dispatch(TMessage& message) override;

 private:
  // The position under a client point on the groove.
  Integer PositionAt(Integer x, Integer y) const;
  TRect ThumbRect() const;
  Integer FMin = 0;
  Integer FMax = 10;
  Integer FPosition = 0;
  Integer FFrequency = 1;
  Integer FLineSize = 1;
  Integer FPageSize = 2;
  TTrackBarOrientation FOrientation = trHorizontal;
  TTickMark FTickMarks = tmBottomRight;
  TTickStyle FTickStyle = tsAuto;
  bool FDragging = false;
};

enum class TProgressBarOrientation { pbHorizontal, pbVertical };
using enum TProgressBarOrientation;

class TProgressBar : public TCustomControl {
  RUNTIME_CLASS(TProgressBar, TCustomControl)
 public:
  explicit TProgressBar(TComponent* owner);

  Integer Min() const { return FMin; }
  void SetMin(Integer value);
  Integer Max() const { return FMax; }
  void SetMax(Integer value);
  Integer Position() const { return FPosition; }
  // Clamped to [Min, Max].
  void SetPosition(Integer value);
  Integer Step() const { return FStep; }
  void SetStep(Integer value) { FStep = value; }
  void StepIt() { SetPosition(FPosition + FStep); }
  void StepBy(Integer delta) { SetPosition(FPosition + delta); }
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool value);
  TProgressBarOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TProgressBarOrientation value);

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;

 private:
  Integer FMin = 0;
  Integer FMax = 100;
  Integer FPosition = 0;
  Integer FStep = 10;
  bool FSmooth = false;
  TProgressBarOrientation FOrientation = pbHorizontal;
};
