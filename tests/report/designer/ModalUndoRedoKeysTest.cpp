// The page's undo and redo and the clipboard from the keys in the designer
// shown modally: changes made with the arrow keys taken back and brought
// again, also on a prepared page, a held arrow key as one change, memos with
// Cyrillic text copied, cut and pasted onto another page, and Enter,
// Delete, Tab and Alt+Left on the page.
#include <gtest/gtest.h>

#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditMemo.h"
#include "report/designer/ktxUndoBuffer.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XInput.h"

namespace {

class UndoRedoKeysTest : public ModalDesignerFixture {
 protected:
  // The left of the named object now (undo replaces the objects).
  Extended LeftOf(const AnsiString& name) {
    TktxComponent* obj = Report.FindObject(name);
    return obj ? obj->Left() : -1;
  }
  static WideString TextOf(TktxComponent* obj) {
    auto* memo = dynamic_cast<TktxMemoView*>(obj);
    if (!memo)
      return u"<нет>";
    WideString text = memo->MemoText();
    if (text.ends_with(u"\r\n"))
      text.resize(text.size() - 2);
    return text;
  }
};

// A fresh designer offers no undo; Ctrl+Right is one change that Ctrl+Z
// takes back and Ctrl+Y brings again; a new change after an undo leaves
// nothing to redo.
TEST_F(UndoRedoKeysTest, ArrowKeyChangesAreUndoneAndRedone) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    EXPECT_FALSE(form->UndoCmd->Enabled());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 1);
    ClickOn(surface, Sum, 20, 10);
    const Extended left = Sum->Left();
    UserKey(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(LeftOf("Memo1"), left + 1);
    EXPECT_TRUE(form->UndoCmd->Enabled());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 2);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(LeftOf("Memo1"), left);
    EXPECT_TRUE(form->RedoCmd->Enabled());
    EXPECT_FALSE(form->UndoCmd->Enabled());
    UserKey(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(LeftOf("Memo1"), left + 1);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 2);
    EXPECT_FALSE(form->RedoCmd->Enabled());
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(LeftOf("Memo1"), left);
    // The keys still reach the page after the undo: a new change.
    ClickOn(surface, Report.FindObject("Memo1"), 20, 10);
    UserKey(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(form->UndoBuffer()->RedoCount(), 0);
    EXPECT_FALSE(form->RedoCmd->Enabled());
  });
}

// Ctrl+Right held down on the X server's keyboard until its own repeat has
// moved the memo by 20 units, then let go: one change, which one Ctrl+Z
// takes back whole.
TEST_F(UndoRedoKeysTest, CtrlArrowHeldOnTheKeyboardIsOneChange) {
  if (!XInputActive())
    GTEST_SKIP() << "the key's own repeat needs the X server";
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    const Extended left = Sum->Left();
    const Integer undo = form->UndoBuffer()->UndoCount();
    XKey(XKeyAction::Press, Qt::Key_Control, Qt::NoModifier, QString());
    XKey(XKeyAction::Press, Qt::Key_Right, Qt::ControlModifier, QString());
    EXPECT_TRUE(WaitUntil("the held key to move the memo by 20 units",
                          [&] { return Sum->Left() >= left + 20; }));
    XKey(XKeyAction::Release, Qt::Key_Right, Qt::ControlModifier, QString());
    XKey(XKeyAction::Release, Qt::Key_Control, Qt::NoModifier, QString());
    XInputSettle();
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), undo + 1)
        << "the held key made " << form->UndoBuffer()->UndoCount() - undo << " changes";
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(LeftOf("Memo1"), left);
  });
}

