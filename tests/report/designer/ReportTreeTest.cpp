/*
 * Checks how the report tree form mirrors a small report's objects and exchanges selection and
 * keys with its designer. The fixture builds one report with a data page and a report page, and a
 * stub designer stands between that report and the tree form. Tests change the report or the
 * designer's selection, call Rebuild, then read the nodes back as text or look them up by object.
 */
#include <gtest/gtest.h>

#include "platform/ui/Messages.h"
#include "report/designer/ktxDesgn.h"
#include "report/designer/ktxDsgnIntf.h"
#include "report/designer/ktxReportTree.h"
#include "report/engine/ktxBands.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxMemoView.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPictureView.h"
#include "report/engine/ktxReport.h"

namespace {

// A designer without real editing: its reload and update calls do nothing, so each test calls
// Rebuild itself when it wants the tree filled.
class TReportTreeDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TReportTreeDesigner, TktxCustomDesigner)
 public:
  using TktxCustomDesigner::TktxCustomDesigner;
  TStrings* GetCode() override { return nullptr; }
  AnsiString EditExpression(const AnsiString& expr) override { return expr; }
  void Lock() override {}
  void ReloadPages(Integer) override {}
  void ReloadReport() override {}
  void UpdateDataTree() override {}
  void UpdatePage() override {}
};

// The new object is handed to its owner, and nothing here deletes it.
template <typename T>
T* Add(TComponent* owner, const AnsiString& name) {
  auto* obj = new T(owner);
  obj->SetName(name);
  return obj;
}

class ReportTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The palette that designer windows of earlier tests registered goes.
    ktxFreeDesignerRegistries();
    // The memo class gets image 7, which its node must show. Pictures are left unregistered, so
    // Picture1 shows -1.
    ktxGetObjectRegistry()->RegisterObject<TktxMemoView>(nullptr, "", "", 0, 7, {pkReportPage});
    Tree = new TktxReportTreeForm(&Designer);
  }
  void TearDown() override { ktxFreeDesignerRegistries(); }

  // "text:image" of every node, in tree order, indented by level.
  std::vector<std::string> Nodes() const {
    std::vector<std::string> result;
    for (Integer i = 0; i < Tree->Tree->Items()->Count(); ++i) {
      TTreeNode* node = Tree->Tree->Items()->Item(i);
      // Memo1 is at level 3 with image 7, so it gives six spaces and "Memo1:7".
      result.push_back(std::string(size_t(node->Level()) * 2, ' ') + node->Text() + ":" +
                       std::to_string(node->ImageIndex()));
    }
    return result;
  }

  // Order matters: the initializers below use the report's address, and members are destroyed in
  // reverse, so Designer goes before Report.
  TktxReport Report{nullptr};
  TktxDataPage* Data = Add<TktxDataPage>(&Report, "Data");
  TktxUserDataSet* Sales = Add<TktxUserDataSet>(Data, "Sales");
  TktxReportPage* Page = Add<TktxReportPage>(&Report, "Page1");
  TktxPageHeader* Header = Add<TktxPageHeader>(Page, "PageHeader1");
  TktxMemoView* Memo = Add<TktxMemoView>(Header, "Memo1");
  TktxPictureView* Picture = Add<TktxPictureView>(Page, "Picture1");
  TReportTreeDesigner Designer{nullptr, &Report};
  TktxReportTreeForm* Tree = nullptr;
};

TEST_F(ReportTreeTest, ShowsTheReportWithImagesAndOnlyDialogComponentsOfTheDataPage) {
  auto* stray = Add<TktxMemoView>(Data, "Stray");
  Tree->Rebuild();
  EXPECT_EQ(Tree->Caption(), "Дерево отчета"_a);
  EXPECT_EQ(Nodes(),
            (std::vector<std::string>{"Report:34", "  Data:37", "    Sales:-1", "  Page1:35",
                                      "    PageHeader1:40", "      Memo1:7", "    Picture1:-1"}));
  // The memo class is registered, so it is the place on the data page that keeps this one out.
  EXPECT_EQ(Tree->NodeOf(stray), nullptr);
  EXPECT_TRUE(Tree->NodeOf(Memo)->IsVisible());

  // The tree was built on Designer, yet this second designer's restriction reaches it. Data and
  // Sales drop out, leaving 5 of 7 nodes.
  TktxDesigner restricted(nullptr);
  restricted.Restrictions = TktxDesignerRestrictions{drDontEditInternalDatasets};
  Tree->Rebuild();
  EXPECT_EQ(Tree->NodeOf(Data), nullptr);
  EXPECT_EQ(Tree->NodeOf(Sales), nullptr);
  EXPECT_EQ(Tree->Tree->Items()->Count(), 5);
}

TEST_F(ReportTreeTest, PickingANodeSelectsItsObjectAndRebuildsKeepTheSelection) {
  Tree->Rebuild();
  int picks = 0;
  Tree->OnPickObject = [&](TObject*) { ++picks; };
  Tree->Tree->SetSelected(Tree->NodeOf(Picture));
  EXPECT_EQ(picks, 1);
  ASSERT_EQ(Designer.SelectionList.size(), 1u);
  EXPECT_EQ(Designer.SelectionList[0], Picture);

  Designer.SelectionList = {Memo, Picture};
  Tree->Rebuild();
  // Rebuild selects a node again without reporting it as a pick, which would have cut the two
  // selected objects to one.
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(Designer.SelectionList.size(), 2u);
  EXPECT_EQ(Tree->Tree->Selected(), Tree->NodeOf(Memo));
}

TEST_F(ReportTreeTest, DeleteIsPassedToTheWorkspace) {
  std::vector<Word> keys;
  Tree->OnWorkspaceKeyDown = [&](TObject*, Word& key, TShiftState) { keys.push_back(key); };
  for (Word key : {Word(VK_DELETE), Word(VK_DOWN)})
    Tree->TreeKeyDown(Tree->Tree, key, TShiftState{});
  EXPECT_EQ(keys, std::vector<Word>{VK_DELETE});
}

}  // namespace
