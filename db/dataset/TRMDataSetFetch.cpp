// Fetching rows into the record cache, record buffers, navigation, record
// numbers and counts, bookmarks, the scroll events, and the field values of
// record buffers.
#include <cstring>

#include "db/client/StdFuncs.h"
#include "db/client/StrUtil.h"
#include "db/client/TRMBlobStream.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMErrors.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/RecordsCache.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"
#include "db/dataset/TableInfo.h"
#include "platform/runtime/CodePages.h"
#include "platform/runtime/FmtBcd.h"
#include "platform/runtime/MathUtils.h"

namespace {

// Day 1 (1 January of year 1) is the runtime's first day; the server counts
// from 17 November 1858.
constexpr Integer ServerDayOffset = 678576;
// Timestamps are kept as milliseconds, the day number times this factor plus the time of day: 24 *
// 60 * 60 * 1000.
constexpr double MSecsInDay = 86400000.0;

// The contents of a bookmark: which record it names, and the row of the visible buffers it stood
// on, so that going back can show it at the same height. Slot is a physical cache slot, or the
// record number itself in the limited model.
struct TBookmarkData {
  Integer Slot;
  Integer ActiveIndex;
};

// The bytes are copied out because a bookmark has no promised alignment. The data must hold at
// least the size of the structure; BookmarkValid checks this before it reads.
TBookmarkData ReadBookmark(const void* data) {
  TBookmarkData result{};
  std::memcpy(&result, data, sizeof result);
  return result;
}

// Negative powers are one division by an exact power of ten, not repeated multiplying by 0.1,
// which would gather rounding errors: -2 gives 1 / 100.
Extended PowerOfTen(Integer exponent) {
  Extended result = 1;
  for (Integer i = 0; i < std::abs(exponent); ++i)
    result *= 10;
  return exponent < 0 ? 1 / result : result;
}

}  // namespace

// --- Record buffers -------------------------------------------------------------------------

TRecordBuffer TTRMCustomDataSet::AllocRecordBuffer() {
  // A record buffer starts with the record index in bytes 0 to 3 and the bookmark flag in byte 4.
  // The cached image follows from byte 5: a status byte, then the null flag of column n at 5 + n,
  // then the values. Eight bytes are the least, so the header fits even before the layout is
  // known.
  auto* buffer = new char[static_cast<std::size_t>(std::max(FRecordBufferSize, 8))];
  // Zero is a meaningful start: a blob handle of 0 stands for no stream, and a zero first byte of
  // a calculated value for no value.
  std::memset(buffer, 0, static_cast<std::size_t>(std::max(FRecordBufferSize, 8)));
  return buffer;
}

void TTRMCustomDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

Integer TTRMCustomDataSet::BufferChunks() const {
  return FCacheModelOptions->BufferChunks();
}

bool TTRMCustomDataSet::RecordInCache(Integer recordIndex) const {
  // The window of the limited model includes both ends, and a negative First means that there is
  // no window yet. Otherwise the cached records are 0 to FFetchedCount - 1.
  if (LimitedCache())
    return Window().First >= 0 && recordIndex >= Window().First && recordIndex <= Window().Last;
  return recordIndex >= 0 && recordIndex < FFetchedCount;
}

Integer TTRMCustomDataSet::SlotOf(Integer recordIndex) const {
  // Negative positions pass through unchanged, so that callers can test the result for "no
  // record". For the ring the slot is the remainder: with 100 chunks, record 250 lies in slot 50,
  // where record 150 was.
  if (recordIndex < 0)
    return recordIndex;
  if (FUniDirectional || LimitedCache())
    return recordIndex % BufferChunks();
  return recordIndex;
}

void TTRMCustomDataSet::ReadRecordToBuffer(Integer recordIndex, TRecordBuffer buffer,
                                           bool oldImage) {
  // For a uni-directional dataset with 100 chunks and 250 rows fetched, records 150 to 249 can be
  // read, and asking for 149 raises the error below.
  Integer slot = SlotOf(recordIndex);
  if (slot < 0)
    return;
  // A uni-directional dataset's ring holds the last rows only: the slot of
  // a row that has left it holds a later row.
  if (FUniDirectional && !LimitedCache() && recordIndex < FFetchedCount - BufferChunks())
    RaiseClientError(53);
  // The cache keeps neither the index nor the bookmark flag, so the index is written here and the
  // image is copied from byte 5 on. The cache numbers its records from 1, hence slot + 1. The
  // bookmark flag is left to the caller.
  std::memcpy(buffer, &recordIndex, 4);
  std::memset(buffer + FBlobAreaPosition, 0,
              static_cast<std::size_t>(FRecordBufferSize - FBlobAreaPosition));
  if (oldImage)
    std::memcpy(buffer + 5, FRecordsCache->OldRecordBuffer(slot + 1),
                static_cast<std::size_t>(FRecordBufferSize - 5));
  else
    FRecordsCache->ReadRecord(slot + 1, buffer + 5, false);
}

// A record written has changed: its calculated values are computed again
// when it is next read.
void TTRMCustomDataSet::WriteBufferToCache(Integer recordIndex, TRecordBuffer buffer) {
  Integer slot = SlotOf(recordIndex);
  if (slot < 0)
    return;
  // The image goes back without the five leading bytes of the buffer. WriteRecord counts from 1
  // while FieldDataAt below takes the slot counted from 0.
  FRecordsCache->WriteRecord(slot + 1, buffer + 5, true);
  char* cached = nullptr;
  FRecordsCache->FieldDataAt(slot, 0, cached);
  cached[0] = static_cast<char>(static_cast<Byte>(cached[0]) & ~CalcValuesCachedFlag);
}

TRecordBuffer TTRMCustomDataSet::CopyRecordBuffer(Integer recordIndex) {
  // A negative index means the active record. The result is the old image, in a buffer that the
  // caller must free, or null if there is no active record or it is not in the cache.
  if (recordIndex < 0) {
    TRecordBuffer active = GetActiveBuf();
    if (!active)
      return nullptr;
    recordIndex = RecordIndexOf(active);
  }
  if (!RecordInCache(recordIndex))
    return nullptr;
  TRecordBuffer buffer = AllocRecordBuffer();
  ReadRecordToBuffer(recordIndex, buffer, true);
  return buffer;
}

Integer TTRMCustomDataSet::ActiveRecNo() const {
  TRecordBuffer buffer = GetActiveBuf();
  // Record numbers start at 1 and indexes at 0; the number 0 stands for no active record.
  return buffer ? RecordIndexOf(buffer) + 1 : 0;
}

// --- Blob-stream handles -------------------------------------------------------------------------

Cardinal TTRMCustomDataSet::AddBlobHandle(TTRMBlobStream* stream) {
  // Records hold a four-byte handle and not a pointer, so it can be copied with the record's
  // image. A copy left over after the stream is gone finds nothing in the map, where a pointer
  // would lead to freed memory.
  Cardinal handle = FNextBlobHandle++;
  FBlobHandles[handle] = stream;
  return handle;
}

TTRMBlobStream* TTRMCustomDataSet::BlobStreamOfHandle(Cardinal handle) const {
  auto found = FBlobHandles.find(handle);
  return found == FBlobHandles.end() ? nullptr : found->second;
}

void TTRMCustomDataSet::FreeBlobHandle(Cardinal handle) {
  auto found = FBlobHandles.find(handle);
  if (found == FBlobHandles.end())
    return;
  // The stream leaves the map and the recent list before it is deleted, so neither can hand it out
  // afterwards. The search in FBlobStreams guards against a stream that was already destroyed
  // elsewhere, as streams leave that list when they are destroyed.
  TTRMBlobStream* stream = found->second;
  FBlobHandles.erase(found);
  std::erase(FRecentBlobStreams, stream);
  if (std::find(FBlobStreams.begin(), FBlobStreams.end(), stream) != FBlobStreams.end())
    delete stream;
}

void TTRMCustomDataSet::FreeBlobStreams() {
  // The handles and the recent list go first, so nothing reached through them points at a stream
  // being deleted.
  FBlobHandles.clear();
  FRecentBlobStreams.clear();
  // A stream leaves the list when it is destroyed.
  while (!FBlobStreams.empty()) {
    TTRMBlobStream* stream = FBlobStreams.back();
    delete stream;
    // Should the entry still be there after the deletion, it is taken out here; otherwise the loop
    // would meet the same pointer again.
    if (!FBlobStreams.empty() && FBlobStreams.back() == stream)
      FBlobStreams.pop_back();
  }
}

