#include "grid/editors/MemTableIndexes.h"

#include <algorithm>
#include <cstring>

#include "grid/editors/ToolCtrlsXo.h"

namespace {

AnsiString KeyText(const Variant& key) {
  if (!VarIsArray(key))
    return VarToStr(key);
  AnsiString text;
  for (Integer i = VarArrayLowBound(key, 1); i <= VarArrayHighBound(key, 1); ++i) {
    if (!text.empty())
      text += ", ";
    text += VarToStr(VarArrayGet(key, {i}));
  }
  return text;
}

TVariantRelationship RelationOf(Integer difference) {
  return difference < 0 ? vrLessThan : (difference > 0 ? vrGreaterThan : vrEqual);
}

// The order of CompareVariants; keys that cannot be ordered raise. Keys of
// one field of the same integer or text type, the common case, are
// compared in place: integers by value, texts by their byte codes as the
// runtime compares them (field texts hold no zero bytes).
TVariantRelationship CompareKeys(const Variant& a, const Variant& b) {
  TVarType type = a.VType();
  if (type == b.VType()) {
    if (type == varInteger) {
      Integer x = *static_cast<const Integer*>(a.ValuePtr());
      Integer y = *static_cast<const Integer*>(b.ValuePtr());
      return RelationOf((x > y) - (x < y));
    }
    if (type == varString)
      return RelationOf(std::strcmp(static_cast<const char*>(a.ValuePtr()),
                                    static_cast<const char*>(b.ValuePtr())));
  }
  TVariantRelationship relation = vrNotEqual;
  try {
    relation = CompareVariants(a, b);
  } catch (const EVariantError&) {
    // A text that is no number against a number, say.
  }
  if (relation == vrNotEqual)
    throw Exception("TMTIndexXo.FindKeyValueIndex: values is not comparable.");
  return relation;
}

}  // namespace

TMTIndexXo::TMTIndexXo(TCollection* collection) : TCollectionItem(collection) {}

TRecordsListXo* TMTIndexXo::RecordsList() const {
  if (FRecordsList)
    return FRecordsList;
  auto* indexes = static_cast<TMTIndexesXo*>(Collection());
  return indexes ? indexes->RecordsList() : nullptr;
}

Variant TMTIndexXo::KeyOf(const TMemoryRecordXo* record, TMTValueImageXo image) const {
  return record->GetDataValues(FKeyFieldNames, image);
}

void TMTIndexXo::Rebuild() {
  FItems.clear();
  TRecordsListXo* list = RecordsList();
  if (FKeyFieldNames.empty() || !list)
    return;
  for (Integer i = 0; i < list->Count(); ++i) {
    TMemoryRecordXo* record = list->GetRecord(i);
    // Records marked deleted have left the index already.
    if (record->UpdateStatus() != usDeleted)
      FItems.push_back({KeyOf(record, ivCurrent), i});
  }
  std::stable_sort(FItems.begin(), FItems.end(), [](const TIndexItemXo& a, const TIndexItemXo& b) {
    return CompareKeys(a.KeyValue, b.KeyValue) == vrLessThan;
  });
}

bool TMTIndexXo::FindKeyValueIndex(const Variant& key, Integer& position) const {
  Integer lo = 0;
  Integer hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    Integer mid = (lo + hi) / 2;
    TVariantRelationship relation = CompareKeys(Items(mid).KeyValue, key);
    if (relation == vrLessThan) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (relation == vrEqual) {
        found = true;
        lo = mid;
      }
    }
  }
  position = lo;
  return found;
}

// With equal keys the search may stop at any of them; the entry that
// belongs to the record is looked for among its equals.
Integer TMTIndexXo::FindEntry(const Variant& key, Integer recNo) const {
  Integer position;
  if (!FindKeyValueIndex(key, position))
    return -1;
  for (Integer i = position; i < Count() && CompareKeys(Items(i).KeyValue, key) == vrEqual; ++i)
    if (Items(i).RecNo == recNo)
      return i;
  for (Integer i = position - 1; i >= 0 && CompareKeys(Items(i).KeyValue, key) == vrEqual; --i)
    if (Items(i).RecNo == recNo)
      return i;
  // Another record's entry under the same key is never the record's own.
  return -1;
}

