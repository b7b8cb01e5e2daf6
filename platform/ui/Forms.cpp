#include "platform/ui/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <exception>
#include <iostream>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Threads.h"
#include "platform/ui/Docking.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WidgetBridge.h"

std::function<bool(TCustomForm* form, TMessage& keyMessage)> FormShortCutHook;
std::function<void(TCustomForm* form, QPainter* painter, const TRect& rect)> FormMenuBarPaintHook;
std::function<bool(TCustomForm* form, char typed)> FormMenuAcceleratorHook;

TApplication* Application = new TApplication();
TScreen* Screen = new TScreen();

namespace {

// The system menu's minimise command.
constexpr WPARAM SC_MINIMIZE = 0xF020;

// The first form among the form's owners.
TCustomForm* OwnerFormOf(const TCustomForm* form) {
  for (TComponent* owner = form->Owner(); owner; owner = owner->Owner())
    if (auto* ownerForm = dynamic_cast<TCustomForm*>(owner))
      return ownerForm;
  return nullptr;
}

// The form whose window the program last asked the window system to
// activate, until the system answers, and the form of the request before it
// when that one was still unanswered. Two forms shown back to back make two
// requests; the system's notice for the first arrives after the second was
// made, and taking it would switch the active form back and forth, closing
// the menus and lists opened in between. Only that superseded notice is
// ignored: any other one (the user clicking a window) is taken, so a
// request the system never answers cannot hold activation.
TCustomForm* GActivationRequested = nullptr;
TCustomForm* GActivationSuperseded = nullptr;

void RequestActivation(TCustomForm* form) {
  if (GActivationRequested && GActivationRequested != form)
    GActivationSuperseded = GActivationRequested;
  GActivationRequested = form;
}

// True when the notice that form became active answers a superseded request.
bool IsSupersededActivation(const TCustomForm* form) {
  const bool superseded =
      form == GActivationSuperseded && GActivationRequested && GActivationRequested != form;
  GActivationSuperseded = nullptr;
  if (!superseded)
    GActivationRequested = nullptr;
  return superseded;
}

// Qt keeps a hidden window as the window system's focus window for a moment,
// so that the focus coming back to it soon is no change to it, while the
// application forgets its active window at once. A form shown again within
// that moment gets the window system's focus but would never become the
// active window again, and its keys would reach no control: the application
// takes the window the window system focuses.
void FollowTheSystemFocus(HWND window) {
  if (QGuiApplication::focusWindow() == window->windowHandle() &&
      QApplication::activeWindow() != window)
    QApplication::setActiveWindow(window);
}

// The window system is asked to activate a window only once the window is on
// the screen (Qt itself holds the request until then). Of two forms shown
// back to back, the first one's request would otherwise go out when its
// window comes up, after the second form was asked for: the window manager
// then activates the first form over the one shown last, and may refuse the
// second one's request as older than that change. So a request waits here,
// and a later request replaces it.
class TPendingActivation : public QObject {
 public:
  void Request(TCustomForm* form) {
    QWidget* widget = form->WindowHandle();
    QWindow* window = widget->windowHandle();
    if (!window || window->isExposed()) {
      Forget();
      widget->activateWindow();
      return;
    }
    if (FWindow != window) {
      Forget();
      window->installEventFilter(this);
      FWindow = window;
    }
    FForm = form;
  }

  void Forget(const TCustomForm* form) {
    if (FForm == form)
      Forget();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWindow && event->type() == QEvent::Expose && FWindow->isExposed()) {
      TCustomForm* form = FForm;
      Forget();
      if (form->Showing())
        form->WindowHandle()->activateWindow();
    }
    return false;
  }

 private:
  void Forget() {
    if (FWindow)
      FWindow->removeEventFilter(this);
    FWindow = nullptr;
    FForm = nullptr;
  }

  TCustomForm* FForm = nullptr;
  QPointer<QWindow> FWindow;
};

TPendingActivation& PendingActivation() {
  static TPendingActivation* pending = new TPendingActivation;
  return *pending;
}

void ForgetActivationRequest(const TCustomForm* form) {
  if (GActivationRequested == form)
    GActivationRequested = nullptr;
  if (GActivationSuperseded == form)
    GActivationSuperseded = nullptr;
  PendingActivation().Forget(form);
}

