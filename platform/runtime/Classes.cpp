/*
 * Implements assignment between persistent objects and the ownership tree of components. An owner
 * holds its components in a list and deletes them with itself; a component deleted on its own
 * leaves through RemoveComponent, which notifies the owner's tree first. Components outside that
 * relation link up through FreeNotification, which records the pair on both sides so that either
 * one's destructor can reach the other. Names are unique within an owner, ignoring ASCII case, and
 * are checked before a component is inserted or renamed. FComponents, FOwner and the optional name
 * index describe the same ownership and must change together, as Insert and Remove do.
 */
#include "platform/runtime/Classes.h"

#include <algorithm>
#include <iterator>

#include "platform/runtime/TypInfo.h"

namespace {

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameAsciiText(const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
      return false;
  return true;
}

// Owners of fewer components search their list.
constexpr std::size_t kIndexedComponents = 64;

// Folds case just as SameAsciiText does, so the index and the plain list search agree on which
// names are equal.
AnsiString NameKey(const AnsiString& name) {
  AnsiString key = name;
  for (char& c : key)
    c = AsciiUpper(c);
  return key;
}

// Searched from the end: lists are emptied from there, the last component
// first, and removing it then costs nothing.
void EraseOne(std::vector<TComponent*>& list, TComponent* item) {
  // A reverse iterator's base() points one element further on, hence the std::next before
  // converting it for erase.
  const auto it = std::find(list.rbegin(), list.rend(), item);
  if (it != list.rend())
    list.erase(std::next(it).base());
}

// The name is written by whoever streams the component, not as a property.
[[maybe_unused]] const bool kComponentProperties = RegisterProperties<TComponent>(
    Property("Name", &TComponent::Name, &TComponent::SetName)
        .TypeName("TComponentName")
        .Stored(false),
    Property("Tag", &TComponent::Tag, &TComponent::SetTag).Type(TypeInfo<Integer>()).Default(0));

}  // namespace

bool IsValidIdent(const AnsiString& ident) {
  if (ident.empty())
    return false;
  // Spelled out in ASCII, so the result does not depend on the locale: "Edit1" passes, "1Edit" and
  // "Edit-1" do not.
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(ident[0]))
    return false;
  return std::all_of(ident.begin() + 1, ident.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// TPersistent

void TPersistent::Assign(TPersistent* source) {
  // The target asks the source to copy itself. A class can therefore support a pair by overriding
  // Assign on the target or AssignTo on the source; if neither does, AssignTo's default raises the
  // error.
  if (source)
    source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) const {
  // Called on dest, so that the message names this object as the source and dest as the target.
  dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
  const AnsiString sourceName = source ? source->ClassName() : AnsiString("nil");
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

AnsiString TPersistent::GetNamePath() const {
  AnsiString result = ClassName();
  if (const TPersistent* owner = GetOwner()) {
    // Recurses up the owners, giving a path such as "TOuter.TInner". An owner with an empty path,
    // such as an unnamed component, adds no leading dot.
    const AnsiString ownerPath = owner->GetNamePath();
    if (!ownerPath.empty())
      result = ownerPath + "." + result;
  }
  return result;
}

// TComponent

TComponent::TComponent(TComponent* owner) {
  // The owner's Notification runs while just the TComponent part of this object exists, so an
  // override must not use it as its derived class yet.
  if (owner)
    owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The state is set first, so that components notified below can already see csDestroying here.
  Destroying();
  // Tell everyone who asked that this component is going away.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    // Both sides are unlinked before the call, so the loop ends even if an override of
    // Notification does not call the base.
    FFreeNotifies.pop_back();
    EraseOne(other->FFreeNotifies, this);
    other->Notification(this, TOperation::opRemove);
  }
  DestroyComponents();
  if (FOwner)
    FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return FComponents[static_cast<std::size_t>(index)];
}

Integer TComponent::ComponentIndex() const {
  if (!FOwner)
    return -1;
  const auto& list = FOwner->FComponents;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  if (name.empty())
    return nullptr;
  // The index is made once 64 components are owned, and it must exist before the loop, because
  // IndexName does nothing without it. Unnamed components are left out.
  if (!FNameIndex && FComponents.size() >= kIndexedComponents) {
    FNameIndex = std::make_unique<std::unordered_multimap<AnsiString, TComponent*>>();
    for (TComponent* c : FComponents)
      IndexName(c, true);
  }
  if (FNameIndex) {
    const auto [first, last] = FNameIndex->equal_range(NameKey(name));
    if (first == last)
      return nullptr;
    // A single match can be returned at once. For several, the map's order need not be the list's
    // order, so the list decides.
    if (std::next(first) == last)
      return first->second;
  }
  // Several of the name: the first in the list is the one.
  for (TComponent* c : FComponents)
    if (SameAsciiText(c->FName, name))
      return c;
  return nullptr;
}

void TComponent::IndexName(TComponent* component, bool add) const {
  if (!FNameIndex || component->FName.empty())
    return;
  const AnsiString key = NameKey(component->FName);
  if (add) {
    FNameIndex->emplace(key, component);
    return;
  }
  const auto [first, last] = FNameIndex->equal_range(key);
  // Equal keys may belong to different components, so the entry is matched by pointer.
  for (auto it = first; it != last; ++it)
    if (it->second == component) {
      FNameIndex->erase(it);
      return;
    }
}

void TComponent::ChangeName(const AnsiString& newName) {
  // The old entry must go while FName still holds the old name, since IndexName derives the key
  // from it.
  if (FOwner)
    FOwner->IndexName(this, false);
  FName = newName;
  if (FOwner)
    FOwner->IndexName(this, true);
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->FOwner)
    component->FOwner->RemoveComponent(component);
  // The empty current name makes ValidateRename check any name the component already has. A clash
  // throws before Insert, so this owner's list stays unchanged.
  ValidateRename(component, AnsiString(), component->FName);
  Insert(component);
  if (FComponentState.Contains(csDesigning))
    component->SetDesigning(true);
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // Sent while the component is still in the list, so its owner and siblings can drop their
  // references before the link is cut.
  Notification(component, TOperation::opRemove);
  Remove(component);
}

