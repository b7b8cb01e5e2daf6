// Shared pieces of the list-control tests: a shown form to put controls on
// and typing characters through the message queue.
#pragma once

#include <gtest/gtest.h>

#include "UiTestControls.h"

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

// Posts one WM_CHAR per character (Windows-1251 bytes) to the focused window.
inline void TypeText(const AnsiString& text) {
  for (char c : text)
    PostMessage(GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
  Application->ProcessMessages();
}

// A key pressed with Alt held (system key messages).
inline void PressAltKey(Word key) {
  HWND target = GetFocus();
  PostMessage(target, WM_SYSKEYDOWN, key, KF_ALTDOWN | 1);
  PostMessage(target, WM_SYSKEYUP, key, KF_ALTDOWN | KF_UP | 1);
  Application->ProcessMessages();
}