// A form that hides keeps no hold on the mouse: a control of it pressed when
// the form closed (a double click that picks a row and closes the list)
// would take the next click meant for another window.
void ReleaseCaptureOf(TCustomForm* form) {
  TControl* capture = GetCaptureControl();
  if (!capture || (capture != form && GetParentForm(capture) != form))
    return;
  capture->Perform(WM_CANCELMODE);
  if (GetCaptureControl() == capture)
    ReleaseCapture();
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
  FFormState.Include(fsCreating);
  ControlStyleRef() =
      TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  FCanvas = std::make_unique<TControlCanvas>(this);
  Screen->AddForm(this);
  Application->InstallHooks();
}

TCustomForm::~TCustomForm() {
  DoDestroy();
  if (WindowHandle())
    WindowHandle()->RemoveBackingUser(FCanvas.get());
  FCanvas->FreeBackingHandle();
  ForgetActivationRequest(this);
  // A form freed while active hands the activation on as a hidden one does.
  // Its controls hear nothing of the focus leaving them: the form around
  // them is half gone.
  TCustomForm* next = Screen->ActiveForm() == this ? NextActiveForm() : nullptr;
  Screen->RemoveForm(this);
  if (next) {
    ForgetFocusWithin(this);
    Screen->SetActiveForm(next);
  }
  if (Application->MainForm() == this)
    Application->SetMainForm(nullptr);
}

void TCustomForm::AfterConstruction() {
  if (FCreated)
    return;
  FCreated = true;
  FFormState.Exclude(fsCreating);
  DoCreate();
}

void TCustomForm::DoCreate() {
  if (OnCreate)
    OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      Application->HandleException(this);
    }
  }
}

void TCustomForm::DoShow() {
  if (OnShow)
    OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide)
    OnHide(this);
}

void TCustomForm::Activate() {
  if (OnActivate)
    OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate)
    OnDeactivate(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose)
    OnClose(this, action);
}

void TCustomForm::Paint() {
  if (OnPaint)
    OnPaint(this);
}

void TCustomForm::PaintWindow(QPainter* painter) {
  FCanvas->FreeBackingHandle();
  TCanvasBinding binding(FCanvas.get(), painter);
  Paint();
}

TRect TCustomForm::WindowFrame() const {
  if (Parent())
    return TRect{};
  Integer border = 0, caption = 0;
  switch (FBorderStyle) {
    case bsNone:
      break;
    case bsSingle:
    case bsDialog:
      border = GetSystemMetrics(SM_CXDLGFRAME);
      caption = GetSystemMetrics(SM_CYCAPTION);
      break;
    case bsSizeable:
      border = GetSystemMetrics(SM_CXFRAME);
      caption = GetSystemMetrics(SM_CYCAPTION);
      break;
    case bsToolWindow:
      border = GetSystemMetrics(SM_CXDLGFRAME);
      caption = GetSystemMetrics(SM_CYSMCAPTION);
      break;
    case bsSizeToolWin:
      border = GetSystemMetrics(SM_CXFRAME);
      caption = GetSystemMetrics(SM_CYSMCAPTION);
      break;
  }
  const Integer menu = FMenu ? GetSystemMetrics(SM_CYMENU) : 0;
  return Rect(border, border + caption + DockGrabberHeight() + menu, border, border);
}

Integer TCustomForm::MenuBarHeight() const {
  return FMenu && !Parent() ? GetSystemMetrics(SM_CYMENU) : 0;
}

Integer TCustomForm::DockGrabberHeight() const {
  return DragKind() == dkDock ? GetSystemMetrics(SM_CYSMCAPTION) : 0;
}

void TCustomForm::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  if (Parent())
    return;
  params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
  params.WndParent = ParentWindow();
  // A form floating out of a dock site belongs to its owner's form, as the
  // window a floating toolbar stands in does: the window system counts it
  // part of that form's window, so it takes input while that form is modal.
  if (!params.WndParent && DragKind() == dkDock)
    if (TCustomForm* owner = OwnerFormOf(this))
      params.WndParent = owner->Handle();
  switch (FBorderStyle) {
    case bsNone:
      params.Style |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      params.Style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      params.Style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      params.Style |= WS_POPUP | WS_CAPTION;
      params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin)
    params.ExStyle |= WS_EX_TOOLWINDOW;
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu))
      params.Style |= WS_SYSMENU;
    if (FBorderIcons.Contains(biMinimize) && FBorderStyle != bsDialog)
      params.Style |= WS_MINIMIZEBOX;
    if (FBorderIcons.Contains(biMaximize) && FBorderStyle != bsDialog)
      params.Style |= WS_MAXIMIZEBOX;
  }
  if (FFormStyle == fsStayOnTop)
    params.ExStyle |= WS_EX_TOPMOST;
  params.WindowClass.style = CS_DBLCLKS;
}

