// The editing keys in the designer's text boxes, given through the X server
// as a user gives them, with the designer shown modally: the inspector's
// edit box and the memo editor. Delete, Backspace, Home, End, Shift with the
// arrows and Ctrl+A/C/X/V edit the text and never enter a control character
// (Delete gives "\x7f" and Ctrl+A "\x01" on X); Enter (Ctrl+Enter, OK)
// applies what is shown, Esc (Cancel) keeps the value the object has.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/runtime/CodePages.h"
#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Docking.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxUnicodeCtrls.h"
#include "report/engine/ktxMemoView.h"
#include "report/output/ktxDock.h"
#include "tests/app/EditingKeys.h"
#include "tests/app/ModalWatcher.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

struct TKeysCase {
  const char* Name;
  std::vector<TKey> Keys;
  const char* Shown;  // UTF-8
};

// Each case starts from the whole text replaced by "12345".
std::vector<TKeysCase> TextCases() {
  const std::vector<TKey> start{CtrlA, Typed("12345")};
  return {
      {"End, Backspace", start + std::vector{End, Back}, "1234"},
      {"Home, Delete", start + std::vector{Home, Del}, "2345"},
      {"Home, Shift+Right twice, Delete",
       start + std::vector{Home} + Times(2, ShiftRight) + std::vector{Del}, "345"},
      {"Shift+Left twice, typed over", start + Times(2, ShiftLeft) + std::vector{Typed("9")},
       "1239"},
      {"Shift+Home, Backspace", start + std::vector{Left, ShiftHome, Back}, "5"},
      {"Home, Shift+End, typed over", start + std::vector{Home, ShiftEnd, Typed("Итог")}, "Итог"},
      {"Ctrl+A, Ctrl+C, End, Ctrl+V", start + std::vector{CtrlA, CtrlC, End, CtrlV}, "1234512345"},
      {"Ctrl+A, Ctrl+X", start + std::vector{CtrlA, CtrlX}, ""},
      {"Ctrl+A, Ctrl+X, Ctrl+V", start + std::vector{CtrlA, CtrlX, CtrlV}, "12345"},
      {"Delete at the end, Backspace at the start", start + std::vector{End, Del, Home, Back},
       "12345"},
  };
}

class ModalEditingKeysTest : public ModalDesignerFixture {};

}  // namespace

TEST_F(ModalEditingKeysTest, TheInspectorsEditBox) {
  Sum->Hint = "Сумма"_a;
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    TEdit* edit = inspector->Edit1;
    GoToRow(inspector, "Hint");
    for (const TKeysCase& test : TextCases()) {
      SCOPED_TRACE(test.Name);
      Give(test.Keys);
      EXPECT_EQ(AnsiToUtf8(edit->Text()), test.Shown);
      EXPECT_FALSE(HoldsControlCharacter(edit->Text()));
      EXPECT_TRUE(edit->Focused()) << "a key left the edit box";
    }
    EXPECT_EQ(Sum->Hint, "Сумма"_a) << "the keys alone applied the text";
    EXPECT_EQ(Report.FindObject("Memo1"), Sum) << "a key deleted or cut the memo";

    // Enter applies what is shown.
    Give({CtrlA, Typed("Итог"), End, Back, Home, Del});
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->Hint, "то"_a);
    EXPECT_EQ(edit->Text(), "то"_a);

    // Esc shows the value again, however many edits were made since, and
    // applies none of them.
    Give({End, Typed("тал за год"), Back, Back, Home, Del, ShiftEnd, CtrlX});
    EXPECT_EQ(edit->Text(), "");
    UserKey(Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "то"_a) << "Esc left typed text shown";
    EXPECT_FALSE(edit->Modified());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(form->ModalResult(), mrNone) << "Esc closed the designer";
    UserKey(Qt::Key_Down);
    EXPECT_EQ(Sum->Hint, "то"_a);
    UserKey(Qt::Key_Up);
    EXPECT_EQ(edit->Text(), "то"_a);

    // Tab types nothing: the designer window moves the keyboard nowhere
    // with it, and the text stays to be entered.
    Give({CtrlA, Typed("Итог"), Back});
    UserKey(Qt::Key_Tab);
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->Text(), "Ито"_a);
    UserKey(Qt::Key_Return);
    EXPECT_EQ(Sum->Hint, "Ито"_a);
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}

