/*
 * Drives the action list, image list and hint classes through real forms and events. The action
 * tests share a fixture in which one action serves a button, a menu item and Ctrl+P, and a counter
 * tells how often it ran. The hint tests post or send mouse moves and then pump messages until a
 * hint window appears or a time limit passes. Application is shared by all of them, so a handler,
 * main form or hint pause set by one test can affect the next.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "UiTestControls.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Hints.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

namespace {

// A form with an action list, a button and a pop-up menu item bound to the
// same action, and a frame with an action list of its own.
struct ActnListTest : testing::Test {
  // The form is shown before the button takes the focus, because key presses are sent to the
  // focused control and reach the form's shortcuts from there. The action is fully set up before
  // the clients are bound to it.
  void SetUp() override {
    form.reset(TCustomForm::Create<TForm>(nullptr));
    list = new TActionList(form.get());
    print = new TAction(form.get());
    print->SetActionList(list);
    print->SetCaption("Печать"_a);
    print->SetHint("Печать"_a);
    print->SetShortCut(ShortCut('P', {ssCtrl}));
    print->OnExecute = [this](TObject*) { ++printed; };
    button = new TTestButton(form.get());
    button->SetParent(form.get());
    button->SetAction(print);
    popup = new TPopupMenu(form.get());
    item = new TMenuItem(form.get());
    item->SetAction(print);
    popup->Items()->Add(item);
    form->Show();
    button->SetFocus();
  }
  // Declared as the sole owning pointer. The raw pointers below are created with this form as
  // their owner and must not be used once it is gone.
  std::unique_ptr<TForm> form;
  TActionList* list;
  TAction* print;
  TTestButton* button;
  TPopupMenu* popup;
  TMenuItem* item;
  // Counts runs of the action; googletest builds a new fixture for each test, so it starts at 0.
  int printed = 0;
};

TEST_F(ActnListTest, LinkedClientsShowTheActionAndRunIt) {
  EXPECT_EQ(button->Caption(), "Печать"_a);
  EXPECT_EQ(item->Caption(), "Печать"_a);
  EXPECT_EQ(item->ShortCut(), ShortCut('P', {ssCtrl}));
  button->Click();
  item->Click();
  EXPECT_EQ(printed, 2);
  // Changes made after binding must reach the clients too, not just the values present when
  // SetAction was called.
  print->SetCaption("Список"_a);
  print->SetImageIndex(3);
  print->SetVisible(false);
  EXPECT_EQ(button->Caption(), "Список"_a);
  EXPECT_EQ(item->ImageIndex(), 3);
  EXPECT_FALSE(button->Visible());
  EXPECT_FALSE(item->Visible());
  // The action goes away: the clients keep their looks and forget it.
  delete print;
  EXPECT_EQ(button->Action(), nullptr);
  EXPECT_EQ(item->Action(), nullptr);
  // The handler went away with the action, so the click must leave the counter at 2.
  button->Click();
  EXPECT_EQ(printed, 2);
}

TEST_F(ActnListTest, ShortCutRunsTheActionUnlessItIsDisabled) {
  PressKey('P', {ssCtrl});
  EXPECT_EQ(printed, 1);
  // Disabling the action has to reach both clients and also block the shortcut, which does not go
  // through either of them. One more key press and one click therefore add nothing.
  print->SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  EXPECT_FALSE(item->Enabled());
  PressKey('P', {ssCtrl});
  button->Click();
  EXPECT_EQ(printed, 1);
  print->SetEnabled(true);
  EXPECT_TRUE(button->Enabled());
  EXPECT_TRUE(item->Enabled());
}

// Shortcuts match the physical key, so Ctrl+P runs in the Russian layout
// too (where the key types "з"), however the window system reports the key.
TEST_F(ActnListTest, ShortCutsMatchThePhysicalKeyInEitherLayout) {
  struct Case {
    const char* Name;
    int QtKey;
    quint32 ScanCode;
    const char* Text;
  };
  // 0x0417 is the Unicode code of the Cyrillic capital letter on that key. The last row gives no
  // Qt key at all, so the scan code alone has to identify the key.
  const Case cases[] = {
      {"Latin layout", Qt::Key_P, 0, "p"},
      {"Russian layout by the letter", 0x0417, 0, "з"},
      {"Russian layout by the key code", 0, 33, "з"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // One fixture serves all rows, so the counter is cleared to make each row expect exactly 1.
    printed = 0;
    const QString text = QString::fromUtf8(c.Text);
    // The events are built by hand because the cases differ in fields such as the scan code.
    QKeyEvent press(QEvent::KeyPress, c.QtKey, Qt::ControlModifier, c.ScanCode, 0, 0, text);
    QApplication::sendEvent(GetFocus(), &press);
    QKeyEvent release(QEvent::KeyRelease, c.QtKey, Qt::ControlModifier, c.ScanCode, 0, 0, text);
    QApplication::sendEvent(GetFocus(), &release);
    // Ctrl is released as well, so that no row starts with a key still held from the one before.
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(GetFocus(), &ctrlUp);
    Application->ProcessMessages();
    EXPECT_EQ(printed, 1);
  }
  // A Cyrillic letter typed without Ctrl is a character, not a shortcut.
  char typed = 0;
  button->OnKeyPress = [&](TObject*, char& key) { typed = key; };
  RealKey(GetFocus(), 0x0417, Qt::NoModifier, QString::fromUtf8("з"));
  // The handler receives one char in the program's code page, hence the comparison with the first
  // byte of the converted text.
  EXPECT_EQ(typed, "з"_a[0]);
  // The 1 is left from the last row of the table: the letter alone added nothing.
  EXPECT_EQ(printed, 1);
}

// The main form's shortcuts run while the focus is in another non-modal
// form of the program, not while a modal form is up.
TEST_F(ActnListTest, TheMainFormsShortCutsServeTheOtherForms) {
  Application->SetMainForm(form.get());
  std::unique_ptr<TForm> other(TCustomForm::Create<TForm>(nullptr));
  auto* field = new TTestButton(other.get());
  field->SetParent(other.get());
  other->Show();
  field->SetFocus();
  // If the fixture's form were still active, Ctrl+P would run its own shortcut and the test would
  // prove nothing.
  ASSERT_EQ(Screen->ActiveForm(), other.get());
  PressKey('P', {ssCtrl});
  EXPECT_EQ(printed, 1);

  std::unique_ptr<TForm> dialog(TCustomForm::Create<TForm>(nullptr));
  auto* answer = new TTestButton(dialog.get());
  answer->SetParent(dialog.get());
  // ShowModal returns only after the form has a modal result, so the key is pressed from the idle
  // handler inside its loop. Setting the result in the same handler then ends the loop.
  Application->OnIdle = [&](TObject*, bool&) {
    PressKey('P', {ssCtrl});
    dialog->SetModalResult(mrOk);
  };
  dialog->ShowModal();
  // The handler refers to local variables and the main form belongs to the fixture, so both are
  // detached before those objects are destroyed.
  Application->OnIdle = nullptr;
  Application->SetMainForm(nullptr);
  EXPECT_EQ(printed, 1);
}

// A shown frame's shortcut comes before the same shortcut of the form,
// though the form's action was made first; once the frame is hidden the
// form's runs.
TEST_F(ActnListTest, ActionsOfAShownFrameRunTheirShortCuts) {
  auto* quit = new TAction(form.get());
  quit->SetActionList(list);
  quit->SetShortCut(ShortCut(VK_ESCAPE, {}));
  int quitted = 0;
  quit->OnExecute = [&](TObject*) { ++quitted; };
  auto* frame = new TFrame(form.get());
  frame->SetParent(form.get());
  // The frame owns a list of its own; which list runs depends on the frame being shown, not on the
  // order of creation.
  auto* frameList = new TActionList(frame);
  auto* leave = new TAction(frame);
  leave->SetActionList(frameList);
  leave->SetShortCut(ShortCut(VK_ESCAPE, {}));
  int left = 0;
  leave->OnExecute = [&](TObject*) { ++left; };
  PressKey(VK_ESCAPE);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(quitted, 0) << "the form's Esc ran before the shown frame's";
  frame->Hide();
  PressKey(VK_ESCAPE);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(quitted, 1);
}

TEST_F(ActnListTest, UpdateCheckedGroupsAndTheListsOwnHandlers) {
  // OnUpdate runs when the application goes idle.
  bool allowed = false;
  print->OnUpdate = [&](TObject*) { print->SetEnabled(allowed); };
  // The empty timer puts an event in the queue for HandleMessage to take before the application
  // goes idle.
  QTimer::singleShot(0, [] {});
  Application->HandleMessage();
  EXPECT_FALSE(button->Enabled());
  allowed = true;
  // The action is still disabled from the last idle update when the key arrives. It runs only
  // because OnUpdate is called first and reads the new value of allowed.
  PressKey('P', {ssCtrl});
  EXPECT_EQ(printed, 1) << "a shortcut updates the action before it runs it";

  auto* a = new TAction(form.get());
  auto* b = new TAction(form.get());
  // Actions of one list with the same non-zero group index exclude each other: executing b
  // unchecks a.
  for (TAction* action : {a, b}) {
    action->SetActionList(list);
    action->SetGroupIndex(2);
    action->SetAutoCheck(true);
  }
  a->Execute();
  b->Execute();
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  b->Execute();
  EXPECT_TRUE(b->Checked()) << "a checked action of a group stays checked";

  // The list's handler comes before the action's own. By setting handled it ends the run there, so
  // Execute returns true while printed stays at 1.
  list->OnExecute = [&](TBasicAction* action, bool& handled) { handled = action == print; };
  EXPECT_TRUE(print->Execute());
  EXPECT_EQ(printed, 1);
}

TEST(ImageListTest, MaskedImagesDisabledLookAndChangeLinks) {
  TImageList images(nullptr);
  int changes = 0;
  TChangeLink link;
  link.OnChange = [&](TObject*) { ++changes; };
  // The list now refers to a local link, which is why it is taken off again before the end.
  images.RegisterChanges(&link);
  // Two 16x16 images side by side on a fuchsia background, a black square
  // in each.
  TBitmap strip(32, 16);
  strip.Canvas()->Brush()->SetColor(clFuchsia);
  strip.Canvas()->FillRect(Rect(0, 0, 32, 16));
  strip.Canvas()->Brush()->SetColor(clBlack);
  strip.Canvas()->FillRect(Rect(4, 4, 12, 12));
  // This square starts at 20 = 16 + 4, so it lies in the second image just where the first one's
  // does. Pixel (6, 6) of image 1 is (22, 6) of the strip, inside the square.
  strip.Canvas()->FillRect(Rect(20, 4, 28, 12));
  // The strip is cut by the list's image width, and the result is the index of the first image
  // added. Two images arrive with a single change notice.
  EXPECT_EQ(images.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(images.Count(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(qAlpha(images.Image(1).pixel(0, 0)), 0);
  EXPECT_EQ(images.Image(1).pixel(6, 6), 0xFF000000u);

  TBitmap target(20, 20);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 20, 20));
  // Drawn at (2, 2), so target pixel (8, 8) shows image pixel (6, 6), in the square, and (3, 3)
  // shows (1, 1), in the masked part.
  images.Draw(target.Canvas(), 2, 2, 0, true);
  EXPECT_EQ(target.Canvas()->Pixels(8, 8), clBlack);
  EXPECT_EQ(target.Canvas()->Pixels(3, 3), clWhite) << "masked pixels leave the background";
  images.Draw(target.Canvas(), 2, 2, 0, false);
  EXPECT_EQ(ColorToRGB(target.Canvas()->Pixels(8, 8)), ColorToRGB(clBtnShadow))
      << "disabled images are drawn in the shadow colour";

  images.Delete(0);
  EXPECT_EQ(changes, 2);
  images.UnRegisterChanges(&link);
  // The link is no longer registered, so emptying the list leaves the count at 2.
  images.Clear();
  EXPECT_EQ(changes, 2);
}

TEST(HintTest, RestingMouseShowsTheHintThroughCmHintShow) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* button = new TTestButton(form.get());
  button->SetParent(form.get());
  // The part before "|" is for the hint window and the part after it for Application->Hint; the
  // two are checked separately below.
  button->SetHint("Сохранить|Сохраняет документ"_a);
  button->SetShowHint(true);
  form->Show();
  InstallMenuHooks();
  Application->SetHintPause(10);
  AnsiString seen;
  // The old procedure is copied into the lambda before the assignment replaces it, and is called
  // at the end so that the button still handles its messages.
  button->WindowProc = [&, old = button->WindowProc](TMessage& m) {
    if (m.Msg == CM_HINTSHOW) {
      // LParam carries the address of the hint's data. Changing the text here changes what the
      // window shows, which the added "!" proves.
      auto* info = reinterpret_cast<THintInfo*>(m.LParam);
      seen = info->HintStr;
      info->HintStr += "!";
    }
    old(m);
  };
  PostMessage(button->Handle(), WM_MOUSEMOVE, 0, MakeLParam(5, 5));
  Application->ProcessMessages();
  EXPECT_EQ(Application->Hint(), "Сохраняет документ"_a);
  QElapsedTimer timer;
  timer.start();
  // The hint waits for the pause, so messages are pumped until it appears. The ten-second limit
  // turns a missing hint into a failure instead of a hang.
  while (!ActiveHintWindow() && timer.elapsed() < 10000)
    Application->ProcessMessages();
  ASSERT_NE(ActiveHintWindow(), nullptr);
  EXPECT_EQ(seen, "Сохранить"_a);
  EXPECT_EQ(ActiveHintWindow()->Caption(), "Сохранить!"_a);
  const TRect size = ActiveHintWindow()->CalcHintRect(300, "Сохранить!"_a, nullptr);
  EXPECT_EQ(ActiveHintWindow()->Width(), size.Width());
  // A click hides it.
  PostMessage(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  PostMessage(button->Handle(), WM_LBUTTONUP, 0, MakeLParam(5, 5));
  Application->ProcessMessages();
  EXPECT_EQ(ActiveHintWindow(), nullptr);
  CancelHint();
  Application->SetHintPause(500);
}

}  // namespace

TEST(HintTest, AControlFreedBeforeItsHintShowsIsForgotten) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* button = new TTestButton(form.get());
  button->SetParent(form.get());
  button->SetHint("Удалить"_a);
  button->SetShowHint(true);
  form->Show();
  InstallMenuHooks();
  // Long enough for the button to be deleted while its hint is still pending.
  Application->SetHintPause(30);
  PostMessage(button->Handle(), WM_MOUSEMOVE, 0, MakeLParam(5, 5));
  Application->ProcessMessages();
  delete button;
  QElapsedTimer timer;
  timer.start();
  // Pumping for 150 ms goes well past the 30 ms pause, so a hint still tied to the freed button
  // would have come up by now.
  while (timer.elapsed() < 150)
    Application->ProcessMessages();
  EXPECT_EQ(ActiveHintWindow(), nullptr);
}

// The hint window lives on between hints; the form that hosted the last one
// may be gone (a closed list) when the next one shows over another form.
TEST(HintTest, TheNextHintShowsAfterTheFormOfTheLastOneIsFreed) {
  InstallMenuHooks();
  Application->SetHintPause(10);
  // Returns whether a hint window came up; the button is made with the given form as owner, so it
  // goes when that form is deleted.
  auto showHintOver = [](TForm* form) {
    auto* button = new TTestButton(form);
    button->SetParent(form);
    button->SetHint("Печать"_a);
    button->SetShowHint(true);
    form->Show();
    PostMessage(button->Handle(), WM_MOUSEMOVE, 0, MakeLParam(5, 5));
    QElapsedTimer timer;
    timer.start();
    while (!ActiveHintWindow() && timer.elapsed() < 10000)
      Application->ProcessMessages();
    return ActiveHintWindow() != nullptr;
  };
  auto* list = TCustomForm::Create<TForm>(nullptr);
  EXPECT_TRUE(showHintOver(list));
  CancelHint();
  // The form is freed after CancelHint, while the hint window object itself may still be kept for
  // reuse.
  delete list;
  std::unique_ptr<TForm> preview(TCustomForm::Create<TForm>(nullptr));
  EXPECT_TRUE(showHintOver(preview.get()));
  ASSERT_NE(ActiveHintWindow(), nullptr);
  // The caption alone would not show that the window survived; it also needs a live handle after
  // its former host was destroyed.
  EXPECT_TRUE(ActiveHintWindow()->HandleAllocated());
  EXPECT_EQ(ActiveHintWindow()->Caption(), "Печать"_a);
  CancelHint();
  Application->SetHintPause(500);
}

// The designer's zoom box: the pointer resting on the box's text, which is
// its edit part, shows the box's hint.
TEST(HintTest, AComboBoxShowsItsHintOverItsText) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetClientSize(300, 200);
  auto* zoom = new TComboBox(form.get());
  zoom->SetParent(form.get());
  zoom->SetBounds(10, 10, 120, 21);
  zoom->Items()->Add("100%");
  zoom->SetItemIndex(0);
  zoom->SetHint("Масштаб"_a);
  zoom->SetShowHint(true);
  form->Show();
  InstallMenuHooks();
  Application->SetHintPause(10);
  ASSERT_TRUE(zoom->EditPart()->HandleAllocated());
  // The pointer first goes to the form's centre, (150, 100), outside the box that spans 10..130 by
  // 10..31, so the next move really enters the edit part.
  SystemMouse(form->Handle(), QEvent::MouseMove, form->Handle()->ClientRectInWidget().center());
  SystemMouse(zoom->EditPart()->Handle(), QEvent::MouseMove, QPoint(10, 8));
  EXPECT_TRUE(WaitUntil("the zoom box's hint", [] { return ActiveHintWindow() != nullptr; }));
  // WaitUntil's failure does not stop the test, so the pointer is checked before use.
  if (ActiveHintWindow()) {
    EXPECT_EQ(ActiveHintWindow()->Caption(), "Масштаб"_a);
  }
  EXPECT_EQ(Application->Hint(), "Масштаб"_a);
  CancelHint();
  Application->SetHintPause(500);
}