void TCustomForm::CreateWindowHandle(const TCreateParams& params) {
  TScrollingWinControl::CreateWindowHandle(params);
  if (Parent())
    return;
  HWND handle = WindowHandle();
  Qt::WindowFlags flags = handle->windowFlags();
  if (FBorderStyle == bsDialog)
    flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
  if (!(params.Style & WS_MAXIMIZEBOX))
    flags &= ~Qt::WindowMaximizeButtonHint;
  if (!(params.Style & WS_MINIMIZEBOX))
    flags &= ~Qt::WindowMinimizeButtonHint;
  handle->setWindowFlags(flags);
  const bool fixed = FBorderStyle != bsSizeable && FBorderStyle != bsSizeToolWin;
  if (fixed)
    handle->setFixedSize(handle->size());
  // A modal form's window made anew (a new border) stays modal: without it
  // the window would sink below the windows its modal loop holds disabled.
  if (FFormState.Contains(fsModal))
    handle->setWindowModality(Qt::ApplicationModal);
}

void TCustomForm::SetWindowState(TWindowState value) {
  // The form keeps the bounds it leaves itself: the window system's record
  // of them is not to be trusted while the window manager is still
  // maximising the window (it may report the normal state with the new size
  // in between, and the new size then becomes the normal one).
  const bool leavingNormal = FWindowState == wsNormal && value != wsNormal;
  const bool returning = FWindowState != wsNormal && value == wsNormal;
  if (leavingNormal)
    FRestoredBounds = BoundsRect();
  FWindowState = value;
  if (!WindowHandle() || !Showing())
    return;
  switch (value) {
    case wsNormal:
      WindowHandle()->showNormal();
      if (returning && FRestoredBounds.Width() > 0 && FRestoredBounds.Height() > 0)
        SetBoundsRect(FRestoredBounds);
      break;
    case wsMinimized:
      WindowHandle()->showMinimized();
      break;
    case wsMaximized:
      WindowHandle()->showMaximized();
      break;
  }
}

void TCustomForm::SetRestoredBounds(const TRect& bounds) {
  if (FWindowState != wsNormal)
    FRestoredBounds = bounds;
  if (FWindowState == wsNormal || !WindowHandle() || !Showing())
    SetBoundsRect(bounds);
}

void TCustomForm::SetFormStyle(TFormStyle value) {
  if (FFormStyle == value)
    return;
  FFormStyle = value;
  RecreateWnd();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (FBorderStyle == value)
    return;
  const TRect before = ClientRect();
  FBorderStyle = value;
  // The client area keeps its size; the frame around it changes.
  SetClientSize(before.Width(), before.Height());
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
  FBorderIcons = value;
  RecreateWnd();
}

void TCustomForm::SetMenu(TMainMenu* value) {
  const TRect before = ClientRect();
  FMenu = value;
  SetClientSize(before.Width(), before.Height());
  if (WindowHandle())
    WindowHandle()->InvalidateNonClient();
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::Hide() {
  SetVisible(false);
}

void TCustomForm::PlaceOnShow() {
  if (FPlaced)
    return;
  FPlaced = true;
  TCustomForm* center = nullptr;
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter: {
      const TRect work = Screen->WorkAreaRect();
      SetBounds(work.Left + (work.Width() - Width()) / 2, work.Top + (work.Height() - Height()) / 2,
                Width(), Height());
      return;
    }
    case poMainFormCenter:
      center = Application->MainForm();
      break;
    case poOwnerFormCenter:
      center = dynamic_cast<TCustomForm*>(Owner());
      if (!center)
        center = Application->MainForm();
      break;
    default:
      return;
  }
  if (!center || center == this) {
    const TRect work = Screen->WorkAreaRect();
    SetBounds(work.Left + (work.Width() - Width()) / 2, work.Top + (work.Height() - Height()) / 2,
              Width(), Height());
    return;
  }
  SetBounds(center->Left() + (center->Width() - Width()) / 2,
            center->Top() + (center->Height() - Height()) / 2, Width(), Height());
}

void TCustomForm::ShowingChanged(TMessage& m) {
  if (Showing()) {
    FFormState.Include(fsShowing);
    try {
      DoShow();
    } catch (...) {
      FFormState.Exclude(fsShowing);
      throw;
    }
    FFormState.Exclude(fsShowing);
    PlaceOnShow();
    TWinControl::CMShowingChanged(m);
    SetWindowState(FWindowState);
    // The controls show before the activation: a window the activation
    // opens modally would otherwise stand over an empty form.
    CreateChildHandles();
    // A form of the popup kind is shown without taking activation.
    if (!IsPopupWindow(Handle())) {
      FOwnerForm = Screen->ActiveForm() != this ? Screen->ActiveForm() : nullptr;
      Screen->SetActiveForm(this);
      if (Screen->ActiveForm() == this)
        FollowTheSystemFocus(Handle());
    }
  } else {
    ForgetActivationRequest(this);
    CancelPopupsOf(this);
    ReleaseCaptureOf(this);
    DoHide();
    TWinControl::CMShowingChanged(m);
    if (Screen->ActiveForm() == this)
      Screen->SetActiveForm(NextActiveForm());
  }
}

