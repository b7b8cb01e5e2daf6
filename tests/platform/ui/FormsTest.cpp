#include <QCoreApplication>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "RenderHelper.h"
#include "UiTestControls.h"
#include "platform/ui/Edits.h"
#include "platform/ui/ExtCtrls.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"
#include "tests/support/XWindows.h"

namespace {

// A form that sets its ModalResult when a posted message arrives.
class TModalForm : public TForm {
  RUNTIME_CLASS(TModalForm, TForm)
 public:
  static constexpr UINT WM_FINISH = WM_USER + 10;
  explicit TModalForm(TComponent* owner) : TForm(owner) {
    SetClientSize(300, 120);
    Ok = new TTestButton(this);
    Ok->SetParent(this);
    Ok->Default = true;
    Ok->ModalResult = mrOk;
    Cancel = new TTestButton(this);
    Cancel->SetParent(this);
    Cancel->SetLeft(80);
    Cancel->Cancel = true;
    Cancel->ModalResult = mrCancel;
  }
  TTestButton* Ok;
  TTestButton* Cancel;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_FINISH) {
      SetModalResult(TModalResult(m.WParam));
      return;
    }
    TForm::Dispatch(m);
  }
};

TEST(FormsTest, ShowModalReturnsTheResultAHandlerSets) {
  std::unique_ptr<TModalForm> form(TCustomForm::Create<TModalForm>(nullptr));
  PostMessage(form->Handle(), TModalForm::WM_FINISH, mrYes, 0);
  EXPECT_EQ(form->ShowModal(), mrYes);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->FormState().Contains(fsModal));
  // The dialog keys close it through the default and cancel buttons.
  struct Case {
    Word key;
    TModalResult expected;
  };
  for (const Case c : {Case{VK_ESCAPE, mrCancel}, Case{VK_RETURN, mrOk}}) {
    bool posted = false;
    form->OnShow = [&](TObject*) {
      if (!posted)
        PostMessage(form->Handle(), WM_KEYDOWN, c.key, 1);
      posted = true;
    };
    EXPECT_EQ(form->ShowModal(), c.expected);
    form->OnShow = nullptr;
  }
  EXPECT_EQ(form->Ok->Clicks, 1);
  EXPECT_EQ(form->Cancel->Clicks, 1);
  EXPECT_THROW(
      {
        form->Show();
        form->ShowModal();
      },
      EInvalidOperation);
}

TEST(FormsTest, CloseQueryAndCloseActionsDecide) {
  struct Case {
    bool canClose;
    TCloseAction action;
    bool visibleAfter;
    bool freed;
  };
  const Case cases[] = {{false, caHide, true, false},
                        {true, caNone, true, false},
                        {true, caHide, false, false},
                        {true, caFree, false, true}};
  for (const Case& c : cases) {
    bool destroyed = false;
    auto* form = TCustomForm::Create<TForm>(nullptr);
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    form->OnCloseQuery = [&](TObject*, bool& can) { can = c.canClose; };
    form->OnClose = [&](TObject*, TCloseAction& a) { a = c.action; };
    form->Show();
    form->Close();
    Application->ProcessMessages();
    EXPECT_EQ(destroyed, c.freed);
    if (!c.freed) {
      EXPECT_EQ(form->Visible(), c.visibleAfter);
      delete form;
    }
  }
}

TEST(FormsTest, EventsRunInTheirOrder) {
  std::vector<std::string> log;
  {
    TForm* form = new TForm(nullptr);
    form->OnCreate = [&](TObject*) { log.push_back("create"); };
    form->OnShow = [&](TObject*) { log.push_back("show"); };
    form->OnActivate = [&](TObject*) { log.push_back("activate"); };
    form->OnDeactivate = [&](TObject*) { log.push_back("deactivate"); };
    form->OnHide = [&](TObject*) { log.push_back("hide"); };
    form->OnDestroy = [&](TObject*) { log.push_back("destroy"); };
    form->AfterConstruction();
    form->Show();
    form->OnResize = [&](TObject*) { log.push_back("resize"); };
    form->SetWidth(form->Width() + 10);
    form->Hide();
    delete form;
  }
  EXPECT_EQ(log, (std::vector<std::string>{"create", "show", "activate", "resize", "hide",
                                           "deactivate", "destroy"}));
}

