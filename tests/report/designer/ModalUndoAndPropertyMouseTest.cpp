// The designer shown modally, used through the window system: the code
// page's undo taken to its limit and past it, and the inspector's grid under
// the mouse: the border between names and values dragged in steps, the full
// text of a cut-off name or value shown while the pointer rests on it, and
// the wheel turned over the list.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/Timers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Hints.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemEvents.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

// Cyrillic text typed with the Russian layout: each letter with its key.
void UndoTestTypeRussian(const QString& text) {
  for (const QChar c : text) {
    const int key = c.unicode() > 0x7F ? int(c.toUpper().unicode()) : Qt::Key_unknown;
    UserKey(key, Qt::NoModifier, QString(c));
  }
}

// The code page opened with Ctrl+E from the page, its script emptied.
TktxSyntaxMemo* UndoTestOpenEmptyCode(TktxDesignerForm* form) {
  UserClick(form->Workspace());
  UserKey(Qt::Key_E, Qt::ControlModifier);
  TktxSyntaxMemo* code = form->CodeWindow();
  EXPECT_TRUE(code->Focused());
  UserKey(Qt::Key_A, Qt::ControlModifier);
  UserKey(Qt::Key_Delete);
  EXPECT_EQ(code->Lines()->Count(), 1);
  return code;
}

// The pointer moved over the inspector's grid from one point to another in
// steps of a few pixels, as a hand moves it.
void InspTestMovePointer(TControl* grid, TPoint from, TPoint to) {
  const Integer steps =
      std::max<Integer>(1, std::max(std::abs(to.X - from.X), std::abs(to.Y - from.Y)) / 4);
  for (Integer i = 1; i <= steps; ++i)
    UserMouse(grid, QEvent::MouseMove, from.X + (to.X - from.X) * i / steps,
              from.Y + (to.Y - from.Y) * i / steps);
  Application->ProcessMessages();
}

Integer InspTestRow(TktxObjectInspector* inspector, const AnsiString& name) {
  for (Integer i = 0; i < inspector->RowCount(); ++i)
    if (inspector->RowName(i) == name)
      return i;
  ADD_FAILURE() << "no row " << name;
  return 0;
}

// The wheel turned over a point of the grid by the angle (120 a notch,
// negative towards the user), as one event of the window system. A wheel
// that reports parts of a notch does so on the X server through the input
// extension's scroll valuators, which the server's test pointer lacks: such
// a turn enters Qt as the window system hands it over.
void InspTestWheelAngle(TControl* grid, Integer x, Integer y, int angle) {
  HWND handle = UserWindowPoint(grid, x, y);
  SystemWheelAngle(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), angle);
  Application->ProcessMessages();
}

// Whole notches of the wheel with the pointer over a point of the grid, as
// a common wheel gives them (on the X server, a button press each).
void InspTestWheel(TControl* grid, Integer x, Integer y, int notches) {
  HWND handle = UserWindowPoint(grid, x, y);
  SystemWheel(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), notches);
  Application->ProcessMessages();
}

class ModalUndoTest : public ModalDesignerFixture {};
class ModalInspectorMouseTest : public ModalDesignerFixture {
 protected:
  void SetUp() override {
    ModalDesignerFixture::SetUp();
    UseManualTimerClock(true);
  }
  void TearDown() override {
    UseManualTimerClock(false);
    ModalDesignerFixture::TearDown();
  }
};