TCustomForm* TCustomForm::NextActiveForm() const {
  const auto takesActivation = [this](const TCustomForm* form) {
    return form && form != this && !form->Parent() && form->Showing() && form->Enabled() &&
           !IsPopupWindow(form->WindowHandle());
  };
  if (takesActivation(FOwnerForm))
    return FOwnerForm;
  // The most recently active one first.
  for (Integer i = Screen->FormCount() - 1; i >= 0; --i)
    if (takesActivation(Screen->Forms(i)))
      return Screen->Forms(i);
  return nullptr;
}

void TCustomForm::SetActive(bool value) {
  if (FActive == value)
    return;
  FActive = value;
  if (value) {
    FFormState.Include(fsActivated);
    if (!FActiveControl)
      FActiveControl = FindNextControl(nullptr, true, true, false);
    Activate();
    if (FActive)
      SetWindowFocus();
  } else {
    CancelPopupsOf(this);
    Deactivate();
  }
}

void TCustomForm::SetWindowFocus() {
  if (!WindowHandle())
    return;
  if (FActiveControl && FActiveControl->CanFocus())
    ::SetFocus(FActiveControl->Handle());
  else
    ::SetFocus(WindowHandle());
}

void TCustomForm::SetFocus() {
  if (!CanFocus())
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  Screen->SetActiveForm(this);
  SetWindowFocus();
}

bool TCustomForm::CanFocus() const {
  return TControl::Visible() && Enabled();
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (FActiveControl == control)
    return;
  if (control && (control == this || GetParentForm(control) != this || !control->CanFocus()))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  FActiveControl = control;
  if (FActive && control)
    SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* control) {
  const bool wasActive = FActive;
  SetActiveControl(control);
  // A control that handed the focus on to a window of its own (a grid to
  // its in-place editor) leaves it there.
  if (!wasActive && Showing())
    SetFocus();
  else if (FActive && control && !control->ContainsControl(FindControl(GetFocus())))
    ::SetFocus(control->Handle());
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
  if (FFocusedControl == control)
    return true;
  TWinControl* previous = FFocusedControl;
  if (control != this)
    FActiveControl = control;
  FFocusedControl = control;
  // Leave the controls that do not contain the new one, innermost first.
  for (TWinControl* c = previous; c && c != this && !c->ContainsControl(control); c = c->Parent()) {
    c->Perform(CM_EXIT);
    if (FFocusedControl != control)
      return false;
  }
  // Enter the new one's containers, outermost first.
  std::vector<TWinControl*> chain;
  for (TWinControl* c = control; c && c != this && !(previous && c->ContainsControl(previous));
       c = c->Parent())
    chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->Perform(CM_ENTER);
    if (FFocusedControl != control)
      return false;
  }
  Screen->SetActiveControl(control == this ? nullptr : control);
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  return true;
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  if (removing && control->ContainsControl(FFocusedControl))
    FFocusedControl = control->Parent();
  if (!control->ContainsControl(FActiveControl))
    return;
  FActiveControl = nullptr;
  if (!FActive)
    return;
  // As the window system does: the focus goes to the parent window of the
  // control that loses it (an in-place editor's grid), not to the next
  // control in the tab order.
  TWinControl* parent = control->Parent();
  if (!removing && parent && parent != this && parent->HandleAllocated() && parent->Showing())
    ::SetFocus(parent->WindowHandle());
  else if (WindowHandle())
    ::SetFocus(WindowHandle());
}

bool TCustomForm::IsShortCut(TMessage& message) {
  bool handled = false;
  if (OnShortCut)
    OnShortCut(message, handled);
  if (!handled && FormShortCutHook)
    handled = FormShortCutHook(this, message);
  return handled;
}