// --- Fetching ----------------------------------------------------------------------------------

bool TTRMCustomDataSet::AllRowsFetched() const {
  // The query's end alone is not proof: it can also stand at its end because a fetch failed or the
  // connection was lost, with rows still missing.
  return FSelectQuery->Eof() && !FFetchFailed && !FRowsLost;
}

TTRMXSQLDA* TTRMCustomDataSet::NextSelectRow() {
  try {
    TTRMXSQLDA* row = FSelectQuery->Next();
    // A null row is the regular end of the select and is recorded as such; a failure comes as an
    // exception instead.
    if (!row)
      FSelectEndReached = true;
    return row;
  } catch (const EDatabaseError&) {
    // If the error closed the query, the cached rows are marked as incomplete, so that
    // AllRowsFetched does not take the closed cursor for the end of the list.
    FFetchFailed = !FSelectQuery->Open();
    // The fetch's own error tells that the rows stop here.
    FRowsLost = false;
    throw;
  }
}

bool TTRMCustomDataSet::SelectAtEnd() {
  // An end caused by lost rows raises an error here, so callers that get true can rely on the list
  // being complete in that respect.
  if (!FSelectQuery->Eof())
    return false;
  if (FRowsLost)
    RaiseRowsLost();
  return true;
}

void TTRMCustomDataSet::RaiseRowsLost() const {
  RaiseClientErrorFmt(
      "%s: список неполон: соединение с сервером было потеряно, и строки, "
      "не прочитанные до этого, не получены. Откройте список заново."_a,
      {DottedComponentName(this)});
}

// Filling the buffers stops quietly at the last row cached (a post or a
// refresh must not fail for it); moving past it says that the rows lost
// with the connection are missing.
Integer TTRMCustomDataSet::MoveBy(Integer distance) {
  const Integer moved = TDataSet::MoveBy(distance);
  // Just a forward move that falls short can report lost rows. Asking for 5 with 3 left gives 5 >
  // 3; asking for -5 and getting -3 does not pass the test, as the start of the list is at hand.
  if (distance > moved && FRowsLost && FSelectQuery->Eof() && !LimitedCache())
    RaiseRowsLost();
  return moved;
}

void TTRMCustomDataSet::FetchRecordToCache(TTRMQuery* query, Integer recordIndex) {
  // The slot index counts from 0, while PrepareRecord counts from 1.
  Integer index = SlotOf(recordIndex);
  char* slot = FRecordsCache->PrepareRecord(index + 1);
  // A slot taken over from an earlier row may still hold that row's blob handles. Their streams
  // are freed before the area is zeroed, or they would stay in the maps with no record naming
  // them. A refresh keeps the handles, because ReconcileBlobStreams decides about each of them
  // below.
  if (!FRefreshingRecord) {
    for (Integer i = 0; i < BlobFieldCount(); ++i) {
      Cardinal handle;
      std::memcpy(&handle, slot + FCachedBlobAreaPosition + 4 * i, 4);
      if (handle != 0)
        FreeBlobHandle(handle);
    }
    std::memset(slot + FCachedBlobAreaPosition, 0, static_cast<std::size_t>(4 * BlobFieldCount()));
  }
  // Clears the update status and the mark of kept calculated values together: a row just read is
  // unchanged and its calculated values are yet to be computed.
  slot[0] = 0;
  for (Integer c = 0; c < query->FieldCount(); ++c) {
    TTRMXSQLVAR* column = query->Fields(c);
    // The page statements of the limited model read the select's columns.
    bool sameColumns = query == FSelectQuery || query == FSelectDescQuery ||
                       query == FSelectPartQuery || query == FSelectPartDescQuery;
    // Other statements may return fewer columns or another order, so their columns are found by
    // name. One that the select lacks yields number 0 and is passed over, leaving the slot's other
    // values alone.
    Integer fieldNo = sameColumns ? c + 1 : FSelectQuery->FieldIndex(column->Name()) + 1;
    if (fieldNo < 1 || fieldNo > FFieldDescr->Count())
      continue;
    const TTRMFieldDescr& descr = *FFieldDescr->Items(fieldNo - 1);
    XSQLVAR* var = column->Data();
    // The indicator counts just for columns described as nullable; -1 is the server's mark for
    // NULL.
    bool isNull = descr.Nullable && var->sqlind && *var->sqlind == -1;
    slot[fieldNo] = isNull ? 1 : 0;
    // Offsets count from the start of a record buffer; the slot begins five bytes later, at the
    // status byte.
    char* value = slot + descr.Offset - 5;
    // Stored text is emptied and blob and array ids are zeroed, so a reused slot does not show an
    // earlier row's value. Other types may keep old bytes, as the null flag set above hides them.
    if (isNull) {
      if (descr.InStringStore)
        FRecordsCache->SetStringValue(descr.StringColumn, index, AnsiString());
      else if (descr.SQLType == SQL_BLOB || descr.SQLType == SQL_ARRAY)
        std::memset(value, 0, descr.Size);
      continue;
    }
    switch (descr.SQLType) {
      case SQL_VARYING: {
        // A VARCHAR value arrives as a two-byte length followed by its characters.
        SmallInt length;
        std::memcpy(&length, var->sqldata, 2);
        char* chars = var->sqldata + 2;
        if (length <= 0) {
          if (descr.InStringStore)
            FRecordsCache->SetStringValue(descr.StringColumn, index, AnsiString());
          else
            std::memset(value, 0, descr.Size);
          break;
        }
        // The whole column width is copied, so the end of a shorter text is marked with a NUL. A
        // text that fills the column has no room for one, and readers stop at the column's size.
        if (length < descr.Size)
          chars[length] = '\0';
        if (descr.InStringStore)
          FRecordsCache->SetStringChars(descr.StringColumn, index, chars, length, false);
        else
          std::memcpy(value, chars, descr.Size);
        break;
      }
      case SQL_TEXT:
        if (descr.InStringStore)
          FRecordsCache->SetStringChars(descr.StringColumn, index, var->sqldata, -1, true);
        else
          std::memcpy(value, var->sqldata, descr.Size);
        break;
      case SQL_TIMESTAMP: {
        // The server counts time in ten-thousandths of a second, ten to a millisecond. Noon is
        // 432000000 units, or 43200000 ms, added to the milliseconds of the days; 15 units become
        // 1.5 ms.
        ISC_TIMESTAMP stamp;
        std::memcpy(&stamp, var->sqldata, sizeof stamp);
        // Parts of a millisecond stay.
        double msecs = (static_cast<double>(stamp.timestamp_date) + ServerDayOffset) * MSecsInDay +
                       stamp.timestamp_time / 10.0;
        std::memcpy(value, &msecs, 8);
        break;
      }
      case SQL_TYPE_TIME: {
        // Kept in the server's ten-thousandths of a second, as timestamps
        // keep their parts of a millisecond.
        ISC_TIME time;
        std::memcpy(&time, var->sqldata, sizeof time);
        const auto units = static_cast<Integer>(time);
        std::memcpy(value, &units, 4);
        break;
      }
      case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, var->sqldata, sizeof date);
        // The same day count as in timestamps, without a time part: the server's day 0 is kept as
        // 678576.
        Integer day = static_cast<Integer>(date) + ServerDayOffset;
        std::memcpy(value, &day, 4);
        break;
      }
      case SQL_INT64:
        // More than four decimals are kept as a double unless the option asks for BCD. A scale of
        // -6 is converted, while a scale of -4 keeps the raw 64-bit integer. Both take 8 bytes, so
        // the layout is the same, but ReadField must meet the form chosen here.
        if (descr.Scale < -4 && !FPrepareOptions.Contains(psSQLINT64ToBCD)) {
          double number = column->AsDouble();
          std::memcpy(value, &number, 8);
        } else {
          std::memcpy(value, var->sqldata, 8);
        }
        break;
      default:
        std::memcpy(value, var->sqldata, descr.Size);
        break;
    }
  }
  // This waits until the slot holds the new blob ids, because the streams are compared with them.
  if (FRefreshingRecord)
    ReconcileBlobStreams(query, slot);
  if (AfterFetchRecord) {
    bool stop = false;
    AfterFetchRecord(query, index, stop);
    if (stop) {
      // The row is complete in the cache at this point, but Abort leaves before the caller can
      // count it, so it is counted here.
      ++FFetchedCount;
      Abort();
    }
  }
}

