// Values typed into the object inspector of the designer shown modally, as
// the user types them: sizes in centimetres with "," or "." as the decimal
// point, a text that is no number, Cyrillic dataset and field names, a
// dataset that does not exist.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Tabs.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class InspectorValuesTest : public ModalDesignerFixture {
 protected:
  // The row's value clicked, the inspector turned with the wheel until the
  // row is in sight.
  static void ClickRowValue(TktxObjectInspector* inspector, const AnsiString& name) {
    Integer row = -1;
    for (Integer i = 0; i < inspector->RowCount() && row < 0; ++i)
      if (inspector->RowName(i) == name)
        row = i;
    ASSERT_GE(row, 0) << name;
    TControlScrollBar* bar = inspector->Box->VertScrollBar();
    const Integer h = inspector->RowHeight();
    // The wheel turns what has the keyboard: a click on the first row's
    // value gives it to the inspector.
    if ((row + 1) * h - bar->Position() > inspector->Box->ClientHeight())
      UserClick(inspector->PB, inspector->SplitterPos() + 20, 4);
    for (Integer turn = 0;
         turn < 20 && (row + 1) * h - bar->Position() > inspector->Box->ClientHeight(); ++turn) {
      QWidget* box = inspector->Box->Handle();
      SystemWheel(box, QPoint(20, 20), -1);
      Application->ProcessMessages();
    }
    ASSERT_LE((row + 1) * h - bar->Position(), inspector->Box->ClientHeight()) << name;
    UserClick(inspector->PB, inspector->SplitterPos() + 20, row * h + 4);
  }
  static void Enter(TktxObjectInspector* inspector, const AnsiString& row, const AnsiString& text) {
    ClickRowValue(inspector, row);
    ASSERT_TRUE(inspector->Edit1->Focused()) << row;
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserType(text);
    UserKey(Qt::Key_Return);
  }
  static void AnswerOk(Integer count) {
    TDialogAnswer ok;
    for (Integer i = 0; i < count; ++i)
      AnswerNextDialog(ok);
  }
};

// Height in centimetres takes "," and "." alike; a text that is no number
// shows one message, keeps the value and the editor shows it again; moving
// on does not bring the message back.
TEST_F(InspectorValuesTest, ASizeInCentimetresTakesEitherPointAndRefusesWords) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    ASSERT_EQ(form->Units, duCM);
    const Extended cm = 96 / 2.54;
    struct TCase {
      const char* typed;
      Extended height;
    } cases[] = {{"1,5", 1.5 * cm}, {"0.75", 0.75 * cm}, {" 1 ", 1 * cm}};
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.typed);
      Enter(inspector, "Height", c.typed);
      EXPECT_NEAR(double(Sum->Height()), double(c.height), 1e-6);
      EXPECT_TRUE(form->Modified);
    }
    const Extended height = Sum->Height();
    form->SetModified(false);
    AnswerOk(2);
    Enter(inspector, "Height", "abc");
    EXPECT_EQ(PendingDialogAnswers(), 1) << "a word as a size showed no message";
    EXPECT_DOUBLE_EQ(double(Sum->Height()), double(height));
    EXPECT_FALSE(form->Modified) << "a refused value marked the report modified";
    EXPECT_EQ(inspector->Edit1->Text(), inspector->RowValue(inspector->SelectedRow()));
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_Up);
    EXPECT_EQ(PendingDialogAnswers(), 1) << "the message came again on moving on";
    EXPECT_DOUBLE_EQ(double(Sum->Height()), double(height));
    ClearDialogAnswers();
  });
}

// The dataset and the field typed in Cyrillic bind the memo: its text
// becomes [Клиенты."ИНН"]; a dataset name the report lacks is refused with
// "Неверное значение свойства" and the binding stays.
TEST_F(InspectorValuesTest, CyrillicDatasetAndFieldBindTheMemo) {
  Report.DataSets->Add(Clients);
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    Enter(inspector, "DataSet", "Клиенты"_a);
    EXPECT_EQ(Sum->DataSet(), Clients);
    Enter(inspector, "DataField", "ИНН"_a);
    EXPECT_EQ(Sum->DataField, "ИНН"_a);
    EXPECT_EQ(Sum->MemoText(), WideString(u"[Клиенты.\"ИНН\"]\r\n"));

    AnswerOk(1);
    Enter(inspector, "DataSet", "Поставщики"_a);
    EXPECT_EQ(PendingDialogAnswers(), 0);
    EXPECT_EQ(LastShownDialog().Text, "Неверное значение свойства"_a);
    EXPECT_EQ(Sum->DataSet(), Clients);
    EXPECT_EQ(inspector->Edit1->Text(), "Клиенты"_a);
  });
}

