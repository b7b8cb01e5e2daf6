// The object inspector of the designer shown modally, used as its user
// does: rows reached with the keys, values typed (a wrong one, a number
// with ",", Cyrillic text), the editing keys inside the value, a click on
// the page while a value is being typed, the dialog button of a row and its
// dialog cancelled and then confirmed, and the drop-down button clicked a
// second time.
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditFrame.h"
#include "report/designer/ktxInsp.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxView.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class InspectorTest : public ModalDesignerFixture {
 protected:
  static Integer Row(TktxObjectInspector* inspector, const AnsiString& name) {
    for (Integer i = 0; i < inspector->RowCount(); ++i)
      if (inspector->RowName(i) == name)
        return i;
    return -1;
  }
};

TEST_F(InspectorTest, AWrongValueIsRefusedAndTheNextOneTakesCommasAndPoints) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Left");
    const AnsiString before = inspector->Edit1->Text();
    UserType("abc");
    TDialogAnswer ok;
    ok.Result = mrOk;
    AnswerNextDialog(ok);
    UserKey(Qt::Key_Return);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "no message for a wrong value";
    EXPECT_EQ(LastShownDialog().Caption, "Информация"_a);
    EXPECT_EQ(Sum->Left(), 200);
    EXPECT_EQ(inspector->Edit1->Text(), before);
    EXPECT_FALSE(form->Modified);

    // The value typed next replaces the whole text shown again.
    UserType("1,5");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(inspector->RowValue(inspector->SelectedRow()), "1,50");
    EXPECT_NE(Sum->Left(), 200);
    EXPECT_TRUE(form->Modified);
    const Extended oneAndHalf = Sum->Left();
    UserType("3.0");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(inspector->RowValue(inspector->SelectedRow()), "3");
    EXPECT_NEAR(Sum->Left(), oneAndHalf * 2, 0.01);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

TEST_F(InspectorTest, CyrillicTextAndTheEditingKeysStayInTheValue) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Hint");
    UserTypeText(QStringLiteral("Итог за год"));
    // The keys the page also knows act on the text being typed only.
    UserKey(Qt::Key_Left);
    UserKey(Qt::Key_Left);
    UserKey(Qt::Key_Delete);
    UserKey(Qt::Key_Backspace);
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Right, Qt::ShiftModifier);
    UserKey(Qt::Key_Home, Qt::ShiftModifier);
    UserKey(Qt::Key_C, Qt::ControlModifier);
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(inspector->Edit1->Text(), "Итог за дИтог за д"_a);
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "a key deleted or cut the memo";
    EXPECT_EQ(Sum->Left(), 200) << "an arrow key moved the memo";
    EXPECT_EQ(form->SelectedCount(), 1);
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->Hint, "Итог за дИтог за д"_a);

    // Ctrl+Z undoes the typing, not the change made to the memo before.
    UserTypeText(QStringLiteral("Сумма"));
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->Hint, "Итог за дИтог за д"_a);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

TEST_F(InspectorTest, AClickOnThePageTakesTheValueBeingTypedForItsObject) {
  auto* other = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  ASSERT_NE(other, nullptr);
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ClickValue(inspector, "CharSpacing");
    UserType("5");
    ClickOn(form->Workspace(), other, 20, 10);
    ASSERT_EQ(form->SelectedCount(), 1);
    EXPECT_EQ(Sum->CharSpacing, 5) << "the typed value was lost";
    EXPECT_EQ(other->CharSpacing, 0) << "the typed value went to the memo clicked";
    EXPECT_EQ(inspector->RowValue(inspector->SelectedRow()), "0");
    EXPECT_TRUE(form->Modified);
  });
}

