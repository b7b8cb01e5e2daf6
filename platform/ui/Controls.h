// The control classes: TControl (bounds, alignment, anchors, visibility,
// font and colour, mouse input, messages), TWinControl (a window handle,
// children, focus, tab order, keyboard and the dialog-key chain),
// TCustomControl and TGraphicControl (self-painted, with and without a
// window), TScrollingWinControl; and the window functions the controls stand
// on: window styles, scroll-bar information, the caret, ScrollWindowEx,
// focus and mouse capture, and timers by id.
//
// Messages reach a control through WindowProc (by default WndProc), which
// does the class's pre-processing and then calls Dispatch: the per-class
// message map. A class that handles a message overrides Dispatch with a
// switch over the ids it handles and passes everything else to
// inherited::Dispatch; the root of the chain is DefaultHandler.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Timers.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Messages.h"

class TWinControl;
class TCustomForm;
class TDragObject;
class TDragImageList;
class TPopupMenu;
class TBasicAction;
class TControlActionLink;

// ---------------------------------------------------------------------------
// Window styles and creation parameters.

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

// ---------------------------------------------------------------------------
// Cursors (Screen->Cursors maps them to the platform's cursors).

using TCursor = SmallInt;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSize = -22;
constexpr TCursor crSizeAll = -22;

struct TWindowClass {
  UINT style = 0;
  // The pointer over the client area of a window whose control sets none
  // (the text cursor over an edit).
  TCursor Cursor = crDefault;
};

struct TCreateParams {
  AnsiString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  Integer X = 0;
  Integer Y = 0;
  Integer Width = 0;
  Integer Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  TWindowClass WindowClass;
  AnsiString WinClassName;
};

// ---------------------------------------------------------------------------
// Enumerations and events of the controls.

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using enum TAlign;
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using enum TAnchorKind;
using TAnchors = TSet<TAnchorKind>;
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
using enum TMouseButton;
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using enum TFormBorderStyle;
using TBorderStyle = TFormBorderStyle;
enum class TBiDiMode {
  bdLeftToRight,
  bdRightToLeft,
  bdRightToLeftNoAlign,
  bdRightToLeftReadingOnly
};
using enum TBiDiMode;
enum class TDragMode { dmManual, dmAutomatic };
using enum TDragMode;
// What dragging the control does: an ordinary drag, or docking it.
enum class TDragKind { dkDrag, dkDock };
using enum TDragKind;

enum class TControlStyleItem {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
  csNeedsBorderPaint,
  csParentBackground
};
using enum TControlStyleItem;
using TControlStyle = TSet<TControlStyleItem>;

enum class TControlStateItem {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking
};
using enum TControlStateItem;
using TControlState = TSet<TControlStateItem>;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift,
                                       Integer x, Integer y)>;
using TMouseMoveEvent =
    std::function<void(TObject* sender, TShiftState shift, Integer x, Integer y)>;
