/*
 * Checks the designer's tree of things that can be inserted into a report: dataset fields,
 * variables, functions and classes, on tabs 0 to 3. A form gets its report first and is then
 * filled by UpdateItems, which MakeTree does for the fixture's report. Tests compare node texts,
 * or select a node and read GetInsertText, which answers for the tab that is active. Sorting and
 * filling change the nodes, so node pointers are fetched again afterwards.
 */
#include <gtest/gtest.h>

#include "report/designer/ktxDataTree.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxReport.h"
#include "script/Items.h"
#include "script/Script.h"

namespace {

// A designer that does nothing of its own; the tests need it as the owner of a tree and as the
// holder of a selection.
class TTreeDesigner : public TktxCustomDesigner {
  RUNTIME_CLASS(TTreeDesigner, TktxCustomDesigner)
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

// A user dataset of the ledger with its fields, included in the report.
TktxUserDataSet* AddDataSet(TktxReport& report, const AnsiString& name,
                            std::initializer_list<AnsiString> fields) {
  // The report is passed as owner, so the caller gets a plain pointer and must not delete it. The
  // tree shows a dataset only once it is also in report.DataSets.
  auto* dataSet = new TktxUserDataSet(&report);
  dataSet->SetUserName(name);
  for (const AnsiString& f : fields)
    dataSet->Fields()->Add(f);
  report.DataSets->Add(dataSet);
  return dataSet;
}

// Takes direct children only. A null node gives an empty list, so a missing node fails the
// comparison instead of crashing.
std::vector<AnsiString> Children(TTreeNode* node) {
  std::vector<AnsiString> texts;
  for (Integer i = 0; node && i < node->Count(); ++i)
    texts.push_back(node->Item(i)->Text());
  return texts;
}

// Items counts the nodes of every level in one sequence, so this searches the whole tree and
// returns the first match, or null.
TTreeNode* Find(TTreeView* tree, const AnsiString& text) {
  for (Integer i = 0; i < tree->Items()->Count(); ++i)
    if (tree->Items()->Item(i)->Text() == text)
      return tree->Items()->Item(i);
  return nullptr;
}

class DataTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ops = AddDataSet(Report, "Операции"_a, {"Сумма"_a, "Дата"_a});
    AddDataSet(Report, "Контрагенты"_a, {"ИНН"_a, "Наименование"_a});
    // A leading blank in the name makes the entry a category. AddVariable and the tree use the
    // name without that blank, and the second category stays empty on purpose.
    Report.Variables.Add()->SetName(" Итоги"_a);
    Report.Variables.AddVariable("Итоги"_a, "Доход"_a, "0");
    Report.Variables.Add()->SetName(" Пустая"_a);
  }
  std::unique_ptr<TktxDataTreeForm> MakeTree(TComponent* owner = nullptr) {
    auto tree = std::make_unique<TktxDataTreeForm>(owner);
    // Must be set before UpdateItems, which reads the datasets, variables and script of this
    // report.
    tree->Report = &Report;
    tree->UpdateItems();
    return tree;
  }

  TktxReport Report{nullptr};
  TktxUserDataSet* Ops = nullptr;
};

TEST_F(DataTreeTest, FieldsInReportOrderOrSortedAndTheirInsertTexts) {
  auto tree = MakeTree();
  EXPECT_EQ(tree->Caption(), "Дерево данных"_a);
  TTreeNode* root = tree->DataTree->Items()->GetFirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Text(), "Данные"_a);
  EXPECT_EQ(Children(root), (std::vector<AnsiString>{"Операции"_a, "Контрагенты"_a}));
  EXPECT_EQ(Children(root->Item(0)), (std::vector<AnsiString>{"Сумма"_a, "Дата"_a}));
  EXPECT_EQ(root->Item(0)->ImageIndex(), 72);
  EXPECT_EQ(root->Item(0)->Item(0)->ImageIndex(), 54);

  // Sorting applies to datasets and to the fields below them. The tree follows the check box
  // without a call to UpdateItems, and the root is fetched anew because the old nodes may be gone.
  tree->SortCB->SetChecked(true);
  root = tree->DataTree->Items()->GetFirstNode();
  EXPECT_EQ(Children(root), (std::vector<AnsiString>{"Контрагенты"_a, "Операции"_a}));
  EXPECT_EQ(Children(root->Item(1)), (std::vector<AnsiString>{"Дата"_a, "Сумма"_a}));

  // After sorting, item 1 is the dataset "Операции" and its item 1 the field "Сумма". A field
  // inserts the dataset name, a dot and the quoted field name in angle brackets; the dataset node
  // inserts nothing.
  tree->DataTree->SetSelected(root->Item(1)->Item(1));
  EXPECT_EQ(tree->GetInsertText(), "<Операции.\"Сумма\">"_a);
  tree->DataTree->SetSelected(root->Item(1));
  EXPECT_EQ(tree->GetInsertText(), "");
}

