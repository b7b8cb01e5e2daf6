// The in-memory table with the memory-table interface that grouping reads
// through: records by view index, and notices to the grid as records are
// inserted, posted, cancelled and deleted. The view is the table's record
// order (no index, no filter).
#pragma once

#include <algorithm>
#include <vector>

#include "grid/editors/MemTableDataSet.h"
#include "grid/grid/DBGridXo.h"

class TGroupedMemTable : public TMemTableXo, public IMemTableXo {
 public:
  using TMemTableXo::TMemTableXo;
  // Closing first tells the grids while this part of the object lives.
  ~TGroupedMemTable() override { Close(); }

  Integer GetRowCount() override { return RecordCount() + (FInsertIndex >= 0 ? 1 : 0); }
  Integer GetCurrentRowIndex() override { return FInsertIndex >= 0 ? FInsertIndex : RecNo() - 1; }
  // Moves the cursor with the controls disabled; while a record is edited
  // the cursor cannot move and the fields keep showing the edited record.
  void BeginRowAccess(Integer index) override {
    const bool move = index != GetCurrentRowIndex() && State() == dsBrowse;
    FSaved.push_back(move ? RecNo() : 0);
    if (!move)
      return;
    ++Instantiations;
    DisableControls();
    SetRecNo(index + 1);
  }
  void EndRowAccess() override {
    const Integer saved = FSaved.back();
    FSaved.pop_back();
    if (saved == 0)
      return;
    SetRecNo(saved);
    EnableControls();
  }
  void RequestRows(Integer count) override { RowRequests.push_back(count); }
  void AttachGrid(TCustomDBGridXo* grid) override { FGrids.push_back(grid); }
  void DetachGrid(TCustomDBGridXo* grid) override {
    FGrids.erase(std::remove(FGrids.begin(), FGrids.end(), grid), FGrids.end());
  }
  size_t AttachedGrids() const { return FGrids.size(); }
  // Records still instantiated (0 between reads).
  size_t OpenInstantiations() const { return FSaved.size(); }
  Integer Instantiations = 0;
  // What the grid asked for with RequestRows, in order.
  std::vector<Integer> RowRequests;

 protected:
  void DoBeforeInsert() override {
    FBeforeInsert = IsEmpty() ? 0 : RecNo() - 1;
    TMemTableXo::DoBeforeInsert();
  }
  void DoAfterInsert() override {
    const bool appending = GetBookmarkFlag(ActiveBuffer()) == bfEOF;
    FInsertIndex = appending ? RecordCount() : FBeforeInsert;
    Notify(FInsertIndex, mtcInsertedXo);
    TMemTableXo::DoAfterInsert();
  }
  void DoAfterPost() override {
    const Integer inserted = FInsertIndex;
    FInsertIndex = -1;
    if (inserted >= 0 && inserted != RecNo() - 1)
      Notify(-1, mtcResetXo);
    else
      Notify(RecNo() - 1, mtcChangedXo);
    TMemTableXo::DoAfterPost();
  }
  void DoAfterCancel() override {
    const Integer inserted = FInsertIndex;
    FInsertIndex = -1;
    if (inserted >= 0)
      Notify(inserted, mtcDeletedXo);
    TMemTableXo::DoAfterCancel();
  }
  void DoBeforeDelete() override {
    FDeleting = RecNo() - 1;
    TMemTableXo::DoBeforeDelete();
  }
  void DoAfterDelete() override {
    Notify(FDeleting, mtcDeletedXo);
    TMemTableXo::DoAfterDelete();
  }

 private:
  void Notify(Integer index, TMemTableChangeKindXo kind) {
    for (TCustomDBGridXo* grid : std::vector<TCustomDBGridXo*>(FGrids))
      grid->MemTableDataChanged(index, kind, -1);
  }

  std::vector<TCustomDBGridXo*> FGrids;
  std::vector<Integer> FSaved;
  Integer FBeforeInsert = 0;
  Integer FInsertIndex = -1;
  Integer FDeleting = -1;
};
