// The designer's code page shown modally, worked with the mouse and the
// word keys through the window system: double clicks on words, Ctrl with the
// arrows beyond the end of a line, and a system variable dragged from the
// data tree's variables tab into the code.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/runtime/SysUtils.h"
#include "platform/ui/Clipboard.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/XInput.h"

namespace {

class CodeWordsTest : public ModalDesignerFixture {
 protected:
  static void TypeRussian(const QString& text) {
    for (const QChar c : text) {
      const int key = c.unicode() > 0x7F ? int(c.toUpper().unicode()) : Qt::Key_unknown;
      UserKey(key, Qt::NoModifier, QString(c));
    }
  }

  static TktxSyntaxMemo* OpenCode(TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxSyntaxMemo* code = form->CodeWindow();
    EXPECT_TRUE(code->Focused());
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserKey(Qt::Key_Delete);
    return code;
  }

  // The middle of the character cell at a column and line of the code.
  static TPoint CellMiddle(TktxSyntaxMemo* code, Integer column, Integer line) {
    return TPoint{code->GutterWidth() + (column - 1 - code->LeftCol()) * code->CharWidth() +
                      code->CharWidth() / 2,
                  (line - 1 - code->TopLine()) * code->LineHeight() + code->LineHeight() / 2};
  }
};

// A double click on any letter of a word selects that word, the first
// letter included; the click after it places the caret again.
TEST_F(CodeWordsTest, ADoubleClickOnAnyLetterSelectsItsWord) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    TypeRussian(QStringLiteral("Итог := Сумма + Налог;"));
    struct TCase {
      Integer Column;
      AnsiString Word;
    };
    const TCase cases[] = {
        {9, "Сумма"_a}, {11, "Сумма"_a}, {17, "Налог"_a}, {1, "Итог"_a}, {9, "Сумма"_a}};
    for (const TCase& c : cases) {
      const TPoint p = CellMiddle(code, c.Column, 1);
      UserDoubleClick(code, p.X, p.Y);
      EXPECT_EQ(code->GetSelText(), c.Word) << "double click at column " << c.Column;
    }
    const TPoint p = CellMiddle(code, 3, 1);
    UserClick(code, p.X, p.Y);
    EXPECT_FALSE(code->HasSelection());
    EXPECT_EQ(code->GetPos(), (TPoint{3, 1}));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Ctrl+Right with the caret beyond the end of the last line has no word to
// go to: the caret stays on that line, it does not jump back to its start.
TEST_F(CodeWordsTest, CtrlRightBeyondTheEndOfTheLastLineKeepsTheCaretThere) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    TypeRussian(QStringLiteral("начало"));
    UserKey(Qt::Key_Return);
    TypeRussian(QStringLiteral("конец."));
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Right);
    UserKey(Qt::Key_Right);
    ASSERT_EQ(code->GetPos(), (TPoint{9, 2}));
    UserKey(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(code->GetPos().Y, 2);
    EXPECT_GE(code->GetPos().X, 7) << "the caret jumped back to the line's start";
    // A click far right of the last line's end, then Ctrl+Right twice.
    const TPoint p = CellMiddle(code, 20, 2);
    UserClick(code, p.X, p.Y);
    ASSERT_EQ(code->GetPos(), (TPoint{20, 2}));
    UserKey(Qt::Key_Right, Qt::ControlModifier);
    UserKey(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(code->GetPos().Y, 2);
    EXPECT_GE(code->GetPos().X, 7) << "the caret jumped back to the line's start";
    // Typing there still fills the gap with blanks.
    TypeRussian(QStringLiteral("я"));
    EXPECT_EQ(code->Lines()->Strings(1).substr(0, 6), "конец."_a);
    EXPECT_EQ(code->Lines()->Strings(1).back(), "я"_a[0]);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The report's script takes Cyrillic names: a digit in such a name is part
// of the name, coloured as plain text, not as a number.
TEST_F(CodeWordsTest, ADigitInACyrillicNameIsColouredAsTheName) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    TypeRussian(QStringLiteral("Итог1 := Сумма2 + 3;"));
    Application->ProcessMessages();
    EXPECT_EQ(code->TokenClassAt(5, 1), tcText);
    EXPECT_EQ(code->TokenClassAt(15, 1), tcText);
    EXPECT_EQ(code->TokenClassAt(19, 1), tcNumber);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A script longer than the window has a vertical scroll bar on screen; its
// thumb dragged down by the mouse scrolls the text, and Ctrl+Home goes back.
TEST_F(CodeWordsTest, ALongScriptHasAScrollBarWhoseThumbScrollsTheText) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    AnsiString script;
    for (Integer i = 1; i <= 120; ++i)
      script += "Итог := Итог + "_a + IntToStr(i) + ";\r\n";
    Clipboard()->SetAsText(script);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    UserKey(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(code->Lines()->Count(), 121);
    ASSERT_EQ(code->TopLine(), 0);
    ASSERT_LT(code->VisibleLines(), 121);
    QScrollBar* bar = SystemScrollBarOf(code->Handle(), Qt::Vertical);
    ASSERT_NE(bar, nullptr) << "the code has no vertical scroll bar on screen";
    if (XInputActive()) {
      EXPECT_TRUE(XInputWindowShown(bar->window()->windowHandle()));
    }
    QPoint at = ScrollThumbCentre(bar);
    SystemMouse(bar, QEvent::MouseMove, at);
    SystemMouse(bar, QEvent::MouseButtonPress, at);
    for (int i = 0; i < 8; ++i) {
      at.ry() += 5;
      SystemMouse(bar, QEvent::MouseMove, at);
      Application->ProcessMessages();
    }
    SystemMouse(bar, QEvent::MouseButtonRelease, at);
    Application->ProcessMessages();
    EXPECT_GT(code->TopLine(), 0) << "the thumb did not scroll the text";
    EXPECT_EQ(bar->value(), code->TopLine());
    UserKey(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(code->TopLine(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The variables tab picked by a click on its tab; a system variable dragged
// in steps into the code is inserted at the caret, a category gives nothing.
TEST_F(CodeWordsTest, ASystemVariableDraggedFromTheVariablesTabIsInsertedAtTheCaret) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    TypeRussian(QStringLiteral("Итог := ;"));
    UserKey(Qt::Key_Left);
    TktxDataTreeForm* tree = form->DataTree();
    TTabSet* tabs = tree->Tabs();
    Integer first = -1, last = -1;
    for (Integer x = 0; x < tabs->Width(); ++x)
      if (tabs->ItemAtPos(TPoint{x, tabs->Height() / 2}) == 1) {
        first = first < 0 ? x : first;
        last = x;
      }
    ASSERT_GE(first, 0) << "the variables tab is not in the row";
    UserClick(tabs, (first + last) / 2, tabs->Height() / 2);
    ASSERT_EQ(tree->ActiveTab(), 1);
    TTreeView* variables = tree->VariablesTree;
    ASSERT_TRUE(variables->Visible());
    TTreeNode* date = nullptr;
    for (Integer i = 0; i < variables->Items()->Count() && !date; ++i)
      if (variables->Items()->Item(i)->Text() == "Date")
        date = variables->Items()->Item(i);
    ASSERT_NE(date, nullptr);
    const TRect r = date->DisplayRect(true);
    const Integer x = r.Left + 5, y = (r.Top + r.Bottom) / 2;
    const TPoint drop = CellMiddle(code, 3, 1);
    UserMouse(variables, QEvent::MouseMove, x, y);
    UserMouse(variables, QEvent::MouseButtonPress, x, y);
    UserMouse(variables, QEvent::MouseMove, x + 10, y + 10);
    for (Integer step = 3; step >= 0; --step)
      UserMouse(code, QEvent::MouseMove, drop.X + step * 30, drop.Y + step * 5);
    UserMouse(code, QEvent::MouseButtonRelease, drop.X, drop.Y);
    Application->ProcessMessages();
    EXPECT_EQ(code->Lines()->Strings(0), "Итог := <Date>;"_a);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The tab row shrinks its tabs to fit: in the designer's narrow data tree
// all four tabs are in sight, with no scrolling.
TEST_F(CodeWordsTest, TheDataTreeShowsAllFourTabsInItsRow) {
  Design([&](TktxDesignerForm* form) {
    TTabSet* tabs = form->DataTree()->Tabs();
    ASSERT_EQ(tabs->Tabs()->Count(), 4);
    for (Integer i = 0; i < 4; ++i) {
      const TRect r = tabs->ItemRect(i);
      EXPECT_EQ(tabs->ItemAtPos(TPoint{(r.Left + r.Right) / 2, tabs->Height() / 2}), i)
          << "tab " << i << " is out of sight";
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

}  // namespace