// A refreshed record keeps its blob streams only where they still hold what
// the server returned: a stream written in this edit whose id is still zero
// takes the new id; a stream of another blob (the server stores a posted blob
// under an id of its own) is dropped, so that it is neither written again nor
// read through a transaction that has ended. A value that the server handed
// out as a temporary blob of a transaction other than the reading one (a
// refresh through the update transaction) is read at once: the reading
// transaction cannot open it, and it ends with its own transaction.
void TTRMCustomDataSet::ReconcileBlobStreams(TTRMQuery* query, char* slot) {
  bool editing = State() == dsEdit || State() == dsInsert;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    TTRMFieldDescr* descr = DescriptionOf(field);
    // Blobs that the statement did not return are left alone: their ids in the slot are still the
    // old ones and their streams remain good.
    if (!descr || !field->IsBlob() || field->FieldKind() != fkData ||
        query->FieldIndex(field->FieldName()) < 0)
      continue;
    char* handlePlace = slot + FCachedBlobAreaPosition + 4 * field->Offset();
    Cardinal handle;
    std::memcpy(&handle, handlePlace, 4);
    ISC_QUAD returned;
    std::memcpy(&returned, slot + descr->Offset - 5, sizeof returned);
    if (TTRMBlobStream* stream = BlobStreamOfHandle(handle)) {
      ISC_QUAD current = stream->BlobID();
      bool unwritten = current.gds_quad_high == 0 && current.gds_quad_low == 0;
      if (editing && unwritten && stream->GetEffectiveTransaction() == query->Transaction()) {
        stream->UpdateBlobID(returned);
        continue;
      }
      if (std::memcmp(&current, &returned, sizeof current) == 0)
        continue;
      FreeBlobHandle(handle);
      std::memset(handlePlace, 0, 4);
    }
    // For an ordinary blob id this gives 0, which clears the place; the stream is then created
    // when the field is first opened.
    const Cardinal read = ReadBlobOfTransaction(field, returned, query->Transaction());
    std::memcpy(handlePlace, &read, 4);
  }
}

void TTRMCustomDataSet::FetchAndRead(TTRMQuery* query, Integer recordIndex, TRecordBuffer buffer) {
  // With no row to read, just the descriptions of the fields are built, and the buffer is left
  // untouched.
  if (recordIndex < 0) {
    BuildFieldDescriptions();
    return;
  }
  FetchRecordToCache(query, recordIndex);
  ReadRecordToBuffer(recordIndex, buffer, false);
}

// Fetches one more row into the cache; false at the end of the rows.
bool TTRMCustomDataSet::FetchOneRow() {
  // The end is tested first, so the query is not asked for a row past its end, and rows lost with
  // the connection raise an error instead of ending the list quietly.
  if (SelectAtEnd() || !NextSelectRow())
    return false;
  // The row goes to the position after the last one, and the count grows afterwards: a fetch that
  // fails halfway leaves the row outside the cached range.
  FetchRecordToCache(FSelectQuery, FFetchedCount);
  ++FFetchedCount;
  return true;
}

void TTRMCustomDataSet::FetchAll() {
  if (SelectAtEnd() || !FSelectQuery->Open())
    return;
  TScreenCursorGuard cursor(SQLScreenCursor);
  DisableControls();
  DisableScrollEvents();
  TryFinally(
      [&] {
        // The rows are read by moving to the last record and back, so the user stays on the same
        // row. Controls and scroll events are off meanwhile, as these moves are not the user's.
        TBookmark bookmark = Bookmark();
        Last();
        GotoBookmark(bookmark);
      },
      [&] {
        EnableScrollEvents();
        EnableControls();
      });
}

Integer TTRMCustomDataSet::FetchNextRecords(Integer count) {
  if (AllRowsFetched())
    return 0;
  TScreenCursorGuard cursor(SQLScreenCursor);
  Integer fetched = 0;
  // The result can be below the number asked for when the rows run out; callers that need a
  // certain record must check that it arrived.
  while (fetched < count && FetchOneRow())
    ++fetched;
  return fetched;
}

// --- GetRecord and the cursor -------------------------------------------------------------------

TGetResult TTRMCustomDataSet::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool) {
  TGetResult result = grError;
  // While this is set, FieldDataRecord takes FCurrentRecord as the record in question and not the
  // active one, which is what filters and calculated fields need here. It must be cleared on each
  // way out, or later field reads would look at the wrong record.
  FReadingRecord = true;
  try {
    if (LimitedCache())
      result = GetLimitedRecord(buffer, getMode);
    else
      switch (getMode) {
        case gmCurrent:
          if (FCurrentRecord <= -1) {
            result = grBOF;
            break;
          }
          // The position may lie beyond what has been read, so rows are fetched until it is
          // reached or they end.
          while (FCurrentRecord >= FFetchedCount && FetchOneRow()) {
          }
          // After the last row the position falls back by one: with 5 rows, position 5 becomes 4.
          // With no rows at all it goes from 0 to -1 and the answer is the beginning.
          if (FCurrentRecord >= FFetchedCount)
            --FCurrentRecord;
          if (FCurrentRecord >= 0)
            ReadRecordToBuffer(FCurrentRecord, buffer, false);
          result = FCurrentRecord >= 0 ? grOK : grBOF;
          break;
        case gmNext:
          // There are three cases: a cached row lies ahead, the position is already past the end,
          // or it is on the last cached row and the server must be asked.
          if (FCurrentRecord < FFetchedCount - 1) {
            ++FCurrentRecord;
            ReadRecordToBuffer(FCurrentRecord, buffer, false);
            result = grOK;
          } else if (FCurrentRecord >= FFetchedCount) {
            result = grEOF;
          } else {
            bool fetched = false;
            if (!FSelectQuery->Eof()) {
              fetched = NextSelectRow() != nullptr;
              // The position moves even if no row came. After 10 rows it goes from 9 to 10, which
              // the branch above then takes as the end without asking the query again.
              ++FCurrentRecord;
            }
            if (!fetched) {
              result = grEOF;
            } else {
              // Here FCurrentRecord equals FFetchedCount, so the new row lands in the next free
              // position; the count grows once it is stored.
              FetchAndRead(FSelectQuery, FCurrentRecord, buffer);
              ++FFetchedCount;
              result = grOK;
            }
          }
          break;
        case gmPrior:
          // The upper limit includes the position past the end, so stepping back from there gives
          // the last row.
          if (FCurrentRecord >= 1 && FCurrentRecord <= FFetchedCount) {
            --FCurrentRecord;
            ReadRecordToBuffer(FCurrentRecord, buffer, false);
            result = grOK;
          } else {
            FCurrentRecord = -1;
            result = grBOF;
          }
          break;
      }
    // The filter is applied after the move, so the loop in SkipInvisibleRecords can go on from the
    // new position in the same direction.
    if (result == grOK)
      result = SkipInvisibleRecords(buffer, getMode);
    if (result == grOK) {
      // The flag comes before the calculated fields: StoreCalcValues keeps values just for buffers
      // marked bfCurrent.
      SetBookmarkFlag(buffer, bfCurrent);
      GetCalcFields(buffer);
    } else {
      SetBookmarkFlag(buffer, result == grBOF ? bfBOF : bfEOF);
    }
  } catch (EDatabaseError& e) {
    // Cleared before the handler runs, so that field values read in the handler come from the
    // active record again.
    FReadingRecord = false;
    TDataAction action = daFail;
    if (OnGetRecordError)
      OnGetRecordError(this, &e, action);
    if (action == daRetry)
      return result;
    // The cursor may have moved past the buffers: the next access puts it
    // back on them.
    CursorPosChanged();
    if (action == daAbort)
      Abort();
    throw;
  } catch (...) {
    FReadingRecord = false;
    CursorPosChanged();
    throw;
  }
  FReadingRecord = false;
  return result;
}

