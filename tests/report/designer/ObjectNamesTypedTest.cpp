// Names of a template's objects as the author types them into the object
// inspector of the designer, shown modally: a name another object has is
// refused with the report's message and the old one stays; a change of
// letter case alone changes nothing; a free name is taken.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxInsp.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class ObjectNamesInTheInspector : public ModalDesignerFixture {
 protected:
  void TearDown() override {
    ClearDialogAnswers();
    ModalDesignerFixture::TearDown();
  }
};

// From a row in sight, the arrow keys down to the row of the name (which
// lies below the inspector's fold).
void GoDownToRow(TktxObjectInspector* inspector, const AnsiString& name) {
  ClickValue(inspector, "CharSpacing");
  for (int step = 0; step < 100 && inspector->RowName(inspector->SelectedRow()) != name; ++step)
    UserKey(Qt::Key_Down);
  ASSERT_EQ(name, inspector->RowName(inspector->SelectedRow()));
  ASSERT_TRUE(inspector->Edit1->Focused());
}

}  // namespace

TEST_F(ObjectNamesInTheInspector, ATakenNameIsRefusedACaseChangeIgnoredAFreeNameTaken) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoDownToRow(inspector, "Name");
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      UserKey(Qt::Key_A, Qt::ControlModifier);
      UserType("Memo2");
      AnswerNextDialog(TDialogAnswer{mrOk});
      UserKey(Qt::Key_Return);
      EXPECT_EQ(0, PendingDialogAnswers()) << "no message for a taken name";
      EXPECT_NE(AnsiString::npos, LastShownDialog().Text.find("Повторяющееся имя"_a))
          << AnsiToUtf8(LastShownDialog().Text);
      EXPECT_EQ("Memo1", Sum->Name());
      EXPECT_EQ("Memo1", inspector->Edit1->Text()) << "the old name shown again";
    }

    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("MEMO1");
    UserKey(Qt::Key_Return);
    EXPECT_EQ("Memo1", Sum->Name()) << "a change of letter case alone";

    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType("Total");
    UserKey(Qt::Key_Return);
    EXPECT_EQ("Total", Sum->Name());
    EXPECT_EQ(Sum, Report.FindObject("total")) << "found ignoring case";
  });
}
