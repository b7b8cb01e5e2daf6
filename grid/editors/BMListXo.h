// The list of record bookmarks behind a selection of rows, kept in the
// dataset's own order, and the list of the distinct values of one field
// that the grid's title filter drops down.
#pragma once

#include <functional>
#include <memory>

#include "platform/data/DataLinks.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/Strings.h"

// Bookmarks of selected records in ascending order of the dataset's
// CompareBookmarks, so that membership is a binary search. Descendants
// (the grid's selected rows, the footer engine's record list) supply the
// dataset and react to changes.
class TBMListXo : public TObject {
  RUNTIME_CLASS(TBMListXo, TObject)
 public:
  using TBMListSortCompare =
      std::function<Integer(TBMListXo* list, Pointer param, Integer index1, Integer index2)>;

  TBMListXo();
  ~TBMListXo() override;

  Integer Count() const { return FList->Count(); }
  TBookmarkStr Items(Integer index) const { return FList->Strings(index); }
  Integer IndexOf(const TBookmarkStr& bookmark);
  // Binary search: true when found; index gets the position, or the
  // insertion point. The last answer is cached.
  bool Find(const TBookmarkStr& bookmark, Integer& index);
  Integer Compare(const TBookmarkStr& item1, const TBookmarkStr& item2) const;
  TBookmarkStr GetCurrentBookmark();
  bool CurrentRowSelected();
  virtual void SetCurrentRowSelected(bool value);
  virtual void Clear();
  void SetLinkActive(bool value);
  bool LinkActive() const { return FLinkActive; }
  void SelectAll();
  void DeleteRecords();
  // Drops the bookmarks the dataset no longer accepts; true when any was.
  bool RemoveInvalid();
  virtual void CustomSort(Pointer param, const TBMListSortCompare& compare);

  virtual TDataSet* GetDataSet() const { return nullptr; }

 protected:
  virtual void Invalidate() {}
  [[noreturn]] virtual void RaiseBMListError(const AnsiString& message);
  virtual void StringsChanged();
  virtual void SelectionChanged() {}
  void DeleteItem(Integer index) { FList->Delete(index); }
  void InsertItem(Integer index, const TBookmarkStr& bookmark) { FList->Insert(index, bookmark); }
  void AppendItem(const TBookmarkStr& bookmark) { FList->Add(bookmark); }

 private:
  void QuickSort(Integer left, Integer right, Pointer param, const TBMListSortCompare& compare);

  std::unique_ptr<TStringList> FList;
  bool FLinkActive = false;
  TBookmarkStr FCacheFind;
  Integer FCacheIndex = -1;
  bool FCacheFound = false;
};

// A data link that hands every data event to its owner after its own
// handling.
class TDataLinkXo : public TDataLink {
  RUNTIME_CLASS(TDataLinkXo, TDataLink)
 public:
  std::function<void(TDataEvent event, TEventInfo info)> OnDataEvent;

 protected:
  void DataEvent(TDataEvent event, TEventInfo info) override;
};

// The distinct values of a field, as strings.
class IMemTableDataFieldValueListXo {
 public:
  virtual ~IMemTableDataFieldValueListXo() = default;
  virtual TStrings* GetValues() = 0;
  virtual void ResetFilter() = 0;
  // The dataset filter text of the conditions that narrow the values; a
  // list that cannot apply it ignores it.
  virtual void SetFilterText(const AnsiString&) {}
};

// The distinct values of one field of a data source's dataset, sorted and
// compared without regard to case; read on first use and again after the
// data changed. Shared (reference-counted) through std::shared_ptr.
class TDatasetFieldValueListXo : public TObject, public IMemTableDataFieldValueListXo {
  RUNTIME_CLASS(TDatasetFieldValueListXo, TObject)
 public:
  TDatasetFieldValueListXo();
  ~TDatasetFieldValueListXo() override;

  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* value);
  bool DataObsoleted() const { return FDataObsoleted; }

  TStrings* GetValues() override;
  void ResetFilter() override {}

 protected:
  virtual void DataSetChanged(TDataEvent event);
  // Whether the current record's value belongs to the list.
  virtual bool RecordAccepted() { return true; }
  void MarkObsolete() { FDataObsoleted = true; }

 private:
  void RefreshValues();

  AnsiString FFieldName;
  std::unique_ptr<TDataLinkXo> FDataLink;
  std::unique_ptr<TStringList> FValues;
  bool FDataObsoleted = true;
};
