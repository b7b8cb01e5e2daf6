// The code page of the designer shown modally, typed into through the window
// system with the Russian layout: Cyrillic letters, the editing keys, the
// clipboard and undo keys on their Cyrillic letters, a line longer than the
// window, tabs, and the gutter's breakpoints by a click, while the page's
// own keys leave the selected object alone.
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Clipboard.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditReportData.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxMemoView.h"
#include "script/Script.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class CodeEditorTest : public ModalDesignerFixture {
 protected:
  // Text typed with the Russian layout: a Cyrillic letter comes with its
  // own key code, as the window system gives it in that layout.
  static void TypeRussian(const QString& text) {
    for (const QChar c : text) {
      const int key = c.unicode() > 0x7F ? int(c.toUpper().unicode()) : Qt::Key_unknown;
      UserKey(key, Qt::NoModifier, QString(c));
    }
  }
  // Ctrl with the key that carries the Cyrillic letter in the Russian layout
  // (on the X server found by its letter).
  static void CtrlRussian(char16_t upper) {
    UserKey(int(upper), Qt::ControlModifier,
            XInputActive() ? QString(QChar(upper).toLower()) : QString());
  }

  static TktxSyntaxMemo* OpenCode(TktxDesignerForm* form) {
    UserClick(form->Workspace());
    UserKey(Qt::Key_E, Qt::ControlModifier);
    TktxSyntaxMemo* code = form->CodeWindow();
    EXPECT_TRUE(code->Focused());
    // Start from an empty script.
    UserKey(Qt::Key_A, Qt::ControlModifier);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(code->Lines()->Count(), 1);
    EXPECT_EQ(code->Lines()->Strings(0), "");
    return code;
  }
};

TEST_F(CodeEditorTest, TheRussianLayoutTypesEditsCopiesAndUndoesInTheCode) {
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), Sum, 5, 5);
    TktxSyntaxMemo* code = OpenCode(form);
    TypeRussian(QStringLiteral("Итог := 'Сумма, руб.';"));
    UserKey(Qt::Key_Return);
    UserKey(Qt::Key_Tab);
    TypeRussian(QStringLiteral("ёжик"));
    EXPECT_EQ(code->Lines()->Strings(0), "Итог := 'Сумма, руб.';"_a);
    EXPECT_EQ(code->Lines()->Strings(1), "       ёжик"_a);

    // The editing keys act on the code, not on the memo picked on the page.
    UserKey(Qt::Key_Left);
    UserKey(Qt::Key_Backspace);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(code->Lines()->Strings(1), "       ёж"_a);
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "a key deleted the memo";
    EXPECT_EQ(Sum->Left(), 200) << "an arrow key moved the memo";

    // Shift+Home, Ctrl+С copies, Ctrl+М pastes at the end, Ctrl+Я undoes it.
    UserKey(Qt::Key_Up);
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Home, Qt::ShiftModifier);
    CtrlRussian(u'С');
    EXPECT_EQ(Clipboard()->AsText(), "Итог := 'Сумма, руб.';"_a);
    EXPECT_EQ(Report.FindObject("Memo1"), Sum);
    UserKey(Qt::Key_Down);
    UserKey(Qt::Key_End);
    CtrlRussian(u'М');
    EXPECT_EQ(code->Lines()->Strings(1), "       ёжИтог := 'Сумма, руб.';"_a);
    CtrlRussian(u'Я');
    EXPECT_EQ(code->Lines()->Strings(1), "       ёж"_a);
    EXPECT_EQ(Report.FindObject("Memo1"), Sum);
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