TEST(FormsTest, KeyPreviewSeesKeysFirst) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* edit = new TTestButton(form.get());
  edit->SetParent(form.get());
  std::vector<std::string> log;
  form->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    log.push_back("form " + std::to_string(key));
    if (key == VK_F2)
      key = 0;
  };
  edit->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    log.push_back("edit " + std::to_string(key));
  };
  form->OnKeyPress = [&](TObject*, char& ch) { log.push_back(std::string("form char ") + ch); };
  edit->OnKeyPress = [&](TObject*, char& ch) { log.push_back(std::string("edit char ") + ch); };
  form->Show();
  PressKey('A');
  EXPECT_EQ(log, (std::vector<std::string>{"edit 65", "edit char a"}));
  log.clear();
  form->SetKeyPreview(true);
  PressKey('A');
  PressKey(VK_F2);
  EXPECT_EQ(log, (std::vector<std::string>{"form 65", "edit 65", "form char a", "edit char a",
                                           "form 113"}));
}

TEST(FormsTest, PositionPlacesTheForm) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(7, 9, 200, 100);
  form->SetPosition(poScreenCenter);
  form->Show();
  const TRect work = Screen->WorkAreaRect();
  EXPECT_EQ(form->Left(), work.Left + (work.Width() - 200) / 2);
  EXPECT_EQ(form->Top(), work.Top + (work.Height() - 100) / 2);
  std::unique_ptr<TForm> placed(TCustomForm::Create<TForm>(nullptr));
  placed->SetPosition(poDesigned);
  placed->SetBounds(33, 44, 200, 100);
  placed->Show();
  EXPECT_EQ(placed->BoundsRect(), Rect(33, 44, 233, 144));
  EXPECT_EQ(placed->ClientWidth(), 200 - 2 * GetSystemMetrics(SM_CXFRAME));
}

// A dialog shown modally lands where its position asks, as the window
// manager shows it: at its own place, in the middle of the screen or of its
// owner. With no position of its own the window manager places it, not at
// the screen's corner. The window manager is asked for no minimise or
// maximise button or function, and offers no maximising (it offers
// minimising on every window, whatever it is asked).
TEST(FormsTest, ADialogLandsWhereItsPositionAsksWithNoMinimiseOrMaximise) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server with its window manager";
  std::unique_ptr<TForm> owner(TCustomForm::Create<TForm>(nullptr));
  owner->SetPosition(poDesigned);
  owner->SetBounds(300, 200, 800, 600);
  owner->Show();
  ASSERT_TRUE(XInputWindowShown(SystemWindowOf(owner->Handle())));
  const TRect work = Screen->WorkAreaRect();
  const struct {
    TPosition position;
    TPoint at;  // the frame's top left; none: anywhere but the corner
  } cases[] = {
      {poDesigned, {120, 90}},
      {poScreenCenter,
       {work.Left + (work.Width() - 300) / 2, work.Top + (work.Height() - 200) / 2}},
      {poOwnerFormCenter, {300 + (800 - 300) / 2, 200 + (600 - 200) / 2}},
      {poDefaultPosOnly, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.position));
    std::unique_ptr<TForm> dialog(TCustomForm::Create<TForm>(owner.get()));
    dialog->SetBorderStyle(bsDialog);
    dialog->SetPosition(c.position);
    dialog->SetBounds(c.position == poDesigned ? 120 : 0, c.position == poDesigned ? 90 : 0, 300,
                      200);
    QPoint shownAt;
    QStringList actions;
    std::vector<quint32> hints;
    QTimer::singleShot(0, [&] {
      QWindow* window = SystemWindowOf(dialog->Handle());
      EXPECT_TRUE(WaitUntil("the window manager's actions on the dialog", [&] {
        actions = XAllowedActions(window);
        return actions.contains("_NET_WM_ACTION_CLOSE");
      }));
      XInputSettle();
      shownAt = XWindowOrigin(window);
      hints = XMotifHints(window);
      dialog->SetModalResult(mrOk);
    });
    dialog->ShowModal();
    const TRect frame = dialog->WindowManagerFrame();
    const QPoint corner = shownAt - QPoint(frame.Left, frame.Top);
    if (c.at == TPoint{}) {
      EXPECT_NE(corner, QPoint(work.Left, work.Top));
      EXPECT_TRUE(QRect(work.Left, work.Top, work.Width(), work.Height())
                      .contains(QRect(corner, QSize(300, 200))))
          << corner.x() << "," << corner.y();
    } else {
      EXPECT_EQ(corner, QPoint(c.at.X, c.at.Y));
    }
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_VERT"));
    ASSERT_GE(hints.size(), 3u);
    EXPECT_EQ(hints[1] & (kMotifAll | kMotifMinimizeFunction | kMotifMaximizeFunction), 0u);
    EXPECT_EQ(hints[2] & (kMotifMinimizeDecoration | kMotifMaximizeDecoration), 0u);
  }
}

