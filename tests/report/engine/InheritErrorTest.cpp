/*
 * Creates the inheritance error form without showing it and checks the state it starts in: its
 * texts, its client size, the preselected choice and the modal results by which a caller tells OK
 * from Cancel.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "report/engine/ktxInheritError.h"

namespace {

TEST(InheritErrorForm, ShowsTheResourceTextsWithDeleteChosen) {
  TktxInheritErrorForm form(nullptr);
  EXPECT_EQ("Ошибка наследования"_a, form.Caption());
  EXPECT_EQ(256, form.ClientWidth());
  EXPECT_EQ(152, form.ClientHeight());
  EXPECT_EQ("ОК"_a, form.OkB->Caption());
  EXPECT_EQ("Отмена"_a, form.CancelB->Caption());
  EXPECT_EQ("Удалить повторяющиеся объекты"_a, form.DeleteRB->Caption());
  EXPECT_TRUE(form.DeleteRB->Checked());
  EXPECT_FALSE(form.RenameRB->Checked());
  EXPECT_EQ(mrOk, form.OkB->ModalResult());
  EXPECT_EQ(mrCancel, form.CancelB->ModalResult());
}

}  // namespace
