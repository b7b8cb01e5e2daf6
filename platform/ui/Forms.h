// Forms, frames and data modules, the application object with its message
// loop, and the screen.
//
// A form is created invisible; Show makes it visible and active, ShowModal
// shows it and runs a nested message loop until ModalResult is set. A form
// created with `new` runs its OnCreate when AfterConstruction is called;
// TCustomForm::Create and TApplication::CreateForm do that.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/runtime/Strings.h"
#include "platform/ui/Controls.h"

class TMainMenu;
class TApplicationEvents;

using TModalResult = Integer;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;
enum class TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
using enum TPosition;
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
using enum TWindowState;
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
using enum TFormStyle;
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using enum TBorderIcon;
using TBorderIcons = TSet<TBorderIcon>;
enum class TFormStateItem {
  fsCreating,
  fsVisible,
  fsShowing,
  fsModal,
  fsCreatedMDIChild,
  fsActivated
};
using enum TFormStateItem;
using TFormState = TSet<TFormStateItem>;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;
using TShortCutEvent = std::function<void(TMessage& message, bool& handled)>;
using TExceptionEvent = std::function<void(TObject* sender, Exception* e)>;
using TMessageEvent = std::function<void(TMsg& msg, bool& handled)>;
using TIdleEvent = std::function<void(TObject* sender, bool& done)>;

// Menus and actions of a form answer its key messages through this hook
// (installed by the menu and action units): true when the key ran one.
extern std::function<bool(class TCustomForm* form, TMessage& keyMessage)> FormShortCutHook;
// Opens the main-menu item of a form whose accelerator is the character typed
// with Alt (installed by the menu unit); true when one opened.
extern std::function<bool(class TCustomForm* form, char typed)> FormMenuAcceleratorHook;
// Paints the menu bar of a form with a main menu into rect (widget
// coordinates) of the painter; installed by the menu unit.
extern std::function<void(class TCustomForm* form, QPainter* painter, const TRect& rect)>
    FormMenuBarPaintHook;

class TCustomForm : public TScrollingWinControl {
  RUNTIME_CLASS(TCustomForm, TScrollingWinControl)
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  // Creates a form and runs its OnCreate.
  template <typename T, typename... Args>
  static T* Create(Args&&... args) {
    T* form = new T(std::forward<Args>(args)...);
    try {
      form->AfterConstruction();
    } catch (...) {
      delete form;
      throw;
    }
    return form;
  }
  // Runs OnCreate once the constructors are done.
  virtual void AfterConstruction();

  void Show();
  void Hide();
  TModalResult ShowModal();
  void Close();
  bool CloseQuery();
  // Frees the form once the messages waiting for it are handled.
  void Release();

  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* control);
  bool Active() const { return FActive; }
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool value) { FKeyPreview = value; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState value);
  // The bounds a maximised or minimised form returns to: its own from
  // before it left the normal state.
  TRect RestoredBounds() const { return FRestoredBounds; }
  // Sets the bounds the form has in the normal state: a shown maximised or
  // minimised form keeps its window as it is and returns to them.
  void SetRestoredBounds(const TRect& bounds);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle value);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons value);
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* value);
  const TFormState& FormState() const { return FFormState; }
  TCanvas* Canvas() const { return FCanvas.get(); }
  Integer PixelsPerInch() const { return 96; }
  void SetPixelsPerInch(Integer) {}
  bool Visible() const { return TControl::Visible(); }

  // Focus inside the form.
  void FocusControl(TWinControl* control);
  bool SetFocusedControl(TWinControl* control);
  void DefocusControl(TWinControl* control, bool removing);
  TWinControl* FocusedControl() const { return FFocusedControl; }
  void SetFocus() override;
  bool CanFocus() const override;
  // Menu and action shortcuts (OnShortCut first).
  virtual bool IsShortCut(TMessage& message);

  // The thickness of the frame the window manager draws: border and
  // caption (and menu bar) as this form's style has them.
  TRect WindowFrame() const override;
  // The main menu's bar, drawn inside the form's window.
  Integer MenuBarHeight() const override;
  // A form that docks (DragKind dkDock) shows a grabber with its caption.
  Integer DockGrabberHeight() const override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWindowHandle(const TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  void PaintWindow(QPainter* painter) override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoClose(TCloseAction& action);
  virtual void Paint();
  void CMDialogKeyForm(TMessage& message);

 private:
  friend class TScreen;
  friend class TModalScope;
  void SetActive(bool value);
  void SetWindowFocus();
  void PlaceOnShow();
  void CloseModal();
  void ShowingChanged(TMessage& message);
  // The form that takes the activation when this one, active, is hidden or
  // freed.
  TCustomForm* NextActiveForm() const;

  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  // The form that was active when this one was shown: the owner of its
  // window, which the window system activates again when this one goes.
  TCustomForm* FOwnerForm = nullptr;
  TModalResult FModalResult = mrNone;
  bool FActive = false;
  bool FKeyPreview = false;
  bool FCreated = false;
  bool FPlaced = false;
  TPosition FPosition = poDefaultPosOnly;
  TWindowState FWindowState = wsNormal;
  TRect FRestoredBounds;
  TFormStyle FFormStyle = fsNormal;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TMainMenu* FMenu = nullptr;
  TFormState FFormState;
  std::unique_ptr<TControlCanvas> FCanvas;
};

