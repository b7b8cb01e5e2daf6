#include <gtest/gtest.h>

#include "platform/ui/Edits.h"
#include "report/engine/ktxHostForm.h"

namespace {

// Controls of dialog objects live on the hidden host form: it makes and
// drops their windows on request and lets them all go on release.
TEST(HiddenHostForm, HostsControlsAndReleasesThem) {
  TParentForm* form = GetHiddenHostForm();
  EXPECT_EQ(form, GetHiddenHostForm());
  EXPECT_TRUE(form->HandleAllocated());
  EXPECT_FALSE(form->Visible());

  TEdit first(nullptr);
  TEdit second(nullptr);
  first.SetParent(form);
  second.SetParent(form);
  form->Perform(CM_CREATEHOSTEDWINDOW, reinterpret_cast<WPARAM>(static_cast<TWinControl*>(&first)));
  EXPECT_TRUE(first.HandleAllocated());
  form->Perform(CM_DESTROYHOSTEDWINDOW,
                reinterpret_cast<WPARAM>(static_cast<TWinControl*>(&first)));
  EXPECT_FALSE(first.HandleAllocated());

  ReleaseHostedControls();
  EXPECT_EQ(0, form->ControlCount());
  EXPECT_EQ(nullptr, first.Parent());
  EXPECT_EQ(nullptr, second.Parent());
}

}  // namespace
