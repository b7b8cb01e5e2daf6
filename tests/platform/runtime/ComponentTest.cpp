#include <gtest/gtest.h>

#include "platform/runtime/Classes.h"

namespace {

// Records what it is told and counts its deletions.
class TWatcher : public TComponent {
  RUNTIME_CLASS(TWatcher, TComponent)
 public:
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
  new TWatcher(a, &deleted);
  new TWatcher(owner, &deleted);
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), owner);
  EXPECT_EQ(a->ComponentIndex(), 0);
  delete owner;
  EXPECT_EQ(deleted, 3);
}

TEST(ComponentTest, DeletingAChildRemovesItFromItsOwner) {
  TWatcher owner(nullptr);
  auto* child = new TWatcher(&owner);
  delete child;
  EXPECT_EQ(owner.ComponentCount(), 0);
  ASSERT_EQ(owner.Seen.size(), 2u);
  EXPECT_EQ(owner.Seen[0].second, TOperation::opInsert);
  EXPECT_EQ(owner.Seen[1].second, TOperation::opRemove);
}

TEST(ComponentTest, FreeNotificationClearsReferencesAcrossOwners) {
  TWatcher left(nullptr);
  auto* watcher = new TWatcher(&left);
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
  EXPECT_THROW(b->SetName("QS_KLIEN"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_TRUE(b->Name().empty());
  b->SetName("dsS_KLIEN");
  a->SetName("QS_KLIEN");  // a change of case only is allowed
  EXPECT_EQ(a->Name(), "QS_KLIEN");
}

TEST(ComponentTest, ClassInformationNamesAncestry) {
  TWatcher w(nullptr);
  EXPECT_EQ(w.ClassName(), "TWatcher");
  EXPECT_TRUE(w.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(w.InheritsFrom(Exception::StaticClass()));
  EXPECT_TRUE(w.ClassNameIs("twatcher"));
}

TEST(ComponentTest, AssignWithoutSupportRaisesConvertError) {
  TComponent a(nullptr);
  TComponent b(nullptr);
  try {
    a.Assign(&b);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TComponent");
  }
}
