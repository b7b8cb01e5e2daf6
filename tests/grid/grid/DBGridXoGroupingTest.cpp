// Grouping the data grid's records: the tree of groups built from the
// records of a dataset with random access, its order, its row texts and its
// upkeep as records change.
#include "DBGridTestSupport.h"
#include "GroupedMemTable.h"
#include "grid/grid/DBGridXoGrouping.h"
#include "platform/ui/WidgetBridge.h"

namespace {

// The tree as text: groups by their key text with their children in
// brackets, records as #index.
std::string Shape(const TBaseTreeNodeXo* node) {
  std::string text;
  for (Integer i = 0; i < node->Count(); ++i) {
    const auto* child = static_cast<const TGroupDataTreeNodeXo*>(node->GetItem(i));
    if (!text.empty())
      text += ",";
    if (child->IsGroup)
      text += child->KeyText + "(" + Shape(child) + ")";
    else
      text += "#" + std::to_string(child->RecNo);
  }
  return text;
}

struct DBGridGroupingTest : testing::Test {
  TForm* Form = nullptr;
  TGroupedMemTable* Data = nullptr;
  TDataSource* Source = nullptr;
  TDBGridXo* Grid = nullptr;

  void SetUp() override {
    Form = TCustomForm::Create<TForm>(nullptr);
    Data = new TGroupedMemTable(Form);
    Data->FieldDefs()->Add("CLIENT", ftString, 20);
    Data->FieldDefs()->Add("CITY", ftString, 20);
    Data->Open();
    Data->AppendRecord({Variant("Иванов"_a), Variant("Москва"_a)});
    Data->AppendRecord({Variant("Петров"_a), Variant("Тверь"_a)});
    Data->AppendRecord({Variant("Иванов"_a), Variant("Тверь"_a)});
    Data->AppendRecord({Variant("Иванов"_a), Variant("Москва"_a)});
    Data->First();
    Source = new TDataSource(Form);
    Source->SetDataSet(Data);
    Grid = new TDBGridXo(Form);
    Grid->SetParent(Form);
    Grid->SetDataSource(Source);
    Form->Show();
  }
  void TearDown() override { delete Form; }

