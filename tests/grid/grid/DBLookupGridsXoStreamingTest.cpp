// The lookup grid's columns written to a component stream and read into a
// new grid: each column's cell of the special row as far as it was set.
#include <gtest/gtest.h>

#include "grid/grid/DBLookupGridsXo.h"
#include "tests/support/StreamTable.h"

using namespace stream_table;

namespace {

std::unique_ptr<TComponent> MakeLookupRoot() {
  auto root = std::make_unique<TComponent>();
  root->SetName("Form");
  return root;
}

// A lookup grid with two columns of its own.
TDBLookupGridXo* MakeLookupGrid(TComponent* root) {
  auto* grid = new TDBLookupGridXo(root);
  grid->SetName("lookup");
  grid->Columns()->Add()->SetFieldName("NAME");
  grid->Columns()->Add()->SetFieldName("CODE");
  return grid;
}

TGridColumnSpecCellXo* SpecCellOf(TDBLookupGridXo* grid, Integer column) {
  return static_cast<TGridColumnSpecCellXo*>(
      GetObjectProp(grid->Columns()->Items(column), "SpecCell"));
}

bool Holds(const TRecords& records, const std::string& text) {
  for (const auto& record : records)
    if (record.second.find(text) != std::string::npos)
      return true;
  return false;
}

}  // namespace

// The cells are reached by name; a set text or colour is stored and read
// back, an unset one keeps following the grid's special row.
TEST(LookupGridStreams, AColumnsSpecialRowCellStoresWhatWasSet) {
  TRecords records;
  {
    auto root = MakeLookupRoot();
    TDBLookupGridXo* grid = MakeLookupGrid(root.get());
    grid->SpecRow()->SetColor(clYellow);
    SetStrProp(SpecCellOf(grid, 0), "Text", "(all)");
    SetOrdProp(SpecCellOf(grid, 1), "Color", clRed);
    records = Write(root.get(), grid);
  }
  EXPECT_TRUE(Holds(records, "SpecCell.Text"));
  EXPECT_TRUE(Holds(records, "SpecCell.Color"));
  EXPECT_FALSE(Holds(records, "SpecCell.Font"));

  auto root = MakeLookupRoot();
  TDBLookupGridXo* grid = MakeLookupGrid(root.get());
  grid->SpecRow()->SetColor(clAqua);
  Read(root.get(), grid, records);
  ASSERT_EQ(grid->Columns()->Count(), 2);
  TGridColumnSpecCellXo* first = SpecCellOf(grid, 0);
  TGridColumnSpecCellXo* second = SpecCellOf(grid, 1);
  EXPECT_EQ(GetStrProp(first, "Text"), "(all)");
  EXPECT_TRUE(first->TextAssigned());
  EXPECT_FALSE(first->ColorAssigned());
  EXPECT_EQ(first->Color(), clAqua);
  EXPECT_EQ(TColor(GetOrdProp(second, "Color")), clRed);
  EXPECT_FALSE(second->TextAssigned());
}