using TKeyEvent = std::function<void(TObject* sender, Word& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
using TMouseWheelEvent = std::function<void(TObject* sender, TShiftState shift, Integer wheelDelta,
                                            TPoint mousePos, bool& handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* sender, TShiftState shift, TPoint mousePos, bool& handled)>;
using TCanResizeEvent =
    std::function<void(TObject* sender, Integer& newWidth, Integer& newHeight, bool& resize)>;
using TContextPopupEvent = std::function<void(TObject* sender, TPoint mousePos, bool& handled)>;

// Dragging within the program (DragDrop.h). The source of the drag events is
// the dragged control, or the drag object when it is not a control's.
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using enum TDragState;
using TStartDragEvent = std::function<void(TObject* sender, TDragObject*& dragObject)>;
using TDragOverEvent = std::function<void(TObject* sender, TObject* source, Integer x, Integer y,
                                          TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, Integer x, Integer y)>;
using TEndDragEvent = std::function<void(TObject* sender, TObject* target, Integer x, Integer y)>;
class TDragDockObject;
using TStartDockEvent = std::function<void(TObject* sender, TDragDockObject*& dragObject)>;

// Minimum and maximum size of a control; 0 means no limit.
class TSizeConstraints : public TPersistent {
  RUNTIME_CLASS(TSizeConstraints, TPersistent)
 public:
  void Assign(TPersistent* source) override;
  Integer MinWidth() const { return FMinWidth; }
  Integer MinHeight() const { return FMinHeight; }
  Integer MaxWidth() const { return FMaxWidth; }
  Integer MaxHeight() const { return FMaxHeight; }
  void SetMinWidth(Integer value);
  void SetMinHeight(Integer value);
  void SetMaxWidth(Integer value);
  void SetMaxHeight(Integer value);
  // Clamps a size to the limits.
  void Apply(Integer& width, Integer& height) const;
  TNotifyEvent OnChange;

 private:
  void Changed();
  Integer FMinWidth = 0;
  Integer FMinHeight = 0;
  Integer FMaxWidth = 0;
  Integer FMaxHeight = 0;
};

// The canvas of a control: bound to the control's paint while it paints, and
// to the window's backing image when code draws on the control at other
// times (the drawing shows at the next update of the window).
class TControlCanvas : public TCanvas {
  RUNTIME_CLASS(TControlCanvas, TCanvas)
 public:
  explicit TControlCanvas(class TControl* control) : FControl(control) {}
  TControl* Control() const { return FControl; }
  // Lets go of the backing image bound by CreateHandle, if any.
  void FreeBackingHandle();

 protected:
  void CreateHandle() override;
  // A control's drawing context lasts one paint or one drawing outside a
  // paint: the clip set on it goes with it.
  void FreeHandle() override;

 private:
  TControl* FControl;
  bool FOnBacking = false;
};

// ---------------------------------------------------------------------------
// TControl

class TControl : public TComponent {
  RUNTIME_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // --- parent and messages --------------------------------------------------
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* value);
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Where messages enter; by default WndProc. Can be replaced to subclass a
  // control from outside (restore the old value afterwards).
  std::function<void(TMessage&)> WindowProc;
  virtual void WndProc(TMessage& message);
  // The per-class message map (see the top of this file).
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // --- bounds -------------------------------------------------------------
  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  void SetLeft(Integer value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(Integer value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(Integer value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(Integer value) { SetBounds(FLeft, FTop, FWidth, value); }
  virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);
  // Scales the bounds by m / d as its parent's ScaleBy does; a control
  // with sizes of its own scales them too.
  virtual void ChangeScale(Integer m, Integer d);
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // The client area in client coordinates (0, 0 at its top left).
  virtual TRect ClientRect() const;
  Integer ClientWidth() const { return ClientRect().Width(); }
  Integer ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(Integer value);
  void SetClientHeight(Integer value);
  void SetClientSize(Integer width, Integer height);
  // The screen position of the client area's top left.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& p) const;
  TPoint ScreenToClient(const TPoint& p) const;
  // The point in the parent's client coordinates.
  TPoint ClientToParent(const TPoint& p, TWinControl* parent = nullptr) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors value);
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool value);

  // --- state and looks ----------------------------------------------------
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  void Show();
  void Hide();
  // Visible and every parent visible (for a form: shown).
  virtual bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* value) { FFont->Assign(value); }
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool value);
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value) { FHint = value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* value) { FPopupMenu = value; }
  // The action whose properties the control shows and which its click
  // executes (when OnClick is empty).
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode value);
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode value) { FDragMode = value; }
  TDragKind DragKind() const { return FDragKind; }
  void SetDragKind(TDragKind value);
  const TControlStyle& ControlStyle() const { return FControlStyle; }
  void SetControlStyle(const TControlStyle& value) { FControlStyle = value; }
  const TControlState& ControlState() const { return FControlState; }
  void SetControlState(const TControlState& value) { FControlState = value; }

  // The caption or text (WM_GETTEXT / WM_SETTEXT for windowed controls).
  AnsiString Caption() const { return GetText(); }
  void SetCaption(const AnsiString& value) { SetText(value); }
  AnsiString Text() const { return GetText(); }
  void SetText(const AnsiString& value);
  Integer GetTextLen() const { return static_cast<Integer>(GetText().size()); }

  bool MouseCapture() const;
  void SetMouseCapture(bool value);

  // --- painting -------------------------------------------------------------
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();

  virtual void Click();
  virtual void DblClick();
  // --- dragging (DragDrop.h) -------------------------------------------------
  // Starts dragging the control: at once, or once the mouse has moved
  // threshold pixels with the button down (-1: the system's drag distance;
  // a release before that is a click). A control with DragMode dmAutomatic
  // starts itself when the left button goes down on it.
  void BeginDrag(bool immediate, Integer threshold = -1);
  // Ends the drag of this control: dropped on the control under the mouse
  // when drop is set and that control accepts, else cancelled.
  void EndDrag(bool drop);
  bool Dragging() const;
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor value) { FDragCursor = value; }
  // Asked while something is dragged over the control (client
  // coordinates): accept says whether it may be dropped here. By default
  // OnDragOver decides; without it nothing is accepted.
  virtual void DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept);
  // Something was dropped on the control (OnDragDrop).
  virtual void DragDrop(TObject* source, Integer x, Integer y);
  // The drag of this control begins: OnStartDrag may supply the object.
  virtual void DoStartDrag(TDragObject*& dragObject);
  // The drag of this control ended on target (nullptr: cancelled).
  virtual void DoEndDrag(TObject* target, Integer x, Integer y);
  // The images shown under the mouse while the control is dragged.
  virtual TDragImageList* GetDragImages() { return nullptr; }
  // The dock drag of this control (DragKind dkDock) begins: OnStartDock may
  // supply the object; and it ended docked in target (nullptr: floated or
  // cancelled).
  virtual void DoStartDock(TDragDockObject*& dragObject);
  virtual void DoEndDock(TObject* target, Integer x, Integer y);

  // Whether a control would take the point (client coordinates) for mouse
  // input; graphic controls answer for their own rectangle.
  bool HasParent() const { return FParent != nullptr; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;
  TContextPopupEvent OnContextPopup;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;

 protected:
  virtual AnsiString GetText() const;
  // Sets the caption and sends CM_TEXTCHANGED.
  virtual void SetTextValue(const AnsiString& value);
  virtual void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void MouseMove(TShiftState shift, Integer x, Integer y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos);
  virtual bool DoMouseWheelDown(TShiftState shift, TPoint mousePos);
  virtual bool DoMouseWheelUp(TShiftState shift, TPoint mousePos);
  virtual void Resize();
  virtual bool CanResize(Integer& newWidth, Integer& newHeight);
  virtual bool CanAutoSize(Integer& newWidth, Integer& newHeight);
  // Sizes the control to its content when AutoSize is on.
  virtual void AdjustSize();
  virtual void VisibleChanging() {}
  virtual void Changed();
  // The parent's colour/font reached this control (ParentColor/ParentFont).
  virtual void FontChanged(TObject* sender);
  // Records the distances the anchors keep, from the current bounds.
  void UpdateAnchorRules();
  void RequestAlign();
  void InvalidateControl(bool isVisible, bool isOpaque);
  TControlStyle& ControlStyleRef() { return FControlStyle; }
  TControlState& ControlStateRef() { return FControlState; }

  // Message handlers of TControl.
  void WMMouseButton(TMessage& message, TMouseButton button, bool down, bool dbl);
  void WMMouseMove(TMessage& message);
  void WMMouseWheel(TMessage& message);
  void CMMouseWheel(TMessage& message);
  void CMVisibleChanged(TMessage& message);
  void CMEnabledChanged(TMessage& message);
  void CMParentFontChanged(TMessage& message);
  void CMParentColorChanged(TMessage& message);
  void CMParentCtl3DChanged(TMessage& message);
  void CMParentShowHintChanged(TMessage& message);
  // The control's OnContextPopup, then its pop-up menu; unhandled, the
  // message goes on to the parent.
  void WMContextMenu(TMessage& message);
  // The linked action's properties changed (checkDefaults: take only those
  // the control still has at their defaults).
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  TControlActionLink* ActionLink() const { return FActionLink.get(); }

  AnsiString FText;

 private:
  friend class TWinControl;
  friend class TControlActionLink;
  void SetParentOnly(TWinControl* value) { FParent = value; }
  void ApplyAnchors(Integer parentWidth, Integer parentHeight);

  TWinControl* FParent = nullptr;
  Integer FLeft = 0;
  Integer FTop = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  // The anchored bounds and the parent's client size they were taken at.
  TRect FAnchorBounds;
  TSize FAnchorParentSize;
  bool FAnchorRulesValid = false;
  bool FAnchoring = false;
  std::unique_ptr<TSizeConstraints> FConstraints;
  bool FAutoSize = false;
  bool FVisible = true;
  bool FEnabled = true;
  std::unique_ptr<TFont> FFont;
  TColor FColor = clWindow;
  bool FParentFont = true;
  bool FParentColor = true;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  AnsiString FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TCursor FCursor = crDefault;
  TPopupMenu* FPopupMenu = nullptr;
  std::unique_ptr<TControlActionLink> FActionLink;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TDragMode FDragMode = dmManual;
  TDragKind FDragKind = dkDrag;
  TCursor FDragCursor = crDrag;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState FControlState;
  bool FFontChanging = false;
};

