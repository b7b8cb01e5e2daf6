// The edit and alignment commands of the designer shown modally, as the user
// gives them: objects picked with clicks and Shift+clicks on the page, the
// alignment toolbar shown from the View menu and its buttons clicked, the
// Edit menu's entries chosen with the mouse and the keys.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditFormat.h"
#include "report/designer/ktxScrollBox.h"
#include "report/designer/ktxSyntaxMemo.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxMemoView.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class EditCommandsOnPageTest : public ModalDesignerFixture {
 protected:
  TktxMemoView* Other() { return static_cast<TktxMemoView*>(Report.FindObject("Memo2")); }
};

// A click on the page at a point of the object with Shift held, the pointer
// brought there in steps.
void ShiftClickOn(TDesignerWorkspace* surface, TktxComponent* object, Integer dx, Integer dy) {
  Integer x = Integer(object->AbsLeft()) + dx, y = Integer(object->AbsTop()) + dy;
  for (Integer step = 3; step > 0; --step)
    UserMouse(surface, QEvent::MouseMove, x - step * 5, y);
  HWND handle = UserWindowPoint(surface, x, y);
  SystemClick(handle, handle->ClientRectInWidget().topLeft() + QPoint(x, y), Qt::LeftButton,
              Qt::ShiftModifier);
  Application->ProcessMessages();
}

void ShowAlignmentToolbar(TktxDesignerForm* form) {
  if (form->AlignTB->Visible())
    return;
  // View, Toolbars (Return opens its submenu), Alignment.
  ChooseFromMenu(form, form->ViewMI, form->ToolbarsCmd);
  for (Integer i = 0;
       i < 10 && TrackedMenuItem() && TrackedMenuItem()->Action() != form->AlignTBCmd; ++i)
    UserKey(Qt::Key_Down);
  ASSERT_NE(TrackedMenuItem(), nullptr);
  ASSERT_EQ(TrackedMenuItem()->Action(), form->AlignTBCmd);
  UserKey(Qt::Key_Return);
  ASSERT_TRUE(form->AlignTB->Visible());
}

// Each button moves or sizes the object picked second after the one picked
// first.
TEST_F(EditCommandsOnPageTest, TheAlignmentButtonsActOnWhatTheClicksPicked) {
  struct TCase {
    const char* name;
    TToolButton* TktxDesignerForm::*button;
    Extended left, top, width, height;  // Memo1's afterwards
  };
  // Memo2 (the reference) stands at 400, 4 in the band, 60 × 30; Memo1 at
  // 200, 12, 100 × 20.
  const TCase cases[] = {
      {"lefts", &TktxDesignerForm::AlignLeftsB, 400, 12, 100, 20},
      {"horizontal centres", &TktxDesignerForm::AlignHorzCentersB, 380, 12, 100, 20},
      {"rights", &TktxDesignerForm::AlignRightsB, 360, 12, 100, 20},
      {"tops", &TktxDesignerForm::AlignTopsB, 200, 4, 100, 20},
      {"bottoms", &TktxDesignerForm::AlignBottomsB, 200, 14, 100, 20},
      {"same width", &TktxDesignerForm::SameWidthB, 200, 12, 60, 20},
      {"same height", &TktxDesignerForm::SameHeightB, 200, 12, 100, 30},
  };
  TktxMemoView* reference = Other();
  Design([&](TktxDesignerForm* form) {
    ShowAlignmentToolbar(form);
    TDesignerWorkspace* surface = form->Workspace();
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.name);
      Sum->SetBounds(200, 12, 100, 20);
      reference->SetBounds(400, 4, 60, 30);
      surface->Repaint();
      ClickOn(surface, Sum->Parent(), 650, 30);
      ClickOn(surface, reference, 10, 10);
      ShiftClickOn(surface, Sum, 20, 10);
      ASSERT_EQ(form->SelectedCount(), 2);
      ASSERT_EQ(form->FirstSelected(), reference);
      form->SetModified(false);
      UserClick(form->*c.button);
      EXPECT_DOUBLE_EQ(double(Sum->Left()), double(c.left));
      EXPECT_DOUBLE_EQ(double(Sum->Top()), double(c.top));
      EXPECT_DOUBLE_EQ(double(Sum->Width()), double(c.width));
      EXPECT_DOUBLE_EQ(double(Sum->Height()), double(c.height));
      EXPECT_DOUBLE_EQ(double(reference->Left()), 400.0) << "the reference moved";
      EXPECT_DOUBLE_EQ(double(reference->Top()), 4.0) << "the reference moved";
      EXPECT_TRUE(form->Modified);
    }
  });
}

