#include "grid/editors/PropFilerXo.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/WidgetBridge.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"

namespace {

std::unique_ptr<TForm> MakeForm() {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetBounds(50, 40, 300, 200);
  return form;
}

TEST(PropFilerXoTest, RegistryKeepsTheLastInterceptorOfATarget) {
  EXPECT_EQ(FindPropertyInterceptor(TCustomForm::StaticClass()),
            TFormStoragePropertyInterceptor::StaticClass());
  auto factory = [](TObject* target) -> std::unique_ptr<TStoragePropertyInterceptor> {
    return std::make_unique<TStoragePropertyInterceptor>(target);
  };
  RegisterPropertyInterceptor(TButton::StaticClass(), TStoragePropertyInterceptor::StaticClass(),
                              factory);
  RegisterPropertyInterceptor(TButton::StaticClass(),
                              TFormStoragePropertyInterceptor::StaticClass(), factory);
  EXPECT_EQ(FindPropertyInterceptor(TButton::StaticClass()),
            TFormStoragePropertyInterceptor::StaticClass());
  UnregisterPropertyInterceptor(TButton::StaticClass(),
                                TFormStoragePropertyInterceptor::StaticClass());
  EXPECT_EQ(FindPropertyInterceptor(TButton::StaticClass()), nullptr);
}

TEST(PropFilerXoTest, BoundsAreScaledToTheScreenResolution) {
  auto form = MakeForm();
  TFormStoragePropertyInterceptor interceptor(form.get());
  EXPECT_EQ(interceptor.Width(), 300);
  interceptor.SetPixelsPerInch(120);
  interceptor.SetLeft(100);
  interceptor.SetTop(60);
  interceptor.SetWidth(500);
  interceptor.SetHeight(250);
  interceptor.Readed();
  const Integer ppi = Screen->PixelsPerInch();
  EXPECT_EQ(form->BoundsRect(),
            Rect(100 * ppi / 120, 60 * ppi / 120, (100 + 500) * ppi / 120, (60 + 250) * ppi / 120));
}

TEST(PropFilerXoTest, CentredFormBecomesDesignedOnlyWhenAPositionIsGiven) {
  auto form = MakeForm();
  form->SetPosition(poScreenCenter);
  {
    TFormStoragePropertyInterceptor sizeOnly(form.get());
    sizeOnly.SetWidth(320);
    sizeOnly.SetHeight(240);
    sizeOnly.Readed();
  }
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_EQ(form->Width(), 320);
  TFormStoragePropertyInterceptor placed(form.get());
  placed.SetLeft(10);
  placed.Readed();
  EXPECT_EQ(form->Position(), poDesigned);
}

TEST(PropFilerXoTest, MaximisedFormKeepsItsStateAndTheGivenBounds) {
  auto form = MakeForm();
  TFormStoragePropertyInterceptor interceptor(form.get());
  interceptor.SetWindowState(wsMaximized);
  interceptor.SetLeft(20);
  interceptor.SetTop(30);
  interceptor.SetWidth(400);
  interceptor.SetHeight(300);
  interceptor.Readed();
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->SetWindowState(wsNormal);
  EXPECT_EQ(form->BoundsRect(), Rect(20, 30, 420, 330));
}

TEST(PropFilerXoTest, ResolutionStateAndActiveControlAreGivenByName) {
  auto form = MakeForm();
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  TFormStoragePropertyInterceptor interceptor(form.get());
  for (const char* name : {"PixelsPerInch", "WindowState", "ActiveControl"}) {
    PPropInfo property = GetPropInfo(&interceptor, name);
    ASSERT_NE(property, nullptr) << name;
    EXPECT_TRUE(property->IsWritable()) << name;
    EXPECT_FALSE(property->IsReadable()) << name << " is given, never stored back";
  }
  SetOrdProp(&interceptor, "PixelsPerInch", Screen->PixelsPerInch() * 2);
  SetEnumProp(&interceptor, "WindowState", "wsMaximized");
  SetObjectProp(&interceptor, "ActiveControl", button);
  interceptor.SetWidth(600);
  interceptor.Readed();
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->ActiveControl(), button);
  form->SetWindowState(wsNormal);
  EXPECT_EQ(form->Width(), 300) << "values saved at twice the resolution are halved";
}