// ---------------------------------------------------------------------------
// TWinControl

class TWinControl : public TControl {
  RUNTIME_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // --- the window -----------------------------------------------------------
  // The window, created on first use (with the parents' windows).
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  // The window without creating it (0 when none).
  HWND WindowHandle() const { return FHandle; }
  HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND value);
  // Destroys and creates the window again (to apply new creation
  // parameters), keeping the state the window holds.
  void RecreateWnd();
  void DestroyHandle();
  // Whether the window takes characters its code page lacks: the window
  // layer then gives them as WM_UNICHAR (UTF-16 unit) instead of '?'.
  virtual bool IsUnicode() const { return false; }
  TBrush* Brush() const { return FBrush.get(); }
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
  Integer BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(Integer value);

  // --- children ---------------------------------------------------------------
  Integer ControlCount() const { return static_cast<Integer>(FControls.size()); }
  TControl* Controls(Integer index) const { return FControls.at(index); }
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(const TControl* control) const;
  // The child at a client point (the topmost visible one; allowDisabled
  // takes disabled ones too).
  TControl* ControlAtPos(const TPoint& pos, bool allowDisabled,
                         bool allowWinControls = false) const;
  // The innermost visible control at a screen point, this one when no child
  // lies there (allowDisabled takes disabled ones too).
  TControl* InnermostControlAt(const TPoint& screen, bool allowDisabled);
  void Broadcast(TMessage& message);
  void NotifyControls(UINT msg);

  // --- alignment ------------------------------------------------------------
  void DisableAlign();
  void EnableAlign();
  void Realign();
  bool AlignDisabled() const { return FAlignLevel > 0; }
  virtual void AlignControls(TControl* control, TRect& rect);
  // The area children are aligned in (the client rectangle less BorderWidth).
  virtual void AdjustClientRect(TRect& rect);
  // Scales the controls inside by m / d.
  void ScaleBy(Integer m, Integer d);
  void ChangeScale(Integer m, Integer d) override;

  // --- focus and tab order ----------------------------------------------------
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                               bool checkParent);
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
  void GetTabOrderList(std::vector<TWinControl*>& list);
  Integer TabOrder() const;
  void SetTabOrder(Integer value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  virtual bool CanFocus() const;
  virtual bool Focused() const;
  virtual void SetFocus();
  void SetZOrder(bool topMost);

  // --- painting ---------------------------------------------------------------
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  // Paints the graphic children over the painter's client area.
  void PaintControls(QPainter* painter, TControl* first);
  void PaintHandler(QPainter* painter, const QRegion& region);
  virtual void PaintWindow(QPainter* painter);

  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  bool Showing() const override;
  void SetParent(TWinControl* value) override;
  // Scrolls the client area and moves the children.
  void ScrollBy(Integer dx, Integer dy);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

  // Called by the widget of the window. Not for other use.
  void BridgeDestroyed();
  // The window manager resized or moved a top-level window (widget size).
  virtual void WindowResized(Integer width, Integer height);
  virtual void WindowMoved(Integer x, Integer y);
  UINT WindowClassStyle() const { return FCreateParams.WindowClass.style; }
  // The frame around a top-level window's client area that the window
  // manager draws (Left, Top, Right, Bottom thickness); none by default.
  virtual TRect WindowFrame() const { return TRect{}; }
  // The part of WindowFrame's top that the window draws itself, inside its
  // widget (a form's menu bar).
  virtual Integer MenuBarHeight() const { return 0; }
  // The grabber strip a docking window draws above its client area (and
  // above its menu bar), inside its widget, docked or floating; pressing it
  // starts docking the window.
  virtual Integer DockGrabberHeight() const { return 0; }
  // The widths (Left, Top, Right, Bottom) of a frame a child control draws
  // itself inside its border, answering WM_NCPAINT (a bevel); none by default.
  virtual TRect OwnFrameWidths() const { return TRect{}; }
  // WindowFrame less the menu bar: the part the window manager draws.
  TRect WindowManagerFrame() const;

 protected:
  virtual void CreateParams(TCreateParams& params);
  // Creates the window from the creation parameters (CreateWindowHandle),
  // then lets the control fill it.
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  // Runs once the window exists (restoring state after RecreateWnd).
  virtual void CreateWindowState() {}
  const TCreateParams& CurrentCreateParams() const { return FCreateParams; }
  // The frame of a bsSingle border: sunken with Ctl3D, a plain line without.
  void AddBorderStyle(TCreateParams& params, TBorderStyle borderStyle) const;

  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void KeyUp(Word& key, TShiftState shift);
  virtual bool DoKeyDown(TMessage& message);
  virtual bool DoKeyPress(TMessage& message);
  virtual bool DoKeyUp(TMessage& message);
  virtual void DoEnter();
  virtual void DoExit();
  // Menu and action shortcuts of the control's pop-up menus and form.
  virtual bool IsMenuKey(TMessage& message);
  virtual void AlignControl(TControl* control);
  void SelectFirst();
  void Resize() override;
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;
  void SetTextValue(const AnsiString& value) override;
  // Creates the windows of visible windowed children.
  void CreateChildHandles();
  void UpdateShowing();

  // Message handlers of TWinControl.
  void CNKeyDown(TMessage& message);
  void CNKeyUp(TMessage& message);
  void CNChar(TMessage& message);
  void WMKeyDown(TMessage& message);
  void WMKeyUp(TMessage& message);
  void WMChar(TMessage& message);
  void WMSetFocus(TMessage& message);
  void WMKillFocus(TMessage& message);
  void WMPaint(TMessage& message);
  void WMSetCursor(TMessage& message);
  void WMSize(TMessage& message);
  void CMDialogKey(TMessage& message);
  void CMDialogChar(TMessage& message);
  void CMEnter(TMessage& message);
  void CMExit(TMessage& message);
  void CMShowingChanged(TMessage& message);
  void CMVisibleChangedWin(TMessage& message);
  void CMEnabledChangedWin(TMessage& message);
  void CMColorChanged(TMessage& message);
  void CMFontChanged(TMessage& message);
  void CMCtl3DChanged(TMessage& message);
  void CMShowHintChanged(TMessage& message);

 private:
  friend class TControl;
  friend class WidgetBridge;
  void DoAlign(TAlign align, TControl* control, TRect& rect);
  void AlignAnchored();
  bool IsControlMouseMsg(TMessage& message);
  void UpdateBridgeGeometry();
  void UpdateBridgeGeometryNow();
  void ApplyWindowStyle();
  // A window of its own without a parent: a form or a popup.
  bool IsTopLevel();

  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  TCreateParams FCreateParams;
  std::vector<TControl*> FControls;    // all children in z-order, bottom first
  std::vector<TWinControl*> FTabList;  // windowed children in tab order
  std::unique_ptr<TBrush> FBrush;
  Integer FAlignLevel = 0;
  bool FTabStop = false;
  bool FDoubleBuffered = false;
  bool FShowing = false;
  bool FRecreating = false;
  bool FSettingGeometry = false;
  Integer FBorderWidth = 0;
  TControl* FMouseControl = nullptr;
};

