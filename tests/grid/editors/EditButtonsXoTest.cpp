/*
 * Exercises the buttons an editor carries, from the settings object to the control that draws
 * itself and takes the mouse. The plain tests build buttons on a bare panel and watch
 * notifications, image choice and click routing. UpDownButtonTest sends mouse messages straight to
 * one control and fires its repeat timer by hand, so holding is checked without waiting.
 * ExtraButtonTest puts a button into a focused editor and drives it with system pointer events in
 * real time. There a setting goes to the item in EditButtons, and its effect is read from
 * ButtonControl once the messages have been processed.
 */
#include "grid/editors/EditButtonsXo.h"

#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ImgList.h"
#include "tests/grid/editors/FocusedEditFixture.h"
#include "tests/support/OnScreen.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>

namespace {

TEST(EditButtonXoTest, SettingsNotifyTheEditorOrTheCollection) {
  TPanel editor(nullptr);
  TEditButtonXo own(&editor);
  Integer ownChanges = 0;
  own.OnButtonChanged = [&](TObject*) { ++ownChanges; };
  // The glyph count is clamped to 1..4 rather than refused: 7 becomes 4 and 0 becomes 1.
  own.SetNumGlyphs(7);
  EXPECT_EQ(own.NumGlyphs(), 4);
  own.SetNumGlyphs(0);
  EXPECT_EQ(own.NumGlyphs(), 1);
  own.SetStyle(ebsEllipsisXo);
  own.SetStyle(ebsEllipsisXo);
  own.SetShortCut(kDropDownShortCut);
  own.Images()->SetHotIndex(3);
  // Six setter calls give exactly four notifications, so a superfluous one fails here just as a
  // missing one does.
  EXPECT_EQ(ownChanges, 4);
  EXPECT_EQ(own.Editor(), &editor);

  TEditButtonsXo buttons(&editor);
  std::vector<TCollectionItem*> changed;
  buttons.OnChanged = [&](TCollection*, TCollectionItem* item) { changed.push_back(item); };
  TCustomImageList* listSeen = nullptr;
  buttons.OnImagesChanged = [&](TObject*, TCustomImageList* list) { listSeen = list; };
  TEditButtonXo* item = buttons.Add();
  // Drops whatever Add itself reported, so that the two entries expected below come from
  // SetVisible and SetWidth alone.
  changed.clear();
  item->SetVisible(true);
  item->SetWidth(20);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0], item);
  TImageList images(nullptr);
  item->Images()->SetPressedImages(&images);
  EXPECT_EQ(listSeen, &images);
  EXPECT_EQ(buttons.Owner(), &editor);

  TVisibleEditButtonXo visible(&editor);
  EXPECT_TRUE(visible.Visible());
  EXPECT_EQ(visible.ShortCut(), 32808);
  TDropDownEditButtonXo dropDown(&buttons);
  EXPECT_FALSE(dropDown.Visible());
  EXPECT_EQ(dropDown.ShortCut(), 32808);
}

// Only the list falls back, not the index: without a hot list the hot state takes index 5 from the
// normal list. Each state falls back on its own, so giving a hot list later leaves the pressed
// state on the normal list with index 6.
TEST(EditButtonXoTest, ImagesFallBackToTheNormalList) {
  TImageList normal(nullptr);
  TImageList hot(nullptr);
  TEditButtonImagesXo images(nullptr);
  images.SetNormalImages(&normal);
  images.SetNormalIndex(1);
  images.SetHotIndex(5);
  images.SetPressedIndex(6);
  TCustomImageList* list = nullptr;
  Integer index = 0;
  images.GetImage(kButtonStateHot, list, index);
  EXPECT_EQ(list, &normal);
  EXPECT_EQ(index, 5);
  images.SetHotImages(&hot);
  images.GetImage(kButtonStateHot, list, index);
  EXPECT_EQ(list, &hot);
  images.GetImage(kButtonStatePressed, list, index);
  EXPECT_EQ(list, &normal);
  EXPECT_EQ(index, 6);
  // A state that has no image still overwrites both outputs, so the list and index 6 left from the
  // pressed call must not survive.
  images.GetImage(1, list, index);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(index, -1);
}