TEST(FormsTest, ExceptionsReachOnExceptionAndApplicationEvents) {
  std::vector<std::string> seen;
  TApplicationEvents events(nullptr);
  events.OnException = [&](TObject*, Exception* e) { seen.push_back(e->Message()); };
  try {
    throw EConvertError("bad");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  try {
    throw EAbort("silent");
  } catch (...) {
    Application->HandleException(nullptr);
  }
  EXPECT_EQ(seen, std::vector<std::string>{"bad"});
}

// Activation settles after one round, whatever order the window system's
// notices come in: the form shown last is active, and the notices that
// answer the first form's request change nothing. The window system may
// leave no window active for a moment between the two (a busy server gives
// the focus-in of the second form after the first one's focus-out): those
// moments are not counted, a return to the first form is.
TEST(FormsTest, ActivationSettlesWhenFormsShowOneAfterAnother) {
  std::unique_ptr<TForm> a(TCustomForm::Create<TForm>(nullptr));
  std::unique_ptr<TForm> b(TCustomForm::Create<TForm>(nullptr));
  std::vector<TCustomForm*> actives;
  int changes = 0;
  Screen->OnActiveFormChange = [&](TObject*) {
    TCustomForm* active = Screen->ActiveForm();
    if (active && (actives.empty() || actives.back() != active))
      actives.push_back(active);
    // A loop would never end by itself: hidden forms take no activation.
    if (++changes > 50) {
      a->Hide();
      b->Hide();
    }
  };
  a->Show();
  b->Show();
  for (int i = 0; i < 5; ++i)
    Application->ProcessMessages();
  Screen->OnActiveFormChange = nullptr;
  EXPECT_EQ(actives, (std::vector<TCustomForm*>{a.get(), b.get()}));
  EXPECT_EQ(Screen->ActiveForm(), b.get());
  EXPECT_TRUE(b->Active());
  EXPECT_FALSE(a->Active());
}

// A request the window system has not answered holds nothing: the notice
// for another window (the user clicking it) is taken at once.
TEST(FormsTest, AnUnansweredActivationRequestDoesNotHoldActivation) {
  std::unique_ptr<TForm> a(TCustomForm::Create<TForm>(nullptr));
  std::unique_ptr<TForm> b(TCustomForm::Create<TForm>(nullptr));
  a->Show();
  b->Show();
  ASSERT_TRUE(SystemWindowActive(b->Handle()));
  ASSERT_EQ(Screen->ActiveForm(), b.get());
  a->SetFocus();
  b->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(Screen->ActiveForm(), b.get());
  EXPECT_TRUE(b->Active());
}

// A form that hides while one of its controls holds the mouse (a double
// click that picks and closes) lets it go: the next click reaches the window
// under the mouse.
TEST(FormsTest, AHiddenFormLetsTheMouseGo) {
  std::unique_ptr<TForm> main(TCustomForm::Create<TForm>(nullptr));
  auto* target = new TTestButton(main.get());
  target->SetParent(main.get());
  main->Show();
  ASSERT_TRUE(SystemWindowActive(main->Handle()));
  std::unique_ptr<TForm> list(TCustomForm::Create<TForm>(nullptr));
  auto* row = new TTestButton(list.get());
  row->SetParent(list.get());
  list->Show();
  ASSERT_TRUE(SystemWindowActive(list->Handle()));
  HWND pressed = row->Handle();
  const QPoint at = pressed->mapToGlobal(pressed->ClientRectInWidget().topLeft() + QPoint(5, 5));
  RealMouse(pressed, QEvent::MouseButtonPress, {at.x(), at.y()}, Qt::LeftButton);
  Application->ProcessMessages();
  ASSERT_TRUE(row->MouseCapture());
  list->Hide();
  // The window manager takes the hidden form's frame away before it gives
  // the activation back.
  ASSERT_TRUE(SystemWindowActive(main->Handle()));
  EXPECT_FALSE(row->MouseCapture());
  // The user lets the button go where the pointer is, now over the other form.
  SystemMouse(main->Handle(), QEvent::MouseButtonRelease, main->Handle()->mapFromGlobal(at));
  Application->ProcessMessages();
  RealClickAt(target->Handle(), 5, 5);
  Application->ProcessMessages();
  EXPECT_EQ(target->Clicks, 1);
  EXPECT_EQ(row->Clicks, 0);
}

// A form hidden and shown again at once (a dialog the program reuses) is the
// active window again, and the user's keys reach its control.
TEST(FormsTest, AFormShownAgainAtOnceTakesTheKeys) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  form->Show();
  ASSERT_TRUE(SystemWindowActive(form->Handle()));
  form->Hide();
  Application->ProcessMessages();
  form->Show();
  ASSERT_TRUE(SystemWindowActive(form->Handle()));
  edit->SetFocus();
  TypeOnKeys("Касса");
  EXPECT_EQ(edit->Text(), "Касса"_a);
}