TEST_F(DataTreeTest, ReportWithoutDatasetsShowsTheNoDataText) {
  TktxReport empty{nullptr};
  TktxDataTreeForm tree(nullptr);
  tree.Report = &empty;
  // With no datasets the tree stays without even its root, and the panel with the hint takes its
  // place.
  tree.UpdateItems();
  EXPECT_TRUE(tree.NoDataPn->Visible());
  EXPECT_EQ(tree.DataTree->Items()->Count(), 0);
  EXPECT_TRUE(tree.NoDataL->Caption().starts_with(
      "Нет данных.\r\n\r\nЗайдите в меню \"Отчет|Данные...\""_a));
}

TEST_F(DataTreeTest, VariablesAndSystemVariables) {
  auto tree = MakeTree();
  tree->ShowTab(1);
  EXPECT_FALSE(tree->IsDataTabActive());
  TTreeNode* root = tree->VariablesTree->Items()->GetFirstNode();
  // The two categories appear without their leading blank, followed by the system variables, which
  // the report did not have to declare.
  EXPECT_EQ(Children(root), (std::vector<AnsiString>{"Итоги"_a, "Пустая"_a, "Системные"_a}));
  EXPECT_EQ(Children(root->Item(2)).size(), 9u);
  EXPECT_EQ(Children(root->Item(2)).back(), "CopyName#");

  // A category with variables gives nothing, an empty one its name.
  const std::pair<TTreeNode*, AnsiString> cases[] = {{root->Item(0), ""},
                                                     {root->Item(0)->Item(0), "<Доход>"_a},
                                                     {root->Item(1), "<Пустая>"_a},
                                                     {root->Item(2)->Item(3), "<Page#>"}};
  for (const auto& [node, text] : cases) {
    tree->VariablesTree->SetSelected(node);
    EXPECT_EQ(tree->GetInsertText(), text) << node->Text();
  }
}

TEST_F(DataTreeTest, CollapsedDatasetsStayCollapsedForTheNextDesigner) {
  {
    // The inner scope ends this designer, and with it the tree it owns, before the next tree is
    // made. What was collapsed has to survive that.
    TTreeDesigner designer(nullptr, &Report);
    auto* tree = new TktxDataTreeForm(&designer);
    tree->Report = &Report;
    tree->UpdateItems();
    tree->DataTree->Items()->GetFirstNode()->Item(0)->SetExpanded(false);
    // The list puts a comma after a name, even after the last one.
    EXPECT_EQ(tree->GetCollapsedDatasets(), "Операции,"_a);
  }
  // Added after the state was kept, so its name is not in the list and its node opens expanded
  // like that of "Контрагенты".
  AddDataSet(Report, "Новый"_a, {"Поле"_a});
  auto tree = MakeTree();
  TTreeNode* root = tree->DataTree->Items()->GetFirstNode();
  EXPECT_FALSE(root->Item(0)->Expanded());
  EXPECT_TRUE(root->Item(1)->Expanded());
  EXPECT_TRUE(root->Item(2)->Expanded());
}

// A host class of the test's own: the report's script modules declare the
// engine's classes already.
class TLedgerTotals : public TObject {
  RUNTIME_CLASS(TLedgerTotals, TObject)
};

