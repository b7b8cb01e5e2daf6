/*
 * Keeps an ordered list of owned items and reports its changes through Notify and Update. Items
 * join through InsertItem and leave through RemoveItem, which keep the list and the item's back
 * pointer in step, whether the call starts at the item or at the collection. FUpdateCount holds
 * back Update while it is above zero; Notify is not held back.
 */
#include "platform/runtime/Collections.h"

#include <algorithm>

#include "platform/runtime/Lists.h"
#include "platform/runtime/TypInfo.h"

// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* collection) {
  // The item's own class is not known yet while this constructor runs, so
  // the class check is the type system's job here.
  if (collection)
    collection->InsertItem(this, false);
}

// A virtual call in a destructor runs the version of the class being destroyed, so an override of
// SetCollection is not reached here.
TCollectionItem::~TCollectionItem() {
  SetCollection(nullptr);
}

// Leaves the old collection before joining the new one, where the item gets a new ID. Joining the
// same collection again does nothing and keeps the position.
void TCollectionItem::SetCollection(TCollection* value) {
  if (FCollection == value)
    return;
  if (FCollection)
    FCollection->RemoveItem(this);
  if (value)
    value->InsertItem(this, true);
}

Integer TCollectionItem::Index() const {
  if (!FCollection)
    return -1;
  const auto& items = FCollection->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<Integer>(it - items.begin());
}

// The value is the final position: in A B C D, moving A to 2 first leaves B C D and then gives B C
// A D. The range is checked before the erase, so a bad value leaves the list untouched. An item
// without a collection is ignored.
void TCollectionItem::SetIndex(Integer value) {
  const Integer current = Index();
  if (current < 0 || current == value)
    return;
  auto& items = FCollection->FItems;
  if (value < 0 || value >= static_cast<Integer>(items.size()))
    TList::IndexError(value);
  items.erase(items.begin() + current);
  items.insert(items.begin() + value, this);
  // Reports all items, because the ones between the two positions have shifted too.
  Changed(true);
}

void TCollectionItem::SetDisplayName(const AnsiString&) {
  Changed(false);
}

AnsiString TCollectionItem::GetNamePath() const {
  if (!FCollection)
    return ClassName();
  return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

AnsiString TCollectionItem::GetDisplayName() const {
  return ClassName();
}

void TCollectionItem::Changed(bool allItems) {
  if (FCollection && FCollection->FUpdateCount == 0)
    FCollection->Update(allItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const {
  return FCollection;
}

// TCollection

TCollection::TCollection(TCollectionItemClass itemClass) : FItemClass(itemClass) {}

TCollection::~TCollection() {
  // No Update for the items deleted on the way out.
  FUpdateCount = 1;
  // The descendant part is already destroyed, so the Notify calls made from here reach the empty
  // version of this class.
  Clear();
}

TCollectionItem* TCollection::Add() {
  // The item is complete before it joins, so that Notify and Update see a
  // fully built item.
  TCollectionItem* item = FItemClass.Create(nullptr);
  // If joining fails, the item is still ours to delete. Had it already entered the list when
  // Notify or Update raised, its destructor takes it out again.
  try {
    item->SetCollection(this);
  } catch (...) {
    delete item;
    throw;
  }
  return item;
}

// The item is added at the end and then moved, so Notify sees it in last place. With three items,
// index 3 appends; index 4 raises and the new item is deleted.
TCollectionItem* TCollection::Insert(Integer index) {
  TCollectionItem* item = Add();
  try {
    item->SetIndex(index);
  } catch (...) {
    delete item;
    throw;
  }
  return item;
}

// Sends cnDeleting here and then cnExtracting from RemoveItem; Clear sends only the latter.
void TCollection::Delete(Integer index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  DeleteItem(item);
}

void TCollection::DeleteItem(TCollectionItem* item) {
  // Taken out while still whole, so that Notify sees the complete item.
  RemoveItem(item);
  // RemoveItem has cleared the back pointer, so the destructor does not notify a second time.
  delete item;
}

void TCollection::Clear() {
  if (FItems.empty())
    return;
  WithUpdate(*this, [&] {
    while (!FItems.empty())
      DeleteItem(FItems.back());
  });
}

// Existing items are destroyed, not reused, so pointers to them become invalid, and the copies get
// new IDs. A source that is no collection goes to the inherited Assign.
void TCollection::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCollection*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  WithUpdate(*this, [&] {
    Clear();
    for (TCollectionItem* item : other->FItems)
      Add()->Assign(item);
  });
}

void TCollection::BeginUpdate() {
  ++FUpdateCount;
}

// Must pair with BeginUpdate. Going from 2 to 1 stays silent; going from 1 to 0 calls
// Update(nullptr), even if nothing changed.
void TCollection::EndUpdate() {
  --FUpdateCount;
  Changed();
}

TCollectionItem* TCollection::Items(Integer index) const {
  if (index < 0 || index >= Count())
    TList::IndexError(index);
  return FItems[static_cast<std::size_t>(index)];
}

void TCollection::SetItem(Integer index, TCollectionItem* value) {
  Items(index)->Assign(value);
}

TCollectionItem* TCollection::FindItemID(Integer id) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == id)
      return item;
  return nullptr;
}

// With owner path "Form1.Grid" and property "Columns" this gives "Form1.Grid.Columns", to which an
// item adds its "[index]".
AnsiString TCollection::GetNamePath() const {
  const TPersistent* owner = GetOwner();
  if (!owner)
    return ClassName();
  const AnsiString ownerPath = owner->GetNamePath();
  const AnsiString prop = PropName();
  if (ownerPath.empty() || prop.empty())
    return ClassName();
  return ownerPath + "." + prop;
}

// Finds the property by reading the owner's class properties until one returns this very object.
AnsiString TCollection::PropName() const {
  const TPersistent* owner = GetOwner();
  if (!owner)
    return AnsiString();
  for (PPropInfo prop : GetPropList(owner, TTypeKinds{tkClass}))
    if (prop->IsReadable() && GetObjectProp(owner, prop) == this)
      return prop->Name;
  return AnsiString();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (FUpdateCount == 0)
    Update(nullptr);
}

// The class check comes before any change, so a refused item leaves the list as it was. List, back
// pointer and ID are set before Notify, which can therefore use them all.
void TCollection::InsertItem(TCollectionItem* item, bool checkClass) {
  if (checkClass && !item->InheritsFrom(FItemClass.ClassType))
    throw EListError("Invalid property value");
  FItems.push_back(item);
  item->FCollection = this;
  item->FID = FNextID++;
  Notify(item, cnAdded);
  Changed();
}

// Notify runs first, while the item still has its collection and index; Update runs after it is
// gone.
void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnExtracting);
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it != FItems.end())
    FItems.erase(it);
  item->FCollection = nullptr;
  Changed();
}