// A windowed control with a canvas that paints itself (Paint).
class TCustomControl : public TWinControl {
  RUNTIME_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  virtual void Paint() {}
  void PaintWindow(QPainter* painter) override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A control without a window: its parent paints it (Paint) and hands it the
// mouse messages over its rectangle.
class TGraphicControl : public TControl {
  RUNTIME_CLASS(TGraphicControl, TControl)
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  virtual void Paint() {}
  void Dispatch(TMessage& message) override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// Scroll range and position of a scrolling control's bar.
enum class TScrollBarKind { sbHorizontal, sbVertical };
using enum TScrollBarKind;

class TScrollingWinControl;

class TControlScrollBar : public TPersistent {
  RUNTIME_CLASS(TControlScrollBar, TPersistent)
 public:
  TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
      : FControl(control), FKind(kind) {}
  TScrollBarKind Kind() const { return FKind; }
  Integer Position() const { return FPosition; }
  void SetPosition(Integer value);
  Integer Range() const { return FRange; }
  void SetRange(Integer value);
  Integer Increment() const { return FIncrement; }
  void SetIncrement(Integer value) { FIncrement = value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Tracking() const { return FTracking; }
  void SetTracking(bool value) { FTracking = value; }
  // Whether the bar shows (visible and the range exceeds the client size).
  bool IsScrollBarVisible() const;
  // The client extent along the bar.
  Integer ControlSize() const;
  void Update();
  void ScrollMessage(TMessage& message);

 private:
  friend class TScrollingWinControl;
  TScrollingWinControl* FControl;
  TScrollBarKind FKind;
  Integer FPosition = 0;
  Integer FRange = 0;
  Integer FIncrement = 8;
  bool FVisible = true;
  bool FTracking = false;
};

// A windowed control whose children can be larger than its client area,
// with scroll bars (the base of forms and scroll boxes).
class TScrollingWinControl : public TWinControl {
  RUNTIME_CLASS(TScrollingWinControl, TWinControl)
 public:
  explicit TScrollingWinControl(TComponent* owner);
  ~TScrollingWinControl() override;
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool value);
  void ScrollInView(TControl* control);
  void UpdateScrollBars();