TEST(FormsTest, AModalDialogOverTheMainFormKeepsTheActivation) {
  std::unique_ptr<TForm> main(TCustomForm::Create<TForm>(nullptr));
  std::unique_ptr<TModalForm> dialog(TCustomForm::Create<TModalForm>(nullptr));
  int changes = 0, idles = 0;
  bool mainEnabledUnderDialog = true, dialogActive = false;
  Screen->OnActiveFormChange = [&](TObject*) {
    if (++changes > 50) {
      main->Hide();
      dialog->SetModalResult(mrAbort);
    }
  };
  Application->OnIdle = [&](TObject*, bool&) {
    if (++idles < 5) {
      // Wakes the modal loop again: idle runs only before it waits.
      PostMessage(nullptr, WM_NULL, 0, 0);
      return;
    }
    mainEnabledUnderDialog = main->Enabled();
    dialogActive = Screen->ActiveForm() == dialog.get();
    dialog->SetModalResult(mrOk);
    // The loop waits after idle: nothing else wakes it once activation
    // has settled.
    PostMessage(nullptr, WM_NULL, 0, 0);
  };
  main->Show();
  const TModalResult result = dialog->ShowModal();
  Application->OnIdle = nullptr;
  Screen->OnActiveFormChange = nullptr;
  EXPECT_EQ(result, mrOk);
  // Main, the dialog, main again.
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(dialogActive);
  // The form under the dialog reports itself disabled, and is enabled and
  // active again afterwards.
  EXPECT_FALSE(mainEnabledUnderDialog);
  EXPECT_TRUE(main->Enabled());
  EXPECT_EQ(Screen->ActiveForm(), main.get());
}

