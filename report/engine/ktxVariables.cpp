/*
 * Keeps an ordered list of named values in which an item with a leading blank in its name heads
 * the items that follow it, so order alone decides which category a variable belongs to. Look-ups
 * by name go through an index built on demand under a lock; renaming an item and the collection's
 * change notices discard it, and the next look-up builds it again. Loading and saving turn each
 * item into an XML child and keep the order. A second collection of the same items is keyed by the
 * text of a variant and searched directly.
 */
#include "report/engine/ktxVariables.h"

#include "platform/runtime/Streams.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/TypInfo.h"
#include "report/engine/ktxXML.h"
#include "report/engine/ktxXMLSerializer.h"

namespace {

// Registration happens while the constant is initialised, so nothing needs to read it. Name is
// written through SetName, so setting it as a property also discards the index.
[[maybe_unused]] const bool kVariableProperties =
    RegisterProperties<TktxVariable>(Property("Name", &TktxVariable::Name, &TktxVariable::SetName),
                                     Property("Value", &TktxVariable::Value, &TktxVariable::Value));

// The emptiness test comes first because an unnamed item has no first character to look at.
bool IsHeading(const TktxVariable* item) {
  return !item->Name().empty() && item->Name()[0] == ' ';
}

}  // namespace

TktxVariable::TktxVariable(TCollection* collection) : TCollectionItem(collection), Value(Null()) {}

// The cast yields null for an item without a collection or in a TktxArray, which have no index to
// discard.
void TktxVariable::SetName(const AnsiString& value) {
  FName = value;
  if (const auto* list = dynamic_cast<const TktxVariables*>(Collection()))
    list->ForgetNames();
}

// Goes through SetName rather than copying the field, so the owning list's index follows the new
// name.
void TktxVariable::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TktxVariable*>(source)) {
    SetName(other->Name());
    Value = other->Value;
  } else {
    TCollectionItem::Assign(source);
  }
}

// ---------------------------------------------------------------------------
// TktxVariables

TktxVariables::TktxVariables() : TCollection(CollectionItemClass<TktxVariable>()) {}

void TktxVariables::ForgetNames() const {
  std::lock_guard lock(FNameIndexLock);
  if (FNameIndex.Built)
    FNameIndex = TNameIndex();
}

void TktxVariables::Update(TCollectionItem* item) {
  ForgetNames();
  TCollection::Update(item);
}

void TktxVariables::Notify(TCollectionItem* item, TCollectionNotification action) {
  ForgetNames();
  TCollection::Notify(item, action);
}

// The reference outlives the lock, so callers rely on the list not being changed while they use
// it.
const TktxVariables::TNameIndex& TktxVariables::NameIndex() const {
  std::lock_guard lock(FNameIndexLock);
  if (FNameIndex.Built)
    return FNameIndex;
  for (Integer i = 0; i < Count(); ++i) {
    const AnsiString& name = Items(i)->Name();
    // Names of 256 characters or more share the one LongNames flag, as the bit set covers lengths
    // 0 to 255.
    if (name.size() < FNameIndex.Lengths.size())
      FNameIndex.Lengths.set(name.size());
    else
      FNameIndex.LongNames = true;
    // Indexes are appended in ascending order, so duplicates keep the first item in front.
    FNameIndex.Items[AnsiUpperCase(name)].push_back(i);
  }
  FNameIndex.Built = true;
  return FNameIndex;
}

Integer TktxVariables::IndexOf(const AnsiString& name) const {
  // An item moved while the list is being updated is not reported yet.
  if (UpdateCount() > 0) {
    for (Integer i = 0; i < Count(); ++i)
      if (AnsiSameText(Items(i)->Name(), name))
        return i;
    return -1;
  }
  const TNameIndex& index = NameIndex();
  // With the names "Page" and "Total" bits 4 and 5 are set, so "Customer", of length 8, is
  // answered here without being upper-cased.
  if (name.size() < index.Lengths.size() ? !index.Lengths.test(name.size()) : !index.LongNames)
    return -1;
  const auto found = index.Items.find(AnsiUpperCase(name));
  if (found == index.Items.end())
    return -1;
  // An equal upper case just nominates candidates; the comparison used by the scan above decides,
  // so both paths give the same answer.
  for (const Integer i : found->second)
    if (AnsiSameText(Items(i)->Name(), name))
      return i;
  return -1;
}

// A stored Null and an unknown name give the same result; IndexOf tells them apart.
Variant TktxVariables::GetVariable(const AnsiString& name) const {
  const Integer i = IndexOf(name);
  return i < 0 ? Null() : Items(i)->Value;
}

// A new variable goes to the end of the list and so falls into the last category, if there is one.
void TktxVariables::SetVariable(const AnsiString& name, const Variant& value) {
  const Integer i = IndexOf(name);
  TktxVariable* item = i < 0 ? Add() : Items(i);
  if (i < 0)
    item->SetName(name);
  item->Value = value;
}

Integer TktxVariables::HeadingIndex(const AnsiString& category) const {
  for (Integer i = 0; i < Count(); ++i)
    if (IsHeading(Items(i)) && AnsiCompareText(Items(i)->Name(), " " + category) == 0)
      return i;
  return -1;
}

