/*
 * Keeps a grid's selected rows as a list of dataset bookmarks, and collects the distinct values of
 * one dataset field. Selection changes go through one binary search, whose resulting index serves
 * both to delete a found bookmark and to insert a new one in order; its last answer is cached
 * until the list changes. Walks over the dataset run with its controls disabled. The field values
 * are read lazily: events and property changes only mark them obsolete, and the next request reads
 * them again.
 */
#include "grid/editors/BMListXo.h"

#include "grid/editors/DabloVCL.h"
#include "platform/data/Fields.h"

// --- TBMListXo -------------------------------------------------------------------------------

TBMListXo::TBMListXo() : FList(std::make_unique<TStringList>()) {
  FList->OnChange = [this](TObject*) { StringsChanged(); };
}

// The base clear and notification only: a descendant is gone by now.
TBMListXo::~TBMListXo() {
  // Unhooked first, so that clearing the list no longer calls back into this object.
  FList->OnChange = nullptr;
  FList->Clear();
}

Integer TBMListXo::IndexOf(const TBookmarkStr& bookmark) {
  Integer index = -1;
  return Find(bookmark, index) ? index : -1;
}

// Needs the entries in Compare's ascending order. A missing bookmark yields false and its
// insertion point: looking for D in A, C, E goes to C (low = 2), then E (high = 1), and gives
// index 2.
bool TBMListXo::Find(const TBookmarkStr& bookmark, Integer& index) {
  // The index test matters because a dropped cache holds an empty bookmark, which would otherwise
  // match an empty one asked for.
  if (bookmark == FCacheFind && FCacheIndex >= 0) {
    index = FCacheIndex;
    return FCacheFound;
  }
  bool found = false;
  Integer low = 0;
  Integer high = Count() - 1;
  while (low <= high) {
    const Integer i = (low + high) >> 1;
    const Integer c = Compare(Items(i), bookmark);
    if (c < 0) {
      low = i + 1;
    } else {
      high = i - 1;
      if (c == 0) {
        found = true;
        // With high already at i - 1 this ends the loop and leaves the match as the index.
        low = i;
      }
    }
  }
  index = low;
  FCacheFind = bookmark;
  FCacheIndex = index;
  FCacheFound = found;
  return found;
}

Integer TBMListXo::Compare(const TBookmarkStr& item1, const TBookmarkStr& item2) const {
  return DataSetCompareBookmarks(GetDataSet(), item1, item2);
}

void TBMListXo::RaiseBMListError(const AnsiString& message) {
  throw Exception(message);
}

TBookmarkStr TBMListXo::GetCurrentBookmark() {
  if (!FLinkActive)
    RaiseBMListError(DBConsts::SDataSetClosed);
  return GetDataSet()->Bookmark();
}

bool TBMListXo::CurrentRowSelected() {
  Integer index = 0;
  return Find(GetCurrentBookmark(), index);
}

void TBMListXo::SetCurrentRowSelected(bool value) {
  const TBookmarkStr current = GetCurrentBookmark();
  Integer index = 0;
  if (value == Find(current, index))
    return;
  if (value)
    InsertItem(index, current);
  else
    DeleteItem(index);
}

void TBMListXo::Clear() {
  if (Count() == 0)
    return;
  FList->Clear();
  SelectionChanged();
  Invalidate();
}

void TBMListXo::SetLinkActive(bool value) {
  // Clear does nothing on an empty list, so the notification below is needed for that case.
  Clear();
  SelectionChanged();
  FLinkActive = value;
}

void TBMListXo::StringsChanged() {
  FCacheFind.clear();
  FCacheIndex = -1;
}

void TBMListXo::SelectAll() {
  if (!FLinkActive)
    return;
  TDataSet* dataSet = GetDataSet();
  dataSet->DisableControls();
  TryFinally(
      [&] {
        const TBookmarkStr saved = dataSet->Bookmark();
        dataSet->First();
        while (!dataSet->Eof()) {
          // Rows already selected are left as they are, so no bookmark is added twice.
          SetCurrentRowSelected(true);
          dataSet->Next();
        }
        if (!saved.empty())
          dataSet->GotoBookmark(saved);
      },
      [&] { dataSet->EnableControls(); });
}

void TBMListXo::DeleteRecords() {
  TDataSet* dataSet = GetDataSet();
  dataSet->DisableControls();
  TryFinally(
      [&] {
        // Going backwards, removing entry i does not shift the entries still to be visited.
        for (Integer i = Count() - 1; i >= 0; --i) {
          dataSet->GotoBookmark(Items(i));
          dataSet->Delete();
          DeleteItem(i);
        }
      },
      [&] { dataSet->EnableControls(); });
  SelectionChanged();
}

