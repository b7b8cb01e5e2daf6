// The page itself as the selection, the page tabs a designer component
// refuses, the tool windows' colour and the status texts, in the designer
// shown modally as the user works it.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Tabs.h"
#include "platform/ui/TreeViews.h"
#include "report/designer/ktxDataTree.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDesgnWorkspace.h"
#include "report/designer/ktxEditOptions.h"
#include "report/designer/ktxEditPage.h"
#include "report/designer/ktxInsp.h"
#include "report/designer/ktxReportTree.h"
#include "report/engine/ktxPage.h"
#include "tests/app/ModalWatcher.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"
#include "tests/support/OnScreen.h"

namespace {

using PageAndStatusTest = ModalDesignerFixture;

// A click on the page below the band: the page alone is selected.
void ClickBelowTheBand(TktxDesignerForm* form, TktxComponent* band) {
  UserClick(form->Workspace(), 30, Integer(band->AbsTop() + band->Height()) + 60);
}

// With the page alone selected, the status bar names it, "Редактировать..."
// opens its dialog, and a page property changed in the inspector is drawn
// at once.
TEST_F(PageAndStatusTest, ThePageAloneIsTheSelection) {
  auto* page = static_cast<TktxReportPage*>(Report.FindObject("Page1"));
  Design([&](TktxDesignerForm* form) {
    ClickBelowTheBand(form, Sum->Parent());
    ASSERT_EQ(form->FirstSelected(), page);
    EXPECT_EQ(form->StatusBar()->Panels()->Items(2)->Text(), "Page1");
    EXPECT_TRUE(form->EditCmd->Enabled());
    {
      ModalWatcher<TktxPageEditorForm> dialog([](TktxPageEditorForm* f) { UserClick(f->CancelB); });
      ChooseFromMenu(form, form->EditMI, form->EditCmd);
      EXPECT_EQ(dialog.Count(), 1) << "no page dialog";
    }

    TDesignerWorkspace* surface = form->Workspace();
    const Integer height = surface->Height();
    ASSERT_FALSE(page->LargeDesignHeight);
    ClickValue(form->Inspector(), "LargeDesignHeight", {7, 6});
    ASSERT_TRUE(page->LargeDesignHeight);
    EXPECT_GT(surface->Height(), 4 * height) << "the page is drawn at its old height";
  });
}

// A tab the designer component refuses shows the next page, and the tab
// strip stays on that page's tab.
TEST_F(PageAndStatusTest, ARefusedTabLeavesTheStripOnThePageShown) {
  struct TRefusalCase {
    const char* name;
    TktxDesignerRestrictions refused;
    Integer clicked, shown;
  };
  const TRefusalCase cases[] = {
      {"code", {drDontEditReportScript}, 0, 1},
      {"code and data", {drDontEditReportScript, drDontEditInternalDatasets}, 0, 2},
      {"data", {drDontEditInternalDatasets}, 1, 2},
  };
  for (const TRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TktxDesigner settings(nullptr);
    settings.Restrictions = c.refused;
    Design([&](TktxDesignerForm* form) {
      ClickTab(form, c.clicked);
      EXPECT_EQ(form->Page, Report.Pages(c.shown - 1));
      EXPECT_EQ(form->Tabs()->TabIndex(), c.shown);
    });
    if (HasFailure())
      break;
  }
}

// The page zoomed to 200 % in the zoom box, and the data page, are wider
// than the page area: a click on the right arrow of the area's horizontal
// scroll bar scrolls them sideways (the bar lies above the page). Not yet
// so: the page moved into the area lies over the bar.
TEST_F(PageAndStatusTest, DISABLED_AWidePageScrollsSidewaysByItsBar) {
  const Integer arrow = GetSystemMetrics(SM_CXVSCROLL);
  Design([&](TktxDesignerForm* form) {
    UserClick(form->ScaleCB());
    UserKey(Qt::Key_Home);
    UserKey(Qt::Key_End, Qt::ShiftModifier);
    UserType("200");
    UserKey(Qt::Key_Return);
    ASSERT_NEAR(double(form->Scale()), 2.0, 1e-9);
    for (const Integer tab : {2, 1}) {
      SCOPED_TRACE(tab == 2 ? "the page at 200 %" : "the data page");
      ClickTab(form, tab);
      TktxScrollBox* area = form->ScrollBox();
      TControlScrollBar* bar = area->HorzScrollBar();
      ASSERT_TRUE(bar->IsScrollBarVisible());
      const Integer before = bar->Position();
      HWND handle = area->Handle();
      const QRect client = handle->ClientRectInWidget();
      SystemClick(handle, QPoint(client.right() - arrow / 2, client.bottom() + arrow / 2));
      Application->ProcessMessages();
      EXPECT_GT(bar->Position(), before);
    }
  });
}

// The tool windows' colour picked in the options is applied to the
// inspector, the data tree and the report tree.
TEST_F(PageAndStatusTest, TheToolWindowsTakeTheirColour) {
  Design([&](TktxDesignerForm* form) {
    ModalWatcher<TktxOptionsEditor> options([](TktxOptionsEditor* f) {
      TDialogAnswer yellow;
      yellow.Color = clYellow;
      AnswerNextDialog(yellow);
      UserClick(f->ToolB);
      UserClick(f->OKB);
    });
    ChooseFromMenu(form, form->ViewMI, form->OptionsCmd);
    ASSERT_EQ(options.Count(), 1);
    // On screen, where each window shows its own background: the inspector's
    // first row not selected, right of its value; the trees' bottom-right corner.
    TktxObjectInspector* inspector = form->Inspector();
    const Integer row = inspector->SelectedRow() == 0 ? 1 : 0;
    const struct {
      const char* Name;
      TWinControl* Window;
      QPoint At;
    } windows[] = {
        {"the inspector", static_cast<TWinControl*>(inspector->PB->Parent()),
         QPoint(inspector->PB->Width() - 4,
                row * inspector->RowHeight() + inspector->RowHeight() / 2)},
        {"the report tree", form->ReportTree()->Tree,
         QPoint(form->ReportTree()->Tree->ClientWidth() - 6,
                form->ReportTree()->Tree->ClientHeight() - 6)},
        {"the data tree", form->DataTree()->DataTree,
         QPoint(form->DataTree()->DataTree->ClientWidth() - 6,
                form->DataTree()->DataTree->ClientHeight() - 6)},
    };
    for (const auto& w : windows) {
      QColor seenColour;
      EXPECT_TRUE(WaitUntil(std::string(w.Name) + " in yellow on screen",
                            [&] {
                              const QImage seen = OnScreen(w.Window);
                              seenColour = seen.valid(w.At) ? seen.pixelColor(w.At) : QColor();
                              return seenColour == QColor(Qt::yellow);
                            }))
          << seenColour.name().toStdString() << " at " << w.At.x() << "," << w.At.y();
    }
  });
}

// An object picked in the report tree shows its place and size in the
// status bar, and in the new units once they are changed there.
TEST_F(PageAndStatusTest, TheStatusTextsFollowATreePickAndTheUnits) {
  Design([&](TktxDesignerForm* form) {
    ASSERT_EQ(form->Units, duCM);
    TTreeView* tree = form->ReportTree()->Tree;
    TTreeNode* node = form->ReportTree()->NodeOf(Report.FindObject("Memo2"));
    ASSERT_NE(node, nullptr);
    const TRect r = node->DisplayRect(true);
    UserClick(tree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    ASSERT_EQ(form->FirstSelected(), Report.FindObject("Memo2"));
    // 400, 12, 100 and 20 pixels.
    EXPECT_EQ(form->StatusPosition(), "10,58; 0,32");
    EXPECT_EQ(form->StatusSize(), "2,65; 0,53");
    UserDoubleClick(form->StatusBar(), 20, form->StatusBar()->Height() / 2);
    ASSERT_EQ(form->Units, duInches);
    EXPECT_EQ(form->StatusPosition(), "4,17; 0,13");
    EXPECT_EQ(form->StatusSize(), "1,04; 0,21");
  });
}

}  // namespace
