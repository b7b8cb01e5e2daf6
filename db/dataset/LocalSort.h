// Sorting of cached records on the client: a quicksort over logical record
// positions that reads field values of records and exchanges only their
// positions (entries of the record cache's map), never the records.
#pragma once

#include <functional>
#include <vector>

#include "platform/runtime/Variants.h"

class TDataSet;
class TField;

// One entry of a sort's field list: a field index, a field name, a field
// object, or a variant that holds an index or a name.
class TSortFieldRef {
 public:
  TSortFieldRef(Integer index) : FValue(index) {}
  TSortFieldRef(char name) : FValue(AnsiString(1, name)) {}
  TSortFieldRef(const char* name) : FValue(name) {}
  TSortFieldRef(const AnsiString& name) : FValue(name) {}
  TSortFieldRef(const WideString& name) : FValue(name) {}
  TSortFieldRef(TField* field) : FField(field), FIsObject(true) {}
  TSortFieldRef(const Variant& value) : FValue(value) {}

  bool IsObject() const { return FIsObject; }
  TField* Field() const { return FField; }
  const Variant& Value() const { return FValue; }

 private:
  Variant FValue;
  TField* FField = nullptr;
  bool FIsObject = false;
};

// What the sort needs of a dataset. ValueOf reads the value of sort field
// number fieldIndex in the record at a 0-based logical position; Compare
// compares two values of that field (negative, 0, positive); Exchange swaps
// two logical positions.
struct TRecordSortSource {
  Integer RecordCount = 0;
  std::function<Variant(Integer position, Integer fieldIndex)> ValueOf;
  std::function<Integer(Integer fieldIndex, const Variant& a, const Variant& b)> Compare;
  std::function<void(Integer i, Integer j)> Exchange;
};

// Sorts positions left..right by the fields in order, ascending[i] giving
// the direction of field i. Not stable: records with equal keys may change
// their relative order, but two records whose values are equal are never
// exchanged. A value that cannot be read or compared counts as equal.
void QuickSortRecords(const TRecordSortSource& source, const std::vector<bool>& ascending,
                      Integer left, Integer right);

// The field a sort entry names: an integer is a field index, a text a
// field name, an object must be a field of the dataset. Raises "Can't sort.
// Invalid parameter: Fields[<index>]" for an entry that names no field of
// the dataset.
TField* ResolveSortField(TDataSet* dataSet, const TSortFieldRef& entry, Integer index);