  TGridDataGroupLevelXo* AddLevel(const AnsiString& fieldName) {
    TGridDataGroupLevelXo* level = Grouping()->GroupLevels()->Add();
    level->SetColumnName(Grid->FieldColumns(fieldName)->GetStorageName());
    return level;
  }
  TGridDataGroupsXo* Grouping() { return Grid->DataGrouping(); }
  std::string Tree() { return Shape(Grouping()->Tree()->Root()); }
};

TEST_F(DBGridGroupingTest, RecordsGroupByLevelsInKeyOrder) {
  AddLevel("CLIENT");
  AddLevel("CITY");
  EXPECT_FALSE(Grouping()->IsGroupingWorking());
  Grouping()->SetActive(true);
  ASSERT_TRUE(Grouping()->IsGroupingWorking());
  EXPECT_EQ(Grouping()->GroupIndent(), 36);
  EXPECT_EQ(Tree(), "Иванов(Москва(#0,#3),Тверь(#2)),Петров(Тверь(#1))"_a);

  TGridGroupDataTreeXo* tree = Grouping()->Tree();
  // Collapsed by default: only the top groups show.
  EXPECT_EQ(tree->FlatRowCount(), 2);
  AnsiString text;
  Grouping()->GetActiveLevel(0)->GetGroupRowText(tree->FlatRow(0), text);
  EXPECT_EQ(text, "CLIENT: Иванов (2)"_a);
  tree->ExpandLevel(1);
  EXPECT_EQ(tree->FlatRowCount(), 5);
  tree->ExpandLevel(2);
  EXPECT_EQ(tree->FlatRowCount(), 9);
  EXPECT_EQ(tree->IndexOfFlatRow(tree->FindRecordNode(3)), 3);

  // Descending on the first level; records stay in index order.
  Grouping()->GroupLevels()->operator[](0)->SetSortOrder(soDescXo);
  EXPECT_EQ(Tree(), "Петров(Тверь(#1)),Иванов(Москва(#0,#3),Тверь(#2))"_a);

  // Groups keep their expanded state across a rebuild.
  tree->FindRecordNode(2)->Parent()->SetExpanded(false);
  const Integer shown = tree->FlatRowCount();
  Grouping()->GroupingStructChanged();
  EXPECT_EQ(tree->FlatRowCount(), shown);
}

TEST_F(DBGridGroupingTest, AReopenedTableIsSortedAgain) {
  for (const char* name : {"CLIENT", "CITY"})
    Grid->Columns()->Add()->SetFieldName(name);
  AddLevel("CITY");
  Grouping()->SetActive(true);
  Grid->SetOptionsXo(Grid->OptionsXo().Include(dghAutoSortMarking));
  Integer sorts = 0;
  Grid->OnSortMarkingChanged = [&](TObject*) { ++sorts; };
  Data->Close();
  EXPECT_EQ(sorts, 0);
  Data->Open();
  EXPECT_EQ(sorts, 1);
  EXPECT_EQ(Tree(), "Москва(#0,#3),Тверь(#1,#2)"_a);
}

TEST_F(DBGridGroupingTest, ChangedAndDeletedRecordsMoveBetweenGroups) {
  AddLevel("CLIENT");
  AddLevel("CITY");
  Grouping()->SetActive(true);
  TGridGroupDataTreeXo* tree = Grouping()->Tree();
  // The table's notices reach the tree through the grid.
  // Петров moves to Иванов: his group goes, Иванов/Тверь takes him.
  Data->SetRecNo(2);
  Data->Edit();
  Data->FieldByName("CLIENT")->SetAsString("Иванов"_a);
  Data->Post();
  EXPECT_EQ(Tree(), "Иванов(Москва(#0,#3),Тверь(#1,#2))"_a);
  // A change that keeps the keys changes nothing.
  tree->RecordChanged(3);
  EXPECT_EQ(Tree(), "Иванов(Москва(#0,#3),Тверь(#1,#2))"_a);

  Data->First();
  Data->Delete();
  EXPECT_EQ(Tree(), "Иванов(Москва(#2),Тверь(#0,#1))"_a);

  // Taking the second level away drops the city groups.
  delete Grouping()->GroupLevels()->operator[](1);
  EXPECT_EQ(Grouping()->ActiveLevelCount(), 1);
  EXPECT_EQ(Tree(), "Иванов(#0,#1,#2)"_a);
  // A level whose column goes stops grouping.
  Grid->Columns()->Clear();
  EXPECT_EQ(Grouping()->GroupLevels()->operator[](0)->Column(), nullptr);
  Grid->Columns()->Add()->SetFieldName("CITY");
  EXPECT_FALSE(Grouping()->IsGroupingWorking());
}

// The column may change its level's key and key text; the level's own
// events come after it.
TEST_F(DBGridGroupingTest, TheColumnsEventsShapeItsLevelsKeys) {
  TColumnXo* city = Grid->FieldColumns("CITY");
  city->OnGroupGetKeyValue = [](TCustomDBGridXo*, TColumnXo*, Variant& key) {
    key = VarToStr(key) == "Москва"_a ? Variant("столица"_a) : Variant("область"_a);
  };
  city->OnGroupGetKeyValueAsText = [](TCustomDBGridXo*, TGroupDataTreeNodeXo*, const Variant& key,
                                      AnsiString& text) { text = "<" + VarToStr(key) + ">"; };
  TGridDataGroupLevelXo* level = AddLevel("CITY");
  level->OnGetKeyValueAsText = [](TCustomDBGridXo*, TGroupDataTreeNodeXo*, const Variant&,
                                  AnsiString& text) { text = "г. "_a + text; };
  Grouping()->SetActive(true);
  EXPECT_EQ(Tree(), "г. <область>(#1,#2),г. <столица>(#0,#3)"_a);
}

TEST_F(DBGridGroupingTest, GroupPanelShowsAHintOrAStaircaseOfLevels) {
  Grouping()->SetGroupPanelVisible(true);
  const Integer hintHeight = Grid->OutBoundaryData()->TopIndent();
  ASSERT_GT(hintHeight, 0);
  // The titles move below the panel.
  EXPECT_EQ(Grid->CellRect(1, 0).Top, hintHeight);
  HWND handle = Grid->Handle();
  Grid->Invalidate();
  handle->PaintNow();
  QImage image = handle->Backing().copy(handle->ClientRectInWidget());
  auto dark = [&](const TRect& r) {
    int count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (QColor(image.pixel(x, y)).lightness() < 140)
          ++count;
    return count;
  };
  EXPECT_GT(dark(Rect(0, 0, 300, hintHeight - 1)), 20);

  AddLevel("CLIENT");
  AddLevel("CITY");
  Grouping()->SetActive(true);
  TGridDataGroupLevelXo* first = Grouping()->GetActiveLevel(0);
  TGridDataGroupLevelXo* second = Grouping()->GetActiveLevel(1);
  // A descending staircase: the second button starts right of the first,
  // half a button lower.
  EXPECT_GT(second->PanelRect.Left, first->PanelRect.Right);
  EXPECT_EQ(second->PanelRect.Top - first->PanelRect.Top, first->PanelRect.Height() / 2);
  EXPECT_EQ(Grid->OutBoundaryData()->TopIndent(), second->PanelRect.Bottom + 5);
  Grid->Invalidate();
  handle->PaintNow();
  image = handle->Backing().copy(handle->ClientRectInWidget());
  image.save(QString::fromStdString(std::string(ORVEK_BINARY_DIR) + "/dbgrid-group-panel.png"));
  EXPECT_GT(dark(first->PanelRect), 10);
  EXPECT_GT(dark(second->PanelRect), 10);

  Grouping()->SetGroupPanelVisible(false);
  EXPECT_EQ(Grid->OutBoundaryData()->TopIndent(), 0);
}

TEST_F(DBGridGroupingTest, InsertPositionsByBinarySearch) {
  TTreeListXo tree(TreeNodeClassXo<TGroupDataTreeNodeXo>());
  for (Integer key : {10, 20, 30, 40, 50}) {
    auto* node = static_cast<TGroupDataTreeNodeXo*>(tree.AddChild("", nullptr, 0));
    node->Key = Variant(key);
  }
  struct Case {
    Integer Key;
    Integer Index;
    bool Equal;
  };
  const Case cases[] = {{5, 0, false},  {10, 0, true}, {25, 2, false}, {30, 2, true},
                        {45, 4, false}, {50, 4, true}, {60, 5, false}, {40, 3, true}};
  for (const Case& c : cases) {
    const TInsertPositionXo pos = FindInsertPosition(tree.Root(), Variant(c.Key), soAscXo);
    EXPECT_EQ(pos.Index, c.Index) << c.Key;
    EXPECT_EQ(pos.Equal, c.Equal) << c.Key;
  }
  // Null comes before every value.
  EXPECT_EQ(FindInsertPosition(tree.Root(), Null(), soAscXo).Index, 0);
}

}  // namespace
