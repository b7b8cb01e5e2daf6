/*
 * Keeps the designer's lists of insertable objects, component editors, property editors and
 * wizards, and looks up the matching entry in them. Each list is built when its getter is first
 * called and owns its items; the pointers handed out are borrowed and last until the item is
 * removed or the registries are freed. The order of registration counts, because the editor
 * lookups choose between several matches by position. Export filters come from a collection held
 * elsewhere, and freeing the registries does not touch it.
 */
#include "report/designer/ktxDsgnIntf.h"

#include "platform/runtime/SysUtils.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "report/engine/ktxComponent.h"
#include "report/engine/ktxDataSets.h"
#include "report/engine/ktxDialogControl.h"

namespace {

// Shared by the GetItems methods: a bad index raises EListError and never yields null. The vector
// goes on owning the item returned.
template <typename Item>
Item* ItemAt(const std::vector<std::unique_ptr<Item>>& items, Integer index) {
  if (index < 0 || index >= Integer(items.size()))
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return items[size_t(index)].get();
}

// Destroys the matching items and closes the gaps, so the indexes of later items move down.
template <typename Item, typename Pred>
void RemoveItems(std::vector<std::unique_ptr<Item>>& items, Pred pred) {
  std::erase_if(items, [&](const std::unique_ptr<Item>& item) { return pred(*item); });
}

// Stands in when a registration names no page kinds: data sets and databases go to data pages,
// dialog controls and components to dialog pages, everything else to report pages.
TktxPageKinds KindsOfClass(TClass classRef) {
  if (classRef->InheritsFrom(TktxDataSet::StaticClass()) ||
      classRef->InheritsFrom(TktxCustomDatabase::StaticClass()))
    return {pkDataPage};
  if (classRef->InheritsFrom(TktxDialogControl::StaticClass()) ||
      classRef->InheritsFrom(TktxDialogComponent::StaticClass()))
    return {pkDialogPage};
  return {pkReportPage};
}

// An event type: "Tktx...Event" with "event" nowhere before its end.
bool IsEventTypeName(const AnsiString& name) {
  const AnsiString lower = LowerCase(name);
  if (lower.rfind("tktx", 0) != 0)
    return false;
  // The first "event" found must also be the end. TktxNotifyEvent has it at 10 of 15 characters
  // and passes; TktxEventListEvent has it at 4 and fails.
  const size_t pos = lower.find("event");
  return pos != AnsiString::npos && pos + 5 == lower.size();
}

struct TRegistries {
  std::unique_ptr<TktxObjectCollection> Objects;
  std::unique_ptr<TktxComponentEditorCollection> ComponentEditors;
  std::unique_ptr<TktxPropertyEditorCollection> PropertyEditors;
  std::unique_ptr<TktxWizardCollection> Wizards;
};

// A static inside a function is created on its first use, so other units can register from their
// own static initialisers in whatever order those run.
TRegistries& Registries() {
  static TRegistries registries;
  return registries;
}

// An emptied slot is filled again on the next request, so a getter never returns null.
template <typename T>
T* GetOrCreate(std::unique_ptr<T>& slot) {
  if (!slot)
    slot = std::make_unique<T>();
  return slot.get();
}

}  // namespace

// ---------------------------------------------------------------------------

void TktxObjectCollection::RegisterObject(TClass classRef, TBitmap* buttonBitmap,
                                          const AnsiString& buttonHint,
                                          const AnsiString& categoryName, Word flags,
                                          Integer buttonImageIndex, TktxPageKinds kinds,
                                          TObjectFactory factory) {
  // The same class with the same flags is registered once and the first entry stays. With other
  // flags the class gets a further entry. Categories have no class and are never taken for
  // duplicates.
  for (const auto& item : FItems)
    if (item->ClassRef && item->ClassRef == classRef && item->Flags == flags)
      return;
  // Templates create the objects by class name; a class registered by its
  // own unit already keeps its factory.
  if (classRef && GetClass(classRef->Name) != classRef)
    runtime_detail::AddClass(classRef, std::move(factory));

  auto item = std::make_unique<TktxObjectItem>();
  item->ClassRef = classRef;
  item->ButtonBitmap = buttonBitmap;
  item->ButtonImageIndex = buttonImageIndex;
  item->ButtonHint = buttonHint;
  item->CategoryName = categoryName;
  item->Flags = flags;
  item->Kinds = kinds;
  // Given kinds are kept as they are. A category has no class to derive them from, so its set
  // stays empty.
  if (classRef && kinds.Empty())
    item->Kinds = KindsOfClass(classRef);
  FItems.push_back(std::move(item));
  // Dormant gives up the bitmap's system handle and keeps the image in memory, which saves handles
  // when many buttons are registered.
  if (buttonBitmap)
    buttonBitmap->Dormant();
}