namespace {

// Ends whatever mode the user was in before a modal form shows: the open
// popups close, the window holding the mouse capture and the focused control
// hear the cancel-mode message.
void SendCancelModes(TCustomForm* sender) {
  CancelPopups();
  if (HWND capture = GetCapture())
    SendMessage(capture, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  if (TWinControl* focused = Screen->ActiveControl())
    focused->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

}  // namespace

// The modal state of a form for the time of ShowModal: the program's other
// windows shown now are disabled and the form is application-modal;
// everything is undone on the way out, by a result or by an exception. A
// hidden form, or one docked or placed inside another window, is no window
// shown on its own: it stays enabled, so that the tool windows a modal form
// docks into itself when it shows take input.
class TModalScope {
 public:
  TModalScope(TCustomForm* form, std::exception_ptr& refusal) : FForm(form), FRefusal(refusal) {
    // A menu left open on a window the form disables (a program may open
    // its menu again after a command) would take the keys meant for the form.
    CancelMenuTracking();
    for (Integer i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* other = Screen->Forms(i);
      if (other != form && other->Visible() && !other->Parent() && other->Enabled()) {
        FDisabled.push_back(other);
        other->SetEnabled(false);
      }
    }
    form->FFormState.Include(fsModal);
    form->HandleNeeded();
    form->WindowHandle()->setWindowModality(Qt::ApplicationModal);
    // A dialog the program gives no place (no position of its own, left at
    // the screen's corner) is placed by the window manager when it first
    // shows, over the program's window.
    if (!form->FPlaced && (form->FPosition == poDefault || form->FPosition == poDefaultPosOnly) &&
        form->Left() == 0 && form->Top() == 0)
      form->WindowHandle()->setAttribute(Qt::WA_Moved, false);
  }
  ~TModalScope() {
    FForm->FFormState.Exclude(fsModal);
    // The others first, so that hiding the form can activate one of them.
    for (TCustomForm* other : FDisabled)
      if (Screen->IndexOfForm(other) >= 0)
        other->SetEnabled(true);
    // Qt takes a new modality only while the window is hidden. A control of
    // the form may refuse to give up the focus (a date it cannot take): the
    // window goes all the same, and the refusal is kept for ShowModal to
    // raise once the scope is left, since leaving this destructor would end
    // the program.
    try {
      FForm->Hide();
    } catch (...) {
      FRefusal = std::current_exception();
      if (FForm->WindowHandle())
        FForm->WindowHandle()->hide();
    }
    if (FForm->WindowHandle())
      FForm->WindowHandle()->setWindowModality(Qt::NonModal);
  }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

 private:
  TCustomForm* FForm;
  std::exception_ptr& FRefusal;
  std::vector<TCustomForm*> FDisabled;
};

namespace {

bool IsScreenForm(const TCustomForm* form) {
  for (Integer i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i) == form)
      return true;
  return false;
}

}  // namespace

TModalWindowsAside::TModalWindowsAside(TCustomForm* form) {
  if (!form || !form->HandleAllocated())
    return;
  QWindow* own = form->WindowHandle()->windowHandle();
  // Each step hides the topmost modal window; the bound keeps a window the
  // window system does not give up from holding the loop.
  for (int steps = QApplication::topLevelWidgets().size(); steps > 0; --steps) {
    QWindow* top = QGuiApplication::modalWindow();
    if (!top || top == own)
      return;
    QWidget* above = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->windowHandle() == top)
        above = widget;
    if (!above)
      return;
    above->hide();
    FAside.emplace_back(above);
  }
}

TModalWindowsAside::~TModalWindowsAside() {
  for (auto it = FAside.rbegin(); it != FAside.rend(); ++it)
    if (*it)
      (*it)->show();
}

TModalResult TCustomForm::ShowModal() {
  if (TControl::Visible() || !Enabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  SendCancelModes(this);
  TCustomForm* previous = Screen->ActiveForm();
  FModalResult = mrNone;
  std::exception_ptr refusal;
  {
    TModalScope modal(this, refusal);
    Show();
    do {
      Application->HandleMessage();
      if (Application->Terminated())
        FModalResult = mrCancel;
      else if (FModalResult != mrNone)
        CloseModal();
    } while (FModalResult == mrNone);
  }
  // The form active before may have been freed while this one was up.
  if (previous && previous != this && IsScreenForm(previous) && previous->Showing())
    Screen->SetActiveForm(previous);
  if (refusal)
    std::rethrow_exception(refusal);
  return FModalResult;
}

void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  switch (action) {
    case caNone:
      FModalResult = mrNone;
      break;
    case caFree:
      Release();
      break;
    default:
      break;
  }
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery)
    OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (FFormState.Contains(fsModal)) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery())
    return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone)
    return;
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Release();
      break;
    default:
      break;
  }
}