// The edit box is placed anew when the inspector or the designer window
// changes its size: what is typed there stays, with the caret, and Enter
// then applies it.
TEST_F(ModalEditingKeysTest, TypingInTheInspectorSurvivesAResize) {
  Design([&](TktxDesignerForm* form) {
    TktxObjectInspector* inspector = form->Inspector();
    TEdit* edit = inspector->Edit1;
    GoToRow(inspector, "Hint");
    Give({CtrlA, Typed("Итог"), Left});
    const struct {
      const char* What;
      std::function<void()> Resize;
      const char* Typed;
      const char* Shown;
    } resizes[] = {
        {"the inspector's dock site dragged wider",
         [&] {
           auto* site = dynamic_cast<TktxDockSite*>(HostDockSite(inspector));
           ASSERT_NE(site, nullptr) << "the inspector is not docked";
           ASSERT_EQ(site->Align(), alLeft);
           TDockSplitter* splitter = site->Splitter();
           TWinControl* window = splitter->Parent();
           const Integer x0 = splitter->Left() + 3;
           const Integer y0 = splitter->Top() + splitter->Height() / 2 + 60;
           UserMouse(window, QEvent::MouseMove, x0, y0);
           UserMouse(window, QEvent::MouseButtonPress, x0, y0);
           for (Integer i = 1; i <= 8; ++i)
             UserMouse(window, QEvent::MouseMove, x0 + i * 5, y0);
           UserMouse(window, QEvent::MouseButtonRelease, x0 + 40, y0);
           EXPECT_TRUE(WaitUntil("the inspector's site ending where the pointer went", [&] {
             return site->Left() + site->Width() == x0 + 40;
           })) << site->Left() + site->Width() - x0;
         },
         "о", "Итоог"},
        {"the designer window", [&] { PlaceDesignerWindow(form, 1100, 700); }, "в", "Итоовг"},
    };
    for (const auto& r : resizes) {
      SCOPED_TRACE(r.What);
      r.Resize();
      Application->ProcessMessages();
      EXPECT_TRUE(edit->Focused());
      Give({Typed(r.Typed)});
      EXPECT_EQ(AnsiToUtf8(edit->Text()), r.Shown);
    }
    UserKey(Qt::Key_Return);
    EXPECT_EQ(AnsiToUtf8(Sum->Hint), "Итоовг");
  });
}

// The memo editor opened by a double click on the memo: the keys edit its
// text; Ctrl+Enter and OK give the text to the memo, Esc and Cancel keep
// the memo's text.
TEST_F(ModalEditingKeysTest, TheMemoEditor) {
  Sum->SetText(u"Итого");
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    const Integer x = Integer(Sum->AbsLeft()) + 20, y = Integer(Sum->AbsTop()) + 10;
    auto inEditor = [&](const std::function<void(TktxMemoEditorForm*)>& steps) {
      ModalWatcher<TktxMemoEditorForm> editor([&](TktxMemoEditorForm* f) {
        ASSERT_TRUE(f->MemoEdit->Focused());
        steps(f);
      });
      UserClick(surface, x, y);
      UserDoubleClickPress(surface, x, y);
      EXPECT_EQ(editor.Count(), 1);
      UserMouse(surface, QEvent::MouseButtonRelease, x, y);
    };

    inEditor([&](TktxMemoEditorForm* f) {
      for (const TKeysCase& test : TextCases()) {
        SCOPED_TRACE(test.Name);
        Give(test.Keys);
        EXPECT_EQ(AnsiToUtf8(f->MemoEdit->Text()), test.Shown);
        EXPECT_FALSE(HoldsControlCharacter(f->MemoEdit->Text()));
      }
      UserClick(f->CancelB);
    });
    EXPECT_EQ(Sum->Text(), u"Итого\r\n") << "Cancel gave the text to the memo";
    EXPECT_FALSE(form->Modified);

    const struct {
      const char* Name;
      std::vector<TKey> Keys;
      std::function<void(TktxMemoEditorForm*)> Close;
      const char16_t* Text;
    } rounds[] = {
        {"Esc", {CtrlA, Typed("Итог"), Back}, [](auto*) { UserKey(Qt::Key_Escape); }, u"Итого\r\n"},
        {"Ctrl+Enter",
         {CtrlA, Typed("Итог"), Back, Home, Del},
         [](auto*) { UserKey(Qt::Key_Return, Qt::ControlModifier); },
         u"то\r\n"},
        {"Cancel", {End, Typed("тал")}, [](auto* f) { UserClick(f->CancelB); }, u"то\r\n"},
        {"Tab, then OK",
         {CtrlA, Typed("Всего"), Home, Del, End, Back},
         [](auto* f) {
           UserKey(Qt::Key_Tab);
           UserClick(f->OkB);
         },
         u"сег\r\n"},
        {"Enter then OK",
         {CtrlA, Typed("Всего"), Home, ShiftEnd, CtrlC, End, Typed(":")},
         [](auto* f) {
           UserKey(Qt::Key_Return);
           UserKey(Qt::Key_V, Qt::ControlModifier);
           UserClick(f->OkB);
         },
         u"Всего:\r\nВсего\r\n"},
    };
    for (const auto& r : rounds) {
      SCOPED_TRACE(r.Name);
      inEditor([&](TktxMemoEditorForm* f) {
        Give(r.Keys);
        r.Close(f);
      });
      EXPECT_EQ(AnsiToUtf8(WideToAnsi(Sum->Text())), AnsiToUtf8(WideToAnsi(r.Text)));
      if (HasFailure())
        break;
    }
    EXPECT_EQ(form->ModalResult(), mrNone);
  });
}
