// The blob streams of records: a record's blob field holds a handle to the
// TTRMBlobStream that keeps its value once opened; callers read and write
// through a short-lived stream over it, and posting finalises or cancels
// the streams of the record.
#include <algorithm>
#include <cstring>
#include <memory>

#include "db/client/TRMBlobStream.h"
#include "db/client/TRMDatabase.h"
#include "db/client/TRMTransaction.h"
#include "db/client/TRMXSQLDA.h"
#include "db/dataset/DataSetProps.h"
#include "db/dataset/DataSetsContainer.h"
#include "db/dataset/TRMDSBlobStream.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/SysUtils.h"

namespace {

// The progress of writing a blob goes to the thread's global container and
// to the dataset's own handler, as the progress of reading does.
TBlobProgress BlobWriteProgress(TField* field, const TOnBlobFieldProcessing& own) {
  auto* blobField = dynamic_cast<TBlobField*>(field);
  return [blobField, own](Integer total, Integer done, bool& stop) {
    if (TDataSetsContainer* container = GlobalContainer())
      container->WriteBlobProgress(blobField, total, done, stop);
    if (own)
      own(blobField, total, done, stop);
  };
}

Cardinal ReadHandle(const char* place) {
  Cardinal handle;
  std::memcpy(&handle, place, 4);
  return handle;
}

// Gives the stream the key of its swap file when the connection swaps blobs.
void SetSwapKeyOf(TTRMCustomDataSet* dataSet, TField* field, TTRMBlobStream* stream) {
  TTRMDatabase* database = dataSet->Database();
  if (!database || !database->BlobSwapSettings() ||
      database->BlobSwapSettings()->SwapPath().empty())
    return;
  AnsiString table, column;
  std::vector<Variant> keyValues;
  if (dataSet->GetBlobSwapKey(field, table, column, keyValues))
    stream->SetSwapKey(table, column, keyValues);
}

// A text blob that the server turns into the connection's character set as
// it is read comes as a temporary blob (of no table) owned by the reading
// transaction, which the first statement storing it uses up: its id cannot
// stand for the record's value in a statement of another transaction, or in
// a second one.
bool IsTemporaryBlobID(const ISC_QUAD& id) {
  // The low half of the high word is the number of the blob's table.
  const bool empty = id.gds_quad_high == 0 && id.gds_quad_low == 0;
  return !empty && (id.gds_quad_high & 0xFFFF) == 0;
}

}  // namespace

bool TTRMCustomDataSet::GetBlobSwapKey(TField* field, AnsiString& table, AnsiString& column,
                                       std::vector<Variant>& keyValues) {
  table = FieldRelationName(field);
  column = FieldSQLName(field);
  keyValues.clear();
  const AnsiString keyFields = PrimaryKeyFieldsOf(table);
  if (keyFields.empty())
    return false;
  for (TField* keyField : GetFieldList(keyFields))
    keyValues.push_back(keyField->AsVariant());
  return true;
}

TStream* TTRMCustomDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  auto* trmBlob = dynamic_cast<TTRMBlobField*>(field);
  bool clientField = trmBlob && trmBlob->IsClientField;
  bool writing = mode != TBlobStreamMode::bmRead;
  if (writing && !field->ReadOnly() && !clientField)
    CheckEditState();

  std::unique_ptr<char[]> temporary;
  TRecordBuffer buffer = nullptr;
  if (State() == dsFilter || FReadingOtherRecord) {
    Integer index =
        State() == dsFilter ? std::min(FCurrentRecord, FFetchedCount - 1) : FOtherRecordIndex;
    if (index >= 0 && index < FFetchedCount) {
      temporary.reset(AllocRecordBuffer());
      ReadRecordToBuffer(index, temporary.get(), FReadingOtherRecord && State() == dsOldValue);
      buffer = temporary.get();
    }
  } else {
    buffer = GetActiveBuf();
  }
  TTRMFieldDescr* descr = DescriptionOf(field);
  if (!buffer || !descr)
    return new TTRMDSBlobStream(field, nullptr, mode, ISC_QUAD{});

  char* handlePlace = buffer + FBlobAreaPosition + 4 * field->Offset();
  TTRMBlobStream* stream = BlobStreamOfHandle(ReadHandle(handlePlace));
  if (!stream || (FDataSetChanging && clientField)) {
    bool isNull = IsNullFlagSet(buffer, field->FieldNo());
    ISC_QUAD id{};
    if (!isNull)
      std::memcpy(&id, buffer + descr->Offset, sizeof id);
    if (clientField && !writing) {
      stream = new TTRMBlobStream(field->FieldNo(), &FBlobStreams, AnsiString(), AnsiString(), {});
      stream->SetClientField(true);
      field->SetReadOnly(true);
      Cardinal handle = AddBlobHandle(stream);
      std::memcpy(handlePlace, &handle, 4);
      if (OnFillClientBlob)
        OnFillClientBlob(this, trmBlob, stream);
    } else if (!isNull || writing) {
      stream = NewBlobStream(field, id, Transaction());
      if (!temporary)
        SetSwapKeyOf(this, field, stream);
      Cardinal handle = AddBlobHandle(stream);
      std::memcpy(handlePlace, &handle, 4);
      if (FCachedUpdates)
        LoadWholeStream(stream);
    }
    if (State() == dsBrowse && !temporary)
      WriteBufferToCache(RecordIndexOf(buffer), buffer);
  }

  ISC_QUAD id{};
  if (stream) {
    id = stream->BlobID();
    stream->SetUpdateTransaction(UpdateTransaction());
    Integer limit = FCacheModelOptions->BlobCacheLimit;
    if (limit > 0) {
      std::erase(FRecentBlobStreams, stream);
      FRecentBlobStreams.push_back(stream);
      if (static_cast<Integer>(FRecentBlobStreams.size()) > limit) {
        FRecentBlobStreams.front()->ReleaseBuffers();
        FRecentBlobStreams.erase(FRecentBlobStreams.begin());
      }
    }
  }
  return new TTRMDSBlobStream(field, stream, mode, id);
}

