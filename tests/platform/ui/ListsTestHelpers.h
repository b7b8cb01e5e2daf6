// Shared pieces of the list-control tests: a shown form to put controls on
// and typing characters as the window system gives them.
#pragma once

#include <gtest/gtest.h>

#include "UiTestControls.h"
#include "platform/runtime/CodePages.h"

struct ListFormFixture : testing::Test {
  TForm* Form = nullptr;
  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Form->SetClientSize(420, 320);
    Form->Font()->SetName("DejaVu Sans");
    Form->Font()->SetHeight(-12);
  }
  void TearDown() override { delete Form; }
  template <typename T>
  T* Add(Integer l, Integer t, Integer w, Integer h, TWinControl* parent = nullptr) {
    T* c = new T(Form);
    c->SetParent(parent ? parent : Form);
    c->SetBounds(l, t, w, h);
    return c;
  }
};

// Types text (Windows-1251) character by character on the focused window,
// each as a key that only gives its character.
inline void TypeText(const AnsiString& text) {
  for (char c : text)
    if (HWND target = GetFocus())
      SystemKeyEvent(target, QTest::Click, Qt::Key_unknown, Qt::NoModifier,
                     ToQString(AnsiString(1, c)));
  Application->ProcessMessages();
}

// A key pressed with Alt held (system key messages).
inline void PressAltKey(Word key) {
  PressKey(key, {ssAlt});
}
