// Indexes of the in-memory table: entries sorted by the key of one or more
// fields, found by binary search, kept up to date with every change the
// records list announces, optionally refusing duplicate keys.
#pragma once

#include <memory>
#include <vector>

#include "grid/editors/MemTableRecords.h"
#include "platform/runtime/Collections.h"

struct TIndexItemXo {
  Variant KeyValue;
  Integer RecNo = 0;
};

class TMTIndexXo : public TCollectionItem {
  RUNTIME_CLASS(TMTIndexXo, TCollectionItem)
 public:
  explicit TMTIndexXo(TCollection* collection);

  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }
  // ";"-separated; empty makes the index inert.
  const AnsiString& KeyFieldNames() const { return FKeyFieldNames; }
  void SetKeyFieldNames(const AnsiString& value) { FKeyFieldNames = value; }
  bool Unique() const { return FUnique; }
  void SetUnique(bool value) { FUnique = value; }
  bool PrimaryKey() const { return FPrimaryKey; }
  void SetPrimaryKey(bool value) { FPrimaryKey = value; }
  void SetRecordsList(TRecordsListXo* value) { FRecordsList = value; }
  TRecordsListXo* RecordsList() const;

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  const TIndexItemXo& Items(Integer index) const { return FItems[static_cast<std::size_t>(index)]; }

  void ClearItems() { FItems.clear(); }
  void Rebuild();
  // True when key is found; position gets its place or where it belongs.
  bool FindKeyValueIndex(const Variant& key, Integer& position) const;
  void Notify(TMemoryRecordXo* record, Integer position, TRecordsListNotifyXo kind);
  virtual void RecordMoved(Integer ignored, Integer from, Integer to);

 protected:
  virtual void InsertItem(Integer position, TIndexItemXo item);

 private:
  bool Maintained() const { return FActive && !FKeyFieldNames.empty(); }
  bool Refuses() const { return FUnique || FPrimaryKey; }
  Variant KeyOf(const TMemoryRecordXo* record, TMTValueImageXo image) const;
  // Raises for a key that cannot be ordered or, with a uniqueness flag, is
  // there already.
  void CheckKey(const Variant& key) const;
  // The entry of key that belongs to record recNo (see FindEntry).
  Integer FindEntry(const Variant& key, Integer recNo) const;
  void ShiftRecNos(Integer from, Integer delta);
  void QuickSort(Integer l, Integer r);

  bool FActive = true;
  AnsiString FKeyFieldNames;
  bool FUnique = false;
  bool FPrimaryKey = false;
  std::vector<TIndexItemXo> FItems;
  Variant FOldKey;
  TRecordsListXo* FRecordsList = nullptr;
};

class TMTIndexesXo : public TCollection {
  RUNTIME_CLASS(TMTIndexesXo, TCollection)
 public:
  explicit TMTIndexesXo(TRecordsListXo* recordsList);

  TRecordsListXo* RecordsList() const { return FRecordsList; }
  TMTIndexXo* Items(Integer index) const {
    return static_cast<TMTIndexXo*>(TCollection::Items(index));
  }
  TMTIndexXo* Add() { return static_cast<TMTIndexXo*>(TCollection::Add()); }
  void Notify(TMemoryRecordXo* record, Integer position, TRecordsListNotifyXo kind);
  virtual void RecordMoved(Integer ignored, Integer from, Integer to);

 private:
  TRecordsListXo* FRecordsList;
};