void TCustomForm::Release() {
  PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CMDialogKeyForm(TMessage& m) {
  if (GetKeyState(VK_MENU) >= 0) {
    switch (m.WParam) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          m.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (FActiveControl && FActiveControl->Parent()) {
          FActiveControl->Parent()->SelectNext(FActiveControl,
                                               m.WParam == VK_RIGHT || m.WParam == VK_DOWN, false);
          m.Result = 1;
        }
        return;
      default:
        break;
    }
  }
  CMDialogKey(m);
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGKEY:
      CMDialogKeyForm(m);
      break;
    case WM_NEXTDLGCTL:
      if (LoWord(static_cast<std::uintptr_t>(m.LParam))) {
        ::SetFocus(reinterpret_cast<HWND>(m.WParam));
      } else {
        SelectNext(FActiveControl, m.WParam == 0, true);
      }
      break;
    case WM_CLOSE:
      Close();
      break;
    case CM_RELEASE:
      delete this;
      break;
    case CM_SHOWINGCHANGED:
      ShowingChanged(m);
      break;
    case WM_NCPAINT:
      if (m.WParam) {
        auto* painter = reinterpret_cast<QPainter*>(m.WParam);
        const Integer width = WindowHandle() ? WindowHandle()->width() : ClientWidth();
        const Integer grabber = DockGrabberHeight();
        if (grabber > 0)
          PaintDockGrabber(this, painter, Rect(0, 0, width, grabber));
        if (FMenu && FormMenuBarPaintHook)
          FormMenuBarPaintHook(this, painter, Rect(0, grabber, width, grabber + MenuBarHeight()));
      }
      break;
    case WM_SYSCOMMAND:
      // A window manager that offers minimising on every window took a modal
      // form without a minimise button out of sight, while the form blocks
      // the program's other windows: it is shown again.
      if ((m.WParam & 0xFFF0) == SC_MINIMIZE && !FBorderIcons.Contains(biMinimize) &&
          FFormState.Contains(fsModal) && WindowHandle()) {
        QPointer<QWidget> window = WindowHandle();
        QMetaObject::invokeMethod(
            window,
            [window] {
              if (window && window->windowHandle())
                window->windowHandle()->showNormal();
            },
            Qt::QueuedConnection);
      }
      TScrollingWinControl::Dispatch(m);
      break;
    case WM_ACTIVATEAPP:
      // Another program took the focus: the popups of the form close, as
      // when the form itself is deactivated.
      if (m.WParam == 0)
        CancelPopupsOf(this);
      break;
    case WM_ACTIVATE:
      // The window system's notice: taken as it is, never asked back (that
      // would answer with another notice), unless it answers an older
      // request. A form under a modal one stays inactive.
      if (m.WParam == WA_INACTIVE || IsSupersededActivation(this))
        break;
      if (Showing() && Enabled())
        Screen->SetActiveForm(this, false);
      break;
    default:
      TScrollingWinControl::Dispatch(m);
      break;
  }
}

// ---------------------------------------------------------------------------
// TCustomFrame, TDataModule

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {
  ControlStyleRef() =
      TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 320, 240);
}

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
  Screen->FDataModules.push_back(this);
}

TDataModule::~TDataModule() {
  if (OnDestroy)
    OnDestroy(this);
  auto& list = Screen->FDataModules;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TDataModule::AfterConstruction() {
  if (FCreated)
    return;
  FCreated = true;
  if (OnCreate)
    OnCreate(this);
}

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* owner) : TComponent(owner) {
  FHintFont = std::make_unique<TFont>();
  FIconFont = std::make_unique<TFont>();
  FMenuFont = std::make_unique<TFont>();
}

TScreen::~TScreen() = default;

void TScreen::SetCursor(TCursor value) {
  if (FCursor == value)
    return;
  const bool hadOverride = FCursor != crDefault;
  FCursor = value;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return;
  if (hadOverride)
    QGuiApplication::restoreOverrideCursor();
  if (value != crDefault)
    QGuiApplication::setOverrideCursor(Cursors(value));
}