TEST_F(CodeEditorTest, ALongLineScrollsAndTheGutterTakesBreakpointsByAClick) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    TypeRussian(QStringLiteral("begin"));
    UserKey(Qt::Key_Return);
    QString longLine = QStringLiteral("  Итог := ");
    for (int i = 0; i < 40; ++i)
      longLine += QStringLiteral("Сумма + ");
    longLine += QStringLiteral("1;");
    TypeRussian(longLine);
    UserKey(Qt::Key_Return);
    TypeRussian(QStringLiteral("end."));
    ASSERT_EQ(code->Lines()->Count(), 3);
    EXPECT_EQ(code->Lines()->Strings(1).size(), size_t(longLine.size()));
    // The caret at the end of the long line is in sight.
    UserKey(Qt::Key_Up);
    UserKey(Qt::Key_End);
    EXPECT_EQ(code->GetPos().X, Integer(longLine.size()) + 1);
    const Integer column = code->GetPos().X - 1;
    EXPECT_GE(column, code->LeftCol()) << "the caret is left of the window";
    EXPECT_LE(column, code->LeftCol() + code->VisibleCols()) << "the caret is right of the window";
    UserKey(Qt::Key_Home);
    EXPECT_EQ(code->GetPos().X, 1);
    EXPECT_EQ(code->LeftCol(), 0);

    // A click in the gutter beside line 2 sets a breakpoint, a second one
    // takes it away.
    const Integer y = (2 - 1 - code->TopLine()) * code->LineHeight() + code->LineHeight() / 2;
    UserClick(code, 4, y);
    EXPECT_TRUE(code->IsBreakpoint(2));
    EXPECT_FALSE(code->IsBreakpoint(1));
    UserClick(code, 4, y);
    EXPECT_FALSE(code->IsBreakpoint(2));
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// Delete (its text on the X server is DEL), Ctrl with a digit (a jump to a
// bookmark) and Ctrl+Shift with a digit (a bookmark set; its text is the
// digit's sign) type nothing into the code: the script compiles.
TEST_F(CodeEditorTest, DeleteAndTheBookmarkKeysTypeNothingAndTheScriptCompiles) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    for (const char* line : {"var x: Integer;", "begin", "  x := 123;"}) {
      TypeRussian(QString::fromLatin1(line));
      UserKey(Qt::Key_Return);
    }
    TypeRussian(QStringLiteral("end."));
    UserKey(Qt::Key_Up);
    UserKey(Qt::Key_End);
    UserKey(Qt::Key_Left);
    UserKey(Qt::Key_Left);
    UserKey(Qt::Key_Delete);
    // The X keyboard gives Shift+1 as "!"; offscreen it is the digit's key.
    UserKey(XInputActive() ? Qt::Key_Exclam : Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    UserKey(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(code->GetBookmark(2), 1) << "Ctrl+Shift+1 set no bookmark";
    const std::vector<AnsiString> expected{"var x: Integer;", "begin", "  x := 12;", "  end."};
    ASSERT_EQ(code->Lines()->Count(), Integer(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(code->Lines()->Strings(Integer(i)), expected[i]) << "line " << i + 1;
    TmvScript* script = Report.Script();
    script->Clear();
    script->SetLines(code->Lines());
    EXPECT_TRUE(script->Compile()) << script->LastError;
  });
}

// A selection made by a mouse drag through the text, in steps, and cut with
// Ctrl+X; the caret stays where the cut text began.
TEST_F(CodeEditorTest, AMouseDragSelectsTheTextAndCtrlXCutsIt) {
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    TypeRussian(QStringLiteral("первая строка"));
    UserKey(Qt::Key_Return);
    TypeRussian(QStringLiteral("вторая строка"));
    const Integer h = code->LineHeight(), w = code->CharWidth(), left = code->GutterWidth();
    // From column 8 of line 1 to column 7 of line 2.
    const Integer x1 = left + 7 * w + w / 2 - 1, y1 = h / 2;
    const Integer x2 = left + 6 * w + w / 2 - 1, y2 = h + h / 2;
    UserMouse(code, QEvent::MouseMove, x1, y1);
    UserMouse(code, QEvent::MouseButtonPress, x1, y1);
    for (Integer step = 1; step <= 4; ++step)
      UserMouse(code, QEvent::MouseMove, x1 + (x2 - x1) * step / 4, y1 + (y2 - y1) * step / 4);
    UserMouse(code, QEvent::MouseButtonRelease, x2, y2);
    Application->ProcessMessages();
    EXPECT_EQ(code->GetSelText(), "строка\r\nвторая"_a);
    UserKey(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(code->Lines()->Count(), 1);
    EXPECT_EQ(code->Lines()->Strings(0), "первая  строка"_a);
    EXPECT_EQ(code->GetPos(), (TPoint{8, 1}));
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "Ctrl+X cut the memo";
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// A double click on a node of the data tree, as the window system gives it.
void DoubleClickDataNode(TTreeView* tree, const AnsiString& text) {
  TTreeNode* node = nullptr;
  for (Integer i = 0; i < tree->Items()->Count() && !node; ++i)
    if (tree->Items()->Item(i)->Text() == text)
      node = tree->Items()->Item(i);
  ASSERT_NE(node, nullptr) << AnsiToUtf8(text);
  const TRect r = node->DisplayRect(true);
  UserDoubleClick(tree, r.Left + 5, (r.Top + r.Bottom) / 2);
}

TEST_F(CodeEditorTest, ADoubleClickInTheDataTreeInsertsTheFieldAtTheCaret) {
  Report.DataSets->Add(Clients);
  Design([&](TktxDesignerForm* form) {
    TktxSyntaxMemo* code = OpenCode(form);
    TypeRussian(QStringLiteral("Итог := ;"));
    UserKey(Qt::Key_Left);
    DoubleClickDataNode(form->DataTree()->DataTree, "ИНН"_a);
    EXPECT_EQ(code->Lines()->Strings(0), "Итог := <Клиенты.\"ИНН\">;"_a);
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

TEST_F(CodeEditorTest, ADoubleClickOnTheNoDataTextOpensTheReportData) {
  Report.DataSets->Clear();
  Design([&](TktxDesignerForm* form) {
    TktxDataTreeForm* tree = form->DataTree();
    ASSERT_TRUE(tree->NoDataPn->Visible());
    Integer shown = 0;
    ModalWatcher<TktxReportDataForm> watcher([&](TktxReportDataForm* dialog) {
      ++shown;
      const Integer clients = dialog->DatasetsLB->Items()->IndexOf("Клиенты"_a);
      ASSERT_GE(clients, 0);
      const TRect item = dialog->DatasetsLB->ItemRect(clients);
      UserClick(dialog->DatasetsLB, item.Left + 6, item.Top + item.Height() / 2);
      UserClick(dialog->OKB);
    });
    UserDoubleClickPress(tree->NoDataL, 10, 5);
    UserMouse(tree->NoDataL, QEvent::MouseButtonRelease, 10, 5);
    Application->ProcessMessages();
    EXPECT_EQ(shown, 1);
    EXPECT_NE(Report.DataSets->Find(Clients), nullptr);
    // The tree lists the dataset's fields now.
    EXPECT_FALSE(tree->NoDataPn->Visible());
    bool listed = false;
    for (Integer i = 0; i < tree->DataTree->Items()->Count(); ++i)
      listed = listed || tree->DataTree->Items()->Item(i)->Text() == "Город"_a;
    EXPECT_TRUE(listed);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The data tree's check boxes clicked: sorting lists the fields by name;
// with "insert caption" a field dragged in steps onto the band brings its
// caption memo along.
TEST_F(CodeEditorTest, TheDataTreesCheckBoxesSortAndAddTheCaption) {
  Report.DataSets->Add(Clients);
  Design([&](TktxDesignerForm* form) {
    TktxDataTreeForm* tree = form->DataTree();
    auto fields = [&] {
      std::vector<AnsiString> names;
      for (Integer i = 0; i < tree->DataTree->Items()->Count(); ++i)
        if (tree->DataTree->Items()->Item(i)->Count() == 0)
          names.push_back(tree->DataTree->Items()->Item(i)->Text());
      return names;
    };
    EXPECT_EQ(fields(), (std::vector<AnsiString>{"Name", "ИНН"_a, "Город"_a}));
    UserClick(tree->SortCB);
    ASSERT_TRUE(tree->SortCB->Checked());
    EXPECT_EQ(fields(), (std::vector<AnsiString>{"Name", "Город"_a, "ИНН"_a}));

    UserClick(tree->InsCaptionCB);
    ASSERT_TRUE(tree->InsCaptionCB->Checked());
    TTreeNode* city = nullptr;
    for (Integer i = 0; i < tree->DataTree->Items()->Count() && !city; ++i)
      if (tree->DataTree->Items()->Item(i)->Text() == "Город"_a)
        city = tree->DataTree->Items()->Item(i);
    ASSERT_NE(city, nullptr);
    const TRect r = city->DisplayRect(true);
    const Integer x = r.Left + 5, y = (r.Top + r.Bottom) / 2;
    TktxComponent* band = Sum->Parent();
    const Integer dropX = 600, dropY = Integer(band->AbsTop()) + 14;
    UserMouse(tree->DataTree, QEvent::MouseMove, x, y);
    UserMouse(tree->DataTree, QEvent::MouseButtonPress, x, y);
    UserMouse(tree->DataTree, QEvent::MouseMove, x + 10, y + 10);
    for (Integer step = 3; step >= 0; --step)
      UserMouse(form->Workspace(), QEvent::MouseMove, dropX - step * 40, dropY + step * 10);
    UserMouse(form->Workspace(), QEvent::MouseButtonRelease, dropX, dropY);
    Application->ProcessMessages();
    bool field = false, caption = false;
    for (TktxComponent* object : Report.Pages(1)->AllObjects())
      if (auto* memo = dynamic_cast<TktxMemoView*>(object)) {
        field = field || memo->DataField == "Город"_a;
        caption = caption || (memo->DataField.empty() && memo->Text().find(u"Город") == 0);
      }
    EXPECT_TRUE(field) << "the field was not dropped";
    EXPECT_TRUE(caption) << "no caption came with the field";
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

}  // namespace