TGetResult TTRMCustomDataSet::SkipInvisibleRecords(TRecordBuffer buffer, TGetMode direction) {
  if (LimitedCache())
    return grOK;
  // Reading backwards skips backwards; reading forwards, or the current record, skips forwards,
  // fetching rows where the cache ends.
  while (!IsVisible(buffer)) {
    if (direction == gmPrior) {
      if (FCurrentRecord > -1)
        --FCurrentRecord;
      if (FCurrentRecord == -1)
        return grBOF;
    } else {
      ++FCurrentRecord;
      if (FCurrentRecord >= FFetchedCount && (FSelectQuery->Eof() || !FetchOneRow())) {
        // The position is set to exactly one past the last row, the place from which gmPrior finds
        // the last record.
        FCurrentRecord = FFetchedCount;
        return grEOF;
      }
    }
    ReadRecordToBuffer(FCurrentRecord, buffer, false);
  }
  return grOK;
}

void TTRMCustomDataSet::InternalFirst() {
  if (LimitedCache()) {
    LimitedFirst();
    return;
  }
  // This is the place before the first record; the next gmNext moves to index 0.
  FCurrentRecord = -1;
}

void TTRMCustomDataSet::InternalLast() {
  if (LimitedCache()) {
    LimitedLast();
    return;
  }
  // Rows lost with the cursor are reported below, after the buffers are
  // filled again.
  if (FSelectQuery->Eof() && !FRowsLost) {
    // With the list complete, going to its end costs nothing: the position is set one past the
    // last row and gmPrior reads from there.
    FCurrentRecord = FFetchedCount;
    return;
  }
  TScreenCursorGuard cursor(SQLScreenCursor);
  FFetchingAll = true;
  try {
    while (FetchOneRow()) {
    }
  } catch (...) {
    // The position is put after the rows that did arrive, so that the buffers can be filled
    // backwards from the last of them.
    FCurrentRecord = FFetchedCount;
    FFetchingAll = false;
    // The records fetched so far stay; the buffers are filled from the end,
    // unless the error closed the dataset (a connection shut down by the
    // server is closed at once).
    try {
      if (Active()) {
        GetPriorRecord();
        GetPriorRecords();
      }
    } catch (...) {
    }
    // The fetch's own error goes on to the caller; a second one from filling the buffers was
    // dropped so as not to hide it.
    throw;
  }
  FCurrentRecord = FFetchedCount;
  FFetchingAll = false;
}

void TTRMCustomDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  FCurrentRecord = RecordIndexOf(buffer);
}

Integer TTRMCustomDataSet::GetRecNo() const {
  // While a filter is evaluated, the record being tested is the one at the reading position, not
  // the active one.
  if (State() == dsFilter)
    return FCurrentRecord + 1;
  return ActiveRecNo();
}

void TTRMCustomDataSet::SetRecNo(Integer value) {
  MoveToRecNo(value, false);
}

// In the limited model a record number names a record of the window; one
// outside it is not moved to.
void TTRMCustomDataSet::MoveToRecNo(Integer recNo, bool center) {
  // Pending edits are settled before the row numbers are used, since a post may change the
  // position.
  CheckBrowseMode();
  const bool limited = LimitedCache();
  // A number beyond the cached rows makes the whole list be read, because just then is it known
  // whether the record exists.
  if (!limited && recNo > FFetchedCount)
    InternalLast();
  if (FFetchedCount == 0)
    return;
  const bool beyond = !limited && recNo > FFetchedCount;
  // The number is brought into range: with 10 rows, 3 gives index 2, 15 gives index 9, and 0 or
  // less gives index 0. In the limited model an excessive number stays as it is and is refused by
  // the next test.
  const Integer target =
      limited ? std::max(recNo - 1, 0) : std::clamp(recNo - 1, 0, FFetchedCount - 1);
  if (limited && !RecordInCache(target))
    return;
  if (FUniDirectional && !limited && target < FFetchedCount - BufferChunks())
    RaiseClientError(53);
  // Already on the record, so no scroll events are raised. At the beginning or the end mark the
  // move goes on, to clear the mark.
  if (!Bof() && !Eof() && ActiveRecNo() == target + 1)
    return;
  // A target shown below the current row: the rows on the screen stay.
  Integer shownAt = -1;
  if (!center && (limited || (recNo > 0 && !beyond)))
    for (Integer i = ActiveRecord() + 1; i < BufferRecordCount() && shownAt < 0; ++i)
      if (GetBookmarkFlag(Buffers(i)) == bfCurrent && RecordIndexOf(Buffers(i)) == target)
        shownAt = i;
  DoBeforeScroll();
  FCurrentRecord = target;
  Resync(center ? TResyncMode{rmCenter} : TResyncMode{});
  // The resynchronisation may have put the record on another row; it is brought back to the one
  // where it was seen before.
  if (shownAt > 0) {
    SetActiveRecordIndex(shownAt);
  } else if (!limited && (recNo <= 0 || beyond)) {
    // Leaves the dataset at its beginning or its end.
    DisableScrollEvents();
    try {
      // One step beyond the first or last record is what sets the begin or end mark. Its scroll
      // events are held back, as this method raises its own pair around the whole move.
      MoveBy(recNo <= 0 ? -1 : 1);
    } catch (...) {
      EnableScrollEvents();
      throw;
    }
    EnableScrollEvents();
  }
  DoAfterScroll();
}

Integer TTRMCustomDataSet::SetActiveRecordIndex(Integer index) {
  if (ActiveRecord() == index)
    return index;
  DisableControls();
  DisableScrollEvents();
  TryFinally(
      [&] {
        // The record is shifted by moving to an edge of the buffers and back. With 10 buffers,
        // going from row 2 to row 5 moves 5 back, which brings that record to the top, then 5
        // forward. Going from row 7 to row 3 moves 10 - 1 - 3 = 6 forward to the bottom row, then
        // 6 back.
        Integer distance = index <= ActiveRecord() ? BufferCount() - 1 - index : -index;
        Integer moved = MoveBy(distance);
        // The way back uses the distance really covered, so the current record is the same even if
        // the list ended early. The row reached may then differ from the one asked for, which is
        // why the actual row is returned.
        MoveBy(-moved);
      },
      [&] {
        EnableScrollEvents();
        EnableControls();
      });
  return ActiveRecord();
}

void TTRMCustomDataSet::RestorePosition(bool quiet) {
  // An empty dataset has no record to mark, so it is put at its beginning.
  if (IsEmpty()) {
    First();
    return;
  }
  TBookmark bookmark = Bookmark();
  bool wasAtEnd = Eof();
  DisableControls();
  DisableScrollEvents();
  bool savedRestoring = FRestoringPosition;
  // While this is set, GetCalcFields computes values again even where the cache has kept ones.
  if (quiet)
    FRestoringPosition = true;
  try {
    GotoBookmark(bookmark);
    // Going to a bookmark clears the end mark; a step past the last record sets it again.
    if (wasAtEnd)
      Next();
  } catch (...) {
    FRestoringPosition = savedRestoring;
    EnableScrollEvents();
    EnableControls();
    throw;
  }
  FRestoringPosition = savedRestoring;
  EnableScrollEvents();
  EnableControls();
}

Integer TTRMCustomDataSet::GetRecordCount() const {
  // The ring holds no more than its chunks, so once it is full the count stays there. Otherwise
  // deleted records are subtracted, since they keep their places among the fetched ones.
  if (FUniDirectional && FFetchedCount >= BufferChunks())
    return BufferChunks();
  return FFetchedCount - FDeletedCount;
}

bool TTRMCustomDataSet::IsSequenced() const {
  // Record numbers serve as positions in the list just when they are final: each row has been
  // read, no filter hides some of them, and no ring has dropped earlier ones. A filter on an empty
  // list does no harm.
  return FSelectQuery && AllRowsFetched() && (!Filtered() || FFetchedCount == 0) &&
         !FUniDirectional;
}

bool TTRMCustomDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  TRecordBuffer active = ActiveBuffer();
  // An inserted record, or a buffer at the beginning or end mark, has no row in the cache to read.
  if (IsEmpty() || !active || GetBookmarkFlag(active) != bfCurrent)
    return false;
  UpdateCursorPos();
  ReadRecordToBuffer(RecordIndexOf(active), buffer, false);
  return true;
}

