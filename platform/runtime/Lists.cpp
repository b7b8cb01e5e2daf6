/*
 * Keeps ordered lists of raw pointers and reports items that enter or leave through the virtual
 * Notify. TObjectList uses these calls to delete the objects it owns, and TComponentList to follow
 * components that are freed elsewhere. The vector is changed before Notify is called, and the
 * overrides rely on that order. TThreadList guards a list with a lock.
 */
#include "platform/runtime/Lists.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

// TList

TList::~TList() {
  Clear();
}

void TList::IndexError(Integer index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TList::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count())
    IndexError(index);
}

Integer TList::Add(Pointer item) {
  FItems.push_back(item);
  // Null entries are stored but not announced, so overrides of Notify need not expect them as
  // added.
  if (item)
    Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(Integer index, Pointer item) {
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count())
    IndexError(index);
  FItems.insert(FItems.begin() + index, item);
  if (item)
    Notify(item, lnAdded);
}

void TList::Delete(Integer index) {
  CheckIndex(index);
  Pointer item = FItems[static_cast<std::size_t>(index)];
  // The entry must be gone before Notify: TComponentList then searches the list for further
  // entries of the item, and TObjectList may delete it.
  FItems.erase(FItems.begin() + index);
  if (item)
    Notify(item, lnDeleted);
}

Integer TList::Remove(Pointer item) {
  const Integer index = IndexOf(item);
  if (index >= 0)
    Delete(index);
  return index;
}

Pointer TList::Extract(Pointer item) {
  const Integer index = IndexOf(item);
  if (index < 0)
    return nullptr;
  FItems.erase(FItems.begin() + index);
  // Reported as lnExtracted, not lnDeleted, so an owning list lets go of the object without
  // deleting it.
  Notify(item, lnExtracted);
  return item;
}

void TList::Clear() {
  SetCount(0);
  FItems.shrink_to_fit();
}

Integer TList::IndexOf(Pointer item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
}

void TList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(FItems[static_cast<std::size_t>(index1)], FItems[static_cast<std::size_t>(index2)]);
}

void TList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex)
    return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  Pointer item = FItems[static_cast<std::size_t>(curIndex)];
  FItems.erase(FItems.begin() + curIndex);
  // newIndex is the final position, counted after the removal: moving 0 to 2 in A, B, C, D gives
  // B, C, A, D.
  FItems.insert(FItems.begin() + newIndex, item);
}

void TList::Sort(const TListSortCompare& compare) {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [&](Pointer a, Pointer b) { return compare(a, b) < 0; });
}

void TList::Pack() {
  FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
}

void TList::SetCount(Integer value) {
  if (value < 0)
    throw EListError("List count out of bounds (" + std::to_string(value) + ")");
  // Deleting from the end, one by one, lets owners free each item.
  while (Count() > value)
    Delete(Count() - 1);
  // Growing fills the new places with null, without notifications.
  FItems.resize(static_cast<std::size_t>(value), nullptr);
}

void TList::SetCapacity(Integer value) {
  if (value < Count())
    throw EListError("List capacity out of bounds (" + std::to_string(value) + ")");
  if (static_cast<std::size_t>(value) > FItems.capacity()) {
    FItems.reserve(static_cast<std::size_t>(value));
  } else {
    // reserve never shrinks a vector, so a smaller capacity needs a new one that takes over the
    // items.
    std::vector<Pointer> smaller;
    smaller.reserve(static_cast<std::size_t>(value));
    smaller.assign(FItems.begin(), FItems.end());
    FItems.swap(smaller);
  }
}

Pointer TList::Items(Integer index) const {
  CheckIndex(index);
  return FItems[static_cast<std::size_t>(index)];
}

void TList::SetItem(Integer index, Pointer item) {
  CheckIndex(index);
  Pointer old = FItems[static_cast<std::size_t>(index)];
  // Without this return an owning list would delete the object and keep its pointer.
  if (old == item)
    return;
  FItems[static_cast<std::size_t>(index)] = item;
  if (old)
    Notify(old, lnDeleted);
  if (item)
    Notify(item, lnAdded);
}

void TList::Notify(Pointer, TListNotification) {}

// TObjectList

TObjectList::~TObjectList() {
  // Must happen here: once TList's destructor runs, Notify resolves to TList's empty version and
  // owned objects would not be deleted.
  Clear();
}

void TObjectList::SetItem(Integer index, TObject* object) {
  TList::SetItem(index, object);
}

Integer TObjectList::FindInstanceOf(TClass cls, bool exact, Integer startAt) const {
  // A negative startAt searches from the beginning. To find the next match, pass the last result
  // plus 1.
  for (Integer i = std::max(startAt, 0); i < Count(); ++i) {
    TObject* object = Items(i);
    if (!object)
      continue;
    if (exact ? object->ClassType() == cls : object->InheritsFrom(cls))
      return i;
  }
  return -1;
}

void TObjectList::Notify(Pointer item, TListNotification action) {
  if (FOwnsObjects && action == lnDeleted)
    delete static_cast<TObject*>(item);
  TList::Notify(item, action);
}

// TComponentList

// Receives the free notifications of the listed components.
class TComponentList::TNexus : public TComponent {
  RUNTIME_CLASS(TNexus, TComponent)
 public:
  explicit TNexus(TComponentList* list) : TComponent(nullptr), FList(list) {}

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == TOperation::opRemove && component)
      FList->HandleFreeNotify(component);
    TComponent::Notification(component, operation);
  }

 private:
  TComponentList* FList;
};

TComponentList::TComponentList(bool ownsObjects)
    : TObjectList(ownsObjects), FNexus(std::make_unique<TNexus>(this)) {}

TComponentList::~TComponentList() {
  // Clear here, while Notify still drops the free notifications.
  Clear();
}

void TComponentList::HandleFreeNotify(TComponent* component) {
  // The component is going away: forget it without deleting it again.
  while (IndexOf(component) >= 0)
    Extract(component);
}

void TComponentList::Notify(Pointer item, TListNotification action) {
  auto* component = static_cast<TComponent*>(item);
  if (action == lnAdded)
    component->FreeNotification(FNexus.get());
  else if (IndexOf(component) < 0)  // its last entry left the list
    component->RemoveFreeNotification(FNexus.get());
  // Comes last because it may delete the component, which the calls above still use.
  TObjectList::Notify(item, action);
}

// TThreadList

void TThreadList::Add(Pointer item) {
  std::lock_guard lock(FLock);
  // With a duplicate setting other than dupAccept or dupError, an item already listed is silently
  // left out.
  if (FDuplicates == dupAccept || FList.IndexOf(item) < 0) {
    FList.Add(item);
  } else if (FDuplicates == dupError) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(item)));
    throw EListError(AnsiString("List does not allow duplicates ($0") + hex + ")");
  }
}

void TThreadList::Remove(Pointer item) {
  std::lock_guard lock(FLock);
  FList.Remove(item);
}

void TThreadList::Clear() {
  std::lock_guard lock(FLock);
  FList.Clear();
}

// The lock stays held after the return. Each call needs a matching UnlockList on the same thread,
// and the pointer must not be used after that.
TList* TThreadList::LockList() {
  FLock.lock();
  return &FList;
}

void TThreadList::UnlockList() {
  FLock.unlock();
}
