// The report tree of the designer shown modally, worked with the mouse and
// the keys through the window system: picks across pages, Delete, undo.
#include <gtest/gtest.h>

#include "platform/runtime/Cp1251Literal.h"
#include "platform/ui/TreeViews.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxReportTree.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "tests/app/UserInput.h"
#include "tests/report/designer/ModalDesigner.h"

namespace {

class ReportTreeUserTest : public ModalDesignerFixture {
 protected:
  void SetUp() override {
    ModalDesignerFixture::SetUp();
    Second = new TktxReportPage(&Report);
    Second->SetName("Page2");
    Second->SetDefaults();
    auto* title = new TktxReportTitle(&Report);
    title->SetParent(Second);
    title->SetName("ReportTitle1");
    title->SetBounds(0, 20, 718, 40);
    Total = new TktxMemoView(&Report);
    Total->SetParent(title);
    Total->SetName("Memo3");
    Total->SetBounds(10, 8, 100, 20);
    Total->SetText(u"Итого по кассе");
  }

  // A click on the middle of the object's node text.
  static void ClickNode(TktxDesignerForm* form, TktxComponent* object) {
    TTreeNode* node = form->ReportTree()->NodeOf(object);
    ASSERT_NE(node, nullptr) << object->Name();
    const TRect r = node->DisplayRect(true);
    UserMouse(form->ReportTree()->Tree, QEvent::MouseMove, r.Left + 2, (r.Top + r.Bottom) / 2);
    UserClick(form->ReportTree()->Tree, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  TktxReportPage* Second = nullptr;
  TktxMemoView* Total = nullptr;
};

// Picking an object of the other page in the tree shows that page with the
// object selected on it, and back again; the tree's node follows.
TEST_F(ReportTreeUserTest, APickOnAnotherPageSwitchesToIt) {
  Design([&](TktxDesignerForm* form) {
    TktxReportTreeForm* tree = form->ReportTree();
    if (XInputActive()) {
      ASSERT_TRUE(XInputWindowShown(SystemWindowOf(tree->Handle())));
    }
    TktxComponent* first = Report.FindObject("Memo2");
    for (int round = 0; round < 2; ++round) {
      ClickNode(form, Total);
      EXPECT_EQ(form->Page, Second) << "round " << round;
      EXPECT_EQ(form->FirstSelected(), Total) << "round " << round;
      EXPECT_EQ(tree->Tree->Selected(), tree->NodeOf(Total)) << "round " << round;
      ClickNode(form, first);
      EXPECT_EQ(form->Page, Report.Pages(1)) << "round " << round;
      EXPECT_EQ(form->FirstSelected(), first) << "round " << round;
      EXPECT_EQ(tree->Tree->Selected(), tree->NodeOf(first)) << "round " << round;
    }
    // A dataset of the data page picked: the data page is shown.
    ClickNode(form, Clients);
    EXPECT_EQ(form->Page, Report.Pages(0));
    EXPECT_EQ(form->FirstSelected(), Clients);
    // The page itself picked: its page is shown, the page selected.
    ClickNode(form, Second);
    EXPECT_EQ(form->Page, Second);
    EXPECT_EQ(form->FirstSelected(), Second);
  });
}

// The tree shows every object of the report under its name with the image
// of its kind, the palette's image for a text object.
TEST_F(ReportTreeUserTest, TheTreeShowsNamesAndImages) {
  Design([&](TktxDesignerForm* form) {
    TktxReportTreeForm* tree = form->ReportTree();
    const struct {
      TktxComponent* Object;
      AnsiString Text;
      Integer Image;
    } cases[] = {
        {&Report, "Report", 34},
        {Report.Pages(0), Report.Pages(0)->Name(), 37},
        {Clients, "Clients", ktxGetObjectRegistry()->ImageIndexOf(TktxUserDataSet::StaticClass())},
        {Report.Pages(1), "Page1", 35},
        {Report.FindObject("MasterData1"), "MasterData1", 40},
        {Sum, "Memo1", ktxGetObjectRegistry()->ImageIndexOf(TktxMemoView::StaticClass())},
        {Second, "Page2", 35},
    };
    for (const auto& c : cases) {
      TTreeNode* node = tree->NodeOf(c.Object);
      ASSERT_NE(node, nullptr) << c.Text;
      EXPECT_EQ(node->Text(), c.Text);
      EXPECT_EQ(node->ImageIndex(), c.Image) << c.Text;
      EXPECT_EQ(node->Data(), c.Object) << c.Text;
    }
    EXPECT_GE(ktxGetObjectRegistry()->ImageIndexOf(TktxMemoView::StaticClass()), 0);
    EXPECT_EQ(tree->Tree->Items()->Count(), 10);
  });
}

// A designer component that forbids editing the data page's datasets
// leaves the data page out of the tree.
TEST_F(ReportTreeUserTest, RestrictedDatasetsAreLeftOut) {
  TktxDesigner restricted(nullptr);
  restricted.Restrictions = TktxDesignerRestrictions{drDontEditInternalDatasets};
  Design([&](TktxDesignerForm* form) {
    TktxReportTreeForm* tree = form->ReportTree();
    EXPECT_EQ(tree->NodeOf(Report.Pages(0)), nullptr);
    EXPECT_EQ(tree->NodeOf(Clients), nullptr);
    EXPECT_EQ(tree->Tree->Items()->Count(), 8);
    ClickNode(form, Total);
    EXPECT_EQ(form->Page, Second);
  });
}

// An object picked in the tree while the code page is shown shows the
// object's page with the object selected, and Delete deletes it there.
TEST_F(ReportTreeUserTest, APickFromTheCodePageShowsTheObjectsPage) {
  Design([&](TktxDesignerForm* form) {
    ClickTab(form, 0);
    ASSERT_EQ(form->GetPageIndex(), -1);
    ClickNode(form, Total);
    EXPECT_EQ(form->Page, Second) << "the code page stayed";
    EXPECT_EQ(form->FirstSelected(), Total);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.FindObject("Memo3"), nullptr);
    EXPECT_EQ(form->Page, Second);
    // The report picked from the code page: Delete deletes nothing.
    ClickTab(form, 0);
    ClickNode(form, &Report);
    UserKey(Qt::Key_Delete);
    EXPECT_NE(Report.FindObject("Memo1"), nullptr);
  });
}

// Delete pressed in the tree deletes the picked object as on the page; the
// tree loses its node, and undo brings both back.
TEST_F(ReportTreeUserTest, DeleteInTheTreeDeletesAndUndoRestores) {
  Design([&](TktxDesignerForm* form) {
    TktxReportTreeForm* tree = form->ReportTree();
    ClickNode(form, Total);
    ASSERT_EQ(form->FirstSelected(), Total);
    ASSERT_TRUE(tree->Tree->Focused());
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.FindObject("Memo3"), nullptr) << "Delete in the tree deleted nothing";
    EXPECT_EQ(tree->NodeOf(Report.FindObject("Memo3")), nullptr);
    ChooseFromMenu(form, form->EditMI, form->UndoCmd);
    auto* back = dynamic_cast<TktxMemoView*>(Report.FindObject("Memo3"));
    ASSERT_NE(back, nullptr) << "undo did not bring the object back";
    EXPECT_EQ(back->Text(), u"Итого по кассе\r\n");
    EXPECT_NE(tree->NodeOf(back), nullptr) << "the tree did not show the object again";
  });
}

// A move of several selected objects by keys rebuilds the tree without a
// pick: all stay selected and the first one's node is the tree's.
TEST_F(ReportTreeUserTest, AKeyMoveOfASelectionKeepsItWhole) {
  Design([&](TktxDesignerForm* form) {
    ClickOn(form->Workspace(), Sum, 5, 5);
    ChooseFromMenu(form, form->EditMI, form->SelectAllCmd);
    const size_t selected = form->SelectionList.size();
    ASSERT_GE(selected, 2u);
    const Extended left = Sum->Left();
    UserKey(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NE(Sum->Left(), left) << "the key moved nothing";
    EXPECT_EQ(form->SelectionList.size(), selected);
    EXPECT_EQ(form->ReportTree()->Tree->Selected(),
              form->ReportTree()->NodeOf(form->SelectionList.front()));
  });
}

// A dataset deleted from the tree, then undone: the band that used it
// uses the restored one.
TEST_F(ReportTreeUserTest, ADatasetDeletedFromTheTreeAndUndone) {
  Design([&](TktxDesignerForm* form) {
    auto* band = dynamic_cast<TktxDataBand*>(Report.FindObject("MasterData1"));
    ASSERT_NE(band, nullptr);
    ClickNode(form, Clients);
    ASSERT_EQ(form->FirstSelected(), Clients);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.FindObject("Clients"), nullptr);
    EXPECT_EQ(band->DataSet(), nullptr) << "the band kept the deleted dataset";
    ChooseFromMenu(form, form->EditMI, form->UndoCmd);
    TktxComponent* back = Report.FindObject("Clients");
    ASSERT_NE(back, nullptr);
    band = dynamic_cast<TktxDataBand*>(Report.FindObject("MasterData1"));
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->DataSet(), back);
    EXPECT_NE(form->ReportTree()->NodeOf(back), nullptr);
  });
}