// Three memos at 100, 200 and 400 are spaced evenly, the middle one to 250;
// align lefts or spacing with one memo picked change nothing and leave the
// report unmodified; centring puts the memo in the middle of its band.
// (The memos are wide enough for the clicks to miss their field buttons.)
TEST_F(EditCommandsOnPageTest, SpacingCentringAndTooFewObjects) {
  auto* third = new TktxMemoView(&Report);
  third->SetParent(Sum->Parent());
  third->SetName("Memo4");
  third->SetBounds(200, 12, 60, 20);
  Sum->SetBounds(400, 12, 60, 20);
  Other()->SetBounds(100, 12, 60, 20);
  Design([&](TktxDesignerForm* form) {
    ShowAlignmentToolbar(form);
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 10, 10);
    ShiftClickOn(surface, third, 10, 10);
    ShiftClickOn(surface, Other(), 10, 10);
    ASSERT_EQ(form->SelectedCount(), 3);
    UserClick(form->SpaceHorzB);
    EXPECT_DOUBLE_EQ(double(third->Left()), 250.0);
    EXPECT_DOUBLE_EQ(double(Other()->Left()), 100.0);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), 400.0);

    ClickOn(surface, Sum->Parent(), 650, 30);
    ClickOn(surface, Sum, 10, 10);
    ASSERT_EQ(form->SelectedCount(), 1);
    form->SetModified(false);
    UserClick(form->AlignLeftsB);
    UserClick(form->SpaceHorzB);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), 400.0);
    EXPECT_FALSE(form->Modified);

    UserClick(form->CenterHorzB);
    EXPECT_DOUBLE_EQ(double(Sum->Left()), double((Sum->Parent()->Width() - 60) * 0.5));
    EXPECT_TRUE(form->Modified);
  });
}

// Grouped from the Edit menu, a click on one memo picks the group, and the
// report is modified (closing asks to save it); ungrouped, a click picks the
// one memo again, and Ctrl+A then picks its band's objects, not the page's
// bands.
TEST_F(EditCommandsOnPageTest, GroupSelectAllAndUngroupFromTheMenuAndKeys) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    ShiftClickOn(surface, Other(), 20, 10);
    ASSERT_EQ(form->SelectedCount(), 2);
    form->SetModified(false);
    ChooseFromMenu(form, form->EditMI, form->GroupCmd);
    EXPECT_EQ(Sum->GroupIndex(), 1);
    EXPECT_EQ(Other()->GroupIndex(), 1);
    EXPECT_TRUE(form->Modified) << "grouping left the report unmodified";

    ClickOn(surface, Sum->Parent(), 650, 30);
    ClickOn(surface, Sum, 20, 10);
    EXPECT_EQ(form->SelectedCount(), 2) << "a click on a grouped memo picked it alone";

    form->SetModified(false);
    ChooseFromMenu(form, form->EditMI, form->UngroupCmd);
    EXPECT_EQ(Sum->GroupIndex(), 0);
    EXPECT_EQ(Other()->GroupIndex(), 0);
    EXPECT_TRUE(form->Modified) << "ungrouping left the report unmodified";
    ClickOn(surface, Sum->Parent(), 650, 30);
    ClickOn(surface, Other(), 20, 10);
    EXPECT_EQ(form->SelectedCount(), 1);

    UserKey(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(form->SelectedCount(), 2);
    EXPECT_EQ(form->FirstSelected(), Sum);
  });
}

// Opens the page's menu with a right click at a point of the object and,
// once it is up, goes down with the keys to the first entry that wanted
// accepts and presses Return; gives the number of entries the menu had.
Integer ChooseFromPagePopup(TktxDesignerForm* form, TktxComponent* object,
                            const std::function<bool(TMenuItem*)>& wanted) {
  bool found = false;
  WhenReady choose(MenuTracking, [&] {
    for (Integer i = 0; i < 40 && !(TrackedMenuItem() && wanted(TrackedMenuItem())); ++i)
      UserKey(Qt::Key_Down);
    found = TrackedMenuItem() && wanted(TrackedMenuItem());
    UserKey(found ? Qt::Key_Return : Qt::Key_Escape);
  });
  UserButtonClick(form->Workspace(), Integer(object->AbsLeft()) + 20,
                  Integer(object->AbsTop()) + 10, Qt::RightButton);
  Application->ProcessMessages();
  EXPECT_TRUE(found) << "the page's menu lacked the entry";
  return form->PagePopup->Items()->Count();
}

