/*
 * Passes a field's reads, writes and seeks on to its blob stream and picks the pre-edit or the
 * current value by the dataset's state at the moment of each call. The constructor's seek to the
 * start brings the value in and reports progress. A write marks this stream, the field and the
 * dataset as changed before the bytes go out. The destructor then turns the mark into one field
 * change event, however many writes there were.
 */
#include "db/dataset/TRMDSBlobStream.h"

#include "db/client/TRMBlobStream.h"
#include "db/client/TRMErrors.h"
#include "db/dataset/DataSetsContainer.h"
#include "db/dataset/TRMDataSet.h"
#include "db/dataset/TRMFields.h"

TTRMDSBlobStream::TTRMDSBlobStream(TField* field, TTRMBlobStream* blobStream, TBlobStreamMode mode,
                                   const ISC_QUAD& blobId)
    : FField(field), FBlobStream(blobStream), FBlobID(blobId), FModified(mode == bmWrite) {
  if (!blobStream)
    return;
  FBlobID = blobStream->BlobID();
  auto* dataSet = dynamic_cast<TTRMCustomDataSet*>(field->DataSet());
  if (dataSet && mode == bmRead)
    FReadHandler = dataSet->OnReadBlobField;
  auto* blobField = dynamic_cast<TBlobField*>(field);
  // Both listeners get the same stop flag, the container first, so the dataset's handler sees what
  // the container has set. In write mode FReadHandler stays empty and only the container hears of
  // the progress.
  blobStream->SeekWithProgress(0, soBeginning,
                               [this, blobField](Integer total, Integer done, bool& stop) {
                                 if (TDataSetsContainer* container = GlobalContainer())
                                   container->ReadBlobProgress(blobField, total, done, stop);
                                 if (FReadHandler)
                                   FReadHandler(blobField, total, done, stop);
                               });
  if (mode == bmWrite)
    blobStream->Truncate();
}

TTRMDSBlobStream::~TTRMDSBlobStream() {
  if (!FModified)
    return;
  auto* blobField = dynamic_cast<TBlobField*>(FField);
  if (blobField && !blobField->Modified())
    blobField->SetModified(true);
  try {
    FField->DataSet()->DataEvent(deFieldChange, reinterpret_cast<TEventInfo>(FField));
  } catch (...) {
    // A destructor must not throw; the value itself is already written.
  }
}

bool TTRMDSBlobStream::InOldValueState() const {
  return FField->DataSet() && FField->DataSet()->State() == dsOldValue;
}

LongInt TTRMDSBlobStream::Read(void* buffer, LongInt count) {
  if (!FBlobStream)
    return 0;
  return InOldValueState() ? FBlobStream->ReadOldValue(buffer, count)
                           : FBlobStream->Read(buffer, count);
}

Int64 TTRMDSBlobStream::Seek(Int64 offset, Word origin) {
  if (!FBlobStream)
    return 0;
  return InOldValueState() ? FBlobStream->SeekOldValue(offset, origin)
                           : FBlobStream->Seek(offset, origin);
}

LongInt TTRMDSBlobStream::Write(const void* buffer, LongInt count) {
  auto* clientField = dynamic_cast<TTRMBlobField*>(FField);
  TDataSet* dataSet = FField->DataSet();
  // A client-only blob field passes in any dataset state. For other fields a missing dataset
  // counts as not editing, so the error comes before anything is marked.
  if (!(clientField && clientField->IsClientField) && !(dataSet && IsEditMode(dataSet->State())))
    RaiseClientError(43);
  // A write the value refuses (before its start) changes nothing.
  if (FBlobStream && FBlobStream->Position() < 0)
    return 0;
  FModified = true;
  if (auto* blobField = dynamic_cast<TBlobField*>(FField))
    blobField->SetModified(true);
  if (auto* trmDataSet = dynamic_cast<TTRMCustomDataSet*>(dataSet))
    trmDataSet->BlobFieldWritten();
  return FBlobStream ? FBlobStream->Write(buffer, count) : 0;
}

void TTRMDSBlobStream::SetSize(Int64 newSize) {
  if (FBlobStream)
    FBlobStream->SetSize(newSize);
}