void TTRMCustomDataSet::Resync(TResyncMode mode) {
  if (!Active())
    return;
  // This finishes what InternalGotoBookmark began: that method leaves controls and scroll events
  // disabled, and they are enabled again here on both ways out. The mode asked for is set aside,
  // as centring would undo the row that was chosen there.
  if (FGotoBookmarkMark) {
    FGotoBookmarkMark = false;
    try {
      if (FResyncSkips > 0)
        --FResyncSkips;
      else
        TDataSet::Resync({});
    } catch (...) {
      EnableScrollEvents();
      EnableControls();
      throw;
    }
    EnableScrollEvents();
    EnableControls();
    return;
  }
  if (FResyncSkips > 0) {
    // A bookmark that named no record: the buffers stay as they are.
    --FResyncSkips;
    return;
  }
  TDataSet::Resync(mode);
}

void TTRMCustomDataSet::Post() {
  try {
    TDataSet::Post();
  } catch (...) {
    // Skips that were counted but not used up must not outlive the post, or the next ordinary
    // resynchronisation would be left out.
    FResyncSkips = 0;
    throw;
  }
  FResyncSkips = 0;
}

// --- Bookmarks
// -------------------------------------------------------------------------------------

void TTRMCustomDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) const {
  if (IsEmpty() || !FRecordsCache)
    return;
  if (LimitedCache()) {
    GetLimitedBookmarkData(buffer, static_cast<char*>(data));
    return;
  }
  std::memset(data, 0, static_cast<std::size_t>(BookmarkSize()));
  // The physical slot is stored and not the index, so the bookmark still finds its record if the
  // index has changed by then; SetBookmarkData and InternalGotoBookmark turn it back into an
  // index.
  TBookmarkData bookmark{FRecordsCache->PhysicalOfIndex(RecordIndexOf(buffer)), ActiveRecord()};
  std::memcpy(data, &bookmark, sizeof bookmark);
}

void TTRMCustomDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  // A limited-model bookmark holds the record number itself.
  Integer index = LimitedCache() ? ReadBookmark(data).Slot
                                 : FRecordsCache->IndexOfPhysical(ReadBookmark(data).Slot);
  std::memcpy(buffer, &index, 4);
}

TBookmarkFlag TTRMCustomDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
  return static_cast<TBookmarkFlag>(buffer[4]);
}

void TTRMCustomDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  if (value == bfEOF && GetBookmarkFlag(buffer) == bfInserted) {
    // An appended record takes the end position.
    Integer index = LimitedCache() ? Window().Last + 1 : FFetchedCount;
    std::memcpy(buffer, &index, 4);
  }
  buffer[4] = static_cast<char>(value);
}

bool TTRMCustomDataSet::BookmarkValid(const TBookmark& bookmark) const {
  // A bookmark that is too short, an empty one included, is refused before its bytes are read.
  if (bookmark.size() < sizeof(TBookmarkData))
    return false;
  if (LimitedCache())
    return true;
  const Integer slot = ReadBookmark(bookmark.data()).Slot;
  if (!FRecordsCache || !FRecordsCache->PhysicalExists(slot))
    return false;
  // A deleted record keeps its slot, hidden among the rows: its bookmark
  // names no row any more, and going to it would land on a neighbour.
  const char* data = FRecordsCache->RecordSlotOrNil(FRecordsCache->IndexOfPhysical(slot) + 1);
  // The low three bits of the status byte are the update status; the higher ones carry other marks
  // and must be masked off. The bookmark holds if records of that status are among those shown.
  return data && FUpdateRecordTypes.Contains(static_cast<TCachedUpdateStatus>(data[0] & 7));
}

Integer TTRMCustomDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // An empty bookmark sorts after any other, and two empty ones are equal. This is settled first
  // because an empty one has no data to read.
  if (a.empty() && b.empty())
    return 0;
  if (a.empty())
    return 1;
  if (b.empty())
    return -1;
  if (!FRecordsCache)
    return 0;
  if (LimitedCache()) {
    Integer positionA = ReadBookmark(a.data()).Slot;
    Integer positionB = ReadBookmark(b.data()).Slot;
    return positionA < positionB ? -1 : positionA > positionB ? 1 : 0;
  }
  // Physical slots say nothing certain about the order of the rows, so both are turned into
  // indexes before they are compared.
  Integer indexA = FRecordsCache->IndexOfPhysical(ReadBookmark(a.data()).Slot);
  Integer indexB = FRecordsCache->IndexOfPhysical(ReadBookmark(b.data()).Slot);
  return indexA < indexB ? -1 : indexA > indexB ? 1 : 0;
}

void TTRMCustomDataSet::InternalGotoBookmark(const void* bookmark) {
  TBookmark data(static_cast<const char*>(bookmark), static_cast<std::size_t>(BookmarkSize()));
  if (!BookmarkValid(data)) {
    // The resynchronisation that follows a bookmark move is told to do nothing, so that a bookmark
    // without a record leaves the dataset where it is.
    ++FResyncSkips;
    return;
  }
  // On success these stay disabled when the method returns: the Resync that follows enables them,
  // guided by FGotoBookmarkMark. Each of the two calls therefore needs exactly one partner there
  // or in the handler below.
  DisableControls();
  DisableScrollEvents();
  FGotoBookmarkMark = true;
  try {
    if (LimitedCache()) {
      LimitedGotoBookmark(static_cast<const char*>(bookmark));
      return;
    }
    TBookmarkData saved = ReadBookmark(bookmark);
    Integer index = FRecordsCache->IndexOfPhysical(saved.Slot);
    if (index >= 0) {
      // First the active row is moved towards the saved one, for instance by 3 from row 1 to row
      // 4, so that the record appears at its old height. The position is set afterwards, because
      // this move changes it.
      MoveBy(saved.ActiveIndex - ActiveRecord());
      FCurrentRecord = index;
    }
  } catch (...) {
    FGotoBookmarkMark = false;
    EnableScrollEvents();
    EnableControls();
    throw;
  }
}

// --- Scroll events
// ------------------------------------------------------------------------------------

void TTRMCustomDataSet::EnableScrollEvents() {
  // Disabling nests, so each enabling takes back one level. A surplus call is ignored and does not
  // push the counter below zero.
  if (FScrollEventsDisabled > 0)
    --FScrollEventsDisabled;
}

void TTRMCustomDataSet::DoBeforeScroll() {
  if (FScrollEventsDisabled == 0)
    TDataSet::DoBeforeScroll();
}

void TTRMCustomDataSet::DoAfterScroll() {
  if (FScrollEventsDisabled != 0)
    return;
  TDataSet::DoAfterScroll();
  if (FEndScrollTimer) {
    // Each scroll restarts the count, so the timer fires once the scrolling has paused for its
    // whole interval.
    FEndScrollTimer->SetEnabled(false);
    FEndScrollTimer->SetEnabled(true);
  }
}

// --- Field values
// -----------------------------------------------------------------------------------

void TTRMCustomDataSet::EnsureCachedRecord(Integer recordNumber) {
  CheckActive();
  // One row more than needed is asked for: with 10 rows cached and record 15 wanted, 15 - 10 + 1 =
  // 6 rows are fetched if there are that many.
  if (!LimitedCache() && recordNumber > FFetchedCount)
    FetchNextRecords(recordNumber - FFetchedCount + 1);
  // Reached without the record when the list is too short or, in the limited model, when the
  // record lies outside the window, which is not moved here.
  if (!RecordInCache(recordNumber - 1))
    throw Exception(DottedComponentName(this) + ".Can't read record " + IntToStr(recordNumber));
}

Variant TTRMCustomDataSet::FieldValueOfRecord(TField* field, Integer recordNumber) {
  EnsureCachedRecord(recordNumber);
  return CachedRecordValue(field, recordNumber - 1);
}

TCachedFieldValue TTRMCustomDataSet::CachedFieldValueAddress(TField* field, Integer recordIndex,
                                                             void* buffer) {
  EnsureCachedRecord(recordIndex + 1);
  const Integer index = SlotOf(recordIndex);
  TCachedFieldValue value;
  // Computed values have no lasting address to give out, so they are built in the caller's buffer.
  // It must hold the field's data size, or 8 bytes for a BCD field. A null address means NULL.
  if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
    value.Data = ComputedValueAddress(field, recordIndex, buffer);
    return value;
  }
  char* slot = nullptr;
  FRecordsCache->FieldDataAt(index, 0, slot);
  const TTRMFieldDescr* descr = DescriptionOf(field);
  // The null flag of column n lies at n past the status byte.
  if (!descr || slot[field->FieldNo()] != 0)
    return value;
  if (descr->InStringStore) {
    value.IsStringCell = true;
    FRecordsCache->StringCell(index, descr->StringColumn, value.Chars);
    value.Data = value.Chars.data();
    return value;
  }
  value.Data = slot + FRecordsCache->SlotOffset(descr->Offset - 5);
  return value;
}

