// Objects and bands inserted from the palette of the designer shown modally,
// as the user inserts them: a subreport clicked onto a band gets a page of
// its own and loses it again with Delete; a vertical band comes from the
// band menu's submenu; the data and dialog pages offer only their own
// entries.
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/Menus.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditDataBand.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxRes.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/platform/ui/WindowSystemInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class InsertionTest : public ModalDesignerFixture {};

TEST_F(InsertionTest, ASubreportGetsItsOwnPageAndTakesItAlongWhenDeleted) {
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    TktxComponent* band = Sum->Parent();
    const Integer pages = Report.PagesCount(), tabs = form->Tabs()->Tabs()->Count();
    TToolButton* button = PaletteButton(form, GetResources()->Get("obSubRep"));
    ASSERT_NE(button, nullptr);
    UserClick(button);
    const Integer x = 560, y = Integer(band->AbsTop()) + 10;
    for (Integer step = 3; step >= 0; --step)
      UserMouse(surface, QEvent::MouseMove, x - step * 10, y);
    UserClick(surface, x, y);
    TktxSubreport* subreport = nullptr;
    for (TktxComponent* object : band->Parent()->AllObjects())
      if (auto* s = dynamic_cast<TktxSubreport*>(object))
        subreport = s;
    ASSERT_NE(subreport, nullptr) << "the click placed no subreport";
    ASSERT_EQ(Report.PagesCount(), pages + 1);
    ASSERT_NE(subreport->Page(), nullptr);
    EXPECT_EQ(form->Page, subreport->Page()) << "the subreport's page is not shown";
    ASSERT_EQ(form->Tabs()->Tabs()->Count(), tabs + 1);
    EXPECT_EQ(form->Tabs()->Tabs()->Strings(tabs), subreport->Name());
    EXPECT_TRUE(form->Modified);

    // Back on the first page, a double click on the subreport shows its
    // page and changes nothing.
    ClickTab(form, 2);
    ASSERT_EQ(form->Page, Report.Pages(1));
    EXPECT_EQ(subreport->Parent(), band) << "the subreport is not in the band it was put on";
    form->SetModified(false);
    const Integer sx = Integer(subreport->AbsLeft()) + 10, sy = Integer(subreport->AbsTop()) + 5;
    UserDoubleClickPress(surface, sx, sy);
    UserMouse(surface, QEvent::MouseButtonRelease, sx, sy);
    Application->ProcessMessages();
    EXPECT_EQ(form->Page, subreport->Page());
    EXPECT_FALSE(form->Modified) << "showing the subreport's page marked the report modified";

    ClickTab(form, 2);
    ClickOn(surface, subreport, 10, 5);
    ASSERT_EQ(form->FirstSelected(), subreport);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.PagesCount(), pages) << "the subreport's page stayed";
    EXPECT_EQ(form->Tabs()->Tabs()->Count(), tabs) << "the tabs were not reloaded";
    EXPECT_EQ(form->Page, Report.Pages(1));
    EXPECT_TRUE(form->Modified);
  });
}

// The band menu's "Вертикальные бэнды" submenu, walked with the keys, gives
// a vertical master data band 6 mm wide at 6 mm.
TEST_F(InsertionTest, AVerticalBandComesFromTheBandMenusSubmenu) {
  Design([&](TktxDesignerForm* form) {
    TToolButton* bands = PaletteButton(form, "Вставить бэнд"_a);
    ASSERT_NE(bands, nullptr);
    TktxComponent* page = Sum->Parent()->Parent();
    const size_t before = page->Objects().size();
    AnsiString submenu, entry;
    WhenReady choose(MenuTracking, [&] {
      for (Integer i = 0;
           i < 30 && !(TrackedMenuItem() && TrackedMenuItem()->Caption() == "Вертикальные бэнды"_a);
           ++i)
        UserKey(Qt::Key_Down);
      submenu = TrackedMenuItem() ? TrackedMenuItem()->Caption() : "";
      UserKey(Qt::Key_Right);
      for (Integer i = 0;
           i < 10 && !(TrackedMenuItem() && TrackedMenuItem()->Caption() == "Данные 1 уровня"_a);
           ++i)
        UserKey(Qt::Key_Down);
      entry = TrackedMenuItem() ? TrackedMenuItem()->Caption() : "";
      UserKey(Qt::Key_Return);
      if (MenuTracking())
        CancelMenuTracking();
    });
    // The new data band opens its dataset dialog (edit after insert): Esc.
    ModalWatcher<TktxDataBandEditorForm> dialog(
        [](TktxDataBandEditorForm*) { UserKey(Qt::Key_Escape); });
    UserClick(bands);
    Application->ProcessMessages();
    EXPECT_EQ(dialog.Count(), 1) << "the new data band's dialog did not open";
    EXPECT_EQ(submenu, "Вертикальные бэнды"_a);
    EXPECT_EQ(entry, "Данные 1 уровня"_a);
    ASSERT_EQ(page->Objects().size(), before + 1);
    auto* band = dynamic_cast<TktxMasterData*>(page->Objects().back());
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->Vertical);
    EXPECT_NEAR(double(band->Left()), 22.677, 1e-3);
    EXPECT_NEAR(double(band->Width()), 22.677, 1e-3);
    EXPECT_EQ(form->FirstSelected(), band);
  });
}