// Forty changes, each a letter typed and ended by the End key: Ctrl+Z
// brings back the last 32 one by one, caret included, and then nothing
// more; the text of the first eight stays. Ctrl+Y deletes the line rather
// than redoing, and Ctrl+Z brings that line back.
TEST_F(ModalUndoTest, CtrlZTakesBackTheLast32ChangesAndNoMore) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = UndoTestOpenEmptyCode(form);
    const QString letters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    std::vector<AnsiString> texts;
    for (int i = 0; i < 40; ++i) {
      UndoTestTypeRussian(letters.mid(i % letters.size(), 1));
      UserKey(Qt::Key_End);
      texts.push_back(code->Lines()->Strings(0));
    }
    ASSERT_EQ(texts.back().size(), 40u);

    for (int undone = 1; undone <= 32; ++undone) {
      UserKey(Qt::Key_Z, Qt::ControlModifier);
      const AnsiString& expected = texts[size_t(39 - undone)];
      ASSERT_EQ(code->Lines()->Strings(0), expected) << "after undo " << undone;
      EXPECT_EQ(code->GetPos(), (TPoint{Integer(expected.size()) + 1, 1})) << "undo " << undone;
    }
    for (int more = 0; more < 3; ++more)
      UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(0), texts[7]) << "more than 32 steps were undone";
    EXPECT_EQ(code->Lines()->Count(), 1);

    // Ctrl+Y deletes the caret line; it brings nothing undone back.
    UserKey(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(0), "");
    EXPECT_EQ(code->GetPos(), (TPoint{1, 1}));
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(0), texts[7]);
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "an undo key changed the report's page";
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A typed run is one step; a click into the text ends it; Enter belongs to
// the run it ends; the caret comes back to where each step began.
TEST_F(ModalUndoTest, ATypedRunIsOneStepEndedByAClickOrEnter) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = UndoTestOpenEmptyCode(form);
    UndoTestTypeRussian(QStringLiteral("Итог := 0;"));
    // A click at the end of the line, where the caret already is.
    const Integer x = code->GutterWidth() + 12 * code->CharWidth() + 1;
    UserClick(code, x, code->LineHeight() / 2);
    EXPECT_EQ(code->GetPos(), (TPoint{13, 1}));
    UndoTestTypeRussian(QStringLiteral("// сумма"));
    UserKey(Qt::Key_Return);
    UndoTestTypeRussian(QStringLiteral("конец"));
    ASSERT_EQ(code->Lines()->Count(), 2);
    EXPECT_EQ(code->Lines()->Strings(0), "Итог := 0;  // сумма"_a);

    const struct {
      Integer lines;
      AnsiString first;
      TPoint caret;
    } steps[] = {
        {2, "Итог := 0;  // сумма"_a, {1, 2}}, {1, "Итог := 0;"_a, {13, 1}}, {1, "", {1, 1}}};
    for (const auto& step : steps) {
      UserKey(Qt::Key_Z, Qt::ControlModifier);
      ASSERT_EQ(code->Lines()->Count(), step.lines) << step.first;
      EXPECT_EQ(code->Lines()->Strings(0), step.first);
      EXPECT_EQ(code->GetPos(), step.caret) << step.first;
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Away to the page and back: the code keeps its undo steps, and the page's
// own undo is not taken for the code's.
TEST_F(ModalUndoTest, TheCodeKeepsItsUndoStepsAcrossAVisitToThePage) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = UndoTestOpenEmptyCode(form);
    UndoTestTypeRussian(QStringLiteral("а"));
    UserKey(Qt::Key_End);
    UndoTestTypeRussian(QStringLiteral("б"));
    ClickTab(form, 1);
    ASSERT_NE(form->Page, nullptr);
    ClickTab(form, 0);
    ASSERT_EQ(form->Page, nullptr);
    UserClick(code, code->GutterWidth() + 10 * code->CharWidth(), code->LineHeight() / 2);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(0), "а"_a) << "the visit to the page dropped the steps";
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(0), "");
    EXPECT_EQ(Report.FindObject("Memo1"), Sum);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A new script language answered No keeps the steps typed before; answered
// Yes its empty program replaces the code and leaves nothing to undo.
TEST_F(ModalUndoTest, ANewScriptLanguageLeavesNothingToUndo) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = UndoTestOpenEmptyCode(form);
    UndoTestTypeRussian(QStringLiteral("Итог"));
    TComboBox* languages = form->LangCB;
    TDialogAnswer answer;
    answer.Result = mrNo;
    AnswerNextDialog(answer);
    UserClick(languages, languages->Width() / 3, languages->Height() / 2);
    if (languages->DroppedDown())
      UserKey(Qt::Key_Escape);
    UserKey(Qt::Key_Down);
    ASSERT_EQ(PendingDialogAnswers(), 0) << "no question was asked";
    UserClick(code, code->GutterWidth() + 30, code->LineHeight() / 2);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Strings(0), "") << "answered No, the typing was not undone";

    UndoTestTypeRussian(QStringLiteral("Итог"));
    answer.Result = mrYes;
    AnswerNextDialog(answer);
    UserClick(languages, languages->Width() / 3, languages->Height() / 2);
    if (languages->DroppedDown())
      UserKey(Qt::Key_Escape);
    UserKey(Qt::Key_Down);
    ASSERT_EQ(PendingDialogAnswers(), 0) << "no question was asked";
    ASSERT_NE(Report.ScriptLanguage, "PascalScript");
    const AnsiString program = code->Lines()->Text();
    UserClick(code, code->GutterWidth() + 30, code->LineHeight() / 2);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Text(), program) << "an undo went back past the new language";
    EXPECT_EQ(code->Lines()->Text().find("Итог"_a), AnsiString::npos);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The border between the names and the values follows the pointer while the
