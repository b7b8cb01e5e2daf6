// The grid's footers: the sum list that feeds them, the footer objects of
// the columns, their binding to sum items and the text each footer cell
// shows.
#include "grid/grid/DBGridXo.h"

// ---------------------------------------------------------------------------
// The sum list

TDBGridXoSumList::TDBGridXoSumList(TCustomDBGridXo* grid)
    : TDBSumListProducer(grid), FOwnerGrid(grid) {
  SetDesignTimeWork(true);
  SetActive(false);
}

void TDBGridXoSumList::RecomputeAll() {
  if (FOwnerGrid->ComponentState().Contains(csLoading))
    return;
  TDBSumListProducer::RecomputeAll();
}

// ---------------------------------------------------------------------------
// Rows

void TCustomDBGridXo::InvalidateFooterRows() {
  if (!HandleAllocated())
    return;
  const Integer last = RowCount() + ContraRowCount() - 1;
  for (Integer i = 0; i < FFooterRowCount; ++i)
    InvalidateRow(last - i);
}

void TCustomDBGridXo::InvalidateTitleRows() {
  if (!HandleAllocated())
    return;
  for (Integer row = 0; row < GetTopDataOffset(); ++row)
    InvalidateRow(row);
}
