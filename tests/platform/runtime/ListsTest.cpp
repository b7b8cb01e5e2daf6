/*
 * Checks the pointer lists: the plain one, those that own objects or components, and the one
 * shared by threads. Plain lists hold pointers into gValues, so Numbers can show a whole list as a
 * short string of digits. Ownership is followed through a counter outside the list, which TCounted
 * raises in its destructor; each expected count therefore shows which step freed an object.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/Lists.h"

namespace {

// Counts its deletions.
class TCounted : public TComponent {
  RUNTIME_CLASS(TCounted, TComponent)
 public:
  TCounted(int* deleted, TComponent* owner = nullptr) : TComponent(owner), FDeleted(deleted) {}
  ~TCounted() override { ++*FDeleted; }

 private:
  // Points at a counter in the test, which must be declared before the objects and lists so that
  // it outlives them.
  int* FDeleted;
};

int gValues[6] = {0, 1, 2, 3, 4, 5};
// Equal numbers give equal pointers, which Remove and Extract rely on. The index must be 0 to 5;
// it is not checked.
Pointer P(int i) {
  return &gValues[i];
}

// The list's items as their numbers, "-" for nil.
std::string Numbers(const TList& list) {
  std::string s;
  for (Pointer item : list.List())
    s += item ? char('0' + *static_cast<int*>(item)) : '-';
  return s;
}

}  // namespace

TEST(ListsTest, BadPositionsRaiseListIndexError) {
  TList list;
  list.Add(P(0));
  list.Add(P(1));
  // The message names the offending position: Move(0, 5) reports its target. Insert allows a
  // position equal to Count, so with two items 2 would do and 3 is the first one refused. A
  // capacity below the count is refused as well.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"List index out of bounds (-1)", [&] { list.Items(-1); }},
      {"List index out of bounds (2)", [&] { list.Items(2); }},
      {"List index out of bounds (2)", [&] { list.Delete(2); }},
      {"List index out of bounds (3)", [&] { list.Insert(3, P(3)); }},
      {"List index out of bounds (5)", [&] { list.Move(0, 5); }},
      {"List index out of bounds (-1)", [&] { list.Exchange(-1, 0); }},
      {"List index out of bounds (2)", [&] { list.SetItem(2, P(2)); }},
      {"List count out of bounds (-1)", [&] { list.SetCount(-1); }},
      {"List capacity out of bounds (1)", [&] { list.SetCapacity(1); }},
  };
  for (const auto& [message, action] : cases) {
    SCOPED_TRACE(message);
    try {
      action();
      ADD_FAILURE() << "no exception";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
  // None of the refused calls may have changed the list.
  EXPECT_EQ(Numbers(list), "01");
  TList empty;
  EXPECT_THROW(empty.First(), EListError);
  EXPECT_THROW(empty.Last(), EListError);
}

TEST(ListsTest, EditingKeepsOrder) {
  TList list;
  for (int i : {3, 1, 4})
    list.Add(P(i));
  list.Insert(0, P(5));
  list.Insert(4, P(2));
  EXPECT_EQ(Numbers(list), "53142");
  // The target is counted after the item is taken out: "53142" without the 5 is "3142", and
  // position 3 there gives "31452".
  list.Move(0, 3);
  EXPECT_EQ(Numbers(list), "31452");
  list.Exchange(0, 4);
  EXPECT_EQ(Numbers(list), "21453");
  // Remove returns the position the item had, or -1 when it is absent, while Extract returns the
  // pointer itself or nil.
  EXPECT_EQ(list.Remove(P(4)), 2);
  EXPECT_EQ(list.Remove(P(4)), -1);
  EXPECT_EQ(list.Extract(P(1)), P(1));
  EXPECT_EQ(list.Extract(P(1)), nullptr);
  EXPECT_EQ(Numbers(list), "253");
  // Growing the count fills the new places with nil. One is set below, and Pack drops the other
  // without disturbing the order.
  list.SetCount(5);
  EXPECT_EQ(Numbers(list), "253--");
  list.SetItem(3, P(0));
  list.Pack();
  EXPECT_EQ(Numbers(list), "2530");
  list.Sort([](Pointer a, Pointer b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
  EXPECT_EQ(Numbers(list), "0235");
  EXPECT_EQ(list.First(), P(0));
  EXPECT_EQ(list.Last(), P(5));
  list.SetCapacity(100);
  EXPECT_GE(list.Capacity(), 100);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(ListsTest, ObjectListDeletesWhatItOwns) {
  int deleted = 0;
  {
    TObjectList list;
    for (int i = 0; i < 5; ++i)
      list.Add(new TCounted(&deleted));
    // Extract hands the object over without deleting it, so the test has to delete it itself.
    TObject* kept = list.Extract(list.Items(0));
    list.Delete(0);
    EXPECT_EQ(deleted, 1);
    list.Remove(list.Items(0));
    EXPECT_EQ(deleted, 2);
    list.SetItem(0, new TCounted(&deleted));  // replaces and deletes the old one
    EXPECT_EQ(deleted, 3);
    delete kept;
    EXPECT_EQ(deleted, 4);
  }
  // Five objects and one replacement make six: four were freed inside the block and the last two
  // by the list's destructor.
  EXPECT_EQ(deleted, 6);

  TCounted a(&deleted);
  {
    // The list must not own here, because the object lives on the stack.
    TObjectList borrowed(false);
    borrowed.Add(&a);
    borrowed.Clear();
  }
  EXPECT_EQ(deleted, 6);
}

TEST(ListsTest, ObjectListFindsInstancesByClass) {
  int deleted = 0;
  TObjectList list;
  list.Add(new TComponent(nullptr));
  list.Add(new TCounted(&deleted));
  EXPECT_EQ(list.FindInstanceOf(TCounted::StaticClass()), 1);
  // With the exact match off, the search from position 1 accepts the derived TCounted as a
  // TComponent; with it on, the same search finds nothing.
  EXPECT_EQ(list.FindInstanceOf(TComponent::StaticClass(), false, 1), 1);
  EXPECT_EQ(list.FindInstanceOf(TComponent::StaticClass(), true, 1), -1);
}

TEST(ListsTest, ComponentListForgetsComponentsDeletedElsewhere) {
  int deleted = 0;
  {
    TComponent owner(nullptr);
    TComponentList list;
    auto* a = new TCounted(&deleted, &owner);
    auto* b = new TCounted(&deleted, &owner);
    list.Add(a);
    list.Add(b);
    list.Add(new TCounted(&deleted));
    // The list must drop its pointer when the component goes, or it would later delete the same
    // object again.
    delete a;
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0), b);
    // The list owns b too; deleting it there takes it from the owner as well.
    list.Delete(0);
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(deleted, 2);
  }
  // The third component has no owner, so the list's destructor is what frees it.
  EXPECT_EQ(deleted, 3);

  // A list that does not own leaves its components alive and unhooked.
  TCounted kept(&deleted);
  {
    TComponentList borrowed(false);
    borrowed.Add(&kept);
  }
  EXPECT_EQ(deleted, 3);
}

TEST(ListsTest, ThreadListSerialisesThreads) {
  TThreadList list;
  // Only six distinct pointers are added, so duplicates must be accepted for the count to reach 4
  // * 1000; an update lost between threads would show as a smaller number.
  list.SetDuplicates(dupAccept);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i)
        list.Add(P(i % 6));
    });
  for (auto& t : threads)
    t.join();
  TList* locked = list.LockList();
  EXPECT_EQ(locked->Count(), 4000);
  // The lock is re-entrant within one thread.
  EXPECT_EQ(list.LockList(), locked);
  // Each LockList needs its own UnlockList, so the lock taken twice is released twice.
  list.UnlockList();
  list.UnlockList();

  list.Clear();
  list.SetDuplicates(dupIgnore);
  list.Add(P(1));
  list.Add(P(1));
  EXPECT_EQ(list.LockList()->Count(), 1);
  list.UnlockList();
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add(P(1)), EListError);
  list.Remove(P(1));
  EXPECT_EQ(list.LockList()->Count(), 0);
  list.UnlockList();
}