// The memo's own entries in the page's menu: "Переносить слова" chosen with
// the keys turns word wrap over and marks the report modified, and is marked
// at the next opening without the entries doubling; "Форматирование..."
// with its dialog cancelled changes nothing; "На передний план" puts the
// memo last in its band.
TEST_F(EditCommandsOnPageTest, ThePageMenuCarriesTheMemosOwnEntries) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    form->SetModified(false);
    const bool wrapped = Sum->WordWrap;
    const auto wordWrap = [](TMenuItem* item) { return item->Tag() == 4 && item->Visible(); };
    const Integer entries = ChooseFromPagePopup(form, Sum, wordWrap);
    EXPECT_EQ(Sum->WordWrap, !wrapped);
    EXPECT_TRUE(form->Modified) << "the entry left the report unmodified";

    bool marked = wrapped;
    EXPECT_EQ(ChooseFromPagePopup(form, Sum,
                                  [&](TMenuItem* item) {
                                    if (!wordWrap(item))
                                      return false;
                                    marked = item->Checked();
                                    return true;
                                  }),
              entries)
        << "the memo's entries doubled";
    EXPECT_EQ(marked, !wrapped) << "the entry's mark did not follow word wrap";
    EXPECT_EQ(Sum->WordWrap, wrapped);

    form->SetModified(false);
    ModalWatcher<TktxFormatEditorForm> format(
        [](TktxFormatEditorForm*) { UserKey(Qt::Key_Escape); });
    ChooseFromPagePopup(form, Sum, [](TMenuItem* item) { return item->Tag() == 1; });
    EXPECT_EQ(format.Count(), 1);
    EXPECT_FALSE(form->Modified) << "the cancelled format dialog marked the report modified";

    ASSERT_EQ(Sum->Parent()->Objects().front(), Sum);
    ChooseFromPagePopup(
        form, Sum, [form](TMenuItem* item) { return item->Action() == form->BringToFrontCmd; });
    EXPECT_EQ(Sum->Parent()->Objects().back(), Sum) << "bring to front left the memo's place";
    EXPECT_TRUE(form->Modified);
  });
}

// Which commands the menus and buttons offer follows what the clicks picked
// and which tab is shown: nothing picked but the page, one memo, two memos,
// after a Delete and its undo, on the code page, on the data page, and on a
// third page added with the toolbar.
TEST_F(EditCommandsOnPageTest, TheCommandsFollowWhatIsPickedAndShown) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    form->SetModified(false);
    struct TState {
      const char* name;
      bool cut, del, edit, group, selectAll, pageSettings, deletePage, scale;
    };
    const auto expect = [form](const TState& s) {
      SCOPED_TRACE(s.name);
      EXPECT_EQ(form->CutCmd->Enabled(), s.cut);
      EXPECT_EQ(form->CopyCmd->Enabled(), s.cut);
      EXPECT_EQ(form->DeleteCmd->Enabled(), s.del);
      EXPECT_EQ(form->BringToFrontCmd->Enabled(), s.del);
      EXPECT_EQ(form->SendToBackCmd->Enabled(), s.del);
      EXPECT_EQ(form->EditCmd->Enabled(), s.edit);
      EXPECT_EQ(form->GroupCmd->Enabled(), s.group);
      EXPECT_EQ(form->SelectAllCmd->Enabled(), s.selectAll);
      EXPECT_EQ(form->PageSettingsCmd->Enabled(), s.pageSettings);
      EXPECT_EQ(form->DeletePageCmd->Enabled(), s.deletePage);
      EXPECT_EQ(form->ScaleCB()->Enabled(), s.scale);
    };
    ClickOn(surface, Sum->Parent(), 650, 30);
    ClickOn(surface, Sum->Parent()->Parent(), 300, 400);
    ASSERT_EQ(form->FirstSelected(), Sum->Parent()->Parent()) << "the click did not pick the page";
    expect({"the page", false, false, true, false, true, true, false, true});
    EXPECT_FALSE(form->SaveCmd->Enabled());
    ClickOn(surface, Sum, 20, 10);
    expect({"one memo", true, true, true, true, true, true, false, true});
    ShiftClickOn(surface, Other(), 20, 10);
    expect({"two memos", true, true, false, true, true, true, false, true});

    UserKey(Qt::Key_Delete);
    EXPECT_TRUE(form->UndoCmd->Enabled());
    EXPECT_TRUE(form->SaveCmd->Enabled());
    EXPECT_FALSE(form->RedoCmd->Enabled());
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(form->RedoCmd->Enabled());

    ClickTab(form, 0);
    ASSERT_EQ(form->Page, nullptr);
    EXPECT_FALSE(form->RedoCmd->Enabled()) << "redo offered on the code page";
    EXPECT_TRUE(form->PasteCmd->Enabled()) << "paste not offered on the code page";
    expect({"code page", true, false, false, false, true, false, false, false});

    ClickTab(form, 1);
    ASSERT_EQ(form->Page, Report.Pages(0));
    EXPECT_FALSE(form->PageSettingsCmd->Enabled());
    EXPECT_FALSE(form->DeletePageCmd->Enabled()) << "the data page may be deleted";

    ClickTab(form, 2);
    UserClick(form->NewPageB);
    ASSERT_EQ(Report.PagesCount(), 3);
    ASSERT_EQ(form->Page, Report.Pages(2));
    EXPECT_TRUE(form->DeletePageCmd->Enabled()) << "the third page may not be deleted";
  });
}