// button is held and stops 30 pixels short of either side, also when the
// pointer leaves the grid; the value's box follows it; after the release
// the pointer moves it no more.
TEST_F(ModalInspectorMouseTest, TheSplitterIsDraggedInStepsWithinItsLimits) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    TPaintBox* grid = inspector->PB;
    const Integer width = grid->ClientWidth();
    const Integer start = inspector->SplitterPos();
    ASSERT_GT(width, 120);
    const Integer y = InspTestRow(inspector, "AllowExpressions") * inspector->RowHeight() + 5;

    InspTestMovePointer(grid, TPoint{20, y}, TPoint{start - 1, y});
    EXPECT_EQ(grid->Cursor(), crHSplit);
    UserMouse(grid, QEvent::MouseButtonPress, start - 1, y);
    InspTestMovePointer(grid, TPoint{start - 1, y}, TPoint{-40, y});
    EXPECT_GT(inspector->SplitterPos(), 30) << "past the left limit";
    EXPECT_LE(inspector->SplitterPos(), 35);
    InspTestMovePointer(grid, TPoint{-40, y}, TPoint{width + 40, y});
    EXPECT_LT(inspector->SplitterPos(), width - 30) << "past the right limit";
    EXPECT_GE(inspector->SplitterPos(), width - 35);
    InspTestMovePointer(grid, TPoint{width + 40, y}, TPoint{80, y});
    EXPECT_EQ(inspector->SplitterPos(), 80);
    EXPECT_EQ(inspector->Edit1->Left(), 82) << "the value's box stayed behind";
    UserMouse(grid, QEvent::MouseButtonRelease, 80, y);
    Application->ProcessMessages();

    InspTestMovePointer(grid, TPoint{80, y}, TPoint{50, y});
    EXPECT_EQ(inspector->SplitterPos(), 80) << "the border moved after the release";
    EXPECT_EQ(grid->Cursor(), crDefault);
    EXPECT_EQ(Sum->Left(), 200);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// With the names' column narrowed, a name cut off shows whole beside the