TEST_F(InspectorTest, TheFrameDialogCancelledChangesNothingAndConfirmedApplies) {
  for (const bool confirm : {false, true}) {
    if (HasFailure())
      break;
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    Integer shown = 0;
    ModalWatcher<TktxFrameEditorForm> frameEditor([&](TktxFrameEditorForm* dialog) {
      ++shown;
      EXPECT_FALSE(dialog->FrameTopB->Down());
      UserClick(dialog->FrameAllB);
      EXPECT_TRUE(dialog->FrameTopB->Down());
      UserClick(dialog->FrameTopB);
      EXPECT_FALSE(dialog->FrameTopB->Down());
      UserClick(confirm ? dialog->OkB : dialog->CancelB);
    });
    Design([&](TktxDesignerForm* form) {
      TktxObjectInspector* inspector = form->Inspector();
      GoToRow(inspector, "Frame");
      ASSERT_TRUE(inspector->EditPanel->Visible());
      UserClick(inspector->EditBtn);
      EXPECT_EQ(shown, 1);
      EXPECT_EQ(form->Modified, confirm);
      EXPECT_EQ(Sum->Frame()->Typ.Bits().to_ulong(), confirm ? 0b1011u : 0u);
      EXPECT_TRUE(inspector->Edit1->Focused());
      EXPECT_EQ(form->ModalResult(), mrNone);
    });
  }
}

// The frame editor opened from the inspector shows each of its row labels
// beside its tool bar, none under one.
TEST_F(InspectorTest, TheFrameEditorsLabelsStandClearOfItsToolBars) {
  std::vector<AnsiString> hidden;
  Integer labels = 0;
  ModalWatcher<TktxFrameEditorForm> frameEditor([&](TktxFrameEditorForm* dialog) {
    for (Integer i = 0; i < dialog->ControlCount(); ++i) {
      auto* label = dynamic_cast<TLabel*>(dialog->Controls(i));
      if (!label || !label->Visible())
        continue;
      ++labels;
      const TRect l = label->BoundsRect();
      for (Integer j = 0; j < dialog->ControlCount(); ++j) {
        auto* bar = dynamic_cast<TToolBar*>(dialog->Controls(j));
        if (!bar || !bar->Visible())
          continue;
        const TRect b = bar->BoundsRect();
        if (l.Left < b.Right && b.Left < l.Right && l.Top < b.Bottom && b.Top < l.Bottom)
          hidden.push_back(label->Caption());
      }
    }
    UserClick(dialog->CancelB);
  });
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Frame");
    UserClick(inspector->EditBtn);
    EXPECT_EQ(frameEditor.Count(), 1);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
  EXPECT_EQ(labels, 4);
  EXPECT_EQ(hidden, std::vector<AnsiString>{});
}