// On the code page Ctrl+V pastes the text copied elsewhere into the code,
// even with the page's memo copied before: no objects are pasted anywhere.
TEST_F(EditCommandsOnPageTest, PasteOnTheCodePageGivesTextToTheCode) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    ClickOn(surface, Sum, 20, 10);
    UserKey(Qt::Key_C, Qt::ControlModifier);
    const size_t objects = Sum->Parent()->Objects().size();
    Clipboard()->SetAsText("ShowMessage('Готово');"_a);  // copied in another program
    ClickTab(form, 0);
    ASSERT_EQ(form->Page, nullptr);
    TktxSyntaxMemo* code = form->CodeWindow();
    UserClick(code, 40, 5);
    UserKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_NE(code->Lines()->Text().find("ShowMessage('Готово');"_a), AnsiString::npos)
        << "the text was not pasted into the code";
    ClickTab(form, 2);
    EXPECT_EQ(Sum->Parent()->Objects().size(), objects) << "objects were pasted";
  });
}

// The data band's own entry in the page menu: "Формировать новую страницу"
// chosen with the keys turns the band's new-page flag on and is marked at
// the next opening. The page scrolled with the wheel comes back where it
// was after a visit to the code tab.
TEST_F(EditCommandsOnPageTest, TheBandsMenuEntryAndTheScrollKeptPerTab) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    auto* band = dynamic_cast<TktxDataBand*>(Sum->Parent());
    ASSERT_NE(band, nullptr);
    ClickOn(surface, band, 650, 30);
    ASSERT_EQ(form->FirstSelected(), band);
    form->SetModified(false);
    const auto newPage = [](TMenuItem* item) { return item->Tag() == 14 && item->OnClick; };
    ChooseFromPagePopup(form, band, newPage);
    EXPECT_TRUE(band->StartNewPage) << "the band's entry did nothing";
    EXPECT_TRUE(form->Modified);
    bool marked = false;
    ChooseFromPagePopup(form, band, [&](TMenuItem* item) {
      if (!newPage(item))
        return false;
      marked = item->Checked();
      return true;
    });
    EXPECT_TRUE(marked);
    EXPECT_FALSE(band->StartNewPage);

    SystemWheel(surface->Handle(), QPoint(300, 300), -5);
    Application->ProcessMessages();
    TControlScrollBar* bar = form->ScrollBox()->VertScrollBar();
    const Integer scrolled = bar->Position();
    ASSERT_GT(scrolled, 0) << "the wheel did not scroll the page";
    ClickTab(form, 0);
    ClickTab(form, 2);
    EXPECT_EQ(bar->Position(), scrolled) << "the page came back at another place";
  });
}

}  // namespace
