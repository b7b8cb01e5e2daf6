// Report variables: named values a template defines and the host program
// sets before a run, grouped under category headings (items whose name
// begins with a blank), and the keyed variant array of report scripts.
#pragma once

#include <bitset>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Collections.h"
#include "platform/runtime/Strings.h"
#include "platform/runtime/Variants.h"

class TktxXMLItem;

class TktxVariable : public TCollectionItem {
  RUNTIME_CLASS(TktxVariable, TCollectionItem)
 public:
  explicit TktxVariable(TCollection* collection);
  void Assign(TPersistent* source) override;

  const AnsiString& Name() const { return FName; }
  // A new name is a change of the list's index of names.
  void SetName(const AnsiString& value);

  Variant Value;

 private:
  AnsiString FName;
};

class TktxVariables : public TCollection {
  RUNTIME_CLASS(TktxVariables, TCollection)
 public:
  TktxVariables();

  TktxVariable* Add() { return static_cast<TktxVariable*>(TCollection::Add()); }
  TktxVariable* Insert(Integer index) {
    return static_cast<TktxVariable*>(TCollection::Insert(index));
  }
  TktxVariable* Items(Integer index) const {
    return static_cast<TktxVariable*>(TCollection::Items(index));
  }
  // The first item of the name, case ignored; -1 when none.
  Integer IndexOf(const AnsiString& name) const;
  // Null for an unknown name; writing an unknown name appends it.
  Variant GetVariable(const AnsiString& name) const;
  void SetVariable(const AnsiString& name, const Variant& value);

  void GetCategoriesList(TStrings* list, bool clearList = true) const;
  void GetVariablesList(const AnsiString& category, TStrings* list) const;
  void AddVariable(const AnsiString& category, const AnsiString& name, const Variant& value);
  void DeleteCategory(const AnsiString& name);
  void DeleteVariable(const AnsiString& name);

  void LoadFromFile(const AnsiString& fileName);
  void LoadFromStream(TStream* stream);
  void LoadFromXMLItem(TktxXMLItem* item, bool oldFormat);
  void SaveToFile(const AnsiString& fileName);
  void SaveToStream(TStream* stream);
  void SaveToXMLItem(TktxXMLItem* item);

  // Drops the index of names: the names or their order changed.
  void ForgetNames() const;

 protected:
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  // The names by their upper case (texts that compare the same, case
  // ignored, have one upper case), each with its items' indexes in order;
  // built on the first look-up after a change. Lengths no name has are
  // answered without a look-up.
  struct TNameIndex {
    bool Built = false;
    std::bitset<256> Lengths;
    bool LongNames = false;
    std::unordered_map<AnsiString, std::vector<Integer>> Items;
  };
  const TNameIndex& NameIndex() const;
  mutable TNameIndex FNameIndex;
  // Reports on threads of their own read the process-wide list at once: the
  // first of them builds the index while the others wait.
  mutable std::mutex FNameIndexLock;

  // The index of the heading " " + category, or -1.
  Integer HeadingIndex(const AnsiString& category) const;
  // The index just after the heading's last variable.
  Integer CategoryEnd(Integer heading) const;
};

// Variables keyed by the text of a variant index.
class TktxArray : public TCollection {
  RUNTIME_CLASS(TktxArray, TCollection)
 public:
  TktxArray();
  Integer IndexOf(const Variant& index) const;
  Variant GetVariable(const Variant& index) const;
  void SetVariable(const Variant& index, const Variant& value);
};