TEST_F(InspectorTest, TheDropDownButtonClickedAgainClosesTheList) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ClickValue(inspector, "HAlign");
    UserClick(inspector->ComboBtn);
    ASSERT_NE(OpenPopup<TListBox>(), nullptr);
    UserMouse(inspector->ComboBtn, QEvent::MouseMove, 5, 5);
    UserClick(inspector->ComboBtn);
    Application->ProcessMessages();
    EXPECT_EQ(OpenPopup<TListBox>(), nullptr) << "the second click opened the list again";
    EXPECT_EQ(Sum->HAlign, haLeft);
    EXPECT_TRUE(inspector->Edit1->Focused());
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A wrong value left by a click on the page: the message once, the old
// value kept, the memo clicked picked and not dragged by the pointer's
// later moves.
TEST_F(InspectorTest, AWrongValueLeftByAClickOnThePageIsRefusedOnce) {
  auto* other = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  ASSERT_NE(other, nullptr);
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Left");
    UserType("abc");
    TDialogAnswer ok;
    ok.Result = mrOk;
    AnswerNextDialog(ok);
    AnswerNextDialog(ok);
    const Integer x = Integer(other->AbsLeft()) + 20, y = Integer(other->AbsTop()) + 10;
    ClickOn(form->Workspace(), other, 20, 10);
    EXPECT_EQ(PendingDialogAnswers(), 1) << "the wrong value was not refused once";
    ClearDialogAnswers();
    EXPECT_EQ(Sum->Left(), 200);
    EXPECT_EQ(form->FirstSelected(), other);
    const Extended left = other->Left(), top = other->Top();
    for (Integer step = 1; step <= 4; ++step)
      UserMouse(form->Workspace(), QEvent::MouseMove, x + step * 15, y + step * 8);
    EXPECT_EQ(other->Left(), left) << "the memo follows the pointer";
    EXPECT_EQ(other->Top(), top);
    EXPECT_FALSE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Names: a duplicate is refused with its message, a new one is taken and
// shown in the object list, from which another object is then picked.
TEST_F(InspectorTest, ANameIsCheckedAndTheObjectListPicksByTheMouse) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Name");
    UserType("Memo2");
    TDialogAnswer ok;
    ok.Result = mrOk;
    AnswerNextDialog(ok);
    UserKey(Qt::Key_Return);
    EXPECT_EQ(PendingDialogAnswers(), 0) << "a duplicate name was taken without a word";
    EXPECT_EQ(Sum->Name(), "Memo1");
    EXPECT_EQ(inspector->Edit1->Text(), "Memo1");

    UserType("Total");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->Name(), "Total");
    EXPECT_EQ(inspector->ObjectsCB->Text(), "Total: TktxMemoView");

    // The object list opened with a click, Memo2 chosen with the keys.
    UserClick(inspector->ObjectsCB);
    ASSERT_TRUE(inspector->ObjectsCB->DroppedDown());
    const Integer memo2 = inspector->ObjectsCB->Items()->IndexOf("Memo2: TktxMemoView");
    ASSERT_GE(memo2, 0);
    UserKey(Qt::Key_Home);
    for (Integer i = 0; i < memo2; ++i)
      UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Return);
    Application->ProcessMessages();
    EXPECT_EQ(form->FirstSelected(), Report.FindObject("Memo2"));
    EXPECT_EQ(form->SelectedCount(), 1);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A class row opened with a click on its box, a sub-row typed into; the
// row stays open for the next edit.
TEST_F(InspectorTest, ASubPropertyIsTypedIntoAndTheRowStaysOpen) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Font");
    const Integer font = inspector->SelectedRow();
    UserClick(inspector->PB, 5, font * inspector->RowHeight() + 4);
    const Integer size = Row(inspector, "Size");
    ASSERT_GT(size, font) << "the font row did not open";
    for (Integer i = font; i < size; ++i)
      UserKey(Qt::Key_Down);
    ASSERT_EQ(inspector->SelectedRow(), size);
    UserType("14");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->Font()->Size(), 14);
    EXPECT_EQ(Row(inspector, "Size"), size) << "the font row closed";
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Up);
    UserType("9");
    UserKey(Qt::Key_Up);
    EXPECT_EQ(Sum->Font()->Size(), 9);
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The page picked on an empty spot, its font size typed into the inspector:
// the band and the texts in it that take their parent's font show the new
// size.
TEST_F(InspectorTest, APagesFontSizeReachesTheTextsOfItsBands) {
  Design([&](TktxDesignerForm* form) {
    TktxComponent* band = Sum->Parent();
    TktxComponent* page = band->Parent();
    ASSERT_TRUE(Sum->ParentFont());
    ClickOn(form->Workspace(), page, 300, 300);
    ASSERT_EQ(form->FirstSelected(), page);
    TktxObjectInspector* inspector = form->Inspector();
    GoToRow(inspector, "Font");
    const Integer font = inspector->SelectedRow();
    UserClick(inspector->PB, 5, font * inspector->RowHeight() + 4);
    const Integer size = Row(inspector, "Size");
    ASSERT_GT(size, font) << "the font row did not open";
    for (Integer i = font; i < size; ++i)
      UserKey(Qt::Key_Down);
    UserType("16");
    UserKey(Qt::Key_Return);
    EXPECT_EQ(page->Font()->Size(), 16);
    EXPECT_EQ(band->Font()->Size(), 16);
    EXPECT_EQ(Sum->Font()->Size(), 16) << "the text in the band kept its old font";
  });
}

}  // namespace