// A calculated or lookup value of the record, in buffer; a BCD value as the
// 64-bit integer of the value times 10^Size: the currency's raw integer
// (value times 10^4) multiplied up or divided down, truncating.
const void* TTRMCustomDataSet::ComputedValueAddress(TField* field, Integer recordIndex,
                                                    void* buffer) {
  std::unique_ptr<char[]> record(AllocRecordBuffer());
  ReadRecordWithCalcValues(recordIndex, record.get(), false);
  const char* area = record.get() + CalcAreaPosition() + field->Offset();
  // The first byte of a calculated value's area tells whether it has a value; the value itself
  // starts at the next byte.
  if (area[0] == 0)
    return nullptr;
  if (field->DataType() != ftBCD) {
    std::memcpy(buffer, area + 1, static_cast<std::size_t>(field->DataSize()));
    return buffer;
  }
  TBcd bcd;
  std::memcpy(&bcd, area + 1, sizeof bcd);
  Currency currency;
  BCDToCurr(bcd, currency);
  // The currency holds the value times 10000. For 12.34 that is 123400: a field of Size 2 divides
  // twice by 10 and gives 1234, one of Size 6 multiplies twice and gives 12340000.
  Int64 scaled = currency.Val;
  for (Integer places = field->Size(); places > 4; --places)
    scaled *= 10;
  for (Integer places = field->Size(); places < 4; ++places)
    scaled /= 10;
  std::memcpy(buffer, &scaled, sizeof scaled);
  return buffer;
}

// --- Calculated values --------------------------------------------------------------------------

void TTRMCustomDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (FCalcFieldsDisabled > 0 || !buffer)
    return;
  // The fields of the record being edited change before it is posted, so its calculated values are
  // computed on each call and not taken from the cache.
  const bool editing = (State() == dsEdit || State() == dsInsert) && buffer == ActiveBuffer();
  if (!FCalcValuesCached || CalcFieldsSize() == 0 || editing) {
    RunCalcFields(buffer);
    return;
  }
  if (HasCachedCalcValues(buffer) && !FRestoringPosition)
    return;
  RunCalcFields(buffer);
  // Marked in the buffer here and in the cache slot by StoreCalcValues, so later reads of the
  // record from the cache find the values ready.
  buffer[5] = static_cast<char>(static_cast<Byte>(buffer[5]) | CalcValuesCachedFlag);
  StoreCalcValues(buffer);
}

void TTRMCustomDataSet::RunCalcFields(TRecordBuffer buffer) {
  // While the values are computed the dataset is in the state dsCalcFields; the state before that
  // is kept here for ClearCalcFields. The earlier value is put back because computing one record
  // can lead to computing another.
  const TDataSetState saved = FCalcFieldsState;
  FCalcFieldsState = State();
  TryFinally([&] { TDataSet::GetCalcFields(buffer); }, [&] { FCalcFieldsState = saved; });
}

// Only a buffer that holds a cached record as the cache has it: the record
// being edited or inserted is written at its post.
void TTRMCustomDataSet::StoreCalcValues(TRecordBuffer buffer) {
  const Integer index = RecordIndexOf(buffer);
  // Without this test, values of an unposted or uncached record could overwrite those of the row
  // that shares its index or slot.
  if (GetBookmarkFlag(buffer) != bfCurrent || !RecordInCache(index))
    return;
  char* slot = nullptr;
  FRecordsCache->FieldDataAt(SlotOf(index), 0, slot);
  std::memcpy(slot + FRecordsCache->SlotOffset(FCalcAreaPosition - 5), buffer + FCalcAreaPosition,
              static_cast<std::size_t>(CalcFieldsSize()));
  slot[0] = static_cast<char>(static_cast<Byte>(slot[0]) | CalcValuesCachedFlag);
}