// When a window that is active goes, freed or hidden, the window system
// gives the activation back to the form it was shown over; when a modal
// dialog ends, to the form that showed it, whose control that had the focus
// has it again. So a progress window that comes and goes over a dialog
// leaves Esc reaching the dialog, and the key typed after the dialog
// reaches the control the user was in.
TEST(FormsTest, ActivationGoesBackToTheFormAWindowWasShownOver) {
  enum class TGoing { Freed, Hidden };
  for (const TGoing going : {TGoing::Freed, TGoing::Hidden}) {
    SCOPED_TRACE(going == TGoing::Freed ? "freed" : "hidden");
    std::unique_ptr<TForm> main(TCustomForm::Create<TForm>(nullptr));
    auto* name = new TEdit(main.get());
    name->SetParent(main.get());
    auto* amount = new TEdit(main.get());
    amount->SetParent(main.get());
    amount->SetTop(40);
    main->Show();
    ASSERT_TRUE(SystemWindowActive(main->Handle()));
    PressKey(VK_TAB);
    ASSERT_TRUE(amount->Focused());

    std::unique_ptr<TModalForm> dialog(TCustomForm::Create<TModalForm>(nullptr));
    std::unique_ptr<TForm> progress;
    bool dialogActiveAgain = false;
    PostInput([&] {
      progress.reset(TCustomForm::Create<TForm>(nullptr));
      progress->Show();
      Application->ProcessMessages();
      if (going == TGoing::Freed)
        progress.reset();
      else
        progress->Hide();
      Application->ProcessMessages();
      dialogActiveAgain = Screen->ActiveForm() == dialog.get() && dialog->Active();
      PressKey(VK_ESCAPE);
      // Esc reached no window: the dialog is ended here, and the result
      // tells.
      if (dialog->ModalResult() == mrNone)
        dialog->SetModalResult(mrAbort);
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(dialogActiveAgain);
    Application->ProcessMessages();
    EXPECT_EQ(Screen->ActiveForm(), main.get());
    // The window manager activates the window a moment after the program
    // asked for it; a user waits for it.
    EXPECT_TRUE(WaitUntil("the main form's window to be active again",
                          [&] { return main->WindowHandle()->isActiveWindow(); }));
    EXPECT_TRUE(amount->Focused());
    PressKey('7');
    EXPECT_EQ(amount->Text(), "7");
    EXPECT_EQ(name->Text(), "");
    if (HasFailure())
      break;
  }
}

// A handler's exception on a real click reaches the application's handler;
// the modal dialog stays up with the focus where the handler put it.
TEST(FormsTest, HandlerExceptionsReachTheApplicationAndKeepTheDialog) {
  std::unique_ptr<TModalForm> dialog(TCustomForm::Create<TModalForm>(nullptr));
  auto* amount = new TTestButton(dialog.get());
  amount->SetParent(dialog.get());
  amount->SetTop(50);
  dialog->Ok->OnClick = [&](TObject*) {
    amount->SetFocus();
    throw EConvertError("Сумма не может быть отрицательной"_a);
  };
  std::vector<std::string> seen;
  bool showing = false, focused = false;
  TApplicationEvents events(nullptr);
  events.OnException = [&](TObject*, Exception* e) {
    seen.push_back(e->Message());
    showing = dialog->Showing();
    focused = amount->Focused();
    dialog->Cancel->SetFocus();
    PostMessage(dialog->Handle(), TModalForm::WM_FINISH, mrCancel, 0);
  };
  int idles = 0;
  Application->OnIdle = [&](TObject*, bool&) {
    // Delivered by the window system's event dispatch in the modal loop.
    if (++idles == 2)
      RealClickAt(dialog->Ok->Handle(), 5, 5, true);
    else if (idles < 2)
      PostMessage(nullptr, WM_NULL, 0, 0);
  };
  const TModalResult result = dialog->ShowModal();
  Application->OnIdle = nullptr;
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(seen, std::vector<std::string>{"Сумма не может быть отрицательной"_a});
  EXPECT_TRUE(showing);
  EXPECT_TRUE(focused);

  // Without a modal loop too: the window system's event returns normally.
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* button = new TTestButton(form.get());
  button->SetParent(form.get());
  button->OnClick = [](TObject*) { throw EConvertError("Неверная дата"_a); };
  form->Show();
  Application->ProcessMessages();
  RealClickAt(button->Handle(), 5, 5);
  EXPECT_EQ(seen.back(), "Неверная дата"_a);
}

TEST(FormsTest, TimersFireOnTheMainThreadAndStopWhenKilled) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  int fired = 0;
  bool mainThread = true;
  class TTimerPanel : public TTestPanel {
   public:
    using TTestPanel::TTestPanel;
    std::function<void()> OnTick;

   protected:
    void Dispatch(TMessage& m) override {
      if (m.Msg == WM_TIMER && m.WParam == 7) {
        OnTick();
        return;
      }
      TTestPanel::Dispatch(m);
    }
  };
  auto* panel = new TTimerPanel(form.get());
  panel->SetParent(form.get());
  panel->OnTick = [&] {
    ++fired;
    mainThread = mainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
  };
  form->Show();
  ASSERT_EQ(SetTimer(panel->Handle(), 7, 10), 7u);
  ASSERT_TRUE(WaitFor([&] { return fired >= 3; }, 10000));
  EXPECT_TRUE(mainThread);
  EXPECT_TRUE(KillTimer(panel->Handle(), 7));
  // A watching timer of the same interval ticks on: a timer still running
  // would have had as many turns, however slowly the machine runs.
  TTimer watch(nullptr);
  int watched = 0;
  watch.SetInterval(10);
  watch.SetOnTimer([&](TObject*) { ++watched; });
  const auto watchTicks = [&](int ticks) {
    const int from = watched;
    return WaitFor([&] { return watched >= from + ticks; }, 10000);
  };
  const int atKill = fired;
  ASSERT_TRUE(watchTicks(5));
  EXPECT_EQ(fired, atKill);

  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) {
    if (++ticks == 2)
      timer.SetEnabled(false);
  });
  ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }, 10000));
  ASSERT_TRUE(watchTicks(5));
  EXPECT_EQ(ticks, 2);
}