bool TBMListXo::RemoveInvalid() {
  TDataSet* dataSet = GetDataSet();
  bool removed = false;
  TryFinally(
      [&] {
        dataSet->CheckBrowseMode();
        for (Integer i = Count() - 1; i >= 0; --i)
          if (!DataSetBookmarkValid(dataSet, Items(i))) {
            DeleteItem(i);
            removed = true;
          }
      },
      [&] {
        // Runs even when a check raises, so entries removed until then are still reported.
        SelectionChanged();
        dataSet->UpdateCursorPos();
        if (removed)
          Invalidate();
      });
  return removed;
}

void TBMListXo::CustomSort(Pointer param, const TBMListSortCompare& compare) {
  if (Count() >= 2)
    QuickSort(0, Count() - 1, param, compare);
}

// Quicksort with the middle entry as pivot, followed by index across
// exchanges; recursion on the left part, a loop on the right one.
void TBMListXo::QuickSort(Integer left, Integer right, Pointer param,
                          const TBMListSortCompare& compare) {
  while (left < right) {
    Integer i = left;
    Integer j = right;
    Integer pivot = (left + right) >> 1;
    while (i <= j) {
      while (compare(this, param, i, pivot) < 0)
        ++i;
      while (compare(this, param, j, pivot) > 0)
        --j;
      if (i <= j) {
        if (i != j) {
          FList->Exchange(i, j);
          // The comparison takes positions, not values, so the pivot's index must move with its
          // entry: with pivot 2, exchanging 0 and 2 makes it 0.
          if (pivot == i)
            pivot = j;
          else if (pivot == j)
            pivot = i;
        }
        ++i;
        --j;
      }
    }
    if (left < j)
      QuickSort(left, j, param, compare);
    left = i;
  }
}

// --- TDataLinkXo -----------------------------------------------------------------------------

void TDataLinkXo::DataEvent(TDataEvent event, TEventInfo info) {
  // The link handles the event first, so the handler sees its updated state.
  TDataLink::DataEvent(event, info);
  if (OnDataEvent)
    OnDataEvent(event, info);
}

// --- TDatasetFieldValueListXo ----------------------------------------------------------------

TDatasetFieldValueListXo::TDatasetFieldValueListXo()
    : FDataLink(std::make_unique<TDataLinkXo>()), FValues(std::make_unique<TStringList>()) {
  // Duplicates are ignored only in a sorted list. As case does not count, "Abc" and "ABC" give one
  // entry, the first one met.
  FValues->SetSorted(true);
  FValues->SetDuplicates(dupIgnore);
  FValues->SetCaseSensitive(false);
  FDataLink->OnDataEvent = [this](TDataEvent event, TEventInfo) { DataSetChanged(event); };
}

TDatasetFieldValueListXo::~TDatasetFieldValueListXo() {
  FDataLink->OnDataEvent = nullptr;
}

void TDatasetFieldValueListXo::SetFieldName(const AnsiString& value) {
  if (value == FFieldName)
    return;
  FFieldName = value;
  FDataObsoleted = true;
}

void TDatasetFieldValueListXo::SetDataSource(TDataSource* value) {
  if (value == FDataLink->DataSource())
    return;
  FDataLink->SetDataSource(value);
  FDataObsoleted = true;
}

void TDatasetFieldValueListXo::DataSetChanged(TDataEvent event) {
  // Other events, such as scrolling, leave the collected values valid.
  if (event == deDataSetChange || event == dePropertyChange || event == deFieldListChange)
    FDataObsoleted = true;
}

TStrings* TDatasetFieldValueListXo::GetValues() {
  if (FDataObsoleted)
    RefreshValues();
  return FValues.get();
}

void TDatasetFieldValueListXo::RefreshValues() {
  FValues->Clear();
  TDataSet* dataSet = FDataLink->DataSet();
  // Without an active dataset, or the field below, the list stays empty and the obsolete mark
  // stays set, so the next request tries again.
  if (!FDataLink->Active() || !dataSet)
    return;
  TField* field = dataSet->FindField(FFieldName);
  if (!field)
    return;
  dataSet->DisableControls();
  TryFinally(
      [&] {
        const TBookmarkStr saved = dataSet->Bookmark();
        // The inner step returns to the saved row before the outer one enables the controls, even
        // if reading fails, so they do not follow the walk.
        TryFinally(
            [&] {
              dataSet->First();
              while (!dataSet->Eof()) {
                if (RecordAccepted())
                  FValues->Add(field->AsString());
                dataSet->Next();
              }
            },
            [&] {
              if (!saved.empty())
                dataSet->GotoBookmark(saved);
            });
      },
      [&] { dataSet->EnableControls(); });
  // Cleared last, since the walk itself may raise events that set the mark again.
  FDataObsoleted = false;
}