// Every index searches the key before the list changes, so that a key
// that cannot be ordered refuses the change as a duplicate key does.
void TMTIndexXo::CheckKey(const Variant& key) const {
  Integer position;
  if (FindKeyValueIndex(key, position) && Refuses())
    throw Exception("Unical key violation " + KeyText(key));
}

void TMTIndexXo::ShiftRecNos(Integer from, Integer delta) {
  for (TIndexItemXo& item : FItems)
    if (item.RecNo >= from)
      item.RecNo += delta;
}

void TMTIndexXo::InsertItem(Integer position, TIndexItemXo item) {
  if (position == Count())
    FItems.push_back(std::move(item));
  else
    FItems.insert(FItems.begin() + position, std::move(item));
}

void TMTIndexXo::Notify(TMemoryRecordXo* record, Integer position, TRecordsListNotifyXo kind) {
  if (!Maintained())
    return;
  switch (kind) {
    case rlnBeforeInsert:
      CheckKey(KeyOf(record, ivCurrent));
      return;
    case rlnInserted: {
      Variant key = KeyOf(record, ivCurrent);
      Integer place;
      FindKeyValueIndex(key, place);
      // Entries stand past P unless the record went to the end. The entry
      // count cannot tell: records marked deleted have no entries.
      if (position < record->RecordsList()->Count() - 1)
        ShiftRecNos(position, 1);
      InsertItem(place, {key, position});
      return;
    }
    case rlnBeforePost: {
      FOldKey = KeyOf(record, ivBeforeEdit);
      Variant key = KeyOf(record, ivCurrent);
      if (!VariantsEqual(key, FOldKey))
        CheckKey(key);
      return;
    }
    case rlnPosted: {
      Variant key = KeyOf(record, ivCurrent);
      Integer old = FindEntry(FOldKey, record->Index());
      Integer place;
      FindKeyValueIndex(key, place);
      if (old < 0) {
        InsertItem(place, {key, record->Index()});
        return;
      }
      TIndexItemXo item = FItems[static_cast<std::size_t>(old)];
      item.KeyValue = key;
      if (old < place)
        --place;
      FItems.erase(FItems.begin() + old);
      InsertItem(place, std::move(item));
      return;
    }
    case rlnRemoved:
    case rlnMarkedDeleted: {
      Integer entry = FindEntry(KeyOf(record, ivCurrent), position);
      if (entry >= 0)
        FItems.erase(FItems.begin() + entry);
      if (kind == rlnRemoved)
        ShiftRecNos(position + 1, -1);
      return;
    }
    case rlnListChanged:
      Rebuild();
      return;
    default:
      return;
  }
}

void TMTIndexXo::RecordMoved(Integer, Integer from, Integer to) {
  for (TIndexItemXo& item : FItems) {
    if (item.RecNo == from)
      item.RecNo = to;
    else if (to < from && item.RecNo >= to && item.RecNo < from)
      ++item.RecNo;
    else if (to > from && item.RecNo > from && item.RecNo <= to)
      --item.RecNo;
  }
}

TMTIndexesXo::TMTIndexesXo(TRecordsListXo* recordsList)
    : TCollection(CollectionItemClass<TMTIndexXo>()), FRecordsList(recordsList) {}

void TMTIndexesXo::Notify(TMemoryRecordXo* record, Integer position, TRecordsListNotifyXo kind) {
  for (Integer i = 0; i < Count(); ++i)
    Items(i)->Notify(record, position, kind);
}

void TMTIndexesXo::RecordMoved(Integer ignored, Integer from, Integer to) {
  for (Integer i = 0; i < Count(); ++i)
    Items(i)->RecordMoved(ignored, from, to);
}