QCursor TScreen::Cursors(Integer index) const {
  if (auto it = FCursors.find(index); it != FCursors.end())
    return it->second;
  switch (index) {
    case crNone:
      return QCursor(Qt::BlankCursor);
    case crCross:
      return QCursor(Qt::CrossCursor);
    case crIBeam:
      return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
      return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
    case crVSplit:
      return QCursor(index == crVSplit ? Qt::SplitVCursor : Qt::SizeVerCursor);
    case crSizeNWSE:
      return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
    case crHSplit:
      return QCursor(index == crHSplit ? Qt::SplitHCursor : Qt::SizeHorCursor);
    case crUpArrow:
      return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait:
      return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag:
      return QCursor(Qt::DragMoveCursor);
    case crNoDrop:
    case crNo:
      return QCursor(Qt::ForbiddenCursor);
    case crAppStart:
      return QCursor(Qt::BusyCursor);
    case crHelp:
      return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
      return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
      return QCursor(Qt::SizeAllCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

void TScreen::SetCursors(Integer index, const QCursor& cursor) {
  FCursors[index] = cursor;
}

Integer TScreen::Width() const {
  return GetSystemMetrics(SM_CXSCREEN);
}
Integer TScreen::Height() const {
  return GetSystemMetrics(SM_CYSCREEN);
}

TRect TScreen::WorkAreaRect() const {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  }
  return Rect(0, 0, Width(), Height());
}

TStrings* TScreen::Fonts() {
  if (!FFonts) {
    FFonts = std::make_unique<TStringList>();
    for (const QString& family : QFontDatabase::families())
      FFonts->Add(FromQString(family));
  }
  return FFonts.get();
}

void TScreen::SetActiveForm(TCustomForm* form, bool activateWindow) {
  if (FActiveForm == form)
    return;
  TCustomForm* old = FActiveForm;
  FActiveForm = form;
  if (old)
    old->SetActive(false);
  if (form && FActiveForm == form) {
    // The active form goes to the end: the most recent one first when
    // looking for the next form to activate.
    FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
    FForms.push_back(form);
    if (activateWindow && form->WindowHandle()) {
      if (!form->WindowHandle()->isActiveWindow())
        RequestActivation(form);
      PendingActivation().Request(form);
    }
    form->SetActive(true);
  }
  if (!form) {
    FActiveControl = nullptr;
    ::SetFocus(nullptr);
  }
  if (OnActiveFormChange)
    OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* control) {
  FActiveControl = control;
  if (OnActiveControlChange)
    OnActiveControlChange(this);
}

Integer TScreen::IndexOfForm(const TCustomForm* form) const {
  auto it = std::find(FForms.begin(), FForms.end(), form);
  return it == FForms.end() ? -1 : static_cast<Integer>(it - FForms.begin());
}

void TScreen::AddForm(TCustomForm* form) {
  FForms.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
  for (TCustomForm* other : FForms)
    if (other->FOwnerForm == form)
      other->FOwnerForm = nullptr;
  if (FActiveForm == form) {
    FActiveForm = nullptr;
    FActiveControl = nullptr;
  } else if (FActiveControl && GetParentForm(FActiveControl) == form) {
    FActiveControl = nullptr;
  }
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() {
  if (!FHooksInstalled)
    return;
  QueuedMessageHandler = nullptr;
  ApplicationHandleException = nullptr;
  ApplicationTerminate = nullptr;
}

namespace {

// Every form hears when the program as a whole is activated or deactivated,
// as the window system tells each top-level window. Watched once per Qt
// application object.
void WatchApplicationState() {
  static QPointer<QGuiApplication> watched;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || watched == app)
    return;
  watched = app;
  QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                   [](Qt::ApplicationState state) {
                     const WPARAM active = state == Qt::ApplicationActive ? 1 : 0;
                     std::vector<TCustomForm*> forms;
                     for (Integer i = 0; i < Screen->FormCount(); ++i)
                       forms.push_back(Screen->Forms(i));
                     for (TCustomForm* form : forms) {
                       if (Screen->IndexOfForm(form) < 0 || !form->HandleAllocated())
                         continue;
                       try {
                         form->Perform(WM_ACTIVATEAPP, active);
                       } catch (...) {
                         Application->HandleException(form);
                       }
                     }
                   });
}

}  // namespace

void TApplication::InstallHooks() {
  WatchApplicationState();
  // Not in the constructor: the global application object is built during
  // static initialisation, possibly before the hooks themselves.
  if (FHooksInstalled)
    return;
  FHooksInstalled = true;
  QueuedMessageHandler = [this](TMsg& msg) { ProcessMessage(msg); };
  ApplicationHandleException = [this](TObject* sender) { HandleException(sender ? sender : this); };
  ApplicationTerminate = [this] { Terminate(); };
}

void TApplication::SetTitle(const AnsiString& value) {
  FTitle = value;
  QCoreApplication::setApplicationName(ToQString(value));
}

AnsiString TApplication::ExeName() const {
  if (QCoreApplication::instance())
    return FromQPath(QCoreApplication::applicationFilePath());
  return AnsiString();
}

void TApplication::SetHint(const AnsiString& value) {
  if (FHint == value)
    return;
  FHint = value;
  if (OnHint)
    OnHint(this);
  for (TApplicationEvents* e : FEvents)
    if (e->OnHint)
      e->OnHint(this);
}

void TApplication::Terminate() {
  if (!FTerminated)
    PostQuitMessage(0);
  FTerminated = true;
}

void TApplication::Run() {
  FTerminated = false;
  if (FMainForm)
    FMainForm->Show();
  while (!FTerminated)
    HandleMessage();
}

void TApplication::ProcessMessages() {
  InstallHooks();
  if (QCoreApplication::instance()) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  DeliverQueuedMessages();
}

void TApplication::HandleMessage() {
  InstallHooks();
  if (QueuedMessageCount() == 0 && QCoreApplication::instance()) {
    Idle();
    if (FTerminated)
      return;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // Each message's exception reaches HandleException there.
  DeliverQueuedMessages();
}

void TApplication::Idle() {
  bool done = true;
  try {
    if (OnIdle)
      OnIdle(this, done);
    for (TApplicationEvents* e : FEvents)
      if (e->OnIdle)
        e->OnIdle(this, done);
  } catch (...) {
    HandleException(this);
  }
}

bool TApplication::IsKeyMsg(TMsg& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
    return false;
  HWND target = GetCapture();
  if (!target)
    target = msg.hwnd;
  TWinControl* control = FindControl(target);
  if (!control)
    return false;
  return control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::DoShortCut(TMessage& message) {
  bool handled = false;
  if (OnShortCut)
    OnShortCut(message, handled);
  for (TApplicationEvents* e : FEvents)
    if (!handled && e->OnShortCut)
      e->OnShortCut(message, handled);
  return handled;
}

void TApplication::ProcessMessage(TMsg& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SetKeyDown(Integer(msg.wParam & 0xFF), true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKeyDown(Integer(msg.wParam & 0xFF), false);
      break;
    case WM_QUIT:
      FTerminated = true;
      return;
    default:
      break;
  }
  bool handled = false;
  if (OnMessage)
    OnMessage(msg, handled);
  for (TApplicationEvents* e : FEvents)
    if (!handled && e->OnMessage)
      e->OnMessage(msg, handled);
  if (handled)
    return;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && DragSourceControl()) {
    CancelDrag();
    return;
  }
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    TMessage key{msg.message, msg.wParam, msg.lParam, 0};
    if (DoShortCut(key))
      return;
  }
  if (IsKeyMsg(msg))
    return;
  TranslateMessage(msg);
  DispatchMessage(msg);
}

void TApplication::HandleException(TObject* sender) {
  std::exception_ptr current = std::current_exception();
  if (!current)
    return;
  try {
    std::rethrow_exception(current);
  } catch (EAbort&) {
    return;
  } catch (Exception& e) {
    DeliverException(sender, &e);
  } catch (std::exception& e) {
    Exception wrapped(e.what());
    DeliverException(sender, &wrapped);
  } catch (...) {
    Exception wrapped("Unknown exception");
    DeliverException(sender, &wrapped);
  }
}

void TApplication::DeliverException(TObject* sender, Exception* e) {
  bool handled = false;
  if (OnException) {
    OnException(sender, e);
    handled = true;
  }
  for (TApplicationEvents* events : FEvents)
    if (events->OnException) {
      events->OnException(sender, e);
      handled = true;
    }
  if (!handled)
    ShowException(e);
}

void TApplication::ShowException(Exception* e) {
  if (ShowExceptionProc) {
    ShowExceptionProc(e);
    return;
  }
  std::cerr << AnsiToUtf8(e->Message()) << std::endl;
}

void TApplication::Minimize() {
  for (TCustomForm* f : std::vector<TCustomForm*>(Screen->FForms))
    if (f->WindowHandle() && f->Showing())
      f->WindowHandle()->showMinimized();
}

void TApplication::Restore() {
  for (TCustomForm* f : std::vector<TCustomForm*>(Screen->FForms))
    if (f->WindowHandle() && f->Showing())
      f->WindowHandle()->showNormal();
}

void TApplication::BringToFront() {
  if (TCustomForm* f = Screen->ActiveForm(); f && f->WindowHandle())
    f->WindowHandle()->raise();
}

// ---------------------------------------------------------------------------
// TApplicationEvents

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) {
  Application->FEvents.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  auto& list = Application->FEvents;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool IsAccel(Word key, const AnsiString& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&')
      continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return AnsiUpperCase(AnsiString(1, caption[i + 1])) ==
           AnsiUpperCase(AnsiString(1, static_cast<char>(key & 0xFF)));
  }
  return false;
}
