/*
 * Sorts a range of record positions in place and turns a sort entry into a dataset field. The sort
 * touches records only through the source's callbacks: it copies a pivot key, scans inward from
 * both ends and exchanges positions, so each later read must reflect earlier exchanges.
 */
#include "db/dataset/LocalSort.h"

#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

namespace {

using TKey = std::vector<Variant>;

class TQuickSort {
 public:
  TQuickSort(const TRecordSortSource& source, const std::vector<bool>& ascending)
      : FSource(source), FAscending(ascending) {}

  void Sort(Integer left, Integer right) {
    Integer i = left;
    do {
      i = left;
      Integer j = right;
      // The pivot is held as copied values because an exchange may move the record it came from.
      // For 3, 1, 2 ascending, the pivot is 1; exchanging positions 0 and 1 gives 1, 3, 2, and the
      // next pass sorts positions 1..2.
      const TKey pivot = Read((left + right) / 2);
      TKey atI, atJ;
      do {
        while (i < FSource.RecordCount && Compare(i, pivot, atI) < 0)
          ++i;
        while (j >= 0 && Compare(j, pivot, atJ) > 0)
          --j;
        if (i <= j) {
          if (i != j && Differ(atI, atJ))
            FSource.Exchange(i, j);
          ++i;
          --j;
        }
      } while (i <= j);
      // Recursion handles the left part; the outer loop continues with the right.
      if (left < j)
        Sort(left, j);
      left = i;
    } while (i < right);
  }

 private:
  TKey Read(Integer position) const {
    TKey key(FAscending.size());
    for (size_t f = 0; f < key.size(); ++f) {
      try {
        key[f] = FSource.ValueOf(position, static_cast<Integer>(f));
      } catch (const std::exception&) {
        // Only the failing field becomes unassigned; the remaining fields are still read.
        key[f] = Unassigned();
      }
    }
    return key;
  }

  // Compares the record at position with the pivot; values gets the values
  // read. Any error while reading or comparing counts as equal.
  Integer Compare(Integer position, const TKey& pivot, TKey& values) const {
    try {
      values.clear();
      for (size_t f = 0; f < FAscending.size(); ++f) {
        values.push_back(FSource.ValueOf(position, static_cast<Integer>(f)));
        const Integer result = FSource.Compare(static_cast<Integer>(f), values.back(), pivot[f]);
        // Stops at the first deciding field, so values may be shorter than the full key.
        if (result != 0)
          return FAscending[f] ? result : -result;
      }
    } catch (const std::exception&) {
    }
    return 0;
  }

  // Keys of different length were decided at different fields, so they count as different.
  static bool Differ(const TKey& a, const TKey& b) {
    if (a.size() != b.size())
      return true;
    for (size_t f = 0; f < a.size(); ++f) {
      try {
        if (!VarSameValue(a[f], b[f]))
          return true;
      } catch (const std::exception&) {
        return true;
      }
    }
    return false;
  }

  const TRecordSortSource& FSource;
  const std::vector<bool>& FAscending;
};

}  // namespace

void QuickSortRecords(const TRecordSortSource& source, const std::vector<bool>& ascending,
                      Integer left, Integer right) {
  // The sort's loop body runs before its test, so an empty range such as 0..-1 must stop here.
  if (ascending.empty() || left >= right)
    return;
  TQuickSort(source, ascending).Sort(left, right);
}

TField* ResolveSortField(TDataSet* dataSet, const TSortFieldRef& ref, Integer index) {
  TField* field = nullptr;
  const Variant& entry = ref.Value();
  try {
    // Objects are tested first because their Value is left unset.
    if (ref.IsObject()) {
      if (ref.Field() && ref.Field()->DataSet() == dataSet)
        field = ref.Field();
    } else if (VarIsOrdinal(entry)) {
      const Integer fieldIndex = static_cast<Integer>(entry);
      if (fieldIndex >= 0 && fieldIndex < dataSet->FieldCount())
        field = dataSet->Fields()->Fields(fieldIndex);
    } else if (VarIsStr(entry)) {
      field = dataSet->FindField(static_cast<AnsiString>(entry));
    }
  } catch (const Exception&) {
    field = nullptr;
  }
  // Failed lookups, out-of-range indexes and fields of another dataset all end here.
  if (!field)
    throw Exception("Can't sort. Invalid parameter: Fields[" + std::to_string(index) + "]");
  return field;
}
