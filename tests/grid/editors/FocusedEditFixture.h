// A data-aware editor focused on a shown form, with a second editor below it
// for the focus to leave to.
#pragma once

#include "grid/editors/DBCtrlsXo.h"
#include "tests/platform/ui/ListsTestHelpers.h"

template <typename TEdit>
struct FocusedEditFixture : ListFormFixture {
  TEdit* Edit = nullptr;
  TDBEditXo* Other = nullptr;
  void SetUp() override {
    ListFormFixture::SetUp();
    Edit = Add<TEdit>(10, 10, 160, 22);
    Other = Add<TDBEditXo>(10, 60, 160, 22);
    Form->Show();
    Edit->SetFocus();
    Application->ProcessMessages();
  }
};