// A stored control that cannot take the focus now does not stop the
// bounds from being restored, and restoring a form in use leaves the focus
// where the user has it.
TEST(PropFilerXoTest, AStoredControlNeitherFailsTheRestoreNorMovesTheFocus) {
  auto form = MakeForm();
  auto* first = new TButton(form.get());
  first->SetParent(form.get());
  auto* second = new TButton(form.get());
  second->SetParent(form.get());
  second->SetTop(40);
  second->SetEnabled(false);
  {
    TFormStoragePropertyInterceptor interceptor(form.get());
    interceptor.SetActiveControl(second);
    interceptor.SetWidth(320);
    EXPECT_NO_THROW(interceptor.Readed());
  }
  EXPECT_EQ(form->Width(), 320);
  EXPECT_NE(form->ActiveControl(), second);

  second->SetEnabled(true);
  form->Show();
  first->SetFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Active() && first->Focused(); }, 5000))
      << "the form was not active within 5 s";
  TFormStoragePropertyInterceptor interceptor(form.get());
  interceptor.SetActiveControl(second);
  interceptor.SetHeight(210);
  interceptor.Readed();
  EXPECT_EQ(form->Height(), 210);
  EXPECT_TRUE(first->Focused());
  EXPECT_EQ(form->ActiveControl(), first);
}

TEST(PropFilerXoTest, MaximisedFormIsReadAtTheBoundsItIsRestoredTo) {
  auto form = MakeForm();
  form->Show();
  form->SetWindowState(wsMaximized);
  // The window manager gives the new size and the maximised state apart;
  // the form is maximised once the window system says both.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form->Width() != 300 && form->WindowHandle()->isMaximized(); }, 5000))
      << "the window was not maximised within 5 s";
  TFormStoragePropertyInterceptor interceptor(form.get());
  EXPECT_EQ(interceptor.Left(), 50);
  EXPECT_EQ(interceptor.Top(), 40);
  EXPECT_EQ(interceptor.Width(), 300);
  EXPECT_EQ(interceptor.Height(), 200);
}

// A placement restored before the form is shown, as a form restores its
// own while it is made: the form comes up maximised on the screen and
// returns to the given bounds when restored.
TEST(PropFilerXoTest, AHiddenFormRestoredMaximisedShowsSoAndReturnsToTheGivenBounds) {
  auto form = MakeForm();
  TFormStoragePropertyInterceptor interceptor(form.get());
  SetEnumProp(&interceptor, "WindowState", "wsMaximized");
  interceptor.SetLeft(70);
  interceptor.SetTop(60);
  interceptor.SetWidth(320);
  interceptor.SetHeight(240);
  interceptor.Readed();
  form->Show();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form->Width() > 320 && form->WindowHandle()->isMaximized(); }, 5000))
      << "the form did not come up maximised within 5 s";
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->SetWindowState(wsNormal);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Width() == 320; }, 5000))
      << "the restored form did not take the given width within 5 s";
  EXPECT_EQ(form->BoundsRect(), Rect(70, 60, 390, 300));
}

// Bounds restored to a form maximised on the screen go to its normal state:
// the form keeps the size of its maximised window meanwhile, which its
// controls are laid out in.
TEST(PropFilerXoTest, AMaximisedFormKeepsItsSizeWhileItsNormalBoundsAreRestored) {
  auto form = MakeForm();
  form->Show();
  form->SetWindowState(wsMaximized);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form->Width() != 300 && form->WindowHandle()->isMaximized(); }, 5000))
      << "the window was not maximised within 5 s";
  const TRect maximised = form->BoundsRect();
  TFormStoragePropertyInterceptor interceptor(form.get());
  interceptor.SetLeft(70);
  interceptor.SetTop(60);
  interceptor.SetWidth(320);
  interceptor.SetHeight(240);
  interceptor.Readed();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->BoundsRect() == maximised; }, 5000))
      << "the form took " << form->Width() << " x " << form->Height()
      << " while its window is maximised";
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->SetWindowState(wsNormal);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Width() == 320; }, 5000))
      << "the restored form did not take the given width within 5 s";
  EXPECT_EQ(form->BoundsRect(), Rect(70, 60, 390, 300));
}

