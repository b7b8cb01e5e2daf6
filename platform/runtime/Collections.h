// Collections: an ordered, owned list of items of one item class, with
// update batching and change notification.
#pragma once

#include <type_traits>
#include <vector>

#include "platform/runtime/Classes.h"

class TCollection;

class TCollectionItem : public TPersistent {
  RUNTIME_CLASS(TCollectionItem, TPersistent)
 public:
  // Adds the new item to collection (when given). Prefer TCollection::Add:
  // the collection's Notify and Update then see the finished item, whereas
  // here they run before the descendant's constructor.
  explicit TCollectionItem(TCollection* collection);
  // Takes the item out of its collection (if still in one); Notify then
  // sees an item whose descendant part is already gone.
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item to the end of another collection (nullptr: to none); an
  // item that is not of the collection's item class raises EListError
  // "Invalid property value".
  virtual void SetCollection(TCollection* value);
  // Unique within the collection for its whole life, never reused.
  Integer ID() const { return FID; }
  // The position in the collection, or -1.
  Integer Index() const;
  // Moves the item to another position; a bad position raises EListError.
  virtual void SetIndex(Integer value);
  AnsiString DisplayName() const { return GetDisplayName(); }
  virtual void SetDisplayName(const AnsiString& value);
  // "<collection path>[<index>]".
  AnsiString GetNamePath() const override;

 protected:
  // The class name unless a descendant names its items.
  virtual AnsiString GetDisplayName() const;
  // Tells the collection that this item (or, with allItems, every item)
  // changed; nothing happens while the collection is being updated.
  void Changed(bool allItems);
  TPersistent* GetOwner() const override;

 private:
  TCollection* FCollection = nullptr;
  Integer FID = 0;

  friend class TCollection;
};

enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };
using enum TCollectionNotification;

// The class of a collection's items and how to create one.
struct TCollectionItemClass {
  TClass ClassType = nullptr;
  TCollectionItem* (*Create)(TCollection* collection) = nullptr;
};

template <typename TItem>
TCollectionItemClass CollectionItemClass() {
  static_assert(std::is_base_of_v<TCollectionItem, TItem>);
  return {TItem::StaticClass(),
          [](TCollection* collection) -> TCollectionItem* { return new TItem(collection); }};
}

class TCollection : public TPersistent {
  RUNTIME_CLASS(TCollection, TPersistent)
 public:
  explicit TCollection(TCollectionItemClass itemClass);
  ~TCollection() override;

  // A new item of the item class at the end.
  TCollectionItem* Add();
  // A new item at index.
  TCollectionItem* Insert(Integer index);
  void Delete(Integer index);
  void Clear();
  // Copies the items of another collection (Assign of each new item).
  void Assign(TPersistent* source) override;

  // Changes between BeginUpdate and EndUpdate are reported once, by the
  // last EndUpdate, as Update(nullptr).
  virtual void BeginUpdate();
  virtual void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  // A bad index raises EListError "List index out of bounds (<index>)".
  TCollectionItem* Items(Integer index) const;
  // Assigns value to the item at index.
  void SetItem(Integer index, TCollectionItem* value);
  TCollectionItem* FindItemID(Integer id) const;
  TClass ItemClass() const { return FItemClass.ClassType; }
  TPersistent* Owner() const { return GetOwner(); }
  // "<owner path>.<property>" when the owner publishes this collection
  // under a property, else the class name.
  AnsiString GetNamePath() const override;

 protected:
  // Runs after a change: item is the changed item, or nullptr when the
  // whole collection changed.
  virtual void Update(TCollectionItem* item);
  // Runs after an item was added and before an item leaves (cnExtracting
  // when it moves away or is destroyed, cnDeleting first when Delete frees
  // it).
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  void Changed();
  // The name of the owner's published property that holds this collection.
  AnsiString PropName() const;

 private:
  void InsertItem(TCollectionItem* item, bool checkClass);
  void RemoveItem(TCollectionItem* item);
  void DeleteItem(TCollectionItem* item);

  TCollectionItemClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  Integer FUpdateCount = 0;
  Integer FNextID = 0;

  friend class TCollectionItem;
};

// A collection that names its owner (for name paths and the designer).
class TOwnedCollection : public TCollection {
  RUNTIME_CLASS(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass)
      : TCollection(itemClass), FOwner(owner) {}

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};
