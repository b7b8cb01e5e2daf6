// Lists of pointers and objects: TList, TObjectList, TComponentList and the
// locked TThreadList.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Classes.h"
#include "platform/runtime/Strings.h"  // TDuplicates

using Pointer = void*;

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };
using enum TListNotification;

// Negative when the first item goes before the second, 0 when they are equal.
using TListSortCompare = std::function<Integer(Pointer item1, Pointer item2)>;

// An ordered list of pointers. Bad positions raise EListError
// "List index out of bounds (<index>)".
class TList : public TObject {
  RUNTIME_CLASS(TList, TObject)
 public:
  TList() = default;
  ~TList() override;

  Integer Add(Pointer item);
  void Insert(Integer index, Pointer item);
  void Delete(Integer index);
  // Deletes the first occurrence of item; its former position, or -1.
  Integer Remove(Pointer item);
  // Takes the first occurrence of item out of the list (lnExtracted); item,
  // or nullptr when it is not in the list.
  Pointer Extract(Pointer item);
  virtual void Clear();
  Integer IndexOf(Pointer item) const;
  void Exchange(Integer index1, Integer index2);
  void Move(Integer curIndex, Integer newIndex);
  // A stable sort.
  void Sort(const TListSortCompare& compare);
  // Removes the nil items.
  void Pack();

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // Growing adds nil items; shrinking deletes the items beyond the new count.
  void SetCount(Integer value);
  Integer Capacity() const { return static_cast<Integer>(FItems.capacity()); }
  void SetCapacity(Integer value);
  Pointer Items(Integer index) const;
  void SetItem(Integer index, Pointer item);
  Pointer operator[](Integer index) const { return Items(index); }
  Pointer First() const { return Items(0); }
  Pointer Last() const { return Items(Count() - 1); }

  const std::vector<Pointer>& List() const { return FItems; }

  // Raises EListError "List index out of bounds (<index>)".
  [[noreturn]] static void IndexError(Integer index);

 protected:
  // Runs after an item was added and after an item left the list (the
  // item's owner frees it on lnDeleted).
  virtual void Notify(Pointer item, TListNotification action);
  void CheckIndex(Integer index) const;

 private:
  std::vector<Pointer> FItems;
};

// A list of objects that, while OwnsObjects, deletes an object when it is
// deleted from the list or the list is cleared or destroyed.
class TObjectList : public TList {
  RUNTIME_CLASS(TObjectList, TList)
 public:
  explicit TObjectList(bool ownsObjects = true) : FOwnsObjects(ownsObjects) {}
  ~TObjectList() override;

  Integer Add(TObject* object) { return TList::Add(object); }
  void Insert(Integer index, TObject* object) { TList::Insert(index, object); }
  Integer Remove(TObject* object) { return TList::Remove(object); }
  TObject* Extract(TObject* object) { return static_cast<TObject*>(TList::Extract(object)); }
  Integer IndexOf(const TObject* object) const {
    return TList::IndexOf(const_cast<TObject*>(object));
  }
  TObject* Items(Integer index) const { return static_cast<TObject*>(TList::Items(index)); }
  void SetItem(Integer index, TObject* object);
  TObject* operator[](Integer index) const { return Items(index); }
  TObject* First() const { return Items(0); }
  TObject* Last() const { return Items(Count() - 1); }
  // The position of the first object of class cls (or of a descendant when
  // not exact) from startAt on, or -1.
  Integer FindInstanceOf(TClass cls, bool exact = true, Integer startAt = 0) const;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }

 protected:
  void Notify(Pointer item, TListNotification action) override;

 private:
  bool FOwnsObjects;
};

// A list of components that drops a component as soon as it is destroyed
// elsewhere.
class TComponentList : public TObjectList {
  RUNTIME_CLASS(TComponentList, TObjectList)
 public:
  explicit TComponentList(bool ownsObjects = true);
  ~TComponentList() override;

  Integer Add(TComponent* component) { return TObjectList::Add(component); }
  void Insert(Integer index, TComponent* component) { TObjectList::Insert(index, component); }
  Integer Remove(TComponent* component) { return TObjectList::Remove(component); }
  TComponent* Extract(TComponent* component) {
    return static_cast<TComponent*>(TObjectList::Extract(component));
  }
  Integer IndexOf(const TComponent* component) const { return TObjectList::IndexOf(component); }
  TComponent* Items(Integer index) const {
    return static_cast<TComponent*>(TObjectList::Items(index));
  }
  void SetItem(Integer index, TComponent* component) { TObjectList::SetItem(index, component); }
  TComponent* operator[](Integer index) const { return Items(index); }
  TComponent* First() const { return Items(0); }
  TComponent* Last() const { return Items(Count() - 1); }

 protected:
  void Notify(Pointer item, TListNotification action) override;

 private:
  class TNexus;
  void HandleFreeNotify(TComponent* component);
  std::unique_ptr<TNexus> FNexus;
};

// A list guarded by a re-entrant lock: LockList gives the list to one thread
// until it calls UnlockList.
class TThreadList : public TObject {
  RUNTIME_CLASS(TThreadList, TObject)
 public:
  TThreadList() = default;

  // Adding an item already in the list is ignored (dupIgnore, the default),
  // accepted, or raises EListError "List does not allow duplicates"
  // (dupError).
  void Add(Pointer item);
  void Remove(Pointer item);
  void Clear();
  TList* LockList();
  void UnlockList();

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }

 private:
  std::recursive_mutex FLock;
  TList FList;
  TDuplicates FDuplicates = dupIgnore;
};
