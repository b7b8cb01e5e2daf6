// A buffered dataset that writes posted records to the server the way the
// program's reference-book datasets do: the insert or update statement, the
// commit of the write transaction, then the re-read through the refresh
// statement. The core dataset leaves writing a record to its descendants.
#pragma once

#include "db/client/StrUtil.h"
#include "db/dataset/TRMDataSet.h"

class TPostingDataSet : public TTRMDataSet {
 public:
  using TTRMDataSet::TTRMDataSet;

  void InternalPostRecord(TTRMQuery* query, TRecordBuffer buffer) override {
    CheckDataSetOpen(" continue post ");
    ExecuteModifyQuery(query, buffer);
    SetRecordStatus(buffer, cusUnmodified);
    SetModified(false);
    WriteBufferToCache(RecordIndexOf(buffer), buffer);
    if (!CachedUpdates())
      AutoCommitUpdate();
    if (!AreAllLinesBlank(RefreshSQL()) && Options().Contains(poRefreshAfterPost)) {
      DoBeforeRefresh();
      RefreshRecordFromQuery(RefreshQuery(), buffer);
      DoAfterRefresh();
    }
    ProcessBlobStreams(buffer, 3);
  }
};
