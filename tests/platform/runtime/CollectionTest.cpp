/*
 * Runs collections of items through adding, moving, deleting, copying and naming, and checks the
 * callbacks these operations cause. Changes to TColumn items reach TColumns through the Notify and
 * Update overrides, which append short texts to Log, so a test can compare the exact order of
 * calls. TGrid owns one TColumns and registers it as a property, from which name paths are built.
 * MakeColumns fills a grid's collection and empties Log last, so expectations cover what happens
 * afterwards.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Collections.h"
#include "platform/runtime/TypInfo.h"

namespace {

class TColumn : public TCollectionItem {
  RUNTIME_CLASS(TColumn, TCollectionItem)
 public:
  explicit TColumn(TCollection* collection) : TCollectionItem(collection) {}
  AnsiString Title;

  // The title is copied before Changed(false), so an Update that reads Title sees the new text. A
  // source that is not a TColumn goes to the base class, which decides whether to refuse it.
  void Assign(TPersistent* source) override {
    if (auto* other = dynamic_cast<TColumn*>(source)) {
      Title = other->Title;
      Changed(false);
    } else {
      TCollectionItem::Assign(source);
    }
  }
  // Reports a change of this item alone: on the column "b" it logs "U:b", not "U:*".
  void Touch() { Changed(false); }

 protected:
  AnsiString GetDisplayName() const override {
    return Title.empty() ? TCollectionItem::GetDisplayName() : Title;
  }
};

// Derives from TCollectionItem beside TColumn, not below it, so a collection of TColumn has to
// refuse it.
class TOtherItem : public TCollectionItem {
  RUNTIME_CLASS(TOtherItem, TCollectionItem)
 public:
  explicit TOtherItem(TCollection* collection) : TCollectionItem(collection) {}
};

// Records what the collection tells its descendants, as "U:<title or *>"
// and "N<action>:<title>".
class TColumns : public TOwnedCollection {
  RUNTIME_CLASS(TColumns, TOwnedCollection)
 public:
  explicit TColumns(TPersistent* owner) : TOwnedCollection(owner, CollectionItemClass<TColumn>()) {}
  // The static_cast relies on the collection admitting no item of a foreign class, which the first
  // test checks with TOtherItem.
  TColumn* Items(Integer index) const { return static_cast<TColumn*>(TCollection::Items(index)); }
  TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
  std::vector<std::string> Log;

 protected:
  // A null item means that the collection changed as a whole, logged as "U:*".
  void Update(TCollectionItem* item) override {
    Log.push_back("U:" + (item ? static_cast<TColumn*>(item)->Title : std::string("*")));
  }
  // An item deleted directly is no longer a TColumn when it leaves ("?").
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    // A static_cast would read Title from a string already destroyed when the item leaves from its
    // base destructor; dynamic_cast gives null there.
    auto* column = dynamic_cast<TColumn*>(item);
    // In the log, 0 is an item that joined, 1 one that left and 2 one about to be deleted.
    Log.push_back("N" + std::to_string(static_cast<int>(action)) + ":" +
                  (column ? column->Title : std::string("?")));
  }
};

class TGrid : public TComponent {
  RUNTIME_CLASS(TGrid, TComponent)
 public:
  explicit TGrid(TComponent* owner)
      : TComponent(owner), FColumns(std::make_unique<TColumns>(this)) {}
  TColumns* Columns() const { return FColumns.get(); }

 private:
  std::unique_ptr<TColumns> FColumns;
};

// Nothing reads the constant; its initialiser does the registration at start-up, which puts
// "Columns" into the name paths tested below.
[[maybe_unused]] const bool kGridProperties =
    RegisterProperties<TGrid>(Property("Columns", &TGrid::Columns));

// Titles of the columns in order.
std::string Titles(const TColumns& columns) {
  std::string s;
  for (Integer i = 0; i < columns.Count(); ++i)
    s += columns.Items(i)->Title;
  return s;
}

// Adds one column per character and returns a pointer that the grid still owns. Titles are set
// straight in the field, so they cause no update.
TColumns* MakeColumns(TGrid& grid, const std::string& titles) {
  TColumns* columns = grid.Columns();
  for (char c : titles)
    columns->Add()->Title = std::string(1, c);
  columns->Log.clear();
  return columns;
}

}  // namespace

TEST(CollectionTest, AddCreatesItemsOfTheItemClassWithFreshIds) {
  TGrid grid(nullptr);
  TColumns* columns = grid.Columns();
  TColumn* a = columns->Add();
  EXPECT_EQ(a->ClassType(), TColumn::StaticClass());
  EXPECT_EQ(a->Collection(), columns);
  // The title is still empty when the item joins, hence nothing after "N0:".
  EXPECT_EQ(columns->Log, (std::vector<std::string>{"N0:", "U:*"}));
  TColumn* b = columns->Add();
  // Takes out ID 0 and leaves one item. An ID derived from Count would now give c the 1 that b
  // still holds.
  columns->Delete(0);
  TColumn* c = columns->Add();
  EXPECT_EQ(b->ID(), 1);
  EXPECT_EQ(c->ID(), 2);  // IDs are never reused
  EXPECT_EQ(columns->FindItemID(2), c);
  EXPECT_EQ(columns->FindItemID(0), nullptr);
  EXPECT_EQ(columns->ItemClass(), TColumn::StaticClass());

  // An item of another class does not join.
  TOtherItem other(nullptr);
  EXPECT_THROW(other.SetCollection(columns), EListError);
  EXPECT_EQ(columns->Count(), 2);
  EXPECT_EQ(other.Collection(), nullptr);

  // An item made directly with its collection joins it.
  columns->Log.clear();
  // The base constructor does the joining, before the object is a TColumn, so Notify finds no
  // title to log; the entries are just counted: one for joining, one update.
  auto* direct = new TColumn(columns);
  EXPECT_EQ(columns->Count(), 3);
  EXPECT_EQ(direct->Index(), 2);
  EXPECT_EQ(columns->Log.size(), 2u);
}

TEST(CollectionTest, IndexMovesTheItem) {
  TGrid grid(nullptr);
  TColumns* columns = MakeColumns(grid, "abcd");
  // The index is the place after the move: without a, "bcd" remains, and a at 2 gives "bcad".
  columns->Items(0)->SetIndex(2);
  EXPECT_EQ(Titles(*columns), "bcad");
  EXPECT_EQ(columns->Log, (std::vector<std::string>{"U:*"}));
  columns->Items(3)->SetIndex(0);
  EXPECT_EQ(Titles(*columns), "dbca");
  EXPECT_EQ(columns->Items(0)->Index(), 0);
  // Valid places run from 0 to Count - 1, so 4 is refused for four items, and the order stays as
  // it was.
  EXPECT_THROW(columns->Items(0)->SetIndex(4), EListError);
  EXPECT_THROW(columns->Items(0)->SetIndex(-1), EListError);
  EXPECT_EQ(Titles(*columns), "dbca");

  TColumn* inserted = static_cast<TColumn*>(columns->Insert(1));
  inserted->Title = "x";
  EXPECT_EQ(Titles(*columns), "dxbca");
  EXPECT_THROW(columns->Insert(9), EListError);
  EXPECT_EQ(Titles(*columns), "dxbca");
  // An untitled leftover of the failed Insert would not show in Titles, so this throw is what
  // proves that Count is still 5.
  EXPECT_THROW(columns->Items(5), EListError);
}

TEST(CollectionTest, UpdatesAreBatchedAndNotificationsOrdered) {
  TGrid grid(nullptr);
  TColumns* columns = MakeColumns(grid, "abc");
  columns->Items(1)->Touch();
  EXPECT_EQ(columns->Log, (std::vector<std::string>{"U:b"}));

  columns->Log.clear();
  // Updates wait for the outermost EndUpdate, while notifications are sent at once. Three changes
  // then end in a single "U:*".
  columns->BeginUpdate();
  columns->BeginUpdate();
  columns->Items(0)->Touch();
  columns->Add()->Title = "d";
  // The order becomes b, a, c, d, so the Delete(0) below hits b.
  columns->Items(0)->SetIndex(1);
  columns->EndUpdate();
  EXPECT_EQ(columns->Log, (std::vector<std::string>{"N0:"}));
  columns->EndUpdate();
  EXPECT_EQ(columns->Log, (std::vector<std::string>{"N0:", "U:*"}));

  columns->Log.clear();
  columns->Delete(0);  // b: told before it goes, then taken out
  EXPECT_EQ(columns->Log, (std::vector<std::string>{"N2:b", "N1:b", "U:*"}));

  columns->Log.clear();
  // The TColumn part is destroyed first, so the log has "?" and no "N2" entry comes before it.
  delete columns->Items(0);  // a: deleting the item takes it out
  EXPECT_EQ(columns->Log, (std::vector<std::string>{"N1:?", "U:*"}));
  EXPECT_EQ(Titles(*columns), "cd");

  columns->Log.clear();
  columns->Clear();
  EXPECT_EQ(columns->Count(), 0);
  // Clear empties from the end, d before c, and reports one update for both.
  EXPECT_EQ(columns->Log, (std::vector<std::string>{"N1:d", "N1:c", "U:*"}));
}

TEST(CollectionTest, AssignCopiesItems) {
  TGrid source(nullptr);
  TGrid target(nullptr);
  MakeColumns(source, "xyz");
  TColumns* columns = MakeColumns(target, "ab");
  columns->Assign(source.Columns());
  EXPECT_EQ(Titles(*columns), "xyz");
  EXPECT_EQ(columns->Log.back(), "U:*");
  // Replacing two items by three still ends in one update of the whole collection.
  EXPECT_EQ(std::count(columns->Log.begin(), columns->Log.end(), "U:*"), 1);

  columns->SetItem(0, source.Columns()->Items(2));
  EXPECT_EQ(Titles(*columns), "zyz");
  // A TGrid is no collection, so there is nothing to copy items from.
  EXPECT_THROW(columns->Assign(&source), EConvertError);
}

TEST(CollectionTest, NamesPathsThroughTheOwnersProperty) {
  TComponent form(nullptr);
  form.SetName("Form1");
  auto* grid = new TGrid(&form);
  grid->SetName("Grid1");
  TColumns* columns = MakeColumns(*grid, "ab");
  // The path joins the owner's name and the property that returns this collection; an item adds
  // its index in brackets.
  EXPECT_EQ(columns->GetNamePath(), "Grid1.Columns");
  EXPECT_EQ(columns->Items(1)->GetNamePath(), "Grid1.Columns[1]");
  EXPECT_EQ(columns->Items(1)->DisplayName(), "b");
  columns->Items(1)->Title.clear();
  EXPECT_EQ(columns->Items(1)->DisplayName(), "TColumn");
  EXPECT_EQ(columns->Owner(), grid);

  // Without an owner or a collection there is no path to build, so the class name stands in for
  // it.
  TColumns loose(nullptr);
  EXPECT_EQ(loose.GetNamePath(), "TColumns");
  TColumn orphan(nullptr);
  EXPECT_EQ(orphan.GetNamePath(), "TColumn");
  EXPECT_EQ(orphan.Index(), -1);
}

TEST(CollectionTest, ItemsMoveBetweenCollections) {
  TGrid left(nullptr);
  TGrid right(nullptr);
  TColumns* from = MakeColumns(left, "ab");
  TColumns* to = MakeColumns(right, "c");
  // The item itself moves and joins at the end, "c" becoming "ca". It stays a whole TColumn
  // throughout, so both logs can show its title.
  from->Items(0)->SetCollection(to);
  EXPECT_EQ(Titles(*from), "b");
  EXPECT_EQ(Titles(*to), "ca");
  EXPECT_EQ(from->Log, (std::vector<std::string>{"N1:a", "U:*"}));
  EXPECT_EQ(to->Log, (std::vector<std::string>{"N0:a", "U:*"}));
}