TEST(FormsTest, RenderedFormWithRussianCaptionShowsText) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetCaption("Книга доходов и расходов"_a);
  form->SetClientSize(320, 120);
  auto* panel = new TTestPanel(form.get());
  panel->SetParent(form.get());
  panel->SetAlign(alTop);
  panel->SetHeight(40);
  panel->SetColor(clWhite);
  panel->Font()->SetName("DejaVu Sans");
  panel->Font()->SetHeight(-14);
  panel->PaintText = "Раздел: Доходы"_a;
  auto* graphic = new TTestGraphic(form.get());
  graphic->SetParent(form.get());
  graphic->SetBounds(10, 60, 30, 30);
  form->Show();

  const QImage image = RenderForm(form.get());
  const TRect frame = form->WindowFrame();
  ASSERT_EQ(image.width(), form->Width());
  ASSERT_EQ(image.height(), form->Height());
  // The caption bar carries the caption's text in the caption text colour.
  const QColor textColor = ColorToQColor(clCaptionText);
  int captionPixels = 0;
  for (int y = frame.Left; y < frame.Top; ++y)
    for (int x = frame.Left; x < image.width() - frame.Right; ++x)
      if (QColor(image.pixel(x, y)) == textColor)
        ++captionPixels;
  EXPECT_GT(captionPixels, 20);
  // The panel's text: dark pixels on its white background.
  const QRect panelRect(frame.Left, frame.Top, 320, 40);
  EXPECT_GT(CountDarkPixels(image, panelRect), 30);
  // The graphic child is painted by its parent, in red.
  EXPECT_EQ(QColor(image.pixel(frame.Left + 20, frame.Top + 70)), QColor(Qt::red));
  const auto dir = std::filesystem::path(ORVEK_BINARY_DIR) / "ui-renders";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(SavePng(image, (dir / "sample-form.png").string()));
}

}  // namespace