void TTRMCustomDataSet::ClearCalcFields(TRecordBuffer buffer) {
  // While calculated fields are being computed, the state that counts is the one RunCalcFields
  // saved. Outside editing and inserting the area is left as it is.
  const TDataSetState state = State() == dsCalcFields ? FCalcFieldsState : State();
  if ((state == dsEdit || state == dsInsert) && FCalcFieldsDisabled == 0 && CalcFieldsSize() > 0)
    std::memset(buffer + FCalcAreaPosition, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

// An old image's values are computed from it and never kept: the cache
// holds the values of the record as it is now.
void TTRMCustomDataSet::ReadRecordWithCalcValues(Integer recordIndex, TRecordBuffer buffer,
                                                 bool oldImage) {
  ReadRecordToBuffer(recordIndex, buffer, oldImage);
  if (oldImage) {
    // The old image may carry values computed for the present record, so both they and their mark
    // are removed before computing.
    std::memset(buffer + FCalcAreaPosition, 0, static_cast<std::size_t>(CalcFieldsSize()));
    buffer[5] = static_cast<char>(static_cast<Byte>(buffer[5]) & ~CalcValuesCachedFlag);
  }
  // The values are wanted here even if calculating is switched off at the moment, so the counter
  // is set to zero and given back afterwards, on failure too.
  const Integer saved = FCalcFieldsDisabled;
  FCalcFieldsDisabled = 0;
  TryFinally(
      [&] {
        if (oldImage)
          RunCalcFields(buffer);
        else
          GetCalcFields(buffer);
      },
      [&] { FCalcFieldsDisabled = saved; });
}

void TTRMCustomDataSet::EnableCalcFields() {
  if (FCalcFieldsDisabled == 0)
    return;
  // When the last level is released, the dataset is put back on its record, which reads the
  // buffers again and so fills in the values missed meanwhile.
  if (--FCalcFieldsDisabled == 0)
    RestorePosition(false);
}

// Turns a value from the form kept in the record into the form the field expects. WriteField goes
// the other way, and a change to one type's form must be made in both and in FetchRecordToCache.
void TTRMCustomDataSet::ReadField(const TTRMFieldDescr& descr, TField* field, const char* record,
                                  void* buffer) const {
  const char* value = record + descr.Offset;
  auto* dest = static_cast<char*>(buffer);
  switch (descr.SQLType) {
    case SQL_VARYING:
    case SQL_TEXT: {
      const std::string_view found = TextChars(descr, field, value);
      const char* chars = found.data();
      const auto length = static_cast<Integer>(found.size());
      switch (field->DataType()) {
        case ftGuid: {
          // The column holds the sixteen raw bytes and the field takes the text form of 38
          // characters with its braces, closed by a NUL at position 38.
          TGUID guid;
          std::memcpy(&guid, chars, sizeof guid);
          WriteGuidChars(guid, dest);
          dest[38] = '\0';
          break;
        }
        case ftWideString: {
          AnsiString text(chars, static_cast<std::size_t>(length));
          AnsiString charset = Database() ? Database()->ConnectParams()->CharSet() : AnsiString();
          bool decode =
              charset.empty() || charset == "UTF8" || charset == "UNICODE_FSS" || charset == "NONE";
          if (decode) {
            WideString wide = Utf8Decode(text);
            // The text is cut to the field's size in UTF-16 units, so that it fits the field's
            // buffer together with its terminator.
            if (static_cast<Integer>(wide.size()) > field->Size())
              wide.resize(static_cast<std::size_t>(field->Size()));
            std::memcpy(dest, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
          } else {
            // Other character sets are handed over as undecoded bytes; BufferHoldsUtf8 tests the
            // same names and must agree with this branch.
            std::memcpy(dest, text.c_str(), text.size() + 1);
          }
          break;
        }
        default: {
          if (ConvertsFromUtf8(field)) {
            AnsiString converted = Utf8ToAnsi(AnsiString(found));
            std::memcpy(dest, converted.c_str(), converted.size() + 1);
          } else {
            std::memmove(dest, chars, static_cast<std::size_t>(length));
            dest[length] = '\0';
          }
          break;
        }
      }
      break;
    }
    case SQL_FLOAT: {
      float number;
      std::memcpy(&number, value, 4);
      double wide = SingleToDouble(number);
      std::memcpy(dest, &wide, 8);
      break;
    }
    case SQL_LONG:
    case SQL_SHORT:
      if (descr.Scale != 0) {
        Integer number = 0;
        if (descr.SQLType == SQL_LONG) {
          std::memcpy(&number, value, 4);
        } else {
          SmallInt shortNumber;
          std::memcpy(&shortNumber, value, 2);
          number = shortNumber;
        }
        // The scale is a negative power of ten: a stored 12345 with scale -2 becomes 123.45, and
        // the field receives it as a double.
        double scaled = static_cast<double>(number * PowerOfTen(descr.Scale));
        std::memcpy(dest, &scaled, 8);
      } else if (field->DataType() == ftBoolean && field->DataSize() < descr.Size) {
        // A Boolean field narrower than its integer column gets a two-byte
        // flag: the column's bytes would not fit in its buffer.
        Integer number = 0;
        if (descr.SQLType == SQL_LONG) {
          std::memcpy(&number, value, 4);
        } else {
          SmallInt shortNumber;
          std::memcpy(&shortNumber, value, 2);
          number = shortNumber;
        }
        const SmallInt flag = number != 0 ? 1 : 0;
        std::memcpy(dest, &flag, 2);
      } else {
        std::memcpy(dest, value, descr.Size);
      }
      break;
    case SQL_BOOLEAN: {
      // The column's one byte becomes the field's two-byte flag.
      const SmallInt flag = value[0] != 0 ? 1 : 0;
      std::memcpy(dest, &flag, 2);
      break;
    }
    default: {
      auto* bcdField = field->DataType() == ftBCD ? RuntimeCast<TTRMBCDField>(field) : nullptr;
      // A BCD field gets the stored integer with its decimals restored, so 12345 with scale -2
      // becomes 123.45. A field that reads raw gets the 8 bytes unchanged.
      if (field->DataType() == ftBCD && !(bcdField && bcdField->RawRead())) {
        Int64 number;
        std::memcpy(&number, value, 8);
        TBcd bcd = ScaledInt64ToBcd(number, -descr.Scale);
        std::memcpy(dest, &bcd, sizeof bcd);
      } else {
        std::memcpy(dest, value, descr.Size);
      }
      break;
    }
  }
}

bool IsBinaryText(const TTRMFieldDescr& descr) {
  // Only the low byte of the column's character set number is compared, so other bits set above it
  // do not matter. Record keys are left out, although they are binary too.
  constexpr Integer kOctets = 1;
  return (descr.SQLType == SQL_TEXT || descr.SQLType == SQL_VARYING) &&
         (descr.CharSet & 0xFF) == kOctets && !descr.IsDBKey;
}

Integer InlineTextLength(const TTRMFieldDescr& descr, const char* chars) {
  if (descr.SQLType == SQL_TEXT && IsBinaryText(descr)) {
    // Binary CHAR values are padded with zero bytes, and zeros may also be data. Only those at the
    // end are cut: the bytes 41 00 42 00 00 give a length of 3, where a search for the first zero
    // would give 1.
    Integer length = descr.Size;
    while (length > 0 && chars[length - 1] == '\0')
      --length;
    return length;
  }
  const void* zero = std::memchr(chars, 0, descr.Size);
  return zero ? static_cast<Integer>(static_cast<const char*>(zero) - chars) : descr.Size;
}

// The characters of a text value at value (its place in a record buffer),
// trimmed as the options say. A value outside the string store ends at its
// first NUL.
std::string_view TTRMCustomDataSet::TextChars(const TTRMFieldDescr& descr, TField* field,
                                              const char* value) const {
  // A string field narrower than its column would be written past its buffer, so an error names
  // the dataset and the field. A field of 10 on a column of 20 fails even when the value itself is
  // short.
  if (field->DataType() == ftString && field->DataSize() < descr.Size)
    RaiseClientError(74, {Name(), field->FieldName()});
  const char* chars;
  Integer length;
  if (descr.InStringStore) {
    // Text from the string store comes with its length in four bytes before the characters, so
    // zeros inside it do not end it.
    std::memcpy(&length, value, 4);
    chars = value + 4;
  } else {
    chars = value;
    // GUIDs and record keys are binary and keep the column's full size; a zero byte in them is
    // data.
    length = descr.Size;
    if (field->DataType() != ftGuid && !descr.IsDBKey)
      length = InlineTextLength(descr, chars);
  }
  // Only spaces at the end are dropped, and not for GUIDs or record keys, where the byte 32 is
  // part of the value.
  bool trim = FOptions.Contains(poTrimCharFields) && field->DataType() != ftGuid && !descr.IsDBKey;
  while (trim && length > 0 && chars[length - 1] == ' ')
    --length;
  return std::string_view(chars, static_cast<std::size_t>(std::max(length, 0)));
}

// The record buffer holds the field's text as UTF-8: a wide-string field on
// a Unicode or NONE connection, or a string field of a Unicode column.
bool TTRMCustomDataSet::BufferHoldsUtf8(TField* field) const {
  if (!field)
    return false;
  if (field->DataType() == ftWideString) {
    const AnsiString charset = Database() ? Database()->ConnectParams()->CharSet() : AnsiString();
    return charset.empty() || charset == "UTF8" || charset == "UNICODE_FSS" || charset == "NONE";
  }
  return ConvertsFromUtf8(field);
}

// A string field of a Unicode column holds UTF-8 that reads as ANSI text.
bool TTRMCustomDataSet::ConvertsFromUtf8(TField* field) const {
  auto* stringField = RuntimeCast<TTRMStringField>(field);
  return stringField && HoldsUtf8(stringField);
}

bool TTRMCustomDataSet::HoldsUtf8(TTRMStringField* field) const {
  return field->HoldsUtf8([this, field] {
    return Database() && field->CharacterSetId() >= 0 &&
           Database()->IsUnicodeColumnCharset(field->CharacterSetId());
  });
}

TTextValue TTRMCustomDataSet::TextValueInPlace(TTRMStringField* field,
                                               std::string_view& chars) const {
  const TDataSetState state = State();
  const Integer fieldNo = field->FieldNo();
  // Where the text would come from another record or needs converting, the caller is sent to the
  // general way through GetFieldData. What remains is text that can be used as it lies in the
  // active record.
  if (FReadingOtherRecord || state == dsOldValue || state == dsFilter ||
      field->FieldKind() != fkData || fieldNo < 1 || fieldNo > FDescribedColumnCount ||
      field->DataType() != ftString)
    return tvGeneral;
  const TTRMFieldDescr& descr = *FFieldDescr->Items(fieldNo - 1);
  if (descr.IsDBKey || (descr.SQLType != SQL_VARYING && descr.SQLType != SQL_TEXT) ||
      HoldsUtf8(field))
    return tvGeneral;
  TRecordBuffer record = GetActiveBuf();
  if (!record || !ValueShown(record) || !DataValuePresent(record, field))
    return tvNull;
  // The result is a view into the record buffer and not a copy; it holds good until that buffer is
  // changed, refilled or freed.
  const std::string_view text = TextChars(descr, field, record + descr.Offset);
  // As GetFieldData's copy, the value ends at a NUL inside it.
  chars = descr.InStringStore ? text.substr(0, text.find('\0')) : text;
  return tvInPlace;
}

TRecordBuffer TTRMCustomDataSet::FieldDataRecord(TField* field,
                                                 std::unique_ptr<char[]>& temporary) {
  const bool computed = field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup;
  const TDataSetState state = State();
  // Another record than the active one: a cached record read by number, or
  // the record that is being fetched or filtered.
  const bool otherRecord = FReadingOtherRecord || FReadingRecord || state == dsFilter;
  // For the active record its own buffer is returned. The other ways may fill temporary, which
  // then owns the memory, so the caller must keep it for as long as it uses the result.
  if (!otherRecord) {
    if (state != dsOldValue)
      return GetActiveBuf();
    temporary.reset(CopyRecordBuffer(-1));
    // A calculated or lookup value of the old image is computed from the
    // old image's own fields.
    if (temporary && computed)
      ReadRecordWithCalcValues(RecordIndexOf(temporary.get()), temporary.get(), true);
    return temporary.get();
  }
  const Integer index = FReadingOtherRecord ? FOtherRecordIndex : FCurrentRecord;
  if (!RecordInCache(index))
    return nullptr;
  const bool oldImage = state == dsOldValue;
  // In the state dsCalcFields the values are being computed at this moment; asking for them again
  // would start the computation within itself.
  if (computed && state != dsCalcFields) {
    temporary.reset(AllocRecordBuffer());
    ReadRecordWithCalcValues(index, temporary.get(), oldImage);
    return temporary.get();
  }
  if (state == dsFilter || oldImage || (FReadingOtherRecord && state != dsCalcFields)) {
    temporary.reset(AllocRecordBuffer());
    ReadRecordToBuffer(index, temporary.get(), oldImage);
    return temporary.get();
  }
  return GetActiveBuf();
}

bool TTRMCustomDataSet::GetFieldData(TField* field, void* buffer) const {
  std::unique_ptr<char[]> temporary;
  TRecordBuffer record = const_cast<TTRMCustomDataSet*>(this)->FieldDataRecord(field, temporary);
  if (!record)
    return false;
  if (!ValueShown(record))
    return false;
  if (field->FieldKind() == fkData && field->FieldNo() >= 1 &&
      field->FieldNo() <= FDescribedColumnCount) {
    bool hasValue = DataValuePresent(record, field);
    // A null buffer just asks whether there is a value, and nothing is copied then.
    if (hasValue && buffer)
      ReadField(*FFieldDescr->Items(field->FieldNo() - 1), field, record, buffer);
    return hasValue;
  }
  if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
    const char* area = record + FCalcAreaPosition + field->Offset();
    bool hasValue = area[0] != 0;
    if (hasValue && buffer)
      std::memcpy(buffer, area + 1, static_cast<std::size_t>(field->DataSize()));
    return hasValue;
  }
  return false;
}

void TTRMCustomDataSet::SetFieldData(TField* field, const void* buffer) {
  CheckActive();
  TRecordBuffer record = GetActiveBuf();
  if (!record)
    record = ActiveBuffer();
  // Calculated values may be set without an edit state, since they are filled in while rows are
  // merely read. They also leave the record's status alone.
  if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
    char* area = record + FCalcAreaPosition + field->Offset();
    Integer dataSize = field->DataSize();
    area[0] = buffer ? 1 : 0;
    // Zeroing first removes the rest of a longer earlier text and provides the terminator for the
    // new one.
    std::memset(area + 1, 0, static_cast<std::size_t>(dataSize));
    if (buffer) {
      auto* stringField = RuntimeCast<TTRMStringField>(field);
      if (stringField) {
        // While the field is setting a value it knows the exact length, so a text with zero bytes
        // inside is stored whole. Otherwise the text ends at its first NUL. The last byte of the
        // area stays free for the terminator.
        Integer length = stringField->ValueBeingSet()
                             ? stringField->ValueLength()
                             : static_cast<Integer>(std::strlen(static_cast<const char*>(buffer)));
        std::memcpy(area + 1, buffer,
                    static_cast<std::size_t>(std::min(length, std::max(dataSize - 1, 0))));
      } else {
        std::memcpy(area + 1, buffer, static_cast<std::size_t>(dataSize));
      }
    }
  } else {
    CheckEditState();
    Integer fieldNo = field->FieldNo();
    if (fieldNo < 1 || fieldNo > FDescribedColumnCount)
      return;
    // Validation comes before the record is touched, so a refused value leaves the old one in
    // place.
    field->Validate(buffer);
    const TTRMFieldDescr& descr = *FFieldDescr->Items(fieldNo - 1);
    auto* stringField = RuntimeCast<TTRMStringField>(field);
    // An empty text becomes NULL if the field asks for it, unless KeepsEmptyString finds a column
    // that takes the empty string itself.
    if (buffer && stringField && stringField->EmptyStrToNull &&
        (stringField->ValueBeingSet() ? stringField->ValueLength() == 0
                                      : static_cast<const char*>(buffer)[0] == '\0') &&
        !KeepsEmptyString(descr, field))
      buffer = nullptr;
    char* value = record + descr.Offset;
    if (!buffer) {
      record[5 + fieldNo] = 1;
      if (descr.InStringStore)
        std::memset(value, 0, 4);
    } else {
      WriteField(descr, field, buffer, value);
      record[5 + fieldNo] = 0;
      // The first value stored in an unmodified record gives it its status and counts it as one
      // pending change; further values in the same record find the status set and are not counted
      // again.
      if (RecordStatus(record) == cusUnmodified) {
        SetRecordStatus(record, State() == dsInsert ? cusInserted : cusModified);
        ++FPendingChangeCount;
      }
      SetModified(true);
    }
  }
  // Values set while calculating or filtering are not edits, so the controls are not told of them.
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<TEventInfo>(field));
}