// The placement of a maximised form, written through its interceptor's
// properties and read back through another's onto a second shown form:
// that form is maximised and returns to the first one's normal bounds when
// restored.
TEST(PropFilerXoTest, APlacementWrittenAndReadRestoresAShownForm) {
  auto first = MakeForm();
  first->Show();
  first->SetWindowState(wsMaximized);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return first->Width() != 300 && first->WindowHandle()->isMaximized(); }, 5000))
      << "the window was not maximised within 5 s";
  TMemoryStream stream;
  {
    TFormStoragePropertyInterceptor saved(first.get());
    TWriter writer(&stream);
    writer.WriteProperties(&saved);
    writer.WriteListEnd();
  }
  stream.SetPosition(0);

  std::unique_ptr<TForm> second(TCustomForm::Create<TForm>(nullptr));
  second->SetBounds(0, 0, 100, 100);
  second->Show();
  TFormStoragePropertyInterceptor restored(second.get());
  TReader reader(&stream);
  while (!reader.EndOfList())
    reader.ReadProperty(&restored);
  SetEnumProp(&restored, "WindowState", "wsMaximized");
  restored.Readed();
  EXPECT_EQ(second->WindowState(), wsMaximized);
  second->SetWindowState(wsNormal);
  ASSERT_TRUE(QTest::qWaitFor([&] { return second->Width() == 300; }, 5000))
      << "the restored form did not take the written width within 5 s";
  EXPECT_EQ(second->BoundsRect(), Rect(50, 40, 350, 240));
}

// The window maximised or restored by the window manager, not by the form:
// as a pager or the user's double click on the title bar asks it (a
// _NET_WM_STATE request to the root window).
void WindowManagerSetsState(QWindow* window, bool maximised) {
  if (maximised)
    window->showMaximized();
  else
    window->showNormal();
}

// A form the user maximised by its title bar is stored as maximised, at the
// bounds it had before: a storage read then restores it so.
// Fails: the form's window state follows only the program's own changes
// (platform/ui/Forms.cpp:125, platform/ui/WidgetBridge.cpp:747 hears only a
// minimise), so the form says wsNormal and its maximised size is stored as
// its normal bounds.
TEST(PropFilerXoTest, DISABLED_AFormTheUserMaximisedIsStoredAtItsNormalBounds) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server and its window manager";
  auto form = MakeForm();
  form->Show();
  QWindow* window = form->WindowHandle()->windowHandle();
  ASSERT_TRUE(XInputWindowShown(window));
  WindowManagerSetsState(window, true);
  ASSERT_TRUE(WaitUntil("the window maximised by the user", [&] {
    return (window->windowStates() & Qt::WindowMaximized) && form->Width() > 400;
  }));
  EXPECT_EQ(form->WindowState(), wsMaximized);
  TFormStoragePropertyInterceptor interceptor(form.get());
  EXPECT_EQ(interceptor.Width(), 300);
  EXPECT_EQ(interceptor.Height(), 200);
}

// Normal bounds restored onto a shown maximised form: the user restoring the
// window by its title bar gets them, not the bounds from before.
// Fails: the bounds are only kept by the form (platform/ui/Forms.cpp:385);
// the window manager returns the window to its own record of the normal
// state, 300 x 200, and the form still says wsMaximized.
TEST(PropFilerXoTest, DISABLED_RestoredBoundsHoldWhenTheUserRestoresTheWindow) {
  if (!XInputActive())
    GTEST_SKIP() << "needs the X server and its window manager";
  auto form = MakeForm();
  form->Show();
  QWindow* window = form->WindowHandle()->windowHandle();
  ASSERT_TRUE(XInputWindowShown(window));
  form->SetWindowState(wsMaximized);
  ASSERT_TRUE(WaitUntil("the window maximised", [&] {
    return form->Width() != 300 && (window->windowStates() & Qt::WindowMaximized);
  }));
  TFormStoragePropertyInterceptor interceptor(form.get());
  interceptor.SetLeft(70);
  interceptor.SetTop(60);
  interceptor.SetWidth(320);
  interceptor.SetHeight(240);
  interceptor.Readed();
  WindowManagerSetsState(window, false);
  ASSERT_TRUE(WaitUntil("the window restored by the user",
                        [&] { return !(window->windowStates() & Qt::WindowMaximized); }));
  EXPECT_TRUE(WaitUntil(
      "the restored bounds", [&] { return form->Width() == 320; }, std::chrono::seconds(3)))
      << form->Width() << " x " << form->Height();
  EXPECT_EQ(form->WindowState(), wsNormal);
}