void TComponent::DestroyComponents() {
  // Each child removes itself from the list as it is deleted.
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    // Taking the child off first clears its FOwner, so its destructor does not call
    // RemoveComponent. Siblings therefore hear of it only if they are linked by FreeNotification.
    Remove(child);
    delete child;
  }
}

void TComponent::Destroying() {
  // Also stops the walk from repeating when a child's own destructor calls this again.
  if (FComponentState.Contains(csDestroying))
    return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents)
    c->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this)
    return;
  // The owner needs no link, as a component deleted on its own reports to it through
  // RemoveComponent.
  if (FOwner && component == FOwner)
    return;
  // The link is stored on both sides, once per pair, however often it is asked for.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(component);
    component->FFreeNotifies.push_back(this);
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  EraseOne(FFreeNotifies, component);
  if (component)
    EraseOne(component->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // The link is dropped here as well, so a component being removed does not stay in FFreeNotifies.
  if (operation == TOperation::opRemove && component)
    RemoveFreeNotification(component);
  // Passes the news down the whole owned tree. An override must not add or remove components of
  // this owner meanwhile, as that would invalidate the loop.
  for (TComponent* c : FComponents)
    c->Notification(component, operation);
}

void TComponent::SetName(const AnsiString& value) {
  if (FName == value)
    return;
  if (!value.empty() && !IsValidIdent(value))
    throw EComponentError("'" + value + "' is not a valid component name");
  // The owner checks before anything changes, so a refused name leaves the old one in place.
  if (FOwner)
    FOwner->ValidateRename(this, FName, value);
  ChangeName(value);
}

void TComponent::ValidateRename(TComponent* component, const AnsiString& curName,
                                const AnsiString& newName) {
  // A change of case alone, such as "edit1" to "Edit1", skips the check; otherwise the component
  // would clash with itself.
  if (component && !SameAsciiText(curName, newName))
    ValidateName(newName);
}

void TComponent::ValidateName(const AnsiString& name) const {
  if (!name.empty() && FindComponent(name))
    throw EComponentError("A component named " + name + " already exists");
}

AnsiString TComponent::GetNamePath() const {
  return FName;
}

void TComponent::Loaded() {
  // An override has to call this one, or csLoading stays set.
  FComponentState.Exclude(csLoading);
}

void TComponent::SetLoading(bool value) {
  if (value)
    FComponentState.Include(csLoading);
  else
    FComponentState.Exclude(csLoading);
}

void TComponent::SetDesigning(bool value, bool setChildren) {
  if (value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  // The nested call uses the default setChildren, so the whole subtree follows; with false, this
  // component alone changes.
  if (setChildren)
    for (TComponent* c : FComponents)
      c->SetDesigning(value);
}

void TComponent::Insert(TComponent* component) {
  FComponents.push_back(component);
  component->FOwner = this;
  IndexName(component, true);
}

void TComponent::Remove(TComponent* component) {
  // An owner on its way out drops its index rather than keep it up to date
  // through the freeing of everything it owns.
  if (FComponentState.Contains(csDestroying))
    FNameIndex.reset();
  else
    IndexName(component, false);
  component->FOwner = nullptr;
  EraseOne(FComponents, component);
}