TEST(EditButtonXoTest, ClickRunsTheHandlerOrElseTheAction) {
  TPanel editor(nullptr);
  TAction action(nullptr);
  Integer executed = 0;
  TComponent* target = nullptr;
  action.OnExecute = [&](TObject*) {
    ++executed;
    // Read while the action runs, to show that the action sees the editor as its component and not
    // the button.
    target = action.ActionComponent();
  };
  action.SetHint("Календарь"_a);
  action.SetShortCut(scCtrl | 'K');
  TEditButtonXo button(&editor);
  button.SetAction(&action);
  EXPECT_EQ(button.Hint(), "Календарь"_a);
  EXPECT_EQ(button.ShortCut(), scCtrl | 'K');
  // A hint taken from the action is not the button's own and so is not stored; once the action is
  // unlinked below, it is.
  EXPECT_FALSE(button.IsHintStored());

  bool handled = false;
  button.Click(&button, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(executed, 1);
  EXPECT_EQ(target, &editor);

  action.SetEnabled(false);
  EXPECT_FALSE(button.Enabled());

  Integer clicks = 0;
  button.OnClick = [&](TObject*, bool&) { ++clicks; };
  handled = false;
  // The button's own handler takes precedence: it runs once and the action's count stays at 1. The
  // handler leaves its flag alone, so handled stays false. Click also gets through although the
  // disabled action has just made Enabled false; it is the pointer's path that honours the
  // disabled state, as ADisabledButtonIgnoresThePointer shows.
  button.Click(&button, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(executed, 1);

  button.SetAction(nullptr);
  EXPECT_EQ(button.Action(), nullptr);
  EXPECT_TRUE(button.IsHintStored());
}

// A 17-pixel-high up-down button on a panel, recording its button-down
// calls and clicks.
class UpDownButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    FPanel.SetBounds(0, 0, 100, 40);
    FButton = new TEditButtonControlXo(&FPanel);
    FButton->SetParent(&FPanel);
    FButton->SetBounds(0, 0, 15, 17);
    FButton->SetStyle(ebsUpDownXo);
    FButton->OnButtonDown = [this](TObject*, bool top, bool& autoRepeat, bool&) {
      Downs.push_back(top ? 'U' : 'D');
      // The flag arrives with the control's own proposal, and the handler may only withdraw it,
      // not turn on a repeat the control did not offer.
      autoRepeat = autoRepeat && !StopRepeat;
    };
    FButton->OnClick = [this](TObject*) { ++Clicks; };
  }
  // These three hand the message directly to the control in its own coordinates; x stays at 5,
  // inside the 15 pixel width, so y alone picks the half.
  void Press(Integer y) { FButton->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, y)); }
  void Move(Integer y) { FButton->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(5, y)); }
  void Release(Integer y) { FButton->Perform(WM_LBUTTONUP, 0, MakeLParam(5, y)); }
  // Runs the timer's handler at once instead of waiting for the interval. A timer that is missing
  // or stopped is a failure, so calling Tick also proves that the repeat is still armed. A failed
  // ASSERT leaves only Tick; the calling test goes on.
  void Tick() {
    TTimer* timer = FButton->RepeatTimer();
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->Enabled());
    timer->OnTimer()(timer);
  }

  TPanel FPanel{nullptr};
  TEditButtonControlXo* FButton = nullptr;
  std::string Downs;
  Integer Clicks = 0;
  bool StopRepeat = false;
};

TEST_F(UpDownButtonTest, RowsOfTheHalves) {
  for (Integer y = 0; y < 17; ++y) {
    Downs.clear();
    Press(y);
    // Of the 17 rows, 0 to 7 are the upper half and 10 to 16 the lower; rows 8 and 9 between them
    // press nothing and report no button-down.
    const Integer expected = y <= 7 ? 1 : (y >= 10 ? 2 : 0);
    EXPECT_EQ(FButton->PressedPart(), expected) << y;
    EXPECT_EQ(Downs, expected == 1 ? "U" : expected == 2 ? "D" : "") << y;
    Release(y);
    EXPECT_EQ(FButton->PressedPart(), 0);
  }
}

TEST_F(UpDownButtonTest, HoldingRepeatsAfter400ThenEvery100Milliseconds) {
  Press(12);
  EXPECT_EQ(Downs, "D");
  EXPECT_EQ(FButton->RepeatTimer()->Interval(), 400u);
  Tick();
  EXPECT_EQ(FButton->RepeatTimer()->Interval(), 100u);
  Tick();
  Tick();
  EXPECT_EQ(Downs, "DDDD");

  // Into the upper half: the button lifts and the repeat pauses.
  Move(3);
  // The timer is still enabled here, as Tick asserts, but its handler adds no down while the
  // pointer is outside the pressed half.
  Tick();
  EXPECT_EQ(Downs, "DDDD");
  EXPECT_EQ(FButton->GetButtonState(), kButtonStateNormal);
  // Released there, no click fires and the timer stops.
  Release(3);
  EXPECT_EQ(Clicks, 0);
  EXPECT_FALSE(FButton->RepeatTimer()->Enabled());

  Press(2);
  Release(2);
  // A press and release within the same half give one more down and the first click; the earlier
  // hold ended in the other half and gave none.
  EXPECT_EQ(Downs, "DDDDU");
  EXPECT_EQ(Clicks, 1);
}

