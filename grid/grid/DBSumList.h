// Footer sums of the data grid: an engine that keeps sums, averages and
// counts over one dataset up to date. It computes them once by walking the
// dataset and afterwards adjusts them row by row from the dataset's own
// events (and its master's scroll), which it hooks without taking them
// from anybody: the handlers it finds keep being called.
#pragma once

#include <functional>
#include <memory>

#include "grid/editors/BMListXo.h"
#include "platform/data/DataSet.h"
#include "platform/runtime/Collections.h"

enum class TGroupOperation { goSum, goAvg, goCount };
using enum TGroupOperation;

class TDBSumListProducer;

// One aggregate; values in currency units.
class TDBSum : public TCollectionItem {
  RUNTIME_CLASS(TDBSum, TCollectionItem)
 public:
  explicit TDBSum(TCollection* collection);

  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  TGroupOperation GroupOperation() const { return FGroupOperation; }
  void SetGroupOperation(TGroupOperation value);
  // A count without a field counts rows; everything else needs a field.
  bool TakesPart() const { return FGroupOperation == goCount || !FFieldName.empty(); }

  Currency SumValue;
  Currency OldValue;
  Variant OldVariant;
  Integer AvgCount = 0;
  Currency AvgTotal;

  void Assign(TPersistent* source) override;

 private:
  AnsiString FFieldName;
  TGroupOperation FGroupOperation = goSum;
};

class TDBSumCollection : public TCollection {
  RUNTIME_CLASS(TDBSumCollection, TCollection)
 public:
  explicit TDBSumCollection(TDBSumListProducer* engine);

  TDBSum* Items(Integer index) const { return static_cast<TDBSum*>(TCollection::Items(index)); }
  TDBSum* Add() { return static_cast<TDBSum*>(TCollection::Add()); }
  // The first item of the operation for the field (names compared without case).
  TDBSum* FindSum(TGroupOperation operation, const AnsiString& fieldName) const;

 protected:
  void Update(TCollectionItem* item) override;
  TPersistent* GetOwner() const override;

 private:
  TDBSumListProducer* FEngine;
};

// All bookmarks of the dataset in dataset order, for the grid's scroll bar
// over datasets that cannot number their records.
class TSLBookmarkListXo : public TBMListXo {
  RUNTIME_CLASS(TSLBookmarkListXo, TBMListXo)
 public:
  explicit TSLBookmarkListXo(TDBSumListProducer* engine) : FEngine(engine) {}
  TDataSet* GetDataSet() const override;
  void Insert(Integer index, const TBookmarkStr& bookmark) { InsertItem(index, bookmark); }
  void Append(const TBookmarkStr& bookmark) { AppendItem(bookmark); }
  void Remove(Integer index) { DeleteItem(index); }

 private:
  TDBSumListProducer* FEngine;
};

class TDBSumListProducer : public TPersistent {
  RUNTIME_CLASS(TDBSumListProducer, TPersistent)
 public:
  // grid: the component whose loading, designing and destruction states
  // hold the engine back (may be nullptr).
  explicit TDBSumListProducer(TComponent* grid = nullptr);
  ~TDBSumListProducer() override;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  void SwitchOn(bool recompute);
  void SwitchOff(bool reset);
  TDataSet* DataSet() const { return FDataSet; }
  void BindDataSet(TDataSet* dataSet);
  void ActivateIfReady();
  bool ExternalRecalc() const { return FExternalRecalc; }
  void SetExternalRecalc(bool value);
  bool VirtualRecords() const { return FVirtualRecords; }
  void SetVirtualRecords(bool value);
  bool DesignTimeWork() const { return FDesignTimeWork; }
  void SetDesignTimeWork(bool value) { FDesignTimeWork = value; }
  bool Hooked() const { return FHooked; }
  TDBSumCollection* SumCollection() const { return FSumCollection.get(); }
  TSLBookmarkListXo* VirtualRecordList() const { return FVirtualList.get(); }

  TNotifyEvent OnRecalcAll;
  TNotifyEvent OnAfterRecalcAll;
  TNotifyEvent SumListChanged;

  void CollectionChanged();
  void Assign(TPersistent* source) override;

  virtual Integer GetVirtualRecNo();
  virtual Integer FindVirtualRecord(const TBookmarkStr& bookmark);
  virtual void SetVirtualRecNo(Integer value);
  virtual void HandleAfterCancel();
  virtual void HandleAfterClose();
  virtual void HandleAfterEdit();
  virtual void HandleAfterInsert();
  virtual void HandleAfterOpen();
  virtual void HandleAfterPost();
  virtual void HandleAfterScroll();
  virtual void HandleBeforeDelete();
  virtual void HandleMasterAfterScroll();
  virtual void UnhookDataSetEvents();
  virtual bool IsVirtualSequenced();
  virtual Integer GetVirtualRecordCount();
  virtual void ResetValues();
  virtual void RecomputeAll();
  virtual void HookDataSetEvents();

 protected:
  TPersistent* GetOwner() const override { return FGrid; }

 private:
  bool GridHas(TComponentStateItem state) const;
  // Not loading, and not designed unless the engine works at design time.
  bool MayWork() const;
  bool VirtualMode() const;
  void DoSumListChanged();
  void RememberFilter();
  void WalkDataSet(const std::vector<TField*>& fields);
  TField* FieldOf(const TDBSum* sum) const;
  void ForEachTakingPart(const std::function<void(TDBSum*)>& visit);
  void InsertVirtualBookmark(const TBookmarkStr& bookmark);

  TComponent* FGrid;
  TDataSet* FDataSet = nullptr;
  TDataSet* FMasterDataSet = nullptr;
  std::unique_ptr<TDBSumCollection> FSumCollection;
  std::unique_ptr<TSLBookmarkListXo> FVirtualList;
  bool FActive = true;
  bool FDesignTimeWork = false;
  bool FHooked = false;
  bool FExternalRecalc = false;
  bool FVirtualRecords = false;
  bool FRecomputing = false;
  bool FPendingInsert = false;
  Integer FLastVirtualPos = -1;
  bool FRememberedFiltered = false;
  AnsiString FRememberedFilter;
};