 protected:
  void Dispatch(TMessage& message) override;
  void AlignControls(TControl* control, TRect& rect) override;
  void CreateWnd() override;

 private:
  friend class TControlScrollBar;
  void CalcAutoRange();
  std::unique_ptr<TControlScrollBar> FHorzScrollBar;
  std::unique_ptr<TControlScrollBar> FVertScrollBar;
  bool FAutoScroll = false;
  bool FUpdatingScrollBars = false;
};

// Pops up a control's pop-up menu at a screen point when its AutoPopup is
// on (installed by the menu unit); true when it popped up.
extern std::function<bool(TPopupMenu* menu, TControl* control, const TPoint& screenPos)>
    PopupMenuHook;

// Told of every control being destroyed, so that units keeping a pointer to
// one (the hint unit) can let go of it.
extern std::function<void(TControl* control)> ControlDestroyingHook;

// The control behind a window handle (nullptr when none).
TWinControl* FindControl(HWND handle);
// The form a control lies on (nullptr when none).
TCustomForm* GetParentForm(const TControl* control);
// Like GetParentForm, but raises EInvalidOperation when there is none.
TCustomForm* ValidParentForm(const TControl* control);

// ---------------------------------------------------------------------------
// Popup windows.
//
// Drop-down lists, calendars, calculators, drop-down grids, hint windows and
// menus are one kind of window: a windowed control without a parent control
// whose creation parameters carry WS_EX_TOOLWINDOW or WS_EX_NOACTIVATE and no
// caption (WS_CAPTION), typically WS_POPUP | WS_BORDER with
// WS_EX_TOOLWINDOW | WS_EX_TOPMOST. The layer treats every popup alike:
// - Showing it never activates it: the window system keeps the owner's form
//   as its active window, Screen->ActiveForm stays, and the keyboard focus
//   (GetFocus) stays where it was, so Esc, Enter and the arrows reach the
//   owner, which works or closes the popup.
// - Its owner is the control that has the focus when it is shown, or the
//   compound control that one is part of (the nearest parent whose parent
//   accepts controls: the combo box of an inner edit).
// - SetCapture on it takes the mouse of the whole program: a click in any
//   other window reaches it as a press outside its client rectangle.
// - It gets WM_CANCELMODE when the focus moves to a window outside it and its
//   owner, when a mouse button goes down in a window outside it and its owner
//   while it does not hold the capture, when its owner's form is hidden or
//   deactivated, and when a modal form is shown. WM_CANCELMODE releases the
//   capture; the popup's class closes itself through its owner there.
bool IsPopupStyle(DWORD style, DWORD exStyle);
bool IsPopupWindow(HWND handle);
// Sends WM_CANCELMODE to every open popup.
void CancelPopups();
// Sends WM_CANCELMODE to the open popups whose owner lies on the form.
void CancelPopupsOf(const TCustomForm* form);
// Sends WM_CANCELMODE to the open popups that a mouse press in the window
// lies outside of, except the one that holds the capture (it sees the press).
void CancelPopupsOutside(HWND window);

// ---------------------------------------------------------------------------
// Window functions.

// Focus: the window that takes keyboard input. SetFocus sends WM_KILLFOCUS
// to the old window and WM_SETFOCUS to the new one; answers the old window.
HWND GetFocus();
HWND SetFocus(HWND handle);
// Forgets the focus, without a message, when it lies on the control or
// inside it: for a window that is being destroyed.
void ForgetFocusWithin(const TWinControl* control);
// Mouse capture: every mouse message goes to the capturing window.
HWND GetCapture();
HWND SetCapture(HWND handle);
bool ReleaseCapture();
// The control that holds the capture (windowed or graphic).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);

bool InvalidateRect(HWND handle, const TRect* rect, bool erase);
bool ValidateRect(HWND handle, const TRect* rect);
bool UpdateWindow(HWND handle);
bool IsWindowVisible(HWND handle);
bool IsWindowEnabled(HWND handle);
bool EnableWindow(HWND handle, bool enable);
bool GetClientRect(HWND handle, TRect& rect);
bool GetWindowRect(HWND handle, TRect& rect);
bool ClientToScreen(HWND handle, TPoint& point);
bool ScreenToClient(HWND handle, TPoint& point);
HWND WindowFromPoint(const TPoint& screenPoint);
HWND GetParent(HWND handle);
bool IsChild(HWND parent, HWND handle);
bool IsWindow(HWND handle);
// Whether the window's control takes characters its code page lacks.
bool IsWindowUnicode(HWND handle);
// The style bits the window was created with (GWL_STYLE / GWL_EXSTYLE).
constexpr Integer GWL_EXSTYLE = -20;
constexpr Integer GWL_STYLE = -16;
LongInt GetWindowLong(HWND handle, Integer index);

// Scroll bars of a window (SB_HORZ, SB_VERT) with the customary semantics:
// the position runs from nMin to nMax - max(nPage - 1, 0); a bar of a window
// with WS_HSCROLL/WS_VSCROLL shows while its range exceeds the page.
constexpr Integer SB_HORZ = 0;
constexpr Integer SB_VERT = 1;
constexpr Integer SB_CTL = 2;
constexpr Integer SB_BOTH = 3;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct TScrollInfo {
  UINT cbSize = sizeof(TScrollInfo);
  UINT fMask = 0;
  Integer nMin = 0;
  Integer nMax = 0;
  UINT nPage = 0;
  Integer nPos = 0;
  Integer nTrackPos = 0;
};

Integer SetScrollInfo(HWND handle, Integer bar, const TScrollInfo& info, bool redraw);
// Sets the range, page and position of a bar (SIF_ALL plus extraMask) and
// redraws it.
void SetScrollBarState(HWND handle, Integer bar, Integer minPos, Integer maxPos, Integer page,
                       Integer pos, UINT extraMask = 0);
// The position a WM_HSCROLL/WM_VSCROLL message asks for, from the current
// one: a line or a page before or after it, the thumb's position, 0 or last;
// nothing for the codes that do not move.
std::optional<Integer> ScrollMessageTarget(const TMessage& message, Integer pos, Integer line,
                                           Integer page, Integer last);
bool GetScrollInfo(HWND handle, Integer bar, TScrollInfo& info);
Integer SetScrollPos(HWND handle, Integer bar, Integer pos, bool redraw);
Integer GetScrollPos(HWND handle, Integer bar);
bool SetScrollRange(HWND handle, Integer bar, Integer minPos, Integer maxPos, bool redraw);
bool GetScrollRange(HWND handle, Integer bar, Integer& minPos, Integer& maxPos);
bool ShowScrollBar(HWND handle, Integer bar, bool show);

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Moves the pixels of the client area (or scrollRect of it) by dx, dy,
// clipped to clipRect; with SW_INVALIDATE the uncovered part is invalidated,
// with SW_SCROLLCHILDREN the child windows move along. updateRect receives
// the uncovered part's bounds. Answers the region kind (NULLREGION...).
Integer ScrollWindowEx(HWND handle, Integer dx, Integer dy, const TRect* scrollRect,
                       const TRect* clipRect, HRGN updateRegion, TRect* updateRect, UINT flags);
bool ScrollWindow(HWND handle, Integer dx, Integer dy, const TRect* scrollRect,
                  const TRect* clipRect);

// The caret: one per application, drawn by the window that owns it as an
// inverted bar over its client area.
bool CreateCaret(HWND handle, HBITMAP bitmap, Integer width, Integer height);
bool DestroyCaret();
bool ShowCaret(HWND handle);
bool HideCaret(HWND handle);
bool SetCaretPos(Integer x, Integer y);
bool GetCaretPos(TPoint& point);

// Window timers: WM_TIMER with the id in WParam reaches the window every
// `elapse` milliseconds, on the main thread, until KillTimer. Setting an id
// again restarts it with the new interval.
using UINT_PTR = std::uintptr_t;
UINT_PTR SetTimer(HWND handle, UINT_PTR id, UINT elapse, void* timerFunc = nullptr);
bool KillTimer(HWND handle, UINT_PTR id);

// Mouse position on the screen.
TPoint MousePos();
bool GetCursorPos(TPoint& point);

// The cursor the mouse shows over the window: what a window sets when it
// answers WM_SETCURSOR. Before each mouse message for a window that does
// not hold the mouse captured, the window hears WM_NCHITTEST (the screen
// point in LParam) and WM_SETCURSOR (the window in WParam, the hit-test
// answer and the mouse message in LParam's low and high words).
void ShowWindowCursor(HWND window, TCursor cursor);