void TktxObjectCollection::AddCategory(const AnsiString& categoryName, TBitmap* buttonBitmap,
                                       const AnsiString& buttonHint, Integer buttonImageIndex) {
  // A category is an ordinary item without a class; that null class is what marks it.
  RegisterObject(nullptr, buttonBitmap, buttonHint, categoryName, 0, buttonImageIndex, {});
}

void TktxObjectCollection::Unregister(TClass classRef) {
  // Removes every entry of the class, whatever its flags. The class factory added by
  // RegisterObject stays registered.
  RemoveItems(FItems, [&](const TktxObjectItem& item) { return item.ClassRef == classRef; });
}

TktxObjectItem* TktxObjectCollection::GetItems(Integer index) const {
  return ItemAt(FItems, index);
}

// The first entry of the class decides; -1 means the class is not registered.
Integer TktxObjectCollection::ImageIndexOf(TClass classRef) const {
  for (const auto& item : FItems)
    if (item->ClassRef == classRef)
      return item->ButtonImageIndex;
  return -1;
}

// ---------------------------------------------------------------------------

TktxComponentEditor::TktxComponentEditor(TktxComponent* component, TktxCustomDesigner* designer,
                                         TMenu* menu)
    : Component(component), Designer(designer), Menu(menu) {}

// The item is held by the smart pointer until the menu has it, so it is not leaked if a step
// before that throws; release then leaves it to the menu.
TMenuItem* TktxComponentEditor::AddMenuItem(const AnsiString& caption, Integer tag, bool marked) {
  auto item = std::make_unique<TMenuItem>(Menu);
  item->SetCaption(caption);
  item->SetTag(tag);
  item->SetChecked(marked);
  Menu->Items()->Add(item.get());
  return item.release();
}

void TktxComponentEditorCollection::Register(TClass componentClass, TClass editorClass,
                                             TktxComponentEditorFactory factory) {
  auto item = std::make_unique<TktxComponentEditorItem>();
  item->ComponentClass = componentClass;
  item->EditorClass = editorClass;
  item->CreateEditor = std::move(factory);
  FItems.push_back(std::move(item));
}

// An exact class match ends the search at once. Otherwise the ancestor registered last wins, not
// the nearest one: with a memo class registered before its base class, a descendant of the memo
// gets the editor of the base. The caller owns the editor returned.
std::unique_ptr<TktxComponentEditor> TktxComponentEditorCollection::CreateEditorFor(
    TktxComponent* component, TktxCustomDesigner* designer, TMenu* menu) {
  const TktxComponentEditorItem* chosen = nullptr;
  for (const auto& item : FItems) {
    if (item->ComponentClass == component->ClassType()) {
      chosen = item.get();
      break;
    }
    if (component->InheritsFrom(item->ComponentClass))
      chosen = item.get();
  }
  // A chosen entry without a factory gives no editor; the search does not go back to another
  // match.
  if (!chosen || !chosen->CreateEditor)
    return nullptr;
  return chosen->CreateEditor(component, designer, menu);
}

TktxComponentEditorItem* TktxComponentEditorCollection::GetItems(Integer index) const {
  return ItemAt(FItems, index);
}

// ---------------------------------------------------------------------------

void TktxPropertyEditorCollection::Register(PTypeInfo propertyType, TClass componentClass,
                                            const AnsiString& propertyName, TClass editorClass) {
  auto item = std::make_unique<TktxPropertyEditorItem>();
  item->PropertyType = propertyType;
  item->ComponentClass = componentClass;
  item->PropertyName = propertyName;
  item->EditorClass = editorClass;
  FItems.push_back(std::move(item));
}