TEST_F(UpDownButtonTest, HandlerCanStopTheRepeat) {
  Press(1);
  StopRepeat = true;
  // The stop takes effect only through the handler's answer, so this tick still adds its own U,
  // making "UU", and then the timer is switched off.
  Tick();
  EXPECT_EQ(Downs, "UU");
  EXPECT_FALSE(FButton->RepeatTimer()->Enabled());

  TEditButtonControlXo* plain = FButton;
  plain->SetStyle(ebsEllipsisXo);
  Release(1);
  Downs.clear();
  // Row 8 belongs to neither half of an up-down button, but with the ellipsis style the face is
  // one piece: the press counts as part 1 and is reported as the top.
  Press(8);
  EXPECT_EQ(plain->PressedPart(), 1);
  EXPECT_EQ(Downs, "U");
  EXPECT_FALSE(plain->RepeatTimer()->Enabled());
}

TEST_F(UpDownButtonTest, AlwaysDownKeepsTheButtonPressed) {
  FButton->SetStyle(ebsDropDownXo);
  // No mouse message is sent: the property alone puts the button down, and clearing it must also
  // return the group index to 0.
  FButton->SetAlwaysDown(true);
  EXPECT_TRUE(FButton->Down());
  EXPECT_EQ(FButton->PressedPart(), 1);
  EXPECT_EQ(FButton->GetButtonState(), kButtonStatePressed);
  FButton->SetAlwaysDown(false);
  EXPECT_FALSE(FButton->Down());
  EXPECT_EQ(FButton->GroupIndex(), 0);
  EXPECT_EQ(FButton->PressedPart(), 0);
  FButton->SetEnabled(false);
  EXPECT_EQ(FButton->GetButtonState(), kButtonStateDisabled);
}

// A focused editor with one visible extra button, recording its downs and
// clicks.
struct ExtraButtonTest : FocusedEditFixture<TDBEditXo> {
  void SetUp() override {
    FocusedEditFixture::SetUp();
    TEditButtonXo* button = Edit->EditButtons()->Add();
    button->SetVisible(true);
    button->OnDown = [this](TObject*, bool top, bool&, bool&) {
      Downs.push_back(top ? 'U' : 'D');
      Times.push_back(Clock.elapsed());
    };
    button->OnClick = [this](TObject*, bool&) { ++Clicks; };
    Application->ProcessMessages();
    // Started last, so setting up is not counted; the tests compare differences between the
    // recorded times.
    Clock.start();
  }
  QElapsedTimer Clock;
  std::string Downs;
  std::vector<qint64> Times;
  Integer Clicks = 0;
};

// The extra button as an up-down pair held with the real pointer: the lower
// half fires at the press, again after at least 400 ms and then on; moved
// into the upper half the repeat pauses, and the release there fires
// neither the upper half nor a click.
TEST_F(ExtraButtonTest, HeldLowerHalfRepeatsAndPausesInTheUpperHalf) {
  Edit->EditButtons()->Items(0)->SetStyle(ebsUpDownXo);
  Application->ProcessMessages();
  ASSERT_EQ(Edit->ButtonControlCount(), 2);
  TEditButtonControlXo* control = Edit->ButtonControl(1);
  ASSERT_TRUE(control->Visible());
  const Integer h = control->Height();
  QWidget* window = Form->Handle();
  // Turns a row of the button into a point of the form's window, which is where the system events
  // are delivered.
  auto at = [&](Integer y) {
    const TPoint p = control->ClientToScreen(Point(control->Width() / 2, y));
    return window->mapFromGlobal(QPoint(p.X, p.Y));
  };
  SystemMouse(window, QEvent::MouseButtonPress, at(h - 3));
  ASSERT_TRUE(WaitUntil("three downs of the held lower half", [&] { return Downs.size() >= 3; }));
  // Only the first three are compared, since further repeats may have arrived before the wait
  // noticed the third.
  EXPECT_EQ(Downs.substr(0, 3), "DDD");
  // The window system's timers may fire up to 5 % early, and the clock
  // counts whole milliseconds.
  EXPECT_GE(Times[1] - Times[0], 370) << "the first repeat came early";

  SystemMouse(window, QEvent::MouseMove, at(1));
  Application->ProcessMessages();
  // Counted after the move has been processed, so a repeat that came before it is not blamed on
  // the pause. The 500 ms that follow would hold about five repeats at the 100 ms interval.
  const std::size_t paused = Downs.size();
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 500)
    Application->ProcessMessages();
  EXPECT_EQ(Downs.size(), paused) << "the repeat went on outside the pressed half";
  SystemMouse(window, QEvent::MouseButtonRelease, at(1));
  Application->ProcessMessages();
  EXPECT_EQ(Downs.find('U'), std::string::npos);
  EXPECT_EQ(Clicks, 0);
}