// For " A", "x", "y", " B" and heading 0 the result is 3, the place where a new variable of " A"
// is inserted.
Integer TktxVariables::CategoryEnd(Integer heading) const {
  // An item with an empty name ends a category here as a heading would.
  Integer i = heading + 1;
  while (i < Count() && !IsHeading(Items(i)) && !Items(i)->Name().empty())
    ++i;
  return i;
}

void TktxVariables::GetCategoriesList(TStrings* list, bool clearList) const {
  if (clearList)
    list->Clear();
  for (Integer i = 0; i < Count(); ++i)
    if (IsHeading(Items(i)))
      list->Add(Items(i)->Name().substr(1, 255));
}

// An empty category means the variables ahead of the first heading. An unknown one leaves the list
// empty.
void TktxVariables::GetVariablesList(const AnsiString& category, TStrings* list) const {
  list->Clear();
  Integer start = 0;
  if (!category.empty()) {
    const Integer heading = HeadingIndex(category);
    if (heading < 0)
      return;
    start = heading + 1;
  }
  for (Integer i = start; i < Count() && !IsHeading(Items(i)) && !Items(i)->Name().empty(); ++i)
    list->Add(Items(i)->Name());
}

void TktxVariables::AddVariable(const AnsiString& category, const AnsiString& name,
                                const Variant& value) {
  const Integer heading = HeadingIndex(category);
  if (heading < 0)
    return;
  const Integer insertAt = CategoryEnd(heading);
  const Integer existing = IndexOf(name);
  // Names are looked up across all categories: an existing variable takes the value but stays
  // where it is.
  if (existing >= 0) {
    Items(existing)->Value = value;
    return;
  }
  TktxVariable* item = insertAt >= Count() ? Add() : Insert(insertAt);
  item->SetName(name);
  item->Value = value;
}

// Removes the heading and everything up to the next heading, unnamed items included.
void TktxVariables::DeleteCategory(const AnsiString& name) {
  const Integer heading = HeadingIndex(name);
  if (heading < 0)
    return;
  Integer end = heading + 1;
  while (end < Count() && !IsHeading(Items(end)))
    ++end;
  BeginUpdate();
  TryFinally(
      [&] {
        // Going backwards keeps the indexes still to be deleted valid.
        for (Integer i = end - 1; i >= heading; --i)
          Delete(i);
      },
      [&] { EndUpdate(); });
}

void TktxVariables::DeleteVariable(const AnsiString& name) {
  const Integer i = IndexOf(name);
  if (i >= 0)
    Delete(i);
}

void TktxVariables::SaveToXMLItem(TktxXMLItem* item) {
  TktxXMLSerializer serializer(nullptr);
  for (Integer i = 0; i < Count(); ++i) {
    TktxXMLItem* child = item->AddNewChild();
    child->Name = "item";
    child->Text = serializer.PropertiesToText(Items(i), "");
  }
}

void TktxVariables::LoadFromXMLItem(TktxXMLItem* item, bool oldFormat) {
  Clear();
  TktxXMLSerializer serializer(nullptr);
  // Must be set before the items are read, as it governs how their text is decoded.
  serializer.LegacyEncoding = oldFormat;
  for (Integer i = 0; i < item->GetChildCount(); ++i) {
    TktxXMLItem* child = item->GetChild(i);
    if (SameText(child->Name, "item"))
      serializer.ReadPersistent(nullptr, Add(), child->Text);
  }
}

void TktxVariables::SaveToStream(TStream* stream) {
  TktxXMLDocument document;
  document.AutoIndent = true;
  document.Root()->Name = "variables";
  SaveToXMLItem(document.Root());
  document.SaveToStream(stream);
}

void TktxVariables::SaveToFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

void TktxVariables::LoadFromStream(TStream* stream) {
  // Emptied before parsing, so a document with another root name leaves no variables behind.
  Clear();
  TktxXMLDocument document;
  document.LoadFromStream(stream);
  if (SameText(document.Root()->Name, "variables"))
    LoadFromXMLItem(document.Root(), document.LegacyEncoding);
}

void TktxVariables::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(&stream);
}

// ---------------------------------------------------------------------------
// TktxArray

TktxArray::TktxArray() : TCollection(CollectionItemClass<TktxVariable>()) {}

// The key is the index as text, so 1 and "1" address the same element, and case is ignored.
Integer TktxArray::IndexOf(const Variant& index) const {
  const AnsiString key = VarToStr(index);
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiCompareText(static_cast<TktxVariable*>(Items(i))->Name(), key) == 0)
      return i;
  return -1;
}

Variant TktxArray::GetVariable(const Variant& index) const {
  const Integer i = IndexOf(index);
  return i < 0 ? Null() : static_cast<TktxVariable*>(Items(i))->Value;
}

void TktxArray::SetVariable(const Variant& index, const Variant& value) {
  const Integer i = IndexOf(index);
  auto* item = static_cast<TktxVariable*>(i < 0 ? Add() : Items(i));
  if (i < 0)
    item->SetName(VarToStr(index));
  item->Value = value;
}
