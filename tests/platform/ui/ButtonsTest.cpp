/*
 * Drives push buttons, check boxes, radio buttons, speed buttons and an up-down pair through real
 * input, then reads their state back. Mouse clicks are posted as window messages and pumped at
 * once, while keys go through PressKey. Input for a modal form has to be queued with PostInput
 * from OnShow, because ShowModal does not return until the form closes. Each test builds its own
 * form and makes it the owner of its controls, so tests share no state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "RenderHelper.h"
#include "UiTestControls.h"
#include "platform/runtime/FormatSettings.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Edits.h"

namespace {

// Both messages are queued first and then handled by ProcessMessages, so the effect of the click
// is complete when the function returns. The coordinates are relative to the window passed in.
void Click(TWinControl* window, Integer x, Integer y) {
  PostMessage(window->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
  PostMessage(window->Handle(), WM_LBUTTONUP, 0, MakeLParam(x, y));
  Application->ProcessMessages();
}

}  // namespace

TEST(ButtonsTest, DefaultLookFollowsTheFocusAndEnterEscapeClose) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  auto* ok = new TButton(form.get());
  ok->SetParent(form.get());
  ok->SetTop(40);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto* other = new TButton(form.get());
  other->SetParent(form.get());
  other->SetBounds(90, 40, 75, 25);
  auto* cancel = new TButton(form.get());
  cancel->SetParent(form.get());
  cancel->SetBounds(170, 40, 75, 25);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  int otherClicks = 0;
  other->OnClick = [&](TObject*) { ++otherClicks; };
  form->Show();
  edit->SetFocus();
  EXPECT_TRUE(ok->Active());
  // A focused button takes the default look and Enter from the default one.
  other->SetFocus();
  EXPECT_TRUE(other->Active());
  EXPECT_FALSE(ok->Active());
  // Enter has to reach the focused button instead of ok: its click counter moves, and the form's
  // result stays mrNone because this button has no modal result. A press of ok would have left
  // mrOk.
  PressKey(VK_RETURN);
  EXPECT_EQ(otherClicks, 1);
  EXPECT_EQ(form->ModalResult(), mrNone);
  PressKey(VK_SPACE);
  EXPECT_EQ(otherClicks, 2);
  edit->SetFocus();
  EXPECT_TRUE(ok->Active());
  // The reply is a set of flags, so it is masked before the comparison; other bits may be set as
  // well.
  EXPECT_EQ(ok->Perform(WM_GETDLGCODE) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);

  // In a modal loop Enter and Escape close the form with the buttons'
  // results; a mouse click on a button does the same. The user acts once
  // the form is up.
  struct Case {
    std::function<void()> act;
    TModalResult expected;
  };
  const Case cases[] = {
      {[] { PressKey(VK_RETURN); }, mrOk},
      {[] { PressKey(VK_ESCAPE); }, mrCancel},
      {[&] { ClickAt(cancel->Handle(), 10, 10); }, mrCancel},
  };
  for (const Case& c : cases) {
    bool done = false;
    // Show above left the form visible. It is hidden before each pass so that ShowModal brings it
    // up afresh and OnShow runs.
    form->Hide();
    if (XInputActive())
      XInputWindowWithdrawn(SystemWindowOf(form->Handle()));
    // The flag lets OnShow act once per pass, even if it fires again. The action is queued and not
    // run here, since the modal loop that must receive it has not started yet. Capturing done and
    // c by reference works because ShowModal returns before either goes out of scope.
    form->OnShow = [&](TObject*) {
      if (done)
        return;
      done = true;
      // With the focus in the edit, Enter falls to the default button. A focused button would take
      // it instead and spoil the mrOk case.
      edit->SetFocus();
      PostInput(c.act);
    };
    EXPECT_EQ(form->ShowModal(), c.expected);
  }
}

TEST(ButtonsTest, CheckBoxesAndRadioButtonsToggleByMouseAndKeyboard) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* check = new TCheckBox(form.get());
  check->SetParent(form.get());
  check->SetCaption("&Метка"_a);
  auto* r1 = new TRadioButton(form.get());
  r1->SetParent(form.get());
  r1->SetTop(30);
  auto* r2 = new TRadioButton(form.get());
  r2->SetParent(form.get());
  r2->SetTop(60);
  int clicks = 0;
  check->OnClick = [&](TObject*) { ++clicks; };
  form->Show();

  Click(check, 5, 8);
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(check->Focused());
  PressKey(VK_SPACE);
  EXPECT_EQ(check->State(), cbUnchecked);
  check->SetAllowGrayed(true);
  PressKey(VK_SPACE);
  EXPECT_EQ(check->State(), cbGrayed);
  PressKey(VK_SPACE);
  EXPECT_EQ(check->State(), cbChecked);
  // One click for each change so far: the mouse (checked), then Space three times (unchecked,
  // grayed, checked). The grayed state joins the cycle once AllowGrayed is set.
  EXPECT_EQ(clicks, 4);
  // Setting Checked from code clicks too; a release outside does not toggle.
  check->SetChecked(false);
  EXPECT_EQ(clicks, 5);
  // Click cannot be used here, as the press and the release need different points: x 5 is on the
  // box, x 500 is beyond it.
  PostMessage(check->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 8));
  PostMessage(check->Handle(), WM_LBUTTONUP, 0, MakeLParam(500, 8));
  Application->ProcessMessages();
  EXPECT_FALSE(check->Checked());

  Click(r1, 5, 8);
  EXPECT_TRUE(r1->Checked());
  Click(r2, 5, 8);
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
  // Checking from code clears the other button under the same parent, just as a click does.
  r1->SetChecked(true);
  EXPECT_FALSE(r2->Checked());
}

TEST(ButtonsTest, SpeedButtonGroupsAndGlyphs) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  TSpeedButton* b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = new TSpeedButton(form.get());
    b[i]->SetParent(form.get());
    b[i]->SetBounds(i * 30, 0, 25, 25);
    // The first two buttons form group 1; the third has index 0 and belongs to no group. They
    // start at x 0, 30 and 60, so clicks on the form at x 5, 35 and 65 hit them in turn.
    b[i]->SetGroupIndex(i < 2 ? 1 : 0);
  }
  int clicks = 0;
  b[0]->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  Click(form.get(), 5, 5);
  EXPECT_TRUE(b[0]->Down());
  EXPECT_EQ(clicks, 1);
  Click(form.get(), 35, 5);
  EXPECT_TRUE(b[1]->Down());
  EXPECT_FALSE(b[0]->Down());
  // Without AllowAllUp the down button stays down; with it, it comes up.
  Click(form.get(), 35, 5);
  EXPECT_TRUE(b[1]->Down());
  // The setting is shared by the group: it is set on one button and read back from the other.
  b[1]->SetAllowAllUp(true);
  EXPECT_TRUE(b[0]->AllowAllUp());
  Click(form.get(), 35, 5);
  EXPECT_FALSE(b[1]->Down());
  // A button outside groups never stays down.
  Click(form.get(), 65, 5);
  b[2]->SetDown(true);
  EXPECT_FALSE(b[2]->Down());

  // A glyph of two images: the second shows while disabled.
  TBitmap glyph(32, 16);
  // The bitmap holds two 16 by 16 images side by side, a black square in the left one and a red
  // square at the same place in the right one.
  glyph.Canvas()->Brush()->SetColor(clWhite);
  glyph.Canvas()->FillRect(Rect(0, 0, 32, 16));
  glyph.Canvas()->Brush()->SetColor(clBlack);
  glyph.Canvas()->FillRect(Rect(4, 4, 12, 12));
  glyph.Canvas()->Brush()->SetColor(clRed);
  glyph.Canvas()->FillRect(Rect(20, 4, 28, 12));
  b[2]->SetGlyph(&glyph);
  b[2]->SetNumGlyphs(2);
  b[2]->SetFlat(true);
  QImage shot = RenderControl(form.get());
  // The point (72, 12) is the middle of the third button, which spans x 60 to 85 and y 0 to 25, so
  // it falls inside the square of whichever image is drawn.
  EXPECT_EQ(shot.pixelColor(72, 12), QColor(Qt::black));
  b[2]->SetEnabled(false);
  shot = RenderControl(form.get());
  EXPECT_EQ(shot.pixelColor(72, 12), QColor(Qt::red));
  // Clearing the glyph empties the same bitmap that Glyph() handed out.
  TBitmap* held = b[2]->Glyph();
  b[2]->SetGlyph(nullptr);
  EXPECT_EQ(b[2]->Glyph(), held);
  EXPECT_TRUE(held->Empty());
}

TEST(ButtonsTest, UpDownStepsItsAssociate) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 80, 21);
  auto* updown = new TUpDown(form.get());
  updown->SetMin(1);
  updown->SetMax(1000);
  // No parent or position is given to the up-down. The association supplies both, putting it at
  // the edit's right edge, and SetPosition then writes the number into the edit.
  updown->SetAssociate(edit);
  updown->SetPosition(999);
  std::vector<TUDBtnType> clicks;
  updown->OnClick = [&](TObject*, TUDBtnType b) { clicks.push_back(b); };
  form->Show();
  EXPECT_EQ(updown->Parent(), form.get());
  EXPECT_EQ(updown->Left(), edit->Left() + edit->Width());
  EXPECT_EQ(edit->Text(), "999");
  Click(updown, 5, 2);
  EXPECT_EQ(updown->Position(), 1000);
  // The expected text is built with the current separator, so the check does not depend on the
  // locale.
  EXPECT_EQ(edit->Text(), "1" + AnsiString(1, FormatSettings.ThousandSeparator) + "000");
  Click(updown, 5, 2);
  EXPECT_EQ(updown->Position(), 1000);
  // The associate's text is read back; its arrow keys step.
  edit->SetText("7");
  edit->SetFocus();
  PressKey(VK_DOWN);
  EXPECT_EQ(updown->Position(), 6);
  EXPECT_EQ(edit->Text(), "6");
  updown->SetWrap(true);
  updown->SetPosition(1);
  PressKey(VK_DOWN);
  EXPECT_EQ(updown->Position(), 1000);
  // Clicks are reported even when the position cannot move: the second btNext came at the maximum
  // of 1000. The two btPrev are the Down keys, from 7 to 6 and from 1 round to 1000. Positions set
  // in code add nothing.
  EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btNext, btPrev, btPrev}));
  // Wrapping is still on, so an allowed Up would leave 1000; the refusal keeps it there.
  updown->OnChanging = [](TObject*, bool& allow) { allow = false; };
  PressKey(VK_UP);
  EXPECT_EQ(updown->Position(), 1000);
}

// The units of a dialog, shown with the second one chosen: the choice
// stays as shown, whichever of the group takes the focus with the form or
// from code; the arrow keys move the focus and the choice together.
TEST(ButtonsTest, ARadioButtonChecksWithTheFocusOnlyFromTheArrowKeys) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* centimetres = new TRadioButton(form.get());
  centimetres->SetParent(form.get());
  auto* inches = new TRadioButton(form.get());
  inches->SetParent(form.get());
  inches->SetTop(30);
  auto* pixels = new TRadioButton(form.get());
  pixels->SetParent(form.get());
  pixels->SetTop(60);
  auto* ok = new TButton(form.get());
  ok->SetParent(form.get());
  ok->SetTop(90);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  // Enter is queued before the modal loop runs and presses the default button, which ends
  // ShowModal with mrOk.
  form->OnShow = [&](TObject*) {
    inches->SetChecked(true);
    PostInput([] { PressKey(VK_RETURN); });
  };
  TWinControl* focusedOnShow = nullptr;
  // The focus is noted at activation, because after ShowModal returns it could no longer be read
  // from the open form.
  form->OnActivate = [&](TObject*) { focusedOnShow = form->ActiveControl(); };
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(focusedOnShow, centimetres) << "the group's first button takes the focus";
  EXPECT_FALSE(centimetres->Checked());
  EXPECT_TRUE(inches->Checked());

  // Without clearing the handler, the second Show would check inches again and queue another
  // Enter.
  form->OnShow = nullptr;
  form->Show();
  pixels->SetFocus();
  EXPECT_TRUE(pixels->Focused());
  EXPECT_TRUE(inches->Checked());
  // The focus starts on pixels while inches is checked. The first Up brings the focus to the
  // checked button, and the second moves both to centimetres.
  PressKey(VK_UP);
  EXPECT_TRUE(inches->Focused());
  PressKey(VK_UP);
  EXPECT_TRUE(centimetres->Focused());
  EXPECT_TRUE(centimetres->Checked());
  EXPECT_FALSE(inches->Checked());
  PressKey(VK_DOWN);
  EXPECT_TRUE(inches->Checked());
  EXPECT_FALSE(centimetres->Checked());
}