void TktxPropertyEditorCollection::SetEventEditor(TClass editorClass) {
  // Adds an entry without type, class or name and remembers its index for FindEditor. A second
  // call moves the index to the newer entry.
  Register(nullptr, nullptr, "", editorClass);
  EventEditorIndex = Count() - 1;
}

// Returns an index, or -1 if nothing fits. Event types go straight to the event editor. For others
// the list is searched from the newest entry back, and a match by name, with the class or the
// type, ends the search. With entries 0 and 1 for a type alone and 2 for a class's Font, Font on
// that class gives 2 and another property of the type gives 0.
Integer TktxPropertyEditorCollection::FindEditor(PTypeInfo propertyType, const TObject* component,
                                                 const AnsiString& propertyName) const {
  if (propertyType && IsEventTypeName(propertyType->Name))
    return EventEditorIndex;
  Integer result = -1;
  for (Integer i = Count() - 1; i >= 0; --i) {
    const TktxPropertyEditorItem& r = *FItems[size_t(i)];
    if (!r.ComponentClass) {
      if (r.PropertyType != propertyType)
        continue;
      if (r.PropertyName.empty()) {
        // The oldest type-only registration wins among those.
        result = i;
        continue;
      }
      if (SameText(r.PropertyName, propertyName))
        return i;
    } else if (component && component->InheritsFrom(r.ComponentClass) &&
               SameText(r.PropertyName, propertyName)) {
      // Needs a component: when null is passed, entries bound to a class are skipped.
      return i;
    }
  }
  return result;
}

TktxPropertyEditorItem* TktxPropertyEditorCollection::GetItems(Integer index) const {
  return ItemAt(FItems, index);
}

// Hides each property in a list split by semicolons by registering it without an editor class:
// "Left;Top" makes two entries. FindEditor takes the newest match, so an editor registered later
// for the same class and property overrides the hiding.
void ktxHideClassProperties(TClass componentClass, const AnsiString& names) {
  size_t start = 0;
  while (true) {
    const size_t end = names.find(';', start);
    const AnsiString piece =
        names.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
    ktxGetPropertyEditorRegistry()->Register(nullptr, componentClass, piece, nullptr);
    if (end == AnsiString::npos)
      break;
    start = end + 1;
  }
}

// ---------------------------------------------------------------------------

void TktxWizardCollection::Register(TClass classRef, Integer buttonImageIndex) {
  // A wizard is known by its class alone, so a second registration is ignored even with another
  // image index.
  for (const auto& item : FItems)
    if (item->ClassRef == classRef)
      return;
  auto item = std::make_unique<TktxWizardItem>();
  item->ClassRef = classRef;
  item->ButtonImageIndex = buttonImageIndex;
  FItems.push_back(std::move(item));
}

void TktxWizardCollection::Unregister(TClass classRef) {
  RemoveItems(FItems, [&](const TktxWizardItem& item) { return item.ClassRef == classRef; });
}

TktxWizardItem* TktxWizardCollection::GetItems(Integer index) const {
  return ItemAt(FItems, index);
}

// ---------------------------------------------------------------------------

TktxObjectCollection* ktxGetObjectRegistry() {
  return GetOrCreate(Registries().Objects);
}

TktxComponentEditorCollection* ktxGetComponentEditorRegistry() {
  return GetOrCreate(Registries().ComponentEditors);
}

TktxPropertyEditorCollection* ktxGetPropertyEditorRegistry() {
  return GetOrCreate(Registries().PropertyEditors);
}

TktxExportFilterCollection* ktxGetExportFilterRegistry() {
  return &ktxExportFilters();
}

TktxWizardCollection* ktxGetWizardRegistry() {
  return GetOrCreate(Registries().Wizards);
}

// Destroys the four lists with all their items, so pointers got from them before are no longer
// valid. A getter called afterwards starts a new, empty list, and everything has to be registered
// again.
void ktxFreeDesignerRegistries() {
  TRegistries& r = Registries();
  r.Objects.reset();
  r.ComponentEditors.reset();
  r.PropertyEditors.reset();
  r.Wizards.reset();
}
