// What reaches the controls from the keyboard and mouse as the window system
// delivers them: the text X gives with keys that type nothing, a key held
// down, and input aimed at disabled controls.
#include <gtest/gtest.h>

#include <memory>

#include "UiTestControls.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Edits.h"

namespace {

// Keys that type no character, whatever text the window system gives them
// (X gives Delete "\x7f", Ctrl+1 "1"), in the edit boxes that type what
// comes as characters.
TEST(WindowSystemKeysTest, KeysWithoutCharactersTypeNothing) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetClientSize(300, 120);
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 200, 24);
  auto* combo = new TComboBox(form.get());
  combo->SetParent(form.get());
  combo->SetBounds(10, 50, 200, 24);
  form->Show();
  struct Case {
    TWinControl* control;
    const char* name;
  };
  const Case controls[] = {{edit, "edit"}, {combo, "combo box"}};
  for (const Case& c : controls) {
    SCOPED_TRACE(c.name);
    c.control->SetFocus();
    TypeOnKeys(QStringLiteral("счёт 12"));
    PressKey(VK_HOME);
    PressKey(VK_DELETE);
    PressKey('1', TShiftState{ssCtrl});
    PressKey('1', TShiftState{ssCtrl, ssShift});
    PressKey(VK_END);
    PressKey(VK_BACK);
    EXPECT_EQ(c.control->Text(), "чёт 1"_a);
  }
}

// A key held down repeats as a key held down, not as one pressed again: a
// check box held with Space toggles once, when it is let go.
TEST(WindowSystemKeysTest, HeldSpaceTogglesACheckBoxOnce) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  auto* check = new TCheckBox(form.get());
  check->SetParent(form.get());
  check->SetCaption("Печать"_a);
  int clicks = 0;
  check->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  check->SetFocus();
  SystemKeyHeld(check->Handle(), Qt::Key_Space, 3, " ");
  Application->ProcessMessages();
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(clicks, 1);
}

// A disabled control takes no click: a check box keeps its state, a button
// runs nothing.
TEST(WindowSystemKeysTest, DisabledControlsIgnoreTheMouse) {
  std::unique_ptr<TForm> form(TCustomForm::Create<TForm>(nullptr));
  form->SetClientSize(300, 120);
  auto* check = new TCheckBox(form.get());
  check->SetParent(form.get());
  check->SetBounds(10, 10, 200, 20);
  check->SetCaption("с титульного листа"_a);
  auto* button = new TButton(form.get());
  button->SetParent(form.get());
  button->SetBounds(10, 50, 90, 25);
  button->SetCaption("Сохранить"_a);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  check->SetEnabled(false);
  button->SetEnabled(false);
  form->Show();
  ClickAt(check->Handle(), 8, 10);
  ClickAt(button->Handle(), 45, 12);
  EXPECT_FALSE(check->Checked());
  EXPECT_EQ(clicks, 0);
}

}  // namespace