// A shown maximised form given the normal state and bounds comes down to
// them on the screen, and so twice in a row.
TEST(PropFilerXoTest, AMaximisedFormGivenTheNormalStateTakesTheGivenBounds) {
  auto form = MakeForm();
  form->Show();
  for (Integer width : {320, 360}) {
    SCOPED_TRACE(width);
    form->SetWindowState(wsMaximized);
    ASSERT_TRUE(WaitUntil("the window maximised", [&] {
      return form->Width() > 400 && form->WindowHandle()->isMaximized();
    }));
    TFormStoragePropertyInterceptor interceptor(form.get());
    SetEnumProp(&interceptor, "WindowState", "wsNormal");
    interceptor.SetLeft(70);
    interceptor.SetTop(60);
    interceptor.SetWidth(width);
    interceptor.SetHeight(240);
    interceptor.Readed();
    EXPECT_TRUE(
        WaitUntil("the window restored", [&] { return !form->WindowHandle()->isMaximized(); }));
    // The window manager's own restore may come after ours.
    QTest::qWait(300);
    Application->ProcessMessages();
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_EQ(form->BoundsRect(), Rect(70, 60, 70 + width, 300));
  }
}

// A minimised form given bounds stays minimised and returns to them.
TEST(PropFilerXoTest, AMinimisedFormReturnsToTheGivenBounds) {
  auto form = MakeForm();
  form->Show();
  form->SetWindowState(wsMinimized);
  ASSERT_TRUE(
      WaitUntil("the window minimised", [&] { return form->WindowHandle()->isMinimized(); }));
  TFormStoragePropertyInterceptor interceptor(form.get());
  EXPECT_EQ(interceptor.Width(), 300) << "a minimised form is read at its normal bounds";
  SetEnumProp(&interceptor, "WindowState", "wsMinimized");
  interceptor.SetLeft(70);
  interceptor.SetTop(60);
  interceptor.SetWidth(320);
  interceptor.SetHeight(240);
  interceptor.Readed();
  EXPECT_EQ(form->WindowState(), wsMinimized);
  form->SetWindowState(wsNormal);
  ASSERT_TRUE(WaitUntil("the restored bounds", [&] { return form->Width() == 320; }));
  EXPECT_EQ(form->BoundsRect(), Rect(70, 60, 390, 300));
}

// Either centring becomes the designed position once a position is given,
// unless the form is being designed; a target that is no form reads 0 and
// is left alone.
TEST(PropFilerXoTest, CentringAndTargetsThatAreNoForm) {
  const struct {
    TPosition position;
    bool designing;
    TPosition after;
  } cases[] = {{poScreenCenter, false, poDesigned},
               {poDesktopCenter, false, poDesigned},
               {poScreenCenter, true, poScreenCenter},
               {poDesktopCenter, true, poDesktopCenter}};
  for (const auto& c : cases) {
    auto form = MakeForm();
    form->SetPosition(c.position);
    form->SetDesigning(c.designing);
    TFormStoragePropertyInterceptor interceptor(form.get());
    interceptor.SetTop(25);
    interceptor.Readed();
    EXPECT_EQ(form->Position(), c.after)
        << static_cast<int>(c.position) << (c.designing ? " designing" : "");
    EXPECT_EQ(form->Top(), 25);
  }
  TButton button(nullptr);
  button.SetBounds(5, 6, 70, 20);
  TFormStoragePropertyInterceptor notAForm(&button);
  EXPECT_EQ(notAForm.Left(), 0);
  EXPECT_EQ(notAForm.Top(), 0);
  EXPECT_EQ(notAForm.Width(), 0);
  EXPECT_EQ(notAForm.Height(), 0);
  notAForm.SetLeft(40);
  EXPECT_NO_THROW(notAForm.Readed());
  EXPECT_EQ(button.Left(), 5);
}

}  // namespace