// For the time of a message loop that a form under a modal window runs (the
// report designer at a script's stop, while the report's own dialog is up):
// the modal windows above the form step aside from the window system, which
// would otherwise keep every input from the form, and come back on top, in
// their order, when the loop ends. The program's own state of those forms
// is not touched.
class TModalWindowsAside {
 public:
  explicit TModalWindowsAside(TCustomForm* form);
  ~TModalWindowsAside();
  TModalWindowsAside(const TModalWindowsAside&) = delete;
  TModalWindowsAside& operator=(const TModalWindowsAside&) = delete;

 private:
  // The windows stepped aside, the topmost first.
  std::vector<QPointer<QWidget>> FAside;
};

class TForm : public TCustomForm {
  RUNTIME_CLASS(TForm, TCustomForm)
 public:
  using TCustomForm::TCustomForm;
};

// A reusable group of controls placed on a form like one control.
class TCustomFrame : public TScrollingWinControl {
  RUNTIME_CLASS(TCustomFrame, TScrollingWinControl)
 public:
  explicit TCustomFrame(TComponent* owner);
};

class TFrame : public TCustomFrame {
  RUNTIME_CLASS(TFrame, TCustomFrame)
 public:
  using TCustomFrame::TCustomFrame;
};

// A container of non-visual components.
class TDataModule : public TComponent {
  RUNTIME_CLASS(TDataModule, TComponent)
 public:
  explicit TDataModule(TComponent* owner);
  ~TDataModule() override;
  virtual void AfterConstruction();
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

 private:
  bool FCreated = false;
};

class TScreen : public TComponent {
  RUNTIME_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* owner = nullptr);
  ~TScreen() override;

  // The cursor shown over the whole application (crDefault: each control's
  // own).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  QCursor Cursors(Integer index) const;
  void SetCursors(Integer index, const QCursor& cursor);

  Integer Width() const;
  Integer Height() const;
  Integer DesktopWidth() const { return Width(); }
  Integer DesktopHeight() const { return Height(); }
  TRect WorkAreaRect() const;
  Integer WorkAreaWidth() const { return WorkAreaRect().Width(); }
  Integer WorkAreaHeight() const { return WorkAreaRect().Height(); }
  Integer WorkAreaLeft() const { return WorkAreaRect().Left; }
  Integer WorkAreaTop() const { return WorkAreaRect().Top; }
  Integer PixelsPerInch() const { return 96; }
  Integer MonitorCount() const { return 1; }
  // The installed font families.
  TStrings* Fonts();
  TFont* HintFont() const { return FHintFont.get(); }
  TFont* IconFont() const { return FIconFont.get(); }
  TFont* MenuFont() const { return FMenuFont.get(); }

  TCustomForm* ActiveForm() const { return FActiveForm; }
  TCustomForm* ActiveCustomForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  Integer FormCount() const { return static_cast<Integer>(FForms.size()); }
  TCustomForm* Forms(Integer index) const { return FForms.at(index); }
  // The form's index in Forms, -1 when it is gone.
  Integer IndexOfForm(const TCustomForm* form) const;
  Integer CustomFormCount() const { return FormCount(); }
  TCustomForm* CustomForms(Integer index) const { return Forms(index); }
  Integer DataModuleCount() const { return static_cast<Integer>(FDataModules.size()); }
  TDataModule* DataModules(Integer index) const { return FDataModules.at(index); }

  TNotifyEvent OnActiveFormChange;
  TNotifyEvent OnActiveControlChange;

 private:
  friend class TCustomForm;
  friend class TDataModule;
  friend class TApplication;
  // Makes the form the active one; activateWindow asks the window system to
  // activate its window too (not when the change comes from the window
  // system's own notice).
  void SetActiveForm(TCustomForm* form, bool activateWindow = true);
  void SetActiveControl(TWinControl* control);
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);

  TCursor FCursor = crDefault;
  std::map<Integer, QCursor> FCursors;
  std::unique_ptr<TStringList> FFonts;
  std::unique_ptr<TFont> FHintFont;
  std::unique_ptr<TFont> FIconFont;
  std::unique_ptr<TFont> FMenuFont;
  TCustomForm* FActiveForm = nullptr;
  TWinControl* FActiveControl = nullptr;
  std::vector<TCustomForm*> FForms;
  std::vector<TDataModule*> FDataModules;
};