// A column that may not be NULL and defaults to an empty string takes the
// empty string itself.
bool TTRMCustomDataSet::KeepsEmptyString(const TTRMFieldDescr& descr, TField* field) {
  // A nullable column can take NULL, so the table's description need not be looked up for it.
  if (descr.Nullable)
    return false;
  TpTRMFieldInfo* info = TableInfoCollect().GetFieldInfo(Database(), FieldRelationName(field),
                                                         FieldSQLName(field), false);
  return info && info->DefaultText.empty() && info->EmptyStringDefault;
}

void TTRMCustomDataSet::WriteField(const TTRMFieldDescr& descr, TField* field, const void* buffer,
                                   char* value) {
  const auto* source = static_cast<const char*>(buffer);
  const bool textColumn = descr.SQLType == SQL_TEXT || descr.SQLType == SQL_VARYING;
  // The field's flag has two bytes and the column may have one, two or four. The column is zeroed
  // and its first byte set, which on a little-endian machine is the number 1 in each of these
  // widths.
  if (dynamic_cast<TTRMBooleanField*>(field) || (field->DataType() == ftBoolean && !textColumn)) {
    // True is 1 in the column, whichever non-zero flag the field holds.
    Word flag;
    std::memcpy(&flag, source, 2);
    std::memset(value, 0, descr.Size);
    value[0] = flag != 0 ? 1 : 0;
    return;
  }
  if (field->DataType() == ftGuid) {
    std::memcpy(value, source, descr.Size);
    return;
  }
  switch (descr.SQLType) {
    case SQL_VARYING:
    case SQL_TEXT: {
      auto* stringField = dynamic_cast<TTRMStringField*>(field);
      Integer length = stringField && stringField->ValueBeingSet()
                           ? stringField->ValueLength()
                           : static_cast<Integer>(std::strlen(source));
      // A text longer than its column is cut: of 12 bytes for a column of 10, the first 10 are
      // kept.
      length = std::min<Integer>(length, descr.Size);
      // Here each trailing byte up to 32 goes, so tabs and line ends are removed as well as
      // spaces; reading removes just spaces.
      while (FOptions.Contains(poTrimCharFields) && length > 0 &&
             static_cast<Byte>(source[length - 1]) <= 32)
        --length;
      char* chars = value;
      // The string store's form has a four-byte length before the characters, as TextChars
      // expects.
      if (descr.InStringStore) {
        std::memcpy(value, &length, 4);
        chars = value + 4;
      }
      std::memcpy(chars, source, static_cast<std::size_t>(length));
      // The NUL marks the end for InlineTextLength. A text that fills the column gets none, and
      // its end is then the column's size.
      if (length < descr.Size)
        chars[length] = '\0';
      break;
    }
    case SQL_FLOAT: {
      double number;
      std::memcpy(&number, source, 8);
      float narrow = static_cast<float>(number);
      std::memcpy(value, &narrow, 4);
      break;
    }
    case SQL_LONG:
    case SQL_SHORT:
      if (descr.Scale != 0) {
        double number;
        std::memcpy(&number, source, 8);
        // The reverse of reading: 123.45 with scale -2 is multiplied by 100 and stored as 12345.
        // Rounding matters because the double may lie slightly below the decimal value, and
        // cutting it off would store 12344.
        Int64 scaled = Round(static_cast<Extended>(number) * PowerOfTen(-descr.Scale));
        if (descr.SQLType == SQL_LONG) {
          auto stored = static_cast<Integer>(scaled);
          std::memcpy(value, &stored, 4);
        } else {
          auto stored = static_cast<SmallInt>(scaled);
          std::memcpy(value, &stored, 2);
        }
      } else {
        std::memcpy(value, source, descr.Size);
      }
      break;
    default:
      std::memcpy(value, source, descr.Size);
      break;
  }
}
