#include "grid/editors/PropFilerXo.h"

#include <gtest/gtest.h>

#include <QTest>

#include "platform/runtime/ComponentStreams.h"
#include "platform/runtime/TypInfo.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/WidgetBridge.h"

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

}  // namespace