class TApplication : public TComponent {
  RUNTIME_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* owner = nullptr);
  ~TApplication() override;

  void Initialize() {}
  // Creates a form owned by the application; the first one becomes the main
  // form.
  template <typename T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    form->AfterConstruction();
    if (!FMainForm)
      FMainForm = form;
  }
  // Shows the main form and runs the message loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles every message waiting now, then returns.
  void ProcessMessages();
  // Waits for a message, handles it, and runs the idle handling when the
  // queue is empty.
  void HandleMessage();
  // Handles one message taken from the queue (OnMessage, shortcuts, dialog
  // keys, translate and dispatch).
  void ProcessMessage(TMsg& msg);
  // For the exception being caught: OnException, else ShowException. The
  // silent abort is dropped. Call inside a catch block.
  void HandleException(TObject* sender);
  void ShowException(Exception* e);
  // Connects the message queue and the event loop's exception handling to
  // this object (done on first use).
  void InstallHooks();

  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* form) { FMainForm = form; }
  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& value);
  AnsiString ExeName() const;
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value);
  Integer HintPause() const { return FHintPause; }
  void SetHintPause(Integer value) { FHintPause = value; }
  Integer HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(Integer value) { FHintHidePause = value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value) { FShowHint = value; }
  bool Active() const { return true; }
  HWND Handle() const { return nullptr; }
  const AnsiString& HelpFile() const { return FHelpFile; }
  void SetHelpFile(const AnsiString& value) { FHelpFile = value; }
  void Minimize();
  void Restore();
  void BringToFront();

  TExceptionEvent OnException;
  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TShortCutEvent OnShortCut;

  // How an exception is shown when nobody handles it; the message-box unit
  // installs its dialog here. By default the message goes to stderr.
  std::function<void(Exception* e)> ShowExceptionProc;

 private:
  friend class TApplicationEvents;
  friend class TCustomForm;
  bool IsKeyMsg(TMsg& msg);
  bool DoShortCut(TMessage& message);
  void Idle();
  // Hands e to OnException and the application events' OnException, or to
  // ShowException when none is assigned.
  void DeliverException(TObject* sender, Exception* e);

  TCustomForm* FMainForm = nullptr;
  bool FTerminated = false;
  AnsiString FTitle;
  AnsiString FHint;
  AnsiString FHelpFile;
  Integer FHintPause = 500;
  Integer FHintHidePause = 2500;
  bool FShowHint = true;
  bool FHooksInstalled = false;
  std::vector<TApplicationEvents*> FEvents;
};

// Puts the application's events on a form or data module; several can be
// active, each gets the events.
class TApplicationEvents : public TComponent {
  RUNTIME_CLASS(TApplicationEvents, TComponent)
 public:
  explicit TApplicationEvents(TComponent* owner);
  ~TApplicationEvents() override;

  TExceptionEvent OnException;
  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TShortCutEvent OnShortCut;
};

extern TApplication* Application;
extern TScreen* Screen;

// Whether the character is the accelerator of a caption (the character after
// a single "&", compared without regard to case).
bool IsAccel(Word key, const AnsiString& caption);