// A memo with Cyrillic text copied on the first page and pasted on a second
// one keeps its text and takes the next free name; cut and pasted there it
// keeps its own name; Ctrl+Z takes the paste back.
TEST_F(UndoRedoKeysTest, ACyrillicMemoTravelsToAnotherPage) {
  Sum->SetText(u"Итого к оплате: ёжик");
  auto* second = new TktxReportPage(&Report);
  second->SetName("Page2");
  second->SetDefaults();
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    UserKey(Qt::Key_C, Qt::ControlModifier);
    ClickTab(form, 3);
    ASSERT_EQ(form->Page, second);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    DropPasted(surface, 300, 300);
    TktxComponent* copy = Report.FindObject("Memo3");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Page(), second);
    EXPECT_EQ(TextOf(copy), u"Итого к оплате: ёжик");

    ClickTab(form, 2);
    ClickOn(surface, Report.FindObject("Memo1"), 20, 10);
    UserKey(Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(Report.FindObject("Memo1"), nullptr);
    ClickTab(form, 3);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    DropPasted(surface, 300, 400);
    TktxComponent* moved = Report.FindObject("Memo1");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Page(), Report.FindObject("Page2"));
    EXPECT_EQ(TextOf(moved), u"Итого к оплате: ёжик");
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Report.FindObject("Memo1"), nullptr);
    EXPECT_NE(Report.FindObject("Memo3"), nullptr);
  });
}

// On a prepared page (the designer the preview opens): Ctrl+Right, then
// Ctrl+Z puts the memo back on a page that takes the old one's place in the
// report, Ctrl+Y moves it again, and the page's objects stay the report's.
TEST_F(UndoRedoKeysTest, AnArrowKeyChangeOnAPreparedPageIsUndoneAndRedone) {
  Design(
      [&](TktxDesignerForm* form) {
        TDesignerWorkspace* surface = form->Workspace();
        ClickOn(surface, Sum, 20, 10);
        const Extended left = Sum->Left();
        const Integer pages = Report.PagesCount();
        UserKey(Qt::Key_Right, Qt::ControlModifier);
        ASSERT_EQ(Sum->Left(), left + 1);
        UserKey(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_NE(form->Page, nullptr);
        EXPECT_EQ(Report.PagesCount(), pages);
        EXPECT_EQ(form->Page->Parent(), &Report);
        TktxComponent* back = Report.FindObject("Memo1");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Page(), form->Page);
        EXPECT_EQ(back->Left(), left);
        EXPECT_EQ(back->OwnerReport(), &Report);
        UserKey(Qt::Key_Y, Qt::ControlModifier);
        TktxComponent* again = Report.FindObject("Memo1");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Left(), left + 1);
        EXPECT_EQ(again->Page(), form->Page);
        // The memo is still picked and moved by the mouse and keys.
        ClickOn(surface, again, 20, 10);
        EXPECT_EQ(form->FirstSelected(), again);
        UserKey(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(Report.FindObject("Memo1")->Left(), left + 2);
      },
      true);
}

// Enter opens the picked memo's editor, Delete deletes it and Ctrl+Z brings
// it back; Tab on the band picks its first memo; Alt+Left from Memo2 butts
// it against Memo1.
TEST_F(UndoRedoKeysTest, EnterDeleteTabAndAltLeft) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    {
      ModalWatcher<TktxMemoEditorForm> editor([](TktxMemoEditorForm*) { UserKey(Qt::Key_Escape); });
      UserKey(Qt::Key_Return);
      EXPECT_EQ(editor.Count(), 1) << "Enter opened no editor";
    }
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.FindObject("Memo1"), nullptr);
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(Report.FindObject("Memo1"), nullptr);

    TktxComponent* band = Report.FindObject("MasterData1");
    UserClick(surface, 60, Integer(band->AbsTop()) + 30);
    ASSERT_EQ(form->FirstSelected(), band);
    UserKey(Qt::Key_Tab);
    EXPECT_EQ(form->FirstSelected(), Report.FindObject("Memo1"));

    TktxComponent* memo2 = Report.FindObject("Memo2");
    ClickOn(surface, memo2, 20, 10);
    ASSERT_EQ(form->FirstSelected(), memo2);
    UserKey(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(memo2->Left(), 300);
  });
}

}  // namespace