// Delete with the report node picked leaves the report
// whole; the tree stays usable.
TEST_F(ReportTreeUserTest, DeleteOnTheReportNodeKeepsTheReport) {
  Design([&](TktxDesignerForm* form) {
    ClickNode(form, &Report);
    ASSERT_EQ(form->FirstSelected(), &Report);
    UserKey(Qt::Key_Delete);
    EXPECT_EQ(Report.PagesCount(), 3);
    EXPECT_NE(Report.FindObject("Memo1"), nullptr);
    ClickNode(form, Report.FindObject("Memo1"));
    EXPECT_EQ(form->FirstSelected(), Report.FindObject("Memo1"));
  });
}

// A change made in the inspector rebuilds the tree without a pick: the
// designer's selection stays and its node is selected again.
TEST_F(ReportTreeUserTest, AnInspectorChangeKeepsTheTreeOnTheSelection) {
  Design([&](TktxDesignerForm* form) {
    TktxReportTreeForm* tree = form->ReportTree();
    ClickOn(form->Workspace(), Report.FindObject("Memo2"), 5, 5);
    ASSERT_EQ(form->FirstSelected(), Report.FindObject("Memo2"));
    EXPECT_EQ(tree->Tree->Selected(), tree->NodeOf(Report.FindObject("Memo2")));
    GoToRow(form->Inspector(), "Name");
    UserReplaceText(form->Inspector()->Edit1, "Total");
    UserKey(Qt::Key_Return);
    TktxComponent* memo = form->FirstSelected();
    ASSERT_NE(memo, nullptr);
    TTreeNode* node = tree->NodeOf(memo);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree->Tree->Selected(), node);
    EXPECT_EQ(node->Text(), "Total");
  });
}

}  // namespace
