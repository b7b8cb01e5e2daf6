// What the user sets in the designer shown modally comes back when it is
// shown again: the zoom typed into the zoom box, the units picked with a
// double click on the status bar, toolbars shown and hidden from the View
// menu, the grid switched off with its button.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "report/designer/ktxDesgn.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class DesignerSettingsTest : public ModalDesignerFixture {};

// View, Toolbars (Return opens its submenu), then the toolbar's entry.
void ToggleToolbar(TktxDesignerForm* form, TAction* toolbar) {
  ChooseFromMenu(form, form->ViewMI, form->ToolbarsCmd);
  for (Integer i = 0; i < 10 && TrackedMenuItem() && TrackedMenuItem()->Action() != toolbar; ++i)
    UserKey(Qt::Key_Down);
  ASSERT_NE(TrackedMenuItem(), nullptr);
  ASSERT_EQ(TrackedMenuItem()->Action(), toolbar);
  UserKey(Qt::Key_Return);
}

TEST_F(DesignerSettingsTest, WhatTheUserSetComesBackInTheNextOpening) {
  Design([](TktxDesignerForm* form) {
    TComboBox* zoom = form->ScaleCB();
    UserClick(zoom, zoom->Width() / 2, zoom->Height() / 2);
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("150");
    UserKey(Qt::Key_Return);
    EXPECT_NEAR(form->Scale(), 1.5, 1e-9) << "the typed zoom was not taken";

    TStatusBar* bar = form->StatusBar();
    UserDoubleClickPress(bar, 10, 5);
    UserMouse(bar, QEvent::MouseButtonRelease, 10, 5);
    EXPECT_EQ(form->Units, duInches);

    ASSERT_TRUE(form->BoldB->Parent()->Visible());
    ToggleToolbar(form, form->TextTBCmd);
    EXPECT_FALSE(form->BoldB->Parent()->Visible());
    ToggleToolbar(form, form->AlignTBCmd);
    EXPECT_TRUE(form->AlignTB->Visible());

    ASSERT_TRUE(form->ShowGrid);
    UserClick(form->ShowGridB);
    EXPECT_FALSE(form->ShowGrid);
  });
  Design([](TktxDesignerForm* form) {
    EXPECT_NEAR(form->Scale(), 1.5, 1e-9);
    EXPECT_EQ(form->ScaleCB()->Caption(), "150%");
    EXPECT_EQ(form->Units, duInches);
    EXPECT_EQ(form->StatusBar()->Panels()->Items(0)->Text(), "Дюймы"_a);
    EXPECT_FALSE(form->BoldB->Parent()->Visible()) << "the hidden toolbar came back";
    EXPECT_TRUE(form->AlignTB->Visible()) << "the shown toolbar stayed hidden";
    EXPECT_FALSE(form->ShowGrid);
    EXPECT_FALSE(form->ShowGridB->Down());
  });
}

}  // namespace