// The contents must outlive the read transaction, and the connection: a
// connection closed meanwhile is opened for the read and closed again,
// unless it closes itself when idle.
void TTRMCustomDataSet::LoadWholeStream(TTRMBlobStream* stream) {
  TTRMDatabase* database = Database();
  const bool connected = database && !database->Connected();
  if (connected)
    database->Open();
  TryFinally(
      [&] {
        TTRMTransaction* transaction = Transaction();
        const bool started = transaction && !transaction->Active();
        if (started)
          transaction->StartTransaction();
        stream->Seek(0, soFromBeginning);
        stream->Size();
        if (started)
          transaction->Commit();
      },
      [&] {
        if (connected && database->Timeout() == 0 && database->Connected())
          database->Close();
      });
}

TTRMBlobStream* TTRMCustomDataSet::NewBlobStream(TField* field, const ISC_QUAD& id,
                                                 TTRMTransaction* reading) {
  auto* stream =
      new TTRMBlobStream(field->FieldNo(), &FBlobStreams, AnsiString(), AnsiString(), {});
  TTRMXSQLVAR* column = SelectColumnOf(field);
  Integer subType = column ? column->SQLSubtype() : 0;
  if (auto* trmBlob = dynamic_cast<TTRMBlobField*>(field))
    subType = trmBlob->SubType;
  else if (auto* memo = dynamic_cast<TTRMMemoField*>(field))
    subType = memo->SubType;
  stream->SetSubType(subType);
  stream->SetMode(TBlobStreamMode::bmReadWrite);
  stream->SetDatabase(Database());
  stream->SetTransaction(reading);
  stream->SetUpdateTransaction(UpdateTransaction());
  stream->SetBlobID(id);
  return stream;
}

Cardinal TTRMCustomDataSet::ReadBlobOfTransaction(TField* field, const ISC_QUAD& id,
                                                  TTRMTransaction* owner) {
  if (!IsTemporaryBlobID(id) || owner == Transaction())
    return 0;
  std::unique_ptr<TTRMBlobStream> stream(NewBlobStream(field, id, owner));
  stream->Seek(0, soFromBeginning);
  stream->Size();
  return AddBlobHandle(stream.release());
}

void TTRMCustomDataSet::ProcessBlobStreams(TRecordBuffer buffer, Integer action, TField* field) {
  if (!buffer)
    return;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* blobField = Fields()->Fields(i);
    if ((field && blobField != field) || !blobField->IsBlob() || blobField->FieldKind() != fkData)
      continue;
    TTRMFieldDescr* descr = DescriptionOf(blobField);
    TTRMBlobStream* stream =
        BlobStreamOfHandle(ReadHandle(buffer + FBlobAreaPosition + 4 * blobField->Offset()));
    if (!descr || !stream)
      continue;
    switch (action) {
      case 1: {
        TField* saved = FBlobFieldWriting;
        FBlobFieldWriting = blobField;
        SetSwapKeyOf(this, blobField, stream);
        try {
          const bool renew = !stream->Modified() && IsTemporaryBlobID(stream->BlobID());
          if (renew)
            stream->Seek(0, soFromBeginning);
          stream->Finalize(false, renew, BlobWriteProgress(blobField, OnWriteBlobField));
        } catch (...) {
          FBlobFieldWriting = saved;
          throw;
        }
        FBlobFieldWriting = saved;
        break;
      }
      case 2:
        stream->Cancel();
        break;
      case 3:
        stream->FreeOldBuffer();
        break;
      default:
        break;
    }
    bool empty = stream->Size() == 0;
    ISC_QUAD id = stream->BlobID();
    if (empty && stream->Modified())
      id = ISC_QUAD{};
    buffer[5 + blobField->FieldNo()] = empty ? 1 : 0;
    std::memcpy(buffer + descr->Offset, &id, sizeof id);
  }
}

void TTRMCustomDataSet::WriteBlobForStatement(TRecordBuffer buffer, TField* field) {
  TTRMFieldDescr* descr = DescriptionOf(field);
  ISC_QUAD id{};
  if (descr)
    std::memcpy(&id, buffer + descr->Offset, sizeof id);
  // A value never opened has no stream yet: opening it gives the record one
  // that holds the value, to be written anew below.
  if (IsTemporaryBlobID(id) && !IsNullFlagSet(buffer, field->FieldNo()) && buffer == GetActiveBuf())
    std::unique_ptr<TStream>(CreateBlobStream(field, TBlobStreamMode::bmRead));
  ProcessBlobStreams(buffer, 1, field);
}

bool TTRMCustomDataSet::IsBlobFieldModified(TField* field) {
  auto* blob = dynamic_cast<TBlobField*>(field);
  if (!blob)
    return false;
  if (!FCachedUpdates)
    return blob->Modified();
  std::unique_ptr<TStream> stream(CreateBlobStream(field, TBlobStreamMode::bmRead));
  TRecordBuffer buffer = GetActiveBuf();
  if (!buffer)
    return false;
  TTRMBlobStream* blobStream =
      BlobStreamOfHandle(ReadHandle(buffer + FBlobAreaPosition + 4 * field->Offset()));
  return blobStream && blobStream->Modified();
}
