/*
 * Checks how components own, notify and name each other, and what their class information says
 * about ancestry. TWatcher stores the notifications it gets and counts destructions through a
 * pointer supplied by the test. Tests build small ownership trees and leave the remaining children
 * to their owner's destructor. A component deleted or moved by hand must therefore have left its
 * former owner's list, or it would be deleted twice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Classes.h"

namespace {

// Records what it is told and counts its deletions.
class TWatcher : public TComponent {
  RUNTIME_CLASS(TWatcher, TComponent)
 public:
  // The counter is optional and must outlive the watcher, because the destructor writes to it.
  TWatcher(TComponent* owner, int* deleted = nullptr) : TComponent(owner), FDeleted(deleted) {}
  ~TWatcher() override {
    if (FDeleted)
      ++*FDeleted;
  }
  TComponent* Watched = nullptr;
  std::vector<std::pair<TComponent*, TOperation>> Seen;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    Seen.emplace_back(component, operation);
    // Drops the reference when the watched component goes, before the pointer can dangle. Removal
    // of another component leaves it alone.
    if (operation == TOperation::opRemove && component == Watched)
      Watched = nullptr;
  }

 private:
  int* FDeleted;
};

}  // namespace

TEST(ComponentTest, OwnerDeletesWhatItOwns) {
  int deleted = 0;
  auto* owner = new TWatcher(nullptr);
  auto* a = new TWatcher(owner, &deleted);
  // Owned by a and not by owner, so owner counts two components, yet deleting owner reaches this
  // one through a.
  new TWatcher(a, &deleted);
  new TWatcher(owner, &deleted);
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), owner);
  EXPECT_EQ(a->ComponentIndex(), 0);
  delete owner;
  // The owner was given no counter, so three means a, its child and the last watcher.
  EXPECT_EQ(deleted, 3);
}

TEST(ComponentTest, DeletingAChildRemovesItFromItsOwner) {
  TWatcher owner(nullptr);
  auto* child = new TWatcher(&owner);
  delete child;
  EXPECT_EQ(owner.ComponentCount(), 0);
  // One entry comes from the child's constructor, which joins the owner, and one from its
  // destructor.
  ASSERT_EQ(owner.Seen.size(), 2u);
  EXPECT_EQ(owner.Seen[0].second, TOperation::opInsert);
  EXPECT_EQ(owner.Seen[1].second, TOperation::opRemove);
}

TEST(ComponentTest, FreeNotificationClearsReferencesAcrossOwners) {
  TWatcher left(nullptr);
  auto* watcher = new TWatcher(&left);
  // Has no owner in common with watcher, so its deletion would not be told to watcher by an owner.
  // FreeNotification makes that link.
  auto* target = new TWatcher(nullptr);
  watcher->Watched = target;
  target->FreeNotification(watcher);
  delete target;
  EXPECT_EQ(watcher->Watched, nullptr);
}

TEST(ComponentTest, NamesAreValidatedAndUniqueIgnoringCase) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("qS_KLIEN");
  EXPECT_EQ(owner.FindComponent("QS_klien"), a);
  // Names are compared without case, so this clashes with "qS_KLIEN" held by a.
  EXPECT_THROW(b->SetName("QS_KLIEN"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  // Both refused names left b as it was, without a name.
  EXPECT_TRUE(b->Name().empty());
  b->SetName("dsS_KLIEN");
  // The search for a clash must not count the component against itself.
  a->SetName("QS_KLIEN");  // a change of case only is allowed
  EXPECT_EQ(a->Name(), "QS_KLIEN");
}

// Changes the owner's set of names by renaming, deletion and moving, and after each looks for both
// a stale hit and a missed one. The vector owns nothing: items[i] starts as "Memo" followed by i +
// 1, so items[149] is Memo150.
TEST(ComponentTest, AnOwnerOfManyFindsNamesAfterRenamesMovesAndDeletions) {
  TComponent owner(nullptr), other(nullptr);
  std::vector<TComponent*> items;
  for (int i = 1; i <= 200; ++i) {
    items.push_back(new TComponent(&owner));
    items.back()->SetName("Memo" + std::to_string(i));
  }
  EXPECT_EQ(owner.FindComponent("memo150"), items[149]);
  EXPECT_EQ(owner.FindComponent("Memo201"), nullptr);

  items[149]->SetName("Itogo");
  EXPECT_EQ(owner.FindComponent("Memo150"), nullptr);
  EXPECT_EQ(owner.FindComponent("ITOGO"), items[149]);
  EXPECT_THROW(items[0]->SetName("itogo"), EComponentError);
  items[149]->SetName("ITOGO");  // a change of case only
  EXPECT_EQ(owner.FindComponent("Itogo"), items[149]);

  // Deletes Memo7. The pointer left in the vector is not used again, and the freed name can go to
  // items[0].
  delete items[6];
  EXPECT_EQ(owner.FindComponent("Memo7"), nullptr);
  items[0]->SetName("Memo7");
  EXPECT_EQ(owner.FindComponent("MEMO7"), items[0]);

  // Moves Memo9 to the other owner. Names are unique per owner, so the old one can give "Memo9" to
  // items[1] while the moved component keeps it.
  other.InsertComponent(items[8]);
  EXPECT_EQ(owner.FindComponent("Memo9"), nullptr);
  EXPECT_EQ(other.FindComponent("Memo9"), items[8]);
  items[1]->SetName("Memo9");
  EXPECT_EQ(owner.FindComponent("memo9"), items[1]);
}

namespace {

// A class beside TWatcher, of the same depth.
class TOtherComponent : public TComponent {
  RUNTIME_CLASS(TOtherComponent, TComponent)
};

// One level below TWatcher.
class TDeepWatcher : public TWatcher {
  RUNTIME_CLASS(TDeepWatcher, TWatcher)
};

}  // namespace

TEST(ComponentTest, ClassInformationNamesAncestry) {
  TWatcher w(nullptr);
  EXPECT_EQ(w.ClassName(), "TWatcher");
  EXPECT_TRUE(w.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(w.InheritsFrom(Exception::StaticClass()));
  EXPECT_TRUE(w.ClassNameIs("twatcher"));

  // A class counts as inheriting from itself, the relation runs upwards only, and null is nobody's
  // ancestor.
  const struct {
    TClass Cls;
    TClass Other;
    bool Inherits;
  } cases[] = {
      {TDeepWatcher::StaticClass(), TDeepWatcher::StaticClass(), true},
      {TDeepWatcher::StaticClass(), TWatcher::StaticClass(), true},
      {TDeepWatcher::StaticClass(), TComponent::StaticClass(), true},
      {TDeepWatcher::StaticClass(), TObject::StaticClass(), true},
      {TObject::StaticClass(), TObject::StaticClass(), true},
      {TWatcher::StaticClass(), TDeepWatcher::StaticClass(), false},
      {TObject::StaticClass(), TComponent::StaticClass(), false},
      {TDeepWatcher::StaticClass(), TOtherComponent::StaticClass(), false},
      {TOtherComponent::StaticClass(), TWatcher::StaticClass(), false},
      {TDeepWatcher::StaticClass(), nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.Cls->InheritsFrom(c.Other), c.Inherits)
        << c.Cls->Name << " from " << (c.Other ? c.Other->Name : "nullptr");
}

TEST(ComponentTest, AssignWithoutSupportRaisesConvertError) {
  TComponent a(nullptr);
  TComponent b(nullptr);
  try {
    a.Assign(&b);
    // Reached when Assign returns without raising, which would otherwise pass unseen.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TComponent");
  }
}