// pointer resting on it, also after a while; a value cut off too; a text
// that fits, and the pointer leaving the grid, hide it.
TEST_F(ModalInspectorMouseTest, ACutOffNameOrValueShowsWholeWhileThePointerRestsOnIt) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    TPaintBox* grid = inspector->PB;
    THintWindow* hint = inspector->HintWindow;
    const Integer h = inspector->RowHeight();
    const Integer start = inspector->SplitterPos();
    const Integer hintRow = InspTestRow(inspector, "Description");
    const Integer leftRow = InspTestRow(inspector, "GapX");
    const Integer charRow = InspTestRow(inspector, "CharSpacing");
    const QString longText =
        QStringLiteral("Итоговая сумма по всем клиентам за отчётный период, руб.");
    ClickValue(inspector, "Description");
    UserTypeText(longText);
    UserKey(Qt::Key_Return);
    ClickValue(inspector, "Align");
    ASSERT_EQ(inspector->RowValue(hintRow), FromQString(longText));

    // The long value of Description, the pointer coming from the names.
    const Integer hy = hintRow * h + h / 2;
    InspTestMovePointer(grid, TPoint{20, hy}, TPoint{start + 40, hy});
    AdvanceTimerClock(3000);
    Application->ProcessMessages();
    ASSERT_TRUE(hint->Visible()) << "no hint over a value cut off";
    EXPECT_EQ(hint->Caption(), FromQString(longText));
    const TPoint corner = grid->ClientToScreen(TPoint{start + 1 - 2, hintRow * h - 2});
    EXPECT_EQ(hint->Left(), corner.X);
    EXPECT_EQ(hint->Top(), corner.Y);

    // A short value hides it.
    const Integer ly = leftRow * h + h / 2;
    InspTestMovePointer(grid, TPoint{start + 40, hy}, TPoint{start + 40, ly});
    EXPECT_FALSE(hint->Visible()) << "the hint stayed over a value that fits";

    // The border dragged to 40: "CharSpacing" no longer fits in its column.
    InspTestMovePointer(grid, TPoint{start + 40, ly}, TPoint{start - 1, ly});
    UserMouse(grid, QEvent::MouseButtonPress, start - 1, ly);
    InspTestMovePointer(grid, TPoint{start - 1, ly}, TPoint{40, ly});
    UserMouse(grid, QEvent::MouseButtonRelease, 40, ly);
    ASSERT_EQ(inspector->SplitterPos(), 40);
    const Integer cy = charRow * h + h / 2;
    InspTestMovePointer(grid, TPoint{40, ly}, TPoint{20, cy});
    AdvanceTimerClock(3000);
    Application->ProcessMessages();
    ASSERT_TRUE(hint->Visible()) << "no hint over a name cut off";
    EXPECT_EQ(hint->Caption(), "CharSpacing");
    EXPECT_EQ(hint->Left(), grid->ClientToScreen(TPoint{12 - 2, 0}).X);

    // Down off the grid onto the hint area below it: the hint goes.
    UserMouse(inspector->HintPanel, QEvent::MouseMove, 20, 5);
    UserMouse(inspector->HintPanel, QEvent::MouseMove, 20, 10);
    Application->ProcessMessages();
    EXPECT_FALSE(hint->Visible()) << "the hint stayed after the pointer left the grid";
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Each notch of the wheel over the list scrolls it by one row, down and up,
// and no further than its ends; the value being typed stays with its row.
TEST_F(ModalInspectorMouseTest, TheWheelOverTheListScrollsItByOneRowPerNotch) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    TPaintBox* grid = inspector->PB;
    TControlScrollBar* bar = inspector->Box->VertScrollBar();
    const Integer h = inspector->RowHeight();
    ASSERT_GT(inspector->RowCount() * h, inspector->Box->ClientHeight() + 3 * h)
        << "the list fits; nothing to scroll";
    ClickValue(inspector, "GapX");
    const Integer editTop = inspector->Edit1->Top();
    ASSERT_EQ(bar->Position(), 0);

    InspTestWheel(grid, 20, 30, -1);
    EXPECT_EQ(bar->Position(), h) << "one notch down";
    InspTestWheel(grid, 20, 30 + h, -2);
    EXPECT_EQ(bar->Position(), 3 * h) << "two more notches down";
    EXPECT_EQ(inspector->Edit1->Top(), editTop) << "the value's box left its row";
    EXPECT_EQ(inspector->RowName(inspector->SelectedRow()), "GapX");
    InspTestWheel(grid, 20, 30 + 3 * h, 1);
    EXPECT_EQ(bar->Position(), 2 * h) << "one notch up";
    // A wheel that turns smoothly: half a notch moves nothing, the next half
    // one row.
    InspTestWheelAngle(grid, 20, 30 + 2 * h, -60);
    EXPECT_EQ(bar->Position(), 2 * h) << "half a notch scrolled a row";
    InspTestWheelAngle(grid, 20, 30 + 2 * h, -60);
    EXPECT_EQ(bar->Position(), 3 * h) << "two halves of a notch";
    ASSERT_EQ(form->ModalResult(), mrNone);
    // Over the value being typed the wheel scrolls the list as well.
    UserMouse(inspector->Edit1, QEvent::MouseMove, 10, 5);
    {
      HWND edit = inspector->Edit1->Handle();
      SystemWheel(edit, edit->ClientRectInWidget().topLeft() + QPoint(10, 5), -1);
      Application->ProcessMessages();
    }
    EXPECT_EQ(bar->Position(), 4 * h) << "the wheel over the value's box";
    EXPECT_EQ(inspector->RowName(inspector->SelectedRow()), "GapX");

    const Integer bottom = inspector->RowCount() * h;
    for (int i = 0; i < inspector->RowCount() + 5; ++i) {
      InspTestWheel(grid, 20, bar->Position() + 30, -1);
      ASSERT_EQ(form->ModalResult(), mrNone) << i << " pos " << bar->Position();
    }
    EXPECT_GT(bar->Position(), 0);
    EXPECT_LE(bar->Position() + inspector->Box->ClientHeight(), bottom + h)
        << "scrolled past the last row";
    for (int i = 0; i < inspector->RowCount() + 5; ++i) {
      InspTestWheel(grid, 20, bar->Position() + 30, 1);
      ASSERT_EQ(form->ModalResult(), mrNone) << i << " pos " << bar->Position();
    }
    EXPECT_EQ(bar->Position(), 0) << "scrolled past the first row";
    EXPECT_EQ(Sum->Left(), 200);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

}  // namespace