// The page picked with a click on an empty spot and renamed in the
// inspector: its tab shows the new name at once; Esc while typing another
// name keeps it.
TEST_F(InspectorValuesTest, APageRenamedInTheInspectorRetitlesItsTabAtOnce) {
  Design([&](TktxDesignerForm* form) {
    TktxComponent* page = Sum->Parent()->Parent();
    ClickOn(form->Workspace(), page, 300, 300);
    ASSERT_EQ(form->FirstSelected(), page);
    const Integer tab = form->Tabs()->TabIndex();
    Enter(form->Inspector(), "Name", "Itogi");
    EXPECT_EQ(page->Name(), "Itogi");
    EXPECT_EQ(form->Tabs()->Tabs()->Strings(tab), "Itogi") << "the tab kept the old name";
    EXPECT_EQ(form->Tabs()->TabIndex(), tab);

    ClickRowValue(form->Inspector(), "Name");
    UserType("Other");
    UserKey(Qt::Key_Escape);
    UserKey(Qt::Key_Down);
    EXPECT_EQ(page->Name(), "Itogi");
    EXPECT_EQ(form->Tabs()->Tabs()->Strings(tab), "Itogi");
  });
}

// The rows whose value is edited in a dialog (Memo, Frame, DisplayFormat):
// the row's "..." button opens the dialog; Esc closes it and the report
// stays unmodified with the value as it was.
TEST_F(InspectorValuesTest, ADialogRowCancelledChangesNothing) {
  struct TCase {
    const char* row;
    std::function<bool()> dialogUp;
  };
  const auto up = [](const char* className) {
    return [className] {
      TCustomForm* active = Screen->ActiveForm();
      return active && active->ClassName() == className && active->FormState().Contains(fsModal);
    };
  };
  const TCase cases[] = {{"Memo", up("TktxMemoEditorForm")},
                         {"Frame", up("TktxFrameEditorForm")},
                         {"DisplayFormat", up("TktxFormatEditorForm")}};
  Sum->SetText(u"Итого");
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.row);
      form->SetModified(false);
      ClickRowValue(inspector, c.row);
      ASSERT_TRUE(inspector->EditBtn->Visible()) << "the row has no dialog button";
      bool shown = false;
      WhenReady cancel(c.dialogUp, [&] {
        shown = true;
        UserKey(Qt::Key_Escape);
      });
      UserClick(inspector->EditBtn);
      Application->ProcessMessages();
      EXPECT_TRUE(shown) << "no dialog came up";
      EXPECT_FALSE(form->Modified) << "the cancelled dialog marked the report modified";
      EXPECT_EQ(Sum->MemoText(), WideString(u"Итого\r\n"));
    }
  });
}

// Two memos picked with a click and a Shift+click: the inspector shows
// the value they share, and a value typed there goes to both; the page's
// own rows are not offered.
TEST_F(InspectorValuesTest, AValueTypedForTwoPickedMemosGoesToBoth) {
  auto* other = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo2"));
  Sum->CharSpacing = 2;
  other->CharSpacing = 2;
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    Integer x = Integer(other->AbsLeft()) + 20, y = Integer(other->AbsTop()) + 10;
    UserMouse(surface, QEvent::MouseMove, x - 5, y);
    HWND handle = UserWindowPoint(surface, x, y);
    SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), Qt::LeftButton,
                Qt::ShiftModifier);
    Application->ProcessMessages();
    ASSERT_EQ(form->SelectedCount(), 2);
    TktxObjectInspector* inspector = form->Inspector();
    Integer row = -1;
    for (Integer i = 0; i < inspector->RowCount(); ++i) {
      EXPECT_NE(inspector->RowName(i), "Columns") << "a page row is offered for two memos";
      if (inspector->RowName(i) == "CharSpacing")
        row = i;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(inspector->RowValue(row), "2");
    Enter(inspector, "CharSpacing", "5");
    EXPECT_EQ(Sum->CharSpacing, 5);
    EXPECT_EQ(other->CharSpacing, 5);
    EXPECT_TRUE(form->Modified);
  });
}

}  // namespace
