// An in-memory dataset that the data grid reads row by row through the
// in-memory table interface, as it reads a tree: a row is read by moving the
// cursor there with the controls disabled and back again. The records do not
// change under the grid, so it is told nothing of them.
#pragma once

#include <vector>

#include "grid/grid/DBGridXoGrouping.h"
#include "tests/platform/data/MemoryDataSet.h"

class TRowAccessDataSet : public TMemoryDataSet, public IMemTableXo {
 public:
  using TMemoryDataSet::TMemoryDataSet;

  Integer GetRowCount() override { return RecordCount(); }
  Integer GetCurrentRowIndex() override { return RecNo() - 1; }
  void BeginRowAccess(Integer index) override {
    FSaved.push_back(RecNo());
    DisableControls();
    SetRecNo(index + 1);
  }
  void EndRowAccess() override {
    SetRecNo(FSaved.back());
    FSaved.pop_back();
    EnableControls();
  }
  void RequestRows(Integer) override {}
  void AttachGrid(TCustomDBGridXo*) override {}
  void DetachGrid(TCustomDBGridXo*) override {}

 private:
  std::vector<Integer> FSaved;
};