// The top left pixel of colour in the picture, or (-1, -1).
QPoint FirstPixelOf(const QImage& picture, QColor colour) {
  // Scans row by row for an exact colour match, so for a filled square the result is its top left
  // corner.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixelColor(x, y) == colour)
        return {x, y};
  return {-1, -1};
}

// An editor's extra glyph button drawn from an image list: the normal
// image centred, the pressed one while the pointer holds it down, moved one
// pixel right and down.
TEST_F(ExtraButtonTest, AnImageButtonShowsItsImagePerState) {
  TImageList images(8, 8);
  // Red becomes image 0 and lime image 1; clLime is the same colour as Qt::green, which the checks
  // look for.
  for (TColor colour : {clRed, clLime}) {
    TBitmap square;
    square.SetSize(8, 8);
    square.Canvas()->Brush()->SetColor(colour);
    square.Canvas()->FillRect(Rect(0, 0, 8, 8));
    images.Add(&square, nullptr);
  }
  TEditButtonXo* button = Edit->EditButtons()->Items(0);
  button->SetStyle(ebsGlyphXo);
  button->SetWidth(20);
  button->Images()->SetNormalImages(&images);
  // Only an index is given for the pressed state, so its picture comes from the normal list.
  button->Images()->SetPressedIndex(1);
  Application->ProcessMessages();
  TEditButtonControlXo* control = Edit->ButtonControl(1);
  TWinControl* parent = control->Parent();
  ASSERT_TRUE(ShownOnScreen(parent, "the image button"));
  // The button's own place in what its parent shows.
  auto shown = [&] {
    // Takes a new picture at each call, so the wait below sees the button as it is repainted.
    return OnScreen(parent).copy(control->Left(), control->Top(), control->Width(),
                                 control->Height());
  };
  const QPoint normal = FirstPixelOf(shown(), QColor(Qt::red));
  ASSERT_NE(normal, QPoint(-1, -1)) << "the normal image is not on screen";
  // Centring uses whole pixels: a button 20 wide puts the 8 pixel image at x = (20 - 8) / 2 = 6.
  EXPECT_EQ(normal, QPoint((control->Width() - 8) / 2, (control->Height() - 8) / 2));

  QWidget* window = Form->Handle();
  const TPoint middle = control->ClientToScreen(Point(control->Width() / 2, control->Height() / 2));
  const QPoint at = window->mapFromGlobal(QPoint(middle.X, middle.Y));
  SystemMouse(window, QEvent::MouseButtonPress, at);
  Application->ProcessMessages();
  ASSERT_TRUE(WaitUntil("the pressed image", [&] {
    return FirstPixelOf(shown(), QColor(Qt::green)) != QPoint(-1, -1);
  }));
  EXPECT_EQ(FirstPixelOf(shown(), QColor(Qt::green)), normal + QPoint(1, 1));
  SystemMouse(window, QEvent::MouseButtonRelease, at);
  Application->ProcessMessages();
  // The image list is local to this test while the button lives on in the fixture, so the link is
  // cut before the list is destroyed.
  button->Images()->SetNormalImages(nullptr);
}

// A disabled extra button takes no press and no click from the pointer,
// and takes them again once enabled.
TEST_F(ExtraButtonTest, ADisabledButtonIgnoresThePointer) {
  TEditButtonXo* button = Edit->EditButtons()->Items(0);
  button->SetEnabled(false);
  Application->ProcessMessages();
  TEditButtonControlXo* control = Edit->ButtonControl(1);
  EXPECT_EQ(control->GetButtonState(), kButtonStateDisabled);
  QWidget* window = Form->Handle();
  const TPoint middle = control->ClientToScreen(Point(control->Width() / 2, control->Height() / 2));
  const QPoint at = window->mapFromGlobal(QPoint(middle.X, middle.Y));
  SystemClick(window, at);
  Application->ProcessMessages();
  EXPECT_EQ(Downs, "");
  EXPECT_EQ(Clicks, 0);
  button->SetEnabled(true);
  Application->ProcessMessages();
  // The same point is clicked again, so the enabled state is all that differs. A button with a
  // single face reports its down as the top, hence "U".
  SystemClick(window, at);
  Application->ProcessMessages();
  EXPECT_EQ(Downs, "U");
  EXPECT_EQ(Clicks, 1);
}
}  // namespace