TEST_F(DataTreeTest, FunctionsGiveCallSkeletonsAndClassesListMembersOnFirstExpansion) {
  // Declared before the tree is made, because UpdateItems takes the classes from the report's
  // script.
  TmvClassVariable* ledger = Report.Script()->AddClass(TLedgerTotals::StaticClass(), "TObject");
  ASSERT_NE(ledger, nullptr);
  ledger->DeclareProperty("Balance", "Extended", nullptr);
  auto tree = MakeTree();
  tree->ShowTab(2);
  ASSERT_GT(tree->FunctionsTree->Items()->Count(), 1);
  EXPECT_EQ(tree->FunctionsTree->Items()->GetFirstNode()->Text(), "Функции"_a);
  TTreeNode* copy = nullptr;
  // Goes through the nodes of all levels, since functions sit below category nodes.
  for (Integer i = 0; i < tree->FunctionsTree->Items()->Count(); ++i) {
    TTreeNode* node = tree->FunctionsTree->Items()->Item(i);
    if (node->Text().starts_with("Copy("))
      copy = node;
  }
  ASSERT_NE(copy, nullptr);
  tree->FunctionsTree->SetSelected(copy);
  // The skeleton keeps the parentheses and one comma fewer than there are parameters: Copy takes
  // three, which leaves two commas.
  EXPECT_EQ(tree->GetInsertText(), "Copy(,,)");
  EXPECT_TRUE(tree->FunctionNameL->Caption().starts_with("function Copy("));

  tree->ShowTab(3);
  TTreeNode* top = tree->ClassesTree->Items()->GetFirstNode();
  ASSERT_NE(top, nullptr);
  ASSERT_GT(top->Count(), 0);
  TTreeNode* cls = Find(tree->ClassesTree, "TLedgerTotals = class(TObject)");
  ASSERT_NE(cls, nullptr);
  // Until the first expansion a class has this single child in place of its members, which gives
  // the node something to expand.
  EXPECT_EQ(Children(cls), std::vector<AnsiString>{"more..."});
  // Expanding replaces that child by the members and leaves the node's Data null.
  cls->SetExpanded(true);
  TTreeNode* balance = cls->GetLastChild();
  EXPECT_TRUE(balance->Text().starts_with("property Balance"));
  EXPECT_EQ(balance->ImageIndex(), 73);
  EXPECT_EQ(cls->Item(0)->Text() == "more...", false);
  EXPECT_EQ(cls->Data(), nullptr);
  tree->ClassesTree->SetSelected(cls);
  EXPECT_EQ(tree->GetInsertText(), "");
}

TEST_F(DataTreeTest, PositionIsRestoredAndEmbeddingMovesThePanels) {
  auto tree = MakeTree();
  tree->ShowTab(1);
  TktxDataTreePosition position;
  tree->SavePosition(position);
  EXPECT_EQ(position.Tab, 1);
  // Leaves the saved tab, so that restoring has something to change.
  tree->ShowTab(0);
  // There is no tab 7; the call is ignored and tab 0 stays active.
  tree->ShowTab(7);
  EXPECT_EQ(tree->ActiveTab(), 0);
  tree->RestorePosition(position);
  EXPECT_EQ(tree->ActiveTab(), 1);
  EXPECT_TRUE(tree->VariablesPn->Visible());
  EXPECT_FALSE(tree->DataPn->Visible());

  TForm host(nullptr);
  // The host gets its size before the embedding, because the panel is expected to be as wide as
  // the host's client area.
  host.SetBounds(0, 0, 400, 300);
  tree->EmbedInto(&host);
  EXPECT_EQ(tree->DataPn->Parent(), &host);
  EXPECT_EQ(tree->DataPn->Width(), host.ClientWidth());
}

TEST_F(DataTreeTest, SelectedDatasetIsSelectedInTheTree) {
  TTreeDesigner designer(nullptr, &Report);
  // The tree reaches the selection through the report's designer, so this is set before the tree
  // is made.
  Report.Designer = &designer;
  auto tree = MakeTree();
  designer.SelectionList = {Ops};
  tree->SelectDatasetOfSelection();
  ASSERT_NE(tree->DataTree->Selected(), nullptr);
  EXPECT_EQ(tree->DataTree->Selected()->Text(), "Операции"_a);
  // The report outlives the local designer and must not keep a pointer to it.
  Report.Designer = nullptr;
}

}  // namespace