// The palette on the data page and on a dialog page added with its toolbar
// button: the six tools are hidden and only each page's own entries show
// (the memo and the lines serve report and data pages alike).
TEST_F(InsertionTest, TheDataAndDialogPagesShowOnlyTheirOwnEntries) {
  Design([&](TktxDesignerForm* form) {
    const auto shown = [form](const AnsiString& hint) {
      TToolButton* button = PaletteButton(form, hint);
      return button && button->Visible();
    };
    const AnsiString subreport = GetResources()->Get("obSubRep");
    EXPECT_TRUE(shown("Рука"_a));
    EXPECT_TRUE(shown(subreport));
    ClickTab(form, 1);
    ASSERT_EQ(form->Page, Report.Pages(0));
    EXPECT_FALSE(shown("Рука"_a)) << "the hand tool shows on the data page";
    EXPECT_FALSE(shown("Вставить бэнд"_a));
    EXPECT_FALSE(shown(subreport)) << "the subreport shows on the data page";
    Integer visible = 0;
    for (Integer i = 0; i < form->ObjectsTB1->ButtonCount(); ++i)
      visible += form->ObjectsTB1->Buttons(i)->Visible();
    EXPECT_GT(visible, 0) << "the data page offers nothing";

    UserClick(form->NewDialogB);
    ASSERT_NE(dynamic_cast<TktxDialogPage*>(form->Page), nullptr) << "no dialog page was added";
    EXPECT_FALSE(shown("Рука"_a));
    EXPECT_FALSE(shown(GetResources()->Get("obText"))) << "the text object shows on a dialog page";
    EXPECT_FALSE(shown(subreport)) << "the subreport shows on a dialog page";
  });
}

// "Add child band" from the page menu of the first of two data bands, twice:
// each new child goes between the band and its former child, the chain is
// stacked under the band before the second data band, and one undo takes
// back one added child.
TEST_F(InsertionTest, ChildBandsAddedFromThePageMenuStackUnderTheirBand) {
  auto* second = new TktxMasterData(&Report);
  second->SetParent(Sum->Parent()->Parent());
  second->SetName("MasterData2");
  second->SetBounds(0, 200, 718, 40);
  Design([&](TktxDesignerForm* form) {
    TDesignerWorkspace* surface = form->Workspace();
    auto* band = dynamic_cast<TktxMasterData*>(Report.FindObject("MasterData1"));
    ASSERT_NE(band, nullptr);
    const auto addChild = [&] {
      bool found = false;
      WhenReady choose(MenuTracking, [&] {
        for (Integer i = 0; i < 30 && TrackedMenuItem() != form->AddChildMI; ++i)
          UserKey(Qt::Key_Down);
        found = TrackedMenuItem() == form->AddChildMI;
        UserKey(found ? Qt::Key_Return : Qt::Key_Escape);
      });
      UserButtonClick(surface, 650, Integer(band->AbsTop()) + 30, Qt::RightButton);
      Application->ProcessMessages();
      EXPECT_TRUE(found) << "the band's menu has no \"Add child band\"";
    };
    ClickOn(surface, band, 650, 30);
    ASSERT_EQ(form->FirstSelected(), band);
    addChild();
    TktxChild* first = band->Child();
    ASSERT_NE(first, nullptr) << "no child band was linked";
    EXPECT_TRUE(form->Modified);
    ClickOn(surface, band, 650, 30);
    addChild();
    TktxChild* added = band->Child();
    ASSERT_NE(added, nullptr);
    ASSERT_NE(added, first);
    EXPECT_EQ(added->Child(), first) << "the new child is not between the band and its child";
    EXPECT_LT(band->Top(), added->Top());
    EXPECT_LT(added->Top(), first->Top()) << "the chain is not stacked in its order";
    EXPECT_LT(first->Top(), second->Top()) << "the children are not stacked under their band";

    const AnsiString addedName = added->Name();
    UserKey(Qt::Key_Z, Qt::ControlModifier);
    band = dynamic_cast<TktxMasterData*>(Report.FindObject("MasterData1"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(Report.FindObject(addedName), nullptr) << "one undo left the added child band";
    ASSERT_NE(band->Child(), nullptr);
    EXPECT_EQ(band->Child()->Child(), nullptr);
  });
}

}  // namespace
